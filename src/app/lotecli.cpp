/*
 * Runs a command's job over one document or many and turns the outcomes into one exit code. A
 * single file goes straight to the job with the caller's streams; several files, or a folder,
 * become a batch whose output paths are all settled before any job starts. Batch jobs write into
 * strings of their own, on the calling thread or on workers that share a counter and a locked
 * result table. Only the calling thread prints, in input order, so the report does not depend on
 * which document finishes first.
 */
#include "app/lotecli.h"

#include "app/cli.h"
#include "engine/common/engineerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <libxml/parser.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One planned document, fixed by planejar before the run and only read by the workers, so it needs
// no lock.
struct Documento {
    QString entrada;
    QString destino;
    // Set before the run when the document may not be written (its output
    // would fall on an input or on another document's output).
    QString recusa;
};

// Starts as a failure: a document refused in planning never runs its job and still counts as an
// error.
struct Resultado {
    int codigo = SaidaRecusada;
    QString saida;
    QString erros;
};

// One line: the text's lines joined, a file's name that LerEntradaXml puts
// in front of its reason dropped (the line names the file already).
QString umaLinha(const QString& texto, const QString& arquivo)
{
    // The prefix must match the native spelling of the path. For a.xml, "a.xml: motivo", a blank
    // line and "outro" become "motivo; outro".
    const QString prefixo = QDir::toNativeSeparators(arquivo) + QStringLiteral(": ");
    QStringList partes;
    for (QString linha : texto.split(u'\n')) {
        linha = linha.trimmed();
        if (linha.startsWith(prefixo))
            linha = linha.mid(prefixo.size()).trimmed();
        if (!linha.isEmpty())
            partes << linha;
    }
    return partes.join(QStringLiteral("; "));
}

// Canonical where the file or its folder exists, so two spellings of one
// path compare equal.
QString caminhoComparavel(const QString& caminho)
{
    // Only the folder is resolved and the file name is kept as given, so an output that does not
    // exist yet still gets a key. With folder b present, ./b/x.xml and b/x.xml compare equal.
    const QFileInfo info(caminho);
    const QString pasta = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (pasta.isEmpty() ? info.absolutePath() : pasta) + u'/' + info.fileName();
}

