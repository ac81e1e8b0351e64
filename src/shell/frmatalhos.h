#pragma once
// Shortcuts: a board of tiles that click the toolbar entries of the same subject.

#include <QWidget>

class QToolButton;
class TfrmMenu;

class TfrmAtalhos : public QWidget
{
    Q_OBJECT
public:
    TfrmAtalhos(TfrmMenu& menu, const QString& nomeRevenda, QWidget* parent = nullptr);
    QString tituloQuadro() const;
    QToolButton* bloco(const QString& nome) const;

private:
    QToolButton* novoBloco(const QString& nome, const QString& texto, const QString& marca, const QString& entrada,
                           bool grande, bool visivel);
    TfrmMenu& m_menu;
};
