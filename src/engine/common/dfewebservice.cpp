/*
 * Runs one SOAP call from start to end for the concrete services built on this class.
 * ExecutarServico fixes the order: address and names, message, envelope, saving, sending, then
 * reading the answer. Each step leaves its result in members that the next one reads, from
 * DadosMsg to EnvelopeSoap to RetornoWS. The steps that differ per service raise a "not
 * implemented" error here. The engine supplies the settings, the TLS provider, the log and the
 * callbacks, and it receives the errors.
 */
#include "engine/common/dfewebservice.h"

#include "engine/common/dfeengine.h"
#include "engine/common/engineerror.h"
#include "engine/common/tabelaservicos.h"
#include "engine/common/validacaoschema.h"

#include <QDateTime>

namespace {

const QString NamespaceSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString MimeTypePadrao = QStringLiteral("application/soap+xml; charset=utf-8");
// Internal code of a transport that gave up waiting.
constexpr int ErroTimeOut = 10060;

// Finds an opening tag by its whole name, ignoring case. The character after the name must be ">"
// or white space, so a search for "ret" skips "<retorno>" and goes on to the next hit. Returns -1
// when there is none.
qsizetype abreElemento(const QString& texto, const QString& nome)
{
    const QString abertura = u'<' + nome;
    for (qsizetype i = texto.indexOf(abertura, 0, Qt::CaseInsensitive); i >= 0;
         i = texto.indexOf(abertura, i + 1, Qt::CaseInsensitive)) {
        const qsizetype depois = i + abertura.size();
        if (depois < texto.size() && (texto[depois] == u'>' || texto[depois].isSpace()))
            return i;
    }
    return -1;
}

} // namespace

TDFeWebService::TDFeWebService(TDFeEngine& engine, const QString& nomeClasse)
    : m_engine(engine)
    , m_nomeClasse(nomeClasse)
{
}

TDFeWebService::~TDFeWebService() = default;

QString TDFeWebService::SeparaDados(const QString& texto, const QString& nome)
{
    QString elemento = nome;
    qsizetype inicio = abreElemento(texto, elemento);
    if (inicio < 0) {
        // No tag without a prefix was found, so the prefix is taken from the text itself. In
        // "<env:Body>x</env:Body>" the ":Body" is at 4 and the "<" at 0, which gives "env:Body";
        // the content then runs from 10 to 11 and the result is "x".
        const qsizetype pos = texto.indexOf(u':' + nome, 0, Qt::CaseInsensitive);
        if (pos < 0)
            return {};
        const qsizetype menor = texto.lastIndexOf(u'<', pos);
        if (menor < 0)
            return {};
        elemento = texto.mid(menor + 1, pos - menor - 1) + u':' + nome;
        inicio = abreElemento(texto, elemento);
        if (inicio < 0)
            return {};
    }
    const qsizetype conteudo = texto.indexOf(u'>', inicio) + 1;
    // The closing tag must carry the same prefix as the opening one. The first such tag ends the
    // content, so an element nested in another of the same name would cut it short.
    const qsizetype fim = texto.indexOf(QStringLiteral("</") + elemento + u'>', conteudo, Qt::CaseInsensitive);
    if (conteudo <= 0 || fim < 0)
        return {};
    return texto.mid(conteudo, fim - conteudo);
}

QString TDFeWebService::DataHoraResumo(const QDateTime& valor)
{
    return valor.isValid() ? valor.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
}

QString TDFeWebService::FormatarResumo(const QString& modelo, const QStringList& valores)
{
    QString texto;
    qsizetype inicio = 0;
    // The search runs over the template only, so a "%s" inside a value is never replaced. Values
    // left over are dropped and placeholders left over stay: "A: %s B: %s" with the single value
    // "1" gives "A: 1 B: %s".
    for (const QString& valor : valores) {
        const qsizetype pos = modelo.indexOf(QLatin1String("%s"), inicio);
        if (pos < 0)
            break;
        texto += modelo.mid(inicio, pos - inicio) + valor;
        inicio = pos + 2;
    }
    return texto + modelo.mid(inicio);
}

// Resets the message, the answers and the codes of the previous call. The address, service names
// and envelope are not touched; the later steps overwrite them.
void TDFeWebService::Clear()
{
    DadosMsg.clear();
    RetornoWS.clear();
    RetWS.clear();
    HttpResultCode = 0;
    InternalErrorCode = 0;
}

TrocaWebService TDFeWebService::Troca() const
{
    // The values are matched by position, so their order must follow the members of
    // TrocaWebService.
    return {URL, SoapAction, VersaoServico, DadosMsg, EnvelopeSoap, RetornoWS, RetWS, HttpResultCode,
            InternalErrorCode};
}

