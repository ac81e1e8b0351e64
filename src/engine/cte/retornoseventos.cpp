/*
 * Turns the XML answers about events, number voiding and CT-e situation into plain structures.
 * Each reader parses the text, empties its target, stops with an error if parsing failed, and then
 * copies fields by element name. Small helpers do the lookup and conversion, each searching below
 * a given node, so the choice of that node decides which group a repeated name is read from.
 * LerRetEvento and LerEvento read the two halves of a processed event and serve both the situation
 * answer and the processed-event list.
 */
#include "engine/cte/retornoseventos.h"

#include "engine/common/leitorxml.h"

#include <libxml/tree.h>

#include <vector>

namespace {

using No = xmlNode*;

// Base of the I, D and DH helpers. The search covers descendants of `de` and not just its
// children, so pass the narrowest group when a name repeats.
QString T(const LeitorXml& l, No de, const char* nome)
{
    return l.Texto(QString::fromLatin1(nome), de);
}

// Gives 0 for a missing element, for text that is not a number and for one beyond the range of
// int, so a cStat of 0 means no usable status was read.
int I(const LeitorXml& l, No de, const char* nome)
{
    return T(l, de, nome).toInt();
}

// The number as written; zero when absent or not a number.
Decimal D(const LeitorXml& l, No de, const char* nome)
{
    return Decimal::Ler(T(l, de, nome).trimmed()).value_or(Decimal());
}

// Yields an invalid QDateTime when the text is missing or not in ISO form; check isValid() before
// using it. An offset such as -03:00 in the text is kept.
QDateTime DH(const LeitorXml& l, No de, const char* nome)
{
    return QDateTime::fromString(T(l, de, nome), Qt::ISODate);
}

// Null when nothing matches. A null `de` searches the whole document, which is how the LerXml
// methods find their root element.
No E(const LeitorXml& l, No de, const char* nome)
{
    return l.Elemento(QString::fromLatin1(nome), de);
}

// Elements named `nome` below `de`, in document order, without looking
// inside the ones found.
void Coletar(No de, const char* nome, std::vector<No>& saida)
{
    // A null `de` ends the loop at once, so callers may pass the result of a failed search and get
    // an empty list.
    for (No filho = de ? de->children : nullptr; filho; filho = filho->next) {
        if (filho->type != XML_ELEMENT_NODE)
            continue;
        // libxml2 keeps the prefix apart from `name`, so this compares local names.
        if (xmlStrEqual(filho->name, reinterpret_cast<const xmlChar*>(nome)))
            saida.push_back(filho);
        else
            Coletar(filho, nome, saida);
    }
}

std::vector<No> Todos(No de, const char* nome)
{
    std::vector<No> saida;
    Coletar(de, nome, saida);
    return saida;
}

// Skips text and comment nodes, since indentation before the first tag is a node of its own.
No PrimeiroFilho(No de)
{
    for (No filho = de ? de->children : nullptr; filho; filho = filho->next) {
        if (filho->type == XML_ELEMENT_NODE)
            return filho;
    }
    return nullptr;
}

// Writes `erro` only on failure; after a success it still holds whatever the caller had in it.
bool Abrir(const LeitorXml& l, QString& erro)
{
    if (l.ok())
        return true;
    erro = QStringLiteral("Resposta inválida") + l.Erro();
    return false;
}

TTipoAmbiente Ambiente(const LeitorXml& l, No de)
{
    return StrParaEnum<TTipoAmbiente>(T(l, de, "tpAmb"));
}

// CNPJ wins when both are present; CPF is looked up only if CNPJ is missing or empty.
QString CNPJouCPF(const LeitorXml& l, No de)
{
    const QString cnpj = T(l, de, "CNPJ");
    return cnpj.isEmpty() ? T(l, de, "CPF") : cnpj;
}

// Layout 3.00 answers carry no header of their own: the search from the root
// then gives the first result's values.
void LerRetEvento(const LeitorXml& l, No raiz, TRetEventoCTe& r)
{
    // Starts from an empty result, so a reused object does not pile up entries in retEvento. With
    // no root element these defaults are the outcome.
    r = TRetEventoCTe();
    if (!raiz)
        return;
    r.versao = LeitorXml::Atributo(raiz, QStringLiteral("versao"));
    r.tpAmb = Ambiente(l, raiz);
    r.verAplic = T(l, raiz, "verAplic");
    r.cOrgao = I(l, raiz, "cOrgao");
    r.cStat = I(l, raiz, "cStat");
    r.xMotivo = T(l, raiz, "xMotivo");
    // An answer with two infEvento groups gives two entries, each read from its own node so that
    // their statuses do not mix.
    for (No inf : Todos(raiz, "infEvento")) {
        TRetInfEvento& item = r.retEvento.New();
        item.Id = LeitorXml::Atributo(inf, QStringLiteral("Id"));
        item.tpAmb = Ambiente(l, inf);
        item.verAplic = T(l, inf, "verAplic");
        item.cOrgao = I(l, inf, "cOrgao");
        item.cStat = I(l, inf, "cStat");
        item.xMotivo = T(l, inf, "xMotivo");
        item.chCTe = T(l, inf, "chCTe");
        item.tpEvento = StrParaEnum<TTipoEvento>(T(l, inf, "tpEvento"));
        item.xEvento = T(l, inf, "xEvento");
        item.nSeqEvento = I(l, inf, "nSeqEvento");
        item.CNPJDest = T(l, inf, "CNPJDest");
        item.emailDest = T(l, inf, "emailDest");
        item.dhRegEvento = DH(l, inf, "dhRegEvento");
        item.nProt = T(l, inf, "nProt");
    }
}

// Reads the details of every supported event kind with one list of fields, without looking at
// tpEvento: fields another kind uses stay empty or 0. It adds to infCorrecao and infEntrega
// without clearing them, so `d` has to be fresh.
void LerDetalhe(const LeitorXml& l, No det, TDetEvento& d)
{
    // The event's own element is taken by position because its name differs from one kind of event
    // to the next.
    No ev = PrimeiroFilho(det);
    if (!ev)
        return;
    d.descEvento = T(l, ev, "descEvento");
    for (No c : Todos(ev, "infCorrecao")) {
        TInfCorrecao& item = d.infCorrecao.New();
        item.grupoAlterado = T(l, c, "grupoAlterado");
        item.campoAlterado = T(l, c, "campoAlterado");
        item.valorAlterado = T(l, c, "valorAlterado");
        item.nroItemAlterado = I(l, c, "nroItemAlterado");
    }
    d.nProt = T(l, ev, "nProt");
    d.xJust = T(l, ev, "xJust");
    d.vICMS = D(l, ev, "vICMS");
    d.vICMSST = D(l, ev, "vICMSST");
    d.vTPrest = D(l, ev, "vTPrest");
    d.vCarga = D(l, ev, "vCarga");
    // The presence of toma4 also decides whether modal, UFIni, UFFim and dhEmi are read, although
    // they are searched from `ev`. Without that group they keep their initial values. The taker's
    // UF, CNPJ or CPF and IE are searched below toma4 only.
    if (No toma = E(l, ev, "toma4")) {
        d.toma4.toma = StrParaEnum<TpcteTomador>(T(l, toma, "toma"));
        d.toma4.UF = T(l, toma, "UF");
        d.toma4.CNPJCPF = CNPJouCPF(l, toma);
        d.toma4.IE = T(l, toma, "IE");
        d.modal = StrParaEnum<TpcteModal>(T(l, ev, "modal"));
        d.UFIni = T(l, ev, "UFIni");
        d.UFFim = T(l, ev, "UFFim");
        d.dhEmi = DH(l, ev, "dhEmi");
    }
    d.xRegistro = T(l, ev, "xRegistro");
    d.nDoc = T(l, ev, "nDoc");
    d.xObs = T(l, ev, "xObs");
    d.nProtEvPrestDes = T(l, ev, "nProtEvPrestDes");
    d.dhEntrega = DH(l, ev, "dhEntrega");
    d.xNome = T(l, ev, "xNome");
    d.latitude = T(l, ev, "latitude");
    d.longitude = T(l, ev, "longitude");
    d.hashEntrega = T(l, ev, "hashEntrega");
    d.dhHashEntrega = DH(l, ev, "dhHashEntrega");
    // One entry per group: three infEntrega elements give three chNFe values, in document order.
    for (No ent : Todos(ev, "infEntrega"))
        d.infEntrega.New().chNFe = T(l, ent, "chNFe");
    d.nProtCE = T(l, ev, "nProtCE");
    d.dhTentativaEntrega = DH(l, ev, "dhTentativaEntrega");
    d.nTentativa = I(l, ev, "nTentativa");
    d.tpMotivo = I(l, ev, "tpMotivo");
    d.xJustMotivo = T(l, ev, "xJustMotivo");
    d.hashTentativaEntrega = T(l, ev, "hashTentativaEntrega");
    d.dhHashTentativaEntrega = DH(l, ev, "dhHashTentativaEntrega");
    d.nProtIE = T(l, ev, "nProtIE");
}

// Fills the request half of a processed event. Without infEvento it returns before the signature
// is read, leaving `item` unchanged.
void LerEvento(const LeitorXml& l, No evento, TItemEvento& item)
{
    No inf = E(l, evento, "infEvento");
    if (!inf)
        return;
    TInfEvento& e = item.InfEvento;
    e.Id = LeitorXml::Atributo(inf, QStringLiteral("Id"));
    e.cOrgao = I(l, inf, "cOrgao");
    e.tpAmb = Ambiente(l, inf);
    e.CNPJ = CNPJouCPF(l, inf);
    e.chCTe = T(l, inf, "chCTe");
    e.dhEvento = DH(l, inf, "dhEvento");
    e.tpEvento = StrParaEnum<TTipoEvento>(T(l, inf, "tpEvento"));
    e.nSeqEvento = I(l, inf, "nSeqEvento");
    No det = E(l, inf, "detEvento");
    e.versaoEvento = LeitorXml::Atributo(det, QStringLiteral("versaoEvento")).toDouble();
    LerDetalhe(l, det, e.detEvento);
    // Searched from `evento`, not from `inf`, because the signature stands beside infEvento and
    // not inside it.
    if (No sig = E(l, evento, "Signature")) {
        item.signature.DigestValue = T(l, sig, "DigestValue");
        item.signature.SignatureValue = T(l, sig, "SignatureValue");
        item.signature.X509Certificate = T(l, sig, "X509Certificate");
        if (No ref = E(l, sig, "Reference"))
            item.signature.URI = LeitorXml::Atributo(ref, QStringLiteral("URI"));
    }
}

} // namespace

