/*
 * Holds the certificate and library choices of one engine and signs, validates and hashes with
 * them. The setters only store values. A change in a certificate source, the password, the store
 * folder or the crypt library drops the loaded certificate, and the next operation that needs one
 * loads it again through CarregarCertificadoSeNecessario. Each operation first checks that the
 * chosen library can do the work, then hands it to TCertificado, AssinaturaXml, ValidacaoSchema or
 * RepositorioCertificados. Failures surface as EngineError.
 */
#include "engine/common/dfessl.h"

#include "engine/common/engineerror.h"
#include "common/func.h"
#include "engine/common/repositoriocertificados.h"
#include "engine/common/validacaoschema.h"

#include <QFile>

namespace {

// The names serve only the error texts. cryNone, like a value outside the enumeration, falls
// through to the base name, so CalcHash with no library chosen reports TDFeSSLCryptClass.
QString nomeParte(TSSLCryptLib parte)
{
    switch (parte) {
    case cryOpenSSL: return QStringLiteral("TDFeOpenSSL");
    case cryCapicom: return QStringLiteral("TDFeCapicom");
    case cryWinCrypt: return QStringLiteral("TDFeWinCrypt");
    case cryNone: break;
    }
    return QStringLiteral("TDFeSSLCryptClass");
}

QString nomeParte(TSSLXmlSignLib parte)
{
    switch (parte) {
    case xsLibXml2: return QStringLiteral("TDFeSSLXmlSignLibXml2");
    case xsXmlSec: return QStringLiteral("TDFeSSLXmlSignXmlSec");
    case xsMsXml: return QStringLiteral("TDFeSSLXmlSignMsXml");
    case xsMsXmlCapicom: return QStringLiteral("TDFeSSLXmlSignMsXmlCapicom");
    case xsNone: break;
    }
    return QStringLiteral("TDFeSSLXmlSignClass");
}

[[noreturn]] void naoSuportado(const QString& operacao, const QString& parte)
{
    throw EngineError(u'"' + operacao + QStringLiteral("\" não suportado em: ") + parte);
}

} // namespace

TDFeSSL::TDFeSSL() = default;
TDFeSSL::~TDFeSSL() = default;

void TDFeSSL::setArquivoPFX(const QString& valor)
{
    // The comparison keeps a loaded certificate when the same value is set again; without it each
    // repeated push of the settings would force a reload. The other certificate setters follow the
    // same pattern.
    if (valor != m_arquivoPFX)
        DescarregarCertificado();
    m_arquivoPFX = valor;
}

void TDFeSSL::setDadosPFX(const QByteArray& valor)
{
    if (valor != m_dadosPFX)
        DescarregarCertificado();
    m_dadosPFX = valor;
}

void TDFeSSL::setURLPFX(const QString& valor)
{
    if (valor != m_urlPFX)
        DescarregarCertificado();
    m_urlPFX = valor;
}

void TDFeSSL::setNumeroSerie(const QString& valor)
{
    if (valor != m_numeroSerie)
        DescarregarCertificado();
    m_numeroSerie = valor;
}

void TDFeSSL::setSenha(const QString& valor)
{
    // The stored password is held as a SegredoEmbaralhado, so the comparison needs its plain text
    // back first.
    if (valor != m_senha.texto())
        DescarregarCertificado();
    m_senha.definir(valor);
}

void TDFeSSL::setSSLCryptLib(TSSLCryptLib valor)
{
    // Another certificate part cannot reuse what the old one loaded.
    if (valor != m_cryptLib)
        DescarregarCertificado();
    m_cryptLib = valor;
}

void TDFeSSL::setSSLXmlSignLib(TSSLXmlSignLib valor)
{
    // The throw comes before the assignment, so a refused signer leaves the previous choice in
    // force. xsNone is accepted here and fails only when an operation needs a signer.
    if (valor == xsXmlSec || valor == xsMsXml || valor == xsMsXmlCapicom)
        throw EngineError(QStringLiteral("Suporte ao assinador XML %1 desabilitado nesta plataforma; "
                                         "use xsLibXml2.")
                              .arg(nomeParte(valor)));
    m_xmlSignLib = valor;
}

void TDFeSSL::ExigirParteCrypt(const QString& operacao) const
{
    // CAPICOM exists only on Windows; OpenSSL and the store folder serve here.
    if (m_cryptLib == cryNone || m_cryptLib == cryCapicom)
        naoSuportado(operacao, nomeParte(m_cryptLib));
}

