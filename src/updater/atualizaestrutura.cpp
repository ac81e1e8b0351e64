/*
 * Brings two databases up to date: the main one through numbered scripts run in version order, and
 * that of another installation through a single script. leConfiguracao gathers folders and
 * password, the two conexao methods turn INI values into connection targets, and executa runs one
 * step after the other. Each step opens its own connection, compares the stored version with what
 * the scripts lead to, and hands the files to rodaScript. A step whose target has an empty
 * caminhoBanco returns without doing anything. Problems that end the run travel as DataError,
 * while failing statements only reach Avisos.
 */
#include "updater/atualizaestrutura.h"

#include "common/inifile.h"
#include "data/dataerror.h"
#include "data/dm.h"
#include "data/scriptrunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <utility>

namespace {

const QString PortaPadrao = QStringLiteral("3050");

#ifdef Q_OS_WIN
const QString OutraInstalacaoPadrao = QStringLiteral("C:/MDFe");
#else
const QString OutraInstalacaoPadrao = QStringLiteral("/opt/MDFe");
#endif

// Opened on the calling thread and closed when the step ends, whatever happens.
class ConexaoDoPasso
{
public:
    // The UUID keeps the name from colliding with another connection in Qt's process-wide
    // registry.
    explicit ConexaoDoPasso(const ConexaoBanco& conexao)
        : m_nome(QStringLiteral("movelindra#") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        abreConexao(m_nome, conexao);
    }
    ~ConexaoDoPasso() { fechaConexao(m_nome); }
    // A copy would hold the same name, and its destructor would close the connection under the
    // original.
    ConexaoDoPasso(const ConexaoDoPasso&) = delete;
    ConexaoDoPasso& operator=(const ConexaoDoPasso&) = delete;

    const QString& nome() const { return m_nome; }
    // Looks the connection up by name; false keeps Qt from opening it here, as the constructor has
    // done that. Qt allows its use only on the thread that created it.
    QSqlDatabase db() const { return QSqlDatabase::database(m_nome, false); }

private:
    QString m_nome;
};

// The first value of the version query; 0 when the table has no row.
QVariant leVersao(QSqlDatabase db, const QString& sql, const QString& banco)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DataError(QStringLiteral("Não foi possível ler a versão do banco de dados \"%1\": %2")
                            .arg(banco, q.lastError().text()));
    // An empty table counts as the oldest structure, not as an error: 0 is below both target
    // versions, so the scripts run.
    return q.next() ? q.value(0) : QVariant(0);
}

QString leScript(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("O script de atualização \"%1\" não foi encontrado. "
                                       "Reinstale o programa para repor os scripts.")
                            .arg(QDir::toNativeSeparators(arquivo)));
    return QString::fromUtf8(f.readAll());
}

} // namespace

QString EnderecoServidor::servidor() const
{
    return porta.isEmpty() ? host : host + u'/' + porta;
}

EnderecoServidor separaServidor(const QString& servidor)
{
    // Only the first slash splits. "host/" gives an empty port, which servidor() then turns back
    // into plain "host" without the default 3050.
    const qsizetype barra = servidor.indexOf(u'/');
    if (barra < 0)
        return { servidor, PortaPadrao };
    return { servidor.left(barra), servidor.mid(barra + 1) };
}

ConfiguracaoAtualizacao leConfiguracao(const QString& pasta)
{
    const TDM dm(pasta);
    ConfiguracaoAtualizacao c;
    c.pasta = pasta;
    c.outraInstalacao = dm.LeIni(TDM::ArquivoIni, QStringLiteral("Movelindra"), QStringLiteral("PastaMDFe"));
    // A missing or empty key falls back to the platform's default folder; whether an installation
    // is really there is checked later, in conexaoOutraInstalacao.
    if (c.outraInstalacao.isEmpty())
        c.outraInstalacao = OutraInstalacaoPadrao;
    c.senha = dm.senhaSysdba();
    return c;
}

