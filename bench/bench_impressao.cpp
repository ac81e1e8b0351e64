// One DAMDFE of the fixture manifest, with a logo, written to PDF: the whole
// preparation, layout and PDF output of our report layer. Goals: under 50 ms
// per page and under 150 KB per file (counters "paginas" and "bytes").

#include "tests/engine_mdfe/mdfefixtures.h"

#include "engine/print/damdfeprinter.h"
#include "tests/engine/ctefixtures.h"
#include "engine/print/dacteprinter.h"
#include "engine/common/configuracoes.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A 600 x 300 logo with text and gradients, as a company's PNG would be.
QString CriarLogo(const QTemporaryDir& pasta)
{
    QImage logo(600, 300, QImage::Format_ARGB32);
    QPainter pintor(&logo);
    QLinearGradient gradiente(0, 0, 600, 300);
    gradiente.setColorAt(0, Qt::darkBlue);
    gradiente.setColorAt(1, Qt::cyan);
    pintor.fillRect(logo.rect(), gradiente);
    pintor.setPen(Qt::white);
    pintor.setFont(QFont(QStringLiteral("DejaVu Sans"), 48, QFont::Bold));
    pintor.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("EXEMPLO"));
    pintor.end();
    const QString arquivo = pasta.filePath(QStringLiteral("logo.png"));
    logo.save(arquivo);
    return arquivo;
}

void BM_DamdfePdf(benchmark::State& state)
{
    QTemporaryDir pasta;
    TMDFe mdfe = MDFeFixtures::MDFeCompleto();
    MDFeFixtures::GerarAssinado(mdfe, MDFeFixtures::Opcoes());
    MDFeFixtures::SimularAutorizacao(mdfe);
    TDAMDFEPrinter printer;
    printer.setPathPDF(pasta.path());
    printer.setLogo(CriarLogo(pasta));
    int paginas = 0;
    for (auto _ : state) {
        printer.ImprimirDAMDFePDF(&mdfe);
        state.PauseTiming();
        paginas = printer.PrepararDAMDFe(&mdfe).Paginas();
        state.ResumeTiming();
    }
    state.counters["paginas"] = paginas;
    state.counters["bytes"] = static_cast<double>(QFileInfo(printer.ArquivoPDF()).size());
}
BENCHMARK(BM_DamdfePdf)->Unit(benchmark::kMillisecond);

// One DACTE of the fixture CT-e with the same logo, through the template
// shipped beside the program.
void BM_DactePdf(benchmark::State& state)
{
    QTemporaryDir pasta;
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300));
    CTeFixtures::SimularAutorizacao(cte);
    TDACTEPrinter printer;
    printer.setPathPDF(pasta.path());
    printer.setLogo(CriarLogo(pasta));
    printer.setFastFile(TArquivosConf::PastaPrograma() + QStringLiteral("Report/DACTE.fr3"));
    for (auto _ : state)
        printer.ImprimirDACTEPDF(&cte);
    state.counters["paginas"] = printer.Preparado().Paginas();
    state.counters["bytes"] = static_cast<double>(QFileInfo(printer.ArquivoPDF()).size());
}
BENCHMARK(BM_DactePdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
