// The real program under the offscreen platform, on a test database, ends
// with status 0 when SIGTERM or SIGINT arrives while its login window is open.

#include "tests/support/bancoteste.h"
#include "tests/support/pastasteste.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

class TstSinais : public QObject
{
    Q_OBJECT
private slots:
    void encerraNaJanelaDeLogin_data();
    void encerraNaJanelaDeLogin();
};

void TstSinais::encerraNaJanelaDeLogin_data()
{
    QTest::addColumn<int>("sinal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TstSinais::encerraNaJanelaDeLogin()
{
    QFETCH(int, sinal);
    // The program reads its configuration beside its executable: a copy of
    // it goes into the test database's folder, where that configuration is.
    BancoTeste banco(true);
    banco.dm().fechaConexoes(); // the embedded engine gives the file to the program
    const QString programa = banco.pasta() + QStringLiteral("/obrantel");
    QVERIFY(QFile::copy(PastasTeste::Bin() + QStringLiteral("/obrantel"), programa));

    QProcess processo;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("TMPDIR"), banco.pasta()); // its own single-instance lock
    processo.setProcessEnvironment(ambiente);
    processo.start(programa, {});
    QVERIFY(processo.waitForStarted(10000));
    // The login window waits for the user: the program is still there after
    // a while, whatever the machine's speed.
    QVERIFY(!processo.waitForFinished(3000));

    ::kill(static_cast<pid_t>(processo.processId()), sinal);
    QVERIFY2(processo.waitForFinished(15000), "o programa não terminou depois do sinal");
    QCOMPARE(processo.exitStatus(), QProcess::NormalExit);
    QVERIFY2(processo.exitCode() == 0, processo.readAllStandardError().constData());
}

QTEST_GUILESS_MAIN(TstSinais)
#include "tst_sinais.moc"
