/*
 * Runs the report engine from template to finished PDF and checks what a reader of the document
 * would see. A test parses a text template into a ModeloRelatorio, fills a DadosRelatorio, lets
 * RelatorioPreparado::Acrescentar combine the two into pages, then writes a PDF. External tools
 * turn that PDF back into text, word positions or pixels, which are compared with the expected
 * layout. Changes to the model or the datasets have to come before Acrescentar, which works with
 * their state at that moment. The tests write into one shared temporary folder, each under its own
 * file names.
 */
#include "engine/print/conjuntodados.h"
#include "engine/print/errorelatorio.h"
#include "engine/print/formatacao.h"
#include "engine/print/modelorelatorio.h"
#include "engine/print/relatoriopreparado.h"
#include "tests/engine_print/ferramentaspdf.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <QRegularExpression>


namespace {

// Runs a poppler or zbar tool; "" and a failure message when it cannot run.
QString Executar(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    // The wait returns false on a timeout of 60 seconds and also when the program could not be
    // started; a crash is caught by the exit status. A non-zero exit code still counts as a normal
    // exit, so the output is returned and the caller's checks decide.
    if (!processo.waitForFinished(60000) || processo.exitStatus() != QProcess::NormalExit) {
        processo.kill();
        // Waiting after the kill lets the process end before the QProcess object is destroyed,
        // which would otherwise happen with the child still running.
        processo.waitForFinished(5000);
        qWarning() << programa << "não terminou";
        return {};
    }
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// Pages count from 1, and 0 reads the whole document. With -layout, texts printed at the same
// height come out on one line, separated by spaces, which the tests rely on when they look for a
// label and its value together.
QString TextoPdf(const QString& arquivo, int pagina = 0)
{
    QStringList argumentos{QStringLiteral("-layout")};
    if (pagina > 0)
        argumentos << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l") << QString::number(pagina);
    return Executar(QStringLiteral("pdftotext"), argumentos << arquivo << QStringLiteral("-"));
}

int PaginasPdf(const QString& arquivo)
{
    const QString info = Executar(QStringLiteral("pdfinfo"), {arquivo});
    // Without a "Pages:" line, for instance when pdfinfo gave no output, captured(1) is empty and
    // the result is 0, so a comparison with a real page count fails.
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
}

// Top-left corner of the first occurrence of `palavra` in points, (-1, -1) when absent.
QPointF PosicaoPalavra(const QString& arquivo, const QString& palavra)
{
    const QString caixas = Executar(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arquivo, QStringLiteral("-")});
    // In the -bbox output each word has its own element, so `>palavra<` matches whole words:
    // "Item001" is found, "Item" alone is not. The word goes into the pattern unescaped, so pass
    // plain letters and digits.
    const auto achado =
        QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1<").arg(palavra)).match(caixas);
    return achado.hasMatch() ? QPointF(achado.captured(1).toDouble(), achado.captured(2).toDouble()) : QPointF(-1, -1);
}

// Distance from the top of the page in points, so a larger number means lower on the page. An
// absent word gives -1.
double TopoPalavra(const QString& arquivo, const QString& palavra)
{
    return PosicaoPalavra(arquivo, palavra).y();
}

// The small datasets of these tests: a list of items and one-row parameters.
void PreencherItens(DadosRelatorio& dados, int quantos)
{
    // Nome is limited to 20 characters, a limit that conjuntoDados() tests. To refill a
    // DadosRelatorio that already has rows, the tests call LimparTodos first and then come back
    // here.
    ConjuntoDados& itens = dados.Criar(QStringLiteral("Itens"), {{QStringLiteral("Nome"), TipoCampo::Texto, 20},
                                                                 {QStringLiteral("Valor"), TipoCampo::Numero, 0},
                                                                 {QStringLiteral("Data"), TipoCampo::DataHora, 0}});
    for (int i = 1; i <= quantos; ++i) {
        // Atribuir writes into the row added last, so a row has to exist before its fields are
        // set.
        itens.Acrescentar();
        // Three digits with leading zeros (1 becomes "Item001") let listaPaginada() find the rows
        // with a fixed-width pattern and read their number back.
        itens.Atribuir(QStringLiteral("Nome"), QStringLiteral("Item%1").arg(i, 3, 10, QChar('0')));
        // Multiples of 1000.5 are exact in binary floating point, so a comparison with a decimal
        // value needs no tolerance.
        itens.Atribuir(QStringLiteral("Valor"), 1000.5 * i);
        // The remainder keeps the day between 1 and 28, valid in January for any count: row 2 gets
        // the 3rd, row 27 the 28th and row 28 the 1st again.
        itens.Atribuir(QStringLiteral("Data"), QDateTime(QDate(2026, 1, i % 28 + 1), QTime(8, 30)));
    }
}

// The heights here decide the page breaks that several tests assert: 14 rows fill two A4 portrait
// pages and 30 rows fill three. Changing a height, a margin or a label breaks those expectations.
// TotalPaginas is printed from the first page on, although its value is known only once the whole
// run has been laid out.
const char* const modeloLista = R"(# lista paginada
[pagina]
margens = 10 10 10 10

[banda Titulo]
tipo = titulo
altura = 15
[texto TxtTitulo]
area = 0 0 150 8
texto = RELATORIO DE ITENS
fonte = 12 negrito

[banda Cabecalho]
tipo = cabecalho
altura = 10
[texto TxtCabecalho]
area = 0 0 150 6
texto = Cabecalho Pagina [Pagina] de [TotalPaginas]

[banda Lista]
tipo = mestre
dados = Itens
altura = 20
[texto TxtItem]
area = 0 0 60 6
texto = [Itens."Nome"]
[texto TxtValor]
area = 60 0 50 6
texto = Valor [Itens."Valor"]
formato = #,##0.00
alinhamento = direita
[texto TxtData]
area = 120 0 60 6
texto = Em [Itens."Data"]
formato = dd/mm/yyyy hh:nn

[banda Rodape]
tipo = rodape
altura = 10
[texto TxtRodape]
area = 0 0 150 6
texto = Rodape [Pagina]/[TotalPaginas]
)";

} // namespace

