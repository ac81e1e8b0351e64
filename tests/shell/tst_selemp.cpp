// Company selection at login and during a change of company.

#include "tests/support/bancoteste.h"
#include "shell/frmselemp.h"
#include "data/interfaceusuario.h"
#include "shell/janelas.h"
#include "data/sessao.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

// Placeholders take the code, company name, CNPJ and type. Callers chain arg(), which fills the
// lowest numbers left: arg(2) sets %1, the two-string arg sets %2 and %3 in one pass, and the last
// arg sets %4.
const char* const InsereEmpresa =
    "insert into EMPRESA (COD_EMP, RAZAO_EMP, CNPJ_EMP, TIPO_EMP, MOSTRAR_SITCLI_PREVENDA, CADASTRAR_CLIENTE_SEM_CPF, "
    "TIPO_CARGA_BALANCA, CALCULA_ST) values (%1, '%2', '%3', %4, 'S', 'S', 0, 'N')";

} // namespace

// One demo database serves all the tests, so those that insert companies delete them again before
// ending, or later row counts would change. The window under test reports through globals such as
// iEmp and through hooks that record the calls in m_editadas and m_novas.
class TstSelEmp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void umaEmpresaTesteAbreOCadastro();
    void duasEmpresasNaoAbrem();
    void filtro_data();
    void filtro();
    void entrarDefineAEmpresa();
    void sairAoEntrarESairNaTroca();
    void usuarioSemEmpresa();
    void novaEmpresaPedeSenha();

private:
    std::unique_ptr<BancoTeste> m_banco;
    InterfaceGravada m_ui;
    QList<int> m_editadas;
    int m_novas = 0;
};

// Replaces the two hooks that would open the company registration, so a test sees which code was
// asked for without that window appearing.
void TstSelEmp::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>(true);
    defineInterfaceUsuario(&m_ui);
    Janelas().TfrmCadEmp_EditarEmpresa = [this](int cod) { m_editadas << cod; };
    Janelas().TfrmCadEmp_NovaEmpresa = [this] { ++m_novas; };
}

// Qt Test runs this before every test function and every data row. Assigning a new value to m_ui
// empties its recorded messages while the address registered in initTestCase stays the same. User
// 1 is the one the inserted EMPRESA_USUARIO rows refer to.
void TstSelEmp::init()
{
    m_ui = InterfaceGravada();
    m_editadas.clear();
    m_novas = 0;
    iCodUsu = 1;
    iEmp = 0;
    sRazaoEmp.clear();
}

void TstSelEmp::umaEmpresaTesteAbreOCadastro()
{
    TFrmSelEmp janela(m_banco->dm(), TFrmSelEmp::AoEntrar);
    janela.show();
    // Checked right after show() with no event loop in between, so the registration of company 1
    // has to be requested during show() itself.
    QCOMPARE(m_editadas, QList<int>{1});
    QCOMPARE(janela.linhasVisiveis(), 1);
    QVERIFY(janela.btnEntrar()->isEnabled());
}

// With a second company linked to user 1 there is a real choice, so the window lists both and
// requests no registration.
void TstSelEmp::duasEmpresasNaoAbrem()
{
    m_banco->executa(QString::fromUtf8(InsereEmpresa).arg(2).arg("TRANSPORTES ALFA LTDA", "11222333000181").arg(2));
    m_banco->executa("insert into EMPRESA_USUARIO (COD_USU, COD_EMP) values (1, 2)");
    TFrmSelEmp janela(m_banco->dm(), TFrmSelEmp::AoEntrar);
    janela.show();
    QVERIFY(m_editadas.isEmpty());
    QCOMPARE(janela.linhasVisiveis(), 2);
    m_banco->executa("delete from EMPRESA_USUARIO where COD_EMP = 2");
    m_banco->executa("delete from EMPRESA where COD_EMP = 2");
}

void TstSelEmp::filtro_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("linhas");
    QTest::newRow("vazio mostra todas") << "" << 3;
    QTest::newRow("por nome") << "alfa" << 1; // typed in lower case, turned upper
    QTest::newRow("por cnpj") << "11222333" << 1;
    QTest::newRow("por codigo") << "3" << 2; // code 3 and a CNPJ containing 3
    QTest::newRow("nada") << "ZZZ" << 0;
    // Quote and percent sign are searched as plain text: the quote must not break the search and
    // the percent sign must not match every row.
    QTest::newRow("aspas e porcento") << "'%" << 0;
}

void TstSelEmp::filtro()
{
    QFETCH(QString, texto);
    QFETCH(int, linhas);
    m_banco->executa(QString::fromUtf8(InsereEmpresa).arg(2).arg("TRANSPORTES ALFA LTDA", "11222333000181").arg(2));
    m_banco->executa(QString::fromUtf8(InsereEmpresa).arg(3).arg("BETA CARGAS", "99888777000166").arg(0));
    m_banco->executa("insert into EMPRESA_USUARIO (COD_USU, COD_EMP) values (1, 2)");
    m_banco->executa("insert into EMPRESA_USUARIO (COD_USU, COD_EMP) values (1, 3)");
    TFrmSelEmp janela(m_banco->dm(), TFrmSelEmp::AoEntrar);
    janela.show();
    QTest::keyClicks(janela.edtBusca(), texto);
    QCOMPARE(janela.edtBusca()->text(), texto.toUpper());
    QCOMPARE(janela.linhasVisiveis(), linhas);
    // Removes companies 2 and 3, because the next data row inserts the same codes again.
    m_banco->executa("delete from EMPRESA_USUARIO where COD_EMP > 1");
    m_banco->executa("delete from EMPRESA where COD_EMP > 1");
}

