// The public CNPJ and postal-code look-ups against a TLS server on loopback
// that answers as the public services do.

#include "tests/transporte/servidorteste.h"

#include "data/consultaempresa.h"
#include "data/dataerror.h"
#include "data/dm.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the company look-up against a local HTTPS server in place of the public services. A test
// gives ServidorTeste its answers, calls BuscaEmpresaPorCNPJ, then checks the data returned and
// often the requests the server recorded. The look-up has two steps, the company by CNPJ and then
// the municipality by the postal code found, so the second answer matters only when the first
// finds a company. Addresses and CA file come from the ini file, which init() points at the server
// and aponta() changes for the failing cases.
const QByteArray Empresa = R"({"status":"OK","nome":"TRANSPORTES ALFA LTDA","logradouro":"AV PAULISTA",
"numero":"1000","cep":"01.310-100","fantasia":"ALFA","bairro":"BELA VISTA"})";
// The look-up hands back the ibge value as codigoMunicipio.
const QByteArray Cep = R"({"cep":"01310-100","localidade":"São Paulo","uf":"SP","ibge":"3550308"})";

// The body is sent as given, so the tests also use this for answers that are not JSON at all.
RespostaConfigurada json(const QByteArray& corpo, int status = 200)
{
    RespostaConfigurada r;
    r.corpo = corpo;
    r.status = status;
    return r;
}

// A loopback port nobody listens on.
quint16 portaFechada()
{
    QTcpServer s;
    // Port 0 lets the system pick a free port. The listener closes when s goes out of scope, so a
    // later connection to that number finds nobody there.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

class TstConsultaJson : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void empresaEMunicipio();
    void cnpjNaoEncontrado();
    void cepSemResposta();
    void corpoQueNaoEObjeto();
    void falhas_data();
    void falhas();
    void tamanhoDoCNPJ_data();
    void tamanhoDoCNPJ();
    void configuracoes();

private:
    // Writes both service addresses and the CA file to the ini file. An empty address stands for
    // the public service; an empty CA file stays empty.
    void aponta(const QString& cnpj, const QString& cep, const QString& ca);
    // Returns the DataError's text, or an empty string when the action ends normally. Other
    // exceptions pass through and fail the test.
    QString mensagemDe(const std::function<void()>& acao);

    // Declared first so that it is destroyed last, after the server and the TDM that were given
    // its path.
    QTemporaryDir m_pasta;
    std::unique_ptr<ServidorTeste> m_servidor;
    std::unique_ptr<TDM> m_dm;
};

void TstConsultaJson::initTestCase()
{
    QVERIFY(m_pasta.isValid());
    m_servidor = std::make_unique<ServidorTeste>(m_pasta.path(), QString());
    QVERIFY2(m_servidor->erro().isEmpty(), qPrintable(m_servidor->erro()));
    m_dm = std::make_unique<TDM>(m_pasta.path()); // no database: the look-ups need none
}

void TstConsultaJson::init()
{
    // The tests compare exact numbers of received requests, so those of the previous test or row
    // must be gone.
    m_servidor->limpar();
    // The postal-code address ends in a slash and the CNPJ address does not. The request lines
    // checked in empresaEMunicipio() have single slashes either way, so joining must allow for
    // both.
    aponta(m_servidor->url(QString()), m_servidor->url(QStringLiteral("/")), m_servidor->caServidor());
}

void TstConsultaJson::aponta(const QString& cnpj, const QString& cep, const QString& ca)
{
    const QString secao = QStringLiteral("ConsultasWeb");
    m_dm->GravaIni(TDM::ArquivoIni, secao, cnpj, QStringLiteral("CNPJ"));
    m_dm->GravaIni(TDM::ArquivoIni, secao, cep, QStringLiteral("CEP"));
    m_dm->GravaIni(TDM::ArquivoIni, secao, ca, QStringLiteral("ArquivoCA"));
}

QString TstConsultaJson::mensagemDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const DataError& e) {
        return e.mensagem();
    }
    return {};
}

