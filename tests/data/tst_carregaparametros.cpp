// The selected company's parameters loaded into the data module's engines
// and printers, the PDF month folders and the layout setting.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/bancoteste.h"
#include "tests/support/pastasteste.h"

#include "common/func.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "engine/cte/cteengine.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/print/dacteprinter.h"
#include "engine/print/damdfeprinter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Loads company 1's row through TDM::CarregaParametros and checks what reaches the CT-e engine,
// the MDF-e engine and the two printers. One BancoTeste and its TDM serve the whole run, so the
// engines carry values from one test into the next; init() therefore restores a known row, the
// globals and the recorded interface first. A test then changes a few columns with parametros(),
// loads again and reads the result back through the engines' getters. Messages and status lines
// land in m_ui, where tests tell a quiet load from one that reported something.
class TstCarregaParametros : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void pastasDoCNPJ_data();
    void pastasDoCNPJ();
    void semPastaBase();
    void valoresForaDaFaixaMantemOAnterior();
    void bibliotecasDoMDFe();
    void bibliotecaInexistenteNaoInterrompe();
    void senhaVazia();
    void orientacao_data();
    void orientacao();
    void cteOSEVolta();
    void layoutECRT_data();
    void layoutECRT();
    void semParametros();
    void pastaQueNaoPodeSerCriada();
    void caminhos();
    void pdfTambemNaPastaDoMes();
    void textosDeStatus();
    void certificadoDaPastaNosDoisMotores();
    void configuracaoDeEmail_data();
    void configuracaoDeEmail();

private:
    // Takes the SET list of an SQL update as raw text, so string values need their own quotes. The
    // engines see the change only after the next CarregaParametros().
    void parametros(const QString& atribuicoes);
    TDM& dm() { return m_banco->dm(); }

    // Owns the TDM that dm() hands out, so dm() is valid only once initTestCase() has run.
    std::unique_ptr<BancoTeste> m_banco;
    // Serves as PASTA_BASE for the whole run: folders made by one test are still there for the
    // next and disappear with the test object.
    QTemporaryDir m_base;
    // Registered by address in initTestCase(), which is why init() assigns a fresh value into it
    // instead of replacing the object.
    InterfaceGravada m_ui;
};

void TstCarregaParametros::initTestCase()
{
    // The tests update company 1's rows and do not insert them. An update that matches no row
    // changes nothing, so the database has to come with those rows filled in.
    m_banco = std::make_unique<BancoTeste>(true);
    defineInterfaceUsuario(&m_ui);
}

// Qt Test runs this before every test function and, in data-driven tests, before every row, so a
// row cannot inherit the settings of the one before it.
void TstCarregaParametros::init()
{
    m_ui = InterfaceGravada();
    // semParametros() leaves 99 here and pastasDoCNPJ() leaves other values in sCNPJEmpresa, so
    // both globals are set again. The folder names expected below, 11222333000181, follow from
    // this CNPJ.
    iEmp = 1;
    sCNPJEmpresa = CTeFixtures::kCnpjEmitente;
    UsuarioStr = QStringLiteral("ADM");
    // The baseline the other tests rely on without repeating it: capital R for portrait, 'segredo'
    // as password, accepted library positions. The engines are not reset here; they take these
    // values at the test's own load.
    m_banco->executa(QStringLiteral("update PARAMETROS_CTE set PASTA_BASE = '%1', TIPO_EMISSAO = 0, AMBIENTE = 1, "
                                    "MDFE_HAMBIENTE = 1, IMPRESSAO = 'R', SENHA = 'segredo', SSLLIB = 4, "
                                    "CRYPTLIB = 3, HTTPLIB = 2, XMLSIGNLIB = 4, SSLTYPE = 5 where COD_EMP = 1")
                         .arg(m_base.path()));
    m_banco->executa(QStringLiteral("update EMPRESA set TIPO_EMP = 0, EST_EMP = 'SP' where COD_EMP = 1"));
    // GravaIni takes the value before the key. Blanking VersaoLayout keeps a layout written by
    // layoutECRT() from deciding the version in a later test.
    dm().GravaIni(TDM::ArquivoIni, QStringLiteral("CTe"), QString(), QStringLiteral("VersaoLayout"));
}

