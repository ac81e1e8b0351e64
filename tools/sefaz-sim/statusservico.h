#pragma once
// Service status (CT-e 3.00 and 4.00, MDF-e 3.00): "107 Serviço em Operação".

#include "tools/sefaz-sim/servicos.h"

Situacao ProcessarStatus(Pedido& p);
// retConsStatServCte / retConsStatServCTe / retConsStatServMDFe; tMed only
// when the request was accepted.
QString RetornoStatus(const Pedido& p, const Situacao& situacao, bool aceito);
