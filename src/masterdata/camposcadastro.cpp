/*
 * Builds the input widgets, blue labels and save checks that the register forms share. Widgets are
 * created under the parent they are given, so Qt deletes them with it. The input rules limit what
 * can be typed, while vazio and normalizaQuantidade look at the dataset's current record when a
 * form is about to save, and report through recusa or a plain result.
 */
#include "masterdata/camposcadastro.h"

#include "common/decimal.h"
#include "data/dataset.h"
#include "data/interfaceusuario.h"
#include "registro/camposbusca.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

const QStringList& siglasUF()
{
    static const QStringList siglas{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                    "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                    "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    return siglas;
}

QLabel* notaObrigatorios(QWidget* pai)
{
    return rotuloObrigatorio(QStringLiteral("Os campos destacados em cor Azul são de preenchimento obrigatórios"), pai);
}

QLabel* rotuloObrigatorio(const QString& texto, QWidget* pai)
{
    auto* rotulo = new QLabel(texto, pai);
    rotulo->setStyleSheet(QStringLiteral("color: blue;"));
    return rotulo;
}

QComboBox* escolha(QWidget* pai, const QList<QPair<QString, int>>& opcoes)
{
    auto* campo = new QComboBox(pai);
    // The code goes in as item data beside the text, so it does not depend on the entry's
    // position; escolhaUF adds texts alone.
    for (const auto& [texto, codigo] : opcoes)
        campo->addItem(texto, codigo);
    return campo;
}

QComboBox* escolhaUF(QWidget* pai)
{
    auto* campo = new QComboBox(pai);
    campo->addItems(siglasUF());
    return campo;
}

QLineEdit* campoTexto(QWidget* pai, int tamanho)
{
    auto* campo = new QLineEdit(pai);
    forcaMaiusculas(campo);
    campo->setMaxLength(tamanho);
    return campo;
}

void somenteDigitos(QLineEdit* campo, int digitos)
{
    campo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digitos)), campo));
    // A validator does not check text set from code, but the maximum length cuts that too.
    campo->setMaxLength(digitos);
}

void campoQuantidade(QLineEdit* campo)
{
    // "1500," and ",5" both match, and so does a lone separator, so normalizaQuantidade still has
    // to parse the text at save time.
    campo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,12}([.,]\\d{0,4})?")), campo));
    campo->setAlignment(Qt::AlignRight);
}

bool recusa(const QString& texto, QWidget* campo)
{
    KDialog(texto, QStringLiteral("MDF-e"), QStringLiteral("INFO"));
    if (campo)
        campo->setFocus();
    return false;
}

bool vazio(const Dataset& dados, const QString& campo)
{
    const QVariant v = dados.valor(campo);
    return v.isNull() || v.toString().trimmed().isEmpty();
}

bool normalizaQuantidade(Dataset& dados, const QString& campo, QLineEdit* edt, const QString& rotulo)
{
    const QVariant v = dados.valor(campo);
    // Anything but a string, an invalid variant included, was not typed here and passes unchanged.
    if (v.typeId() != QMetaType::QString)
        return true;
    const std::optional<Decimal> numero = Decimal::Ler(v.toString());
    if (!numero)
        return recusa(QStringLiteral("O valor de \"%1\" não é um número válido.\rDigite só números, com vírgula "
                                     "antes das casas decimais (por exemplo 1500,5).").arg(rotulo),
                      edt);
    dados.defineValor(campo, numero->ParaBanco());
    return true;
}
