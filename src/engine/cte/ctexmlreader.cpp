/*
 * Turns the XML text of a CT-e or CT-e OS, bare or inside its processed wrapper, into a filled
 * TCTe. LerXml is the way in: it blanks the target, parses the text and refuses a wrong root,
 * signed-element placement, layout version or model before any field is read. Only then does a
 * Leitura walk the tree, group by group, writing straight into the target it holds by reference,
 * followed by the protocol when the wrapper has one. Lists are filled by appending, so the walk
 * depends on that initial blanking. Absent optional groups leave their fields as the blank
 * document has them, and lookups are often chained without a check, so the NoXml helpers must
 * accept a null node.
 */
#include "engine/cte/ctexmlreader.h"

#include "common/xmlseguro.h"
#include "engine/common/assinaturaxml.h"
#include "engine/common/noxml.h"

#include <libxml/tree.h>

#include <cstring>

namespace {

using namespace NoXml;

// Shared by the parties and by toma4, whose address groups differ only in the tag that holds them;
// the caller looks that tag up. A missing group leaves the address untouched. The issuer's address
// is read separately in Emit, because it carries a phone and no country.
void LerEndereco(No n, TEndereco& e)
{
    if (!n)
        return;
    e.xLgr = Txt(n, "xLgr");
    e.nro = Txt(n, "nro");
    e.xCpl = Txt(n, "xCpl");
    e.xBairro = Txt(n, "xBairro");
    e.cMun = Int(n, "cMun");
    e.xMun = Txt(n, "xMun");
    // Kept as a number, so leading zeros are lost: "01001000" becomes 1001000. Whoever prints or
    // writes it again has to pad it back to eight digits.
    e.CEP = Int(n, "CEP");
    e.UF = Txt(n, "UF");
    e.cPais = Int(n, "cPais");
    e.xPais = Txt(n, "xPais");
}

// One pass over one document. Repeated groups are added with New() and nothing is cleared here, so
// the target must be blank: running Documento twice on the same TCTe would double its components,
// cargo quantities, notes and other lists.
class Leitura
{
public:
    explicit Leitura(TCTe& cte)
        : c(cte)
    {
    }

    // Expects the CTe or CTeOS element itself, not the processed wrapper around it.
    void Documento(No raiz);
    // Expects the protCTe element still in its tree, since the attributes of its parent are read
    // too.
    void Protocolo(No prot);

private:
    void Ide(No n);
    void Compl(No n);
    void Emit(No n);
    void Partes(No inf);
    void Imp(No n);
    void InfCTeNorm(No n);
    void InfDoc(No n);
    // The two lists are passed in because each kind of cargo document (infNF, infNFe, infOutros)
    // owns its own pair.
    void Unidades(No n, TColecao<TInfUnidCarga>& cargas, TColecao<TInfUnidTransp>& transportes);
    static void UnidCarga(No n, TInfUnidCarga& u);
    void DocAnt(No n);
    void Modal(No n);
    void Cobr(No n);
    void InfCteSub(No n);
    void Assinatura(No n);

