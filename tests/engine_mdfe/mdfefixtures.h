#pragma once
// A manifest built in code for the MDF-e writer and reader tests: every group
// the MDF-e builder fills (road modal with CIOT, toll vouchers, contractor,
// payments, owner, drivers and trailers; documents, insurance, predominant
// product, totals, seals) plus technical responsible and downloaders.

#include "engine/mdfe/mdfe.h"
#include "engine/mdfe/mdfexmlwriter.h"

#include <QString>
#include <QStringList>

namespace MDFeFixtures {

inline const QString kCnpjEmitente = QStringLiteral("11222333000181");
inline const QString kCnpjContratante = QStringLiteral("12345678000195");
inline const QString kCnpjSeguradora = QStringLiteral("98765432000198");
inline const QString kCnpjFornecedora = QStringLiteral("45678912000155");
inline const QString kCnpjRespTec = QStringLiteral("15975348000171");
inline const QString kCpfCondutor = QStringLiteral("11144477735");
inline const QString kCpfProprietario = QStringLiteral("98765432100");
inline const QString kChaveNFe1 = QStringLiteral("35250111222333000181550010000001231000000012");
inline const QString kChaveNFe2 = QStringLiteral("35250111222333000181550010000001241000000028");
inline const QString kChaveCTe1 = QStringLiteral("35241211222333000181570010000001001000000109");
// The key of MDFeCompleto(): SP, January 2025, the issuer, model 58, series 1,
// number 25, normal emission, numeric code 10203040 and its check digit.
inline const QString kChaveCompleto = QStringLiteral("35250111222333000181580010000000251102030409");

OpcoesXmlMDFe Opcoes();

TMDFe MDFeCompleto();

// What signing adds: signature values and the QR code (infMDFe.Id first).
void SimularAssinatura(TMDFe& mdfe);

// Authorisation protocol (makes the writer wrap the document in mdfeProc).
void SimularAutorizacao(TMDFe& mdfe);

// Generates, signs (simulated) and generates again; returns the final XML.
QString GerarAssinado(TMDFe& mdfe, const OpcoesXmlMDFe& opcoes, QStringList* alertas = nullptr);

// Schema file in the published MDF-e schema folder.
QString Esquema(const QString& arquivo);

} // namespace MDFeFixtures
