/*
 * Generates the XML of an MDF-e from a TMDFe model. GerarXml builds one GeracaoMDFe per call,
 * whose Gerar settles the access key first and then writes the groups in document order through a
 * shared Gerador, which collects both the text and the alerts. Generating also changes the model:
 * a new document receives its Id, numeric code and check digit, and possibly the CSRT pair. For a
 * document that was read, the Id stays, and markup kept by the reader goes back where it came
 * from. With a protocol number present, the MDFe is wrapped in mdfeProc together with its
 * protocol.
 */
#include "engine/mdfe/mdfexmlwriter.h"

#include "engine/common/chavedfe.h"
#include "engine/mdfe/geradorpagamento.h"

namespace {

using namespace GeradorXml;

// Declared on MDFe and, when there is a protocol, on the mdfeProc around it as well.
const QString kNamespaceMDFe = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");

// Fixed two decimals, so 3 becomes "3.00", the very text that the reader demands. QString::number
// uses a point whatever the locale.
QString Versao(double versao)
{
    return QString::number(versao, 'f', 2);
}

// One generation of one manifest.
class GeracaoMDFe
{
public:
    // The model, the options and the number source are held by reference and must outlive this
    // object; a temporary function passed as sorteio would dangle. The alerts go to the caller's
    // list through g.
    GeracaoMDFe(TMDFe& mdfe, const OpcoesXmlMDFe& opcoes, QStringList& alertas, const std::function<int()>& sorteio)
        : c(mdfe)
        , op(opcoes)
        , g(opcoes, alertas)
        , m_sorteio(sorteio)
    {
    }

    bool Gerar();
    // Not const, so that GerarXml can move the text out instead of copying it.
    QString& Xml() { return g.Xml(); }
    const QString& ChaveConteudo() const { return chaveConteudo; }

private:
    void CalcularChave();
    // Used for the dates of the manifest itself, with the issuer's state passed along. The
    // protocol's receipt time does not go through here.
    QString DataHora(const QDateTime& dt) const { return DataHoraComFuso(dt, op, c.ide.cUF); }
    void IE(const char* id, const QString& valor, Ocorrencia oc);
    void Proprietario(const TPropVeiculo& p);

    void GerarIde();
    void GerarEmit();
    void GerarRodo();
    void GerarInfANTT();
    void GerarVeicTracao();
    void GerarVeicReboque(const TVeicReboque& v);
    void GerarInfDoc();
    void GerarSeg();
    void GerarProdPred();
    void GerarLocal(QLatin1String tag, const TInfLocal& l);
    void GerarTot();
    void GerarInfAdic();
    void GerarInfRespTec();
    void GerarProtocolo();

