// obrantel-cli-completo: every command, with the database client, HTTP and
// printing linked in. obrantel-cli runs it for the commands that need them.

#include "app/cli.h"
#include "data/firebirdembutido.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <memory>

int main(int argc, char* argv[])
{
    // Printing lays text out with fonts, which needs the GUI application;
    // without a display it draws off screen (also for the DAMDFE of
    // enviar-mdfe). The other commands stay
    // console-only.
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && (std::strcmp(argv[1], "imprimir") == 0 || std::strcmp(argv[1], "enviar-mdfe") == 0)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    configuraFirebirdEmbutido(QCoreApplication::applicationDirPath());
    QTextStream saida(stdout);
    QTextStream erros(stderr);
    return executaCli(QCoreApplication::arguments().mid(1), saida, erros);
}
