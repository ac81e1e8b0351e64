#pragma once
// A read-only list over a Dataset: selecting a row makes it current and the
// current row stays selected. With clickable titles, a click on a column
// title makes that column the search column (its title in bold).

#include "registro/modelodataset.h"

#include <QTableView>

class GradeDataset : public QTableView
{
    Q_OBJECT
public:
    explicit GradeDataset(Dataset* dados, QWidget* parent = nullptr);

    ModeloDataset* modelo() const { return m_modelo; }
    Dataset* dataset() const { return m_modelo->dataset(); }
    void defineColunas(const QList<ColunaGrade>& colunas) { m_modelo->defineColunas(colunas); }

    void defineTitulosClicaveis(bool clicaveis);
    // Search column: the field and title of the bold column ("" when none).
    void defineColunaBusca(int coluna);
    QString campoBusca() const;
    QString tituloBusca() const;

signals:
    void colunaBuscaMudou(int coluna);

private:
    void mostraAtual();

    ModeloDataset* m_modelo;
};
