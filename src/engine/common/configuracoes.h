#pragma once
// Settings tree of a document engine: general, web-service, certificate, file
// and technical-responsible groups. Each group belongs to a TConfiguracoes,
// which belongs to one engine; setters that touch the provider forward at once
// to the engine's SSL so it never works with stale values.

#include "engine/common/dfetipos.h"
#include "engine/common/segredoembaralhado.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;
class TDFeEngine;
class TConfiguracoes;

class TGeralConf
{
public:
    explicit TGeralConf(TConfiguracoes& dono);
    virtual ~TGeralConf() = default;
    TGeralConf(const TGeralConf&) = delete;
    TGeralConf& operator=(const TGeralConf&) = delete;

    static QString FormatoAlertaPadrao();

    TSSLLib SSLLib() const { return m_sslLib; }
    void setSSLLib(TSSLLib valor);
    TSSLCryptLib SSLCryptLib() const { return m_cryptLib; }
    void setSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return m_httpLib; }
    void setSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const { return m_xmlSignLib; }
    void setSSLXmlSignLib(TSSLXmlSignLib valor);

    TTipoEmissao FormaEmissao() const { return m_formaEmissao; }
    void setFormaEmissao(TTipoEmissao valor) { m_formaEmissao = valor; }
    // Layout code of FormaEmissao ("1" for teNormal).
    QString FormaEmissaoCodigo() const { return DFe::TipoEmissaoParaCodigo(m_formaEmissao); }
    bool Salvar() const { return m_salvar; }
    void setSalvar(bool valor) { m_salvar = valor; }
    bool ExibirErroSchema() const { return m_exibirErroSchema; }
    void setExibirErroSchema(bool valor) { m_exibirErroSchema = valor; }
    // A template without any placeholder reads back as the default one.
    QString FormatoAlerta() const;
    void setFormatoAlerta(const QString& valor) { m_formatoAlerta = valor; }
    bool RetirarAcentos() const { return m_retirarAcentos; }
    void setRetirarAcentos(bool valor) { m_retirarAcentos = valor; }
    bool RetirarEspacos() const { return m_retirarEspacos; }
    void setRetirarEspacos(bool valor) { m_retirarEspacos = valor; }
    bool IdentarXML() const { return m_identarXML; }
    void setIdentarXML(bool valor) { m_identarXML = valor; }
    bool ValidarDigest() const { return m_validarDigest; }
    void setValidarDigest(bool valor) { m_validarDigest = valor; }

protected:
    TConfiguracoes& m_dono;

private:
    void recalcularPreset();

    TSSLLib m_sslLib = libNone;
    TSSLCryptLib m_cryptLib = cryNone;
    TSSLHttpLib m_httpLib = httpNone;
    TSSLXmlSignLib m_xmlSignLib = xsNone;
    bool m_aplicandoPreset = false;
    TTipoEmissao m_formaEmissao = teNormal;
    bool m_salvar = true;
    bool m_exibirErroSchema = true;
    QString m_formatoAlerta;
    bool m_retirarAcentos = true;
    bool m_retirarEspacos = true;
    bool m_identarXML = false;
    bool m_validarDigest = true;
};

class TWebServicesConf
{
public:
    explicit TWebServicesConf(TConfiguracoes& dono);
    virtual ~TWebServicesConf() = default;
    TWebServicesConf(const TWebServicesConf&) = delete;
    TWebServicesConf& operator=(const TWebServicesConf&) = delete;

