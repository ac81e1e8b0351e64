/*
 * Declares a dialog whose result tells the caller whether to go on or leave the program. The
 * user's code, name and group are passed on through the session globals, not through this class.
 */
#pragma once
// Login window: user and password; on success the session's user is set.

#include <QDialog>

class QLineEdit;
class QPushButton;
class TDM;

class TFrmSenha : public QDialog
{
    Q_OBJECT
public:
    // Same values as QDialog's own codes, so exec() can be compared with them.
    enum Resultado { Entrou = QDialog::Accepted, SaiuDoSistema = QDialog::Rejected };

    explicit TFrmSenha(TDM& dm, QWidget* parent = nullptr);

    QLineEdit* edtUsuario() const { return m_usuario; }
    QLineEdit* edtSenha() const { return m_senha; }
    QPushButton* btnEntrar() const { return m_entrar; }
    QPushButton* btnSair() const { return m_sair; }

public slots:
    void entrar();
    void sairDoSistema();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    TDM& m_dm;
    QLineEdit* m_usuario = nullptr;
    QLineEdit* m_senha = nullptr;
    QPushButton* m_entrar = nullptr;
    QPushButton* m_sair = nullptr;
    // Stays false until a login succeeds or the user leaves; closeEvent checks it.
    bool m_podeFechar = false;
};
