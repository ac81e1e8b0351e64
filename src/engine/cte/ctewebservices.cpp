#include "ctewebservices.h"

#include "engineerror.h"

namespace {

const QString NamespaceCTe = QStringLiteral("http://www.portalfiscal.inf.br/cte");

} // namespace

namespace CTeServicos {

QString NomeServico(TLayOutCTe layout)
{
    switch (layout) {
    case LayCTeRecepcao: return QStringLiteral("CTeRecepcao");
    case LayCTeRetRecepcao: return QStringLiteral("CTeRetRecepcao");
    case LayCTeCancelamento: return QStringLiteral("CTeCancelamento");
    case LayCTeInutilizacao: return QStringLiteral("CTeInutilizacao");
    case LayCTeConsulta: return QStringLiteral("CTeConsultaProtocolo");
    case LayCTeStatusServico: return QStringLiteral("CTeStatusServico");
    case LayCTeCadastro: return QStringLiteral("CTeConsultaCadastro");
    case LayCTeEvento: return QStringLiteral("RecepcaoEvento");
    case LayCTeEventoAN: return QStringLiteral("RecepcaoEventoAN");
    case LayCTeDistDFeInt: return QStringLiteral("CTeDistribuicaoDFe");
    case LayCTeRecepcaoOS: return QStringLiteral("CTeRecepcaoOS");
    case LayCTeRecepcaoSinc: return QStringLiteral("CTeRecepcaoSinc");
    case LayCTeRecepcaoGTVe: return QStringLiteral("CTeRecepcaoGTVe");
    case LayCTeURLQRCode: return QStringLiteral("URL-QRCode");
    case LayURLConsultaCTe: return QStringLiteral("URL-ConsultaCTe");
    case LayCTeRecepcaoSimp: return QStringLiteral("CTeRecepcaoSimp");
    }
    return {};
}

QString NomeSchema(TLayOutCTe layout)
{
    switch (layout) {
    case LayCTeRecepcao:
    case LayCTeRecepcaoSinc: return QStringLiteral("CTe");
    case LayCTeRetRecepcao: return QStringLiteral("consReciCTe");
    case LayCTeCancelamento: return QStringLiteral("cancCTe");
    case LayCTeInutilizacao: return QStringLiteral("inutCTe");
    case LayCTeConsulta: return QStringLiteral("consSitCTe");
    case LayCTeStatusServico: return QStringLiteral("consStatServCTe");
    case LayCTeCadastro: return QStringLiteral("consCad");
    case LayCTeEvento:
    case LayCTeEventoAN: return QStringLiteral("eventoCTe");
    case LayCTeDistDFeInt: return QStringLiteral("distDFeInt");
    case LayCTeRecepcaoOS: return QStringLiteral("CTeOS");
    case LayCTeRecepcaoGTVe: return QStringLiteral("GTVe");
    case LayCTeRecepcaoSimp: return QStringLiteral("CTeSimp");
    case LayCTeURLQRCode:
    case LayURLConsultaCTe: break;
    }
    return {};
}

QString Autorizador(TTipoEmissao forma, const QString& uf, int ufCodigo)
{
    switch (forma) {
    case teSVCAN: return QStringLiteral("SVC-AN");
    case teSVCRS: return QStringLiteral("SVC-RS");
    case teSVCSP: return QStringLiteral("SVC-SP");
    case teDPEC:
        return (ufCodigo == 26 || ufCodigo == 35 || ufCodigo == 50 || ufCodigo == 51) ? QStringLiteral("SVC-RS")
                                                                                        : QStringLiteral("SVC-SP");
    default: return uf;
    }
}

} // namespace CTeServicos

TCTeWebService::TCTeWebService(TCTeEngine& engine, const QString& nomeClasse, TLayOutCTe layout, TStatusCTe status)
    : TDFeWebService(engine, nomeClasse)
    , FPLayout(layout)
    , FPStatus(status)
    , m_cte(engine)
{
    FPHeaderElement = QStringLiteral("cteCabecMsg");
    FPBodyElement = QStringLiteral("cteDadosMsg");
}

