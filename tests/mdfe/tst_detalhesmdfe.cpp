// The detail lists of the MDF-e editor driven through their widgets on a fresh
// demo database: every add and remove read back from the tables, the checks
// and their messages, the bad inputs leaving the database as it was, the edit
// lock and the warnings of a save with a TAC vehicle.

#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "mdfe/detalhesmdfe.h"
#include "tests/support/bancoteste.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// CNPJ1, CNPJ2 and CPF1 have valid check digits. CNPJRuim is CNPJ1 with its last digit raised from
// 1 to 2, so it has the right length and only digits, and only the check digit calculation can
// refuse it.
const QString CNPJ1 = QStringLiteral("11222333000181");
const QString CNPJ2 = QStringLiteral("11444777000161");
const QString CNPJRuim = QStringLiteral("11222333000182");
const QString CPF1 = QStringLiteral("52998224725");

// init() empties these tables and retrato() counts them, so a detail table left out of the list
// would carry rows from one test to the next and its changes would go unnoticed after a refusal.
// The order also fixes the position of each count in the text retrato() returns.
const char* const Tabelas[] = {
    "MDFE_CONDUTORES", "MDFE_REBOQUE", "MDFE_CIOT", "MDFE_CONTRATANTE", "MDFE_SEGURO", "MDFE_VALE_PEDAGIO",
    "MDFE_LACRES", "MDFE_NEW_INF_PAG", "MDFE_NEW_COMP_PG_FRETE", "MDFE_NEW_INF_PG_PRAZO",
};

} // namespace

// Qt Test calls the private slots in the order they are declared. All tests share one database,
// one window and one DetalhesMDFe, built once in initTestCase(), so they are independent only
// because init() runs before each test function and each data row and restores the empty state. A
// test works by filling widgets found by object name, clicking a button, then reading the tables
// back with SQL and the messages from m_ui.
class TstDetalhesMDFe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void condutores();
    void reboques();
    // A slot ending in _data feeds the slot of the same name without that ending. The pairing is
    // by name alone, so both must be renamed together.
    void listasSimples_data();
    void listasSimples();
    void seguroCamposEmOrdem_data();
    void seguroCamposEmOrdem();
    void seguroGravado();
    void valePedagioRecusas_data();
    void valePedagioRecusas();
    void valePedagioGravado();
    void pagamentoRecusas_data();
    void pagamentoRecusas();
    void pagamentoEDadosBancarios();
    void componentes_data();
    void componentes();
    void componentesAteOContrato();
    void componentesSeguemOPagamento();
    void pagamentoComFilhosNaoSaiDaLista();
    void parcelas_data();
    void parcelas();
    void duasParcelasComChavesDistintas();
    void travaDeEdicao();
    void semManifestoNadaGrava();
    void falhaDoBancoAvisada();
    void avisosTAC();

private:
    // The lookup needs both the object name and the widget type to match, so renaming a widget in
    // the editor or changing its class ends here. It stops the whole run with qFatal because
    // QVERIFY leaves with a bare return, which a function returning a pointer can't use, and a
    // null result would crash in the caller.
    template <class T> T* w(const char* nome)
    {
        T* x = m_janela->findChild<T*>(QString::fromLatin1(nome));
        if (!x)
            qFatal("widget %s not found", nome);
        return x;
    }
    // setText() does not emit editingFinished(), so typing through here never triggers a save on
    // leaving a field. Tests that need that save emit the signal themselves.
    void digita(const char* nome, const QString& texto) { w<QLineEdit>(nome)->setText(texto); }
    void escolhe(const char* nome, int indice) { w<QComboBox>(nome)->setCurrentIndex(indice); }
    // click() does nothing on a disabled button, just as for a user, which is what travaDeEdicao()
    // relies on.
    void clica(const char* nome) { w<QPushButton>(nome)->click(); }
    int conta(const QString& sql) { return m_banco->valor(sql).toInt(); }
    QString texto(const QString& sql) { return m_banco->valor(sql).toString(); }
    // How many rows each detail table holds: equal before and after a refusal.
    QString retrato()
    {
        // A payment with both bank columns NULL and nothing else gives "0,0,0,0,0,0,0,1,0,0,--":
        // ten counts in the order of Tabelas, then the bank text. The counts show rows added or
        // removed, while a changed value shows only in the two columns read below.
        QStringList r;
        for (const char* t : Tabelas)
            r << QString::number(conta(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))));
        // The COALESCE calls keep a payment in the list when a column is NULL, since joining text
        // with NULL gives NULL. These two columns are included because bank data is updated in
        // place, which leaves every row count equal.
        r << texto(QStringLiteral("SELECT LIST(COALESCE(INFPG_CODBANCO, '-') || COALESCE(INFPG_CNPJIPEF, '-')) "
                                  "FROM MDFE_NEW_INF_PAG"));
        return r.join(u',');
    }
    // Returns an empty text when nothing was recorded, so a missing message makes the comparison
    // fail instead of calling last() on an empty list.
    QString ultimaMensagem() const { return m_ui.mensagens.isEmpty() ? QString() : m_ui.mensagens.last().texto; }
    // A payment through its inputs; returns its code.
    int adicionaPagamento(const QString& contrato, int tipo, const QString& adiantamento = {});

    // Declared before m_janela so that it would also be destroyed after it; the editor works on
    // this database's dm().
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<QWidget> m_janela;
    // Built with m_janela as its parent argument and not deleted here.
    DetalhesMDFe* m_detalhes = nullptr;
    // Registered by address in initTestCase(), so it has to stay alive until cleanupTestCase()
    // takes the registration back.
    InterfaceGravada m_ui;
};

