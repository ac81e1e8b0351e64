/*
 * Checks XML documents against the XSD files of a schema folder through libxml2 and turns its
 * verdicts into alerts a clerk can read. ValidarPorRaiz is the full path: it parses, finds the
 * kind of document by its root element, picks schema files by version, and validates the document
 * and its modal or event detail, against one joint schema when the two compile together and
 * otherwise one after the other. Compiled schemas and folder listings stay in two caches, shared
 * by all threads under one mutex, until LimparCache. AlertasDoErro depends on the line form
 * guardarErro writes, so the two must change together.
 */
#include "engine/common/validacaoschema.h"

#include "engine/common/engineerror.h"
#include "common/xmlseguro.h"
#include "engine/common/tiposdocumento.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <libxml/tree.h>
#include <libxml/xmlversion.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <mutex>

namespace {

struct LiberaSchema {
    void operator()(xmlSchemaPtr s) const { xmlSchemaFree(s); }
};

// One lock serves both caches. It is not recursive, so a function that holds it must not call
// another that takes it.
std::mutex& trava()
{
    static std::mutex m;
    return m;
}

// The map owns the compiled schemas and hands out plain pointers, which hold until LimparCache. A
// key is one absolute path, or two joined by "|" for a union.
std::map<QString, std::unique_ptr<xmlSchema, LiberaSchema>>& schemas()
{
    static std::map<QString, std::unique_ptr<xmlSchema, LiberaSchema>> cache;
    return cache;
}

QHash<QString, QStringList>& listas()
{
    static QHash<QString, QStringList> cache;
    return cache;
}

struct UltimoErro {
    int codigo = 0;
    QString mensagem;
    // Every error of a validation, in document order, so one run names
    // every field the clerk has to correct.
    QStringList todos;
};

// Enough to name every field of a filled document; a wholly wrong document
// would otherwise give thousands of lines.
constexpr int kMaximoErros = 100;

// libxml2 2.12 made the callback's error const.
#if LIBXML_VERSION >= 21200
void guardarErro(void* dados, const xmlError* e)
#else
void guardarErro(void* dados, xmlErrorPtr e)
#endif
{
    auto* u = static_cast<UltimoErro*>(dados);
    u->codigo = e->code;
    // libxml2 ends its messages with a line break; trimming it keeps one error per line when the
    // list is joined. Past the limit only the last code and message are still updated.
    u->mensagem = e->message ? QString::fromUtf8(e->message).trimmed() : QString();
    if (u->todos.size() < kMaximoErros)
        u->todos << QStringLiteral(" --> %1 - %2").arg(u->codigo).arg(u->mensagem);
}

QString sufixo(const UltimoErro& u)
{
    return QStringLiteral(" --> %1 - %2").arg(u.codigo).arg(u.mensagem);
}

// The compiled schema of a file, parsed on first use.
xmlSchemaPtr schemaDe(const QString& arquivo, QString& erro)
{
    const QString chave = QFileInfo(arquivo).absoluteFilePath();
    // The lock is held through the compilation, so two threads asking for the same file compile it
    // once.
    std::lock_guard<std::mutex> lock(trava());
    auto it = schemas().find(chave);
    if (it != schemas().end())
        return it->second.get();

    UltimoErro u;
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(QFile::encodeName(chave).constData());
    if (!pctx) {
        erro = QStringLiteral("Erro: Não foi possivel criar um contexto para o Schema") + sufixo(u);
        return nullptr;
    }
    xmlSchemaSetParserStructuredErrors(pctx, guardarErro, &u);
    xmlSchemaPtr schema = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    if (!schema) {
        erro = QStringLiteral("Erro: Schema inválido") + sufixo(u);
        return nullptr;
    }
    schemas()[chave].reset(schema);
    return schema;
}

} // namespace