void TstCarregaParametros::parametros(const QString& atribuicoes)
{
    m_banco->executa(QStringLiteral("update PARAMETROS_CTE set %1 where COD_EMP = 1").arg(atribuicoes));
}

void TstCarregaParametros::pastasDoCNPJ_data()
{
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QString>("pasta");
    QTest::newRow("digitos") << "11222333000181" << "11222333000181";
    // The CNPJ becomes a folder name, so each space turns into an underscore: 11 222 333 gives
    // 11_222_333.
    QTest::newRow("espaco vira sublinhado") << "11 222 333" << "11_222_333";
    // Accented letters fall back to their plain form before the name is used: Á, Ç and Ã become A,
    // C and A, and the space becomes an underscore, giving ACAO_1.
    QTest::newRow("acentos saem") << "ÁÇÃO 1" << "ACAO_1";
}

// Checks one load from three sides: the paths handed to engines and printers, the folders really
// created on disk, and the global PathMensal.
void TstCarregaParametros::pastasDoCNPJ()
{
    QFETCH(QString, cnpj);
    QFETCH(QString, pasta);
    sCNPJEmpresa = cnpj;
    dm().CarregaParametros(false);
    // A failed load is reported through the interface and not thrown, so an empty list is the sign
    // of success. value(0) yields an empty entry when there is none, which keeps the failure text
    // harmless to build.
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(m_ui.mensagens.value(0).detalhes));

    const QString cte = m_base.path() + u'/' + pasta + QStringLiteral("/CTe");
    const QString mdfe = m_base.path() + u'/' + pasta + QStringLiteral("/MDFe");
    const auto& arqCTe = dm().CTe().Configuracoes().Arquivos();
    QCOMPARE(arqCTe.PathCTe(), cte + QStringLiteral("/Transmitidas"));
    QCOMPARE(arqCTe.PathEvento(), cte + QStringLiteral("/Eventos"));
    QCOMPARE(arqCTe.PathInu(), cte + QStringLiteral("/Inutilizados"));
    // The log and PDF paths end in a slash while the document and event paths do not. The
    // comparison is exact, so the difference matters to code that appends a file name.
    QCOMPARE(arqCTe.PathSalvar(), cte + QStringLiteral("/Logs/"));
    QCOMPARE(dm().DACQR().PathPDF(), cte + QStringLiteral("/PDFs/"));
    QCOMPARE(dm().MDFe().Configuracoes().Arquivos().PathMDFe(), mdfe + QStringLiteral("/Transmitidas"));
    QCOMPARE(dm().MDFe().Configuracoes().Arquivos().PathEvento(), mdfe + QStringLiteral("/Eventos"));
    QVERIFY(dm().MDFe().Configuracoes().Arquivos().SalvarEvento());
    // Filed under the issue month, where the editor looks for it.
    QVERIFY(dm().MDFe().Configuracoes().Arquivos().EmissaoPathMDFe());
    QVERIFY(dm().CTe().Configuracoes().Arquivos().SalvarEvento());
    QCOMPARE(dm().MDFeDAMDFE().PathPDF(), mdfe + QStringLiteral("/PDFs/"));
    // Setting the paths is not enough: the load must also have made the folders. The MDF-e log
    // folder is checked here alone, since its path is not compared above.
    for (const QString& criada : {cte + QStringLiteral("/Transmitidas"), cte + QStringLiteral("/Eventos"),
                                  cte + QStringLiteral("/Inutilizados"), cte + QStringLiteral("/Logs"),
                                  cte + QStringLiteral("/PDFs"), mdfe + QStringLiteral("/Transmitidas"),
                                  mdfe + QStringLiteral("/Eventos"), mdfe + QStringLiteral("/Logs"),
                                  mdfe + QStringLiteral("/PDFs")})
        QVERIFY2(QDir(criada).exists(), qPrintable(criada));
    // The month's document folder, below the model level.
    QVERIFY2(PathMensal.startsWith(cte + QStringLiteral("/Transmitidas/CTe/")), qPrintable(PathMensal));
    // The load has no document to take a date from, so the month is today's: a run in March 2026
    // expects 202603 in the path.
    QVERIFY(PathMensal.contains(QDate::currentDate().toString(QStringLiteral("yyyyMM"))));
    // Comes from EST_EMP in EMPRESA, which init() sets to SP, and not from the parameters row.
    QCOMPARE(dm().CTe().Configuracoes().WebServices().UF(), QStringLiteral("SP"));
    QCOMPARE(dm().MDFe().Configuracoes().Geral().FormatoAlerta(),
             QStringLiteral("%TAGNIVEL%|%ID%|%TAG%|%DESCRICAO%|%MSG%"));
    QCOMPARE(dm().DACQR().Usuario(), QStringLiteral("Usuário: ADM"));
}

