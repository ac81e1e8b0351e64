// obrantel-cli monitorar. Every job runs the same commands a user runs
// (enviar, consultar, cancelar, encerrar, imprimir), each with its own folder
// processando/<nome>.d as --pasta, so what the engine filed for a job before a
// stop or a crash tells whether the job's document may have left.

#include "app/climonitor.h"

#include "app/cli.h"
#include "app/documentoscli.h"
#include "common/arquivoduravel.h"
#include "common/xmlseguro.h"
#include "engine/common/certificado.h"
#include "engine/common/chavedfe.h"
#include "engine/common/dfetipos.h"
#include "engine/common/engineerror.h"
#include "engine/common/respostaperdida.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <system_error>

// Turns a folder into a queue. Files that look unchanged in two scans of entrada are renamed into
// processando, run through the ordinary commands inside this process, and answered with a JSON
// file in saida. The main loop owns the scanner, the Monitor and the retry times; what must
// survive a crash is on disk. A file in processando is a job still owed an answer, and its ".d"
// folder shows that an earlier attempt began. Preparar has to run before any job, and g_parar is
// polled between jobs.
bool VigiaEntrada::Ignorado(const QString& nome)
{
    // Lets a writer hide an unfinished file: "a.xml.part" is skipped, and after its rename to
    // "a.xml" it counts as a new name that still needs two scans.
    return nome.startsWith(u'.') || nome.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive)
        || nome.endsWith(QLatin1String(".part"), Qt::CaseInsensitive);
}

// A file is complete when size and modification time equal those of the previous scan. Seen at 10
// KB, then at 14 KB, then at 14 KB again, it is returned by the third scan. The first scan of a
// new object therefore returns nothing.
QStringList VigiaEntrada::Varrer()
{
    QStringList estaveis;
    QHash<QString, Visto> agora;
    const QFileInfoList arquivos = QDir(m_pasta).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& info : arquivos) {
        const QString nome = info.fileName();
        if (Ignorado(nome))
            continue;
        const Visto visto { info.size(), info.lastModified() };
        const auto anterior = m_vistos.constFind(nome);
        if (anterior != m_vistos.constEnd() && anterior->tamanho == visto.tamanho
            && anterior->alterado == visto.alterado)
            estaveis << nome;
        else
            agora.insert(nome, visto);
    }
    // Replacing the whole map forgets files that vanished and also those just returned. A returned
    // file that could not be claimed is thus new to the next scan and is returned again by the one
    // after.
    m_vistos = agora;
    return estaveis;
}

namespace {

constexpr int IntervaloPadraoMs = 1000;
// A job whose outcome is unknown (no answer, a write that failed) is tried
// again after this long, consulting its key first.
constexpr qint64 EsperaPendenteMs = 30000;
constexpr int PrazoImpressaoMs = 120000;
constexpr qint64 TamanhoMaximoPedido = 64 * 1024;
// The authority's answer for a key it never received.
constexpr int NaoConsta = 217;

// Written by the signal handler and read by the loops, hence a type that a handler may write and
// volatile so that each read is real.
volatile std::sig_atomic_t g_parar = 0;

// Does nothing but set the flag, since little else is allowed in a handler. The running job goes
// on to its own end and the loops stop at their next test.
void pedirParada(int)
{
    g_parar = 1;
}

// Windows paths go through wide characters because a narrow string would be read in the local code
// page there; elsewhere the bytes are those Qt uses for file names.
std::filesystem::path caminhoNativo(const QString& caminho)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(caminho.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(caminho).toStdString());
#endif
}

