#pragma once
// Base of the register windows (child windows of the main window's tabs): a
// toolbar, the list page "Consulta" over the dataset with its filter and fine
// search, and the data page "Manutenção" where each register puts its fields.
//
// An instance calls defineCadastro() in its constructor, then builds its
// fields on tabManutencao and binds them with `vinculo`. It may extend the
// virtual hooks; DSPadrao's antesInserir/antesEditar hold the permission
// checks (an instance that needs its own calls permite() in it too).

#include "data/dataset.h"
#include "registro/modelodataset.h"

#include <QWidget>

#include <functional>

class GradeDataset;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class VinculoCampos;

// What a register shows and writes.
struct DefinicaoCadastro
{
    QString tabela;
    QStringList chaves;
    QString sqlBase;          // selects the rows, no ORDER BY; the filter adds its condition
    QVariantList parametros;  // bound to the "?" of sqlBase
    QString ordem;            // "ORDER BY" columns of the list (optional)
    QList<ColunaGrade> colunas;
};

class TfrmCadNovo : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmCadNovo(QWidget* parent = nullptr);

    // Search column of the list (field) and its title.
    QString Busca_campo;
    QString Descricao_campo_Busca;
    // Function checked by the permissions (DM->Acesso); empty by default.
    QString Funcao;

    // "%" + filter + "%", or "%" when the filter is empty.
    QString StringSearch() const;

    Dataset* DSPadrao;
    VinculoCampos* vinculo;

    QToolButton *btnNovo, *btnSalvar, *btnCancelar, *btnAlterar, *btnExcluir, *btnAtualizar, *btnSair;
    QTabWidget* pgcPrincipal;
    QWidget* tabConsulta;
    QWidget* tabManutencao;
    GradeDataset* grdConsulta;
    QLineEdit* edtFiltro;
    QPushButton* btnFiltrar;
    QLineEdit* edtBuscaFina;

    // Closes the window (its tab too, inside the main window's area).
    void fecha();

protected:
    void defineCadastro(const DefinicaoCadastro& cadastro);
    const DefinicaoCadastro& cadastro() const { return m_cadastro; }

    // Reads the list again: base query plus "Busca_campo LIKE StringSearch()"
    // (letter case ignored), in the register's order.
    virtual void btnFiltroClick();
    virtual void novoClick();
    virtual void gravarClick();
    // First show: search column, list, list page, focus on the filter.
    virtual void FormShow();
    // Every state change of DSPadrao; the base sets the toolbar.
    virtual void DSPadraoStateChange();

    // Runs `acao`, showing a database error as `textoErro` with its details.
    bool executa(const QString& textoErro, const std::function<void()>& acao);
    // DM->Acesso(Funcao, tipo); tells the user when refused.
    bool permite(const QString& tipo);

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    void excluirClick();
    void ajustaBotoes();
    void mudaColunaBusca();

    DefinicaoCadastro m_cadastro;
    bool m_mostrado = false;
};
