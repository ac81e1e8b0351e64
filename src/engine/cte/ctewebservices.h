#pragma once
// The CT-e web services on the service frame: the CT-e part of the frame
// (service table, authorizer, header "cteCabecMsg") and the services.

#include "engine/common/dadosstatusservico.h"
#include "engine/common/dfewebservice.h"
#include "engine/common/respostadfe.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include "engine/cte/cteengine.h"
#include "common/func.h"
#include "engine/cte/retornoseventos.h"

#include <memory>

enum TLayOutCTe {
    LayCTeRecepcao,
    LayCTeRetRecepcao,
    LayCTeCancelamento,
    LayCTeInutilizacao,
    LayCTeConsulta,
    LayCTeStatusServico,
    LayCTeCadastro,
    LayCTeEvento,
    LayCTeEventoAN,
    LayCTeDistDFeInt,
    LayCTeRecepcaoOS,
    LayCTeRecepcaoSinc,
    LayCTeRecepcaoGTVe,
    LayCTeURLQRCode,
    LayURLConsultaCTe,
    LayCTeRecepcaoSimp
};

namespace CTeServicos {
// Name under which the service table lists a kind ("CTeRecepcao"; the
// address keys "URL-QRCode" and "URL-ConsultaCTe").
QString NomeServico(TLayOutCTe layout);
// Schema of the kind's data message ("CTe", "consStatServCTe", ...).
QString NomeSchema(TLayOutCTe layout);
// Authorizer of the plain rule: the contingency environments by emission
// type, otherwise the state.
QString Autorizador(TTipoEmissao forma, const QString& uf, int ufCodigo);
// Authorizer of the services about documents (reception, receipt, situation):
// SVC-RS / SVC-SP by emission type, otherwise the document's state.
QString AutorizadorDoDocumento(TTipoEmissao forma, const QString& ufDocumento);
} // namespace CTeServicos

class TCTeWebService : public TDFeWebService
{
public:
    TCTeWebService(TCTeEngine& engine, const QString& nomeClasse, TLayOutCTe layout, TStatusCTe status);

    TLayOutCTe Layout() const { return FPLayout; }

protected:
    TCTeEngine& CTe() const { return m_cte; }

    void Clear() override;
    void InicializarServico() override;
    void FinalizarServico() override;
    // The plain rule: prefix from the settings' model, authorizer by emission
    // type, environment from the settings.
    void DefinirURL() override;

    // The reception rule: model, state and version of the first listed
    // document (the settings' when the list is empty), the contingency
    // environments by emission type; a document of another environment than
    // the settings' is refused.
    void DefinirURLDaLista();

    // Layout 4.00: no SOAP header, V4 service names, compressed receptions.
    bool Layout400() const;

    TLayOutCTe FPLayout;
    TStatusCTe FPStatus;

private:
    TCTeEngine& m_cte;
};

class TCTeStatusServico : public TCTeWebService, public DadosStatusServico
{
public:
    explicit TCTeStatusServico(TCTeEngine& engine);

    void Clear() override;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarMsgErro(const std::exception&) const override;
};

// Reception of the engine's documents: a lot of CT-e (asynchronous, answered
// with a receipt number), or one CT-e (layout 4.00) or one CT-e OS sent
// synchronously and answered with its protocol.
class TCTeRecepcao : public TCTeWebService, public CabecalhoResposta
{
public:
    explicit TCTeRecepcao(TCTeEngine& engine);

    void Clear() override;

    QString Lote;     // input, survives Clear
    QString Recibo;
    int TMed = 0;
    QString Protocolo; // of a document sent synchronously
    QString MsgUnZip;  // the data message before compression (layout 4.00)
    TRetConsSitCTe CTeRetornoSincrono;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override
    {
        return FPLayout != LayCTeRecepcao && !Recibo.isEmpty() ? Recibo : Lote;
    }

private:
    bool ehCTeOS() const;
    // The synchronous answer: one protocol; the document becomes cteProc or
    // cteOSProc.
    bool tratarRespostaSincrona();
};

// Receipt query of a lot, repeated while the lot is in process; the listed
// documents take their protocols and, when authorised, become processed.
class TCTeRetRecepcao : public TCTeWebService, public CabecalhoResposta
{
public:
    explicit TCTeRetRecepcao(TCTeEngine& engine);

    // Waits AguardarConsultaRet, then queries until the answer is no longer
    // 105 or Tentativas repeats were made; the result of the last answer.
    bool Executar() override;
    void Clear() override;

