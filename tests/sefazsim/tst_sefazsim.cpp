// sefaz-sim as a client meets it: the real binary on 127.0.0.1, HTTPS with a
// client certificate, SOAP 1.2 envelopes built as the client builds them.
// Answers are checked against the published answer schemas.

#include "engine/common/assinaturaxml.h"
#include "engine/common/certificado.h"
#include "tests/assinatura/certificadosteste.h"
#include "tests/sefazsim/clientesim.h"
#include "tests/engine/ctefixtures.h"
#include "engine/cte/ctexmlwriter.h"
#include "engine/cte/eventocte.h"
#include "common/inifile.h"
#include "engine/cte/inutcte.h"
#include "tests/support/simuladorsefaz.h"
#include "tests/support/pastasteste.h"
#include "engine/common/validacaoschema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// Runs the simulator as a separate process and checks it from outside: tests send HTTPS requests
// and compare the HTTP status, the answer's fields, the log files and the stored state with fixed
// expectations. A test builds a data message, wraps it in an envelope, posts it through trocar()
// or chamar() and reads single elements from the validated answer. One simulator, started in
// initTestCase(), serves nearly the whole suite, so authorized documents, reserved numbers and log
// lines pile up from test to test. That is why each test works with its own document numbers and
// compares logs with what they held before. Queued faults are the exception: cleanup() removes
// them after each test.
const QString Binario = PastasTeste::Bin() + QStringLiteral("/sefaz-sim");
// Expected in the fourth field of each status line of requisicoes.log. It has to equal the common
// name that GerarCertificadosTeste() puts in the client certificate.
const QString CnCliente = QStringLiteral("EMPRESA TESTE:11222333000181");

// The path's position matters: split at the slashes, section 3 is the version (3.00) and section 4
// the service name. envelope() takes versaoDados from section 3, and statusEmOperacao() expects
// both in the log. The spelling differs on purpose between path (CTe) and namespace (Cte), and
// both are compared exactly.
const Servico CTe300{QStringLiteral("/ws/cte/3.00/CTeStatusServico"),
                     QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico"),
                     QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico/cteStatusServicoCT"),
                     QStringLiteral("cteCabecMsg"),
                     QStringLiteral("cteDadosMsg"),
                     QStringLiteral("cteStatusServicoCTResult"),
                     QStringLiteral("retConsStatServCte"),
                     QStringLiteral("SchemasCTe/retConsStatServCTe_v3.00.xsd"),
                     QStringLiteral("<consStatServCte xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\">"
                                    "<tpAmb>%1</tpAmb><xServ>STATUS</xServ></consStatServCte>")};
// The empty header name makes envelope() leave out the SOAP header, so here the UF travels in the
// data message, through the %2 marker.
const Servico CTe400{QStringLiteral("/ws/cte/4.00/CTeStatusServico"),
                     QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4"),
                     QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4/cteStatusServicoCT"),
                     QString(),
                     QStringLiteral("cteDadosMsg"),
                     QStringLiteral("cteStatusServicoCTResult"),
                     QStringLiteral("retConsStatServCTe"),
                     QStringLiteral("SchemasCTe400/retConsStatServCTe_v4.00.xsd"),
                     QStringLiteral("<consStatServCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">"
                                    "<tpAmb>%1</tpAmb><cUF>%2</cUF><xServ>STATUS</xServ></consStatServCTe>")};
// The data message has no UF field; the UF reaches the service only in the cUF of the SOAP header.
const Servico MDFe300{QStringLiteral("/ws/mdfe/3.00/MDFeStatusServico"),
                      QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico"),
                      QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico/mdfeStatusServicoMDF"),
                      QStringLiteral("mdfeCabecMsg"),
                      QStringLiteral("mdfeDadosMsg"),
                      QStringLiteral("mdfeStatusServicoMDFResult"),
                      QStringLiteral("retConsStatServMDFe"),
                      QStringLiteral("SchemasMDFe/retConsStatServMDFe_v3.00.xsd"),
                      QStringLiteral("<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                                     "<tpAmb>%1</tpAmb><xServ>STATUS</xServ></consStatServMDFe>")};

// The CT-e 3.00 document services (data message built by each test).
Servico servicoCTe(const char* nome, const char* wsdl, const char* acao, const char* resultado, const char* raiz,
                   const char* schema)
{
    // The namespace is also the stem of the SOAP action: CteRecepcao with cteRecepcaoLote gives an
    // action ending in /CteRecepcao/cteRecepcaoLote.
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/") + QLatin1String(wsdl);
    // The values follow the field order of Servico, so a field added in the middle of the struct
    // shifts every value after it. The empty last one leaves dados blank.
    return {QStringLiteral("/ws/cte/3.00/") + QLatin1String(nome),
            ns,
            ns + u'/' + QLatin1String(acao),
            QStringLiteral("cteCabecMsg"),
            QStringLiteral("cteDadosMsg"),
            QLatin1String(resultado),
            QLatin1String(raiz),
            QStringLiteral("SchemasCTe/") + QLatin1String(schema),
            {}};
}

// First half of the asynchronous pair: its answer carries a receipt number, not the result of the
// documents.
const Servico Recepcao = servicoCTe("CTeRecepcao", "CteRecepcao", "cteRecepcaoLote", "cteRecepcaoLoteResult",
                                    "retEnviCte", "retEnviCTe_v3.00.xsd");
// Second half of the pair: asked with the receipt number, it returns one protocol for each
// document of the lot.
const Servico RetRecepcao = servicoCTe("CTeRetRecepcao", "CteRetRecepcao", "cteRetRecepcao", "cteRetRecepcaoResult",
                                       "retConsReciCTe", "retConsReciCTe_v3.00.xsd");
// Answers in the same exchange, without a receipt; see recepcaoOSSincrona().
const Servico RecepcaoOS = servicoCTe("CTeRecepcaoOS", "CteRecepcaoOS", "cteOSRecepcao", "cteOSRecepcaoResult",
                                      "retCTeOS", "retCTeOS_v3.00.xsd");
// The schema named here is replaced in chamar() by m_schemaConsulta, which can also check the
// events inside the answer.
const Servico Consulta = servicoCTe("CTeConsultaProtocolo", "CteConsulta", "cteConsultaCT", "cteConsultaCTResult",
                                    "retConsSitCTe", "retConsSitCTe_v3.00.xsd");
const Servico Inutilizacao = servicoCTe("CTeInutilizacao", "CteInutilizacao", "cteInutilizacaoCT",
                                        "cteInutilizacaoCTResult", "retInutCTe", "retInutCTe_v3.00.xsd");
// Events travel in an envelope without a SOAP header.
const Servico Evento = [] {
    Servico s = servicoCTe("RecepcaoEvento", "CteRecepcaoEvento", "cteRecepcaoEvento", "cteRecepcaoEventoResult",
                           "retEventoCTe", "retEventoCTe_v3.00.xsd");
    // An empty header name is what makes envelope() write no Header element.
    s.cabecalho.clear();
    return s;
}();

// Test rows carry the service as text and resolve it here. An unknown name falls back to CTe300,
// so a mistyped row would test that service without a warning.
const Servico& servicoPorNome(const QString& nome)
{
    return nome == u"CTe400" ? CTe400 : nome == u"MDFe300" ? MDFe300 : CTe300;
}

// Fills the markers by plain replacement instead of QString::arg(), because the 3.00 layouts have
// no %2 and a replacement that finds nothing changes nothing. For CTe400 with "2" and "43" the
// result holds <tpAmb>2</tpAmb><cUF>43</cUF>.
QString dadosStatus(const Servico& s, const QString& tpAmb, const QString& cUF = QStringLiteral("35"))
{
    return QString(s.dados).replace(QLatin1String("%1"), tpAmb).replace(QLatin1String("%2"), cUF);
}

// Passes the UF to both the data message and the header, so the one place that the layout really
// has gets it.
QByteArray envelopeStatus(const Servico& s, const QString& tpAmb, const QString& cUF)
{
    return envelope(s, dadosStatus(s, tpAmb, cUF), cUF);
}

// Tells whether a process still runs, from its state letter in /proc. A process that ended but was
// not yet collected by its parent (state Z) counts as dead, which a plain existence check would
// miss.
bool processoVivo(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray estado = f.readAll();
    // The command name stands in parentheses and may itself hold a closing one, so the search runs
    // from the end. In "123 (sefaz-sim) S 1" the last parenthesis is at index 14 and the state
    // letter at 16, two further on.
    const qsizetype fim = estado.lastIndexOf(')');
    return fim > 0 && estado.size() > fim + 2 && estado.at(fim + 2) != 'Z';
}

using Simulador = SimuladorSefaz;

} // namespace

// QtTest runs the private slots in the order declared here and calls a slot named with _data
// first, to supply the rows of its namesake. The helpers sit in the plain private section because
// a private slot without that suffix would run as a test.
class TstSefazSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void statusEmOperacao_data();
    void statusEmOperacao();
    void rejeicoes_data();
    void rejeicoes();
    void falhasSoap_data();
    void falhasSoap();
    void limitesHttp_data();
    void limitesHttp();
    void handshakeRecusado_data();
    void handshakeRecusado();
    void injecaoDeFalhas_data();
    void injecaoDeFalhas();
    void atrasoNaoBloqueiaOutrosClientes();
    void subcomandoFalha();
    void tabelasLevamAoSimulador();
    void estadoReutilizadoEChavesProtegidas();
    void encerraQuandoOPaiMorre();

    void loteAutorizadoEConsultado();
    void documentoRecusado_data();
    void documentoRecusado();
    void eventosMudamASituacao();
    void inutilizacaoReservaNumeros();
    void processandoAtrasaORecibo();
    void autorizaEDerrubaGuardaOResultado();
    void recepcaoOSSincrona();

private:
    // Both overloads wait until the exchange ends or its deadline passes. The result is never
    // null, so a caller that depends on the end has to check terminada.
    std::unique_ptr<Troca> trocar(const QByteArray& pedido, const Credencial& c);
    std::unique_ptr<Troca> trocar(const QByteArray& pedido) { return trocar(pedido, m_cliente); }
    QStringList linhasRequisicoes() const;

    // The document services as the client calls them on the SP homologation
    // endpoint: the answer document, validated against its answer schema.
    QByteArray chamar(const Servico& s, const QString& dados, const QString& destino = QStringLiteral("/H/SP"));
    // Takes the document by value, so a caller can go on changing its own copy and sign again, as
    // documentoRecusado() does.
    QString cteAssinado(TCTe cte, const QString& raiz = QStringLiteral("CTe"));
    QString cteAssinado(int nCT);
    // Sends the documents in one lot and returns the receipt answer's protocols (104 expected).
    QByteArray enviarLote(const QStringList& documentos);
    // nProt is used only for a cancellation; other event types ignore it.
    QByteArray evento(const QString& chave, TTipoEvento tipo, int seq, const QString& nProt = {});
    QByteArray inutilizar(int ini, int fin);

    // Declared first and so destroyed last: the simulator's state folder, the certificates and the
    // composed schema all lie inside it.
    QTemporaryDir m_dir;
    CertificadosTeste m_certs;
    Credencial m_cliente;
    QString m_outraAc;
    // A well-formed certificate and key whose issuer is not the CA given to the simulator.
    Credencial m_intruso;
    // Shared by the tests. loteAutorizadoEConsultado() stops and restarts it in place, so port and
    // file paths are asked of this object each time instead of being kept.
    Simulador m_sim;
    // The signing certificate, opened once from the PFX and used for every signed document, event
    // and number reservation.
    std::unique_ptr<TCertificado> m_a1;
    QString m_schemaConsulta; // the situation answer's schema with the processed-event schema
};

