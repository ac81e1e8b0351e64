#pragma once
// Borderless window with one line of progress text, centred on the main window,
// shown while an engine or the mail component works.

#include <QWidget>

class QLabel;

class TfrmStatus : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmStatus(QWidget* janelaPrincipal);
    void defineTexto(const QString& texto);
    QString texto() const;

private:
    QLabel* Status = nullptr;
    QWidget* m_principal = nullptr;
};

// The single instance, created on first use and cleared when it closes.
extern TfrmStatus* frmStatus;