AtualizaEstrutura::AtualizaEstrutura(ConfiguracaoAtualizacao configuracao, Avisos avisos)
    : m_configuracao(std::move(configuracao))
    , m_avisos(std::move(avisos))
{
}

ConexaoBanco AtualizaEstrutura::conexaoPrincipal() const
{
    const QString ini = QDir(m_configuracao.pasta).filePath(TDM::ArquivoIni);
    const QString servidor
        = IniFile::read(ini, QStringLiteral("ConfiguracaoLocal"), QStringLiteral("SERVIDOR")).trimmed();
    ConexaoBanco c;
    c.caminhoBanco = IniFile::read(ini, QStringLiteral("ConfiguracaoLocal"), QStringLiteral("CaminhoBanco")).trimmed();
    // The default port is made explicit here: "srv" becomes "srv/3050". An empty value has to skip
    // this, or it would become "/3050" and no longer select the embedded engine.
    if (!servidor.isEmpty())
        c.servidor = separaServidor(servidor).servidor();
    c.senha = m_configuracao.senha;
    return c;
}

ConexaoBanco AtualizaEstrutura::conexaoOutraInstalacao() const
{
    const QString ini = QDir(m_configuracao.pasta).filePath(QStringLiteral("config.ini"));
    const EnderecoServidor endereco {
        IniFile::read(ini, QStringLiteral("CONFIGURACAO"), QStringLiteral("SERVIDOR")).trimmed(),
        IniFile::read(ini, QStringLiteral("CONFIGURACAO"), QStringLiteral("PORTA")).trimmed()
    };
    const QString banco = QDir(m_configuracao.outraInstalacao).filePath(QStringLiteral("Database/BANCO.FDB"));
    ConexaoBanco c;
    // The file is looked for through this machine's file system, even though a server will open
    // it. Returning the untouched c tells atualizaOutraInstalacao that there is nothing to update.
    if (endereco.host.isEmpty() || !QFileInfo::exists(banco))
        return c;
    c.servidor = endereco.servidor();
    c.caminhoBanco = QDir::toNativeSeparators(banco);
    c.senha = m_configuracao.senha;
    return c;
}

void AtualizaEstrutura::executa()
{
    // The main database goes first, and a DataError from it leaves the other installation
    // untouched. A main database without a configured path merely returns, so the second step
    // still runs.
    atualizaPrincipal();
    atualizaOutraInstalacao();
}

int AtualizaEstrutura::rodaScript(const QString& nomeConexao, const QString& arquivo)
{
    const QString script = leScript(arquivo);
    const QString nome = QFileInfo(arquivo).fileName();
    return ScriptRunner::executa(
        QSqlDatabase::database(nomeConexao, false), script, [&](const ComandoScript& comando, const QString& erro) {
            // The line number is filled in first, then name and error in one pass, so a "%3"
            // inside the file name is not taken for a placeholder.
            m_avisos.erroComando(QStringLiteral("Erro no comando da linha %1 do script \"%2\":\n%3\n\n"
                                                "A atualização continua com o próximo comando. Se esta "
                                                "mensagem voltar na próxima atualização, envie-a ao suporte.")
                                     .arg(comando.linha)
                                     .arg(nome, erro));
        });
}

