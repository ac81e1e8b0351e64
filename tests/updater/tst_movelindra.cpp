// The structure updater's window on real databases: an old structure brought
// up to date, failing statements reported one by one while the rest applies,
// a database that cannot be opened, and where "SERVIDOR" leads.

#include "common/arquivoduravel.h"
#include "data/criacaobanco.h"
#include "updater/atualizaestrutura.h"
#include "updater/frmprincipal.h"
#include "tests/support/bancoteste.h"
#include "tests/support/pastasteste.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>
#include <QtTest>

namespace {

// Creates the missing folders first, so tests can name a script's full path straight away. QFAIL
// returns from this helper only: the test is marked as failed, but its caller carries on.
void grava(const QString& caminho, const QString& texto)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QString erro;
    if (!ArquivoDuravel::Gravar(caminho, texto.toUtf8(), erro))
        QFAIL(qPrintable(erro));
}

// The scripts as the build installs them beside the programs.
void copiaScriptsInstalados(const QString& pasta)
{
    const QDir origem(PastasTeste::Bin() + QStringLiteral("/SCRIPTS/ESTRUTURA"));
    for (const QString& nome : origem.entryList({ QStringLiteral("*.sql") }, QDir::Files))
        grava(QDir(pasta).filePath(QStringLiteral("SCRIPTS/ESTRUTURA/") + nome), lerArquivo(origem.filePath(nome)));
}

// Leaves the database at version 93177 with P_RNTRC still a number. The vehicle's 1234567 is what
// later shows the conversion, since the updated column must read "01234567".
void estruturaAntiga(BancoTeste& banco)
{
    banco.aplicaScript(PastasTeste::Fixtures() + QStringLiteral("/estrutura-antiga.sql"));
    banco.executa(QStringLiteral("insert into VEICULOS (COD, COD_EMP, TIPO_VEICULO, UF_LICENCIADO, P_RNTRC) "
                                 "values (1, 1, 0, 'SP', 1234567)"));
}

// What one run of the window left behind, copied out before the window is destroyed.
struct Execucao {
    QStringList mensagens; // every message box, in order
    bool concluida = false;
    bool janelaAberta = false; // still shown once the run ended
    QString situacao;
};

// Runs the window on `pasta` until its run ends, confirming each message box
// as a user would. The boxes run their own event loops, so a timer closes them.
Execucao executaJanela(const QString& pasta)
{
    Execucao r;
    TfrmPrincipal janela(pasta);
    QSignalSpy concluida(&janela, &TfrmPrincipal::concluida);
    QTimer confirma;
    // Visits the top-level widgets on each tick, because a box's own event loop keeps the code
    // below from going on until it is closed. The text is noted before the click, and each box is
    // expected to have an Ok button.
    QObject::connect(&confirma, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* caixa = qobject_cast<QMessageBox*>(w);
            if (caixa && caixa->isVisible()) {
                r.mensagens << caixa->text();
                caixa->button(QMessageBox::Ok)->click();
            }
        }
    });
    confirma.start(5);
    janela.show();
    // Being idle is not enough to stop: the signal or a message must also have been seen, so the
    // wait cannot end before the run has shown a result. A message in the middle of a run does not
    // stop it either, as emAndamento() still holds. On timeout a made-up message is added, which
    // fails the tests that expect none or an exact number.
    if (!QTest::qWaitFor([&] { return !janela.emAndamento() && (!concluida.isEmpty() || !r.mensagens.isEmpty()); },
                         120000))
        r.mensagens << QStringLiteral("<a atualização não terminou no prazo>");
    // Keeps the event loop turning for several ticks of the 5 ms timer, so a box opened right at
    // the end is noted and closed too.
    QTest::qWait(50); // the end's own message, if any
    r.concluida = !concluida.isEmpty();
    // Read before close(), which would hide the window whatever the run had done.
    r.janelaAberta = janela.isVisible();
    r.situacao = janela.findChild<QLabel*>(QStringLiteral("situacao"))->text();
    janela.close();
    return r;
}

