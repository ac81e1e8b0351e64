// The CT-e engine component: settings of the CT-e family, document list,
// folders and file names, loading files, business rules, printer link, status.

#include "engine/cte/cteengine.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Shared by the issuer in preencher and by the Inutilizar call further down. Its 14 digits become
// positions 7 to 20 of each access key, after the two-digit state and the year and month.
const QString CNPJEmitente = QStringLiteral("11222333000181");

// Records every call the engine makes to its printer.
class ImpressoraTeste : public DactePrinterBase
{
public:
    // Kept in call order. operacoesDeImpressao compares the whole list, so a missing, repeated or
    // swapped call shows up as a failure.
    QStringList chamadas;
    void ImprimirDACTE(TCTe* cte) override { chamadas << (cte ? QStringLiteral("DACTE:um") : QStringLiteral("DACTE:todos")); }
    void ImprimirDACTEPDF(TCTe* cte) override { chamadas << (cte ? QStringLiteral("PDF:um") : QStringLiteral("PDF:todos")); }
    void ImprimirEVENTO() override { chamadas << QStringLiteral("EVENTO"); }
    void ImprimirEVENTOPDF() override { chamadas << QStringLiteral("EVENTOPDF"); }
    void ImprimirINUTILIZACAO(const RespostaInutilizacaoCTe&) override { chamadas << QStringLiteral("INU"); }
    void ImprimirINUTILIZACAOPDF(const RespostaInutilizacaoCTe&) override { chamadas << QStringLiteral("INUPDF"); }
};

// A small issued document of the state of São Paulo; the writer computes the key.
void preencher(TCTe& cte, int numero, const QDate& emissao, int modelo = 57)
{
    cte.ide.cUF = 35;
    // Differs from the numbers used in the business rule tests (1, 2, 1234 and 4321). A code equal
    // to the document number is rejected with 897, so a value that collides there would add an
    // unexpected rejection.
    cte.ide.cCT = 5;
    cte.ide.CFOP = 5353;
    cte.ide.natOp = QStringLiteral("PRESTACAO DE SERVICO DE TRANSPORTE");
    cte.ide.mod = modelo;
    cte.ide.serie = 1;
    cte.ide.nCT = numero;
    // The fixed offset of -3 hours keeps the emission date independent of the time zone of the
    // machine. Both the year and month in the key and the monthly folder come from this date.
    cte.ide.dhEmi = QDateTime(emissao, QTime(10, 30), Qt::OffsetFromUTC, -3 * 3600);
    cte.ide.tpAmb = taHomologacao;
    cte.ide.tpEmis = teNormal;
    cte.ide.cMunEnv = 3550308;
    cte.ide.xMunEnv = QStringLiteral("SAO PAULO");
    cte.ide.UFEnv = QStringLiteral("SP");
    cte.emit_.CNPJ = CNPJEmitente;
    cte.emit_.IE = QStringLiteral("111.222.333.444");
    cte.emit_.xNome = QStringLiteral("TRANSPORTES TESTE LTDA");
    cte.emit_.enderEmit.xLgr = QStringLiteral("RUA A");
    cte.emit_.enderEmit.nro = QStringLiteral("1");
    cte.emit_.enderEmit.xBairro = QStringLiteral("CENTRO");
    // The prefix 35 agrees with ide.cUF and with SP as the web service state. The 226 case
    // replaces this field with 4106902, whose prefix 41 belongs to another state.
    cte.emit_.enderEmit.cMun = 3550308;
    cte.emit_.enderEmit.xMun = QStringLiteral("SAO PAULO");
    cte.emit_.enderEmit.UF = QStringLiteral("SP");
    cte.vPrest.vTPrest = 1500;
    cte.vPrest.vRec = 1500;
}

// Needs a generated Id: the key is taken by cutting the three letters "CTe" off infCTe.Id, so
// before the first GerarXML the protocol would carry an empty key.
void autorizar(TCTe& cte, const QString& protocolo)
{
    cte.procCTe.tpAmb = taHomologacao;
    cte.procCTe.verAplic = QStringLiteral("SIM-1");
    cte.procCTe.chCTe = cte.infCTe.Id.mid(3);
    cte.procCTe.dhRecbto = cte.ide.dhEmi.addSecs(60);
    cte.procCTe.nProt = protocolo;
    cte.procCTe.digVal = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    // 100 is one of the two codes for which Confirmado answers true, see codigosDeSituacao_data.
    cte.procCTe.cStat = 100;
    cte.procCTe.xMotivo = QStringLiteral("Autorizado o uso do CT-e");
}

// Fills the signature fields directly, with no certificate and no calculation, so tests can follow
// a signature through writer and reader. The URI is "#" plus the Id, hence the key has to exist
// before this is called.
void assinar(TCTe& cte)
{
    cte.signature.URI = u'#' + cte.infCTe.Id;
    cte.signature.DigestValue = QStringLiteral("ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=");
    cte.signature.SignatureValue = QStringLiteral("c2lnbmF0dXJl");
    cte.signature.X509Certificate = QStringLiteral("Y2VydGlmaWNhZG8=");
}

// XML of one document as the engine writes it: "plain", "proc" (with its
// protocol) or "proc-assinado".
QString documentoXml(TCTeEngine& motor, int numero, const QDate& emissao, const QString& forma, int modelo = 57)
{
    Conhecimento& item = motor.Conhecimentos().Add();
    preencher(item.CTe(), numero, emissao, modelo);
    // The first pass computes the key that autorizar and assinar copy from infCTe.Id. The second
    // GerarXML below writes the text again with the protocol and signature included.
    item.GerarXML();
    // The two checks are independent: "proc-assinado" meets both, "proc" only this one and "plain"
    // neither. The protocol is padded to 15 digits, so document 101 gets 13524000000 followed by
    // 0101.
    if (forma.startsWith(QLatin1String("proc")))
        autorizar(item.CTe(), QStringLiteral("13524000000%1").arg(numero, 4, 10, QChar(u'0')));
    if (forma.endsWith(QLatin1String("assinado")))
        assinar(item.CTe());
    const QString xml = item.GerarXML();
    // Removes the document just added, which is the last one, so the caller's list ends as it
    // began and one engine can produce several texts. The reference item is dead after this line,
    // which is why the XML was copied out first.
    motor.Conhecimentos().Delete(motor.Conhecimentos().Count() - 1);
    return xml;
}

// QVERIFY returns from this helper alone. If the file cannot be opened the test is recorded as
// failed, but the calling test function still runs on.
void gravarTexto(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Turns an expected exception into a string that QCOMPARE can show. When the action finishes
// normally the marker text comes back, so a missing error fails with a readable difference.
// Exceptions of other types pass through to the test framework.
QString mensagemDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const EngineError& e) {
        return e.mensagem();
    }
    return QStringLiteral("<nenhum erro>");
}

// Files below `pasta`, relative, sorted.
QStringList arquivosEm(const QString& pasta)
{
    QStringList lista;
    // Hidden files are included so that a leftover with a dot name would be noticed too. Folders
    // are not listed, so an empty result does not mean that no folder was created.
    QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        lista << QDir(pasta).relativeFilePath(it.next());
    // QDirIterator gives no guaranteed order, and the callers compare complete lists.
    lista.sort();
    return lista;
}

