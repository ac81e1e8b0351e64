/*
 * Decides the synchronous reception of MDF-e manifests, their situation query, their events and
 * the query of those still open. Each Processar function opens a BaseMDFe on p.estado, returns the
 * situation and leaves the answer's XML in p.complemento. Reception stores the manifest with its
 * finished protocol; events then move it from authorised to cancelled or closed, and the two
 * queries read that state. Reception and events change the base and call Gravar as their last step
 * before returning, so a request refused on the way writes nothing.
 */
#include "tools/sefaz-sim/servicosmdfe.h"

#include "tools/sefaz-sim/basemdfe.h"
#include "tools/sefaz-sim/chavesim.h"
#include "tools/sefaz-sim/estadosim.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr char Ns[] = "http://www.portalfiscal.inf.br/mdfe";

QString texto(NoXml no, const char* caminho)
{
    return TextoEm(no, caminho, Ns);
}

// A key that is absent or does not hold a string gives an empty string, so callers compare without
// testing for it first.
QString campo(const QJsonObject& o, const char* nome)
{
    return o.value(QLatin1String(nome)).toString();
}

// What 204 and 539 point at: the authorisation already given.
QString autorizacao(const QJsonObject& doc)
{
    return QStringLiteral("nProt:%1][dhAut:%2").arg(campo(doc, "nProt"), campo(doc, "dhRecbto"));
}

// Why the manifest cannot take events in its situation; null when it can.
std::optional<int> recusaPelaSituacao(const QJsonObject& doc)
{
    // Authorised manifests fall through both tests. A closed one is refused just like a cancelled
    // one, so neither situation can be left through an event.
    const QString situacao = campo(doc, "situacao");
    if (situacao == SituacaoMDFe::Cancelado)
        return Codigo::DocumentoJaCancelado;
    if (situacao == SituacaoMDFe::Encerrado)
        return Codigo::MDFeJaEncerrado;
    return std::nullopt;
}

} // namespace

