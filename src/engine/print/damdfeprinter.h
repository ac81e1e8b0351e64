#pragma once
// The DAMDFE printer: the built-in DAMDFE form (portrait A4) and the event
// form, printed, previewed through a hook or exported as PDF.

#include "engine/print/dfereport.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/print/relatoriopreparado.h"

#include <QIODevice>
#include <functional>

class TDAMDFEPrinter : public DamdfePrinterBase, public TDFeReport
{
    Q_OBJECT
public:
    explicit TDAMDFEPrinter(QObject* parent = nullptr);

    // Print as cancelled / as closed (the program knows it from its rows).
    bool MDFeCancelada() const { return m_mdfeCancelada; }
    void setMDFeCancelada(bool valor) { m_mdfeCancelada = valor; }
    bool MDFeEncerrado() const { return m_mdfeEncerrado; }
    void setMDFeEncerrado(bool valor) { m_mdfeEncerrado = valor; }


    // `mdfe` null: every manifest of the linked engine, in one run.
    void ImprimirDAMDFe(const TMDFe* mdfe) override;
    // One file per manifest (NomeDocumento or key digits + "-mdfe.pdf").
    void ImprimirDAMDFePDF(const TMDFe* mdfe) override;
    // The same PDF written into `stream` ("AStream precisa estar definido").
    void ImprimirDAMDFePDF(QIODevice* stream, const TMDFe* mdfe);
    // The engine's events (one page each) with its first manifest.
    void ImprimirEVENTO() override;
    void ImprimirEVENTOPDF() override;
    void ImprimirEVENTOPDF(QIODevice* stream);

    // The laid-out pages, for previews and checks.
    RelatorioPreparado PrepararDAMDFe(const TMDFe* mdfe);
    RelatorioPreparado PrepararEventos();

    // "DAMDFe - MDFe nº " + number; keywords with number, date and CNPJ.
    PropriedadesPdf PropriedadesDAMDFe(const TMDFe& mdfe) const;

private:
    QList<const TMDFe*> Manifestos(const TMDFe* mdfe) const;
    ModeloRelatorio Modelo(const QString& recurso) const;
    void Imprimir(const RelatorioPreparado& relatorio);
    void GravarPdf(const RelatorioPreparado& relatorio, const PropriedadesPdf& propriedades, QIODevice* stream);
    QString NomePdfEvento() const;
    // With UsaSeparadorPathPDF and an engine: the engine's document folder
    // levels (CNPJ, IE, model, date) below the PDF folder.
    QString SubpastaPdf(const TMDFe& mdfe) const;
    // To the PDF folder (stream null) or into `stream`.
    void GravarEventos(QIODevice* stream);

    bool m_mdfeCancelada = false;
    bool m_mdfeEncerrado = false;
};
