/*
 * Turns the text of an MDF-e into a TMDFe model. LerXml empties the model, parses the text, finds
 * the MDFe element either as the root or inside its mdfeProc or procMDFe wrapper, and checks
 * signature placement, layout and document model before a single field is copied. A Leitura then
 * walks the tree group by group and writes straight into the model it refers to, the protocol
 * last. Parts that the model does not break into fields are kept as markup, and the root goes into
 * lido, for the writer to reproduce. A failed read leaves a blank model and the reason in m_erro.
 */
#include "engine/mdfe/mdfexmlreader.h"

#include "engine/common/noxml.h"
#include "common/xmlseguro.h"
#include "engine/common/assinaturaxml.h"

namespace {

using namespace NoXml;

// A choice of CPF/CNPJ under another name (CNPJPg/CPFPg).
QString CNPJOuCPF(No pai, const char* cnpj, const char* cpf)
{
    // The CNPJ element wins by being present, whatever its text; the CPF name is tried when there
    // is no such element.
    if (No n = Filho(pai, cnpj))
        return Conteudo(n);
    return Txt(pai, cpf);
}

// Serves the towing vehicle and the trailers alike. Without a prop element the owner stays blank,
// which the writer's Proprietario recognises by an empty CNPJCPF together with an empty xNome.
void LerProprietario(No n, TPropVeiculo& p)
{
    if (!n)
        return;
    p.CNPJCPF = CNPJCPF(n);
    p.RNTRC = Txt(n, "RNTRC");
    p.xNome = Txt(n, "xNome");
    p.IE = Txt(n, "IE");
    p.UF = Txt(n, "UF");
    p.tpProp = Enum<TpcteTipoProprietario>(n, "tpProp");
}

// Takes the CEP and the coordinates as they come, without choosing between them. The choice is
// made on writing, in GerarLocal, by testing the values for zero.
void LerLocal(No n, TInfLocal& l)
{
    if (!n)
        return;
    l.CEP = Int(n, "CEP");
    l.latitude = Dec(n, "latitude");
    l.longitude = Dec(n, "longitude");
}

// Copies an already accepted tree into the model. It reports no errors of its own, so LerXml has
// to finish its checks before building one, and the model must outlive it because it is held by
// reference.
class Leitura
{
public:
    explicit Leitura(TMDFe& mdfe)
        : c(mdfe)
    {
    }

    void Documento(No raiz);
    void Protocolo(No prot);

private:
    void Ide(No n);
    void Emit(No n);
    void Rodo(No n);
    void OutrosModais(No modal);
    void InfANTT(No n);
    void InfDoc(No n);
    void Seg(No n);
    void ProdPred(No n);
    void Tot(No n);

