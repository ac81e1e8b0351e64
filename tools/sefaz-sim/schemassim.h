#pragma once
// Which published schema checks which message, document and answer, as the
// taxpayer manuals list them per layout version, and the validation itself
// (libxml2's XSD API). A document or an event is checked in two steps, as the
// authority does: against the schema of its root, then its modal (infModal)
// or its event detail (detEvento) against the modal's or the event type's own.

#include <QString>

namespace SchemasSim {

// Folder of a family's layout version under the schema root ("SchemasCTe",
// "SchemasCTe400", "SchemasMDFe"); empty when there is none.
QString Pasta(const char* familia, const char* versao);

// The schema file of the root element in that family and layout version,
// under `raizSchemas`; empty when the layouts name none.
QString Arquivo(const QString& raizSchemas, const char* familia, const char* versao, const QString& raiz);

// False with `erro` (libxml2's code and text) when the XML is not well formed
// or does not satisfy the schema. Throws FalhaSimulador when the schema file is
// missing or does not parse: the simulator's installation is at fault then.
bool Validar(const QString& xml, const QString& arquivo, QString& erro);

// The two steps for a document (CTe, CTeOS, MDFe, inutCTe) or an event
// (eventoCTe, eventoMDFe) of that family and layout version; `erro` names
// the schema that refused it.
bool ValidarDocumento(const QString& xml, const QString& raizSchemas, const char* familia, const char* versao,
                      QString& erro);

} // namespace SchemasSim
