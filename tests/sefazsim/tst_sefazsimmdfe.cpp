// sefaz-sim's MDF-e 3.00 services as the client meets them: manifests built
// by the program's writer and signed by its signer, sent compressed to the
// synchronous reception; events, the situation query and the query of open
// manifests. Every answer is checked against its published schema, and the
// simulator must not have logged one of its own answers as off-schema.

#include "engine/common/assinaturaxml.h"
#include "engine/common/certificado.h"
#include "tests/assinatura/certificadosteste.h"
#include "tests/sefazsim/clientesim.h"
#include "engine/common/compactacao.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/simuladorsefaz.h"
#include "tools/sefaz-sim/compactacaosim.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <memory>
#include <vector>

#include <zlib.h>

namespace {

// evento(), consultar() and naoEncerrados() fill this into the xmlns of the documents they
// compose. The status request below spells the same namespace out.
const QString NsMDFe = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");
// Appended to a service's caminho to form the request path, as in
// /ws/mdfe/3.00/MDFeConsulta/H/SVRS.
const QString Destino = QStringLiteral("/H/SVRS");

// Everything that names a service follows from three strings. For "MDFeConsulta",
// "mdfeConsultaMDF" and "retConsSitMDFe" the path is /ws/mdfe/3.00/MDFeConsulta, the action is the
// WSDL namespace plus /mdfeConsultaMDF, the result element is mdfeConsultaMDFResult, and the
// answer schema is SchemasMDFe/retConsSitMDFe_v3.00.xsd.
Servico servicoMDFe(const char* nome, const char* acao, const char* raiz)
{
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/") + QLatin1String(nome);
    const QString resultado = QLatin1String(acao) + QStringLiteral("Result");
    return {QStringLiteral("/ws/mdfe/3.00/") + QLatin1String(nome),
            ns,
            ns + u'/' + QLatin1String(acao),
            QStringLiteral("mdfeCabecMsg"),
            QStringLiteral("mdfeDadosMsg"),
            resultado,
            QLatin1String(raiz),
            QStringLiteral("SchemasMDFe/") + QLatin1String(raiz) + QStringLiteral("_v3.00.xsd"),
            {}};
}

const Servico Recepcao = servicoMDFe("MDFeRecepcaoSinc", "mdfeRecepcao", "retMDFe");
const Servico Consulta = servicoMDFe("MDFeConsulta", "mdfeConsultaMDF", "retConsSitMDFe");
const Servico Evento = servicoMDFe("MDFeRecepcaoEvento", "mdfeRecepcaoEvento", "retEventoMDFe");
const Servico NaoEncerrados = servicoMDFe("MDFeConsNaoEnc", "mdfeConsNaoEnc", "retConsMDFeNaoEnc");
const Servico Status = servicoMDFe("MDFeStatusServico", "mdfeStatusServicoMDF", "retConsStatServMDFe");
const QString DadosStatus = QStringLiteral("<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                                           "versao=\"3.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServMDFe>");

// Base64 of gzip of `inicio` followed by spaces up to `tamanho` bytes,
// compressed piece by piece: the test never holds the unpacked text.
QString bombaGzip(const QByteArray& inicio, qsizetype tamanho)
{
    // Zeroing the struct leaves the allocator callbacks null, which makes zlib use its own.
    z_stream z{};
    // Adding 16 to the window bits asks deflate for a gzip header and trailer instead of the zlib
    // ones. A failed start returns an empty string, which the caller has to check for.
    if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray gzip;
    char saida[64 * 1024];
    // Feeds one piece to the stream and drains what comes out. The stream is captured by
    // reference, so successive calls continue the same gzip member.
    const auto comprimir = [&](const QByteArray& dados, int flush) {
        // zlib declares next_in without const but deflate only reads from it, so the cast does not
        // let the caller's bytes change.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
        z.avail_in = static_cast<uInt>(dados.size());
        int r = Z_OK;
        // A full output buffer means more may be pending, so the loop runs again. When finishing,
        // it also runs until the stream reports its end; a stream error breaks out, since
        // repeating the call could not make progress.
        do {
            z.next_out = reinterpret_cast<Bytef*>(saida);
            z.avail_out = sizeof saida;
            r = deflate(&z, flush);
            gzip.append(saida, static_cast<qsizetype>(sizeof saida - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END && r != Z_STREAM_ERROR));
    };
    comprimir(inicio, Z_NO_FLUSH);
    const QByteArray bloco(1024 * 1024, ' ');
    // The last piece is cut so that the total is exact. With 5,000 bytes of start and 400 MiB
    // asked for, 399 whole blocks are followed by one of 1,043,576 bytes. A start already as long
    // as the target gets no padding.
    for (qsizetype feito = inicio.size(); feito < tamanho; feito += bloco.size())
        comprimir(bloco.left(std::min<qsizetype>(bloco.size(), tamanho - feito)), Z_NO_FLUSH);
    // Finishing with no input flushes what deflate still holds and writes the gzip trailer;
    // without it the stream would be a truncated one.
    comprimir({}, Z_FINISH);
    deflateEnd(&z);
    return QString::fromLatin1(gzip.toBase64());
}

// These codes go both into tpEvento and into the event's Id, and they choose the detail that
// detalheEvento() writes.
const QString Cancelamento = QStringLiteral("110111");
const QString Encerramento = QStringLiteral("110112");
const QString InclusaoCondutor = QStringLiteral("110114");

// Reads the 44 digits after "MDFe" in the Id attribute, so it follows the text actually sent. Text
// with no such Id gives an empty string.
QString chaveDe(const QString& mdfe)
{
    static const QRegularExpression re(QStringLiteral("Id=\"MDFe(\\d{44})\""));
    return re.match(mdfe).captured(1);
}

QString detalheEvento(const QString& tpEvento, const QString& nProt)
{
    if (tpEvento == Cancelamento)
        return QStringLiteral("<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>%1</nProt>"
                              "<xJust>Viagem desistida pelo contratante</xJust></evCancMDFe>")
            .arg(nProt);
    if (tpEvento == Encerramento)
        return QStringLiteral("<evEncMDFe><descEvento>Encerramento</descEvento><nProt>%1</nProt>"
                              "<dtEnc>2025-01-11</dtEnc><cUF>41</cUF><cMun>4106902</cMun></evEncMDFe>")
            .arg(nProt);
    // Any type other than the two above ends here, and the protocol is not used: including a
    // driver does not quote one.
    return QStringLiteral("<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor>"
                          "<xNome>JOAO DA SILVA</xNome><CPF>11144477735</CPF></condutor></evIncCondutorMDFe>");
}

// Each processed event inside the wrapper the situation answer puts around
// it, as a document of its own (namespaces written where they apply).
QStringList eventosProcessados(const QByteArray& xml)
{
    QStringList lista;
    QStringList pilha;
    QString saida;
    std::unique_ptr<QXmlStreamWriter> w;
    int profundidade = 0;
    QXmlStreamReader r(xml);
    // atEnd() also turns true on a parse error, so malformed input ends the walk with the events
    // collected so far. The step count bounds the loop in any case.
    for (int passos = 0; passos < 1000000 && !r.atEnd(); ++passos) {
        r.readNext();
        if (r.isStartElement()) {
            // The element is not on the stack yet, so the top is its parent: copying starts only
            // at a procEventoMDFe directly inside another one. On an empty stack value() gets
            // index -1 and returns an empty string, so the root is simply not matched.
            if (!w && r.name() == u"procEventoMDFe" && pilha.value(pilha.size() - 1) == u"procEventoMDFe") {
                saida.clear();
                w = std::make_unique<QXmlStreamWriter>(&saida);
                profundidade = 0;
            }
            pilha << r.name().toString();
            if (w) {
                // Writing by namespace URI makes the writer declare the namespace inside the copy.
                // Declarations made on ancestors in the answer are left behind, and the fragment
                // would not validate if it depended on them.
                w->writeStartElement(r.namespaceUri().toString(), r.name().toString());
                w->writeAttributes(r.attributes());
                ++profundidade;
            }
        } else if (r.isCharacters() && w) {
            w->writeCharacters(r.text().toString());
        } else if (r.isEndElement()) {
            pilha.removeLast();
            if (w) {
                w->writeEndElement();
                // Depth counts the open elements of the copy. For a wrapper holding one childless
                // element it goes 1, 2, 1, 0, and at 0 the fragment is complete; dropping the
                // writer lets the next wrapper start a new one.
                if (--profundidade == 0) {
                    w.reset();
                    lista << saida;
                }
            }
        }
    }
    return lista;
}

} // namespace

// Qt Test runs the slots in declaration order against one simulator, whose manifests and events
// outlive the test that created them. Tests therefore keep to manifest numbers of their own: a
// number already authorised is refused. The helpers build on each other: autorizado() signs with
// mdfeAssinado() and sends with enviar(), which, like evento(), consultar() and naoEncerrados(),
// goes through chamar() for the exchange and the schema check. Tests that need the connection
// itself use Trocar() or Troca directly.
class TstSefazSimMDFe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void autorizaEConsulta();
    void documentoRecusado_data();
    void documentoRecusado();
    void encerramentoEEventos();
    void cancelamento();
    void naoEncerradosListaSoOsAbertos();
    void autorizaEDerrubaGuardaOResultado();
    void dadosAlemDoLimiteRecusados();
    void conexoesOciosasNaoImpedemOutroCliente();
    void bombaNaoAtrasaOutrosClientes();

private:
    // The answer document, validated against its answer schema (empty when it is not).
    QByteArray chamar(const Servico& s, const QString& dados, const QString& cUF = QStringLiteral("35"));
    // `outraChave`, when given, is written in place of the key the writer
    // composed, before signing: the signature holds, the key does not.
    QString mdfeAssinado(const TMDFe& mdfe, const QString& outraChave = {});
    QString mdfeAssinado(int nMDF);
    QByteArray enviar(const QString& mdfe, const QString& cUF = QStringLiteral("35"));
    // Authorises a manifest of that number: its key and protocol.
    QPair<QString, QString> autorizado(int nMDF);
    // The detail is the type's own unless `detalhe` is given.
    QByteArray evento(const QString& chave, const QString& tpEvento, int seq, const QString& nProt = {},
                      bool comCabecalho = true, const QString& detalhe = {});
    QByteArray consultar(const QString& chave);
    QByteArray naoEncerrados();

