#pragma once
// Document model of a CT-e (model 57) or CT-e OS (model 67): one tree whose
// groups and fields carry the names of the published layout, filled by the
// builders or by TCTeXmlReader and turned into XML by TCTeXmlWriter.
//
// Conventions: money, quantities and rates are exact decimals
// (common/decimal.h; 0 = not informed for optional elements), dates QDate,
// times QTime, date-times QDateTime (invalid = empty), codes are the enumerations of pcnconversao.h, CNPJ/CPF are one text field
// (`CNPJCPF`; 11 digits make a CPF). Two groups cannot carry their layout
// names in C++: `compl` (an alternative token) is `compl_`, `emit` (a Qt
// macro) is `emit_`. Fields that exist only in layout 2.00 are
// kept so the builders can fill them; the writer decides what each layout gets.

#include "common/decimal.h"
#include "engine/common/dfemodelo.h"
#include "engine/cte/pcnconversao.h"
#include "engine/dfe/gruposdfe.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <vector>

// ---------------------------------------------------------------- addresses

struct TEndereco {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    int CEP = 0;
    QString UF;
    int cPais = 0; // 0: not informed (Brazil); anything but 1058 is a foreign party
    QString xPais;
    bool operator==(const TEndereco&) const = default;
};

// ---------------------------------------------------------------- infCte, ide

struct TInfCTe {
    QString Id;          // "CTe" + key, computed by the writer
    double versao = 3.0; // 2.00, 3.00 or 4.00
    bool operator==(const TInfCTe&) const = default;
};

struct TToma03 {
    TpcteTomador Toma = tmRemetente; // tmOutros: the taker is in toma4
    bool operator==(const TToma03&) const = default;
};

struct TToma4 {
    TpcteTomador Toma = tmOutros;
    QString CNPJCPF;
    QString IE;
    QString xNome;
    QString xFant;
    QString fone;
    TEndereco enderToma;
    QString email;
    bool operator==(const TToma4&) const = default;
};

struct TInfPercurso {
    QString UFPer;
    bool operator==(const TInfPercurso&) const = default;
};

struct TIde {
    int cUF = 0;
    int cCT = 0; // 0 or -1: drawn by the writer; -2 or less: 0
    int CFOP = 0;
    QString natOp;
    TpcteFormaPagamento forPag = fpPago; // layout 2.00
    int mod = 57;
    int serie = 0;
    int nCT = 0;
    QDateTime dhEmi;
    TpcnTipoImpressao tpImp = tiRetrato;
    TTipoEmissao tpEmis = teNormal;
    int cDV = 0;
    TTipoAmbiente tpAmb = taHomologacao;
    TpcteTipoCTe tpCTe = tcNormal;
    TpcnProcessoEmissao procEmi = peAplicativoContribuinte;
    QString verProc;
    TIndicador indGlobalizado = tiNao;
    QString refCTe; // layout 2.00
    int cMunEnv = 0;
    QString xMunEnv;
    QString UFEnv;
    TpcteModal modal = mdRodoviario;
    TpcteTipoServico tpServ = tsNormal;
    int cMunIni = 0;
    QString xMunIni;
    QString UFIni;
    int cMunFim = 0;
    QString xMunFim;
    QString UFFim;
    TpcteRetira retira = rtSim;
    QString xDetRetira;
    TpcteIndIEToma indIEToma = inContribuinte;
    TToma03 toma03;
    TToma4 toma4;
    TColecao<TInfPercurso> infPercurso; // CT-e OS
    QDateTime dhCont;
    QString xJust;
    bool operator==(const TIde&) const = default;
};

// ---------------------------------------------------------------- compl

struct TPass {
    QString xPass;
    bool operator==(const TPass&) const = default;
};

struct TFluxo {
    QString xOrig;
    TColecao<TPass> pass;
    QString xDest;
    QString xRota;
    bool operator==(const TFluxo&) const = default;
};

