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

// The exit code stays -1 for a run that crashed. The codes the tests expect are 0, 1 and 2, so -1
// never passes for one of them.
struct Resultado {
    int codigo = -1;
    QString saida;
    QString erros;
};

// Runs the program as a child process and prepends the subcommand, so callers pass only what
// follows "imprimir" on the command line.
Resultado imprimir(const QStringList& argumentos)
{
    QProcess p;
    p.start(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"), QStringList{QStringLiteral("imprimir")} + argumentos);
    if (!p.waitForFinished(120000))
        p.kill();
    // An exit code means something only after a normal exit, hence the test before reading it.
    // Both outputs are decoded as UTF-8, because the expected messages have accented letters that
    // must compare equal.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A processed cancellation of the key, as the authority's answer carries it.
QString cancelamentoProcessado(const QString& chave)
{
    // The key goes into chCTe in both the event and its answer. The two protocols differ on
    // purpose: 135240000012345 is the authorisation being cancelled, 135240000099999 the
    // registration of the cancellation. The tests look for the second, beside the date of
    // dhRegEvento, printed as 14/12/2026.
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

// A processed MDF-e cancellation of the key.
QString cancelamentoMDFe(const QString& chave)
{
    // Same shape as the CT-e event, but with the root procEventoMDFe and the key in chMDFe. That
    // root is what a CT-e print must refuse, even though the event itself is processed.
    return QStringLiteral(
               "<procEventoMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><eventoMDFe "
               "versao=\"3.00\">"
               "<infEvento Id=\"ID110111%101\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
               "<chMDFe>%1</chMDFe><dhEvento>2026-12-14T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
               "<nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\"><evCancMDFe><descEvento>Cancelamento"
               "</descEvento><nProt>935250000012345</nProt><xJust>Manifesto emitido por engano</xJust></evCancMDFe>"
               "</detEvento></infEvento></eventoMDFe><retEventoMDFe versao=\"3.00\"><infEvento><tpAmb>2</tpAmb>"
               "<verAplic>SP-1</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
               "<chMDFe>%1</chMDFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
               "<dhRegEvento>2026-12-14T10:00:01-03:00</dhRegEvento><nProt>935240000099999</nProt></infEvento>"
               "</retEventoMDFe></procEventoMDFe>")
        .arg(chave);
}

} // namespace

// The documents and events are written once by initTestCase and then passed by path to the
// program, which shares nothing else with the tests. The slots therefore depend on these files but
// not on one another, and new rows should leave the files unchanged.
class TstCliImprimir : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The path, not the XML. outroModal reads this file back, edits the text and saves it under
    // another name, so the other tests keep the road document.
    QString m_cte;
    // The bare key, without the letters that open the Id, as chCTe carries it.
    QString m_chaveCTe;
    QString m_cteOS;
    QString m_mdfe;
    QString m_cancelamento;      // of m_cte
    QString m_cancelamentoOutro; // of another CT-e
    QString m_cancelamentoMDFe;  // of m_mdfe
    QString m_cancelamentoMDFeOutro;

    // Writes the text as UTF-8 in the temporary folder and returns the full path. An existing file
    // of that name is truncated. The file is closed when f goes out of scope, so its content is on
    // disk before a child process opens it.
    QString gravar(const QString& nome, const QString& texto)
    {
        const QString caminho = m_dir.filePath(nome);
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly))
            f.write(texto.toUtf8());
        return caminho;
    }

