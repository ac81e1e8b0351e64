#pragma once
// Where a request was sent: the path grammar of the simulator's addresses and
// the authorizers its service tables name.

#include <QString>
#include <QStringList>

#include <optional>

// Path /ws/<familia>/<versao>/<servico>[/<P|H>[/<autorizador>]]. The service
// tables always write the environment and the authorizer; a path without them
// (built by hand) is answered without the checks that need them.
struct Endereco {
    QString familia;     // "cte" or "mdfe"
    QString versao;      // "3.00"
    QString servico;     // name in the service table: "CTeStatusServico"
    QString ambiente;    // "P", "H" or empty
    QString autorizador; // "SP", "SVRS", "SVC-RS", ... or empty
};

std::optional<Endereco> LerCaminho(const QString& caminho);
QString MontarCaminho(const Endereco& endereco);

// tpAmb of an environment letter: "1" for P, "2" for H, empty otherwise.
QString TipoAmbiente(const QString& ambiente);

// The 27 state abbreviations, then "SVRS", "SVC-RS", "SVC-SP" and "AN".
const QStringList& Autorizadores();
// IBGE code of a state abbreviation; empty for anything else.
QString CodigoUF(const QString& sigla);
bool CodigoUFValido(const QString& cUF);
// A state's own service answers only that state; the virtual and national
// ones (and a path without authorizer) answer every state.
bool AutorizadorAtende(const QString& autorizador, const QString& cUF);
// State code of the tax authority that runs the authorizer (RS runs SVRS,
// SVC-RS and AN, SP runs SVC-SP).
QString CodigoUFDeQuemAtende(const QString& autorizador);
