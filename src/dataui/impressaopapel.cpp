/*
 * Sends a prepared report to a printer, a preview window or a PDF file. Instalar hands Visualizar
 * and Imprimir to the report layer, which then calls them with the report. Preview and printing
 * both draw through Renderizar, whereas saving takes the bytes from Pdf.
 */
#include "dataui/impressaopapel.h"

#include "common/arquivoduravel.h"
#include "data/interfaceusuario.h"
#include "engine/print/errorelatorio.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>

// Keeps a reference to the report, not a copy, so the report must outlive the window.
TfrmVisualizacao::TfrmVisualizacao(const RelatorioPreparado& relatorio, QWidget* parent)
    : QPrintPreviewDialog(parent)
    , m_relatorio(relatorio)
{
    setWindowTitle(QStringLiteral("Visualização de impressão"));
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* impressora) { m_relatorio.Renderizar(*impressora); });
    EscolherArquivo = [this] {
        const QString inicial = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileDialog::getSaveFileName(this, QStringLiteral("Salvar PDF"), inicial,
                                            QStringLiteral("Documento PDF (*.pdf)"));
    };
    m_salvarPdf = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Salvar PDF"), this);
    m_salvarPdf->setObjectName(QStringLiteral("salvarPdf"));
    connect(m_salvarPdf, &QAction::triggered, this, &TfrmVisualizacao::salvarPdf);
    // The toolbar belongs to Qt's own dialog and is looked up by type; if there is none, the
    // action is attached to the window itself.
    if (auto* barra = findChild<QToolBar*>())
        barra->addAction(m_salvarPdf);
    else
        addAction(m_salvarPdf);
}

void TfrmVisualizacao::salvarPdf()
{
    // Calling an empty std::function would throw, so one counts as cancelled.
    QString arquivo = EscolherArquivo ? EscolherArquivo() : QString();
    if (arquivo.isEmpty())
        return;
    // "dacte" becomes "dacte.pdf", while "dacte.PDF" is left as it is.
    if (!arquivo.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        arquivo += QStringLiteral(".pdf");
    QString erro;
    try {
        // Success returns here; a false result and an ErroRelatorio both end in the message below.
        if (ArquivoDuravel::Gravar(arquivo, m_relatorio.Pdf({}), erro))
            return;
    } catch (const ErroRelatorio& e) {
        erro = QString::fromUtf8(e.what());
    }
    KDialog(QStringLiteral("Não foi possível salvar o PDF."), QStringLiteral("Salvar PDF"), QStringLiteral("ERRO"),
            erro);
}

bool ImpressaoPapel::DialogoImpressora(QPrinter& impressora)
{
    QPrintDialog dialogo(&impressora);
    return dialogo.exec() == QDialog::Accepted;
}

bool ImpressaoPapel::Imprimir(const RelatorioPreparado& relatorio, const PedidoImpressora& pedido,
                              const Configurar& configurar)
{
    QPrinter impressora(QPrinter::HighResolution);
    if (!pedido.impressora.isEmpty())
        impressora.setPrinterName(pedido.impressora);
    impressora.setCopyCount(pedido.copias);
    // Printer name and copies are set before this call so that the dialog starts from them, and
    // the user's changes hold because nothing resets them before rendering.
    if (pedido.escolherImpressora && configurar && !configurar(impressora))
        return false;
    relatorio.Renderizar(impressora);
    return true;
}

void ImpressaoPapel::Visualizar(const RelatorioPreparado& relatorio)
{
    TfrmVisualizacao previa(relatorio, QApplication::activeWindow());
    // exec blocks until the window closes, so the borrowed report stays valid throughout.
    previa.exec();
}

void ImpressaoPapel::Instalar()
{
    // Imprimir needs the lambda because a function pointer doesn't carry the default third
    // argument, the printer dialog.
    InstalarSaidaImpressao({&ImpressaoPapel::Visualizar, [](const RelatorioPreparado& relatorio,
                                                            const PedidoImpressora& pedido) {
                                return ImpressaoPapel::Imprimir(relatorio, pedido);
                            }});
}
