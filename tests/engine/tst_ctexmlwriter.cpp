// Value formatting, alerts and version rules of the CT-e XML writer. Element
// texts are read back from the output with XPath (libxml2), not by searching
// the text, so a value in the wrong place fails.

#include "tests/engine/ctefixtures.h"
#include "engine/cte/ctexmlreader.h"
#include "engine/cte/ctexmlwriter.h"
#include "tests/engine/validacaoxsd.h"

#include <QCryptographicHash>
#include <QtTest>

#include <ctime>

using ValidacaoXsd::Textos;

namespace {

// Snapshot of one writer run. The text is kept even when ok is false, because several tests check
// what is still written next to an alert.
struct Resultado {
    bool ok = false;
    QString xml;
    QStringList alertas;
};

// Runs the writer once without signing. The model is passed by reference since generation also
// fills fields such as infCTe.Id and infRespTec.hashCSRT, which tests read afterwards. The text
// and alerts have to be taken after GerarXml has run.
Resultado Gerar(TCTe& cte, const OpcoesXmlCTe& op)
{
    TCTeXmlWriter w(cte, op);
    Resultado r;
    r.ok = w.GerarXml();
    r.xml = w.Xml();
    r.alertas = w.ListaDeAlertas();
    return r;
}

// Returns the text of the single match. With no match or several it returns a marker such as "<0
// resultados>" or "<2 resultados>", so the caller's QCOMPARE fails and shows the count instead of
// silently taking the first value.
QString Um(const QString& xml, const QString& xpath)
{
    const QStringList t = Textos(xml, xpath);
    return t.size() == 1 ? t.first() : QStringLiteral("<%1 resultados>").arg(t.size());
}

// Matches a fragment anywhere in an alert, so callers can leave out the tag path or the ending. It
// says nothing about further alerts; tests that care also check the size of the list.
bool TemAlerta(const QStringList& alertas, const QString& trecho)
{
    for (const QString& a : alertas) {
        if (a.contains(trecho))
            return true;
    }
    return false;
}

} // namespace

class TstCTeXmlWriter : public QObject
{
    Q_OBJECT

private slots:
    void decimais_data();
    void decimais();
    void dataHoraComFuso_data();
    void dataHoraComFuso();
    void inscricaoEstadual_data();
    void inscricaoEstadual();
    void cnpjOuCpf_data();
    void cnpjOuCpf();
    void elementoObrigatorioVazio();
    void tamanhoMenorQueMinimo();
    void formatoDoAlerta_data();
    void formatoDoAlerta();
    void parteEstrangeira();
    void escapaMarcacaoEFiltraControle();
    void textoLivre_data();
    void textoLivre();
    void marcaDeAssinatura_data();
    void marcaDeAssinatura();
    void hashCSRT_data();
    void hashCSRT();
    void conteudoDaVersao300();
    void conteudoDaVersao400();
    void conteudoDaVersao200();
    void tomadorGlobalizadoSoNoModelo57();
    void somenteValidar();
    void identarXml();
    void modeloNaoSuportado();
};

void TstCTeXmlWriter::decimais_data()
{
    // An index selecting the model field in the switch of decimais: 0 is the freight total, 1 the
    // ICMS rate, 2 the cargo quantity and any other value the cargo value. The xpath column has to
    // point to the same field.
    QTest::addColumn<int>("campo");
    QTest::addColumn<Decimal>("valor");
    QTest::addColumn<bool>("suprimir");
    QTest::addColumn<QString>("xpath");
    QTest::addColumn<QString>("esperado"); // empty: text not checked
    QTest::addColumn<QString>("alerta");   // empty: no alert expected
    const QString vTPrest = QStringLiteral("//c:vPrest/c:vTPrest");
    QTest::newRow("frete 1500") << 0 << Decimal("1500.0") << false << vTPrest << "1500.00" << "";
    QTest::newRow("aliquota 12") << 1 << Decimal("12.0") << false << "//c:ICMS00/c:pICMS" << "12.00" << "";
    QTest::newRow("quantidade 4 casas") << 2 << Decimal("1.5") << false << "//c:infQ[1]/c:qCarga" << "1.5000" << "";
    QTest::newRow("valor da carga decimal") << 3 << Decimal("0.1") << false << "//c:infCarga/c:vCarga" << "0.10" << "";
    // 10.005 has three significant decimals in a two-decimal field, which raises an alert.
    // Trailing zeros do not count as excess, as valoresComoEscritos in the reader tests relies on.
    // What gets written in this case is deliberately left open.
    QTest::newRow("casas demais") << 0 << Decimal("10.005") << false << vTPrest << ""
                                  << "Numero máximo de casas decimais permitidas: 2";
    QTest::newRow("quantidade com 5 casas") << 2 << Decimal("1.00005") << false << "//c:infQ[1]/c:qCarga" << ""
                                            << "Numero máximo de casas decimais permitidas: 4";
    // SuprimirDecimais drops the fraction when it is zero, so 1500.0 becomes "1500". A non-zero
    // fraction keeps the full width of the layout, so 1500.5 becomes "1500.50" and not "1500.5".
    QTest::newRow("suprimir decimais inteiro") << 0 << Decimal("1500.0") << true << vTPrest << "1500" << "";
    QTest::newRow("suprimir decimais fracao") << 0 << Decimal("1500.5") << true << vTPrest << "1500.50" << "";
    // The value has 15 integer digits, 18 characters once formatted with its two decimals. It is
    // reported with the formatted text in the alert, yet written in full rather than cut.
    QTest::newRow("maior que o maximo") << 0 << Decimal("100000000000000") << false << vTPrest << "100000000000000.00"
                                        << "Tamanho maior que o máximo permitido [100000000000000.00]";
}

