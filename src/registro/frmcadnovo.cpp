/*
 * Runs a record window around one dataset, DSPadrao, with a tab for searching and a tab for
 * editing. defineCadastro() has to supply the table, columns and base query before the window is
 * shown, because the first show picks a search column and runs the query. Buttons act on the
 * dataset, whose state changes come back as a signal that sets which buttons are enabled. Database
 * work started from the buttons goes through executa(), which turns a DataError into a message.
 * Busca_campo is shared by the filter, which queries again, and by the fine search, which moves
 * within the rows already read.
 */
#include "registro/frmcadnovo.h"

#include "registro/camposbusca.h"
#include "data/dataerror.h"
#include "data/dm.h"
#include "registro/gradedataset.h"
#include "data/identificadorsql.h"
#include "data/interfaceusuario.h"
#include "registro/vinculocampos.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlField>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Titulo = QStringLiteral("Tramvelisca");

// NoFocus keeps the focus in the field being edited when a button is clicked, so the click itself
// causes no focus-out there.
QToolButton* botao(QWidget* pai, QLayout* barra, const QString& texto, QStyle::StandardPixmap icone)
{
    auto* b = new QToolButton(pai);
    b->setText(texto);
    b->setIcon(pai->style()->standardIcon(icone));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    barra->addWidget(b);
    return b;
}

} // namespace

TfrmCadNovo::TfrmCadNovo(QWidget* parent)
    : QWidget(parent)
    , DSPadrao(new Dataset(this))
    , vinculo(new VinculoCampos(DSPadrao, this))
{
    // An accepted close deletes the form, so pointers to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* barra = new QHBoxLayout;
    btnNovo = botao(this, barra, QStringLiteral("Novo"), QStyle::SP_FileIcon);
    btnSalvar = botao(this, barra, QStringLiteral("Salvar"), QStyle::SP_DialogSaveButton);
    btnCancelar = botao(this, barra, QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton);
    btnAlterar = botao(this, barra, QStringLiteral("Alterar"), QStyle::SP_FileDialogDetailedView);
    btnExcluir = botao(this, barra, QStringLiteral("Excluir"), QStyle::SP_TrashIcon);
    btnAtualizar = botao(this, barra, QStringLiteral("Atualizar"), QStyle::SP_BrowserReload);
    btnSair = botao(this, barra, QStringLiteral("Sair"), QStyle::SP_DialogCloseButton);
    barra->addStretch();

    pgcPrincipal = new QTabWidget(this);
    tabConsulta = new QWidget;
    tabManutencao = new QWidget;
    pgcPrincipal->addTab(tabConsulta, QStringLiteral("Consulta"));
    pgcPrincipal->addTab(tabManutencao, QStringLiteral("Manutenção"));

    grdConsulta = new GradeDataset(DSPadrao, tabConsulta);
    grdConsulta->defineTitulosClicaveis(true);
    edtFiltro = new QLineEdit(tabConsulta);
    forcaMaiusculas(edtFiltro);
    edtFiltro->installEventFilter(this);
    btnFiltrar = new QPushButton(QStringLiteral("Filtrar"), tabConsulta);
    edtBuscaFina = new QLineEdit(tabConsulta);
    forcaMaiusculas(edtBuscaFina);

    auto* linhaFiltro = new QHBoxLayout;
    linhaFiltro->addWidget(new QLabel(QStringLiteral("Filtro :"), tabConsulta));
    linhaFiltro->addWidget(edtFiltro, 1);
    linhaFiltro->addWidget(btnFiltrar);
    auto* linhaBusca = new QHBoxLayout;
    linhaBusca->addWidget(new QLabel(QStringLiteral("Busca Fina ( Clique no Titulo )  :"), tabConsulta));
    linhaBusca->addWidget(edtBuscaFina, 1);
    auto* consulta = new QVBoxLayout(tabConsulta);
    consulta->addWidget(grdConsulta, 1);
    consulta->addLayout(linhaFiltro);
    consulta->addLayout(linhaBusca);

    auto* principal = new QVBoxLayout(this);
    principal->addLayout(barra);
    principal->addWidget(pgcPrincipal, 1);

    // Insert and edit permissions hang on the dataset's own hooks rather than on the buttons.
    // Deletion has no hook here; excluirClick() asks for itself.
    DSPadrao->antesInserir = [this] { return permite(QStringLiteral("I")); };
    DSPadrao->antesEditar = [this] { return permite(QStringLiteral("A")); };
    connect(DSPadrao, &Dataset::estadoMudou, this, [this] { DSPadraoStateChange(); });

    connect(btnNovo, &QToolButton::clicked, this, [this] { novoClick(); });
    connect(btnSalvar, &QToolButton::clicked, this, [this] { gravarClick(); });
    connect(btnCancelar, &QToolButton::clicked, this, [this] { DSPadrao->cancela(); });
    connect(btnAlterar, &QToolButton::clicked, this, [this] {
        if (DSPadrao->vazio())
            return;
        executa(QStringLiteral("Erro ao alterar o registro"), [this] { DSPadrao->edita(); });
        pgcPrincipal->setCurrentWidget(tabManutencao);
    });
    connect(btnExcluir, &QToolButton::clicked, this, &TfrmCadNovo::excluirClick);
    connect(btnAtualizar, &QToolButton::clicked, this,
            [this] { executa(QStringLiteral("Erro ao atualizar a lista"), [this] { DSPadrao->atualiza(); }); });
    connect(btnSair, &QToolButton::clicked, this, &TfrmCadNovo::fecha);
    connect(btnFiltrar, &QPushButton::clicked, this, [this] { btnFiltroClick(); });
    connect(grdConsulta, &GradeDataset::colunaBuscaMudou, this, &TfrmCadNovo::mudaColunaBusca);
    connect(grdConsulta, &GradeDataset::doubleClicked, this, [this] {
        if (!DSPadrao->vazio())
            pgcPrincipal->setCurrentWidget(tabManutencao);
    });
    // Runs at each change of the text. An empty text is ignored, so clearing the box starts no
    // search, and there must be an open dataset and a chosen column.
    connect(edtBuscaFina, &QLineEdit::textChanged, this, [this](const QString& texto) {
        if (DSPadrao->ativo() && !texto.isEmpty() && !Busca_campo.isEmpty())
            DSPadrao->localiza(Busca_campo, texto, true);
    });

    // Sets the buttons for the initial state, before any state signal has arrived.
    ajustaBotoes();
}

