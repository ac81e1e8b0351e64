// The data-module core on a fresh embedded database: next codes, one-value
// look-ups, qualified search names, connection errors and the name guard.

#include "tests/support/bancoteste.h"
#include "data/dataerror.h"

#include <QSqlQuery>
#include <QtTest>

// Drives TDM through its public calls against one embedded Firebird database that the test
// functions share, and checks both the returned values and what is left in the tables. Qt Test
// runs initTestCase once and then init before each test function and each data row, so each case
// starts from emptied tables and loads its own rows. Functions ending in _data feed rows to the
// function of the same name. Several cases also check that TRAux is closed after a call,
// successful or not. The connection-error cases use a TDM of their own, so the shared connection
// stays open.
class TstDM : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void proximoCodigo_data();
    void proximoCodigo();
    void proximoCodigoSemResultadoInteiro();
    void tabelaInexistenteLevantaErro();
    void codigoDadoNaoSeRepete();
    void proximoNumeroDocumento_data();
    void proximoNumeroDocumento();
    void numeroRepetidoRecusadoPeloBanco();
    void nomesInvalidosNuncaExecutam_data();
    void nomesInvalidosNuncaExecutam();
    void retornaStringTabela();
    void geraNomeCampo_data();
    void geraNomeCampo();
    void conexaoEmbarcada();
    void erroDeConexaoSemSenha_data();
    void erroDeConexaoSemSenha();

private:
    // Created in initTestCase and kept until the test object is destroyed. The cases share its
    // tables and its TDM, which is why init has to clean up between them.
    std::unique_ptr<BancoTeste> m_banco;
};

void TstDM::initTestCase()
{
    // With false the cases insert the rows they need themselves; the structure test passes true
    // and expects the demonstration data.
    m_banco = std::make_unique<BancoTeste>(false);
}

// Runs before each data row as well as each function. Codes handed out but not saved must be
// forgotten here too: "por empresa" receives 3 for company 1 in VEICULOS, and
// codigoDadoNaoSeRepete later expects 1 from the same look-up. A test that writes to a further
// table has to add it to this list.
void TstDM::init()
{
    for (const char* tabela : {"EMPRESA", "VEICULOS", "CTE_NOTAS", "CTE_SERVICOS", "MDFE_NEW", "MDFE_NEW_PERCURSO", "CTE_CCE",
                               "PROXIMOS_CODIGOS", "PARAMETROS_CTE", "CTE", "CTE_OS"})
        m_banco->executa(QStringLiteral("delete from %1").arg(tabela));
}

