// The NF-e reader of the MDF-e editor's import, on NF-e files made here with
// made-up data, and on files that are not NF-e or try to harm the reader.

#include "common/leitornfe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A valid key (right check digit) of a made-up issuer.
const QString Chave = QStringLiteral("35250111222333000181550010000001231000000012");

// Builds a complete NF-e around the given volumes. The default has two, of 1250.500 and 9.000, so
// a reader that added them up (1259.500) or took the last one would be noticed. Other cases change
// this text with replace, which does nothing when its pattern is absent, so a literal edited here
// must be edited there too.
QByteArray nfe(const QByteArray& volumes = "<vol><qVol>3</qVol><pesoL>1200.000</pesoL><pesoB>1250.500</pesoB></vol>"
                                            "<vol><pesoB>9.000</pesoB></vol>")
{
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + Chave.toLatin1()
           + "\"><ide><mod>55</mod></ide>"
             "<emit><CNPJ>11222333000181</CNPJ><xNome>EMITENTE DE TESTE</xNome><enderEmit><xLgr>RUA A</xLgr>"
             "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderEmit></emit>"
             "<dest><CNPJ>45678912000155</CNPJ><xNome>DESTINATÁRIO DE TESTE</xNome><enderDest><cMun>4106902</cMun>"
             "<UF>PR</UF></enderDest></dest>"
             "<total><ICMSTot><vProd>15000.00</vProd><vNF>15320.45</vNF></ICMSTot></total>"
             "<transp><modFrete>0</modFrete>"
           + volumes + "</transp></infNFe></NFe>";
}

} // namespace

// Each XML goes into a temporary file, and LeitorNFe::Ler gets the path. Accepted documents must
// yield the same fields whatever their wrapper or encoding; refused ones must return false with a
// telling reason and leave the caller's key unchanged.
class TstLeitorNFe : public QObject
{
    Q_OBJECT
private slots:
    void leNFeEDocumentoProcessado_data();
    void leNFeEDocumentoProcessado();
    void recusa_data();
    void recusa();
    void arquivoGrandeRecusadoSemLer();

private:
    // The running number gives each call its own file, nota1.xml, nota2.xml and so on, so no row
    // reads what another wrote. The method returns a value, so it stops with qFatal where a
    // QVERIFY could not be used.
    QString grava(const QByteArray& conteudo)
    {
        const QString caminho = m_pasta.filePath(QStringLiteral("nota%1.xml").arg(++m_arquivos));
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
            qFatal("cannot write the fixture");
        return caminho;
    }

    QTemporaryDir m_pasta;
    int m_arquivos = 0;
};

void TstLeitorNFe::leNFeEDocumentoProcessado_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("NFe") << nfe();
    // The namespace is taken off the inner NFe and declared on the wrapper instead. The elements
    // still belong to it by inheritance, which a reader that looked for the attribute on NFe would
    // miss.
    QTest::newRow("nfeProc") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                                "xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                                    + nfe().replace(" xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "")
                                    + "<protNFe versao=\"4.00\"><infProt><nProt>135250000000001</nProt></infProt>"
                                      "</protNFe></nfeProc>";
    // The two UTF-8 bytes of the accented letter become the single byte 0xC1. That is not valid
    // UTF-8, so the document can be read only by honouring the declared encoding.
    QTest::newRow("Latin-1") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                    + nfe().replace("DESTINATÁRIO", "DESTINAT\xc1RIO");
}

void TstLeitorNFe::leNFeEDocumentoProcessado()
{
    QFETCH(QByteArray, xml);
    NotaFiscalLida nota;
    QString erro;
    QVERIFY2(LeitorNFe::Ler(grava(xml), nota, erro), qPrintable(erro));
    QCOMPARE(nota.chave, Chave);
    // The amounts are compared as text, so the decimals must survive as written, trailing zeros
    // included.
    QCOMPARE(nota.vNF.Texto(), QStringLiteral("15320.45"));
    QCOMPARE(nota.pesoB.Texto(), QStringLiteral("1250.500")); // the first volume's
    QCOMPARE(nota.ufEmitente, QStringLiteral("SP"));
    // Issuer and recipient both have cMun and UF under the same names. Different values on each
    // side reveal a mix-up.
    QCOMPARE(nota.municipioEmitente, QStringLiteral("3550308"));
    QCOMPARE(nota.ufDestinatario, QStringLiteral("PR"));
    QCOMPARE(nota.municipioDestinatario, QStringLiteral("4106902"));
}

