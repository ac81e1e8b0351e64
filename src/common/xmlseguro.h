#pragma once
// Parsing of untrusted XML with libxml2: no network, no entity expansion, no
// DTD loading; a document with a DOCTYPE is refused. The document is freed with the holder.
// Every XML the programs take comes in through here: the file read with a
// size limit, its bytes decoded by the declared encoding, then parsed.

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

struct _xmlDoc;
struct _xmlNode;

struct LiberaDocXml {
    void operator()(_xmlDoc* doc) const;
};
using DocXml = std::unique_ptr<_xmlDoc, LiberaDocXml>;

// Largest XML taken: far above a lot of fifty CT-e with their attachments,
// small enough that reading and parsing it stays within a few hundred MB.
constexpr qint64 TamanhoMaximoXml = 50LL * 1024 * 1024;

// Parsed document, or null with `erro` = " --> " + code + " - " + message.
// Besides well-formedness (one root, nothing after it) the parser bounds
// the nesting depth (libxml2's default of 256 levels); text longer than
// TamanhoMaximoXml is refused before parsing.
DocXml LerXmlSeguro(const QByteArray& utf8, QString& erro);
// The same checks without building the tree, for a caller that needs only
// to know the text is sound (UTF-8 text without an encoding declaration).
bool XmlSeguroBemFormado(const QByteArray& utf8, QString& erro);

// Local name of the root element of a parsed document.
QString NomeDaRaiz(_xmlDoc* doc);

// Text of an XML file's bytes: a UTF-8 byte-order mark dropped; decoded by
// the encoding the declaration names (UTF-8 when none), so ISO-8859-1 reads
// the same on every path. Bytes invalid in that encoding, or an encoding
// the program does not know, are refused with `erro` in Portuguese.
bool DecodificarXml(const QByteArray& bytes, QString& texto, QString& erro);

// Reads and decodes an XML from a device opened for reading, refusing one
// larger than TamanhoMaximoXml before reading it.
bool LerXmlDe(QIODevice& origem, QString& texto, QString& erro);

// Reads and decodes an XML file no larger than TamanhoMaximoXml. The size is
// checked before anything is read. False with the reason in `erro` (the
// caller names the file).
bool LerArquivoXml(const QString& caminho, QString& texto, QString& erro);

// A copy of `no` as a document of its own, in UTF-8 behind the declaration,
// with the namespaces it takes from its ancestors declared on its root.
// `reconciliar` off leaves the copy's declarations as libxml2 makes them:
// reconciling may add a prefixed duplicate, which changes signed content.
QString ElementoComoDocumento(_xmlNode* no, bool reconciliar = true);
