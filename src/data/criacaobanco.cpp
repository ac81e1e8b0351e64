/*
 * Creates a Firebird database in two stages: the client library's C API makes the empty file, then
 * a named Qt connection runs the SQL scripts embedded in the program. criaBanco drives the whole
 * sequence of check, create, connect, run scripts, disconnect and publish. A local database goes
 * through a temporary file, while one on a server is made directly under its final path. Failures
 * travel as DataError, and criaBanco closes its connection before passing them on.
 */
#include "data/criacaobanco.h"

#include "data/dataerror.h"
#include "data/scriptrunner.h"

#include "common/arquivoduravel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <ibase.h>

namespace {

// Appends one entry of the parameter block: tag, one length byte, then the bytes without a
// terminator. "UTF8" becomes the tag, 4 and four letters. The single length byte limits a value to
// 255 bytes.
void adicionaTexto(std::string& dpb, char item, const QByteArray& valor)
{
    dpb += item;
    dpb += char(valor.size());
    dpb += valor.toStdString();
}

// The number goes in as four bytes, lowest first: 8192 (0x2000) is written 00 20 00 00.
void adicionaInteiro(std::string& dpb, char item, int valor)
{
    dpb += item;
    dpb += char(4);
    for (int i = 0; i < 4; ++i)
        dpb += char((valor >> (8 * i)) & 0xFF);
}

QString mensagemFirebird(const ISC_STATUS* status)
{
    QString texto;
    char buffer[512];
    const ISC_STATUS* vetor = status;
    // Each call turns one entry of the status vector into text and advances the local pointer; 0
    // means there are no more.
    while (fb_interpret(buffer, sizeof buffer, &vetor) > 0) {
        if (!texto.isEmpty())
            texto += QStringLiteral(" - ");
        texto += QString::fromLocal8Bit(buffer);
    }
    return texto;
}

bool local(const ConexaoBanco& conexao)
{
    return conexao.servidor.trimmed().isEmpty();
}

// A free name beside the database being made, for building it.
QString nomeEmConstrucao(const QString& caminho)
{
    const QFileInfo info(caminho);
    // For /dados/obra.fdb this gives /dados/.obra.fdb.criando- plus 12 hexadecimal digits. Staying
    // in the same folder keeps both names on one volume.
    return info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".criando-")
                               + QUuid::createUuid().toString(QUuid::Id128).left(12));
}

QString leRecurso(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Script de estrutura ausente do programa: %1").arg(caminho));
    return QString::fromUtf8(arquivo.readAll());
}

// Refuses an empty path and an existing local file.
void recusaDestino(const ConexaoBanco& conexao)
{
    if (conexao.caminhoBanco.trimmed().isEmpty())
        throw DataError(QStringLiteral("Informe o caminho do banco de dados a criar."));
    // Only a local path can be tested from here; a path on a server means nothing to this
    // machine's file system.
    if (local(conexao) && QFileInfo::exists(conexao.caminhoBanco.trimmed()))
        throw DataError(QStringLiteral("O arquivo \"%1\" já existe e não será sobrescrito. "
                                       "Escolha outro caminho ou remova o arquivo.")
                            .arg(conexao.caminhoBanco.trimmed()));
}

// The database of `conexao`, named `nome` in messages.
void criaArquivoComo(const ConexaoBanco& conexao, const QString& nome)
{
    std::string dpb(1, char(isc_dpb_version1));
    adicionaTexto(dpb, isc_dpb_user_name, conexao.usuario.toUtf8());
    if (!conexao.senha.isEmpty())
        adicionaTexto(dpb, isc_dpb_password, conexao.senha.toUtf8());
    adicionaInteiro(dpb, isc_dpb_page_size, 8192);
    adicionaInteiro(dpb, isc_dpb_sql_dialect, 3);
    adicionaTexto(dpb, isc_dpb_set_db_charset, "UTF8");
    adicionaTexto(dpb, isc_dpb_lc_ctype, "UTF8");

    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    const QByteArray banco = conexao.nomeBanco().toLocal8Bit();
    // The name length 0 means a zero-terminated name. The block is passed with its size because
    // its integers contain zero bytes.
    isc_create_database(status, 0, banco.constData(), &handle, short(dpb.size()), dpb.data(), 0);
    // An error needs both the leading 1 and a nonzero code, so a status holding only warnings
    // passes.
    if (status[0] == 1 && status[1] != 0)
        throw DataError(QStringLiteral("Não foi possível criar o banco de dados \"%1\": %2")
                            .arg(nome, mensagemFirebird(status)));
    isc_detach_database(status, &handle);
}

} // namespace

namespace CriacaoBanco {

QString scriptEstrutura() { return leRecurso(QStringLiteral(":/db/estrutura.sql")); }
QString scriptDemo() { return leRecurso(QStringLiteral(":/db/demo.sql")); }

void criaArquivo(const ConexaoBanco& conexao)
{
    recusaDestino(conexao);
    criaArquivoComo(conexao, conexao.stringConexao());
}

void aplicaScript(QSqlDatabase db, const QString& script, const QString& nomeScript)
{
    // Errors are gathered here instead of thrown from the callback, so that one exception can list
    // them, one per line.
    QStringList erros;
    ScriptRunner::executa(db, script, [&](const ComandoScript& comando, const QString& erro) {
        erros << QStringLiteral("linha %1: %2").arg(comando.linha).arg(erro);
    });
    if (!erros.isEmpty())
        throw DataError(QStringLiteral("Falha ao aplicar o script %1:\n%2").arg(nomeScript, erros.join(u'\n')));
}

void criaBanco(const ConexaoBanco& conexao, bool demo)
{
    // A local database is built under another name beside it and takes its
    // own name only when complete: a full disk or a kill never leaves a
    // half-built file under the name, so the user can simply try again.
    recusaDestino(conexao);
    const QString destino = conexao.caminhoBanco.trimmed();
    ConexaoBanco construcao = conexao;
    if (local(conexao))
        construcao.caminhoBanco = nomeEmConstrucao(destino);
    // A unique name keeps abreConexao from replacing a connection already in use.
    const QString nomeConexao = QStringLiteral("criacao-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        criaArquivoComo(construcao, conexao.stringConexao());
        {
            // The inner block destroys db before fechaConexao: Qt requires that no copy of a
            // connection remains when it is removed.
            QSqlDatabase db = abreConexao(nomeConexao, construcao);
            aplicaScript(db, scriptEstrutura(), QStringLiteral("de estrutura"));
            if (demo)
                aplicaScript(db, scriptDemo(), QStringLiteral("de demonstração"));
        }
        // The connection must release the file before it takes its final name.
        fechaConexao(nomeConexao);
        QString erro;
        if (local(conexao) && !ArquivoDuravel::Publicar(construcao.caminhoBanco, destino, erro))
            throw DataError(erro);
    } catch (const DataError&) {
        // Also reached when creation failed before connecting or when publishing failed after
        // closing, so the name may not be registered here.
        fechaConexao(nomeConexao);
        // On a server the file is the server's: a half-built one stays there.
        if (local(conexao))
            QFile::remove(construcao.caminhoBanco);
        throw;
    }
}

} // namespace CriacaoBanco
