/*
 * Runs the CT-e printer against fixture documents and checks its work at three levels: the
 * datasets it fills, the text and properties of the PDFs it writes, and the exceptions it raises.
 * Dataset tests load a tiny inline template and call PrepareReport; the PDF tests print to a file
 * and read it back through poppler and zbar command-line tools. A test that prints from a list or
 * prints an event or voiding links a TCTeEngine to the printer first, because those data or
 * settings come through the engine. One temporary folder serves the whole run, so tests keep their
 * output apart by file name or subfolder.
 */
#include "dataui/impressaopapel.h"
#include "engine/common/configuracoes.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/pastasteste.h"
#include "engine/cte/ctewebservices.h"
#include "engine/print/dacteprinter.h"
#include "engine/print/errorelatorio.h"
#include "engine/cte/eventocte.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs a poppler or zbar tool and returns its standard output.
QString Executar(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    // A tool that cannot start or runs past 60 seconds gives an empty string, so the caller's
    // search for an expected text fails instead of the run hanging. The second wait lets the
    // killed process end before QProcess is destroyed.
    if (!processo.waitForFinished(60000)) {
        processo.kill();
        processo.waitForFinished(5000);
        return {};
    }
    return QString::fromUtf8(processo.readAllStandardOutput());
}

QString TextoPdf(const QString& arquivo)
{
    // The -layout switch keeps words that share a printed line on one text line, which the
    // multi-word searches in the tests depend on. The final "-" sends the text to standard output,
    // where Executar collects it.
    return Executar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
}

// Top of the first occurrence of `palavra` in points; -1 when absent.
double TopoPalavra(const QString& arquivo, const QString& palavra)
{
    const QString caixas = Executar(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arquivo, QStringLiteral("-")});
    // With -bbox each word comes as an element whose attributes include yMin, and [^>]* skips the
    // attributes between it and the word. The word goes into the pattern unescaped and must be the
    // element's whole content, so pass a single word without regular expression characters.
    const auto achado = QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>%1<").arg(palavra)).match(caixas);
    return achado.hasMatch() ? achado.captured(1).toDouble() : -1;
}

QString Modelo(const QString& nome)
{
    return PastasTeste::Bin() + QStringLiteral("/Report/") + nome;
}

// An authorised CT-e (or CT-e OS) with its key computed.
TCTe Documento(bool os = false, TTipoAmbiente ambiente = taHomologacao)
{
    // The environment is set before signing, so whatever signing derives from the document already
    // sees it. The authorisation is simulated last, on the finished key. Callers that change a
    // field afterwards keep the key computed here unless they sign again.
    TCTe cte = os ? CTeFixtures::CTeOSCompleto(ve300) : CTeFixtures::CTeCompleto(ve300);
    cte.ide.tpAmb = ambiente;
    CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300, os ? moCTeOS : moCTe));
    CTeFixtures::SimularAutorizacao(cte);
    return cte;
}

QString Campo(const TDACTEPrinter& dacte, const char* conjunto, const char* campo, int linha = 0)
{
    // A dataset that does not exist reads as an empty string, just like an empty field. A
    // comparison with an empty text therefore does not prove that the dataset is there.
    const ConjuntoDados* cd = dacte.Dados().Conjunto(QString::fromLatin1(conjunto));
    return cd ? cd->Valor(linha, QString::fromLatin1(campo)).toString() : QString();
}

// An engine and its printer, linked, writing PDFs into `pasta` with the shipped templates.
struct Ligados
{
    // One call on the printer makes the link in both directions. No document template is set here,
    // only those for events and voidings, so a test that prints a CT-e itself must call
    // setFastFile first.
    explicit Ligados(const QString& pasta)
    {
        dacte.setCTeEngine(&motor);
        dacte.setPathPDF(pasta);
        dacte.setFastFileEvento(Modelo(QStringLiteral("DACTE_EVENTOS.fr3")));
        dacte.setFastFileInutilizacao(Modelo(QStringLiteral("INUTILIZACAO.fr3")));
    }
    // The engine is declared before the printer, so it is built first and destroyed last, and the
    // printer never outlives the engine it points to.
    TCTeEngine motor;
    TDACTEPrinter dacte;
};

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order they are declared. A slot
// ending in _data supplies the rows for the slot of the same name, which runs once for each row.
class TstDacte : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mensagensEProtocolo_data();
    void mensagensEProtocolo();
    void identificacaoEListas();
    void pdfDoDocumento();
    void variosDocumentosNumArquivo();
    void erros_data();
    void erros();
    void cartaDeCorrecao();
    void cancelamento();
    void inutilizacao();

private:
    // The folder and its contents are removed with the test object. File names in it are fixed, so
    // a new test needs a name of its own to avoid overwriting another test's output.
    QTemporaryDir m_pasta;
};

