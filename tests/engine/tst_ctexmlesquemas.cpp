// Full documents against the published schemas (document, then its modal
// element on its own, then the authorised wrapper) and the round trip
// write -> read -> write, for CT-e and CT-e OS in layouts 3.00 and 4.00.

#include "tests/engine/ctefixtures.h"
#include "engine/cte/ctexmlreader.h"
#include "engine/cte/ctexmlwriter.h"
#include "tests/engine/validacaoxsd.h"

#include <QtTest>

#include <ctime>
#include <functional>

using ValidacaoXsd::Textos;

// Lets the enum travel as a test data column. The macro has to stand outside any namespace and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(TVersaoCTe)

namespace {

// Any version other than ve400 falls back to the 3.00 folder, and Sufixo splits the same way. The
// two must stay in step, or the path would mix one layout's folder with the other's file name.
QString Pasta(TVersaoCTe v)
{
    return v == ve400 ? QStringLiteral("SchemasCTe400/") : QStringLiteral("SchemasCTe/");
}

QString Sufixo(TVersaoCTe v)
{
    return v == ve400 ? QStringLiteral("_v4.00.xsd") : QStringLiteral("_v3.00.xsd");
}

// Builds folder, base name and suffix in turn. Model 67 in ve400 gives
// SchemasCTe400/cteOS_v4.00.xsd, and any other model in ve300 gives SchemasCTe/cte_v3.00.xsd.
QString EsquemaDocumento(const TCTe& c, TVersaoCTe v)
{
    return Pasta(v) + (c.ide.mod == 67 ? QStringLiteral("cteOS") : QStringLiteral("cte")) + Sufixo(v);
}

QString EsquemaModal(const TCTe& c, TVersaoCTe v)
{
    if (c.ide.mod == 67)
        return Pasta(v) + QStringLiteral("cteModalRodoviarioOS") + Sufixo(v);
    if (c.ide.modal == mdAquaviario)
        return Pasta(v) + QStringLiteral("cteModalAquaviario") + Sufixo(v);
    return Pasta(v) + QStringLiteral("cteModalRodoviario") + Sufixo(v);
}

QString EsquemaProcessado(const TCTe& c, TVersaoCTe v)
{
    return Pasta(v) + (c.ide.mod == 67 ? QStringLiteral("procCTeOS") : QStringLiteral("procCTe")) + Sufixo(v);
}

QString Juntar(const QStringList& l)
{
    return l.join(QLatin1Char('\n'));
}

// Reads `xml` into a fresh model and writes it again with the same options.
QString ReescreverLido(const QString& xml, const OpcoesXmlCTe& op, TCTe* saida = nullptr)
{
    TCTe lido;
    TCTeXmlReader leitor(lido);
    // On a failed read the reader's message is returned in place of XML. The caller's QCOMPARE
    // then fails and shows the reason, and saida stays untouched.
    if (!leitor.LerXml(xml))
        return QStringLiteral("leitura falhou: ") + leitor.Erro();
    TCTeXmlWriter w(lido, op);
    w.GerarXml();
    if (saida)
        *saida = lido;
    return w.Xml();
}

// Generation without alerts, schema validity of document and modal, round
// trip; then the same for the authorised document.
void Verificar(TCTe cte, TVersaoCTe versao)
{
    // The model decides the writer option, so callers pass just the document and the version. The
    // document arrives by value, so the signing and authorisation done here do not reach the
    // caller's copy.
    const OpcoesXmlCTe op = CTeFixtures::Opcoes(versao, cte.ide.mod == 67 ? moCTeOS : moCTe);
    QStringList alertas;
    const QString xml = CTeFixtures::GerarAssinado(cte, op, &alertas);
    QVERIFY2(alertas.isEmpty(), qPrintable(Juntar(alertas)));
    QVERIFY2(xml.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")), qPrintable(xml.left(60)));

    const QStringList erros = ValidacaoXsd::Validar(xml, EsquemaDocumento(cte, versao));
    QVERIFY2(erros.isEmpty(), qPrintable(Juntar(erros) + QLatin1Char('\n') + xml));
    // Complement and annulment CT-e carry no modal.
    if (cte.ide.tpCTe == tcNormal || cte.ide.tpCTe == tcSubstituto) {
        const QStringList errosModal = ValidacaoXsd::ValidarModal(xml, EsquemaModal(cte, versao));
        QVERIFY2(errosModal.isEmpty(), qPrintable(Juntar(errosModal)));
    } else {
        QVERIFY(Textos(xml, QStringLiteral("//c:infModal")).isEmpty());
    }

    // The comparison is on the whole text, so a written field that the reader loses, or that comes
    // back with another format or order, makes it fail.
    QCOMPARE(ReescreverLido(xml, op), xml);

    // This has to come after xml was generated and checked. The same model now gains its
    // authorisation and is written again, and the test below needs the earlier text to compare
    // with.
    CTeFixtures::SimularAutorizacao(cte);
    TCTeXmlWriter w(cte, op);
    QVERIFY2(w.GerarXml(), qPrintable(Juntar(w.ListaDeAlertas())));
    const QString processado = w.Xml();
    const QStringList errosProc = ValidacaoXsd::Validar(processado, EsquemaProcessado(cte, versao));
    QVERIFY2(errosProc.isEmpty(), qPrintable(Juntar(errosProc)));
    // The wrapped document is the signed one, unchanged.
    const QString raiz = cte.ide.mod == 67 ? QStringLiteral("<CTeOS ") : QStringLiteral("<CTe ");
    const QString fim = cte.ide.mod == 67 ? QStringLiteral("</CTeOS>") : QStringLiteral("</CTe>");
    // Cuts the document out without its XML declaration, which does not belong inside the wrapper.
    // With the root at 38 and a 6-character closing tag at 1000, the length is 1000 + 6 - 38 =
    // 968. The space at the end of raiz keeps the CTe tag from matching a longer name such as
    // CTeOS.
    const qsizetype ini = xml.indexOf(raiz);
    QVERIFY(processado.contains(xml.mid(ini, xml.indexOf(fim) + fim.size() - ini)));

    TCTe lido;
    QCOMPARE(ReescreverLido(processado, op, &lido), processado);
    // Equal text shows that the wrapper survives reading and writing. These two comparisons also
    // check that the protocol and the signature landed in the right members of the model that was
    // read.
    QCOMPARE(lido.procCTe, cte.procCTe);
    QCOMPARE(lido.signature, cte.signature);
}

} // namespace

// QTest calls a slot named X_data once to fill a table and then runs X for each row. The
// table-driven tests take a full fixture, adjust it where needed, hand it to Verificar and then
// generate the XML again for XPath checks on the part in question. The last slot has no table and
// validates directly, because it expects errors.
class TstCTeXmlEsquemas : public QObject
{
    Q_OBJECT

private slots:
    void documentoCompleto_data();
    void documentoCompleto();
    void situacoesDoICMS_data();
    void situacoesDoICMS();
    void tomadores_data();
    void tomadores();
    void documentosDaCarga_data();
    void documentosDaCarga();
    void tiposDeCTe_data();
    void tiposDeCTe();
    void previsaoDeEntrega_data();
    void previsaoDeEntrega();
    void modalAquaviario_data();
    void modalAquaviario();
    void cteOSMinimo_data();
    void cteOSMinimo();
    void oraculoRecusaDocumentoInvalido();
};

// Adds one row per layout, named for example "aquav 3.00" and "aquav 4.00", and streams the
// version first. The table must therefore declare versao as its first column, and resto must
// stream the remaining columns in the order they were added. Without resto, versao has to be the
// sole column.
static void LinhasPorVersao(const char* nome, const std::function<void(QTestData&)>& resto = {})
{
    for (TVersaoCTe v : {ve300, ve400}) {
        QTestData& linha = QTest::addRow("%s %s", nome, v == ve300 ? "3.00" : "4.00") << v;
        if (resto)
            resto(linha);
    }
}

void TstCTeXmlEsquemas::documentoCompleto_data()
{
    QTest::addColumn<TVersaoCTe>("versao");
    QTest::addColumn<bool>("os");
    LinhasPorVersao("CT-e", [](QTestData& l) { l << false; });
    LinhasPorVersao("CT-e OS", [](QTestData& l) { l << true; });
}

void TstCTeXmlEsquemas::documentoCompleto()
{
    QFETCH(TVersaoCTe, versao);
    QFETCH(bool, os);
    TCTe cte = os ? CTeFixtures::CTeOSCompleto(versao) : CTeFixtures::CTeCompleto(versao);
    Verificar(cte, versao);
    // A failing QVERIFY or QCOMPARE returns only from the function it stands in, here Verificar.
    // Without this test the checks below would go on with a document that has already failed.
    if (QTest::currentTestFailed())
        return;

    // The parts the full fixture is meant to carry are really there.
    TCTe gerado = cte;
    // Verificar works on its own copy and returns nothing, so the document is generated again. The
    // model passed in is kept in gerado because its QR code text is compared with the XML further
    // down.
    const QString xml = CTeFixtures::GerarAssinado(gerado, CTeFixtures::Opcoes(versao, os ? moCTeOS : moCTe));
    // The path is anchored at the root, which for this document is CTe or CTeOS itself. It would
    // find nothing in the authorised text, where a wrapper element comes first.
    const QString infCte = QStringLiteral("/c:%1/c:infCte/").arg(os ? QStringLiteral("CTeOS") : QStringLiteral("CTe"));
    if (os) {
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:ide/c:infPercurso/c:UFPer")), (QStringList{"PR", "SC"}));
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:toma/c:IE")), QStringList{"1234567890"});
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:imp/c:infTribFed/c:vINSS")), QStringList{"5.00"});
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:infCTeNorm/c:infServico/c:infQ/c:qCarga")),
                 QStringList{"42.0000"});
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:infCTeNorm/c:infDocRef/c:chBPe")),
                 QStringList{CTeFixtures::kChaveNFe3});
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:infCTeNorm/c:seg/c:respSeg")), QStringList{"5"});
        QCOMPARE(Textos(xml, QStringLiteral("//c:rodoOS/c:veic/c:placa")), QStringList{"ABC1D23"});
        QCOMPARE(Textos(xml, QStringLiteral("//c:rodoOS/c:veic/c:prop/c:CPF")),
                 QStringList{CTeFixtures::kCpfProprietario});
        // The expected offset agrees with the UTC-3 zone that main sets before any test runs.
        QCOMPARE(Textos(xml, QStringLiteral("//c:rodoOS/c:infFretamento/c:dhViagem")),
                 QStringList{"2025-01-12T06:00:00-03:00"});
    } else {
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:ide/c:toma4/c:CNPJ")), QStringList{CTeFixtures::kCnpjTomador});
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:exped/c:CPF")), QStringList{CTeFixtures::kCpfExpedidor});
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:rem/c:IE")), QStringList{"ISENTO"});
        // Lists are compared by position as well as by value, so this also checks that the
        // components keep their order.
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:vPrest/c:Comp/c:vComp")),
                 (QStringList{"1200.00", "50.50", "249.50"}));
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:infCTeNorm/c:infCarga/c:infQ/c:qCarga")),
                 (QStringList{"1250.7550", "3.5000", "40.0000"}));
        QCOMPARE(Textos(xml, infCte + QStringLiteral("c:infCTeNorm/c:infDoc/c:infNFe/c:chave")),
                 (QStringList{CTeFixtures::kChaveNFe1, CTeFixtures::kChaveNFe2}));
        QCOMPARE(Textos(xml, QStringLiteral("//c:docAnt/c:emiDocAnt")).size(), 2);
        // XPath positions start at 1, so this takes the papers of the first issuer alone, while
        // the line above counts both issuers.
        QCOMPARE(Textos(xml, QStringLiteral("//c:docAnt/c:emiDocAnt[1]/c:idDocAnt/c:idDocAntPap/c:tpDoc")),
                 (QStringList{"07", "08"}));
        QCOMPARE(Textos(xml, QStringLiteral("//c:idDocAntEle/c:chCTe")), QStringList{CTeFixtures::kChaveCTe1});
        QCOMPARE(Textos(xml, QStringLiteral("//c:veicNovos/c:chassi")), QStringList{"9BWZZZ377VT004251"});
        QCOMPARE(Textos(xml, QStringLiteral("//c:rodo/c:occ/c:emiOcc/c:CNPJ")), QStringList{CTeFixtures::kCnpjRespTec});
        QCOMPARE(Textos(xml, QStringLiteral("//c:cobr/c:dup/c:vDup")), (QStringList{"750.00", "750.00"}));
    }
    QCOMPARE(Textos(xml, infCte + QStringLiteral("c:compl/c:ObsCont/@xCampo")), (QStringList{"PEDIDO", "VEICULO"}));
    // The wildcard takes whichever child each entry has, so one CNPJ and one CPF can be checked in
    // a single list.
    QCOMPARE(Textos(xml, infCte + QStringLiteral("c:autXML/*")),
             (QStringList{CTeFixtures::kCnpjRecebedor, CTeFixtures::kCpfAutXml}));
    QCOMPARE(Textos(xml, infCte + QStringLiteral("c:infRespTec/c:idCSRT")), QStringList{"001"});
    QCOMPARE(Textos(xml, QStringLiteral("//c:infCTeSupl/c:qrCodCTe")), QStringList{gerado.infCTeSupl.qrCodCTe});
    // XPath returns the text with the CDATA wrapping already removed, so the check above cannot
    // see it. The raw XML is searched to make sure the section was written.
    QVERIFY(xml.contains(QLatin1String("<qrCodCTe><![CDATA[https://")));
}