bool TDFeWebService::ExecutarServico()
{
    bool resultado = false;
    // Until the answer is read, a failure belongs to the sending.
    EtapaErro etapa = EtapaErro::Envio;
    try {
        FazerLog(QStringLiteral("Inicio ") + m_nomeClasse, false);
        InicializarServico();
        DefinirDadosMsg();
        DefinirEnvelopeSoap();
        SalvarEnvio();
        EnviarDados();
        etapa = EtapaErro::Resposta;
        // The summary and the answer files are kept whatever the reading did.
        struct Registro {
            // The destructor runs when the inner block ends, whether TratarResposta returned or
            // threw, and so before the handlers below. It swallows its own exceptions, because one
            // leaving a destructor would terminate the program.
            TDFeWebService& s;
            ~Registro()
            {
                try {
                    s.FazerLog(s.GerarMsgLog(), true);
                    s.SalvarResposta();
                } catch (...) {
                }
            }
        };
        {
            Registro registro{*this};
            resultado = TratarResposta();
        }
        if (m_engine.OnTransmitted)
            m_engine.OnTransmitted(EnvelopeSoap, HttpResultCode);
    } catch (EngineError& e) {
        FinalizarServico();
        // Changed in place, so the rethrown error keeps its own type.
        e.CompletarContexto(etapa, DocumentoEmCurso());
        // Kept for a caller that gets `false` below.
        m_engine.GuardarErro(e);
        // GerarLog returning true means the program has dealt with the message, and the caller
        // just gets false. Otherwise the same exception goes on to the caller.
        if (!m_engine.GerarLog(QStringLiteral("ERRO: ") + e.mensagem()))
            throw;
        return false;
    } catch (const std::exception& e) {
        FinalizarServico();
        // Errors of other types are wrapped in an EngineError, with the service's own prefix on a
        // line before the detail, if it has one. False is returned only if GerarException does not
        // throw.
        const QString prefixo = GerarMsgErro(e);
        const QString detalhe = QString::fromStdString(e.what());
        m_engine.GerarException(EngineError(prefixo.isEmpty() ? detalhe : prefixo + u'\n' + detalhe,
                                            {etapa, DocumentoEmCurso(), detalhe}));
        return false;
    }
    FinalizarServico();
    return resultado;
}

void TDFeWebService::FazerLog(const QString& mensagem, bool exibir)
{
    if (mensagem.isEmpty())
        return;
    const bool tratado = m_engine.GerarLog(mensagem);
    // The message box is the fallback: it appears only if the caller asked for it, the log did not
    // handle the text, Visualizar is on and a callback is installed.
    if (exibir && !tratado && m_engine.Configuracoes().WebServices().Visualizar() && m_engine.OnExibirMensagem)
        m_engine.OnExibirMensagem(mensagem);
}

void TDFeWebService::InicializarServico()
{
    // Comes first, since DefinirURL and DefinirServicoEAction fill in the data for the new call.
    // The checks that follow stop an incomplete service before anything is built or sent.
    Clear();
    DefinirURL();
    if (URL.isEmpty())
        throw EngineError(QStringLiteral("URL não definida para: ") + m_nomeClasse);
    DefinirServicoEAction();
    if (Servico.isEmpty())
        throw EngineError(QStringLiteral("Servico não definido para: ") + m_nomeClasse);
    if (SoapAction.isEmpty())
        throw EngineError(QStringLiteral("SoapAction não definido para: ") + m_nomeClasse);
    // An empty action counts as forgotten, so a service that really sends none sets "*". It is
    // turned into an empty text only after the check above, which would otherwise refuse it.
    if (SoapAction == QLatin1String("*"))
        SoapAction.clear();
}

void TDFeWebService::naoImplementado(const QString& operacao) const
{
    throw EngineError(operacao + QStringLiteral(" não implementado para: ") + m_nomeClasse);
}

void TDFeWebService::DefinirServicoEAction()
{
    naoImplementado(QStringLiteral("DefinirServicoEAction"));
}

void TDFeWebService::DefinirURL()
{
    naoImplementado(QStringLiteral("DefinirURL"));
}

void TDFeWebService::DefinirDadosMsg()
{
    naoImplementado(QStringLiteral("DefinirDadosMsg"));
}

bool TDFeWebService::TratarResposta()
{
    // naoImplementado always throws, so this function needs no return value.
    naoImplementado(QStringLiteral("TratarResposta"));
}