struct TSemData {
    TpcteTipoDataPeriodo tpPer = tdSemData;
    bool operator==(const TSemData&) const = default;
};
struct TComData {
    TpcteTipoDataPeriodo tpPer = tdNaData;
    QDate dProg;
    bool operator==(const TComData&) const = default;
};
struct TNoPeriodo {
    TpcteTipoDataPeriodo tpPer = tdNoPeriodo;
    QDate dIni;
    QDate dFim;
    bool operator==(const TNoPeriodo&) const = default;
};
struct TSemHora {
    TpcteTipoHorarioIntervalo tpHor = thSemHorario;
    bool operator==(const TSemHora&) const = default;
};
struct TComHora {
    TpcteTipoHorarioIntervalo tpHor = thNoHorario;
    QTime hProg;
    bool operator==(const TComHora&) const = default;
};
struct TNoInter {
    TpcteTipoHorarioIntervalo tpHor = thNoIntervalo;
    QTime hIni;
    QTime hFim;
    bool operator==(const TNoInter&) const = default;
};

// Delivery forecast: TipoData/TipoHora choose the groups written;
// tdNaoInformado leaves the whole group out.
struct TEntrega {
    TpcteTipoDataPeriodo TipoData = tdNaoInformado;
    TpcteTipoHorarioIntervalo TipoHora = thNaoInformado;
    TSemData semData;
    TComData comData;
    TNoPeriodo noPeriodo;
    TSemHora semHora;
    TComHora comHora;
    TNoInter noInter;
    bool operator==(const TEntrega&) const = default;
};

struct TObsCont {
    QString xCampo;
    QString xTexto;
    bool operator==(const TObsCont&) const = default;
};
using TObsFisco = TObsCont;

struct TCompl {
    QString xCaracAd;
    QString xCaracSer;
    QString xEmi;
    TFluxo fluxo;
    TEntrega Entrega;
    QString origCalc;
    QString destCalc;
    QString xObs;
    TColecao<TObsCont> ObsCont;
    TColecao<TObsFisco> ObsFisco;
    bool operator==(const TCompl&) const = default;
};

// ---------------------------------------------------------------- parties

struct TEmit {
    QString CNPJ; // CNPJ or, with 11 digits, CPF
    QString IE;
    QString IEST;
    QString xNome;
    QString xFant;
    TEnderEmit enderEmit;
    TpcnCRT CRT = crtNenhum; // layout 4.00
    bool operator==(const TEmit&) const = default;
};

struct TRem {
    QString CNPJCPF;
    QString IE;
    QString xNome;
    QString xFant;
    QString fone;
    TEndereco enderReme;
    QString email;
    bool operator==(const TRem&) const = default;
};

struct TExped {
    QString CNPJCPF;
    QString IE;
    QString xNome;
    QString fone;
    TEndereco enderExped;
    QString email;
    bool operator==(const TExped&) const = default;
};

struct TReceb {
    QString CNPJCPF;
    QString IE;
    QString xNome;
    QString fone;
    TEndereco enderReceb;
    QString email;
    bool operator==(const TReceb&) const = default;
};

// Delivery place of layout 2.00 (filled by the builder, not written in 3.00/4.00).
struct TLocEnt {
    QString CNPJCPF;
    QString xNome;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    bool operator==(const TLocEnt&) const = default;
};

struct TDest {
    QString CNPJCPF;
    QString IE;
    QString xNome;
    QString fone;
    QString ISUF;
    TEndereco enderDest;
    QString email;
    TLocEnt locEnt;
    bool operator==(const TDest&) const = default;
};

// Service taker of the CT-e OS.
struct TToma {
    QString CNPJCPF;
    QString IE;
    QString xNome;
    QString xFant;
    QString fone;
    TEndereco enderToma;
    QString email;
    bool operator==(const TToma&) const = default;
};

// ---------------------------------------------------------------- values and taxes

struct TComp {
    QString xNome;
    Decimal vComp;
    bool operator==(const TComp&) const = default;
};

struct TVPrest {
    Decimal vTPrest;
    Decimal vRec;
    TColecao<TComp> Comp;
    bool operator==(const TVPrest&) const = default;
};

