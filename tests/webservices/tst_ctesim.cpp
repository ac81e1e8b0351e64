// A CT-e issued end to end against sefaz-sim: the lot is signed, validated,
// sent and authorised, then cancelled by an event and queried.

#include "tests/engine/ctefixtures.h"
#include "tests/support/ctesim.h"
#include "tests/support/pastasteste.h"

#include "engine/cte/cteengine.h"
#include "engine/cte/ctewebservices.h"
#include "engine/common/engineerror.h"
#include "engine/cte/eventocte.h"
#include "engine/common/validacaoschema.h"

#include <QtTest>

// Issues CT-e documents with layout 3.00 through the engine and follows them to cancellation and
// query, on screen-free calls rather than the command line. Each sending slot sets up a fresh
// engine with preparar against the one simulator in m_sim, sends, and compares the document's
// protocol data with the service answers. The first slot depends on its order: the event must be
// saved to disk before it can be deleted and then restored by a query.
class TstCTeSim : public QObject
{
    Q_OBJECT

    CTeSim m_sim;

    void preparar(TCTeEngine& motor) { m_sim.Preparar(motor, ve300); }

private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(m_sim.Iniciar(erro), qPrintable(erro));
    }

    void emitirCancelarEConsultar()
    {
        TCTeEngine motor;
        preparar(motor);
        Conhecimento& item = motor.Conhecimentos().Add();
        item.CTe() = CTeFixtures::CTeCompleto(ve300);
        QVERIFY(motor.Enviar(1, false, false));
        QVERIFY2(item.Confirmado(), qPrintable(item.Msg()));
        QVERIFY(!item.CTe().procCTe.nProt.isEmpty());
        // The digest quoted by the protocol must be that of the signature, which ties the
        // authorisation to the XML that was sent.
        QCOMPARE(item.CTe().procCTe.digVal, item.CTe().signature.DigestValue);
        QVERIFY(QFile::exists(item.NomeArq()));

        // Switched on before the event is sent, so that its file exists on disk; the removal
        // further down fails without it.
        motor.Configuracoes().Arquivos().setSalvarEvento(true);
        TInfEvento& cancelamento = motor.EventoCTe().Evento.New().InfEvento;
        cancelamento.tpEvento = teCancelamento;
        cancelamento.dhEvento = QDateTime::currentDateTime();
        cancelamento.detEvento.xJust = QStringLiteral("Emitido com dados errados do tomador");
        QVERIFY(motor.EnviarEvento(1));
        QCOMPARE(motor.WebServices().EnvEvento().UltimaResposta().cStat, 135);

        QVERIFY(motor.Consultar());
        const auto& consulta = motor.WebServices().Consulta().UltimaResposta();
        QCOMPARE(consulta.cStat, 101);
        // After the cancellation the query answers with the event's protocol, not with the one
        // from the authorisation.
        QCOMPARE(consulta.Protocolo, motor.EventoCTe().Evento.Items(0).RetInfEvento.nProt);

        // Asked to, the query files each event of the answer on its own, where
        // the event service files it, and as the event service writes it.
        const QString arquivo = motor.EventoCTe().Evento.Items(0).RetInfEvento.NomeArquivo;
        // With the file gone, finding it again at the same path can only be the work of the query
        // below.
        QVERIFY(QFile::remove(arquivo));
        const QString chave = item.NumID();
        // The key is copied out first because item refers to an entry of this list and must not be
        // used once the list is cleared. The query then has just the key to work from.
        motor.Conhecimentos().Clear();
        // The second argument asks for the events in the answer to be written out as files.
        QVERIFY(motor.Consultar(chave, true));
        QFile extraido(arquivo);
        QVERIFY2(extraido.open(QIODevice::ReadOnly), qPrintable(arquivo));
        QString erro;
        QVERIFY2(ValidacaoSchema::Validar(QString::fromUtf8(extraido.readAll()),
                                          PastasTeste::Schemas() + QStringLiteral("/SchemasCTe/procEventoCTe_v3.00.xsd"),
                                          erro),
                 qPrintable(erro));
    }

    void emitirCTeOSSincrono()
    {
        TCTeEngine motor;
        preparar(motor);
        Conhecimento& item = CTeSim::AdicionarCTeOS(motor, ve300);
        QVERIFY(motor.Enviar(1, false, false));
        QVERIFY2(item.Confirmado(), qPrintable(item.Msg()));
        // The send was not asked to be synchronous, yet its own answer already holds the protocol
        // of the CT-e OS.
        QCOMPARE(motor.WebServices().Enviar().UltimaResposta().Protocolo, item.CTe().procCTe.nProt);
        QVERIFY(item.XMLOriginal().contains(QLatin1String("<cteOSProc versao=\"3.00\"")));
        QString erro;
        QVERIFY2(ValidacaoSchema::Validar(item.XMLOriginal(),
                                          PastasTeste::Schemas() + QStringLiteral("/SchemasCTe/procCTeOS_v3.00.xsd"), erro),
                 qPrintable(erro));
    }
};

QTEST_GUILESS_MAIN(TstCTeSim)
#include "tst_ctesim.moc"
