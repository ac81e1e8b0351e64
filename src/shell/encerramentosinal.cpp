#include "shell/encerramentosinal.h"

#include "data/conexaobanco.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] written by the handler, [1] read by the event loop.
int g_par[2] = {-1, -1};
constexpr int Sinais[] = {SIGTERM, SIGINT};

// Only async-signal-safe calls here.
void aoReceberSinal(int)
{
    const int errnoSalvo = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t escrito = ::write(g_par[0], &byte, 1);
    errno = errnoSalvo;
}

void tratar(void (*tratador)(int))
{
    struct sigaction acao = {};
    acao.sa_handler = tratador;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    for (int sinal : Sinais)
        ::sigaction(sinal, &acao, nullptr);
}

} // namespace
#endif

EncerramentoPorSinal::EncerramentoPorSinal(QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_par) != 0)
        return;
    ::fcntl(g_par[0], F_SETFL, ::fcntl(g_par[0], F_GETFL) | O_NONBLOCK); // a burst of signals never blocks
    m_notificador = new QSocketNotifier(g_par[1], QSocketNotifier::Read, this);
    connect(m_notificador, &QSocketNotifier::activated, this, &EncerramentoPorSinal::encerrar);
    tratar(aoReceberSinal);
#endif
}

void EncerramentoPorSinal::retomarDoBanco()
{
#ifdef Q_OS_UNIX
    if (!m_notificador)
        return;
    tratar(aoReceberSinal);
#endif
}

EncerramentoPorSinal::~EncerramentoPorSinal()
{
#ifdef Q_OS_UNIX
    if (!m_notificador)
        return;
    tratar(SIG_DFL);
    delete m_notificador;
    ::close(g_par[0]);
    ::close(g_par[1]);
    g_par[0] = g_par[1] = -1;
#endif
}

void EncerramentoPorSinal::terminarSePedido() const
{
    if (!m_pedido)
        return;
    std::fflush(nullptr);
    std::_Exit(0);
}

void EncerramentoPorSinal::encerrar()
{
#ifdef Q_OS_UNIX
    char lidos[16];
    [[maybe_unused]] const ssize_t n = ::read(g_par[1], lidos, sizeof lidos);
    // A second signal, should closing hang, ends the program the usual way.
    tratar(SIG_DFL);
#endif
    m_pedido = true;
    // Modal windows close as if cancelled, innermost first; one that refuses
    // is left to the quit below, which ends its loop anyway.
    QWidget* anterior = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == anterior)
            break;
        anterior = modal;
        if (auto* dialogo = qobject_cast<QDialog*>(modal))
            dialogo->reject();
        else
            modal->close();
    }
    // Ends every running event loop, the dialogs' ones included, and makes
    // any loop started afterwards return at once. Not quit(): that first asks
    // every window to close, and the main window's close asks the user.
    QCoreApplication::exit(0);
}
