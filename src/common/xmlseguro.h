#pragma once
// Parsing of untrusted XML with libxml2: no network, no entity expansion, no
// DTD loading; a document with a DOCTYPE is refused. The document is freed with the holder.

#include <QByteArray>
#include <QString>

#include <memory>

struct _xmlDoc;
struct _xmlNode;

struct LiberaDocXml {
    void operator()(_xmlDoc* doc) const;
};
using DocXml = std::unique_ptr<_xmlDoc, LiberaDocXml>;

// Parsed document, or null with `erro` = " --> " + code + " - " + message.
DocXml LerXmlSeguro(const QByteArray& utf8, QString& erro);

// A copy of `no` as a document of its own, in UTF-8 behind the declaration,
// with the namespaces it takes from its ancestors declared on its root.
// `reconciliar` off leaves the copy's declarations as libxml2 makes them:
// reconciling may add a prefixed duplicate, which changes signed content.
QString ElementoComoDocumento(_xmlNode* no, bool reconciliar = true);
