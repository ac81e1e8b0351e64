#pragma once
// Documents built in code for the CT-e writer tests and benchmark: a CT-e
// (model 57, road) and a CT-e OS (model 67) with every group the builders fill.

#include "engine/cte/cte.h"
#include "engine/cte/ctexmlwriter.h"

namespace CTeFixtures {

// Valid identification numbers (check digits right).
inline const QString kCnpjEmitente = QStringLiteral("11222333000181");
inline const QString kCnpjRemetente = QStringLiteral("12345678000195");
inline const QString kCnpjRecebedor = QStringLiteral("98765432000198");
inline const QString kCnpjDestinatario = QStringLiteral("45678912000155");
inline const QString kCnpjTomador = QStringLiteral("74185296000107");
inline const QString kCnpjRespTec = QStringLiteral("15975348000171");
inline const QString kCnpjDocAnt = QStringLiteral("32165498000139");
inline const QString kCpfExpedidor = QStringLiteral("11144477735");
inline const QString kCpfDocAnt = QStringLiteral("12345678909");
inline const QString kCpfAutXml = QStringLiteral("52998224725");
inline const QString kCpfProprietario = QStringLiteral("98765432100");
// 44-digit keys with a right check digit.
inline const QString kChaveNFe1 = QStringLiteral("35250111222333000181550010000001231000000012");
inline const QString kChaveNFe2 = QStringLiteral("35250111222333000181550010000001241000000028");
inline const QString kChaveNFe3 = QStringLiteral("41250198765432000196550010000045671000000036");
inline const QString kChaveCTe1 = QStringLiteral("35241211222333000181570010000001001000000109");
inline const QString kChaveCTe2 = QStringLiteral("35241211222333000181570010000001011000000114");

// Writer options of the tests: layout `versao`, a CSRT.
OpcoesXmlCTe Opcoes(TVersaoCTe versao, TModeloCTe modelo = moCTe);

// Full CT-e: all parties, taker of kind 4, components, ICMS 00, cargo with
// three quantities, NF-e keys (with cargo and transport units), previous
// documents (paper and electronic), new vehicles, billing, observations,
// authorised downloaders, technical responsible; the road modal with an
// order of collection; layout-2.00-only content (vehicles, drivers, toll
// vouchers, dangerous goods, insurance) is filled as well.
TCTe CTeCompleto(TVersaoCTe versao);

// Full CT-e OS: passenger transport with taker, route states, referenced
// documents, insurance, federal taxes and the road OS modal with vehicle,
// owner and chartering.
TCTe CTeOSCompleto(TVersaoCTe versao);

// What signing adds to a generated model: signature values and the QR code
// (infCTe.Id must be computed first).
void SimularAssinatura(TCTe& cte);

// Authorisation protocol (makes the writer wrap the document).
void SimularAutorizacao(TCTe& cte);

// The full CT-e of `versao` as the program sends it to be signed: its key and
// QR code filled, no signature. A `numero` gives it a number, and so a key,
// of its own.
QString XmlParaAssinar(TVersaoCTe versao, int numero = 0);

// Generates, signs (simulated) and generates again; returns the final XML.
QString GerarAssinado(TCTe& cte, const OpcoesXmlCTe& opcoes, QStringList* alertas = nullptr);

} // namespace CTeFixtures