// GravaIni takes the value before the key. An empty server with a path means the embedded engine;
// both empty means no database is configured.
void defineBanco(BancoTeste& banco, const QString& servidor, const QString& caminho)
{
    banco.dm().GravaIni(TDM::ArquivoIni, QStringLiteral("ConfiguracaoLocal"), servidor, QStringLiteral("SERVIDOR"));
    banco.dm().GravaIni(TDM::ArquivoIni, QStringLiteral("ConfiguracaoLocal"), caminho, QStringLiteral("CaminhoBanco"));
}

} // namespace

// Each test builds its own database or folder, so they can run alone and in any order.
// servidorEPorta_data supplies the rows for servidorEPorta.
class TstMovelindra : public QObject
{
    Q_OBJECT
private slots:
    void estruturaAntigaFicaAtual();
    void comandosQueFalhamSaoAvisadosEORestoAplica();
    void scriptIncompletoSeguraOsSeguintes();
    void bancoEmDiaNaoRodaScript();
    void bancoQueNaoAbreDeixaAJanela();
    void servidorEPorta_data();
    void servidorEPorta();
    void outraInstalacao();
    void servidorDeTeste();
};

// The whole path with the scripts as shipped: from the old structure to version 93180 without a
// single message.
void TstMovelindra::estruturaAntigaFicaAtual()
{
    BancoTeste banco(true);
    estruturaAntiga(banco);
    copiaScriptsInstalados(banco.pasta());
    // Makes sure the starting point really counts as old; otherwise the same check after the run
    // would prove nothing.
    QVERIFY(banco.dm().EstruturaAntiga());

    const Execucao r = executaJanela(banco.pasta());
    QVERIFY2(r.mensagens.isEmpty(), qPrintable(r.mensagens.join('\n')));
    QVERIFY(r.concluida);
    QVERIFY(!banco.dm().EstruturaAntiga()); // Obrantel no longer starts the updater
    // The number 1234567 has become eight characters of text, with a leading zero.
    QCOMPARE(banco.valor("select P_RNTRC from VEICULOS where COD = 1").toString(), QStringLiteral("01234567"));
    // Every script the program ships ran, in the order of its version.
    QCOMPARE(banco.valor("select VERSAO from VERSAO").toInt(), 93180);
    // The system table tells whether the index exists, which shows that the script's statements
    // took effect and not just its version number.
    QCOMPARE(banco.valor("select count(*) from rdb$indices where rdb$index_name = 'IDX_MDFE_NEW_LISTA'").toInt(), 1);
}

// Two statements of one script fail on tables that don't exist. Each must bring its own message,
// and the statements around them must still apply.
void TstMovelindra::comandosQueFalhamSaoAvisadosEORestoAplica()
{
    BancoTeste banco(true);
    estruturaAntiga(banco);
    const QString pasta = banco.pasta();
    grava(pasta + QStringLiteral("/SCRIPTS/ESTRUTURA/93178-1.sql"),
          QStringLiteral("CREATE TABLE T_ANTES (X INTEGER);\n"
                         "INSERT INTO TABELA_INEXISTENTE VALUES (1);\n"
                         "INSERT INTO T_ANTES VALUES (1);\n"
                         "SET TERM ^ ;\n"
                         "EXECUTE BLOCK AS BEGIN INSERT INTO T_ANTES VALUES (2); END^\n"
                         "SET TERM ; ^\n"
                         "ALTER TABLE OUTRA_INEXISTENTE ADD Y INTEGER;\n"
                         "INSERT INTO T_ANTES VALUES (3);\n"
                         "UPDATE VERSAO SET VERSAO = 93178;\n"));
    // The next version runs once this one reached its own.
    grava(pasta + QStringLiteral("/SCRIPTS/ESTRUTURA/93179-1.sql"),
          QStringLiteral("CREATE TABLE T_DEPOIS (X INTEGER);\n"));

    const Execucao r = executaJanela(pasta);
    // Two exactly, and checked first because the lines below index both entries.
    QCOMPARE(r.mensagens.size(), 2);
    QVERIFY2(r.mensagens[0].contains(QLatin1String("linha 2"))
                 && r.mensagens[0].contains(QLatin1String("TABELA_INEXISTENTE")),
             qPrintable(r.mensagens[0]));
    QVERIFY2(r.mensagens[1].contains(QLatin1String("linha 7"))
                 && r.mensagens[1].contains(QLatin1String("OUTRA_INEXISTENTE")),
             qPrintable(r.mensagens[1]));
    QVERIFY(r.mensagens[1].contains(QStringLiteral("continua com o próximo comando")));
    QVERIFY(r.concluida);
    // One value for each good INSERT: 1 after the first failure, 2 from inside the block and 3
    // after the second failure. A missing number tells which part was skipped.
    QCOMPARE(banco.valor("select list(X, ',') from (select X from T_ANTES order by X)").toString(),
             QStringLiteral("1,2,3"));
    // Stays at 93178 because the second script creates its table without touching VERSAO; the
    // table itself is the proof that it ran.
    QCOMPARE(banco.valor("select VERSAO from VERSAO").toInt(), 93178);
    QCOMPARE(banco.valor("select count(*) from rdb$relations where rdb$relation_name = 'T_DEPOIS'").toInt(), 1);
}

