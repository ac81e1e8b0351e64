#pragma once
// The company's SMTP settings (its PARAMETROS row): server, port, security,
// sender, login, default subject and message, with provider presets and a
// test send to a return address.

#include <QDialog>
#include <QString>

class CampoMultilinha;
class Dataset;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDM;
class VinculoCampos;

// What the presets give an address: empty host / zero port / -1 security
// leave the field as it was.
struct PresetEmail
{
    QString host;
    int porta = 0;
    int tipo = -1;
};
// The presets for `email`, later rows of the table overriding earlier ones.
PresetEmail presetEmail(const QString& email);

class TfrmConfigEmail : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConfigEmail(TDM& dm, QWidget* parent = nullptr);
    ~TfrmConfigEmail() override;

    // Opens the window modally on the current company.
    static void ShowConfigEmail(TDM& dm, QWidget* parent = nullptr);

    // Asks "Carregar configuração padrão?" and applies the presets on "yes".
    void emailSaiu();
    void salvarClick();
    void testarClick();
    void reject() override;

    Dataset* DSParametros;
    QLineEdit *edtHost, *edtPorta, *edtEmail, *edtNome, *edtUsuario, *edtSenha, *edtAssunto, *edtEmailRetorno;
    QComboBox *cbTipo, *cbAutenticacao;
    CampoMultilinha* memMensagem;
    QPushButton *btnSalvar, *btnTestar;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    bool edita();

    TDM& m_dm;
    VinculoCampos* m_vinculo;
};
