// Sending a lot of CT-e and polling its receipt, with the tax authority's
// answers played through OnTransmit: the lot envelope, the polling limits,
// the processed document and its file, rejections and the digest check.

#include "tests/support/bancoteste.h"
#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/pastasteste.h"

#include "engine/cte/cteengine.h"
#include "engine/cte/ctewebservices.h"
#include "engine/common/engineerror.h"
#include "engine/common/validacaoschema.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString NsCTe = QStringLiteral("http://www.portalfiscal.inf.br/cte");

// Fixed acceptance of the lot: cStat 103 with receipt 351000000123456. respostaRecibo repeats that
// number and loteQueNaoTerminaDeProcessar expects it in the error text, so the three change
// together.
QString respostaRecepcao()
{
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                          "<cteRecepcaoLoteResult xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcao\">"
                          "<retEnviCte versao=\"3.00\" xmlns=\"%1\"><tpAmb>2</tpAmb><cUF>35</cUF>"
                          "<verAplic>SP-1</verAplic><cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo>"
                          "<infRec><nRec>351000000123456</nRec><dhRecbto>2026-12-14T10:00:00-03:00</dhRecbto>"
                          "<tMed>1</tMed></infRec></retEnviCte></cteRecepcaoLoteResult></soap:Body></soap:Envelope>")
        .arg(NsCTe);
}

// The four values go in through a single arg call, which replaces all markers in one pass, so a %
// inside motivo is not taken for another marker. The element declares no namespace of its own and
// takes the one of the retConsReciCTe it is placed in. loteAutorizadoAposProcessamento compares
// the nProt written here.
QString protocolo(const QString& chave, const QString& digVal, int cStat, const QString& motivo)
{
    return QStringLiteral("<protCTe versao=\"3.00\"><infProt Id=\"CTe135240000012345\"><tpAmb>2</tpAmb>"
                          "<verAplic>SP-1</verAplic><chCTe>%1</chCTe><dhRecbto>2026-12-14T10:00:01-03:00</dhRecbto>"
                          "<nProt>135240000012345</nProt><digVal>%2</digVal><cStat>%3</cStat><xMotivo>%4</xMotivo>"
                          "</infProt></protCTe>")
        .arg(chave, digVal, QString::number(cStat), motivo);
}

// With the default empty protocolos the answer carries only the state of the lot, as for 105. The
// xMotivo "x" is what opens the message checked in loteQueNaoTerminaDeProcessar.
QString respostaRecibo(int cStat, const QString& protocolos = {})
{
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                          "<cteRetRecepcaoResult xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteRetRecepcao\">"
                          "<retConsReciCTe versao=\"3.00\" xmlns=\"%1\"><tpAmb>2</tpAmb><verAplic>SP-1</verAplic>"
                          "<nRec>351000000123456</nRec><cStat>%2</cStat><xMotivo>x</xMotivo><cUF>35</cUF>%3"
                          "</retConsReciCTe></cteRetRecepcaoResult></soap:Body></soap:Envelope>")
        .arg(NsCTe, QString::number(cStat), protocolos);
}

} // namespace