    // Holds the certificates and the simulator's state. Members are destroyed in reverse order, so
    // being declared before m_sim keeps the directory in place until the simulator object is gone.
    QTemporaryDir m_dir;
    CertificadosTeste m_certs;
    // Certificate and key files presented by the client on its connections; m_a1 is the one that
    // signs documents.
    Credencial m_cliente;
    std::unique_ptr<TCertificado> m_a1;
    SimuladorSefaz m_sim;
};

// The order matters: the directory holds the certificates, and the simulator is started with the
// CA generated among them. A failure here makes Qt Test skip the test functions.
void TstSefazSimMDFe::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString certs = m_dir.filePath(QStringLiteral("certs"));
    QVERIFY(QDir().mkpath(certs));
    m_certs = GerarCertificadosTeste(certs);
    QVERIFY2(m_certs.erro.isEmpty(), qPrintable(m_certs.erro));
    m_cliente = {m_certs.a1Pem, QDir(certs).filePath(QStringLiteral("a1.key"))};
    QFile pfx(m_certs.a1);
    QVERIFY(pfx.open(QIODevice::ReadOnly));
    m_a1 = TCertificado::AbrirPFX(pfx.readAll(), m_certs.senha);
    QString erro;
    QVERIFY2(m_sim.Iniciar(m_dir.filePath(QStringLiteral("estado")), m_certs.caPem, erro), qPrintable(erro));
}

