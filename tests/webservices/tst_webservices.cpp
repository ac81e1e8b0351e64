// The web-service frame without a network: the service table lookup, the
// authorizer choice, the envelopes, the answer extraction, the life cycle
// with a replaced transport and its failure paths.

#include "tests/support/bancoteste.h"
#include "tests/assinatura/certificadosteste.h"
#include "tests/support/pastasteste.h"

#include "engine/common/chavedfe.h"
#include "engine/cte/cteengine.h"
#include "engine/cte/ctewebservices.h"
#include "engine/common/engineerror.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/mdfe/mdfewebservices.h"
#include "engine/common/tabelaservicos.h"
#include "engine/common/validacaoschema.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Sections are named prefix, authorizer and environment, joined by underscores; P is what a
// production lookup reads. Usar sends the lookup on to another section. SVRS holds two versioned
// keys and a plain one for the version rules, LOOP1 and LOOP2 point at each other, SEM lacks the
// reception key, PERDIDO points at a section that is not there and CLARO has plain http addresses.
const QByteArray Tabela = R"(
[CTe_AC_P]
Usar=CTe_SVRS_P
[CTe_SVRS_P]
CTeRecepcao_2.00=https://svrs/recepcao200
CTeRecepcao_3.00=https://svrs/recepcao300
CTeRecepcao=https://svrs/recepcao
[CTe_LOOP1_P]
Usar=CTe_LOOP2_P
[CTe_LOOP2_P]
Usar=CTe_LOOP1_P
[CTe_SEM_P]
CTeStatusServico_3.00=https://sem/status
[CTe_PERDIDO_P]
Usar=CTe_NENHUM_P
[CTe_CLARO_P]
CTeRecepcao_3.00=http://claro/recepcao300
URL-QRCode=http://claro/qrcode
)";

// The inner document is spelled retConsStatServCte here, while the log test looks for
// retConsStatServCTe, so this spelling is part of what is tested. Other tests rely on its values:
// cStat 107, cUF 35, tMed 1 and the -03:00 receipt time.
const QString RespostaStatus = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap:Body><cteStatusServicoCTResult xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\">"
    "<retConsStatServCte versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb>"
    "<verAplic>SP-CTe-1</verAplic><cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo><cUF>35</cUF>"
    "<dhRecbto>2026-12-14T10:11:12-03:00</dhRecbto><tMed>1</tMed></retConsStatServCte>"
    "</cteStatusServicoCTResult></soap:Body></soap:Envelope>");

// A CT-e engine whose services answer from `resposta` through OnTransmit.
struct MotorSimulado {
    TCTeEngine motor;
    QString envelope;
    QString url;
    QString acao;
    QStringList log;
    QList<TStatusCTe> estados;

    // The answer is captured by value, so the caller's string may go away. The environment is left
    // at the engine's default, which the tests see as tpAmb 2 and as the _H sections of the table.
    // A test may override any setting after construction, because services run later.
    MotorSimulado(const QString& tabela, const QString& resposta)
    {
        auto& c = motor.Configuracoes();
        c.Geral().setSSLLib(libWinCrypt);
        c.Arquivos().setIniServicos(tabela);
        c.Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasCTe"));
        // Keeps these runs from writing files; the log file test switches saving back on.
        c.Geral().setSalvar(false);
        c.WebServices().setUF(QStringLiteral("SP"));
        c.Geral().setVersaoDF(ve300);
        // Stands in for the network: the engine hands over envelope, address and action, and takes
        // back the answer, the HTTP status and an internal code. 200 with 0 counts as success.
        // Tests that need a failure assign another function here.
        motor.OnTransmit = [this, resposta](const QString& e, const QString& u, const QString& a, const QString&,
                                            QString& r, int& http, int& interno) {
            envelope = e;
            url = u;
            acao = a;
            r = resposta;
            http = 200;
            interno = 0;
        };
        motor.OnGerarLog = [this](const QString& m, bool&) { log << m; };
        // The state is read while the signal is being handled, so the list holds the new state of
        // each change in order.
        QObject::connect(&motor, &TCTeEngine::OnStatusChange, [this] { estados << motor.Status(); });
    }
};

} // namespace

// Qt Test runs the private slots in the order declared and feeds each slot from the one with the
// same name plus _data, once per row. The table files written at the start are shared by the tests
// that run an engine and live in a folder removed with the object.
class TstWebServices : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the CT-e table, set once in initTestCase and only read afterwards.
    QString m_tabela;
    QString m_tabelaMDFe;

