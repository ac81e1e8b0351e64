#pragma once
// Schema check of generated documents against the published XSD files, the
// independent oracle of the CT-e writer tests.

#include <QString>
#include <QStringList>

namespace ValidacaoXsd {

// Folder of the published schemas (SchemasCTe, SchemasCTe400, ...).
QString PastaSchemas();

// Errors of `xml` against the schema file `esquema` (relative to the schema
// folder); empty when the document is valid.
QStringList Validar(const QString& xml, const QString& esquema);

// The first element inside `infModal` validated on its own against the modal
// schema (the document schema skips that content). Fails when there is no
// modal element.
QStringList ValidarModal(const QString& xml, const QString& esquemaModal);

// True when the text is well-formed XML (parsed without network or DTD).
bool BemFormado(const QString& xml, QString* erro = nullptr);

// Text of the elements matched by an XPath over the document, with the CT-e
// namespace bound to prefix "c" and the signature namespace to "ds".
QStringList Textos(const QString& xml, const QString& xpath);

} // namespace ValidacaoXsd