// With a null PASTA_BASE the tree goes under XMLs in the program's folder, with the same company
// and model levels below it.
void TstCarregaParametros::semPastaBase()
{
    parametros(QStringLiteral("PASTA_BASE = null"));
    dm().CarregaParametros(false);
    QVERIFY(m_ui.mensagens.isEmpty());
    QCOMPARE(dm().CTe().Configuracoes().Arquivos().PathCTe(),
             PastasTeste::Bin() + QStringLiteral("/XMLs/11222333000181/CTe/Transmitidas"));
    // This tree lies outside m_base, so the temporary folder's own clean-up does not reach it.
    QDir(PastasTeste::Bin() + QStringLiteral("/XMLs")).removeRecursively();
}

void TstCarregaParametros::valoresForaDaFaixaMantemOAnterior()
{
    // The columns hold positions counted from 0. This first load puts known values in the engines,
    // 5 giving teSVCAN and 0 giving taProducao, so that the second load has something to leave
    // alone.
    parametros(QStringLiteral("TIPO_EMISSAO = 5, AMBIENTE = 0, MDFE_HAMBIENTE = 0"));
    dm().CarregaParametros(false);
    QCOMPARE(dm().CTe().Configuracoes().Geral().FormaEmissao(), teSVCAN);
    QCOMPARE(dm().CTe().Configuracoes().WebServices().Ambiente(), taProducao);
    QCOMPARE(dm().MDFe().Configuracoes().WebServices().Ambiente(), taProducao);

    // 9 and 2 lie beyond the last position of their lists. The load skips them without a message,
    // and teSVCAN and taProducao from the load before stay in force.
    parametros(QStringLiteral("TIPO_EMISSAO = 9, AMBIENTE = 2, MDFE_HAMBIENTE = 2"));
    dm().CarregaParametros(false);
    QVERIFY(m_ui.mensagens.isEmpty());
    QCOMPARE(dm().CTe().Configuracoes().Geral().FormaEmissao(), teSVCAN);
    QCOMPARE(dm().CTe().Configuracoes().WebServices().Ambiente(), taProducao);
    QCOMPARE(dm().MDFe().Configuracoes().WebServices().Ambiente(), taProducao);
    // 0 is asked for; the engine keeps its smallest interval instead.
    QCOMPARE(dm().CTe().Configuracoes().WebServices().IntervaloTentativas(), 1000);
    QCOMPARE(dm().CTe().Configuracoes().WebServices().Tentativas(), 5);
}

void TstCarregaParametros::bibliotecasDoMDFe()
{
    // Positions of the engine's enumerations; the CT-e engine keeps its own.
    parametros(QStringLiteral("SSLLIB = 1, CRYPTLIB = 1, HTTPLIB = 3, XMLSIGNLIB = 4, SSLTYPE = -1"));
    // The row asks for OpenSSL in the first three columns, unlike the baseline, so a value left
    // over from an earlier load could not pass the checks below.
    dm().CarregaParametros(false);
    QVERIFY(m_ui.mensagens.isEmpty());
    const auto& mdfe = dm().MDFe().Configuracoes().Geral();
    QCOMPARE(mdfe.SSLLib(), libOpenSSL);
    QCOMPARE(mdfe.SSLCryptLib(), cryOpenSSL);
    QCOMPARE(mdfe.SSLHttpLib(), httpOpenSSL);
    QCOMPARE(mdfe.SSLXmlSignLib(), xsLibXml2);
    // Here -1 is an accepted value meaning all protocol versions, whereas -1 in SSLLIB is refused
    // with a message.
    QCOMPARE(dm().MDFe().SSL().SSLType(), LT_all);
    const auto& cte = dm().CTe().Configuracoes().Geral();
    // Both engines are loaded from the same row, yet the CT-e engine still reports WinCrypt
    // although the row asks for OpenSSL: the library columns reach the MDF-e engine alone.
    QCOMPARE(cte.SSLLib(), libWinCrypt);
    QCOMPARE(cte.SSLCryptLib(), cryWinCrypt);
    QCOMPARE(dm().MDFe().Configuracoes().Geral().ValidarDigest(), false);
}