// Runs after every test function and after each data row of documentoRecusado().
void TstSefazSimMDFe::cleanup()
{
    // Whatever a test left in the fault file must not reach the next one.
    QFile::remove(m_sim.Arquivo(QStringLiteral("falhas.txt")));
    // The simulator checks its own answers; one off its schema is a fault here.
    const QString log = QString::fromUtf8(ler(m_sim.Arquivo(QStringLiteral("simulador.log"))));
    QVERIFY2(!log.contains(QLatin1String("não segue o schema")), qPrintable(log));
}

// An answer that does not validate comes back empty, after a warning with the reason and the raw
// body. QVERIFY is no help in a function that returns a value, so the failure surfaces in the
// caller's comparison.
QByteArray TstSefazSimMDFe::chamar(const Servico& s, const QString& dados, const QString& cUF)
{
    const auto t =
        Trocar(m_sim.porta, m_sim.caServidor(), m_cliente, post(s.caminho + Destino, envelope(s, dados, cUF)));
    QString erro;
    const QByteArray retorno = retornoValidado(t->corpo(), s, erro).toUtf8();
    if (retorno.isEmpty())
        qWarning("%s: %s\n%s", qPrintable(s.caminho), qPrintable(erro), t->corpo().constData());
    return retorno;
}

// Generates the XML twice and signs once, at the end, so that the QR code and any replaced key are
// in the text before the signature is computed.
QString TstSefazSimMDFe::mdfeAssinado(const TMDFe& mdfe, const QString& outraChave)
{
    // The writer puts the composed Id into the structure it was given, so it works on a copy. It
    // also sees later changes to that copy, which is how the second pass picks up the QR code.
    TMDFe m = mdfe;
    TMDFeXmlWriter w(m, MDFeFixtures::Opcoes());
    w.GerarXml();
    // The QR code sits outside the signed element; it needs the key the first pass gave.
    m.infMDFeSupl.qrCodMDFe = QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=")
                              + m.infMDFe.Id.mid(4) + QStringLiteral("&tpAmb=2");
    w.GerarXml();
    QString xml = w.Xml();
    // mid(4) drops the "MDFe" prefix and leaves the key. Replacing every occurrence keeps the Id
    // and the QR code in agreement on the wrong key.
    if (!outraChave.isEmpty())
        xml.replace(m.infMDFe.Id.mid(4), outraChave);
    return semDeclaracao(AssinaturaXml::Assinar(xml, QStringLiteral("MDFe"), QStringLiteral("infMDFe"), *m_a1));
}

