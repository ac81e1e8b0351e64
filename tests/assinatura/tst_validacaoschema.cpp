// XSD validation with the published schemas: messages, schema file lookup
// and the cache of parsed schemas.

#include "tests/engine/ctefixtures.h"
#include "tests/support/pastasteste.h"

#include "engine/common/dfessl.h"
#include "engine/common/engineerror.h"
#include "engine/common/tiposdocumento.h"
#include "engine/common/validacaoschema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The unaltered schemas. Every test that reads them resolves its file names against this folder,
// and copiaSemUniao only reads from it, so no test changes the files the others depend on.
QString pastaCTe()
{
    return PastasTeste::Schemas() + QStringLiteral("/SchemasCTe");
}

// Written twice: the QR code of the simulated signature needs the key that
// the first pass computes.
QString gerar(TCTe cte, TModeloCTe modelo)
{
    // The XML of this pass is dropped; what matters is what the writer leaves in cte for
    // SimularAssinatura to use. Merging the two passes would put the signature data together
    // before the key exists. As cte is a by-value parameter, these changes never reach the
    // caller's object.
    TCTeXmlWriter(cte, CTeFixtures::Opcoes(ve300, modelo)).GerarXml();
    CTeFixtures::SimularAssinatura(cte);
    TCTeXmlWriter w(cte, CTeFixtures::Opcoes(ve300, modelo));
    w.GerarXml();
    return w.Xml();
}

// Succeeds only when the file opens and all bytes are accepted. Opening with WriteOnly empties an
// existing file, which cacheDeSchemas needs to overwrite its schema in place. Empty content also
// succeeds, since write returns 0 and the size is 0; achaArquivoSchema creates its files that way.
bool gravar(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size();
}

// A copy of the CT-e schemas where the road modal and the cancellation
// detail also declare the document's root: they no longer compile together
// with the document's schema, so validation takes them one by one.
bool copiaSemUniao(const QString& destino)
{
    const QDir origem(pastaCTe());
    // entryList gives bare names, so the same name is resolved once against the source folder and
    // once against the destination. The whole set is copied because the altered folder must stand
    // in for the original one in porRaiz.
    for (const QString& nome : origem.entryList({QStringLiteral("*.xsd")}, QDir::Files)) {
        QFile f(origem.filePath(nome));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QByteArray conteudo = f.readAll();
        // An empty name means "copy unchanged". For example, cteModalRodoviario_v3.00.xsd gains a
        // second global CTe element and evCancCTe_v3.00.xsd a second eventoCTe, while
        // cte_v3.00.xsd keeps its bytes.
        const QByteArray raiz = nome.startsWith(QLatin1String("cteModalRodoviario_")) ? "CTe"
                                : nome.startsWith(QLatin1String("evCancCTe_"))        ? "eventoCTe"
                                                                                      : QByteArray();
        // The declaration goes in as the last child of the schema element. This is a plain text
        // match: if the closing tag used another prefix or spacing, nothing would be replaced, the
        // copy would still compile together with the document's schema, and porRaiz would run the
        // same path twice.
        if (!raiz.isEmpty())
            conteudo.replace("</xs:schema>", "<xs:element name=\"" + raiz + "\" type=\"xs:string\"/></xs:schema>");
        if (!gravar(QDir(destino).filePath(nome), conteudo))
            return false;
    }
    return true;
}

} // namespace

// Most tests come in pairs: the slot ending in _data fills a table, and QtTest then runs the slot
// of the same name once per row, fetching the columns by name. The parsed schemas live in
// ValidacaoSchema, outside this object, so they outlast a single slot until cacheDeSchemas empties
// them. Rows use an empty expected error to mean that the document must be accepted.
class TstValidacaoSchema : public QObject
{
    Q_OBJECT

    QTemporaryDir m_semUniao;

private slots:
    // The broken documents are made from one generated CT-e by replacing text, so each differs
    // from the accepted one just in the named fields, and the expected message can be compared in
    // full.
    void validar_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("erro");

