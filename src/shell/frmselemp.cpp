#include "shell/frmselemp.h"

#include "registro/camposbusca.h"
#include "data/dataerror.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "shell/janelas.h"
#include "data/sessao.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Column order of m_lista. ColTipo is carried along for entrar and is left out of the search.
enum Coluna { ColCodigo, ColRazao, ColCnpj, ColTipo };

// Rows whose code, name or CNPJ contain the search text.
class FiltroEmpresas : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void defineTexto(const QString& texto)
    {
        m_texto = texto;
        // The proxy keeps its old set of rows until it is told to run filterAcceptsRow again.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int linha, const QModelIndex& pai) const override
    {
        if (m_texto.isEmpty())
            return true;
        // One matching column is enough, and contains() is case-sensitive. The text "12" keeps
        // company 12, company 312 and a company whose CNPJ has "12" in it.
        for (int coluna : {ColCodigo, ColRazao, ColCnpj})
            if (sourceModel()->index(linha, coluna, pai).data().toString().contains(m_texto))
                return true;
        return false;
    }

private:
    QString m_texto;
};

} // namespace

TFrmSelEmp::TFrmSelEmp(TDM& dm, Modo modo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_dm(dm)
    , m_modo(modo)
{
    setWindowTitle(QStringLiteral("Selecionar Empresa"));
    m_busca = new QLineEdit(this);
    m_busca->setPlaceholderText(QStringLiteral("Clique Para Localizar Uma Empresa"));
    forcaMaiusculas(m_busca);
    connect(m_busca, &QLineEdit::textChanged, this, &TFrmSelEmp::filtra);

    m_lista = new QStandardItemModel(0, 3, this);
    m_lista->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Razão Social"), QStringLiteral("CNPJ")});
    auto* filtro = new FiltroEmpresas(this);
    filtro->setSourceModel(m_lista);
    m_filtro = filtro;
    m_grade = new QTableView(this);
    m_grade->setModel(m_filtro);
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grade->horizontalHeader()->setStretchLastSection(true);
    m_grade->verticalHeader()->hide();
    m_grade->setColumnWidth(ColRazao, 320);
    // Enter and double-click on a row both activate it.
    connect(m_grade, &QTableView::activated, this, &TFrmSelEmp::entrar);

    auto* nova = new QPushButton(QStringLiteral("Nova Empresa"), this);
    auto* editar = new QPushButton(QStringLiteral("Editar Empresa"), this);
    m_entrar = new QPushButton(QStringLiteral("Entrar"), this);
    m_sair = new QPushButton(QStringLiteral("Sair"), this);
    // With autoDefault off, Enter does not press a button by way of the dialog, which leaves the
    // key to keyPressEvent.
    for (QPushButton* b : {nova, editar, m_entrar, m_sair})
        b->setAutoDefault(false);
    connect(nova, &QPushButton::clicked, this, &TFrmSelEmp::novaEmpresa);
    connect(editar, &QPushButton::clicked, this, &TFrmSelEmp::editarEmpresa);
    connect(m_entrar, &QPushButton::clicked, this, &TFrmSelEmp::entrar);
    connect(m_sair, &QPushButton::clicked, this, &TFrmSelEmp::sair);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(nova);
    botoes->addWidget(editar);
    botoes->addStretch(1);
    botoes->addWidget(m_entrar);
    botoes->addWidget(m_sair);
    auto* corpo = new QVBoxLayout(this);
    corpo->addWidget(m_busca);
    corpo->addWidget(m_grade, 1);
    corpo->addLayout(botoes);
    corpo->addWidget(new QLabel(QStringLiteral("Selecione a empresa desejada"), this));
    resize(640, 420);
}

int TFrmSelEmp::linhasVisiveis() const
{
    return m_filtro->rowCount();
}

void TFrmSelEmp::filtra(const QString& texto)
{
    static_cast<FiltroEmpresas*>(m_filtro)->defineTexto(texto);
    // A current row that survives the filter stays selected. The first row is taken only when
    // there is no current one, for instance after a text that matched nothing is shortened.
    if (m_filtro->rowCount() > 0 && !m_grade->currentIndex().isValid())
        m_grade->selectRow(0);
}

void TFrmSelEmp::carregaLista()
{
    m_lista->removeRows(0, m_lista->rowCount());
    QSqlQuery q(m_dm.Conec());
    q.setForwardOnly(true);
    const bool ok = q.prepare(QStringLiteral(
                        "SELECT U.COD_EMP, E.RAZAO_EMP, E.TIPO_EMP, E.CNPJ_EMP, E.CAMINHO_FOTO_EMP FROM EMPRESA_USUARIO U "
                        "INNER JOIN EMPRESA E ON (U.COD_EMP = E.COD_EMP) WHERE U.COD_USU = :CODUSU ORDER BY U.COD_EMP"))
                    && (q.bindValue(QStringLiteral(":CODUSU"), iCodUsu), q.exec());
    if (!ok) {
        KDialog(QStringLiteral("Erro ao listar as empresas"), QStringLiteral("Erro: Emissor CT-e Corvaly"),
                QStringLiteral("ERRO"), q.lastError().text());
        return;
    }
    while (q.next()) {
        QList<QStandardItem*> linha;
        linha << new QStandardItem(q.value(0).toString()) << new QStandardItem(q.value(1).toString())
              << new QStandardItem(q.value(3).toString()) << new QStandardItem(q.value(2).toString());
        m_lista->appendRow(linha);
    }
    // The tax regime rides along for "Entrar"; it is not a column of the list.
    m_grade->setColumnHidden(ColTipo, true);
    m_entrar->setEnabled(m_lista->rowCount() > 0);
    if (m_filtro->rowCount() > 0)
        m_grade->selectRow(0);
}

void TFrmSelEmp::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Cleared before loading, so that a search left from an earlier showing does not hide rows of
    // the new list.
    m_busca->clear();
    m_podeFechar = false;
    carregaLista();
    // A new database holds only the placeholder company: fill it in first.
    if (m_lista->rowCount() == 1 && m_lista->item(0, ColRazao)->text() == u"EMPRESA TESTE") {
        Janelas().TfrmCadEmp_EditarEmpresa(m_lista->item(0, ColCodigo)->text().toInt());
        // Read again so the grid shows the company as it is after the edit.
        carregaLista();
    }
    // With the focus on the grid, Enter activates the selected row at once.
    m_grade->setFocus();
}

