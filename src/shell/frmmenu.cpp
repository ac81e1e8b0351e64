/*
 * Runs the main window: a toolbar whose actions open child windows as tabs in an MDI area, and a
 * status bar showing the current company and user. Actions are found again by their text, which is
 * also their object name; the shortcut board and the report menu rely on that. The first show
 * loads the parameters and opens the board, and changing company closes the tabs before loading
 * them again. Both ways of leaving, the Sair entry and closing the window, share m_encerrando so
 * that the end is announced once and not questioned twice.
 */
#include "shell/frmmenu.h"

#include "data/dataerror.h"
#include "data/dm.h"
#include "shell/frmatalhos.h"
#include "shell/frmselemp.h"
#include "common/func.h"
#include "data/interfaceusuario.h"
#include "shell/janelas.h"
#include "data/sessao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

// Set first in the constructor body, so it already points to the window while the toolbar and
// panels are being built.
TfrmMenu* frmMenu = nullptr;

namespace {

// One owner-drawn panel of the status bar: a small image 5 pixels from the
// left, the text 25 pixels from the left and 1 below the top, Arial, navy.
class PainelStatus : public QWidget
{
public:
    // The text is passed as a function and called at each paint, so a panel holds no copy that
    // could go stale; it only needs a repaint after the session data change. Without comImagem the
    // pixmap stays null and paintEvent skips it.
    PainelStatus(QStyle::StandardPixmap imagem, bool comImagem, std::function<QString()> texto, QWidget* parent)
        : QWidget(parent)
        , m_imagem(comImagem ? parent->style()->standardIcon(imagem).pixmap(16, 16) : QPixmap())
        , m_texto(std::move(texto))
    {
        setMinimumWidth(220);
        setFixedHeight(20);
    }
    QString texto() const { return m_texto(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        // The image is centred vertically: 16 pixels high in a panel of 20 leaves y at 2.
        if (!m_imagem.isNull())
            p.drawPixmap(5, (height() - m_imagem.height()) / 2, m_imagem);
        QFont fonte(QStringLiteral("Arial"));
        fonte.setPixelSize(12);
        p.setFont(fonte);
        p.setPen(QColor(0x00, 0x00, 0x80));
        p.drawText(QRect(25, 1, width() - 25, height() - 1), Qt::AlignLeft | Qt::AlignVCenter, texto());
    }

private:
    QPixmap m_imagem;
    std::function<QString()> m_texto;
};

const QString Aguardando = QStringLiteral(" Aguardando Conexão...");

} // namespace

TfrmMenu::TfrmMenu(TDM& dm, QWidget* parent)
    : QMainWindow(parent)
    , m_dm(dm)
{
    frmMenu = this;
    m_area = new QMdiArea(this);
    m_area->setViewMode(QMdiArea::TabbedView);
    m_area->setTabsClosable(true);
    m_area->setTabsMovable(true);
    m_area->setDocumentMode(true);
    setCentralWidget(m_area);
    // Needs nothing from the panels, but creates the actions that acao and the shortcut board look
    // up later.
    montaBarra();

    // Before a company is chosen sRazaoEmp is empty and the waiting text appears; afterwards
    // company 3 reads "3 - " followed by its name.
    auto* empresa = new PainelStatus(QStyle::SP_DirHomeIcon, true, [] {
        return sRazaoEmp.isEmpty() ? Aguardando : QStringLiteral("%1 - %2").arg(iEmp).arg(sRazaoEmp);
    }, this);
    empresa->setObjectName(QStringLiteral("painel0"));
    auto* usuario = new PainelStatus(QStyle::SP_DialogYesButton, true, [] {
        return UsuarioStr.isEmpty() ? Aguardando
                                    : QStringLiteral("%1 - %2 ( %3 )").arg(iCodUsu).arg(UsuarioStr, GrupoStr);
    }, this);
    usuario->setObjectName(QStringLiteral("painel1"));
    // Has no object name, so textoPainel(2) finds nothing and returns an empty text. It only takes
    // up a share of the width, one part beside two and two.
    auto* vazio = new PainelStatus(QStyle::SP_CustomBase, false, [] { return QString(); }, this);
    statusBar()->addWidget(empresa, 2);
    statusBar()->addWidget(usuario, 2);
    statusBar()->addWidget(vazio, 1);
}

QString TfrmMenu::textoPainel(int painel) const
{
    // The static cast is valid only because the names painel0 and painel1 are given to
    // PainelStatus objects; another widget named this way would break it.
    auto* p = static_cast<PainelStatus*>(findChild<QWidget*>(QStringLiteral("painel%1").arg(painel)));
    return p ? p->texto() : QString();
}

QAction* TfrmMenu::entrada(const QString& texto, const QString& dica, QStyle::StandardPixmap icone, bool visivel)
{
    auto* acao = new QAction(style()->standardIcon(icone), texto, this);
    // The visible text doubles as the lookup key. Changing a caption here also means changing the
    // name used by acao callers and by the tiles in TfrmAtalhos.
    acao->setObjectName(texto);
    acao->setToolTip(dica.isEmpty() ? texto : dica);
    m_barra->addAction(acao);
    // The button exists only once the action has been added to the bar, hence this order.
    // InstantPopup makes a click open the menu of entries that have one; those without a menu
    // simply trigger.
    if (auto* botao = qobject_cast<QToolButton*>(m_barra->widgetForAction(acao))) {
        botao->setFixedSize(75, 49);
        botao->setPopupMode(QToolButton::InstantPopup);
    }
    // Entries hidden in this edition stay part of the window; nothing shows them.
    acao->setVisible(visivel);
    return acao;
}

QAction* TfrmMenu::acao(const QString& texto) const
{
    // Searches child objects recursively, so it finds menu items as well as toolbar entries. Texts
    // must stay unique across both, or the wrong action may come back; null means no match.
    return findChild<QAction*>(texto);
}

void TfrmMenu::montaBarra()
{
    m_barra = addToolBar(QStringLiteral("Principal"));
    m_barra->setMovable(false);
    m_barra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_barra->setIconSize(QSize(24, 24));
    // Turns a member of AberturaJanelas into a click handler. Janelas() is called and the member
    // read when the action runs, not while the bar is being built, and this window is passed as
    // the argument.
    auto filha = [this](AberturaJanelas::AbreFilha AberturaJanelas::*membro) {
        return [this, membro] { (Janelas().*membro)(*this); };
    };
    // Names the item by its text as entrada does, which is how atualizaMenuRelatorios gets hold of
    // the report items again.
    auto item = [this](QMenu* menu, const QString& texto, bool visivel, std::function<void()> faz) {
        QAction* a = menu->addAction(texto);
        a->setObjectName(texto);
        a->setVisible(visivel);
        connect(a, &QAction::triggered, this, std::move(faz));
        return a;
    };

    QAction* gerais = entrada(QStringLiteral("Gerais"), QString(), QStyle::SP_FileDialogDetailedView, true);
    auto* menuGerais = new QMenu(this);
    item(menuGerais, QStringLiteral("CFOP"), false, filha(&AberturaJanelas::TfrmCadCFOP));
    item(menuGerais, QStringLiteral("Backup/Restauração Banco"), false, [] { Janelas().BackupBancoInterativo(); });
    item(menuGerais, QStringLiteral("Backup XML"), true, [] { Janelas().BackupXML(); });
    gerais->setMenu(menuGerais);

    connect(entrada(QStringLiteral("Condutores"), QStringLiteral("Cadastro de Funcionário"), QStyle::SP_FileDialogContentsView, true),
            &QAction::triggered, this, filha(&AberturaJanelas::TfrmCadFuncionario));
    connect(entrada(QStringLiteral("Clientes"), QStringLiteral("Cadastro de Cliente"), QStyle::SP_DirHomeIcon, false),
            &QAction::triggered, this, filha(&AberturaJanelas::TfrmCadCliente));
    connect(entrada(QStringLiteral("Veículos"), QStringLiteral("Cadastro de Veículo"), QStyle::SP_DriveHDIcon, true),
            &QAction::triggered, this, filha(&AberturaJanelas::TfrmCadVeiculos));
    connect(entrada(QStringLiteral("Rotas"), QStringLiteral("Cadastro de Siglas"), QStyle::SP_DirLinkIcon, false),
            &QAction::triggered, this, filha(&AberturaJanelas::TfrmCadSiglas));
    connect(entrada(QStringLiteral("Siglas"), QStringLiteral("Criar Rotas"), QStyle::SP_ArrowRight, false),
            &QAction::triggered, this, filha(&AberturaJanelas::TfrmCriaRota));
    connect(entrada(QStringLiteral("CTe"), QStringLiteral("Emitir CT-e"), QStyle::SP_FileIcon, false),
            &QAction::triggered, this, filha(&AberturaJanelas::TfrmEmissao));
    connect(entrada(QStringLiteral("CTe-OS"), QString(), QStyle::SP_FileIcon, false),
            &QAction::triggered, this, filha(&AberturaJanelas::TfrmCTeOS));
    connect(entrada(QStringLiteral("MDFe"), QStringLiteral("Emitir MDF-e"), QStyle::SP_FileDialogNewFolder, true),
            &QAction::triggered, this, filha(&AberturaJanelas::TfrmCadMDFe));
    entrada(QStringLiteral("Frota"), QString(), QStyle::SP_DriveNetIcon, false);

    QAction* relatorios = entrada(QStringLiteral("Relatórios"), QString(), QStyle::SP_FileDialogListView, false);
    m_relatorios = new QMenu(this);
    item(m_relatorios, QStringLiteral("Status CT-e por Período"), true, [] { Janelas().RelatorioStatusCTe(); });
    item(m_relatorios, QStringLiteral("Status MDF-e por Período"), true, [] { Janelas().RelatorioStatusMDFe(); });
    item(m_relatorios, QStringLiteral("Status CTe-OS por Período"), true, [] { Janelas().RelatorioStatusCTeOS(); });
    // Visibility is worked out at each opening, so the menu follows parameters that changed during
    // the session.
    connect(m_relatorios, &QMenu::aboutToShow, this, &TfrmMenu::atualizaMenuRelatorios);
    relatorios->setMenu(m_relatorios);

    QAction* config = entrada(QStringLiteral("Config"), QStringLiteral("Configurações"), QStyle::SP_ComputerIcon, true);
    auto* menuConfig = new QMenu(this);
    // The parameters are loaded again after the company window call, so that changes made there
    // reach the rest of the program.
    item(menuConfig, QStringLiteral("Configurações da empresa"), true, [this] {
        Janelas().TfrmCadEmp_EditarEmpresa(iEmp);
        m_dm.CarregaParametros(0);
    });
    item(menuConfig, QStringLiteral("Configurações de email"), true, [] { Janelas().ConfiguracoesEmail(); });
    item(menuConfig, QStringLiteral("Geração de SPED"), false, [] { Janelas().GeracaoSPED(); });
    config->setMenu(menuConfig);

    connect(entrada(QStringLiteral("Empresa"), QStringLiteral("Seleciona Empresa"), QStyle::SP_BrowserReload, true),
            &QAction::triggered, this, &TfrmMenu::trocaEmpresa);
    connect(entrada(QStringLiteral("Sair"), QStringLiteral("Sair do sistema"), QStyle::SP_DialogCloseButton, true),
            &QAction::triggered, this, &TfrmMenu::sairDoSistema);
}

void TfrmMenu::atualizaMenuRelatorios()
{
    // Stays empty when the query fails. Missing fields then convert to 0, so after the message the
    // three report items are hidden instead of keeping their earlier state.
    QSqlRecord parametros;
    try {
        parametros = m_dm.QParametros();
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Erro ao Buscar Parametros"), QStringLiteral("Erro: Emissor CT-e Corvaly"),
                QStringLiteral("ERRO"), e.mensagem());
    }
    // An item shows only when its number is above zero: 1 shows it, while 0 or NULL hides it.
    const auto maiorQueZero = [&](const char* coluna) { return parametros.value(QLatin1String(coluna)).toInt() > 0; };
    acao(QStringLiteral("Status CT-e por Período"))->setVisible(maiorQueZero("NUMERO_INICIAL"));
    acao(QStringLiteral("Status MDF-e por Período"))->setVisible(maiorQueZero("MDFE_NUMERO"));
    acao(QStringLiteral("Status CTe-OS por Período"))->setVisible(maiorQueZero("CTEOS_NUMERO"));
}

