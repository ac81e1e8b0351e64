// MDF-e writer and reader: the access key, the published schemas as oracle,
// the round trip through the reader, the processed manifest and the alerts.

#include "tests/engine_mdfe/mdfefixtures.h"
#include "engine/mdfe/mdfexmlreader.h"
#include "engine/mdfe/mdfexmlwriter.h"
#include "engine/common/validacaoschema.h"

#include <QtTest>

using namespace MDFeFixtures;

namespace {

// Schema errors of `xml` ("" when valid).
QString ErrosEsquema(const QString& xml, const QString& arquivo)
{
    QString erro;
    if (ValidacaoSchema::Validar(xml, Esquema(arquivo), erro))
        return {};
    // A failure that comes with no message still returns text, because callers take an empty
    // string to mean valid and would otherwise pass a rejected document.
    return erro.isEmpty() ? QStringLiteral("inválido") : erro;
}

// The road modal on its own against the modal schema (the document schema
// skips the content of infModal).
QString ErrosModal(const QString& xml)
{
    // ExtrairFilho returns the element inside infModal as XML of its own and fills in its name and
    // versaoModal. Both are checked first, so a document with another modal or version fails with
    // a readable text instead of a list of schema errors.
    QString nome;
    QString versao;
    const QString rodo = ValidacaoSchema::ExtrairFilho(xml, QStringLiteral("infModal"), QStringLiteral("versaoModal"),
                                                       nome, versao);
    if (nome != QLatin1String("rodo") || versao != QLatin1String("3.00"))
        return QStringLiteral("modal %1 versão %2").arg(nome, versao);
    return ErrosEsquema(rodo, QStringLiteral("mdfeModalRodoviario_v3.00.xsd"));
}

// Reads `xml` into the caller's `lido`, then writes that same object out again, so callers can
// compare both the text and the fields. A refused read returns the reader's error with a prefix;
// it can't equal the expected XML, so the comparison fails and shows the reason.
QString Reescrever(const QString& xml, TMDFe& lido)
{
    TMDFeXmlReader leitor(lido);
    if (!leitor.LerXml(xml))
        return QStringLiteral("leitura: ") + leitor.Erro();
    TMDFeXmlWriter w(lido, Opcoes());
    w.GerarXml();
    return w.Xml();
}

} // namespace

// QtTest runs the private slots in declaration order. A slot ending in _data is not a test: it
// supplies the rows for the slot of the same name. As Q_OBJECT is used in a .cpp, the .moc include
// at the end is needed to link.
class TstMDFeXml : public QObject
{
    Q_OBJECT

private slots:
    void chaveEId();
    void codigoNumericoSorteado();
    void esquemas();
    void idaEVolta();
    void processado();
    void assinaturaSoQuandoAssinado();
    void alertas_data();
    void alertas();
    void leituraRecusada_data();
    void leituraRecusada();
};

void TstMDFeXml::chaveEId()
{
    TMDFe m = MDFeCompleto();
    m.ide.cDV = 7; // stale values are replaced from the key
    TMDFeXmlWriter w(m, Opcoes());
    QVERIFY2(w.GerarXml(), qPrintable(w.ListaDeAlertas().join(QLatin1Char('\n'))));
    // The writer changes the manifest it is given: Id, cDV and cMDF are read back from `m`, not
    // from the writer. The 9 is the last digit of the key and replaces the 7 set above.
    QCOMPARE(m.infMDFe.Id, QStringLiteral("MDFe") + kChaveCompleto);
    QCOMPARE(m.ide.cDV, 9);
    QCOMPARE(m.ide.cMDF, 10203040);
    QCOMPARE(w.ObterNomeArquivo(), kChaveCompleto + QStringLiteral("-mdfe.xml"));
    const QString xml = w.Xml();
    QVERIFY(xml.contains(QStringLiteral("<infMDFe Id=\"MDFe%1\" versao=\"3.00\">").arg(kChaveCompleto)));
    QVERIFY(xml.contains(QLatin1String("<cMDF>10203040</cMDF><cDV>9</cDV>")));
    QVERIFY(xml.contains(QLatin1String("<dhEmi>2025-01-10T14:05:00-03:00</dhEmi>")));
}

