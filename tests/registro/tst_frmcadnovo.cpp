// The register window base driven as the user does, on a small register of
// CTE_SIGLAS: toolbar by state, permissions, closing with changes, deleting,
// the filter and the fine search, errors of the database, and the binder.

#include "tests/support/bancoteste.h"
#include "data/dataset.h"
#include "registro/frmcadnovo.h"
#include "registro/gradedataset.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "registro/vinculocampos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// The smallest register that can be built on TfrmCadNovo: it describes the table to
// defineCadastro, puts two edits on the data page and binds them. The two edits are public so that
// the tests can type into them and read them back.
class CadSiglasTeste : public TfrmCadNovo
{
public:
    CadSiglasTeste()
    {
        // The single ? of sqlBase takes the one value in parametros, the company. iEmp is read
        // here, while the window is being built, so it must be set before the constructor runs, as
        // init does. The key has two parts because the same SIGLA may exist in more than one
        // company.
        defineCadastro({.tabela = "CTE_SIGLAS",
                        .chaves = {"COD_EMP", "SIGLA"},
                        .sqlBase = "SELECT * FROM CTE_SIGLAS WHERE COD_EMP = ?",
                        .parametros = {iEmp},
                        .ordem = "SIGLA",
                        .colunas = {{"SIGLA", "Sigla"}, {"DESCRICAO", "Descrição"}, {"COD_EMP", "Empresa"}}});
        // The edits are children of the data page, so Qt deletes them with the window and no test
        // frees them.
        edtSigla = new QLineEdit(tabManutencao);
        edtDescricao = new QLineEdit(tabManutencao);
        auto* campos = new QFormLayout(tabManutencao);
        campos->addRow("Sigla", edtSigla);
        campos->addRow("Descrição", edtDescricao);
        vinculo->liga(edtSigla, "SIGLA");
        vinculo->liga(edtDescricao, "DESCRICAO");
        // COD_EMP is part of the key but has no edit bound to it, so a new record gets it here.
        // Without it a record typed by a test would not carry company 1, and siglasGravadas, which
        // reads that company alone, would not find it.
        DSPadrao->aoNovoRegistro = [this] { DSPadrao->defineValor("COD_EMP", iEmp); };
    }

    QLineEdit* edtSigla;
    QLineEdit* edtDescricao;
};

} // namespace

// Qt Test calls init and cleanup around each test function, and again for each row of a _data
// table, so every case starts with the same rows and a new window. The database, the user, the
// group and the function are made just once, in initTestCase.
class TstFrmCadNovo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aoMostrar();
    void tituloClicadoViraColunaDeBusca();
    void botoesPorEstado_data();
    void botoesPorEstado();
    void novoSalvarECancelar();
    void permissaoDeInserirEAlterar_data();
    void permissaoDeInserirEAlterar();
    void fecharComRegistroEmEdicao_data();
    void fecharComRegistroEmEdicao();
    void escFechaAJanela();
    void excluir_data();
    void excluir();
    void filtro_data();
    void filtro();
    void colunaDeBuscaInvalidaNuncaExecuta();
    void buscaFinaMoveSemFiltrar();
    void duploCliqueMostraOsDados();
    void erroAoGravarMantemORegistro();
    void vinculoDeCampos();

private:
    QStringList siglasGravadas();
    QStringList siglasDaLista();
    void clicaTitulo(const QString& campo);
    void usuarioComum(const QString& direito);
    QStringList textos() const;

    std::unique_ptr<BancoTeste> m_banco;
    // Its address is handed over in initTestCase and used by all the windows, so it has to live as
    // long as the test object. The tests load the answers before acting and read the recorded
    // messages afterwards.
    InterfaceGravada m_ui;
    // A QPointer turns null when the window is destroyed, which is how the closing tests learn
    // that it is gone. It owns nothing, so cleanup has to delete a window that is still open.
    QPointer<CadSiglasTeste> m_janela;
};

