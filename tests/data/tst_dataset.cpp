// The dataset on a real table: post of new and changed rows, cancel, delete,
// refresh keeping the row, hooks, database errors and transactions.

#include "tests/support/bancoteste.h"
#include "data/dataerror.h"
#include "data/dataset.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using Estado = Dataset::Estado;

// Tests follow one pattern: open a Dataset on a few known rows, act on it, then compare both its
// own view and the stored rows. The database is shared by all tests, and init() puts the rows back
// before each test and each data row.
class TstDataset : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void insereEPosta();
    void codigoPreenchidoPeloBancoVoltaNoRegistro();
    void alteraSoALinhaDaChave();
    void alteraAPropriaChave();
    void cancela_data();
    void cancela();
    void exclui();
    void excluirNovoSoDescarta();
    void atualizaMantemOMesmoRegistro();
    void erroDoBancoMantemEdicao();
    void ganchosPodemRecusar_data();
    void ganchosPodemRecusar();
    void aoNovoRegistroPreencheValores();
    void localiza_data();
    void localiza();
    void filtroLocal();
    void parametrosNuncaAlteramOComando();
    void transacaoDoDono();
    void transacaoPropria();

private:
    QStringList siglas();
    void abreSiglas(Dataset& ds);

    std::unique_ptr<BancoTeste> m_banco;
};

void TstDataset::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>(true);
}

// Company 1 gets three rows and company 2 one with the same SIGLA, 'BB', to reveal a change that
// ignores part of the key. 'foxtrot' is in lower case for the search tests.
void TstDataset::init()
{
    m_banco->executa("delete from CTE_SIGLAS");
    m_banco->executa("delete from MDFE_LACRES");
    for (const char* sql : {"insert into CTE_SIGLAS (COD_EMP, SIGLA, DESCRICAO) values (1, 'BB', 'BETA')",
                            "insert into CTE_SIGLAS (COD_EMP, SIGLA, DESCRICAO) values (1, 'DD', 'DELTA')",
                            "insert into CTE_SIGLAS (COD_EMP, SIGLA, DESCRICAO) values (1, 'FF', 'foxtrot')",
                            "insert into CTE_SIGLAS (COD_EMP, SIGLA, DESCRICAO) values (2, 'BB', 'OUTRA EMPRESA')"})
        m_banco->executa(sql);
}

// "SIGLA=DESCRICAO" of company 1 as stored, in key order.
QStringList TstDataset::siglas()
{
    // A separate query, independent of the Dataset, so the result shows what is in the database
    // and not what the Dataset holds in memory.
    QSqlQuery q(m_banco->dm().Conec());
    q.exec("select SIGLA, DESCRICAO from CTE_SIGLAS where COD_EMP = 1 order by SIGLA");
    QStringList linhas;
    while (q.next())
        linhas << q.value(0).toString() + u'=' + q.value(1).toString();
    return linhas;
}

// Both columns form the key by which changed and deleted rows are found. The order by SIGLA fixes
// the positions that the tests rely on: BB at 0, DD at 1 and FF at 2.
void TstDataset::abreSiglas(Dataset& ds)
{
    ds.defineConexao(m_banco->dm().Conec());
    ds.defineTabela("CTE_SIGLAS", {"COD_EMP", "SIGLA"});
    ds.abre("select * from CTE_SIGLAS where COD_EMP = ? order by SIGLA", {1});
}

void TstDataset::insereEPosta()
{
    Dataset ds;
    abreSiglas(ds);
    QCOMPARE(ds.quantidade(), 3);
    // Created after the opening, so that it records just the changes caused by the insert and the
    // post.
    QSignalSpy estados(&ds, &Dataset::estadoMudou);

    QVERIFY(ds.insere());
    QCOMPARE(ds.estado(), Estado::Inserindo);
    QVERIFY(ds.valor("SIGLA").isNull());
    ds.defineValor("COD_EMP", 1);
    ds.defineValor("SIGLA", "CC");
    ds.defineValor("DESCRICAO", "CHARLIE");
    QCOMPARE(siglas().size(), 3); // nothing written before the post
    QVERIFY(ds.posta());

    QCOMPARE(ds.estado(), Estado::Navegando);
    QCOMPARE(siglas(), (QStringList{"BB=BETA", "CC=CHARLIE", "DD=DELTA", "FF=foxtrot"}));
    QCOMPARE(ds.quantidade(), 4);
    // The posted record becomes the current one.
    QCOMPARE(ds.valor("SIGLA").toString(), QString("CC"));
    // Setting values does not change the state, so there are two signals: one for the insert and
    // one for the post.
    QCOMPARE(estados.size(), 2);
    QCOMPARE(estados[0][0].value<Estado>(), Estado::Inserindo);
    QCOMPARE(estados[1][0].value<Estado>(), Estado::Navegando);
}

