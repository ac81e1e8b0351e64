// Documents written by other systems, read and written back: the canonical
// form (C14N, libxml2's own) of the input equals that of the output for every
// modal and for the shapes the program itself never writes (empty elements,
// zeros, integers, text case and accents, offsets, the protocol's Id, an Id
// that does not match the content); a document signed with the test
// certificate still verifies with xmlsec1 after `regerar`, and `regerar`
// refuses what it cannot keep.
//
// Each fixture is a document of the fixtures built in code with the few
// changes that give it its shape; the schemas say the changed input is valid
// before it is read.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/engine/validacaoxsd.h"
#include "tests/engine_mdfe/mdfefixtures.h"

#include "app/cli.h"
#include "common/arquivoduravel.h"
#include "engine/common/assinaturaxml.h"
#include "engine/common/certificado.h"
#include "engine/common/validacaoschema.h"
#include "engine/cte/ctexmlreader.h"
#include "engine/cte/ctexmlwriter.h"
#include "engine/mdfe/mdfexmlreader.h"
#include "engine/mdfe/mdfexmlwriter.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Canonical XML 1.0 of the whole document, straight from libxml2.
QByteArray C14N(const QString& xml)
{
    // libxml2 parses bytes, not UTF-16, so the text is encoded first; XML_PARSE_NONET keeps the
    // parser off the network.
    const QByteArray bytes = xml.toUtf8();
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
    // A failure comes back as a readable text in place of the canonical form, so the comparison in
    // the test prints it.
    if (!doc)
        return QByteArrayLiteral("(não é XML)");
    xmlChar* saida = nullptr;
    // No node set means the whole document, and the 0 leaves comments out. The result is a buffer
    // allocated by libxml2, or a negative length on failure; the bytes are copied into the
    // QByteArray before the buffer is freed.
    const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &saida);
    QByteArray c = n >= 0 ? QByteArray(reinterpret_cast<const char*>(saida), n) : QByteArrayLiteral("(falhou)");
    xmlFree(saida);
    xmlFreeDoc(doc);
    return c;
}

// `xml` with each change made once; empty when a change finds nothing to change.
QString Aplicar(QString xml, const QList<QPair<QString, QString>>& trocas)
{
    // The pairs run in order, each on the result of those before it, and replace changes every
    // occurrence of `de`. A pattern therefore has to carry enough of its surroundings to hit just
    // the intended place, as "<fone>1133334444</fone></enderEmit>" does.
    for (const auto& [de, para] : trocas) {
        // Giving up with an empty text lets the tests notice that the fixture no longer has the
        // expected shape, rather than pass on a document that was not changed.
        if (!xml.contains(de))
            return {};
        xml.replace(de, para);
    }
    return xml;
}

// The first element `tag` (start to end) replaced by `novo`.
QString TrocarElemento(QString xml, const QString& tag, const QString& novo)
{
    // Looks for the bare start tag: an element with attributes is not found, and "rodo" does not
    // match <rodoOS>. An empty input gives an empty result, so a failure in a nested call reaches
    // the outermost one.
    const qsizetype ini = xml.indexOf(u'<' + tag + u'>');
    const QString fecho = QStringLiteral("</") + tag + u'>';
    const qsizetype fim = xml.indexOf(fecho, ini);
    if (ini < 0 || fim < 0)
        return {};
    // The length runs from the start tag to the end of the closing tag: in "<a>12</a>", ini is 0,
    // fim is 5 and the closing tag has 4 characters, so 5 + 4 - 0 = 9 characters are replaced.
    return xml.replace(ini, fim + fecho.size() - ini, novo);
}

// Gives the fixture's XML in one of two states: bare, for the tests that sign it themselves, or
// signed with simulated values and wrapped with its protocol. `os` picks both the fixture and the
// model in the options, which have to agree.
QString BaseCTe(TVersaoCTe v, bool os, bool processado)
{
    TCTe c = os ? CTeFixtures::CTeOSCompleto(v) : CTeFixtures::CTeCompleto(v);
    const OpcoesXmlCTe op = CTeFixtures::Opcoes(v, os ? moCTeOS : moCTe);
    if (!processado) {
        TCTeXmlWriter w(c, op);
        w.GerarXml();
        return w.Xml();
    }
    CTeFixtures::GerarAssinado(c, op);
    CTeFixtures::SimularAutorizacao(c);
    // A new generation is needed because the text returned by GerarAssinado dates from before the
    // protocol was filled in.
    TCTeXmlWriter w(c, op);
    w.GerarXml();
    return w.Xml();
}

// The MDF-e counterpart of BaseCTe, with the same two states and the same order of steps.
QString BaseMDFe(bool processado)
{
    TMDFe m = MDFeFixtures::MDFeCompleto();
    if (!processado) {
        TMDFeXmlWriter w(m, MDFeFixtures::Opcoes());
        w.GerarXml();
        return w.Xml();
    }
    MDFeFixtures::GerarAssinado(m, MDFeFixtures::Opcoes());
    MDFeFixtures::SimularAutorizacao(m);
    TMDFeXmlWriter w(m, MDFeFixtures::Opcoes());
    w.GerarXml();
    return w.Xml();
}

// Read and written back with the options the program issues with (accents
// and spaces cleaned, a CSRT of its own): what was read must win.
QString ReescreverCTe(const QString& xml, TVersaoCTe v, bool os, QString* chaveDoConteudo = nullptr)
{
    TCTe lido;
    TCTeXmlReader leitor(lido);
    // A refused input gives the reader's message instead of XML, and `chaveDoConteudo` is left as
    // the caller had it.
    if (!leitor.LerXml(xml))
        return QStringLiteral("leitura: ") + leitor.Erro();
    TCTeXmlWriter w(lido, CTeFixtures::Opcoes(v, os ? moCTeOS : moCTe));
    w.GerarXml();
    // Left empty when the Id agrees with the content; otherwise it receives the key the content
    // gives. It is asked for after GerarXml.
    if (chaveDoConteudo)
        *chaveDoConteudo = w.ChaveConfere() ? QString() : w.ChaveDoConteudo();
    return w.Xml();
}

