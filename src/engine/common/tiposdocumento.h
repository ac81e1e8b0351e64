#pragma once
// The kinds of document the engine knows, by root element: the signed
// document and element inside, the schema that checks it and its family. The
// document lists, the schema validator and the command line all choose by
// this one table.

#include <QString>
#include <QStringView>

#include <span>

enum class FamiliaDFe { CTe, MDFe };

struct TipoDocumentoDFe {
    const char* raiz;
    const char* documento; // element that carries the signature ("" when none)
    const char* assinado;  // its signed element ("" when none)
    const char* schema;    // schema file: schema + "_v" + version + ".xsd"
    FamiliaDFe familia;
    bool processado;       // the document with the authority's protocol around it
    // Processed: the protocol element checked against the document (its
    // key "ch" + family in infProt, its digVal); "" when none is checked.
    const char* protocolo = "";
};

namespace TiposDFe {

// Every kind, in the table's order.
std::span<const TipoDocumentoDFe> Todos();

// The kind of a root element; null when the engine does not know it.
const TipoDocumentoDFe* PorRaiz(QStringView raiz);
// The same, only within one family.
const TipoDocumentoDFe* PorRaiz(QStringView raiz, FamiliaDFe familia);
// The family of a document namespace (anything but the MDF-e one is CT-e).
FamiliaDFe FamiliaDoNamespace(QStringView ns);

} // namespace TiposDFe
