#include "mdfewebservices.h"

TMDFeWebService::TMDFeWebService(TMDFeEngine& engine, const QString& nomeClasse, const QString& nomeServico,
                                 const QString& nomeSchema, TStatusMDFe status)
    : TDFeWebService(engine, nomeClasse)
    , m_mdfe(engine)
    , m_nomeServico(nomeServico)
    , m_nomeSchema(nomeSchema)
    , m_status(status)
{
    FPHeaderElement = QStringLiteral("mdfeCabecMsg");
    FPBodyElement = QStringLiteral("mdfeDadosMsg");
}

void TMDFeWebService::InicializarServico()
{
    TDFeWebService::InicializarServico();
    m_mdfe.setStatus(m_status);
}

void TMDFeWebService::FinalizarServico()
{
    m_mdfe.setStatus(stMDFeIdle);
}

void TMDFeWebService::DefinirURL()
{
    const auto& ws = m_mdfe.Configuracoes().WebServices();
    DefinirURLPara(m_mdfe.GetNomeModeloDFe(), ws.UF(), ws.Ambiente(), m_nomeServico, m_nomeSchema,
                   TMDFeEngine::VersaoLayout);
}

TMDFeStatusServico::TMDFeStatusServico(TMDFeEngine& engine)
    : TMDFeWebService(engine, QStringLiteral("TMDFeStatusServico"), QStringLiteral("MDFeStatusServico"),
                      QStringLiteral("consStatServMDFe"), stMDFeStatusServico)
{
    ArqEnv = QStringLiteral("ped-sta");
    ArqResp = QStringLiteral("sta");
}

void TMDFeStatusServico::Clear()
{
    TMDFeWebService::Clear();
    LimparStatus();
}

void TMDFeStatusServico::DefinirServicoEAction()
{
    DefinirServico(QStringLiteral("MDFeStatusServico"), QStringLiteral("/mdfeStatusServicoMDF"));
}

void TMDFeStatusServico::DefinirDadosMsg()
{
    DadosMsg = QStringLiteral("<consStatServMDFe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb>"
                              "<xServ>STATUS</xServ></consStatServMDFe>")
                   .arg(MDFe().GetNameSpaceURI(), VersaoServico,
                        QString::number(MDFe().Configuracoes().WebServices().AmbienteCodigo()));
}

bool TMDFeStatusServico::TratarResposta()
{
    RetWS = SeparaDados(RetornoWS, QStringLiteral("mdfeStatusServicoMDFResult"));
    LerStatus(RetWS, QStringLiteral("retConsStatServMDFe"));
    Msg = xMotivo + u'\n' + xObs;
    return cStat == 107;
}

QString TMDFeStatusServico::GerarMsgLog() const
{
    return ResumoStatus();
}

QString TMDFeStatusServico::GerarMsgErro(const std::exception&) const
{
    return ErroStatus();
}

TMDFeWebServices::TMDFeWebServices(TMDFeEngine& engine)
    : m_status(std::make_unique<TMDFeStatusServico>(engine))
{
}

TMDFeWebServices::~TMDFeWebServices() = default;