// Same contract as ReescreverCTe: the rewritten text, or "leitura: " and the message, with the
// content's key set when it differs from the Id.
QString ReescreverMDFe(const QString& xml, QString* chaveDoConteudo = nullptr)
{
    TMDFe lido;
    TMDFeXmlReader leitor(lido);
    if (!leitor.LerXml(xml))
        return QStringLiteral("leitura: ") + leitor.Erro();
    TMDFeXmlWriter w(lido, MDFeFixtures::Opcoes());
    w.GerarXml();
    if (chaveDoConteudo)
        *chaveDoConteudo = w.ChaveConfere() ? QString() : w.ChaveDoConteudo();
    return w.Xml();
}

// Joins folder, name and version suffix: "procCTe" with ve400 gives
// SchemasCTe400/procCTe_v4.00.xsd, and any other layout gives SchemasCTe/procCTe_v3.00.xsd.
QString Esquema(TVersaoCTe v, const QString& nome)
{
    return (v == ve400 ? QStringLiteral("SchemasCTe400/") : QStringLiteral("SchemasCTe/")) + nome
        + (v == ve400 ? QStringLiteral("_v4.00.xsd") : QStringLiteral("_v3.00.xsd"));
}

// Joins the errors into one text, so that a valid document compares equal to an empty string and
// an invalid one shows its messages in the test output.
QString ErrosMDFe(const QString& xml, const QString& arquivo)
{
    return ValidacaoXsd::Validar(xml, QStringLiteral("SchemasMDFe/") + arquivo).join(u'\n');
}

// The modal element on its own against its schema (the document schema
// skips the content of infModal).
QString ErrosModalMDFe(const QString& xml, const QString& arquivo)
{
    // ExtrairFilho fills the name and version of the element it finds; they are received here
    // because the call asks for them, and are not used further.
    QString nome;
    QString versao;
    const QString modal
        = ValidacaoSchema::ExtrairFilho(xml, QStringLiteral("infModal"), QStringLiteral("versaoModal"), nome, versao);
    // An absent modal counts as an error: returning nothing would look like a valid one.
    if (modal.isEmpty())
        return QStringLiteral("sem modal");
    return ErrosMDFe(modal, arquivo);
}

// The road group exactly as the CT-e fixture writes it. It is the text searched for when another
// modal takes its place, so a change in the fixture or in the writer's format has to be repeated
// here, or Aplicar gives back an empty document.
const QString kRodoCTe = QStringLiteral(
    "<rodo><RNTRC>12345678</RNTRC><occ><serie>1</serie><nOcc>10</nOcc><dEmi>2025-01-09</dEmi><emiOcc>"
    "<CNPJ>15975348000171</CNPJ><cInt>C1</cInt><IE>123456789</IE><UF>SP</UF><fone>1155556666</fone></emiOcc>"
    "</occ></rodo>");

// The modal groups of other systems, each with a zero, an integer form or a
// text the writer would format otherwise.
const QString kAereo = QStringLiteral(
    "<aereo><nMinu>000000123</nMinu><dPrevAereo>2025-01-12</dPrevAereo><natCarga><xDime>1234X1234X1234</xDime>"
    "<cInfManu>01</cInfManu><cInfManu>99</cInfManu></natCarga><tarifa><CL>G</CL><cTar>T1</cTar>"
    "<vTar>0.00</vTar></tarifa><peri><nONU>1203</nONU><qTotEmb>2 tambores</qTotEmb><infTotAP>"
    "<qTotProd>12.0000</qTotProd><uniAP>1</uniAP></infTotAP></peri></aereo>");
// The zero amount in vAFRMM has to survive: for a value the program sets itself, zero can mean
// that the element is left out.
const QString kAquav
    = QStringLiteral("<aquav><vPrest>1500.00</vPrest><vAFRMM>0.00</vAFRMM><xNavio>Navio Estrela do Sul</xNavio><balsa>"
                     "<xBalsa>Balsa 1</xBalsa></balsa><nViag>12</nViag><direc>N</direc><irin>PPXX1</irin><detCont>"
                     "<nCont>ABCU1234567</nCont><lacre><nLacre>L1</nLacre></lacre></detCont><tpNav>0</tpNav></aquav>");
const QString kFerrov = QStringLiteral(
    "<ferrov><tpTraf>2</tpTraf><trafMut><respFat>1</respFat><ferrEmi>1</ferrEmi><vFrete>0.00</vFrete>"
    "<ferroEnv><CNPJ>12345678000195</CNPJ><xNome>Ferrovia Parceira</xNome><enderFerro><xLgr>Rua da Estação</xLgr>"
    "<cMun>3550308</cMun><xMun>São Paulo</xMun><CEP>01001000</CEP><UF>SP</UF></enderFerro></ferroEnv>"
    "</trafMut><fluxo>FLX-1</fluxo></ferrov>");
// The tariff is a plain 12, without the decimals the writer would add to a value of its own.
const QString kDuto = QStringLiteral("<duto><vTar>12</vTar><dIni>2025-01-10</dIni><dFim>2025-01-12</dFim></duto>");
// Holds an empty CNPJ element, which has to come back as an element and not disappear.
const QString kMultimodal = QStringLiteral(
    "<multimodal><COTM>123456</COTM><indNegociavel>0</indNegociavel><seg><infSeg><xSeg>Seguradora</xSeg><CNPJ/>"
    "</infSeg><nApol>A1</nApol><nAver>V1</nAver></seg></multimodal>");

// The MDF-e groups take the place of the whole rodo element through TrocarElemento, so unlike
// kRodoCTe no copy of the fixture's road group is needed.
const QString kAereoMDFe = QStringLiteral(
    "<aereo><nac>PR</nac><matr>GABCD</matr><nVoo>AB1234</nVoo><cAerEmb>GRU</cAerEmb><cAerDes>CWB</cAerDes>"
    "<dVoo>2025-01-10</dVoo></aereo>");
