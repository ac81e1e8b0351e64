// XML generation of a full CT-e (road modal, every group the builder fills)
// and of a full CT-e OS, layouts 3.00 and 4.00, signature template included.
// Each iteration writes the document from its model, key and alerts included.

#include "tests/engine/ctefixtures.h"
#include "engine/cte/ctexmlreader.h"
#include "engine/cte/ctexmlwriter.h"

#include <benchmark/benchmark.h>

namespace {

void GerarCTe(benchmark::State& estado, TCTe modelo, const OpcoesXmlCTe& opcoes)
{
    // Sign once so the signature and QR code are part of what is written.
    CTeFixtures::GerarAssinado(modelo, opcoes);
    qsizetype tamanho = 0;
    for (auto _ : estado) {
        TCTeXmlWriter escritor(modelo, opcoes);
        escritor.GerarXml();
        tamanho = escritor.Xml().size();
        benchmark::DoNotOptimize(tamanho);
    }
    estado.counters["caracteres"] = static_cast<double>(tamanho);
}

void BM_GerarCTe300(benchmark::State& estado)
{
    GerarCTe(estado, CTeFixtures::CTeCompleto(ve300), CTeFixtures::Opcoes(ve300));
}

void BM_GerarCTe400(benchmark::State& estado)
{
    GerarCTe(estado, CTeFixtures::CTeCompleto(ve400), CTeFixtures::Opcoes(ve400));
}

void BM_GerarCTeOS300(benchmark::State& estado)
{
    GerarCTe(estado, CTeFixtures::CTeOSCompleto(ve300), CTeFixtures::Opcoes(ve300, moCTeOS));
}

void BM_LerCTe300(benchmark::State& estado)
{
    TCTe modelo = CTeFixtures::CTeCompleto(ve300);
    const QString xml = CTeFixtures::GerarAssinado(modelo, CTeFixtures::Opcoes(ve300));
    for (auto _ : estado) {
        TCTe lido;
        TCTeXmlReader leitor(lido);
        benchmark::DoNotOptimize(leitor.LerXml(xml));
    }
}

} // namespace

BENCHMARK(BM_GerarCTe300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GerarCTe400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GerarCTeOS300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LerCTe300)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
