// The validation-errors window driven offscreen: entries from alert lines and
// from the two built-in omissions, the tree's layout, F10 from any control,
// the modal call through the user-interface port, and the alerts of a CT-e
// that the engine really refused.

#include "tests/engine/ctefixtures.h"
#include "tests/support/pastasteste.h"

#include "dataui/frmerrosvalidacao.h"
#include "dataui/frmstatus.h"
#include "dataui/interfacejanelas.h"
#include "engine/common/engineerror.h"
#include "engine/cte/conhecimentos.h"
#include "engine/cte/cteengine.h"

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {

// Child of `pai` whose first column reads `campo`.
QTreeWidgetItem* filho(QTreeWidgetItem* pai, const QString& campo)
{
    // Direct children only: TagID and Tag sit one level deeper, so the caller first fetches "Dados
    // Técnicos" and then searches inside it.
    for (int i = 0; i < pai->childCount(); ++i)
        if (pai->child(i)->text(0) == campo)
            return pai->child(i);
    return nullptr;
}

// Matches the title exactly, accents included. Titles are unique in this window because a repeated
// description replaces the earlier entry, so stopping at the first match loses nothing.
QTreeWidgetItem* entrada(const TfrmErrosValidacao& janela, const QString& nomeCampo)
{
    QTreeWidget* arvore = janela.arvore();
    for (int i = 0; i < arvore->topLevelItemCount(); ++i)
        if (arvore->topLevelItem(i)->text(0) == nomeCampo)
            return arvore->topLevelItem(i);
    return nullptr;
}

// What the tree shows, one "title=message" per top-level node, in order.
QStringList entradasMostradas(const TfrmErrosValidacao& janela)
{
    QStringList lista;
    QTreeWidget* arvore = janela.arvore();
    for (int i = 0; i < arvore->topLevelItemCount(); ++i) {
        QTreeWidgetItem* topo = arvore->topLevelItem(i);
        QTreeWidgetItem* mensagem = filho(topo, QStringLiteral("Mensagem"));
        // A node without a "Mensagem" child gives the marker text, so a comparison shows the gap
        // instead of the helper dereferencing null. An empty message still reads "Campo A=", which
        // keeps the two cases apart.
        lista << topo->text(0) + u'=' + (mensagem ? mensagem->text(1) : QStringLiteral("<sem Mensagem>"));
    }
    return lista;
}

// Runs `acao` on the validation-errors window once the modal loop shows it,
// then closes it.
void aoAbrir(std::function<void(TfrmErrosValidacao*)> acao)
{
    // The zero timer fires once an event loop runs, so this must be called before the call that
    // opens the modal window and blocks. The lambda holds its own copy of `acao`, but variables
    // that `acao` captured by reference must outlive the modal loop.
    QTimer::singleShot(0, [acao] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* janela = qobject_cast<TfrmErrosValidacao*>(w); janela && janela->isVisible()) {
                acao(janela);
                // Closing ends the modal loop and lets the blocked caller go on. The return
                // follows at once because the window may be freed from then on.
                janela->reject();
                return;
            }
    });
}

// The built-in omissions in the "title=message" form that entradasMostradas produces, so they
// compare directly with its output.
const QString kCarga = QStringLiteral("Inf.Carga/Quantidades da Carga=Preencha as Quantidades da Carga Em (Inf. Carga)");
const QString kDoc = QStringLiteral("Inf. Documentos=Informe ao menos um documento em (Inf. Documentos)");

} // namespace

// Qt Test runs the private slots in order and pairs a slot with its table through the _data
// suffix, so renaming one without the other disconnects them.
class TstFrmErrosValidacao : public QObject
{
    Q_OBJECT
private slots:
    void conteudo_data();
    void conteudo();
    void estruturaDoNo_data();
    void estruturaDoNo();
    void f10DeQualquerControle();
    void showErrosPelaInterface();
    void validacaoRecusadaPeloMotor();
};

