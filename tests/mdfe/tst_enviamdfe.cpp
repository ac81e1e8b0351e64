// A manifest stored as the editor stores it, sent from its row against
// sefaz-sim: the mapping read back from the filed XML, the row updated, the
// DAMDFE written, a second send refused, an invalid manifest kept with its
// number, and every lost answer (dropped, timed out, duplicity, a database
// write failing after authorisation) ending with the row authorised once.

#include "tests/support/ambientesim.h"
#include "tests/mdfe/empresasim.h"
#include "tests/support/bancoteste.h"
#include "tests/support/execucaocli.h"
#include "tests/support/pastasteste.h"

#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/print/damdfeprinter.h"
#include "dataui/frmerrosvalidacao.h"
#include "mdfe/dmfuncoesmdfe.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <tuple>

namespace {

// An unopenable file gives an empty string, not an error of its own, so a missing XML shows up as
// a failed comparison in the caller. A check that an element is absent therefore needs one beside
// it that finds text in the same XML.
QString lerTexto(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every text of `elemento` in `xml`, in order.
QStringList textos(const QString& xml, const QString& elemento)
{
    QStringList r;
    // The single arg fills both %1. Only an element without attributes or children matches:
    // <IE>123</IE> gives "123", while a tag with an attribute or a nested element gives nothing.
    // Entities stay encoded in the captured text.
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(elemento));
    for (auto it = re.globalMatch(xml); it.hasNext();)
        r << it.next().captured(1);
    return r;
}

} // namespace

// One simulator, one database and one workflow object serve all the tests. Each test inserts its
// own CODIGO, so rows do not collide, but the number counter of company 1 is shared; that is why
// tests read it before sending and expect that value plus one.
class TstEnviaMDFe : public QObject
{
    Q_OBJECT

    AmbienteSim m_amb;
    std::unique_ptr<BancoTeste> m_banco;
    // Built on the TDM that m_banco owns, so it is declared after m_banco and destroyed before it.
    std::unique_ptr<TDMFuncoesMDFe> m_funcoes;
    QTemporaryDir m_base;
    // Registered by address in initTestCase(). Tests clear it by assigning a fresh value, which
    // keeps that address valid.
    InterfaceGravada m_ui;
    // Never reset between tests, so a test compares it with the value it had before the send.
    int m_visualizados = 0;

    TDM& dm() { return m_banco->dm(); }
    QVariant valor(const QString& sql) { return m_banco->valor(sql); }
    QVariant coluna(int codigo, const QString& nome)
    {
        // The column name is pasted into the SQL text, so it has to be a literal of the test.
        return valor(QStringLiteral("select %1 from MDFE_NEW where CODIGO = %2").arg(nome).arg(codigo));
    }
    // Last number taken by company 1. Read before a send it gives the baseline: if it returns 7,
    // the manifest sent next has to carry 8.
    int ultimoNumero() { return valor(QStringLiteral("select MDFE_NUMERO from PARAMETROS_CTE where COD_EMP = 1")).toInt(); }

    // The defaults are values the schema accepts; a test passes others to have the manifest
    // refused before it leaves.
    void novoManifesto(int codigo, const QString& ean = QStringLiteral("SEM GTIN"),
                       const QString& ncm = QStringLiteral("84713012"))
    {
        InsereManifestoTeste(*m_banco, codigo, ean, ncm);
    }

    // What CarregaParametros leaves alone: where the simulator is.
    void apontarSimulador(int tempoMs = 0)
    {
        auto& c = dm().MDFe().Configuracoes();
        c.Arquivos().setIniServicos(m_amb.sim.Arquivo(QStringLiteral("MDFeServicos.ini")));
        c.Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasMDFe"));
        c.WebServices().setArquivoCA(m_amb.sim.caServidor());
        // Zero leaves the time limit as it is rather than restoring a default, so a test that
        // shortens it must set a longer one again.
        if (tempoMs > 0)
            c.WebServices().setTimeOut(tempoMs);
    }

