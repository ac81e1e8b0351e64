/*
 * Runs one statement and returns the executed query, still before its first row, so callers start
 * with next().
 */
#include "data/execucaosql.h"

#include "data/dataerror.h"

#include <QSqlError>

QSqlQuery ExecutaSql(const QSqlDatabase& banco, const QString& sql, const QVariantList& valores,
                     const QString& prefixo, bool numericoComoTexto)
{
    QSqlQuery q(banco);
    if (numericoComoTexto)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (int i = 0; ok && i < valores.size(); ++i)
        q.bindValue(i, valores[i]);
    // A failed prepare skips exec(), so lastError() still holds its reason.
    if (!ok || !q.exec())
        throw DataError(prefixo + q.lastError().text());
    return q;
}