// Prepares certificates, the composed schema and the running simulator, in that order, since each
// later step reads files of an earlier one. If a check fails here, QtTest runs none of the tests.
void TstSefazSim::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo::exists(Binario), qPrintable(Binario));
    const QString certs = m_dir.filePath(QStringLiteral("certs"));
    QVERIFY(QDir().mkpath(certs));
    m_certs = GerarCertificadosTeste(certs);
    QVERIFY2(m_certs.erro.isEmpty(), qPrintable(m_certs.erro));
    // The key is looked for under the fixed name a1.key in the folder passed to
    // GerarCertificadosTeste().
    m_cliente = {m_certs.a1Pem, QDir(certs).filePath(QStringLiteral("a1.key"))};

    // A second CA the simulator does not trust, and a client certificate from it.
    const QDir d(certs);
    QString saida;
    // Self-signed root. It has to exist before the x509 call further down, which signs with it.
    QCOMPARE(
        Executar(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), d.filePath(QStringLiteral("outra-ac.key")),
                  QStringLiteral("-out"), d.filePath(QStringLiteral("outra-ac.pem")), QStringLiteral("-days"),
                  QStringLiteral("30"), QStringLiteral("-subj"), QStringLiteral("/CN=OUTRA AC")},
                 &saida),
        0);
    // The -nodes option leaves the key unencrypted. Troca loads keys without a passphrase and
    // could not use an encrypted one.
    QCOMPARE(
        Executar(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), d.filePath(QStringLiteral("intruso.key")),
                  QStringLiteral("-out"), d.filePath(QStringLiteral("intruso.csr")), QStringLiteral("-subj"),
                  QStringLiteral("/CN=INTRUSO:11444777000161")},
                 &saida),
        0);
    // Signs the request with the second root. The subject has the same name:CNPJ form as the
    // accepted client, so the issuer is what sets this certificate apart.
    QCOMPARE(Executar(QStringLiteral("openssl"),
                      {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       d.filePath(QStringLiteral("intruso.csr")), QStringLiteral("-CA"),
                       d.filePath(QStringLiteral("outra-ac.pem")), QStringLiteral("-CAkey"),
                       d.filePath(QStringLiteral("outra-ac.key")), QStringLiteral("-set_serial"), QStringLiteral("7"),
                       QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-out"),
                       d.filePath(QStringLiteral("intruso.pem"))},
                      &saida),
             0);
    m_intruso = {d.filePath(QStringLiteral("intruso.pem")), d.filePath(QStringLiteral("intruso.key"))};

    QFile pfx(m_certs.a1);
    QVERIFY(pfx.open(QIODevice::ReadOnly));
    m_a1 = TCertificado::AbrirPFX(pfx.readAll(), m_certs.senha);
    // The situation answer holds processed events under a strict wildcard:
    // they are checked when their schema is loaded with it.
    m_schemaConsulta = m_dir.filePath(QStringLiteral("retConsSitCTe_com_eventos.xsd"));
    // Absolute paths are needed below: the composed schema is written to the temporary folder, and
    // a relative schemaLocation would be resolved from there.
    const QDir schemasCTe(Schemas + QStringLiteral("/SchemasCTe"));
    // Both included schemas must share the targetNamespace declared here, because xs:include does
    // not join different namespaces.
    QVERIFY(gravar(m_schemaConsulta,
                   QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                  "targetNamespace=\"http://www.portalfiscal.inf.br/cte\" elementFormDefault=\"qualified\">"
                                  "<xs:include schemaLocation=\"%1\"/><xs:include schemaLocation=\"%2\"/></xs:schema>")
                       .arg(schemasCTe.absoluteFilePath(QStringLiteral("retConsSitCTe_v3.00.xsd")),
                            schemasCTe.absoluteFilePath(QStringLiteral("procEventoCTe_v3.00.xsd")))
                       .toUtf8()));

    QString erro;
    // The folder name "estado" is repeated in subcomandoFalha() and in the restart in
    // loteAutorizadoEConsultado(). A change here has to be made there as well, or those tests
    // would work on another state.
    QVERIFY2(m_sim.Iniciar(m_dir.filePath(QStringLiteral("estado")), m_certs.caPem, erro), qPrintable(erro));
}

// Runs after each test function and after each data row. A fault left in the queue by a test that
// failed halfway would otherwise hit the first request of the next one. A file that does not exist
// is no error, as the result is ignored.
void TstSefazSim::cleanup()
{
    QFile::remove(m_sim.Arquivo(QStringLiteral("falhas.txt")));
}

std::unique_ptr<Troca> TstSefazSim::trocar(const QByteArray& pedido, const Credencial& c)
{
    return Trocar(m_sim.porta, m_sim.caServidor(), c, pedido);
}

// Skipping empty parts keeps the line break at the end of the file from counting as an entry, so
// the size of the list is the number of logged requests. A log that does not exist yet gives an
// empty list.
QStringList TstSefazSim::linhasRequisicoes() const
{
    return QString::fromUtf8(ler(m_sim.Arquivo(QStringLiteral("requisicoes.log")))).split(u'\n', Qt::SkipEmptyParts);
}

// Sends one message and returns the validated answer document. On any failure it prints a warning
// and returns an empty array; valor() then yields an empty text, and the comparison in the calling
// test fails with the reason already in the output.
QByteArray TstSefazSim::chamar(const Servico& s, const QString& dados, const QString& destino)
{
    // The header's UF follows the authorizer at the end of the address: "/H/PR" gives 41, anything
    // else 35. A new authorizer with another UF needs its case here, or the simulator answers 410.
    // Services without a SOAP header ignore the value.
    const auto t = trocar(post(s.caminho + destino, envelope(s, dados, destino.right(2) == u"PR" ? "41" : "35")));
    // Works on a copy, because s refers to a constant shared by all tests and only this call needs
    // the other schema.
    Servico conferido = s;
    if (s.raizRetorno == u"retConsSitCTe")
        conferido.schemaRetorno = m_schemaConsulta;
    QString erro;
    const QByteArray retorno = retornoValidado(t->corpo(), conferido, erro).toUtf8();
    if (retorno.isEmpty())
        qWarning("%s: %s\n%s", qPrintable(s.caminho), qPrintable(erro), t->corpo().constData());
    return retorno;
}

// The root name decides both the document model given to the writer and the element that is
// signed, so the two cannot disagree. The signature covers infCte.
QString TstSefazSim::cteAssinado(TCTe cte, const QString& raiz)
{
    TCTeXmlWriter w(cte, CTeFixtures::Opcoes(ve300, raiz == u"CTeOS" ? moCTeOS : moCTe));
    w.GerarXml();
    return AssinaturaXml::Assinar(w.Xml(), raiz, QStringLiteral("infCte"), *m_a1);
}