class TstRelatorio : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a slot with the one of the same name plus _data and runs it once for each row
    // defined there, so the two names must stay in step.
    void formatos_data();
    void formatos();
    void conjuntoDados();
    void listaPaginada();
    void variosRelatoriosNumaSaida();
    void impressora();
    void bandasFilhasEDetalhe();
    void textoQueEstica();
    void textoQueEncolhe();
    void errosDoModelo_data();
    void errosDoModelo();
    void imagens();
    void codigosDeBarras();
    void propriedadesDoPdf();

private:
    // Deleted with its contents when the test object goes away. Since the tests share it, a new
    // test needs file names of its own, or it could read what another one left behind.
    QTemporaryDir m_pasta;
};

void TstRelatorio::formatos_data()
{
    // The column names and types must match the QFETCH lines in formatos(), and each row must give
    // its values in this order. Patterns use a comma for thousands and a point for decimals, while
    // the results use the Brazilian signs the other way round.
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("milhares") << QVariant(1234567.891) << QString("#,##0.00") << QString("1.234.567,89");
    QTest::newRow("sem milhares") << QVariant(1234.5) << QString("0.00") << QString("1234,50");
    // A comma at the very start of the pattern also turns on the grouping of thousands, with no #
    // before it.
    QTest::newRow("virgula inicial") << QVariant(1500.0) << QString(",0.00") << QString("1.500,00");
    QTest::newRow("inteiro") << QVariant(7.0) << QString("#0") << QString("7");
    QTest::newRow("quatro casas") << QVariant(12345.6) << QString(",#0.0000") << QString("12.345,6000");
    QTest::newRow("negativo") << QVariant(-0.5) << QString("#,##0.00") << QString("-0,50");
    // At two decimals -0.001 rounds to zero, and the minus sign has to go with it, so that "-0,00"
    // is never printed.
    QTest::newRow("zero negativo") << QVariant(-0.001) << QString("0.00") << QString("0,00");
    QTest::newRow("prefixo") << QVariant(10.0) << QString("R$ #,##0.00") << QString("R$ 10,00");
    // A # after the point stands for a digit shown only when needed: 2.5 gives "2,5", whereas 0.00
    // would give "2,50".
    QTest::newRow("opcionais") << QVariant(2.5) << QString("0.##") << QString("2,5");
    QTest::newRow("inteiro com formato") << QVariant(qlonglong(1234)) << QString("#,##0") << QString("1.234");
    // In date patterns mm is the month and nn the minutes, so 7 March at 09:05 shows 03 in the
    // date and 05 in the time.
    QTest::newRow("data") << QVariant(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4))) << QString("dd/mm/yyyy hh:nn")
                          << QString("07/03/2026 09:05");
    // An empty pattern falls back to a full date and time with seconds.
    QTest::newRow("data padrao") << QVariant(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4))) << QString("")
                                 << QString("07/03/2026 09:05:04");
    // Bytes are read as UTF-8; taken as Latin-1, the accented letters would each come out as two
    // characters.
    QTest::newRow("bytes") << QVariant(QByteArray("Justificação")) << QString("") << QString("Justificação");
}

void TstRelatorio::formatos()
{
    QFETCH(QVariant, valor);
    QFETCH(QString, formato);
    QFETCH(QString, esperado);
    QCOMPARE(Formatacao::Valor(valor, formato), esperado);
}

