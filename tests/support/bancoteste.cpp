/*
 * Gives each test its own embedded Firebird database in a temporary folder and the means to run
 * SQL on it. The constructor creates the file, records its path in the ini of that folder and
 * opens the connections; the SQL methods then all work on the connection of the owned TDM.
 * Failures surface as DataError. A separate function describes a server database from environment
 * variables instead.
 */
#include "tests/support/bancoteste.h"

#include "data/criacaobanco.h"
#include "data/dataerror.h"
#include "data/firebirdembutido.h"
#include "tests/support/pastasteste.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Before any test touches the client library: the tests' databases are opened
// the way the programs open them, and the programs a test starts inherit it.
void configuraFirebirdDosTestes()
{
    configuraFirebirdEmbutido(PastasTeste::Bin());
}
// Qt calls the function while the QCoreApplication is being constructed, so before any test method
// runs.
Q_COREAPP_STARTUP_FUNCTION(configuraFirebirdDosTestes)

} // namespace

BancoTeste::BancoTeste(bool demo)
{
    if (!m_pasta.isValid())
        throw DataError(QStringLiteral("Pasta temporária indisponível"));
    // The order matters: the file must exist and the ini must hold its path before abreConexoes()
    // connects.
    CriacaoBanco::criaBanco(conexao(), demo);
    m_dm = std::make_unique<TDM>(pasta());
    m_dm->GravaIni(TDM::ArquivoIni, QStringLiteral("ConfiguracaoLocal"), QString(), QStringLiteral("SERVIDOR"));
    m_dm->GravaIni(TDM::ArquivoIni, QStringLiteral("ConfiguracaoLocal"), caminho(), QStringLiteral("CaminhoBanco"));
    m_dm->abreConexoes();
}

QString BancoTeste::caminho() const
{
    return QDir(pasta()).filePath(QStringLiteral("teste.fdb"));
}

ConexaoBanco BancoTeste::conexao() const
{
    ConexaoBanco c;
    c.caminhoBanco = caminho();
    return c;
}

void BancoTeste::executa(const QString& sql)
{
    QSqlQuery q(m_dm->Conec());
    // The statement is added to the error text, so a failing test shows which SQL was refused.
    if (!q.exec(sql))
        throw DataError(q.lastError().text() + QStringLiteral(" em: ") + sql);
}

void BancoTeste::aplicaScript(const QString& caminhoArquivo)
{
    CriacaoBanco::aplicaScript(m_dm->Conec(), lerArquivo(caminhoArquivo), caminhoArquivo);
}

QVariant BancoTeste::valor(const QString& sql)
{
    QSqlQuery q(m_dm->Conec());
    if (!q.exec(sql))
        throw DataError(q.lastError().text() + QStringLiteral(" em: ") + sql);
    // First column of the first row; an invalid QVariant when the query returns no row.
    return q.next() ? q.value(0) : QVariant();
}

ConexaoBanco conexaoServidorTeste(const QString& nomeArquivo)
{
    ConexaoBanco c;
    c.servidor = qEnvironmentVariable("OBRANTEL_TEST_FB_SERVER");
    c.caminhoBanco = QDir(qEnvironmentVariable("OBRANTEL_TEST_FB_DIR")).filePath(nomeArquivo);
    // The fallback applies only when the variable is not set; one set to empty gives an empty
    // password.
    c.senha = qEnvironmentVariable("OBRANTEL_SYSDBA_PASSWORD", QStringLiteral("fenwillow"));
    return c;
}

QString lerArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    // Throwing keeps a missing file distinct from an empty one, which returns an empty string.
    if (!arquivo.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Arquivo não encontrado: %1").arg(caminho));
    return QString::fromUtf8(arquivo.readAll());
}
