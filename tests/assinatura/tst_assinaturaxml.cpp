// Enveloped XML signatures of documents, events and voiding requests. The
// independent check is `xmlsec1 --verify` trusting the test CA.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"

#include "engine/common/assinaturaxml.h"
#include "engine/common/canonicorapido.h"
#include "engine/common/certificado.h"
#include "engine/common/dfessl.h"
#include "engine/common/engineerror.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The default namespace declared on the root also appears on the signed element in its canonical
// form, so it is part of what the digest covers. Inputs written by hand must declare the one of
// their document family.
const QString NsCTe = QStringLiteral("http://www.portalfiscal.inf.br/cte");
const QString NsMDFe = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");
// Exact text, not just a pattern: assinar() expects a document that arrives with a declaration to
// leave starting with this one. The MDF-e row arrives with encoding="utf-8" in lower case and must
// come out as UTF-8.
const QString Decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Takes the document by value, so whatever the writer changes in it stays out of the caller's
// object. GerarXml() has to run before Xml() is read.
QString gerarCTe(TCTe cte, TModeloCTe modelo)
{
    TCTeXmlWriter w(cte, CTeFixtures::Opcoes(ve300, modelo));
    w.GerarXml();
    return w.Xml();
}

// Smallest event that can be signed: `raiz` fills both the opening and the closing tag, `ns` the
// default namespace. It carries no XML declaration, which gives assinar() its inputs without one.
QString evento(const QString& raiz, const QString& ns)
{
    return QStringLiteral("<%1 xmlns=\"%2\" versao=\"3.00\"><infEvento Id=\"ID1101113524121122233300018157001"
                          "000000100100000010901\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><detEvento versaoEvento="
                          "\"3.00\"><evCancCTe><descEvento>Cancelamento</descEvento></evCancCTe></detEvento>"
                          "</infEvento></%1>")
        .arg(raiz, ns);
}

} // namespace

// Signs documents in memory and has each result judged by the library's own verifier, by xmlsec1,
// or by comparing texts. initTestCase() runs first and fills the certificates and the two CT-e
// texts, which the data functions then stream into their rows, so nothing may use them earlier. A
// test builds its own TDFeSSL, has ssl() give it password, PFX and digest, and signs. For xmlsec1
// the text goes through gravar(), which numbers the files it writes in the shared temporary
// folder.
class TstAssinaturaXml : public QObject
{
    Q_OBJECT

private:
    // Holds the certificates as well as the documents written for xmlsec1, and is deleted with
    // this object. The paths in m_c are good only while it lives.
    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    QString m_cte;
    QString m_cteOS;
    // Incremented before use, so the files are doc1.xml, doc2.xml and so on, and one check does
    // not overwrite the input of another.
    int m_seq = 0;

    // Writes the text as UTF-8 and returns the path. The path comes back even when the file could
    // not be opened; the xmlsec1 run on it is then what fails.
    QString gravar(const QString& xml)
    {
        const QString caminho = m_dir.filePath(QStringLiteral("doc%1.xml").arg(++m_seq));
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly))
            f.write(xml.toUtf8());
        return caminho;
    }

    // xmlsec1 verdict on the signature of `elemento`; the output on failure.
    bool xmlsec(const QString& xml, const QString& elemento, QString* saida = nullptr)
    {
        QString texto;
        // There is no DTD to say which attribute is an ID, so --id-attr:Id declares it for
        // `elemento`. Without it xmlsec1 could not resolve a reference such as URI="#CTe3524..."
        // and would refuse a good signature.
        const int r = Executar(QStringLiteral("xmlsec1"),
                               {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_c.caPem,
                                QStringLiteral("--id-attr:Id"), elemento, gravar(xml)},
                               &texto);
        if (saida)
            *saida = texto;
        // Just exit code 0 counts as valid. A program that did not start gives -1 and so reads as
        // a refusal.
        return r == 0;
    }

    // Configures the caller's object and returns that same object, so a call to Assinar can be
    // chained to it. The tests choose the crypto and XML libraries on it beforehand. SHA-1 is the
    // digest unless a row asks for another.
    static TDFeSSL& ssl(TDFeSSL& s, const CertificadosTeste& c, TSSLDgst dgst = dgstSHA1)
    {
        s.setSenha(c.senha);
        s.setArquivoPFX(c.a1);
        s.setSSLDgst(dgst);
        return s;
    }