void TstCTeXmlEsquemas::situacoesDoICMS_data()
{
    QTest::addColumn<TVersaoCTe>("versao");
    QTest::addColumn<bool>("os");
    // Stored as int because, unlike TVersaoCTe, this enum is not declared as a metatype in this
    // file. The test casts it back.
    QTest::addColumn<int>("situacao");
    QTest::addColumn<QString>("grupo");
    QTest::addColumn<QString>("cst");
    struct Caso {
        TpcnCSTIcms situacao;
        const char* grupo;
        const char* cst;
    };
    // Group and code are both needed to tell the cases apart: 40, 41 and 51 share ICMS45, while
    // code 90 appears in ICMS90, ICMSOutraUF and ICMSSN. Nine cases for the CT-e and eight for the
    // CT-e OS, in two layouts each, make 34 rows.
    const Caso casos[] = {{cst00, "ICMS00", "00"},           {cst20, "ICMS20", "20"},
                          {cst40, "ICMS45", "40"},           {cst41, "ICMS45", "41"},
                          {cst51, "ICMS45", "51"},           {cst60, "ICMS60", "60"},
                          {cst90, "ICMS90", "90"},           {cstICMSOutraUF, "ICMSOutraUF", "90"},
                          {cstICMSSN, "ICMSSN", "90"}};
    for (bool os : {false, true}) {
        for (const Caso& c : casos) {
            if (os && c.situacao == cst60) // the CT-e OS has no ICMS 60
                continue;
            for (TVersaoCTe v : {ve300, ve400}) {
                QTest::addRow("%s %s %s/%s", os ? "CT-e OS" : "CT-e", v == ve300 ? "3.00" : "4.00", c.grupo, c.cst)
                    << v << os << int(c.situacao) << QString::fromLatin1(c.grupo) << QString::fromLatin1(c.cst);
            }
        }
    }
}

