// What a carrier and an inspector read on the DACTE, DACTE OS and DAMDFE:
// the PDFs are read back with pdftotext (words and their boxes) and the key's
// bar code and the QR code are decoded by zbarimg from a 150 dpi raster.

#include "engine/cte/eventocte.h"
#include "engine/print/dacteprinter.h"
#include "engine/print/damdfeprinter.h"
#include "tests/engine/ctefixtures.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/engine_print/ferramentaspdf.h"
#include "tests/support/pastasteste.h"

#include "common/func.h"

#include <QTemporaryDir>
#include <QtTest>

using FerramentasPdf::Palavra;

namespace {

// The .fr3 layouts are looked up in the Report folder beside the test programs, so they must be
// there before these tests run.
QString Modelo(const QString& nome)
{
    return PastasTeste::Bin() + QStringLiteral("/Report/") + nome;
}

// An authorised CT-e (or CT-e OS) with its key and QR code.
TCTe Documento(bool os = false)
{
    // The XML that GerarAssinado returns is dropped. The call matters for what it leaves in the
    // structure, since the printers here receive the structure and the tests read the key and the
    // QR code from it.
    TCTe cte = os ? CTeFixtures::CTeOSCompleto(ve300) : CTeFixtures::CTeCompleto(ve300);
    CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300, os ? moCTeOS : moCTe));
    CTeFixtures::SimularAutorizacao(cte);
    return cte;
}

// Keeps only the digits of the Id, which removes the letters in front of the key.
QString Chave(const TCTe& cte)
{
    return Func::SomenteDigitos(cte.infCTe.Id);
}

// The key as the prints show it, in blocks of four separated by spaces: 44 digits become 11
// blocks, 54 characters in all. An empty key gives an empty string.
QString EmGrupos(const QString& chave)
{
    QStringList grupos;
    for (qsizetype i = 0; i < chave.size(); i += 4)
        grupos << chave.mid(i, 4);
    return grupos.join(u' ');
}

// Sixty characters, the longest the layouts allow for names and streets.
QString Longo(const QString& inicio)
{
    // The tail has 53 characters, so a start of seven letters or more fills the limit: AVENIDA
    // gives exactly 60, and MUNICIPIO gives 62, cut to 60.
    return (inicio + QStringLiteral(" COMERCIO INDUSTRIA TRANSPORTES E LOGISTICA INTEGRADA")).left(60);
}

// Changes the address in place, in its four free-text fields only; the others keep the fixture's
// values.
void Alongar(TEndereco& e)
{
    e.xLgr = Longo(QStringLiteral("AVENIDA"));
    e.xCpl = Longo(QStringLiteral("GALPAO"));
    e.xBairro = Longo(QStringLiteral("DISTRITO"));
    e.xMun = Longo(QStringLiteral("MUNICIPIO"));
}

// Every party with the longest name and address the layout allows.
TCTe NomesLongos(bool os)
{
    TCTe c = Documento(os);
    // On the CT-e OS only the taker is lengthened, and it sits in its own toma group. The other
    // documents have five parties to fill, including the taker of toma4.
    if (os) {
        c.toma.xNome = Longo(QStringLiteral("CONTRATANTE"));
        Alongar(c.toma.enderToma);
        return c;
    }
    c.rem.xNome = Longo(QStringLiteral("REMETENTE"));
    Alongar(c.rem.enderReme);
    c.dest.xNome = Longo(QStringLiteral("DESTINATARIO"));
    Alongar(c.dest.enderDest);
    c.exped.xNome = Longo(QStringLiteral("EXPEDIDOR"));
    Alongar(c.exped.enderExped);
    c.receb.xNome = Longo(QStringLiteral("RECEBEDOR"));
    Alongar(c.receb.enderReceb);
    c.ide.toma4.xNome = Longo(QStringLiteral("TOMADOR"));
    Alongar(c.ide.toma4.enderToma);
    return c;
}

