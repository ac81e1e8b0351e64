#pragma once
// SIGTERM and SIGINT end the program cleanly, also while a modal window such
// as the login is open (a desktop session logging out must not hang on it).
// The signal handler only writes a byte to a socket pair; the event loop
// reads it, closes the modal windows and quits every running loop. Elsewhere
// than on Unix this does nothing.

#include <QObject>

class QSocketNotifier;

class EncerramentoPorSinal : public QObject
{
    Q_OBJECT
public:
    explicit EncerramentoPorSinal(QObject* parent = nullptr);
    ~EncerramentoPorSinal() override;
    EncerramentoPorSinal(const EncerramentoPorSinal&) = delete;
    EncerramentoPorSinal& operator=(const EncerramentoPorSinal&) = delete;

    // A signal asked the program to end: the start-up opens no further window.
    bool pedido() const { return m_pedido; }

private:
    void encerrar();

    QSocketNotifier* m_notificador = nullptr;
    bool m_pedido = false;
};
