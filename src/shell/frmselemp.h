/*
 * Declares the selection dialog and the password prompt it opens. The selection dialog reports its
 * outcome through exec(), while the chosen company itself travels in the session globals. The
 * accessors hand out widgets that the dialog still owns.
 */
#pragma once
// Company selection: at login, or from the main window to change company.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class TDM;

class TFrmSelEmp : public QDialog
{
    Q_OBJECT
public:
    enum Modo { AoEntrar, TrocaDeEmpresa };
    // The values are those of QDialog, so the result of exec() can be compared with them directly.
    enum Resultado { Escolheu = QDialog::Accepted, Saiu = QDialog::Rejected };

    TFrmSelEmp(TDM& dm, Modo modo, QWidget* parent = nullptr);

    QLineEdit* edtBusca() const { return m_busca; }
    QTableView* grade() const { return m_grade; }
    QPushButton* btnEntrar() const { return m_entrar; }
    QPushButton* btnSair() const { return m_sair; }
    // Counts the rows left by the filter, not the companies loaded.
    int linhasVisiveis() const;

public slots:
    void carregaLista();
    void entrar();
    void sair();
    void novaEmpresa();
    void editarEmpresa();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void filtra(const QString& texto);

    TDM& m_dm;
    Modo m_modo;
    // Set by entrar and sair; closeEvent refuses to close while it is false.
    bool m_podeFechar = false;
    QLineEdit* m_busca = nullptr;
    QTableView* m_grade = nullptr;
    QStandardItemModel* m_lista = nullptr;
    // The grid's model, placed over m_lista; filtra relies on it being a FiltroEmpresas.
    QSortFilterProxyModel* m_filtro = nullptr;
    QPushButton* m_entrar = nullptr;
    QPushButton* m_sair = nullptr;
};

// The administrator-password prompt of "Nova Empresa": stays open until the
// right password or Cancel.
class PromptSenhaAdministrador : public QDialog
{
    Q_OBJECT
public:
    PromptSenhaAdministrador(const QString& senhaCorreta, QWidget* parent = nullptr);
    QLineEdit* campo() const { return m_campo; }
    void accept() override;

private:
    QString m_senhaCorreta;
    QLineEdit* m_campo = nullptr;
};
