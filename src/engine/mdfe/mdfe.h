#pragma once
// Document model of an MDF-e (model 58, layout 3.00, road modal): groups and
// fields carry the names of the published layout; filled by the builder or by
// TMDFeXmlReader and turned into XML by TMDFeXmlWriter.
//
// Conventions as in the CT-e model: exact decimals (common/decimal.h) for
// money, quantities and coordinates (0 = not informed where optional),
// QDateTime for date-times (invalid = empty), enumerations for codes, one
// `CNPJCPF` field where the layout has a CNPJ/CPF choice (11 digits make a
// CPF); `emit` is `emit_`. Groups every family shares (issuer address,
// authorised downloaders, technical responsible, protocol, signature) are
// those of gruposdfe.h.

#include "common/decimal.h"
#include "engine/dfe/gruposdfe.h"
#include "engine/mdfe/mdfeconversao.h"

#include <QDate>
#include <QDateTime>
#include <QString>

struct TInfMDFe {
    QString Id; // "MDFe" + key, computed by the writer
    double versao = 3.00;
    bool operator==(const TInfMDFe&) const = default;
};

struct TInfMunCarrega {
    int cMunCarrega = 0;
    QString xMunCarrega;
    bool operator==(const TInfMunCarrega&) const = default;
};

struct TInfPercursoMDFe {
    QString UFPer;
    bool operator==(const TInfPercursoMDFe&) const = default;
};

struct TIdeMDFe {
    int cUF = 0;
    TTipoAmbiente tpAmb = taHomologacao;
    TTpEmitenteMDFe tpEmit = teTransportadora;
    TTransportadorMDFe tpTransp = ttNenhum;
    int mod = 58;
    int serie = 0;
    int nMDF = 0;
    int cMDF = 0; // 0 or -1: drawn by the writer; -2 or less: 0
    int cDV = 0;  // read back from the key by the writer
    TModalMDFe modal = mmRodoviario;
    QDateTime dhEmi;
    TTipoEmissao tpEmis = teNormal;
    TpcnProcessoEmissao procEmi = peAplicativoContribuinte;
    QString verProc;
    QString UFIni;
    QString UFFim;
    TColecao<TInfMunCarrega> infMunCarrega;
    TColecao<TInfPercursoMDFe> infPercurso;
    QDateTime dhIniViagem;
    bool operator==(const TIdeMDFe&) const = default;
};

struct TEmitMDFe {
    QString CNPJCPF;
    QString IE;
    QString xNome;
    QString xFant;
    TEnderEmit enderEmit;
    bool operator==(const TEmitMDFe&) const = default;
};

// ---------------------------------------------------------------- road modal

struct TInfCIOT {
    QString CIOT;
    QString CNPJCPF;
    bool operator==(const TInfCIOT&) const = default;
};

struct TDispValePed {
    QString CNPJForn;
    QString CNPJPg;
    QString nCompra;
    Decimal vValePed;
    TTipoValePedagio tpValePed = tvNenhum;
    bool operator==(const TDispValePed&) const = default;
};

struct TValePedMDFe {
    TColecao<TDispValePed> disp; // the group is written only with items
    QString categCombVeic;       // "02".."14", empty: not informed
    bool operator==(const TValePedMDFe&) const = default;
};

struct TInfContratante {
    QString xNome;
    QString CNPJCPF;
    QString idEstrangeiro;
    QString NroContrato; // infContrato, written when filled
    Decimal vContratoGlobal;
    bool operator==(const TInfContratante&) const = default;
};

struct TCompPag {
    TCompPagMDFe tpComp = cpValePedagio;
    Decimal vComp;
    QString xComp;
    bool operator==(const TCompPag&) const = default;
};

struct TInfPrazo {
    int nParcela = 0;
    QDate dVenc;
    Decimal vParcela;
    bool operator==(const TInfPrazo&) const = default;
};

// One of the four is written: the payment institution's CNPJ wins, then bank
// and agency, then the PIX key.
struct TInfBanc {
    QString codBanco;
    QString codAgencia;
    QString CNPJIPEF;
    QString PIX;
    bool operator==(const TInfBanc&) const = default;
};

