#pragma once
// The provider settings of an engine: certificate source and password, the
// three library choices, proxy, time-out and TLS type, pushed in by the
// engine's settings as they change. Signing, validation and transport are
// built on these by the certificate and transport layers.

#include "dfetipos.h"
#include "segredoembaralhado.h"

#include <QByteArray>
#include <QString>

class TDFeSSL
{
public:
    TDFeSSL() = default;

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
    void setSSLXmlSignLib(TSSLXmlSignLib valor) { m_xmlSignLib = valor; }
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

    // Data of the loaded certificate. Nothing is loaded until the certificate
    // layer loads one; any change of the certificate source forgets it.
    bool CertificadoCarregado() const { return m_certificadoCarregado; }
    const QString& CertCNPJ() const { return m_certCNPJ; }
    void DefinirCertificadoCarregado(const QString& cnpj);
    void DescarregarCertificado();

private:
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
};
