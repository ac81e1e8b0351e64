#include "app/documentoscli.h"

#include <QXmlStreamReader>

namespace {

using F = FamiliaDocumento;
using T = FormaDocumento;

const TipoDocumentoCli Tipos[] = {
    {"CTe", F::CTe, T::Documento, false, "CTe", "infCte"},
    {"CTeOS", F::CTeOS, T::Documento, false, "CTeOS", "infCte"},
    {"MDFe", F::MDFe, T::Documento, false, "MDFe", "infMDFe"},
    {"eventoCTe", F::CTe, T::Evento, false, "eventoCTe", "infEvento"},
    {"eventoMDFe", F::MDFe, T::Evento, false, "eventoMDFe", "infEvento"},
    {"inutCTe", F::CTe, T::Inutilizacao, false, "inutCTe", "infInut"},
    {"cteProc", F::CTe, T::Documento, true, "CTe", "infCte"},
    {"cteOSProc", F::CTeOS, T::Documento, true, "CTeOS", "infCte"},
    {"mdfeProc", F::MDFe, T::Documento, true, "MDFe", "infMDFe"},
    {"procEventoCTe", F::CTe, T::Evento, true, "eventoCTe", "infEvento"},
    {"procEventoMDFe", F::MDFe, T::Evento, true, "eventoMDFe", "infEvento"},
    {"procInutCTe", F::CTe, T::Inutilizacao, true, "inutCTe", "infInut"},
    // Service messages: validated, never signed.
    {"enviCTe", F::CTe, T::Mensagem, false, "", ""},
    {"consReciCTe", F::CTe, T::Mensagem, false, "", ""},
    {"consStatServCte", F::CTe, T::Mensagem, false, "", ""},
    {"consStatServCTe", F::CTe, T::Mensagem, false, "", ""},
    {"consSitCTe", F::CTe, T::Mensagem, false, "", ""},
    {"enviMDFe", F::MDFe, T::Mensagem, false, "", ""},
    {"consReciMDFe", F::MDFe, T::Mensagem, false, "", ""},
    {"consStatServMDFe", F::MDFe, T::Mensagem, false, "", ""},
    {"consSitMDFe", F::MDFe, T::Mensagem, false, "", ""},
    {"consMDFeNaoEnc", F::MDFe, T::Mensagem, false, "", ""},
};

} // namespace

const TipoDocumentoCli* TipoPorRaiz(const QString& raiz)
{
    for (const TipoDocumentoCli& t : Tipos)
        if (raiz == QLatin1String(t.raiz))
            return &t;
    return nullptr;
}

QString ElementoRaiz(const QByteArray& xml)
{
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd())
        if (leitor.readNext() == QXmlStreamReader::StartElement)
            return leitor.name().toString();
    return {};
}
