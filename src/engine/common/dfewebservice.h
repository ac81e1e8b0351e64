#pragma once
// One web service of a document engine, with the fixed life cycle every
// service follows: resolve the address, build the data message, wrap it in a
// SOAP 1.2 envelope, log it, post it, read the answer, log the summary.
// Each service overrides the steps it owns. A service takes its request as a
// value and returns its answer as a value; it keeps the last answer for the
// places that read it later (printing a voiding, a status window).

#include "engine/common/dfetipos.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>

class TDFeEngine;

// The exchange with the authority as it went: address, what was sent, what
// came back.
struct TrocaWebService {
    QString URL;
    QString SoapAction;
    QString VersaoServico;
    QString DadosMsg;
    QString EnvelopeSoap;
    QString RetornoWS; // the whole HTTP answer body
    QString RetWS;     // the service's result element
    int HttpResultCode = 0;
    int InternalErrorCode = 0;
};

// What every service answers besides its own fields: whether its success
// rule held, a text for the user (usually xMotivo) and the exchange.
struct RespostaServico {
    bool ok = false;
    QString Msg;
    TrocaWebService troca;
};

class TDFeWebService
{
public:
    TDFeWebService(TDFeEngine& engine, const QString& nomeClasse);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    const QString& NomeClasse() const { return m_nomeClasse; }

    // "<" + nome followed by a blank or ">" opens the element (letter case
    // ignored) and its content runs to "</" + nome + ">"; a name found only
    // behind a namespace prefix is looked up with that prefix. "" when absent.
    static QString SeparaDados(const QString& texto, const QString& nome);
    // A date-time in the summaries ("dd/mm/yyyy hh:nn:ss"; empty when unset).
    static QString DataHoraResumo(const QDateTime& valor);
    // A summary: each "%s" of `modelo` takes the next value, in order.
    static QString FormatarResumo(const QString& modelo, const QStringList& valores);

protected:
    TDFeEngine& Engine() const { return m_engine; }

    // Runs the life cycle for `resposta`, the service's answer of this run:
    // emptied first, then given the result, the exchange and what
    // `completar` adds (also when the run fails).
    template <class Resposta, class Completar>
    Resposta Rodar(Resposta& resposta, Completar completar)
    {
        resposta = Resposta();
        try {
            resposta.ok = ExecutarServico();
        } catch (...) {
            resposta.troca = Troca();
            completar(resposta);
            throw;
        }
        resposta.troca = Troca();
        completar(resposta);
        return resposta;
    }
    template <class Resposta>
    Resposta Rodar(Resposta& resposta)
    {
        return Rodar(resposta, [](Resposta&) {});
    }
    // The life cycle; the service's success rule is the result. Raises the
    // engine's error, with this service's stage and document, unless
    // OnGerarLog marks it handled (false then, the error kept as the
    // engine's UltimoErro).
    bool ExecutarServico();
    TrocaWebService Troca() const;
    // Empties the message and the answer of the exchange.
    virtual void Clear();
    // The document a failure is about (access key, voiding Id, lot); "" when
    // the service has none.
    virtual QString DocumentoEmCurso() const { return {}; }

    virtual void FazerLog(const QString& mensagem, bool exibir);
    virtual void InicializarServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void DefinirEnvelopeSoap();
    virtual void SalvarEnvio();
    virtual void EnviarDados();
    virtual bool TratarResposta();
    virtual void SalvarResposta();
    virtual void FinalizarServico();
    virtual QString GerarMsgLog() const { return {}; }
    // Text put before the message of an unexpected failure; "" for none.
    virtual QString GerarMsgErro(const std::exception&) const { return {}; }
    virtual QString GerarCabecalhoSoap() const;
    virtual QString GerarVersaoDadosSoap() const;
    virtual QString GerarUFSoap() const;
    // Prefix of the log file names; "" stands for the current time.
    virtual QString GerarPrefixoArquivo() const { return {}; }

    // The envelope of an event: declaration, no header, and the "soap"
    // prefix instead of "soap12" for a company in state 51.
    QString EnvelopeEvento(int ufCodigo) const;
    // URL from the engine's service table; VersaoServico from the schema
    // file in use for `nomeSchema`, else from the table key, else `versao`.
    void DefinirURLPara(const QString& prefixo, const QString& autorizador, TTipoAmbiente ambiente,
                        const QString& nomeServico, const QString& nomeSchema, double versao);
    // Servico = engine namespace + "/wsdl/" + name; SoapAction = Servico + suffix.
    void DefinirServico(const QString& nome, const QString& acao);
    QString Envelope(const QString& prefixo, const QString& cabecalho) const;

    // Working state of the current run; the answer gets a copy (Troca).
    QString URL;
    QString Servico;
    QString SoapAction;
    QString VersaoServico;
    QString DadosMsg;
    QString EnvelopeSoap;
    QString RetornoWS;
    QString RetWS;
    QString ArqEnv;
    QString ArqResp;
    int HttpResultCode = 0;
    int InternalErrorCode = 0;

    QString FPSoapVersion = QStringLiteral("soap12");
    QString FPHeaderElement;
    QString FPBodyElement;
    QString FPMimeType;
    bool FPValidateReturnCode = true;
    QString FPAuthorizationHeader;

private:
    [[noreturn]] void naoImplementado(const QString& operacao) const;

    TDFeEngine& m_engine;
    QString m_nomeClasse;
};
