/*
 * Answers one SOAP request from start to end: the path selects a row of a static table, and that
 * row supplies the names to expect, the handler to run and the function that writes the answer.
 * The common checks and then the handler fill a Pedido made for the request, and the answer
 * function reads it, so that order has to be kept. Trouble with the address, the envelope or the
 * installation gives a SOAP fault, while a refusal by the checks or the handler is a code and text
 * inside a normal answer document. The remaining functions are pieces the handlers share for
 * checking documents, composing XML and recording events.
 */
#include "tools/sefaz-sim/servicos.h"

#include "common/func.h"
#include "tools/sefaz-sim/assinaturasim.h"
#include "tools/sefaz-sim/basedocumentos.h"
#include "tools/sefaz-sim/chavesim.h"
#include "tools/sefaz-sim/compactacaosim.h"
#include "tools/sefaz-sim/estadosim.h"
#include "tools/sefaz-sim/schemassim.h"
#include "tools/sefaz-sim/servicoscte.h"
#include "tools/sefaz-sim/servicosmdfe.h"
#include "tools/sefaz-sim/statusservico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QUrl>

#include <libxml/tree.h>

namespace {

// Layouts 3.00 and 4.00 of the CT-e share this namespace, so the version of a message is told by
// its versao attribute and not by its namespace.
constexpr char NsCTe[] = "http://www.portalfiscal.inf.br/cte";
constexpr char NsMDFe[] = "http://www.portalfiscal.inf.br/mdfe";

// The values are positional, in the field order of DescricaoServico; two neighbouring strings
// swapped would still compile. The last two flags are compactado and cabecalhoOpcional. Family,
// version and name together must be unique, because the search stops at the first match. Spelling
// can change between versions, as consStatServCte in 3.00 and consStatServCTe in 4.00, so a row
// copied to another version needs each name looked at.
const DescricaoServico Servicos[] = {
    {"cte", "3.00", "CTeStatusServico", "http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico",
     "cteStatusServicoCT", "cteCabecMsg", "cteDadosMsg", "cteStatusServicoCTResult", NsCTe, "consStatServCte",
     "retConsStatServCte", ProcessarStatus, RetornoStatus, false, false},
    {"cte", "4.00", "CTeStatusServico", "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4",
     "cteStatusServicoCT", "", "cteDadosMsg", "cteStatusServicoCTResult", NsCTe, "consStatServCTe",
     "retConsStatServCTe", ProcessarStatus, RetornoStatus, false, false},
    {"mdfe", "3.00", "MDFeStatusServico", "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico",
     "mdfeStatusServicoMDF", "mdfeCabecMsg", "mdfeDadosMsg", "mdfeStatusServicoMDFResult", NsMDFe, "consStatServMDFe",
     "retConsStatServMDFe", ProcessarStatus, RetornoStatus, false, false},
    {"cte", "3.00", "CTeRecepcao", "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcao", "cteRecepcaoLote",
     "cteCabecMsg", "cteDadosMsg", "cteRecepcaoLoteResult", NsCTe, "enviCTe", "retEnviCte", ProcessarRecepcao,
     RetornoUFPrimeiro, false, false},
    {"cte", "3.00", "CTeRetRecepcao", "http://www.portalfiscal.inf.br/cte/wsdl/CteRetRecepcao", "cteRetRecepcao",
     "cteCabecMsg", "cteDadosMsg", "cteRetRecepcaoResult", NsCTe, "consReciCTe", "retConsReciCTe", ProcessarRetRecepcao,
     RetornoRetRecepcao, false, false},
    {"cte", "3.00", "CTeRecepcaoOS", "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcaoOS", "cteOSRecepcao",
     "cteCabecMsg", "cteDadosMsg", "cteOSRecepcaoResult", NsCTe, "CTeOS", "retCTeOS", ProcessarRecepcaoSincrona,
     RetornoRecepcaoSincrona, false, false},
    {"cte", "3.00", "CTeConsultaProtocolo", "http://www.portalfiscal.inf.br/cte/wsdl/CteConsulta", "cteConsultaCT",
     "cteCabecMsg", "cteDadosMsg", "cteConsultaCTResult", NsCTe, "consSitCTe", "retConsSitCTe", ProcessarConsulta,
     RetornoUFAposMotivo, false, false},
    {"cte", "3.00", "CTeInutilizacao", "http://www.portalfiscal.inf.br/cte/wsdl/CteInutilizacao", "cteInutilizacaoCT",
     "cteCabecMsg", "cteDadosMsg", "cteInutilizacaoCTResult", NsCTe, "inutCTe", "retInutCTe", ProcessarInutilizacao,
     RetornoInutilizacao, false, false},
    // Events come in an envelope without a SOAP header.
    {"cte", "3.00", "RecepcaoEvento", "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcaoEvento", "cteRecepcaoEvento",
     "", "cteDadosMsg", "cteRecepcaoEventoResult", NsCTe, "eventoCTe", "retEventoCTe", ProcessarEvento, RetornoEvento,
     false, false},
    // Layout 4.00: no lots and no SOAP header; the receptions come compressed.
    {"cte", "4.00", "CTeRecepcaoSinc", "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4", "cteRecepcao", "",
     "cteDadosMsg", "cteRecepcaoResult", NsCTe, "CTe", "retCTe", ProcessarRecepcaoSincrona, RetornoRecepcaoSincrona,
     true, false},
    {"cte", "4.00", "CTeRecepcaoOS", "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoOSV4", "cteRecepcaoOS", "",
     "cteDadosMsg", "cteRecepcaoOSResult", NsCTe, "CTeOS", "retCTeOS", ProcessarRecepcaoSincrona,
     RetornoRecepcaoSincrona, true, false},
    {"cte", "4.00", "CTeConsultaProtocolo", "http://www.portalfiscal.inf.br/cte/wsdl/CTeConsultaV4", "cteConsultaCT",
     "", "cteDadosMsg", "cteConsultaCTResult", NsCTe, "consSitCTe", "retConsSitCTe", ProcessarConsulta,
     RetornoUFAposMotivo, false, false},
    {"cte", "4.00", "RecepcaoEvento", "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4",
     "cteRecepcaoEvento", "", "cteDadosMsg", "cteRecepcaoEventoResult", NsCTe, "eventoCTe", "retEventoCTe",
     ProcessarEvento, RetornoEvento, false, false},
    {"mdfe", "3.00", "MDFeRecepcaoSinc", "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc", "mdfeRecepcao",
     "mdfeCabecMsg", "mdfeDadosMsg", "mdfeRecepcaoResult", NsMDFe, "MDFe", "retMDFe", ProcessarRecepcaoMDFe,
     RetornoUFPrimeiro, true, false},
    {"mdfe", "3.00", "MDFeConsulta", "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeConsulta", "mdfeConsultaMDF",
     "mdfeCabecMsg", "mdfeDadosMsg", "mdfeConsultaMDFResult", NsMDFe, "consSitMDFe", "retConsSitMDFe",
     ProcessarConsultaMDFe, RetornoUFAposMotivo, false, false},
    // Unlike the CT-e 3.00 events, the MDF-e ones come with the SOAP header; clients that leave it out are served too.
    {"mdfe", "3.00", "MDFeRecepcaoEvento", "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoEvento",
     "mdfeRecepcaoEvento", "mdfeCabecMsg", "mdfeDadosMsg", "mdfeRecepcaoEventoResult", NsMDFe, "eventoMDFe",
     "retEventoMDFe", ProcessarEventoMDFe, RetornoEvento, false, true},
    {"mdfe", "3.00", "MDFeConsNaoEnc", "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeConsNaoEnc", "mdfeConsNaoEnc",
     "mdfeCabecMsg", "mdfeDadosMsg", "mdfeConsNaoEncResult", NsMDFe, "consMDFeNaoEnc", "retConsMDFeNaoEnc",
     ProcessarNaoEncerrados, RetornoUFAposMotivo, false, false},
};

// The action from the SOAPAction header, else from the action parameter of
// Content-Type; without the quotes.
QString acaoSoap(const RequisicaoHttp& req)
{
    // A header holding just two quotes is not empty at this point, so Content-Type is not
    // consulted; once the quotes are removed the action is empty, which Atender accepts as no
    // action given.
    QByteArray acao = req.cabecalhos.value("soapaction").trimmed();
    if (acao.isEmpty()) {
        for (const QByteArray& parte : req.cabecalhos.value("content-type").split(';')) {
            const QByteArray p = parte.trimmed();
            // The parameter's name is matched in lower case, but the value is cut from the
            // original text, since Atender compares the action with case. The 7 is the length of
            // "action=".
            if (p.toLower().startsWith("action=")) {
                acao = p.mid(7).trimmed();
                break;
            }
        }
    }
    // Quotes go only as a pair. The size test keeps a lone quote from counting as both the opening
    // and the closing one.
    if (acao.size() >= 2 && acao.startsWith('"') && acao.endsWith('"'))
        acao = acao.mid(1, acao.size() - 2);
    return QString::fromUtf8(acao);
}

// The situation answer carries processed events under a strict wildcard: its
// schema only checks them when the processed-event schema is loaded with it.
// A small schema in the state folder includes both.
QString schemaRetorno(const EstadoSimulador& estado, const QString& pasta, const DescricaoServico& s)
{
    const QString arquivo = SchemasSim::Arquivo(pasta, s.familia, s.versao, QLatin1String(s.raizRetorno));
    // The other answers, the MDF-e situation included, are checked against their own schema file
    // directly.
    if (qstrcmp(s.raizRetorno, "retConsSitCTe") != 0)
        return arquivo;
    const QString eventos = SchemasSim::Arquivo(pasta, s.familia, s.versao, QStringLiteral("procEventoCTe"));
    // The wrapper lies in the state folder, away from the schemas, so relative locations would
    // resolve to the wrong place; hence absolute file URLs. The three values go in through a
    // single arg call, which keeps a percent sign in a path from being taken for a later
    // placeholder.
    const QByteArray texto = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                            "targetNamespace=\"%1\" elementFormDefault=\"qualified\">"
                                            "<xs:include schemaLocation=\"%2\"/><xs:include schemaLocation=\"%3\"/>"
                                            "</xs:schema>\n")
                                 .arg(QLatin1String(s.namespaceDados),
                                      QUrl::fromLocalFile(QFileInfo(arquivo).absoluteFilePath()).toString(),
                                      QUrl::fromLocalFile(QFileInfo(eventos).absoluteFilePath()).toString())
                                 .toUtf8();
    // The version in the name keeps the 3.00 and 4.00 wrappers from overwriting each other.
    const QString nome = QStringLiteral("retConsSitCTe_v%1_com_eventos.xsd").arg(QLatin1String(s.versao));
    QByteArray atual;
    QFile f(estado.Arquivo(nome));
    if (f.open(QIODevice::ReadOnly))
        atual = f.readAll();
    f.close();
    QString erro;
    // A file that cannot be opened leaves `atual` empty, so a first use writes it; later it is
    // rewritten only if the text changes, for instance when the schema folder moves. A failed
    // write is logged and the path is still returned; if no file is there, the validation throws
    // and Atender logs that too.
    if (atual != texto && !estado.Gravar(nome, texto, erro))
        estado.Log(erro);
    return estado.Arquivo(nome);
}

} // namespace

