// Event and number-voiding requests of the CT-e and the readers of their
// answers. Oracles: the published schemas (envelope and detail on their own)
// and xmlsec1 for the signatures made with the test certificate.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/validacaoxsd.h"

#include "engine/common/assinaturaxml.h"
#include "engine/common/certificado.h"
#include "engine/cte/chave.h"
#include "engine/cte/eventocte.h"
#include "engine/cte/inutcte.h"
#include "engine/cte/retornoseventos.h"
#include "engine/common/validacaoschema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Valid key of state 35 issued by 11222333000181 (the test certificate's CNPJ).
const QString kChave = QStringLiteral("35241211222333000181570010000001001000000109");
const QString kProt = QStringLiteral("135240000012345");
// 35 characters, inside the 15 to 255 that alertasEvento probes as limits.
const QString kJust = QStringLiteral("Erro na digitacao do valor da carga");

// Times are written with the offset of the issuer's state, so the UTC times set by the tests come
// out shifted: 15:30 UTC becomes 12:30-03:00 for state 35.
OpcoesXmlCTe Opcoes()
{
    OpcoesXmlCTe o;
    o.ModoFusoHorario = fhUFEmitente;
    return o;
}

// Leaves the issuer's CNPJ and cOrgao unset, so the writer has to derive them from the key. The
// returned reference points into ev and lets the caller go on to fill the detail.
TInfEvento& NovoEvento(TEventoCTe& ev, TTipoEvento tipo, const QString& chave = kChave, int seq = 1)
{
    TInfEvento& inf = ev.Evento.New().InfEvento;
    inf.tpEvento = tipo;
    inf.chCTe = chave;
    inf.nSeqEvento = seq;
    inf.tpAmb = taHomologacao;
    inf.dhEvento = QDateTime(QDate(2024, 12, 20), QTime(15, 30, 0), Qt::UTC);
    return inf;
}

// The item number is 0 in two corrections and 2 in the third, so a test can tell a number that is
// left out from one that is written.
void CartaCorrecao(TEventoCTe& ev)
{
    TDetEvento& d = NovoEvento(ev, teCCe).detEvento;
    const struct {
        const char* grupo;
        const char* campo;
        const char* valor;
        int item;
    } correcoes[] = {{"ide", "natOp", "PRESTACAO DE SERVICO", 0},
                     {"compl", "xObs", "Entrega no periodo da manha", 0},
                     {"infQ", "qCarga", "1250.0000", 2}};
    for (const auto& c : correcoes) {
        TInfCorrecao& i = d.infCorrecao.New();
        i.grupoAlterado = QString::fromLatin1(c.grupo);
        i.campoAlterado = QString::fromLatin1(c.campo);
        i.valorAlterado = QString::fromLatin1(c.valor);
        i.nroItemAlterado = c.item;
    }
    // Deliberately not the official wording: eventoAssinado expects the writer to put
    // EventoCTe::CondicaoDeUso() in its place.
    d.xCondUso = QStringLiteral("qualquer texto");
}

void Cancelamento(TEventoCTe& ev, const QString& xJust = kJust)
{
    TDetEvento& d = NovoEvento(ev, teCancelamento).detEvento;
    d.nProt = kProt;
    d.xJust = xJust;
}

