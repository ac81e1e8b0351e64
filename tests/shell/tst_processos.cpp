// Starting sibling programs without waiting, and looking for running ones.

#include "shell/processos.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Each slot has the same name as the free function it tests, so calls need the leading :: to reach
// that function and not the slot itself.
class TstProcessos : public QObject
{
    Q_OBJECT
private slots:
    void iniciaSemEsperar();
    void processoEmExecucao();
};

void TstProcessos::iniciaSemEsperar()
{
    QTemporaryDir pasta;
    QVERIFY(!::iniciaSemEsperar(pasta.filePath("movelindra"))); // missing: nothing happens
    const QString programa = pasta.filePath("movelindra");
    QFile script(programa);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/rodou\"\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    // Success only means the script was started, so its effect is polled for: it creates "rodou"
    // beside itself, in the folder taken from $0.
    QVERIFY(::iniciaSemEsperar(programa));
    QTRY_VERIFY(QFileInfo::exists(pasta.filePath("rodou")));
}

void TstProcessos::processoEmExecucao()
{
    const QString proprio = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The test's own executable is the one process sure to be running, and the upper-case query
    // shows that matching ignores case.
    QVERIFY(::processoEmExecucao(proprio));
    QVERIFY(::processoEmExecucao(proprio.toUpper()));
    QVERIFY(!::processoEmExecucao(QStringLiteral("backup.exe")));
}

QTEST_GUILESS_MAIN(TstProcessos)
#include "tst_processos.moc"
