// Answers lost on the way, as a user meets them with obrantel-cli against
// sefaz-sim: the authority decides but the answer never arrives, or a later
// send is told the number is a duplicate. After the command (and, where the
// case says so, the user's next enviar or consultar) the processed document
// is on disk, valid, carries the digest that was signed, and the authority
// holds one authorisation for the number.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/ambientesim.h"
#include "tests/support/clisim.h"
#include "tests/support/pastasteste.h"

#include "common/func.h"
#include "engine/common/validacaoschema.h"
#include "engine/cte/ctexmlwriter.h"
#include "engine/mdfe/mdfexmlwriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

using Resultado = ResultadoCli;

QString campo(const QString& saida, const QString& nome)
{
    return CampoSaida(saida, nome);
}

QString elemento(const QString& xml, const QString& nome)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    return re.match(xml).captured(1);
}

// A document of one family to send: its file, its key and how it is checked.
struct Documento {
    QString arquivo;
    QString chave;
    QString sufixo;     // of the processed file
    QString schema;     // of the processed document
    QString uf;         // of the service table section
    QString tabela;     // service table file of the simulator
    QString base;       // the simulator's store of authorisations
    QString campoNumero;
    int numero = 0;
};

} // namespace

class TstRespostaPerdida : public QObject
{
    Q_OBJECT

    AmbienteSim m_amb;
    int m_proximoNumero = 700;

    QString pasta() const { return m_amb.dir.filePath(QStringLiteral("docs")); }

    Resultado executa(const QStringList& argumentos, const Documento& d) const
    {
        return ExecutarCliServico(m_amb, argumentos, d.uf, d.tabela, pasta());
    }

    // An unsigned document of `familia` with a number no other case uses.
    Documento novoDocumento(const QString& familia)
    {
        Documento d;
        d.numero = ++m_proximoNumero;
        d.uf = QStringLiteral("SP");
        d.arquivo = m_amb.dir.filePath(QStringLiteral("%1-%2.xml").arg(familia).arg(d.numero));
        QString xml;
        if (familia == u"mdfe") {
            TMDFe m = MDFeFixtures::MDFeCompleto();
            m.ide.nMDF = d.numero;
            TMDFeXmlWriter escritor(m, MDFeFixtures::Opcoes());
            escritor.GerarXml();
            xml = escritor.Xml();
            d.chave = Func::SomenteDigitos(m.infMDFe.Id);
            d.sufixo = QStringLiteral("-mdfe.xml");
            d.schema = PastasTeste::Schemas() + QStringLiteral("/SchemasMDFe/procMDFe_v3.00.xsd");
            d.tabela = QStringLiteral("MDFeServicos.ini");
            d.base = QStringLiteral("mdfe.json");
            d.campoNumero = QStringLiteral("nMDF");
        } else {
            const bool os = familia == u"cteos";
            const TVersaoCTe versao = familia == u"cte300" ? ve300 : ve400;
            TCTe cte = os ? CTeFixtures::CTeOSCompleto(versao) : CTeFixtures::CTeCompleto(versao);
            cte.ide.nCT = d.numero;
            TCTeXmlWriter escritor(cte, CTeFixtures::Opcoes(versao, os ? moCTeOS : moCTe));
            escritor.GerarXml();
            xml = escritor.Xml();
            d.chave = Func::SomenteDigitos(cte.infCTe.Id);
            d.sufixo = QStringLiteral("-cte.xml");
            d.schema = PastasTeste::Schemas()
                + (versao == ve400 ? QStringLiteral("/SchemasCTe400/") : QStringLiteral("/SchemasCTe/"))
                + (os ? QStringLiteral("procCTeOS") : QStringLiteral("procCTe"))
                + (versao == ve400 ? QStringLiteral("_v4.00.xsd") : QStringLiteral("_v3.00.xsd"));
            // The CT-e OS sections of the simulator's table serve PR.
            if (os)
                d.uf = QStringLiteral("PR");
            d.tabela = QStringLiteral("CTeServicos.ini");
            d.base = QStringLiteral("cte.json");
            d.campoNumero = QStringLiteral("nCT");
        }
        QFile f(d.arquivo);
        if (f.open(QIODevice::WriteOnly))
            f.write(xml.toUtf8());
        return d;
    }