// Fills arquivos and tells whether this is a batch. A folder makes it one even when it holds a
// single file, so the meaning of -o does not change with the folder's contents.
bool lerEntradas(const QStringList& argumentos, QStringList& arquivos, bool& lote)
{
    lote = argumentos.size() > 1;
    for (const QString& arg : argumentos) {
        const QFileInfo info(arg);
        // A path that does not exist is also "not a folder": it stays in the list and the job
        // reports it.
        if (!info.isDir()) {
            arquivos << arg;
            continue;
        }
        lote = true;
        const QDir pasta(arg);
        // Takes the folder's own files, not those of sub-folders, sorted by name so the report
        // order is repeatable.
        for (const QString& nome : pasta.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
            arquivos << pasta.filePath(nome);
    }
    return !arquivos.isEmpty();
}

QString nomeDeSaida(const QString& entrada, SaidaLote saida)
{
    // Only the last extension is replaced: nota.v2.xml gives nota.v2.pdf.
    const QFileInfo info(entrada);
    return saida == SaidaLote::Pdf ? info.completeBaseName() + QStringLiteral(".pdf") : info.fileName();
}

// The output of each document, refused where it would overwrite an input
// or another document's output.
std::vector<Documento> planejar(const QStringList& arquivos, SaidaLote saida, const QString& pasta)
{
    // Every input is registered before the first output is planned, so an output that would fall
    // on a later input is caught too.
    QHash<QString, QString> entradas; // comparable path -> input
    for (const QString& e : arquivos)
        entradas.insert(caminhoComparavel(e), e);
    QHash<QString, QString> destinos; // comparable output path -> its input
    std::vector<Documento> documentos;
    for (const QString& e : arquivos) {
        Documento d{e, {}, {}};
        if (saida != SaidaLote::Nenhuma) {
            // With -o out, a/1.xml gets out/1.xml and b/1.xml is refused, as the first in input
            // order owns the name. Naming one file twice refuses the second in the same way.
            d.destino = QDir(pasta).filePath(nomeDeSaida(e, saida));
            const QString chave = caminhoComparavel(d.destino);
            const QString nativo = QDir::toNativeSeparators(d.destino);
            if (entradas.contains(chave))
                d.recusa = QStringLiteral("a saída %1 seria gravada sobre um arquivo de entrada; nada foi gravado. "
                                          "Informe em -o outra pasta.")
                               .arg(nativo);
            else if (destinos.contains(chave))
                d.recusa = QStringLiteral("%1 já é a saída de %2, deste mesmo lote; nada foi gravado. Processe os "
                                          "arquivos de mesmo nome em chamadas separadas.")
                               .arg(nativo, QDir::toNativeSeparators(destinos.value(chave)));
            else
                destinos.insert(chave, e);
        }
        // Refused documents stay in the list, so they keep their place in the report and in the
        // totals.
        documentos.push_back(d);
    }
    return documentos;
}

Resultado executarUm(const TrabalhoDocumento& trabalho, const Documento& d)
{
    Resultado r;
    if (!d.recusa.isEmpty()) {
        r.erros = d.recusa;
        return r;
    }
    QTextStream saida(&r.saida);
    QTextStream erros(&r.erros);
    // A failure a command lets escape ends its document, not the batch.
    try {
        // An exception leaving a worker thread's function would end the whole program, so it
        // becomes this document's refusal here. Text written before the failure stays in r.
        r.codigo = trabalho(d.entrada, d.destino, saida, erros);
    } catch (const EngineError& e) {
        r.codigo = Recusado(erros, e);
    } catch (const std::exception& e) {
        r.codigo = Recusado(erros, QString::fromLocal8Bit(e.what()));
    }
    saida.flush();
    erros.flush();
    return r;
}

void relatar(const Documento& d, const Resultado& r, QTextStream& saida, QTextStream& erros)
{
    const QString arquivo = QDir::toNativeSeparators(d.entrada);
    if (r.codigo != SaidaOk) {
        // Errors come first and normal output after, so whatever the job managed to say lands in
        // the single ERRO line.
        const QString motivo = umaLinha(r.erros + u'\n' + r.saida, d.entrada);
        saida << "ERRO " << arquivo << ": "
              << (motivo.isEmpty() ? QStringLiteral("falhou sem motivo informado.") : motivo) << "\n";
    } else {
        QString resumo = umaLinha(r.saida, d.entrada);
        // A job that wrote a file without saying so still gets its path in the OK line.
        if (resumo.isEmpty() && !d.destino.isEmpty())
            resumo = QStringLiteral("Arquivo: ") + QDir::toNativeSeparators(d.destino);
        saida << "OK " << arquivo << (resumo.isEmpty() ? QString() : u' ' + resumo) << "\n";
        // Warnings of a document that went through: beside it, not in its line.
        for (const QString& linha : r.erros.split(u'\n', Qt::SkipEmptyParts))
            erros << arquivo << ": " << linha << "\n";
    }
    saida.flush();
    erros.flush();
}

// Workers take the next document in turn; the results are reported in
// input order as soon as each one's predecessors are.
int executarLote(const std::vector<Documento>& documentos, const LoteCli& lote, QTextStream& saida,
                 QTextStream& erros)
{
    const int total = static_cast<int>(documentos.size());
    // Never more workers than documents and never fewer than one: 8 allowed with 3 documents gives
    // 3, and a setting of 0 gives 1.
    const int paralelos = std::max(1, std::min(lote.paralelos, total));
    std::vector<Resultado> resultados(documentos.size());
    std::vector<char> prontos(documentos.size(), 0);
    std::mutex trava;
    std::condition_variable pronto;
    // The increment returns the old value atomically, so each index is claimed by one worker;
    // those past total just end the loop.
    std::atomic<int> proximo{0};
    const auto trabalhar = [&] {
        // Each worker has a job of its own, so a job may keep state between documents, but
        // novoTrabalho itself must bear being called from several threads at once.
        const TrabalhoDocumento trabalho = lote.novoTrabalho();
        for (int i = proximo++; i < total; i = proximo++) {
            Resultado r = executarUm(trabalho, documentos[static_cast<size_t>(i)]);
            // Locked only after the job is done, so documents are processed in parallel and just
            // the hand-over is serialised.
            std::lock_guard guarda(trava);
            resultados[static_cast<size_t>(i)] = std::move(r);
            prontos[static_cast<size_t>(i)] = 1;
            pronto.notify_one();
        }
    };
    // Changed only on the calling thread, through relatarProximo, so it needs no lock.
    int comErro = 0;
    const auto relatarProximo = [&](int i, const Resultado& r) {
        if (r.codigo != SaidaOk)
            ++comErro;
        relatar(documentos[static_cast<size_t>(i)], r, saida, erros);
    };
    if (paralelos == 1) {
        const TrabalhoDocumento trabalho = lote.novoTrabalho();
        for (int i = 0; i < total; ++i)
            relatarProximo(i, executarUm(trabalho, documentos[static_cast<size_t>(i)]));
    } else {
        // What the workers would otherwise set up lazily, racing: libxml2's
        // globals and the program's folder (where the schemas are).
        xmlInitParser();
        QCoreApplication::applicationDirPath();
        std::vector<std::thread> trabalhadores;
        for (int t = 0; t < paralelos; ++t)
            trabalhadores.emplace_back(trabalhar);
        for (int i = 0; i < total; ++i) {
            Resultado r;
            {
                std::unique_lock espera(trava);
                // The condition covers a notice sent before this wait began and one meant for
                // another document: if 2 finishes before 0, its result waits in the table until 0
                // and 1 are reported.
                pronto.wait(espera, [&] { return prontos[static_cast<size_t>(i)] != 0; });
                r = std::move(resultados[static_cast<size_t>(i)]);
            }
            relatarProximo(i, r);
        }
        // The workers hold references to this function's locals and must end before it returns.
        for (std::thread& t : trabalhadores)
            t.join();
    }
    saida << (total == 1 ? QStringLiteral("1 documento") : QStringLiteral("%1 documentos").arg(total)) << ": "
          << (total - comErro) << " ok, " << comErro << " com erro\n";
    return comErro == 0 ? SaidaOk : SaidaRecusada;
}

} // namespace

