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

    // Every MDF-e service presents the certificate on the connection.
    void Clear() override;

protected:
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

class TMDFeStatusServico : public TMDFeWebService, public DadosStatusServico
{
public:
    explicit TMDFeStatusServico(TMDFeEngine& engine);

    void Clear() override;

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

// Synchronous reception of the single listed manifest: the signed MDFe,
// gzip-compressed and Base64-encoded, answered with its protocol.
class TMDFeRecepcao : public TMDFeWebService, public CabecalhoResposta
{
public:
    explicit TMDFeRecepcao(TMDFeEngine& engine);

    void Clear() override;

    QString Lote; // input, survives Clear
    QString MsgUnZip; // the data message before compression
    QString Protocolo;
    QString chMDFe;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return Lote; }
};

// Situation of one key: authorised, cancelled or closed, with its events;
// a listed manifest with the key takes the protocol and is filed again.
class TMDFeConsulta : public TMDFeWebService, public CabecalhoResposta
{
public:
    explicit TMDFeConsulta(TMDFeEngine& engine);

    void Clear() override;

    // Keeps the key's digits; an invalid key raises "Chave "<key>" inválida.".
    void setMDFeChave(const QString& chave);
    const QString& MDFeChave() const { return m_chave; }

    QString Protocolo;
    bool Cancelado = false;
    bool Encerrado = false;
    TRetConsSitMDFe Retorno;
    QString RetMDFeDFe;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return m_chave; }

private:
    QString m_chave; // input, survives Clear
};

// The authorised manifests of a CNPJ that are not closed yet.
class TMDFeConsNaoEnc : public TMDFeWebService, public CabecalhoResposta
{
public:
    explicit TMDFeConsNaoEnc(TMDFeEngine& engine);

    void Clear() override;

    QString CNPJCPF; // input, survives Clear

    struct Item {
        QString chMDFe;
        QString nProt;
    };
    QList<Item> InfMDFe;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarMsgErro(const std::exception&) const override;
    QString GerarPrefixoArquivo() const override { return CNPJCPF; }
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

    // Sends the single manifest; raises the service's Msg when not authorised.
    bool Envia(const QString& lote);

private:
    std::unique_ptr<TMDFeStatusServico> m_status;
    std::unique_ptr<TMDFeRecepcao> m_enviar;
    std::unique_ptr<TMDFeConsulta> m_consulta;
    std::unique_ptr<TMDFeConsNaoEnc> m_consNaoEnc;
    std::unique_ptr<TMDFeEnvEvento> m_envEvento;
};
