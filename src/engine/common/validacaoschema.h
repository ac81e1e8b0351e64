#pragma once
// XSD validation with libxml2. Parsed schemas are kept for the rest of the
// run (one per file), so a batch of documents parses each schema once.

#include <QString>
#include <QStringList>

namespace ValidacaoSchema {

// False with `erro` set when the XML does not satisfy the schema file.
// Raises EngineError for an empty schema name or a missing file.
bool Validar(const QString& xml, const QString& arquivoSchema, QString& erro);

// Schema file for a name ("CTe", "eventoCTe", ...) and version in `pasta`:
// name + "_v" + version + ".xsd" ignoring case, else the highest version
// not above the requested one; `versao` becomes the version found. Empty
// when none. Raises EngineError when the folder has no ".xsd" file.
QString AchaArquivoSchema(const QString& pasta, const QString& nome, double& versao);

// The first child element of the first `pai` element (for example the modal
// inside infModal, the detail inside detEvento) as a document of its own,
// behind a UTF-8 declaration, with the namespaces it uses declared on it.
// Empty when there is none. `versao` receives the attribute `atributoVersao`
// of `pai`; `nome` the child's local name.
QString ExtrairFilho(const QString& xml, const QString& pai, const QString& atributoVersao, QString& nome,
                     QString& versao);

// Validates a document, event or request by its root element: against the
// schema of that root and version, then the modal of a CT-e, CT-e OS or
// MDF-e, or the detail of an event, against its own schema. `pasta` holds
// the schema files. False with `erro` set (schema file prefixed).
bool ValidarPorRaiz(const QString& xml, const QString& pasta, QString& erro);

// Folder of the published schema package of a family and layout version,
// as the project ships it: "SchemasMDFe", "SchemasCTe400" for CT-e 4.00,
// else "SchemasCTe" (CT-e 3.00).
QString PacoteSchemas(bool mdfe, double versao);

// The package for a document, event or request: by the namespace of its root
// and its first "versao". "SchemasCTe" when the XML cannot be read.
QString PacotePorRaiz(const QString& xml);

// Schema file name of a modal element in a document of that namespace
// ("rodo" in the CT-e namespace gives "cteModalRodoviario").
QString NomeSchemaModal(const QString& modal, bool mdfe);

// The errors of a failed validation (the lines of `erro` naming an element)
// as writer-style alert lines in `formato` ("%TAGNIVEL%|%ID%|%TAG%|...") so
// the validation-errors window shows one entry per field: the tag as its
// description, the schema's verdict in Portuguese where it is a common one.
// Tags in `jaAlertadas` already have the writer's own alert and are left out.
QStringList AlertasDoErro(const QString& erro, const QString& formato, const QStringList& jaAlertadas = {});

// Drops the parsed schemas and the folder listings.
void LimparCache();

} // namespace ValidacaoSchema