void TCTeWebService::Clear()
{
    TDFeWebService::Clear();
    m_cte.SSL().setUseCertificateHTTP(true);
}

void TCTeWebService::InicializarServico()
{
    TDFeWebService::InicializarServico();
    // Layout 4.00 envelopes carry no SOAP header.
    if (m_cte.Configuracoes().Geral().VersaoDF() >= ve400)
        FPHeaderElement.clear();
    m_cte.setStatus(FPStatus);
}

void TCTeWebService::FinalizarServico()
{
    m_cte.setStatus(stCTeIdle);
}

void TCTeWebService::DefinirURL()
{
    const auto& conf = m_cte.Configuracoes();
    DefinirURLPara(m_cte.GetNomeModeloDFe(),
                   CTeServicos::Autorizador(conf.Geral().FormaEmissao(), conf.WebServices().UF(),
                                            conf.WebServices().UFCodigo()),
                   conf.WebServices().Ambiente(), CTeServicos::NomeServico(FPLayout), CTeServicos::NomeSchema(FPLayout),
                   CTeConversao::VersaoParaDouble(conf.Geral().VersaoDF()));
}

TCTeStatusServico::TCTeStatusServico(TCTeEngine& engine)
    : TCTeWebService(engine, QStringLiteral("TCTeStatusServico"), LayCTeStatusServico, stCTeStatusServico)
{
    ArqEnv = QStringLiteral("ped-sta");
    ArqResp = QStringLiteral("sta");
}

void TCTeStatusServico::Clear()
{
    TCTeWebService::Clear();
    LimparStatus();
}

void TCTeStatusServico::DefinirServicoEAction()
{
    if (CTe().Configuracoes().Geral().VersaoDF() >= ve400)
        DefinirServico(QStringLiteral("CTeStatusServicoV4"), QStringLiteral("/cteStatusServicoCT"));
    else
        DefinirServico(QStringLiteral("CteStatusServico"), QStringLiteral("/cteStatusServicoCT"));
}

void TCTeStatusServico::DefinirDadosMsg()
{
    const auto& conf = CTe().Configuracoes();
    const QString ambiente = QString::number(conf.WebServices().AmbienteCodigo());
    if (conf.Geral().VersaoDF() >= ve400)
        DadosMsg = QStringLiteral("<consStatServCTe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><cUF>%4</cUF>"
                                  "<xServ>STATUS</xServ></consStatServCTe>")
                       .arg(NamespaceCTe, VersaoServico, ambiente, QString::number(conf.WebServices().UFCodigo()));
    else
        DadosMsg = QStringLiteral("<consStatServCte xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb>"
                                  "<xServ>STATUS</xServ></consStatServCte>")
                       .arg(NamespaceCTe, VersaoServico, ambiente);
}

bool TCTeStatusServico::TratarResposta()
{
    RetWS = SeparaDados(RetornoWS, QStringLiteral("cteStatusServicoCTResult"));
    RetWS.replace(QStringLiteral("retConsStatServCte"), QStringLiteral("retConsStatServCTe"));
    LerStatus(RetWS, QStringLiteral("retConsStatServCTe"));
    Msg = xMotivo + u'\n' + xObs;
    auto& webServices = CTe().Configuracoes().WebServices();
    if (webServices.AjustaAguardaConsultaRet())
        webServices.setAguardarConsultaRet(TMed * 1000);
    return cStat == 107 || cStat == 113;
}

QString TCTeStatusServico::GerarMsgLog() const
{
    return ResumoStatus();
}

QString TCTeStatusServico::GerarMsgErro(const std::exception&) const
{
    return ErroStatus();
}

TWebServices::TWebServices(TCTeEngine& engine)
    : m_status(std::make_unique<TCTeStatusServico>(engine))
{
}

TWebServices::~TWebServices() = default;
