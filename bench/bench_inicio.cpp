// Start-up to the login window on the embedded demo database: connections,
// reseller branding, structure check and the login window painted, as
// executaObrantel does them (the process and QApplication already exist).

#include "data/criacaobanco.h"
#include "data/dm.h"
#include "shell/frmsenha.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void inicioAteLogin(benchmark::State& state)
{
    QTemporaryDir pasta;
    ConexaoBanco c;
    c.caminhoBanco = pasta.filePath("demo.fdb");
    CriacaoBanco::criaBanco(c, true);
    TDM(pasta.path()).GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", c.caminhoBanco, "CaminhoBanco");
    for (auto _ : state) {
        TDM dm(pasta.path());
        dm.abreConexoes();
        dm.LeRevenda();
        benchmark::DoNotOptimize(dm.EstruturaAntiga());
        TFrmSenha login(dm);
        login.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(login.isVisible());
    }
}

} // namespace

BENCHMARK(inicioAteLogin)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