void TstMDFeXml::codigoNumericoSorteado()
{
    TMDFe m = MDFeCompleto();
    // Zero means no code has been chosen, which makes the writer draw one.
    m.ide.cMDF = 0;
    m.ide.nMDF = 4242;
    // The draw skips the document number and the refused sequence.
    const int sorteios[] = {4242, 12345678, 31415926};
    int n = 0;
    TMDFeXmlWriter w(m, Opcoes());
    // The lambda holds `n` and `sorteios` by reference, so both must outlive GerarXml. Draws run
    // in order: 4242 equals nMDF, 12345678 is refused, 31415926 is kept.
    w.DefinirSorteio([&] { return sorteios[n++ % 3]; });
    w.GerarXml();
    QCOMPARE(m.ide.cMDF, 31415926);
    // Skips the 4 letters of "MDFe" and the 35 digits before the code: state 2, year and month 4,
    // CNPJ 14, model 2, series 3, number 9, emission type 1.
    QCOMPARE(m.infMDFe.Id.mid(4 + 35, 8), QStringLiteral("31415926"));
}

void TstMDFeXml::esquemas()
{
    TMDFe m = MDFeCompleto();
    QStringList alertas;
    const QString xml = GerarAssinado(m, Opcoes(), &alertas);
    QVERIFY2(alertas.isEmpty(), qPrintable(alertas.join(QLatin1Char('\n'))));
    QCOMPARE(ErrosEsquema(xml, QStringLiteral("mdfe_v3.00.xsd")), QString());
    QCOMPARE(ErrosModal(xml), QString());
    QString erro;
    QVERIFY2(ValidacaoSchema::ValidarPorRaiz(xml, Esquema(QString()), erro), qPrintable(erro));
    QVERIFY(xml.contains(QLatin1String("<qrCodMDFe><![CDATA[https://")));
    // Term payments carry their instalments.
    QVERIFY(xml.contains(QLatin1String("<infPrazo><nParcela>001</nParcela><dVenc>2025-02-10</dVenc>")));

    // The other branches of the choices still satisfy the schemas.
    TMDFe v = MDFeCompleto();
    v.ide.tpTransp = ttNenhum;
    v.infModal.rodo.veicTracao.prop = {};
    // The whole bank group is emptied before CNPJIPEF is set, so that only this alternative of the
    // choice is written.
    v.infModal.rodo.infANTT.infPag[0].infBanc = {};
    v.infModal.rodo.infANTT.infPag[0].infBanc.CNPJIPEF = kCnpjFornecedora;
    // The location is given by latitude and longitude here, with the first field left at zero.
    v.prodPred.infLocalCarrega = {0, "-23.550520", "-46.633308"};
    v.prodPred.infLocalDescarrega = {0, "-25.428954", "-49.267137"};
    const QString variante = GerarAssinado(v, Opcoes(), &alertas);
    QVERIFY2(alertas.isEmpty(), qPrintable(alertas.join(QLatin1Char('\n'))));
    QCOMPARE(ErrosEsquema(variante, QStringLiteral("mdfe_v3.00.xsd")), QString());
    QCOMPARE(ErrosModal(variante), QString());
    QVERIFY(!variante.contains(QLatin1String("<tpTransp>")));
}

void TstMDFeXml::idaEVolta()
{
    TMDFe m = MDFeCompleto();
    const QString xml = GerarAssinado(m, Opcoes());
    TMDFe lido;
    // This must come first, since it fills `lido`. The text has to match character for character,
    // so element order and number formatting count too.
    QCOMPARE(Reescrever(xml, lido), xml);
    // Comparing group by group before the whole manifest shows which group differs.
    QCOMPARE(lido.ide, m.ide);
    QCOMPARE(lido.emit_, m.emit_);
    QCOMPARE(lido.infModal, m.infModal);
    QCOMPARE(lido.infDoc, m.infDoc);
    QCOMPARE(lido.seg, m.seg);
    QCOMPARE(lido.prodPred, m.prodPred);
    QCOMPARE(lido.tot, m.tot);
    QVERIFY(!lido.lido.Vazio());
    // `m` was built in code and never read, so this record would make the full comparison below
    // fail.
    lido.lido = {}; // how it was read is no part of what it holds
    QVERIFY(lido == m);
}