// The complete fixture with only its number changed, which is enough to give it another key.
QString TstSefazSimMDFe::mdfeAssinado(int nMDF)
{
    TMDFe m = MDFeFixtures::MDFeCompleto();
    m.ide.nMDF = nMDF;
    return mdfeAssinado(m);
}

QByteArray TstSefazSimMDFe::enviar(const QString& mdfe, const QString& cUF)
{
    return chamar(Recepcao, Compactacao::GzipBase64(mdfe), cUF);
}

// The number must not have been authorised before in this run. A refusal is only logged and the
// protocol comes back without a value, so it is the caller's next check that fails.
QPair<QString, QString> TstSefazSimMDFe::autorizado(int nMDF)
{
    const QString mdfe = mdfeAssinado(nMDF);
    const QByteArray retorno = enviar(mdfe);
    if (valor(retorno, QStringLiteral("cStat")) != u"100")
        qWarning("MDF-e %d não autorizado: %s", nMDF, retorno.constData());
    return {chaveDe(mdfe), valor(retorno, QStringLiteral("nProt"))};
}

// The event is signed by the same certificate as the manifests, but goes out as plain XML: only
// the reception takes compressed data.
QByteArray TstSefazSimMDFe::evento(const QString& chave, const QString& tpEvento, int seq, const QString& nProt,
                                   bool comCabecalho, const QString& detalhe)
{
    // The Id takes the sequence with two digits while nSeqEvento takes it bare: sequence 1 is "01"
    // in the Id and "1" in the element. The Id is then "ID", 6 digits of type, 44 of key and 2 of
    // sequence, 54 characters in all.
    const QString seqTexto = QString::number(seq).rightJustified(2, u'0');
    const QString xml = QStringLiteral("<eventoMDFe xmlns=\"%1\" versao=\"3.00\"><infEvento Id=\"ID%2%3%4\">"
                                       "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>%5</CNPJ><chMDFe>%3</chMDFe>"
                                       "<dhEvento>2025-01-11T10:00:00-03:00</dhEvento><tpEvento>%2</tpEvento>"
                                       "<nSeqEvento>%6</nSeqEvento><detEvento versaoEvento=\"3.00\">%7</detEvento>"
                                       "</infEvento></eventoMDFe>")
                            .arg(NsMDFe, tpEvento, chave, seqTexto, MDFeFixtures::kCnpjEmitente,
                                 QString::number(seq), detalhe.isEmpty() ? detalheEvento(tpEvento, nProt) : detalhe);
    // A copy, because Evento is shared: clearing the header on it would remove the header from
    // every later event. Without a header the cUF given to the envelope has no place to go.
    Servico s = Evento;
    if (!comCabecalho)
        s.cabecalho.clear();
    return chamar(s, semDeclaracao(AssinaturaXml::Assinar(xml, QStringLiteral("eventoMDFe"),
                                                          QStringLiteral("infEvento"), *m_a1)));
}

