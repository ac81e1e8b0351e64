#pragma once
// The frame every family's event requests share: the root, infEvento
// with its header, and detEvento around the detail the caller writes.

#include "engine/common/chavedfe.h"
#include "engine/dfe/geradorxml.h"

namespace GeradorXml {

// What differs between the documents and the events.
struct CabecalhoEvento {
    QLatin1String raiz;           // "eventoCTe"
    QString ns;                   // namespace of the document
    QString versao;               // "3.00": the root's and detEvento's
    QString id;
    int cOrgao = 0;
    TTipoAmbiente tpAmb = taHomologacao;
    QString autor;                // CNPJ or CPF; empty: the issuer in the key
    QLatin1String tagChave;       // "chCTe"
    const char* descricaoChave = "";
    QString alertaChave;          // "Chave de CT-e inválida"
    QString chave;                // as given
    QString dhEvento;             // already formatted
    QString tpEvento;             // type code
    int nSeqEvento = 0;
};

// Opens the root, infEvento (writing its header) and detEvento.
inline void AbrirEvento(Gerador& g, const CabecalhoEvento& c)
{
    const QString chave = SoDigitos(c.chave);
    g.Abre(c.raiz, Gerador::Atributo(L("xmlns"), c.ns) + Gerador::Atributo(L("versao"), c.versao));
    g.Abre(L("infEvento"), Gerador::Atributo(L("Id"), c.id));
    if (c.id.size() < 54)
        g.Alerta("#EP01", L("Id"), "Identificador do evento", QStringLiteral("ID de Evento inválido"));
    g.Int("#EP02", L("cOrgao"), 1, 2, Obr, c.cOrgao, "Código do órgão de recepção do evento");
    g.Cod("#EP03", L("tpAmb"), EnumParaStr(c.tpAmb), "Tipo do ambiente");
    // The issuer's CNPJ is positions 7-20 of the key.
    EscreverCNPJCPF(g, "#EP04", SoDigitos(c.autor).isEmpty() ? chave.mid(6, 14) : c.autor, Obr);
    if (!ChaveAcesso::Valida(chave))
        g.Alerta("#EP05", c.tagChave, c.descricaoChave, c.alertaChave);
    g.Num("#EP05", c.tagChave, 44, 44, Obr, c.chave, c.descricaoChave);
    g.DataHora("#EP06", L("dhEvento"), Obr, c.dhEvento, "Data e hora do evento");
    g.Cod("#EP07", L("tpEvento"), c.tpEvento, "Tipo do evento");
    g.Int("#EP08", L("nSeqEvento"), 1, 2, Obr, c.nSeqEvento, "Sequencial do evento");
    g.Abre(L("detEvento"), Gerador::Atributo(L("versaoEvento"), c.versao));
}

// Closes detEvento and infEvento, writes the signature template and closes the root.
inline void FecharEvento(Gerador& g, const CabecalhoEvento& c, const TSignature& s, TpcnTagAssinatura modo)
{
    g.Fecha(L("detEvento"));
    g.Fecha(L("infEvento"));
    EscreverAssinatura(g, s, c.id, modo);
    g.Fecha(c.raiz);
}

} // namespace GeradorXml