void TstConsultaJson::empresaEMunicipio()
{
    m_servidor->configurarCaminho("/v1/cnpj/11222333000181", json(Empresa));
    m_servidor->configurarCaminho("/ws/01310100/json", json(Cep));
    // Spaces and punctuation are removed before the request is made, so this input must ask for
    // /v1/cnpj/11222333000181.
    const DadosEmpresaWeb d = BuscaEmpresaPorCNPJ(*m_dm, QStringLiteral(" 11.222.333/0001-81 "));
    QVERIFY(d.encontrada);
    QCOMPARE(d.razao, QStringLiteral("TRANSPORTES ALFA LTDA"));
    QCOMPARE(d.endereco, QStringLiteral("AV PAULISTA"));
    QCOMPARE(d.numero, QStringLiteral("1000"));
    // The service answers 01.310-100; the separators are dropped both here and in the path of the
    // second request.
    QCOMPARE(d.cep, QStringLiteral("01310100"));
    QCOMPARE(d.fantasia, QStringLiteral("ALFA"));
    QCOMPARE(d.bairro, QStringLiteral("BELA VISTA"));
    QCOMPARE(d.codigoMunicipio, QStringLiteral("3550308"));

    const QList<RequisicaoRecebida> r = m_servidor->recebidas();
    // Exactly two requests, the company first, because the postal code is known only from its
    // answer.
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].linha(), QByteArray("GET /v1/cnpj/11222333000181 HTTP/1.1"));
    QCOMPARE(r[1].linha(), QByteArray("GET /ws/01310100/json HTTP/1.1"));
    QVERIFY(r[0].cabecalho.contains("Accept: text/html, */*\r\n"));
    QVERIFY(r[0].cabecalho.contains(
        "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0\r\n"));
    QVERIFY(r[0].cabecalho.contains("Content-Type: application/x-www-form-urlencoded"));
    QCOMPARE(r[0].protocolo, QSsl::TlsV1_3); // 1.2 is the floor, not the ceiling
}

void TstConsultaJson::cnpjNaoEncontrado()
{
    m_servidor->configurarCaminho("/v1/cnpj/11222333000181",
                                  json(R"({"status":"ERROR","message":"CNPJ inválido"})"));
    // The service reports an unknown CNPJ with HTTP 200 and status ERROR. That is an ordinary
    // result with encontrada false, not an exception.
    const DadosEmpresaWeb d = BuscaEmpresaPorCNPJ(*m_dm, QStringLiteral("11222333000181"));
    QVERIFY(!d.encontrada);
    QVERIFY(d.razao.isEmpty());
    QCOMPARE(m_servidor->recebidas().size(), 1); // no postal-code query
}

void TstConsultaJson::cepSemResposta()
{
    // The company's data stand; the municipality is left to the user.
    m_servidor->configurarCaminho("/v1/cnpj/11222333000181", json(Empresa));
    m_servidor->configurarCaminho("/ws/01310100/json", json("fora do ar", 503));
    // A 503 from the postal-code service must not escape as a DataError, whereas an HTTP error
    // from the CNPJ service does, as falhas() shows.
    const DadosEmpresaWeb d = BuscaEmpresaPorCNPJ(*m_dm, QStringLiteral("11222333000181"));
    QVERIFY(d.encontrada);
    QCOMPARE(d.razao, QStringLiteral("TRANSPORTES ALFA LTDA"));
    QVERIFY(d.codigoMunicipio.isEmpty());
}

void TstConsultaJson::corpoQueNaoEObjeto()
{
    // An HTML page, a JSON array and an empty body all come with HTTP 200. Each gives an empty
    // object and no exception, so callers simply find no fields.
    for (const QByteArray& corpo : {QByteArray("<html>manutenção</html>"), QByteArray("[1, 2]"), QByteArray()}) {
        m_servidor->configurar(json(corpo));
        QVERIFY(m_dm->consultaJSON(m_servidor->url(QString()), QStringLiteral("/qualquer")).isEmpty());
    }
}

