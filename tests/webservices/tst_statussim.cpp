// The status services over real HTTPS against sefaz-sim: the engine's
// transport with a client certificate, the server check, the failure paths
// the simulator injects, and obrantel-cli status.

#include "tests/assinatura/certificadosteste.h"
#include "tests/support/bancoteste.h"
#include "tests/support/ambientesim.h"
#include "tests/support/pastasteste.h"

#include "engine/cte/cteengine.h"
#include "engine/cte/ctewebservices.h"
#include "engine/common/engineerror.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// One simulator, started in initTestCase, serves all the tests, while each test that needs an
// engine builds its own and points it at the simulator with preparar. A failure is armed with
// Falha just before the call it should hit; since the simulator is shared, one left unused would
// reach the request of a later test.
class TstStatusSim : public QObject
{
    Q_OBJECT

    AmbienteSim m_amb;

    // A CT-e engine in SP homologation pointed at the simulator.
    void preparar(TCTeEngine& motor, const QString& pfx)
    {
        // Must be a reference, or the setters below would change a copy. This c is the engine's
        // configuration; m_amb.c holds the test certificates.
        auto& c = motor.Configuracoes();
        c.Geral().setSSLLib(libWinCrypt);
        c.Geral().setVersaoDF(ve300);
        c.Geral().setSalvar(false);
        c.Arquivos().setIniServicos(m_amb.sim.Arquivo(QStringLiteral("CTeServicos.ini")));
        c.Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasCTe"));
        c.WebServices().setUF(QStringLiteral("SP"));
        // The simulator's certificate is checked against this CA. servidorNaoConfiavel clears it
        // to make the same request fail.
        c.WebServices().setArquivoCA(m_amb.sim.caServidor());
        c.WebServices().setTimeOut(5000);
        c.Certificados().setArquivoPFX(pfx);
        c.Certificados().setSenha(m_amb.c.senha);
    }

