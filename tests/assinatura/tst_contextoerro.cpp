// A failure says where it happened (stage), on which document, and what the
// underlying library (OpenSSL, libxml2, libcurl) gave as the reason; a failure
// the log handler takes stays reachable as the engine's last error.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/pastasteste.h"

#include "engine/common/engineerror.h"
#include "engine/cte/conhecimentos.h"
#include "engine/cte/cteengine.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// Provokes one failure per row and checks that the resulting EngineError names the stage, the
// document and the underlying reason. falhar prepares an item, breaks one ingredient (certificate,
// password, XML or connection) and runs the step that trips over it. The error reaches contexto by
// one of two paths: thrown to the caller, or, when the log handler marks it as handled, read back
// from UltimoErro. contexto then applies the same checks to both.
class TstContextoErro : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    CertificadosTeste m_c;

    void preparar(TCTeEngine& motor, const QString& pfx)
    {
        motor.Configuracoes().Geral().setSSLLib(libWinCrypt);
        motor.SSL().setSenha(m_c.senha);
        motor.SSL().setArquivoPFX(pfx);
        motor.Configuracoes().Arquivos().setSalvar(false);
        motor.Configuracoes().Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasCTe"));
    }

    // A loopback port nobody listens on: taken, then released.
    static quint16 portaFechada()
    {
        QTcpServer s;
        // listen without a port lets the system choose a free one. The 0 returned on failure is
        // not a port that can be connected to either.
        if (!s.listen(QHostAddress::LocalHost))
            return 0;
        // The number has to be read while the server is listening; after close, serverPort returns
        // 0.
        const quint16 porta = s.serverPort();
        s.close();
        return porta;
    }

    // Runs the failing step of `caso`; the error it raised, or none.
    std::optional<EngineError> falhar(const QString& caso, TCTeEngine& motor, QString& documento)
    {
        Conhecimento& item = motor.Conhecimentos().Add();
        item.CTe() = CTeFixtures::CTeCompleto(ve300);
        // Built first, so the document has its key when the step fails.
        item.GerarXML();
        try {
            if (caso == QLatin1String("assinatura")) {
                preparar(motor, m_c.corrompido);
                item.Assinar();
            } else if (caso == QLatin1String("senha")) {
                preparar(motor, m_c.a1);
                // Replaces the correct password that preparar has just set, so the order of these
                // two calls matters. The PFX itself is intact, which leaves the password as the
                // sole cause.
                motor.SSL().setSenha(QStringLiteral("errada"));
                item.Assinar();
            } else if (caso == QLatin1String("schema")) {
                preparar(motor, m_c.a1);
                QString xml = item.XMLOriginal();
                // The X makes the content of RNTRC break its schema type while the XML stays well
                // formed, so the failure comes from validation and not from parsing.
                item.setXMLOriginal(xml.replace(QStringLiteral("<RNTRC>"), QStringLiteral("<RNTRC>X")));
                item.Validar();
            } else {
                preparar(motor, m_c.a1);
                motor.SSL().setTimeOut(5000);
                const QString url = QStringLiteral("https://127.0.0.1:%1/ws").arg(portaFechada());
                // Goes straight to the SSL layer, bypassing the document list. The error therefore
                // carries no document key, although the item above has one.
                motor.SSL().Enviar(QStringLiteral("<env/>"), url, true, {}, {}, {});
            }
        } catch (const EngineError& e) {
            documento = item.NumID();
            return e;
        }
        documento = item.NumID();
        // Reached when nothing was thrown. If the handler took the failure, the engine still holds
        // it; if there was no failure at all, the result is empty and contexto reports that.
        return motor.UltimoErro();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = GerarCertificadosTeste(m_dir.path());
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
    }

    void contexto_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("tratado");
        QTest::addColumn<int>("etapa");
        QTest::addColumn<bool>("temDocumento");
        QTest::addColumn<QString>("mensagem");

        const int certificado = static_cast<int>(EtapaErro::Certificado);
        QTest::newRow("PFX corrompido") << "assinatura" << false << certificado << true
                                        << "Arquivo PFX inválido ou corrompido";
        QTest::newRow("senha errada") << "senha" << false << certificado << true
                                      << "Senha do Certificado Digital inválida";
        QTest::newRow("PFX corrompido, erro tratado pelo log")
            << "assinatura" << true << certificado << true << "Arquivo PFX inválido ou corrompido";
        QTest::newRow("schema") << "schema" << false << static_cast<int>(EtapaErro::Validacao) << true << "";
        QTest::newRow("schema, erro tratado pelo log")
            << "schema" << true << static_cast<int>(EtapaErro::Validacao) << true << "";
        // temDocumento is false because the request is not tied to an item, so contexto expects an
        // empty document and skips the comparison with UltimoErro.
        QTest::newRow("conexão recusada") << "envio" << false << static_cast<int>(EtapaErro::Envio) << false << "";
    }

    void contexto()
    {
        QFETCH(QString, caso);
        QFETCH(bool, tratado);
        QFETCH(int, etapa);
        QFETCH(bool, temDocumento);
        QFETCH(QString, mensagem);

        TCTeEngine motor;
        QStringList log;
        if (tratado)
            motor.OnGerarLog = [&log](const QString& m, bool& t) {
                log << m;
                t = true;
            };
        QString documento;
        const std::optional<EngineError> erro = falhar(caso, motor, documento);
        QVERIFY2(erro, "a falha não chegou ao chamador");
        if (tratado) {
            // A handled failure must be logged exactly once, with the "ERRO: " prefix before the
            // same message that the error object carries.
            QCOMPARE(log.size(), 1);
            QCOMPARE(log.first(), QStringLiteral("ERRO: ") + erro->mensagem());
        }
        // The document lists go through the engine's error path, which keeps it.
        if (temDocumento) {
            QVERIFY(motor.UltimoErro());
            QCOMPARE(motor.UltimoErro()->detalhes(), erro->detalhes());
        }
        // An empty mensagem skips the text comparison; stage, document and reason are still
        // checked for such rows.
        if (!mensagem.isEmpty())
            QCOMPARE(erro->mensagem(), mensagem);
        QCOMPARE(static_cast<int>(erro->etapa()), etapa);
        if (temDocumento) {
            // The access key has 44 digits. Checking the size first keeps two empty strings from
            // passing as a match on the next line.
            QCOMPARE(documento.size(), 44);
            QCOMPARE(erro->documento(), documento);
        } else {
            QVERIFY(erro->documento().isEmpty());
        }
        // The reason is library text that can vary between versions, so it is required to be
        // present but its wording is not fixed.
        QVERIFY2(!erro->motivo().isEmpty(), qPrintable(erro->mensagem()));
        // The details join what the user reads under "Leia mais".
        QVERIFY(erro->detalhes().contains(EngineError::NomeEtapa(erro->etapa())));
        QVERIFY(erro->detalhes().contains(erro->motivo()));
        qInfo().noquote() << erro->detalhes();
    }
};

QTEST_GUILESS_MAIN(TstContextoErro)
#include "tst_contextoerro.moc"