    const QString& UF() const { return m_uf; }
    // Only the 27 state abbreviations are taken; anything else is ignored.
    void setUF(const QString& valor);
    int UFCodigo() const { return m_ufCodigo; }
    TTipoAmbiente Ambiente() const { return m_ambiente; }
    void setAmbiente(TTipoAmbiente valor) { m_ambiente = valor; }
    int AmbienteCodigo() const { return DFe::AmbienteParaCodigo(m_ambiente); }
    bool Visualizar() const { return m_visualizar; }
    void setVisualizar(bool valor) { m_visualizar = valor; }
    bool Salvar() const { return m_salvar; }
    void setSalvar(bool valor) { m_salvar = valor; }
    int AguardarConsultaRet() const { return m_aguardarConsultaRet; }
    void setAguardarConsultaRet(int ms) { m_aguardarConsultaRet = ms; }
    bool AjustaAguardaConsultaRet() const { return m_ajustaAguardaConsultaRet; }
    void setAjustaAguardaConsultaRet(bool valor) { m_ajustaAguardaConsultaRet = valor; }
    int Tentativas() const { return m_tentativas; }
    void setTentativas(int valor);
    int IntervaloTentativas() const { return m_intervaloTentativas; }
    void setIntervaloTentativas(int ms);
    int TimeOut() const { return m_timeOut; }
    void setTimeOut(int ms);
    bool TimeOutPorThread() const { return m_timeOutPorThread; }
    void setTimeOutPorThread(bool valor);
    const QString& ProxyHost() const { return m_proxyHost; }
    void setProxyHost(const QString& valor);
    const QString& ProxyPort() const { return m_proxyPort; }
    void setProxyPort(const QString& valor);
    const QString& ProxyUser() const { return m_proxyUser; }
    void setProxyUser(const QString& valor);
    QString ProxyPass() const { return m_proxyPass.texto(); }
    void setProxyPass(const QString& valor);
    TSSLType SSLType() const { return m_sslType; }
    void setSSLType(TSSLType valor);
    // Extra CA certificates (PEM) trusted for the tax authorities' servers,
    // beside the system's; and the switch that trusts any server (off).
    // Empty: "cadeias-sefaz.pem" beside the program, when there is one.
    QString ArquivoCA() const;
    void setArquivoCA(const QString& valor);
    bool AceitarQualquerCertificadoServidor() const { return m_aceitarQualquerCertificadoServidor; }
    void setAceitarQualquerCertificadoServidor(bool valor);
    const QString& QuebradeLinha() const { return m_quebraDeLinha; }
    void setQuebradeLinha(const QString& valor) { m_quebraDeLinha = valor; }
    const QStringList& Params() const { return m_params; }
    void setParams(const QStringList& valor) { m_params = valor; }

protected:
    TConfiguracoes& m_dono;

private:
    QString m_uf = QStringLiteral("SP");
    int m_ufCodigo = 35;
    TTipoAmbiente m_ambiente = taHomologacao;
    bool m_visualizar = false;
    bool m_salvar = false;
    int m_aguardarConsultaRet = 0;
    bool m_ajustaAguardaConsultaRet = false;
    int m_tentativas = 5;
    int m_intervaloTentativas = 1000;
    int m_timeOut = 5000;
    bool m_timeOutPorThread = false;
    QString m_proxyHost;
    QString m_proxyPort;
    QString m_proxyUser;
    SegredoEmbaralhado m_proxyPass;
    TSSLType m_sslType = LT_TLSv1_2;
    QString m_arquivoCA;
    bool m_aceitarQualquerCertificadoServidor = false;
    QString m_quebraDeLinha = QStringLiteral("|");
    QStringList m_params;
};

class TCertificadosConf
{
public:
    explicit TCertificadosConf(TConfiguracoes& dono);
    virtual ~TCertificadosConf() = default;
    TCertificadosConf(const TCertificadosConf&) = delete;
    TCertificadosConf& operator=(const TCertificadosConf&) = delete;

    const QString& NumeroSerie() const { return m_numeroSerie; }
    // Stored without spaces, in upper case.
    void setNumeroSerie(const QString& valor);
    // The only getter that gives the password in clear.
    QString Senha() const { return m_senha.texto(); }
    void setSenha(const QString& valor);
    const QString& ArquivoPFX() const { return m_arquivoPFX; }
    void setArquivoPFX(const QString& valor);
    const QByteArray& DadosPFX() const { return m_dadosPFX; }
    void setDadosPFX(const QByteArray& valor);
    const QString& URLPFX() const { return m_urlPFX; }
    void setURLPFX(const QString& valor);
    bool VerificarValidade() const { return m_verificarValidade; }
    void setVerificarValidade(bool valor) { m_verificarValidade = valor; }

