// A CT-e issued end to end against sefaz-sim: the lot is signed, validated,
// sent and authorised, then cancelled by an event and queried.

#include "certificadosteste.h"
#include "ctefixtures.h"
#include "simuladorsefaz.h"

#include "cteengine.h"
#include "ctewebservices.h"
#include "engineerror.h"
#include "eventocte.h"
#include "validacaoschema.h"

#include <QTemporaryDir>
#include <QtTest>

class TstCTeSim : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    SimuladorSefaz m_sim;

    void preparar(TCTeEngine& motor)
    {
        auto& c = motor.Configuracoes();
        c.Geral().setSSLLib(libWinCrypt);
        c.Geral().setVersaoDF(ve300);
        c.Geral().setSalvar(false);
        c.Arquivos().setIniServicos(m_sim.Arquivo(QStringLiteral("CTeServicos.ini")));
        c.Arquivos().setPathSchemas(QStringLiteral(OBRANTEL_SCHEMAS_DIR "/SchemasCTe"));
        c.Arquivos().setPathSalvar(m_dir.filePath(QStringLiteral("docs")));
        c.WebServices().setUF(QStringLiteral("SP"));
        c.WebServices().setArquivoCA(m_sim.caServidor());
        c.WebServices().setIntervaloTentativas(0);
        c.Certificados().setArquivoPFX(m_c.a1);
        c.Certificados().setSenha(m_c.senha);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = GerarCertificadosTeste(m_dir.path());
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        QString erro;
        QVERIFY2(m_sim.Iniciar(m_dir.filePath(QStringLiteral("sim")), m_c.caPem, erro), qPrintable(erro));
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
        QCOMPARE(item.CTe().procCTe.digVal, item.CTe().signature.DigestValue);
        QVERIFY(QFile::exists(item.NomeArq()));

        TInfEvento& cancelamento = motor.EventoCTe().Evento.New().InfEvento;
        cancelamento.tpEvento = teCancelamento;
        cancelamento.dhEvento = QDateTime::currentDateTime();
        cancelamento.detEvento.xJust = QStringLiteral("Emitido com dados errados do tomador");
        QVERIFY(motor.EnviarEvento(1));
        QCOMPARE(motor.WebServices().EnvEvento().cStat, 135);

        QVERIFY(motor.Consultar());
        auto& consulta = motor.WebServices().Consulta();
        QCOMPARE(consulta.cStat, 101);
        QCOMPARE(consulta.Protocolo, motor.EventoCTe().Evento.Items(0).RetInfEvento.nProt);
    }

    void emitirCTeOSSincrono()
    {
        TCTeEngine motor;
        preparar(motor);
        motor.Configuracoes().Geral().setModeloDF(moCTeOS);
        motor.Configuracoes().WebServices().setUF(QStringLiteral("PR")); // the CT-e OS is issued in PR
        Conhecimento& item = motor.Conhecimentos().Add();
        item.CTe() = CTeFixtures::CTeOSCompleto(ve300);
        QVERIFY(motor.Enviar(1, false, false));
        QVERIFY2(item.Confirmado(), qPrintable(item.Msg()));
        QCOMPARE(motor.WebServices().Enviar().Protocolo, item.CTe().procCTe.nProt);
        QVERIFY(item.XMLOriginal().contains(QLatin1String("<cteOSProc versao=\"3.00\"")));
        QString erro;
        QVERIFY2(ValidacaoSchema::Validar(item.XMLOriginal(),
                                          QStringLiteral(OBRANTEL_SCHEMAS_DIR "/SchemasCTe/procCTeOS_v3.00.xsd"), erro),
                 qPrintable(erro));
    }
};

QTEST_GUILESS_MAIN(TstCTeSim)
#include "tst_ctesim.moc"
