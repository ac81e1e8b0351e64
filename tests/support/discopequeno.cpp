/*
 * Provides a small tmpfs that a test can fill to a chosen level, by running the mount and umount
 * programs. Preparar first probes whether mounting works and, if not, replaces the process with a
 * copy of itself under unshare. Each object then owns one mount and its folder, and a single
 * hidden filler file is what takes up and gives back space.
 */
#include "tests/support/discopequeno.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/statvfs.h>
#include <unistd.h>

#include <vector>

namespace {

// Set just before the re-run and inherited by it, so a second failure to mount is reported instead
// of starting another re-run.
const char* const VariavelNamespace = "OBRANTEL_TESTE_NAMESPACE";

// Returns an empty string on success and the reason otherwise; callers test only for emptiness.
QString montar(const QString& pasta, int kb)
{
    QProcess p;
    p.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=%1k").arg(kb), QStringLiteral("tmpfs"), pasta});
    if (!p.waitForFinished(30000)) {
        p.kill();
        return QStringLiteral("mount não terminou");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return {};
}

void desmontar(const QString& pasta)
{
    QProcess p;
    p.start(QStringLiteral("umount"), {pasta});
    if (!p.waitForFinished(30000))
        p.kill();
}

} // namespace

bool DiscoPequeno::Preparar(QString& motivo)
{
    QTemporaryDir teste;
    motivo = montar(teste.path(), 64);
    if (motivo.isEmpty()) {
        // Unmounted before the temporary folder's destructor tries to remove it, since a mount
        // point cannot be deleted.
        desmontar(teste.path());
        return true;
    }
    if (qEnvironmentVariableIsSet(VariavelNamespace)) {
        motivo = QStringLiteral("nem mount nem \"unshare -rm\" permitem montar um tmpfs: ") + motivo;
        return false;
    }
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) {
        motivo = QStringLiteral("mount recusou (%1) e não há unshare").arg(motivo);
        return false;
    }
    // Same binary, same arguments, in a user and mount namespace of its own.
    qputenv(VariavelNamespace, "1");
    std::vector<QByteArray> argumentos{QFile::encodeName(unshare), "-rm", "--"};
    for (const QString& a : QCoreApplication::arguments())
        argumentos.push_back(a.toLocal8Bit());
    // These pointers refer to the buffers inside argumentos, so that vector must be complete
    // before they are taken and stay alive until execv.
    std::vector<char*> argv;
    for (QByteArray& a : argumentos)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails, since on success it does not return.
    motivo = QStringLiteral("não foi possível executar %1").arg(unshare);
    return false;
}

DiscoPequeno::DiscoPequeno(int kb)
{
    QTemporaryDir pasta;
    // The folder must outlive this local object; the destructor of DiscoPequeno removes it.
    pasta.setAutoRemove(false);
    m_pasta = pasta.path();
    m_motivo = montar(m_pasta, kb);
    m_montado = m_motivo.isEmpty();
}

DiscoPequeno::~DiscoPequeno()
{
    if (m_montado)
        desmontar(m_pasta);
    QDir(m_pasta).removeRecursively();
}

QString DiscoPequeno::Arquivo(const QString& nome) const
{
    return QDir(m_pasta).filePath(nome);
}

qint64 DiscoPequeno::Livres() const
{
    struct statvfs info {};
    // A failed query gives -1, which Encher must tell apart from a full disk.
    if (::statvfs(QFile::encodeName(m_pasta).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool DiscoPequeno::Encher(qint64 livres)
{
    QFile enchimento(Arquivo(QStringLiteral(".enchimento")));
    // Unbuffered, so each write reaches the disk before Livres is read again; append lets a later
    // call extend the same filler.
    if (!enchimento.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const QByteArray bloco(4096, 'x');
    // Bounded: the disk holds a few hundred blocks.
    for (int i = 0; i < 100000 && Livres() > livres; ++i) {
        // Space goes in whole pages. With 4096-byte pages, 12288 bytes free and a limit of 6000,
        // it writes 4096, then 2192, which takes a full page and leaves 4096 free.
        const qint64 falta = Livres() - livres;
        if (enchimento.write(bloco.left(qsizetype(std::min<qint64>(falta, bloco.size())))) <= 0)
            break;
    }
    // Measured again because the loop may have stopped on a failed write; the first test keeps -1
    // from passing as full.
    return Livres() >= 0 && Livres() <= livres;
}

QStringList DiscoPequeno::Nomes() const
{
    QStringList nomes = QDir(m_pasta).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    nomes.removeAll(QStringLiteral(".enchimento"));
    return nomes;
}

void DiscoPequeno::Esvaziar()
{
    QFile::remove(Arquivo(QStringLiteral(".enchimento")));
}