void TstConsultaJson::falhas_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<QString>("trecho");
    QTest::newRow("HTTP 500") << 0 << "erro HTTP 500";
    QTest::newRow("servidor fora do ar") << 1 << "Verifique a conexão com a internet";
    QTest::newRow("certificado não confiável") << 2 << "não apresentou um certificado confiável";
    QTest::newRow("endereço sem https") << 3 << "HTTPS";
}

void TstConsultaJson::falhas()
{
    QFETCH(int, caso);
    QFETCH(QString, trecho);
    // Row 0 alone depends on the HTTP status. The other rows fail on the connection, the
    // certificate or the scheme, before any answer could count.
    m_servidor->configurar(json("{}", caso == 0 ? 500 : 200));
    if (caso == 1)
        aponta(QStringLiteral("https://127.0.0.1:%1").arg(portaFechada()), QString(), m_servidor->caServidor());
    // The address is right but no CA file is given, so the server's own certificate cannot be
    // verified.
    if (caso == 2)
        aponta(m_servidor->url(QString()), QString(), QString());
    // The port is the running server's, so the plain http scheme is the reason for the refusal and
    // not an unreachable address.
    if (caso == 3)
        aponta(QStringLiteral("http://127.0.0.1:%1").arg(m_servidor->porta()), QString(), QString());
    const QString mensagem = mensagemDe([&] { BuscaEmpresaPorCNPJ(*m_dm, QStringLiteral("11222333000181")); });
    QVERIFY2(mensagem.contains(trecho), qPrintable(mensagem));
    QVERIFY2(mensagem.contains(QStringLiteral("127.0.0.1")), qPrintable(mensagem)); // which service
    if (caso == 2)
        QCOMPARE(m_servidor->recebidas().size(), 0); // nothing was asked of an unverified server
}

void TstConsultaJson::tamanhoDoCNPJ_data()
{
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("14 com pontuação") << "11.222.333/0001-81" << true;
    QTest::newRow("13") << "1122233300018" << false;
    QTest::newRow("15") << "112223330001811" << false;
    QTest::newRow("vazio") << "" << false;
    // Holds 14 digits but 15 characters: punctuation is removed, yet a space in the middle is not,
    // so the length check refuses it.
    QTest::newRow("espaço no meio") << "11222333 000181" << false;
}

void TstConsultaJson::tamanhoDoCNPJ()
{
    QFETCH(QString, cnpj);
    QFETCH(bool, aceito);
    // Answering ERROR ends an accepted look-up after the first request, so the count below is 1
    // and no postal-code answer is needed.
    m_servidor->configurar(json(R"({"status":"ERROR"})"));
    const QString mensagem = mensagemDe([&] { BuscaEmpresaPorCNPJ(*m_dm, cnpj); });
    QCOMPARE(mensagem, aceito ? QString() : QStringLiteral("CNPJ inválido!"));
    // A CNPJ of the wrong length is refused before anything is sent.
    QCOMPARE(m_servidor->recebidas().size(), aceito ? 1 : 0);
}

void TstConsultaJson::configuracoes()
{
    QCOMPARE(m_dm->enderecoConsultaCNPJ(), m_servidor->url(QString()));
    QCOMPARE(m_dm->arquivoCAConsultas(), m_servidor->caServidor());
    // Blank settings bring back the public addresses, so clearing the ini entry is enough to undo
    // a custom one.
    aponta(QString(), QString(), QString());
    QCOMPARE(m_dm->enderecoConsultaCNPJ(), QStringLiteral("https://receitaws.com.br"));
    QCOMPARE(m_dm->enderecoConsultaCEP(), QStringLiteral("https://viacep.com.br"));
    QVERIFY(m_dm->arquivoCAConsultas().isEmpty());
}

QTEST_MAIN(TstConsultaJson)
#include "tst_consultajson.moc"