void TstMovelindra::scriptIncompletoSeguraOsSeguintes()
{
    // 93178 left short of its version: 93179 builds on it and would raise the
    // version past it for good, so it waits for the next run.
    BancoTeste banco(true);
    estruturaAntiga(banco);
    // Its only statement succeeds, yet VERSAO is not raised, so the script counts as incomplete
    // without any error.
    grava(banco.pasta() + QStringLiteral("/SCRIPTS/ESTRUTURA/93178-1.sql"),
          QStringLiteral("CREATE TABLE T_ANTES (X INTEGER);\n"));
    grava(banco.pasta() + QStringLiteral("/SCRIPTS/ESTRUTURA/93179-1.sql"),
          QStringLiteral("CREATE TABLE T_DEPOIS (X INTEGER);\nUPDATE VERSAO SET VERSAO = 93179;\n"));
    const Execucao r = executaJanela(banco.pasta());
    QVERIFY(r.concluida);
    // The first script's table is there, the second's is not, and the version is still the old
    // 93177. Together they tell a held-back script from a run that did nothing.
    QCOMPARE(banco.valor("select count(*) from rdb$relations where rdb$relation_name = 'T_ANTES'").toInt(), 1);
    QCOMPARE(banco.valor("select count(*) from rdb$relations where rdb$relation_name = 'T_DEPOIS'").toInt(), 0);
    QCOMPARE(banco.valor("select VERSAO from VERSAO").toInt(), 93177);
}

void TstMovelindra::bancoEmDiaNaoRodaScript()
{
    // A script of an older version than the database's never runs (this one
    // would fail); newer ones do. No database configured: nothing is opened.
    // Each run ends by itself.
    struct Caso {
        // The name labels a failure, versao is set before the run, configurado tells whether the
        // ini names a database, and versaoFinal is what must be found afterwards.
        const char* nome;
        int versao;
        bool configurado;
        int versaoFinal;
    };
    // At 93180 nothing is left to run; at 93179 only the newer script is due. In the third case
    // 93177 is older than the scripts, so they would be due if the database were opened: only the
    // empty configuration keeps the version where it is.
    for (const Caso& caso : { Caso { "em dia", 93180, true, 93180 }, Caso { "93179", 93179, true, 93180 },
                              Caso { "sem banco", 93177, false, 93177 } }) {
        BancoTeste banco(true);
        copiaScriptsInstalados(banco.pasta());
        // A trap that shows itself twice if it runs: the bad INSERT brings up a message, and the
        // UPDATE sets the version to 1.
        grava(banco.pasta() + QStringLiteral("/SCRIPTS/ESTRUTURA/93178-2.sql"),
              QStringLiteral("INSERT INTO TABELA_INEXISTENTE VALUES (1);\nUPDATE VERSAO SET VERSAO = 1;\n"));
        // A new database already has this index, so it is dropped to give the newer script
        // something to create.
        if (caso.versao == 93179)
            banco.executa(QStringLiteral("drop index IDX_MDFE_NEW_LISTA"));
        banco.executa(QStringLiteral("update VERSAO set VERSAO = %1").arg(caso.versao));
        // Clears only the settings the window reads. The test's own connection stays open and can
        // still query the database below.
        if (!caso.configurado)
            defineBanco(banco, {}, {});
        const Execucao r = executaJanela(banco.pasta());
        QVERIFY2(r.mensagens.isEmpty(), qPrintable(caso.nome + (u'\n' + r.mensagens.join('\n'))));
        QVERIFY2(r.concluida, caso.nome);
        QCOMPARE(banco.valor("select VERSAO from VERSAO").toInt(), caso.versaoFinal);
        // Dropped for "93179", made again by 93180-1.sql.
        QCOMPARE(banco.valor("select count(*) from rdb$indices where rdb$index_name = 'IDX_MDFE_NEW_LISTA'").toInt(),
                 1);
    }
}