void TstFrmCadNovo::initTestCase()
{
    // The database comes first: DM points into it, and the inserts below need its tables.
    m_banco = std::make_unique<BancoTeste>(true);
    DM = &m_banco->dm();
    defineInterfaceUsuario(&m_ui);
    // Group 2 is an ordinary group and JOANA, user 2, belongs to it. The text of ITEM_MENU must be
    // equal to the Funcao that usuarioComum gives the window, since that text ties the window to
    // function 1. No right is granted here; each permission test inserts its own.
    m_banco->executa("insert into GRUPO_USUARIO (COD_GRUPO, NOME_GRUPO, SUPER_GRUPO) values (2, 'CAIXAS', 'N')");
    m_banco->executa("insert into USUARIO (COD_USU, NOME_USU, SENHA_USU, COD_GRUPO) values (2, 'JOANA', 'x', 2)");
    m_banco->executa("insert into FUNCOES (COD_FUNCAO, ITEM_MENU) values (1, 'Cadastro de Siglas')");
}

// The rows have to be in place before the window is shown, because aoMostrar expects the list to
// be filled by then.
void TstFrmCadNovo::init()
{
    m_banco->executa("delete from CTE_SIGLAS");
    m_banco->executa("delete from FUNCOES_GRUPO_USUARIO");
    // Each row serves a case: foxtrot is in lower case for searches typed in upper case, O'BRIEN
    // 50% has a quote and a percent sign, and BB of company 2 repeats a SIGLA and must stay out of
    // the list. So the table holds 5 rows and the window shows 4.
    for (const char* sql : {"insert into CTE_SIGLAS (COD_EMP, SIGLA, DESCRICAO) values (1, 'BB', 'BETA')",
                            "insert into CTE_SIGLAS (COD_EMP, SIGLA, DESCRICAO) values (1, 'DD', 'DELTA')",
                            "insert into CTE_SIGLAS (COD_EMP, SIGLA, DESCRICAO) values (1, 'FF', 'foxtrot')",
                            "insert into CTE_SIGLAS (COD_EMP, SIGLA, DESCRICAO) values (1, 'OB', 'O''BRIEN 50%')",
                            "insert into CTE_SIGLAS (COD_EMP, SIGLA, DESCRICAO) values (2, 'BB', 'OUTRA EMPRESA')"})
        m_banco->executa(sql);
    iEmp = 1;
    iCodUsu = 1;
    // Messages and answers left by the previous case would upset the counts of the next one, so
    // both are emptied before the window exists.
    m_ui.mensagens.clear();
    m_ui.respostas.clear();
    m_ui.respostaPadrao = true;
    m_janela = new CadSiglasTeste;
    m_janela->resize(800, 500);
    m_janela->show();
}

void TstFrmCadNovo::cleanup()
{
    // When the test has already closed the window the pointer is null, and delete on null does
    // nothing.
    delete m_janela.data();
    // usuarioComum may have left user 2 logged in.
    iCodUsu = 1;
}

// Reads the table with a query of its own instead of the window's dataset, so it shows what was
// really stored and not what is still being edited. Rows come as SIGLA=DESCRICAO in order of
// SIGLA, such as BB=BETA, which makes BB the first one.
QStringList TstFrmCadNovo::siglasGravadas()
{
    QSqlQuery q(m_banco->dm().Conec());
    q.exec("select SIGLA, DESCRICAO from CTE_SIGLAS where COD_EMP = 1 order by SIGLA");
    QStringList linhas;
    while (q.next())
        linhas << q.value(0).toString() + u'=' + q.value(1).toString();
    return linhas;
}

// Reads column 0, which is SIGLA because it comes first in the colunas of CadSiglasTeste. An empty
// grid gives an empty list.
QStringList TstFrmCadNovo::siglasDaLista()
{
    QStringList siglas;
    const QAbstractItemModel* modelo = m_janela->grdConsulta->model();
    for (int i = 0; i < modelo->rowCount(); ++i)
        siglas << modelo->index(i, 0).data().toString();
    return siglas;
}

void TstFrmCadNovo::clicaTitulo(const QString& campo)
{
    QHeaderView* titulos = m_janela->grdConsulta->horizontalHeader();
    const int coluna = m_janela->grdConsulta->modelo()->colunaDoCampo(campo);
    // A failed check returns from this helper alone and the calling test goes on, so filtro
    // compares Busca_campo again after the click.
    QVERIFY(coluna >= 0);
    // The header receives its mouse events in its viewport. The point is 4 pixels inside the left
    // edge of the section and halfway down, in viewport coordinates, so it still hits the right
    // title if the grid is scrolled sideways.
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                      QPoint(titulos->sectionViewportPosition(coluna) + 4, titulos->height() / 2));
}

