#pragma once
// Paper output of the report layer for the desktop program: the printer, its
// dialog and the preview window (Qt PrintSupport). Installed at start-up, so
// every DACTE or DAMDFE printer of the windows prints on paper; the command
// line never links this.

#include "engine/print/dfereport.h"

#include <QPrintPreviewDialog>

#include <functional>

class QPrinter;

// Qt's preview (zoom, pages, page set-up, the printer dialog behind "print")
// with one more action: "Salvar PDF", the same pages written to a file.
class TfrmVisualizacao : public QPrintPreviewDialog
{
    Q_OBJECT
public:
    explicit TfrmVisualizacao(const RelatorioPreparado& relatorio, QWidget* parent = nullptr);

    // Asks where to save; the file dialog by default, replaceable in tests.
    // Empty: cancelled.
    std::function<QString()> EscolherArquivo;

    QAction* acaoSalvarPdf() const { return m_salvarPdf; }

public slots:
    // Writes the PDF durably; a failure is told, the old file stays.
    void salvarPdf();

private:
    const RelatorioPreparado& m_relatorio;
    QAction* m_salvarPdf = nullptr;
};

namespace ImpressaoPapel {

// Adjusts the printer before printing; false cancels.
using Configurar = std::function<bool(QPrinter&)>;

// The system's printer dialog.
bool DialogoImpressora(QPrinter& impressora);

// Prints on the printer of `pedido`; with escolherImpressora, `configurar`
// (the printer dialog by default) may change it or cancel (false).
bool Imprimir(const RelatorioPreparado& relatorio, const PedidoImpressora& pedido,
              const Configurar& configurar = DialogoImpressora);

// The preview window, with its own print button.
void Visualizar(const RelatorioPreparado& relatorio);

// Makes the two above the output of every printer created from now on.
void Instalar();

} // namespace ImpressaoPapel
