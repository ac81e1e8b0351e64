#pragma once
// The CT-e services that keep documents: lot reception and its receipt query
// and voiding (3.00), the synchronous receptions, the situation query and
// events; the version, schema folder and answer root come from the service's
// row. What they decide is kept in BaseCTe.

#include "tools/sefaz-sim/servicos.h"

Situacao ProcessarRecepcao(Pedido& p);
Situacao ProcessarRetRecepcao(Pedido& p);
QString RetornoRetRecepcao(const Pedido& p, const Situacao& situacao, bool aceito);
// One document sent on its own: the CT-e OS, the CT-e in layout 4.00.
Situacao ProcessarRecepcaoSincrona(Pedido& p);
QString RetornoRecepcaoSincrona(const Pedido& p, const Situacao& situacao, bool aceito);
Situacao ProcessarConsulta(Pedido& p);
Situacao ProcessarInutilizacao(Pedido& p);
QString RetornoInutilizacao(const Pedido& p, const Situacao& situacao, bool aceito);
Situacao ProcessarEvento(Pedido& p);