// Fills the detail of the published types the program does not send.
void OutrosTipos(TDetEvento& d, TTipoEvento tipo)
{
    const QDateTime quando(QDate(2024, 12, 20), QTime(14, 0), Qt::UTC);
    switch (tipo) {
    case teEPEC:
        d.xJust = kJust;
        d.vICMS = "12.5";
        d.vTPrest = 100;
        d.vCarga = "2500.75";
        d.toma4.toma = tmOutros;
        d.toma4.UF = QStringLiteral("SP");
        d.toma4.CNPJCPF = QStringLiteral("12345678000195");
        d.toma4.IE = QStringLiteral("123456789012");
        d.modal = mdRodoviario;
        d.UFIni = QStringLiteral("SP");
        d.UFFim = QStringLiteral("RJ");
        d.dhEmi = quando;
        break;
    case teMultiModal:
        d.xRegistro = QStringLiteral("Registro do multimodal numero 123");
        d.nDoc = QStringLiteral("123456");
        break;
    case tePrestDesacordo:
        d.xObs = QStringLiteral("Servico prestado em desacordo com o contratado");
        break;
    case teCancPrestDesacordo:
        d.nProtEvPrestDes = kProt;
        break;
    case teGTV: {
        TInfGTV& g = d.infGTV.New();
        g.nDoc = QStringLiteral("1234");
        g.id = QStringLiteral("A1");
        g.dEmi = QDate(2024, 12, 19);
        g.nDV = QStringLiteral("5");
        g.qCarga = 3;
        g.infEspecie.New().vEspecie = 1500;
        // The sender has a 14-digit number and the receiver an 11-digit one, so both document
        // lengths pass through the writer and the schema.
        g.rem = {QStringLiteral("12345678000195"), QString(), QStringLiteral("SP"), QStringLiteral("BANCO REMETENTE")};
        g.dest = {QStringLiteral("11144477735"), QString(), QStringLiteral("RJ"), QStringLiteral("AGENCIA DESTINO")};
        g.placa = QStringLiteral("ABC1D23");
        g.UF = QStringLiteral("SP");
        g.RNTRC = QStringLiteral("12345678");
        break;
    }
    // Delivery and failed delivery share one fill, which sets the fields of both. The detail
    // schema then shows whether the writer picks those that belong to the type's own group.
    case teComprEntrega:
    case teInsucessoEntregaCTe:
        d.nProt = kProt;
        d.dhEntrega = quando;
        d.dhTentativaEntrega = quando;
        d.nTentativa = 1;
        d.tpMotivo = 1;
        d.nDoc = QStringLiteral("12345678909");
        d.xNome = QStringLiteral("RECEBEDOR DA CARGA");
        d.latitude = QStringLiteral("-23.550520");
        d.longitude = QStringLiteral("-46.633308");
        d.hashEntrega = QStringLiteral("2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
        d.hashTentativaEntrega = d.hashEntrega;
        d.dhHashEntrega = quando;
        d.dhHashTentativaEntrega = quando;
        d.infEntrega.New().chNFe = QStringLiteral("35250111222333000181550010000001231000000012");
        break;
    // The two delivery cancellations differ in where the second protocol number goes: nProtCE
    // here, nProtIE in the next case.
    case teCancComprEntrega:
        d.nProt = kProt;
        d.nProtCE = QStringLiteral("135240000077777");
        break;
    case teCancInsucessoEntregaCTe:
        d.nProt = kProt;
        d.nProtIE = QStringLiteral("135240000077777");
        break;
    // A type without a case keeps an empty detail, so a new row in outrosTipos_data needs its fill
    // added here as well.
    default:
        break;
    }
}

// Matches part of an alert, so the tests can name the fixed message without the rest of the line.
bool Contem(const QStringList& alertas, const QString& texto)
{
    for (const QString& a : alertas) {
        if (a.contains(texto))
            return true;
    }
    return false;
}

// Joins several matches with a bar in document order, as in natOp|xObs|qCarga. No match gives
// <ausente>, which keeps a missing element apart from one that is present but empty; text that
// does not parse gives <ausente> too.
QString Texto(const QString& xml, const char* xpath)
{
    const QStringList t = ValidacaoXsd::Textos(xml, QString::fromLatin1(xpath));
    return t.isEmpty() ? QStringLiteral("<ausente>") : t.join(u'|');
}

} // namespace

// Builds events and voiding requests, signs some of them with a certificate made for the run, and
// feeds sample answers to the readers. Test functions share only the temporary folder, the
// certificate and the file counter; each builds its own event or request, so their order does not
// matter.
class TstEventoCTe : public QObject
{
    Q_OBJECT

private:
    // Holds the generated certificates, the signed files given to xmlsec1 and the wrapper schema
    // of retornoSituacao. The folder is removed when the object is destroyed.
    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    // Opened once in initTestCase and used by each test that signs.
    std::unique_ptr<TCertificado> m_cert;
    // Numbers the files written by xmlsec: assinado1.xml, assinado2.xml and so on, so one check
    // does not overwrite the file of another.
    int m_seq = 0;

    // xmlsec1 verdict on the signature of the element carrying the Id.
    bool xmlsec(const QString& xml, const QString& elemento, QString& saida)
    {
        const QString caminho = m_dir.filePath(QStringLiteral("assinado%1.xml").arg(++m_seq));
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(xml.toUtf8());
        // Closing flushes the data to disk before the external program opens the file.
        f.close();
        // No DTD is loaded, so xmlsec1 must be told that Id on the given element is an ID
        // attribute; otherwise the "#ID..." reference of the signature cannot be resolved. The
        // chain is checked against the test CA, and exit code 0 means the signature was accepted.
        return Executar(QStringLiteral("xmlsec1"),
                        {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_c.caPem,
                         QStringLiteral("--id-attr:Id"), elemento, caminho},
                        &saida)
               == 0;
    }