// The match is exact, case included. The version matters because names recur: RecepcaoEvento has a
// row in 3.00 and another in 4.00. The pointer leads into the static table, so it stays valid and
// is not to be freed.
const DescricaoServico* ProcurarServico(const QString& familia, const QString& versao, const QString& nome)
{
    for (const DescricaoServico& s : Servicos)
        if (familia == QLatin1String(s.familia) && versao == QLatin1String(s.versao) && nome == QLatin1String(s.nome))
            return &s;
    return nullptr;
}

QString ServicoIndisponivel()
{
    return QStringLiteral("serviço não disponível no simulador");
}

// A request may be refused before its tpAmb is read, or carry some other value; "2" then fills the
// field so that the answer still has one of the two accepted values.
QString AmbienteDaResposta(const Pedido& p)
{
    const QString doEndereco = TipoAmbiente(p.endereco.ambiente);
    if (!doEndereco.isEmpty())
        return doEndereco;
    return p.tpAmb == u"1" || p.tpAmb == u"2" ? p.tpAmb : QStringLiteral("2");
}

// The state is tested again here because this also runs for requests refused over their state; the
// answer then carries the authority's own code instead of echoing one it does not serve.
QString UFDaResposta(const Pedido& p)
{
    return AutorizadorAtende(p.endereco.autorizador, p.cUF) ? p.cUF : CodigoUFDeQuemAtende(p.endereco.autorizador);
}

