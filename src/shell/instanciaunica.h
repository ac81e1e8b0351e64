#pragma once
// One running copy per user: a lock file tells whether a copy runs, a local
// socket lets the second copy bring the first one's window to the front.

#include <QLockFile>
#include <QLocalServer>
#include <QObject>
#include <QPointer>

class QWidget;

class InstanciaUnica : public QObject
{
    Q_OBJECT
public:
    // `nome` identifies the program ("MDF-e").
    explicit InstanciaUnica(const QString& nome, QObject* parent = nullptr);

    // True for the first copy, which then listens for later ones; false when a
    // copy already runs (it has been asked to come to the front).
    bool primeira();
    void defineJanela(QWidget* janela) { m_janela = janela; }

signals:
    void chamadaPorOutraCopia();

private:
    void trazParaFrente();

    QString m_nomeServidor;
    QLockFile m_trava;
    QLocalServer m_servidor;
    QPointer<QWidget> m_janela;
};
