#include "servicoscte.h"

#include "assinaturasim.h"
#include "basecte.h"
#include "chavedfe.h"
#include "engineerror.h"
#include "estadosim.h"
#include "validacaoschema.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr char Ns[] = "http://www.portalfiscal.inf.br/cte";
constexpr char NsDSig[] = "http://www.w3.org/2000/09/xmldsig#";

QString el(const char* nome, const QString& texto)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(nome), texto.toHtmlEscaped());
}

QString abreRaiz(const Pedido& p)
{
    return QStringLiteral("<%1 xmlns=\"%2\" versao=\"%3\">")
        .arg(QLatin1String(p.servico->raizRetorno), QLatin1String(Ns), QLatin1String(p.servico->versao));
}

QString fechaRaiz(const Pedido& p)
{
    return QStringLiteral("</%1>").arg(QLatin1String(p.servico->raizRetorno));
}

QString pastaSchemasCTe(const Pedido& p)
{
    return QDir(p.pastaSchemas).filePath(QLatin1String(p.servico->pastaSchemas));
}

QString semDeclaracao(const QString& xml)
{
    return xml.startsWith(QLatin1String("<?xml")) ? xml.mid(xml.indexOf(QLatin1String("?>")) + 2).trimmed() : xml;
}

QString texto(NoXml no, const char* caminho)
{
    return Texto(Caminho(no, caminho, Ns)).trimmed();
}

void gravar(const BaseCTe& base)
{
    QString erro;
    if (!base.Gravar(erro))
        throw EngineError(erro);
}

// Schema (the document's and its modal's) and signature, as the authority
// checks them before reading the content.
std::optional<Situacao> conferirForma(const Pedido& p, const QString& xml, const char* elementoAssinado,
                                      int codigoSchema)
{
    QString erro;
    if (!ValidacaoSchema::ValidarPorRaiz(xml, pastaSchemasCTe(p), erro)) {
        p.estado->Log(QStringLiteral("%1: falha no schema:%2").arg(QLatin1String(p.servico->nome), erro));
        return SituacaoDoCodigo(codigoSchema);
    }
    QString detalhe;
    if (std::optional<Situacao> s = VerificarAssinatura(xml, QLatin1String(elementoAssinado), p.caClientes, detalhe)) {
        p.estado->Log(QStringLiteral("%1: assinatura recusada (%2): %3")
                          .arg(QLatin1String(p.servico->nome), s->cStat, detalhe));
        return s;
    }
    return std::nullopt;
}

bool mesmaRaizCNPJ(const Pedido& p, const QString& cnpj)
{
    return p.cnpjCliente.size() == 14 && cnpj.left(8) == p.cnpjCliente.left(8);
}

QString protCTe(const Pedido& p, const QString& chave, const Situacao& s, const QString& nProt, const QString& digVal)
{
    QString inf = el("tpAmb", AmbienteDaResposta(p)) + el("verAplic", VersaoAplicativo()) + el("chCTe", chave)
                  + el("dhRecbto", DataHoraSefaz(p.recebimento));
    if (!nProt.isEmpty())
        inf += el("nProt", nProt);
    if (!digVal.isEmpty())
        inf += el("digVal", digVal);
    inf += el("cStat", s.cStat) + el("xMotivo", s.xMotivo);
    const QString id = nProt.isEmpty() ? QString() : QStringLiteral(" Id=\"CTe%1\"").arg(nProt);
    return QStringLiteral("<protCTe versao=\"%1\"><infProt%2>%3</infProt></protCTe>")
        .arg(QLatin1String(p.servico->versao), id, inf);
}

struct Resultado {
    Situacao situacao;
    QString protCTe;
};