QString DataHoraSefaz(const QDateTime& quando)
{
    // The published layouts take whole-hour offsets only; the authorities answer in Brasília time.
    return quando.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

// The layouts limit verAplic to 20 characters. The prefix takes 9, which leaves 11 for the
// program's version; anything longer is cut.
QString VersaoAplicativo()
{
    return (QStringLiteral("SEFAZSIM_") + Func::VersaoPrograma()).left(20);
}

Situacao SituacaoDoServico(const Pedido& p, int codigo, const QString& complemento)
{
    return SituacaoDoCodigo(codigo, complemento, p.servico->familia);
}

// Only the text is escaped, so the name must be a valid constant and ready-made XML must not be
// passed as text. An empty text still gives an element; callers that have to omit one test first,
// as Protocolo does with nProt.
QString Elemento(const char* nome, const QString& texto)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(nome), texto.toHtmlEscaped());
}

// Leaves the root open, to be closed by FechaRetorno. The version is the service's and not the
// request's, so the answer is right even when the request was refused for its version.
QString AbreRetorno(const Pedido& p)
{
    return QStringLiteral("<%1 xmlns=\"%2\" versao=\"%3\">")
        .arg(QLatin1String(p.servico->raizRetorno), QLatin1String(p.servico->namespaceDados),
             QLatin1String(p.servico->versao));
}

