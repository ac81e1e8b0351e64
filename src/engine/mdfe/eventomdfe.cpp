/*
 * Writes the XML request for an MDF-e event. GerarXML resets the previous result and runs one
 * GeracaoEventoMDFe, which takes the first event of the list, builds its Id and header, and writes
 * the detail between AbrirEvento and FecharEvento. The kTipos table ties each event type to its
 * texts; both the detail writer and the public lookup functions read it. Alerts gather in the
 * event object's own list, and that list decides the return value.
 */
#include "engine/mdfe/eventomdfe.h"

#include "engine/common/eventodfe.h"
#include "engine/dfe/geradorevento.h"
#include "engine/mdfe/geradorpagamento.h"

using namespace GeradorXml;
using enum TTipoEventoMDFe;

namespace {

const QString kNamespaceMDFe = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");

// One row per event type: the descEvento text, the detail element's name and the folder name. A
// new type needs a row here as well as a case in GerarDetalhe.
struct DadosTipo {
    TTipoEventoMDFe tipo;
    const char* descricao;
    const char* elemento;
    const char* pasta;
};

// descEvento texts are the unaccented forms the detail schemas accept.
constexpr DadosTipo kTipos[] = {
    {teCancelamento, "Cancelamento", "evCancMDFe", "Cancelamento"},
    {teEncerramento, "Encerramento", "evEncMDFe", "Encerramento"},
    {teInclusaoCondutor, "Inclusao Condutor", "evIncCondutorMDFe", "InclusaoCondutor"},
    {teInclusaoDFe, "Inclusao DF-e", "evIncDFeMDFe", "InclusaoDFe"},
    {tePagamentoOperacao, "Pagamento Operacao MDF-e", "evPagtoOperMDFe", "PagamentoOperacao"},
    {teConfirmaServMDFe, "Confirmacao Servico Transporte", "evConfirmaServMDFe", "ConfirmaServMDFe"},
    {teAlteracaoPagtoServMDFe, "Alteracao Pagamento Servico MDFe", "evAlteracaoPagtoServMDFe",
     "AlteracaoPagtoServMDFe"},
};

// Returns null for a type without a row, so callers must test the result.
const DadosTipo* Dados(TTipoEventoMDFe tipo)
{
    for (const DadosTipo& d : kTipos) {
        if (d.tipo == tipo)
            return &d;
    }
    return nullptr;
}

// One generation of the first event of a request.
class GeracaoEventoMDFe
{
public:
    GeracaoEventoMDFe(TEventoMDFe& evento, const OpcoesXmlMDFe& opcoes, QStringList& alertas)
        : e(evento)
        , op(opcoes)
        , g(opcoes, alertas)
    {
    }

    void Gerar();
    QString& Xml() { return g.Xml(); }

private:
    QString Versao() const { return QString::number(e.Versao, 'f', 2); }
    // Layout 3.00 writes the offset; the older layouts do not.
    QString DataHora(const QDateTime& dt) const
    {
        // An invalid date takes this branch in every layout because DataHoraComFuso answers it
        // with an empty text, while FormatoDataHora does not check.
        if (e.Versao >= 3.00 || !dt.isValid())
            return DataHoraComFuso(dt, op, orgao);
        // The time is still moved to the configured zone; only the suffix is missing.
        return FormatoDataHora(DataHoraNoFuso(dt, op, orgao));
    }

    void GerarDetalhe(const TInfEventoMDFe& inf);
    void GerarInclusaoDFe(const TDetEventoMDFe& d);

