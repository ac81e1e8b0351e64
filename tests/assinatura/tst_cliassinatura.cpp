// obrantel-cli assinar / verificar / validar / certificado, run as a process.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "engine/mdfe/mdfexmlwriter.h"
#include "tests/support/pastasteste.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>
#include <utility>

// Runs obrantel-cli as a separate process on files in one temporary folder and judges it by exit
// code, printed text and files written. initTestCase has to succeed first, since it makes the
// certificates and the unsigned XML files that the later slots sign, alter, wrap or re-encode. A
// slot ending in _data lists rows, and the slot of the same name fetches them by column name.
// Several cases also hand the signed file to xmlsec1, so that the program's signatures are not
// judged by the program alone. Working files are named after their input, so later rows overwrite
// what earlier rows left.
class TstCliAssinatura : public QObject
{
    Q_OBJECT

private:
    // Removes the folder and its contents when the test object is destroyed. The certificate paths
    // in m_c point into it, so they are valid for the lifetime of this object.
    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    // Kept in memory as well as on disk: entradaRuim_data and latin1 build their damaged or
    // re-encoded variants from this text.
    QString m_cte;      // unsigned CT-e with its QR code
    QString m_evento;   // unsigned cancellation event
    QString m_mdfe;     // unsigned MDF-e

    QString caminho(const QString& nome) const { return m_dir.filePath(nome); }

    // Opening with WriteOnly truncates, so a longer file from an earlier row leaves no tail. The
    // QFile destructor closes the file on return, which flushes it before a child process opens
    // it.
    static bool gravar(const QString& arquivo, const QString& texto)
    {
        QFile f(arquivo);
        return f.open(QIODevice::WriteOnly) && f.write(texto.toUtf8()) >= 0;
    }

