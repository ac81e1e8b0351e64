#pragma once
// The provider settings of an engine: certificate source and password, the
// three library choices, proxy, time-out and TLS type, pushed in by the
// engine's settings as they change. Signing, validation and transport are
// built on these by the certificate and transport layers.

#include "engine/common/assinaturaxml.h"
#include "engine/common/certificado.h"
#include "engine/common/dfetipos.h"
#include "engine/common/segredoembaralhado.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

struct RequisicaoHttp;
struct RespostaHttp;

class TDFeSSL
{
public:
    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    const QString& ArquivoPFX() const { return m_arquivoPFX; }
    void setArquivoPFX(const QString& valor);
    const QByteArray& DadosPFX() const { return m_dadosPFX; }
    void setDadosPFX(const QByteArray& valor);
    const QString& URLPFX() const { return m_urlPFX; }
    void setURLPFX(const QString& valor);
    const QString& NumeroSerie() const { return m_numeroSerie; }
    void setNumeroSerie(const QString& valor);
    QString Senha() const { return m_senha.texto(); }
    void setSenha(const QString& valor);

    TSSLCryptLib SSLCryptLib() const { return m_cryptLib; }
    void setSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return m_httpLib; }
    void setSSLHttpLib(TSSLHttpLib valor) { m_httpLib = valor; }
    TSSLXmlSignLib SSLXmlSignLib() const { return m_xmlSignLib; }
    // The signers of other platforms (xsXmlSec, xsMsXml, xsMsXmlCapicom) are
    // refused at once.
    void setSSLXmlSignLib(TSSLXmlSignLib valor);
    TSSLType SSLType() const { return m_sslType; }
    void setSSLType(TSSLType valor) { m_sslType = valor; }

    int TimeOut() const { return m_timeOut; }
    void setTimeOut(int valor) { m_timeOut = valor; }
    bool TimeOutPorThread() const { return m_timeOutPorThread; }
    void setTimeOutPorThread(bool valor) { m_timeOutPorThread = valor; }

    const QString& ProxyHost() const { return m_proxyHost; }
    void setProxyHost(const QString& valor) { m_proxyHost = valor; }
    const QString& ProxyPort() const { return m_proxyPort; }
    void setProxyPort(const QString& valor) { m_proxyPort = valor; }
    const QString& ProxyUser() const { return m_proxyUser; }
    void setProxyUser(const QString& valor) { m_proxyUser = valor; }
    QString ProxyPass() const { return m_proxyPass.texto(); }
    void setProxyPass(const QString& valor) { m_proxyPass.definir(valor); }

    const QString& NameSpaceURI() const { return m_nameSpaceURI; }
    void setNameSpaceURI(const QString& valor) { m_nameSpaceURI = valor; }

    TSSLDgst SSLDgst() const { return m_dgst; }
    void setSSLDgst(TSSLDgst valor) { m_dgst = valor; }
    TSSLC14NMode SSLC14NMode() const { return m_c14n; }
    void setSSLC14NMode(TSSLC14NMode valor) { m_c14n = valor; }
    // Folder of PFX files standing for the system certificate store.
    QString PastaCertificados() const;
    void setPastaCertificados(const QString& valor);

    // Called before signing; a changed XML is taken as the signed result.
    std::function<QString(const QString&)> AntesDeAssinar;

    // Loads from DadosPFX, ArquivoPFX or NumeroSerie (the store folder), in
    // that order. The certificate is loaded lazily by the operations below.
    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    // Data of the loaded certificate. Nothing is loaded until one of the
    // operations needs it; any change of the certificate source forgets it.
    bool CertificadoCarregado() const { return m_certificadoCarregado; }
    const QString& CertCNPJ() const { return m_certCNPJ; }
    void DefinirCertificadoCarregado(const QString& cnpj);
    void DescarregarCertificado();
    const TDadosCertificado& DadosCertificado() const { return m_dadosCert; }
    QString CertNumeroSerie() const { return m_dadosCert.NumeroSerie; }
    QString CertSubjectName() const { return m_dadosCert.SubjectName; }
    QString CertRazaoSocial() const { return m_dadosCert.RazaoSocial; }
    QDateTime CertDataVenc() const { return m_dadosCert.DataVenc; }
    QString CertIssuerName() const { return m_dadosCert.IssuerName; }
    QString CertCertificadora() const { return m_dadosCert.Certificadora; }
    int CertTipo() const { return m_dadosCert.Tipo; }
    void LerCertificadosStore();
    // Forgets the current certificate, lists the store and lets the user
    // pick one through the program's picker; the chosen serial number becomes
    // NumeroSerie and is loaded. Empty when cancelled or without a picker.
    QString SelecionarCertificado();
    // The picker the window program installs: gets the store's certificates,
    // returns the chosen serial number ("" when cancelled).
    using TSeletorCertificados = std::function<QString(const QList<TDadosCertificado>&)>;
    static void DefinirSeletorCertificados(TSeletorCertificados seletor);
    const QList<TDadosCertificado>& ListaCertificados() const { return m_listaCertificados; }

    // Raises when both CNPJs have 14 digits and their 8-digit roots differ.
    void ValidarCNPJCertificado(const QString& cnpjDocumento);

    QString Assinar(const QString& xml, const QString& elementoDocumento, const QString& elementoAssinado,
                    const QString& idAtributo = {}, const QString& idSignature = {});
    bool Validar(const QString& xml, const QString& arquivoSchema, QString& erro) const;
    bool VerificarAssinatura(const QString& xml, const QString& elementoAssinado, QString& erro,
                             const QString& idAtributo = {}) const;
    // Digest of `dados`, or with `assinar` its RSA signature; as hex (0),
    // trimmed Base64 (1) or raw bytes (2).
    QByteArray CalcHash(const QByteArray& dados, TSSLDgst dgst, bool assinar = false,
                        TSSLHashOutput saida = outHexa);

    // HTTPS. The server is verified against the system CA bundle plus
    // ArquivoCA (PEM); AceitarQualquerCertificadoServidor turns that off, and
    // each exchange made so is reported through OnAviso.
    const QString& ArquivoCA() const { return m_arquivoCA; }
    void setArquivoCA(const QString& valor) { m_arquivoCA = valor; }
    bool AceitarQualquerCertificadoServidor() const { return m_aceitarQualquerCertificadoServidor; }
    void setAceitarQualquerCertificadoServidor(bool valor) { m_aceitarQualquerCertificadoServidor = valor; }
    // Load the certificate before each Enviar and present it to the server.
    bool UseCertificateHTTP() const { return m_useCertificateHTTP; }
    void setUseCertificateHTTP(bool valor) { m_useCertificateHTTP = valor; }
    std::function<void(const QString&)> OnAviso;

    // Posts `envelope` (GET when empty), one exchange at a time per provider.
    // Raises EngineError on any failure and, when validarCodigoHttp is set, on
    // an HTTP status outside 200..202. The codes are kept also on failure.
    QString Enviar(const QString& envelope, const QString& url, bool validarCodigoHttp,
                   const QString& authorizationHeader, const QString& mimeType, const QString& soapAction);
    int GetHTTPResultCode() const { return m_httpResultCode; }
    int GetInternalErrorCode() const { return m_internalErrorCode; }
    // Plain calls: any HTTP status is returned (see GetHTTPResultCode); only a
    // transport failure raises. The certificate goes along only when loaded.
    QByteArray HTTPGet(const QString& url);
    QByteArray HTTPPost(const QString& url, const QByteArray& dados);