// The configured path names a file that was never created. The run must give one message with that
// file name, leave concluida unsent and keep the window on screen.
void TstMovelindra::bancoQueNaoAbreDeixaAJanela()
{
    BancoTeste banco(false);
    copiaScriptsInstalados(banco.pasta());
    defineBanco(banco, {}, QDir(banco.pasta()).filePath(QStringLiteral("nao-existe.fdb")));

    const Execucao r = executaJanela(banco.pasta());
    // Without the signal, it is this message that lets executaJanela stop waiting.
    QCOMPARE(r.mensagens.size(), 1);
    QVERIFY2(r.mensagens[0].contains(QLatin1String("nao-existe.fdb"))
                 && r.mensagens[0].contains(QLatin1String("abra o programa de novo")),
             qPrintable(r.mensagens[0]));
    QVERIFY(!r.concluida);
    QVERIFY(r.janelaAberta); // until the user closes it
    QCOMPARE(r.situacao, QStringLiteral("A atualização da estrutura não foi concluída."));
}

// Columns are the ini value, the host and port expected from it, and the full database name. A
// missing port becomes 3050, only the first slash separates ("srv/3051/x" gives port "3051/x"),
// and an empty server leaves the bare path, without the port, as the embedded engine takes it.
void TstMovelindra::servidorEPorta_data()
{
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("porta");
    QTest::addColumn<QString>("banco");
    QTest::newRow("host/porta") << "srv/3051"
                                << "srv"
                                << "3051"
                                << "srv/3051:/dados/obrantel.fdb";
    QTest::newRow("so host") << "192.168.0.10"
                             << "192.168.0.10"
                             << "3050"
                             << "192.168.0.10/3050:/dados/obrantel.fdb";
    QTest::newRow("primeira barra") << "srv/3051/x"
                                    << "srv"
                                    << "3051/x"
                                    << "srv/3051/x:/dados/obrantel.fdb";
    QTest::newRow("embarcado") << ""
                               << ""
                               << "3050"
                               << "/dados/obrantel.fdb";
}

// Checks the split by itself first, then the same value written to the ini and read back, so a
// failure shows which of the two went wrong.
void TstMovelindra::servidorEPorta()
{
    QFETCH(QString, servidor);
    QFETCH(QString, host);
    QFETCH(QString, porta);
    QFETCH(QString, banco);
    const EnderecoServidor e = separaServidor(servidor);
    QCOMPARE(e.host, host);
    QCOMPARE(e.porta, porta);

    QTemporaryDir pasta;
    const TDM dm(pasta.path());
    dm.GravaIni(TDM::ArquivoIni, QStringLiteral("ConfiguracaoLocal"), servidor, QStringLiteral("SERVIDOR"));
    dm.GravaIni(TDM::ArquivoIni, QStringLiteral("ConfiguracaoLocal"), QStringLiteral("/dados/obrantel.fdb"),
                QStringLiteral("CaminhoBanco"));
    // Only the composed name is compared; no file exists at that path.
    const AtualizaEstrutura atualizacao(leConfiguracao(pasta.path()), {});
    QCOMPARE(atualizacao.conexaoPrincipal().nomeBanco(), banco);
}

