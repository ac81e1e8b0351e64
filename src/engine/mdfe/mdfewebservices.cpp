/*
 * Runs the MDF-e web services for status, reception, situation and open manifests and carries
 * their answers into the engine's manifest list. Each service supplies the steps of a common run:
 * address, action, request text, reading the answer and a log summary. Envia() stands above them
 * and, when the answer to a send was lost or reports a duplicate, asks the situation service what
 * became of the manifest. Reception and situation both finish in aplicarProtocolo(), so digest
 * check, protocol, processed document and filing follow one path. The services share the engine's
 * settings, SSL object and status.
 */
#include "engine/mdfe/mdfewebservices.h"

#include "engine/common/chavedfe.h"
#include "engine/common/compactacao.h"
#include "engine/common/documentoatualizado.h"
#include "engine/common/engineerror.h"
#include "engine/common/eventodfe.h"
#include "common/func.h"
#include "engine/common/leitorxml.h"
#include "engine/common/respostaperdida.h"
#include "engine/mdfe/mdfeenvevento.h"

#include <QDir>
#include <QFile>

#include <libxml/tree.h>

#include <stdexcept>

// The service and schema names are kept for the address lookup in DefinirURLDoEstado(); the status
// is what the engine shows while this service runs.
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

void TMDFeWebService::Clear()
{
    TDFeWebService::Clear();
    // The SSL object belongs to the engine and is shared by its services, so the flag is set again
    // at each clear instead of relying on its last value.
    m_mdfe.SSL().setUseCertificateHTTP(true);
}

void TMDFeWebService::InicializarServico()
{
    TDFeWebService::InicializarServico();
    m_mdfe.setStatus(m_status);
}

void TMDFeWebService::FinalizarServico()
{
    // Counterpart of InicializarServico(). Starting from idle, one run changes the status twice
    // and so emits OnStatusChange twice.
    m_mdfe.setStatus(stMDFeIdle);
}

void TMDFeWebService::DefinirURL()
{
    // Default for services without a document of their own: state and environment from the
    // settings. Reception and situation override it to take the state from the manifest or its
    // key.
    const auto& ws = m_mdfe.Configuracoes().WebServices();
    DefinirURLDoEstado(ws.UF(), ws.Ambiente());
}

void TMDFeWebService::DefinirURLDoEstado(const QString& uf, TTipoAmbiente ambiente)
{
    DefinirURLPara(m_mdfe.GetNomeModeloDFe(), uf, ambiente, m_nomeServico, m_nomeSchema, TMDFeEngine::VersaoLayout);
}

TMDFeStatusServico::TMDFeStatusServico(TMDFeEngine& engine)
    : TMDFeWebService(engine, QStringLiteral("TMDFeStatusServico"), QStringLiteral("MDFeStatusServico"),
                      QStringLiteral("consStatServMDFe"), stMDFeStatusServico)
{
    ArqEnv = QStringLiteral("ped-sta");
    ArqResp = QStringLiteral("sta");
}

RespostaStatusServico TMDFeStatusServico::Executar()
{
    return Rodar<RespostaStatusServico>(*this);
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
    // Only 107 makes the call a success; with another code Msg carries the reason the answer gave.
    return cStat == 107;
}

QString TMDFeStatusServico::GerarMsgLog() const
{
    return ResumoStatus();
}

QString TMDFeStatusServico::GerarMsgErro(const std::exception&) const
{
    // The exception's own text is not used; the status service builds its error message by itself.
    return ErroStatus();
}

// Each service is built once and reused, which lets Envia() read UltimaResposta() of the reception
// service even after its Executar() has thrown.
TMDFeWebServices::TMDFeWebServices(TMDFeEngine& engine)
    : m_engine(engine)
    , m_status(std::make_unique<TMDFeStatusServico>(engine))
    , m_enviar(std::make_unique<TMDFeRecepcao>(engine))
    , m_consulta(std::make_unique<TMDFeConsulta>(engine))
    , m_consNaoEnc(std::make_unique<TMDFeConsNaoEnc>(engine))
    , m_envEvento(std::make_unique<TMDFeEnvEvento>(engine, engine.EventoMDFe()))
{
}