    // The row holds the authorisation, its XML is filed with the protocol in
    // the month folder, and the number was taken once.
    void confereAutorizado(int codigo, int numeroAntes)
    {
        // A failing check here returns from this helper only. The test is marked as failed, but
        // the caller goes on with its next line.
        QCOMPARE(coluna(codigo, QStringLiteral("RET_STATUS")).toInt(), 100);
        QCOMPARE(coluna(codigo, QStringLiteral("STATUS_GERAL")).toInt(), 1);
        const QString chave = coluna(codigo, QStringLiteral("RET_CHAVE")).toString();
        QCOMPARE(chave.size(), 44);
        QVERIFY(!coluna(codigo, QStringLiteral("RET_PROTOCOLO")).toString().isEmpty());
        // Row and counter must both stand exactly one above the baseline. With 7 before, a retry
        // that wrongly took a second number would leave the counter at 9 and fail here, however
        // many sends the test made.
        QCOMPARE(coluna(codigo, QStringLiteral("NUMERO")).toInt(), numeroAntes + 1);
        QCOMPARE(ultimoNumero(), numeroAntes + 1);
        // Reads the manifest the component holds in memory, so this helper has to run straight
        // after the send it checks, before another one replaces it.
        const Manifesto& item = dm().MDFe().Manifestos().Items(0);
        QCOMPARE(item.NumID(), chave);
        QVERIFY2(item.NomeArq().contains(QDate::currentDate().toString(QStringLiteral("yyyyMM"))),
                 qPrintable(item.NomeArq()));
        QVERIFY2(item.NomeArq().startsWith(m_base.path()), qPrintable(item.NomeArq()));
        const QString xml = lerTexto(item.NomeArq());
        QVERIFY2(xml.contains(QLatin1String("<mdfeProc")), qPrintable(item.NomeArq()));
        // Comparing whole lists also proves that the protocol occurs once in the filed XML, not
        // just that it is there.
        QCOMPARE(textos(xml, QStringLiteral("nProt")), QStringList{coluna(codigo, QStringLiteral("RET_PROTOCOLO")).toString()});
    }

private slots:
    void initTestCase()
    {
        QString erro;
        // Comes first because the company is prepared below with data from m_amb. A failure in
        // initTestCase() makes Qt Test skip all the tests.
        QVERIFY2(m_amb.Iniciar(erro), qPrintable(erro));
        m_banco = std::make_unique<BancoTeste>(true);
        m_funcoes = std::make_unique<TDMFuncoesMDFe>(dm());
        defineInterfaceUsuario(&m_ui);
        PreparaEmpresaParaMDFe(*m_banco, m_base.path(), m_amb.c);
        // Takes the place of the preview and only counts the calls, so a test can tell that one
        // was asked for without looking at a window.
        dm().MDFeDAMDFE().Visualizar = [this](const RelatorioPreparado&) { ++m_visualizados; };
    }

    // Qt Test runs this before each test function and before each data row, so every row of
    // respostaPerdida() also begins with an empty record of messages.
    void init()
    {
        m_ui = InterfaceGravada();
        apontarSimulador();
    }

    void enviaRegistraEImprime()
    {
        novoManifesto(1);
        const int antes = ultimoNumero();
        const int vistos = m_visualizados;
        QVERIFY(m_funcoes->EnviaMDFe(1));
        // value(0) yields a default entry when the list is empty, where indexing would be out of
        // range.
        QVERIFY2(m_ui.listasErros.isEmpty(), qPrintable(m_ui.listasErros.value(0).erroCompleto));
        QCOMPARE(m_ui.mensagens.size(), 1);
        QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("MDF-e Autorizado."));
        QVERIFY(!m_ui.linhasStatus.isEmpty());
        // The status display has to be closed again once the send returns, though the line above
        // shows that it was used.
        QVERIFY(!m_ui.statusAberto);
        confereAutorizado(1, antes);
        QVERIFY(!coluna(1, QStringLiteral("DH_SAIDA")).isNull());
        QCOMPARE(coluna(1, QStringLiteral("SERIE")).toInt(), 1);