Situacao ProcessarRecepcaoMDFe(Pedido& p)
{
    NoXml inf = Filho(p.dados, "infMDFe", Ns);
    // The Id starts with the four letters MDFe, and the access key follows.
    const QString chave = Atributo(inf, "Id").mid(4);
    // The situation goes to two places, the protocol in p.complemento and the return value, so
    // both show the same code and message.
    const auto recusa = [&](int codigo, const QString& complemento = {}) {
        const Situacao s = SituacaoDoServico(p, codigo, complemento);
        p.complemento = Protocolo(p, "MDFe", chave, s, {}, {});
        return s;
    };

    const QString xml = DocumentoAssinadoDoElemento(p.dados);
    // The situation comes complete from ConferirForma, so the protocol is built from it directly
    // instead of from a code through recusa.
    if (std::optional<Situacao> s = ConferirForma(p, xml, "infMDFe", Codigo::FalhaSchemaDocumento)) {
        p.complemento = Protocolo(p, "MDFe", chave, *s, {}, {});
        return *s;
    }
    if (!LerChave(chave))
        return recusa(Codigo::DigitoChave);
    const Identificacao id = LerIdentificacao(inf, Ns, "nMDF", "cMDF", chave);
    // Agreement with the key is not enough: a document whose fields and key both say model 57 is
    // consistent and is still refused, as a manifest is model 58.
    if (!id.confereComChave || id.mod != 58)
        return recusa(Codigo::ComposicaoId);
    const QString ambiente = TipoAmbiente(p.endereco.ambiente);
    // The environment is compared just when the address called defines one.
    if (!ambiente.isEmpty() && texto(inf, "ide/tpAmb") != ambiente)
        return recusa(Codigo::AmbienteDiverge);
    // The issuer's state must be the one the request was made for and also one that the called
    // authority serves.
    if (id.cUF != p.cUF || !AutorizadorAtende(p.endereco.autorizador, id.cUF))
        return recusa(Codigo::UFDiverge);
    if (!MesmaRaizCNPJ(p, id.cnpj))
        return recusa(Codigo::CNPJBaseDifere);
    BaseMDFe base(*p.estado);
    const QJsonObject mesmaChave = base.Documento(chave);
    // Same key goes before same number: a manifest sent again would match both, and should be told
    // of its own authorisation, not of another key.
    if (!mesmaChave.isEmpty())
        return recusa(Codigo::Duplicidade, autorizacao(mesmaChave));
    const QJsonObject mesmoNumero = base.DocumentoPorNumero(id.cnpj, id.mod, id.serie, id.numero);
    // With key K, protocol 1 and time T the message part reads chMDFe:K][nProt:1][dhAut:T.
    if (!mesmoNumero.isEmpty())
        return recusa(Codigo::DuplicidadeChaveDiferente,
                      QStringLiteral("chMDFe:%1][%2").arg(campo(mesmoNumero, "chave"), autorizacao(mesmoNumero)));

    const QString digVal = DigestDoDocumento(p.dados);
    // No number is drawn until every check has passed, so refusals leave the base as it was.
    const QString nProt = base.NovoProtocolo(id.cUF);
    const Situacao autorizado = SituacaoDoServico(p, Codigo::Autorizado);
    // The protocol is set before the manifest is stored because this same text is kept as
    // protMDFe, which the situation query returns later.
    p.complemento = Protocolo(p, "MDFe", chave, autorizado, nProt, digVal);
    base.GuardarDocumento(QJsonObject{{QStringLiteral("chave"), chave},
                                      {QStringLiteral("cnpj"), id.cnpj},
                                      {QStringLiteral("mod"), id.mod},
                                      {QStringLiteral("serie"), id.serie},
                                      {QStringLiteral("nMDF"), id.numero},
                                      {QStringLiteral("situacao"), SituacaoMDFe::Autorizado},
                                      {QStringLiteral("nProt"), nProt},
                                      {QStringLiteral("dhRecbto"), DataHoraSefaz(p.recebimento)},
                                      {QStringLiteral("digVal"), digVal},
                                      {QStringLiteral("protMDFe"), p.complemento}});
    base.Gravar();
    return autorizado;
}

Situacao ProcessarConsultaMDFe(Pedido& p)
{
    const BaseMDFe base(*p.estado);
    const QString chave = texto(p.dados, "chMDFe");
    if (!LerChave(chave))
        return SituacaoDoServico(p, Codigo::DigitoChave);
    const QJsonObject doc = base.Documento(chave);
    if (doc.isEmpty())
        return SituacaoDoServico(p, Codigo::DocumentoNaoConsta);
    p.complemento = campo(doc, "protMDFe");
    // The answer's wildcard takes one element: the processed event goes whole inside it.
    for (const QJsonValue& v : doc.value(QLatin1String("eventos")).toArray())
        p.complemento += QStringLiteral("<procEventoMDFe versao=\"%1\">%2</procEventoMDFe>")
                             .arg(QLatin1String(p.servico->versao), campo(v.toObject(), "procEventoMDFe"));
    const QString situacao = campo(doc, "situacao");
    // The code follows the stored situation, and what is neither cancelled nor closed answers as
    // authorised. The protocol in the answer remains that of the reception.
    return SituacaoDoServico(p, situacao == SituacaoMDFe::Cancelado   ? Codigo::CancelamentoHomologado
                                : situacao == SituacaoMDFe::Encerrado ? Codigo::EncerramentoHomologado
                                                        : Codigo::Autorizado);
}

