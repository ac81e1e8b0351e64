#pragma once
// The CT-e web services on the service frame: the CT-e part of the frame
// (service table, authorizer, header "cteCabecMsg") and the services.

#include "dadosstatusservico.h"
#include "dfewebservice.h"
#include "cteengine.h"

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

// The services of the CT-e engine (the ones built so far).
class TWebServices
{
public:
    explicit TWebServices(TCTeEngine& engine);
    ~TWebServices();

    TCTeStatusServico& StatusServico() { return *m_status; }

private:
    std::unique_ptr<TCTeStatusServico> m_status;
};