void TstDataset::codigoPreenchidoPeloBancoVoltaNoRegistro()
{
    Dataset ds;
    ds.defineConexao(m_banco->dm().Conec());
    ds.defineTabela("MDFE_LACRES", {"CODIGO"});
    ds.abre("select * from MDFE_LACRES");
    QVERIFY(ds.insere());
    ds.defineValor("COD_MDFE", 7);
    ds.defineValor("NUM_LACRE", "L-1");
    QVERIFY(ds.posta());
    // The test never sets CODIGO; the database assigns it during the insert, and posta() has to
    // bring it back into the record.
    const QVariant codigo = ds.valor("CODIGO");
    QVERIFY(!codigo.isNull());
    QCOMPARE(m_banco->valor(QString("select NUM_LACRE from MDFE_LACRES where CODIGO = %1").arg(codigo.toInt())).toString(),
             QString("L-1"));
    // The row can be changed at once: its key came back from the database.
    QVERIFY(ds.edita());
    ds.defineValor("NUM_LACRE", "L-2");
    QVERIFY(ds.posta());
    QCOMPARE(m_banco->valor(QString("select NUM_LACRE from MDFE_LACRES where CODIGO = %1").arg(codigo.toInt())).toString(),
             QString("L-2"));
}

// The update must use both key columns: with SIGLA alone, 'BB' of company 2 would change as well.
void TstDataset::alteraSoALinhaDaChave()
{
    Dataset ds;
    abreSiglas(ds);
    QCOMPARE(ds.valor("SIGLA").toString(), QString("BB"));
    QVERIFY(ds.edita());
    QCOMPARE(ds.estado(), Estado::Editando);
    ds.defineValor("DESCRICAO", "BRAVO");
    QCOMPARE(ds.linha(0).value("DESCRICAO").toString(), QString("BETA")); // the list keeps the stored value
    QVERIFY(ds.posta());
    QCOMPARE(siglas(), (QStringList{"BB=BRAVO", "DD=DELTA", "FF=foxtrot"}));
    // Same SIGLA in another company: untouched.
    QCOMPARE(m_banco->valor("select DESCRICAO from CTE_SIGLAS where COD_EMP = 2").toString(), QString("OUTRA EMPRESA"));
    QCOMPARE(ds.linha(0).value("DESCRICAO").toString(), QString("BRAVO"));
}

// While the key itself is edited, the stored row must be looked up by its old value, 'DD', and
// given the new one, 'EE'. After the post the Dataset has to remember 'EE', or the second edit
// would search for a row that is gone.
void TstDataset::alteraAPropriaChave()
{
    Dataset ds;
    abreSiglas(ds);
    ds.vaiPara(1);
    QVERIFY(ds.edita());
    ds.defineValor("SIGLA", "EE");
    QVERIFY(ds.posta());
    QCOMPARE(siglas(), (QStringList{"BB=BETA", "EE=DELTA", "FF=foxtrot"}));
    // And again, now found by the new key.
    QVERIFY(ds.edita());
    ds.defineValor("DESCRICAO", "ECHO");
    QVERIFY(ds.posta());
    QCOMPARE(siglas(), (QStringList{"BB=BETA", "EE=ECHO", "FF=foxtrot"}));
}

void TstDataset::cancela_data()
{
    QTest::addColumn<bool>("inserindo");
    QTest::newRow("novo registro") << true;
    QTest::newRow("registro alterado") << false;
}

void TstDataset::cancela()
{
    QFETCH(bool, inserindo);
    Dataset ds;
    abreSiglas(ds);
    ds.vaiPara(1);
    // Both cases start from DD at position 1. A cancelled insert has to return there too, not to
    // the first or the last row.
    QVERIFY(inserindo ? ds.insere() : ds.edita());
    ds.defineValor("COD_EMP", 1);
    ds.defineValor("SIGLA", "ZZ");
    ds.defineValor("DESCRICAO", "DESCARTADO");
    ds.cancela();
    QCOMPARE(ds.estado(), Estado::Navegando);
    QCOMPARE(ds.posicao(), 1);
    QCOMPARE(ds.valor("SIGLA").toString(), QString("DD"));
    QCOMPARE(ds.valor("DESCRICAO").toString(), QString("DELTA"));
    QCOMPARE(ds.quantidade(), 3);
    QCOMPARE(siglas(), (QStringList{"BB=BETA", "DD=DELTA", "FF=foxtrot"}));
}