// Returns true or throws; there is no false. A failed exchange, a missing answer and a duplicate
// get a second chance through Recuperar(), and every other refusal is raised as it came.
bool TMDFeWebServices::Envia(const QString& lote)
{
    RespostaRecepcaoMDFe resposta;
    try {
        resposta = m_enviar->Executar({lote});
    } catch (const EngineError& e) {
        // Only a failure of the exchange leaves it open whether the server took the manifest.
        // Others, such as the wrong environment found in DefinirURL(), go on unchanged: a bare
        // `throw` keeps the type and context of the exception.
        if (!RespostaPerdida::FalhaNaTroca(e, m_enviar->UltimaResposta().troca))
            throw;
        return Recuperar(e);
    }
    if (resposta.ok)
        return true;
    const auto& lista = m_engine.Manifestos();
    // Built before the test because both ways out need it: thrown directly, or handed to
    // Recuperar() as the error to raise if the query does not help.
    const MDFeEngineError recusa(resposta.Msg,
                                 {EtapaErro::Resposta, lista.isEmpty() ? QString() : lista.Items(0).NumID(), {}});
    // Example: a first send is authorised but its answer is lost, and the second send is refused
    // as a duplicate. The query then finds the protocol, and the send counts as done.
    if (RespostaPerdida::SemResposta(resposta) || RespostaPerdida::Duplicidade(resposta.cStat))
        return Recuperar(recusa);
    throw recusa;
}

bool TMDFeWebServices::Recuperar(const EngineError& falha)
{
    auto& lista = m_engine.Manifestos();
    // The query does more than answer: on success TMDFeConsulta::TratarResposta() writes the
    // protocol into the listed manifest, and the Confirmado() test below reads it from there.
    const QStringList pendentes = RespostaPerdida::Recuperar(
        m_engine, lista, [this](Manifesto& item) { return m_consulta->Executar({item.NumID()}); });
    // Nothing pending is not enough. The manifest may have been found with a denial, so it must
    // also be confirmed.
    if (pendentes.isEmpty() && !lista.isEmpty() && lista.Items(0).Confirmado())
        return true;
    const QString mensagem = falha.mensagem();
    // The first failure is the one reported, with its context; the pending lines are added below
    // its message when there are some.
    throw MDFeEngineError(pendentes.isEmpty() ? mensagem : mensagem + u'\n' + pendentes.join(u'\n'), falha.contexto());
}

// Defined here because unique_ptr needs the complete type to delete its object. TMDFeEnvEvento
// derives from a class of this file's header, so it cannot be complete there.
TMDFeWebServices::~TMDFeWebServices() = default;

// ---------------------------------------------------------------- answers

namespace {

// Must stay equal to TMDFeEngine::GetNameSpaceURI(), since some requests take the namespace from
// here and others from the engine.
const QString NamespaceMDFe = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");
// Belongs to neither cStatProcessado() nor cStatCancelado(), so the situation query tests it
// separately, for success and for Encerrado.
constexpr int EncerramentoHomologado = 132;

// Everything but 1 gives taHomologacao, so a missing or odd code is not taken for production.
TTipoAmbiente ambienteDoCodigo(int codigo)
{
    return codigo == 1 ? taProducao : taHomologacao;
}

// Text that is not an ISO date, the empty one included, gives an invalid QDateTime and no
// exception.
QDateTime dataHora(const QString& texto)
{
    return QDateTime::fromString(texto, Qt::ISODate);
}

// Callers must test for null: the key in an answer need not belong to a listed manifest.
Manifesto* porChave(TManifestos& lista, const QString& chave)
{
    return DocumentoAtualizado::PorChave(lista, chave);
}

// Sets the digest signed here against the one in the answer. The reception service asks for an
// exact match, the situation query ignores upper and lower case.
void conferirDigest(const TMDFeEngine& motor, const Manifesto& item, const QString& digVal,
                    Qt::CaseSensitivity caixa = Qt::CaseSensitive)
{
    DocumentoAtualizado::ConferirDigest(motor, item.NumID(), item.MDFe().signature.DigestValue, digVal, caixa);
}

// Takes the same switch as arquivar(), so the extra event file of the situation query follows the
// same rule as the manifest itself.
bool deveArquivar(const TMDFeEngine& motor, const Manifesto& item)
{
    return DocumentoAtualizado::DeveArquivar(motor, item, motor.Configuracoes().Arquivos().SalvarApenasMDFeProcessados());
}

void arquivar(TMDFeEngine& motor, Manifesto& item)
{
    DocumentoAtualizado::Arquivar(motor, item, motor.Configuracoes().Arquivos().SalvarApenasMDFeProcessados());
}

// The processed manifest: mdfeProc with the signed MDFe and the protocol as received.
QString processado(const QString& xmlAssinado, const QString& protocoloXml, const QString& versao)
{
    // One arg() call with all four values replaces in a single pass, so a `%1` inside the manifest
    // text stays as it is; chained calls would treat it as a placeholder. The declaration is
    // removed first because the new document brings its own.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"%1\" xmlns=\"%2\">%3%4"
                          "</mdfeProc>")
        .arg(versao, NamespaceMDFe, EventoDFe::Recortar(TDFeEngine::SemDeclaracao(xmlAssinado), QStringLiteral("MDFe")),
             protocoloXml);
}