void TstDacte::initTestCase()
{
    // A failed check in initTestCase makes Qt Test skip the remaining test functions, so a missing
    // folder or template is reported once rather than in each test.
    QVERIFY(m_pasta.isValid());
    QVERIFY2(QFileInfo::exists(Modelo(QStringLiteral("DACTE.fr3"))), "templates are copied beside the binaries");
}

void TstDacte::mensagensEProtocolo_data()
{
    // Each row gives the inputs first and then the three texts expected in the Parametros dataset.
    // A cStat of 0 means that the document has no protocol at all. An empty text means that the
    // field must be empty.
    QTest::addColumn<bool>("os");
    QTest::addColumn<int>("ambiente");
    QTest::addColumn<int>("cStat");
    QTest::addColumn<bool>("cancelada");
    QTest::addColumn<int>("emissao");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("valor");
    const QString autorizacao = QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO");
    const QString protocolo = QStringLiteral("135250000012345 10/01/2025 14:06:30");
    QTest::newRow("homologacao") << false << int(taHomologacao) << 100 << false << int(teNormal)
                                 << QStringLiteral("CT-e sem Valor Fiscal\r\nHOMOLOGAÇÃO") << autorizacao << protocolo;
    QTest::newRow("homologacao OS") << true << int(taHomologacao) << 100 << false << int(teNormal)
                                    << QStringLiteral("CT-e OS sem Valor Fiscal\r\nHOMOLOGAÇÃO") << autorizacao
                                    << protocolo;
    // The flag alone is enough: the status is still 100, yet both the message and the protocol
    // title change to the cancelled wording. The protocol number and date stay the same.
    QTest::newRow("cancelada") << false << int(taProducao) << 100 << true << int(teNormal)
                               << QStringLiteral("CT-e Cancelado")
                               << QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO") << protocolo;
    // The opposite case to the row before: the flag is off and status 101 alone brings the
    // cancelled wording.
    QTest::newRow("codigo 101") << true << int(taProducao) << 101 << false << int(teNormal)
                                << QStringLiteral("CT-e OS Cancelado")
                                << QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO") << protocolo;
    // A denied document changes the protocol title but prints no message across the page.
    QTest::newRow("denegado") << false << int(taProducao) << 110 << false << int(teNormal) << QString()
                              << QStringLiteral("PROTOCOLO DE DENEGAÇÃO DE USO") << protocolo;
    QTest::newRow("sem protocolo") << false << int(taProducao) << 0 << false << int(teNormal)
                                   << QStringLiteral("CT-e sem Autorização\r\nde Uso da SEFAZ") << autorizacao
                                   << QStringLiteral("CT-e sem Autorização de Uso da SEFAZ");
    // Emission on FS-DA explains the missing protocol, so the notice of the previous row must not
    // appear. The last column is left empty because the test compares that field with the
    // contingency number instead.
    QTest::newRow("FS-DA sem protocolo") << false << int(taProducao) << 0 << false << int(teFSDA) << QString()
                                         << QStringLiteral("DADOS DO CT-E") << QString();
}

void TstDacte::mensagensEProtocolo()
{
    QFETCH(bool, os);
    QFETCH(int, ambiente);
    QFETCH(int, cStat);
    QFETCH(bool, cancelada);
    QFETCH(int, emissao);
    QFETCH(QString, mensagem);
    QFETCH(QString, descricao);
    QFETCH(QString, valor);
    TCTe cte = Documento(os, TTipoAmbiente(ambiente));
    cte.ide.tpEmis = TTipoEmissao(emissao);
    // Emission type and status are changed after signing, so the access key still carries the
    // values it was generated with. That does not matter here, since the expected texts do not
    // depend on the key.
    cte.procCTe.cStat = cStat;
    // Clearing only the status would leave the simulated protocol number and date behind.
    // Replacing the whole record gives a document that was never answered.
    if (cStat == 0)
        cte.procCTe = TProcCTe();
    TDACTEPrinter dacte;
    dacte.setCancelada(cancelada);
    // One empty band is the smallest template these tests use. The checks read the datasets, so
    // nothing has to be drawn on the page.
    dacte.setFastFile(QStringLiteral("[banda B]\naltura = 5\n"));
    QVERIFY(dacte.PrepareReport(&cte));
    QCOMPARE(Campo(dacte, "Parametros", "Mensagem0"), mensagem);
    QCOMPARE(Campo(dacte, "Parametros", "ChaveAcesso_Descricao"), QStringLiteral("CHAVE DE ACESSO"));
    QCOMPARE(Campo(dacte, "Parametros", "Contingencia_Descricao"), descricao);
    const QString contingencia = Campo(dacte, "Parametros", "Contingencia_ID");
    if (emissao == teFSDA) {
        // 36 digits led by the state and emission type, shown in groups of four.
        QVERIFY2(QRegularExpression(QStringLiteral("^355\\d{33}$")).match(contingencia).hasMatch(), qPrintable(contingencia));
        // The pattern above fixes 3 digits and takes 33 more, 36 in all. Removing the blanks from
        // the printed form must give back the same digits, so the grouping neither loses nor adds
        // one.
        QCOMPARE(Campo(dacte, "Parametros", "Contingencia_Valor").remove(u' '), contingencia);
    } else {
        // Outside FS-DA there is no contingency number, and the same value field carries the
        // protocol, or the notice that there is none.
        QVERIFY(contingencia.isEmpty());
        QCOMPARE(Campo(dacte, "Parametros", "Contingencia_Valor"), valor);
    }
}

