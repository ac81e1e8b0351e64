/*
 * Gives the report layer its paper output through Qt's printer classes. Instalar registers a
 * preview and a printing callback, and both end in the report's own Renderizar. Printer name and
 * copies are set before the dialog, which may still change them.
 */
#include "dataui/impressaopapel.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

bool ImpressaoPapel::DialogoImpressora(QPrinter& impressora)
{
    QPrintDialog dialogo(&impressora);
    return dialogo.exec() == QDialog::Accepted;
}

bool ImpressaoPapel::Imprimir(const RelatorioPreparado& relatorio, const PedidoImpressora& pedido,
                              const Configurar& configurar)
{
    QPrinter impressora(QPrinter::HighResolution);
    if (!pedido.impressora.isEmpty())
        impressora.setPrinterName(pedido.impressora);
    impressora.setCopyCount(pedido.copias);
    if (pedido.escolherImpressora && configurar && !configurar(impressora))
        return false;
    relatorio.Renderizar(impressora);
    return true;
}

void ImpressaoPapel::Visualizar(const RelatorioPreparado& relatorio)
{
    QPrintPreviewDialog previa;
    // Capturing the report by reference works because exec() returns after the window has closed.
    QObject::connect(&previa, &QPrintPreviewDialog::paintRequested, &previa,
                     [&relatorio](QPrinter* impressora) { relatorio.Renderizar(*impressora); });
    previa.exec();
}

void ImpressaoPapel::Instalar()
{
    InstalarSaidaImpressao({&ImpressaoPapel::Visualizar, [](const RelatorioPreparado& relatorio,
                                                            const PedidoImpressora& pedido) {
                                // A plain pointer to Imprimir would lose its default argument;
                                // this call supplies the printer dialog.
                                return ImpressaoPapel::Imprimir(relatorio, pedido);
                            }});
}