void TstCTeXmlWriter::decimais()
{
    QFETCH(int, campo);
    QFETCH(Decimal, valor);
    QFETCH(bool, suprimir);
    QFETCH(QString, xpath);
    QFETCH(QString, esperado);
    QFETCH(QString, alerta);
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    switch (campo) {
    case 0:
        cte.vPrest.vTPrest = valor;
        break;
    case 1:
        cte.imp.ICMS.ICMS00.pICMS = valor;
        break;
    case 2:
        cte.infCTeNorm.infCarga.infQ[0].qCarga = valor;
        break;
    default:
        cte.infCTeNorm.infCarga.vCarga = valor;
    }
    OpcoesXmlCTe op = CTeFixtures::Opcoes(ve300);
    op.SuprimirDecimais = suprimir;
    const Resultado r = Gerar(cte, op);
    if (!esperado.isEmpty())
        QCOMPARE(Um(r.xml, xpath), esperado);
    // An empty alert column is a strict expectation: no alerts of any kind and a successful run.
    // The fixture itself must therefore generate without alerts, or these rows fail for reasons
    // unrelated to the number.
    if (alerta.isEmpty()) {
        QVERIFY2(r.alertas.isEmpty(), qPrintable(r.alertas.join(QLatin1Char('\n'))));
        QVERIFY(r.ok);
    } else {
        QVERIFY2(TemAlerta(r.alertas, alerta), qPrintable(r.alertas.join(QLatin1Char('\n'))));
        // An alert makes GerarXml return false even though the text was produced, so ok reports
        // validity and not whether there is output.
        QVERIFY(!r.ok);
    }
}

void TstCTeXmlWriter::dataHoraComFuso_data()
{
    QTest::addColumn<int>("versao");
    QTest::addColumn<int>("modo");
    QTest::addColumn<QString>("fuso");
    QTest::addColumn<int>("cUF");
    QTest::addColumn<QDateTime>("dhEmi");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("anoMesDaChave");
    // Built without a time spec, so Qt takes it as local time, which main fixes at UTC-3. It is
    // the same instant as 17:05 UTC, from which the converted rows below are derived.
    const QDateTime local(QDate(2025, 1, 10), QTime(14, 5, 0));
    // Half past midnight on 1 February at UTC-3 is 03:30 UTC, which is still 23:30 on 31 January
    // in a state at UTC-4. The instant is chosen so that the month depends on the zone used.
    const QDateTime virada(QDate(2025, 2, 1), QTime(0, 30, 0), Qt::OffsetFromUTC, -3 * 3600);
    // The test process runs with TZ=BRT3 (UTC-3), see main().
    QTest::newRow("computador em UTC-3") << int(ve300) << int(fhSistema) << "" << 35 << local
                                         << "2025-01-10T14:05:00-03:00" << "2501";
    // A value carrying its own offset is written with it instead of being converted to the
    // computer's zone. The month is no different here: 14:05 at +01:00 is 10:05 at UTC-3, still
    // January.
    QTest::newRow("valor lido mantem seu fuso")
        << int(ve400) << int(fhSistema) << "" << 35 << QDateTime(QDate(2025, 1, 10), QTime(14, 5, 0), Qt::OffsetFromUTC, 3600)
        << "2025-01-10T14:05:00+01:00" << "2501";
    // The key follows the issuer state's legal time whatever the mode.
    QTest::newRow("computador: chave na hora da UF") << int(ve300) << int(fhSistema) << "" << 13 << virada
                                                     << "2025-02-01T00:30:00-03:00" << "2501";
    QTest::newRow("UF do emitente SP") << int(ve300) << int(fhUFEmitente) << "" << 35 << local
                                       << "2025-01-10T14:05:00-03:00" << "2501";
    // Both the text and the key move to UTC-4 here. The earlier row with the same instant and
    // state keeps -03:00 in dhEmi and still gets 2501, which shows that the key does not follow
    // the written text.
    QTest::newRow("UF do emitente AM vira o mes") << int(ve300) << int(fhUFEmitente) << "" << 13 << virada
                                                  << "2025-01-31T23:30:00-04:00" << "2501";
    // State 12 is at UTC-5, so 17:05 UTC is written as 12:05.
    QTest::newRow("UF do emitente AC") << int(ve400) << int(fhUFEmitente) << "" << 12 << local
                                       << "2025-01-10T12:05:00-05:00" << "2501";
    // In manual mode the configured offset wins over both the computer and the state: 17:05 UTC
    // becomes 15:05 at -02:00.
    QTest::newRow("fuso fixo") << int(ve300) << int(fhManual) << "-02:00" << 35 << local
                               << "2025-01-10T15:05:00-02:00" << "2501";
    // Layout 2.00 writes the date and time without an offset.
    QTest::newRow("leiaute 2.00 sem fuso") << int(ve200) << int(fhSistema) << "" << 35 << local
                                           << "2025-01-10T14:05:00" << "2501";
}

