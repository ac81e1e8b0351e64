#pragma once
// The CT-e 3.00 services that keep documents: lot reception and its receipt
// query, the synchronous CT-e OS reception, the situation query, voiding and
// events. What they decide is kept in BaseCTe.

#include "servicos.h"

Situacao ProcessarRecepcao(Pedido& p);
QString RetornoRecepcao(const Pedido& p, const Situacao& situacao, bool aceito);
Situacao ProcessarRetRecepcao(Pedido& p);
QString RetornoRetRecepcao(const Pedido& p, const Situacao& situacao, bool aceito);
Situacao ProcessarRecepcaoOS(Pedido& p);
QString RetornoRecepcaoOS(const Pedido& p, const Situacao& situacao, bool aceito);
Situacao ProcessarConsulta(Pedido& p);
QString RetornoConsulta(const Pedido& p, const Situacao& situacao, bool aceito);
Situacao ProcessarInutilizacao(Pedido& p);
QString RetornoInutilizacao(const Pedido& p, const Situacao& situacao, bool aceito);
Situacao ProcessarEvento(Pedido& p);
QString RetornoEvento(const Pedido& p, const Situacao& situacao, bool aceito);
