// The structure check and the updater scripts "93178-1.sql", "93179-1.sql" and "93180-1.sql"
// (as installed beside the programs) on databases of the structures before them.

#include "tests/support/bancoteste.h"
#include "tests/support/pastasteste.h"
#include "data/dataerror.h"
#include "data/scriptrunner.h"

#include <QSqlQuery>
#include <QDir>
#include <QtTest>

namespace {

// These three paths are built during static initialisation, before QTEST_GUILESS_MAIN creates the
// application object, so PastasTeste::Bin() has to work without one. Each script, when it
// succeeds, leaves VERSAO at the number its file name starts with.
const QString ScriptAtualizacao = PastasTeste::Bin() + QStringLiteral("/SCRIPTS/ESTRUTURA/93178-1.sql");
const QString ScriptNumeracao = PastasTeste::Bin() + QStringLiteral("/SCRIPTS/ESTRUTURA/93179-1.sql");
const QString ScriptListaMDFe = PastasTeste::Bin() + QStringLiteral("/SCRIPTS/ESTRUTURA/93180-1.sql");

// Each entry goes into the SQL text unquoted, so "NULL" stores a real null and "0" the number
// zero. COD counts from 1 in list order, which lets a test sort by COD or correct the second
// vehicle with COD = 2.
std::unique_ptr<BancoTeste> bancoAntigo(const QStringList& rntrcs)
{
    // The database starts at the structure the program expects, as versaoDoPrograma checks; the
    // fixture script then puts it back to 93177, where P_RNTRC is still an integer.
    auto banco = std::make_unique<BancoTeste>(false);
    banco->aplicaScript(PastasTeste::Fixtures() + QStringLiteral("/estrutura-antiga.sql"));
    int cod = 0;
    for (const QString& rntrc : rntrcs)
        banco->executa(QStringLiteral("insert into VEICULOS (COD, COD_EMP, TIPO_VEICULO, UF_LICENCIADO, P_RNTRC) "
                                      "values (%1, 1, 0, 'SP', %2)").arg(++cod).arg(rntrc));
    return banco;
}

// An empty result means that every statement ran. The script goes through the database's own
// connection, and its failures come back as text rather than as an exception, so a test can look
// at the state a failed run leaves.
QStringList errosDoScript(BancoTeste& banco, const QString& script = ScriptAtualizacao)
{
    QStringList erros;
    ScriptRunner::executa(banco.dm().Conec(), lerArquivo(script),
                          [&](const ComandoScript& c, const QString& erro) {
                              // The line number is filled in first and the message last, so a
                              // percent sign inside the database's message is not taken for a
                              // placeholder.
                              erros << QStringLiteral("linha %1: %2").arg(c.linha).arg(erro);
                          });
    return erros;
}

// Gives "type:length:position" from the Firebird system tables, for instance "8:0:14" for an
// integer at position 14. An integer has no character length, and without the coalesce that null
// would turn the whole concatenation into null.
QString tipoRntrc(BancoTeste& banco)
{
    return banco.valor("select f.rdb$field_type || ':' || coalesce(f.rdb$character_length, 0) || ':' || rf.rdb$field_position "
                       "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                       "where rf.rdb$relation_name = 'VEICULOS' and rf.rdb$field_name = 'P_RNTRC'").toString();
}

// A database of structure 93178: no code counters, no unique document numbers.
std::unique_ptr<BancoTeste> banco93178()
{
    // Works backwards from the current structure: it removes what script 93179 adds and lowers the
    // version to match.
    auto banco = std::make_unique<BancoTeste>(false);
    for (const char* sql : {"drop index UNQ_CTE_NUMERO", "drop index UNQ_CTE_OS_NUMERO", "drop index UNQ_MDFE_NEW_NUMERO",
                            "drop table PROXIMOS_CODIGOS", "update VERSAO set VERSAO = 93178"})
        banco->executa(QString::fromLatin1(sql));
    return banco;
}

// Gives 3 when the numbering script has done its work and 0 when it has not. An index with the
// right name that is not unique does not count.
int indicesUnicosDeNumero(BancoTeste& banco)
{
    return banco.valor("select count(*) from rdb$indices where rdb$unique_flag = 1 and rdb$index_name in "
                       "('UNQ_CTE_NUMERO', 'UNQ_CTE_OS_NUMERO', 'UNQ_MDFE_NEW_NUMERO')").toInt();
}

} // namespace

// Each slot builds its own databases, so no test depends on what another left behind or on the
// order they run in.
class TstAtualizacao : public QObject
{
    Q_OBJECT
private slots:
    void levaEstruturaAntigaAtual();
    void segundaExecucaoNaoMudaNada();
    void valorQueNaoCabeNaoSePerde();
    void numeracaoUnicaEmBancoAntigo();
    void numeroRepetidoSeguraAAtualizacao();
    void indiceDaListaDeManifestos();
    void versaoDoPrograma();
};

void TstAtualizacao::levaEstruturaAntigaAtual()
{
    // One value for each case of the conversion: seven digits that need a leading zero, eight that
    // fill the column, a null and a zero.
    auto banco = bancoAntigo({"1234567", "12345678", "NULL", "0"});
    QVERIFY(banco->dm().EstruturaAntiga());
    QCOMPARE(tipoRntrc(*banco), QStringLiteral("8:0:14"));

    const QStringList erros = errosDoScript(*banco);
    QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));

    // P_RNTRC is text now, but the later scripts still wait.
    QVERIFY(banco->dm().EstruturaAntiga());
    QCOMPARE(tipoRntrc(*banco), QStringLiteral("37:8:14")); // varchar(8), same place
    QSqlQuery q(banco->dm().Conec());
    QVERIFY(q.exec("select P_RNTRC from VEICULOS order by COD"));
    QStringList valores;
    while (q.next())
        valores << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    // 1234567 gains one zero on the left and 0 becomes eight zeros, while null must stay null and
    // not turn into "00000000". The "<null>" marker keeps it apart from an empty text.
    QCOMPARE(valores, (QStringList{"01234567", "12345678", "<null>", "00000000"}));
    QCOMPARE(banco->valor("select VERSAO from VERSAO").toInt(), 93178);
    QCOMPARE(banco->valor("select count(*) from rdb$relation_fields where rdb$field_name = 'P_RNTRC_TEXTO'").toInt(), 0);
}