// The number is part of the access key, so each nCT gives a document with a key of its own.
QString TstSefazSim::cteAssinado(int nCT)
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.ide.nCT = nCT;
    return cteAssinado(cte);
}

// Runs the two-step reception: sends the lot, takes nRec from the receipt and asks for the result.
// A receipt status other than 103 ends it with an empty array, so callers see a failed comparison
// instead of a query without a receipt number.
QByteArray TstSefazSim::enviarLote(const QStringList& documentos)
{
    QString lote;
    // An XML declaration is allowed only at the very start of a document, so each one is cut
    // before the documents are put inside the lot.
    for (const QString& d : documentos)
        lote += semDeclaracao(d);
    const QByteArray recibo = chamar(Recepcao, QStringLiteral("<enviCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" "
                                                              "versao=\"3.00\"><idLote>1</idLote>%1</enviCTe>")
                                                   .arg(lote));
    if (valor(recibo, QStringLiteral("cStat")) != u"103")
        return {};
    return chamar(RetRecepcao, QStringLiteral("<consReciCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" "
                                              "versao=\"3.00\"><tpAmb>2</tpAmb><nRec>%1</nRec></consReciCTe>")
                                   .arg(valor(recibo, QStringLiteral("nRec"))));
}

// Builds, signs and sends one event for the given key. The answer is returned whatever its cStat,
// since several tests expect a refusal.
QByteArray TstSefazSim::evento(const QString& chave, TTipoEvento tipo, int seq, const QString& nProt)
{
    TEventoCTe ev(CTeFixtures::Opcoes(ve300));
    TInfEvento& inf = ev.Evento.New().InfEvento;
    inf.tpEvento = tipo;
    inf.chCTe = chave;
    inf.nSeqEvento = seq;
    // Has to agree with the /H/SP endpoint that chamar() uses by default; a production value would
    // be refused for its environment.
    inf.tpAmb = taHomologacao;
    inf.dhEvento = QDateTime::currentDateTimeUtc();
    // Every type other than teCancelamento takes the correction branch, so a further event type
    // needs a branch of its own.
    if (tipo == teCancelamento) {
        inf.detEvento.nProt = nProt;
        inf.detEvento.xJust = QStringLiteral("Servico nao prestado por desistencia do tomador");
    } else {
        TInfCorrecao& c = inf.detEvento.infCorrecao.New();
        c.grupoAlterado = QStringLiteral("compl");
        c.campoAlterado = QStringLiteral("xObs");
        c.valorAlterado = QStringLiteral("Entrega no periodo da manha");
    }
    ev.GerarXML();
    // The signature is made on the finished XML and covers infEvento. Cutting the declaration
    // afterwards does not touch the signed element.
    const QString xml = AssinaturaXml::Assinar(ev.Xml(), QStringLiteral("eventoCTe"), QStringLiteral("infEvento"), *m_a1);
    return chamar(Evento, semDeclaracao(xml));
}

// Reserves the numbers from ini to fin, both included, so that no document can use them.
QByteArray TstSefazSim::inutilizar(int ini, int fin)
{
    TInutCTe inut(CTeFixtures::Opcoes(ve300));
    inut.cUF = 35;
    inut.ano = 2025;
    // Issuer and series have to be those of CTeFixtures::CTeCompleto():
    // inutilizacaoReservaNumeros() expects a document built from it to fall inside the reserved
    // range.
    inut.CNPJ = CTeFixtures::kCnpjEmitente;
    inut.serie = 1;
    inut.nCTIni = ini;
    inut.nCTFin = fin;
    inut.xJust = QStringLiteral("Numeracao pulada por falha do sistema");
    inut.GerarXML();
    return chamar(Inutilizacao,
                  semDeclaracao(AssinaturaXml::Assinar(inut.Xml(), QStringLiteral("inutCTe"),
                                                       QStringLiteral("infInut"), *m_a1)));
}

// Takes the 44 digits from the Id attribute, without its CTe prefix. The result is empty when
// there is no such Id, for instance when signing or writing failed.
QString chaveDe(const QString& cte)
{
    static const QRegularExpression re(QStringLiteral("Id=\"CTe(\\d{44})\""));
    return re.match(cte).captured(1);
}

