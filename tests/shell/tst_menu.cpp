// The main window: toolbar, report menu, status bar, child windows, change of
// company and the two ways out.

#include "tests/support/bancoteste.h"
#include "shell/frmatalhos.h"
#include "shell/frmmenu.h"
#include "shell/frmselemp.h"
#include "data/interfaceusuario.h"
#include "shell/janelas.h"
#include "data/sessao.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Exercises the main menu window over a shared database, with plain widgets standing in for real
// child windows. Opening hooks are replaced by lambdas that log their name in m_abertas, and
// questions are answered by the recorded interface, so no test waits for a person. A fresh menu is
// built for each test from session globals that init restores, but database changes carry over
// from one test to the next. Tests that alter parameters roll back TRPrinc2 before the menu reads
// them again.
class JanelaDeTeste : public QWidget
{
    Q_OBJECT
};

// Lets umaJanelaPorClasse look up an open window through its base class.
class JanelaDerivada : public JanelaDeTeste
{
    Q_OBJECT
};

class TstMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void entradasDaBarra_data();
    void entradasDaBarra();
    void menuDeRelatorios_data();
    void menuDeRelatorios();
    void barraDeStatus();
    void aoMostrar();
    void umaJanelaPorClasse();
    void atalhoClicaAEntrada();
    void trocaDeEmpresa();
    void fecharPelaCaixa();
    void sairComBackup();
    void captura();

private:
    // Kept out of the private slots section, otherwise Qt Test would run it as a test of its own.
    void escolheEmpresaNaTroca(int linha);
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TfrmMenu> m_menu;
    InterfaceGravada m_ui;
    QStringList m_abertas;
};

void TstMenu::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>(true);
    m_banco->executa("insert into EMPRESA (COD_EMP, RAZAO_EMP, TIPO_EMP, MOSTRAR_SITCLI_PREVENDA, CADASTRAR_CLIENTE_SEM_CPF, "
                     "TIPO_CARGA_BALANCA, CALCULA_ST) values (2, 'TRANSPORTES ALFA LTDA', 0, 'S', 'S', 0, 'N')");
    // Links user 1 to the second company, giving the change dialog a second row to pick in
    // trocaDeEmpresa.
    m_banco->executa("insert into EMPRESA_USUARIO (COD_USU, COD_EMP) values (1, 2)");
    defineInterfaceUsuario(&m_ui);
    AberturaJanelas& j = Janelas();
    j.TfrmCadFuncionario = [this](TfrmMenu& menu) {
        m_abertas << "TfrmCadFuncionario";
        menu.abreFilha<JanelaDeTeste>([] { return new JanelaDeTeste; });
    };
    j.BackupBancoSaida = [this] { m_abertas << "BackupBancoSaida"; };
}

// Every session global is set again because tests change them: barraDeStatus clears the names and
// trocaDeEmpresa ends with company 2.
void TstMenu::init()
{
    m_ui = InterfaceGravada();
    m_abertas.clear();
    iCodUsu = 1;
    UsuarioStr = QStringLiteral("ADM");
    GrupoStr = QStringLiteral("ADMINISTRADORES");
    iEmp = 1;
    sRazaoEmp = QStringLiteral("EMPRESA TESTE");
    // sairComBackup leaves the connection closed, so the next test has to open it before building
    // a menu.
    if (!m_banco->dm().Conec().isOpen())
        m_banco->dm().abreConexoes();
    m_menu = std::make_unique<TfrmMenu>(m_banco->dm());
}

void TstMenu::cleanup()
{
    // A failed check in fecharPelaCaixa returns while the default answer is still no; yes is
    // restored so that a question raised during teardown would not be refused.
    m_ui.respostaPadrao = true;
    m_menu.reset();
}

void TstMenu::entradasDaBarra_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<bool>("visivel");
    for (const char* e : {"Gerais", "Condutores", "Veículos", "MDFe", "Config", "Empresa", "Sair", "Backup XML",
                          "Configurações da empresa", "Configurações de email"})
        QTest::newRow(e) << QString::fromUtf8(e) << true;
    for (const char* e : {"Clientes", "Rotas", "Siglas", "CTe", "CTe-OS", "Frota", "Relatórios", "CFOP",
                          "Backup/Restauração Banco", "Geração de SPED"})
        QTest::newRow(e) << QString::fromUtf8(e) << false;
}

void TstMenu::entradasDaBarra()
{
    QFETCH(QString, entrada);
    QFETCH(bool, visivel);
    QAction* a = m_menu->acao(entrada);
    // Hidden entries must still exist: an entry that is missing fails here, before its visibility
    // is compared.
    QVERIFY2(a, qPrintable(entrada));
    QCOMPARE(a->isVisible(), visivel);
}

