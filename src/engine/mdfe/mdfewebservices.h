#pragma once
// The MDF-e web services on the service frame: header "mdfeCabecMsg", body
// "mdfeDadosMsg", every state served through the "MDFe_" sections.

#include "dadosstatusservico.h"
#include "dfewebservice.h"
#include "mdfeengine.h"

#include <memory>

class TMDFeWebService : public TDFeWebService
{
public:
    TMDFeWebService(TMDFeEngine& engine, const QString& nomeClasse, const QString& nomeServico,
                    const QString& nomeSchema, TStatusMDFe status);

protected:
    TMDFeEngine& MDFe() const { return m_mdfe; }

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

class TMDFeWebServices
{
public:
    explicit TMDFeWebServices(TMDFeEngine& engine);
    ~TMDFeWebServices();

    TMDFeStatusServico& StatusServico() { return *m_status; }

private:
    std::unique_ptr<TMDFeStatusServico> m_status;
};