    // The password as it sits in memory (scrambled), for inspection.
    const QByteArray& SenhaEmbaralhada() const { return m_senha.bruto(); }

protected:
    TConfiguracoes& m_dono;

private:
    QString m_numeroSerie;
    SegredoEmbaralhado m_senha;
    QString m_arquivoPFX;
    QByteArray m_dadosPFX;
    QString m_urlPFX;
    bool m_verificarValidade = true;
};

class TArquivosConf
{
public:
    explicit TArquivosConf(TConfiguracoes& dono);
    virtual ~TArquivosConf() = default;
    TArquivosConf(const TArquivosConf&) = delete;
    TArquivosConf& operator=(const TArquivosConf&) = delete;

    // Folders read back trimmed, with "/" separators and a trailing "/";
    // empty means the default under the program folder. The schemas are
    // the family's package in that folder (see PastaSchemasPacote).
    QString PathSalvar() const;
    void setPathSalvar(const QString& valor) { m_pathSalvar = valor; }
    QString PathSchemas() const;
    void setPathSchemas(const QString& valor) { m_pathSchemas = valor; }
    QString IniServicos() const;
    void setIniServicos(const QString& valor) { m_iniServicos = valor; }
    bool Salvar() const { return m_salvar; }
    void setSalvar(bool valor) { m_salvar = valor; }
    bool AdicionarLiteral() const { return m_adicionarLiteral; }
    void setAdicionarLiteral(bool valor) { m_adicionarLiteral = valor; }
    bool SepararPorCNPJ() const { return m_separarPorCNPJ; }
    void setSepararPorCNPJ(bool valor) { m_separarPorCNPJ = valor; }
    bool SepararPorIE() const { return m_separarPorIE; }
    void setSepararPorIE(bool valor) { m_separarPorIE = valor; }
    bool SepararPorModelo() const { return m_separarPorModelo; }
    void setSepararPorModelo(bool valor) { m_separarPorModelo = valor; }
    bool SepararPorAno() const { return m_separarPorAno; }
    void setSepararPorAno(bool valor) { m_separarPorAno = valor; }
    bool SepararPorMes() const { return m_separarPorMes; }
    // Clearing the month level clears the day level too.
    void setSepararPorMes(bool valor);
    bool SepararPorDia() const { return m_separarPorDia; }
    // A day level needs the month level.
    void setSepararPorDia(bool valor);
    bool SalvarEvento() const { return m_salvarEvento; }
    void setSalvarEvento(bool valor) { m_salvarEvento = valor; }
    // Base of the event folders; empty: PathSalvar.
    const QString& PathEvento() const { return m_pathEvento; }
    void setPathEvento(const QString& valor) { m_pathEvento = valor.trimmed(); }
    const QList<TTagOrdenacaoPath>& OrdenacaoPath() const { return m_ordenacaoPath; }
    void setOrdenacaoPath(const QList<TTagOrdenacaoPath>& valor) { m_ordenacaoPath = valor; }

    // Each of these returns a folder that exists afterwards.
    QString GetPathSalvar() const;
    QString GetPathSchemas() const;
    // Composes base + levels in OrdenacaoPath order (filled from the switches
    // on first use) and creates it. Empty base: PathSalvar; empty model name:
    // the engine's; invalid date: today. A folder that cannot be created
    // goes through the engine's error path. Result without a trailing "/".
    QString GetPath(const QString& pastaBase, const QString& literal = {}, const QString& cnpj = {},
                    const QString& ie = {}, const QDate& data = {}, const QString& modelo = {});
    // Folder of events; with AdicionarLiteral one more level named after the
    // event kind (`tipoEvento`: "CCe", "Cancelamento", ...; letters and digits
    // only, anything else is refused through the engine's error path).
    QString GetPathEvento(const QString& tipoEvento, const QString& cnpj = {}, const QString& ie = {},
                          const QDate& data = {});