// Deletes the last row, then a row whose key has been retyped but not posted. In the second case
// 'XX' exists nowhere in the table, so the delete has to use the key as it was read, 'DD', which
// leaves just BB.
void TstDataset::exclui()
{
    Dataset ds;
    abreSiglas(ds);
    ds.vaiPara(2);
    QVERIFY(ds.exclui());
    QCOMPARE(siglas(), (QStringList{"BB=BETA", "DD=DELTA"}));
    QCOMPARE(ds.quantidade(), 2);
    QCOMPARE(ds.posicao(), 1); // the last row went: the new last is current
    QCOMPARE(ds.valor("SIGLA").toString(), QString("DD"));
    // Deleting a row being edited deletes the stored row, not the typed key.
    QVERIFY(ds.edita());
    ds.defineValor("SIGLA", "XX");
    QVERIFY(ds.exclui());
    QCOMPARE(ds.estado(), Estado::Navegando);
    QCOMPARE(siglas(), QStringList{"BB=BETA"});
    QCOMPARE(m_banco->valor("select count(*) from CTE_SIGLAS where COD_EMP = 2").toInt(), 1);
}

// A record not yet posted has no stored row, so exclui() drops it, answers true and leaves the
// table alone.
void TstDataset::excluirNovoSoDescarta()
{
    Dataset ds;
    abreSiglas(ds);
    QVERIFY(ds.insere());
    ds.defineValor("COD_EMP", 1);
    ds.defineValor("SIGLA", "NN");
    QVERIFY(ds.exclui());
    QCOMPARE(ds.estado(), Estado::Navegando);
    QCOMPARE(ds.quantidade(), 3);
    QCOMPARE(siglas(), (QStringList{"BB=BETA", "DD=DELTA", "FF=foxtrot"}));
}

// A refresh looks for the current record by its key, not by its position. The new AA sorts first
// and pushes DD from 1 to 2, and the Dataset has to follow it there.
void TstDataset::atualizaMantemOMesmoRegistro()
{
    Dataset ds;
    abreSiglas(ds);
    ds.vaiPara(1); // DD
    m_banco->executa("insert into CTE_SIGLAS (COD_EMP, SIGLA, DESCRICAO) values (1, 'AA', 'ALFA')");
    m_banco->executa("update CTE_SIGLAS set DESCRICAO = 'DELTA 2' where COD_EMP = 1 and SIGLA = 'DD'");
    QSignalSpy linhas(&ds, &Dataset::linhasMudaram);
    ds.atualiza();
    // One refresh gives one signal, however many rows came, went or changed.
    QCOMPARE(linhas.size(), 1);
    QCOMPARE(ds.quantidade(), 4);
    QCOMPARE(ds.posicao(), 2);
    QCOMPARE(ds.valor("DESCRICAO").toString(), QString("DELTA 2"));

    // The current row is gone: the position is kept (clamped to the list).
    ds.vaiPara(3); // FF
    m_banco->executa("delete from CTE_SIGLAS where SIGLA = 'FF'");
    ds.atualiza();
    QCOMPARE(ds.quantidade(), 3);
    // FF was at 3, but with three rows left the highest position is 2, so DD becomes current.
    QCOMPARE(ds.posicao(), 2);
}

void TstDataset::erroDoBancoMantemEdicao()
{
    Dataset ds;
    abreSiglas(ds);
    QVERIFY(ds.insere());
    ds.defineValor("COD_EMP", 1);
    ds.defineValor("SIGLA", "DD"); // duplicate key
    ds.defineValor("DESCRICAO", "REPETIDA");
    // A database error is thrown, unlike a refusal by a hook, which makes posta() return false. In
    // both cases the typed values stay in the record for correction.
    QVERIFY_THROWS_EXCEPTION(DataError, ds.posta());
    QCOMPARE(ds.estado(), Estado::Inserindo);
    QCOMPARE(ds.valor("DESCRICAO").toString(), QString("REPETIDA"));
    QCOMPARE(ds.quantidade(), 3);
    // Corrected, the same record goes through.
    ds.defineValor("SIGLA", "EE");
    QVERIFY(ds.posta());
    QCOMPARE(siglas(), (QStringList{"BB=BETA", "DD=DELTA", "EE=REPETIDA", "FF=foxtrot"}));

    // A row someone else deleted cannot be changed.
    ds.vaiPara(0);
    QVERIFY(ds.edita());
    ds.defineValor("DESCRICAO", "X");
    m_banco->executa("delete from CTE_SIGLAS where COD_EMP = 1 and SIGLA = 'BB'");
    // The update finds no row to change. That counts as an error too, otherwise the user would
    // believe that the change was stored.
    QVERIFY_THROWS_EXCEPTION(DataError, ds.posta());
    QCOMPARE(ds.estado(), Estado::Editando);
}

