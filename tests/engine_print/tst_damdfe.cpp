/*
 * Prints fixture manifests and their events with the MDF-e printer and checks the resulting PDFs
 * by reading back text, properties, images and bar codes with external tools. Most tests build a
 * manifest with ManifestoTeste, adjust a few fields and pass it to Gerar, which prints it and
 * returns its text. Other tests call the printer directly to check file names and folders, the
 * two-way link with the engine, the errors raised, and printing after a confirmed send. Gerar
 * writes to the same file each time, so a result must be read before the next call.
 */
#include "tests/assinatura/certificadosteste.h"
#include "engine/print/damdfeprinter.h"
#include "engine/print/errorelatorio.h"
#include "engine/mdfe/eventomdfe.h"
#include "tests/engine_print/ferramentaspdf.h"
#include "common/func.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/pastasteste.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace FerramentasPdf;

namespace {

// The fixture manifest with its key and QR code, authorised or not.
TMDFe ManifestoTeste(bool autorizado)
{
    TMDFe m = MDFeFixtures::MDFeCompleto();
    // The key and QR code are produced before the authorisation is simulated. Without
    // authorisation the manifest is signed but has no protocol, as when it has not been sent or
    // was issued in contingency.
    MDFeFixtures::GerarAssinado(m, MDFeFixtures::Opcoes());
    if (autorizado)
        MDFeFixtures::SimularAutorizacao(m);
    return m;
}

// Lines of the text with runs of blanks made single, for order checks.
QString Compacto(const QString& texto)
{
    // Only blanks and tabs are merged and line breaks stay, so checks can still rely on line
    // starts and ends. A copy is changed, because replace() works in place.
    return QString(texto).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

} // namespace

// As in any Qt Test class, the _data slots supply rows for their namesakes and the remaining slots
// run once. The tests share the folder but each creates its own printer, so settings do not leak
// from one test to the next.
class TstDamdfe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void situacao_data();
    void situacao();
    void conteudo();
    void muitosDocumentos();
    void totais_data();
    void totais();
    void logo();
    void margens();
    void arquivosEPropriedades();
    void ligacaoComMotorEErros();
    void enviarImprimeConfirmado();
    void codigosDeBarras();
    void eventos();

private:
    QString Gerar(TDAMDFEPrinter& printer, const TMDFe& m);

    // Holds the PDFs, images, certificates and settings written by the tests, and is deleted
    // together with the test object.
    QTemporaryDir m_pasta;
};

void TstDamdfe::initTestCase()
{
    QVERIFY(m_pasta.isValid());
    // Nearly every check reads text out of a PDF, so without this tool a skip here makes Qt Test
    // skip the whole class rather than report misleading failures.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) não instalado");
}

// Writes the DAMDFE of `m` into the test folder and returns its text.
QString TstDamdfe::Gerar(TDAMDFEPrinter& printer, const TMDFe& m)
{
    // Folder and name are overwritten on the printer at each call. The other settings made by the
    // test, such as logo, margins or flags, are left alone and take effect.
    printer.setPathPDF(m_pasta.path());
    printer.setNomeDocumento(QStringLiteral("teste.pdf"));
    printer.ImprimirDAMDFePDF(&m);
    return Texto(printer.ArquivoPDF());
}

void TstDamdfe::situacao_data()
{
    // The first expected line concerns sending and environment, the second the state of the
    // manifest. An empty text means that no line of that kind may appear.
    QTest::addColumn<int>("cStat");
    QTest::addColumn<bool>("producao");
    QTest::addColumn<bool>("cancelada");
    QTest::addColumn<bool>("encerrado");
    QTest::addColumn<QString>("linha1");
    QTest::addColumn<QString>("linha2");
    const QString homolog = QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
    // Without a status, only the notice that it was not sent is expected. The environment notice
    // must be missing even though this manifest is not in production.
    QTest::newRow("não enviado") << 0 << false << false << false << QString("MDF-E NÃO ENVIADO PARA SEFAZ")
                                 << QString();
    QTest::newRow("autorizado homologação") << 100 << false << false << false << homolog << QString();
    QTest::newRow("autorizado produção") << 100 << true << false << false << QString() << QString();
    QTest::newRow("cancelado 101") << 101 << true << false << false << QString() << QString("MDF-e CANCELADO");
    // With both flags on, cancelled wins over closed. The environment notice is printed
    // independently, so both lines appear.
    QTest::newRow("marcado cancelado") << 100 << false << true << true << homolog << QString("MDF-e CANCELADO");
    QTest::newRow("encerrado") << 100 << true << false << true << QString() << QString("MDF-e ENCERRADO");
    QTest::newRow("denegado") << 110 << true << false << false << QString() << QString("MDF-e DENEGADO");
    // A status with no wording of its own prints the reason text received in the answer.
    QTest::newRow("outro motivo") << 204 << false << false << false << homolog
                                  << QString("Rejeição: Duplicidade de MDF-e");
}