QWidget* TfrmMenu::filhaDaClasse(const QMetaObject& classe) const
{
    // Matches derived classes too, and returns the first hit in the area's window list. A
    // subwindow can be without a widget, so that is checked before its class is asked for.
    for (QMdiSubWindow* sub : m_area->subWindowList())
        if (sub->widget() && sub->widget()->metaObject()->inherits(&classe))
            return sub->widget();
    return nullptr;
}

bool TfrmMenu::IsChildFormExist(const QMetaObject& classe) const
{
    return filhaDaClasse(classe) != nullptr;
}

void TfrmMenu::adicionaFilha(QWidget* janela)
{
    // Closing the child must delete it, because its destroyed signal is what closes the tab below.
    // With sub as the context object, Qt drops the connection if the subwindow is destroyed first,
    // so the lambda does not touch a deleted tab.
    janela->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = m_area->addSubWindow(janela);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the child (its own close rules apply) closes the tab.
    connect(janela, &QObject::destroyed, sub, [sub] { sub->close(); });
}

void TfrmMenu::mostraAtalhos()
{
    abreFilha<TfrmAtalhos>([this] { return new TfrmAtalhos(*this, m_dm.sNomeRevenda); });
}

void TfrmMenu::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // A window gets show events again after being hidden, but the start-up work below belongs to
    // the first one. The flag is set before that work because a message box there runs its own
    // event loop.
    if (m_mostrada)
        return;
    m_mostrada = true;
    sVersao = Func::VersaoExe(QCoreApplication::applicationFilePath());
    setWindowTitle(m_dm.sNomeRevenda + QStringLiteral(" - ") + QStringLiteral("Principal - ") + sVersao);
    try {
        m_dm.CarregaParametros(0); // starts TRPrinc2, which stays open for the session
    } catch (const DataError& erro) {
        // A failed load is reported but does not stop the start: the shortcut board still opens.
        KDialog(QStringLiteral("Erro ao Buscar Parametros"), QStringLiteral("Erro: Emissor CT-e Corvaly"),
                QStringLiteral("ERRO"), erro.mensagem());
    }
    mostraAtalhos();
}

