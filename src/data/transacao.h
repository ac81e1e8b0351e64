#pragma once

#include <QSqlDatabase>
#include <QString>

// A named transaction of the data modules (TRPrinc, TRPrinc2, TRAux, a
// window's own): Qt has one transaction per connection, so each is a
// connection of its own to the same database.
class Transacao
{
public:
    Transacao() = default;
    explicit Transacao(QString nomeConexao);

    QSqlDatabase db() const;
    bool ativa() const { return m_ativa; }

    void inicia();           // throws DataError
    void confirma();         // commit; throws DataError
    void desfaz();           // rollback; never throws
    void reinicia();         // commit when active, then start again

private:
    QString m_nomeConexao;
    bool m_ativa = false;
};