// Earlier contents are lost even when parsing fails. Well-formed XML without retEventoCTe still
// returns true, with cStat at 0, so a true result alone does not mean an answer was found.
bool TRetEventoCTe::LerXml(const QString& xml, QString& erro)
{
    const LeitorXml l(xml);
    *this = TRetEventoCTe();
    if (!Abrir(l, erro))
        return false;
    LerRetEvento(l, E(l, nullptr, "retEventoCTe"), *this);
    return true;
}

bool TRetInutCTe::LerXml(const QString& xml, QString& erro)
{
    const LeitorXml l(xml);
    *this = TRetInutCTe();
    if (!Abrir(l, erro))
        return false;
    No raiz = E(l, nullptr, "retInutCTe");
    // Valid XML of another kind is not an error: the structure stays at its defaults and the
    // caller sees cStat 0.
    if (!raiz)
        return true;
    // Used only for the Id attribute; the other fields are searched from the root and found inside
    // this group.
    No inf = E(l, raiz, "infInut");
    versao = LeitorXml::Atributo(raiz, QStringLiteral("versao"));
    Id = LeitorXml::Atributo(inf, QStringLiteral("Id"));
    tpAmb = Ambiente(l, raiz);
    verAplic = T(l, raiz, "verAplic");
    cStat = I(l, raiz, "cStat");
    xMotivo = T(l, raiz, "xMotivo");
    cUF = I(l, raiz, "cUF");
    ano = I(l, raiz, "ano");
    CNPJ = T(l, raiz, "CNPJ");
    modelo = I(l, raiz, "mod");
    serie = I(l, raiz, "serie");
    nCTIni = I(l, raiz, "nCTIni");
    nCTFin = I(l, raiz, "nCTFin");
    dhRecbto = DH(l, raiz, "dhRecbto");
    nProt = T(l, raiz, "nProt");
    return true;
}