// Logs in as JOANA (ordinary group) with `direito` in every column of the
// register's function.
void TstFrmCadNovo::usuarioComum(const QString& direito)
{
    // One arg call replaces every %1, so the same S or N goes to INSERIR, ALTERAR and EXCLUIR.
    m_banco->executa(QString("insert into FUNCOES_GRUPO_USUARIO (COD_GRUPO, COD_FUNCAO, INSERIR, ALTERAR, EXCLUIR) "
                             "values (2, 1, '%1', '%1', '%1')").arg(direito));
    // The window was opened under user 1 and the user changes only now. The refusals the tests
    // expect therefore depend on the rights being looked up when the action is tried, not when the
    // window opens.
    iCodUsu = 2;
    m_janela->Funcao = "Cadastro de Siglas";
}

// Joins type and text, as in INFO:Você não tem permissão para esta função. Comparing the whole
// list checks the number and the order of the messages as well as their words.
QStringList TstFrmCadNovo::textos() const
{
    QStringList lista;
    for (const auto& m : m_ui.mensagens)
        lista << m.tipo + u':' + m.texto;
    return lista;
}

void TstFrmCadNovo::aoMostrar()
{
    QCOMPARE(m_janela->Busca_campo, QString("SIGLA"));
    QCOMPARE(m_janela->Descricao_campo_Busca, QString("Sigla"));
    const QAbstractItemModel* modelo = m_janela->grdConsulta->model();
    // The bold title marks the search column. At the start that is the first column, SIGLA.
    QVERIFY(modelo->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!modelo->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    QCOMPARE(m_janela->pgcPrincipal->currentWidget(), m_janela->tabConsulta);
    // focusWidget gives the child that would have the focus if the window were active, so the
    // check holds even where the desktop does not activate the test window.
    QCOMPARE(m_janela->focusWidget(), m_janela->edtFiltro);
    QCOMPARE(siglasDaLista(), (QStringList{"BB", "DD", "FF", "OB"}));
    // The binder fills the edits of the data page while the list page is still the one in front.
    QCOMPARE(m_janela->edtSigla->text(), QString("BB"));
    QVERIFY(m_janela->btnNovo->isEnabled());
    QVERIFY(m_ui.mensagens.isEmpty());
}

void TstFrmCadNovo::tituloClicadoViraColunaDeBusca()
{
    clicaTitulo("DESCRICAO");
    QCOMPARE(m_janela->Busca_campo, QString("DESCRICAO"));
    QCOMPARE(m_janela->Descricao_campo_Busca, QString("Descrição"));
    const QAbstractItemModel* modelo = m_janela->grdConsulta->model();
    // All the titles are gathered so that the old column is seen to lose its bold: exactly one may
    // have it.
    QList<bool> negritos;
    for (int i = 0; i < modelo->columnCount(); ++i)
        negritos << modelo->headerData(i, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
    QCOMPARE(negritos, (QList<bool>{false, true, false}));
}

void TstFrmCadNovo::botoesPorEstado_data()
{
    QTest::addColumn<QString>("estado");
    // Novo, Salvar, Cancelar, Alterar, Excluir, Atualizar, Sair
    QTest::addColumn<QList<bool>>("ligados");
    // With the dataset closed only Sair is left. Inserting and editing give the same buttons:
    // Excluir stays on in both, while Atualizar goes off until the record is saved or cancelled.
    QTest::newRow("fechado") << "fechado" << QList<bool>{false, false, false, false, false, false, true};
    QTest::newRow("navegando") << "navegando" << QList<bool>{true, false, false, true, true, true, true};
    QTest::newRow("inserindo") << "inserindo" << QList<bool>{false, true, true, false, true, false, true};
    QTest::newRow("editando") << "editando" << QList<bool>{false, true, true, false, true, false, true};
}

void TstFrmCadNovo::botoesPorEstado()
{
    QFETCH(QString, estado);
    QFETCH(QList<bool>, ligados);
    // There is no branch for navegando because init already leaves the window in that state. The
    // dataset is closed directly, while the other two states are reached through their buttons.
    if (estado == "fechado")
        m_janela->DSPadrao->fecha();
    else if (estado == "inserindo")
        QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    else if (estado == "editando")
        QTest::mouseClick(m_janela->btnAlterar, Qt::LeftButton);
    const QList<bool> atuais{m_janela->btnNovo->isEnabled(),    m_janela->btnSalvar->isEnabled(),
                             m_janela->btnCancelar->isEnabled(), m_janela->btnAlterar->isEnabled(),
                             m_janela->btnExcluir->isEnabled(),  m_janela->btnAtualizar->isEnabled(),
                             m_janela->btnSair->isEnabled()};
    QCOMPARE(atuais, ligados);
}

void TstFrmCadNovo::novoSalvarECancelar()
{
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(m_janela->pgcPrincipal->currentWidget(), m_janela->tabManutencao);
    QCOMPARE(m_janela->edtSigla->text(), QString());
    QTest::keyClicks(m_janela->edtSigla, "CC");
    QTest::keyClicks(m_janela->edtDescricao, "CHARLIE");
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Navegando);
    // CC falls between BB and DD because siglasGravadas sorts. Its presence also shows that
    // COD_EMP was filled in, since the query reads company 1 only.
    QCOMPARE(siglasGravadas(), (QStringList{"BB=BETA", "CC=CHARLIE", "DD=DELTA", "FF=foxtrot", "OB=O'BRIEN 50%"}));
    QVERIFY(siglasDaLista().contains("CC"));

    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    QTest::keyClicks(m_janela->edtSigla, "EE");
    QTest::mouseClick(m_janela->btnCancelar, Qt::LeftButton);
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Navegando);
    QCOMPARE(m_janela->edtSigla->text(), QString("CC")); // the current record again
    // The four rows of init plus CC. EE was cancelled before being saved.
    QCOMPARE(siglasGravadas().size(), 5);
    QVERIFY(m_ui.mensagens.isEmpty());
}

