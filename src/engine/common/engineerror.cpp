/*
 * Turns the context carried by an engine error into Portuguese text, with the stage name lookup
 * feeding the first line of the multi-line details.
 */
#include "engine/common/engineerror.h"

#include <QStringList>

QString EngineError::NomeEtapa(EtapaErro etapa)
{
    switch (etapa) {
    case EtapaErro::Nenhuma:
        return {};
    case EtapaErro::Certificado:
        return QStringLiteral("Certificado / assinatura");
    case EtapaErro::Leitura:
        return QStringLiteral("Leitura do XML");
    case EtapaErro::Validacao:
        return QStringLiteral("Validação do Schema");
    case EtapaErro::Envio:
        return QStringLiteral("Envio ao WebService");
    case EtapaErro::Resposta:
        return QStringLiteral("Leitura da resposta");
    case EtapaErro::Gravacao:
        return QStringLiteral("Gravação");
    }
    // Reached only by a value without a case above, so a stage added to the enum reads as blank
    // until it gets one here.
    return {};
}

QString EngineError::detalhes() const
{
    QStringList linhas;
    if (m_contexto.etapa != EtapaErro::Nenhuma)
        linhas << QStringLiteral("Etapa: ") + NomeEtapa(m_contexto.etapa);
    if (!m_contexto.documento.isEmpty())
        linhas << QStringLiteral("Documento: ") + m_contexto.documento;
    if (!m_contexto.motivo.isEmpty())
        linhas << QStringLiteral("Motivo: ") + m_contexto.motivo;
    // Absent parts add no entry, so a failure with just a document and a reason gives two lines
    // and no blank one.
    return linhas.join(u'\n');
}
