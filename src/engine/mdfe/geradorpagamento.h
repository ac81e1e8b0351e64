/*
 * Writes one payment group through the generator it is given, opening and closing each element in
 * the order the layout expects. The payer comes first, then the components, the contract total,
 * the terms with their instalments, and the bank data. An empty component list becomes an alert on
 * the generator and the writing goes on.
 */
#pragma once
// The payment group (infPag) of the MDF-e layout, written the same way in the
// manifest's road modal and in the payment events.

#include "engine/dfe/geradorxml.h"
#include "engine/mdfe/mdfe.h"

namespace GeradorXml {

inline void EscreverInfPag(Gerador& g, const TInfPag& p)
{
    g.Abre(L("infPag"));
    g.Str("#M070", L("xNome"), 2, 60, Opc, p.xNome, "Nome do responsável pelo pagamento", true);
    // The foreign identifier is written only when the CNPJ/CPF is blank. With both blank the other
    // branch runs, so the mandatory CNPJ/CPF is what gets reported.
    if (p.CNPJCPF.trimmed().isEmpty() && !p.idEstrangeiro.trimmed().isEmpty())
        g.Str("#M071", L("idEstrangeiro"), 5, 20, Obr, p.idEstrangeiro, "Identificador do responsável estrangeiro");
    else
        EscreverCNPJCPF(g, "#M071", p.CNPJCPF, Obr);
    if (p.Comp.isEmpty())
        g.Alerta("#M072", L("Comp"), "Componentes do pagamento do frete", QStringLiteral("Nenhum valor informado"));
    for (const TCompPag& cp : p.Comp) {
        g.Abre(L("Comp"));
        g.Cod("#M073", L("tpComp"), EnumParaStr(cp.tpComp), "Tipo do componente");
        g.Dec("#M074", L("vComp"), 16, 2, Obr, cp.vComp, "Valor do componente");
        g.Str("#M075", L("xComp"), 2, 60, Opc, cp.xComp, "Descrição do componente", true);
        g.Fecha(L("Comp"));
    }
    g.Dec("#M076", L("vContrato"), 16, 2, Obr, p.vContrato, "Valor total do contrato");
    // A yes/no flag is written as "1" or left out; there is no element for "no".
    if (p.indAltoDesemp == tiSim)
        g.Elemento(L("indAltoDesemp"), QStringLiteral("1"));
    g.Cod("#M077", L("indPag"), EnumParaStr(p.indPag), "Indicador da forma de pagamento");
    g.Dec("#M085", L("vAdiant"), 16, 2, Opc, p.vAdiant, "Valor do adiantamento");
    if (p.indAntecipaAdiant == tiSim)
        g.Elemento(L("indAntecipaAdiant"), QStringLiteral("1"));
    // A document read keeps the instalments it carried.
    if (p.indPag == ipPrazo || g.ComLido()) {
        // With ipVista and two entries in infPrazo, a built document writes neither, while one
        // that was read writes both.
        for (const TInfPrazo& pr : p.infPrazo) {
            g.Abre(L("infPrazo"));
            g.Int("#M078", L("nParcela"), 3, 3, Obr, pr.nParcela, "Número da parcela");
            g.Data("#M079", L("dVenc"), Obr, pr.dVenc, "Data de vencimento da parcela");
            g.Dec("#M080", L("vParcela"), 16, 2, Obr, pr.vParcela, "Valor da parcela");
            g.Fecha(L("infPrazo"));
        }
    }
    g.Str("#M086", L("tpAntecip"), 1, 1, Opc, p.tpAntecip, "Tipo de permissão em relação à antecipação das parcelas");
    const TInfBanc& b = p.infBanc;
    // The group is opened whatever the data holds. With all four fields blank the last branch runs
    // and PIX is the mandatory field.
    g.Abre(L("infBanc"));
    if (!b.CNPJIPEF.trimmed().isEmpty()) {
        EscreverCNPJ(g, "#M081", L("CNPJIPEF"), b.CNPJIPEF, Obr, "CNPJ da instituição de pagamento eletrônico do frete");
    } else if (!b.codBanco.trimmed().isEmpty()) {
        g.Str("#M082", L("codBanco"), 3, 5, Obr, b.codBanco, "Número do banco");
        g.Str("#M083", L("codAgencia"), 1, 10, Obr, b.codAgencia, "Número da agência bancária");
    } else {
        g.Str("#M084", L("PIX"), 2, 60, Obr, b.PIX, "Chave PIX");
    }
    g.Fecha(L("infBanc"));
    g.Fecha(L("infPag"));
}

} // namespace GeradorXml