void TstRelatorio::conjuntoDados()
{
    DadosRelatorio dados;
    PreencherItens(dados, 2);
    ConjuntoDados& itens = dados.Obter(QStringLiteral("Itens"));
    // Two rows exist, so this changes the second one, which is row 1 in Valor because reading
    // counts from 0. The text is cut to the field's 20 characters without an error.
    itens.Atribuir(QStringLiteral("Nome"), QStringLiteral("um nome bem mais longo que vinte"));
    QCOMPARE(itens.Valor(1, QStringLiteral("Nome")).toString(), QStringLiteral("um nome bem mais lon"));
    QCOMPARE(itens.Valor(0, QStringLiteral("Valor")).value<Decimal>(), Decimal("1000.5"));
    // Reading past the last row gives a null value, while an unknown field or dataset name throws.
    QVERIFY(itens.Valor(2, QStringLiteral("Nome")).isNull());
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, itens.Atribuir(QStringLiteral("Inexistente"), 1));
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, dados.Obter(QStringLiteral("Outro")));
    dados.LimparTodos();
    // Clearing removes the rows but keeps the dataset itself, so the reference taken earlier still
    // works. With no row left to write to, Atribuir then throws.
    QCOMPARE(itens.Linhas(), 0);
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, itens.Atribuir(QStringLiteral("Nome"), QStringLiteral("x")));

    // An expression naming a field that does not exist stops the preparation.
    ModeloRelatorio modelo = ModeloRelatorio::DeTexto(QString::fromUtf8(modeloLista));
    // The wrong field name is put into the model after parsing, so the exception expected below
    // comes from Acrescentar and not from DeTexto.
    modelo.ObterObjeto(QStringLiteral("TxtItem")).texto = QStringLiteral("[Itens.\"Nme\"]");
    PreencherItens(dados, 1);
    RelatorioPreparado preparado;
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, preparado.Acrescentar(modelo, dados));
}

void TstRelatorio::listaPaginada()
{
    DadosRelatorio dados;
    PreencherItens(dados, 30);
    RelatorioPreparado preparado;
    preparado.Acrescentar(ModeloRelatorio::DeTexto(QString::fromUtf8(modeloLista)), dados);
    // 297 mm less margins (20), title (15 on page 1), header and footer (20): 12 rows on the first page, 12 after.
    QCOMPARE(preparado.Paginas(), 3);
    const QString arquivo = m_pasta.filePath(QStringLiteral("lista.pdf"));
    preparado.GravarPdf(arquivo, {});
    // The page count is checked twice, once in the prepared report and once in the written file,
    // so that a page lost or added while writing is noticed.
    QCOMPARE(PaginasPdf(arquivo), 3);

    int itensVistos = 0;
    for (int pagina = 1; pagina <= 3; ++pagina) {
        const QString texto = TextoPdf(arquivo, pagina);
        QVERIFY2(texto.contains(QStringLiteral("Cabecalho Pagina %1 de 3").arg(pagina)), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("Rodape %1/3").arg(pagina)));
        QCOMPARE(texto.contains(QStringLiteral("RELATORIO DE ITENS")), pagina == 1);
        // Rows continue in order from one page to the next, none repeated or lost.
        const auto itens = QRegularExpression(QStringLiteral("Item(\\d{3})")).globalMatch(texto);
        // The counter runs on across the pages: page 1 ends at 12, so the first row on page 2 has
        // to be 13. A repeated, skipped or misplaced row breaks the sequence at once.
        for (auto it = itens; it.hasNext();)
            QCOMPARE(it.next().captured(1).toInt(), ++itensVistos);
        QVERIFY(texto.indexOf(QStringLiteral("Cabecalho")) < texto.indexOf(QStringLiteral("Item")));
        QVERIFY(texto.indexOf(QStringLiteral("Rodape")) > texto.lastIndexOf(QStringLiteral("Item")));
    }
    // The sequence alone would not notice rows missing at the end; the total does.
    QCOMPARE(itensVistos, 30);
    const QString primeira = TextoPdf(arquivo, 1);
    // Both values belong to row 2: 2 x 1000.5 is 2001, and the day is 2 % 28 + 1, which is 3.
    QVERIFY(primeira.contains(QStringLiteral("Valor 2.001,00")));
    QVERIFY(primeira.contains(QStringLiteral("Em 03/01/2026 08:30")));
}