QByteArray TstSefazSimMDFe::consultar(const QString& chave)
{
    return chamar(Consulta, QStringLiteral("<consSitMDFe xmlns=\"%1\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                                           "<xServ>CONSULTAR</xServ><chMDFe>%2</chMDFe></consSitMDFe>")
                                .arg(NsMDFe, chave));
}

// The query is by issuer, and every authorised manifest here has the fixture's issuer, so the
// answer covers what all earlier tests left open.
QByteArray TstSefazSimMDFe::naoEncerrados()
{
    return chamar(NaoEncerrados, QStringLiteral("<consMDFeNaoEnc xmlns=\"%1\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                                                "<xServ>CONSULTAR NÃO ENCERRADOS</xServ><CNPJ>%2</CNPJ>"
                                                "</consMDFeNaoEnc>")
                                     .arg(NsMDFe, MDFeFixtures::kCnpjEmitente));
}

// Uses the fixture with its own number, so it relies on no other test having authorised that
// manifest.
void TstSefazSimMDFe::autorizaEConsulta()
{
    const QString mdfe = mdfeAssinado(MDFeFixtures::MDFeCompleto());
    QCOMPARE(chaveDe(mdfe), MDFeFixtures::kChaveCompleto);
    const QByteArray retorno = enviar(mdfe);
    // The status appears twice: once for the answer as a whole and once in the protocol inside it.
    QCOMPARE(valores(retorno, QStringLiteral("cStat")), (QStringList{"100", "100"}));
    QCOMPARE(valor(retorno, QStringLiteral("xMotivo")), QStringLiteral("Autorizado o uso do MDF-e"));
    QCOMPARE(valor(retorno, QStringLiteral("chMDFe")), MDFeFixtures::kChaveCompleto);
    // The protocol repeats the digest of the signature, which ties it to the exact content that
    // was sent.
    QCOMPARE(valor(retorno, QStringLiteral("digVal")), valor(mdfe.toUtf8(), QStringLiteral("DigestValue")));
    const QString nProt = valor(retorno, QStringLiteral("nProt"));
    QCOMPARE(nProt.size(), 15);

    // The protocol the query gives is the one the reception gave.
    const QByteArray situacao = consultar(MDFeFixtures::kChaveCompleto);
    QCOMPARE(valores(situacao, QStringLiteral("cStat")), (QStringList{"100", "100"}));
    QCOMPARE(valor(situacao, QStringLiteral("nProt")), nProt);

    // Sent again: the same key, then the same number under another key.
    const QByteArray repetido = enviar(mdfe);
    QCOMPARE(valor(repetido, QStringLiteral("cStat")), QStringLiteral("204"));
    QVERIFY2(valor(repetido, QStringLiteral("xMotivo")).contains(nProt), repetido.constData());
    TMDFe outraChave = MDFeFixtures::MDFeCompleto();
    // This code is part of the key but not of the manifest's number, so the key changes while
    // issuer, series and number stay the same.
    outraChave.ide.cMDF = 50607080;
    const QByteArray outro = enviar(mdfeAssinado(outraChave));
    QCOMPARE(valor(outro, QStringLiteral("cStat")), QStringLiteral("539"));
    QVERIFY2(valor(outro, QStringLiteral("xMotivo")).contains(MDFeFixtures::kChaveCompleto), outro.constData());

    // A key whose check digit is wrong.
    QCOMPARE(valor(consultar(MDFeFixtures::kChaveCompleto.left(43) + u'8'), QStringLiteral("cStat")),
             QStringLiteral("236"));
}

void TstSefazSimMDFe::documentoRecusado_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("para");
    QTest::addColumn<QString>("cUF");
    QTest::addColumn<QString>("emitente");
    QTest::addColumn<QString>("cStat");
    QTest::addColumn<QString>("envio"); // how the data message is packed: gzip, texto, base64, truncado
    // Changes made after signing: the schema fails first, else the signature.
    QTest::newRow("schema do documento") << "<serie>1</serie>" << "<serie>x</serie>" << "35" << "" << "215" << "gzip";
    // The schema of the transport mode is checked apart from the main one and has a status of its
    // own, 225 rather than 215.
    QTest::newRow("schema do modal") << "<RNTRC>12345678</RNTRC>" << "<RNTRC>1234567X</RNTRC>" << "35" << ""
                                     << "225" << "gzip";
    QTest::newRow("assinatura") << "<xFant>EXEMPLO</xFant>" << "<xFant>EXEMPLA</xFant>" << "35" << "" << "297"
                                << "gzip";
    // Only the header differs: it names state 41 for a manifest the other rows send under 35.
    QTest::newRow("UF de outro estado") << "" << "" << "41" << "" << "226" << "gzip";
    // The issuer is changed before signing, so the signature holds and what is refused is the
    // mismatch with the certificate's holder.
    QTest::newRow("emitente de outra raiz") << "" << "" << "35" << MDFeFixtures::kCnpjContratante << "213" << "gzip";
    // The key's check digit changed before signing: only the digit is wrong.
    QTest::newRow("dígito da chave") << "" << "" << "35" << "" << "236" << "digito";
    // These three rows send a valid manifest in the wrong packing: raw XML, Base64 of the raw XML,
    // and Base64 of half a gzip stream. All must end in the same status.
    QTest::newRow("sem compactar") << "" << "" << "35" << "" << "244" << "texto";
    QTest::newRow("Base64 sem gzip") << "" << "" << "35" << "" << "244" << "base64";
    QTest::newRow("gzip cortado") << "" << "" << "35" << "" << "244" << "truncado";
}

void TstSefazSimMDFe::documentoRecusado()
{
    QFETCH(QString, de);
    QFETCH(QString, para);
    QFETCH(QString, cUF);
    QFETCH(QString, emitente);
    QFETCH(QString, cStat);
    QFETCH(QString, envio);
    // Static, so it goes on counting across rows: the nine rows use numbers 101 to 109. A repeated
    // number could be refused as a duplicate and hide the reason under test.
    static int numero = 100;
    TMDFe m = MDFeFixtures::MDFeCompleto();
    m.ide.nMDF = ++numero;
    if (!emitente.isEmpty())
        m.emit_.CNPJCPF = emitente;
    QString mdfe = mdfeAssinado(m);
    const QString chave = chaveDe(mdfe);
    // A replacement that matched nothing would send an intact document, and the row would no
    // longer test its own case.
    QVERIFY(de.isEmpty() || mdfe.contains(de));
    mdfe.replace(de, para);
    const QByteArray gzip = Compactacao::Gzip(mdfe.toUtf8());
    // The default packing; the branches below replace it for the rows that need another. In the
    // truncated row the cut is made before the Base64 step, so the Base64 stays well formed and
    // only the gzip is incomplete.
    QString dados = QString::fromLatin1(gzip.toBase64());
    // One more, modulo 10, always gives a different digit: 7 becomes 8 and 9 becomes 0. The
    // document is signed again with that key, so its signature is valid.
    if (envio == u"digito")
        dados = Compactacao::GzipBase64(
            mdfeAssinado(m, chave.left(43) + QString::number((chave.right(1).toInt() + 1) % 10)));
    else if (envio == u"texto")
        dados = mdfe;
    else if (envio == u"base64")
        dados = QString::fromLatin1(mdfe.toUtf8().toBase64());
    else if (envio == u"truncado")
        dados = QString::fromLatin1(gzip.left(gzip.size() / 2).toBase64());
    const QByteArray retorno = chamar(Recepcao, dados, cUF);
    QCOMPARE(valor(retorno, QStringLiteral("cStat")), cStat);
    QVERIFY(valor(retorno, QStringLiteral("nProt")).isEmpty());
    // A refusal must leave nothing registered. In the check digit row this asks for the correct
    // key, not the one sent, since a key with a wrong digit would be answered 236 before any
    // search.
    QCOMPARE(valor(consultar(chave), QStringLiteral("cStat")), QStringLiteral("217"));
}