Situacao ProcessarEventoMDFe(Pedido& p)
{
    NoXml inf = Filho(p.dados, "infEvento", Ns);
    const QString chave = texto(inf, "chMDFe");
    const QString tpEvento = texto(inf, "tpEvento");
    // The text is echoed as it came, while the number serves the Id and the duplicate check.
    const QString seqTexto = texto(inf, "nSeqEvento");
    const int nSeq = seqTexto.toInt();
    NoXml detalhe = PrimeiroFilho(Filho(inf, "detEvento", Ns));
    // This is set ahead of the checks so that refusals, too, name the manifest and the event they
    // answer.
    p.complemento = Elemento("chMDFe", chave) + Elemento("tpEvento", tpEvento)
                    + Elemento("xEvento", texto(detalhe, "descEvento")) + Elemento("nSeqEvento", seqTexto);
    const QString registro = Elemento("dhRegEvento", DataHoraSefaz(p.recebimento));
    // Each refusal adds the registration time after the identifying elements. It takes a full
    // situation, so the form check can use it as well.
    const auto recusa = [&](const Situacao& s) {
        p.complemento += registro;
        return s;
    };

    // The envelope passed its schema; this checks the detail against the type's own (SchemasSim).
    const QString xml = DocumentoAssinadoDoElemento(p.dados);
    if (std::optional<Situacao> s = ConferirForma(p, xml, "infEvento", Codigo::FalhaSchema))
        return recusa(*s);
    if (!MesmaRaizCNPJ(p, texto(inf, "CNPJ")))
        return recusa(SituacaoDoServico(p, Codigo::CNPJBaseDifere));
    if (!LerChave(chave))
        return recusa(SituacaoDoServico(p, Codigo::DigitoChave));
    // The sequence is padded to two digits: type 110112 with sequence 1 gives ID, 110112, the 44
    // digits of the key and 01, which is 54 characters.
    const QString id = QStringLiteral("ID") + tpEvento + chave + QString::number(nSeq).rightJustified(2, u'0');
    if (Atributo(inf, "Id") != id)
        return recusa(SituacaoDoServico(p, Codigo::ComposicaoId));
    BaseMDFe base(*p.estado);
    QJsonObject doc = base.Documento(chave);
    if (doc.isEmpty())
        return recusa(SituacaoDoServico(p, Codigo::DocumentoNaoConsta));
    // The situation is tested before repetition, so a second closing is answered as already
    // closed. The duplicate check is left with events that keep the manifest open, such as a
    // driver inclusion sent twice with one sequence number.
    if (std::optional<int> codigo = recusaPelaSituacao(doc))
        return recusa(SituacaoDoServico(p, *codigo));
    if (EventoRepetido(doc, tpEvento, nSeq))
        return recusa(SituacaoDoServico(p, Codigo::DuplicidadeEvento));
    // The cancellation has to name the protocol that authorised this manifest.
    if (tpEvento == u"110111" && texto(detalhe, "nProt") != campo(doc, "nProt"))
        return recusa(SituacaoDoServico(p, Codigo::ProtocoloDifere));

    const Situacao registrado = RegistrarEvento(p, base, doc, xml, "procEventoMDFe", registro);
    // 110111 cancels and 110112 closes. Other types leave the situation alone, so the manifest can
    // take further events.
    if (tpEvento == u"110111")
        doc.insert(QStringLiteral("situacao"), SituacaoMDFe::Cancelado);
    else if (tpEvento == u"110112")
        doc.insert(QStringLiteral("situacao"), SituacaoMDFe::Encerrado);
    // doc is a local copy, and the new situation reaches the base through this call.
    base.GuardarDocumento(doc);
    base.Gravar();
    return registrado;
}

// Each open manifest adds one infMDFe with its key and protocol number. With none found the
// complement gets nothing and the code alone tells the result.
Situacao ProcessarNaoEncerrados(Pedido& p)
{
    const BaseMDFe base(*p.estado);
    const QList<QJsonObject> abertos = base.NaoEncerrados(texto(p.dados, "CNPJ"));
    for (const QJsonObject& d : abertos)
        p.complemento += QStringLiteral("<infMDFe>") + Elemento("chMDFe", campo(d, "chave"))
                         + Elemento("nProt", campo(d, "nProt")) + QStringLiteral("</infMDFe>");
    return SituacaoDoServico(p, abertos.isEmpty() ? Codigo::ConsultaNaoEncerradosVazia
                                                  : Codigo::ConsultaNaoEncerradosLocalizou);
}