    TMDFe& c;
    const OpcoesXmlMDFe& op;
    Gerador g;
    const std::function<int()>& m_sorteio;
    QString chave;
    // The key computed from the fields. It can differ from chave only for a document read with an
    // Id, where chave takes the digits of that Id.
    QString chaveConteudo;
};

// Must run before GerarIde, which writes the cMDF and cDV settled here, and before
// GerarInfRespTec, which hashes chave.
void GeracaoMDFe::CalcularChave()
{
    // A document read keeps its Id: it is what the signature and the protocol
    // name. The key of its content is still computed, to tell a mismatch.
    const bool lido = g.ComLido() && !c.infMDFe.Id.trimmed().isEmpty();
    // In a new document, 0 or -1 asks for a drawn code, while -2 or less stands for the code zero
    // itself. A positive value is used as given.
    if (!lido && (c.ide.cMDF == 0 || c.ide.cMDF == -1))
        c.ide.cMDF = ChaveAcesso::SortearCodigoNumerico(c.ide.nMDF, m_sorteio);
    else if (!lido && c.ide.cMDF <= -2)
        c.ide.cMDF = 0;
    // The key's year and month are those of the issuer state's legal time.
    const QDateTime& dh = c.ide.dhEmi;
    // The offset can move the document to another month: an issue at 01:30 UTC on the first of
    // March is 22:30 on the last day of February in a state at UTC-3, so the key carries February.
    // An invalid time gives an invalid date.
    const QDate emissao =
        dh.isValid() ? dh.toOffsetFromUtc(DFeConversao::OffsetUF(DFe::CodigoParaUF(c.ide.cUF))).date() : QDate();
    chave = ChaveAcesso::Montar(c.ide.cUF, emissao, c.emit_.CNPJCPF, c.ide.mod, c.ide.serie, c.ide.nMDF,
                                EnumParaStr(c.ide.tpEmis).toInt(), c.ide.cMDF);
    // Saved before the next step may replace chave, so that a caller can compare the key of the
    // content with the one in the Id.
    chaveConteudo = chave;
    if (lido) {
        // Only the digits count, so the "MDFe" prefix falls away. Returning here leaves Id, cMDF
        // and cDV as they were read, since rewriting them would no longer match the signature.
        chave = SoDigitos(c.infMDFe.Id);
        return;
    }
    c.infMDFe.Id = QStringLiteral("MDFe") + chave;
    // The check digit is the last of the 44 digits, and the numeric code takes the 8 before it, at
    // positions 35 to 42 counted from zero. Taking both from the finished key keeps ide in step
    // with the Id.
    c.ide.cDV = chave.right(1).toInt();
    c.ide.cMDF = chave.mid(35, 8).toInt();
}

// Returns false only for a wrong document model, before anything is written. Other problems become
// alerts while the XML is still completed.
bool GeracaoMDFe::Gerar()
{
    if (c.ide.mod != 58) {
        g.Alerta("#M006", L("mod"), "Modelo do documento fiscal",
                 QStringLiteral("Modelo não suportado pelo gerador [%1]").arg(c.ide.mod));
        return false;
    }
    // Comes before CalcularChave, which asks g whether there is a document read in order to decide
    // if the Id is kept.
    g.UsarLido(&c.lido);
    CalcularChave();

    const QString atribVersao = Gerador::Atributo(L("versao"), Versao(c.infMDFe.versao));
    const QString atribNs = Gerador::Atributo(L("xmlns"), kNamespaceMDFe);
    // Decided once, so that the wrapper opened at the top is the one closed at the bottom. The
    // protocol number alone counts; the status code is not looked at.
    const bool processado = !c.procMDFe.nProt.trimmed().isEmpty();

    g.Declaracao();
    if (processado)
        g.Abre(L("mdfeProc"), atribNs + atribVersao + c.procMDFe.atributosProc);
    // The namespace is declared here even inside mdfeProc, so the MDFe element opens with the same
    // text with or without the wrapper.
    g.Abre(L("MDFe"), atribNs);
    g.Abre(L("infMDFe"), Gerador::Atributo(L("Id"), c.infMDFe.Id) + atribVersao);
    GerarIde();
    GerarEmit();
    g.Abre(L("infModal"), Gerador::Atributo(L("versaoModal"), Versao(c.infModal.versaoModal)));
    // Another modal read from a document goes back as it was read.
    if (c.ide.modal != mmRodoviario && !c.infModal.outroModalXml.isEmpty())
        g.Bruto(L("modal"), c.infModal.outroModalXml);
    else
        GerarRodo();
    g.Fecha(L("infModal"));
    GerarInfDoc();
    GerarSeg();
    GerarProdPred();
    GerarTot();
    // These are the seals of the whole manifest, up to 60 characters each. Those of the road
    // vehicle are written by GerarRodo as lacRodo, with a limit of 20.
    for (const TLacreMDFe& l : c.lacres) {
        g.Abre(L("lacres"));
        g.Str("#M300", L("nLacre"), 1, 60, Obr, l.nLacre, "Número do lacre");
        g.Fecha(L("lacres"));
    }
    for (const TAutXML& a : c.autXML) {
        g.Abre(L("autXML"));
        EscreverCNPJCPF(g, "#M310", a.CNPJCPF, Obr);
        g.Fecha(L("autXML"));
    }
    GerarInfAdic();
    GerarInfRespTec();
    if (!c.infSolicNFF.xSolic.trimmed().isEmpty()) {
        g.Abre(L("infSolicNFF"));
        g.Str("#M336", L("xSolic"), 2, 2000, Obr, c.infSolicNFF.xSolic, "Solicitação do pedido de emissão da NFF", true);
        g.Fecha(L("infSolicNFF"));
    }
    // Goes back as the markup that was read, and has to come before infMDFe closes because that is
    // where the reader looks for it.
    if (!c.infPAAXml.isEmpty())
        g.Bruto(L("infPAA"), c.infPAAXml);
    // From here on the elements stand beside infMDFe, inside MDFe. Putting one of them above this
    // line would make it part of the element that is signed.
    g.Fecha(L("infMDFe"));
    if (!c.infMDFeSupl.qrCodMDFe.trimmed().isEmpty()) {
        g.Abre(L("infMDFeSupl"));
        g.CData("#M340", L("qrCodMDFe"), 50, 1000, c.infMDFeSupl.qrCodMDFe, "Texto com o QR-Code para consulta do MDF-e");
        g.Fecha(L("infMDFeSupl"));
    }
    // Needs the Id settled by CalcularChave, because an XML signature names the signed element
    // through it.
    EscreverAssinatura(g, c.signature, c.infMDFe.Id, op.GerarTagAssinatura);
    g.Fecha(L("MDFe"));
    if (processado) {
        GerarProtocolo();
        g.Fecha(L("mdfeProc"));
    }
    // Also reached with alerts raised; GerarXml looks at the list to decide its own result.
    return true;
}

// Accepts "isento" in any letter case and writes it in capitals, without the length check.
// Anything else is reduced to its digits, so "123.456.789" goes out as "123456789". The caller
// says whether the element is mandatory: optional for the issuer, mandatory for a vehicle owner.
void GeracaoMDFe::IE(const char* id, const QString& valor, Ocorrencia oc)
{
    const QString t = valor.trimmed();
    if (t.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0) {
        g.Elemento(L("IE"), QStringLiteral("ISENTO"));
        return;
    }
    g.Num(id, L("IE"), 2, 14, oc, SoDigitos(t), "Inscrição estadual");
}

// ------------------------------------------------------------ ide, emit

void GeracaoMDFe::GerarIde()
{
    const TIdeMDFe& i = c.ide;
    g.Abre(L("ide"));
    g.Int("#M001", L("cUF"), 2, 2, Obr, i.cUF, "Código da UF do emitente");
    g.Cod("#M002", L("tpAmb"), EnumParaStr(i.tpAmb), "Tipo do ambiente");
    g.Cod("#M003", L("tpEmit"), EnumParaStr(i.tpEmit), "Tipo do emitente");
    // ttNenhum means that the type was not given, and then the element is left out altogether.
    if (i.tpTransp != ttNenhum)
        g.Cod("#M004", L("tpTransp"), EnumParaStr(i.tpTransp), "Tipo do transportador");
    g.Int("#M006", L("mod"), 2, 2, Obr, i.mod, "Modelo do documento fiscal");
    g.Int("#M007", L("serie"), 1, 3, Obr, i.serie, "Série do manifesto");
    g.Int("#M008", L("nMDF"), 1, 9, Obr, i.nMDF, "Número do manifesto");
    // This and cDV come from the model as CalcularChave left it, so they agree with the Id of a
    // newly generated document.
    g.Int("#M009", L("cMDF"), 8, 8, Obr, i.cMDF, "Código numérico que compõe a chave de acesso");
    g.Int("#M010", L("cDV"), 1, 1, Obr, i.cDV, "Dígito verificador da chave de acesso");
    g.Cod("#M011", L("modal"), EnumParaStr(i.modal), "Modalidade de transporte");
    g.DataHora("#M012", L("dhEmi"), Obr, DataHora(i.dhEmi), "Data e hora de emissão");
    g.Cod("#M013", L("tpEmis"), EnumParaStr(i.tpEmis), "Forma de emissão");
    g.Cod("#M014", L("procEmi"), EnumParaStr(i.procEmi), "Processo de emissão");
    g.Str("#M015", L("verProc"), 1, 20, Obr, i.verProc, "Versão do processo de emissão");
    g.Str("#M016", L("UFIni"), 2, 2, Obr, i.UFIni, "Sigla da UF de carregamento");
    g.Str("#M017", L("UFFim"), 2, 2, Obr, i.UFFim, "Sigla da UF de descarregamento");
    // An empty list raises an alert and the generation goes on; no empty infMunCarrega is written
    // in its place.
    if (i.infMunCarrega.isEmpty())
        g.Alerta("#M018", L("infMunCarrega"), "Municípios de carregamento", QStringLiteral("Nenhum valor informado"));
    for (const TInfMunCarrega& m : i.infMunCarrega) {
        g.Abre(L("infMunCarrega"));
        g.Int("#M019", L("cMunCarrega"), 7, 7, Obr, m.cMunCarrega, "Código do município de carregamento");
        g.Str("#M020", L("xMunCarrega"), 2, 60, Obr, m.xMunCarrega, "Nome do município de carregamento", true);
        g.Fecha(L("infMunCarrega"));
    }
    for (const TInfPercursoMDFe& p : i.infPercurso) {
        g.Abre(L("infPercurso"));
        g.Str("#M022", L("UFPer"), 2, 2, Obr, p.UFPer, "Sigla da UF de percurso");
        g.Fecha(L("infPercurso"));
    }
    g.DataHora("#M023", L("dhIniViagem"), Opc, DataHora(i.dhIniViagem), "Data e hora previstas de início da viagem");
    g.Fecha(L("ide"));
}

void GeracaoMDFe::GerarEmit()
{
    const TEmitMDFe& e = c.emit_;
    const TEnderEmit& a = e.enderEmit;
    g.Abre(L("emit"));
    EscreverCNPJCPF(g, "#M030", e.CNPJCPF, Obr);
    IE("#M031", e.IE, Opc);
    g.Str("#M032", L("xNome"), 2, 60, Obr, e.xNome, "Razão social ou nome do emitente", true);
    g.Str("#M033", L("xFant"), 1, 60, Opc, e.xFant, "Nome fantasia", true);
    g.Abre(L("enderEmit"));
    g.Str("#M034", L("xLgr"), 2, 60, Obr, a.xLgr, "Logradouro", true);
    g.Str("#M035", L("nro"), 1, 60, Obr, a.nro, "Número", true);
    g.Str("#M036", L("xCpl"), 1, 60, Opc, a.xCpl, "Complemento", true);
    g.Str("#M037", L("xBairro"), 2, 60, Obr, a.xBairro, "Bairro", true);
    g.Int("#M038", L("cMun"), 7, 7, Obr, a.cMun, "Código do município");
    g.Str("#M039", L("xMun"), 2, 60, Obr, a.xMun, "Nome do município", true);
    g.Int("#M040", L("CEP"), 8, 8, Opc, a.CEP, "CEP");
    g.Str("#M041", L("UF"), 2, 2, Obr, a.UF, "Sigla da UF");
    // Punctuation is removed before the length is checked: "(11) 5555-0100" becomes 10 digits,
    // within the 7 to 12 allowed.
    g.Num("#M042", L("fone"), 7, 12, Opc, SoDigitos(a.fone), "Telefone");
    g.Str("#M043", L("email"), 1, 60, Opc, a.email, "Endereço de e-mail");
    g.Fecha(L("enderEmit"));
    g.Fecha(L("emit"));
}

// ------------------------------------------------------------ road modal

void GeracaoMDFe::GerarRodo()
{
    const TRodoMDFe& r = c.infModal.rodo;
    g.Abre(L("rodo"));
    GerarInfANTT();
    // Written without asking whether there is anything in it, unlike infANTT, which may leave
    // itself out, and the trailers, which follow their list.
    GerarVeicTracao();
    for (const TVeicReboque& v : r.veicReboque)
        GerarVeicReboque(v);
    g.Str("#M150", L("codAgPorto"), 1, 16, Opc, r.codAgPorto, "Código de agendamento no porto");
    for (const TLacreMDFe& l : r.lacRodo) {
        g.Abre(L("lacRodo"));
        g.Str("#M151", L("nLacre"), 1, 20, Obr, l.nLacre, "Número do lacre");
        g.Fecha(L("lacRodo"));
    }
    g.Fecha(L("rodo"));
}

void GeracaoMDFe::GerarInfANTT()
{
    const TRodoMDFe& r = c.infModal.rodo;
    const TInfANTT& a = r.infANTT;
    // The road-level RNTRC of older layouts stands in for an empty one here.
    const QString rntrc = a.RNTRC.trimmed().isEmpty() ? r.RNTRC.trimmed() : a.RNTRC.trimmed();
    // The group is skipped when nothing in it is filled, except when the document read had it:
    // then it is written even if empty, so that the signed content does not lose an element.
    if (rntrc.isEmpty() && a.infCIOT.isEmpty() && a.valePed.disp.isEmpty() && a.infContratante.isEmpty()
        && a.infPag.isEmpty() && !g.Lido(L("infANTT")))
        return;
    g.Abre(L("infANTT"));
    g.Str("#M050", L("RNTRC"), 8, 8, Opc, rntrc, "Registro nacional dos transportadores rodoviários de carga");
    for (const TInfCIOT& i : a.infCIOT) {
        g.Abre(L("infCIOT"));
        g.Num("#M051", L("CIOT"), 12, 12, Opc, i.CIOT, "Código identificador da operação de transporte");
        EscreverCNPJCPF(g, "#M052", i.CNPJCPF, Obr);
        g.Fecha(L("infCIOT"));
    }
    // The group depends on its disp entries: with none in the list, categCombVeic is not written
    // either.
    if (!a.valePed.disp.isEmpty()) {
        g.Abre(L("valePed"));
        for (const TDispValePed& d : a.valePed.disp) {
            g.Abre(L("disp"));
            EscreverCNPJ(g, "#M054", L("CNPJForn"), d.CNPJForn, Obr, "CNPJ da fornecedora do vale-pedágio");
            // The size decides the element, so punctuation must go first: a CPF typed as
            // 000.000.000-00 has 14 characters, as many as a bare CNPJ, and 11 once cleaned.
            // Letters are kept, so they still count towards the size.
            const QString pagador = SoLetrasEDigitos(d.CNPJPg);
            if (pagador.size() == 11)
                g.Num("#M055", L("CPFPg"), 11, 11, Obr, pagador, "CPF do responsável pelo pagamento");
            else
                EscreverCNPJ(g, "#M055", L("CNPJPg"), pagador, Opc, "CNPJ do responsável pelo pagamento");
            g.Num("#M056", L("nCompra"), 1, 20, Opc, d.nCompra.trimmed(), "Número do comprovante de compra");
            g.Dec("#M057", L("vValePed"), 16, 2, Obr, d.vValePed, "Valor do vale-pedágio");
            if (d.tpValePed != tvNenhum)
                g.Cod("#M058", L("tpValePed"), EnumParaStr(d.tpValePed), "Tipo do vale-pedágio");
            g.Fecha(L("disp"));
        }
        g.Num("#M059", L("categCombVeic"), 2, 2, Opc, a.valePed.categCombVeic.trimmed(),
              "Categoria de combinação veicular");
        g.Fecha(L("valePed"));
    }
    for (const TInfContratante& i : a.infContratante) {
        g.Abre(L("infContratante"));
        g.Str("#M060", L("xNome"), 2, 60, Opc, i.xNome, "Nome do contratante", true);
        // The foreign identifier is used only when there is no CNPJ or CPF. With both empty the
        // other branch runs, where the number is mandatory.
        if (i.CNPJCPF.trimmed().isEmpty() && !i.idEstrangeiro.trimmed().isEmpty())
            g.Str("#M061", L("idEstrangeiro"), 2, 20, Obr, i.idEstrangeiro, "Identificador do contratante estrangeiro");
        else
            EscreverCNPJCPF(g, "#M061", i.CNPJCPF, Obr);
        // The contract number decides, not the value: a vContratoGlobal alone does not open the
        // group. A document that was read with infContrato keeps it regardless.
        if (!i.NroContrato.trimmed().isEmpty() || g.Lido(L("infContrato"))) {
            g.Abre(L("infContrato"));
            g.Str("#M062", L("NroContrato"), 1, 20, Obr, i.NroContrato, "Número do contrato do contratante");
            g.Dec("#M063", L("vContratoGlobal"), 16, 2, Obr, i.vContratoGlobal, "Valor global do contrato");
            g.Fecha(L("infContrato"));
        }
        g.Fecha(L("infContratante"));
    }
    for (const TInfPag& p : a.infPag)
        EscreverInfPag(g, p);
    g.Fecha(L("infANTT"));
}

// A document number or a name is enough for an owner to exist, and from then on every field here
// is written as mandatory. Filling only the RNTRC, IE or UF writes no owner.
void GeracaoMDFe::Proprietario(const TPropVeiculo& p)
{
    if (p.CNPJCPF.trimmed().isEmpty() && p.xNome.trimmed().isEmpty())
        return;
    g.Abre(L("prop"));
    EscreverCNPJCPF(g, "#M100", p.CNPJCPF, Obr);
    g.Str("#M101", L("RNTRC"), 8, 8, Obr, p.RNTRC, "RNTRC do proprietário");
    g.Str("#M102", L("xNome"), 2, 60, Obr, p.xNome, "Razão social ou nome do proprietário", true);
    IE("#M103", p.IE, Obr);
    g.Str("#M104", L("UF"), 2, 2, Obr, p.UF, "Sigla da UF do proprietário");
    g.Cod("#M105", L("tpProp"), EnumParaStr(p.tpProp), "Tipo do proprietário");
    g.Fecha(L("prop"));
}

void GeracaoMDFe::GerarVeicTracao()
{
    const TVeicTracao& v = c.infModal.rodo.veicTracao;
    g.Abre(L("veicTracao"));
    g.Str("#M090", L("cInt"), 1, 10, Opc, v.cInt, "Código interno do veículo");
    // Hyphens and spaces are dropped first, so "ABC-1D23" has the 7 characters required.
    g.Str("#M091", L("placa"), 7, 7, Obr, SoLetrasEDigitos(v.placa), "Placa do veículo");
    g.Str("#M092", L("RENAVAM"), 9, 11, Opc, v.RENAVAM, "RENAVAM do veículo");
    g.Int("#M093", L("tara"), 1, 6, Obr, v.tara, "Tara em KG");
    g.Int("#M094", L("capKG"), 1, 6, Opc, v.capKG, "Capacidade em KG");
    g.Int("#M095", L("capM3"), 1, 3, Opc, v.capM3, "Capacidade em M3");
    Proprietario(v.prop);
    // A vehicle with no driver raises an alert without stopping the generation.
    if (v.condutor.isEmpty())
        g.Alerta("#M096", L("condutor"), "Condutores do veículo", QStringLiteral("Nenhum valor informado"));
    for (const TCondutor& cd : v.condutor) {
        g.Abre(L("condutor"));
        g.Str("#M097", L("xNome"), 2, 60, Obr, cd.xNome, "Nome do condutor", true);
        EscreverCNPJCPF(g, "#M098", cd.CPF, Obr);
        g.Fecha(L("condutor"));
    }
    g.Cod("#M106", L("tpRod"), EnumParaStr(v.tpRod), "Tipo de rodado");
    g.Cod("#M107", L("tpCar"), EnumParaStr(v.tpCar), "Tipo de carroceria");
    g.Str("#M108", L("UF"), 2, 2, Opc, v.UF, "UF de licenciamento do veículo");
    g.Fecha(L("veicTracao"));
}

// Called once per trailer, in list order. The layout follows the towing vehicle's, but without
// drivers and tpRod.
void GeracaoMDFe::GerarVeicReboque(const TVeicReboque& v)
{
    g.Abre(L("veicReboque"));
    g.Str("#M120", L("cInt"), 1, 10, Opc, v.cInt, "Código interno do veículo");
    g.Str("#M121", L("placa"), 7, 7, Obr, SoLetrasEDigitos(v.placa), "Placa do veículo");
    g.Str("#M122", L("RENAVAM"), 9, 11, Opc, v.RENAVAM, "RENAVAM do veículo");
    g.Int("#M123", L("tara"), 1, 6, Obr, v.tara, "Tara em KG");
    // Mandatory here, while the same field of the towing vehicle is optional.
    g.Int("#M124", L("capKG"), 1, 6, Obr, v.capKG, "Capacidade em KG");
    g.Int("#M125", L("capM3"), 1, 3, Opc, v.capM3, "Capacidade em M3");
    Proprietario(v.prop);
    g.Cod("#M126", L("tpCar"), EnumParaStr(v.tpCar), "Tipo de carroceria");
    g.Str("#M127", L("UF"), 2, 2, Opc, v.UF, "UF de licenciamento do veículo");
    g.Fecha(L("veicReboque"));
}

// ------------------------------------------------------------ documents, insurance, product, totals

void GeracaoMDFe::GerarInfDoc()
{
    // The group is opened even with no municipality in the list, and the alert below tells of the
    // gap.
    g.Abre(L("infDoc"));
    if (c.infDoc.infMunDescarga.isEmpty())
        g.Alerta("#M200", L("infMunDescarga"), "Municípios de descarregamento", QStringLiteral("Nenhum valor informado"));
    for (const TInfMunDescarga& m : c.infDoc.infMunDescarga) {
        g.Abre(L("infMunDescarga"));
        g.Int("#M201", L("cMunDescarga"), 7, 7, Obr, m.cMunDescarga, "Código do município de descarregamento");
        g.Str("#M202", L("xMunDescarga"), 2, 60, Obr, m.xMunDescarga, "Nome do município de descarregamento", true);
        for (const TInfCTeMDFe& d : m.infCTe) {
            g.Abre(L("infCTe"));
            g.Num("#M203", L("chCTe"), 44, 44, Obr, d.chCTe, "Chave de acesso do CT-e");
            // Puts back, right after the key, the markup that the reader found there. Writing it
            // anywhere else in the element would change the order of a signed document. The same
            // holds for the two other kinds of document below.
            g.Bruto(L("resto"), d.restoXml);
            g.Fecha(L("infCTe"));
        }
        for (const TInfNFeMDFe& d : m.infNFe) {
            g.Abre(L("infNFe"));
            g.Num("#M204", L("chNFe"), 44, 44, Obr, d.chNFe, "Chave de acesso da NF-e");
            g.Bruto(L("resto"), d.restoXml);
            g.Fecha(L("infNFe"));
        }
        for (const TInfMDFeTranspMDFe& d : m.infMDFeTransp) {
            g.Abre(L("infMDFeTransp"));
            g.Num("#M205", L("chMDFe"), 44, 44, Obr, d.chMDFe, "Chave de acesso do MDF-e transportado");
            g.Bruto(L("resto"), d.restoXml);
            g.Fecha(L("infMDFeTransp"));
        }
        g.Fecha(L("infMunDescarga"));
    }
    g.Fecha(L("infDoc"));
}

void GeracaoMDFe::GerarSeg()
{
    for (const TSegMDFe& s : c.seg) {
        g.Abre(L("seg"));
        // Written for each insurance entry, whereas infSeg further down depends on the insurer's
        // name.
        g.Abre(L("infResp"));
        g.Cod("#M210", L("respSeg"), EnumParaStr(s.infResp.respSeg), "Responsável pelo seguro");
        // The issuer as the one responsible (respSeg 1) names nobody here.
        if (!s.infResp.CNPJCPF.trimmed().isEmpty())
            EscreverCNPJCPF(g, "#M211", s.infResp.CNPJCPF, Opc);
        g.Fecha(L("infResp"));
        // The name decides: an insurer's CNPJ without xSeg is not written.
        if (!s.infSeg.xSeg.trimmed().isEmpty()) {
            g.Abre(L("infSeg"));
            g.Str("#M212", L("xSeg"), 1, 30, Obr, s.infSeg.xSeg, "Nome da seguradora", true);
            EscreverCNPJ(g, "#M213", L("CNPJ"), s.infSeg.CNPJ, Obr, "CNPJ da seguradora");
            g.Fecha(L("infSeg"));
        }
        g.Str("#M214", L("nApol"), 1, 20, Opc, s.nApol, "Número da apólice");
        for (const TAver& a : s.aver)
            g.Str("#M215", L("nAver"), 1, 40, Obr, a.nAver, "Número da averbação");
        g.Fecha(L("seg"));
    }
}

// Writes one place either by CEP or by coordinates, the CEP winning when both are filled.
// Coordinates count as missing only when both are zero, so latitude 0 with longitude -50 is still
// written as coordinates. With nothing filled, the mandatory CEP is written from 0; this happens
// when only the other place of the pair was given.
void GeracaoMDFe::GerarLocal(QLatin1String tag, const TInfLocal& l)
{
    g.Abre(tag);
    if (l.CEP != 0 || (l.latitude == 0 && l.longitude == 0)) {
        g.Int("#M225", L("CEP"), 8, 8, Obr, l.CEP, "CEP");
    } else {
        g.Dec("#M226", L("latitude"), 11, 6, Obr, l.latitude, "Latitude");
        g.Dec("#M227", L("longitude"), 11, 6, Obr, l.longitude, "Longitude");
    }
    g.Fecha(tag);
}

void GeracaoMDFe::GerarProdPred()
{
    const TProdPred& p = c.prodPred;
    // The product description decides the whole group: without it the cargo type, the NCM and both
    // places are left out too.
    if (p.xProd.trimmed().isEmpty())
        return;
    g.Abre(L("prodPred"));
    g.Cod("#M220", L("tpCarga"), EnumParaStr(p.tpCarga), "Tipo de carga");
    g.Str("#M221", L("xProd"), 1, 120, Obr, p.xProd, "Descrição do produto predominante", true);
    g.Str("#M222", L("cEAN"), 0, 14, Opc, p.cEAN, "GTIN do produto");
    g.Num("#M223", L("NCM"), 2, 8, Opc, p.NCM.trimmed(), "Código NCM");
    // Uses the same zero tests as GerarLocal, so a place counts as filled exactly when that method
    // has something to write for it.
    const auto preenchido = [](const TInfLocal& l) { return l.CEP != 0 || l.latitude != 0 || l.longitude != 0; };
    // One filled place is enough for both to be written, as the pair goes together.
    if (preenchido(p.infLocalCarrega) || preenchido(p.infLocalDescarrega)) {
        g.Abre(L("infLotacao"));
        GerarLocal(L("infLocalCarrega"), p.infLocalCarrega);
        GerarLocal(L("infLocalDescarrega"), p.infLocalDescarrega);
        g.Fecha(L("infLotacao"));
    }
    g.Fecha(L("prodPred"));
}

void GeracaoMDFe::GerarTot()
{
    // The totals come from the model as given. They are not added up from infDoc, so whoever
    // changes the document lists has to update them as well.
    const TTotMDFe& t = c.tot;
    g.Abre(L("tot"));
    g.Int("#M230", L("qCTe"), 1, 6, Opc, t.qCTe, "Quantidade de CT-e relacionados");
    g.Int("#M231", L("qNFe"), 1, 6, Opc, t.qNFe, "Quantidade de NF-e relacionadas");
    g.Int("#M232", L("qMDFe"), 1, 6, Opc, t.qMDFe, "Quantidade de MDF-e relacionados");
    g.Dec("#M233", L("vCarga"), 16, 2, Obr, t.vCarga, "Valor total da carga");
    g.Cod("#M234", L("cUnid"), EnumParaStr(t.cUnid), "Unidade de medida do peso bruto");
    // The weight carries four decimals, against two for the value above.
    g.Dec("#M235", L("qCarga"), 16, 4, Obr, t.qCarga, "Peso bruto total da carga");
    g.Fecha(L("tot"));
}

// ------------------------------------------------------------ closing groups

void GeracaoMDFe::GerarInfAdic()
{
    const TInfAdicMDFe& a = c.infAdic;
    // Two blank texts leave the group out, unless the document read had it; then the empty group
    // is kept.
    if (a.infAdFisco.trimmed().isEmpty() && a.infCpl.trimmed().isEmpty() && !g.Lido(L("infAdic")))
        return;
    g.Abre(L("infAdic"));
    g.Str("#M320", L("infAdFisco"), 1, 2000, Opc, a.infAdFisco, "Informações adicionais de interesse do fisco", true);
    g.Str("#M321", L("infCpl"), 1, 5000, Opc, a.infCpl, "Informações complementares de interesse do contribuinte", true);
    g.Fecha(L("infAdic"));
}

void GeracaoMDFe::GerarInfRespTec()
{
    // Not const: the CSRT pair computed below is stored in the model and stays there after the
    // generation.
    TInfRespTec& r = c.infRespTec;
    if (r.CNPJ.trimmed().isEmpty())
        return;
    // A document read keeps the pair it was signed with (another system's CSRT).
    if (!g.ComLido() && op.IdCSRT != 0 && !op.CSRT.isEmpty()) {
        // The hash depends on the access key, so the pair is computed again on each generation of
        // a new document, replacing what the model held. Without a CSRT in the options, a pair
        // already in the model is written as it is.
        r.idCSRT = op.IdCSRT;
        r.hashCSRT = CalcularHashCSRT(op.CSRT, chave);
    }
    g.Abre(L("infRespTec"));
    EscreverCNPJ(g, "#M330", L("CNPJ"), r.CNPJ, Obr, "CNPJ do responsável técnico");
    g.Str("#M331", L("xContato"), 2, 60, Obr, r.xContato, "Nome da pessoa a ser contatada");
    g.Str("#M332", L("email"), 1, 60, Obr, r.email, "E-mail da pessoa jurídica a ser contatada");
    g.Num("#M333", L("fone"), 7, 12, Obr, SoDigitos(r.fone), "Telefone da pessoa jurídica a ser contatada");
    // A document read back keeps the pair it was signed with.
    if (r.idCSRT != 0 && !r.hashCSRT.isEmpty()) {
        g.Int("#M334", L("idCSRT"), 3, 3, Obr, r.idCSRT, "Identificador do CSRT");
        g.Str("#M335", L("hashCSRT"), 28, 28, Obr, r.hashCSRT, "Hash do token do código de segurança do responsável técnico");
    }
    g.Fecha(L("infRespTec"));
}

// Runs only when nProt is filled, and writes inside mdfeProc after MDFe is closed.
void GeracaoMDFe::GerarProtocolo()
{
    const TProcMDFe& p = c.procMDFe;
    // The protocol has no version field in the model; it goes out with the version of the
    // manifest.
    g.Abre(L("protMDFe"), Gerador::Atributo(L("versao"), Versao(c.infMDFe.versao)));
    // The Id is optional here: an empty one leaves the attribute out instead of writing it blank.
    g.Abre(L("infProt"), p.Id.isEmpty() ? QString() : Gerador::Atributo(L("Id"), p.Id));
    g.Cod("#M400", L("tpAmb"), EnumParaStr(p.tpAmb), "Tipo do ambiente");
    g.Str("#M401", L("verAplic"), 1, 20, Obr, p.verAplic, "Versão do aplicativo que processou o MDF-e");
    // The key as the protocol states it, not the one that CalcularChave settled for the manifest.
    g.Num("#M402", L("chMDFe"), 44, 44, Obr, p.chMDFe, "Chave de acesso do MDF-e");
    // The authority's receipt time keeps the offset it came with.
    g.DataHora("#M403", L("dhRecbto"), Obr,
               p.dhRecbto.isValid() ? FormatoDataHora(p.dhRecbto) + TextoOffset(p.dhRecbto.offsetFromUtc()) : QString(),
               "Data e hora de processamento");
    g.Num("#M404", L("nProt"), 15, 15, Opc, p.nProt.trimmed(), "Número do protocolo");
    g.Str("#M405", L("digVal"), 1, 0, Opc, p.digVal, "Digest value do MDF-e processado");
    g.Int("#M406", L("cStat"), 3, 3, Obr, p.cStat, "Código do status da resposta");
    g.Str("#M407", L("xMotivo"), 1, 255, Obr, p.xMotivo, "Descrição literal do status da resposta");
    g.Fecha(L("infProt"));
    // Belongs after infProt and before protMDFe closes, the position from which the reader took
    // it.
    g.Bruto(L("resto"), p.restoXml);
    g.Fecha(L("protMDFe"));
}

} // namespace

