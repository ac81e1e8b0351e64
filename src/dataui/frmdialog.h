/*
 * Offers a modal OK or yes/no dialog through the static executa; the constructor and getters let a
 * caller build one and inspect its header, buttons and details without running it.
 */
#pragma once
// The program's message and question dialog (KDialog's window).

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TfrmDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int AlturaCabecalho = 57;
    static constexpr int AlturaDetalhes = 123;
    // Added to the window height on opening and subtracted on closing; it has to cover
    // AlturaDetalhes, the panel's fixed height.
    static constexpr int CrescimentoDetalhes = 126;
    static constexpr int LarguraMinima = 270;
    static constexpr int LarguraComDetalhes = 430;

    TfrmDialog(const QString& texto, const QString& titulo, const QString& tipo, const QString& detalhes,
               QWidget* parent = nullptr);

    // Shows it modally; true only when the first button was pressed.
    static bool executa(const QString& texto, const QString& titulo, const QString& tipo,
                        const QString& detalhes, QWidget* parent = nullptr);

    QString textoCabecalho() const;
    QColor corCabecalho() const;
    // The buttons belong to the dialog, so these pointers die with it.
    QPushButton* botaoPrimeiro() const { return m_primeiro; }
    QPushButton* botaoSegundo() const { return m_segundo; }
    QPushButton* botaoLeiaMais() const { return m_leiaMais; }
    bool detalhesVisiveis() const;
    QString detalhesMostrados() const;

public slots:
    void alternaDetalhes();

private:
    // Kept here until alternaDetalhes copies it into the panel.
    QString m_detalhes;
    // Qt's parent-child ownership deletes these widgets.
    QWidget* m_cabecalho = nullptr;
    QLabel* m_textoCabecalho = nullptr;
    QPlainTextEdit* m_painelDetalhes = nullptr;
    QPushButton* m_primeiro = nullptr;
    QPushButton* m_segundo = nullptr;
    QPushButton* m_leiaMais = nullptr;
};
