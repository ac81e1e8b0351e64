// obrantel-cli over many documents in one call, as an ERP runs it on a
// folder: one line per document in input order, a summary, exit 1 when any
// failed, each result in the output folder under its input's name.

#include "common/arquivoduravel.h"
#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/execucaocli.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The caller's numero goes into the fixture, and each folder built in initTestCase uses different
// numbers, so no two of its documents are the same.
QString cteParaAssinar(int numero)
{
    return CTeFixtures::XmlParaAssinar(ve300, numero);
}

// A file that cannot be opened gives the same empty array as an empty file. pastaMistura relies on
// this to read "no output written" as an empty result.
QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "OK" or "ERRO" per document, read off the result lines that name them in
// order; the summary must follow them.
QStringList estados(const QString& saida, const QStringList& arquivos, const QString& resumo)
{
    // Skipping empty parts drops the piece after the last newline, so the list holds just the
    // result lines and the summary.
    const QStringList linhas = saida.split(u'\n', Qt::SkipEmptyParts);
    // The size test comes first, which keeps constLast() off an empty list and at(i) below in
    // range: ten documents need eleven lines. The one-element list returned here matches no
    // expected list, since those have at least two entries, and it shows up readably in the
    // QCOMPARE output.
    if (linhas.size() != arquivos.size() + 1 || linhas.constLast() != resumo)
        return {QStringLiteral("saída inesperada")};
    QStringList r;
    for (qsizetype i = 0; i < arquivos.size(); ++i) {
        const QString arquivo = QDir::toNativeSeparators(arquivos.at(i));
        const QString& linha = linhas.at(i);
        // A failed line must have a colon right after the path, while a good one only has to begin
        // with it. A line naming another document, as when the order is wrong, becomes "?", which
        // no test expects.
        r << (linha.startsWith(QStringLiteral("OK ") + arquivo)          ? QStringLiteral("OK")
              : linha.startsWith(QStringLiteral("ERRO ") + arquivo + u':') ? QStringLiteral("ERRO")
                                                                          : QStringLiteral("?"));
    }
    return r;
}

} // namespace

// Qt Test runs initTestCase first and then the other slots in declaration order, calling each
// _data slot just before its test. initTestCase leaves the certificates, the folder entrada and
// the folder m_mistura under m_dir, and the tests treat these as read-only input. Outputs go to a
// different folder for each test or command, because several checks count the files found there.
class TstCliLote : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled by initTestCase. Its files are generated inside m_dir, so they last only as long as
    // that folder.
    CertificadosTeste m_c;
    QString m_mistura; // signed, broken, signed, unsigned

    QString caminho(const QString& nome) const { return m_dir.filePath(nome); }
    // Only the start of a signing call: the caller appends the inputs and -o. The password is
    // passed as a file, so it never appears among the arguments.
    QStringList assinar() const
    {
        return {QStringLiteral("assinar"), QStringLiteral("--pfx"), m_c.a1, QStringLiteral("--senha-arquivo"),
                m_c.arquivoSenha};
    }
    // The parent folder is made first, and && skips the write if that fails. QVERIFY2 marks the
    // test as failed but returns only from this helper, so the caller carries on with its next
    // statement.
    void gravar(const QString& caminho, const QByteArray& bytes)
    {
        QString erro;
        QVERIFY2(QDir().mkpath(QFileInfo(caminho).absolutePath()) && ArquivoDuravel::Gravar(caminho, bytes, erro),
                 qPrintable(erro));
    }

private slots:
    void initTestCase();
    void assinaPastaEConfereComXmlsec();
    void pastaMistura_data();
    void pastaMistura();
    void recusas_data();
    void recusas();
    void naoGravaSobreEntradaNemDuasVezes();
};