void TFrmSelEmp::entrar()
{
    const QModelIndex atual = m_grade->currentIndex();
    // Activating a grid row gets here without the button, so its enabled state is checked too. The
    // index is invalid when the list is empty or the filter hides everything.
    if (!m_entrar->isEnabled() || !atual.isValid())
        return;
    // The grid counts filtered rows: if only the fifth company matches, its grid row 0 maps to row
    // 4 of m_lista.
    const int linha = m_filtro->mapToSource(atual).row();
    iEmp = m_lista->item(linha, ColCodigo)->text().toInt();
    iTipoEmp = m_lista->item(linha, ColTipo)->text().toInt();
    sCNPJEmpresa = m_lista->item(linha, ColCnpj)->text();
    sRazaoEmp = m_lista->item(linha, ColRazao)->text();
    m_podeFechar = true;
    try {
        m_dm.TRPrinc.confirma();
    } catch (const DataError& erro) {
        // A failed commit is rolled back and reported, but the choice stands: the session globals
        // are already set and the dialog still closes with Escolheu.
        m_dm.TRPrinc.desfaz();
        KDialog(QStringLiteral("Erro ao Buscar Parametros"), QStringLiteral("Erro: Emissor CT-e Corvaly"),
                QStringLiteral("ERRO"), erro.mensagem());
    }
    done(Escolheu);
}

void TFrmSelEmp::sair()
{
    m_podeFechar = true;
    try {
        m_dm.TRPrinc.confirma();
    } catch (const DataError&) {
        // Leaving goes ahead even when the commit fails; the rollback ends the transaction without
        // a message.
        m_dm.TRPrinc.desfaz();
    }
    done(Saiu);
}

void TFrmSelEmp::novaEmpresa()
{
    PromptSenhaAdministrador prompt(m_dm.senhaAdministrador(), this);
    if (prompt.exec() != QDialog::Accepted)
        return;
    Janelas().TfrmCadEmp_NovaEmpresa();
    carregaLista();
}

void TFrmSelEmp::editarEmpresa()
{
    const QModelIndex atual = m_grade->currentIndex();
    if (!atual.isValid())
        return;
    // The editor takes the company code, which is read from the source row behind the selected
    // grid row.
    Janelas().TfrmCadEmp_EditarEmpresa(m_lista->item(m_filtro->mapToSource(atual).row(), ColCodigo)->text().toInt());
    carregaLista();
}

void TFrmSelEmp::closeEvent(QCloseEvent* e)
{
    // Close requests from the window system are refused until entrar or sair has set the flag;
    // showEvent resets it.
    if (!m_podeFechar) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFrmSelEmp::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        // Goes through sair rather than the default reject(), so that the transaction is ended
        // first.
        sair();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Outside the grid, Enter moves on like Tab. In the grid it has already activated the row,
        // so nothing more is done, and returning keeps it from QDialog's own handling.
        if (focusWidget() != m_grade)
            focusNextChild();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

PromptSenhaAdministrador::PromptSenhaAdministrador(const QString& senhaCorreta, QWidget* parent)
    : QDialog(parent)
    , m_senhaCorreta(senhaCorreta)
{
    setWindowTitle(QStringLiteral("Senha de administrador"));
    m_campo = new QLineEdit(this);
    m_campo->setEchoMode(QLineEdit::Password);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK leads to the override below, so the dialog is accepted only after the password has been
    // compared.
    connect(botoes, &QDialogButtonBox::accepted, this, &PromptSenhaAdministrador::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* corpo = new QVBoxLayout(this);
    corpo->addWidget(new QLabel(QStringLiteral("Digite a senha para adicionar uma nova empresa"), this));
    corpo->addWidget(m_campo);
    corpo->addWidget(botoes);
}

void PromptSenhaAdministrador::accept()
{
    if (m_campo->text() != m_senhaCorreta) {
        KDialog(QStringLiteral("Senha inválida!"), windowTitle(), QStringLiteral("INFO"));
        // Returning without calling the base accept() keeps the prompt open for another try.
        m_campo->clear();
        return;
    }
    QDialog::accept();
}