// One CT-e or CT-e OS: every check of the authority, then the authorisation
// kept in `base`. `nRec` is the lot's receipt (empty for the synchronous OS).
Resultado autorizar(const Pedido& p, NoXml documento, BaseCTe& base, const QString& nRec)
{
    NoXml inf = Filho(documento, "infCte", Ns);
    const QString chave = Atributo(inf, "Id").mid(3);
    const auto recusa = [&](const Situacao& s) { return Resultado{s, protCTe(p, chave, s, {}, {})}; };

    const QString xml = DocumentoAssinadoDoElemento(documento);
    if (std::optional<Situacao> s = conferirForma(p, xml, "infCte", Codigo::FalhaSchemaCTe))
        return recusa(*s);

    if (!ChaveAcesso::Valida(chave))
        return recusa(SituacaoDoCodigo(Codigo::DigitoChave));
    const QString cUF = texto(inf, "ide/cUF");
    const QString cnpj = texto(inf, "emit/CNPJ");
    const int mod = texto(inf, "ide/mod").toInt();
    const int serie = texto(inf, "ide/serie").toInt();
    const int nCT = texto(inf, "ide/nCT").toInt();
    const QString composta = ChaveAcesso::Montar(
        cUF.toInt(), QDate::fromString(texto(inf, "ide/dhEmi").left(10), Qt::ISODate), cnpj, mod, serie, nCT,
        texto(inf, "ide/tpEmis").toInt(), texto(inf, "ide/cCT").toInt());
    if (composta != chave)
        return recusa(SituacaoDoCodigo(Codigo::ComposicaoId));
    const QString ambiente = TipoAmbiente(p.endereco.ambiente);
    if (!ambiente.isEmpty() && texto(inf, "ide/tpAmb") != ambiente)
        return recusa(SituacaoDoCodigo(Codigo::AmbienteDiverge));
    if (!AutorizadorAtende(p.endereco.autorizador, cUF))
        return recusa(SituacaoDoCodigo(Codigo::UFDiverge));
    if (!mesmaRaizCNPJ(p, cnpj))
        return recusa(SituacaoDoCodigo(Codigo::CNPJBaseDifere));
    if (base.Inutilizado(cnpj, mod, serie, nCT, nCT))
        return recusa(SituacaoDoCodigo(Codigo::NumeroInutilizado));
    const QJsonObject mesmaChave = base.Documento(chave);
    if (!mesmaChave.isEmpty())
        return recusa(SituacaoDoCodigo(Codigo::Duplicidade, mesmaChave.value(QLatin1String("nRec")).toString()));
    const QJsonObject mesmoNumero = base.DocumentoPorNumero(cnpj, mod, serie, nCT);
    if (!mesmoNumero.isEmpty())
        return recusa(SituacaoDoCodigo(Codigo::DuplicidadeChaveDiferente,
                                       QStringLiteral("chCTe:%1][nRec:%2")
                                           .arg(mesmoNumero.value(QLatin1String("chave")).toString(),
                                                mesmoNumero.value(QLatin1String("nRec")).toString())));

    const QString digVal = Texto(Descendente(Filho(documento, "Signature", NsDSig), "DigestValue", NsDSig)).trimmed();
    const QString nProt = base.NovoProtocolo(cUF);
    const Situacao autorizado = SituacaoDoCodigo(Codigo::Autorizado);
    const QString protocolo = protCTe(p, chave, autorizado, nProt, digVal);
    base.GuardarDocumento(QJsonObject{{QStringLiteral("chave"), chave},
                                      {QStringLiteral("cnpj"), cnpj},
                                      {QStringLiteral("mod"), mod},
                                      {QStringLiteral("serie"), serie},
                                      {QStringLiteral("nCT"), nCT},
                                      {QStringLiteral("situacao"), QStringLiteral("autorizado")},
                                      {QStringLiteral("nProt"), nProt},
                                      {QStringLiteral("digVal"), digVal},
                                      {QStringLiteral("nRec"), nRec},
                                      {QStringLiteral("protCTe"), protocolo}});
    return {autorizado, protocolo};
}

// The common head of the answers that carry tpAmb, cUF, verAplic, cStat, xMotivo in that order.
QString cabecalhoUFPrimeiro(const Pedido& p, const Situacao& s)
{
    return el("tpAmb", AmbienteDaResposta(p)) + el("cUF", UFDaResposta(p)) + el("verAplic", VersaoAplicativo())
           + el("cStat", s.cStat) + el("xMotivo", s.xMotivo);
}

} // namespace

