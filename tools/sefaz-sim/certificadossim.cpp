#include "tools/sefaz-sim/certificadossim.h"

#include "tools/sefaz-sim/estadosim.h"

#include "common/arquivoduravel.h"

#include <QFile>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <initializer_list>
#include <memory>

namespace {

struct LiberaX509 {
    void operator()(X509* x) const { X509_free(x); }
};
struct LiberaChave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberaBio {
    void operator()(BIO* b) const { BIO_free(b); }
};
using X509Ptr = std::unique_ptr<X509, LiberaX509>;
using ChavePtr = std::unique_ptr<EVP_PKEY, LiberaChave>;
using BioPtr = std::unique_ptr<BIO, LiberaBio>;

constexpr long Dia = 24L * 60 * 60;
constexpr long ValidadeAC = 10 * 365 * Dia;
constexpr long ValidadeServidor = 3 * 365 * Dia;

QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

X509Ptr lerCertificado(const QString& caminho)
{
    const QByteArray pem = ler(caminho);
    BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

ChavePtr lerChave(const QString& caminho)
{
    const QByteArray pem = ler(caminho);
    BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    return ChavePtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

QByteArray conteudo(BIO* bio)
{
    char* dados = nullptr;
    const long tamanho = BIO_get_mem_data(bio, &dados);
    return QByteArray(dados, static_cast<qsizetype>(tamanho));
}

QByteArray pemCertificado(X509* cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    return conteudo(bio.get());
}

QByteArray pemChave(EVP_PKEY* chave)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), chave, nullptr, nullptr, 0, nullptr, nullptr);
    return conteudo(bio.get());
}

bool extensao(X509* cert, X509* emissor, int nid, const char* valor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    const bool ok = ext && X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

const unsigned char* texto(const char* s)
{
    return reinterpret_cast<const unsigned char*>(s);
}

struct Extensao {
    int nid;
    const char* valor;
};

// A certificate for `chave`, signed by `chaveEmissor`; self-signed when
// `emissor` is null.
X509Ptr emitir(EVP_PKEY* chave, const char* cn, X509* emissor, EVP_PKEY* chaveEmissor, long validade,
               std::initializer_list<Extensao> extensoes)
{
    X509Ptr cert(X509_new());
    if (!cert)
        return {};
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serie(BN_new(), BN_free);
    bool ok = serie && BN_rand(serie.get(), 64, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) == 1
              && BN_to_ASN1_INTEGER(serie.get(), X509_get_serialNumber(cert.get()))
              && X509_set_version(cert.get(), 2) == 1 && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600)
              && X509_gmtime_adj(X509_getm_notAfter(cert.get()), validade) && X509_set_pubkey(cert.get(), chave) == 1;
    X509_NAME* nome = X509_get_subject_name(cert.get());
    ok = ok && X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, texto("BR"), -1, -1, 0) == 1
         && X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_ASC, texto("Obrantel sefaz-sim"), -1, -1, 0) == 1
         && X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, texto(cn), -1, -1, 0) == 1
         && X509_set_issuer_name(cert.get(), emissor ? X509_get_subject_name(emissor) : nome) == 1;
    for (const Extensao& e : extensoes)
        ok = ok && extensao(cert.get(), emissor ? emissor : cert.get(), e.nid, e.valor);
    ok = ok && X509_sign(cert.get(), chaveEmissor, EVP_sha256()) > 0;
    return ok ? std::move(cert) : X509Ptr();
}

bool gravar(const QString& caminho, const QByteArray& dados, bool privado, QString& erro)
{
    // A key file is created with owner-only permissions, never widened after.
    return ArquivoDuravel::Gravar(caminho, dados, erro, privado);
}

bool valeAte(X509* cert, long margem)
{
    std::time_t limite = std::time(nullptr) + margem;
    return X509_cmp_time(X509_get0_notAfter(cert), &limite) > 0;
}

} // namespace

bool GarantirCertificados(const EstadoSimulador& estado, QString& erro)
{
    const QString caPem = estado.Arquivo(QStringLiteral("ca.pem"));
    const QString caKey = estado.Arquivo(QStringLiteral("ca.key"));
    const QString srvPem = estado.Arquivo(QStringLiteral("servidor.pem"));
    const QString srvKey = estado.Arquivo(QStringLiteral("servidor.key"));

    X509Ptr ac = lerCertificado(caPem);
    ChavePtr chaveAc = lerChave(caKey);
    bool novaAc = false;
    if (!ac || !chaveAc || X509_check_private_key(ac.get(), chaveAc.get()) != 1 || !valeAte(ac.get(), 30 * Dia)) {
        chaveAc.reset(EVP_RSA_gen(2048));
        ac = chaveAc ? emitir(chaveAc.get(), "AC de teste do sefaz-sim", nullptr, chaveAc.get(), ValidadeAC,
                              {{NID_basic_constraints, "critical,CA:TRUE"},
                               {NID_key_usage, "critical,keyCertSign,cRLSign"},
                               {NID_subject_key_identifier, "hash"},
                               {NID_authority_key_identifier, "keyid:always"}})
                     : X509Ptr();
        if (!ac) {
            erro = QStringLiteral("Não foi possível gerar a AC de teste do simulador");
            return false;
        }
        if (!gravar(caKey, pemChave(chaveAc.get()), true, erro)
            || !gravar(caPem, pemCertificado(ac.get()), false, erro))
            return false;
        novaAc = true;
        estado.Log(QStringLiteral("AC de teste gerada: %1").arg(caPem));
    }

    X509Ptr servidor = novaAc ? X509Ptr() : lerCertificado(srvPem);
    ChavePtr chaveServidor = novaAc ? ChavePtr() : lerChave(srvKey);
    if (servidor && chaveServidor && X509_check_private_key(servidor.get(), chaveServidor.get()) == 1
        && X509_verify(servidor.get(), chaveAc.get()) == 1 && valeAte(servidor.get(), Dia))
        return true;

    chaveServidor.reset(EVP_RSA_gen(2048));
    servidor = chaveServidor ? emitir(chaveServidor.get(), "127.0.0.1", ac.get(), chaveAc.get(), ValidadeServidor,
                                      {{NID_basic_constraints, "critical,CA:FALSE"},
                                       {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                                       {NID_ext_key_usage, "serverAuth"},
                                       {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                       {NID_subject_key_identifier, "hash"},
                                       {NID_authority_key_identifier, "keyid:always"}})
                             : X509Ptr();
    if (!servidor) {
        erro = QStringLiteral("Não foi possível gerar o certificado do servidor do simulador");
        return false;
    }
    if (!gravar(srvKey, pemChave(chaveServidor.get()), true, erro)
        || !gravar(srvPem, pemCertificado(servidor.get()), false, erro))
        return false;
    estado.Log(QStringLiteral("Certificado do servidor gerado: %1").arg(srvPem));
    return true;
}