// Sets the folder layout that the path tests expect: root, model, month, then a literal. A CT-e
// issued on 15 March 2024 goes to Transmitidas/CTe/202403/CTe below the given base. Nothing is
// created on disk by the base path itself; each test passes its own temporary folder.
void configurarComoEmpresa(TCTeEngine& motor, const QString& base)
{
    TArquivosConfCTe& a = motor.Configuracoes().Arquivos();
    a.setAdicionarLiteral(true);
    // Takes the month from the emission date instead of the current day. Without it the fixed
    // dates in the tests would not lead to fixed folders; pastaPelaDataDeEmissao switches it off
    // to check the other branch.
    a.setEmissaoPathCTe(true);
    a.setSepararPorMes(true);
    a.setSepararPorModelo(true);
    a.setSepararPorCNPJ(false);
    a.setPathCTe(base + QStringLiteral("/Transmitidas"));
    a.setPathEvento(base + QStringLiteral("/Eventos"));
    a.setPathInu(base + QStringLiteral("/Inutilizados"));
    a.setPathSalvar(base + QStringLiteral("/Logs"));
}

} // namespace

// Qt Test runs the private slots in declaration order and calls a slot once per row of the
// function with the same name plus _data. Each test builds its own engine and temporary folder,
// and there is no init or cleanup slot, so the tests do not depend on one another.
class TstCTeEngine : public QObject
{
    Q_OBJECT
private slots:
    void donosDoTipoErrado();
    void padroesDoCTe();
    void modeloDoMotor_data();
    void modeloDoMotor();
    void novoItemSegueConfiguracoes_data();
    void novoItemSegueConfiguracoes();
    void opcoesDoEscritorVemDasConfiguracoes();
    void statusNotificaSoNaMudanca();
    void emailSemComponente();
    void ligacaoComImpressora();
    void operacoesDeImpressao();
    void enviarConfereALista_data();
    void enviarConfereALista();
    void consultarECancelarSemDocumentos();
    void operacoesRecusadasAntesDoEnvio_data();
    void operacoesRecusadasAntesDoEnvio();
    void codigosDeSituacao_data();
    void codigosDeSituacao();
    void pastasDoCTe_data();
    void pastasDoCTe();
    void tipoDeEventoNaoSobeDePasta();
    void nomeDoArquivo_data();
    void nomeDoArquivo();
    void nomeCompleto_data();
    void nomeCompleto();
    void pastaPelaDataDeEmissao();
    void gravarXml();
    void gravarXmlSemIdNaoGrava();
    void gravarListaComUmNomeSo();
    void carregarArquivoComDoisDocumentos_data();
    void carregarArquivoComDoisDocumentos();
    void carregarComMarcaEDeclaracao();
    void carregarEGerarMantemAssinatura();
    void arquivosRuins_data();
    void arquivosRuins();
    void arquivoRuimComLogTratado();
    void regrasDeNegocio_data();
    void regrasDeNegocio();
    void regrasDeNegocioDaLista();
};

void TstCTeEngine::donosDoTipoErrado()
{
    QObject outro;
    // The constructor itself must throw, so building a local object inside the lambda is enough. A
    // null owner gets the same message as an owner of the wrong type, while the settings class
    // names the base engine type instead.
    QCOMPARE(mensagemDe([&] { TConhecimentos l(&outro); }), QStringLiteral("AOwner deve ser do tipo TCTeEngine"));
    QCOMPARE(mensagemDe([&] { TConhecimentos l(nullptr); }), QStringLiteral("AOwner deve ser do tipo TCTeEngine"));
    QCOMPARE(mensagemDe([&] { TConfiguracoesCTe c(&outro); }),
             QStringLiteral("Owner de TConfiguracoes deve ser do tipo TDFeEngine"));
}

// Other tests rely on these defaults. Layout 4.00, for example, is why enviarConfereALista has to
// select 3.00 first and why Inutilizar is refused as discontinued.
void TstCTeEngine::padroesDoCTe()
{
    TCTeEngine motor;
    const TConfiguracoesCTe& c = motor.Configuracoes();
    QCOMPARE(c.Geral().ModeloDF(), moCTe);
    QCOMPARE(c.Geral().ModeloDFCodigo(), 57);
    QCOMPARE(c.Geral().VersaoDF(), ve400);
    QCOMPARE(c.SecaoIni(), QStringLiteral("CTe"));
    // The file name is appended with no separator in between, so PastaPrograma has to end in one.
    QCOMPARE(c.Arquivos().IniServicos(), TArquivosConf::PastaPrograma() + QStringLiteral("CTeServicos.ini"));
    QVERIFY(!c.Arquivos().EmissaoPathCTe());
    QVERIFY(!c.Arquivos().SalvarEvento());
    QVERIFY(!c.Arquivos().SalvarApenasCTeProcessados());
    QVERIFY(c.Arquivos().PathCTe().isEmpty());
    QCOMPARE(motor.Status(), stCTeIdle);
    QCOMPARE(motor.SSL().NameSpaceURI(), QStringLiteral("http://www.portalfiscal.inf.br/cte"));
    QVERIFY(motor.Conhecimentos().isEmpty());
}

void TstCTeEngine::modeloDoMotor_data()
{
    QTest::addColumn<int>("modelo");
    QTest::addColumn<QString>("prefixo");
    QTest::addColumn<int>("codigo");
    QTest::newRow("CT-e") << int(moCTe) << "CTe" << 57;
    QTest::newRow("GTV-e") << int(moGTVe) << "GTVe" << 64;
    QTest::newRow("CT-e OS") << int(moCTeOS) << "CTeOS" << 67;
    // Shares code 57 with the plain CT-e and differs only in its prefix. The numeric code
    // therefore cannot be turned back into a unique model.
    QTest::newRow("CT-e simplificado") << int(moCTeSimp) << "CTeSimp" << 57;
}

void TstCTeEngine::modeloDoMotor()
{
    QFETCH(int, modelo);
    QFETCH(QString, prefixo);
    QFETCH(int, codigo);
    TCTeEngine motor;
    motor.Configuracoes().Geral().setModeloDF(TModeloCTe(modelo));
    QCOMPARE(motor.GetNomeModeloDFe(), prefixo);
    QCOMPARE(motor.Configuracoes().Geral().ModeloDFCodigo(), codigo);
}

void TstCTeEngine::novoItemSegueConfiguracoes_data()
{
    QTest::addColumn<int>("modelo");
    QTest::addColumn<int>("versao");
    QTest::addColumn<int>("ambiente");
    QTest::addColumn<int>("emissao");
    QTest::addColumn<int>("tipoDacte"); // -1: no printer linked
    QTest::addColumn<int>("mod");
    QTest::addColumn<double>("versaoLayout");
    // The enumerators are cast to int because the columns are declared as int: Qt Test requires
    // the type streamed into a column to match its declaration, and QFETCH reads it back with that
    // same type.
    QTest::newRow("CT-e 3.00 produção") << int(moCTe) << int(ve300) << int(taProducao) << int(teNormal) << -1 << 57 << 3.0;
    QTest::newRow("CT-e OS 3.00 homologação paisagem")
        << int(moCTeOS) << int(ve300) << int(taHomologacao) << int(teSVCSP) << int(tiPaisagem) << 67 << 3.0;
    QTest::newRow("CT-e 4.00 retrato") << int(moCTe) << int(ve400) << int(taHomologacao) << int(teFSDA)
                                      << int(tiRetrato) << 57 << 4.0;
    QTest::newRow("CT-e 2.00") << int(moCTe) << int(ve200) << int(taProducao) << int(teNormal) << -1 << 57 << 2.0;
}

