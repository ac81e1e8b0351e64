/*
 * Tests names before they go into SQL text; exigeIdentificador hands back the very reference it
 * was given, so the result lives only as long as the caller's string.
 */
#include "data/identificadorsql.h"

#include "data/dataerror.h"

bool identificadorSimples(const QString& nome)
{
    if (nome.isEmpty() || nome.size() > 63 || nome.front().isDigit())
        return false;
    for (QChar c : nome) {
        // ASCII ranges on purpose: QChar::isLetter would also let accented letters through.
        const bool letra = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool digito = c >= u'0' && c <= u'9';
        if (!letra && !digito && c != u'_' && c != u'$')
            return false;
    }
    return true;
}

const QString& exigeIdentificador(const QString& nome)
{
    if (!identificadorSimples(nome))
        throw DataError(QStringLiteral("Nome de tabela ou coluna inválido: \"%1\". "
                                       "Use apenas letras, números, \"_\" e \"$\".").arg(nome));
    return nome;
}
