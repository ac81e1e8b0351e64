// The vehicle register driven as the user does on a real database: the
// company's list and filter, a new vehicle's defaults and code, the checks of
// a save in their order, the owner block, and input that is no number.

#include "tests/support/bancoteste.h"
#include "common/decimal.h"
#include "data/dataset.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "masterdata/frmcadveiculos.h"
#include "registro/gradedataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Digits only, as edtPCPF holds them. The last two, 2 and 5, are the check digits, so changing
// either one makes the number invalid.
const QString CpfValido = "52998224725";
// The check digits are 8 and 1. For the first, the weighted sum of the first twelve digits is 102,
// which leaves 3 when divided by 11, and 11 - 3 = 8.
const QString CnpjValido = "11222333000181";

} // namespace

// Each test starts from three vehicles written by init: two of company 1 and one of company 2. The
// window is opened only after the rows and iEmp are set, since its list depends on both. Helpers
// type and pick values as a user would, and gravado reads the result back from the table, so a
// test can tell what the window shows from what was really stored. Refused saves are judged by the
// recorded message, the focus, the open insert and the unchanged row count.
class TstCadVeiculos : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listaSoAEmpresa();
    void filtroVazioViraPorcento();
    void novoVeiculoProprio();
    void codigoPorEmpresa_data();
    void codigoPorEmpresa();
    void codigoQueNaoPodeSerTomado();
    void conferencias_data();
    void conferencias();
    void terceiroComCNPJ();
    void proprietarioAcompanhaORegistro();
    void marcarProprioLimpaOProprietario();
    void letrasNaoEntramEmNumeros();

private:
    void abre();
    // An empty text means no choice, which lets the data rows leave a list unselected.
    void escolhe(QComboBox* campo, const QString& texto);
    void preenche(const QString& placa, const QString& uf, const QString& tara);
    // The columns go into the select as they are, so a caller may pass a whole SQL expression that
    // joins several fields into one text to compare.
    QString gravado(const QString& colunas, int cod, int emp = 1);
    int quantidade();

    std::unique_ptr<BancoTeste> m_banco;
    // Kept at one address for the whole run, because defineInterfaceUsuario receives a pointer to
    // it; init only replaces its content.
    InterfaceGravada m_ui;
    QPointer<TfrmCadVeiculos> m_janela;
};

void TstCadVeiculos::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>(true);
    DM = &m_banco->dm();
    defineInterfaceUsuario(&m_ui);
}

void TstCadVeiculos::init()
{
    m_banco->executa("delete from VEICULOS");
    // conferencias expects this table to be empty after a refused save, and the codes expected
    // elsewhere count on no number being left from an earlier test.
    m_banco->executa("delete from PROXIMOS_CODIGOS");
    // Company 1 ends at code 2 while company 2 holds code 7, so numbering over the whole table
    // would give 8 where 3 is expected. The second vehicle belongs to another owner and carries a
    // CNPJ but no CPF; the tests of the owner block move to it.
    const char* linhas[] = {
        "insert into VEICULOS (COD, COD_EMP, RENAVAM, PLACA, TARA_KG, PROPRIEDADE_VEIC, TIPO_VEICULO, UF_LICENCIADO) "
        "values (1, 1, '11111111111', 'AAA1111', 1000, 'P', 0, 'PR')",
        "insert into VEICULOS (COD, COD_EMP, PLACA, TARA_KG, PROPRIEDADE_VEIC, TIPO_VEICULO, UF_LICENCIADO, P_NOME, "
        "P_CNPJ, P_RNTRC, P_IE, P_UF, P_TIPO) values (2, 1, 'BBB2222', 2000, 'T', 1, 'SP', 'JOSE', '11222333000181', "
        "'12345678', '123', 'SP', 1)",
        "insert into VEICULOS (COD, COD_EMP, PLACA, TARA_KG, PROPRIEDADE_VEIC, TIPO_VEICULO, UF_LICENCIADO) "
        "values (7, 2, 'CCC3333', 500, 'P', 0, 'SC')"};
    for (const char* sql : linhas)
        m_banco->executa(sql);
    // Has to be set before abre, because the window lists the vehicles of the company current when
    // it opens.
    iEmp = 1;
    iCodUsu = 1;
    m_ui = InterfaceGravada();
    abre();
}