private:
    // Raises "\"<operation>\" não suportado em: <part>" when the certificate
    // part cannot do it (none chosen, or one of another platform).
    void ExigirParteCrypt(const QString& operacao) const;
    void ExigirParteXmlSign(const QString& operacao) const;

    RequisicaoHttp MontarRequisicao(const QString& url, const QByteArray& corpo, bool comCertificado) const;
    RespostaHttp Trocar(const RequisicaoHttp& requisicao);
    RespostaHttp TrocarEmThread(const RequisicaoHttp& requisicao);
    QByteArray ChamarHttp(const QString& url, const QByteArray& dados);
    // PFX bytes for URLPFX: the ArquivoPFX copy while still good, else downloaded.
    QByteArray PFXDaURL();

    QString m_arquivoPFX;
    QByteArray m_dadosPFX;
    QString m_urlPFX;
    QString m_numeroSerie;
    SegredoEmbaralhado m_senha;
    TSSLCryptLib m_cryptLib = cryNone;
    TSSLHttpLib m_httpLib = httpNone;
    TSSLXmlSignLib m_xmlSignLib = xsNone;
    TSSLType m_sslType = LT_TLSv1_2;
    int m_timeOut = 5000;
    bool m_timeOutPorThread = false;
    QString m_proxyHost;
    QString m_proxyPort;
    QString m_proxyUser;
    SegredoEmbaralhado m_proxyPass;
    QString m_nameSpaceURI;
    bool m_certificadoCarregado = false;
    QString m_certCNPJ;
    TSSLDgst m_dgst = dgstSHA1;
    TSSLC14NMode m_c14n = cmC14N_1_0;
    QString m_pastaCertificados;
    std::unique_ptr<TCertificado> m_certificado;
    TDadosCertificado m_dadosCert;
    QList<TDadosCertificado> m_listaCertificados;
    QString m_arquivoCA;
    bool m_aceitarQualquerCertificadoServidor = false;
    bool m_useCertificateHTTP = true;
    int m_httpResultCode = 0;
    int m_internalErrorCode = 0;
    // Shared with the worker of TimeOutPorThread, which may outlive this object.
    std::shared_ptr<std::mutex> m_travaHttp = std::make_shared<std::mutex>();
};
