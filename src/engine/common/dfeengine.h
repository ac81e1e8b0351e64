#pragma once
// Base of the document engines (CT-e family, MDF-e): owns the settings tree
// and the provider settings, carries the log and error path and writes every
// file an engine produces.

#include "engine/common/configuracoes.h"
#include "engine/common/dfessl.h"
#include "engine/common/engineerror.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

// One e-mail of documents: recipient, subject, blind copies, reply-to, the
// attachment (stream and its name), further files, copies and the message.
struct MensagemEmail {
    QString para;
    QString assunto;
    QStringList cco;
    QStringList responderPara;
    QString nomeAnexo;
    QIODevice* anexo = nullptr;
    QStringList arquivos;
    QStringList cc;
    QStringList mensagem;
};

class TDFeEngine : public QObject
{
    Q_OBJECT
public:
    // Every logged message and every error passes through here; an error the
    // handler marks as handled is not raised.
    using TGerarLog = std::function<void(const QString& mensagem, bool& tratado)>;

    explicit TDFeEngine(QObject* parent = nullptr);
    ~TDFeEngine() override;

    TConfiguracoes& Configuracoes() { return *m_configuracoes; }
    const TConfiguracoes& Configuracoes() const { return *m_configuracoes; }
    TDFeSSL& SSL() { return *m_ssl; }
    const TDFeSSL& SSL() const { return *m_ssl; }

    // Mail component used to e-mail documents; not owned, forgotten when it
    // is destroyed.
    QObject* MAIL() const { return m_mail.data(); }
    void setMAIL(QObject* mail) { m_mail = mail; }

    TGerarLog OnGerarLog;

    // Replaces the HTTPS transport: gets the envelope, URL, SOAP action and
    // MIME type; returns the answer, the HTTP code and an internal error code
    // (non-zero: the exchange failed).
    using TTransmit = std::function<void(const QString& envelope, const QString& url, const QString& soapAction,
                                         const QString& mimeType, QString& resposta, int& httpCode,
                                         int& erroInterno)>;
    TTransmit OnTransmit;
    // Every failed exchange; `retentar` repeats it, `tratado` alone ends the
    // call without an answer.
    using TTransmitError = std::function<void(int httpError, int internalError, const QString& url,
                                              const QString& dadosEnviados, const QString& soapAction,
                                              bool& retentar, bool& tratado)>;
    TTransmitError OnTransmitError;
    std::function<void(const QString& envelope, int httpCode)> OnTransmitted;
    // Shows a service summary to the user (WebServices.Visualizar); the
    // window program sets it, headless callers leave it empty.
    std::function<void(const QString& mensagem)> OnExibirMensagem;

    virtual QString GetNomeModeloDFe() const { return {}; }
    virtual QString GetNameSpaceURI() const { return {}; }
    virtual QString NomeServicoToNomeSchema(const QString& nomeServico) const;
    // Version in a schema file name "<schema>_v<version>.xsd"; 0 when absent.
    virtual double ExtrairVersaoNomeArquivoSchema(const QString& nomeArquivo) const;
    // "" for a version <= 0, else two decimals with a point ("3.00").
    virtual QString VersaoSchemaDoubleToString(double versao) const;
    // 0 when the text is not a number (a comma is taken as the point).
    virtual double VersaoSchemaStringToDouble(const QString& versao) const;

    // Sends documents through MAIL ("Componente de e-mail não associado"
    // without one).
    virtual void EnviarEmail(const MensagemEmail& mensagem);

    // `xml` when it declares UTF-8 in its first 50 characters, else the text
    // without its declaration behind the UTF-8 one.
    static QString ComDeclaracaoUtf8(const QString& xml);
    // `xml` without a leading BOM and XML declaration.
    static QString SemDeclaracao(const QString& xml);

    // Separator between schema name and version in schema file names.
    static QString SeparadorVersaoSchema() { return QStringLiteral("_v"); }

    // Offers a message to OnGerarLog (nothing for an empty one); true when
    // the handler marked it handled.
    bool GerarLog(const QString& mensagem);
    // The error path: offers "ERRO: " + message to OnGerarLog, then raises
    // the engine's exception unless the handler marked it handled. Either way
    // the failure, with its context, stays as UltimoErro.
    void GerarException(const QString& mensagem);
    void GerarException(const EngineError& erro);
    // The last failure that went through the error path (handled or raised);
    // a caller that got `false` from a handled failure reads its stage,
    // document and reason here.
    const std::optional<EngineError>& UltimoErro() const { return m_ultimoErro; }
    void GuardarErro(const EngineError& erro) { m_ultimoErro = erro; }
    void LimparUltimoErro() { m_ultimoErro.reset(); }
    // Error path for an operation whose implementation is not in the engine
    // yet; returns only when the log handler took the error.
    void OperacaoNaoDisponivel(const QString& operacao);

    // Writes `conteudo` as UTF-8 with a UTF-8 declaration into `nomeArquivo`
    // (its own folder, else `pastaAlternativa`, else PathSalvar; created when
    // missing). Never leaves a partly written file. Failures go through the
    // error path; false only when the handler took the error.
    bool Gravar(const QString& nomeArquivo, const QString& conteudo, bool apenasDeclaracaoUtf8 = false,
                const QString& pastaAlternativa = {});
    // Files a document (signed or processed) as Gravar does, but never over a
    // filed one that holds more: when the file at `nomeArquivo` carries a
    // protocol (of the document or of an event) that `conteudo` lacks, the
    // file is kept and false returned. The refusal goes through the error
    // path, or with `soAviso` is only logged as a warning: refiling after an
    // answer must not hide the answer itself.
    bool GravarDocumento(const QString& nomeArquivo, const QString& conteudo, bool soAviso = false);
    // The protocol numbers (nProt) `arquivado` holds that `novo` does not.
    static QStringList ProtocolosPerdidos(const QString& arquivado, const QString& novo);

    // Name under PathSalvar of a web-service log file: prefix + "-" + kind +
    // ".xml" (or "-soap.xml" for the whole envelope). The prefix comes from the
    // service (receipt number, key, lot) and is kept only when it is letters
    // and digits; otherwise, and when empty, the current time names the file.
    QString NomeArquivoServico(const QString& prefixo, const QString& tipo, bool envelope) const;
    // Saves a service message when the matching switch is on (Geral.Salvar
    // for data messages, WebServices.Salvar for envelopes); false when off.
    bool SalvarArquivoServico(const QString& prefixo, const QString& tipo, const QString& conteudo,
                              bool envelope);

protected:
    // Called by the most derived constructor: creates the settings through
    // CreateConfiguracoes and the provider, and hands it the settings.
    void Inicializar();
    virtual std::unique_ptr<TConfiguracoes> CreateConfiguracoes();
    // Raises this engine's exception type.
    [[noreturn]] virtual void LancarErro(const QString& mensagem, const ContextoErro& contexto) const;

private:
    std::unique_ptr<TDFeSSL> m_ssl;
    std::unique_ptr<TConfiguracoes> m_configuracoes;
    QPointer<QObject> m_mail;
    std::optional<EngineError> m_ultimoErro;
};
