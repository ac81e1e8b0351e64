/*
 * Turns MDF-e event answers, given as XML text or as nodes already parsed, into the document's
 * structs. The text entry points parse first and stop on a parse error; then they hand nodes to
 * the Ler methods, which start by resetting their object so nothing survives from an earlier read.
 * A processed event combines two readings: the event as sent, through LerEvento and LerDetalhe,
 * and its answer, through TRetEventoMDFe::Ler. The nodes belong to the local reader, so they are
 * used only while it is alive.
 */
#include "engine/mdfe/retornoeventomdfe.h"

#include "engine/common/leitorxml.h"
#include "engine/common/noxml.h"

using namespace NoXml;

namespace {

bool Abrir(const LeitorXml& l, QString& erro)
{
    if (l.ok())
        return true;
    erro = QStringLiteral("Resposta inválida") + l.Erro();
    return false;
}

void LerDetalhe(No det, TDetEventoMDFe& d)
{
    // The details sit one level below detEvento, in an element whose name is not checked, so one
    // routine serves the different event types. Text nodes, such as indentation, come before it in
    // the child list and are skipped.
    No ev = det ? det->children : nullptr;
    while (ev && ev->type != XML_ELEMENT_NODE)
        ev = ev->next;
    if (!ev)
        return;
    // The fields of the different event types are read together.
    d.descEvento = Txt(ev, "descEvento");
    d.nProt = Txt(ev, "nProt");
    d.xJust = Txt(ev, "xJust");
    d.dtEnc = Dat(ev, "dtEnc");
    d.cUF = Int(ev, "cUF");
    d.cMun = Int(ev, "cMun");
    d.indEncPorTerceiro = Txt(ev, "indEncPorTerceiro").trimmed() == QLatin1String("1");
    if (No condutor = Filho(ev, "condutor")) {
        d.condutor.xNome = Txt(condutor, "xNome");
        d.condutor.CPF = Txt(condutor, "CPF");
    }
    d.cMunCarrega = Int(ev, "cMunCarrega");
    d.xMunCarrega = Txt(ev, "xMunCarrega");
    ParaCada(ev, "infDoc", [&](No n) {
        TInfDocEventoMDFe& doc = d.infDoc.New();
        doc.cMunDescarga = Int(n, "cMunDescarga");
        doc.xMunDescarga = Txt(n, "xMunDescarga");
        doc.chNFe = Txt(n, "chNFe");
    });
    if (No viagens = Filho(ev, "infViagens")) {
        d.infViagens.qtdViagens = Int(viagens, "qtdViagens");
        d.infViagens.nroViagem = Int(viagens, "nroViagem");
    }
}

void LerEvento(No evento, TItemEventoMDFe& item)
{
    No inf = Filho(evento, "infEvento");
    // Without infEvento the item keeps its defaults and the signature is not read either.
    if (!inf)
        return;
    TInfEventoMDFe& e = item.InfEvento;
    e.Id = Atrib(inf, "Id");
    e.cOrgao = Int(inf, "cOrgao");
    e.tpAmb = Enum<TTipoAmbiente>(inf, "tpAmb");
    e.CNPJ = CNPJCPF(inf);
    e.chMDFe = Txt(inf, "chMDFe");
    e.dhEvento = DH(inf, "dhEvento");
    e.tpEvento = Enum<TTipoEventoMDFe>(inf, "tpEvento");
    e.nSeqEvento = Int(inf, "nSeqEvento");
    No det = Filho(inf, "detEvento");
    e.versaoEvento = Atrib(det, "versaoEvento").toDouble();
    LerDetalhe(det, e.detEvento);
    LerAssinatura(Filho(evento, "Signature"), item.signature);
}

} // namespace

bool TRetEventoMDFe::LerXml(const QString& xml, QString& erro)
{
    const LeitorXml l(xml);
    *this = TRetEventoMDFe();
    if (!Abrir(l, erro))
        return false;
    // Well-formed XML without this element still returns true, so callers must look at retEvento
    // or cStat to know whether an answer came.
    Ler(l.Elemento(QStringLiteral("retEventoMDFe")));
    return true;
}

void TRetEventoMDFe::Ler(const _xmlNode* ret)
{
    *this = TRetEventoMDFe();
    if (!ret)
        return;
    versao = Atrib(ret, "versao");
    ParaCada(ret, "infEvento", [&](No inf) {
        TRetInfEventoMDFe& item = retEvento.New();
        item.Id = Atrib(inf, "Id");
        item.tpAmb = Enum<TTipoAmbiente>(inf, "tpAmb");
        item.verAplic = Txt(inf, "verAplic");
        item.cOrgao = Int(inf, "cOrgao");
        item.cStat = Int(inf, "cStat");
        item.xMotivo = Txt(inf, "xMotivo");
        item.chMDFe = Txt(inf, "chMDFe");
        item.tpEvento = Enum<TTipoEventoMDFe>(inf, "tpEvento");
        item.xEvento = Txt(inf, "xEvento");
        item.nSeqEvento = Int(inf, "nSeqEvento");
        item.dhRegEvento = DH(inf, "dhRegEvento");
        item.nProt = Txt(inf, "nProt");
    });
    // The layout has no header of its own: it is the result's.
    if (retEvento.isEmpty())
        return;
    // With several results, the header reflects the first one only; the others must be checked
    // through retEvento.
    const TRetInfEventoMDFe& primeiro = retEvento.Items(0);
    tpAmb = primeiro.tpAmb;
    verAplic = primeiro.verAplic;
    cOrgao = primeiro.cOrgao;
    cStat = primeiro.cStat;
    xMotivo = primeiro.xMotivo;
}

void TProcEventoMDFe::Ler(const _xmlNode* proc)
{
    *this = TProcEventoMDFe();
    versao = Atrib(proc, "versao");
    LerEvento(Filho(proc, "eventoMDFe"), evento);
    retEventoMDFe.Ler(Filho(proc, "retEventoMDFe"));
}

bool TProcEventoMDFe::LerTodos(const QString& xml, TColecao<TProcEventoMDFe>& lista, QString& erro)
{
    const LeitorXml l(xml);
    // Cleared before the parse check, so a failure leaves an empty list rather than earlier
    // results.
    lista.Clear();
    if (!Abrir(l, erro))
        return false;
    // The situation answer lists them side by side.
    for (No n = l.Elemento(QStringLiteral("procEventoMDFe")); n; n = n->next) {
        // The walk follows siblings of the first match, which can include whitespace or other
        // elements, hence the name test on each node.
        if (Nome(n, "procEventoMDFe"))
            lista.New().Ler(n);
    }
    return true;
}
