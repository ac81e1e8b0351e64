// The database backup's rules without the window: names, the phase texts of
// the server's verbose output, the archive of one backup and its extraction,
// and the server's backup and restore services on the embedded engine and
// on the Firebird server that scripts/test starts.

#include "backup/backupbanco.h"
#include "backup/servicobanco.h"
#include "common/arquivoduravel.h"
#include "data/criacaobanco.h"
#include "data/dataerror.h"
#include "data/execucaosql.h"
#include "tests/backup/zipteste.h"
#include "tests/support/bancoteste.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using BackupBanco::TradutorFases;

// Covers the backup in three layers: rules that work on text alone (dated names, phase texts), the
// archive with its extraction on temporary folders, and the backup and restore services on a real
// engine. The last layer runs one shared cycle, ciclo, first on the embedded engine and then on a
// server, and feeds the engine's own output to the same TradutorFases that the text tests check
// with fixed lines.
class TstBackupBanco : public QObject
{
    Q_OBJECT
private slots:
    void nomesDatados();
    void dataHoraDoNome_data();
    void dataHoraDoNome();
    void fasesDoBackup();
    void compactaSoOArquivoDaExecucao();
    void extracaoRecusaEntradaQueSaiDaPasta_data();
    void extracaoRecusaEntradaQueSaiDaPasta();
    void backupERestauracaoEmbutidos();
    void backupERestauracaoNoServidor();
    void falhaDoServicoTrazOMotivo();

private:
    // Kept out of the slots because it takes arguments, and QtTest runs only slots. A failed check
    // inside it returns from ciclo alone, so the calling test still goes on to its own clean-up.
    void ciclo(TDM& dm, const ConexaoBanco& conexao, const QString& pastaBackup);
};

void TstBackupBanco::nomesDatados()
{
    // The seconds are cut off, not rounded: 14:05:59 becomes 1405 in both names, and reading the
    // name back gives 14:05.
    const QDateTime quando(QDate(2024, 3, 3), QTime(14, 5, 59));
    QCOMPARE(BackupBanco::ArquivoBackup("/bk", quando), QStringLiteral("/bk/ZubraBKP_03032024_1405.bck"));
    QCOMPARE(BackupBanco::ArquivoCompactado("/bk", quando), QStringLiteral("/bk/BackupZUBRA_03032024_1405.dts"));
    QDate data;
    QTime hora;
    // DataHoraDoNome is given the bare file name, so the folder is stripped first. Only the
    // archive's name is read back here, not that of the backup file inside it.
    QVERIFY(
        BackupBanco::DataHoraDoNome(QFileInfo(BackupBanco::ArquivoCompactado("/bk", quando)).fileName(), data, hora));
    QCOMPARE(data, quando.date());
    QCOMPARE(hora, QTime(14, 5));
}

void TstBackupBanco::dataHoraDoNome_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QTime>("hora");
    // The digits are day, month, year and then hour and minute: 31122023_2359 is 31 December 2023
    // at 23:59.
    QTest::newRow("pasta padrão") << "BackupZUBRA_31122023_2359.dts" << true << QDate(2023, 12, 31) << QTime(23, 59);
    QTest::newRow("sem data") << "copia.dts" << false << QDate() << QTime();
    QTest::newRow("só a data") << "BackupZUBRA_31122023.dts" << false << QDate() << QTime();
    // The shape is right, with eight digits and then four, yet day 32 does not exist. Counting
    // digits is not enough; the values must form a real date, and in the next row a real time.
    QTest::newRow("dia impossível") << "BackupZUBRA_32012024_1000.dts" << false << QDate() << QTime();
    QTest::newRow("hora impossível") << "BackupZUBRA_01012024_2500.dts" << false << QDate() << QTime();
    QTest::newRow("letras") << "BackupZUBRA_abcdefgh_ijkl.dts" << false << QDate() << QTime();
}

