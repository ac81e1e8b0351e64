// The MDF-e editor driven through its widgets on an embedded demo database:
// the first save, the pages of a TAC vehicle and its save warnings, the NF-e
// import and the document totals, the route rule, the edit lock of a sent
// manifest, the filter by a clicked column and the list read page by page.

#include "tests/support/bancoteste.h"
#include "common/arquivoduravel.h"
#include "common/decimal.h"
#include "data/dataset.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "mdfe/frmcadmdfe.h"
#include "mdfe/ligamdfe.h"
#include "registro/gradedataset.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// A made-up NF-e: a key with a valid check digit, 15320.45 and 1250.500 kg.
const QString Chave = QStringLiteral("35250111222333000181550010000001231000000012");
// The note goes from SP (3550308) to PR (4106902), and the import tests read those places, the
// value and the weight back from the database. The Id must stay "NFe" followed by the same digits
// as Chave. importarArquivoRuim_data() cuts the vol element out by exact text, so reformatting
// that element would leave its "sem volume" case with a good file.
const QByteArray NFe =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe"
    "35250111222333000181550010000001231000000012\"><ide><mod>55</mod></ide>"
    "<emit><CNPJ>11222333000181</CNPJ><xNome>EMITENTE DE TESTE</xNome><enderEmit><cMun>3550308</cMun>"
    "<UF>SP</UF></enderEmit></emit><dest><CNPJ>45678912000155</CNPJ><xNome>DESTINO</xNome><enderDest>"
    "<cMun>4106902</cMun><UF>PR</UF></enderDest></dest>"
    "<total><ICMSTot><vNF>15320.45</vNF></ICMSTot></total>"
    "<transp><vol><pesoB>1250.500</pesoB></vol></transp></infNFe></NFe>";

// The tables init() empties, in this order: the manifest's child rows go first and MDFE_NEW last.
// One database serves the whole run, so a table that a new test writes to has to be added here, or
// its rows leak into the next test.
const char* const TabelasMDFe[] = {"MDFE_NEW_MANUAL_DOCS", "MDFE_NEW_PERCURSO", "MDFE_CONDUTORES",
                                   "MDFE_VALE_PEDAGIO",    "MDFE_NEW_INF_PAG",  "MDFE_NEW"};

} // namespace

// The tests share one database and one message recorder, while each test and each data row starts
// with emptied tables and a new window. A test typically inserts rows by SQL, reopens the window
// so that it reads them, drives the widgets, then compares what was stored, the widgets and the
// recorded messages. QtTest runs the private slots in declaration order and calls a _data slot
// before the test of the same name.
class TstCadMDFe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // QtTest calls this even when the test has failed, so a window left in edit mode does not
    // reach the next test.
    void cleanup();

    void primeiroSalvar();
    void letrasNosValoresNaoEntram();
    void paginasDoTAC_data();
    void paginasDoTAC();
    void importarNFe();
    void importarArquivoRuim_data();
    void importarArquivoRuim();
    void importarRecusadoPeloBanco();
    void percurso_data();
    void percurso();
    void travaDeEdicao_data();
    void travaDeEdicao();
    void filtroPelaColunaClicada_data();
    void filtroPelaColunaClicada();
    void listaLidaAosPoucos();
    void imagemDoEditor();
    void abertoPelaJanelaPrincipal();

private:
    void abreJanela();
    void escolhe(QComboBox* combo, const QVariant& dado);
    void escolheTexto(QComboBox* combo, const QString& texto);
    QVariant valor(const QString& sql) { return m_banco->valor(sql); }
    // Compares amounts as text with two decimals, so a stored 10.5 reads as "10.50". A value that
    // cannot be converted falls back to a default Decimal instead of aborting the helper.
    QString decimal(const QString& sql) { return Decimal::DoBanco(valor(sql)).value_or(Decimal()).Texto(2); }
    QStringList textos() const;
    // Vehicle 20 is the company's own one, so manifests inserted without a vehicle argument stay
    // clear of the TAC rules.
    void insereManifesto(int codigo, int serie, int numero, int status, int veiculo = 20);

    // Declared before the window pointer and kept for the whole run, because the global DM and
    // each window work on the data module it owns.
    std::unique_ptr<BancoTeste> m_banco;
    InterfaceGravada m_ui;
    // The pointer turns null when the window is destroyed, so abreJanela() and cleanup() can both
    // delete through it without tracking who went first.
    QPointer<TfrmCadMDFe> m_janela;
    QTemporaryDir m_pasta;
};