void AtualizaEstrutura::atualizaPrincipal()
{
    const ConexaoBanco alvo = conexaoPrincipal();
    if (alvo.caminhoBanco.isEmpty())
        return;

    // "93178-1.sql": the version the script leads to, then its part. Every
    // version above the database's runs, oldest first: a database left at an
    // earlier release of this program gets the later steps too.
    static const QRegularExpression nomeScript(QStringLiteral("^(\\d+)-(\\d+)\\.sql$"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QDir pastaScripts(QDir(m_configuracao.pasta).filePath(QStringLiteral("SCRIPTS/ESTRUTURA")));
    // Nested maps sort versions and parts as numbers: part 2 runs before part 10, which sorting by
    // file name would reverse. Files that do not match the pattern are ignored.
    QMap<int, QMap<int, QString>> scripts;
    for (const QString& arquivo : pastaScripts.entryList(QDir::Files)) {
        const auto m = nomeScript.match(arquivo);
        if (m.hasMatch())
            scripts[m.captured(1).toInt()][m.captured(2).toInt()] = pastaScripts.filePath(arquivo);
    }

    m_avisos.progresso(QStringLiteral("Verificando a versão do banco de dados..."), 0, 0);
    const ConexaoDoPasso conexao(alvo);
    const QString sqlVersao = QStringLiteral("Select v.versao from versao v");
    int versao = leVersao(conexao.db(), sqlVersao, alvo.stringConexao()).toInt();
    // Called only for the DataError it throws. Without this check, a folder lacking the first
    // version's scripts would pass as up to date, or later scripts would run on a structure they
    // do not fit.
    if (versao < VersaoPrincipal && !scripts.contains(VersaoPrincipal))
        leScript(pastaScripts.filePath(QStringLiteral("%1-1.sql").arg(VersaoPrincipal))); // reports it missing

    // Counted before anything runs, so the progress total stays fixed. With the database at 93177
    // and files 93178-1, 93178-2 and 93179-1, the total is 3.
    QList<QString> pendentes;
    for (auto v = scripts.cbegin(); v != scripts.cend(); ++v)
        if (v.key() > versao)
            pendentes += v.value().values();
    int feitos = 0;
    for (auto v = scripts.cbegin(); v != scripts.cend(); ++v) {
        // Uses the version as last read, so a script that moves the database further than its own
        // number makes the versions it covered be skipped.
        if (v.key() <= versao)
            continue;
        for (const QString& arquivo : v.value()) {
            m_avisos.progresso(
                QStringLiteral("Atualizando a estrutura do banco de dados: %1").arg(QFileInfo(arquivo).fileName()),
                feitos, int(pendentes.size()));
            rodaScript(conexao.nome(), arquivo);
            ++feitos;
        }
        // A script that did not reach its version left a step undone that the
        // later ones build on: they wait for the next run, after it is fixed.
        versao = leVersao(conexao.db(), sqlVersao, alvo.stringConexao()).toInt();
        if (versao < v.key())
            break;
    }
    m_avisos.progresso(QStringLiteral("Estrutura do banco de dados verificada."), feitos, feitos);
}

void AtualizaEstrutura::atualizaOutraInstalacao()
{
    const ConexaoBanco alvo = conexaoOutraInstalacao();
    if (alvo.caminhoBanco.isEmpty())
        return;
    m_avisos.progresso(QStringLiteral("Verificando o banco de dados da outra instalação do MDF-e..."), 0, 0);
    // The version is read from the database the script updates.
    const ConexaoDoPasso conexao(alvo);
    // Read as a double so that a fractional version keeps its place: 56.5 is below 57 and still
    // gets the script, where a conversion to int would round it up.
    const double versao
        = leVersao(conexao.db(), QStringLiteral("Select v.VER_VERSAO from versao v"), alvo.stringConexao()).toDouble();
    if (versao >= VersaoOutraInstalacao)
        return;
    // One file, "57.sql" in the other installation's folder, serves every older version. The
    // version is not read again afterwards, so a script that leaves it below 57 runs again next
    // time.
    const QString arquivo
        = QDir(m_configuracao.outraInstalacao).filePath(QStringLiteral("%1.sql").arg(VersaoOutraInstalacao));
    m_avisos.progresso(QStringLiteral("Atualizando o banco de dados da outra instalação do MDF-e: %1")
                           .arg(QFileInfo(arquivo).fileName()),
                       0, 1);
    rodaScript(conexao.nome(), arquivo);
    m_avisos.progresso(QStringLiteral("Banco de dados da outra instalação do MDF-e verificado."), 1, 1);
}