void TstRelatorio::variosRelatoriosNumaSaida()
{
    const ModeloRelatorio modelo = ModeloRelatorio::DeTexto(QString::fromUtf8(modeloLista));
    DadosRelatorio dados;
    RelatorioPreparado preparado;
    PreencherItens(dados, 14); // two pages
    preparado.Acrescentar(modelo, dados);
    dados.LimparTodos();
    PreencherItens(dados, 1);
    // Overwrites the name of the single row just added, so the second run can be told apart from
    // the first, whose rows are all called Item and a number.
    dados.Obter(QStringLiteral("Itens")).Atribuir(QStringLiteral("Nome"), QStringLiteral("Segundo"));
    preparado.Acrescentar(modelo, dados);
    const QString arquivo = m_pasta.filePath(QStringLiteral("varios.pdf"));
    preparado.GravarPdf(arquivo, {});
    // The second run starts on a new page even though page 2 holds just rows 13 and 14 and has
    // room left. Its numbering starts again at 1 as well.
    QCOMPARE(PaginasPdf(arquivo), 3);
    QVERIFY(TextoPdf(arquivo, 2).contains(QStringLiteral("Cabecalho Pagina 2 de 2")));
    const QString terceira = TextoPdf(arquivo, 3);
    // Each run keeps its own data and page count after the datasets were refilled.
    QVERIFY(terceira.contains(QStringLiteral("Cabecalho Pagina 1 de 1")));
    QVERIFY(terceira.contains(QStringLiteral("Segundo")));
    QVERIFY(!terceira.contains(QStringLiteral("Item")));
    QVERIFY(TextoPdf(arquivo, 1).contains(QStringLiteral("Item001")));
}

void TstRelatorio::impressora()
{
    // A printer with its own margins and paper prints the page where the PDF writer does.
    DadosRelatorio dados;
    PreencherItens(dados, 1);
    ModeloRelatorio modelo = ModeloRelatorio::DeTexto(QString::fromUtf8(modeloLista));
    modelo.pagina.orientacao = QPageLayout::Landscape;
    RelatorioPreparado preparado;
    preparado.Acrescentar(modelo, dados);
    const QString viaPdf = m_pasta.filePath(QStringLiteral("via-pdf.pdf"));
    preparado.GravarPdf(viaPdf, {});
    const QString viaImpressora = m_pasta.filePath(QStringLiteral("via-impressora.pdf"));
    // The PDF format makes QPrinter write a file, so the printing path can be tested without a
    // real device.
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(viaImpressora);
    // Paper and margins contradict the model, which asks for A4 landscape with 10 mm margins. If
    // Renderizar kept the printer's 25 mm left margin, the text would move by 15 mm, about 42
    // points.
    impressora.setPageSize(QPageSize(QPageSize::Letter));
    impressora.setPageMargins(QMarginsF(25, 30, 25, 30), QPageLayout::Millimeter);
    preparado.Renderizar(impressora);
    QVERIFY(impressora.printerState() != QPrinter::Error);
    QVERIFY(QFileInfo(viaImpressora).size() > 0);
    const QPointF esperado = PosicaoPalavra(viaPdf, QStringLiteral("Item001"));
    // PosicaoPalavra gives the same (-1, -1) for a word missing from either file, and two misses
    // would compare as equal. This check rules that out.
    QVERIFY(esperado.x() > 0);
    const QPointF visto = PosicaoPalavra(viaImpressora, QStringLiteral("Item001"));
    // The horizontal and vertical differences together must stay below 1 point, roughly a third of
    // a millimetre.
    QVERIFY2((visto - esperado).manhattanLength() < 1, qPrintable(QStringLiteral("%1,%2").arg(visto.x()).arg(visto.y())));
    const QString info = Executar(QStringLiteral("pdfinfo"), {viaImpressora});
    // 842 x 595 points is A4 on its side, so the page of the model has replaced the Letter size
    // set on the printer.
    QVERIFY2(info.contains(QStringLiteral("842 x 595 pts (A4)")), qPrintable(info));
}