// Each row gives the statements to run first, the look-up arguments and the code expected. A
// look-up may name no filter, one or two, and the entries it leaves out are filled in by
// proximoCodigo.
void TstDM::proximoCodigo_data()
{
    QTest::addColumn<QStringList>("carga");
    QTest::addColumn<QStringList>("busca"); // tabela, coluna, filtro, valor, filtro2, valor2
    QTest::addColumn<int>("esperado");

    // With no rows there is no maximum, and the first code must then be 1 rather than the failure
    // value 0.
    QTest::newRow("tabela vazia comeca em 1") << QStringList{} << QStringList{"EMPRESA", "COD_EMP"} << 1;
    QTest::newRow("maior mais um") << QStringList{
        "insert into EMPRESA (COD_EMP, RAZAO_EMP, MOSTRAR_SITCLI_PREVENDA, CADASTRAR_CLIENTE_SEM_CPF, TIPO_EMP, TIPO_CARGA_BALANCA, CALCULA_ST) values (3, 'A', 'S', 'S', 0, 0, 'N')",
        "insert into EMPRESA (COD_EMP, RAZAO_EMP, MOSTRAR_SITCLI_PREVENDA, CADASTRAR_CLIENTE_SEM_CPF, TIPO_EMP, TIPO_CARGA_BALANCA, CALCULA_ST) values (7, 'B', 'S', 'S', 0, 0, 'N')"}
        << QStringList{"EMPRESA", "COD_EMP"} << 8;

    // The same three vehicles serve three look-ups. Company 1 holds 1 and 2 and gets 3, company 2
    // holds 9 and gets 10, and company 5 holds none and gets 1. Without the filter the three would
    // start from the same maximum, 9.
    const QStringList veiculos{
        "insert into VEICULOS (COD, COD_EMP, TIPO_VEICULO, UF_LICENCIADO) values (1, 1, 0, 'SP')",
        "insert into VEICULOS (COD, COD_EMP, TIPO_VEICULO, UF_LICENCIADO) values (2, 1, 0, 'SP')",
        "insert into VEICULOS (COD, COD_EMP, TIPO_VEICULO, UF_LICENCIADO) values (9, 2, 1, 'PR')"};
    QTest::newRow("por empresa") << veiculos << QStringList{"VEICULOS", "COD", "COD_EMP", "1"} << 3;
    QTest::newRow("outra empresa") << veiculos << QStringList{"VEICULOS", "COD", "COD_EMP", "2"} << 10;
    QTest::newRow("empresa sem veiculos") << veiculos << QStringList{"VEICULOS", "COD", "COD_EMP", "5"} << 1;

    // The first three rows differ in NF_TIPO but belong to one company and one CT-e, so their
    // ORDEM values form a single run and the next is 4. The last row repeats COD_CTE 1 under
    // company 2 with ORDEM 5, which shows whether both filters are applied: company 2 gets 6, and
    // company 1 still gets 4.
    const QStringList notas{
        "insert into CTE_NOTAS (COD_CTE, COD_EMP, ORDEM, NF_TIPO) values (1, 1, 1, 0)",
        "insert into CTE_NOTAS (COD_CTE, COD_EMP, ORDEM, NF_TIPO) values (1, 1, 2, 1)",
        "insert into CTE_NOTAS (COD_CTE, COD_EMP, ORDEM, NF_TIPO) values (1, 1, 3, 2)",
        "insert into CTE_NOTAS (COD_CTE, COD_EMP, ORDEM, NF_TIPO) values (2, 1, 1, 1)",
        "insert into CTE_NOTAS (COD_CTE, COD_EMP, ORDEM, NF_TIPO) values (1, 2, 5, 1)"};
    QTest::newRow("ORDEM comum a todos os tipos de linha")
        << notas << QStringList{"CTE_NOTAS", "ORDEM", "COD_EMP", "1", "COD_CTE", "1"} << 4;
    QTest::newRow("ORDEM de outro CT-e") << notas << QStringList{"CTE_NOTAS", "ORDEM", "COD_EMP", "1", "COD_CTE", "2"} << 2;
    QTest::newRow("ORDEM do mesmo CT-e em outra empresa")
        << notas << QStringList{"CTE_NOTAS", "ORDEM", "COD_EMP", "2", "COD_CTE", "1"} << 6;
    // The rows go into CTE_NOTAS while the look-up reads CTE_SERVICOS, so lines in one child table
    // must not push up the order in another.
    QTest::newRow("primeira linha de um CT-e") << notas << QStringList{"CTE_SERVICOS", "ORDEM", "COD_EMP", "1", "COD_CTE", "1"} << 1;

    // There is no company filter here: the codes 1 and 2 belong to different companies, and the
    // next is still 3.
    QTest::newRow("MDFE_NEW atravessa empresas") << QStringList{
        "insert into MDFE_NEW (CODIGO, COD_EMP) values (1, 1)",
        "insert into MDFE_NEW (CODIGO, COD_EMP) values (2, 2)"}
        << QStringList{"MDFE_NEW", "CODIGO"} << 3;
    // One filter only: manifest 4 has orders 1 and 2 and gets 3, whatever manifest 5 holds.
    QTest::newRow("percurso por manifesto") << QStringList{
        "insert into MDFE_NEW_PERCURSO (COD_MDFE, ORDEM, UF) values (4, 1, 'PR')",
        "insert into MDFE_NEW_PERCURSO (COD_MDFE, ORDEM, UF) values (4, 2, 'SC')",
        "insert into MDFE_NEW_PERCURSO (COD_MDFE, ORDEM, UF) values (5, 1, 'SP')"}
        << QStringList{"MDFE_NEW_PERCURSO", "ORDEM", "COD_MDFE", "4"} << 3;
}

void TstDM::proximoCodigo()
{
    QFETCH(QStringList, carga);
    QFETCH(QStringList, busca);
    QFETCH(int, esperado);
    for (const QString& sql : carga)
        m_banco->executa(sql);
    // Pads a short row with null strings so that the indexes up to 5 exist. A row such as EMPRESA,
    // COD_EMP has two entries, and reading busca[2] from it would be out of range.
    busca.resize(6);
    QCOMPARE(m_banco->dm().BuscaUltimoCodigo(busca[0], busca[1], busca[2], busca[3], busca[4], busca[5]), esperado);
    // The look-up must have ended its auxiliary transaction by the time it returns.
    QVERIFY(!m_banco->dm().TRAux.ativa());
}