void TstBackupBanco::dataHoraDoNome()
{
    QFETCH(QString, nome);
    QFETCH(bool, valido);
    QFETCH(QDate, data);
    QFETCH(QTime, hora);
    QDate lida;
    QTime lidaHora;
    QCOMPARE(BackupBanco::DataHoraDoNome(nome, lida, lidaHora), valido);
    // The two outputs are compared only for an accepted name. What they hold after a refusal is
    // not specified here, so callers must check the result first.
    if (valido) {
        QCOMPARE(lida, data);
        QCOMPARE(lidaHora, hora);
    }
}

void TstBackupBanco::fasesDoBackup()
{
    // The lines of a real verbose backup that carry a phase, with others between.
    const QStringList linhas = { "gbak:readied database /x.fdb for backup",
                                 "gbak:creating file /x.bck",
                                 "gbak:starting transaction",
                                 "gbak:database /x.fdb has a page size of 8192 bytes.",
                                 "gbak:writing domains",
                                 "gbak:writing domain RDB$1",
                                 "gbak:writing shadow files",
                                 "gbak:writing tables",
                                 "gbak:writing table EMPRESA",
                                 "gbak:writing column COD_EMP",
                                 "gbak:writing functions",
                                 "gbak:writing types",
                                 "gbak:writing filters",
                                 "gbak:writing id generators",
                                 "gbak:writing generator GEN_TEMP_BACKUPS_ID",
                                 "gbak:writing stored procedures",
                                 "gbak:writing exceptions",
                                 "gbak:writing Character Sets",
                                 "gbak:writing Collations",
                                 "gbak:writing data for table EMPRESA",
                                 "gbak:   1 records written",
                                 "gbak:writing index PK_EMPRESA",
                                 "gbak:writing triggers",
                                 "gbak:writing trigger TEMP_BACKUPS_BI",
                                 "gbak:writing trigger messages",
                                 "gbak:writing table constraints",
                                 "gbak:writing referential constraints",
                                 "gbak:writing check constraints",
                                 "gbak:writing SQL roles",
                                 "gbak:writing names mapping",
                                 "gbak:closing file, committing, and finishing. 1 bytes" };
    // The translator remembers which phases it has already announced, so one object must follow
    // the whole output of a backup, and reinicia is needed before another one.
    TradutorFases tradutor;
    QStringList textos;
    int avancos = 0;
    // A line can yield no phase, one or several, hence the inner loop. Domains may repeat, yet
    // their text is expected once, so the detail line "writing domain RDB$1" must not match the
    // plural "writing domains".
    for (const QString& linha : linhas)
        for (const TradutorFases::Fase& f : tradutor.traduz(linha)) {
            textos << f.texto;
            // A phase can change the text without moving the bar. Of the 18 texts expected below,
            // one does not advance, so this count ends at 17 and the start step brings the total
            // to 18.
            avancos += f.avanca ? 1 : 0;
        }
    const QStringList esperado
        = { "Domínios...",    "Arquivos Ocultos...", "Tabelas...",       "Funções...",   "Tipos...",
            "Filtros...",     "Geradores...",        "Procedimentos...", "Exceções...",  "Tipo de Caracteres...",
            "Collations...",  "Registros...",        "Gatilhos...",      "Mensagens...", "Chaves...",
            "Referências...", "Verificações...",     "Páginas..." };
    QCOMPARE(textos, esperado);
    // One start step, then one per phase except the collations: the bar's 17 steps.
    QCOMPARE(1 + avancos, 18);

    // Once-only phases stay single; the domains and the indexes repeat.
    QVERIFY(tradutor.traduz("gbak:writing tables").isEmpty());
    // The collations line yields two phases the first time, and neither may come back on a second
    // one.
    QVERIFY(tradutor.traduz("gbak:writing Collations").isEmpty());
    QCOMPARE(tradutor.traduz("gbak:writing domains").size(), 1);
    QCOMPARE(tradutor.traduz("gbak:creating indexes").size(), 1);
    QCOMPARE(tradutor.traduz("gbak:creating indexes").size(), 1);
    // Several texts on one line; the match is case-sensitive.
    tradutor.reinicia();
    // Tables were already announced above, so this line gives two phases only because reinicia
    // cleared the memory.
    QCOMPARE(tradutor.traduz("started transaction; writing tables").size(), 2);
    QVERIFY(tradutor.traduz("WRITING TRIGGERS").isEmpty());
    // Firebird 3 spells these two in lower case.
    tradutor.reinicia();
    QCOMPARE(tradutor.traduz("gbak:writing character sets").first().texto, QStringLiteral("Tipo de Caracteres..."));
    const auto colacoes = tradutor.traduz("gbak:writing collations");
    // The first phase only shows its text and the second moves the bar, which accounts for the one
    // text without a step in the full sequence.
    QCOMPARE(colacoes.size(), 2);
    QVERIFY(!colacoes[0].avanca && colacoes[1].avanca);
}

