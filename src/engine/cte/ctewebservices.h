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

    // Every CT-e service presents the certificate on the connection.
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

class TCTeStatusServico : public TCTeWebService, private RespostaStatusServico
{
public:
    explicit TCTeStatusServico(TCTeEngine& engine);

    RespostaStatusServico Executar();
    const RespostaStatusServico& UltimaResposta() const { return *this; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarMsgErro(const std::exception&) const override;
};

struct PedidoRecepcaoCTe {
    QString Lote;
};

struct RespostaRecepcaoCTe : RespostaServico, CabecalhoResposta {
    QString Recibo;
    int TMed = 0;
    QString Protocolo; // of a document sent synchronously
    QString MsgUnZip;  // the data message before compression (layout 4.00)
    TRetConsSitCTe CTeRetornoSincrono;
};

// Reception of the engine's documents: a lot of CT-e (asynchronous, answered
// with a receipt number), or one CT-e (layout 4.00) or one CT-e OS sent
// synchronously and answered with its protocol.
class TCTeRecepcao : public TCTeWebService, private RespostaRecepcaoCTe
{
public:
    explicit TCTeRecepcao(TCTeEngine& engine);

    RespostaRecepcaoCTe Executar(const PedidoRecepcaoCTe& pedido);
    const RespostaRecepcaoCTe& UltimaResposta() const { return *this; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override
    {
        return FPLayout != LayCTeRecepcao && !Recibo.isEmpty() ? Recibo : m_pedido.Lote;
    }
    QString DocumentoEmCurso() const override;

private:
    bool ehCTeOS() const;
    // The synchronous answer: one protocol; the document becomes cteProc or
    // cteOSProc.
    bool tratarRespostaSincrona();

    PedidoRecepcaoCTe m_pedido;
};

struct PedidoRetRecepcaoCTe {
    QString Recibo;
};

struct RespostaRetRecepcaoCTe : RespostaServico, CabecalhoResposta {
    QString cMsg;
    QString xMsg;
    QString ChaveCTe;
    QString Protocolo;
    int Consultas = 0; // queries made
};

// Receipt query of a lot, repeated while the lot is in process; the listed
// documents take their protocols and, when authorised, become processed.
class TCTeRetRecepcao : public TCTeWebService, private RespostaRetRecepcaoCTe
{
public:
    explicit TCTeRetRecepcao(TCTeEngine& engine);

    // Waits AguardarConsultaRet, then queries until the answer is no longer
    // 105 or Tentativas repeats were made; the result of the last answer.
    RespostaRetRecepcaoCTe Executar(const PedidoRetRecepcaoCTe& pedido);
    const RespostaRetRecepcaoCTe& UltimaResposta() const { return *this; }

protected:
    void Clear() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return m_pedido.Recibo; }
    QString DocumentoEmCurso() const override { return m_pedido.Recibo; }

private:
    bool processarProtocolos();
    struct ProtocoloRecebido {
        QString xml;
        TProcCTe dados;
    };
    PedidoRetRecepcaoCTe m_pedido;
    QList<ProtocoloRecebido> m_protocolos;
    QStringList m_chavesAnteriores;
};

struct PedidoConsultaCTe {
    QString chave;
    // Files each event of the answer as its own procEventoCTe (the program
    // leaves it off).
    bool ExtrairEventos = false;
};

struct RespostaConsultaCTe : RespostaServico, CabecalhoResposta {
    QString CTeChave; // the key's digits (from the protocol when not asked)
    QString Protocolo;
    TRetConsSitCTe Retorno;
    QString RetCTeDFe;
};

// Situation query of one key: authorised, cancelled (old-style or by event),
// with the document's events; a listed document with the key takes the
// protocol and is filed again.
class TCTeConsulta : public TCTeWebService, private RespostaConsultaCTe
{
public:
    explicit TCTeConsulta(TCTeEngine& engine);

    // An invalid key raises "Chave "<key>" inválida." before anything is sent.
    RespostaConsultaCTe Executar(const PedidoConsultaCTe& pedido);
    const RespostaConsultaCTe& UltimaResposta() const { return *this; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    QString GerarUFSoap() const override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return m_chave; }
    QString DocumentoEmCurso() const override { return m_chave; }

private:
    // The answer's events, each filed on its own when SalvarEvento is on.
    void arquivarEventos();

    PedidoConsultaCTe m_pedido;
    QString m_chave; // the request's key, digits only
};

struct PedidoInutilizacaoCTe {
    QString CNPJ;
    int Modelo = 57;
    int Serie = 0;
    int Ano = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    QString Justificativa;
};

struct RespostaInutilizacaoCTe : RespostaServico, CabecalhoResposta {
    PedidoInutilizacaoCTe PedidoEnviado; // what was voided, for the printout
    QString Protocolo;
    QString XML_procInutCTe;
    QString NomeArquivo;
};

// Voiding of numbers never used; the processed voiding is kept and filed
// for 102 and also for 682.
class TCTeInutilizacao : public TCTeWebService, private RespostaInutilizacaoCTe
{
public:
    explicit TCTeInutilizacao(TCTeEngine& engine);

    RespostaInutilizacaoCTe Executar(const PedidoInutilizacaoCTe& pedido);
    const RespostaInutilizacaoCTe& UltimaResposta() const { return *this; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return Func::SomenteDigitos(m_id); }
    QString DocumentoEmCurso() const override { return m_id; }

private:
    PedidoInutilizacaoCTe m_pedido;
    QString m_id;
};

struct PedidoEventoCTe {
    int idLote = 0;
};

struct RespostaEventoCTe : RespostaServico, CabecalhoResposta {
    TRetEventoCTe EventoRetorno;
};

// Reception of the engine's events (EventoCTe, one request): the request is
// built, signed and validated here; accepted events are filed as
// procEventoCTe and their results go back to the engine's event list.
class TCTeEnvEvento : public TCTeWebService, private RespostaEventoCTe
{
public:
    explicit TCTeEnvEvento(TCTeEngine& engine);

    RespostaEventoCTe Executar(const PedidoEventoCTe& pedido);
    const RespostaEventoCTe& UltimaResposta() const { return *this; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void DefinirEnvelopeSoap() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return QString::number(m_pedido.idLote); }
    QString DocumentoEmCurso() const override;

private:
    PedidoEventoCTe m_pedido;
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
    bool Inutiliza(const PedidoInutilizacaoCTe& pedido);

    // Sends the lot (in layout 4.00 the single CT-e) and, when a receipt came
    // back, queries it; raises the service's Msg when one of them fails.
    bool Envia(const QString& lote);
    // Sends the single CT-e OS; raises the service's Msg when not authorised.
    bool EnviaOS(const QString& lote);

private:
    // The one document's key, else the lot: what a refusal is about.
    QString DocumentoDoLote(const QString& lote) const;
    // Sends the lot and, when a receipt came back, queries it. A send whose
    // answer may have been lost (see RespostaPerdida) consults the keys.
    bool Transmitir(const QString& lote);
    // Consults the keys the send left without an authorisation; raises
    // `falha` with what each one came to unless all are authorised now.
    bool Recuperar(const EngineError& falha, const QString& recibo);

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