void TstCliLote::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Must precede the calls to assinar() below, which read the certificate and password paths
    // from m_c.
    m_c = GerarCertificadosTeste(m_dir.path());
    QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
    // Ten documents, the fourth not XML, and what a folder run must skip.
    for (int n = 1; n <= 10; ++n)
        gravar(caminho(QStringLiteral("entrada/doc-%1.xml").arg(n, 2, 10, QChar(u'0'))),
               n == 4 ? QByteArray("<CTe><infCte>") : cteParaAssinar(n).toUtf8());
    // Neither this file nor sub/doc-99.xml may count: the signing test expects exactly 10
    // documents, so a folder stands for the .xml files directly in it.
    gravar(caminho("entrada/leia-me.txt"), "não é documento");
    gravar(caminho("entrada/sub/doc-99.xml"), cteParaAssinar(99).toUtf8());

    m_mistura = caminho("mistura");
    QVERIFY(QDir().mkpath(m_mistura));
    // The unsigned sources n1.xml and n3.xml stay outside mistura, so that folder ends up with
    // exactly four documents. Here -o names a file, which is accepted for a single input.
    for (int n : {1, 3}) {
        gravar(caminho(QStringLiteral("n%1.xml").arg(n)), cteParaAssinar(n).toUtf8());
        const ResultadoCli r = ExecutarCli(assinar() + QStringList{caminho(QStringLiteral("n%1.xml").arg(n)), "-o",
                                                                   caminho(QStringLiteral("mistura/%1-assinado.xml").arg(n))});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
    }
    // The leading digits fix the order in which the folder is read. The expected lists in
    // pastaMistura_data depend on that order.
    gravar(caminho("mistura/2-quebrado.xml"), "<CTe><infCte>");
    gravar(caminho("mistura/4-sem-assinatura.xml"), cteParaAssinar(4).toUtf8());
}

// The whole folder signed into a new folder, the bad document named and
// skipped; what was signed verifies with xmlsec1 and, as a folder, with
// validar and verificar.
void TstCliLote::assinaPastaEConfereComXmlsec()
{
    // Neither assinados nor nova exists yet, so the run has to create both levels.
    const QString saida = caminho("assinados/nova");
    ResultadoCli r = ExecutarCli(assinar() + QStringList{caminho("entrada"), "-o", saida});
    // One bad document is enough for exit code 1, even though the other nine are signed.
    QCOMPARE(r.codigo, 1);
    QStringList entradas;
    QStringList esperado;
    QStringList assinados;
    for (int n = 1; n <= 10; ++n) {
        // Zero padding makes name order equal number order: 4 gives doc-04 and 10 gives doc-10.
        // Unpadded, doc-10 would sort before doc-2 and the result lines would no longer match
        // entradas.
        const QString nome = QStringLiteral("doc-%1.xml").arg(n, 2, 10, QChar(u'0'));
        entradas << caminho("entrada/" + nome);
        esperado << (n == 4 ? "ERRO" : "OK");
        // Document 4 has no output, so from there on the positions in assinados run one behind
        // those in entradas.
        if (n != 4)
            assinados << QDir(saida).filePath(nome);
    }
    QCOMPARE(estados(r.saida, entradas, "10 documentos: 9 ok, 1 com erro"), esperado);
    QVERIFY2(r.saida.contains(QStringLiteral("OK %1 Arquivo: %2\n").arg(entradas.first(), assinados.first())),
             qPrintable(r.saida));
    QVERIFY2(r.saida.contains("doc-04.xml: O arquivo não é um XML válido"), qPrintable(r.saida));
    QCOMPARE(QDir(saida).entryList(QDir::Files), QDir(saida).entryList(QDir::Files, QDir::Name));
    QCOMPARE(QDir(saida).entryList(QDir::Files).size(), 9);
    QVERIFY(!QFile::exists(QDir(saida).filePath("doc-04.xml")));
    // The source document must still be unsigned, since signing writes only to the output folder.
    QVERIFY(!ler(entradas.first()).contains("<Signature"));

    QString xmlsec;
    // xmlsec1 checks the signature independently of the program's own code. With no DTD, it must
    // be told that Id on infCte is an ID attribute, or the signature's reference could not be
    // resolved. Index 4 is doc-06, because doc-04 is not in the list.
    QCOMPARE(Executar("xmlsec1", {"--verify", "--trusted-pem", m_c.caPem, "--id-attr:Id", "infCte",
                                  assinados.at(4)},
                      &xmlsec),
             0);

    // The output folder of the signing run now serves as input, so nine documents are expected and
    // all must pass.
    r = ExecutarCli({"validar", saida});
    QCOMPARE(r.codigo, 0);
    QCOMPARE(estados(r.saida, assinados, "9 documentos: 9 ok, 0 com erro"), QStringList(9, "OK"));
    QVERIFY2(r.saida.startsWith(QStringLiteral("OK %1 XML válido\n").arg(assinados.first())), qPrintable(r.saida));

    r = ExecutarCli({"verificar", "--ca", m_c.caPem, saida});
    QCOMPARE(r.codigo, 0);
    QCOMPARE(estados(r.saida, assinados, "9 documentos: 9 ok, 0 com erro"), QStringList(9, "OK"));
    QVERIFY2(r.saida.contains("CNPJ: 11222333000181; ") && r.saida.contains("; Assinatura válida\n"),
             qPrintable(r.saida));
}