void TstCTeEngine::novoItemSegueConfiguracoes()
{
    QFETCH(int, modelo);
    QFETCH(int, versao);
    QFETCH(int, ambiente);
    QFETCH(int, emissao);
    QFETCH(int, tipoDacte);
    QFETCH(int, mod);
    QFETCH(double, versaoLayout);
    TCTeEngine motor;
    ImpressoraTeste impressora;
    TConfiguracoesCTe& c = motor.Configuracoes();
    // The settings have to be in place before Add, because the new document is filled from them at
    // that moment.
    c.Geral().setModeloDF(TModeloCTe(modelo));
    c.Geral().setVersaoDF(TVersaoCTe(versao));
    c.WebServices().setAmbiente(TTipoAmbiente(ambiente));
    c.Geral().setFormaEmissao(TTipoEmissao(emissao));
    // The rows marked -1 leave the printer unlinked, so the print layout cannot come from it. The
    // printer is linked before Add for the same reason as the settings.
    if (tipoDacte >= 0) {
        impressora.setTipoDACTE(TpcnTipoImpressao(tipoDacte));
        motor.setDACTE(&impressora);
    }
    const TCTe& cte = motor.Conhecimentos().Add().CTe();
    QCOMPARE(cte.ide.mod, mod);
    QCOMPARE(cte.infCTe.versao, versaoLayout);
    QCOMPARE(int(cte.ide.tpAmb), ambiente);
    QCOMPARE(int(cte.ide.tpEmis), emissao);
    QCOMPARE(cte.ide.tpCTe, tcNormal);
    QCOMPARE(cte.ide.verProc, QStringLiteral("DFeCTe"));
    QCOMPARE(cte.ide.indGlobalizado, tiNao);
    QCOMPARE(cte.infCTeNorm.infCteSub.indAlteraToma, tiSim);
    // With no printer the expected value is read from a freshly built TCTe, so the test follows
    // the default of the structure instead of fixing a number here.
    QCOMPARE(int(cte.ide.tpImp), tipoDacte >= 0 ? tipoDacte : int(TCTe().ide.tpImp));
}