void TstCarregaParametros::bibliotecaInexistenteNaoInterrompe()
{
    // -1 stands for the Windows-only CAPICOM preset: refused here, told,
    // and the company's other settings are still loaded.
    parametros(QStringLiteral("SSLLIB = -1, CRYPTLIB = 3, HTTPLIB = 2, XMLSIGNLIB = -1, SENHA = 'outra'"));
    dm().CarregaParametros(false);
    // Two columns hold -1, yet the user sees a single message for the whole load.
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("Erro ao carregar Parâmetros"));
    QCOMPARE(m_ui.mensagens[0].titulo, QStringLiteral("Erro: Emissor CT-e Corvaly"));
    QVERIFY2(m_ui.mensagens[0].detalhes.contains(QStringLiteral("libWinCrypt")),
             qPrintable(m_ui.mensagens[0].detalhes));
    // CRYPTLIB, the password and the printer's folder are still applied, which shows that the
    // refusal does not end the load. 'outra' differs from the baseline password, so it can only
    // come from this row.
    QCOMPARE(dm().MDFe().Configuracoes().Geral().SSLCryptLib(), cryWinCrypt);
    QCOMPARE(dm().MDFe().Configuracoes().Certificados().Senha(), QStringLiteral("outra"));
    QCOMPARE(dm().MDFeDAMDFE().PathPDF(), m_base.path() + QStringLiteral("/11222333000181/MDFe/PDFs/"));
}

// A blank password affects the engines differently: the CT-e engine is cleared, while the MDF-e
// engine keeps the one it had. The first load gives both 'segredo', so that the difference shows.
void TstCarregaParametros::senhaVazia()
{
    dm().CarregaParametros(false);
    QCOMPARE(dm().CTe().Configuracoes().Certificados().Senha(), QStringLiteral("segredo"));
    QCOMPARE(dm().MDFe().Configuracoes().Certificados().Senha(), QStringLiteral("segredo"));
    // Three spaces count as blank, so the value is trimmed before it is tested or stored.
    parametros(QStringLiteral("SENHA = '   '"));
    dm().CarregaParametros(false);
    QCOMPARE(dm().CTe().Configuracoes().Certificados().Senha(), QString());
    QCOMPARE(dm().MDFe().Configuracoes().Certificados().Senha(), QStringLiteral("segredo"));
}

void TstCarregaParametros::orientacao_data()
{
    QTest::addColumn<QString>("impressao");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("modelo");
    QTest::newRow("R retrato") << "R" << int(tiRetrato) << "DACTE.fr3";
    // The comparison is case-sensitive: capital R gives portrait, and a small r ends up in
    // landscape just as P does.
    QTest::newRow("r minusculo paisagem") << "r" << int(tiPaisagem) << "DACTE_PAISAGEM.fr3";
    QTest::newRow("P paisagem") << "P" << int(tiPaisagem) << "DACTE_PAISAGEM.fr3";
}

void TstCarregaParametros::orientacao()
{
    QFETCH(QString, impressao);
    QFETCH(int, tipo);
    QFETCH(QString, modelo);
    parametros(QStringLiteral("IMPRESSAO = '%1'").arg(impressao));
    dm().CarregaParametros(false);
    QCOMPARE(int(dm().DACQR().TipoDACTE()), tipo);
    QCOMPARE(QFileInfo(dm().DACQR().FastFile()).fileName(), modelo);
    // The name alone would not prove that printing can work, so the template must also exist on
    // disk where the printer points.
    QVERIFY(QFile::exists(dm().DACQR().FastFile()));
}