void TstCTeXmlWriter::dataHoraComFuso()
{
    QFETCH(int, versao);
    QFETCH(int, modo);
    QFETCH(QString, fuso);
    QFETCH(int, cUF);
    QFETCH(QDateTime, dhEmi);
    QFETCH(QString, esperado);
    QFETCH(QString, anoMesDaChave);
    TCTe cte = CTeFixtures::CTeCompleto(static_cast<TVersaoCTe>(versao));
    cte.ide.cUF = cUF;
    cte.ide.dhEmi = dhEmi;
    // The contingency time gets the same instant as the emission, so both elements have to come
    // out identical and go through the same zone rules. xJust is the justification that goes with
    // it.
    cte.ide.dhCont = dhEmi;
    cte.ide.xJust = QStringLiteral("Falha de comunicacao com a SEFAZ");
    OpcoesXmlCTe op = CTeFixtures::Opcoes(static_cast<TVersaoCTe>(versao));
    op.ModoFusoHorario = static_cast<TModoFusoHorario>(modo);
    op.FusoHorario = fuso;
    const Resultado r = Gerar(cte, op);
    QCOMPARE(Um(r.xml, QStringLiteral("//c:ide/c:dhEmi")), esperado);
    QCOMPARE(Um(r.xml, QStringLiteral("//c:ide/c:dhCont")), esperado);
    // The Id is "CTe" followed by the key, and the key starts with the two-digit state code and
    // then year and month. Skipping 3 + 2 characters of "CTe352501..." gives "2501". The Id is
    // read from the model because generation stores it there.
    QCOMPARE(cte.infCTe.Id.mid(3 + 2, 4), anoMesDaChave);
}

void TstCTeXmlWriter::inscricaoEstadual_data()
{
    QTest::addColumn<QString>("ie");
    // A list instead of a string, so that "element absent" (empty list) and "element present but
    // empty" (a list with one empty string) remain different results.
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("ISENTO com espacos") << " ISENTO " << QStringList{"ISENTO"};
    QTest::newRow("isento minusculo") << "isento" << QStringList{"ISENTO"};
    QTest::newRow("pontos e traco") << "123.456.789-0" << QStringList{"1234567890"};
    QTest::newRow("vazia nao escrita") << "" << QStringList{};
    // Punctuation is stripped before the test for emptiness, so "./-" counts as no value and the
    // sender's IE is left out.
    QTest::newRow("so pontuacao") << "./-" << QStringList{};
}

void TstCTeXmlWriter::inscricaoEstadual()
{
    QFETCH(QString, ie);
    QFETCH(QStringList, esperado);
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.rem.IE = ie;
    // The issuer gets the same input as the sender, except in the two cases that reduce to
    // nothing, where "123" stands in. Both parties are thus checked for the same clean-up without
    // testing an issuer with no registration.
    cte.emit_.IE = ie.trimmed().isEmpty() || ie == QLatin1String("./-") ? QStringLiteral("123") : ie;
    const Resultado r = Gerar(cte, CTeFixtures::Opcoes(ve300));
    QCOMPARE(Textos(r.xml, QStringLiteral("//c:rem/c:IE")), esperado);
    // value(0) gives an empty string when the element is missing, so a failure is reported as a
    // mismatch; first() on an empty list would assert.
    QCOMPARE(Textos(r.xml, QStringLiteral("//c:emit/c:IE")).value(0),
             esperado.isEmpty() ? QStringLiteral("123") : esperado.first());
}

void TstCTeXmlWriter::cnpjOuCpf_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<bool>("invalido");
    QTest::newRow("CPF formatado") << "111.444.777-35" << "CPF" << "11144477735" << false;
    QTest::newRow("CNPJ formatado") << "12.345.678/0001-95" << "CNPJ" << "12345678000195" << false;
    // The formatted number holds 13 digits, one short of a CNPJ. It is padded on the left to 14
    // and written as a CNPJ, not taken for a CPF.
    QTest::newRow("CNPJ sem zero a esquerda") << "4.252.011/0001-10" << "CNPJ" << "04252011000110" << false;
    // A wrong check digit is reported but the digits are still written, under the tag their length
    // calls for.
    QTest::newRow("CPF com digito errado") << "11144477736" << "CPF" << "11144477736" << true;
    QTest::newRow("CNPJ com digito errado") << "12345678000100" << "CNPJ" << "12345678000100" << true;
    // With no document at all, an empty CNPJ element is written and no alert is raised.
    QTest::newRow("vazio: CNPJ vazio") << "" << "CNPJ" << "" << false;
}

void TstCTeXmlWriter::cnpjOuCpf()
{
    QFETCH(QString, documento);
    QFETCH(QString, tag);
    QFETCH(QString, esperado);
    QFETCH(bool, invalido);
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.rem.CNPJCPF = documento;
    const Resultado r = Gerar(cte, CTeFixtures::Opcoes(ve300));
    // Comparing whole lists requires exactly one element. For the empty row, a list with one empty
    // string demands that the element be present.
    QCOMPARE(Textos(r.xml, QStringLiteral("//c:rem/c:") + tag), QStringList{esperado});
    const QString outra = tag == QLatin1String("CPF") ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
    // CNPJ and CPF are alternatives, so the other tag must not appear beside the chosen one.
    QVERIFY(Textos(r.xml, QStringLiteral("//c:rem/c:") + outra).isEmpty());
    QCOMPARE(TemAlerta(r.alertas, QStringLiteral("Conteúdo inválido")), invalido);
    QCOMPARE(r.ok, !invalido);
}

