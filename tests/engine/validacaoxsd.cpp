/*
 * Parses XML text with libxml2, then checks it against XSD files or reads values from it by XPath.
 * Apart from the folder lookup, the public functions each parse their text anew and free the tree
 * before returning. Both validators end in ValidarDoc, which gets a compiled schema from Esquema,
 * runs it and gathers the structured errors in a string list, where an empty list means valid.
 * Compiled schemas stay in a static map that later calls share.
 */
#include "tests/engine/validacaoxsd.h"
#include "tests/support/pastasteste.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <QDir>

#include <map>
#include <memory>

namespace ValidacaoXsd {

namespace {

struct LiberaDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LiberaDoc>;

// Null when the text is not well formed, so callers test the result before use. The explicit UTF-8
// matches the bytes made here and overrides any encoding named in the XML declaration.
Doc Ler(const QString& xml)
{
    const QByteArray bytes = xml.toUtf8();
    return Doc(xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// libxml2 hands back as dados the pointer given at registration, which must be a QStringList that
// outlives the parse or validation. Messages are trimmed because libxml2 ends them with a newline.
void ColetarErro(void* dados, xmlErrorPtr erro)
{
    auto* lista = static_cast<QStringList*>(dados);
    if (erro && erro->message)
        lista->append(QStringLiteral("linha %1: %2").arg(erro->line).arg(QString::fromUtf8(erro->message).trimmed()));
}

// Compiled schemas are kept for the whole run: the CT-e type library is large.
xmlSchemaPtr Esquema(const QString& arquivo, QStringList& erros)
{
    static std::map<QString, xmlSchemaPtr> cache;
    const auto it = cache.find(arquivo);
    if (it != cache.end())
        return it->second;
    // filePath returns an absolute name unchanged, so a schema outside the schema folder can be
    // passed too.
    const QByteArray caminho = QDir(PastaSchemas()).filePath(arquivo).toLocal8Bit();
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(caminho.constData());
    xmlSchemaSetParserStructuredErrors(pc, ColetarErro, &erros);
    xmlSchemaPtr esquema = xmlSchemaParse(pc);
    xmlSchemaFreeParserCtxt(pc);
    // Only a successful compile is cached; a failing file is parsed again on the next call and
    // reports its errors again.
    if (!esquema)
        erros.append(QStringLiteral("esquema não compilou: %1").arg(arquivo));
    else
        cache[arquivo] = esquema;
    return esquema;
}

QStringList ValidarDoc(xmlDoc* doc, const QString& esquema)
{
    QStringList erros;
    xmlSchemaPtr s = Esquema(esquema, erros);
    if (!s)
        return erros;
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(s);
    xmlSchemaSetValidStructuredErrors(vc, ColetarErro, &erros);
    const int r = xmlSchemaValidateDoc(vc, doc);
    xmlSchemaFreeValidCtxt(vc);
    // A nonzero result without a message, such as an internal error, must still leave an entry, or
    // the caller would take the document as valid.
    if (r != 0 && erros.isEmpty())
        erros.append(QStringLiteral("validação falhou (%1)").arg(r));
    return erros;
}

} // namespace

QString PastaSchemas()
{
    return PastasTeste::Schemas();
}

QStringList Validar(const QString& xml, const QString& esquema)
{
    Doc doc = Ler(xml);
    if (!doc)
        return {QStringLiteral("XML mal formado")};
    return ValidarDoc(doc.get(), esquema);
}

QStringList ValidarModal(const QString& xml, const QString& esquemaModal)
{
    Doc doc = Ler(xml);
    if (!doc)
        return {QStringLiteral("XML mal formado")};
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc.get());
    xmlXPathRegisterNs(ctx, BAD_CAST "c", BAD_CAST "http://www.portalfiscal.inf.br/cte");
    xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST "//c:infModal/*[1]", ctx);
    // Points into doc, which keeps ownership; with several matches the first in the set is used.
    xmlNodePtr modal = (r && r->nodesetval && r->nodesetval->nodeNr > 0) ? r->nodesetval->nodeTab[0] : nullptr;
    QStringList erros;
    if (!modal) {
        erros.append(QStringLiteral("documento sem elemento em infModal"));
    } else {
        Doc parte(xmlNewDoc(BAD_CAST "1.0"));
        // The copy declares the namespace it inherited from the document root.
        xmlNodePtr copia = xmlDocCopyNode(modal, parte.get(), 1);
        // From here the new document owns the copy and frees it with itself.
        xmlDocSetRootElement(parte.get(), copia);
        erros = ValidarDoc(parte.get(), esquemaModal);
    }
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
    return erros;
}

// Uses its own parser context, unlike Ler, because the failure message is read from that context
// before it is freed. On success erro is left untouched.
bool BemFormado(const QString& xml, QString* erro)
{
    const QByteArray bytes = xml.toUtf8();
    xmlParserCtxtPtr pc = xmlNewParserCtxt();
    xmlDocPtr doc = xmlCtxtReadMemory(pc, bytes.constData(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc && erro) {
        xmlErrorPtr e = xmlCtxtGetLastError(pc);
        *erro = e && e->message ? QString::fromUtf8(e->message) : QStringLiteral("?");
    }
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(pc);
    return doc != nullptr;
}

QStringList Textos(const QString& xml, const QString& xpath)
{
    QStringList saida;
    Doc doc = Ler(xml);
    if (!doc)
        return saida;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc.get());
    xmlXPathRegisterNs(ctx, BAD_CAST "c", BAD_CAST "http://www.portalfiscal.inf.br/cte");
    xmlXPathRegisterNs(ctx, BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
    const QByteArray expr = xpath.toUtf8();
    xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST expr.constData(), ctx);
    // An expression that yields a string, number or boolean has no node set and so returns an
    // empty list, the same as no match.
    if (r && r->nodesetval) {
        for (int i = 0; i < r->nodesetval->nodeNr; ++i) {
            xmlChar* t = xmlNodeGetContent(r->nodesetval->nodeTab[i]);
            saida.append(QString::fromUtf8(reinterpret_cast<const char*>(t)));
            xmlFree(t);
        }
    }
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
    return saida;
}

} // namespace ValidacaoXsd