void TstCTeEngine::opcoesDoEscritorVemDasConfiguracoes()
{
    TCTeEngine motor;
    // Five placeholders divided by four bars. The loop below counts those four bars in each alert
    // line, which proves that this format reached the writer and that no alert broke over two
    // lines.
    motor.Configuracoes().Geral().setFormatoAlerta(QStringLiteral("%TAGNIVEL%|%ID%|%TAG%|%DESCRICAO%|%MSG%"));
    motor.Configuracoes().Geral().setIdentarXML(true);
    Conhecimento& item = motor.Conhecimentos().Add();
    preencher(item.CTe(), 10, QDate(2024, 5, 2));
    item.CTe().ide.natOp.clear(); // required: the writer alerts
    const QString xml = item.GerarXML();
    QVERIFY2(!item.Alertas().isEmpty(), "an empty required element raised no alert");
    const QStringList linhas = item.Alertas().split(u'\n');
    for (const QString& l : linhas)
        QVERIFY2(l.count(u'|') == 4, qPrintable(l));
    QVERIFY2(xml.contains(QLatin1String("\n")), "IdentarXML did not reach the writer");
    QVERIFY(xml.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    // GerarXML stores the text it returns as XMLOriginal too. XMLAssinado stays empty because the
    // document carries no signature.
    QCOMPARE(item.XMLOriginal(), xml);
    QVERIFY(item.XMLAssinado().isEmpty());
}

void TstCTeEngine::statusNotificaSoNaMudanca()
{
    TCTeEngine motor;
    QList<TStatusCTe> vistos;
    // The signal carries the engine as a plain QObject, hence the cast. Reading Status() inside
    // the handler also checks that the new status is already stored when the signal goes out.
    QObject::connect(&motor, &TCTeEngine::OnStatusChange, &motor, [&vistos](QObject* quem) {
        vistos << qobject_cast<TCTeEngine*>(quem)->Status();
    });
    // Four assignments give two notifications: idle to idle is silent, the first stCTeConsulta
    // notifies, its repetition is silent, and the return to idle notifies.
    motor.setStatus(stCTeIdle);
    motor.setStatus(stCTeConsulta);
    motor.setStatus(stCTeConsulta);
    motor.setStatus(stCTeIdle);
    QCOMPARE(vistos, (QList<TStatusCTe>{stCTeConsulta, stCTeIdle}));
}

void TstCTeEngine::emailSemComponente()
{
    TCTeEngine motor;
    QList<TStatusCTe> vistos;
    QObject::connect(&motor, &TCTeEngine::OnStatusChange, &motor, [&] { vistos << motor.Status(); });
    QCOMPARE(mensagemDe([&] { motor.EnviarEmail({}); }), QStringLiteral("Componente de e-mail não associado"));
    // The status goes to e-mail and back to idle even though the call ends in an exception, so a
    // refused operation must not leave the engine marked as busy. The comparison comes before the
    // second EnviarEmail, which would add to the list.
    QCOMPARE(vistos, (QList<TStatusCTe>{stCTeEmail, stCTeIdle}));
    // With a mail component the link holds until that component goes away.
    auto* mail = new QObject;
    // The engine accepts a plain QObject here and does not own it: the test deletes it, and the
    // engine's pointer has to become null on its own.
    motor.setMAIL(mail);
    QVERIFY(mensagemDe([&] { motor.EnviarEmail({}); }).contains(QStringLiteral("ainda não disponível")));
    delete mail;
    QVERIFY(motor.MAIL() == nullptr);
}

// The link has two ends, DACTE() on the engine and CTeEngine() on the printer, and every change
// must update both. The unique_ptr objects let the test choose which side is destroyed first.
void TstCTeEngine::ligacaoComImpressora()
{
    TCTeEngine a;
    auto b = std::make_unique<TCTeEngine>();
    auto impressora = std::make_unique<ImpressoraTeste>();
    a.setDACTE(impressora.get());
    QCOMPARE(impressora->CTeEngine(), &a);
    // The printer moves to another engine: the old one lets go.
    impressora->setCTeEngine(b.get());
    QVERIFY(a.DACTE() == nullptr);
    QCOMPARE(b->DACTE(), impressora.get());
    // Another printer for b: the first is unlinked.
    ImpressoraTeste outra;
    // Assigning a new printer has to clear the back pointer of the previous one. Otherwise
    // impressora would still name an engine that no longer refers to it, and that engine is
    // destroyed a few lines below.
    b->setDACTE(&outra);
    QVERIFY(impressora->CTeEngine() == nullptr);
    QCOMPARE(outra.CTeEngine(), b.get());
    // Destroying either side clears the other.
    b.reset();
    QVERIFY(outra.CTeEngine() == nullptr);
    // The first printer is free again by now, so it can be linked once more to check the opposite
    // order, with the printer going away before the engine.
    a.setDACTE(impressora.get());
    impressora.reset();
    QVERIFY(a.DACTE() == nullptr);
}

void TstCTeEngine::operacoesDeImpressao()
{
    TCTeEngine motor;
    // One document is enough, but it is needed: Items(0) is used below, both for the refusal and
    // for the calls on a single item.
    motor.Conhecimentos().Add();
    const QString semDacte = QStringLiteral("Componente DACTE não associado.");
    QCOMPARE(mensagemDe([&] { motor.Conhecimentos().Imprimir(); }), semDacte);
    QCOMPARE(mensagemDe([&] { motor.Conhecimentos().Items(0).ImprimirPDF(); }), semDacte);
    QCOMPARE(mensagemDe([&] { motor.ImprimirEvento(); }), semDacte);
    QCOMPARE(mensagemDe([&] { motor.ImprimirInutilizacaoPDF(); }), semDacte);

    ImpressoraTeste impressora;
    motor.setDACTE(&impressora);
    motor.Conhecimentos().Imprimir();
    motor.Conhecimentos().ImprimirPDF();
    motor.Conhecimentos().Items(0).Imprimir();
    motor.Conhecimentos().Items(0).ImprimirPDF();
    motor.ImprimirEvento();
    motor.ImprimirEventoPDF();
    motor.ImprimirInutilizacao();
    motor.ImprimirInutilizacaoPDF();
    QCOMPARE(impressora.chamadas, (QStringList{"DACTE:todos", "PDF:todos", "DACTE:um", "PDF:um", "EVENTO",
                                               "EVENTOPDF", "INU", "INUPDF"}));
}

void TstCTeEngine::enviarConfereALista_data()
{
    QTest::addColumn<int>("quantidade");
    QTest::addColumn<bool>("sincrono");
    QTest::addColumn<QString>("mensagem");
    // The texts in this column are those of the exception. The log line is built from them in the
    // test by adding one more "ERRO: " in front.
    QTest::newRow("lista vazia") << 0 << false << "ERRO: Nenhum CT-e adicionado ao Lote";
    // The limit depends on the mode: one document when synchronous, 50 when asynchronous. The rows
    // sit on both sides of each limit, with 1 and 2 for the first and 50 and 51 for the second.
    QTest::newRow("2 síncronos")
        << 2 << true << "ERRO: Conjunto de CT-e transmitidos (máximo de 1 CT-e) excedido. Quantidade atual: 2";
    QTest::newRow("51 assíncronos")
        << 51 << false << "ERRO: Conjunto de CT-e transmitidos (máximo de 50 CT-e) excedido. Quantidade atual: 51";
    // Past the count the lot is signed first: here there is no certificate part.
    QTest::newRow("50 passam da contagem")
        << 50 << false << "\"CarregarCertificado\" não suportado em: TDFeSSLCryptClass";
    QTest::newRow("1 síncrono passa da contagem")
        << 1 << true << "Operação \"Enviar\" ainda não disponível neste motor de documentos.";
}

void TstCTeEngine::enviarConfereALista()
{
    QFETCH(int, quantidade);
    QFETCH(bool, sincrono);
    QFETCH(QString, mensagem);
    TCTeEngine motor;
    // Layout 4.00 sends one CT-e at a time: the lot limits are those of 3.00.
    motor.Configuracoes().Geral().setVersaoDF(ve300);
    for (int i = 0; i < quantidade; ++i)
        motor.Conhecimentos().Add();
    QStringList log;
    // This handler records the message and leaves the bool untouched, so the error counts as
    // unhandled and the exception still reaches mensagemDe.
    motor.OnGerarLog = [&log](const QString& m, bool&) { log << m; };
    QCOMPARE(mensagemDe([&] { motor.Enviar(1, false, sincrono); }), mensagem);
    // Exactly one log entry is expected, with its own prefix. For the empty list it reads "ERRO:
    // ERRO: Nenhum CT-e adicionado ao Lote", because the exception text already starts with the
    // word.
    QCOMPARE(log, QStringList{QStringLiteral("ERRO: ") + mensagem});
    // Nothing was signed on the way.
    for (int i = 0; i < quantidade; ++i)
        QVERIFY(motor.Conhecimentos().Items(i).XMLAssinado().isEmpty());
}

void TstCTeEngine::consultarECancelarSemDocumentos()
{
    TCTeEngine motor;
    QCOMPARE(mensagemDe([&] { motor.Consultar(); }), QStringLiteral("ERRO: Nenhum CT-e ou Chave Informada!"));
    QCOMPARE(mensagemDe([&] { motor.Cancelamento(QStringLiteral("Erro de digitação no valor")); }),
             QStringLiteral("ERRO: Nenhum CT-e Informado!"));
    // A key passed by the caller is checked even though the list is empty. This one has 8 digits
    // instead of 44, and the message quotes the text as it was given, hyphen included.
    QCOMPARE(mensagemDe([&] { motor.Consultar(QStringLiteral("3524-0511")); }),
             QStringLiteral("Chave \"3524-0511\" inválida."));
    // A handler that takes the error gets false instead of an exception.
    motor.OnGerarLog = [](const QString&, bool& tratado) { tratado = true; };
    QVERIFY(!motor.Cancelamento(QString()));
}

void TstCTeEngine::operacoesRecusadasAntesDoEnvio_data()
{
    QTest::addColumn<QString>("operacao");
    // The row name doubles as the selector: the test looks at whether it starts with
    // "EnviarEvento", so renaming a row can change which operation runs.
    for (const char* op : {"EnviarEvento sem eventos", "Inutilizar"})
        QTest::newRow(op) << QString::fromLatin1(op);
}

void TstCTeEngine::operacoesRecusadasAntesDoEnvio()
{
    QFETCH(QString, operacao);
    TCTeEngine motor;
    // With a document in the list, the refusal of EnviarEvento must come from the missing events
    // and not from an empty document list.
    motor.Conhecimentos().Add();
    std::function<void()> acao;
    if (operacao.startsWith(QLatin1String("EnviarEvento")))
        acao = [&] { motor.EnviarEvento(1); };
    else
        acao = [&] { motor.Inutilizar(CNPJEmitente, QStringLiteral("Numeração pulada"), 24, 1, 10, 12); };
    // Written out instead of using mensagemDe so that an operation that returns normally reaches
    // QFAIL with an explanation.
    try {
        acao();
        QFAIL("an operation that must stop before sending reported success");
    } catch (const EngineError& e) {
        // The engine's default layout is 4.00, where voiding no longer exists.
        QCOMPARE(e.mensagem(), operacao.startsWith(QLatin1String("EnviarEvento"))
                                   ? QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote")
                                   : QStringLiteral("A partir da versão 4.00 o serviço de Inutilizadação foi "
                                                    "descontinuado."));
    }
    // Runs for both rows and does not depend on the operation. The signature check on an empty
    // list reports through its result and the output text, without throwing.
    QString erros;
    TCTeEngine vazio;
    QVERIFY(!vazio.Conhecimentos().VerificarAssinatura(erros));
    QCOMPARE(erros, QStringLiteral("Nenhum CTe carregado"));
}

void TstCTeEngine::codigosDeSituacao_data()
{
    QTest::addColumn<int>("cStat");
    QTest::addColumn<bool>("confirmado");
    QTest::addColumn<bool>("cancelado");
    // Codes 100 and 150 count as authorized, and 101, 151 and 155 as cancelled. The refusal code
    // 110 and the initial 0 are neither, so "not confirmed" must not be read as "cancelled".
    QTest::newRow("100") << 100 << true << false;
    QTest::newRow("150") << 150 << true << false;
    QTest::newRow("101") << 101 << false << true;
    QTest::newRow("151") << 151 << false << true;
    QTest::newRow("155") << 155 << false << true;
    QTest::newRow("110 denegado") << 110 << false << false;
    QTest::newRow("0") << 0 << false << false;
}

void TstCTeEngine::codigosDeSituacao()
{
    QFETCH(int, cStat);
    QFETCH(bool, confirmado);
    QFETCH(bool, cancelado);
    TCTeEngine motor;
    Conhecimento& item = motor.Conhecimentos().Add();
    // Only the status code and its text are set. No protocol number is filled in, so the three
    // state methods must draw their answers from cStat.
    item.CTe().procCTe.cStat = cStat;
    item.CTe().procCTe.xMotivo = QStringLiteral("motivo");
    QCOMPARE(item.Confirmado(), confirmado);
    QCOMPARE(item.Processado(), confirmado);
    QCOMPARE(item.Cancelado(), cancelado);
    QCOMPARE(item.cStat(), cStat);
    QCOMPARE(item.Msg(), QStringLiteral("motivo"));
}

void TstCTeEngine::pastasDoCTe_data()
{
    QTest::addColumn<QString>("pasta");  // "cte", "inu", "evento"
    QTest::addColumn<int>("modeloMotor");
    QTest::addColumn<int>("codigo");      // model code for "cte"
    QTest::addColumn<bool>("literal");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("CT-e") << "cte" << int(moCTe) << 57 << true << "Transmitidas/CTe/202403/CTe";
    QTest::newRow("CT-e OS") << "cte" << int(moCTe) << 67 << true << "Transmitidas/CTeOS/202403/CTeOS";
    QTest::newRow("GTV-e") << "cte" << int(moCTe) << 64 << true << "Transmitidas/GTVe/202403/GTVe";
    // With code 0 the model set in the engine decides. In the rows above, a code of 57, 67 or 64
    // decides instead, although the engine is set to the plain CT-e there.
    QTest::newRow("código 0: modelo do motor") << "cte" << int(moCTeOS) << 0 << true
                                               << "Transmitidas/CTeOS/202403/CTeOS";
    QTest::newRow("sem literal") << "cte" << int(moCTe) << 57 << false << "Transmitidas/CTe/202403";
    QTest::newRow("inutilização") << "inu" << int(moCTe) << 0 << true << "Inutilizados/CTe/202403/Inu";
    QTest::newRow("inutilização CT-e OS") << "inu" << int(moCTeOS) << 0 << true << "Inutilizados/CTeOS/202403/Inu";
    QTest::newRow("carta de correção") << "evento" << int(moCTe) << 0 << true << "Eventos/CTe/202403/Evento/CCe";
    // Without the literal, both the "Evento" level and the "CCe" level below it disappear, so
    // events of different types share the month's folder.
    QTest::newRow("evento sem literal") << "evento" << int(moCTe) << 0 << false << "Eventos/CTe/202403";
}

void TstCTeEngine::pastasDoCTe()
{
    QFETCH(QString, pasta);
    QFETCH(int, modeloMotor);
    QFETCH(int, codigo);
    QFETCH(bool, literal);
    QFETCH(QString, esperado);
    QTemporaryDir base;
    TCTeEngine motor;
    configurarComoEmpresa(motor, base.path());
    // Has to follow configurarComoEmpresa, which switches the literal on.
    motor.Configuracoes().Arquivos().setAdicionarLiteral(literal);
    motor.Configuracoes().Geral().setModeloDF(TModeloCTe(modeloMotor));
    TArquivosConfCTe& a = motor.Configuracoes().Arquivos();
    const QDate d(2024, 3, 15);
    QString obtida;
    if (pasta == QLatin1String("cte"))
        obtida = a.GetPathCTe(QString(), QString(), codigo, d);
    else if (pasta == QLatin1String("inu"))
        obtida = a.GetPathInu(QString(), QString(), d);
    else
        obtida = a.GetPathEvento(QStringLiteral("CCe"), QString(), QString(), d);
    QCOMPARE(obtida, base.path() + u'/' + esperado);
    // Asking for a path also creates the folder. The temporary base starts empty and nothing else
    // here writes to it, so the folder can only come from the call above.
    QVERIFY(QFileInfo(obtida).isDir());
}

void TstCTeEngine::tipoDeEventoNaoSobeDePasta()
{
    QTemporaryDir base;
    TCTeEngine motor;
    configurarComoEmpresa(motor, base.path());
    // The event type becomes a folder name, so separators, parent references and an empty type are
    // refused with an exception instead of being cleaned up.
    for (const QString& tipo : {QStringLiteral("../../fora"), QStringLiteral("a/b"), QString()})
        QVERIFY_THROWS_EXCEPTION(EngineError, motor.Configuracoes().Arquivos().GetPathEvento(tipo));
    QVERIFY(!QFileInfo::exists(base.filePath(QStringLiteral("fora"))));
}

void TstCTeEngine::nomeDoArquivo_data()
{
    // The 44 digits split into 35 (state), 2403 (year and month), the 14 of the CNPJ, 57 (model),
    // 001 (series), 000001234 (number), 1 (emission type), 00000005 (numeric code) and a last
    // digit.
    const QString chave = QStringLiteral("35240311222333000181570010000012341000000056");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("esperado"); // "" : refused
    QTest::newRow("id do CT-e") << QStringLiteral("CTe") + chave << chave + QStringLiteral("-cte.xml");
    QTest::newRow("id com espaços") << QStringLiteral("  CTe") + chave + QStringLiteral("  ") << chave + QStringLiteral("-cte.xml");
    QTest::newRow("vazio") << "" << "";
    // A wrong length is refused, not repaired: 43 digits are not padded, and the 45 of the next
    // row are not cut down to 44.
    QTest::newRow("43 dígitos") << QStringLiteral("CTe") + chave.left(43) << "";
    QTest::newRow("45 dígitos") << QStringLiteral("CTe") + chave + QStringLiteral("1") << "";
    // Only the digits of the Id enter the file name. The slash and the dots disappear, so an Id
    // read from a file cannot steer the name into another folder.
    QTest::newRow("caminho no id só dá dígitos") << QStringLiteral("CTe/../") + chave << chave + QStringLiteral("-cte.xml");
}

void TstCTeEngine::nomeDoArquivo()
{
    QFETCH(QString, id);
    QFETCH(QString, esperado);
    TCTeEngine motor;
    Conhecimento& item = motor.Conhecimentos().Add();
    item.CTe().infCTe.Id = id;
    if (esperado.isEmpty())
        QCOMPARE(mensagemDe([&] { item.CalcularNomeArquivo(); }), QStringLiteral("ID Inválido. Impossível Salvar XML"));
    else
        QCOMPARE(item.CalcularNomeArquivo(), esperado);
}

void TstCTeEngine::nomeCompleto_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("pasta");
    QTest::addColumn<QString>("esperado"); // "<base>" and "<key>" are replaced
    QTest::newRow("tudo calculado") << "" << "" << "<base>/Transmitidas/CTe/202403/CTe/<key>-cte.xml";
    // A given folder is used as it stands, without model or month levels. Only the separator and
    // the calculated name are added.
    QTest::newRow("pasta dada ganha barra") << "" << "<base>/outra" << "<base>/outra/<key>-cte.xml";
    QTest::newRow("nome sem pasta") << "meu.xml" << "" << "<base>/Transmitidas/CTe/202403/CTe/meu.xml";
    // A name that already has a folder wins over the folder argument, so "outra" leaves no trace
    // in the result.
    QTest::newRow("nome com pasta fica como está") << "<base>/x/meu.xml" << "<base>/outra" << "<base>/x/meu.xml";
}

