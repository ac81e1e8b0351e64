/*
 * Listens on the loopback address, demands a client certificate in the TLS handshake and answers
 * one HTTP request on each connection. aceitar sets up the socket with its time limits, receber
 * feeds the reader until a request is complete, atender applies at most one planned fault and
 * calls the dispatcher, and responder writes and closes. These steps share the connection's
 * atendida flag, which tells whether it is still waiting for a request. Iniciar has to run first,
 * since it prepares the TLS configuration that aceitar gives to each socket.
 */
#include "tools/sefaz-sim/servidorsim.h"

#include "tools/sefaz-sim/estadosim.h"
#include "tools/sefaz-sim/falhas.h"

#include <QFile>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

// One client connection: its socket, the request read so far and its clocks.
class ConexaoCliente : public QObject
{
public:
    ConexaoCliente(QSslSocket* s, QObject* parent)
        : QObject(parent)
        , socket(s)
    {
        // The socket dies with its connection, and receber and atender find the connection again
        // by casting the socket's parent, so this parent must stay.
        socket->setParent(this);
        ocioso.setSingleShot(true);
        ocioso.setInterval(ServidorSimulador::PrazoOciosoMs);
    }
    // Closes at once, leaving nothing behind.
    void cortar()
    {
        // The flag goes up before abort, which can emit signals at once; their handlers test it
        // and then leave the connection alone. Deletion is deferred because this may run inside a
        // handler of the same socket.
        atendida = true;
        socket->abort();
        deleteLater();
    }

    QSslSocket* socket;
    // Holds the part of the request read so far, as one request can arrive in several reads.
    LeitorHttp leitor;
    // Measures the silence between reads. It starts when the handshake ends, and new data restarts
    // it.
    QTimer ocioso;
    // True once the request is being answered or the connection was cut. From then on later bytes
    // are dropped, the waiting limits no longer cut it, and abrirEspaco does not choose it to make
    // room.
    bool atendida = false;
};

namespace {

// A subject may have several common names; they are joined for the request log.
QString nomeCliente(const QSslSocket* socket)
{
    return socket->peerCertificate().subjectInfo(QSslCertificate::CommonName).join(QStringLiteral(", "));
}

// The CNPJ that ends the subject's CN ("EMPRESA:11222333000181"), as the
// authority reads the company of an A1 certificate.
QString cnpjCliente(const QSslSocket* socket)
{
    const QString cn = socket->peerCertificate().subjectInfo(QSslCertificate::CommonName).value(0);
    // Takes what follows the last colon. A name without a colon is taken whole, so one made of
    // just the 14 digits also counts.
    const QString cnpj = cn.section(u':', -1).trimmed();
    // Anything but 14 digits gives an empty string, which stands for a certificate without a CNPJ.
    return cnpj.size() == 14 && std::all_of(cnpj.begin(), cnpj.end(), [](QChar c) { return c.isDigit(); })
               ? cnpj
               : QString();
}

} // namespace

ServidorSimulador::ServidorSimulador(const EstadoSimulador& estado, const QString& pastaSchemas,
                                     const QString& caClientes, QObject* parent)
    : QObject(parent)
    , m_estado(estado)
    , m_despachante(estado, pastaSchemas, caClientes)
{
    // The listener hands over a bare descriptor, and aceitar makes the TLS socket for it.
    m_servidor.aoAceitar = [this](qintptr descritor) { aceitar(descritor); };
}

// On failure this returns false with the reason in erro, and the server is not listening.
bool ServidorSimulador::Iniciar(quint16 porta, const QList<QSslCertificate>& casClientes, QString& erro)
{
    QFile arquivoChave(m_estado.Arquivo(QStringLiteral("servidor.key")));
    // A key file that cannot be opened gives empty bytes and so a null key, which the test below
    // reports together with an unreadable certificate.
    const QSslKey chave(arquivoChave.open(QIODevice::ReadOnly) ? arquivoChave.readAll() : QByteArray(), QSsl::Rsa);
    const QList<QSslCertificate> certificado =
        QSslCertificate::fromPath(m_estado.Arquivo(QStringLiteral("servidor.pem")), QSsl::Pem);
    if (chave.isNull() || certificado.isEmpty()) {
        erro = QStringLiteral("Certificado ou chave do servidor ilegível em %1").arg(m_estado.pasta());
        return false;
    }
    QSslConfiguration configuracao = QSslConfiguration::defaultConfiguration();
    configuracao.setLocalCertificate(certificado.first());
    configuracao.setPrivateKey(chave);
    // This replaces the default authorities, so a client's certificate has to chain to one of
    // those given here.
    configuracao.setCaCertificates(casClientes);
    // On the server side Qt by default asks for the client's certificate without insisting on a
    // valid one; this makes it a condition.
    configuracao.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Refuse inside the handshake, with a TLS alert, rather than after it.
    configuracao.setMissingCertificateIsFatal(true);
    configuracao.setHandshakeMustInterruptOnError(true);
    configuracao.setProtocol(QSsl::TlsV1_2OrLater);
    m_configuracao = configuracao;
    // Port 0 lets the system pick a free port, and porta() then tells which. The configuration is
    // stored beforehand, ready for the first connection.
    if (!m_servidor.listen(QHostAddress::LocalHost, porta)) {
        erro = QStringLiteral("Não foi possível escutar em 127.0.0.1:%1: %2").arg(porta).arg(m_servidor.errorString());
        return false;
    }
    return true;
}