namespace {

// Appends to `lista` without clearing it; both callers hand over an empty one.
void LerProcessados(const LeitorXml& l, No de, TColecao<TProcEventoCTe>& lista)
{
    for (No proc : Todos(de, "procEventoCTe")) {
        TProcEventoCTe& p = lista.New();
        p.versao = LeitorXml::Atributo(proc, QStringLiteral("versao"));
        // The event and its answer each contain an element called infEvento. Reading each half
        // from its own node keeps the answer's protocol and status out of the request, and the
        // reverse.
        if (No evento = E(l, proc, "eventoCTe"))
            LerEvento(l, evento, p.evento);
        LerRetEvento(l, E(l, proc, "retEventoCTe"), p.retEventoCTe);
    }
}

} // namespace

bool TRetConsSitCTe::LerXml(const QString& xml, QString& erro)
{
    const LeitorXml l(xml);
    *this = TRetConsSitCTe();
    if (!Abrir(l, erro))
        return false;
    No raiz = E(l, nullptr, "retConsSitCTe");
    // As in the voiding answer, a missing root gives true with default values.
    if (!raiz)
        return true;
    // The header elements come before the groups, so a search from the root
    // finds them first.
    versao = LeitorXml::Atributo(raiz, QStringLiteral("versao"));
    tpAmb = Ambiente(l, raiz);
    verAplic = T(l, raiz, "verAplic");
    cStat = I(l, raiz, "cStat");
    xMotivo = T(l, raiz, "xMotivo");
    cUF = I(l, raiz, "cUF");
    // Searched from the group's own node: the protocol has its own cStat and xMotivo, separate
    // from those of the query read above.
    if (No prot = E(l, raiz, "protCTe")) {
        protCTe.tpAmb = Ambiente(l, prot);
        protCTe.verAplic = T(l, prot, "verAplic");
        protCTe.chCTe = T(l, prot, "chCTe");
        protCTe.dhRecbto = DH(l, prot, "dhRecbto");
        protCTe.nProt = T(l, prot, "nProt");
        protCTe.digVal = T(l, prot, "digVal");
        protCTe.cStat = I(l, prot, "cStat");
        protCTe.xMotivo = T(l, prot, "xMotivo");
    }
    // Without this group retCancCTe keeps its defaults, so its cStat of 0 marks an answer with no
    // such cancellation.
    if (No canc = E(l, raiz, "retCancCTe")) {
        retCancCTe.versao = LeitorXml::Atributo(canc, QStringLiteral("versao"));
        retCancCTe.tpAmb = Ambiente(l, canc);
        retCancCTe.verAplic = T(l, canc, "verAplic");
        retCancCTe.cStat = I(l, canc, "cStat");
        retCancCTe.xMotivo = T(l, canc, "xMotivo");
        retCancCTe.cUF = I(l, canc, "cUF");
        retCancCTe.chCTe = T(l, canc, "chCTe");
        retCancCTe.dhRecbto = DH(l, canc, "dhRecbto");
        retCancCTe.nProt = T(l, canc, "nProt");
    }
    // The layout has no chCTe of its own: the key is the authorisation's.
    chCTe = protCTe.chCTe.isEmpty() ? retCancCTe.chCTe : protCTe.chCTe;
    LerProcessados(l, raiz, procEventoCTe);
    return true;
}

// The list is cleared before the parse check, so a failure leaves it empty. XML with no
// procEventoCTe also leaves it empty but returns true.
bool TProcEventoCTe::LerTodos(const QString& xml, TColecao<TProcEventoCTe>& lista, QString& erro)
{
    const LeitorXml l(xml);
    lista.Clear();
    if (!Abrir(l, erro))
        return false;
    // Found from the parent of the first one: a file holding one at its root
    // or an answer holding several.
    if (No primeiro = E(l, nullptr, "procEventoCTe"))
        LerProcessados(l, primeiro->parent, lista);
    return true;
}
