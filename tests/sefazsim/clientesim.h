#pragma once
// The client side of the sefaz-sim tests: HTTPS exchanges with a client
// certificate, SOAP 1.2 envelopes as the client writes them, and the answer
// document checked against its published schema.

#include "tests/support/pastasteste.h"
#include "engine/common/validacaoschema.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

inline const QString Schemas = PastasTeste::Schemas();
inline const QString NsSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

inline QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size();
}

// One status service as the client calls it.
struct Servico {
    QString caminho; // without environment and authorizer
    QString ns;      // of the SOAP header and body elements
    QString acao;
    QString cabecalho; // empty: layout without SOAP header
    QString corpo;
    QString resultado;
    QString raizRetorno;
    QString schemaRetorno;
    QString dados; // data message; %1 tpAmb, %2 cUF (4.00 only)
};

inline QString semDeclaracao(const QString& xml)
{
    return xml.startsWith(QLatin1String("<?xml")) ? xml.mid(xml.indexOf(QLatin1String("?>")) + 2) : xml;
}

// Texts of every element with that local name.
inline QStringList valores(const QByteArray& xml, const QString& elemento)
{
    QStringList lista;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == elemento)
            lista << r.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return lista;
}

// The envelope as the client writes it: declaration, header (when the layout
// has one) with cUF then versaoDados, body with the data message unchanged.
inline QByteArray envelope(const Servico& s, const QString& dados, const QString& cUF = QStringLiteral("35"),
                    const QString& versaoDados = {}, const QString& prefixo = QStringLiteral("soap12"))
{
    const QString versao = versaoDados.isEmpty() ? s.caminho.section(u'/', 3, 3) : versaoDados;
    QString cabecalho;
    if (!s.cabecalho.isEmpty())
        cabecalho =
            QStringLiteral("<%1:Header><%2 xmlns=\"%3\"><cUF>%4</cUF><versaoDados>%5</versaoDados></%2></%1:Header>")
                .arg(prefixo, s.cabecalho, s.ns, cUF, versao);
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1:Envelope "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:%1=\"%2\">%3<%1:Body><%4 xmlns=\"%5\">%6</%4>"
               "</%1:Body></%1:Envelope>")
        .arg(prefixo, NsSoap12, cabecalho, s.corpo, s.ns, dados)
        .toUtf8();
}

inline QByteArray post(const QString& caminho, const QByteArray& corpo, const QByteArray& cabecalhosExtras = {})
{
    return "POST " + caminho.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           + (cabecalhosExtras.isEmpty() ? QByteArray("Content-Type: application/soap+xml; charset=utf-8\r\n")
                                         : cabecalhosExtras)
           + "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo;
}

struct Credencial {
    QString certificado; // PEM; empty: no client certificate
    QString chave;
};

// One HTTPS exchange driven by the event loop, so several can run at once.
class Troca : public QObject
{
public:
    Troca(quint16 porta, const QString& caServidor, const Credencial& c, const QByteArray& pedido)
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates(QSslCertificate::fromPath(caServidor));
        if (!c.certificado.isEmpty()) {
            conf.setLocalCertificate(QSslCertificate::fromPath(c.certificado).value(0));
            conf.setPrivateKey(QSslKey(ler(c.chave), QSsl::Rsa));
        }
        m_socket.setSslConfiguration(conf);
        connect(&m_socket, &QSslSocket::encrypted, this, [this, pedido] { m_socket.write(pedido); });
        connect(&m_socket, &QIODevice::readyRead, this, [this] { bruto += m_socket.readAll(); });
        connect(&m_socket, &QAbstractSocket::disconnected, this, [this] { terminar(); });
        connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this] {
            erro = m_socket.errorString();
            if (m_socket.state() == QAbstractSocket::UnconnectedState)
                terminar();
        });
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), porta);
    }

    bool Esperar(int prazoMs = 20000)
    {
        return QTest::qWaitFor([this] { return terminada; }, prazoMs);
    }

    int status() const { return bruto.startsWith("HTTP/1.1 ") ? bruto.mid(9, 3).toInt() : 0; }
    QByteArray corpo() const
    {
        const qsizetype fim = bruto.indexOf("\r\n\r\n");
        return fim < 0 ? QByteArray() : bruto.mid(fim + 4);
    }

    QByteArray bruto;
    QString erro;
    bool terminada = false;
    int ordem = 0; // order in which the exchanges ended

private:
    void terminar()
    {
        if (terminada)
            return;
        bruto += m_socket.readAll();
        static int fim = 0;
        ordem = ++fim;
        terminada = true;
    }

    QSslSocket m_socket;
};

// The text of the first element with that local name, or empty.
inline QString valor(const QByteArray& xml, const QString& elemento)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == elemento)
            return r.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return {};
}

// Namespace URI of the first element with that local name, or empty.
inline QString namespaceDe(const QByteArray& xml, const QString& elemento)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == elemento)
            return r.namespaceUri().toString();
    }
    return {};
}

// The answer document inside the result element, validated against its schema.
inline QString retornoValidado(const QByteArray& corpo, const Servico& s, QString& erro)
{
    QString nome;
    QString versao;
    const QString retorno =
        ValidacaoSchema::ExtrairFilho(QString::fromUtf8(corpo), s.resultado, QStringLiteral("versao"), nome, versao);
    if (nome != s.raizRetorno) {
        erro = QStringLiteral("raiz da resposta: %1").arg(nome);
        return {};
    }
    if (!ValidacaoSchema::Validar(retorno, QDir(Schemas).filePath(s.schemaRetorno), erro))
        return {};
    return retorno;
}

// One exchange, waited for.
inline std::unique_ptr<Troca> Trocar(quint16 porta, const QString& caServidor, const Credencial& c,
                                     const QByteArray& pedido)
{
    auto t = std::make_unique<Troca>(porta, caServidor, c, pedido);
    if (!t->Esperar())
        qWarning("troca sem fim no prazo");
    return t;
}
