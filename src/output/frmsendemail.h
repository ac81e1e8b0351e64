#pragma once
// Sends documents by e-mail: recipient, subject, message and the attached
// files, with the choice of leaving the PDFs out. The send runs in the
// background; the window stays open.

#include <QDialog>
#include <QStringList>

class CampoMultilinha;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TDM;

class TfrmSendEmail : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSendEmail(TDM& dm, QWidget* parent = nullptr);

    // Opens the window modally, prefilled from the company's settings.
    static void EnviarEmail(TDM& dm, const QString& destinatario, const QStringList& arquivos,
                            QWidget* parent = nullptr);
    // Fills recipient, subject and message from the settings and the list of
    // attachments; false (after telling the user) when the settings cannot be read.
    bool preenche(const QString& destinatario, const QStringList& arquivos);
    // The files that will be attached, after the PDF choice.
    QStringList anexosEscolhidos() const;
    void enviarClick();

    // 1: remember the typed recipient for the caller that opened the window
    // ("PosicaoCombobox", "FrmSendEmail.edtPara" of the local INI).
    int tag = 0;
    static inline const QString SecaoIni = QStringLiteral("PosicaoCombobox");
    static inline const QString ChaveIni = QStringLiteral("FrmSendEmail.edtPara");

    QLineEdit *edtPara, *edtAssunto;
    CampoMultilinha* memMensagem;
    QListWidget* lstAnexos;
    QRadioButton *rbPdfSim, *rbPdfNao;
    QPushButton* btnEnviar;

protected:
    void done(int resultado) override;

private:
    TDM& m_dm;
    QStringList m_arquivos;
};
