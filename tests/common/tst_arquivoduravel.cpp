// The durable writer: what a reader finds after a write that worked and after
// one that failed (full disk, missing folder, a folder in the way), and the
// no-replace publish that database creation uses.

#include "common/arquivoduravel.h"
#include "tests/support/discopequeno.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// An unreadable file yields a marker text rather than an empty array, so a missing file cannot
// compare equal to an empty one.
QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ilegível>");
}

// QVERIFY and QCOMPARE return only from this helper: a failure marks the test as failed, but the
// caller goes on. The data reaches the disk when f goes out of scope.
void escrever(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(dados), dados.size());
}

// Hidden entries are listed too, because a leftover temporary whose name starts with a dot would
// otherwise go unnoticed.
QStringList nomes(const QString& pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Keeps the nine permission bits and drops the file type. A failed stat gives -1, which no real
// mode can equal.
int modo(const QString& caminho)
{
    struct stat info {};
    return ::stat(QFile::encodeName(caminho).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

class TstArquivoDuravel : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. A failure only warns: tests that use QTemporaryDir still
    // run, and falhaMantemOAnterior skips its own rows.
    void initTestCase()
    {
        QString motivo;
        if (!DiscoPequeno::Preparar(motivo))
            qWarning("Sem tmpfs: %s", qPrintable(motivo));
    }

    void gravaESubstitui()
    {
        QTemporaryDir pasta;
        const QString alvo = pasta.filePath(QStringLiteral("doc.xml"));
        QString erro;
        QVERIFY2(ArquivoDuravel::Gravar(alvo, "primeiro", erro), qPrintable(erro));
        QCOMPARE(ler(alvo), QByteArray("primeiro"));
        // 0640 differs from both 0600 and the common default 0644, so the later check can tell a
        // kept mode from a freshly assigned one.
        QVERIFY(::chmod(QFile::encodeName(alvo).constData(), 0640) == 0);
        const QByteArray grande(300 * 1024, 'g');
        QVERIFY2(ArquivoDuravel::Gravar(alvo, grande, erro), qPrintable(erro));
        QCOMPARE(ler(alvo), grande);
        // The replacement keeps who may read the file.
        QCOMPARE(modo(alvo), 0640);
        // The document must be the only entry left, which shows that neither write left a
        // temporary behind.
        QCOMPARE(nomes(pasta.path()), QStringList{QStringLiteral("doc.xml")});

        const QString chave = pasta.filePath(QStringLiteral("chave.pem"));
        // With the last argument true the new file must be readable by its owner alone; there is
        // no earlier file whose mode it could keep.
        QVERIFY2(ArquivoDuravel::Gravar(chave, "segredo", erro, true), qPrintable(erro));
        QCOMPARE(modo(chave), 0600);
    }

    // Each failure names the file and the reason, keeps the old content and
    // leaves no temporary file.
    void falhaMantemOAnterior_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("disco cheio") << "cheio" << "não há espaço livre no disco";
        QTest::newRow("disco cheio por pouco") << "quase" << "não há espaço livre no disco";
        QTest::newRow("pasta ausente") << "sem-pasta" << "a pasta não existe";
        QTest::newRow("pasta no lugar do arquivo") << "pasta" << "o destino é uma pasta";
    }

    void falhaMantemOAnterior()
    {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        // Each row builds its own disk, so what one row fills or creates cannot affect the next.
        DiscoPequeno disco(256);
        if (!disco.Montado())
            QSKIP(qPrintable(QStringLiteral("não foi possível montar um tmpfs: ") + disco.Motivo()));
        QString alvo = disco.Arquivo(QStringLiteral("doc.xml"));
        const QByteArray antigo(10000, 'a');
        // The old content has to be written before the disk is filled, while there is still room
        // for it.
        escrever(alvo, antigo);
        // 64 KiB is more than the 8192 bytes left in the "quase" row, so that write runs out of
        // space partway instead of at the start.
        QByteArray novo(64 * 1024, 'n');
        if (caso == QLatin1String("cheio")) {
            QVERIFY(disco.Encher(0));
        } else if (caso == QLatin1String("quase")) {
            // Room for the first pages only: the cut the old writer left behind.
            QVERIFY(disco.Encher(8192));
        } else if (caso == QLatin1String("sem-pasta")) {
            // Only the target changes. doc.xml stays where it was and is still checked below as an
            // untouched neighbour.
            alvo = disco.Arquivo(QStringLiteral("nao-existe/doc.xml"));
        } else {
            QVERIFY(QDir(disco.Pasta()).mkdir(QStringLiteral("pasta.xml")));
            alvo = disco.Arquivo(QStringLiteral("pasta.xml"));
        }
        // Taken after the obstacle is in place, so the filler or the folder counts as expected and
        // only something left by Gravar makes the lists differ.
        const QStringList antes = disco.Nomes();

        QString erro;
        QVERIFY(!ArquivoDuravel::Gravar(alvo, novo, erro));
        QVERIFY2(erro.contains(QFileInfo(alvo).absoluteFilePath()) && erro.contains(motivo), qPrintable(erro));
        QCOMPARE(ler(disco.Arquivo(QStringLiteral("doc.xml"))), antigo);
        QCOMPARE(disco.Nomes(), antes);

        // With room again, the same call works.
        disco.Esvaziar();
        // The other two rows are left out because emptying the disk does not remove their
        // obstacle.
        if (caso == QLatin1String("cheio") || caso == QLatin1String("quase")) {
            QVERIFY2(ArquivoDuravel::Gravar(alvo, novo, erro), qPrintable(erro));
            QCOMPARE(ler(alvo), novo);
        }
    }

    void publicarNaoSubstitui()
    {
        QTemporaryDir pasta;
        const QString pronto = pasta.filePath(QStringLiteral(".banco.fdb.criando"));
        const QString destino = pasta.filePath(QStringLiteral("banco.fdb"));
        escrever(pronto, "novo");
        escrever(destino, "existente");
        QString erro;
        // The refusal must also leave the prepared file in place, since the same file is published
        // again below.
        QVERIFY(!ArquivoDuravel::Publicar(pronto, destino, erro));
        QVERIFY2(erro.contains(QStringLiteral("já existe")), qPrintable(erro));
        QCOMPARE(ler(destino), QByteArray("existente"));

        QVERIFY(QFile::remove(destino));
        QVERIFY2(ArquivoDuravel::Publicar(pronto, destino, erro), qPrintable(erro));
        QCOMPARE(ler(destino), QByteArray("novo"));
        // The prepared name must be gone after success: publishing moves the file instead of
        // copying it.
        QCOMPARE(nomes(pasta.path()), QStringList{QStringLiteral("banco.fdb")});
    }
};

QTEST_GUILESS_MAIN(TstArquivoDuravel)
#include "tst_arquivoduravel.moc"
