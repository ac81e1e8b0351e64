/*
 * Cuts a script into statements in one pass over its characters, then runs them in order on the
 * given connection. Text gathers in a buffer that is closed at each terminator; SET TERM and
 * client-only statements are consumed there and never reach the database.
 */
#include "data/scriptrunner.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

bool soCliente(const QString& sql)
{
    // The whole statement has to match, so "COMMIT RETAIN" is not skipped. The dot also matches
    // line breaks, which catches a SET spread over several lines.
    static const QRegularExpression cliente(
        QStringLiteral("^(COMMIT(\\s+WORK)?|SET\\s+(NAMES|SQL\\s+DIALECT|AUTODDL)\\b.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return cliente.match(sql).hasMatch();
}

} // namespace

QList<ComandoScript> ScriptRunner::separa(const QString& script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<ComandoScript> comandos;
    QString terminador = QStringLiteral(";");
    QString atual;
    int linha = 1;
    int linhaInicio = 0;
    const qsizetype n = script.size();

    auto fecha = [&] {
        const QString sql = atual.trimmed();
        // Buffer and start line are reset before the empty check, so two terminators in a row add
        // nothing.
        atual.clear();
        const int inicio = linhaInicio;
        linhaInicio = 0;
        if (sql.isEmpty())
            return;
        const auto m = setTerm.match(sql);
        // "SET TERM ^ ;" arrives here as "SET TERM ^", its old terminator already cut off; from
        // then on "^" ends a statement.
        if (m.hasMatch())
            terminador = m.captured(1);
        else if (!soCliente(sql))
            comandos.append({sql, inicio});
    };

    for (qsizetype i = 0; i < n;) {
        const QChar c = script[i];
        if (c == u'-' && i + 1 < n && script[i + 1] == u'-') { // line comment
            // Stops at the line break without consuming it, so the main loop still counts the line
            // and keeps the words apart.
            while (i < n && script[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && script[i + 1] == u'*') { // block comment
            const qsizetype fim = script.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed comment swallows the rest of the script.
            const qsizetype ate = fim < 0 ? n : fim + 2;
            linha += int(QStringView(script).mid(i, ate - i).count(u'\n'));
            atual += u' ';
            i = ate;
            continue;
        }
        if (!c.isSpace() && linhaInicio == 0)
            linhaInicio = linha;
        // Quoted text is copied whole, so a terminator or "--" inside it has no effect.
        if (c == u'\'' || c == u'"') { // literal or quoted name, doubled quote escapes
            qsizetype j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    if (j + 1 < n && script[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            const qsizetype ate = qMin(j + 1, n);
            const QStringView trecho = QStringView(script).mid(i, ate - i);
            linha += int(trecho.count(u'\n'));
            atual += trecho;
            i = ate;
            continue;
        }
        if (QStringView(script).mid(i).startsWith(terminador)) {
            fecha();
            i += terminador.size();
            continue;
        }
        if (c == u'\n')
            ++linha;
        atual += c;
        ++i;
    }
    // The last statement needs no terminator.
    fecha();
    return comandos;
}

int ScriptRunner::executa(QSqlDatabase db, const QString& script, const TrataErro& trataErro)
{
    int falhas = 0;
    for (const ComandoScript& comando : separa(script)) {
        QSqlQuery q(db);
        if (!q.exec(comando.sql)) {
            ++falhas;
            // Called without a check, so trataErro must hold a function.
            trataErro(comando, q.lastError().text());
        }
    }
    return falhas;
}
