#pragma once

#include <QString>

// Table and column names cannot be bound as parameters. The routines that put
// a name into SQL accept only plain identifiers (letters, digits, "_", "$",
// not starting with a digit) and throw DataError for anything else.
bool identificadorSimples(const QString& nome);
const QString& exigeIdentificador(const QString& nome);
