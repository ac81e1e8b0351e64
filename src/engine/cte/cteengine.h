#pragma once
// The CT-e engine: one component for CT-e (model 57) and CT-e OS (model 67),
// chosen by Configuracoes.Geral.ModeloDF. Holds the settings, the document
// list and the processing status, and links a DACTE printer and a mail
// component.

#include "engine/cte/configuracoescte.h"
#include "engine/cte/conhecimentos.h"
#include "engine/common/dfeengine.h"

#include <QPointer>

class TCTe;
class TCTeEngine;
class TWebServices;
class TEventoCTe;
struct RespostaInutilizacaoCTe;

// Failure raised by the CT-e engine.
class CTeEngineError : public EngineError
{
public:
    using EngineError::EngineError;
};

enum TStatusCTe {
    stCTeIdle,
    stCTeStatusServico,
    stCTeRecepcao,
    stCTeRetRecepcao,
    stCTeConsulta,
    stCTeCancelamento,
    stCTeInutilizacao,
    stCTeRecibo,
    stCTeCadastro,
    stCTeEmail,
    stCTeCCe,
    stCTeEvento,
    stCTeDistDFeInt,
    stCTeEnvioWebService
};

// What the engine needs of a DACTE printer. The link with the engine is
// two-way: setting either side sets the other, an old partner is unlinked
// first, and destroying either side clears it.
class DactePrinterBase : public QObject
{
    Q_OBJECT
public:
    explicit DactePrinterBase(QObject* parent = nullptr);
    ~DactePrinterBase() override;

    TCTeEngine* CTeEngine() const { return m_motor.data(); }
    void setCTeEngine(TCTeEngine* motor);

    TpcnTipoImpressao TipoDACTE() const { return m_tipoDACTE; }
    void setTipoDACTE(TpcnTipoImpressao valor) { m_tipoDACTE = valor; }

    // `cte` null: every document of the linked engine's list.
    virtual void ImprimirDACTE(TCTe* cte) = 0;
    virtual void ImprimirDACTEPDF(TCTe* cte) = 0;
    virtual void ImprimirEVENTO() = 0;
    virtual void ImprimirEVENTOPDF() = 0;
    // The voiding as the service answered it, with what was voided.
    virtual void ImprimirINUTILIZACAO(const RespostaInutilizacaoCTe& inutilizacao) = 0;
    virtual void ImprimirINUTILIZACAOPDF(const RespostaInutilizacaoCTe& inutilizacao) = 0;

private:
    QPointer<TCTeEngine> m_motor;
    TpcnTipoImpressao m_tipoDACTE = tiRetrato;
};

class TCTeEngine : public TDFeEngine
{
    Q_OBJECT
public:
    explicit TCTeEngine(QObject* parent = nullptr);
    ~TCTeEngine() override;

    TConfiguracoesCTe& Configuracoes() { return static_cast<TConfiguracoesCTe&>(TDFeEngine::Configuracoes()); }
    const TConfiguracoesCTe& Configuracoes() const
    {
        return static_cast<const TConfiguracoesCTe&>(TDFeEngine::Configuracoes());
    }
    TWebServices& WebServices() { return *m_webServices; }
    // The events to send (filled by the program, completed by EnviarEvento).
    TEventoCTe& EventoCTe() { return *m_eventoCTe; }
    TConhecimentos& Conhecimentos() { return *m_conhecimentos; }
    const TConhecimentos& Conhecimentos() const { return *m_conhecimentos; }

    DactePrinterBase* DACTE() const { return m_dacte.data(); }
    void setDACTE(DactePrinterBase* dacte);

    TStatusCTe Status() const { return m_status; }
    // Emits OnStatusChange only when the value changes.
    void setStatus(TStatusCTe valor);

    // "CTe", "GTVe", "CTeOS" or "CTeSimp" after ModeloDF.
    QString GetNomeModeloDFe() const override;
    QString GetNameSpaceURI() const override;

    // Checks the list ("ERRO: Nenhum CT-e adicionado ao Lote", at most 1
    // document when synchronous, 50 otherwise) before anything is signed.
    bool Enviar(int lote, bool imprimir = true, bool sincrono = false);
    // Layout 4.00 has no lot: every CT-e is sent on its own, synchronously.
    bool EnvioSempreSincrono() const { return Configuracoes().Geral().VersaoDF() >= ve400; }
    // "ERRO: Nenhum CT-e ou Chave Informada!" without a key and documents.
    bool Consultar(const QString& chave = {}, bool extrairEventos = false);
    // "ERRO: Nenhum CT-e Informado!" on an empty list.
    bool Cancelamento(const QString& justificativa, int lote = 0);
    // Completes the event list (sequence 0 becomes 1; key, CNPJ and, for a
    // cancellation, the protocol from the loaded document when the event
    // lacks them) and sends it; an unsuccessful send raises its message.
    bool EnviarEvento(int idLote);
    bool Inutilizar(const QString& cnpj, const QString& justificativa, int ano, int serie, int numeroInicial,
                    int numeroFinal);
    // Hand over to the linked printer ("Componente DACTE não associado."); a
    // voiding printed is the last one this engine sent.
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();
    // Holds stCTeEmail while it runs.
    void EnviarEmail(const MensagemEmail& mensagem) override;
    // The state's QR-code address from the service table + "chCTe=" + key +
    // "&tpAmb=" + environment; in EPEC/FS-DA contingency also "&sign=" + the
    // Base64 RSA-SHA1 signature of the key.
    QString GetURLQRCode(const TCTe& cte);

    static bool cStatConfirmado(int cStat) { return cStat == 100 || cStat == 150; }
    static bool cStatProcessado(int cStat) { return cStatConfirmado(cStat); }
    static bool cStatCancelado(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

    // Raises "Componente DACTE não associado." through the error path when no
    // printer is linked; false then (when the handler took the error).
    bool ExigirDACTE();

Q_SIGNALS:
    void OnStatusChange(QObject* sender);

protected:
    std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override;
    [[noreturn]] void LancarErro(const QString& mensagem, const ContextoErro& contexto) const override;

private:
    std::unique_ptr<TConhecimentos> m_conhecimentos;
    std::unique_ptr<TWebServices> m_webServices;
    std::unique_ptr<TEventoCTe> m_eventoCTe;
    QPointer<DactePrinterBase> m_dacte;
    TStatusCTe m_status = stCTeIdle;
};