Situacao ProcessarRecepcao(Pedido& p)
{
    BaseCTe base(*p.estado);
    const QString nRec = base.NovoRecibo(p.cUF);
    QJsonArray resultados;
    for (NoXml documento : Filhos(p.dados, "CTe", Ns))
        resultados.append(autorizar(p, documento, base, nRec).protCTe);
    base.GuardarLote(nRec, QJsonObject{{QStringLiteral("resultados"), resultados},
                                       {QStringLiteral("pendentes"), p.processando}});
    gravar(base);
    p.complemento = QStringLiteral("<infRec>") + el("nRec", nRec) + el("dhRecbto", DataHoraSefaz(p.recebimento))
                    + el("tMed", QStringLiteral("1")) + QStringLiteral("</infRec>");
    return SituacaoDoCodigo(Codigo::LoteRecebido);
}

QString RetornoRecepcao(const Pedido& p, const Situacao& situacao, bool aceito)
{
    return abreRaiz(p) + cabecalhoUFPrimeiro(p, situacao) + (aceito ? p.complemento : QString()) + fechaRaiz(p);
}

Situacao ProcessarRetRecepcao(Pedido& p)
{
    BaseCTe base(*p.estado);
    const QString nRec = texto(p.dados, "nRec");
    QJsonObject lote = base.Lote(nRec);
    if (lote.isEmpty())
        return SituacaoDoCodigo(Codigo::LoteNaoLocalizado);
    // A "processando N" fault met here starts the count with this query.
    const int pendentes = p.processando > 0 ? p.processando : lote.value(QLatin1String("pendentes")).toInt();
    if (pendentes > 0) {
        lote.insert(QStringLiteral("pendentes"), pendentes - 1);
        base.GuardarLote(nRec, lote);
        gravar(base);
        return SituacaoDoCodigo(Codigo::LoteEmProcessamento);
    }
    for (const QJsonValue& v : lote.value(QLatin1String("resultados")).toArray())
        p.complemento += v.toString();
    return SituacaoDoCodigo(Codigo::LoteProcessado);
}

QString RetornoRetRecepcao(const Pedido& p, const Situacao& situacao, bool aceito)
{
    return abreRaiz(p) + el("tpAmb", AmbienteDaResposta(p)) + el("verAplic", VersaoAplicativo())
           + el("nRec", texto(p.dados, "nRec")) + el("cStat", situacao.cStat) + el("xMotivo", situacao.xMotivo)
           + el("cUF", UFDaResposta(p)) + (aceito ? p.complemento : QString()) + fechaRaiz(p);
}

Situacao ProcessarRecepcaoOS(Pedido& p)
{
    BaseCTe base(*p.estado);
    const Resultado r = autorizar(p, p.dados, base, {});
    gravar(base);
    p.complemento = r.protCTe;
    return r.situacao;
}

QString RetornoRecepcaoOS(const Pedido& p, const Situacao& situacao, bool aceito)
{
    return abreRaiz(p) + cabecalhoUFPrimeiro(p, situacao) + (aceito ? p.complemento : QString()) + fechaRaiz(p);
}

Situacao ProcessarConsulta(Pedido& p)
{
    const BaseCTe base(*p.estado);
    const QString chave = texto(p.dados, "chCTe");
    if (!ChaveAcesso::Valida(chave))
        return SituacaoDoCodigo(Codigo::DigitoChave);
    const QJsonObject doc = base.Documento(chave);
    if (doc.isEmpty())
        return SituacaoDoCodigo(Codigo::CTeNaoConsta);
    p.complemento = doc.value(QLatin1String("protCTe")).toString();
    for (const QJsonValue& v : doc.value(QLatin1String("eventos")).toArray())
        p.complemento += QStringLiteral("<procEventoCTe versao=\"%1\">%2</procEventoCTe>")
                             .arg(QLatin1String(p.servico->versao),
                                  v.toObject().value(QLatin1String("procEventoCTe")).toString());
    return SituacaoDoCodigo(doc.value(QLatin1String("situacao")).toString() == u"cancelado"
                                ? Codigo::CancelamentoHomologado
                                : Codigo::Autorizado);
}

