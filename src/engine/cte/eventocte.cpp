/*
 * Builds the request XML for the first event of a TEventoCTe. GerarXML clears the last result,
 * runs a GeracaoEvento over the event and takes the text from it. The generation sets the Id and
 * the state code first, because the header and the dates depend on them, then opens the event,
 * writes the detail element of its type and closes with the signature. The kTipos table ties a
 * type to its texts and serves both this writer and the lookups in EventoCTe. Alerts gather in the
 * list of the TEventoCTe and do not stop the writing here.
 */
#include "engine/cte/eventocte.h"

#include "engine/cte/chave.h"
#include "engine/common/eventodfe.h"
#include "engine/dfe/geradorevento.h"

using namespace GeradorXml;

namespace {

// Ceiling of infCorrecao groups in one letter. GerarCCe only raises an alert above it: 990 groups
// pass, 991 give one alert and are still all written.
constexpr int kMaxCorrecoes = 990;

// One row per event type. descricao and titulo are read as UTF-8, so titulo may hold accents;
// elemento is read as Latin-1 and must stay plain ASCII.
struct DadosTipo {
    TTipoEvento tipo;
    const char* descricao;
    const char* elemento;
    const char* titulo;
};

// descEvento texts are the unaccented forms the detail schemas accept.
constexpr DadosTipo kTipos[] = {
    {teCCe, "Carta de Correcao", "evCCeCTe", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {teCancelamento, "Cancelamento", "evCancCTe", "CANCELAMENTO DO CT-e"},
    {teEPEC, "EPEC", "evEPECCTe", "EPEC"},
    {teMultiModal, "Registro Multimodal", "evRegMultimodal", "REGISTRO MULTIMODAL"},
    {tePrestDesacordo, "Prestacao do Servico em Desacordo", "evPrestDesacordo", ""},
    {teGTV, "Informacoes da GTV", "evGTV", ""},
    {teComprEntrega, "Comprovante de Entrega do CT-e", "evCECTe", ""},
    {teCancComprEntrega, "Cancelamento do Comprovante de Entrega do CT-e", "evCancCECTe", ""},
    {teCancPrestDesacordo, "Cancelamento Prestacao do Servico em Desacordo", "evCancPrestDesacordo", ""},
    {teInsucessoEntregaCTe, "Insucesso na Entrega do CT-e", "evIECTe", ""},
    {teCancInsucessoEntregaCTe, "Cancelamento do Insucesso de Entrega do CT-e", "evCancIECTe", ""},
};

// Returns a pointer into the constant table, valid for the whole run and not to be freed. A type
// with no row gives null, which callers must test: the writer then leaves out the detail and the
// lookups return an empty string.
const DadosTipo* Dados(TTipoEvento tipo)
{
    for (const DadosTipo& d : kTipos) {
        if (d.tipo == tipo)
            return &d;
    }
    return nullptr;
}

// One generation of the first event of a request.
class GeracaoEvento
{
public:
    // Keeps references to the event and the options, so both must outlive this object; GerarXML
    // meets this by passing its own members to a local instance.
    GeracaoEvento(TEventoCTe& evento, const OpcoesXmlCTe& opcoes, QStringList& alertas)
        : e(evento)
        , op(opcoes)
        , g(opcoes, alertas)
    {
    }

    void Gerar();
    // Handed out by reference so that GerarXML can move the text instead of copying it; read it
    // only after Gerar.
    QString& Xml() { return g.Xml(); }

private:
    QString Versao() const { return EnumParaStr(CTeConversao::VersaoDoDouble(e.Versao)); }
    // Depends on orgao for the time zone, so Gerar must set that field before the first date is
    // formatted.
    QString DataHora(const QDateTime& dt) const { return DataHoraComFuso(dt, op, orgao); }

    void GerarDetalhe(const TInfEvento& inf);
    void GerarCCe(const TDetEvento& d);
    void GerarEPEC(const TDetEvento& d);
    void GerarGTV(const TDetEvento& d);
    void GerarParteGTV(QLatin1String tag, const TParteGTV& p);
    void GerarCE(const TDetEvento& d);
    void GerarIE(const TDetEvento& d);
    void GerarInfEntrega(const TDetEvento& d);

    TEventoCTe& e;
    const OpcoesXmlCTe& op;
    Gerador g;
    // State code of the event, 0 until Gerar fills it in.
    int orgao = 0;
};

void GeracaoEvento::Gerar()
{
    // With no event there is neither a declaration nor an alert, so GerarXML returns true for an
    // empty list.
    if (e.Evento.isEmpty())
        return;
    // A reference, not a copy: the Id computed below must land in the caller's event.
    TItemEvento& item = e.Evento[0];
    TInfEvento& inf = item.InfEvento;
    const QString chave = SoDigitos(inf.chCTe);
    // Must come before the header is filled, since the header takes inf.Id. The key goes in as
    // digits only, and the layout version decides the width of the sequence.
    inf.Id = EventoCTe::MontarId(inf.tpEvento, chave, inf.nSeqEvento, CTeConversao::VersaoDoDouble(e.Versao));
    // An explicit cOrgao wins. With 0, the first two digits of the key serve: a key starting with
    // 35 gives 35. An empty key leaves 0, because toInt fails on empty text.
    orgao = inf.cOrgao != 0 ? inf.cOrgao : chave.left(2).toInt();

    const CabecalhoEvento cabecalho{.raiz = L("eventoCTe"),
                                    .ns = kNamespaceCTe,
                                    .versao = Versao(),
                                    .id = inf.Id,
                                    .cOrgao = orgao,
                                    .tpAmb = inf.tpAmb,
                                    .autor = inf.CNPJ,
                                    .tagChave = L("chCTe"),
                                    .descricaoChave = "Chave de acesso do CT-e",
                                    .alertaChave = QStringLiteral("Chave de CT-e inválida"),
                                    .chave = inf.chCTe,
                                    .dhEvento = DataHora(inf.dhEvento),
                                    .tpEvento = EnumParaStr(inf.tpEvento),
                                    .nSeqEvento = inf.nSeqEvento};
    g.Declaracao();
    // AbrirEvento and FecharEvento take the same header and must stay paired around the detail,
    // which belongs inside the opened event.
    AbrirEvento(g, cabecalho);
    GerarDetalhe(inf);
    FecharEvento(g, cabecalho, item.signature, op.GerarTagAssinatura);
}

void GeracaoEvento::GerarDetalhe(const TInfEvento& inf)
{
    // Looked up before anything is opened, so leaving early cannot leave an unclosed element
    // behind.
    const DadosTipo* tipo = Dados(inf.tpEvento);
    if (!tipo)
        return;
    const TDetEvento& d = inf.detEvento;
    const L elemento(tipo->elemento);
    g.Abre(elemento);
    g.Str("#ED01", L("descEvento"), 4, 60, Obr, QString::fromUtf8(tipo->descricao), "Descrição do evento");
    // Fields come out in the order of the calls, which is the element order of the XML. A new type
    // needs a case here and a row in kTipos: without the case its element would hold only
    // descEvento, without the row there would be no detail at all.
    switch (inf.tpEvento) {
    case teCCe:
        GerarCCe(d);
        break;
    case teCancelamento:
        g.Num("#ED02", L("nProt"), 15, 15, Obr, d.nProt, "Protocolo do CT-e");
        g.Str("#ED03", L("xJust"), 15, 255, Obr, d.xJust, "Justificativa", true);
        break;
    case teEPEC:
        GerarEPEC(d);
        break;
    case teMultiModal:
        g.Str("#ED20", L("xRegistro"), 15, 1000, Obr, d.xRegistro, "Informação do registro", true);
        g.Num("#ED21", L("nDoc"), 1, 44, Opc, d.nDoc, "Número do documento");
        break;
    case tePrestDesacordo:
        // Constant, with no field in TDetEvento behind it: sending this event is itself the
        // statement of disagreement.
        g.Elemento(L("indDesacordoOper"), QStringLiteral("1"));
        g.Str("#ED22", L("xObs"), 15, 255, Obr, d.xObs, "Observações do tomador", true);
        break;
    case teCancPrestDesacordo:
        g.Num("#ED23", L("nProtEvPrestDes"), 15, 15, Obr, d.nProtEvPrestDes, "Protocolo do evento de desacordo");
        break;
    case teGTV:
        GerarGTV(d);
        break;
    case teComprEntrega:
        GerarCE(d);
        break;
    case teCancComprEntrega:
        g.Num("#ED02", L("nProt"), 15, 15, Obr, d.nProt, "Protocolo do CT-e");
        g.Num("#ED24", L("nProtCE"), 15, 15, Obr, d.nProtCE, "Protocolo do comprovante de entrega");
        break;
    case teInsucessoEntregaCTe:
        GerarIE(d);
        break;
    case teCancInsucessoEntregaCTe:
        g.Num("#ED02", L("nProt"), 15, 15, Obr, d.nProt, "Protocolo do CT-e");
        g.Num("#ED25", L("nProtIE"), 15, 15, Obr, d.nProtIE, "Protocolo do insucesso de entrega");
        break;
    }
    g.Fecha(elemento);
}

void GeracaoEvento::GerarCCe(const TDetEvento& d)
{
    // Checked once for the whole list, before the loop, so a long letter raises one alert rather
    // than one for each extra group.
    if (d.infCorrecao.Count() > kMaxCorrecoes)
        g.Alerta("#ED10", L("infCorrecao"), "Grupo de informações da correção",
                 QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ")
                     + QString::number(kMaxCorrecoes));
    for (const TInfCorrecao& c : d.infCorrecao) {
        g.Abre(L("infCorrecao"));
        g.Str("#ED11", L("grupoAlterado"), 1, 20, Obr, c.grupoAlterado, "Grupo alterado");
        g.Str("#ED12", L("campoAlterado"), 1, 20, Obr, c.campoAlterado, "Campo alterado");
        g.Str("#ED13", L("valorAlterado"), 1, 500, Obr, c.valorAlterado, "Valor alterado", true);
        g.Int("#ED14", L("nroItemAlterado"), 1, 2, Opc, c.nroItemAlterado, "Número do item alterado");
        g.Fecha(L("infCorrecao"));
    }
    // Converts through TCondUso, which yields the fixed text of CondicaoDeUso; a text assigned to
    // xCondUso never reaches the XML.
    g.Str("#ED15", L("xCondUso"), 1, 5000, Obr, d.xCondUso, "Condições de uso da carta de correção");
}

void GeracaoEvento::GerarEPEC(const TDetEvento& d)
{
    g.Str("#ED03", L("xJust"), 15, 255, Obr, d.xJust, "Justificativa", true);
    g.Dec("#ED30", L("vICMS"), 16, 2, Obr, d.vICMS, "Valor do ICMS");
    g.Dec("#ED31", L("vICMSST"), 16, 2, Opc, d.vICMSST, "Valor do ICMS ST");
    g.Dec("#ED32", L("vTPrest"), 16, 2, Obr, d.vTPrest, "Valor total da prestação");
    g.Dec("#ED33", L("vCarga"), 16, 2, Obr, d.vCarga, "Valor total da carga");
    g.Abre(L("toma4"));
    g.Cod("#ED34", L("toma"), EnumParaStr(d.toma4.toma), "Tomador do serviço");
    g.Str("#ED35", L("UF"), 2, 2, Obr, d.toma4.UF, "Sigla da UF do tomador");
    EscreverCNPJCPF(g, "#ED36", d.toma4.CNPJCPF, Opc);
    // Punctuation is dropped before the length check, so the 2 to 14 positions count digits only.
    g.Num("#ED37", L("IE"), 2, 14, Opc, SoDigitos(d.toma4.IE), "Inscrição estadual do tomador");
    g.Fecha(L("toma4"));
    g.Cod("#ED38", L("modal"), EnumParaStr(d.modal), "Modal");
    g.Str("#ED39", L("UFIni"), 2, 2, Obr, d.UFIni, "UF de início da prestação");
    g.Str("#ED40", L("UFFim"), 2, 2, Obr, d.UFFim, "UF de fim da prestação");
    // Fixed value; TDetEvento offers no field to change it.
    g.Elemento(L("tpCTe"), QStringLiteral("0"));
    g.DataHora("#ED41", L("dhEmi"), Obr, DataHora(d.dhEmi), "Data e hora de emissão");
}

// Serves both rem and dest, told apart only by the tag. The alert codes are the same for the two,
// so a code alone does not show which party raised it.
void GeracaoEvento::GerarParteGTV(QLatin1String tag, const TParteGTV& p)
{
    g.Abre(tag);
    EscreverCNPJCPF(g, "#ED50", p.CNPJCPF, Opc);
    g.Num("#ED51", L("IE"), 2, 14, Opc, SoDigitos(p.IE), "Inscrição estadual");
    g.Str("#ED52", L("UF"), 2, 2, Obr, p.UF, "Sigla da UF");
    g.Str("#ED53", L("xNome"), 2, 60, Obr, p.xNome, "Razão social ou nome");
    g.Fecha(tag);
}

void GeracaoEvento::GerarGTV(const TDetEvento& d)
{
    for (const TInfGTV& i : d.infGTV) {
        g.Abre(L("infGTV"));
        g.Str("#ED54", L("nDoc"), 1, 20, Obr, i.nDoc, "Número da GTV");
        g.Str("#ED55", L("id"), 1, 20, Obr, i.id, "Identificador para diferenciar GTV de mesmo número");
        g.Str("#ED56", L("serie"), 1, 3, Opc, i.serie, "Série");
        g.Str("#ED57", L("subserie"), 1, 3, Opc, i.subserie, "Subsérie");
        g.Data("#ED58", L("dEmi"), Obr, i.dEmi, "Data de emissão");
        g.Str("#ED59", L("nDV"), 1, 1, Obr, i.nDV, "Número do dígito verificador");
        g.Dec("#ED60", L("qCarga"), 16, 4, Obr, i.qCarga, "Quantidade de volumes");
        // The species nest inside their own GTV and precede the two parties; an empty list simply
        // writes no group.
        for (const TInfEspecieGTV& es : i.infEspecie) {
            g.Abre(L("infEspecie"));
            g.Int("#ED61", L("tpEspecie"), 1, 1, Obr, es.tpEspecie, "Tipo de espécie");
            g.Dec("#ED62", L("vEspecie"), 16, 2, Opc, es.vEspecie, "Valor transportado");
            g.Fecha(L("infEspecie"));
        }
        GerarParteGTV(L("rem"), i.rem);
        GerarParteGTV(L("dest"), i.dest);
        g.Str("#ED63", L("placa"), 7, 7, Opc, i.placa, "Placa do veículo");
        g.Str("#ED64", L("UF"), 2, 2, Opc, i.UF, "UF da placa");
        g.Str("#ED65", L("RNTRC"), 6, 8, Opc, i.RNTRC, "RNTRC do transportador");
        g.Fecha(L("infGTV"));
    }
}

// Last step of both GerarCE and GerarIE, so a change here affects proof of delivery and delivery
// failure alike.
void GeracaoEvento::GerarInfEntrega(const TDetEvento& d)
{
    for (const TInfEntrega& i : d.infEntrega) {
        g.Abre(L("infEntrega"));
        g.Num("#ED70", L("chNFe"), 44, 44, Obr, i.chNFe, "Chave de acesso da NF-e entregue");
        g.Fecha(L("infEntrega"));
    }
}

void GeracaoEvento::GerarCE(const TDetEvento& d)
{
    g.Num("#ED02", L("nProt"), 15, 15, Obr, d.nProt, "Protocolo do CT-e");
    g.DataHora("#ED71", L("dhEntrega"), Obr, DataHora(d.dhEntrega), "Data e hora da entrega");
    // Shares its field with the multimodal registration, which writes it through Num with up to 44
    // positions; here it is text of 2 to 20.
    g.Str("#ED72", L("nDoc"), 2, 20, Obr, d.nDoc, "Documento de quem recebeu");
    g.Str("#ED73", L("xNome"), 2, 60, Obr, d.xNome, "Nome de quem recebeu");
    g.Str("#ED74", L("latitude"), 1, 15, Opc, d.latitude, "Latitude da entrega");
    g.Str("#ED75", L("longitude"), 1, 15, Opc, d.longitude, "Longitude da entrega");
    g.Str("#ED76", L("hashEntrega"), 28, 28, Obr, d.hashEntrega, "Hash do comprovante de entrega");
    g.DataHora("#ED77", L("dhHashEntrega"), Obr, DataHora(d.dhHashEntrega), "Data e hora do hash");
    GerarInfEntrega(d);
}

// Unlike in GerarCE, the hash and its date are optional here, while the attempt date and the
// reason code are required.
void GeracaoEvento::GerarIE(const TDetEvento& d)
{
    g.Num("#ED02", L("nProt"), 15, 15, Obr, d.nProt, "Protocolo do CT-e");
    g.DataHora("#ED80", L("dhTentativaEntrega"), Obr, DataHora(d.dhTentativaEntrega), "Data e hora da tentativa");
    g.Int("#ED81", L("nTentativa"), 3, 3, Opc, d.nTentativa, "Número da tentativa");
    g.Int("#ED82", L("tpMotivo"), 1, 1, Obr, d.tpMotivo, "Motivo do insucesso");
    g.Str("#ED83", L("xJustMotivo"), 15, 256, Opc, d.xJustMotivo, "Justificativa do motivo", true);
    g.Str("#ED74", L("latitude"), 1, 15, Opc, d.latitude, "Latitude da tentativa");
    g.Str("#ED75", L("longitude"), 1, 15, Opc, d.longitude, "Longitude da tentativa");
    g.Str("#ED84", L("hashTentativaEntrega"), 28, 28, Opc, d.hashTentativaEntrega, "Hash da tentativa");
    g.DataHora("#ED85", L("dhHashTentativaEntrega"), Opc, DataHora(d.dhHashTentativaEntrega), "Data e hora do hash");
    GerarInfEntrega(d);
}

} // namespace

namespace EventoCTe {

QString Descricao(TTipoEvento tipo)
{
    const DadosTipo* d = Dados(tipo);
    return d ? QString::fromUtf8(d->descricao) : QString();
}

QString ElementoDetalhe(TTipoEvento tipo)
{
    const DadosTipo* d = Dados(tipo);
    return d ? QString::fromLatin1(d->elemento) : QString();
}

// Empty both for a type whose row has no title and for a type without a row, so callers can test
// isEmpty for either.
QString TituloImpressao(TTipoEvento tipo)
{
    const DadosTipo* d = Dados(tipo);
    return d ? QString::fromUtf8(d->titulo) : QString();
}

QString CondicaoDeUso()
{
    // The adjacent literals join into one string without line breaks, so the space ending each
    // piece matters. Every correction letter carries this text, and it must fit the 5000
    // characters GerarCCe allows.
    return QStringLiteral(
        "A Carta de Correcao e disciplinada pelo Art. 58-B do CONVENIO/SINIEF 06/89: Fica permitida a utilizacao de "
        "carta de correcao, para regularizacao de erro ocorrido na emissao de documentos fiscais relativos a "
        "prestacao de servico de transporte, desde que o erro nao esteja relacionado com: I - as variaveis que "
        "determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, quantidade, valor "
        "da prestacao;II - a correcao de dados cadastrais que implique mudanca do emitente, tomador, remetente ou do "
        "destinatario;III - a data de emissao ou de saida.");
}

QString MontarId(TTipoEvento tipo, const QString& chave, int nSeqEvento, TVersaoCTe versao)
{
    // Sequence 1 becomes "001" in layout 4.00 and "01" in the others. With a 44-digit key the Id
    // is 2 + 6 + 44 + 3 = 55 characters long in 4.00 and 54 otherwise.
    return EventoDFe::MontarId(EnumParaStr(tipo), chave, nSeqEvento, versao == ve400 ? 3 : 2);
}

} // namespace EventoCTe

TEventoCTe::TEventoCTe(const OpcoesXmlCTe& opcoes)
    : m_opcoes(opcoes)
{
}

bool TEventoCTe::GerarXML()
{
    // Cleared first so that repeated calls neither pile up alerts nor keep the XML of an earlier
    // event.
    m_xml.clear();
    m_alertas.clear();
    GeracaoEvento geracao(*this, m_opcoes, m_alertas);
    geracao.Gerar();
    // Moving is fine because geracao is not used again; the text is stored even when alerts make
    // the result false.
    m_xml = std::move(geracao.Xml());
    return m_alertas.isEmpty();
}
