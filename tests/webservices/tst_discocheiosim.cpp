// enviar and consultar on a full disk, against sefaz-sim: nothing is
// reported as filed unless it was written whole, and a processed document
// already filed survives a query whose refiling cannot be written.

#include "tests/engine/ctefixtures.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/ambientesim.h"
#include "tests/support/discopequeno.h"
#include "tests/support/execucaocli.h"

#include "engine/cte/ctexmlwriter.h"
#include "engine/mdfe/mdfexmlwriter.h"
#include "common/func.h"

#include <QDir>
#include <QtTest>

namespace {

// Sends and queries documents through the command-line tool while its output folder sits on a
// small disk that can be filled on demand. The documento function produces an unsigned CT-e or
// MDF-e with its key, executa runs the tool, and ler reads the results back, giving empty bytes
// for a missing or unreadable file as well as an empty one. One slot runs for both families: a
// send without room, a send with room, a query that cannot rewrite, and the same query once there
// is room again.
QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An unsigned document of the family, numbered `numero`; its key in `chave`.
QString documento(const QString& familia, int numero, QString& chave)
{
    // Any family other than mdfe is built as a CT-e. The number is set before the XML is generated
    // and the key is read afterwards, so the key belongs to the numbered document.
    if (familia == QLatin1String("mdfe")) {
        TMDFe m = MDFeFixtures::MDFeCompleto();
        m.ide.nMDF = numero;
        TMDFeXmlWriter escritor(m, MDFeFixtures::Opcoes());
        escritor.GerarXml();
        chave = Func::SomenteDigitos(m.infMDFe.Id);
        return escritor.Xml();
    }
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.ide.nCT = numero;
    TCTeXmlWriter escritor(cte, CTeFixtures::Opcoes(ve300));
    escritor.GerarXml();
    chave = Func::SomenteDigitos(cte.infCTe.Id);
    return escritor.Xml();
}

} // namespace

class TstDiscoCheioSim : public QObject
{
    Q_OBJECT

    AmbienteSim m_amb;

    // Adds the connection and certificate options to a command. The output folder is a parameter
    // because it lies on the disk made by the running test, while certificates and inputs stay in
    // the ordinary environment.
    ResultadoCli executa(const QStringList& argumentos, const QString& tabela, const QString& pasta) const
    {
        return ExecutarCli(argumentos
                           + QStringList{QStringLiteral("--uf"), QStringLiteral("SP"), QStringLiteral("--ambiente"),
                                         QStringLiteral("2"), QStringLiteral("--pfx"), m_amb.c.a1,
                                         QStringLiteral("--senha-arquivo"), m_amb.c.arquivoSenha,
                                         QStringLiteral("--servicos"), m_amb.sim.Arquivo(tabela),
                                         QStringLiteral("--ca"), m_amb.sim.caServidor(), QStringLiteral("--pasta"),
                                         pasta});
    }

private slots:
    void initTestCase()
    {
        QString erro;
        // Where the small disk cannot be set up, the whole class is skipped, not failed, and the
        // simulator is not started.
        if (!DiscoPequeno::Preparar(erro))
            QSKIP(qPrintable(erro));
        QVERIFY2(m_amb.Iniciar(erro), qPrintable(erro));
    }

    void enviarEConsultar_data()
    {
        QTest::addColumn<QString>("familia");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("sufixo");
        QTest::newRow("CT-e") << "cte" << "CTeServicos.ini" << "-cte.xml";
        QTest::newRow("MDF-e") << "mdfe" << "MDFeServicos.ini" << "-mdfe.xml";
    }