// Closes the present window, if there is one, and opens another. codigoPorEmpresa calls it a
// second time within one test, after changing the company.
void TstCadVeiculos::abre()
{
    delete m_janela.data();
    m_janela = new TfrmCadVeiculos;
    m_janela->resize(900, 700);
    m_janela->show();
}

void TstCadVeiculos::cleanup()
{
    delete m_janela.data();
}

void TstCadVeiculos::escolhe(QComboBox* campo, const QString& texto)
{
    // Returning here leaves the list untouched, which is how the rows without a UF get an empty
    // one.
    if (texto.isEmpty())
        return;
    const int indice = campo->findText(texto);
    // A failed check returns from this helper alone: the test is marked as failed, but the method
    // that called it carries on.
    QVERIFY(indice >= 0);
    // Home and Down pick items as the user does, each one "activated".
    QTest::keyClick(campo, Qt::Key_Home);
    // Home selects item 0, so the item at index 2 takes two presses of Down.
    for (int i = 0; i < indice; ++i)
        QTest::keyClick(campo, Qt::Key_Down);
    QCOMPARE(campo->currentText(), texto);
}

// Fills just the three fields an own vehicle needs. An empty string types nothing, so the same
// helper serves the cases with a missing field.
void TstCadVeiculos::preenche(const QString& placa, const QString& uf, const QString& tara)
{
    QTest::keyClicks(m_janela->edtPlaca, placa);
    escolhe(m_janela->cbxUF, uf);
    QTest::keyClicks(m_janela->edtTara, tara);
}

QString TstCadVeiculos::gravado(const QString& colunas, int cod, int emp)
{
    return m_banco->valor(QString("select %1 from VEICULOS where COD = %2 and COD_EMP = %3").arg(colunas).arg(cod).arg(emp))
        .toString();
}

int TstCadVeiculos::quantidade()
{
    return m_banco->valor("select count(*) from VEICULOS").toInt();
}

void TstCadVeiculos::listaSoAEmpresa()
{
    QCOMPARE(m_janela->windowTitle(), QString("Cadastro de Veiculos"));
    const QAbstractItemModel* modelo = m_janela->grdConsulta->model();
    QStringList titulos, placas;
    for (int i = 0; i < modelo->columnCount(); ++i)
        titulos << modelo->headerData(i, Qt::Horizontal).toString();
    // Column 2 is the plate, the third of the titles checked below.
    for (int i = 0; i < modelo->rowCount(); ++i)
        placas << modelo->index(i, 2).data().toString();
    // The spaces around the titles are part of the expected text.
    QCOMPARE(titulos, (QStringList{" Códido ", " Renavam  ", " Placa "}));
    // CCC3333 is absent because it belongs to company 2.
    QCOMPARE(placas, (QStringList{"AAA1111", "BBB2222"}));
    QCOMPARE(m_janela->edtFiltro->text(), QString()); // opening sets no "%"
    QVERIFY(m_ui.mensagens.isEmpty());
}

void TstCadVeiculos::filtroVazioViraPorcento()
{
    QTest::keyClicks(m_janela->edtFiltro, "2");
    QTest::keyClick(m_janela->edtFiltro, Qt::Key_Return);
    QCOMPARE(m_janela->DSPadrao->quantidade(), 1); // COD 2 of this company only
    // An empty filter is turned into "%", the SQL wildcard that matches any text, and both
    // vehicles of the company come back.
    m_janela->edtFiltro->clear();
    QTest::keyClick(m_janela->edtFiltro, Qt::Key_Return);
    QCOMPARE(m_janela->edtFiltro->text(), QString("%"));
    QCOMPARE(m_janela->DSPadrao->quantidade(), 2);
    QVERIFY(m_ui.mensagens.isEmpty());
}

