#include "data/firebirdembutido.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Every program of this user must agree on the folder, or their locks would
// not see each other. It is the user's own (the temporary folder is shared
// on Unix): a folder of that name owned by someone else is not used.
QString pastaTravas()
{
#ifdef Q_OS_UNIX
    const auto dono = static_cast<uint>(getuid());
    const QString pasta = QDir::temp().filePath(QStringLiteral("obrantel-firebird-%1").arg(dono));
#else
    const QString pasta = QDir::temp().filePath(QStringLiteral("obrantel-firebird"));
#endif
    if (!QDir().mkpath(pasta))
        return {};
#ifdef Q_OS_UNIX
    if (QFileInfo(pasta).ownerId() != dono)
        return {};
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    return pasta;
}

} // namespace

void configuraFirebirdEmbutido(const QString& pastaProgramas)
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD"))
        return;
    const QString raiz = QDir(pastaProgramas).filePath(QStringLiteral("firebird"));
    if (!QFileInfo::exists(QDir(raiz).filePath(QStringLiteral("firebird.conf"))))
        return;
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString travas = pastaTravas();
        if (travas.isEmpty())
            return; // without a lock folder of our own the system's exclusive mode is the safe one
        qputenv("FIREBIRD_LOCK", QDir::toNativeSeparators(travas).toLocal8Bit());
    }
    qputenv("FIREBIRD", QDir::toNativeSeparators(raiz).toLocal8Bit());
}
