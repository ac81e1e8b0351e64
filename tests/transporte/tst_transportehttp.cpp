// The HTTPS transport of the provider against a real TLS server on
// 127.0.0.1: headers as sent on the wire, client and server certificates,
// TLS versions, redirects, large answers, HTTP errors, time-outs (also in the
// worker-thread mode), the proxy, and the PFX download of URLPFX.

#include "tests/assinatura/certificadosteste.h"
#include "tests/transporte/servidorteste.h"

#include "engine/common/dfessl.h"
#include "engine/common/engineerror.h"
#include "engine/common/transportehttp.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Given to the provider in proxy() and searched for in the collected failure texts by
// semSenhasNasMensagens().
const QString SenhaProxy = QStringLiteral("pr0xy-S3gr3do");
const QString AcaoStatus = QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4/cteStatusServicoCT");
// The complete text expected when a call times out in thread mode. Without the thread, the same
// delay gives a text that starts with "Erro Interno: 10060".
const QString Timeout = QStringLiteral("Timeout - Não foi possível obter a resposta do servidor");

// A file that can't be opened reads as empty.
QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// One server and one set of certificates serve all the tests, and init() resets the shared state
// before each row. Slots run in the order they are declared, which the last test depends on.
class TstTransporteHttp : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    // Declared after `m_dir`, so it is destroyed first and the certificate folder outlives the
    // server.
    std::unique_ptr<ServidorTeste> m_servidor;
    QStringList m_mensagens; // every error text seen, checked for secrets at the end
    QStringList m_avisos;

    // A provider that trusts the test server's CA and presents the A1.
    std::unique_ptr<TDFeSSL> provedor()
    {
        // The common starting point: tests change single settings on the returned object before
        // the first call. It needs initTestCase() to have run, because the CA file comes from the
        // running server.
        auto ssl = std::make_unique<TDFeSSL>();
        ssl->setSSLCryptLib(cryOpenSSL);
        ssl->setArquivoPFX(m_c.a1);
        ssl->setSenha(m_c.senha);
        ssl->setArquivoCA(m_servidor->caServidor());
        ssl->setTimeOut(5000);
        ssl->OnAviso = [this](const QString& aviso) { m_avisos << aviso; };
        return ssl;
    }

    // The EngineError text of `acao`, empty when it did not raise.
    QString erroDe(const std::function<void()>& acao)
    {
        // Only EngineError becomes text; another exception type passes through and fails the test.
        // The text is also stored for the password check at the end.
        try {
            acao();
        } catch (const EngineError& e) {
            m_mensagens << e.mensagem();
            return e.mensagem();
        }
        return {};
    }

    QString enviar(TDFeSSL& ssl, const QString& url, QString* resposta = nullptr, bool validar = true)
    {
        // When Enviar raises, the assignment is skipped and `resposta` keeps what the caller had
        // in it. The returned text is therefore the sign of success or failure.
        return erroDe([&] {
            const QString r = ssl.Enviar(QStringLiteral("<env/>"), url, validar, {}, {}, AcaoStatus);
            if (resposta)
                *resposta = r;
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Client and server files get separate folders, so neither set can overwrite the other.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("cli")) && QDir(m_dir.path()).mkpath(QStringLiteral("srv")));
        m_c = GerarCertificadosTeste(m_dir.filePath(QStringLiteral("cli")));
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        // The server receives the client CA, against which it checks the A1 once client
        // certificates are required.
        m_servidor = std::make_unique<ServidorTeste>(m_dir.filePath(QStringLiteral("srv")), m_c.caPem);
        QVERIFY2(m_servidor->erro().isEmpty(), qPrintable(m_servidor->erro()));
    }

    void init()
    {
        m_servidor->limpar();
        // limpar() doesn't touch the TLS mode, so a test that required client certificates would
        // otherwise affect the next one.
        m_servidor->exigirCertificadoCliente(false);
        m_avisos.clear();
    }

    // Stops and joins the server thread here, ahead of the destruction of the test object.
    void cleanupTestCase() { m_servidor.reset(); }

    void cabecalhos_data()
    {
        // `mimeType` is what the test passes in and `contentType` what must appear on the wire; an
        // empty `mimeType` asks for the default.
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QString>("autorizacao");

        const QString soap = QStringLiteral("application/soap+xml; charset=utf-8");
        // The accented letters take two bytes each in UTF-8, so the expected Content-Length is
        // right only if bytes are counted, not characters.
        const QByteArray envelope = "<soap12:Envelope><soap12:Body>ação</soap12:Body></soap12:Envelope>";
        QTest::newRow("tipo padrão") << envelope << QString() << soap << AcaoStatus << QString();
        QTest::newRow("charset já informado") << envelope << soap << soap << AcaoStatus << QString();
        QTest::newRow("charset acrescentado") << envelope << QStringLiteral("application/soap+xml") << soap
                                              << AcaoStatus << QString();
        // Above 1 MiB libcurl would ask for "100-continue" unless told not to.
        QTest::newRow("sem ação, com Authorization, 1,5 MiB")
            << QByteArray(3 * 512 * 1024, 'x') << QString() << soap << QString() << QStringLiteral("Bearer abc.def");
        // An empty body turns the exchange into a GET, which carries a Content-Type but no
        // Content-Length.
        QTest::newRow("GET sem corpo") << QByteArray() << QString() << soap << QString() << QString();
    }

    void cabecalhos()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(QString, mimeType);
        QFETCH(QString, contentType);
        QFETCH(QString, acao);
        QFETCH(QString, autorizacao);

        auto ssl = provedor();
        QString resposta;
        const QString erro = erroDe([&] {
            resposta = ssl->Enviar(QString::fromUtf8(corpo), m_servidor->url(), true, autorizacao, mimeType, acao);
        });
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(resposta, QStringLiteral("<ok/>"));

        // The whole header block is built in the order it must be sent and compared byte for byte,
        // so an extra, missing or moved header fails the test. An "Expect: 100-continue" on the
        // large row would show up here too.
        QByteArray esperado = (corpo.isEmpty() ? "GET" : "POST") + QByteArray(" /ws HTTP/1.1\r\n")
                              + "Host: 127.0.0.1:" + QByteArray::number(m_servidor->porta()) + "\r\n"
                              + "User-Agent: DFe/1.0\r\n" + "Content-Type: " + contentType.toUtf8() + "\r\n"
                              + "Accept-Charset: utf-8\r\n";
        if (!acao.isEmpty())
            esperado += "SOAPAction: \"" + acao.toUtf8() + "\"\r\n";
        if (!autorizacao.isEmpty())
            esperado += "Authorization: " + autorizacao.toUtf8() + "\r\n";
        // The length is that of the UTF-8 body: the 1.5 MiB row expects 3 * 512 * 1024 = 1572864.
        if (!corpo.isEmpty())
            esperado += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n";

        const auto recebidas = m_servidor->recebidas();
        QCOMPARE(recebidas.size(), 1);
        QCOMPARE(recebidas[0].cabecalho, esperado);
        QVERIFY(recebidas[0].corpo == corpo);
    }

    // A header value cannot smuggle in a header of its own.
    void quebraDeLinhaNoCabecalho()
    {
        // The action holds a CRLF followed by a second header. The provider has to raise before
        // sending, which the empty record of the server confirms.
        auto ssl = provedor();
        const QString erro = erroDe([&] {
            ssl->Enviar(QStringLiteral("<env/>"), m_servidor->url(), true, {}, {},
                        QStringLiteral("acao\r\nX-Injetado: 1"));
        });
        QVERIFY2(erro.contains(QStringLiteral("Falha ajustando o Cabeçalho da Requisição.")), qPrintable(erro));
        QVERIFY(m_servidor->recebidas().isEmpty());
    }

    void certificadoCliente_data()
    {
        QTest::addColumn<QString>("pfx");
        QTest::addColumn<bool>("usarCertificado");

        QTest::newRow("A1") << m_c.a1 << true;
        QTest::newRow("A1 RC2-40 e 3DES") << m_c.legado << true;
        // The A1 is still configured here, but the provider is told not to present it, so the
        // server must refuse the connection.
        QTest::newRow("UseCertificateHTTP desligado") << m_c.a1 << false;
    }

    void certificadoCliente()
    {
        QFETCH(QString, pfx);
        QFETCH(bool, usarCertificado);

        // Has to come before the call, since the mode applies to connections accepted later;
        // init() has just switched it off.
        m_servidor->exigirCertificadoCliente(true);
        auto ssl = provedor();
        ssl->setArquivoPFX(pfx);
        ssl->setUseCertificateHTTP(usarCertificado);
        const QString erro = enviar(*ssl, m_servidor->url());
        const auto recebidas = m_servidor->recebidas();
        if (usarCertificado) {
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            QCOMPARE(recebidas.size(), 1);
            // The name is read from the certificate as the server received it, which proves that
            // it was presented and not merely loaded.
            QCOMPARE(recebidas[0].certificadoCliente, QStringLiteral("EMPRESA TESTE:11222333000181"));
        } else {
            QVERIFY(erro.startsWith(QStringLiteral("Erro Interno: ")));
            // Only a nonzero code is required. In TLS 1.3 a client can finish its side of the
            // handshake before it learns of the refusal, so the point where the failure shows may
            // vary.
            QVERIFY(ssl->GetInternalErrorCode() != 0);
            QVERIFY(recebidas.isEmpty());
        }
    }

    void certificadoServidor_data()
    {
        QTest::addColumn<QString>("arquivoCA");
        QTest::addColumn<bool>("aceitarQualquer");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("codigo");

        const QString caServidor = m_servidor->caServidor();
        // The codes are those of libcurl: 60 when the server certificate fails verification, 77
        // when the CA file can't be read, 0 for success.
        QTest::newRow("CA desconhecida") << QString() << false << "127.0.0.1" << 60;
        // This CA issued the client certificates, not the server's, so a readable file with the
        // wrong CA must fail just like no file.
        QTest::newRow("outra CA no arquivo extra") << m_c.caPem << false << "127.0.0.1" << 60;
        QTest::newRow("CA no arquivo extra") << caServidor << false << "127.0.0.1" << 0;
        QTest::newRow("nome fora do certificado") << caServidor << false << "localhost" << 60;
        QTest::newRow("arquivo de CA inexistente") << m_dir.filePath(QStringLiteral("nada.pem")) << false
                                                   << "127.0.0.1" << 77;
        // Fails on both counts, with no CA and a name that doesn't match, yet must go through
        // because checking is off.
        QTest::newRow("AceitarQualquerCertificadoServidor") << QString() << true << "localhost" << 0;
    }

    void certificadoServidor()
    {
        QFETCH(QString, arquivoCA);
        QFETCH(bool, aceitarQualquer);
        QFETCH(QString, host);
        QFETCH(int, codigo);

        auto ssl = provedor();
        // Replaces the server CA that provedor() has set; some rows clear it.
        ssl->setArquivoCA(arquivoCA);
        ssl->setAceitarQualquerCertificadoServidor(aceitarQualquer);
        const QString url = QStringLiteral("https://%1:%2/ws").arg(host).arg(m_servidor->porta());
        const QString erro = enviar(*ssl, url);
        QCOMPARE(ssl->GetInternalErrorCode(), codigo);
        QCOMPARE(erro.isEmpty(), codigo == 0);
        // A failed check ends the handshake, so the server must not have read a request.
        QCOMPARE(m_servidor->recebidas().size(), codigo == 0 ? 1 : 0);
        // Turning verification off must leave exactly one warning with the full URL. The other
        // rows must leave none, even when they fail.
        const QStringList avisos = aceitarQualquer
            ? QStringList{QStringLiteral(
                  "Aviso: certificado do servidor não verificado (AceitarQualquerCertificadoServidor ligado): ")
                          + url}
            : QStringList();
        QCOMPARE(m_avisos, avisos);
    }

    void versaoTls_data()
    {
        // The enum values travel as int, and a `protocolo` of -1 marks the rows in which no
        // request may reach the server.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("protocolo");
        QTest::addColumn<QString>("erro");

        QTest::newRow("TLS 1.2") << int(LT_TLSv1_2) << int(QSsl::TlsV1_2) << QString();
        QTest::newRow("TLS 1.3") << int(LT_TLSv1_3) << int(QSsl::TlsV1_3) << QString();
        // With all versions allowed, both sides settle on the highest they share, TLS 1.3.
        QTest::newRow("todos") << int(LT_all) << int(QSsl::TlsV1_3) << QString();
        // The server takes 1.2 and above only.
        QTest::newRow("TLS 1.0") << int(LT_TLSv1) << -1 << QStringLiteral("Erro Interno: ");
        QTest::newRow("SSL 2.0") << int(LT_SSLv2) << -1
                                 << QStringLiteral("Falha ajustando SSL. O protocolo SSL 2.0 não é suportado");
        QTest::newRow("SSL 3.0") << int(LT_SSLv3) << -1
                                 << QStringLiteral("Falha ajustando SSL. O protocolo SSL 3.0 não é suportado");
    }

    void versaoTls()
    {
        QFETCH(int, tipo);
        QFETCH(int, protocolo);
        QFETCH(QString, erro);

        auto ssl = provedor();
        ssl->setSSLType(static_cast<TSSLType>(tipo));
        const QString obtido = enviar(*ssl, m_servidor->url());
        // An empty expected text is contained in any string, so this line can't catch an
        // unexpected error on the successful rows; the next comparison does.
        QVERIFY2(obtido.contains(erro), qPrintable(obtido));
        QCOMPARE(obtido.isEmpty(), erro.isEmpty());
        const auto recebidas = m_servidor->recebidas();
        if (protocolo >= 0) {
            QCOMPARE(recebidas.size(), 1);
            // The version comes from the session as the server saw it, not from the provider's own
            // setting.
            QCOMPARE(int(recebidas[0].protocolo), protocolo);
        } else {
            QVERIFY(recebidas.isEmpty());
        }
    }

    void redirecionamentos_data()
    {
        QTest::addColumn<int>("quantos");
        QTest::addColumn<int>("codigo");

        QTest::newRow("3 (301, 302, 307)") << 3 << 0;
        QTest::newRow("10, o limite") << 10 << 0;
        // The client sends the first request and follows ten redirects, then gives up on the
        // eleventh.
        QTest::newRow("11") << 11 << 47; // CURLE_TOO_MANY_REDIRECTS
    }

    void redirecionamentos()
    {
        QFETCH(int, quantos);
        QFETCH(int, codigo);

        RespostaConfigurada cfg;
        cfg.redirecionamentos = quantos;
        cfg.corpo = "<final/>";
        m_servidor->configurar(cfg);
        auto ssl = provedor();
        QString resposta;
        const QString erro = enviar(*ssl, m_servidor->url(), &resposta);
        QCOMPARE(ssl->GetInternalErrorCode(), codigo);
        const auto recebidas = m_servidor->recebidas();
        if (codigo == 0) {
            QCOMPARE(resposta, QStringLiteral("<final/>"));
            // Each redirect costs one request and the final answer one more: 10 redirects make 11
            // requests, the last of them for "/ws?r=10".
            QCOMPARE(recebidas.size(), quantos + 1);
            // The POST and its body survive 301 and 302 as well as 307.
            for (const RequisicaoRecebida& r : recebidas) {
                QVERIFY2(r.linha().startsWith("POST /ws"), r.linha().constData());
                QCOMPARE(r.corpo, QByteArray("<env/>"));
            }
            QCOMPARE(recebidas.last().linha(), "POST /ws?r=" + QByteArray::number(quantos) + " HTTP/1.1");
        } else {
            // The prefix "30" fits any of the three redirect codes. Here the last answer is for
            // step 10, and 10 % 3 = 1 selects 302.
            QVERIFY(erro.startsWith(QStringLiteral("Erro Interno: 47\r\nErro HTTP: 30")));
            // The first request and the ten redirects followed; the eleventh redirect produces no
            // request.
            QCOMPARE(recebidas.size(), 11);
        }
    }

    void somenteHttps_data()
    {
        QTest::addColumn<bool>("direto");
        QTest::newRow("servidor redireciona para http://") << false;
        QTest::newRow("endereço http://") << true;
    }

    // The signed body never travels in clear: neither a redirect nor the
    // address itself takes the exchange off TLS.
    void somenteHttps()
    {
        QFETCH(bool, direto);
        // Without TLS the constructor generates no certificates, so passing the folder of the main
        // server leaves its files alone.
        ServidorTeste claro(m_dir.filePath(QStringLiteral("srv")), {}, false);
        QVERIFY2(claro.erro().isEmpty(), qPrintable(claro.erro()));
        const QString enderecoClaro = QStringLiteral("http://127.0.0.1:%1/ws").arg(claro.porta());
        RespostaConfigurada cfg;
        // The TLS server answers its first request with a redirect to the plain server, which
        // would reply 200 if the client ever got there.
        cfg.redirecionamentos = 1;
        cfg.destinoRedirecionamento = enderecoClaro.toUtf8();
        m_servidor->configurar(cfg);

        auto ssl = provedor();
        const QString erro = enviar(*ssl, direto ? enderecoClaro : m_servidor->url());
        QVERIFY2(erro.contains(QStringLiteral("sem HTTPS")) || erro.contains(QStringLiteral("não usa HTTPS")),
                 qPrintable(erro));
        QCOMPARE(ssl->GetInternalErrorCode(), 1); // CURLE_UNSUPPORTED_PROTOCOL
        // The point of the test: the plain server must stay untouched in both rows. The TLS server
        // sees the one request that it redirects, or none when the address itself is http.
        QCOMPARE(claro.recebidas().size(), 0);
        QCOMPARE(m_servidor->recebidas().size(), direto ? 0 : 1);
    }

    void respostaGrandeIntacta()
    {
        QByteArray corpo(1024 * 1024, Qt::Uninitialized);
        // The fixed seed repeats the same bytes on each run. They cover the range 0 to 255,
        // including zero bytes and sequences that aren't valid UTF-8.
        QRandomGenerator gerador(57);
        for (char& c : corpo)
            c = static_cast<char>(gerador.bounded(256));
        RespostaConfigurada cfg;
        cfg.corpo = corpo;
        m_servidor->configurar(cfg);
        auto ssl = provedor();
        QByteArray obtido;
        // HTTPPost returns bytes, whereas Enviar returns a QString, so no text decoding can alter
        // the content before it is compared.
        const QString erro = erroDe([&] { obtido = ssl->HTTPPost(m_servidor->url(), "dados"); });
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(ssl->GetHTTPResultCode(), 200);
        QCOMPARE(obtido.size(), corpo.size());
        QVERIFY(obtido == corpo);
    }

    void codigoHttp_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("validar");
        QTest::addColumn<bool>("falha");

        // `validar` decides whether the status counts. A 500 fails only when validated, and 203
        // fails while 202 passes, so being in the 2xx range isn't enough.
        QTest::newRow("500 validado") << 500 << true << true;
        QTest::newRow("500 sem validar") << 500 << false << false;
        QTest::newRow("202 validado") << 202 << true << false;
        QTest::newRow("203 validado") << 203 << true << true;
    }

    void codigoHttp()
    {
        QFETCH(int, status);
        QFETCH(bool, validar);
        QFETCH(bool, falha);

        const QByteArray fault = "<soap:Envelope><soap:Body><soap:Fault><soap:Reason><soap:Text>Falha no "
                                 "servidor</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
        RespostaConfigurada cfg;
        cfg.status = status;
        cfg.corpo = fault;
        m_servidor->configurar(cfg);
        auto ssl = provedor();
        QString resposta;
        const QString erro = enviar(*ssl, m_servidor->url(), &resposta, validar);
        QCOMPARE(ssl->GetHTTPResultCode(), status);
        // The exchange itself completed, so the internal code stays 0 even where the HTTP status
        // makes the call fail.
        QCOMPARE(ssl->GetInternalErrorCode(), 0);
        // The body follows the blank line of the failure text. It is joined after the placeholders
        // are filled, so a percent sign in it would not be taken for one.
        if (falha)
            QCOMPARE(erro, QStringLiteral("Erro Interno: 0\r\nErro HTTP: %1\r\nURL: %2\r\n\r\n")
                               .arg(QString::number(status), m_servidor->url())
                               + QString::fromUtf8(fault));
        else
            QCOMPARE(resposta, QString::fromUtf8(fault));
    }

    void timeOut_data()
    {
        QTest::addColumn<bool>("porThread");
        QTest::addColumn<bool>("fechar");
        QTest::addColumn<int>("atrasoMs");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<int>("codigo");

        // The limit is set to 1000 below, so a 4000 ms delay is too late and a 200 ms one in time.
        QTest::newRow("atraso além do TimeOut") << false << false << 4000 << QStringLiteral("Erro Interno: 10060\r\n")
                                                << 10060;
        QTest::newRow("atraso além do TimeOut, por thread") << true << false << 4000 << Timeout << 10060;
        // A connection closed without an answer must report its own code, 52, and not pass for a
        // time-out in thread mode.
        QTest::newRow("por thread, fechada sem resposta") << true << true << 0 << QStringLiteral("Erro Interno: 52\r\n")
                                                          << 52;
        QTest::newRow("por thread, a tempo") << true << false << 200 << QString() << 0;
    }

    void timeOut()
    {
        QFETCH(bool, porThread);
        QFETCH(bool, fechar);
        QFETCH(int, atrasoMs);
        QFETCH(QString, erro);
        QFETCH(int, codigo);

        RespostaConfigurada cfg;
        cfg.atrasoMs = atrasoMs;
        cfg.fecharSemResposta = fechar;
        m_servidor->configurar(cfg);
        auto ssl = provedor();
        ssl->setTimeOut(1000);
        ssl->setTimeOutPorThread(porThread);
        QString resposta;
        const QString obtido = enviar(*ssl, m_servidor->url(), &resposta);
        // A row without an error demands an empty text; the others match the start, since details
        // may follow.
        QVERIFY2(erro.isEmpty() ? obtido.isEmpty() : obtido.startsWith(erro), qPrintable(obtido));
        QCOMPARE(ssl->GetInternalErrorCode(), codigo);
        // The thread mode text must match completely, with nothing added after it.
        if (erro == Timeout)
            QCOMPARE(obtido, Timeout);
        if (codigo == 0)
            QCOMPARE(resposta, QStringLiteral("<ok/>"));

        // A late exchange is cut, not left running (in thread mode the worker
        // is aborted), and the provider is free for the next call.
        const bool cortada = codigo == TransporteHttp::CodigoTimeOut;
        // The count goes up in the server thread once the hang-up arrives, so it is polled. The
        // connection has to drop before the 4000 ms answer is written, or it would not count.
        QTRY_COMPARE_WITH_TIMEOUT(m_servidor->abandonadas(), cortada ? 1 : 0, 3000);
        // Restores the immediate 200 answer but, unlike limpar(), keeps the counter for the last
        // comparison.
        m_servidor->configurar(RespostaConfigurada());
        ssl->setTimeOut(10000);
        const QString depois = enviar(*ssl, m_servidor->url(), &resposta);
        QVERIFY2(depois.isEmpty(), qPrintable(depois));
        QCOMPARE(resposta, QStringLiteral("<ok/>"));
        // The second exchange had no delayed answer to abandon, so the count must not have moved.
        QCOMPARE(m_servidor->abandonadas(), cortada ? 1 : 0);
    }

    void proxy()
    {
        // A plain HTTP server plays the proxy and records what the client sends to it.
        ServidorTeste proxy(m_dir.filePath(QStringLiteral("srv")), {}, false);
        QVERIFY2(proxy.erro().isEmpty(), qPrintable(proxy.erro()));
        auto ssl = provedor();
        ssl->setProxyHost(QStringLiteral("127.0.0.1"));
        ssl->setProxyPort(QString::number(proxy.porta()));
        ssl->setProxyUser(QStringLiteral("usuario"));
        ssl->setProxyPass(SenhaProxy);

        // A remote address goes through the proxy as a tunnel, with its
        // credentials: the proxy sees the host, never the document. The
        // stand-in answers the tunnel with plain text, so TLS fails after it.
        const QString remoto = QStringLiteral("https://sefaz.exemplo.invalid/ws");
        QString erro = enviar(*ssl, remoto);
        QVERIFY(!erro.isEmpty());
        auto viaProxy = proxy.recebidas();
        QCOMPARE(viaProxy.size(), 1);
        // The port 443 comes from the https scheme, as the address names none. Names under
        // .invalid don't resolve, so the request can only have arrived through the proxy.
        QCOMPARE(viaProxy[0].linha(), QByteArray("CONNECT sefaz.exemplo.invalid:443 HTTP/1.1"));
        // Basic credentials are the Base64 form of "usuario:" followed by the password.
        QVERIFY(viaProxy[0].cabecalho.contains(
            "Proxy-Authorization: Basic " + (QStringLiteral("usuario:") + SenhaProxy).toUtf8().toBase64() + "\r\n"));
        QVERIFY(!viaProxy[0].cabecalho.contains("<env/>") && viaProxy[0].corpo.isEmpty());

        // 127.0.0.1 never does.
        erro = enviar(*ssl, m_servidor->url());
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        // Still the one CONNECT from before: the local call went straight to the main server.
        QCOMPARE(proxy.recebidas().size(), 1);
        QCOMPARE(m_servidor->recebidas().size(), 1);

        // A proxy that refuses the credentials: the failure text keeps the secret out.
        RespostaConfigurada recusa;
        recusa.status = 407;
        recusa.corpo = "negado";
        proxy.configurar(recusa);
        // enviar() stores this text, so the password check at the end covers the refused login as
        // well.
        erro = enviar(*ssl, remoto);
        QVERIFY2(erro.contains(QStringLiteral("407")), qPrintable(erro));
    }

    void urlPfx_data()
    {
        QTest::addColumn<QString>("copiaLocal");     // PFX already at ArquivoPFX, or none
        QTest::addColumn<int>("idadeDias");          // age of that copy
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("baixado");        // PFX served, or none for an empty body
        QTest::addColumn<QString>("erro");           // %1 = the URL
        QTest::addColumn<int>("downloads");
        QTest::addColumn<QString>("serie");          // certificate loaded
        QTest::addColumn<QString>("arquivoFinal");   // what ArquivoPFX holds at the end

        // The serial number tells which certificate was loaded: "1A2B3C" for the A1 and "0B0B01"
        // for the expired one.
        QTest::newRow("sem cópia, 200") << QString() << 0 << 200 << m_c.a1 << QString() << 1 << "1A2B3C" << m_c.a1;
        QTest::newRow("404") << QString() << 0 << 404 << m_c.a1 << "Http erro 404, baixando Certificado de %1" << 1
                             << QString() << QString();
        QTest::newRow("corpo vazio") << QString() << 0 << 200 << QString() << "Certificado obtido de %1 é inválido"
                                     << 1 << QString() << QString();
        // The server offers a different certificate here, so a needless download would show in the
        // count and in the final file.
        QTest::newRow("cópia válida") << m_c.a1 << 3 << 200 << m_c.outraRaiz << QString() << 0 << "1A2B3C"
                                      << m_c.a1;
        // An expired copy written today is used as it is, without a request; the next row ages it
        // by one day and expects it to be replaced.
        QTest::newRow("cópia vencida, gravada hoje") << m_c.vencido << 0 << 200 << m_c.a1 << QString() << 0
                                                     << "0B0B01" << m_c.vencido;
        QTest::newRow("cópia vencida, de ontem") << m_c.vencido << 1 << 200 << m_c.a1 << QString() << 1 << "1A2B3C"
                                                 << m_c.a1;
        // A download with another CNPJ is rejected: nothing is loaded and the old file stays in
        // place.
        QTest::newRow("outro CNPJ") << m_c.vencido << 1 << 200 << m_c.outraRaiz
                                    << "CNPJ do Certificado obtido de %1 é diferente do CNPJ atual" << 1 << QString()
                                    << m_c.vencido;
    }

    void urlPfx()
    {
        QFETCH(QString, copiaLocal);
        QFETCH(int, idadeDias);
        QFETCH(int, status);
        QFETCH(QString, baixado);
        QFETCH(QString, erro);
        QFETCH(int, downloads);
        QFETCH(QString, serie);
        QFETCH(QString, arquivoFinal);

        // A new folder for each row, so a file left by one row can't serve as the local copy of
        // the next.
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("empresa.pfx"));
        if (!copiaLocal.isEmpty()) {
            QVERIFY(QFile::copy(copiaLocal, arquivo));
            QFile f(arquivo);
            // setFileTime() needs an open file, and ReadWrite opens it without cutting the
            // contents, which WriteOnly would do.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-idadeDias), QFileDevice::FileModificationTime));
        }
        RespostaConfigurada cfg;
        cfg.status = status;
        // An empty `baixado` gives a 200 answer without a body, the case of the invalid
        // certificate text.
        cfg.corpo = baixado.isEmpty() ? QByteArray() : ler(baixado);
        m_servidor->configurar(cfg);

        auto ssl = provedor();
        const QString url = m_servidor->url(QStringLiteral("/certificado.pfx"));
        ssl->setURLPFX(url);
        // Replaces the A1 path set by provedor(); in the rows without a local copy this file
        // doesn't exist yet.
        ssl->setArquivoPFX(arquivo);
        m_servidor->exigirCertificadoCliente(false);
        // Loading is called directly and nothing is sent, so the requests recorded are downloads
        // alone.
        const QString obtido = erroDe([&] { ssl->CarregarCertificado(); });
        QCOMPARE(obtido, erro.isEmpty() ? QString() : erro.arg(url));
        const auto recebidas = m_servidor->recebidas();
        QCOMPARE(recebidas.size(), downloads);
        for (const RequisicaoRecebida& r : recebidas)
            QCOMPARE(r.linha(), QByteArray("GET /certificado.pfx HTTP/1.1"));
        QCOMPARE(ssl->CertNumeroSerie(), serie);
        // An empty `arquivoFinal` means that a failed download must not leave a file behind.
        QCOMPARE(QFile::exists(arquivo), !arquivoFinal.isEmpty());
        if (!arquivoFinal.isEmpty())
            QVERIFY(ler(arquivo) == ler(arquivoFinal));
    }

    // Runs last: every failure text met above.
    void semSenhasNasMensagens()
    {
        auto ssl = provedor();
        // The wrong password adds a certificate loading failure to the collected texts, so the
        // list isn't empty even when this test runs alone.
        ssl->setSenha(QStringLiteral("errada"));
        QVERIFY(!enviar(*ssl, m_servidor->url()).isEmpty());
        // init() doesn't clear this list, so it holds the failures of all the tests run before.
        for (const QString& m : std::as_const(m_mensagens)) {
            QVERIFY2(!m.contains(m_c.senha), qPrintable(m));
            QVERIFY2(!m.contains(SenhaProxy), qPrintable(m));
        }
    }
};

// Provides a QCoreApplication without the GUI module. The server doesn't depend on the event loop
// of this thread, as it has its own.
QTEST_GUILESS_MAIN(TstTransporteHttp)
#include "tst_transportehttp.moc"
