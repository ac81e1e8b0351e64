// The employee (driver) register on a real database: every employee listed,
// a new one's hire date and code over the whole table, the save checks with
// the CPF's check digits, the CPF stored in its mask, and a code that cannot
// be taken.

#include "tests/support/bancoteste.h"
#include "data/dataset.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "masterdata/frmcadfuncionario.h"
#include "registro/gradedataset.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

// Exercises the employee window through simulated input against a table that init rebuilds before
// each test with the same two employees, codes 1 and 5. Each test then acts on a new window and
// checks three places: the widgets, the state of the window's dataset and the stored rows.
// Messages land in a recorder instead of on the screen, so a refused save is recognised by its
// text, title and type. The database itself is made once and shared, which is why init must clear
// what the previous test saved.
class TstCadFuncionario : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listaTodosEFiltra();
    void novoFuncionario();
    void conferencias_data();
    void conferencias();
    void codigoQueNaoPodeSerTomado();
    void letrasNaoEntramEmNumeros();

private:
    int quantidade() { return m_banco->valor("select count(*) from FUNCIONARIO").toInt(); }

    std::unique_ptr<BancoTeste> m_banco;
    // The registered interface is this very object; init assigns an empty value to it, so the
    // messages of one test never count in the next.
    InterfaceGravada m_ui;
    QPointer<TfrmCadFuncionario> m_janela;
};

void TstCadFuncionario::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>(true);
    DM = &m_banco->dm();
    defineInterfaceUsuario(&m_ui);
}

void TstCadFuncionario::init()
{
    m_banco->executa("delete from FUNCIONARIO");
    // Cleared together with the employees, so that numbering kept from an earlier test cannot
    // shift the code 6 that novoFuncionario expects.
    m_banco->executa("delete from PROXIMOS_CODIGOS");
    m_banco->executa("insert into FUNCIONARIO (COD_FUN, DATA_ADM_FUN, NOME_FUN, CPF_FUN) "
                     "values (1, '2020-01-02', 'ANA', '111.444.777-35')");
    // The dismissed employee holds the highest code on purpose: if the numbering skipped him, the
    // next code would be 2 and not 6.
    m_banco->executa("insert into FUNCIONARIO (COD_FUN, DATA_ADM_FUN, DATA_DEM_FUN, NOME_FUN, CPF_FUN) "
                     "values (5, '2019-03-04', '2021-05-06', 'BRUNO DEMITIDO', '529.982.247-25')");
    iEmp = 2; // employees are shared: the company does not matter
    iCodUsu = 1;
    m_ui = InterfaceGravada();
    m_janela = new TfrmCadFuncionario;
    m_janela->resize(900, 700);
    m_janela->show();
}

void TstCadFuncionario::cleanup()
{
    delete m_janela.data();
}

void TstCadFuncionario::listaTodosEFiltra()
{
    QCOMPARE(m_janela->windowTitle(), QString("Cadastro de Condutores"));
    // Taken once and read again after the filter, so the grid has to keep the same model while its
    // rows change.
    const QAbstractItemModel* modelo = m_janela->grdConsulta->model();
    QCOMPARE(modelo->headerData(0, Qt::Horizontal).toString() + '|' + modelo->headerData(1, Qt::Horizontal).toString()
                 + '|' + modelo->headerData(2, Qt::Horizontal).toString(),
             QString("Código|Nome|CPF"));
    QCOMPARE(modelo->rowCount(), 2); // the dismissed one too
    QCOMPARE(modelo->index(1, 1).data().toString(), QString("BRUNO DEMITIDO"));

    // Chooses the column to search. The lower-case "demi" must then find BRUNO DEMITIDO, a match
    // inside the name that ignores case.
    m_janela->Busca_campo = "NOME_FUN";
    QTest::keyClicks(m_janela->edtFiltro, "demi");
    QTest::keyClick(m_janela->edtFiltro, Qt::Key_Return);
    QCOMPARE(modelo->rowCount(), 1);
    // The single row left becomes the current record, so the edit fields show it without a click
    // on the grid.
    QCOMPARE(m_janela->edtNome->text(), QString("BRUNO DEMITIDO"));
    QCOMPARE(m_janela->edtDemissao->date(), QDate(2021, 5, 6));
    QVERIFY(m_ui.mensagens.isEmpty());
}

