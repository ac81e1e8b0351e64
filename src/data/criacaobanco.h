#pragma once
// Creation of a new Obrantel database: the empty file through the Firebird
// client library, then the structure script (and the demo data on request).

#include "data/conexaobanco.h"

#include <QString>
#include <QStringList>

namespace CriacaoBanco {

// Creates an empty UTF8 database, dialect 3. Refuses an existing local file.
// Throws DataError.
void criaArquivo(const ConexaoBanco& conexao);

// Runs a script on an open connection; throws DataError listing the failing
// statements (line and server message) when any fails.
void aplicaScript(QSqlDatabase db, const QString& script, const QString& nomeScript);

// New database with the whole structure; with `demo` also the demo company,
// user and reference rows. A local one is built under a temporary name in
// its folder and renamed when complete; a database left half built is removed.
void criaBanco(const ConexaoBanco& conexao, bool demo);

QString scriptEstrutura();
QString scriptDemo();

} // namespace CriacaoBanco
