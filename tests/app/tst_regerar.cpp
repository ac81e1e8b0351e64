// obrantel-cli regerar: reads a CT-e / CT-e OS file and writes it again.

#include "app/cli.h"
#include "engine/cte/cteengine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A small document of São Paulo; `forma`: "plain", "proc" or "proc-assinado".
QString documento(int numero, int modelo, const QString& forma)
{
    // Built through the engine, so the input has exactly the form that the writer produces. That
    // is what allows the tests to compare whole texts.
    TCTeEngine motor;
    Conhecimento& item = motor.Conhecimentos().Add();
    TCTe& c = item.CTe();
    c.ide.cUF = 35;
    c.ide.cCT = 7;
    c.ide.CFOP = 5353;
    c.ide.natOp = QStringLiteral("PRESTACAO DE SERVICO");
    c.ide.mod = modelo;
    c.ide.serie = 2;
    c.ide.nCT = numero;
    // A fixed offset of three hours behind UTC keeps the generated date the same whatever the time
    // zone of the machine.
    c.ide.dhEmi = QDateTime(QDate(2024, 6, 3), QTime(8, 0), Qt::OffsetFromUTC, -3 * 3600);
    c.emit_.CNPJ = QStringLiteral("11222333000181");
    c.emit_.IE = QStringLiteral("111222333444");
    c.emit_.xNome = QStringLiteral("TRANSPORTES TESTE LTDA");
    c.emit_.enderEmit.cMun = 3550308;
    c.emit_.enderEmit.xMun = QStringLiteral("SAO PAULO");
    c.emit_.enderEmit.UF = QStringLiteral("SP");
    c.vPrest.vTPrest = "250.5";
    // Generated a first time here because the blocks below copy the item's NumID and infCTe.Id.
    // The call at the end writes the document again with the protocol and signature included.
    item.GerarXML();
    // The two tests on `forma` are independent: "proc-assinado" enters both blocks, "proc" only
    // this one and "plain" neither.
    if (forma.startsWith(QLatin1String("proc"))) {
        c.procCTe.chCTe = item.NumID();
        c.procCTe.nProt = QStringLiteral("135240000001234");
        c.procCTe.dhRecbto = c.ide.dhEmi.addSecs(30);
        c.procCTe.cStat = 100;
        c.procCTe.xMotivo = QStringLiteral("Autorizado o uso do CT-e");
    }
    if (forma.endsWith(QLatin1String("assinado"))) {
        // The reference is # followed by the document's own Id, the XML Signature way of pointing
        // at an element of the same file. The tests look at whether the signature is kept, not at
        // whether it verifies.
        c.signature.URI = u'#' + c.infCTe.Id;
        c.signature.DigestValue = QStringLiteral("ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=");
        c.signature.SignatureValue = QStringLiteral("c2lnbmF0dXJl");
        c.signature.X509Certificate = QStringLiteral("Y2VydGlmaWNhZG8=");
    }
    return item.GerarXML();
}

// A failed open marks the running test as failed but returns only from this helper. The file is
// closed on return, so callers can read it straight away.
void gravar(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file and an empty one both give an empty result; callers that must tell them apart
// check that the file exists.
QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Runs inside the test process, with strings in place of the two output streams. Usage and full
// regeneration go through executaCli; standard output and refused files call regeraCTe directly.
class TstRegerar : public QObject
{
    Q_OBJECT
private slots:
    void usoIncorreto_data();
    void usoIncorreto();
    void regeraDocumentos_data();
    void regeraDocumentos();
    void semSaidaVaiParaASaidaPadrao();
    void arquivoRecusadoNaoGravaNada_data();
    void arquivoRecusadoNaoGravaNada();
};

// These are the arguments that come after the word "regerar", which the test itself puts in front.
void TstRegerar::usoIncorreto_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::newRow("sem argumentos") << QStringList{};
    QTest::newRow("duas entradas") << QStringList{"a.xml", "b.xml"};
    QTest::newRow("opção desconhecida") << QStringList{"a.xml", "--x"};
    QTest::newRow("-o sem arquivo") << QStringList{"a.xml", "-o"};
    QTest::newRow("-o duas vezes") << QStringList{"a.xml", "-o", "b.xml", "-o", "c.xml"};
}

void TstRegerar::usoIncorreto()
{
    QFETCH(QStringList, argumentos);
    QString out;
    QString err;
    QTextStream saida(&out);
    QTextStream erros(&err);
    QCOMPARE(executaCli(QStringList{QStringLiteral("regerar")} + argumentos, saida, erros), 2);
    QVERIFY(err.contains(QStringLiteral("Uso: obrantel-cli regerar ENTRADA.xml [-o SAIDA.xml]")));
    QVERIFY(out.isEmpty());
}

// `formas` has one entry for each document in the input file, so its size is also the number
// expected back. The model is shared by all of them.
void TstRegerar::regeraDocumentos_data()
{
    QTest::addColumn<QStringList>("formas");
    QTest::addColumn<int>("modelo");
    QTest::newRow("CT-e simples") << QStringList{"plain"} << 57;
    QTest::newRow("CT-e autorizado e assinado") << QStringList{"proc-assinado"} << 57;
    QTest::newRow("CT-e OS autorizado e assinado") << QStringList{"proc-assinado"} << 67;
    QTest::newRow("dois CT-e no arquivo") << QStringList{"proc", "plain"} << 57;
}