// The environment is fixed at 2, so the message fits only the /H endpoints.
QString dadosConsulta(const QString& chave)
{
    return QStringLiteral("<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                          "<xServ>CONSULTAR</xServ><chCTe>%1</chCTe></consSitCTe>")
        .arg(chave);
}

void TstSefazSim::statusEmOperacao_data()
{
    QTest::addColumn<QString>("servico");
    QTest::addColumn<QString>("destino"); // environment and authorizer after the service path
    QTest::addColumn<QString>("cUF");
    QTest::addColumn<QString>("prefixo");
    QTest::addColumn<QString>("ondeAcao"); // "soapaction", "content-type" or "" (none)

    QTest::newRow("CT-e 3.00") << "CTe300" << "/H/SP" << "35" << "soap12" << "soapaction";
    // Three variations at once: another envelope prefix, the action as a Content-Type parameter
    // and an authorizer that serves UF 42.
    QTest::newRow("CT-e 3.00, prefixo soap e ação no Content-Type") << "CTe300" << "/H/SVRS" << "42" << "soap"
                                                                    << "content-type";
    // Without environment and authorizer in the path the answer is still expected to say tpAmb 2,
    // and UF 31 is accepted.
    QTest::newRow("CT-e 3.00, caminho sem ambiente") << "CTe300" << "" << "31" << "soap12" << "";
    QTest::newRow("CT-e 4.00") << "CTe400" << "/H/SVRS" << "43" << "soap12" << "soapaction";
    QTest::newRow("MDF-e 3.00") << "MDFe300" << "/H/SVRS" << "41" << "soap12" << "soapaction";
}

// Checks the good case from end to end: HTTP headers, namespace of the result element, answer
// schema, answer fields and the line written to the request log.
void TstSefazSim::statusEmOperacao()
{
    QFETCH(QString, servico);
    QFETCH(QString, destino);
    QFETCH(QString, cUF);
    QFETCH(QString, prefixo);
    QFETCH(QString, ondeAcao);
    const Servico& s = servicoPorNome(servico);

    QByteArray cabecalhos = "Content-Type: application/soap+xml; charset=utf-8\r\n";
    if (ondeAcao == u"soapaction")
        cabecalhos += "SOAPAction: \"" + s.acao.toUtf8() + "\"\r\n";
    else if (ondeAcao == u"content-type")
        cabecalhos = "Content-Type: application/soap+xml; charset=utf-8; action=\"" + s.acao.toUtf8() + "\"\r\n";
    // The empty versaoDados makes envelope() take the version from the service path, so the header
    // agrees with the address.
    const QByteArray corpo = envelope(s, dadosStatus(s, QStringLiteral("2"), cUF), cUF, {}, prefixo);
    const qsizetype antes = linhasRequisicoes().size();

    const auto t = trocar(post(s.caminho + destino, corpo, cabecalhos));
    QCOMPARE(t->status(), 200);
    QVERIFY(t->bruto.contains("\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"));
    // A client looks for the result under the service's namespace; a right local name in a wrong
    // namespace would pass the other checks.
    QCOMPARE(namespaceDe(t->corpo(), s.resultado), s.ns);
    QString erro;
    const QByteArray retorno = retornoValidado(t->corpo(), s, erro).toUtf8();
    QVERIFY2(!retorno.isEmpty(), qPrintable(erro));
    QCOMPARE(valor(retorno, QStringLiteral("cStat")), QStringLiteral("107"));
    QCOMPARE(valor(retorno, QStringLiteral("xMotivo")), QStringLiteral("Serviço em Operação"));
    QCOMPARE(valor(retorno, QStringLiteral("tpAmb")), QStringLiteral("2"));
    QCOMPARE(valor(retorno, QStringLiteral("cUF")), cUF);
    // The average time is expected only while the service is in operation; rejeicoes() checks that
    // it is missing from a refusal.
    QVERIFY(!valor(retorno, QStringLiteral("tMed")).isEmpty());

    const QStringList linhas = linhasRequisicoes();
    // Exactly one new line: neither a lost entry nor a double one passes.
    QCOMPARE(linhas.size(), antes + 1);
    const QStringList campos = linhas.last().split(u'\t');
    // The fields are split by tabs. The first one is left out of the comparison; the rest are
    // service, version, client name and cStat, for example CTeStatusServico, 3.00, the common name
    // and 107.
    QCOMPARE(campos.mid(1), (QStringList{s.caminho.section(u'/', 4, 4), s.caminho.section(u'/', 3, 3), CnCliente,
                                         QStringLiteral("107")}));
}

void TstSefazSim::rejeicoes_data()
{
    QTest::addColumn<QString>("servico");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("cStat");
    QTest::addColumn<QString>("xMotivo");
    QTest::addColumn<QString>("noLog"); // what simulador.log must gain

    // Valid data message that several rows reuse, so that each of them breaks one thing only.
    const QString dados300 = dadosStatus(CTe300, QStringLiteral("2"));
    const QString ambiente = QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento");
    const QString uf = QStringLiteral("Rejeição: UF informada no campo cUF não é atendida pelo Web Service");

    QTest::newRow("schema")
        << "CTe300" << "/H/SP"
        << envelope(CTe300, QString(dados300).replace(QStringLiteral(">STATUS<"), QStringLiteral(">STATUSX<")))
        << "215" << "Rejeição: Falha no schema XML" << "STATUSX";
    // The message says homologation (2) but goes to a production address. The MDF-e row below does
    // it the other way round.
    QTest::newRow("ambiente")
        << "CTe300" << "/P/SP" << envelopeStatus(CTe300, QStringLiteral("2"), QStringLiteral("35"))
        << "252" << ambiente << "";
    QTest::newRow("ambiente MDF-e")
        << "MDFe300" << "/H/SVRS" << envelopeStatus(MDFe300, QStringLiteral("1"), QStringLiteral("41"))
        << "252" << ambiente << "";
    QTest::newRow("ambiente CT-e 4.00")
        << "CTe400" << "/P/SVRS" << envelopeStatus(CTe400, QStringLiteral("2"), QStringLiteral("43"))
        << "252" << ambiente << "";
    // The 4.00 envelope is borrowed because it has no header. Its namespace is then changed to the
    // 3.00 one, so the Body is what the service expects and the missing header is the only thing
    // wrong.
    QTest::newRow("sem cabeçalho")
        << "CTe300" << "/H/SP" << envelope(CTe400, dados300).replace("CTeStatusServicoV4", "CteStatusServico")
        << "242" << "Rejeição: Elemento cteCabecMsg inexistente no SOAP Header" << "";
    // The address and the message say 3.00; only the header says 4.00.
    QTest::newRow("versão do cabeçalho")
        << "CTe300" << "/H/SP" << envelope(CTe300, dados300, QStringLiteral("35"), QStringLiteral("4.00"))
        << "239" << "Rejeição: Cabeçalho - Versão do arquivo XML não suportada" << "";
    // UF 35 is valid in itself, but the MG endpoint does not serve it. In the 4.00 row below the
    // UF comes from the data message instead of the header.
    QTest::newRow("UF de outro autorizador")
        << "CTe300" << "/H/MG" << envelopeStatus(CTe300, QStringLiteral("2"), QStringLiteral("35"))
        << "410" << uf << "";
    QTest::newRow("UF de outro autorizador, 4.00")
        << "CTe400" << "/H/MG" << envelopeStatus(CTe400, QStringLiteral("2"), QStringLiteral("35"))
        << "410" << uf << "";
    // The namespace is the right one and only the way it is written differs, so this has to be
    // caught apart from the schema check, with 404 instead of 215.
    QTest::newRow("prefixo de namespace")
        << "CTe300" << "/H/SP"
        << envelope(CTe300, QStringLiteral("<cte:consStatServCte xmlns:cte=\"http://www.portalfiscal.inf.br/cte\" "
                                           "versao=\"3.00\"><cte:tpAmb>2</cte:tpAmb><cte:xServ>STATUS</cte:xServ>"
                                           "</cte:consStatServCte>"))
        << "404" << "Rejeição: Uso de prefixo de namespace não permitido" << "";
    // The root belongs to another service's message. The simulator is expected to name that with
    // 516 before it comes to the general schema failure 215.
    QTest::newRow("raiz de outra mensagem")
        << "CTe300" << "/H/SP"
        << envelope(CTe300, QStringLiteral("<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\">"
                                           "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ></consSitCTe>"))
        << "516" << "Rejeição: Falha no schema XML - inexiste a tag raiz esperada para a mensagem" << "";
    // Only the message goes down to 1.00; the header still gets 3.00 from the path, which makes
    // the two differ.
    const QString mdfe100 = dadosStatus(MDFe300, QStringLiteral("2"))
                                .replace(QStringLiteral("versao=\"3.00\""), QStringLiteral("versao=\"1.00\""));
    QTest::newRow("versão da mensagem diverge do cabeçalho")
        << "MDFe300" << "/H/SVRS" << envelope(MDFe300, mdfe100, QStringLiteral("41"))
        << "545"
        << "Rejeição: Falha no schema XML - versão informada na versaoDados do SOAPHeader diverge da versão da mensagem"
        << "";
}

// A refusal is a normal answer: HTTP 200 and a document that is valid against the same schema as a
// success. The difference lies in cStat, xMotivo and the missing tMed.
void TstSefazSim::rejeicoes()
{
    QFETCH(QString, servico);
    QFETCH(QString, destino);
    QFETCH(QByteArray, corpo);
    QFETCH(QString, cStat);
    QFETCH(QString, xMotivo);
    QFETCH(QString, noLog);
    const Servico& s = servicoPorNome(servico);
    // Kept so that only text added by this request is searched below; the log already holds
    // entries of earlier tests.
    const QByteArray logAntes = ler(m_sim.Arquivo(QStringLiteral("simulador.log")));

    const auto t = trocar(post(s.caminho + destino, corpo));
    QCOMPARE(t->status(), 200);
    QString erro;
    const QByteArray retorno = retornoValidado(t->corpo(), s, erro).toUtf8();
    QVERIFY2(!retorno.isEmpty(), qPrintable(erro + u'\n' + QString::fromUtf8(t->corpo())));
    QCOMPARE(valor(retorno, QStringLiteral("cStat")), cStat);
    QCOMPARE(valor(retorno, QStringLiteral("xMotivo")), xMotivo);
    // The answer speaks for the endpoint that was called.
    QCOMPARE(valor(retorno, QStringLiteral("tpAmb")),
             destino.startsWith(u"/P") ? QStringLiteral("1") : QStringLiteral("2"));
    QVERIFY(valor(retorno, QStringLiteral("tMed")).isEmpty());
    // The refusal's code is the last field of the log line, in the place where a success has 107.
    QVERIFY(linhasRequisicoes().last().endsWith(u'\t' + cStat));
    // The schema's complaint goes to the simulator's log, as the answer's fixed text does not say
    // which value was wrong.
    if (!noLog.isEmpty())
        QVERIFY(ler(m_sim.Arquivo(QStringLiteral("simulador.log"))).mid(logAntes.size()).contains(noLog.toUtf8()));
}

// Each row holds a complete HTTP request, because some of the errors are in the address or the
// headers and not in the XML.
void TstSefazSim::falhasSoap_data()
{
    QTest::addColumn<QByteArray>("pedido");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("motivo");

    const QByteArray valido = envelopeStatus(CTe300, QStringLiteral("2"), QStringLiteral("35"));
    // Changing only the namespace turns the envelope into a SOAP 1.1 one; the rest stays as in the
    // valid request.
    const QByteArray soap11 =
        QByteArray(valido).replace(NsSoap12.toUtf8(), "http://schemas.xmlsoap.org/soap/envelope/");
    const QByteArray outraAcao =
        "Content-Type: application/soap+xml; charset=utf-8\r\nSOAPAction: \"" + MDFe300.acao.toUtf8() + "\"\r\n";

    // Cutting ten bytes leaves the closing tag as "</soap12", so the document ends inside its last
    // tag.
    QTest::newRow("XML mal formado")
        << post(CTe300.caminho, valido.left(valido.size() - 10)) << 500 << "XML mal formado";
    // The document is well formed, yet the expected answer is the same as for broken XML: a
    // DOCTYPE is refused, and its entity is not expanded into an answer.
    QTest::newRow("DOCTYPE")
        << post(CTe300.caminho, "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"e\">]><x>&e;</x>") << 500
        << "XML mal formado";
    QTest::newRow("envelope SOAP 1.1")
        << post(CTe300.caminho, soap11) << 500 << "O documento não é um envelope SOAP 1.2";
    QTest::newRow("corpo de outro serviço")
        << post(CTe300.caminho, envelopeStatus(MDFe300, QStringLiteral("2"), QStringLiteral("41"))) << 500
        << "O Body deve trazer cteDadosMsg";
    QTest::newRow("ação SOAP de outro serviço")
        << post(CTe300.caminho, valido, outraAcao) << 500 << "Ação SOAP desconhecida";
    // The address tables list this service too, as tabelasLevamAoSimulador() checks, so a client
    // can reach it. It gets a fault that names the reason instead of a 404.
    QTest::newRow("serviço ainda não simulado")
        << post(QStringLiteral("/ws/cte/3.00/CTeConsultaCadastro/H/SP"), valido) << 500
        << "serviço não disponível no simulador";
    QTest::newRow("endereço desconhecido")
        << post(QStringLiteral("/nada"), valido) << 404 << "Endereço desconhecido no simulador";
}

// Errors below the level of the service come as SOAP faults, not as answer documents, so no answer
// schema is involved. Even the 404 row must carry a fault.
void TstSefazSim::falhasSoap()
{
    QFETCH(QByteArray, pedido);
    QFETCH(int, status);
    QFETCH(QString, motivo);

    const auto t = trocar(pedido);
    QCOMPARE(t->status(), status);
    QCOMPARE(namespaceDe(t->corpo(), QStringLiteral("Fault")), NsSoap12);
    // valor() includes the text of child elements, so asking for Reason finds the message in the
    // Text element inside it.
    QVERIFY2(valor(t->corpo(), QStringLiteral("Reason")).contains(motivo), t->corpo().constData());
    // The log repeats the fault's text after the word FALHA, in the field where an answered
    // request has its cStat.
    QVERIFY(
        linhasRequisicoes().last().endsWith(QStringLiteral("\tFALHA ") + valor(t->corpo(), QStringLiteral("Text"))));
}

void TstSefazSim::limitesHttp_data()
{
    QTest::addColumn<QByteArray>("pedido");
    QTest::addColumn<int>("status");

    const QByteArray inicio = "POST " + CTe300.caminho.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // One byte more than the limit: 4 x 1024 x 1024 is 4194304. The body is only announced and not
    // sent.
    QTest::newRow("corpo acima de 4 MiB") << inicio + "Content-Length: 4194305\r\n\r\n" << 413;
    QTest::newRow("sem Content-Length") << inicio + "\r\n<x/>" << 411;
    QTest::newRow("linha de pedido inválida") << QByteArray("OLA\r\n\r\n") << 400;
}

void TstSefazSim::limitesHttp()
{
    QFETCH(QByteArray, pedido);
    QFETCH(int, status);

    // The server answers from the headers alone and closes: the body is never awaited.
    const auto t = trocar(pedido);
    // Holds only if the server closed the connection before the deadline of Troca. A server
    // waiting for the announced body would fail here.
    QVERIFY(t->terminada);
    QCOMPARE(t->status(), status);
    QVERIFY(t->bruto.contains("\r\nConnection: close\r\n"));
}

void TstSefazSim::handshakeRecusado_data()
{
    QTest::addColumn<bool>("comCertificado");
    QTest::newRow("sem certificado de cliente") << false;
    QTest::newRow("certificado de outra AC") << true;
}

void TstSefazSim::handshakeRecusado()
{
    QFETCH(bool, comCertificado);
    // An empty credential makes Troca set no client certificate at all, while m_intruso offers one
    // from the unknown CA.
    const Credencial credencial = comCertificado ? m_intruso : Credencial{};
    const qsizetype antes = linhasRequisicoes().size();
    const QByteArray logAntes = ler(m_sim.Arquivo(QStringLiteral("simulador.log")));

    const auto t =
        trocar(post(CTe300.caminho, envelopeStatus(CTe300, QStringLiteral("2"), QStringLiteral("35"))), credencial);
    QVERIFY(t->terminada);
    // With TLS 1.3 the client may consider the handshake finished before the refusal reaches it.
    // The test therefore looks at what came back, no bytes and an error, and not at whether the
    // connection was ever encrypted.
    QVERIFY2(t->bruto.isEmpty(), t->bruto.constData());
    QVERIFY(!t->erro.isEmpty());
    // The request log counts requests that were read; a refused connection must not appear in it.
    QCOMPARE(linhasRequisicoes().size(), antes);
    // The simulator is another process and may write its log after the client has seen the end, so
    // the entry is awaited for up to five seconds.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return ler(m_sim.Arquivo(QStringLiteral("simulador.log")))
                .mid(logAntes.size())
                .contains("Handshake TLS recusado");
        },
        5000));
}