void TstAtualizacao::segundaExecucaoNaoMudaNada()
{
    BancoTeste banco(false);
    // The leading zeros matter: the value is compared as text below, so one that came back as
    // 12345 would fail.
    banco.executa("insert into VEICULOS (COD, COD_EMP, TIPO_VEICULO, UF_LICENCIADO, P_RNTRC) values (1, 1, 0, 'SP', '00012345')");
    const QStringList erros = errosDoScript(banco);
    QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));
    QCOMPARE(tipoRntrc(banco), QStringLiteral("37:8:14"));
    QCOMPARE(banco.valor("select P_RNTRC from VEICULOS").toString(), QStringLiteral("00012345"));
    QCOMPARE(banco.valor("select VERSAO from VERSAO").toInt(), 93180); // never lowered
    QCOMPARE(banco.valor("select count(*) from rdb$relation_fields where rdb$field_name = 'P_RNTRC_TEXTO'").toInt(), 0);
}

void TstAtualizacao::valorQueNaoCabeNaoSePerde()
{
    // The second value has nine digits and the new column holds eight characters.
    auto banco = bancoAntigo({"1234567", "123456789"});
    const QStringList erros = errosDoScript(*banco);
    QVERIFY(!erros.isEmpty()); // reported, one message per failing statement
    // The old column and every value are still there; the version stays, so
    // the update runs again once the value is corrected.
    QVERIFY(banco->dm().EstruturaAntiga());
    // The sum takes in both rows, 124691356 in all, so a value lost or cut short would change it.
    QCOMPARE(banco->valor("select sum(P_RNTRC) from VEICULOS").toLongLong(), 1234567LL + 123456789LL);
    QCOMPARE(banco->valor("select VERSAO from VERSAO").toInt(), 93177);

    // The second run starts from whatever the failed one left, so it also shows that a failure
    // does not block a later attempt.
    banco->executa("update VEICULOS set P_RNTRC = 12345678 where COD = 2");
    const QStringList novamente = errosDoScript(*banco);
    QVERIFY2(novamente.isEmpty(), qPrintable(novamente.join('\n')));
    QCOMPARE(banco->valor("select VERSAO from VERSAO").toInt(), 93178);
    // The inner select sorts the rows before list joins them, which gives the text a fixed order
    // to compare.
    QCOMPARE(banco->valor("select list(P_RNTRC, ',') from (select P_RNTRC from VEICULOS order by COD)").toString(),
             QStringLiteral("01234567,12345678"));
}

