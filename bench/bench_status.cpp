// Service-status queries of the CT-e engine against sefaz-sim on loopback,
// each with its own connection and TLS handshake (as the engine makes them),
// and the same query with the transport replaced by a canned answer: the
// ratio of the two is the share of the time spent in our own code.

#include "bench/simuladorbench.h"

#include "engine/cte/cteengine.h"
#include "engine/cte/ctewebservices.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

struct Ambiente : SimuladorBench {
    void preparar(TCTeEngine& motor) const
    {
        auto& c = motor.Configuracoes();
        c.Geral().setSSLLib(libWinCrypt);
        c.Geral().setVersaoDF(ve300);
        c.Geral().setSalvar(false);
        c.Arquivos().setIniServicos(Arquivo(QStringLiteral("CTeServicos.ini")));
        c.Arquivos().setPathSchemas(QStringLiteral(OBRANTEL_SCHEMAS_DIR "/SchemasCTe"));
        c.WebServices().setUF(QStringLiteral("SP"));
        c.WebServices().setArquivoCA(Arquivo(QStringLiteral("ca.pem")));
        c.Certificados().setArquivoPFX(certificados.a1);
        c.Certificados().setSenha(certificados.senha);
    }
};

Ambiente* ambiente = nullptr;

void BM_StatusNoSimulador(benchmark::State& state)
{
    TCTeEngine motor;
    ambiente->preparar(motor);
    auto& status = motor.WebServices().StatusServico();
    for (auto _ : state) {
        const RespostaStatusServico resposta = status.Executar();
        if (!resposta.ok || resposta.cStat != 107)
            state.SkipWithError("status diferente de 107");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusNoSimulador)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_StatusSemRede(benchmark::State& state)
{
    TCTeEngine motor;
    ambiente->preparar(motor);
    // One real answer, replayed: everything but the network and TLS.
    auto& status = motor.WebServices().StatusServico();
    const QString resposta = status.Executar().troca.RetornoWS;
    motor.OnTransmit = [resposta](const QString&, const QString&, const QString&, const QString&, QString& r,
                                  int& http, int& interno) {
        r = resposta;
        http = 200;
        interno = 0;
    };
    for (auto _ : state)
        if (!status.Executar().ok)
            state.SkipWithError("status recusado");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusSemRede)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Ambiente amb;
    ambiente = &amb;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
