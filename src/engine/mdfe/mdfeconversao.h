/*
 * Pairs each enumeration with the text codes that stand for it in the XML, which writers such as
 * the payment group obtain through EnumParaStr. An enumerator's C++ value is not its code:
 * cpOutros is 4 here and "99" in the XML, so never write the number itself. A new enumerator needs
 * a row in its table too. The enumerations are unscoped, and the prefixes keep their names from
 * clashing.
 */
#pragma once
// Enumerations of the MDF-e layout 3.00 and their code tables. Codes every
// family shares (emission type, environment, process, owner type, unit) are
// in conversaodfe.h.

#include "engine/dfe/conversaodfe.h"

// Codes start at "1" while the values start at 0: teTransportadora is 0 and is written "1".
enum TTpEmitenteMDFe { teTransportadora, teTranspCargaPropria, teTranspCTeGlobalizado };
// ttNenhum: tpTransp not informed.
enum TTransportadorMDFe { ttNenhum, ttETC, ttTAC, ttCTC };
// The modal group of the model has fields for the road modal only; the other values have just
// their codes.
enum TModalMDFe { mmRodoviario, mmAereo, mmAquaviario, mmFerroviario };
// trNaoAplicavel has a code of its own, "00", and is the default of a tractor vehicle.
enum TpcnTipoRodado { trNaoAplicavel, trTruck, trToco, trCavaloMecanico, trVAN, trUtilitario, trOutros };
enum TpcnTipoCarroceria { crNaoAplicavel, crAberta, crFechada, crGraneleira, crPortaContainer, crSider };
// respSeg: the issuer or the contractor of the service.
enum TRspSegMDFe { rmEmitente, rmContratante };
// The code is the position plus one, in two digits: caPerigosaConteinerizada has value 9 and code
// "10". Inserting a value in the middle breaks that pattern but not the table, which pairs by
// name.
enum TTipoCargaMDFe {
    caGranelSolido,
    caGranelLiquido,
    caFrigorificada,
    caConteinerizada,
    caCargaGeral,
    caNeogranel,
    caPerigosaGranelSolido,
    caPerigosaGranelLiquido,
    caPerigosaFrigorificada,
    caPerigosaConteinerizada,
    caPerigosaCargaGeral,
    caGranelPressurizada
};
// Decides whether instalments are written: only ipPrazo does.
enum TIndPagMDFe { ipVista, ipPrazo };
enum TCompPagMDFe { cpValePedagio, cpImpostos, cpDespesas, cpFrete, cpOutros };
// tvNenhum: tpValePed not informed.
enum TTipoValePedagio { tvNenhum, tvTAG, tvLeituraPlaca };

// Codes are text, so leading zeros count: "01" and "1" are different codes, and each table keeps
// the width its field uses.
OBRANTEL_TABELA_ENUM(TTpEmitenteMDFe, {teTransportadora, "1"}, {teTranspCargaPropria, "2"}, {teTranspCTeGlobalizado, "3"})
OBRANTEL_TABELA_ENUM(TTransportadorMDFe, {ttNenhum, ""}, {ttETC, "1"}, {ttTAC, "2"}, {ttCTC, "3"})
OBRANTEL_TABELA_ENUM(TModalMDFe, {mmRodoviario, "1"}, {mmAereo, "2"}, {mmAquaviario, "3"}, {mmFerroviario, "4"})
OBRANTEL_TABELA_ENUM(TpcnTipoRodado,
                     {trNaoAplicavel, "00"},
                     {trTruck, "01"},
                     {trToco, "02"},
                     {trCavaloMecanico, "03"},
                     {trVAN, "04"},
                     {trUtilitario, "05"},
                     {trOutros, "06"})
OBRANTEL_TABELA_ENUM(TpcnTipoCarroceria,
                     {crNaoAplicavel, "00"},
                     {crAberta, "01"},
                     {crFechada, "02"},
                     {crGraneleira, "03"},
                     {crPortaContainer, "04"},
                     {crSider, "05"})
OBRANTEL_TABELA_ENUM(TRspSegMDFe, {rmEmitente, "1"}, {rmContratante, "2"})
OBRANTEL_TABELA_ENUM(TTipoCargaMDFe,
                     {caGranelSolido, "01"},
                     {caGranelLiquido, "02"},
                     {caFrigorificada, "03"},
                     {caConteinerizada, "04"},
                     {caCargaGeral, "05"},
                     {caNeogranel, "06"},
                     {caPerigosaGranelSolido, "07"},
                     {caPerigosaGranelLiquido, "08"},
                     {caPerigosaFrigorificada, "09"},
                     {caPerigosaConteinerizada, "10"},
                     {caPerigosaCargaGeral, "11"},
                     {caGranelPressurizada, "12"})
OBRANTEL_TABELA_ENUM(TIndPagMDFe, {ipVista, "0"}, {ipPrazo, "1"})
OBRANTEL_TABELA_ENUM(TCompPagMDFe,
                     {cpValePedagio, "01"},
                     {cpImpostos, "02"},
                     {cpDespesas, "03"},
                     {cpFrete, "04"},
                     {cpOutros, "99"})
OBRANTEL_TABELA_ENUM(TTipoValePedagio, {tvNenhum, ""}, {tvTAG, "01"}, {tvLeituraPlaca, "04"})