// Takes the protocol of the answer into a listed manifest: digest check,
// procMDFe, the processed document, filing.
void aplicarProtocolo(TMDFeEngine& motor, Manifesto& item, const TProcMDFe& prot, const QString& protocoloXml,
                      const QString& versao, Qt::CaseSensitivity caixa)
{
    // Comes before anything is stored, so an exception raised here leaves the manifest as it was.
    conferirDigest(motor, item, prot.digVal, caixa);
    item.MDFe().procMDFe = prot;
    // Without the protocol's XML there is nothing to wrap, and the current text stays. The signed
    // text is preferred; XMLOriginal() steps in when that is empty.
    if (!protocoloXml.isEmpty())
        item.setXMLOriginal(processado(item.XMLAssinado().isEmpty() ? item.XMLOriginal() : item.XMLAssinado(),
                                       protocoloXml, versao));
    // Last, because the file must hold the processed document set just above.
    arquivar(motor, item);
}

} // namespace

// Reads a situation answer, and also a reception answer once its root has been renamed. The object
// is reset first, so nothing of an earlier answer remains, even when the text cannot be parsed.
bool TRetConsSitMDFe::LerXml(const QString& xml, QString& erro)
{
    *this = {};
    const LeitorXml leitor(xml);
    if (!leitor.ok()) {
        erro = QStringLiteral("Resposta inválida: ") + leitor.Erro();
        return false;
    }
    // A readable text without this root is not an error by itself: the loop below is skipped and
    // the answer's own fields keep their defaults.
    _xmlNode* raiz = leitor.Elemento(QStringLiteral("retConsSitMDFe"));
    versao = LeitorXml::Atributo(raiz, QStringLiteral("versao"));
    // The answer's own fields come before protMDFe: read them from the root's children.
    for (_xmlNode* no = raiz ? raiz->children : nullptr; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE)
            continue;
        const QString nome = QString::fromUtf8(reinterpret_cast<const char*>(no->name));
        // protMDFe repeats names such as tpAmb and cStat below the same root, so this lookup
        // depends on the answer's own tags standing first.
        const QString texto = leitor.Texto(nome, raiz);
        if (nome == u"tpAmb")
            tpAmb = texto.toInt();
        else if (nome == u"verAplic")
            verAplic = texto;
        else if (nome == u"cStat")
            cStat = texto.toInt();
        else if (nome == u"xMotivo")
            xMotivo = texto;
        else if (nome == u"cUF")
            cUF = texto.toInt();
        else if (nome == u"protMDFe") {
            // Reading from infProt keeps the two levels apart: with 100 at the top and 110 in the
            // protocol, cStat becomes 100 and protMDFe.cStat 110.
            _xmlNode* inf = leitor.Elemento(QStringLiteral("infProt"), no);
            protMDFe.tpAmb = ambienteDoCodigo(leitor.Inteiro(QStringLiteral("tpAmb"), inf));
            protMDFe.verAplic = leitor.Texto(QStringLiteral("verAplic"), inf);
            protMDFe.chMDFe = leitor.Texto(QStringLiteral("chMDFe"), inf);
            protMDFe.dhRecbto = dataHora(leitor.Texto(QStringLiteral("dhRecbto"), inf));
            protMDFe.nProt = leitor.Texto(QStringLiteral("nProt"), inf);
            protMDFe.digVal = leitor.Texto(QStringLiteral("digVal"), inf);
            protMDFe.cStat = leitor.Inteiro(QStringLiteral("cStat"), inf);
            protMDFe.xMotivo = leitor.Texto(QStringLiteral("xMotivo"), inf);
        }
    }
    // The events are read from the whole text in a second pass. If that fails the method returns
    // false, although the fields above are filled already.
    return TProcEventoMDFe::LerTodos(xml, procEventoMDFe, erro);
}

