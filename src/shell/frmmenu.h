#pragma once
// The main window: tabbed child windows, toolbar, menus, status bar, change of
// company and exit.

#include <QMainWindow>
#include <QStyle>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>

class QAction;
class QMenu;
class QToolBar;
class TDM;

class TfrmMenu : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMenu(TDM& dm, QWidget* parent = nullptr);

    QMdiArea* area() const { return m_area; }
    QToolBar* barra() const { return m_barra; }
    // Toolbar entries and menu items by caption ("Condutores", "CFOP", ...).
    QAction* acao(const QString& texto) const;
    QMenu* menuRelatorios() const { return m_relatorios; }

    // True when a child window of that class (or a subclass) is open.
    bool IsChildFormExist(const QMetaObject& classe) const;
    QWidget* filhaDaClasse(const QMetaObject& classe) const;
    // Opens the child window made by `cria` unless one of its class exists;
    // then shows it (bringing an existing one to the front).
    template<typename Janela>
    Janela* abreFilha(const std::function<Janela*()>& cria);

    // Actions of the toolbar, public so the shortcuts window can click them.
    void trocaEmpresa();
    void sairDoSistema();
    void atualizaMenuRelatorios();
    void mostraAtalhos();

    // Drawn texts of the status bar panels (0: company, 1: user).
    QString textoPainel(int painel) const;

signals:
    void programaEncerrado();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* entrada(const QString& texto, const QString& dica, QStyle::StandardPixmap icone, bool visivel);
    void montaBarra();
    void adicionaFilha(QWidget* janela);
    void apagaAtualizador();

    TDM& m_dm;
    QMdiArea* m_area = nullptr;
    QToolBar* m_barra = nullptr;
    QMenu* m_relatorios = nullptr;
    bool m_encerrando = false;
    bool m_mostrada = false;
};

template<typename Janela>
Janela* TfrmMenu::abreFilha(const std::function<Janela*()>& cria)
{
    auto* existente = qobject_cast<Janela*>(filhaDaClasse(Janela::staticMetaObject));
    if (!existente) {
        existente = cria();
        adicionaFilha(existente);
    }
    existente->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(existente->parentWidget()))
        m_area->setActiveSubWindow(sub);
    return existente;
}

extern TfrmMenu* frmMenu;
