// The CT-e XML reader: model fields filled from a generated document (checked
// against the model that produced it), the processing wrapper and signature,
// and refusal of what it must not parse.

#include "tests/engine/ctefixtures.h"
#include "engine/cte/ctexmlreader.h"
#include "engine/cte/ctexmlwriter.h"

#include <QtTest>

#include <ctime>

namespace {

// Builds documents from the code fixtures, reads them with TCTeXmlReader into a second model and
// compares that model with the one that wrote the text. Processado takes a model through the
// writer, simulated signing and simulated authorisation, and generates it once more so that the
// XML comes out inside its processing wrapper. The model is passed by reference and keeps the Id,
// signature and protocol these steps fill in, so it has to be the expected side of a comparison
// after the call, not before. Other tests stop at the signed document, edit the text between
// writing and reading, or feed the reader hand-written input it has to refuse.
QString Processado(TCTe& cte, const OpcoesXmlCTe& op)
{
    CTeFixtures::GerarAssinado(cte, op);
    CTeFixtures::SimularAutorizacao(cte);
    TCTeXmlWriter w(cte, op);
    w.GerarXml();
    return w.Xml();
}

} // namespace

class TstCTeXmlReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot named like a test plus "_data" first and then runs the test once for
    // each row it added; the two names must stay in step.
    void leCTeProcessado_data();
    void leCTeProcessado();
    void leCTeOS();
    void leDocumentoSemProtocolo();
    void valoresComoEscritos();
    void zeraModeloAntes();
    void aceitaMarcaDeOrdemEDeclaracao();
    void recusa_data();
    void recusa();
};

// The layout travels through the table as an int and is cast back to TVersaoCTe in the test.
void TstCTeXmlReader::leCTeProcessado_data()
{
    QTest::addColumn<int>("versao");
    QTest::newRow("3.00") << int(ve300);
    QTest::newRow("4.00") << int(ve400);
}

// Compares whole groups where the fixture's values survive writing unchanged, and single fields
// elsewhere. A failed read ends the test at once with the reader's own message.
void TstCTeXmlReader::leCTeProcessado()
{
    QFETCH(int, versao);
    const TVersaoCTe v = static_cast<TVersaoCTe>(versao);
    TCTe cte = CTeFixtures::CTeCompleto(v);
    const QString xml = Processado(cte, CTeFixtures::Opcoes(v));

    TCTe lido;
    TCTeXmlReader leitor(lido);
    QVERIFY2(leitor.LerXml(xml), qPrintable(leitor.Erro()));
    QVERIFY(leitor.Erro().isEmpty());

    QCOMPARE(lido.infCTe.Id, cte.infCTe.Id);
    QCOMPARE(lido.infCTe.versao, v == ve400 ? 4.0 : 3.0);
    QCOMPARE(lido.ide.mod, 57);
    QCOMPARE(lido.ide.cCT, 10203040);
    QCOMPARE(lido.ide.cDV, cte.ide.cDV);
    QCOMPARE(lido.ide.nCT, 1234);
    QCOMPARE(lido.ide.dhEmi, cte.ide.dhEmi);
    // QDateTime equality compares instants, so 11:05-03:00 would equal 14:05+00:00. The offset is
    // therefore checked on its own: -3 * 3600 = -10800 seconds, the zone that main sets.
    QCOMPARE(lido.ide.dhEmi.offsetFromUtc(), -3 * 3600);
    QCOMPARE(lido.ide.tpServ, tsNormal);
    QCOMPARE(lido.ide.retira, rtNao);
    QCOMPARE(lido.ide.toma03.Toma, tmOutros);
    QCOMPARE(lido.ide.toma4.enderToma, cte.ide.toma4.enderToma);
    QCOMPARE(lido.ide.toma4.CNPJCPF, CTeFixtures::kCnpjTomador);

    // Groups the fixture fills with already normalised values come back equal.
    QVERIFY(lido.compl_ == cte.compl_);
    QVERIFY(lido.rem == cte.rem);
    QVERIFY(lido.receb == cte.receb);
    QVERIFY(lido.vPrest == cte.vPrest);
    QVERIFY(lido.imp == cte.imp);
    QVERIFY(lido.infCTeNorm.infCarga == cte.infCTeNorm.infCarga);
    QVERIFY(lido.infCTeNorm.infDoc == cte.infCTeNorm.infDoc);
    QVERIFY(lido.infCTeNorm.veicNovos == cte.infCTeNorm.veicNovos);
    QVERIFY(lido.infCTeNorm.cobr == cte.infCTeNorm.cobr);
    QVERIFY(lido.infCTeNorm.rodo.occ == cte.infCTeNorm.rodo.occ);
    QVERIFY(lido.autXML == cte.autXML);
    QCOMPARE(lido.emit_.CNPJ, CTeFixtures::kCnpjEmitente);
    QCOMPARE(lido.emit_.IE, QStringLiteral("111222333444"));
    // The expected tax regime depends on the layout: a 4.00 document brings it back, a 3.00 one
    // leaves the model at crtNenhum.
    QCOMPARE(lido.emit_.CRT, v == ve400 ? crtRegimeNormal : crtNenhum);
    QCOMPARE(lido.exped.CNPJCPF, CTeFixtures::kCpfExpedidor);
    QCOMPARE(lido.infCTeNorm.docAnt.emiDocAnt.Count(), 2);
    // The indexes start at zero and reach into nested lists: the paper document sits in the second
    // group of the first issuer, the electronic key in the first group of the second issuer.
    QCOMPARE(lido.infCTeNorm.docAnt.emiDocAnt[0].idDocAnt[1].idDocAntPap[0].tpDoc, daDTA);
    QCOMPARE(lido.infCTeNorm.docAnt.emiDocAnt[1].idDocAnt[0].idDocAntEle[0].chCTe, CTeFixtures::kChaveCTe1);
    QCOMPARE(lido.infRespTec.idCSRT, 1);
    QCOMPARE(lido.infRespTec.hashCSRT, cte.infRespTec.hashCSRT);
    QCOMPARE(lido.infCTeSupl.qrCodCTe, cte.infCTeSupl.qrCodCTe);

    QVERIFY(lido.signature == cte.signature);
    QVERIFY(lido.procCTe == cte.procCTe);
    QCOMPARE(lido.procCTe.nProt, QStringLiteral("135250000012345"));
    QCOMPARE(lido.procCTe.cStat, 100);
    QCOMPARE(lido.procCTe.dhRecbto.offsetFromUtc(), -3 * 3600);
}

