/*
 * Turns a TCTe model into CT-e XML, plain or wrapped with its authorisation protocol. GerarXml
 * runs one GeracaoCTe, whose Gerar fixes the version, settles the access key and then writes the
 * groups in sequence through one shared Gerador, which gathers the text. The key comes first
 * because the Id attribute, the identification group and the technical contact's hash depend on
 * it. The run also changes the model: the Id, its numeric code and check digit, and the hash pair
 * are stored back. A document read from XML keeps its own key.
 */
#include "engine/cte/ctexmlwriter.h"

#include "engine/dfe/geradorxml.h"

#include "common/func.h"

#include <cmath>

namespace {

using namespace GeradorXml;

// One generation of one document.
class GeracaoCTe
{
public:
    // The document, the options and the number source are held by reference, so they must outlive
    // the object. The key is worked out in Gerar, not here, and until then both key strings are
    // empty.
    GeracaoCTe(TCTe& cte, const OpcoesXmlCTe& opcoes, QStringList& alertas, const std::function<int()>& sorteio)
        : c(cte)
        , op(opcoes)
        , g(opcoes, alertas)
        , m_sorteio(sorteio)
    {
    }

    // Returns false just for a model or document type it refuses, and then before any XML is
    // written. Alerts raised by single fields do not make it false; GerarXml looks at the alert
    // list for that.
    bool Gerar();
    QString& Xml() { return g.Xml(); }
    // Stays empty when Gerar refuses the document, because the refusal comes before CalcularChave.
    const QString& ChaveConteudo() const { return chaveConteudo; }

private:
    // Model 67 is the CT-e OS and 57 the ordinary CT-e. Gerar lets no other model through, so
    // false means 57 once its checks are done.
    bool OS() const { return c.ide.mod == 67; }
    // These tests read the version that Gerar takes from the document, so they are meaningful only
    // after its first statement. Where a rule holds from 3.00 on, the code asks for the negation
    // of V200.
    bool V200() const { return versao == ve200; }
    bool V400() const { return versao == ve400; }
    QString Versao() const { return EnumParaStr(versao); }

    QDateTime DataHoraEfetiva(const QDateTime& dt) const;
    QString DataHoraTexto(const QDateTime& dt) const;
    void CalcularChave();

    // CPF is accepted by default. The issuer of a CT-e OS is the one case that passes false.
    void CNPJCPF(const char* id, const QString& valor, Ocorrencia oc, bool aceitaCPF = true);
    void SoCNPJ(const char* id, QLatin1String tag, const QString& valor, Ocorrencia oc, const char* descricao);
    void IE(const char* id, const QString& valor, Ocorrencia oc);
    void Endereco(QLatin1String tag, const TEndereco& e);

    void GerarIde();
    void GerarToma4();
    void GerarCompl();
    void GerarEmit();
    void GerarRem();
    void GerarExped();
    void GerarReceb();
    void GerarDest();
    void GerarTomaOS();
    void GerarVPrest();
    void GerarImp();
    void GerarICMS();
    void GerarDesoneracao(const Decimal& vICMSDeson, const QString& cBenef);
    void GerarInfCTeNorm();
    void GerarInfCTeNormOS();
    void GerarInfCarga();
    void GerarInfDoc();
    void GerarUnidades(const TColecao<TInfUnidCarga>& cargas, const TColecao<TInfUnidTransp>& transportes);
    void GerarUnidCarga(const TInfUnidCarga& u);
    void GerarDocAnt();
    void GerarModal();
    void GerarRodo();
    void GerarRodoOS();
    void GerarAquav();
    void GerarCobr();
    void GerarInfCteSub();
    void GerarAutXML();
    void GerarInfRespTec();
    void GerarInfCTeSupl();
    void GerarAssinatura();
    void GerarProtocolo();