void TstDacte::identificacaoEListas()
{
    TCTe cte = Documento();
    TDACTEPrinter dacte;
    dacte.setFastFile(QStringLiteral("[banda B]\naltura = 5\n"));
    dacte.setExibeResumoCanhoto(true);
    // This position comes back as the text "1" in PrintCanhoto below, which is where a template
    // can read it.
    dacte.setPosCanhoto(1);
    QVERIFY(dacte.PrepareReport(&cte));
    // The Id has a three-letter prefix before the 44 digits of the key, and the printed fields
    // hold the digits alone.
    const QString chave = cte.infCTe.Id.mid(3);
    QCOMPARE(Campo(dacte, "Identificacao", "NCT"), QStringLiteral("000.001.234"));
    QCOMPARE(Campo(dacte, "Identificacao", "Id"), chave);
    const QStringList grupos = Campo(dacte, "Identificacao", "Chave").split(u' ');
    // 44 digits in groups of four make 11 groups, and joining them again must return the key
    // unchanged.
    QCOMPARE(grupos.size(), 11);
    QCOMPARE(grupos.join(QString()), chave);
    QCOMPARE(Campo(dacte, "Identificacao", "toma"), QStringLiteral("Outros"));
    QCOMPARE(Campo(dacte, "Tomador", "CNPJ"), QStringLiteral("74.185.296/0001-07"));
    // The field named CNPJ also carries a CPF. Eleven digits get the CPF mask, as here, while
    // fourteen get the CNPJ mask, as in the Tomador line above.
    QCOMPARE(Campo(dacte, "Expedidor", "CNPJ"), QStringLiteral("111.444.777-35"));
    QCOMPARE(Campo(dacte, "Parametros", "PrintCanhoto"), QStringLiteral("1"));
    // The comparison is exact, including the two blanks after the date, so a change in how the
    // summary is assembled shows up here.
    QCOMPARE(Campo(dacte, "Parametros", "ResumoCanhoto"),
             QStringLiteral("EMIT: TRANSPORTADORA EXEMPLO LTDA - EMISSÃO: 10/01/2025  - TOMADOR: TOMADOR OUTROS LTDA"
                            " - VALOR A RECEBER: R$ 1.500,00"));

    // NF-e rows take series and number from the key; volumes carry the totals on every row.
    QCOMPARE(dacte.Dados().Conjunto(QStringLiteral("DadosNotasFiscais"))->Linhas(), 2);
    // In an NF-e key, digits 23 to 25 are the series and digits 26 to 34 the number. That is why
    // both come out with leading zeros, as 001 and 000000124.
    QCOMPARE(Campo(dacte, "DadosNotasFiscais", "Serie"), QStringLiteral("001"));
    QCOMPARE(Campo(dacte, "DadosNotasFiscais", "NotaFiscal", 1), QStringLiteral("000000124"));
    QCOMPARE(Campo(dacte, "DadosNotasFiscais", "TextoImpressao"),
             QStringLiteral("NF-e 000000123      ") + CTeFixtures::kChaveNFe1);
    QCOMPARE(dacte.Dados().Conjunto(QStringLiteral("Volumes"))->Linhas(), 3);
    QCOMPARE(Campo(dacte, "Volumes", "UnMedida", 2), QStringLiteral("UND"));
    for (int linha = 0; linha < 3; ++linha) {
        QCOMPARE(Campo(dacte, "Volumes", "MCub", linha).toDouble(), 3.5);
        QCOMPARE(Campo(dacte, "Volumes", "QVol", linha).toDouble(), 40.0);
    }
    // Each contributor note becomes "field : text", with a line break between notes.
    QCOMPARE(Campo(dacte, "InformacoesAdicionais", "ObsCont"), QStringLiteral("PEDIDO : 123456\nVEICULO : ABC1D23"));
    QCOMPARE(Campo(dacte, "InformacoesAdicionais", "Entrega_tpPer"), QStringLiteral("NO PERIODO"));
    QCOMPARE(Campo(dacte, "InformacoesAdicionais", "Entrega_dFim"), QStringLiteral("15/01/2025"));
    QCOMPARE(Campo(dacte, "ModalRodoviario", "LOTACAO"), QStringLiteral("Sim"));
    QCOMPARE(Campo(dacte, "ModalRodoviario", "LACRES"), QStringLiteral("L-001/L-002"));
    QCOMPARE(Campo(dacte, "Seguro", "RESPONSAVEL"), QStringLiteral("Remetente"));

    TCTe os = Documento(true);
    // The same printer prepares a second document of the other model, which shows both the fields
    // of the CT-e OS and that nothing of the first document stays behind.
    QVERIFY(dacte.PrepareReport(&os));
    QCOMPARE(Campo(dacte, "Percurso", "UFsPer"), QStringLiteral("PR - SC"));
    QCOMPARE(Campo(dacte, "Tomador", "XNome"), QStringLiteral("EMPRESA CONTRATANTE LTDA"));
    QCOMPARE(Campo(dacte, "Veiculos", "CPF/CNPJ"), QStringLiteral("987.654.321-00"));
    QCOMPARE(Campo(dacte, "Veiculos", "TAF"), QStringLiteral("210987654321"));
    // The datasets are emptied between documents.
    QCOMPARE(dacte.Dados().Conjunto(QStringLiteral("DadosNotasFiscais"))->Linhas(), 0);
}