QString FechaRetorno(const Pedido& p)
{
    return QStringLiteral("</%1>").arg(QLatin1String(p.servico->raizRetorno));
}

// XML allows a declaration only at the very start of a document, so it must go before the text is
// placed inside another element. Text that does not begin with one is returned untouched, outer
// spaces included.
QString SemDeclaracao(const QString& xml)
{
    return xml.startsWith(QLatin1String("<?xml")) ? xml.mid(xml.indexOf(QLatin1String("?>")) + 2).trimmed() : xml;
}

// Callers read optional fields through this and take an empty result as absent; an element with
// nothing but spaces therefore counts as absent too.
QString TextoEm(NoXml no, const char* caminho, const char* ns)
{
    return Texto(Caminho(no, caminho, ns)).trimmed();
}

QString CabecalhoUFPrimeiro(const Pedido& p, const Situacao& s)
{
    return Elemento("tpAmb", AmbienteDaResposta(p)) + Elemento("cUF", UFDaResposta(p))
           + Elemento("verAplic", VersaoAplicativo()) + Elemento("cStat", s.cStat) + Elemento("xMotivo", s.xMotivo);
}

// The first 8 of the 14 digits identify the company and the rest the branch and check digits, so
// 12345678000195 matches 12345678000276. A certificate without a 14-digit CNPJ matches nobody,
// which also stops two empty values from being equal.
bool MesmaRaizCNPJ(const Pedido& p, const QString& cnpj)
{
    return p.cnpjCliente.size() == 14 && cnpj.left(8) == p.cnpjCliente.left(8);
}

// An empty result means both checks passed. The schema goes first, so the signature is looked for
// only in a document of known structure. The caller picks the code for a schema failure, while
// signature codes come from VerificarAssinatura; in both cases the detail goes to the log and not
// into the answer.
std::optional<Situacao> ConferirForma(const Pedido& p, const QString& xml, const char* elementoAssinado,
                                      int codigoSchema)
{
    QString erro;
    if (!SchemasSim::ValidarDocumento(xml, p.pastaSchemas, p.servico->familia, p.servico->versao, erro)) {
        p.estado->Log(QStringLiteral("%1: falha no schema:%2").arg(QLatin1String(p.servico->nome), erro));
        return SituacaoDoServico(p, codigoSchema);
    }
    QString detalhe;
    if (std::optional<Situacao> s = VerificarAssinatura(xml, QLatin1String(elementoAssinado), p.caClientes, detalhe)) {
        p.estado->Log(QStringLiteral("%1: assinatura recusada (%2): %3")
                          .arg(QLatin1String(p.servico->nome), s->cStat, detalhe));
        return s;
    }
    return std::nullopt;
}

QString Protocolo(const Pedido& p, const char* sigla, const QString& chave, const Situacao& s, const QString& nProt,
                  const QString& digVal)
{
    const QString nome = QLatin1String(sigla);
    QString inf = Elemento("tpAmb", AmbienteDaResposta(p)) + Elemento("verAplic", VersaoAplicativo())
                  + QStringLiteral("<ch%1>%2</ch%1>").arg(nome, chave.toHtmlEscaped())
                  + Elemento("dhRecbto", DataHoraSefaz(p.recebimento));
    // The number and the digest are left out when empty, since an empty element would not satisfy
    // the answer's schema. The order of the appended fields is the schema's sequence and has to
    // stay.
    if (!nProt.isEmpty())
        inf += Elemento("nProt", nProt);
    if (!digVal.isEmpty())
        inf += Elemento("digVal", digVal);
    inf += Elemento("cStat", s.cStat) + Elemento("xMotivo", s.xMotivo);
    // An XML Id cannot begin with a digit, hence the prefix: "CTe" and protocol 135000000000001
    // give CTe135000000000001.
    const QString id = nProt.isEmpty() ? QString() : QStringLiteral(" Id=\"%1%2\"").arg(nome, nProt);
    return QStringLiteral("<prot%1 versao=\"%2\"><infProt%3>%4</infProt></prot%1>")
        .arg(nome, QLatin1String(p.servico->versao), id, inf);
}

