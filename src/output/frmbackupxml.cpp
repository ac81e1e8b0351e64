/*
 * Lets the user choose a folder, a month and the kinds of file, packs the month's documents into
 * zip archives and can open a mail window with them attached. checagens refuses an incomplete
 * choice, pedido copies the widgets and the company's folders into a plain request, and gera runs
 * that request on a worker thread while a local event loop keeps the window painting. m_gerando is
 * set during that time and blocks closing. The mail button packs only when the folder holds no
 * archive of the chosen month.
 */
#include "output/frmbackupxml.h"

#include "data/dataerror.h"
#include "data/dm.h"
#include "data/execucaosql.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "dataui/camposTexto.h"
#include "engine/cte/cteengine.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/print/dacteprinter.h"
#include "engine/print/damdfeprinter.h"
#include "output/frmsendemail.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

namespace {

const QString Info = QStringLiteral("INFO");
const QString Erro = QStringLiteral("ERRO");
// First and last entries of the year list. The index of a year is its distance from PrimeiroAno.
constexpr int PrimeiroAno = 2015;
constexpr int UltimoAno = 2500;

} // namespace

TfrmBackupXML::TfrmBackupXML(TDM& dm, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setWindowTitle(Titulo);
    setModal(true);

    edtCaminho = new QLineEdit(this);
    // The path changes only through the folder dialog. It is shown with native separators, so code
    // that reads it converts them back.
    edtCaminho->setReadOnly(true);
    btnCaminho = new QPushButton(QStringLiteral("..."), this);
    btnCaminho->setFixedWidth(32);
    const QString padrao = pastaPadrao();
    // Creates the default folder with any missing parents; an existing one is left as it is.
    QDir().mkpath(padrao);
    edtCaminho->setText(QDir::toNativeSeparators(padrao));

    cmbMes = new QComboBox(this);
    for (int m = 1; m <= 12; ++m)
        cmbMes->addItem(NomeMes(m));
    cmbAno = new QComboBox(this);
    for (int a = PrimeiroAno; a <= UltimoAno; ++a)
        cmbAno->addItem(QString::number(a));
    const QDate hoje = QDate::currentDate();
    // The list index starts at 0 while months start at 1, so March is index 2.
    cmbMes->setCurrentIndex(hoje.month() - 1);
    // 2024 gives index 9. A clock set before 2015 selects the first year instead of a negative
    // index.
    cmbAno->setCurrentIndex(std::clamp(hoje.year(), PrimeiroAno, UltimoAno) - PrimeiroAno);

    chkCTe = new QCheckBox(QStringLiteral("CTe"), this);
    chkMDFe = new QCheckBox(QStringLiteral("MDFe"), this);
    chkXML = new QCheckBox(QStringLiteral("Arquivo XML"), this);
    chkPDF = new QCheckBox(QStringLiteral("Arquivo PDF"), this);
    // With everything checked and a default path filled in, checagens passes without any change by
    // the user.
    for (QCheckBox* c : {chkCTe, chkMDFe, chkXML, chkPDF})
        c->setChecked(true);

    btnGerar = new QPushButton(QStringLiteral("Gerar Backup"), this);
    btnEmail = new QPushButton(QStringLiteral("Enviar Email"), this);

    auto* caminho = new QHBoxLayout;
    caminho->addWidget(new QLabel(QStringLiteral("Salvar em"), this));
    caminho->addWidget(edtCaminho, 1);
    caminho->addWidget(btnCaminho);

    auto* grupoMes = new QGroupBox(QStringLiteral("Mês / Ano "), this);
    auto* mesAno = new QHBoxLayout(grupoMes);
    mesAno->addWidget(cmbMes, 1);
    mesAno->addWidget(cmbAno);

    auto* grupoTipo = new QGroupBox(QStringLiteral("Selecione o tipo do XML "), this);
    auto* tipos = new QHBoxLayout(grupoTipo);
    tipos->addWidget(chkCTe);
    tipos->addWidget(chkMDFe);

    auto* grupoArquivo = new QGroupBox(QStringLiteral("Tipo de Arquivo "), this);
    auto* arquivos = new QHBoxLayout(grupoArquivo);
    arquivos->addWidget(chkXML);
    arquivos->addWidget(chkPDF);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnGerar);
    botoes->addWidget(btnEmail);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(caminho);
    layout->addWidget(grupoMes);
    layout->addWidget(grupoTipo);
    layout->addWidget(grupoArquivo);
    layout->addLayout(botoes);

    connect(btnCaminho, &QPushButton::clicked, this, &TfrmBackupXML::EscolherPastaClick);
    connect(btnGerar, &QPushButton::clicked, this, &TfrmBackupXML::GerarBackupClick);
    connect(btnEmail, &QPushButton::clicked, this, &TfrmBackupXML::EnviarEmailClick);
    resize(460, 280);
}

