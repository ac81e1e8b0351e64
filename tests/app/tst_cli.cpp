// obrantel-cli as a user runs it: exit statuses, messages, the database it makes.

#include "tests/support/bancoteste.h"
#include "data/dm.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/pastasteste.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// What one run of the tool left behind. A crash leaves codigo at -1, a value no test here expects,
// so it can't pass for one of the tool's own statuses.
struct Resultado
{
    int codigo = -1;
    QString saida;
    QString erros;
};

// Runs the built tool as a separate process, with two minutes to finish. Standard output and
// standard error are read apart, because the tests check which of the two a text goes to. Both are
// decoded as UTF-8, which the accented messages need.
Resultado executa(const QStringList& argumentos)
{
    QProcess p;
    p.start(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"), argumentos);
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TstCli : public QObject
{
    Q_OBJECT
private slots:
    void usoIncorreto_data();
    void usoIncorreto();
    void versao();
    void criaBancoDemoENaoSobrescreve();
    void regeraMDFe_data();
    void regeraMDFe();
    void semWidgets();
};

// Each row is a command line that must be refused before any work starts. The file names are never
// created: the refusal concerns the shape of the arguments.
void TstCli::usoIncorreto_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::newRow("sem comando") << QStringList{};
    QTest::newRow("comando desconhecido") << QStringList{"apagar-tudo"};
    QTest::newRow("sem caminho") << QStringList{"criar-banco"};
    QTest::newRow("opcao desconhecida") << QStringList{"criar-banco", "x.fdb", "--sobrescrever"};
    QTest::newRow("dois caminhos") << QStringList{"criar-banco", "a.fdb", "b.fdb"};
}

// Status 2 means a wrong command line; status 1, checked further down, means a well-formed command
// that failed. Scripts can tell the two apart, so keep them distinct.
void TstCli::usoIncorreto()
{
    QFETCH(QStringList, argumentos);
    const Resultado r = executa(argumentos);
    QCOMPARE(r.codigo, 2);
    QVERIFY(r.erros.contains("Uso: obrantel-cli"));
}

void TstCli::versao()
{
    const Resultado r = executa({"versao"});
    QCOMPARE(r.codigo, 0);
    QCOMPARE(r.saida.trimmed(), QStringLiteral(OBRANTEL_EXPECTED_VERSION));
}

void TstCli::criaBancoDemoENaoSobrescreve()
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("novo.fdb");
    Resultado r = executa({"criar-banco", caminho, "--demo"});
    QVERIFY2(r.codigo == 0, qPrintable(r.erros));
    QVERIFY(QFileInfo::exists(caminho));

    // Opens the new file through the application's own data layer, which proves that it is a
    // usable database holding the demo company and not merely a file that exists.
    TDM dm(pasta.path());
    ConexaoBanco c;
    c.caminhoBanco = caminho;
    dm.abreConexoes(c);
    QCOMPARE(dm.RetornaStringTabela("RAZAO_EMP", "EMPRESA", "COD_EMP", 1), QStringLiteral("EMPRESA TESTE"));
    // Closed before the time and size are read, so that only the second run of the tool can change
    // them.
    dm.fechaConexoes();

    const QDateTime antes = QFileInfo(caminho).lastModified();
    const qint64 tamanho = QFileInfo(caminho).size();
    // The same path without --demo must fail with status 1. Equal time and size then show that the
    // existing database wasn't rewritten.
    r = executa({"criar-banco", caminho});
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erros.contains("já existe"), qPrintable(r.erros));
    QCOMPARE(QFileInfo(caminho).lastModified(), antes);
    QCOMPARE(QFileInfo(caminho).size(), tamanho);

    // The parent folder is missing, so creation must fail with its own message.
    r = executa({"criar-banco", pasta.filePath("pasta-que-nao-existe/x.fdb")});
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erros.contains("Não foi possível criar o banco de dados"), qPrintable(r.erros));
}

void TstCli::regeraMDFe_data()
{
    QTest::addColumn<bool>("autorizado");
    QTest::newRow("MDFe assinado") << false;
    QTest::newRow("mdfeProc") << true;
}

// The tool reads the manifest back and writes what the writer wrote.
void TstCli::regeraMDFe()
{
    QFETCH(bool, autorizado);
    TMDFe m = MDFeFixtures::MDFeCompleto();
    QString esperado = MDFeFixtures::GerarAssinado(m, MDFeFixtures::Opcoes());
    // The authorised case needs a second writing: the first text was made before the protocol was
    // filled in, so the expected XML is generated again from the changed manifest.
    if (autorizado) {
        MDFeFixtures::SimularAutorizacao(m);
        TMDFeXmlWriter w(m, MDFeFixtures::Opcoes());
        w.GerarXml();
        esperado = w.Xml();
        QVERIFY(esperado.contains("<mdfeProc"));
    }
    QTemporaryDir pasta;
    const QString entrada = pasta.filePath("mdfe.xml");
    QFile f(entrada);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(esperado.toUtf8()) > 0);
    // Closed so that buffered bytes reach the disk before the other process reads the file.
    f.close();

    Resultado r = executa({"regerar", entrada});
    QVERIFY2(r.codigo == 0, qPrintable(r.erros));
    // On standard output the document is followed by one line break. With -o, below, the file must
    // hold the document alone.
    QCOMPARE(r.saida, esperado + u'\n');

    const QString saida = pasta.filePath("saida.xml");
    r = executa({"regerar", entrada, "-o", saida});
    QVERIFY2(r.codigo == 0, qPrintable(r.erros));
    QFile gravado(saida);
    QVERIFY(gravado.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(gravado.readAll()), esperado);
}

// The command line loads no widgets: printing writes PDF with Qt Gui alone.
void TstCli::semWidgets()
{
    // ldd lists the shared libraries that the program would load. Where it isn't installed the
    // test is skipped, not failed.
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    if (ldd.isEmpty())
        QSKIP("ldd não disponível");
    QProcess p;
    p.start(ldd, {PastasTeste::Bin() + QStringLiteral("/obrantel-cli")});
    QVERIFY(p.waitForFinished(60000));
    const QString bibliotecas = QString::fromUtf8(p.readAllStandardOutput());
    // Guards the two checks that follow: with empty or unrelated ldd output they would pass
    // without having examined anything.
    QVERIFY2(bibliotecas.contains(QLatin1String("libQt6Core")), qPrintable(bibliotecas));
    QVERIFY2(!bibliotecas.contains(QLatin1String("Widgets"), Qt::CaseInsensitive), qPrintable(bibliotecas));
    QVERIFY2(!bibliotecas.contains(QLatin1String("PrintSupport"), Qt::CaseInsensitive), qPrintable(bibliotecas));
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