// Creates the data the editor only reads: the manifest, the vehicles and the employees. Their
// tables are not in Tabelas, so these rows stay for the whole run and the tests may rely on their
// codes.
void TstDetalhesMDFe::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>(true);
    // The current company is set before the editor is built, because the trailer list depends on
    // it: reboques() expects the vehicles of company 1 alone.
    iEmp = 1;
    // This is the manifest init() opens with abre(1), and the one the queries filter by with
    // COD_MDFE = 1.
    m_banco->executa(QStringLiteral("INSERT INTO MDFE_NEW (CODIGO, COD_EMP, SERIE, NUMERO, MODELO, STATUS_GERAL, "
                                    "MODULO) VALUES (1, 1, 1, 1, 58, 0, 1)"));
    // Two trailers of the company, its traction vehicle and another company's trailer.
    m_banco->executa(QStringLiteral(
        "INSERT INTO VEICULOS (COD, COD_EMP, RENAVAM, PLACA, TARA_KG, CAPACIDADE_KG, CAPACIDADE_M3, PROPRIEDADE_VEIC, "
        "TIPO_VEICULO, TIPO_CARROCERIA, UF_LICENCIADO, P_CPF, P_CNPJ, P_RNTRC, P_NOME, P_IE, P_UF, P_TIPO) VALUES "
        "(10, 1, '12345678901', 'ABC1D23', 7500.25, 30000, 90.5, 'T', 1, 2, 'SP', NULL, '11.222.333/0001-81', "
        "'12345678', 'DONO REBOQUE', '123456', 'PR', 1)"));
    m_banco->executa(QStringLiteral("INSERT INTO VEICULOS (COD, COD_EMP, PLACA, TIPO_VEICULO, UF_LICENCIADO) VALUES "
                                    "(11, 1, 'XYZ9K87', 1, 'SP')"));
    // Differs from the trailers in TIPO_VEICULO, 0 instead of 1, and that alone must keep it out
    // of the trailer list.
    m_banco->executa(QStringLiteral("INSERT INTO VEICULOS (COD, COD_EMP, PLACA, TIPO_VEICULO, UF_LICENCIADO) VALUES "
                                    "(12, 1, 'TRA0001', 0, 'SP')"));
    // It has the same COD as trailer 10 of company 1, so a lookup by COD without COD_EMP would
    // match two vehicles. The plate tells which one was taken.
    m_banco->executa(QStringLiteral("INSERT INTO VEICULOS (COD, COD_EMP, PLACA, TIPO_VEICULO, UF_LICENCIADO) VALUES "
                                    "(10, 2, 'OUT0002', 1, 'SP')"));
    // Two employees whose CPF differ only in how they were typed.
    m_banco->executa(QStringLiteral("INSERT INTO FUNCIONARIO (COD_FUN, DATA_ADM_FUN, NOME_FUN, CPF_FUN) VALUES "
                                    "(1, '2020-01-01', 'JOAO MOTORISTA', '529.982.247-25')"));
    m_banco->executa(QStringLiteral("INSERT INTO FUNCIONARIO (COD_FUN, DATA_ADM_FUN, NOME_FUN, CPF_FUN) VALUES "
                                    "(2, '2020-01-01', 'JOAO CADASTRO REPETIDO', '52998224725')"));
    m_banco->executa(QStringLiteral("INSERT INTO FUNCIONARIO (COD_FUN, DATA_ADM_FUN, NOME_FUN, CPF_FUN) VALUES "
                                    "(3, '2020-01-01', 'MARIA', '111.444.777-35')"));
    // The recorder goes in before the editor exists, so that a message raised as early as its
    // construction is recorded too.
    defineInterfaceUsuario(&m_ui);
    m_janela = std::make_unique<QWidget>();
    m_detalhes = new DetalhesMDFe(m_banco->dm(), m_janela.get());
}

// The window goes first, while m_banco is still alive. The registration is removed afterwards
// because m_ui is a member and its address becomes invalid when the test object is destroyed.
void TstDetalhesMDFe::cleanupTestCase()
{
    m_janela.reset();
    defineInterfaceUsuario(nullptr);
}

// The order matters. The tables are emptied before abre(1), so the editor loads empty lists
// instead of showing rows that are gone. The messages are cleared last, so that nothing raised by
// opening or clearing counts against the test, as many tests expect exactly one message or none.
void TstDetalhesMDFe::init()
{
    for (const char* t : Tabelas)
        m_banco->executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // A check that fails inside travaDeEdicao() returns at once and would leave the editor locked
    // for the tests that follow.
    m_detalhes->defineEditavel(true);
    m_detalhes->abre(1);
    // Removes text left by an earlier test or data row, including inputs that a refusal kept as
    // typed. Only line edits are reset here; a test that depends on a combo box choice makes that
    // choice itself.
    for (QLineEdit* e : m_janela->findChildren<QLineEdit*>())
        e->clear();
    m_ui.mensagens.clear();
}

// Drivers are chosen from the employees, and the employee's name and CPF are copied into the
// manifest's own table. The test covers no choice, a good choice, a duplicate and a removal.
void TstDetalhesMDFe::condutores()
{
    auto* cb = w<QComboBox>("cbCondutor");
    QCOMPARE(cb->count(), 3); // every employee
    QCOMPARE(cb->currentIndex(), -1);

    clica("btnAddCondutor"); // nothing chosen: nothing happens
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM MDFE_CONDUTORES")), 0);
    QVERIFY(m_ui.mensagens.isEmpty());

    // The entry is found by employee code, not by position, so the test does not depend on how the
    // list is sorted.
    cb->setCurrentIndex(cb->findData(1));
    clica("btnAddCondutor");
    // The employee's CPF is registered as 529.982.247-25 but stored as the bare digits
    // 52998224725. The grid check further down shows the punctuation is put back for display only.
    QCOMPARE(texto(QStringLiteral("SELECT NOME_COND || '|' || CPF_COND FROM MDFE_CONDUTORES WHERE COD_MDFE = 1")),
             QStringLiteral("JOAO MOTORISTA|%1").arg(CPF1));
    QCOMPARE(cb->currentIndex(), -1);
    QCOMPARE(w<QTableWidget>("grdCondutores")->rowCount(), 1);
    QCOMPARE(w<QTableWidget>("grdCondutores")->item(0, 1)->text(), QStringLiteral("529.982.247-25"));

    // Another employee with the same CPF digits is the same driver.
    const QString antes = retrato();
    // Employee 2 has another code and another name, and the CPF is registered without punctuation.
    // Only a comparison of the digits finds the duplicate; comparing codes or the registered text
    // would let it through.
    cb->setCurrentIndex(cb->findData(2));
    clica("btnAddCondutor");
    QCOMPARE(ultimaMensagem(), QStringLiteral("Condutor já informado para esse MDF-e"));
    QCOMPARE(m_ui.mensagens.last().titulo, QStringLiteral("MDF-e"));
    QCOMPARE(m_ui.mensagens.last().tipo, QStringLiteral("INFO"));
    QCOMPARE(retrato(), antes);

    cb->setCurrentIndex(cb->findData(3));
    clica("btnAddCondutor");
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM MDFE_CONDUTORES")), 2);
    // Removal has to hit one row, so two drivers of the same manifest need different keys.
    QVERIFY(conta(QStringLiteral("SELECT COUNT(DISTINCT CODIGO) FROM MDFE_CONDUTORES")) == 2);

    // The remove button acts on the current row of the grid. Row 0 is the first driver added, so
    // MARIA must be the one left.
    w<QTableWidget>("grdCondutores")->setCurrentCell(0, 0);
    clica("btnDelCondutor");
    QCOMPARE(texto(QStringLiteral("SELECT NOME_COND FROM MDFE_CONDUTORES")), QStringLiteral("MARIA"));
    QCOMPARE(w<QTableWidget>("grdCondutores")->rowCount(), 1);
}