void TstDamdfe::situacao()
{
    QFETCH(int, cStat);
    QFETCH(bool, producao);
    QFETCH(bool, cancelada);
    QFETCH(bool, encerrado);
    QFETCH(QString, linha1);
    QFETCH(QString, linha2);

    TMDFe m = ManifestoTeste(cStat != 0);
    m.ide.tpAmb = producao ? taProducao : taHomologacao;
    // The status is written over the simulated one, so an authorised fixture can play any state.
    // For 0 the manifest was already left without a protocol.
    m.procMDFe.cStat = cStat;
    if (cStat == 204)
        m.procMDFe.xMotivo = linha2;
    TDAMDFEPrinter printer;
    printer.setMDFeCancelada(cancelada);
    printer.setMDFeEncerrado(encerrado);
    const QString texto = Gerar(printer, m);

    const QStringList todas{QStringLiteral("MDF-E NÃO ENVIADO PARA SEFAZ"),
                            QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"),
                            QStringLiteral("MDF-e CANCELADO"), QStringLiteral("MDF-e ENCERRADO"),
                            QStringLiteral("MDF-e DENEGADO"), QStringLiteral("Rejeição: Duplicidade de MDF-e")};
    // Every known notice is looked for in every row and must be there exactly when the row expects
    // it. An unexpected extra line therefore fails as surely as a missing one, and an empty
    // expectation matches none of them.
    for (const QString& linha : todas)
        QVERIFY2(texto.contains(linha) == (linha == linha1 || linha == linha2), qPrintable(linha));
}