// Enough NF-e for the list to go on over a second page.
TCTe DuasPaginas()
{
    TCTe c = Documento();
    // Each key is 25 characters of the fixture's key, a nine-digit number and ten fixed
    // characters, 44 in all. The number runs from 000000500 to 000000559, so the sixty keys are
    // distinct.
    for (int i = 0; i < 60; ++i)
        c.infCTeNorm.infDoc.infNFe.New().chave = CTeFixtures::kChaveNFe1.left(25)
            + QString::number(500 + i).rightJustified(9, u'0') + QStringLiteral("1000000012");
    return c;
}

// Words printed outside the box of the text they belong to: every word must
// lie in the area of a text object of its page that holds it.
QStringList ForaDoCampo(const RelatorioPreparado& relatorio, const QString& pdf)
{
    // The report measures in millimetres and pdftotext in points, 72 to an inch of 25.4 mm. A
    // field that starts at 10 mm is compared at about 28.35 points.
    constexpr double pontosPorMm = 72 / 25.4;
    // One point is about 0.35 mm: enough for rounding between the two measures, too little to hide
    // a word that runs into the next field.
    constexpr double tolerancia = 1; // points
    QStringList fora;
    const QList<Palavra> palavras = FerramentasPdf::Palavras(pdf);
    // Without this entry a PDF that could not be read would have no words to check and would pass.
    if (palavras.isEmpty())
        fora << QStringLiteral("nenhuma palavra lida de %1").arg(pdf);
    for (const Palavra& p : palavras) {
        bool dentro = false;
        // Pages count from 0 both in Palavra and in the report, so the number is used as it is.
        for (const ObjetoRelatorio& o : relatorio.Objetos(p.pagina)) {
            if (o.tipo != TipoObjeto::Texto)
                continue;
            const QRectF area(o.area.x() * pontosPorMm, o.area.y() * pontosPorMm, o.area.width() * pontosPorMm,
                              o.area.height() * pontosPorMm);
            // The words are compared whole. If a field cuts INTEGRADA to "INTEGR", that fragment
            // is not among the tokens of the text and is reported, even though it lies inside the
            // box.
            const QStringList tokens = o.texto.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // The same word may occur in several fields, so having the word is not enough: one
            // object must both hold it and enclose its box. The search goes on until such an
            // object is found.
            if (tokens.contains(p.texto)
                && area.adjusted(-tolerancia, -tolerancia, tolerancia, tolerancia).contains(p.caixa)) {
                dentro = true;
                break;
            }
        }
        // The message gives the page from 1, as a PDF viewer shows it, and the box in points.
        if (!dentro)
            fora << QStringLiteral("página %1: \"%2\" em x %3-%4, y %5-%6 pt")
                        .arg(p.pagina + 1)
                        .arg(p.texto)
                        .arg(p.caixa.left(), 0, 'f', 1)
                        .arg(p.caixa.right(), 0, 'f', 1)
                        .arg(p.caixa.top(), 0, 'f', 1)
                        .arg(p.caixa.bottom(), 0, 'f', 1);
    }
    return fora;
}

// One print of the tables below.
enum class Impressao { Dacte, DacteOS, DactePaisagem, Damdfe, NomesLongos, NomesLongosOS, NomesLongosPaisagem,
                       // The values are used as indexes into the names in Impressoes, so this
                       // order and that table must change together.
                       DuasPaginas, DamdfeDuasPaginas, Evento, DuasPaginasPaisagem };

} // namespace

