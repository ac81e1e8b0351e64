// The MDF-e services with the tax authority's answers played through
// OnTransmit: the compressed synchronous send, the processed manifest and
// its file, an answer refused at the top level, the digest check, the
// situation with a closing event and the open-manifest query.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/pastasteste.h"

#include "engine/common/compactacao.h"
#include "engine/common/engineerror.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/mdfe/mdfewebservices.h"
#include "engine/common/validacaoschema.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Plays both sides of an MDF-e call in memory. The free functions build an answer from the inside
// out, a protocol placed in a service result and that in a SOAP envelope, while manifestoEnviado
// opens the request the engine made. A test creates a Cenario, has preparar connect it to the
// engine, and sets a responder before calling a service that sends. The request and its address
// are recorded before the responder is asked for the answer, so tests can check what went out as
// well as what the engine made of the reply.
const QString NsMDFe = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");

// The three texts go in through one arg call, which replaces the markers in a single pass. Chained
// calls would search the inserted body for markers as well and could alter it.
QString envelope(const QString& resultado, const QString& servico, const QString& corpo)
{
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                          "<%1 xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/%2\">%3</%1></soap:Body>"
                          "</soap:Envelope>")
        .arg(resultado, servico, corpo);
}

// The digest and status are parameters so that a test can return a protocol that disagrees with
// the manifest or rejects it. The xMotivo text stays the same for any status, so a protocol with
// 611 still says Autorizado.
QString protocolo(const QString& chave, const QString& digVal, int cStat)
{
    return QStringLiteral("<protMDFe versao=\"3.00\"><infProt Id=\"MDFe935250000012345\"><tpAmb>2</tpAmb>"
                          "<verAplic>RS-1</verAplic><chMDFe>%1</chMDFe><dhRecbto>2026-12-14T10:00:01-03:00</dhRecbto>"
                          "<nProt>935250000012345</nProt><digVal>%2</digVal><cStat>%3</cStat>"
                          "<xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>")
        .arg(chave, digVal, QString::number(cStat));
}

// Builds an answer with two separate statuses: cStat is about the message as a whole, while the
// one inside prot is about the manifest. The tests set them apart to check that the engine looks
// at both.
QString respostaRecepcao(int cStat, const QString& prot)
{
    return envelope(QStringLiteral("mdfeRecepcaoResult"), QStringLiteral("MDFeRecepcaoSinc"),
                    QStringLiteral("<retMDFe versao=\"3.00\" xmlns=\"%1\"><tpAmb>2</tpAmb><cUF>35</cUF>"
                                   "<verAplic>RS-1</verAplic><cStat>%2</cStat><xMotivo>Motivo %2</xMotivo>%3"
                                   "</retMDFe>")
                        .arg(NsMDFe, QString::number(cStat), prot));
}

// The manifest the envelope carries, decompressed.
QString manifestoEnviado(const QString& env)
{
    // Base64 has no < character, so the captured text runs exactly up to the closing tag.
    static const QRegularExpression re(QStringLiteral("<mdfeDadosMsg[^>]*>([^<]*)</mdfeDadosMsg>"));
    // If the tag is not found or the content does not decompress, the result is an empty string,
    // which then fails the caller's checks on the XML.
    return Compactacao::TextoDeGzipBase64(re.match(env).captured(1)).value_or(QString());
}

} // namespace