    // How many authorisations the simulator holds for the document's number.
    int autorizacoesDoNumero(const Documento& d) const
    {
        QFile f(m_amb.sim.Arquivo(d.base));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QJsonObject raiz = QJsonDocument::fromJson(f.readAll()).object();
        const QJsonObject docs = raiz.value(QLatin1String("documentos")).toObject();
        int n = 0;
        for (const QJsonValue& v : docs)
            if (v.toObject().value(d.campoNumero).toInt() == d.numero
                && v.toObject().value(QLatin1String("chave")).toString().mid(20, 2) == d.chave.mid(20, 2))
                ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(m_amb.Iniciar(erro), qPrintable(erro));
    }

    void respostaPerdida_data()
    {
        QTest::addColumn<QString>("familia");
        QTest::addColumn<QStringList>("falhas");
        // What the user does after the first enviar: nothing, enviar again or consultar.
        QTest::addColumn<QString>("depois");

        const QStringList derrubada{QStringLiteral("autorizar-e-derrubar")};
        // The answer lost and the engine's own consultation too.
        const QStringList semConsulta{QStringLiteral("autorizar-e-derrubar"), QStringLiteral("derrubar")};
        // Answered after the client's 5 s.
        const QStringList atraso{QStringLiteral("atraso 7000")};
        for (const char* familia : {"mdfe", "cte400", "cteos"}) {
            const QString f = QString::fromLatin1(familia);
            QTest::addRow("%s: conexão derrubada após autorizar", familia) << f << derrubada << QString();
            QTest::addRow("%s: tempo esgotado", familia) << f << atraso << QString();
            QTest::addRow("%s: duplicidade no novo envio", familia) << f << semConsulta << QStringLiteral("enviar");
            QTest::addRow("%s: consultar depois", familia) << f << semConsulta << QStringLiteral("consultar");
        }
        // Only a lot waits for processing: the layout 3.00 CT-e.
        QTest::addRow("cte300: lote em processamento além das tentativas")
            << QStringLiteral("cte300") << QStringList{QStringLiteral("processando 10")} << QString();
    }

    void respostaPerdida()
    {
        QFETCH(QString, familia);
        QFETCH(QStringList, falhas);
        QFETCH(QString, depois);
        const Documento d = novoDocumento(familia);
        QVERIFY(QFile::exists(d.arquivo));
        for (const QString& falha : falhas)
            QVERIFY(m_amb.sim.Falha(falha.toUtf8()));

        Resultado r = executa({QStringLiteral("enviar"), d.arquivo}, d);
        const QString processado = QDir(pasta()).filePath(d.chave + d.sufixo);
        if (depois.isEmpty()) {
            QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
            QVERIFY2(r.erros.contains(QLatin1String("Aviso: ")), qPrintable(r.erros));
        } else {
            // The send cannot tell: the key is printed and the signed document waits on disk.
            QVERIFY2(r.codigo == 1, qPrintable(r.saida + r.erros));
            QCOMPARE(campo(r.saida, QStringLiteral("Chave")), d.chave);
            QVERIFY2(r.erros.contains(QLatin1String("Consulte a chave")), qPrintable(r.erros));
            QFile assinado(processado);
            QVERIFY(assinado.open(QIODevice::ReadOnly));
            const QByteArray conteudo = assinado.readAll();
            QVERIFY(conteudo.contains("<Signature") && !conteudo.contains("<infProt"));
            if (depois == u"enviar")
                r = executa({QStringLiteral("enviar"), d.arquivo}, d);
            else
                r = executa({QStringLiteral("consultar"), d.chave}, d);
            QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        }
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("100"));
        QVERIFY(!campo(r.saida, QStringLiteral("Protocolo")).isEmpty());
        QCOMPARE(QFileInfo(campo(r.saida, QStringLiteral("Arquivo"))).absoluteFilePath(), processado);