    QString Recibo;   // input, survives Clear
    QString cMsg;
    QString xMsg;
    QString ChaveCTe;
    QString Protocolo;
    int Consultas = 0; // queries made by the last Executar

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return Recibo; }

private:
    bool processarProtocolos();
    struct ProtocoloRecebido {
        QString xml;
        TProcCTe dados;
    };
    QList<ProtocoloRecebido> m_protocolos;
    QStringList m_chavesAnteriores;
};

// Situation query of one key: authorised, cancelled (old-style or by event),
// with the document's events; a listed document with the key takes the
// protocol and is filed again.
class TCTeConsulta : public TCTeWebService, public CabecalhoResposta
{
public:
    explicit TCTeConsulta(TCTeEngine& engine);

    void Clear() override;

    // Keeps the key's digits; an invalid key raises "Chave "<key>" inválida.".
    void setCTeChave(const QString& chave);
    const QString& CTeChave() const { return m_chave; }

    QString Protocolo;
    TRetConsSitCTe Retorno;
    QString RetCTeDFe;
    // Files each event of the answer as its own procEventoCTe (input,
    // survives Clear; the program leaves it off).
    bool ExtrairEventos = false;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    QString GerarUFSoap() const override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return m_chave; }

private:
    // The answer's events, each filed on its own when SalvarEvento is on.
    void arquivarEventos();

    QString m_chave; // input, survives Clear
};

// Voiding of numbers never used; the processed voiding is kept and filed
// for 102 and also for 682.
class TCTeInutilizacao : public TCTeWebService, public CabecalhoResposta
{
public:
    explicit TCTeInutilizacao(TCTeEngine& engine);

    void Clear() override;

    // Inputs, kept by Clear.
    QString CNPJ;
    int Modelo = 57;
    int Serie = 0;
    int Ano = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    QString Justificativa;

    QString Protocolo;
    QString XML_procInutCTe;
    QString NomeArquivo;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return Func::SomenteDigitos(m_id); }

private:
    QString m_id;
};

// Reception of the engine's event (one per request): the request is built,
// signed and validated here; accepted events are filed as procEventoCTe.
class TCTeEnvEvento : public TCTeWebService, public CabecalhoResposta
{
public:
    explicit TCTeEnvEvento(TCTeEngine& engine);

    void Clear() override;

    int idLote = 0;   // input, survives Clear
    TRetEventoCTe EventoRetorno;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void DefinirEnvelopeSoap() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return QString::number(idLote); }
};

// The services of the CT-e engine (the ones built so far).
class TWebServices
{
public:
    explicit TWebServices(TCTeEngine& engine);
    ~TWebServices();

    TCTeStatusServico& StatusServico() { return *m_status; }
    TCTeRecepcao& Enviar() { return *m_enviar; }
    TCTeRetRecepcao& Retorno() { return *m_retorno; }
    TCTeEnvEvento& EnvEvento() { return *m_envEvento; }
    TCTeConsulta& Consulta() { return *m_consulta; }
    TCTeInutilizacao& Inutilizacao() { return *m_inutilizacao; }

    // Voids the numbers; refuses an invalid CNPJ ("CNPJ: <digits>, inválido.")
    // and raises the service's Msg when it is not accepted.
    bool Inutiliza(const QString& cnpj, const QString& justificativa, int ano, int modelo, int serie, int inicial,
                   int final);

    // Sends the lot (in layout 4.00 the single CT-e) and, when a receipt came
    // back, queries it; raises the service's Msg when one of them fails.
    bool Envia(const QString& lote);
    // Sends the single CT-e OS; raises the service's Msg when not authorised.
    bool EnviaOS(const QString& lote);

private:
    TCTeEngine& m_engine;
    std::unique_ptr<TCTeStatusServico> m_status;
    std::unique_ptr<TCTeRecepcao> m_enviar;
    std::unique_ptr<TCTeRetRecepcao> m_retorno;
    std::unique_ptr<TCTeEnvEvento> m_envEvento;
    std::unique_ptr<TCTeConsulta> m_consulta;
    std::unique_ptr<TCTeInutilizacao> m_inutilizacao;
};

namespace CTeServicos {
// The processed document: declaration, then cteProc (cteOSProc for model
// 67) with the document element cut from the signed XML and the protocol's
// XML as received.
QString ProcessadoXml(const QString& xmlAssinado, const QString& protocoloXml, const QString& versao, int modelo);
} // namespace CTeServicos
