#pragma once
// Paper output of the report layer for the desktop program: the printer, its
// dialog and the preview window (Qt PrintSupport). Installed at start-up, so
// every DACTE or DAMDFE printer of the windows prints on paper; the command
// line never links this.

#include "engine/print/dfereport.h"

#include <functional>

class QPrinter;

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
