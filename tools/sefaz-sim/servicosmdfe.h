#pragma once
// The MDF-e 3.00 services that keep manifests: the synchronous reception,
// the situation query, events (cancellation, closing, driver inclusion) and
// the query of open manifests. What they decide is kept in BaseMDFe.

#include "tools/sefaz-sim/servicos.h"

Situacao ProcessarRecepcaoMDFe(Pedido& p);
Situacao ProcessarConsultaMDFe(Pedido& p);
Situacao ProcessarEventoMDFe(Pedido& p);
Situacao ProcessarNaoEncerrados(Pedido& p);
