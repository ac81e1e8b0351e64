// The login window driven as a user would, on a demo database.

#include "tests/support/bancoteste.h"
#include "shell/frmsenha.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

class TstLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tentativas_data();
    void tentativas();
    void suporteComUsuarioVazio();
    void teclas();
    void fecharSoAposEntrar();
    void tituloSemRevenda();
    void erroDeBancoNaoEntra();

private:
    std::unique_ptr<BancoTeste> m_banco;
    // Built on m_banco's data module, so it is declared after it and destroyed before it.
    std::unique_ptr<TFrmSenha> m_login;
    InterfaceGravada m_ui;
};

// The password for CARLA is stored with spaces on both sides on purpose; two rows of
// tentativas_data depend on it. The application name set here is the title tentativas expects on
// refused logins.
void TstLogin::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("MDF-e"));
    m_banco = std::make_unique<BancoTeste>(true);
    m_banco->executa("insert into GRUPO_USUARIO (COD_GRUPO, NOME_GRUPO, SUPER_GRUPO) values (2, 'EXPEDICAO', 'N')");
    m_banco->executa("insert into USUARIO (COD_USU, NOME_USU, SENHA_USU, COD_GRUPO) values (2, 'CARLA', '  c4rla  ', 2)");
    defineInterfaceUsuario(&m_ui);
}

void TstLogin::init()
{
    // Assigned in place, because defineInterfaceUsuario was given the address of this member once,
    // in initTestCase.
    m_ui = InterfaceGravada();
    iCodUsu = 0;
    UsuarioStr.clear();
    GrupoStr.clear();
    // GravaIni takes the value before the key, while LeIni takes the key last with no value. This
    // must come before show(), which fills the user field from that entry.
    m_banco->dm().GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", "", "Usuario");
    m_login = std::make_unique<TFrmSenha>(m_banco->dm());
    m_login->show();
}

void TstLogin::cleanup()
{
    m_login.reset();
}

void TstLogin::tentativas_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("mensagem"); // empty: logged in
    QTest::addColumn<int>("codigo");
    QTest::newRow("administrador") << "ADM" << "adm" << "" << 1;
    QTest::newRow("usuario desconhecido") << "ZECA" << "adm" << "Usuário não Cadastrado" << 0;
    QTest::newRow("senha errada") << "ADM" << "ADM" << "Senha Inválida" << 0;
    QTest::newRow("senha vazia") << "ADM" << "" << "Senha Inválida" << 0;
    QTest::newRow("usuario vazio") << "" << "adm" << "Usuário não Cadastrado" << 0;
    // Spaces around the stored password are ignored but typed ones are not: "c4rla" matches "
    // c4rla  ", while " c4rla" in the next row is refused.
    QTest::newRow("senha gravada com espacos") << "CARLA" << "c4rla" << "" << 2;
    QTest::newRow("espacos digitados contam") << "CARLA" << " c4rla" << "Senha Inválida" << 0;
    QTest::newRow("aspas no usuario") << "X' OR '1'='1" << "adm" << "Usuário não Cadastrado" << 0;
}

void TstLogin::tentativas()
{
    QFETCH(QString, usuario);
    QFETCH(QString, senha);
    QFETCH(QString, mensagem);
    QFETCH(int, codigo);
    m_login->edtUsuario()->setText(usuario);
    m_login->edtSenha()->setText(senha);
    m_login->entrar();
    QCOMPARE(iCodUsu, codigo);
    // Holds for both outcomes: a login attempt, accepted or refused, must not leave this
    // transaction open.
    QVERIFY(!m_banco->dm().TRPrinc.ativa());
    const QString gravado = m_banco->dm().LeIni(TDM::ArquivoIni, "ConfiguracaoLocal", "Usuario");
    if (mensagem.isEmpty()) {
        QVERIFY(m_ui.mensagens.isEmpty());
        QCOMPARE(m_login->result(), int(TFrmSenha::Entrou));
        QVERIFY(!m_login->isVisible());
        QCOMPARE(gravado, usuario);
        QCOMPARE(UsuarioStr, usuario);
        QVERIFY(!GrupoStr.isEmpty());
    } else {
        QCOMPARE(m_ui.mensagens.size(), 1);
        QCOMPARE(m_ui.mensagens[0].texto, mensagem);
        QCOMPARE(m_ui.mensagens[0].tipo, QStringLiteral("INFO"));
        QCOMPARE(m_ui.mensagens[0].titulo, QStringLiteral("MDF-e"));
        QVERIFY(m_login->isVisible());
        QCOMPARE(gravado, QString());
    }
}