// One folder of good and bad documents through each command.
void TstCliLote::pastaMistura_data()
{
    // initTestCase has already run when the rows are built, so the paths in m_c are filled in.
    QTest::addColumn<QString>("comando");
    QTest::addColumn<QStringList>("opcoes");
    QTest::addColumn<QStringList>("esperado"); // 1-assinado, 2-quebrado, 3-assinado, 4-sem-assinatura
    QTest::addColumn<QString>("extensao");     // of each output; empty: none
    QTest::addColumn<QString>("motivo");       // of the broken one
    // The broken document fails under every command. The unsigned one fails only where a signature
    // is required, in validar and verificar, which use the second list.
    const QStringList ok = {"OK", "ERRO", "OK", "OK"};
    const QStringList assinados = {"OK", "ERRO", "OK", "ERRO"};
    const QString naoXml = QStringLiteral("2-quebrado.xml: O arquivo não é um XML válido");
    QTest::newRow("assinar") << "assinar" << QStringList{"--pfx", m_c.a1, "--senha-arquivo", m_c.arquivoSenha} << ok
                             << ".xml" << naoXml;
    QTest::newRow("validar") << "validar" << QStringList{} << assinados << "" << naoXml;
    QTest::newRow("verificar") << "verificar" << QStringList{"--ca", m_c.caPem} << assinados << "" << naoXml;
    // regerar reports the truncated document with a message of its own, so this row cannot share
    // naoXml.
    QTest::newRow("regerar") << "regerar" << QStringList{} << ok << ".xml"
                             << "Documento incompleto: o CTe não termina no XML.";
    QTest::newRow("imprimir") << "imprimir" << QStringList{} << ok << ".pdf" << naoXml;
}

void TstCliLote::pastaMistura()
{
    QFETCH(QString, comando);
    QFETCH(QStringList, opcoes);
    QFETCH(QStringList, esperado);
    QFETCH(QString, extensao);
    QFETCH(QString, motivo);
    const QString saida = caminho("saida-" + comando);
    QStringList args = QStringList{comando} + opcoes + QStringList{m_mistura};
    // An empty extension marks a command that writes no files, so it gets no -o and the output
    // checks below are skipped.
    if (!extensao.isEmpty())
        args << "-o" << saida;
    const ResultadoCli r = ExecutarCli(args);
    QCOMPARE(r.codigo, 1);
    const QStringList nomes = {"1-assinado", "2-quebrado", "3-assinado", "4-sem-assinatura"};
    QStringList entradas;
    for (const QString& n : nomes)
        entradas << QDir(m_mistura).filePath(n + ".xml");
    // The summary is derived from the row: two "ERRO" entries give "4 documentos: 2 ok, 2 com
    // erro", and one gives 3 and 1.
    const int comErro = static_cast<int>(esperado.count("ERRO"));
    QCOMPARE(estados(r.saida, entradas, QStringLiteral("4 documentos: %1 ok, %2 com erro").arg(4 - comErro).arg(comErro)),
             esperado);
    QVERIFY2(r.saida.contains(motivo), qPrintable(r.saida));
    // The document without a signature fails with its own reason.
    if (esperado.at(3) == "ERRO")
        QVERIFY2(r.saida.contains(QRegularExpression("ERRO [^\\n]*4-sem-assinatura.xml: [^\\n]*(Signature|Assinatura)")),
                 qPrintable(r.saida));
    for (qsizetype i = 0; i < nomes.size() && !extensao.isEmpty(); ++i) {
        const QByteArray gravado = ler(QDir(saida).filePath(nomes.at(i) + extensao));
        // Holds in both directions: a failed document must leave no output, and a good one must
        // leave a file with content.
        QVERIFY2(gravado.isEmpty() == (esperado.at(i) == "ERRO"), qPrintable(nomes.at(i)));
        if (!gravado.isEmpty())
            QVERIFY2(gravado.startsWith(extensao == ".pdf" ? "%PDF" : "<?xml"), qPrintable(nomes.at(i)));
    }
    // Each row that writes files expects one failure among four documents, so three files. The
    // exact count also catches an extra file under an unexpected name.
    if (!extensao.isEmpty())
        QCOMPARE(QDir(saida).entryList(QDir::Files).size(), 3);
}

