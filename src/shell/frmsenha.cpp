/*
 * Checks a user and password against the database and, on success, fills the session globals that
 * later windows read. Enter moves from the user to the password and from there to entrar, which
 * does the query, the comparison and the commit inside one TRPrinc transaction. Failed attempts
 * show a message and leave the dialog open. The last accepted user name is kept in the ini file
 * and offered again by showEvent. Closing is blocked until entrar succeeds or sairDoSistema runs.
 */
#include "shell/frmsenha.h"

#include "registro/camposbusca.h"
#include "data/dataerror.h"
#include "data/dm.h"
#include "common/func.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlError>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString TituloErro = QStringLiteral("Erro: Emissor CT-e Corvaly");

} // namespace

TFrmSenha::TFrmSenha(TDM& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_dm(dm)
{
    setWindowTitle(QStringLiteral("Usuário e Senha"));
    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap(QDir(dm.pastaExecutavel()).filePath(QStringLiteral("skin/revenda/logo.png"))));
    logo->setAlignment(Qt::AlignCenter);

    m_usuario = new QLineEdit(QStringLiteral("ADM"), this);
    m_usuario->setObjectName(QStringLiteral("edtUsuario"));
    forcaMaiusculas(m_usuario);
    m_senha = new QLineEdit(this);
    m_senha->setObjectName(QStringLiteral("edtSenha"));
    m_senha->setEchoMode(QLineEdit::Password);
    // The filter sees focus changes and keys before the fields do, which lets it handle Enter
    // ahead of QDialog.
    m_usuario->installEventFilter(this);
    m_senha->installEventFilter(this);

    m_entrar = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Entrar"), this);
    m_entrar->setToolTip(QStringLiteral("Entrar no Sistema"));
    m_entrar->setAutoDefault(false);
    m_sair = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Sair"), this);
    m_sair->setToolTip(QStringLiteral("Sair do sistema"));
    m_sair->setAutoDefault(false);
    connect(m_entrar, &QPushButton::clicked, this, &TFrmSenha::entrar);
    connect(m_sair, &QPushButton::clicked, this, &TFrmSenha::sairDoSistema);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Usuário :"), m_usuario);
    campos->addRow(QStringLiteral("Senha :"), m_senha);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(m_entrar);
    botoes->addWidget(m_sair);
    auto* corpo = new QVBoxLayout(this);
    corpo->addWidget(logo);
    corpo->addLayout(campos);
    corpo->addLayout(botoes);
}

void TFrmSenha::showEvent(QShowEvent* e)
{
    setWindowTitle(m_dm.sNomeRevenda + QStringLiteral(" - ") + QStringLiteral("Login - ")
                   + Func::VersaoExe(QCoreApplication::applicationFilePath()));
    // Replaces the "ADM" given in the constructor with the name stored by the last successful
    // login.
    m_usuario->setText(m_dm.LeIni(TDM::ArquivoIni, QStringLiteral("ConfiguracaoLocal"), QStringLiteral("Usuario")).trimmed());
    m_senha->clear();
    m_usuario->setFocus();
    QDialog::showEvent(e);
}

bool TFrmSenha::eventFilter(QObject* alvo, QEvent* e)
{
    // Going back to the user field discards the password. This also happens when entrar puts the
    // focus there after an unknown user.
    if (e->type() == QEvent::FocusIn && alvo == m_usuario)
        m_senha->clear();
    if (e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            if (alvo == m_usuario)
                m_senha->setFocus();
            else if (alvo == m_senha)
                entrar();
            // Enter is consumed here for both fields, so it does not reach the dialog as well.
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

void TFrmSenha::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // The default Escape handling would reject the dialog without ending the transaction.
        sairDoSistema();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrmSenha::closeEvent(QCloseEvent* e)
{
    // Only a successful login (or leaving the program) closes this window.
    if (!m_podeFechar) {
        e->ignore();
        return;
    }
    // entrar or sairDoSistema may have ended the transaction already, so it is committed only if
    // still active.
    if (m_dm.TRPrinc.ativa())
        m_dm.TRPrinc.confirma();
    QDialog::closeEvent(e);
}

void TFrmSenha::sairDoSistema()
{
    m_podeFechar = true;
    try {
        m_dm.TRPrinc.confirma();
    } catch (const DataError&) {
        // The program is being left, so a failed commit is rolled back quietly and the dialog
        // closes anyway.
        m_dm.TRPrinc.desfaz();
    }
    done(SaiuDoSistema);
}

void TFrmSenha::entrar()
{
    const QString senha = m_senha->text();
    const QString titulo = QApplication::applicationName();
    try {
        // From here each way out ends the transaction: commit for success and for an unknown user,
        // rollback for a wrong password and for a DataError.
        m_dm.TRPrinc.reinicia();
        QSqlQuery q(m_dm.TRPrinc.db());
        q.setForwardOnly(true);
        const bool suporte = senha == m_dm.senhaSuporte();
        bool ok = false;
        if (suporte) {
            ok = q.exec(QStringLiteral("select * FROM usuario U inner join grupo_usuario GU ON "
                                       "(U.cod_grupo = GU.cod_grupo) WHERE GU.super_grupo = 'S'"));
        } else {
            // Both queries must deliver COD_USU, NOME_USU and NOME_GRUPO, which are read below by
            // column name.
            ok = q.prepare(QStringLiteral("SELECT U.*, GU.nome_grupo FROM USUARIO U inner join grupo_usuario GU "
                                          "ON ( GU.cod_grupo = U.cod_grupo )  WHERE U.NOME_USU = :USUARIO"));
            q.bindValue(QStringLiteral(":USUARIO"), m_usuario->text());
            ok = ok && q.exec();
        }
        // Turning the failure into a DataError sends it through the same rollback and message as
        // errors of the transaction calls.
        if (!ok)
            throw DataError(q.lastError().text());
        if (!q.next()) {
            // Releases the open result set before the transaction under it ends.
            q.finish();
            m_dm.TRPrinc.confirma();
            KDialog(QStringLiteral("Usuário não Cadastrado"), titulo, QStringLiteral("INFO"));
            m_usuario->setFocus();
            return;
        }
        // Only the stored value is trimmed: a column value "ABC  " matches a typed "ABC", but a
        // typed "ABC " does not match.
        if (!suporte && senha != q.value(QStringLiteral("SENHA_USU")).toString().trimmed()) {
            q.finish();
            m_dm.TRPrinc.desfaz();
            KDialog(QStringLiteral("Senha Inválida"), titulo, QStringLiteral("INFO"));
            m_senha->setFocus();
            return;
        }
        // Must be read before finish(), after which the query has no current row.
        iCodUsu = q.value(QStringLiteral("COD_USU")).toInt();
        UsuarioStr = q.value(QStringLiteral("NOME_USU")).toString();
        GrupoStr = q.value(QStringLiteral("NOME_GRUPO")).toString();
        q.finish();
        // The value comes before the key here, whereas LeIni takes the key as its third argument.
        m_dm.GravaIni(TDM::ArquivoIni, QStringLiteral("ConfiguracaoLocal"), m_usuario->text().trimmed(),
                      QStringLiteral("Usuario"));
        m_dm.TRPrinc.confirma();
    } catch (const DataError& e) {
        m_dm.TRPrinc.desfaz();
        KDialog(QStringLiteral("Erro ao Selecionar o Usuário"), TituloErro, QStringLiteral("ERRO"), e.mensagem());
        // m_podeFechar is still false, so the dialog stays open for another attempt.
        return;
    }
    m_podeFechar = true;
    done(Entrou);
}