// The first two columns are input, the other three what the window must show. `arvore` is true in
// the rows that expect an entry and false in those that expect none. The memo text is the full
// error followed by the non-blank alert lines, joined by single line feeds.
void TstFrmErrosValidacao::conteudo_data()
{
    QTest::addColumn<QString>("alertas");
    QTest::addColumn<QString>("erroCompleto");
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<bool>("arvore");
    QTest::addColumn<QString>("memo");

    const QString falhaCarga = QStringLiteral("Element 'infCarga': Missing child element(s).");
    QTest::newRow("infCarga sem alertas") << "" << falhaCarga << QStringList{kCarga} << true << falhaCarga;
    // The text names infDoc first, yet the cargo entry is expected first: the order of the
    // built-in entries is fixed and does not follow the text.
    const QString ambos = QStringLiteral("infDoc esperado; infCarga vazio");
    QTest::newRow("infCarga e infDoc") << "" << ambos << QStringList{kCarga, kDoc} << true << ambos;
    // The search for the two element names is case-sensitive, so this text yields no entry and the
    // memo is what shows.
    QTest::newRow("maiusculas nao contam") << "" << "INFCARGA infdoc" << QStringList{} << false << "INFCARGA infdoc";
    QTest::newRow("sem alertas nem palavra")
        << "" << "Rejeição: Duplicidade de CT-e" << QStringList{} << false << "Rejeição: Duplicidade de CT-e";
    // Whitespace-only lines count as no alerts, and they add nothing to the memo, not even a
    // trailing line feed.
    QTest::newRow("linhas em branco nao sao alertas")
        << "\n  \r\n" << "Rejeição" << QStringList{} << false << "Rejeição";

    // The fourth part, the description, is the key. "Nome fantasia" takes position 0 with [A]; the
    // third line then overwrites its message with [B] without moving it behind "Razão social". The
    // memo still lists the three lines.
    QTest::newRow("descricao repetida: uma entrada, a segunda mensagem, no lugar da primeira")
        << "%TAGNIVEL%|#114|xFant|Nome fantasia|curto [A]\n"
           "%TAGNIVEL%|#113|xNome|Razão social|Nenhum valor informado\n"
           "%TAGNIVEL%|#133|xFant|Nome fantasia|curto [B]"
        << "Falha"
        << QStringList{QStringLiteral("Nome fantasia=curto [B]"), QStringLiteral("Razão social=Nenhum valor informado")}
        << true
        << "Falha\n%TAGNIVEL%|#114|xFant|Nome fantasia|curto [A]\n"
           "%TAGNIVEL%|#113|xNome|Razão social|Nenhum valor informado\n%TAGNIVEL%|#133|xFant|Nome fantasia|curto [B]";
    // Built-in entries are a fallback: once there is an alert line, infDoc and infCarga in the
    // full error are ignored.
    QTest::newRow("com alertas, sem entradas embutidas")
        << "%TAGNIVEL%|#113|xNome|Razão social|Nenhum valor informado" << "infDoc infCarga"
        << QStringList{QStringLiteral("Razão social=Nenhum valor informado")} << true
        << "infDoc infCarga\n%TAGNIVEL%|#113|xNome|Razão social|Nenhum valor informado";
    // Carriage returns must go as well as blank lines, or they would end up in the messages and in
    // the memo.
    QTest::newRow("CRLF e linhas vazias entre alertas")
        << "N|#1|a|Campo A|ma\r\n\r\nN|#2|b|Campo B|mb\r\n" << "Falha"
        << QStringList{QStringLiteral("Campo A=ma"), QStringLiteral("Campo B=mb")} << true
        << "Falha\nN|#1|a|Campo A|ma\nN|#2|b|Campo B|mb";
    // With an empty full error the memo must not begin with a line feed.
    QTest::newRow("sem texto completo, o memo tem so as linhas")
        << "N|#1|a|Campo A|ma" << "" << QStringList{QStringLiteral("Campo A=ma")} << true << "N|#1|a|Campo A|ma";

    // A "|" inside a text shifts what follows it; the parts past the fifth go.
    QTest::newRow("barra na mensagem") << "N|#1|a|Campo A|valor [x|y]" << "F"
                                       << QStringList{QStringLiteral("Campo A=valor [x")} << true
                                       << "F\nN|#1|a|Campo A|valor [x|y]";
    // Split at the bars this gives N, #1, a, Campo, A, msg: the fourth part becomes the title, the
    // fifth the message, and "msg" is dropped from the tree. The memo keeps the line whole.
    QTest::newRow("barra na descricao") << "N|#1|a|Campo|A|msg" << "F" << QStringList{QStringLiteral("Campo=A")}
                                        << true << "F\nN|#1|a|Campo|A|msg";
    // A missing fifth part reads as an empty message, and the entry is still made.
    QTest::newRow("quatro partes") << "N|#1|a|Campo A" << "F" << QStringList{QStringLiteral("Campo A=")} << true
                                   << "F\nN|#1|a|Campo A";
    // Without a fourth part the title is empty too. The line still counts as an alert, so the tree
    // opens with one untitled entry.
    QTest::newRow("uma parte") << "texto solto" << "F" << QStringList{QStringLiteral("=")} << true
                               << "F\ntexto solto";
}