void TstDacte::pdfDoDocumento()
{
    TCTe cte = Documento();
    const QString chave = cte.infCTe.Id.mid(3);
    TDACTEPrinter dacte;
    dacte.setFastFile(Modelo(QStringLiteral("DACTE.fr3")));
    dacte.ImprimirDACTEPDF(&cte);
    // No PDF folder and no document name: the program folder + "pdf/" + key.
    const QString esperado = TArquivosConf::PastaPrograma() + QStringLiteral("pdf/") + chave + QStringLiteral("-cte.pdf");
    QCOMPARE(dacte.ArquivoPDF(), esperado);
    QVERIFY(QFile::exists(esperado));
    // The file was written to the program folder, so it is moved into the temporary one to be
    // cleaned up with it. QFile::rename does not overwrite, hence the removal of any earlier file
    // first.
    const QString arquivo = m_pasta.filePath(QStringLiteral("homologacao.pdf"));
    QFile::remove(arquivo);
    QVERIFY(QFile::rename(esperado, arquivo));

    const QString texto = TextoPdf(arquivo);
    QVERIFY2(texto.contains(QStringLiteral("CT-e sem Valor Fiscal")), qPrintable(texto));
    // The vertical position grows down the page, so a larger value means that the second line of
    // the notice is printed below the first. A missing second line gives -1 and fails the
    // comparison, and the search above has already proved that the first line is there.
    QVERIFY(TopoPalavra(arquivo, QStringLiteral("HOMOLOGAÇÃO")) > TopoPalavra(arquivo, QStringLiteral("Fiscal")));
    QVERIFY(texto.contains(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO")));
    QVERIFY(texto.contains(QStringLiteral("000.001.234")));
    // The key is searched for in its grouped form exactly as the dataset holds it, so it must be
    // printed unbroken on one line.
    QVERIFY2(texto.contains(Campo(dacte, "Identificacao", "Chave")), qPrintable(texto));
    QVERIFY(texto.contains(QStringLiteral("REMETENTE INDUSTRIA SA")));
    QVERIFY(texto.contains(QStringLiteral("NF-e 000000124")));
    // The document title and the name of the issuing system are PDF properties, not page text, so
    // they are read with pdfinfo.
    const QString info = Executar(QStringLiteral("pdfinfo"), {arquivo});
    QVERIFY2(info.contains(QStringLiteral("Conhecimento de Transporte Eletrônico")), qPrintable(info));
    QVERIFY(info.contains(dacte.Sistema()));

    // The QR code and the key's Code 128 decode back from a 300 dpi raster.
    const QString raiz = m_pasta.filePath(QStringLiteral("pagina"));
    Executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), arquivo, raiz});
    const QString codigos = Executar(QStringLiteral("zbarimg"), {QStringLiteral("-q"), raiz + QStringLiteral(".png")});
    // zbarimg puts the symbol type before each decoded value, so these checks also prove which
    // symbol carries the address and which the key.
    QVERIFY2(codigos.contains(QStringLiteral("QR-Code:") + cte.infCTeSupl.qrCodCTe), qPrintable(codigos));
    QVERIFY2(codigos.contains(QStringLiteral("CODE-128:") + chave), qPrintable(codigos));

    // The same document in production printed as cancelled.
    TCTe producao = Documento(false, taProducao);
    dacte.setCancelada(true);
    // The printer keeps the template loaded earlier, and only the flag, folder and file name
    // change. With both folder and name set, the key no longer takes part in the path.
    dacte.setPathPDF(m_pasta.path());
    dacte.setNomeDocumento(QStringLiteral("cancelado.pdf"));
    dacte.ImprimirDACTEPDF(&producao);
    const QString cancelado = TextoPdf(dacte.ArquivoPDF());
    QVERIFY2(cancelado.contains(QStringLiteral("CT-e Cancelado")), qPrintable(cancelado));
    QVERIFY(cancelado.contains(QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO")));
    // The cancellation title itself contains the word HOMOLOGAÇÃO, so the plain word would be
    // found in a correct file. Followed by a line break it matches the second line of the test
    // environment notice, which must not appear in production.
    QVERIFY(!cancelado.contains(QStringLiteral("HOMOLOGAÇÃO\n")));

    // The CT-e OS template on one page with its own parties and route.
    TCTe os = Documento(true);
    // The flag stays on the printer between documents. Without this reset the CT-e OS would be
    // printed as cancelled and the message check below would fail.
    dacte.setCancelada(false);
    dacte.setNomeDocumento(QStringLiteral("os.pdf"));
    dacte.setFastFile(Modelo(QStringLiteral("DACTE_OS.fr3")));
    dacte.ImprimirDACTEPDF(&os);
    QCOMPARE(dacte.Preparado().Paginas(), 1);
    const QString textoOs = TextoPdf(dacte.ArquivoPDF());
    QVERIFY2(textoOs.contains(QStringLiteral("CT-e OS sem Valor Fiscal")), qPrintable(textoOs));
    QVERIFY(textoOs.contains(QStringLiteral("EMPRESA CONTRATANTE LTDA")));
    QVERIFY(textoOs.contains(QStringLiteral("PR - SC")));
}

void TstDacte::variosDocumentosNumArquivo()
{
    TCTeEngine motor;
    TDACTEPrinter dacte;
    // Neither level of this folder exists yet, so the printer has to create the whole path when it
    // writes.
    dacte.setPathPDF(m_pasta.filePath(QStringLiteral("nova/pasta")));
    // Not ending in ".fr3": the setting is the template itself.
    dacte.setFastFile(QStringLiteral("[banda B]\naltura = 10\n[texto T]\narea = 0 0 180 6\n"
                                     "texto = DOCUMENTO [Identificacao.\"Id\"] NUMERO [Identificacao.\"NCT\"]\n"));
    // A null document asks for the engine's list, and with no engine linked there is no list to
    // print.
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, dacte.ImprimirDACTEPDF(nullptr));
    dacte.setCTeEngine(&motor);
    QCOMPARE(motor.DACTE(), &dacte);
    TCTe primeiro = Documento();
    TCTe segundo = Documento();
    // Changing the number calls for a new signature, because the number is part of the key.
    // Otherwise both documents would carry the same Id and the checks could not tell them apart.
    segundo.ide.nCT = 77;
    CTeFixtures::GerarAssinado(segundo, CTeFixtures::Opcoes(ve300));
    motor.Conhecimentos().Add().CTe() = primeiro;
    motor.Conhecimentos().Add().CTe() = segundo;
    // The whole list goes into a single file, one page for each document, and the file takes its
    // name from the key of the last one.
    dacte.ImprimirDACTEPDF(nullptr);
    QCOMPARE(dacte.ArquivoPDF(), m_pasta.filePath(QStringLiteral("nova/pasta/")) + segundo.infCTe.Id.mid(3)
                                     + QStringLiteral("-cte.pdf"));
    QCOMPARE(dacte.Preparado().Paginas(), 2);
    const QString texto = TextoPdf(dacte.ArquivoPDF());
    QVERIFY(texto.contains(QStringLiteral("DOCUMENTO ") + primeiro.infCTe.Id.mid(3) + QStringLiteral(" NUMERO 000.001.234")));
    QVERIFY(texto.contains(QStringLiteral("DOCUMENTO ") + segundo.infCTe.Id.mid(3) + QStringLiteral(" NUMERO 000.000.077")));

    // With the separator on, the engine's folder rule adds the emitter's level.
    motor.Configuracoes().Arquivos().setSepararPorCNPJ(true);
    // Two settings work together: the engine's rule says which folder levels there are, and this
    // one makes the printer apply them. The level is the emitter's CNPJ as bare digits.
    dacte.setUsaSeparadorPathPDF(true);
    dacte.ImprimirDACTEPDF(&primeiro);
    QCOMPARE(dacte.ArquivoPDF(), m_pasta.filePath(QStringLiteral("nova/pasta/11222333000181/")) + primeiro.infCTe.Id.mid(3)
                                     + QStringLiteral("-cte.pdf"));
    QVERIFY(QFile::exists(dacte.ArquivoPDF()));

    // Printing with the preview on hands the report to the windows' hook.
    int previstas = 0;
    // The hook receives the finished report before anything reaches a printer. The null document
    // in the call below again means the engine's list, hence two pages.
    dacte.Visualizar = [&previstas](const RelatorioPreparado& relatorio) { previstas = relatorio.Paginas(); };
    dacte.ImprimirDACTE(nullptr);
    QCOMPARE(previstas, 2);

    // Without the paper output of the desktop program, printing on paper says so.
    dacte.setMostraPreview(false);
    try {
        dacte.ImprimirDACTE(&segundo);
        // QFAIL records the failure and returns from the test, so a call that does not raise
        // cannot pass unnoticed.
        QFAIL("sem saída em papel");
    } catch (const ErroRelatorio& erro) {
        QCOMPARE(erro.mensagem(),
                 QStringLiteral("Este programa não imprime em papel: gere o PDF do documento e imprima o arquivo."));
    }

    // Without the preview the desktop program's printer dialog sees the copies; here it sends the print to a file.
    dacte.setMostraSetup(true);
    // The copy count set here must already be on the printer object when the dialog callback runs,
    // which is where the test reads it.
    dacte.setNumCopias(2);
    const QString impresso = m_pasta.filePath(QStringLiteral("impresso.pdf"));
    int copias = 0;
    // The inner function takes the place of the printer dialog. It notes the number of copies,
    // redirects the output to a PDF file and returns true, as a user confirming the dialog would,
    // so the print goes ahead without paper.
    dacte.ImprimirPapel = [&](const RelatorioPreparado& relatorio, const PedidoImpressora& pedido) {
        return ImpressaoPapel::Imprimir(relatorio, pedido, [&](QPrinter& impressora) {
            copias = impressora.copyCount();
            impressora.setOutputFormat(QPrinter::PdfFormat);
            impressora.setOutputFileName(impresso);
            return true;
        });
    };
    dacte.ImprimirDACTE(&segundo);
    QCOMPARE(copias, 2);
    QVERIFY(TextoPdf(impresso).contains(QStringLiteral("NUMERO 000.000.077")));
}