void TstSelEmp::entrarDefineAEmpresa()
{
    m_banco->executa(QString::fromUtf8(InsereEmpresa).arg(2).arg("TRANSPORTES ALFA LTDA", "11222333000181").arg(2));
    m_banco->executa("insert into EMPRESA_USUARIO (COD_USU, COD_EMP) values (1, 2)");
    TFrmSelEmp janela(m_banco->dm(), TFrmSelEmp::AoEntrar);
    janela.show();
    QTest::keyClicks(janela.edtBusca(), "ALFA");
    // Only the three columns of the list are shown.
    QStringList titulos;
    for (int c = 0; c < janela.grade()->model()->columnCount(); ++c)
        if (!janela.grade()->isColumnHidden(c))
            titulos << janela.grade()->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titulos, QStringList({"Código", "Razão Social", "CNPJ"}));
    janela.grade()->setFocus();
    // The filter left only company 2, so row 0 is that company and Return must choose it.
    janela.grade()->selectRow(0);
    QTest::keyClick(janela.grade(), Qt::Key_Return);
    QCOMPARE(janela.result(), int(TFrmSelEmp::Escolheu));
    // The four globals must match the inserted row: code 2, type 2, its CNPJ and its name.
    QCOMPARE(iEmp, 2);
    QCOMPARE(iTipoEmp, 2);
    QCOMPARE(sCNPJEmpresa, QStringLiteral("11222333000181"));
    QCOMPARE(sRazaoEmp, QStringLiteral("TRANSPORTES ALFA LTDA"));
    m_banco->executa("delete from EMPRESA_USUARIO where COD_EMP = 2");
    m_banco->executa("delete from EMPRESA where COD_EMP = 2");
}

// In both modes Escape is the way out, and leaving keeps the company that was already current,
// here 1.
void TstSelEmp::sairAoEntrarESairNaTroca()
{
    iEmp = 1;
    sRazaoEmp = QStringLiteral("EMPRESA TESTE");
    for (auto modo : {TFrmSelEmp::AoEntrar, TFrmSelEmp::TrocaDeEmpresa}) {
        TFrmSelEmp janela(m_banco->dm(), modo);
        janela.show();
        QVERIFY(!janela.close()); // the close box does nothing
        QTest::keyClick(&janela, Qt::Key_Escape);
        QCOMPARE(janela.result(), int(TFrmSelEmp::Saiu));
        QVERIFY(!janela.isVisible());
        QCOMPARE(iEmp, 1);
    }
}

// User 77 has no linked company. Calling entrar() directly goes past the disabled button and shows
// that the method itself also refuses: the window stays open and iEmp stays 0.
void TstSelEmp::usuarioSemEmpresa()
{
    iCodUsu = 77;
    TFrmSelEmp janela(m_banco->dm(), TFrmSelEmp::AoEntrar);
    janela.show();
    QCOMPARE(janela.linhasVisiveis(), 0);
    QVERIFY(!janela.btnEntrar()->isEnabled());
    janela.entrar();
    QVERIFY(janela.isVisible());
    QCOMPARE(iEmp, 0);
}

void TstSelEmp::novaEmpresaPedeSenha()
{
    TFrmSelEmp janela(m_banco->dm(), TFrmSelEmp::AoEntrar);
    janela.show();
    int passos = 0;
    // First a wrong password (the prompt stays), then the right one.
    std::function<void()> responde = [&] {
        // Runs inside the event loop of the modal prompt that novaEmpresa() opened, which is why
        // the prompt can be found as the active modal widget.
        auto* prompt = qobject_cast<PromptSenhaAdministrador*>(QApplication::activeModalWidget());
        QVERIFY(prompt);
        QCOMPARE(prompt->windowTitle(), QStringLiteral("Senha de administrador"));
        prompt->campo()->setText(passos == 0 ? QStringLiteral("errada") : QStringLiteral("Brondal7#"));
        ++passos;
        prompt->accept();
        // passos was already incremented, so 1 means the wrong password was just refused. The same
        // prompt is still open and the second answer is queued for it; at 2 nothing more is
        // queued.
        if (passos == 1) {
            QVERIFY(prompt->isVisible());
            QTimer::singleShot(0, responde);
        }
    };
    // Queued before the call because novaEmpresa() does not return until the prompt is finished.
    QTimer::singleShot(0, responde);
    janela.novaEmpresa();
    QCOMPARE(passos, 2);
    // Only the wrong attempt leaves a message, and only the accepted one reaches the registration
    // hook.
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("Senha inválida!"));
    QCOMPARE(m_novas, 1);

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); }); // Cancel
    janela.novaEmpresa();
    // Still 1 from the accepted password: closing the prompt must not open another registration.
    QCOMPARE(m_novas, 1);
}

QTEST_MAIN(TstSelEmp)
#include "tst_selemp.moc"