private slots:
    // Runs once, before the first test. The authorisation is simulated on the structure before the
    // XML is generated, since the program sees only the file and the protocol has to reach it that
    // way.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TCTe cte = CTeFixtures::CTeCompleto(ve300);
        CTeFixtures::SimularAutorizacao(cte);
        const QString xmlCTe = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300));
        // Drops the three letters "CTe" of the Id. The manifest's Id opens with "MDFe", so its key
        // is taken with mid(4) further down.
        m_chaveCTe = cte.infCTe.Id.mid(3);
        m_cte = gravar(QStringLiteral("cte.xml"), xmlCTe);
        TCTe os = CTeFixtures::CTeOSCompleto(ve300);
        CTeFixtures::SimularAutorizacao(os);
        m_cteOS
            = gravar(QStringLiteral("cteos.xml"), CTeFixtures::GerarAssinado(os, CTeFixtures::Opcoes(ve300, moCTeOS)));
        TMDFe mdfe = MDFeFixtures::MDFeCompleto();
        MDFeFixtures::SimularAutorizacao(mdfe);
        m_mdfe = gravar(QStringLiteral("mdfe.xml"), MDFeFixtures::GerarAssinado(mdfe, MDFeFixtures::Opcoes()));
        m_cancelamento = gravar(QStringLiteral("cancelamento.xml"), cancelamentoProcessado(m_chaveCTe));
        m_cancelamentoOutro = gravar(QStringLiteral("outro.xml"), cancelamentoProcessado(CTeFixtures::kChaveCTe1));
        m_cancelamentoMDFe =
            gravar(QStringLiteral("cancelamento-mdfe.xml"), cancelamentoMDFe(mdfe.infMDFe.Id.mid(4)));
        // An NF-e key serves here: all the test needs is a key that differs from the manifest's
        // and that the refusal message can quote.
        m_cancelamentoMDFeOutro = gravar(QStringLiteral("outro-mdfe.xml"), cancelamentoMDFe(MDFeFixtures::kChaveNFe1));
    }

    // "arquivo" is a short name that the test turns into a path, and the CANCELAMENTO words in
    // "extras" are placeholders for event files. "textos" must all appear in the PDF, while the
    // page orientation is checked from "extras" alone.
    void documentos_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<QStringList>("textos");
        QTest::newRow("DACTE") << QStringLiteral("cte") << QStringList{}
                               << QStringList{"DACTE", "000.001.234", "PROTOCOLO DE AUTORIZAÇÃO DE USO"};
        QTest::newRow("DACTE em paisagem") << QStringLiteral("cte") << QStringList{"--paisagem"}
                                           << QStringList{"DACTE", "000.001.234", "PROTOCOLO DE AUTORIZAÇÃO DE USO"};
        // Under the cancellation caption, the cancellation's protocol and its registration.
        QTest::newRow("DACTE cancelado")
            << QStringLiteral("cte") << QStringList{"--cancelada", "--evento", "CANCELAMENTO"}
            << QStringList{"PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO", "135240000099999 14/12/2026"};
        QTest::newRow("DAMDFE") << QStringLiteral("mdfe") << QStringList{}
                                << QStringList{"DAMDFE", "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"};
        // The DAMDFE accepts --cancelada without an event. The DACTE does not, and recusas expects
        // exit code 2 for it.
        QTest::newRow("DAMDFE cancelado")
            << QStringLiteral("mdfe") << QStringList{"--cancelada"} << QStringList{"MDF-e CANCELADO"};
        QTest::newRow("DAMDFE cancelado com o evento")
            << QStringLiteral("mdfe") << QStringList{"--cancelada", "--evento", "CANCELAMENTO_MDFE"}
            << QStringList{"MDF-e CANCELADO", "DAMDFE"};
    }
    void documentos()
    {
        QFETCH(QString, arquivo);
        QFETCH(QStringList, extras);
        QFETCH(QStringList, textos);
        // Each row writes a PDF named after its tag, so a row whose print fails cannot be judged
        // by the file of an earlier one.
        const QString saida = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        // The longer placeholder goes first, because replaceInStrings also replaces inside a
        // string: the other order would turn CANCELAMENTO_MDFE into the CT-e event's path followed
        // by "_MDFE". The file names put in are lower case, so the second, case-sensitive pass
        // does not match them.
        extras.replaceInStrings(QStringLiteral("CANCELAMENTO_MDFE"), m_cancelamentoMDFe)
            .replaceInStrings(QStringLiteral("CANCELAMENTO"), m_cancelamento);
        const Resultado r
            = imprimir(QStringList { arquivo == u"cte" ? m_cte : m_mdfe, QStringLiteral("-o"), saida } + extras);
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QVERIFY(r.saida.contains(QLatin1String("Arquivo: ")));
        const QString texto = FerramentasPdf::Texto(saida);
        // A cancelled DACTE shows the cancellation's protocol in place of the authorisation's.
        // Finding the new number is not enough, so the old one must also be absent.
        if (extras.contains(QLatin1String("--cancelada")) && arquivo == u"cte")
            QVERIFY2(!texto.contains(QLatin1String("135250000012345")),
                     "the authorisation protocol is not the cancellation's");
        for (const QString& t : textos)
            QVERIFY2(texto.contains(t), qPrintable(t + QStringLiteral(" não está em:\n") + texto));
        // pdfinfo gives a line such as "595.28 x 841.89 pts (A4)", from which the width and the
        // height are captured. If the tool fails, the value is empty and the match below fails
        // with it.
        const QString pagina = FerramentasPdf::Informacao(saida, QStringLiteral("Page size"));
        const QRegularExpressionMatch medidas
            = QRegularExpression(QStringLiteral("^([\\d.]+) x ([\\d.]+)")).match(pagina);
        QVERIFY2(medidas.hasMatch(), qPrintable(pagina));
        // Wider than tall must hold exactly when --paisagem was given. With 595.28 x 841.89 the
        // left side is false, which is right for a portrait row and fails a landscape one.
        QCOMPARE(medidas.captured(1).toDouble() > medidas.captured(2).toDouble(),
                 extras.contains(QLatin1String("--paisagem")));
    }

    // A CT-e of another modal, as another system writes it, read and printed.
    void outroModal_data()
    {
        // "grupo" is the raw XML of the modal's group and "textos" is how its values look on
        // paper: 250.00 becomes 250,00, 2025-01-12 becomes 12/01/2025 and a zero in indNegociavel
        // becomes "Não".
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QStringList>("textos");
        QTest::newRow("aéreo") << "02"
                               << "<aereo><nMinu>000000123</nMinu><dPrevAereo>2025-01-12</dPrevAereo><natCarga>"
                                  "<xDime>1234X1234X1234</xDime></natCarga><tarifa><CL>G</CL><vTar>250.00</vTar>"
                                  "</tarifa></aereo>"
                               << QStringList{"AÉREO", "1234X1234X1234", "12/01/2025", "250,00"};
        QTest::newRow("dutoviário") << "05"
                                    << "<duto><vTar>12</vTar><dIni>2025-01-10</dIni><dFim>2025-01-12</dFim></duto>"
                                    << QStringList { "DUTOVIÁRIO", "12,00", "10/01/2025", "12/01/2025" };
        QTest::newRow("multimodal") << "06"
                                    << "<multimodal><COTM>123456</COTM><indNegociavel>0</indNegociavel></multimodal>"
                                    << QStringList{"MULTIMODAL", "123456", "Não"};
    }
    // Builds the input by editing the text of the road CT-e rather than through the engine's
    // structures. The edit comes after the document was generated, and the print must still end
    // with code 0.
    void outroModal()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, grupo);
        QFETCH(QStringList, textos);
        QFile original(m_cte);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(original.readAll());
        xml.replace(QStringLiteral("<modal>01</modal>"), QStringLiteral("<modal>%1</modal>").arg(codigo));
        // The dot does not match a line break, so this relies on the road group being on a single
        // line of the XML.
        xml.replace(QRegularExpression(QStringLiteral("<rodo>.*</rodo>")), grupo);
        // A replace that finds nothing leaves the text as it was, without any error. This check
        // stops the test there instead of letting it print the road document again.
        QVERIFY(xml.contains(grupo));
        const QString arquivo = gravar(QStringLiteral("modal-%1.xml").arg(codigo), xml);
        const QString saida = m_dir.filePath(QStringLiteral("modal-%1.pdf").arg(codigo));
        const Resultado r = imprimir({arquivo, QStringLiteral("-o"), saida});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        // The layout text has runs of spaces and line breaks between columns; simplified() turns
        // each run into one space so that phrases can be searched for.
        const QString texto = QString(FerramentasPdf::Texto(saida)).simplified();
        for (const QString& t : textos)
            QVERIFY2(texto.contains(t), qPrintable(t + QStringLiteral(" não está em:\n") + texto));
        QVERIFY(!texto.contains(QStringLiteral("RODOVIÁRIO")));
    }

    // With --evento but without --cancelada, the PDF has to carry the event's own content: the
    // reason given for the cancellation and the protocol of its registration.
    void eventoSobreODocumento()
    {
        const QString evento = gravar(QStringLiteral("evento.xml"), cancelamentoProcessado(m_chaveCTe));
        const QString saida = m_dir.filePath(QStringLiteral("evento.pdf"));
        const Resultado r = imprimir({m_cte, QStringLiteral("--evento"), evento, QStringLiteral("-o"), saida});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        const QString texto = FerramentasPdf::Texto(saida);
        QVERIFY2(texto.contains(QLatin1String("Emitido com o tomador errado")), qPrintable(texto));
        QVERIFY(texto.contains(QLatin1String("135240000099999")));
    }

    // Exit code 2 is for a command line that lacks something, such as the output, the XML or the
    // cancellation event. Code 1 is for a complete request that the given documents do not allow.
    // Upper-case words in the arguments are placeholders for files.
    void recusas_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");
        // This name is not replaced by a real path, so the missing output has to be reported
        // without the XML being there.
        QTest::newRow("sem saída") << QStringList{"x.xml"} << 2 << "Informe o PDF de saída com -o SAIDA.pdf.";
        QTest::newRow("sem arquivo") << QStringList{"-o", "x.pdf"} << 2 << "Informe o arquivo XML a imprimir.";
        QTest::newRow("DAMDFE em paisagem") << QStringList{"MDFE", "-o", "x.pdf", "--paisagem"} << 1
                                            << "O DAMDFE só é impresso em retrato.";
        QTest::newRow("DACTE OS em paisagem") << QStringList{"CTEOS", "-o", "x.pdf", "--paisagem"} << 1
                                              << "O DACTE do CT-e OS só é impresso em retrato.";
        // The CT-e's own file is given as the event: well-formed and authorised, but not a
        // procEventoCTe.
        QTest::newRow("evento que não é processado") << QStringList{"CTE", "-o", "x.pdf", "--evento", "CTE"} << 1
                                                     << "Nenhum evento processado (procEventoCTe)";
        QTest::newRow("DACTE cancelado sem o evento") << QStringList{"CTE", "-o", "x.pdf", "--cancelada"} << 2
                                                      << "informe o cancelamento processado com --evento";
        // The message quotes the key found in the event, not that of the printed document, so the
        // rows below fill in the foreign key.
        const QString outro
            = QStringLiteral("O evento informado é do documento de chave %1, não do documento impresso");
        QTest::newRow("evento de outro CT-e") << QStringList{"CTE", "-o", "x.pdf", "--evento", "OUTRO_CTE"} << 1
                                              << outro.arg(CTeFixtures::kChaveCTe1);
        QTest::newRow("cancelado por evento de outro CT-e")
            << QStringList{"CTE", "-o", "x.pdf", "--cancelada", "--evento", "OUTRO_CTE"} << 1
            << outro.arg(CTeFixtures::kChaveCTe1);
        QTest::newRow("evento de outro MDF-e") << QStringList{"MDFE", "-o", "x.pdf", "--evento", "OUTRO_MDFE"} << 1
                                               << outro.arg(MDFeFixtures::kChaveNFe1);
        // Here the kind of event is refused, so the message names the expected root and not a key
        // that differs.
        QTest::newRow("evento do MDF-e sobre o CT-e") << QStringList{"CTE", "-o", "x.pdf", "--evento", "CANC_MDFE"} << 1
                                                      << "Nenhum evento processado (procEventoCTe)";
    }
    void recusas()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        // Placeholders that contain others are replaced first. With CTE first, OUTRO_CTE would
        // become "OUTRO_" plus a path and CTEOS a path plus "OS". For the same reason the three
        // events come before MDFE and CTEOS, and CTE comes last.
        argumentos.replaceInStrings(QStringLiteral("OUTRO_MDFE"), m_cancelamentoMDFeOutro)
            .replaceInStrings(QStringLiteral("OUTRO_CTE"), m_cancelamentoOutro)
            .replaceInStrings(QStringLiteral("CANC_MDFE"), m_cancelamentoMDFe);
        argumentos.replaceInStrings(QStringLiteral("MDFE"), m_mdfe).replaceInStrings(QStringLiteral("CTEOS"), m_cteOS);
        argumentos.replaceInStrings(QStringLiteral("CTE"), m_cte);
        // Sends the output to the temporary folder, so a request that is accepted by mistake
        // leaves no PDF in the working directory.
        argumentos.replaceInStrings(QStringLiteral("x.pdf"), m_dir.filePath(QStringLiteral("x.pdf")));
        const Resultado r = imprimir(argumentos);
        QCOMPARE(r.codigo, codigo);
        QVERIFY2(r.erros.contains(mensagem), qPrintable(r.erros));
    }
};

// No GUI application is needed here, as the printing happens in the child process. The moc file is
// included below because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstCliImprimir)
#include "tst_cliimprimir.moc"