// Here failure is a return value and not an exception, unlike the missing table or the refused
// name in the tests below, so callers have to check for 0.
void TstDM::proximoCodigoSemResultadoInteiro()
{
    // A maximum that is not a number, or one with no room for a next integer,
    // cannot give a code: the callers' failure value 0.
    m_banco->executa("insert into CTE_CCE (COD, COD_EMP, SEQ, GRUPO) values (1, 1, 1, 'ide')");
    QCOMPARE(m_banco->dm().BuscaUltimoCodigo("CTE_CCE", "GRUPO"), 0);
    // 2147483647 is the largest 32-bit signed integer; adding one would overflow the int that the
    // look-up returns.
    m_banco->executa("insert into MDFE_NEW (CODIGO, COD_EMP) values (2147483647, 1)");
    QCOMPARE(m_banco->dm().BuscaUltimoCodigo("MDFE_NEW", "CODIGO"), 0);
}

void TstDM::tabelaInexistenteLevantaErro()
{
    // The error must also close the transaction, otherwise the look-up at the end of this test
    // would start with a stale one.
    QVERIFY_THROWS_EXCEPTION(DataError, m_banco->dm().BuscaUltimoCodigo("TABELA_QUE_NAO_EXISTE", "COD"));
    QVERIFY(!m_banco->dm().TRAux.ativa());
    // The auxiliary transaction is usable again afterwards.
    QCOMPARE(m_banco->dm().BuscaUltimoCodigo("EMPRESA", "COD_EMP"), 1);
}

void TstDM::codigoDadoNaoSeRepete()
{
    // A code handed out is not handed out again before its record is saved
    // (another workstation may be saving it), nor after a higher one came in.
    TDM& dm = m_banco->dm();
    // No vehicle is inserted between the first two calls, so 2 can only come from remembering that
    // 1 was given. Company 2 still starts at 1, which shows that the memory is kept per filter
    // value.
    QCOMPARE(dm.BuscaUltimoCodigo("VEICULOS", "COD", "COD_EMP", 1), 1);
    QCOMPARE(dm.BuscaUltimoCodigo("VEICULOS", "COD", "COD_EMP", 1), 2);
    QCOMPARE(dm.BuscaUltimoCodigo("VEICULOS", "COD", "COD_EMP", 2), 1);
    m_banco->executa("insert into VEICULOS (COD, COD_EMP, TIPO_VEICULO, UF_LICENCIADO) values (40, 1, 0, 'SP')");
    // The saved row 40 is higher than the remembered 2, so the next code follows the table and
    // becomes 41.
    QCOMPARE(dm.BuscaUltimoCodigo("VEICULOS", "COD", "COD_EMP", 1), 41);
    QVERIFY(!dm.TRAux.ativa());
}

// Each row sets one counter column, then states the number to be given and the counter left
// behind. The document kind travels as an int and is cast back to TDM::Numeracao in the test.
void TstDM::proximoNumeroDocumento_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QVariant>("contador");
    QTest::addColumn<int>("numero");  // 0: refused
    QTest::addColumn<QVariant>("depois");
    // CT-e and CT-e OS counters hold the next number; the MDF-e one the last used.
    QTest::newRow("CT-e: o próximo") << int(TDM::Numeracao::CTe) << "NUMERO_INICIAL" << QVariant(1) << 1 << QVariant(2);
    QTest::newRow("CT-e OS: o próximo") << int(TDM::Numeracao::CTeOS) << "CTEOS_NUMERO" << QVariant(15) << 15
                                        << QVariant(16);
    // With 7 stored as the last used, the call gives 8 and stores 8. A CT-e OS counter of 15 gives
    // 15 itself and stores 16.
    QTest::newRow("MDF-e: o último usado") << int(TDM::Numeracao::MDFe) << "MDFE_NUMERO" << QVariant(7) << 8
                                           << QVariant(8);
    // An empty counter means that no MDF-e was numbered yet, so the first is 1. For CT-e OS an
    // empty counter means that there is no numbering, and the call is refused.
    QTest::newRow("MDF-e: primeiro") << int(TDM::Numeracao::MDFe) << "MDFE_NUMERO" << QVariant() << 1 << QVariant(1);
    QTest::newRow("CT-e sem numeração") << int(TDM::Numeracao::CTe) << "NUMERO_INICIAL" << QVariant(0) << 0
                                        << QVariant(0);
    QTest::newRow("CT-e OS vazio") << int(TDM::Numeracao::CTeOS) << "CTEOS_NUMERO" << QVariant() << 0 << QVariant();
    // This row and the next would both yield 1000000000, the first number with ten digits. The
    // CT-e counter holds it already and the MDF-e counter is one short of it. A refusal must leave
    // the counter as it was.
    QTest::newRow("CT-e no fim da faixa") << int(TDM::Numeracao::CTe) << "NUMERO_INICIAL" << QVariant(1000000000) << 0
                                          << QVariant(1000000000);
    QTest::newRow("MDF-e no fim da faixa") << int(TDM::Numeracao::MDFe) << "MDFE_NUMERO" << QVariant(999999999) << 0
                                           << QVariant(999999999);
}

