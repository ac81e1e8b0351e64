#pragma once
// Text helpers shared by every window and builder: CNPJ/CPF formatting and
// validation, character clean-up for electronic documents, version strings.

#include <QString>

namespace Func {

// The digits 0-9 of `texto`, in order.
QString SomenteDigitos(const QString& texto);
// 99.999.999/9999-99 from the digits of `texto` (padded left with zeros to 14,
// extra digits dropped); "" when `texto` has fewer than 12 characters.
QString FormataCNPJ(const QString& texto);
// 999.999.999-99 from the digits (padded to 11); "" below 10 characters.
QString FormataCPF(const QString& texto);
// Up to 11 digits as a CPF, more as a CNPJ.
QString FormataCNPJ_CPF(const QString& texto);
// True when the digits form a CPF (11) or CNPJ (14) with correct check digits.
bool ValidaCPFCNPJ(const QString& texto);

// Removes . - / ) ( ,
QString EliminaCaracter(const QString& texto);
// Removes . - , / :
QString RetiraCaracter(const QString& texto);
// Puts `preenchimento` in front of `valor` until it reaches `tamanho`.
QString FormataStringD(const QString& valor, int tamanho, const QString& preenchimento);

// "%d.%d.%d.%d" version stamped into an executable of ours, "" when the file
// carries no version (or cannot be read).
QString VersaoExe(const QString& caminhoExecutavel);
// Version of the program being built, in the same form.
QString VersaoPrograma();

} // namespace Func

namespace Ubibli1 {

// After EliminaCaracter: 11 characters as 999.999.999-99, 14 as
// 99.999.999/9999-99, anything else "".
QString FormataCNPJ(const QString& texto);
QString VersaoExe(const QString& caminhoExecutavel);

} // namespace Ubibli1
