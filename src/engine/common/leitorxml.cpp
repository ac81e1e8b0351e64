/*
 * Looks up values in XML by local name, in two independent ways. The reader class parses the text
 * once into a libxml2 tree and answers each query by walking it, while the signature reader makes
 * a single streaming pass and builds no tree. Malformed text raises nothing here: lookups come
 * back empty.
 */
#include "engine/common/leitorxml.h"

#include <QXmlStreamReader>

#include <libxml/tree.h>

namespace {

xmlNode* procurar(xmlNode* no, const QByteArray& nome)
{
    for (xmlNode* filho = no ? no->children : nullptr; filho; filho = filho->next) {
        if (filho->type != XML_ELEMENT_NODE)
            continue;
        if (nome == reinterpret_cast<const char*>(filho->name))
            return filho;
        // Descends before trying the next sibling, so the first match is in document order: in
        // <a><b><x/></b><x/></a> the x inside b wins.
        if (xmlNode* achado = procurar(filho, nome))
            return achado;
    }
    return nullptr;
}

} // namespace

LeitorXml::LeitorXml(const QString& xml)
{
    m_doc = LerXmlSeguro(xml.trimmed().toUtf8(), m_erro);
}

_xmlNode* LeitorXml::Elemento(const QString& nome, _xmlNode* de) const
{
    if (!m_doc)
        return nullptr;
    // The cast works because libxml2 lays out the leading fields of xmlDoc and xmlNode alike,
    // children included; starting there lets the root element itself match.
    xmlNode* inicio = de ? de : reinterpret_cast<xmlNode*>(m_doc.get());
    return procurar(inicio, nome.toUtf8());
}

QString LeitorXml::Texto(const QString& nome, _xmlNode* de) const
{
    xmlNode* elemento = Elemento(nome, de);
    if (!elemento)
        return {};
    // Gathers the text of all descendants into a new buffer, which the caller must release with
    // xmlFree.
    xmlChar* conteudo = xmlNodeGetContent(elemento);
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(conteudo)).trimmed();
    xmlFree(conteudo);
    return texto;
}

QString LeitorXml::Atributo(_xmlNode* elemento, const QString& nome)
{
    if (!elemento)
        return {};
    xmlChar* valor = xmlGetProp(elemento, reinterpret_cast<const xmlChar*>(nome.toUtf8().constData()));
    // A missing attribute gives null, which fromUtf8 turns into an empty string.
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(valor));
    xmlFree(valor);
    return texto;
}

TSignature LerAssinaturaXml(const QString& xml)
{
    TSignature s;
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd()) {
        if (leitor.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto nome = leitor.name();
        // With repeated elements the last one read wins.
        if (nome == QLatin1String("Reference"))
            s.URI = leitor.attributes().value(QLatin1String("URI")).toString();
        else if (nome == QLatin1String("DigestValue"))
            s.DigestValue = leitor.readElementText();
        else if (nome == QLatin1String("SignatureValue"))
            s.SignatureValue = leitor.readElementText();
        else if (nome == QLatin1String("X509Certificate"))
            s.X509Certificate = leitor.readElementText();
    }
    return s;
}