void TfrmMenu::trocaEmpresa()
{
    // Kept for comparison, since the dialog's result is not used: a change of iEmp is what tells
    // that another company was chosen.
    const int anterior = iEmp;
    TFrmSelEmp selecao(m_dm, TFrmSelEmp::TrocaDeEmpresa, this);
    selecao.exec();
    // The panels read the session data only when painting, so they are asked to repaint even if
    // the company turns out to be the same.
    statusBar()->update();
    for (QWidget* painel : statusBar()->findChildren<QWidget*>())
        painel->update();
    // With the same company the open tabs and loaded parameters still apply and are left alone.
    if (iEmp == anterior)
        return;
    // The list is a copy, so closing windows does not disturb the loop. It runs backwards through
    // creation order, closing the newest first, and comes before the reload so that the old
    // company's windows are asked to close before new parameters arrive.
    const QList<QMdiSubWindow*> filhas = m_area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = filhas.crbegin(); it != filhas.crend(); ++it)
        (*it)->close();
    try {
        m_dm.CarregaParametros(0);
    } catch (const DataError& erro) {
        KDialog(QStringLiteral("Erro ao Buscar Parametros"), QStringLiteral("Erro: Emissor CT-e Corvaly"),
                QStringLiteral("ERRO"), erro.mensagem());
    }
}

