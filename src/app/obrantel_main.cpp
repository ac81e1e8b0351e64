/*
 * Creates QApplication first, because applicationDirPath needs it, then runs two set-up calls and
 * the application itself.
 */
#include "data/firebirdembutido.h"
#include "dataui/impressaopapel.h"
#include "shell/inicio.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    configuraFirebirdEmbutido(QCoreApplication::applicationDirPath());
    ImpressaoPapel::Instalar();
    return executaObrantel(app);
}