struct TICMS00 {
    TpcnCSTIcms CST = cst00;
    Decimal vBC;
    Decimal pICMS;
    Decimal vICMS;
    bool operator==(const TICMS00&) const = default;
};
struct TICMS20 {
    TpcnCSTIcms CST = cst20;
    Decimal pRedBC;
    Decimal vBC;
    Decimal pICMS;
    Decimal vICMS;
    Decimal vICMSDeson; // layout 4.00, with cBenef
    QString cBenef;
    bool operator==(const TICMS20&) const = default;
};
struct TICMS45 {
    TpcnCSTIcms CST = cst40; // 40, 41 or 51
    Decimal vICMSDeson;
    QString cBenef;
    bool operator==(const TICMS45&) const = default;
};
struct TICMS60 {
    TpcnCSTIcms CST = cst60;
    Decimal vBCSTRet;
    Decimal vICMSSTRet;
    Decimal pICMSSTRet;
    Decimal vCred;
    Decimal vICMSDeson;
    QString cBenef;
    bool operator==(const TICMS60&) const = default;
};
struct TICMS90 {
    TpcnCSTIcms CST = cst90;
    Decimal pRedBC;
    Decimal vBC;
    Decimal pICMS;
    Decimal vICMS;
    Decimal vCred;
    Decimal vICMSDeson;
    QString cBenef;
    bool operator==(const TICMS90&) const = default;
};
struct TICMSOutraUF {
    TpcnCSTIcms CST = cstICMSOutraUF;
    Decimal pRedBCOutraUF;
    Decimal vBCOutraUF;
    Decimal pICMSOutraUF;
    Decimal vICMSOutraUF;
    Decimal vICMSDeson;
    QString cBenef;
    bool operator==(const TICMSOutraUF&) const = default;
};
struct TICMSSN {
    TpcnCSTIcms CST = cstICMSSN;
    int indSN = 1;
    bool operator==(const TICMSSN&) const = default;
};

// SituTrib chooses the group written.
struct TICMS {
    TpcnCSTIcms SituTrib = cst00;
    TICMS00 ICMS00;
    TICMS20 ICMS20;
    TICMS45 ICMS45;
    TICMS60 ICMS60;
    TICMS90 ICMS90;
    TICMSOutraUF ICMSOutraUF;
    TICMSSN ICMSSN;
    bool operator==(const TICMS&) const = default;
};

// Partition of the ICMS to the destination state; written when vBCUFFim is set.
struct TICMSUFFim {
    Decimal vBCUFFim;
    Decimal pFCPUFFim;
    Decimal pICMSUFFim;
    Decimal pICMSInter;
    Decimal vFCPUFFim;
    Decimal vICMSUFFim;
    Decimal vICMSUFIni;
    bool operator==(const TICMSUFFim&) const = default;
};

// Federal taxes of the CT-e OS.
struct TInfTribFed {
    Decimal vPIS;
    Decimal vCOFINS;
    Decimal vIR;
    Decimal vINSS;
    Decimal vCSLL;
    bool operator==(const TInfTribFed&) const = default;
};

struct TImp {
    TICMS ICMS;
    Decimal vTotTrib;
    QString infAdFisco;
    TICMSUFFim ICMSUFFim;
    TInfTribFed infTribFed;
    bool operator==(const TImp&) const = default;
};

// ---------------------------------------------------------------- cargo and documents

struct TInfQ {
    TUnidMed cUnid = uM3;
    QString tpMed;
    Decimal qCarga;
    bool operator==(const TInfQ&) const = default;
};

struct TInfCarga {
    Decimal vCarga;
    QString proPred;
    QString xOutCat;
    TColecao<TInfQ> infQ;
    Decimal vCargaAverb;
    bool operator==(const TInfCarga&) const = default;
};

struct TLacre {
    QString nLacre;
    bool operator==(const TLacre&) const = default;
};

struct TInfUnidCarga {
    TpcnUnidCarga tpUnidCarga = ucContainer;
    QString idUnidCarga;
    TColecao<TLacre> lacUnidCarga;
    Decimal qtdRat;
    bool operator==(const TInfUnidCarga&) const = default;
};

struct TInfUnidTransp {
    TpcnUnidTransp tpUnidTransp = utRodoTracao;
    QString idUnidTransp;
    TColecao<TLacre> lacUnidTransp;
    TColecao<TInfUnidCarga> infUnidCarga;
    Decimal qtdRat;
    bool operator==(const TInfUnidTransp&) const = default;
};

struct TInfNF {
    QString nRoma;
    QString nPed;
    TpcteModeloNF mod = moNF011AAvulsa;
    QString serie;
    QString nDoc;
    QDate dEmi;
    Decimal vBC;
    Decimal vICMS;
    Decimal vBCST;
    Decimal vST;
    Decimal vProd;
    Decimal vNF;
    int nCFOP = 0;
    Decimal nPeso;
    QString PIN;
    QDate dPrev;
    TColecao<TInfUnidCarga> infUnidCarga;
    TColecao<TInfUnidTransp> infUnidTransp;
    bool operator==(const TInfNF&) const = default;
};