    // A reference, not a copy: fields change in the caller's document as the walk goes on, so all
    // refusals have to come before the walk starts.
    TCTe& c;
};

// Walks the document in the order of its groups. Most go to a method of their own; the small ones
// are read in place. Nothing is validated or reported here: a missing group just leaves its part
// of the TCTe blank.
void Leitura::Documento(No raiz)
{
    // Both spellings of the tag occur, and infCte wins when both are present. LerXml makes the
    // same choice for its signature, version and model checks, so the two must change together or
    // the element read would not be the one checked.
    No inf = Filho(raiz, "infCte");
    if (!inf)
        inf = Filho(raiz, "infCTe");
    c.infCTe.Id = Atrib(inf, "Id");
    c.infCTe.versao = Atrib(inf, "versao").toDouble();
    Ide(Filho(inf, "ide"));
    // Has to follow Ide, which assigns mod from the XML. The element name has the last word on the
    // model; on the way through LerXml the two already agree, since a CTeOS whose mod is not 67 is
    // refused there.
    if (Nome(raiz, "CTeOS"))
        c.ide.mod = 67;
    Compl(Filho(inf, "compl"));
    Emit(Filho(inf, "emit"));
    Partes(inf);

    No vp = Filho(inf, "vPrest");
    c.vPrest.vTPrest = Dec(vp, "vTPrest");
    c.vPrest.vRec = Dec(vp, "vRec");
    ParaCada(vp, "Comp", [&](No k) {
        TComp& comp = c.vPrest.Comp.New();
        comp.xNome = Txt(k, "xNome");
        comp.vComp = Dec(k, "vComp");
    });
    Imp(Filho(inf, "imp"));

    InfCTeNorm(Filho(inf, "infCTeNorm"));
    // A complementary or annulment CT-e brings one of these groups in place of infCTeNorm, so each
    // is looked up on its own and InfCTeNorm accepts a null node.
    if (No k = Filho(inf, "infCteComp"))
        c.infCteComp.chCTe = Txt(k, "chCTe");
    if (No a = Filho(inf, "infCteAnu")) {
        c.infCteAnu.chCte = Txt(a, "chCte");
        c.infCteAnu.dEmi = Dat(a, "dEmi");
    }
    ParaCada(inf, "autXML", [&](No a) { c.autXML.New().CNPJCPF = CNPJCPF(a); });
    if (No r = Filho(inf, "infRespTec")) {
        c.infRespTec.CNPJ = Txt(r, "CNPJ");
        c.infRespTec.xContato = Txt(r, "xContato");
        c.infRespTec.email = Txt(r, "email");
        c.infRespTec.fone = Txt(r, "fone");
        c.infRespTec.idCSRT = Int(r, "idCSRT");
        c.infRespTec.hashCSRT = Txt(r, "hashCSRT");
    }
    if (No s = Filho(inf, "infSolicNFF"))
        c.infSolicNFF.xSolic = Txt(s, "xSolic");
    // Kept as markup instead of being split into fields, so its content stays available without a
    // type for it.
    c.infPAAXml = XmlLido::Marcacao(Filho(inf, "infPAA"));
    // infCTeSupl and Signature are siblings of infCte, not children, hence the lookup from raiz
    // and not from inf.
    if (No s = Filho(raiz, "infCTeSupl"))
        c.infCTeSupl.qrCodCTe = Txt(s, "qrCodCTe");
    Assinatura(Filho(raiz, "Signature"));
}

// Reads the identification without a null check of its own. Codes go through Enum to their typed
// values, and the contingency date and reason are read whatever the emission type is.
void Leitura::Ide(No n)
{
    TIde& i = c.ide;
    i.cUF = Int(n, "cUF");
    i.cCT = Int(n, "cCT");
    i.CFOP = Int(n, "CFOP");
    i.natOp = Txt(n, "natOp");
    i.forPag = Enum<TpcteFormaPagamento>(n, "forPag");
    i.mod = Int(n, "mod");
    i.serie = Int(n, "serie");
    i.nCT = Int(n, "nCT");
    i.dhEmi = DH(n, "dhEmi");
    i.tpImp = Enum<TpcnTipoImpressao>(n, "tpImp");
    i.tpEmis = Enum<TTipoEmissao>(n, "tpEmis");
    i.cDV = Int(n, "cDV");
    i.tpAmb = Enum<TTipoAmbiente>(n, "tpAmb");
    i.tpCTe = Enum<TpcteTipoCTe>(n, "tpCTe");
    i.procEmi = Enum<TpcnProcessoEmissao>(n, "procEmi");
    i.verProc = Txt(n, "verProc");
    // Only "1", with surrounding blanks ignored, counts as yes; a missing tag, an empty one or "0"
    // gives tiNao.
    i.indGlobalizado = Txt(n, "indGlobalizado").trimmed() == QLatin1String("1") ? tiSim : tiNao;
    // The tag really is spelled refCTE, unlike the field; XML names are case-sensitive, so
    // aligning the two would lose the value.
    i.refCTe = Txt(n, "refCTE");
    i.cMunEnv = Int(n, "cMunEnv");
    i.xMunEnv = Txt(n, "xMunEnv");
    i.UFEnv = Txt(n, "UFEnv");
    i.modal = Enum<TpcteModal>(n, "modal");
    i.tpServ = Enum<TpcteTipoServico>(n, "tpServ");
    i.cMunIni = Int(n, "cMunIni");
    i.xMunIni = Txt(n, "xMunIni");
    i.UFIni = Txt(n, "UFIni");
    i.cMunFim = Int(n, "cMunFim");
    i.xMunFim = Txt(n, "xMunFim");
    i.UFFim = Txt(n, "UFFim");
    i.retira = Enum<TpcteRetira>(n, "retira");
    i.xDetRetira = Txt(n, "xDetRetira");
    i.indIEToma = Enum<TpcteIndIEToma>(n, "indIEToma");
    // The taker's code arrives under toma3 or toma03, and both fill the same toma03 field, so the
    // rest of the program needs to look in one place only.
    No t3 = Filho(n, "toma3");
    if (!t3)
        t3 = Filho(n, "toma03");
    if (t3)
        i.toma03.Toma = Enum<TpcteTomador>(t3, "toma");
    // toma4 describes a taker who is none of the other parties. It is handled after toma3 so that
    // it wins: both Toma fields are set to tmOutros without reading the code, and the taker's own
    // data follow.
    if (No t4 = Filho(n, "toma4")) {
        i.toma03.Toma = tmOutros;
        i.toma4.Toma = tmOutros;
        i.toma4.CNPJCPF = CNPJCPF(t4);
        i.toma4.IE = Txt(t4, "IE");
        i.toma4.xNome = Txt(t4, "xNome");
        i.toma4.xFant = Txt(t4, "xFant");
        i.toma4.fone = Txt(t4, "fone");
        LerEndereco(Filho(t4, "enderToma"), i.toma4.enderToma);
        i.toma4.email = Txt(t4, "email");
    }
    ParaCada(n, "infPercurso", [&](No p) { i.infPercurso.New().UFPer = Txt(p, "UFPer"); });
    i.dhCont = DH(n, "dhCont");
    i.xJust = Txt(n, "xJust");
}

// Reads the complementary data. The delivery date and the delivery time are two independent
// choices, so a document may combine, for instance, a period of days with no fixed hour.
void Leitura::Compl(No n)
{
    if (!n)
        return;
    TCompl& k = c.compl_;
    k.xCaracAd = Txt(n, "xCaracAd");
    k.xCaracSer = Txt(n, "xCaracSer");
    k.xEmi = Txt(n, "xEmi");
    if (No f = Filho(n, "fluxo")) {
        k.fluxo.xOrig = Txt(f, "xOrig");
        ParaCada(f, "pass", [&](No p) { k.fluxo.pass.New().xPass = Txt(p, "xPass"); });
        k.fluxo.xDest = Txt(f, "xDest");
        k.fluxo.xRota = Txt(f, "xRota");
    }
    if (No e = Filho(n, "Entrega")) {
        TEntrega& en = k.Entrega;
        // At most one date group is taken, the first found in this order. TipoData records which
        // one, so readers of the TCTe know which of semData, comData and noPeriodo holds values.
        if (No d = Filho(e, "semData")) {
            en.TipoData = tdSemData;
            en.semData.tpPer = Enum<TpcteTipoDataPeriodo>(d, "tpPer");
        } else if (No d2 = Filho(e, "comData")) {
            // comData serves several kinds of date condition, so its own tpPer, not the group's
            // name, decides TipoData. The other two groups stand for a single kind each and get a
            // constant.
            en.comData.tpPer = Enum<TpcteTipoDataPeriodo>(d2, "tpPer");
            en.TipoData = en.comData.tpPer;
            en.comData.dProg = Dat(d2, "dProg");
        } else if (No d3 = Filho(e, "noPeriodo")) {
            en.TipoData = tdNoPeriodo;
            en.noPeriodo.tpPer = tdNoPeriodo;
            en.noPeriodo.dIni = Dat(d3, "dIni");
            en.noPeriodo.dFim = Dat(d3, "dFim");
        }
        // Same scheme as the date: semHora and noInter fix TipoHora, while comHora takes it from
        // the tpHor it carries.
        if (No h = Filho(e, "semHora")) {
            en.TipoHora = thSemHorario;
            en.semHora.tpHor = Enum<TpcteTipoHorarioIntervalo>(h, "tpHor");
        } else if (No h2 = Filho(e, "comHora")) {
            en.comHora.tpHor = Enum<TpcteTipoHorarioIntervalo>(h2, "tpHor");
            en.TipoHora = en.comHora.tpHor;
            en.comHora.hProg = Hor(h2, "hProg");
        } else if (No h3 = Filho(e, "noInter")) {
            en.TipoHora = thNoIntervalo;
            en.noInter.tpHor = thNoIntervalo;
            en.noInter.hIni = Hor(h3, "hIni");
            en.noInter.hFim = Hor(h3, "hFim");
        }
    }
    k.origCalc = Txt(n, "origCalc");
    k.destCalc = Txt(n, "destCalc");
    k.xObs = Txt(n, "xObs");
    // In both kinds of note the field name is an attribute of the element and the text is a child
    // element, hence Atrib for one and Txt for the other.
    ParaCada(n, "ObsCont", [&](No o) {
        TObsCont& obs = k.ObsCont.New();
        obs.xCampo = Atrib(o, "xCampo");
        obs.xTexto = Txt(o, "xTexto");
    });
    ParaCada(n, "ObsFisco", [&](No o) {
        TObsFisco& obs = k.ObsFisco.New();
        obs.xCampo = Atrib(o, "xCampo");
        obs.xTexto = Txt(o, "xTexto");
    });
}

void Leitura::Emit(No n)
{
    TEmit& e = c.emit_;
    // Filled through the helper shared with the other parties instead of a plain lookup of the
    // CNPJ tag, so do not assume the field's name limits which kind of number it holds.
    e.CNPJ = CNPJCPF(n);
    e.IE = Txt(n, "IE");
    e.IEST = Txt(n, "IEST");
    e.xNome = Txt(n, "xNome");
    e.xFant = Txt(n, "xFant");
    No a = Filho(n, "enderEmit");
    e.enderEmit.xLgr = Txt(a, "xLgr");
    e.enderEmit.nro = Txt(a, "nro");
    e.enderEmit.xCpl = Txt(a, "xCpl");
    e.enderEmit.xBairro = Txt(a, "xBairro");
    e.enderEmit.cMun = Int(a, "cMun");
    e.enderEmit.xMun = Txt(a, "xMun");
    e.enderEmit.CEP = Int(a, "CEP");
    e.enderEmit.UF = Txt(a, "UF");
    e.enderEmit.fone = Txt(a, "fone");
    e.CRT = Enum<TpcnCRT>(n, "CRT");
}

// Each party is optional and stays blank when its group is missing. The blocks look alike but are
// not interchangeable: the address tag changes with the party (enderReme, enderExped and so on),
// only rem and toma have a trade name, and only dest has ISUF.
void Leitura::Partes(No inf)
{
    if (No r = Filho(inf, "rem")) {
        c.rem.CNPJCPF = CNPJCPF(r);
        c.rem.IE = Txt(r, "IE");
        c.rem.xNome = Txt(r, "xNome");
        c.rem.xFant = Txt(r, "xFant");
        c.rem.fone = Txt(r, "fone");
        LerEndereco(Filho(r, "enderReme"), c.rem.enderReme);
        c.rem.email = Txt(r, "email");
    }
    if (No r = Filho(inf, "exped")) {
        c.exped.CNPJCPF = CNPJCPF(r);
        c.exped.IE = Txt(r, "IE");
        c.exped.xNome = Txt(r, "xNome");
        c.exped.fone = Txt(r, "fone");
        LerEndereco(Filho(r, "enderExped"), c.exped.enderExped);
        c.exped.email = Txt(r, "email");
    }
    if (No r = Filho(inf, "receb")) {
        c.receb.CNPJCPF = CNPJCPF(r);
        c.receb.IE = Txt(r, "IE");
        c.receb.xNome = Txt(r, "xNome");
        c.receb.fone = Txt(r, "fone");
        LerEndereco(Filho(r, "enderReceb"), c.receb.enderReceb);
        c.receb.email = Txt(r, "email");
    }
    if (No r = Filho(inf, "dest")) {
        c.dest.CNPJCPF = CNPJCPF(r);
        c.dest.IE = Txt(r, "IE");
        c.dest.xNome = Txt(r, "xNome");
        c.dest.fone = Txt(r, "fone");
        c.dest.ISUF = Txt(r, "ISUF");
        LerEndereco(Filho(r, "enderDest"), c.dest.enderDest);
        c.dest.email = Txt(r, "email");
    }
    // The taker given directly under infCte, stored in c.toma. It is separate from ide/toma4,
    // which goes to c.ide.toma4.
    if (No r = Filho(inf, "toma")) {
        c.toma.CNPJCPF = CNPJCPF(r);
        c.toma.IE = Txt(r, "IE");
        c.toma.xNome = Txt(r, "xNome");
        c.toma.xFant = Txt(r, "xFant");
        c.toma.fone = Txt(r, "fone");
        LerEndereco(Filho(r, "enderToma"), c.toma.enderToma);
        c.toma.email = Txt(r, "email");
    }
}

// Reads the taxes. The ICMS comes in exactly one of several groups, and the name of the group
// found sets SituTrib, which tells later code which of the ICMS structures is filled. With no
// known group, SituTrib keeps the blank document's value.
void Leitura::Imp(No n)
{
    TImp& m = c.imp;
    TICMS& i = m.ICMS;
    No icms = Filho(n, "ICMS");
    if (No g = Filho(icms, "ICMS00")) {
        i.SituTrib = cst00;
        i.ICMS00.vBC = Dec(g, "vBC");
        i.ICMS00.pICMS = Dec(g, "pICMS");
        i.ICMS00.vICMS = Dec(g, "vICMS");
    } else if (No g20 = Filho(icms, "ICMS20")) {
        i.SituTrib = cst20;
        i.ICMS20.pRedBC = Dec(g20, "pRedBC");
        i.ICMS20.vBC = Dec(g20, "vBC");
        i.ICMS20.pICMS = Dec(g20, "pICMS");
        i.ICMS20.vICMS = Dec(g20, "vICMS");
        i.ICMS20.vICMSDeson = Dec(g20, "vICMSDeson");
        i.ICMS20.cBenef = Txt(g20, "cBenef");
    } else if (No g45 = Filho(icms, "ICMS45")) {
        // This group is shared by several tax situations, such as 40, 41 and 51, so its name is
        // not enough and the CST has to be read. The result is stored both in SituTrib and in the
        // group itself.
        i.SituTrib = Enum<TpcnCSTIcms>(g45, "CST");
        i.ICMS45.CST = i.SituTrib;
        i.ICMS45.vICMSDeson = Dec(g45, "vICMSDeson");
        i.ICMS45.cBenef = Txt(g45, "cBenef");
    } else if (No g60 = Filho(icms, "ICMS60")) {
        i.SituTrib = cst60;
        i.ICMS60.vBCSTRet = Dec(g60, "vBCSTRet");
        i.ICMS60.vICMSSTRet = Dec(g60, "vICMSSTRet");
        i.ICMS60.pICMSSTRet = Dec(g60, "pICMSSTRet");
        i.ICMS60.vCred = Dec(g60, "vCred");
        i.ICMS60.vICMSDeson = Dec(g60, "vICMSDeson");
        i.ICMS60.cBenef = Txt(g60, "cBenef");
    } else if (No g90 = Filho(icms, "ICMS90")) {
        i.SituTrib = cst90;
        i.ICMS90.pRedBC = Dec(g90, "pRedBC");
        i.ICMS90.vBC = Dec(g90, "vBC");
        i.ICMS90.pICMS = Dec(g90, "pICMS");
        i.ICMS90.vICMS = Dec(g90, "vICMS");
        i.ICMS90.vCred = Dec(g90, "vCred");
        i.ICMS90.vICMSDeson = Dec(g90, "vICMSDeson");
        i.ICMS90.cBenef = Txt(g90, "cBenef");
    } else if (No go = Filho(icms, "ICMSOutraUF")) {
        // Has a value of its own because the group's CST does not tell it apart from ICMS90; the
        // group name does.
        i.SituTrib = cstICMSOutraUF;
        i.ICMSOutraUF.pRedBCOutraUF = Dec(go, "pRedBCOutraUF");
        i.ICMSOutraUF.vBCOutraUF = Dec(go, "vBCOutraUF");
        i.ICMSOutraUF.pICMSOutraUF = Dec(go, "pICMSOutraUF");
        i.ICMSOutraUF.vICMSOutraUF = Dec(go, "vICMSOutraUF");
        i.ICMSOutraUF.vICMSDeson = Dec(go, "vICMSDeson");
        i.ICMSOutraUF.cBenef = Txt(go, "cBenef");
    } else if (No gs = Filho(icms, "ICMSSN")) {
        i.SituTrib = cstICMSSN;
        i.ICMSSN.indSN = Int(gs, "indSN");
    }
    // These stand beside the ICMS group, not inside it, so they are read from n whichever branch
    // was taken above.
    m.vTotTrib = Dec(n, "vTotTrib");
    m.infAdFisco = Txt(n, "infAdFisco");
    if (No u = Filho(n, "ICMSUFFim")) {
        m.ICMSUFFim.vBCUFFim = Dec(u, "vBCUFFim");
        m.ICMSUFFim.pFCPUFFim = Dec(u, "pFCPUFFim");
        m.ICMSUFFim.pICMSUFFim = Dec(u, "pICMSUFFim");
        m.ICMSUFFim.pICMSInter = Dec(u, "pICMSInter");
        m.ICMSUFFim.vFCPUFFim = Dec(u, "vFCPUFFim");
        m.ICMSUFFim.vICMSUFFim = Dec(u, "vICMSUFFim");
        m.ICMSUFFim.vICMSUFIni = Dec(u, "vICMSUFIni");
    }
    if (No f = Filho(n, "infTribFed")) {
        m.infTribFed.vPIS = Dec(f, "vPIS");
        m.infTribFed.vCOFINS = Dec(f, "vCOFINS");
        m.infTribFed.vIR = Dec(f, "vIR");
        m.infTribFed.vINSS = Dec(f, "vINSS");
        m.infTribFed.vCSLL = Dec(f, "vCSLL");
    }
}

// Reads the content of a normal CT-e; a null node, as in a complementary one, leaves it all blank.
// Groups of model 57 and of model 67 are looked up alike without asking for the model, since those
// a document does not have simply add nothing.
void Leitura::InfCTeNorm(No n)
{
    if (!n)
        return;
    TInfCTeNorm& norm = c.infCTeNorm;
    if (No k = Filho(n, "infCarga")) {
        norm.infCarga.vCarga = Dec(k, "vCarga");
        norm.infCarga.proPred = Txt(k, "proPred");
        norm.infCarga.xOutCat = Txt(k, "xOutCat");
        ParaCada(k, "infQ", [&](No q) {
            TInfQ& infQ = norm.infCarga.infQ.New();
            infQ.cUnid = Enum<TUnidMed>(q, "cUnid");
            infQ.tpMed = Txt(q, "tpMed");
            infQ.qCarga = Dec(q, "qCarga");
        });
        norm.infCarga.vCargaAverb = Dec(k, "vCargaAverb");
    }
    InfDoc(Filho(n, "infDoc"));
    DocAnt(Filho(n, "docAnt"));
    Modal(Filho(n, "infModal"));
    ParaCada(n, "veicNovos", [&](No v) {
        TVeicNovos& novo = norm.veicNovos.New();
        novo.chassi = Txt(v, "chassi");
        novo.cCor = Txt(v, "cCor");
        novo.xCor = Txt(v, "xCor");
        novo.cMod = Txt(v, "cMod");
        novo.vUnit = Dec(v, "vUnit");
        novo.vFrete = Dec(v, "vFrete");
    });
    Cobr(Filho(n, "cobr"));
    InfCteSub(Filho(n, "infCteSub"));
    if (No gl = Filho(n, "infGlobalizado"))
        norm.infGlobalizado.xObs = Txt(gl, "xObs");
    ParaCada(Filho(n, "infServVinc"), "infCTeMultimodal", [&](No m) {
        norm.infServVinc.infCTeMultimodal.New().chCTeMultimodal = Txt(m, "chCTeMultimodal");
    });

    if (No s = Filho(n, "infServico")) {
        norm.infServico.xDescServ = Txt(s, "xDescServ");
        // The service's quantity sits one level down, in a single infQ, unlike the cargo's infQ
        // above, which repeats and becomes a list.
        norm.infServico.qCarga = Dec(Filho(s, "infQ"), "qCarga");
    }
    ParaCada(n, "infDocRef", [&](No d) {
        TInfDocRef& ref = norm.infDocRef.New();
        ref.nDoc = Txt(d, "nDoc");
        ref.serie = Txt(d, "serie");
        ref.subserie = Txt(d, "subserie");
        ref.dEmi = Dat(d, "dEmi");
        ref.vDoc = Dec(d, "vDoc");
        ref.chBPe = Txt(d, "chBPe");
    });
    ParaCada(n, "seg", [&](No s) {
        TSeg& seg = norm.seg.New();
        seg.respSeg = Enum<TpcteRspSeg>(s, "respSeg");
        seg.xSeg = Txt(s, "xSeg");
        seg.nApol = Txt(s, "nApol");
    });
    norm.refCTeCanc = Txt(n, "refCTeCanc");
    // Two levels of list: the components belong to the GTV-e just added, so they go to gtv.Comp
    // and not to the service components in vPrest.
    ParaCada(n, "infGTVe", [&](No t) {
        TInfGTVe& gtv = norm.infGTVe.New();
        gtv.chCTe = Txt(t, "chCTe");
        ParaCada(t, "Comp", [&](No k) {
            TCompGTVe& comp = gtv.Comp.New();
            comp.tpComp = Int(k, "tpComp");
            comp.vComp = Dec(k, "vComp");
            comp.xComp = Txt(k, "xComp");
        });
    });
}

// Fills one load unit, already added by the caller. It works the same for a unit directly under a
// cargo document and for one inside a transport unit.
void Leitura::UnidCarga(No n, TInfUnidCarga& u)
{
    u.tpUnidCarga = Enum<TpcnUnidCarga>(n, "tpUnidCarga");
    u.idUnidCarga = Txt(n, "idUnidCarga");
    ParaCada(n, "lacUnidCarga", [&](No l) { u.lacUnidCarga.New().nLacre = Txt(l, "nLacre"); });
    u.qtdRat = Dec(n, "qtdRat");
}

// Load units listed on the document go to `cargas`; those inside a transport unit go to that
// unit's own list. With one loose container and a truck carrying two, `cargas` gets one entry,
// `transportes` one, and that truck's infUnidCarga two.
void Leitura::Unidades(No n, TColecao<TInfUnidCarga>& cargas, TColecao<TInfUnidTransp>& transportes)
{
    ParaCada(n, "infUnidCarga", [&](No u) { UnidCarga(u, cargas.New()); });
    ParaCada(n, "infUnidTransp", [&](No t) {
        TInfUnidTransp& ut = transportes.New();
        ut.tpUnidTransp = Enum<TpcnUnidTransp>(t, "tpUnidTransp");
        ut.idUnidTransp = Txt(t, "idUnidTransp");
        ParaCada(t, "lacUnidTransp", [&](No l) { ut.lacUnidTransp.New().nLacre = Txt(l, "nLacre"); });
        ParaCada(t, "infUnidCarga", [&](No u) { UnidCarga(u, ut.infUnidCarga.New()); });
        ut.qtdRat = Dec(t, "qtdRat");
    });
}

// Reads the documents that cover the cargo into three lists by kind: paper invoices, NF-e keys and
// others. The kinds are not treated as exclusive; each list takes what is there, in document
// order, with its load and transport units.
void Leitura::InfDoc(No n)
{
    TInfDoc& d = c.infCTeNorm.infDoc;
    ParaCada(n, "infNF", [&](No x) {
        TInfNF& nf = d.infNF.New();
        nf.nRoma = Txt(x, "nRoma");
        nf.nPed = Txt(x, "nPed");
        nf.mod = Enum<TpcteModeloNF>(x, "mod");
        nf.serie = Txt(x, "serie");
        nf.nDoc = Txt(x, "nDoc");
        nf.dEmi = Dat(x, "dEmi");
        nf.vBC = Dec(x, "vBC");
        nf.vICMS = Dec(x, "vICMS");
        nf.vBCST = Dec(x, "vBCST");
        nf.vST = Dec(x, "vST");
        nf.vProd = Dec(x, "vProd");
        nf.vNF = Dec(x, "vNF");
        nf.nCFOP = Int(x, "nCFOP");
        nf.nPeso = Dec(x, "nPeso");
        nf.PIN = Txt(x, "PIN");
        nf.dPrev = Dat(x, "dPrev");
        Unidades(x, nf.infUnidCarga, nf.infUnidTransp);
    });
    ParaCada(n, "infNFe", [&](No x) {
        TInfNFe& nfe = d.infNFe.New();
        nfe.chave = Txt(x, "chave");
        nfe.PIN = Txt(x, "PIN");
        nfe.dPrev = Dat(x, "dPrev");
        Unidades(x, nfe.infUnidCarga, nfe.infUnidTransp);
    });
    ParaCada(n, "infOutros", [&](No x) {
        TInfOutros& o = d.infOutros.New();
        o.tpDoc = Enum<TpcteTipoDocumento>(x, "tpDoc");
        o.descOutros = Txt(x, "descOutros");
        o.nDoc = Txt(x, "nDoc");
        o.dEmi = Dat(x, "dEmi");
        o.vDocFisc = Dec(x, "vDocFisc");
        o.dPrev = Dat(x, "dPrev");
        Unidades(x, o.infUnidCarga, o.infUnidTransp);
    });
}

// Keeps the three levels of the XML: issuer, identification group, then paper and electronic
// documents in separate lists. One issuer with one group of two papers and one key gives one
// emiDocAnt, one idDocAnt, two idDocAntPap and one idDocAntEle.
void Leitura::DocAnt(No n)
{
    ParaCada(n, "emiDocAnt", [&](No e) {
        TEmiDocAnt& emi = c.infCTeNorm.docAnt.emiDocAnt.New();
        emi.CNPJCPF = CNPJCPF(e);
        emi.IE = Txt(e, "IE");
        emi.UF = Txt(e, "UF");
        emi.xNome = Txt(e, "xNome");
        ParaCada(e, "idDocAnt", [&](No i) {
            TIdDocAnt& id = emi.idDocAnt.New();
            ParaCada(i, "idDocAntPap", [&](No p) {
                TIdDocAntPap& pap = id.idDocAntPap.New();
                pap.tpDoc = Enum<TpcteTipoDocumentoAnterior>(p, "tpDoc");
                pap.serie = Txt(p, "serie");
                pap.subser = Txt(p, "subser");
                pap.nDoc = Txt(p, "nDoc");
                pap.dEmi = Dat(p, "dEmi");
            });
            ParaCada(i, "idDocAntEle", [&](No el) { id.idDocAntEle.New().chCTe = Txt(el, "chCTe"); });
        });
    });
}

// Reads the data of the transport mode. Each mode is tested on its own, not as an else of the one
// before, and ide.modal is not consulted: the element present decides what is filled.
void Leitura::Modal(No n)
{
    if (No a = Filho(n, "aereo")) {
        TAereo& ae = c.infCTeNorm.aereo;
        ae.nMinu = Txt(a, "nMinu");
        ae.nOCA = Txt(a, "nOCA");
        ae.dPrevAereo = Dat(a, "dPrevAereo");
        No nat = Filho(a, "natCarga");
        ae.xDime = Txt(nat, "xDime");
        // A repeated tag whose value is its own text, so Conteudo reads the element itself where
        // Txt would look for a child.
        ParaCada(nat, "cInfManu", [&](No m) { ae.cInfManu << Conteudo(m); });
        No t = Filho(a, "tarifa");
        ae.tarifa.CL = Txt(t, "CL");
        ae.tarifa.cTar = Txt(t, "cTar");
        ae.tarifa.vTar = Dec(t, "vTar");
    }
    if (No f = Filho(n, "ferrov")) {
        TFerrov& fe = c.infCTeNorm.ferrov;
        fe.tpTraf = Txt(f, "tpTraf");
        // The trafMut level is flattened: its fields land directly in TFerrov, while fluxo, read
        // after them, comes from ferrov itself.
        No m = Filho(f, "trafMut");
        fe.respFat = Txt(m, "respFat");
        fe.ferrEmi = Txt(m, "ferrEmi");
        fe.vFrete = Dec(m, "vFrete");
        fe.chCTeFerroOrigem = Txt(m, "chCTeFerroOrigem");
        fe.fluxo = Txt(f, "fluxo");
    }
    if (No d = Filho(n, "duto")) {
        c.infCTeNorm.duto.vTar = Dec(d, "vTar");
        c.infCTeNorm.duto.dIni = Dat(d, "dIni");
        c.infCTeNorm.duto.dFim = Dat(d, "dFim");
    }
    if (No m = Filho(n, "multimodal")) {
        TMultimodal& mm = c.infCTeNorm.multimodal;
        mm.COTM = Txt(m, "COTM");
        mm.indNegociavel = Txt(m, "indNegociavel");
        // The insurer's name and CNPJ are one level deeper, in infSeg, than the policy and
        // endorsement numbers, which sit in seg.
        No s = Filho(m, "seg");
        mm.xSeg = Txt(Filho(s, "infSeg"), "xSeg");
        mm.CNPJSeg = Txt(Filho(s, "infSeg"), "CNPJ");
        mm.nApol = Txt(s, "nApol");
        mm.nAver = Txt(s, "nAver");
    }
    // Keeps the first mode element other than rodo and rodoOS as markup too, even for modes read
    // into fields here: an aereo element fills both aereo and outroModalXml. The type test skips
    // the text nodes that line breaks and indentation leave between elements, and n is checked
    // because its children are accessed directly.
    for (No m = n ? n->children : nullptr; m; m = m->next) {
        if (m->type == XML_ELEMENT_NODE && !Nome(m, "rodo") && !Nome(m, "rodoOS")) {
            c.infCTeNorm.outroModalXml = XmlLido::Marcacao(m);
            break;
        }
    }
    if (No r = Filho(n, "rodo")) {
        TRodo& rodo = c.infCTeNorm.rodo;
        rodo.RNTRC = Txt(r, "RNTRC");
        ParaCada(r, "occ", [&](No o) {
            TOcc& occ = rodo.occ.New();
            occ.serie = Txt(o, "serie");
            occ.nOcc = Int(o, "nOcc");
            occ.dEmi = Dat(o, "dEmi");
            No e = Filho(o, "emiOcc");
            occ.emiOcc.CNPJ = Txt(e, "CNPJ");
            occ.emiOcc.cInt = Txt(e, "cInt");
            occ.emiOcc.IE = Txt(e, "IE");
            occ.emiOcc.UF = Txt(e, "UF");
            occ.emiOcc.fone = Txt(e, "fone");
        });
    }
    // The CT-e OS road data. Vehicle, owner and charter are nested and optional, so a blank prop
    // means that the XML named no separate owner.
    if (No r = Filho(n, "rodoOS")) {
        TRodoOS& os = c.infCTeNorm.rodoOS;
        os.TAF = Txt(r, "TAF");
        os.NroRegEstadual = Txt(r, "NroRegEstadual");
        if (No v = Filho(r, "veic")) {
            os.veic.placa = Txt(v, "placa");
            os.veic.RENAVAM = Txt(v, "RENAVAM");
            if (No p = Filho(v, "prop")) {
                os.veic.prop.CNPJCPF = CNPJCPF(p);
                os.veic.prop.TAF = Txt(p, "TAF");
                os.veic.prop.NroRegEstadual = Txt(p, "NroRegEstadual");
                os.veic.prop.xNome = Txt(p, "xNome");
                os.veic.prop.IE = Txt(p, "IE");
                os.veic.prop.UF = Txt(p, "UF");
                os.veic.prop.tpProp = Enum<TpcteTipoProprietario>(p, "tpProp");
            }
            os.veic.UF = Txt(v, "UF");
        }
        if (No f = Filho(r, "infFretamento")) {
            os.infFretamento.tpFretamento = Enum<TpcteTipoFretamento>(f, "tpFretamento");
            os.infFretamento.dhViagem = DH(f, "dhViagem");
        }
    }
    if (No a = Filho(n, "aquav")) {
        TAquav& aq = c.infCTeNorm.aquav;
        aq.vPrest = Dec(a, "vPrest");
        aq.vAFRMM = Dec(a, "vAFRMM");
        aq.xNavio = Txt(a, "xNavio");
        ParaCada(a, "balsa", [&](No b) { aq.balsa.New().xBalsa = Txt(b, "xBalsa"); });
        aq.nViag = Txt(a, "nViag");
        aq.direc = Enum<TpcteDirecao>(a, "direc");
        aq.irin = Txt(a, "irin");
        aq.tpNav = Enum<TpcteTipoNavegacao>(a, "tpNav");
    }
}

// Reads the billing data: one invoice and a list of its instalments. The amounts are taken as
// written; the instalments are not added up against vLiq.
void Leitura::Cobr(No n)
{
    if (!n)
        return;
    TCobr& k = c.infCTeNorm.cobr;
    if (No f = Filho(n, "fat")) {
        k.fat.nFat = Txt(f, "nFat");
        k.fat.vOrig = Dec(f, "vOrig");
        k.fat.vDesc = Dec(f, "vDesc");
        k.fat.vLiq = Dec(f, "vLiq");
    }
    ParaCada(n, "dup", [&](No d) {
        TDup& dup = k.dup.New();
        dup.nDup = Txt(d, "nDup");
        dup.dVenc = Dat(d, "dVenc");
        dup.vDup = Dec(d, "vDup");
    });
}

// Reads the substitution data. The taker's document may be an NF-e key, a CT-e key or a paper
// invoice, and whichever is present is filled with no flag to say which.
void Leitura::InfCteSub(No n)
{
    if (!n)
        return;
    TInfCteSub& s = c.infCTeNorm.infCteSub;
    s.chCte = Txt(n, "chCte");
    s.refCteAnu = Txt(n, "refCteAnu");
    if (No t = Filho(n, "tomaICMS")) {
        s.tomaICMS.refNFe = Txt(t, "refNFe");
        s.tomaICMS.refCte = Txt(t, "refCte");
        if (No r = Filho(t, "refNF")) {
            s.tomaICMS.refNF.CNPJCPF = CNPJCPF(r);
            s.tomaICMS.refNF.mod = Txt(r, "mod");
            // Series and subseries are numbers here, so "001" is kept as 1, whereas the series of
            // a cargo invoice in InfDoc stays text.
            s.tomaICMS.refNF.serie = Int(r, "serie");
            s.tomaICMS.refNF.subserie = Int(r, "subserie");
            s.tomaICMS.refNF.nro = Int(r, "nro");
            s.tomaICMS.refNF.valor = Dec(r, "valor");
            s.tomaICMS.refNF.dEmi = Dat(r, "dEmi");
        }
    }
    // Same rule as indGlobalizado: anything but "1" means no.
    s.indAlteraToma = Txt(n, "indAlteraToma").trimmed() == QLatin1String("1") ? tiSim : tiNao;
}

// Copies the signature's data into the document. It checks nothing; an unsigned document reaching
// this point just keeps a blank signature.
void Leitura::Assinatura(No n)
{
    if (!n)
        return;
    LerAssinatura(n, c.signature);
}

// Copies the protocol into procCTe, or leaves it blank when there is no infProt. The status is
// stored without being judged, so a protocol here does not mean an authorised CT-e; for that,
// cStat has to pass TCTeEngine::cStatConfirmado, which takes 100 and 150.
void Leitura::Protocolo(No prot)
{
    No i = Filho(prot, "infProt");
    if (!i)
        return;
    TProcCTe& p = c.procCTe;
    p.Id = Atrib(i, "Id");
    // These two keep what the typed fields do not cover: the markup that follows infProt and the
    // wrapper's attributes other than versao.
    p.restoXml = XmlLido::MarcacaoApos(i);
    p.atributosProc = XmlLido::AtributosExceto(prot->parent, {QStringLiteral("versao")});
    p.tpAmb = Enum<TTipoAmbiente>(i, "tpAmb");
    p.verAplic = Txt(i, "verAplic");
    p.chCTe = Txt(i, "chCTe");
    p.dhRecbto = DH(i, "dhRecbto");
    p.nProt = Txt(i, "nProt");
    p.digVal = Txt(i, "digVal");
    p.cStat = Int(i, "cStat");
    p.xMotivo = Txt(i, "xMotivo");
}

} // namespace