        QFile f(processado);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(f.readAll());
        QString erro;
        QVERIFY2(ValidacaoSchema::Validar(xml, d.schema, erro), qPrintable(erro));
        // The protocol is the authority's word on this key and on the digest signed.
        const QString protocolo = xml.mid(xml.indexOf(QLatin1String("<infProt")));
        QCOMPARE(elemento(protocolo, QStringLiteral("chCTe")) + elemento(protocolo, QStringLiteral("chMDFe")), d.chave);
        const QString digVal = elemento(protocolo, QStringLiteral("digVal"));
        QVERIFY(!digVal.isEmpty());
        QCOMPARE(digVal, elemento(xml, QStringLiteral("DigestValue")));
        QCOMPARE(autorizacoesDoNumero(d), 1);
    }

    // A file without the key's numeric code draws one at the first attempt;
    // the next attempt takes it back, so the number keeps one key.
    void chaveMantidaSemCodigoNumerico()
    {
        Documento d = novoDocumento(QStringLiteral("mdfe"));
        TMDFe m = MDFeFixtures::MDFeCompleto();
        m.ide.nMDF = d.numero;
        m.ide.cMDF = -2; // written as 00000000
        TMDFeXmlWriter escritor(m, MDFeFixtures::Opcoes());
        escritor.GerarXml();
        QFile f(d.arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(escritor.Xml().toUtf8());
        f.close();

        QVERIFY(m_amb.sim.Falha("autorizar-e-derrubar"));
        QVERIFY(m_amb.sim.Falha("derrubar"));
        Resultado r = executa({QStringLiteral("enviar"), d.arquivo}, d);
        QCOMPARE(r.codigo, 1);
        d.chave = campo(r.saida, QStringLiteral("Chave"));
        QVERIFY2(d.chave.size() == 44 && d.chave.mid(35, 8) != QLatin1String("00000000"), qPrintable(r.saida));

        r = executa({QStringLiteral("enviar"), d.arquivo}, d);
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(QFileInfo(campo(r.saida, QStringLiteral("Arquivo"))).fileName(), d.chave + d.sufixo);
        QCOMPARE(autorizacoesDoNumero(d), 1);
    }

    // An authorisation of other content under the key: the protocol is not
    // taken, both files stay, and the user is told what to do.
    void protocoloDeOutroConteudo()
    {
        Documento d = novoDocumento(QStringLiteral("mdfe"));
        QVERIFY(m_amb.sim.Falha("autorizar-e-derrubar"));
        QVERIFY(m_amb.sim.Falha("derrubar"));
        QCOMPARE(executa({QStringLiteral("enviar"), d.arquivo}, d).codigo, 1);
        // The signed document on disk is replaced by one signed over other
        // content under the same key (the observation changed by hand).
        const QString assinado = QDir(pasta()).filePath(d.chave + d.sufixo);
        QFile f(assinado);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(f.readAll());
        f.close();
        const QString digest = elemento(xml, QStringLiteral("DigestValue"));
        xml.replace(digest, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA="));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml.toUtf8());
        f.close();

        const Resultado r = executa({QStringLiteral("consultar"), d.chave}, d);
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.erros.contains(QStringLiteral("não é o do documento assinado")), qPrintable(r.erros));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("<infProt"));
        QVERIFY(QFile::exists(QDir(pasta()).filePath(d.chave + QStringLiteral("-sit.xml"))));
    }
};

QTEST_GUILESS_MAIN(TstRespostaPerdida)
#include "tst_respostaperdida.moc"