namespace {

// One validation of a parsed document against a compiled schema; each has
// its own context, as a compiled schema is read-only.
bool validarDocumento(xmlSchemaPtr schema, xmlDocPtr doc, QString& erro)
{
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
    if (!vctx) {
        erro = QStringLiteral("Error: não foi possivel criar um contexto de validação para o Schema")
            + sufixo(UltimoErro{});
        return false;
    }
    UltimoErro u;
    xmlSchemaSetValidStructuredErrors(vctx, guardarErro, &u);
    const int r = xmlSchemaValidateDoc(vctx, doc);
    xmlSchemaFreeValidCtxt(vctx);
    // Zero means valid. A positive code and the -1 of an internal failure both end below, where
    // the fixed text serves a failure that reported no error.
    if (r == 0) {
        erro.clear();
        return true;
    }
    erro = !u.todos.isEmpty() ? u.todos.join(u'\n')
                              : QStringLiteral("Erro indefinido, ao validar o Documento com o Schema");
    return false;
}

bool validarCom(xmlSchemaPtr schema, const QString& xml, QString& erro)
{
    QString erroParse;
    DocXml doc = LerXmlSeguro(xml.toUtf8(), erroParse);
    if (!doc) {
        erro = QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"") + erroParse;
        return false;
    }
    return validarDocumento(schema, doc.get(), erro);
}

// A document's schema and its modal's (or event detail's) compiled as one:
// both include the same type files, which libxml2 would otherwise compile
// twice, the larger part of a one-document run. Null when the two do not
// compile together (a name declared by both); the caller then takes them
// one by one. Both must be of `ns`; the document's `any` for the part is
// not processed, so the document validates as against its own schema.
xmlSchemaPtr uniaoDe(const QString& documento, const QString& parte, const QString& ns)
{
    const QString chave = QFileInfo(documento).absoluteFilePath() + u'|' + QFileInfo(parte).absoluteFilePath();
    std::lock_guard<std::mutex> lock(trava());
    auto it = schemas().find(chave);
    if (it != schemas().end())
        return it->second.get();

    QString texto = QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"%1\" "
                                   "elementFormDefault=\"qualified\">")
                        .arg(ns.toHtmlEscaped());
    // The paths go in as file URLs, percent-encoded and then escaped for XML: a folder "a b"
    // becomes "a%20b", and an ampersand cannot break the attribute.
    for (const QString& arquivo : {documento, parte})
        texto += QStringLiteral("<xs:include schemaLocation=\"%1\"/>")
                     .arg(QUrl::fromLocalFile(QFileInfo(arquivo).absoluteFilePath())
                              .toString(QUrl::FullyEncoded)
                              .toHtmlEscaped());
    texto += QStringLiteral("</xs:schema>");
    const QByteArray bytes = texto.toUtf8();
    UltimoErro u;
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewMemParserCtxt(bytes.constData(), static_cast<int>(bytes.size()));
    if (!pctx)
        return nullptr;
    // The errors land in u and are dropped: a failed union is no error for the user, as the caller
    // falls back to the separate schemas. Without a handler libxml2 would print them.
    xmlSchemaSetParserStructuredErrors(pctx, guardarErro, &u);
    xmlSchemaPtr schema = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    if (!schema)
        return nullptr;
    schemas()[chave].reset(schema);
    return schema;
}

} // namespace

// An empty or missing schema file raises EngineError, while a schema that does not compile or a
// document that does not conform returns false with erro filled.
bool ValidacaoSchema::Validar(const QString& xml, const QString& arquivoSchema, QString& erro)
{
    if (arquivoSchema.trimmed().isEmpty())
        throw EngineError(QStringLiteral("Arquivo de Schema não especificado"), {EtapaErro::Validacao, {}, {}});
    if (!QFileInfo::exists(arquivoSchema))
        throw EngineError(QStringLiteral("Arquivo \n%1\nNão encontrado").arg(arquivoSchema),
                          {EtapaErro::Validacao, arquivoSchema, {}});

    xmlSchemaPtr schema = schemaDe(arquivoSchema, erro);
    if (!schema)
        return false;
    return validarCom(schema, xml, erro);
}