void TstCadVeiculos::novoVeiculoProprio()
{
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    Dataset* d = m_janela->DSPadrao;
    QCOMPARE(d->estado(), Dataset::Estado::Inserindo);
    // These values are in the record before anything is typed; the saved row below shows the ones
    // left alone going to the table as they are.
    QCOMPARE(d->valor("PROPRIEDADE_VEIC").toString(), QString("P"));
    QCOMPARE(d->valor("COD_EMP").toInt(), 1);
    QCOMPARE(m_janela->cbxTipoRodado->currentText(), QString("Toco"));
    QCOMPARE(m_janela->cbxTipoCarroceria->currentText(), QString("Aberta"));
    QCOMPARE(m_janela->cbxTipoVeiculo->currentText(), QString("Tração"));
    QVERIFY(d->valor("P_TIPO").isNull());
    QVERIFY(m_janela->chkProprio->isChecked());
    QVERIFY(!m_janela->pnlProprietario->isVisible());
    QCOMPARE(m_janela->edtCodigo->text(), QString()); // the code comes on saving

    // Plate, state and a tare of 0 are enough for an own vehicle.
    QTest::keyClicks(m_janela->edtPlaca, "abc1d23");
    // Capitals appear while typing, before any save.
    QCOMPARE(m_janela->edtPlaca->text(), QString("ABC1D23"));
    escolhe(m_janela->cbxUF, "MG");
    // Zero counts as filled in; only an empty tare is refused, as the row "sem tara" shows.
    QTest::keyClicks(m_janela->edtTara, "0");
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 0);
    QCOMPARE(d->estado(), Dataset::Estado::Navegando);
    QCOMPARE(m_janela->edtCodigo->text(), QString("3"));
    // The three numbers after P are the codes behind the default choices: Toco is 2, Aberta is 1
    // and Tração is 0. P_TIPO goes through coalesce because it stays null for an own vehicle, and
    // one null would make the whole joined text null.
    QCOMPARE(gravado("PLACA || '|' || UF_LICENCIADO || '|' || TARA_KG || '|' || PROPRIEDADE_VEIC || '|' || "
                     "TIPO_RODADO || '|' || TIPO_CARROCERIA || '|' || TIPO_VEICULO || '|' || coalesce(P_TIPO, 'nulo')",
                     3),
             QString("ABC1D23|MG|0.000000000000000|P|2|1|0|nulo"));
}

void TstCadVeiculos::codigoPorEmpresa_data()
{
    QTest::addColumn<int>("empresa");
    QTest::addColumn<QList<int>>("codigos");
    // The highest code of company 1 is 2, so two saves in a row give 3 and then 4.
    QTest::newRow("depois do maior da empresa") << 1 << QList<int>{3, 4};
    // Company 3 has no vehicle, so its codes start at 1 although the table already holds codes 1,
    // 2 and 7 of the others.
    QTest::newRow("primeiro da empresa, outras com veiculos") << 3 << QList<int>{1, 2};
}

void TstCadVeiculos::codigoPorEmpresa()
{
    QFETCH(int, empresa);
    QFETCH(QList<int>, codigos);
    // init has already opened a window for company 1, so the company is changed first and the
    // window opened again.
    iEmp = empresa;
    abre();
    // Both vehicles are saved in the same window, so the second code has to take the first save
    // into account.
    for (int i = 0; i < codigos.size(); ++i) {
        QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
        preenche(QString("PLA000%1").arg(i), "SP", "1500");
        QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
        QCOMPARE(m_janela->DSPadrao->valor("COD").toInt(), codigos[i]);
        // Looking the plate up by code and company proves that the row was stored under the pair
        // the window shows.
        QCOMPARE(gravado("PLACA", codigos[i], empresa), QString("PLA000%1").arg(i));
    }
    QCOMPARE(gravado("PLACA", 7, 2), QString("CCC3333")); // the other company's vehicle untouched
    QVERIFY(m_ui.mensagens.isEmpty());
}

void TstCadVeiculos::codigoQueNaoPodeSerTomado()
{
    // No code follows the highest integer: nothing is written with code 0.
    m_banco->executa("insert into VEICULOS (COD, COD_EMP, PLACA, TARA_KG, TIPO_VEICULO, UF_LICENCIADO) "
                     "values (2147483647, 1, 'MAX0000', 1, 0, 'SP')");
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    preenche("NOV0001", "SP", "900");
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QString("Erro ao Buscar ultimo código"));
    QCOMPARE(m_ui.mensagens[0].tipo, QString("ERRO"));
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Inserindo);
    // The three vehicles from init plus the one with the highest code; the new one was not
    // written.
    QCOMPARE(quantidade(), 4);
}

