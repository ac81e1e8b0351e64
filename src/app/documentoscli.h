#pragma once
// The files obrantel-cli acts on, by root element: the family, what the file
// holds and which element its signature covers, read off the engine's table
// of document kinds. Every command that chooses by root element asks it.

#include <QByteArray>
#include <QString>

enum class FamiliaDocumento { CTe, CTeOS, MDFe };
enum class FormaDocumento { Documento, Evento, Inutilizacao, Mensagem };

struct TipoDocumentoCli {
    const char* raiz;
    FamiliaDocumento familia; // events and voiding of both CT-e models: CTe
    FormaDocumento forma;
    bool processado;       // the signed document wrapped with the authority's answer
    const char* documento; // the signed document's element; empty for a message
    const char* assinado;  // the element its signature covers

    bool assinavel() const { return *documento != '\0'; }
};

// nullptr when the root is none of the table's.
const TipoDocumentoCli* TipoPorRaiz(const QString& raiz);

// Local name of the first element of an XML text; empty when there is none.
QString ElementoRaiz(const QByteArray& xml);
QString ElementoRaiz(const QString& xml);