// Picks the file for nome in exactly the version asked, else the highest version below it, and
// then writes that version back to versao. An empty result means no version fits and leaves versao
// alone; a folder without any .xsd raises EngineError.
QString ValidacaoSchema::AchaArquivoSchema(const QString& pasta, const QString& nome, double& versao)
{
    const QString chave = QDir(pasta).absolutePath();
    QStringList arquivos;
    {
        std::lock_guard<std::mutex> lock(trava());
        auto it = listas().constFind(chave);
        // An empty listing is kept too, so files added to the folder later are seen only after
        // LimparCache.
        if (it == listas().constEnd()) {
            QStringList achados = QDir(chave).entryList({QStringLiteral("*.xsd")}, QDir::Files, QDir::Name);
            it = listas().insert(chave, achados);
        }
        arquivos = *it;
    }
    if (arquivos.isEmpty())
        throw EngineError(QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \n%1").arg(pasta),
                          {EtapaErro::Validacao, pasta, {}});

    const QString exato = nome + QStringLiteral("_v") + QString::number(versao, 'f', 2) + QStringLiteral(".xsd");
    for (const QString& a : arquivos)
        if (a.compare(exato, Qt::CaseInsensitive) == 0)
            return QDir(chave).filePath(a);

    static const QRegularExpression reVersao(QStringLiteral(R"(_v(\d+(?:\.\d+)?)\.xsd$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The "_v" keeps longer names out: "cteModalRodoviario_v" does not match
    // "cteModalRodoviarioOS_v4.00.xsd".
    const QString prefixo = nome + QStringLiteral("_v");
    QString melhor;
    double versaoMelhor = -1;
    for (const QString& a : arquivos) {
        if (!a.startsWith(prefixo, Qt::CaseInsensitive))
            continue;
        const QRegularExpressionMatch m = reVersao.match(a);
        if (!m.hasMatch())
            continue;
        const double v = m.captured(1).toDouble();
        // The small margin absorbs rounding between equal versions. With 3.00 and 4.00 in the
        // folder, a request for 3.5 takes 3.00, and versao becomes 3.
        if (v <= versao + 1e-9 && v > versaoMelhor) {
            versaoMelhor = v;
            melhor = a;
        }
    }
    if (melhor.isEmpty())
        return {};
    versao = versaoMelhor;
    return QDir(chave).filePath(melhor);
}

namespace {

struct NomeSchema {
    const char* elemento;
    const char* schema;
};

// The schema of a root element is in the table of document kinds
// (tiposdocumento.h); its modal and event detail are named here.
const NomeSchema ModaisCTe[] = {
    {"rodo", "cteModalRodoviario"}, {"rodoOS", "cteModalRodoviarioOS"}, {"aereo", "cteModalAereo"},
    {"aquav", "cteModalAquaviario"}, {"ferrov", "cteModalFerroviario"}, {"duto", "cteModalDutoviario"},
    {"multimodal", "cteMultiModal"},
};
const NomeSchema ModaisMDFe[] = {
    {"rodo", "mdfeModalRodoviario"}, {"aereo", "mdfeModalAereo"}, {"aquav", "mdfeModalAquaviario"},
    {"ferrov", "mdfeModalFerroviario"},
};
// Event details whose schema name differs from the element.
const NomeSchema DetalhesEvento[] = {
    {"evIncDFeMDFe", "evInclusaoDFeMDFe"},
};

// The match is exact, letter case included. An empty result means the table does not name the
// element; for event details that is the normal case.
template <std::size_t N>
QString procurar(const NomeSchema (&tabela)[N], const QString& nome)
{
    for (const NomeSchema& n : tabela)
        if (nome == QLatin1String(n.elemento))
            return QString::fromLatin1(n.schema);
    return {};
}

// Searches depth first, in document order, through no, its later siblings and their descendants.
// Names are compared without their namespace, and a null nome accepts the first element.
xmlNodePtr primeiroElemento(xmlNodePtr no, const xmlChar* nome)
{
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (!nome || xmlStrEqual(n->name, nome))
            return n;
        if (xmlNodePtr f = primeiroElemento(n->children, nome))
            return f;
    }
    return nullptr;
}

// Accepts null and skips text and comments, so indented XML gives the same child.
xmlNodePtr primeiroFilho(xmlNodePtr pai)
{
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            return n;
    return nullptr;
}

QString propriedade(xmlNodePtr n, const char* nome)
{
    // xmlGetProp returns a copy that has to be freed here. A missing node, a missing attribute and
    // an empty one all end as an empty text.
    xmlChar* v = n ? xmlGetProp(n, BAD_CAST nome) : nullptr;
    QString texto = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return texto;
}

FamiliaDFe familiaDaRaiz(xmlNodePtr raiz)
{
    return TiposDFe::FamiliaDoNamespace(raiz->ns ? QString::fromUtf8(reinterpret_cast<const char*>(raiz->ns->href))
                                                 : QString());
}

// First `versao` attribute in document order (CT-e carries it on infCte).
QString primeiraVersao(xmlNodePtr no)
{
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        const QString v = propriedade(n, "versao");
        if (!v.isEmpty())
            return v;
        const QString f = primeiraVersao(n->children);
        if (!f.isEmpty())
            return f;
    }
    return {};
}

bool validarArquivo(const QString& xml, const QString& arquivo, QString& erro)
{
    // AchaArquivoSchema found no file; answering here avoids the exception Validar raises for an
    // empty name.
    if (arquivo.isEmpty()) {
        erro = QStringLiteral("Arquivo de Schema não especificado");
        return false;
    }
    if (ValidacaoSchema::Validar(xml, arquivo, erro))
        return true;
    // The file name tells whether the document or its part failed. It stands before the first
    // error only, and AlertasDoErro skips it.
    erro = QFileInfo(arquivo).fileName() + QStringLiteral(":") + erro;
    return false;
}

} // namespace

