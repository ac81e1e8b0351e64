/*
 * Shows the update's progress and messages while a worker thread does the database work. The
 * constructor builds the window, wires the callbacks and starts the thread, which runs
 * AtualizaEstrutura::executa. The callbacks arrive on the worker and pass their text to the
 * window's thread, where widgets may be touched. When the thread finishes, terminou reads m_erro
 * and either emits concluida or explains the failure.
 */
#include "updater/frmprincipal.h"

#include "data/dataerror.h"
#include "updater/atualizaestrutura.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace {
const QString Titulo = QStringLiteral("Atualiza Estrutura");
}

TfrmPrincipal::TfrmPrincipal(const QString& pasta, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_situacao(new QLabel(QStringLiteral("Iniciando a atualização..."), this))
    , m_progresso(new QProgressBar(this))
{
    setWindowTitle(Titulo);
    auto* layout = new QVBoxLayout(this);
    m_situacao->setWordWrap(true);
    m_situacao->setObjectName(QStringLiteral("situacao"));
    layout->addWidget(m_situacao);
    m_progresso->setRange(0, 0);
    layout->addWidget(m_progresso);
    setFixedSize(420, 110);
    // Needs the fixed size set above, as rect() supplies the half-width and half-height to
    // subtract.
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());

    AtualizaEstrutura::Avisos avisos;
    // Queued, so the worker does not wait for the repaint. The inner lambda copies its values
    // because the references may be gone when it runs.
    avisos.progresso = [this](const QString& texto, int feito, int total) {
        QMetaObject::invokeMethod(
            this, [=, this] { mostraProgresso(texto, feito, total); }, Qt::QueuedConnection);
    };
    // The run waits for the user to confirm each message, as the statement
    // that failed may matter to the next ones.
    avisos.erroComando = [this](const QString& mensagem) {
        // Blocks the calling thread until the box is closed; called from the window's own thread
        // it would deadlock.
        QMetaObject::invokeMethod(
            this, [=, this] { mostraErroComando(mensagem); }, Qt::BlockingQueuedConnection);
    };
    auto atualizacao = std::make_shared<AtualizaEstrutura>(leConfiguracao(pasta), avisos);
    // The lambda shares ownership of atualizacao, keeping it alive after the constructor returns.
    // An exception must not leave the thread function, so the DataError is kept as text.
    m_trabalho = QThread::create([this, atualizacao] {
        try {
            atualizacao->executa();
        } catch (const DataError& e) {
            m_erro = e.mensagem();
        }
    });
    // Connected before the start so that a very short run is not missed. The signal comes from the
    // worker and is queued, so terminou waits for the event loop, by which time main has connected
    // concluida.
    connect(m_trabalho, &QThread::finished, this, &TfrmPrincipal::terminou);
    m_trabalho->start();
}

TfrmPrincipal::~TfrmPrincipal()
{
    // Closing is refused while the run goes on, so it has ended by now.
    m_trabalho->wait();
    delete m_trabalho;
}

bool TfrmPrincipal::emAndamento() const
{
    return m_trabalho->isRunning();
}

void TfrmPrincipal::closeEvent(QCloseEvent* evento)
{
    // A script stopped half way would leave the structure between versions.
    if (emAndamento())
        evento->ignore();
    else
        evento->accept();
}

void TfrmPrincipal::mostraProgresso(const QString& texto, int feito, int total)
{
    m_situacao->setText(texto);
    // A total of 0 gives the range 0 to 0, which Qt draws as a busy bar. The range comes first
    // because setValue ignores values outside it.
    m_progresso->setRange(0, total);
    m_progresso->setValue(feito);
}

void TfrmPrincipal::mostraErroComando(const QString& mensagem)
{
    QMessageBox caixa(QMessageBox::Warning, Titulo, mensagem, QMessageBox::Ok, this);
    caixa.exec();
}

void TfrmPrincipal::terminou()
{
    // Empty means that executa returned normally. No lock is needed, as the worker has made its
    // last write before finished is delivered.
    if (m_erro.isEmpty()) {
        emit concluida();
        return;
    }
    // The remaining steps were left; the window stays until the user closes it.
    m_progresso->setRange(0, 1);
    // Leaves the bar empty and still instead of busy, so that it does not look as if work goes on
    // behind the message.
    m_progresso->setValue(0);
    m_situacao->setText(QStringLiteral("A atualização da estrutura não foi concluída."));
    QMessageBox caixa(QMessageBox::Critical, Titulo,
                      QStringLiteral("A estrutura do banco de dados não foi atualizada:\n%1\n\n"
                                     "Verifique o servidor e o caminho do banco de dados em \"trelvandoso.ini\" "
                                     "(e em \"config.ini\" para a outra instalação) e abra o programa de novo.")
                          .arg(m_erro),
                      QMessageBox::Ok, this);
    caixa.exec();
}