struct TInfPag {
    QString xNome;
    QString CNPJCPF;
    QString idEstrangeiro;
    TColecao<TCompPag> Comp;
    Decimal vContrato;
    TIndicador indAltoDesemp = tiNao;
    TIndPagMDFe indPag = ipVista;
    Decimal vAdiant;
    TIndicador indAntecipaAdiant = tiNao;
    TColecao<TInfPrazo> infPrazo; // written for term payments only
    QString tpAntecip;
    TInfBanc infBanc;
    bool operator==(const TInfPag&) const = default;
};

struct TInfANTT {
    QString RNTRC;
    TColecao<TInfCIOT> infCIOT;
    TValePedMDFe valePed;
    TColecao<TInfContratante> infContratante;
    TColecao<TInfPag> infPag;
    bool operator==(const TInfANTT&) const = default;
};

// Owner of a third party's vehicle; written when CNPJCPF or xNome is filled.
struct TPropVeiculo {
    QString CNPJCPF;
    QString RNTRC;
    QString xNome;
    QString IE;
    QString UF;
    TpcteTipoProprietario tpProp = tpTACAgregado;
    bool operator==(const TPropVeiculo&) const = default;
};

struct TCondutor {
    QString xNome;
    QString CPF;
    bool operator==(const TCondutor&) const = default;
};

struct TVeicTracao {
    QString cInt;
    QString placa;
    QString RENAVAM;
    int tara = 0;
    int capKG = 0;
    int capM3 = 0;
    TPropVeiculo prop;
    TColecao<TCondutor> condutor;
    TpcnTipoRodado tpRod = trNaoAplicavel;
    TpcnTipoCarroceria tpCar = crNaoAplicavel;
    QString UF;
    bool operator==(const TVeicTracao&) const = default;
};

struct TVeicReboque {
    QString cInt;
    QString placa;
    QString RENAVAM;
    int tara = 0;
    int capKG = 0;
    int capM3 = 0;
    TPropVeiculo prop;
    TpcnTipoCarroceria tpCar = crNaoAplicavel;
    QString UF;
    bool operator==(const TVeicReboque&) const = default;
};

struct TLacreMDFe {
    QString nLacre;
    bool operator==(const TLacreMDFe&) const = default;
};

struct TRodoMDFe {
    // Road-level RNTRC of older layouts; layout 3.00 writes infANTT/RNTRC.
    QString RNTRC;
    TInfANTT infANTT;
    TVeicTracao veicTracao;
    TColecao<TVeicReboque> veicReboque;
    QString codAgPorto;
    TColecao<TLacreMDFe> lacRodo;
    bool operator==(const TRodoMDFe&) const = default;
};

// The modals the program only reads (manifests of other systems), for the
// prints; written back from outroModalXml as they were read.
struct TAereoMDFe {
    QString nac;
    QString matr;
    QString nVoo;
    QString cAerEmb;
    QString cAerDes;
    QDate dVoo;
    bool operator==(const TAereoMDFe&) const = default;
};

struct TAquavMDFe {
    QString irin;
    QString tpEmb;
    QString cEmbar;
    QString xEmbar;
    QString nViag;
    QString cPrtEmb;
    QString cPrtDest;
    QString prtTrans;
    QString tpNav;
    bool operator==(const TAquavMDFe&) const = default;
};

struct TVagaoMDFe {
    Decimal pesoBC;
    Decimal pesoR;
    QString tpVag;
    QString serie;
    QString nVag;
    QString nSeq;
    Decimal TU;
    bool operator==(const TVagaoMDFe&) const = default;
};

struct TFerrovMDFe {
    QString xPref;
    QDateTime dhTrem;
    QString xOri;
    QString xDest;
    int qVag = 0;
    TColecao<TVagaoMDFe> vag;
    bool operator==(const TFerrovMDFe&) const = default;
};

struct TInfModalMDFe {
    double versaoModal = 3.00;
    TRodoMDFe rodo;
    TAereoMDFe aereo;
    TAquavMDFe aquav;
    TFerrovMDFe ferrov;
    // An air, waterway or rail modal element as read,
    // written back unchanged: the program fills only the road modal.
    QString outroModalXml;
    bool operator==(const TInfModalMDFe&) const = default;
};

// ---------------------------------------------------------------- documents

