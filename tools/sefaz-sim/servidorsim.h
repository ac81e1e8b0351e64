#pragma once
// HTTPS on 127.0.0.1 with a required client certificate. Everything runs on
// the event loop: each connection reads its one request without blocking,
// delays are timers, and a slow or broken client only holds its own socket.

#include "tools/sefaz-sim/servicos.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslServer>

class EstadoSimulador;
class QSslSocket;

class ServidorSimulador : public QObject
{
    Q_OBJECT
public:
    // Connections beyond this are closed at once; a connection that has not
    // sent its whole request in PrazoRequisicaoMs is dropped.
    static constexpr int MaxConexoes = 64;
    static constexpr int PrazoRequisicaoMs = 30000;

    // `caClientes` is also the CA the signatures of documents and requests must chain to.
    ServidorSimulador(const EstadoSimulador& estado, const QString& pastaSchemas, const QString& caClientes,
                      QObject* parent = nullptr);

    // Listens on 127.0.0.1:porta (0: a free port) with the server certificate
    // of the state folder, requiring client certificates from `casClientes`.
    bool Iniciar(quint16 porta, const QList<QSslCertificate>& casClientes, QString& erro);
    quint16 porta() const;

private:
    void aceitar();
    void receber(QSslSocket* socket);
    void atender(QSslSocket* socket);
    void responder(QSslSocket* socket, const QByteArray& resposta);

    const EstadoSimulador& m_estado;
    Despachante m_despachante;
    QSslServer m_servidor;
    int m_conexoes = 0;
};
