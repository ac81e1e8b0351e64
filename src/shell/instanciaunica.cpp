#include "shell/instanciaunica.h"

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QWidget>

namespace {

QString usuarioDoSistema()
{
    const QString usuario = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return usuario.isEmpty() ? QStringLiteral("usuario") : usuario;
}

} // namespace

InstanciaUnica::InstanciaUnica(const QString& nome, QObject* parent)
    : QObject(parent)
    , m_nomeServidor(QStringLiteral("obrantel-%1-%2").arg(QString(nome).remove(u'-'), usuarioDoSistema()))
    , m_trava(QDir(QDir::tempPath()).filePath(m_nomeServidor + QStringLiteral(".lock")))
{
    connect(&m_servidor, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* outra = m_servidor.nextPendingConnection())
            outra->deleteLater();
        trazParaFrente();
        emit chamadaPorOutraCopia();
    });
}

bool InstanciaUnica::primeira()
{
    // A lock left by a copy that crashed is taken over (QLockFile checks its PID).
    if (!m_trava.tryLock(200)) {
        QLocalSocket chamada;
        chamada.connectToServer(m_nomeServidor);
        chamada.waitForConnected(1000);
        return false;
    }
    QLocalServer::removeServer(m_nomeServidor); // a socket file left behind
    m_servidor.listen(m_nomeServidor);
    return true;
}

void InstanciaUnica::trazParaFrente()
{
    // During login or company selection the open dialog is what the user
    // needs; the main window only once it is on screen.
    QWidget* alvo = QApplication::activeModalWidget();
    if (!alvo && m_janela && m_janela->isVisible())
        alvo = m_janela;
    if (!alvo)
        return;
    if (alvo->isMinimized())
        alvo->showNormal();
    alvo->raise();
    alvo->activateWindow();
}