QString ValidacaoSchema::NomeSchemaModal(const QString& modal, bool mdfe)
{
    return mdfe ? procurar(ModaisMDFe, modal) : procurar(ModaisCTe, modal);
}

// Cuts the first child element of pai out as a document of its own. For an infModal with
// versaoModal 4.00 that holds rodo, nome becomes "rodo" and versao "4.00", read from the parent
// and not from the child. When the parse fails or there is no child, the result is empty and both
// outputs keep their values.
QString ValidacaoSchema::ExtrairFilho(const QString& xml, const QString& pai, const QString& atributoVersao,
                                      QString& nome, QString& versao)
{
    QString erro;
    DocXml doc = LerXmlSeguro(xml.toUtf8(), erro);
    if (!doc)
        return {};
    xmlNodePtr grupo = primeiroElemento(xmlDocGetRootElement(doc.get()), BAD_CAST pai.toUtf8().constData());
    xmlNodePtr filho = primeiroFilho(grupo);
    if (!filho)
        return {};
    nome = QString::fromUtf8(reinterpret_cast<const char*>(filho->name));
    versao = propriedade(grupo, atributoVersao.toUtf8().constData());
    return ElementoComoDocumento(filho).trimmed();
}

bool ValidacaoSchema::ValidarPorRaiz(const QString& xml, const QString& pasta, QString& erro)
{
    DocXml doc = LerXmlSeguro(xml.toUtf8(), erro);
    if (!doc) {
        erro = QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"") + erro;
        return false;
    }
    xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
    const QString nomeRaiz = QString::fromUtf8(reinterpret_cast<const char*>(raiz->name));
    const FamiliaDFe familia = familiaDaRaiz(raiz);
    const bool mdfe = familia == FamiliaDFe::MDFe;
    const TipoDocumentoDFe* tipo = TiposDFe::PorRaiz(nomeRaiz, familia);
    if (!tipo) {
        erro = QStringLiteral("Elemento raiz %1 sem Schema conhecido").arg(nomeRaiz);
        return false;
    }
    // A missing or non-numeric version becomes 0, and then only a schema file of version 0 could
    // match.
    double versao = primeiraVersao(raiz).toDouble();
    const QString arquivoDocumento = AchaArquivoSchema(pasta, QString::fromLatin1(tipo->schema), versao);

    QString nome;
    QString versaoFilho;
    QString parte = ExtrairFilho(xml, QStringLiteral("infModal"), QStringLiteral("versaoModal"), nome, versaoFilho);
    QString schemaParte;
    if (!parte.isEmpty()) {
        schemaParte = NomeSchemaModal(nome, mdfe);
    } else {
        parte = ExtrairFilho(xml, QStringLiteral("detEvento"), QStringLiteral("versaoEvento"), nome, versaoFilho);
        // The table lists only the exceptions; a detail it does not name looks for a schema called
        // like the element itself.
        schemaParte = procurar(DetalhesEvento, nome);
        if (schemaParte.isEmpty())
            schemaParte = nome;
    }
    double v = versaoFilho.toDouble();
    const QString arquivoParte = parte.isEmpty() || schemaParte.isEmpty() ? QString()
                                                                          : AchaArquivoSchema(pasta, schemaParte, v);

    // The union needs both files and a namespace to declare as its target. If one is missing, or
    // the two do not compile together, the separate validations below give the verdict.
    if (!arquivoDocumento.isEmpty() && !arquivoParte.isEmpty() && QFileInfo::exists(arquivoDocumento)
        && QFileInfo::exists(arquivoParte) && raiz->ns) {
        const QString ns = QString::fromUtf8(reinterpret_cast<const char*>(raiz->ns->href));
        if (xmlSchemaPtr uniao = uniaoDe(arquivoDocumento, arquivoParte, ns)) {
            // The document read above is validated as it is; the part is its own document.
            if (!validarDocumento(uniao, doc.get(), erro)) {
                erro = QFileInfo(arquivoDocumento).fileName() + QStringLiteral(":") + erro;
                return false;
            }
            if (!validarCom(uniao, parte, erro)) {
                erro = QFileInfo(arquivoParte).fileName() + QStringLiteral(":") + erro;
                return false;
            }
            return true;
        }
    }

    if (!validarArquivo(xml, arquivoDocumento, erro))
        return false;
    if (parte.isEmpty())
        return true;
    // A part is present but no schema is named for it, for instance a modal outside the tables, so
    // it is refused instead of passing unchecked.
    if (schemaParte.isEmpty()) {
        erro = QStringLiteral("Elemento %1 sem Schema conhecido").arg(nome);
        return false;
    }
    return validarArquivo(parte, arquivoParte, erro);
}