void TstDamdfe::conteudo()
{
    TMDFe m = ManifestoTeste(true);
    // The text carries both forms of line break that the printer has to turn into new lines: an
    // escaped BR tag and a vertical bar.
    m.infAdic.infCpl = QStringLiteral("PRIMEIRA LINHA&lt;BR&gt;SEGUNDA LINHA|TERCEIRA LINHA");
    TDAMDFEPrinter printer;
    printer.setUsuario(QStringLiteral("OPERADOR"));
    // The columns of the form leave runs of blanks of varying width. Merging them lets the
    // expected texts be written with single blanks.
    const QString texto = Compacto(Gerar(printer, m));

    for (const QString& esperado :
         {QStringLiteral("DAMDFE"), QStringLiteral("TRANSPORTADORA EXEMPLO LTDA"),
          QStringLiteral("RUA DAS CARGAS, 100, CENTRO"), QStringLiteral("SAO PAULO - SP CEP: 01001-000"),
          QStringLiteral("CNPJ: 11.222.333/0001-81 IE: 123456789012"), QStringLiteral("TEL.: 1133334444"),
          QStringLiteral("000.000.025"), QStringLiteral("10/01/2025 14:05:00"), QStringLiteral("1/1"),
          QStringLiteral("MODAL RODOVIÁRIO DE CARGA"), QStringLiteral("Chave de acesso"),
          QStringLiteral("3525 0111 2223 3300 0181 5800 1000 0000 2511 0203 0409"),
          QStringLiteral("Protocolo de autorização de uso"), QStringLiteral("935250000012345 10/01/2025 14:06:30"),
          QStringLiteral("ABC1D23 00012345"), QStringLiteral("XYZ9A87 87654321"),
          QStringLiteral("111.444.777-35 JOAO MOTORISTA"), QStringLiteral("45.678.912/0001-55 998877"),
          QStringLiteral("SEGURADORA EXEMPLO APOL-2025-1"), QStringLiteral("Observação"),
          QStringLiteral("DATA / HORA DA IMPRESSÃO: "), QStringLiteral(" - OPERADOR"), printer.Sistema(),
          QStringLiteral("Consulte em: https://dfe-portal.svrs.rs.gov.br/mdfe")})
        QVERIFY2(texto.contains(esperado), qPrintable(esperado));
    // With (?m) the anchors match at each line, so this proves that the sentence stands alone on
    // its line and the break marks were not printed. The optional blank is what Compacto leaves of
    // the indentation.
    QVERIFY(QRegularExpression(QStringLiteral("(?m)^ ?PRIMEIRA LINHA\\s*$")).match(texto).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("(?m)^ ?SEGUNDA LINHA\\s*$")).match(texto).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("(?m)^ ?TERCEIRA LINHA\\s*$")).match(texto).hasMatch());

    // Documents grouped under their unloading municipality, in order.
    const auto posicao = [&texto](const QString& trecho) { return texto.indexOf(trecho); };
    const qsizetype titulo = posicao(QStringLiteral("Relação dos Documentos Fiscais Eletrônicos"));
    const qsizetype curitiba = posicao(QStringLiteral("Município de Descarregamento: CURITIBA"));
    const qsizetype nfe1
        = posicao(QStringLiteral("NF-e 11.222.333/0001-81 3525 0111 2223 3300 0181 5500 1000 0001 2310 0000 0012"));
    const qsizetype nfe2
        = posicao(QStringLiteral("NF-e 11.222.333/0001-81 3525 0111 2223 3300 0181 5500 1000 0001 2410 0000 0028"));
    const qsizetype londrina = posicao(QStringLiteral("Município de Descarregamento: LONDRINA"));
    const qsizetype cte
        = posicao(QStringLiteral("CT-e 11.222.333/0001-81 3524 1211 2223 3300 0181 5700 1000 0001 0010 0000 0109"));
    // indexOf gives -1 for a missing text. As the title must be at 0 or later and each position
    // must exceed the one before, one chain of comparisons proves both presence and order.
    QVERIFY(titulo >= 0 && titulo < curitiba);
    QVERIFY(curitiba < nfe1 && nfe1 < nfe2 && nfe2 < londrina && londrina < cte);

    // Contingency without protocol: the 168-hour notice in its place.
    TMDFe contingencia = ManifestoTeste(false);
    contingencia.ide.tpEmis = teContingencia;
    Gerar(printer, contingencia);
    // The notice is long and may be wrapped on the form. simplified() turns line breaks into
    // single blanks, so the sentence is found wherever it was broken.
    const QString aviso
        = SaidaDe(QStringLiteral("pdftotext"), { printer.ArquivoPDF(), QStringLiteral("-") }).simplified();
    QVERIFY(aviso.contains(QStringLiteral(
        "EMISSÃO EM CONTINGÊNCIA. Obrigatória a autorização em 168 horas após esta Emissão (10/01/2025 14:05)")));
}

// A long document list flows onto further pages, each with its footer.
void TstDamdfe::muitosDocumentos()
{
    TMDFe m = ManifestoTeste(true);
    TInfMunDescarga& curitiba = m.infDoc.infMunDescarga[0];
    // The same key is added 120 times just to fill the page; the number of rows matters here, not
    // their content.
    for (int i = 0; i < 120; ++i)
        curitiba.infNFe.New().chNFe = MDFeFixtures::kChaveNFe1;
    // A different key closes the list, so finding it shows that the flow reached the last
    // document.
    curitiba.infNFe.New().chNFe = QStringLiteral("35250111222333000181550010000009991000000990");
    TDAMDFEPrinter printer;
    const QString texto = Gerar(printer, m);
    // The page count is read from the file and not fixed, so the checks below hold for any layout
    // that needs at least two pages.
    const int paginas = Informacao(printer.ArquivoPDF(), QStringLiteral("Pages")).toInt();
    QVERIFY(paginas >= 2);
    QVERIFY(texto.contains(QStringLiteral("1/%1").arg(paginas)));
    // One footer address per page: a page without footer, or one printed twice, changes the count.
    QCOMPARE(texto.count(QStringLiteral("Consulte em:")), paginas);
    QVERIFY(Compacto(texto).contains(QStringLiteral("MDF-e 000.000.025 SÉRIE 1 FL %1/%1").arg(paginas)));
    QVERIFY(texto.contains(QStringLiteral("3525 0111 2223 3300 0181 5500 1000 0009 9910 0000 0990")));
    // The last NF-e of the first municipality must come before the second municipality even after
    // page breaks. The key was found just above, so a missing LONDRINA, at -1, makes this fail.
    QVERIFY(texto.indexOf(QStringLiteral("0009 9910")) < texto.indexOf(QStringLiteral("LONDRINA")));
}

