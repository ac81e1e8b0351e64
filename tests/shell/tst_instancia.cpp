// One copy per user: the second learns that a copy runs and calls it forward.

#include "shell/instanciaunica.h"

#include <QDialog>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

class TstInstancia : public QObject
{
    Q_OBJECT
private slots:
    void segundaCopiaChamaAPrimeira();
};

void TstInstancia::segundaCopiaChamaAPrimeira()
{
    const QString nome = QUuid::createUuid().toString(QUuid::Id128);
    InstanciaUnica primeira(nome);
    QVERIFY(primeira.primeira());
    QWidget principal; // not shown yet: a login dialog is what comes forward
    primeira.defineJanela(&principal);
    QSignalSpy chamada(&primeira, &InstanciaUnica::chamadaPorOutraCopia);

    InstanciaUnica segunda(nome);
    QVERIFY(!segunda.primeira());
    QVERIFY(chamada.wait(5000));
    QVERIFY(!principal.isVisible());
}

QTEST_MAIN(TstInstancia)
#include "tst_instancia.moc"