void TstCTeXmlWriter::elementoObrigatorioVazio()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    // Blanks alone count as no value, because the text is trimmed before the check.
    cte.emit_.xNome = QStringLiteral("   ");
    const Resultado r = Gerar(cte, CTeFixtures::Opcoes(ve300));
    QVERIFY(!r.ok);
    QVERIFY(!r.xml.isEmpty());
    QVERIFY(ValidacaoXsd::BemFormado(r.xml));
    // Still written, empty, in its place.
    QCOMPARE(Textos(r.xml, QStringLiteral("//c:emit/c:xNome")), QStringList{QString()});
    // The empty element must keep its position: the first sibling after xNome has to be xFant, as
    // the sequence requires. Finding xNome anywhere in emit would not prove that.
    QCOMPARE(Textos(r.xml, QStringLiteral("//c:emit/c:xNome/following-sibling::*[1]/self::c:xFant")).size(), 1);
    // The full list is compared, so one empty field must give one alert and no follow-up about its
    // length. %TAGNIVEL% stays in the message as literal text; the writer does not replace it.
    QCOMPARE(r.alertas,
             QStringList{QStringLiteral(
                 "TAG:%TAGNIVEL% ID:#113/xNome(Razão social ou nome do emitente) - Nenhum valor informado.")});
}

void TstCTeXmlWriter::tamanhoMenorQueMinimo()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.rem.xNome = QStringLiteral("A");
    // A chassis number has 17 characters and this one has 18, so the test covers the upper limit
    // too, despite its name.
    cte.infCTeNorm.veicNovos[0].chassi = QStringLiteral("9BWZZZ377VT0042510");
    const Resultado r = Gerar(cte, CTeFixtures::Opcoes(ve300));
    QVERIFY(TemAlerta(r.alertas, QStringLiteral("xNome(Razão social ou nome do remetente) - Tamanho menor que o mínimo permitido [A].")));
    QVERIFY(TemAlerta(r.alertas, QStringLiteral("chassi(Chassi do veículo) - Tamanho maior que o máximo permitido [9BWZZZ377VT0042510].")));
    // The exact count shows that each wrong length is reported once and that nothing else in the
    // document is affected.
    QCOMPARE(r.alertas.size(), 2);
    // The short value is written as given, without padding or omission.
    QCOMPARE(Um(r.xml, QStringLiteral("//c:rem/c:xNome")), QStringLiteral("A"));
}

void TstCTeXmlWriter::formatoDoAlerta_data()
{
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("esperado");
    // The message has no closing full stop here because that stop belongs to the default format,
    // not to the message text.
    QTest::newRow("do programa, separado por barras")
        << "%TAGNIVEL%|%ID%|%TAG%|%DESCRICAO%|%MSG%"
        << "%TAGNIVEL%|#313|xNome|Razão social ou nome do expedidor|Nenhum valor informado";
    // A format without any of the markers would give the same useless text for each alert, so the
    // writer falls back to its default format.
    QTest::newRow("sem marcadores vale o padrao")
        << "abc" << "TAG:%TAGNIVEL% ID:#313/xNome(Razão social ou nome do expedidor) - Nenhum valor informado.";
}

void TstCTeXmlWriter::formatoDoAlerta()
{
    QFETCH(QString, formato);
    QFETCH(QString, esperado);
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.infCTeNorm.docAnt.emiDocAnt[0].xNome.clear();
    OpcoesXmlCTe op = CTeFixtures::Opcoes(ve300);
    op.FormatoAlerta = formato;
    const Resultado r = Gerar(cte, op);
    QCOMPARE(r.alertas, QStringList{esperado});
    // Programs split this format at the bars, so the alert has to give exactly five fields. A bar
    // inside a description or message would shift the ones after it.
    if (formato.contains(QLatin1Char('|')))
        QCOMPARE(r.alertas.first().split(QLatin1Char('|')).size(), 5);
}

// A recipient abroad is recognised by a country code other than Brazil's. The city code and state
// are given Brazilian values on purpose, to show that the writer replaces them with 9999999,
// EXTERIOR and EX and does not copy the model.
void TstCTeXmlWriter::parteEstrangeira()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.dest.CNPJCPF.clear();
    cte.dest.IE.clear();
    cte.dest.ISUF.clear();
    cte.dest.enderDest.cPais = 1600;
    cte.dest.enderDest.xPais = QStringLiteral("CHINA");
    cte.dest.enderDest.cMun = 3550308;
    cte.dest.enderDest.xMun = QStringLiteral("XANGAI");
    cte.dest.enderDest.UF = QStringLiteral("SP");
    cte.dest.enderDest.CEP = 0;
    QStringList alertas;
    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300), &alertas);
    QVERIFY2(alertas.isEmpty(), qPrintable(alertas.join(QLatin1Char('\n'))));
    // An empty CNPJ element is expected for the foreign recipient, and the alert check above shows
    // that it counts as acceptable.
    QCOMPARE(Textos(xml, QStringLiteral("//c:dest/c:CNPJ")), QStringList{QString()});
    QCOMPARE(Um(xml, QStringLiteral("//c:enderDest/c:cMun")), QStringLiteral("9999999"));
    QCOMPARE(Um(xml, QStringLiteral("//c:enderDest/c:xMun")), QStringLiteral("EXTERIOR"));
    QCOMPARE(Um(xml, QStringLiteral("//c:enderDest/c:UF")), QStringLiteral("EX"));
    QCOMPARE(Um(xml, QStringLiteral("//c:enderDest/c:cPais")), QStringLiteral("1600"));
    // The result is the list of schema errors, so an empty list means the replaced address and the
    // empty CNPJ are valid in layout 3.00.
    QCOMPARE(ValidacaoXsd::Validar(xml, QStringLiteral("SchemasCTe/cte_v3.00.xsd")), QStringList{});
}