QString RetornoConsulta(const Pedido& p, const Situacao& situacao, bool aceito)
{
    return abreRaiz(p) + el("tpAmb", AmbienteDaResposta(p)) + el("verAplic", VersaoAplicativo())
           + el("cStat", situacao.cStat) + el("xMotivo", situacao.xMotivo) + el("cUF", UFDaResposta(p))
           + (aceito ? p.complemento : QString()) + fechaRaiz(p);
}

Situacao ProcessarInutilizacao(Pedido& p)
{
    const QString xml = DocumentoAssinadoDoElemento(p.dados);
    if (std::optional<Situacao> s = conferirForma(p, xml, "infInut", Codigo::FalhaSchema))
        return *s;
    NoXml inf = Filho(p.dados, "infInut", Ns);
    const QString cUF = texto(inf, "cUF");
    const QString cnpj = texto(inf, "CNPJ");
    const int mod = texto(inf, "mod").toInt();
    const int serie = texto(inf, "serie").toInt();
    const int ini = texto(inf, "nCTIni").toInt();
    const int fin = texto(inf, "nCTFin").toInt();
    const QLatin1Char zero('0');
    const QString id = QStringLiteral("ID") + cUF + cnpj + QString::number(mod).rightJustified(2, zero)
                       + QString::number(serie).rightJustified(3, zero) + QString::number(ini).rightJustified(9, zero)
                       + QString::number(fin).rightJustified(9, zero);
    if (Atributo(inf, "Id") != id)
        return SituacaoDoCodigo(Codigo::ComposicaoId);
    if (!AutorizadorAtende(p.endereco.autorizador, cUF))
        return SituacaoDoCodigo(Codigo::UFDiverge);
    if (!mesmaRaizCNPJ(p, cnpj))
        return SituacaoDoCodigo(Codigo::CNPJBaseDifere);
    if (ini > fin)
        return SituacaoDoCodigo(Codigo::FaixaInvertida);
    BaseCTe base(*p.estado);
    if (base.Inutilizado(cnpj, mod, serie, ini, fin))
        return SituacaoDoCodigo(Codigo::FaixaJaInutilizada);
    if (base.NumeroUsado(cnpj, mod, serie, ini, fin))
        return SituacaoDoCodigo(Codigo::NumeroDaFaixaUtilizado);
    p.nProt = base.NovoProtocolo(cUF);
    base.GuardarInutilizacao(cnpj, mod, serie, ini, fin, p.nProt);
    gravar(base);
    p.complemento = el("ano", texto(inf, "ano")) + el("CNPJ", cnpj) + el("mod", texto(inf, "mod"))
                    + el("serie", texto(inf, "serie")) + el("nCTIni", texto(inf, "nCTIni"))
                    + el("nCTFin", texto(inf, "nCTFin")) + el("dhRecbto", DataHoraSefaz(p.recebimento))
                    + el("nProt", p.nProt);
    return SituacaoDoCodigo(Codigo::InutilizacaoHomologada);
}

QString RetornoInutilizacao(const Pedido& p, const Situacao& situacao, bool aceito)
{
    const QString id = p.nProt.isEmpty() ? QString() : QStringLiteral(" Id=\"ID%1\"").arg(p.nProt);
    return abreRaiz(p) + QStringLiteral("<infInut%1>").arg(id) + el("tpAmb", AmbienteDaResposta(p))
           + el("verAplic", VersaoAplicativo()) + el("cStat", situacao.cStat) + el("xMotivo", situacao.xMotivo)
           + el("cUF", UFDaResposta(p)) + (aceito ? p.complemento : QString()) + QStringLiteral("</infInut>")
           + fechaRaiz(p);
}