    TMDFe& c;
};

// Expects the MDFe element, which is not the root of the text when the document comes wrapped with
// its protocol.
void Leitura::Documento(No raiz)
{
    No inf = Filho(raiz, "infMDFe");
    c.infMDFe.Id = Atrib(inf, "Id");
    c.infMDFe.versao = Atrib(inf, "versao").toDouble();
    Ide(Filho(inf, "ide"));
    Emit(Filho(inf, "emit"));
    if (No modal = Filho(inf, "infModal")) {
        c.infModal.versaoModal = Atrib(modal, "versaoModal").toDouble();
        Rodo(Filho(modal, "rodo"));
        OutrosModais(modal);
        // Keeps the first child element that is not rodo as markup, because the writer sends other
        // modals back from this text and not from their fields. The node type test skips the
        // whitespace and comments between elements. An aquav group therefore ends up twice in the
        // model: as fields through OutrosModais and as markup here.
        for (No m = modal->children; m; m = m->next) {
            if (m->type == XML_ELEMENT_NODE && !Nome(m, "rodo")) {
                c.infModal.outroModalXml = XmlLido::Marcacao(m);
                break;
            }
        }
    }
    InfDoc(Filho(inf, "infDoc"));
    ParaCada(inf, "seg", [&](No n) { Seg(n); });
    ProdPred(Filho(inf, "prodPred"));
    Tot(Filho(inf, "tot"));
    ParaCada(inf, "lacres", [&](No n) { c.lacres.New().nLacre = Txt(n, "nLacre"); });
    ParaCada(inf, "autXML", [&](No n) { c.autXML.New().CNPJCPF = CNPJCPF(n); });
    if (No a = Filho(inf, "infAdic")) {
        c.infAdic.infAdFisco = Txt(a, "infAdFisco");
        c.infAdic.infCpl = Txt(a, "infCpl");
    }
    if (No r = Filho(inf, "infRespTec")) {
        c.infRespTec.CNPJ = Txt(r, "CNPJ");
        c.infRespTec.xContato = Txt(r, "xContato");
        c.infRespTec.email = Txt(r, "email");
        c.infRespTec.fone = Txt(r, "fone");
        c.infRespTec.idCSRT = Int(r, "idCSRT");
        c.infRespTec.hashCSRT = Txt(r, "hashCSRT");
    }
    c.infSolicNFF.xSolic = Txt(Filho(inf, "infSolicNFF"), "xSolic");
    // This group is not broken into fields; the writer puts its markup back just before closing
    // infMDFe.
    c.infPAAXml = XmlLido::Marcacao(Filho(inf, "infPAA"));
    // The supplement and the signature are siblings of infMDFe, not children, hence the lookup
    // from raiz instead of inf.
    c.infMDFeSupl.qrCodMDFe = Txt(Filho(raiz, "infMDFeSupl"), "qrCodMDFe");
    LerAssinatura(Filho(raiz, "Signature"), c.signature);
}

void Leitura::Ide(No n)
{
    if (!n)
        return;
    TIdeMDFe& i = c.ide;
    i.cUF = Int(n, "cUF");
    i.tpAmb = Enum<TTipoAmbiente>(n, "tpAmb");
    i.tpEmit = Enum<TTpEmitenteMDFe>(n, "tpEmit");
    i.tpTransp = Enum<TTransportadorMDFe>(n, "tpTransp");
    i.mod = Int(n, "mod");
    i.serie = Int(n, "serie");
    i.nMDF = Int(n, "nMDF");
    // Held as a number, so leading zeros go: "00012345" is kept as 12345. The writer declares the
    // field with a fixed width of 8 digits.
    i.cMDF = Int(n, "cMDF");
    i.cDV = Int(n, "cDV");
    i.modal = Enum<TModalMDFe>(n, "modal");
    i.dhEmi = DH(n, "dhEmi");
    i.tpEmis = Enum<TTipoEmissao>(n, "tpEmis");
    i.procEmi = Enum<TpcnProcessoEmissao>(n, "procEmi");
    i.verProc = Txt(n, "verProc");
    i.UFIni = Txt(n, "UFIni");
    i.UFFim = Txt(n, "UFFim");
    ParaCada(n, "infMunCarrega", [&](No m) {
        TInfMunCarrega& x = i.infMunCarrega.New();
        x.cMunCarrega = Int(m, "cMunCarrega");
        x.xMunCarrega = Txt(m, "xMunCarrega");
    });
    ParaCada(n, "infPercurso", [&](No m) { i.infPercurso.New().UFPer = Txt(m, "UFPer"); });
    i.dhIniViagem = DH(n, "dhIniViagem");
}

void Leitura::Emit(No n)
{
    if (!n)
        return;
    // The underscore matters: Qt defines emit as an empty macro, so a member with that plain name
    // would disappear in preprocessing.
    TEmitMDFe& e = c.emit_;
    e.CNPJCPF = CNPJCPF(n);
    e.IE = Txt(n, "IE");
    e.xNome = Txt(n, "xNome");
    e.xFant = Txt(n, "xFant");
    if (No a = Filho(n, "enderEmit")) {
        TEnderEmit& d = e.enderEmit;
        d.xLgr = Txt(a, "xLgr");
        d.nro = Txt(a, "nro");
        d.xCpl = Txt(a, "xCpl");
        d.xBairro = Txt(a, "xBairro");
        d.cMun = Int(a, "cMun");
        d.xMun = Txt(a, "xMun");
        d.CEP = Int(a, "CEP");
        d.UF = Txt(a, "UF");
        d.fone = Txt(a, "fone");
        d.email = Txt(a, "email");
    }
}

void Leitura::Rodo(No n)
{
    if (!n)
        return;
    TRodoMDFe& r = c.infModal.rodo;
    InfANTT(Filho(n, "infANTT"));
    // Has to follow InfANTT, which fills the value copied here; the other way round the copy would
    // be blank. The writer falls back on this road-level field when the one in infANTT is empty.
    r.RNTRC = r.infANTT.RNTRC;
    if (No v = Filho(n, "veicTracao")) {
        TVeicTracao& t = r.veicTracao;
        t.cInt = Txt(v, "cInt");
        t.placa = Txt(v, "placa");
        t.RENAVAM = Txt(v, "RENAVAM");
        t.tara = Int(v, "tara");
        t.capKG = Int(v, "capKG");
        t.capM3 = Int(v, "capM3");
        LerProprietario(Filho(v, "prop"), t.prop);
        // Drivers hang on the towing vehicle; the trailers read below have neither drivers nor a
        // tpRod.
        ParaCada(v, "condutor", [&](No cd) {
            TCondutor& x = t.condutor.New();
            x.xNome = Txt(cd, "xNome");
            x.CPF = Txt(cd, "CPF");
        });
        t.tpRod = Enum<TpcnTipoRodado>(v, "tpRod");
        t.tpCar = Enum<TpcnTipoCarroceria>(v, "tpCar");
        t.UF = Txt(v, "UF");
    }
    ParaCada(n, "veicReboque", [&](No v) {
        TVeicReboque& x = r.veicReboque.New();
        x.cInt = Txt(v, "cInt");
        x.placa = Txt(v, "placa");
        x.RENAVAM = Txt(v, "RENAVAM");
        x.tara = Int(v, "tara");
        x.capKG = Int(v, "capKG");
        x.capM3 = Int(v, "capM3");
        LerProprietario(Filho(v, "prop"), x.prop);
        x.tpCar = Enum<TpcnTipoCarroceria>(v, "tpCar");
        x.UF = Txt(v, "UF");
    });
    r.codAgPorto = Txt(n, "codAgPorto");
    ParaCada(n, "lacRodo", [&](No l) { r.lacRodo.New().nLacre = Txt(l, "nLacre"); });
}

// Called by Rodo and writes into the same rodo.infANTT that Rodo reads from afterwards. Without
// the element the group stays blank.
void Leitura::InfANTT(No n)
{
    if (!n)
        return;
    TInfANTT& a = c.infModal.rodo.infANTT;
    a.RNTRC = Txt(n, "RNTRC");
    ParaCada(n, "infCIOT", [&](No i) {
        TInfCIOT& x = a.infCIOT.New();
        x.CIOT = Txt(i, "CIOT");
        x.CNPJCPF = CNPJCPF(i);
    });
    if (No v = Filho(n, "valePed")) {
        ParaCada(v, "disp", [&](No d) {
            TDispValePed& x = a.valePed.disp.New();
            x.CNPJForn = Txt(d, "CNPJForn");
            // Either number lands in CNPJPg. Nothing records which element it came from;
            // GerarInfANTT tells a CPF by its 11 characters and writes CPFPg again.
            x.CNPJPg = CNPJOuCPF(d, "CNPJPg", "CPFPg");
            x.nCompra = Txt(d, "nCompra");
            x.vValePed = Dec(d, "vValePed");
            x.tpValePed = Enum<TTipoValePedagio>(d, "tpValePed");
        });
        // A property of the whole valePed group, not of one disp, so it is read once outside the
        // loop.
        a.valePed.categCombVeic = Txt(v, "categCombVeic");
    }
    ParaCada(n, "infContratante", [&](No i) {
        TInfContratante& x = a.infContratante.New();
        x.xNome = Txt(i, "xNome");
        x.CNPJCPF = CNPJCPF(i);
        x.idEstrangeiro = Txt(i, "idEstrangeiro");
        No k = Filho(i, "infContrato");
        x.NroContrato = Txt(k, "NroContrato");
        x.vContratoGlobal = Dec(k, "vContratoGlobal");
    });
    ParaCada(n, "infPag", [&](No i) {
        TInfPag& x = a.infPag.New();
        x.xNome = Txt(i, "xNome");
        x.CNPJCPF = CNPJCPF(i);
        x.idEstrangeiro = Txt(i, "idEstrangeiro");
        // The nested lambdas add to the lists inside x and not to a.infPag, so the reference x
        // stays good while they run.
        ParaCada(i, "Comp", [&](No cp) {
            TCompPag& y = x.Comp.New();
            y.tpComp = Enum<TCompPagMDFe>(cp, "tpComp");
            y.vComp = Dec(cp, "vComp");
            y.xComp = Txt(cp, "xComp");
        });
        x.vContrato = Dec(i, "vContrato");
        // Only "1", after trimming, means yes; "0", an empty text or anything else gives tiNao.
        // The same goes for indAntecipaAdiant below.
        x.indAltoDesemp = Txt(i, "indAltoDesemp").trimmed() == QLatin1String("1") ? tiSim : tiNao;
        x.indPag = Enum<TIndPagMDFe>(i, "indPag");
        x.vAdiant = Dec(i, "vAdiant");
        x.tpAntecip = Txt(i, "tpAntecip");
        x.indAntecipaAdiant = Txt(i, "indAntecipaAdiant").trimmed() == QLatin1String("1") ? tiSim : tiNao;
        ParaCada(i, "infPrazo", [&](No p) {
            TInfPrazo& y = x.infPrazo.New();
            y.nParcela = Int(p, "nParcela");
            y.dVenc = Dat(p, "dVenc");
            y.vParcela = Dec(p, "vParcela");
        });
        if (No b = Filho(i, "infBanc")) {
            x.infBanc.codBanco = Txt(b, "codBanco");
            x.infBanc.codAgencia = Txt(b, "codAgencia");
            x.infBanc.CNPJIPEF = Txt(b, "CNPJIPEF");
            x.infBanc.PIX = Txt(b, "PIX");
        }
    });
}

// Files each fiscal document under the municipality where it is unloaded, in three separate lists
// by kind. The order within each list is that of the document, but how the kinds were interleaved
// is not recorded.
void Leitura::InfDoc(No n)
{
    ParaCada(n, "infMunDescarga", [&](No m) {
        TInfMunDescarga& x = c.infDoc.infMunDescarga.New();
        x.cMunDescarga = Int(m, "cMunDescarga");
        x.xMunDescarga = Txt(m, "xMunDescarga");
        ParaCada(m, "infCTe", [&](No d) {
            TInfCTeMDFe& y = x.infCTe.New();
            y.chCTe = Txt(d, "chCTe");
            // Only the key becomes a field. What follows it inside the element is kept as markup,
            // and GerarInfDoc writes it back right after the key. The two other kinds below work
            // the same way.
            y.restoXml = XmlLido::MarcacaoApos(Filho(d, "chCTe"));
        });
        ParaCada(m, "infNFe", [&](No d) {
            TInfNFeMDFe& y = x.infNFe.New();
            y.chNFe = Txt(d, "chNFe");
            y.restoXml = XmlLido::MarcacaoApos(Filho(d, "chNFe"));
        });
        ParaCada(m, "infMDFeTransp", [&](No d) {
            TInfMDFeTranspMDFe& y = x.infMDFeTransp.New();
            y.chMDFe = Txt(d, "chMDFe");
            y.restoXml = XmlLido::MarcacaoApos(Filho(d, "chMDFe"));
        });
    });
}

// Runs once per seg element and adds one entry each time, even if the element holds neither
// infResp nor infSeg.
void Leitura::Seg(No n)
{
    TSegMDFe& s = c.seg.New();
    if (No r = Filho(n, "infResp")) {
        s.infResp.respSeg = Enum<TRspSegMDFe>(r, "respSeg");
        s.infResp.CNPJCPF = CNPJCPF(r);
    }
    if (No i = Filho(n, "infSeg")) {
        s.infSeg.xSeg = Txt(i, "xSeg");
        s.infSeg.CNPJ = Txt(i, "CNPJ");
    }
    s.nApol = Txt(n, "nApol");
    // Each nAver is itself the text element, so its own content is read instead of a child's.
    ParaCada(n, "nAver", [&](No a) { s.aver.New().nAver = Conteudo(a); });
}

void Leitura::ProdPred(No n)
{
    if (!n)
        return;
    TProdPred& p = c.prodPred;
    p.tpCarga = Enum<TTipoCargaMDFe>(n, "tpCarga");
    p.xProd = Txt(n, "xProd");
    p.cEAN = Txt(n, "cEAN");
    p.NCM = Txt(n, "NCM");
    // Without infLotacao both places keep their defaults, and the writer decides from their values
    // whether to write the group.
    if (No l = Filho(n, "infLotacao")) {
        LerLocal(Filho(l, "infLocalCarrega"), p.infLocalCarrega);
        LerLocal(Filho(l, "infLocalDescarrega"), p.infLocalDescarrega);
    }
}

// The counts and amounts are taken as the document states them; they are not compared with the
// lists filled by InfDoc.
void Leitura::Tot(No n)
{
    if (!n)
        return;
    TTotMDFe& t = c.tot;
    t.qCTe = Int(n, "qCTe");
    t.qNFe = Int(n, "qNFe");
    t.qMDFe = Int(n, "qMDFe");
    t.vCarga = Dec(n, "vCarga");
    t.cUnid = Enum<TUnidMed>(n, "cUnid");
    t.qCarga = Dec(n, "qCarga");
}

// Fills the fields of the air, water and rail modals for whoever consults the model. The writer
// does not use them: it sends back outroModalXml, so a change made to these fields does not reach
// the generated XML.
void Leitura::OutrosModais(No modal)
{
    if (No a = Filho(modal, "aereo")) {
        TAereoMDFe& ae = c.infModal.aereo;
        ae.nac = Txt(a, "nac");
        ae.matr = Txt(a, "matr");
        ae.nVoo = Txt(a, "nVoo");
        ae.cAerEmb = Txt(a, "cAerEmb");
        ae.cAerDes = Txt(a, "cAerDes");
        ae.dVoo = Dat(a, "dVoo");
    }
    if (No a = Filho(modal, "aquav")) {
        TAquavMDFe& aq = c.infModal.aquav;
        aq.irin = Txt(a, "irin");
        aq.tpEmb = Txt(a, "tpEmb");
        aq.cEmbar = Txt(a, "cEmbar");
        aq.xEmbar = Txt(a, "xEmbar");
        aq.nViag = Txt(a, "nViag");
        aq.cPrtEmb = Txt(a, "cPrtEmb");
        aq.cPrtDest = Txt(a, "cPrtDest");
        aq.prtTrans = Txt(a, "prtTrans");
        aq.tpNav = Txt(a, "tpNav");
    }
    if (No f = Filho(modal, "ferrov")) {
        TFerrovMDFe& fe = c.infModal.ferrov;
        No t = Filho(f, "trem");
        fe.xPref = Txt(t, "xPref");
        fe.dhTrem = DH(t, "dhTrem");
        fe.xOri = Txt(t, "xOri");
        fe.xDest = Txt(t, "xDest");
        fe.qVag = Int(t, "qVag");
        // The wagons are siblings of trem, so they are looked up from f and not from t.
        ParaCada(f, "vag", [&](No v) {
            TVagaoMDFe& g = fe.vag.New();
            g.pesoBC = Dec(v, "pesoBC");
            g.pesoR = Dec(v, "pesoR");
            g.tpVag = Txt(v, "tpVag");
            g.serie = Txt(v, "serie");
            g.nVag = Txt(v, "nVag");
            g.nSeq = Txt(v, "nSeq");
            g.TU = Dec(v, "TU");
        });
    }
}

// Takes protMDFe. Without an infProt inside it the protocol stays blank, and with an empty nProt
// the writer produces a bare MDFe with no wrapper.
void Leitura::Protocolo(No prot)
{
    No i = Filho(prot, "infProt");
    if (!i)
        return;
    TProcMDFe& p = c.procMDFe;
    p.Id = Atrib(i, "Id");
    p.restoXml = XmlLido::MarcacaoApos(i);
    // The parent is the mdfeProc or procMDFe wrapper. Its versao is left out because the writer
    // puts its own on the wrapper and appends these attributes after it; keeping it would give the
    // attribute twice, which is not well-formed XML.
    p.atributosProc = XmlLido::AtributosExceto(prot->parent, {QStringLiteral("versao")});
    p.tpAmb = Enum<TTipoAmbiente>(i, "tpAmb");
    p.verAplic = Txt(i, "verAplic");
    p.chMDFe = Txt(i, "chMDFe");
    p.dhRecbto = DH(i, "dhRecbto");
    p.nProt = Txt(i, "nProt");
    p.digVal = Txt(i, "digVal");
    p.cStat = Int(i, "cStat");
    p.xMotivo = Txt(i, "xMotivo");
}

} // namespace