void TstDamdfe::totais_data()
{
    QTest::addColumn<int>("qMDFe");
    QTest::addColumn<bool>("toneladas");
    QTest::addColumn<Decimal>("peso");
    QTest::addColumn<QString>("rotulos");
    QTest::addColumn<QString>("valores");
    // With no MDF-e in the totals the second column counts NF-e, which are 2 in the fixture. The
    // weight is always expected with four decimals, a comma and dots for thousands, so 12500.125
    // becomes 12.500,1250.
    QTest::newRow("NF-e em Kg") << 0 << false << Decimal("12500.125") << "QTDE CT-e QTDE NF-e PESO TOTAL (Kg)"
                                << "1 2 12.500,1250";
    // A count above zero changes the label of the second column to MDF-e and shows that count
    // instead of the NF-e one.
    QTest::newRow("MDF-e em Ton") << 3 << true << Decimal("1234567.5") << "QTDE CT-e QTDE MDF-e PESO TOTAL (Ton)"
                                  << "1 3 1.234.567,5000";
    QTest::newRow("peso pequeno") << 0 << false << Decimal("0.5") << "QTDE CT-e QTDE NF-e PESO TOTAL (Kg)" << "1 2 0,5000";
}

void TstDamdfe::totais()
{
    QFETCH(int, qMDFe);
    QFETCH(bool, toneladas);
    QFETCH(Decimal, peso);
    QFETCH(QString, rotulos);
    QFETCH(QString, valores);
    TMDFe m = ManifestoTeste(true);
    m.tot.qMDFe = qMDFe;
    m.tot.cUnid = toneladas ? uTON : uKG;
    m.tot.qCarga = peso;
    TDAMDFEPrinter printer;
    const QString texto = Compacto(Gerar(printer, m));
    // Labels and values are each searched as one run of text, so a swapped column fails too. Only
    // the start of the page text goes into the failure message.
    QVERIFY2(texto.contains(rotulos), qPrintable(texto.left(2000)));
    QVERIFY2(texto.contains(valores), qPrintable(valores));
}

// The logo beside the emitter's data, or over its whole block when expanded;
// the setting may hold the image itself instead of a file name.
void TstDamdfe::logo()
{
    // The unequal sides make the image recognisable by its size in the list of embedded images
    // below.
    QImage imagem(200, 100, QImage::Format_RGB32);
    imagem.fill(Qt::darkGreen);
    const QString arquivo = m_pasta.filePath(QStringLiteral("logo.png"));
    QVERIFY(imagem.save(arquivo));
    QFile png(arquivo);
    QVERIFY(png.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to the character of the same value, so the binary PNG survives in a
    // QString. Reading it as UTF-8 would damage it.
    const QString dados = QString::fromLatin1(png.readAll());
    const TMDFe m = ManifestoTeste(true);

    for (const QString& logo : {arquivo, dados}) {
        for (const bool expandir : {false, true}) {
            TDAMDFEPrinter printer;
            printer.setLogo(logo);
            printer.setExpandeLogoMarca(expandir);
            const QString texto = Gerar(printer, m);
            // pdfimages prints width and height in columns, so 200 by 100 appears with three
            // blanks between the numbers. This shows that the image was embedded in its own size.
            const QString imagens
                = SaidaDe(QStringLiteral("pdfimages"), { QStringLiteral("-list"), printer.ArquivoPDF() });
            QVERIFY2(imagens.contains(QStringLiteral("200   100")), qPrintable(imagens));
            // The expanded logo takes the place of the emitter's block, so the company name must
            // disappear in that case and stay in the other.
            QCOMPARE(texto.contains(QStringLiteral("TRANSPORTADORA EXEMPLO LTDA")), !expandir);
        }
    }
}

// Only margins above 0 replace the form's own.
void TstDamdfe::margens()
{
    const TMDFe m = ManifestoTeste(true);
    // Prints with the given left margin and returns the left edge of the word MODELO in points. If
    // the word is not found the conversion gives 0, which the check on the first result catches.
    const auto esquerdaDoModelo = [this, &m](double margem) {
        TDAMDFEPrinter printer;
        printer.setMargemEsquerda(margem);
        Gerar(printer, m);
        const QString caixas = SaidaDe(
            QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), printer.ArquivoPDF(), QStringLiteral("-") });
        return QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*>MODELO<"))
            .match(caixas)
            .captured(1)
            .toDouble();
    };
    const double padrao = esquerdaDoModelo(6);
    QVERIFY(padrao > 0);
    // The margin grows from 6 to 26 millimetres. At 72 points to 25.4 millimetres, those 20
    // millimetres are about 56.7 points, and a difference of up to one point is accepted.
    QVERIFY(qAbs(esquerdaDoModelo(26) - padrao - 20 * 72 / 25.4) < 1);
    // A margin of 0 must give the same position as 6, which shows that it is ignored and the
    // form's own margin is kept.
    QVERIFY(qAbs(esquerdaDoModelo(0) - padrao) < 0.5);
}

