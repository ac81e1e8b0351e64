#pragma once
// The 44-digit access key of CT-e, CT-e OS and MDF-e as the taxpayer manuals
// compose it, read back by the simulator on its own: cUF (2), AAMM (4),
// CNPJ or CPF (14), mod (2), serie (3), number (9), tpEmis (1), numeric
// code (8) and the check digit cDV (1).

#include <QString>

#include <optional>

struct ChaveLida {
    QString cUF;
    QString aamm;
    QString cnpjCpf; // 14 digits, a CPF with three leading zeros
    int mod = 0;
    int serie = 0;
    int numero = 0;
    int tpEmis = 0;
    int codigo = 0; // cCT / cMDF
};

// The key's parts when it is 44 digits and the last one is the check digit
// of the 43 before it; nothing otherwise.
std::optional<ChaveLida> LerChave(const QString& chave);