// Keeps a reference, not a copy, so the model has to outlive the reader.
TMDFeXmlReader::TMDFeXmlReader(TMDFe& mdfe)
    : m_mdfe(mdfe)
{
}

// Every call starts by discarding what the model held, so a failed read does not leave the
// previous document in place.
bool TMDFeXmlReader::LerXml(const QString& xml)
{
    m_erro.clear();
    m_mdfe = TMDFe();

    QString texto = xml;
    // Drops one leading byte order mark, so that the text handed to the parser starts at the XML
    // itself.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    QString erro;
    // doc owns the tree, and every node used below points into it, so it has to live until the
    // markup is taken at the end.
    const DocXml doc = LerXmlSeguro(texto.toUtf8(), erro);
    if (!doc) {
        m_erro = QStringLiteral("XML inválido") + erro;
        return false;
    }

    No raiz = xmlDocGetRootElement(doc.get());
    No documento = nullptr;
    No protocolo = nullptr;
    // A protocol can come only from a wrapper. Any other root leaves documento null and is refused
    // just below, as is a wrapper without an MDFe child.
    if (Nome(raiz, "MDFe")) {
        documento = raiz;
    } else if (Nome(raiz, "mdfeProc") || Nome(raiz, "procMDFe")) {
        documento = Filho(raiz, "MDFe");
        protocolo = Filho(raiz, "protMDFe");
    }
    if (!documento || !Filho(documento, "infMDFe")) {
        m_erro = QStringLiteral("MDFe não encontrada no XML");
        return false;
    }
    // What is read is what the signature covers, never a copy beside it.
    xmlNode* assinatura = nullptr;
    if (!AssinaturaXml::ElementoAssinadoNoLugar(const_cast<xmlNode*>(documento), QStringLiteral("infMDFe"),
                                                &assinatura, erro)) {
        m_erro = QStringLiteral("MDF-e recusado: ") + erro;
        return false;
    }

    No inf = Filho(documento, "infMDFe");
    // Compared as text, not as a number: "3.0" or "3" is refused too. A missing version is
    // reported as "sem versão".
    const QString versao = Atrib(inf, "versao").trimmed();
    if (versao != QLatin1String("3.00")) {
        m_erro = QStringLiteral("O MDF-e está no leiaute %1, que o programa não lê: só o leiaute 3.00 é aceito.")
                     .arg(versao.isEmpty() ? QStringLiteral("sem versão") : versao);
        return false;
    }
    // Read from the tree because the model is still blank at this point. The writer refuses any
    // other model as well.
    const QString modelo = Txt(Filho(inf, "ide"), "mod").trimmed();
    if (modelo != QLatin1String("58")) {
        m_erro = QStringLiteral("O documento não é um MDF-e (modelo 58): o modelo informado é \"%1\".").arg(modelo);
        return false;
    }

    // First write to the model since it was reset: all the refusals are behind, so no half-filled
    // model can result from them.
    Leitura leitura(m_mdfe);
    leitura.Documento(documento);
    if (protocolo)
        leitura.Protocolo(protocolo);
    // Takes the root and not documento, so for a wrapped document the wrapper and its protocol are
    // included.
    m_mdfe.lido = XmlLido::DeElemento(raiz);
    return true;
}
