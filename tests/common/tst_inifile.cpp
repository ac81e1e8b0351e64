/*
 * Checks how TDM reads and writes an INI file in the folder it is given, and how connection
 * settings and the SYSDBA password are derived from it. Before each test init() makes a fresh
 * temporary folder and a TDM on it, so a test starts without a file unless it creates one. Tests
 * put raw bytes on disk with escreve() or call GravaIni(), then read back through LeIni() or
 * conexaoConfigurada(). The password test also changes the process environment, which a new folder
 * does not reset.
 */
#include "data/dataerror.h"
#include "data/dm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstIniFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void arquivoAusenteLeVazio();
    void gravaCriaArquivoESecao();
    void secaoSemDiferencaDeMaiusculas();
    void mantemOResto();
    void subCaminhoRelativo();
    void arquivoQuebradoLeVazio();
    void arquivoLatin1();
    void senhaSysdbaConfiguravel();

private:
    void escreve(const QString& nome, const QByteArray& dados);
    // Declared before m_dm, so at the end the TDM is destroyed first and its folder is removed
    // after it.
    std::unique_ptr<QTemporaryDir> m_pasta;
    std::unique_ptr<TDM> m_dm;
};

void TstIniFile::init()
{
    m_pasta = std::make_unique<QTemporaryDir>();
    m_dm = std::make_unique<TDM>(m_pasta->path());
}

void TstIniFile::escreve(const QString& nome, const QByteArray& dados)
{
    // Opened without the Text flag, so line endings reach the disk exactly as given; the
    // destructor closes and flushes the file before the test reads it.
    QFile f(m_pasta->filePath(nome));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

void TstIniFile::arquivoAusenteLeVazio()
{
    QCOMPARE(m_dm->LeIni(TDM::ArquivoIni, "ConfiguracaoLocal", "SERVIDOR"), QString());
    const ConexaoBanco c = m_dm->conexaoConfigurada();
    QCOMPARE(c.stringConexao(), QStringLiteral(":"));
}

void TstIniFile::gravaCriaArquivoESecao()
{
    // value comes before key
    m_dm->GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", "ADM", "Usuario");
    QVERIFY(QFile::exists(m_pasta->filePath(TDM::ArquivoIni)));
    QCOMPARE(m_dm->LeIni(TDM::ArquivoIni, "ConfiguracaoLocal", "Usuario"), QStringLiteral("ADM"));
    QCOMPARE(m_dm->LeIni(TDM::ArquivoIni, "ConfiguracaoLocal", "Outra"), QString());
    m_dm->GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", "", "Usuario");
    QCOMPARE(m_dm->LeIni(TDM::ArquivoIni, "ConfiguracaoLocal", "Usuario"), QString());
}

void TstIniFile::secaoSemDiferencaDeMaiusculas()
{
    escreve(TDM::ArquivoIni, "[ConfiguracaoLocal]\r\nSERVIDOR=localhost\r\nCaminhoBanco=/dados/banco.fdb\r\n");
    QCOMPARE(m_dm->LeIni(TDM::ArquivoIni, "configuracaolocal", "SERVIDOR"), QStringLiteral("localhost"));
    // The section is written and read under three spellings. The new key has to join the existing
    // section, and SERVIDOR must still be found there afterwards.
    m_dm->GravaIni(TDM::ArquivoIni, "CONFIGURACAOLOCAL", "ADM", "Usuario");
    QCOMPARE(m_dm->LeIni(TDM::ArquivoIni, "ConfiguracaoLocal", "Usuario"), QStringLiteral("ADM"));
    QCOMPARE(m_dm->conexaoConfigurada().stringConexao(), QStringLiteral("localhost:/dados/banco.fdb"));
}

void TstIniFile::mantemOResto()
{
    escreve(TDM::ArquivoIni, "; instalado pelo suporte\n[ConfiguracaoLocal]\nSERVIDOR=srv\n\n[ConfiguracaoBackup]\nDIAS=7\n");
    m_dm->GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", "MARIA", "Usuario");
    QFile f(m_pasta->filePath(TDM::ArquivoIni));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    QVERIFY(conteudo.contains("; instalado pelo suporte"));
    QVERIFY(conteudo.indexOf("[ConfiguracaoLocal]") < conteudo.indexOf("[ConfiguracaoBackup]"));
    QCOMPARE(m_dm->LeIni(TDM::ArquivoIni, "ConfiguracaoLocal", "SERVIDOR"), QStringLiteral("srv"));
    QCOMPARE(m_dm->LeIni(TDM::ArquivoIni, "ConfiguracaoBackup", "DIAS"), QStringLiteral("7"));
}

void TstIniFile::subCaminhoRelativo()
{
    // Opening a QFile for writing does not create missing folders, so the path has to exist first.
    QVERIFY(QDir(m_pasta->path()).mkpath("skin/revenda"));
    escreve("skin/revenda/RevConf.ini", "[REVENDA]\nNOME=Transportes Ltda\nSITE=x\n");
    QCOMPARE(m_dm->LeIni("skin/revenda/RevConf.ini", "REVENDA", "NOME"), QStringLiteral("Transportes Ltda"));
}

void TstIniFile::arquivoQuebradoLeVazio()
{
    escreve(TDM::ArquivoIni, QByteArray("\x00\xff\xfe garbage ]]][[\x01", 20));
    QCOMPARE(m_dm->LeIni(TDM::ArquivoIni, "ConfiguracaoLocal", "SERVIDOR"), QString());
}

void TstIniFile::arquivoLatin1()
{
    // Byte 0xC3 is Ã in Latin-1. As UTF-8 it would open a two-byte sequence that the following O
    // cannot complete, so plain UTF-8 decoding would lose the letter.
    escreve(TDM::ArquivoIni, "[ConfiguracaoLocal]\nUsuario=JO\xC3O\n");
    QCOMPARE(m_dm->LeIni(TDM::ArquivoIni, "ConfiguracaoLocal", "Usuario"), QStringLiteral("JOÃO"));
}

void TstIniFile::senhaSysdbaConfiguravel()
{
    // The environment wins over the INI file, which wins over the built-in default. A value
    // inherited from the shell would hide the other two, so it is cleared first.
    qunsetenv("OBRANTEL_SYSDBA_PASSWORD");
    QCOMPARE(m_dm->senhaSysdba(), QStringLiteral("fenwillow"));
    m_dm->GravaIni(TDM::ArquivoIni, "Seguranca", "outra", "SenhaSYSDBA");
    QCOMPARE(m_dm->conexaoConfigurada().senha, QStringLiteral("outra"));
    qputenv("OBRANTEL_SYSDBA_PASSWORD", "do-ambiente");
    QCOMPARE(m_dm->senhaSysdba(), QStringLiteral("do-ambiente"));
    qunsetenv("OBRANTEL_SYSDBA_PASSWORD");
}

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