void TstRelatorio::bandasFilhasEDetalhe()
{
    const QString texto = QStringLiteral(R"(
[variavel HOMOLOGACAO]
valor = nao
[banda Documento]
tipo = mestre
dados = Docs
altura = 10
filha = ChildProcEvento
[texto TxtDoc]
area = 0 0 100 6
texto = Documento [Docs."Nome"]
[texto TxtHomologacao]
area = 100 0 80 6
texto = SEM VALOR FISCAL
condicao = [HOMOLOGACAO]

[banda ChildProcEvento]
tipo = filha
altura = 10
[texto TxtGenerica]
area = 0 0 100 6
texto = Filha generica

[banda ChildCorrecao]
tipo = filha
altura = 10
filha = ChildRodoviarioLotacao
[texto TxtCorrecao]
area = 0 0 100 6
texto = Filha correcao

[banda ChildRodoviarioLotacao]
tipo = filha
altura = 10
[texto TxtLotacao]
area = 0 0 100 6
texto = Filha lotacao

[banda DadosCorrecao]
tipo = detalhe
dados = Notas
altura = 10
[texto TxtNota]
area = 0 0 100 6
texto = Nota [Notas."Numero"]
)");
    ModeloRelatorio modelo = ModeloRelatorio::DeTexto(texto);
    DadosRelatorio dados;
    ConjuntoDados& docs = dados.Criar(QStringLiteral("Docs"), {{QStringLiteral("Nome"), TipoCampo::Texto, 0}});
    // `docs` is used again after this second Criar, so references to existing datasets have to
    // survive the creation of further ones.
    ConjuntoDados& notas = dados.Criar(QStringLiteral("Notas"), {{QStringLiteral("Numero"), TipoCampo::Inteiro, 0}});
    for (const char* nome : {"A", "B"}) {
        docs.Acrescentar();
        docs.Atribuir(QStringLiteral("Nome"), QString::fromLatin1(nome));
    }
    for (int numero : {11, 12}) {
        notas.Acrescentar();
        notas.Atribuir(QStringLiteral("Numero"), numero);
    }

    // What a printer does by name before preparing: swap the child, hide a band, set a variable.
    modelo.ObterBanda(QStringLiteral("Documento")).filha = QStringLiteral("ChildCorrecao");
    // ChildCorrecao still names this band as its own child. Hiding it drops its line from the
    // output while the link stays in place.
    modelo.ObterBanda(QStringLiteral("ChildRodoviarioLotacao")).visivel = false;
    modelo.DefinirVariavel(QStringLiteral("HOMOLOGACAO"), true);
    // Asking for an unknown band throws instead of creating one, so a misspelt name in calling
    // code shows up at once.
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, modelo.ObterBanda(QStringLiteral("NaoExiste")));

    RelatorioPreparado preparado;
    preparado.Acrescentar(modelo, dados);
    const QString arquivo = m_pasta.filePath(QStringLiteral("filhas.pdf"));
    preparado.GravarPdf(arquivo, {});
    const QStringList linhas = TextoPdf(arquivo).split('\n', Qt::SkipEmptyParts);
    QStringList vistas;
    // simplified() folds the wide gaps of -layout into single spaces and reduces a line holding
    // just a page break to nothing, so the comparison does not depend on column spacing.
    for (const QString& linha : linhas)
        if (!linha.simplified().isEmpty())
            vistas << linha.simplified();
    // For each master row comes the band itself, then its child, then the detail rows. Nothing
    // links Notas to Docs, so both notes are repeated under A and under B. "Filha generica" is
    // absent because no band refers to it any more.
    const QStringList esperadas{
        QStringLiteral("Documento A SEM VALOR FISCAL"), QStringLiteral("Filha correcao"),
        QStringLiteral("Nota 11"), QStringLiteral("Nota 12"),
        QStringLiteral("Documento B SEM VALOR FISCAL"), QStringLiteral("Filha correcao"),
        QStringLiteral("Nota 11"), QStringLiteral("Nota 12")};
    QCOMPARE(vistas, esperadas);

    // The variable off hides the conditional text; hiding the detail band drops its rows.
    modelo.DefinirVariavel(QStringLiteral("HOMOLOGACAO"), false);
    modelo.ObterBanda(QStringLiteral("DadosCorrecao")).visivel = false;
    RelatorioPreparado segundo;
    segundo.Acrescentar(modelo, dados);
    segundo.GravarPdf(arquivo, {});
    const QString texto2 = TextoPdf(arquivo);
    QVERIFY(!texto2.contains(QStringLiteral("SEM VALOR")));
    QVERIFY(!texto2.contains(QStringLiteral("Nota")));
    // The child band hangs on the master, not on the detail, so it is still printed once for each
    // of the two documents.
    QCOMPARE(texto2.count(QStringLiteral("Filha correcao")), 2);
}

void TstRelatorio::textoQueEstica()
{
    QString longo;
    // Each repetition ends in a space, so FIM stays a word of its own in the template text and can
    // be found by TopoPalavra.
    for (int i = 0; i < 60; ++i)
        longo += QStringLiteral("palavra ");
    // The growing text takes the columns from 0 to 40 mm. TxtAbaixo lies under it in those
    // columns, while TxtAoLado starts at the same height but at 45 mm, outside its width. That
    // difference decides which of them moves.
    const QString texto = QStringLiteral("[banda Obs]\naltura = 12\n[caixa Moldura]\narea = 0 0 90 12\n"
                                         "[texto TxtObs]\narea = 0 0 40 5\nesticar = sim\n"
                                         "moldura = sim\ntexto = INICIO %1FIM\n"
                                         "[texto TxtAbaixo]\narea = 0 6 40 5\ntexto = ABAIXO\n"
                                         "[texto TxtAoLado]\narea = 45 6 40 5\ntexto = AOLADO\n"
                                         "[banda Depois]\naltura = 10\n[texto TxtDepois]\narea = 0 0 40 5\ntexto = DEPOIS\n")
                              .arg(longo);
    RelatorioPreparado preparado;
    preparado.Acrescentar(ModeloRelatorio::DeTexto(texto), DadosRelatorio());
    const QString arquivo = m_pasta.filePath(QStringLiteral("estica.pdf"));
    preparado.GravarPdf(arquivo, {});
    // The whole paragraph is printed and the next band starts below it.
    const double inicio = TopoPalavra(arquivo, QStringLiteral("INICIO"));
    const double fim = TopoPalavra(arquivo, QStringLiteral("FIM"));
    const double depois = TopoPalavra(arquivo, QStringLiteral("DEPOIS"));
    QVERIFY(inicio >= 0);
    // 40 points are about 14 mm, more than both the 5 mm of the text box and the 12 mm of the
    // band, so the text must have grown past its original limits.
    QVERIFY2(fim > inicio + 40, qPrintable(QString::number(fim)));
    // What lies below the growing text moves down with it, what stands
    // beside it stays, and the band holds the moved text.
    const double abaixo = TopoPalavra(arquivo, QStringLiteral("ABAIXO"));
    const double aoLado = TopoPalavra(arquivo, QStringLiteral("AOLADO"));
    QVERIFY2(abaixo > fim, qPrintable(QStringLiteral("%1 %2").arg(fim).arg(abaixo)));
    QVERIFY2(aoLado < fim, qPrintable(QStringLiteral("%1 %2").arg(fim).arg(aoLado)));
    QVERIFY2(depois > abaixo, qPrintable(QStringLiteral("%1 %2").arg(abaixo).arg(depois)));
}

