#pragma once
// The look of the program's text fields: multi-line fields turn yellow while
// they have the focus and light grey when read-only; an edit with a chosen
// alignment.

#include <QLineEdit>
#include <QPlainTextEdit>

class CampoMultilinha : public QPlainTextEdit
{
    Q_OBJECT
public:
    static inline const QColor CorFoco = QColor(0xFF, 0xFF, 0x00);
    static inline const QColor CorSomenteLeitura = QColor(0xEB, 0xEB, 0xEB);

    explicit CampoMultilinha(QWidget* parent = nullptr);
    void setReadOnly(bool somenteLeitura);
    QColor corFundo() const;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void pinta(const QColor& cor);
    QColor m_corAnterior;
};

class CampoAlinhado : public QLineEdit
{
    Q_OBJECT
public:
    explicit CampoAlinhado(Qt::Alignment alinhamento = Qt::AlignLeft, QWidget* parent = nullptr);
};
