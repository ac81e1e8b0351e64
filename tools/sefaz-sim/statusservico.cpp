#include "tools/sefaz-sim/statusservico.h"

#include <QXmlStreamWriter>

Situacao ProcessarStatus(Pedido&)
{
    return SituacaoDoCodigo(Codigo::EmOperacao);
}

QString RetornoStatus(const Pedido& p, const Situacao& situacao, bool aceito)
{
    const DescricaoServico& s = *p.servico;
    const QString ns = QLatin1String(s.namespaceDados);
    QString texto;
    QXmlStreamWriter w(&texto);
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, QLatin1String(s.raizRetorno));
    w.writeAttribute(QStringLiteral("versao"), QLatin1String(s.versao));
    w.writeTextElement(ns, QStringLiteral("tpAmb"), AmbienteDaResposta(p));
    w.writeTextElement(ns, QStringLiteral("verAplic"), VersaoAplicativo());
    w.writeTextElement(ns, QStringLiteral("cStat"), situacao.cStat);
    w.writeTextElement(ns, QStringLiteral("xMotivo"), situacao.xMotivo);
    w.writeTextElement(ns, QStringLiteral("cUF"), UFDaResposta(p));
    w.writeTextElement(ns, QStringLiteral("dhRecbto"), DataHoraSefaz(p.recebimento));
    if (aceito)
        w.writeTextElement(ns, QStringLiteral("tMed"), QStringLiteral("1"));
    w.writeEndElement();
    return texto;
}