Identificacao LerIdentificacao(NoXml inf, const char* ns, const char* campoNumero, const char* campoCodigo,
                               const QString& chave)
{
    const auto ide = [&](const char* campo) { return TextoEm(Filho(inf, "ide", ns), campo, ns); };
    Identificacao id;
    id.cUF = ide("cUF");
    id.cnpj = TextoEm(inf, "emit/CNPJ", ns);
    // Numbers are compared as integers because the key pads them with zeros: series 1 is 001
    // there. A missing or non-numeric field reads as 0.
    id.mod = ide("mod").toInt();
    id.serie = ide("serie").toInt();
    id.numero = ide(campoNumero).toInt();
    // An issuer without CNPJ goes into the key by its CPF, padded to 14 digits.
    const QString cpf = TextoEm(inf, "emit/CPF", ns);
    // A CPF such as 12345678901 becomes 00012345678901 for the comparison only; id.cnpj stays
    // empty for such an issuer.
    const QString emitente = id.cnpj.isEmpty() && !cpf.isEmpty() ? cpf.rightJustified(14, u'0') : id.cnpj;
    const QString dhEmi = ide("dhEmi"); // AAAA-MM-DDThh:mm:ss...; the key holds AAMM
    const std::optional<ChaveLida> k = LerChave(chave);
    // A key that LerChave cannot read stops the chain at its first term, so its fields are not
    // touched and the result is false. The two cuts from dhEmi are the last two digits of the year
    // and the two of the month. One differing field is enough for a mismatch.
    id.confereComChave = k && k->cUF == id.cUF && k->aamm == dhEmi.mid(2, 2) + dhEmi.mid(5, 2) && k->cnpjCpf == emitente
        && k->mod == id.mod && k->serie == id.serie && k->numero == id.numero && k->tpEmis == ide("tpEmis").toInt()
        && k->codigo == ide(campoCodigo).toInt();
    return id;
}

bool EventoRepetido(const QJsonObject& documento, const QString& tpEvento, int nSeq)
{
    // A document without "eventos" gives an empty array and so no repeat. With sequence 3
    // registered for a type, 2 and 3 are repeats and 4 is not; other types are not affected.
    for (const QJsonValue& v : documento.value(QLatin1String("eventos")).toArray()) {
        const QJsonObject e = v.toObject();
        if (e.value(QLatin1String("tpEvento")).toString() == tpEvento
            && e.value(QLatin1String("nSeqEvento")).toInt() >= nSeq)
            return true;
    }
    return false;
}

// Only the object passed in is changed: the caller has to store `documento` afterwards for the
// event to be remembered, and should have ruled out a repeat with EventoRepetido, which is not
// called here.
Situacao RegistrarEvento(Pedido& p, BaseDocumentos& base, QJsonObject& documento, const QString& xmlEvento,
                         const char* raizProcessado, const QString& registro)
{
    const char* ns = p.servico->namespaceDados;
    NoXml inf = Filho(p.dados, "infEvento", ns);
    // The protocol and the complement must be set before RetornoEvento is called below, because it
    // reads both from `p`. The first two digits of the document's key are its state, which the new
    // number is asked for.
    p.nProt = base.NovoProtocolo(documento.value(QLatin1String("chave")).toString().left(2));
    // `registro` goes in as it is, so it must already be escaped XML. The complement is appended
    // to, so whatever the handler left there earlier comes first.
    p.complemento += registro + Elemento("nProt", p.nProt);
    const Situacao registrado = SituacaoDoServico(p, Codigo::EventoRegistrado);
    // The event is embedded as received, apart from its declaration, because rewriting it could
    // break its signature. The stored answer carries the registration code even when Atender later
    // sends a forced one to the client.
    const QString processado = QStringLiteral("<%1 xmlns=\"%2\" versao=\"%3\">%4%5</%1>")
                                   .arg(QLatin1String(raizProcessado), QLatin1String(ns),
                                        Atributo(p.dados, "versao"), SemDeclaracao(xmlEvento),
                                        RetornoEvento(p, registrado, true));
    QJsonArray eventos = documento.value(QLatin1String("eventos")).toArray();
    // The sequence is stored as a number because EventoRepetido reads it with toInt, which gives 0
    // for a JSON string; stored as text, repeats would go unnoticed.
    eventos.append(QJsonObject{{QStringLiteral("tpEvento"), TextoEm(inf, "tpEvento", ns)},
                               {QStringLiteral("nSeqEvento"), TextoEm(inf, "nSeqEvento", ns).toInt()},
                               {QStringLiteral("nProt"), p.nProt},
                               {QLatin1String(raizProcessado), processado}});
    // toArray returned a copy, so without this insert the appended event would be lost.
    documento.insert(QStringLiteral("eventos"), eventos);
    return registrado;
}

// Signature is looked for only among the direct children, so the argument must be the document's
// root element and not its first group.
QString DigestDoDocumento(NoXml documento)
{
    constexpr char NsDSig[] = "http://www.w3.org/2000/09/xmldsig#";
    return Texto(Descendente(Filho(documento, "Signature", NsDSig), "DigestValue", NsDSig)).trimmed();
}

// With `aceito` false the complement is dropped, leaving just the head and the root.
QString RetornoUFPrimeiro(const Pedido& p, const Situacao& situacao, bool aceito)
{
    return AbreRetorno(p) + CabecalhoUFPrimeiro(p, situacao) + (aceito ? p.complemento : QString()) + FechaRetorno(p);
}

