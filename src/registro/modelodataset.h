#pragma once
// The rows of a Dataset as a read-only table model, for lists and drop-downs.

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class Dataset;

struct ColunaGrade
{
    QString campo;
    QString titulo;
};

class ModeloDataset : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ModeloDataset(Dataset* dados, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dados; }

    // The columns shown; none means every field of the query, titled by name.
    void defineColunas(const QList<ColunaGrade>& colunas);
    QList<ColunaGrade> colunas() const;
    int colunaDoCampo(const QString& campo) const; // -1 when not shown
    // The column whose title is bold (-1: none).
    void defineColunaDestaque(int coluna);
    int colunaDestaque() const { return m_destaque; }

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;

private:
    Dataset* m_dados;
    QList<ColunaGrade> m_colunas;
    int m_destaque = -1;
};