QString ValidacaoSchema::PacoteSchemas(bool mdfe, double versao)
{
    if (mdfe)
        return QStringLiteral("SchemasMDFe");
    return versao >= 4.0 ? QStringLiteral("SchemasCTe400") : QStringLiteral("SchemasCTe");
}

QString ValidacaoSchema::PacotePorRaiz(const QString& xml)
{
    QString erro;
    DocXml doc = LerXmlSeguro(xml.toUtf8(), erro);
    // XML that cannot be parsed falls back to CT-e with version 0, hence "SchemasCTe"; no error is
    // reported here.
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!raiz)
        return PacoteSchemas(false, 0);
    return PacoteSchemas(familiaDaRaiz(raiz) == FamiliaDFe::MDFe, primeiraVersao(raiz).toDouble());
}

namespace {

// libxml2's commonest verdicts, in the clerk's words.
QString verdictoEmPortugues(const QString& mensagem)
{
    struct Traducao {
        const char* padrao;
        const char* texto;
    };
    // Each row pairs an anchored libxml2 message with its text, where %1 and %2 take the captured
    // groups in order. A value 'ABC' over a maximum length of 2 reads "O valor 'ABC' é longo
    // demais (máximo de 2 caracteres)."
    static const Traducao traducoes[] = {
        {R"(^\[facet 'pattern'\] The value '(.*)' is not accepted by the pattern '(.*)'\.$)",
         "O valor '%1' não está no formato exigido."},
        {R"(^\[facet 'enumeration'\] The value '(.*)' is not an element of the set \{(.*)\}\.$)",
         "O valor '%1' não é aceito; valores possíveis: %2."},
        {R"(^\[facet 'minLength'\] The value '(.*)' has a length of '\d+'; this underruns the allowed minimum length of '(\d+)'\.$)",
         "O valor '%1' é curto demais (mínimo de %2 caracteres)."},
        {R"(^\[facet 'maxLength'\] The value '(.*)' has a length of '\d+'; this exceeds the allowed maximum length of '(\d+)'\.$)",
         "O valor '%1' é longo demais (máximo de %2 caracteres)."},
        {R"(^Missing child element\(s\)\. Expected is \( (.*) \)\.$)", "Falta informar: %1."},
        {R"(^This element is not expected\. Expected is \( (.*) \)\.$)",
         "Campo não esperado neste ponto; esperado: %1."},
        {R"(^This element is not expected\.$)", "Campo não esperado neste ponto."},
    };
    // Removes the namespace libxml2 puts in braces before a name: "{ns}CNPJ" becomes "CNPJ".
    static const QRegularExpression semNamespace(QStringLiteral(R"(\{[^}]*\})"));
    for (const Traducao& t : traducoes) {
        const QRegularExpression re(QString::fromLatin1(t.padrao));
        const QRegularExpressionMatch m = re.match(mensagem);
        if (!m.hasMatch())
            continue;
        QString texto = QString::fromUtf8(t.texto);
        // The pattern row captures two groups but its text has only %1; testing for "%" ends the
        // loop before arg is called with no marker left.
        for (int i = 1; i <= m.lastCapturedIndex() && texto.contains(u'%'); ++i)
            texto = texto.arg(m.captured(i));
        return texto.remove(semNamespace);
    }
    return QString(mensagem).remove(semNamespace);
}

// An alert line is split at "|": none may come from the verdict.
QString semSeparador(QString texto)
{
    return texto.replace(u'|', u'/');
}

} // namespace