void TstFrmErrosValidacao::conteudo()
{
    QFETCH(QString, alertas);
    QFETCH(QString, erroCompleto);
    QFETCH(QStringList, entradas);
    QFETCH(bool, arvore);
    QFETCH(QString, memo);

    // The second argument carries a text of its own so that the exact comparisons of entries and
    // memo below would reveal it if it were shown.
    TfrmErrosValidacao janela(alertas, QStringLiteral("não mostrado"), erroCompleto);
    // A child widget reports isVisible() as false until its window is shown, so this must precede
    // the visibility checks.
    janela.show();
    QCOMPARE(janela.windowTitle(), QStringLiteral("Erros de validação"));
    QCOMPARE(entradasMostradas(janela), entradas);
    QCOMPARE(janela.arvore()->isVisible(), arvore);
    QCOMPARE(janela.memo()->isVisible(), !arvore);
    QCOMPARE(janela.memo()->toPlainText(), memo);
    QVERIFY(janela.memo()->isReadOnly());
}

// Both rows produce exactly one top-level node, which estruturaDoNo relies on when it takes item
// 0. One comes from an alert line, the other from the fallback.
void TstFrmErrosValidacao::estruturaDoNo_data()
{
    QTest::addColumn<QString>("alertas");
    QTest::addColumn<QString>("erroCompleto");
    QTest::addColumn<QString>("nomeCampo");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("tagId");
    QTest::addColumn<QString>("tag");
    QTest::newRow("alerta") << "%TAGNIVEL%|#113|xNome|Razão social ou nome do emitente|Nenhum valor informado"
                            << "Falha" << "Razão social ou nome do emitente" << "Nenhum valor informado" << "#113"
                            << "xNome";
    // A built-in entry has no alert identifier, so its TagID is empty, while its Tag is the
    // element name that was searched for.
    QTest::newRow("embutida") << "" << "falta infDoc" << "Inf. Documentos"
                              << "Informe ao menos um documento em (Inf. Documentos)" << "" << "infDoc";
}

