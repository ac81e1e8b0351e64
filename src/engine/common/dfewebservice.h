#pragma once
// One web service of a document engine, with the fixed life cycle every
// service follows: resolve the address, build the data message, wrap it in a
// SOAP 1.2 envelope, log it, post it, read the answer, log the summary.
// Each service overrides the steps it owns.

#include "engine/common/dfetipos.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>

class TDFeEngine;

class TDFeWebService
{
public:
    TDFeWebService(TDFeEngine& engine, const QString& nomeClasse);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    // Runs the life cycle; the service's success rule is the result. Raises
    // the engine's error unless OnGerarLog marks it handled (false then, the
    // error kept as the engine's UltimoErro).
    virtual bool Executar();
    // Empties the message, the answer and the service's answer fields.
    virtual void Clear();

    const QString& NomeClasse() const { return m_nomeClasse; }

    QString URL;
    QString Servico;
    QString SoapAction;
    QString VersaoServico;
    QString DadosMsg;
    QString EnvelopeSoap;
    QString RetornoWS;
    QString RetWS;
    QString Msg;
    QString ArqEnv;
    QString ArqResp;
    int HttpResultCode = 0;
    int InternalErrorCode = 0;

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
