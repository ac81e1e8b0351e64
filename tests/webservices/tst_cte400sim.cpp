// Layout 4.00 against sefaz-sim: the CT-e goes on its own, synchronously and
// compressed, in header-less envelopes; then it is queried and cancelled. The
// CT-e OS 4.00 as well, and the refusals of the synchronous send.

#include "tests/engine/ctefixtures.h"
#include "tests/support/ctesim.h"
#include "tests/support/pastasteste.h"

#include "engine/common/assinaturaxml.h"
#include "engine/common/compactacao.h"
#include "engine/cte/cteengine.h"
#include "engine/cte/ctewebservices.h"
#include "engine/common/engineerror.h"
#include "engine/cte/eventocte.h"
#include "engine/common/validacaoschema.h"

#include <QtTest>

// Drives the CT-e engine in-process with layout 4.00, from the send through the query to the
// cancellation, and inspects both the answers and the raw envelopes. Every slot that sends builds
// its own engine and has preparar connect it to the shared simulator, then reads the outcome from
// the document and from UltimaResposta of the service used. Authorised documents go through
// validarProcessado. The simulator outlives the engines, so a number authorised in one slot
// remains taken in the next.
class TstCTe400Sim : public QObject
{
    Q_OBJECT

    CTeSim m_sim;

    void preparar(TCTeEngine& motor, TVersaoCTe versao = ve400) { m_sim.Preparar(motor, versao); }

