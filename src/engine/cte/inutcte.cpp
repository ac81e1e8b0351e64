/*
 * Builds the request that voids a range of CT-e numbers. GerarXML computes the identifier from the
 * fields, writes the data group under it, then the signature for that same identifier. Checks on
 * the identifier, the state and the range add alerts, which turn the result false but leave the
 * XML in place.
 */
#include "engine/cte/inutcte.h"

#include "engine/dfe/geradorxml.h"

using namespace GeradorXml;

TInutCTe::TInutCTe(const OpcoesXmlCTe& opcoes)
    : m_opcoes(opcoes)
{
}

QString TInutCTe::MontarId() const
{
    const QLatin1Char zero('0');
    // Zero padding gives fixed positions: state 35, a 14-digit CNPJ, model 57, series 1 and
    // numbers 10 to 20 end in 57001000000010000000020, 41 characters in all. Padding never cuts,
    // so a longer value widens the text.
    return QStringLiteral("ID") + QString::number(cUF).rightJustified(2, zero) + SoDigitos(CNPJ)
           + QString::number(modelo).rightJustified(2, zero) + QString::number(serie).rightJustified(3, zero)
           + QString::number(nCTIni).rightJustified(9, zero) + QString::number(nCTFin).rightJustified(9, zero);
}

bool TInutCTe::GerarXML()
{
    m_xml.clear();
    m_alertas.clear();
    // The justification takes ";" as its line break.
    OpcoesXmlCTe opcoes = m_opcoes;
    // Set on a local copy, so the caller's own line break setting survives.
    opcoes.QuebraLinha = QStringLiteral(";");
    Gerador g(opcoes, m_alertas);

    IDInutilizacao = MontarId();
    g.Declaracao();
    g.Abre(L("inutCTe"), Gerador::Atributo(L("xmlns"), kNamespaceCTe)
                             + Gerador::Atributo(L("versao"), EnumParaStr(CTeConversao::VersaoDoDouble(Versao))));
    g.Abre(L("infInut"), Gerador::Atributo(L("Id"), IDInutilizacao));
    if (IDInutilizacao.size() < 39)
        g.Alerta("#IN01", L("Id"), "Identificador da inutilização", QStringLiteral("ID de inutilização inválido"));
    g.Cod("#IN02", L("tpAmb"), EnumParaStr(tpAmb), "Tipo do ambiente");
    g.Elemento(L("xServ"), QStringLiteral("INUTILIZAR"));
    if (DFe::CodigoParaUF(cUF).isEmpty())
        g.Alerta("#IN03", L("cUF"), "Código da UF do solicitante", QStringLiteral("Conteúdo inválido"));
    g.Int("#IN03", L("cUF"), 2, 2, Obr, cUF, "Código da UF do solicitante");
    // Both forms give two digits: 2025 becomes 25, and 25 stays.
    g.Int("#IN04", L("ano"), 2, 2, Obr, ano > 2000 ? ano - 2000 : ano, "Ano da inutilização");
    EscreverCNPJ(g, "#IN05", L("CNPJ"), CNPJ, Obr, "CNPJ do emitente");
    g.Int("#IN06", L("mod"), 2, 2, Obr, modelo, "Modelo do documento");
    g.Int("#IN07", L("serie"), 1, 3, Obr, serie, "Série");
    g.Int("#IN08", L("nCTIni"), 1, 9, Obr, nCTIni, "Número inicial");
    g.Int("#IN09", L("nCTFin"), 1, 9, Obr, nCTFin, "Número final");
    // Equal numbers pass, which voids a single one.
    if (nCTFin < nCTIni)
        g.Alerta("#IN09", L("nCTFin"), "Número final",
                 QStringLiteral("O numero final não pode ser menor que o inicial"));
    g.Str("#IN10", L("xJust"), 15, 255, Obr, xJust, "Justificativa", true);
    g.Fecha(L("infInut"));
    // Comes after infInut is closed, making the signature its sibling inside inutCTe.
    EscreverAssinatura(g, signature, IDInutilizacao, m_opcoes.GerarTagAssinatura);
    g.Fecha(L("inutCTe"));
    m_xml = std::move(g.Xml());
    return m_alertas.isEmpty();
}