void TstCTeXmlReader::leCTeOS()
{
    TCTe cte = CTeFixtures::CTeOSCompleto(ve300);
    // The options must name moCTeOS as well: the fixture fills the CT-e OS groups, and the model
    // given here has to agree with it.
    const QString xml = Processado(cte, CTeFixtures::Opcoes(ve300, moCTeOS));
    TCTe lido;
    TCTeXmlReader leitor(lido);
    QVERIFY2(leitor.LerXml(xml), qPrintable(leitor.Erro()));
    QCOMPARE(lido.ide.mod, 67);
    QCOMPARE(lido.ide.tpServ, tsTranspPessoas);
    QVERIFY(lido.ide.infPercurso == cte.ide.infPercurso);
    QVERIFY(lido.toma == cte.toma);
    QVERIFY(lido.imp == cte.imp);
    QVERIFY(lido.infCTeNorm.infServico == cte.infCTeNorm.infServico);
    QVERIFY(lido.infCTeNorm.infDocRef == cte.infCTeNorm.infDocRef);
    QVERIFY(lido.infCTeNorm.seg == cte.infCTeNorm.seg);
    QVERIFY(lido.infCTeNorm.rodoOS.infFretamento == cte.infCTeNorm.rodoOS.infFretamento);
    QCOMPARE(lido.infCTeNorm.rodoOS.TAF, cte.infCTeNorm.rodoOS.TAF);
    QCOMPARE(lido.infCTeNorm.rodoOS.veic.placa, QStringLiteral("ABC1D23"));
    QCOMPARE(lido.infCTeNorm.rodoOS.veic.prop.CNPJCPF, CTeFixtures::kCpfProprietario);
    QCOMPARE(lido.infCTeNorm.rodoOS.veic.prop.IE, QStringLiteral("ISENTO"));
    QCOMPARE(lido.infCTeNorm.rodoOS.veic.prop.tpProp, tpOutros);
    QCOMPARE(lido.procCTe.cStat, 100);
}

// Numbers go from text to the model exactly and come back out as they were.
void TstCTeXmlReader::valoresComoEscritos()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve400);
    const OpcoesXmlCTe op = CTeFixtures::Opcoes(ve400);
    QString xml = Processado(cte, op);
    const QString original = QStringLiteral("<vTPrest>1500.00</vTPrest>");
    QVERIFY2(xml.contains(original), qPrintable(xml));
    // The same amount with two more decimals. A reader that kept just the number would give the
    // text back as 1500.00; the check above makes sure there was something to replace.
    xml.replace(original, QStringLiteral("<vTPrest>1500.0000</vTPrest>"));

    TCTe lido;
    TCTeXmlReader leitor(lido);
    QVERIFY2(leitor.LerXml(xml), qPrintable(leitor.Erro()));
    QCOMPARE(lido.vPrest.vTPrest.Texto(), QStringLiteral("1500.0000"));
    QCOMPARE(lido.infCTeNorm.infCarga.infQ[0].qCarga.Texto(), QStringLiteral("1250.7550"));

    // Written again: every number as it was read, no alert for zeros that
    // carry no value.
    TCTeXmlWriter w(lido, op);
    QVERIFY2(w.GerarXml(), qPrintable(w.ListaDeAlertas().join(u'\n')));
    // Matches elements whose name is v, p or q followed by a capital, such as vTPrest or qCarga,
    // with a plain number inside. Names like placa or versao stay out because their second letter
    // is small. The match includes the tag, so both the name and the digits are compared, in
    // document order.
    const QRegularExpression numero(QStringLiteral("<([vpq][A-Z]\\w*)>([-0-9.]+)</"));
    QStringList antes;
    QStringList depois;
    for (const auto& m : numero.globalMatch(xml))
        antes << m.captured(0);
    for (const auto& m : numero.globalMatch(w.Xml()))
        depois << m.captured(0);
    // Two empty lists would be equal too; this makes sure the expression found numbers to compare.
    QVERIFY(antes.size() > 10);
    QCOMPARE(depois, antes);
}