class TstMDFeServicos : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    QString m_tabela;

    // Keeps an engine together with what it sent. The callback set by preparar holds a reference
    // to this object, so it must stay where it is, not copied or moved, for as long as the engine
    // may send.
    struct Cenario {
        TMDFeEngine motor;
        QStringList envelopes;
        QStringList urls;
        // Called at each transmission, so it can be set after preparar. An empty std::function
        // throws when called, so a test may leave it unset only if it expects nothing to be sent.
        std::function<QString(const QString& envelope)> responder;
    };

    void preparar(Cenario& c)
    {
        auto& conf = c.motor.Configuracoes();
        conf.Geral().setSSLLib(libWinCrypt);
        conf.Arquivos().setIniServicos(m_tabela);
        conf.Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasMDFe"));
        conf.Arquivos().setPathSalvar(m_dir.filePath(QStringLiteral("docs")));
        conf.WebServices().setUF(QStringLiteral("SP"));
        conf.Certificados().setArquivoPFX(m_c.a1);
        conf.Certificados().setSenha(m_c.senha);
        c.motor.OnTransmit = [&c](const QString& env, const QString& url, const QString&, const QString&,
                                  QString& resposta, int& http, int& interno) {
            c.envelopes << env;
            c.urls << url;
            http = 200;
            interno = 0;
            resposta = c.responder(env);
        };
    }

    // An empty result means that f raised no EngineError, so comparing it with an expected message
    // fails if the call was accepted. Other exception types pass through to QtTest.
    static QString erroDe(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const EngineError& e) {
            return e.mensagem();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = GerarCertificadosTeste(m_dir.path());
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        m_tabela = m_dir.filePath(QStringLiteral("MDFeServicos.ini"));
        QFile f(m_tabela);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The SP section has no addresses, only a Usar entry naming the section that does. The
        // engine is set to SP, so the svrs address checked in envioSincronoAutorizado shows that
        // this reference was followed.
        f.write("[MDFe_SP_H]\nUsar=MDFe_SVRS_H\n[MDFe_SVRS_H]\n"
                "MDFeRecepcaoSinc_3.00=https://svrs.exemplo/recepcaosinc\n"
                "MDFeConsulta_3.00=https://svrs.exemplo/consulta\n"
                "MDFeConsNaoEnc_3.00=https://svrs.exemplo/naoenc\n"
                "URL-QRCode=https://svrs.exemplo/qrcode\n");
    }

    void envioSincronoAutorizado()
    {
        Cenario c;
        preparar(c);
        Manifesto& item = c.motor.Manifestos().Add();
        item.MDFe() = MDFeFixtures::MDFeCompleto();
        // The key and digest are read when the engine transmits, not here. The manifest is signed
        // inside Enviar, so its digest does not exist yet at this point.
        c.responder = [&](const QString&) {
            return respostaRecepcao(100, protocolo(item.NumID(), item.MDFe().signature.DigestValue, 100));
        };
        QVERIFY(c.motor.Enviar(1));
        QCOMPARE(c.urls, QStringList{QStringLiteral("https://svrs.exemplo/recepcaosinc")});
        QVERIFY(c.envelopes[0].contains(QLatin1String("<mdfeCabecMsg")));

        // The data message is the signed manifest, compressed.
        const QString enviado = manifestoEnviado(c.envelopes[0]);
        QVERIFY(enviado.startsWith(QLatin1String("<MDFe xmlns")));
        // MsgUnZip is the service's copy of the message before compression, so equality shows that
        // nothing was lost on the way through gzip and Base64.
        QCOMPARE(enviado, c.motor.WebServices().Enviar().UltimaResposta().MsgUnZip);
        // The address comes from URL-QRCode in the service table, followed by the key and tpAmb=2.
        // The CDATA section lets the & stand unescaped in the XML.
        QVERIFY(enviado.contains(QLatin1String("<qrCodMDFe><![CDATA[https://svrs.exemplo/qrcode?chMDFe=")
                                 + item.NumID() + QLatin1String("&tpAmb=2]]>")));

        QVERIFY(item.Confirmado());
        QCOMPARE(c.motor.WebServices().Enviar().UltimaResposta().Protocolo, QStringLiteral("935250000012345"));
        QVERIFY(item.XMLOriginal().contains(QLatin1String("<mdfeProc versao=\"3.00\"")));
        QString erro;
        // The manifest and its protocol must be valid together, as the single mdfeProc document
        // that XMLOriginal now holds.
        QVERIFY2(ValidacaoSchema::Validar(item.XMLOriginal(), MDFeFixtures::Esquema(QStringLiteral("procMDFe_v3.00.xsd")),
                                          erro),
                 qPrintable(erro));
        QVERIFY(item.NomeArq().endsWith(item.NumID() + QStringLiteral("-mdfe.xml")));
        QFile arquivo(item.NomeArq());
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        // Decoding the whole file as UTF-8 must give the XML in memory, so both the encoding and
        // the content are checked.
        QCOMPARE(QString::fromUtf8(arquivo.readAll()), item.XMLOriginal());
    }

    // The authority must have taken the message (100) as well as authorised
    // the manifest; a digest other than the signed one is refused.
    void envioNaoConfirmado_data()
    {
        QTest::addColumn<int>("cStatResposta");
        QTest::addColumn<int>("cStatProtocolo");
        QTest::addColumn<bool>("digestErrado");
        QTest::addColumn<QString>("mensagem");
        // The manifest's protocol is fine here, but the message status is 104 and not 100, so the
        // send must still fail. The error text is the protocol's xMotivo, not the Motivo 104 of
        // the outer answer.
        QTest::newRow("resposta 104 com protocolo") << 104 << 100 << false << QStringLiteral("Autorizado o uso do MDF-e");
        // The text says authorised because protocolo uses one fixed reason; it is the status 611
        // that makes the engine refuse.
        QTest::newRow("protocolo rejeitado") << 100 << 611 << false << QStringLiteral("Autorizado o uso do MDF-e");
        QTest::newRow("digest diverge") << 100 << 100 << true << QStringLiteral("DigestValue do documento ");
    }
    void envioNaoConfirmado()
    {
        QFETCH(int, cStatResposta);
        QFETCH(int, cStatProtocolo);
        QFETCH(bool, digestErrado);
        QFETCH(QString, mensagem);
        Cenario c;
        preparar(c);
        Manifesto& item = c.motor.Manifestos().Add();
        item.MDFe() = MDFeFixtures::MDFeCompleto();
        c.responder = [&](const QString&) {
            // The false digest replaces the signed one while both statuses stay at 100, which
            // leaves the comparison of digests as the only reason to refuse.
            const QString digest = digestErrado ? QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=")
                                                : item.MDFe().signature.DigestValue;
            return respostaRecepcao(cStatResposta, protocolo(item.NumID(), digest, cStatProtocolo));
        };
        QVERIFY(erroDe([&] { c.motor.Enviar(1); }).startsWith(mensagem));
        // A send that was not confirmed must not leave the manifest looking processed, so the
        // mdfeProc wrapper may not appear in its XML.
        QVERIFY(!item.XMLOriginal().contains(QLatin1String("<mdfeProc")));
    }

    // The limit of one manifest is checked before any work is done: the first manifest has no
    // signed XML afterwards and no envelope was recorded.
    void doisManifestosRecusadosAntesDeAssinar()
    {
        Cenario c;
        preparar(c);
        c.motor.Manifestos().Add().MDFe() = MDFeFixtures::MDFeCompleto();
        c.motor.Manifestos().Add().MDFe() = MDFeFixtures::MDFeCompleto();
        QCOMPARE(erroDe([&] { c.motor.Enviar(1); }),
                 QStringLiteral("ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: 2"));
        QVERIFY(c.motor.Manifestos().Items(0).XMLAssinado().isEmpty());
        QVERIFY(c.envelopes.isEmpty());
        // This engine is left without configuration, so these two messages show that the empty
        // list is noticed before a certificate or service table is needed.
        TMDFeEngine vazio;
        QCOMPARE(erroDe([&] { vazio.Enviar(1); }), QStringLiteral("ERRO: Nenhum MDF-e adicionado ao Lote"));
        QCOMPARE(erroDe([&] { vazio.Consultar(); }), QStringLiteral("ERRO: Nenhum MDF-e ou Chave Informada!"));
    }

    // Queries by key with no manifest loaded. There is then no signed digest to compare, and the
    // answer can carry a plain x as its digVal.
    void situacaoEncerradoComEventos()
    {
        Cenario c;
        preparar(c);
        const QString chave = MDFeFixtures::kChaveCompleto;
        c.responder = [&](const QString& env) {
            // QVERIFY returns without a value, which a lambda returning a string does not allow,
            // so the request is checked with an assertion.
            Q_ASSERT(env.contains(QLatin1String("<chMDFe>") + chave));
            const QString evento = QStringLiteral(
                "<procEventoMDFe versao=\"3.00\"><eventoMDFe versao=\"3.00\"><infEvento Id=\"ID110112%101\">"
                "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chMDFe>%1</chMDFe>"
                "<dhEvento>2026-12-14T11:00:00-03:00</dhEvento><tpEvento>110112</tpEvento><nSeqEvento>1</nSeqEvento>"
                "</infEvento></eventoMDFe><retEventoMDFe versao=\"3.00\"><infEvento><tpAmb>2</tpAmb>"
                "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><nProt>935250000099999</nProt>"
                "<dhRegEvento>2026-12-14T11:00:01-03:00</dhRegEvento></infEvento></retEventoMDFe></procEventoMDFe>")
                                       .arg(chave);
            return envelope(QStringLiteral("mdfeConsultaMDFResult"), QStringLiteral("MDFeConsulta"),
                            QStringLiteral("<retConsSitMDFe versao=\"3.00\" xmlns=\"%1\"><tpAmb>2</tpAmb>"
                                           "<verAplic>RS-1</verAplic><cStat>132</cStat><xMotivo>Encerrado</xMotivo>"
                                           "<cUF>35</cUF>%2%3</retConsSitMDFe>")
                                .arg(NsMDFe, protocolo(chave, QStringLiteral("x"), 100), evento));
        };
        QVERIFY(c.motor.Consultar(chave));
        const auto& consulta = c.motor.WebServices().Consulta().UltimaResposta();
        QCOMPARE(consulta.cStat, 132);
        QVERIFY(consulta.Encerrado);
        QVERIFY(!consulta.Cancelado);
        // The protocol reported is still the one of the authorisation. The closing event's own
        // number, ending in 99999, is found in the event list checked below.
        QCOMPARE(consulta.Protocolo, QStringLiteral("935250000012345"));
        QCOMPARE(consulta.Retorno.procEventoMDFe.Count(), 1);
        QCOMPARE(consulta.Retorno.procEventoMDFe.Items(0).retEventoMDFe.retEvento.Items(0).nProt,
                 QStringLiteral("935250000099999"));
        QCOMPARE(erroDe([&] { c.motor.Consultar(QStringLiteral("123")); }), QStringLiteral("Chave \"123\" inválida."));
    }

    void naoEncerrados()
    {
        Cenario c;
        preparar(c);
        c.responder = [&](const QString& env) {
            // The test passes the CNPJ with punctuation, and the request must carry its 14 digits
            // alone.
            Q_ASSERT(env.contains(QLatin1String("<CNPJ>11222333000181</CNPJ>")));
            return envelope(QStringLiteral("mdfeConsNaoEncResult"), QStringLiteral("MDFeConsNaoEnc"),
                            QStringLiteral("<retConsMDFeNaoEnc versao=\"3.00\" xmlns=\"%1\"><tpAmb>2</tpAmb>"
                                           "<verAplic>RS-1</verAplic><cStat>111</cStat><xMotivo>Localizado</xMotivo>"
                                           "<cUF>35</cUF><infMDFe><chMDFe>%2</chMDFe><nProt>935250000012345</nProt>"
                                           "</infMDFe></retConsMDFeNaoEnc>")
                                .arg(NsMDFe, MDFeFixtures::kChaveCompleto));
        };
        QVERIFY(c.motor.ConsultarMDFeNaoEnc(QStringLiteral("11.222.333/0001-81")));
        const auto& servico = c.motor.WebServices().ConsMDFeNaoEnc().UltimaResposta();
        QCOMPARE(servico.InfMDFe.size(), 1);
        QCOMPARE(servico.InfMDFe[0].chMDFe, MDFeFixtures::kChaveCompleto);
        QString erro;
        // Cuts the request out in three steps: keep what follows the name of the opening tag, drop
        // the rest of that tag up to its first >, then stop at the closing tag. Unlike the
        // manifest, this query travels as plain XML, so it can be validated against the schema
        // without decompressing.
        const QString pedido = c.envelopes[0].section(QStringLiteral("<mdfeDadosMsg"), 1).section(u'>', 1)
                                   .section(QStringLiteral("</mdfeDadosMsg"), 0, 0);
        QVERIFY2(ValidacaoSchema::Validar(pedido, MDFeFixtures::Esquema(QStringLiteral("consMDFeNaoEnc_v3.00.xsd")), erro),
                 qPrintable(erro));
    }
};

// Runs the slots without a GUI application; the include below brings in the meta-object code for
// the class above.
QTEST_GUILESS_MAIN(TstMDFeServicos)
#include "tst_mdfeservicos.moc"
