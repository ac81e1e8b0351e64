// SIGTERM with the main window open ends the program without a question:
// a desktop session logging out must not wait for "Sair do Sistema".

#include "data/interfaceusuario.h"
#include "shell/encerramentosinal.h"
#include "shell/frmmenu.h"
#include "tests/support/bancoteste.h"

#include <QTimer>
#include <QtTest>

#include <csignal>

class TstEncerramento : public QObject
{
    Q_OBJECT
private slots:
    void sinalComAJanelaPrincipalNaoPergunta()
    {
        BancoTeste banco(true);
        InterfaceGravada ui;
        defineInterfaceUsuario(&ui);
        EncerramentoPorSinal encerramento;
        TfrmMenu menu(banco.dm());
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        ui.mensagens.clear();

        // As in the program: the signal arrives while the main loop runs.
        QTimer::singleShot(100, [] { ::raise(SIGTERM); });
        QTimer::singleShot(10000, [] { QCoreApplication::exit(1); }); // bound
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(encerramento.pedido());
        for (const auto& m : ui.mensagens)
            QVERIFY2(m.titulo != QStringLiteral("Sair do Sistema"), qPrintable(m.texto));
        defineInterfaceUsuario(nullptr);
    }
};

QTEST_MAIN(TstEncerramento)
#include "tst_encerramento.moc"
