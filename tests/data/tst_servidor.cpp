// The same data module over TCP, against the Firebird server that
// scripts/test starts on loopback.

#include "tests/support/bancoteste.h"
#include "data/criacaobanco.h"
#include "data/dataerror.h"

#include <QFile>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

// Holds tests that share one database file: initTestCase creates it on the server, and the two
// test functions reach it through m_arquivo.
class TstServidor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void conectaPorTcp();
    void senhaErradaNaoApareceNoErro();

private:
    QString m_arquivo;
};

void TstServidor::initTestCase()
{
    // A skip here makes Qt Test skip the whole class, so nothing below runs without a server.
    if (qEnvironmentVariableIsEmpty("OBRANTEL_TEST_FB_SERVER"))
        QSKIP("Sem servidor Firebird de teste (scripts/test inicia um e define OBRANTEL_TEST_FB_SERVER)");
    // A fresh UUID (32 hex digits) in the name keeps one run from meeting a database left by
    // another.
    m_arquivo = QStringLiteral("servidor-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128));
    CriacaoBanco::criaBanco(conexaoServidorTeste(m_arquivo), true);
}

void TstServidor::conectaPorTcp()
{
    const ConexaoBanco alvo = conexaoServidorTeste(m_arquivo);
    QTemporaryDir pasta;
    TDM dm(pasta.path());
    // GravaIni takes the value before the key. The settings must be written before abreConexoes()
    // without arguments, which is meant to pick them up from there.
    dm.GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", alvo.servidor, "SERVIDOR");
    dm.GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", alvo.caminhoBanco, "CaminhoBanco");
    dm.GravaIni(TDM::ArquivoIni, "Seguranca", alvo.senha, "SenhaSYSDBA");
    dm.abreConexoes();
    QCOMPARE(dm.stringConexao(), alvo.servidor + ":" + alvo.caminhoBanco);

    QSqlQuery q(dm.Conec());
    // The filter on current_connection picks this connection's own row. The protocol reads TCPv4
    // or TCPv6, hence the prefix test.
    QVERIFY(q.exec("select mon$remote_protocol from mon$attachments where mon$attachment_id = current_connection"));
    QVERIFY(q.next());
    QVERIFY2(q.value(0).toString().startsWith("TCP"), qPrintable(q.value(0).toString()));
    QCOMPARE(dm.RetornaStringTabela("RAZAO_EMP", "EMPRESA", "COD_EMP", 1), QStringLiteral("EMPRESA TESTE"));
    QCOMPARE(dm.BuscaUltimoCodigo("EMPRESA", "COD_EMP"), 2);
    QVERIFY(!dm.EstruturaAntiga());
}

void TstServidor::senhaErradaNaoApareceNoErro()
{
    ConexaoBanco alvo = conexaoServidorTeste(m_arquivo);
    alvo.senha = QStringLiteral("Errada#987");
    // This overload gets the target directly, so no settings are written.
    TDM dm(QDir::tempPath());
    try {
        dm.abreConexoes(alvo);
        QFAIL("a senha errada foi aceita");
    } catch (const DataError& e) {
        QVERIFY(e.mensagem().contains(alvo.stringConexao()));
        QVERIFY(!e.mensagem().contains("Errada#987"));
    }
}

QTEST_GUILESS_MAIN(TstServidor)
#include "tst_servidor.moc"