void TstRegerar::regeraDocumentos()
{
    QFETCH(QStringList, formas);
    QFETCH(int, modelo);
    QTemporaryDir pasta;
    QStringList originais;
    for (int i = 0; i < formas.size(); ++i)
        originais << documento(100 + i, modelo, formas.at(i));
    const QString entrada = pasta.filePath(QStringLiteral("entrada.xml"));
    // Several documents are simply joined by a line break, with no common root element. The reader
    // has to find each one in the text, as the two-document row shows with numbers 100 and 101.
    gravar(entrada, originais.join(u'\n').toUtf8());
    // The folder "sub" doesn't exist yet, so the command must create it before it writes.
    const QString saidaArq = pasta.filePath(QStringLiteral("sub/saida.xml"));

    QString out;
    QString err;
    QTextStream saida(&out);
    QTextStream erros(&err);
    QCOMPARE(executaCli({QStringLiteral("regerar"), entrada, QStringLiteral("-o"), saidaArq}, saida, erros), 0);
    // The small test documents leave required elements empty: the writer's
    // alerts are reported, the file is written all the same.
    QVERIFY2(err.isEmpty() || err.startsWith(QLatin1String("Avisos do CT-e 100:")), qPrintable(err));
    QVERIFY(out.isEmpty());

    // The result reads back as the same documents, signatures and protocols kept.
    TCTeEngine motor;
    // Output and input are loaded by the same reader and compared field by field, so a difference
    // comes from the rewriting.
    QVERIFY(motor.Conhecimentos().LoadFromFile(saidaArq));
    QCOMPARE(motor.Conhecimentos().Count(), formas.size());
    TCTeEngine original;
    QVERIFY(original.Conhecimentos().LoadFromFile(entrada));
    for (int i = 0; i < formas.size(); ++i) {
        const TCTe& novo = motor.Conhecimentos().Items(i).CTe();
        QVERIFY(novo == original.Conhecimentos().Items(i).CTe());
        // Checked against the requested form as well, since two documents that had both lost their
        // signature or protocol would still be equal.
        QCOMPARE(novo.signature.Preenchida(), formas.at(i).endsWith(QLatin1String("assinado")));
        QCOMPARE(!novo.procCTe.nProt.isEmpty(), formas.at(i).startsWith(QLatin1String("proc")));
    }
    // The exact text is compared only for a single document. How several are separated in the
    // output is left open.
    if (formas.size() == 1)
        QCOMPARE(ler(saidaArq), originais.first().toUtf8());
}

void TstRegerar::semSaidaVaiParaASaidaPadrao()
{
    QTemporaryDir pasta;
    const QString xml = documento(5, 57, QStringLiteral("proc-assinado"));
    const QString entrada = pasta.filePath(QStringLiteral("e.xml"));
    gravar(entrada, xml.toUtf8());
    QString out;
    QString err;
    QTextStream saida(&out);
    QTextStream erros(&err);
    // An empty output path selects the stream. Note the order: regeraCTe takes the error stream
    // before the output stream, the opposite of executaCli.
    QCOMPARE(regeraCTe(entrada, QString(), erros, saida), 0);
    QCOMPARE(out, xml + u'\n');
    // The input must still be the only file in its folder, so no output file was written beside
    // it.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("e.xml")});
}

void TstRegerar::arquivoRecusadoNaoGravaNada_data()
{
    QTest::addColumn<QByteArray>("conteudo"); // empty: no input file at all
    QTest::addColumn<QString>("trecho");
    QTest::newRow("arquivo inexistente") << QByteArray() << "não encontrado";
    QTest::newRow("não é XML") << QByteArray("texto qualquer") << "Nenhum CT-e ou CT-e OS encontrado";
    // Well-formed XML of another document type is treated like plain text: no CT-e was found.
    QTest::newRow("MDF-e") << QByteArray("<MDFe><infMDFe/></MDFe>") << "Nenhum CT-e ou CT-e OS encontrado";
    const QByteArray bom = documento(1, 57, QStringLiteral("proc")).toUtf8();
    // Half of a valid document starts correctly but never closes its elements. It must be reported
    // as incomplete, not as a file without a CT-e.
    QTest::newRow("truncado") << bom.left(bom.size() / 2) << "Documento incompleto";
}

void TstRegerar::arquivoRecusadoNaoGravaNada()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(QString, trecho);
    QTemporaryDir pasta;
    const QString entrada = pasta.filePath(QStringLiteral("entrada.xml"));
    if (!conteudo.isEmpty())
        gravar(entrada, conteudo);
    const QString saidaArq = pasta.filePath(QStringLiteral("saida.xml"));
    QString out;
    QString err;
    QTextStream saida(&out);
    QTextStream erros(&err);
    // The command line was correct and the file wasn't, hence 1 and not the 2 of the usage tests.
    QCOMPARE(regeraCTe(entrada, saidaArq, erros, saida), 1);
    // The message must name the file as the system writes paths, with backslashes on Windows, so
    // the expected path is converted in the same way.
    QVERIFY2(err.contains(QDir::toNativeSeparators(entrada)), qPrintable(err));
    QVERIFY2(err.contains(trecho), qPrintable(err));
    // The output file must not exist even empty: the input is judged before anything is created.
    QVERIFY(!QFile::exists(saidaArq));
    QVERIFY(out.isEmpty());
}

QTEST_GUILESS_MAIN(TstRegerar)
#include "tst_regerar.moc"