void TstSefazSimMDFe::encerramentoEEventos()
{
    const auto [chave, nProt] = autorizado(30);

    const QByteArray condutor = evento(chave, InclusaoCondutor, 1);
    QCOMPARE(valor(condutor, QStringLiteral("cStat")), QStringLiteral("135"));
    QCOMPARE(valor(condutor, QStringLiteral("xMotivo")), QStringLiteral("Evento registrado e vinculado a MDF-e"));
    QCOMPARE(valor(condutor, QStringLiteral("nProt")).size(), 15);
    // Type and sequence identify an event on a manifest: repeating 1 is refused, and 2 is accepted
    // as a new one.
    QCOMPARE(valor(evento(chave, InclusaoCondutor, 1), QStringLiteral("cStat")), QStringLiteral("631"));
    QCOMPARE(valor(evento(chave, InclusaoCondutor, 2), QStringLiteral("cStat")), QStringLiteral("135"));
    // A detail that is not the one its type calls for fails the schema.
    QCOMPARE(valor(evento(chave, InclusaoCondutor, 3, nProt, true, detalheEvento(Encerramento, nProt)),
                   QStringLiteral("cStat")),
             QStringLiteral("215"));

    // Clients that leave the SOAP header out are served by the state in cOrgao.
    QCOMPARE(valor(evento(chave, Encerramento, 1, nProt, false), QStringLiteral("cStat")), QStringLiteral("135"));

    // With the closing registered, the manifest's own status is no longer 100 but 132.
    const QByteArray situacao = consultar(chave);
    QCOMPARE(valor(situacao, QStringLiteral("cStat")), QStringLiteral("132"));
    QCOMPARE(valor(situacao, QStringLiteral("xMotivo")), QStringLiteral("Encerramento de MDF-e homologado"));
    // Each processed event sits whole in the answer's wildcard; it must stand on its own schema.
    const QStringList processados = eventosProcessados(situacao);
    for (const QString& proc : processados) {
        QString erro;
        QVERIFY2(ValidacaoSchema::Validar(proc, MDFeFixtures::Esquema(QStringLiteral("procEventoMDFe_v3.00.xsd")),
                                          erro),
                 qPrintable(erro + u'\n' + proc));
    }
    // The loop above passes on an empty list, so the count is checked too: two drivers and one
    // closing. The duplicate and the one off its schema must not appear.
    QCOMPARE(processados.size(), 3);
    // Each event shows its type twice, in the request and in the answer registered for it, so
    // three events give six values.
    QCOMPARE(valores(situacao, QStringLiteral("tpEvento")),
             (QStringList{InclusaoCondutor, InclusaoCondutor, InclusaoCondutor, InclusaoCondutor, Encerramento,
                          Encerramento}));

    // A closed manifest takes no further event.
    QCOMPARE(valor(evento(chave, Cancelamento, 1, nProt), QStringLiteral("cStat")), QStringLiteral("609"));
    // Sequence 3 was never registered, as its earlier use failed the schema. The refusal therefore
    // comes from the closed state and not from a duplicate; the closing below uses 2 for the same
    // reason.
    QCOMPARE(valor(evento(chave, InclusaoCondutor, 3), QStringLiteral("cStat")), QStringLiteral("609"));
    QCOMPARE(valor(evento(chave, Encerramento, 2, nProt), QStringLiteral("cStat")), QStringLiteral("609"));
}

