// A thousand CT-e signed and validated as an ERP does it with obrantel-cli:
// in one call each (`assinar` of the folder into a folder, then `validar`
// of that folder) against one command per document (`assinar` then
// `validar` of each file). Goal: the single calls at least 10 times faster.
// The single calls are also held to two cores and to one (taskset), which
// shows what the workers add. Every run must succeed on every document.
//
//   bench_lote_cli [documents [folder]]   (default 1000; the documents and
//   the results are left in the folder when one is given)

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/pastasteste.h"

#include "common/arquivoduravel.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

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

using Relogio = std::chrono::steady_clock;

double ms(Relogio::time_point desde)
{
    return std::chrono::duration<double, std::milli>(Relogio::now() - desde).count();
}

// One whole command, its output to /dev/null; exits when it fails, since a
// failing run would be timed doing something else.
void executar(const std::vector<std::string>& argumentos)
{
    std::vector<char*> argv;
    for (const std::string& a : argumentos)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int estado = -1;
    const int r = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    if (r == 0)
        waitpid(pid, &estado, 0);
    posix_spawn_file_actions_destroy(&acoes);
    if (r != 0 || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
        std::string linha;
        for (const std::string& a : argumentos)
            linha += a + ' ';
        std::fprintf(stderr, "falhou (estado %d): %s\n", estado, linha.c_str());
        std::exit(1);
    }
}

QString cteParaAssinar(int numero)
{
    return CTeFixtures::XmlParaAssinar(ve300, numero);
}

} // namespace

int main(int argc, char* argv[])
{
    const int total = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir temporaria;
    const QString pasta = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporaria.path();
    const CertificadosTeste c = GerarCertificadosTeste(pasta);
    if (!c.erro.isEmpty()) {
        std::fprintf(stderr, "certificados de teste: %s\n", qPrintable(c.erro));
        return 1;
    }
    const QString entrada = pasta + QStringLiteral("/entrada");
    for (const char* sub : {"/entrada", "/um-a-um"})
        QDir().mkpath(pasta + QLatin1String(sub));
    std::vector<std::string> nomes;
    for (int n = 1; n <= total; ++n) {
        const QString nome = QStringLiteral("cte-%1.xml").arg(n, 6, 10, QChar(u'0'));
        QString erro;
        if (!ArquivoDuravel::Gravar(entrada + u'/' + nome, cteParaAssinar(n).toUtf8(), erro)) {
            std::fprintf(stderr, "%s\n", qPrintable(erro));
            return 1;
        }
        nomes.push_back(nome.toStdString());
    }

    const std::string cli = PastasTeste::Bin().toStdString() + "/obrantel-cli";
    const std::string raiz = pasta.toStdString();
    const std::vector<std::string> assinar = {cli, "assinar", "--pfx", c.a1.toStdString(), "--senha-arquivo",
                                              c.arquivoSenha.toStdString()};
    const auto lote = [&](const std::vector<std::string>& antes, const std::string& saida) {
        const auto inicio = Relogio::now();
        std::vector<std::string> a = antes;
        a.insert(a.end(), assinar.begin(), assinar.end());
        a.insert(a.end(), {raiz + "/entrada", "-o", raiz + saida});
        executar(a);
        a = antes;
        a.insert(a.end(), {cli, "validar", raiz + saida});
        executar(a);
        return ms(inicio);
    };

    executar({cli, "versao"}); // warm the page cache
    const double emLote = lote({}, "/lote");
    // The same calls held to two cores and to one (taskset; the workers
    // follow the cores the process may use).
    const std::string taskset = QStandardPaths::findExecutable(QStringLiteral("taskset")).toStdString();
    const double doisNucleos = taskset.empty() ? -1 : lote({taskset, "-c", "0,1"}, "/lote-2-nucleos");
    const double umNucleo = taskset.empty() ? -1 : lote({taskset, "-c", "0"}, "/lote-1-nucleo");

    const auto inicio = Relogio::now();
    for (const std::string& nome : nomes) {
        std::vector<std::string> a = assinar;
        a.insert(a.end(), {raiz + "/entrada/" + nome, "-o", raiz + "/um-a-um/" + nome});
        executar(a);
        executar({cli, "validar", raiz + "/um-a-um/" + nome});
    }
    const double umAUm = ms(inicio);

    const auto linha = [total](const char* nome, double tempo) {
        if (tempo >= 0)
            std::printf("%-52s %9.0f ms  %6.2f ms/documento\n", nome, tempo, tempo / total);
    };
    std::printf("%d CT-e assinados e validados; %d núcleos disponíveis\n", total, QThread::idealThreadCount());
    linha("uma chamada de cada (assinar PASTA, validar PASTA)", emLote);
    linha("  o mesmo em dois núcleos (taskset -c 0,1)", doisNucleos);
    linha("  o mesmo em um núcleo (taskset -c 0)", umNucleo);
    linha("um comando por documento (assinar, validar)", umAUm);
    std::printf("uma chamada de cada: %.1f vezes mais rápido (meta: 10)", umAUm / emLote);
    if (doisNucleos >= 0)
        std::printf("; em dois núcleos, %.1f vezes", umAUm / doisNucleos);
    std::printf("\n");
    return 0;
}
