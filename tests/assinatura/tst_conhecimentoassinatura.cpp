// Signing and validating CT-e documents through the engine's document list:
// CNPJ check, signature read back into the model, two-step validation.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/pastasteste.h"

#include "engine/common/certificado.h"
#include "engine/cte/conhecimentos.h"
#include "engine/cte/cteengine.h"
#include "engine/common/engineerror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Signs CT-e and CT-e OS fixtures through a fresh engine in each test, then checks what signing
// leaves in the XML, in the model and on disk. The certificates and the service table are created
// once in initTestCase, and preparar points an engine at both, so it has to run before Assinar or
// Validar. A fixture is then assigned into an item of the engine's document list, and Assinar
// generates the XML, signs it and, if configured, saves it. Rejections arrive as EngineError,
// which the tests catch and compare by text.
class TstConhecimentoAssinatura : public QObject
{
    Q_OBJECT

private:
    // Holds the service table and the XML files the tests write, and is also the folder handed to
    // the certificate generator. It is removed with the test object, so m_tabela points to a file
    // that lives just as long.
    QTemporaryDir m_dir;
    CertificadosTeste m_c;

    QString m_tabela; // service table with the QR-code addresses of the tests

    // Needs m_c and m_tabela, which initTestCase fills. Saving is switched off here so that
    // signing leaves no file behind; salvarAoAssinar switches it back on after this call, and the
    // reverse order would lose its setting.
    void preparar(TCTeEngine& motor, const QString& pfx, bool exibirErroSchema = true)
    {
        motor.Configuracoes().Arquivos().setIniServicos(m_tabela);
        motor.Configuracoes().Geral().setSSLLib(libWinCrypt);
        motor.SSL().setSenha(m_c.senha);
        motor.SSL().setArquivoPFX(pfx);
        motor.Configuracoes().Arquivos().setSalvar(false);
        motor.Configuracoes().Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasCTe"));
        motor.Configuracoes().Geral().setExibirErroSchema(exibirErroSchema);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = GerarCertificadosTeste(m_dir.path());
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        // The documents of the fixtures are issued in SP and PR, homologation.
        m_tabela = m_dir.filePath(QStringLiteral("CTeServicos.ini"));
        QFile tabela(m_tabela);
        QVERIFY(tabela.open(QIODevice::WriteOnly));
        // Only CTe_SP_H carries an address; the other sections point to it through Usar.
        // CTeOS_PR_H takes two hops, first to CTe_PR_H and from there to CTe_SP_H, so the table
        // also holds a chained reference.
        tabela.write("[CTe_SP_H]\nURL-QRCode=https://qr.exemplo.gov.br/cte/qrCode\n"
                     "[CTeOS_SP_H]\nUsar=CTe_SP_H\n[CTe_PR_H]\nUsar=CTe_SP_H\n[CTeOS_PR_H]\nUsar=CTe_PR_H\n");
    }

    void assinarEValidar_data()
    {
        QTest::addColumn<bool>("os");
        QTest::newRow("CT-e") << false;
        QTest::newRow("CT-e OS") << true;
    }