// A rename that never replaces a file and never falls back to copying: the
// claim of a file is all or nothing.
bool renomear(const QString& origem, const QString& destino, QString& erro)
{
    // Tested first because a POSIX rename silently replaces an existing target.
    // std::filesystem::rename reports an error between file systems, where QFile::rename would
    // copy.
    if (QFileInfo::exists(destino)) {
        erro = QStringLiteral("%1 já existe").arg(QDir::toNativeSeparators(destino));
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(caminhoNativo(origem), caminhoNativo(destino), ec);
    if (ec)
        erro = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
}

// What one command printed.
struct Execucao {
    // Stays -1 in an Execucao made without running a command. Callers pass such an empty one to
    // concluir, which then finds no cStat, protocol or error text in it.
    int codigo = -1;
    QString saida;
    QString erros;
};

// Runs the command in this process and catches both streams as text; campo and incerto read their
// results out of that text, so they depend on the wording the commands print.
Execucao rodar(const QStringList& argumentos)
{
    Execucao e;
    QTextStream saida(&e.saida);
    QTextStream erros(&e.erros);
    e.codigo = executaCli(argumentos, saida, erros);
    saida.flush();
    erros.flush();
    return e;
}

// The value of a "Nome: valor" line the commands print.
QString campo(const QString& texto, const QString& nome)
{
    // Multiline mode lets ^ and $ match at each line, and the first match counts: "cStat: 100"
    // gives "100". A missing line gives an empty string, which callers turn into 0 with toInt.
    const QRegularExpression linha(QStringLiteral("^%1: (.*)$").arg(QRegularExpression::escape(nome)),
                                   QRegularExpression::MultilineOption);
    return linha.match(texto).captured(1).trimmed();
}

// The exchange or a write failed: the authority may have decided without our
// hearing it, or its answer was not kept. Such a job is tried again later.
bool incerto(const Execucao& e)
{
    // Recognises the stage by the "Etapa: " text among the errors. A refusal at any other stage,
    // such as validation, is final, and so is a usage error whatever it prints.
    const auto etapa
        = [&e](EtapaErro x) { return e.erros.contains(QStringLiteral("Etapa: ") + EngineError::NomeEtapa(x)); };
    return e.codigo == SaidaRecusada && (etapa(EtapaErro::Envio) || etapa(EtapaErro::Gravacao));
}

// Characters 21 and 22 of an access key are the document model, after 2 digits of state, 4 of year
// and month and 14 of issuer. 58 is the MDF-e; every other model gets the CT-e suffix.
QString sufixoDocumento(const QString& chave)
{
    return chave.mid(20, 2) == QLatin1String("58") ? QStringLiteral("-mdfe") : QStringLiteral("-cte");
}

// The document the engine filed in a job's folder (key + "-mdfe.xml" or
// "-cte.xml"), which it does before sending it; empty when there is none.
QString chaveArquivada(const QString& pasta)
{
    const QStringList nomes
        = QDir(pasta).entryList({ QStringLiteral("*-mdfe.xml"), QStringLiteral("*-cte.xml") }, QDir::Files, QDir::Name);
    for (const QString& nome : nomes) {
        // The name must be a valid key followed by the suffix of that key's own model, so a key of
        // model 58 in a file ending in "-cte.xml" is passed over. The first match in name order
        // wins.
        const QString chave = nome.left(44);
        if (ChaveAcesso::Valida(chave) && nome.mid(44) == sufixoDocumento(chave) + QStringLiteral(".xml"))
            return chave;
    }
    return {};
}

// Prints an XML to PDF in a child obrantel-cli: printing needs the GUI
// application, which the monitor does not start. The reason when it failed.
QString imprimirPdf(const QString& xml, const QString& pdf)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), { QStringLiteral("imprimir"), xml, QStringLiteral("-o"), pdf });
    // Gives the child an end of file on its input, so that it could not wait for something typed.
    p.closeWriteChannel();
    if (!p.waitForFinished(PrazoImpressaoMs)) {
        // The second wait gives the killed child time to end before p is destroyed.
        p.kill();
        p.waitForFinished(5000);
        return QStringLiteral("A impressão não terminou no prazo de %1 s.").arg(PrazoImpressaoMs / 1000);
    }
    // An empty string means success; callers test isEmpty() and pass any other text on as the
    // reason.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    const QString motivo = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return motivo.isEmpty() ? QStringLiteral("A impressão falhou (%1).").arg(p.errorString()) : motivo;
}

// A request file: "campo=valor" lines, blank lines and "#" comments skipped.
bool lerPedido(const QString& caminho, QHash<QString, QString>& campos, QString& erro)
{
    QFile f(caminho);
    // The size is tested before opening, so a huge file dropped by mistake is never read into
    // memory.
    if (f.size() > TamanhoMaximoPedido) {
        erro
            = QStringLiteral("O pedido tem mais de %1 KB: não é um pedido do monitor.").arg(TamanhoMaximoPedido / 1024);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        erro = QStringLiteral("Não foi possível ler o pedido: %1").arg(f.errorString());
        return false;
    }
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString linha = linhas.at(i).trimmed();
        if (linha.isEmpty() || linha.startsWith(u'#'))
            continue;
        const qsizetype igual = linha.indexOf(u'=');
        // Refuses both a line without "=" (-1) and one with nothing before it (0). Only the first
        // "=" splits: "justificativa=a=b" has the value "a=b".
        if (igual <= 0) {
            erro = QStringLiteral("Linha %1 do pedido sem \"campo=valor\": %2. Corrija o pedido e deposite-o de novo.")
                       .arg(i + 1)
                       .arg(linha.left(80));
            return false;
        }
        // Names are lowercased, so "Chave" and "chave" are one field, and a repeated field keeps
        // its last value. Values keep their case.
        campos.insert(linha.left(igual).trimmed().toLower(), linha.mid(igual + 1).trimmed());
    }
    return true;
}