void TstDM::proximoNumeroDocumento()
{
    QFETCH(int, tipo);
    QFETCH(QString, coluna);
    QFETCH(QVariant, contador);
    QFETCH(int, numero);
    QFETCH(QVariant, depois);
    // The three series differ, 3, 4 and 5, so a series taken from the wrong column shows up in the
    // check below.
    m_banco->executa("insert into PARAMETROS_CTE (COD_EMP, SERIE, CTEOS_SERIE, MDFE_SERIE, CRYPTLIB, HTTPLIB, "
                     "XMLSIGNLIB, SSLTYPE, SSLLIB) values (1, 3, 4, 5, 0, 0, 0, 0, 0)");
    // A null QVariant has to be written as the SQL word null, because its toString would give an
    // empty string and break the statement.
    m_banco->executa(QStringLiteral("update PARAMETROS_CTE set %1 = %2")
                         .arg(coluna, contador.isNull() ? QStringLiteral("null") : contador.toString()));
    TDM& dm = m_banco->dm();
    if (numero == 0) {
        // Written out with try and catch because the message is checked too. If nothing is thrown,
        // QFAIL records the failure and leaves the function.
        try {
            dm.PegaProximoNumero(TDM::Numeracao(tipo), 1);
            QFAIL("deu um número sem numeração válida");
        } catch (const DataError& e) {
            QVERIFY2(e.mensagem().startsWith(QStringLiteral("Não há numeração de")), qPrintable(e.mensagem()));
        }
    } else {
        const TDM::NumeroDocumento n = dm.PegaProximoNumero(TDM::Numeracao(tipo), 1);
        QCOMPARE(n.numero, numero);
        QCOMPARE(n.serie, tipo == int(TDM::Numeracao::CTe) ? 3 : tipo == int(TDM::Numeracao::CTeOS) ? 4 : 5);
    }
    QVERIFY(!dm.TRAux.ativa());
    // Committed at once: another connection sees the counter moved (or not).
    const QVariant lido = m_banco->valor(QStringLiteral("select %1 from PARAMETROS_CTE").arg(coluna));
    // Null is compared first because toInt turns a null into 0, which would make an empty counter
    // look the same as a zero one.
    QCOMPARE(lido.isNull(), depois.isNull());
    if (!depois.isNull())
        QCOMPARE(lido.toInt(), depois.toInt());
    // A company without parameters has no numbering at all.
    QVERIFY_THROWS_EXCEPTION(DataError, dm.PegaProximoNumero(TDM::Numeracao(tipo), 99));
}

void TstDM::numeroRepetidoRecusadoPeloBanco()
{
    // The same company, model, series and number twice is refused; another
    // company, model or series, and rows not yet numbered, are not.
    for (const char* insercao : {
             "insert into MDFE_NEW (CODIGO, COD_EMP, MODELO, SERIE, NUMERO) values (%1, %2, %3, %4, %5)",
             "insert into CTE_OS (COD, COD_EMP, MODELO, SERIE, NUMERO) values (%1, %2, %3, %4, %5)",
             "insert into CTE (COD, COD_EMP, MODELO, SERIE, NUMERO) values (%1, %2, %3, %4, %5)"}) {
        // Each arg call fills the lowest placeholder left, so the values go in the order code,
        // company, model, series, number. The code changes from line to line, so a refusal of the
        // second row comes from the repeated document number and not from a repeated code.
        const QString sql = QString::fromLatin1(insercao);
        m_banco->executa(sql.arg(1).arg(1).arg(58).arg(1).arg(10));
        QVERIFY_THROWS_EXCEPTION(DataError, m_banco->executa(sql.arg(2).arg(1).arg(58).arg(1).arg(10)));
        m_banco->executa(sql.arg(3).arg(2).arg(58).arg(1).arg(10));
        m_banco->executa(sql.arg(4).arg(1).arg(57).arg(1).arg(10));
        m_banco->executa(sql.arg(5).arg(1).arg(58).arg(2).arg(10));
        // Two rows without a number, and below them two without series or number, must both fit,
        // since a document may be saved before it is numbered.
        m_banco->executa(sql.arg(6).arg(1).arg(58).arg(1).arg(QStringLiteral("null")));
        m_banco->executa(sql.arg(7).arg(1).arg(58).arg(1).arg(QStringLiteral("null")));
        m_banco->executa(sql.arg(8).arg(1).arg(58).arg(QStringLiteral("null")).arg(QStringLiteral("null")));
        m_banco->executa(sql.arg(9).arg(1).arg(58).arg(QStringLiteral("null")).arg(QStringLiteral("null")));
    }
}