    void assinarEValidar()
    {
        QFETCH(bool, os);
        TCTeEngine motor;
        preparar(motor, m_c.a1);
        Conhecimento& item = motor.Conhecimentos().Add();
        item.CTe() = os ? CTeFixtures::CTeOSCompleto(ve300) : CTeFixtures::CTeCompleto(ve300);
        item.Assinar();

        QVERIFY(!item.XMLAssinado().isEmpty());
        QCOMPARE(item.XMLOriginal(), item.XMLAssinado());
        const TSignature& s = item.CTe().signature;
        // The reference inside the signature is a same-document one: '#' followed by the Id of
        // infCte. If Id changed after signing, the signature would no longer point to the element
        // it covers.
        QCOMPARE(s.URI, u'#' + item.CTe().infCTe.Id);
        QCOMPARE(s.X509Certificate, motor.SSL().DadosCertificado().DER64base);
        QVERIFY(item.XMLAssinado().contains(s.DigestValue));

        // The QR-code supplement is written after signing, outside infCte.
        const QString qrCode = QStringLiteral("https://qr.exemplo.gov.br/cte/qrCode?chCTe=") + item.NumID()
            + QStringLiteral("&tpAmb=2");
        QCOMPARE(item.CTe().infCTeSupl.qrCodCTe, qrCode);
        QVERIFY(item.XMLAssinado().contains(QStringLiteral("<infCTeSupl><qrCodCTe><![CDATA[") + qrCode));

        QVERIFY(item.VerificarAssinatura());
        QString erros;
        // The list-level check goes over the documents and hands its reasons back in erros, which
        // is printed if the check fails.
        QVERIFY2(motor.Conhecimentos().VerificarAssinatura(erros), qPrintable(erros));
        item.Validar();
        QCOMPARE(item.ErroValidacao(), QString());

        // Written again from the model, the signature stays valid and the
        // digest stays the same: it covers infCte only.
        const QString digest = s.DigestValue;
        // s is a reference into the item's model, so the digest had to be copied before this call.
        // Comparing s.DigestValue with the model afterwards would compare the field with itself.
        item.GerarXML();
        QVERIFY(item.VerificarAssinatura());
        QCOMPARE(item.CTe().signature.DigestValue, digest);

        // The row's flag becomes part of the name, giving cte-0.xml for CT-e and cte-1.xml for
        // CT-e OS, so the rows do not overwrite each other's file.
        const QString arquivo = m_dir.filePath(QStringLiteral("cte-%1.xml").arg(os));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(item.XMLAssinado().toUtf8());
        // Closing flushes the buffered text to disk; the external program started next could
        // otherwise read a truncated document.
        f.close();
        QString saida;
        // An independent verifier has to accept the signature too. Without a DTD, xmlsec1 cannot
        // know that Id is an identifier, so --id-attr names the attribute and its element;
        // otherwise the '#' reference would not resolve. The test CA is passed as the trust anchor
        // for the signer's certificate.
        QCOMPARE(Executar(QStringLiteral("xmlsec1"),
                          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_c.caPem,
                           QStringLiteral("--id-attr:Id"), QStringLiteral("infCte"), arquivo},
                          &saida),
                 0);
    }

    void qrCodeEmContingenciaLevaAssinaturaDaChave()
    {
        TCTeEngine motor;
        preparar(motor, m_c.a1);
        TCTe cte = CTeFixtures::CTeCompleto(ve300);
        cte.ide.tpEmis = teDPEC;
        // No XML is generated in this test, so the Id is set by hand and the key expected in the
        // address is known beforehand.
        cte.infCTe.Id = QStringLiteral("CTe") + CTeFixtures::kChaveCTe1;
        const QString url = motor.GetURLQRCode(cte);
        const QString inicio = QStringLiteral("https://qr.exemplo.gov.br/cte/qrCode?chCTe=") + CTeFixtures::kChaveCTe1
            + QStringLiteral("&tpAmb=2&sign=");
        QVERIFY2(url.startsWith(inicio), qPrintable(url));
        // Everything after "sign=" is taken as the signature, so it must be the last parameter.
        // fromBase64 skips invalid characters by default, which means a mangled value shows up in
        // the RSA check below and not here.
        const QByteArray assinatura = QByteArray::fromBase64(url.mid(inicio.size()).toLatin1());
        QVERIFY(VerificarAssinaturaRSA(QByteArray::fromBase64(motor.SSL().DadosCertificado().DER64base.toLatin1()),
                                       CTeFixtures::kChaveCTe1.toLatin1(), assinatura, dgstSHA1));
    }

    void salvarAoAssinar_data()
    {
        QTest::addColumn<bool>("salvar");
        QTest::addColumn<bool>("apenasProcessados");
        QTest::addColumn<bool>("gravado");
        QTest::newRow("salvar") << true << false << true;
        QTest::newRow("apenas processados") << true << true << false;
        QTest::newRow("não salvar") << false << false << false;
    }

    void salvarAoAssinar()
    {
        QFETCH(bool, salvar);
        QFETCH(bool, apenasProcessados);
        QFETCH(bool, gravado);
        TCTeEngine motor;
        preparar(motor, m_c.a1);
        motor.Configuracoes().Arquivos().setSalvar(salvar);
        motor.Configuracoes().Arquivos().setSalvarApenasCTeProcessados(apenasProcessados);
        Conhecimento& item = motor.Conhecimentos().Add();
        item.CTe() = CTeFixtures::CTeCompleto(ve300);
        // Generating renames NomeArq after the new key, in the same folder.
        const QString pasta = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        // Each row gets a folder named after its tag, so a file saved by one row cannot satisfy or
        // spoil the existence check of another.
        QVERIFY(QDir().mkpath(pasta));
        item.setNomeArq(pasta + QStringLiteral("/provisorio.xml"));
        item.Assinar();
        const QString nome = item.NomeArq();
        // The name changes even in the rows that write nothing: provisorio.xml becomes the
        // document's key plus "-cte.xml" whether or not the file is saved.
        QCOMPARE(nome, pasta + u'/' + item.NumID() + QStringLiteral("-cte.xml"));
        QCOMPARE(QFile::exists(nome), gravado);
        if (gravado) {
            QFile f(nome);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(f.readAll()), item.XMLAssinado());
        }
    }

    void cnpj_data()
    {
        QTest::addColumn<QString>("pfx");
        QTest::addColumn<QString>("cnpjEmitente");
        QTest::addColumn<QString>("erro");
        // The first eight digits of a CNPJ are the company root and the next four the branch.
        // 11222333000262 is branch 0002 of root 11222333, and signing must accept a branch that
        // shares the certificate's root.
        QTest::newRow("filial da mesma raiz") << m_c.a1 << "11222333000262" << "";
        QTest::newRow("outra raiz") << m_c.outraRaiz << CTeFixtures::kCnpjEmitente
                                    << "O CNPJ do Documento é diferente do CNPJ do Certificado Digital";
    }

    void cnpj()
    {
        QFETCH(QString, pfx);
        QFETCH(QString, cnpjEmitente);
        QFETCH(QString, erro);
        TCTeEngine motor;
        preparar(motor, pfx);
        Conhecimento& item = motor.Conhecimentos().Add();
        item.CTe() = CTeFixtures::CTeCompleto(ve300);
        item.CTe().emit_.CNPJ = cnpjEmitente;
        // Both outcomes are checked against erro. A signature where a refusal was expected fails
        // in the try block, and an unexpected refusal fails in the handler because its message
        // differs from erro.
        try {
            item.Assinar();
            QVERIFY2(erro.isEmpty(), "assinou quando devia recusar");
            QVERIFY(item.VerificarAssinatura());
        } catch (const EngineError& e) {
            QCOMPARE(e.mensagem(), erro);
            QVERIFY(item.XMLAssinado().isEmpty());
        }
    }

    void validacaoRecusada_data()
    {
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("para");
        QTest::addColumn<bool>("exibirErroSchema");
        QTest::addColumn<QString>("curto");
        QTest::addColumn<QString>("detalhe");

        // This document is unsigned as well, yet the error expected is the modal one. That fixes
        // the order of the two steps: the modal is validated before the document schema, which
        // would complain about the signature.
        QTest::newRow("modal, erro completo")
            << "<RNTRC>" << "<RNTRC>X" << true << "Falha na validação do Modal do Conhecimento: "
            << " --> 1839 - Element '{http://www.portalfiscal.inf.br/cte}RNTRC'";
        // Not signed: the document schema requires the signature.
        QTest::newRow("documento sem assinatura, erro curto")
            << "" << "" << false << "Falha na validação dos dados do Conhecimento: "
            << " --> 1871 - Element '{http://www.portalfiscal.inf.br/cte}CTe': Missing child element(s). Expected "
               "is one of ( {http://www.portalfiscal.inf.br/cte}infCTeSupl, {http://www.w3.org/2000/09/xmldsig#}"
               "Signature ).";
    }

    void validacaoRecusada()
    {
        QFETCH(QString, de);
        QFETCH(QString, para);
        QFETCH(bool, exibirErroSchema);
        QFETCH(QString, curto);
        QFETCH(QString, detalhe);

        TCTeEngine motor;
        preparar(motor, m_c.a1, exibirErroSchema);
        Conhecimento& item = motor.Conhecimentos().Add();
        item.CTe() = CTeFixtures::CTeCompleto(ve300);
        item.GerarXML();
        QString xml = item.XMLOriginal();
        if (!de.isEmpty()) {
            // A replacement that matched nothing would leave the modal valid, and the row would
            // then fail for a different reason than the one it describes.
            QVERIFY(xml.contains(de));
            xml.replace(de, para);
        }
        item.setXMLOriginal(xml);
        try {
            item.Validar();
            QFAIL("validou um documento inválido");
        } catch (const EngineError& e) {
            const QString esperado = curto + QString::number(item.CTe().ide.nCT) + u'\n' + item.Alertas();
            QCOMPARE(item.ErroValidacao(), esperado);
            // Only the start is compared, because the library's text goes on after the part given
            // in the row.
            QVERIFY2(item.ErroValidacaoCompleto().startsWith(esperado + u'\n' + detalhe),
                     qPrintable(item.ErroValidacaoCompleto()));
            // The setting decides which text the exception carries, while the item keeps both the
            // short and the complete one.
            QCOMPARE(e.mensagem(), exibirErroSchema ? item.ErroValidacaoCompleto() : item.ErroValidacao());
        }
    }
};

QTEST_GUILESS_MAIN(TstConhecimentoAssinatura)
#include "tst_conhecimentoassinatura.moc"
