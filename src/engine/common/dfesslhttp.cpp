// The HTTP side of the provider: Enviar (with the worker-thread mode), the
// plain GET/POST calls and the download of a PFX named by URLPFX.

#include "engine/common/dfessl.h"

#include "common/arquivoduravel.h"

#include "engine/common/engineerror.h"
#include "engine/common/transportehttp.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int DiasParaRenovarPFX = 15;

// Puts both codes, the URL, the transport's text and the server's body into one message, so a SOAP
// fault sent along with an error status is not lost.
QString mensagemErro(const RespostaHttp& r, const QString& url)
{
    return QStringLiteral("Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3")
               .arg(QString::number(r.CodigoInterno), QString::number(r.CodigoHttp), url)
        + QStringLiteral("\r\n") + r.Erro + QStringLiteral("\r\n") + QString::fromUtf8(r.Corpo);
}

// A failed exchange: libcurl's text, else the HTTP code the server refused with.
EngineError erroEnvio(const RespostaHttp& r, const QString& url)
{
    // A refused status comes without transport text, so the reason becomes, for example, "HTTP
    // 500".
    const QString motivo = !r.Erro.isEmpty() ? r.Erro : QStringLiteral("HTTP %1").arg(r.CodigoHttp);
    return EngineError(mensagemErro(r, url), {EtapaErro::Envio, {}, motivo});
}

// What the caller and an abandoned worker share; the worker keeps it alive.
struct EnvioEmThread {
    explicit EnvioEmThread(RequisicaoHttp r)
        : transporte(std::move(r))
    {
    }
    TransporteHttp transporte;
    RespostaHttp resposta;
    QString erro;
    ContextoErro contexto;
    // Set last by the worker. The caller reads resposta, erro and contexto only after seeing it
    // true and joining, so those fields need no lock of their own.
    std::atomic<bool> pronto{false};
};

} // namespace

// Copies the settings by value, so the request no longer depends on this object once built. A
// certificate is added only if one is already loaded; nothing is loaded here, and callers that
// require one must load it first.
RequisicaoHttp TDFeSSL::MontarRequisicao(const QString& url, const QByteArray& corpo, bool comCertificado) const
{
    RequisicaoHttp r;
    r.Url = url;
    r.Corpo = corpo;
    r.TimeOutMs = m_timeOut;
    r.SSLType = m_sslType;
    r.ProxyHost = m_proxyHost;
    r.ProxyPort = m_proxyPort;
    r.ProxyUser = m_proxyUser;
    r.ProxyPass = m_proxyPass.texto();
    r.ArquivoCA = m_arquivoCA;
    r.AceitarQualquerCertificadoServidor = m_aceitarQualquerCertificadoServidor;
    r.OnAviso = OnAviso;
    if (comCertificado && m_certificado)
        r.DefinirCertificado(*m_certificado);
    return r;
}

RespostaHttp TDFeSSL::Trocar(const RequisicaoHttp& requisicao)
{
    // Held for the whole exchange, which makes a second call on the same provider wait. The worker
    // in TrocarEmThread takes the same mutex.
    std::lock_guard<std::mutex> trava(*m_travaHttp);
    return TransporteHttp(requisicao).Executar();
}

RespostaHttp TDFeSSL::TrocarEmThread(const RequisicaoHttp& requisicao)
{
    // Warned here, on the caller's thread: the callback may not outlive a
    // worker that is left behind.
    TransporteHttp::AvisarSeNaoVerificado(requisicao);
    // The worker gets its own copy without the callback, since it may still be running after the
    // caller has gone.
    RequisicaoHttp r = requisicao;
    r.OnAviso = nullptr;
    // The caller's deadline bounds the exchange; past it the worker is aborted.
    r.TimeOutMs = 0;
    auto envio = std::make_shared<EnvioEmThread>(std::move(r));
    // The lambda captures the two shared pointers and never `this`, so a detached worker keeps its
    // transport and the mutex alive even if the provider is destroyed.
    std::thread worker([envio, trava = m_travaHttp] {
        // An exception leaving a thread function would end the program, so the error is stored as
        // text and context and raised again by the caller after the join.
        try {
            std::lock_guard<std::mutex> g(*trava);
            envio->resposta = envio->transporte.Executar();
        } catch (const EngineError& e) {
            envio->erro = e.mensagem();
            envio->contexto = e.contexto();
        } catch (const std::exception& e) {
            envio->erro = QString::fromUtf8(e.what());
        }
        envio->pronto = true;
    });

    using namespace std::chrono;
    // The time-out is rounded up to whole seconds: 5000 ms gives 5 s and 5001 ms gives 6 s. The
    // count includes the time the worker spends waiting for the mutex. With zero or a negative
    // value the loop below ignores the limit and waits until the worker ends.
    const auto limite = steady_clock::now() + seconds((m_timeOut + 999) / 1000);
    while (!envio->pronto && (m_timeOut <= 0 || steady_clock::now() < limite))
        std::this_thread::sleep_for(milliseconds(50));
    if (!envio->pronto) {
        // Abort comes before detach so the abandoned exchange is told to stop; until it ends it
        // still holds the mutex, and the next exchange waits for it.
        envio->transporte.Abortar();
        worker.detach();
        // Enviar copies the codes only from a returned response, so the time-out code has to be
        // stored here before the throw.
        m_internalErrorCode = TransporteHttp::CodigoTimeOut;
        throw EngineError(QStringLiteral("Timeout - Não foi possível obter a resposta do servidor"),
                          {EtapaErro::Envio, {}, {}});
    }
    worker.join();
    if (!envio->erro.isEmpty())
        throw EngineError(QStringLiteral("Erro na thread de envio: ") + envio->erro, envio->contexto);
    return envio->resposta;
}

