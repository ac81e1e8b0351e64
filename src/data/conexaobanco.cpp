#include "data/conexaobanco.h"

#include "data/dataerror.h"

#include <QSqlError>

QString ConexaoBanco::stringConexao() const
{
    return (servidor + u':' + caminhoBanco).trimmed();
}

QString ConexaoBanco::nomeBanco() const
{
    if (servidor.trimmed().isEmpty() && !caminhoBanco.trimmed().isEmpty())
        return caminhoBanco.trimmed();
    return stringConexao();
}

QSqlDatabase abreConexao(const QString& nome, const ConexaoBanco& conexao)
{
    fechaConexao(nome);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
    if (!db.isValid())
        throw DataError(QStringLiteral("O driver Firebird do Qt (QIBASE) não está instalado. "
                                       "Execute scripts/setup para instalá-lo."));
    db.setDatabaseName(conexao.nomeBanco());
    db.setUserName(conexao.usuario);
    db.setPassword(conexao.senha);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        const QString motivo = db.lastError().text();
        throw DataError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                            .arg(conexao.stringConexao(), motivo));
    }
    return db;
}

void fechaConexao(const QString& nome)
{
    if (!QSqlDatabase::contains(nome))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(nome, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}
