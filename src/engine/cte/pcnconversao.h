/*
 * Pairs the enumerators the engine works with and the text codes the XML carries, then declares
 * the few conversions that need numbers instead of text. Readers such as those of the event
 * answers turn element text into an enumerator with StrParaEnum. An enumerator's numeric value is
 * just its position in the declaration and often differs from its code, so conversions go through
 * the tables and not through casts. The enums are unscoped, so their names share the global
 * namespace with those of the included headers and must not clash.
 */
#pragma once
// Enumerations of the CT-e layout and their code tables (the table machinery
// and the emission-type and environment tables are in tabelaenum.h, the codes
// every family shares in conversaodfe.h).

#include "engine/common/tabelaenum.h"
#include "engine/dfe/conversaodfe.h"

#include <QString>

#include <utility>

// Layout version and document model of the CT-e engine settings.
enum TVersaoCTe { ve200, ve300, ve400 };
// moCTe and moCTeSimp both have code 57, in the table and in ModeloParaCodigo, so the number alone
// cannot tell them apart; keep the enumerator where the difference matters.
enum TModeloCTe { moCTe, moGTVe, moCTeOS, moCTeSimp };

// Positions and codes coincide here, "0" to "6". An enumerator inserted in the middle would break
// that match, though not the table.
enum TpcteTipoCTe { tcNormal, tcComplemento, tcAnulacao, tcSubstituto, tcGTVe, tcCTeSimp, tcSubstCTeSimpl };
// The codes skip "5": tsMultimodal is 4 with code "4", but tsTranspPessoas is 5 with code "6" and
// tsGTV is 8 with code "9". Casting a code to this enum would pick the wrong service from there
// on.
enum TpcteTipoServico {
    tsNormal,
    tsSubcontratacao,
    tsRedespacho,
    tsIntermediario,
    tsMultimodal,
    tsTranspPessoas,
    tsTranspValores,
    tsExcessoBagagem,
    tsGTV
};
enum TpcteTomador { tmRemetente, tmExpedidor, tmRecebedor, tmDestinatario, tmOutros };
// Yes comes first: rtSim is 0 and rtNao is 1, so using the value as a boolean reads it backwards.
enum TpcteRetira { rtSim, rtNao };
enum TpcteFormaPagamento { fpPago, fpAPagar, fpOutros };
// Here no is 0 and yes is 1, the reverse of TpcteRetira.
enum TpcteLotacao { ltNao, ltSim };
// The codes are the initials of the Portuguese names, so east is "L" and west is "O".
enum TpcteDirecao { drNorte, drLeste, drSul, drOeste };
// tdNaoInformado has code "-1" but the value 5, being declared last; compare with the name, not
// with a negative number. It is distinct from tdSemData, whose code is "0".
enum TpcteTipoDataPeriodo { tdSemData, tdNaData, tdAteData, tdApartirData, tdNoPeriodo, tdNaoInformado };
// Laid out like TpcteTipoDataPeriodo: thNaoInformado is 5 with code "-1", and thSemHorario is 0
// with code "0".
enum TpcteTipoHorarioIntervalo { thSemHorario, thNoHorario, thAteHorario, thApartirHorario, thNoIntervalo, thNaoInformado };
// Codes have two digits and follow the position up to daBL, 13 and "13"; daOutros then breaks the
// run, 14 with code "99".
enum TpcteTipoDocumentoAnterior {
    daCTRC,
    daCTAC,
    daACT,
    daNF7,
    daNF27,
    daCAN,
    daCTMC,
    daATRE,
    daDTA,
    daCAI,
    daCCPI,
    daCA,
    daTIF,
    daBL,
    daOutros
};
enum TpcteTipoPropriedade { tpProprio, tpTerceiro };
enum TpcteTipoVeiculo { tvTracao, tvReboque };
enum TpcteRspSeg { rsRemetente, rsExpedidor, rsRecebedor, rsDestinatario, rsEmitenteCTe, rsTomadorServico };

