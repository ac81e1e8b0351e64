/*
 * Loads the result of a query into memory and lets one row at a time be browsed, inserted, edited
 * or deleted, writing each change back to a single table. Rows live in m_linhas, while the row
 * being typed lives apart in m_buffer until posta hands it to grava and then stores the result in
 * the list. Statements that write go through executa, which decides whether they need a
 * transaction of their own. The database is written first and memory afterwards, so a refused
 * statement leaves rows, buffer and state as they were. A connection or transaction must be set
 * before abre, and defineTabela before posting or deleting.
 */
#include "data/dataset.h"

#include "data/dataerror.h"
#include "data/identificadorsql.h"
#include "data/transacao.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>

namespace {

QString placeholders(qsizetype n)
{
    QStringList marcas;
    for (qsizetype i = 0; i < n; ++i)
        marcas << QStringLiteral("?");
    return marcas.join(QStringLiteral(", "));
}

DataError erroBanco(const QSqlQuery& q)
{
    return DataError(QStringLiteral("Erro no banco de dados: %1").arg(q.lastError().text()));
}

} // namespace

Dataset::Dataset(QObject* parent)
    : QObject(parent)
{
}

// Also drops any transaction set earlier, so when both are used defineTransacao must come second.
void Dataset::defineConexao(const QSqlDatabase& banco)
{
    m_banco = banco;
    m_transacao = nullptr;
}

void Dataset::defineTransacao(Transacao* transacao)
{
    m_transacao = transacao;
}

// The names are checked before being stored because they are later joined into SQL text, where
// identifiers cannot be bound like values.
void Dataset::defineTabela(const QString& tabela, const QStringList& chaves)
{
    exigeIdentificador(tabela);
    for (const QString& chave : chaves)
        exigeIdentificador(chave);
    m_tabela = tabela;
    m_chaves = chaves;
}

QSqlDatabase Dataset::banco() const
{
    return m_transacao ? m_transacao->db() : m_banco;
}

void Dataset::abre(const QString& sql, const QVariantList& parametros)
{
    m_sql = sql;
    m_parametros = parametros;
    carrega();
    // An empty result still counts as open, with position -1, so insere works on it.
    mostraLinhas(m_linhas.isEmpty() ? -1 : 0, Estado::Navegando);
}

void Dataset::fecha()
{
    // m_estrutura is kept, so temCampo still answers for the last query after closing.
    m_linhas.clear();
    m_buffer = {};
    mostraLinhas(-1, Estado::Fechado);
}

// After the rows were replaced: the state first, so that listeners of the
// row signals already see the new one.
void Dataset::mostraLinhas(int posicao, Estado estado)
{
    const bool mudou = m_estado != estado;
    m_posicao = posicao;
    m_estado = estado;
    emit linhasMudaram();
    emit registroMudou(m_posicao);
    if (mudou)
        emit estadoMudou(m_estado);
}

void Dataset::atualiza()
{
    if (!ativo())
        return;
    // The key must be read before carrega replaces the rows. An edit in progress is dropped by the
    // reload.
    const QVariantList chave = m_posicao >= 0 ? valoresChave(m_linhas[m_posicao]) : QVariantList();
    const int anterior = m_posicao;
    carrega();
    const int achada = procuraChave(chave);
    // If the row is gone, the same index is kept within the new range: at index 4 with four rows
    // left, row 3 becomes current. Coming from -1, the next test selects row 0 if rows have
    // appeared.
    int posicao = achada >= 0 ? achada : std::min(anterior, quantidade() - 1);
    if (posicao < 0 && !m_linhas.isEmpty())
        posicao = 0;
    mostraLinhas(posicao, Estado::Navegando);
}

// Reads every row of the query; on failure nothing changes.
void Dataset::carrega()
{
    QSqlQuery q(banco());
    q.setForwardOnly(true);
    if (!q.prepare(m_sql))
        throw erroBanco(q);
    for (int i = 0; i < m_parametros.size(); ++i)
        q.bindValue(i, m_parametros[i]);
    if (!q.exec())
        throw erroBanco(q);
    QList<QSqlRecord> linhas;
    while (q.next()) {
        const QSqlRecord r = q.record();
        if (!m_filtro || m_filtro(r))
            linhas.append(r);
    }
    // The fields come from the query itself, so they are known even when it returns no rows. With
    // the values cleared, this is the blank row that insere copies.
    QSqlRecord estrutura = q.record();
    estrutura.clearValues();
    q.finish();
    m_estrutura = estrutura;
    m_linhas = linhas;
    m_buffer = {};
}

void Dataset::mudaEstado(Estado estado)
{
    if (m_estado == estado)
        return;
    m_estado = estado;
    emit estadoMudou(estado);
}

void Dataset::vaiPara(int linha)
{
    if (editando() || m_linhas.isEmpty())
        return;
    linha = std::clamp(linha, 0, quantidade() - 1);
    if (linha == m_posicao)
        return;
    m_posicao = linha;
    emit registroMudou(m_posicao);
}