    // Returns the message of the EngineError, or an empty string when the query succeeds, so the
    // callers' checks on the start of the text also fail if nothing was thrown.
    static QString erroDe(TCTeEngine& motor)
    {
        try {
            motor.WebServices().StatusServico().Executar();
        } catch (const EngineError& e) {
            return e.mensagem();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(m_amb.Iniciar(erro), qPrintable(erro));
    }

    void statusComCertificadoDoCliente()
    {
        TCTeEngine motor;
        preparar(motor, m_amb.c.a1);
        // An answer with 107 gives ok true; codigoEscolhidoPeloSimulador shows the same path with
        // 108, where ok is false and nothing is thrown.
        const RespostaStatusServico status = motor.WebServices().StatusServico().Executar();
        QVERIFY2(status.ok, qPrintable(status.Msg));
        QCOMPARE(status.cStat, 107);
        QCOMPARE(status.tpAmb, 2);
        QCOMPARE(status.cUF, 35);
        QVERIFY(status.dhRecbto.isValid());
        QVERIFY(status.troca.URL.startsWith(m_amb.sim.base()));
        // The simulator saw the company's certificate.
        QVERIFY(lerArquivo(m_amb.sim.Arquivo(QStringLiteral("requisicoes.log"))).contains(QLatin1String("EMPRESA TESTE")));
    }

    void certificadoDoClienteRecusado_data()
    {
        QTest::addColumn<bool>("semCertificado");
        QTest::newRow("sem certificado") << true;
        QTest::newRow("de outra autoridade") << false;
    }

    // Both rows must end in a transport error and not in an answer with a status code. If a
    // request went through, erro would stay empty and the last check would fail.
    void certificadoDoClienteRecusado()
    {
        QFETCH(bool, semCertificado);
        QString erro;
        if (semCertificado) {
            // The engine's services always present the certificate; the
            // provider alone can go without one.
            TDFeSSL ssl;
            // The server's CA is still given, so the missing client certificate is the only thing
            // left to make the connection fail.
            ssl.setArquivoCA(m_amb.sim.caServidor());
            ssl.setUseCertificateHTTP(false);
            try {
                // The full address is written out because the provider is used directly, without
                // the engine and its service table.
                ssl.Enviar(QStringLiteral("<a/>"), m_amb.sim.base() + QStringLiteral("/ws/cte/3.00/CTeStatusServico/H/SP"),
                           true, {}, {}, {});
            } catch (const EngineError& e) {
                erro = e.mensagem();
            }
        } else {
            // A PFX signed by a CA the simulator does not accept.
            TCTeEngine motor;
            // Starts from a setup that works and then replaces only the PFX and its password,
            // which belong together, so the refusal can come only from the certificate.
            preparar(motor, m_amb.c.a1);
            const QString pasta = m_amb.dir.filePath(QStringLiteral("outraca"));
            QVERIFY(QDir().mkpath(pasta));
            const CertificadosTeste outros = GerarCertificadosTeste(pasta);
            QVERIFY2(outros.erro.isEmpty(), qPrintable(outros.erro));
            motor.Configuracoes().Certificados().setArquivoPFX(outros.a1);
            motor.Configuracoes().Certificados().setSenha(outros.senha);
            erro = erroDe(motor);
            // No answer was parsed, so the last response holds cStat 0 and not a code from the
            // authority.
            QCOMPARE(motor.WebServices().StatusServico().UltimaResposta().cStat, 0);
        }
        QVERIFY2(erro.startsWith(QLatin1String("Erro Interno: ")), qPrintable(erro));
    }

    void servidorNaoConfiavel()
    {
        TCTeEngine motor;
        preparar(motor, m_amb.c.a1);
        // Without the CA file the server's certificate cannot be verified. The word "certificate"
        // in the message tells this failure from other transport errors.
        motor.Configuracoes().WebServices().setArquivoCA({});
        const QString erro = erroDe(motor);
        QVERIFY2(erro.startsWith(QLatin1String("Erro Interno: ")) && erro.contains(QLatin1String("certificate")),
                 qPrintable(erro));

        // The relaxing switch accepts it, and says so in the log.
        QStringList log;
        motor.OnGerarLog = [&log](const QString& m, bool&) { log << m; };
        motor.Configuracoes().WebServices().setAceitarQualquerCertificadoServidor(true);
        QVERIFY(motor.WebServices().StatusServico().Executar().ok);
        QVERIFY(!log.filter(QStringLiteral("AceitarQualquerCertificadoServidor")).isEmpty());
    }

    // The connection itself works, so the internal code is 0 and only the HTTP code tells of the
    // failure. The URL comes from UltimaResposta, which must therefore be filled in even when
    // Executar throws. The body of the answer closes the message, so the SOAP fault reaches the
    // user.
    void http500ComFalhaSoap()
    {
        TCTeEngine motor;
        preparar(motor, m_amb.c.a1);
        QVERIFY(m_amb.sim.Falha("http500"));
        const QString erro = erroDe(motor);
        QVERIFY2(erro.startsWith(QStringLiteral("Erro Interno: 0\r\nErro HTTP: 500\r\nURL: ")
                                 + motor.WebServices().StatusServico().UltimaResposta().troca.URL),
                 qPrintable(erro));
        QVERIFY2(erro.trimmed().endsWith(QLatin1String("Envelope>")) && erro.contains(QLatin1String("Falha simulada")),
                 qPrintable(erro));
    }

    void tempoEsgotado()
    {
        TCTeEngine motor;
        preparar(motor, m_amb.c.a1);
        // One second against an answer delayed by four: the client gives up well before the
        // simulator replies.
        motor.Configuracoes().WebServices().setTimeOut(1000);
        QVERIFY(m_amb.sim.Falha("atraso 4000"));
        try {
            motor.WebServices().StatusServico().Executar();
            QFAIL("não esgotou o tempo");
        } catch (const EngineTimeOut& e) {
            QCOMPARE(e.mensagem(), QStringLiteral("Connection Time Out"));
        }
        // The exception must not leave the engine marked as busy with the status query.
        QCOMPARE(motor.Status(), stCTeIdle);
    }

    void conexaoDerrubadaERetentada()
    {
        TCTeEngine motor;
        preparar(motor, m_amb.c.a1);
        QVERIFY(m_amb.sim.Falha("derrubar"));
        int falhas = 0;
        motor.OnTransmitError = [&](int, int, const QString&, const QString&, const QString&, bool& retentar, bool&) {
            ++falhas;
            // Asks for a retry after the first error only. If the second attempt failed too,
            // falhas would be 2 and retentar false, so the test cannot loop.
            retentar = falhas == 1;
        };
        QVERIFY(motor.WebServices().StatusServico().Executar().ok);
        // Exactly one error: the armed failure dropped the first request and the retry got
        // through.
        QCOMPARE(falhas, 1);
        QCOMPARE(motor.WebServices().StatusServico().UltimaResposta().cStat, 107);
    }

    void codigoEscolhidoPeloSimulador()
    {
        TCTeEngine motor;
        preparar(motor, m_amb.c.a1);
        // The text after the code becomes the reason in the answer. It arrives as a normal
        // response, so the test reads ok and cStat and expects no exception.
        QVERIFY(m_amb.sim.Falha("cstat 108 Servico Paralisado Momentaneamente (curto prazo)"));
        const RespostaStatusServico status = motor.WebServices().StatusServico().Executar();
        QVERIFY(!status.ok);
        QCOMPARE(status.cStat, 108);
        QVERIFY(status.Msg.startsWith(QLatin1String("Servico Paralisado Momentaneamente")));
    }

    void linhaDeComando_data()
    {
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QString>("tabela");
        QTest::newRow("CT-e") << "cte" << "CTeServicos.ini";
        QTest::newRow("CT-e OS") << "cteos" << "CTeServicos.ini";
        QTest::newRow("MDF-e") << "mdfe" << "MDFeServicos.ini";
    }

    // Runs the built obrantel-cli as a separate process, with the simulator's table and CA passed
    // as options, so it covers argument handling and exit code as well as the query. The output is
    // shown if the exit code is not 0.
    void linhaDeComando()
    {
        QFETCH(QString, modelo);
        QFETCH(QString, tabela);
        QString saida;
        const int codigo = Executar(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"),
                                    {QStringLiteral("status"), QStringLiteral("--modelo"), modelo,
                                     QStringLiteral("--uf"), QStringLiteral("SP"), QStringLiteral("--ambiente"),
                                     QStringLiteral("2"), QStringLiteral("--pfx"), m_amb.c.a1,
                                     QStringLiteral("--senha-arquivo"), m_amb.c.arquivoSenha, QStringLiteral("--servicos"),
                                     m_amb.sim.Arquivo(tabela), QStringLiteral("--ca"), m_amb.sim.caServidor()},
                                    &saida);
        QVERIFY2(codigo == 0, qPrintable(saida));
        // The line break is part of the match, so a longer number that begins with 107 would not
        // pass.
        QVERIFY2(saida.contains(QLatin1String("cStat: 107\n")), qPrintable(saida));
    }
};

QTEST_GUILESS_MAIN(TstStatusSim)
#include "tst_statussim.moc"
