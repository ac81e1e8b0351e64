// The MDF-e editor's list on a large table: 100,000 manifests of one company
// (and 20,000 of another), each with a vehicle. Measures the first page of
// the list (the query the window runs when it opens) and the whole window
// opening and showing that page. Goal: under 300 ms for the first page.

#include "bench/bancobench.h"
#include "data/sessao.h"
#include "mdfe/frmcadmdfe.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Fills the database on the first call only. Google Benchmark calls each function several times,
// and the later calls reuse the same rows.
TDM& banco()
{
    static std::unique_ptr<BancoBench> b;
    if (!b) {
        b = std::make_unique<BancoBench>();
        b->executa(QStringLiteral(
            "execute block as declare i integer = 1; begin "
            "while (i <= 50) do begin "
            "insert into VEICULOS (COD, COD_EMP, PLACA, TIPO_VEICULO, UF_LICENCIADO) values (:i, 1, 'ABC' || :i, 0, 'SP'); "
            "i = i + 1; end end"));
        // Codes 1 to 100000 go to company 1 and the rest to company 2. mod(:i, 50) + 1 stays
        // within the 50 vehicles inserted above: code 100000 gets vehicle 1, code 49 gets vehicle
        // 50.
        b->executa(QStringLiteral(
            "execute block as declare i integer = 1; begin "
            "while (i <= 120000) do begin "
            "insert into MDFE_NEW (CODIGO, COD_EMP, SERIE, NUMERO, MODELO, MODULO, STATUS_GERAL, UF_INI, UF_FIM, "
            "COD_VEIC, CARGA_VALOR, DH_EMI, RET_CHAVE) values (:i, iif(:i <= 100000, 1, 2), 1, :i, 58, 1, mod(:i, 5), "
            "'SP', 'PR', mod(:i, 50) + 1, 1000.5, current_timestamp, lpad(:i, 44, '3')); "
            "i = i + 1; end end"));
        // Firebird does not refresh index selectivity on insert, so without this the optimizer
        // would plan with figures from the empty table.
        b->executa(QStringLiteral("set statistics index IDX_MDFE_NEW_EMP"));
        DM = b->dm.get();
        iEmp = 1;
        iCodUsu = 1;
    }
    return *b->dm;
}

void primeiraPaginaDaLista(benchmark::State& state)
{
    // Called for its side effects: the list is given no connection, and the fill stays outside the
    // timed loop.
    banco();
    ListaMDFe lista;
    for (auto _ : state) {
        lista.filtra(QStringLiteral("CODIGO"), {});
        benchmark::DoNotOptimize(lista.rowCount());
    }
    // Newest first within company 1 gives 100000; 120000 would mean company 2's rows leaked in,
    // and 1 an ascending order.
    if (lista.rowCount() != ListaMDFe::TamanhoPagina || lista.linha(0).value("NUMERO").toInt() != 100000)
        state.SkipWithError("primeira página errada");
}

void janelaAbertaComALista(benchmark::State& state)
{
    TDM& dm = banco();
    for (auto _ : state) {
        auto* janela = new TfrmCadMDFe(dm);
        janela->resize(1200, 800);
        janela->show();
        // show() only queues the painting; this runs it inside the timed part.
        QApplication::processEvents();
        benchmark::DoNotOptimize(janela->grdMDFe->model()->rowCount());
        state.PauseTiming();
        // On the heap so that destruction falls in the pause.
        delete janela;
        state.ResumeTiming();
    }
}

void paginaSeguinte(benchmark::State& state)
{
    banco();
    ListaMDFe lista;
    lista.filtra(QStringLiteral("CODIGO"), {});
    for (auto _ : state) {
        // When the pages run out, the list goes back to the first one, untimed.
        if (!lista.canFetchMore({})) {
            state.PauseTiming();
            lista.filtra(QStringLiteral("CODIGO"), {});
            state.ResumeTiming();
        }
        lista.fetchMore({});
    }
}

} // namespace

BENCHMARK(primeiraPaginaDaLista)->Unit(benchmark::kMillisecond);
BENCHMARK(janelaAbertaComALista)->Unit(benchmark::kMillisecond);
BENCHMARK(paginaSeguinte)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv)
{
    // Must precede QApplication, whose constructor loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