void TstCarregaParametros::cteOSEVolta()
{
    dm().CarregaParametros(false);
    // The folder order is noted before the CT-e OS load and compared after the return to CT-e, so
    // nothing that load changes may stay behind.
    const auto ordem = dm().CTe().Configuracoes().Arquivos().OrdenacaoPath();
    // true selects CT-e OS, which changes the engine's model and the printer's main template
    // together; the events template is DACTE_EVENTOS.fr3 here.
    dm().CarregaParametros(true);
    QCOMPARE(dm().CTe().Configuracoes().Geral().ModeloDF(), moCTeOS);
    QCOMPARE(QFileInfo(dm().DACQR().FastFile()).fileName(), QStringLiteral("DACTE_OS.fr3"));
    QCOMPARE(QFileInfo(dm().DACQR().FastFileEvento()).fileName(), QStringLiteral("DACTE_EVENTOS.fr3"));
    dm().CarregaParametros(false);
    QCOMPARE(dm().CTe().Configuracoes().Geral().ModeloDF(), moCTe);
    QCOMPARE(QFileInfo(dm().DACQR().FastFile()).fileName(), QStringLiteral("DACTE.fr3"));
    QCOMPARE(dm().CTe().Configuracoes().Arquivos().OrdenacaoPath(), ordem);
}

// The ini value picks the layout and TIPO_EMP the tax regime. Under 4.00, type 0 gives Simples
// Nacional and types 1 and 2 give the normal regime; under 3.00 the regime is crtNenhum. A missing
// or unknown layout counts as 4.00.
void TstCarregaParametros::layoutECRT_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("tipoEmp");
    QTest::addColumn<int>("versao");
    QTest::addColumn<int>("crt");
    QTest::newRow("sem chave: 4.00, Simples") << "" << 0 << int(ve400) << int(crtSimplesNacional);
    QTest::newRow("4.00 lucro real") << "4.00" << 1 << int(ve400) << int(crtRegimeNormal);
    QTest::newRow("4.00 lucro presumido") << "4.00" << 2 << int(ve400) << int(crtRegimeNormal);
    QTest::newRow("3.00 sem CRT") << "3.00" << 0 << int(ve300) << int(crtNenhum);
    QTest::newRow("valor estranho: 4.00") << "2.00" << 0 << int(ve400) << int(crtSimplesNacional);
}

void TstCarregaParametros::layoutECRT()
{
    QFETCH(QString, layout);
    QFETCH(int, tipoEmp);
    QFETCH(int, versao);
    QFETCH(int, crt);
    // Section and key are written in lower case here and in mixed case in init(). The 3.00 row can
    // pass only if the ini look-up ignores case; otherwise the load would find no layout and use
    // 4.00.
    dm().GravaIni(TDM::ArquivoIni, QStringLiteral("cte"), layout, QStringLiteral("versaolayout"));
    m_banco->executa(QStringLiteral("update EMPRESA set TIPO_EMP = %1 where COD_EMP = 1").arg(tipoEmp));
    // CT-e and CT-e OS share the layout setting, so both loads must give the same version and
    // regime.
    for (bool os : {false, true}) {
        dm().CarregaParametros(os);
        QCOMPARE(int(dm().CTe().Configuracoes().Geral().VersaoDF()), versao);
        QCOMPARE(int(dm().CRT()), crt);
    }
}

void TstCarregaParametros::semParametros()
{
    // Loads company 1 first, so that there is a path whose survival can be checked after the
    // failed load.
    dm().CarregaParametros(false);
    const QString antes = dm().CTe().Configuracoes().Arquivos().PathCTe();
    // No parameters row exists for company 99. The load tells the user where to register one and
    // leaves the engines as company 1 set them.
    iEmp = 99;
    dm().CarregaParametros(false);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("Parametros não cadastrados"));
    QCOMPARE(m_ui.mensagens[0].tipo, QStringLiteral("ERRO"));
    QCOMPARE(m_ui.mensagens[0].detalhes, QStringLiteral("Vá até o menu configuração para o cadastro dos parametros"));
    QCOMPARE(dm().CTe().Configuracoes().Arquivos().PathCTe(), antes);
}

