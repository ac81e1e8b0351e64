// The CFOP register on a real database, and the main window opening the three
// master-data registers as child windows, one per class.

#include "tests/support/bancoteste.h"
#include "data/dataset.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "masterdata/cadastrosbasicos.h"
#include "registro/gradedataset.h"
#include "shell/frmmenu.h"
#include "shell/janelas.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

// Drives the CFOP window with simulated clicks and key presses, then compares what the widgets
// show with what a query finds in the table. One database and one message recorder serve the whole
// run, while init gives each test a new window and an emptied recorder, and cleanup deletes that
// window. The checks lean on the row count taken at the start, so init first removes the code that
// novoCFOP adds. The last test opens the registers from the main menu instead.
class TstCadCFOP : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void novoCFOP();
    void conferencias_data();
    void conferencias();
    void alterarDescricao();
    void janelasDoMenu();

private:
    int quantidade() { return m_banco->valor("select count(*) from CFOP").toInt(); }

    std::unique_ptr<BancoTeste> m_banco;
    // Registered by address in initTestCase, so init empties it by assignment and the same object
    // stays in place.
    InterfaceGravada m_ui;
    QPointer<TfrmCadCFOP> m_janela;
    int m_demo = 0;
};

void TstCadCFOP::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>(true);
    DM = &m_banco->dm();
    defineInterfaceUsuario(&m_ui);
    // Counted before init's first delete, so the number fits the later checks only while the
    // supplied rows have no code 6932.
    m_demo = quantidade();
    QVERIFY(m_demo > 0);
}

void TstCadCFOP::init()
{
    // novoCFOP leaves this row behind; without the delete, later row counts would be one above
    // m_demo.
    m_banco->executa("delete from CFOP where COD_CFO = 6932");
    iEmp = 1;
    iCodUsu = 1;
    m_ui = InterfaceGravada();
    m_janela = new TfrmCadCFOP;
    m_janela->resize(800, 500);
    m_janela->show();
}

void TstCadCFOP::cleanup()
{
    // The QPointer turns null if the window is already gone, and deleting null does nothing.
    delete m_janela.data();
}

void TstCadCFOP::novoCFOP()
{
    QCOMPARE(m_janela->windowTitle(), QString("Cadastro de CFOP"));
    QCOMPARE(m_janela->grdConsulta->model()->rowCount(), m_demo);
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    QCOMPARE(m_janela->edtCodigo->text(), QString());
    QTest::keyClicks(m_janela->edtCodigo, "69a32"); // a letter cannot be typed
    QCOMPARE(m_janela->edtCodigo->text(), QString("6932"));
    QTest::keyClicks(m_janela->edtDescricao, "prestacao iniciada em outro estado");
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QVERIFY(m_ui.mensagens.isEmpty());
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Navegando);
    // The letters after the bar follow the column order: INF_COMPL_NF S, DESTACA_ICMS N,
    // SAIR_REL_RESUMO_ALIQ S, TIPO S, REGISTRADO_ECF N, CALCULA_PIS_COFINS N, USA_CSOSN S. The
    // test types none of them, so they are what a new record starts with.
    QCOMPARE(m_banco->valor("select NOME_CFO || '|' || INF_COMPL_NF || DESTACA_ICMS || SAIR_REL_RESUMO_ALIQ || TIPO || "
                            "REGISTRADO_ECF || CALCULA_PIS_COFINS || USA_CSOSN from CFOP where COD_CFO = 6932")
                 .toString(),
             QString("PRESTACAO INICIADA EM OUTRO ESTADO|SNSSNNS"));
}

void TstCadCFOP::conferencias_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("focoNoCodigo");
    QTest::newRow("sem codigo") << "" << "X" << "Preencha o código do CFOP" << true;
    QTest::newRow("sem descricao") << "6932" << "" << "Preencha a descrição do CFOP" << false;
    QTest::newRow("codigo repetido")
        << "5351" << "OUTRA"
        << "Já existe um CFOP com o código 5351.\rInforme outro código ou altere o CFOP já cadastrado." << true;
}

void TstCadCFOP::conferencias()
{
    QFETCH(QString, codigo);
    QFETCH(QString, descricao);
    QFETCH(QString, mensagem);
    QFETCH(bool, focoNoCodigo);
    // Read before the save, so the repeated code can be shown to leave 5351 with its own name and
    // not OUTRA.
    const QString antes = m_banco->valor("select NOME_CFO from CFOP where COD_CFO = 5351").toString();
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    QTest::keyClicks(m_janela->edtCodigo, codigo);
    QTest::keyClicks(m_janela->edtDescricao, descricao);
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, mensagem);
    QCOMPARE(m_ui.mensagens[0].tipo, QString("INFO"));
    QCOMPARE(m_janela->focusWidget(), focoNoCodigo ? m_janela->edtCodigo : m_janela->edtDescricao);
    // A refused save keeps the insert open, with the count unchanged, so the user can correct the
    // entry.
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(quantidade(), m_demo);
    QCOMPARE(m_banco->valor("select NOME_CFO from CFOP where COD_CFO = 5351").toString(), antes);
}

void TstCadCFOP::alterarDescricao()
{
    // Saving an existing CFOP under its own code is no repetition.
    QVERIFY(m_janela->DSPadrao->localiza("COD_CFO", "5352"));
    QTest::mouseClick(m_janela->btnAlterar, Qt::LeftButton);
    // Selected first so that the typing replaces the old description instead of adding to it.
    m_janela->edtDescricao->selectAll();
    QTest::keyClicks(m_janela->edtDescricao, "transporte a industria");
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QVERIFY(m_ui.mensagens.isEmpty());
    QCOMPARE(m_banco->valor("select NOME_CFO from CFOP where COD_CFO = 5352").toString(),
             QString("TRANSPORTE A INDUSTRIA"));
}

void TstCadCFOP::janelasDoMenu()
{
    m_banco->executa("delete from VEICULOS");
    ligaCadastrosBasicos(Janelas());
    TfrmMenu menu(m_banco->dm());
    menu.show();
    const QList<QPair<QString, QString>> entradas{{"Veículos", "Cadastro de Veiculos"},
                                                  {"Condutores", "Cadastro de Condutores"},
                                                  {"CFOP", "Cadastro de CFOP"}};
    for (const auto& [entrada, titulo] : entradas) {
        QAction* acao = menu.acao(entrada);
        QVERIFY(acao);
        // Counted again on each pass because the windows of earlier passes stay open; the two
        // triggers below may add only one.
        const qsizetype antes = menu.area()->subWindowList().size();
        acao->trigger();
        acao->trigger(); // the same window comes forward
        QCOMPARE(menu.area()->subWindowList().size(), antes + 1);
        QCOMPARE(menu.area()->activeSubWindow()->widget()->windowTitle(), titulo);
    }
    QVERIFY(menu.IsChildFormExist(TfrmCadVeiculos::staticMetaObject));
    QVERIFY(menu.IsChildFormExist(TfrmCadFuncionario::staticMetaObject));
    QVERIFY(menu.IsChildFormExist(TfrmCadCFOP::staticMetaObject));
    // Other messages are let through here; only the notice that a window is not available fails
    // the test.
    for (const auto& m : m_ui.mensagens)
        QVERIFY2(!m.texto.contains("ainda não está disponível"), qPrintable(m.texto));
}

QTEST_MAIN(TstCadCFOP)
#include "tst_cadcfop.moc"