void TstDacte::erros_data()
{
    QTest::addColumn<int>("tipo"); // 0 document, 1 event, 2 voiding
    QTest::addColumn<QString>("modelo");
    QTest::addColumn<bool>("comDados");
    QTest::addColumn<QString>("mensagem");
    // The ending is in mixed case on purpose: it must still be taken as a file name and give the
    // path error, not be parsed as template text.
    const QString faltando = QStringLiteral("/nao/existe/DACTE.Fr3");
    QTest::newRow("documento sem modelo") << 0 << QString() << true
                                          << QStringLiteral("Caminho do arquivo de impressão do DACTE não assinalado.");
    QTest::newRow("documento arquivo inexistente")
        << 0 << faltando << true
        << QStringLiteral("Caminho do arquivo de impressão do DACTE \"%1\" inválido.").arg(faltando);
    QTest::newRow("evento sem modelo") << 1 << QString() << true
                                       << QStringLiteral("Caminho do arquivo de impressão do EVENTO não assinalado.");
    QTest::newRow("evento arquivo inexistente")
        << 1 << faltando << true
        << QStringLiteral("Caminho do arquivo de impressão do EVENTO \"%1\" inválido.").arg(faltando);
    // The template is valid here, so the missing event is the only thing left to complain about.
    // The voiding row without data below works the same way.
    QTest::newRow("sem evento") << 1 << Modelo(QStringLiteral("DACTE_EVENTOS.fr3")) << false
                                << QStringLiteral("Evento não foi assinalado.");
    QTest::newRow("inutilizacao sem modelo")
        << 2 << QString() << true << QStringLiteral("Caminho do arquivo de impressão do INUTILIZAÇÃO não assinalado.");
    // The voiding template is always a file, whatever its name.
    QTest::newRow("inutilizacao texto") << 2 << QStringLiteral("[banda B]") << true
                                        << QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO \"[banda B]\" inválido.");
    QTest::newRow("sem inutilizacao") << 2 << Modelo(QStringLiteral("INUTILIZACAO.fr3")) << false
                                      << QStringLiteral("INUTILIZAÇÃO não foi assinalada.");
    QTest::newRow("modelo com erro") << 0 << QStringLiteral("[banda B]\naltura = 5\ncor = azul\n") << true
                                     << QStringLiteral("Modelo de relatório, linha 3: chave desconhecida \"cor\".");
}