TCTeXmlReader::TCTeXmlReader(TCTe& cte)
    : m_cte(cte)
{
}

// Returns true with the document filled, or false with the reason in m_erro. Every refusal comes
// before the walk starts, so a failed call leaves a blank document, never the previous one or a
// half-read one.
bool TCTeXmlReader::LerXml(const QString& xml)
{
    m_erro.clear();
    m_cte = TCTe();

    QString texto = xml;
    // Text loaded from a file may start with a byte order mark; it is dropped so that the bytes
    // given to the parser start with the XML itself.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    QString erro;
    // The tree belongs to doc and lasts until this method returns, so the nodes taken from it must
    // not be stored in the TCTe.
    const DocXml doc = LerXmlSeguro(texto.toUtf8(), erro);
    if (!doc) {
        m_erro = QStringLiteral("XML inválido") + erro;
        return false;
    }

    No raiz = xmlDocGetRootElement(doc.get());
    No documento = nullptr;
    No protocolo = nullptr;
    // A bare document has no protocol; a processed one carries it beside the document, under any
    // of four wrapper names. Other roots, CTeSimp and GTVe among them, leave `documento` null and
    // are refused below. A wrapper without protCTe is still accepted and leaves procCTe blank.
    if (Nome(raiz, "CTe") || Nome(raiz, "CTeOS")) {
        documento = raiz;
    } else if (Nome(raiz, "cteProc") || Nome(raiz, "cteOSProc") || Nome(raiz, "procCTe") || Nome(raiz, "procCTeOS")) {
        documento = Filho(raiz, "CTe");
        if (!documento)
            documento = Filho(raiz, "CTeOS");
        protocolo = Filho(raiz, "protCTe");
    }
    if (!documento || !(Filho(documento, "infCte") || Filho(documento, "infCTe"))) {
        m_erro = QStringLiteral("O XML não contém um CT-e");
        return false;
    }
    // What is read is what the signature covers, never a copy beside it.
    xmlNode* assinatura = nullptr;
    // Names the same element that Documento will read, with infCte preferred. The const_cast is
    // there because No points to const nodes and the check takes a plain xmlNode pointer.
    const QString assinado = Filho(documento, "infCte") ? QStringLiteral("infCte") : QStringLiteral("infCTe");
    if (!AssinaturaXml::ElementoAssinadoNoLugar(const_cast<xmlNode*>(documento), assinado, &assinatura, erro)) {
        m_erro = QStringLiteral("CT-e recusado: ") + erro;
        return false;
    }

    No inf = Filho(documento, "infCte") ? Filho(documento, "infCte") : Filho(documento, "infCTe");
    const QString versao = Atrib(inf, "versao").trimmed();
    // Compared as text, so the form counts: "4.00" passes, while "4.0" and "4" are refused. A
    // missing attribute is reported as "sem versão".
    if (versao != QLatin1String("3.00") && versao != QLatin1String("4.00")) {
        m_erro = QStringLiteral("O CT-e está no leiaute %1, que o programa não lê: só os leiautes 3.00 e 4.00 são aceitos.")
                     .arg(versao.isEmpty() ? QStringLiteral("sem versão") : versao);
        return false;
    }
    const QString modelo = Txt(Filho(inf, "ide"), "mod").trimmed();
    // The element name sets the model to expect, so a CTeOS with mod 57 is refused, and so is a
    // CTe with mod 67. A missing mod fails as well and shows as an empty value between the quotes.
    const QString esperado = Nome(documento, "CTeOS") ? QStringLiteral("67") : QStringLiteral("57");
    if (modelo != esperado) {
        m_erro = QStringLiteral("O documento não é um %1 (modelo %2): o modelo informado é \"%3\".")
                     .arg(esperado == QLatin1String("67") ? QStringLiteral("CT-e OS") : QStringLiteral("CT-e"), esperado,
                          modelo);
        return false;
    }

    Leitura leitura(m_cte);
    leitura.Documento(documento);
    if (protocolo)
        leitura.Protocolo(protocolo);
    // Taken from raiz and not from documento, so that for a processed CT-e the wrapper and the
    // protocol are included. It comes after the walk and is the last field set before success is
    // reported.
    m_cte.lido = XmlLido::DeElemento(raiz);
    return true;
}
