#pragma once
// One HTTPS exchange over libcurl (plain http, and redirects out of TLS, are
// refused): the SOAP header set, time-outs, TLS version, proxy, the company
// certificate as client certificate (handed to OpenSSL in memory) and
// verification of the server against the system CA bundle plus an optional
// extra CA file.

#include "engine/common/dfetipos.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TCertificado;
struct evp_pkey_st;
struct x509_st;

struct RequisicaoHttp {
    QString Url;
    QByteArray Corpo;          // POST when not empty, GET otherwise
    QString MimeType;          // empty: the SOAP 1.2 type with charset utf-8
    QString SoapAction;        // empty: no SOAPAction header
    QString Authorization;     // empty: no Authorization header
    int TimeOutMs = 0;         // connection and whole transfer; 0 = no limit
    TSSLType SSLType = LT_TLSv1_2;
    // TLS 1.2 or any newer version, whatever SSLType says.
    bool TLS12OuMaior = false;
    QString UserAgent;         // empty: TransporteHttp::UserAgent
    QString Accept;            // empty: no Accept header
    QString ProxyHost;         // empty: the proxy of the environment, if any
    QString ProxyPort;
    QString ProxyUser;
    QString ProxyPass;         // secret: never logged nor put in a message
    QString ArquivoCA;         // extra trusted CAs (PEM), beside the system bundle
    bool AceitarQualquerCertificadoServidor = false;
    std::function<void(const QString&)> OnAviso;

    // Presents `certificado` as client certificate. References are taken, so
    // an abandoned worker stays safe when the provider reloads or dies.
    void DefinirCertificado(const TCertificado& certificado);
    std::shared_ptr<x509_st> Certificado;
    std::shared_ptr<evp_pkey_st> Chave;
};

struct RespostaHttp {
    QByteArray Corpo;
    int CodigoHttp = 0;
    int CodigoInterno = 0;     // CURLcode; a time-out is CodigoTimeOut
    QString Erro;              // the library's description of the failure
};

class TransporteHttp
{
public:
    // The code the engine's time-out rule looks for.
    static constexpr int CodigoTimeOut = 10060;
    static constexpr const char* UserAgent = "DFe/1.0";
    static constexpr const char* MimeTypePadrao = "application/soap+xml; charset=utf-8";

    explicit TransporteHttp(RequisicaoHttp requisicao);

    // Never throws for an HTTP status: the caller decides what is an error.
    RespostaHttp Executar();
    // Makes a running Executar end soon with "Conexão foi abortada"; any thread.
    void Abortar() { m_abortar = true; }

    // The warning of an unverified server, once per exchange, when relaxed.
    static void AvisarSeNaoVerificado(const RequisicaoHttp& requisicao);
    // The MIME type as sent: the default when empty, the charset added once.
    static QString ContentType(const QString& mimeType);

private:
    RequisicaoHttp m_req;
    std::atomic<bool> m_abortar{false};
};