void TstFrmErrosValidacao::estruturaDoNo()
{
    QFETCH(QString, alertas);
    QFETCH(QString, erroCompleto);
    QFETCH(QString, nomeCampo);
    QFETCH(QString, mensagem);
    QFETCH(QString, tagId);
    QFETCH(QString, tag);

    TfrmErrosValidacao janela(alertas, {}, erroCompleto);
    janela.show();
    QTreeWidget* arvore = janela.arvore();
    QCOMPARE(arvore->columnCount(), 2);
    QCOMPARE(arvore->headerItem()->text(0), QStringLiteral("Campo"));
    QCOMPARE(arvore->headerItem()->text(1), QStringLiteral("Detalhes"));
    QVERIFY(arvore->header()->sectionsMovable());
    QCOMPARE(arvore->header()->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(arvore->header()->sectionResizeMode(1), QHeaderView::Interactive);
    QCOMPARE(arvore->topLevelItemCount(), 1);

    QTreeWidgetItem* topo = arvore->topLevelItem(0);
    QCOMPARE(topo->text(0), nomeCampo);
    // Nodes that group others leave the details column blank; text in column 1 belongs to the
    // leaves.
    QCOMPARE(topo->text(1), QString());
    QVERIFY(topo->isExpanded());
    QVERIFY(!topo->icon(0).isNull());
    QVERIFY(topo->icon(1).isNull());
    QCOMPARE(topo->childCount(), 2);
    QCOMPARE(topo->child(0)->text(0), QStringLiteral("Mensagem"));
    QCOMPARE(topo->child(0)->text(1), mensagem);
    QTreeWidgetItem* tecnicos = topo->child(1);
    QCOMPARE(tecnicos->text(0), QStringLiteral("Dados Técnicos"));
    QCOMPARE(tecnicos->text(1), QString());
    QCOMPARE(tecnicos->childCount(), 2);
    QCOMPARE(tecnicos->child(0)->text(0), QStringLiteral("TagID"));
    QCOMPARE(tecnicos->child(0)->text(1), tagId);
    QCOMPARE(tecnicos->child(1)->text(0), QStringLiteral("Tag"));
    QCOMPARE(tecnicos->child(1)->text(1), tag);
    // The icon marks the top-level node alone, so the four nodes beneath it are checked for having
    // none in either column.
    for (QTreeWidgetItem* outro : {topo->child(0), tecnicos, tecnicos->child(0), tecnicos->child(1)})
        QVERIFY(outro->icon(0).isNull() && outro->icon(1).isNull());
}

void TstFrmErrosValidacao::f10DeQualquerControle()
{
    // Only the memo at first; F10 brings the empty tree, and back.
    TfrmErrosValidacao janela({}, {}, QStringLiteral("Rejeição: Duplicidade de CT-e"));
    janela.show();
    QVERIFY(janela.memo()->isVisible());
    // keyClick sends the key straight to the given widget, so the test does not depend on which
    // control has the focus.
    QTest::keyClick(janela.memo(), Qt::Key_F10);
    QVERIFY(janela.arvore()->isVisible());
    QVERIFY(!janela.memo()->isVisible());
    QCOMPARE(janela.arvore()->topLevelItemCount(), 0);
    QTest::keyClick(janela.arvore(), Qt::Key_F10);
    QVERIFY(janela.memo()->isVisible());
    QVERIFY(!janela.arvore()->isVisible());

    // With entries: from the tree's viewport and from the window itself.
    TfrmErrosValidacao comAlertas(QStringLiteral("N|#1|a|Campo A|ma"), {}, QStringLiteral("Falha"));
    comAlertas.show();
    QVERIFY(comAlertas.arvore()->isVisible());
    // The viewport is a separate child widget inside the tree, so it needs its own check that F10
    // gets through.
    QTest::keyClick(comAlertas.arvore()->viewport(), Qt::Key_F10);
    QVERIFY(comAlertas.memo()->isVisible());
    QCOMPARE(comAlertas.memo()->toPlainText(), QStringLiteral("Falha\nN|#1|a|Campo A|ma"));
    QTest::keyClick(&comAlertas, Qt::Key_F10);
    QVERIFY(comAlertas.arvore()->isVisible());
    // Other keys still reach the controls.
    QTreeWidgetItem* topo = comAlertas.arvore()->topLevelItem(0);
    // In a tree view the Left key collapses the current item, so one has to be current before the
    // key is sent.
    comAlertas.arvore()->setCurrentItem(topo);
    QVERIFY(topo->isExpanded());
    QTest::keyClick(comAlertas.arvore(), Qt::Key_Left);
    QVERIFY(!topo->isExpanded());
}

void TstFrmErrosValidacao::showErrosPelaInterface()
{
    // The recording port keeps each call for the workflow tests.
    InterfaceGravada gravada;
    // ShowErrosValidacao goes to whichever port was defined last. The port is a local object, so
    // it must stay alive while it is the current one.
    defineInterfaceUsuario(&gravada);
    ShowErrosValidacao(QStringLiteral("a|b|c|d|e"), QStringLiteral("erros"), QStringLiteral("completo"));
    QCOMPARE(gravada.listasErros.size(), 1);
    QCOMPARE(gravada.listasErros.at(0).alertas, QStringLiteral("a|b|c|d|e"));
    QCOMPARE(gravada.listasErros.at(0).erros, QStringLiteral("erros"));
    QCOMPARE(gravada.listasErros.at(0).erroCompleto, QStringLiteral("completo"));

    // The window's port: the status window gives way, the list opens modally
    // and is freed when it closes.
    InterfaceJanelas janelas;
    defineInterfaceUsuario(&janelas);
    UI().status(QStringLiteral("Validando"));
    QVERIFY(frmStatus && frmStatus->isVisible());
    QPointer<TfrmErrosValidacao> aberta;
    // These start at the values that would fail the checks. If the callback never ran, `aberta`
    // would be null as well, and its check alone would pass.
    bool statusVisivel = true;
    bool modal = false;
    QStringList entradas;
    aoAbrir([&](TfrmErrosValidacao* janela) {
        aberta = janela;
        statusVisivel = frmStatus->isVisible();
        modal = QApplication::activeModalWidget() == janela;
        entradas = entradasMostradas(*janela);
    });
    ShowErrosValidacao(QStringLiteral("N|#1|a|Campo A|ma"), {}, QStringLiteral("Falha"));
    // The port is withdrawn before the checks because a failing check returns from the slot,
    // destroying `janelas` while it would still be the current port.
    defineInterfaceUsuario(nullptr);
    QVERIFY(!statusVisivel);
    QVERIFY(modal);
    QCOMPARE(entradas, QStringList{QStringLiteral("Campo A=ma")});
    QVERIFY(aberta.isNull()); // reached the window, then freed
}

void TstFrmErrosValidacao::validacaoRecusadaPeloMotor()
{
    // A CT-e with an empty issuer name and two one-letter trade names (same
    // description in two groups), generated and validated by the engine with
    // the program's alert template.
    TCTeEngine motor;
    // The window reads the parts by position: second the identifier, third the tag, fourth the
    // description, fifth the message. Reordering the template would put texts under the wrong
    // titles.
    motor.Configuracoes().Geral().setFormatoAlerta(QStringLiteral("%TAGNIVEL%|%ID%|%TAG%|%DESCRICAO%|%MSG%"));
    motor.Configuracoes().Geral().setExibirErroSchema(true);
    motor.Configuracoes().Arquivos().setSalvar(false);
    motor.Configuracoes().Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasCTe"));
    Conhecimento& item = motor.Conhecimentos().Add();
    // The complete fixture is assigned first and damaged afterwards; the other way round the
    // assignment would undo the damage. GerarXML then has to run before Validar.
    item.CTe() = CTeFixtures::CTeCompleto(ve300);
    item.CTe().emit_.xNome.clear();
    // The two letters differ so that the surviving message tells which group it came from.
    item.CTe().emit_.xFant = QStringLiteral("A");
    item.CTe().rem.xFant = QStringLiteral("B");
    item.GerarXML();
    QString erroCompleto;
    try {
        item.Validar();
        // Reached if Validar returns normally. An EngineError is the expected outcome, and its
        // message is kept for the memo check.
        QFAIL("validou um documento inválido");
    } catch (const EngineError& e) {
        erroCompleto = e.mensagem();
    }

    const QStringList linhas = item.Alertas().split(u'\n', Qt::SkipEmptyParts);
    // One alert per damaged field is the minimum; the count is left open upwards because the
    // engine may report more.
    QVERIFY2(linhas.size() >= 3, qPrintable(item.Alertas()));
    QSet<QString> descricoes;
    for (const QString& linha : linhas) {
        // Four bars make five parts. One bar more or less would shift the description that is read
        // next.
        QCOMPARE(linha.count(u'|'), 4);
        descricoes.insert(linha.section(u'|', 3, 3));
    }

    TfrmErrosValidacao janela(item.Alertas(), item.ErroValidacaoCompleto(), erroCompleto);
    janela.show();
    // Nodes are counted against distinct descriptions, not lines: three alerts with "Nome
    // fantasia" twice give two nodes.
    QCOMPARE(janela.arvore()->topLevelItemCount(), descricoes.size());
    // The line feed after the error shows that the alert lines follow it.
    QVERIFY(janela.memo()->toPlainText().startsWith(erroCompleto + u'\n'));

    QTreeWidgetItem* nome = entrada(janela, QStringLiteral("Razão social ou nome do emitente"));
    QVERIFY(nome);
    QCOMPARE(filho(nome, QStringLiteral("Mensagem"))->text(1), QStringLiteral("Nenhum valor informado"));
    QTreeWidgetItem* tecnicos = filho(nome, QStringLiteral("Dados Técnicos"));
    QCOMPARE(filho(tecnicos, QStringLiteral("TagID"))->text(1), QStringLiteral("#113"));
    QCOMPARE(filho(tecnicos, QStringLiteral("Tag"))->text(1), QStringLiteral("xNome"));

    // The sender's trade name comes after the issuer's and replaces it.
    QTreeWidgetItem* fantasia = entrada(janela, QStringLiteral("Nome fantasia"));
    QVERIFY(fantasia);
    QCOMPARE(filho(fantasia, QStringLiteral("Mensagem"))->text(1),
             QStringLiteral("Tamanho menor que o mínimo permitido [B]"));
    // The identifier must change along with the message: #133 belongs to the sender, where the
    // issuer's would be #114.
    QCOMPARE(filho(filho(fantasia, QStringLiteral("Dados Técnicos")), QStringLiteral("TagID"))->text(1),
             QStringLiteral("#133"));
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TstFrmErrosValidacao)
#include "tst_frmerrosvalidacao.moc"
