/*
 * Presents the rows of a Dataset as a flat table without keeping a copy: counts and values are
 * fetched from the dataset on demand. What a column shows is decided by colunas(), which the
 * counts, cells and titles go through, so a defined list and the fallback to the query's own
 * fields behave alike. A change of rows or columns resets the whole model, so attached views drop
 * their selection.
 */
#include "registro/modelodataset.h"

#include "data/dataset.h"

#include <QDate>
#include <QFont>
#include <QSqlRecord>

ModeloDataset::ModeloDataset(Dataset* dados, QObject* parent)
    : QAbstractTableModel(parent)
    , m_dados(dados)
{
    connect(m_dados, &Dataset::linhasMudaram, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

void ModeloDataset::defineColunas(const QList<ColunaGrade>& colunas)
{
    beginResetModel();
    m_colunas = colunas;
    endResetModel();
}

QList<ColunaGrade> ModeloDataset::colunas() const
{
    if (!m_colunas.isEmpty())
        return m_colunas;
    // Built anew on each call, so the fallback follows the dataset's present structure.
    QList<ColunaGrade> todas;
    const QSqlRecord estrutura = m_dados->estrutura();
    for (int i = 0; i < estrutura.count(); ++i)
        todas.append({estrutura.fieldName(i), estrutura.fieldName(i)});
    return todas;
}

int ModeloDataset::colunaDoCampo(const QString& campo) const
{
    const QList<ColunaGrade> lista = colunas();
    for (int i = 0; i < lista.size(); ++i)
        if (lista[i].campo.compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ModeloDataset::defineColunaDestaque(int coluna)
{
    m_destaque = coluna;
    // Covers the whole header because the old bold title changes too; max keeps the last section
    // at 0 when there are no columns.
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

int ModeloDataset::rowCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : m_dados->quantidade();
}

int ModeloDataset::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : int(colunas().size());
}

QVariant ModeloDataset::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || (papel != Qt::DisplayRole && papel != Qt::EditRole))
        return {};
    const QString campo = colunas().value(indice.column()).campo;
    const QVariant valor = m_dados->linha(indice.row()).value(campo);
    // Dates become text for display only, 2024-03-05 as 05/03/2024; EditRole still gets the QDate.
    if (papel == Qt::DisplayRole && valor.metaType().id() == QMetaType::QDate)
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return valor;
}

QVariant ModeloDataset::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao != Qt::Horizontal)
        return QAbstractTableModel::headerData(secao, orientacao, papel);
    if (papel == Qt::DisplayRole)
        return colunas().value(secao).titulo;
    if (papel == Qt::FontRole) {
        QFont fonte;
        fonte.setBold(secao == m_destaque);
        return fonte;
    }
    return {};
}