void TstDamdfe::arquivosEPropriedades()
{
    const TMDFe m = ManifestoTeste(true);
    const QString nomePadrao = MDFeFixtures::kChaveCompleto + QStringLiteral("-mdfe.pdf");

    // Empty PDF folder: the program folder + "pdf/", named after the key.
    {
        TDAMDFEPrinter printer;
        const QString pasta = QCoreApplication::applicationDirPath() + QStringLiteral("/pdf/");
        // The folder lies beside the program and may hold files from elsewhere, so it is removed
        // only when this test caused it to be created.
        const bool existia = QFileInfo::exists(pasta);
        printer.ImprimirDAMDFePDF(&m);
        QCOMPARE(printer.ArquivoPDF(), pasta + nomePadrao);
        QVERIFY(QFileInfo::exists(printer.ArquivoPDF()));
        QFile::remove(printer.ArquivoPDF());
        if (!existia)
            QDir(pasta).removeRecursively();
    }

    // A missing folder is created; title and keywords as the authority expects.
    TDAMDFEPrinter printer;
    const QString pasta = m_pasta.filePath(QStringLiteral("novo/pdf"));
    printer.setPathPDF(pasta);
    printer.setSistema(QStringLiteral("Sistema de Teste"));
    printer.ImprimirDAMDFePDF(&m);
    QCOMPARE(printer.ArquivoPDF(), pasta + u'/' + nomePadrao);
    QCOMPARE(Informacao(printer.ArquivoPDF(), QStringLiteral("Title")), QStringLiteral("DAMDFe - MDFe nº 000.000.025"));
    QCOMPARE(Informacao(printer.ArquivoPDF(), QStringLiteral("Keywords")),
             QStringLiteral("Número:000.000.025; Data de emissão: 10/01/2025; CNPJ: 11222333000181"));
    // The name of the issuing system is stored as the author of the PDF.
    QCOMPARE(Informacao(printer.ArquivoPDF(), QStringLiteral("Author")), QStringLiteral("Sistema de Teste"));
    QCOMPARE(Informacao(printer.ArquivoPDF(), QStringLiteral("Pages")), QStringLiteral("1"));

    // NomeDocumento replaces the name but stays inside the folder.
    printer.setNomeDocumento(QStringLiteral("  manifesto.pdf "));
    printer.ImprimirDAMDFePDF(&m);
    QCOMPARE(printer.ArquivoPDF(), pasta + QStringLiteral("/manifesto.pdf"));
    printer.setNomeDocumento(QStringLiteral("../fora.pdf"));
    // The relative path would lead to the parent folder. The printer must refuse it, and the next
    // check confirms that nothing was written there before the exception.
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, printer.ImprimirDAMDFePDF(&m));
    QVERIFY(!QFileInfo::exists(m_pasta.filePath(QStringLiteral("novo/fora.pdf"))));

    // Without a manifest: one file per manifest of the engine's list.
    printer.setNomeDocumento({});
    TMDFeEngine motor;
    printer.setMDFeEngine(&motor);
    TMDFe segundo = MDFeFixtures::MDFeCompleto();
    // A second number and a new signature give this manifest a key, and therefore a file name, of
    // its own.
    segundo.ide.nMDF = 26;
    MDFeFixtures::GerarAssinado(segundo, MDFeFixtures::Opcoes());
    motor.Manifestos().Add().MDFe() = m;
    motor.Manifestos().Add().MDFe() = segundo;
    // The document name was cleared above, so each manifest is named after its key; a fixed name
    // would send both to one file. ArquivoPDF then holds the last file written.
    printer.ImprimirDAMDFePDF(nullptr);
    QVERIFY(QFileInfo::exists(pasta + u'/' + nomePadrao));
    // The Id has a letter prefix, and only its digits go into the file name.
    QCOMPARE(
        printer.ArquivoPDF(), pasta + u'/' + Func::SomenteDigitos(segundo.infMDFe.Id) + QStringLiteral("-mdfe.pdf"));
    QVERIFY(Texto(printer.ArquivoPDF()).contains(QStringLiteral("000.000.026")));

    // With the separator: the engine's folder levels below the PDF folder.
    motor.Configuracoes().Arquivos().setSepararPorCNPJ(true);
    // The engine's rule alone changes nothing until the printer is told to use it. The extra level
    // is the emitter's CNPJ without punctuation.
    printer.setUsaSeparadorPathPDF(true);
    printer.ImprimirDAMDFePDF(&m);
    QCOMPARE(printer.ArquivoPDF(), pasta + QStringLiteral("/11222333000181/") + nomePadrao);
    printer.setUsaSeparadorPathPDF(false);

    // The stream form writes the same document into the device.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    printer.ImprimirDAMDFePDF(&buffer, &m);
    QVERIFY(bytes.startsWith("%PDF"));
    QFile copia(m_pasta.filePath(QStringLiteral("stream.pdf")));
    // pdfinfo reads files, so the bytes are saved first. The file is closed before the tool runs,
    // so that everything has reached the disk.
    QVERIFY(copia.open(QIODevice::WriteOnly) && copia.write(bytes) == bytes.size());
    copia.close();
    QCOMPARE(Informacao(copia.fileName(), QStringLiteral("Title")), QStringLiteral("DAMDFe - MDFe nº 000.000.025"));
}

