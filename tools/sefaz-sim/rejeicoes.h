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
    Autorizado = 100,
    CancelamentoHomologado = 101,
    InutilizacaoHomologada = 102,
    LoteRecebido = 103,
    LoteProcessado = 104,
    LoteEmProcessamento = 105,
    LoteNaoLocalizado = 106,
    EmOperacao = 107,
    EventoRegistrado = 135,
    Duplicidade = 204,
    NumeroInutilizado = 206,
    CNPJBaseDifere = 213,
    DocumentoNaoConsta = 217,
    DocumentoJaCancelado = 218,
    ProtocoloDifere = 222,
    FaixaInvertida = 224,
    FalhaSchemaDocumento = 225,
    UFDiverge = 226,
    ComposicaoId = 227,
    DigitoChave = 236,
    NumeroDaFaixaUtilizado = 241,
    FaixaJaInutilizada = 256,
    CadeiaCertificacao = 293,
    AssinaturaDifere = 297,
    FalhaSchema = 215,
    FalhaDescompactacao = 244,
    VersaoNaoSuportada = 239,
    CabecalhoInexistente = 242,
    AmbienteDiverge = 252,
    PrefixoNamespace = 404,
    CUFInexistente = 409,
    UFNaoAtendida = 410,
    VersaoDadosInexistente = 411,
    RaizInexistente = 516,
    VersaoInexistente = 517,
    DuplicidadeChaveDiferente = 539,
    VersaoDiverge = 545,
    EventoDuplicado = 573,
    ConsultaNaoEncerradosLocalizou = 111,
    ConsultaNaoEncerradosVazia = 112,
    EncerramentoHomologado = 132,
    MDFeJaEncerrado = 609,
    DuplicidadeEvento = 631,
};
}

// The code with its text in that document family ("cte", "mdfe"): a text of
// the family's own manual when it has one, else the text both share.
// `complemento` fills the texts that carry a value: the SOAP header element
// ("cteCabecMsg", "mdfeCabecMsg"), what 204 and 539 point at.
Situacao SituacaoDoCodigo(int codigo, const QString& complemento = {}, const char* familia = "cte");