// Turns each recognised error line into one alert built from formato. Lines of another form and
// tags in jaAlertadas are left out; that list is not extended here, so two errors on one field
// give two alerts.
QStringList ValidacaoSchema::AlertasDoErro(const QString& erro, const QString& formato, const QStringList& jaAlertadas)
{
    // The groups are code, element without namespace, optional attribute and message. An error on
    // element infCte, attribute Id, gives the tag "infCte@Id". There is no anchor at the start, so
    // a schema file name before the arrow does no harm.
    static const QRegularExpression linha(QStringLiteral(R"(--> (\d+) - Element '(?:\{[^}]*\})?([^']+)'(?:, attribute '([^']+)')?: (.*)$)"));
    QStringList alertas;
    for (const QString& l : erro.split(u'\n')) {
        const QRegularExpressionMatch m = linha.match(l.trimmed());
        if (!m.hasMatch())
            continue;
        const QString tag = m.captured(3).isEmpty() ? m.captured(2) : m.captured(2) + u'@' + m.captured(3);
        if (jaAlertadas.contains(tag))
            continue;
        QString a = formato;
        a.replace(QLatin1String("%TAGNIVEL%"), QString());
        a.replace(QLatin1String("%ID%"), QStringLiteral("XSD ") + m.captured(1));
        a.replace(QLatin1String("%TAG%"), tag);
        a.replace(QLatin1String("%DESCRICAO%"), tag);
        // The message goes in last, so a marker such as %TAG% inside a value from the document is
        // not expanded.
        a.replace(QLatin1String("%MSG%"), semSeparador(verdictoEmPortugues(m.captured(4))));
        alertas << a;
    }
    return alertas;
}

void ValidacaoSchema::LimparCache()
{
    // Clearing frees the compiled schemas, so pointers obtained earlier end here; the next use
    // reads folder and files again.
    std::lock_guard<std::mutex> lock(trava());
    schemas().clear();
    listas().clear();
}