void TstCTeEngine::nomeCompleto()
{
    QFETCH(QString, nome);
    QFETCH(QString, pasta);
    QFETCH(QString, esperado);
    QTemporaryDir base;
    TCTeEngine motor;
    configurarComoEmpresa(motor, base.path());
    Conhecimento& item = motor.Conhecimentos().Add();
    preencher(item.CTe(), 1234, QDate(2024, 3, 15));
    item.GerarXML();
    // The temporary folder and the key exist only at run time, so the rows carry markers that are
    // replaced here. The text is taken by value because replace changes it, and NumID is filled
    // only after the GerarXML above.
    auto troca = [&](QString t) {
        return t.replace(QLatin1String("<base>"), base.path()).replace(QLatin1String("<key>"), item.NumID());
    };
    QCOMPARE(item.CalcularNomeArquivoCompleto(troca(nome), troca(pasta)), troca(esperado));
}

void TstCTeEngine::pastaPelaDataDeEmissao()
{
    QTemporaryDir base;
    TCTeEngine motor;
    configurarComoEmpresa(motor, base.path());
    // This reference is still used after the second Add, so the list must keep its items at fixed
    // addresses while it grows.
    Conhecimento& marco = motor.Conhecimentos().Add();
    preencher(marco.CTe(), 1, QDate(2023, 3, 15));
    Conhecimento& abril = motor.Conhecimentos().Add();
    preencher(abril.CTe(), 2, QDate(2023, 4, 1));
    // No XML has been generated at this point. The folder depends on the emission date and the
    // settings, not on the key.
    QCOMPARE(marco.CalcularPathArquivo(), base.path() + "/Transmitidas/CTe/202303/CTe");
    QCOMPARE(abril.CalcularPathArquivo(), base.path() + "/Transmitidas/CTe/202304/CTe");
    // Without the emission-date switch an old document goes to today's month.
    motor.Configuracoes().Arquivos().setEmissaoPathCTe(false);
    QCOMPARE(marco.CalcularPathArquivo(),
             base.path() + "/Transmitidas/CTe/" + QDate::currentDate().toString(QStringLiteral("yyyyMM")) + "/CTe");
}