// Each row spoils one of the three names and leaves the others valid or empty, so the refusal can
// be put down to that name.
void TstDM::nomesInvalidosNuncaExecutam_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("filtro");
    QTest::newRow("comando anexado") << "VEICULOS; DELETE FROM VEICULOS" << "COD" << "";
    QTest::newRow("coluna com expressao") << "VEICULOS" << "COD) from VEICULOS where 1=1 --" << "";
    QTest::newRow("filtro com aspas") << "VEICULOS" << "COD" << "COD_EMP='1' or 1=1 or COD_EMP";
    QTest::newRow("vazio") << "" << "COD" << "";
    QTest::newRow("comeca com digito") << "1VEICULOS" << "COD" << "";
}

void TstDM::nomesInvalidosNuncaExecutam()
{
    QFETCH(QString, tabela);
    QFETCH(QString, coluna);
    QFETCH(QString, filtro);
    m_banco->executa("insert into VEICULOS (COD, COD_EMP, TIPO_VEICULO, UF_LICENCIADO) values (1, 1, 0, 'SP')");
    try {
        // The table comes first here, while RetornaStringTabela below takes the column first.
        m_banco->dm().BuscaUltimoCodigo(tabela, coluna, filtro, 1);
        QFAIL("o nome inválido foi aceito");
    } catch (const DataError& e) {
        QVERIFY2(e.mensagem().startsWith(QStringLiteral("Nome de tabela ou coluna inválido")), qPrintable(e.mensagem()));
    }
    // An empty filter is replaced by COD, so that the refusal comes from the bad table or column
    // name and not from the missing filter.
    QVERIFY_THROWS_EXCEPTION(DataError,
                             m_banco->dm().RetornaStringTabela(coluna, tabela, filtro.isEmpty() ? "COD" : filtro, 1));
    // The row inserted above is still there, so the DELETE carried in the first case did not run
    // in either call.
    QCOMPARE(m_banco->valor("select count(*) from VEICULOS").toInt(), 1);
}

void TstDM::retornaStringTabela()
{
    TDM& dm = m_banco->dm();
    m_banco->executa("insert into VEICULOS (COD, COD_EMP, TIPO_VEICULO, UF_LICENCIADO, PLACA) values (1, 1, 0, 'SP', 'ABC1D23')");
    m_banco->executa("insert into VEICULOS (COD, COD_EMP, TIPO_VEICULO, UF_LICENCIADO, PLACA) values (1, 2, 0, 'PR', 'XYZ9K87')");
    // Both vehicles have code 1, so only the second filter can tell them apart.
    QCOMPARE(dm.RetornaStringTabela("PLACA", "VEICULOS", "COD", 1, "COD_EMP", 2), QStringLiteral("XYZ9K87"));
    QCOMPARE(dm.RetornaStringTabela("UF_LICENCIADO", "VEICULOS", "COD", "1", "COD_EMP", "1"), QStringLiteral("SP"));
    // No matching row gives an empty string, and so does the null RENAVAM below. A caller cannot
    // tell the two cases apart from the result.
    QCOMPARE(dm.RetornaStringTabela("PLACA", "VEICULOS", "COD", 1, "COD_EMP", 3), QString());
    QCOMPARE(dm.RetornaStringTabela("PLACA", "VEICULOS", "COD", 99), QString());
    QCOMPARE(dm.RetornaStringTabela("RENAVAM", "VEICULOS", "COD", 1, "COD_EMP", 1), QString()); // null
    // A value with quotes is bound, never part of the statement.
    QCOMPARE(dm.RetornaStringTabela("PLACA", "VEICULOS", "PLACA", "x' or '1'='1"), QString());
}

