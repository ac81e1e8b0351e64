// Obrantel desktop program. Until the application shell lands this opens the
// configured database and shows a plain main window with the connection state.

#include "dataerror.h"
#include "dm.h"
#include "func.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MDF-e"));
    QApplication::setWindowIcon(QIcon(QStringLiteral("skin/revenda/icon.ico")));

    TDM dm;
    DM = &dm;
    try {
        dm.abreConexoes();
    } catch (const DataError& e) {
        QMessageBox caixa(QMessageBox::Critical, QStringLiteral("Erro: Emissor CT-e Corvaly"),
                          QStringLiteral("Erro ao conectar na base de dados!"));
        caixa.setDetailedText(e.mensagem() + QStringLiteral("\r\n") + dm.stringConexao());
        caixa.exec();
        return 1;
    }

    const QString nomeRevenda = dm.LeIni(QStringLiteral("skin/revenda/RevConf.ini"),
                                         QStringLiteral("REVENDA"), QStringLiteral("NOME"));
    QMainWindow janela;
    janela.setWindowTitle(nomeRevenda + QStringLiteral(" - Principal - ")
                          + Func::VersaoExe(QCoreApplication::applicationFilePath()));
    auto* texto = new QLabel(QStringLiteral("Banco de dados: %1").arg(dm.stringConexao()));
    texto->setAlignment(Qt::AlignCenter);
    janela.setCentralWidget(texto);
    janela.statusBar()->showMessage(dm.EstruturaAntiga()
                                        ? QStringLiteral("Estrutura do banco desatualizada: execute o Movelindra.")
                                        : QStringLiteral("Estrutura do banco atualizada."));
    janela.resize(900, 600);
    janela.show();
    return app.exec();
}