void TstBackupBanco::compactaSoOArquivoDaExecucao()
{
    QTemporaryDir pasta;
    const QString bck = pasta.filePath("ZubraBKP_01012024_1000.bck");
    // Every seventh byte is overwritten with a value from 0 to 250, so the content has zero bytes
    // and bytes above 127. Any handling as text, or a stop at the first zero, would show up when
    // the bytes are compared.
    QByteArray conteudo(300000, 'z');
    for (int i = 0; i < conteudo.size(); i += 7)
        conteudo[i] = char(i % 251);
    QString erro;
    QVERIFY(ArquivoDuravel::Gravar(bck, conteudo, erro));
    // A file of the user in the same folder. It must neither enter the archive nor disappear from
    // the folder, which the two listings below check.
    QVERIFY(ArquivoDuravel::Gravar(pasta.filePath("planilha.xls"), "do usuário", erro));
    const QString dts = pasta.filePath("BackupZUBRA_01012024_1000.dts");

    QVERIFY2(BackupBanco::Compacta(bck, dts, erro), qPrintable(erro));
    // Only the named file, under its bare name; no temporary file stays.
    QTemporaryDir saida;
    QStringList extraidos;
    QVERIFY2(BackupBanco::Extrai(dts, saida.path(), extraidos, erro), qPrintable(erro));
    // Extrai reports full paths in the target folder, and a single entry proves that the
    // spreadsheet was left out.
    QCOMPARE(extraidos, QStringList { saida.filePath("ZubraBKP_01012024_1000.bck") });
    QCOMPARE(lerArquivo(extraidos.first()).toLatin1().size(), conteudo.size());
    // Read again as raw bytes, because the helper used in the size check goes through a QString.
    QFile lido(extraidos.first());
    QVERIFY(lido.open(QIODevice::ReadOnly));
    QCOMPARE(lido.readAll(), conteudo);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also be
    // noticed. QDir sorts by name without regard to case, which puts the spreadsheet between the
    // two backup names.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList { "BackupZUBRA_01012024_1000.dts", "planilha.xls", "ZubraBKP_01012024_1000.bck" }));

    // An archive already there is never replaced.
    const QByteArray antes = lerArquivo(dts).toLatin1();
    // A refusal must leave the existing archive byte for byte as it was, so its content is taken
    // before the call and compared afterwards.
    QVERIFY(!BackupBanco::Compacta(bck, dts, erro));
    QVERIFY2(erro.contains("BackupZUBRA_01012024_1000.dts") && erro.contains("já existe"), qPrintable(erro));
    QCOMPARE(lerArquivo(dts).toLatin1(), antes);
    // A backup file this station cannot read is named.
    QVERIFY(!BackupBanco::Compacta(pasta.filePath("falta.bck"), pasta.filePath("outro.dts"), erro));
    QVERIFY2(erro.contains("falta.bck"), qPrintable(erro));
    // When the source cannot be read, no empty or half-written archive may stay behind under the
    // final name.
    QVERIFY(!QFileInfo::exists(pasta.filePath("outro.dts")));
}