// Here cUF follows xMotivo. The schemas fix the sequence, so this function and RetornoUFPrimeiro
// cannot stand in for each other in the table.
QString RetornoUFAposMotivo(const Pedido& p, const Situacao& situacao, bool aceito)
{
    return AbreRetorno(p) + Elemento("tpAmb", AmbienteDaResposta(p)) + Elemento("verAplic", VersaoAplicativo())
           + Elemento("cStat", situacao.cStat) + Elemento("xMotivo", situacao.xMotivo)
           + Elemento("cUF", UFDaResposta(p)) + (aceito ? p.complemento : QString()) + FechaRetorno(p);
}

// The authority named in the event is echoed, and the answering state fills in when none could be
// read. Unlike in the other two answers, the complement goes inside infEvento and not directly
// under the root. The Id appears only once a protocol was given.
QString RetornoEvento(const Pedido& p, const Situacao& situacao, bool aceito)
{
    const QString orgao = TextoEm(p.dados, "infEvento/cOrgao", p.servico->namespaceDados);
    const QString id = p.nProt.isEmpty() ? QString() : QStringLiteral(" Id=\"ID%1\"").arg(p.nProt);
    return AbreRetorno(p) + QStringLiteral("<infEvento%1>").arg(id) + Elemento("tpAmb", AmbienteDaResposta(p))
           + Elemento("verAplic", VersaoAplicativo()) + Elemento("cOrgao", orgao.isEmpty() ? UFDaResposta(p) : orgao)
           + Elemento("cStat", situacao.cStat) + Elemento("xMotivo", situacao.xMotivo)
           + (aceito ? p.complemento : QString()) + QStringLiteral("</infEvento>") + FechaRetorno(p);
}

// The state is kept by reference and must outlive the dispatcher; the two strings are copies.
Despachante::Despachante(const EstadoSimulador& estado, const QString& pastaSchemas, const QString& caClientes)
    : m_estado(estado)
    , m_pastaSchemas(pastaSchemas)
    , m_caClientes(caClientes)
{
}

// `r` comes by value with the service and version already filled in, so the log fields survive
// into the fault. `doCliente` puts the blame on the sender when true and on the simulator when
// false.
Resposta Despachante::falha(Resposta r, int status, bool doCliente, const QString& motivo) const
{
    r.status = status;
    r.corpo = EnvelopeFalha(doCliente, motivo);
    r.resultado = QStringLiteral("FALHA ") + motivo;
    return r;
}