// A refused insert, edit or delete never leaves the browsing state. A refused post stays in
// editing, because the changed record is still waiting.
void TstDataset::ganchosPodemRecusar_data()
{
    QTest::addColumn<QString>("gancho");
    QTest::addColumn<Estado>("estadoFinal");
    QTest::newRow("antesInserir") << "antesInserir" << Estado::Navegando;
    QTest::newRow("antesEditar") << "antesEditar" << Estado::Navegando;
    QTest::newRow("antesPostar") << "antesPostar" << Estado::Editando;
    QTest::newRow("antesExcluir") << "antesExcluir" << Estado::Navegando;
}

void TstDataset::ganchosPodemRecusar()
{
    QFETCH(QString, gancho);
    QFETCH(Estado, estadoFinal);
    Dataset ds;
    abreSiglas(ds);
    int chamadas = 0;
    // Counts its calls and refuses, so the test can tell that the hook ran exactly once.
    const auto recusa = [&chamadas] {
        ++chamadas;
        return false;
    };
    // Starts as true, so the test fails unless the branch taken really receives a refusal.
    bool feito = true;
    if (gancho == "antesInserir") {
        ds.antesInserir = recusa;
        feito = ds.insere();
    } else if (gancho == "antesEditar") {
        ds.antesEditar = recusa;
        feito = ds.edita();
    } else if (gancho == "antesPostar") {
        ds.antesPostar = recusa;
        ds.aposPostar = [] { QFAIL("aposPostar after a refused post"); };
        QVERIFY(ds.edita());
        ds.defineValor("DESCRICAO", "NUNCA");
        feito = ds.posta();
    } else {
        ds.antesExcluir = recusa;
        feito = ds.exclui();
    }
    QVERIFY(!feito);
    QCOMPARE(chamadas, 1);
    QCOMPARE(ds.estado(), estadoFinal);
    QCOMPARE(siglas(), (QStringList{"BB=BETA", "DD=DELTA", "FF=foxtrot"}));
}

void TstDataset::aoNovoRegistroPreencheValores()
{
    Dataset ds;
    abreSiglas(ds);
    int aposPostar = 0;
    // The hook runs inside insere() and sets values itself, so the blank record must already be
    // current and open for input when it is called. SIGLA is left for the caller to fill in.
    ds.aoNovoRegistro = [&ds] {
        ds.defineValor("COD_EMP", 1);
        ds.defineValor("DESCRICAO", "PADRAO");
    };
    ds.aposPostar = [&aposPostar] { ++aposPostar; };
    QVERIFY(ds.insere());
    QCOMPARE(ds.valor("DESCRICAO").toString(), QString("PADRAO"));
    ds.defineValor("SIGLA", "PP");
    QVERIFY(ds.posta());
    QCOMPARE(aposPostar, 1);
    QVERIFY(siglas().contains("PP=PADRAO"));
}

// A match moves the position to the first row whose text starts with the prefix; without one the
// position stays. "FOX" finds 'foxtrot' at 2 when case is ignored and finds nothing when it
// counts.
void TstDataset::localiza_data()
{
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("prefixo");
    QTest::addColumn<bool>("ignoraCaixa");
    QTest::addColumn<bool>("achou");
    QTest::addColumn<int>("posicao");
    QTest::newRow("prefixo") << "DESCRICAO" << "DEL" << true << true << 1;
    QTest::newRow("ignora caixa") << "DESCRICAO" << "FOX" << true << true << 2;
    QTest::newRow("respeita caixa") << "DESCRICAO" << "FOX" << false << false << 0;
    QTest::newRow("sem correspondencia nao move") << "DESCRICAO" << "ZULU" << true << false << 0;
    // A number is compared by its text form. The first row already matches, so the position stays
    // at 0 although the search succeeds.
    QTest::newRow("coluna numerica") << "COD_EMP" << "1" << true << true << 0;
    // An unknown column is an ordinary miss and does not throw.
    QTest::newRow("coluna inexistente") << "NAO_EXISTE" << "A" << true << false << 0;
}