        // The mapping, read back from the filed XML.
        const QString xml = lerTexto(dm().MDFe().Manifestos().Items(0).NomeArq());
        QCOMPARE(textos(xml, QStringLiteral("cMDF")), QStringList{QStringLiteral("00000141")});
        QCOMPARE(textos(xml, QStringLiteral("tpEmit")), QStringList{QStringLiteral("2")});
        // Absent for the vehicle of this manifest; terceirosEPagamentoAPrazo() covers a vehicle
        // owned by a third party, where the element is 2.
        QVERIFY(textos(xml, QStringLiteral("tpTransp")).isEmpty());
        QCOMPARE(textos(xml, QStringLiteral("cMunCarrega")), QStringList{QStringLiteral("3550308")});
        QCOMPARE(textos(xml, QStringLiteral("UFPer")), QStringList{QStringLiteral("MG")});
        // Both keys are expected in this order, and qNFe below has to agree with their count.
        QCOMPARE(textos(xml, QStringLiteral("chNFe")), (QStringList{kNFe1, kNFe2}));
        QCOMPARE(textos(xml, QStringLiteral("qNFe")), QStringList{QStringLiteral("2")});
        QCOMPARE(textos(xml, QStringLiteral("cUnid")), QStringList{QStringLiteral("02")});
        QCOMPARE(textos(xml, QStringLiteral("vCarga")), QStringList{QStringLiteral("1500.10")});
        // Only the first IE is compared here; the vehicle and trailer owners' ones that can follow
        // are checked in terceirosEPagamentoAPrazo().
        QCOMPARE(textos(xml, QStringLiteral("IE")).value(0), QStringLiteral("123456789012"));
        QCOMPARE(textos(xml, QStringLiteral("categCombVeic")), QStringList{QStringLiteral("04")});
        QCOMPARE(textos(xml, QStringLiteral("respSeg")), QStringList{QStringLiteral("1")});
        QCOMPARE(textos(xml, QStringLiteral("CNPJIPEF")), QStringList{QStringLiteral("45678912000155")});
        QVERIFY(textos(xml, QStringLiteral("codBanco")).isEmpty() && textos(xml, QStringLiteral("PIX")).isEmpty());
        // No instalment is written for this payment; it appears once INFPG_INDPAG is 1, as the
        // next test sets it.
        QVERIFY(textos(xml, QStringLiteral("nParcela")).isEmpty());
        QCOMPARE(textos(xml, QStringLiteral("tpRod")), QStringList{QStringLiteral("01")});
        QCOMPARE(textos(xml, QStringLiteral("nLacre")), QStringList{QStringLiteral("L-1")});

        // The DAMDFE: its PDF under the key, and the preview.
        const QString chave = coluna(1, QStringLiteral("RET_CHAVE")).toString();
        QCOMPARE(QFileInfo(m_funcoes->arquivoPDF).fileName(), chave + QStringLiteral("-mdfe.pdf"));
        QVERIFY(QFileInfo(m_funcoes->arquivoPDF).size() > 0);
        QCOMPARE(m_visualizados, vistos + 1);