quint16 ServidorSimulador::porta() const
{
    return m_servidor.serverPort();
}

void ServidorSimulador::aceitar(qintptr descritor)
{
    auto* socket = new QSslSocket;
    // The socket has no parent yet, so the early exits have to delete it themselves.
    if (!socket->setSocketDescriptor(descritor)) {
        delete socket;
        return;
    }
    const QString cliente = socket->peerAddress().toString();
    // Room is made before the new connection joins the list, so it cannot be the one that gets
    // cut.
    if (!abrirEspaco(cliente)) {
        socket->abort();
        delete socket;
        return;
    }
    auto* conexao = new ConexaoCliente(socket, this);
    m_porCliente[cliente].append(conexao);

    // The usual end: once the socket disconnects, its connection is deleted, and the weak pointer
    // in m_porCliente becomes null.
    connect(socket, &QAbstractSocket::disconnected, conexao, &QObject::deleteLater);
    // Handshake failures, among them every client refused for its certificate.
    connect(socket, &QAbstractSocket::errorOccurred, conexao, [this, conexao] {
        // Errors after the handshake, such as the client closing its side, or on a connection
        // already cut are not handshake failures and are not logged as such.
        if (conexao->socket->isEncrypted() || conexao->atendida)
            return;
        m_estado.Log(QStringLiteral("Handshake TLS recusado ou interrompido (%1): %2")
                         .arg(conexao->socket->peerAddress().toString(), conexao->socket->errorString()));
        conexao->cortar();
    });
    connect(socket, &QSslSocket::encrypted, conexao, [this, conexao] {
        conexao->ocioso.start();
        receber(conexao->socket); // bytes may have come with the handshake
    });
    connect(socket, &QIODevice::readyRead, conexao, [this, conexao] {
        if (!conexao->atendida)
            conexao->ocioso.start();
        receber(conexao->socket);
    });
    connect(&conexao->ocioso, &QTimer::timeout, conexao, [conexao] {
        if (!conexao->atendida)
            conexao->cortar();
    });
    // Covers a client that connects and stays silent, when the idle clock is not yet running. With
    // conexao as context, the timer lapses if the connection is deleted first.
    QTimer::singleShot(PrazoHandshakeMs, conexao, [this, conexao] {
        if (conexao->socket->isEncrypted() || conexao->atendida)
            return;
        m_estado.Log(QStringLiteral("Handshake TLS interrompido (%1): sem resposta em %2 ms")
                         .arg(conexao->socket->peerAddress().toString())
                         .arg(PrazoHandshakeMs));
        conexao->cortar();
    });
    // Limits the whole wait. The idle clock restarts with each read, so a client sending a byte
    // now and then would otherwise hold the connection without end.
    QTimer::singleShot(PrazoRequisicaoMs, conexao, [conexao] {
        if (!conexao->atendida)
            conexao->cortar();
    });
    // Encryption starts last, when the handlers are connected, so no signal of the handshake is
    // missed.
    socket->setSslConfiguration(m_configuracao);
    socket->startServerEncryption();
}

bool ServidorSimulador::abrirEspaco(const QString& cliente)
{
    QList<QPointer<ConexaoCliente>>& abertas = m_porCliente[cliente];
    // Connections that have ended remain in the list as null pointers and would count towards the
    // limit.
    abertas.removeIf([](const QPointer<ConexaoCliente>& c) { return c.isNull(); });
    // Connections are appended as they arrive, so the search finds the oldest one still waiting.
    // If the first is being answered and the second is not, the second is cut. When all are being
    // answered, nothing is cut and the newcomer is refused.
    while (abertas.size() >= MaxConexoesPorCliente) {
        const auto esperando = std::find_if(abertas.begin(), abertas.end(),
                                            [](const QPointer<ConexaoCliente>& c) { return !c->atendida; });
        if (esperando == abertas.end())
            return false;
        (*esperando)->cortar();
        // cortar merely schedules the deletion, so the entry has to be removed here or it would
        // still count.
        abertas.erase(esperando);
    }
    return true;
}

