/*
 * Keeps a table view and a Dataset on the same record in both directions. Choosing a row asks the
 * dataset to move there, and a record change or a model reset comes back through mostraAtual,
 * which selects the dataset's row. The dataset's position is the authority: when it did not follow
 * the selection, the selection returns to it.
 */
#include "registro/gradedataset.h"

#include "data/dataset.h"

#include <QHeaderView>

GradeDataset::GradeDataset(Dataset* dados, QWidget* parent)
    : QTableView(parent)
    , m_modelo(new ModeloDataset(dados, this))
{
    // Comes before the connections below: setModel creates the selection model and hooks up the
    // view's own reset. Qt runs slots in connection order, so mostraAtual reselects the row after
    // that reset has cleared it.
    setModel(m_modelo);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) {
                if (atual.isValid())
                    dataset()->vaiPara(atual.row());
                // Refused while the record is being edited: back to the current one.
                if (atual.row() != dataset()->posicao())
                    mostraAtual();
            });
    connect(dados, &Dataset::registroMudou, this, &GradeDataset::mostraAtual);
    connect(m_modelo, &QAbstractItemModel::modelReset, this, &GradeDataset::mostraAtual);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int coluna) {
        defineColunaBusca(coluna);
        emit colunaBuscaMudou(coluna);
    });
}

void GradeDataset::mostraAtual()
{
    const int linha = dataset()->posicao();
    const QModelIndex atual = currentIndex();
    if (linha < 0 || linha >= m_modelo->rowCount()) {
        // clear() can re-enter here through currentRowChanged; with no current index left, the
        // second pass stops.
        if (atual.isValid())
            selectionModel()->clear();
        return;
    }
    // Ends the loop in which selecting a row moves the dataset, which reports back here.
    if (atual.row() == linha && selectionModel()->isRowSelected(linha))
        return;
    const QModelIndex destino = m_modelo->index(linha, atual.isValid() ? atual.column() : 0);
    selectionModel()->setCurrentIndex(destino, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(destino);
}

void GradeDataset::defineTitulosClicaveis(bool clicaveis)
{
    horizontalHeader()->setSectionsClickable(clicaveis);
    horizontalHeader()->setHighlightSections(false);
}

void GradeDataset::defineColunaBusca(int coluna)
{
    m_modelo->defineColunaDestaque(coluna);
}

QString GradeDataset::campoBusca() const
{
    return m_modelo->colunas().value(m_modelo->colunaDestaque()).campo;
}

QString GradeDataset::tituloBusca() const
{
    return m_modelo->colunas().value(m_modelo->colunaDestaque()).titulo;
}