void TstSefazSimMDFe::cancelamento()
{
    const auto [chave, nProt] = autorizado(31);
    // A protocol of the right length that is not this manifest's. The refusal must not use up the
    // sequence, since the next line sends number 1 again and expects it to be accepted.
    QCOMPARE(valor(evento(chave, Cancelamento, 1, QStringLiteral("135250000099999")), QStringLiteral("cStat")),
             QStringLiteral("222"));
    QCOMPARE(valor(evento(chave, Cancelamento, 1, nProt), QStringLiteral("cStat")), QStringLiteral("135"));
    const QByteArray situacao = consultar(chave);
    QCOMPARE(valor(situacao, QStringLiteral("cStat")), QStringLiteral("101"));
    QCOMPARE(valor(situacao, QStringLiteral("xMotivo")), QStringLiteral("Cancelamento de MDF-e homologado"));
    // Sequence 2, because 1 is taken by the accepted cancellation and would be a duplicate.
    QCOMPARE(valor(evento(chave, Cancelamento, 2, nProt), QStringLiteral("cStat")), QStringLiteral("218"));
    QCOMPARE(valor(evento(chave, Encerramento, 1, nProt), QStringLiteral("cStat")), QStringLiteral("218"));
    QCOMPARE(valor(evento(chave, InclusaoCondutor, 1), QStringLiteral("cStat")), QStringLiteral("218"));

    // A manifest the authority never saw.
    const QString desconhecida = chaveDe(mdfeAssinado(32));
    QCOMPARE(valor(evento(desconhecida, InclusaoCondutor, 1), QStringLiteral("cStat")), QStringLiteral("217"));
}

void TstSefazSimMDFe::naoEncerradosListaSoOsAbertos()
{
    // Whatever earlier tests left open is closed first, so the list holds only this test's manifests.
    const QByteArray antes = naoEncerrados();
    const QStringList chaves = valores(antes, QStringLiteral("chMDFe"));
    const QStringList protocolos = valores(antes, QStringLiteral("nProt"));
    // The two lists are paired by position below, which holds only if each manifest gives one key
    // and one protocol.
    QCOMPARE(chaves.size(), protocolos.size());
    // Sequence 1 is free for the closing on all of these, since a manifest already closed would
    // not be listed.
    for (qsizetype i = 0; i < chaves.size(); ++i)
        QCOMPARE(valor(evento(chaves[i], Encerramento, 1, protocolos[i]), QStringLiteral("cStat")),
                 QStringLiteral("135"));
    const QByteArray vazio = naoEncerrados();
    QCOMPARE(valor(vazio, QStringLiteral("cStat")), QStringLiteral("112"));
    QCOMPARE(valor(vazio, QStringLiteral("xMotivo")),
             QStringLiteral("Consulta não encerrados não localizou MDF-e nessa situação"));

    const auto [aberto, protAberto] = autorizado(40);
    const auto [encerrado, protEncerrado] = autorizado(41);
    const auto [cancelado, protCancelado] = autorizado(42);
    QCOMPARE(valor(evento(encerrado, Encerramento, 1, protEncerrado), QStringLiteral("cStat")), QStringLiteral("135"));
    QCOMPARE(valor(evento(cancelado, Cancelamento, 1, protCancelado), QStringLiteral("cStat")), QStringLiteral("135"));
    const QByteArray lista = naoEncerrados();
    QCOMPARE(valor(lista, QStringLiteral("cStat")), QStringLiteral("111"));
    // Comparing the whole list proves both that the open manifest is there and that the closed and
    // cancelled ones are not.
    QCOMPARE(valores(lista, QStringLiteral("chMDFe")), QStringList{aberto});
    QCOMPARE(valores(lista, QStringLiteral("nProt")), QStringList{protAberto});
}

void TstSefazSimMDFe::autorizaEDerrubaGuardaOResultado()
{
    const QString mdfe = mdfeAssinado(50);
    QVERIFY(m_sim.Falha("autorizar-e-derrubar"));
    // Goes around chamar(), which would try to validate an answer that is not expected to come.
    const auto t = Trocar(m_sim.porta, m_sim.caServidor(), m_cliente,
                          post(Recepcao.caminho + Destino, envelope(Recepcao, Compactacao::GzipBase64(mdfe))));
    QVERIFY(t->terminada);
    // Not a single byte arrived, so the client cannot tell from the connection whether the
    // manifest was authorised.
    QVERIFY(t->bruto.isEmpty());
    // The manifest was kept before the connection went: the client finds it by query or by sending again.
    QCOMPARE(valor(consultar(chaveDe(mdfe)), QStringLiteral("cStat")), QStringLiteral("100"));
    QCOMPARE(valor(enviar(mdfe), QStringLiteral("cStat")), QStringLiteral("204"));
}

