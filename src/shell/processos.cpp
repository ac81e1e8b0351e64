/*
 * Looks for a running program by its executable and starts another one detached from this process.
 */
#include "shell/processos.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

bool processoEmExecucao(const QString& nomeArquivo)
{
#ifdef Q_OS_LINUX
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit())
            continue;
        // The exe link names the running binary; it comes back empty for processes whose link
        // cannot be read.
        const QString caminho = QFileInfo(proc.filePath(pid + QStringLiteral("/exe"))).symLinkTarget();
        if (caminho.isEmpty())
            continue;
        if (QFileInfo(caminho).fileName().compare(nomeArquivo, Qt::CaseInsensitive) == 0
            || caminho.compare(nomeArquivo, Qt::CaseInsensitive) == 0)
            return true;
    }
#else
    Q_UNUSED(nomeArquivo);
#endif
    return false;
}

bool iniciaSemEsperar(const QString& programa)
{
    if (!QFileInfo(programa).isExecutable())
        return false;
    // The program starts in its own folder, so its relative paths resolve from there.
    return QProcess::startDetached(programa, {}, QFileInfo(programa).absolutePath());
}
