// obrantel-cli on a full disk: a command that cannot write its whole output
// fails (exit 1, the file and the reason on standard error, no "Arquivo:"),
// the file that was there stays as it was, and the same command works once
// there is room again. The disk is a tmpfs mounted for the test.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/discopequeno.h"
#include "tests/support/execucaocli.h"

#include "engine/cte/ctexmlwriter.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

ResultadoCli cli(const QStringList& argumentos, const QString& senha)
{
    return ExecutarCli(argumentos, {QStringLiteral("OBRANTEL_SENHA_PFX=") + senha,
                                    QStringLiteral("QT_QPA_PLATFORM=offscreen")});
}

QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString gravar(const QString& caminho, const QString& texto)
{
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(texto.toUtf8());
    return caminho;
}

} // namespace

class TstCliDiscoCheio : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    QString m_cte;         // unsigned CT-e
    QString m_cteProc;     // authorised CT-e with its protocol
    QString m_mdfeProc;    // authorised MDF-e with its protocol

private slots:
    void initTestCase()
    {
        QString motivo;
        if (!DiscoPequeno::Preparar(motivo))
            QSKIP(qPrintable(motivo));
        QVERIFY(m_dir.isValid());
        m_c = GerarCertificadosTeste(m_dir.path());
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        TCTe cte = CTeFixtures::CTeCompleto(ve300);
        TCTeXmlWriter escritor(cte, CTeFixtures::Opcoes(ve300));
        escritor.GerarXml();
        m_cte = gravar(m_dir.filePath(QStringLiteral("cte.xml")), escritor.Xml());
        TCTe autorizado = CTeFixtures::CTeCompleto(ve300);
        CTeFixtures::SimularAutorizacao(autorizado);
        m_cteProc = gravar(m_dir.filePath(QStringLiteral("cteproc.xml")),
                           CTeFixtures::GerarAssinado(autorizado, CTeFixtures::Opcoes(ve300)));
        TMDFe mdfe = MDFeFixtures::MDFeCompleto();
        MDFeFixtures::SimularAutorizacao(mdfe);
        m_mdfeProc = gravar(m_dir.filePath(QStringLiteral("mdfeproc.xml")),
                            MDFeFixtures::GerarAssinado(mdfe, MDFeFixtures::Opcoes()));
    }

    void saidaNaoFicaCortada_data()
    {
        QTest::addColumn<QStringList>("argumentos"); // "ALVO" stands for the output file
        QTest::addColumn<QString>("alvo");
        QTest::addColumn<QByteArray>("inicio");      // how a whole output starts
        QTest::addColumn<QByteArray>("fim");         // and ends
        QTest::newRow("assinar -o") << QStringList{"assinar", "--pfx", m_c.a1, m_cte, "-o", "ALVO"}
                                    << "assinado.xml" << QByteArray("<?xml") << QByteArray("</CTe>");
        QTest::newRow("regerar -o CT-e") << QStringList{"regerar", m_cteProc, "-o", "ALVO"} << "regerado.xml"
                                         << QByteArray("<?xml") << QByteArray("</cteProc>");
        QTest::newRow("regerar -o MDF-e") << QStringList{"regerar", m_mdfeProc, "-o", "ALVO"} << "regerado.xml"
                                          << QByteArray("<?xml") << QByteArray("</mdfeProc>");
        QTest::newRow("imprimir -o DACTE") << QStringList{"imprimir", m_cteProc, "-o", "ALVO"} << "dacte.pdf"
                                           << QByteArray("%PDF") << QByteArray("%%EOF\n");
        QTest::newRow("imprimir -o DAMDFE") << QStringList{"imprimir", m_mdfeProc, "-o", "ALVO"} << "damdfe.pdf"
                                            << QByteArray("%PDF") << QByteArray("%%EOF\n");
    }

    void saidaNaoFicaCortada()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, alvo);
        QFETCH(QByteArray, inicio);
        QFETCH(QByteArray, fim);
        DiscoPequeno disco(512);
        QVERIFY2(disco.Montado(), qPrintable(disco.Motivo()));
        const QString destino = disco.Arquivo(alvo);
        argumentos.replaceInStrings(QStringLiteral("ALVO"), destino);
        const QByteArray anterior = "o arquivo que o usuário já tinha";
        gravar(destino, QString::fromUtf8(anterior));

        // Room for one page: the point where the old writer cut the output off.
        QVERIFY(disco.Encher(4096));
        ResultadoCli r = cli(argumentos, m_c.senha);
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.erros.contains(destino) && r.erros.contains(QStringLiteral("não há espaço livre no disco")),
                 qPrintable(r.erros));
        QVERIFY2(!r.saida.contains(QStringLiteral("Arquivo:")), qPrintable(r.saida));
        QCOMPARE(ler(destino), anterior);
        QCOMPARE(disco.Nomes(), QStringList{alvo});

        // With room, the same command writes the whole output over the old file.
        disco.Esvaziar();
        r = cli(argumentos, m_c.senha);
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        const QByteArray escrito = ler(destino);
        QVERIFY2(escrito.size() > 4096, "the output must not fit in the room the full disk had left");
        QVERIFY(escrito.startsWith(inicio));
        QVERIFY2(escrito.trimmed().endsWith(fim.trimmed()), escrito.right(80).constData());
        QCOMPARE(disco.Nomes(), QStringList{alvo});
    }

    // A database that does not fit leaves nothing behind; the retry works.
    void criarBancoSemEspaco()
    {
        DiscoPequeno disco(65536);
        QVERIFY2(disco.Montado(), qPrintable(disco.Motivo()));
        const QString banco = disco.Arquivo(QStringLiteral("obrantel.fdb"));
        QVERIFY(disco.Encher(256 * 1024));
        ResultadoCli r = cli({QStringLiteral("criar-banco"), banco}, {});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(!r.erros.trimmed().isEmpty(), qPrintable(r.saida));
        QCOMPARE(disco.Nomes(), QStringList{});

        disco.Esvaziar();
        r = cli({QStringLiteral("criar-banco"), banco}, {});
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(disco.Nomes(), QStringList{QStringLiteral("obrantel.fdb")});
    }
};

QTEST_GUILESS_MAIN(TstCliDiscoCheio)
#include "tst_clidiscocheio.moc"