    // Sets the options itself, so the caller can pass a default-built event. Alerts are only
    // printed here; a caller that needs a clean event checks ListaDeAlertas afterwards.
    QString EventoAssinado(TEventoCTe& ev)
    {
        ev.SetOpcoes(Opcoes());
        if (!ev.GerarXML())
            qWarning() << ev.ListaDeAlertas();
        // GerarXML must have run first, since Xml() is what gets signed. The names given are the
        // root element and the element whose Id the signature refers to.
        return AssinaturaXml::Assinar(ev.Xml(), QStringLiteral("eventoCTe"), QStringLiteral("infEvento"), *m_cert);
    }

private slots:
    // Qt Test runs this before the other slots, and a failure here keeps the test functions from
    // running without a certificate.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = GerarCertificadosTeste(m_dir.path());
        // The message from the generator is shown on failure, for instance when an external tool
        // could not do its part.
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        QFile pfx(m_c.a1);
        QVERIFY(pfx.open(QIODevice::ReadOnly));
        m_cert = TCertificado::AbrirPFX(pfx.readAll(), m_c.senha);
        QVERIFY(m_cert);
    }

    // Signed events validate against the envelope schema and their detail
    // against its own schema; xmlsec1 accepts the signature.
    void eventoAssinado_data()
    {
        // The flag picks the builder of the event and, at the end of the test, which detail values
        // are compared.
        QTest::addColumn<bool>("cce");
        QTest::addColumn<QString>("esquemaDetalhe");
        QTest::newRow("carta de correção") << true << QStringLiteral("SchemasCTe/evCCeCTe_v3.00.xsd");
        QTest::newRow("cancelamento") << false << QStringLiteral("SchemasCTe/evCancCTe_v3.00.xsd");
    }

    // Takes one event through the whole chain: build, sign, envelope schema, detail schema, the
    // engine's own check, xmlsec1 and at last single values. Everything is checked on the signed
    // text, as the signature belongs to what the envelope schema requires.
    void eventoAssinado()
    {
        QFETCH(bool, cce);
        QFETCH(QString, esquemaDetalhe);
        TEventoCTe ev;
        if (cce)
            CartaCorrecao(ev);
        else
            Cancelamento(ev);
        const QString xml = EventoAssinado(ev);
        QVERIFY2(ev.ListaDeAlertas().isEmpty(), qPrintable(ev.ListaDeAlertas().join(u'\n')));

        const QStringList erros = ValidacaoXsd::Validar(xml, QStringLiteral("SchemasCTe/eventoCTe_v3.00.xsd"));
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n')));
        QString nome;
        QString versao;
        // Cuts the detail group out of detEvento as a document of its own and returns its element
        // name and the versaoEvento value through the last two arguments.
        const QString detalhe =
            ValidacaoSchema::ExtrairFilho(xml, QStringLiteral("detEvento"), QStringLiteral("versaoEvento"), nome, versao);
        QCOMPARE(nome, EventoCTe::ElementoDetalhe(ev.Evento[0].InfEvento.tpEvento));
        QCOMPARE(versao, QStringLiteral("3.00"));
        const QStringList errosDetalhe = ValidacaoXsd::Validar(detalhe, esquemaDetalhe);
        QVERIFY2(errosDetalhe.isEmpty(), qPrintable(errosDetalhe.join(u'\n')));
        // The engine's own two-step check, as the sending runs it.
        QString erroMotor;
        QVERIFY2(ValidacaoSchema::ValidarPorRaiz(
                     xml, QDir(ValidacaoXsd::PastaSchemas()).filePath(QStringLiteral("SchemasCTe")), erroMotor),
                 qPrintable(erroMotor));

        // Receives the output of xmlsec1, so that a refused signature shows its reason in the test
        // log.
        QString saida;
        QVERIFY2(xmlsec(xml, QStringLiteral("infEvento"), saida), qPrintable(saida));
        // The reference must be the event's Id with a leading #, which ties the signature to this
        // infEvento and to no other element.
        QCOMPARE(Texto(xml, "//ds:Reference/@URI"), u'#' + ev.Evento[0].InfEvento.Id);

        // The empty CNPJ is the issuer's, from the key; cOrgao 0 is the key's state.
        QCOMPARE(Texto(xml, "//c:infEvento/c:CNPJ"), QStringLiteral("11222333000181"));
        // NovoEvento never sets cOrgao; 35 is the first two digits of kChave.
        QCOMPARE(Texto(xml, "//c:cOrgao"), QStringLiteral("35"));
        // 15:30 UTC less the three hours of state 35 is 12:30, written with its offset.
        QCOMPARE(Texto(xml, "//c:dhEvento"), QStringLiteral("2024-12-20T12:30:00-03:00"));
        if (cce) {
            // One value per correction, in the order in which CartaCorrecao added them.
            QCOMPARE(Texto(xml, "//c:infCorrecao/c:campoAlterado"), QStringLiteral("natOp|xObs|qCarga"));
            // Written only when not 0.
            QCOMPARE(Texto(xml, "//c:nroItemAlterado"), QStringLiteral("2"));
            // The builder stored another text, so equality shows that the writer ignores the field
            // and emits the fixed condition.
            QCOMPARE(Texto(xml, "//c:xCondUso"), EventoCTe::CondicaoDeUso());
        } else {
            QCOMPARE(Texto(xml, "//c:evCancCTe/c:xJust"), kJust);
        }
    }

    // The published groups of the other types follow their detail schemas
    // (the last three exist only in layout 4.00).
    void outrosTipos_data()
    {
        // The enum travels as an int, which Qt Test can store in a column without registering the
        // type; outrosTipos casts it back.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("esquema");
        const struct {
            TTipoEvento tipo;
            const char* esquema;
        } casos[] = {{teEPEC, "SchemasCTe/evEPECCTe_v3.00.xsd"},
                     {teMultiModal, "SchemasCTe/evRegMultimodal_v3.00.xsd"},
                     {tePrestDesacordo, "SchemasCTe/evPrestDesacordo_v3.00.xsd"},
                     {teGTV, "SchemasCTe/evGTV_v3.00.xsd"},
                     {teComprEntrega, "SchemasCTe/evCECTe_v3.00.xsd"},
                     {teCancComprEntrega, "SchemasCTe/evCancCECTe_v3.00.xsd"},
                     {teCancPrestDesacordo, "SchemasCTe400/evCancPrestDesacordo_v4.00.xsd"},
                     {teInsucessoEntregaCTe, "SchemasCTe400/evIECTe_v4.00.xsd"},
                     {teCancInsucessoEntregaCTe, "SchemasCTe400/evCancIECTe_v4.00.xsd"}};
        // The schema path doubles as the row name, so a failure names the file at once.
        for (const auto& c : casos)
            QTest::newRow(c.esquema) << int(c.tipo) << QString::fromLatin1(c.esquema);
    }

    // Checks the unsigned event, because here the detail group matters and not the envelope or the
    // signature.
    void outrosTipos()
    {
        QFETCH(int, tipo);
        QFETCH(QString, esquema);
        const auto t = static_cast<TTipoEvento>(tipo);
        TEventoCTe ev(Opcoes());
        // The layout is read from the file name: evIECTe_v4.00.xsd contains "4.00", while the
        // folder name SchemasCTe400 alone would not match.
        ev.Versao = esquema.contains(QLatin1String("4.00")) ? 4.00 : 3.00;
        // NovoEvento has to come first: it creates the event whose detail is then filled according
        // to the type.
        OutrosTipos(NovoEvento(ev, t).detEvento, t);
        QVERIFY2(ev.GerarXML(), qPrintable(ev.ListaDeAlertas().join(u'\n')));
        QCOMPARE(Texto(ev.Xml(), "//c:tpEvento"), EnumParaStr(t));
        QString nome;
        QString versao;
        const QString detalhe = ValidacaoSchema::ExtrairFilho(ev.Xml(), QStringLiteral("detEvento"),
                                                              QStringLiteral("versaoEvento"), nome, versao);
        // Catches a type written under another type's group name before the schema is asked.
        QCOMPARE(nome, EventoCTe::ElementoDetalhe(t));
        const QStringList erros = ValidacaoXsd::Validar(detalhe, esquema);
        // The extracted group is added to the message, since the schema errors give line numbers
        // within it.
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n') + u'\n' + detalhe));
    }

    void ids_data()
    {
        // The Id is "ID", the six-digit event type, the 44-digit key and the sequence number.
        // Layout 3.00 pads the sequence to two digits and 4.00 to three, so 12 ends in 12 or 012
        // and the whole Id has 54 or 55 characters.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("seq");
        QTest::addColumn<double>("versao");
        QTest::addColumn<QString>("id");
        QTest::newRow("cancelamento seq 1") << int(teCancelamento) << 1 << 3.0
                                            << QStringLiteral("ID110111") + kChave + QStringLiteral("01");
        QTest::newRow("carta seq 1") << int(teCCe) << 1 << 3.0 << QStringLiteral("ID110110") + kChave + QStringLiteral("01");
        QTest::newRow("carta seq 12") << int(teCCe) << 12 << 3.0 << QStringLiteral("ID110110") + kChave + QStringLiteral("12");
        QTest::newRow("carta seq 12 leiaute 4.00")
            << int(teCCe) << 12 << 4.0 << QStringLiteral("ID110110") + kChave + QStringLiteral("012");
    }

    void ids()
    {
        QFETCH(int, tipo);
        QFETCH(int, seq);
        QFETCH(double, versao);
        QFETCH(QString, id);
        TEventoCTe ev(Opcoes());
        ev.Versao = versao;
        NovoEvento(ev, static_cast<TTipoEvento>(tipo), kChave, seq);
        // The detail is left empty, so the result is not checked here; the Id and the absence of
        // its own alert are what count.
        ev.GerarXML();
        // GerarXML stores the Id in the event as well as in the XML, and both have to agree.
        QCOMPARE(ev.Evento[0].InfEvento.Id, id);
        QCOMPARE(Texto(ev.Xml(), "//c:infEvento/@Id"), id);
        QVERIFY(!Contem(ev.ListaDeAlertas(), QStringLiteral("ID de Evento inválido")));
    }

    // The authority of a key of another state and that state's offset.
    void orgaoEFusoDaChave()
    {
        // A key of state 13, built by the engine so that its check digit is right; with a wrong
        // one the key alert would make GerarXML return false.
        const QString chaveAM = ChaveAcesso::Montar(13, QDate(2024, 12, 1), QStringLiteral("11222333000181"), 57, 1,
                                                    77, 1, 10203040);
        TEventoCTe ev(Opcoes());
        Cancelamento(ev);
        // Replaced before GerarXML, which derives the Id, cOrgao and the time offset from the key
        // in place at that moment.
        ev.Evento[0].InfEvento.chCTe = chaveAM;
        QVERIFY2(ev.GerarXML(), qPrintable(ev.ListaDeAlertas().join(u'\n')));
        QCOMPARE(Texto(ev.Xml(), "//c:cOrgao"), QStringLiteral("13"));
        // The same 15:30 UTC as in the other tests, now four hours behind instead of three.
        QCOMPARE(Texto(ev.Xml(), "//c:dhEvento"), QStringLiteral("2024-12-20T11:30:00-04:00"));
    }

    void alertasEvento_data()
    {
        // The case name is a code that alertasEvento turns into one change to an otherwise valid
        // event.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("alerta"); // "" : no alert at all
        // Both limits are inclusive: 15 and 255 characters pass without an alert, while 14 and 256
        // each raise one.
        QTest::newRow("justificativa com 15") << "just15" << QString();
        QTest::newRow("justificativa com 255") << "just255" << QString();
        QTest::newRow("justificativa com 14") << "just14" << QStringLiteral("Tamanho menor que o mínimo permitido");
        QTest::newRow("justificativa com 256") << "just256" << QStringLiteral("Tamanho maior que o máximo permitido");
        QTest::newRow("chave inválida") << "chave" << QStringLiteral("Chave de CT-e inválida");
        QTest::newRow("chave curta") << "curta" << QStringLiteral("ID de Evento inválido");
        QTest::newRow("CNPJ inválido") << "cnpj" << QStringLiteral("Conteúdo inválido");
        QTest::newRow("991 correções")
            << "cce991" << QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo 990");
    }

    void alertasEvento()
    {
        QFETCH(QString, caso);
        QFETCH(QString, alerta);
        TEventoCTe ev(Opcoes());
        if (caso == QLatin1String("cce991")) {
            CartaCorrecao(ev);
            TColecao<TInfCorrecao>& lista = ev.Evento[0].InfEvento.detEvento.infCorrecao;
            // A copy rather than a reference, because the list it comes from grows in the loop
            // below. Starting from the three corrections of CartaCorrecao, 988 are added to reach
            // 991, one over the limit.
            const TInfCorrecao modelo = lista[0];
            while (lista.Count() < 991)
                lista.New() = modelo;
        } else {
            Cancelamento(ev);
        }
        TInfEvento& inf = ev.Evento[0].InfEvento;
        // The number after "just" is the length, so just14 gives 14 times x. The chave case turns
        // the final 9 of the key into 0, which breaks the check digit but keeps 44 digits; curta
        // keeps 40 digits, so the Id comes out too short; cnpj ends in 99 where the valid number
        // ends in 81.
        if (caso.startsWith(QLatin1String("just")))
            inf.detEvento.xJust = QString(caso.mid(4).toInt(), QLatin1Char('x'));
        else if (caso == QLatin1String("chave"))
            inf.chCTe = kChave.left(43) + QLatin1Char(kChave.endsWith(u'9') ? '0' : '9');
        else if (caso == QLatin1String("curta"))
            inf.chCTe = kChave.left(40);
        else if (caso == QLatin1String("cnpj"))
            inf.CNPJ = QStringLiteral("11222333000199");
        const bool semAlerta = ev.GerarXML();
        QVERIFY(!ev.Xml().isEmpty()); // alerts never stop the writer
        // An empty expected text asks for a GerarXML that returns true; otherwise it must return
        // false and the list must contain the message.
        if (alerta.isEmpty()) {
            QVERIFY2(semAlerta, qPrintable(ev.ListaDeAlertas().join(u'\n')));
        } else {
            QVERIFY(!semAlerta);
            QVERIFY2(Contem(ev.ListaDeAlertas(), alerta), qPrintable(ev.ListaDeAlertas().join(u'\n')));
        }
    }

    // Voids numbers 10 to 15 of series 1 and follows the request through writer, signature, schema
    // and xmlsec1, as eventoAssinado does for events.
    void inutilizacaoAssinada()
    {
        TInutCTe inut(Opcoes());
        inut.tpAmb = taHomologacao;
        inut.cUF = 35;
        // Given with four digits, while the XML must carry 25.
        inut.ano = 2025;
        // Given with punctuation, while the Id below must hold the 14 digits alone.
        inut.CNPJ = QStringLiteral("11.222.333/0001-81");
        inut.modelo = 57;
        inut.serie = 1;
        inut.nCTIni = 10;
        inut.nCTFin = 15;
        inut.xJust = QStringLiteral("Numeracao pulada por falha do sistema");
        QVERIFY2(inut.GerarXML(), qPrintable(inut.ListaDeAlertas().join(u'\n')));
        // "ID", state 35, the CNPJ, model 57, series 001, then first and last number with nine
        // digits each: 000000010 and 000000015. The year is not part of it.
        const QString id = QStringLiteral("ID351122233300018157001000000010000000015");
        QCOMPARE(inut.IDInutilizacao, id);
        const QString xml =
            AssinaturaXml::Assinar(inut.Xml(), QStringLiteral("inutCTe"), QStringLiteral("infInut"), *m_cert);
        const QStringList erros = ValidacaoXsd::Validar(xml, QStringLiteral("SchemasCTe/inutCTe_v3.00.xsd"));
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n')));
        QString saida;
        QVERIFY2(xmlsec(xml, QStringLiteral("infInut"), saida), qPrintable(saida));
        QCOMPARE(Texto(xml, "//c:infInut/@Id"), id);
        QCOMPARE(Texto(xml, "//c:ano"), QStringLiteral("25"));
        // The test never sets this value; the writer supplies it.
        QCOMPARE(Texto(xml, "//c:xServ"), QStringLiteral("INUTILIZAR"));
    }

    void alertasInutilizacao_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("alerta");
        QTest::newRow("final menor") << "final" << QStringLiteral("O numero final não pode ser menor que o inicial");
        QTest::newRow("UF desconhecida") << "uf" << QStringLiteral("Conteúdo inválido");
        QTest::newRow("CNPJ inválido") << "cnpj" << QStringLiteral("Conteúdo inválido");
        QTest::newRow("sem CNPJ") << "semcnpj" << QStringLiteral("ID de inutilização inválido");
        QTest::newRow("justificativa curta") << "just" << QStringLiteral("Tamanho menor que o mínimo permitido");
    }

    void alertasInutilizacao()
    {
        QFETCH(QString, caso);
        QFETCH(QString, alerta);
        TInutCTe inut(Opcoes());
        // The values form a valid base and each row spoils one of them, so the expected alert can
        // be traced to that field. State code 99 does not exist.
        inut.cUF = caso == QLatin1String("uf") ? 99 : 35;
        // The two-digit form this time; inutilizacaoAssinada passes 2025.
        inut.ano = 25;
        inut.CNPJ = caso == QLatin1String("cnpj")      ? QStringLiteral("11222333000199")
                    : caso == QLatin1String("semcnpj") ? QString()
                                                       : QStringLiteral("11222333000181");
        inut.serie = 1;
        inut.nCTIni = 20;
        // The base range is 20 to 20, a single number; the "final" row ends at 19, one below the
        // start.
        inut.nCTFin = caso == QLatin1String("final") ? 19 : 20;
        // 12 characters, below the minimum length.
        inut.xJust = caso == QLatin1String("just") ? QStringLiteral("curta demais") : kJust;
        // Each row must make GerarXML return false, and the next lines check that the reason is
        // the expected one and that the XML is closed all the same.
        QVERIFY(!inut.GerarXML());
        QVERIFY2(Contem(inut.ListaDeAlertas(), alerta), qPrintable(inut.ListaDeAlertas().join(u'\n')));
        QVERIFY(inut.Xml().contains(QLatin1String("</inutCTe>"))); // still produced
    }

    void retornoEvento()
    {
        // Prefixed elements: only local names count.
        const QString xml = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<cte:retEventoCTe xmlns:cte=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\">"
            "<cte:infEvento Id=\"ID135240000099999\"><cte:tpAmb>2</cte:tpAmb><cte:verAplic>SP-CTe-2024</cte:verAplic>"
            "<cte:cOrgao>35</cte:cOrgao><cte:cStat>135</cte:cStat>"
            "<cte:xMotivo>Evento registrado e vinculado a CT-e</cte:xMotivo><cte:chCTe>%1</cte:chCTe>"
            "<cte:tpEvento>110111</cte:tpEvento><cte:xEvento>Cancelamento</cte:xEvento>"
            "<cte:nSeqEvento>1</cte:nSeqEvento><cte:dhRegEvento>2024-12-20T12:31:05-03:00</cte:dhRegEvento>"
            "<cte:nProt>135240000099999</cte:nProt></cte:infEvento></cte:retEventoCTe>")
                                .arg(kChave);
        // The sample itself is validated first, so the reader is tested on an answer that the
        // published schema allows.
        const QStringList erros = ValidacaoXsd::Validar(xml, QStringLiteral("SchemasCTe/retEventoCTe_v3.00.xsd"));
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n')));
        TRetEventoCTe r;
        QString erro;
        QVERIFY2(r.LerXml(xml, erro), qPrintable(erro));
        QCOMPARE(r.versao, QStringLiteral("3.00"));
        // In the sample cStat and cOrgao occur only inside infEvento; the reader also offers them
        // on the answer itself, next to the list with the single event.
        QCOMPARE(r.cStat, 135);
        QCOMPARE(r.cOrgao, 35);
        QCOMPARE(r.retEvento.Count(), 1);
        const TRetInfEvento& i = r.retEvento[0];
        QCOMPARE(i.Id, QStringLiteral("ID135240000099999"));
        QCOMPARE(i.tpAmb, taHomologacao);
        QCOMPARE(i.verAplic, QStringLiteral("SP-CTe-2024"));
        QCOMPARE(i.xMotivo, QStringLiteral("Evento registrado e vinculado a CT-e"));
        QCOMPARE(i.chCTe, kChave);
        // Read from the code 110111, not from the description in xEvento.
        QCOMPARE(i.tpEvento, teCancelamento);
        QCOMPARE(i.xEvento, QStringLiteral("Cancelamento"));
        QCOMPARE(i.nSeqEvento, 1);
        // 12:31:05-03:00 is 15:31:05 UTC; QDateTime compares the instant, so the different offsets
        // do not matter.
        QCOMPARE(i.dhRegEvento, QDateTime(QDate(2024, 12, 20), QTime(15, 31, 5), Qt::UTC));
        QCOMPARE(i.nProt, QStringLiteral("135240000099999"));
    }

    void retornoInutilizacao()
    {
        const QString xml = QStringLiteral(
            "<retInutCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\">"
            "<infInut Id=\"ID135250000000777\"><tpAmb>2</tpAmb><verAplic>SP-CTe-2024</verAplic><cStat>102</cStat>"
            "<xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF><ano>25</ano>"
            "<CNPJ>11222333000181</CNPJ><mod>57</mod><serie>1</serie><nCTIni>10</nCTIni><nCTFin>15</nCTFin>"
            "<dhRecbto>2025-03-01T09:00:00-03:00</dhRecbto><nProt>135250000000777</nProt></infInut></retInutCTe>");
        // As in retornoEvento, the sample must satisfy the schema before the reader sees it. This
        // one uses a default namespace instead of a prefix.
        const QStringList erros = ValidacaoXsd::Validar(xml, QStringLiteral("SchemasCTe/retInutCTe_v3.00.xsd"));
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n')));
        TRetInutCTe r;
        QString erro;
        QVERIFY2(r.LerXml(xml, erro), qPrintable(erro));
        QCOMPARE(r.versao, QStringLiteral("3.00"));
        QCOMPARE(r.Id, QStringLiteral("ID135250000000777"));
        QCOMPARE(r.tpAmb, taHomologacao);
        QCOMPARE(r.cStat, 102);
        QCOMPARE(r.xMotivo, QStringLiteral("Inutilizacao de numero homologado"));
        QCOMPARE(r.cUF, 35);
        // Kept as the two digits of the answer, not widened to 2025.
        QCOMPARE(r.ano, 25);
        QCOMPARE(r.CNPJ, QStringLiteral("11222333000181"));
        QCOMPARE(r.modelo, 57);
        QCOMPARE(r.serie, 1);
        QCOMPARE(r.nCTIni, 10);
        QCOMPARE(r.nCTFin, 15);
        // 09:00-03:00 is 12:00 UTC.
        QCOMPARE(r.dhRecbto, QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));
        QCOMPARE(r.nProt, QStringLiteral("135250000000777"));
    }

    // The situation answer carries the processed events: each is read with
    // its details (the corrections) and its own answer. The schema's
    // procEventoCTe holds one element checked strictly, the processed event;
    // answers that put the event and its answer straight inside are read too.
    void retornoSituacao_data()
    {
        QTest::addColumn<bool>("aninhado");
        QTest::newRow("evento processado aninhado") << true;
        QTest::newRow("evento e retorno diretos") << false;
    }

    // Sends a signed correction letter through the writer, embeds it in a situation answer and
    // compares what is read with what was built, so writer and reader check each other.
    void retornoSituacao()
    {
        QFETCH(bool, aninhado);
        TEventoCTe ev;
        CartaCorrecao(ev);
        QString evento = EventoAssinado(ev);
        // An XML declaration may stand only at the very start of a document, so it has to go
        // before the event is placed inside another element.
        evento.remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\?>")));
        // No xmlns here: these elements take the CT-e namespace from the root of the answer built
        // below.
        evento += QStringLiteral(
                      "<retEventoCTe versao=\"3.00\"><infEvento Id=\"ID135240000088888\"><tpAmb>2</tpAmb>"
                      "<verAplic>SP-CTe-2024</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
                      "<xMotivo>Evento registrado e vinculado a CT-e</xMotivo><chCTe>%1</chCTe>"
                      "<tpEvento>110110</tpEvento><xEvento>Carta de Correcao</xEvento><nSeqEvento>1</nSeqEvento>"
                      "<dhRegEvento>2024-12-20T12:31:00-03:00</dhRegEvento><nProt>135240000088888</nProt></infEvento>"
                      "</retEventoCTe>")
                      .arg(kChave);
        // Adds an inner procEventoCTe; the template below supplies the outer one in both variants.
        if (aninhado)
            evento = QStringLiteral("<procEventoCTe versao=\"3.00\">") + evento + QStringLiteral("</procEventoCTe>");
        // The three values go in with one arg call, which replaces the markers in a single pass,
        // so a percent sign inside the event text cannot be taken for a marker.
        const QString xml =
            QStringLiteral(
                "<retConsSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                "<verAplic>SP-CTe-2024</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo>"
                "<cUF>35</cUF><protCTe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP-CTe-2024</verAplic>"
                "<chCTe>%1</chCTe><dhRecbto>2024-12-19T10:00:00-03:00</dhRecbto><nProt>%2</nProt>"
                "<digVal>dGVzdGVkaWdlc3R2YWx1ZTEyMzQ1Njc4</digVal><cStat>100</cStat>"
                "<xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe>"
                "<procEventoCTe versao=\"3.00\">%3</procEventoCTe></retConsSitCTe>")
                .arg(kChave, kProt, evento);
        // Only the nested form is checked against the schema; the direct one is there to show that
        // the reader accepts it as well.
        if (aninhado) {
            // Absolute, because the wrapper schema is written to the temporary folder and relative
            // include locations would be resolved from there.
            const QString pasta = QDir(ValidacaoXsd::PastaSchemas()).absoluteFilePath(QStringLiteral("SchemasCTe"));
            const QString esquema = m_dir.filePath(QStringLiteral("retConsSitComEvento.xsd"));
            QFile f(esquema);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Content that is checked strictly needs a declaration in the schema in use. The
            // wrapper includes the answer and the processed event under one target namespace, so
            // that both are known to a single validation.
            f.write(QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                   "targetNamespace=\"http://www.portalfiscal.inf.br/cte\" elementFormDefault=\"qualified\">"
                                   "<xs:include schemaLocation=\"%1/retConsSitCTe_v3.00.xsd\"/>"
                                   "<xs:include schemaLocation=\"%1/procEventoCTe_v3.00.xsd\"/></xs:schema>")
                        .arg(pasta)
                        .toUtf8());
            f.close();
            // The absolute path goes through the schema folder lookup unchanged.
            const QStringList erros = ValidacaoXsd::Validar(xml, esquema);
            QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n')));
        }

        TRetConsSitCTe r;
        QString erro;
        QVERIFY2(r.LerXml(xml, erro), qPrintable(erro));
        QCOMPARE(r.cStat, 100);
        QCOMPARE(r.cUF, 35);
        // The root of the answer has no chCTe of its own; in the sample the key stands inside the
        // protocol and the event.
        QCOMPARE(r.chCTe, kChave);
        QCOMPARE(r.protCTe.nProt, kProt);
        QCOMPARE(r.protCTe.cStat, 100);
        // 10:00-03:00 is 13:00 UTC.
        QCOMPARE(r.protCTe.dhRecbto, QDateTime(QDate(2024, 12, 19), QTime(13, 0), Qt::UTC));
        // One event in either variant: the nested element must not be counted a second time or
        // yield an empty entry.
        QCOMPARE(r.procEventoCTe.Count(), 1);
        const TProcEventoCTe& p = r.procEventoCTe[0];
        const TInfEvento& lido = p.evento.InfEvento;
        // The event as sent; its Id was filled in by GerarXML inside EventoAssinado.
        const TInfEvento& enviado = ev.Evento[0].InfEvento;
        QCOMPARE(lido.Id, enviado.Id);
        QCOMPARE(lido.tpEvento, teCCe);
        // Compared with literals, like the CNPJ below, because the test never set these two on the
        // sent event.
        QCOMPARE(lido.cOrgao, 35);
        QCOMPARE(lido.CNPJ, QStringLiteral("11222333000181"));
        // Sent as 15:30 UTC and read back as 12:30-03:00, the same instant.
        QCOMPARE(lido.dhEvento, enviado.dhEvento);
        QCOMPARE(lido.nSeqEvento, 1);
        QCOMPARE(lido.detEvento.descEvento, QStringLiteral("Carta de Correcao"));
        // Compares the whole list, so the two corrections without nroItemAlterado in the XML have
        // to come back with 0.
        QCOMPARE(lido.detEvento.infCorrecao, enviado.detEvento.infCorrecao);
        QVERIFY(p.evento.signature.Preenchida());
        QCOMPARE(p.retEventoCTe.retEvento.Count(), 1);
        QCOMPARE(p.retEventoCTe.retEvento[0].nProt, QStringLiteral("135240000088888"));
        QCOMPARE(p.retEventoCTe.retEvento[0].tpEvento, teCCe);
    }

    void respostaInvalida_data()
    {
        QTest::addColumn<QString>("xml");
        // Cut off in the middle: neither element is closed, so it does not parse.
        QTest::newRow("não XML") << QStringLiteral("<retEventoCTe><cStat>135");
        // Well-formed XML, refused because of its document type declaration; the entity it defines
        // must not find its way into cStat.
        QTest::newRow("DOCTYPE") << QStringLiteral(
            "<!DOCTYPE r [<!ENTITY x \"y\">]><retEventoCTe><cStat>&x;</cStat></retEventoCTe>");
    }

    void respostaInvalida()
    {
        QFETCH(QString, xml);
        TRetEventoCTe r;
        QString erro;
        QVERIFY(!r.LerXml(xml, erro));
        // The message is compared by its beginning, so the detail after it may differ between the
        // two rows.
        QVERIFY(erro.startsWith(QStringLiteral("Resposta inválida")));
        TRetConsSitCTe s;
        // The other two readers must refuse the same text, whatever root element they expect.
        QVERIFY(!s.LerXml(xml, erro));
        TRetInutCTe i;
        QVERIFY(!i.LerXml(xml, erro));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TstEventoCTe)
#include "tst_eventocte.moc"
