// One MDF-e through the engine, stage by stage: built, signed, validated,
// compressed, and the whole synchronous send with the answer replayed (all
// of it our own code) or answered by sefaz-sim on loopback.

#include "bench/simuladorbench.h"
#include "tests/engine_mdfe/mdfefixtures.h"

#include "engine/common/compactacao.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/mdfe/mdfewebservices.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

struct Ambiente : SimuladorBench {
    void preparar(TMDFeEngine& motor) const
    {
        auto& c = motor.Configuracoes();
        c.Geral().setSSLLib(libWinCrypt);
        c.Geral().setSalvar(false);
        c.Arquivos().setSalvar(false);
        c.Arquivos().setIniServicos(Arquivo(QStringLiteral("MDFeServicos.ini")));
        c.Arquivos().setPathSchemas(QStringLiteral(OBRANTEL_SCHEMAS_DIR "/SchemasMDFe"));
        c.WebServices().setUF(QStringLiteral("SP"));
        c.WebServices().setArquivoCA(Arquivo(QStringLiteral("ca.pem")));
        c.Certificados().setArquivoPFX(certificados.a1);
        c.Certificados().setSenha(certificados.senha);
    }
};

Ambiente* ambiente = nullptr;
// The benchmark functions run several times: every sent manifest takes a new number.
int proximoNumero = 1000;

// A manifest of the fixture with a number of its own: each send is a new document.
Manifesto& novoManifesto(TMDFeEngine& motor, int numero)
{
    motor.Manifestos().Clear();
    Manifesto& item = motor.Manifestos().Add();
    item.MDFe() = MDFeFixtures::MDFeCompleto();
    item.MDFe().ide.nMDF = numero;
    item.MDFe().ide.dhEmi = QDateTime::currentDateTime();
    return item;
}

void BM_Gerar(benchmark::State& state)
{
    TMDFeEngine motor;
    ambiente->preparar(motor);
    Manifesto& item = novoManifesto(motor, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(item.GerarXML());
}
BENCHMARK(BM_Gerar)->Unit(benchmark::kMicrosecond);

void BM_Assinar(benchmark::State& state)
{
    TMDFeEngine motor;
    ambiente->preparar(motor);
    Manifesto& item = novoManifesto(motor, 1);
    const QString xml = item.GerarXML();
    for (auto _ : state)
        benchmark::DoNotOptimize(motor.SSL().Assinar(xml, QStringLiteral("MDFe"), QStringLiteral("infMDFe")));
}
BENCHMARK(BM_Assinar)->Unit(benchmark::kMicrosecond);

void BM_Validar(benchmark::State& state)
{
    TMDFeEngine motor;
    ambiente->preparar(motor);
    Manifesto& item = novoManifesto(motor, 1);
    item.Assinar();
    for (auto _ : state)
        item.Validar();
}
BENCHMARK(BM_Validar)->Unit(benchmark::kMicrosecond);

void BM_Compactar(benchmark::State& state)
{
    TMDFeEngine motor;
    ambiente->preparar(motor);
    Manifesto& item = novoManifesto(motor, 1);
    item.Assinar();
    for (auto _ : state)
        benchmark::DoNotOptimize(Compactacao::GzipBase64(item.XMLAssinado()));
}
BENCHMARK(BM_Compactar)->Unit(benchmark::kMicrosecond);

// Enviar from the model to the processed manifest, the authority's answer
// replayed: build, sign, validate, compress, envelope and answer handling.
void BM_EnviarSemRede(benchmark::State& state)
{
    TMDFeEngine motor;
    ambiente->preparar(motor);
    novoManifesto(motor, ++proximoNumero);
    motor.Enviar(1);
    const QString resposta = motor.WebServices().Enviar().UltimaResposta().troca.RetornoWS;
    motor.OnTransmit = [resposta](const QString&, const QString&, const QString&, const QString&, QString& r,
                                  int& http, int& interno) {
        r = resposta;
        http = 200;
        interno = 0;
    };
    const TMDFe modelo = motor.Manifestos().Items(0).MDFe();
    for (auto _ : state) {
        motor.Manifestos().Clear();
        TMDFe& mdfe = motor.Manifestos().Add().MDFe();
        mdfe = modelo;
        mdfe.procMDFe = {};
        if (!motor.Enviar(1) || !motor.Manifestos().Items(0).Confirmado())
            state.SkipWithError("manifesto não autorizado");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnviarSemRede)->Unit(benchmark::kMillisecond);

void BM_EnviarNoSimulador(benchmark::State& state)
{
    TMDFeEngine motor;
    ambiente->preparar(motor);
    for (auto _ : state) {
        Manifesto& item = novoManifesto(motor, ++proximoNumero);
        if (!motor.Enviar(1) || !item.Confirmado())
            state.SkipWithError("manifesto não autorizado");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnviarNoSimulador)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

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