    // The program folder with a trailing "/" (defaults are placed under it).
    static QString PastaPrograma();
    // The schema folder of a published package ("SchemasCTe", ...): `pasta`,
    // or its subfolder of that package when it has one; with no `pasta`, the
    // package in "Schemas/" beside the program, where the build puts them.
    static QString PastaSchemasPacote(const QString& pasta, const QString& pacote);

protected:
    // Creates the folder with its parents; failures go through the engine's
    // error path.
    QString CriarPasta(const QString& pasta) const;

    TConfiguracoes& m_dono;

private:
    void preencherOrdenacao();

    QString m_pathSalvar;
    QString m_pathSchemas;
    QString m_iniServicos;
    bool m_salvar = true;
    bool m_adicionarLiteral = false;
    bool m_separarPorCNPJ = false;
    bool m_separarPorIE = false;
    bool m_separarPorModelo = false;
    bool m_separarPorAno = false;
    bool m_separarPorMes = false;
    bool m_separarPorDia = false;
    bool m_salvarEvento = false;
    QString m_pathEvento;
    QList<TTagOrdenacaoPath> m_ordenacaoPath;
};

class TRespTecConf
{
public:
    explicit TRespTecConf(TConfiguracoes& dono);
    virtual ~TRespTecConf() = default;
    TRespTecConf(const TRespTecConf&) = delete;
    TRespTecConf& operator=(const TRespTecConf&) = delete;

    int IdCSRT() const { return m_idCSRT; }
    void setIdCSRT(int valor) { m_idCSRT = valor; }
    // The CSRT is a secret shared with the tax authority: kept scrambled.
    QString CSRT() const { return m_csrt.texto(); }
    void setCSRT(const QString& valor) { m_csrt.definir(valor); }

protected:
    TConfiguracoes& m_dono;

private:
    int m_idCSRT = 0;
    SegredoEmbaralhado m_csrt;
};

class TConfiguracoes
{
public:
    // `owner` must be an engine ("Owner de TConfiguracoes deve ser do tipo
    // TDFeEngine" otherwise, as EngineError).
    explicit TConfiguracoes(QObject* owner);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    // Creates the five groups through the factories below, in the order
    // Geral, WebServices, Certificados, Arquivos, RespTec. The engine calls it
    // right after construction (virtual calls do not reach a derived class
    // from a constructor).
    void CriarGrupos();

    TDFeEngine& Owner() const { return *m_owner; }

    TGeralConf& Geral() { return *m_geral; }
    const TGeralConf& Geral() const { return *m_geral; }
    TWebServicesConf& WebServices() { return *m_webServices; }
    const TWebServicesConf& WebServices() const { return *m_webServices; }
    TCertificadosConf& Certificados() { return *m_certificados; }
    const TCertificadosConf& Certificados() const { return *m_certificados; }
    TArquivosConf& Arquivos() { return *m_arquivos; }
    const TArquivosConf& Arquivos() const { return *m_arquivos; }
    TRespTecConf& RespTec() { return *m_respTec; }
    const TRespTecConf& RespTec() const { return *m_respTec; }

    // INI section of the settings and resource name of the service table.
    virtual QString SecaoIni() const { return {}; }
    virtual QString RecursoServicos() const { return {}; }
    // Folder of the family's published schema package (ValidacaoSchema::PacoteSchemas).
    virtual QString PacoteSchemas() const { return {}; }

protected:
    virtual std::unique_ptr<TGeralConf> CreateGeralConf();
    virtual std::unique_ptr<TWebServicesConf> CreateWebServicesConf();
    virtual std::unique_ptr<TCertificadosConf> CreateCertificadosConf();
    virtual std::unique_ptr<TArquivosConf> CreateArquivosConf();
    virtual std::unique_ptr<TRespTecConf> CreateRespTecConf();

private:
    TDFeEngine* m_owner;
    std::unique_ptr<TGeralConf> m_geral;
    std::unique_ptr<TWebServicesConf> m_webServices;
    std::unique_ptr<TCertificadosConf> m_certificados;
    std::unique_ptr<TArquivosConf> m_arquivos;
    std::unique_ptr<TRespTecConf> m_respTec;
};
