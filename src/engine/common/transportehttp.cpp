/*
 * Performs one HTTPS request described by a RequisicaoHttp and returns the outcome, transport
 * failures included, as a RespostaHttp. Executar refuses unusable input before it opens a libcurl
 * handle, then sets the options, runs the transfer and frees what it opened. During the transfer
 * libcurl calls back into the helpers here: one installs the client certificate and the trust
 * store in the SSL context, one collects the body, one polls the abort flag. That atomic flag is
 * what another thread may touch meanwhile; the request must stay unchanged until Executar returns.
 */
#include "engine/common/transportehttp.h"

#include "engine/common/certificado.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>
#include <vector>

namespace {

constexpr long TamanhoBloco = 32 * 1024;
constexpr long MaximoRedirecionamentos = 10;

// call_once lets several threads start their first exchange together while the global set-up of
// libcurl runs a single time.
void iniciarCurl()
{
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Both pointers are borrowed: Executar keeps the request and the store alive until the transfer
// has ended.
struct ContextoSsl {
    const RequisicaoHttp* req = nullptr;
    X509_STORE* confiaveis = nullptr;
};

// Client certificate and trusted CAs go straight into OpenSSL: the key never
// touches the disk.
CURLcode ajustarSsl(CURL*, void* sslCtx, void* dados)
{
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    const auto* c = static_cast<const ContextoSsl*>(dados);
    if (c->req->Certificado && c->req->Chave) {
        // The SSL context takes its own references to certificate and key. The last check catches
        // a key that does not belong to the certificate before the handshake starts.
        if (SSL_CTX_use_certificate(ctx, c->req->Certificado.get()) != 1
            || SSL_CTX_use_PrivateKey(ctx, c->req->Chave.get()) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
            // OpenSSL keeps errors in a queue per thread; entries left here could be taken for the
            // failure of a later call.
            ERR_clear_error();
            return CURLE_SSL_CERTPROBLEM;
        }
    }
    SSL_CTX_set1_cert_store(ctx, c->confiaveis);
    ERR_clear_error();
    return CURLE_OK;
}

// Returning less than the size received would make libcurl end the transfer with a write error.
// The second parameter is the item size, which libcurl fixes at 1.
size_t receber(char* dados, size_t, size_t tamanho, void* destino)
{
    static_cast<QByteArray*>(destino)->append(dados, static_cast<qsizetype>(tamanho));
    return tamanho;
}

// A non-zero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which Executar turns into
// the abort message.
int verificarAbortar(void* abortar, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(abortar)->load() ? 1 : 0;
}

// libcurl holds the minimum in the low 16 bits and the maximum above them. For TLS 1.2 that is 6 |
// (6 << 16) = 393222, which pins exactly that version.
long faixa(long minima, long maxima)
{
    return minima | maxima;
}

// CURL_SSLVERSION_* range for the chosen protocol; false when OpenSSL no
// longer has it.
bool versaoSsl(TSSLType tipo, long& valor, QString& erro)
{
    switch (tipo) {
    case LT_SSLv2:
    case LT_SSLv3:
        erro = QStringLiteral("Falha ajustando SSL. O protocolo %1 não é suportado; escolha TLS 1.2 ou TLS 1.3")
                   .arg(tipo == LT_SSLv2 ? QStringLiteral("SSL 2.0") : QStringLiteral("SSL 3.0"));
        return false;
    case LT_TLSv1: valor = faixa(CURL_SSLVERSION_TLSv1_0, CURL_SSLVERSION_MAX_TLSv1_0); return true;
    case LT_TLSv1_1: valor = faixa(CURL_SSLVERSION_TLSv1_1, CURL_SSLVERSION_MAX_TLSv1_1); return true;
    case LT_TLSv1_2: valor = faixa(CURL_SSLVERSION_TLSv1_2, CURL_SSLVERSION_MAX_TLSv1_2); return true;
    case LT_TLSv1_3: valor = faixa(CURL_SSLVERSION_TLSv1_3, CURL_SSLVERSION_MAX_TLSv1_3); return true;
    case LT_all:
    case LT_SSHv2: break;
    }
    valor = CURL_SSLVERSION_DEFAULT;
    return true;
}

// A line break inside a value would end that header and let the rest be sent as another one.
bool temQuebraDeLinha(const QString& valor)
{
    return valor.contains(u'\r') || valor.contains(u'\n');
}

// The proxy list of the environment is replaced by CURLOPT_NOPROXY, so it is
// carried over next to the local addresses that never go through a proxy.
QByteArray semProxy()
{
    QByteArray lista = "localhost,127.0.0.1";
    for (const char* nome : {"no_proxy", "NO_PROXY"}) {
        const QByteArray ambiente = qgetenv(nome);
        if (!ambiente.isEmpty()) {
            lista += ',' + ambiente;
            break;
        }
    }
    return lista;
}

RespostaHttp falha(CURLcode codigo, const QString& erro)
{
    RespostaHttp r;
    r.CodigoInterno = codigo;
    r.Erro = erro;
    return r;
}

} // namespace

void RequisicaoHttp::DefinirCertificado(const TCertificado& certificado)
{
    // The reference is added first because the shared_ptr gives one back through its deleter;
    // without it the provider's own reference would be dropped.
    X509_up_ref(certificado.X509Cert());
    Certificado.reset(certificado.X509Cert(), X509_free);
    EVP_PKEY_up_ref(certificado.ChavePrivada());
    Chave.reset(certificado.ChavePrivada(), EVP_PKEY_free);
}

TransporteHttp::TransporteHttp(RequisicaoHttp requisicao)
    : m_req(std::move(requisicao))
{
}

void TransporteHttp::AvisarSeNaoVerificado(const RequisicaoHttp& requisicao)
{
    if (requisicao.AceitarQualquerCertificadoServidor && requisicao.OnAviso)
        requisicao.OnAviso(
            QStringLiteral("Aviso: certificado do servidor não verificado (AceitarQualquerCertificadoServidor ligado): ")
            + requisicao.Url);
}

QString TransporteHttp::ContentType(const QString& mimeType)
{
    if (mimeType.trimmed().isEmpty())
        return QString::fromLatin1(MimeTypePadrao);
    // A charset already present is kept, whatever it is: "text/xml" becomes "text/xml;
    // charset=utf-8", while "text/xml; charset=iso-8859-1" goes out unchanged.
    if (mimeType.contains(QLatin1String("charset"), Qt::CaseInsensitive))
        return mimeType;
    return mimeType + QStringLiteral("; charset=utf-8");
}

RespostaHttp TransporteHttp::Executar()
{
    // Nothing sets the flag back, so an object aborted once, even before it started, refuses every
    // later Executar.
    if (m_abortar)
        return falha(CURLE_ABORTED_BY_CALLBACK, QStringLiteral("Conexão foi abortada"));
    iniciarCurl();
    long versao = CURL_SSLVERSION_DEFAULT;
    QString erro;
    // This value sets only the minimum, so TLS 1.3 can still be negotiated; versaoSsl would pin a
    // chosen TLS version.
    if (m_req.TLS12OuMaior)
        versao = CURL_SSLVERSION_TLSv1_2;
    else if (!versaoSsl(m_req.SSLType, versao, erro))
        return falha(CURLE_NOT_BUILT_IN, erro);
    if (temQuebraDeLinha(m_req.SoapAction) || temQuebraDeLinha(m_req.Authorization)
        || temQuebraDeLinha(m_req.MimeType) || temQuebraDeLinha(m_req.UserAgent) || temQuebraDeLinha(m_req.Accept))
        return falha(CURLE_BAD_FUNCTION_ARGUMENT,
                     QStringLiteral("Falha ajustando o Cabeçalho da Requisição. Quebra de linha em um cabeçalho"));
    // Every exchange may carry a signed document or a certificate: only TLS.
    if (QUrl(m_req.Url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return falha(CURLE_UNSUPPORTED_PROTOCOL,
                     QStringLiteral("Endereço recusado: \"%1\" não usa HTTPS. Use um endereço https:// na "
                                    "tabela de serviços ou na configuração")
                         .arg(m_req.Url));
    const std::shared_ptr<X509_STORE> confiaveis = LojaCAConfiavel(m_req.ArquivoCA);
    if (!confiaveis)
        return falha(CURLE_SSL_CACERT_BADFILE,
                     QStringLiteral("Falha ajustando SSL. Arquivo de CA inválido ou não encontrado: %1")
                         .arg(m_req.ArquivoCA));

    CURL* curl = curl_easy_init();
    if (!curl)
        return falha(CURLE_FAILED_INIT, QStringLiteral("Falha abrindo Sessão HTTP. "));

    AvisarSeNaoVerificado(m_req);

    char textoErro[CURL_ERROR_SIZE] = {};
    RespostaHttp resposta;
    const QByteArray url = m_req.Url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, textoErro);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Keeps libcurl from using signals for time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A redirect never leaves TLS: the body would be sent again in clear.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    const QByteArray agente = m_req.UserAgent.isEmpty() ? QByteArray(UserAgent) : m_req.UserAgent.toUtf8();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agente.constData());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MaximoRedirecionamentos);
    // Without this libcurl repeats a POST as a GET after a 301 or 302, and the body is lost.
    curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, TamanhoBloco);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receber);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta.Corpo);
    // The progress callback runs only when NOPROGRESS is 0; otherwise Abortar could not stop a
    // running transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, verificarAbortar);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_abortar);
    if (m_req.TimeOutMs > 0) {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_req.TimeOutMs));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_req.TimeOutMs));
    }

    if (m_req.Corpo.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy this buffer, so m_req.Corpo must not change before the transfer
        // ends. The explicit size lets bytes of value zero pass through.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_req.Corpo.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_req.Corpo.size()));
    }

    // Host comes first from libcurl itself (host, and the port unless it is
    // the scheme's default), so it stays right when a redirect changes host.
    curl_slist* cabecalhos = nullptr;
    // curl_slist_append copies the text, so the temporary may go; the list itself must live until
    // the transfer is over.
    auto cabecalho = [&cabecalhos](const QString& linha) {
        cabecalhos = curl_slist_append(cabecalhos, linha.toUtf8().constData());
    };
    cabecalho(QStringLiteral("Content-Type: ") + ContentType(m_req.MimeType));
    cabecalho(QStringLiteral("Accept-Charset: utf-8"));
    if (!m_req.SoapAction.isEmpty())
        cabecalho(QStringLiteral("SOAPAction: \"%1\"").arg(m_req.SoapAction));
    if (!m_req.Authorization.isEmpty())
        cabecalho(QStringLiteral("Authorization: ") + m_req.Authorization);
    cabecalho(m_req.Accept.isEmpty() ? QStringLiteral("Accept:") : QStringLiteral("Accept: ") + m_req.Accept);
    // Drops Expect in the same way, so a larger POST does not wait for a 100 answer before its
    // body is sent.
    cabecalho(QStringLiteral("Expect:"));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos);

    const QByteArray listaSemProxy = semProxy();
    curl_easy_setopt(curl, CURLOPT_NOPROXY, listaSemProxy.constData());
    if (!m_req.ProxyHost.isEmpty()) {
        QString proxy = m_req.ProxyHost;
        if (!m_req.ProxyPort.isEmpty())
            proxy += u':' + m_req.ProxyPort;
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.toUtf8().constData());
        if (!m_req.ProxyUser.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, m_req.ProxyUser.toUtf8().constData());
            QByteArray senha = m_req.ProxyPass.toUtf8(); // libcurl keeps its own copy
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, senha.constData());
            senha.fill('\0');
        }
    }

    curl_easy_setopt(curl, CURLOPT_SSLVERSION, versao);
    const long verificar = m_req.AceitarQualquerCertificadoServidor ? 0L : 1L;
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, verificar);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, verificar * 2L);
    // The trusted store comes from lojaConfiavel: libcurl loads no bundle.
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    ContextoSsl contexto{&m_req, confiaveis.get()};
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &contexto);
    // This fails when libcurl was built on a TLS library without this hook. The request is then
    // not sent, since neither the client certificate nor the trust store could be installed.
    CURLcode codigo = curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, ajustarSsl);
    if (codigo != CURLE_OK) {
        erro = QStringLiteral("Falha ajustando certificado na Conexão. A biblioteca HTTP não usa OpenSSL");
    } else {
        codigo = curl_easy_perform(curl);
        long http = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &http);
        resposta.CodigoHttp = static_cast<int>(http);
        if (codigo == CURLE_ABORTED_BY_CALLBACK && m_abortar)
            erro = QStringLiteral("Conexão foi abortada");
        else if (codigo == CURLE_UNSUPPORTED_PROTOCOL)
            erro = QStringLiteral("O servidor redirecionou para um endereço sem HTTPS e a requisição não foi "
                                  "reenviada. Verifique o endereço do serviço com o suporte");
        else if (codigo != CURLE_OK)
            erro = textoErro[0] ? QString::fromUtf8(textoErro).trimmed() : QString::fromUtf8(curl_easy_strerror(codigo));
    }
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(curl);

    // libcurl's time-out code is replaced by the one the engine looks for. An HTTP status such as
    // 500 leaves CodigoInterno at 0, and a failed transfer may still carry part of a body.
    resposta.CodigoInterno = codigo == CURLE_OPERATION_TIMEDOUT ? CodigoTimeOut : static_cast<int>(codigo);
    resposta.Erro = erro;
    return resposta;
}