void TstFrmCadNovo::permissaoDeInserirEAlterar_data()
{
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("direito");
    QTest::addColumn<Dataset::Estado>("estado");
    for (const char* acao : {"novo", "alterar", "digitar"}) {
        // The QByteArray makes == compare the characters; between two const char* it would compare
        // addresses. Only novo leads to Inserindo, and the other two lead to Editando. With S and
        // N for each action this gives six rows, and a refusal always expects Navegando.
        const Dataset::Estado entra =
            QByteArray(acao) == "novo" ? Dataset::Estado::Inserindo : Dataset::Estado::Editando;
        QTest::addRow("%s permitido", acao) << acao << "S" << entra;
        QTest::addRow("%s recusado", acao) << acao << "N" << Dataset::Estado::Navegando;
    }
}

void TstFrmCadNovo::permissaoDeInserirEAlterar()
{
    QFETCH(QString, acao);
    QFETCH(QString, direito);
    QFETCH(Dataset::Estado, estado);
    usuarioComum(direito);
    if (acao == "novo") {
        QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    } else if (acao == "alterar") {
        QTest::mouseClick(m_janela->btnAlterar, Qt::LeftButton);
    } else {
        // Typing straight into a bound edit is the third way to start editing, with no button
        // involved, so it needs the same permission as Alterar.
        m_janela->pgcPrincipal->setCurrentWidget(m_janela->tabManutencao);
        QTest::keyClicks(m_janela->edtDescricao, "X");
    }
    QCOMPARE(m_janela->DSPadrao->estado(), estado);
    // For novo and alterar the window itself must turn to the data page, even when the action is
    // refused. For digitar the test has already turned it.
    QCOMPARE(m_janela->pgcPrincipal->currentWidget(), m_janela->tabManutencao);
    if (estado == Dataset::Estado::Navegando) {
        QCOMPARE(m_ui.mensagens.size(), 1);
        QCOMPARE(m_ui.mensagens[0].texto, QString("Você não tem permissão para esta função"));
        QCOMPARE(m_ui.mensagens[0].titulo, QString("Tramvelisca - Permissões"));
        QCOMPARE(m_ui.mensagens[0].tipo, QString("INFO"));
        // The data page shows the current record, not a new or half-typed one.
        QCOMPARE(m_janela->edtSigla->text(), QString("BB"));
        // In the digitar case an X was typed after BETA, and the refusal must put the stored text
        // back in the edit.
        QCOMPARE(m_janela->edtDescricao->text(), QString("BETA"));
        QVERIFY(m_janela->btnNovo->isEnabled());
    } else {
        QVERIFY(m_ui.mensagens.isEmpty());
        QVERIFY(m_janela->btnSalvar->isEnabled());
        // The dataset takes the value with the keystroke, before any save: BETA plus X is BETAX.
        if (acao == "digitar")
            QCOMPARE(m_janela->DSPadrao->valor("DESCRICAO").toString(), QString("BETAX"));
    }
    // Holds for allowed actions too, because nothing in this test saves.
    QCOMPARE(siglasGravadas().first(), QString("BB=BETA"));
}