void TstSefazSimMDFe::dadosAlemDoLimiteRecusados()
{
    // Whitespace after the root leaves the document as it was: only the unpacked size differs.
    const QByteArray mdfe = mdfeAssinado(60).toUtf8();
    // Pads to an exact unpacked size, which must be at least the document's own.
    const auto compactado = [&](qsizetype tamanho) {
        return QString::fromLatin1(Compactacao::Gzip(mdfe + QByteArray(tamanho - mdfe.size(), ' ')).toBase64());
    };
    // A few kilobytes on the wire that would unpack into more than the bound.
    const QString bomba = compactado(4 * LimiteDescompactado);
    // Long runs of one byte compress to a tiny fraction of their size, so a limit on the request's
    // size alone would let this through.
    QVERIFY(bomba.size() < 64 * 1024);
    const QByteArray recusado = chamar(Recepcao, bomba);
    QCOMPARE(valor(recusado, QStringLiteral("cStat")), QStringLiteral("244"));
    // One byte over the bound is refused and the bound itself is accepted. All three requests
    // carry manifest 60, so the last gets 100 only if the refusals registered nothing; otherwise
    // it would be 204.
    QCOMPARE(valor(chamar(Recepcao, compactado(LimiteDescompactado + 1)), QStringLiteral("cStat")),
             QStringLiteral("244"));
    // The simulator goes on serving: the same document right at the bound is authorised.
    QCOMPARE(valor(chamar(Recepcao, compactado(LimiteDescompactado)), QStringLiteral("cStat")),
             QStringLiteral("100"));
}

void TstSefazSimMDFe::conexoesOciosasNaoImpedemOutroCliente()
{
    // 500 connections from the same address as every client here: most never
    // begin TLS, some finish it and then send nothing.
    std::vector<std::unique_ptr<QTcpSocket>> mudas;
    // Only the TCP connection is opened, with no TLS and no data. The pointers are needed because
    // sockets can be neither copied nor moved.
    for (int i = 0; i < 480; ++i) {
        mudas.push_back(std::make_unique<QTcpSocket>());
        mudas.back()->connectToHost(QHostAddress::LocalHost, m_sim.porta);
    }
    // These start an exchange with an empty request. Both vectors live until the function returns,
    // so the connections are still held while the status request runs.
    std::vector<std::unique_ptr<Troca>> caladas;
    for (int i = 0; i < 20; ++i)
        caladas.push_back(std::make_unique<Troca>(m_sim.porta, m_sim.caServidor(), m_cliente, QByteArray()));
    // qWaitFor keeps the event loop running, which the sockets need in order to progress, until
    // none is still connecting or 10 seconds pass.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::all_of(mudas.begin(), mudas.end(),
                               [](const auto& s) { return s->state() != QAbstractSocket::ConnectingState; });
        },
        10000));

    // A status request while they are held is answered.
    Troca status(m_sim.porta, m_sim.caServidor(), m_cliente, post(Status.caminho + Destino, envelope(Status, DadosStatus)));
    // The deadline is the point of the test: an answer that only came once the idle connections
    // were released would be too late.
    QVERIFY2(status.Esperar(10000), qPrintable(status.erro));
    QString erro;
    const QByteArray retorno = retornoValidado(status.corpo(), Status, erro).toUtf8();
    QVERIFY2(!retorno.isEmpty(), qPrintable(erro));
    QCOMPARE(valor(retorno, QStringLiteral("cStat")), QStringLiteral("107"));
}

void TstSefazSimMDFe::bombaNaoAtrasaOutrosClientes()
{
    // About 400 KB on the wire that would unpack into 400 MB.
    const QString bomba = bombaGzip(mdfeAssinado(62).toUtf8(), 400 * 1024 * 1024);
    // Not empty means the compressor started; under 1 MiB in Base64 means the load lies in
    // unpacking and not in the transfer.
    QVERIFY(!bomba.isEmpty() && bomba.size() < 1024 * 1024);
    // Both exchanges are started before either is waited for, the heavy one first. A simulator
    // that served one request at a time would make the status wait behind it.
    Troca pesada(m_sim.porta, m_sim.caServidor(), m_cliente, post(Recepcao.caminho + Destino, envelope(Recepcao, bomba)));
    Troca status(m_sim.porta, m_sim.caServidor(), m_cliente, post(Status.caminho + Destino, envelope(Status, DadosStatus)));
    QVERIFY2(status.Esperar(10000), qPrintable(status.erro));
    // The heavy request has to be answered too, and soon: it must be refused at the bound rather
    // than after unpacking all of it.
    QVERIFY2(pesada.Esperar(10000), qPrintable(pesada.erro));
    QString erro;
    QCOMPARE(valor(retornoValidado(status.corpo(), Status, erro).toUtf8(), QStringLiteral("cStat")),
             QStringLiteral("107"));
    const QByteArray recusado = retornoValidado(pesada.corpo(), Recepcao, erro).toUtf8();
    QVERIFY2(!recusado.isEmpty(), qPrintable(erro));
    QCOMPARE(valor(recusado, QStringLiteral("cStat")), QStringLiteral("244"));
}

// A core application without a GUI is enough, as the sockets only need an event loop. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TstSefazSimMDFe)
#include "tst_sefazsimmdfe.moc"
