/*
 * Maps the root element of an XML document to its signed parts, schema and family through one
 * constant table. The lookups scan it in order and return pointers into it, which stay valid for
 * the whole run and must not be freed.
 */
#include "engine/common/tiposdocumento.h"

namespace {

using enum FamiliaDFe;

// Roots must be unique, since the first match wins. A "cteProc" root, for example, leads to the
// signed "CTe" and "infCte", the schema "procCTe" and the protocol "protCTe". Rows that stop at
// the flag leave the protocol as "", as the processed events do.
const TipoDocumentoDFe Tipos[] = {
    {"CTe", "CTe", "infCte", "cte", CTe, false},
    {"CTeOS", "CTeOS", "infCte", "cteOS", CTe, false},
    {"GTVe", "GTVe", "infCte", "GTVe", CTe, false},
    {"CTeSimp", "CTeSimp", "infCte", "cteSimp", CTe, false},
    {"eventoCTe", "eventoCTe", "infEvento", "eventoCTe", CTe, false},
    {"inutCTe", "inutCTe", "infInut", "inutCTe", CTe, false},
    {"enviCTe", "", "", "enviCTe", CTe, false},
    {"consReciCTe", "", "", "consReciCTe", CTe, false},
    {"consStatServCte", "", "", "consStatServCTe", CTe, false},
    {"consStatServCTe", "", "", "consStatServCTe", CTe, false},
    {"consSitCTe", "", "", "consSitCTe", CTe, false},
    {"cteProc", "CTe", "infCte", "procCTe", CTe, true, "protCTe"},
    {"cteOSProc", "CTeOS", "infCte", "procCTeOS", CTe, true, "protCTe"},
    {"GTVeProc", "GTVe", "infCte", "procGTVe", CTe, true, "protCTe"},
    {"cteProcSimp", "CTeSimp", "infCte", "procCTeSimp", CTe, true, "protCTe"},
    {"procEventoCTe", "eventoCTe", "infEvento", "procEventoCTe", CTe, true},
    {"procInutCTe", "inutCTe", "infInut", "procInutCTe", CTe, true},
    {"MDFe", "MDFe", "infMDFe", "mdfe", MDFe, false},
    {"eventoMDFe", "eventoMDFe", "infEvento", "eventoMDFe", MDFe, false},
    {"enviMDFe", "", "", "enviMDFe", MDFe, false},
    {"consReciMDFe", "", "", "consReciMDFe", MDFe, false},
    {"consStatServMDFe", "", "", "consStatServMDFe", MDFe, false},
    {"consSitMDFe", "", "", "consSitMDFe", MDFe, false},
    {"consMDFeNaoEnc", "", "", "consMDFeNaoEnc", MDFe, false},
    {"mdfeProc", "MDFe", "infMDFe", "procMDFe", MDFe, true, "protMDFe"},
    {"procEventoMDFe", "eventoMDFe", "infEvento", "procEventoMDFe", MDFe, true},
};

} // namespace

std::span<const TipoDocumentoDFe> TiposDFe::Todos()
{
    return Tipos;
}

const TipoDocumentoDFe* TiposDFe::PorRaiz(QStringView raiz)
{
    // The comparison is case-sensitive, which is why "consStatServCte" and "consStatServCTe" each
    // have a row with the same schema.
    for (const TipoDocumentoDFe& t : Tipos)
        if (raiz == QLatin1String(t.raiz))
            return &t;
    return nullptr;
}

const TipoDocumentoDFe* TiposDFe::PorRaiz(QStringView raiz, FamiliaDFe familia)
{
    const TipoDocumentoDFe* t = PorRaiz(raiz);
    // A known root of the other family also gives null: "MDFe" asked for within CTe is not found.
    return t && t->familia == familia ? t : nullptr;
}

FamiliaDFe TiposDFe::FamiliaDoNamespace(QStringView ns)
{
    // An empty or unknown namespace also comes out as CTe, so the result does not prove that the
    // namespace was recognised.
    return ns == QLatin1String("http://www.portalfiscal.inf.br/mdfe") ? FamiliaDFe::MDFe : FamiliaDFe::CTe;
}
