#pragma once
// Pieces shared by the search boxes of the register and consult windows.

#include <QMetaType>
#include <QString>

class QLineEdit;

// Whatever is typed or pasted into `campo` becomes upper case.
void forcaMaiusculas(QLineEdit* campo);

// "<coluna> LIKE ?" for a column of any type, comparing without regard to
// letter case: text columns go through UPPER (bind an upper-case pattern),
// other types are cast to text first. `coluna` must be a plain identifier,
// optionally qualified by a table alias ("C.NOME_CLI").
QString condicaoLike(const QString& coluna, QMetaType tipo);

// "%texto%", or "%" for an empty text.
QString padraoContem(const QString& texto);