void TstDamdfe::ligacaoComMotorEErros()
{
    TMDFeEngine motor;
    // With no printer linked, the error comes from the engine and has the engine's own exception
    // type, not the report one.
    QVERIFY_THROWS_EXCEPTION(MDFeEngineError, motor.ImprimirEvento());
    try {
        motor.ImprimirEventoPDF();
        QFAIL("sem impressora");
    } catch (const MDFeEngineError& erro) {
        QCOMPARE(erro.mensagem(), QStringLiteral("Componente DAMDFE não associado."));
    }

    {
        TDAMDFEPrinter printer;
        motor.setDAMDFE(&printer);
        QCOMPARE(printer.MDFeEngine(), &motor);
        TMDFeEngine outro;
        // Linking the printer to another engine must also release the first one, so an engine
        // never keeps a printer that has moved on.
        printer.setMDFeEngine(&outro);
        QCOMPARE(outro.DAMDFE(), &printer);
        QVERIFY(motor.DAMDFE() == nullptr);
        // The printer is linked to the first engine again, so the end of this block tests the
        // destruction of a printer that is still linked.
        printer.setMDFeEngine(&motor);
    }
    QVERIFY(motor.DAMDFE() == nullptr); // destroyed printer unlinked itself

    TDAMDFEPrinter printer;
    try {
        printer.ImprimirDAMDFePDF(nullptr, nullptr);
        QFAIL("sem stream");
    } catch (const ErroRelatorio& erro) {
        QCOMPARE(erro.mensagem(), QStringLiteral("AStream precisa estar definido"));
    }
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, printer.ImprimirEVENTOPDF(nullptr));
    // This is the call that prints the engine's list in the test above. Here no engine is linked,
    // so it has to raise.
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, printer.ImprimirDAMDFePDF(static_cast<const TMDFe*>(nullptr)));

    // An empty list prepares nothing: printing says so instead of printing a blank page.
    printer.setMDFeEngine(&motor);
    try {
        // Unlike the calls above, an engine is now linked but its list is empty, so the message is
        // about the report that was not prepared.
        printer.ImprimirDAMDFe(nullptr);
        QFAIL("lista vazia");
    } catch (const ErroRelatorio& erro) {
        QCOMPARE(erro.mensagem(), QStringLiteral("Nenhum relatorio foi inicializado."));
    }

    // Preview goes to the hook, with the prepared pages.
    motor.Manifestos().Add().MDFe() = ManifestoTeste(true);
    int paginas = 0;
    printer.Visualizar = [&paginas](const RelatorioPreparado& r) { paginas = r.Paginas(); };
    printer.ImprimirDAMDFe(nullptr);
    QCOMPARE(paginas, 1);
}

