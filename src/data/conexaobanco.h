#pragma once

#include <QSqlDatabase>
#include <QString>

// Where the database is: "SERVIDOR" and "CaminhoBanco" of the local configuration.
struct ConexaoBanco
{
    QString servidor;     // host, host/port, or empty for the embedded engine
    QString caminhoBanco; // database file (on the server, or local when embedded)
    QString usuario = QStringLiteral("SYSDBA");
    QString senha;

    // SERVIDOR + ":" + CaminhoBanco, trimmed: the Firebird form host:path.
    QString stringConexao() const;
    // What the client library is given: the file alone for the embedded
    // engine (no server, a path given), the connection string otherwise.
    QString nomeBanco() const;
};

// Opens a Qt connection named `nome` (replacing one of that name). Throws
// DataError with the connection string and the server's reason on failure.
QSqlDatabase abreConexao(const QString& nome, const ConexaoBanco& conexao);
// Closes and forgets the connection.
void fechaConexao(const QString& nome);
