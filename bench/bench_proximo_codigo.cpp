// Next code of a large table: TDM::BuscaUltimoCodigo against an embedded
// database holding N rows, over the whole table (MDFE_NEW) and over the lines
// of one document (CTE_NOTAS filtered by company and CT-e). The time should
// stay flat as N grows, because MAX is read from a descending index.

#include "data/conexaobanco.h"
#include "data/criacaobanco.h"
#include "data/dm.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct BancoCheio
{
    QTemporaryDir pasta;
    std::unique_ptr<TDM> dm;
};

void executa(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s", qPrintable(q.lastError().text()));
}

// One database per size, filled once: N manifests over three companies and N
// CT-e lines, ten per CT-e, over two companies.
TDM& banco(int linhas)
{
    static std::map<int, std::unique_ptr<BancoCheio>> bancos;
    auto& b = bancos[linhas];
    if (!b) {
        b = std::make_unique<BancoCheio>();
        ConexaoBanco c;
        c.caminhoBanco = b->pasta.filePath("bench.fdb");
        CriacaoBanco::criaBanco(c, false);
        b->dm = std::make_unique<TDM>(b->pasta.path());
        b->dm->abreConexoes(c);
        executa(b->dm->Conec(), QStringLiteral(
            "execute block as declare i integer = 1; begin "
            "while (i <= %1) do begin "
            "insert into MDFE_NEW (CODIGO, COD_EMP, MODULO) values (:i, mod(:i, 3) + 1, 1); "
            "insert into CTE_NOTAS (COD_CTE, COD_EMP, ORDEM, NF_TIPO) values ((:i - 1) / 10 + 1, mod((:i - 1) / 10, 2) + 1, mod(:i - 1, 10) + 1, mod(:i, 3)); "
            "i = i + 1; end end").arg(linhas));
        executa(b->dm->Conec(), "set statistics index IDX_MDFE_NEW_PROX");
        executa(b->dm->Conec(), "set statistics index IDX_CTE_NOTAS_PROX");
    }
    return *b->dm;
}

void proximoCodigoDaTabela(benchmark::State& state)
{
    TDM& dm = banco(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.BuscaUltimoCodigo("MDFE_NEW", "CODIGO"));
    if (dm.BuscaUltimoCodigo("MDFE_NEW", "CODIGO") != state.range(0) + 1)
        state.SkipWithError("próximo código errado");
}

void proximaOrdemDoDocumento(benchmark::State& state)
{
    TDM& dm = banco(int(state.range(0)));
    const int cte = int(state.range(0) / 20); // a CT-e in the middle of the table
    const int empresa = (cte - 1) % 2 + 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.BuscaUltimoCodigo("CTE_NOTAS", "ORDEM", "COD_EMP", empresa, "COD_CTE", cte));
    if (dm.BuscaUltimoCodigo("CTE_NOTAS", "ORDEM", "COD_EMP", empresa, "COD_CTE", cte) != 11)
        state.SkipWithError("próxima ORDEM errada");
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