void TstCTeXmlEsquemas::situacoesDoICMS()
{
    QFETCH(TVersaoCTe, versao);
    QFETCH(bool, os);
    QFETCH(int, situacao);
    QFETCH(QString, grupo);
    QFETCH(QString, cst);
    TCTe cte = os ? CTeFixtures::CTeOSCompleto(versao) : CTeFixtures::CTeCompleto(versao);
    TICMS& i = cte.imp.ICMS;
    // SituTrib alone should choose the group that is written. Several groups are filled below in
    // every row, so a writer that chose by content would put out the wrong one or more than one.
    i.SituTrib = static_cast<TpcnCSTIcms>(situacao);
    // The figures follow from a base of 1500: 10% off leaves 1350, and 12% of that is 162. In
    // ICMSOutraUF below, 5% off leaves 1425, and 7% of that is 99.75.
    i.ICMS20 = {cst20, 10, 1350, 12, 162, 0, QString()};
    // Three situations share this group, so its own code has to follow the row. In rows for other
    // groups the value is not written.
    i.ICMS45.CST = i.SituTrib;
    // Set for both layouts on purpose of the check further down: the 3.00 rows must leave it out
    // even though the model holds a value.
    i.ICMS45.vICMSDeson = 180;
    i.ICMS45.cBenef = QStringLiteral("PR800001");
    i.ICMS60 = {cst60, 1500, 180, 12, 20, 0, QString()};
    i.ICMS90 = {cst90, 0, 1500, 12, 180, 0, 0, QString()};
    i.ICMSOutraUF = {cstICMSOutraUF, 5, 1425, 7, "99.75", 0, QString()};
    Verificar(cte, versao);
    if (QTest::currentTestFailed())
        return;

    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(versao, os ? moCTeOS : moCTe));
    QCOMPARE(Textos(xml, QStringLiteral("//c:imp/c:ICMS/*/c:CST")), QStringList{cst});
    QCOMPARE(Textos(xml, QStringLiteral("//c:imp/c:ICMS/c:") + grupo).size(), 1);
    // The line above finds the expected group once, and this one makes sure that no other group
    // stands beside it.
    QCOMPARE(Textos(xml, QStringLiteral("//c:imp/c:ICMS/*")).size(), 1);
    // Exemption value: 4.00 only.
    QCOMPARE(Textos(xml, QStringLiteral("//c:ICMS45/c:vICMSDeson")).size(),
             (grupo == QLatin1String("ICMS45") && versao == ve400) ? 1 : 0);
    if (grupo == QLatin1String("ICMSOutraUF"))
        QCOMPARE(Textos(xml, QStringLiteral("//c:ICMSOutraUF/c:vICMSOutraUF")), QStringList{"99.75"});
    if (grupo == QLatin1String("ICMSSN"))
        QCOMPARE(Textos(xml, QStringLiteral("//c:ICMSSN/c:indSN")), QStringList{"1"});
}