void TstCadFuncionario::novoFuncionario()
{
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    Dataset* d = m_janela->DSPadrao;
    QCOMPARE(d->valor("DATA_ADM_FUN").toDate(), QDate::currentDate());
    QCOMPARE(m_janela->edtAdmissao->date(), QDate::currentDate());
    QCOMPARE(m_janela->edtCodigo->text(), QString());
    QTest::keyClicks(m_janela->edtNome, "carlos souza");
    m_janela->edtCPF->setFocus();
    // The field has an input mask and typing starts at the cursor, so it goes to the first
    // position before the digits are sent.
    m_janela->edtCPF->home(false);
    QTest::keyClicks(m_janela->edtCPF, "52998224725");
    QCOMPARE(m_janela->edtCPF->text(), QString("529.982.247-25"));
    QTest::keyClicks(m_janela->edtCidade, "curitiba");
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);

    QVERIFY(m_ui.mensagens.isEmpty());
    QCOMPARE(d->estado(), Dataset::Estado::Navegando);
    QCOMPARE(m_janela->edtCodigo->text(), QString("6")); // after the highest code, the dismissed one's
    // Joining a null with || gives null, so the empty dismissal date is turned into 'nulo' to keep
    // the rest of the text readable.
    QCOMPARE(m_banco->valor("select NOME_FUN || '|' || CPF_FUN || '|' || DATA_ADM_FUN || '|' || CID_FUN || '|' || "
                            "coalesce(DATA_DEM_FUN, 'nulo') from FUNCIONARIO where COD_FUN = 6")
                 .toString(),
             QString("CARLOS SOUZA|529.982.247-25|%1|CURITIBA|nulo").arg(QDate::currentDate().toString(Qt::ISODate)));
}

void TstCadFuncionario::conferencias_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("cpf");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("focoNoNome");
    const QString invalido = "O CPF do funcionário não é válido.\rConfira os 11 números do CPF.";
    // With both fields empty only the name is reported, which fixes the order: name first, then
    // CPF.
    QTest::newRow("sem nome nem CPF") << "" << "" << "Preencha o nome do funcionário" << true;
    QTest::newRow("sem nome") << "" << "52998224725" << "Preencha o nome do funcionário" << true;
    QTest::newRow("sem CPF") << "DORA" << "" << "Preencha o CPF do funcionário" << false;
    // The first nine digits, 529982247, give the check digits 2 and 5. For the first, the weights
    // 10 down to 2 sum to 295, which leaves 9 when divided by 11, and 11 - 9 = 2. Ending in 26,
    // the number fails on its last digit.
    QTest::newRow("CPF com digito errado") << "DORA" << "52998224726" << invalido << false;
    QTest::newRow("CPF incompleto") << "DORA" << "5299822" << invalido << false;
}

void TstCadFuncionario::conferencias()
{
    QFETCH(QString, nome);
    QFETCH(QString, cpf);
    QFETCH(QString, mensagem);
    QFETCH(bool, focoNoNome);
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    QTest::keyClicks(m_janela->edtNome, nome);
    m_janela->edtCPF->setFocus();
    m_janela->edtCPF->home(false);
    QTest::keyClicks(m_janela->edtCPF, cpf);
    // Moves the focus away from both checked fields, so that finding it on one of them later
    // proves the refused save put it there.
    m_janela->edtCidade->setFocus();
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);

    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, mensagem);
    QCOMPARE(m_ui.mensagens[0].titulo, QString("MDF-e"));
    QCOMPARE(m_ui.mensagens[0].tipo, QString("INFO"));
    QCOMPARE(m_janela->focusWidget(), focoNoNome ? m_janela->edtNome : m_janela->edtCPF);
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(quantidade(), 2);
}

void TstCadFuncionario::codigoQueNaoPodeSerTomado()
{
    // No code follows the highest integer.
    m_banco->executa("insert into FUNCIONARIO (COD_FUN, DATA_ADM_FUN, NOME_FUN) values (2147483647, '2020-01-01', 'X')");
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    QTest::keyClicks(m_janela->edtNome, "ELIS");
    m_janela->edtCPF->setFocus();
    m_janela->edtCPF->home(false);
    // A valid CPF, the same one ANA has, carries the save past the field checks to the point where
    // a code is needed.
    QTest::keyClicks(m_janela->edtCPF, "11144477735");
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);

    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QString("Erro ao Buscar ultimo código"));
    QCOMPARE(m_ui.mensagens[0].titulo, QString("Tramvelisca - Erros"));
    QCOMPARE(m_ui.mensagens[0].tipo, QString("ERRO"));
    QCOMPARE(m_ui.mensagens[0].detalhes, QString("Erro interno ao buscar ultimo código para o CTe"));
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(m_janela->edtNome->text(), QString("ELIS"));
    // The two employees from init plus the row inserted above; the refused one is not among them.
    QCOMPARE(quantidade(), 3);
}

void TstCadFuncionario::letrasNaoEntramEmNumeros()
{
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    m_janela->edtCPF->setFocus();
    m_janela->edtCPF->home(false);
    QTest::keyClicks(m_janela->edtCPF, "52a998");
    // The letter is skipped without using up a position. displayText is compared because text()
    // leaves out the mask's blanks.
    QCOMPARE(m_janela->edtCPF->displayText(), QString("529.98_.___-__"));
    QTest::keyClicks(m_janela->edtCep, "80O10-1x00");
    QCOMPARE(m_janela->edtCep->text(), QString("8010-100"));
    // The letters are dropped and the text ends at 13 characters, so the last of the four 4s does
    // not go in.
    QTest::keyClicks(m_janela->edtTelefone, "(41) 3333-abc4444");
    QCOMPARE(m_janela->edtTelefone->text(), QString("(41) 3333-444"));
    QCOMPARE(quantidade(), 2);
}

QTEST_MAIN(TstCadFuncionario)
#include "tst_cadfuncionario.moc"
