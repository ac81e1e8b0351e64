#pragma once
// Display formats of report fields, written the way template authors know
// them: "#,##0.00" for numbers, "dd/mm/yyyy hh:nn" for dates.

#include "common/decimal.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace Formatacao {

// Number with Brazilian separators. In `formato`: "0" a digit always shown,
// "#" a digit shown when needed, "," anywhere before the decimal point turns
// thousands separators on, "." the decimal point; other characters before or
// after the pattern are printed as they are. Empty format: shortest form.
// Rounding is the decimal type's, half away from zero.
QString Numero(const Decimal& valor, const QString& formato);

// dd, d, mm (month), m, yyyy, yy, hh, h, nn (minutes), n, ss, s, zzz; other
// characters are printed as they are. Empty format: "dd/mm/yyyy hh:nn:ss".
QString DataHora(const QDateTime& valor, const QString& formato);

// A field value as printed: numbers and dates through the format, bytes as
// UTF-8 text, null as "".
QString Valor(const QVariant& valor, const QString& formato);

} // namespace Formatacao