// `ordem` is later joined to the SQL as text, since column names cannot be bound, so each name is
// checked before anything is stored. "NOME, COD" is checked as "NOME" and "COD"; an empty `ordem`
// passes and means no sorting.
void TfrmCadNovo::defineCadastro(const DefinicaoCadastro& cadastro)
{
    for (const QString& coluna : cadastro.ordem.split(u',', Qt::SkipEmptyParts))
        exigeIdentificador(coluna.trimmed());
    DSPadrao->defineConexao(DM->Conec());
    DSPadrao->defineTabela(cadastro.tabela, cadastro.chaves);
    m_cadastro = cadastro;
    grdConsulta->defineColunas(cadastro.colunas);
}

QString TfrmCadNovo::StringSearch() const
{
    return padraoContem(edtFiltro->text());
}

// Builds the query from sqlBase, the search condition and the order, in that sequence. With base
// "SELECT * FROM T", column NOME, filter "ANA" and order NOME, a text column gives "SELECT * FROM
// T WHERE UPPER(NOME) LIKE ? ORDER BY NOME" with "%ANA%" bound. sqlBase must therefore not carry
// an ORDER BY of its own.
void TfrmCadNovo::btnFiltroClick()
{
    executa(QStringLiteral("Erro ao atualizar a lista"), [this] {
        QString sql = m_cadastro.sqlBase;
        QVariantList parametros = m_cadastro.parametros;
        if (!Busca_campo.isEmpty()) {
            // The type decides how the column is compared; before the first
            // read it comes from the table.
            const QSqlField campo = DSPadrao->temCampo(Busca_campo)
                                        ? DSPadrao->estrutura().field(Busca_campo)
                                        : DM->Conec().record(DSPadrao->tabela()).field(Busca_campo);
            // The word boundaries stop a name such as WHEREABOUTS from counting as a WHERE. A base
            // condition containing OR needs its own parentheses, because the AND added here binds
            // tighter.
            static const QRegularExpression where(QStringLiteral("\\bWHERE\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
            sql += (sql.contains(where) ? QStringLiteral(" AND ") : QStringLiteral(" WHERE "))
                   + condicaoLike(Busca_campo, campo.metaType());
            // The pattern goes last because its placeholder follows those of sqlBase. An empty
            // filter binds "%", which matches any non-null value.
            parametros << StringSearch().toUpper();
        }
        if (!m_cadastro.ordem.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + m_cadastro.ordem;
        DSPadrao->abre(sql, parametros);
    });
}

void TfrmCadNovo::novoClick()
{
    executa(QStringLiteral("Erro ao incluir o registro"), [this] { DSPadrao->insere(); });
    pgcPrincipal->setCurrentWidget(tabManutencao);
}

void TfrmCadNovo::gravarClick()
{
    executa(QStringLiteral("Erro ao gravar o registro"), [this] { DSPadrao->posta(); });
}

// An empty list leaves nothing to delete unless a record is being edited or inserted. Permission
// is settled before the user is asked to confirm.
void TfrmCadNovo::excluirClick()
{
    if (!DSPadrao->editando() && DSPadrao->vazio())
        return;
    // A separate flag is needed because executa() returns true whenever no DataError was thrown,
    // even if permite() answered no.
    bool permitido = false;
    if (!executa(QStringLiteral("Erro ao excluir o registro"), [&] { permitido = permite(QStringLiteral("E")); })
        || !permitido)
        return;
    if (!KDialog(QStringLiteral("Tem certeza que deseja excluir este registro?"), Titulo, QStringLiteral("PERGUNTA")))
        return;
    executa(QStringLiteral("Erro ao excluir o registro"), [this] { DSPadrao->exclui(); });
}

// The search column is chosen before the query runs, since btnFiltroClick() builds its condition
// from Busca_campo. With no columns defined, Busca_campo is left as it was; while it is empty the
// query gets no LIKE.
void TfrmCadNovo::FormShow()
{
    if (!grdConsulta->modelo()->colunas().isEmpty()) {
        grdConsulta->defineColunaBusca(0);
        mudaColunaBusca();
    }
    btnFiltroClick();
    pgcPrincipal->setCurrentWidget(tabConsulta);
    edtFiltro->setFocus();
    ajustaBotoes();
}

void TfrmCadNovo::DSPadraoStateChange()
{
    ajustaBotoes();
}

// Browsing enables new, change, delete and refresh; editing or inserting enables save, cancel and
// delete. In any other state only btnSair stays enabled.
void TfrmCadNovo::ajustaBotoes()
{
    using E = Dataset::Estado;
    const E estado = DSPadrao->estado();
    const bool navegando = estado == E::Navegando;
    const bool editando = estado == E::Inserindo || estado == E::Editando;
    btnNovo->setEnabled(navegando);
    btnSalvar->setEnabled(editando);
    btnCancelar->setEnabled(editando);
    btnAlterar->setEnabled(navegando);
    btnExcluir->setEnabled(navegando || editando);
    btnAtualizar->setEnabled(navegando);
    btnSair->setEnabled(true);
}

void TfrmCadNovo::mudaColunaBusca()
{
    Busca_campo = grdConsulta->campoBusca();
    Descricao_campo_Busca = grdConsulta->tituloBusca();
}

// Returns false only after a DataError, which has then already been shown to the user. Other
// exceptions pass through to the caller.
bool TfrmCadNovo::executa(const QString& textoErro, const std::function<void()>& acao)
{
    try {
        acao();
        return true;
    } catch (const DataError& e) {
        KDialog(textoErro, Titulo, QStringLiteral("ERRO"), e.mensagem());
        return false;
    }
}

// Asks for the right `tipo` on Funcao: "I" to insert, "A" to change, "E" to delete. A refusal is
// announced here, so callers only need to stop.
bool TfrmCadNovo::permite(const QString& tipo)
{
    if (DM->Acesso(Funcao, tipo))
        return true;
    KDialog(QStringLiteral("Você não tem permissão para esta função"), QStringLiteral("Tramvelisca - Permissões"),
            QStringLiteral("INFO"));
    return false;
}

// Inside an MDI area the surrounding subwindow is closed, and it in turn asks this widget to
// close, so closeEvent() can still refuse.
void TfrmCadNovo::fecha()
{
    if (auto* janela = qobject_cast<QMdiSubWindow*>(parentWidget()))
        janela->close();
    else
        close();
}

void TfrmCadNovo::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Show events also come when a hidden window reappears; the flag keeps that from resetting the
    // search and the current tab.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TfrmCadNovo::closeEvent(QCloseEvent* e)
{
    // Pending changes are dropped only after the user agrees. Otherwise the event is ignored, and
    // the window stays open with the record still being edited.
    if (DSPadrao->editando()) {
        if (!KDialog(QStringLiteral("Registro está sendo editado e será cancelado."), Titulo,
                     QStringLiteral("PERGUNTA"))) {
            e->ignore();
            return;
        }
        DSPadrao->cancela();
    }
    e->accept();
}

void TfrmCadNovo::keyPressEvent(QKeyEvent* e)
{
    // Escape takes the same path as btnSair, including the question about a record being edited.
    if (e->key() == Qt::Key_Escape) {
        fecha();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TfrmCadNovo::eventFilter(QObject* objeto, QEvent* e)
{
    if (objeto == edtFiltro && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        // Key_Return is the main key and Key_Enter the keypad one. Returning true consumes the
        // key, so the line edit never receives it.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            btnFiltroClick();
            return true;
        }
    }
    return QWidget::eventFilter(objeto, e);
}