// Adding a trailer copies the vehicle's data into the manifest's table, so the whole row is
// compared and not just the plate.
void TstDetalhesMDFe::reboques()
{
    auto* cb = w<QComboBox>("cbReboque");
    // Only the company's trailers, not its traction vehicle nor another company's.
    QCOMPARE(cb->count(), 2);
    QVERIFY(cb->findData(10) >= 0 && cb->findData(11) >= 0);
    QVERIFY(cb->itemText(cb->findData(10)).startsWith(QStringLiteral("ABC1D23")));

    cb->setCurrentIndex(cb->findData(10));
    clica("btnAddReboque");
    // The values show what changes in the copy: the owner's CNPJ loses its punctuation, body type
    // 2 becomes "02", and the quantities come back with four decimals, 7500.25 as 7500.2500. The
    // CPF needs COALESCE because it is NULL for this owner and would turn the whole joined text
    // into NULL.
    QCOMPARE(texto(QStringLiteral(
                 "SELECT PLACA || '|' || RENAVAM || '|' || TARA || '|' || CAPACIDADE_KG || '|' || CAPACIDADE_M3 || "
                 "'|' || PROPRIETARIO || '|' || CNPJ || '|' || COALESCE(CPF, '-') || '|' || RNTRC || '|' || "
                 "NOME_PROP || '|' || IE || '|' || UF || '|' || TP_PROPRIETARIO || '|' || TIPO_CARROCERIA || '|' || "
                 "UF_LIC FROM MDFE_REBOQUE WHERE COD_MDFE = 1")),
             QStringLiteral("ABC1D23|12345678901|7500.2500|30000.0000|90.5000|T|11222333000181|-|12345678|"
                            "DONO REBOQUE|123456|PR|1|02|SP"));
    QCOMPARE(cb->currentIndex(), -1);

    const QString antes = retrato();
    cb->setCurrentIndex(cb->findData(10));
    clica("btnAddReboque");
    QCOMPARE(ultimaMensagem(), QStringLiteral("Reboque já informado para esse MDF-e"));
    QCOMPARE(retrato(), antes);

    // Vehicle 11 was registered with no weights, owner or RENAVAM, and is still accepted as a
    // trailer.
    cb->setCurrentIndex(cb->findData(11));
    clica("btnAddReboque");
    auto* g = w<QTableWidget>("grdReboques");
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(g->item(1, 0)->text(), QStringLiteral("XYZ9K87"));
    // The second row is removed this time, so a removal that always took the first row would be
    // caught by the plate left behind.
    g->setCurrentCell(1, 0);
    clica("btnDelReboque");
    QCOMPARE(texto(QStringLiteral("SELECT LIST(PLACA) FROM MDFE_REBOQUE")), QStringLiteral("ABC1D23"));
}

// Contractors, CIOT and seals: empty inputs do nothing, a wrong check digit is
// refused, a good entry is stored as digits and the inputs are cleared.
void TstDetalhesMDFe::listasSimples_data()
{
    // The value of lista is also the ending of the button names, as in btnAddCIOT and btnDelCIOT,
    // so it must match them exactly. An empty gravado means nothing may be stored; an empty
    // mensagem beside it means the editor must also stay silent.
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QString>("ciot");
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("gravado");

    QTest::newRow("contratante vazio") << "Contratante" << "" << "" << "" << "";
    QTest::newRow("contratante inválido") << "Contratante" << "" << CNPJRuim << "inválido" << "";
    QTest::newRow("contratante CPF") << "Contratante" << "" << "529.982.247-25" << "" << CPF1;
    QTest::newRow("contratante CNPJ") << "Contratante" << "" << "11.222.333/0001-81" << "" << CNPJ1;
    // A CIOT entry needs both the code and the CNPJ. With either one missing the click is ignored
    // without a message, while a CNPJ that is present but wrong is reported.
    QTest::newRow("CIOT sem CNPJ") << "CIOT" << "123456789012" << "" << "" << "";
    QTest::newRow("CIOT sem código") << "CIOT" << "" << CNPJ1 << "" << "";
    QTest::newRow("CIOT CNPJ inválido") << "CIOT" << "123456789012" << CNPJRuim << "inválido" << "";
    QTest::newRow("CIOT") << "CIOT" << "123456789012" << "11.222.333/0001-81" << "" << "123456789012|" + CNPJ1;
    // Two spaces count as an empty seal, yet they must still be in the field afterwards, since an
    // ignored entry is left as typed.
    QTest::newRow("lacre vazio") << "Lacre" << "" << "  " << "" << "";
    QTest::newRow("lacre") << "Lacre" << "" << "LAC-0001" << "" << "LAC-0001";
}

// One body serves three lists that differ only in widgets, table and query. An accepted entry is
// also removed again, so each list has its remove button tested as well.
void TstDetalhesMDFe::listasSimples()
{
    QFETCH(QString, lista);
    QFETCH(QString, ciot);
    QFETCH(QString, documento);
    QFETCH(QString, mensagem);
    QFETCH(QString, gravado);

    const QString antes = retrato();
    QLineEdit* campo = nullptr;
    QString consulta;
    if (lista == QLatin1String("Contratante")) {
        campo = w<QLineEdit>("edtContratante");
        consulta = QStringLiteral("SELECT CNPJ FROM MDFE_CONTRATANTE WHERE COD_MDFE = 1");
    } else if (lista == QLatin1String("CIOT")) {
        digita("edtCIOT", ciot);
        campo = w<QLineEdit>("edtCIOTCNPJ");
        consulta = QStringLiteral("SELECT CIOT || '|' || CNPJ FROM MDFE_CIOT WHERE COD_MDFE = 1");
    } else {
        campo = w<QLineEdit>("edtLacre");
        consulta = QStringLiteral("SELECT NUM_LACRE FROM MDFE_LACRES WHERE COD_MDFE = 1");
    }
    campo->setText(documento);
    // The temporary byte array lives until the end of the full statement, so the pointer stays
    // valid during the call. Keeping constData() in a variable and using it on a later line would
    // leave it dangling.
    clica(("btnAdd" + lista.toLatin1()).constData());

    if (gravado.isEmpty()) {
        // Refused and ignored entries share this branch: both leave the tables and the field alone
        // and differ only in whether a message appears.
        QCOMPARE(retrato(), antes);
        QCOMPARE(campo->text(), documento); // left as typed
        if (mensagem.isEmpty())
            QVERIFY(m_ui.mensagens.isEmpty());
        else
            QVERIFY2(ultimaMensagem().contains(mensagem), qPrintable(ultimaMensagem()));
        return;
    }
    QVERIFY(m_ui.mensagens.isEmpty());
    QCOMPARE(texto(consulta), gravado);
    QVERIFY(campo->text().isEmpty());
    const char* grade = lista == QLatin1String("Contratante") ? "grdContratantes"
                        : lista == QLatin1String("CIOT")      ? "grdCIOT"
                                                              : "grdLacres";
    QCOMPARE(w<QTableWidget>(grade)->rowCount(), 1);
    w<QTableWidget>(grade)->setCurrentCell(0, 0);
    clica(("btnDel" + lista.toLatin1()).constData());
    // The snapshot was taken with the tables empty, so equality here means the removal deleted the
    // row just stored.
    QCOMPARE(retrato(), antes);
}

void TstDetalhesMDFe::seguroCamposEmOrdem_data()
{
    // The number is both how many fields come before the blank one and the index of the blank one
    // in the test's array. With 2, the responsible party and its CNPJ are filled and the insurer
    // is the field to be named.
    QTest::addColumn<int>("preenchidos");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("responsável") << 0 << "Preencha o campo responsável pelo seguro";
    QTest::newRow("CNPJ responsável") << 1 << "Preencha o campo CNPJ do responsável pelo seguro";
    QTest::newRow("seguradora") << 2 << "Preencha o campo Seguradora";
    QTest::newRow("CNPJ seguradora") << 3 << "Preencha o campo CNPJ da Seguradora";
    QTest::newRow("apólice") << 4 << "Preencha o campo do Número da Apólice";
    QTest::newRow("averbação") << 5 << "Preencha o campo do Número da Averbação";
}