void TfrmMenu::sairDoSistema()
{
    // The backup is offered while the connections are still open; they are closed only after it.
    if (KDialog(QStringLiteral("Deseja efetuar o backup de segurança agora?"), QStringLiteral("Backup de Segurança"),
                QStringLiteral("PERGUNTA")))
        Janelas().BackupBancoSaida();
    m_dm.fechaConexoes();
    // Must precede close(): closeEvent then accepts at once, without its question. It also returns
    // before its own signal, which is why programaEncerrado is emitted here.
    m_encerrando = true;
    emit programaEncerrado();
    close();
    QCoreApplication::quit();
}

void TfrmMenu::apagaAtualizador()
{
    // The maker's version updater leaves its executable at a fixed place.
    const QString atualizador = m_dm.LeIni(TDM::ArquivoIni, QStringLiteral("ConfiguracaoLocal"),
                                           QStringLiteral("AtualizadorVersao"));
    // An empty path ends the check before the disk is touched, and the result of the removal is
    // not reported.
    if (!atualizador.isEmpty() && QFile::exists(atualizador))
        QFile::remove(atualizador);
}

void TfrmMenu::closeEvent(QCloseEvent* e)
{
    // Reached on the way out through sairDoSistema, or on a repeated close after the question was
    // already answered with yes.
    if (m_encerrando) {
        e->accept();
        return;
    }
    apagaAtualizador();
    if (!KDialog(QStringLiteral("O Sistema será encerrado, deseja continuar?"), QStringLiteral("Sair do Sistema"),
                 QStringLiteral("PERGUNTA"))) {
        // Ignoring the event keeps the window open, and m_encerrando stays false, so the next
        // attempt asks again.
        e->ignore();
        return;
    }
    // Set before the signal, so that a close triggered by one of its receivers takes the short
    // path above and does not announce the end a second time.
    m_encerrando = true;
    emit programaEncerrado();
    e->accept();
}
