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

    // The database client puts handlers of its own on these signals when it
    // connects (they shut its engine down from another thread, which crashed
    // the program now and then); called after the first connection, this
    // takes the signals back.
    void retomarDoBanco();
    // After a signal: ends the process with status 0 without detaching from
    // the embedded engine, whose detach can hang once a signal has arrived.
    // Nothing is lost: files are written whole, and the engine rolls back
    // any uncommitted work at the next connection.
    void terminarSePedido() const;

    // A signal asked the program to end: the start-up opens no further window.
    bool pedido() const { return m_pedido; }

private:
    void encerrar();

    QSocketNotifier* m_notificador = nullptr;
    bool m_pedido = false;
};