// Gerar writes a PDF and leaves in the members what it should contain. The tests that use it call
// it first and then compare the members with what the external tools read. The tests that need
// special field values drive the printers directly and do not touch those members.
class TstImpressoes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Like the two members below, it describes the last print made by Gerar and is overwritten by
    // the next call.
    QString m_chave;
    QString m_qrCode;
    // The prepared report, with the area and the text of each object. ForaDoCampo measures the
    // words of the PDF against it, so it must come from the same document.
    RelatorioPreparado m_relatorio;

    // Writes the print into the test folder; m_chave, m_qrCode and
    // m_relatorio describe it.
    QString Gerar(Impressao tipo, const QString& nome)
    {
        if (tipo == Impressao::Damdfe || tipo == Impressao::DamdfeDuasPaginas) {
            TMDFe m = MDFeFixtures::MDFeCompleto();
            MDFeFixtures::GerarAssinado(m, MDFeFixtures::Opcoes());
            MDFeFixtures::SimularAutorizacao(m);
            // The type is tested in the loop condition, so the plain DAMDFE gets no extra notes.
            // The sixty entries repeat one key, as only the length of the list matters here.
            for (int i = 0; tipo == Impressao::DamdfeDuasPaginas && i < 60; ++i)
                m.infDoc.infMunDescarga[0].infNFe.New().chNFe = MDFeFixtures::kChaveNFe1;
            TDAMDFEPrinter damdfe;
            damdfe.setPathPDF(m_pasta.path());
            damdfe.setNomeDocumento(nome);
            damdfe.ImprimirDAMDFePDF(&m);
            m_chave = Func::SomenteDigitos(m.infMDFe.Id);
            m_qrCode = m.infMDFeSupl.qrCodMDFe;
            // The report is prepared again from the same manifest after the PDF is written, so its
            // areas describe that print.
            m_relatorio = damdfe.PrepararDAMDFe(&m);
            return damdfe.ArquivoPDF();
        }
        if (tipo == Impressao::Evento) {
            // The engine holds the document and the event that the printer works from. It is
            // declared before the printer, so it is destroyed after it and the pointer given to
            // setCTeEngine stays valid.
            TCTeEngine motor;
            TDACTEPrinter dacte;
            dacte.setCTeEngine(&motor);
            dacte.setFastFileEvento(Modelo(QStringLiteral("DACTE_EVENTOS.fr3")));
            dacte.setPathPDF(m_pasta.path());
            dacte.setNomeDocumento(nome);
            const TCTe cte = Documento();
            motor.Conhecimentos().Add().CTe() = cte;
            TItemEvento& evento = motor.EventoCTe().Evento.New();
            // The event carries the key of the very document added to the engine above.
            evento.InfEvento.chCTe = Chave(cte);
            evento.InfEvento.tpEvento = teCancelamento;
            // The event quotes the protocol of the authorisation it cancels, whereas RetInfEvento
            // below carries the protocol of its own registration.
            evento.InfEvento.detEvento.nProt = cte.procCTe.nProt;
            evento.InfEvento.detEvento.xJust = QStringLiteral("Emitido com o tomador errado");
            evento.RetInfEvento.cStat = 135;
            evento.RetInfEvento.nProt = QStringLiteral("135250000099999");
            dacte.ImprimirEVENTOPDF();
            m_chave = Chave(cte);
            // Cleared so that the QR code of an earlier print does not remain; the bar code test
            // skips the QR check for events.
            m_qrCode.clear();
            m_relatorio = dacte.Preparado();
            return dacte.ArquivoPDF();
        }
        // Splits the print type into independent choices: which document to build and which layout
        // to load. The landscape and long-name prints appear in more than one of them.
        const bool os = tipo == Impressao::DacteOS || tipo == Impressao::NomesLongosOS;
        const bool paisagem = tipo == Impressao::DactePaisagem || tipo == Impressao::NomesLongosPaisagem
                              || tipo == Impressao::DuasPaginasPaisagem;
        const bool duasPaginas = tipo == Impressao::DuasPaginas || tipo == Impressao::DuasPaginasPaisagem;
        const bool nomesLongos = tipo == Impressao::NomesLongos || tipo == Impressao::NomesLongosOS
                                 || tipo == Impressao::NomesLongosPaisagem;
        // At most one of the two flags is set for a given type. The two-page prints use the
        // ordinary CT-e, since "os" is false for both of them.
        TCTe cte = duasPaginas ? DuasPaginas() : nomesLongos ? NomesLongos(os) : Documento(os);
        TDACTEPrinter dacte;
        dacte.setFastFile(Modelo(os         ? QStringLiteral("DACTE_OS.fr3")
                                 : paisagem ? QStringLiteral("DACTE_PAISAGEM.fr3")
                                            : QStringLiteral("DACTE.fr3")));
        dacte.setPathPDF(m_pasta.path());
        dacte.setNomeDocumento(nome);
        dacte.ImprimirDACTEPDF(&cte);
        m_chave = Chave(cte);
        m_qrCode = cte.infCTeSupl.qrCodCTe;
        m_relatorio = dacte.Preparado();
        return dacte.ArquivoPDF();
    }

    // Adds one row per requested print, for the _data functions that share this table. It stays
    // outside the private slots, as Qt Test would otherwise run it as a test.
    static void Impressoes(const QList<Impressao>& tipos)
    {
        QTest::addColumn<int>("tipo");
        static const char* const nomes[] = { "DACTE",
                                             "DACTE OS",
                                             "DACTE paisagem",
                                             "DAMDFE",
                                             "nomes longos",
                                             "nomes longos OS",
                                             "nomes longos em paisagem",
                                             "duas páginas",
                                             "DAMDFE em duas páginas",
                                             "evento",
                                             "duas páginas em paisagem" };
        // The type travels as an int and each test casts it back to Impressao. The names must have
        // an entry for each value of the enum, or the index goes past the end.
        for (const Impressao tipo : tipos)
            QTest::newRow(nomes[static_cast<int>(tipo)]) << static_cast<int>(tipo);
    }