    // An unreadable file and an empty one both come back as an empty string, so callers test the
    // result with isEmpty. The bytes are decoded as UTF-8.
    static QString ler(const QString& arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Runs the program and returns its exit code, with both output streams merged in `saida`. The
    // rows below expect 0 for success, 1 for refused input and 2 for a wrong command line.
    int cli(const QStringList& args, QString* saida = nullptr, bool comSenha = true)
    {
        // Without a password the variable is still passed, but empty, so the case is stated
        // explicitly and does not depend on what the tester's own shell has set.
        QStringList ambiente;
        if (comSenha)
            ambiente << QStringLiteral("OBRANTEL_SENHA_PFX=") + m_c.senha;
        else
            ambiente << QStringLiteral("OBRANTEL_SENHA_PFX=");
        return Executar(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"), args, saida, ambiente);
    }

    // The unsigned files of initTestCase with the element their signature covers.
    static constexpr std::pair<const char*, const char*> DocumentosAssinados[] = {{"cte.xml", "infCte"},
                                                                                 {"mdfe.xml", "infMDFe"}};

    // The file `entrada` signed by the test A1 through the command line.
    QString assinar(const QString& entrada)
    {
        // The output name is part of the contract: latin1 later opens "assinado-" plus the input
        // name itself. A failed signing gives an empty text, which callers must check before
        // searching in it.
        const QString saidaXml = caminho(QStringLiteral("assinado-") + entrada);
        if (cli({QStringLiteral("assinar"), QStringLiteral("--pfx"), m_c.a1, caminho(entrada), QStringLiteral("-o"),
                 saidaXml})
            != 0)
            return {};
        return ler(saidaXml);
    }

    // The signed element `inf` of a signed text: the whole element.
    static QString elemento(const QString& xml, const QString& inf)
    {
        // The space after the name demands a start tag with attributes and keeps longer tag names
        // from matching. Both searches take the first hit, so the text should hold the element
        // once.
        const qsizetype inicio = xml.indexOf(QStringLiteral("<%1 ").arg(inf));
        const QString fecho = QStringLiteral("</%1>").arg(inf);
        const qsizetype fim = xml.indexOf(fecho);
        // The length runs to the end of the closing tag. With the start at 10 and the 9-character
        // "</infCte>" found at 50, it is 50 + 9 - 10 = 49, which covers positions 10 to 58.
        return inicio < 0 || fim < 0 ? QString() : xml.mid(inicio, fim + fecho.size() - inicio);
    }

    // The dot does not match a line break, so the signature must sit on one line. The match is
    // greedy and ends at the last closing tag; no match gives an empty string.
    static QString assinatura(const QString& xml)
    {
        return QRegularExpression(QStringLiteral("<Signature .*</Signature>")).match(xml).captured();
    }

    // A processed document around a signed one, its protocol as the
    // authority would send it (key and digVal given).
    static QString processado(const QString& assinado, bool mdfe, const QString& chave, const QString& digVal)
    {
        // Serves twice in the template, as the suffix of both the prot and the ch tags: protCTe
        // with chCTe, or protMDFe with chMDFe.
        const QString familia = mdfe ? QStringLiteral("MDFe") : QStringLiteral("CTe");
        const QString ns = mdfe ? QStringLiteral("http://www.portalfiscal.inf.br/mdfe")
                                : QStringLiteral("http://www.portalfiscal.inf.br/cte");
        // An XML declaration may stand only at the very start of a document. The wrapper brings
        // its own, so the one of the inner document has to go.
        QString documento = assinado;
        documento.remove(QRegularExpression(QStringLiteral(R"(^<\?xml[^>]*\?>)")));
        // All six values go into a single arg call, which fills the places in one pass. Chained
        // calls would also search the inserted document for % markers.
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1 xmlns=\"%2\" versao=\"3.00\">%3"
                              "<prot%4 versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>SIM</verAplic>"
                              "<ch%4>%5</ch%4><dhRecbto>2024-12-10T10:00:05-03:00</dhRecbto>"
                              "<nProt>135240000000777</nProt><digVal>%6</digVal><cStat>100</cStat>"
                              "<xMotivo>Autorizado o uso</xMotivo></infProt></prot%4></%1>")
            .arg(mdfe ? QStringLiteral("mdfeProc") : QStringLiteral("cteProc"), ns, documento, familia, chave,
                 digVal);
    }

    // Returns the Base64 text exactly as written in the first DigestValue, so it can be copied
    // into a digVal and compare equal without decoding.
    static QString digestValue(const QString& xml)
    {
        return QRegularExpression(QStringLiteral("<DigestValue>([^<]+)</DigestValue>")).match(xml).captured(1);
    }

    // Excluding ">" keeps the search inside the start tag, so an Id on a child element is not
    // picked up. The result still carries its letter prefix, which protocolo strips to get the
    // key.
    static QString idDe(const QString& xml, const QString& inf)
    {
        return QRegularExpression(QStringLiteral("<%1[^>]* Id=\"([^\"]+)\"").arg(inf)).match(xml).captured(1);
    }

private slots:
    // A failed check here makes QtTest skip the test slots, so none of them runs with missing
    // certificates or input files.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = GerarCertificadosTeste(m_dir.path());
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        m_cte = CTeFixtures::XmlParaAssinar(ve300);
        // Proves the starting point: any signature found later in the signed file was put there by
        // the command line.
        QVERIFY(!m_cte.contains(QLatin1String("<Signature")));
        QVERIFY(gravar(caminho(QStringLiteral("cte.xml")), m_cte));
        // The Id is "ID", the event type 110111, the 44-digit key from chCTe and the sequence 01
        // joined together. Keep these in step when changing a field. tpAmb must stay 2, because
        // assinarVerificarValidar swaps it for 1 to spoil the digest.
        m_evento = QStringLiteral(
            "<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><infEvento Id=\"ID11011135241211"
            "22233300018157001000000100100000010901\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
            "<chCTe>35241211222333000181570010000001001000000109</chCTe><dhEvento>2024-12-10T10:00:00-03:00"
            "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\">"
            "<evCancCTe><descEvento>Cancelamento</descEvento><nProt>135240000000001</nProt><xJust>Erro na "
            "digitacao do documento</xJust></evCancCTe></detEvento></infEvento></eventoCTe>");
        QVERIFY(gravar(caminho(QStringLiteral("evento.xml")), m_evento));
        TMDFe mdfe = MDFeFixtures::MDFeCompleto();
        TMDFeXmlWriter wm(mdfe, MDFeFixtures::Opcoes());
        wm.GerarXml();
        m_mdfe = wm.Xml();
        QVERIFY(!m_mdfe.contains(QLatin1String("<Signature")));
        QVERIFY(gravar(caminho(QStringLiteral("mdfe.xml")), m_mdfe));
        // Well-formed XML with a root that cannot be signed, used by the matching row in
        // recusas_data.
        QVERIFY(gravar(caminho(QStringLiteral("cteproc.xml")),
                       QStringLiteral("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"/>")));
    }

    void assinarVerificarValidar_data()
    {
        QTest::addColumn<QString>("entrada");
        // Here the column holds the name of the element the signature covers. In embrulho and
        // protocolo a variable of the same name holds the whole signed text.
        QTest::addColumn<QString>("assinado");
        QTest::newRow("CT-e") << "cte.xml" << "infCte";
        QTest::newRow("evento") << "evento.xml" << "infEvento";
    }

    // Takes one signed file through verification, schema validation, alteration and a second
    // signing. The steps share saidaXml, so the first signing must succeed for the others to mean
    // anything.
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
        // No DTD tells xmlsec1 that the Id attribute is an XML ID. The --id-attr option declares
        // it for the signed element; without it the "#..." reference in the signature cannot be
        // resolved.
        QCOMPARE(Executar(QStringLiteral("xmlsec1"),
                          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_c.caPem,
                           QStringLiteral("--id-attr:Id"), assinado, saidaXml},
                          &saida),
                 0);
        QCOMPARE(cli({QStringLiteral("verificar"), QStringLiteral("--ca"), m_c.caPem, saidaXml}, &saida), 0);
        // Matching the end of the output fixes the order too: the chain result comes just before
        // the verdict, and nothing follows it.
        QVERIFY2(saida.endsWith(QStringLiteral("Cadeia: confiável\nAssinatura válida\n")), qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("Signatário: ")) && saida.contains(QStringLiteral("EMPRESA TESTE")),
                 qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("CNPJ: 11222333000181\n")), qPrintable(saida));
        QVERIFY2(saida.contains(QRegularExpression(QStringLiteral("Validade: \\d\\d/\\d\\d/\\d{4} .* a "))),
                 qPrintable(saida));
        // Without the test CA the chain ends nowhere the system trusts.
        QCOMPARE(cli({QStringLiteral("verificar"), saidaXml}, &saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("o certificado do signatário não é confiável")), qPrintable(saida));
        QVERIFY(!saida.contains(QStringLiteral("Assinatura válida")));
        // Validation comes after signing because the schema demands the signature: recusas_data
        // has a row where the unsigned CT-e fails for a missing child element.
        QCOMPARE(cli({QStringLiteral("validar"), QStringLiteral("--schemas"), PastasTeste::Schemas(),
                      saidaXml},
                     &saida),
                 0);
        // An exact comparison, so a stray warning on stderr would fail it as well.
        QCOMPARE(saida, QStringLiteral("XML válido\n"));