void TstDetalhesMDFe::seguroCamposEmOrdem()
{
    QFETCH(int, preenchidos);
    QFETCH(QString, mensagem);
    // The order of these names is the order in which the editor must check them, and it has to
    // agree with the data rows.
    const char* campos[] = {"edtSegResponsavel", "edtSegCNPJResp", "edtSeguradora",
                            "edtSegCNPJSeg",     "edtSegApolice",  "edtSegAverbacao"};
    const QString valores[] = {QStringLiteral("1"), CNPJ1, QStringLiteral("SEGURADORA X"), CNPJ2,
                               QStringLiteral("AP-1"), QStringLiteral("AV-1")};
    // The later fields are filled too: only the first empty one is named.
    for (int i = 0; i < 6; ++i)
        digita(campos[i], i == preenchidos ? QString() : valores[i]);
    const QString antes = retrato();
    clica("btnAddSeguro");
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(ultimaMensagem(), mensagem);
    QCOMPARE(m_ui.mensagens.last().titulo, QStringLiteral("MDF-e"));
    QCOMPARE(m_ui.mensagens.last().tipo, QStringLiteral("INFO"));
    QCOMPARE(retrato(), antes);
}

// Starts with one wrong check digit and then corrects only that field. The second click can
// succeed only if the refusal kept the other five inputs.
void TstDetalhesMDFe::seguroGravado()
{
    digita("edtSegResponsavel", QStringLiteral("1"));
    digita("edtSegCNPJResp", QStringLiteral("11.222.333/0001-81"));
    digita("edtSeguradora", QStringLiteral("SEGURADORA X"));
    digita("edtSegCNPJSeg", CNPJRuim);
    digita("edtSegApolice", QStringLiteral("AP-1"));
    digita("edtSegAverbacao", QStringLiteral("AV-1"));
    const QString antes = retrato();
    clica("btnAddSeguro");
    QVERIFY2(ultimaMensagem().contains(QStringLiteral("CNPJ Seg.")), qPrintable(ultimaMensagem()));
    QCOMPARE(retrato(), antes);

    digita("edtSegCNPJSeg", CNPJ2);
    clica("btnAddSeguro");
    // Still the single message of the refusal: a successful save says nothing.
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(texto(QStringLiteral("SELECT RESPONSAVEL || '|' || CNPJ_RESPONSAVEL || '|' || SEGURADORA || '|' || "
                                  "CNPJ_SEGURADORA || '|' || NUM_APOLICE || '|' || NUM_AVERBACAO FROM MDFE_SEGURO "
                                  "WHERE COD_MDFE = 1")),
             QStringLiteral("1|%1|SEGURADORA X|%2|AP-1|AV-1").arg(CNPJ1, CNPJ2));
    QVERIFY(w<QLineEdit>("edtSeguradora")->text().isEmpty());
    QCOMPARE(w<QTableWidget>("grdSeguros")->rowCount(), 1);
}

void TstDetalhesMDFe::valePedagioRecusas_data()
{
    // Every row has just one bad input, so the message has to name that one. The value of
    // combinacao is a position in the combo box, with -1 for no choice.
    QTest::addColumn<QString>("responsavel");
    QTest::addColumn<QString>("fornecedor");
    QTest::addColumn<QString>("comprovante");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("combinacao");
    QTest::addColumn<QString>("mensagem");

    QTest::newRow("responsável") << "" << CNPJ2 << "C1" << "10,00" << 0 << "Preencha o campo CNPJ do Responsável";
    QTest::newRow("fornecedor") << CNPJ1 << "" << "C1" << "10,00" << 0 << "Preencha o campo CNPJ do Fornecedor";
    QTest::newRow("comprovante") << CNPJ1 << CNPJ2 << "" << "10,00" << 0 << "Preencha o campo Nº do Comprovante";
    QTest::newRow("valor") << CNPJ1 << CNPJ2 << "C1" << "" << 0 << "Preencha o campo do Valor";
    // A value of zero is treated as not filled in and gets the same message as a blank field.
    QTest::newRow("valor zero") << CNPJ1 << CNPJ2 << "C1" << "0,00" << 0 << "Preencha o campo do Valor";
    QTest::newRow("combinação") << CNPJ1 << CNPJ2 << "C1" << "10,00" << -1 << "Preencha a Combinação Veicular";
    // Text that is not a number and a third decimal, as in 10,001, get a different message from a
    // blank: one that quotes the label of the field. The value must not be rounded or cut to 10,00
    // and saved.
    QTest::newRow("valor com letras") << CNPJ1 << CNPJ2 << "C1" << "10,0a" << 0 << "valor informado em \"Valor\"";
    QTest::newRow("três casas") << CNPJ1 << CNPJ2 << "C1" << "10,001" << 0 << "valor informado em \"Valor\"";
    QTest::newRow("CNPJ responsável inválido") << CNPJRuim << CNPJ2 << "C1" << "10,00" << 0 << "\"CNPJ Res.\"";
    QTest::newRow("CNPJ fornecedor inválido") << CNPJ1 << CNPJRuim << "C1" << "10,00" << 0 << "\"CNPJ For.\"";
}

void TstDetalhesMDFe::valePedagioRecusas()
{
    QFETCH(QString, responsavel);
    QFETCH(QString, fornecedor);
    QFETCH(QString, comprovante);
    QFETCH(QString, valor);
    QFETCH(int, combinacao);
    QFETCH(QString, mensagem);
    digita("edtValeCNPJResp", responsavel);
    digita("edtValeCNPJForn", fornecedor);
    digita("edtValeComprovante", comprovante);
    digita("edtValeValor", valor);
    escolhe("cbValeCombinacao", combinacao);
    const QString antes = retrato();
    clica("btnAddVale");
    QCOMPARE(m_ui.mensagens.size(), 1);
    QVERIFY2(ultimaMensagem().contains(mensagem), qPrintable(ultimaMensagem()));
    QCOMPARE(m_ui.mensagens.last().tipo, QStringLiteral("INFO"));
    QCOMPARE(retrato(), antes);
    // The rejected text stays in the field, so the user can correct it instead of typing it again.
    QCOMPARE(w<QLineEdit>("edtValeValor")->text(), valor);
}

void TstDetalhesMDFe::valePedagioGravado()
{
    auto* tipo = w<QComboBox>("cbValeTipo");
    auto* comb = w<QComboBox>("cbValeCombinacao");
    QCOMPARE(tipo->count(), 2);
    // The text is compared exactly, including its spacing and the trailing blank. The grid shows a
    // shorter text for the same type, checked at the end of this test.
    QCOMPARE(tipo->itemText(1), QStringLiteral("04 -Leitura de placa (pela placa de identificação veicular) "));
    QCOMPARE(comb->count(), 10);
    QCOMPARE(comb->itemText(9), QStringLiteral("14 Veículo Comercial Acima de 10 eixos;"));

    // With a voucher type and without one (the type may stay empty).
    const std::pair<int, int> casos[] = {{1, 0}, {-1, 9}};
    for (const auto& [t, c] : casos) {
        // All inputs are filled again on each pass, because a successful add clears them.
        digita("edtValeCNPJResp", QStringLiteral("11.222.333/0001-81"));
        digita("edtValeCNPJForn", CNPJ2);
        digita("edtValeComprovante", QStringLiteral("C1"));
        digita("edtValeValor", QStringLiteral("1234,56"));
        tipo->setCurrentIndex(t);
        comb->setCurrentIndex(c);
        clica("btnAddVale");
        QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));
        QVERIFY(w<QLineEdit>("edtValeComprovante")->text().isEmpty());
        QCOMPARE(comb->currentIndex(), -1);
    }
    // The inner query sorts by CODIGO so that LIST joins the vouchers in the order they were
    // added; without it the order of the joined text would not be certain. The typed 1234,56 must
    // come back as 1234.56, and the missing type is NULL, shown here as a dash.
    QCOMPARE(texto(QStringLiteral("SELECT LIST(CNPJ_RESPONSAVEL || '|' || CNPJ_FORNE || '|' || NUM_COMPROVANTE || "
                                  "'|' || VALOR || '|' || COALESCE(TPVALEPED, '-') || '|' || CATEGCOMBVEIC, ';') "
                                  "FROM (SELECT * FROM MDFE_VALE_PEDAGIO WHERE COD_MDFE = 1 ORDER BY CODIGO)")),
             QStringLiteral("%1|%2|C1|1234.56|04|02;%1|%2|C1|1234.56|-|14").arg(CNPJ1, CNPJ2));
    auto* g = w<QTableWidget>("grdVales");
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(g->item(0, 3)->text(), QStringLiteral("1234,56"));
    QCOMPARE(g->item(0, 4)->text(), QStringLiteral("04 - Leitura de placa"));
    QCOMPARE(g->item(0, 5)->text(), QStringLiteral("02 Veículo Comercial 2 eixos"));
}