void TstDacte::erros()
{
    QFETCH(int, tipo);
    QFETCH(QString, modelo);
    QFETCH(bool, comDados);
    QFETCH(QString, mensagem);
    TCTeEngine motor;
    TDACTEPrinter dacte;
    dacte.setCTeEngine(&motor);
    // Only the template of the kind under test receives the row's value. The other two stay empty
    // and play no part, since each print method looks at its own template.
    dacte.setFastFile(tipo == 0 ? modelo : QString());
    dacte.setFastFileEvento(tipo == 1 ? modelo : QString());
    dacte.setFastFileInutilizacao(tipo == 2 ? modelo : QString());
    TCTe cte = Documento();
    RespostaInutilizacaoCTe inutilizacao;
    if (comDados) {
        // The key is all the event gets, and a status all the voiding gets. That is enough to
        // count as present, as the rows with data fail on the template instead.
        motor.EventoCTe().Evento.New().InfEvento.chCTe = cte.infCTe.Id.mid(3);
        inutilizacao.cStat = 102;
    }
    try {
        if (tipo == 0)
            dacte.ImprimirDACTEPDF(&cte);
        else if (tipo == 1)
            dacte.ImprimirEVENTOPDF();
        else
            dacte.ImprimirINUTILIZACAOPDF(inutilizacao);
        QFAIL("no error raised");
    } catch (const ErroRelatorio& e) {
        QCOMPARE(e.mensagem(), mensagem);
    }

    // Without an engine nothing but a given document can be printed.
    TDACTEPrinter solto;
    // No voiding template is set on this printer, yet the voiding call below must also report the
    // missing engine, so that check has to come before the one on the template.
    solto.setFastFile(QStringLiteral("[banda B]\naltura = 5\n"));
    solto.setFastFileEvento(solto.FastFile());
    // Each lambda has a type of its own, so they are wrapped in std::function to share one list.
    for (const auto& operacao : {std::function<void()>([&] { solto.ImprimirDACTEPDF(nullptr); }),
                                 std::function<void()>([&] { solto.ImprimirEVENTOPDF(); }),
                                 std::function<void()>([&] { solto.ImprimirINUTILIZACAOPDF({}); })}) {
        try {
            operacao();
            QFAIL("no error raised");
        } catch (const ErroRelatorio& e) {
            QCOMPARE(e.mensagem(), QStringLiteral("Propriedade CTeEngine não assinalada."));
        }
    }
}