void TstFrmCadNovo::fecharComRegistroEmEdicao_data()
{
    QTest::addColumn<bool>("resposta");
    QTest::newRow("nao: continua editando") << false;
    QTest::newRow("sim: cancela e fecha") << true;
}

void TstFrmCadNovo::fecharComRegistroEmEdicao()
{
    QFETCH(bool, resposta);
    m_janela->pgcPrincipal->setCurrentWidget(m_janela->tabManutencao);
    QTest::keyClicks(m_janela->edtDescricao, "ZZ");
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Editando);
    // The answer has to be ready before the click, as the question is asked and answered while the
    // click is being handled.
    m_ui.respostas = {resposta};
    QTest::mouseClick(m_janela->btnSair, Qt::LeftButton);
    // A deleteLater is carried out only when control returns to the event loop, which does not
    // happen inside a test function. Asking for DeferredDelete by name runs it now, and only then
    // can m_janela be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QString("Registro está sendo editado e será cancelado."));
    QCOMPARE(m_ui.mensagens[0].titulo, QString("Tramvelisca"));
    QCOMPARE(m_ui.mensagens[0].tipo, QString("PERGUNTA"));
    if (resposta) {
        QVERIFY(m_janela.isNull()); // closed and deleted
    } else {
        QVERIFY(!m_janela.isNull());
        QVERIFY(m_janela->isVisible());
        QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Editando);
        QCOMPARE(m_janela->edtDescricao->text(), QString("BETAZZ"));
    }
    // With either answer the stored row is untouched: the edit is cancelled in one case and still
    // pending in the other.
    QCOMPARE(siglasGravadas().first(), QString("BB=BETA"));
}

void TstFrmCadNovo::escFechaAJanela()
{
    // The key goes to the grid, not to the window, so this also checks that Esc closes the window
    // while a child has the focus.
    QTest::keyClick(m_janela->grdConsulta, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_janela.isNull());
    QVERIFY(m_ui.mensagens.isEmpty()); // nothing was being edited
}

void TstFrmCadNovo::excluir_data()
{
    QTest::addColumn<QString>("direito");
    QTest::addColumn<bool>("resposta");
    QTest::addColumn<QStringList>("mensagens");
    QTest::addColumn<QStringList>("gravadas");
    const QStringList todas{"BB=BETA", "DD=DELTA", "FF=foxtrot", "OB=O'BRIEN 50%"};
    const QString pergunta = "PERGUNTA:Tem certeza que deseja excluir este registro?";
    QTest::newRow("confirmado") << "S" << true << QStringList{pergunta}
                                << QStringList{"BB=BETA", "FF=foxtrot", "OB=O'BRIEN 50%"};
    QTest::newRow("desistiu") << "S" << false << QStringList{pergunta} << todas;
    // The answer is yes here, yet the row must stay. The only message expected is the refusal, so
    // the right is checked before the question is asked.
    QTest::newRow("sem permissao") << "N" << true
                                   << QStringList{"INFO:Você não tem permissão para esta função"} << todas;
}