private slots:
    // Runs once before the other slots. Both QFile objects close at the end of this function,
    // which puts their text on disk before an engine reads it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tabela = m_dir.filePath(QStringLiteral("CTeServicos.ini"));
        QFile f(m_tabela);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two layouts of the status service sit side by side, so the address an engine calls
        // reveals which version it asked for.
        f.write("[CTe_SP_H]\nCTeStatusServico_3.00=https://sp.exemplo/status3\n"
                "CTeStatusServico_4.00=https://sp.exemplo/status4\n"
                "CTeConsultaProtocolo_3.00=https://sp.exemplo/consulta3\n");
        m_tabelaMDFe = m_dir.filePath(QStringLiteral("MDFeServicos.ini"));
        QFile m(m_tabelaMDFe);
        QVERIFY(m.open(QIODevice::WriteOnly));
        // SP has no address of its own here, so the MDF-e test also has to follow the redirection
        // to SVRS.
        m.write("[MDFe_SP_H]\nUsar=MDFe_SVRS_H\n[MDFe_SVRS_H]\nMDFeStatusServico_3.00=https://svrs.exemplo/mdfe\n");
    }

    void consultaTabela_data()
    {
        QTest::addColumn<QString>("autorizador");
        QTest::addColumn<QString>("servico");
        QTest::addColumn<double>("versao");
        QTest::addColumn<QString>("esperado");
        // AC leads to CTe_AC_P, whose Usar leads to CTe_SVRS_P, where version 3.00 has an exact
        // key.
        QTest::newRow("redirecionado") << "AC" << "CTeRecepcao" << 3.00 << "https://svrs/recepcao300";
        // For 3.10 both 2.00 and 3.00 qualify and the greater wins, so the result is recepcao300.
        QTest::newRow("versão acima: a maior não superior") << "SVRS" << "CTeRecepcao" << 3.10
                                                           << "https://svrs/recepcao300";
        // 1.00 is below every versioned key, so the lookup falls back to CTeRecepcao without a
        // version.
        QTest::newRow("versão abaixo: chave com o nome do serviço")
            << "SVRS" << "CTeRecepcao" << 1.00 << "https://svrs/recepcao";
        // LOOP1 leads to LOOP2 and back to LOOP1; the error names the section that was reached a
        // second time.
        QTest::newRow("laço de redirecionamento")
            << "LOOP1" << "CTeRecepcao" << 3.00
            << "Redirecionamento circular detectado: Sessão \"CTe_LOOP1_P\" no arquivo \"CTeServicos\"";
        QTest::newRow("sessão ausente") << "XX" << "CTeRecepcao" << 3.00
                                        << "Sessão \"CTe_XX_P\", não encontrada no arquivo \"CTeServicos\"";
        // The message names the section the redirection aimed at, CTe_NENHUM_P, not the one it
        // started from.
        QTest::newRow("redireciona para sessão ausente")
            << "PERDIDO" << "CTeRecepcao" << 3.00
            << "Sessão \"CTe_NENHUM_P\", não encontrada no arquivo \"CTeServicos\"";
        QTest::newRow("serviço ausente sem Usar")
            << "SEM" << "CTeRecepcao" << 3.00
            << "URL para o serviço \"CTeRecepcao\" não encontrada na sessão \"CTe_SEM_P\" no arquivo \"CTeServicos\"";
        // An address the engine would call has to be https; the error quotes the address, service,
        // section and file so the table entry can be found.
        QTest::newRow("endereço de serviço http:// recusado")
            << "CLARO" << "CTeRecepcao" << 3.00
            << "O endereço \"http://claro/recepcao300\" do serviço \"CTeRecepcao\" (sessão \"CTe_CLARO_P\", arquivo "
               "\"CTeServicos\") não usa HTTPS e foi recusado. Corrija a tabela de serviços: só endereços https:// "
               "são aceitos";
        // The QR code address is printed on the document and not called as a service, so http
        // passes although it sits in the same section as the refused one.
        QTest::newRow("endereço impresso http:// aceito")
            << "CLARO" << "URL-QRCode" << 3.00 << "http://claro/qrcode";
        QTest::newRow("UF vazia") << "" << "CTeRecepcao" << 3.00 << "UF não pode ser vazia";
    }

    // Address and error text share one column: whichever the lookup produces lands in obtido, so a
    // row that expects an error also fails if an address comes back. Exceptions of other types are
    // not caught.
    void consultaTabela()
    {
        QFETCH(QString, autorizador);
        QFETCH(QString, servico);
        QFETCH(double, versao);
        QFETCH(QString, esperado);
        // The first argument is only the name quoted in error messages; the text comes from the
        // second, so no file is read.
        const TabelaServicos tabela(QStringLiteral("CTeServicos"), Tabela);
        QString obtido;
        try {
            obtido = tabela.LerServicoDeParams(QStringLiteral("CTe"), autorizador, taProducao, servico, versao).url;
        } catch (const EngineError& e) {
            obtido = e.mensagem();
        }
        QCOMPARE(obtido, esperado);
    }

    void tabelaEmbutidaAtendeTodosOsEstados()
    {
        // Every state reaches a status and a reception address in both
        // environments, for CT-e, CT-e OS and MDF-e.
        const auto cte = TabelaServicos::Carregar(QStringLiteral("CTeServicos"), {});
        const auto mdfe = TabelaServicos::Carregar(QStringLiteral("MDFeServicos"), {});
        // State codes run from 11 to 53 with gaps; a code that belongs to no state gives an empty
        // name and is skipped.
        for (int codigo = 11; codigo <= 53; ++codigo) {
            const QString uf = DFe::CodigoParaUF(codigo);
            if (uf.isEmpty())
                continue;
            for (TTipoAmbiente amb : {taProducao, taHomologacao}) {
                for (const QString& prefixo : {QStringLiteral("CTe"), QStringLiteral("CTeOS")}) {
                    QVERIFY(cte->LerServicoDeParams(prefixo, uf, amb, QStringLiteral("CTeStatusServico"), 3.00)
                                .url.startsWith(QLatin1String("https://")));
                    // Only http is required here because the QR code address is printed; https
                    // also begins with http and passes.
                    QVERIFY(cte->LerServicoDeParams(prefixo, uf, amb, QStringLiteral("URL-QRCode"), 3.00)
                                .url.startsWith(QLatin1String("http")));
                }
                QVERIFY(cte->LerServicoDeParams(QStringLiteral("CTe"), uf, amb, QStringLiteral("CTeRecepcao"), 3.00)
                            .url.startsWith(QLatin1String("https://")));
                QVERIFY(mdfe->LerServicoDeParams(QStringLiteral("MDFe"), uf, amb, QStringLiteral("MDFeRecepcaoSinc"),
                                                 3.00)
                            .url.startsWith(QLatin1String("https://")));
            }
        }
    }

    // Enum values travel as int in the columns and are cast back in the test. Codes 35, 41 and 43
    // are SP, PR and RS.
    void autorizador_data()
    {
        QTest::addColumn<int>("forma");
        QTest::addColumn<int>("ufCodigo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("normal") << int(teNormal) << 41 << "PR";
        // The chosen contingency environment decides alone: RS with teSVCSP still gives SVC-SP.
        QTest::newRow("SVC-SP em qualquer estado") << int(teSVCSP) << 43 << "SVC-SP";
        QTest::newRow("SVC-RS") << int(teSVCRS) << 35 << "SVC-RS";
        // With teDPEC the state decides: SP goes to SVC-RS and PR to SVC-SP, so the same form of
        // emission has two outcomes.
        QTest::newRow("EPEC em SP") << int(teDPEC) << 35 << "SVC-RS";
        QTest::newRow("EPEC no PR") << int(teDPEC) << 41 << "SVC-SP";
    }

    void autorizador()
    {
        QFETCH(int, forma);
        QFETCH(int, ufCodigo);
        QFETCH(QString, esperado);
        QCOMPARE(CTeServicos::Autorizador(TTipoEmissao(forma), DFe::CodigoParaUF(ufCodigo), ufCodigo), esperado);
    }

    // The rows fix how the opening tag is recognised: attributes and a namespace prefix are
    // allowed and letter case is ignored, even between the opening and closing tag.
    void separaDados_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("sem prefixo") << "<a><Result xmlns=\"x\"><b>1</b></Result></a>" << "<b>1</b>";
        QTest::newRow("caixa diferente") << "<a><RESULT><b>1</b></result></a>" << "<b>1</b>";
        QTest::newRow("com prefixo") << "<a><ns2:Result xmlns:ns2=\"x\">v</ns2:Result></a>" << "v";
        // ResultX begins with the wanted name but is another element, so the match has to end
        // where the tag name ends.
        QTest::newRow("nome mais longo não abre") << "<a><ResultX>n</ResultX><Result>s</Result></a>" << "s";
        // An absent element gives an empty string, not an error.
        QTest::newRow("ausente") << "<a><b/></a>" << "";
    }

    void separaDados()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(TDFeWebService::SeparaDados(texto, QStringLiteral("Result")), esperado);
    }

    void statusCTe300()
    {
        MotorSimulado s(m_tabela, RespostaStatus);
        // With this on, the engine takes its waiting time from the tMed of the answer; the check
        // for 1000 below depends on it.
        s.motor.Configuracoes().WebServices().setAjustaAguardaConsultaRet(true);
        const RespostaStatusServico status = s.motor.WebServices().StatusServico().Executar();
        QVERIFY(status.ok);

        // The table also offers a 4.00 address, so this shows that version 3.00 was looked up.
        QCOMPARE(s.url, QStringLiteral("https://sp.exemplo/status3"));
        // The action is the namespace of the service followed by a slash and the method name.
        QCOMPARE(s.acao, QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico/cteStatusServicoCT"));
        // The whole envelope is compared, so a change in attribute order, spacing or prefix fails
        // here. In layout 3.00 the state goes in the header, not in consStatServCte.
        QCOMPARE(s.envelope,
                 QStringLiteral(
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                     "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Header>"
                     "<cteCabecMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\"><cUF>35</cUF>"
                     "<versaoDados>3.00</versaoDados></cteCabecMsg></soap12:Header><soap12:Body>"
                     "<cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\">"
                     "<consStatServCte xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                     "<xServ>STATUS</xServ></consStatServCte></cteDadosMsg></soap12:Body></soap12:Envelope>"));
        QCOMPARE(status.cStat, 107);
        QCOMPARE(status.xMotivo, QStringLiteral("Serviço em Operação"));
        QCOMPARE(status.versao, QStringLiteral("3.00"));
        QCOMPARE(status.cUF, 35);
        // QDateTime compares instants, so the result does not depend on the offset in which the
        // engine keeps the value.
        QCOMPARE(status.dhRecbto, QDateTime::fromString(QStringLiteral("2026-12-14T10:11:12-03:00"), Qt::ISODate));
        // The answer carries tMed 1, which is stored as 1000.
        QCOMPARE(s.motor.Configuracoes().WebServices().AguardarConsultaRet(), 1000);
        // Exactly two changes are expected: into the status service and back to idle.
        QCOMPARE(s.estados, (QList<TStatusCTe>{stCTeStatusServico, stCTeIdle}));
        QCOMPARE(s.log.first(), QStringLiteral("Inicio TCTeStatusServico"));
        QVERIFY(s.log.contains(status.ResumoStatus()));
        QVERIFY(status.ResumoStatus().startsWith(
            QStringLiteral("Versão Layout: 3.00 \r\nAmbiente: 2\r\nVersão Aplicativo: SP-CTe-1 \r\nStatus Código: 107\r\n"
                           "Status Descrição: Serviço em Operação\r\nUF: SP\r\nRecebimento: 14/12/2026 ")));
    }

    void arquivosDeLog()
    {
        // Declared before the engine, so the folder is removed only after the engine is destroyed.
        QTemporaryDir pasta;
        MotorSimulado s(m_tabela, RespostaStatus);
        s.motor.Configuracoes().Arquivos().setPathSalvar(pasta.path());
        // The helper switched general saving off; this test needs it on together with the web
        // service switch.
        s.motor.Configuracoes().Geral().setSalvar(true);
        s.motor.Configuracoes().WebServices().setSalvar(true);
        const RespostaStatusServico status = s.motor.WebServices().StatusServico().Executar();
        QVERIFY(status.ok);
        // Request and answer, each as the data message and as the envelope,
        // named by the time of the call.
        QStringList nomes = QDir(pasta.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(nomes.size(), 4);
        // Fourteen digits of time come first, then the kind of file: ped-sta is the request and
        // sta the answer, each with a -soap twin for the envelope.
        const QRegularExpression padrao(QStringLiteral("^\\d{14}-(ped-sta|ped-sta-soap|sta|sta-soap)\\.xml$"));
        for (const QString& nome : nomes)
            QVERIFY2(padrao.match(nome).hasMatch(), qPrintable(nome));
        // Cuts off the fourteen digits and compares the rest in full, so -sta.xml cannot pick up
        // -ped-sta.xml. When nothing matches, the empty result makes the check that uses it fail.
        const auto conteudo = [&](const QString& fim) {
            for (const QString& nome : nomes)
                if (nome.mid(14) == fim)
                    return lerArquivo(QDir(pasta.path()).filePath(nome));
            return QString();
        };
        QVERIFY(conteudo(QStringLiteral("-ped-sta.xml")).contains(status.troca.DadosMsg));
        QVERIFY(conteudo(QStringLiteral("-ped-sta-soap.xml")).contains(QLatin1String("<soap12:Envelope")));
        // The canned answer says retConsStatServCte, so finding CTe shows that the saved data
        // message carries the adjusted name, not the raw one.
        QVERIFY(conteudo(QStringLiteral("-sta.xml")).contains(QLatin1String("<retConsStatServCTe versao")));
        // The request uses the prefix soap12 and the canned answer soap, so the prefix tells the
        // two envelope files apart.
        QVERIFY(conteudo(QStringLiteral("-sta-soap.xml")).contains(QLatin1String("<soap:Envelope")));
    }

    void statusCTe400SemCabecalho()
    {
        QString resposta = RespostaStatus;
        // The replacement is case-sensitive: it changes only the namespace and leaves the element
        // cteStatusServicoCTResult as it was.
        resposta.replace(QStringLiteral("CteStatusServico"), QStringLiteral("CTeStatusServicoV4"));
        MotorSimulado s(m_tabela, resposta);
        s.motor.Configuracoes().Geral().setVersaoDF(ve400);
        s.motor.Configuracoes().Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasCTe400"));
        QVERIFY(s.motor.WebServices().StatusServico().Executar().ok);
        QCOMPARE(s.url, QStringLiteral("https://sp.exemplo/status4"));
        // Layout 4.00 sends no SOAP header, and the state moves into the message as cUF, between
        // tpAmb and xServ.
        QVERIFY(!s.envelope.contains(QLatin1String("Header")));
        QVERIFY(s.envelope.contains(
            QLatin1String("<consStatServCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                          "<cUF>35</cUF><xServ>STATUS</xServ></consStatServCTe>")));
    }

    // With no folder set, each family and layout reads its package from
    // "Schemas/" beside the program, where the build copies them; a folder
    // that holds the packages stands for the matching one.
    void pastaDeSchemasPadrao_data()
    {
        // This column packs two values, document name and version, separated by one space; the
        // test splits them again.
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("informada");
        QTest::addColumn<QString>("pacote");
        QTest::addColumn<QString>("arquivo");
        const QString pacotes = PastasTeste::Bin() + QStringLiteral("/Schemas");
        QTest::newRow("CT-e 3.00") << "cte 3.00" << "" << "SchemasCTe" << "cte_v3.00.xsd";
        QTest::newRow("CT-e 4.00") << "cte 4.00" << "" << "SchemasCTe400" << "cte_v4.00.xsd";
        QTest::newRow("MDF-e") << "mdfe 3.00" << "" << "SchemasMDFe" << "mdfe_v3.00.xsd";
        QTest::newRow("pasta dos pacotes") << "cte 4.00" << pacotes << "SchemasCTe400" << "cte_v4.00.xsd";
        // A folder that is itself a package is kept as given, even for the other layout: asked for
        // 4.00, the search in SchemasCTe ends at cte_v3.00.xsd.
        QTest::newRow("pasta de um pacote") << "cte 4.00" << pacotes + "/SchemasCTe" << "SchemasCTe"
                                            << "cte_v3.00.xsd";
    }

    void pastaDeSchemasPadrao()
    {
        QFETCH(QString, documento);
        QFETCH(QString, informada);
        QFETCH(QString, pacote);
        QFETCH(QString, arquivo);
        const QString nome = documento.section(u' ', 0, 0);
        double versao = documento.section(u' ', 1).toDouble();
        std::unique_ptr<TDFeEngine> motor;
        if (nome == QLatin1String("mdfe")) {
            motor = std::make_unique<TMDFeEngine>();
        } else {
            auto cte = std::make_unique<TCTeEngine>();
            // The layout is set before the folder is read back, since for CT-e it decides between
            // SchemasCTe and SchemasCTe400.
            cte->Configuracoes().Geral().setVersaoDF(versao >= 4.0 ? ve400 : ve300);
            motor = std::move(cte);
        }
        motor->Configuracoes().Arquivos().setPathSchemas(informada);
        const QString pasta = motor->Configuracoes().Arquivos().PathSchemas();
        // Canonical paths are compared so that links or a different spelling of the same folder do
        // not matter.
        QCOMPARE(QFileInfo(pasta).canonicalFilePath(),
                 QFileInfo(PastasTeste::Bin() + QStringLiteral("/Schemas/") + pacote).canonicalFilePath());
        QCOMPARE(QFileInfo(ValidacaoSchema::AchaArquivoSchema(pasta, nome, versao)).fileName(), arquivo);
    }

    // Builds its own engine because the helper above is tied to CT-e.
    void statusMDFe()
    {
        TMDFeEngine motor;
        motor.Configuracoes().Arquivos().setIniServicos(m_tabelaMDFe);
        motor.Configuracoes().Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasMDFe"));
        motor.Configuracoes().Geral().setSalvar(false);
        motor.Configuracoes().WebServices().setUF(QStringLiteral("SP"));
        QString envelope, url;
        // The HTTP status and internal code are left as the engine passed them in, and the call
        // still has to succeed. The env prefix differs from the CT-e answer, so extraction cannot
        // depend on one prefix.
        motor.OnTransmit = [&](const QString& e, const QString& u, const QString&, const QString&, QString& r, int&,
                               int&) {
            envelope = e;
            url = u;
            r = QStringLiteral("<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
                               "<mdfeStatusServicoMDFResult><retConsStatServMDFe versao=\"3.00\" "
                               "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>2</tpAmb><verAplic>RS1</verAplic>"
                               "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>"
                               "</retConsStatServMDFe></mdfeStatusServicoMDFResult></env:Body></env:Envelope>");
        };
        const RespostaStatusServico status = motor.WebServices().StatusServico().Executar();
        QVERIFY(status.ok);
        QCOMPARE(status.cStat, 107);
        QCOMPARE(url, QStringLiteral("https://svrs.exemplo/mdfe"));
        // The address belongs to SVRS, but cUF stays 35, the configured state, and does not follow
        // the redirection.
        QVERIFY(envelope.contains(QLatin1String(
            "<mdfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico\"><cUF>35</cUF>"
            "<versaoDados>3.00</versaoDados></mdfeCabecMsg>")));
        QVERIFY(envelope.contains(QLatin1String(
            "<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb>")));
    }

    // Only the prefix differs between the rows: MT, code 51, gets soap where SP gets soap12. The
    // namespace is the same for both.
    void envelopeDeEvento_data()
    {
        QTest::addColumn<int>("uf");
        QTest::addColumn<QString>("prefixo");
        QTest::newRow("SP") << 35 << "soap12";
        QTest::newRow("MT") << 51 << "soap";
    }

    void envelopeDeEvento()
    {
        QFETCH(int, uf);
        QFETCH(QString, prefixo);
        // Derives from the service base to set its fields and call EnvelopeEvento directly, so an
        // event envelope can be checked without running a service.
        struct Evento : TDFeWebService {
            using TDFeWebService::TDFeWebService;
            QString envelope(int codigo)
            {
                Servico = QStringLiteral("http://ns/wsdl/Ev");
                FPBodyElement = QStringLiteral("cteDadosMsg");
                DadosMsg = QStringLiteral("<eventoCTe/>");
                return EnvelopeEvento(codigo);
            }
        };
        TCTeEngine motor;
        Evento evento(motor, QStringLiteral("TEvento"));
        const QString p = prefixo;
        // A single arg call replaces every %1, so declaration, opening tags and closing tags all
        // carry the same prefix. No header is expected.
        QCOMPARE(evento.envelope(uf),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1:Envelope "
                                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                "xmlns:%1=\"http://www.w3.org/2003/05/soap-envelope\"><%1:Body>"
                                "<cteDadosMsg xmlns=\"http://ns/wsdl/Ev\"><eventoCTe/></cteDadosMsg></%1:Body>"
                                "</%1:Envelope>")
                     .arg(p));
    }

    // retentar and tratar are what the error callback answers; erro and tentativas are the message
    // and the number of transmissions that must follow.
    void falhasDeTransmissao_data()
    {
        QTest::addColumn<int>("interno");
        QTest::addColumn<bool>("retentar");
        QTest::addColumn<bool>("tratar");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<int>("tentativas");
        QTest::newRow("retentada") << 12 << true << false << "" << 2;
        // A handled failure raises nothing, yet the run does not count as ok, as there was no
        // answer to read.
        QTest::newRow("tratada: sem resposta") << 12 << false << true << "" << 1;
        QTest::newRow("não tratada") << 12 << false << false << "Erro ao Transmitir" << 1;
        QTest::newRow("tempo esgotado") << 10060 << false << false << "Connection Time Out" << 1;
    }

    void falhasDeTransmissao()
    {
        QFETCH(int, interno);
        QFETCH(bool, retentar);
        QFETCH(bool, tratar);
        QFETCH(QString, erro);
        QFETCH(int, tentativas);
        MotorSimulado s(m_tabela, RespostaStatus);
        int chamadas = 0;
        // Takes the place of the helper's function, so s.envelope and s.url stay empty in this
        // test.
        s.motor.OnTransmit = [&](const QString&, const QString&, const QString&, const QString&, QString& r,
                                 int& http, int& codigo) {
            // Only the first attempt fails.
            ++chamadas;
            r = chamadas == 1 ? QString() : RespostaStatus;
            http = chamadas == 1 ? 0 : 200;
            codigo = chamadas == 1 ? interno : 0;
        };
        QList<int> internos;
        s.motor.OnTransmitError = [&](int, int codigo, const QString& url, const QString&, const QString&, bool& r,
                                      bool& t) {
            internos << codigo;
            QCOMPARE(url, QStringLiteral("https://sp.exemplo/status3"));
            // Asks for a retry only after the first failure, which bounds the attempts at two even
            // if the second one failed as well.
            r = retentar && internos.size() == 1;
            t = tratar;
        };
        auto& status = s.motor.WebServices().StatusServico();
        QString obtido;
        bool resultado = false;
        try {
            resultado = status.Executar().ok;
        } catch (const EngineError& e) {
            obtido = e.mensagem();
            // Code 10060 has to arrive as the derived type EngineTimeOut, so callers can tell a
            // timeout without reading the message.
            if (interno == 10060)
                QVERIFY(dynamic_cast<const EngineTimeOut*>(&e));
        }
        QCOMPARE(obtido, erro);
        QCOMPARE(chamadas, tentativas);
        QCOMPARE(internos.first(), interno);
        // Only the retried row ends with a good answer; the handled row returns false and the
        // other two throw before the assignment.
        QCOMPARE(resultado, retentar);
        // The engine has to be idle again on each path, including those that leave by exception.
        QCOMPARE(s.motor.Status(), stCTeIdle);
        if (!erro.isEmpty())
            QVERIFY(s.log.contains(QStringLiteral("ERRO: ") + erro));
    }

    void respostaIlegivelDoStatus()
    {
        // The element x is never closed, so the result element is found in the text but its
        // content is not valid XML.
        MotorSimulado s(m_tabela, QStringLiteral("<r><cteStatusServicoCTResult><x></cteStatusServicoCTResult></r>"));
        try {
            s.motor.WebServices().StatusServico().Executar();
            QFAIL("aceitou uma resposta ilegível");
        } catch (const EngineError& e) {
            // Only the start of the message is compared; the rest may vary.
            QVERIFY2(e.mensagem().startsWith(QStringLiteral(
                         "WebService Consulta Status serviço:\n- Inativo ou Inoperante tente novamente.\n")),
                     qPrintable(e.mensagem()));
        }
        QCOMPARE(s.motor.Status(), stCTeIdle);
    }

    // Every run answers afresh: a failed run keeps nothing of the answer
    // before it, and its error names the stage it failed in and the key.
    void cadaExecucaoRespondeDeNovo_data()
    {
        QTest::addColumn<int>("interno");
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<int>("etapa");
        QTest::newRow("troca falhou") << 12 << QString() << static_cast<int>(EtapaErro::Envio);
        QTest::newRow("resposta ilegível") << 0
                                           << QStringLiteral("<r><cteConsultaCTResult><x></cteConsultaCTResult></r>")
                                           << static_cast<int>(EtapaErro::Resposta);
    }

    void cadaExecucaoRespondeDeNovo()
    {
        QFETCH(int, interno);
        QFETCH(QString, resposta);
        QFETCH(int, etapa);
        // The key is built and not typed in because its last digit is a check digit computed from
        // the others. The same key goes into the answer as chCTe and into both queries.
        const QString chave =
            ChaveAcesso::Montar(35, QDate(2026, 12, 1), QStringLiteral("11222333000181"), 57, 1, 10, 1, 12345678);
        const QString autorizada = QStringLiteral(
            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><cteConsultaCTResult>"
            "<retConsSitCTe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb>"
            "<verAplic>SP-1</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo><cUF>35</cUF>"
            "<protCTe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP-1</verAplic><chCTe>%1</chCTe>"
            "<dhRecbto>2026-12-14T10:00:00-03:00</dhRecbto><nProt>135260000000001</nProt><digVal>abc=</digVal>"
            "<cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe></retConsSitCTe>"
            "</cteConsultaCTResult></soap:Body></soap:Envelope>")
                                     .arg(chave);
        MotorSimulado s(m_tabela, autorizada);
        // Both runs use this one object, which is what could carry values from the first answer
        // into the second.
        auto& consulta = s.motor.WebServices().Consulta();
        const RespostaConsultaCTe primeira = consulta.Executar({chave});
        QVERIFY(primeira.ok);
        QCOMPARE(primeira.Protocolo, QStringLiteral("135260000000001"));

        s.motor.OnTransmit = [&](const QString&, const QString&, const QString&, const QString&, QString& r, int& http,
                                 int& codigo) {
            r = resposta;
            // The status stays 200 in both rows, so the first row shows that a nonzero internal
            // code alone makes the exchange fail.
            http = 200;
            codigo = interno;
        };
        try {
            consulta.Executar({chave});
            QFAIL("a falha não chegou ao chamador");
        } catch (const EngineError& e) {
            QCOMPARE(static_cast<int>(e.etapa()), etapa);
            // The error carries the queried key, so a caller can tell which document failed.
            QCOMPARE(e.documento(), chave);
            QVERIFY(!e.motivo().isEmpty());
        }
        const RespostaConsultaCTe& ultima = consulta.UltimaResposta();
        QVERIFY(!ultima.ok);
        // The first run left 100 and a protocol number here; after the failure both are back to
        // their empty values.
        QCOMPARE(ultima.cStat, 0);
        QVERIFY(ultima.Protocolo.isEmpty());
        // The address survives the failure, so the last answer still tells where the call went.
        QCOMPARE(ultima.troca.URL, QStringLiteral("https://sp.exemplo/consulta3"));
        // The answer handed out earlier is a value of its own.
        QCOMPARE(primeira.cStat, 100);
    }

    // The certificates are generated into the shared folder, one of them already expired. The date
    // in the expected message is read from the engine, so no fixed date is needed.
    void certificadoVencido()
    {
        const CertificadosTeste c = GerarCertificadosTeste(m_dir.path());
        QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
        MotorSimulado s(m_tabela, RespostaStatus);
        s.motor.Configuracoes().Certificados().setArquivoPFX(c.vencido);
        s.motor.Configuracoes().Certificados().setSenha(c.senha);
        try {
            s.motor.WebServices().StatusServico().Executar();
            QFAIL("transmitiu com certificado vencido");
        } catch (const EngineError& e) {
            QCOMPARE(e.mensagem(), QStringLiteral("Data de Validade do Certificado já expirou: ")
                                       + s.motor.SSL().CertDataVenc().toString(QStringLiteral("dd/MM/yyyy")));
        }
        // The envelope is recorded only when something is transmitted, so an empty one proves the
        // check stopped the run earlier.
        QVERIFY(s.envelope.isEmpty());
        // The check can be switched off.
        s.motor.Configuracoes().Certificados().setVerificarValidade(false);
        // The same engine and certificate now succeed, so the validity check was the only
        // obstacle.
        QVERIFY(s.motor.WebServices().StatusServico().Executar().ok);
    }
};

// Runs under QCoreApplication, so no display is needed. The moc include after it is required
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstWebServices)
#include "tst_webservices.moc"
