// Whole obrantel-cli commands as an ERP runs them, one process each:
// `versao` (start-up alone) and `validar` of one signed CT-e, against
// `xmllint --noout --schema` of the same document (goal: no slower).
// `validar` checks the document and its road modal, two schemas; xmllint
// takes one, so it is timed on the document alone and, as the same work, on
// the document and then the modal element (two runs).
// obrantel-cli-completo, which links every library, is run beside them: it
// starts as the single program did before the light one. Runs are
// interleaved so the machine's drift falls on all of them alike; the
// minimum and the median of each are printed.
//
//   bench_inicio_cli [runs [folder]]   (default 200 runs; the signed CT-e
//   and the test certificates are left in the folder when one is given)

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/pastasteste.h"

#include "common/arquivoduravel.h"
#include "engine/common/assinaturaxml.h"
#include "engine/common/certificado.h"
#include "engine/common/validacaoschema.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

struct Medida {
    const char* nome;
    std::vector<std::string> argumentos;
    std::vector<double> ms;
};

// Wall time of one run, output to /dev/null; exits when the run fails,
// since a failing command would be timed doing something else.
double executar(const Medida& m)
{
    std::vector<char*> argv;
    for (const std::string& a : m.argumentos)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    const auto inicio = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int estado = -1;
    const int r = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    if (r == 0)
        waitpid(pid, &estado, 0);
    const auto fim = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&acoes);
    if (r != 0 || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
        std::fprintf(stderr, "%s falhou (estado %d)\n", m.nome, estado);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(fim - inicio).count();
}

bool gravar(const QString& arquivo, const QString& texto)
{
    QString erro;
    if (!ArquivoDuravel::Gravar(arquivo, texto.toUtf8(), erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return false;
    }
    return true;
}

// The full CT-e of the writer tests, signed by the test certificate, and its
// modal element as `validar` checks it.
bool gravarCTeAssinado(const QString& pasta, const QString& arquivo, const QString& modal)
{
    const CertificadosTeste c = GerarCertificadosTeste(pasta);
    QFile pfx(c.a1);
    if (!c.erro.isEmpty() || !pfx.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "certificados de teste: %s\n", qPrintable(c.erro));
        return false;
    }
    const auto certificado = TCertificado::AbrirPFX(pfx.readAll(), c.senha);
    const QString assinado = AssinaturaXml::Assinar(CTeFixtures::XmlParaAssinar(ve300), QStringLiteral("CTe"), QStringLiteral("infCte"), *certificado);
    QString nome;
    QString versao;
    return gravar(arquivo, assinado)
        && gravar(modal, ValidacaoSchema::ExtrairFilho(assinado, QStringLiteral("infModal"), QStringLiteral("versaoModal"),
                                                       nome, versao));
}

} // namespace

int main(int argc, char* argv[])
{
    const int execucoes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    QTemporaryDir temporaria;
    const QString pasta = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporaria.path();
    const QString cte = pasta + QStringLiteral("/cte.xml");
    const QString rodo = pasta + QStringLiteral("/rodo.xml");
    if (!temporaria.isValid() || !gravarCTeAssinado(pasta, cte, rodo))
        return 1;
    const std::string bin = PastasTeste::Bin().toStdString();
    const std::string leve = bin + "/obrantel-cli";
    const std::string completo = bin + "/obrantel-cli-completo";
    const std::string doc = cte.toStdString();
    const std::string schemas = PastasTeste::Schemas().toStdString() + "/SchemasCTe/";

    std::vector<Medida> medidas = {
        {"obrantel-cli versao", {leve, "versao"}, {}},
        {"obrantel-cli-completo versao", {completo, "versao"}, {}},
        {"obrantel-cli validar (documento e modal)", {leve, "validar", doc}, {}},
        {"obrantel-cli-completo validar", {completo, "validar", doc}, {}},
        {"xmllint --noout --schema cte_v3.00.xsd", {"xmllint", "--noout", "--schema", schemas + "cte_v3.00.xsd", doc}, {}},
        {"xmllint --noout --schema cteModalRodoviario", {"xmllint", "--noout", "--schema",
             schemas + "cteModalRodoviario_v3.00.xsd", rodo.toStdString()}, {}},
    };
    for (Medida& m : medidas) // warm the page cache
        executar(m);
    for (int i = 0; i < execucoes; ++i)
        for (Medida& m : medidas)
            m.ms.push_back(executar(m));

    std::printf("%d execuções de cada, intercaladas\n%-44s %9s %9s\n", execucoes, "comando", "mínimo", "mediana");
    const auto linha = [](const char* nome, const std::vector<double>& ms) {
        std::printf("%-44s %6.1f ms %6.1f ms\n", nome, ms.front(), ms[ms.size() / 2]);
    };
    std::vector<double> xmllintDuas; // document then modal, run by run
    for (int i = 0; i < execucoes; ++i)
        xmllintDuas.push_back(medidas[4].ms[i] + medidas[5].ms[i]);
    for (Medida& m : medidas) {
        std::sort(m.ms.begin(), m.ms.end());
        linha(m.nome, m.ms);
    }
    std::sort(xmllintDuas.begin(), xmllintDuas.end());
    linha("xmllint documento + xmllint modal", xmllintDuas);
    return 0;
}
