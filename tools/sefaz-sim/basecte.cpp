#include "tools/sefaz-sim/basecte.h"

#include <QJsonArray>

namespace {

bool faixaCruza(const QJsonObject& o, int ini, int fin)
{
    return o.value(QLatin1String("ini")).toInt() <= fin && ini <= o.value(QLatin1String("fin")).toInt();
}

} // namespace

BaseCTe::BaseCTe(const EstadoSimulador& estado)
    : BaseDocumentos(estado, QStringLiteral("cte.json"), QStringLiteral("nCT"))
{
}

bool BaseCTe::NumeroUsado(const QString& cnpj, int mod, int serie, int ini, int fin) const
{
    for (const QJsonValue& v : m_raiz.value(QLatin1String("documentos")).toObject()) {
        const QJsonObject d = v.toObject();
        const int n = d.value(QLatin1String("nCT")).toInt();
        if (MesmaSerie(d, cnpj, mod, serie) && n >= ini && n <= fin)
            return true;
    }
    return false;
}

QJsonObject BaseCTe::Lote(const QString& nRec) const
{
    return m_raiz.value(QLatin1String("lotes")).toObject().value(nRec).toObject();
}

void BaseCTe::GuardarLote(const QString& nRec, const QJsonObject& lote)
{
    QJsonObject lotes = m_raiz.value(QLatin1String("lotes")).toObject();
    lotes.insert(nRec, lote);
    m_raiz.insert(QLatin1String("lotes"), lotes);
}

bool BaseCTe::Inutilizado(const QString& cnpj, int mod, int serie, int ini, int fin) const
{
    for (const QJsonValue& v : m_raiz.value(QLatin1String("inutilizacoes")).toArray()) {
        const QJsonObject o = v.toObject();
        if (MesmaSerie(o, cnpj, mod, serie) && faixaCruza(o, ini, fin))
            return true;
    }
    return false;
}

void BaseCTe::GuardarInutilizacao(const QString& cnpj, int mod, int serie, int ini, int fin, const QString& nProt)
{
    QJsonArray lista = m_raiz.value(QLatin1String("inutilizacoes")).toArray();
    lista.append(QJsonObject{{QStringLiteral("cnpj"), cnpj},
                             {QStringLiteral("mod"), mod},
                             {QStringLiteral("serie"), serie},
                             {QStringLiteral("ini"), ini},
                             {QStringLiteral("fin"), fin},
                             {QStringLiteral("nProt"), nProt}});
    m_raiz.insert(QLatin1String("inutilizacoes"), lista);
}

QString BaseCTe::NovoRecibo(const QString& cUF)
{
    return cUF.rightJustified(2, u'0').right(2) + u'0' + QString::number(Proximo()).rightJustified(12, u'0');
}
