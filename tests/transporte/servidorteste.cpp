/*
 * Parses HTTP/1.1 requests by hand off Qt sockets and writes back the configured reply, a step of
 * a redirect chain, or nothing at all. ServidorTeste stays in the test thread and owns a worker
 * object that is moved to a second thread, where the listening server and its sockets are created
 * and destroyed. Bytes go from aceitar to ler, which cuts out whole requests, and then to
 * responder, which records each one before replying. Configuration and records cross threads under
 * the worker's mutex; starting, stopping and changing the TLS settings go through blocking calls
 * that run in the server thread.
 */
#include "tests/transporte/servidorteste.h"

#include "tests/assinatura/certificadosteste.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <QHash>

#include <memory>

// Lives in the server thread; the test thread reaches it through the mutex
// or through blocking queued calls.
class NucleoServidor : public QObject
{
public:
    // Guards resposta, porCaminho, recebidas and abandonadas. The TLS settings are not under it:
    // they are set before the thread starts and later changed only inside that thread.
    QMutex mutex;
    RespostaConfigurada resposta;
    QHash<QByteArray, RespostaConfigurada> porCaminho; // by the request line's path
    QList<RequisicaoRecebida> recebidas;
    int abandonadas = 0;
    QSslConfiguration ssl;
    bool tls = true;
    QTcpServer* servidor = nullptr;

    // Must run in the server thread, so that the server and the sockets it hands out belong there.
    // Returns the port the system picked, or 0 when listening failed.
    quint16 iniciar()
    {
        if (tls) {
            auto* s = new QSslServer(this);
            s->setSslConfiguration(ssl);
            servidor = s;
        } else {
            servidor = new QTcpServer(this);
        }
        // One signal may stand for several waiting connections, so the loop drains the queue until
        // it returns null.
        QObject::connect(servidor, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = servidor->nextPendingConnection())
                aceitar(s);
        });
        return servidor->listen(QHostAddress::LocalHost, 0) ? servidor->serverPort() : 0;
    }

    void aceitar(QTcpSocket* socket)
    {
        // Shared with the readyRead lambda, so the unread bytes last as long as the connection
        // does and a request may arrive in pieces.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            ler(socket, *buffer);
        });
        // Bytes that came in before the connect above have already had their signal; without this
        // nudge such a request could wait forever.
        if (socket->bytesAvailable() > 0)
            emit socket->readyRead();
    }

    // Takes every complete request out of `buffer` (keep-alive: libcurl
    // reuses the connection when it follows a redirect).
    void ler(QTcpSocket* socket, QByteArray& buffer)
    {
        for (;;) {
            const qsizetype fim = buffer.indexOf("\r\n\r\n");
            if (fim < 0)
                return;
            RequisicaoRecebida r;
            // Keeps the CRLF of the last header and drops only the blank line. With the marker at
            // offset 100 and a Content-Length of 20, the header is bytes 0 to 101, the body 104 to
            // 123, and 124 bytes leave the buffer.
            r.cabecalho = buffer.left(fim + 2);
            qsizetype tamanho = 0;
            for (const QByteArray& linha : r.cabecalho.split('\n'))
                if (linha.toLower().startsWith("content-length:"))
                    tamanho = linha.mid(15).trimmed().toLongLong();
            // The body is not all here yet. Nothing has been removed from the buffer, so the next
            // readyRead parses the same header again.
            if (buffer.size() < fim + 4 + tamanho)
                return;
            r.corpo = buffer.mid(fim + 4, tamanho);
            buffer.remove(0, fim + 4 + tamanho);
            // The cast gives null on a plain HTTP socket, and both fields then keep their
            // defaults.
            if (auto* s = qobject_cast<QSslSocket*>(socket)) {
                r.certificadoCliente = s->peerCertificate().subjectInfo(QSslCertificate::CommonName).join(u',');
                r.protocolo = s->sessionProtocol();
            }
            if (!responder(socket, r))
                return;
        }
    }

    // Returns false when it has aborted the socket, which tells ler to stop taking requests from
    // it.
    bool responder(QTcpSocket* socket, const RequisicaoRecebida& r)
    {
        RespostaConfigurada cfg;
        {
            QMutexLocker trava(&mutex);
            recebidas << r;
            // The lookup key includes the query. An answer set for "/ws" that redirects to
            // "/ws?r=1" therefore covers the first request only; the next one gets the general
            // answer unless its own path is configured.
            cfg = porCaminho.value(r.linha().split(' ').value(1), resposta);
        }
        if (cfg.fecharSemResposta) {
            socket->abort();
            return false;
        }
        const QByteArray linha = r.linha();
        const qsizetype marca = linha.indexOf("?r=");
        // The step travels in the URL, so no count is kept here. In "POST /ws?r=2 HTTP/1.1" the
        // mark is at 8 and the next space at 12, which leaves one character, "2". With
        // redirecionamentos = 2, steps 0 and 1 get 301 and 302, and step 2 gets the final answer.
        const int passo = marca < 0 ? 0 : linha.mid(marca + 3, linha.indexOf(' ', marca) - marca - 3).toInt();
        QByteArray saida;
        if (passo < cfg.redirecionamentos) {
            constexpr int codigos[] = {301, 302, 307};
            const int codigo = codigos[passo % 3];
            saida = "HTTP/1.1 " + QByteArray::number(codigo) + " Redirecionado\r\nLocation: "
                    + (cfg.destinoRedirecionamento.isEmpty() ? "/ws?r=" + QByteArray::number(passo + 1)
                                                             : cfg.destinoRedirecionamento)
                    + "\r\nContent-Length: 0\r\n\r\n";
        } else {
            saida = "HTTP/1.1 " + QByteArray::number(cfg.status)
                    + " Resposta\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: "
                    + QByteArray::number(cfg.corpo.size()) + "\r\n\r\n" + cfg.corpo;
        }
        if (cfg.atrasoMs > 0) {
            // Shared by the timer and the disconnect handler, whichever comes first. The socket is
            // the timer's context, so a deleted socket cancels the write; a hang-up while the flag
            // is still false counts as abandoned.
            auto enviada = std::make_shared<bool>(false);
            QTimer::singleShot(cfg.atrasoMs, socket, [socket, saida, enviada] {
                *enviada = true;
                socket->write(saida);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, enviada] {
                QMutexLocker trava(&mutex);
                if (!*enviada)
                    ++abandonadas;
            });
        } else
            socket->write(saida);
        return true;
    }
};