const QString kAquavMDFe = QStringLiteral(
    "<aquav><irin>PPXX1</irin><tpEmb>01</tpEmb><cEmbar>EMB1</cEmbar><xEmbar>Navio Estrela</xEmbar><nViag>7</nViag>"
    "<cPrtEmb>BRSSZ</cPrtEmb><cPrtDest>BRPNG</cPrtDest><infTermCarreg><cTermCarreg>T1</cTermCarreg>"
    "<xTermCarreg>Terminal um</xTermCarreg></infTermCarreg></aquav>");
// Mixes an integer weight, a weight with three decimals, a zero and a time with offset -00:00,
// each of which has to be written as it was read.
const QString kFerrovMDFe = QStringLiteral(
    "<ferrov><trem><xPref>PREF1</xPref><dhTrem>2025-01-10T10:00:00-00:00</dhTrem><xOri>SPO</xOri><xDest>CWB</xDest>"
    "<qVag>1</qVag></trem><vag><pesoBC>12</pesoBC><pesoR>12.500</pesoR><serie>ABC</serie><nVag>1</nVag>"
    "<TU>0.00</TU></vag></ferrov>");

// The authorised-access request of other systems (layout 4.00 CT-e, MDF-e).
const QString kInfPAA = QStringLiteral(
    "<infPAA><CNPJPAA>15975348000171</CNPJPAA><PAASignature><SignatureValue>c2lnbmF0dXJl</SignatureValue>"
    "<RSAKeyValue><Modulus>bW9kdWx1cw==</Modulus><Exponent>AQAB</Exponent></RSAKeyValue></PAASignature></infPAA>");

// A document key that is not the one its content gives (another number).
const QString kOutraChaveCTe = QStringLiteral("35250111222333000181570010000099991102030404");

} // namespace

// The round-trip tests read and rewrite in memory with the Reescrever functions; those about
// signatures and refusals go through the command line with Regerar. The tests share the folder,
// the certificate and the file counter, which initTestCase and Gravar look after.
class TstIdaEVolta : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other tests and skips them if it fails, so they can rely on the
    // folder and the certificate being there.
    void initTestCase();
    void cteVoltaComoFoiLido_data();
    void cteVoltaComoFoiLido();
    void mdfeVoltaComoFoiLido_data();
    void mdfeVoltaComoFoiLido();
    void documentoDoProgramaSegueFormatado();
    void modaisLidosParaImpressao();
    void chaveQueNaoConfereEAvisada();
    void assinadoContinuaValido_data();
    void assinadoContinuaValido();
    void regerarRecusa_data();
    void regerarRecusa();
    void assinarRecusaChaveQueNaoConfere();

private:
    int Regerar(const QString& xml, QString& saidaXml, QString& erros);
    bool Xmlsec(const QString& xml, const QString& elemento, QString& saida);
    QString Gravar(const QString& nome, const QString& xml);

    // Holds the generated certificates and the files the tests write; QTemporaryDir removes the
    // folder when the object is destroyed.
    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    // Opened once from the test PFX and then used to sign in assinadoContinuaValido.
    std::unique_ptr<TCertificado> m_cert;
    // Incremented for each file written, so that two calls with the same base name never share a
    // path.
    int m_seq = 0;
};

void TstIdaEVolta::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_c = GerarCertificadosTeste(m_dir.path());
    QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
    QFile pfx(m_c.a1);
    QVERIFY(pfx.open(QIODevice::ReadOnly));
    m_cert = TCertificado::AbrirPFX(pfx.readAll(), m_c.senha);
    QVERIFY(m_cert);
}

// Names the files in sequence, such as entrada-1.xml and xmlsec-2.xml, and returns the path even
// if writing failed.
QString TstIdaEVolta::Gravar(const QString& nome, const QString& xml)
{
    const QString caminho = m_dir.filePath(QStringLiteral("%1-%2.xml").arg(nome).arg(++m_seq));
    QString erro;
    // The QVERIFY macros leave with a plain return and cannot be used in a function that returns a
    // value, so a failure is logged here and shows up later when the file is missing.
    if (!ArquivoDuravel::Gravar(caminho, xml.toUtf8(), erro))
        qWarning() << erro;
    return caminho;
}

// Checks the signature with a program independent of the code under test, trusting the test
// authority. XML has no ID attributes without a DTD, so --id-attr names the element whose Id the
// signature's "#..." reference points to.
bool TstIdaEVolta::Xmlsec(const QString& xml, const QString& elemento, QString& saida)
{
    return Executar(QStringLiteral("xmlsec1"),
                    { QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_c.caPem,
                      QStringLiteral("--id-attr:Id"), elemento, Gravar(QStringLiteral("xmlsec"), xml) },
                    &saida)
        == 0;
}

// Runs the command inside the test process and returns its exit code, with the messages in
// `erros`. The input's name is new on each call, and so is the output's, so a result left by an
// earlier call cannot be taken for this one.
int TstIdaEVolta::Regerar(const QString& xml, QString& saidaXml, QString& erros)
{
    const QString entrada = Gravar(QStringLiteral("entrada"), xml);
    const QString saida = entrada + QStringLiteral(".saida");
    QString out;
    QTextStream s(&out);
    QTextStream e(&erros);
    const int codigo = executaCli({ QStringLiteral("regerar"), entrada, QStringLiteral("-o"), saida }, s, e);
    e.flush();
    QFile f(saida);
    // When the command wrote no file the text is empty, which is how regerarRecusa tells that
    // nothing was produced.
    saidaXml = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    return codigo;
}