// The order matters: concluir uses the value as an index into its status names. Pendente is the
// one outcome that leaves the job claimed.
enum class Fim { Ok, Rejeitado, Erro, Pendente };

// Carries one job at a time from its claim to its answer. A job leaves Processar either through
// concluir, which writes the answer and releases it, or through pendente, which keeps its file and
// folder for another attempt. The streams are held by reference and must outlive the object.
class Monitor
{
public:
    Monitor(const QString& pasta, const QList<QPair<QString, QString>>& servico, QTextStream& saida, QTextStream& erros)
        : m_pasta(pasta)
        , m_servico(servico)
        , m_saida(saida)
        , m_erros(erros)
    {
    }

    QString Sub(const char* nome) const { return QDir(m_pasta).filePath(QLatin1String(nome)); }

    bool Preparar(QString& erro) const
    {
        for (const char* sub : { "entrada", "processando", "saida", "erros" })
            if (!QDir().mkpath(Sub(sub))) {
                erro = QStringLiteral("Não foi possível criar a pasta %1: confira as permissões.")
                           .arg(QDir::toNativeSeparators(Sub(sub)));
                return false;
            }
        // A job folder whose file is gone belongs to a job already answered.
        const QDir processando(Sub("processando"));
        // "a.xml.d" without its last two characters is the job file "a.xml". Left in place, such a
        // folder would make a new file of the same name look like a resumed job.
        for (const QString& d : processando.entryList({ QStringLiteral("*.d") }, QDir::Dirs | QDir::NoDotAndDotDot))
            if (!QFileInfo::exists(processando.filePath(d.chopped(2))))
                QDir(processando.filePath(d)).removeRecursively();
        return true;
    }

    // Files claimed before a stop or a crash, still to be answered.
    QStringList Reivindicados() const
    {
        // Only files are listed, so the ".d" folders beside them are not taken for jobs.
        QStringList nomes;
        for (const QString& nome : QDir(Sub("processando")).entryList(QDir::Files | QDir::NoSymLinks, QDir::Name))
            if (!VigiaEntrada::Ignorado(nome))
                nomes << nome;
        return nomes;
    }

    // Claims by renaming. While an earlier job of the same name is still in processando the rename
    // is refused, so the newer file waits in entrada and does not overwrite it.
    bool Reivindicar(const QString& nome)
    {
        QString erro;
        const QString origem = QDir(Sub("entrada")).filePath(nome);
        if (renomear(origem, QDir(Sub("processando")).filePath(nome), erro))
            return true;
        // Gone meanwhile: another hand took it.
        if (QFileInfo::exists(origem))
            avisar(nome,
                   QStringLiteral("não foi possível levá-lo para processando (%1); nova tentativa na próxima "
                                  "varredura.")
                       .arg(erro));
        return false;
    }