// What stops a batch before any document, and why.
void TstCliLote::recusas_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("ambiente");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("mensagem");
    // This file and the empty folder must exist before recusas runs, because two rows are refused
    // for what they find there.
    gravar(caminho("um-arquivo.txt"), "x");
    QVERIFY(QDir().mkpath(caminho("vazia")));
    // In these rows a call with unsuitable arguments ends with 2, while an empty folder or a wrong
    // password ends with 1.
    QTest::newRow("sem -o") << QStringList{"regerar", m_mistura} << QStringList{} << 2
                            << "Com mais de um documento, informe com -o PASTA";
    QTest::newRow("-o um arquivo") << QStringList{"regerar", m_mistura, "-o", caminho("um-arquivo.txt")}
                                   << QStringList{} << 2 << "um-arquivo.txt não é uma pasta";
    // e.xml is never created: the refusal has to concern the option itself, not a file that cannot
    // be read.
    QTest::newRow("--evento em lote") << QStringList{"imprimir", m_mistura, "-o", caminho("pdf"), "--evento", "e.xml"}
                                      << QStringList{} << 2 << "--evento vale para um único documento";
    QTest::newRow("pasta vazia") << QStringList{"validar", caminho("vazia")} << QStringList{} << 1
                                 << "Nenhum arquivo .xml em";
    // A wrong password is said once, not once per document.
    QTest::newRow("senha errada") << QStringList{"assinar", "--pfx", m_c.a1, m_mistura, "-o", caminho("nada")}
                                  << QStringList{"OBRANTEL_SENHA_PFX=errada"} << 1
                                  << "Senha do Certificado Digital inválida";
}

void TstCliLote::recusas()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, ambiente);
    QFETCH(int, codigo);
    QFETCH(QString, mensagem);
    const ResultadoCli r = ExecutarCli(args, ambiente);
    QCOMPARE(r.codigo, codigo);
    QVERIFY2(r.erros.contains(mensagem), qPrintable(r.erros));
    // m_mistura holds four documents, so a check repeated for each of them would give 4 instead of
    // 1.
    QCOMPARE(r.erros.count(mensagem), 1);
    // Empty standard output shows that the batch stopped before any result line or summary.
    QVERIFY2(r.saida.isEmpty(), qPrintable(r.saida));
}

// An output never falls on an input, nor two documents on one output.
void TstCliLote::naoGravaSobreEntradaNemDuasVezes()
{
    const QByteArray antes = ler(QDir(m_mistura).filePath("4-sem-assinatura.xml"));
    // The trailing "/." spells the input folder differently, so comparing the paths as plain text
    // would not notice that they are the same place.
    ResultadoCli r = ExecutarCli({"regerar", m_mistura, "-o", m_mistura + "/."});
    QCOMPARE(r.codigo, 1);
    // All four are refused for this reason, the broken one included, so the collision is reported
    // ahead of its unreadable content.
    QCOMPARE(r.saida.count("seria gravada sobre um arquivo de entrada"), 4);
    QCOMPARE(ler(QDir(m_mistura).filePath("4-sem-assinatura.xml")), antes);

    // Same file name in a second folder, so both inputs map to juntos/1-assinado.xml.
    gravar(caminho("outra/1-assinado.xml"), ler(QDir(m_mistura).filePath("1-assinado.xml")));
    const QStringList entradas = {QDir(m_mistura).filePath("1-assinado.xml"), caminho("outra/1-assinado.xml")};
    r = ExecutarCli(QStringList{"regerar"} + entradas + QStringList{"-o", caminho("juntos")});
    QCOMPARE(r.codigo, 1);
    // The first document in input order keeps the name; the later one fails and the run ends with
    // 1.
    QCOMPARE(estados(r.saida, entradas, "2 documentos: 1 ok, 1 com erro"), (QStringList{"OK", "ERRO"}));
    QVERIFY2(r.saida.contains("já é a saída de"), qPrintable(r.saida));
}

// Runs on QCoreApplication, so the tests need no display. The .moc include below has to stay,
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstCliLote)
#include "tst_clilote.moc"
