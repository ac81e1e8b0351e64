/*
 * Compresses text to gzip and Base64 and expects it back unchanged, has the system gzip program
 * unpack a raw stream, and feeds in damaged input that must give an empty optional. The damaged
 * rows are built in a data function and then run one at a time by the matching test.
 */
#include "engine/common/compactacao.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TstCompactacao : public QObject
{
    Q_OBJECT
private slots:
    void idaEVolta()
    {
        const QString texto = QStringLiteral("<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">Ação</MDFe>")
                                  .repeated(50);
        const QString b64 = Compactacao::GzipBase64(texto);
        // Fifty repeats leave enough redundancy to outweigh the third that Base64 adds in size.
        QVERIFY(b64.size() < texto.size());
        QCOMPARE(Compactacao::TextoDeGzipBase64(b64).value_or(QString()), texto);
    }

    // What we compress must be a gzip stream any tool reads.
    void gunzipDoSistemaLe()
    {
        QTemporaryDir dir;
        const QByteArray dados = QByteArrayLiteral("conteúdo comprimido\n").repeated(20);
        QFile f(dir.filePath("a.gz"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Compactacao::Gzip(dados));
        f.close();
        QProcess p;
        p.start("gzip", {"-dc", f.fileName()});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.readAllStandardOutput(), dados);
    }

    void entradaInvalida_data()
    {
        QTest::addColumn<QString>("base64");
        const QString valido = Compactacao::GzipBase64(QStringLiteral("texto qualquer de teste"));
        QTest::newRow("vazio") << QString();
        QTest::newRow("não é base64") << QStringLiteral("@@@###");
        QTest::newRow("base64 sem gzip") << QString::fromLatin1(QByteArray("texto puro").toBase64());
        // A gzip stream ends in an 8-byte trailer, so cutting 6 bytes damages the trailer but
        // leaves the compressed data whole.
        QTest::newRow("gzip truncado")
            << QString::fromLatin1(QByteArray::fromBase64(valido.toLatin1()).chopped(6).toBase64());
    }
    void entradaInvalida()
    {
        QFETCH(QString, base64);
        QVERIFY(!Compactacao::TextoDeGzipBase64(base64).has_value());
    }
};

QTEST_GUILESS_MAIN(TstCompactacao)
#include "tst_compactacao.moc"