// Each document's elements after its key (bar code segment, re-delivery,
// transport units, dangerous goods, partial delivery), which the program
// never fills, are kept as read in `restoXml` and written back unchanged.
struct TInfCTeMDFe {
    QString chCTe;
    QString restoXml;
    bool operator==(const TInfCTeMDFe&) const = default;
};

struct TInfNFeMDFe {
    QString chNFe;
    QString restoXml;
    bool operator==(const TInfNFeMDFe&) const = default;
};

struct TInfMDFeTranspMDFe {
    QString chMDFe;
    QString restoXml;
    bool operator==(const TInfMDFeTranspMDFe&) const = default;
};

struct TInfMunDescarga {
    int cMunDescarga = 0;
    QString xMunDescarga;
    TColecao<TInfCTeMDFe> infCTe;
    TColecao<TInfNFeMDFe> infNFe;
    TColecao<TInfMDFeTranspMDFe> infMDFeTransp;
    bool operator==(const TInfMunDescarga&) const = default;
};

struct TInfDocMDFe {
    TColecao<TInfMunDescarga> infMunDescarga;
    bool operator==(const TInfDocMDFe&) const = default;
};

// ---------------------------------------------------------------- insurance, product, totals

struct TAver {
    QString nAver;
    bool operator==(const TAver&) const = default;
};

struct TInfRespSeg {
    TRspSegMDFe respSeg = rmEmitente;
    QString CNPJCPF;
    bool operator==(const TInfRespSeg&) const = default;
};

struct TInfSeg {
    QString xSeg; // the group is written only when filled
    QString CNPJ;
    bool operator==(const TInfSeg&) const = default;
};

struct TSegMDFe {
    TInfRespSeg infResp;
    TInfSeg infSeg;
    QString nApol;
    TColecao<TAver> aver; // nAver
    bool operator==(const TSegMDFe&) const = default;
};

// Loading or unloading place of a full-load trip: the postal code, else the
// coordinates.
struct TInfLocal {
    int CEP = 0;
    Decimal latitude;
    Decimal longitude;
    bool operator==(const TInfLocal&) const = default;
};

struct TProdPred {
    TTipoCargaMDFe tpCarga = caGranelSolido;
    QString xProd; // the group is written only when filled
    QString cEAN;
    QString NCM;
    TInfLocal infLocalCarrega;    // infLotacao is written when either place is filled
    TInfLocal infLocalDescarrega;
    bool operator==(const TProdPred&) const = default;
};

struct TTotMDFe {
    int qCTe = 0;
    int qNFe = 0;
    int qMDFe = 0;
    Decimal vCarga;
    TUnidMed cUnid = uKG; // "01" KG or "02" TON
    Decimal qCarga;
    bool operator==(const TTotMDFe&) const = default;
};

struct TInfAdicMDFe {
    QString infAdFisco;
    QString infCpl;
    bool operator==(const TInfAdicMDFe&) const = default;
};

struct TInfMDFeSupl {
    QString qrCodMDFe;
    bool operator==(const TInfMDFeSupl&) const = default;
};

// Authorisation protocol; not part of the signed document. A filled nProt
// makes the writer wrap the document in mdfeProc.
struct TProcMDFe : TProtocoloDFe {
    QString chMDFe;
    bool operator==(const TProcMDFe&) const = default;
};

// ---------------------------------------------------------------- document

struct TMDFe {
    TInfMDFe infMDFe;
    TIdeMDFe ide;
    TEmitMDFe emit_;
    TInfModalMDFe infModal;
    TInfDocMDFe infDoc;
    TColecao<TSegMDFe> seg;
    TProdPred prodPred;
    TTotMDFe tot;
    TColecao<TLacreMDFe> lacres;
    TColecao<TAutXML> autXML;
    TInfAdicMDFe infAdic;
    TInfRespTec infRespTec;
    TInfSolicNFF infSolicNFF;
    // infPAA as read, written back unchanged.
    QString infPAAXml;
    TInfMDFeSupl infMDFeSupl;
    TProcMDFe procMDFe;
    TSignature signature;
    // The document as read, for writing it back unchanged; empty when built.
    XmlLido lido;
    bool operator==(const TMDFe&) const = default;
};
