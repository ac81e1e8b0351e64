// obrantel-cli starts light: a command that needs neither the database, nor
// HTTP, nor printing loads none of their libraries; any other command is
// handed to obrantel-cli-completo and behaves as before.

#include "common/arquivoduravel.h"
#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/execucaocli.h"
#include "tests/support/pastasteste.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What a light command must not bring in, by the libraries' file names.
const char* const BibliotecasPesadas[] = {"libQt6Gui", "libQt6Widgets", "libQt6PrintSupport", "libQt6DBus",
                                          "libQt6Sql", "libQt6Network", "libfbclient", "libcurl", "libzint"};

// The libraries the dynamic loader looked up for the run, from its own trace.
QStringList carregadas(const QString& erros)
{
    QStringList nomes;
    for (const QString& linha : erros.split(u'\n'))
        if (const qsizetype i = linha.indexOf(QLatin1String("find library=")); i >= 0)
            nomes << linha.mid(i + 13).section(u' ', 0, 0);
    return nomes;
}

} // namespace

class TstCliLeve : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CertificadosTeste m_c;

    QString caminho(const QString& nome) const { return m_dir.filePath(nome); }

private slots:
    void initTestCase();
    void comandoLeveNaoCarregaPesadas_data();
    void comandoLeveNaoCarregaPesadas();
    void comandoPesadoPassaAoCompleto();
    void semOCompleto();
};

void TstCliLeve::initTestCase()
{
#ifndef Q_OS_LINUX
    QSKIP("o rastreio do carregador (LD_DEBUG) é do Linux");
#endif
    QVERIFY(m_dir.isValid());
    m_c = GerarCertificadosTeste(m_dir.path());
    QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
    QString erro;
    QVERIFY2(ArquivoDuravel::Gravar(caminho("cte.xml"), CTeFixtures::XmlParaAssinar(ve300).toUtf8(), erro),
             qPrintable(erro));
    const ResultadoCli r = ExecutarCli({"assinar", "--pfx", m_c.a1, "--senha-arquivo", m_c.arquivoSenha,
                                        caminho("cte.xml"), "-o", caminho("assinado.xml")});
    QVERIFY2(r.codigo == 0, qPrintable(r.erros));
}

void TstCliLeve::comandoLeveNaoCarregaPesadas_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("saida");
    const QString assinado = caminho("assinado.xml");
    QTest::newRow("versao") << QStringList{"versao"} << OBRANTEL_EXPECTED_VERSION;
    QTest::newRow("validar") << QStringList{"validar", assinado} << "XML válido";
    QTest::newRow("verificar") << QStringList{"verificar", "--ca", m_c.caPem, assinado} << "Assinatura válida";
    QTest::newRow("assinar") << QStringList{"assinar", "--pfx", m_c.a1, "--senha-arquivo", m_c.arquivoSenha,
                                            caminho("cte.xml")}
                             << "<Signature";
    QTest::newRow("regerar") << QStringList{"regerar", assinado} << "<Signature";
    QTest::newRow("certificado") << QStringList{"certificado", "--pfx", m_c.a1, "--senha-arquivo", m_c.arquivoSenha}
                                 << "CNPJ: 11222333000181";
}

void TstCliLeve::comandoLeveNaoCarregaPesadas()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, saida);
    const ResultadoCli r = ExecutarCli(argumentos, {"LD_DEBUG=libs"});
    QVERIFY2(r.codigo == 0, qPrintable(r.erros.right(2000)));
    QVERIFY2(r.saida.contains(saida), qPrintable(r.saida.left(500)));
    const QStringList bibliotecas = carregadas(r.erros);
    QVERIFY2(bibliotecas.contains(QLatin1String("libQt6Core.so.6")), qPrintable(bibliotecas.join(u' ')));
    for (const char* pesada : BibliotecasPesadas)
        for (const QString& b : bibliotecas)
            QVERIFY2(!b.startsWith(QLatin1String(pesada)), qPrintable(b));
}

// The full program answers for a heavy command, with the same usage text;
// the commands themselves are run that way by the CLI, simulator and print
// tests.
void TstCliLeve::comandoPesadoPassaAoCompleto()
{
    const ResultadoCli r = ExecutarCli({"criar-banco"}, {"LD_DEBUG=libs"});
    QCOMPARE(r.codigo, 2);
    QVERIFY2(r.erros.contains("Informe o caminho do banco a criar.\nUso: obrantel-cli criar-banco CAMINHO.fdb [--demo]\n"),
             qPrintable(r.erros.right(2000)));
    QVERIFY2(carregadas(r.erros).contains(QLatin1String("libfbclient.so.2")), qPrintable(r.erros.right(2000)));
}

// Installed without the full program, the light one still runs its own
// commands and says what is missing for the others.
void TstCliLeve::semOCompleto()
{
    QVERIFY(QFile::copy(PastasTeste::Bin() + "/obrantel-cli", caminho("obrantel-cli")));
    QString saida;
    QCOMPARE(Executar(caminho("obrantel-cli"), {"versao"}, &saida), 0);
    QCOMPARE(saida, QStringLiteral(OBRANTEL_EXPECTED_VERSION "\n"));
    QCOMPARE(Executar(caminho("obrantel-cli"), {"status"}, &saida), 1);
    QVERIFY2(saida.contains("Não foi possível executar " + caminho("obrantel-cli-completo")), qPrintable(saida));
    QVERIFY2(saida.contains("Reinstale o programa"), qPrintable(saida));
}

QTEST_GUILESS_MAIN(TstCliLeve)
#include "tst_clileve.moc"