void TstMDFeXml::processado()
{
    TMDFe m = MDFeCompleto();
    GerarAssinado(m, Opcoes());
    // The protocol is added after signing, and the manifest is then written once more to get the
    // envelope around the signed document.
    SimularAutorizacao(m);
    TMDFeXmlWriter w(m, Opcoes());
    QVERIFY2(w.GerarXml(), qPrintable(w.ListaDeAlertas().join(QLatin1Char('\n'))));
    const QString xml = w.Xml();
    QVERIFY(xml.startsWith(QLatin1String(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><MDFe ")));
    QCOMPARE(ErrosEsquema(xml, QStringLiteral("procMDFe_v3.00.xsd")), QString());

    TMDFe lido;
    QCOMPARE(Reescrever(xml, lido), xml);
    QCOMPARE(lido.procMDFe, m.procMDFe);
    QCOMPARE(lido.procMDFe.nProt, QStringLiteral("935250000012345"));
    // QDateTime values are equal when they name the same instant, so 12:00 at -03:00 equals 15:00
    // UTC. The offset, -10800 seconds, therefore needs its own check.
    QCOMPARE(lido.procMDFe.dhRecbto.offsetFromUtc(), -3 * 3600);
}

void TstMDFeXml::assinaturaSoQuandoAssinado()
{
    TMDFe m = MDFeCompleto();
    TMDFeXmlWriter w(m, Opcoes());
    w.GerarXml();
    QVERIFY(!w.Xml().contains(QLatin1String("<Signature")));
    const QString assinado = GerarAssinado(m, Opcoes());
    // The signature refers to infMDFe by its Id, so the URI must be "#" followed by exactly that
    // value.
    QVERIFY(assinado.contains(
        QStringLiteral("<Reference URI=\"#MDFe%1\">").arg(kChaveCompleto)));
    QVERIFY(assinado.endsWith(QLatin1String("</Signature></MDFe>")));
}

void TstMDFeXml::alertas_data()
{
    // `caso` selects the change made in alertas(). A new row needs its own case there, or the
    // manifest stays valid and GerarXml returns true.
    QTest::addColumn<int>("caso");
    QTest::addColumn<QString>("alerta");
    QTest::newRow("emitente sem nome") << 0
        << QStringLiteral("TAG:%TAGNIVEL% ID:#M032/xNome(Razão social ou nome do emitente) - Nenhum valor informado.");
    QTest::newRow("peso com casas demais") << 1
        << QStringLiteral("TAG:%TAGNIVEL% ID:#M235/qCarga(Peso bruto total da carga) - Numero máximo de casas decimais permitidas: 4.");
    QTest::newRow("chave de NF-e com letras") << 2
        << QStringLiteral("TAG:%TAGNIVEL% ID:#M204/chNFe(Chave de acesso da NF-e) - Conteúdo inválido.");
    QTest::newRow("veículo sem condutor") << 3
        << QStringLiteral("TAG:%TAGNIVEL% ID:#M096/condutor(Condutores do veículo) - Nenhum valor informado.");
}

void TstMDFeXml::alertas()
{
    QFETCH(int, caso);
    QFETCH(QString, alerta);
    TMDFe m = MDFeCompleto();
    switch (caso) {
    case 0:
        // A name made only of spaces counts as missing.
        m.emit_.xNome = QStringLiteral("   ");
        break;
    case 1:
        // Five decimal places, one more than the four allowed.
        m.tot.qCarga = "12.34567";
        break;
    case 2:
        // Still 44 characters long, so only the final letter makes the key invalid.
        m.infDoc.infMunDescarga[0].infNFe[0].chNFe = QStringLiteral("3525011122233300018155001000000123100000001X");
        break;
    case 3:
        m.infModal.rodo.veicTracao.condutor.Clear();
        break;
    }
    TMDFeXmlWriter w(m, Opcoes());
    QVERIFY(!w.GerarXml());
    // Comparing the whole list also proves that one mistake raises exactly one alert.
    QCOMPARE(w.ListaDeAlertas(), QStringList{alerta});
    // The document is still written: the schema check decides.
    QVERIFY(w.Xml().contains(QLatin1String("</MDFe>")));
}

void TstMDFeXml::leituraRecusada_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("erro");
    QTest::newRow("CT-e") << QStringLiteral("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte/></CTe>")
                          << QStringLiteral("MDFe não encontrada no XML");
    QTest::newRow("envelope vazio") << QStringLiteral("<mdfeProc versao=\"3.00\"><protMDFe/></mdfeProc>")
                                    << QStringLiteral("MDFe não encontrada no XML");
    // This text is well formed and declares its entity, yet it must be refused because of the
    // DOCTYPE.
    QTest::newRow("DOCTYPE") << QStringLiteral("<!DOCTYPE MDFe [<!ENTITY x \"y\">]><MDFe><infMDFe>&x;</infMDFe></MDFe>")
                             << QStringLiteral("XML inválido");
    QTest::newRow("mal formado") << QStringLiteral("<MDFe><infMDFe></MDFe>") << QStringLiteral("XML inválido");
}

void TstMDFeXml::leituraRecusada()
{
    QFETCH(QString, xml);
    QFETCH(QString, erro);
    TMDFe m = MDFeCompleto();
    TMDFeXmlReader leitor(m);
    QVERIFY(!leitor.LerXml(xml));
    // Only the start is compared, which leaves room for parser details after "XML inválido".
    QVERIFY2(leitor.Erro().startsWith(erro), qPrintable(leitor.Erro()));
}

// Provides a main() with QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TstMDFeXml)
#include "tst_mdfexml.moc"