// Signed but without SimularAutorizacao, so there is no protocol: nProt stays empty and cStat
// stays 0, while the signature is still read and its URI points to the document's Id.
void TstCTeXmlReader::leDocumentoSemProtocolo()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300));
    TCTe lido;
    TCTeXmlReader leitor(lido);
    QVERIFY(leitor.LerXml(xml));
    QVERIFY(lido.procCTe.nProt.isEmpty());
    QCOMPARE(lido.procCTe.cStat, 0);
    QCOMPARE(lido.signature.URI, QLatin1Char('#') + cte.infCTe.Id);
    QVERIFY(lido.signature.Preenchida());
}

// The target starts out as a full CT-e and then reads a CT-e OS. The groups checked are ones the
// first document fills and the second does not carry, so they come out empty only if the reader
// resets the model.
void TstCTeXmlReader::zeraModeloAntes()
{
    TCTe cte = CTeFixtures::CTeOSCompleto(ve300);
    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300, moCTeOS));
    TCTe lido = CTeFixtures::CTeCompleto(ve300); // left-overs of another document
    TCTeXmlReader leitor(lido);
    QVERIFY(leitor.LerXml(xml));
    QVERIFY(lido.rem == TRem());
    QVERIFY(lido.infCTeNorm.infDoc == TInfDoc());
    QCOMPARE(lido.infCTeNorm.rodo.RNTRC, QString());
}

void TstCTeXmlReader::aceitaMarcaDeOrdemEDeclaracao()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.rem.xNome = QStringLiteral("AÇÚCAR & CIA");
    QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300));
    // A declaration naming another encoding: the text is already decoded.
    xml.replace(QLatin1String("encoding=\"UTF-8\""), QLatin1String("encoding=\"ISO-8859-1\""));
    // U+FEFF is the byte order mark as it looks once a file has been decoded into a QString; it
    // stands before the XML declaration and must not make the text malformed.
    xml.prepend(QChar(0xFEFF));
    TCTe lido;
    TCTeXmlReader leitor(lido);
    QVERIFY2(leitor.LerXml(xml), qPrintable(leitor.Erro()));
    QCOMPARE(lido.rem.xNome, QStringLiteral("AÇÚCAR & CIA"));
}

// Each row pairs an input with a fragment of the message expected for it. In the first, expanding
// the entity would put ISENTO into the issuer's IE, the field the test looks at afterwards. The
// last two are well-formed but hold no CT-e.
void TstCTeXmlReader::recusa_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("erro");
    const QString ns = QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/cte\"");
    QTest::newRow("entidade interna")
        << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE CTe [<!ENTITY x \"ISENTO\">]><CTe %1><infCte Id=\"CTe1\" "
                          "versao=\"3.00\"><emit><IE>&x;</IE></emit></infCte></CTe>").arg(ns)
        << "DOCTYPE";
    QTest::newRow("DTD externa")
        << QStringLiteral("<!DOCTYPE CTe SYSTEM \"http://example.invalid/cte.dtd\"><CTe %1><infCte/></CTe>").arg(ns)
        << "DOCTYPE";
    QTest::newRow("mal formado") << QStringLiteral("<CTe %1><infCte></CTe>").arg(ns) << "XML inválido";
    QTest::newRow("vazio") << QString() << "XML inválido";
    QTest::newRow("outro documento") << QStringLiteral("<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe/></MDFe>")
                                     << "não contém um CT-e";
    QTest::newRow("envelope sem documento")
        << QStringLiteral("<cteProc %1 versao=\"3.00\"><protCTe/></cteProc>").arg(ns) << "não contém um CT-e";
}

void TstCTeXmlReader::recusa()
{
    QFETCH(QString, xml);
    QFETCH(QString, erro);
    TCTe lido;
    TCTeXmlReader leitor(lido);
    QVERIFY(!leitor.LerXml(xml));
    QVERIFY2(leitor.Erro().contains(erro), qPrintable(leitor.Erro()));
    // A refused document must leave no trace in the model, above all not the text of the entity
    // declared in the first row.
    QCOMPARE(lido.emit_.IE, QString());
}

int main(int argc, char** argv)
{
    // In POSIX notation the number counts hours west of Greenwich, so BRT3 is UTC-3. It is set
    // before the application and the fixtures exist, because the offset checks expect -10800
    // seconds whatever the machine's zone; tzset makes the C library take up the change.
    qputenv("TZ", "BRT3");
    tzset();
    QCoreApplication app(argc, argv);
    TstCTeXmlReader teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_ctexmlreader.moc"