// A confirmed send with the print flag hands the manifest to the linked printer.
void TstDamdfe::enviarImprimeConfirmado()
{
    QVERIFY(QDir().mkpath(m_pasta.filePath(QStringLiteral("cert"))));
    // Sending signs the manifest, which takes a certificate. A throwaway set is generated in the
    // test folder, and its error text tells whether that worked.
    const CertificadosTeste certificados = GerarCertificadosTeste(m_pasta.filePath(QStringLiteral("cert")));
    QVERIFY2(certificados.erro.isEmpty(), qPrintable(certificados.erro));
    const QString tabela = m_pasta.filePath(QStringLiteral("MDFeServicos.ini"));
    QFile ini(tabela);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // A minimal service table for one state and the test environment, so the engine finds an
    // address for the send. The address is never contacted, because the transmission hook below
    // answers in its place.
    ini.write("[MDFe_SP_H]\nMDFeRecepcaoSinc_3.00=https://svrs.exemplo/recepcaosinc\n"
              "URL-QRCode=https://svrs.exemplo/qrcode\n");
    ini.close();

    TMDFeEngine motor;
    auto& conf = motor.Configuracoes();
    conf.Geral().setSSLLib(libWinCrypt);
    conf.Arquivos().setIniServicos(tabela);
    conf.Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasMDFe"));
    conf.Arquivos().setPathSalvar(m_pasta.filePath(QStringLiteral("docs")));
    conf.WebServices().setUF(QStringLiteral("SP"));
    conf.Certificados().setArquivoPFX(certificados.a1);
    conf.Certificados().setSenha(certificados.senha);
    Manifesto& item = motor.Manifestos().Add();
    item.MDFe() = MDFeFixtures::MDFeCompleto();
    // The same manifest is sent twice, first with a refusing answer and then with a confirming
    // one.
    for (const int cStat : {204, 100}) {
        // The hook replaces the network call: it reports HTTP status 200 with no internal error
        // and fills in the answer that the engine goes on to parse.
        motor.OnTransmit = [&item, cStat](const QString&, const QString&, const QString&, const QString&,
                                          QString& resposta, int& http, int& interno) {
            http = 200;
            interno = 0;
            // The status goes both in the outer answer and in the protocol. Key and digest are
            // read from the item when the engine transmits, not when the hook is set, so the
            // protocol matches the manifest actually sent.
            resposta = QStringLiteral(
                           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                           "<mdfeRecepcaoResult xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc\">"
                           "<retMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>2</tpAmb>"
                           "<cUF>35</cUF><verAplic>RS-1</verAplic><cStat>%1</cStat><xMotivo>Motivo</xMotivo>"
                           "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>RS-1</verAplic>"
                           "<chMDFe>%2</chMDFe><dhRecbto>2026-12-14T10:00:01-03:00</dhRecbto>"
                           "<nProt>935250000012345</nProt><digVal>%3</digVal><cStat>%1</cStat>"
                           "<xMotivo>Motivo</xMotivo></infProt></protMDFe></retMDFe></mdfeRecepcaoResult>"
                           "</soap:Body></soap:Envelope>")
                           .arg(QString::number(cStat), item.NumID(), item.MDFe().signature.DigestValue);
        };
        // A new printer for each round. It unlinks itself from the engine when the round ends, so
        // the next round starts without one.
        TDAMDFEPrinter printer;
        QStringList impressos;
        printer.Visualizar = [&impressos](const RelatorioPreparado& r) { impressos << QString::number(r.Paginas()); };
        motor.setDAMDFE(&printer);
        try {
            // The second argument asks for the manifest to be printed after the send.
            motor.Enviar(1, true);
        } catch (const EngineError&) {
            // a refused answer raises; nothing may be printed then
        }
        // A confirmed send must print exactly once, with one page, and a refused one not at all.
        // Recording each call in a list shows a repeated print as well.
        QCOMPARE(impressos, cStat == 100 ? QStringList{QStringLiteral("1")} : QStringList{});
    }
}

