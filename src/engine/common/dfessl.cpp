#include "dfessl.h"

void TDFeSSL::setArquivoPFX(const QString& valor)
{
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

void TDFeSSL::DefinirCertificadoCarregado(const QString& cnpj)
{
    m_certificadoCarregado = true;
    m_certCNPJ = cnpj;
}

void TDFeSSL::DescarregarCertificado()
{
    m_certificadoCarregado = false;
    m_certCNPJ.clear();
}