// Runs once, before the first test. The globals are set before any window exists, and company 1
// matches the COD_EMP of the rows that the tests expect to see.
void TstCadMDFe::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>(true);
    DM = &m_banco->dm();
    iEmp = 1;
    iCodUsu = 1;
    // From here on messages go to m_ui instead of a dialog, so a test neither blocks on one nor
    // needs to click it away.
    defineInterfaceUsuario(&m_ui);
    // Traction vehicles: an own one, third parties of each owner type; one trailer.
    const char* veiculos[] = {
        "(20, 'OWN0001', 'P', 0, 0)", "(21, 'TAC0000', 'T', 0, 0)", "(22, 'TAC0001', 'T', 0, 1)",
        "(23, 'OUT0002', 'T', 0, 2)", "(24, 'OWN0101', 'P', 0, 1)", "(25, 'REB0001', 'T', 1, 0)",
    };
    // chopped(1) drops the closing parenthesis so the shared columns can be appended: "(20,
    // 'OWN0001', 'P', 0, 0)" becomes "(20, 'OWN0001', 'P', 0, 0, 1, '00998877665', 'SP')".
    for (const char* v : veiculos)
        m_banco->executa(QStringLiteral("INSERT INTO VEICULOS (COD, PLACA, PROPRIEDADE_VEIC, TIPO_VEICULO, P_TIPO, "
                                        "COD_EMP, RENAVAM, UF_LICENCIADO) VALUES %1, 1, '00998877665', 'SP')")
                             .arg(QString::fromLatin1(v).chopped(1)));
    // The file object goes out of scope at the end of the function, which flushes and closes it
    // before a test imports it.
    QFile arquivo(m_pasta.filePath("nfe.xml"));
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(NFe);
}