void TstLeitorNFe::recusa_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("motivo");
    // Constant because replace works in place: each case below alters its own copy.
    const QByteArray inteira = nfe();
    QTest::newRow("sem volume") << nfe("") << "peso bruto";
    QTest::newRow("volume sem peso bruto") << nfe("<vol><qVol>1</qVol></vol>") << "peso bruto";
    QTest::newRow("cortado") << inteira.left(inteira.size() / 2) << "XML inválido";
    QTest::newRow("vazio") << QByteArray() << "XML inválido";
    QTest::newRow("um CT-e") << QByteArray("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte Id=\"CTe1\"/></CTe>")
                             << "não é uma NF-e";
    // Element names stay as they were, so the namespace alone makes this a different document.
    QTest::newRow("outro namespace") << QByteArray(inteira).replace("portalfiscal.inf.br/nfe", "example.com/nfe")
                                     << "não é uma NF-e";
    // Drops two digits, leaving a key of 42.
    QTest::newRow("chave curta") << QByteArray(inteira).replace("Id=\"NFe3525", "Id=\"NFe25") << "44 dígitos";
    QTest::newRow("sem valor total") << QByteArray(inteira).replace("<vNF>15320.45</vNF>", "") << "vNF";
    QTest::newRow("valor com letras") << QByteArray(inteira).replace("15320.45", "15.320,45") << "vNF";
    // The issuer's city code is still present and must not be taken in its place.
    QTest::newRow("sem município do destinatário")
        << QByteArray(inteira).replace("<cMun>4106902</cMun>", "") << "destinatário";
    // A DOCTYPE is refused before anything is expanded or fetched.
    QTest::newRow("entidade externa")
        << "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
               + QByteArray(inteira).replace("EMITENTE DE TESTE", "&x;")
        << "DOCTYPE";
    QByteArray risos = "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY a \"ha\">";
    // Each entity from b to k refers ten times to the one before it. With a as "ha", k would
    // expand to 10 to the 10th copies, about 20 GB of text from a few hundred bytes.
    for (char c = 'b'; c <= 'k'; ++c)
        risos += QByteArray("<!ENTITY ") + c + " \"&" + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1)
                 + ";&" + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";&"
                 + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";\">";
    // libxml2 stops the nested definitions themselves (no expansion happens).
    QTest::newRow("billion laughs") << risos + "]>" + QByteArray(inteira).replace("EMITENTE DE TESTE", "&k;")
                                    << "XML inválido";
}

void TstLeitorNFe::recusa()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, motivo);
    NotaFiscalLida nota;
    nota.chave = QStringLiteral("antes");
    QString erro;
    QVERIFY(!LeitorNFe::Ler(grava(xml), nota, erro));
    // Only a fragment is looked for, so the wording around it is free to change.
    QVERIFY2(erro.contains(motivo), qPrintable(erro));
    QCOMPARE(nota.chave, QStringLiteral("antes")); // left as it was
}

void TstLeitorNFe::arquivoGrandeRecusadoSemLer()
{
    // 20 MB, sparse: refused by its size before a byte is read.
    const QString caminho = m_pasta.filePath(QStringLiteral("grande.xml"));
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // This is 20,971,520 bytes exactly, so a file that just reaches the size is refused already.
    // Growing it by resize avoids writing the content.
    QVERIFY(f.resize(20LL * 1024 * 1024));
    f.close();
    NotaFiscalLida nota;
    QString erro;
    QVERIFY(!LeitorNFe::Ler(caminho, nota, erro));
    QVERIFY2(erro.contains(QStringLiteral("20 MB")), qPrintable(erro));
    QVERIFY(!LeitorNFe::Ler(m_pasta.filePath(QStringLiteral("nao-existe.xml")), nota, erro));
    QVERIFY2(erro.contains(QStringLiteral("não encontrado")), qPrintable(erro));
}

QTEST_MAIN(TstLeitorNFe)
#include "tst_leitornfe.moc"