void TstAtualizacao::numeracaoUnicaEmBancoAntigo()
{
    auto banco = banco93178();
    // Both manifests share company, model and series and differ only in number, so the unique
    // index can be built over them.
    banco->executa("insert into MDFE_NEW (CODIGO, COD_EMP, MODELO, SERIE, NUMERO) values (1, 1, 58, 1, 10)");
    banco->executa("insert into MDFE_NEW (CODIGO, COD_EMP, MODELO, SERIE, NUMERO) values (2, 1, 58, 1, 11)");
    QCOMPARE(indicesUnicosDeNumero(*banco), 0);

    // Twice: the second run finds everything in place and changes nothing.
    for (int vez = 0; vez < 2; ++vez) {
        const QStringList erros = errosDoScript(*banco, ScriptNumeracao);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));
        QCOMPARE(indicesUnicosDeNumero(*banco), 3);
        QCOMPARE(banco->valor("select VERSAO from VERSAO").toInt(), 93179);
    }
    // The counter table did not exist when codes 1 and 2 were inserted, so the 3 shows that
    // existing rows are taken into account.
    QCOMPARE(banco->dm().BuscaUltimoCodigo("MDFE_NEW", "CODIGO"), 3);
    // No row has code 3, so it is the repeated number 11 that makes this insert fail.
    QVERIFY_THROWS_EXCEPTION(
        DataError, banco->executa("insert into MDFE_NEW (CODIGO, COD_EMP, MODELO, SERIE, NUMERO) values (3, 1, 58, 1, 11)"));
}

void TstAtualizacao::numeroRepetidoSeguraAAtualizacao()
{
    // Two manifests that already share a number: reported, both kept, and the
    // version stays so the update runs again once one is corrected.
    auto banco = banco93178();
    banco->executa("insert into MDFE_NEW (CODIGO, COD_EMP, MODELO, SERIE, NUMERO) values (1, 1, 58, 1, 10)");
    banco->executa("insert into MDFE_NEW (CODIGO, COD_EMP, MODELO, SERIE, NUMERO) values (2, 1, 58, 1, 10)");
    const QString relatado = errosDoScript(*banco, ScriptNumeracao).join(u'\n');
    QVERIFY2(relatado.contains(QStringLiteral("MDFE_NEW: há documentos com a mesma empresa, modelo, série e número")),
             qPrintable(relatado));
    QCOMPARE(banco->valor("select count(*) from MDFE_NEW").toInt(), 2);
    QCOMPARE(banco->valor("select VERSAO from VERSAO").toInt(), 93178);
    // A repeated number in MDFE_NEW holds back the other two indexes as well, so the structure is
    // not left half updated.
    QCOMPARE(indicesUnicosDeNumero(*banco), 0);

    banco->executa("update MDFE_NEW set NUMERO = 11 where CODIGO = 2");
    const QStringList erros = errosDoScript(*banco, ScriptNumeracao);
    QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));
    QCOMPARE(indicesUnicosDeNumero(*banco), 3);
    QCOMPARE(banco->valor("select VERSAO from VERSAO").toInt(), 93179);
}

void TstAtualizacao::indiceDaListaDeManifestos()
{
    // A database of structure 93179, then the script twice: the second run
    // finds the index and changes nothing.
    BancoTeste banco(false);
    banco.executa("drop index IDX_MDFE_NEW_LISTA");
    banco.executa("update VERSAO set VERSAO = 93179");
    // Counts the index only if it is descending (type 1) and active; a null inactive flag is read
    // as active.
    const auto indice = [&] {
        return banco.valor("select count(*) from rdb$indices where rdb$index_name = 'IDX_MDFE_NEW_LISTA' "
                           "and rdb$index_type = 1 and coalesce(rdb$index_inactive, 0) = 0").toInt();
    };
    QCOMPARE(indice(), 0);
    QVERIFY(banco.dm().EstruturaAntiga()); // Obrantel starts the updater for it
    for (int vez = 0; vez < 2; ++vez) {
        const QStringList erros = errosDoScript(banco, ScriptListaMDFe);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));
        QCOMPARE(indice(), 1);
        QCOMPARE(banco.valor("select VERSAO from VERSAO").toInt(), 93180);
    }
    QVERIFY(!banco.dm().EstruturaAntiga());
}

// The version the program expects is the one the newest shipped script sets,
// and a new database starts there.
void TstAtualizacao::versaoDoPrograma()
{
    const QStringList scripts = QDir(PastasTeste::Bin() + QStringLiteral("/SCRIPTS/ESTRUTURA"))
                                    .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    // Must come before last(), which may not be called on an empty list.
    QVERIFY(!scripts.isEmpty());
    // "93180-1.sql" gives 93180. The names are sorted as text, so the newest comes last only while
    // the version numbers have the same count of digits. A new script without a matching change to
    // TDM::VersaoEstrutura fails here.
    QCOMPARE(scripts.last().section(u'-', 0, 0).toInt(), TDM::VersaoEstrutura);
    BancoTeste banco(false);
    QCOMPARE(banco.valor("select VERSAO from VERSAO").toInt(), TDM::VersaoEstrutura);
    QVERIFY(!banco.dm().EstruturaAntiga());
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TstAtualizacao)
#include "tst_atualizacao.moc"
