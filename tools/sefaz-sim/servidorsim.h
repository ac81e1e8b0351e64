#pragma once
// HTTPS on 127.0.0.1 with a required client certificate. Everything runs on
// the event loop: each connection does its handshake and reads its one
// request without blocking, delays are timers, and a slow, idle or broken
// client only holds its own socket, and not for long.

#include "tools/sefaz-sim/servicos.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>

class ConexaoCliente;
class EstadoSimulador;
class QSslSocket;

// Hands each accepted socket over at once: TLS, limits and time-outs are the
// simulator's own, so no peer ever holds up the accepting of the next.
class ServidorTcp : public QTcpServer
{
public:
    std::function<void(qintptr)> aoAceitar;

protected:
    void incomingConnection(qintptr descritor) override { aoAceitar(descritor); }
};

class ServidorSimulador : public QObject
{
    Q_OBJECT
public:
    // Open connections of one client address. One more cuts that client's
    // oldest connection still without a whole request, so connections left
    // idle never keep out the next request (in tests every client is
    // 127.0.0.1); only when all are being answered is the new one closed.
    static constexpr int MaxConexoesPorCliente = 32;
    // The TLS handshake must end, and a request that stops sending must
    // send again, within these; the whole request within PrazoRequisicaoMs.
    static constexpr int PrazoHandshakeMs = 5000;
    static constexpr int PrazoOciosoMs = 5000;
    static constexpr int PrazoRequisicaoMs = 30000;

    // `caClientes` is also the CA the signatures of documents and requests must chain to.
    ServidorSimulador(const EstadoSimulador& estado, const QString& pastaSchemas, const QString& caClientes,
                      QObject* parent = nullptr);

    // Listens on 127.0.0.1:porta (0: a free port) with the server certificate
    // of the state folder, requiring client certificates from `casClientes`.
    bool Iniciar(quint16 porta, const QList<QSslCertificate>& casClientes, QString& erro);
    quint16 porta() const;

private:
    void aceitar(qintptr descritor);
    bool abrirEspaco(const QString& cliente);
    void receber(QSslSocket* socket);
    void atender(QSslSocket* socket);
    void responder(QSslSocket* socket, const QByteArray& resposta);

    const EstadoSimulador& m_estado;
    Despachante m_despachante;
    ServidorTcp m_servidor;
    QSslConfiguration m_configuracao;
    QHash<QString, QList<QPointer<ConexaoCliente>>> m_porCliente; // oldest first
};