void TstCTeXmlWriter::escapaMarcacaoEFiltraControle()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    const QString nome = QStringLiteral("JOÃO & FILHOS <LTDA> \"ME\" 'SP'");
    cte.rem.xNome = nome;
    // U+0001, U+001F and U+FFFF are not allowed in XML 1.0 even as character references, so
    // escaping cannot save them. They are dropped and the letters around them join up as
    // "EXPEDIDOR".
    cte.exped.xNome = QStringLiteral("EXPE") + QChar(0x01) + QStringLiteral("DIDOR") + QChar(0x1F) + QChar(0xFFFF);
    // Two awkward sequences at once. An XML parser turns a raw CR LF into a single LF, so the CR
    // survives reading only if it is not written raw. The text "]]>" may not stand in element
    // content unless its last character is escaped.
    cte.compl_.xObs = QStringLiteral("linha 1\r\nlinha 2 ]]> fim");
    cte.compl_.ObsCont[0].xCampo = QStringLiteral("CAMPO \"A\" & <B>");
    QStringList alertas;
    const QString xml = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300), &alertas);
    QString erro;
    QVERIFY2(ValidacaoXsd::BemFormado(xml, &erro), qPrintable(erro));
    QCOMPARE(Um(xml, QStringLiteral("//c:rem/c:xNome")), nome);
    QCOMPARE(Um(xml, QStringLiteral("//c:exped/c:xNome")), QStringLiteral("EXPEDIDOR"));

    // Values that skip the text clean-up (signature) are filtered on output too.
    cte.signature.DigestValue = QStringLiteral("AAAA") + QChar(0x02) + QStringLiteral("BBBB<");
    // A second writer run on the altered model, without signing again, so the digest set above is
    // what gets written. The control character has to disappear and the "<" has to be escaped,
    // giving "AAAABBBB<" when read.
    TCTeXmlWriter w(cte, CTeFixtures::Opcoes(ve300));
    w.GerarXml();
    QVERIFY(ValidacaoXsd::BemFormado(w.Xml()));
    QCOMPARE(Um(w.Xml(), QStringLiteral("//ds:DigestValue")), QStringLiteral("AAAABBBB<"));

    TCTe lido;
    TCTeXmlReader leitor(lido);
    // Reads the text generated before the digest was changed. The names and the remark must come
    // back exactly, line break included, so writer and reader agree on the escaping.
    QVERIFY(leitor.LerXml(xml));
    QCOMPARE(lido.rem.xNome, nome);
    QCOMPARE(lido.compl_.xObs, QStringLiteral("linha 1\r\nlinha 2 ]]> fim"));
    QCOMPARE(lido.compl_.ObsCont[0].xCampo, QStringLiteral("CAMPO \"A\" & <B>"));
}

void TstCTeXmlWriter::textoLivre_data()
{
    QTest::addColumn<bool>("retirarAcentos");
    QTest::addColumn<bool>("retirarEspacos");
    QTest::addColumn<QString>("esperado");
    // The vertical bar marks a line break in free text and becomes a newline, with the blanks on
    // each side of it kept. Runs of blanks shrink to one when retirarEspacos is set.
    QTest::newRow("padrao") << true << true << "Observacao com espacos \n segunda linha";
    QTest::newRow("mantem acentos") << false << true << "Observação com espaços \n segunda linha";
    // With retirarEspacos off, inner runs of three blanks stay, but the blanks at both ends are
    // still removed.
    QTest::newRow("mantem espacos") << true << false << "Observacao   com   espacos \n segunda linha";
}

void TstCTeXmlWriter::textoLivre()
{
    QFETCH(bool, retirarAcentos);
    QFETCH(bool, retirarEspacos);
    QFETCH(QString, esperado);
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.compl_.xObs = QStringLiteral("  Observação   com   espaços | segunda linha  ");
    // The name holds the same kinds of content as the remark: outer blanks, accents, inner runs
    // and a bar. Just the outer blanks may go, whatever the two options say.
    cte.rem.xNome = QStringLiteral("  José  da   Silva | Filhos ");
    OpcoesXmlCTe op = CTeFixtures::Opcoes(ve300);
    op.RetirarAcentos = retirarAcentos;
    op.RetirarEspacos = retirarEspacos;
    const Resultado r = Gerar(cte, op);
    QCOMPARE(Um(r.xml, QStringLiteral("//c:compl/c:xObs")), esperado);
    // Names are not free text: only trimmed.
    QCOMPARE(Um(r.xml, QStringLiteral("//c:rem/c:xNome")), QStringLiteral("José  da   Silva | Filhos"));
}