void TstIdaEVolta::cteVoltaComoFoiLido_data()
{
    QTest::addColumn<QString>("entrada"); // empty when a change did not apply
    QTest::addColumn<QString>("esquema");
    QTest::addColumn<QString>("modal"); // modal schema, empty for road

    for (const TVersaoCTe v : { ve300, ve400 }) {
        const QString vs = v == ve400 ? QStringLiteral("4.00") : QStringLiteral("3.00");
        const QString cte = BaseCTe(v, false, true);
        const QString os = BaseCTe(v, true, true);
        const QString procCTe = Esquema(v, QStringLiteral("procCTe"));
        const QString procOS = Esquema(v, QStringLiteral("procCTeOS"));
        // Adds the layout to the row's name, as in "parte no exterior 4.00", because the same
        // shapes run for both layouts and row names should differ.
        const auto linha = [&](const char* nome) -> QTestData& { return QTest::addRow("%s %s", nome, qPrintable(vs)); };
        linha("como o programa escreve") << cte << procCTe << QString();
        linha("CT-e OS como o programa escreve") << os << procOS << QString();
        // Shapes of other systems.
        linha("vazios, zeros, inteiros, textos, fuso, protocolo") << Aplicar(
            cte,
            { { "<IE>1234567890</IE>", "<IE/>" },
              { "<pICMS>12.00</pICMS>", "<pICMS>12</pICMS>" },
              { "<qCarga>40.0000</qCarga>", "<qCarga>40</qCarga>" },
              { "<vTotTrib>255.00</vTotTrib>", "<vTotTrib>0.00</vTotTrib>" },
              { "<vCarga>25000.50</vCarga>", "<vCarga>0.00</vCarga>" },
              { "<vICMSUFIni>0.00</vICMSUFIni>", "<vICMSUFIni>0</vICMSUFIni>" },
              { "<xObs>Observacao geral do documento</xObs>", "<xObs>Observação   geral do documento</xObs>" },
              { "<dhEmi>2025-01-10T14:05:00+00:00</dhEmi>", "<dhEmi>2025-01-10T14:05:00-00:00</dhEmi>" },
              { "<infProt>", "<infProt Id=\"CTe135250000012345\">" } })
                                                                  << procCTe << QString();
        // An address abroad: state EX, a foreign country and no CEP element. The pattern reaches
        // as far as </enderReme>, which ties the change to the sender's address and leaves other
        // parties in the same city alone.
        linha("parte no exterior") << Aplicar(
            cte,
            { { "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><CEP>04567000</CEP><UF>SP</UF>"
                "<cPais>1058</cPais><xPais>BRASIL</xPais></enderReme>",
                "<cMun>9999999</cMun><xMun>Exterior</xMun><UF>EX</UF><cPais>1600</cPais>"
                "<xPais>China</xPais></enderReme>" } })
                                   << procCTe << QString();
        // One zero is added as a new element with decimals and another replaces an amount as a
        // bare 0; the two forms have to come back different from each other.
        linha("CT-e OS com tributos federais e valores zerados")
            << Aplicar(os,
                       { { "<infTribFed><vINSS>5.00</vINSS></infTribFed>",
                           "<infTribFed><vPIS>0.00</vPIS><vINSS>0</vINSS></infTribFed>" },
                         { "<vDoc>100.00</vDoc>", "<vDoc>0.00</vDoc>" },
                         { "<qCarga>42.0000</qCarga>", "<qCarga>42</qCarga>" } })
            << procOS << QString();
        // The connection attributes belong to the wrapper and infFisco to the protocol, so this
        // row covers data that lies outside the signed element.
        if (v == ve400)
            linha("conexão e mensagem do fisco no protocolo") << Aplicar(
                cte,
                { { "versao=\"4.00\"><CTe",
                    "versao=\"4.00\" ipTransmissor=\"192.168.0.1\" nPortaCon=\"443\" "
                    "dhConexao=\"2025-01-10T14:06:30-03:00\"><CTe" },
                  { "</infProt></protCTe>",
                    "</infProt><infFisco><cMsg>123</cMsg><xMsg>Mensagem do fisco</xMsg></infFisco></protCTe>" } })
                                                              << procCTe << QString();
        if (v == ve400)
            linha("pedido de acesso autorizado")
                << Aplicar(cte, { { "</infRespTec>", QStringLiteral("</infRespTec>") + kInfPAA } }) << procCTe
                << QString();
        if (v == ve400) // not schema-valid, but nothing is made up for it
            linha("CT-e OS sem CRT") << Aplicar(os, { { "<CRT>3</CRT>", "" } }) << QString() << QString();
        // Every other modal, as the published modal schemas have it.
        const struct {
            const char* nome;
            const char* codigo;
            QString grupo;
            // The base name of the modal schema; Esquema adds the folder and version, so
            // "cteModalAereo" becomes SchemasCTe400/cteModalAereo_v4.00.xsd for layout 4.00.
            const char* esquema;
        } modais[] = { { "aéreo", "02", kAereo, "cteModalAereo" },
                       { "aquaviário", "03", kAquav, "cteModalAquaviario" },
                       { "ferroviário", "04", kFerrov, "cteModalFerroviario" },
                       { "dutoviário", "05", kDuto, "cteModalDutoviario" },
                       { "multimodal", "06", kMultimodal, "cteMultiModal" } };
        // The modal code and the group have to change together, or the document would announce
        // road and carry something else. Both schemas are given: the document's does not look
        // inside infModal.
        for (const auto& m : modais)
            QTest::addRow("modal %s %s", m.nome, qPrintable(vs))
                << Aplicar(cte,
                           { { "<modal>01</modal>", QStringLiteral("<modal>%1</modal>").arg(QLatin1String(m.codigo)) },
                             { kRodoCTe, m.grupo } })
                << procCTe << Esquema(v, QLatin1String(m.esquema));
    }
}

