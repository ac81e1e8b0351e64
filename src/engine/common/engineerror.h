#pragma once

#include <QString>
#include <stdexcept>

// The step of the work a failure happened in.
enum class EtapaErro {
    Nenhuma,
    Certificado, // opening the certificate, signing
    Leitura,     // reading a document's XML
    Validacao,   // checking a document against its schema
    Envio,       // the exchange with the web service
    Resposta,    // reading the web service's answer
    Gravacao,    // filing a document or an answer
};

// Where a failure happened and why, as the underlying library (OpenSSL,
// libxml2, libcurl) said it; each part may be empty.
struct ContextoErro {
    EtapaErro etapa = EtapaErro::Nenhuma;
    QString documento; // access key or file name
    QString motivo;    // the library's own text
};

// Every failure of a document engine. The text is Portuguese, ready for the
// user, and never carries a secret (certificate or proxy password, CSRT).
class EngineError : public std::runtime_error
{
public:
    explicit EngineError(const QString& mensagem, ContextoErro contexto = {})
        : std::runtime_error(mensagem.toStdString())
        , m_mensagem(mensagem)
        , m_contexto(std::move(contexto))
    {
    }
    const QString& mensagem() const { return m_mensagem; }
    const ContextoErro& contexto() const { return m_contexto; }
    EtapaErro etapa() const { return m_contexto.etapa; }
    const QString& documento() const { return m_contexto.documento; }
    const QString& motivo() const { return m_contexto.motivo; }
    // Fills the stage and the document when the failure does not name them
    // yet: the place that catches it knows what was being done, and to what.
    void CompletarContexto(EtapaErro etapa, const QString& documento)
    {
        if (m_contexto.etapa == EtapaErro::Nenhuma)
            m_contexto.etapa = etapa;
        if (m_contexto.documento.isEmpty())
            m_contexto.documento = documento;
    }

    // Stage, document and reason, one per line, for the details of a message
    // window; empty when the failure carries none.
    QString detalhes() const;

    // The stage's name as the user reads it; empty for Nenhuma.
    static QString NomeEtapa(EtapaErro etapa);

private:
    QString m_mensagem;
    ContextoErro m_contexto;
};

// The exchange with the web service took longer than allowed.
class EngineTimeOut : public EngineError
{
public:
    using EngineError::EngineError;
};