void TstCTeXmlEsquemas::tomadores_data()
{
    QTest::addColumn<TVersaoCTe>("versao");
    QTest::addColumn<int>("tomador");
    QTest::addColumn<QString>("documento"); // taker of kind 4
    QTest::addColumn<QString>("grupo");
    // The loop relies on the enum values running without gaps from tmRemetente to tmDestinatario.
    // The test also compares the number itself with the toma element, so these values must stay
    // equal to the codes in the XML.
    for (int t = tmRemetente; t <= tmDestinatario; ++t) {
        LinhasPorVersao(qPrintable(QStringLiteral("toma3 %1").arg(t)),
                        [t](QTestData& l) { l << t << QString() << QStringLiteral("toma3"); });
    }
    LinhasPorVersao("toma4 CNPJ", [](QTestData& l) { l << int(tmOutros) << CTeFixtures::kCnpjTomador << "toma4"; });
    LinhasPorVersao("toma4 CPF", [](QTestData& l) { l << int(tmOutros) << CTeFixtures::kCpfAutXml << "toma4"; });
}

void TstCTeXmlEsquemas::tomadores()
{
    QFETCH(TVersaoCTe, versao);
    QFETCH(int, tomador);
    QFETCH(QString, documento);
    QFETCH(QString, grupo);
    TCTe cte = CTeFixtures::CTeCompleto(versao);
    cte.ide.toma03.Toma = static_cast<TpcteTomador>(tomador);
    // An empty document marks a toma3 row. The taker data of kind 4 from the fixture then stays in
    // the model, and the count below shows that it is not written next to toma3.
    if (!documento.isEmpty())
        cte.ide.toma4.CNPJCPF = documento;
    Verificar(cte, versao);
    if (QTest::currentTestFailed())
        return;
    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(versao));
    QCOMPARE(Textos(xml, QStringLiteral("//c:ide/c:%1/c:toma").arg(grupo)), QStringList{QString::number(tomador)});
    QCOMPARE(Textos(xml, QStringLiteral("//c:ide/c:toma3 | //c:ide/c:toma4")).size(), 1);
    if (!documento.isEmpty())
        QCOMPARE(Textos(xml, QStringLiteral("//c:toma4/*[self::c:CNPJ or self::c:CPF]")), QStringList{documento});
}