void TstDacte::cartaDeCorrecao()
{
    Ligados ligados(m_pasta.path());
    TCTeEngine& motor = ligados.motor;
    TDACTEPrinter& dacte = ligados.dacte;
    const TCTe cte = Documento();
    // The list holds the document that the event refers to. The printer finds it by its key and
    // fills the document datasets beside the event ones, as checked further down.
    motor.Conhecimentos().Add().CTe() = cte;
    TItemEvento& evento = motor.EventoCTe().Evento.New();
    TInfEvento& inf = evento.InfEvento;
    inf.chCTe = cte.infCTe.Id.mid(3);
    inf.tpEvento = teCCe;
    inf.nSeqEvento = 2;
    inf.tpAmb = taHomologacao;
    inf.dhEvento = QDateTime(QDate(2025, 1, 11), QTime(10, 0));
    // Three corrections in one event must give three rows, with the event's own fields repeated on
    // each.
    for (const char* campo : {"xObs", "xCaracAd", "proPred"}) {
        TInfCorrecao& c = inf.detEvento.infCorrecao.New();
        c.grupoAlterado = QStringLiteral("compl");
        c.campoAlterado = QString::fromLatin1(campo);
        c.valorAlterado = QStringLiteral("novo ") + QString::fromLatin1(campo);
    }
    evento.RetInfEvento.cStat = 135;
    evento.RetInfEvento.nProt = QStringLiteral("135250000099999");
    // This goes through the engine rather than the printer, so it also covers the engine handing
    // the call to the linked printer.
    motor.ImprimirEventoPDF();

    const ConjuntoDados& eventos = *dacte.Dados().Conjunto(QStringLiteral("Eventos"));
    QCOMPARE(eventos.Linhas(), 3);
    for (int linha = 0; linha < 3; ++linha) {
        QCOMPARE(eventos.Valor(linha, QStringLiteral("nProt")).toString(), QStringLiteral("135250000099999"));
        // The event dataset shows the number with nine plain digits, while Identificacao shows the
        // same number with dots.
        QCOMPARE(eventos.Valor(linha, QStringLiteral("Numero")).toString(), QStringLiteral("000001234"));
        // Year and month follow the state code in the key, so a key starting with 352501 gives
        // "01/25".
        QCOMPARE(eventos.Valor(linha, QStringLiteral("MesAno")).toString(), inf.chCTe.mid(4, 2) + u'/' + inf.chCTe.mid(2, 2));
    }
    QCOMPARE(eventos.Valor(2, QStringLiteral("campoAlterado")).toString(), QStringLiteral("proPred"));
    // The document of the list is loaded with the events.
    QCOMPARE(Campo(dacte, "Identificacao", "NCT"), QStringLiteral("000.001.234"));

    // The expected name is built from the event type, the key and the sequence number. The
    // two-letter prefix of the Id is dropped, leaving digits in the file name.
    const QString id = EventoCTe::MontarId(teCCe, inf.chCTe, 2);
    QCOMPARE(dacte.ArquivoPDF(), QDir(m_pasta.path()).filePath(id.mid(2) + QStringLiteral("-procEventoCTe.pdf")));
    const QString texto = TextoPdf(dacte.ArquivoPDF());
    QCOMPARE(texto.count(QStringLiteral("CAMPO:")), 3);
    QVERIFY(texto.contains(QStringLiteral("novo xCaracAd")));
    QVERIFY(texto.contains(QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL")));
    QVERIFY(texto.contains(QStringLiteral("CONDIÇÕES DE USO")));
    // A correction letter prints fields and conditions of use but no justification; the
    // cancellation test checks the opposite.
    QVERIFY(!texto.contains(QStringLiteral("JUSTIFICATIVA")));
    QVERIFY(Executar(QStringLiteral("pdfinfo"), {dacte.ArquivoPDF()})
                .contains(QStringLiteral("Conhecimento de Transporte Eletrônico - Evento")));
}

void TstDacte::cancelamento()
{
    Ligados ligados(m_pasta.path());
    TCTeEngine& motor = ligados.motor;
    TDACTEPrinter& dacte = ligados.dacte;
    TInfEvento& inf = motor.EventoCTe().Evento.New().InfEvento;
    // No document is added to the engine's list, so the event has to print from its own data
    // alone.
    inf.chCTe = CTeFixtures::kChaveCTe1;
    inf.tpEvento = teCancelamento;
    inf.tpAmb = taProducao;
    inf.detEvento.nProt = QStringLiteral("135240000000001");
    inf.detEvento.xJust = QStringLiteral("Erro na digitacao do valor");
    dacte.ImprimirEVENTOPDF();
    // The protocol of the cancelled document is put before the justification, on a line of its own
    // in the same field.
    QCOMPARE(Campo(dacte, "Eventos", "xJust"),
             QStringLiteral("Protocolo do CTe Cancelado:135240000000001\nErro na digitacao do valor"));
    const QString texto = TextoPdf(dacte.ArquivoPDF());
    QVERIFY(texto.contains(QStringLiteral("JUSTIFICATIVA")));
    QVERIFY(texto.contains(QStringLiteral("Erro na digitacao do valor")));
    QVERIFY(!texto.contains(QStringLiteral("CAMPO:")));
    // The event is in the production environment, so the notice that the correction letter shows
    // must be missing here.
    QVERIFY(!texto.contains(QStringLiteral("SEM VALOR FISCAL")));
}

void TstDacte::inutilizacao()
{
    Ligados ligados(m_pasta.path());
    TDACTEPrinter& dacte = ligados.dacte;
    RespostaInutilizacaoCTe inut;
    // The values are taken by position, so their order must follow the fields of the request. The
    // 10 and 20 are the first and last number of the voided range.
    inut.PedidoEnviado = {CTeFixtures::kCnpjEmitente, 57, 1, 25, 10, 20,
                   QStringLiteral("Numeracao pulada por falha do sistema")};
    inut.cStat = 102;
    inut.cUF = 35;
    inut.xMotivo = QStringLiteral("Inutilizacao de numero homologado");
    inut.Protocolo = QStringLiteral("135250000077777");
    dacte.ImprimirINUTILIZACAOPDF(inut);
    // The name joins state, CNPJ, model, series and range with fixed widths: 35, 11222333000181,
    // 57, 001, 000000010 and 000000020. The value 25 in the request has no part in it.
    QCOMPARE(QFileInfo(dacte.ArquivoPDF()).fileName(),
             QStringLiteral("351122233300018157001000000010000000020-procInutCTe.pdf"));
    const QString texto = TextoPdf(dacte.ArquivoPDF());
    QVERIFY(texto.contains(QStringLiteral("135250000077777")));
    QVERIFY(texto.contains(QStringLiteral("11.222.333/0001-81")));
    QVERIFY(texto.contains(QStringLiteral("Numeracao pulada por falha do sistema")));
    QVERIFY(Executar(QStringLiteral("pdfinfo"), {dacte.ArquivoPDF()}).contains(QStringLiteral("Inutilização de Numeração")));
}

// This macro supplies main() with the application object. The .moc include after it is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstDacte)
#include "tst_dacte.moc"