private slots:
    // Without the folder no PDF can be written. A failure here makes Qt Test skip the remaining
    // tests rather than fail each of them.
    void initTestCase() { QVERIFY(m_pasta.isValid()); }

    // Scanners read the key and the QR code at an ordinary print resolution.
    void codigosA150dpi_data()
    {
        Impressoes(
            { Impressao::Dacte, Impressao::DacteOS, Impressao::DactePaisagem, Impressao::Damdfe, Impressao::Evento });
    }
    void codigosA150dpi()
    {
        QFETCH(int, tipo);
        const QString pdf = Gerar(Impressao(tipo), QStringLiteral("codigos.pdf"));
        const QString lidos = FerramentasPdf::CodigosLidos(pdf, 150);
        // zbarimg writes one code per line, so the line break after the key requires the bar code
        // to end there; a longer content would not match.
        QVERIFY2(lidos.contains(QStringLiteral("CODE-128:") + m_chave + u'\n'), qPrintable(lidos));
        if (Impressao(tipo) != Impressao::Evento)
            QVERIFY2(lidos.contains(QStringLiteral("QR-Code:") + m_qrCode), qPrintable(lidos));
    }

    // Every word stays inside the box of its own text: the whole key, long
    // names and addresses shrink or wrap, never cut or run into the next field.
    void textosDentroDosCampos_data()
    {
        // The two-page landscape print is left out here and is covered by
        // identificacaoEmCadaPagina.
        Impressoes({Impressao::Dacte, Impressao::DacteOS, Impressao::DactePaisagem, Impressao::Damdfe,
                    Impressao::NomesLongos, Impressao::NomesLongosOS, Impressao::NomesLongosPaisagem,
                    Impressao::DuasPaginas, Impressao::DamdfeDuasPaginas, Impressao::Evento});
    }
    void textosDentroDosCampos()
    {
        QFETCH(int, tipo);
        const QString pdf = Gerar(Impressao(tipo), QStringLiteral("campos.pdf"));
        // Uses the report that Gerar has just left in m_relatorio, so the call above has to come
        // first.
        const QStringList fora = ForaDoCampo(m_relatorio, pdf);
        QVERIFY2(fora.isEmpty(), qPrintable(fora.join(u'\n')));
        const QString texto = FerramentasPdf::Texto(pdf);
        // ForaDoCampo only shows that what was printed belongs to a field; a word missing from the
        // paper would go unnoticed there. This looks for the whole key, in its groups of four.
        QVERIFY2(texto.contains(EmGrupos(m_chave)), qPrintable(texto));
        if (Impressao(tipo) == Impressao::NomesLongos || Impressao(tipo) == Impressao::NomesLongosPaisagem) {
            // The shipper's document line is there whole.
            QVERIFY2(
                QString(texto).simplified().contains(QStringLiteral("CNPJ/CPF: 111.444.777-35 INSCRIÇÃO ESTADUAL:")),
                qPrintable(texto));
        }
    }

    // Each page of a long print is identified: document, number, key, page.
    void identificacaoEmCadaPagina_data()
    {
        Impressoes({Impressao::DuasPaginas, Impressao::DuasPaginasPaisagem, Impressao::DamdfeDuasPaginas});
    }
    void identificacaoEmCadaPagina()
    {
        QFETCH(int, tipo);
        const bool dacte = Impressao(tipo) != Impressao::DamdfeDuasPaginas;
        const QString pdf = Gerar(Impressao(tipo), QStringLiteral("paginas.pdf"));
        const int paginas = m_relatorio.Paginas();
        // If the layouts come to fit more notes on a page, the print may shrink to one page and
        // the loop below would prove little. This fails first, and the fixture then needs a longer
        // list.
        QVERIFY2(paginas >= 2, qPrintable(QString::number(paginas)));
        for (int pagina = 1; pagina <= paginas; ++pagina) {
            const QString texto = QString(FerramentasPdf::TextoPagina(pdf, pagina)).simplified();
            const QString folha = QStringLiteral("%1/%2").arg(pagina).arg(paginas);
            // The DACTE's texts may be anywhere on the page, in any order. On the DAMDFE the
            // number, series and sheet are one phrase, such as "MDF-e 000.000.025 SÉRIE 1 FL 1/2",
            // so the sheet has to stand right after them.
            const QStringList esperados =
                dacte ? QStringList{QStringLiteral("DACTE"), QStringLiteral("000.001.234"), EmGrupos(m_chave), folha,
                                    QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO")}
                      : QStringList{QStringLiteral("MDF-e 000.000.025 SÉRIE 1 FL ") + folha, EmGrupos(m_chave)};
            for (const QString& esperado : esperados)
                QVERIFY2(texto.contains(esperado), qPrintable(QStringLiteral("página %1 sem \"%2\":\n%3")
                                                                 .arg(pagina)
                                                                 .arg(esperado, texto)));
        }
    }

    // The modal box is the document's own: its name and its group's fields,
    // never the road's.
    void modais_data()
    {
        // "campos" holds the values as printed, while the test assigns them raw: "1500.00" is
        // expected as 1.500,00, "99.5" as 99,50, traffic type "1" as "Mútuo" and indNegociavel "1"
        // as "Sim".
        QTest::addColumn<int>("modal");
        QTest::addColumn<bool>("os");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QStringList>("campos");
        QTest::newRow("rodoviário") << int(mdRodoviario) << false << QStringLiteral("RODOVIÁRIO")
                                    << QStringList{"RNTRC DA EMPRESA", "12345678"};
        QTest::newRow("aéreo") << int(mdAereo) << false << QStringLiteral("AÉREO")
                               << QStringList{"Nº DA MINUTA", "123456789", "12345678901", "1.500,00", "20/01/2025"};
        QTest::newRow("aquaviário") << int(mdAquaviario) << false << QStringLiteral("AQUAVIÁRIO")
                                    << QStringList{"NAVIO ESTRELA DO SUL", "321,50"};
        QTest::newRow("ferroviário") << int(mdFerroviario) << false << QStringLiteral("FERROVIÁRIO")
                                     << QStringList{"TIPO DE TRÁFEGO", "Mútuo", "FX123", "800,00"};
        QTest::newRow("dutoviário") << int(mdDutoviario) << false << QStringLiteral("DUTOVIÁRIO")
                                    << QStringList{"VALOR DA TARIFA", "99,50", "10/01/2025", "20/01/2025"};
        QTest::newRow("multimodal") << int(mdMultimodal) << false << QStringLiteral("MULTIMODAL")
                                    << QStringList{"COTM", "COTM1234567", "Sim", "SEGURADORA MULTI"};
        // No fields are listed, so this row checks only the modal's name and the absence of the
        // road's.
        QTest::newRow("OS aéreo") << int(mdAereo) << true << QStringLiteral("AÉREO") << QStringList{};
        QTest::newRow("OS rodoviário") << int(mdRodoviario) << true << QStringLiteral("RODOVIÁRIO")
                                       << QStringList{"987.654.321-00"};
    }
    void modais()
    {
        QFETCH(int, modal);
        QFETCH(bool, os);
        QFETCH(QString, nome);
        QFETCH(QStringList, campos);
        TCTe cte = Documento(os);
        // Only the modal and its own group change. The road data of the fixture stays in the
        // structure, so the print has to choose its box by ide.modal and not by which group is
        // filled.
        cte.ide.modal = TpcteModal(modal);
        TInfCTeNorm& n = cte.infCTeNorm;
        const QDate dia10(2025, 1, 10);
        const QDate dia20(2025, 1, 20);
        switch (cte.ide.modal) {
        case mdAereo:
            n.aereo.nMinu = QStringLiteral("123456789");
            n.aereo.nOCA = QStringLiteral("12345678901");
            n.aereo.dPrevAereo = dia20;
            n.aereo.tarifa = {QStringLiteral("G"), QStringLiteral("1234"), "1500.00"};
            break;
        case mdAquaviario:
            n.aquav.xNavio = QStringLiteral("NAVIO ESTRELA DO SUL");
            n.aquav.vAFRMM = "321.50";
            break;
        case mdFerroviario:
            n.ferrov.tpTraf = QStringLiteral("1");
            n.ferrov.fluxo = QStringLiteral("FX123");
            n.ferrov.vFrete = "800";
            break;
        case mdDutoviario:
            // Filled by position: tariff, start and end. Swapping the dates would still compile,
            // and the test would still find both of them on the page.
            n.duto = {"99.5", dia10, dia20};
            break;
        case mdMultimodal:
            n.multimodal.COTM = QStringLiteral("COTM1234567");
            n.multimodal.indNegociavel = QStringLiteral("1");
            n.multimodal.xSeg = QStringLiteral("SEGURADORA MULTI");
            break;
        // Nothing to fill: the fixture is already a road document, and its values are the ones the
        // road rows expect.
        case mdRodoviario:
            break;
        }
        TDACTEPrinter dacte;
        dacte.setFastFile(Modelo(os ? QStringLiteral("DACTE_OS.fr3") : QStringLiteral("DACTE.fr3")));
        dacte.setPathPDF(m_pasta.path());
        dacte.setNomeDocumento(QStringLiteral("modal.pdf"));
        dacte.ImprimirDACTEPDF(&cte);
        const QString texto = QString(FerramentasPdf::Texto(dacte.ArquivoPDF())).simplified();
        const bool rodoviario = modal == mdRodoviario;
        // In the header's modal box and over the modal's own box (the CT-e OS
        // road box has no title).
        QVERIFY2(texto.count(nome) >= (os && rodoviario ? 1 : 2), qPrintable(texto));
        if (!(os && rodoviario))
            QVERIFY2(texto.contains(QStringLiteral("INFORMAÇÕES ESPECÍFICAS DO MODAL ") + nome), qPrintable(texto));
        // Compared for equality, so the check works both ways: the road's name must be there for
        // the road modal and must be gone for the others.
        QCOMPARE(texto.contains(QStringLiteral("RODOVIÁRIO")), rodoviario);
        QCOMPARE(texto.contains(QStringLiteral("RNTRC DA EMPRESA")), rodoviario && !os);
        for (const QString& campo : campos)
            QVERIFY2(texto.contains(campo), qPrintable(campo + QStringLiteral(" não está em:\n") + texto));
        // The landscape DACTE has the same boxes.
        if (!os) {
            // The same printer writes to the same file name again, so the text of the portrait
            // print has to be read before this point.
            dacte.setFastFile(Modelo(QStringLiteral("DACTE_PAISAGEM.fr3")));
            dacte.ImprimirDACTEPDF(&cte);
            const QString paisagem = QString(FerramentasPdf::Texto(dacte.ArquivoPDF())).simplified();
            for (const QString& campo : campos)
                QVERIFY2(paisagem.contains(campo), qPrintable(campo + QStringLiteral(" não está em:\n") + paisagem));
            QCOMPARE(paisagem.contains(QStringLiteral("RODOVIÁRIO")), rodoviario);
        }
    }

    // The manifest of another modal prints that modal's line and band, not the road's.
    void modaisDoManifesto_data()
    {
        // The expected texts are the printed forms: the two parts of the aircraft's mark joined as
        // PR-ABC, the wagon's series and number as ABC/0012345, and the weight 60.5 with three
        // decimals, 60,500.
        QTest::addColumn<int>("modal");
        QTest::addColumn<QStringList>("textos");
        QTest::newRow("aéreo") << int(mmAereo)
                               << QStringList { "MODAL AÉREO DE CARGA", "INFORMAÇÕES DO MODAL AÉREO", "PR-ABC", "1234",
                                                "15/01/2025" };
        QTest::newRow("aquaviário") << int(mmAquaviario)
                                    << QStringList{"MODAL AQUAVIÁRIO DE CARGA", "INFORMAÇÕES DO MODAL AQUAVIÁRIO",
                                                   "PP1234", "BALSA GRANDE", "Cabotagem"};
        QTest::newRow("ferroviário") << int(mmFerroviario)
                                     << QStringList { "MODAL FERROVIÁRIO DE CARGA", "INFORMAÇÕES DO MODAL FERROVIÁRIO",
                                                      "T1234", "ABC/0012345", "60,500" };
    }
    void modaisDoManifesto()
    {
        QFETCH(int, modal);
        QFETCH(QStringList, textos);
        TMDFe m = MDFeFixtures::MDFeCompleto();
        MDFeFixtures::GerarAssinado(m, MDFeFixtures::Opcoes());
        MDFeFixtures::SimularAutorizacao(m);
        m.ide.modal = TModalMDFe(modal);
        TInfModalMDFe& i = m.infModal;
        // The three groups are filled in each row, whichever modal is being tested, so only
        // ide.modal tells them apart.
        i.aereo = {QStringLiteral("PR"), QStringLiteral("ABC"), QStringLiteral("1234"), QStringLiteral("SBGR"),
                   QStringLiteral("SBCT"), QDate(2025, 1, 15)};
        i.aquav.irin = QStringLiteral("PP1234");
        i.aquav.xEmbar = QStringLiteral("BALSA GRANDE");
        // This code is what the waterway row expects to read as "Cabotagem".
        i.aquav.tpNav = QStringLiteral("1");
        i.ferrov.xPref = QStringLiteral("T1234");
        i.ferrov.qVag = 1;
        TVagaoMDFe& vagao = i.ferrov.vag.New();
        vagao.serie = QStringLiteral("ABC");
        vagao.nVag = QStringLiteral("0012345");
        vagao.pesoR = "60.5";
        TDAMDFEPrinter damdfe;
        damdfe.setPathPDF(m_pasta.path());
        damdfe.setNomeDocumento(QStringLiteral("modal-mdfe.pdf"));
        damdfe.ImprimirDAMDFePDF(&m);
        const QString texto = QString(FerramentasPdf::Texto(damdfe.ArquivoPDF())).simplified();
        for (const QString& esperado : textos)
            QVERIFY2(texto.contains(esperado), qPrintable(esperado + QStringLiteral(" não está em:\n") + texto));
        // The fixture is a road manifest before the modal is changed, so its vehicle line would
        // show up here if the print ignored the new modal.
        QVERIFY2(!texto.contains(QStringLiteral("VEÍCULO - PLACA")), qPrintable(texto));
        QVERIFY(!texto.contains(QStringLiteral("RODOVIÁRIO")));
    }

    // Layout 3.00 has no payment field: the side that pays is the taker's.
    void formaDePagamento_data()
    {
        // The shipper as taker gives "Pago" and the recipient "A Pagar"; the other two takers
        // tried here give "Outros".
        QTest::addColumn<int>("tomador");
        QTest::addColumn<QString>("forma");
        QTest::newRow("remetente") << int(tmRemetente) << QStringLiteral("Pago");
        QTest::newRow("destinatário") << int(tmDestinatario) << QStringLiteral("A Pagar");
        QTest::newRow("expedidor") << int(tmExpedidor) << QStringLiteral("Outros");
        QTest::newRow("outro tomador") << int(tmOutros) << QStringLiteral("Outros");
    }
    void formaDePagamento()
    {
        QFETCH(int, tomador);
        QFETCH(QString, forma);
        TCTe cte = Documento();
        cte.ide.toma03.Toma = TpcteTomador(tomador);
        TDACTEPrinter dacte;
        dacte.setFastFile(Modelo(QStringLiteral("DACTE.fr3")));
        dacte.setPathPDF(m_pasta.path());
        dacte.setNomeDocumento(QStringLiteral("pagamento.pdf"));
        dacte.ImprimirDACTEPDF(&cte);
        // Kept with its line breaks, unlike in the other tests: the expression below needs the
        // line that follows the headings.
        const QString texto = FerramentasPdf::Texto(dacte.ArquivoPDF());
        // Finds the line that has both headings side by side, skips the rest of it and captures
        // the next one, where the values are.
        const QRegularExpression linha(QStringLiteral("TOMADOR DO SERVIÇO\\s+FORMA DE PAGAMENTO[^\\n]*\\n([^\\n]*)"));
        const QRegularExpressionMatch achado = linha.match(texto);
        QVERIFY2(achado.hasMatch(), qPrintable(texto));
        // The payment is expected as the last text on that line. Searching the whole page instead
        // could find the word somewhere else.
        QVERIFY2(achado.captured(1).trimmed().endsWith(forma), qPrintable(achado.captured(1)));
    }

    // The CT-e OS prints the service's TAF and charter type, with or without a vehicle.
    void tafEFretamento()
    {
        // Two prints of the same document, with and without a vehicle. The second shows that the
        // TAF and the charter type do not depend on the vehicle's group.
        for (const bool comVeiculo : {true, false}) {
            TCTe os = Documento(true);
            // A default TVeicOS replaces the fixture's vehicle and empties the whole group at
            // once, leaving the rest of rodoOS as it was.
            if (!comVeiculo)
                os.infCTeNorm.rodoOS.veic = TVeicOS();
            TDACTEPrinter dacte;
            dacte.setFastFile(Modelo(QStringLiteral("DACTE_OS.fr3")));
            dacte.setPathPDF(m_pasta.path());
            dacte.setNomeDocumento(QStringLiteral("taf.pdf"));
            dacte.ImprimirDACTEPDF(&os);
            const QString texto = FerramentasPdf::Texto(dacte.ArquivoPDF());
            QVERIFY2(texto.contains(QStringLiteral("123456789012")), qPrintable(texto));
            QVERIFY2(texto.contains(QStringLiteral("Eventual")), qPrintable(texto));
            // This number belongs to the vehicle's group, so it must disappear together with it.
            // That also proves the second print really had no vehicle.
            QCOMPARE(texto.contains(QStringLiteral("987.654.321-00")), comVeiculo);
        }
    }

    // The manifest's loading municipalities, route states and cargo value.
    void carregamentoDoManifesto()
    {
        // The plain manifest is enough here, as the municipalities, route and value come from the
        // fixture.
        const QString pdf = Gerar(Impressao::Damdfe, QStringLiteral("carregamento.pdf"));
        const QString texto = QString(FerramentasPdf::Texto(pdf)).simplified();
        for (const QString& esperado : { QStringLiteral("MUNICÍPIOS DE CARREGAMENTO"),
                                         QStringLiteral("SAO PAULO, CAMPINAS"), QStringLiteral("PERCURSO (UF)"),
                                         QStringLiteral("VALOR TOTAL DA CARGA (R$)"), QStringLiteral("25.000,50") })
            QVERIFY2(texto.contains(esperado), qPrintable(esperado + QStringLiteral(" não está em:\n") + texto));
        // SP has to appear as a word of its own somewhere after the heading; the boundaries keep
        // it from matching inside a longer word. The dot can run over the whole text because
        // simplified() has left it on a single line.
        const QRegularExpression percurso(QStringLiteral("PERCURSO \\(UF\\).*\\bSP\\b"));
        QVERIFY2(percurso.match(texto).hasMatch(), qPrintable(texto));
    }
};

// The printers run inside this process, so unlike the command-line test it needs the application
// object that QTEST_MAIN creates.
QTEST_MAIN(TstImpressoes)
#include "tst_impressoes.moc"
