#pragma once
// A small HTTP(S) server on 127.0.0.1 for transport tests. It runs in its own
// thread, so a blocking client call in the test thread is served. It records
// every request it reads and answers as configured.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QtNetwork/QSsl>

class QThread;
class NucleoServidor;

struct RequisicaoRecebida {
    QByteArray cabecalho;          // request line and headers, each ending in CRLF
    QByteArray corpo;
    QString certificadoCliente;    // subject CN of the client certificate, if any
    QSsl::SslProtocol protocolo = QSsl::UnknownProtocol;

    QByteArray linha() const { return cabecalho.left(cabecalho.indexOf("\r\n")); }
};

struct RespostaConfigurada {
    int status = 200;
    QByteArray corpo = "<ok/>";
    int atrasoMs = 0;
    // Redirects answered before the final answer: 301, 302, 307 in turn.
    int redirecionamentos = 0;
    // Absolute Location of the redirects; empty: this server's "/ws?r=<n>".
    QByteArray destinoRedirecionamento;
    bool fecharSemResposta = false;
};

class ServidorTeste
{
public:
    // TLS with a server certificate for IP 127.0.0.1 issued by a CA made in
    // `pasta` (see caServidor); client certificates are checked against
    // `caClientes` when required. Without `tls`, plain HTTP (a proxy stand-in).
    ServidorTeste(const QString& pasta, const QString& caClientes, bool tls = true);
    ~ServidorTeste();
    ServidorTeste(const ServidorTeste&) = delete;
    ServidorTeste& operator=(const ServidorTeste&) = delete;

    // Empty when listening, else why not.
    const QString& erro() const { return m_erro; }
    quint16 porta() const { return m_porta; }
    QString url(const QString& caminho = QStringLiteral("/ws")) const;
    QString caServidor() const { return m_caServidor; }

    void configurar(const RespostaConfigurada& resposta);
    // The answer to requests for exactly `caminho` (with its query), before
    // the general one.
    void configurarCaminho(const QByteArray& caminho, const RespostaConfigurada& resposta);
    void exigirCertificadoCliente(bool exigir);
    QList<RequisicaoRecebida> recebidas() const;
    // Delayed answers whose client hung up before they were sent.
    int abandonadas() const;
    void limpar();

private:
    bool gerarCertificados(const QString& pasta);

    QString m_erro;
    QString m_caServidor;
    QString m_certificado;
    QString m_chave;
    QString m_caClientes;
    bool m_tls;
    quint16 m_porta = 0;
    QThread* m_thread = nullptr;
    NucleoServidor* m_nucleo = nullptr;
};
