/*
 * Prepares a search in two separate parts: the column name is checked and written into the SQL
 * text, while the typed text becomes a pattern to bind as a parameter.
 */
#include "registro/camposbusca.h"

#include "data/identificadorsql.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class ValidadorMaiusculas : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& texto, int&) const override
    {
        texto = texto.toUpper();
        return Acceptable;
    }
};

} // namespace

void forcaMaiusculas(QLineEdit* campo)
{
    campo->setValidator(new ValidadorMaiusculas(campo));
}

QString condicaoLike(const QString& coluna, QMetaType tipo)
{
    for (const QString& parte : coluna.split(u'.'))
        exigeIdentificador(parte);
    // An invalid type counts as text, so a column of unknown type still gets the UPPER comparison.
    const bool texto = tipo.id() == QMetaType::QString || !tipo.isValid();
    return texto ? QStringLiteral("UPPER(%1) LIKE ?").arg(coluna)
                 : QStringLiteral("CAST(%1 AS VARCHAR(40)) LIKE ?").arg(coluna);
}

QString padraoContem(const QString& texto)
{
    return texto.isEmpty() ? QStringLiteral("%") : u'%' + texto + u'%';
}