void TstCTeEngine::gravarXml()
{
    QTemporaryDir base;
    TCTeEngine motor;
    configurarComoEmpresa(motor, base.path());
    Conhecimento& item = motor.Conhecimentos().Add();
    preencher(item.CTe(), 77, QDate(2024, 3, 15));
    // GerarXML was not called before, so saving has to generate the XML and its key on its own.
    // NumID is therefore read only after this line.
    QVERIFY(item.GravarXML());
    const QString esperado = base.path() + "/Transmitidas/CTe/202403/CTe/" + item.NumID() + "-cte.xml";
    QCOMPARE(item.NomeArq(), esperado);
    QFile f(esperado);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compares bytes, so the file must hold plain UTF-8 with no byte order mark and no converted
    // line ends.
    QCOMPARE(f.readAll(), item.XMLOriginal().toUtf8());

    // A new Id after regeneration renames NomeArq in the same folder.
    item.CTe().ide.nCT = 78;
    item.GerarXML();
    QCOMPARE(item.NomeArq(), base.path() + "/Transmitidas/CTe/202403/CTe/" + item.NumID() + "-cte.xml");
    // Skips 25 digits, made up of 2 for the state, 4 for the date, 14 for the CNPJ, 2 for the
    // model and 3 for the series. The next 9 are the document number.
    QVERIFY(item.NumID().mid(25, 9) == QStringLiteral("000000078"));

    QBuffer fluxo;
    fluxo.open(QIODevice::WriteOnly);
    QVERIFY(item.GravarStream(fluxo));
    QCOMPARE(fluxo.data(), item.XMLOriginal().toUtf8());
}

void TstCTeEngine::gravarXmlSemIdNaoGrava()
{
    QTemporaryDir base;
    TCTeEngine motor;
    configurarComoEmpresa(motor, base.path());
    Conhecimento& item = motor.Conhecimentos().Add();
    // Gives the item a text to save but no Id. The refusal must come before NomeArq is set and
    // before a file is written, which the next two checks confirm.
    item.setXMLOriginal(QStringLiteral("<CTe/>"));
    QCOMPARE(mensagemDe([&] { item.GravarXML(); }), QStringLiteral("ID Inválido. Impossível Salvar XML"));
    QVERIFY(item.NomeArq().isEmpty());
    QVERIFY(arquivosEm(base.path()).isEmpty());
}

void TstCTeEngine::gravarListaComUmNomeSo()
{
    QTemporaryDir base;
    TCTeEngine motor;
    configurarComoEmpresa(motor, base.path());
    for (int n : {1, 2})
        preencher(motor.Conhecimentos().Add().CTe(), n, QDate(2024, 3, 15));
    motor.Conhecimentos().GerarCTe();
    // Under one name the second document would overwrite the first. The whole call is refused up
    // front, so not even the first document is written.
    QVERIFY(mensagemDe([&] { motor.Conhecimentos().GravarXML(base.filePath(QStringLiteral("um.xml"))); })
                .startsWith(QStringLiteral("Um único nome de arquivo não serve para 2 CT-e")));
    QVERIFY(arquivosEm(base.path()).isEmpty());
    // The trailing slash marks the argument as a folder. Each document then gets its own
    // calculated name directly in it, without the model and month levels.
    QVERIFY(motor.Conhecimentos().GravarXML(base.path() + u'/'));
    // The sorted file list matches the item order because the two keys are equal up to the
    // document number, where 1 sorts before 2.
    QCOMPARE(arquivosEm(base.path()), (QStringList{motor.Conhecimentos().Items(0).NumID() + "-cte.xml",
                                                   motor.Conhecimentos().Items(1).NumID() + "-cte.xml"}));
}

void TstCTeEngine::carregarArquivoComDoisDocumentos_data()
{
    QTest::addColumn<QString>("primeiro");
    QTest::addColumn<QString>("segundo");
    QTest::addColumn<int>("modelo");
    QTest::addColumn<QString>("separador");
    // The rows vary what stands between the two documents: nothing, a space, or one or two line
    // breaks in either style. Each text brings its own XML declaration, so the joined file is not
    // one well-formed XML document and the loader has to split it.
    QTest::newRow("dois autorizados") << "proc" << "proc" << 57 << "\n";
    QTest::newRow("dois simples") << "plain" << "plain" << 57 << "";
    QTest::newRow("simples e autorizado") << "plain" << "proc" << 57 << "\r\n";
    QTest::newRow("autorizado e simples") << "proc-assinado" << "plain" << 57 << "\n\n";
    QTest::newRow("dois CT-e OS autorizados") << "proc" << "proc-assinado" << 67 << "\n";
    QTest::newRow("CT-e OS simples e autorizado") << "plain" << "proc" << 67 << " ";
}