// Each row breaks one rule, or several to show which is reported first. The field to receive the
// focus is given by name, because this method runs before init has created the window and there is
// no widget to point to yet.
void TstCadVeiculos::conferencias_data()
{
    QTest::addColumn<QString>("placa");
    QTest::addColumn<QString>("uf");
    QTest::addColumn<QString>("tara");
    // The owner data is typed only for a vehicle of another owner (proprio false).
    QTest::addColumn<bool>("proprio");
    QTest::addColumn<QString>("cpf");
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QString>("rntrc");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("ie");
    QTest::addColumn<QString>("puf");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");

    QTest::newRow("sem placa") << "" << "SP" << "100" << true << "" << "" << "" << "" << "" << ""
                               << "Preencha a placa do veiculo" << "edtPlaca";
    QTest::newRow("sem UF") << "AAA9999" << "" << "100" << true << "" << "" << "" << "" << "" << ""
                            << "Preencha a UF do veiculo" << "cbxUF";
    QTest::newRow("sem tara") << "AAA9999" << "SP" << "" << true << "" << "" << "" << "" << "" << ""
                              << "Preencha a TARA do veiculo" << "edtTara";
    // RNTRC is missing as well, yet only the owner's document is reported, so that check comes
    // first.
    QTest::newRow("terceiro sem CPF, CNPJ nem RNTRC")
        << "AAA9999" << "SP" << "100" << false << "" << "" << "" << "MARIA" << "1" << "PR"
        << "Preencha o CNPJ/CPF do proprietário do veiculo" << "edtPCPF";
    // A CPF alone is enough for the document check; the CNPJ may stay empty and the save stops at
    // the next field.
    QTest::newRow("terceiro sem RNTRC") << "AAA9999" << "SP" << "100" << false << CpfValido << "" << "" << "MARIA"
                                        << "1" << "PR" << "Preencha o RNTRC do veiculo" << "edtPRNTRC";
    QTest::newRow("terceiro sem nome") << "AAA9999" << "SP" << "100" << false << CpfValido << "" << "12345678" << ""
                                       << "1" << "PR" << "Preencha o nome do proprietário do veiculo" << "edtPNome";
    QTest::newRow("terceiro sem IE") << "AAA9999" << "SP" << "100" << false << CpfValido << "" << "12345678"
                                     << "MARIA" << "" << "PR" << "Preencha a IE do proprietário do veiculo" << "edtPIE";
    QTest::newRow("terceiro sem UF") << "AAA9999" << "SP" << "100" << false << CpfValido << "" << "12345678"
                                     << "MARIA" << "1" << "" << "Preencha a UF do proprietário do veiculo" << "cbxPUF";
    // The valid number ends in 25, so this one is wrong in its last digit only.
    QTest::newRow("CPF com digito errado")
        << "AAA9999" << "SP" << "100" << false << "52998224724" << "" << "12345678" << "MARIA" << "1" << "PR"
        << "O CPF do proprietário do veiculo não é válido.\rConfira os 11 números do CPF." << "edtPCPF";
    // Ten digits instead of eleven get the same message as a wrong check digit.
    QTest::newRow("CPF incompleto")
        << "AAA9999" << "SP" << "100" << false << "5299822472" << "" << "12345678" << "MARIA" << "1" << "PR"
        << "O CPF do proprietário do veiculo não é válido.\rConfira os 11 números do CPF." << "edtPCPF";
    // Ends in 82 where the digits before it require 81.
    QTest::newRow("CNPJ com digito errado")
        << "AAA9999" << "SP" << "100" << false << "" << "11222333000182" << "12345678" << "MARIA" << "1" << "PR"
        << "O CNPJ do proprietário do veiculo não é válido.\rConfira os 14 números do CNPJ." << "edtPCNPJ";
    // A lone comma is accepted while typing, but it is neither an empty tare nor a number, so it
    // gets a message of its own.
    QTest::newRow("tara so com virgula")
        << "AAA9999" << "SP" << "," << true << "" << "" << "" << "" << "" << ""
        << "O valor de \"Tara em KG\" não é um número válido.\rDigite só números, com vírgula antes das casas "
           "decimais (por exemplo 1500,5)."
        << "edtTara";
}

