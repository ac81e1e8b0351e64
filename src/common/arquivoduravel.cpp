/*
 * Puts content safely on disk with POSIX calls before a file gets its final name. Gravar() fills a
 * temporary file and renames it over the target, while Publicar() links an already finished file
 * under a new name. Both follow the same order: sync the data, give the name, sync the folder.
 * Naming the file before its data is synced could leave a cut-off file under the final name after
 * a power cut. Failures travel as errno values until they become Portuguese messages.
 */
#include "common/arquivoduravel.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString nativo(const QString& caminho)
{
    return QFileInfo(caminho).absoluteFilePath();
}

QString falha(const QString& caminho, int codigo)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the path is not
    // replaced.
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2. O arquivo anterior, se havia, "
                          "foi mantido; libere espaço ou verifique a pasta e tente de novo.")
        .arg(nativo(caminho), ArquivoDuravel::MotivoDoSistema(codigo));
}

// Syncs the folder so that a rename in it survives a power cut. File systems
// that cannot sync a folder (EINVAL) already made the rename durable.
int sincronizarPasta(const QByteArray& pasta)
{
    const int fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // The code is taken before close(), which may change errno.
    const int codigo = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return codigo;
}

// A new file beside `destino`, named so that it cannot be taken for a
// document; -1 with errno set when none can be made.
int criarTemporario(const QFileInfo& destino, mode_t modo, QByteArray& nome)
{
    // Only a name collision is worth another try; other errors return at once with their errno.
    for (int tentativa = 0; tentativa < 16; ++tentativa) {
        const QString sufixo = QString::number(QRandomGenerator::global()->generate64(), 36);
        // The same folder keeps both names on one file system, which rename() requires. "nota.xml"
        // becomes ".nota.xml.<random>.tmp".
        nome = QFile::encodeName(destino.absolutePath() + QStringLiteral("/.") + destino.fileName() + u'.' + sufixo
                                 + QStringLiteral(".tmp"));
        // O_EXCL refuses an existing name, so a file belonging to another process is never opened
        // or overwritten.
        const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes every byte (a full disk shows as a short write, then an error),
// syncs and checks what the file system holds. 0 or the errno value.
int escreverTudo(int fd, const QByteArray& conteudo)
{
    const char* dados = conteudo.constData();
    qint64 falta = conteudo.size();
    // write() may accept only part: with 10 bytes to go and 4 written, the pointer advances 4 and
    // 6 remain. A signal (EINTR) just repeats the call.
    while (falta > 0) {
        const ssize_t escrito = ::write(fd, dados, size_t(falta));
        if (escrito < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Treated as a full disk, since retrying a write that makes no progress could loop
        // forever.
        if (escrito == 0)
            return ENOSPC;
        dados += escrito;
        falta -= escrito;
    }
    if (::fsync(fd) != 0)
        return errno;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    return info.st_size == conteudo.size() ? 0 : EIO;
}

} // namespace

namespace ArquivoDuravel {

QString MotivoDoSistema(int codigo)
{
    switch (codigo) {
    case ENOSPC:
        return QStringLiteral("não há espaço livre no disco");
    case EDQUOT:
        return QStringLiteral("a cota de disco do usuário se esgotou");
    case EACCES:
    case EPERM:
        return QStringLiteral("permissão negada");
    case EROFS:
        return QStringLiteral("o disco é somente leitura");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("a pasta não existe");
    case EISDIR:
        return QStringLiteral("o destino é uma pasta");
    case EEXIST:
        return QStringLiteral("o arquivo já existe");
    case ENAMETOOLONG:
        return QStringLiteral("o nome do arquivo é longo demais");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco");
    default:
        return QString::fromLocal8Bit(std::strerror(codigo));
    }
}

bool Gravar(const QString& caminho, const QByteArray& conteudo, QString& erro, bool somenteDono)
{
    const QFileInfo destino(caminho);
    // rename() cannot put a file over a folder, so this is refused before a temporary file is
    // created.
    if (destino.isDir()) {
        erro = falha(caminho, EISDIR);
        return false;
    }
    const QByteArray nomeDestino = QFile::encodeName(destino.absoluteFilePath());
    QByteArray temporario;
    // The process umask still reduces 0666, as for an ordinary new file.
    const int fd = criarTemporario(destino, somenteDono ? 0600 : 0666, temporario);
    if (fd < 0) {
        erro = falha(caminho, errno);
        return false;
    }
    // A replaced file keeps who may read it (a certificate store stays private).
    struct stat anterior {};
    // Holds the first failure. Later steps run only while it is 0, except close(), which must
    // release the descriptor in either case.
    int codigo = 0;
    // When stat() finds no earlier file, the mode given at creation stays. The mask 07777 drops
    // the file type bits from st_mode, leaving the permissions.
    if (!somenteDono && ::stat(nomeDestino.constData(), &anterior) == 0
        && ::fchmod(fd, anterior.st_mode & 07777) != 0)
        codigo = errno;
    if (codigo == 0)
        codigo = escreverTudo(fd, conteudo);
    // close() can report a delayed write error, so it is checked before the rename; an earlier
    // code is not overwritten.
    if (::close(fd) != 0 && codigo == 0)
        codigo = errno;
    if (codigo == 0 && ::rename(temporario.constData(), nomeDestino.constData()) != 0)
        codigo = errno;
    if (codigo != 0) {
        ::unlink(temporario.constData());
        erro = falha(caminho, codigo);
        return false;
    }
    // The new file already has its name here, so falha(), which says the old one was kept, would
    // be wrong. The result is still false because the rename may not survive a power cut.
    if (const int pasta = sincronizarPasta(QFile::encodeName(destino.absolutePath())); pasta != 0) {
        erro = QStringLiteral("O arquivo \"%1\" foi gravado, mas a pasta não pôde ser sincronizada com o disco: "
                              "%2. Verifique o disco e grave de novo.")
                   .arg(nativo(caminho), MotivoDoSistema(pasta));
        return false;
    }
    return true;
}

bool Publicar(const QString& origem, const QString& destino, QString& erro)
{
    const QByteArray de = QFile::encodeName(nativo(origem));
    const QByteArray para = QFile::encodeName(nativo(destino));
    int codigo = 0;
    // A read-only descriptor is enough for fsync() to flush data written through another one.
    const int fd = ::open(de.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        codigo = errno;
    if (fd >= 0)
        ::close(fd);
    // A hard link never replaces an existing name; the temporary name goes after.
    if (codigo == 0 && ::link(de.constData(), para.constData()) != 0)
        codigo = errno;
    // Both names now refer to the same file, so removing the old one loses no data. A stop between
    // the two calls leaves both names.
    if (codigo == 0) {
        ::unlink(de.constData());
        codigo = sincronizarPasta(QFile::encodeName(QFileInfo(destino).absolutePath()));
    }
    if (codigo != 0) {
        erro = falha(destino, codigo);
        return false;
    }
    return true;
}

} // namespace ArquivoDuravel