    void enviarEConsultar()
    {
        QFETCH(QString, familia);
        QFETCH(QString, tabela);
        QFETCH(QString, sufixo);
        DiscoPequeno disco(1024);
        QVERIFY2(disco.Montado(), qPrintable(disco.Motivo()));
        const QString pasta = disco.Pasta();

        // Sent with one page of room: not filed, so not reported as filed.
        QString chave;
        // The input is written outside the small disk, so filling that disk affects only what the
        // tool itself writes.
        QFile entrada(m_amb.dir.filePath(familia + QStringLiteral("-cheio.xml")));
        QVERIFY(entrada.open(QIODevice::WriteOnly) && entrada.write(documento(familia, 901, chave).toUtf8()) > 0);
        // Closing flushes the text to disk before the tool opens the file from another process.
        entrada.close();
        QVERIFY(disco.Encher(4096));
        ResultadoCli r = executa({QStringLiteral("enviar"), entrada.fileName()}, tabela, pasta);
        QCOMPARE(r.codigo, 1);
        // Both halves matter: no path may be announced, and the error must give the full disk as
        // the reason, so another failure with exit code 1 does not pass.
        QVERIFY2(!r.saida.contains(QStringLiteral("Arquivo:")), qPrintable(r.saida));
        QVERIFY2(r.erros.contains(QStringLiteral("não há espaço livre no disco")), qPrintable(r.erros));
        // chave was filled in by documento as it built the text, so this is the name under which
        // the document would have been filed.
        QVERIFY2(!QFile::exists(QDir(pasta).filePath(chave + sufixo)), qPrintable(r.saida + r.erros));
        // Smaller files may have fitted in the room left, but none may be empty. Since ler also
        // gives empty bytes when it cannot open a file, an unreadable one fails too.
        for (const QString& nome : disco.Nomes())
            QVERIFY2(!ler(QDir(pasta).filePath(nome)).isEmpty(), qPrintable(nome));

        // Another document filed with room to spare.
        disco.Esvaziar();
        QFile segunda(m_amb.dir.filePath(familia + QStringLiteral("-livre.xml")));
        // Number 902 gives a new key and overwrites chave; from here on the paths and the queries
        // concern the second document only.
        QVERIFY(segunda.open(QIODevice::WriteOnly) && segunda.write(documento(familia, 902, chave).toUtf8()) > 0);
        segunda.close();
        r = executa({QStringLiteral("enviar"), segunda.fileName()}, tabela, pasta);
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        const QString processado = QDir(pasta).filePath(chave + sufixo);
        QCOMPARE(CampoSaida(r.saida, QStringLiteral("Arquivo")), processado);
        // The exact bytes are kept for comparison after the failed query, once the protocol has
        // shown that this is the processed document.
        const QByteArray bom = ler(processado);
        const QByteArray protocolo = CampoSaida(r.saida, QStringLiteral("Protocolo")).toUtf8();
        QVERIFY(!protocolo.isEmpty() && bom.contains(protocolo));
        // Names in the folder before the disk is filled again. Comparing against them later
        // reveals a leftover temporary file as well as a lost document.
        const QStringList antes = disco.Nomes();

        // The query's refiling finds a full disk: the filed document stays whole.
        QVERIFY(disco.Encher(0));
        r = executa({QStringLiteral("consultar"), chave}, tabela, pasta);
        QCOMPARE(r.codigo, 1);
        // The error must name the file it could not rewrite as well as the cause.
        QVERIFY2(r.erros.contains(processado) && r.erros.contains(QStringLiteral("não há espaço livre no disco")),
                 qPrintable(r.erros));
        // Byte for byte the same: had the tool truncated the file before writing, the full disk
        // would have left it short or empty.
        QCOMPARE(ler(processado), bom);
        QCOMPARE(disco.Nomes(), antes);

        disco.Esvaziar();
        // The same query with room again succeeds, which shows that the earlier failure came from
        // the disk and not from the document or the service.
        r = executa({QStringLiteral("consultar"), chave}, tabela, pasta);
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(CampoSaida(r.saida, QStringLiteral("Arquivo")), processado);
        // The rewritten document is only required to carry the protocol, not to equal the earlier
        // bytes, while the list of names must again be unchanged.
        QVERIFY(ler(processado).contains(protocolo));
        QCOMPARE(disco.Nomes(), antes);
    }
};

QTEST_GUILESS_MAIN(TstDiscoCheioSim)
#include "tst_discocheiosim.moc"