QString TDFeSSL::Enviar(const QString& envelope, const QString& url, bool validarCodigoHttp,
                        const QString& authorizationHeader, const QString& mimeType, const QString& soapAction)
{
    // Cleared before the certificate load, so a failure there does not show the codes of the
    // previous exchange.
    m_httpResultCode = 0;
    m_internalErrorCode = 0;
    if (m_useCertificateHTTP)
        CarregarCertificadoSeNecessario();
    RequisicaoHttp r = MontarRequisicao(url, envelope.toUtf8(), m_useCertificateHTTP);
    r.MimeType = mimeType;
    r.SoapAction = soapAction;
    r.Authorization = authorizationHeader;
    const RespostaHttp resposta = m_timeOutPorThread ? TrocarEmThread(r) : Trocar(r);
    // The codes are stored before the checks below, because callers read them after catching the
    // error.
    m_httpResultCode = resposta.CodigoHttp;
    m_internalErrorCode = resposta.CodigoInterno;
    const bool codigoRecusado = validarCodigoHttp && (resposta.CodigoHttp < 200 || resposta.CodigoHttp > 202);
    if (resposta.CodigoInterno != 0 || codigoRecusado)
        throw erroEnvio(resposta, url);
    return QString::fromUtf8(resposta.Corpo);
}

// Unlike Enviar, it accepts any HTTP status and always runs on the caller's thread, even with
// TimeOutPorThread set. The certificate is not loaded here, which lets PFXDaURL use this path in
// the middle of a certificate load.
QByteArray TDFeSSL::ChamarHttp(const QString& url, const QByteArray& dados)
{
    m_httpResultCode = 0;
    m_internalErrorCode = 0;
    const RespostaHttp resposta = Trocar(MontarRequisicao(url, dados, m_useCertificateHTTP));
    m_httpResultCode = resposta.CodigoHttp;
    m_internalErrorCode = resposta.CodigoInterno;
    if (resposta.CodigoInterno != 0)
        throw erroEnvio(resposta, url);
    return resposta.Corpo;
}

QByteArray TDFeSSL::HTTPGet(const QString& url)
{
    return ChamarHttp(url, {});
}

QByteArray TDFeSSL::HTTPPost(const QString& url, const QByteArray& dados)
{
    return ChamarHttp(url, dados);
}

QByteArray TDFeSSL::PFXDaURL()
{
    // The local copy stays in use while it has more than 15 days left, or
    // when it was already renewed today.
    std::unique_ptr<TCertificado> local;
    const QFileInfo info(m_arquivoPFX);
    if (!m_arquivoPFX.isEmpty() && info.isFile()) {
        QFile arquivo(m_arquivoPFX);
        const QByteArray bytes = arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
        try {
            local = TCertificado::AbrirPFX(bytes, m_senha.texto());
        } catch (const EngineError&) {
            // An unreadable copy is simply downloaded again.
        }
        // On 1 March a copy valid until 20 March is kept, with 19 days left. One valid until 10
        // March is downloaded again, unless the file was written that same day, which limits
        // renewal attempts after a successful save.
        if (local
            && (local->Dados().DataVenc > QDateTime::currentDateTimeUtc().addDays(DiasParaRenovarPFX)
                || info.lastModified().date() == QDate::currentDate()))
            return bytes;
    }

    const QByteArray baixado = HTTPGet(m_urlPFX);
    // HTTPGet raises only on transport failures, so the status has to be checked here before the
    // body is taken for a PFX.
    if (m_httpResultCode < 200 || m_httpResultCode > 202)
        throw EngineError(QStringLiteral("Http erro %1, baixando Certificado de %2")
                              .arg(QString::number(m_httpResultCode), m_urlPFX));
    if (baixado.isEmpty())
        throw EngineError(QStringLiteral("Certificado obtido de %1 é inválido").arg(m_urlPFX));
    // Opening the download proves it is a PFX that matches the password before it may replace the
    // local copy.
    const auto novo = TCertificado::AbrirPFX(baixado, m_senha.texto());
    // Keeps a renewal from switching to another company's certificate. Without a readable local
    // copy there is nothing to compare with, and the download is accepted.
    if (local && local->Dados().CNPJ != novo->Dados().CNPJ)
        throw EngineError(QStringLiteral("CNPJ do Certificado obtido de %1 é diferente do CNPJ atual").arg(m_urlPFX));
    if (!m_arquivoPFX.isEmpty()) {
        QString erro;
        if (!ArquivoDuravel::Gravar(m_arquivoPFX, baixado, erro))
            throw EngineError(erro, {EtapaErro::Gravacao, m_arquivoPFX, erro});
    }
    return baixado;
}