void TstDamdfe::codigosDeBarras()
{
    // Decoding needs two more tools than the other tests, so only this test is skipped when one is
    // missing.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("zbarimg ou pdftoppm não instalado");
    const TMDFe m = ManifestoTeste(true);
    TDAMDFEPrinter printer;
    Gerar(printer, m);
    // A path without extension, since pdftoppm adds ".png" itself. At 300 dpi the bars and modules
    // are large enough for zbarimg to decode.
    const QString prefixo = m_pasta.filePath(QStringLiteral("pagina"));
    SaidaDe(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), printer.ArquivoPDF(), prefixo});
    const QString lidos = SaidaDe(QStringLiteral("zbarimg"), {QStringLiteral("-q"), prefixo + QStringLiteral(".png")});
    QVERIFY2(lidos.contains(QStringLiteral("QR-Code:") + m.infMDFeSupl.qrCodMDFe), qPrintable(lidos));
    QVERIFY2(lidos.contains(QStringLiteral("CODE-128:") + MDFeFixtures::kChaveCompleto), qPrintable(lidos));
}

void TstDamdfe::eventos()
{
    TMDFeEngine motor;
    TDAMDFEPrinter printer;
    printer.setMDFeEngine(&motor);
    printer.setPathPDF(m_pasta.filePath(QStringLiteral("eventos")));
    // The engine is linked but has no event yet, so there is nothing to print and the call must
    // raise.
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, printer.ImprimirEVENTOPDF());

    // The manifest in the list supplies what the events do not carry, such as the emitter's name
    // and the manifest number expected on the page.
    motor.Manifestos().Add().MDFe() = ManifestoTeste(true);
    // Both events get the same complete set of fields. Each kind has to pick its own, the
    // justification for the cancellation and the driver for the inclusion.
    for (const TTipoEventoMDFe tipo : {TTipoEventoMDFe::teCancelamento, TTipoEventoMDFe::teInclusaoCondutor}) {
        TItemEventoMDFe& item = motor.EventoMDFe().Evento.New();
        TInfEventoMDFe& e = item.InfEvento;
        e.tpEvento = tipo;
        e.chMDFe = MDFeFixtures::kChaveCompleto;
        e.nSeqEvento = 1;
        e.dhEvento = QDateTime(QDate(2025, 1, 11), QTime(9, 0));
        e.detEvento.nProt = QStringLiteral("935250000012345");
        e.detEvento.xJust = QStringLiteral("Manifesto emitido com o veiculo errado");
        e.detEvento.condutor = {QStringLiteral("MARIA CONDUTORA"), MDFeFixtures::kCpfCondutor};
        item.RetInfEvento.cStat = 135;
        item.RetInfEvento.xMotivo = QStringLiteral("Evento registrado e vinculado a MDF-e");
        item.RetInfEvento.nProt = QStringLiteral("935250000099999");
    }
    // Both events go into one file of two pages, unlike manifests, which get a file each. The name
    // comes from the Id of the first event.
    motor.ImprimirEventoPDF();
    const QString id = EventoMDFe::MontarId(TTipoEventoMDFe::teCancelamento, MDFeFixtures::kChaveCompleto, 1);
    QCOMPARE(
        QFileInfo(printer.ArquivoPDF()).fileName(), Func::SomenteDigitos(id) + QStringLiteral("-procEventoMDFe.pdf"));
    QCOMPARE(Informacao(printer.ArquivoPDF(), QStringLiteral("Pages")), QStringLiteral("2"));
    const QString texto = Compacto(Texto(printer.ArquivoPDF()));
    // The driver's CPF is expected with its mask although the event holds it as the fixture gives
    // it, and the outcome is printed as status code and reason together.
    for (const QString& esperado : { QStringLiteral("Justificativa: Manifesto emitido com o veiculo errado"),
             QStringLiteral("Condutor: MARIA CONDUTORA CPF: 111.444.777-35"), QStringLiteral("Id: ") + id,
             QStringLiteral("135 - Evento registrado e vinculado a MDF-e"), QStringLiteral("000.000.025"),
             QStringLiteral("TRANSPORTADORA EXEMPLO LTDA"),
             QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL") })
        QVERIFY2(texto.contains(esperado), qPrintable(esperado));
}

// Supplies main() and the application object that fonts and painting need. The .moc include
// belongs after the class, because its Q_OBJECT code is generated from this source file.
QTEST_MAIN(TstDamdfe)
#include "tst_damdfe.moc"