QSqlRecord Dataset::registro() const
{
    // With position -1, value() gives an empty record instead of failing.
    return editando() ? m_buffer : m_linhas.value(m_posicao);
}

QVariant Dataset::valor(const QString& campo) const
{
    // Before the first abre there are no fields to check against, so the result is an invalid
    // QVariant. Once opened, an unknown name throws, while a known field with no current row still
    // gives an invalid value.
    if (!m_estrutura.isEmpty() && !temCampo(campo))
        throw DataError(QStringLiteral("Campo inexistente: %1").arg(campo));
    const QSqlRecord r = registro();
    const int i = r.indexOf(campo);
    return i < 0 ? QVariant() : r.value(i);
}

void Dataset::defineValor(const QString& campo, const QVariant& valor)
{
    if (!editando())
        throw DataError(QStringLiteral("O registro não está em edição."));
    const int i = m_buffer.indexOf(campo);
    if (i < 0)
        throw DataError(QStringLiteral("Campo inexistente: %1").arg(campo));
    m_buffer.setValue(i, valor);
    // The lookup ignores case, so the signal carries the name as the query spells it.
    emit campoMudou(m_buffer.fieldName(i));
}

bool Dataset::insere()
{
    if (!ativo())
        throw DataError(QStringLiteral("A consulta não está aberta."));
    // A pending edit is posted first; if that is refused, the insertion does not begin.
    if (editando() && !posta())
        return false;
    if (antesInserir && !antesInserir())
        return false;
    m_buffer = m_estrutura;
    // Set without a signal, since defineValor inside aoNovoRegistro demands an editing state. If
    // the hook throws, the state is put back and listeners never see the attempt.
    m_estado = Estado::Inserindo;
    try {
        if (aoNovoRegistro)
            aoNovoRegistro();
    } catch (...) {
        m_buffer = {};
        m_estado = Estado::Navegando;
        throw;
    }
    emit registroMudou(m_posicao);
    // Last, so that a listener may cancel at once.
    emit estadoMudou(m_estado);
    return true;
}

bool Dataset::edita()
{
    if (editando())
        return true;
    if (m_estado != Estado::Navegando || m_posicao < 0)
        throw DataError(QStringLiteral("Não há registro para alterar."));
    if (antesEditar && !antesEditar())
        return false;
    // Filled before the state changes, because listeners of estadoMudou may read registro() at
    // once.
    m_buffer = m_linhas[m_posicao];
    mudaEstado(Estado::Editando);
    return true;
}

bool Dataset::posta()
{
    if (!editando())
        return false;
    if (antesPostar && !antesPostar())
        return false;
    // If this throws, the buffer and state are untouched and the user can correct the values and
    // post again.
    const QSqlRecord gravado = grava();
    if (m_estado == Estado::Inserindo) {
        // The new row goes to the end whatever the query's order or the local filter; atualiza
        // puts both back in force.
        m_linhas.append(gravado);
        m_posicao = quantidade() - 1;
    } else {
        m_linhas[m_posicao] = gravado;
    }
    m_buffer = {};
    mostraLinhas(m_posicao, Estado::Navegando);
    if (aposPostar)
        aposPostar();
    return true;
}

void Dataset::cancela()
{
    if (!editando())
        return;
    m_buffer = {};
    m_estado = Estado::Navegando;
    // m_posicao did not move during the edit, so this shows the stored row again.
    emit registroMudou(m_posicao);
    emit estadoMudou(m_estado);
}

bool Dataset::exclui()
{
    if (m_estado == Estado::Inserindo) {
        cancela();
        return true;
    }
    if (!ativo() || m_posicao < 0)
        return false;
    if (antesExcluir && !antesExcluir())
        return false;
    // The key comes from the stored row, so a key column being edited does not change which row is
    // deleted.
    const QVariantList chave = valoresChave(m_linhas[m_posicao]);
    QStringList condicoes;
    for (const QString& coluna : m_chaves)
        condicoes << coluna + QStringLiteral(" = ?");
    executa(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_tabela, condicoes.join(QStringLiteral(" AND "))), chave);
    m_linhas.removeAt(m_posicao);
    m_buffer = {};
    // Deleting index 4 of five rows selects 3; deleting the only row gives -1.
    mostraLinhas(std::min(m_posicao, quantidade() - 1), Estado::Navegando);
    return true;
}

bool Dataset::localiza(const QString& coluna, const QString& prefixo, bool ignoraCaixa)
{
    if (editando() || !temCampo(coluna))
        return false;
    const Qt::CaseSensitivity caixa = ignoraCaixa ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 0; i < quantidade(); ++i)
        if (m_linhas[i].value(coluna).toString().startsWith(prefixo, caixa)) {
            vaiPara(i);
            return true;
        }
    return false;
}

void Dataset::defineFiltroLocal(std::function<bool(const QSqlRecord&)> filtro)
{
    m_filtro = std::move(filtro);
    // On a closed dataset this does nothing and the filter waits for the next abre.
    atualiza();
}

