/*
 * Opens a PKCS#12 file into a private key and certificate that TCertificado owns, reads the
 * certificate's data once at that point, and later signs bytes with the key. The free functions
 * work from bytes alone: they compute a digest, check a signature against a DER certificate, and
 * tell why a certificate's chain does not reach a trusted CA. Opening, signing and digest failures
 * raise EngineError with the text of OpenSSL's error queue, so that queue has to be read before
 * anything else clears it. A failed check comes back as false or as a reason in Portuguese. CA
 * stores are kept in a process-wide cache guarded by a mutex.
 */
#include "engine/common/certificado.h"

#include "engine/common/engineerror.h"
#include "common/func.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QStringList>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <mutex>

namespace {

// ICP-Brasil subjectAltName otherName carrying the CNPJ of a legal person.
constexpr const char* OidCNPJ = "2.16.76.1.3.3";

const EVP_MD* algoritmo(TSSLDgst dgst)
{
    switch (dgst) {
    case dgstMD5: return EVP_md5();
    case dgstSHA1: return EVP_sha1();
    case dgstSHA256: return EVP_sha256();
    case dgstSHA512: return EVP_sha512();
    }
    // Reached only by a value outside the four cases, such as an integer cast to the enum.
    throw EngineError(QStringLiteral("Algoritmo de Digest não suportado"));
}

// The subject and issuer readers below depend on this form: "CN=" before the name and a comma
// between parts.
QString nomeX509(X509_NAME* nome)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // RFC 2253 order (CN first), UTF-8 kept as is.
    X509_NAME_print_ex(bio, nome, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    // The bytes belong to the BIO, so they are copied into the QString before BIO_free.
    QString texto = QString::fromUtf8(dados, static_cast<qsizetype>(n));
    BIO_free(bio);
    return texto;
}

// A missing or unreadable time gives an invalid QDateTime instead of an error.
QDateTime dataASN1(const ASN1_TIME* t)
{
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 is January
    // 2025.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

// Fallback for LerDados when the subject's CN yields no valid number. Returns the first entry with
// the right OID whose digits pass validation, or an empty string.
QString cnpjDaExtensao(X509* cert)
{
    auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (!nomes)
        return {};
    QString cnpj;
    // The 1 makes OBJ_txt2obj accept only the dotted numeric form, so no name lookup takes place.
    ASN1_OBJECT* oid = OBJ_txt2obj(OidCNPJ, 1);
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && cnpj.isEmpty(); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
        if (g->type != GEN_OTHERNAME || OBJ_cmp(g->d.otherName->type_id, oid) != 0)
            continue;
        // The otherName value can be of any ASN.1 type. These four share the asn1_string member of
        // the union; other types are skipped because reading them that way would be wrong.
        const ASN1_TYPE* v = g->d.otherName->value;
        if (v->type == V_ASN1_OCTET_STRING || v->type == V_ASN1_PRINTABLESTRING || v->type == V_ASN1_UTF8STRING
            || v->type == V_ASN1_IA5STRING) {
            const ASN1_STRING* s = v->value.asn1_string;
            const QString digitos = Func::SomenteDigitos(QString::fromLatin1(
                reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s)));
            // A number that fails validation leaves cnpj empty, so the loop goes on to the next
            // entry.
            if (Func::ValidaCPFCNPJ(digitos))
                cnpj = digitos;
        }
    }
    ASN1_OBJECT_free(oid);
    GENERAL_NAMES_free(nomes);
    return cnpj;
}

// Entries left in this thread's queue by an earlier call would otherwise show up in the reason
// given for the next failure.
void limparErrosOpenSSL()
{
    ERR_clear_error();
}

// OpenSSL's reasons for the last failure, oldest first; empties the queue.
QString motivoOpenSSL()
{
    QStringList motivos;
    char texto[256];
    for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
        ERR_error_string_n(e, texto, sizeof texto);
        motivos << QString::fromUtf8(texto);
    }
    return motivos.join(QStringLiteral("; "));
}

// A certificate failure with OpenSSL's reasons; a generic text when OpenSSL
// left none.
EngineError erroCertificado(const QString& mensagem, QString motivo = motivoOpenSSL())
{
    // The default argument drains the queue at the moment of the call. Callers that free OpenSSL
    // objects or run other steps first collect the reason beforehand and pass it in.
    if (motivo.isEmpty())
        motivo = QStringLiteral("OpenSSL não informou o motivo");
    return EngineError(mensagem, {EtapaErro::Certificado, {}, motivo});
}