void TstIdaEVolta::cteVoltaComoFoiLido()
{
    QFETCH(QString, entrada);
    QFETCH(QString, esquema);
    QFETCH(QString, modal);
    // Aplicar gives an empty text when a pattern was not found. Without this check the row would
    // fail further on with a misleading schema error.
    QVERIFY2(!entrada.isEmpty(), "a change of the fixture did not apply");
    if (!esquema.isEmpty())
        QCOMPARE(ValidacaoXsd::Validar(entrada, esquema).join(u'\n'), QString());
    if (!modal.isEmpty())
        QCOMPARE(ValidacaoXsd::ValidarModal(entrada, modal).join(u'\n'), QString());
    // The layout is taken from the schema's name or, in the row that has no schema, from the
    // versao attribute. The conditional applies to the whole "or", since || binds tighter than ?:.
    const TVersaoCTe v
        = esquema.contains(QLatin1String("4.00")) || entrada.contains(QLatin1String("versao=\"4.00\"")) ? ve400 : ve300;
    const QString saida = ReescreverCTe(entrada, v, entrada.contains(QLatin1String("<CTeOS")));
    // Canonical form evens out what carries no meaning, such as attribute order or <IE/> against
    // <IE></IE>, but keeps text as it is, so 12 and 12.00 still count as different.
    QCOMPARE(QString::fromUtf8(C14N(saida)), QString::fromUtf8(C14N(entrada)));
}

// There is no schema column for the document: MDF-e rows use a single layout, and the test names
// its schema itself.
void TstIdaEVolta::mdfeVoltaComoFoiLido_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("modal");
    const QString mdfe = BaseMDFe(true);
    QTest::newRow("como o programa escreve") << mdfe << QString();
    // The new departure time is the same instant in another notation: 15:00-03:00 is 18:00 UTC.
    // The other changes drop a CNPJ, empty another, shorten a decimal and give the protocol an Id.
    QTest::newRow("e-mail, vazios, zeros, inteiros, fuso, protocolo") << Aplicar(
        mdfe,
        { { "<fone>1133334444</fone></enderEmit>",
            "<fone>1133334444</fone><email>contato@exemplo.com.br</email></enderEmit>" },
          { "<respSeg>1</respSeg><CNPJ>11222333000181</CNPJ>", "<respSeg>1</respSeg>" },
          { "<xSeg>SEGURADORA EXEMPLO</xSeg><CNPJ>98765432000198</CNPJ>", "<xSeg>Seguradora Exemplo</xSeg><CNPJ/>" },
          { "<dhIniViagem>2025-01-10T15:00:00-03:00</dhIniViagem>",
            "<dhIniViagem>2025-01-10T18:00:00-00:00</dhIniViagem>" },
          { "<vValePed>45.50</vValePed>", "<vValePed>45.5</vValePed>" },
          { "<infProt>", "<infProt Id=\"MDFe935250000012345\">" } }) << QString();
    // Adds groups and elements beside those of the fixture, placed where the layout's order wants
    // them; the schema check in the test would refuse them anywhere else.
    QTest::newRow("documentos, contrato, pagamento e pedidos que o programa não preenche")
        << Aplicar(mdfe,
                   { { "<infNFe><chNFe>35250111222333000181550010000001231000000012</chNFe></infNFe>",
                       "<infNFe><chNFe>35250111222333000181550010000001231000000012</chNFe>"
                       "<SegCodBarra>123456789012345678901234567890123456</SegCodBarra><indReentrega>1</indReentrega>"
                       "<infUnidTransp><tpUnidTransp>1</tpUnidTransp><idUnidTransp>ABC1D23</idUnidTransp>"
                       "<qtdRat>1</qtdRat></infUnidTransp><peri><nONU>1203</nONU><qTotProd>10 litros</qTotProd></peri>"
                       "</infNFe>" },
                     { "</infCTe></infMunDescarga>",
                       "</infCTe><infMDFeTransp><chMDFe>35250111222333000181580010000000241102030401</chMDFe>"
                       "<indReentrega>1</indReentrega></infMDFeTransp></infMunDescarga>" },
                     { "<infContratante><CNPJ>12345678000195</CNPJ></infContratante>",
                       "<infContratante><CNPJ>12345678000195</CNPJ><infContrato><NroContrato>C-1</NroContrato>"
                       "<vContratoGlobal>0.00</vContratoGlobal></infContrato></infContratante>" },
                     { "<vContrato>1545.50</vContrato><indPag>1</indPag>",
                       "<vContrato>1545.50</vContrato><indAltoDesemp>1</indAltoDesemp><indPag>1</indPag>"
                       "<vAdiant>100.00</vAdiant>" },
                     { "</infPrazo><infBanc>", "</infPrazo><tpAntecip>0</tpAntecip><infBanc>" },
                     { "</infRespTec>",
                       QStringLiteral("</infRespTec><infSolicNFF><xSolic>Pedido de nota</xSolic>"
                                      "</infSolicNFF>")
                           + kInfPAA } })
        << QString();
    QTest::newRow("conexão e mensagem do fisco no protocolo")
        << Aplicar(mdfe,
                   { { "versao=\"3.00\"><MDFe",
                       "versao=\"3.00\" ipTransmissor=\"10.0.0.1\" nPortaCon=\"8443\" "
                       "dhConexao=\"2025-01-10T14:06:30-03:00\"><MDFe" },
                     { "</infProt></protMDFe>",
                       "</infProt><infFisco><cMsg>123</cMsg><xMsg>Mensagem do fisco</xMsg></infFisco></protMDFe>" } })
        << QString();
    // The groups are present but have no children. The inner call replaces infANTT first and hands
    // its result to the outer one; if either element is missing the row's input is empty and the
    // test says so.
    QTest::newRow("infANTT e infAdic vazios")
        << TrocarElemento(TrocarElemento(mdfe, QStringLiteral("infANTT"), QStringLiteral("<infANTT/>")),
                          QStringLiteral("infAdic"), QStringLiteral("<infAdic/>"))
        << QString();
    // The code in <modal> changes along with the group, as it does for the CT-e rows, and here the
    // third argument of the row is the modal's own schema file.
    QTest::newRow("modal aéreo") << Aplicar(TrocarElemento(mdfe, QStringLiteral("rodo"), kAereoMDFe),
                                            { { "<modal>1</modal>", "<modal>2</modal>" } })
                                 << QStringLiteral("mdfeModalAereo_v3.00.xsd");
    QTest::newRow("modal aquaviário") << Aplicar(TrocarElemento(mdfe, QStringLiteral("rodo"), kAquavMDFe),
                                                 { { "<modal>1</modal>", "<modal>3</modal>" } })
                                      << QStringLiteral("mdfeModalAquaviario_v3.00.xsd");
    QTest::newRow("modal ferroviário") << Aplicar(TrocarElemento(mdfe, QStringLiteral("rodo"), kFerrovMDFe),
                                                  { { "<modal>1</modal>", "<modal>4</modal>" } })
                                       << QStringLiteral("mdfeModalFerroviario_v3.00.xsd");
}

