// obrantel-cli: the commands that need neither the database, nor HTTP, nor
// printing run here, in a program that links none of them and so starts in
// a few milliseconds. Any other command runs in obrantel-cli-completo beside
// it, with the same arguments and environment.

#include "app/cli.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <QProcess>
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// On POSIX the full program replaces this one (same process, so a service
// manager or a caller waiting on it sees no difference); on Windows it runs
// as a child whose exit status becomes ours. Returns only on failure.
int executaCompleto(std::vector<char*> argumentos, QTextStream& erros)
{
    const QString programa =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("obrantel-cli-completo"));
#ifdef Q_OS_WIN
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.start(programa + QStringLiteral(".exe"), QCoreApplication::arguments().mid(1));
    if (p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit)
        return p.exitCode();
    const QString motivo = p.errorString();
    Q_UNUSED(argumentos);
#else
    const QByteArray caminho = QFile::encodeName(programa);
    argumentos.front() = const_cast<char*>(caminho.constData());
    argumentos.push_back(nullptr);
    execv(caminho.constData(), argumentos.data());
    const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
#endif
    erros << "Não foi possível executar " << QDir::toNativeSeparators(programa) << ": " << motivo
          << ". Reinstale o programa: obrantel-cli-completo deve estar na mesma pasta que o obrantel-cli.\n";
    return SaidaRecusada;
}

} // namespace

int main(int argc, char* argv[])
{
    // The arguments as given, before Qt sees them.
    const std::vector<char*> argumentos(argv, argv + argc);
    QCoreApplication app(argc, argv);
    QTextStream saida(stdout);
    QTextStream erros(stderr);
    if (argumentos.size() > 1 && ComandoPesado(QString::fromLocal8Bit(argumentos[1])))
        return executaCompleto(argumentos, erros);
    const int codigo = executaCli(QCoreApplication::arguments().mid(1), saida, erros);
    // What the process still holds (the compiled schemas above all: freeing
    // them took a twentieth of a `validar`) is left to the system; only the
    // output is flushed. Every file was written and synced already.
    saida.flush();
    erros.flush();
    std::fflush(nullptr);
    std::_Exit(codigo);
}
