#pragma once
// Pieces the vehicle, employee and CFOP registers share: the state list, the
// note on required fields, input rules of number fields and the check message.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class Dataset;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// The 27 state abbreviations, in alphabetical order.
const QStringList& siglasUF();

// "Os campos destacados em cor Azul são de preenchimento obrigatórios".
QLabel* notaObrigatorios(QWidget* pai);
// A label drawn in blue: its field must be filled.
QLabel* rotuloObrigatorio(const QString& texto, QWidget* pai);

// Drop-down of fixed choices, each storing its code.
QComboBox* escolha(QWidget* pai, const QList<QPair<QString, int>>& opcoes);
QComboBox* escolhaUF(QWidget* pai);

// A text field of the registers: upper case, at most `tamanho` characters.
QLineEdit* campoTexto(QWidget* pai, int tamanho);
// Only digits can be typed, at most `digitos` of them.
void somenteDigitos(QLineEdit* campo, int digitos);
// A quantity: digits with "," or "." and up to four decimals.
void campoQuantidade(QLineEdit* campo);

// The check message of these registers (title "MDF-e", kind "INFO"), with the
// focus moved to the field to fill; always false, to stop the save.
bool recusa(const QString& texto, QWidget* campo);

// True when the field is NULL or holds only blanks.
bool vazio(const Dataset& dados, const QString& campo);

// A quantity typed into `campo` is stored as its exact decimal text ("1500,5"
// becomes "1500.5"); values read from the database are left as read. False
// (with a message naming the field) when the text is no number.
bool normalizaQuantidade(Dataset& dados, const QString& campo, QLineEdit* edt, const QString& rotulo);