struct TInfNFe {
    QString chave;
    QString PIN;
    QDate dPrev;
    TColecao<TInfUnidCarga> infUnidCarga;
    TColecao<TInfUnidTransp> infUnidTransp;
    bool operator==(const TInfNFe&) const = default;
};

struct TInfOutros {
    TpcteTipoDocumento tpDoc = tdDeclaracao;
    QString descOutros;
    QString nDoc;
    QDate dEmi;
    Decimal vDocFisc;
    QDate dPrev;
    TColecao<TInfUnidCarga> infUnidCarga;
    TColecao<TInfUnidTransp> infUnidTransp;
    bool operator==(const TInfOutros&) const = default;
};

// The layout takes one kind of document per CT-e (paper, NF-e or other).
struct TInfDoc {
    TColecao<TInfNF> infNF;
    TColecao<TInfNFe> infNFe;
    TColecao<TInfOutros> infOutros;
    bool operator==(const TInfDoc&) const = default;
};

struct TIdDocAntPap {
    TpcteTipoDocumentoAnterior tpDoc = daATRE;
    QString serie;
    QString subser;
    QString nDoc;
    QDate dEmi;
    bool operator==(const TIdDocAntPap&) const = default;
};

struct TIdDocAntEle {
    QString chCTe;
    bool operator==(const TIdDocAntEle&) const = default;
};

struct TIdDocAnt {
    TColecao<TIdDocAntPap> idDocAntPap;
    TColecao<TIdDocAntEle> idDocAntEle;
    bool operator==(const TIdDocAnt&) const = default;
};

struct TEmiDocAnt {
    QString CNPJCPF;
    QString IE;
    QString UF;
    QString xNome;
    TColecao<TIdDocAnt> idDocAnt;
    bool operator==(const TEmiDocAnt&) const = default;
};

struct TDocAnt {
    TColecao<TEmiDocAnt> emiDocAnt;
    bool operator==(const TDocAnt&) const = default;
};

// ---------------------------------------------------------------- road modal (CT-e)

struct TEmiOcc {
    QString CNPJ;
    QString cInt;
    QString IE;
    QString UF;
    QString fone;
    bool operator==(const TEmiOcc&) const = default;
};

struct TOcc {
    QString serie;
    int nOcc = 0;
    QDate dEmi;
    TEmiOcc emiOcc;
    bool operator==(const TOcc&) const = default;
};

struct TValePed { // layout 2.00
    QString CNPJForn;
    QString nCompra;
    QString CNPJPg;
    Decimal vValePed;
    bool operator==(const TValePed&) const = default;
};

struct TPropVeic { // layout 2.00
    QString CNPJCPF;
    QString RNTRC;
    QString xNome;
    QString IE;
    QString UF;
    TpcteTipoProprietario tpProp = tpTACAgregado;
    bool operator==(const TPropVeic&) const = default;
};

struct TVeic { // layout 2.00
    QString cInt;
    QString RENAVAM;
    QString placa;
    int tara = 0;
    int capKG = 0;
    int capM3 = 0;
    TpcteTipoPropriedade tpProp = tpProprio;
    TpcteTipoVeiculo tpVeic = tvTracao;
    QString tpRod;
    QString tpCar;
    QString UF;
    TPropVeic prop;
    bool operator==(const TVeic&) const = default;
};

struct TMoto { // layout 2.00
    QString xNome;
    QString CPF;
    bool operator==(const TMoto&) const = default;
};

// Layouts 3.00 and 4.00 write RNTRC and occ only.
struct TRodo {
    QString RNTRC;
    QDate dPrev;
    TpcteLotacao lota = ltNao;
    QString CIOT;
    TColecao<TOcc> occ;
    TColecao<TValePed> valePed;
    TColecao<TVeic> veic;
    TColecao<TMoto> moto;
    bool operator==(const TRodo&) const = default;
};

// ---------------------------------------------------------------- road modal (CT-e OS)

struct TPropOS {
    QString CNPJCPF;
    QString TAF;
    QString NroRegEstadual;
    QString xNome;
    QString IE;
    QString UF;
    TpcteTipoProprietario tpProp = tpTACAgregado;
    bool operator==(const TPropOS&) const = default;
};

