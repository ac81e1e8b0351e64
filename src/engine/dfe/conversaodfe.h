#pragma once
// Code tables every document family shares (the table machinery and the
// emission-type and environment tables are in tabelaenum.h), and the states'
// legal time.

#include "engine/common/tabelaenum.h"

#include <QString>

enum TpcnProcessoEmissao { peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco };
enum TIndicador { tiSim, tiNao };
enum TpcteTipoProprietario { tpTACAgregado, tpTACIndependente, tpOutros };
// cUnid of infQ (CT-e) and of the MDF-e totals; the published table runs from
// "00" (m3) to "05" (MMBTU).
enum TUnidMed { uM3, uKG, uTON, uUNIDADE, uLITROS, uMMBTU };

// When the writer emits the signature element.
enum TpcnTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };

OBRANTEL_TABELA_ENUM(TpcnProcessoEmissao,
                     {peAplicativoContribuinte, "0"},
                     {peAvulsaFisco, "1"},
                     {peAvulsaContribuinte, "2"},
                     {peContribuinteAplicativoFisco, "3"})
OBRANTEL_TABELA_ENUM(TIndicador, {tiSim, "1"}, {tiNao, "0"})
OBRANTEL_TABELA_ENUM(TpcteTipoProprietario, {tpTACAgregado, "0"}, {tpTACIndependente, "1"}, {tpOutros, "2"})
OBRANTEL_TABELA_ENUM(TUnidMed,
                     {uM3, "00"},
                     {uKG, "01"},
                     {uTON, "02"},
                     {uUNIDADE, "03"},
                     {uLITROS, "04"},
                     {uMMBTU, "05"})

namespace DFeConversao {

// UTC offset in seconds of a state's legal time (no daylight saving since 2019).
int OffsetUF(const QString& uf);

} // namespace DFeConversao
