/*
 * Drives the transaction of one named connection, looked up again on each call; m_ativa decides
 * whether confirma and desfaz do anything.
 */
#include "data/transacao.h"

#include "data/dataerror.h"

#include <QSqlError>

Transacao::Transacao(QString nomeConexao)
    : m_nomeConexao(std::move(nomeConexao))
{
}

QSqlDatabase Transacao::db() const
{
    // The false keeps the look-up from opening a closed connection.
    return QSqlDatabase::database(m_nomeConexao, false);
}

void Transacao::inicia()
{
    QSqlDatabase banco = db();
    if (!banco.transaction())
        throw DataError(QStringLiteral("Não foi possível iniciar a transação: %1").arg(banco.lastError().text()));
    m_ativa = true;
}

void Transacao::confirma()
{
    if (!m_ativa)
        return;
    QSqlDatabase banco = db();
    if (!banco.commit())
        throw DataError(QStringLiteral("Não foi possível confirmar a transação: %1").arg(banco.lastError().text()));
    // Reached only after a successful commit, so desfaz can still roll back a failed one.
    m_ativa = false;
}

void Transacao::desfaz()
{
    if (!m_ativa)
        return;
    db().rollback();
    m_ativa = false;
}

void Transacao::reinicia()
{
    confirma();
    inicia();
}