// Columns of the table that the query also has: the ones a post may write.
QStringList Dataset::colunasTabela() const
{
    if (m_tabela.isEmpty())
        throw DataError(QStringLiteral("A consulta não tem tabela para gravar."));
    const QSqlRecord tabela = banco().record(m_tabela);
    if (tabela.isEmpty())
        throw DataError(QStringLiteral("Tabela não encontrada: %1").arg(m_tabela));
    QStringList colunas;
    for (int i = 0; i < tabela.count(); ++i)
        if (temCampo(tabela.fieldName(i)))
            colunas << tabela.fieldName(i);
    return colunas;
}

QVariantList Dataset::valoresChave(const QSqlRecord& r) const
{
    QVariantList valores;
    for (const QString& coluna : m_chaves)
        valores << r.value(coluna);
    return valores;
}

int Dataset::procuraChave(const QVariantList& chave) const
{
    // Without this test, a dataset with no key columns would match its first row, since two empty
    // lists are equal.
    if (chave.isEmpty())
        return -1;
    for (int i = 0; i < quantidade(); ++i)
        if (valoresChave(m_linhas[i]) == chave)
            return i;
    return -1;
}

// INSERT of the filled columns (the database fills the others, codes from
// triggers included, and returns them) or UPDATE of the changed ones. Returns
// the row as stored.
QSqlRecord Dataset::grava()
{
    const QStringList colunas = colunasTabela();
    // Starts from the buffer so that columns from joins, which are not written, keep their values
    // in memory.
    QSqlRecord gravado = m_buffer;
    if (m_estado == Estado::Inserindo) {
        QStringList preenchidas;
        QVariantList valores;
        for (const QString& coluna : colunas)
            if (!m_buffer.isNull(coluna)) {
                // Null columns are left out so that defaults and triggers can act. With columns
                // COD and NOME and only NOME filled, the statement is INSERT INTO T (NOME) VALUES
                // (?) RETURNING COD, NOME.
                preenchidas << coluna;
                valores << m_buffer.value(coluna);
            }
        const QString destino = preenchidas.isEmpty()
                                    ? QStringLiteral("DEFAULT VALUES")
                                    : QStringLiteral("(%1) VALUES (%2)")
                                          .arg(preenchidas.join(QStringLiteral(", ")), placeholders(preenchidas.size()));
        QSqlRecord retorno;
        executa(QStringLiteral("INSERT INTO %1 %2 RETURNING %3")
                    .arg(m_tabela, destino, colunas.join(QStringLiteral(", "))),
                valores, &retorno);
        for (int i = 0; i < retorno.count(); ++i)
            gravado.setValue(retorno.fieldName(i), retorno.value(i));
        return gravado;
    }

    if (m_chaves.isEmpty())
        throw DataError(QStringLiteral("A tabela %1 não tem chave para gravar.").arg(m_tabela));
    const QSqlRecord original = m_linhas[m_posicao];
    QStringList atribuicoes;
    QVariantList valores;
    for (const QString& coluna : colunas)
        if (m_buffer.value(coluna) != original.value(coluna)) {
            // Writing only what changed leaves other users' changes to the remaining columns in
            // place.
            atribuicoes << coluna + QStringLiteral(" = ?");
            valores << m_buffer.value(coluna);
        }
    if (atribuicoes.isEmpty())
        return gravado;
    QStringList condicoes;
    for (const QString& coluna : m_chaves)
        condicoes << coluna + QStringLiteral(" = ?");
    // The original key finds the row even when the edit changes a key column. It is added last
    // because the WHERE placeholders follow those of SET.
    valores << valoresChave(original);
    const int afetadas = executa(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                     .arg(m_tabela, atribuicoes.join(QStringLiteral(", ")),
                                          condicoes.join(QStringLiteral(" AND "))),
                                 valores);
    if (afetadas == 0)
        throw DataError(QStringLiteral("O registro não foi encontrado na tabela %1; "
                                       "ele pode ter sido excluído por outro usuário.").arg(m_tabela));
    return gravado;
}

int Dataset::executa(const QString& sql, const QVariantList& valores, QSqlRecord* retorno)
{
    // A transaction already active belongs to the caller: the statement joins it, and neither
    // commit nor rollback happens here. Without a transaction object, the connection's own commit
    // mode applies.
    const bool transacaoPropria = m_transacao && !m_transacao->ativa();
    if (transacaoPropria)
        m_transacao->inicia();
    try {
        QSqlQuery q(banco());
        if (!q.prepare(sql))
            throw erroBanco(q);
        for (int i = 0; i < valores.size(); ++i)
            q.bindValue(i, valores[i]);
        if (!q.exec())
            throw erroBanco(q);
        if (retorno && q.next())
            *retorno = q.record();
        // Read before finish() releases the result.
        const int afetadas = q.numRowsAffected();
        q.finish();
        if (transacaoPropria)
            m_transacao->confirma();
        return afetadas;
    } catch (...) {
        if (transacaoPropria)
            m_transacao->desfaz();
        throw;
    }
}
