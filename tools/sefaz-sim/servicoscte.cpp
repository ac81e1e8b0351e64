/*
 * Decides the outcome of CT-e receptions, receipt queries, situation queries, number voidings and
 * events against the documents kept in p.estado. A Processar function runs its checks in a fixed
 * order, stops at the first that fails, returns a Situacao and leaves the service's own XML in
 * p.complemento; the matching Retorno function, where there is one, then wraps that text in the
 * answer. Lot and synchronous reception share autorizar, which puts an authorised document in the
 * base but leaves Gravar to its caller. Finished protocol XML is stored with the document or lot,
 * and the later queries replay it instead of building it again.
 */
#include "tools/sefaz-sim/servicoscte.h"

#include "tools/sefaz-sim/basecte.h"
#include "tools/sefaz-sim/chavesim.h"
#include "tools/sefaz-sim/estadosim.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr char Ns[] = "http://www.portalfiscal.inf.br/cte";

// The path is relative to the given node and may have several steps, as in ide/tpAmb.
QString texto(NoXml no, const char* caminho)
{
    return TextoEm(no, caminho, Ns);
}

// A refusal passes nProt and digVal empty; autorizar fills both once the document is authorised.
QString protCTe(const Pedido& p, const QString& chave, const Situacao& s, const QString& nProt, const QString& digVal)
{
    return Protocolo(p, "CTe", chave, s, nProt, digVal);
}

// What 204 and 539 point at: the lot's receipt for a document sent in a lot,
// the authorisation itself for one sent on its own (no receipt exists then).
QString autorizacao(const QJsonObject& doc)
{
    const QString nRec = doc.value(QLatin1String("nRec")).toString();
    // Synchronous reception stores an empty nRec, so an empty value here tells that the document
    // came on its own.
    if (!nRec.isEmpty())
        return QStringLiteral("nRec:") + nRec;
    // The outer brackets are left out: protocol 1 given at time T becomes nProt:1][dhAut:T.
    return QStringLiteral("nProt:%1][dhAut:%2")
        .arg(doc.value(QLatin1String("nProt")).toString(), doc.value(QLatin1String("dhRecbto")).toString());
}

// Lot reception keeps just the protocol, because the lot has a status of its own; synchronous
// reception also returns the situation as the status of the whole answer.
struct Resultado {
    Situacao situacao;
    QString protCTe;
};