// Adds the conditions one at a time and checks after each step: an empty caminhoBanco means that
// the other installation is left alone.
void TstMovelindra::outraInstalacao()
{
    // Only with a server in "config.ini" and the database file on this machine.
    QTemporaryDir pasta;
    const QString outra = QDir(pasta.path()).filePath(QStringLiteral("MDFe"));
    const TDM dm(pasta.path());
    dm.GravaIni(TDM::ArquivoIni, QStringLiteral("Movelindra"), outra, QStringLiteral("PastaMDFe"));
    // Reads the configuration afresh on each call, so each change to the ini files counts in the
    // next check.
    const auto conexao = [&] { return AtualizaEstrutura(leConfiguracao(pasta.path()), {}).conexaoOutraInstalacao(); };
    const QString config = QStringLiteral("config.ini");

    QVERIFY(conexao().caminhoBanco.isEmpty()); // no config.ini
    dm.GravaIni(config, QStringLiteral("CONFIGURACAO"), QStringLiteral("srv"), QStringLiteral("SERVIDOR"));
    dm.GravaIni(config, QStringLiteral("CONFIGURACAO"), QStringLiteral("3055"), QStringLiteral("PORTA"));
    QVERIFY(conexao().caminhoBanco.isEmpty()); // no database file
    // One byte is enough here: the file has to exist, not to be a real database.
    grava(outra + QStringLiteral("/Database/BANCO.FDB"), QStringLiteral("x"));
    // Server and port come from separate keys here, and are joined into the same "host/port:path"
    // form as the main connection.
    QCOMPARE(conexao().stringConexao(),
             QStringLiteral("srv/3055:") + QDir::toNativeSeparators(outra + QStringLiteral("/Database/BANCO.FDB")));
    // The database file is still there, so the result can only change because of the missing
    // server.
    dm.GravaIni(config, QStringLiteral("CONFIGURACAO"), QString(), QStringLiteral("SERVIDOR"));
    QVERIFY(conexao().caminhoBanco.isEmpty()); // no server
}