// The payment is for CNPJ1, typed with punctuation. The tipo argument is a combo box position: 0,
// or 1 for a term payment. The new payment becomes the selected one, so components and instalments
// added next belong to it. The code returned is the highest in the table, which is the new one
// only if the add succeeded; after a refusal it would be an older payment's code, or 0 with an
// empty table, so callers check the messages.
int TstDetalhesMDFe::adicionaPagamento(const QString& contrato, int tipo, const QString& adiantamento)
{
    digita("edtPagResponsavel", QStringLiteral("TAC FULANO"));
    digita("edtPagCNPJ", QStringLiteral("11.222.333/0001-81"));
    digita("edtPagValorContrato", contrato);
    escolhe("cbPagTipo", tipo);
    digita("edtPagValorAdiant", adiantamento);
    clica("btnAddPagamento");
    return texto(QStringLiteral("SELECT MAX(INFPG_COD) FROM MDFE_NEW_INF_PAG")).toInt();
}

void TstDetalhesMDFe::pagamentoRecusas_data()
{
    // As for the toll voucher, each row spoils one input only. The messages are matched as
    // fragments with the exact spelling the editor uses, so a change to a text there has to be
    // repeated here.
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QString>("estrangeiro");
    QTest::addColumn<QString>("contrato");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("adiantamento");
    QTest::addColumn<QString>("mensagem");

    QTest::newRow("sem CNPJ nem ID") << "" << "" << "100" << 0 << "" << "Preencha um CNPJ ou ID de estrangeiro";
    QTest::newRow("CNPJ inválido") << CNPJRuim << "" << "100" << 0 << "" << "\"CNPJ\"";
    QTest::newRow("sem contrato") << CNPJ1 << "" << "" << 0 << "" << "Informe o valor do contrado";
    // The middle character is the letter O, not a zero. The text must be refused as a whole, not
    // read as far as the 1.
    QTest::newRow("contrato com letras") << CNPJ1 << "" << "1O0" << 0 << "" << "\"Valor Contrato\"";
    QTest::newRow("contrato negativo") << CNPJ1 << "" << "-5" << 0 << "" << "\"Valor Contrato\"";
    QTest::newRow("sem tipo") << CNPJ1 << "" << "100" << -1 << "" << "Informe o tipo do pagamento";
    // The contract and the type are valid here, so an unreadable advance must stop the payment; it
    // must not be taken as zero.
    QTest::newRow("adiantamento com letras") << CNPJ1 << "" << "100" << 1 << "x" << "\"Valor Adian.\"";
}

void TstDetalhesMDFe::pagamentoRecusas()
{
    QFETCH(QString, cnpj);
    QFETCH(QString, estrangeiro);
    QFETCH(QString, contrato);
    QFETCH(int, tipo);
    QFETCH(QString, adiantamento);
    QFETCH(QString, mensagem);
    digita("edtPagCNPJ", cnpj);
    digita("edtPagIdEstrangeiro", estrangeiro);
    digita("edtPagValorContrato", contrato);
    escolhe("cbPagTipo", tipo);
    digita("edtPagValorAdiant", adiantamento);
    const QString antes = retrato();
    clica("btnAddPagamento");
    QCOMPARE(m_ui.mensagens.size(), 1);
    QVERIFY2(ultimaMensagem().contains(mensagem), qPrintable(ultimaMensagem()));
    // Payment refusals appear as errors under their own title, while the refusals of drivers and
    // insurance use the plain title and the type INFO.
    QCOMPARE(m_ui.mensagens.last().titulo, QStringLiteral("Erro no MDF-e"));
    QCOMPARE(m_ui.mensagens.last().tipo, QStringLiteral("ERRO"));
    QCOMPARE(retrato(), antes);
}

// Follows one payment from creation to reopening. Its own data is stored by the add button, but
// the bank data is written field by field into the row that already exists, so a payment must be
// selected first; adding it does that.
void TstDetalhesMDFe::pagamentoEDadosBancarios()
{
    // A foreign payee needs no CNPJ.
    digita("edtPagResponsavel", QStringLiteral("EXTERIOR SA"));
    digita("edtPagIdEstrangeiro", QStringLiteral("ID-99"));
    digita("edtPagValorContrato", QStringLiteral("2500,50"));
    escolhe("cbPagTipo", 1);
    digita("edtPagValorAdiant", QStringLiteral("500"));
    clica("btnAddPagamento");
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));
    QCOMPARE(texto(QStringLiteral("SELECT INFPG_XNOME || '|' || COALESCE(INFPG_CNPJ, '-') || '|' || "
                                  "INFPG_ID_ESTRANGEIRO || '|' || INFPG_VCONTRATO || '|' || INFPG_INDPAG || '|' || "
                                  "INFPG_VADIANT FROM MDFE_NEW_INF_PAG WHERE COD_MDFE = 1")),
             QStringLiteral("EXTERIOR SA|-|ID-99|2500.50|1|500.00"));
    // After a payment is added, the type goes back to the entry that holds "0", not to an empty
    // choice as the driver and trailer lists do.
    QCOMPARE(w<QComboBox>("cbPagTipo")->currentData().toString(), QStringLiteral("0"));
    QVERIFY(w<QLineEdit>("edtPagValorContrato")->text().isEmpty());
    QCOMPARE(w<QTableWidget>("grdPagamentos")->item(0, 4)->text(), QStringLiteral("A PRAZO"));

    // Bank data of the selected payment, saved when each field is left.
    const std::tuple<const char*, QString, QString> campos[] = {
        {"edtPagBanco", QStringLiteral("001"), QStringLiteral("INFPG_CODBANCO")},
        {"edtPagAgencia", QStringLiteral("1234-5"), QStringLiteral("INFPG_CODAGENCIA")},
        {"edtPagCNPJIPEF", QStringLiteral("11.444.777/0001-61"), QStringLiteral("INFPG_CNPJIPEF")},
        {"edtPagPIX", QStringLiteral("chave@pix"), QStringLiteral("INFPG_PIX")},
    };
    for (const auto& [nome, valor, coluna] : campos) {
        auto* e = w<QLineEdit>(nome);
        e->setText(valor);
        // Emitted by hand because setText() does not do it; this signal is what makes the editor
        // save the field.
        emit e->editingFinished();
    }
    QCOMPARE(texto(QStringLiteral("SELECT INFPG_CODBANCO || '|' || INFPG_CODAGENCIA || '|' || INFPG_CNPJIPEF || '|' "
                                  "|| INFPG_PIX FROM MDFE_NEW_INF_PAG")),
             QStringLiteral("001|1234-5|%1|chave@pix").arg(CNPJ2));

    // A wrong IPEF check digit is refused and the saved one stays.
    const QString antes = retrato();
    w<QLineEdit>("edtPagCNPJIPEF")->setText(CNPJRuim);
    emit w<QLineEdit>("edtPagCNPJIPEF")->editingFinished();
    QVERIFY2(ultimaMensagem().contains(QStringLiteral("\"CNPJ - IPEF\"")), qPrintable(ultimaMensagem()));
    QCOMPARE(retrato(), antes);

    // Opened again, the fields show what was saved.
    m_detalhes->abre(1);
    QCOMPARE(w<QLineEdit>("edtPagCNPJIPEF")->text(), CNPJ2);
    QCOMPARE(w<QLineEdit>("edtPagBanco")->text(), QStringLiteral("001"));
}

