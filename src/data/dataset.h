#pragma once
// The rows of one query over one table, kept in memory, with a current row and
// the browse / insert / edit states. posta() writes the current row back to its
// table with bound statements; it is the one "save this row" of the program.

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Transacao;

class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class Estado { Fechado, Navegando, Inserindo, Editando };
    Q_ENUM(Estado)

    explicit Dataset(QObject* parent = nullptr);

    // Where it reads and writes. With a connection (Conec, autocommit) each
    // write is committed at once. With a transaction, a write joins it when it
    // is active (its owner commits) or runs in a transaction of its own.
    void defineConexao(const QSqlDatabase& banco);
    void defineTransacao(Transacao* transacao);
    // The table posta() and exclui() write to, and the columns that identify a row.
    void defineTabela(const QString& tabela, const QStringList& chaves);
    QString tabela() const { return m_tabela; }
    QStringList chaves() const { return m_chaves; }

    // Runs the query (values bound in order) and loads all its rows; the
    // first becomes current. Pending changes are dropped.
    void abre(const QString& sql, const QVariantList& parametros = {});
    void fecha();
    // Runs the last query again, keeping the current row by its key when it
    // is still there.
    void atualiza();
    QString sql() const { return m_sql; }

    Estado estado() const { return m_estado; }
    bool ativo() const { return m_estado != Estado::Fechado; }
    bool editando() const { return m_estado == Estado::Inserindo || m_estado == Estado::Editando; }

    int quantidade() const { return int(m_linhas.size()); }
    bool vazio() const { return m_linhas.isEmpty(); }
    // Index of the current row, -1 when there is none (and while inserting,
    // the row that was current before).
    int posicao() const { return m_posicao; }
    // Moves to row `linha` (clamped); refused while inserting or editing.
    void vaiPara(int linha);
    QSqlRecord linha(int indice) const { return m_linhas.value(indice); }
    // The current row as shown: the edit buffer while inserting or editing.
    QSqlRecord registro() const;
    // Fields of the query (empty record when never opened).
    QSqlRecord estrutura() const { return m_estrutura; }
    bool temCampo(const QString& campo) const { return m_estrutura.indexOf(campo) >= 0; }

    QVariant valor(const QString& campo) const;
    // Only while inserting or editing; throws DataError for an unknown field.
    void defineValor(const QString& campo, const QVariant& valor);

    // Each returns false when nothing was done (a hook refused, nothing to
    // post or delete) and throws DataError when the database refuses (the
    // state and the values typed are kept).
    bool insere();
    bool edita();
    bool posta();
    void cancela();
    bool exclui(); // while inserting: discards the new row

    // Makes the first row whose `coluna` begins with `prefixo` current;
    // false (no move) when there is none.
    bool localiza(const QString& coluna, const QString& prefixo, bool ignoraCaixa = true);
    // Rows kept when loading; setting it on an open dataset re-reads.
    void defineFiltroLocal(std::function<bool(const QSqlRecord&)> filtro);

    // Hooks. The "antes" ones may return false to stop silently or throw
    // DataError to stop with a message.
    std::function<bool()> antesInserir, antesEditar, antesPostar, antesExcluir;
    std::function<void()> aoNovoRegistro; // defaults of a new row (defineValor)
    std::function<void()> aposPostar;

signals:
    void estadoMudou(Dataset::Estado estado);
    // Another row became current, or the current row's values changed as a whole.
    void registroMudou(int posicao);
    void campoMudou(const QString& campo);
    // Rows were loaded, added or removed.
    void linhasMudaram();

private:
    QSqlDatabase banco() const;
    QStringList colunasTabela() const;
    QVariantList valoresChave(const QSqlRecord& r) const;
    int procuraChave(const QVariantList& chave) const;
    QSqlRecord grava();
    int executa(const QString& sql, const QVariantList& valores, QSqlRecord* retorno = nullptr);
    void carrega();
    void mudaEstado(Estado estado);
    void mostraLinhas(int posicao, Estado estado);

    QSqlDatabase m_banco;
    Transacao* m_transacao = nullptr;
    QString m_tabela;
    QStringList m_chaves;
    QString m_sql;
    QVariantList m_parametros;
    std::function<bool(const QSqlRecord&)> m_filtro;

    Estado m_estado = Estado::Fechado;
    QSqlRecord m_estrutura;
    QList<QSqlRecord> m_linhas;
    int m_posicao = -1;
    QSqlRecord m_buffer; // the row being inserted or edited
};