// The legacy provider (RC2, DES) is loaded next to the default one, once,
// only when a PFX needs it.
bool carregarLegado()
{
    static std::once_flag uma;
    static bool ok = false;
    std::call_once(uma, [] {
        // Loading any provider explicitly turns off OpenSSL's automatic fallback to the default
        // one, so it is loaded by name too; otherwise the current algorithms would be lost along
        // with the gain of the old ones.
        OSSL_PROVIDER* padrao = OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER* legado = OSSL_PROVIDER_load(nullptr, "legacy");
        ok = padrao && legado;
    });
    return ok;
}

} // namespace

// Digests never used for signing have a null entry in m_contextos, which EVP_MD_CTX_free accepts.
TCertificado::~TCertificado()
{
    for (EVP_MD_CTX* ctx : m_contextos)
        EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(m_chave);
    X509_free(m_cert);
}

// Checks in order that there is content, that it parses as PKCS#12 and that the password matches,
// so each failure gets its own message. The returned object owns the key and the certificate.
std::unique_ptr<TCertificado> TCertificado::AbrirPFX(const QByteArray& pfx, const QString& senha)
{
    if (pfx.isEmpty())
        throw EngineError(QStringLiteral("Certificado Digital não Carregado!"), {EtapaErro::Certificado, {}, {}});
    limparErrosOpenSSL();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pfx.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(pfx.size()));
    if (!p12)
        throw erroCertificado(QStringLiteral("Arquivo PFX inválido ou corrompido"));

    // s points into this buffer, so it is overwritten with zeros only after the last call that
    // uses s.
    QByteArray senhaUtf8 = senha.toUtf8();
    const char* s = senhaUtf8.constData();
    // The MAC says whether the password is right before any cipher is tried.
    if (PKCS12_mac_present(p12) && PKCS12_verify_mac(p12, s, -1) != 1) {
        PKCS12_free(p12);
        senhaUtf8.fill('\0');
        QString motivo = motivoOpenSSL();
        throw erroCertificado(QStringLiteral("Senha do Certificado Digital inválida"),
                              motivo.isEmpty() ? QStringLiteral("PKCS12_verify_mac: MAC não confere") : motivo);
    }

    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    int ok = PKCS12_parse(p12, s, &chave, &cert, nullptr);
    // The password has already passed the MAC here if the file has one, so a failure may come from
    // an old cipher. The first attempt's errors are dropped, and a second failure reports only its
    // own.
    if (ok != 1 && carregarLegado()) {
        limparErrosOpenSSL();
        ok = PKCS12_parse(p12, s, &chave, &cert, nullptr);
    }
    PKCS12_free(p12);
    senhaUtf8.fill('\0');
    const QString motivo = motivoOpenSSL();
    // A file holding only a certificate or only a key can parse with success, hence the test of
    // both pointers. The free functions accept null.
    if (ok != 1 || !chave || !cert) {
        EVP_PKEY_free(chave);
        X509_free(cert);
        throw erroCertificado(QStringLiteral("Arquivo PFX inválido ou corrompido"), motivo);
    }

    std::unique_ptr<TCertificado> c(new TCertificado);
    // From here the object's destructor frees both, even if LerDados throws.
    c->m_chave = chave;
    c->m_cert = cert;
    c->m_dados = LerDados(cert);
    return c;
}

QByteArray TCertificado::DER() const
{
    unsigned char* buf = nullptr;
    // With buf null, i2d_X509 allocates the output itself, which is why OPENSSL_free follows. A
    // failure returns a negative length and gives an empty array.
    const int n = i2d_X509(m_cert, &buf);
    QByteArray der(reinterpret_cast<const char*>(buf), n > 0 ? n : 0);
    OPENSSL_free(buf);
    return der;
}

// Only borrows the certificate: names, serial number and dates are read through pointers it does
// not free.
TDadosCertificado TCertificado::LerDados(x509_st* cert)
{
    TDadosCertificado d;
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    char* hex = BN_bn2hex(bn);
    d.NumeroSerie = QString::fromLatin1(hex).toUpper();
    OPENSSL_free(hex);
    BN_free(bn);

    unsigned char* buf = nullptr;
    const int n = i2d_X509(cert, &buf);
    const QByteArray der(reinterpret_cast<const char*>(buf), n > 0 ? n : 0);
    OPENSSL_free(buf);
    d.DER64base = QString::fromLatin1(der.toBase64());
    // SHA-1 over the whole DER encoding, as 40 uppercase hexadecimal digits.
    d.ThumbPrint = QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex()).toUpper();

    d.SubjectName = nomeX509(X509_get_subject_name(cert));
    d.IssuerName = nomeX509(X509_get_issuer_name(cert));
    d.RazaoSocial = RazaoSocialDoSubject(d.SubjectName);
    d.CNPJ = CNPJDoSubject(d.SubjectName);
    // The CN takes precedence; the extension is read only when the CN carries no valid number.
    if (d.CNPJ.isEmpty())
        d.CNPJ = cnpjDaExtensao(cert);
    d.Certificadora = CertificadoraDoIssuer(d.IssuerName);
    d.DataInicioValidade = dataASN1(X509_get0_notBefore(cert));
    d.DataVenc = dataASN1(X509_get0_notAfter(cert));
    d.Tipo = 1;
    return d;
}