void TstCTeXmlWriter::marcaDeAssinatura_data()
{
    // Each rule is combined with a model that is or is not signed already; escrita tells whether
    // the Signature group is expected. The rules differ in how they treat an existing signature,
    // so the same model can give both results.
    QTest::addColumn<int>("regra");
    QTest::addColumn<bool>("assinado");
    QTest::addColumn<bool>("escrita");
    QTest::newRow("so se assinada: assinada") << int(taSomenteSeAssinada) << true << true;
    QTest::newRow("so se assinada: nova") << int(taSomenteSeAssinada) << false << false;
    QTest::newRow("sempre: nova") << int(taSempre) << false << true;
    QTest::newRow("nunca: assinada") << int(taNunca) << true << false;
    QTest::newRow("so nao assinada: assinada") << int(taSomenteParaNaoAssinada) << true << false;
    QTest::newRow("so nao assinada: nova") << int(taSomenteParaNaoAssinada) << false << true;
}

void TstCTeXmlWriter::marcaDeAssinatura()
{
    QFETCH(int, regra);
    QFETCH(bool, assinado);
    QFETCH(bool, escrita);
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    OpcoesXmlCTe op = CTeFixtures::Opcoes(ve300);
    if (assinado) {
        // A first generation is needed before signing because the signature refers to the Id,
        // which the writer creates. The second run further down must arrive at the same Id, or the
        // URI comparison would fail.
        Gerar(cte, op);
        CTeFixtures::SimularAssinatura(cte);
    }
    op.GerarTagAssinatura = static_cast<TpcnTagAssinatura>(regra);
    const Resultado r = Gerar(cte, op);
    // The absolute path also checks the place: Signature has to be a direct child of the CTe root,
    // next to infCte and not inside it.
    const QStringList uri = Textos(r.xml, QStringLiteral("/c:CTe/ds:Signature/ds:SignedInfo/ds:Reference/@URI"));
    QCOMPARE(uri.size(), escrita ? 1 : 0);
    if (escrita) {
        QCOMPARE(uri.first(), QLatin1Char('#') + cte.infCTe.Id);
        // Compared with the model instead of a fixed text, so this also covers a model not yet
        // signed: Um still demands exactly one DigestValue and one X509Certificate element,
        // whatever they hold.
        QCOMPARE(Um(r.xml, QStringLiteral("//ds:DigestValue")), cte.signature.DigestValue);
        QCOMPARE(Um(r.xml, QStringLiteral("//ds:X509Certificate")), cte.signature.X509Certificate);
    }
}

void TstCTeXmlWriter::hashCSRT_data()
{
    QTest::addColumn<int>("idCSRT");
    QTest::addColumn<QString>("csrt");
    QTest::addColumn<bool>("escrito");
    // Both parts are needed. With an identifier of zero or with no code, neither idCSRT nor
    // hashCSRT is written.
    QTest::newRow("identificador e codigo") << 1 << "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO" << true;
    QTest::newRow("identificador zero") << 0 << "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO" << false;
    QTest::newRow("sem codigo") << 7 << "" << false;
}

void TstCTeXmlWriter::hashCSRT()
{
    QFETCH(int, idCSRT);
    QFETCH(QString, csrt);
    QFETCH(bool, escrito);
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    OpcoesXmlCTe op = CTeFixtures::Opcoes(ve300);
    op.IdCSRT = idCSRT;
    op.CSRT = csrt;
    const Resultado r = Gerar(cte, op);
    const QStringList id = Textos(r.xml, QStringLiteral("//c:infRespTec/c:idCSRT"));
    const QStringList hash = Textos(r.xml, QStringLiteral("//c:infRespTec/c:hashCSRT"));
    // Checked before the early return on purpose: the technical contact's group must be present
    // even when the identifier and hash are left out.
    QCOMPARE(Um(r.xml, QStringLiteral("//c:infRespTec/c:CNPJ")), CTeFixtures::kCnpjRespTec);
    if (!escrito) {
        QVERIFY(id.isEmpty());
        QVERIFY(hash.isEmpty());
        return;
    }
    // The hash uses the bare access key, so the three letters "CTe" in front of it are removed.
    const QString chave = cte.infCTe.Id.mid(3);
    // Computed independently of the writer: SHA-1 over the code followed by the key, in that
    // order, then base64 of the raw digest bytes and not of their hexadecimal text. SHA-1 gives 20
    // bytes, which base64 turns into 28 characters.
    const QByteArray esperado =
        QCryptographicHash::hash(csrt.toLatin1() + chave.toLatin1(), QCryptographicHash::Sha1).toBase64();
    // The identifier is padded to three digits, so 1 becomes "001".
    QCOMPARE(id, QStringList{QStringLiteral("001")});
    QCOMPARE(hash, QStringList{QString::fromLatin1(esperado)});
    QCOMPARE(hash.first().size(), 28);
    // The writer also stores the hash in the model, which is how the reader tests can compare a
    // document they read with the model that produced it.
    QCOMPARE(cte.infRespTec.hashCSRT, hash.first());
}