void TstMenu::menuDeRelatorios_data()
{
    QTest::addColumn<int>("cte");
    QTest::addColumn<int>("mdfe");
    QTest::addColumn<int>("cteos");
    QTest::newRow("so MDF-e") << 0 << 5 << 0;
    QTest::newRow("so CT-e") << 1 << 0 << 0;
    QTest::newRow("todos") << 10 << 2 << 3;
}

// A report entry shows only when its document's number is above zero: with 0, 5 and 0 only the
// MDF-e one is visible. Emitting aboutToShow makes the menu refresh its entries without popping it
// up.
void TstMenu::menuDeRelatorios()
{
    QFETCH(int, cte);
    QFETCH(int, mdfe);
    QFETCH(int, cteos);
    m_banco->executa(QStringLiteral("update PARAMETROS_CTE set NUMERO_INICIAL = %1, MDFE_NUMERO = %2, CTEOS_NUMERO = %3 "
                                    "where COD_EMP = 1").arg(cte).arg(mdfe).arg(cteos));
    m_banco->dm().TRPrinc2.desfaz(); // the menu re-reads the parameters in a new snapshot
    emit m_menu->menuRelatorios()->aboutToShow();
    QCOMPARE(m_menu->acao("Status CT-e por Período")->isVisible(), cte > 0);
    QCOMPARE(m_menu->acao("Status MDF-e por Período")->isVisible(), mdfe > 0);
    QCOMPARE(m_menu->acao("Status CTe-OS por Período")->isVisible(), cteos > 0);
}

void TstMenu::barraDeStatus()
{
    QCOMPARE(m_menu->textoPainel(0), QStringLiteral("1 - EMPRESA TESTE"));
    QCOMPARE(m_menu->textoPainel(1), QStringLiteral("1 - ADM ( ADMINISTRADORES )"));
    // Only the names are cleared, while iEmp and iCodUsu stay 1, so it is the empty name that
    // brings up the waiting text. No refresh is called in between: the panel text follows the
    // globals as they are when asked for.
    sRazaoEmp.clear();
    UsuarioStr.clear();
    QCOMPARE(m_menu->textoPainel(0), QStringLiteral(" Aguardando Conexão..."));
    QCOMPARE(m_menu->textoPainel(1), QStringLiteral(" Aguardando Conexão..."));
}

void TstMenu::aoMostrar()
{
    // The parameter has to be in place before show(), which loads it into the RNTRC global.
    m_banco->executa("update PARAMETROS_CTE set RNTRC = '12345678' where COD_EMP = 1");
    m_banco->dm().TRPrinc2.desfaz();
    m_menu->show();
    QVERIFY(m_menu->windowTitle().startsWith(QStringLiteral(" - Principal - ")));
    QCOMPARE(m_menu->windowTitle(), QStringLiteral(" - Principal - ") + sVersao);
    QVERIFY(m_banco->dm().TRPrinc2.ativa());
    QCOMPARE(RNTRC, QStringLiteral("12345678"));
    auto* atalhos = qobject_cast<TfrmAtalhos*>(m_menu->filhaDaClasse(TfrmAtalhos::staticMetaObject));
    QVERIFY(atalhos);
    QCOMPARE(atalhos->tituloQuadro(), QStringLiteral(" - MDFe"));
    // isVisibleTo asks whether the block would show if its parent did, so the result doesn't
    // depend on the state of the windows around it.
    QVERIFY(!atalhos->bloco("Clientes")->isVisibleTo(atalhos));
    QVERIFY(atalhos->bloco("Condutores")->isVisibleTo(atalhos));
    QVERIFY(!atalhos->bloco("EmissaoCT")->isEnabled());
    QVERIFY(atalhos->bloco("EmissaoMDF")->isVisibleTo(atalhos));
}

void TstMenu::umaJanelaPorClasse()
{
    m_menu->show();
    // Showing the menu already opens the shortcuts window, so the counts are taken relative to
    // this one.
    const int antes = int(m_menu->area()->subWindowList().size());
    QVERIFY(!m_menu->IsChildFormExist(JanelaDeTeste::staticMetaObject));
    auto* primeira = m_menu->abreFilha<JanelaDerivada>([] { return new JanelaDerivada; });
    QVERIFY(m_menu->IsChildFormExist(JanelaDeTeste::staticMetaObject)); // a subclass counts
    // The second factory must go unused: abreFilha finds the open window and returns the same
    // pointer.
    auto* segunda = m_menu->abreFilha<JanelaDerivada>([] { return new JanelaDerivada; });
    QCOMPARE(segunda, primeira);
    QCOMPARE(int(m_menu->area()->subWindowList().size()), antes + 1);
    primeira->close();
    // Retried because the closed subwindow leaves the area only once the event loop has run.
    QTRY_COMPARE(int(m_menu->area()->subWindowList().size()), antes);
    QVERIFY(!m_menu->IsChildFormExist(JanelaDerivada::staticMetaObject));
}