QString TDFeWebService::GerarVersaoDadosSoap() const
{
    if (VersaoServico.isEmpty())
        naoImplementado(QStringLiteral("GerarVersaoDadosSoap"));
    return QStringLiteral("<versaoDados>") + VersaoServico + QStringLiteral("</versaoDados>");
}

QString TDFeWebService::GerarUFSoap() const
{
    return QStringLiteral("<cUF>") + QString::number(m_engine.Configuracoes().WebServices().UFCodigo())
        + QStringLiteral("</cUF>");
}

QString TDFeWebService::GerarCabecalhoSoap() const
{
    // Without a header element the result is empty, and Envelope then leaves out the whole Header
    // block.
    if (FPHeaderElement.isEmpty())
        return {};
    return u'<' + FPHeaderElement + QStringLiteral(" xmlns=\"") + Servico + QStringLiteral("\">") + GerarUFSoap()
        + GerarVersaoDadosSoap() + QStringLiteral("</") + FPHeaderElement + u'>';
}

QString TDFeWebService::Envelope(const QString& prefixo, const QString& cabecalho) const
{
    // Declares the SOAP 1.2 namespace under the given prefix, then adds the optional header and
    // the body. DadosMsg goes in without escaping, so it must already be well-formed XML and carry
    // no XML declaration of its own. Servico doubles as the namespace of the body element and must
    // be set before this runs.
    QString texto = u'<' + prefixo + QStringLiteral(":Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                                                    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:")
        + prefixo + QStringLiteral("=\"") + NamespaceSoap12 + QStringLiteral("\">");
    if (!cabecalho.isEmpty())
        texto += u'<' + prefixo + QStringLiteral(":Header>") + cabecalho + QStringLiteral("</") + prefixo
            + QStringLiteral(":Header>");
    texto += u'<' + prefixo + QStringLiteral(":Body><") + FPBodyElement + QStringLiteral(" xmlns=\"") + Servico
        + QStringLiteral("\">") + DadosMsg + QStringLiteral("</") + FPBodyElement + QStringLiteral("></") + prefixo
        + QStringLiteral(":Body></") + prefixo + QStringLiteral(":Envelope>");
    return texto;
}

void TDFeWebService::DefinirEnvelopeSoap()
{
    EnvelopeSoap = Envelope(FPSoapVersion, GerarCabecalhoSoap());
}

QString TDFeWebService::EnvelopeEvento(int ufCodigo) const
{
    // Code 51 is MT in the state table of dfetipos.cpp; its event envelopes use the prefix "soap"
    // whatever FPSoapVersion holds. The namespace stays the same.
    const QString prefixo = ufCodigo == 51 ? QStringLiteral("soap") : FPSoapVersion;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + Envelope(prefixo, {});
}

void TDFeWebService::DefinirURLPara(const QString& prefixo, const QString& autorizador, TTipoAmbiente ambiente,
                                    const QString& nomeServico, const QString& nomeSchema, double versao)
{
    const auto& conf = m_engine.Configuracoes();
    const auto tabela = TabelaServicos::Carregar(conf.RecursoServicos(), conf.Arquivos().IniServicos());
    // Looks the address up by authorizer, environment, service and version. An empty address is
    // not refused here; InicializarServico does that afterwards.
    const auto endereco = tabela->LerServicoDeParams(prefixo, autorizador, ambiente, nomeServico, versao);
    URL = endereco.url;

    double versaoDados = versao;
    // The version of the schema file found takes precedence. Failing that, the version from the
    // service table is used if it is above zero, and then the requested one. Two decimals are
    // always written, so 4 becomes "4.00".
    if (!nomeSchema.isEmpty()
        && !ValidacaoSchema::AchaArquivoSchema(conf.Arquivos().PathSchemas(), nomeSchema, versaoDados).isEmpty())
        VersaoServico = QString::number(versaoDados, 'f', 2);
    else
        VersaoServico = QString::number(endereco.versao > 0 ? endereco.versao : versao, 'f', 2);
}

void TDFeWebService::DefinirServico(const QString& nome, const QString& acao)
{
    // The action is appended as it comes, so it must bring its own separator: namespace N, name S
    // and action "/A" give "N/wsdl/S" and "N/wsdl/S/A".
    Servico = m_engine.GetNameSpaceURI() + QStringLiteral("/wsdl/") + nome;
    SoapAction = Servico + acao;
}

void TDFeWebService::SalvarEnvio()
{
    if (ArqEnv.isEmpty())
        return;
    // An empty ArqEnv turns saving off. The bare message and the full envelope are saved under the
    // same prefix and name, told apart by the last argument. This happens before the sending, so
    // the request is kept even when the sending fails.
    const QString prefixo = GerarPrefixoArquivo();
    m_engine.SalvarArquivoServico(prefixo, ArqEnv, DadosMsg, false);
    m_engine.SalvarArquivoServico(prefixo, ArqEnv, EnvelopeSoap, true);
}