void TstRelatorio::textoQueEncolhe()
{
    // A 44-digit key in a box too narrow for it at 9 pt; the box starts 10 mm in.
    const QString chave = QStringLiteral("3525 0111 2223 3300 0181 5700 1000 0012 3411 0203 0400");
    constexpr double pontosPorMm = 72 / 25.4;
    // The 10 mm page margin plus the 20 mm offset of the box, converted to points, gives about 85;
    // the right edge at 90 mm lies at about 255.
    const double esquerda = (10 + 20) * pontosPorMm;
    const double direita = (10 + 20 + 60) * pontosPorMm;
    for (const bool encolher : {true, false}) {
        const QString texto = QStringLiteral("[pagina]\nmargens = 10 10 10 10\n[banda B]\naltura = 10\n[texto TxtChave]\n"
                                             "area = 20 0 60 5\nfonte = 9 negrito\nquebra = nao\nalinhamento = centro\n"
                                             "encolher = %1\ntexto = %2\n")
                                  .arg(encolher ? QStringLiteral("sim") : QStringLiteral("nao"), chave);
        RelatorioPreparado preparado;
        preparado.Acrescentar(ModeloRelatorio::DeTexto(texto), DadosRelatorio());
        const QString arquivo = m_pasta.filePath(QStringLiteral("encolhe.pdf"));
        preparado.GravarPdf(arquivo, {});
        const QList<FerramentasPdf::Palavra> palavras = FerramentasPdf::Palavras(arquivo);
        // The key has 11 groups of four digits, so 11 words show that no group was lost or split,
        // and the front and back words are the outermost ones.
        QCOMPARE(palavras.size(), 11);
        // Shrunk, the first and the last group are inside the box; kept at 9 pt they stick out.
        QCOMPARE(palavras.front().caixa.left() >= esquerda && palavras.back().caixa.right() <= direita, encolher);
        // The prepared object carries the reduced size itself, so the shrinking can be checked
        // without measuring the PDF. Index 0 is the first page.
        QCOMPARE(preparado.Objetos(0).front().tamanhoFonte < 9, encolher);
    }
}

void TstRelatorio::errosDoModelo_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("chave desconhecida") << QString("[banda B]\naltura = 5\n\ncor = azul\n")
                                        << QString("Modelo de relatório, linha 4: chave desconhecida \"cor\".");
    QTest::newRow("sem igual") << QString("# comentario\n[banda B]\naltura 5\n")
                               << QString("Modelo de relatório, linha 3: esperado \"chave = valor\".");
    QTest::newRow("numero invalido") << QString("[banda B]\naltura = 5\n[texto T]\narea = 0 0 dez 5\n")
                                     << QString("Modelo de relatório, linha 4: número inválido \"dez\".");
    QTest::newRow("objeto sem banda") << QString("[pagina]\ntamanho = A4\n[texto T]\n")
                                      << QString("Modelo de relatório, linha 3: o objeto \"T\" precisa estar depois de uma banda.");
    // Bands and objects share one set of names, so an object may not take the name of its own
    // band.
    QTest::newRow("nome repetido") << QString("[banda B]\naltura = 5\n[texto B]\n")
                                   << QString("Modelo de relatório, linha 3: o nome \"B\" já foi usado.");
    QTest::newRow("banda sem altura") << QString("[banda A]\naltura = 5\n[banda B]\ntipo = mestre\n")
                                      << QString("Modelo de relatório, linha 3: a banda \"B\" não tem altura.");
    QTest::newRow("filha inexistente") << QString("[banda A]\naltura = 5\nfilha = Outra\n")
                                       << QString("Modelo de relatório, linha 1: a banda filha \"Outra\" não existe.");
    QTest::newRow("tipo invalido") << QString("[banda A]\ntipo = lateral\n")
                                   << QString("Modelo de relatório, linha 2: valor desconhecido \"lateral\".");
}