void TstLogin::suporteComUsuarioVazio()
{
    // A name is stored first so that the empty value read back at the end proves the login
    // overwrote it, rather than init having left it empty.
    m_banco->dm().GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", "CARLA", "Usuario");
    m_login->edtUsuario()->setText("");
    m_login->edtSenha()->setText(m_banco->dm().senhaSuporte());
    m_login->entrar();
    QVERIFY(m_ui.mensagens.isEmpty());
    QCOMPARE(iCodUsu, 1); // the only super-group user
    QCOMPARE(GrupoStr, QStringLiteral("ADMINISTRADORES"));
    QCOMPARE(m_banco->dm().LeIni(TDM::ArquivoIni, "ConfiguracaoLocal", "Usuario"), QString());
    QCOMPARE(m_banco->dm().senhaSuporte(), QStringLiteral("vornig"));
}

void TstLogin::teclas()
{
    // On show the last user is filled in and the password cleared.
    m_login->hide();
    // The window was already shown by init with an empty entry, so it is hidden, the entry changed
    // and the window shown again. The spaces around the name must be trimmed away.
    m_banco->dm().GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", "  ADM ", "Usuario");
    m_login->show();
    QCOMPARE(m_login->edtUsuario()->text(), QStringLiteral("ADM"));
    // Focus changes only take effect in an active window, and the checks below rely on them.
    QVERIFY(QTest::qWaitForWindowActive(m_login.get()));
    // Drops any selection and puts the cursor last, so the typed letter is appended: "ADM" plus
    // "m" gives "ADMM".
    m_login->edtUsuario()->end(false);
    QTest::keyClicks(m_login->edtUsuario(), "m"); // forced to upper case
    QCOMPARE(m_login->edtUsuario()->text(), QStringLiteral("ADMM"));
    m_login->edtUsuario()->setText("ADM");
    m_login->edtUsuario()->setFocus();
    QTest::keyClick(m_login->edtUsuario(), Qt::Key_Return);
    QTRY_VERIFY(m_login->edtSenha()->hasFocus());
    QTest::keyClicks(m_login->edtSenha(), "adm");
    m_login->edtUsuario()->setFocus(); // entering the user field clears the password
    QTRY_COMPARE(m_login->edtSenha()->text(), QString());
    QTest::keyClicks(m_login->edtSenha(), "adm");
    QTest::keyClick(m_login->edtSenha(), Qt::Key_Return);
    QCOMPARE(iCodUsu, 1);
    QCOMPARE(m_login->result(), int(TFrmSenha::Entrou));
}

void TstLogin::fecharSoAposEntrar()
{
    QVERIFY(!m_login->close());
    QVERIFY(m_login->isVisible());
    QTest::keyClick(m_login.get(), Qt::Key_Escape);
    QCOMPARE(m_login->result(), int(TFrmSenha::SaiuDoSistema));
    QVERIFY(!m_login->isVisible());
}

void TstLogin::tituloSemRevenda()
{
    // No RevConf.ini beside the program: the caption starts with " - ".
    QVERIFY(m_login->windowTitle().startsWith(QStringLiteral(" - Login - ")));
    QVERIFY(m_login->windowTitle().size() > QStringLiteral(" - Login - ").size());
}

void TstLogin::erroDeBancoNaoEntra()
{
    m_banco->dm().fechaConexoes();
    m_login->edtUsuario()->setText("ADM");
    m_login->edtSenha()->setText("adm");
    m_login->entrar();
    // Reopened before the checks, since a failing QCOMPARE returns at once and would leave later
    // tests without a connection.
    m_banco->dm().abreConexoes();
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("Erro ao Selecionar o Usuário"));
    QCOMPARE(m_ui.mensagens[0].titulo, QStringLiteral("Erro: Emissor CT-e Corvaly"));
    QCOMPARE(m_ui.mensagens[0].tipo, QStringLiteral("ERRO"));
    QVERIFY(!m_ui.mensagens[0].detalhes.isEmpty());
    // The typed password must not leak into the error details. The comparison is case sensitive,
    // so the user name "ADM" appearing there would not trip it.
    QVERIFY(!m_ui.mensagens[0].detalhes.contains("adm"));
    QCOMPARE(iCodUsu, 0);
    QVERIFY(m_login->isVisible());
}

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
