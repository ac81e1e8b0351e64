#pragma once
// A company certificate opened from PKCS#12 (PFX) bytes with OpenSSL: the
// private key, the certificate and the data read from it once after loading.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

struct evp_pkey_st;
struct evp_md_ctx_st;
struct x509_st;
struct x509_store_st;

enum TSSLDgst { dgstMD5, dgstSHA1, dgstSHA256, dgstSHA512 };

// Output form of CalcHash.
enum TSSLHashOutput { outHexa = 0, outBase64 = 1, outBinary = 2 };

struct TDadosCertificado {
    QString NumeroSerie;   // upper-case hexadecimal, no spaces
    QString ThumbPrint;    // SHA-1 of the DER, upper-case hexadecimal
    QString SubjectName;
    QString RazaoSocial;
    QString CNPJ;          // digits; empty when the certificate has none
    QDateTime DataInicioValidade;
    QDateTime DataVenc;
    QString IssuerName;
    QString Certificadora;
    int Tipo = 1;          // 1 = A1 (file), 2 = A3 (hardware)
    QString DER64base;
};

class TCertificado
{
public:
    // Opens the PFX with the password. PFX files exported with the old
    // RC2-40 / 3DES ciphers are opened through OpenSSL's legacy provider.
    // Raises EngineError on a wrong password or unreadable data; the
    // messages never carry the password.
    static std::unique_ptr<TCertificado> AbrirPFX(const QByteArray& pfx, const QString& senha);

    ~TCertificado();
    TCertificado(const TCertificado&) = delete;
    TCertificado& operator=(const TCertificado&) = delete;

    const TDadosCertificado& Dados() const { return m_dados; }
    QByteArray DER() const;
    // Owned by this object; OpenSSL callers take their own reference.
    x509_st* X509Cert() const { return m_cert; }
    evp_pkey_st* ChavePrivada() const { return m_chave; }

    // RSA PKCS#1 v1.5 signature of `dados` over the digest.
    QByteArray Assinar(const QByteArray& dados, TSSLDgst dgst) const;

    // Certificate data of a DER-encoded certificate (also used to read the
    // certificate carried inside a signature).
    static TDadosCertificado LerDados(x509_st* cert);

    // RazaoSocial and CNPJ rules applied to a subject text.
    static QString RazaoSocialDoSubject(const QString& subject);
    static QString CNPJDoSubject(const QString& subject);
    static QString CertificadoraDoIssuer(const QString& issuer);

private:
    TCertificado() = default;

    evp_pkey_st* m_chave = nullptr;
    x509_st* m_cert = nullptr;
    // Signing contexts set up once per digest and copied for each signature:
    // a fresh set-up recomputes the key's blinding every time.
    mutable evp_md_ctx_st* m_contextos[4] = {};
    TDadosCertificado m_dados;
};

// Digest of `dados` (raw bytes); EngineError for an unknown algorithm.
QByteArray CalcularDigest(const QByteArray& dados, TSSLDgst dgst);
// RSA PKCS#1 v1.5 check of `assinatura` over `dados` with the public key of
// the DER certificate.
bool VerificarAssinaturaRSA(const QByteArray& certDER, const QByteArray& dados, const QByteArray& assinatura,
                            TSSLDgst dgst);

// The trusted CAs: the system bundle plus the extra CA file (PEM) when one is
// given, loaded once and shared (parsing the bundle costs more than a TLS
// handshake); a changed extra file is read again. Null when the extra file
// cannot be read or holds no certificate.
std::shared_ptr<x509_store_st> LojaCAConfiavel(const QString& arquivoCA);

// Whether the DER certificate chains to a trusted CA (LojaCAConfiavel). The
// dates are not part of this check: an archived document stays vouched for
// after its certificate expires; the caller shows them. Empty when it
// chains, else the reason in Portuguese.
QString MotivoCadeiaNaoConfiavel(const QByteArray& certDER, const QString& arquivoCA);