void TstCTeEngine::carregarArquivoComDoisDocumentos()
{
    QFETCH(QString, primeiro);
    QFETCH(QString, segundo);
    QFETCH(int, modelo);
    QFETCH(QString, separador);
    QTemporaryDir base;
    TCTeEngine origem;
    // The numbers 101 and 102 let the loop below expect 101 + i, which checks that the items keep
    // the order of the file.
    const QString xml1 = documentoXml(origem, 101, QDate(2024, 3, 15), primeiro, modelo);
    const QString xml2 = documentoXml(origem, 102, QDate(2024, 4, 2), segundo, modelo);
    const QString arquivo = base.filePath(QStringLiteral("dois.xml"));
    gravarTexto(arquivo, (xml1 + separador + xml2).toUtf8());

    // A second engine does the loading, so nothing can be left over from the one that wrote the
    // texts.
    TCTeEngine motor;
    QVERIFY(motor.Conhecimentos().LoadFromFile(arquivo));
    QCOMPARE(motor.Conhecimentos().Count(), 2);
    const QStringList formas{primeiro, segundo};
    for (int i = 0; i < 2; ++i) {
        const Conhecimento& item = motor.Conhecimentos().Items(i);
        QCOMPARE(item.NomeArq(), arquivo);
        QCOMPARE(item.CTe().ide.nCT, 101 + i);
        QCOMPARE(item.CTe().ide.mod, modelo);
        QCOMPARE(item.NumID().size(), 44);
        const bool autorizado = formas[i].startsWith(QLatin1String("proc"));
        QCOMPARE(!item.CTe().procCTe.nProt.isEmpty(), autorizado);
        QCOMPARE(item.Confirmado(), autorizado);
        // XMLAssinado is filled only for a document that arrives with a signature. A protocol
        // alone, as in "proc", is not enough.
        QCOMPARE(!item.XMLAssinado().isEmpty(), formas[i].endsWith(QLatin1String("assinado")));
        QVERIFY(item.XMLOriginal().startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    }
}

void TstCTeEngine::carregarComMarcaEDeclaracao()
{
    QTemporaryDir base;
    TCTeEngine origem;
    const QString xml = documentoXml(origem, 5, QDate(2024, 3, 15), QStringLiteral("proc"));
    const QString comBom = base.filePath(QStringLiteral("bom.xml"));
    gravarTexto(comBom, QByteArray("\xEF\xBB\xBF") + xml.toUtf8());
    // The same text declared and stored as Latin-1 with an accented name.
    QString latin = TDFeEngine::SemDeclaracao(xml);
    latin.replace(QStringLiteral("TRANSPORTES TESTE LTDA"), QStringLiteral("TRANSPORTES SÃO JOÃO LTDA"));
    const QString emLatin1 = base.filePath(QStringLiteral("latin1.xml"));
    // In Latin-1 the "Ã" is the single byte C3, which is malformed UTF-8 when followed by a plain
    // letter. Loading succeeds only if the declared encoding is respected.
    gravarTexto(emLatin1, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + latin.toLatin1());

    TCTeEngine motor;
    QVERIFY(motor.Conhecimentos().LoadFromFile(comBom));
    QVERIFY(motor.Conhecimentos().LoadFromFile(emLatin1));
    QCOMPARE(motor.Conhecimentos().Count(), 2);
    QCOMPARE(motor.Conhecimentos().Items(0).NomeArq(), comBom);
    QCOMPARE(motor.Conhecimentos().Items(1).NomeArq(), emLatin1);
    QCOMPARE(motor.Conhecimentos().Items(1).CTe().emit_.xNome, QStringLiteral("TRANSPORTES SÃO JOÃO LTDA"));

    QBuffer fluxo;
    fluxo.setData(xml.toUtf8());
    fluxo.open(QIODevice::ReadOnly);
    QVERIFY(motor.Conhecimentos().LoadFromStream(fluxo));
    QCOMPARE(motor.Conhecimentos().Count(), 3);
    // A stream has no file name to remember, so NomeArq stays empty, unlike the two items loaded
    // from files. Each load appends to the list.
    QVERIFY(motor.Conhecimentos().Items(2).NomeArq().isEmpty());
}

void TstCTeEngine::carregarEGerarMantemAssinatura()
{
    QTemporaryDir base;
    TCTeEngine origem;
    const QString xml = documentoXml(origem, 9, QDate(2024, 3, 15), QStringLiteral("proc-assinado"));
    const QString arquivo = base.filePath(QStringLiteral("a.xml"));
    gravarTexto(arquivo, xml.toUtf8());
    TCTeEngine motor;
    // The second argument is left out in the other tests. Even with it set, the text must come out
    // identical to the file: a signature covers the exact content, and a rewritten element would
    // no longer match its digest.
    QVERIFY(motor.Conhecimentos().LoadFromFile(arquivo, true));
    const Conhecimento& item = motor.Conhecimentos().Items(0);
    QVERIFY(item.XMLOriginal().contains(QLatin1String("<Signature")));
    QVERIFY(item.XMLOriginal().contains(QLatin1String("ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=")));
    QCOMPARE(item.XMLAssinado(), item.XMLOriginal());
    QCOMPARE(item.XMLOriginal(), xml);
}

void TstCTeEngine::arquivosRuins_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QString>("trecho"); // part of the message after the file name
    TCTeEngine origem;
    const QByteArray bom = documentoXml(origem, 1, QDate(2024, 3, 15), QStringLiteral("proc")).toUtf8();
    const QByteArray simples = documentoXml(origem, 2, QDate(2024, 3, 15), QStringLiteral("plain")).toUtf8();
    QTest::newRow("não é XML") << QByteArray("isto não é um XML\n") << "Nenhum CT-e ou CT-e OS encontrado";
    QTest::newRow("arquivo vazio") << QByteArray() << "Nenhum CT-e ou CT-e OS encontrado";
    QTest::newRow("XML de outro tipo")
        << QByteArray("<?xml version=\"1.0\"?><MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe/></MDFe>")
        << "Nenhum CT-e ou CT-e OS encontrado";
    QTest::newRow("evento") << QByteArray("<procEventoCTe><eventoCTe><infEvento Id=\"ID1101113524\"/></eventoCTe>"
                                          "</procEventoCTe>")
                            << "Nenhum CT-e ou CT-e OS encontrado";
    // The cut falls inside the document, so its closing tag never comes. In the next row the CT-e
    // itself is complete and the cut falls in the protocol after it, which gives a different
    // message.
    QTest::newRow("truncado dentro do CT-e") << bom.left(bom.indexOf("</ide>")) << "Documento incompleto";
    QTest::newRow("truncado no protocolo") << bom.left(bom.indexOf("</nProt>")) << "XML do CT-e inválido";
    // The first document is valid by itself, yet the broken rest makes the whole file fail. It is
    // the row that shows whether an item already read is taken out again.
    QTest::newRow("segundo documento truncado")
        << simples + "\n" + bom.left(bom.indexOf("</emit>")) << "Conteúdo inesperado após o CTe";
    QTest::newRow("lixo depois do documento") << simples + "<resto>" << "Conteúdo inesperado após o CTe";
    QTest::newRow("fechamento sem documento") << QByteArray("<a></CTe>") << "XML do CT-e inválido";
    // The bytes FF and FE never occur in UTF-8, and 80 cannot start a character. With no other
    // encoding declared the file is refused instead of being read with replacement characters.
    QTest::newRow("bytes que não são UTF-8") << QByteArray("<CTe>\xFF\xFE\x80</CTe>") << "não está codificado em UTF-8";
}

void TstCTeEngine::arquivosRuins()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(QString, trecho);
    QTemporaryDir base;
    const QString arquivo = base.filePath(QStringLiteral("ruim.xml"));
    gravarTexto(arquivo, conteudo);
    TCTeEngine motor;
    // The output folders lie below the same base that is listed before and after loading, so a
    // file the engine might save there would show up.
    configurarComoEmpresa(motor, base.path() + QStringLiteral("/saida"));
    // A document already in the list stays; nothing of the bad file stays.
    preencher(motor.Conhecimentos().Add().CTe(), 1, QDate(2024, 3, 15));
    // Already holds the bad file itself, so the later comparison also proves that loading neither
    // removed nor renamed it.
    const QStringList antes = arquivosEm(base.path());
    const QString mensagem = mensagemDe([&] { motor.Conhecimentos().LoadFromFile(arquivo); });
    QVERIFY2(mensagem.startsWith(QStringLiteral("Arquivo \"%1\": ").arg(QDir::toNativeSeparators(arquivo))),
             qPrintable(mensagem));
    QVERIFY2(mensagem.contains(trecho), qPrintable(mensagem));
    // Only the document added by hand remains. A count of 2 would mean that the first half of a
    // partly readable file had been kept.
    QCOMPARE(motor.Conhecimentos().Count(), 1);
    QVERIFY(motor.Conhecimentos().Items(0).NomeArq().isEmpty());
    QCOMPARE(arquivosEm(base.path()), antes);
}