Resposta Despachante::Atender(const RequisicaoHttp& requisicao, const std::optional<Situacao>& forcada,
                              const QString& cnpjCliente, int processando) const
{
    Resposta r;
    const QString caminho = QString::fromUtf8(requisicao.caminho);
    const std::optional<Endereco> endereco = LerCaminho(caminho);
    // Filled before any return so that faults can be logged under a name; an address that cannot
    // be read is logged as the raw path.
    r.servico = endereco ? endereco->servico : caminho;
    r.versao = endereco ? endereco->versao : QString();
    if (!endereco) {
        // These addresses are recognised but not served, so they get the same fault as a service
        // without a row; other unreadable paths get 404.
        if (caminho.startsWith(u"/qrcode") || caminho.startsWith(u"/consulta"))
            return falha(r, 500, false, ServicoIndisponivel());
        return falha(r, 404, true, QStringLiteral("Endereço desconhecido no simulador: %1").arg(caminho));
    }
    const DescricaoServico* servico = ProcurarServico(endereco->familia, endereco->versao, endereco->servico);
    // A readable path may still have no row, such as CTeRecepcao asked for in 4.00, which the
    // table has only in 3.00.
    if (!servico)
        return falha(r, 500, false, ServicoIndisponivel());
    // Tested after the lookup, so a wrong address answers 404 whatever the method is.
    if (requisicao.metodo != "POST")
        return falha(r, 405, true, QStringLiteral("Os serviços SOAP só aceitam POST"));

    const QString acaoEsperada = QLatin1String(servico->namespaceServico) + u'/' + QLatin1String(servico->acao);
    const QString acao = acaoSoap(requisicao);
    // A missing action is accepted; only one that is present and different is refused.
    if (!acao.isEmpty() && acao != acaoEsperada)
        return falha(r, 500, true, QStringLiteral("Ação SOAP desconhecida: %1 (esperada %2)").arg(acao, acaoEsperada));

    // The nodes used below point into the tree read here, and p.dados may be one of them, so the
    // envelope has to live until the answer function has run.
    EnvelopeLido envelope;
    QString erro;
    QString detalhe;
    if (!LerEnvelope(requisicao.corpo, envelope, erro, detalhe)) {
        m_estado.Log(QStringLiteral("%1 %2: %3%4").arg(r.servico, r.versao, erro, detalhe));
        return falha(r, 500, true, erro);
    }
    NoXml elementoDados = PrimeiroFilho(envelope.corpo);
    if (!ElementoE(elementoDados, servico->elementoDados, servico->namespaceServico))
        return falha(r, 500, true,
                     QStringLiteral("O Body deve trazer %1 no namespace %2")
                         .arg(QLatin1String(servico->elementoDados), QLatin1String(servico->namespaceServico)));

    Pedido p;
    p.servico = servico;
    p.endereco = *endereco;
    // Taken once, in UTC, so that every use of it in the answer agrees. DataHoraSefaz shifts it
    // when writing: 15:00 UTC becomes 12:00 with offset -03:00.
    p.recebimento = QDateTime::currentDateTimeUtc();
    p.estado = &m_estado;
    p.pastaSchemas = m_pastaSchemas;
    p.caClientes = m_caClientes;
    p.cnpjCliente = cnpjCliente;
    p.processando = processando;
    std::optional<Situacao> rejeicao;
    Situacao situacao;
    try {
        // The handler runs only when the checks refuse nothing, so it can count on a filled
        // p.dados, tpAmb and cUF. A FalhaSimulador from either step becomes a fault on the
        // simulator's side and not a rejection.
        rejeicao = verificar(envelope, elementoDados, p);
        situacao = rejeicao ? *rejeicao : servico->processar(p);
    } catch (const FalhaSimulador& e) {
        m_estado.Log(QStringLiteral("%1 %2: %3").arg(r.servico, r.versao, e.mensagem()));
        return falha(r, 500, false, e.mensagem());
    }
    // Replaced after the handler has run, so what it recorded stands although the client is told
    // otherwise. A forced situation also covers a refusal by the checks.
    if (forcada)
        situacao = *forcada;
    // The last argument says that the common checks passed, not that the handler accepted. A
    // handler that refuses must therefore leave in the complement only what its refusal may carry.
    const QString retorno = servico->retorno(p, situacao, !rejeicao);

    // The answer is checked like any other document: a wrong one is logged, not hidden.
    try {
        // This has its own try because the answer is already complete: an unusable schema here is
        // logged and the client still gets its reply.
        if (!SchemasSim::Validar(retorno, schemaRetorno(m_estado, m_pastaSchemas, *servico), erro))
            m_estado.Log(
                QStringLiteral("Aviso: a resposta de %1 %2 não segue o schema:%3").arg(r.servico, r.versao, erro));
    } catch (const FalhaSimulador& e) {
        m_estado.Log(e.mensagem());
    }
    // The status stays at its default of 200 for rejections as well; the client learns of them
    // from cStat.
    r.corpo = EnvelopeResposta(QLatin1String(servico->resultado), QLatin1String(servico->namespaceServico), retorno);
    r.resultado = situacao.cStat;
    return r;
}

