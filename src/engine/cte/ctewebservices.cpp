/*
 * Talks to the CT-e authorities: builds each request, chooses the address and SOAP service, reads
 * the answer and writes what it brought into the engine's documents and events. Each service
 * stores its request in Executar() and hands over to the inherited Rodar(), which relies on the
 * overridden steps. The steps share member fields, so the layout and address must be settled
 * before the service name and the message. TWebServices joins the services into a whole
 * transmission: send, query the receipt, and look documents up by key when the outcome is unclear.
 * Authorised documents are rebuilt together with their protocol and archived.
 */
#include "engine/cte/ctewebservices.h"

#include "engine/common/engineerror.h"
#include "engine/cte/chave.h"
#include "engine/common/compactacao.h"
#include "engine/common/documentoatualizado.h"
#include "engine/common/eventodfe.h"
#include "common/func.h"
#include "engine/cte/inutcte.h"
#include "engine/common/leitorxml.h"
#include "engine/common/noxml.h"
#include "engine/common/respostaperdida.h"
#include "engine/common/validacaoschema.h"
#include "common/xmlseguro.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace {

const QString NamespaceCTe = QStringLiteral("http://www.portalfiscal.inf.br/cte");

} // namespace

namespace CTeServicos {

QString NomeServico(TLayOutCTe layout)
{
    // There is no default branch, so a compiler can warn about an enumerator left out; such a
    // value would give an empty service name.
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
    // Several services share a schema: a CT-e sent alone uses that of the lot's documents, and
    // both event services use eventoCTe. The two address-only entries send no message and so have
    // no schema.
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

// Picks the authorizer from the emission type in the settings. Under teDPEC the state code decides
// between two virtual authorizers: code 35 gives SVC-RS, code 41 gives SVC-SP. Types without a
// case of their own stay with the state.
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

// Used where the state comes from a document or a key. Unlike Autorizador(), it diverts only for
// SVC-RS and SVC-SP, so a teDPEC document is still sent to or queried at its own state.
QString AutorizadorDoDocumento(TTipoEmissao forma, const QString& ufDocumento)
{
    if (forma == teSVCRS)
        return QStringLiteral("SVC-RS");
    if (forma == teSVCSP)
        return QStringLiteral("SVC-SP");
    return ufDocumento;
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
    // The SSL object belongs to the engine and is reached by its services alike, so the client
    // certificate is switched on again at each reset and does not depend on what ran before.
    m_cte.SSL().setUseCertificateHTTP(true);
}

bool TCTeWebService::Layout400() const
{
    return m_cte.Configuracoes().Geral().VersaoDF() >= ve400;
}

void TCTeWebService::InicializarServico()
{
    // The base runs first; the header and the status set after it are therefore the ones that hold
    // for this call.
    TDFeWebService::InicializarServico();
    // Layout 4.00 envelopes carry no SOAP header.
    FPHeaderElement = Layout400() ? QString() : QStringLiteral("cteCabecMsg");
    m_cte.setStatus(FPStatus);
}

void TCTeWebService::FinalizarServico()
{
    // Goes to idle, not back to the status from before the call. Code that runs several services
    // in a row must set its own status again between them.
    m_cte.setStatus(stCTeIdle);
}

void TCTeWebService::DefinirURL()
{
    const auto& conf = m_cte.Configuracoes();
    // Default for a service whose target depends on the settings alone. Reception, receipt,
    // events, situation and voiding override it, because there a document, a key or the requested
    // model has a say.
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

RespostaStatusServico TCTeStatusServico::Executar()
{
    return Rodar<RespostaStatusServico>(*this);
}

void TCTeStatusServico::DefinirServicoEAction()
{
    // Layout 4.00 changes the service name but not the action; other services below change both.
    if (Layout400())
        DefinirServico(QStringLiteral("CTeStatusServicoV4"), QStringLiteral("/cteStatusServicoCT"));
    else
        DefinirServico(QStringLiteral("CteStatusServico"), QStringLiteral("/cteStatusServicoCT"));
}

void TCTeStatusServico::DefinirDadosMsg()
{
    const auto& conf = CTe().Configuracoes();
    const QString ambiente = QString::number(conf.WebServices().AmbienteCodigo());
    // The two layouts differ in more than the version: 4.00 spells the root consStatServCTe and
    // adds cUF, the earlier one spells it consStatServCte and has no state. XML names are
    // case-sensitive, so the spellings cannot be merged.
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
    // The older spelling of the root is rewritten to the newer one, so that LerStatus() needs a
    // single name for both layouts.
    RetWS.replace(QStringLiteral("retConsStatServCte"), QStringLiteral("retConsStatServCTe"));
    LerStatus(RetWS, QStringLiteral("retConsStatServCTe"));
    Msg = xMotivo + u'\n' + xObs;
    auto& webServices = CTe().Configuracoes().WebServices();
    // TMed is multiplied by 1000 because TCTeRetRecepcao::Executar() passes the setting to
    // msleep(): an average of 2 seconds becomes a first wait of 2000 ms. It is done only when the
    // setting asks for the adjustment, and replaces the configured value.
    if (webServices.AjustaAguardaConsultaRet())
        webServices.setAguardarConsultaRet(TMed * 1000);
    // Two statuses count as success. With another one the call fails, but the fields and Msg are
    // already filled for the caller to show.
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

// The service objects live as long as this one and are reused from call to call. That is why
// UltimaResposta() can still be read after Executar() threw, or when a voiding is printed later.
TWebServices::TWebServices(TCTeEngine& engine)
    : m_engine(engine)
    , m_status(std::make_unique<TCTeStatusServico>(engine))
    , m_enviar(std::make_unique<TCTeRecepcao>(engine))
    , m_retorno(std::make_unique<TCTeRetRecepcao>(engine))
    , m_envEvento(std::make_unique<TCTeEnvEvento>(engine))
    , m_consulta(std::make_unique<TCTeConsulta>(engine))
    , m_inutilizacao(std::make_unique<TCTeInutilizacao>(engine))
{
}

TWebServices::~TWebServices() = default;

// ---------------------------------------------------------------- reception

namespace {

Conhecimento* porChave(TConhecimentos& lista, const QString& chave)
{
    // Null when the list has no document with that key, which is normal when a bare key is
    // queried; callers test it before use.
    return DocumentoAtualizado::PorChave(lista, chave);
}

// The situation query compares ignoring letter case.
void conferirDigest(const TCTeEngine& motor, const Conhecimento& item, const QString& digVal,
                    Qt::CaseSensitivity caixa = Qt::CaseSensitive)
{
    // Sets the digest in the document's own signature against the one the authority returned with
    // the protocol, so callers run it before they store that protocol.
    DocumentoAtualizado::ConferirDigest(motor, item.NumID(), item.CTe().signature.DigestValue, digVal, caixa);
}

bool deveArquivar(const TCTeEngine& motor, const Conhecimento& item)
{
    // Passes the same setting as arquivar() below, so a file written beside the document follows
    // the same decision as the document itself.
    return DocumentoAtualizado::DeveArquivar(motor, item, motor.Configuracoes().Arquivos().SalvarApenasCTeProcessados());
}

void arquivar(TCTeEngine& motor, Conhecimento& item)
{
    DocumentoAtualizado::Arquivar(motor, item, motor.Configuracoes().Arquivos().SalvarApenasCTeProcessados());
}

} // namespace

// Wraps the signed document and its protocol in one root, cteOSProc for model 67 and cteProc
// otherwise. Only the document element is cut from the input, so XML that is already wrapped can
// be passed again without nesting: the old wrapper and old protocol are dropped.
QString CTeServicos::ProcessadoXml(const QString& xmlAssinado, const QString& protocoloXml, const QString& versao,
                                   int modelo)
{
    const bool os = modelo == 67;
    const QString raiz = os ? QStringLiteral("cteOSProc") : QStringLiteral("cteProc");
    const QString documento = os ? QStringLiteral("CTeOS") : QStringLiteral("CTe");
    // The " xmlns" after the name keeps "<CTe" from matching "<CTeOS". It also means the namespace
    // has to be the first attribute of the element.
    const qsizetype inicio = xmlAssinado.indexOf(u'<' + documento + QStringLiteral(" xmlns"));
    const QString fecho = QStringLiteral("</") + documento + u'>';
    const qsizetype fim = xmlAssinado.indexOf(fecho, inicio);
    // Both positions are tested because indexOf() with a start of -1 searches from the last
    // character and does not fail by itself. If either tag is missing the body is empty and the
    // result holds the protocol alone. The length includes the closing tag.
    const QString corpo = (inicio < 0 || fim < 0) ? QString() : xmlAssinado.mid(inicio, fim + fecho.size() - inicio);
    // The values go into one arg() call, which substitutes them in a single pass; chained calls
    // would also replace a "%1" that happened to occur inside the document. %1 is used twice, for
    // the opening and the closing tag.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1 versao=\"%2\" xmlns=\"%3\">%4%5</%1>")
        .arg(raiz, versao, NamespaceCTe, corpo, protocoloXml);
}

TCTeRecepcao::TCTeRecepcao(TCTeEngine& engine)
    : TCTeWebService(engine, QStringLiteral("TCTeRecepcao"), LayCTeRecepcao, stCTeRecepcao)
{
    ArqEnv = QStringLiteral("env-lot");
    ArqResp = QStringLiteral("rec");
}

RespostaRecepcaoCTe TCTeRecepcao::Executar(const PedidoRecepcaoCTe& pedido)
{
    // The overridden steps take no parameters, so the request has to be in the member before
    // Rodar() starts.
    m_pedido = pedido;
    return Rodar<RespostaRecepcaoCTe>(*this);
}

QString TCTeRecepcao::DocumentoEmCurso() const
{
    const auto& lista = CTe().Conhecimentos();
    // A single document is named by its key, a larger or empty list by the lot number, so an error
    // message points at something the user can find.
    return lista.Count() == 1 ? lista.Items(0).NumID() : QStringLiteral("lote ") + m_pedido.Lote;
}

void TCTeWebService::DefinirURLDaLista()
{
    auto& lista = CTe().Conhecimentos();
    const auto& conf = CTe().Configuracoes();
    QString prefixo = CTe().GetNomeModeloDFe();
    QString uf = conf.WebServices().UF();
    double versao = CTeConversao::VersaoParaDouble(conf.Geral().VersaoDF());
    if (!lista.isEmpty()) {
        // The first document speaks for the whole lot: model, state and layout version are taken
        // from it, not from the settings. Documents of different states or models must not share a
        // lot.
        const TCTe& primeiro = lista.Items(0).CTe();
        // Stops before anything is transmitted, so a test document cannot go to the production
        // address or the reverse. It is thrown directly and not handed to GerarException, so the
        // steps that follow do not run.
        if (primeiro.ide.tpAmb != conf.WebServices().Ambiente())
            throw EngineError(QStringLiteral("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                             "(Configuracoes.WebServices.Ambiente)"));
        prefixo = primeiro.ide.mod == 67 ? QStringLiteral("CTeOS") : QStringLiteral("CTe");
        uf = DFe::CodigoParaUF(primeiro.ide.cUF);
        // A document without a version, that is zero, leaves the configured one in force.
        if (primeiro.infCTe.versao > 0)
            versao = primeiro.infCTe.versao;
    }
    // Reads FPLayout, so a service that varies its layout must set it before calling this method.
    DefinirURLPara(prefixo, CTeServicos::AutorizadorDoDocumento(conf.Geral().FormaEmissao(), uf),
                   conf.WebServices().Ambiente(), CTeServicos::NomeServico(FPLayout), CTeServicos::NomeSchema(FPLayout),
                   versao);
}

bool TCTeRecepcao::ehCTeOS() const
{
    auto& lista = CTe().Conhecimentos();
    // A loaded document outranks the configured model; the setting counts only while the list is
    // empty.
    return lista.isEmpty() ? CTe().Configuracoes().Geral().ModeloDF() == moCTeOS : lista.Items(0).CTe().ide.mod == 67;
}

void TCTeRecepcao::DefinirURL()
{
    // A CT-e OS goes on its own, synchronously; so does a CT-e in 4.00.
    if (ehCTeOS())
        FPLayout = LayCTeRecepcaoOS;
    else
        FPLayout = CTe().EnvioSempreSincrono() ? LayCTeRecepcaoSinc : LayCTeRecepcao;
    // Only the lot service answers with a receipt to query later; the other layouts bring the
    // protocol at once, hence the other response name.
    ArqResp = FPLayout == LayCTeRecepcao ? QStringLiteral("rec") : QStringLiteral("pro-lot");
    // Comes last because the service and schema names are derived from the FPLayout chosen above.
    DefinirURLDaLista();
}

void TCTeRecepcao::DefinirServicoEAction()
{
    // Relies on the FPLayout that DefinirURL() chose. For CT-e OS the layout version changes both
    // service and action, and the words of the action swap places: "/cteRecepcaoOS" in 4.00,
    // "/cteOSRecepcao" before. A plain CT-e below 4.00 falls to the last branch.
    if (FPLayout == LayCTeRecepcaoSinc)
        DefinirServico(QStringLiteral("CTeRecepcaoSincV4"), QStringLiteral("/cteRecepcao"));
    else if (FPLayout == LayCTeRecepcaoOS && Layout400())
        DefinirServico(QStringLiteral("CTeRecepcaoOSV4"), QStringLiteral("/cteRecepcaoOS"));
    else if (FPLayout == LayCTeRecepcaoOS)
        DefinirServico(QStringLiteral("CteRecepcaoOS"), QStringLiteral("/cteOSRecepcao"));
    else
        DefinirServico(QStringLiteral("CteRecepcao"), QStringLiteral("/cteRecepcaoLote"));
}

void TCTeRecepcao::DefinirDadosMsg()
{
    auto& lista = CTe().Conhecimentos();
    if (FPLayout != LayCTeRecepcao) {
        // One document, sent on its own.
        const QString tipo = FPLayout == LayCTeRecepcaoOS ? QStringLiteral("CT-e OS") : QStringLiteral("CT-e");
        // TCTeEngine::Enviar() already limits the count, but Envia() and EnviaOS() can be called
        // on TWebServices directly and then pass only through here.
        if (lista.Count() > 1)
            CTe().GerarException(QStringLiteral("ERRO: Conjunto de %1 transmitidos (máximo de 1 %1) excedido. "
                                                "Quantidade atual: %2")
                                     .arg(tipo)
                                     .arg(lista.Count()));
        const QString raiz = FPLayout == LayCTeRecepcaoOS ? QStringLiteral("CTeOS") : QStringLiteral("CTe");
        // The element is cut out of the signed XML as text and not generated again, because any
        // change to it would invalidate the signature.
        MsgUnZip = lista.isEmpty() ? QString() : EventoDFe::Recortar(lista.Items(0).XMLAssinado(), raiz);
        // Layout 4.00 takes the document compressed and in Base64, the older one as plain XML.
        // MsgUnZip keeps the readable text in both cases.
        DadosMsg = Layout400() ? Compactacao::GzipBase64(MsgUnZip) : MsgUnZip;
        // TWebServices::Transmitir() reads an empty receipt as "already answered", so a receipt
        // left from an earlier lot would make it query that lot.
        Recibo.clear();
        return;
    }
    QString documentos;
    for (int i = 0; i < lista.Count(); ++i)
        documentos += EventoDFe::Recortar(lista.Items(i).XMLAssinado(), QStringLiteral("CTe"));
    DadosMsg = QStringLiteral("<enviCTe xmlns=\"%1\" versao=\"%2\"><idLote>%3</idLote>%4</enviCTe>")
                   .arg(NamespaceCTe, VersaoServico, m_pedido.Lote, documentos);
    // 512000 is 500 times 1024, measured in QString characters, not in encoded bytes. A message of
    // 614400 characters is reported as 600 Kbytes.
    if (DadosMsg.size() > 512000)
        CTe().GerarException(QStringLiteral("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: %1 Kbytes")
                                 .arg(DadosMsg.size() / 1024));
    Recibo.clear();
}

bool TCTeRecepcao::TratarResposta()
{
    // The result element is named differently from service to service, so the names are tried in
    // turn until one has content. If none has, RetWS is empty and no field is read from the
    // answer.
    for (const char* nome : {"cteRecepcaoLoteResult", "cteRecepcaoOSResult", "cteOSRecepcaoResult",
                             "cteRecepcaoOSCTResult", "cteRecepcaoSincResult", "CTeRecepcaoGTVeResult",
                             "cteRecepcaoSimpResult", "cteRecepcaoResult"}) {
        RetWS = SeparaDados(RetornoWS, QString::fromLatin1(nome)).trimmed();
        if (!RetWS.isEmpty())
            break;
    }
    if (!RetWS.isEmpty()) {
        const LeitorXml leitor(RetWS);
        if (!leitor.ok())
            throw std::runtime_error(("Resposta inválida" + leitor.Erro()).toStdString());
        // This first reading covers the lot's answer. For a synchronous layout
        // tratarRespostaSincrona() reads the same text again and replaces these fields with those
        // of the protocol.
        versao = LeitorXml::Atributo(leitor.Elemento(QStringLiteral("retEnviCte")), QStringLiteral("versao"));
        tpAmb = leitor.Inteiro(QStringLiteral("tpAmb"));
        verAplic = leitor.Texto(QStringLiteral("verAplic"));
        cStat = leitor.Inteiro(QStringLiteral("cStat"));
        xMotivo = leitor.Texto(QStringLiteral("xMotivo"));
        cUF = leitor.Inteiro(QStringLiteral("cUF"));
        Recibo = leitor.Texto(QStringLiteral("nRec"));
        dhRecbto = QDateTime::fromString(leitor.Texto(QStringLiteral("dhRecbto")), Qt::ISODate);
        TMed = leitor.Inteiro(QStringLiteral("tMed"));
    }
    Msg = xMotivo;
    if (FPLayout != LayCTeRecepcao)
        return tratarRespostaSincrona();
    // 103 says the lot was accepted for processing, not that a document was authorised; that is
    // learned from the receipt.
    return cStat == 103;
}

bool TCTeRecepcao::tratarRespostaSincrona()
{
    // Read as a situation answer with one protocol.
    QString texto = RetWS;
    // The order matters because "retCTe" is the beginning of "retCTeOS". Tried first, it would
    // turn the latter into "retConsSitCTeOS", which the reader would not know. Replacing the name
    // as text changes the opening and closing tags together.
    for (const char* nome : {"retCTeOS", "retEnviOS", "retConsReciCTe", "retCTe"})
        if (texto.contains(QLatin1String(nome))) {
            texto.replace(QLatin1String(nome), QLatin1String("retConsSitCTe"));
            break;
        }
    TRetConsSitCTe& resposta = CTeRetornoSincrono;
    QString erro;
    // An empty answer is not an error at this point: the protocol stays without status and the
    // method ends false, so Transmitir() can decide whether the answer was lost.
    if (!texto.trimmed().isEmpty() && !resposta.LerXml(texto.trimmed(), erro))
        throw std::runtime_error(erro.toStdString());
    const TProcCTe& prot = resposta.protCTe;
    versao = resposta.versao;
    tpAmb = DFe::AmbienteParaCodigo(resposta.tpAmb);
    verAplic = resposta.verAplic;
    cUF = resposta.cUF;
    dhRecbto = prot.dhRecbto;
    // The document's own status outranks that of the envelope: envelope 104 with protocol 100
    // gives 100. When the request was refused before a protocol existed, prot.cStat is 0 and the
    // envelope's status is kept.
    cStat = prot.cStat > 0 ? prot.cStat : resposta.cStat;
    xMotivo = Msg = prot.xMotivo.isEmpty() ? resposta.xMotivo : prot.xMotivo;
    Protocolo = prot.nProt;
    // Tests the protocol's status, not the merged cStat, so only a protocol can make a document
    // count as authorised.
    if (!TCTeEngine::cStatConfirmado(prot.cStat))
        return false;
    Conhecimento* item = porChave(CTe().Conhecimentos(), prot.chCTe);
    if (item) {
        // The digest is compared before the protocol is stored, and archiving comes last because
        // it needs both the protocol and the joined XML. If the key is not in the list nothing is
        // stored, yet the result is true, since the authority did confirm it.
        conferirDigest(CTe(), *item, prot.digVal);
        item->CTe().procCTe = prot;
        item->setXMLOriginal(CTeServicos::ProcessadoXml(TDFeEngine::SemDeclaracao(item->XMLAssinado()),
                                                        EventoDFe::Recortar(RetWS, QStringLiteral("protCTe")), VersaoServico,
                                                        item->CTe().ide.mod));
        arquivar(CTe(), *item);
    }
    return true;
}

QString TCTeRecepcao::GerarMsgLog() const
{
    // The synchronous form shows the document key where the lot form shows receipt and average
    // time. In each call the values must match the %s marks in number and order; an environment of
    // 0 is shown blank.
    if (FPLayout != LayCTeRecepcao)
        return FormatarResumo(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                                             "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\n"
                                             "dhRecbto: %s \r\nchCTe: %s \r\n"),
                              {versao, tpAmb ? QString::number(tpAmb) : QString(), verAplic, QString::number(cStat),
                               xMotivo, DFe::CodigoParaUF(cUF), DataHoraResumo(dhRecbto),
                               CTeRetornoSincrono.protCTe.chCTe});
    return FormatarResumo(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                                         "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\nRecibo: %s \r\n"
                                         "Recebimento: %s \r\nTempo Médio: %s \r\n"),
                          {versao, tpAmb ? QString::number(tpAmb) : QString(), verAplic, QString::number(cStat),
                           xMotivo, DFe::CodigoParaUF(cUF), Recibo, DataHoraResumo(dhRecbto), QString::number(TMed)});
}

// ---------------------------------------------------------------- receipt

TCTeRetRecepcao::TCTeRetRecepcao(TCTeEngine& engine)
    : TCTeWebService(engine, QStringLiteral("TCTeRetRecepcao"), LayCTeRetRecepcao, stCTeRetRecepcao)
{
    ArqEnv = QStringLiteral("ped-rec");
    ArqResp = QStringLiteral("pro-rec");
}

// Undoes in the document list what processarProtocolos() stored from the previous answer, so no
// document looks confirmed because of an old query. Documents are found by key, so one removed in
// the meantime is just passed over.
void TCTeRetRecepcao::Clear()
{
    TCTeWebService::Clear();
    // The documents that took a protocol from the previous answer start over.
    for (const QString& chave : std::as_const(m_chavesAnteriores))
        if (Conhecimento* item = porChave(CTe().Conhecimentos(), chave))
            item->CTe().procCTe = TProcCTe();
    m_chavesAnteriores.clear();
    m_protocolos.clear();
}

void TCTeRetRecepcao::DefinirURL()
{
    // The receipt is asked for by the same rules the lot was sent with, so it goes to the
    // authorizer that issued it, provided list and settings have not changed in between.
    DefinirURLDaLista();
}

void TCTeRetRecepcao::DefinirServicoEAction()
{
    DefinirServico(QStringLiteral("CteRetRecepcao"), QStringLiteral("/cteRetRecepcao"));
}

void TCTeRetRecepcao::DefinirDadosMsg()
{
    DadosMsg = QStringLiteral("<consReciCTe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><nRec>%4</nRec></consReciCTe>")
                   .arg(NamespaceCTe, VersaoServico,
                        QString::number(CTe().Configuracoes().WebServices().AmbienteCodigo()), m_pedido.Recibo);
}

bool TCTeRetRecepcao::TratarResposta()
{
    RetWS = EventoDFe::DecodificarEntidades(SeparaDados(RetornoWS, QStringLiteral("cteRetRecepcaoResult")));
    // Emptied even if no new answer can be read; otherwise an empty or broken answer would leave
    // the protocols of the previous query in place.
    m_protocolos.clear();
    if (!RetWS.trimmed().isEmpty()) {
        QString erro;
        // The document owns the nodes read below, and they are valid only until the end of this
        // block. What is needed later is therefore copied into ProtocoloRecebido.
        const DocXml doc = LerXmlSeguro(RetWS.trimmed().toUtf8(), erro);
        if (!doc)
            throw std::runtime_error(("Resposta inválida" + erro).toStdString());
        using namespace NoXml;
        const No raiz = xmlDocGetRootElement(doc.get());
        versao = Atrib(raiz, "versao");
        tpAmb = Int(raiz, "tpAmb");
        verAplic = Txt(raiz, "verAplic");
        cStat = Int(raiz, "cStat");
        xMotivo = Txt(raiz, "xMotivo");
        cUF = Int(raiz, "cUF");
        cMsg = Txt(raiz, "cMsg");
        xMsg = Txt(raiz, "xMsg");
        ParaCada(raiz, "protCTe", [&](No prot) {
            const No inf = Filho(prot, "infProt");
            ProtocoloRecebido p;
            // The protocol is kept as text too, since it is later joined to the signed document.
            // It is serialised as a document of its own, so the XML declaration has to come off:
            // one in the middle of the joined XML would be malformed.
            p.xml = ElementoComoDocumento(const_cast<xmlNode*>(prot));
            p.xml = TDFeEngine::SemDeclaracao(p.xml).trimmed();
            // Anything other than 1, a missing value included, counts as the test environment.
            p.dados.tpAmb = Int(inf, "tpAmb") == 1 ? taProducao : taHomologacao;
            p.dados.verAplic = Txt(inf, "verAplic");
            p.dados.chCTe = Txt(inf, "chCTe");
            p.dados.dhRecbto = QDateTime::fromString(Txt(inf, "dhRecbto"), Qt::ISODate);
            p.dados.nProt = Txt(inf, "nProt");
            p.dados.digVal = Txt(inf, "digVal");
            p.dados.cStat = Int(inf, "cStat");
            p.dados.xMotivo = Txt(inf, "xMotivo");
            m_protocolos.append(p);
        });
    }
    Msg = xMotivo;
    // A single query succeeds only while the lot is still in process.
    return cStat == 105;
}

// Waits, queries the receipt until the lot leaves processing or the attempts run out, then hands
// the protocols to the documents. A single query is "ok" while the lot is still in process; the
// result returned from here has the opposite sense and means that at least one document was
// confirmed.
RespostaRetRecepcaoCTe TCTeRetRecepcao::Executar(const PedidoRetRecepcaoCTe& pedido)
{
    m_pedido = pedido;
    // The answer is this object's own base part, so cStat and the other fields used below are
    // those of the latest query.
    RespostaRetRecepcaoCTe& resposta = *this;
    auto& ws = CTe().Configuracoes().WebServices();
    int consultas = 0;
    // Each query starts a fresh answer; the count covers them all.
    const auto consultar = [&] {
        ++consultas;
        // The count is handed over through the callback because each run resets the answer; set
        // directly before the run, it would be lost.
        return Rodar(resposta, [&](RespostaRetRecepcaoCTe& r) { r.Consultas = consultas; }).ok;
    };
    // Set by hand so that it also covers the first wait, before a query has set it.
    CTe().setStatus(stCTeRetRecepcao);
    try {
        // A negative setting counts as no wait; converted to unsigned without qMax it would become
        // an enormous one.
        QThread::msleep(static_cast<unsigned long>(qMax(0, ws.AguardarConsultaRet())));
        bool emProcessamento = consultar();
        // The first query is not counted as a retry: with Tentativas at 5 the loop runs while the
        // count is 1 to 5, which gives at most 6 queries.
        while (emProcessamento && consultas <= ws.Tentativas()) {
            // At least one second passes between queries, even when the configured interval is
            // smaller or zero.
            QThread::msleep(static_cast<unsigned long>(qMax(1000, ws.IntervaloTentativas())));
            emProcessamento = consultar();
        }
        // The comparison must stay on the left: processarProtocolos() overwrites cStat with the
        // first protocol's status. A lot still in process after the last query leaves ok false and
        // cStat at 105, which Transmitir() looks for.
        resposta.ok = cStat == 104 && processarProtocolos();
    } catch (...) {
        // An exception skips the normal end, so the status is reset here before the error goes on
        // to the caller.
        CTe().setStatus(stCTeIdle);
        throw;
    }
    CTe().setStatus(stCTeIdle);
    return resposta;
}

bool TCTeRetRecepcao::processarProtocolos()
{
    // An answer of 104 without a single protocol confirms nothing, so it counts as failure.
    if (m_protocolos.isEmpty())
        return false;
    Msg = xMotivo = m_protocolos.first().dados.xMotivo;
    auto& lista = CTe().Conhecimentos();
    for (const ProtocoloRecebido& p : std::as_const(m_protocolos)) {
        Conhecimento* item = porChave(lista, p.dados.chCTe);
        if (!item)
            continue;
        // Comes before the protocol is stored, as in the synchronous answer.
        conferirDigest(CTe(), *item, p.dados.digVal);
        item->CTe().procCTe = p.dados;
        // Noted for rejected documents as well, because their procCTe was also filled and Clear()
        // has to empty it before the next answer.
        m_chavesAnteriores << p.dados.chCTe;
        // A rejected document keeps its status and reason in procCTe, but its XML is not joined
        // with the protocol and nothing is archived.
        if (TCTeEngine::cStatConfirmado(p.dados.cStat)) {
            item->setXMLOriginal(CTeServicos::ProcessadoXml(TDFeEngine::SemDeclaracao(item->XMLAssinado()), p.xml,
                                                            VersaoServico, item->CTe().ide.mod));
            arquivar(CTe(), *item);
        }
    }
    // Walks the whole list and not the protocols, so a document the answer did not mention also
    // appears among the unconfirmed.
    bool algumConfirmado = false;
    QString naoConfirmados;
    for (int i = 0; i < lista.Count(); ++i) {
        const Conhecimento& item = lista.Items(i);
        // Each unconfirmed document adds one line of number, status and reason: number 12 with
        // status 204 gives "12->204-" and the text.
        if (item.Confirmado())
            algumConfirmado = true;
        else
            naoConfirmados += QStringLiteral("%1->%2-%3\n").arg(item.CTe().ide.nCT).arg(item.cStat()).arg(item.Msg());
    }
    if (!naoConfirmados.isEmpty())
        Msg = QStringLiteral("Conhecimento(s) não confirmados:\n") + naoConfirmados;
    // From here the answer as a whole speaks for the first protocol; the status 104 of the lot is
    // replaced by that of the document.
    ChaveCTe = m_protocolos.first().dados.chCTe;
    Protocolo = m_protocolos.first().dados.nProt;
    cStat = m_protocolos.first().dados.cStat;
    // One confirmed document is enough. In a mixed lot the result is true and Msg still lists the
    // others, so a caller that needs all of them must test each with Confirmado().
    return algumConfirmado;
}

QString TCTeRetRecepcao::GerarMsgLog() const
{
    return FormatarResumo(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                                         "Recibo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\n"
                                         "cMsg: %s \r\nxMsg: %s \r\n"),
                          {versao, tpAmb ? QString::number(tpAmb) : QString(), verAplic, m_pedido.Recibo,
                           QString::number(cStat), xMotivo, DFe::CodigoParaUF(cUF), cMsg, xMsg});
}

QString TWebServices::DocumentoDoLote(const QString& lote) const
{
    const auto& lista = m_engine.Conhecimentos();
    return lista.Count() == 1 ? lista.Items(0).NumID() : QStringLiteral("lote ") + lote;
}

// Does the same as Envia(): whether the CT-e OS service is used is decided in
// TCTeRecepcao::DefinirURL() from the first document, not by the method called.
bool TWebServices::EnviaOS(const QString& lote)
{
    return Transmitir(lote);
}

bool TWebServices::Envia(const QString& lote)
{
    return Transmitir(lote);
}

// Takes a lot from sending to final result. Every outcome is sorted into three: confirmed,
// refused, or unclear. A refusal raises its message; an unclear one goes to Recuperar(), because
// the authority may hold the documents although no usable answer came.
bool TWebServices::Transmitir(const QString& lote)
{
    RespostaRecepcaoCTe enviado;
    try {
        enviado = Enviar().Executar({lote});
    } catch (const EngineError& e) {
        // The failure is weighed together with the record of the last exchange. One that
        // FalhaNaTroca() does not accept, for instance a wrong environment found before sending,
        // goes to the caller unchanged.
        if (!RespostaPerdida::FalhaNaTroca(e, Enviar().UltimaResposta().troca))
            throw;
        return Recuperar(e, {});
    }
    if (!enviado.ok) {
        const EngineError recusa(enviado.Msg, {EtapaErro::Resposta, DocumentoDoLote(lote), {}});
        // An answer without content and a duplicate both suggest that the document may already
        // have arrived, so they are checked by key and not reported as a refusal.
        if (RespostaPerdida::SemResposta(enviado) || RespostaPerdida::Duplicidade(enviado.cStat))
            return Recuperar(recusa, {});
        m_engine.GerarException(recusa);
        return false;
    }
    // Without a receipt the answer was synchronous, and ok then already means that the protocol
    // was confirmed.
    if (enviado.Recibo.isEmpty())
        return true;

    // The lot is with the authority: whatever goes wrong from here, its
    // documents may be authorised.
    RespostaRetRecepcaoCTe retorno;
    try {
        // The receipt links the two services; the query builds its message from it alone and does
        // not need the lot number.
        retorno = Retorno().Executar({enviado.Recibo});
    } catch (const EngineError& e) {
        if (!RespostaPerdida::FalhaNaTroca(e, Retorno().UltimaResposta().troca))
            throw;
        return Recuperar(e, enviado.Recibo);
    }
    if (!retorno.ok) {
        const EngineError recusa(retorno.Msg, {EtapaErro::Resposta, DocumentoDoLote(lote), {}});
        // Still in process after the last attempt is not a refusal: the documents may be
        // authorised a moment later. They are looked up by key, and the receipt goes along so it
        // can be reported.
        const bool emProcessamento = retorno.cStat == 105;
        if (emProcessamento || RespostaPerdida::SemResposta(retorno) || RespostaPerdida::Duplicidade(retorno.cStat))
            return Recuperar(recusa, enviado.Recibo);
        m_engine.GerarException(recusa);
        return false;
    }
    return true;
}

// Finds out by key what became of documents whose sending ended unclearly. The failure is raised
// only if some document remains unconfirmed, so a lost answer can still end in success.
bool TWebServices::Recuperar(const EngineError& falha, const QString& recibo)
{
    auto& lista = m_engine.Conhecimentos();
    // The callback queries one document. TCTeConsulta::TratarResposta() finds it in the same list
    // by key and stores the protocol there, which is what Confirmado() sees below.
    const QStringList pendentes = RespostaPerdida::Recuperar(m_engine, lista, [this](Conhecimento& item) {
        return Consulta().Executar({item.NumID()});
    });
    // An empty pending list is not enough for success: a document may have been left unconfirmed
    // without a message, so each one is asked.
    bool todosConfirmados = true;
    for (int i = 0; i < lista.Count(); ++i)
        todosConfirmados = todosConfirmados && lista.Items(i).Confirmado();
    if (pendentes.isEmpty() && todosConfirmados)
        return true;
    // The text begins with the original failure, then the receipt, then one line for each pending
    // document. The receipt is included because it is needed to query the lot again later.
    QString mensagem = falha.mensagem();
    if (!recibo.isEmpty())
        mensagem += QStringLiteral("\nRecibo do lote: ") + recibo;
    if (!pendentes.isEmpty())
        mensagem += u'\n' + pendentes.join(u'\n');
    // The original context is kept, so the error still tells the stage and document of the first
    // failure and not those of the recovery.
    m_engine.GerarException(EngineError(mensagem, falha.contexto()));
    return false;
}

// ---------------------------------------------------------------- events

namespace {

// Folder level of an event kind: its name without the two-letter prefix.
QString nomeDoTipo(TTipoEvento tipo)
{
    // The name becomes part of the path under which processed events are filed, so changing one
    // sends new files to a different folder from the old ones. An unlisted type gives an empty
    // name.
    switch (tipo) {
    case teCCe: return QStringLiteral("CCe");
    case teCancelamento: return QStringLiteral("Cancelamento");
    case teEPEC: return QStringLiteral("EPEC");
    case teMultiModal: return QStringLiteral("MultiModal");
    case tePrestDesacordo: return QStringLiteral("PrestDesacordo");
    case teGTV: return QStringLiteral("GTV");
    case teComprEntrega: return QStringLiteral("ComprEntrega");
    case teCancComprEntrega: return QStringLiteral("CancComprEntrega");
    case teCancPrestDesacordo: return QStringLiteral("CancPrestDesacordo");
    case teInsucessoEntregaCTe: return QStringLiteral("InsucessoEntregaCTe");
    case teCancInsucessoEntregaCTe: return QStringLiteral("CancInsucessoEntregaCTe");
    }
    return {};
}

// Events sent to the state's authorizer; the others go to the national one.
bool eventoDoEstado(TTipoEvento tipo)
{
    return tipo != teEPEC && tipo != teGTV;
}

} // namespace

TCTeEnvEvento::TCTeEnvEvento(TCTeEngine& engine)
    : TCTeWebService(engine, QStringLiteral("TCTeEnvEvento"), LayCTeEvento, stCTeEvento)
{
    ArqEnv = QStringLiteral("ped-eve");
    ArqResp = QStringLiteral("eve");
}

RespostaEventoCTe TCTeEnvEvento::Executar(const PedidoEventoCTe& pedido)
{
    m_pedido = pedido;
    return Rodar<RespostaEventoCTe>(*this);
}

QString TCTeEnvEvento::DocumentoEmCurso() const
{
    const auto& eventos = CTe().EventoCTe().Evento;
    return eventos.isEmpty() ? QString() : Func::SomenteDigitos(eventos.Items(0).InfEvento.chCTe);
}

void TCTeEnvEvento::DefinirURL()
{
    const auto& conf = CTe().Configuracoes();
    const TEventoCTe& eventos = CTe().EventoCTe();
    // Checked again although EnviarEvento() does it, because the service can be run on its own and
    // the next line reads the first event.
    if (eventos.Evento.isEmpty())
        throw EngineError(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"), {EtapaErro::Envio, {}, {}});
    const TInfEvento& primeiro = eventos.Evento.Items(0).InfEvento;
    const QString chave = Func::SomenteDigitos(primeiro.chCTe);
    // The first event chooses the service for the whole lot, so events for the state and for the
    // national authorizer must not be mixed.
    FPLayout = eventoDoEstado(primeiro.tpEvento) ? LayCTeEvento : LayCTeEventoAN;
    // Digits 21 and 22 of the key are the model; in front of them stand state (2), year and month
    // (4) and CNPJ (14), together 20.
    const QString prefixo = chave.mid(20, 2) == QLatin1String("67") ? QStringLiteral("CTeOS") : QStringLiteral("CTe");
    // teDPEC is treated as normal emission, so those events go to the state's own authorizer and
    // not to a virtual one. The state comes from the first two digits of the key, so the event
    // follows its document whatever state is configured.
    const QString autorizador = FPLayout == LayCTeEventoAN
        ? QStringLiteral("AN")
        : CTeServicos::Autorizador(conf.Geral().FormaEmissao() == teDPEC ? teNormal : conf.Geral().FormaEmissao(),
                                   DFe::CodigoParaUF(chave.left(2).toInt()), chave.left(2).toInt());
    DefinirURLPara(prefixo, autorizador, primeiro.tpAmb, CTeServicos::NomeServico(FPLayout),
                   CTeServicos::NomeSchema(FPLayout), CTeConversao::VersaoParaDouble(conf.Geral().VersaoDF()));
}

void TCTeEnvEvento::DefinirServicoEAction()
{
    DefinirServico(Layout400() ? QStringLiteral("CTeRecepcaoEventoV4") : QStringLiteral("CteRecepcaoEvento"),
                   QStringLiteral("/cteRecepcaoEvento"));
}

void TCTeEnvEvento::DefinirDadosMsg()
{
    TEventoCTe& eventos = CTe().EventoCTe();
    const auto& conf = CTe().Configuracoes();
    // A fresh request with the service's lot and data version.
    TEventoCTe pedido;
    pedido.idLote = m_pedido.idLote;
    pedido.Versao = VersaoServico.toDouble();
    for (const TItemEvento& item : eventos.Evento) {
        // Works on copies, so environment, version and generated XML do not alter the events the
        // program filled; only the Ids and the lot number are written back.
        TItemEvento& copia = pedido.Evento.New();
        copia.InfEvento = item.InfEvento;
        copia.InfEvento.tpAmb = conf.WebServices().Ambiente();
        copia.InfEvento.versaoEvento = pedido.Versao;
    }
    pedido.SetOpcoes(OpcoesXmlCTe{});
    pedido.GerarXML();

    // Signs and validates the generated XML in one step; what comes back is the text that is sent,
    // and no field changed afterwards would be in it.
    const QString assinado = EventoDFe::AssinarEValidar(CTe(), pedido.Xml(), QStringLiteral("eventoCTe"));

    // The computed Ids go back to the component's list.
    for (int i = 0; i < eventos.Evento.Count() && i < pedido.Evento.Count(); ++i)
        eventos.Evento.Items(i).InfEvento.Id = pedido.Evento.Items(i).InfEvento.Id;
    // Kept without declaration because it goes inside the envelope, and again inside the processed
    // event that TratarResposta() builds.
    DadosMsg = TDFeEngine::SemDeclaracao(assinado);
}

void TCTeEnvEvento::DefinirEnvelopeSoap()
{
    EnvelopeSoap = EnvelopeEvento(CTe().Configuracoes().WebServices().UFCodigo());
}

bool TCTeEnvEvento::TratarResposta()
{
    // The answer may sit in the envelope as escaped text, with "&lt;" for "<"; it has to be turned
    // back into XML before it can be read.
    RetWS = EventoDFe::DecodificarEntidades(SeparaDados(RetornoWS, QStringLiteral("cteRecepcaoEventoResult")));
    QString erro;
    if (!RetWS.trimmed().isEmpty() && !EventoRetorno.LerXml(RetWS.trimmed(), erro))
        throw std::runtime_error(erro.toStdString());
    cStat = EventoRetorno.cStat;
    xMotivo = EventoRetorno.xMotivo;
    Msg = xMotivo;
    tpAmb = EventoRetorno.tpAmb == taProducao ? 1 : 2;
    CTe().EventoCTe().idLote = m_pedido.idLote;
    // If the lot itself was not registered, the events keep their former answers and no file is
    // written.
    if (!EventoDFe::Registrado(cStat))
        return false;

    const auto& conf = CTe().Configuracoes();
    for (TItemEvento& evento : CTe().EventoCTe().Evento) {
        const QString chave = Func::SomenteDigitos(evento.InfEvento.chCTe);
        for (TRetInfEvento& item : EventoRetorno.retEvento) {
            // The event is matched by the digits of its key, since the answer need not keep the
            // order of the request.
            if (item.chCTe != chave)
                continue;
            // Saved before the assignment below, which replaces the whole answer and would lose
            // the name of a file written earlier.
            const QString nomeArquivo = evento.RetInfEvento.NomeArquivo;
            evento.RetInfEvento = item;
            evento.RetInfEvento.NomeArquivo = nomeArquivo;
            // A rejected event keeps the answer with its reason but gets neither processed XML nor
            // a file. The break leaves only the inner loop, and the next event goes on.
            if (!EventoDFe::Registrado(item.cStat))
                break;
            // The processed event: the request as signed and the answer.
            const QString processado =
                EventoDFe::ProcessadoEvento(QStringLiteral("eventoCTe"), NamespaceCTe, VersaoServico, DadosMsg, RetWS);
            item.XML = evento.RetInfEvento.XML = processado;
            if (conf.Arquivos().SalvarEvento()) {
                // The loaded document serves only to supply the IE for the path; when the event is
                // about a document not in the list, the IE is left empty and the file is still
                // written.
                const Conhecimento* documento = porChave(CTe().Conhecimentos(), chave);
                const QString pasta = CTe().Configuracoes().Arquivos().GetPathEvento(
                    nomeDoTipo(evento.InfEvento.tpEvento), evento.InfEvento.CNPJ,
                    documento ? documento->CTe().emit_.IE : QString(), evento.InfEvento.dhEvento.date());
                // The file is named by the digits of the Id: "ID" is dropped, and event type, key
                // and sequence remain.
                const QString nome = QDir(pasta).filePath(Func::SomenteDigitos(evento.InfEvento.Id)
                                                          + QStringLiteral("-procEventoCTe.xml"));
                // The name is recorded only when writing succeeded, so a non-empty NomeArquivo
                // refers to a file that was written.
                if (CTe().Gravar(nome, processado))
                    item.NomeArquivo = evento.RetInfEvento.NomeArquivo = nome;
            }
            break;
        }
    }
    // True means that the lot was registered. Single events may have been rejected, so a caller
    // has to look at the cStat in each RetInfEvento.
    return true;
}

QString TCTeEnvEvento::GerarMsgLog() const
{
    return EventoDFe::Resumo(EventoRetorno.versao, tpAmb, EventoRetorno.verAplic, cStat, xMotivo,
                             !EventoRetorno.retEvento.isEmpty(),
                             EventoRetorno.retEvento.isEmpty() ? QDateTime()
                                                               : EventoRetorno.retEvento.Items(0).dhRegEvento);
}

// ---------------------------------------------------------------- situation

TCTeConsulta::TCTeConsulta(TCTeEngine& engine)
    : TCTeWebService(engine, QStringLiteral("TCTeConsulta"), LayCTeConsulta, stCTeConsulta)
{
    ArqEnv = QStringLiteral("ped-sit");
    ArqResp = QStringLiteral("sit");
}

RespostaConsultaCTe TCTeConsulta::Executar(const PedidoConsultaCTe& pedido)
{
    const QString digitos = Func::SomenteDigitos(pedido.chave);
    // Refuses a malformed key before any request is made. The digits alone are tested and used, so
    // spaces or an Id prefix do no harm, while the message quotes the text as it was given.
    if (!ChaveAcesso::Valida(digitos))
        throw EngineError(QStringLiteral("Chave \"%1\" inválida.").arg(pedido.chave),
                          {EtapaErro::Envio, pedido.chave, {}});
    m_pedido = pedido;
    m_chave = digitos;
    return Rodar<RespostaConsultaCTe>(*this);
}

void TCTeConsulta::DefinirURL()
{
    const auto& conf = CTe().Configuracoes();
    auto& lista = CTe().Conhecimentos();
    const int uf = m_chave.left(2).toInt();
    const QString prefixo = m_chave.mid(20, 2) == QLatin1String("67") ? QStringLiteral("CTeOS") : QStringLiteral("CTe");
    // State and model come from the key, so a document can be queried in a state other than the
    // configured one. Only the SVC-RS and SVC-SP settings divert the query.
    const QString autorizador = CTeServicos::AutorizadorDoDocumento(conf.Geral().FormaEmissao(), DFe::CodigoParaUF(uf));
    // The first loaded document decides the environment. DefinirDadosMsg() applies the same rule
    // for tpAmb; the two must stay alike, or the message would name one environment and be sent to
    // the other.
    const TTipoAmbiente ambiente = lista.isEmpty() ? conf.WebServices().Ambiente() : lista.Items(0).CTe().ide.tpAmb;
    DefinirURLPara(prefixo, autorizador, ambiente, CTeServicos::NomeServico(FPLayout),
                   CTeServicos::NomeSchema(FPLayout), CTeConversao::VersaoParaDouble(conf.Geral().VersaoDF()));
}

void TCTeConsulta::DefinirServicoEAction()
{
    DefinirServico(Layout400() ? QStringLiteral("CTeConsultaV4") : QStringLiteral("CteConsulta"),
                   QStringLiteral("/cteConsultaCT"));
}

QString TCTeConsulta::GerarUFSoap() const
{
    // Overridden so that the state is that of the key and matches the address chosen above, not
    // the configured one.
    return QStringLiteral("<cUF>") + m_chave.left(2) + QStringLiteral("</cUF>");
}

void TCTeConsulta::DefinirDadosMsg()
{
    auto& lista = CTe().Conhecimentos();
    const TTipoAmbiente ambiente =
        lista.isEmpty() ? CTe().Configuracoes().WebServices().Ambiente() : lista.Items(0).CTe().ide.tpAmb;
    DadosMsg = QStringLiteral("<consSitCTe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><xServ>CONSULTAR</xServ>"
                              "<chCTe>%4</chCTe></consSitCTe>")
                   .arg(NamespaceCTe, VersaoServico, QString::number(DFe::AmbienteParaCodigo(ambiente)), m_chave);
}

// Reads the situation of one key, works out which protocol now holds, and updates the loaded
// document if there is one. Success means authorised or cancelled: both are definite answers, so a
// cancelled document does not make the query fail.
bool TCTeConsulta::TratarResposta()
{
    RetWS = EventoDFe::DecodificarEntidades(SeparaDados(RetornoWS, QStringLiteral("cteConsultaCTResult")));
    QString erro;
    if (!RetWS.trimmed().isEmpty() && !Retorno.LerXml(RetWS.trimmed(), erro))
        throw std::runtime_error(erro.toStdString());
    versao = Retorno.versao;
    tpAmb = DFe::AmbienteParaCodigo(Retorno.tpAmb);
    verAplic = Retorno.verAplic;
    cStat = Retorno.cStat;
    xMotivo = Retorno.xMotivo;
    cUF = Retorno.cUF;
    Msg = xMotivo;
    dhRecbto = Retorno.protCTe.dhRecbto;

    // Cancelled the old way, or by a cancellation event.
    bool cancelado = false;
    // The protocol is settled in three steps: the old cancellation, then cancellation events,
    // which override it, and the authorisation only when neither was found.
    if (Retorno.retCancCTe.cStat > 0) {
        cancelado = true;
        Protocolo = Retorno.retCancCTe.nProt;
        dhRecbto = Retorno.retCancCTe.dhRecbto;
    }
    for (const TProcEventoCTe& evento : Retorno.procEventoCTe) {
        // Other events, such as a correction, leave the situation as it is, and a cancellation
        // without an answer has no protocol to take. If several qualify, the last one in the
        // answer wins.
        if (evento.evento.InfEvento.tpEvento != teCancelamento || evento.retEventoCTe.retEvento.isEmpty())
            continue;
        const TRetInfEvento& resposta = evento.retEventoCTe.retEvento.Items(0);
        cancelado = true;
        Protocolo = resposta.nProt;
        dhRecbto = resposta.dhRegEvento;
        Msg = resposta.xMotivo;
    }
    if (!cancelado && !Retorno.protCTe.nProt.isEmpty()) {
        Protocolo = Retorno.protCTe.nProt;
        dhRecbto = Retorno.protCTe.dhRecbto;
        Msg = Retorno.protCTe.xMotivo;
    }
    // The queried key is preferred because the answer may come without a protocol, and then
    // without a key.
    CTeChave = m_chave.isEmpty() ? Retorno.protCTe.chCTe : m_chave;

    const bool sucesso = TCTeEngine::cStatConfirmado(cStat) || TCTeEngine::cStatCancelado(cStat);
    if (!sucesso)
        return false;

    Conhecimento* item = porChave(CTe().Conhecimentos(), CTeChave);
    // Events are stored on request, or when a key without loaded document is queried and event
    // saving is on. This comes before the test on item, since a bare key ends there.
    if (m_pedido.ExtrairEventos || (!item && CTe().Configuracoes().Arquivos().SalvarEvento()))
        arquivarEventos();
    if (!item)
        return true;
    const QString digVal = Retorno.protCTe.digVal;
    // A document signed here and not processed yet takes only the
    // authorisation of what it signed, whatever ValidarDigest says.
    if (!item->Processado() && !Retorno.protCTe.nProt.isEmpty())
        RespostaPerdida::ExigirDigest(CTe(), CTeChave, item->CTe().signature.DigestValue, digVal,
                                      Retorno.protCTe.nProt, RetWS, item->CalcularNomeArquivoCompleto());
    // Compares without regard to letter case, unlike the answers to a sending.
    conferirDigest(CTe(), *item, digVal, Qt::CaseInsensitive);
    // Updated even if the XML is not rewritten below, so the document's status follows the latest
    // query.
    item->CTe().procCTe.cStat = Retorno.protCTe.cStat;
    const QString protocoloXml = EventoDFe::Recortar(RetWS, QStringLiteral("protCTe"));
    // The document is rebuilt when the answer brings a protocol whose own status is not a
    // cancellation. The second condition adds one case, state 51 with status 101, where it is
    // rebuilt even without that.
    const bool reescrever = (!protocoloXml.isEmpty() && !TCTeEngine::cStatCancelado(Retorno.protCTe.cStat))
        || (cUF == 51 && cStat == 101);
    if (!reescrever)
        return true;
    TProcCTe& proc = item->CTe().procCTe;
    proc.tpAmb = Retorno.protCTe.tpAmb;
    proc.verAplic = Retorno.protCTe.verAplic;
    proc.chCTe = CTeChave;
    // Date and protocol are the ones settled above, so for a cancelled document they are those of
    // the cancellation, while the status and reason below come from the authorisation.
    proc.dhRecbto = dhRecbto;
    proc.nProt = Protocolo;
    proc.digVal = Retorno.protCTe.digVal;
    proc.cStat = Retorno.protCTe.cStat;
    proc.xMotivo = Retorno.protCTe.xMotivo;
    // Starts from XMLOriginal, which may already be joined with a protocol; ProcessadoXml() cuts
    // out the document again, so the old protocol is replaced. An answer without version falls
    // back to the service's.
    item->setXMLOriginal(CTeServicos::ProcessadoXml(TDFeEngine::SemDeclaracao(item->XMLOriginal()), protocoloXml,
                                                    versao.isEmpty() ? VersaoServico : versao, item->CTe().ide.mod));
    if (!Retorno.procEventoCTe.isEmpty()) {
        // Needs the XMLOriginal just rebuilt, because it takes the content of the new cteProc and
        // puts document and events into one text.
        const QString procCTe = SeparaDados(item->XMLOriginal(), QStringLiteral("cteProc"));
        const qsizetype inicio = RetWS.indexOf(QLatin1String("<procEventoCTe"));
        const qsizetype fim = RetWS.indexOf(QLatin1String("</retConsSitCTe"));
        // The events are copied as one piece, from the first event up to the closing tag of the
        // answer. If either mark is missing, or they stand in the wrong order, that part is left
        // empty.
        RetCTeDFe = QStringLiteral("<CTeDFe><procCTe versao=\"%1\">%2</procCTe><procEventoCTe versao=\"%1\">%3"
                                   "</procEventoCTe></CTeDFe>")
                        .arg(versao, procCTe, inicio >= 0 && fim > inicio ? RetWS.mid(inicio, fim - inicio) : QString());
    }
    if (!RetCTeDFe.isEmpty() && deveArquivar(CTe(), *item)) {
        auto& arquivos = CTe().Configuracoes().Arquivos();
        // The folder follows the emission date or today's date, depending on the setting, so a
        // document queried weeks later may be filed under either month.
        const QString pasta =
            arquivos.GetPathCTe(item->CTe().emit_.CNPJ, item->CTe().emit_.IE, item->CTe().ide.mod,
                                arquivos.EmissaoPathCTe() ? item->CTe().ide.dhEmi.date() : QDate::currentDate());
        CTe().Gravar(QDir(pasta).filePath(CTeChave + QStringLiteral("-CTeDFe.xml")), RetCTeDFe);
    }
    arquivar(CTe(), *item);
    return true;
}

// Cuts each event out of the raw answer and stores it as a document of its own. It works on the
// text because the stored file should hold what the authority sent, and uses the parsed list only
// for the type, CNPJ and date that make up the path.
void TCTeConsulta::arquivarEventos()
{
    auto& arquivos = CTe().Configuracoes().Arquivos();
    if (!arquivos.SalvarEvento())
        return;
    // The Id names the file: the event type, the key and the sequence.
    const int tamanhoId = versao.startsWith(QLatin1String("4")) ? 53 : 52;
    const QString abertura = QStringLiteral("<procEventoCTe");
    const QString fecho = QStringLiteral("</procEventoCTe>");
    qsizetype inicio = RetWS.indexOf(abertura);
    // Each pass moves past one event, so the answer's length bounds the loop.
    for (int i = 0; inicio >= 0 && i < Retorno.procEventoCTe.Count(); ++i) {
        // When no ">" is found, indexOf() gives -1 and corpo becomes 0, which the test below
        // catches.
        const qsizetype corpo = RetWS.indexOf(u'>', inicio) + 1;
        qsizetype fim = RetWS.indexOf(fecho, corpo);
        // An event may come as a full procEventoCTe inside the answer's one.
        const QString primeiro = RetWS.mid(corpo, abertura.size());
        // With an event nested in another of the same name, the first closing tag belongs to the
        // inner one, so the search goes on to the next, which closes the outer.
        if (primeiro == abertura)
            fim = RetWS.indexOf(fecho, fim + fecho.size());
        if (corpo <= 0 || fim < 0)
            break;
        QString conteudo = RetWS.mid(corpo, fim - corpo).trimmed();
        // Removes the inner opening and closing tags, because the file gets its own procEventoCTe
        // around the content; otherwise the element would appear twice.
        if (conteudo.startsWith(abertura))
            conteudo = conteudo.mid(conteudo.indexOf(u'>') + 1).chopped(fecho.size()).trimmed();
        // The prefix is taken off the tags together with its declaration below; a prefix left
        // without declaration could not be read by a namespace-aware parser.
        conteudo.replace(QLatin1String("<ds:"), QLatin1String("<")).replace(QLatin1String("</ds:"),
                                                                            QLatin1String("</"));
        conteudo.remove(QLatin1String(" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\""));
        const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoCTe versao=\"%1\" "
                                           "xmlns=\"%2\">%3</procEventoCTe>")
                                .arg(versao, NamespaceCTe, conteudo);
        // The search text is 6 characters long, so the name begins right after "ID". In version 4
        // it has 53 digits: type 6, key 44, sequence 3; before that the sequence has 2, which
        // gives 52. Without an Id the current time to the second names the file.
        const qsizetype posId = conteudo.indexOf(QLatin1String("Id=\"ID"));
        const QString nome = posId >= 0 ? conteudo.mid(posId + 6, tamanhoId)
                                        : QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        // The parsed event is taken by the same index as the block in the text, so both must
        // advance together, one per pass.
        const TInfEvento& evento = Retorno.procEventoCTe.Items(i).evento.InfEvento;
        const QString pasta = arquivos.GetPathEvento(nomeDoTipo(evento.tpEvento),
                                                     evento.CNPJ, QString(),
                                                     evento.dhEvento.date());
        CTe().Gravar(QDir(pasta).filePath(Func::SomenteDigitos(nome) + QStringLiteral("-procEventoCTe.xml")), xml);
        // Continues behind the outer closing tag, so an inner event is not found a second time as
        // one of its own.
        inicio = RetWS.indexOf(abertura, fim + fecho.size());
    }
}

QString TCTeConsulta::GerarMsgLog() const
{
    return FormatarResumo(QStringLiteral("Versão Layout: %s \r\nIdentificador: %s \r\nAmbiente: %s \r\n"
                                         "Versão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\n"
                                         "UF: %s \r\nChave Acesso: %s \r\nRecebimento: %s \r\nProtocolo: %s \r\n"
                                         "Digest Value: %s \r\n"),
                          {versao, m_chave, tpAmb ? QString::number(tpAmb) : QString(), verAplic,
                           QString::number(cStat), xMotivo, DFe::CodigoParaUF(cUF), m_chave, DataHoraResumo(dhRecbto),
                           Protocolo, Retorno.protCTe.digVal});
}

// ---------------------------------------------------------------- voiding

TCTeInutilizacao::TCTeInutilizacao(TCTeEngine& engine)
    : TCTeWebService(engine, QStringLiteral("TCTeInutilizacao"), LayCTeInutilizacao, stCTeInutilizacao)
{
    ArqEnv = QStringLiteral("ped-inu");
    ArqResp = QStringLiteral("inu");
}

RespostaInutilizacaoCTe TCTeInutilizacao::Executar(const PedidoInutilizacaoCTe& pedido)
{
    m_pedido = pedido;
    // Trimmed here so that the minimum length checked later counts real text and not surrounding
    // spaces.
    m_pedido.Justificativa = pedido.Justificativa.trimmed();
    // The request is stored in the answer through the callback, which runs on the fresh answer.
    // Printing later needs only UltimaResposta() to show what was voided.
    return Rodar<RespostaInutilizacaoCTe>(*this, [this](RespostaInutilizacaoCTe& r) { r.PedidoEnviado = m_pedido; });
}

void TCTeInutilizacao::DefinirURL()
{
    const auto& conf = CTe().Configuracoes();
    // Layout 4.00 has no voiding service, so the call ends with an error before a message is built
    // or signed.
    if (conf.Geral().VersaoDF() >= ve400)
        throw EngineError(QStringLiteral("A partir da versão 4.00 o serviço de Inutilizadação foi descontinuado."));
    QString prefixo;
    if (m_pedido.Modelo == 57)
        prefixo = QStringLiteral("CTe");
    else if (m_pedido.Modelo == 67)
        prefixo = QStringLiteral("CTeOS");
    else
        throw EngineError(QStringLiteral("Modelo Inválido: %1").arg(m_pedido.Modelo));
    // Uses the configured state directly: a voiding has no document to take it from, and the
    // contingency emission types do not divert it.
    DefinirURLPara(prefixo, conf.WebServices().UF(), conf.WebServices().Ambiente(),
                   CTeServicos::NomeServico(FPLayout), CTeServicos::NomeSchema(FPLayout),
                   CTeConversao::VersaoParaDouble(conf.Geral().VersaoDF()));
}

void TCTeInutilizacao::DefinirServicoEAction()
{
    DefinirServico(QStringLiteral("CteInutilizacao"), QStringLiteral("/cteInutilizacaoCT"));
}

void TCTeInutilizacao::DefinirDadosMsg()
{
    const PedidoInutilizacaoCTe& p = m_pedido;
    // The text was trimmed in Executar(), so one made only of spaces counts as empty. Fourteen
    // characters are too few, fifteen pass.
    if (p.Justificativa.isEmpty())
        CTe().GerarException(QStringLiteral("Informar uma Justificativa para Inutilização de numeração do "
                                            "Conhecimento Eletronico"));
    else if (p.Justificativa.size() < 15)
        CTe().GerarException(QStringLiteral("A Justificativa para Inutilização de numeração do Conhecimento "
                                            "Eletronico deve ter no minimo 15 caracteres"));
    const auto& ws = CTe().Configuracoes().WebServices();
    TInutCTe pedido;
    pedido.tpAmb = ws.Ambiente();
    pedido.cUF = ws.UFCodigo();
    pedido.ano = p.Ano;
    pedido.CNPJ = p.CNPJ;
    pedido.modelo = p.Modelo;
    pedido.serie = p.Serie;
    pedido.nCTIni = p.NumeroInicial;
    pedido.nCTFin = p.NumeroFinal;
    pedido.xJust = p.Justificativa;
    pedido.Versao = VersaoServico.toDouble();
    pedido.GerarXML();
    // Kept for TratarResposta(), which names the file after it; the request object itself ends
    // with this method.
    m_id = pedido.IDInutilizacao;
    try {
        // The declaration is added for signing and removed afterwards, because the signed text
        // goes inside the envelope and into ProcInutCTe.
        DadosMsg = TDFeEngine::SemDeclaracao(CTe().SSL().Assinar(TDFeEngine::ComDeclaracaoUtf8(pedido.Xml()),
                                                                 QStringLiteral("inutCTe"), QStringLiteral("infInut")));
    } catch (const EngineError& e) {
        ContextoErro contexto = e.contexto();
        // The stage is set to the certificate, so the caller can tell a signing problem from one
        // of transmission; the rest of the context and the original message are kept.
        contexto.etapa = EtapaErro::Certificado;
        throw EngineError(QStringLiteral("Falha ao assinar Inutilização de numeração.\n") + e.mensagem(), contexto);
    }
}

bool TCTeInutilizacao::TratarResposta()
{
    RetWS = EventoDFe::DecodificarEntidades(SeparaDados(RetornoWS, QStringLiteral("cteInutilizacaoCTResult")));
    TRetInutCTe retorno;
    QString erro;
    if (!RetWS.trimmed().isEmpty() && !retorno.LerXml(RetWS.trimmed(), erro))
        throw std::runtime_error(erro.toStdString());
    versao = retorno.versao;
    tpAmb = DFe::AmbienteParaCodigo(retorno.tpAmb);
    verAplic = retorno.verAplic;
    cStat = retorno.cStat;
    xMotivo = retorno.xMotivo;
    cUF = retorno.cUF;
    dhRecbto = retorno.dhRecbto;
    Protocolo = retorno.nProt;
    Msg = xMotivo;
    // Both statuses produce the joined XML of request and answer, but only 102 makes the call
    // succeed, as the return below shows. After 682 the caller gets a failure with XML_procInutCTe
    // filled.
    if (cStat == 102 || cStat == 682) {
        XML_procInutCTe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutCTe versao=\"%1\" "
                                         "xmlns=\"%2\">%3%4</ProcInutCTe>")
                              .arg(VersaoServico, NamespaceCTe, DadosMsg, RetWS.trimmed());
        auto& arquivos = CTe().Configuracoes().Arquivos();
        // The CNPJ becomes part of the path only when files are separated by it. The date is the
        // day of the voiding, as there is no emission date.
        const QString pasta =
            arquivos.GetPathInu(arquivos.SepararPorCNPJ() ? m_pedido.CNPJ : QString(), QString(), QDate::currentDate());
        NomeArquivo = QDir(pasta).filePath(Func::SomenteDigitos(m_id) + QStringLiteral("-procInutCTe.xml"));
        // NomeArquivo is set in either case; the file itself is written only when saving is
        // switched on.
        if (arquivos.Salvar())
            CTe().Gravar(NomeArquivo, XML_procInutCTe);
    }
    return cStat == 102;
}

QString TCTeInutilizacao::GerarMsgLog() const
{
    return FormatarResumo(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                                         "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\n"
                                         "Recebimento: %s \r\n"),
                          {versao, tpAmb ? QString::number(tpAmb) : QString(), verAplic, QString::number(cStat),
                           xMotivo, DFe::CodigoParaUF(cUF), DataHoraResumo(dhRecbto)});
}

bool TWebServices::Inutiliza(const PedidoInutilizacaoCTe& pedido)
{
    PedidoInutilizacaoCTe p = pedido;
    // Reduced to digits before the check and the request, so a formatted number such as
    // 12.345.678/0001-95 is accepted and the XML receives it without punctuation.
    p.CNPJ = Func::SomenteDigitos(pedido.CNPJ);
    if (!Func::ValidaCPFCNPJ(p.CNPJ)) {
        m_engine.GerarException(QStringLiteral("CNPJ: %1, inválido.").arg(p.CNPJ));
        return false;
    }
    const RespostaInutilizacaoCTe resposta = Inutilizacao().Executar(p);
    // Reached only when an answer was read; an error thrown on the way, such as an invalid model,
    // passes through to the caller and does not end here.
    if (!resposta.ok) {
        m_engine.GerarException(resposta.Msg);
        return false;
    }
    return true;
}
