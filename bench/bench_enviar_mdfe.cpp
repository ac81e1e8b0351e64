// The clerk's "Enviar" of one manifest, from its database row (embedded demo
// database) to the DAMDFE PDF, against sefaz-sim on loopback; each stage of
// the workflow is reported as a counter in milliseconds. "proprio" is the
// whole minus the send stage, whose time is mostly the simulator's (the
// send's own share is measured by bench_mdfe with the answer replayed).

#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/print/damdfeprinter.h"
#include "mdfe/dmfuncoesmdfe.h"
#include "tests/mdfe/empresasim.h"
#include "tests/support/ambientesim.h"
#include "tests/support/pastasteste.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

struct Ambiente {
    AmbienteSim sim;
    QTemporaryDir base;
    std::unique_ptr<BancoTeste> banco;
    InterfaceGravada ui;
};
Ambiente* ambiente = nullptr;
int proximoCodigo = 1;

void BM_EnviarMDFe(benchmark::State& state)
{
    Ambiente& a = *ambiente;
    TDM& dm = a.banco->dm();
    TDMFuncoesMDFe funcoes(dm);
    funcoes.imprimir = false;
    std::map<std::string, double> etapas;
    QElapsedTimer relogio;
    funcoes.aoConcluirEtapa = [&](const char* etapa) {
        etapas[etapa] += static_cast<double>(relogio.nsecsElapsed()) / 1e6;
        relogio.restart();
    };
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int codigo = proximoCodigo++;
        InsereManifestoTeste(*a.banco, codigo);
        auto& c = dm.MDFe().Configuracoes();
        c.Arquivos().setIniServicos(a.sim.sim.Arquivo(QStringLiteral("MDFeServicos.ini")));
        c.Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasMDFe"));
        c.WebServices().setArquivoCA(a.sim.sim.caServidor());
        a.ui = InterfaceGravada();
        state.ResumeTiming();

        QElapsedTimer inteiro;
        inteiro.start();
        relogio.start();
        if (!funcoes.EnviaMDFe(codigo)) {
            state.SkipWithError("o MDF-e não foi autorizado");
            break;
        }
        total += static_cast<double>(inteiro.nsecsElapsed()) / 1e6;
    }
    const auto media = [&](double ms) { return benchmark::Counter(ms, benchmark::Counter::kAvgIterations); };
    for (const auto& [etapa, ms] : etapas)
        state.counters[etapa] = media(ms);
    state.counters["proprio"] = media(total - etapas["envio"]);
}
BENCHMARK(BM_EnviarMDFe)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Ambiente a;
    QString erro;
    if (!a.sim.Iniciar(erro)) {
        std::fprintf(stderr, "simulador: %s\n", qPrintable(erro));
        return 1;
    }
    a.banco = std::make_unique<BancoTeste>(true);
    defineInterfaceUsuario(&a.ui);
    PreparaEmpresaParaMDFe(*a.banco, a.base.path(), a.sim.c);
    ambiente = &a;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    defineInterfaceUsuario(nullptr);
    return 0;
}