// One CT-e or CT-e OS: every check of the authority, then the authorisation
// kept in `base`. `nRec` is the lot's receipt (empty when sent on its own).
Resultado autorizar(const Pedido& p, NoXml documento, BaseCTe& base, const QString& nRec)
{
    NoXml inf = Filho(documento, "infCte", Ns);
    // The Id is the three letters CTe followed by the access key, so the key starts at the fourth
    // character.
    const QString chave = Atributo(inf, "Id").mid(3);
    // A refused document still gets a protocol under the key it came with, so a lot yields one
    // result for each document whatever its outcome.
    const auto recusa = [&](const Situacao& s) { return Resultado{s, protCTe(p, chave, s, {}, {})}; };

    const QString xml = DocumentoAssinadoDoElemento(documento);
    // Form is checked ahead of the field checks below, which compare values without testing
    // whether the elements are there.
    if (std::optional<Situacao> s = ConferirForma(p, xml, "infCte", Codigo::FalhaSchemaDocumento))
        return recusa(*s);

    // This must come before LerIdentificacao, which compares the document's fields with the key.
    if (!LerChave(chave))
        return recusa(SituacaoDoCodigo(Codigo::DigitoChave));
    const Identificacao id = LerIdentificacao(inf, Ns, "nCT", "cCT", chave);
    const QString& cUF = id.cUF;
    const QString& cnpj = id.cnpj;
    const int mod = id.mod;
    const int serie = id.serie;
    const int nCT = id.numero;
    if (!id.confereComChave)
        return recusa(SituacaoDoCodigo(Codigo::ComposicaoId));
    const QString ambiente = TipoAmbiente(p.endereco.ambiente);
    // An empty type means that the address called does not tie the request to one environment, and
    // then the document's tpAmb is not compared.
    if (!ambiente.isEmpty() && texto(inf, "ide/tpAmb") != ambiente)
        return recusa(SituacaoDoCodigo(Codigo::AmbienteDiverge));
    if (!AutorizadorAtende(p.endereco.autorizador, cUF))
        return recusa(SituacaoDoCodigo(Codigo::UFDiverge));
    if (!MesmaRaizCNPJ(p, cnpj))
        return recusa(SituacaoDoCodigo(Codigo::CNPJBaseDifere));
    // The query takes a range, so the one number is passed as both ends: number 57 is asked as 57
    // to 57.
    if (base.Inutilizado(cnpj, mod, serie, nCT, nCT))
        return recusa(SituacaoDoCodigo(Codigo::NumeroInutilizado));
    const QJsonObject mesmaChave = base.Documento(chave);
    // The same key has to be looked up before the same number. A document sent again matches both,
    // and the other order would report it as a duplicate with a different key.
    if (!mesmaChave.isEmpty())
        return recusa(SituacaoDoCodigo(Codigo::Duplicidade, autorizacao(mesmaChave)));
    const QJsonObject mesmoNumero = base.DocumentoPorNumero(cnpj, mod, serie, nCT);
    // Here the number is taken by a document with another key. The message carries that key and
    // then its authorisation, as in chCTe:K][nRec:R for one that came in a lot.
    if (!mesmoNumero.isEmpty())
        return recusa(SituacaoDoCodigo(Codigo::DuplicidadeChaveDiferente,
                                       QStringLiteral("chCTe:%1][%2")
                                           .arg(mesmoNumero.value(QLatin1String("chave")).toString(),
                                                autorizacao(mesmoNumero))));

    const QString digVal = DigestDoDocumento(documento);
    // The protocol number is drawn after the last check, so a refused document uses none up.
    const QString nProt = base.NovoProtocolo(cUF);
    const Situacao autorizado = SituacaoDoCodigo(Codigo::Autorizado);
    const QString protocolo = protCTe(p, chave, autorizado, nProt, digVal);
    // The field names are a contract with the readers: autorizacao uses nRec, nProt and dhRecbto,
    // ProcessarConsulta returns protCTe as it stands, and ProcessarEvento tests situacao and
    // nProt. As the document enters the base at once, a second copy of it later in the same lot is
    // refused as a duplicate.
    base.GuardarDocumento(QJsonObject{{QStringLiteral("chave"), chave},
                                      {QStringLiteral("cnpj"), cnpj},
                                      {QStringLiteral("mod"), mod},
                                      {QStringLiteral("serie"), serie},
                                      {QStringLiteral("nCT"), nCT},
                                      {QStringLiteral("situacao"), QStringLiteral("autorizado")},
                                      {QStringLiteral("nProt"), nProt},
                                      {QStringLiteral("dhRecbto"), DataHoraSefaz(p.recebimento)},
                                      {QStringLiteral("digVal"), digVal},
                                      {QStringLiteral("nRec"), nRec},
                                      {QStringLiteral("protCTe"), protocolo}});
    return {autorizado, protocolo};
}

} // namespace

// The documents are decided here, at reception, and the receipt query merely hands the results
// over. The lot is answered as received even when documents in it were refused, since their
// refusals sit in the stored protocols.
Situacao ProcessarRecepcao(Pedido& p)
{
    BaseCTe base(*p.estado);
    // The receipt is drawn before the loop because each authorised document stores it, for a later
    // duplicate message to quote.
    const QString nRec = base.NovoRecibo(p.cUF);
    QJsonArray resultados;
    for (NoXml documento : Filhos(p.dados, "CTe", Ns))
        resultados.append(autorizar(p, documento, base, nRec).protCTe);
    // pendentes is the number of receipt queries to be told that the lot is still in process; with
    // 0 the first query already gets the results.
    base.GuardarLote(nRec, QJsonObject{{QStringLiteral("resultados"), resultados},
                                       {QStringLiteral("pendentes"), p.processando}});
    // One write covers the documents, the receipt and the lot, after the whole lot has been
    // decided.
    base.Gravar();
    p.complemento = QStringLiteral("<infRec>") + Elemento("nRec", nRec)
                    + Elemento("dhRecbto", DataHoraSefaz(p.recebimento))
                    + Elemento("tMed", QStringLiteral("1")) + QStringLiteral("</infRec>");
    return SituacaoDoCodigo(Codigo::LoteRecebido);
}