// Takes the text after the first "CN=" up to the nearest colon or comma: "CN=EMPRESA
// LTDA:11222333000181,OU=X" gives "EMPRESA LTDA". Empty when there is no CN.
QString TCertificado::RazaoSocialDoSubject(const QString& subject)
{
    const qsizetype i = subject.indexOf(QLatin1String("CN="));
    if (i < 0)
        return {};
    const QString resto = subject.mid(i + 3);
    qsizetype fim = resto.size();
    for (QChar sep : {QChar(u':'), QChar(u',')}) {
        const qsizetype j = resto.indexOf(sep);
        if (j >= 0 && j < fim)
            fim = j;
    }
    return resto.left(fim).trimmed();
}

QString TCertificado::CNPJDoSubject(const QString& subject)
{
    const qsizetype i = subject.indexOf(QLatin1String("CN="));
    if (i < 0)
        return {};
    const qsizetype dp = subject.indexOf(u':', i);
    if (dp < 0)
        return {};
    // At most 14 characters after the colon are taken. A shorter number brings part of the next
    // field along, such as ",OU", and the digit filter drops it before validation.
    const QString digitos = Func::SomenteDigitos(subject.mid(dp + 1, 14));
    return Func::ValidaCPFCNPJ(digitos) ? digitos : QString();
}

QString TCertificado::CertificadoraDoIssuer(const QString& issuer)
{
    const qsizetype i = issuer.indexOf(QLatin1String("CN="));
    if (i < 0)
        return {};
    const QString resto = issuer.mid(i + 3);
    qsizetype fim = resto.size();
    // The cut falls at whichever comes first, so "CN=AC EXEMPLO RFB v5,O=X" gives "AC EXEMPLO",
    // and an issuer without "RFB" is cut at the comma.
    for (const QString& sep : {QStringLiteral("RFB"), QStringLiteral(",")}) {
        const qsizetype j = resto.indexOf(sep);
        if (j >= 0 && j < fim)
            fim = j;
    }
    return resto.left(fim).trimmed();
}

// Takes the data itself, not its digest, since EVP_DigestSign hashes and signs in one call.
QByteArray TCertificado::Assinar(const QByteArray& dados, TSSLDgst dgst) const
{
    // A reference into the array, so the context initialised below stays for later calls with the
    // same digest. Each signature works on a copy, because signing would use up the base context.
    EVP_MD_CTX*& base = m_contextos[dgst];
    if (!base && m_chave) {
        base = EVP_MD_CTX_new();
        if (EVP_DigestSignInit(base, nullptr, algoritmo(dgst), nullptr, m_chave) != 1) {
            EVP_MD_CTX_free(base);
            // Back to null, so the next call tries the initialisation again instead of copying a
            // freed context.
            base = nullptr;
        }
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The key size bounds the signature: one signing pass, no sizing call first.
    QByteArray assinatura(m_chave ? EVP_PKEY_get_size(m_chave) : 0, Qt::Uninitialized);
    // Goes in as the buffer's capacity and comes out as the length written; a 2048-bit RSA key
    // needs 256 bytes.
    size_t tamanho = static_cast<size_t>(assinatura.size());
    const bool ok = base && !assinatura.isEmpty() && EVP_MD_CTX_copy_ex(ctx, base) == 1
                    && EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                                      reinterpret_cast<const unsigned char*>(dados.constData()),
                                      static_cast<size_t>(dados.size())) == 1;
    EVP_MD_CTX_free(ctx);
    const QString motivo = motivoOpenSSL();
    if (!ok)
        throw erroCertificado(QStringLiteral("Erro ao assinar os dados com a chave privada do Certificado"), motivo);
    assinatura.resize(static_cast<qsizetype>(tamanho));
    return assinatura;
}

// Returns raw bytes, 20 for SHA-1 and 32 for SHA-256; callers encode them as they need.
QByteArray CalcularDigest(const QByteArray& dados, TSSLDgst dgst)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(dados.constData(), static_cast<size_t>(dados.size()), md, &n, algoritmo(dgst), nullptr) != 1)
        throw erroCertificado(QStringLiteral("Erro ao calcular o Digest"));
    return QByteArray(reinterpret_cast<const char*>(md), static_cast<qsizetype>(n));
}