    // Checks an authorised document as filed: valid against the named schema, protocol matching
    // the signature, signature still good. As a helper, it returns on its first failed check while
    // the calling slot carries on.
    static void validarProcessado(const Conhecimento& item, const char* schema)
    {
        QString erro;
        QVERIFY2(ValidacaoSchema::Validar(item.XMLOriginal(),
                                          PastasTeste::Schemas() + QStringLiteral("/SchemasCTe400/") + schema, erro),
                 qPrintable(erro));
        // The protocol repeats the digest of the document it authorises. Equality with the
        // signature's digest shows that the protocol belongs to this XML and not to another.
        QCOMPARE(item.CTe().procCTe.digVal, item.CTe().signature.DigestValue);
        // The signature is verified inside the processed wrapper, so adding the protocol must not
        // have disturbed the signed infCte element.
        QVERIFY2(AssinaturaXml::Verificar(item.XMLOriginal(), QStringLiteral("infCte"), erro), qPrintable(erro));
    }

private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(m_sim.Iniciar(erro), qPrintable(erro));
    }

    void emitirConsultarECancelar()
    {
        TCTeEngine motor;
        preparar(motor);
        QStringList envelopes;
        // Installed before the first send so that no envelope is missed; the loop at the end goes
        // over what it gathered from the send, the queries and the event.
        motor.OnTransmitted = [&envelopes](const QString& envelope, int) { envelopes << envelope; };
        Conhecimento& item = motor.Conhecimentos().Add();
        item.CTe() = CTeFixtures::CTeCompleto(ve400);

        // Not asked for synchronously: layout 4.00 has no lot.
        QVERIFY(motor.Enviar(1, false, false));
        QVERIFY2(item.Confirmado(), qPrintable(item.Msg()));
        const auto& enviar = motor.WebServices().Enviar().UltimaResposta();
        QCOMPARE(enviar.Protocolo, item.CTe().procCTe.nProt);
        // A receipt would mean that the answer has to be fetched later. Here the protocol comes
        // with the send itself, so there is nothing to poll.
        QVERIFY(enviar.Recibo.isEmpty());
        // The message starts at the CT-e's own root, with no lot element around it.
        QVERIFY(enviar.MsgUnZip.startsWith(QLatin1String("<CTe xmlns")));
        // Undoes the base64 and gzip and expects the plain message back. If decoding fails,
        // value_or gives an empty text, which cannot equal a message already shown to begin with
        // the CT-e element.
        QCOMPARE(Compactacao::TextoDeGzipBase64(enviar.troca.DadosMsg).value_or(QString()), enviar.MsgUnZip);
        QCOMPARE(envelopes.size(), 1);
        QVERIFY(!envelopes.first().contains(QLatin1String("Header")));
        // The compressed data must follow the opening tag at once; an XML element in between would
        // break the match.
        QVERIFY(envelopes.first().contains(QLatin1String("wsdl/CTeRecepcaoSincV4\">") + enviar.troca.DadosMsg));
        QVERIFY(item.XMLOriginal().contains(QLatin1String("<cteProc versao=\"4.00\"")));
        validarProcessado(item, "procCTe_v4.00.xsd");

        QVERIFY(motor.Consultar());
        const auto& consulta = motor.WebServices().Consulta().UltimaResposta();
        QCOMPARE(consulta.cStat, 100);
        QCOMPARE(consulta.versao, QStringLiteral("4.00"));
        QCOMPARE(consulta.Protocolo, item.CTe().procCTe.nProt);

        // Neither key nor protocol is set on the event. The Id checked below ends with the key of
        // the loaded document, so the engine takes it from there.
        TInfEvento& cancelamento = motor.EventoCTe().Evento.New().InfEvento;
        cancelamento.tpEvento = teCancelamento;
        cancelamento.dhEvento = QDateTime::currentDateTime();
        cancelamento.detEvento.xJust = QStringLiteral("Emitido com dados errados do tomador");
        QVERIFY(motor.EnviarEvento(1));
        const auto& evento = motor.WebServices().EnvEvento().UltimaResposta();
        QCOMPARE(evento.cStat, 135);
        QCOMPARE(evento.EventoRetorno.versao, QStringLiteral("4.00"));
        const TItemEvento& enviado = motor.EventoCTe().Evento.Items(0);
        // The Id closes with the document's key and a three-digit sequence number, 001 for this
        // first event.
        QVERIFY2(enviado.InfEvento.Id.endsWith(item.NumID() + QLatin1String("001")), qPrintable(enviado.InfEvento.Id));
        QVERIFY(enviado.RetInfEvento.XML.contains(QLatin1String("<procEventoCTe versao=\"4.00\"")));

        QVERIFY(motor.Consultar());
        // consulta is a reference taken after the first query. It shows the new status only
        // because UltimaResposta refers to the same object, refilled by the second query.
        QCOMPARE(consulta.cStat, 101);
        // Once cancelled, the document is reported with the protocol of the cancellation event in
        // place of the authorisation's.
        QCOMPARE(consulta.Protocolo, enviado.RetInfEvento.nProt);
        for (const QString& envelope : std::as_const(envelopes))
            QVERIFY(!envelope.contains(QLatin1String("Header")));
    }

    void emitirCTeOS()
    {
        TCTeEngine motor;
        preparar(motor);
        Conhecimento& item = CTeSim::AdicionarCTeOS(motor, ve400);
        QVERIFY(motor.Enviar(1, false, false));
        QVERIFY2(item.Confirmado(), qPrintable(item.Msg()));
        const auto& enviar = motor.WebServices().Enviar().UltimaResposta();
        QCOMPARE(enviar.Protocolo, item.CTe().procCTe.nProt);
        // The same rules hold for the CT-e OS: no lot around it and compressed data on the wire,
        // but a root element and a schema of its own.
        QVERIFY(enviar.MsgUnZip.startsWith(QLatin1String("<CTeOS xmlns")));
        QCOMPARE(Compactacao::TextoDeGzipBase64(enviar.troca.DadosMsg).value_or(QString()), enviar.MsgUnZip);
        QVERIFY(item.XMLOriginal().contains(QLatin1String("<cteOSProc versao=\"4.00\"")));
        validarProcessado(item, "procCTeOS_v4.00.xsd");
    }

    // Two ways into a synchronous send: 4.00 goes that way even with the flag false, 3.00 only on
    // request. The version travels as an int column and is cast back in the test.
    void doisCTeSincronos_data()
    {
        QTest::addColumn<int>("versao");
        QTest::addColumn<bool>("sincrono");
        QTest::newRow("4.00, sempre síncrono") << int(ve400) << false;
        QTest::newRow("3.00, pedido síncrono") << int(ve300) << true;
    }

    void doisCTeSincronos()
    {
        QFETCH(int, versao);
        QFETCH(bool, sincrono);
        TCTeEngine motor;
        preparar(motor, TVersaoCTe(versao));
        int transmissoes = 0;
        motor.OnTransmitted = [&transmissoes](const QString&, int) { ++transmissoes; };
        Conhecimento& primeiro = motor.Conhecimentos().Add();
        primeiro.CTe() = CTeFixtures::CTeCompleto(TVersaoCTe(versao));
        // Both documents come from the same fixture. That does no harm, since the refusal concerns
        // how many there are, and two exceeds the maximum of one.
        motor.Conhecimentos().Add().CTe() = CTeFixtures::CTeCompleto(TVersaoCTe(versao));
        try {
            // The refusal arrives as an exception. If Enviar returns at all, whatever its result,
            // the next line fails the test.
            motor.Enviar(1, false, sincrono);
            QFAIL("dois CT-e num envio síncrono foram aceitos");
        } catch (const CTeEngineError& e) {
            QCOMPARE(e.mensagem(),
                     QStringLiteral("ERRO: Conjunto de CT-e transmitidos (máximo de 1 CT-e) excedido. "
                                    "Quantidade atual: 2"));
        }
        // Nothing was signed and nothing was sent, so the count is checked before either step and
        // the documents are left untouched.
        QVERIFY(primeiro.XMLAssinado().isEmpty());
        QCOMPARE(transmissoes, 0);
    }

    void protocoloNaoAutorizado()
    {
        TCTeEngine motor;
        preparar(motor);
        QStringList erros;
        // Setting tratado marks the error as handled, and Enviar is then expected to return false.
        // In doisCTeSincronos, where no such handler is set, the error surfaces as a
        // CTeEngineError.
        motor.OnGerarLog = [&erros](const QString& mensagem, bool& tratado) {
            if (mensagem.startsWith(QLatin1String("ERRO: "))) {
                erros << mensagem;
                tratado = true;
            }
        };
        Conhecimento& item = motor.Conhecimentos().Add();
        item.CTe() = CTeFixtures::CTeCompleto(ve400);
        item.CTe().ide.nCT += 1; // another number than the authorised one
        const QString motivo = QStringLiteral("Rejeição: Emissor não habilitado para emissão do CT-e");
        // The simulator is told the status and reason to answer with, before the send that should
        // receive them. The reason goes as UTF-8 because of its accents.
        QVERIFY(m_sim.sim.Falha("cstat 203 " + motivo.toUtf8()));

        QVERIFY(!motor.Enviar(1, false, false));
        const auto& enviar = motor.WebServices().Enviar().UltimaResposta();
        QCOMPARE(enviar.cStat, 203);
        QCOMPARE(enviar.Msg, motivo);
        QCOMPARE(erros, QStringList{QStringLiteral("ERRO: ") + motivo});
        QVERIFY(!item.Confirmado());
        // A refused document must not be wrapped as a processed one, or it could later pass for
        // authorised.
        QVERIFY(!item.XMLOriginal().contains(QLatin1String("cteProc")));
    }
};

QTEST_GUILESS_MAIN(TstCTe400Sim)
#include "tst_cte400sim.moc"