// Each row is the content of falhas.txt, where one line serves one request. The extra request at
// the end of most rows shows that the service is normal again once the lines are used up.
void TstSefazSim::injecaoDeFalhas_data()
{
    QTest::addColumn<QString>("falhas");
    QTest::addColumn<QStringList>("esperado"); // per request: a cStat, "500" or "sem resposta"

    QTest::newRow("derrubar") << "derrubar\n" << QStringList{"sem resposta", "107"};
    QTest::newRow("http500") << "http500\n" << QStringList{"500", "107"};
    // Everything after the code is the text of the answer, spaces and accents included.
    QTest::newRow("cstat") << "cstat 108 Serviço Paralisado Momentaneamente (curto prazo)\n"
                           << QStringList{"108", "107"};
    // The blank first line must not use up a request, and the Windows line ending must not become
    // part of the word ok.
    QTest::newRow("ok, depois http500, em ordem") << "\nok\r\nhttp500\n" << QStringList{"107", "500", "107"};
    QTest::newRow("atraso") << "atraso 200\n" << QStringList{"107", "107"};
    // An unknown word still uses up one request, so the lines after it keep their place.
    QTest::newRow("linha inválida conta como ok") << "voar\nhttp500\n" << QStringList{"107", "500"};
}

void TstSefazSim::injecaoDeFalhas()
{
    QFETCH(QString, falhas);
    QFETCH(QStringList, esperado);
    // Written while the simulator runs: it picks the faults up from the file without a restart.
    QVERIFY(gravar(m_sim.Arquivo(QStringLiteral("falhas.txt")), falhas.toUtf8()));
    const qsizetype antes = linhasRequisicoes().size();

    QStringList obtido;
    // One request at a time, since the order of the results is what the row describes.
    for (qsizetype i = 0; i < esperado.size(); ++i) {
        const auto t = trocar(post(CTe300.caminho + QStringLiteral("/H/SP"),
                                   envelopeStatus(CTe300, QStringLiteral("2"), QStringLiteral("35"))));
        QVERIFY(t->terminada);
        // A dropped connection leaves no bytes at all, which tells it from an HTTP 500 that does
        // have a body.
        if (t->bruto.isEmpty()) {
            obtido << QStringLiteral("sem resposta");
        } else if (t->status() == 500) {
            QCOMPARE(valor(t->corpo(), QStringLiteral("Text")), QStringLiteral("Falha simulada"));
            obtido << QStringLiteral("500");
        } else {
            QString erro;
            const QByteArray retorno = retornoValidado(t->corpo(), CTe300, erro).toUtf8();
            QVERIFY2(!retorno.isEmpty(), qPrintable(erro));
            obtido << valor(retorno, QStringLiteral("cStat"));
            if (obtido.last() == u"108")
                QCOMPARE(valor(retorno, QStringLiteral("xMotivo")),
                         QStringLiteral("Serviço Paralisado Momentaneamente (curto prazo)"));
        }
    }
    QCOMPARE(obtido, esperado);
    // Every request is logged, the failed ones too: tests count retries with it.
    QCOMPARE(linhasRequisicoes().size(), antes + esperado.size());
    // Used lines are taken out of the file, so an empty file shows that each fault was spent once.
    QVERIFY(ler(m_sim.Arquivo(QStringLiteral("falhas.txt"))).trimmed().isEmpty());
}

// Starts a slow and a fast exchange on two connections and checks that the fast one ends first. A
// simulator that slept during the delay would serve them in the order they came.
void TstSefazSim::atrasoNaoBloqueiaOutrosClientes()
{
    const QString falhas = m_sim.Arquivo(QStringLiteral("falhas.txt"));
    QVERIFY(gravar(falhas, "atraso 3000\n"));
    const QByteArray pedido = post(CTe300.caminho + QStringLiteral("/H/SP"),
                                   envelopeStatus(CTe300, QStringLiteral("2"), QStringLiteral("35")));

    // Built directly instead of through trocar(), which would wait for the end. The exchange goes
    // on whenever the event loop runs, also during the waits for the other one.
    Troca lenta(m_sim.porta, m_sim.caServidor(), m_cliente, pedido);
    // The delayed request has taken its line before the second one comes in.
    QVERIFY(QTest::qWaitFor([&] { return ler(falhas).trimmed().isEmpty(); }, 10000));
    Troca rapida(m_sim.porta, m_sim.caServidor(), m_cliente, pedido);
    QVERIFY(rapida.Esperar());
    QVERIFY(lenta.Esperar());
    // ordem comes from a counter common to all Troca objects, so the comparison needs no clock and
    // does not depend on how fast the machine is.
    QVERIFY(rapida.ordem < lenta.ordem);
    QCOMPARE(valor(rapida.corpo(), QStringLiteral("cStat")), QStringLiteral("107"));
    QCOMPARE(valor(lenta.corpo(), QStringLiteral("cStat")), QStringLiteral("107"));
}