void TfrmBackupXML::Mostrar(TDM& dm, QWidget* parent)
{
    // The window lives on the stack and exec returns only once it is closed, so `dm` and `parent`
    // need to last just for this call.
    TfrmBackupXML janela(dm, parent);
    janela.exec();
}

QString TfrmBackupXML::pastaPadrao() const
{
    return QDir(m_dm.pastaExecutavel()).filePath(QStringLiteral("FISCAIS/XML/"));
}

int TfrmBackupXML::ano() const
{
    // Reads the year from the text shown, so it does not depend on the offset used to fill the
    // list.
    return cmbAno->currentText().toInt();
}

int TfrmBackupXML::mes() const
{
    return cmbMes->currentIndex() + 1;
}

// The names are used in the month list and in the mail text. NomeMes(3) gives "MARCO"; a number
// outside 1 to 12 gives an empty text.
QString TfrmBackupXML::NomeMes(int mes)
{
    static const char* const nomes[] = {"JANEIRO", "FEVEREIRO", "MARCO",    "ABRIL",   "MAIO",     "JUNHO",
                                        "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
    return mes >= 1 && mes <= 12 ? QString::fromLatin1(nomes[mes - 1]) : QString();
}

void TfrmBackupXML::EscolherPastaClick()
{
    const QString pasta = QFileDialog::getExistingDirectory(this, QStringLiteral("Selecione a pasta"), pastaPadrao());
    // Cancelling the dialog returns an empty text, which leaves the current path in place.
    if (!pasta.isEmpty())
        edtCaminho->setText(QDir::toNativeSeparators(pasta));
}

// Shows one message for the first missing choice and stops there, so the user meets the problems
// one at a time.
bool TfrmBackupXML::checagens()
{
    if (!chkCTe->isChecked() && !chkMDFe->isChecked()) {
        KDialog(QStringLiteral("Nenhum tipo de XML selecionado!"), Titulo, Erro);
        return false;
    }
    if (!chkXML->isChecked() && !chkPDF->isChecked()) {
        KDialog(QStringLiteral("É necessário selecionar um tipo de arquivo!"), Titulo, Erro);
        return false;
    }
    if (edtCaminho->text().trimmed().isEmpty()) {
        KDialog(QStringLiteral("Selecione um caminho para salvar o arquivo!"), Titulo, Erro);
        return false;
    }
    return true;
}

BackupXML::Pedido TfrmBackupXML::pedido()
{
    // The folders of the selected company as the engines file into them now.
    m_dm.CarregaParametros(false);
    // Widgets and the data module are read here, on the window thread, and the worker receives
    // nothing but plain values.
    BackupXML::Pedido p;
    p.ano = ano();
    p.mes = mes();
    p.cte = chkCTe->isChecked();
    p.mdfe = chkMDFe->isChecked();
    p.xml = chkXML->isChecked();
    p.pdf = chkPDF->isChecked();
    p.pastaDestino = QDir::fromNativeSeparators(edtCaminho->text().trimmed());
    p.origens.xmlCTe = m_dm.CTe().Configuracoes().Arquivos().PathCTe();
    p.origens.pdfCTe = m_dm.DACQR().PathPDF();
    p.origens.xmlMDFe = m_dm.MDFe().Configuracoes().Arquivos().PathMDFe();
    p.origens.pdfMDFe = m_dm.MDFeDAMDFE().PathPDF();
    return p;
}

// Returns true only when at least one archive was written and none failed. The messages for the
// other outcomes are shown here, so callers need not add their own.
bool TfrmBackupXML::gera()
{
    const BackupXML::Pedido p = pedido();
    BackupXML::Resultado r;

    // Walking the folders and packing may take long: the window keeps
    // painting and the status window shows how far it got.
    m_gerando = true;
    setEnabled(false);
    QEventLoop laco;
    QPointer<TfrmBackupXML> janela(this);
    // The worker uses `r`, `p` and `laco` by reference. They stay valid because the join below
    // comes before this method leaves, and `r` is not read until then.
    std::thread t([&] {
        r = BackupXML::Gera(p, [janela](const QString& texto) {
            // Status texts are queued to the application's thread. The pointer is tested there,
            // when the text is about to be shown, so one that arrives after the window is gone is
            // dropped.
            QMetaObject::invokeMethod(
                qApp, [janela, texto] { if (janela) UI().status(texto); }, Qt::QueuedConnection);
        });
        // Queued, not called directly: if the worker finishes before the loop starts, the request
        // waits and ends the loop as soon as it runs.
        QMetaObject::invokeMethod(&laco, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // User input is held back while timers, painting and queued calls go on. The last status text
    // was posted before the quit, so it is handled before fechaStatus below.
    laco.exec(QEventLoop::ExcludeUserInputEvents);
    t.join();
    setEnabled(true);
    m_gerando = false;
    UI().fechaStatus();

    // An old archive that could not be removed is reported but does not decide the result, which
    // depends on `erro` and `gerados`.
    for (const QString& aviso : std::as_const(r.avisos))
        KDialog(QStringLiteral("Erro ao deletar arquivo: ") + aviso, Titulo, Erro,
                QStringLiteral("O arquivo compactado anterior deste mês não pôde ser apagado. Feche-o se estiver "
                               "aberto em outro programa e gere o backup de novo."));
    if (!r.erro.isEmpty()) {
        KDialog(QStringLiteral("Backup não gerado: o arquivo compactado não pôde ser gravado. Veja o motivo em "
                               "\"Leia mais\", corrija-o e gere o backup de novo."),
                Titulo, Erro, r.erro);
        return false;
    }
    // Nothing failed, but the month has no matching files, so this is shown as information and not
    // as an error.
    if (r.gerados.isEmpty()) {
        KDialog(QStringLiteral("Backup não gerado. XMLs não foram encontrados ou não existe."), Titulo, Info);
        return false;
    }
    return true;
}

void TfrmBackupXML::GerarBackupClick()
{
    if (!checagens())
        return;
    if (gera())
        KDialog(QStringLiteral("Backup Concluído!"), Titulo, Info);
}

void TfrmBackupXML::EnviarEmailClick()
{
    const QString pasta = QDir::fromNativeSeparators(edtCaminho->text().trimmed());
    // Archives already in the folder are sent as they are, without packing again, whatever the
    // check boxes say. The choices are checked only when a new run is needed.
    if (pasta.isEmpty() || BackupXML::ArquivosExistentes(pasta, ano(), mes()).isEmpty()) {
        if (!checagens())
            return;
        // The result is not needed: gera has shown its own message, and the archives found
        // afterwards decide whether to go on.
        gera();
    }
    // Only this month's archives: other files of the folder are not ours to send.
    const QStringList anexos = BackupXML::ArquivosExistentes(pasta, ano(), mes());
    if (anexos.isEmpty())
        return;

    // Both stay empty when the company has no row, and the mail window still opens.
    QString razao, cnpj;
    try {
        m_dm.TRAux.reinicia();
        QSqlQuery q = ExecutaSql(m_dm.TRAux.db(), QStringLiteral("select * from EMPRESA where COD_EMP = ?"), {iEmp});
        if (q.next()) {
            razao = q.value(QStringLiteral("RAZAO_EMP")).toString();
            cnpj = q.value(QStringLiteral("CNPJ_EMP")).toString();
        }
        m_dm.TRAux.confirma();
    } catch (const DataError& e) {
        // A failed read ends here with a message, before the mail window is created.
        m_dm.TRAux.desfaz();
        KDialog(QStringLiteral("Não foi possível ler os dados da empresa para o e-mail. Verifique a conexão com o "
                               "banco de dados e tente de novo."),
                Titulo, Erro, e.mensagem());
        return;
    }

    TfrmSendEmail envio(m_dm, this);
    envio.tag = 1;
    // The recipient used from here last time.
    const QString destinatario = m_dm.LeIni(TDM::ArquivoIni, TfrmSendEmail::SecaoIni, TfrmSendEmail::ChaveIni);
    // When preenche returns false the mail window is not shown.
    if (!envio.preenche(destinatario, anexos))
        return;
    envio.edtAssunto->setText(QStringLiteral("Envio de XML - ") + razao);
    // For March 2024 the text contains "MARCO/2024". Month and year come from the lists, the same
    // values used to find the attachments.
    envio.memMensagem->setPlainText(QStringLiteral("Segue em anexo o backup do XML referente ao mes de ") +
                                    NomeMes(mes()) + u'/' + QString::number(ano()) + QStringLiteral(". Empresa: ") +
                                    razao + QStringLiteral(" CNPJ: ") + cnpj);
    envio.exec();
}

void TfrmBackupXML::closeEvent(QCloseEvent* evento)
{
    // gera is still waiting in its own event loop with the worker running, so the window has to
    // stay until it returns.
    if (m_gerando) {
        evento->ignore();
        return;
    }
    QDialog::closeEvent(evento);
}

void TfrmBackupXML::reject()
{
    // The Esc key arrives here without a close event, so the same rule is needed a second time.
    if (!m_gerando)
        QDialog::reject();
}