// Each value is one below its code: mdRodoviario is 0 with "01", mdMultimodal is 5 with "06". A
// zero-initialised variable therefore means road transport.
enum TpcteModal { mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal };
// The prefix is shared with TIndicador of conversaodfe.h (tiSim, tiNao), so a new name here has to
// be checked against that enum too.
enum TpcnTipoImpressao { tiSemGeracao, tiRetrato, tiPaisagem };
// The third code jumps: inNaoContribuinte is 2 with code "9".
enum TpcteIndIEToma { inContribuinte, inIsento, inNaoContribuinte };
// ICMS situation. The "other state" and Simples Nacional groups carry CST 90
// in the layout, so their code is "90" too and "90" reads back as cst90.
enum TpcnCSTIcms { cst00, cst20, cst40, cst41, cst51, cst60, cst90, cstICMSOutraUF, cstICMSSN };
enum TpcteModeloNF { moNF011AAvulsa, moNFProdutor };
// Shares its prefix with TpcteTipoDataPeriodo. tdOutros and tdNoPeriodo are both 4, so a
// comparison that mixes the two enums can come out true.
enum TpcteTipoDocumento { tdDeclaracao, tdDutoviario, tdCFeSAT, tdNFCe, tdOutros };
// Values start at 0 and codes at "1", so ucOutros is 3 with code "4".
enum TpcnUnidCarga { ucContainer, ucULD, ucPallet, ucOutros };
// Offset by one like TpcnUnidCarga: utOutros is 6 with code "7".
enum TpcnUnidTransp { utRodoTracao, utRodoReboque, utNavio, utBalsa, utAeronave, utVagao, utOutros };
enum TpcteTipoNavegacao { tnInterior, tnCabotagem };
// tfNenhum: no chartering group.
enum TpcteTipoFretamento { tfNenhum, tfEventual, tfContinuo };
// Tax regime of the issuer (layout 4.00); crtNenhum: not informed.
enum TpcnCRT { crtNenhum, crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI };

// A new enumerator needs a row here besides its declaration. Where rows of one table repeat a
// text, as "57" does for the models, reading that text back cannot yield both enumerators.
OBRANTEL_TABELA_ENUM(TVersaoCTe, {ve200, "2.00"}, {ve300, "3.00"}, {ve400, "4.00"})
OBRANTEL_TABELA_ENUM(TModeloCTe, {moCTe, "57"}, {moGTVe, "64"}, {moCTeOS, "67"}, {moCTeSimp, "57"})
OBRANTEL_TABELA_ENUM(TpcteTipoCTe,
                     {tcNormal, "0"},
                     {tcComplemento, "1"},
                     {tcAnulacao, "2"},
                     {tcSubstituto, "3"},
                     {tcGTVe, "4"},
                     {tcCTeSimp, "5"},
                     {tcSubstCTeSimpl, "6"})
OBRANTEL_TABELA_ENUM(TpcteTipoServico,
                     {tsNormal, "0"},
                     {tsSubcontratacao, "1"},
                     {tsRedespacho, "2"},
                     {tsIntermediario, "3"},
                     {tsMultimodal, "4"},
                     {tsTranspPessoas, "6"},
                     {tsTranspValores, "7"},
                     {tsExcessoBagagem, "8"},
                     {tsGTV, "9"})
OBRANTEL_TABELA_ENUM(TpcteTomador,
                     {tmRemetente, "0"},
                     {tmExpedidor, "1"},
                     {tmRecebedor, "2"},
                     {tmDestinatario, "3"},
                     {tmOutros, "4"})
OBRANTEL_TABELA_ENUM(TpcteRetira, {rtSim, "0"}, {rtNao, "1"})
OBRANTEL_TABELA_ENUM(TpcteFormaPagamento, {fpPago, "0"}, {fpAPagar, "1"}, {fpOutros, "2"})
OBRANTEL_TABELA_ENUM(TpcteLotacao, {ltNao, "0"}, {ltSim, "1"})
OBRANTEL_TABELA_ENUM(TpcteDirecao, {drNorte, "N"}, {drLeste, "L"}, {drSul, "S"}, {drOeste, "O"})
OBRANTEL_TABELA_ENUM(TpcteTipoDataPeriodo,
                     {tdSemData, "0"},
                     {tdNaData, "1"},
                     {tdAteData, "2"},
                     {tdApartirData, "3"},
                     {tdNoPeriodo, "4"},
                     {tdNaoInformado, "-1"})
OBRANTEL_TABELA_ENUM(TpcteTipoHorarioIntervalo,
                     {thSemHorario, "0"},
                     {thNoHorario, "1"},
                     {thAteHorario, "2"},
                     {thApartirHorario, "3"},
                     {thNoIntervalo, "4"},
                     {thNaoInformado, "-1"})
