// obrantel-cli assinar / verificar / validar / certificado, run as a process.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/pastasteste.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstCliAssinatura : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    QString m_cte;      // unsigned CT-e with its QR code
    QString m_evento;   // unsigned cancellation event

    QString caminho(const QString& nome) const { return m_dir.filePath(nome); }

    static bool gravar(const QString& arquivo, const QString& texto)
    {
        QFile f(arquivo);
        return f.open(QIODevice::WriteOnly) && f.write(texto.toUtf8()) >= 0;
    }

    static QString ler(const QString& arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    int cli(const QStringList& args, QString* saida = nullptr, bool comSenha = true)
    {
        QStringList ambiente;
        if (comSenha)
            ambiente << QStringLiteral("OBRANTEL_SENHA_PFX=") + m_c.senha;
        else
            ambiente << QStringLiteral("OBRANTEL_SENHA_PFX=");
        return Executar(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"), args, saida, ambiente);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = GerarCertificadosTeste(m_dir.path());
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        TCTe cte = CTeFixtures::CTeCompleto(ve300);
        TCTeXmlWriter(cte, CTeFixtures::Opcoes(ve300)).GerarXml();
        CTeFixtures::SimularAssinatura(cte);
        cte.signature = TSignature();
        TCTeXmlWriter w(cte, CTeFixtures::Opcoes(ve300));
        w.GerarXml();
        m_cte = w.Xml();
        QVERIFY(!m_cte.contains(QLatin1String("<Signature")));
        QVERIFY(gravar(caminho(QStringLiteral("cte.xml")), m_cte));
        m_evento = QStringLiteral(
            "<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><infEvento Id=\"ID11011135241211"
            "22233300018157001000000100100000010901\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
            "<chCTe>35241211222333000181570010000001001000000109</chCTe><dhEvento>2024-12-10T10:00:00-03:00"
            "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\">"
            "<evCancCTe><descEvento>Cancelamento</descEvento><nProt>135240000000001</nProt><xJust>Erro na "
            "digitacao do documento</xJust></evCancCTe></detEvento></infEvento></eventoCTe>");
        QVERIFY(gravar(caminho(QStringLiteral("evento.xml")), m_evento));
    }

    void assinarVerificarValidar_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("assinado");
        QTest::newRow("CT-e") << "cte.xml" << "infCte";
        QTest::newRow("evento") << "evento.xml" << "infEvento";
    }

    void assinarVerificarValidar()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, assinado);
        const QString saidaXml = caminho(QStringLiteral("assinado-") + entrada);
        QString saida;
        QCOMPARE(cli({QStringLiteral("assinar"), QStringLiteral("--pfx"), m_c.a1, caminho(entrada),
                      QStringLiteral("-o"), saidaXml},
                     &saida),
                 0);
        QCOMPARE(Executar(QStringLiteral("xmlsec1"),
                          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_c.caPem,
                           QStringLiteral("--id-attr:Id"), assinado, saidaXml},
                          &saida),
                 0);
        QCOMPARE(cli({QStringLiteral("verificar"), saidaXml}, &saida), 0);
        QCOMPARE(saida, QStringLiteral("Assinatura válida\n"));
        QCOMPARE(cli({QStringLiteral("validar"), QStringLiteral("--schemas"), PastasTeste::Schemas(),
                      saidaXml},
                     &saida),
                 0);
        QCOMPARE(saida, QStringLiteral("XML válido\n"));

        // One byte changed inside the signed element: both checks refuse.
        QString alterado = ler(saidaXml);
        alterado.replace(QLatin1String("<tpAmb>2</tpAmb>"), QLatin1String("<tpAmb>1</tpAmb>"));
        const QString arquivoAlterado = caminho(QStringLiteral("alterado-") + entrada);
        QVERIFY(gravar(arquivoAlterado, alterado));
        QCOMPARE(cli({QStringLiteral("verificar"), arquivoAlterado}, &saida), 1);
        QCOMPARE(saida, QStringLiteral("DigestValue não confere com o conteúdo de %1\n").arg(assinado));
        QCOMPARE(Executar(QStringLiteral("xmlsec1"),
                          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_c.caPem,
                           QStringLiteral("--id-attr:Id"), assinado, arquivoAlterado}),
                 1);

        // Signing the signed file again replaces the signature.
        QCOMPARE(cli({QStringLiteral("assinar"), QStringLiteral("--pfx"), m_c.a1, saidaXml}, &saida), 0);
        QCOMPARE(saida.count(QLatin1String("<Signature ")), 1);
    }

    // No --schemas: the package beside the program, chosen by namespace and
    // version (the file in the message shows which one checked it).
    void validarSemPastaDeSchemas_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");

        const auto cte = [](TVersaoCTe versao) {
            TCTe c = CTeFixtures::CTeCompleto(versao);
            TCTeXmlWriter(c, CTeFixtures::Opcoes(versao)).GerarXml();
            CTeFixtures::SimularAssinatura(c);
            TCTeXmlWriter w(c, CTeFixtures::Opcoes(versao));
            w.GerarXml();
            return w.Xml();
        };
        TMDFe m = MDFeFixtures::MDFeCompleto();
        const QString mdfe = MDFeFixtures::GerarAssinado(m, MDFeFixtures::Opcoes());
        const auto semNumero = [](QString xml, const QString& campo) {
            return xml.remove(QRegularExpression(QStringLiteral("<%1>[0-9]+</%1>").arg(campo)));
        };
        QTest::newRow("CT-e 3.00") << cte(ve300) << 0 << "XML válido";
        QTest::newRow("CT-e 4.00") << cte(ve400) << 0 << "XML válido";
        QTest::newRow("MDF-e") << mdfe << 0 << "XML válido";
        QTest::newRow("CT-e 3.00 sem número") << semNumero(cte(ve300), "nCT") << 1 << "cte_v3.00.xsd:";
        QTest::newRow("CT-e 4.00 sem número") << semNumero(cte(ve400), "nCT") << 1 << "cte_v4.00.xsd:";
        QTest::newRow("MDF-e sem número") << semNumero(mdfe, "nMDF") << 1 << "mdfe_v3.00.xsd:";
    }

    void validarSemPastaDeSchemas()
    {
        QFETCH(QString, xml);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        const QString arquivo = caminho(QStringLiteral("validar.xml"));
        QVERIFY(gravar(arquivo, xml));
        QString saida;
        QCOMPARE(cli({QStringLiteral("validar"), arquivo}, &saida), codigo);
        QVERIFY2(saida.contains(mensagem), qPrintable(saida));
    }

    void recusas_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("comSenha");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");

        const QString cte = caminho(QStringLiteral("cte.xml"));
        QTest::newRow("senha na linha de comando")
            << QStringList{"assinar", "--pfx", m_c.a1, "--senha", "x", cte} << true << 2
            << "A senha não é aceita na linha de comando: use --senha-arquivo ou OBRANTEL_SENHA_PFX.";
        QTest::newRow("senha errada") << QStringList{"assinar", "--pfx", m_c.a1, cte} << false << 1
                                      << "Senha do Certificado Digital inválida";
        QTest::newRow("senha de arquivo") << QStringList{"certificado", "--pfx", m_c.a1, "--senha-arquivo",
                                                         m_c.arquivoSenha}
                                          << false << 0 << "CNPJ: 11222333000181";
        QTest::newRow("raiz não assinável") << QStringList{"assinar", "--pfx", m_c.a1, m_c.caPem} << true << 1
                                            << "Elemento raiz \"\" não é assinável";
        QTest::newRow("sem --pfx") << QStringList{"assinar", cte} << true << 2
                                   << "Informe --pfx ARQ.pfx e um único arquivo XML.";
        QTest::newRow("sem assinatura") << QStringList{"verificar", cte} << true << 1
                                        << "Assinatura do elemento infCte não encontrada";
        QTest::newRow("validar sem assinatura")
            << QStringList{"validar", "--schemas", PastasTeste::Schemas(), cte} << true << 1
            << "cte_v3.00.xsd: --> 1871 - Element '{http://www.portalfiscal.inf.br/cte}CTe': Missing child "
               "element(s).";
        QTest::newRow("certificado") << QStringList{"certificado", "--pfx", m_c.outraRaiz} << true << 0
                                     << "RazaoSocial: OUTRA EMPRESA";
        QTest::newRow("certificado vencido") << QStringList{"certificado", "--pfx", m_c.vencido} << true << 0
                                             << "DataVenc: 2021-01-01T00:00:00Z";
    }

    void recusas()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, comSenha);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        QString saida;
        QCOMPARE(cli(args, &saida, comSenha), codigo);
        QVERIFY2(saida.contains(mensagem), qPrintable(saida));
        QVERIFY(!saida.contains(m_c.senha));
    }
};

QTEST_GUILESS_MAIN(TstCliAssinatura)
#include "tst_cliassinatura.moc"
