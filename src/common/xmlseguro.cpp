#include "common/xmlseguro.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

void LiberaDocXml::operator()(_xmlDoc* doc) const
{
    xmlFreeDoc(doc);
}

DocXml LerXmlSeguro(const QByteArray& utf8, QString& erro)
{
    xmlParserCtxtPtr ctx = xmlNewParserCtxt();
    if (!ctx) {
        erro = QStringLiteral(" --> 0 - sem memória");
        return {};
    }
    xmlDocPtr doc = xmlCtxtReadMemory(ctx, utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        const xmlError* e = xmlCtxtGetLastError(ctx);
        erro = QStringLiteral(" --> %1 - %2")
                   .arg(e ? e->code : 0)
                   .arg(e && e->message ? QString::fromUtf8(e->message).trimmed() : QString());
    }
    xmlFreeParserCtxt(ctx);
    // Fiscal documents never carry a DTD; one here could only smuggle in
    // entities, so the document is refused.
    if (doc && (doc->intSubset || doc->extSubset)) {
        xmlFreeDoc(doc);
        erro = QStringLiteral(" --> 0 - DOCTYPE não permitido");
        return {};
    }
    return DocXml(doc);
}

QString ElementoComoDocumento(_xmlNode* no, bool reconciliar)
{
    DocXml novo(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr copia = xmlDocCopyNode(no, novo.get(), 1);
    xmlDocSetRootElement(novo.get(), copia);
    if (reconciliar)
        xmlReconciliateNs(novo.get(), copia);
    xmlChar* buf = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(novo.get(), &buf, &tamanho, "UTF-8");
    QString texto = QString::fromUtf8(reinterpret_cast<const char*>(buf), tamanho);
    xmlFree(buf);
    return texto;
}
