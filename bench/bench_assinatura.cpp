// Signing a full CT-e 3.00 (RSA-SHA1, 2048-bit test key), checking that
// signature, and validating the signed document against the published
// schemas (document only, and document plus modal). Schemas are parsed once
// (cache), as in a run of the program.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"

#include "engine/common/assinaturaxml.h"
#include "engine/common/certificado.h"
#include "engine/common/validacaoschema.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Ambiente {
    QTemporaryDir dir;
    std::unique_ptr<TCertificado> certificado;
    QString cte;
    QString assinado;

    Ambiente()
    {
        const CertificadosTeste c = GerarCertificadosTeste(dir.path());
        QFile pfx(c.a1);
        if (!c.erro.isEmpty() || !pfx.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "certificados de teste: %s\n", qPrintable(c.erro));
            std::exit(1);
        }
        certificado = TCertificado::AbrirPFX(pfx.readAll(), c.senha);
        cte = CTeFixtures::XmlParaAssinar(ve300);
        assinado = AssinaturaXml::Assinar(cte, QStringLiteral("CTe"), QStringLiteral("infCte"), *certificado);
    }
};

Ambiente& ambiente()
{
    static Ambiente a;
    return a;
}

const QString PastaCTe = QStringLiteral(OBRANTEL_SCHEMAS_DIR "/SchemasCTe");

void BM_AssinarCTe(benchmark::State& estado)
{
    Ambiente& a = ambiente();
    for (auto _ : estado) {
        QString s = AssinaturaXml::Assinar(a.cte, QStringLiteral("CTe"), QStringLiteral("infCte"), *a.certificado);
        benchmark::DoNotOptimize(s);
    }
    estado.counters["caracteres"] = static_cast<double>(a.assinado.size());
}

// One RSA-2048 signature with the same key, in the same process: the yardstick
// the signing goal is measured against (as `openssl speed rsa2048`, without
// the noise of another process on a shared machine).
void BM_AssinaturaRSA(benchmark::State& estado)
{
    Ambiente& a = ambiente();
    const QByteArray dados(600, 'x'); // about the size of a SignedInfo
    for (auto _ : estado) {
        QByteArray s = a.certificado->Assinar(dados, dgstSHA1);
        benchmark::DoNotOptimize(s);
    }
}

void BM_VerificarAssinaturaCTe(benchmark::State& estado)
{
    Ambiente& a = ambiente();
    QString erro;
    for (auto _ : estado) {
        bool ok = AssinaturaXml::Verificar(a.assinado, QStringLiteral("infCte"), erro);
        benchmark::DoNotOptimize(ok);
    }
}

void BM_ValidarCTe(benchmark::State& estado)
{
    Ambiente& a = ambiente();
    const QString schema = PastaCTe + QStringLiteral("/cte_v3.00.xsd");
    QString erro;
    if (!ValidacaoSchema::Validar(a.assinado, schema, erro))
        estado.SkipWithError(qPrintable(erro));
    for (auto _ : estado) {
        bool ok = ValidacaoSchema::Validar(a.assinado, schema, erro);
        benchmark::DoNotOptimize(ok);
    }
}

void BM_ValidarCTeComModal(benchmark::State& estado)
{
    Ambiente& a = ambiente();
    QString erro;
    if (!ValidacaoSchema::ValidarPorRaiz(a.assinado, PastaCTe, erro))
        estado.SkipWithError(qPrintable(erro));
    for (auto _ : estado) {
        bool ok = ValidacaoSchema::ValidarPorRaiz(a.assinado, PastaCTe, erro);
        benchmark::DoNotOptimize(ok);
    }
}

} // namespace

BENCHMARK(BM_AssinarCTe);
BENCHMARK(BM_AssinaturaRSA);
BENCHMARK(BM_VerificarAssinaturaCTe);
BENCHMARK(BM_ValidarCTe);
BENCHMARK(BM_ValidarCTeComModal);
BENCHMARK_MAIN();