void TstCadVeiculos::conferencias()
{
    QFETCH(QString, placa);
    QFETCH(QString, uf);
    QFETCH(QString, tara);
    QFETCH(bool, proprio);
    QFETCH(QString, cpf);
    QFETCH(QString, cnpj);
    QFETCH(QString, rntrc);
    QFETCH(QString, nome);
    QFETCH(QString, ie);
    QFETCH(QString, puf);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);

    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    preenche(placa, uf, tara);
    // A new vehicle starts as an own one, so one press of Space unchecks the box and brings up the
    // owner block, whose fields can then be typed in.
    if (!proprio) {
        QTest::keyClick(m_janela->chkProprio, Qt::Key_Space);
        QVERIFY(m_janela->pnlProprietario->isVisible());
        QTest::keyClicks(m_janela->edtPCPF, cpf);
        QTest::keyClicks(m_janela->edtPCNPJ, cnpj);
        QTest::keyClicks(m_janela->edtPRNTRC, rntrc);
        QTest::keyClicks(m_janela->edtPNome, nome);
        QTest::keyClicks(m_janela->edtPIE, ie);
        escolhe(m_janela->cbxPUF, puf);
    }
    // No row expects the focus on this field, so finding it elsewhere after the save shows that
    // the check moved it.
    m_janela->edtRenavam->setFocus();
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);

    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, mensagem);
    QCOMPARE(m_ui.mensagens[0].titulo, QString("MDF-e"));
    QCOMPARE(m_ui.mensagens[0].tipo, QString("INFO"));
    // Turns the field name of the data row into the widget of the window now open.
    const QMap<QString, QWidget*> campos{{"edtPlaca", m_janela->edtPlaca},   {"cbxUF", m_janela->cbxUF},
                                         {"edtTara", m_janela->edtTara},     {"edtPCPF", m_janela->edtPCPF},
                                         {"edtPCNPJ", m_janela->edtPCNPJ},   {"edtPRNTRC", m_janela->edtPRNTRC},
                                         {"edtPNome", m_janela->edtPNome},   {"edtPIE", m_janela->edtPIE},
                                         {"cbxPUF", m_janela->cbxPUF}};
    // Guards against a misspelt name in the data, for which value() would return a null pointer.
    QVERIFY(campos.contains(foco));
    QCOMPARE(m_janela->focusWidget(), campos.value(foco));
    // The refused record is still being inserted, with nothing written: the table keeps the three
    // vehicles from init.
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(quantidade(), 3);
    QCOMPARE(m_banco->valor("select count(*) from PROXIMOS_CODIGOS").toInt(), 0); // no code taken
}

void TstCadVeiculos::terceiroComCNPJ()
{
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    preenche("XYZ9876", "RS", "12,5");
    QTest::keyClick(m_janela->chkProprio, Qt::Key_Space);
    QTest::keyClicks(m_janela->edtPCNPJ, CnpjValido);
    // The leading zeros must survive in the stored text.
    QTest::keyClicks(m_janela->edtPRNTRC, "00012345");
    QTest::keyClicks(m_janela->edtPNome, "transportes beta");
    QTest::keyClicks(m_janela->edtPIE, "isento");
    escolhe(m_janela->cbxPUF, "RS");
    escolhe(m_janela->cbxPTipo, "TAC Independente");
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 0);
    // The CPF was never typed and has to be stored as null beside the CNPJ, which coalesce makes
    // visible. The final 1 is the code behind "TAC Independente", the same value the second
    // vehicle from init carries.
    QCOMPARE(gravado("PROPRIEDADE_VEIC || '|' || P_CNPJ || '|' || coalesce(P_CPF, 'nulo') || '|' || P_RNTRC || '|' || "
                     "P_NOME || '|' || P_IE || '|' || P_UF || '|' || P_TIPO",
                     3),
             QString("T|11222333000181|nulo|00012345|TRANSPORTES BETA|ISENTO|RS|1"));
    // The tare typed with a comma is stored as the exact number.
    QCOMPARE(Decimal::DoBanco(m_banco->valor("select TARA_KG from VEICULOS where COD = 3 and COD_EMP = 1")),
             std::optional<Decimal>(Decimal("12.5")));
}