// The first failed check decides the code, so moving a check changes what a client with two errors
// is told. `p` is filled along the way, which lets the answer to a refused request use what was
// read before the refusal.
std::optional<Situacao> Despachante::verificar(const EnvelopeLido& envelope, NoXml elementoDados, Pedido& p) const
{
    const DescricaoServico& s = *p.servico;
    const QString cabecalho = QLatin1String(s.cabecalho);
    NoXml dados = PrimeiroFilho(elementoDados);
    if (s.compactado) {
        const std::optional<QByteArray> texto = DescompactarDadosMsg(Texto(elementoDados));
        QString erro;
        if (texto)
            p.dadosDescompactados = LerXmlSeguro(*texto, erro);
        // Covers both failures, data that does not decompress and text that is not XML; `erro` is
        // empty in the first case because the parser was not reached.
        if (!p.dadosDescompactados) {
            m_estado.Log(QStringLiteral("%1 %2: 244 a área de dados não é Base64 de gzip com até %3 bytes de XML%4")
                             .arg(QLatin1String(s.nome), QLatin1String(s.versao))
                             .arg(LimiteDescompactado)
                             .arg(erro));
            return SituacaoDoCodigo(Codigo::FalhaDescompactacao);
        }
        // The parsed document belongs to `p` and not to this method, since the handler and the
        // answer function still use its nodes after the return.
        dados = xmlDocGetRootElement(p.dadosDescompactados.get());
    }
    // A wrong root is not refused yet: p.dados stays null and the refusal comes after the header
    // checks, whose codes take precedence.
    if (ElementoE(dados, s.raizDados, s.namespaceDados)) {
        p.dados = dados;
        // Lots, documents and signed requests carry it further down.
        p.tpAmb = Texto(Descendente(dados, "tpAmb", s.namespaceDados)).trimmed();
    }

    QString versaoDados;
    NoXml cab = cabecalho.isEmpty() ? nullptr : Filho(envelope.cabecalho, s.cabecalho, s.namespaceServico);
    // A missing header is refused only if the layout has one and it is not optional. Otherwise
    // `cab` stays null and the state is sought in the message at the end.
    if (!cabecalho.isEmpty() && !cab && !s.cabecalhoOpcional)
        return SituacaoDoCodigo(Codigo::CabecalhoInexistente, cabecalho);
    if (cab) {
        NoXml uf = Filho(cab, "cUF", s.namespaceServico);
        if (!uf)
            return SituacaoDoCodigo(Codigo::CUFInexistente, cabecalho);
        p.cUF = Texto(uf).trimmed();
        if (!AutorizadorAtende(p.endereco.autorizador, p.cUF))
            return SituacaoDoCodigo(Codigo::UFNaoAtendida);
        NoXml versao = Filho(cab, "versaoDados", s.namespaceServico);
        if (!versao)
            return SituacaoDoCodigo(Codigo::VersaoDadosInexistente, cabecalho);
        versaoDados = Texto(versao).trimmed();
        if (versaoDados != QLatin1String(s.versao))
            return SituacaoDoCodigo(Codigo::VersaoNaoSuportada);
    }

    if (!p.dados)
        return SituacaoDoCodigo(Codigo::RaizInexistente);
    // A document sent on its own (CTe, MDFe) carries the version on its first group.
    const NoXml comVersao = TemAtributo(p.dados, "versao") ? p.dados : PrimeiroFilho(p.dados);
    if (!TemAtributo(comVersao, "versao"))
        return SituacaoDoCodigo(Codigo::VersaoInexistente);
    // The schema check would not catch this, because XML Schema treats prefixed and unprefixed
    // names in one namespace as equal.
    if (UsaPrefixo(p.dados))
        return SituacaoDoCodigo(Codigo::PrefixoNamespace);
    const QString versao = Atributo(comVersao, "versao");
    // With header 3.00 and message 2.00 on a 3.00 service the two diverge, which has its own code;
    // without a header the same message falls to the next test as an unsupported version.
    if (cab && versao != versaoDados)
        return SituacaoDoCodigo(Codigo::VersaoDiverge);
    if (versao != QLatin1String(s.versao))
        return SituacaoDoCodigo(Codigo::VersaoNaoSuportada);

    QString erro;
    // This checks the message against the schema of its root only. The second step, for the modal
    // or the event detail, belongs to ConferirForma, which handlers call.
    if (!SchemasSim::Validar(DocumentoDoElemento(p.dados),
                             SchemasSim::Arquivo(m_pastaSchemas, s.familia, s.versao, QLatin1String(s.raizDados)),
                             erro)) {
        // The authority answers the bare text; the parser's detail goes to the log.
        m_estado.Log(QStringLiteral("%1 %2: 215 Falha no schema XML:%3").arg(QLatin1String(s.nome), versao, erro));
        return SituacaoDoCodigo(Codigo::FalhaSchema);
    }

    const QString ambiente = TipoAmbiente(p.endereco.ambiente);
    // An endpoint that names no environment takes either; otherwise the message must carry the
    // same one.
    if (!ambiente.isEmpty() && p.tpAmb != ambiente)
        return SituacaoDoCodigo(Codigo::AmbienteDiverge);
    if (!cab) {
        // Without a header the state is in the message: cUF, the receiving
        // authority of an event, the state of a document sent on its own,
        // or the state digits of the key asked for.
        p.cUF = Texto(Filho(p.dados, "cUF", s.namespaceDados)).trimmed();
        // The order of the sources matters: an event holds both cOrgao and a document key, and the
        // authority it is addressed to must win over the key's state.
        if (p.cUF.isEmpty())
            p.cUF = Texto(Descendente(p.dados, "cOrgao", s.namespaceDados)).trimmed();
        if (p.cUF.isEmpty())
            p.cUF = Texto(Descendente(p.dados, "cUF", s.namespaceDados)).trimmed();
        // Each key is tried only while no state was found; its first two digits are the state, so
        // a key starting with 35 gives 35.
        for (const char* chave : {"chCTe", "chMDFe"})
            if (p.cUF.isEmpty())
                p.cUF = Texto(Descendente(p.dados, chave, s.namespaceDados)).trimmed().left(2);
        // The same test as with a header, but later, because the state is read from a message that
        // has passed its schema. A client without a header therefore hears of a schema error
        // before an unserved state.
        if (!AutorizadorAtende(p.endereco.autorizador, p.cUF))
            return SituacaoDoCodigo(Codigo::UFNaoAtendida);
    }
    return std::nullopt;
}
