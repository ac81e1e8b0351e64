/*
 * Shows real dialogs, text fields and a status window, acts on them as a user would and checks
 * what becomes visible. The dialog tests build TfrmDialog directly to measure it, except for the
 * answer test, which goes through the blocking call and needs its click queued beforehand. Two
 * tests are driven by tables that pair a dialog type with its expected look or answer. The status
 * window is reached through one global pointer, so its test expects that pointer to be null on
 * entry and leaves it null.
 */
#include "dataui/camposTexto.h"
#include "dataui/frmdialog.h"
#include "dataui/frmstatus.h"
#include "dataui/interfacejanelas.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TstFrmDialog : public QObject
{
    Q_OBJECT
private slots:
    void tipos_data();
    void tipos();
    void leiaMaisCresceEEncolhe();
    void larguraMinima();
    void quebraDeLinhaAumentaAltura();
    void respostas_data();
    void respostas();
    void campoMultilinha();
    void janelaDeStatus();
};

// The rows fix when the "read more" button appears: only for a type that shows details, and only
// with details to show. INFO and INFO2 get the same text "x" and differ just in that button; ERRO
// loses it when the text is empty. PERGUNTA is the one type here with a second button.
void TstFrmDialog::tipos_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("detalhes");
    QTest::addColumn<QString>("cabecalho");
    QTest::addColumn<QString>("cor");
    QTest::addColumn<QString>("primeiro");
    QTest::addColumn<bool>("segundo");
    QTest::addColumn<bool>("leiaMais");
    QTest::newRow("pergunta") << "PERGUNTA" << "x" << "Confirmação" << "#4f8cff" << "&Sim" << true << false;
    QTest::newRow("erro com detalhes") << "ERRO" << "pilha" << "Erro" << "#ff5151" << "OK" << false << true;
    QTest::newRow("erro sem detalhes") << "ERRO" << "" << "Erro" << "#ff5151" << "OK" << false << false;
    QTest::newRow("info esconde detalhes") << "INFO" << "x" << "Informação" << "#4f8cff" << "OK" << false << false;
    QTest::newRow("info2 com detalhes") << "INFO2" << "x" << "Informação" << "#4f8cff" << "OK" << false << true;
    // Blanks around the type are ignored: "  ERRO " must give the same header, colour and button
    // as "ERRO".
    QTest::newRow("tipo com espacos") << "  ERRO " << "x" << "Erro" << "#ff5151" << "OK" << false << true;
}

void TstFrmDialog::tipos()
{
    QFETCH(QString, tipo);
    QFETCH(QString, detalhes);
    TfrmDialog d(QStringLiteral("Mensagem"), QStringLiteral("Título"), tipo, detalhes);
    // The dialog has to be shown first, because isVisible() is false for a child of a hidden
    // window and the button checks would then fail for the wrong reason.
    d.show();
    QFETCH(QString, cabecalho);
    QFETCH(QString, cor);
    QFETCH(QString, primeiro);
    QFETCH(bool, segundo);
    QFETCH(bool, leiaMais);
    QCOMPARE(d.windowTitle(), QStringLiteral("Título"));
    QCOMPARE(d.textoCabecalho(), cabecalho);
    QCOMPARE(d.corCabecalho().name(), cor);
    QCOMPARE(d.botaoPrimeiro()->text(), primeiro);
    QCOMPARE(d.botaoSegundo()->isVisible(), segundo);
    QCOMPARE(d.botaoLeiaMais()->isVisible(), leiaMais);
}

void TstFrmDialog::leiaMaisCresceEEncolhe()
{
    TfrmDialog d(QStringLiteral("Erro ao conectar"), QStringLiteral("Erro"), QStringLiteral("ERRO"),
                 QStringLiteral("motivo do servidor"));
    d.show();
    // Taken after show() and before the first click, so both later heights are compared with the
    // collapsed layout.
    const QSize inicial = d.size();
    QVERIFY(!d.detalhesVisiveis());
    QTest::mouseClick(d.botaoLeiaMais(), Qt::LeftButton);
    QVERIFY(d.detalhesVisiveis());
    QCOMPARE(d.detalhesMostrados(), QStringLiteral("motivo do servidor"));
    QCOMPARE(d.height(), inicial.height() + TfrmDialog::CrescimentoDetalhes);
    // Only a lower bound, since a long message may already have made the dialog wider.
    QVERIFY(d.width() >= TfrmDialog::LarguraComDetalhes);
    QTest::mouseClick(d.botaoLeiaMais(), Qt::LeftButton);
    QVERIFY(!d.detalhesVisiveis());
    QCOMPARE(d.height(), inicial.height());
}