void TstDetalhesMDFe::componentes_data()
{
    // The value of tipo is a combo box position: 3 is stored as 04 and 4 as 99. Type 99 is the one
    // that requires a description, and blanks alone do not count as one.
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("mensagem"); // empty: accepted

    QTest::newRow("sem tipo") << -1 << "10" << "" << "Preencha um tipo do componente do frete";
    QTest::newRow("sem valor") << 0 << "" << "" << "Informe o valor do componente";
    QTest::newRow("valor com letras") << 0 << "abc" << "" << "\"Valor\"";
    QTest::newRow("99 sem descrição") << 4 << "10" << "  " << "A descrição do tipo do componente.";
    QTest::newRow("99 com descrição") << 4 << "10" << "ESTADIA" << "";
    QTest::newRow("frete") << 3 << "10,5" << "" << "";
}

void TstDetalhesMDFe::componentes()
{
    QFETCH(int, tipo);
    QFETCH(QString, valor);
    QFETCH(QString, descricao);
    QFETCH(QString, mensagem);
    // The contract of 100 is well above the 10 and 10,5 used in the rows, so the limit on the sum
    // of the components can't interfere.
    const int pagamento = adicionaPagamento(QStringLiteral("100"), 0);
    escolhe("cbCompTipo", tipo);
    digita("edtCompValor", valor);
    digita("edtCompDescricao", descricao);
    const QString antes = retrato();
    clica("btnAddComponente");
    if (!mensagem.isEmpty()) {
        QCOMPARE(m_ui.mensagens.size(), 1);
        QVERIFY2(ultimaMensagem().contains(mensagem), qPrintable(ultimaMensagem()));
        QCOMPARE(m_ui.mensagens.last().titulo, QStringLiteral("Erro no MDF-e"));
        QCOMPARE(m_ui.mensagens.last().tipo, QStringLiteral("ERRO"));
        QCOMPARE(retrato(), antes);
        return;
    }
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));
    const QString codigoTipo = tipo == 4 ? QStringLiteral("99") : QStringLiteral("04");
    // The payment code in the result proves the component was attached to the selected payment. A
    // component without a description is stored with NULL, which is read back as a dash.
    QCOMPARE(texto(QStringLiteral("SELECT INFPG_COD || '|' || CPGF_TPCOMP || '|' || CPGF_VCOMP || '|' || "
                                  "COALESCE(CPGF_XCOMP, '-') FROM MDFE_NEW_COMP_PG_FRETE")),
             QStringLiteral("%1|%2|%3|%4")
                 .arg(pagamento)
                 .arg(codigoTipo, tipo == 4 ? QStringLiteral("10.00") : QStringLiteral("10.50"),
                      descricao.isEmpty() ? QStringLiteral("-") : descricao));
    QCOMPARE(w<QComboBox>("cbCompTipo")->currentData().toString(), QStringLiteral("01"));
    QVERIFY(w<QLineEdit>("edtCompValor")->text().isEmpty());
    QCOMPARE(w<QTableWidget>("grdComponentes")->rowCount(), 1);
}

// The components of a payment may add up to its contract but not beyond. 600,00 and 399,99 make
// 999,99 of 1000,00, which leaves exactly one cent to test both sides of the limit.
void TstDetalhesMDFe::componentesAteOContrato()
{
    adicionaPagamento(QStringLiteral("1000,00"), 0);
    const QString valores[] = {QStringLiteral("600,00"), QStringLiteral("399,99")};
    for (const QString& v : valores) {
        escolhe("cbCompTipo", 3);
        digita("edtCompValor", v);
        clica("btnAddComponente");
    }
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));

    // 0.02 more would pass the contract by one cent; 0.01 meets it exactly.
    const QString antes = retrato();
    // No type is chosen here because a successful add puts the combo box back on its first type,
    // so the entry is complete and only its value can be refused: 999.99 + 0.02 = 1000.01.
    digita("edtCompValor", QStringLiteral("0,02"));
    clica("btnAddComponente");
    QCOMPARE(ultimaMensagem(),
             QStringLiteral("Os valores dos componente do frete não pode ultrapassar o valor \rtotal do contrato!"));
    QCOMPARE(retrato(), antes);
    QCOMPARE(w<QLineEdit>("edtCompValor")->text(), QStringLiteral("0,02"));

    digita("edtCompValor", QStringLiteral("0,01"));
    clica("btnAddComponente");
    QCOMPARE(m_ui.mensagens.size(), 1);
    // 999.99 + 0.01 gives exactly 1000.00, so the limit itself is allowed. This also needs the
    // cents to be added without rounding error.
    QCOMPARE(texto(QStringLiteral("SELECT CAST(SUM(CPGF_VCOMP) AS VARCHAR(20)) FROM MDFE_NEW_COMP_PG_FRETE")), QStringLiteral("1000.00"));
}

// Each payment has its own components and its own limit. The 50 fills the second contract and the
// 80 fits the first contract of 100; counted together they would make 130 and the second entry
// would be refused.
void TstDetalhesMDFe::componentesSeguemOPagamento()
{
    const int primeiro = adicionaPagamento(QStringLiteral("100"), 0);
    const int segundo = adicionaPagamento(QStringLiteral("50"), 0);
    auto* g = w<QTableWidget>("grdPagamentos");
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(g->currentRow(), 1); // the new payment is selected

    escolhe("cbCompTipo", 3);
    digita("edtCompValor", QStringLiteral("50"));
    clica("btnAddComponente");
    // Changing the current row is enough to reload the component grid, which must be empty because
    // the 50 belongs to the other payment.
    g->setCurrentCell(0, 0);
    QCOMPARE(w<QTableWidget>("grdComponentes")->rowCount(), 0);
    escolhe("cbCompTipo", 3);
    digita("edtCompValor", QStringLiteral("80"));
    clica("btnAddComponente");
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));
    QCOMPARE(texto(QStringLiteral("SELECT LIST(INFPG_COD || '=' || CPGF_VCOMP, ';') FROM (SELECT * FROM "
                                  "MDFE_NEW_COMP_PG_FRETE ORDER BY INFPG_COD)")),
             QStringLiteral("%1=80.00;%2=50.00").arg(primeiro).arg(segundo));
    g->setCurrentCell(1, 0);
    QCOMPARE(w<QTableWidget>("grdComponentes")->rowCount(), 1);
    QCOMPARE(w<QTableWidget>("grdComponentes")->item(0, 1)->text(), QStringLiteral("50,00"));
}