void TstCTeXmlWriter::conteudoDaVersao300()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    // forPag and refCTe are filled although layout 3.00 has no place for them. Generation must
    // still succeed without alerts, since values belonging to another layout are skipped and not
    // reported.
    cte.ide.forPag = fpAPagar;
    cte.ide.refCTe = CTeFixtures::kChaveCTe2;
    const Resultado r = Gerar(cte, CTeFixtures::Opcoes(ve300));
    QVERIFY2(r.ok, qPrintable(r.alertas.join(QLatin1Char('\n'))));
    QVERIFY(Textos(r.xml, QStringLiteral("//c:forPag")).isEmpty());
    QVERIFY(Textos(r.xml, QStringLiteral("//c:refCTE")).isEmpty());
    QVERIFY(Textos(r.xml, QStringLiteral("//c:CRT")).isEmpty());
    QCOMPARE(Textos(r.xml, QStringLiteral("//c:infModal/@versaoModal")), QStringList{"3.00"});
    QCOMPARE(Textos(r.xml, QStringLiteral("/c:CTe/c:infCte/@versao")), QStringList{"3.00"});
    // rodo holds RNTRC and the collection orders only.
    QStringList filhos;
    // Counts each candidate child and joins the counts into one line, so a failure shows the whole
    // picture, such as "lota=1", instead of stopping at the first difference.
    for (const char* nome : {"RNTRC", "occ", "dPrev", "lota", "CIOT", "veic", "moto", "valePed"})
        filhos << QStringLiteral("%1=%2").arg(nome).arg(Textos(r.xml, QStringLiteral("//c:rodo/c:%1").arg(nome)).size());
    QCOMPARE(filhos.join(QLatin1Char(' ')),
             QStringLiteral("RNTRC=1 occ=1 dPrev=0 lota=0 CIOT=0 veic=0 moto=0 valePed=0"));
    // Dangerous goods and CT-e insurance are not part of layout 3.00.
    QVERIFY(Textos(r.xml, QStringLiteral("//c:peri")).isEmpty());
    QVERIFY(Textos(r.xml, QStringLiteral("//c:seg")).isEmpty());
}

void TstCTeXmlWriter::conteudoDaVersao400()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve400);
    cte.imp.ICMS.SituTrib = cst20;
    // Aggregate initialisation is positional, so the order must follow the declaration of the
    // struct. The figures agree with each other: 1500 reduced by 10% is 1350, 12% of that is 162,
    // and 12% of the 150 taken off is 18, the relieved tax checked below.
    cte.imp.ICMS.ICMS20 = {cst20, 10, 1350, 12, 162, 18, QStringLiteral("SP123456")};
    cte.ide.tpCTe = tcSubstituto;
    cte.infCTeNorm.infCteSub.chCte = CTeFixtures::kChaveCTe1;
    // Filled to show that it is dropped: the invoice reference must not appear among the children
    // of infCteSub checked further down.
    cte.infCTeNorm.infCteSub.tomaICMS.refNFe = CTeFixtures::kChaveNFe1;
    const Resultado r = Gerar(cte, CTeFixtures::Opcoes(ve400));
    QVERIFY2(r.ok, qPrintable(r.alertas.join(QLatin1Char('\n'))));
    QCOMPARE(Um(r.xml, QStringLiteral("//c:emit/c:CRT")), QStringLiteral("3"));
    QCOMPARE(Um(r.xml, QStringLiteral("//c:ICMS20/c:vICMSDeson")), QStringLiteral("18.00"));
    QCOMPARE(Um(r.xml, QStringLiteral("//c:ICMS20/c:cBenef")), QStringLiteral("SP123456"));
    QCOMPARE(Textos(r.xml, QStringLiteral("//c:infModal/@versaoModal")), QStringList{"4.00"});
    // 4.00 substitution carries the key and the taker-change flag only.
    QCOMPARE(Textos(r.xml, QStringLiteral("//c:infCteSub/*")),
             (QStringList{CTeFixtures::kChaveCTe1, QStringLiteral("1")}));

    // No annulment CT-e in 4.00.
    cte.ide.tpCTe = tcAnulacao;
    // Reuses the model with the annulment type. The run reports the alert but the element is also
    // left out, so no infCteAnu reaches the text.
    const Resultado anu = Gerar(cte, CTeFixtures::Opcoes(ve400));
    QVERIFY(TemAlerta(anu.alertas, QStringLiteral("CT-e de anulação não existe no leiaute 4.00")));
    QVERIFY(Textos(anu.xml, QStringLiteral("//c:infCteAnu")).isEmpty());

    // The issuer's tax regime is required in 4.00.
    TCTe semCRT = CTeFixtures::CTeCompleto(ve400);
    // A fresh model is used so that the annulment setting above cannot interfere. The same missing
    // CRT raises no alert in layout 3.00, where the element does not exist.
    semCRT.emit_.CRT = crtNenhum;
    const Resultado s = Gerar(semCRT, CTeFixtures::Opcoes(ve400));
    QVERIFY(TemAlerta(s.alertas, QStringLiteral("CRT(Código do regime tributário) - Nenhum valor informado")));
}

void TstCTeXmlWriter::conteudoDaVersao200()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve200);
    cte.infCTe.versao = 2.5; // anything unknown is layout 2.00
    cte.ide.forPag = fpAPagar;
    cte.ide.refCTe = CTeFixtures::kChaveCTe2;
    cte.ide.toma03.Toma = tmDestinatario;
    // The test looks at the content alone; neither ok nor the alerts are checked for this layout.
    const Resultado r = Gerar(cte, CTeFixtures::Opcoes(ve200));
    // The writer puts out its own version text instead of the number in the model, so 2.5 is
    // written as "2.00".
    QCOMPARE(Textos(r.xml, QStringLiteral("/c:CTe/c:infCte/@versao")), QStringList{"2.00"});
    QCOMPARE(Um(r.xml, QStringLiteral("//c:ide/c:forPag")), QStringLiteral("1"));
    QCOMPARE(Um(r.xml, QStringLiteral("//c:ide/c:refCTE")), CTeFixtures::kChaveCTe2);
    // Layout 2.00 names this group toma03, and the recipient has code 3 in it.
    QCOMPARE(Um(r.xml, QStringLiteral("//c:ide/c:toma03/c:toma")), QStringLiteral("3"));
    // The technical contact and the taker's IE indicator are absent from 2.00 even when the model
    // carries them.
    QVERIFY(Textos(r.xml, QStringLiteral("//c:infRespTec")).isEmpty());
    QVERIFY(Textos(r.xml, QStringLiteral("//c:indIEToma")).isEmpty());
}

