// The desktop program's paper output: every print of a printer created after
// the output is installed shows the preview first, which can also save it.

#include "dataui/impressaopapel.h"
#include "engine/print/dacteprinter.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/pastasteste.h"

#include <QAction>
#include <QApplication>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TstImpressaoPapel : public QObject
{
    Q_OBJECT
private slots:
    void previaMostraAsPaginasESalvaPdf();
};

void TstImpressaoPapel::previaMostraAsPaginasESalvaPdf()
{
    // Must precede the construction of TDACTEPrinter below, which would otherwise not receive this
    // output.
    ImpressaoPapel::Instalar();
    TCTeEngine motor;
    TDACTEPrinter dacte;
    motor.setDACTE(&dacte);
    dacte.setFastFile(PastasTeste::Bin() + QStringLiteral("/Report/DACTE.fr3"));
    TCTe cte = CTeFixtures::CTeCompleto(ve400);
    // The authorisation step copies the key and digest from the signed document, so signing comes
    // first.
    CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve400));
    CTeFixtures::SimularAutorizacao(cte);

    QTemporaryDir pasta;
    const QString destino = pasta.filePath(QStringLiteral("copia"));
    int paginas = -1;
    bool salvarNaBarra = false;
    // Queued before ImprimirDACTE because that call blocks in the preview; the lambda then runs
    // inside the modal loop.
    QTimer::singleShot(0, [&] {
        auto* previa = qobject_cast<TfrmVisualizacao*>(QApplication::activeModalWidget());
        QVERIFY(previa);
        auto* widget = previa->findChild<QPrintPreviewWidget*>();
        QVERIFY(widget);
        // Brings the preview up to date before its pages are counted.
        widget->updatePreview();
        paginas = widget->pageCount();
        // An action attached to no widget has no associated objects, so this tells whether the
        // user can reach it.
        salvarNaBarra = !previa->acaoSalvarPdf()->associatedObjects().isEmpty();
        // Answers the file question with a path that has no extension; reading "copia.pdf" later
        // shows that the suffix is added.
        previa->EscolherArquivo = [&] { return destino; };
        previa->acaoSalvarPdf()->trigger();
        previa->reject();
    });
    dacte.setMostraPreview(true);
    dacte.ImprimirDACTE(&cte);

    QVERIFY(salvarNaBarra);
    QCOMPARE(paginas, dacte.Preparado().Paginas());
    QVERIFY(paginas >= 1);
    QProcess texto;
    // Needs the pdftotext program on the path; "-" sends the text to standard output.
    texto.start(QStringLiteral("pdftotext"), {destino + QStringLiteral(".pdf"), QStringLiteral("-")});
    QVERIFY(texto.waitForFinished(60000));
    const QString lido = QString::fromUtf8(texto.readAllStandardOutput());
    QVERIFY2(lido.contains(QStringLiteral("DACTE")), qPrintable(lido.left(300)));
}

QTEST_MAIN(TstImpressaoPapel)
#include "tst_impressaopapel.moc"