void TstIdaEVolta::mdfeVoltaComoFoiLido()
{
    QFETCH(QString, entrada);
    QFETCH(QString, modal);
    QVERIFY2(!entrada.isEmpty(), "a change of the fixture did not apply");
    QCOMPARE(ErrosMDFe(entrada, QStringLiteral("procMDFe_v3.00.xsd")), QString());
    // The document schema has already accepted the input above, but it skips the content of
    // infModal; the modal is checked on its own before the round trip.
    if (!modal.isEmpty())
        QCOMPARE(ErrosModalMDFe(entrada, modal), QString());
    const QString saida = ReescreverMDFe(entrada);
    QCOMPARE(QString::fromUtf8(C14N(saida)), QString::fromUtf8(C14N(entrada)));
}

// What the program fills itself has no form as read: the layout's format.
void TstIdaEVolta::documentoDoProgramaSegueFormatado()
{
    TCTe c = CTeFixtures::CTeCompleto(ve400);
    c.imp.vTotTrib = 12;
    c.compl_.xObs = QStringLiteral("Observação   geral");
    TCTeXmlWriter w(c, CTeFixtures::Opcoes(ve400));
    w.GerarXml();
    QVERIFY(w.Xml().contains(QLatin1String("<vTotTrib>12.00</vTotTrib>")));
    QVERIFY(w.Xml().contains(QLatin1String("<xObs>Observacao geral</xObs>")));

    // A document read and then changed writes the new value in the layout's format.
    TCTe lido;
    TCTeXmlReader leitor(lido);
    // The shortened 12 stands for a number written by another system, so the model now remembers a
    // text that differs from the layout's 12.00.
    QVERIFY(leitor.LerXml(
        w.Xml().replace(QLatin1String("<vTotTrib>12.00</vTotTrib>"), QLatin1String("<vTotTrib>12</vTotTrib>"))));
    // Assigning a value has to discard the text that was read. If it stayed, the old 12 would be
    // written again; as it is, a zero set by the program leaves the element out, while a zero read
    // from a document is kept.
    lido.imp.vTotTrib = 0;
    lido.vPrest.vTPrest = 1600;
    TCTeXmlWriter w2(lido, CTeFixtures::Opcoes(ve400));
    w2.GerarXml();
    QVERIFY2(!w2.Xml().contains(QLatin1String("<vTotTrib>")), qPrintable(w2.Xml()));
    QVERIFY(w2.Xml().contains(QLatin1String("<vTPrest>1600.00</vTPrest>")));
}

// What the prints read of the modals the program never fills.
void TstIdaEVolta::modaisLidosParaImpressao()
{
    const QString cte = BaseCTe(ve400, false, true);
    // Reads the base document with another modal in it and returns the model. It only warns when
    // reading fails, since it returns a value and cannot use QVERIFY; the comparisons that follow
    // then fail on the unfilled fields.
    const auto ler = [&](const char* codigo, const QString& grupo) {
        TCTe c;
        TCTeXmlReader leitor(c);
        const QString xml
            = Aplicar(cte,
                      { { "<modal>01</modal>", QStringLiteral("<modal>%1</modal>").arg(QLatin1String(codigo)) },
                        { kRodoCTe, grupo },
                        { "T14:05:00+00:00</dhEmi>", "T14:05:00-00:00</dhEmi>" } });
        if (!leitor.LerXml(xml))
            qWarning() << leitor.Erro();
        return c;
    };
    const TCTe aereo = ler("02", kAereo);
    QCOMPARE(aereo.ide.modal, mdAereo);
    // The number is held as text, so its leading zeros are part of the value.
    QCOMPARE(aereo.infCTeNorm.aereo.nMinu, QStringLiteral("000000123"));
    QCOMPARE(aereo.infCTeNorm.aereo.dPrevAereo, QDate(2025, 1, 12));
    QCOMPARE(aereo.infCTeNorm.aereo.cInfManu, (QStringList { QStringLiteral("01"), QStringLiteral("99") }));
    QCOMPARE(aereo.infCTeNorm.aereo.tarifa.CL, QStringLiteral("G"));
    // "-00:00" is UTC: the date is read, and the key still agrees.
    QCOMPARE(aereo.ide.dhEmi, QDateTime(QDate(2025, 1, 10), QTime(14, 5), Qt::UTC));
    const TCTe ferrov = ler("04", kFerrov);
    QCOMPARE(ferrov.infCTeNorm.ferrov.tpTraf, QStringLiteral("2"));
    QCOMPARE(ferrov.infCTeNorm.ferrov.respFat, QStringLiteral("1"));
    QCOMPARE(ferrov.infCTeNorm.ferrov.fluxo, QStringLiteral("FLX-1"));
    const TCTe duto = ler("05", kDuto);
    QCOMPARE(duto.infCTeNorm.duto.vTar, Decimal(12));
    QCOMPARE(duto.infCTeNorm.duto.dFim, QDate(2025, 1, 12));
    const TCTe multimodal = ler("06", kMultimodal);
    QCOMPARE(multimodal.infCTeNorm.multimodal.COTM, QStringLiteral("123456"));
    QCOMPARE(multimodal.infCTeNorm.multimodal.nApol, QStringLiteral("A1"));
    // Starts with a marker because ReescreverCTe does not touch the variable when reading fails;
    // the empty value expected below therefore shows that the document was read and that its key
    // agreed.
    QString chave = QStringLiteral("(não gerado)");
    ReescreverCTe(Aplicar(cte, { { "T14:05:00+00:00</dhEmi>", "T14:05:00-00:00</dhEmi>" } }), ve400, false, &chave);
    QCOMPARE(chave, QString());

    TMDFe m;
    TMDFeXmlReader leitor(m);
    // Puts two modal groups where rodo was, so that one read covers both. The code says rail, yet
    // the air group has to be filled as well.
    QVERIFY(leitor.LerXml(Aplicar(TrocarElemento(BaseMDFe(true), QStringLiteral("rodo"), kFerrovMDFe + kAereoMDFe),
                                  { { "<modal>1</modal>", "<modal>4</modal>" } })));
    QCOMPARE(m.infModal.ferrov.qVag, 1);
    QCOMPARE(m.infModal.ferrov.dhTrem, QDateTime(QDate(2025, 1, 10), QTime(10, 0), Qt::UTC));
    QCOMPARE(m.infModal.ferrov.vag.Count(), 1);
    // Compares the text and not the value: 12.5 would be the same number but not what was read.
    QCOMPARE(m.infModal.ferrov.vag[0].pesoR.Texto(), QStringLiteral("12.500"));
    QCOMPARE(m.infModal.aereo.nVoo, QStringLiteral("AB1234"));
}