// The lot stays in the base after its results are given, so asking again with the same receipt
// returns the same protocols.
Situacao ProcessarRetRecepcao(Pedido& p)
{
    BaseCTe base(*p.estado);
    const QString nRec = texto(p.dados, "nRec");
    QJsonObject lote = base.Lote(nRec);
    if (lote.isEmpty())
        return SituacaoDoCodigo(Codigo::LoteNaoLocalizado);
    // A "processando N" fault met here starts the count with this query.
    const int pendentes = p.processando > 0 ? p.processando : lote.value(QLatin1String("pendentes")).toInt();
    // With pendentes at 2, the first query stores 1, the second stores 0, and the third gets the
    // results. The count is saved before answering because each request opens its own base.
    if (pendentes > 0) {
        lote.insert(QStringLiteral("pendentes"), pendentes - 1);
        base.GuardarLote(nRec, lote);
        base.Gravar();
        return SituacaoDoCodigo(Codigo::LoteEmProcessamento);
    }
    for (const QJsonValue& v : lote.value(QLatin1String("resultados")).toArray())
        p.complemento += v.toString();
    return SituacaoDoCodigo(Codigo::LoteProcessado);
}

// The receipt is taken from the request, so it is echoed even when the lot was not found; the
// protocols go in just when the request was accepted.
QString RetornoRetRecepcao(const Pedido& p, const Situacao& situacao, bool aceito)
{
    return AbreRetorno(p) + Elemento("tpAmb", AmbienteDaResposta(p)) + Elemento("verAplic", VersaoAplicativo())
           + Elemento("nRec", texto(p.dados, "nRec")) + Elemento("cStat", situacao.cStat)
           + Elemento("xMotivo", situacao.xMotivo)
           + Elemento("cUF", UFDaResposta(p)) + (aceito ? p.complemento : QString()) + FechaRetorno(p);
}

Situacao ProcessarRecepcaoSincrona(Pedido& p)
{
    BaseCTe base(*p.estado);
    // Here p.dados is the document element itself, where lot reception looks for CTe children
    // below it. The empty receipt marks the document as sent on its own.
    const Resultado r = autorizar(p, p.dados, base, {});
    base.Gravar();
    p.complemento = r.protCTe;
    return r.situacao;
}

QString RetornoRecepcaoSincrona(const Pedido& p, const Situacao& situacao, bool aceito)
{
    // The client reads the protocol's code first: an injected code goes there too.
    QString protocolo = p.complemento;
    // If the protocol lacks the answer's cStat, a new one is built with that code and without
    // number or digest. With a protocol saying 100 and an answer saying 999, the client finds 999
    // in both places. The stored document is not changed by this.
    if (aceito && !protocolo.contains(Elemento("cStat", situacao.cStat)))
        protocolo = protCTe(p, Atributo(Filho(p.dados, "infCte", Ns), "Id").mid(3), situacao, {}, {});
    return AbreRetorno(p) + CabecalhoUFPrimeiro(p, situacao) + (aceito ? protocolo : QString()) + FechaRetorno(p);
}