Situacao ProcessarEvento(Pedido& p)
{
    NoXml inf = Filho(p.dados, "infEvento", Ns);
    const QString chave = texto(inf, "chCTe");
    const QString tpEvento = texto(inf, "tpEvento");
    const int nSeq = texto(inf, "nSeqEvento").toInt();
    NoXml detalhe = PrimeiroFilho(Filho(inf, "detEvento", Ns));
    p.complemento = el("chCTe", chave) + el("tpEvento", tpEvento) + el("xEvento", texto(detalhe, "descEvento"))
                    + el("nSeqEvento", texto(inf, "nSeqEvento"));
    const QString registro = el("dhRegEvento", DataHoraSefaz(p.recebimento));
    const auto recusa = [&](int codigo) {
        p.complemento += registro;
        return SituacaoDoCodigo(codigo);
    };

    // The envelope passed its schema; this checks the detail against its own.
    const QString xml = DocumentoAssinadoDoElemento(p.dados);
    if (std::optional<Situacao> s = conferirForma(p, xml, "infEvento", Codigo::FalhaSchema)) {
        p.complemento += registro;
        return *s;
    }
    if (!mesmaRaizCNPJ(p, texto(inf, "CNPJ")))
        return recusa(Codigo::CNPJBaseDifere);
    if (!ChaveAcesso::Valida(chave))
        return recusa(Codigo::DigitoChave);
    BaseCTe base(*p.estado);
    QJsonObject doc = base.Documento(chave);
    if (doc.isEmpty())
        return recusa(Codigo::CTeNaoConsta);
    if (doc.value(QLatin1String("situacao")).toString() == u"cancelado")
        return recusa(Codigo::CTeJaCancelado);
    QJsonArray eventos = doc.value(QLatin1String("eventos")).toArray();
    // Each type's sequence only grows: a number at or below one registered is a repeat.
    for (const QJsonValue& v : eventos) {
        const QJsonObject e = v.toObject();
        if (e.value(QLatin1String("tpEvento")).toString() == tpEvento
            && e.value(QLatin1String("nSeqEvento")).toInt() >= nSeq)
            return recusa(Codigo::EventoDuplicado);
    }
    const bool cancelamento = tpEvento == u"110111";
    if (cancelamento && texto(detalhe, "nProt") != doc.value(QLatin1String("nProt")).toString())
        return recusa(Codigo::ProtocoloDifere);

    p.nProt = base.NovoProtocolo(chave.left(2));
    p.complemento += registro + el("nProt", p.nProt);
    const Situacao registrado = SituacaoDoCodigo(Codigo::EventoRegistrado);
    const QString versao = Atributo(p.dados, "versao");
    const QString processado = QStringLiteral("<procEventoCTe xmlns=\"%1\" versao=\"%2\">%3%4</procEventoCTe>")
                                   .arg(QLatin1String(Ns), versao, semDeclaracao(xml),
                                        RetornoEvento(p, registrado, true));
    eventos.append(QJsonObject{{QStringLiteral("tpEvento"), tpEvento},
                               {QStringLiteral("nSeqEvento"), nSeq},
                               {QStringLiteral("nProt"), p.nProt},
                               {QStringLiteral("procEventoCTe"), processado}});
    doc.insert(QStringLiteral("eventos"), eventos);
    if (cancelamento)
        doc.insert(QStringLiteral("situacao"), QStringLiteral("cancelado"));
    base.GuardarDocumento(doc);
    gravar(base);
    return registrado;
}

QString RetornoEvento(const Pedido& p, const Situacao& situacao, bool aceito)
{
    const QString orgao = texto(Filho(p.dados, "infEvento", Ns), "cOrgao");
    const QString id = p.nProt.isEmpty() ? QString() : QStringLiteral(" Id=\"ID%1\"").arg(p.nProt);
    return abreRaiz(p) + QStringLiteral("<infEvento%1>").arg(id) + el("tpAmb", AmbienteDaResposta(p))
           + el("verAplic", VersaoAplicativo()) + el("cOrgao", orgao.isEmpty() ? UFDaResposta(p) : orgao)
           + el("cStat", situacao.cStat) + el("xMotivo", situacao.xMotivo) + (aceito ? p.complemento : QString())
           + QStringLiteral("</infEvento>") + fechaRaiz(p);
}