void TstRelatorio::errosDoModelo()
{
    QFETCH(QString, texto);
    QFETCH(QString, mensagem);
    try {
        ModeloRelatorio::DeTexto(texto);
        // Reached only when the template was accepted. An exception of another type is not caught
        // here and fails the test as well.
        QFAIL("o modelo deveria ser recusado");
    } catch (const ErroRelatorio& erro) {
        QCOMPARE(erro.mensagem(), mensagem);
    }
}

void TstRelatorio::imagens()
{
    // A picture from a file beside the template, one from a bytes field, one set by code.
    QImage azul(40, 40, QImage::Format_RGB32);
    azul.fill(Qt::blue);
    QVERIFY(azul.save(m_pasta.filePath(QStringLiteral("logo.png"))));
    QImage vermelha(40, 40, QImage::Format_RGB32);
    vermelha.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    vermelha.save(&buffer, "PNG");

    const QString caminhoModelo = m_pasta.filePath(QStringLiteral("imagens.txt"));
    QFile arquivoModelo(caminhoModelo);
    QVERIFY(arquivoModelo.open(QIODevice::WriteOnly));
    arquivoModelo.write("[pagina]\nmargens = 0 0 0 0\n[banda B]\naltura = 50\n"
                        "[imagem ImgArquivo]\narea = 0 0 40 40\narquivo = logo.png\n"
                        "[imagem ImgCampo]\narea = 100 0 40 40\ncampo = Parametros.\"LogoCarregado\"\n"
                        "[imagem ImgCodigo]\narea = 150 0 40 40\n");
    // Closing flushes the template to disk before DeArquivo opens it by path.
    arquivoModelo.close();

    DadosRelatorio dados;
    ConjuntoDados& parametros =
        dados.Criar(QStringLiteral("Parametros"), {{QStringLiteral("LogoCarregado"), TipoCampo::Bytes, 0}});
    parametros.Acrescentar();
    parametros.Atribuir(QStringLiteral("LogoCarregado"), bytes);
    RelatorioPreparado preparado;
    // Loading by path gives the model a folder in which to look for "logo.png"; the template names
    // the picture without any directory.
    ModeloRelatorio modelo = ModeloRelatorio::DeArquivo(caminhoModelo);
    QImage verde(40, 40, QImage::Format_RGB32);
    verde.fill(Qt::green);
    modelo.DefinirImagem(QStringLiteral("ImgCodigo"), verde);
    preparado.Acrescentar(modelo, dados);
    const QString pdf = m_pasta.filePath(QStringLiteral("imagens.pdf"));
    preparado.GravarPdf(pdf, {});
    const QString prefixo = m_pasta.filePath(QStringLiteral("imagens"));
    // With -singlefile the tool writes exactly prefix.png, with no page number added, which is the
    // name opened below.
    Executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("25.4"), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), pdf, prefixo});
    const QImage pagina(prefixo + QStringLiteral(".png"));
    QVERIFY(!pagina.isNull());
    // At 25.4 dpi one pixel is one millimetre; pictures may be stored lossy.
    const auto perto = [](QColor visto, QColor esperado) {
        return qAbs(visto.red() - esperado.red()) < 8 && qAbs(visto.green() - esperado.green()) < 8
               && qAbs(visto.blue() - esperado.blue()) < 8;
    };
    // With zero margins, page and band coordinates agree, so each sample is the middle of a 40 mm
    // picture: 0 + 20, 100 + 20 and 150 + 20. The last one, at 70, falls in the gap between 40 and
    // 100 and must stay white.
    QVERIFY(perto(pagina.pixelColor(20, 20), Qt::blue));
    QVERIFY(perto(pagina.pixelColor(120, 20), Qt::red));
    QVERIFY(perto(pagina.pixelColor(170, 20), Qt::green));
    QVERIFY(perto(pagina.pixelColor(70, 20), Qt::white));
}