// Proves only that the key in this certificate signed these bytes. Whether the certificate is
// trusted is a separate question, answered by MotivoCadeiaNaoConfiavel.
bool VerificarAssinaturaRSA(const QByteArray& certDER, const QByteArray& dados, const QByteArray& assinatura,
                            TSSLDgst dgst)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(certDER.constData());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(certDER.size()));
    if (!cert)
        return false;
    EVP_PKEY* chave = X509_get_pubkey(cert);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // EVP_DigestVerify returns 0 for a mismatch and may return a negative value for other errors,
    // so only 1 counts as valid.
    const bool ok = chave && EVP_DigestVerifyInit(ctx, nullptr, algoritmo(dgst), nullptr, chave) == 1
        && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(assinatura.constData()),
                            static_cast<size_t>(assinatura.size()),
                            reinterpret_cast<const unsigned char*>(dados.constData()),
                            static_cast<size_t>(dados.size())) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(chave);
    X509_free(cert);
    limparErrosOpenSSL();
    return ok;
}

// Returns the system's CAs plus those of arquivoCA, or null when that file cannot be opened or
// yields no certificate. The shared pointer keeps a store alive for its users after a newer one
// replaces it in the cache.
std::shared_ptr<X509_STORE> LojaCAConfiavel(const QString& arquivoCA)
{
    static std::mutex trava;
    static QHash<QString, QPair<QDateTime, std::shared_ptr<X509_STORE>>> lojas;
    // Read before the content: if the file changes in between, the older time is stored and the
    // next call loads it again. An empty path has a null time, which equals itself, so the system
    // store is built once.
    const QDateTime alterado = arquivoCA.isEmpty() ? QDateTime() : QFileInfo(arquivoCA).lastModified();
    std::lock_guard guarda(trava);
    const auto achada = lojas.constFind(arquivoCA);
    if (achada != lojas.cend() && achada->first == alterado)
        return achada->second;

    std::shared_ptr<X509_STORE> loja(X509_STORE_new(), X509_STORE_free);
    X509_STORE_set_default_paths(loja.get());
    if (!arquivoCA.isEmpty()) {
        QFile f(arquivoCA);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray pem = f.readAll();
        // The BIO reads straight from pem without copying it, so pem must outlive it.
        BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
        int lidos = 0;
        while (X509* c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(loja.get(), c); // a CA already in the bundle is not an error
            X509_free(c);
            ++lidos;
        }
        BIO_free(bio);
        if (lidos == 0)
            loja.reset();
    }
    // The loop above ends on a failed read, which leaves an error in the queue even when
    // everything was loaded.
    ERR_clear_error();
    // A failed load is not cached, so a corrected file is picked up even if its time is unchanged.
    if (loja)
        lojas.insert(arquivoCA, {alterado, loja});
    return loja;
}

// An empty result means the chain is trusted; otherwise the text is the reason shown to the user.
QString MotivoCadeiaNaoConfiavel(const QByteArray& certDER, const QString& arquivoCA)
{
    const std::shared_ptr<X509_STORE> loja = LojaCAConfiavel(arquivoCA);
    if (!loja)
        return QStringLiteral("o arquivo de AC %1 não pôde ser lido ou não traz certificado").arg(arquivoCA);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(certDER.constData());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(certDER.size()));
    if (!cert) {
        limparErrosOpenSSL();
        return QStringLiteral("o certificado da assinatura não pôde ser lido");
    }
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    // Stays as the result when the context cannot be created or initialised, so such a failure
    // never reads as trusted.
    int codigo = X509_V_ERR_UNSPECIFIED;
    // No intermediates are passed, so the store itself must hold every CA above the certificate.
    if (ctx && X509_STORE_CTX_init(ctx, loja.get(), cert, nullptr) == 1) {
        // Validity dates are left out, so a document stays verifiable after its certificate
        // expires. The flag is set after the init call, which sets up the context's parameters
        // afresh.
        X509_STORE_CTX_set_flags(ctx, X509_V_FLAG_NO_CHECK_TIME);
        codigo = X509_verify_cert(ctx) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx);
    }
    X509_STORE_CTX_free(ctx);
    X509_free(cert);
    limparErrosOpenSSL();
    if (codigo == X509_V_OK)
        return {};
    return QStringLiteral("a cadeia não chega a uma AC confiável (%1)")
        .arg(QString::fromUtf8(X509_verify_cert_error_string(codigo)));
}