// This reads the base without changing it, so there is nothing to save.
Situacao ProcessarConsulta(Pedido& p)
{
    const BaseCTe base(*p.estado);
    const QString chave = texto(p.dados, "chCTe");
    if (!LerChave(chave))
        return SituacaoDoCodigo(Codigo::DigitoChave);
    const QJsonObject doc = base.Documento(chave);
    if (doc.isEmpty())
        return SituacaoDoCodigo(Codigo::DocumentoNaoConsta);
    p.complemento = doc.value(QLatin1String("protCTe")).toString();
    // The stored text is the inside of procEventoCTe; the wrapper and its version, from the
    // service's row, are added here. Events follow the protocol in the order they are kept.
    for (const QJsonValue& v : doc.value(QLatin1String("eventos")).toArray())
        p.complemento += QStringLiteral("<procEventoCTe versao=\"%1\">%2</procEventoCTe>")
                             .arg(QLatin1String(p.servico->versao),
                                  v.toObject().value(QLatin1String("procEventoCTe")).toString());
    // The status tells the present situation, while the protocol above is still the one given at
    // authorisation.
    return SituacaoDoCodigo(doc.value(QLatin1String("situacao")).toString() == u"cancelado"
                                ? Codigo::CancelamentoHomologado
                                : Codigo::Autorizado);
}

Situacao ProcessarInutilizacao(Pedido& p)
{
    const QString xml = DocumentoAssinadoDoElemento(p.dados);
    if (std::optional<Situacao> s = ConferirForma(p, xml, "infInut", Codigo::FalhaSchema))
        return *s;
    NoXml inf = Filho(p.dados, "infInut", Ns);
    const QString cUF = texto(inf, "cUF");
    const QString cnpj = texto(inf, "CNPJ");
    const int mod = texto(inf, "mod").toInt();
    const int serie = texto(inf, "serie").toInt();
    const int ini = texto(inf, "nCTIni").toInt();
    const int fin = texto(inf, "nCTFin").toInt();
    const QLatin1Char zero('0');
    // The Id is rebuilt from the fields, with padding: model 57, series 1 and numbers 10 to 12 end
    // it in 57, 001, 000000010 and 000000012. A difference in one part is enough to refuse the
    // request.
    const QString id = QStringLiteral("ID") + cUF + cnpj + QString::number(mod).rightJustified(2, zero)
                       + QString::number(serie).rightJustified(3, zero) + QString::number(ini).rightJustified(9, zero)
                       + QString::number(fin).rightJustified(9, zero);
    if (Atributo(inf, "Id") != id)
        return SituacaoDoCodigo(Codigo::ComposicaoId);
    if (!AutorizadorAtende(p.endereco.autorizador, cUF))
        return SituacaoDoCodigo(Codigo::UFDiverge);
    if (!MesmaRaizCNPJ(p, cnpj))
        return SituacaoDoCodigo(Codigo::CNPJBaseDifere);
    // Equal ends pass and void a single number. The range queries below therefore get their ends
    // in ascending order.
    if (ini > fin)
        return SituacaoDoCodigo(Codigo::FaixaInvertida);
    BaseCTe base(*p.estado);
    if (base.Inutilizado(cnpj, mod, serie, ini, fin))
        return SituacaoDoCodigo(Codigo::FaixaJaInutilizada);
    if (base.NumeroUsado(cnpj, mod, serie, ini, fin))
        return SituacaoDoCodigo(Codigo::NumeroDaFaixaUtilizado);
    // The number is kept in p, not just in the text, because RetornoInutilizacao builds the Id of
    // infInut from it.
    p.nProt = base.NovoProtocolo(cUF);
    base.GuardarInutilizacao(cnpj, mod, serie, ini, fin, p.nProt);
    base.Gravar();
    // The values are echoed as the request wrote them, not formatted again from the integers.
    p.complemento = Elemento("ano", texto(inf, "ano")) + Elemento("CNPJ", cnpj) + Elemento("mod", texto(inf, "mod"))
                    + Elemento("serie", texto(inf, "serie")) + Elemento("nCTIni", texto(inf, "nCTIni"))
                    + Elemento("nCTFin", texto(inf, "nCTFin")) + Elemento("dhRecbto", DataHoraSefaz(p.recebimento))
                    + Elemento("nProt", p.nProt);
    return SituacaoDoCodigo(Codigo::InutilizacaoHomologada);
}

