// Manifests issued end to end against sefaz-sim: sent synchronously,
// queried, a driver included, closed, another cancelled, the open ones
// listed, a cancellation after closing refused, and an answer lost after
// the authorisation recovered by a situation query.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/ambientesim.h"
#include "tests/support/pastasteste.h"

#include "engine/common/engineerror.h"
#include "engine/mdfe/eventomdfe.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/mdfe/mdfeenvevento.h"
#include "engine/mdfe/mdfewebservices.h"
#include "engine/common/validacaoschema.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

// Drives the engine through complete exchanges with a simulator that initTestCase starts once and
// the tests share. What one test issues therefore stays known to the next, and each manifest takes
// its own number, 101 to 104. A test prepares an engine, adds a manifest, sends it, and then sends
// events or queries that build on the state left at the simulator. Files written on the way are
// checked against the schemas, and in the first test their signatures are also verified by
// xmlsec1.
class TstMDFeSim : public QObject
{
    Q_OBJECT

    AmbienteSim m_amb;

    void preparar(TMDFeEngine& motor)
    {
        auto& c = motor.Configuracoes();
        c.Geral().setSSLLib(libWinCrypt);
        // The addresses come from a table supplied by the simulator and no OnTransmit is set, so
        // requests really leave the engine.
        c.Arquivos().setIniServicos(m_amb.sim.Arquivo(QStringLiteral("MDFeServicos.ini")));
        c.Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasMDFe"));
        c.Arquivos().setPathSalvar(m_amb.dir.filePath(QStringLiteral("docs")));
        c.Arquivos().setSalvarEvento(true);
        c.WebServices().setUF(QStringLiteral("SP"));
        c.WebServices().setArquivoCA(m_amb.sim.caServidor());
        c.Certificados().setArquivoPFX(m_amb.c.a1);
        c.Certificados().setSenha(m_amb.c.senha);
    }

    // A manifest of the fixture with its own number (and so its own key).
    static Manifesto& adicionar(TMDFeEngine& motor, int numero)
    {
        Manifesto& item = motor.Manifestos().Add();
        item.MDFe() = MDFeFixtures::MDFeCompleto();
        item.MDFe().ide.nMDF = numero;
        // One minute in the past, so that a small difference between clocks does not put the issue
        // time in the future.
        item.MDFe().ide.dhEmi = QDateTime::currentDateTime().addSecs(-60);
        return item;
    }

    static QString erroDe(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const EngineError& e) {
            return e.mensagem();
        }
        return {};
    }

    // A failed check returns from this helper only: the test is marked as failed, but the calling
    // function goes on with its next line.
    void validaArquivo(const QString& arquivo, const QString& schema)
    {
        QFile f(arquivo);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(arquivo));
        QString erro;
        QVERIFY2(ValidacaoSchema::Validar(QString::fromUtf8(f.readAll()), MDFeFixtures::Esquema(schema), erro),
                 qPrintable(erro));
    }

    // The independent verdict on a signature.
    void xmlsecAceita(const QString& arquivo, const QString& elemento)
    {
        QString saida;
        // The signature refers to the signed element by its Id, and xmlsec1 has to be told which
        // element has that attribute, infMDFe or infEvento here. Exit code 0 means that the
        // signature is valid and its certificate chains to the given CA.
        QCOMPARE(Executar(QStringLiteral("xmlsec1"),
                          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_amb.c.caPem,
                           QStringLiteral("--id-attr:Id"), elemento, arquivo},
                          &saida),
                 0);
    }

    // Empties the list first, so a send carries one event and its result is at index 0. References
    // to earlier events or their results must not be used after this call.
    static TInfEventoMDFe& novoEvento(TMDFeEngine& motor, TTipoEventoMDFe tipo)
    {
        motor.EventoMDFe().Evento.Clear();
        TInfEventoMDFe& e = motor.EventoMDFe().Evento.New().InfEvento;
        e.tpEvento = tipo;
        e.dhEvento = QDateTime::currentDateTime();
        return e;
    }