void TDFeSSL::ExigirParteXmlSign(const QString& operacao) const
{
    if (m_xmlSignLib != xsLibXml2)
        naoSuportado(operacao, nomeParte(m_xmlSignLib));
}

// Sets the flag and the CNPJ without creating m_certificado. An operation that needs the
// certificate itself therefore still loads one, and that load overwrites this CNPJ.
void TDFeSSL::DefinirCertificadoCarregado(const QString& cnpj)
{
    m_certificadoCarregado = true;
    m_certCNPJ = cnpj;
}

// The flag, the CNPJ, the certificate object and its data are reset together, so the getters never
// show data of a certificate that is gone. The source settings stay, which is what makes a later
// reload possible.
void TDFeSSL::DescarregarCertificado()
{
    m_certificadoCarregado = false;
    m_certCNPJ.clear();
    m_certificado.reset();
    m_dadosCert = TDadosCertificado();
}

QString TDFeSSL::PastaCertificados() const
{
    return m_pastaCertificados.isEmpty() ? RepositorioCertificados::PastaPadrao() : m_pastaCertificados;
}

void TDFeSSL::setPastaCertificados(const QString& valor)
{
    if (valor != m_pastaCertificados)
        DescarregarCertificado();
    m_pastaCertificados = valor;
}

// The first filled source wins: URL, then PFX bytes, then file, then serial number. The sources
// are not combined, except that the URL branch uses ArquivoPFX as its local copy.
void TDFeSSL::CarregarCertificado()
{
    // Unloading first means that a failed load leaves no certificate behind, not the old one. It
    // also makes the download in PFXDaURL go out without a client certificate, since m_certificado
    // is already empty.
    DescarregarCertificado();
    ExigirParteCrypt(QStringLiteral("CarregarCertificado"));
    QByteArray pfx;
    if (!m_urlPFX.isEmpty()) {
        pfx = PFXDaURL();
    } else if (!m_dadosPFX.isEmpty()) {
        pfx = m_dadosPFX;
    } else if (!m_arquivoPFX.isEmpty()) {
        QFile arquivo(m_arquivoPFX);
        if (!arquivo.exists() || !arquivo.open(QIODevice::ReadOnly))
            throw EngineError(QStringLiteral("Arquivo: %1 não encontrado").arg(m_arquivoPFX),
                              {EtapaErro::Certificado, m_arquivoPFX, arquivo.errorString()});
        pfx = arquivo.readAll();
    } else if (!m_numeroSerie.isEmpty()) {
        // Only the certificate store knows certificates by serial number.
        if (m_cryptLib != cryWinCrypt)
            naoSuportado(QStringLiteral("CarregarCertificado por NumeroSerie"), nomeParte(m_cryptLib));
        pfx = RepositorioCertificados::PfxPorNumeroSerie(PastaCertificados(), m_numeroSerie, m_senha.texto());
    } else {
        throw EngineError(QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"),
                          {EtapaErro::Certificado, {}, {}});
    }
    // AbrirPFX may throw on bad bytes or a wrong password, so the flag and the CNPJ are set only
    // after it succeeds.
    m_certificado = TCertificado::AbrirPFX(pfx, m_senha.texto());
    m_dadosCert = m_certificado->Dados();
    m_certificadoCarregado = true;
    m_certCNPJ = m_dadosCert.CNPJ;
}

void TDFeSSL::CarregarCertificadoSeNecessario()
{
    // Tests the object and not m_certificadoCarregado, because DefinirCertificadoCarregado can
    // raise that flag with no object to sign with.
    if (!m_certificado)
        CarregarCertificado();
}

void TDFeSSL::LerCertificadosStore()
{
    if (m_cryptLib != cryWinCrypt)
        naoSuportado(QStringLiteral("LerCertificadosStore"), nomeParte(m_cryptLib));
    m_listaCertificados = RepositorioCertificados::ListaCertificados(PastaCertificados(), m_senha.texto());
}

namespace {
// One picker for the whole process, shared by all TDFeSSL objects. Being a local static, it is
// built on first use and does not depend on the initialization order of other globals.
TDFeSSL::TSeletorCertificados& seletorCertificados()
{
    static TDFeSSL::TSeletorCertificados seletor;
    return seletor;
}
} // namespace

void TDFeSSL::DefinirSeletorCertificados(TSeletorCertificados seletor)
{
    seletorCertificados() = std::move(seletor);
}