QString RetornoInutilizacao(const Pedido& p, const Situacao& situacao, bool aceito)
{
    // A refusal draws no protocol, and infInut then goes out without an Id attribute.
    const QString id = p.nProt.isEmpty() ? QString() : QStringLiteral(" Id=\"ID%1\"").arg(p.nProt);
    return AbreRetorno(p) + QStringLiteral("<infInut%1>").arg(id) + Elemento("tpAmb", AmbienteDaResposta(p))
           + Elemento("verAplic", VersaoAplicativo()) + Elemento("cStat", situacao.cStat)
           + Elemento("xMotivo", situacao.xMotivo)
           + Elemento("cUF", UFDaResposta(p)) + (aceito ? p.complemento : QString()) + QStringLiteral("</infInut>")
           + FechaRetorno(p);
}

Situacao ProcessarEvento(Pedido& p)
{
    NoXml inf = Filho(p.dados, "infEvento", Ns);
    const QString chave = texto(inf, "chCTe");
    const QString tpEvento = texto(inf, "tpEvento");
    const int nSeq = texto(inf, "nSeqEvento").toInt();
    NoXml detalhe = PrimeiroFilho(Filho(inf, "detEvento", Ns));
    // The elements that identify the event are set before the checks, so a refusal carries them
    // too.
    p.complemento = Elemento("chCTe", chave) + Elemento("tpEvento", tpEvento)
                    + Elemento("xEvento", texto(detalhe, "descEvento"))
                    + Elemento("nSeqEvento", texto(inf, "nSeqEvento"));
    // The registration time is held apart because it closes the text: a refusal appends it itself,
    // and a registered event hands it to RegistrarEvento.
    const QString registro = Elemento("dhRegEvento", DataHoraSefaz(p.recebimento));
    const auto recusa = [&](int codigo) {
        p.complemento += registro;
        return SituacaoDoCodigo(codigo);
    };

    // The envelope passed its schema; this checks the detail against its own.
    const QString xml = DocumentoAssinadoDoElemento(p.dados);
    // ConferirForma returns a complete situation, so this path appends the time itself instead of
    // going through recusa, which takes a code.
    if (std::optional<Situacao> s = ConferirForma(p, xml, "infEvento", Codigo::FalhaSchema)) {
        p.complemento += registro;
        return *s;
    }
    if (!MesmaRaizCNPJ(p, texto(inf, "CNPJ")))
        return recusa(Codigo::CNPJBaseDifere);
    if (!LerChave(chave))
        return recusa(Codigo::DigitoChave);
    BaseCTe base(*p.estado);
    QJsonObject doc = base.Documento(chave);
    if (doc.isEmpty())
        return recusa(Codigo::DocumentoNaoConsta);
    // This precedes the duplicate check, so a cancellation sent twice is answered as already
    // cancelled, not as a repeated event.
    if (doc.value(QLatin1String("situacao")).toString() == u"cancelado")
        return recusa(Codigo::DocumentoJaCancelado);
    if (EventoRepetido(doc, tpEvento, nSeq))
        return recusa(Codigo::EventoDuplicado);
    const bool cancelamento = tpEvento == u"110111";
    // A cancellation must quote the protocol number under which the document was authorised.
    if (cancelamento && texto(detalhe, "nProt") != doc.value(QLatin1String("nProt")).toString())
        return recusa(Codigo::ProtocoloDifere);

    const Situacao registrado = RegistrarEvento(p, base, doc, xml, "procEventoCTe", registro);
    // The situation changes in this local copy, so GuardarDocumento has to follow; without it the
    // document would still count as authorised.
    if (cancelamento)
        doc.insert(QStringLiteral("situacao"), QStringLiteral("cancelado"));
    base.GuardarDocumento(doc);
    base.Gravar();
    return registrado;
}
