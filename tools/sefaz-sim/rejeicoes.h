#pragma once
// Answer codes of the tax authority and their texts, as the published
// taxpayer manuals (CT-e and MDF-e) give them.

#include <QString>

struct Situacao {
    QString cStat;
    QString xMotivo;
};

namespace Codigo {
enum : int {
    EmOperacao = 107,
    FalhaSchema = 215,
    VersaoNaoSuportada = 239,
    CabecalhoInexistente = 242,
    AmbienteDiverge = 252,
    PrefixoNamespace = 404,
    CUFInexistente = 409,
    UFNaoAtendida = 410,
    VersaoDadosInexistente = 411,
    RaizInexistente = 516,
    VersaoInexistente = 517,
    VersaoDiverge = 545,
};
}

// The code with its text; `cabecalho` names the SOAP header element
// ("cteCabecMsg", "mdfeCabecMsg") in the texts that mention it.
Situacao SituacaoDoCodigo(int codigo, const QString& cabecalho = {});