// Each test builds its own Cenario, so engine, counters and recorded envelopes start fresh, while
// the certificates and the service table are made once in initTestCase and shared. A test calls
// preparar, adjusts the scenario fields and then sends; OnTransmit takes the place of the network
// and answers from those fields.
class TstRecepcao : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    QString m_tabela;

    // An engine with one full CT-e and the answers of the authority: the
    // lot is received, then `recibos` answer the receipt queries in order (the
    // last one repeats; "P" is 104 with the document's protocol).
    struct Cenario {
        TCTeEngine motor;
        // Every envelope sent, in order. The lot goes out before any receipt query, so first() is
        // the lot.
        QStringList envelopes;
        // Must hold at least one entry before sending: OnTransmit calls last() on every receipt
        // query, even when the index is still within the list.
        QStringList recibos;
        int protocoloCStat = 100;
        bool digestErrado = false;
        // Counts the receipt queries answered and is also the index of the next entry in recibos.
        int consultas = 0;
    };

    // The callback stored in c.motor keeps a reference to c, so the Cenario must stay where it is
    // while the engine can transmit. For the same reason a test may set recibos, protocoloCStat or
    // digestErrado after this call: they are read only when a request arrives.
    void preparar(Cenario& c)
    {
        auto& conf = c.motor.Configuracoes();
        conf.Geral().setSSLLib(libWinCrypt);
        conf.Geral().setVersaoDF(ve300);
        // Even with this off, loteAutorizadoAposProcessamento expects the processed document to be
        // on disk under the path set below.
        conf.Geral().setSalvar(false);
        conf.Arquivos().setIniServicos(m_tabela);
        conf.Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasCTe"));
        conf.Arquivos().setPathSalvar(m_dir.filePath(QStringLiteral("docs")));
        conf.WebServices().setUF(QStringLiteral("SP"));
        conf.WebServices().setIntervaloTentativas(0);
        // Five attempts allow six receipt queries, the first one plus five more. The authorised
        // case needs four, so lowering this below 3 would break it.
        conf.WebServices().setTentativas(5);
        conf.Certificados().setArquivoPFX(m_c.a1);
        conf.Certificados().setSenha(m_c.senha);
        c.motor.Conhecimentos().Add().CTe() = CTeFixtures::CTeCompleto(ve300);
        c.motor.OnTransmit = [&c](const QString& envelope, const QString& url, const QString&, const QString&,
                                  QString& resposta, int& http, int& interno) {
            c.envelopes << envelope;
            http = 200;
            interno = 0;
            // The slash matters: the receipt address ends in "/retrecepcao", which also ends in
            // "recepcao" and would be answered as a lot without it.
            if (url.endsWith(QLatin1String("/recepcao"))) {
                resposta = respostaRecepcao();
                return;
            }
            // Past the end of the list the last entry repeats: with only "105" in recibos, queries
            // 0 to 5 all get 105.
            const QString passo = c.recibos.value(c.consultas, c.recibos.last());
            ++c.consultas;
            if (passo != QLatin1String("P")) {
                resposta = respostaRecibo(passo.toInt());
                return;
            }
            // Read while answering, not in preparar, because the document is added there unsigned
            // and its DigestValue comes from the signature made during the send.
            const Conhecimento& item = c.motor.Conhecimentos().Items(0);
            const QString digest = c.digestErrado ? QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=")
                                                  : item.CTe().signature.DigestValue;
            resposta = respostaRecibo(104, protocolo(item.NumID(), digest, c.protocoloCStat,
                                                     c.protocoloCStat == 100 ? QStringLiteral("Autorizado o uso do CT-e")
                                                                             : QStringLiteral("Rejeicao: teste")));
        };
    }

    // An empty result means that no EngineError was thrown; the value returned by Enviar is not
    // looked at. Other exception types pass through and fail the test.
    static QString mensagemDe(Cenario& c)
    {
        try {
            c.motor.Enviar(1, false, false);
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
        m_tabela = m_dir.filePath(QStringLiteral("CTeServicos.ini"));
        QFile f(m_tabela);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The endings of these addresses are what OnTransmit uses to tell the two services apart.
        // Adding an address for the key consultation would change the message
        // loteQueNaoTerminaDeProcessar expects. The file is closed when f goes out of scope,
        // before a test reads it.
        f.write("[CTe_SP_H]\nCTeRecepcao_3.00=https://sp.exemplo/recepcao\n"
                "CTeRetRecepcao_3.00=https://sp.exemplo/retrecepcao\n"
                "URL-QRCode=https://sp.exemplo/qrcode\n");
    }

    // Queries 0 to 2 get 105 and query 3 gets the protocol, so the count must be exactly 4:
    // polling goes on through 105 and stops at the first 104.
    void loteAutorizadoAposProcessamento()
    {
        Cenario c;
        preparar(c);
        c.recibos = {QStringLiteral("105"), QStringLiteral("105"), QStringLiteral("105"), QStringLiteral("P")};
        QVERIFY(c.motor.Enviar(1, false, false));
        QCOMPARE(c.consultas, 4);

        // The lot: header with cUF then versaoDados, idLote 1, the signed CT-e
        // without its declaration, and no declaration in front (signed content).
        const QString lote = c.envelopes.first();
        QVERIFY2(lote.startsWith(QLatin1String("<soap12:Envelope")), qPrintable(lote.left(80)));
        QVERIFY(lote.contains(QLatin1String("<cUF>35</cUF><versaoDados>3.00</versaoDados>")));
        QVERIFY(lote.contains(QStringLiteral("<enviCTe xmlns=\"%1\" versao=\"3.00\"><idLote>1</idLote><CTe xmlns=").arg(NsCTe)));

        const Conhecimento& item = c.motor.Conhecimentos().Items(0);
        QVERIFY(item.Confirmado());
        QCOMPARE(item.CTe().procCTe.nProt, QStringLiteral("135240000012345"));
        QCOMPARE(c.motor.WebServices().Retorno().UltimaResposta().Protocolo, QStringLiteral("135240000012345"));
        QCOMPARE(c.motor.Status(), stCTeIdle);
        // The processed document is the one the schema describes, and it is filed.
        QVERIFY(item.XMLOriginal().startsWith(QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc versao=\"3.00\" xmlns=\"%1\"><CTe xmlns=").arg(NsCTe)));
        QString erro;
        QVERIFY2(ValidacaoSchema::Validar(item.XMLOriginal(),
                                          PastasTeste::Schemas() + QStringLiteral("/SchemasCTe/procCTe_v3.00.xsd"), erro),
                 qPrintable(erro));
        // The file must match the document in memory, so the copy on disk is the one with the
        // protocol and not the signed one.
        QVERIFY(QFile::exists(item.NomeArq()));
        QCOMPARE(lerArquivo(item.NomeArq()), item.XMLOriginal());
    }

    void loteQueNaoTerminaDeProcessar()
    {
        Cenario c;
        preparar(c);
        c.recibos = {QStringLiteral("105")};
        const QString erro = mensagemDe(c);
        QCOMPARE(c.consultas, 6); // Tentativas + 1
        // The documents may be authorised: the key is consulted (here the
        // table has no address for it) and the receipt is kept for the user.
        QVERIFY2(erro.startsWith(QStringLiteral("x\nRecibo do lote: 351000000123456\nNão foi possível consultar a chave "
                                                "35250111222333000181570010000012341102030400: ")),
                 qPrintable(erro));
        QVERIFY(!c.motor.Conhecimentos().Items(0).Confirmado());
    }

    // The lot itself is processed (104) and only the protocol inside refuses the document, so the
    // error comes from the document's own cStat. Its line is built as number->cStat-reason, here
    // 1234->539-Rejeicao: teste.
    void documentoRejeitado()
    {
        Cenario c;
        preparar(c);
        c.recibos = {QStringLiteral("P")};
        c.protocoloCStat = 539;
        const QString erro = mensagemDe(c);
        QVERIFY2(erro.startsWith(QStringLiteral("Conhecimento(s) não confirmados:\n1234->539-Rejeicao: teste\n")),
                 qPrintable(erro));
        const Conhecimento& item = c.motor.Conhecimentos().Items(0);
        QCOMPARE(item.cStat(), 539);
        QCOMPARE(item.XMLOriginal(), item.XMLAssinado()); // still the signed document
    }

    void digestDiferente_data()
    {
        QTest::addColumn<bool>("validar");
        QTest::newRow("conferido") << true;
        QTest::newRow("sem conferência") << false;
    }

    // Both rows get an authorised protocol with a digest that is not the signed one. With the
    // check on, the send fails and the document stays unconfirmed; with it off, the same answer
    // confirms it, hence Confirmado() equal to !validar.
    void digestDiferente()
    {
        QFETCH(bool, validar);
        Cenario c;
        preparar(c);
        c.recibos = {QStringLiteral("P")};
        c.digestErrado = true;
        c.motor.Configuracoes().Geral().setValidarDigest(validar);
        const QString erro = mensagemDe(c);
        if (validar)
            QCOMPARE(erro, QStringLiteral("DigestValue do documento %1 não confere.")
                               .arg(c.motor.Conhecimentos().Items(0).NumID()));
        else
            QCOMPARE(erro, QString());
        QCOMPARE(c.motor.Conhecimentos().Items(0).Confirmado(), !validar);
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstRecepcao)
#include "tst_recepcao.moc"