private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(m_amb.Iniciar(erro), qPrintable(erro));
    }

    // Follows one manifest through its life, and the order matters: the driver has to be added
    // while it is still open, and the refusal at the end depends on the closing having been
    // registered.
    void emitirIncluirCondutorEncerrar()
    {
        TMDFeEngine motor;
        preparar(motor);
        Manifesto& item = adicionar(motor, 101);
        QVERIFY(motor.Enviar(1));
        QVERIFY2(item.Confirmado(), qPrintable(item.Msg()));
        QCOMPARE(item.MDFe().procMDFe.digVal, item.MDFe().signature.DigestValue);
        QVERIFY(QFile::exists(item.NomeArq()));
        validaArquivo(item.NomeArq(), QStringLiteral("procMDFe_v3.00.xsd"));
        xmlsecAceita(item.NomeArq(), QStringLiteral("infMDFe"));

        // Called without a key, the query takes it from the loaded manifest.
        QVERIFY(motor.Consultar());
        QCOMPARE(motor.WebServices().Consulta().UltimaResposta().cStat, 100);
        QCOMPARE(motor.WebServices().Consulta().UltimaResposta().Protocolo, item.MDFe().procMDFe.nProt);

        TInfEventoMDFe& inclusao = novoEvento(motor, TTipoEventoMDFe::teInclusaoCondutor);
        inclusao.detEvento.condutor.xNome = QStringLiteral("JOAO DA SILVA SEGUNDO");
        inclusao.detEvento.condutor.CPF = QStringLiteral("52998224725");
        QVERIFY(motor.EnviarEvento(1));
        // Valid only until novoEvento clears the list for the closing event, so the file checks
        // come before that.
        const TRetInfEventoMDFe& retInclusao = motor.EventoMDFe().Evento.Items(0).RetInfEvento;
        QCOMPARE(retInclusao.cStat, 135);
        validaArquivo(retInclusao.NomeArquivo, QStringLiteral("procEventoMDFe_v3.00.xsd"));
        xmlsecAceita(retInclusao.NomeArquivo, QStringLiteral("infEvento"));

        TInfEventoMDFe& encerramento = novoEvento(motor, TTipoEventoMDFe::teEncerramento);
        encerramento.detEvento.dtEnc = QDate::currentDate();
        encerramento.detEvento.cUF = 35;
        // The city code begins with 35, the same state as the cUF above it.
        encerramento.detEvento.cMun = 3550308;
        QVERIFY(motor.EnviarEvento(2));
        QCOMPARE(motor.EventoMDFe().Evento.Items(0).RetInfEvento.cStat, 135);
        QVERIFY(motor.Consultar());
        QVERIFY(motor.WebServices().Consulta().UltimaResposta().Encerrado);
        // The inclusion of the driver and the closing are both returned, so the query brings back
        // the whole history and not just the last event.
        QCOMPARE(motor.WebServices().Consulta().UltimaResposta().Retorno.procEventoMDFe.Count(), 2);

        // A closed manifest can no longer be cancelled.
        TInfEventoMDFe& cancelamento = novoEvento(motor, TTipoEventoMDFe::teCancelamento);
        cancelamento.detEvento.xJust = QStringLiteral("Viagem cancelada pelo contratante");
        const QString erro = erroDe([&] { motor.EnviarEvento(3); });
        QVERIFY2(erro.contains(QLatin1String("Rejei")), qPrintable(erro));
        // The refused event still has its result stored, and its status must not be the 135 of a
        // registered one.
        QVERIFY(motor.EventoMDFe().Evento.Items(0).RetInfEvento.cStat != 135);
    }

    // Uses two engines, each with one manifest, because a send takes a single manifest. Both talk
    // to the same simulator, so the list asked for through the second also reflects the
    // cancellation made through the first.
    void cancelarEListarNaoEncerrados()
    {
        TMDFeEngine cancelado;
        preparar(cancelado);
        Manifesto& item = adicionar(cancelado, 102);
        QVERIFY(cancelado.Enviar(1));
        TInfEventoMDFe& cancelamento = novoEvento(cancelado, TTipoEventoMDFe::teCancelamento);
        cancelamento.detEvento.xJust = QStringLiteral("Viagem cancelada pelo contratante");
        QVERIFY(cancelado.EnviarEvento(1));
        QVERIFY(cancelado.Consultar());
        QVERIFY(cancelado.WebServices().Consulta().UltimaResposta().Cancelado);
        QCOMPARE(cancelado.WebServices().Consulta().UltimaResposta().cStat, 101);

        TMDFeEngine aberto;
        preparar(aberto);
        Manifesto& emAberto = adicionar(aberto, 103);
        QVERIFY(aberto.Enviar(1));

        QVERIFY(aberto.ConsultarMDFeNaoEnc(MDFeFixtures::kCnpjEmitente));
        QStringList chaves;
        for (const auto& m : aberto.WebServices().ConsMDFeNaoEnc().UltimaResposta().InfMDFe)
            chaves << m.chMDFe;
        // Checks for the two keys and not for an exact list, since the other tests issue manifests
        // for the same issuer on this simulator.
        QVERIFY(chaves.contains(emAberto.NumID()));
        QVERIFY(!chaves.contains(item.NumID()));
    }

    // The authority authorises, then the connection drops before the answer:
    // the send consults the key and brings the protocol back itself.
    void respostaPerdidaRecuperadaPelaConsulta()
    {
        TMDFeEngine motor;
        preparar(motor);
        Manifesto& item = adicionar(motor, 104);
        // The fault has to be set before Enviar, because it acts on the authorisation request
        // itself.
        QVERIFY(m_amb.sim.Falha("autorizar-e-derrubar"));
        QVERIFY(motor.Enviar(1));
        QVERIFY(item.Confirmado());

        // An explicit query after the recovery must agree with it: the manifest stays confirmed,
        // keeps a protocol number, and its file is a valid processed manifest.
        QVERIFY(motor.Consultar());
        QCOMPARE(motor.WebServices().Consulta().UltimaResposta().cStat, 100);
        QVERIFY(item.Confirmado());
        QVERIFY(!item.MDFe().procMDFe.nProt.isEmpty());
        validaArquivo(item.NomeArq(), QStringLiteral("procMDFe_v3.00.xsd"));
    }
};

// Starts the tests with a QCoreApplication, which the networking needs, and without a GUI.
QTEST_GUILESS_MAIN(TstMDFeSim)
#include "tst_mdfesim.moc"
