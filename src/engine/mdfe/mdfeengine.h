#pragma once
// The MDF-e engine: the cargo manifest (model 58) on the same frame as the
// CT-e engine: settings, provider and web services.

#include "engine/common/configuracoes.h"
#include "engine/common/dfeengine.h"
#include "engine/mdfe/manifestos.h"

#include <QPointer>
#include <memory>

class TMDFeWebServices;
class TEventoMDFe;
class TMDFeEngine;
struct TMDFe;

// Failure raised by the MDF-e engine.
class MDFeEngineError : public EngineError
{
public:
    using EngineError::EngineError;
};

enum TStatusMDFe {
    stMDFeIdle,
    stMDFeStatusServico,
    stMDFeRecepcao,
    stMDFeRetRecepcao,
    stMDFeConsulta,
    stMDFeRecibo,
    stMDFeEmail,
    stMDFeEvento,
    stMDFeDistDFeInt,
    stMDFeEnvioWebService
};

// The MDF-e file group: the manifest folder and its switches.
class TArquivosConfMDFe : public TArquivosConf
{
public:
    using TArquivosConf::TArquivosConf;

    bool EmissaoPathMDFe() const { return m_emissaoPathMDFe; }
    void setEmissaoPathMDFe(bool valor) { m_emissaoPathMDFe = valor; }
    bool SalvarApenasMDFeProcessados() const { return m_salvarApenasMDFeProcessados; }
    void setSalvarApenasMDFeProcessados(bool valor) { m_salvarApenasMDFeProcessados = valor; }
    // Base of the manifest folders; empty: PathSalvar.
    const QString& PathMDFe() const { return m_pathMDFe; }
    void setPathMDFe(const QString& valor) { m_pathMDFe = valor.trimmed(); }

    // Folder of manifests, created when missing.
    QString GetPathMDFe(const QString& cnpj = {}, const QString& ie = {}, const QDate& data = {});

private:
    bool m_emissaoPathMDFe = false;
    bool m_salvarApenasMDFeProcessados = false;
    QString m_pathMDFe;
};

class TConfiguracoesMDFe : public TConfiguracoes
{
public:
    using TConfiguracoes::TConfiguracoes;

    TArquivosConfMDFe& Arquivos() { return static_cast<TArquivosConfMDFe&>(TConfiguracoes::Arquivos()); }
    const TArquivosConfMDFe& Arquivos() const
    {
        return static_cast<const TArquivosConfMDFe&>(TConfiguracoes::Arquivos());
    }

    QString SecaoIni() const override { return QStringLiteral("MDFe"); }
    QString RecursoServicos() const override { return QStringLiteral("MDFeServicos"); }
    QString PacoteSchemas() const override;

protected:
    std::unique_ptr<TArquivosConf> CreateArquivosConf() override
    {
        return std::make_unique<TArquivosConfMDFe>(*this);
    }
};

// What the engine needs of a DAMDFE printer. The link with the engine is
// two-way: setting either side sets the other, an old partner is unlinked
// first, and destroying either side clears it.
class DamdfePrinterBase : public QObject
{
    Q_OBJECT
public:
    explicit DamdfePrinterBase(QObject* parent = nullptr);
    ~DamdfePrinterBase() override;

    TMDFeEngine* MDFeEngine() const { return m_motor.data(); }
    void setMDFeEngine(TMDFeEngine* motor);

    // `mdfe` null: every manifest of the linked engine's list.
    virtual void ImprimirDAMDFe(const TMDFe* mdfe) = 0;
    virtual void ImprimirDAMDFePDF(const TMDFe* mdfe) = 0;
    // The engine's events with the first listed manifest.
    virtual void ImprimirEVENTO() = 0;
    virtual void ImprimirEVENTOPDF() = 0;

private:
    QPointer<TMDFeEngine> m_motor;
};

class TMDFeEngine : public TDFeEngine
{
    Q_OBJECT
public:
    explicit TMDFeEngine(QObject* parent = nullptr);
    ~TMDFeEngine() override;

    TConfiguracoesMDFe& Configuracoes()
    {
        return static_cast<TConfiguracoesMDFe&>(TDFeEngine::Configuracoes());
    }
    const TConfiguracoesMDFe& Configuracoes() const
    {
        return static_cast<const TConfiguracoesMDFe&>(TDFeEngine::Configuracoes());
    }
    TMDFeWebServices& WebServices() { return *m_webServices; }
    TManifestos& Manifestos() { return *m_manifestos; }
    // The event to send (filled by the program, completed by EnviarEvento).
    TEventoMDFe& EventoMDFe() { return *m_eventoMDFe; }
    const TManifestos& Manifestos() const { return *m_manifestos; }

    DamdfePrinterBase* DAMDFE() const { return m_damdfe.data(); }
    void setDAMDFE(DamdfePrinterBase* damdfe);

    TStatusMDFe Status() const { return m_status; }
    // Emits OnStatusChange only when the value changes.
    void setStatus(TStatusMDFe valor);

    QString GetNomeModeloDFe() const override { return QStringLiteral("MDFe"); }
    QString GetNameSpaceURI() const override { return QStringLiteral("http://www.portalfiscal.inf.br/mdfe"); }

    // Layout version of the manifests this engine issues.
    static constexpr double VersaoLayout = 3.00;

    static bool cStatConfirmado(int cStat) { return cStat == 100 || cStat == 150; }
    static bool cStatProcessado(int cStat)
    {
        return cStat == 100 || cStat == 110 || cStat == 150 || cStat == 301 || cStat == 302;
    }
    static bool cStatCancelado(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

    // Signs, validates and sends the single listed manifest synchronously;
    // refuses an empty list and more than one manifest before signing.
    // With `imprimir` and a linked printer every confirmed manifest is printed.
    bool Enviar(int lote, bool imprimir = false, bool sincrono = true);
    // Situation of `chave`, or of every listed manifest when it is empty.
    bool Consultar(const QString& chave = {});
    // "ERRO: Nenhum MDF-e Informado!" without a manifest.
    bool Cancelamento(const QString& justificativa, int lote = 0);
    // Completes and sends the single event of the list: sequence 0 becomes
    // 1, environment from the settings; with manifests loaded the key must be
    // one of theirs and key, CNPJ and the protocol of a cancellation or
    // closing are taken from it (the protocol from a situation query when
    // the manifest has none). An unsuccessful send raises its message.
    bool EnviarEvento(int idLote);
    // The open manifests of a CNPJ.
    bool ConsultarMDFeNaoEnc(const QString& cnpj);

    // The state's QR-code address from the service table + "chMDFe=" + key +
    // "&tpAmb=" + environment; in contingency also "&sign=" + the Base64
    // RSA-SHA1 signature of the key.
    QString GetURLQRCode(const TMDFe& mdfe);

    // Hand over to the linked printer ("Componente DAMDFE não associado.").
    void ImprimirEvento();
    void ImprimirEventoPDF();

Q_SIGNALS:
    void OnStatusChange(QObject* sender);

protected:
    std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override;
    [[noreturn]] void LancarErro(const QString& mensagem, const ContextoErro& contexto) const override;

private:
    std::unique_ptr<TManifestos> m_manifestos;
    std::unique_ptr<TEventoMDFe> m_eventoMDFe;
    std::unique_ptr<TMDFeWebServices> m_webServices;
    QPointer<DamdfePrinterBase> m_damdfe;
    TStatusMDFe m_status = stMDFeIdle;
};