void TstFrmCadNovo::excluir()
{
    QFETCH(QString, direito);
    QFETCH(bool, resposta);
    QFETCH(QStringList, mensagens);
    QFETCH(QStringList, gravadas);
    usuarioComum(direito);
    // Positions start at 0, so 1 is the second row, DD. Moving off the first row shows that the
    // current record is deleted and not simply the first one.
    m_janela->DSPadrao->vaiPara(1); // DD
    m_ui.respostas = {resposta};
    QTest::mouseClick(m_janela->btnExcluir, Qt::LeftButton);
    QCOMPARE(textos(), mensagens);
    QCOMPARE(siglasGravadas(), gravadas);
    // The window's dataset must agree with the table: 3 rows after a confirmed deletion, 4
    // otherwise.
    QCOMPARE(m_janela->DSPadrao->quantidade(), int(gravadas.size()));
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Navegando);
}

void TstFrmCadNovo::filtro_data()
{
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("siglas");
    const QStringList todas{"BB", "DD", "FF", "OB"};
    QTest::newRow("vazio lista todos") << "SIGLA" << "" << todas;
    QTest::newRow("parte da sigla") << "SIGLA" << "D" << QStringList{"DD"};
    QTest::newRow("meio da descricao") << "DESCRICAO" << "ELT" << QStringList{"DD"};
    QTest::newRow("minusculas gravadas") << "DESCRICAO" << "fox" << QStringList{"FF"};
    QTest::newRow("aspas") << "DESCRICAO" << "O'BRIEN" << QStringList{"OB"};
    // Pasted into the SQL as it is, this text would end the quoted value. It has to be searched
    // for as plain text: no match, no error message, and still 5 rows in the table when filtro
    // counts them.
    QTest::newRow("aspas que fecham o comando") << "DESCRICAO" << "'; DELETE FROM CTE_SIGLAS; --" << QStringList{};
    QTest::newRow("porcento") << "DESCRICAO" << "50%" << QStringList{"OB"};
    // A typed percent sign works as a wildcard: the pattern becomes %%% and lists everything.
    // Taken literally it would find OB alone.
    QTest::newRow("so porcento") << "DESCRICAO" << "%" << todas;
    QTest::newRow("coluna numerica") << "COD_EMP" << "1" << todas;
    // The row of company 2 exists, but the condition in sqlBase keeps it out, so the filter
    // narrows the list of the current company and never widens it.
    QTest::newRow("coluna numerica sem correspondencia") << "COD_EMP" << "2" << QStringList{};
}

void TstFrmCadNovo::filtro()
{
    QFETCH(QString, coluna);
    QFETCH(QString, texto);
    QFETCH(QStringList, siglas);
    // SIGLA is already the search column when the window opens, so only the others need a click on
    // their title.
    if (coluna != "SIGLA")
        clicaTitulo(coluna);
    QCOMPARE(m_janela->Busca_campo, coluna);
    QTest::keyClicks(m_janela->edtFiltro, texto);
    QCOMPARE(m_janela->edtFiltro->text(), texto.toUpper());
    // The text is searched for anywhere in the field: fox gives %FOX%, which must still find
    // foxtrot. An empty box gives a single %, which matches all.
    QCOMPARE(m_janela->StringSearch(), texto.isEmpty() ? QString("%") : "%" + texto.toUpper() + "%");
    QTest::keyClick(m_janela->edtFiltro, Qt::Key_Return);
    QCOMPARE(textos(), QStringList());
    QCOMPARE(siglasDaLista(), siglas);
    QCOMPARE(m_banco->valor("select count(*) from CTE_SIGLAS").toInt(), 5);
}

void TstFrmCadNovo::colunaDeBuscaInvalidaNuncaExecuta()
{
    // A column name cannot be bound as a parameter the way a value can, so Busca_campo has to be
    // checked before it goes into the SQL. This value is a condition, not a field name, and must
    // end in an error message with the list left alone.
    m_janela->Busca_campo = "SIGLA = SIGLA OR 1";
    QTest::mouseClick(m_janela->btnFiltrar, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QString("Erro ao atualizar a lista"));
    QCOMPARE(m_ui.mensagens[0].tipo, QString("ERRO"));
    QVERIFY(m_ui.mensagens[0].detalhes.contains("inválido"));
    QCOMPARE(siglasDaLista(), (QStringList{"BB", "DD", "FF", "OB"})); // the list as it was
}