void TstCTeXmlEsquemas::documentosDaCarga_data()
{
    QTest::addColumn<TVersaoCTe>("versao");
    QTest::addColumn<QString>("tipo");
    for (const char* tipo : {"infNFe", "infNF", "infOutros", "nenhum"})
        LinhasPorVersao(tipo, [tipo](QTestData& l) { l << QString::fromLatin1(tipo); });
}

void TstCTeXmlEsquemas::documentosDaCarga()
{
    QFETCH(TVersaoCTe, versao);
    QFETCH(QString, tipo);
    TCTe cte = CTeFixtures::CTeCompleto(versao);
    TInfDoc& d = cte.infCTeNorm.infDoc;
    // The infNFe rows keep the two invoices of the fixture. The other rows drop them so that
    // infDoc holds a single kind of document, or nothing at all for "nenhum".
    if (tipo != QLatin1String("infNFe"))
        d.infNFe.Clear();
    if (tipo == QLatin1String("infNF")) {
        for (int k = 0; k < 2; ++k) {
            TInfNF& nf = d.infNF.New();
            nf.nRoma = QStringLiteral("R%1").arg(k);
            nf.nPed = QStringLiteral("P%1").arg(k);
            // The two notes differ in model so that both codes are checked below: k = 0 must give
            // 01 and k = 1 must give 04.
            nf.mod = k == 0 ? moNF011AAvulsa : moNFProdutor;
            nf.serie = QStringLiteral("1");
            nf.nDoc = QString::number(1000 + k);
            nf.dEmi = QDate(2025, 1, 8);
            nf.vBC = 1000;
            nf.vICMS = 180;
            nf.vBCST = 0;
            nf.vST = 0;
            nf.vProd = 1000;
            nf.vNF = 1000;
            nf.nCFOP = 5102;
            // Given with one decimal and expected below as 125.500, so the check covers padding to
            // three places.
            nf.nPeso = "125.5";
            nf.PIN = QStringLiteral("1234");
            nf.dPrev = QDate(2025, 1, 12);
            TInfUnidCarga& u = nf.infUnidCarga.New();
            u.tpUnidCarga = ucULD;
            u.idUnidCarga = QStringLiteral("ULD%1").arg(k);
        }
    } else if (tipo == QLatin1String("infOutros")) {
        TInfOutros& a = d.infOutros.New();
        a.tpDoc = tdDeclaracao;
        a.nDoc = QStringLiteral("DEC-1");
        a.dEmi = QDate(2025, 1, 8);
        a.vDocFisc = 300;
        // The second entry has a description but no date or value, so the schema check also covers
        // a document without those fields.
        TInfOutros& b = d.infOutros.New();
        b.tpDoc = tdOutros;
        b.descOutros = QStringLiteral("ROMANEIO DE CARGA");
        b.nDoc = QStringLiteral("ROM-77");
    }
    Verificar(cte, versao);
    if (QTest::currentTestFailed())
        return;
    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(versao));
    const QStringList filhos = Textos(xml, QStringLiteral("//c:infDoc/*"));
    QCOMPARE(filhos.size(), tipo == QLatin1String("nenhum") ? 0 : 2);
    if (tipo == QLatin1String("infNF")) {
        QCOMPARE(Textos(xml, QStringLiteral("//c:infNF/c:mod")), (QStringList{"01", "04"}));
        QCOMPARE(Textos(xml, QStringLiteral("//c:infNF/c:nPeso")), (QStringList{"125.500", "125.500"}));
    }
    if (tipo == QLatin1String("infOutros"))
        QCOMPARE(Textos(xml, QStringLiteral("//c:infOutros/c:tpDoc")), (QStringList{"00", "99"}));
}

