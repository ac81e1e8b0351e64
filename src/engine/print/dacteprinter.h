#pragma once
// The DACTE printer: fills the named datasets of a CT-e / CT-e OS, of its
// events or of a voiding answer and runs a template of our report layer
// (docs/relatorios.md), to a printer or to a PDF file.

#include "engine/cte/cteengine.h"
#include "engine/print/dfereport.h"
#include "engine/print/relatoriopreparado.h"

#include <QDate>

#include <functional>

class TDACTEPrinter : public DactePrinterBase, public TDFeReport
{
    Q_OBJECT
public:
    explicit TDACTEPrinter(QObject* parent = nullptr);
    ~TDACTEPrinter() override;

    // Templates: a setting ending in ".fr3" (any case) names a file, any
    // other text is the template itself.
    QString FastFile() const { return m_fastFile; }
    void setFastFile(const QString& valor) { m_fastFile = valor; }
    QString FastFileEvento() const { return m_fastFileEvento; }
    void setFastFileEvento(const QString& valor) { m_fastFileEvento = valor; }
    // Always a file name.
    QString FastFileInutilizacao() const { return m_fastFileInutilizacao; }
    void setFastFileInutilizacao(const QString& valor) { m_fastFileInutilizacao = valor; }
    // Multiplies the thickness of every line, box and frame of the template.
    double EspessuraBorda() const { return m_espessuraBorda; }
    void setEspessuraBorda(double valor) { m_espessuraBorda = valor; }

    QString TamanhoPapel() const { return m_tamanhoPapel; }
    void setTamanhoPapel(const QString& valor) { m_tamanhoPapel = valor; }
    // Authorisation protocol printed instead of the document's.
    QString Protocolo() const { return m_protocolo; }
    void setProtocolo(const QString& valor) { m_protocolo = valor; }
    bool Cancelada() const { return m_cancelada; }
    void setCancelada(bool valor) { m_cancelada = valor; }
    bool ExibeResumoCanhoto() const { return m_exibeResumoCanhoto; }
    void setExibeResumoCanhoto(bool valor) { m_exibeResumoCanhoto = valor; }
    // 0, 1 or 2: where the receipt stub goes.
    int PosCanhoto() const { return m_posCanhoto; }
    void setPosCanhoto(int valor) { m_posCanhoto = valor; }
    int PosCanhotoLayout() const { return m_posCanhotoLayout; }
    void setPosCanhotoLayout(int valor) { m_posCanhotoLayout = valor; }
    bool ImprimeDescPorc() const { return m_imprimeDescPorc; }
    void setImprimeDescPorc(bool valor) { m_imprimeDescPorc = valor; }
    bool ImprimirHoraSaida() const { return m_imprimirHoraSaida; }
    void setImprimirHoraSaida(bool valor) { m_imprimirHoraSaida = valor; }
    QString ImprimirHoraSaida_Hora() const { return m_imprimirHoraSaidaHora; }
    void setImprimirHoraSaida_Hora(const QString& valor) { m_imprimirHoraSaidaHora = valor; }
    // When set, every PDF written is also filed, under the same name, in the
    // folder this gives for the document's model and date (the folder is
    // created). The program points it at its month folders.
    std::function<QString(int modelo, const QDate& data)> PastaMensalPDF;

    bool EPECEnviado() const { return m_epecEnviado; }
    void setEPECEnviado(bool valor) { m_epecEnviado = valor; }


    // `cte` null: every document of the linked engine, in one report.
    void ImprimirDACTE(TCTe* cte) override;
    void ImprimirDACTEPDF(TCTe* cte) override;
    void ImprimirEVENTO() override;
    void ImprimirEVENTOPDF() override;
    void ImprimirINUTILIZACAO(const RespostaInutilizacaoCTe& inutilizacao) override;
    void ImprimirINUTILIZACAOPDF(const RespostaInutilizacaoCTe& inutilizacao) override;

    bool PrepareReport(TCTe* cte = nullptr);
    bool PrepareReportEvento();
    bool PrepareReportInutilizacao(const RespostaInutilizacaoCTe& inutilizacao);
    // The prepared report, or null when the matching template setting is empty.
    const RelatorioPreparado* GetPreparedReport(TCTe* cte = nullptr);
    const RelatorioPreparado* GetPreparedReportEvento();
    const RelatorioPreparado* GetPreparedReportInutilizacao(const RespostaInutilizacaoCTe& inutilizacao);

    // The datasets of the last document or event loaded (for the tests and
    // for templates run elsewhere).
    const DadosRelatorio& Dados() const { return m_dados; }
    const RelatorioPreparado& Preparado() const { return m_preparado; }

private:
    enum class Tipo { Documento, Evento, Inutilizacao };

    ModeloRelatorio CarregarModelo(Tipo tipo) const;
    // Adds the template run of the data loaded, after the template hooks.
    void Acrescentar(ModeloRelatorio modelo);
    void CarregarDocumento(const TCTe& cte);
    void CarregarIdentificacao(const TCTe& c);
    void CarregarParametros(const TCTe& c, const QString& nomeTomador);
    void GravarPdf(const QString& nomePadrao, const QString& titulo, int modelo, const QDate& data,
                   const QString& subpasta = {});
    QString IdInutilizacao(const RespostaInutilizacaoCTe& inut) const;
    TCTeEngine& Motor() const;

    QString m_fastFile;
    QString m_fastFileEvento;
    QString m_fastFileInutilizacao;
    double m_espessuraBorda = 1;
    QString m_tamanhoPapel;
    QString m_protocolo;
    bool m_cancelada = false;
    bool m_exibeResumoCanhoto = false;
    int m_posCanhoto = 0;
    int m_posCanhotoLayout = 0;
    bool m_imprimeDescPorc = false;
    bool m_imprimirHoraSaida = false;
    QString m_imprimirHoraSaidaHora;
    bool m_epecEnviado = false;

    DadosRelatorio m_dados;
    RelatorioPreparado m_preparado;
    // Of the last document or event loaded: drives the template hooks.
    QString m_qrCode;
    bool m_lotacao = false;
    TpcteModal m_modal = mdRodoviario;
    int m_tipoEvento = -1;
};