// The falha subcommand only adds lines to the queue in the state folder; the simulator already
// running picks them up from there.
void TstSefazSim::subcomandoFalha()
{
    const QString estado = m_dir.filePath(QStringLiteral("estado"));
    QString saida;
    // An unknown fault name is refused with exit code 2 and the usage text. The exact comparison
    // of the file below also shows that it left no line behind.
    QCOMPARE(Executar(Binario, {QStringLiteral("falha"), QStringLiteral("--estado"), estado, QStringLiteral("voar")},
                      &saida),
             2);
    QVERIFY(saida.contains(QStringLiteral("Uso: sefaz-sim")));
    // The words after the code come as separate arguments and are joined with single spaces into
    // one line.
    QCOMPARE(Executar(Binario, {QStringLiteral("falha"), QStringLiteral("--estado"), estado, QStringLiteral("cstat"),
                                QStringLiteral("109"), QStringLiteral("Serviço"), QStringLiteral("Paralisado"),
                                QStringLiteral("sem"), QStringLiteral("Previsão")}),
             0);
    QCOMPARE(
        Executar(Binario, {QStringLiteral("falha"), QStringLiteral("--estado"), estado, QStringLiteral("http500")}), 0);
    QCOMPARE(ler(m_sim.Arquivo(QStringLiteral("falhas.txt"))),
             QStringLiteral("cstat 109 Serviço Paralisado sem Previsão\nhttp500\n").toUtf8());

    const QByteArray pedido = post(CTe300.caminho + QStringLiteral("/H/SP"),
                                   envelopeStatus(CTe300, QStringLiteral("2"), QStringLiteral("35")));
    // The queue is served in the order it was filled: the 109 text first, then the HTTP 500, then
    // a normal 107.
    QCOMPARE(valor(trocar(pedido)->corpo(), QStringLiteral("xMotivo")),
             QStringLiteral("Serviço Paralisado sem Previsão"));
    QCOMPARE(trocar(pedido)->status(), 500);
    QCOMPARE(valor(trocar(pedido)->corpo(), QStringLiteral("cStat")), QStringLiteral("107"));
}

// Checks the service tables that the simulator writes for the client, then calls some of the
// addresses found there, so that tables and request paths cannot drift apart.
void TstSefazSim::tabelasLevamAoSimulador()
{
    const QString cte = m_sim.Arquivo(QStringLiteral("CTeServicos.ini"));
    const QString mdfe = m_sim.Arquivo(QStringLiteral("MDFeServicos.ini"));
    const QStringList autorizadores{"AC", "AL", "AM", "AP", "BA", "CE",   "DF",     "ES",     "GO", "MA", "MG",
                                    "MS", "MT", "PA", "PB", "PE", "PI",   "PR",     "RJ",     "RN", "RO", "RR",
                                    "RS", "SC", "SE", "SP", "TO", "SVRS", "SVC-RS", "SVC-SP", "AN"};
    const QStringList servicosCTe{
        "CTeRecepcao",      "CTeRetRecepcao",      "CTeCancelamento", "CTeInutilizacao",  "CTeConsultaProtocolo",
        "CTeStatusServico", "CTeConsultaCadastro", "RecepcaoEvento",  "RecepcaoEventoAN", "CTeDistribuicaoDFe",
        "CTeRecepcaoOS",    "CTeRecepcaoSinc",     "CTeRecepcaoGTVe", "CTeRecepcaoSimp"};
    const QStringList servicosMDFe{"MDFeStatusServico", "MDFeRecepcaoSinc",   "MDFeRecepcao",  "MDFeRetRecepcao",
                                   "MDFeConsulta",      "MDFeRecepcaoEvento", "MDFeConsNaoEnc"};
    const QString base = m_sim.base();

    for (const QString& a : autorizadores) {
        for (const QString& amb : {QStringLiteral("P"), QStringLiteral("H")}) {
            const QString secao = QStringLiteral("CTe_%1_%2").arg(a, amb);
            // For SP, homologation and 3.00 the key CTeRecepcao_3.00 in section CTe_SP_H must hold
            // the base address followed by /ws/cte/3.00/CTeRecepcao/H/SP.
            for (const QString& versao : {QStringLiteral("3.00"), QStringLiteral("4.00")})
                for (const QString& servico : servicosCTe)
                    QCOMPARE(IniFile::read(cte, secao, servico + u'_' + versao),
                             QStringLiteral("%1/ws/cte/%2/%3/%4/%5").arg(base, versao, servico, amb, a));
            QVERIFY(IniFile::read(cte, secao, QStringLiteral("URL-QRCode")).startsWith(base + u'/'));
            QVERIFY(IniFile::read(cte, secao, QStringLiteral("URL-ConsultaCTe")).startsWith(base + u'/'));
            // The other CT-e models have no addresses of their own checked here; their Usar key
            // points to the CTe section of the same authorizer and environment.
            for (const QString& prefixo : {QStringLiteral("CTeOS"), QStringLiteral("GTVe"), QStringLiteral("CTeSimp")})
                QCOMPARE(IniFile::read(cte, QStringLiteral("%1_%2_%3").arg(prefixo, a, amb), QStringLiteral("Usar")),
                         secao);
            // For MDF-e all authorizers lead to SVRS. SVRS itself is left out because its section
            // holds the addresses and is checked in the next loop.
            if (a != u"SVRS")
                QCOMPARE(IniFile::read(mdfe, QStringLiteral("MDFe_%1_%2").arg(a, amb), QStringLiteral("Usar")),
                         QStringLiteral("MDFe_SVRS_%1").arg(amb));
        }
    }
    for (const QString& amb : {QStringLiteral("P"), QStringLiteral("H")}) {
        const QString secao = QStringLiteral("MDFe_SVRS_%1").arg(amb);
        for (const QString& servico : servicosMDFe)
            QCOMPARE(IniFile::read(mdfe, secao, servico + QStringLiteral("_3.00")),
                     QStringLiteral("%1/ws/mdfe/3.00/%2/%3/SVRS").arg(base, servico, amb));
        QVERIFY(IniFile::read(mdfe, secao, QStringLiteral("URL-QRCode")).startsWith(base + u'/'));
        QVERIFY(IniFile::read(mdfe, secao, QStringLiteral("URL-ConsultaMDFe")).startsWith(base + u'/'));
    }

    // The addresses read from the tables reach the simulator's services.
    struct Caso {
        QString tabela, secao, chave;
        const Servico* servico;
        QString tpAmb, cUF, cStat;
    };
    // The second case reads a production address but sends tpAmb 2, so 252 proves that the
    // environment in the address has an effect. The last case finds its section through Usar, as a
    // client has to.
    const Caso casos[] = {
        {cte, "CTe_SP_H", "CTeStatusServico_3.00", &CTe300, "2", "35", "107"},
        {cte, "CTe_SP_P", "CTeStatusServico_3.00", &CTe300, "2", "35", "252"},
        {cte, "CTe_MT_H", "CTeStatusServico_4.00", &CTe400, "2", "51", "107"},
        {mdfe, IniFile::read(mdfe, "MDFe_PR_H", "Usar"), "MDFeStatusServico_3.00", &MDFe300, "2", "41", "107"},
    };
    for (const Caso& c : casos) {
        const QString url = IniFile::read(c.tabela, c.secao, c.chave);
        QVERIFY2(url.startsWith(base + u'/'), qPrintable(url));
        // Cutting the base address leaves the path with its leading slash, which is what post()
        // needs. The check above makes sure that the base really is the start.
        const auto t = trocar(post(url.mid(base.size()), envelopeStatus(*c.servico, c.tpAmb, c.cUF)));
        QCOMPARE(valor(t->corpo(), QStringLiteral("cStat")), c.cStat);
    }
}