void TstFrmCadNovo::buscaFinaMoveSemFiltrar()
{
    clicaTitulo("DESCRICAO");
    QTest::keyClicks(m_janela->edtBuscaFina, "f"); // upper case in the box, stored in lower case
    QCOMPARE(m_janela->edtBuscaFina->text(), QString("F"));
    // By SIGLA the rows are BETA, DELTA, foxtrot and O'BRIEN, so position 2 is foxtrot. Clicking
    // the title changed the column searched but not this order.
    QCOMPARE(m_janela->DSPadrao->posicao(), 2);
    QCOMPARE(m_janela->grdConsulta->currentIndex().row(), 2);
    QCOMPARE(m_janela->DSPadrao->quantidade(), 4);
    // The letters arrive one at a time: FO and FOX still begin foxtrot, and FOXZ begins nothing,
    // so the position stays at 2.
    QTest::keyClicks(m_janela->edtBuscaFina, "OXZ"); // no row begins so: no move
    QCOMPARE(m_janela->DSPadrao->posicao(), 2);
    m_janela->edtBuscaFina->clear();
    // DELTA lies above the current row, so the search must also be able to move backwards, from 2
    // to 1.
    QTest::keyClicks(m_janela->edtBuscaFina, "DEL");
    QCOMPARE(m_janela->DSPadrao->posicao(), 1);
    QCOMPARE(siglasDaLista(), (QStringList{"BB", "DD", "FF", "OB"}));
}

void TstFrmCadNovo::duploCliqueMostraOsDados()
{
    GradeDataset* grade = m_janela->grdConsulta;
    const QRect celula = grade->visualRect(grade->model()->index(1, 0));
    // The view takes the press of the first click as the one that begins
    // the double-click.
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, celula.center());
    QCOMPARE(m_janela->pgcPrincipal->currentWidget(), m_janela->tabManutencao);
    // Opening the data page with a double-click only shows the record; it must not start an edit.
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Navegando);
    QCOMPARE(m_janela->edtSigla->text(), QString("DD"));
}

void TstFrmCadNovo::erroAoGravarMantemORegistro()
{
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    // The clash is with DD of company 1, since the new record receives the same COD_EMP. The key
    // is then repeated and the insert fails.
    QTest::keyClicks(m_janela->edtSigla, "DD"); // already there
    QTest::keyClicks(m_janela->edtDescricao, "REPETIDA");
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QString("Erro ao gravar o registro"));
    QCOMPARE(m_ui.mensagens[0].titulo, QString("Tramvelisca"));
    QCOMPARE(m_ui.mensagens[0].tipo, QString("ERRO"));
    QVERIFY(!m_ui.mensagens[0].detalhes.isEmpty());
    // After the failure the record is still being inserted and keeps its text, so the user can
    // correct it and save again instead of typing it all once more.
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(m_janela->edtDescricao->text(), QString("REPETIDA"));
    QCOMPARE(siglasGravadas().size(), 4);
}