// These entry names all lead out of the target folder in a different way, and each must be refused
// on any platform, even where a backslash or a drive letter has no special meaning.
void TstBackupBanco::extracaoRecusaEntradaQueSaiDaPasta_data()
{
    QTest::addColumn<QByteArray>("nome");
    QTest::newRow("pai") << QByteArray("../x");
    // Goes one folder down and then two up, so it ends one level above the target although it does
    // not begin with the parent folder.
    QTest::newRow("pai no meio") << QByteArray("a/../../x");
    QTest::newRow("barra invertida") << QByteArray("..\\x");
    QTest::newRow("absoluto") << QByteArray("/tmp/x");
    QTest::newRow("unidade") << QByteArray("C:/x");
}

void TstBackupBanco::extracaoRecusaEntradaQueSaiDaPasta()
{
    QFETCH(QByteArray, nome);
    QTemporaryDir raiz;
    const QString dts = raiz.filePath("BackupZUBRA_01012024_1000.dts");
    // A harmless entry first: nothing at all is written from a hostile archive.
    QVERIFY(GravaZipTeste(dts, { { "ZubraBKP_01012024_1000.bck", "dados" }, { nome, "fora" } }));
    // The target sits one level below the temporary root, so "../x" and "a/../../x" would both
    // land at x in that root, the place checked at the end.
    QVERIFY(QDir(raiz.path()).mkdir("alvo"));
    const QString alvo = raiz.filePath("alvo");
    QStringList extraidos;
    QString erro;
    // The names have to be checked before the first entry is written. Checking them one at a time
    // during extraction would leave the harmless backup file in the folder and in the list.
    QVERIFY(!BackupBanco::Extrai(dts, alvo, extraidos, erro));
    QVERIFY2(erro.contains(QString::fromUtf8(nome)) && erro.contains("sairia da pasta"), qPrintable(erro));
    QVERIFY(extraidos.isEmpty());
    QVERIFY(QDir(alvo).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QVERIFY(!QFileInfo::exists(raiz.filePath("x")));
}

// Backs up, changes the data, restores, and finds the data of the backup.
void TstBackupBanco::ciclo(TDM& dm, const ConexaoBanco& conexao, const QString& pastaBackup)
{
    // Leaves two marks for the backup to carry: a changed field in the company with code 1, which
    // must already exist, and a new row in TEMP_BACKUPS, which must be empty beforehand because
    // the end of the cycle expects exactly one row.
    ExecutaSql(dm.Conec(), "update EMPRESA set RAZAO_EMP = 'ANTES DO BACKUP' where COD_EMP = 1");
    ExecutaSql(dm.Conec(), "insert into TEMP_BACKUPS (ARQ) values ('linha do backup')");
    // The unique name keeps runs apart when the folder is shared. The folder must be reachable by
    // the engine, which writes the backup, and by this process, which checks its size and removes
    // it.
    const QString bck = QDir(pastaBackup).filePath(QUuid::createUuid().toString(QUuid::Id128) + ".bck");
    QStringList linhas;
    dm.fechaConexoes();
    ServicoBanco::Backup(conexao, bck, [&](const QString& l) { linhas << l; });
    QVERIFY(QFileInfo(bck).size() > 0);
    TradutorFases tradutor;
    QStringList fases;
    for (const QString& l : std::as_const(linhas))
        for (const auto& f : tradutor.traduz(l))
            fases << f.texto;
    // Here the lines come from the engine in use rather than from a fixed list, so a version that
    // words its phases differently from what the translator recognises is caught.
    for (const char* fase : { "Domínios...", "Tipo de Caracteres...", "Tabelas...", "Geradores...", "Registros...",
                              "Gatilhos...", "Chaves..." })
        QVERIFY2(fases.contains(QString::fromUtf8(fase)), qPrintable(fases.join(" ")));

    dm.abreConexoes(conexao);
    // Both marks are spoiled after the backup, one by an update and one by a delete. Finding them
    // again can only be the work of the restore.
    ExecutaSql(dm.Conec(), "update EMPRESA set RAZAO_EMP = 'DEPOIS DO BACKUP' where COD_EMP = 1");
    ExecutaSql(dm.Conec(), "delete from TEMP_BACKUPS");
    // The restore replaces the database, and Firebird needs it free of other connections for that,
    // so dm lets go first and connects again only afterwards.
    dm.fechaConexoes();

    QStringList linhasRestauracao;
    ServicoBanco::Restaura(conexao, bck, [&](const QString& l) { linhasRestauracao << l; });
    QVERIFY(linhasRestauracao.join('\n').contains("creating indexes"));
    dm.abreConexoes(conexao);
    QCOMPARE(dm.RetornaStringTabela("RAZAO_EMP", "EMPRESA", "COD_EMP", 1), QStringLiteral("ANTES DO BACKUP"));
    // Exactly one row must come back: none would mean lost data, and two would mean that the
    // restore added to the old content. The query is local, so it is gone before the caller closes
    // the connections.
    QSqlQuery q = ExecutaSql(dm.Conec(), "select ARQ from TEMP_BACKUPS");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("linha do backup"));
    QVERIFY(!q.next());
    // The folder may be one that no temporary directory object cleans up, as in the server test,
    // so the backup is removed by hand.
    QFile::remove(bck);
}

