/*
 * Shows focus and read-only state through the palette's base colour; m_corAnterior holds the
 * colour to go back to when the focus leaves.
 */
#include "dataui/camposTexto.h"

CampoMultilinha::CampoMultilinha(QWidget* parent)
    : QPlainTextEdit(parent)
{
    m_corAnterior = palette().color(QPalette::Base);
}

void CampoMultilinha::pinta(const QColor& cor)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, cor);
    setPalette(p);
}

QColor CampoMultilinha::corFundo() const
{
    return palette().color(QPalette::Base);
}

void CampoMultilinha::setReadOnly(bool somenteLeitura)
{
    QPlainTextEdit::setReadOnly(somenteLeitura);
    // With the focus inside, the new colour is only remembered and focusOutEvent paints it later.
    // QPalette() is the application's palette, not this field's, which may be yellow now.
    m_corAnterior = somenteLeitura ? CorSomenteLeitura : QPalette().color(QPalette::Base);
    if (!hasFocus())
        pinta(m_corAnterior);
}

void CampoMultilinha::focusInEvent(QFocusEvent* e)
{
    // Takes the colour on show, so one set through setPalette also comes back afterwards.
    m_corAnterior = corFundo();
    pinta(CorFoco);
    QPlainTextEdit::focusInEvent(e);
}

void CampoMultilinha::focusOutEvent(QFocusEvent* e)
{
    pinta(m_corAnterior);
    QPlainTextEdit::focusOutEvent(e);
}

void CampoMultilinha::mousePressEvent(QMouseEvent* e)
{
    // Read-only fields take the focus too, so their text can be selected and copied.
    setFocus(Qt::MouseFocusReason);
    QPlainTextEdit::mousePressEvent(e);
}

CampoAlinhado::CampoAlinhado(Qt::Alignment alinhamento, QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(alinhamento);
}
