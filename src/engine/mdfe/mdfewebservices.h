#pragma once
// The MDF-e web services on the service frame: header "mdfeCabecMsg", body
// "mdfeDadosMsg", every state served through the "MDFe_" sections.

#include "engine/common/dadosstatusservico.h"
#include "engine/common/dfewebservice.h"
#include "engine/common/respostadfe.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/mdfe/retornoeventomdfe.h"

#include <QDateTime>
#include <QList>

#include <memory>

class TMDFeEnvEvento;

class TMDFeWebService : public TDFeWebService
{
public:
    TMDFeWebService(TMDFeEngine& engine, const QString& nomeClasse, const QString& nomeServico,
                    const QString& nomeSchema, TStatusMDFe status);

protected:
    // Every MDF-e service presents the certificate on the connection.
    void Clear() override;

    TMDFeEngine& MDFe() const { return m_mdfe; }
    // Address of this service for a state and environment.
    void DefinirURLDoEstado(const QString& uf, TTipoAmbiente ambiente);

    void InicializarServico() override;
    void FinalizarServico() override;
    void DefinirURL() override;

private:
    TMDFeEngine& m_mdfe;
    QString m_nomeServico;
    QString m_nomeSchema;
    TStatusMDFe m_status;
};

class TMDFeStatusServico : public TMDFeWebService, private RespostaStatusServico
{
public:
    explicit TMDFeStatusServico(TMDFeEngine& engine);

    RespostaStatusServico Executar();
    const RespostaStatusServico& UltimaResposta() const { return *this; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarMsgErro(const std::exception&) const override;
};

// The situation answer (also the synchronous reception's, renamed).
struct TRetConsSitMDFe : CabecalhoResposta {
    TProcMDFe protMDFe;
    TColecao<TProcEventoMDFe> procEventoMDFe;

    // False with `erro` when the text is not XML.
    bool LerXml(const QString& xml, QString& erro);
};

struct PedidoRecepcaoMDFe {
    QString Lote;
};

struct RespostaRecepcaoMDFe : RespostaServico, CabecalhoResposta {
    QString MsgUnZip; // the data message before compression
    QString Protocolo;
    QString chMDFe;
};

// Synchronous reception of the single listed manifest: the signed MDFe,
// gzip-compressed and Base64-encoded, answered with its protocol.
class TMDFeRecepcao : public TMDFeWebService, private RespostaRecepcaoMDFe
{
public:
    explicit TMDFeRecepcao(TMDFeEngine& engine);

    RespostaRecepcaoMDFe Executar(const PedidoRecepcaoMDFe& pedido);
    const RespostaRecepcaoMDFe& UltimaResposta() const { return *this; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return m_pedido.Lote; }
    QString DocumentoEmCurso() const override;

private:
    PedidoRecepcaoMDFe m_pedido;
};

struct PedidoConsultaMDFe {
    QString chave;
};

struct RespostaConsultaMDFe : RespostaServico, CabecalhoResposta {
    QString MDFeChave; // the key's digits
    QString Protocolo;
    bool Cancelado = false;
    bool Encerrado = false;
    TRetConsSitMDFe Retorno;
    QString RetMDFeDFe;
};

// Situation of one key: authorised, cancelled or closed, with its events;
// a listed manifest with the key takes the protocol and is filed again.
class TMDFeConsulta : public TMDFeWebService, private RespostaConsultaMDFe
{
public:
    explicit TMDFeConsulta(TMDFeEngine& engine);

    // An invalid key raises "Chave "<key>" inválida." before anything is sent.
    RespostaConsultaMDFe Executar(const PedidoConsultaMDFe& pedido);
    const RespostaConsultaMDFe& UltimaResposta() const { return *this; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return m_chave; }
    QString DocumentoEmCurso() const override { return m_chave; }

private:
    QString m_chave; // the request's key, digits only
};

struct PedidoNaoEncerrados {
    QString CNPJCPF;
};

struct RespostaNaoEncerrados : RespostaServico, CabecalhoResposta {
    struct Item {
        QString chMDFe;
        QString nProt;
    };
    QList<Item> InfMDFe;
};

// The authorised manifests of a CNPJ that are not closed yet.
class TMDFeConsNaoEnc : public TMDFeWebService, private RespostaNaoEncerrados
{
public:
    explicit TMDFeConsNaoEnc(TMDFeEngine& engine);

    RespostaNaoEncerrados Executar(const PedidoNaoEncerrados& pedido);
    const RespostaNaoEncerrados& UltimaResposta() const { return *this; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarMsgErro(const std::exception&) const override;
    QString GerarPrefixoArquivo() const override { return m_pedido.CNPJCPF; }
    QString DocumentoEmCurso() const override { return m_pedido.CNPJCPF; }

private:
    PedidoNaoEncerrados m_pedido;
};

class TMDFeWebServices
{
public:
    explicit TMDFeWebServices(TMDFeEngine& engine);
    ~TMDFeWebServices();

    TMDFeStatusServico& StatusServico() { return *m_status; }
    TMDFeRecepcao& Enviar() { return *m_enviar; }
    TMDFeConsulta& Consulta() { return *m_consulta; }
    TMDFeConsNaoEnc& ConsMDFeNaoEnc() { return *m_consNaoEnc; }
    TMDFeEnvEvento& EnvEvento() { return *m_envEvento; }

    // Sends the single manifest; raises the service's Msg when not
    // authorised. A send whose answer may have been lost (see
    // RespostaPerdida) consults the key.
    bool Envia(const QString& lote);

private:
    // Consults the key the send left without an authorisation; raises
    // `falha` with what it came to unless it is authorised now.
    bool Recuperar(const EngineError& falha);

    TMDFeEngine& m_engine;
    std::unique_ptr<TMDFeStatusServico> m_status;
    std::unique_ptr<TMDFeRecepcao> m_enviar;
    std::unique_ptr<TMDFeConsulta> m_consulta;
    std::unique_ptr<TMDFeConsNaoEnc> m_consNaoEnc;
    std::unique_ptr<TMDFeEnvEvento> m_envEvento;
};