        const QString cte = gerar(CTeFixtures::CTeCompleto(ve300), moCTe);
        const QString cteOS = gerar(CTeFixtures::CTeOSCompleto(ve300), moCTeOS);
        // With nCT gone, the validator stumbles on the element that follows it. That is why the
        // expected message names dhEmi as unexpected and mentions nCT only as what was due there.
        QString semNumero = cte;
        semNumero.remove(QRegularExpression(QStringLiteral("<nCT>[0-9]+</nCT>")));
        // The pattern for serie allows 0 or a number from 1 to 999 without leading zeros, so the
        // letter X breaks the facet and leaves the structure intact.
        QString serieInvalida = cte;
        serieInvalida.replace(QRegularExpression(QStringLiteral("<serie>[0-9]+</serie>")),
                              QStringLiteral("<serie>X</serie>"));

        QTest::newRow("CT-e") << cte << "cte_v3.00.xsd" << "";
        QTest::newRow("CT-e OS") << cteOS << "cteOS_v3.00.xsd" << "";
        QTest::newRow("falta nCT") << semNumero << "cte_v3.00.xsd"
                                   << " --> 1871 - Element '{http://www.portalfiscal.inf.br/cte}dhEmi': This element "
                                      "is not expected. Expected is ( {http://www.portalfiscal.inf.br/cte}nCT ).";
        QTest::newRow("série inválida")
            << serieInvalida << "cte_v3.00.xsd"
            << " --> 1839 - Element '{http://www.portalfiscal.inf.br/cte}serie': [facet 'pattern'] The value 'X' "
               "is not accepted by the pattern '0|[1-9]{1}[0-9]{0,2}'.";
        // Starts from the text with the bad serie, so both fields are wrong at once. The expected
        // text has one line per field, separated by a line break, with serie before nCT as in the
        // document.
        QString doisErros = serieInvalida;
        doisErros.replace(QRegularExpression(QStringLiteral("<nCT>[0-9]+</nCT>")), QStringLiteral("<nCT>Y</nCT>"));
        QTest::newRow("um erro por campo")
            << doisErros << "cte_v3.00.xsd"
            << " --> 1839 - Element '{http://www.portalfiscal.inf.br/cte}serie': [facet 'pattern'] The value 'X' "
               "is not accepted by the pattern '0|[1-9]{1}[0-9]{0,2}'.\n"
               " --> 1839 - Element '{http://www.portalfiscal.inf.br/cte}nCT': [facet 'pattern'] The value 'Y' "
               "is not accepted by the pattern '[1-9]{1}[0-9]{0,8}'.";
        // This text fails in the XML parser, before the schema has a say. The failure still
        // arrives as a false result with a message, but it begins with "Erro:" instead of the
        // arrow that opens schema verdicts.
        QTest::newRow("XML quebrado") << "<CTe" << "cte_v3.00.xsd"
                                      << "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> 73 - Couldn't find "
                                         "end of Start Tag CTe line 1";
        // The document itself is the valid one from the first row. The CT-e OS schema has no
        // global element named CTe, so validation stops at the root and no field is reported.
        QTest::newRow("schema errado") << cte << "cteOS_v3.00.xsd"
                                       << " --> 1845 - Element '{http://www.portalfiscal.inf.br/cte}CTe': No "
                                          "matching global declaration available for the validation root.";
    }

    void validar()
    {
        QFETCH(QString, xml);
        QFETCH(QString, schema);
        QFETCH(QString, erro);
        TDFeSSL ssl;
        // The document goes in through TDFeSSL rather than straight to ValidacaoSchema as in the
        // later tests, so the messages are checked on this route as well. Both libraries are
        // chosen before the call.
        ssl.setSSLCryptLib(cryWinCrypt);
        ssl.setSSLXmlSignLib(xsLibXml2);
        QString obtido;
        // The return value and the message must agree: true goes with an empty text, false with
        // the exact text of the row. Both are checked because a caller may look at either one.
        QCOMPARE(ssl.Validar(xml, QDir(pastaCTe()).filePath(schema), obtido), erro.isEmpty());
        QCOMPARE(obtido, erro);
    }

    void arquivoDeSchema_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("erro");
        QTest::newRow("vazio") << "" << "Arquivo de Schema não especificado";
        // The message puts the path on a line of its own, so the line breaks are part of the
        // expected text.
        QTest::newRow("ausente") << "/nao/existe.xsd" << "Arquivo \n/nao/existe.xsd\nNão encontrado";
    }

    void arquivoDeSchema()
    {
        QFETCH(QString, schema);
        QFETCH(QString, erro);
        QString obtido;
        try {
            // A missing or unnamed schema file is thrown as EngineError, unlike a rejected
            // document, which returns false. The XML here is well formed, so the schema path is
            // the only thing to object to.
            ValidacaoSchema::Validar(QStringLiteral("<a/>"), schema, obtido);
            QFAIL("validou sem schema");
        } catch (const EngineError& e) {
            QCOMPARE(e.mensagem(), erro);
        }
    }

    void cacheDeSchemas()
    {
        // A schema is parsed once per run: damaging the file afterwards does
        // not matter until the cache is emptied.
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("simples_v1.00.xsd"));
        // The schema has no target namespace, so messages name the element as plain 'a', without
        // the braces seen in the CT-e messages.
        QVERIFY(gravar(arquivo, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                "<xs:element name=\"a\" type=\"xs:int\"/></xs:schema>"));
        QString erro;
        QVERIFY(ValidacaoSchema::Validar(QStringLiteral("<a>1</a>"), arquivo, erro));
        QVERIFY(gravar(arquivo, "isto não é um schema"));
        // The file no longer holds a schema, so a complaint about the type of 'a' can only come
        // from the copy parsed earlier. An invalid document is used because its 1824 verdict
        // proves that xs:int is still being applied.
        QVERIFY(!ValidacaoSchema::Validar(QStringLiteral("<a>x</a>"), arquivo, erro));
        QVERIFY2(erro.startsWith(QLatin1String(" --> 1824 - Element 'a'")), qPrintable(erro));
        ValidacaoSchema::LimparCache();
        // This is the same document that was accepted at the start. After LimparCache the damaged
        // file must be parsed again, and the failure comes back through erro as an invalid schema;
        // it is not thrown, although a missing file is.
        QVERIFY(!ValidacaoSchema::Validar(QStringLiteral("<a>1</a>"), arquivo, erro));
        QVERIFY2(erro.startsWith(QStringLiteral("Erro: Schema inválido --> 3067 - Failed to parse")), qPrintable(erro));
    }

    // The lookup takes the highest version that does not exceed the one asked for, and reports
    // through the version argument which one it took. When nothing fits, the path is empty and the
    // version stays as it was.
    void achaArquivoSchema_data()
    {
        QTest::addColumn<QStringList>("arquivos");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<double>("versao");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<double>("versaoAchada");

        // CTe finds cte_v3.00.xsd whatever the letter case, but the name must match as a whole:
        // cteOS_v3.00.xsd is another document, as the last row confirms.
        QTest::newRow("exato, outra caixa") << QStringList{"cte_v3.00.xsd", "cteOS_v3.00.xsd"} << "CTe" << 3.0
                                            << "cte_v3.00.xsd" << 3.0;
        QTest::newRow("só a 2.00") << QStringList{"cte_v2.00.xsd"} << "CTe" << 3.0 << "cte_v2.00.xsd" << 2.0;
        // With 1.04, 2.00 and 4.00 in the folder and 3.0 asked for, 4.00 is too high and 2.00
        // beats 1.04, so the version comes back as 2.0.
        QTest::newRow("maior não acima") << QStringList{"cte_v1.04.xsd", "cte_v2.00.xsd", "cte_v4.00.xsd"}
                                         << "CTe" << 3.0 << "cte_v2.00.xsd" << 2.0;
        QTest::newRow("só acima") << QStringList{"cte_v4.00.xsd"} << "CTe" << 3.0 << "" << 3.0;
        QTest::newRow("outro nome") << QStringList{"cteOS_v3.00.xsd"} << "CTe" << 3.0 << "" << 3.0;
    }

    void achaArquivoSchema()
    {
        QFETCH(QStringList, arquivos);
        QFETCH(QString, nome);
        // Not const: AchaArquivoSchema reads the wanted version from this variable and writes the
        // found one back, and the last check compares the value after the call.
        QFETCH(double, versao);
        QFETCH(QString, esperado);
        QFETCH(double, versaoAchada);
        QTemporaryDir dir;
        // The files are created empty, because the lookup decides by file name and does not need a
        // readable schema.
        for (const QString& a : arquivos)
            QVERIFY(gravar(dir.filePath(a), {}));
        const QString achado = ValidacaoSchema::AchaArquivoSchema(dir.path(), nome, versao);
        QCOMPARE(achado, esperado.isEmpty() ? QString() : QDir(dir.path()).filePath(esperado));
        QCOMPARE(versao, versaoAchada);
    }

    void pastaVazia()
    {
        QTemporaryDir dir;
        double versao = 3.0;
        try {
            // A folder without any schema file throws, whereas a folder whose files merely do not
            // fit gives an empty path, as in the rows above. Callers have to handle both outcomes.
            ValidacaoSchema::AchaArquivoSchema(dir.path(), QStringLiteral("CTe"), versao);
            QFAIL("achou schema numa pasta vazia");
        } catch (const EngineError& e) {
            QCOMPARE(e.mensagem(), QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \n") + dir.path());
        }
    }

    void porRaiz_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("inicioErro");

        const QString cte = gerar(CTeFixtures::CTeCompleto(ve300), moCTe);
        // Only a field of the road modal is spoiled, so the document's own part stays valid and
        // the error has to come from the modal's schema.
        QString modalInvalido = cte;
        modalInvalido.replace(QRegularExpression(QStringLiteral("<RNTRC>[0-9]+</RNTRC>")),
                              QStringLiteral("<RNTRC>ABC</RNTRC>"));
        // Without this check, a generated document with no RNTRC would pass through the
        // replacement unchanged, and the row would expect an error from a valid document.
        QVERIFY(modalInvalido != cte);
        // The first placeholder takes the protocol number, which belongs to the cancellation
        // detail; the second takes the signature, which belongs to the envelope. Each row can
        // therefore break one of the two parts alone.
        const QString evento = QStringLiteral(
            "<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><infEvento Id=\"ID11011135241211"
            "22233300018157001000000100100000010901\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
            "<chCTe>35241211222333000181570010000001001000000109</chCTe><dhEvento>2024-12-10T10:00:00-03:00"
            "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\">"
            "<evCancCTe><descEvento>Cancelamento</descEvento><nProt>%1</nProt><xJust>Erro na digitacao do "
            "documento</xJust></evCancCTe></detEvento></infEvento>%2</eventoCTe>");
        // Digest, signature value and certificate are filler. Schema validation looks at structure
        // and data types, not at whether the signature matches the content.
        const QString assinatura = QStringLiteral(
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod Algorithm="
            "\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod Algorithm=\"http://www.w3.org/"
            "2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#ID110111352412112223330001815700100000010010000001090"
            "1\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
            "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA="
            "</DigestValue></Reference></SignedInfo><SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data>"
            "<X509Certificate>AAAA</X509Certificate></X509Data></KeyInfo></Signature>");

        QTest::newRow("CT-e e modal") << cte << "";
        QTest::newRow("modal inválido") << modalInvalido
                                        << "cteModalRodoviario_v3.00.xsd: --> 1839 - Element "
                                           "'{http://www.portalfiscal.inf.br/cte}RNTRC'";
        // Both values go into a single arg call, which fills the placeholders in one pass, so text
        // inside an inserted value is not taken for another placeholder.
        QTest::newRow("evento e detalhe") << evento.arg(QStringLiteral("135240000000001"), assinatura) << "";
        // A protocol number of "1" breaks the detail while the envelope stays valid. The message
        // starts with the name of the schema file that refused it, here evCancCTe_v3.00.xsd.
        QTest::newRow("detalhe inválido") << evento.arg(QStringLiteral("1"), assinatura)
                                          << "evCancCTe_v3.00.xsd: --> 1839 - Element "
                                             "'{http://www.portalfiscal.inf.br/cte}nProt'";
        // The detail is valid here, but the empty second value leaves out the signature the
        // envelope requires, so the prefix names eventoCTe_v3.00.xsd instead.
        QTest::newRow("envelope inválido") << evento.arg(QStringLiteral("135240000000001"), QString())
                                           << "eventoCTe_v3.00.xsd: --> 1871 - Element "
                                              "'{http://www.portalfiscal.inf.br/cte}eventoCTe': Missing child "
                                              "element(s). Expected is ( {http://www.w3.org/2000/09/xmldsig#}"
                                              "Signature ).";
        QTest::newRow("raiz desconhecida") << "<nota xmlns=\"http://www.portalfiscal.inf.br/cte\"/>"
                                           << "Elemento raiz nota sem Schema conhecido";
    }

    // The document and its part are validated against their two schemas
    // compiled as one; where those do not compile together, one by one, with
    // the same verdicts.
    void porRaiz()
    {
        QFETCH(QString, xml);
        QFETCH(QString, inicioErro);
        QVERIFY(m_semUniao.isValid());
        // The altered folder is a member, so the copy made for the first row serves the later
        // ones. The presence of cte_v3.00.xsd marks it as done.
        if (!QFile::exists(m_semUniao.filePath(QStringLiteral("cte_v3.00.xsd"))))
            QVERIFY(copiaSemUniao(m_semUniao.path()));
        for (const QString& pasta : {pastaCTe(), m_semUniao.path()}) {
            QString erro;
            QCOMPARE(ValidacaoSchema::ValidarPorRaiz(xml, pasta, erro), inicioErro.isEmpty());
            // An accepted document must leave the message empty. For a refused one only the
            // beginning is compared, and the folder is added to the failure output to tell which
            // of the two ways of validating went wrong.
            if (inicioErro.isEmpty())
                QCOMPARE(erro, QString());
            else
                QVERIFY2(erro.startsWith(inicioErro), qPrintable(pasta + u' ' + erro));
        }
    }

    // Every kind names a published schema, and a processed kind wraps a
    // signed kind of its own family.
    void alertasDoErro_data()
    {
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QStringList>("alertas");
        const QString ns = QStringLiteral("{http://www.portalfiscal.inf.br/mdfe}");
        // The pattern in this message contains a vertical bar, which is also the field separator
        // of the format used below. The alert therefore says only that the value has the wrong
        // format and leaves the expression out; the namespace is dropped from the tag as well.
        QTest::newRow("padrão, sem o separador da expressão")
            << " --> 1839 - Element '" + ns + "cEAN': [facet 'pattern'] The value '12' is not accepted by the "
                   "pattern 'SEM GTIN|[0-9]{8}'."
            << QStringList{"|XSD 1839|cEAN|cEAN|O valor '12' não está no formato exigido."};
        // Each verdict line gives one alert, in the same order. An attribute is written after its
        // element with an at sign, giving infMDFe@versao.
        QTest::newRow("falta um campo, e um atributo")
            << " --> 1871 - Element '" + ns + "rodo': Missing child element(s). Expected is ( " + ns + "veicTracao ).\n"
                   " --> 1824 - Element '" + ns + "infMDFe', attribute 'versao': [facet 'enumeration'] The value "
                   "'9.00' is not an element of the set {'3.00'}."
            << QStringList{"|XSD 1871|rodo|rodo|Falta informar: veicTracao.",
                           "|XSD 1824|infMDFe@versao|infMDFe@versao|O valor '9.00' não é aceito; valores possíveis: "
                           "'3.00'."};
        // A verdict without a translation keeps its original wording. The NCM line yields nothing
        // because the test passes that tag as already alerted, and the last line yields nothing
        // because it is not a verdict with a code and an element.
        QTest::newRow("veredito desconhecido fica como veio; já alertado fica de fora")
            << " --> 1840 - Element '" + ns + "qCarga': 'x' is not a valid value of the atomic type.\n"
                   " --> 1839 - Element '" + ns + "NCM': [facet 'pattern'] The value 'A' is not accepted by the "
                   "pattern '[0-9]{8}'.\nErro: outra linha"
            << QStringList{"|XSD 1840|qCarga|qCarga|'x' is not a valid value of the atomic type."};
    }

    void alertasDoErro()
    {
        QFETCH(QString, erro);
        QFETCH(QStringList, alertas);
        // The placeholders come back filled in this order: an empty level, the code such as XSD
        // 1839, the tag twice, and the message. That is why each expected alert begins with a bar.
        QCOMPARE(ValidacaoSchema::AlertasDoErro(erro, QStringLiteral("%TAGNIVEL%|%ID%|%TAG%|%DESCRICAO%|%MSG%"),
                                                {QStringLiteral("NCM")}),
                 alertas);
    }

    void tabelaDeTipos()
    {
        const QDir base(PastasTeste::Schemas());
        for (const TipoDocumentoDFe& t : TiposDFe::Todos()) {
            const bool mdfe = t.familia == FamiliaDFe::MDFe;
            // Compares addresses, so the lookup must return the table's own entry, and two kinds
            // sharing a root name would fail here. The loop has to bind t by reference, since a
            // copy would have another address.
            QCOMPARE(TiposDFe::PorRaiz(QString::fromLatin1(t.raiz)), &t);
            // The CT-e kinds are spread over the 3.00 and 4.00 folders.
            QStringList pastas{ValidacaoSchema::PacoteSchemas(mdfe, 3.0)};
            if (!mdfe)
                pastas << QStringLiteral("SchemasCTe400");
            // ...and that schema declares the kind's root element.
            bool achado = false;
            for (const QString& pasta : pastas) {
                // Set again for each folder, because AchaArquivoSchema overwrites it with the
                // version found. Asking for 4.0 lets files of 3.00 and of 4.00 both qualify.
                double versao = 4.0;
                const QString arquivo =
                    ValidacaoSchema::AchaArquivoSchema(base.filePath(pasta), QLatin1String(t.schema), versao);
                QFile f(arquivo);
                // Once one folder has matched, the others are no longer read. An empty path is
                // tested before opening, as a kind may be absent from one of the two CT-e folders.
                achado = achado
                    || (!arquivo.isEmpty() && f.open(QIODevice::ReadOnly)
                        && f.readAll().contains(QByteArray("element name=\"") + t.raiz + '"'));
            }
            QVERIFY2(achado, t.raiz);
            // Both texts are empty or both are filled; a kind with only one of them is an error in
            // the table.
            QCOMPARE(*t.documento == 0, *t.assinado == 0);
            if (t.processado) {
                // The lookup is limited to the same family. The wrapped kind must exist, must not
                // be a processed kind itself, and must have the same signed element as its
                // wrapper.
                const TipoDocumentoDFe* documento = TiposDFe::PorRaiz(QString::fromLatin1(t.documento), t.familia);
                QVERIFY2(documento && !documento->processado, t.raiz);
                QCOMPARE(QLatin1String(documento->assinado), QLatin1String(t.assinado));
            } else if (*t.documento) {
                // A kind that is not processed but names a document has to name itself.
                QCOMPARE(QLatin1String(t.documento), QLatin1String(t.raiz));
            }
        }
        // Asking for a family narrows the search: a root of the other family is not returned as a
        // substitute.
        QVERIFY(!TiposDFe::PorRaiz(u"MDFe", FamiliaDFe::CTe));
    }
};

QTEST_GUILESS_MAIN(TstValidacaoSchema)
#include "tst_validacaoschema.moc"