ServidorTeste::ServidorTeste(const QString& pasta, const QString& caClientes, bool tls)
    : m_caClientes(caClientes)
    , m_tls(tls)
{
    // On failure m_nucleo and m_thread stay null and m_erro holds the reason, so check erro()
    // before calling anything that uses the worker.
    if (tls && !gerarCertificados(pasta))
        return;
    m_nucleo = new NucleoServidor;
    m_nucleo->tls = tls;
    if (tls) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(QSslCertificate::fromPath(m_certificado).value(0));
        QFile chave(m_chave);
        chave.open(QIODevice::ReadOnly);
        ssl.setPrivateKey(QSslKey(chave.readAll(), QSsl::Rsa));
        ssl.setCaCertificates(QSslCertificate::fromPath(m_caClientes));
        // Asks for a client certificate without insisting on a valid one, so a request can be
        // recorded with or without it.
        ssl.setPeerVerifyMode(QSslSocket::QueryPeer);
        m_nucleo->ssl = ssl;
    }
    m_thread = new QThread;
    m_nucleo->moveToThread(m_thread);
    m_thread->start();
    // Blocks until the server listens, so m_porta is final when the constructor returns.
    QMetaObject::invokeMethod(
        m_nucleo, [this] { m_porta = m_nucleo->iniciar(); }, Qt::BlockingQueuedConnection);
    if (m_porta == 0)
        m_erro = QStringLiteral("o servidor de teste não abriu uma porta em 127.0.0.1");
}