void TstRelatorio::codigosDeBarras()
{
    // Without a barcode reader the result cannot be checked, so the test is reported as skipped
    // and not as failed.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        QSKIP("zbarimg (zbar-tools) não instalado");
    const QString chave = QStringLiteral("35261212345678000199570010000012341000012345");
    const QString qr = QStringLiteral("https://dfe.exemplo.gov.br/cte/qrcode?chCTe=%1&tpAmb=2").arg(chave);
    ModeloRelatorio modelo = ModeloRelatorio::DeTexto(QStringLiteral(
        "[banda B]\naltura = 100\n"
        "[barras CodBarras]\narea = 10 5 110 15\ntexto = [Identificacao.\"Id\"]\n"
        "[imagem ImgQrCode]\narea = 10 40 40 40\n"));
    modelo.DefinirQrCode(QStringLiteral("ImgQrCode"), qr);
    DadosRelatorio dados;
    ConjuntoDados& identificacao = dados.Criar(QStringLiteral("Identificacao"), {{QStringLiteral("Id"), TipoCampo::Texto, 44}});
    identificacao.Acrescentar();
    identificacao.Atribuir(QStringLiteral("Id"), chave);
    RelatorioPreparado preparado;
    preparado.Acrescentar(modelo, dados);
    const QString pdf = m_pasta.filePath(QStringLiteral("codigos.pdf"));
    preparado.GravarPdf(pdf, {});
    const QString prefixo = m_pasta.filePath(QStringLiteral("codigos"));
    // The narrow bars need a high resolution: at 300 dpi the 110 mm of the barcode are about 1300
    // pixels, while the 25.4 dpi used for the pictures would leave 110.
    Executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), pdf, prefixo});
    const QString lidos = Executar(QStringLiteral("zbarimg"), {QStringLiteral("-q"), prefixo + QStringLiteral(".png")});
    // zbarimg puts the kind of code before its content, so this checks the symbology together with
    // the data.
    QVERIFY2(lidos.contains(QStringLiteral("CODE-128:") + chave), qPrintable(lidos));
    QVERIFY2(lidos.contains(QStringLiteral("QR-Code:") + qr), qPrintable(lidos));

    // Longer than a Code 128 can hold: zint's refusal reaches the caller.
    identificacao.Atribuir(QStringLiteral("Id"), QString(40, 'X'));
    // front() is CodBarras, the first object of the band in the template. The long text goes in
    // directly because the Id field holds at most 44 characters and would cut it.
    modelo.ObterBanda(QStringLiteral("B")).objetos.front().texto = QString(300, 'A');
    RelatorioPreparado invalido;
    invalido.Acrescentar(modelo, dados);
    const QString arquivoInvalido = m_pasta.filePath(QStringLiteral("invalido.pdf"));
    // Acrescentar accepts the content; the refusal comes when the barcode is drawn during writing.
    // The failed call must not leave a partial file behind.
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, invalido.GravarPdf(arquivoInvalido, {}));
    QVERIFY(!QFile::exists(arquivoInvalido));
}

void TstRelatorio::propriedadesDoPdf()
{
    DadosRelatorio dados;
    PreencherItens(dados, 1);
    RelatorioPreparado preparado;
    // A report with no pages cannot be written, so GravarPdf throws before anything has been
    // added.
    QVERIFY_THROWS_EXCEPTION(ErroRelatorio, preparado.GravarPdf(m_pasta.filePath(QStringLiteral("vazio.pdf")), {}));
    preparado.Acrescentar(ModeloRelatorio::DeTexto(QString::fromUtf8(modeloLista)), dados);
    // The values hold accents, which need Unicode strings in a PDF, and parentheses, which delimit
    // PDF strings and must be escaped.
    const PropriedadesPdf propriedades{QStringLiteral("Conhecimento de Transporte Eletrônico"),
                                       QStringLiteral("Sistema Ação"),
                                       QStringLiteral("Assunto (com parênteses)"),
                                       QStringLiteral("CT-e; Número: 1"),
                                       QStringLiteral("Criador Ação"),
                                       QStringLiteral("Produtor Ação")};
    const QString arquivo = m_pasta.filePath(QStringLiteral("propriedades.pdf"));
    preparado.GravarPdf(arquivo, propriedades);
    const QString info = Executar(QStringLiteral("pdfinfo"), {arquivo});
    // Anchored at the start of a line, so a label that appears inside another value is not picked
    // up. A missing property gives an empty string and fails the comparison.
    const auto campo = [&](const char* nome) {
        return QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(QLatin1String(nome)),
                                  QRegularExpression::MultilineOption)
            .match(info)
            .captured(1)
            .trimmed();
    };
    QCOMPARE(campo("Title"), propriedades.titulo);
    QCOMPARE(campo("Author"), propriedades.autor);
    QCOMPARE(campo("Subject"), propriedades.assunto);
    QCOMPARE(campo("Keywords"), propriedades.palavrasChave);
    QCOMPARE(campo("Creator"), propriedades.criador);
    QCOMPARE(campo("Producer"), propriedades.produtor);
    // The update leaves the document readable.
    QCOMPARE(campo("Pages"), QStringLiteral("1"));
    QVERIFY(TextoPdf(arquivo).contains(QStringLiteral("Item001")));
}

// QTEST_MAIN creates the application object that fonts and painting need before the slots run. The
// moc output is included after the class because Q_OBJECT is used in a .cpp file and that code
// needs the full definition.
QTEST_MAIN(TstRelatorio)
#include "tst_relatorio.moc"