void TstCadVeiculos::proprietarioAcompanhaORegistro()
{
    // A widget on a page that is not in front reports isVisible() as false, so without this step
    // the hidden block would prove nothing.
    m_janela->pgcPrincipal->setCurrentWidget(m_janela->tabManutencao);
    QVERIFY(!m_janela->pnlProprietario->isVisible());
    // Positions count from 0: this is the second vehicle, the one of another owner, and moving to
    // it must show the block with no click.
    m_janela->DSPadrao->vaiPara(1);
    QVERIFY(m_janela->pnlProprietario->isVisible());
    QCOMPARE(m_janela->edtPNome->text(), QString("JOSE"));
    QCOMPARE(m_janela->cbxPTipo->currentText(), QString("TAC Independente"));
    m_janela->DSPadrao->vaiPara(0);
    QVERIFY(!m_janela->pnlProprietario->isVisible());
}

void TstCadVeiculos::marcarProprioLimpaOProprietario()
{
    m_janela->DSPadrao->vaiPara(1);
    m_janela->pgcPrincipal->setCurrentWidget(m_janela->tabManutencao);
    Dataset* d = m_janela->DSPadrao;
    // Twice: back to another owner, with the owner data gone.
    QTest::keyClick(m_janela->chkProprio, Qt::Key_Space);
    // The key press alone takes the record from browsing to editing.
    QCOMPARE(d->estado(), Dataset::Estado::Editando);
    QVERIFY(!m_janela->pnlProprietario->isVisible());
    QTest::keyClick(m_janela->chkProprio, Qt::Key_Space);
    QVERIFY(m_janela->pnlProprietario->isVisible());
    QCOMPARE(d->valor("PROPRIEDADE_VEIC").toString(), QString("T"));
    // Each of the owner's texts has to be null, not merely empty on the screen; a failure names
    // the field.
    for (const char* campo : {"P_CPF", "P_CNPJ", "P_RNTRC", "P_NOME", "P_IE", "P_UF"})
        QVERIFY2(d->valor(campo).isNull(), campo);
    // Unlike the texts, the type becomes -1, the index a combo box reports when no item is
    // selected.
    QCOMPARE(d->valor("P_TIPO").toInt(), -1);
    QCOMPARE(m_janela->edtPNome->text(), QString());
    QCOMPARE(m_janela->edtPCNPJ->text(), QString());
    QCOMPARE(m_janela->cbxPTipo->currentIndex(), -1);
    QCOMPARE(m_janela->cbxPUF->currentIndex(), -1);

    // Once more, to an own vehicle, and saved.
    QTest::keyClick(m_janela->chkProprio, Qt::Key_Space);
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 0);
    // P_TIPO needs no coalesce here, since clearing the owner stored -1 and not null.
    QCOMPARE(gravado("PROPRIEDADE_VEIC || '|' || coalesce(P_NOME, 'nulo') || '|' || coalesce(P_CNPJ, 'nulo') || '|' "
                     "|| P_TIPO",
                     2),
             QString("P|nulo|nulo|-1"));
}

void TstCadVeiculos::letrasNaoEntramEmNumeros()
{
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    // Both letters are dropped and the point is kept; terceiroComCNPJ shows that a comma is
    // accepted too.
    QTest::keyClicks(m_janela->edtTara, "1a2.5b");
    QCOMPARE(m_janela->edtTara->text(), QString("12.5"));
    // Minus sign and exponent letter are refused, so what could be read as -30000 remains as the
    // plain digits 34.
    QTest::keyClicks(m_janela->edtCapacidadeKG, "-3e4");
    QCOMPARE(m_janela->edtCapacidadeKG->text(), QString("34"));
    // Without the two letters exactly eleven digits remain.
    QTest::keyClicks(m_janela->edtRenavam, "12AB345678901");
    QCOMPARE(m_janela->edtRenavam->text(), QString("12345678901"));
    QTest::keyClick(m_janela->chkProprio, Qt::Key_Space);
    // The punctuation of a CPF typed in its usual form is dropped, leaving the eleven digits of
    // CpfValido.
    QTest::keyClicks(m_janela->edtPCPF, "529.982.247-25");
    QCOMPARE(m_janela->edtPCPF->text(), CpfValido);
    // Typing alone stores nothing; the record was never saved.
    QCOMPARE(quantidade(), 3);
}

QTEST_MAIN(TstCadVeiculos)
#include "tst_cadveiculos.moc"