ServidorTeste::~ServidorTeste()
{
    if (!m_thread)
        return;
    // The server and its sockets belong to the server thread: end them there.
    QMetaObject::invokeMethod(
        m_nucleo, [n = m_nucleo] { delete n->servidor; }, Qt::BlockingQueuedConnection);
    // The thread must have ended before the worker that lived in it is deleted from this one.
    m_thread->quit();
    m_thread->wait();
    delete m_nucleo;
    delete m_thread;
}

bool ServidorTeste::gerarCertificados(const QString& pasta)
{
    const QDir dir(pasta);
    m_caServidor = dir.filePath(QStringLiteral("ca-servidor.pem"));
    m_certificado = dir.filePath(QStringLiteral("servidor.pem"));
    m_chave = dir.filePath(QStringLiteral("servidor.key"));
    const QString caChave = dir.filePath(QStringLiteral("ca-servidor.key"));
    const QString pedido = dir.filePath(QStringLiteral("servidor.csr"));
    const QString extensoes = dir.filePath(QStringLiteral("servidor.ext"));
    QFile ext(extensoes);
    if (!ext.open(QIODevice::WriteOnly)
        || ext.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n") <= 0) {
        m_erro = QStringLiteral("não gravou %1").arg(extensoes);
        return false;
    }
    ext.close();
    const QList<QStringList> comandos{
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caChave, "-out", m_caServidor, "-days", "30",
         "-subj", "/CN=AC SERVIDOR TESTE"},
        {"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", m_chave, "-out", pedido, "-subj",
         "/CN=servidor teste"},
        {"x509", "-req", "-in", pedido, "-CA", m_caServidor, "-CAkey", caChave, "-set_serial", "2", "-days", "30",
         "-extfile", extensoes, "-out", m_certificado},
    };
    for (const QStringList& argumentos : comandos) {
        QString saida;
        if (Executar(QStringLiteral("openssl"), argumentos, &saida) != 0) {
            m_erro = QStringLiteral("openssl %1: %2").arg(argumentos.join(u' '), saida);
            return false;
        }
    }
    return true;
}

QString ServidorTeste::url(const QString& caminho) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"), QString::number(m_porta), caminho);
}

void ServidorTeste::configurar(const RespostaConfigurada& resposta)
{
    QMutexLocker trava(&m_nucleo->mutex);
    m_nucleo->resposta = resposta;
}

void ServidorTeste::configurarCaminho(const QByteArray& caminho, const RespostaConfigurada& resposta)
{
    QMutexLocker trava(&m_nucleo->mutex);
    m_nucleo->porCaminho.insert(caminho, resposta);
}

// Needs a server built with `tls`, since the cast assumes a QSslServer. The new mode applies to
// connections accepted from then on.
void ServidorTeste::exigirCertificadoCliente(bool exigir)
{
    QMetaObject::invokeMethod(
        m_nucleo,
        [n = m_nucleo, exigir] {
            n->ssl.setPeerVerifyMode(exigir ? QSslSocket::VerifyPeer : QSslSocket::QueryPeer);
            static_cast<QSslServer*>(n->servidor)->setSslConfiguration(n->ssl);
        },
        Qt::BlockingQueuedConnection);
}

QList<RequisicaoRecebida> ServidorTeste::recebidas() const
{
    QMutexLocker trava(&m_nucleo->mutex);
    return m_nucleo->recebidas;
}

int ServidorTeste::abandonadas() const
{
    QMutexLocker trava(&m_nucleo->mutex);
    return m_nucleo->abandonadas;
}

// Restores the default answer and empties the records, but leaves the client certificate
// requirement as it was.
void ServidorTeste::limpar()
{
    QMutexLocker trava(&m_nucleo->mutex);
    m_nucleo->recebidas.clear();
    m_nucleo->abandonadas = 0;
    m_nucleo->resposta = RespostaConfigurada();
    m_nucleo->porCaminho.clear();
}
