/*
 * Builds one lookup table from the engine's document kinds and finds entries in it by root
 * element. ElementoRaiz() reads that name from XML text, and TipoPorRaiz() takes it to the
 * matching entry.
 */
#include "app/documentoscli.h"

#include "engine/common/tiposdocumento.h"

#include <QXmlStreamReader>

#include <vector>

namespace {

// The command line's view of the engine's table of document kinds: what a
// file holds follows from the document element the kind carries.
std::vector<TipoDocumentoCli> montarTipos()
{
    std::vector<TipoDocumentoCli> tipos;
    // The order of the tests matters: an empty document element settles the form first. An entry
    // with "eventoCTe" becomes CTe and Evento; only the exact element "CTeOS" gives family CTeOS.
    for (const TipoDocumentoDFe& t : TiposDFe::Todos()) {
        const QLatin1String documento(t.documento);
        const FamiliaDocumento familia = t.familia == FamiliaDFe::MDFe ? FamiliaDocumento::MDFe
            : documento == QLatin1String("CTeOS")                      ? FamiliaDocumento::CTeOS
                                                                        : FamiliaDocumento::CTe;
        const FormaDocumento forma = documento.isEmpty() ? FormaDocumento::Mensagem
            : documento.startsWith(QLatin1String("evento")) ? FormaDocumento::Evento
            : documento == QLatin1String("inutCTe")         ? FormaDocumento::Inutilizacao
                                                            : FormaDocumento::Documento;
        tipos.push_back({t.raiz, familia, forma, t.processado, t.documento, t.assinado});
    }
    return tipos;
}

} // namespace

const TipoDocumentoCli* TipoPorRaiz(const QString& raiz)
{
    // Built on the first call and never changed afterwards, so the returned pointers stay valid
    // between calls. The match is exact, including case.
    static const std::vector<TipoDocumentoCli> tipos = montarTipos();
    for (const TipoDocumentoCli& t : tipos)
        if (raiz == QLatin1String(t.raiz))
            return &t;
    return nullptr;
}

namespace {

QString primeiroElemento(QXmlStreamReader& leitor)
{
    // Skips the XML declaration and comments. Malformed text before any element ends the loop too,
    // giving an empty name.
    while (!leitor.atEnd())
        if (leitor.readNext() == QXmlStreamReader::StartElement)
            return leitor.name().toString();
    return {};
}

} // namespace

QString ElementoRaiz(const QByteArray& xml)
{
    QXmlStreamReader leitor(xml);
    return primeiroElemento(leitor);
}

QString ElementoRaiz(const QString& xml)
{
    QXmlStreamReader leitor(xml);
    return primeiroElemento(leitor);
}
