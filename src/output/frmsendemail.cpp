/*
 * Shows an e-mail form for a set of files and hands the finished message to a background send.
 * preenche() must succeed before the window is shown, as it loads the settings, the default texts
 * and the file list. enviarClick() loads the settings again and combines them with what the form
 * holds at that moment. Closing the window can store the recipient in the local INI, depending on
 * tag.
 */
#include "output/frmsendemail.h"

#include "data/dataerror.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "dataui/camposTexto.h"
#include "output/envioemail.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString Titulo = QStringLiteral("Envio de Email");

void erroConfiguracao(const DataError& e)
{
    KDialog(QStringLiteral("Não foi possível ler as configurações de e-mail da empresa. Tente de novo; se o erro "
                           "continuar, verifique a conexão com o banco de dados."),
            Titulo, QStringLiteral("ERRO"), e.mensagem());
}

} // namespace

TfrmSendEmail::TfrmSendEmail(TDM& dm, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setWindowTitle(Titulo);
    setModal(true);
    edtPara = new QLineEdit(this);
    // What is typed is lower-cased, keeping the cursor where it was.
    connect(edtPara, &QLineEdit::textEdited, this, [this](const QString& texto) {
        // Text already in lower case is left alone. Otherwise setText() would move the cursor to
        // the end, which is why its position is saved and restored; setText() does not emit
        // textEdited, so this does not call itself.
        if (texto == texto.toLower())
            return;
        const int cursor = edtPara->cursorPosition();
        edtPara->setText(texto.toLower());
        edtPara->setCursorPosition(cursor);
    });
    edtAssunto = new QLineEdit(this);
    memMensagem = new CampoMultilinha(this);
    lstAnexos = new QListWidget(this);
    auto* grupoPdf = new QGroupBox(QStringLiteral(" Enviar PDFs "), this);
    rbPdfSim = new QRadioButton(QStringLiteral("Sim"), grupoPdf);
    rbPdfNao = new QRadioButton(QStringLiteral("Não"), grupoPdf);
    rbPdfSim->setChecked(true);
    auto* pdf = new QHBoxLayout(grupoPdf);
    pdf->addWidget(rbPdfSim);
    pdf->addWidget(rbPdfNao);
    btnEnviar = new QPushButton(QStringLiteral("Enviar Email"), this);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Enviar para :"), edtPara);
    campos->addRow(QStringLiteral("Assunto :"), edtAssunto);
    campos->addRow(QStringLiteral("Mensagem :"), memMensagem);
    campos->addRow(QStringLiteral("Anexos :"), lstAnexos);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addWidget(grupoPdf);
    layout->addWidget(btnEnviar);
    connect(btnEnviar, &QPushButton::clicked, this, &TfrmSendEmail::enviarClick);
    resize(560, 480);
}

// tag keeps its default 0 here, so this route does not store the recipient. A caller that wants it
// stored has to create the window itself and set tag to 1.
void TfrmSendEmail::EnviarEmail(TDM& dm, const QString& destinatario, const QStringList& arquivos, QWidget* parent)
{
    TfrmSendEmail janela(dm, parent);
    if (janela.preenche(destinatario, arquivos))
        janela.exec();
}

// Both reads from the settings come before any field is changed, so a failure leaves the form as
// it was.
bool TfrmSendEmail::preenche(const QString& destinatario, const QStringList& arquivos)
{
    QString mensagem;
    try {
        m_dm.ConfigurarEmail();
        mensagem = m_dm.RetornaStringTabela(QStringLiteral("SMTP_MEN"), QStringLiteral("PARAMETROS"),
                                            QStringLiteral("COD_EMP"), iEmp);
    } catch (const DataError& e) {
        erroConfiguracao(e);
        return false;
    }
    // Lower-cased here too, because the handler on edtPara reacts only to typing.
    edtPara->setText(destinatario.toLower());
    edtAssunto->setText(m_dm.EnviaEmail().Assunto);
    memMensagem->setPlainText(mensagem);
    // The paths are kept as received, while the list shows them with native separators. The
    // attachments are taken from m_arquivos, not from the list's text.
    m_arquivos = arquivos;
    lstAnexos->clear();
    for (const QString& arquivo : arquivos)
        lstAnexos->addItem(QDir::toNativeSeparators(arquivo));
    return true;
}

// With "Não", a file is dropped when its last extension contains "pdf" in any letter case:
// "CTE.PDF" is left out, "cte.pdf.zip" stays because its suffix is "zip".
QStringList TfrmSendEmail::anexosEscolhidos() const
{
    QStringList escolhidos;
    for (const QString& arquivo : m_arquivos)
        if (rbPdfSim->isChecked() || !QFileInfo(arquivo).suffix().toLower().contains(u"pdf"))
            escolhidos << arquivo;
    return escolhidos;
}

void TfrmSendEmail::enviarClick()
{
    try {
        // Read again on each send, so settings changed since the window opened are used. If that
        // fails, nothing is sent.
        m_dm.ConfigurarEmail();
    } catch (const DataError& e) {
        erroConfiguracao(e);
        return;
    }
    MensagemEmail m = MensagemEmail::de(m_dm.EnviaEmail());
    m.assunto = edtAssunto->text();
    // The typed text takes the place of every "%s" in the HTML template, so the template must keep
    // that mark for the message to appear.
    m.corpo = TEnviaEmail::ModeloHtml().replace(QStringLiteral("%s"), memMensagem->toPlainText());
    m.destinatarios = {edtPara->text().trimmed()};
    m.anexos = anexosEscolhidos();
    m.arquivoCA = arquivoCAEmail(m_dm);
    enviarEmailEmSegundoPlano(std::move(m));
}

// accept(), reject() and the close button all pass through here, so the recipient is stored
// however the window closes, even if nothing was sent. A failed write is reported but does not
// keep the window open.
void TfrmSendEmail::done(int resultado)
{
    if (tag == 1) {
        try {
            m_dm.GravaIni(TDM::ArquivoIni, SecaoIni, edtPara->text().trimmed(), ChaveIni);
        } catch (const DataError& e) {
            KDialog(QStringLiteral("Não foi possível guardar o destinatário para o próximo envio. Confira o espaço "
                                   "em disco e a permissão de gravação na pasta do programa."),
                    Titulo, QStringLiteral("ERRO"), e.mensagem());
        }
    }
    QDialog::done(resultado);
}