    // Not const, because a run stores results here: Id, cCT and cDV for a new document, and the
    // CSRT identifier with its hash when the options supply one.
    TCTe& c;
    const OpcoesXmlCTe& op;
    Gerador g;
    const std::function<int()>& m_sorteio;
    // Placeholder until Gerar replaces it with the version held in the document.
    TVersaoCTe versao = ve300;
    // The key as digits, without the "CTe" prefix. GerarInfRespTec feeds it to the CSRT hash, so
    // CalcularChave has to run earlier.
    QString chave;
    // The key computed from the fields. It equals chave for a new document and can differ from it
    // for one that was read, which is how a caller sees that Id and content disagree.
    QString chaveConteudo;
};

QDateTime GeracaoCTe::DataHoraEfetiva(const QDateTime& dt) const
{
    if (V200())
        return dt;
    return DataHoraNoFuso(dt, op, c.ide.cUF);
}

// Gives an empty text for an invalid date, so the field's own mandatory or optional setting
// decides what follows. From 3.00 on the offset is appended; it must come from the converted
// value, since offsetFromUtc of the original could belong to another zone.
QString GeracaoCTe::DataHoraTexto(const QDateTime& dt) const
{
    if (!dt.isValid())
        return {};
    const QDateTime efetiva = DataHoraEfetiva(dt);
    if (V200())
        return FormatoDataHora(efetiva);
    return FormatoDataHora(efetiva) + TextoOffset(efetiva.offsetFromUtc());
}

// Settles the numeric code, builds the key from the fields and, for a new document, stores Id, cDV
// and cCT back in the model. A document that was read and has an Id leaves through the early
// return with those three fields untouched.
void GeracaoCTe::CalcularChave()
{
    // A document read keeps its Id: it is what the signature and the protocol
    // name. The key of its content is still computed, to tell a mismatch.
    const bool lido = g.ComLido() && !c.infCTe.Id.trimmed().isEmpty();
    // The value of cCT carries a request: 0 or -1 asks for a drawn code, -2 or less asks for a
    // literal zero, and a positive value is used as given. A nonzero drawn code stays in the
    // model, so a second run on the same model builds on it instead of drawing again.
    if (!lido && (c.ide.cCT == 0 || c.ide.cCT == -1))
        c.ide.cCT = ChaveAcesso::SortearCodigoNumerico(c.ide.nCT, m_sorteio);
    else if (!lido && c.ide.cCT <= -2)
        c.ide.cCT = 0;
    // The key's year and month are those of the issuer state's legal time.
    const QDateTime& dh = c.ide.dhEmi;
    // Converting before taking the date matters at the turn of a month: 01:30 UTC on 1 May is
    // 22:30 on 30 April at UTC-3, so the key carries April. An invalid emission date is passed on
    // as a null date.
    const QDate emissao =
        dh.isValid() ? dh.toOffsetFromUtc(CTeConversao::OffsetUF(DFe::CodigoParaUF(c.ide.cUF))).date() : QDate();
    // The emission form enters the key as its layout code, read from the text of EnumParaStr, not
    // as the position of the value in the enum.
    chave = ChaveAcesso::Montar(c.ide.cUF, emissao, c.emit_.CNPJ, c.ide.mod, c.ide.serie, c.ide.nCT,
                                EnumParaStr(c.ide.tpEmis).toInt(), c.ide.cCT);
    chaveConteudo = chave;
    if (lido) {
        // From here on chave is the key the document was signed under, while chaveConteudo keeps
        // the computed one.
        chave = SoDigitos(c.infCTe.Id);
        return;
    }
    // The check digit and the numeric code are read back out of the finished Id, so the ide group
    // cannot differ from the key.
    c.infCTe.Id = QStringLiteral("CTe") + chave;
    c.ide.cDV = c.infCTe.Id.right(1).toInt();
    // Skips the 3 letters of "CTe" and the 35 digits before the code: state 2, year and month 4,
    // CNPJ 14, model 2, series 3, number 9, emission form 1. The 8 digits from position 38 are the
    // code, and one check digit follows, which makes 44.
    c.ide.cCT = c.infCTe.Id.mid(3 + 35, 8).toInt();
}

// Writes the whole document in the sequence the CT-e schema fixes, so the calls below cannot be
// reordered freely. Each group method decides for itself whether it has anything to write, and
// opening and closing calls must stay paired.
bool GeracaoCTe::Gerar()
{
    versao = CTeConversao::VersaoDoDouble(c.infCTe.versao);
    // Attaches the record of what was read. It has to precede CalcularChave and the group methods,
    // which ask ComLido or Lido to tell a document read from a new one.
    g.UsarLido(&c.lido);
    if (c.ide.mod != 57 && c.ide.mod != 67) {
        g.Alerta("#004", L("mod"), "Modelo do documento fiscal",
                 QStringLiteral("Modelo não suportado pelo gerador [%1]").arg(c.ide.mod));
        return false;
    }
    // The simplified CT-e, its substitute and the GTV-e have layouts this generator does not
    // build, so they are refused before the model is touched.
    if (c.ide.tpCTe == tcCTeSimp || c.ide.tpCTe == tcSubstCTeSimpl || c.ide.tpCTe == tcGTVe) {
        g.Alerta("#018", L("tpCTe"), "Tipo do CT-e",
                 QStringLiteral("Tipo não suportado pelo gerador [%1]").arg(EnumParaStr(c.ide.tpCTe)));
        return false;
    }
    // Must come before the infCte element is opened, since its Id attribute is taken from the
    // model, and before GerarIde, which writes cCT and cDV.
    CalcularChave();

    const QString atribVersao = Gerador::Atributo(L("versao"), Versao());
    const QString atribNs = Gerador::Atributo(L("xmlns"), kNamespaceCTe);
    // A protocol number is what marks the document as authorised. The same flag opens the envelope
    // here and closes it at the end.
    const bool processado = !c.procCTe.nProt.trimmed().isEmpty();
    const L raiz = OS() ? L("CTeOS") : L("CTe");
    const L envelope = OS() ? L("cteOSProc") : L("cteProc");

    g.Declaracao();
    if (processado)
        g.Abre(envelope, atribNs + atribVersao + c.procCTe.atributosProc);
    // The root of a CT-e OS carries the version attribute as well as the namespace; the root of a
    // plain CT-e has just the namespace, and its version stands on infCte.
    g.Abre(raiz, OS() ? atribNs + atribVersao : atribNs);
    g.Abre(L("infCte"), Gerador::Atributo(L("Id"), c.infCTe.Id) + atribVersao);
    GerarIde();
    GerarCompl();
    GerarEmit();
    if (OS()) {
        GerarTomaOS();
    } else {
        GerarRem();
        GerarExped();
        GerarReceb();
        GerarDest();
    }
    GerarVPrest();
    GerarImp();
    // Complementary and cancelling documents carry little more than the key of the other CT-e. The
    // remaining types, substitution included, go through the normal group.
    switch (c.ide.tpCTe) {
    case tcComplemento:
        g.Abre(L("infCteComp"));
        g.Num("#300", L("chCTe"), 44, 44, Obr, c.infCteComp.chCTe, "Chave do CT-e complementado");
        g.Fecha(L("infCteComp"));
        break;
    case tcAnulacao:
        // Layout 4.00 has no cancelling CT-e. The alert is raised and the group left out, but the
        // rest of the document is still written and Gerar returns true.
        if (V400()) {
            g.Alerta("#018", L("tpCTe"), "Tipo do CT-e",
                     QStringLiteral("CT-e de anulação não existe no leiaute 4.00"));
            break;
        }
        g.Abre(L("infCteAnu"));
        g.Num("#302", L("chCte"), 44, 44, Obr, c.infCteAnu.chCte, "Chave do CT-e anulado");
        g.Data("#303", L("dEmi"), Obr, c.infCteAnu.dEmi, "Data de emissão da declaração do tomador");
        g.Fecha(L("infCteAnu"));
        break;
    // The CT-e OS shares the element name infCTeNorm with the plain CT-e, but its content differs,
    // hence two methods.
    default:
        if (OS())
            GerarInfCTeNormOS();
        else
            GerarInfCTeNorm();
    }
    GerarAutXML();
    if (!V200())
        GerarInfRespTec();
    // Written just for a plain CT-e from 3.00 on, and the accepted length of the request text
    // grows from 2000 to 8000 characters in 4.00.
    if (!OS() && !V200() && !c.infSolicNFF.xSolic.trimmed().isEmpty()) {
        g.Abre(L("infSolicNFF"));
        g.Str("#330", L("xSolic"), 2, V400() ? 8000 : 2000, Obr, c.infSolicNFF.xSolic, "Solicitação do pedido de emissão da NFF", true);
        g.Fecha(L("infSolicNFF"));
    }
    // This group is held as XML text instead of as fields, so it is handed over whole.
    if (V400() && !c.infPAAXml.isEmpty())
        g.Bruto(L("infPAA"), c.infPAAXml);
    // The signature refers to infCte by its Id, so what follows this closing tag, the QR code
    // group first of all, lies outside the signed element.
    g.Fecha(L("infCte"));
    if (!V200())
        GerarInfCTeSupl();
    GerarAssinatura();
    g.Fecha(raiz);
    // The protocol is a sibling of the document inside the envelope, so the root must already be
    // closed.
    if (processado) {
        GerarProtocolo();
        g.Fecha(envelope);
    }
    return true;
}

// ------------------------------------------------------------ identification

void GeracaoCTe::CNPJCPF(const char* id, const QString& valor, Ocorrencia oc, bool aceitaCPF)
{
    EscreverCNPJCPF(g, id, valor, oc, aceitaCPF);
}

void GeracaoCTe::SoCNPJ(const char* id, QLatin1String tag, const QString& valor, Ocorrencia oc, const char* descricao)
{
    EscreverCNPJ(g, id, tag, valor, oc, descricao);
}

void GeracaoCTe::IE(const char* id, const QString& valor, Ocorrencia oc)
{
    const QString t = valor.trimmed();
    if (t.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0) {
        g.Elemento(L("IE"), QStringLiteral("ISENTO"));
        return;
    }
    g.Num(id, L("IE"), 2, 14, oc, SoDigitos(t), "Inscrição estadual");
}

// Writes a party's address under the tag given. The issuer's address is not written here, because
// its group has a shorter street limit, a telephone and no country.
void GeracaoCTe::Endereco(QLatin1String tag, const TEndereco& e)
{
    // Country 0 means not informed and counts as domestic, like 1058. With any other code the
    // municipality and state are replaced by 9999999, EXTERIOR and EX whatever the model holds;
    // postal code and country still come from the model, which is not changed.
    const bool exterior = e.cPais != 0 && e.cPais != 1058;
    g.Abre(tag);
    g.Str("#060", L("xLgr"), 2, 255, Obr, e.xLgr, "Logradouro");
    g.Str("#061", L("nro"), 1, 60, Obr, e.nro, "Número");
    g.Str("#062", L("xCpl"), 1, 60, Opc, e.xCpl, "Complemento");
    g.Str("#063", L("xBairro"), 2, 60, Obr, e.xBairro, "Bairro");
    g.Int("#064", L("cMun"), 7, 7, Obr, exterior ? 9999999 : e.cMun, "Código do município");
    g.Str("#065", L("xMun"), 2, 60, Obr, exterior ? QStringLiteral("EXTERIOR") : e.xMun, "Nome do município");
    g.Int("#066", L("CEP"), 8, 8, Opc, e.CEP, "CEP");
    g.Str("#067", L("UF"), 2, 2, Obr, exterior ? QStringLiteral("EX") : e.UF, "Sigla da UF");
    g.Int("#068", L("cPais"), 1, 4, Opc, e.cPais, "Código do país");
    g.Str("#069", L("xPais"), 2, 60, Opc, e.xPais, "Nome do país");
    g.Fecha(tag);
}

// Writes the identification group. The element order is that of the layout, not of the alert
// numbers: in a CT-e OS, #037 comes before #028.
void GeracaoCTe::GerarIde()
{
    const TIde& i = c.ide;
    g.Abre(L("ide"));
    g.Int("#005", L("cUF"), 2, 2, Obr, i.cUF, "Código da UF do emitente");
    g.Int("#006", L("cCT"), 8, 8, Obr, i.cCT, "Código numérico que compõe a chave de acesso");
    g.Int("#007", L("CFOP"), 4, 4, Obr, i.CFOP, "Código fiscal de operações e prestações");
    g.Str("#008", L("natOp"), 1, 60, Obr, i.natOp, "Natureza da operação");
    // The payment form exists in layout 2.00 alone.
    if (V200())
        g.Cod("#009", L("forPag"), EnumParaStr(i.forPag), "Forma de pagamento do serviço");
    g.Int("#010", L("mod"), 2, 2, Obr, i.mod, "Modelo do documento fiscal");
    g.Int("#011", L("serie"), 1, 3, Obr, i.serie, "Série do CT-e");
    g.Int("#012", L("nCT"), 1, 9, Obr, i.nCT, "Número do CT-e");
    g.DataHora("#013", L("dhEmi"), Obr, DataHoraTexto(i.dhEmi), "Data e hora de emissão");
    g.Cod("#014", L("tpImp"), EnumParaStr(i.tpImp), "Formato de impressão do DACTE");
    g.Cod("#015", L("tpEmis"), EnumParaStr(i.tpEmis), "Forma de emissão do CT-e");
    g.Int("#016", L("cDV"), 1, 1, Obr, i.cDV, "Dígito verificador da chave de acesso");
    g.Cod("#017", L("tpAmb"), EnumParaStr(i.tpAmb), "Tipo do ambiente");
    g.Cod("#018", L("tpCTe"), EnumParaStr(i.tpCTe), "Tipo do CT-e");
    g.Cod("#019", L("procEmi"), EnumParaStr(i.procEmi), "Identificador do processo de emissão");
    g.Str("#020", L("verProc"), 1, 20, Obr, i.verProc, "Versão do processo de emissão");
    // The two fields share this place in the sequence: 2.00 has the referenced CT-e, later
    // versions of the plain CT-e have the globalised indicator. That indicator is written just for
    // yes; its absence means no.
    if (V200())
        g.Num("#021", L("refCTE"), 44, 44, Opc, i.refCTe, "Chave de acesso do CT-e referenciado");
    else if (!OS() && i.indGlobalizado == tiSim)
        g.Cod("#022", L("indGlobalizado"), EnumParaStr(tiSim), "Indicador de CT-e globalizado");
    g.Int("#023", L("cMunEnv"), 7, 7, Obr, i.cMunEnv, "Código do município de envio");
    g.Str("#024", L("xMunEnv"), 2, 60, Obr, i.xMunEnv, "Nome do município de envio");
    g.Str("#025", L("UFEnv"), 2, 2, Obr, i.UFEnv, "UF de envio");
    g.Cod("#026", L("modal"), EnumParaStr(i.modal), "Modal");
    g.Cod("#027", L("tpServ"), EnumParaStr(i.tpServ), "Tipo do serviço");
    if (OS()) {
        g.Cod("#037", L("indIEToma"), EnumParaStr(i.indIEToma), "Indicador da IE do tomador");
        // In a CT-e OS the start of the service is optional as a whole. The municipality code
        // decides: 0 drops code, name and state together, and any other value makes all three
        // mandatory.
        if (i.cMunIni != 0) {
            g.Int("#028", L("cMunIni"), 7, 7, Obr, i.cMunIni, "Código do município de início da prestação");
            g.Str("#029", L("xMunIni"), 2, 60, Obr, i.xMunIni, "Nome do município de início da prestação");
            g.Str("#030", L("UFIni"), 2, 2, Obr, i.UFIni, "UF de início da prestação");
        }
        // The end of the service follows the same rule, independently of the start.
        if (i.cMunFim != 0) {
            g.Int("#031", L("cMunFim"), 7, 7, Obr, i.cMunFim, "Código do município de término da prestação");
            g.Str("#032", L("xMunFim"), 2, 60, Obr, i.xMunFim, "Nome do município de término da prestação");
            g.Str("#033", L("UFFim"), 2, 2, Obr, i.UFFim, "UF de término da prestação");
        }
        for (const TInfPercurso& p : i.infPercurso) {
            g.Abre(L("infPercurso"));
            g.Str("#034", L("UFPer"), 2, 2, Obr, p.UFPer, "UF de percurso");
            g.Fecha(L("infPercurso"));
        }
    } else {
        // A plain CT-e has to name both ends of the service, so there is no test for zero here and
        // an unfilled code meets the mandatory check.
        g.Int("#028", L("cMunIni"), 7, 7, Obr, i.cMunIni, "Código do município de início da prestação");
        g.Str("#029", L("xMunIni"), 2, 60, Obr, i.xMunIni, "Nome do município de início da prestação");
        g.Str("#030", L("UFIni"), 2, 2, Obr, i.UFIni, "UF de início da prestação");
        g.Int("#031", L("cMunFim"), 7, 7, Obr, i.cMunFim, "Código do município de término da prestação");
        g.Str("#032", L("xMunFim"), 2, 60, Obr, i.xMunFim, "Nome do município de término da prestação");
        g.Str("#033", L("UFFim"), 2, 2, Obr, i.UFFim, "UF de término da prestação");
        g.Cod("#035", L("retira"), EnumParaStr(i.retira), "Indicador se o recebedor retira no aeroporto, filial, porto ou estação");
        g.Str("#036", L("xDetRetira"), 1, 160, Opc, i.xDetRetira, "Detalhes do retira", true);
        // Layout 2.00 does not have this indicator. In the CT-e OS it comes earlier, before the
        // municipalities.
        if (!V200())
            g.Cod("#037", L("indIEToma"), EnumParaStr(i.indIEToma), "Indicador da IE do tomador");
        // When the payer is one of the parties already in the document, a code is enough.
        // Otherwise toma4 is written with the payer's own data; the two forms exclude each other.
        if (i.toma03.Toma == tmOutros) {
            GerarToma4();
        } else {
            // Layout 2.00 spells the tag with a zero, later versions without it.
            const L tag = V200() ? L("toma03") : L("toma3");
            g.Abre(tag);
            g.Cod("#039", L("toma"), EnumParaStr(i.toma03.Toma), "Tomador do serviço");
            g.Fecha(tag);
        }
    }
    // Either field alone triggers the pair, and both are then mandatory, so a contingency time
    // without a reason, or a reason without a time, meets the field checks instead of being
    // dropped in silence. The emission form plays no part in the decision.
    if (i.dhCont.isValid() || !i.xJust.trimmed().isEmpty()) {
        g.DataHora("#050", L("dhCont"), Obr, DataHoraTexto(i.dhCont), "Data e hora da entrada em contingência");
        g.Str("#051", L("xJust"), 15, 256, Obr, i.xJust, "Justificativa da entrada em contingência", true);
    }
    g.Fecha(L("ide"));
}

void GeracaoCTe::GerarToma4()
{
    // Keeps the field order of the other party groups, with the payer code in front. The code is
    // the constant for "others", since GerarIde comes here for that value alone.
    const TToma4& t = c.ide.toma4;
    g.Abre(L("toma4"));
    g.Cod("#040", L("toma"), EnumParaStr(tmOutros), "Tomador do serviço");
    CNPJCPF("#041", t.CNPJCPF, Opc);
    IE("#042", t.IE, Opc);
    g.Str("#043", L("xNome"), 2, 60, Obr, t.xNome, "Razão social ou nome do tomador");
    g.Str("#044", L("xFant"), 2, 60, Opc, t.xFant, "Nome fantasia");
    g.Num("#045", L("fone"), 6, 14, Opc, SoDigitos(t.fone), "Telefone");
    Endereco(L("enderToma"), t.enderToma);
    g.Str("#046", L("email"), 1, 60, Opc, t.email, "Endereço de e-mail");
    g.Fecha(L("toma4"));
}

// ------------------------------------------------------------ complement

void GeracaoCTe::GerarCompl()
{
    const TCompl& k = c.compl_;
    // The flags are worked out ahead so that no empty compl, fluxo or Entrega element is opened.
    // They are false for a CT-e OS, which does not have these parts, even if the model holds
    // values for them.
    const bool temFluxo = !OS()
                          && (!k.fluxo.xOrig.trimmed().isEmpty() || !k.fluxo.pass.isEmpty()
                              || !k.fluxo.xDest.trimmed().isEmpty() || !k.fluxo.xRota.trimmed().isEmpty());
    const bool temEntrega = !OS() && k.Entrega.TipoData != tdNaoInformado;
    // Serves just to decide whether compl is opened; the two fields are written further down as
    // optional ones.
    const bool temCalculo = !OS() && (!k.origCalc.trimmed().isEmpty() || !k.destCalc.trimmed().isEmpty());
    if (k.xCaracAd.trimmed().isEmpty() && k.xCaracSer.trimmed().isEmpty() && k.xEmi.trimmed().isEmpty() && !temFluxo
        && !temEntrega && !temCalculo && k.xObs.trimmed().isEmpty() && k.ObsCont.isEmpty() && k.ObsFisco.isEmpty())
        return;

    g.Abre(L("compl"));
    g.Str("#070", L("xCaracAd"), 1, 15, Opc, k.xCaracAd, "Característica adicional do transporte", true);
    g.Str("#071", L("xCaracSer"), 1, 30, Opc, k.xCaracSer, "Característica adicional do serviço", true);
    g.Str("#072", L("xEmi"), 1, 20, Opc, k.xEmi, "Funcionário emissor do CT-e", true);
    // One filled field, or one passage entry, is enough to open the group; its remaining fields
    // are optional.
    if (temFluxo) {
        g.Abre(L("fluxo"));
        g.Str("#074", L("xOrig"), 1, 60, Opc, k.fluxo.xOrig, "Sigla ou código interno da filial de origem");
        for (const TPass& p : k.fluxo.pass) {
            g.Abre(L("pass"));
            g.Str("#076", L("xPass"), 1, 15, Opc, p.xPass, "Sigla ou código interno da filial de passagem");
            g.Fecha(L("pass"));
        }
        g.Str("#077", L("xDest"), 1, 60, Opc, k.fluxo.xDest, "Sigla ou código interno da filial de destino");
        g.Str("#078", L("xRota"), 1, 10, Opc, k.fluxo.xRota, "Código da rota de entrega");
        g.Fecha(L("fluxo"));
    }
    // The date group is written first and the time group second, one of each.
    if (temEntrega) {
        const TEntrega& e = k.Entrega;
        g.Abre(L("Entrega"));
        switch (e.TipoData) {
        case tdSemData:
            g.Abre(L("semData"));
            g.Cod("#081", L("tpPer"), EnumParaStr(tdSemData), "Tipo de data/período programado para entrega");
            g.Fecha(L("semData"));
            break;
        case tdNoPeriodo:
            g.Abre(L("noPeriodo"));
            g.Cod("#086", L("tpPer"), EnumParaStr(tdNoPeriodo), "Tipo de data/período programado para entrega");
            g.Data("#087", L("dIni"), Obr, e.noPeriodo.dIni, "Data inicial");
            g.Data("#088", L("dFim"), Obr, e.noPeriodo.dFim, "Data final");
            g.Fecha(L("noPeriodo"));
            break;
        // The types left here need a single programmed date and share comData; tpPer keeps the
        // actual type, so they can still be told apart. The not informed type never arrives,
        // because temEntrega has excluded it.
        default:
            g.Abre(L("comData"));
            g.Cod("#083", L("tpPer"), EnumParaStr(e.TipoData), "Tipo de data/período programado para entrega");
            g.Data("#084", L("dProg"), Obr, e.comData.dProg, "Data programada");
            g.Fecha(L("comData"));
        }
        // The three types with one time share comHora in the same way, and an interval needs both
        // its ends.
        switch (e.TipoHora) {
        case thNoHorario:
        case thAteHorario:
        case thApartirHorario:
            g.Abre(L("comHora"));
            g.Cod("#092", L("tpHor"), EnumParaStr(e.TipoHora), "Tipo de hora");
            g.Hora("#093", L("hProg"), Obr, e.comHora.hProg, "Hora programada");
            g.Fecha(L("comHora"));
            break;
        case thNoIntervalo:
            g.Abre(L("noInter"));
            g.Cod("#095", L("tpHor"), EnumParaStr(thNoIntervalo), "Tipo de hora");
            g.Hora("#096", L("hIni"), Obr, e.noInter.hIni, "Hora inicial");
            g.Hora("#097", L("hFim"), Obr, e.noInter.hFim, "Hora final");
            g.Fecha(L("noInter"));
            break;
        default: // the layout requires a time group once a date group is given
            g.Abre(L("semHora"));
            g.Cod("#090", L("tpHor"), EnumParaStr(thSemHorario), "Tipo de hora");
            g.Fecha(L("semHora"));
        }
        g.Fecha(L("Entrega"));
    }
    if (!OS()) {
        g.Str("#098", L("origCalc"), 2, 40, Opc, k.origCalc, "Município de origem para efeito de cálculo do frete");
        g.Str("#099", L("destCalc"), 2, 40, Opc, k.destCalc, "Município de destino para efeito de cálculo do frete");
    }
    g.Str("#100", L("xObs"), 1, 2000, Opc, k.xObs, "Observações gerais", true);
    for (const TObsCont& o : k.ObsCont) {
        // The field name is an attribute, so the checks made for elements do not apply and are
        // done by hand. It is measured after cleaning: a name of blanks counts as empty, and 21
        // characters exceed the limit of 20. Either case raises an alert, and the entry is still
        // written with the cleaned name in full.
        const QString campo = g.LimparTexto(o.xCampo, true);
        if (campo.isEmpty())
            g.Alerta("#102", L("xCampo"), "Identificação do campo", QStringLiteral("Nenhum valor informado"));
        else if (campo.size() > 20)
            g.Alerta("#102", L("xCampo"), "Identificação do campo",
                     QStringLiteral("Tamanho maior que o máximo permitido [%1]").arg(campo));
        g.Abre(L("ObsCont"), Gerador::Atributo(L("xCampo"), campo));
        g.Str("#103", L("xTexto"), 1, 160, Obr, o.xTexto, "Conteúdo do campo", true);
        g.Fecha(L("ObsCont"));
    }
    // Same handling as the taxpayer's notes above, but the text is limited to 60 characters
    // instead of 160.
    for (const TObsFisco& o : k.ObsFisco) {
        const QString campo = g.LimparTexto(o.xCampo, true);
        if (campo.isEmpty())
            g.Alerta("#105", L("xCampo"), "Identificação do campo", QStringLiteral("Nenhum valor informado"));
        else if (campo.size() > 20)
            g.Alerta("#105", L("xCampo"), "Identificação do campo",
                     QStringLiteral("Tamanho maior que o máximo permitido [%1]").arg(campo));
        g.Abre(L("ObsFisco"), Gerador::Atributo(L("xCampo"), campo));
        g.Str("#106", L("xTexto"), 1, 60, Obr, o.xTexto, "Conteúdo do campo", true);
        g.Fecha(L("ObsFisco"));
    }
    g.Fecha(L("compl"));
}

// ------------------------------------------------------------ parties

void GeracaoCTe::GerarEmit()
{
    const TEmit& e = c.emit_;
    g.Abre(L("emit"));
    // The issuer of a CT-e OS must be a company, so CPF is accepted just in the plain CT-e.
    CNPJCPF("#110", e.CNPJ, Obr, !OS());
    // The state registration is mandatory in the CT-e OS and optional in the plain CT-e.
    IE("#111", e.IE, OS() ? Obr : Opc);
    g.Num("#112", L("IEST"), 2, 14, Opc, SoDigitos(e.IEST), "Inscrição estadual do substituto tributário");
    g.Str("#113", L("xNome"), 2, 60, Obr, e.xNome, "Razão social ou nome do emitente");
    g.Str("#114", L("xFant"), 2, 60, Opc, e.xFant, "Nome fantasia");
    // Written field by field instead of through Endereco: the street is limited to 60 characters
    // instead of 255, there is no foreign case, and the telephone belongs inside the address.
    const TEnderEmit& a = e.enderEmit;
    g.Abre(L("enderEmit"));
    g.Str("#116", L("xLgr"), 2, 60, Obr, a.xLgr, "Logradouro");
    g.Str("#117", L("nro"), 1, 60, Obr, a.nro, "Número");
    g.Str("#118", L("xCpl"), 1, 60, Opc, a.xCpl, "Complemento");
    g.Str("#119", L("xBairro"), 2, 60, Obr, a.xBairro, "Bairro");
    g.Int("#120", L("cMun"), 7, 7, Obr, a.cMun, "Código do município");
    g.Str("#121", L("xMun"), 2, 60, Obr, a.xMun, "Nome do município");
    g.Int("#122", L("CEP"), 8, 8, Opc, a.CEP, "CEP");
    g.Str("#123", L("UF"), 2, 2, Obr, a.UF, "Sigla da UF");
    g.Num("#124", L("fone"), 6, 14, Opc, SoDigitos(a.fone), "Telefone");
    g.Fecha(L("enderEmit"));
    // The tax regime appears in 4.00. A new document has to state it, while one that was read may
    // lack it and is not held to the rule.
    if (V400())
        g.Str("#125", L("CRT"), 1, 1, g.ComLido() ? Opc : Obr, EnumParaStr(e.CRT), "Código do regime tributário");
    g.Fecha(L("emit"));
}

// The sender is left out when both document number and name are blank. One of them is enough to
// write the group, and the name is then mandatory, so a number without a name reaches the field
// check.
void GeracaoCTe::GerarRem()
{
    const TRem& r = c.rem;
    if (r.CNPJCPF.trimmed().isEmpty() && r.xNome.trimmed().isEmpty())
        return;
    g.Abre(L("rem"));
    CNPJCPF("#130", r.CNPJCPF, Opc);
    IE("#131", r.IE, Opc);
    g.Str("#132", L("xNome"), 2, 60, Obr, r.xNome, "Razão social ou nome do remetente");
    g.Str("#133", L("xFant"), 2, 60, Opc, r.xFant, "Nome fantasia");
    g.Num("#134", L("fone"), 6, 14, Opc, SoDigitos(r.fone), "Telefone");
    Endereco(L("enderReme"), r.enderReme);
    g.Str("#135", L("email"), 1, 60, Opc, r.email, "Endereço de e-mail");
    g.Fecha(L("rem"));
}

// The dispatcher follows the same rule for presence as the sender. It has no trade name in the
// layout.
void GeracaoCTe::GerarExped()
{
    const TExped& r = c.exped;
    if (r.CNPJCPF.trimmed().isEmpty() && r.xNome.trimmed().isEmpty())
        return;
    g.Abre(L("exped"));
    CNPJCPF("#140", r.CNPJCPF, Opc);
    IE("#141", r.IE, Opc);
    g.Str("#142", L("xNome"), 2, 60, Obr, r.xNome, "Razão social ou nome do expedidor");
    g.Num("#143", L("fone"), 6, 14, Opc, SoDigitos(r.fone), "Telefone");
    Endereco(L("enderExped"), r.enderExped);
    g.Str("#144", L("email"), 1, 60, Opc, r.email, "Endereço de e-mail");
    g.Fecha(L("exped"));
}

// The receiver is the party that takes delivery from the carrier and is separate from the
// recipient in GerarDest; each is written or left out on its own data.
void GeracaoCTe::GerarReceb()
{
    const TReceb& r = c.receb;
    if (r.CNPJCPF.trimmed().isEmpty() && r.xNome.trimmed().isEmpty())
        return;
    g.Abre(L("receb"));
    CNPJCPF("#150", r.CNPJCPF, Opc);
    IE("#151", r.IE, Opc);
    g.Str("#152", L("xNome"), 2, 60, Obr, r.xNome, "Razão social ou nome do recebedor");
    g.Num("#153", L("fone"), 6, 14, Opc, SoDigitos(r.fone), "Telefone");
    Endereco(L("enderReceb"), r.enderReceb);
    g.Str("#154", L("email"), 1, 60, Opc, r.email, "Endereço de e-mail");
    g.Fecha(L("receb"));
}

// Unlike the other parties, the recipient has a SUFRAMA registration, which stands between the
// telephone and the address.
void GeracaoCTe::GerarDest()
{
    const TDest& r = c.dest;
    if (r.CNPJCPF.trimmed().isEmpty() && r.xNome.trimmed().isEmpty())
        return;
    g.Abre(L("dest"));
    CNPJCPF("#160", r.CNPJCPF, Opc);
    IE("#161", r.IE, Opc);
    g.Str("#162", L("xNome"), 2, 60, Obr, r.xNome, "Razão social ou nome do destinatário");
    g.Num("#163", L("fone"), 6, 14, Opc, SoDigitos(r.fone), "Telefone");
    g.Num("#164", L("ISUF"), 8, 9, Opc, SoDigitos(r.ISUF), "Inscrição na SUFRAMA");
    Endereco(L("enderDest"), r.enderDest);
    g.Str("#165", L("email"), 1, 60, Opc, r.email, "Endereço de e-mail");
    g.Fecha(L("dest"));
}

// The service taker of a CT-e OS, a group of its own beside the issuer. The plain CT-e names its
// payer inside ide instead, by code or in toma4, and so never comes here.
void GeracaoCTe::GerarTomaOS()
{
    const TToma& t = c.toma;
    if (t.CNPJCPF.trimmed().isEmpty() && t.xNome.trimmed().isEmpty())
        return;
    g.Abre(L("toma"));
    CNPJCPF("#170", t.CNPJCPF, Opc);
    IE("#171", t.IE, Opc);
    g.Str("#172", L("xNome"), 2, 60, Obr, t.xNome, "Razão social ou nome do tomador");
    g.Str("#173", L("xFant"), 2, 60, Opc, t.xFant, "Nome fantasia");
    g.Num("#174", L("fone"), 6, 14, Opc, SoDigitos(t.fone), "Telefone");
    Endereco(L("enderToma"), t.enderToma);
    g.Str("#175", L("email"), 1, 60, Opc, t.email, "Endereço de e-mail");
    g.Fecha(L("toma"));
}

// ------------------------------------------------------------ values and taxes

void GeracaoCTe::GerarVPrest()
{
    // The group and its two totals are mandatory, so they go out even when zero. The components
    // are written as the model lists them; their sum is not compared with the total.
    g.Abre(L("vPrest"));
    g.Dec("#180", L("vTPrest"), 16, 2, Obr, c.vPrest.vTPrest, "Valor total da prestação do serviço");
    g.Dec("#181", L("vRec"), 16, 2, Obr, c.vPrest.vRec, "Valor a receber");
    for (const TComp& k : c.vPrest.Comp) {
        g.Abre(L("Comp"));
        g.Str("#183", L("xNome"), 1, 15, Obr, k.xNome, "Nome do componente");
        g.Dec("#184", L("vComp"), 16, 2, Obr, k.vComp, "Valor do componente");
        g.Fecha(L("Comp"));
    }
    g.Fecha(L("vPrest"));
}

// Ends the tax groups that allow relief, which are all but ICMS00 and ICMSSN. It writes nothing
// before 4.00 or when both values are empty; otherwise both are mandatory, so an amount without a
// benefit code, or a code without an amount, meets the field check.
void GeracaoCTe::GerarDesoneracao(const Decimal& vICMSDeson, const QString& cBenef)
{
    if (!V400() || (vICMSDeson == 0 && cBenef.trimmed().isEmpty()))
        return;
    g.Dec("#230", L("vICMSDeson"), 16, 2, Obr, vICMSDeson, "Valor do ICMS desonerado");
    g.Str("#231", L("cBenef"), 1, 10, Obr, cBenef, "Código do benefício fiscal");
}

// SituTrib picks the one group that is written. Figures stored for other situations stay in the
// model and are ignored, so changing SituTrib without filling the matching structure gives a group
// of unfilled values.
void GeracaoCTe::GerarICMS()
{
    const TICMS& i = c.imp.ICMS;
    g.Abre(L("ICMS"));
    switch (i.SituTrib) {
    case cst00:
        g.Abre(L("ICMS00"));
        g.Cod("#200", L("CST"), EnumParaStr(cst00), "Classificação tributária do serviço");
        g.Dec("#201", L("vBC"), 16, 2, Obr, i.ICMS00.vBC, "Valor da base de cálculo do ICMS");
        g.Dec("#202", L("pICMS"), 6, 2, Obr, i.ICMS00.pICMS, "Alíquota do ICMS");
        g.Dec("#203", L("vICMS"), 16, 2, Obr, i.ICMS00.vICMS, "Valor do ICMS");
        g.Fecha(L("ICMS00"));
        break;
    case cst20:
        g.Abre(L("ICMS20"));
        g.Cod("#204", L("CST"), EnumParaStr(cst20), "Classificação tributária do serviço");
        g.Dec("#205", L("pRedBC"), 6, 2, Obr, i.ICMS20.pRedBC, "Percentual de redução da base de cálculo");
        g.Dec("#206", L("vBC"), 16, 2, Obr, i.ICMS20.vBC, "Valor da base de cálculo do ICMS");
        g.Dec("#207", L("pICMS"), 6, 2, Obr, i.ICMS20.pICMS, "Alíquota do ICMS");
        g.Dec("#208", L("vICMS"), 16, 2, Obr, i.ICMS20.vICMS, "Valor do ICMS");
        GerarDesoneracao(i.ICMS20.vICMSDeson, i.ICMS20.cBenef);
        g.Fecha(L("ICMS20"));
        break;
    // Exempt, untaxed and deferred services share the ICMS45 element and take their relief values
    // from the same structure. Just the CST inside it tells them apart.
    case cst40:
    case cst41:
    case cst51:
        g.Abre(L("ICMS45"));
        g.Cod("#209", L("CST"), EnumParaStr(i.SituTrib), "Classificação tributária do serviço");
        GerarDesoneracao(i.ICMS45.vICMSDeson, i.ICMS45.cBenef);
        g.Fecha(L("ICMS45"));
        break;
    case cst60:
        g.Abre(L("ICMS60"));
        g.Cod("#210", L("CST"), EnumParaStr(cst60), "Classificação tributária do serviço");
        g.Dec("#211", L("vBCSTRet"), 16, 2, Obr, i.ICMS60.vBCSTRet, "Valor da base de cálculo do ICMS ST retido");
        g.Dec("#212", L("vICMSSTRet"), 16, 2, Obr, i.ICMS60.vICMSSTRet, "Valor do ICMS ST retido");
        g.Dec("#213", L("pICMSSTRet"), 6, 2, Obr, i.ICMS60.pICMSSTRet, "Alíquota do ICMS");
        // The credit is optional here and in ICMS90, while the tax amounts around it are mandatory
        // and are written even when zero.
        g.Dec("#214", L("vCred"), 16, 2, Opc, i.ICMS60.vCred, "Valor do crédito outorgado/presumido");
        GerarDesoneracao(i.ICMS60.vICMSDeson, i.ICMS60.cBenef);
        g.Fecha(L("ICMS60"));
        break;
    case cst90:
        g.Abre(L("ICMS90"));
        g.Cod("#215", L("CST"), EnumParaStr(cst90), "Classificação tributária do serviço");
        g.Dec("#216", L("pRedBC"), 6, 2, Opc, i.ICMS90.pRedBC, "Percentual de redução da base de cálculo");
        g.Dec("#217", L("vBC"), 16, 2, Obr, i.ICMS90.vBC, "Valor da base de cálculo do ICMS");
        g.Dec("#218", L("pICMS"), 6, 2, Obr, i.ICMS90.pICMS, "Alíquota do ICMS");
        g.Dec("#219", L("vICMS"), 16, 2, Obr, i.ICMS90.vICMS, "Valor do ICMS");
        g.Dec("#220", L("vCred"), 16, 2, Opc, i.ICMS90.vCred, "Valor do crédito outorgado/presumido");
        GerarDesoneracao(i.ICMS90.vICMSDeson, i.ICMS90.cBenef);
        g.Fecha(L("ICMS90"));
        break;
    // The tax owed to another state has field names of its own, all with the OutraUF suffix, so
    // this case cannot share the ICMS90 code.
    case cstICMSOutraUF:
        g.Abre(L("ICMSOutraUF"));
        g.Cod("#221", L("CST"), EnumParaStr(cstICMSOutraUF), "Classificação tributária do serviço");
        g.Dec("#222", L("pRedBCOutraUF"), 6, 2, Opc, i.ICMSOutraUF.pRedBCOutraUF, "Percentual de redução da base de cálculo");
        g.Dec("#223", L("vBCOutraUF"), 16, 2, Obr, i.ICMSOutraUF.vBCOutraUF, "Valor da base de cálculo do ICMS");
        g.Dec("#224", L("pICMSOutraUF"), 6, 2, Obr, i.ICMSOutraUF.pICMSOutraUF, "Alíquota do ICMS");
        g.Dec("#225", L("vICMSOutraUF"), 16, 2, Obr, i.ICMSOutraUF.vICMSOutraUF, "Valor do ICMS devido outra UF");
        GerarDesoneracao(i.ICMSOutraUF.vICMSDeson, i.ICMSOutraUF.cBenef);
        g.Fecha(L("ICMSOutraUF"));
        break;
    // For the Simples Nacional regime no base, rate or amount is given, just the indicator.
    case cstICMSSN:
        g.Abre(L("ICMSSN"));
        g.Cod("#226", L("CST"), EnumParaStr(cstICMSSN), "Classificação tributária do serviço");
        g.Int("#227", L("indSN"), 1, 1, Obr, i.ICMSSN.indSN, "Indica se o contribuinte é optante pelo Simples Nacional");
        g.Fecha(L("ICMSSN"));
        break;
    }
    g.Fecha(L("ICMS"));
}

void GeracaoCTe::GerarImp()
{
    const TImp& m = c.imp;
    g.Abre(L("imp"));
    GerarICMS();
    g.Dec("#232", L("vTotTrib"), 16, 2, Opc, m.vTotTrib, "Valor total dos tributos");
    g.Str("#233", L("infAdFisco"), 1, 2000, Opc, m.infAdFisco, "Informações adicionais de interesse do fisco", true);
    const TICMSUFFim& u = m.ICMSUFFim;
    // An amount other than zero opens the group; percentages alone do not. Lido covers a document
    // that was read with the group full of zeros: without it the group would vanish on rewriting
    // and the content would no longer be what was signed.
    if (!V200() && (u.vBCUFFim != 0 || u.vICMSUFFim != 0 || u.vICMSUFIni != 0 || g.Lido(L("ICMSUFFim")))) {
        g.Abre(L("ICMSUFFim"));
        g.Dec("#235", L("vBCUFFim"), 16, 2, Obr, u.vBCUFFim, "Valor da BC do ICMS na UF de término");
        g.Dec("#236", L("pFCPUFFim"), 6, 2, Obr, u.pFCPUFFim, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza");
        g.Dec("#237", L("pICMSUFFim"), 6, 2, Obr, u.pICMSUFFim, "Alíquota interna da UF de término");
        g.Dec("#238", L("pICMSInter"), 6, 2, Obr, u.pICMSInter, "Alíquota interestadual das UF envolvidas");
        g.Dec("#239", L("vFCPUFFim"), 16, 2, Obr, u.vFCPUFFim, "Valor do ICMS relativo ao Fundo de Combate à Pobreza");
        g.Dec("#240", L("vICMSUFFim"), 16, 2, Obr, u.vICMSUFFim, "Valor do ICMS de partilha para a UF de término");
        g.Dec("#241", L("vICMSUFIni"), 16, 2, Obr, u.vICMSUFIni, "Valor do ICMS de partilha para a UF de início");
        g.Fecha(L("ICMSUFFim"));
    }
    const TInfTribFed& f = m.infTribFed;
    // Federal taxes belong to the CT-e OS alone. The same test of amounts or of a group that was
    // read applies, and each tax inside is optional.
    if (OS() && (f.vPIS != 0 || f.vCOFINS != 0 || f.vIR != 0 || f.vINSS != 0 || f.vCSLL != 0 || g.Lido(L("infTribFed")))) {
        g.Abre(L("infTribFed"));
        g.Dec("#243", L("vPIS"), 16, 2, Opc, f.vPIS, "Valor do PIS");
        g.Dec("#244", L("vCOFINS"), 16, 2, Opc, f.vCOFINS, "Valor da COFINS");
        g.Dec("#245", L("vIR"), 16, 2, Opc, f.vIR, "Valor do imposto de renda");
        g.Dec("#246", L("vINSS"), 16, 2, Opc, f.vINSS, "Valor do INSS");
        g.Dec("#247", L("vCSLL"), 16, 2, Opc, f.vCSLL, "Valor da CSLL");
        g.Fecha(L("infTribFed"));
    }
    g.Fecha(L("imp"));
}

// ------------------------------------------------------------ normal CT-e

void GeracaoCTe::GerarInfCTeNorm()
{
    // Cargo, documents, previous transport, modal and vehicles come in the sequence of the layout.
    // Billing precedes substitution here, the reverse of the CT-e OS.
    const TInfCTeNorm& n = c.infCTeNorm;
    g.Abre(L("infCTeNorm"));
    GerarInfCarga();
    GerarInfDoc();
    GerarDocAnt();
    GerarModal();
    for (const TVeicNovos& v : n.veicNovos) {
        g.Abre(L("veicNovos"));
        g.Str("#290", L("chassi"), 17, 17, Obr, v.chassi, "Chassi do veículo");
        g.Str("#291", L("cCor"), 1, 4, Obr, v.cCor, "Cor do veículo");
        g.Str("#292", L("xCor"), 1, 40, Obr, v.xCor, "Descrição da cor");
        g.Str("#293", L("cMod"), 1, 6, Obr, v.cMod, "Código marca modelo");
        g.Dec("#294", L("vUnit"), 16, 2, Obr, v.vUnit, "Valor unitário do veículo");
        g.Dec("#295", L("vFrete"), 16, 2, Obr, v.vFrete, "Frete unitário");
        g.Fecha(L("veicNovos"));
    }
    GerarCobr();
    // The key of the replaced CT-e decides whether the substitution group exists. Its
    // indAlteraToma cannot serve for that, because InicializarCTe sets it to yes on every
    // document.
    if (!n.infCteSub.chCte.trimmed().isEmpty())
        GerarInfCteSub();
    // Globalised notes and linked multimodal services do not exist in 2.00.
    if (!V200()) {
        if (!n.infGlobalizado.xObs.trimmed().isEmpty()) {
            g.Abre(L("infGlobalizado"));
            g.Str("#318", L("xObs"), 15, 256, Obr, n.infGlobalizado.xObs, "Preencher com informações adicionais", true);
            g.Fecha(L("infGlobalizado"));
        }
        // The outer element is opened just when there is a key to put in it, so infServVinc never
        // goes out empty.
        if (!n.infServVinc.infCTeMultimodal.isEmpty()) {
            g.Abre(L("infServVinc"));
            for (const TInfCTeMultimodal& m : n.infServVinc.infCTeMultimodal) {
                g.Abre(L("infCTeMultimodal"));
                g.Num("#321", L("chCTeMultimodal"), 44, 44, Obr, m.chCTeMultimodal, "Chave do CT-e multimodal");
                g.Fecha(L("infCTeMultimodal"));
            }
            g.Fecha(L("infServVinc"));
        }
    }
    g.Fecha(L("infCTeNorm"));
}

// Cargo data of the plain CT-e. The group itself is mandatory, so there is no early return even
// when the model holds nothing.
void GeracaoCTe::GerarInfCarga()
{
    const TInfCarga& k = c.infCTeNorm.infCarga;
    g.Abre(L("infCarga"));
    g.Dec("#250", L("vCarga"), 16, 2, Opc, k.vCarga, "Valor total da carga");
    g.Str("#251", L("proPred"), 1, 60, Obr, k.proPred, "Produto predominante", true);
    g.Str("#252", L("xOutCat"), 1, 30, Opc, k.xOutCat, "Outras características da carga", true);
    // At least one quantity is required. With an empty list the loop writes nothing, so no field
    // check could notice it, and the alert has to be raised here.
    if (k.infQ.isEmpty())
        g.Alerta("#253", L("infQ"), "Informações de quantidades da carga", QStringLiteral("Nenhum valor informado"));
    for (const TInfQ& q : k.infQ) {
        g.Abre(L("infQ"));
        g.Cod("#254", L("cUnid"), EnumParaStr(q.cUnid), "Código da unidade de medida");
        g.Str("#255", L("tpMed"), 1, 20, Obr, q.tpMed, "Tipo da medida");
        // Quantities go out with 4 decimals, whereas amounts of money have 2.
        g.Dec("#256", L("qCarga"), 16, 4, Obr, q.qCarga, "Quantidade");
        g.Fecha(L("infQ"));
    }
    if (!V200())
        g.Dec("#257", L("vCargaAverb"), 16, 2, Opc, k.vCargaAverb, "Valor da carga para efeito de averbação");
    g.Fecha(L("infCarga"));
}

// Writes one cargo unit with its seals. GerarUnidades uses it both for units listed directly under
// a document and for those inside a transport unit, so a change here affects both places.
void GeracaoCTe::GerarUnidCarga(const TInfUnidCarga& u)
{
    g.Abre(L("infUnidCarga"));
    g.Cod("#280", L("tpUnidCarga"), EnumParaStr(u.tpUnidCarga), "Tipo da unidade de carga");
    g.Str("#281", L("idUnidCarga"), 1, 20, Obr, u.idUnidCarga, "Identificação da unidade de carga");
    for (const TLacre& l : u.lacUnidCarga) {
        g.Abre(L("lacUnidCarga"));
        g.Str("#282", L("nLacre"), 1, 20, Obr, l.nLacre, "Número do lacre");
        g.Fecha(L("lacUnidCarga"));
    }
    g.Dec("#283", L("qtdRat"), 6, 2, Opc, u.qtdRat, "Quantidade rateada");
    g.Fecha(L("infUnidCarga"));
}

// Common tail of the three kinds of document in GerarInfDoc. Units with no transport unit go
// first; each transport unit then follows with its seals, its own cargo units and its apportioned
// quantity.
void GeracaoCTe::GerarUnidades(const TColecao<TInfUnidCarga>& cargas, const TColecao<TInfUnidTransp>& transportes)
{
    for (const TInfUnidCarga& u : cargas)
        GerarUnidCarga(u);
    for (const TInfUnidTransp& t : transportes) {
        g.Abre(L("infUnidTransp"));
        g.Cod("#284", L("tpUnidTransp"), EnumParaStr(t.tpUnidTransp), "Tipo da unidade de transporte");
        g.Str("#285", L("idUnidTransp"), 1, 20, Obr, t.idUnidTransp, "Identificação da unidade de transporte");
        for (const TLacre& l : t.lacUnidTransp) {
            g.Abre(L("lacUnidTransp"));
            g.Str("#286", L("nLacre"), 1, 20, Obr, l.nLacre, "Número do lacre");
            g.Fecha(L("lacUnidTransp"));
        }
        for (const TInfUnidCarga& u : t.infUnidCarga)
            GerarUnidCarga(u);
        g.Dec("#287", L("qtdRat"), 6, 2, Opc, t.qtdRat, "Quantidade rateada");
        g.Fecha(L("infUnidTransp"));
    }
}

// Lists the documents that cover the cargo: paper invoices, electronic invoices and others. With
// all three lists empty the infDoc element is left out and no alert is raised.
void GeracaoCTe::GerarInfDoc()
{
    const TInfDoc& d = c.infCTeNorm.infDoc;
    if (d.infNF.isEmpty() && d.infNFe.isEmpty() && d.infOutros.isEmpty())
        return;
    g.Abre(L("infDoc"));
    for (const TInfNF& n : d.infNF) {
        g.Abre(L("infNF"));
        g.Str("#260", L("nRoma"), 1, 20, Opc, n.nRoma, "Número do romaneio da NF");
        g.Str("#261", L("nPed"), 1, 20, Opc, n.nPed, "Número do pedido da NF");
        g.Cod("#262", L("mod"), EnumParaStr(n.mod), "Modelo da nota fiscal");
        g.Str("#263", L("serie"), 1, 3, Obr, n.serie, "Série");
        g.Str("#264", L("nDoc"), 1, 20, Obr, n.nDoc, "Número");
        g.Data("#265", L("dEmi"), Obr, n.dEmi, "Data de emissão");
        g.Dec("#266", L("vBC"), 16, 2, Obr, n.vBC, "Valor da base de cálculo do ICMS");
        g.Dec("#267", L("vICMS"), 16, 2, Obr, n.vICMS, "Valor total do ICMS");
        g.Dec("#268", L("vBCST"), 16, 2, Obr, n.vBCST, "Valor da base de cálculo do ICMS ST");
        g.Dec("#269", L("vST"), 16, 2, Obr, n.vST, "Valor total do ICMS ST");
        g.Dec("#270", L("vProd"), 16, 2, Obr, n.vProd, "Valor total dos produtos");
        g.Dec("#271", L("vNF"), 16, 2, Obr, n.vNF, "Valor total da NF");
        g.Int("#272", L("nCFOP"), 4, 4, Obr, n.nCFOP, "CFOP predominante");
        g.Dec("#273", L("nPeso"), 16, 3, Opc, n.nPeso, "Peso total em kg");
        g.Str("#274", L("PIN"), 2, 9, Opc, n.PIN, "PIN SUFRAMA");
        g.Data("#275", L("dPrev"), Opc, n.dPrev, "Data prevista de entrega");
        // The units close the entry, after the last field of the document, in all three loops.
        GerarUnidades(n.infUnidCarga, n.infUnidTransp);
        g.Fecha(L("infNF"));
    }
    for (const TInfNFe& n : d.infNFe) {
        g.Abre(L("infNFe"));
        g.Num("#276", L("chave"), 44, 44, Obr, n.chave, "Chave de acesso da NF-e");
        g.Str("#277", L("PIN"), 2, 9, Opc, n.PIN, "PIN SUFRAMA");
        g.Data("#278", L("dPrev"), Opc, n.dPrev, "Data prevista de entrega");
        GerarUnidades(n.infUnidCarga, n.infUnidTransp);
        g.Fecha(L("infNFe"));
    }
    for (const TInfOutros& o : d.infOutros) {
        g.Abre(L("infOutros"));
        g.Cod("#279", L("tpDoc"), EnumParaStr(o.tpDoc), "Tipo de documento originário");
        // The numbers in the alerts are labels and do not follow the output: #279 is followed by
        // #288 and #289, then #296. A new field goes where the layout wants it, whatever its
        // number.
        g.Str("#288", L("descOutros"), 1, 100, Opc, o.descOutros, "Descrição do documento", true);
        g.Str("#289", L("nDoc"), 1, 20, Opc, o.nDoc, "Número");
        g.Data("#296", L("dEmi"), Opc, o.dEmi, "Data de emissão");
        g.Dec("#297", L("vDocFisc"), 16, 2, Opc, o.vDocFisc, "Valor do documento");
        g.Data("#298", L("dPrev"), Opc, o.dPrev, "Data prevista de entrega");
        GerarUnidades(o.infUnidCarga, o.infUnidTransp);
        g.Fecha(L("infOutros"));
    }
    g.Fecha(L("infDoc"));
}

// Documents of earlier carriers, grouped by the carrier that issued them. Nothing is written when
// there was no earlier transport.
void GeracaoCTe::GerarDocAnt()
{
    const TDocAnt& d = c.infCTeNorm.docAnt;
    if (d.emiDocAnt.isEmpty())
        return;
    g.Abre(L("docAnt"));
    for (const TEmiDocAnt& e : d.emiDocAnt) {
        g.Abre(L("emiDocAnt"));
        CNPJCPF("#310", e.CNPJCPF, Opc);
        const QString ie = SoDigitos(e.IE);
        // Registration and state go together: with no digits in the registration the state is left
        // out too. "ISENTO" has no digits, so here it removes the pair, unlike in the method IE,
        // which would write the word.
        if (!ie.isEmpty()) {
            g.Num("#311", L("IE"), 2, 14, Obr, ie, "Inscrição estadual");
            g.Str("#312", L("UF"), 2, 2, Obr, e.UF, "Sigla da UF");
        }
        g.Str("#313", L("xNome"), 1, 60, Obr, e.xNome, "Razão social ou nome do expedidor");
        // An issuer with no document under it is incomplete, and as the loop below then writes
        // nothing, the alert is the sole trace of it.
        if (e.idDocAnt.isEmpty())
            g.Alerta("#314", L("idDocAnt"), "Informações de identificação dos documentos de transporte anterior",
                     QStringLiteral("Nenhum valor informado"));
        for (const TIdDocAnt& i : e.idDocAnt) {
            g.Abre(L("idDocAnt"));
            // One idDocAnt entry may hold both kinds; paper documents are written before the
            // electronic ones.
            for (const TIdDocAntPap& p : i.idDocAntPap) {
                g.Abre(L("idDocAntPap"));
                g.Cod("#315", L("tpDoc"), EnumParaStr(p.tpDoc), "Tipo do documento de transporte anterior");
                g.Str("#316", L("serie"), 1, 3, Obr, p.serie, "Série do documento fiscal");
                g.Str("#317", L("subser"), 1, 2, Opc, p.subser, "Subsérie do documento fiscal");
                g.Str("#319", L("nDoc"), 1, 30, Obr, p.nDoc, "Número do documento fiscal");
                g.Data("#320", L("dEmi"), Obr, p.dEmi, "Data de emissão");
                g.Fecha(L("idDocAntPap"));
            }
            for (const TIdDocAntEle& el : i.idDocAntEle) {
                g.Abre(L("idDocAntEle"));
                g.Num("#322", L("chCTe"), 44, 44, Obr, el.chCTe, "Chave de acesso do CT-e");
                g.Fecha(L("idDocAntEle"));
            }
            g.Fecha(L("idDocAnt"));
        }
        g.Fecha(L("emiDocAnt"));
    }
    g.Fecha(L("docAnt"));
}

// Tries the raw XML first, then the two modals that have fields in the model, and reports the
// rest. A waterway document read with raw XML is therefore copied as it was, while one filled in
// through the model goes to GerarAquav.
void GeracaoCTe::GerarModal()
{
    // The modal repeats the version of the document itself.
    const QString atrib = Gerador::Atributo(L("versaoModal"), Versao());
    // Another modal read from a document goes back as it was read.
    if (c.ide.modal != mdRodoviario && !c.infCTeNorm.outroModalXml.isEmpty()) {
        // Road transport never takes this way, because its fields are read into the model and
        // written from there.
        g.Abre(L("infModal"), atrib);
        g.Bruto(L("modal"), c.infCTeNorm.outroModalXml);
        g.Fecha(L("infModal"));
        return;
    }
    switch (c.ide.modal) {
    case mdRodoviario:
        g.Abre(L("infModal"), atrib);
        if (OS())
            GerarRodoOS();
        else
            GerarRodo();
        g.Fecha(L("infModal"));
        break;
    case mdAquaviario:
        // The waterway fields are modelled for the plain CT-e alone. The CT-e OS gets an alert and
        // no infModal element.
        if (OS()) {
            g.Alerta("#026", L("modal"), "Modal", QStringLiteral("Modal não suportado pelo gerador [%1]").arg(EnumParaStr(c.ide.modal)));
            break;
        }
        g.Abre(L("infModal"), atrib);
        GerarAquav();
        g.Fecha(L("infModal"));
        break;
    // For a modal with neither fields nor raw XML the plain CT-e still gets an empty infModal,
    // which holds its place in the sequence. The alert tells that the content is not there.
    default:
        g.Alerta("#026", L("modal"), "Modal", QStringLiteral("Modal não suportado pelo gerador [%1]").arg(EnumParaStr(c.ide.modal)));
        if (!OS())
            g.Vazio(L("infModal"), atrib);
    }
}

void GeracaoCTe::GerarRodo()
{
    const TRodo& r = c.infCTeNorm.rodo;
    g.Abre(L("rodo"));
    // An exempt carrier is written as the word ISENTO, past the check for exactly 8 digits. Unlike
    // a state registration, the number is trimmed but not cut down to digits, so punctuation in it
    // reaches the check.
    const QString rntrc = r.RNTRC.trimmed();
    if (rntrc.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        g.Elemento(L("RNTRC"), QStringLiteral("ISENTO"));
    else
        g.Num("#400", L("RNTRC"), 8, 8, Obr, rntrc, "Registro nacional de transportadores rodoviários de carga");
    // Each collection order carries its issuer as a nested group, which stays open until the
    // issuer's telephone and closes before the order does.
    for (const TOcc& o : r.occ) {
        g.Abre(L("occ"));
        g.Str("#402", L("serie"), 1, 3, Opc, o.serie, "Série da OCC");
        g.Int("#403", L("nOcc"), 1, 6, Obr, o.nOcc, "Número da ordem de coleta");
        g.Data("#404", L("dEmi"), Obr, o.dEmi, "Data de emissão da ordem de coleta");
        g.Abre(L("emiOcc"));
        SoCNPJ("#406", L("CNPJ"), o.emiOcc.CNPJ, Obr, "CNPJ do emitente da OCC");
        g.Str("#407", L("cInt"), 1, 10, Opc, o.emiOcc.cInt, "Código interno de uso da transportadora");
        g.Num("#408", L("IE"), 2, 14, Obr, SoDigitos(o.emiOcc.IE), "Inscrição estadual");
        g.Str("#409", L("UF"), 2, 2, Obr, o.emiOcc.UF, "Sigla da UF");
        g.Num("#410", L("fone"), 6, 14, Opc, SoDigitos(o.emiOcc.fone), "Telefone");
        g.Fecha(L("emiOcc"));
        g.Fecha(L("occ"));
    }
    g.Fecha(L("rodo"));
}

// Road modal of the CT-e OS: the operator's licence first, then the vehicle and the chartering
// data where they exist.
void GeracaoCTe::GerarRodoOS()
{
    const TRodoOS& r = c.infCTeNorm.rodoOS;
    g.Abre(L("rodoOS"));
    // The layout accepts one of two licences. The TAF wins when both are filled; with neither, the
    // state register is the one reported, since it is written as mandatory.
    if (!r.TAF.trimmed().isEmpty())
        g.Num("#420", L("TAF"), 12, 12, Obr, SoDigitos(r.TAF), "Termo de autorização de fretamento");
    else
        g.Num("#421", L("NroRegEstadual"), 25, 25, Obr, SoDigitos(r.NroRegEstadual), "Número do registro estadual");
    const TVeicOS& v = r.veic;
    // The plate decides whether there is a vehicle. Without it the other vehicle data, owner
    // included, are left out.
    if (!v.placa.trimmed().isEmpty()) {
        g.Abre(L("veic"));
        // Punctuation is removed before the length check: "ABC-1234" has 8 characters and would
        // exceed 7, while "ABC1234" fits.
        g.Str("#423", L("placa"), 6, 7, Obr, SoLetrasEDigitos(v.placa), "Placa do veículo");
        g.Str("#424", L("RENAVAM"), 9, 11, Opc, v.RENAVAM, "RENAVAM do veículo");
        const TPropOS& p = v.prop;
        // An owner is written when a document number or a name is given, and then follows the same
        // choice between the two licences as the operator.
        if (!p.CNPJCPF.trimmed().isEmpty() || !p.xNome.trimmed().isEmpty()) {
            g.Abre(L("prop"));
            CNPJCPF("#426", p.CNPJCPF, Opc);
            if (!p.TAF.trimmed().isEmpty())
                g.Num("#427", L("TAF"), 12, 12, Obr, SoDigitos(p.TAF), "Termo de autorização de fretamento");
            else
                g.Num("#428", L("NroRegEstadual"), 25, 25, Obr, SoDigitos(p.NroRegEstadual), "Número do registro estadual");
            g.Str("#429", L("xNome"), 2, 60, Obr, p.xNome, "Razão social ou nome do proprietário");
            // The owner's state goes out just along with a registration, and both are then
            // mandatory.
            if (!p.IE.trimmed().isEmpty()) {
                IE("#430", p.IE, Obr);
                g.Str("#431", L("UF"), 2, 2, Obr, p.UF, "UF");
            }
            g.Cod("#432", L("tpProp"), EnumParaStr(p.tpProp), "Tipo proprietário");
            g.Fecha(L("prop"));
        }
        g.Str("#433", L("UF"), 2, 2, Opc, v.UF, "UF em que o veículo está licenciado");
        g.Fecha(L("veic"));
    }
    // The value for none stands for no chartering, so the whole group is skipped. The travel time
    // is optional, since the layout asks for it in some charters and not in others.
    if (r.infFretamento.tpFretamento != tfNenhum) {
        g.Abre(L("infFretamento"));
        g.Cod("#435", L("tpFretamento"), EnumParaStr(r.infFretamento.tpFretamento), "Tipo de fretamento");
        g.DataHora("#436", L("dhViagem"), Opc, DataHoraTexto(r.infFretamento.dhViagem), "Data e hora da viagem");
        g.Fecha(L("infFretamento"));
    }
    g.Fecha(L("rodoOS"));
}

// Waterway modal of the plain CT-e, called with infModal already open. Amounts, ship and codes are
// mandatory; the barges and the voyage number may be absent.
void GeracaoCTe::GerarAquav()
{
    const TAquav& a = c.infCTeNorm.aquav;
    g.Abre(L("aquav"));
    g.Dec("#440", L("vPrest"), 16, 2, Obr, a.vPrest, "Valor da prestação base de cálculo do AFRMM");
    g.Dec("#441", L("vAFRMM"), 16, 2, Obr, a.vAFRMM, "AFRMM");
    g.Str("#442", L("xNavio"), 1, 60, Obr, a.xNavio, "Identificação do navio");
    for (const TBalsa& b : a.balsa) {
        g.Abre(L("balsa"));
        g.Str("#444", L("xBalsa"), 1, 60, Obr, b.xBalsa, "Identificador da balsa");
        g.Fecha(L("balsa"));
    }
    g.Num("#445", L("nViag"), 1, 10, Opc, a.nViag, "Número da viagem");
    g.Cod("#446", L("direc"), EnumParaStr(a.direc), "Direção");
    g.Str("#447", L("irin"), 1, 10, Obr, a.irin, "Irin do navio");
    g.Cod("#448", L("tpNav"), EnumParaStr(a.tpNav), "Tipo de navegação");
    g.Fecha(L("aquav"));
}

void GeracaoCTe::GerarCobr()
{
    const TCobr& k = c.infCTeNorm.cobr;
    // A number or any amount other than zero counts as an invoice. Instalments can exist without
    // one, so cobr may hold dup entries and no fat element.
    const bool temFat = !k.fat.nFat.trimmed().isEmpty() || k.fat.vOrig != 0 || k.fat.vDesc != 0 || k.fat.vLiq != 0;
    if (!temFat && k.dup.isEmpty())
        return;
    g.Abre(L("cobr"));
    if (temFat) {
        g.Abre(L("fat"));
        g.Str("#341", L("nFat"), 1, 60, Opc, k.fat.nFat, "Número da fatura");
        g.Dec("#342", L("vOrig"), 16, 2, Opc, k.fat.vOrig, "Valor original da fatura");
        g.Dec("#343", L("vDesc"), 16, 2, Opc, k.fat.vDesc, "Valor do desconto da fatura");
        g.Dec("#344", L("vLiq"), 16, 2, Opc, k.fat.vLiq, "Valor líquido da fatura");
        g.Fecha(L("fat"));
    }
    // Instalments are written in the order of the list; they are neither sorted by due date nor
    // added up against the invoice.
    for (const TDup& d : k.dup) {
        g.Abre(L("dup"));
        g.Str("#346", L("nDup"), 1, 60, Opc, d.nDup, "Número da duplicata");
        g.Data("#347", L("dVenc"), Opc, d.dVenc, "Data de vencimento da duplicata");
        g.Dec("#348", L("vDup"), 16, 2, Opc, d.vDup, "Valor da duplicata");
        g.Fecha(L("dup"));
    }
    g.Fecha(L("cobr"));
}

// Data of a CT-e that replaces another, used by both infCTeNorm layouts. The callers have already
// checked that chCte is filled.
void GeracaoCTe::GerarInfCteSub()
{
    const TInfCteSub& s = c.infCTeNorm.infCteSub;
    g.Abre(L("infCteSub"));
    g.Num("#350", L("chCte"), 44, 44, Obr, s.chCte, "Chave de acesso do CT-e a ser substituído");
    // In 4.00 the key of the replaced CT-e is enough. Earlier layouts also want the document that
    // undid the first one: either the cancelling CT-e or one issued by the service taker.
    if (!V400()) {
        if (!s.refCteAnu.trimmed().isEmpty()) {
            g.Num("#351", L("refCteAnu"), 44, 44, Obr, s.refCteAnu, "Chave de acesso do CT-e de anulação");
        } else {
            const TTomaICMS& t = s.tomaICMS;
            g.Abre(L("tomaICMS"));
            // Exactly one reference is written, tried in the order electronic invoice, paper
            // invoice, CT-e. The last is also the fallback: with nothing filled, refCte goes to
            // its mandatory check, so the gap is reported there.
            if (!t.refNFe.trimmed().isEmpty()) {
                g.Num("#353", L("refNFe"), 44, 44, Obr, t.refNFe, "Chave de acesso da NF-e emitida pelo tomador");
            } else if (!t.refNF.CNPJCPF.trimmed().isEmpty()) {
                const TRefNF& r = t.refNF;
                g.Abre(L("refNF"));
                CNPJCPF("#355", r.CNPJCPF, Obr);
                g.Str("#356", L("mod"), 2, 2, Obr, r.mod, "Modelo do documento fiscal");
                g.Int("#357", L("serie"), 1, 3, Obr, r.serie, "Série do documento fiscal");
                g.Int("#358", L("subserie"), 1, 3, Opc, r.subserie, "Subsérie do documento fiscal");
                g.Int("#359", L("nro"), 1, 6, Obr, r.nro, "Número do documento fiscal");
                g.Dec("#360", L("valor"), 16, 2, Obr, r.valor, "Valor do documento fiscal");
                g.Data("#361", L("dEmi"), Obr, r.dEmi, "Data de emissão do documento fiscal");
                g.Fecha(L("refNF"));
            } else {
                g.Num("#362", L("refCte"), 44, 44, Obr, t.refCte, "Chave de acesso do CT-e emitido pelo tomador");
            }
            g.Fecha(L("tomaICMS"));
        }
    }
    // Written just for yes. As InicializarCTe presets yes, a substitution that keeps the same
    // taker needs the field set to no beforehand.
    if (s.indAlteraToma == tiSim)
        g.Cod("#363", L("indAlteraToma"), EnumParaStr(tiSim), "Indicador de CT-e de alteração de tomador");
    g.Fecha(L("infCteSub"));
}

// ------------------------------------------------------------ normal CT-e OS

void GeracaoCTe::GerarInfCTeNormOS()
{
    // Content of the CT-e OS: a described service instead of cargo. Substitution and the cancelled
    // key come before billing, the reverse of the plain CT-e.
    const TInfCTeNorm& n = c.infCTeNorm;
    g.Abre(L("infCTeNorm"));
    g.Abre(L("infServico"));
    g.Str("#370", L("xDescServ"), 1, 30, Obr, n.infServico.xDescServ, "Descrição do serviço prestado", true);
    // A zero quantity means that none was given, except in a document that was read with the
    // group, where the zero is written again to keep the content unchanged.
    if (n.infServico.qCarga != 0 || g.Lido(L("infQ"))) {
        g.Abre(L("infQ"));
        g.Dec("#372", L("qCarga"), 16, 4, Obr, n.infServico.qCarga, "Quantidade");
        g.Fecha(L("infQ"));
    }
    g.Fecha(L("infServico"));
    for (const TInfDocRef& d : n.infDocRef) {
        g.Abre(L("infDocRef"));
        // A reference is either an electronic ticket, known by its key alone, or a paper document
        // with number and date. If the key is filled, the paper fields are ignored.
        if (!d.chBPe.trimmed().isEmpty()) {
            g.Num("#374", L("chBPe"), 44, 44, Obr, d.chBPe, "Chave de acesso do BP-e");
        } else {
            g.Str("#375", L("nDoc"), 1, 20, Obr, d.nDoc, "Número do documento");
            g.Str("#376", L("serie"), 1, 3, Opc, d.serie, "Série do documento");
            g.Str("#377", L("subserie"), 1, 3, Opc, d.subserie, "Subsérie do documento");
            g.Data("#378", L("dEmi"), Obr, d.dEmi, "Data de emissão");
            g.Dec("#379", L("vDoc"), 16, 2, Opc, d.vDoc, "Valor do documento");
        }
        g.Fecha(L("infDocRef"));
    }
    for (const TSeg& s : n.seg) {
        g.Abre(L("seg"));
        g.Cod("#381", L("respSeg"), EnumParaStr(s.respSeg), "Responsável pelo seguro");
        g.Str("#382", L("xSeg"), 1, 30, Opc, s.xSeg, "Nome da seguradora");
        g.Str("#383", L("nApol"), 1, 20, Opc, s.nApol, "Número da apólice");
        g.Fecha(L("seg"));
    }
    // Comes after the insurance entries, and GerarModal itself picks the OS form of the road
    // modal.
    GerarModal();
    if (!n.infCteSub.chCte.trimmed().isEmpty())
        GerarInfCteSub();
    g.Num("#385", L("refCTeCanc"), 44, 44, Opc, n.refCTeCanc, "Chave de acesso do CT-e cancelado");
    GerarCobr();
    for (const TInfGTVe& t : n.infGTVe) {
        g.Abre(L("infGTVe"));
        g.Num("#387", L("chCTe"), 44, 44, Obr, t.chCTe, "Chave de acesso da GTV-e");
        // The components are required, and an empty list would leave no other trace than this
        // alert.
        if (t.Comp.isEmpty())
            g.Alerta("#388", L("Comp"), "Componentes do valor da GTV-e", QStringLiteral("Nenhum valor informado"));
        for (const TCompGTVe& k : t.Comp) {
            g.Abre(L("Comp"));
            g.Int("#389", L("tpComp"), 1, 1, Obr, k.tpComp, "Tipo do componente");
            g.Dec("#390", L("vComp"), 16, 2, Obr, k.vComp, "Valor do componente");
            // The minimum length of 0 lets the description be absent or blank, as it matters just
            // for some component types.
            g.Str("#391", L("xComp"), 0, 15, Opc, k.xComp, "Nome do componente");
            g.Fecha(L("Comp"));
        }
        g.Fecha(L("infGTVe"));
    }
    g.Fecha(L("infCTeNorm"));
}

// ------------------------------------------------------------ closing groups

void GeracaoCTe::GerarAutXML()
{
    // One group for each person or company allowed to fetch the XML, in the order of the list. An
    // empty list writes nothing.
    for (const TAutXML& a : c.autXML) {
        g.Abre(L("autXML"));
        CNPJCPF("#500", a.CNPJCPF, Obr);
        g.Fecha(L("autXML"));
    }
}

void GeracaoCTe::GerarInfRespTec()
{
    // Taken by non-const reference because the CSRT pair is stored in the model. Without a CNPJ
    // the group is skipped, even when the options hold a CSRT.
    TInfRespTec& r = c.infRespTec;
    if (r.CNPJ.trimmed().isEmpty())
        return;
    // A document read keeps the pair it was signed with (another system's CSRT).
    if (!g.ComLido() && op.IdCSRT != 0 && !op.CSRT.isEmpty()) {
        // Identifier and hash must change together, since the hash is made with the code that the
        // identifier names. Values already in the model are overwritten.
        r.idCSRT = op.IdCSRT;
        // The hash covers the access key, so it has to be computed anew for each document and
        // after CalcularChave.
        r.hashCSRT = CalcularHashCSRT(op.CSRT, chave);
    }
    g.Abre(L("infRespTec"));
    SoCNPJ("#510", L("CNPJ"), r.CNPJ, Obr, "CNPJ do responsável técnico");
    g.Str("#511", L("xContato"), 2, 60, Obr, r.xContato, "Nome da pessoa a ser contatada");
    g.Str("#512", L("email"), 1, 60, Obr, r.email, "E-mail da pessoa jurídica a ser contatada");
    g.Num("#513", L("fone"), 7, 12, Obr, SoDigitos(r.fone), "Telefone da pessoa jurídica a ser contatada");
    // A document read back keeps the pair it was signed with.
    if (r.idCSRT != 0 && !r.hashCSRT.isEmpty()) {
        // The pair is written whole or not at all: an identifier without a hash, or the reverse,
        // is left out without an alert.
        g.Int("#514", L("idCSRT"), 3, 3, Obr, r.idCSRT, "Identificador do CSRT");
        g.Str("#515", L("hashCSRT"), 28, 28, Obr, r.hashCSRT, "Hash do token do código de segurança do responsável técnico");
    }
    g.Fecha(L("infRespTec"));
}

void GeracaoCTe::GerarInfCTeSupl()
{
    // The QR code text must already be in the model, as nothing in this run builds it. Without it
    // the group is left out and no alert is raised.
    if (c.infCTeSupl.qrCodCTe.trimmed().isEmpty())
        return;
    g.Abre(L("infCTeSupl"));
    // A CDATA section lets the address in the QR code keep its ampersands without escaping.
    g.CData("#520", L("qrCodCTe"), 50, 1000, c.infCTeSupl.qrCodCTe, "Texto com o QR-Code para consulta do CT-e");
    g.Fecha(L("infCTeSupl"));
}

void GeracaoCTe::GerarAssinatura()
{
    // The Id names the element that the signature refers to, so it must be the same one written on
    // infCte. For that reason the current value in the model is passed.
    EscreverAssinatura(g, c.signature, c.infCTe.Id, op.GerarTagAssinatura);
}

// Writes the authorisation back beside the document. Gerar calls it just when nProt is filled,
// with the document root closed and the envelope still open.
void GeracaoCTe::GerarProtocolo()
{
    const TProcCTe& p = c.procCTe;
    g.Abre(L("protCTe"), Gerador::Atributo(L("versao"), Versao()));
    // The Id of the protocol is optional, and an empty attribute would not be valid, so it is left
    // out altogether.
    g.Abre(L("infProt"), p.Id.isEmpty() ? QString() : Gerador::Atributo(L("Id"), p.Id));
    g.Cod("#600", L("tpAmb"), EnumParaStr(p.tpAmb), "Tipo do ambiente");
    g.Str("#601", L("verAplic"), 1, 20, Obr, p.verAplic, "Versão do aplicativo que processou o CT-e");
    g.Num("#602", L("chCTe"), 44, 44, Obr, p.chCTe, "Chave de acesso do CT-e");
    // The authority's receipt time keeps the offset it came with.
    g.DataHora("#603", L("dhRecbto"), Obr,
               p.dhRecbto.isValid() ? FormatoDataHora(p.dhRecbto) + TextoOffset(p.dhRecbto.offsetFromUtc()) : QString(),
               "Data e hora de processamento");
    g.Num("#604", L("nProt"), 15, 17, Opc, p.nProt.trimmed(), "Número do protocolo");
    g.Str("#605", L("digVal"), 1, 0, Opc, p.digVal, "Digest value do CT-e processado");
    g.Int("#606", L("cStat"), 3, 3, Obr, p.cStat, "Código do status da resposta");
    g.Str("#607", L("xMotivo"), 1, 255, Obr, p.xMotivo, "Descrição literal do status da resposta");
    g.Fecha(L("infProt"));
    // What the protocol held beyond infProt is kept as XML text and goes back after it, inside
    // protCTe.
    g.Bruto(L("resto"), p.restoXml);
    g.Fecha(L("protCTe"));
}

} // namespace

// ------------------------------------------------------------ public API

void InicializarCTe(TCTe& cte, const OpcoesXmlCTe& opcoes)
{
    // Stores the version as a number in the document. Gerar takes version and model from the
    // document, so these two assignments are what carries the choice made in the options over to a
    // new CT-e.
    cte.infCTe.versao = CTeConversao::VersaoParaDouble(opcoes.VersaoDF);
    cte.ide.mod = CTeConversao::ModeloParaCodigo(opcoes.ModeloDF);
    cte.ide.tpAmb = opcoes.Ambiente;
    cte.ide.tpEmis = opcoes.FormaEmissao;
    cte.ide.tpCTe = tcNormal;
    cte.ide.verProc = QStringLiteral("DFeCTe");
    cte.ide.indGlobalizado = tiNao;
    // Preset to yes without effect on ordinary documents, because the group that holds it is
    // written just when a replaced key is given.
    cte.infCTeNorm.infCteSub.indAlteraToma = tiSim;
}

TCTeXmlWriter::TCTeXmlWriter(TCTe& cte, const OpcoesXmlCTe& opcoes)
    : m_cte(cte)
    , m_opcoes(opcoes)
{
}

bool TCTeXmlWriter::GerarXml()
{
    // Results of an earlier run are dropped first, so a refused document leaves no old XML or key
    // behind and old alerts do not make a good run fail.
    m_xml.clear();
    m_alertas.clear();
    m_chaveConteudo.clear();
    GeracaoCTe geracao(m_cte, m_opcoes, m_alertas, m_sorteio);
    const bool gerado = geracao.Gerar();
    // Copied before the test so that it is set in either case; for a refused document it is empty.
    m_chaveConteudo = geracao.ChaveConteudo();
    if (!gerado)
        return false;
    // Xml returns a reference to the generator's own buffer, so the text is moved out instead of
    // copied. The generator must not be used after this.
    m_xml = std::move(geracao.Xml());
    // False has two meanings: a refused document leaves the XML empty, while alerts leave it
    // filled and ready to be inspected together with them.
    return m_alertas.isEmpty();
}

// Takes the digits of the Id, so "CTe" followed by 44 digits gives those 44 digits and "-cte.xml".
// The Id is set by GerarXml or by reading; before that the name is just the suffix. A CT-e OS gets
// the same suffix.
QString TCTeXmlWriter::ObterNomeArquivo() const
{
    QString digitos;
    for (const QChar c : m_cte.infCTe.Id) {
        if (c.isDigit())
            digitos.append(c);
    }
    return digitos + QStringLiteral("-cte.xml");
}
