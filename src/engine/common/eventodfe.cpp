/*
 * Prepares an event request for sending and words the summary of its answer. The request is signed
 * first and validated after, so the schema check sees the Signature element too, and a failure at
 * either step leaves as an engine error naming its stage.
 */
#include "engine/common/eventodfe.h"

#include "engine/common/dfeengine.h"
#include "engine/common/dfewebservice.h"
#include "engine/common/engineerror.h"
#include "engine/common/validacaoschema.h"

QString EventoDFe::AssinarEValidar(TDFeEngine& motor, const QString& xml, const QString& raiz)
{
    QString assinado;
    try {
        assinado = motor.SSL().Assinar(TDFeEngine::ComDeclaracaoUtf8(xml), raiz, QStringLiteral("infEvento"));
    } catch (const EngineError& e) {
        ContextoErro contexto = e.contexto();
        // A stage already set closer to the failure is kept; only an unnamed one becomes
        // Certificado. Document and reason travel on in the copy.
        if (contexto.etapa == EtapaErro::Nenhuma)
            contexto.etapa = EtapaErro::Certificado;
        throw EngineError(QStringLiteral("Falha ao assinar o Envio de Evento ") + e.mensagem(), contexto);
    }
    QString erro;
    if (!ValidacaoSchema::ValidarPorRaiz(assinado, motor.Configuracoes().Arquivos().PathSchemas(), erro))
        throw EngineError(QStringLiteral("Falha na validação dos dados do Evento: ") + erro,
                          {EtapaErro::Validacao, {}, erro.trimmed()});
    return assinado;
}

QString EventoDFe::Resumo(const QString& versao, int tpAmb, const QString& verAplic, int cStat, const QString& xMotivo,
                          bool temItem, const QDateTime& recebimento)
{
    // Values fill the "%s" marks by position, so list and text must change together; a cStat of 0
    // still prints as "0".
    QString texto = TDFeWebService::FormatarResumo(
        QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                       "Status Código: %s \r\nStatus Descrição: %s \r\n"),
        {versao, tpAmb ? QString::number(tpAmb) : QString(), verAplic, QString::number(cStat), xMotivo});
    if (temItem)
        texto += TDFeWebService::FormatarResumo(QStringLiteral("Recebimento: %s \r\n"),
                                                {TDFeWebService::DataHoraResumo(recebimento)});
    return texto;
}