void TstCarregaParametros::pastaQueNaoPodeSerCriada()
{
    // A plain file takes the place of the base folder. No directory can be created below a file,
    // so the load fails on any platform without touching permissions.
    QFile arquivo(m_base.filePath(QStringLiteral("um-arquivo")));
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    parametros(QStringLiteral("PASTA_BASE = '%1'").arg(arquivo.fileName()));
    dm().CarregaParametros(false);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("Erro ao carregar Parâmetros"));
    QVERIFY2(!m_ui.mensagens[0].detalhes.isEmpty(), "the reason is given");
}

void TstCarregaParametros::caminhos()
{
    dm().CarregaParametros(false);
    const QString pdf = m_base.path() + QStringLiteral("/11222333000181/CTe/PDFs");
    // The month comes from the date passed in, not from today: 31 March 2026 gives 202603. Model
    // 67 puts CTeOS both above and below the month, and model 57 does the same with CTe.
    QCOMPARE(dm().GetPathPDF(67, QDate(2026, 3, 31)), pdf + QStringLiteral("/CTeOS/202603/CTeOS"));
    QCOMPARE(dm().GetPathPDF(57, QDate(2025, 12, 1)), pdf + QStringLiteral("/CTe/202512/CTe"));
    // A model other than 57 and 67 gets no model level, just the month below the CT-e PDF folder.
    QCOMPARE(dm().GetPathPDF(58, QDate(2025, 12, 1)), pdf + QStringLiteral("/202512"));

    // Drops the given number of trailing parts and accepts both kinds of slash. A\B\C less one
    // part is A\B, less two is A; 0 returns the path unchanged, and a path with nothing left to
    // drop gives an empty string.
    QCOMPARE(TDM::GetPathAnterior(QStringLiteral("A\\B\\C"), 1), QStringLiteral("A\\B"));
    QCOMPARE(TDM::GetPathAnterior(QStringLiteral("A\\B\\C"), 2), QStringLiteral("A"));
    QCOMPARE(TDM::GetPathAnterior(QStringLiteral("/x/CTeOS/202603/CTeOS"), 1), QStringLiteral("/x/CTeOS/202603"));
    QCOMPARE(TDM::GetPathAnterior(QStringLiteral("A\\B"), 0), QStringLiteral("A\\B"));
    QCOMPARE(TDM::GetPathAnterior(QStringLiteral("A"), 1), QString());
}

void TstCarregaParametros::pdfTambemNaPastaDoMes()
{
    dm().CarregaParametros(false);
    TCTe cte = CTeFixtures::CTeCompleto(ve400);
    // The document is generated and signed first, then marked as authorised, and printed last. The
    // expected file name is built from the digits of infCTe.Id, so it is read after these steps.
    CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve400));
    CTeFixtures::SimularAutorizacao(cte);
    dm().DACQR().ImprimirDACTEPDF(&cte);
    const QString nome = Func::SomenteDigitos(cte.infCTe.Id) + QStringLiteral("-cte.pdf");
    const QString direto = dm().DACQR().PathPDF() + nome;
    // The monthly copy is filed by the document's issue date, so the path is asked for with dhEmi
    // and not with the current date.
    const QString mensal = QDir(dm().GetPathPDF(57, cte.ide.dhEmi.date())).filePath(nome);
    QVERIFY2(QFile::exists(direto), qPrintable(direto));
    QVERIFY2(QFile::exists(mensal), qPrintable(mensal));
    QFile a(direto), b(mensal);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray pdf = a.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    // The single print call must leave the same bytes in both places, so the copies cannot differ
    // in content.
    QCOMPARE(b.readAll(), pdf);
}

// Changing an engine's status reaches the interface through the data module. Idle closes the
// status window, and any status with a text of its own adds one line.
void TstCarregaParametros::textosDeStatus()
{
    dm().CTe().setStatus(stCTeRecepcao);
    dm().CTe().setStatus(stCTeCCe);
    QVERIFY(m_ui.statusAberto);
    dm().CTe().setStatus(stCTeIdle);
    QVERIFY(!m_ui.statusAberto);
    dm().MDFe().setStatus(stMDFeRecepcao);
    dm().MDFe().setStatus(stMDFeEvento);
    dm().MDFe().setStatus(stMDFeEnvioWebService); // no text of its own
    dm().MDFe().setStatus(stMDFeIdle);
    // Five working statuses were set but four lines are expected, because stMDFeEnvioWebService
    // adds none. Texts and order must match exactly.
    QCOMPARE(m_ui.linhasStatus, QStringList({QStringLiteral("Eviando dados do CT-e..."),
                                             QStringLiteral("Eviando Carta de Correção..."),
                                             QStringLiteral("Eviando dados do MDF-e..."),
                                             QStringLiteral("Eviando evento...")}));
    QVERIFY(!m_ui.statusAberto);
}

