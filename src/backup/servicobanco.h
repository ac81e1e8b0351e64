#pragma once
// The database server's backup and restore services, through the service
// manager of the Firebird client library. No windows and no Qt SQL
// connection, so it runs on a worker thread while the window keeps painting.

#include "data/conexaobanco.h"

#include <QString>

#include <functional>

namespace ServicoBanco {

// One line of the service's verbose output, as it comes.
using Linha = std::function<void(const QString&)>;

// The service manager for `servidor`: the local embedded one ("service_mgr")
// when no server is set, else "host:service_mgr" ("host/port" kept).
QString Gerenciador(const QString& servidor);

// Full backup of `conexao.caminhoBanco` into `arquivoBackup` (a path on the
// database server), verbose, without garbage collection. Throws DataError
// with the server's reason (never the password).
void Backup(const ConexaoBanco& conexao, const QString& arquivoBackup, const Linha& linha);

// Restores `arquivoBackup` into `conexao.caminhoBanco`, replacing the
// database (created when missing), verbose. Throws DataError; the server
// refuses while anyone is still attached to the database. The server drops
// the database it replaces before it reads the backup: a backup is first
// restored into `BancoDeVerificacao`.
void Restaura(const ConexaoBanco& conexao, const QString& arquivoBackup, const Linha& linha);

// A scratch database beside the database, on the same server, where a
// backup proves that it restores completely before it replaces anything.
ConexaoBanco BancoDeVerificacao(const ConexaoBanco& conexao);

// Drops the database of `conexao`. Throws DataError.
void Apaga(const ConexaoBanco& conexao);

} // namespace ServicoBanco
