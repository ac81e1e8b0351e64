// obrantel-cli imprimir: documents and events of files to PDF, as a user
// runs it, read back with pdftotext.

#include "tests/engine/ctefixtures.h"
#include "tests/engine_print/ferramentaspdf.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/pastasteste.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Resultado {
    // Stays -1 when there is no exit code to report, a value that none of the tests expect.
    int codigo = -1;
    QString saida;
    QString erros;
};

// Runs the installed command line program with "imprimir" as its first argument and collects both
// output streams as UTF-8, so accented messages can be compared directly.
Resultado imprimir(const QStringList& argumentos)
{
    QProcess p;
    p.start(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"), QStringList{QStringLiteral("imprimir")} + argumentos);
    // A run that exceeds two minutes is killed so that it cannot hang the whole suite.
    if (!p.waitForFinished(120000))
        p.kill();
    // exitCode() has a meaning only after a normal exit, so a crash is reported as -1 instead.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A processed cancellation of the key, as the authority's answer carries it.
QString cancelamentoProcessado(const QString& chave)
{
    // The event protocol, 135240000099999, differs from the authorization protocol,
    // 135240000012345, quoted in the request, so a test can tell which of them was printed.
    return QStringLiteral(
               "<procEventoCTe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><eventoCTe versao=\"3.00\">"
               "<infEvento Id=\"ID110111%101\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
               "<chCTe>%1</chCTe><dhEvento>2026-12-14T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
               "<nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\"><evCancCTe><descEvento>Cancelamento"
               "</descEvento><nProt>135240000012345</nProt><xJust>Emitido com o tomador errado</xJust></evCancCTe>"
               "</detEvento></infEvento></eventoCTe><retEventoCTe versao=\"3.00\"><infEvento><tpAmb>2</tpAmb>"
               "<verAplic>SP-1</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado"
               " a CT-e</xMotivo><chCTe>%1</chCTe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
               "<dhRegEvento>2026-12-14T10:00:01-03:00</dhRegEvento><nProt>135240000099999</nProt></infEvento>"
               "</retEventoCTe></procEventoCTe>")
        .arg(chave);
}

} // namespace

// The documents are written once by initTestCase() and shared by the tests, which only read them.
// Everything, PDFs included, goes to m_dir, which is removed with the object.
class TstCliImprimir : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Paths of the XML files in m_dir, except m_chaveCTe, which is the access key of the document
    // in m_cte.
    QString m_cte;
    QString m_chaveCTe;
    QString m_cteOS;
    QString m_mdfe;

    // Writes the text as UTF-8, replacing a file of the same name, and returns the full path to
    // pass to the program.
    QString gravar(const QString& nome, const QString& texto)
    {
        const QString caminho = m_dir.filePath(nome);
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly))
            f.write(texto.toUtf8());
        return caminho;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TCTe cte = CTeFixtures::CTeCompleto(ve300);
        // Authorization is simulated before the XML is generated, so that the text written to the
        // file can carry the protocol the printed documents show.
        CTeFixtures::SimularAutorizacao(cte);
        const QString xmlCTe = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300));
        // Drops the "CTe" prefix of the Id and leaves the 44-digit key, which the event must refer
        // to.
        m_chaveCTe = cte.infCTe.Id.mid(3);
        m_cte = gravar(QStringLiteral("cte.xml"), xmlCTe);
        TCTe os = CTeFixtures::CTeOSCompleto(ve300);
        CTeFixtures::SimularAutorizacao(os);
        m_cteOS = gravar(QStringLiteral("cteos.xml"), CTeFixtures::GerarAssinado(os, CTeFixtures::Opcoes(ve300, moCTeOS)));
        TMDFe mdfe = MDFeFixtures::MDFeCompleto();
        MDFeFixtures::SimularAutorizacao(mdfe);
        m_mdfe = gravar(QStringLiteral("mdfe.xml"), MDFeFixtures::GerarAssinado(mdfe, MDFeFixtures::Opcoes()));
    }

    void documentos_data()
    {
        // arquivo is a short name, not a path: documentos() turns "cte" into m_cte and any other
        // value into m_mdfe.
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<QStringList>("textos");
        // The document number is expected padded to nine digits and grouped, so 1234 reads
        // 000.001.234.
        QTest::newRow("DACTE") << QStringLiteral("cte") << QStringList{}
                               << QStringList{"DACTE", "000.001.234", "PROTOCOLO DE AUTORIZAÇÃO DE USO"};
        QTest::newRow("DACTE em paisagem") << QStringLiteral("cte") << QStringList{"--paisagem"}
                                           << QStringList{"DACTE", "000.001.234", "PROTOCOLO DE AUTORIZAÇÃO DE USO"};
        // With --cancelada the protocol caption itself changes, without any event file being
        // given.
        QTest::newRow("DACTE cancelado") << QStringLiteral("cte") << QStringList{"--cancelada"}
                                         << QStringList{"PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"};
        QTest::newRow("DAMDFE") << QStringLiteral("mdfe") << QStringList{}
                                << QStringList{"DAMDFE", "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"};
        QTest::newRow("DAMDFE cancelado")
            << QStringLiteral("mdfe") << QStringList{"--cancelada"} << QStringList{"MDF-e CANCELADO"};
    }
    void documentos()
    {
        QFETCH(QString, arquivo);
        QFETCH(QStringList, extras);
        QFETCH(QStringList, textos);
        // The PDF takes the name of the row, so a row cannot pass by reading the file left by
        // another one.
        const QString saida = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        const Resultado r = imprimir(QStringList{arquivo == u"cte" ? m_cte : m_mdfe, QStringLiteral("-o"), saida} + extras);
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QVERIFY(r.saida.contains(QLatin1String("Arquivo: ")));
        const QString texto = FerramentasPdf::Texto(saida);
        // The text was extracted with its layout, so a phrase is found only if it was printed on
        // one line with single spaces.
        for (const QString& t : textos)
            QVERIFY2(texto.contains(t), qPrintable(t + QStringLiteral(" não está em:\n") + texto));
        const QString pagina = FerramentasPdf::Informacao(saida, QStringLiteral("Page size"));
        // pdfinfo gives width before height, as in "595 x 842 pts (A4)". If the tool gave no
        // output, pagina is empty and the match fails with it.
        const QRegularExpressionMatch medidas = QRegularExpression(QStringLiteral("^([\\d.]+) x ([\\d.]+)")).match(pagina);
        QVERIFY2(medidas.hasMatch(), qPrintable(pagina));
        // Orientation is judged by comparing the sides: 595 > 842 is false for a portrait page,
        // and the swapped sides give true. The result must agree with whether --paisagem was
        // passed, so portrait rows are checked too.
        QCOMPARE(medidas.captured(1).toDouble() > medidas.captured(2).toDouble(), extras.contains(QLatin1String("--paisagem")));
    }

    void eventoSobreODocumento()
    {
        // The event is built on the key of m_cte, so that event and document belong together when
        // both are passed to the program.
        const QString evento = gravar(QStringLiteral("evento.xml"), cancelamentoProcessado(m_chaveCTe));
        const QString saida = m_dir.filePath(QStringLiteral("evento.pdf"));
        const Resultado r = imprimir({m_cte, QStringLiteral("--evento"), evento, QStringLiteral("-o"), saida});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        const QString texto = FerramentasPdf::Texto(saida);
        QVERIFY2(texto.contains(QLatin1String("Emitido com o tomador errado")), qPrintable(texto));
        // This number exists only in the answer to the event, so finding it shows that the
        // registration was printed and not just the request.
        QVERIFY(texto.contains(QLatin1String("135240000099999")));
    }

    void recusas_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");
        // In these rows exit code 2 goes with a missing argument and 1 with a request that is
        // complete but refused. x.xml is not a placeholder and is not created here: the missing
        // output must be reported first.
        QTest::newRow("sem saída") << QStringList{"x.xml"} << 2 << "Informe o PDF de saída com -o SAIDA.pdf.";
        QTest::newRow("sem arquivo") << QStringList{"-o", "x.pdf"} << 2 << "Informe o arquivo XML a imprimir.";
        QTest::newRow("DAMDFE em paisagem") << QStringList{"MDFE", "-o", "x.pdf", "--paisagem"} << 1
                                            << "O DAMDFE só é impresso em retrato.";
        QTest::newRow("DACTE OS em paisagem") << QStringList{"CTEOS", "-o", "x.pdf", "--paisagem"} << 1
                                              << "O DACTE do CT-e OS só é impresso em retrato.";
        // The CT-e itself is passed as the event file: it is readable XML but holds no
        // procEventoCTe.
        QTest::newRow("evento que não é processado") << QStringList{"CTE", "-o", "x.pdf", "--evento", "CTE"} << 1
                                                     << "Nenhum evento processado (procEventoCTe)";
    }
    void recusas()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        // replaceInStrings works on substrings, so CTEOS must be replaced before CTE; otherwise
        // "CTEOS" would become the path of m_cte followed by "OS". It is case sensitive, so the
        // lower-case file names just inserted are not matched again.
        argumentos.replaceInStrings(QStringLiteral("MDFE"), m_mdfe).replaceInStrings(QStringLiteral("CTEOS"), m_cteOS);
        argumentos.replaceInStrings(QStringLiteral("CTE"), m_cte);
        // Points the output at the temporary folder, so that a run that did write a PDF would not
        // leave it in the working directory.
        argumentos.replaceInStrings(QStringLiteral("x.pdf"), m_dir.filePath(QStringLiteral("x.pdf")));
        const Resultado r = imprimir(argumentos);
        QCOMPARE(r.codigo, codigo);
        // The expected message may be only a part of what the program writes to the error stream.
        QVERIFY2(r.erros.contains(mensagem), qPrintable(r.erros));
    }
};

// The PDFs are made and read by other processes, so this test needs only a core application and no
// display.
QTEST_GUILESS_MAIN(TstCliImprimir)
#include "tst_cliimprimir.moc"
