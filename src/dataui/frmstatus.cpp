/*
 * Shows one line of progress text in a frameless window kept above the others. Closing it deletes
 * the widget, and its destroyed signal resets the global pointer, so code that tests the pointer
 * can create a new one.
 */
#include "dataui/frmstatus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>

TfrmStatus* frmStatus = nullptr;

TfrmStatus::TfrmStatus(QWidget* janelaPrincipal)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_principal(janelaPrincipal)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* imagem = new QLabel(this);
    imagem->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    QFont fonte = Status->font();
    fonte.setPointSize(fonte.pointSize() + 3);
    fonte.setBold(true);
    Status->setFont(fonte);
    auto* linha = new QHBoxLayout(this);
    linha->addWidget(imagem);
    linha->addWidget(Status, 1);
    resize(420, 60);
    connect(this, &QObject::destroyed, [] { frmStatus = nullptr; });
}

void TfrmStatus::defineTexto(const QString& texto)
{
    Status->setText(texto);
    const QRect area = m_principal ? m_principal->frameGeometry()
                                   : QGuiApplication::primaryScreen()->availableGeometry();
    // With the area centred on 960,540 and a size of 420 by 60, rect().center() is 209,29 and the
    // window goes to 751,511.
    move(area.center() - rect().center());
}

QString TfrmStatus::texto() const
{
    return Status->text();
}