OBRANTEL_TABELA_ENUM(TpcteTipoDocumentoAnterior,
                     {daCTRC, "00"},
                     {daCTAC, "01"},
                     {daACT, "02"},
                     {daNF7, "03"},
                     {daNF27, "04"},
                     {daCAN, "05"},
                     {daCTMC, "06"},
                     {daATRE, "07"},
                     {daDTA, "08"},
                     {daCAI, "09"},
                     {daCCPI, "10"},
                     {daCA, "11"},
                     {daTIF, "12"},
                     {daBL, "13"},
                     {daOutros, "99"})
OBRANTEL_TABELA_ENUM(TpcteTipoPropriedade, {tpProprio, "P"}, {tpTerceiro, "T"})
OBRANTEL_TABELA_ENUM(TpcteTipoVeiculo, {tvTracao, "0"}, {tvReboque, "1"})
OBRANTEL_TABELA_ENUM(TpcteRspSeg,
                     {rsRemetente, "0"},
                     {rsExpedidor, "1"},
                     {rsRecebedor, "2"},
                     {rsDestinatario, "3"},
                     {rsEmitenteCTe, "4"},
                     {rsTomadorServico, "5"})
OBRANTEL_TABELA_ENUM(TpcteModal,
                     {mdRodoviario, "01"},
                     {mdAereo, "02"},
                     {mdAquaviario, "03"},
                     {mdFerroviario, "04"},
                     {mdDutoviario, "05"},
                     {mdMultimodal, "06"})
OBRANTEL_TABELA_ENUM(TpcnTipoImpressao, {tiSemGeracao, "0"}, {tiRetrato, "1"}, {tiPaisagem, "2"})
OBRANTEL_TABELA_ENUM(TpcteIndIEToma, {inContribuinte, "1"}, {inIsento, "2"}, {inNaoContribuinte, "9"})
OBRANTEL_TABELA_ENUM(TpcnCSTIcms,
                     {cst00, "00"},
                     {cst20, "20"},
                     {cst40, "40"},
                     {cst41, "41"},
                     {cst51, "51"},
                     {cst60, "60"},
                     {cst90, "90"},
                     {cstICMSOutraUF, "90"},
                     {cstICMSSN, "90"})
OBRANTEL_TABELA_ENUM(TpcteModeloNF, {moNF011AAvulsa, "01"}, {moNFProdutor, "04"})
OBRANTEL_TABELA_ENUM(TpcteTipoDocumento,
                     {tdDeclaracao, "00"},
                     {tdDutoviario, "10"},
                     {tdCFeSAT, "59"},
                     {tdNFCe, "65"},
                     {tdOutros, "99"})
OBRANTEL_TABELA_ENUM(TpcnUnidCarga, {ucContainer, "1"}, {ucULD, "2"}, {ucPallet, "3"}, {ucOutros, "4"})
OBRANTEL_TABELA_ENUM(TpcnUnidTransp,
                     {utRodoTracao, "1"},
                     {utRodoReboque, "2"},
                     {utNavio, "3"},
                     {utBalsa, "4"},
                     {utAeronave, "5"},
                     {utVagao, "6"},
                     {utOutros, "7"})
OBRANTEL_TABELA_ENUM(TpcteTipoNavegacao, {tnInterior, "0"}, {tnCabotagem, "1"})
OBRANTEL_TABELA_ENUM(TpcteTipoFretamento, {tfNenhum, ""}, {tfEventual, "1"}, {tfContinuo, "2"})
OBRANTEL_TABELA_ENUM(TpcnCRT,
                     {crtNenhum, ""},
                     {crtSimplesNacional, "1"},
                     {crtSimplesExcessoReceita, "2"},
                     {crtRegimeNormal, "3"},
                     {crtMEI, "4"})

namespace CTeConversao {

// "2.00", "3.00", "4.00" for 2, 3, 4; anything else is layout 2.00.
TVersaoCTe VersaoDoDouble(double versao);
// Undoes VersaoDoDouble for the three layouts only: 3.5 becomes ve200 there and comes back as 2.0.
double VersaoParaDouble(TVersaoCTe versao);
// Layout model code: 57, 64 or 67.
int ModeloParaCodigo(TModeloCTe modelo);

using DFeConversao::OffsetUF;

} // namespace CTeConversao
