// Several programs on one embedded database: while this test holds the file
// open through the data module, obrantel-cli and the updater open it too,
// each reading what the other wrote.

#include "tests/support/bancoteste.h"
#include "tests/support/pastasteste.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

struct Resultado {
    int codigo = -1; // -1 when it crashed or did not end in time
    QString saida;
};

// `programa` of the build, run from a copy in `pasta` (where it reads
// "trelvandoso.ini") beside a link to the engine's configuration, as
// installed. The environment does not tell it where the configuration is:
// the program finds it by itself.
Resultado executa(const QString& pasta, const QString& programa, const QStringList& argumentos)
{
    const QString copia = QDir(pasta).filePath(programa);
    QStringList programas{programa};
    if (programa == QLatin1String("obrantel-cli")) // it hands these commands to the full program beside it
        programas << QStringLiteral("obrantel-cli-completo");
    for (const QString& nome : programas)
        if (!QFile::exists(QDir(pasta).filePath(nome)))
            QFile::copy(PastasTeste::Bin() + u'/' + nome, QDir(pasta).filePath(nome));
    const QString configuracao = QDir(pasta).filePath(QStringLiteral("firebird"));
    if (!QFileInfo::exists(configuracao))
        QFile::link(PastasTeste::Bin() + QStringLiteral("/firebird"), configuracao);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("FIREBIRD"));
    ambiente.remove(QStringLiteral("FIREBIRD_LOCK"));
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(copia, argumentos);
    p.closeWriteChannel();
    Resultado r;
    if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit)
        r.codigo = p.exitCode();
    else
        p.kill();
    p.waitForFinished(5000);
    r.saida = QString::fromUtf8(p.readAll());
    return r;
}

} // namespace

class TstBancoCompartilhado : public QObject
{
    Q_OBJECT
private slots:
    void cliLeOQueOTesteGravou();
    void movelindraAtualizaOBancoAberto();
};

void TstBancoCompartilhado::cliLeOQueOTesteGravou()
{
    BancoTeste banco(true);
    const QStringList argumentos { QStringLiteral("enviar-mdfe"), QStringLiteral("--codigo"), QStringLiteral("50") };

    Resultado r = executa(banco.pasta(), QStringLiteral("obrantel-cli"), argumentos);
    QVERIFY2(r.codigo == 1 && r.saida.contains(QStringLiteral("MDFe já não Localizada!")), qPrintable(r.saida));

    // Written and committed here, while the file stays open: the other
    // process reads the row (already sent, so it stops before the network).
    banco.executa(QStringLiteral("insert into MDFE_NEW (CODIGO, COD_EMP, MODULO, RET_STATUS) values (50, 1, 1, 1)"));
    r = executa(banco.pasta(), QStringLiteral("obrantel-cli"), argumentos);
    QVERIFY2(r.codigo == 1 && r.saida.contains(QStringLiteral("MDFe já foi enviada!")), qPrintable(r.saida));
}

void TstBancoCompartilhado::movelindraAtualizaOBancoAberto()
{
    // The name and folder Obrantel starts for an old structure.
    QVERIFY(QFileInfo(PastasTeste::Bin() + QStringLiteral("/movelindra")).isExecutable());

    BancoTeste banco(true);
    banco.aplicaScript(PastasTeste::Fixtures() + QStringLiteral("/estrutura-antiga.sql"));
    banco.executa(QStringLiteral("insert into VEICULOS (COD, COD_EMP, TIPO_VEICULO, UF_LICENCIADO, P_RNTRC) "
                                 "values (1, 1, 0, 'SP', 1234567)"));
    const QDir scripts(PastasTeste::Bin() + QStringLiteral("/SCRIPTS/ESTRUTURA"));
    QVERIFY(QDir(banco.pasta()).mkpath(QStringLiteral("SCRIPTS/ESTRUTURA")));
    for (const QString& nome : scripts.entryList({ QStringLiteral("*.sql") }, QDir::Files))
        QVERIFY(QFile::copy(scripts.filePath(nome), banco.pasta() + QStringLiteral("/SCRIPTS/ESTRUTURA/") + nome));
    QVERIFY(banco.dm().EstruturaAntiga()); // as Obrantel finds it before starting the updater

    const Resultado r = executa(banco.pasta(), QStringLiteral("movelindra"), {});
    QVERIFY2(r.codigo == 0, qPrintable(r.saida));
    QVERIFY(!banco.dm().EstruturaAntiga());
    QCOMPARE(banco.valor("select P_RNTRC from VEICULOS where COD = 1").toString(), QStringLiteral("01234567"));
    QCOMPARE(banco.valor("select VERSAO from VERSAO").toInt(), 93180);
}

QTEST_GUILESS_MAIN(TstBancoCompartilhado)
#include "tst_bancocompartilhado.moc"