struct TVeicOS {
    QString placa; // empty: no vehicle group
    QString RENAVAM;
    TPropOS prop;  // written when CNPJCPF or xNome is filled
    QString UF;
    bool operator==(const TVeicOS&) const = default;
};

struct TInfFretamento {
    TpcteTipoFretamento tpFretamento = tfNenhum;
    QDateTime dhViagem;
    bool operator==(const TInfFretamento&) const = default;
};

struct TRodoOS {
    QString TAF;            // chartering authorisation, or
    QString NroRegEstadual; // state registration number
    TVeicOS veic;
    TInfFretamento infFretamento;
    bool operator==(const TRodoOS&) const = default;
};

// ---------------------------------------------------------------- waterway modal

struct TBalsa {
    QString xBalsa;
    bool operator==(const TBalsa&) const = default;
};

// The modals the program only reads (documents of other systems), for the
// prints; written back from outroModalXml as they were read.
struct TTarifaAereo {
    QString CL;
    QString cTar;
    Decimal vTar;
    bool operator==(const TTarifaAereo&) const = default;
};

struct TAereo {
    QString nMinu;
    QString nOCA;
    QDate dPrevAereo;
    QString xDime;
    QStringList cInfManu;
    TTarifaAereo tarifa;
    bool operator==(const TAereo&) const = default;
};

struct TFerrov {
    QString tpTraf; // 0 own, 1 mutual traffic, 2 and 3 with another railway
    QString respFat;
    QString ferrEmi;
    Decimal vFrete;
    QString chCTeFerroOrigem;
    QString fluxo;
    bool operator==(const TFerrov&) const = default;
};

struct TDuto {
    Decimal vTar;
    QDate dIni;
    QDate dFim;
    bool operator==(const TDuto&) const = default;
};

struct TMultimodal {
    QString COTM;
    QString indNegociavel;
    QString xSeg;
    QString CNPJSeg;
    QString nApol;
    QString nAver;
    bool operator==(const TMultimodal&) const = default;
};

struct TAquav {
    Decimal vPrest;
    Decimal vAFRMM;
    QString nBooking; // layout 2.00
    QString nCtrl;    // layout 2.00
    QString xNavio;
    TColecao<TBalsa> balsa;
    QString nViag;
    TpcteDirecao direc = drNorte;
    QString prtEmb;   // layout 2.00
    QString prtTrans; // layout 2.00
    QString prtDest;  // layout 2.00
    TpcteTipoNavegacao tpNav = tnInterior;
    QString irin;
    bool operator==(const TAquav&) const = default;
};

// ---------------------------------------------------------------- other groups of infCTeNorm

struct TPeri { // dangerous goods, layout 2.00
    QString nONU;
    QString xNomeAE;
    QString xClaRisco;
    QString grEmb;
    QString qTotProd;
    QString qVolTipo;
    QString pontoFulgor;
    bool operator==(const TPeri&) const = default;
};

struct TVeicNovos {
    QString chassi;
    QString cCor;
    QString xCor;
    QString cMod;
    Decimal vUnit;
    Decimal vFrete;
    bool operator==(const TVeicNovos&) const = default;
};

struct TFat {
    QString nFat;
    Decimal vOrig;
    Decimal vDesc;
    Decimal vLiq;
    bool operator==(const TFat&) const = default;
};

struct TDup {
    QString nDup;
    QDate dVenc;
    Decimal vDup;
    bool operator==(const TDup&) const = default;
};

struct TCobr {
    TFat fat;
    TColecao<TDup> dup;
    bool operator==(const TCobr&) const = default;
};

struct TRefNF {
    QString CNPJCPF;
    QString mod;
    int serie = 0;
    int subserie = 0;
    int nro = 0;
    Decimal valor;
    QDate dEmi;
    bool operator==(const TRefNF&) const = default;
};

// Layout 3.00: one of refNFe, refNF (when its CNPJCPF is filled) or refCte.
struct TTomaICMS {
    QString refNFe;
    TRefNF refNF;
    QString refCte;
    bool operator==(const TTomaICMS&) const = default;
};

struct TInfCteSub {
    QString chCte;
    QString refCteAnu; // layout 3.00; when filled it replaces tomaICMS
    TTomaICMS tomaICMS;
    TIndicador indAlteraToma = tiNao;
    bool operator==(const TInfCteSub&) const = default;
};