QString TDFeSSL::SelecionarCertificado()
{
    DescarregarCertificado();
    LerCertificadosStore();
    const auto& seletor = seletorCertificados();
    // A missing picker is treated like a cancelled one: both give an empty serial number. The
    // previous certificate has been dropped by then, but NumeroSerie keeps its old value.
    const QString serie = seletor ? seletor(m_listaCertificados).trimmed() : QString();
    if (serie.isEmpty())
        return {};
    setNumeroSerie(serie);
    CarregarCertificado();
    return serie;
}

void TDFeSSL::ValidarCNPJCertificado(const QString& cnpjDocumento)
{
    QString documento;
    for (QChar c : cnpjDocumento)
        if (c.isDigit())
            documento += c;
    // The load comes before the length test because the certificate's CNPJ is known only once it
    // is loaded. A document that is not compared afterwards can thus still raise a loading error.
    CarregarCertificadoSeNecessario();
    const QString certificado = m_certCNPJ;
    // With an 11-digit CPF on either side there is no CNPJ root to compare, so the check passes
    // silently.
    if (documento.size() != 14 || certificado.size() != 14)
        return;
    if (!Func::ValidaCPFCNPJ(documento))
        throw EngineError(QStringLiteral("Erro CNPJ Documento: CNPJ %1 inválido").arg(documento),
                          {EtapaErro::Certificado, {}, {}});
    // The first 8 digits identify the company and the next 4 the branch. Document
    // 12.345.678/0002-xx and certificate 12.345.678/0001-xx both give 12345678, so a branch may
    // use its head office's certificate.
    if (documento.left(8) != certificado.left(8))
        throw EngineError(QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"),
                          {EtapaErro::Certificado, {}, QStringLiteral("CNPJ do certificado: %1").arg(certificado)});
}

QString TDFeSSL::Assinar(const QString& xml, const QString& elementoDocumento, const QString& elementoAssinado,
                         const QString& idAtributo, const QString& idSignature)
{
    // A changed text is returned before the library check and the certificate load, so the hook
    // can sign with no signer configured. Returning the text unchanged lets the normal signing go
    // on.
    if (AntesDeAssinar) {
        const QString alterado = AntesDeAssinar(xml);
        if (alterado != xml)
            return alterado;
    }
    if (m_xmlSignLib == xsNone)
        throw EngineError(nomeParte(m_xmlSignLib) + QStringLiteral(".Assinar, não implementado"));
    ExigirParteXmlSign(QStringLiteral("Assinar"));
    CarregarCertificadoSeNecessario();
    OpcoesAssinatura opcoes;
    opcoes.Digest = m_dgst;
    opcoes.C14N = m_c14n;
    // An empty name leaves the default attribute of OpcoesAssinatura in place instead of
    // overwriting it with an empty one.
    if (!idAtributo.isEmpty())
        opcoes.IdAtributo = idAtributo;
    opcoes.IdSignature = idSignature;
    return AssinaturaXml::Assinar(xml, elementoDocumento, elementoAssinado, *m_certificado, opcoes);
}

bool TDFeSSL::Validar(const QString& xml, const QString& arquivoSchema, QString& erro) const
{
    ExigirParteXmlSign(QStringLiteral("Validar"));
    return ValidacaoSchema::Validar(xml, arquivoSchema, erro);
}

bool TDFeSSL::VerificarAssinatura(const QString& xml, const QString& elementoAssinado, QString& erro,
                                  const QString& idAtributo) const
{
    ExigirParteXmlSign(QStringLiteral("VerificarAssinatura"));
    return AssinaturaXml::Verificar(xml, elementoAssinado, erro,
                                    idAtributo.isEmpty() ? QStringLiteral("Id") : idAtributo);
}

QByteArray TDFeSSL::CalcHash(const QByteArray& dados, TSSLDgst dgst, bool assinar, TSSLHashOutput saida)
{
    ExigirParteCrypt(QStringLiteral("CalcHash"));
    if (dados.isEmpty())
        throw EngineError(QStringLiteral("Stream vazio"));
    QByteArray bruto;
    // Only the signature needs the private key; a plain digest loads no certificate, although a
    // usable crypt library is required for both.
    if (assinar) {
        CarregarCertificadoSeNecessario();
        bruto = m_certificado->Assinar(dados, dgst);
    } else {
        bruto = CalcularDigest(dados, dgst);
    }
    // A 20-byte SHA-1 digest, for example, comes out as 40 hex characters, 28 Base64 characters or
    // the 20 raw bytes.
    switch (saida) {
    case outHexa: return bruto.toHex();
    case outBase64: return bruto.toBase64().trimmed();
    case outBinary: break;
    }
    return bruto;
}