    TEventoMDFe& e;
    const OpcoesXmlMDFe& op;
    Gerador g;
    // Set by Gerar before the first DataHora call, which uses it as the state when the offset
    // follows the issuer's state.
    int orgao = 0;
};

void GeracaoEventoMDFe::Gerar()
{
    // No event means no text and no alert, so GerarXML then returns true with an empty result.
    if (e.Evento.isEmpty())
        return;
    TItemEventoMDFe& item = e.Evento[0];
    TInfEventoMDFe& inf = item.InfEvento;
    const QString chave = SoDigitos(inf.chMDFe);
    // Stored in the caller's model, not just in the text, so the Id can be read there after
    // generation. It must be set before the header below copies it.
    inf.Id = EventoMDFe::MontarId(inf.tpEvento, chave, inf.nSeqEvento);
    // Without an explicit body, the first two digits of the key are used: a key starting with 35
    // gives 35. An empty key gives 0.
    orgao = inf.cOrgao != 0 ? inf.cOrgao : chave.left(2).toInt();

    // The key is passed as given, not as the stripped digits, so that the header writer can alert
    // on stray characters.
    const CabecalhoEvento cabecalho{.raiz = L("eventoMDFe"),
                                    .ns = kNamespaceMDFe,
                                    .versao = Versao(),
                                    .id = inf.Id,
                                    .cOrgao = orgao,
                                    .tpAmb = inf.tpAmb,
                                    .autor = inf.CNPJ,
                                    .tagChave = L("chMDFe"),
                                    .descricaoChave = "Chave de acesso do MDF-e",
                                    .alertaChave = QStringLiteral("Chave de MDF-e inválida"),
                                    .chave = inf.chMDFe,
                                    .dhEvento = DataHora(inf.dhEvento),
                                    .tpEvento = EnumParaStr(inf.tpEvento),
                                    .nSeqEvento = inf.nSeqEvento};
    g.Declaracao();
    AbrirEvento(g, cabecalho);
    GerarDetalhe(inf);
    FecharEvento(g, cabecalho, item.signature, op.GerarTagAssinatura);
}

void GeracaoEventoMDFe::GerarDetalhe(const TInfEventoMDFe& inf)
{
    const DadosTipo* tipo = Dados(inf.tpEvento);
    // An unlisted type leaves detEvento empty and raises no alert.
    if (!tipo)
        return;
    const TDetEventoMDFe& d = inf.detEvento;
    const L elemento(tipo->elemento);
    g.Abre(elemento);
    g.Str("#ED01", L("descEvento"), 4, 60, Obr, QString::fromUtf8(tipo->descricao), "Descrição do evento");
    // Every detail but the driver inclusion names the manifest's protocol.
    if (inf.tpEvento != teInclusaoCondutor)
        g.Num("#ED02", L("nProt"), 15, 15, Obr, d.nProt, "Protocolo do MDF-e");
    switch (inf.tpEvento) {
    case teCancelamento:
        g.Str("#ED03", L("xJust"), 15, 255, Obr, d.xJust, "Justificativa", true);
        break;
    case teEncerramento:
        g.Data("#ED10", L("dtEnc"), Obr, d.dtEnc, "Data do encerramento");
        g.Int("#ED11", L("cUF"), 2, 2, Obr, d.cUF, "UF do encerramento");
        g.Int("#ED12", L("cMun"), 7, 7, Obr, d.cMun, "Município do encerramento");
        // The flag has no negative form: the element is present with 1 or absent.
        if (d.indEncPorTerceiro)
            g.Elemento(L("indEncPorTerceiro"), QStringLiteral("1"));
        break;
    case teInclusaoCondutor:
        g.Abre(L("condutor"));
        g.Str("#ED20", L("xNome"), 2, 60, Obr, d.condutor.xNome, "Nome do condutor", true);
        // Stripped first, so a CPF typed with dots and dash is accepted. Only its length is
        // checked here, not its check digits.
        g.Num("#ED21", L("CPF"), 11, 11, Obr, SoDigitos(d.condutor.CPF), "CPF do condutor");
        g.Fecha(L("condutor"));
        break;
    case teInclusaoDFe:
        GerarInclusaoDFe(d);
        break;
    case tePagamentoOperacao:
        g.Abre(L("infViagens"));
        g.Int("#ED40", L("qtdViagens"), 5, 5, Obr, d.infViagens.qtdViagens, "Quantidade de viagens");
        g.Int("#ED41", L("nroViagem"), 5, 5, Obr, d.infViagens.nroViagem, "Número da viagem");
        g.Fecha(L("infViagens"));
        // The payment event carries the trips followed by the same payment list as the alteration
        // event, so it continues into that case.
        [[fallthrough]];
    case teAlteracaoPagtoServMDFe:
        for (const TInfPag& p : d.infPag)
            EscreverInfPag(g, p);
        break;
    // Nothing to add: this detail consists of descEvento and nProt, both already written above.
    case teConfirmaServMDFe:
        break;
    }
    g.Fecha(elemento);
}

void GeracaoEventoMDFe::GerarInclusaoDFe(const TDetEventoMDFe& d)
{
    g.Int("#ED30", L("cMunCarrega"), 7, 7, Obr, d.cMunCarrega, "Município de carregamento");
    g.Str("#ED31", L("xMunCarrega"), 2, 60, Obr, d.xMunCarrega, "Nome do município de carregamento", true);
    // One infDoc group per document, in list order. An empty list writes no group and raises no
    // alert.
    for (const TInfDocEventoMDFe& doc : d.infDoc) {
        g.Abre(L("infDoc"));
        g.Int("#ED32", L("cMunDescarga"), 7, 7, Obr, doc.cMunDescarga, "Município de descarregamento");
        g.Str("#ED33", L("xMunDescarga"), 2, 60, Obr, doc.xMunDescarga, "Nome do município de descarregamento",
              true);
        // Unlike the CPF, the key is not stripped, so spaces or punctuation inside it raise an
        // alert.
        g.Num("#ED34", L("chNFe"), 44, 44, Obr, doc.chNFe, "Chave da NF-e");
        g.Fecha(L("infDoc"));
    }
}

} // namespace

namespace EventoMDFe {

// This and the two lookups below give an empty text for a type without a row in kTipos.
QString Descricao(TTipoEventoMDFe tipo)
{
    const DadosTipo* d = Dados(tipo);
    return d ? QString::fromUtf8(d->descricao) : QString();
}

QString ElementoDetalhe(TTipoEventoMDFe tipo)
{
    const DadosTipo* d = Dados(tipo);
    return d ? QString::fromLatin1(d->elemento) : QString();
}

QString NomePasta(TTipoEventoMDFe tipo)
{
    const DadosTipo* d = Dados(tipo);
    return d ? QString::fromLatin1(d->pasta) : QString();
}

// Converts the type to its code and leaves the composition to the shared EventoDFe routine.
QString MontarId(TTipoEventoMDFe tipo, const QString& chave, int nSeqEvento)
{
    return EventoDFe::MontarId(EnumParaStr(tipo), chave, nSeqEvento);
}

} // namespace EventoMDFe

TEventoMDFe::TEventoMDFe(const OpcoesXmlMDFe& opcoes)
    : m_opcoes(opcoes)
{
}

// True only when no alert was raised. The text is kept either way, so a caller must look at the
// result before using it; with SomenteValidar it stays empty.
bool TEventoMDFe::GerarXML()
{
    // Both are cleared first because the generator appends to this very alert list; old alerts
    // would otherwise make a good event fail.
    m_xml.clear();
    m_alertas.clear();
    GeracaoEventoMDFe geracao(*this, m_opcoes, m_alertas);
    geracao.Gerar();
    // The buffer can be moved out because the generator is local and finished by now.
    m_xml = std::move(geracao.Xml());
    return m_alertas.isEmpty();
}