void TstCarregaParametros::certificadoDaPastaNosDoisMotores()
{
    // What the company register stores (serial number and password) is all
    // both engines need to find the certificate in the store folder.
    QTemporaryDir pasta;
    const CertificadosTeste c = GerarCertificadosTeste(pasta.path());
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    // The engines learn the store folder from this environment variable, so it has to be set
    // before they look for the certificate.
    qputenv("OBRANTEL_PASTA_CERTIFICADOS", c.pasta.toUtf8());
    // The spaces around the serial number are deliberate: the engines must still find 1A2B3C,
    // which requires trimming.
    parametros(QStringLiteral("CERTIFICADO_SERIE = ' 1A2B3C ', SENHA = '%1'").arg(c.senha));
    dm().CarregaParametros(false);
    QVERIFY(m_ui.mensagens.isEmpty());
    for (TDFeSSL* ssl : {&dm().CTe().SSL(), &dm().MDFe().SSL()}) {
        ssl->CarregarCertificado();
        QCOMPARE(ssl->CertCNPJ(), CTeFixtures::kCnpjEmitente);
        QCOMPARE(ssl->CertNumeroSerie(), QStringLiteral("1A2B3C"));
    }
    // The variable belongs to the whole process and names a folder that is deleted when this test
    // ends, so it is removed for the tests that follow.
    qunsetenv("OBRANTEL_PASTA_CERTIFICADOS");
}

void TstCarregaParametros::configuracaoDeEmail_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<bool>("tls");
    QTest::newRow("nenhuma") << 0 << false << false;
    QTest::newRow("SSL") << 1 << true << false;
    QTest::newRow("TLS") << 2 << false << true;
    // SMTP_TIPO works like two switches added together: 1 for SSL, 2 for TLS, so 3 turns both on
    // and 0 neither.
    QTest::newRow("SSL+TLS") << 3 << true << true;
}

void TstCarregaParametros::configuracaoDeEmail()
{
    QFETCH(int, tipo);
    QFETCH(bool, ssl);
    QFETCH(bool, tls);
    // Mail settings live in PARAMETROS, not in PARAMETROS_CTE, and are applied by
    // ConfigurarEmail() without a CarregaParametros(). The padded host checks that it is trimmed.
    m_banco->executa(QStringLiteral("update PARAMETROS set SMTP_HOST = ' smtp.exemplo.com.br ', SMTP_PORTA = 587, "
                                    "SMTP_TIPO = %1, SMTP_EMAIL = 'fretes@exemplo.com.br', SMTP_NOME = 'Fretes', "
                                    "SMTP_USUARIO = 'fretes@exemplo.com.br', SMTP_SENHA = 'x1', SMTP_ASSUNTO = "
                                    "'Documentos', SMTP_MEN = '<b>Segue</b>' where COD_EMP = 1")
                         .arg(tipo));
    dm().ConfigurarEmail();
    const TEnviaEmail& email = dm().EnviaEmail();
    QCOMPARE(email.Host, QStringLiteral("smtp.exemplo.com.br"));
    QCOMPARE(email.Porta, 587);
    QCOMPARE(email.Remetente, QStringLiteral("fretes@exemplo.com.br"));
    QCOMPARE(email.Senha(), QStringLiteral("x1"));
    QCOMPARE(email.SSL, ssl);
    QCOMPARE(email.TLSAutomatico, tls);
    QVERIFY(email.CorpoHtml.contains(QStringLiteral("<body>\r\n<b>Segue</b>\r\n</body>")));
    // Compares addresses: the CT-e engine must use this very mailer, so that settings made here
    // apply to what it sends.
    QCOMPARE(dm().CTe().MAIL(), &dm().EnviaEmail());
}

QTEST_MAIN(TstCarregaParametros)
#include "tst_carregaparametros.moc"
