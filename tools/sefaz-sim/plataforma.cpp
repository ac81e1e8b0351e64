#include "tools/sefaz-sim/plataforma.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

volatile std::sig_atomic_t pedidoDeFim = 0;

void aoSinal(int)
{
    pedidoDeFim = 1;
}

} // namespace

void EncerrarPorSinalOuFimDoPai(QCoreApplication& app)
{
    std::signal(SIGINT, aoSinal);
    std::signal(SIGTERM, aoSinal);
    // A signal handler may only set a flag; the event loop looks at it.
    auto* vigia = new QTimer(&app);
    QObject::connect(vigia, &QTimer::timeout, &app, [&app] {
        if (pedidoDeFim)
            app.quit();
    });
    vigia->start(100);

#ifdef Q_OS_UNIX
    const pid_t pai = getppid();
#ifdef Q_OS_LINUX
    prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    // Also where prctl does not exist, and for a parent that went between
    // getppid and prctl.
    auto* vigiaPai = new QTimer(&app);
    QObject::connect(vigiaPai, &QTimer::timeout, &app, [&app, pai] {
        if (getppid() != pai)
            app.quit();
    });
    vigiaPai->start(1000);
#endif
}
