#pragma once
// Runs a structure script statement by statement, the way isql does: SET TERM
// changes the terminator, comments are dropped, client-only statements
// (COMMIT, SET NAMES, SET SQL DIALECT, SET AUTODDL) are skipped because every
// statement is committed on its own. A failing statement is reported to the
// error callback and the run goes on with the next one.

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

struct ComandoScript
{
    QString sql;
    int linha = 0; // line of the script where the statement starts
};

class ScriptRunner
{
public:
    using TrataErro = std::function<void(const ComandoScript& comando, const QString& erro)>;

    static QList<ComandoScript> separa(const QString& script);

    // Runs every statement on `db` (outside any explicit transaction); returns
    // the number of statements that failed.
    static int executa(QSqlDatabase db, const QString& script, const TrataErro& trataErro);
};