        // Once authorised it is not sent again.
        m_ui = InterfaceGravada();
        // The record was cleared just above, so the single message counted below belongs to this
        // second call alone.
        QVERIFY(!m_funcoes->EnviaMDFe(1));
        QCOMPARE(m_ui.mensagens.size(), 1);
        QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("MDFe já foi enviada!"));
        // The refusal comes without taking a number: the counter still stands where the first send
        // left it.
        QCOMPARE(ultimoNumero(), antes + 1);
    }

    // A third party's vehicle and trailer, an insurance of the contractor and
    // a term payment through bank and agency.
    void terceirosEPagamentoAPrazo()
    {
        auto& b = *m_banco;
        novoManifesto(50);
        // The values are deliberately not in the layout's form, to exercise the mapping: the
        // lower-case plate must come out as XYZ9A88, the CPF without punctuation as 98765432100,
        // the RNTRC 1234 padded to 00001234, and the empty IE as ISENTO.
        b.executa(QStringLiteral("insert into VEICULOS (COD, COD_EMP, RENAVAM, PLACA, TARA_KG, CAPACIDADE_KG, "
                                 "CAPACIDADE_M3, PROPRIEDADE_VEIC, TIPO_VEICULO, TIPO_RODADO, TIPO_CARROCERIA, "
                                 "UF_LICENCIADO, P_CPF, P_CNPJ, P_RNTRC, P_NOME, P_IE, P_UF, P_TIPO) values (2, 1, "
                                 "'98765432109', 'xyz9a88', 7000, 15000, 40, 'T', 0, 0, 0, 'MG', '987.654.321-00', "
                                 "'', '1234', 'JOSE PROPRIETARIO', '', 'MG', 1)"));
        b.executa(QStringLiteral("update MDFE_NEW set COD_VEIC = 2 where CODIGO = 50"));
        // This owner has a CNPJ and no CPF, the reverse of the vehicle's, and its IE is empty too.
        // Body type '3' must be written with two digits, as 03.
        b.executa(QStringLiteral("insert into MDFE_REBOQUE (CODIGO, COD_MDFE, PLACA, RENAVAM, TARA, CAPACIDADE_KG, "
                                 "CAPACIDADE_M3, PROPRIETARIO, CPF, CNPJ, RNTRC, NOME_PROP, IE, UF, TP_PROPRIETARIO, "
                                 "TIPO_CARROCERIA, UF_LIC) values (500, 50, 'REB1A23', '11122233344', 3000, 25000, 70, "
                                 "'T', '', '45678912000155', '87654321', 'TRANSPORTES REBOQUE', '', 'PR', '2', '3', "
                                 "'PR')"));
        // Another CNPJ as the responsible party is what turns respSeg from the 1 of the first test
        // into 2.
        b.executa(QStringLiteral("update MDFE_SEGURO set CNPJ_RESPONSAVEL = '12345678000195' where COD_MDFE = 50"));
        // Both changes are needed: the indicator brings in the instalment, and clearing the IPEF
        // lets bank and agency be written in its place.
        b.executa(QStringLiteral("update MDFE_NEW_INF_PAG set INFPG_INDPAG = '1', INFPG_CNPJIPEF = null where "
                                 "COD_MDFE = 50"));
        QVERIFY(m_funcoes->EnviaMDFe(50));
        const QString xml = lerTexto(dm().MDFe().Manifestos().Items(0).NomeArq());
        QCOMPARE(textos(xml, QStringLiteral("tpTransp")), QStringList{QStringLiteral("2")});
        // The order matters: the towing vehicle comes before its trailer, and tpCar below follows
        // the same order.
        QCOMPARE(textos(xml, QStringLiteral("placa")), (QStringList{QStringLiteral("XYZ9A88"), QStringLiteral("REB1A23")}));
        // tpRod has no "not applicable" code: a vehicle without one is "other".
        QCOMPARE(textos(xml, QStringLiteral("tpRod")), QStringList{QStringLiteral("06")});
        QCOMPARE(textos(xml, QStringLiteral("tpCar")), (QStringList{QStringLiteral("00"), QStringLiteral("03")}));
        // Looks at the first CPF only, so later ones do not matter. On an empty list mid() gives
        // an empty list, and the comparison fails without an index out of range.
        QCOMPARE(textos(xml, QStringLiteral("CPF")).mid(0, 1), QStringList{QStringLiteral("98765432100")});
        QVERIFY(textos(xml, QStringLiteral("RNTRC")).contains(QStringLiteral("00001234")));
        // Skips the first IE, already checked in the first test; the two left are the owners of
        // vehicle and trailer.
        QCOMPARE(textos(xml, QStringLiteral("IE")).mid(1), (QStringList{QStringLiteral("ISENTO"), QStringLiteral("ISENTO")}));
        QCOMPARE(textos(xml, QStringLiteral("respSeg")), QStringList{QStringLiteral("2")});
        QCOMPARE(textos(xml, QStringLiteral("nParcela")), QStringList{QStringLiteral("001")});
        QCOMPARE(textos(xml, QStringLiteral("codBanco")), QStringList{QStringLiteral("001")});
        QCOMPARE(textos(xml, QStringLiteral("codAgencia")), QStringList{QStringLiteral("1234")});
        // The layout takes one of bank and agency, IPEF or PIX.
        QVERIFY(textos(xml, QStringLiteral("PIX")).isEmpty() && textos(xml, QStringLiteral("CNPJIPEF")).isEmpty());
    }

    void naoLocalizada()
    {
        // No test inserts 999, so the row cannot be found whatever order the tests run in.
        QVERIFY(!m_funcoes->EnviaMDFe(999));
        QCOMPARE(m_ui.mensagens.size(), 1);
        QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("MDFe já não Localizada!"));
        QCOMPARE(m_ui.mensagens[0].tipo, QStringLiteral("ERRO"));
    }

    void invalidoMantemNumero()
    {
        // Two wrong fields, to show that validation reports them all instead of stopping at the
        // first.
        novoManifesto(2, QStringLiteral("123"), QStringLiteral("ABCD"));
        const int antes = ultimoNumero();
        QVERIFY(!m_funcoes->EnviaMDFe(2));
        QCOMPARE(m_ui.listasErros.size(), 1);
        // Every field the schema refuses is an entry of the window, in the
        // clerk's words; the complete text keeps the schema's own.
        const TConteudoErrosValidacao janela =
            MontaErrosValidacao(m_ui.listasErros[0].alertas, m_ui.listasErros[0].erroCompleto);
        QVERIFY(janela.MostraArvore);
        QCOMPARE(janela.Lista.Count(), 2);
        const TfrmErrosValidacaoErro* ean = janela.Lista.Busca(QStringLiteral("cEAN"));
        // The writer's own check of the NCM keeps its description.
        const TfrmErrosValidacaoErro* ncm = janela.Lista.Busca(QStringLiteral("Código NCM"));
        // The two pointers are tested before the lines below read through them.
        QVERIFY(ean && ncm);
        QCOMPARE(ean->Mensagem, QStringLiteral("O valor '123' não está no formato exigido."));
        QCOMPARE(ncm->Tag, QStringLiteral("NCM"));
        QVERIFY(janela.Memo.contains(QLatin1String("[facet 'pattern'] The value 'ABCD'")));
        // The number is taken and stored on the row before validation fails, which is why the
        // corrected row can reuse it. The key is not stored at this stage, unlike after a refusal
        // by the service.
        QCOMPARE(coluna(2, QStringLiteral("NUMERO")).toInt(), antes + 1);
        QVERIFY(coluna(2, QStringLiteral("RET_CHAVE")).toString().isEmpty());
        QCOMPARE(coluna(2, QStringLiteral("RET_STATUS")).toInt(), 0);

        // Corrected and sent again: the same number.
        m_banco->executa(QStringLiteral("update MDFE_NEW set EAN = 'SEM GTIN', NCM = '84713012' where CODIGO = 2"));
        m_ui = InterfaceGravada();
        QVERIFY(m_funcoes->EnviaMDFe(2));
        // Uses the baseline from before the first attempt, so it fails if the second send took
        // another number: with 7 at the start, the row must still hold 8.
        confereAutorizado(2, antes);
    }

    void respostaPerdida_data()
    {
        QTest::addColumn<QStringList>("falhas");
        QTest::addColumn<int>("tempoMs");
        // What the clerk does when the first Enviar cannot tell: nothing,
        // "Enviar" again or "Consulta".
        QTest::addColumn<QString>("depois");
        // Only one answer is lost, so the first call has to find out by itself that the manifest
        // was authorised, and succeed.
        QTest::newRow("conexão derrubada após autorizar") << QStringList{QStringLiteral("autorizar-e-derrubar")} << 0
                                                          << QString();
        // The answer is held back for longer than the client waits, 7000 against 5000, so the
        // client gives up first.
        QTest::newRow("tempo esgotado") << QStringList{QStringLiteral("atraso 7000")} << 5000 << QString();
        // The second fault also drops the exchange that follows the lost answer, so the first call
        // cannot learn the outcome and has to leave it to the clerk.
        const QStringList semConsulta{QStringLiteral("autorizar-e-derrubar"), QStringLiteral("derrubar")};
        QTest::newRow("duplicidade no novo envio") << semConsulta << 0 << QStringLiteral("enviar");
        QTest::newRow("consulta depois") << semConsulta << 0 << QStringLiteral("consultar");
    }

    void respostaPerdida()
    {
        QFETCH(QStringList, falhas);
        QFETCH(int, tempoMs);
        QFETCH(QString, depois);
        const bool reenviar = !depois.isEmpty();
        // Static, so it keeps counting across the data rows: they use manifests 11 to 14, one
        // each.
        static int codigo = 10;
        ++codigo;
        novoManifesto(codigo);
        apontarSimulador(tempoMs);
        const int antes = ultimoNumero();
        // Queued before the send, in the order in which the simulator has to apply them.
        for (const QString& f : falhas)
            QVERIFY(m_amb.sim.Falha(f.toUtf8()));
        const bool primeiro = m_funcoes->EnviaMDFe(codigo);
        // An empty "depois" means the first call must already succeed; otherwise it must fail and
        // be resolved by the second.
        QCOMPARE(primeiro, !reenviar);
        if (reenviar) {
            QCOMPARE(m_ui.listasErros.size(), 1);
            QVERIFY2(m_ui.listasErros[0].erroCompleto.contains(QLatin1String("Consulte o MDF-e antes de reenviar")),
                     qPrintable(m_ui.listasErros[0].erroCompleto));
            // In doubt, the row keeps its key but is not marked as authorised. The status stays 0,
            // so the next call is not turned away as already sent.
            QCOMPARE(coluna(codigo, QStringLiteral("RET_STATUS")).toInt(), 0);
            QCOMPARE(coluna(codigo, QStringLiteral("RET_CHAVE")).toString().size(), 44);
            m_ui = InterfaceGravada();
            QVERIFY(depois == u"enviar" ? m_funcoes->EnviaMDFe(codigo) : m_funcoes->ConsultaAutorizacao(codigo));
        }
        QCOMPARE(m_ui.mensagens.value(0).texto, QStringLiteral("MDF-e Autorizado."));
        confereAutorizado(codigo, antes);
        // Puts a long wait back, since init() passes no time and would leave the 5000 of the
        // timeout row in force for later tests.
        apontarSimulador(30000);
    }

    // A refusal keeps series, number and key; corrected, the row is sent again.
    void recusaMantemNumero()
    {
        novoManifesto(60);
        const int antes = ultimoNumero();
        // Makes the simulator answer with a rejection, so this refusal comes from the service and
        // not from the schema check as in invalidoMantemNumero().
        QVERIFY(m_amb.sim.Falha("cstat 226 Rejeicao: Codigo da UF do Emitente diverge da UF autorizadora"));
        QVERIFY(!m_funcoes->EnviaMDFe(60));
        QCOMPARE(m_ui.listasErros.size(), 1);
        QVERIFY2(m_ui.listasErros[0].erroCompleto.contains(QStringLiteral("Corrija o MDF-e e envie novamente")),
                 qPrintable(m_ui.listasErros[0].erroCompleto));
        QCOMPARE(coluna(60, QStringLiteral("RET_STATUS")).toInt(), 0);
        const QString chave = coluna(60, QStringLiteral("RET_CHAVE")).toString();
        QCOMPARE(chave.size(), 44);
        m_ui = InterfaceGravada();
        QVERIFY(m_funcoes->EnviaMDFe(60));
        // An unchanged key shows that the retry reused everything the key is built from, not just
        // the number.
        QCOMPARE(coluna(60, QStringLiteral("RET_CHAVE")).toString(), chave);
        confereAutorizado(60, antes);
    }

    void gravacaoFalhaDepoisDeAutorizar()
    {
        novoManifesto(30);
        const int antes = ultimoNumero();
        m_banco->executa(QStringLiteral("create exception E_FALHA_TESTE 'gravacao recusada'"));
        // Refuses only updates that leave a status of 1 or more. Those storing number and key with
        // the status still 0 or null pass, so the failure strikes exactly when the authorisation
        // is written. The exception has to exist before the trigger that names it.
        m_banco->executa(QStringLiteral("create trigger T_FALHA_TESTE for MDFE_NEW before update as begin "
                                        "if (new.RET_STATUS >= 1) then exception E_FALHA_TESTE; end"));
        QVERIFY(!m_funcoes->EnviaMDFe(30));
        QCOMPARE(m_ui.mensagens.size(), 1);
        QVERIFY2(m_ui.mensagens[0].detalhes.contains(QLatin1String("Envie o MDF-e novamente")),
                 qPrintable(m_ui.mensagens[0].detalhes));
        QCOMPARE(coluna(30, QStringLiteral("RET_STATUS")).toInt(), 0);
        // The authorisation stays filed for the next attempt.
        QVERIFY(lerTexto(dm().MDFe().Manifestos().Items(0).NomeArq()).contains(QLatin1String("<mdfeProc")));

        // The trigger goes first because it depends on the exception.
        m_banco->executa(QStringLiteral("drop trigger T_FALHA_TESTE"));
        m_banco->executa(QStringLiteral("drop exception E_FALHA_TESTE"));
        m_ui = InterfaceGravada();
        QVERIFY(m_funcoes->EnviaMDFe(30));
        confereAutorizado(30, antes);
    }

    // The command line runs the same workflow on the database of the INI
    // beside the program (a copy in the test's folder, which holds it).
    void linhaDeComando()
    {
        novoManifesto(40);
        const int antes = ultimoNumero();
        const QString programa = QDir(m_banco->pasta()).filePath(QStringLiteral("obrantel-cli"));
        // QFile::copy() does not overwrite, so a copy that is already there is accepted before
        // copying is tried.
        QVERIFY(QFile::exists(programa) || QFile::copy(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"), programa));
        // obrantel-cli hands enviar-mdfe to the full program beside it.
        const QString completo = programa + QStringLiteral("-completo");
        QVERIFY(QFile::exists(completo) || QFile::copy(PastasTeste::Bin() + QStringLiteral("/obrantel-cli-completo"), completo));
        // Let go of the database, so nothing this process holds shapes the command line's run.
        dm().fechaConexoes();
        // Runs the program to its end and returns exit code, standard output and standard error. A
        // run that exceeds 120 seconds is killed and reported as -1, which neither expected code
        // can match.
        const auto executa = [&](const QStringList& extra) {
            QProcess p;
            p.start(programa, QStringList{QStringLiteral("enviar-mdfe"), QStringLiteral("--codigo"),
                                          QStringLiteral("40"), QStringLiteral("--servicos"),
                                          m_amb.sim.Arquivo(QStringLiteral("MDFeServicos.ini")),
                                          QStringLiteral("--ca"), m_amb.sim.caServidor(), QStringLiteral("--schemas"),
                                          PastasTeste::Schemas() + QStringLiteral("/SchemasMDFe")}
                                  + extra);
            // Gives the program an end of input, so it cannot sit waiting for an answer typed by a
            // user.
            p.closeWriteChannel();
            const bool terminou = p.waitForFinished(120000);
            if (!terminou)
                p.kill();
            return std::make_tuple(terminou ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                                   QString::fromUtf8(p.readAllStandardError()));
        };
        auto [codigo, saida, erros] = executa({});
        // Run before any check and before reconnecting, so both runs find the database released.
        // The first has authorised the manifest by then, so this one has to be refused.
        auto [codigo2, saida2, erros2] = executa({QStringLiteral("--empresa"), QStringLiteral("1")});
        // Reconnects ahead of the first check: coluna() needs the connection, and a failing check
        // would return and leave the later tests without one.
        dm().abreConexoes(m_banco->conexao());
        QVERIFY2(codigo == 0, qPrintable(saida + erros));
        const QString chave = coluna(40, QStringLiteral("RET_CHAVE")).toString();
        QVERIFY2(saida.contains(QStringLiteral("Chave: ") + chave), qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("Protocolo: ") + coluna(40, QStringLiteral("RET_PROTOCOLO")).toString()),
                 qPrintable(saida));
        QVERIFY2(saida.contains(QLatin1String("cStat: 100")), qPrintable(saida));
        QCOMPARE(coluna(40, QStringLiteral("NUMERO")).toInt(), antes + 1);
        const QString pdf = CampoSaida(saida, QStringLiteral("DAMDFE"));
        QCOMPARE(QFileInfo(pdf).fileName(), chave + QStringLiteral("-mdfe.pdf"));
        QVERIFY(QFileInfo(pdf).size() > 0);
        // A second run is refused with the workflow's message.
        QCOMPARE(codigo2, 1);
        QVERIFY2(saida2.contains(QStringLiteral("MDFe já foi enviada!")), qPrintable(saida2 + erros2));
    }

    void cleanupTestCase()
    {
        // Withdraws the pointer to m_ui before this object, and m_ui with it, is destroyed.
        defineInterfaceUsuario(nullptr);
        qunsetenv("OBRANTEL_PASTA_CERTIFICADOS");
    }
};

QTEST_MAIN(TstEnviaMDFe)
#include "tst_enviamdfe.moc"
