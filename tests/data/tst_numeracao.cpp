// Two processes taking document numbers and record codes at once from the
// Firebird server that scripts/test starts on loopback: no value is ever
// given twice and none is skipped by the counters.

#include "tests/support/bancoteste.h"
#include "tests/support/pastasteste.h"
#include "data/criacaobanco.h"

#include <QProcess>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

class TstNumeracao : public QObject
{
    Q_OBJECT
private slots:
    void doisProcessosNuncaRepetem();
};

void TstNumeracao::doisProcessosNuncaRepetem()
{
    if (qEnvironmentVariableIsEmpty("OBRANTEL_TEST_FB_SERVER"))
        QSKIP("Sem servidor Firebird de teste (scripts/test inicia um e define OBRANTEL_TEST_FB_SERVER)");
    const QString arquivo = QStringLiteral("numeracao-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128));
    CriacaoBanco::criaBanco(conexaoServidorTeste(arquivo), true);
    {
        QTemporaryDir pasta;
        TDM dm(pasta.path());
        dm.abreConexoes(conexaoServidorTeste(arquivo));
        QSqlQuery q(dm.Conec());
        QVERIFY(q.exec("update PARAMETROS_CTE set NUMERO_INICIAL = 100, MDFE_NUMERO = 0 where COD_EMP = 1"));
    }

    constexpr int Vezes = 1000;
    QList<QProcess*> processos;
    for (int i = 0; i < 2; ++i) {
        auto* p = new QProcess(this);
        p->start(PastasTeste::Bin() + QStringLiteral("/pegarnumeros"), {arquivo, QString::number(Vezes)});
        processos << p;
    }
    QMap<QString, QList<int>> dados; // kind -> every value both processes got
    for (QProcess* p : std::as_const(processos)) {
        QVERIFY(p->waitForFinished(240000));
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAllStandardError().constData());
        for (const QByteArray& linha : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> partes = linha.trimmed().split(' ');
            if (partes.size() == 2)
                dados[QString::fromLatin1(partes[0])] << partes[1].toInt();
        }
    }

    // Every value once: MDF-e 1..2000 (the counter held the last used, 0),
    // CT-e 100..2099 (it held the next, 100), codes 1..2000.
    const QMap<QString, int> primeiro{{"mdfe", 1}, {"cte", 100}, {"codigo", 1}};
    for (auto it = primeiro.cbegin(); it != primeiro.cend(); ++it) {
        QList<int> valores = dados.value(it.key());
        QCOMPARE(valores.size(), 2 * Vezes);
        std::sort(valores.begin(), valores.end());
        for (int i = 0; i < valores.size(); ++i)
            QVERIFY2(valores[i] == it.value() + i, qPrintable(QStringLiteral("%1: %2 na posição %3")
                                                                  .arg(it.key()).arg(valores[i]).arg(i)));
    }
}

QTEST_GUILESS_MAIN(TstNumeracao)
#include "tst_numeracao.moc"