// A payment can be removed only after its components and instalments are gone, so that none is
// left pointing to a missing payment. Components are checked first, so with both present only they
// are named.
void TstDetalhesMDFe::pagamentoComFilhosNaoSaiDaLista()
{
    adicionaPagamento(QStringLiteral("100"), 1);
    escolhe("cbCompTipo", 3);
    digita("edtCompValor", QStringLiteral("100"));
    clica("btnAddComponente");
    digita("edtParcNumero", QStringLiteral("1"));
    digita("edtParcVencimento", QStringLiteral("10/02/2027"));
    digita("edtParcValor", QStringLiteral("100"));
    clica("btnAddParcela");
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));

    const QString antes = retrato();
    clica("btnDelPagamento");
    QCOMPARE(ultimaMensagem(), QStringLiteral("Existe componentes de frete vinculado ao responsável pelo frete"));
    QCOMPARE(m_ui.mensagens.last().titulo, QStringLiteral("MDF-e"));
    QCOMPARE(retrato(), antes);

    w<QTableWidget>("grdComponentes")->setCurrentCell(0, 0);
    clica("btnDelComponente");
    clica("btnDelPagamento");
    QCOMPARE(ultimaMensagem(), QStringLiteral("Existe parcelas de pagamento vinculado ao responsável pelo frete"));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM MDFE_NEW_INF_PAG")), 1);

    w<QTableWidget>("grdParcelas")->setCurrentCell(0, 0);
    clica("btnDelParcela");
    clica("btnDelPagamento");
    // Only the two refusals left messages; the last removal succeeded in silence.
    QCOMPARE(m_ui.mensagens.size(), 2);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM MDFE_NEW_INF_PAG")), 0);
    QCOMPARE(w<QTableWidget>("grdPagamentos")->rowCount(), 0);
}

void TstDetalhesMDFe::parcelas_data()
{
    // Every row is tried as a second entry after parcelas() has stored an instalment of 400 on a
    // contract of 1000. That leaves 600: the value 600 is accepted, 600,01 makes 1000.01 and is
    // refused.
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("vencimento");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("adiantamento"); // as typed in the payment area
    QTest::addColumn<QString>("mensagem");     // empty: accepted

    QTest::newRow("sem número") << "" << "10/02/2027" << "10" << "" << "Preencha o Nº da parcela";
    QTest::newRow("número com letras") << "1a" << "10/02/2027" << "10" << "" << "Nº da parcela é inválido";
    QTest::newRow("sem vencimento") << "1" << "" << "10" << "" << "Informe a data de vencimento";
    // The text has the right format, but the day does not exist. It must not be moved to a date in
    // March.
    QTest::newRow("vencimento impossível") << "1" << "31/02/2027" << "10" << "" << "data de vencimento é inválida";
    QTest::newRow("sem valor") << "1" << "10/02/2027" << "" << "" << "Informe o valor da parcela.";
    QTest::newRow("valor com letras") << "1" << "10/02/2027" << "R$ 10" << "" << "\"Valor Parcela\"";
    QTest::newRow("até o contrato") << "2" << "10/03/2027" << "600" << "" << "";
    QTest::newRow("um centavo acima") << "2" << "10/03/2027" << "600,01" << ""
                                      << "Os valores das parcelas do frete não pode ultrapassar o valor \rtotal do "
                                         "contrato!";
    // With 0,01 typed as the advance, the same 600 is refused: 0.01 + 400 + 600 = 1000.01.
    QTest::newRow("adiantamento digitado conta") << "2" << "10/03/2027" << "600" << "0,01"
                                                 << "Os valores das parcelas do frete não pode ultrapassar";
}

void TstDetalhesMDFe::parcelas()
{
    QFETCH(QString, numero);
    QFETCH(QString, vencimento);
    QFETCH(QString, valor);
    QFETCH(QString, adiantamento);
    QFETCH(QString, mensagem);
    const int pagamento = adicionaPagamento(QStringLiteral("1000"), 1);
    digita("edtParcNumero", QStringLiteral("1"));
    digita("edtParcVencimento", QStringLiteral("10/02/2027"));
    digita("edtParcValor", QStringLiteral("400"));
    clica("btnAddParcela");
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));

    // The payment was stored without an advance, so the limit can only be taking this value from
    // the field as it stands now, before anything is saved.
    digita("edtPagValorAdiant", adiantamento);
    digita("edtParcNumero", numero);
    digita("edtParcVencimento", vencimento);
    digita("edtParcValor", valor);
    const QString antes = retrato();
    clica("btnAddParcela");
    if (!mensagem.isEmpty()) {
        QCOMPARE(m_ui.mensagens.size(), 1);
        QVERIFY2(ultimaMensagem().contains(mensagem), qPrintable(ultimaMensagem()));
        QCOMPARE(m_ui.mensagens.last().tipo, QStringLiteral("ERRO"));
        QCOMPARE(retrato(), antes);
        QCOMPARE(w<QLineEdit>("edtParcValor")->text(), valor);
        return;
    }
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));
    // The due date typed as 10/03/2027 comes back as 2027-03-10, which proves day and month were
    // not swapped; both would be valid the other way round. The grid shows it again as typed.
    QCOMPARE(texto(QStringLiteral("SELECT IPGP_NPARCELA || '|' || IPGP_DVENC || '|' || IPGP_VPARCELA FROM "
                                  "MDFE_NEW_INF_PG_PRAZO WHERE IPGP_INFPG_COD = %1 AND IPGP_NPARCELA = 2")
                       .arg(pagamento)),
             QStringLiteral("2|2027-03-10|600.00"));
    QVERIFY(w<QLineEdit>("edtParcNumero")->text().isEmpty());
    QCOMPARE(w<QTableWidget>("grdParcelas")->item(1, 1)->text(), QStringLiteral("10/03/2027"));
}

void TstDetalhesMDFe::duasParcelasComChavesDistintas()
{
    const int pagamento = adicionaPagamento(QStringLiteral("300"), 1);
    for (int i = 1; i <= 2; ++i) {
        digita("edtParcNumero", QString::number(i));
        // Gives 11/02/2027 and 12/02/2027. The two instalments of 150 together meet the contract
        // of 300, so neither is refused.
        digita("edtParcVencimento", QStringLiteral("1%1/02/2027").arg(i));
        digita("edtParcValor", QStringLiteral("150"));
        clica("btnAddParcela");
    }
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(DISTINCT IPGP_COD) FROM MDFE_NEW_INF_PG_PRAZO WHERE IPGP_INFPG_COD = "
                                  "%1")
                       .arg(pagamento)),
             2);
}

