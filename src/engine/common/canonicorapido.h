#pragma once
// Canonical form (inclusive C14N 1.0) of a signed element read straight from
// the text our writers produce, without building a document: the common
// case of signing, where parsing and walking the whole document cost as
// much as a third of the RSA signature. Anything outside that plain shape
// (prefixes, other namespace declarations, comments, CDATA, processing
// instructions, DTD entities, controls) gives no result and the caller
// takes the general path through libxml2.

#include <QByteArray>
#include <QString>

#include <optional>

namespace CanonicoRapido {

struct Elemento {
    QByteArray canonico; // UTF-8
    QString id;          // value of the Id attribute of the element
};

// `texto` without XML declaration and line breaks; `raiz` the document
// element's name, `elemento` the signed element's (its first occurrence).
std::optional<Elemento> Canonicalizar(const QString& texto, const QString& raiz, const QString& elemento,
                                      const QString& idAtributo);

// Escaping of the canonical form: text content and attribute values.
QString EscaparTexto(const QString& texto);
QString EscaparAtributo(const QString& valor);

} // namespace CanonicoRapido
