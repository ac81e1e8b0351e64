#include "tools/sefaz-sim/basemdfe.h"

BaseMDFe::BaseMDFe(const EstadoSimulador& estado)
    : BaseDocumentos(estado, QStringLiteral("mdfe.json"), QStringLiteral("nMDF"))
{
}

QList<QJsonObject> BaseMDFe::NaoEncerrados(const QString& cnpj) const
{
    QList<QJsonObject> lista;
    for (const QJsonValue& v : m_raiz.value(QLatin1String("documentos")).toObject()) {
        const QJsonObject d = v.toObject();
        if (d.value(QLatin1String("cnpj")).toString() == cnpj
            && d.value(QLatin1String("situacao")).toString() == SituacaoMDFe::Autorizado)
            lista << d;
    }
    return lista;
}