// Uses a folder and simulators of its own, because it starts from an empty state and has to stop
// the process.
void TstSefazSim::estadoReutilizadoEChavesProtegidas()
{
    const QString pasta = m_dir.filePath(QStringLiteral("reuso"));
    Simulador primeiro;
    QString erro;
    QVERIFY2(primeiro.Iniciar(pasta, m_certs.caPem, erro), qPrintable(erro));
    for (const QString& chave : {QStringLiteral("ca.key"), QStringLiteral("servidor.key")}) {
        const QFileDevice::Permissions p = QFileInfo(QDir(pasta).filePath(chave)).permissions();
        QVERIFY(p & QFileDevice::ReadOwner);
        // No permission bit for group or others may be set on a private key. The owner's bits
        // other than reading are not checked.
        QCOMPARE(p
                     & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }
    const QByteArray ca = ler(primeiro.caServidor());
    const QByteArray servidor = ler(primeiro.Arquivo(QStringLiteral("servidor.pem")));
    QVERIFY(ca.startsWith("-----BEGIN CERTIFICATE-----"));
    // The server certificate names the loopback address and comes from the simulator's CA.
    const QSslCertificate cert = QSslCertificate::fromData(servidor).value(0);
    QCOMPARE(cert.subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("127.0.0.1")});
    QVERIFY(cert.subjectAlternativeNames().values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
    QVERIFY(cert.subjectAlternativeNames().values(QSsl::DnsEntry).contains(QStringLiteral("localhost")));
    // Leaves room for a state folder that is kept and reused for months without a new certificate.
    QVERIFY(cert.expiryDate() > QDateTime::currentDateTimeUtc().addYears(1));
    // SIGTERM ends it cleanly; the port file goes with it.
    QVERIFY(primeiro.Parar());
    QVERIFY(!QFile::exists(primeiro.Arquivo(QStringLiteral("porta"))));

    Simulador segundo;
    QVERIFY2(segundo.Iniciar(pasta, m_certs.caPem, erro), qPrintable(erro));
    // The bytes must be the same: a client that already trusts this CA would lose its connection
    // if a restart made a new one.
    QCOMPARE(ler(segundo.caServidor()), ca);
    QCOMPARE(ler(segundo.Arquivo(QStringLiteral("servidor.pem"))), servidor);
    // trocar() always talks to m_sim, so the exchange with the second simulator is built by hand
    // with its own port and CA.
    Troca t(segundo.porta, segundo.caServidor(), m_cliente,
            post(CTe300.caminho, envelopeStatus(CTe300, QStringLiteral("2"), QStringLiteral("35"))));
    QVERIFY(t.Esperar());
    QCOMPARE(valor(t.corpo(), QStringLiteral("cStat")), QStringLiteral("107"));
}

// Starts the simulator under a shell, ends the shell and expects the simulator to follow, so that
// an aborted test run leaves no process behind.
void TstSefazSim::encerraQuandoOPaiMorre()
{
#ifndef Q_OS_LINUX
    QSKIP("o fim junto com o processo pai é vigiado no Linux");
#else
    // Certificates made beforehand: the simulator comes up at once.
    const QString pasta = m_dir.filePath(QStringLiteral("orfao"));
    QVERIFY(QDir().mkpath(pasta));
    for (const QString& nome : {QStringLiteral("ca.pem"), QStringLiteral("ca.key"), QStringLiteral("servidor.pem"),
                                QStringLiteral("servidor.key")})
        QVERIFY(QFile::copy(m_sim.Arquivo(nome), QDir(pasta).filePath(nome)));

    // The parent shell starts the simulator in the background and lives until its input closes.
    QProcess pai;
    // The arguments after the script become $0, $1 and $2, and the quotes keep paths with spaces
    // whole. The simulator's output goes to /dev/null, so the first line on the pipe is the
    // process number printed by echo.
    pai.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                     QStringLiteral("\"$0\" --estado \"$1\" --ca-clientes \"$2\" >/dev/null 2>&1 & "
                                                    "echo $!; read fim"),
                                     Binario, pasta, m_certs.caPem});
    QVERIFY(pai.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return pai.canReadLine(); }, 10000));
    const qint64 pid = pai.readLine().trimmed().toLongLong();
    QVERIFY(pid > 0);
    // The port file shows that the simulator is up. Ending the shell earlier would test a process
    // still starting.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(QDir(pasta).filePath(QStringLiteral("porta"))); }, 20000));
    QVERIFY(processoVivo(pid));
    // Closing the input makes the shell's read return, and the shell ends without a signal being
    // sent to the simulator.
    pai.closeWriteChannel();
    QVERIFY(pai.waitForFinished(20000));
    // The orphan may stay a zombie for a while until its new parent collects it; processoVivo()
    // already counts that as ended.
    QVERIFY2(QTest::qWaitFor([&] { return !processoVivo(pid); }, 15000), "o simulador sobreviveu ao processo pai");
    // The port file must go in this case as well, just as after Parar().
    QVERIFY(!QFile::exists(QDir(pasta).filePath(QStringLiteral("porta"))));
#endif
}

void TstSefazSim::loteAutorizadoEConsultado()
{
    const QString cte = cteAssinado(5001);
    const QString chave = chaveDe(cte);
    const QByteArray protocolos = enviarLote({cte});
    QCOMPARE(valor(protocolos, QStringLiteral("cStat")), QStringLiteral("104"));
    QCOMPARE(valores(protocolos, QStringLiteral("protCTe")).size(), 1);
    // The first cStat belongs to the lot and the last to the document's protocol: 104 says the lot
    // was processed, 100 that the document was authorized.
    QCOMPARE(valores(protocolos, QStringLiteral("cStat")).last(), QStringLiteral("100"));
    QCOMPARE(valor(protocolos, QStringLiteral("chCTe")), chave);
    // The protocol binds the document as signed: its digest, not one computed anew.
    QCOMPARE(valor(protocolos, QStringLiteral("digVal")), valor(cte.toUtf8(), QStringLiteral("DigestValue")));
    const QString nProt = valor(protocolos, QStringLiteral("nProt"));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{15}$")).match(nProt).hasMatch(), qPrintable(nProt));
    QVERIFY(protocolos.contains("Id=\"CTe" + nProt.toUtf8() + '"'));

    const QByteArray situacao = chamar(Consulta, dadosConsulta(chave));
    QCOMPARE(valor(situacao, QStringLiteral("cStat")), QStringLiteral("100"));
    QCOMPARE(valor(situacao, QStringLiteral("nProt")), nProt);

    // A restarted simulator still knows the document.
    QVERIFY(m_sim.Parar());
    QString erro;
    QVERIFY2(m_sim.Iniciar(m_dir.filePath(QStringLiteral("estado")), m_certs.caPem, erro), qPrintable(erro));
    QCOMPARE(valor(chamar(Consulta, dadosConsulta(chave)), QStringLiteral("nProt")), nProt);
    // Replaces the nine characters at indexes 34 to 42 and keeps the last one, at 43, which is the
    // check digit. It no longer fits the key, and 236 is expected instead of an unknown document.
    QCOMPARE(valor(chamar(Consulta, dadosConsulta(QString(chave).replace(34, 9, QStringLiteral("000000001")))),
                   QStringLiteral("cStat")),
             QStringLiteral("236"));
}

void TstSefazSim::documentoRecusado_data()
{
    QTest::addColumn<QString>("alteracao");
    QTest::addColumn<int>("nCT");
    QTest::addColumn<QString>("cStat");
    QTest::addColumn<QString>("xMotivo"); // start of the text

    // The numbers 5101 to 5106 differ from row to row, so a duplicate can only come from the row's
    // own first sending.
    QTest::newRow("byte alterado após assinar")
        << "byte" << 5101 << "297" << "Rejeição: Assinatura difere do calculado";
    QTest::newRow("emitente de outra raiz de CNPJ")
        << "cnpj" << 5102 << "213" << "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital";
    QTest::newRow("mesma chave de novo") << "repetir" << 5103 << "204" << "Rejeição: Duplicidade de CT-e [nRec:";
    QTest::newRow("mesmo número, outra chave")
        << "outra chave" << 5104 << "539"
        << "Rejeição: Duplicidade de CT-e, com diferença na Chave de Acesso [chCTe:";
    QTest::newRow("modal fora do schema") << "modal" << 5105 << "225" << "Rejeição: Falha no Schema XML do CT-e";
    QTest::newRow("dígito da chave") << "digito" << 5106 << "236"
                                     << "Rejeição: Chave de Acesso com dígito verificador inválido";
}

// Spoils one document in the way the row names, sends it in a lot and expects the lot itself to be
// processed. A document that has to be changed before signing is signed again, so its signature
// stays valid and the intended check is the one that refuses it.
void TstSefazSim::documentoRecusado()
{
    QFETCH(QString, alteracao);
    QFETCH(int, nCT);
    QFETCH(QString, cStat);
    QFETCH(QString, xMotivo);
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.ide.nCT = nCT;
    QString xml = cteAssinado(cte);
    if (alteracao == u"byte") {
        // Makes sure the text is there; if the fixture changed, the replacement would do nothing
        // and the document would be authorized.
        QVERIFY(xml.contains(QStringLiteral("PRESTACAO DE SERVICO")));
        // One letter changes and the field stays valid for the schema, so only the digest in the
        // signature can show the difference.
        xml.replace(QStringLiteral("PRESTACAO DE SERVICO"), QStringLiteral("PRESTACAO DE SERVICE"));
    } else if (alteracao == u"cnpj") {
        // The first eight digits, 11444777, are not the 11222333 of the certificate's CNPJ.
        // Signing again keeps the signature itself right.
        cte.emit_.CNPJ = QStringLiteral("11444777000161");
        xml = cteAssinado(cte);
    } else if (alteracao == u"repetir" || alteracao == u"outra chave") {
        QCOMPARE(valores(enviarLote({xml}), QStringLiteral("cStat")).last(), QStringLiteral("100"));
        if (alteracao == u"outra chave") {
            // Year and month of issue are part of the access key, so the same number one month
            // later gets another key.
            cte.ide.dhEmi = cte.ide.dhEmi.addMonths(1);
            xml = cteAssinado(cte);
        }
    } else if (alteracao == u"modal") {
        // The lot schema takes any modal; the modal's own schema refuses a malformed RNTRC.
        static const QRegularExpression rntrc(QStringLiteral("<RNTRC>\\d+</RNTRC>"));
        QVERIFY(xml.contains(rntrc));
        xml.replace(rntrc, QStringLiteral("<RNTRC>X</RNTRC>"));
    } else if (alteracao == u"digito") {
        // The key's check digit changed before signing: the signature holds, the digit does not.
        TCTeXmlWriter w(cte, CTeFixtures::Opcoes(ve300, moCTe));
        w.GerarXml();
        const QString chave = chaveDe(w.Xml());
        QVERIFY(!chave.isEmpty());
        // Keeps the first 43 digits and raises the last by one, with 9 turning into 0. The new
        // digit therefore always differs from the right one.
        const QString errada = chave.left(43) + QString::number((chave.right(1).toInt() + 1) % 10);
        xml = AssinaturaXml::Assinar(QString(w.Xml()).replace(chave, errada), QStringLiteral("CTe"),
                                     QStringLiteral("infCte"), *m_a1);
    }
    const QByteArray protocolos = enviarLote({xml});
    QCOMPARE(valor(protocolos, QStringLiteral("cStat")), QStringLiteral("104"));
    QCOMPARE(valores(protocolos, QStringLiteral("cStat")).last(), cStat);
    QVERIFY2(valores(protocolos, QStringLiteral("xMotivo")).last().startsWith(xMotivo),
             qPrintable(valores(protocolos, QStringLiteral("xMotivo")).last()));
    // A refused document gets no protocol number; a client could otherwise take it for an
    // authorized one.
    QVERIFY(valor(protocolos, QStringLiteral("nProt")).isEmpty());
}