void TstMenu::atalhoClicaAEntrada()
{
    m_menu->show();
    auto* atalhos = qobject_cast<TfrmAtalhos*>(m_menu->filhaDaClasse(TfrmAtalhos::staticMetaObject));
    QVERIFY(atalhos);
    atalhos->bloco("Condutores")->click();
    QCOMPARE(m_abertas, QStringList{"TfrmCadFuncionario"});
    QVERIFY(m_menu->IsChildFormExist(JanelaDeTeste::staticMetaObject));
    // The toolbar entry reaches the same window: still one.
    m_menu->acao("Condutores")->trigger();
    // Two are the shortcuts window and the single test window; a duplicate would make three.
    QCOMPARE(int(m_menu->area()->subWindowList().size()), 2);
}

void TstMenu::escolheEmpresaNaTroca(int linha)
{
    // Scheduled before trocaEmpresa, which blocks in a modal dialog: the timer fires inside that
    // dialog's own event loop, picks the row and confirms. Set up after the call, it would never
    // reach the dialog.
    QTimer::singleShot(0, [linha] {
        auto* selecao = qobject_cast<TFrmSelEmp*>(QApplication::activeModalWidget());
        QVERIFY(selecao);
        selecao->grade()->selectRow(linha);
        selecao->entrar();
    });
    m_menu->trocaEmpresa();
}

void TstMenu::trocaDeEmpresa()
{
    m_menu->show();
    m_menu->acao("Condutores")->trigger();
    QVERIFY(m_menu->IsChildFormExist(JanelaDeTeste::staticMetaObject));

    escolheEmpresaNaTroca(0); // the same company
    QCOMPARE(iEmp, 1);
    QVERIFY(m_menu->IsChildFormExist(JanelaDeTeste::staticMetaObject));

    // Row 1 is company 2. Unlike picking the current company again, a real change closes all child
    // windows, the shortcuts included, hence the count of zero.
    escolheEmpresaNaTroca(1);
    QCOMPARE(iEmp, 2);
    QCOMPARE(m_menu->textoPainel(0), QStringLiteral("2 - TRANSPORTES ALFA LTDA"));
    QTRY_COMPARE(int(m_menu->area()->subWindowList().size()), 0);

    // "Sair" during a change keeps the company.
    QTimer::singleShot(0, [] { qobject_cast<TFrmSelEmp*>(QApplication::activeModalWidget())->sair(); });
    m_menu->trocaEmpresa();
    QCOMPARE(iEmp, 2);
}

// Answering no must leave the window open and make close() return false; the same call with yes
// then succeeds.
void TstMenu::fecharPelaCaixa()
{
    m_menu->show();
    m_ui.respostaPadrao = false;
    QVERIFY(!m_menu->close());
    QVERIFY(m_menu->isVisible());
    QCOMPARE(m_ui.mensagens.last().texto, QStringLiteral("O Sistema será encerrado, deseja continuar?"));
    QCOMPARE(m_ui.mensagens.last().titulo, QStringLiteral("Sair do Sistema"));
    QCOMPARE(m_ui.mensagens.last().tipo, QStringLiteral("PERGUNTA"));
    m_ui.respostaPadrao = true;
    QVERIFY(m_menu->close());
}

void TstMenu::sairComBackup()
{
    m_menu->show();
    QSignalSpy encerrado(m_menu.get(), &TfrmMenu::programaEncerrado);
    // One queued answer, for the backup question. Saying yes must run the backup hook, emit
    // programaEncerrado once and close the database connection.
    m_ui.respostas = {true};
    m_menu->acao("Sair")->trigger();
    QCOMPARE(m_ui.mensagens.size(), 1); // no close confirmation on this path
    QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("Deseja efetuar o backup de segurança agora?"));
    QCOMPARE(m_ui.mensagens[0].titulo, QStringLiteral("Backup de Segurança"));
    QCOMPARE(m_abertas, QStringList{"BackupBancoSaida"});
    QCOMPARE(encerrado.count(), 1);
    QVERIFY(!m_banco->dm().Conec().isOpen());
}

void TstMenu::captura()
{
    // Picture of the main window for the README, when asked for.
    const QString destino = qEnvironmentVariable("OBRANTEL_CAPTURA_MENU");
    if (destino.isEmpty())
        QSKIP("OBRANTEL_CAPTURA_MENU não definido");
    // Changes the data module shared by all tests, and aoMostrar expects a caption without a
    // reseller name; this is harmless to it because Qt Test runs slots in declaration order and
    // this one is last.
    m_banco->dm().sNomeRevenda = QStringLiteral("Obrantel");
    m_menu->resize(1100, 650);
    m_menu->show();
    // Lets pending layout and paint events run, so the grab catches the finished window.
    QApplication::processEvents();
    QVERIFY(m_menu->grab().save(destino));
}

QTEST_MAIN(TstMenu)
#include "tst_menu.moc"