// ---------------------------------------------------------------- reception

TMDFeRecepcao::TMDFeRecepcao(TMDFeEngine& engine)
    : TMDFeWebService(engine, QStringLiteral("TMDFeRecepcao"), QStringLiteral("MDFeRecepcaoSinc"),
                      QStringLiteral("MDFe"), stMDFeRecepcao)
{
    ArqEnv = QStringLiteral("env-lot");
    ArqResp = QStringLiteral("rec");
}

RespostaRecepcaoMDFe TMDFeRecepcao::Executar(const PedidoRecepcaoMDFe& pedido)
{
    m_pedido = pedido;
    return Rodar<RespostaRecepcaoMDFe>(*this);
}

QString TMDFeRecepcao::DocumentoEmCurso() const
{
    const auto& lista = MDFe().Manifestos();
    return lista.isEmpty() ? QString() : lista.Items(0).NumID();
}

void TMDFeRecepcao::DefinirURL()
{
    auto& lista = MDFe().Manifestos();
    const auto& conf = MDFe().Configuracoes();
    // With no manifest to ask, the address falls back to the state and environment of the
    // settings.
    if (lista.isEmpty()) {
        TMDFeWebService::DefinirURL();
        return;
    }
    const TMDFe& primeiro = lista.Items(0).MDFe();
    // Stops the run before anything is sent: a test manifest must not reach the production
    // address, nor the other way round.
    if (primeiro.ide.tpAmb != conf.WebServices().Ambiente())
        throw EngineError(QStringLiteral("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                         "(Configuracoes.WebServices.Ambiente)"));
    // The issuing state decides, so a manifest from another state than the configured one goes to
    // its own address.
    DefinirURLDoEstado(DFe::CodigoParaUF(primeiro.ide.cUF), primeiro.ide.tpAmb);
}

void TMDFeRecepcao::DefinirServicoEAction()
{
    DefinirServico(QStringLiteral("MDFeRecepcaoSinc"), QStringLiteral("/mdfeRecepcao"));
}

void TMDFeRecepcao::DefinirDadosMsg()
{
    auto& lista = MDFe().Manifestos();
    // The readable request is kept in MsgUnZip, because DadosMsg holds only its compressed Base64
    // form.
    MsgUnZip = lista.isEmpty() ? QString() : EventoDFe::Recortar(lista.Items(0).XMLAssinado(), QStringLiteral("MDFe"));
    DadosMsg = Compactacao::GzipBase64(MsgUnZip);
    // Measured after compression and Base64, as the text is sent. The limit is 2048 * 1024
    // characters and a text of exactly that size passes; 2100000 characters are refused and
    // reported as 2050 Kbytes, since the division drops the rest.
    if (DadosMsg.size() > 2097152)
        MDFe().GerarException(QStringLiteral("Tamanho do XML de Dados superior a 2048 Kbytes. Tamanho atual: %1 Kbytes")
                                  .arg(DadosMsg.size() / 1024));
}

bool TMDFeRecepcao::TratarResposta()
{
    RetWS = SeparaDados(RetornoWS, QStringLiteral("mdfeRecepcaoResult")).trimmed();
    // Read as a situation answer with one protocol.
    QString texto = RetWS;
    // Done on a copy, and it changes the opening and the closing tag alike. RetWS keeps the
    // original, from which the protocol is cut later.
    texto.replace(QLatin1String("retMDFe"), QLatin1String("retConsSitMDFe"));
    TRetConsSitMDFe resposta;
    QString erro;
    if (!texto.isEmpty() && !resposta.LerXml(texto, erro))
        throw std::runtime_error(erro.toStdString());
    const TProcMDFe& prot = resposta.protMDFe;
    versao = resposta.versao;
    tpAmb = resposta.tpAmb;
    verAplic = resposta.verAplic;
    cUF = resposta.cUF;
    // The protocol speaks about the manifest, the outer code about the request. With 100 outside
    // and 302 in the protocol the result is 302; a refusal without protocol keeps the outer code
    // and reason.
    cStat = prot.cStat > 0 ? prot.cStat : resposta.cStat;
    xMotivo = Msg = prot.xMotivo.isEmpty() ? resposta.xMotivo : prot.xMotivo;
    Protocolo = prot.nProt;
    dhRecbto = prot.dhRecbto;
    chMDFe = prot.chMDFe;
    // The answer itself must say the lot was taken, whatever its protocol holds.
    if (resposta.cStat != 100 || !TMDFeEngine::cStatProcessado(prot.cStat))
        return false;
    // A key that is not in the list changes no manifest, yet the answer still counts as a success.
    // The protocol is cut out as text, so the processed document holds it as it arrived.
    if (Manifesto* item = porChave(MDFe().Manifestos(), prot.chMDFe))
        aplicarProtocolo(MDFe(), *item, prot, EventoDFe::Recortar(RetWS, QStringLiteral("protMDFe")), VersaoServico,
                         Qt::CaseSensitive);
    return true;
}

QString TMDFeRecepcao::GerarMsgLog() const
{
    // The values fill the %s marks in order, so text and list must be changed together. An
    // environment of 0 is shown as blank.
    return FormatarResumo(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                                         "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\n"
                                         "dhRecbto: %s \r\nchMDFe: %s \r\n"),
                          {versao, tpAmb ? QString::number(tpAmb) : QString(), verAplic, QString::number(cStat),
                           xMotivo, DFe::CodigoParaUF(cUF), DataHoraResumo(dhRecbto), chMDFe});
}

// ---------------------------------------------------------------- situation

TMDFeConsulta::TMDFeConsulta(TMDFeEngine& engine)
    : TMDFeWebService(engine, QStringLiteral("TMDFeConsulta"), QStringLiteral("MDFeConsulta"),
                      QStringLiteral("consSitMDFe"), stMDFeConsulta)
{
    ArqEnv = QStringLiteral("ped-sit");
    ArqResp = QStringLiteral("sit");
}

RespostaConsultaMDFe TMDFeConsulta::Executar(const PedidoConsultaMDFe& pedido)
{
    const QString digitos = Func::SomenteDigitos(pedido.chave);
    // Checked before the run starts, so a bad key costs no request and the key of the last query
    // stays in place. The message quotes the key as it was given.
    if (!ChaveAcesso::Valida(digitos))
        throw EngineError(QStringLiteral("Chave \"%1\" inválida.").arg(pedido.chave),
                          {EtapaErro::Envio, pedido.chave, {}});
    m_chave = digitos;
    return Rodar<RespostaConsultaMDFe>(*this);
}

void TMDFeConsulta::DefinirURL()
{
    // The first two digits of the key are the state: 35 leads to SP. A manifest of another state
    // is thus asked for at its own address, while the environment comes from the settings.
    DefinirURLDoEstado(DFe::CodigoParaUF(m_chave.left(2).toInt()), MDFe().Configuracoes().WebServices().Ambiente());
}

void TMDFeConsulta::DefinirServicoEAction()
{
    DefinirServico(QStringLiteral("MDFeConsulta"), QStringLiteral("/mdfeConsultaMDF"));
}

void TMDFeConsulta::DefinirDadosMsg()
{
    DadosMsg = QStringLiteral("<consSitMDFe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><xServ>CONSULTAR</xServ>"
                              "<chMDFe>%4</chMDFe></consSitMDFe>")
                   .arg(NamespaceMDFe, VersaoServico,
                        QString::number(MDFe().Configuracoes().WebServices().AmbienteCodigo()), m_chave);
}

bool TMDFeConsulta::TratarResposta()
{
    MDFeChave = m_chave;
    RetWS = SeparaDados(RetornoWS, QStringLiteral("mdfeConsultaMDFResult")).trimmed();
    QString erro;
    if (!RetWS.isEmpty() && !Retorno.LerXml(RetWS, erro))
        throw std::runtime_error(erro.toStdString());
    versao = Retorno.versao;
    tpAmb = Retorno.tpAmb;
    verAplic = Retorno.verAplic;
    cStat = Retorno.cStat;
    xMotivo = Msg = Retorno.xMotivo;
    cUF = Retorno.cUF;
    Protocolo = Retorno.protMDFe.nProt;
    dhRecbto = Retorno.protMDFe.dhRecbto;
    // First verdict from the code alone; the events below can only add to it.
    Cancelado = TMDFeEngine::cStatCancelado(cStat);
    Encerrado = cStat == EncerramentoHomologado;
    // The code may still be that of the authorisation while the events tell what happened since,
    // so a listed closing sets Encerrado whatever cStat says.
    for (const TProcEventoMDFe& e : Retorno.procEventoMDFe) {
        const TTipoEventoMDFe tipo = e.evento.InfEvento.tpEvento;
        if (tipo == TTipoEventoMDFe::teEncerramento)
            Encerrado = true;
        if (tipo == TTipoEventoMDFe::teCancelamento && !e.retEventoMDFe.retEvento.isEmpty()) {
            const TRetInfEventoMDFe& resposta = e.retEventoMDFe.retEvento.Items(0);
            // From here on Protocolo, dhRecbto and Msg describe the cancellation. The
            // authorisation stays readable in Retorno.protMDFe, which EnviarEvento() and
            // aplicarProtocolo() use.
            Cancelado = true;
            Protocolo = resposta.nProt;
            dhRecbto = resposta.dhRegEvento;
            Msg = resposta.xMotivo;
        }
    }
    // Success means that the manifest is known in a final state, denied, cancelled and closed ones
    // included; it does not mean that it is authorised.
    const bool sucesso = TMDFeEngine::cStatProcessado(cStat) || TMDFeEngine::cStatCancelado(cStat)
        || cStat == EncerramentoHomologado;
    if (!sucesso)
        return false;
    // A key may be queried without its manifest being loaded; the answer is then returned and
    // nothing is filed.
    Manifesto* item = porChave(MDFe().Manifestos(), m_chave);
    if (!item)
        return true;
    // A manifest signed here and not processed yet takes only the
    // authorisation of what it signed, whatever ValidarDigest says.
    if (!item->Processado() && !Retorno.protMDFe.nProt.isEmpty())
        RespostaPerdida::ExigirDigest(MDFe(), m_chave, item->MDFe().signature.DigestValue, Retorno.protMDFe.digVal,
                                      Retorno.protMDFe.nProt, RetWS, item->CalcularNomeArquivoCompleto());
    const QString protocoloXml = EventoDFe::Recortar(RetWS, QStringLiteral("protMDFe"));
    // An answer without a version gets that of the service, so mdfeProc is not written with an
    // empty attribute.
    aplicarProtocolo(MDFe(), *item, Retorno.protMDFe, protocoloXml, versao.isEmpty() ? VersaoServico : versao,
                     Qt::CaseInsensitive);
    if (!Retorno.procEventoMDFe.isEmpty() && deveArquivar(MDFe(), *item)) {
        // The events are taken as one piece of raw text, from the first opening tag to the end of
        // the root, which relies on them being its last children. With positions 900 and 4100,
        // mid(900, 3200) is copied; if a tag is not found, indexOf() gives -1 and the part stays
        // empty.
        const qsizetype inicio = RetWS.indexOf(QLatin1String("<procEventoMDFe"));
        const qsizetype fim = RetWS.indexOf(QLatin1String("</retConsSitMDFe"));
        // Needs aplicarProtocolo() to have run: it reads the content of mdfeProc from
        // XMLOriginal(), which is set there.
        RetMDFeDFe = QStringLiteral("<MDFeDFe><procMDFe versao=\"%1\">%2</procMDFe>%3</MDFeDFe>")
                         .arg(versao, SeparaDados(item->XMLOriginal(), QStringLiteral("mdfeProc")),
                              inicio >= 0 && fim > inicio ? RetWS.mid(inicio, fim - inicio) : QString());
        MDFe().Gravar(QDir(item->CalcularPathArquivo()).filePath(m_chave + QStringLiteral("-MDFeDFe.xml")),
                      RetMDFeDFe);
    }
    return true;
}

QString TMDFeConsulta::GerarMsgLog() const
{
    // The key fills two of the marks, Identificador and Chave Acesso, so it appears twice in the
    // list.
    return FormatarResumo(QStringLiteral("Versão Layout: %s \r\nIdentificador: %s \r\nAmbiente: %s \r\n"
                                         "Versão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\n"
                                         "UF: %s \r\nChave Acesso: %s \r\nRecebimento: %s \r\nProtocolo: %s \r\n"
                                         "Digest Value: %s \r\n"),
                          {versao, m_chave, tpAmb ? QString::number(tpAmb) : QString(), verAplic,
                           QString::number(cStat), xMotivo, DFe::CodigoParaUF(cUF), m_chave, DataHoraResumo(dhRecbto),
                           Protocolo, Retorno.protMDFe.digVal});
}

// ---------------------------------------------------------------- open manifests

TMDFeConsNaoEnc::TMDFeConsNaoEnc(TMDFeEngine& engine)
    : TMDFeWebService(engine, QStringLiteral("TMDFeConsNaoEnc"), QStringLiteral("MDFeConsNaoEnc"),
                      QStringLiteral("consMDFeNaoEnc"), stMDFeConsulta)
{
    ArqEnv = QStringLiteral("ped-cons");
    ArqResp = QStringLiteral("cons");
}

RespostaNaoEncerrados TMDFeConsNaoEnc::Executar(const PedidoNaoEncerrados& pedido)
{
    m_pedido = pedido;
    return Rodar<RespostaNaoEncerrados>(*this);
}

void TMDFeConsNaoEnc::DefinirServicoEAction()
{
    DefinirServico(QStringLiteral("MDFeConsNaoEnc"), QStringLiteral("/mdfeConsNaoEnc"));
}

void TMDFeConsNaoEnc::DefinirDadosMsg()
{
    const QString digitos = Func::SomenteDigitos(m_pedido.CNPJCPF);
    // Eleven digits make a CPF, every other length is labelled CNPJ; `123.456.789-00` is reduced
    // to 11 digits and goes out as CPF. The tag fills %4 twice, once to open and once to close the
    // element.
    const QString tag = digitos.size() == 11 ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    DadosMsg = QStringLiteral("<consMDFeNaoEnc xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb>"
                              "<xServ>CONSULTAR NÃO ENCERRADOS</xServ><%4>%5</%4></consMDFeNaoEnc>")
                   .arg(NamespaceMDFe, VersaoServico,
                        QString::number(MDFe().Configuracoes().WebServices().AmbienteCodigo()), tag, digitos);
}

bool TMDFeConsNaoEnc::TratarResposta()
{
    RetWS = SeparaDados(RetornoWS, QStringLiteral("mdfeConsNaoEncResult")).trimmed();
    const LeitorXml leitor(RetWS);
    // Unlike in reception and situation, an empty result is not let through beforehand: it goes to
    // the parser as well, and text the parser does not accept raises an error.
    if (!leitor.ok())
        throw std::runtime_error((QStringLiteral("Resposta inválida: ") + leitor.Erro()).toStdString());
    _xmlNode* raiz = leitor.Elemento(QStringLiteral("retConsMDFeNaoEnc"));
    versao = LeitorXml::Atributo(raiz, QStringLiteral("versao"));
    tpAmb = leitor.Inteiro(QStringLiteral("tpAmb"), raiz);
    verAplic = leitor.Texto(QStringLiteral("verAplic"), raiz);
    cStat = leitor.Inteiro(QStringLiteral("cStat"), raiz);
    xMotivo = Msg = leitor.Texto(QStringLiteral("xMotivo"), raiz);
    cUF = leitor.Inteiro(QStringLiteral("cUF"), raiz);
    // Each row is read from its own infMDFe node, which keeps key and protocol of one manifest
    // together; read from the root, the rows would repeat the first one. A missing root gives no
    // rows.
    for (_xmlNode* no = raiz ? raiz->children : nullptr; no; no = no->next)
        if (no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, BAD_CAST "infMDFe"))
            InfMDFe.append({leitor.Texto(QStringLiteral("chMDFe"), no), leitor.Texto(QStringLiteral("nProt"), no)});
    // False covers every code but 111, so cStat and Msg must be read to tell the reasons apart.
    return cStat == 111;
}

QString TMDFeConsNaoEnc::GerarMsgLog() const
{
    return FormatarResumo(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                                         "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\n"),
                          {versao, tpAmb ? QString::number(tpAmb) : QString(), verAplic, QString::number(cStat),
                           xMotivo, DFe::CodigoParaUF(cUF)});
}

QString TMDFeConsNaoEnc::GerarMsgErro(const std::exception&) const
{
    // The text is fixed, whatever the exception was; its details do not appear in this message.
    return QStringLiteral("WebService Consulta MDF-e nao Encerradas:\n- Inativo ou Inoperante tente novamente.");
}