// The reader keeps the Id it read; the writer tells the key the content gives.
void TstIdaEVolta::chaveQueNaoConfereEAvisada()
{
    const QString base = BaseCTe(ve400, false, true);
    // The Id is the prefix "CTe" followed by the 44-digit key, so dropping three characters leaves
    // the key. If nothing matched, value(0) gives an empty text and the size check stops the test.
    const QString id = ValidacaoXsd::Textos(base, QStringLiteral("//c:infCte/@Id")).value(0).mid(3);
    QCOMPARE(id.size(), 44);
    // Replaces the key wherever it occurs, the signature's reference to the Id included, so the
    // document agrees with itself and disagrees only with its content. The new key carries number
    // 9999 where the document says 1234.
    const QString entrada = QString(base).replace(id, kOutraChaveCTe);
    QString chave;
    const QString saida = ReescreverCTe(entrada, ve400, false, &chave);
    QCOMPARE(QString::fromUtf8(C14N(saida)), QString::fromUtf8(C14N(entrada)));
    // The content was not touched, so the key worked out from it is the one the document had at
    // first.
    QCOMPARE(chave, id);

    QString mdfeChave;
    const QString mdfe = BaseMDFe(true).replace(MDFeFixtures::kChaveCompleto,
                                                QStringLiteral("35250111222333000181580010000099991102030401"));
    QCOMPARE(QString::fromUtf8(C14N(ReescreverMDFe(mdfe, &mdfeChave))), QString::fromUtf8(C14N(mdfe)));
    QCOMPARE(mdfeChave, MDFeFixtures::kChaveCompleto);
}

// The inputs start from unsigned documents, and the foreign shapes are put in before signing: a
// change to the signed element afterwards would break its digest.
void TstIdaEVolta::assinadoContinuaValido_data()
{
    QTest::addColumn<QString>("familia");
    QTest::addColumn<QString>("semAssinatura");
    QTest::newRow("CT-e 4.00 aéreo com vazios e zeros")
        << QStringLiteral("CTe")
        << Aplicar(BaseCTe(ve400, false, false),
                   { { "<modal>01</modal>", "<modal>02</modal>" },
                     { kRodoCTe, kAereo },
                     { "<IE>1234567890</IE>", "<IE/>" },
                     { "<pICMS>12.00</pICMS>", "<pICMS>12</pICMS>" },
                     { "<vTotTrib>255.00</vTotTrib>", "<vTotTrib>0.00</vTotTrib>" } });
    // The new issue time is the same instant written in UTC: 14:05-03:00 is 17:05-00:00.
    QTest::newRow("MDF-e com e-mail e seguro sem CNPJ")
        << QStringLiteral("MDFe")
        << Aplicar(BaseMDFe(false),
                   { { "<fone>1133334444</fone></enderEmit>",
                       "<fone>1133334444</fone><email>contato@exemplo.com.br</email></enderEmit>" },
                     { "<respSeg>1</respSeg><CNPJ>11222333000181</CNPJ>", "<respSeg>1</respSeg>" },
                     { "<dhEmi>2025-01-10T14:05:00-03:00</dhEmi>", "<dhEmi>2025-01-10T17:05:00-00:00</dhEmi>" } });
}

void TstIdaEVolta::assinadoContinuaValido()
{
    QFETCH(QString, familia);
    QFETCH(QString, semAssinatura);
    QVERIFY2(!semAssinatura.isEmpty(), "a change of the fixture did not apply");
    // The two families spell the signed element differently: infCte has a small "te", while
    // infMDFe keeps its capitals. XML names are case-sensitive, so signing and verifying need the
    // exact form.
    const QString elemento = familia == QLatin1String("CTe") ? QStringLiteral("infCte") : QStringLiteral("infMDFe");
    const QString assinado = AssinaturaXml::Assinar(semAssinatura, familia, elemento, *m_cert);
    QString veredito;
    // Verified before regerar touches it, so that a failure further down can be put down to the
    // rewriting and not to the signing.
    QVERIFY2(Xmlsec(assinado, elemento, veredito), qPrintable(veredito));

    QString saida;
    QString erros;
    QCOMPARE(Regerar(assinado, saida, erros), 0);
    // A "%" left in a message would be a placeholder that was never filled in.
    QVERIFY2(!erros.contains(QLatin1Char('%')), qPrintable(erros));
    QCOMPARE(QString::fromUtf8(C14N(saida)), QString::fromUtf8(C14N(assinado)));
    QVERIFY2(Xmlsec(saida, elemento, veredito), qPrintable(veredito));

    // Authorised later: written with its protocol, the signed element is still
    // the one read.
    QString processado;
    // The signed text is read into a fresh model, gets a protocol and is written again: the route
    // of a document that is authorised after it was signed.
    if (familia == QLatin1String("CTe")) {
        TCTe c;
        TCTeXmlReader leitor(c);
        QVERIFY(leitor.LerXml(assinado));
        CTeFixtures::SimularAutorizacao(c);
        TCTeXmlWriter w(c, CTeFixtures::Opcoes(ve400));
        w.GerarXml();
        processado = w.Xml();
    } else {
        TMDFe m;
        TMDFeXmlReader leitor(m);
        QVERIFY(leitor.LerXml(assinado));
        MDFeFixtures::SimularAutorizacao(m);
        TMDFeXmlWriter w(m, MDFeFixtures::Opcoes());
        w.GerarXml();
        processado = w.Xml();
    }
    // Makes sure the protocol was written; without it the comparison below would cover nothing
    // new.
    QVERIFY(processado.contains(QLatin1String("<nProt>")));
    // Compares just the signed element, because the wrapper and the protocol around it are meant
    // to be new.
    QCOMPARE(AssinaturaXml::CanonicoDoElemento(processado, elemento),
             AssinaturaXml::CanonicoDoElemento(assinado, elemento));
    QVERIFY2(Xmlsec(processado, elemento, veredito), qPrintable(veredito));
}