    // Chooses the route by extension and then by root element: requests, documents to send,
    // processed documents to print, and everything else to erros.
    Fim Processar(const QString& nome)
    {
        const QString dir = trabalho(nome);
        // The job's folder stays until the answer is written: finding it
        // means an earlier attempt may have sent something.
        const bool retomado = QFileInfo::exists(dir);
        if (!QDir().mkpath(dir))
            return pendente(nome,
                            QStringLiteral("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(dir)));
        const QString arquivo = QDir(Sub("processando")).filePath(nome);
        if (nome.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            return pedido(nome, arquivo, retomado);
        if (!nome.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            return erro(
                nome,
                QStringLiteral(
                    "O monitor só aceita documentos .xml e pedidos .txt: deposite o arquivo com um desses nomes."));
        QString texto;
        QString raiz;
        QString motivo;
        QTextStream leitura(&motivo);
        // LerEntradaXml writes its complaint to the stream it is given; a local one turns that
        // text into the job's answer.
        if (!LerEntradaXml(arquivo, texto, leitura, &raiz)) {
            leitura.flush();
            return erro(nome, motivo.trimmed());
        }
        const TipoDocumentoCli* tipo = TipoPorRaiz(raiz);
        if (!tipo || tipo->forma != FormaDocumento::Documento)
            return erro(
                nome,
                QStringLiteral("Elemento raiz \"%1\" não é de um CT-e, CT-e OS ou MDF-e: deposite o documento a enviar "
                               "(CTe, CTeOS, MDFe) ou o processado a imprimir.")
                    .arg(raiz));
        // A processed document already carries the authority's answer, so it is printed and not
        // sent.
        if (tipo->processado)
            return imprimirProcessado(nome, arquivo);
        return enviar(nome, arquivo);
    }

private:
    QString trabalho(const QString& nome) const
    {
        return QDir(Sub("processando")).filePath(nome + QStringLiteral(".d"));
    }

    // The command with the engine options and the job's folder.
    QStringList comando(const QStringList& argumentos, const QString& nome, const QString& uf = {}) const
    {
        // Rebuilds the command line for each job. A request's uf takes the place of the monitor's:
        // started with SP, a request with uf=RS runs with --uf=RS, and one without it keeps SP.
        QStringList c = argumentos;
        for (const auto& [opcao, valor] : m_servico)
            c << opcao + u'=' + (opcao == QLatin1String("--uf") && !uf.isEmpty() ? uf : valor);
        c << QStringLiteral("--pasta=") + trabalho(nome);
        return c;
    }

    void avisar(const QString& nome, const QString& texto)
    {
        m_erros << nome << ": " << texto << "\n";
        m_erros.flush();
    }

    // Writes no answer and removes nothing. The main loop sees the result and sets the time of the
    // next attempt.
    Fim pendente(const QString& nome, const QString& motivo)
    {
        avisar(nome,
               QStringLiteral("pendente, nova tentativa em %1 s (consultando a chave antes): %2")
                   .arg(EsperaPendenteMs / 1000)
                   .arg(motivo.trimmed()));
        return Fim::Pendente;
    }

    Fim pendente(const QString& nome, const Execucao& e) { return pendente(nome, e.erros); }

    // A document to sign, validate and send, consulting its key first when
    // an earlier attempt filed it.
    Fim enviar(const QString& nome, const QString& arquivo)
    {
        const QString dir = trabalho(nome);
        // Empty on a first attempt, and also when an earlier one stopped before filing anything;
        // both go straight to sending.
        QString chave = chaveArquivada(dir);
        if (!chave.isEmpty()) {
            const Execucao c = rodar(comando({ QStringLiteral("consultar"), chave }, nome));
            // The earlier attempt did get through, so only the PDF and the answer are left to do
            // and nothing is sent again.
            if (c.codigo == SaidaOk)
                return autorizado(nome, c, chave);
            if (incerto(c))
                return pendente(nome, c);
            // Only 217 leads on to sending. Any other code is the authority's decision about a key
            // it knows, and sending again would not change it.
            if (campo(c.saida, QStringLiteral("cStat")).toInt() != NaoConsta)
                return concluir(nome, QStringLiteral("enviar"), Fim::Rejeitado, c, chave);
            // The authority never got it: it goes now, under the same key.
        }
        const Execucao e = rodar(comando({ QStringLiteral("enviar"), arquivo }, nome));
        // Looked up again because the send just made may be the one that filed the document.
        chave = chaveArquivada(dir);
        if (e.codigo == SaidaOk)
            return autorizado(nome, e, chave);
        if (incerto(e))
            return pendente(nome, e);
        // The key the command printed is preferred; the filed one serves when the command printed
        // none.
        const QString informada = campo(e.saida, QStringLiteral("Chave"));
        return concluir(nome, QStringLiteral("enviar"), Fim::Rejeitado, e, informada.isEmpty() ? chave : informada);
    }

    // An authorised document gets its PDF beside it.
    Fim autorizado(const QString& nome, const Execucao& e, const QString& chave)
    {
        const QString dir = trabalho(nome);
        // The PDF is made inside the job's folder, so concluir copies it to saida together with
        // the XML.
        const QString base = QDir(dir).filePath(chave + sufixoDocumento(chave));
        const QString falha = imprimirPdf(base + QStringLiteral(".xml"), base + QStringLiteral(".pdf"));
        // A stop signal can reach the child as well and end its printing, so a failure during a
        // stop is left for the next run. Outside a stop the document still counts as "ok", since
        // it was authorised, and the answer carries a notice about the PDF.
        if (!falha.isEmpty() && g_parar)
            return pendente(nome, falha);
        const QString aviso = falha.isEmpty() ? QString()
                                              : QStringLiteral("O documento foi autorizado, mas o PDF não foi gerado: "
                                                               "%1\nPeça-o de novo com acao=imprimir e a chave.")
                                                    .arg(falha);
        return concluir(nome, QStringLiteral("enviar"), Fim::Ok, e, chave, aviso);
    }

    Fim imprimirProcessado(const QString& nome, const QString& arquivo)
    {
        // completeBaseName drops only the last extension: "a.b.xml" gives "a.b.pdf".
        const QString pdf = QDir(trabalho(nome)).filePath(QFileInfo(nome).completeBaseName() + QStringLiteral(".pdf"));
        const QString falha = imprimirPdf(arquivo, pdf);
        if (!falha.isEmpty() && g_parar)
            return pendente(nome, falha);
        return concluir(nome, QStringLiteral("imprimir"), falha.isEmpty() ? Fim::Ok : Fim::Rejeitado, {}, {}, falha);
    }

    // Checks action, field names and key before running any command, so a mistyped field is
    // reported instead of being ignored. Then imprimir works from the copy in saida, consultar
    // only asks, and cancelar and encerrar send an event.
    Fim pedido(const QString& nome, const QString& arquivo, bool retomado)
    {
        QHash<QString, QString> campos;
        QString motivo;
        if (!lerPedido(arquivo, campos, motivo))
            return erro(nome, motivo);
        const QString acao = campos.value(QStringLiteral("acao"));
        // Serves twice: as the list of fields each action accepts and, further down, as the list
        // of options passed on. A field added here is forwarded as "--field=value" to the command
        // of the same name.
        static const QHash<QString, QStringList> permitidos = {
            { QStringLiteral("consultar"), {} },
            { QStringLiteral("imprimir"), {} },
            { QStringLiteral("cancelar"), { QStringLiteral("protocolo"), QStringLiteral("justificativa") } },
            { QStringLiteral("encerrar"),
              { QStringLiteral("protocolo"), QStringLiteral("municipio"), QStringLiteral("uf"), QStringLiteral("data"),
                QStringLiteral("terceiro") } },
        };
        if (!permitidos.contains(acao))
            return erro(nome, QStringLiteral("Informe acao=consultar, cancelar, encerrar ou imprimir."));
        for (auto i = campos.cbegin(); i != campos.cend(); ++i)
            if (i.key() != QLatin1String("acao") && i.key() != QLatin1String("chave")
                && !permitidos.value(acao).contains(i.key()))
                return erro(nome,
                            QStringLiteral("Campo \"%1\" não existe em acao=%2: corrija o pedido e deposite-o de novo.")
                                .arg(i.key(), acao));
        // The key names files: 44 digits with a right check digit only.
        const QString chave = campos.value(QStringLiteral("chave"));
        if (!ChaveAcesso::Valida(chave))
            return erro(nome,
                        QStringLiteral("Informe chave= com a chave de acesso de 44 dígitos (a informada é "
                                       "inválida: \"%1\").")
                            .arg(chave.left(60)));
        // The name follows from the key alone, so a request finds a document without knowing the
        // name under which it was first deposited.
        const QString arquivado = QDir(Sub("saida")).filePath(chave + sufixoDocumento(chave) + QStringLiteral(".xml"));
        if (acao == QLatin1String("imprimir")) {
            if (!QFileInfo::exists(arquivado))
                return concluir(nome, acao, Fim::Rejeitado, {}, chave,
                                QStringLiteral("O documento da chave %1 não está em saida/: envie-o pelo monitor ou "
                                               "copie o XML processado para lá.")
                                    .arg(chave));
            const QString falha = imprimirPdf(
                arquivado, QDir(trabalho(nome)).filePath(chave + sufixoDocumento(chave) + QStringLiteral(".pdf")));
            if (!falha.isEmpty() && g_parar)
                return pendente(nome, falha);
            return concluir(nome, acao, falha.isEmpty() ? Fim::Ok : Fim::Rejeitado, {}, chave, falha);
        }
        if (acao == QLatin1String("consultar")) {
            // The document kept in saida/ takes the answer (as consultar does with --pasta).
            QString falha;
            QFile f(arquivado);
            // A document missing from saida is no obstacle: the open fails and the consultation
            // goes on without a copy. A copy that cannot be written leaves the job pending.
            if (f.open(QIODevice::ReadOnly)
                && !ArquivoDuravel::Gravar(QDir(trabalho(nome)).filePath(QFileInfo(arquivado).fileName()), f.readAll(),
                                           falha))
                return pendente(nome, falha);
            return executar(nome, acao, comando({ acao, chave }, nome), chave);
        }
        QStringList argumentos { acao, chave };
        // uf is left out because it replaces the monitor's own --uf in comando; added here as
        // well, the option would appear twice.
        for (const QString& c : permitidos.value(acao))
            if (campos.contains(c) && c != QLatin1String("uf"))
                argumentos << QStringLiteral("--") + c + u'=' + campos.value(c);
        if (retomado) {
            // An earlier attempt may have registered the event: the key's
            // situation says so before it is sent again.
            const Execucao c = rodar(comando({ QStringLiteral("consultar"), chave }, nome));
            const int cStat = campo(c.saida, QStringLiteral("cStat")).toInt();
            // The codes that show the wanted event is already in force: 101, 151 or 155 for
            // cancelar, 132 for encerrar. With a consultation that succeeded, the request is
            // answered as done without sending a second event.
            const bool feito
                = acao == QLatin1String("cancelar") ? cStat == 101 || cStat == 151 || cStat == 155 : cStat == 132;
            if (c.codigo == SaidaOk && feito)
                return concluir(nome, acao, Fim::Ok, c, chave);
            // Still no knowledge of what happened, so nothing is sent yet. Any other result falls
            // through and the event goes out again.
            if (incerto(c))
                return pendente(nome, c);
        }
        return executar(nome, acao, comando(argumentos, nome, campos.value(QStringLiteral("uf")).toUpper()), chave);
    }

    // Maps one command's exit to the job's outcome. The uncertain case is tested before the
    // refusals, because it shares their exit code and would otherwise be answered as final.
    Fim executar(const QString& nome, const QString& acao, const QStringList& argumentos, const QString& chave)
    {
        const Execucao e = rodar(argumentos);
        if (e.codigo == SaidaOk)
            return concluir(nome, acao, Fim::Ok, e, chave);
        if (incerto(e))
            return pendente(nome, e);
        // The engine options were checked at the start: a usage error is the request's.
        if (e.codigo == SaidaUsoIncorreto)
            return erro(nome, e.erros.section(QStringLiteral("\nUso: "), 0, 0).trimmed());
        return concluir(nome, acao, Fim::Rejeitado, e, chave);
    }

    // A file that cannot be read goes to erros/, its answer to saida/.
    Fim erro(const QString& nome, const QString& motivo)
    {
        const QString origem = QDir(Sub("processando")).filePath(nome);
        const QString destino = QDir(Sub("erros")).filePath(nome);
        QFile f(origem);
        QString falha;
        // Copied, not moved: the file stays claimed until its answer is written.
        if (f.size() <= TamanhoMaximoXml && f.open(QIODevice::ReadOnly)) {
            if (!ArquivoDuravel::Gravar(destino, f.readAll(), falha))
                return pendente(nome, falha);
        } else {
            // renomear refuses an existing target, so a file of the same name left by an earlier
            // error has to go first.
            QFile::remove(destino);
            if (!renomear(origem, destino, falha))
                return pendente(nome, falha);
        }
        // The empty action keeps the "acao" field out of the answer.
        return concluir(nome, {}, Fim::Erro, {}, {}, motivo);
    }

    // Copies what the job filed to saida/, writes the answer last, then
    // lets the job go.
    Fim concluir(const QString& nome, const QString& acao, Fim fim, const Execucao& e, const QString& chave,
                 const QString& aviso = {})
    {
        const QDir dir(trabalho(nome));
        const QDir saida(Sub("saida"));
        QJsonArray arquivos;
        for (const QString& arquivo : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(arquivo));
            QString falha;
            // A failure at any point before the answer leaves the job claimed. The next attempt
            // copies everything again from the job's folder, so a half-finished copy does no harm.
            if (!f.open(QIODevice::ReadOnly))
                return pendente(nome, f.errorString());
            const QByteArray conteudo = f.readAll();
            // A document filed with its protocol is never replaced by one without.
            if (!RespostaPerdida::ArquivoGuardaMais(saida.filePath(arquivo), QString::fromUtf8(conteudo))
                && !ArquivoDuravel::Gravar(saida.filePath(arquivo), conteudo, falha))
                return pendente(nome, falha);
            // Listed also when the copy already in saida was kept: the name is valid there either
            // way.
            arquivos.append(arquivo);
        }
        // Indexed by Fim, so both lists must keep the same order.
        static const char* const Status[] = { "ok", "rejeitado", "erro", "pendente" };
        QJsonObject resposta { { QStringLiteral("arquivo"), nome },
                               { QStringLiteral("status"), QLatin1String(Status[static_cast<int>(fim)]) } };
        if (!acao.isEmpty())
            resposta.insert(QStringLiteral("acao"), acao);
        // Zero stands for no code at all, in which case cStat and xMotivo are both left out.
        const int cStat = campo(e.saida, QStringLiteral("cStat")).toInt();
        if (cStat != 0) {
            resposta.insert(QStringLiteral("cStat"), cStat);
            resposta.insert(QStringLiteral("xMotivo"), campo(e.saida, QStringLiteral("xMotivo")));
        }
        if (!chave.isEmpty())
            resposta.insert(QStringLiteral("chave"), chave);
        const QString protocolo = campo(e.saida, QStringLiteral("Protocolo"));
        if (!protocolo.isEmpty())
            resposta.insert(QStringLiteral("protocolo"), protocolo);
        QStringList mensagem;
        // An "ok" job also carries what the command wrote to its error stream, such as warnings.
        // Empty parts are removed below, so a job with nothing to say has no "mensagem" field.
        if (fim != Fim::Ok || !e.erros.trimmed().isEmpty())
            mensagem << e.erros.trimmed();
        mensagem << aviso;
        mensagem.removeAll(QString());
        if (!mensagem.isEmpty())
            resposta.insert(QStringLiteral("mensagem"), mensagem.join(u'\n'));
        resposta.insert(QStringLiteral("arquivos"), arquivos);
        QString falha;
        // Written after the copies, so a program waiting for the answer finds the listed files
        // already in place when it appears.
        if (!ArquivoDuravel::Gravar(saida.filePath(nome + QStringLiteral(".resposta.json")),
                                    QJsonDocument(resposta).toJson(QJsonDocument::Indented), falha))
            return pendente(nome, falha);
        // The file goes before its folder. A crash in between leaves a lone folder, which Preparar
        // clears; in the opposite order the job would come back looking like a first attempt and
        // could send the event again.
        QFile::remove(QDir(Sub("processando")).filePath(nome));
        QDir(trabalho(nome)).removeRecursively();
        m_saida << nome << ": " << Status[static_cast<int>(fim)];
        if (cStat != 0)
            m_saida << " (cStat " << cStat << ")";
        if (!chave.isEmpty())
            m_saida << " " << chave;
        m_saida << "\n";
        m_saida.flush();
        return fim;
    }

    QString m_pasta;
    QList<QPair<QString, QString>> m_servico;
    QTextStream& m_saida;
    QTextStream& m_erros;
};

// The engine options are checked once, at the start: a wrong one would
// otherwise be blamed on every file. A usage error, else empty.
QString conferirOpcoes(const ArgumentosCli& a)
{
    if (DFe::UFParaCodigo(a.valor(QStringLiteral("--uf")).toUpper()) == 0)
        return QStringLiteral("Informe --uf com a sigla de um estado (SP, RS, ...).");
    const QString ambiente = a.valor(QStringLiteral("--ambiente"));
    if (ambiente != QLatin1String("1") && ambiente != QLatin1String("2"))
        return QStringLiteral("Informe --ambiente 1 (produção) ou 2 (homologação).");
    // These three are optional: an absent or empty one is passed over, and one that is given must
    // exist.
    for (const char* opcao : { "--servicos", "--ca", "--schemas" }) {
        const QString valor = a.valor(QLatin1String(opcao));
        if (!valor.isEmpty() && !QFileInfo::exists(valor))
            return QStringLiteral("%1: %2 não encontrado.").arg(QLatin1String(opcao), valor);
    }
    return {};
}

// The certificate opens with its password; the reason when it does not.
QString conferirCertificado(const ArgumentosCli& a, QTextStream& erros)
{
    QString senha;
    QByteArray pfx;
    // The password comes first, and a failure there skips reading the certificate. Both helpers
    // write the details to erros; the text returned here only sums them up.
    if (!SenhaPfx(a.valor(QStringLiteral("--senha-arquivo")), senha, erros)
        || !LerArquivo(a.valor(QStringLiteral("--pfx")), pfx, erros))
        return QStringLiteral("Não foi possível ler o certificado ou a sua senha.");
    try {
        // Opened just to prove that file and password match, and then discarded; the jobs receive
        // the two options and not the opened certificate.
        TCertificado::AbrirPFX(pfx, senha);
    } catch (const EngineError& e) {
        return e.mensagem() + QStringLiteral(" Confira o arquivo --pfx e a sua senha.");
    }
    return {};
}

void esperar(int ms)
{
    QElapsedTimer t;
    t.start();
    // Sleeps in slices of at most 50 ms so that a stop is noticed soon. With 980 of 1000 ms gone
    // the slice is 20 ms, and the lower bound of 1 keeps a negative rest out of the unsigned cast.
    while (!g_parar && t.elapsed() < ms)
        QThread::msleep(static_cast<unsigned long>(qBound(1, ms - static_cast<int>(t.elapsed()), 50)));
}

} // namespace

int executaMonitorar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    int intervalo = IntervaloPadraoMs;
    if (a.tem(QStringLiteral("--intervalo"))) {
        bool ok = false;
        intervalo = a.valor(QStringLiteral("--intervalo")).toInt(&ok);
        // toInt also reports failure for text and for values beyond int, so those get the same
        // message as a number out of range.
        if (!ok || intervalo < 50 || intervalo > 3600000)
            return UsoIncorreto(erros, QStringLiteral("A opção --intervalo espera milissegundos, de 50 a 3600000."));
    }
    const bool umaVez = a.tem(QStringLiteral("--uma-vez"));
    const QString pasta = a.argumento();
    if (!QFileInfo(pasta).isDir())
        return UsoIncorreto(
            erros,
            QStringLiteral("A pasta %1 não existe: crie-a ou informe outra.").arg(QDir::toNativeSeparators(pasta)));
    if (const QString problema = conferirOpcoes(a); !problema.isEmpty())
        return UsoIncorreto(erros, problema);
    if (const QString problema = conferirCertificado(a, erros); !problema.isEmpty())
        return Recusado(erros, problema);

    // Only the options actually given are kept, for comando to repeat on each job. --intervalo and
    // --uma-vez concern the loop alone and are not passed on.
    QList<QPair<QString, QString>> servico;
    for (const char* opcao : { "--uf", "--ambiente", "--pfx", "--senha-arquivo", "--servicos", "--ca", "--schemas" })
        if (a.tem(QLatin1String(opcao)))
            servico.append({ QLatin1String(opcao), a.valor(QLatin1String(opcao)) });

    // Two monitors on one folder would both resume the same claimed files.
    QLockFile trava(QDir(pasta).filePath(QStringLiteral(".obrantel-monitor.lock")));
    // Zero turns off expiry by age: a monitor runs far longer than the default limit, and a second
    // one could otherwise take its lock as abandoned. tryLock(0) answers at once instead of
    // waiting.
    trava.setStaleLockTime(0);
    if (!trava.tryLock(0))
        return Recusado(erros,
                        QStringLiteral("Outro monitor já usa a pasta %1: pare-o antes de iniciar este.")
                            .arg(QDir::toNativeSeparators(pasta)));

    Monitor monitor(pasta, servico, saida, erros);
    QString problema;
    if (!monitor.Preparar(problema))
        return Recusado(erros, problema);

    g_parar = 0;
    // The earlier handlers are kept so that they can be put back before returning.
    const auto anteriorTerm = std::signal(SIGTERM, pedirParada);
    const auto anteriorInt = std::signal(SIGINT, pedirParada);

    bool falhou = false;
    QHash<QString, qint64> pendentes; // job → when it is tried again
    // Counts from the start of the monitor and is monotonic, so a change of the system clock does
    // not move the retry times.
    QElapsedTimer relogio;
    relogio.start();
    // Runs one job and keeps its books: Pendente sets or renews the retry time, any other outcome
    // removes it. falhou is never cleared, so a job that was pending once and succeeded later
    // still counts for the exit code of a --uma-vez run.
    const auto processar = [&](const QString& nome) {
        const Fim fim = monitor.Processar(nome);
        falhou = falhou || fim != Fim::Ok;
        if (fim == Fim::Pendente)
            pendentes.insert(nome, relogio.elapsed() + EsperaPendenteMs);
        else
            pendentes.remove(nome);
    };
    // What a stop or a crash left claimed comes first.
    for (const QString& nome : monitor.Reivindicados()) {
        if (g_parar)
            break;
        processar(nome);
    }
    VigiaEntrada vigia(monitor.Sub("entrada"));
    // The counter exists for --uma-vez: scan 0 can only record what is there, scan 1 returns what
    // did not change, and the loop ends after it. In between lies one interval.
    for (int varredura = 0; !g_parar; ++varredura) {
        for (const QString& nome : vigia.Varrer()) {
            if (g_parar)
                break;
            if (monitor.Reivindicar(nome))
                processar(nome);
        }
        // One run takes what was complete across two scans, and no more.
        if (umaVez && varredura > 0)
            break;
        // keys() gives a copy of the names, needed because processar inserts into and removes from
        // the map during the loop.
        for (const QString& nome : pendentes.keys()) {
            if (g_parar)
                break;
            // A job left pending at 12 000 ms is due at 42 000 and is taken by the first pass
            // after that, so the real wait can be longer by an interval or by the jobs before it.
            if (pendentes.value(nome) <= relogio.elapsed())
                processar(nome);
        }
        esperar(intervalo);
    }
    for (const QString& nome : vigia.EmGravacao())
        erros << nome << ": ainda em gravação; será processado na próxima execução.\n";

    std::signal(SIGTERM, anteriorTerm);
    std::signal(SIGINT, anteriorInt);
    // Only a --uma-vez run reports failed or pending jobs through its exit code; a continuous run
    // that was told to stop ends with SaidaOk, and each job's outcome is in its own answer.
    return umaVez && (falhou || !pendentes.isEmpty()) ? SaidaRecusada : SaidaOk;
}