void TstCTeXmlEsquemas::tiposDeCTe_data()
{
    QTest::addColumn<TVersaoCTe>("versao");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("referencia"); // substitution: which reference is given
    QTest::addColumn<QString>("grupo");
    LinhasPorVersao("complemento", [](QTestData& l) { l << int(tcComplemento) << "" << "infCteComp"; });
    LinhasPorVersao("substituto refNFe", [](QTestData& l) { l << int(tcSubstituto) << "refNFe" << "infCTeNorm"; });
    // These four rows are meant for layout 3.00 alone, so they are added by hand and carry the
    // version in their names. LinhasPorVersao would add a 4.00 row as well.
    QTest::newRow("anulacao 3.00") << ve300 << int(tcAnulacao) << "" << "infCteAnu";
    QTest::newRow("substituto refNF 3.00") << ve300 << int(tcSubstituto) << "refNF" << "infCTeNorm";
    QTest::newRow("substituto refCte 3.00") << ve300 << int(tcSubstituto) << "refCte" << "infCTeNorm";
    QTest::newRow("substituto refCteAnu 3.00") << ve300 << int(tcSubstituto) << "refCteAnu" << "infCTeNorm";
}

void TstCTeXmlEsquemas::tiposDeCTe()
{
    QFETCH(TVersaoCTe, versao);
    QFETCH(int, tipo);
    QFETCH(QString, referencia);
    QFETCH(QString, grupo);
    TCTe cte = CTeFixtures::CTeCompleto(versao);
    cte.ide.tpCTe = static_cast<TpcteTipoCTe>(tipo);
    // The complement and annulment data are filled in for every type. Only tpCTe should decide
    // which group is written, and the union further down must therefore find exactly one.
    cte.infCteComp.chCTe = CTeFixtures::kChaveCTe1;
    cte.infCteAnu.chCte = CTeFixtures::kChaveCTe1;
    cte.infCteAnu.dEmi = QDate(2025, 1, 9);
    TInfCteSub& s = cte.infCTeNorm.infCteSub;
    if (tipo == tcSubstituto) {
        s.chCte = CTeFixtures::kChaveCTe1;
        // One reference is set per row. The first three belong to tomaICMS, while refCteAnu sits
        // directly in the substitution group, which is why the last check of this test leaves it
        // out.
        if (referencia == QLatin1String("refNFe"))
            s.tomaICMS.refNFe = CTeFixtures::kChaveNFe1;
        else if (referencia == QLatin1String("refNF"))
            s.tomaICMS.refNF = {CTeFixtures::kCnpjTomador, QStringLiteral("01"), 1, 0, 123, 1500, QDate(2025, 1, 9)};
        else if (referencia == QLatin1String("refCte"))
            s.tomaICMS.refCte = CTeFixtures::kChaveCTe2;
        else
            s.refCteAnu = CTeFixtures::kChaveCTe2;
    }
    Verificar(cte, versao);
    if (QTest::currentTestFailed())
        return;
    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(versao));
    QCOMPARE(Textos(xml, QStringLiteral("/c:CTe/c:infCte/c:") + grupo).size(), 1);
    QCOMPARE(Textos(xml, QStringLiteral("/c:CTe/c:infCte/c:infCTeNorm | /c:CTe/c:infCte/c:infCteComp | "
                                        "/c:CTe/c:infCte/c:infCteAnu")).size(),
             1);
    if (versao == ve300 && !referencia.isEmpty() && referencia != QLatin1String("refCteAnu"))
        QCOMPARE(Textos(xml, QStringLiteral("//c:infCteSub/c:tomaICMS/c:") + referencia).size(), 1);
}