// Exit codes and messages of regerar for what it must not write.
void TstIdaEVolta::regerarRecusa_data()
{
    // Each row gives an input, the exit code and a fragment of the message. A code of 0 is a
    // warning and not a refusal: the document is written all the same.
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("trecho"); // in the messages

    const QString mdfe = BaseMDFe(true);
    QTest::newRow("MDF-e de outro modelo")
        << QString(mdfe).replace(QLatin1String("<mod>58</mod>"), QLatin1String("<mod>57</mod>")) << 1
        << QStringLiteral("não é um MDF-e (modelo 58)");
    const QString cte = BaseCTe(ve300, false, true);
    // The replacement covers the wrapper as well as the document, since both may carry the same
    // versao attribute.
    QTest::newRow("CT-e no leiaute 2.00")
        << QString(cte).replace(QLatin1String("versao=\"3.00\""), QLatin1String("versao=\"2.00\"")) << 1
        << QStringLiteral("leiaute 2.00");
    QTest::newRow("CT-e de outro modelo")
        << QString(cte).replace(QLatin1String("<mod>57</mod>"), QLatin1String("<mod>64</mod>")) << 1
        << QStringLiteral("não é um CT-e (modelo 57)");
    QString outraChave = cte;
    // The key is taken from the unchanged document; the copy in outraChave is altered in place
    // while the row is being built.
    const QString id = ValidacaoXsd::Textos(cte, QStringLiteral("//c:infCte/@Id")).value(0).mid(3);
    QTest::newRow("Id que não confere: aviso, gravado")
        << outraChave.replace(id, kOutraChaveCTe) << 0 << QStringLiteral("não confere com os dados do documento");
    // A signed element the writer cannot keep: an element the layout does
    // not have (refused by the schema, still well-formed) would be lost.
    QTest::newRow("assinado que mudaria")
        << QString(cte).replace(QLatin1String("</ide>"), QLatin1String("<extra>1</extra></ide>")) << 1
        << QStringLiteral("infCte/ide/extra");
}

void TstIdaEVolta::regerarRecusa()
{
    QFETCH(QString, entrada);
    QFETCH(int, codigo);
    QFETCH(QString, trecho);
    QString saida;
    QString erros;
    QCOMPARE(Regerar(entrada, saida, erros), codigo);
    QVERIFY2(erros.contains(trecho), qPrintable(erros));
    QVERIFY2(!erros.contains(QLatin1Char('%')), qPrintable(erros));
    // Ties the two results together: a refusal must leave no output file, and a success, with or
    // without a warning, must leave one.
    QCOMPARE(saida.isEmpty(), codigo != 0);
}

// Signing a document whose Id names another key than its content is refused;
// validating it warns.
void TstIdaEVolta::assinarRecusaChaveQueNaoConfere()
{
    const QString base = BaseCTe(ve400, false, false);
    const QString id = ValidacaoXsd::Textos(base, QStringLiteral("//c:infCte/@Id")).value(0).mid(3);
    const QString arquivo = Gravar(QStringLiteral("assinar"), QString(base).replace(id, kOutraChaveCTe));
    QString out;
    QString err;
    QTextStream s(&out);
    QTextStream e(&err);
    // The command gets the certificate as a path and the password through a file, both made by
    // initTestCase.
    const int codigo = executaCli({ QStringLiteral("assinar"), arquivo, QStringLiteral("--pfx"), m_c.a1,
                                    QStringLiteral("--senha-arquivo"), m_c.arquivoSenha },
                                  s, e);
    e.flush();
    QCOMPARE(codigo, 1);
    QVERIFY2(err.contains(QStringLiteral("não confere com os dados do documento")), qPrintable(err));
    QVERIFY(out.isEmpty());

    // validar: the schemas accept it; the key is a warning.
    out.clear();
    err.clear();
    // Built separately from the unsigned document above, but from the same fixture, so it has the
    // same key and `id` can be reused to find it.
    const QString processado = BaseCTe(ve400, false, true);
    const int validado
        = executaCli({ QStringLiteral("validar"),
                       Gravar(QStringLiteral("validar"), QString(processado).replace(id, kOutraChaveCTe)) },
                     s, e);
    // The streams write into `out` and `err`, which were cleared for this second command; both are
    // flushed before their texts are examined.
    s.flush();
    e.flush();
    QVERIFY2(validado == 0, qPrintable(out + err));
    QVERIFY2(out.contains(QStringLiteral("XML válido")), qPrintable(out + err));
    QVERIFY2(err.contains(QStringLiteral("Aviso: A chave de acesso do Id")), qPrintable(err));
}

// Supplies a main with a QCoreApplication, which is enough without a display. The moc include has
// to stay below the class, because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TstIdaEVolta)
#include "tst_idaevolta.moc"