// Tests the binder without the register window, with a dataset and a plain widget of its own, so
// that kinds of field CTE_SIGLAS does not have can be covered: long text, check box, list and
// date.
void TstFrmCadNovo::vinculoDeCampos()
{
    m_banco->executa("delete from CLIENTE");
    m_banco->executa("insert into CLIENTE (COD_CLI, FJ_CLI, NOME_CLI, COD_CLA, ATIVO_CLI, COD_CON, DATACADASTRO_CLI, "
                     "IMP_SALDO_PENDENTE_CLI, TIPO_CREDITO_CLI, CONTROLAR_LIMITE, BLOQUEADO_CLI, ESTRES_CLI, "
                     "OBS_CLI, NASCIMENTO_CLI) values (1, 'F', 'ANA', 1, 'S', 1, '2020-01-01', 'N', 'N', 'N', 'N', "
                     "'SP', 'LINHA', '1990-05-17')");
    Dataset ds;
    ds.defineConexao(m_banco->dm().Conec());
    ds.defineTabela("CLIENTE", {"COD_CLI"});
    ds.abre("select * from CLIENTE");
    QWidget tela;
    auto* nome = new QLineEdit(&tela);
    auto* obs = new QPlainTextEdit(&tela);
    auto* ativo = new QCheckBox(&tela);
    auto* estado = new QComboBox(&tela);
    // The order matters for the key pressed later: SP is the second item, so one Up selects PR.
    estado->addItems({"PR", "SP"});
    auto* nascimento = new QDateEdit(&tela);
    nascimento->setDisplayFormat("dd/MM/yyyy");
    // Declared after the dataset and the widgets, so it is destroyed before them at the end of the
    // function.
    VinculoCampos vinculo(&ds);
    vinculo.liga(nome, "NOME_CLI");
    vinculo.liga(obs, "OBS_CLI");
    vinculo.liga(ativo, "ATIVO_CLI");
    vinculo.liga(estado, "ESTRES_CLI");
    vinculo.liga(nascimento, "NASCIMENTO_CLI");
    tela.show();

    // The dataset was opened before the controls were bound, so liga itself must show the current
    // record without waiting for a move.
    QCOMPARE(nome->text(), QString("ANA"));
    QCOMPARE(obs->toPlainText(), QString("LINHA"));
    QVERIFY(ativo->isChecked());
    QCOMPARE(estado->currentText(), QString("SP"));
    QCOMPARE(nascimento->date(), QDate(1990, 5, 17));
    QCOMPARE(ds.estado(), Dataset::Estado::Navegando);

    QTest::keyClicks(nome, " MARIA"); // starts editing
    QCOMPARE(ds.estado(), Dataset::Estado::Editando);
    QCOMPARE(nome->text(), QString("ANA MARIA"));
    // Filling a QPlainTextEdit leaves its cursor at the start, so without this move the 2 would go
    // in front of LINHA.
    obs->moveCursor(QTextCursor::End);
    QTest::keyClicks(obs, "2");
    QTest::mouseClick(ativo, Qt::LeftButton);
    QTest::keyClick(estado, Qt::Key_Up);
    nascimento->setFocus();
    // Up changes only the current section of the date. With the year chosen, 17/05/1990 becomes
    // 17/05/1991.
    nascimento->setCurrentSection(QDateTimeEdit::YearSection);
    QTest::keyClick(nascimento, Qt::Key_Up);

    QCOMPARE(ds.valor("NOME_CLI").toString(), QString("ANA MARIA"));
    QCOMPARE(ds.valor("OBS_CLI").toString(), QString("LINHA2"));
    QCOMPARE(ds.valor("ATIVO_CLI").toString(), QString("N"));
    QCOMPARE(ds.valor("ESTRES_CLI").toString(), QString("PR"));
    QCOMPARE(ds.valor("NASCIMENTO_CLI").toDate(), QDate(1991, 5, 17));
    QVERIFY(ds.posta());
    // In SQL, || with a NULL gives NULL, so one lost field would spoil the whole text. The check
    // box is stored as N and the date in year-month-day order, whatever the display format is.
    QCOMPARE(m_banco->valor("select NOME_CLI || '|' || OBS_CLI || '|' || ATIVO_CLI || '|' || ESTRES_CLI || '|' || "
                            "NASCIMENTO_CLI from CLIENTE").toString(),
             QString("ANA MARIA|LINHA2|N|PR|1991-05-17"));

    // A value set by code (a consult, say) shows at once; an emptied field is NULL.
    QVERIFY(ds.edita());
    ds.defineValor("NOME_CLI", "BEATRIZ");
    QCOMPARE(nome->text(), QString("BEATRIZ"));
    obs->selectAll();
    QTest::keyClick(obs, Qt::Key_Delete);
    QVERIFY(ds.valor("OBS_CLI").isNull());
    // Cancelling goes back to the record as last saved, ANA MARIA and LINHA2, not to the ANA and
    // LINHA first inserted, and the controls must follow.
    ds.cancela();
    QCOMPARE(nome->text(), QString("ANA MARIA"));
    QCOMPARE(obs->toPlainText(), QString("LINHA2"));
}

// Creates the QApplication that the widgets need and runs the private slots. The moc file is
// included below because a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TstFrmCadNovo)
#include "tst_frmcadnovo.moc"