// ------------------------------------------------------------ public API

TMDFeXmlWriter::TMDFeXmlWriter(TMDFe& mdfe, const OpcoesXmlMDFe& opcoes)
    : m_mdfe(mdfe)
    , m_opcoes(opcoes)
{
}

// False has two meanings: with an empty XML the document model was refused, and with an XML
// present there are alerts to look at. The model may have been changed in both the successful and
// the alerted case, since the Id and codes are stored in it.
bool TMDFeXmlWriter::GerarXml()
{
    // The results of an earlier call are cleared first, so alerts do not pile up and a refusal
    // does not leave old XML behind.
    m_xml.clear();
    m_alertas.clear();
    m_chaveConteudo.clear();
    GeracaoMDFe geracao(m_mdfe, m_opcoes, m_alertas, m_sorteio);
    const bool gerado = geracao.Gerar();
    // Copied before the result is tested; it is empty when the generation stopped before computing
    // a key.
    m_chaveConteudo = geracao.ChaveConteudo();
    if (!gerado)
        return false;
    // Takes the text over without copying it; geracao is not used again after this.
    m_xml = std::move(geracao.Xml());
    return m_alertas.isEmpty();
}

// Builds the name from the digits of the Id, so "MDFe" plus a 44-digit key gives those 44 digits
// and "-mdfe.xml". A new document has to go through GerarXml first: with no Id yet, the name is
// just "-mdfe.xml".
QString TMDFeXmlWriter::ObterNomeArquivo() const
{
    QString digitos;
    for (const QChar ch : m_mdfe.infMDFe.Id) {
        if (ch.isDigit())
            digitos.append(ch);
    }
    return digitos + QStringLiteral("-mdfe.xml");
}