// All inputs are filled with acceptable values and a payment is selected, so the lock is the only
// thing that can prevent the changes.
void TstDetalhesMDFe::travaDeEdicao()
{
    adicionaPagamento(QStringLiteral("100"), 0);
    m_detalhes->defineEditavel(false);
    digita("edtLacre", QStringLiteral("L1"));
    digita("edtContratante", CNPJ1);
    w<QComboBox>("cbCondutor")->setCurrentIndex(0);
    escolhe("cbCompTipo", 3);
    digita("edtCompValor", QStringLiteral("10"));
    const QString antes = retrato();
    for (const char* b : {"btnAddLacre", "btnAddContratante", "btnAddCondutor", "btnAddComponente", "btnDelPagamento"}) {
        QVERIFY(!w<QPushButton>(b)->isEnabled());
        clica(b);
    }
    auto* banco = w<QLineEdit>("edtPagBanco");
    QVERIFY(banco->isReadOnly());
    // A read-only field still takes setText(), and the signal below is emitted regardless. This
    // checks that the save itself respects the lock, and not only the widget. The bank code is
    // part of retrato(), so a write would show.
    banco->setText(QStringLiteral("999"));
    emit banco->editingFinished();
    QCOMPARE(retrato(), antes);

    m_detalhes->defineEditavel(true);
    // The seal typed while locked is still in the field and is now stored, so locking neither
    // cleared the input nor disabled the button for good.
    clica("btnAddLacre");
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM MDFE_LACRES")), 1);
}

// Code 0 stands for no open manifest. The inputs are valid, so a row could appear only if the
// editor stored details without a manifest to attach them to. The warnings are empty too, although
// an open manifest with no details does produce some.
void TstDetalhesMDFe::semManifestoNadaGrava()
{
    m_detalhes->abre(0);
    QCOMPARE(m_detalhes->codigo(), 0);
    digita("edtLacre", QStringLiteral("L1"));
    digita("edtContratante", CNPJ1);
    const QString antes = retrato();
    clica("btnAddLacre");
    clica("btnAddContratante");
    QCOMPARE(retrato(), antes);
    QVERIFY(m_detalhes->avisosTAC().isEmpty());
}

void TstDetalhesMDFe::falhaDoBancoAvisada()
{
    // A temporary constraint makes the database refuse a seal that the editor itself accepts,
    // which is how a failed write is produced on purpose.
    m_banco->executa(QStringLiteral("ALTER TABLE MDFE_LACRES ADD CONSTRAINT CK_LACRE_TESTE CHECK (NUM_LACRE <> 'X')"));
    digita("edtLacre", QStringLiteral("X"));
    clica("btnAddLacre");
    // Dropped before the first check, because a failing QCOMPARE returns at once and would leave
    // the constraint in the table for the tests that follow.
    m_banco->executa(QStringLiteral("ALTER TABLE MDFE_LACRES DROP CONSTRAINT CK_LACRE_TESTE"));
    QCOMPARE(m_ui.mensagens.size(), 1);
    QVERIFY(ultimaMensagem().startsWith(QStringLiteral("Não foi possível gravar")));
    QCOMPARE(m_ui.mensagens.last().tipo, QStringLiteral("ERRO"));
    QVERIFY(!m_ui.mensagens.last().detalhes.isEmpty());
    QCOMPARE(w<QLineEdit>("edtLacre")->text(), QStringLiteral("X")); // kept for another try
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM MDFE_LACRES")), 0);
}

// Takes one manifest from empty to complete and reads the warnings at each stage. The lists are
// compared whole, so the order of the warnings and the absence of extra ones are part of the
// check.
void TstDetalhesMDFe::avisosTAC()
{
    using Aviso = DetalhesMDFe::Aviso;
    // Joins text, title and type with # so that one comparison covers all three and a failure
    // prints them readably.
    auto textos = [](const QList<Aviso>& lista) {
        QStringList r;
        for (const Aviso& a : lista)
            r << a.texto + u'#' + a.titulo + u'#' + a.tipo;
        return r;
    };
    const QString semVale = QStringLiteral("Evite MULTA! O veículo informado é TAC, por isso tem que informar\r o vale "
                                           "pedágio para os percursos que possuem pedágio.#MDF-e#ERRO");
    // With no details at all there are two warnings, and only the missing toll voucher has the
    // type ERRO. Without a payment there is nothing to say about bank data, components or
    // instalments.
    QCOMPARE(textos(m_detalhes->avisosTAC()),
             QStringList({semVale, QStringLiteral("Não foi informado um responsável e um valor do frete para o TAC."
                                                  "#MDF-e#INFO")}));

    // A term payment with nothing else.
    adicionaPagamento(QStringLiteral("1000"), 1, QStringLiteral("200"));
    // The warnings about a payment share this title and type; only the text differs.
    const QString f = QStringLiteral("%1#MDF-e#INFO");
    QCOMPARE(textos(m_detalhes->avisosTAC()),
             QStringList({semVale, f.arg("Informe o Código do Banco do responsável: " + CNPJ1),
                          f.arg("Informe o Código da Agência do responsável: " + CNPJ1),
                          f.arg("Onforme o CNPJ - IPEF do responsável: " + CNPJ1),
                          f.arg("Não foi informado os componentes do frete do responsável: " + CNPJ1),
                          f.arg("Não foi informado as parcelas do frete do responsável: " + CNPJ1)}));

    // Bank data, a toll voucher and sums short of the contract.
    for (const auto& [nome, valor] : {std::pair{"edtPagBanco", "001"}, std::pair{"edtPagAgencia", "1234"},
                                      std::pair{"edtPagCNPJIPEF", "11444777000161"}}) {
        digita(nome, QString::fromLatin1(valor));
        // Each bank field is saved on its own by this signal, so each one removes its own warning.
        // PIX stays empty and causes none.
        emit w<QLineEdit>(nome)->editingFinished();
    }
    digita("edtValeCNPJResp", CNPJ1);
    digita("edtValeCNPJForn", CNPJ2);
    digita("edtValeComprovante", QStringLiteral("C1"));
    digita("edtValeValor", QStringLiteral("10"));
    escolhe("cbValeCombinacao", 0);
    clica("btnAddVale");
    escolhe("cbCompTipo", 3);
    // One cent short of the contract of 1000: the editor accepts it, since only going over is
    // refused, but the warnings must point out the difference.
    digita("edtCompValor", QStringLiteral("999,99"));
    clica("btnAddComponente");
    // Typed again because the instalment limit reads the advance from this field. 200 + 799.99 =
    // 999.99 stays within the contract and is also one cent short.
    digita("edtPagValorAdiant", QStringLiteral("200"));
    digita("edtParcNumero", QStringLiteral("1"));
    digita("edtParcVencimento", QStringLiteral("10/02/2027"));
    digita("edtParcValor", QStringLiteral("799,99"));
    clica("btnAddParcela");
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));
    QCOMPARE(textos(m_detalhes->avisosTAC()),
             QStringList({f.arg("Valor dos componentes não é igual ao contrato do responsável: \r" + CNPJ1),
                          f.arg("Valor das parcelas não é igual ao contrato do responsável: \r" + CNPJ1)}));

    // The last cent of each: advance plus instalments and the components meet the contract.
    escolhe("cbCompTipo", 3);
    // The components now reach 999.99 + 0.01 = 1000.00, and the advance with the instalments 200 +
    // 799.99 + 0.01 = 1000.00, so both remaining warnings disappear.
    digita("edtCompValor", QStringLiteral("0,01"));
    clica("btnAddComponente");
    digita("edtParcNumero", QStringLiteral("2"));
    digita("edtParcVencimento", QStringLiteral("10/03/2027"));
    digita("edtParcValor", QStringLiteral("0,01"));
    clica("btnAddParcela");
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));
    QCOMPARE(textos(m_detalhes->avisosTAC()), QStringList());
}

QTEST_MAIN(TstDetalhesMDFe)
#include "tst_detalhesmdfe.moc"
