#pragma once
// One bound statement: prepared, its values bound in order, run forward-only.
// A failure throws DataError with `prefixo` before the driver's text. With
// `numericoComoTexto` NUMERIC columns come back exact, as text (Decimal::DoBanco).

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

QSqlQuery ExecutaSql(const QSqlDatabase& banco, const QString& sql, const QVariantList& valores = {},
                     const QString& prefixo = {}, bool numericoComoTexto = false);