// Follows one document through corrections and cancellation. The order counts: the later refusals
// depend on what the earlier events stored.
void TstSefazSim::eventosMudamASituacao()
{
    const QString cte = cteAssinado(5201);
    const QString chave = chaveDe(cte);
    const QByteArray protocolos = enviarLote({cte});
    const QString nProt = valor(protocolos, QStringLiteral("nProt"));
    QVERIFY(!nProt.isEmpty());

    const QByteArray carta = evento(chave, teCCe, 1);
    QCOMPARE(valor(carta, QStringLiteral("cStat")), QStringLiteral("135"));
    QCOMPARE(valor(carta, QStringLiteral("xMotivo")), QStringLiteral("Evento registrado e vinculado a CT-e"));
    QCOMPARE(valor(carta, QStringLiteral("chCTe")), chave);
    QCOMPARE(valor(carta, QStringLiteral("tpEvento")), QStringLiteral("110110"));
    QCOMPARE(valor(carta, QStringLiteral("nSeqEvento")), QStringLiteral("1"));
    QCOMPARE(valor(carta, QStringLiteral("nProt")).size(), 15);
    // The same type and sequence number for the same document is a duplicate (573); with sequence
    // 2 the next correction is accepted.
    QCOMPARE(valor(evento(chave, teCCe, 1), QStringLiteral("cStat")), QStringLiteral("573"));
    QCOMPARE(valor(evento(chave, teCCe, 2), QStringLiteral("cStat")), QStringLiteral("135"));

    // A cancellation must name the protocol that authorized the document. This refusal stores
    // nothing, so sequence 1 is still free for the right cancellation below.
    QCOMPARE(valor(evento(chave, teCancelamento, 1, QStringLiteral("135250000000001")), QStringLiteral("cStat")),
             QStringLiteral("222"));
    const QByteArray cancelamento = evento(chave, teCancelamento, 1, nProt);
    QCOMPARE(valor(cancelamento, QStringLiteral("cStat")), QStringLiteral("135"));
    QCOMPARE(valor(cancelamento, QStringLiteral("xEvento")), QStringLiteral("Cancelamento"));

    const QByteArray situacao = chamar(Consulta, dadosConsulta(chave));
    QCOMPARE(valor(situacao, QStringLiteral("cStat")), QStringLiteral("101"));
    QCOMPARE(valor(situacao, QStringLiteral("xMotivo")), QStringLiteral("Cancelamento de CT-e homologado"));
    // valor() returns the first nProt of the answer, which is still that of the authorization. The
    // cancellation's own number is found further on in the list.
    QCOMPARE(valor(situacao, QStringLiteral("nProt")), nProt);
    QVERIFY(valores(situacao, QStringLiteral("tpEvento")).contains(QStringLiteral("110111")));
    QVERIFY(valores(situacao, QStringLiteral("nProt")).contains(valor(cancelamento, QStringLiteral("nProt"))));

    QCOMPARE(valor(evento(chave, teCancelamento, 1, nProt), QStringLiteral("cStat")), QStringLiteral("218"));
    // Signed but not sent: the key is valid and the simulator does not know it, which gives 217
    // for the event and for the query alike.
    const QString desconhecida = chaveDe(cteAssinado(5299));
    QCOMPARE(valor(evento(desconhecida, teCCe, 1), QStringLiteral("cStat")), QStringLiteral("217"));
    QCOMPARE(valor(chamar(Consulta, dadosConsulta(desconhecida)), QStringLiteral("cStat")), QStringLiteral("217"));
}

void TstSefazSim::inutilizacaoReservaNumeros()
{
    const QByteArray inutilizada = inutilizar(6000, 6002);
    QCOMPARE(valor(inutilizada, QStringLiteral("cStat")), QStringLiteral("102"));
    QCOMPARE(valor(inutilizada, QStringLiteral("xMotivo")), QStringLiteral("Inutilização de número homologado"));
    QCOMPARE(valor(inutilizada, QStringLiteral("nProt")).size(), 15);
    QCOMPARE(valor(inutilizada, QStringLiteral("nCTFin")), QStringLiteral("6002"));
    // The ranges 6000 to 6002 and 6002 to 6004 share one number, and that is enough to refuse the
    // whole second request.
    QCOMPARE(valor(inutilizar(6002, 6004), QStringLiteral("cStat")), QStringLiteral("256"));

    const QByteArray protocolos = enviarLote({cteAssinado(6001)});
    QCOMPARE(valores(protocolos, QStringLiteral("cStat")).last(), QStringLiteral("206"));
    QCOMPARE(valores(protocolos, QStringLiteral("xMotivo")).last(),
             QStringLiteral("Rejeição: Número de CT-e já está inutilizado na Base de dados da SEFAZ"));

    // The opposite direction: 6010 is authorized first, and then a range that contains it, 6008 to
    // 6012, can no longer be reserved.
    QCOMPARE(valores(enviarLote({cteAssinado(6010)}), QStringLiteral("cStat")).last(), QStringLiteral("100"));
    QCOMPARE(valor(inutilizar(6008, 6012), QStringLiteral("cStat")), QStringLiteral("241"));
}

void TstSefazSim::processandoAtrasaORecibo()
{
    // Sent without enviarLote(), which would ask for the result at once and not give back the
    // receipt number needed for the repeated queries.
    const QByteArray recibo = chamar(Recepcao, QStringLiteral("<enviCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" "
                                                              "versao=\"3.00\"><idLote>7</idLote>%1</enviCTe>")
                                                   .arg(semDeclaracao(cteAssinado(5301))));
    QCOMPARE(valor(recibo, QStringLiteral("cStat")), QStringLiteral("103"));
    const QString consulta = QStringLiteral("<consReciCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\">"
                                            "<tpAmb>2</tpAmb><nRec>%1</nRec></consReciCTe>");
    // Queued after the lot was received, so it applies to the queries: two of them get 105 (still
    // processing) and the third the result.
    QVERIFY(m_sim.Falha("processando 2"));
    QStringList obtido;
    for (int i = 0; i < 3; ++i)
        obtido << valor(chamar(RetRecepcao, consulta.arg(valor(recibo, QStringLiteral("nRec")))),
                        QStringLiteral("cStat"));
    QCOMPARE(obtido, (QStringList{"105", "105", "104"}));
    // A receipt number that was not given out is answered with 106, not with 105, so a client does
    // not go on asking for ever.
    QCOMPARE(valor(chamar(RetRecepcao, consulta.arg(QStringLiteral("350999999999999"))), QStringLiteral("cStat")),
             QStringLiteral("106"));
}

// Covers the case where the document is stored but the answer is lost. The client sees only a
// dropped connection and has to find the authorization by querying the key.
void TstSefazSim::autorizaEDerrubaGuardaOResultado()
{
    const QString cte = cteAssinado(5401);
    QVERIFY(m_sim.Falha("autorizar-e-derrubar"));
    const QString lote = QStringLiteral("<enviCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\">"
                                        "<idLote>8</idLote>%1</enviCTe>")
                             .arg(semDeclaracao(cte));
    // Uses trocar() directly because no answer is expected; chamar() would report the empty one as
    // a failure.
    const auto t = trocar(post(Recepcao.caminho + QStringLiteral("/H/SP"), envelope(Recepcao, lote)));
    QVERIFY(t->terminada);
    QVERIFY(t->bruto.isEmpty());
    QCOMPARE(valor(chamar(Consulta, dadosConsulta(chaveDe(cte))), QStringLiteral("cStat")), QStringLiteral("100"));
}

void TstSefazSim::recepcaoOSSincrona()
{
    const QString os = cteAssinado(CTeFixtures::CTeOSCompleto(ve300), QStringLiteral("CTeOS"));
    const QByteArray retorno = chamar(RecepcaoOS, semDeclaracao(os), QStringLiteral("/H/PR"));
    // Two statuses in one answer, that of the message and that of the protocol inside it, and both
    // must be 100.
    QCOMPARE(valores(retorno, QStringLiteral("cStat")), (QStringList{"100", "100"}));
    QCOMPARE(valor(retorno, QStringLiteral("chCTe")), chaveDe(os));
    QCOMPARE(valor(retorno, QStringLiteral("digVal")), valor(os.toUtf8(), QStringLiteral("DigestValue")));
    // Sending the same document again is a duplicate here too, which shows that the synchronous
    // service stores what it authorizes.
    QCOMPARE(valores(chamar(RecepcaoOS, semDeclaracao(os), QStringLiteral("/H/PR")), QStringLiteral("cStat")).last(),
             QStringLiteral("204"));
}

// The version without a GUI still creates the QCoreApplication whose event loop drives the sockets
// and waits, and it needs no display.
QTEST_GUILESS_MAIN(TstSefazSim)
#include "tst_sefazsim.moc"
