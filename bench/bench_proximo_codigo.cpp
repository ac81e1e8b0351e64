// Next code of a large table: TDM::BuscaUltimoCodigo against an embedded
// database holding N rows, over the whole table (MDFE_NEW) and over the lines
// of one document (CTE_NOTAS filtered by company and CT-e). The time should
// stay flat as N grows, because MAX is read from a descending index.

#include "bench/bancobench.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// One database per size, filled once: N manifests over three companies and N
// CT-e lines, ten per CT-e, over two companies.
TDM& banco(int linhas)
{
    static std::map<int, std::unique_ptr<BancoBench>> bancos;
    auto& b = bancos[linhas];
    if (!b) {
        b = std::make_unique<BancoBench>();
        b->executa(QStringLiteral(
            "execute block as declare i integer = 1; begin "
            "while (i <= %1) do begin "
            "insert into MDFE_NEW (CODIGO, COD_EMP, MODULO) values (:i, mod(:i, 3) + 1, 1); "
            "insert into CTE_NOTAS (COD_CTE, COD_EMP, ORDEM, NF_TIPO) values ((:i - 1) / 10 + 1, mod((:i - 1) / 10, 2) + 1, mod(:i - 1, 10) + 1, mod(:i, 3)); "
            "i = i + 1; end end").arg(linhas));
        b->executa(QStringLiteral("set statistics index IDX_MDFE_NEW_PROX"));
        b->executa(QStringLiteral("set statistics index IDX_CTE_NOTAS_PROX"));
    }
    return *b->dm;
}

// A code is never given twice: the first is above the `linhas` already
// stored (run after run on the same table) and each call gives the next one.
template <typename Proximo>
void confereSequencia(benchmark::State& state, Proximo proximo, long long linhas)
{
    const long long primeiro = proximo();
    for (auto _ : state)
        benchmark::DoNotOptimize(proximo());
    if (primeiro <= linhas || proximo() != primeiro + static_cast<long long>(state.iterations()) + 1)
        state.SkipWithError("código repetido ou fora de sequência");
}

void proximoCodigoDaTabela(benchmark::State& state)
{
    TDM& dm = banco(int(state.range(0)));
    confereSequencia(state, [&] { return dm.BuscaUltimoCodigo("MDFE_NEW", "CODIGO"); }, state.range(0));
}

void proximaOrdemDoDocumento(benchmark::State& state)
{
    TDM& dm = banco(int(state.range(0)));
    const int cte = int(state.range(0) / 20); // a CT-e in the middle of the table
    const int empresa = (cte - 1) % 2 + 1;
    confereSequencia(
        state, [&] { return dm.BuscaUltimoCodigo("CTE_NOTAS", "ORDEM", "COD_EMP", empresa, "COD_CTE", cte); }, 10);
}

} // namespace

BENCHMARK(proximoCodigoDaTabela)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(proximaOrdemDoDocumento)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