private slots:
    // When a check fails here Qt Test runs none of the test functions, so the others can take the
    // certificates and texts for granted.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = GerarCertificadosTeste(m_dir.path());
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        m_cte = gerarCTe(CTeFixtures::CTeCompleto(ve300), moCTe);
        m_cteOS = gerarCTe(CTeFixtures::CTeOSCompleto(ve300), moCTeOS);
        QVERIFY(m_cte.contains(QLatin1String("<infCte")));
        QVERIFY(m_cteOS.contains(QLatin1String("<CTeOS")));
    }

    // `documento` names the root that receives the Signature, `assinado` the descendant whose Id
    // the signature refers to. The digest travels as int and is cast back to TSSLDgst in
    // assinar().
    void assinar_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("assinado");
        QTest::addColumn<int>("dgst");

        QTest::newRow("CT-e") << m_cte << "CTe" << "infCte" << int(dgstSHA1);
        QTest::newRow("CT-e SHA-256") << m_cte << "CTe" << "infCte" << int(dgstSHA256);
        QTest::newRow("CT-e SHA-512") << m_cte << "CTe" << "infCte" << int(dgstSHA512);
        QTest::newRow("CT-e OS") << m_cteOS << "CTeOS" << "infCte" << int(dgstSHA1);
        QTest::newRow("evento CT-e") << evento(QStringLiteral("eventoCTe"), NsCTe) << "eventoCTe" << "infEvento"
                                     << int(dgstSHA1);
        QTest::newRow("evento MDF-e sem declaração")
            << evento(QStringLiteral("eventoMDFe"), NsMDFe) << "eventoMDFe" << "infEvento" << int(dgstSHA1);
        // The call to arg() binds tighter than the +, so the namespace is filled into the literal
        // before Decl is put in front.
        QTest::newRow("inutilização")
            << Decl + QStringLiteral("<inutCTe xmlns=\"%1\" versao=\"3.00\"><infInut Id=\"ID35241122233300018157001"
                                     "000000001000000010\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ></infInut>"
                                     "</inutCTe>")
                          .arg(NsCTe)
            << "inutCTe" << "infInut" << int(dgstSHA1);
        // Namespaces and xml:* attributes inherited from above the signature.
        QTest::newRow("prefixo e xml:lang herdados")
            << QStringLiteral("<CTe xmlns=\"%1\" xmlns:x=\"urn:exemplo\" xml:lang=\"pt\"><infCte versao=\"3.00\" "
                              "Id=\"CTe35241211222333000181570010000001001000000109\"><x:a>1</x:a></infCte></CTe>")
                   .arg(NsCTe)
            << "CTe" << "infCte" << int(dgstSHA1);
        // Line breaks sit between the elements and even inside infMDFe. assinar() expects none in
        // the output and a signature that still verifies, so they have to go before the digest is
        // taken, not after.
        QTest::newRow("MDF-e com quebras de linha")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MDFe xmlns=\"%1\">\r\n  <infMDFe "
                              "versao=\"3.00\" Id=\"MDFe35241211222333000181580010000000011000000010\">\r\n    <ide>"
                              "<cUF>35</cUF></ide>\n  </infMDFe>\n</MDFe>\n")
                   .arg(NsMDFe)
            << "MDFe" << "infMDFe" << int(dgstSHA1);
    }

    // Signs one row, asks both verifiers, then checks the shape of the text: one line, one
    // Signature in its place, and a reference to the right Id.
    void assinar()
    {
        QFETCH(QString, xml);
        QFETCH(QString, documento);
        QFETCH(QString, assinado);
        QFETCH(int, dgst);

        TDFeSSL s;
        s.setSSLCryptLib(cryWinCrypt);
        s.setSSLXmlSignLib(xsLibXml2);
        const QString saida = ssl(s, m_c, TSSLDgst(dgst)).Assinar(xml, documento, assinado);

        QString erro;
        QVERIFY2(s.VerificarAssinatura(saida, assinado, erro), qPrintable(erro));
        QString relato;
        QVERIFY2(xmlsec(saida, assinado, &relato), qPrintable(relato));

        QVERIFY(!saida.contains(u'\n') && !saida.contains(u'\r'));
        // A declaration is kept but not invented: the event rows must still begin with their root
        // element.
        const bool comDeclaracao = xml.startsWith(QLatin1String("<?xml"));
        QCOMPARE(saida.startsWith(Decl), comDeclaracao);
        QCOMPARE(saida.count(QLatin1String("<Signature ")), 1);
        // Signature is the last child of the document element.
        QVERIFY(saida.endsWith(QStringLiteral("</Signature></%1>").arg(documento)));
        // [^>]* keeps the match inside the opening tag, and the space before Id stops it from
        // matching the tail of a longer attribute name. Attribute order does not matter: in
        // several rows versao comes first.
        const QString id = QRegularExpression(QStringLiteral("<%1[^>]* Id=\"([^\"]+)\"").arg(assinado))
                               .match(saida)
                               .captured(1);
        QVERIFY(!id.isEmpty());
        QVERIFY(saida.contains(QStringLiteral("<Reference URI=\"#%1\">").arg(id)));
        // The SHA-256 and SHA-512 rows must change the signature algorithm too, not only the
        // digest of the reference.
        QCOMPARE(saida.contains(QLatin1String("xmldsig#rsa-sha1")), dgst == int(dgstSHA1));
    }

    // The plain text of our writers is canonicalised without a parser; the
    // signature must be the very one the general path makes (same digest,
    // same value, same text), and a text of another shape is left to it.
    void canonicoRapidoIgualAoGeral_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("assinado");
        QTest::addColumn<bool>("rapido");
        // Wraps the content in a root with the default namespace. Both values go into one arg()
        // call, so a percent sign in the content would not be taken for a placeholder.
        const auto doc = [](const QString& interior) {
            return QStringLiteral("<CTe xmlns=\"%1\" versao=\"3.00\">%2</CTe>").arg(NsCTe, interior);
        };
        const QString id = QStringLiteral("Id=\"CTe35241211222333000181570010000001001000000109\"");
        QTest::newRow("CT-e") << m_cte << "CTe" << "infCte" << true;
        QTest::newRow("CT-e OS") << m_cteOS << "CTeOS" << "infCte" << true;
        QTest::newRow("evento MDF-e") << evento(QStringLiteral("eventoMDFe"), NsMDFe) << "eventoMDFe" << "infEvento"
                                      << true;
        // Several spellings of the same characters must end up alike: &quot; and &apos; become
        // plain quotes in text, &#233; and &#xE9; both become é, and the bare > becomes &gt;.
        QTest::newRow("entidades e referências")
            << doc(QStringLiteral("<infCte versao=\"3.00\" %1><xObs>a &amp; b &lt; c &gt; d &quot;e&quot; &apos;f&apos; "
                                  "&#233;&#xE9; g > h</xObs></infCte>")
                       .arg(id))
            << "CTe" << "infCte" << true;
        // The canonical form sorts attributes (Id before versao, b before z), uses double quotes,
        // drops the spare blanks inside tags and writes <b/> as <b></b>.
        QTest::newRow("atributos fora de ordem, aspas simples, vazio curto")
            << doc(QStringLiteral("<infCte  versao='3.00' %1 ><a z=\"1\" b='x &amp; &quot;y&quot; > &lt;' /><b/>"
                                  "<c>ção</c ></infCte>")
                       .arg(id))
            << "CTe" << "infCte" << true;
        // In canonical form these stay references, as &#x9; and &#xA; in the attribute and &#xD;
        // in the text. Written out as raw characters they would change on the next parse.
        QTest::newRow("referência de tabulação em atributo")
            << doc(QStringLiteral("<infCte versao=\"3.00\" %1><a v=\"x&#9;y&#10;z\">&#13;</a></infCte>").arg(id))
            << "CTe" << "infCte" << true;
        // The CDATA lies outside infCte, so it need not be converted and does not force the
        // general path.
        QTest::newRow("CDATA depois do elemento assinado")
            << doc(QStringLiteral("<infCte versao=\"3.00\" %1><a>1</a></infCte><infCTeSupl><qrCodCTe><![CDATA["
                                  "https://exemplo/qr?chCTe=1&tpAmb=2]]></qrCodCTe></infCTeSupl>")
                       .arg(id))
            << "CTe" << "infCte" << true;
        // x is declared on the root but used inside infCte, so the canonical infCte has to carry a
        // declaration that its own text lacks.
        QTest::newRow("prefixo herdado: caminho geral")
            << QStringLiteral("<CTe xmlns=\"%1\" xmlns:x=\"urn:exemplo\"><infCte versao=\"3.00\" %2><x:a>1</x:a>"
                              "</infCte></CTe>")
                   .arg(NsCTe, id)
            << "CTe" << "infCte" << false;
        // The xmlns on rodo repeats the one already in force, and the canonical form leaves such a
        // repetition out.
        QTest::newRow("namespace repetido dentro: caminho geral")
            << doc(QStringLiteral("<infCte versao=\"3.00\" %1><infModal><rodo xmlns=\"%2\"><RNTRC>1</RNTRC></rodo>"
                                  "</infModal></infCte>")
                       .arg(id, NsCTe))
            << "CTe" << "infCte" << false;
        // The canonical form has no CDATA sections: this one would have to become x&lt;y.
        QTest::newRow("CDATA e comentário: caminho geral")
            << doc(QStringLiteral("<infCte versao=\"3.00\" %1><a><![CDATA[x<y]]></a><!-- c --></infCte>").arg(id))
            << "CTe" << "infCte" << false;
    }
    void canonicoRapidoIgualAoGeral()
    {
        QFETCH(QString, xml);
        QFETCH(QString, documento);
        QFETCH(QString, assinado);
        QFETCH(bool, rapido);
        QFile pfx(m_c.a1);
        QVERIFY(pfx.open(QIODevice::ReadOnly));
        const auto cert = TCertificado::AbrirPFX(pfx.readAll(), m_c.senha);
        QVERIFY(cert);

        // Canonicalizar is called directly here, so the declaration is taken off first. The calls
        // to AssinaturaXml::Assinar below get the original text.
        QString texto = xml;
        texto.remove(QRegularExpression(QStringLiteral(R"(^\s*<\?xml[^>]*\?>)")));
        // Pins which path a row takes. Without this, a text that fell back to the general path
        // would pass the comparison below by comparing that path with itself.
        QCOMPARE(CanonicoRapido::Canonicalizar(texto, documento, assinado, QStringLiteral("Id")).has_value(), rapido);

        OpcoesAssinatura geral;
        // Turns the fast path off to obtain the reference text. The second call uses the default
        // options and must return the same characters, DigestValue and SignatureValue included.
        geral.CanonicoRapido = false;
        const QString esperado = AssinaturaXml::Assinar(xml, documento, assinado, *cert, geral);
        QCOMPARE(AssinaturaXml::Assinar(xml, documento, assinado, *cert), esperado);
        QString relato;
        QVERIFY2(xmlsec(esperado, assinado, &relato), qPrintable(relato));
    }

    void alteracao_data()
    {
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("para");
        QTest::addColumn<bool>("valida");

        // Byte changed inside infCte, in SignedInfo, in the signature value;
        // and outside the signed element (infCTeSupl), which it does not cover.
        QTest::newRow("dentro de infCte") << "<nCT>" << "<nCT>9" << false;
        QTest::newRow("atributo de infCte") << "versao=\"3.00\"" << "versao=\"3.01\"" << false;
        QTest::newRow("SignedInfo") << "<DigestValue>" << "<DigestValue>A" << false;
        // AAAA is one complete base64 group, so the value still decodes, with three zero bytes in
        // front. The refusal then comes from the signature and not from broken base64.
        QTest::newRow("SignatureValue") << "<SignatureValue>" << "<SignatureValue>AAAA" << false;
        QTest::newRow("fora de infCte") << "<qrCodCTe><![CDATA[" << "<qrCodCTe><![CDATA[x" << true;
    }

    void alteracao()
    {
        QFETCH(QString, de);
        QFETCH(QString, para);
        QFETCH(bool, valida);

        TCTe cte = CTeFixtures::CTeCompleto(ve300);
        CTeFixtures::SimularAssinatura(cte);
        TDFeSSL s;
        s.setSSLCryptLib(cryWinCrypt);
        s.setSSLXmlSignLib(xsLibXml2);
        const QString assinado = ssl(s, m_c).Assinar(gerarCTe(cte, moCTe), QStringLiteral("CTe"),
                                                     QStringLiteral("infCte"));
        // A marker missing from the text would leave nothing to alter, so the row stops here.
        QVERIFY(assinado.contains(de));
        QString alterado = assinado;
        // Only the first occurrence changes. For the first row, <nCT>100 would become <nCT>9100:
        // still well-formed XML, but other content.
        alterado.replace(alterado.indexOf(de), de.size(), para);
        QVERIFY(alterado != assinado);

        QString erro;
        QCOMPARE(s.VerificarAssinatura(alterado, QStringLiteral("infCte"), erro), valida);
        // The message is tied to the verdict: empty when the signature is valid, filled when it is
        // not. xmlsec1 must then reach the same verdict, in both directions.
        QCOMPARE(erro.isEmpty(), valida);
        QCOMPARE(xmlsec(alterado, QStringLiteral("infCte")), valida);
    }

    void reassinar()
    {
        TDFeSSL s;
        s.setSSLCryptLib(cryWinCrypt);
        s.setSSLXmlSignLib(xsLibXml2);
        ssl(s, m_c);
        const QString primeira = s.Assinar(m_cte, QStringLiteral("CTe"), QStringLiteral("infCte"));
        // Another certificate (another key) signs again: the old signature goes.
        TDFeSSL outro;
        outro.setSSLCryptLib(cryWinCrypt);
        outro.setSSLXmlSignLib(xsLibXml2);
        outro.setSenha(m_c.senha);
        // This certificate is out of date, yet signing with it and the check below are expected to
        // work: neither looks at the validity period.
        outro.setArquivoPFX(m_c.vencido);
        const QString segunda = outro.Assinar(primeira, QStringLiteral("CTe"), QStringLiteral("infCte"));
        QCOMPARE(segunda.count(QLatin1String("<Signature ")), 1);
        QVERIFY(segunda.contains(outro.DadosCertificado().DER64base));
        QVERIFY(!segunda.contains(s.DadosCertificado().DER64base));
        QString erro;
        // `s` holds the other key, so passing here means the verifier uses the certificate carried
        // in the text, not its own.
        QVERIFY2(s.VerificarAssinatura(segunda, QStringLiteral("infCte"), erro), qPrintable(erro));
        // Same key again: same text, since RSA PKCS#1 v1.5 is deterministic.
        QCOMPARE(s.Assinar(primeira, QStringLiteral("CTe"), QStringLiteral("infCte")), primeira);
    }

    void assinaturaDeOutroDocumento()
    {
        // A valid signature taken from another document does not vouch for
        // this one: its reference names the other document's Id.
        TDFeSSL s;
        s.setSSLCryptLib(cryWinCrypt);
        s.setSSLXmlSignLib(xsLibXml2);
        ssl(s, m_c);
        const QString a = s.Assinar(m_cte, QStringLiteral("CTe"), QStringLiteral("infCte"));
        TCTe outro = CTeFixtures::CTeCompleto(ve300);
        // The number is part of the access key, so the second document gets another Id than the
        // first.
        outro.ide.nCT += 1;
        const QString b = gerarCTe(outro, moCTe);
        // The greedy match runs to the last </Signature> and does not cross line breaks. That is
        // enough because a signed text is a single line with one signature.
        const QRegularExpression reSig(QStringLiteral("<Signature .*</Signature>"));
        const QString sigA = reSig.match(a).captured();
        QString enxertado = b;
        enxertado.replace(QLatin1String("</CTe>"), sigA + QStringLiteral("</CTe>"));

        QString erro;
        QVERIFY(!s.VerificarAssinatura(enxertado, QStringLiteral("infCte"), erro));
        // The wording matters: the refusal must come from the reference, not from a digest that
        // happens to differ.
        QVERIFY2(erro.startsWith(QStringLiteral("A assinatura não se refere ao elemento infCte do documento")),
                 qPrintable(erro));

        // Two elements with the signed Id: refused before any digest.
        QString duplicado = a;
        const QString infCte = QRegularExpression(QStringLiteral("<infCte .*</infCte>")).match(a).captured();
        duplicado.replace(QLatin1String("</CTe>"), QStringLiteral("<x>%1</x></CTe>").arg(infCte));
        QVERIFY(!s.VerificarAssinatura(duplicado, QStringLiteral("infCte"), erro));
        QVERIFY(erro.startsWith(QLatin1String("Id CTe")));
    }

    // `inicioErro` is just the beginning of the message, so what follows it may vary.
    void falhas_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("inicioErro");

        QTest::newRow("XML quebrado") << "<CTe><infCte Id=\"CTe1\"></CTe>" << "CTe"
                                      << "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> 77 - Premature end of data";
        QTest::newRow("sem o elemento do documento") << "<CTeOS><infCte Id=\"CTe1\"/></CTeOS>" << "CTe"
                                                      << "Elemento CTe não encontrado no XML";
        // A DTD could only bring in entities (external files): refused.
        QTest::newRow("entidade externa") << "<!DOCTYPE CTe [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                             "<CTe><infCte Id=\"CTe1\">&e;</infCte></CTe>"
                                          << "CTe"
                                          << "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> 0 - DOCTYPE não "
                                             "permitido";
    }

    void falhas()
    {
        QFETCH(QString, xml);
        QFETCH(QString, documento);
        QFETCH(QString, inicioErro);
        TDFeSSL s;
        s.setSSLCryptLib(cryWinCrypt);
        s.setSSLXmlSignLib(xsLibXml2);
        ssl(s, m_c);
        try {
            const QString saida = s.Assinar(xml, documento, QStringLiteral("infCte"));
            // Reached when nothing was thrown; the signed text goes into the report. Only
            // EngineError is caught below, so an exception of another type also fails the row.
            QVERIFY2(false, qPrintable(QStringLiteral("assinou quando devia recusar: ") + saida));
        } catch (const EngineError& e) {
            QVERIFY2(e.mensagem().startsWith(inicioErro), qPrintable(e.mensagem()));
        }
    }

    // With the hook set, Assinar returns what the hook returns and does not sign. The certificate
    // is not even opened, although ssl() has set its path and password.
    void antesDeAssinar()
    {
        TDFeSSL s;
        s.setSSLCryptLib(cryWinCrypt);
        s.setSSLXmlSignLib(xsLibXml2);
        ssl(s, m_c);
        s.AntesDeAssinar = [](const QString& xml) { return xml + QStringLiteral("<!-- alterado -->"); };
        QCOMPARE(s.Assinar(m_cte, QStringLiteral("CTe"), QStringLiteral("infCte")),
                 m_cte + QStringLiteral("<!-- alterado -->"));
        QVERIFY(!s.CertificadoCarregado());
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstAssinaturaXml)
#include "tst_assinaturaxml.moc"