void ServidorSimulador::receber(QSslSocket* socket)
{
    auto* conexao = static_cast<ConexaoCliente*>(socket->parent());
    // The buffer is emptied even for a request already taken, and those bytes are then discarded.
    const QByteArray dados = socket->readAll();
    if (conexao->atendida)
        return;
    switch (conexao->leitor.Receber(dados)) {
    // The reader keeps what it has, and the next readyRead continues from there.
    case LeitorHttp::Estado::Incompleto:
        return;
    case LeitorHttp::Estado::Erro: {
        conexao->atendida = true;
        const int status = conexao->leitor.codigoErro();
        const QString caminho = QString::fromUtf8(conexao->leitor.requisicao().caminho);
        m_estado.RegistrarRequisicao(caminho, {}, nomeCliente(socket), QStringLiteral("FALHA HTTP %1").arg(status));
        responder(socket, RespostaHttp(status, EnvelopeFalha(
                                                   true, QStringLiteral("Requisição HTTP recusada (%1)").arg(status))));
        return;
    }
    case LeitorHttp::Estado::Completo:
        // Marked before the work starts, so further bytes cannot begin a second request and the
        // waiting limits cannot cut a delayed answer.
        conexao->atendida = true;
        atender(socket);
        return;
    }
}

void ServidorSimulador::atender(QSslSocket* socket)
{
    auto* conexao = static_cast<ConexaoCliente*>(socket->parent());
    const RequisicaoHttp& requisicao = conexao->leitor.requisicao();
    const QString cliente = nomeCliente(socket);

    QString erro;
    Falha falha;
    // Each complete request uses up one line of falhas.txt, if there is one. A line that cannot be
    // read as a fault is logged, and the request is then served as usual.
    if (const std::optional<QString> linha = ConsumirLinha(m_estado.Arquivo(QStringLiteral("falhas.txt")), erro)) {
        if (const std::optional<Falha> lida = LerFalha(*linha, erro))
            falha = *lida;
    }
    if (!erro.isEmpty())
        m_estado.Log(erro);

    const QString caminho = QString::fromUtf8(requisicao.caminho);
    // These names are for the log of faults that act before the dispatcher; a path that is not
    // understood is logged whole, with no version.
    const std::optional<Endereco> endereco = LerCaminho(caminho);
    const QString servico = endereco ? endereco->servico : caminho;
    const QString versao = endereco ? endereco->versao : QString();
    // Both faults here end the request before the dispatcher sees it, so nothing is decided or
    // stored and the client can send the same document again as new.
    switch (falha.tipo) {
    case Falha::Tipo::Derrubar:
        m_estado.RegistrarRequisicao(servico, versao, cliente, QStringLiteral("FALHA derrubada"));
        socket->abort();
        conexao->deleteLater();
        return;
    case Falha::Tipo::Http500: {
        const QString motivo = QStringLiteral("Falha simulada");
        m_estado.RegistrarRequisicao(servico, versao, cliente, QStringLiteral("FALHA ") + motivo);
        responder(socket, RespostaHttp(500, EnvelopeFalha(false, motivo)));
        return;
    }
    default:
        break;
    }

    std::optional<Situacao> forcada;
    if (falha.tipo == Falha::Tipo::CStat)
        forcada = Situacao{falha.cStat, falha.xMotivo};
    // The number of queries to hold back is 0 unless the fault is Processando, and forcada stays
    // empty unless it is CStat.
    const Resposta resposta = m_despachante.Atender(requisicao, forcada, cnpjCliente(socket),
                                                    falha.tipo == Falha::Tipo::Processando ? falha.vezes : 0);
    if (falha.tipo == Falha::Tipo::AutorizarEDerrubar) {
        // The work is done and kept; only the answer is lost, as when a link fails after the authority decided.
        m_estado.RegistrarRequisicao(resposta.servico, resposta.versao, cliente,
                                     resposta.resultado + QStringLiteral(" FALHA derrubada"));
        socket->abort();
        conexao->deleteLater();
        return;
    }
    m_estado.RegistrarRequisicao(resposta.servico, resposta.versao, cliente, resposta.resultado);
    const QByteArray bytes = RespostaHttp(resposta.status, resposta.corpo);
    // The request is decided and logged at once, and just the answer waits. The timer belongs to
    // the connection, so if the client leaves first it lapses and the captured socket is not
    // touched.
    if (falha.tipo == Falha::Tipo::Atraso)
        QTimer::singleShot(falha.atrasoMs, conexao, [this, socket, bytes] { responder(socket, bytes); });
    else
        responder(socket, bytes);
}

void ServidorSimulador::responder(QSslSocket* socket, const QByteArray& resposta)
{
    socket->write(resposta);
    // Closing waits until the written bytes have gone out, so the answer is not cut short.
    socket->disconnectFromHost();
    // A client that never reads its answer must not keep the socket forever.
    QTimer::singleShot(PrazoRequisicaoMs, socket->parent(), [socket] { socket->abort(); });
}