// Runs before each test and before each data row. The messages are cleared before the window
// opens, so anything reported while opening counts against the test.
void TstCadMDFe::init()
{
    for (const char* t : TabelasMDFe)
        m_banco->executa(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    m_ui.mensagens.clear();
    abreJanela();
}

// Replaces the current window with a new one. Tests that insert rows by SQL call it again, since
// the window opened by init() was built before those rows existed.
void TstCadMDFe::abreJanela()
{
    delete m_janela.data();
    m_janela = new TfrmCadMDFe(m_banco->dm());
    // Stands in for the file dialog; importarArquivoRuim() puts its own function here after the
    // window is open.
    m_janela->escolheArquivoNFe = [this] { return m_pasta.filePath("nfe.xml"); };
    m_janela->resize(1100, 700);
    m_janela->show();
}

void TstCadMDFe::cleanup()
{
    delete m_janela.data();
}

// Picks an item by its data the way a user would. Qt emits activated only for a user's choice, not
// for setCurrentIndex, so it is emitted by hand; without it, handlers tied to that signal would
// not run. A failed QVERIFY2 leaves only this helper: the test is marked as failed but its next
// lines still run.
void TstCadMDFe::escolhe(QComboBox* combo, const QVariant& dado)
{
    const int i = combo->findData(dado);
    QVERIFY2(i >= 0, qPrintable(dado.toString()));
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

// The same as escolhe(), for combos whose items are known by their visible text, such as the
// states.
void TstCadMDFe::escolheTexto(QComboBox* combo, const QString& texto)
{
    const int i = combo->findText(texto);
    QVERIFY2(i >= 0, qPrintable(texto));
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

// Flattens each message to "title|type|text", for example "MDFe|INFO|NF-e importada com sucesso!",
// so one comparison checks the number, order and wording of the messages. The details are left
// out; a test that needs them reads m_ui directly.
QStringList TstCadMDFe::textos() const
{
    QStringList lista;
    for (const auto& m : m_ui.mensagens)
        lista << m.titulo + u'|' + m.tipo + u'|' + m.texto;
    return lista;
}

// Writes a manifest of company 1, module 1, from SP to PR, worth 100.10, without going through the
// window. Call abreJanela() afterwards so that the list shows it.
void TstCadMDFe::insereManifesto(int codigo, int serie, int numero, int status, int veiculo)
{
    m_banco->executa(QStringLiteral("INSERT INTO MDFE_NEW (CODIGO, COD_EMP, SERIE, NUMERO, MODELO, MODULO, "
                                    "STATUS_GERAL, UF_INI, UF_FIM, COD_VEIC, CARGA_VALOR, DH_EMI) VALUES "
                                    "(%1, 1, %2, %3, 58, 1, %4, 'SP', 'PR', %5, 100.10, '2026-12-01 10:00')")
                         .arg(codigo).arg(serie).arg(numero).arg(status).arg(veiculo));
}

void TstCadMDFe::primeiroSalvar()
{
    insereManifesto(7, 1, 5, 1); // the next code follows the whole table
    abreJanela();
    // Keyboard shortcuts are delivered only to an active window, so the Alt keys below would do
    // nothing before this.
    QVERIFY(QTest::qWaitForWindowActive(m_janela));
    QTest::keyClick(m_janela->edtFiltro, Qt::Key_N, Qt::AltModifier); // "Novo"
    QCOMPARE(m_janela->pgcPrincipal->currentWidget(), m_janela->tabManutencao);
    QCOMPARE(m_janela->pgcDados->currentWidget(), m_janela->tabDados);
    // A departure typed before the first save is replaced by the moment of the save.
    m_janela->edtSaida->setDateTime(QDateTime(QDate(2020, 5, 1), QTime(8, 0)));
    escolheTexto(m_janela->cbUFIni, "SP");
    escolheTexto(m_janela->cbUFFim, "MG");
    // Two seconds of slack on each side of the save; the typed date of 2020 falls far outside that
    // range.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    QTest::keyClick(m_janela->cbUFFim, Qt::Key_S, Qt::AltModifier); // "Salvar"
    QCOMPARE(textos(), QStringList());

    QCOMPARE(valor("SELECT COUNT(*) FROM MDFE_NEW WHERE CODIGO = 8").toInt(), 1);
    for (const char* coluna : {"DH_EMI", "DH_SAIDA"}) {
        const QDateTime gravada = valor(QStringLiteral("SELECT %1 FROM MDFE_NEW WHERE CODIGO = 8").arg(coluna)).toDateTime();
        QVERIFY2(gravada >= antes && gravada <= QDateTime::currentDateTime().addSecs(2), coluna);
    }
    // Joining the columns checks them at once, and a null in any of them makes the whole SQL
    // expression null, so a column that was not filled in fails too.
    QCOMPARE(valor("SELECT TP_EMI || '/' || MODULO || '/' || MODELO || '/' || COD_EMP || '/' || STATUS_GERAL || '/' "
                   "|| UF_INI || UF_FIM FROM MDFE_NEW WHERE CODIGO = 8").toString(),
             QString("1/1/58/1/0/SPMG"));
    QCOMPARE(m_janela->pgcPrincipal->currentWidget(), m_janela->tabConsulta);
    // After the save the list stands on the new row, not on manifest 7, which was there before.
    QCOMPARE(m_janela->codigoAtual(), 8);
}

void TstCadMDFe::letrasNosValoresNaoEntram()
{
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    // A separator alone is no number: the save stops at the field, nothing written.
    QTest::keyClicks(m_janela->edtValor, ",");
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QCOMPARE(textos(), QStringList{"MDFe|INFO|O campo Valor aceita apenas números, como 1500,50. "
                                   "Corrija o valor e salve de novo."});
    QCOMPARE(valor("SELECT COUNT(*) FROM MDFE_NEW").toInt(), 0);
    // The refused save must not lose the insert: the dataset is still inserting, and the focus
    // goes to the field to correct.
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(m_janela->focusWidget(), m_janela->edtValor);

    m_janela->edtValor->clear();
    // Letters are dropped key by key while digits and one separator stay: "1x2a3,4b5" leaves
    // "123,45". The quantity shows that a point is accepted as well as a comma, and both are
    // stored as decimals below.
    QTest::keyClicks(m_janela->edtValor, "1x2a3,4b5");
    QTest::keyClicks(m_janela->edtQuantidade, "abc10.5");
    QCOMPARE(m_janela->edtValor->text(), QString("123,45"));
    QCOMPARE(m_janela->edtQuantidade->text(), QString("10.5"));
    // Enter moves on to the next field.
    m_janela->edtValor->setFocus();
    QTest::keyClick(m_janela->edtValor, Qt::Key_Return);
    QCOMPARE(m_janela->focusWidget(), m_janela->cbTpCarga);
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QCOMPARE(decimal("SELECT CARGA_VALOR FROM MDFE_NEW"), QString("123.45"));
    QCOMPARE(decimal("SELECT CARGA_QUANT FROM MDFE_NEW"), QString("10.50"));
}

// Uses the vehicles of initTestCase(). Only third-party ones ('T') with P_TIPO 0 or 1 count as
// TAC; vehicle 23 has type 2, and vehicle 24 has type 1 but is the company's own, so neither does.
void TstCadMDFe::paginasDoTAC_data()
{
    QTest::addColumn<int>("veiculo");
    QTest::addColumn<bool>("tac");
    QTest::newRow("próprio") << 20 << false;
    QTest::newRow("TAC agregado") << 21 << true;
    QTest::newRow("TAC independente") << 22 << true;
    QTest::newRow("terceiro outros") << 23 << false;
    QTest::newRow("próprio com tipo 1") << 24 << false;
}

void TstCadMDFe::paginasDoTAC()
{
    QFETCH(int, veiculo);
    QFETCH(bool, tac);
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    escolheTexto(m_janela->cbUFIni, "SP");
    escolheTexto(m_janela->cbUFFim, "PR");
    escolhe(m_janela->cbVeiculo, veiculo);
    // Choosing the vehicle saved the row and went back to editing it.
    QCOMPARE(valor("SELECT COD_VEIC FROM MDFE_NEW").toInt(), veiculo);
    QVERIFY(m_janela->DSPadrao->editando());
    QCOMPARE(m_janela->edtRenavam->text(), QString("00998877665"));
    // Visibility of the payment page, then of the toll voucher page. The rule shows or hides both
    // together, hence the equal pairs below.
    auto visiveis = [this] {
        return QList<bool>{m_janela->pgcDados->isTabVisible(m_janela->pgcDados->indexOf(m_janela->tabPagamento)),
                           m_janela->pgcDados->isTabVisible(m_janela->pgcDados->indexOf(m_janela->tabValePedagio))};
    };
    QCOMPARE(visiveis(), (QList<bool>{tac, tac}));
    // Moving to another page must not undo what the vehicle choice decided.
    m_janela->pgcDados->setCurrentWidget(m_janela->tabPercurso);
    QCOMPARE(visiveis(), (QList<bool>{tac, tac}));

    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    const QStringList mensagens = textos();
    if (tac) {
        // Nothing filled in: the toll voucher first, then the payment; the row is saved all the same.
        QCOMPARE(mensagens.size(), 2);
        QVERIFY(mensagens[0].startsWith("MDF-e|ERRO|Evite MULTA!"));
        QCOMPARE(mensagens[1], QString("MDF-e|INFO|Não foi informado um responsável e um valor do frete para o TAC."));
    } else {
        QCOMPARE(mensagens, QStringList());
    }
    // Choosing the vehicle had already inserted the row, so the final save must update it and not
    // add a second one.
    QCOMPARE(valor("SELECT COUNT(*) FROM MDFE_NEW").toInt(), 1);

    // Another vehicle on "Alterar" applies the rule again.
    QTest::mouseClick(m_janela->btnAlterar, Qt::LeftButton);
    // Switches to the opposite kind: a TAC gives way to vehicle 20 and the pages disappear, any
    // other vehicle gives way to 21 and they appear.
    escolhe(m_janela->cbVeiculo, tac ? 20 : 21);
    QCOMPARE(visiveis(), (QList<bool>{!tac, !tac}));

    // The toolbar's "Cancelar" on an edited manifest discards the edits:
    // nothing is asked and nothing goes to the sefaz.
    const QVariant veiculoGravado = valor("SELECT COD_VEIC FROM MDFE_NEW");
    // Taken after the saves and their warnings, so the later comparison detects only messages
    // caused by the cancel.
    const QStringList antes = textos();
    QTest::mouseClick(m_janela->btnCancelar, Qt::LeftButton);
    QVERIFY(!m_janela->DSPadrao->editando());
    QCOMPARE(textos(), antes);
    // The combo must show the stored vehicle again, not merely leave edit mode.
    QCOMPARE(m_janela->cbVeiculo->currentData().toInt(), veiculoGravado.toInt());
}

// Imports into a new manifest, then into the same one reopened, then deletes one document,
// following the totals at each step.
void TstCadMDFe::importarNFe()
{
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    QVERIFY(m_janela->btnImportarNFe->isEnabled());
    QTest::mouseClick(m_janela->btnImportarNFe, Qt::LeftButton);
    QCOMPARE(textos(), QStringList{"MDFe|INFO|NF-e importada com sucesso!"});
    // The import saved the manifest and left it in edit mode, with the button off.
    QVERIFY(m_janela->DSPadrao->editando());
    QVERIFY(!m_janela->btnImportarNFe->isEnabled());
    // The states come from the note's issuer and recipient, SP and PR; the final 1 is CARGA_UNID.
    QCOMPARE(valor("SELECT UF_INI || UF_FIM || CARGA_UNID FROM MDFE_NEW").toString(), QString("SPPR1"));
    QCOMPARE(valor("SELECT ORDEM || '|' || TIPO || '|' || CHAVE || '|' || INI_IBGE || '|' || MUNICIPIO "
                   "FROM MDFE_NEW_MANUAL_DOCS").toString(),
             "1|NFE|" + Chave + "|3550308|4106902");

    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QTest::mouseClick(m_janela->btnAlterar, Qt::LeftButton);
    QVERIFY(m_janela->btnImportarNFe->isEnabled());
    QTest::mouseClick(m_janela->btnImportarNFe, Qt::LeftButton);
    // The same file is accepted a second time and gets order 2. The totals double: 2 x 15320.45 =
    // 30640.90 and 2 x 1250.50 = 2501.00.
    QCOMPARE(valor("SELECT COUNT(*) FROM MDFE_NEW_MANUAL_DOCS").toInt(), 2);
    QCOMPARE(valor("SELECT MAX(ORDEM) FROM MDFE_NEW_MANUAL_DOCS").toInt(), 2);
    QCOMPARE(decimal("SELECT CARGA_VALOR FROM MDFE_NEW"), QString("30640.90"));
    QCOMPARE(decimal("SELECT CARGA_QUANT FROM MDFE_NEW"), QString("2501.00"));

    m_janela->pgcDados->setCurrentWidget(m_janela->tabDocumentos);
    QCOMPARE(m_janela->grdDocumentos->model()->rowCount(), 2);
    // The grid shows the municipality's name and state beside the code, though the document row
    // stores only 3550308.
    QCOMPARE(m_janela->grdDocumentos->model()->index(0, 1).data().toString(), QString("São Paulo / SP - 3550308"));
    m_janela->grdDocumentos->selectRow(0);
    QTest::mouseClick(m_janela->btnExcluirDocumento, Qt::LeftButton);
    QCOMPARE(valor("SELECT COUNT(*) FROM MDFE_NEW_MANUAL_DOCS").toInt(), 1);
    // Deleting one of the two documents takes its value and weight off the stored totals: 30640.90
    // - 15320.45 = 15320.45. The manifest stays in edit mode and its field shows the new total.
    QCOMPARE(decimal("SELECT CARGA_VALOR FROM MDFE_NEW"), QString("15320.45"));
    QCOMPARE(decimal("SELECT CARGA_QUANT FROM MDFE_NEW"), QString("1250.50"));
    QCOMPARE(m_janela->grdDocumentos->model()->rowCount(), 1);
    QVERIFY(m_janela->DSPadrao->editando());
    QVERIFY(m_janela->btnImportarNFe->isEnabled());
    QCOMPARE(m_janela->edtValor->text(), QString("15320.45"));
}

// Three ways to have no usable note: empty content stands for a cancelled choice, half of the file
// is broken XML, and the last one is well formed but has no weight.
void TstCadMDFe::importarArquivoRuim_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::newRow("cancelado") << QByteArray();
    QTest::newRow("cortado") << NFe.left(NFe.size() / 2);
    QTest::newRow("sem volume") << QByteArray(NFe).replace("<vol><pesoB>1250.500</pesoB></vol>", "");
}

void TstCadMDFe::importarArquivoRuim()
{
    QFETCH(QByteArray, conteudo);
    QString arquivo;
    // With empty content no file is written and the path stays empty, which is what the chooser
    // then returns.
    if (!conteudo.isEmpty()) {
        arquivo = m_pasta.filePath("ruim.xml");
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }
    m_janela->escolheArquivoNFe = [arquivo] { return arquivo; };
    QTest::mouseClick(m_janela->btnNovo, Qt::LeftButton);
    // Typed before the failing import, to prove below that the refusal keeps the user's input and
    // the pending insert.
    QTest::keyClicks(m_janela->edtValor, "10");
    QTest::mouseClick(m_janela->btnImportarNFe, Qt::LeftButton);
    QCOMPARE(textos(), QStringList{"MDFe|INFO|Arquivo xml inválido ou cancelado pelo usuário!"});
    QCOMPARE(valor("SELECT COUNT(*) FROM MDFE_NEW").toInt(), 0);
    QCOMPARE(valor("SELECT COUNT(*) FROM MDFE_NEW_MANUAL_DOCS").toInt(), 0);
    QCOMPARE(m_janela->DSPadrao->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(m_janela->edtValor->text(), QString("10"));
}

// The document row is refused: the manifest's new totals are rolled back with it.
void TstCadMDFe::importarRecusadoPeloBanco()
{
    insereManifesto(1, 1, 1, 0);
    // The trigger refers to the exception, so the exception is created first and dropped last.
    m_banco->executa("CREATE EXCEPTION E_TESTE_DOC 'documento recusado'");
    m_banco->executa("CREATE TRIGGER T_TESTE_DOC FOR MDFE_NEW_MANUAL_DOCS BEFORE INSERT AS BEGIN "
                     "EXCEPTION E_TESTE_DOC; END");
    abreJanela();
    QTest::mouseClick(m_janela->btnAlterar, Qt::LeftButton);
    QTest::mouseClick(m_janela->btnImportarNFe, Qt::LeftButton);
    // Dropped before the checks: a failing QCOMPARE returns from the test at once, and a trigger
    // left behind would break later inserts into this table.
    m_banco->executa("DROP TRIGGER T_TESTE_DOC");
    m_banco->executa("DROP EXCEPTION E_TESTE_DOC");
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QString("Erro ao importar a NF-e. Nada foi gravado; tente de novo."));
    QVERIFY(m_ui.mensagens[0].detalhes.contains("documento recusado"));
    QCOMPARE(decimal("SELECT CARGA_VALOR FROM MDFE_NEW"), QString("100.10"));
    QCOMPARE(valor("SELECT COUNT(*) FROM MDFE_NEW_MANUAL_DOCS").toInt(), 0);
    // The field is back to the stored 100.10, shown without the trailing zero, and not at the
    // total the import had computed.
    QCOMPARE(m_janela->edtValor->text(), QString("100.1"));
}

// The manifest inserted by percurso() runs from SP to PR, so those two states are refused and MG
// is accepted.
void TstCadMDFe::percurso_data()
{
    QTest::addColumn<QString>("uf");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("estado de origem") << "SP" << false;
    QTest::newRow("estado de destino") << "PR" << false;
    QTest::newRow("estado do caminho") << "MG" << true;
}

void TstCadMDFe::percurso()
{
    QFETCH(QString, uf);
    QFETCH(bool, aceito);
    insereManifesto(1, 1, 1, 0);
    // Starts at order 4 on purpose: the new state must get 5, one after the highest, where
    // counting the rows would give 2.
    m_banco->executa("INSERT INTO MDFE_NEW_PERCURSO (COD_MDFE, ORDEM, UF) VALUES (1, 4, 'RJ')");
    abreJanela();
    QCOMPARE(m_janela->codigoAtual(), 1);
    m_janela->pgcPrincipal->setCurrentWidget(m_janela->tabManutencao);
    m_janela->pgcDados->setCurrentWidget(m_janela->tabPercurso);
    QVERIFY(m_janela->cbUFPercurso->isEnabled());
    escolheTexto(m_janela->cbUFPercurso, uf);
    if (aceito) {
        QCOMPARE(textos(), QStringList());
        // The inner query sorts before LIST joins, so the text shows the order as well as the
        // states: "4RJ,5MG".
        QCOMPARE(valor("SELECT LIST(ORDEM || UF, ',') FROM (SELECT ORDEM, UF FROM MDFE_NEW_PERCURSO ORDER BY ORDEM)")
                     .toString(),
                 QString("4RJ,5MG"));
    } else {
        QCOMPARE(textos(),
                 QStringList{"Não Informar|INFO|Os Estados de Origem e Destino não podem conter no percurso!"});
        QCOMPARE(valor("SELECT COUNT(*) FROM MDFE_NEW_PERCURSO").toInt(), 1);
    }
    QCOMPARE(m_janela->grdPercurso->model()->rowCount(), aceito ? 2 : 1);
}

// Status 0 is the only one that can be edited by itself. The last row repeats status 1 with
// PodeEditar set, which lifts the lock.
void TstCadMDFe::travaDeEdicao_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("podeEditar");
    QTest::addColumn<bool>("edita");
    QTest::newRow("não enviada") << 0 << false << true;
    QTest::newRow("em trânsito") << 1 << false << false;
    QTest::newRow("encerrada") << 3 << false << false;
    QTest::newRow("cancelada") << 4 << false << false;
    QTest::newRow("consulta atualizando") << 1 << true << true;
}

void TstCadMDFe::travaDeEdicao()
{
    QFETCH(int, status);
    QFETCH(bool, podeEditar);
    QFETCH(bool, edita);
    insereManifesto(1, 1, 1, status);
    abreJanela();
    m_janela->PodeEditar = podeEditar;
    // The button follows the status alone: it stays off for status 1 even when PodeEditar lets
    // typing start an edit.
    QCOMPARE(m_janela->btnAlterar->isEnabled(), status == 0);
    m_janela->pgcPrincipal->setCurrentWidget(m_janela->tabManutencao);
    // Typing starts editing, unless the manifest was sent (each key is refused).
    QTest::keyClick(m_janela->edtDescricaoProd, Qt::Key_S);
    QCOMPARE(m_janela->DSPadrao->editando(), edita);
    // One key is sent, so a locked manifest gives exactly one message.
    QCOMPARE(textos(), edita ? QStringList() : QStringList{"MDFe|INFO|MDFe não pode ser editado!"});
    if (!edita) {
        QCOMPARE(m_janela->edtDescricaoProd->text(), QString());
        QVERIFY(!m_janela->cbUFPercurso->isEnabled());
        return;
    }
    QTest::mouseClick(m_janela->btnSalvar, Qt::LeftButton);
    QCOMPARE(valor("SELECT DESCRICAO_PROD FROM MDFE_NEW").toString(), QString("s"));
}

// Expected codes are in list order, highest number first: 4 (number 10), 3, 2, 1, then 7, which
// has no number. Filters match part of the text and ignore case, so "tac" finds vehicles 22 and
// 21, and "1" finds numbers 10 and 1. A quote in the filter must simply find nothing.
void TstCadMDFe::filtroPelaColunaClicada_data()
{
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QList<int>>("codigos");
    QTest::newRow("placa do veículo") << "Placa Veículo" << "tac" << QList<int>{3, 2};
    QTest::newRow("número") << "Número" << "1" << QList<int>{4, 1};
    QTest::newRow("status") << "Status" << "cancel" << QList<int>{3};
    QTest::newRow("status com acento") << "Status" << "não env" << QList<int>{1, 7};
    QTest::newRow("vazio lista todos") << "Série" << "" << QList<int>{4, 3, 2, 1, 7};
    QTest::newRow("aspas não chegam ao SQL") << "CHAVE" << "' OR 1=1 --" << QList<int>{};
}

void TstCadMDFe::filtroPelaColunaClicada()
{
    QFETCH(QString, titulo);
    QFETCH(QString, filtro);
    QFETCH(QList<int>, codigos);
    insereManifesto(1, 1, 1, 0, 20);
    insereManifesto(2, 1, 2, 1, 21);
    insereManifesto(3, 1, 3, 4, 22);
    insereManifesto(4, 1, 10, 3, 20);
    // Manifest 5 belongs to company 2 and manifest 6 to module 2, so no filter may list them.
    // Manifest 7 has no series, number or vehicle and must still appear when the filter is empty.
    m_banco->executa("INSERT INTO MDFE_NEW (CODIGO, COD_EMP, MODULO, SERIE, NUMERO) VALUES (5, 2, 1, 1, 1)");
    m_banco->executa("INSERT INTO MDFE_NEW (CODIGO, COD_EMP, MODULO, SERIE, NUMERO) VALUES (6, 1, 2, 1, 11)");
    m_banco->executa("INSERT INTO MDFE_NEW (CODIGO, COD_EMP, MODULO, STATUS_GERAL) VALUES (7, 1, 1, 0)");
    abreJanela();

    QHeaderView* titulos = m_janela->grdMDFe->horizontalHeader();
    int coluna = -1;
    // The column is found by its title, so the test survives a change in the column order.
    for (int i = 0; i < m_janela->modeloLista->columnCount(); ++i)
        if (m_janela->modeloLista->headerData(i, Qt::Horizontal).toString() == titulo)
            coluna = i;
    QVERIFY(coluna >= 0);
    // Header views take mouse events on their viewport; the click lands 4 pixels inside the
    // column's left edge and at half the header's height.
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                      QPoint(titulos->sectionViewportPosition(coluna) + 4, titulos->height() / 2));
    QCOMPARE(m_janela->Descricao_campo_Busca, titulo);
    QVERIFY(m_janela->modeloLista->headerData(coluna, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    for (const QChar c : filtro) // as typed, accents included
        QTest::sendKeyEvent(QTest::Click, m_janela->edtFiltro, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(m_janela->edtFiltro, Qt::Key_Return);

    // Reads the codes in the order of the rows, so the comparison checks the sorting together with
    // the filter.
    QList<int> lidos;
    for (int i = 0; i < m_janela->modeloLista->rowCount(); ++i)
        lidos << m_janela->modeloLista->linha(i).value("CODIGO").toInt();
    QCOMPARE(lidos, codigos);
    QCOMPARE(textos(), QStringList());
}

void TstCadMDFe::listaLidaAosPoucos()
{
    // Inserts the rows in a single server-side block instead of 2000 separate statements. Code and
    // number are equal, and MOD(:i, 5) cycles the status through 0 to 4.
    m_banco->executa("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 2000) DO BEGIN "
                     "INSERT INTO MDFE_NEW (CODIGO, COD_EMP, SERIE, NUMERO, MODULO, STATUS_GERAL) "
                     "VALUES (:i, 1, 1, :i, 1, MOD(:i, 5)); i = i + 1; END END");
    abreJanela();
    ListaMDFe* lista = m_janela->modeloLista;
    QVERIFY(lista->rowCount() < 2000);
    QVERIFY(lista->canFetchMore({}));
    QCOMPARE(lista->linha(0).value("NUMERO").toInt(), 2000); // newest number first
    QCOMPARE(m_janela->codigoAtual(), 2000);

    // Status colours: not sent blue, in transit green, closed grey, cancelled red.
    QMap<QString, QColor> cores;
    // The first five rows are numbers 2000 down to 1996, whose remainders by 5 are 0, 4, 3, 2 and
    // 1, so each status appears once. Column 8 holds the status text and its colour.
    for (int i = 0; i < 5; ++i) {
        const QModelIndex status = lista->index(i, 8);
        cores[status.data().toString()] = status.data(Qt::BackgroundRole).value<QColor>();
    }
    QCOMPARE(cores.value("Não Enviada"), QColor(0x1E, 0x5A, 0xD6));
    QCOMPARE(cores.value("Em Trânsito"), QColor(0x1E, 0x8C, 0x3A));
    QCOMPARE(cores.value("Encerrada"), QColor(0x8C, 0x8C, 0x8C));
    QCOMPARE(cores.value("Cancelada"), QColor(0xD0, 0x2B, 0x2B));

    // Scrolling to the end makes the view ask for the next page, and processEvents() lets it do
    // so. The limit of 100 rounds turns a list that stops growing into a failure instead of an
    // endless loop.
    for (int i = 0; i < 100 && lista->canFetchMore({}); ++i) {
        m_janela->grdMDFe->scrollToBottom();
        QCoreApplication::processEvents();
    }
    QCOMPARE(lista->rowCount(), 2000);
    QVERIFY(!lista->canFetchMore({}));
    QCOMPARE(lista->linha(1999).value("NUMERO").toInt(), 1);
}

// Made offscreen for the README; written only when OBRANTEL_IMAGEM_EDITOR
// names the file.
void TstCadMDFe::imagemDoEditor()
{
    m_banco->executa("INSERT INTO MDFE_NEW (CODIGO, COD_EMP, SERIE, NUMERO, MODELO, MODULO, STATUS_GERAL, UF_INI, "
                     "UF_FIM, COD_VEIC, CARGA_VALOR, CARGA_QUANT, CARGA_UNID, TP_EMI, TP_CARGA, DESCRICAO_PROD, NCM, "
                     "CEP_CARREGAMENTO, CEP_DESCARREGAMENTO, DH_EMI, DH_SAIDA) VALUES (1, 1, 1, 12, 58, 1, 0, 'SP', "
                     "'PR', 20, 15320.45, 1250.5, 1, 1, '05', 'PECAS AUTOMOTIVAS', '87089990', '01310100', '80010000', "
                     "'2027-01-03 08:30', '2027-01-03 09:00')");
    m_banco->executa("INSERT INTO MDFE_NEW_MANUAL_DOCS (COD_CTE, ORDEM, TIPO, CHAVE, INI_IBGE, MUNICIPIO, VALOR_NF, "
                     "PESO_NF) VALUES (1, 1, 'NFE', '" + Chave + "', 3550308, 4106902, 15320.45, 1250.5)");
    abreJanela();
    m_janela->pgcPrincipal->setCurrentWidget(m_janela->tabManutencao);
    QTest::mouseClick(m_janela->btnAlterar, Qt::LeftButton);
    QVERIFY(m_janela->DSPadrao->editando());
    // The image is rendered and checked on ordinary runs too; only writing it depends on the
    // environment variable.
    const QImage imagem = m_janela->grab().toImage();
    QVERIFY(!imagem.isNull());
    const QString destino = qEnvironmentVariable("OBRANTEL_IMAGEM_EDITOR");
    if (destino.isEmpty())
        return;
    // The PNG is encoded in memory first, so the file writer receives the complete bytes and an
    // encoding error leaves the destination untouched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(imagem.save(&buffer, "PNG"));
    QString erro;
    QVERIFY2(ArquivoDuravel::Gravar(destino, png, erro), qPrintable(erro));
}

// The "MDFe" entry opens one editor as a tab; a second click brings it forward.
void TstCadMDFe::abertoPelaJanelaPrincipal()
{
    // The editor is connected first, so that the menu entry has something to open. The window from
    // init() is also open but lies outside the menu's area, so it is not counted there.
    ligaEditorMDFe(m_banco->dm());
    TfrmMenu menu(m_banco->dm());
    QAction* entrada = menu.acao("MDFe");
    QVERIFY(entrada);
    entrada->trigger();
    entrada->trigger();
    QCOMPARE(menu.area()->subWindowList().size(), 1);
    auto* editor = qobject_cast<TfrmCadMDFe*>(menu.filhaDaClasse(TfrmCadMDFe::staticMetaObject));
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QString("MDFe"));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstCadMDFe)
#include "tst_cadmdfe.moc"