void TstCTeXmlWriter::tomadorGlobalizadoSoNoModelo57()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.ide.indGlobalizado = tiSim;
    // The remark has a group of its own under infCTeNorm, so the flag in ide and this text are
    // checked separately.
    cte.infCTeNorm.infGlobalizado.xObs = QStringLiteral("Procedimento efetuado conforme resolucao");
    const Resultado r = Gerar(cte, CTeFixtures::Opcoes(ve300));
    QCOMPARE(Um(r.xml, QStringLiteral("//c:ide/c:indGlobalizado")), QStringLiteral("1"));
    QCOMPARE(Textos(r.xml, QStringLiteral("//c:infGlobalizado/c:xObs")).size(), 1);

    cte.ide.indGlobalizado = tiNao;
    // The flag is written when it is tiSim and left out otherwise, rather than written as zero.
    QVERIFY(Textos(Gerar(cte, CTeFixtures::Opcoes(ve300)).xml, QStringLiteral("//c:ide/c:indGlobalizado")).isEmpty());

    TCTe os = CTeFixtures::CTeOSCompleto(ve300);
    os.ide.indGlobalizado = tiSim;
    // Model 67 with the flag set: the model number decides, so the flag is dropped.
    const Resultado ros = Gerar(os, CTeFixtures::Opcoes(ve300, moCTeOS));
    QVERIFY(Textos(ros.xml, QStringLiteral("//c:ide/c:indGlobalizado")).isEmpty());
    QVERIFY(Textos(ros.xml, QStringLiteral("//c:toma3 | //c:toma4")).isEmpty());
    // In CT-e OS the taker is a full group directly under infCte, which replaces the toma3 and
    // toma4 choices in ide.
    QCOMPARE(Um(ros.xml, QStringLiteral("/c:CTeOS/c:infCte/c:toma/c:CNPJ")), CTeFixtures::kCnpjDestinatario);
}

void TstCTeXmlWriter::somenteValidar()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.emit_.xNome.clear();
    OpcoesXmlCTe op = CTeFixtures::Opcoes(ve300);
    op.SomenteValidar = true;
    // Validation mode runs the same checks but gives back no text. The single alert shows that the
    // required name is still examined, and the Id check below that the key is still generated and
    // stored in the model.
    const Resultado r = Gerar(cte, op);
    QVERIFY(r.xml.isEmpty());
    QCOMPARE(r.alertas.size(), 1);
    QVERIFY(TemAlerta(r.alertas, QStringLiteral("Nenhum valor informado")));
    QVERIFY(cte.infCTe.Id.startsWith(QLatin1String("CTe")));
}

void TstCTeXmlWriter::identarXml()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    OpcoesXmlCTe op = CTeFixtures::Opcoes(ve300);
    // Both texts come from the same model, generated and signed twice. The final comparison
    // therefore also needs key and signature to be repeatable, with indentation as the sole
    // difference.
    const QString plano = CTeFixtures::GerarAssinado(cte, op);
    op.IdentarXML = true;
    QStringList alertas;
    const QString identado = CTeFixtures::GerarAssinado(cte, op, &alertas);
    // Each level adds two blanks: infCte at two, ide at four and cUF at six.
    QVERIFY(identado.contains(QLatin1String("\n  <infCte ")));
    QVERIFY(identado.contains(QLatin1String("\n    <ide>\n      <cUF>35</cUF>")));
    QCOMPARE(ValidacaoXsd::Validar(identado, QStringLiteral("SchemasCTe/cte_v3.00.xsd")), QStringList{});
    // Same document once the indentation is taken away.
    QString semEspacos = identado;
    // Removes white space between a closing ">" and the next "<" and leaves the text inside
    // elements alone. If indentation had been added within a value, the comparison would fail.
    semEspacos.replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
    QCOMPARE(semEspacos, plano);
}

void TstCTeXmlWriter::modeloNaoSuportado()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.ide.mod = 64;
    TCTeXmlWriter w(cte, CTeFixtures::Opcoes(ve300));
    // Unlike a missing field, an unknown model number stops generation: no text is produced at
    // all, and the alert quotes the number that was refused.
    QVERIFY(!w.GerarXml());
    QVERIFY(w.Xml().isEmpty());
    QVERIFY(TemAlerta(w.ListaDeAlertas(), QStringLiteral("Modelo não suportado pelo gerador [64]")));
}

int main(int argc, char** argv)
{
    // Local time of the process: UTC-3 without daylight saving.
    qputenv("TZ", "BRT3");
    // Has to come before the tests build any local QDateTime, since the expected offsets in
    // dataHoraComFuso_data assume this zone.
    tzset();
    QCoreApplication app(argc, argv);
    TstCTeXmlWriter teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_ctexmlwriter.moc"