void TstCTeEngine::arquivoRuimComLogTratado()
{
    QTemporaryDir base;
    TCTeEngine motor;
    QStringList log;
    // Setting the flag marks the error as handled: LoadFromFile then returns false instead of
    // throwing, and the list stays empty.
    motor.OnGerarLog = [&log](const QString& m, bool& tratado) {
        log << m;
        tratado = true;
    };
    const QString inexistente = base.filePath(QStringLiteral("nao-existe.xml"));
    QVERIFY(!motor.Conhecimentos().LoadFromFile(inexistente));
    QCOMPARE(log, QStringList{QStringLiteral("ERRO: Arquivo \"%1\": não encontrado.").arg(QDir::toNativeSeparators(inexistente))});
    QVERIFY(motor.Conhecimentos().isEmpty());
}

void TstCTeEngine::regrasDeNegocio_data()
{
    // Changes applied before (pre:) or after (pos:) generating the key.
    QTest::addColumn<QStringList>("mudancas");
    QTest::addColumn<QStringList>("codigos"); // rejection codes expected, in order
    QTest::newRow("documento correto") << QStringList{} << QStringList{};
    // The key was built with number 1234 and the field then becomes 4321, so the Id no longer
    // matches the fields. The same change made before generation would give a valid document.
    QTest::newRow("número mudou depois da chave") << QStringList{"pos:nCT"} << QStringList{"502"};
    QTest::newRow("id vazio") << QStringList{"pos:semId"} << QStringList{"502"};
    QTest::newRow("código numérico proibido") << QStringList{"pre:cCT12345678"} << QStringList{"897"};
    QTest::newRow("código igual ao número") << QStringList{"pre:cCTigualNumero"} << QStringList{"897"};
    QTest::newRow("ambiente de produção") << QStringList{"pre:producao"} << QStringList{"252"};
    // The first series outside the accepted range. The next row takes 889, the last one inside it.
    QTest::newRow("série 890") << QStringList{"pre:serie890"} << QStringList{"503"};
    QTest::newRow("série 889 aceita") << QStringList{"pre:serie889"} << QStringList{};
    QTest::newRow("emitente de outra UF") << QStringList{"pre:municipioPR"} << QStringList{"226"};
    // The expected codes follow the order in which the rules are checked, not the order of the
    // changes: 502 comes first although the number is changed last.
    QTest::newRow("várias regras, em ordem")
        << QStringList{"pre:municipioPR", "pre:serie890", "pre:producao", "pos:nCT"}
        << QStringList{"502", "252", "503", "226"};
}

void TstCTeEngine::regrasDeNegocio()
{
    QFETCH(QStringList, mudancas);
    QFETCH(QStringList, codigos);
    TCTeEngine motor;
    // These two settings are what the document is compared with: the environment for rejection 252
    // and the state for 226.
    motor.Configuracoes().WebServices().setAmbiente(taHomologacao);
    motor.Configuracoes().WebServices().setUF(QStringLiteral("SP"));
    Conhecimento& item = motor.Conhecimentos().Add();
    TCTe& cte = item.CTe();
    preencher(cte, 1234, QDate(2024, 3, 15));
    // Applies the changes of one phase: "pre:municipioPR" in phase "pre:" leaves "municipioPR" as
    // the name to look up. A name missing from the chain below is skipped without an error, so a
    // new row needs its branch here too.
    auto aplica = [&](const QString& fase) {
        for (const QString& m : std::as_const(mudancas)) {
            if (!m.startsWith(fase))
                continue;
            const QString o = m.mid(fase.size());
            if (o == QLatin1String("nCT"))
                cte.ide.nCT = 4321;
            else if (o == QLatin1String("semId"))
                cte.infCTe.Id.clear();
            else if (o == QLatin1String("cCT12345678"))
                cte.ide.cCT = 12345678;
            else if (o == QLatin1String("cCTigualNumero"))
                cte.ide.cCT = cte.ide.nCT;
            else if (o == QLatin1String("producao"))
                cte.ide.tpAmb = taProducao;
            else if (o == QLatin1String("serie890"))
                cte.ide.serie = 890;
            else if (o == QLatin1String("serie889"))
                cte.ide.serie = 889;
            else if (o == QLatin1String("municipioPR"))
                cte.emit_.enderEmit.cMun = 4106902;
        }
    };
    // The order is the point of the test. Changes made before GerarXML enter the key and stay
    // consistent with it, while those made after leave the key behind the fields.
    aplica(QStringLiteral("pre:"));
    item.GerarXML();
    aplica(QStringLiteral("pos:"));

    // The texts are compared in full, so even the space at the end of 897 counts. A code missing
    // from this map would give an empty expected line.
    const QMap<QString, QString> textos{
        {"502", "502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos "
                "correspondentes"},
        {"897", "897-Rejeição: Código numérico em formato inválido "},
        {"252", "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente do CT-e "
                "difere do ambiente do Web Service)"},
        {"503", "503-Rejeição: Série utilizada fora da faixa permitida no Web Service (0-889)"},
        {"226", "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
    };
    QStringList linhas;
    for (const QString& c : std::as_const(codigos))
        linhas << textos.value(c);
    const bool ok = item.ValidarRegrasdeNegocios();
    QCOMPARE(ok, codigos.isEmpty());
    if (codigos.isEmpty())
        QVERIFY(item.ErroRegrasdeNegocios().isEmpty());
    else
        QCOMPARE(item.ErroRegrasdeNegocios(),
                 QStringLiteral("Erro(s) nas Regras de negócios do Conhecimento: %1\n").arg(cte.ide.nCT)
                     + linhas.join(u'\n'));
}

void TstCTeEngine::regrasDeNegocioDaLista()
{
    // The web service settings keep their defaults here. The first document has to pass with them,
    // so they must agree with the test environment and the state that preencher sets.
    TCTeEngine motor;
    Conhecimento& bom = motor.Conhecimentos().Add();
    preencher(bom.CTe(), 1, QDate(2024, 3, 15));
    Conhecimento& ruim = motor.Conhecimentos().Add();
    preencher(ruim.CTe(), 2, QDate(2024, 3, 15));
    ruim.CTe().ide.serie = 900;
    motor.Conhecimentos().GerarCTe();
    QString erros;
    QVERIFY(!motor.Conhecimentos().ValidarRegrasdeNegocios(erros));
    // The valid document adds nothing to the list's text, not even a heading, so the result equals
    // the message of the bad one alone.
    QCOMPARE(erros, ruim.ErroRegrasdeNegocios());
    QVERIFY(erros.startsWith(QStringLiteral("Erro(s) nas Regras de negócios do Conhecimento: 2\n503-")));
    // Position 1 is the bad document, and the reference ruim must not be used after this. The next
    // call has to clear erros, which still holds the previous message.
    motor.Conhecimentos().Delete(1);
    QVERIFY(motor.Conhecimentos().ValidarRegrasdeNegocios(erros));
    QVERIFY(erros.isEmpty());
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstCTeEngine)
#include "tst_cteengine.moc"