void TstMovelindra::servidorDeTeste()
{
    // On the server scripts/test starts: "SERVIDOR" with its "/port", and the
    // other installation's database, updated by its own script.
    const QString servidor = qEnvironmentVariable("OBRANTEL_TEST_FB_SERVER");
    if (servidor.isEmpty())
        QSKIP("Sem servidor Firebird de teste (scripts/test inicia um e define OBRANTEL_TEST_FB_SERVER)");
    const EnderecoServidor endereco = separaServidor(servidor);
    // A fresh id in both database names keeps runs that share the server from meeting each other's
    // files.
    const QString id = QUuid::createUuid().toString(QUuid::Id128);

    const ConexaoBanco principal = conexaoServidorTeste(QStringLiteral("movelindra-%1.fdb").arg(id));
    CriacaoBanco::criaBanco(principal, true);
    QTemporaryDir pasta;
    TDM dm(pasta.path());
    // The window builds its connection from the ini alone, so the server's password has to be
    // there as well as in `principal`.
    dm.GravaIni(TDM::ArquivoIni, QStringLiteral("Seguranca"), principal.senha, QStringLiteral("SenhaSYSDBA"));
    dm.abreConexoes(principal);
    {
        QSqlQuery q(dm.Conec());
        // Turns the new database back into the old structure: P_RNTRC becomes a number again and
        // the version goes down to 93177, which makes the shipped scripts due.
        for (const char* sql : { "ALTER TABLE VEICULOS DROP P_RNTRC", "ALTER TABLE VEICULOS ADD P_RNTRC INTEGER",
                                 "UPDATE VERSAO SET VERSAO = 93177" })
            QVERIFY2(q.exec(QString::fromLatin1(sql)), sql);
    }
    // Host and port go into one value here, while the other installation below gets them under two
    // keys; both forms are tested in one run.
    dm.GravaIni(TDM::ArquivoIni, QStringLiteral("ConfiguracaoLocal"), endereco.host + u'/' + endereco.porta,
                QStringLiteral("SERVIDOR"));
    dm.GravaIni(TDM::ArquivoIni, QStringLiteral("ConfiguracaoLocal"), principal.caminhoBanco,
                QStringLiteral("CaminhoBanco"));
    copiaScriptsInstalados(pasta.path());

    const QString outra = QDir(qEnvironmentVariable("OBRANTEL_TEST_FB_DIR")).filePath(QStringLiteral("MDFe-") + id);
    // The folder has to exist before the server is asked to create a database file in it.
    QVERIFY(QDir().mkpath(outra + QStringLiteral("/Database")));
    // Same server and login as the main database; only the path differs.
    ConexaoBanco bancoOutra = principal;
    bancoOutra.caminhoBanco = outra + QStringLiteral("/Database/BANCO.FDB");
    CriacaoBanco::criaArquivo(bancoOutra);
    {
        // The inner scope destroys the query before its connection is closed, as Qt requires
        // before a named connection can be removed.
        QSqlQuery q(abreConexao(QStringLiteral("outra"), bancoOutra));
        // This database keeps its version in VER_VERSAO, not in VERSAO as the main one does. It
        // starts at 56, so 57.sql is the next script due.
        QVERIFY(q.exec("CREATE TABLE VERSAO (VER_VERSAO NUMERIC(9, 2))"));
        QVERIFY(q.exec("INSERT INTO VERSAO VALUES (56)"));
    }
    fechaConexao(QStringLiteral("outra"));
    // This script lies directly in the installation's folder, not under SCRIPTS/ESTRUTURA.
    grava(outra + QStringLiteral("/57.sql"),
          QStringLiteral("CREATE TABLE NOVA_57 (X INTEGER);\nUPDATE VERSAO SET VER_VERSAO = 57;\n"));
    dm.GravaIni(TDM::ArquivoIni, QStringLiteral("Movelindra"), outra, QStringLiteral("PastaMDFe"));
    dm.GravaIni(QStringLiteral("config.ini"), QStringLiteral("CONFIGURACAO"), endereco.host,
                QStringLiteral("SERVIDOR"));
    dm.GravaIni(QStringLiteral("config.ini"), QStringLiteral("CONFIGURACAO"), endereco.porta, QStringLiteral("PORTA"));

    const Execucao r = executaJanela(pasta.path());
    QVERIFY2(r.mensagens.isEmpty(), qPrintable(r.mensagens.join('\n')));
    QVERIFY(r.concluida);
    QVERIFY(!dm.EstruturaAntiga());
    // The test's own connection has been open since before the run and must now see the updated
    // version.
    QSqlQuery q(dm.Conec());
    QVERIFY(q.exec("select VERSAO from VERSAO") && q.next());
    QCOMPARE(q.value(0).toInt(), 93180);

    // Declared outside the block so that the comparison comes after the connection is closed; a
    // mismatch then leaves no named connection behind.
    QVariantList lido;
    {
        QSqlQuery qo(abreConexao(QStringLiteral("outra"), bancoOutra));
        QVERIFY(qo.exec("select VER_VERSAO, (select count(*) from rdb$relations where rdb$relation_name = 'NOVA_57') "
                        "from VERSAO")
                && qo.next());
        // Version and table count together: {57, 1} means that both statements of 57.sql took
        // effect.
        lido = { qo.value(0).toInt(), qo.value(1).toInt() };
    }
    fechaConexao(QStringLiteral("outra"));
    QCOMPARE(lido, (QVariantList { 57, 1 }));
}

// The window and its message boxes need a QApplication, which the guiless variant of this macro
// would not create.
QTEST_MAIN(TstMovelindra)
#include "tst_movelindra.moc"
