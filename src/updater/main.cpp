#include "data/firebirdembutido.h"
#include "updater/frmprincipal.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    configuraFirebirdEmbutido(QCoreApplication::applicationDirPath());
    TfrmPrincipal janela(QCoreApplication::applicationDirPath());
    // Ends by itself once the work is done; after a failure, when the window is closed.
    QObject::connect(&janela, &TfrmPrincipal::concluida, &app, &QApplication::quit, Qt::QueuedConnection);
    janela.show();
    return app.exec();
}