void TstBackupBanco::backupERestauracaoEmbutidos()
{
    BancoTeste banco(true);
    QTemporaryDir pasta;
    ConexaoBanco conexao = banco.dm().conexaoConfigurada();
    // An empty server name selects the embedded engine, and the service manager is then addressed
    // without a host.
    QVERIFY(conexao.servidor.isEmpty());
    QCOMPARE(ServicoBanco::Gerenciador(conexao.servidor), QStringLiteral("service_mgr"));
    ciclo(banco.dm(), conexao, pasta.path());
}

void TstBackupBanco::backupERestauracaoNoServidor()
{
    // An unset or empty variable skips the test instead of failing it, so the suite can also run
    // without a server.
    if (qEnvironmentVariableIsEmpty("OBRANTEL_TEST_FB_SERVER"))
        QSKIP("Sem servidor Firebird de teste (scripts/test inicia um e define OBRANTEL_TEST_FB_SERVER)");
    // A new database name for each run, so that runs on the same server do not collide.
    const ConexaoBanco conexao
        = conexaoServidorTeste(QStringLiteral("backup-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    // With a server, its name goes in front of the service manager, separated by a colon.
    QCOMPARE(ServicoBanco::Gerenciador(conexao.servidor), conexao.servidor + ":service_mgr");
    // The cycle relies on what is created here: without a company with code 1 its updates would
    // touch no row and the final comparison would fail.
    CriacaoBanco::criaBanco(conexao, true);
    TDM dm(QDir::tempPath());
    dm.abreConexoes(conexao);
    ciclo(dm, conexao, qEnvironmentVariable("OBRANTEL_TEST_FB_DIR"));
    // The connection is closed before the file is deleted. The path is used directly on the local
    // disk, so the server has to run on this machine.
    dm.fechaConexoes();
    QFile::remove(conexao.caminhoBanco);
}

void TstBackupBanco::falhaDoServicoTrazOMotivo()
{
    QTemporaryDir pasta;
    ConexaoBanco conexao;
    // The path lies in a temporary folder that has just been created, so the database cannot exist
    // there.
    conexao.caminhoBanco = pasta.filePath("nao-existe.fdb");
    // A recognisable password, so that the last check can tell whether it found its way into the
    // error text.
    conexao.senha = QStringLiteral("Segredo#123");
    try {
        ServicoBanco::Backup(conexao, pasta.filePath("x.bck"), {});
        QFAIL("o backup de um banco inexistente foi aceito");
    } catch (const DataError& e) {
        // The server's own reason, after what failed.
        QVERIFY2(e.mensagem().contains("nao-existe.fdb") && e.mensagem().contains("I/O error"),
                 qPrintable(e.mensagem()));
        QVERIFY(!e.mensagem().contains("Segredo#123"));
    }
}

QTEST_GUILESS_MAIN(TstBackupBanco)
#include "tst_backupbanco.moc"
