// The light obrantel-cli resolves libcurl's calls on first use: linked the
// same way, the HTTPS transport still works against a TLS server on
// 127.0.0.1 (client certificate, headers, body, status, a time-out), and
// libcurl is loaded only by the first request.

#include "tests/assinatura/certificadosteste.h"
#include "tests/transporte/servidorteste.h"

#include "engine/common/certificado.h"
#include "engine/common/transportehttp.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Searches the kernel's list of files mapped into this process, which makes the check Linux-only.
// It also returns false when the list cannot be opened.
bool curlCarregada()
{
    QFile mapas(QStringLiteral("/proc/self/maps"));
    return mapas.open(QIODevice::ReadOnly) && mapas.readAll().contains("libcurl");
}

} // namespace

// Slot order matters: a loaded libcurl stays visible to later slots, so pedidoCarregaCurlEResponde
// must be the first to make a request.
class TstCurlSobDemanda : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    std::unique_ptr<ServidorTeste> m_servidor;
    std::unique_ptr<TCertificado> m_certificado;

    // Needs the server and certificate set up by initTestCase. Each call builds a new request, so
    // a test can change its copy freely.
    RequisicaoHttp requisicao() const
    {
        RequisicaoHttp r;
        r.Url = m_servidor->url();
        r.ArquivoCA = m_servidor->caServidor();
        r.TimeOutMs = 5000;
        r.DefinirCertificado(*m_certificado);
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Separate folders keep the client's generated files apart from the server's.
        QVERIFY(QDir(m_dir.path()).mkpath("cli") && QDir(m_dir.path()).mkpath("srv"));
        m_c = GerarCertificadosTeste(m_dir.filePath("cli"));
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        QFile pfx(m_c.a1);
        QVERIFY(pfx.open(QIODevice::ReadOnly));
        m_certificado = TCertificado::AbrirPFX(pfx.readAll(), m_c.senha);
        m_servidor = std::make_unique<ServidorTeste>(m_dir.filePath("srv"), m_c.caPem);
        QVERIFY2(m_servidor->erro().isEmpty(), qPrintable(m_servidor->erro()));
        m_servidor->exigirCertificadoCliente(true);
    }

    // Stops the server while m_dir and its files still exist.
    void cleanupTestCase() { m_servidor.reset(); }

    void pedidoCarregaCurlEResponde()
    {
        // False could also mean an unreadable map; the opposite check after the request rules that
        // out.
        QVERIFY(!curlCarregada());
        RespostaConfigurada criada;
        // 201 rather than the usual 200 shows that the code really comes from the server's answer.
        criada.status = 201;
        criada.corpo = "<retorno>ok</retorno>";
        m_servidor->configurar(criada);
        RequisicaoHttp r = requisicao();
        r.Corpo = "<env>pedido</env>";
        r.SoapAction = QStringLiteral("urn:acao");
        const RespostaHttp resposta = TransporteHttp(r).Executar();
        QVERIFY2(resposta.Erro.isEmpty(), qPrintable(resposta.Erro));
        QCOMPARE(resposta.CodigoHttp, 201);
        QCOMPARE(resposta.Corpo, QByteArray("<retorno>ok</retorno>"));
        QVERIFY(curlCarregada());
        const QList<RequisicaoRecebida> recebidas = m_servidor->recebidas();
        // QCOMPARE leaves the test on a mismatch, so recebidas[0] below is never read from an
        // empty list.
        QCOMPARE(recebidas.size(), 1);
        QVERIFY2(recebidas[0].linha().startsWith("POST /ws "), recebidas[0].linha().constData());
        // The action was set without quotes; the transport must add them.
        QVERIFY2(recebidas[0].cabecalho.contains("SOAPAction: \"urn:acao\""), recebidas[0].cabecalho.constData());
        QCOMPARE(recebidas[0].corpo, r.Corpo);
        QVERIFY2(recebidas[0].certificadoCliente.startsWith("EMPRESA TESTE"), qPrintable(recebidas[0].certificadoCliente));
    }

    void tempoEsgotado()
    {
        RespostaConfigurada lenta;
        // The answer takes 3000 ms and the request allows 300, a tenth of that, so the time-out
        // comes first by a wide margin.
        lenta.atrasoMs = 3000;
        m_servidor->configurar(lenta);
        RequisicaoHttp r = requisicao();
        r.TimeOutMs = 300;
        const RespostaHttp resposta = TransporteHttp(r).Executar();
        // A time-out is told by the internal code, separate from CodigoHttp, and must carry an
        // error text too.
        QCOMPARE(resposta.CodigoInterno, TransporteHttp::CodigoTimeOut);
        QVERIFY(!resposta.Erro.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCurlSobDemanda)
#include "tst_curlsobdemanda.moc"