void TstDataset::localiza()
{
    QFETCH(QString, coluna);
    QFETCH(QString, prefixo);
    QFETCH(bool, ignoraCaixa);
    QFETCH(bool, achou);
    QFETCH(int, posicao);
    Dataset ds;
    abreSiglas(ds);
    QCOMPARE(ds.localiza(coluna, prefixo, ignoraCaixa), achou);
    QCOMPARE(ds.posicao(), posicao);
    // Searching moves the position but hides no rows, unlike the local filter.
    QCOMPARE(ds.quantidade(), 3);
}

// The filter works on rows already read: quantidade() and the current record follow the rows that
// pass, here DELTA alone. An empty function brings all three back without a new query.
void TstDataset::filtroLocal()
{
    Dataset ds;
    abreSiglas(ds);
    ds.defineFiltroLocal([](const QSqlRecord& r) { return r.value("DESCRICAO").toString().startsWith("D"); });
    QCOMPARE(ds.quantidade(), 1);
    QCOMPARE(ds.valor("SIGLA").toString(), QString("DD"));
    ds.defineFiltroLocal({});
    QCOMPARE(ds.quantidade(), 3);
}

void TstDataset::parametrosNuncaAlteramOComando()
{
    Dataset ds;
    abreSiglas(ds);
    QVERIFY(ds.insere());
    ds.defineValor("COD_EMP", 1);
    ds.defineValor("SIGLA", "Q'");
    ds.defineValor("DESCRICAO", "O'BRIEN'); delete from CTE_SIGLAS; --");
    QVERIFY(ds.posta());
    // Four rows from init() plus the new one; the text that looks like a command was stored as
    // plain data.
    QCOMPARE(m_banco->valor("select count(*) from CTE_SIGLAS").toInt(), 5);
    // The same text also has to work as a search parameter. Opening again replaces the earlier
    // query and its rows.
    ds.abre("select * from CTE_SIGLAS where DESCRICAO = ?", {"O'BRIEN'); delete from CTE_SIGLAS; --"});
    QCOMPARE(ds.quantidade(), 1);
    QCOMPARE(ds.valor("SIGLA").toString(), QString("Q'"));
}

void TstDataset::transacaoDoDono()
{
    // With the owner's transaction active the post joins it: nothing is
    // stored until the owner commits, and a rollback undoes it.
    Transacao& tr = m_banco->dm().TRPrinc2;
    Dataset ds;
    ds.defineTransacao(&tr);
    ds.defineTabela("CTE_SIGLAS", {"COD_EMP", "SIGLA"});
    tr.inicia();
    ds.abre("select * from CTE_SIGLAS where COD_EMP = 1 order by SIGLA");
    QVERIFY(ds.insere());
    ds.defineValor("COD_EMP", 1);
    ds.defineValor("SIGLA", "TT");
    QVERIFY(ds.posta());
    // The post must not end a transaction that it did not start.
    QVERIFY(tr.ativa());
    // siglas() reads outside this transaction, so the uncommitted row does not show.
    QCOMPARE(siglas().size(), 3);
    tr.desfaz();
    QCOMPARE(siglas().size(), 3);

    tr.inicia();
    QVERIFY(ds.insere());
    ds.defineValor("COD_EMP", 1);
    ds.defineValor("SIGLA", "TT");
    QVERIFY(ds.posta());
    tr.confirma();
    // DESCRICAO was never set; its null reads as empty text, hence nothing after the equals sign.
    QVERIFY(siglas().contains("TT="));
}

void TstDataset::transacaoPropria()
{
    // An inactive transaction: the post runs in one of its own, committed.
    Transacao& tr = m_banco->dm().TRPrinc2;
    Dataset ds;
    ds.defineTransacao(&tr);
    ds.defineTabela("CTE_SIGLAS", {"COD_EMP", "SIGLA"});
    ds.abre("select * from CTE_SIGLAS where COD_EMP = 1 order by SIGLA");
    QVERIFY(ds.edita());
    ds.defineValor("DESCRICAO", "BOLA");
    QVERIFY(ds.posta());
    // The post opened the transaction itself, so it has to close it as well; the change is then
    // visible outside.
    QVERIFY(!tr.ativa());
    QCOMPARE(siglas().first(), QString("BB=BOLA"));

    // A failure leaves no transaction behind.
    QVERIFY(ds.insere());
    ds.defineValor("COD_EMP", 1);
    // Repeats the key of a stored row, so the insert fails after the post has started its own
    // transaction, which must be rolled back before the error reaches the caller.
    ds.defineValor("SIGLA", "BB");
    QVERIFY_THROWS_EXCEPTION(DataError, ds.posta());
    QVERIFY(!tr.ativa());
}

QTEST_GUILESS_MAIN(TstDataset)
#include "tst_dataset.moc"