void TDFeWebService::SalvarResposta()
{
    if (ArqResp.isEmpty())
        return;
    const QString prefixo = GerarPrefixoArquivo();
    m_engine.SalvarArquivoServico(prefixo, ArqResp, RetWS, false);
    m_engine.SalvarArquivoServico(prefixo, ArqResp, RetornoWS, true);
}

// A hook with nothing to do by default. ExecutarServico calls it once on success and on either
// kind of failure, before the error is reported.
void TDFeWebService::FinalizarServico()
{
}

void TDFeWebService::EnviarDados()
{
    RetWS.clear();
    RetornoWS.clear();

    TDFeSSL& ssl = m_engine.SSL();
    const auto& certificados = m_engine.Configuracoes().Certificados();
    const bool certificadoConfigurado = !certificados.NumeroSerie().isEmpty() || !certificados.DadosPFX().isEmpty()
        || !certificados.ArquivoPFX().isEmpty();
    // The expiry test needs the certificate's own date, so it forces a load, but only when the
    // settings name a certificate. Failing here avoids a call with an expired certificate.
    if (certificadoConfigurado && certificados.VerificarValidade()) {
        ssl.CarregarCertificadoSeNecessario();
        if (ssl.CertDataVenc() < QDateTime::currentDateTime())
            throw EngineError(QStringLiteral("Data de Validade do Certificado já expirou: ")
                                  + ssl.CertDataVenc().toString(QStringLiteral("dd/MM/yyyy")),
                              {EtapaErro::Certificado, {}, {}});
    }

    // A signed envelope is already UTF-8 and is sent exactly as built.
    const QString envelope = EnvelopeSoap.contains(QLatin1String("<signature"), Qt::CaseInsensitive)
        ? EnvelopeSoap
        : TDFeEngine::ComDeclaracaoUtf8(EnvelopeSoap);
    const QString mimeType = FPMimeType.isEmpty() ? MimeTypePadrao : FPMimeType;

    // Each turn is one attempt. It ends with an answer, an error that the program declares
    // handled, or an exception. The loop sets no limit of its own, so OnTransmitError decides how
    // often a failed call is repeated.
    for (;;) {
        RetornoWS.clear();
        try {
            // An installed OnTransmit replaces the provider completely. It reports failure through
            // the internal error code, which is turned into an exception here so both routes share
            // the handler below.
            if (m_engine.OnTransmit) {
                QString resposta;
                HttpResultCode = 0;
                InternalErrorCode = 0;
                m_engine.OnTransmit(envelope, URL, SoapAction, mimeType, resposta, HttpResultCode, InternalErrorCode);
                if (InternalErrorCode != 0)
                    throw EngineError(QStringLiteral("Erro ao Transmitir"),
                                      {EtapaErro::Envio, {}, QStringLiteral("Erro interno %1").arg(InternalErrorCode)});
                RetornoWS = resposta;
            } else {
                try {
                    RetornoWS = ssl.Enviar(envelope, URL, FPValidateReturnCode, FPAuthorizationHeader, mimeType,
                                           SoapAction);
                } catch (...) {
                    // The codes are copied before the rethrow because the outer handler passes
                    // them to OnTransmitError and tests for the time-out code.
                    HttpResultCode = ssl.GetHTTPResultCode();
                    InternalErrorCode = ssl.GetInternalErrorCode();
                    throw;
                }
                HttpResultCode = ssl.GetHTTPResultCode();
                InternalErrorCode = ssl.GetInternalErrorCode();
            }
            return;
        } catch (const EngineError& e) {
            bool retentar = false;
            bool tratado = false;
            if (m_engine.OnTransmitError)
                m_engine.OnTransmitError(HttpResultCode, InternalErrorCode, URL, envelope, SoapAction, retentar,
                                         tratado);
            // Retrying wins if the callback sets both flags.
            if (retentar)
                continue;
            // Ended without an answer: the failure stays readable as the last error.
            if (tratado) {
                // RetornoWS was cleared at the start of the attempt, so ExecutarServico goes on to
                // TratarResposta with an empty answer; the reading code must cope with that.
                m_engine.GuardarErro(e);
                return;
            }
            // A time-out gets its own exception type, so callers can tell a server that did not
            // answer from other failures. The original reason is carried over.
            if (InternalErrorCode == ErroTimeOut)
                throw EngineTimeOut(QStringLiteral("Connection Time Out"), {EtapaErro::Envio, {}, e.motivo()});
            throw;
        }
    }
}