int ParalelosPadrao()
{
    // Every document parsed or freed takes libxml2's one dictionary lock:
    // past eight workers they wait on it more than they work (validar of
    // 1,000 CT-e: 0.18 s with 8, 0.75 s with 15 on a 15-core machine).
    constexpr int Maximo = 8;
    // A 4-thread machine gets 4 workers, a 15-thread one 8.
    return std::clamp(QThread::idealThreadCount(), 1, Maximo);
}

QString UsoLote(bool comSaida)
{
    QString uso = QStringLiteral("Vários arquivos ou pastas (os *.xml de cada uma) podem ser informados: uma linha "
                                 "OK ou ERRO por documento e o resumo;\nestado 1 quando algum documento falhou.");
    if (comSaida)
        uso += QStringLiteral(" Com mais de um documento, -o é a pasta onde cada resultado é gravado.");
    return uso + u'\n';
}

int ExecutarDocumentos(const ArgumentosCli& a, const LoteCli& lote, QTextStream& saida, QTextStream& erros)
{
    QStringList arquivos;
    bool emLote = false;
    if (!lerEntradas(a.argumentos(), arquivos, emLote))
        return Recusado(erros, QStringLiteral("Nenhum arquivo .xml em %1: nada foi processado.")
                                   .arg(QDir::toNativeSeparators(a.argumentos().join(QStringLiteral(", ")))));
    const QString pastaSaida = a.valor(QStringLiteral("-o"));
    // For a single file -o is passed on as the output file itself, and the job's own text and code
    // are the answer, with no OK line or summary; antesDoLote is not called.
    if (!emLote)
        return lote.novoTrabalho()(arquivos.first(), pastaSaida, saida, erros);
    if (lote.saida != SaidaLote::Nenhuma) {
        if (pastaSaida.trimmed().isEmpty())
            return UsoIncorreto(erros, QStringLiteral("Com mais de um documento, informe com -o PASTA a pasta onde os "
                                                      "resultados são gravados."));
        const QFileInfo info(pastaSaida);
        if (info.exists() && !info.isDir())
            return UsoIncorreto(erros, QStringLiteral("%1 não é uma pasta: com mais de um documento, -o é a pasta "
                                                      "onde cada resultado é gravado.")
                                           .arg(QDir::toNativeSeparators(pastaSaida)));
        // Succeeds when the folder already exists. It must come before planejar, because
        // caminhoComparavel can resolve only a folder that exists, and the overwrite checks rely
        // on that.
        if (!QDir().mkpath(pastaSaida))
            return Recusado(erros, QStringLiteral("Não foi possível criar a pasta de saída %1: verifique o caminho "
                                                  "e as permissões.")
                                       .arg(QDir::toNativeSeparators(pastaSaida)));
    }
    // Optional step run once, before any document; returning false ends the batch, and the reason
    // is its own to write to erros.
    if (lote.antesDoLote && !lote.antesDoLote(erros))
        return SaidaRecusada;
    return executarLote(planejar(arquivos, lote.saida, pastaSaida), lote, saida, erros);
}