        // One byte changed inside the signed element: both checks refuse.
        QString alterado = ler(saidaXml);
        // Both input documents carry this tag inside the signed element. If it were absent,
        // replace would change nothing, the file would still verify, and the expected exit code 1
        // below would expose that.
        alterado.replace(QLatin1String("<tpAmb>2</tpAmb>"), QLatin1String("<tpAmb>1</tpAmb>"));
        const QString arquivoAlterado = caminho(QStringLiteral("alterado-") + entrada);
        QVERIFY(gravar(arquivoAlterado, alterado));
        QCOMPARE(cli({QStringLiteral("verificar"), QStringLiteral("--ca"), m_c.caPem, arquivoAlterado}, &saida), 1);
        // The whole output is compared: once the digest fails, no signer, chain or verdict line
        // may be printed.
        QCOMPARE(saida, QStringLiteral("DigestValue não confere com o conteúdo de %1\n").arg(assinado));
        QCOMPARE(Executar(QStringLiteral("xmlsec1"),
                          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_c.caPem,
                           QStringLiteral("--id-attr:Id"), assinado, arquivoAlterado}),
                 1);

        // Signing the signed file again replaces the signature.
        QCOMPARE(cli({QStringLiteral("assinar"), QStringLiteral("--pfx"), m_c.a1, saidaXml}, &saida), 0);
        // With no -o the signed XML arrives in the output. The space after the name matters, since
        // SignatureMethod and SignatureValue would otherwise be counted too.
        QCOMPARE(saida.count(QLatin1String("<Signature ")), 1);
    }

    // A signed element moved into a wrapper beside a forged copy, or the
    // signature moved: the standard verifier resolves the reference by Id
    // and may say valid, while the readers read the copy in place. Every
    // command refuses the file.
    void embrulho_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("inf");
        // Selects the branch in embrulho that rearranges the signed file; the value must match a
        // string compared there. `mensagem` is the reason that verificar, regerar and imprimir
        // must all print.
        QTest::addColumn<QString>("ataque");
        QTest::addColumn<QString>("mensagem");

        for (const auto& [entrada, inf] : DocumentosAssinados) {
            // Drops the four characters of ".xml" to name the row, so "mdfe.xml" becomes "mdfe".
            const QString nome = QString::fromLatin1(entrada).chopped(4);
            QTest::addRow("%s: cópia com outro Id", qPrintable(nome))
                << entrada << inf << "outroId" << "A assinatura não se refere ao elemento";
            QTest::addRow("%s: cópia com o mesmo Id", qPrintable(nome))
                << entrada << inf << "mesmoId" << "repetido no XML";
            QTest::addRow("%s: assinatura no embrulho", qPrintable(nome))
                << entrada << inf << "assinaturaNoEmbrulho" << "fora do lugar previsto no leiaute";
            QTest::addRow("%s: duas cópias no lugar", qPrintable(nome))
                << entrada << inf << "lado" << "aparece 2 vezes";
        }
    }

    // Each row signs its input afresh, builds a forged copy of the signed element and rearranges
    // the text. It then expects the same refusal from the command that verifies and from the two
    // that read the contents.
    void embrulho()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, inf);
        QFETCH(QString, ataque);
        QFETCH(QString, mensagem);

        const QString assinado = assinar(entrada);
        QVERIFY(!assinado.isEmpty());
        const QString original = elemento(assinado, inf);
        const QString id = idDe(assinado, inf);
        QVERIFY(!original.isEmpty() && !id.isEmpty());
        QString forjado = original;
        forjado.replace(QLatin1String("<tpAmb>2</tpAmb>"), QLatin1String("<tpAmb>1</tpAmb>"));
        // Stops the test if the fixture no longer has tpAmb 2 inside the signed element, since the
        // forged copy would then equal the genuine one.
        QVERIFY(forjado != original);
        // Changes the last digit so that the two Ids differ: one ending in 109 ends in 108, one
        // ending in 104 ends in 109. The other two cases keep the Id, to test a duplicate.
        if (ataque == QLatin1String("outroId") || ataque == QLatin1String("assinaturaNoEmbrulho"))
            forjado.replace(id, id.chopped(1) + (id.endsWith(u'9') ? u'8' : u'9'));

        QString atacado = assinado;
        if (ataque == QLatin1String("lado")) {
            // Both copies stand side by side where the layout expects one, with the signature left
            // in its place.
            atacado.replace(original, original + forjado);
        } else if (ataque == QLatin1String("assinaturaNoEmbrulho")) {
            const QString sig = assinatura(assinado);
            // The signature is copied out before being removed, then put back beside the genuine
            // element inside the wrapper. The forged copy is left alone in the expected place.
            atacado.remove(sig);
            atacado.replace(original, QStringLiteral("<x>") + original + sig + QStringLiteral("</x>") + forjado);
        } else {
            // Covers outroId and mesmoId: the genuine element goes into the wrapper while the
            // signature stays put. Only the Id set above tells the two cases apart.
            atacado.replace(original, QStringLiteral("<x>") + original + QStringLiteral("</x>") + forjado);
        }
        const QString arquivo = caminho(QStringLiteral("atacado-") + entrada);
        QVERIFY(gravar(arquivo, atacado));

        QString saida;
        QCOMPARE(cli({QStringLiteral("verificar"), QStringLiteral("--ca"), m_c.caPem, arquivo}, &saida), 1);
        QVERIFY2(saida.contains(mensagem), qPrintable(saida));
        QCOMPARE(cli({QStringLiteral("regerar"), arquivo}, &saida), 1);
        QVERIFY2(saida.contains(mensagem), qPrintable(saida));
        // The value 1 came in with the forged copy, so finding it would mean regerar had printed
        // forged content in spite of its exit code.
        QVERIFY(!saida.contains(QLatin1String("<tpAmb>1</tpAmb>")));
        const QString pdf = caminho(QStringLiteral("atacado.pdf"));
        QCOMPARE(cli({QStringLiteral("imprimir"), QStringLiteral("-o"), pdf, arquivo}, &saida), 1);
        QVERIFY2(saida.contains(mensagem), qPrintable(saida));
        // The rows share this path and none may create it, so a PDF left behind by an earlier row
        // would fail here too.
        QVERIFY(!QFile::exists(pdf));
    }

    // The protocol of a processed document against the document: its key is
    // the signed element's Id, its digVal the signature's DigestValue.
    void protocolo_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("inf");
        // Names the one thing protocolo changes before it writes the file; empty leaves the
        // protocol matching. Just that row expects exit code 0.
        QTest::addColumn<QString>("alteracao");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");

        for (const auto& [entrada, inf] : DocumentosAssinados) {
            const QString nome = QString::fromLatin1(entrada).chopped(4);
            QTest::addRow("%s: confere", qPrintable(nome))
                << entrada << inf << "" << 0 << "Protocolo: 135240000000777 (confere com o documento)";
            QTest::addRow("%s: digVal de outro envio", qPrintable(nome))
                << entrada << inf << "digVal" << 1 << "O protocolo não confere com a assinatura do documento";
            QTest::addRow("%s: sem digVal", qPrintable(nome))
                << entrada << inf << "semDigVal" << 1 << "O protocolo não confere com a assinatura do documento";
            QTest::addRow("%s: chave de outro documento", qPrintable(nome))
                << entrada << inf << "chave" << 1 << "O protocolo é de outro documento";
            QTest::addRow("%s: sem protocolo", qPrintable(nome))
                << entrada << inf << "semProtocolo" << 1 << "não traz um único protocolo";
        }
    }

    // Wraps a freshly signed document with a protocol built from its own key and digest, then
    // spoils one part. The signed element is untouched in every row, so the refusals have to come
    // from the protocol check.
    void protocolo()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, inf);
        QFETCH(QString, alteracao);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);

        const QString assinado = assinar(entrada);
        QVERIFY(!assinado.isEmpty());
        const bool mdfe = inf == QLatin1String("infMDFe");
        // The Id is a letter prefix followed by the key, while the protocol carries the digits
        // alone. The size check confirms that nothing but the prefix was cut.
        QString chave = idDe(assinado, inf).remove(QRegularExpression(QStringLiteral("^[A-Za-z]+")));
        QCOMPARE(chave.size(), 44);
        QString digVal = digestValue(assinado);
        QVERIFY(!digVal.isEmpty());
        // Each change leaves the protocol well-formed. Twenty x bytes give 28 Base64 characters
        // that are not this document's digest. For the key, the nine digits from position 25 are
        // the document number: 35241211222333000181570010000001001000000109 would have 000000100
        // replaced by 000000999, and its length stays 44.
        if (alteracao == QLatin1String("digVal"))
            digVal = QString::fromLatin1(QByteArray(20, 'x').toBase64());
        else if (alteracao == QLatin1String("semDigVal"))
            digVal.clear();
        else if (alteracao == QLatin1String("chave"))
            chave.replace(25, 9, QStringLiteral("000000999"));
        QString xml = processado(assinado, mdfe, chave, digVal);
        // Removes the whole protocol block and leaves the signed document alone in the wrapper.
        // The space in the pattern anchors it to the start tag with its attributes.
        if (alteracao == QLatin1String("semProtocolo"))
            xml.remove(QRegularExpression(QStringLiteral("<prot(CTe|MDFe) .*</prot(CTe|MDFe)>")));
        const QString arquivo = caminho(QStringLiteral("processado-") + entrada);
        QVERIFY(gravar(arquivo, xml));

        QString saida;
        QCOMPARE(cli({QStringLiteral("verificar"), QStringLiteral("--ca"), m_c.caPem, arquivo}, &saida), codigo);
        QVERIFY2(saida.contains(mensagem), qPrintable(saida));
        // xmlsec1 knows nothing about the protocol, so it is asked just where everything matches.
        // It confirms that putting the document inside the wrapper did not disturb the signature.
        if (codigo == 0)
            QCOMPARE(Executar(QStringLiteral("xmlsec1"),
                              {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_c.caPem,
                               QStringLiteral("--id-attr:Id"), inf, arquivo}),
                     0);
    }

    // Input that is not one well-formed document is refused before anything
    // is signed, and a huge file before it is read.
    void entradaRuim_data()
    {
        // Raw bytes instead of QString, because one row holds bytes that are not valid UTF-8 and a
        // string column could not carry them.
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<qint64>("tamanho"); // > 0: a sparse file of that size
        QTest::addColumn<QString>("mensagem");

        const QByteArray cte = m_cte.toUtf8();
        // The damaged rows insert their fragment at this point, each into its own copy of the
        // text, so the one index stays valid for all of them.
        const qsizetype fimIde = cte.indexOf("</ide>");
        QTest::newRow("duas raízes") << cte + cte << qint64(0) << "Extra content at the end of the document";
        QByteArray eComercial = cte;
        eComercial.insert(fimIde, "<xObs>A & B</xObs>");
        QTest::newRow("& sem escape") << eComercial << qint64(0) << "não é um XML válido";
        QByteArray menor = cte;
        menor.insert(fimIde, "<xObs>1 < 2</xObs>");
        QTest::newRow("< sem escape") << menor << qint64(0) << "não é um XML válido";
        QByteArray controle = cte;
        controle.insert(fimIde, "<xObs>a\x01b</xObs>");
        QTest::newRow("caractere de controle") << controle << qint64(0) << "não é um XML válido";
        QByteArray fundo = cte;
        // The tags are balanced, so nesting depth is the sole reason to refuse this row.
        fundo.insert(fimIde, QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000));
        QTest::newRow("100 mil níveis") << fundo << qint64(0) << "Excessive depth";
        QByteArray doctype = cte;
        // A declaration just before the root is legal XML; the row checks that the program refuses
        // it nonetheless.
        doctype.insert(cte.indexOf("<CTe"), "<!DOCTYPE CTe [<!ENTITY x \"y\">]>");
        QTest::newRow("DOCTYPE") << doctype << qint64(0)
                                 << "DOCTYPE não permitido";
        QByteArray latin1SemDeclaracao = cte;
        // These are ç and ã in Latin-1. In UTF-8 the byte E7 must be followed by a continuation
        // byte, and E3 is not one, so the text cannot be decoded.
        latin1SemDeclaracao.replace("<xNome>", "<xNome>\xE7\xE3");
        QTest::newRow("UTF-8 inválido") << latin1SemDeclaracao << qint64(0)
                                        << "não está codificado em UTF-8";
        QTest::newRow("codificação desconhecida")
            << QByteArray("<?xml version=\"1.0\" encoding=\"EBCDIC-US\"?>") + m_cte.toUtf8() << qint64(0)
            << "Codificação \"EBCDIC-US\" do XML não é aceita";
        // No content is written. entradaRuim stretches the empty file to 209715200 bytes, four
        // times the 50 MB limit named in the message.
        QTest::newRow("200 MB") << QByteArray() << qint64(200) * 1024 * 1024 << "o limite é de 50 MB";
    }

    // Tries the bad file first with assinar, which must fail with the row's message and leave no
    // output, then with the commands that read without signing.
    void entradaRuim()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(qint64, tamanho);
        QFETCH(QString, mensagem);
        const QString arquivo = caminho(QStringLiteral("ruim.xml"));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(f.write(conteudo) == conteudo.size());
        if (tamanho > 0)
            QVERIFY(f.resize(tamanho));
        // Must come before the program starts, or bytes still buffered in QFile would be missing
        // from what it reads.
        f.close();
        const QString saidaXml = caminho(QStringLiteral("ruim-assinado.xml"));
        // Clears any output of an earlier row, so that the existence check below speaks for this
        // run alone.
        QFile::remove(saidaXml);

        // Under a 1 GB address-space limit: reading a 200 MB file whole
        // would not fit beside its decoded copies.
        QString saida;
        const QStringList args{QStringLiteral("assinar"), QStringLiteral("--pfx"), m_c.a1, arquivo,
                               QStringLiteral("-o"), saidaXml};
        // The argument after the script becomes $0 and the rest "$@", so paths need no quoting.
        // ulimit -v counts in units of 1024 bytes. exec replaces the shell with the program, which
        // keeps the limit and hands back its own exit code.
        QCOMPARE(Executar(QStringLiteral("sh"),
                          QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -v 1000000; exec \"$0\" \"$@\""),
                                      PastasTeste::Bin() + QStringLiteral("/obrantel-cli")}
                              + args,
                          &saida, {QStringLiteral("OBRANTEL_SENHA_PFX=") + m_c.senha}),
                 1);
        QVERIFY2(saida.contains(mensagem), qPrintable(saida));
        QVERIFY(!QFile::exists(saidaXml));
        // regerar takes a file of several CT-e one after another on purpose.
        QStringList outros{QStringLiteral("verificar"), QStringLiteral("validar")};
        if (qstrcmp(QTest::currentDataTag(), "duas raízes") != 0)
            outros << QStringLiteral("regerar");
        for (const QString& comando : outros) {
            QCOMPARE(cli({comando, arquivo}, &saida), 1);
            // The text is checked here for the huge file alone; for the other rows these commands
            // need just to exit with 1.
            if (tamanho > 0)
                QVERIFY2(saida.contains(mensagem), qPrintable(saida));
        }
        f.remove();
    }

    // An ISO-8859-1 file reads as the same characters on every path: the
    // signature, the CT-e and MDF-e readers; a signed document saved in
    // Latin-1 still verifies (the digest covers the characters).
    void latin1()
    {
        for (const auto& [xml, nome, inf] : {std::tuple{m_cte, QStringLiteral("cte"), QStringLiteral("infCte")},
                                             std::tuple{m_mdfe, QStringLiteral("mdfe"), QStringLiteral("infMDFe")}}) {
            QString texto = xml;
            texto.remove(QRegularExpression(QStringLiteral(R"(^<\?xml[^>]*\?>)")));
            // Each letter of the new name exists in Latin-1. toLatin1 cannot keep a character
            // outside that set, so another name has to stay within it.
            texto.replace(QRegularExpression(QStringLiteral("<xNome>[^<]*</xNome>")),
                          QStringLiteral("<xNome>AÇÚCAR E CAFÉ SÃO JOÃO</xNome>"));
            const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + texto.toLatin1();
            // Ç is the single byte C7 in Latin-1 and the pair C3 87 in UTF-8, so this confirms
            // that the file about to be tested really is in the declared encoding.
            QVERIFY(latin1.contains("A\xC7\xDA") && !latin1.contains("\xC3\x87")); // Latin-1, not UTF-8
            const QString entrada = nome + QStringLiteral("-latin1.xml");
            QFile f(caminho(entrada));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(latin1) == latin1.size());
            f.close();

            QString saida;
            QCOMPARE(cli({QStringLiteral("regerar"), caminho(entrada)}, &saida), 0);
            QVERIFY2(saida.contains(QStringLiteral("AÇÚCAR E CAFÉ SÃO JOÃO")), qPrintable(nome));
            // U+FFFD is what Qt's decoder puts in place of bytes it cannot decode, so its presence
            // would show Latin-1 bytes taken for UTF-8.
            QVERIFY(!saida.contains(QChar(0xFFFD)));

            // The helper reads the result back as UTF-8, so finding the name intact also shows
            // that the signed file is written in UTF-8 although its input was not.
            const QString assinado = assinar(entrada);
            QVERIFY2(assinado.contains(QStringLiteral("AÇÚCAR E CAFÉ SÃO JOÃO")), qPrintable(nome));
            QVERIFY(!assinado.contains(QChar(0xFFFD)));
            QCOMPARE(Executar(QStringLiteral("xmlsec1"),
                              {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_c.caPem,
                               QStringLiteral("--id-attr:Id"), inf, caminho(QStringLiteral("assinado-") + entrada)}),
                     0);
            QString semDeclaracao = assinado;
            semDeclaracao.remove(QRegularExpression(QStringLiteral(R"(^<\?xml[^>]*\?>)")));
            // Changes the encoding without signing again. Canonical XML turns the content into
            // UTF-8 before the digest is taken, so the same characters give the same DigestValue.
            const QByteArray assinadoLatin1 =
                "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + semDeclaracao.toLatin1();
            QFile g(caminho(QStringLiteral("assinado-latin1-") + entrada));
            QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate) && g.write(assinadoLatin1) == assinadoLatin1.size());
            g.close();
            QCOMPARE(cli({QStringLiteral("verificar"), QStringLiteral("--ca"), m_c.caPem, g.fileName()}, &saida), 0);
            QCOMPARE(cli({QStringLiteral("regerar"), g.fileName()}, &saida), 0);
            QVERIFY2(saida.contains(QStringLiteral("AÇÚCAR E CAFÉ SÃO JOÃO")), qPrintable(nome));
        }
    }

    // No --schemas: the package beside the program, chosen by namespace and
    // version (the file in the message shows which one checked it).
    void validarSemPastaDeSchemas_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");

        // Writes the document twice and returns the second text, produced after SimularAssinatura
        // has run on the same object. The rows that expect success depend on that step, because
        // the schema requires a signature.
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
        // Takes the text by value, so the shared `mdfe` stays whole for its other row. The element
        // disappears together with its tags, which breaks the schema while the XML remains
        // well-formed.
        const auto semNumero = [](QString xml, const QString& campo) {
            return xml.remove(QRegularExpression(QStringLiteral("<%1>[0-9]+</%1>").arg(campo)));
        };
        QTest::newRow("CT-e 3.00") << cte(ve300) << 0 << "XML válido";
        QTest::newRow("CT-e 4.00") << cte(ve400) << 0 << "XML válido";
        QTest::newRow("MDF-e") << mdfe << 0 << "XML válido";
        // The schema file name at the start of the message is the point of this row and the next
        // two: it proves that the version and document type picked the right package.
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
        // Despite the slot's name, three rows expect success: the password read from a file and
        // the two certificate listings.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("comSenha");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");

        const QString cte = caminho(QStringLiteral("cte.xml"));
        // Exit code 2 although a correct password is also in the environment: the option itself is
        // refused before any signing.
        QTest::newRow("senha na linha de comando")
            << QStringList{"assinar", "--pfx", m_c.a1, "--senha", "x", cte} << true << 2
            << "A senha não é aceita na linha de comando: use --senha-arquivo ou OBRANTEL_SENHA_PFX.";
        QTest::newRow("senha errada") << QStringList{"assinar", "--pfx", m_c.a1, cte} << false << 1
                                      << "Senha do Certificado Digital inválida";
        // The environment password is empty here, so success shows that the one from the file was
        // used.
        QTest::newRow("senha de arquivo") << QStringList{"certificado", "--pfx", m_c.a1, "--senha-arquivo",
                                                         m_c.arquivoSenha}
                                          << false << 0 << "CNPJ: 11222333000181";
        // The PEM file exists and is readable but does not begin with a tag, so this tests the
        // parser and not a missing file.
        QTest::newRow("não é XML") << QStringList{"assinar", "--pfx", m_c.a1, m_c.caPem} << true << 1
                                   << "O arquivo não é um XML válido --> 4 - Start tag expected";
        QTest::newRow("raiz não assinável") << QStringList{"assinar", "--pfx", m_c.a1, caminho("cteproc.xml")}
                                            << true << 1 << "Elemento raiz \"cteProc\" não é assinável";
        QTest::newRow("sem --pfx") << QStringList{"assinar", cte} << true << 2
                                   << "Informe --pfx ARQ.pfx e os arquivos XML (ou uma pasta).";
        QTest::newRow("sem assinatura") << QStringList{"verificar", cte} << true << 1
                                        << "Assinatura do elemento infCte não encontrada";
        QTest::newRow("validar sem assinatura")
            << QStringList{"validar", "--schemas", PastasTeste::Schemas(), cte} << true << 1
            << "cte_v3.00.xsd: --> 1871 - Element '{http://www.portalfiscal.inf.br/cte}CTe': Missing child "
               "element(s).";
        QTest::newRow("certificado") << QStringList{"certificado", "--pfx", m_c.outraRaiz} << true << 0
                                     << "RazaoSocial: OUTRA EMPRESA";
        // An expired certificate can still be listed: the command exits with 0 and shows the end
        // date.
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
        // Holds for each row, successful or not: the password must not appear in stdout or stderr.
        QVERIFY(!saida.contains(m_c.senha));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstCliAssinatura)
#include "tst_cliassinatura.moc"