struct TInfGlobalizado {
    QString xObs;
    bool operator==(const TInfGlobalizado&) const = default;
};

struct TInfCTeMultimodal {
    QString chCTeMultimodal;
    bool operator==(const TInfCTeMultimodal&) const = default;
};

struct TInfServVinc {
    TColecao<TInfCTeMultimodal> infCTeMultimodal;
    bool operator==(const TInfServVinc&) const = default;
};

// Insurance: CT-e OS (respSeg 4 or 5, xSeg, nApol); layout 2.00 also nAver, vCarga.
struct TSeg {
    TpcteRspSeg respSeg = rsRemetente;
    QString xSeg;
    QString nApol;
    QString nAver;
    Decimal vCarga;
    bool operator==(const TSeg&) const = default;
};

// CT-e OS service and referenced documents.
struct TInfServico {
    QString xDescServ;
    Decimal qCarga;
    bool operator==(const TInfServico&) const = default;
};

struct TInfDocRef {
    QString nDoc;
    QString serie;
    QString subserie;
    QDate dEmi;
    Decimal vDoc;
    QString chBPe; // when filled it replaces the paper reference
    bool operator==(const TInfDocRef&) const = default;
};

struct TCompGTVe {
    int tpComp = 1; // 1 to 6
    Decimal vComp;
    QString xComp;
    bool operator==(const TCompGTVe&) const = default;
};

struct TInfGTVe {
    QString chCTe;
    TColecao<TCompGTVe> Comp;
    bool operator==(const TInfGTVe&) const = default;
};

struct TInfCTeNorm {
    // CT-e
    TInfCarga infCarga;
    TInfDoc infDoc;
    TDocAnt docAnt;
    TRodo rodo;
    TAquav aquav;
    TAereo aereo;
    TFerrov ferrov;
    TDuto duto;
    TMultimodal multimodal;
    // The modal element as read when it is not the road modal (air, waterway,
    // rail, pipeline, multimodal), written back unchanged.
    QString outroModalXml;
    TColecao<TPeri> peri;
    TColecao<TVeicNovos> veicNovos;
    TCobr cobr;
    TInfCteSub infCteSub;
    TInfGlobalizado infGlobalizado;
    TInfServVinc infServVinc;
    // CT-e OS
    TInfServico infServico;
    TColecao<TInfDocRef> infDocRef;
    TColecao<TSeg> seg;
    TRodoOS rodoOS;
    QString refCTeCanc;
    TColecao<TInfGTVe> infGTVe;
    bool operator==(const TInfCTeNorm&) const = default;
};

struct TInfCteComp {
    QString chCTe;
    bool operator==(const TInfCteComp&) const = default;
};

struct TInfCteAnu {
    QString chCte;
    QDate dEmi;
    bool operator==(const TInfCteAnu&) const = default;
};

// ---------------------------------------------------------------- closing groups

struct TInfCTeSupl {
    QString qrCodCTe;
    bool operator==(const TInfCTeSupl&) const = default;
};

// Authorisation protocol; not part of the signed document. A filled nProt
// makes the writer wrap the document in cteProc/cteOSProc.
struct TProcCTe : TProtocoloDFe {
    QString chCTe;
    bool operator==(const TProcCTe&) const = default;
};

// ---------------------------------------------------------------- document

class TCTe
{
public:
    TInfCTe infCTe;
    TIde ide;
    TCompl compl_; // "compl" is a reserved word (alternative token for ~) in C++
    TEmit emit_;   // "emit" is a Qt keyword macro
    TRem rem;
    TExped exped;
    TReceb receb;
    TDest dest;
    TToma toma; // CT-e OS
    TVPrest vPrest;
    TImp imp;
    TInfCTeNorm infCTeNorm;
    TInfCteComp infCteComp;
    TInfCteAnu infCteAnu;
    TColecao<TAutXML> autXML;
    TInfRespTec infRespTec;
    TInfSolicNFF infSolicNFF;
    // infPAA (layout 4.00) as read, written back unchanged.
    QString infPAAXml;
    TInfCTeSupl infCTeSupl;
    TProcCTe procCTe;
    TSignature signature;
    // The document as read, for writing it back unchanged; empty when built.
    XmlLido lido;

    bool operator==(const TCTe&) const = default;

    // Back to a fresh model.
    void Clear() { *this = TCTe(); }
};