// Only a name that begins with a listed prefix changes, and only at the underscore ending that
// prefix: CT_COD_EMP becomes CT.COD_EMP and keeps its second underscore.
void TstDM::geraNomeCampo_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QStringList>("prefixos");
    QTest::addColumn<QString>("esperado");
    const QStringList cteos{"CT_", "VEIC_", "CLI_", "MUNINI_", "MUNFIM_"};
    QTest::newRow("so o primeiro sublinhado") << "CT_COD_EMP" << cteos << "CT.COD_EMP";
    QTest::newRow("outro prefixo") << "MUNFIM_DESCRICAO" << cteos << "MUNFIM.DESCRICAO";
    QTest::newRow("sem prefixo") << "NUMERO" << cteos << "NUMERO";
    // VEICULO_PLACA starts with VEI but not with VEI_, so the underscore must count as part of the
    // prefix.
    QTest::newRow("parecido mas diferente") << "VEICULO_PLACA" << QStringList{"FUNC_", "VEI_"} << "VEICULO_PLACA";
    QTest::newRow("lista do MDF-e") << "FUNC_NOME_FUN" << QStringList{"FUNC_", "VEI_"} << "FUNC.NOME_FUN";
}

void TstDM::geraNomeCampo()
{
    QFETCH(QString, nome);
    QFETCH(QStringList, prefixos);
    QFETCH(QString, esperado);
    QCOMPARE(TDM::GeraNomeCampo(nome, prefixos), esperado);
}

void TstDM::conexaoEmbarcada()
{
    // The server part before the colon is empty for an embedded connection, leaving a colon
    // followed by the file path.
    QCOMPARE(m_banco->dm().stringConexao(), QStringLiteral(":") + m_banco->caminho());
    // No remote protocol: the engine runs inside this process.
    QVERIFY(m_banco->valor("select mon$remote_protocol from mon$attachments where mon$attachment_id = current_connection").isNull());
    QVERIFY(!m_banco->dm().EstruturaAntiga());
}

// Each row gives a server, a path and the connection string that the error has to quote. In
// Firebird's host/port form, the 1 after the slash is a port where no server is expected to
// answer.
void TstDM::erroDeConexaoSemSenha_data()
{
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QString>("stringConexao");
    QTest::newRow("sem configuracao") << "" << "" << ":";
    QTest::newRow("arquivo inexistente") << "" << "/nao/existe/banco.fdb" << ":/nao/existe/banco.fdb";
    QTest::newRow("servidor fora do ar") << "127.0.0.1/1" << "/dados/banco.fdb" << "127.0.0.1/1:/dados/banco.fdb";
}

void TstDM::erroDeConexaoSemSenha()
{
    QFETCH(QString, servidor);
    QFETCH(QString, caminho);
    QFETCH(QString, stringConexao);
    // Declared before dm so that the folder outlives the object reading its settings from it;
    // destruction runs in reverse order.
    QTemporaryDir pasta;
    TDM dm(pasta.path());
    dm.GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", servidor, "SERVIDOR");
    dm.GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", caminho, "CaminhoBanco");
    // A password has to be configured, or the check that the message leaves it out would prove
    // nothing.
    dm.GravaIni(TDM::ArquivoIni, "Seguranca", "Segredo#4321", "SenhaSYSDBA");
    // Drops a password inherited from the environment, leaving the one just written as the one
    // under test.
    qunsetenv("OBRANTEL_SYSDBA_PASSWORD");
    try {
        dm.abreConexoes();
        QFAIL("a conexão deveria falhar");
    } catch (const DataError& e) {
        QVERIFY2(e.mensagem().contains("\"" + stringConexao + "\""), qPrintable(e.mensagem()));
        // The margin of 45 characters goes beyond the quoted connection string, so a message with
        // little more than that string fails.
        QVERIFY2(e.mensagem().size() > stringConexao.size() + 45, qPrintable(e.mensagem())); // carries the reason
        QVERIFY(!e.mensagem().contains("Segredo#4321"));
    }
    // The string must stay readable after the failure, with the connection closed.
    QCOMPARE(dm.stringConexao(), stringConexao);
    QVERIFY(!dm.Conec().isOpen());
}

QTEST_GUILESS_MAIN(TstDM)
#include "tst_dm.moc"