void TstCTeXmlEsquemas::previsaoDeEntrega_data()
{
    QTest::addColumn<TVersaoCTe>("versao");
    QTest::addColumn<int>("tipoData");
    QTest::addColumn<int>("tipoHora");
    QTest::addColumn<QString>("grupos");
    QTest::newRow("sem data, sem hora") << ve300 << int(tdSemData) << int(thSemHorario) << "semData semHora";
    QTest::newRow("na data, no horario") << ve300 << int(tdNaData) << int(thNoHorario) << "comData comHora";
    QTest::newRow("ate a data, apos a hora") << ve400 << int(tdAteData) << int(thApartirHorario) << "comData comHora";
    // An hour that is not informed is still expected as semHora when the date kind is given.
    QTest::newRow("no periodo, hora nao informada") << ve300 << int(tdNoPeriodo) << int(thNaoInformado)
                                                    << "noPeriodo semHora";
    // Without a date kind no group at all is expected, although an hour interval is set.
    QTest::newRow("nao informada") << ve400 << int(tdNaoInformado) << int(thNoIntervalo) << "";
}

void TstCTeXmlEsquemas::previsaoDeEntrega()
{
    QFETCH(TVersaoCTe, versao);
    QFETCH(int, tipoData);
    QFETCH(int, tipoHora);
    QFETCH(QString, grupos);
    TCTe cte = CTeFixtures::CTeCompleto(versao);
    TEntrega& e = cte.compl_.Entrega;
    e.TipoData = static_cast<TpcteTipoDataPeriodo>(tipoData);
    e.TipoHora = static_cast<TpcteTipoHorarioIntervalo>(tipoHora);
    // Date and time are filled in for every row, so the rows without comData or comHora show that
    // the kind decides, not the presence of a value.
    e.comData.dProg = QDate(2025, 1, 20);
    e.comHora.hProg = QTime(10, 30, 0);
    Verificar(cte, versao);
    if (QTest::currentTestFailed())
        return;
    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(versao));
    QStringList nomes;
    // The names are gathered in the order of this list, not of the document. Date groups come
    // before hour groups so that the joined text matches the table, as in "comData comHora".
    for (const char* g : {"semData", "comData", "noPeriodo", "semHora", "comHora", "noInter"}) {
        if (!Textos(xml, QStringLiteral("//c:Entrega/c:") + QLatin1String(g)).isEmpty())
            nomes << QString::fromLatin1(g);
    }
    QCOMPARE(nomes.join(QLatin1Char(' ')), grupos);
    if (tipoData == tdAteData)
        QCOMPARE(Textos(xml, QStringLiteral("//c:comData/c:tpPer")), QStringList{"2"});
}

void TstCTeXmlEsquemas::modalAquaviario_data()
{
    QTest::addColumn<TVersaoCTe>("versao");
    LinhasPorVersao("aquav");
}

void TstCTeXmlEsquemas::modalAquaviario()
{
    QFETCH(TVersaoCTe, versao);
    TCTe cte = CTeFixtures::CTeCompleto(versao);
    // The road data of the fixture stays in the model. The count of children under infModal below
    // shows that the modal field picks one element and the other is left out.
    cte.ide.modal = mdAquaviario;
    TAquav& a = cte.infCTeNorm.aquav;
    a.vPrest = 1500;
    a.vAFRMM = 375;
    a.xNavio = QStringLiteral("NAVIO EXEMPLO");
    a.balsa.New().xBalsa = QStringLiteral("BALSA 1");
    a.nViag = QStringLiteral("123");
    a.direc = drSul;
    a.irin = QStringLiteral("PP1234");
    a.tpNav = tnCabotagem;
    Verificar(cte, versao);
    if (QTest::currentTestFailed())
        return;
    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(versao));
    QCOMPARE(Textos(xml, QStringLiteral("//c:infModal/*")).size(), 1);
    QCOMPARE(Textos(xml, QStringLiteral("//c:aquav/c:direc")), QStringList{"S"});
}

