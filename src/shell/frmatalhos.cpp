/*
 * Builds a board of tiles, each standing in for a toolbar entry of TfrmMenu. A tile holds only the
 * name of its entry and looks the action up when clicked, so the menu keeps the actual behaviour
 * in one place. The names passed to novoBloco must therefore match the texts given to
 * TfrmMenu::entrada, and the menu must outlive the board, which keeps a reference to it.
 */
#include "shell/frmatalhos.h"

#include "shell/frmmenu.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

TfrmAtalhos::TfrmAtalhos(TfrmMenu& menu, const QString& nomeRevenda, QWidget* parent)
    : QWidget(parent)
    , m_menu(menu)
{
    setWindowTitle(QStringLiteral("Atalhos"));
    auto* titulo = new QLabel(nomeRevenda + QStringLiteral(" - MDFe"), this);
    titulo->setObjectName(QStringLiteral("titulo"));
    QFont fonte = titulo->font();
    fonte.setPointSize(fonte.pointSize() + 8);
    fonte.setBold(true);
    titulo->setFont(fonte);

    auto* cadastros = new QGroupBox(QStringLiteral("Cadastros Gerais"), this);
    auto* linhaCadastros = new QHBoxLayout(cadastros);
    // The arguments are object name, caption, mark above the caption, toolbar entry, large tile
    // and visible. Object name and entry can differ: the Configurações tile runs Config.
    linhaCadastros->addWidget(novoBloco("Clientes", "Clientes", QString(), "Clientes", false, false));
    linhaCadastros->addWidget(novoBloco("Condutores", "Condutores", QString(), "Condutores", false, true));
    linhaCadastros->addWidget(novoBloco("Veículos", "Veículos", QString(), "Veículos", false, true));
    linhaCadastros->addWidget(novoBloco("Configurações", "Configurações", QString(), "Config", false, false));
    linhaCadastros->addStretch(1);

    auto* emissao = new QGroupBox(QStringLiteral("Emissão"), this);
    auto* linhaEmissao = new QHBoxLayout(emissao);
    QToolButton* cte = novoBloco("EmissaoCT", "Emissão", "CT", "CTe", true, false);
    // Shown under the caption rules of its neighbour but not clickable; it is also created hidden.
    cte->setEnabled(false);
    linhaEmissao->addWidget(cte);
    linhaEmissao->addWidget(novoBloco("EmissaoMDF", "Emissão", "MDF", "MDFe", true, true));
    linhaEmissao->addStretch(1);

    auto* corpo = new QVBoxLayout(this);
    corpo->addWidget(titulo);
    corpo->addWidget(cadastros);
    corpo->addWidget(emissao);
    corpo->addStretch(1);
}

QString TfrmAtalhos::tituloQuadro() const
{
    return findChild<QLabel*>(QStringLiteral("titulo"))->text();
}

QToolButton* TfrmAtalhos::bloco(const QString& nome) const
{
    // The search is recursive, which it has to be: the layouts move the tiles from the board into
    // the group boxes.
    return findChild<QToolButton*>(nome);
}

QToolButton* TfrmAtalhos::novoBloco(const QString& nome, const QString& texto, const QString& marca,
                                    const QString& entrada, bool grande, bool visivel)
{
    auto* b = new QToolButton(this);
    b->setObjectName(nome);
    // With a mark the caption has two lines: MDF and Emissão give "MDF" above "Emissão".
    b->setText(marca.isEmpty() ? texto : marca + QStringLiteral("\n") + texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFixedSize(grande ? QSize(240, 120) : QSize(120, 120));
    if (grande) {
        QFont f = b->font();
        f.setPointSize(f.pointSize() + 10);
        f.setBold(true);
        b->setFont(f);
    }
    b->setVisible(visivel);
    connect(b, &QToolButton::clicked, this, [this, entrada] {
        // An entry that is not found gives null, and the click does nothing. For Config, which has
        // a menu, the first item is "Configurações da empresa".
        QAction* a = m_menu.acao(entrada);
        // Drop-down entries open their menu's first item; the others run.
        if (a && a->menu() && !a->menu()->actions().isEmpty())
            a->menu()->actions().first()->trigger();
        else if (a)
            a->trigger();
    });
    return b;
}