void TstFrmDialog::larguraMinima()
{
    TfrmDialog curta(QStringLiteral("Ok"), QString(), QStringLiteral("INFO"), QString());
    QCOMPARE(curta.width(), TfrmDialog::LarguraMinima);
    // 200 wide letters on one line cannot fit the minimum, so the width must follow the text.
    TfrmDialog longa(QString(200, u'M'), QString(), QStringLiteral("INFO"), QString());
    QVERIFY(longa.width() > TfrmDialog::LarguraMinima);
}

void TstFrmDialog::quebraDeLinhaAumentaAltura()
{
    TfrmDialog uma(QStringLiteral("linha"), QString(), QStringLiteral("INFO"), QString());
    // A lone carriage return has to count as a line break.
    TfrmDialog duas(QStringLiteral("linha\rlinha"), QString(), QStringLiteral("INFO"), QString());
    QVERIFY(duas.height() > uma.height());
    QVERIFY(uma.height() > TfrmDialog::AlturaCabecalho + 67);
}

// Closing the window by other means than a button gives false for both types, even for INFO, whose
// only visible button gives true.
void TstFrmDialog::respostas_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("acao");
    QTest::addColumn<bool>("esperado");
    QTest::newRow("Sim") << "PERGUNTA" << "primeiro" << true;
    QTest::newRow("Não") << "PERGUNTA" << "segundo" << false;
    QTest::newRow("OK") << "INFO" << "primeiro" << true;
    QTest::newRow("fechar pergunta") << "PERGUNTA" << "fechar" << false;
    QTest::newRow("fechar info") << "INFO" << "fechar" << false;
}

void TstFrmDialog::respostas()
{
    QFETCH(QString, tipo);
    QFETCH(QString, acao);
    QFETCH(bool, esperado);
    // executa() blocks in its own event loop, so the answer is queued first. The zero timer fires
    // once that loop runs, when the dialog is already the active modal widget.
    QTimer::singleShot(0, [acao] {
        auto* d = qobject_cast<TfrmDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        if (acao == u"primeiro")
            d->botaoPrimeiro()->click();
        else if (acao == u"segundo")
            d->botaoSegundo()->click();
        else
            d->close();
    });
    QCOMPARE(TfrmDialog::executa(QStringLiteral("Confirma?"), QStringLiteral("T"), tipo, QString()), esperado);
}

void TstFrmDialog::campoMultilinha()
{
    QWidget janela;
    auto* campo = new CampoMultilinha(&janela);
    auto* outro = new QLineEdit(&janela);
    auto* leitura = new CampoMultilinha(&janela);
    leitura->setReadOnly(true);
    // Remembered before any focus change, as the colour to return to once the field loses focus.
    const QColor normal = campo->corFundo();
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QCOMPARE(leitura->corFundo(), CampoMultilinha::CorSomenteLeitura);
    // A widget gets keyboard focus only inside the active window. Activation and focus may arrive
    // later through the event loop, which is why the checks below poll instead of testing once.
    janela.activateWindow();
    campo->setFocus();
    QTRY_VERIFY(campo->hasFocus());
    QCOMPARE(campo->corFundo(), CampoMultilinha::CorFoco);
    outro->setFocus();
    QTRY_VERIFY(!campo->hasFocus());
    QCOMPARE(campo->corFundo(), normal);
    // In a scrolling text field the viewport receives the mouse events, so the click goes there
    // and not to the field itself.
    QTest::mouseClick(leitura->viewport(), Qt::LeftButton);
    QTRY_VERIFY(leitura->hasFocus());
    leitura->clearFocus();
    // After focus is lost, a read-only field must go back to the read-only colour, not to the
    // normal one.
    QTRY_COMPARE(leitura->corFundo(), CampoMultilinha::CorSomenteLeitura);
}

void TstFrmDialog::janelaDeStatus()
{
    InterfaceJanelas ui;
    QVERIFY(!frmStatus);
    ui.status(QStringLiteral("Enviando MDF-e..."));
    QVERIFY(frmStatus);
    QVERIFY(frmStatus->isVisible());
    QCOMPARE(frmStatus->texto(), QStringLiteral("Enviando MDF-e..."));
    // Kept to prove that the second status() call changes the text of the same window instead of
    // creating another.
    TfrmStatus* primeira = frmStatus;
    ui.status(QStringLiteral("Aguardando retorno..."));
    QCOMPARE(frmStatus, primeira); // one instance
    QCOMPARE(frmStatus->texto(), QStringLiteral("Aguardando retorno..."));
    ui.fechaStatus();
    QTRY_VERIFY(!frmStatus); // closing frees it
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TstFrmDialog)
#include "tst_frmdialog.moc"