void TstCTeXmlEsquemas::cteOSMinimo_data()
{
    QTest::addColumn<TVersaoCTe>("versao");
    LinhasPorVersao("CT-e OS minimo");
}

// The CT-e OS builder's shape: taker with CPF, registration number instead of
// TAF, no vehicle, Simples Nacional, only the required groups.
void TstCTeXmlEsquemas::cteOSMinimo()
{
    QFETCH(TVersaoCTe, versao);
    TCTe cte = CTeFixtures::CTeOSCompleto(versao);
    cte.compl_ = TCompl();
    cte.compl_.xObs = QStringLiteral("OBS");
    cte.ide.infPercurso.Clear();
    // Goes together with the cleared IE below: the taker is no longer a contributor and has no
    // registration to show.
    cte.ide.indIEToma = inNaoContribuinte;
    cte.toma.CNPJCPF = CTeFixtures::kCpfAutXml;
    cte.toma.IE.clear();
    cte.imp.ICMS.SituTrib = cstICMSSN;
    cte.imp.infTribFed = TInfTribFed();
    cte.infCTeNorm.infDocRef.Clear();
    cte.infCTeNorm.seg.Clear();
    cte.infCTeNorm.cobr = TCobr();
    cte.infCTeNorm.infServico.qCarga = 0;
    // The reset has to come before the number is set, or it would wipe it. Padding "123" to 25
    // places puts 22 zeros in front, which is the text expected below.
    cte.infCTeNorm.rodoOS = TRodoOS();
    cte.infCTeNorm.rodoOS.NroRegEstadual = QStringLiteral("123").rightJustified(25, QLatin1Char('0'));
    cte.autXML.Clear();
    Verificar(cte, versao);
    if (QTest::currentTestFailed())
        return;
    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(versao, moCTeOS));
    // The wildcard lists every child of rodoOS, so a single value also proves that neither TAF nor
    // vehicle was written.
    QCOMPARE(Textos(xml, QStringLiteral("//c:rodoOS/*")), QStringList{QStringLiteral("0000000000000000000000123")});
    QVERIFY(Textos(xml, QStringLiteral("//c:infTribFed")).isEmpty());
    QCOMPARE(Textos(xml, QStringLiteral("//c:toma/c:CPF")), QStringList{CTeFixtures::kCpfAutXml});
}

// The oracle itself: a broken document and a broken modal are refused.
void TstCTeXmlEsquemas::oraculoRecusaDocumentoInvalido()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    // Two faults are planted, one for each kind of validation: an empty issuer name in the
    // document and a short RNTRC in the modal.
    cte.emit_.xNome.clear();
    cte.infCTeNorm.rodo.RNTRC = QStringLiteral("123");
    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300));
    const QStringList erros = ValidacaoXsd::Validar(xml, QStringLiteral("SchemasCTe/cte_v3.00.xsd"));
    QVERIFY(!erros.isEmpty());
    // Looking for the element name makes sure that the refusal is due to the planted fault and not
    // to something else, such as a schema that could not be loaded.
    QVERIFY2(Juntar(erros).contains(QLatin1String("xNome")), qPrintable(Juntar(erros)));
    const QStringList errosModal = ValidacaoXsd::ValidarModal(xml, QStringLiteral("SchemasCTe/cteModalRodoviario_v3.00.xsd"));
    QVERIFY2(Juntar(errosModal).contains(QLatin1String("RNTRC")), qPrintable(Juntar(errosModal)));
    // A CT-e is not a CT-e OS.
    QVERIFY(!ValidacaoXsd::Validar(xml, QStringLiteral("SchemasCTe/cteOS_v3.00.xsd")).isEmpty());
}

// Written out instead of using a QTest main macro, because the time zone has to be in place before
// the application and the tests start. The returned value is the number of failed tests, so zero
// means success.
int main(int argc, char** argv)
{
    // Local time of the process: UTC-3 without daylight saving.
    qputenv("TZ", "BRT3");
    // Makes the C library take up the new TZ value. In that notation the number counts hours west
    // of UTC, so 3 means UTC-3, and with no second zone name there is no summer time.
    tzset();
    QCoreApplication app(argc, argv);
    TstCTeXmlEsquemas teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_ctexmlesquemas.moc"
