// Settings of the engine base: presets, setter rules, secrets, folders and the
// file writer.

#include "engine/common/dfeengine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Exercises the settings, the file writer and the service-file naming of TDFeEngine through a
// small subclass that supplies a model name. A typical test builds a fresh engine, changes
// settings through Configuracoes() and reads them back, often also from SSL(), which must show the
// same values. Several setter tests store another valid value first, so that "ignored" can be told
// from "reset to the default". File tests work in temporary folders and compare paths and raw
// bytes. Failures are expected as EngineError, unless a log callback marks them as handled, in
// which case the writer returns false.
class MotorTeste : public TDFeEngine
{
public:
    // In this constructor body a virtual call already reaches the override below; during the base
    // constructor it could not.
    MotorTeste() { Inicializar(); }
    // This text turns up as the model folder when GetPath gets no model, as in base/MOD/202501.
    QString GetNomeModeloDFe() const override { return QStringLiteral("MOD"); }
};

// The bytes are not decoded, so a byte order mark, line endings and the declaration can be
// compared exactly. A file that cannot be opened gives an empty array, which matches none of the
// contents expected below.
QByteArray lerBytes(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Every text a settings getter can hand out, except the two that return the
// certificate password on purpose.
QStringList textosDosGetters(TDFeEngine& m)
{
    TConfiguracoes& c = m.Configuracoes();
    QStringList t;
    t << c.Geral().FormatoAlerta() << c.Geral().FormaEmissaoCodigo();
    t << c.WebServices().UF() << c.WebServices().ProxyHost() << c.WebServices().ProxyPort()
      << c.WebServices().ProxyUser() << c.WebServices().QuebradeLinha() << c.WebServices().Params();
    // Byte arrays are read both as Latin-1 and as UTF-8: an accented secret kept in clear would be
    // recognised in just one of the two readings.
    t << c.Certificados().NumeroSerie() << c.Certificados().ArquivoPFX() << c.Certificados().URLPFX()
      << QString::fromLatin1(c.Certificados().DadosPFX()) << QString::fromUtf8(c.Certificados().DadosPFX())
      << QString::fromLatin1(c.Certificados().SenhaEmbaralhada())
      << QString::fromUtf8(c.Certificados().SenhaEmbaralhada());
    t << c.Arquivos().PathSalvar() << c.Arquivos().PathSchemas() << c.Arquivos().IniServicos();
    t << m.SSL().ArquivoPFX() << m.SSL().URLPFX() << m.SSL().NumeroSerie() << m.SSL().ProxyHost()
      << m.SSL().ProxyPort() << m.SSL().ProxyUser() << m.SSL().NameSpaceURI() << m.SSL().CertCNPJ()
      << QString::fromLatin1(m.SSL().DadosPFX());
    return t;
}

} // namespace

// Qt Test runs these private slots in order of declaration and calls a test once per row of the
// slot with the same name plus _data. A new table test therefore needs both slots declared here.
class TstConfiguracoes : public QObject
{
    Q_OBJECT
private slots:
    void donoPrecisaSerMotor();
    void valoresPadrao();
    void presetsDeBibliotecas_data();
    void presetsDeBibliotecas();
    void partesDeOutraPlataforma();
    void calculoReversoDoPreset_data();
    void calculoReversoDoPreset();
    void uf_data();
    void uf();
    void tentativas_data();
    void tentativas();
    void intervaloTentativas_data();
    void intervaloTentativas();
    void chavesDeData_data();
    void chavesDeData();
    void formatoAlerta_data();
    void formatoAlerta();
    void numeroSerie();
    void provedorRecebeAlteracoes();
    void trocarCertificadoDescarregaOAnterior();
    void segredoNuncaEmClaro_data();
    void segredoNuncaEmClaro();
    void pastasComBarraFinal_data();
    void pastasComBarraFinal();
    void composicaoDePastas_data();
    void composicaoDePastas();
    void ordemDosNiveisFixadaNoPrimeiroUso();
    void cnpjDoCertificadoQuandoSemArgumento();
    void pastaQueNaoPodeSerCriada();
    void versaoDeSchema_data();
    void versaoDeSchema();
    void gravarUtf8_data();
    void gravarUtf8();
    void gravarEscolheAPasta();
    void gravarSubstituiArquivoExistente();
    void gravarSemNome();
    void gravarFalhaDeSistema();
    void gravarErroTratadoNaoLanca();
    void logVazioNaoEhRepassado();
    void nomeDeArquivoDeServico_data();
    void nomeDeArquivoDeServico();
    void salvarArquivoDeServicoSegueAsChaves();
};

void TstConfiguracoes::donoPrecisaSerMotor()
{
    QObject outro;
    // The cast gives both list entries the type QObject*; a bare nullptr would leave the list
    // without a common type. A plain QObject and a null owner must be refused with the same
    // message.
    for (QObject* dono : {&outro, static_cast<QObject*>(nullptr)}) {
        try {
            TConfiguracoes c(dono);
            // QFAIL leaves the test function at once, so a constructor that accepts the owner ends
            // the test as failed.
            QFAIL("a settings tree without an engine owner was created");
        } catch (const EngineError& e) {
            QCOMPARE(e.mensagem(), QStringLiteral("Owner de TConfiguracoes deve ser do tipo TDFeEngine"));
        }
    }
}

// Pins the state of an untouched engine. A changed default alters every program that never sets
// that option, so a change here should be deliberate.
void TstConfiguracoes::valoresPadrao()
{
    MotorTeste m;
    const TConfiguracoes& c = m.Configuracoes();
    QCOMPARE(c.Geral().SSLLib(), libNone);
    QCOMPARE(c.Geral().FormaEmissao(), teNormal);
    QVERIFY(c.Geral().Salvar());
    QVERIFY(c.Geral().ExibirErroSchema());
    QCOMPARE(c.Geral().FormatoAlerta(), QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."));
    QVERIFY(c.Geral().RetirarAcentos());
    QVERIFY(c.Geral().RetirarEspacos());
    QVERIFY(!c.Geral().IdentarXML());
    QVERIFY(c.Geral().ValidarDigest());
    QCOMPARE(c.WebServices().UF(), QStringLiteral("SP"));
    // The code is derived from the state: SP gives 35, just as the test environment gives 2
    // further down.
    QCOMPARE(c.WebServices().UFCodigo(), 35);
    QCOMPARE(c.WebServices().Ambiente(), taHomologacao);
    QCOMPARE(c.WebServices().AmbienteCodigo(), 2);
    // Together with Geral().Salvar() being on, this means that plain service files are stored by
    // default and SOAP envelopes are not, as the last test of the class shows.
    QVERIFY(!c.WebServices().Salvar());
    QCOMPARE(c.WebServices().Tentativas(), 5);
    QCOMPARE(c.WebServices().IntervaloTentativas(), 1000);
    QCOMPARE(c.WebServices().TimeOut(), 5000);
    QCOMPARE(c.WebServices().SSLType(), LT_TLSv1_2);
    QCOMPARE(c.WebServices().QuebradeLinha(), QStringLiteral("|"));
    QVERIFY(c.Certificados().VerificarValidade());
    QVERIFY(c.Certificados().Senha().isEmpty());
    QVERIFY(c.Arquivos().Salvar());
    // The default folders hang off the program folder and already end in a slash, the same form
    // the path setters produce.
    QCOMPARE(c.Arquivos().PathSalvar(), TArquivosConf::PastaPrograma() + QStringLiteral("Docs/"));
    QCOMPARE(c.Arquivos().PathSchemas(), TArquivosConf::PastaPrograma() + QStringLiteral("Schemas/"));
    QVERIFY(c.Arquivos().OrdenacaoPath().isEmpty());
    QCOMPARE(c.RespTec().IdCSRT(), 0);
    // The provider must start with the same TLS version and time limit as the settings, before any
    // setter has run.
    QCOMPARE(m.SSL().SSLType(), LT_TLSv1_2);
    QCOMPARE(m.SSL().TimeOut(), 5000);
}

void TstConfiguracoes::presetsDeBibliotecas_data()
{
    // The enum values travel as int, which a test table takes without any metatype declaration.
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("crypt");
    QTest::addColumn<int>("http");
    QTest::addColumn<int>("xmlSign");
    QTest::newRow("libNone") << int(libNone) << int(cryNone) << int(httpNone) << int(xsNone);
    QTest::newRow("libOpenSSL") << int(libOpenSSL) << int(cryOpenSSL) << int(httpOpenSSL) << int(xsLibXml2);
    // Both real presets sign with xsLibXml2 and differ in the crypt and HTTP libraries.
    QTest::newRow("libWinCrypt") << int(libWinCrypt) << int(cryWinCrypt) << int(httpWinHttp) << int(xsLibXml2);
}

void TstConfiguracoes::presetsDeBibliotecas()
{
    QFETCH(int, preset);
    QFETCH(int, crypt);
    QFETCH(int, http);
    QFETCH(int, xmlSign);
    MotorTeste m;
    TGeralConf& g = m.Configuracoes().Geral();
    // Start from another preset so every library really changes.
    g.setSSLLib(preset == libOpenSSL ? libWinCrypt : libOpenSSL);
    g.setSSLLib(TSSLLib(preset));
    // Reading the preset back after the three libraries were set also checks the reverse mapping
    // from the triple to the preset.
    QCOMPARE(int(g.SSLLib()), preset);
    QCOMPARE(int(g.SSLCryptLib()), crypt);
    QCOMPARE(int(g.SSLHttpLib()), http);
    QCOMPARE(int(g.SSLXmlSignLib()), xmlSign);
    // The provider has to follow as well: settings that changed without it would leave the engine
    // working with the old libraries.
    QCOMPARE(int(m.SSL().SSLCryptLib()), crypt);
    QCOMPARE(int(m.SSL().SSLHttpLib()), http);
    QCOMPARE(int(m.SSL().SSLXmlSignLib()), xmlSign);
}

void TstConfiguracoes::partesDeOutraPlataforma()
{
    // The CAPICOM presets need a signer this platform does not have: refused
    // at once, the settings stay as they were.
    MotorTeste m;
    TGeralConf& g = m.Configuracoes().Geral();
    // A known preset comes first, so the checks after each refusal prove that the earlier signer
    // was kept. The second refused preset starts from what the first one left behind.
    g.setSSLLib(libWinCrypt);
    for (TSSLLib preset : {libCapicom, libCapicomSoap}) {
        try {
            g.setSSLLib(preset);
            QFAIL("aceitou o assinador MS XML CAPICOM");
        } catch (const EngineError& e) {
            QCOMPARE(e.mensagem(), QStringLiteral("Suporte ao assinador XML TDFeSSLXmlSignMsXmlCapicom desabilitado "
                                                  "nesta plataforma; use xsLibXml2."));
        }
        QCOMPARE(g.SSLXmlSignLib(), xsLibXml2);
        QCOMPARE(m.SSL().SSLXmlSignLib(), xsLibXml2);
    }
    // With no parts chosen every operation names itself and the part.
    TDFeSSL nenhum;
    // Even with a PFX file named, the expected message blames the missing crypt part and not the
    // certificate.
    nenhum.setArquivoPFX(QStringLiteral("qualquer.pfx"));
    // Runs one operation and hands back the text of its EngineError. An operation that does not
    // throw gives an empty string, which matches none of the expected messages and so fails the
    // comparison.
    const auto mensagem = [](const std::function<void()>& acao) {
        try {
            acao();
        } catch (const EngineError& e) {
            return e.mensagem();
        }
        return QString();
    };
    QCOMPARE(mensagem([&] { nenhum.CarregarCertificado(); }),
             QStringLiteral("\"CarregarCertificado\" não suportado em: TDFeSSLCryptClass"));
    QCOMPARE(mensagem([&] { nenhum.CalcHash("x", dgstSHA1); }),
             QStringLiteral("\"CalcHash\" não suportado em: TDFeSSLCryptClass"));
    // The signing refusal is worded differently from the other operations, and the texts are
    // compared in full.
    QCOMPARE(mensagem([&] { nenhum.Assinar(QStringLiteral("<a/>"), QStringLiteral("a"), QStringLiteral("a")); }),
             QStringLiteral("TDFeSSLXmlSignClass.Assinar, não implementado"));
    QString erro;
    QCOMPARE(mensagem([&] { nenhum.Validar(QStringLiteral("<a/>"), QStringLiteral("a.xsd"), erro); }),
             QStringLiteral("\"Validar\" não suportado em: TDFeSSLXmlSignClass"));
    // OpenSSL opens PFX files but has no store to find a serial number in.
    TDFeSSL openssl;
    // With a crypt library chosen, the message names that library's class instead of the base
    // class used above.
    openssl.setSSLCryptLib(cryOpenSSL);
    openssl.setNumeroSerie(QStringLiteral("1A2B3C"));
    QCOMPARE(mensagem([&] { openssl.CarregarCertificado(); }),
             QStringLiteral("\"CarregarCertificado por NumeroSerie\" não suportado em: TDFeOpenSSL"));
    QCOMPARE(mensagem([&] { openssl.LerCertificadosStore(); }),
             QStringLiteral("\"LerCertificadosStore\" não suportado em: TDFeOpenSSL"));
}

void TstConfiguracoes::calculoReversoDoPreset_data()
{
    // Initial triple (crypt, http, xml), then one library changed.
    QTest::addColumn<QList<int>>("inicial");
    QTest::addColumn<QString>("biblioteca");
    QTest::addColumn<int>("valor");
    QTest::addColumn<int>("esperado");
    // The starting triple matches no preset. Changing crypt gives WinCrypt, WinHttp and LibXml2,
    // which is exactly the libWinCrypt row of the preset table.
    QTest::newRow("crypt WinCrypt completa o trio WinCrypt")
        << QList<int>{cryOpenSSL, httpWinHttp, xsLibXml2} << "crypt" << int(cryWinCrypt) << int(libWinCrypt);
    // One library that leaves the triple is enough to turn a preset into libCustom.
    QTest::newRow("http WinINet desfaz WinCrypt")
        << QList<int>{cryWinCrypt, httpWinHttp, xsLibXml2} << "http" << int(httpWinINet) << int(libCustom);
    // The crypt library alone does not make a Capicom preset: with xsLibXml2 as signer the result
    // stays libCustom.
    QTest::newRow("crypt Capicom sem o assinador Capicom")
        << QList<int>{cryOpenSSL, httpWinINet, xsLibXml2} << "crypt" << int(cryCapicom) << int(libCustom);
    // Storing the value that is already there must not push the preset to libCustom.
    QTest::newRow("mesmo valor mantém o preset")
        << QList<int>{cryOpenSSL, httpOpenSSL, xsLibXml2} << "crypt" << int(cryOpenSSL) << int(libOpenSSL);
    // Two empty parts plus xsLibXml2 are not yet libNone; the preset appears once the signer is
    // emptied too.
    QTest::newRow("volta a nenhum") << QList<int>{cryNone, httpNone, xsLibXml2} << "xml" << int(xsNone) << int(libNone);
}

void TstConfiguracoes::calculoReversoDoPreset()
{
    QFETCH(QList<int>, inicial);
    QFETCH(QString, biblioteca);
    QFETCH(int, valor);
    QFETCH(int, esperado);
    MotorTeste m;
    TGeralConf& g = m.Configuracoes().Geral();
    // The libraries are set one at a time, so the preset passes through in-between results. The
    // check looks at the last one alone.
    g.setSSLCryptLib(TSSLCryptLib(inicial.at(0)));
    g.setSSLHttpLib(TSSLHttpLib(inicial.at(1)));
    g.setSSLXmlSignLib(TSSLXmlSignLib(inicial.at(2)));
    // Anything other than "crypt" or "http" in this column is taken as the XML signer.
    if (biblioteca == QLatin1String("crypt"))
        g.setSSLCryptLib(TSSLCryptLib(valor));
    else if (biblioteca == QLatin1String("http"))
        g.setSSLHttpLib(TSSLHttpLib(valor));
    else
        g.setSSLXmlSignLib(TSSLXmlSignLib(valor));
    QCOMPARE(int(g.SSLLib()), esperado);
}

void TstConfiguracoes::uf_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("uf");
    QTest::addColumn<int>("codigo");
    QTest::newRow("RS") << "RS" << "RS" << 43;
    // A rejected state leaves the earlier one in place, here PR with 41. The retry setters below
    // behave differently and fall back to their default.
    QTest::newRow("XX ignorado") << "XX" << "PR" << 41;
    QTest::newRow("vazio ignorado") << "" << "PR" << 41;
    QTest::newRow("três letras ignorado") << "SPX" << "PR" << 41;
    // EX has the right length and is still refused, so the check goes by known states and not by
    // two letters.
    QTest::newRow("EX não é estado") << "EX" << "PR" << 41;
    // Spaces are cut and letters raised before the lookup: " mg " becomes MG with code 31.
    QTest::newRow("minúsculas e espaços") << " mg " << "MG" << 31;
    QTest::newRow("DF") << "DF" << "DF" << 53;
    QTest::newRow("RO primeiro da tabela") << "RO" << "RO" << 11;
}

void TstConfiguracoes::uf()
{
    QFETCH(QString, valor);
    QFETCH(QString, uf);
    QFETCH(int, codigo);
    MotorTeste m;
    TWebServicesConf& w = m.Configuracoes().WebServices();
    // PR is neither the default SP nor the value of any row, so an ignored input shows up as PR
    // and 41.
    w.setUF(QStringLiteral("PR"));
    w.setUF(valor);
    QCOMPARE(w.UF(), uf);
    QCOMPARE(w.UFCodigo(), codigo);
}

void TstConfiguracoes::tentativas_data()
{
    QTest::addColumn<int>("valor");
    QTest::addColumn<int>("esperado");
    // Zero and negative counts give the default 5, while 1 is the smallest count accepted as it
    // stands.
    QTest::newRow("zero") << 0 << 5;
    QTest::newRow("negativo") << -3 << 5;
    QTest::newRow("um") << 1 << 1;
    QTest::newRow("doze") << 12 << 12;
}

void TstConfiguracoes::tentativas()
{
    QFETCH(int, valor);
    QFETCH(int, esperado);
    MotorTeste m;
    // With 9 stored first, a setter that merely ignored bad input would leave 9 and fail the rows
    // that expect 5.
    m.Configuracoes().WebServices().setTentativas(9);
    m.Configuracoes().WebServices().setTentativas(valor);
    QCOMPARE(m.Configuracoes().WebServices().Tentativas(), esperado);
}

void TstConfiguracoes::intervaloTentativas_data()
{
    QTest::addColumn<int>("valor");
    QTest::addColumn<int>("esperado");
    QTest::newRow("zero") << 0 << 1000;
    QTest::newRow("negativo") << -1 << 1000;
    // 1000 is the lower limit as well as the default: 999 is raised to it and 1000 passes
    // unchanged.
    QTest::newRow("999") << 999 << 1000;
    QTest::newRow("1000") << 1000 << 1000;
    QTest::newRow("2500") << 2500 << 2500;
}

void TstConfiguracoes::intervaloTentativas()
{
    QFETCH(int, valor);
    QFETCH(int, esperado);
    MotorTeste m;
    // The 4000 stored first shows that a value below the limit replaces the old one with 1000
    // instead of being ignored.
    m.Configuracoes().WebServices().setIntervaloTentativas(4000);
    m.Configuracoes().WebServices().setIntervaloTentativas(valor);
    QCOMPARE(m.Configuracoes().WebServices().IntervaloTentativas(), esperado);
}

void TstConfiguracoes::chavesDeData_data()
{
    // Steps: "A+"/"A-" year, "M+"/"M-" month, "D+"/"D-" day, applied in order.
    QTest::addColumn<QStringList>("passos");
    QTest::addColumn<bool>("ano");
    QTest::addColumn<bool>("mes");
    QTest::addColumn<bool>("dia");
    // A day folder needs its month, so switching the day on brings the month with it.
    QTest::newRow("dia liga o mês") << QStringList{"D+"} << false << true << true;
    // The rule also runs the other way: D+ sets month and day, then M- clears both.
    QTest::newRow("desligar mês desliga o dia") << QStringList{"D+", "M-"} << false << false << false;
    QTest::newRow("ligar mês não liga dia") << QStringList{"M+"} << false << true << false;
    QTest::newRow("desligar dia mantém o mês") << QStringList{"D+", "D-"} << false << true << false;
    QTest::newRow("ano é independente") << QStringList{"A+", "D+", "M-"} << true << false << false;
    // The day is not remembered: D+ sets both, M- clears both and M+ brings back the month alone,
    // giving false, true, false for year, month and day.
    QTest::newRow("mês ligado de novo não traz o dia") << QStringList{"D+", "M-", "M+"} << false << true << false;
}

void TstConfiguracoes::chavesDeData()
{
    QFETCH(QStringList, passos);
    QFETCH(bool, ano);
    QFETCH(bool, mes);
    QFETCH(bool, dia);
    MotorTeste m;
    TArquivosConf& a = m.Configuracoes().Arquivos();
    for (const QString& p : std::as_const(passos)) {
        // The last character gives the direction and the first one the switch. The steps must run
        // in list order, because the month and day setters change each other's state.
        const bool liga = p.endsWith(u'+');
        if (p.startsWith(u'A'))
            a.setSepararPorAno(liga);
        else if (p.startsWith(u'M'))
            a.setSepararPorMes(liga);
        else
            a.setSepararPorDia(liga);
    }
    QCOMPARE(a.SepararPorAno(), ano);
    QCOMPARE(a.SepararPorMes(), mes);
    QCOMPARE(a.SepararPorDia(), dia);
}

void TstConfiguracoes::formatoAlerta_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("esperado");
    // The default comes from the class, so these rows follow it if its text changes; valoresPadrao
    // pins the text itself.
    const QString padrao = TGeralConf::FormatoAlertaPadrao();
    // A format without a known marker would show the same text for every alert, so the default
    // takes its place.
    QTest::newRow("sem marcador") << "abc" << padrao;
    QTest::newRow("vazio") << "" << padrao;
    // A single marker is enough for a format to be kept as given.
    QTest::newRow("só MSG") << "%MSG%" << "%MSG%";
    QTest::newRow("do programa") << "%TAGNIVEL%|%ID%|%TAG%|%DESCRICAO%|%MSG%"
                                 << "%TAGNIVEL%|%ID%|%TAG%|%DESCRICAO%|%MSG%";
    // Markers are matched with their case, so a format in small letters counts as having none.
    QTest::newRow("marcador em minúsculas não vale") << "%msg%" << padrao;
}

void TstConfiguracoes::formatoAlerta()
{
    QFETCH(QString, valor);
    QFETCH(QString, esperado);
    MotorTeste m;
    m.Configuracoes().Geral().setFormatoAlerta(valor);
    QCOMPARE(m.Configuracoes().Geral().FormatoAlerta(), esperado);
}

void TstConfiguracoes::numeroSerie()
{
    MotorTeste m;
    // Inner spaces go as well as the outer ones, and letters are raised. The provider must receive
    // the cleaned number, not the text typed in.
    m.Configuracoes().Certificados().setNumeroSerie(QStringLiteral("  1a 2B c3 "));
    QCOMPARE(m.Configuracoes().Certificados().NumeroSerie(), QStringLiteral("1A2BC3"));
    QCOMPARE(m.SSL().NumeroSerie(), QStringLiteral("1A2BC3"));
}

void TstConfiguracoes::provedorRecebeAlteracoes()
{
    MotorTeste m;
    TConfiguracoes& c = m.Configuracoes();
    // Each setting gets a value unlike its default and unlike the others, so a value passed to the
    // wrong provider field is noticed.
    c.WebServices().setTimeOut(12000);
    c.WebServices().setTimeOutPorThread(true);
    c.WebServices().setProxyHost(QStringLiteral("proxy.local"));
    c.WebServices().setProxyPort(QStringLiteral("3128"));
    c.WebServices().setProxyUser(QStringLiteral("ana"));
    c.WebServices().setProxyPass(QStringLiteral("p@ss"));
    c.WebServices().setSSLType(LT_TLSv1_3);
    // File, bytes and address are all set and all expected back: choosing one certificate source
    // does not clear the others.
    c.Certificados().setArquivoPFX(QStringLiteral("/tmp/cert.pfx"));
    c.Certificados().setDadosPFX(QByteArray("\x30\x82", 2));
    c.Certificados().setURLPFX(QStringLiteral("https://certs.local/a.pfx"));
    c.Certificados().setSenha(QStringLiteral("abc"));
    QCOMPARE(m.SSL().TimeOut(), 12000);
    QVERIFY(m.SSL().TimeOutPorThread());
    QCOMPARE(m.SSL().ProxyHost(), QStringLiteral("proxy.local"));
    QCOMPARE(m.SSL().ProxyPort(), QStringLiteral("3128"));
    QCOMPARE(m.SSL().ProxyUser(), QStringLiteral("ana"));
    QCOMPARE(m.SSL().ProxyPass(), QStringLiteral("p@ss"));
    QCOMPARE(m.SSL().SSLType(), LT_TLSv1_3);
    QCOMPARE(m.SSL().ArquivoPFX(), QStringLiteral("/tmp/cert.pfx"));
    QCOMPARE(m.SSL().DadosPFX(), QByteArray("\x30\x82", 2));
    QCOMPARE(m.SSL().URLPFX(), QStringLiteral("https://certs.local/a.pfx"));
    QCOMPARE(m.SSL().Senha(), QStringLiteral("abc"));
}

void TstConfiguracoes::trocarCertificadoDescarregaOAnterior()
{
    MotorTeste m;
    // Puts the provider in the state of a loaded certificate, so the test needs no real PFX file.
    m.SSL().DefinirCertificadoCarregado(QStringLiteral("11222333000181"));
    // The password is empty by default, so this call changes nothing and the certificate must
    // stay. It has to come before the serial number step, after which there is no certificate left
    // to keep.
    m.Configuracoes().Certificados().setSenha(QString());
    QVERIFY2(m.SSL().CertificadoCarregado(), "an unchanged password keeps the certificate");
    // Another serial number means another certificate: the loaded one is dropped and its CNPJ goes
    // with it, so neither can be used under the new settings.
    m.Configuracoes().Certificados().setNumeroSerie(QStringLiteral("ABCD"));
    QVERIFY(!m.SSL().CertificadoCarregado());
    QVERIFY(m.SSL().CertCNPJ().isEmpty());
}

void TstConfiguracoes::segredoNuncaEmClaro_data()
{
    QTest::addColumn<QString>("qual");
    QTest::addColumn<QString>("segredo");
    QTest::newRow("senha do certificado") << "senha" << "S3nh@-do-Certificado";
    // One accented letter takes two bytes in UTF-8, so this password has 16 characters and 17
    // bytes. The length check further down therefore counts bytes.
    QTest::newRow("senha com acento") << "senha" << "pãoDeQueijo#2024";
    QTest::newRow("senha do proxy") << "proxy" << "Pr0xy-Segredo";
    QTest::newRow("CSRT") << "csrt" << "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
}

void TstConfiguracoes::segredoNuncaEmClaro()
{
    QFETCH(QString, qual);
    QFETCH(QString, segredo);
    MotorTeste m;
    TConfiguracoes& c = m.Configuracoes();
    QString lido;
    if (qual == QLatin1String("senha")) {
        c.Certificados().setSenha(segredo);
        lido = c.Certificados().Senha();
        QCOMPARE(m.SSL().Senha(), segredo);
        // The scrambled form keeps the length of the UTF-8 text, which makes the byte-by-byte
        // comparison below possible.
        const QByteArray bruto = c.Certificados().SenhaEmbaralhada();
        QCOMPARE(bruto.size(), segredo.toUtf8().size());
        QVERIFY(!bruto.contains(segredo.toUtf8()));
        // Stricter than the search above: a password with a single byte left in clear would pass
        // that search and fail here.
        for (qsizetype i = 0; i < bruto.size(); ++i)
            QVERIFY2(bruto[i] != segredo.toUtf8()[i], "a byte of the password sits in memory in clear");
    } else if (qual == QLatin1String("proxy")) {
        c.WebServices().setProxyPass(segredo);
        lido = c.WebServices().ProxyPass();
        QCOMPARE(m.SSL().ProxyPass(), segredo);
    } else {
        c.RespTec().setCSRT(segredo);
        lido = c.RespTec().CSRT();
    }
    // The round trip must give back the exact text; a scrambling that lost or changed a character
    // would end here.
    QCOMPARE(lido, segredo);
    // This runs for every kind of secret, since a proxy password or CSRT could also leak through a
    // getter of another settings group.
    const QStringList textos = textosDosGetters(m);
    for (const QString& t : textos)
        QVERIFY2(!t.contains(segredo), qPrintable(QStringLiteral("the secret shows through a getter: ") + t));
}

void TstConfiguracoes::pastasComBarraFinal_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("sem barra") << "/dados/logs" << "/dados/logs/";
    QTest::newRow("com barra") << "/dados/logs/" << "/dados/logs/";
    // Spaces are trimmed before the slash is added; in the other order the slash would follow the
    // blanks.
    QTest::newRow("espaços") << "  /dados/logs  " << "/dados/logs/";
}

void TstConfiguracoes::pastasComBarraFinal()
{
    QFETCH(QString, valor);
    QFETCH(QString, esperado);
    MotorTeste m;
    // Both folder setters are held to the same rule, so later code can append a file name without
    // checking for a slash.
    m.Configuracoes().Arquivos().setPathSalvar(valor);
    m.Configuracoes().Arquivos().setPathSchemas(valor);
    QCOMPARE(m.Configuracoes().Arquivos().PathSalvar(), esperado);
    QCOMPARE(m.Configuracoes().Arquivos().PathSchemas(), esperado);
}

void TstConfiguracoes::composicaoDePastas_data()
{
    // Switches: C CNPJ, I IE, M model, A year, m month, d day, L literal.
    QTest::addColumn<QString>("chaves");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("modelo");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QString>("esperado");
    const QDate d(2024, 3, 7);
    // The literal is passed but its switch is off, so it adds no level and the result is the base
    // folder itself.
    QTest::newRow("nenhum nível") << "" << "CTe" << "" << d << "";
    // M gives CTe, m gives 202403 and L gives CTe again. A month without the year switch carries
    // the year in its own name, so the same month of two years does not share a folder.
    QTest::newRow("modelo, mês e literal (parâmetros da empresa)") << "MmL" << "CTe" << "CTe" << d << "CTe/202403/CTe";
    QTest::newRow("outro mês, outra pasta") << "MmL" << "CTe" << "CTe" << QDate(2023, 12, 31) << "CTe/202312/CTe";
    QTest::newRow("modelo do motor quando vazio") << "M" << "" << "" << d << "MOD";
    QTest::newRow("CNPJ só dígitos") << "C" << "" << "" << d << "11222333000181";
    QTest::newRow("IE só dígitos") << "I" << "" << "" << d << "123456789";
    // The order of the letters has no effect, since the test just asks whether each is present.
    // The levels still come out as CNPJ, IE, model, date and literal.
    QTest::newRow("ordem fixa CNPJ IE modelo data literal")
        << "LmMIC" << "Evento" << "CTe" << d << "11222333000181/123456789/CTe/202403/Evento";
    QTest::newRow("ano sozinho") << "A" << "" << "" << d << "2024";
    // With the year on its own level the month shrinks to two digits: 2024/03 instead of 202403.
    QTest::newRow("ano e mês em dois níveis") << "Am" << "" << "" << d << "2024/03";
    // The day switch brings the month level with it, so the path is 202403/07 although no m is
    // given.
    QTest::newRow("mês e dia") << "d" << "" << "" << d << "202403/07";
    QTest::newRow("ano, mês e dia") << "Ad" << "" << "" << d << "2024/03/07";
    // An empty literal is skipped even with its switch on; otherwise the path would get an empty
    // level.
    QTest::newRow("literal vazio não cria nível") << "L" << "" << "" << d << "";
    // A null date counts as today, so the expected folder is taken from the clock.
    QTest::newRow("data nula é hoje") << "m" << "" << "" << QDate()
                                      << QDate::currentDate().toString(QStringLiteral("yyyyMM"));
}

void TstConfiguracoes::composicaoDePastas()
{
    QFETCH(QString, chaves);
    QFETCH(QString, literal);
    QFETCH(QString, modelo);
    QFETCH(QDate, data);
    QFETCH(QString, esperado);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    MotorTeste m;
    TArquivosConf& a = m.Configuracoes().Arquivos();
    a.setSepararPorCNPJ(chaves.contains(u'C'));
    a.setSepararPorIE(chaves.contains(u'I'));
    a.setSepararPorModelo(chaves.contains(u'M'));
    a.setSepararPorAno(chaves.contains(u'A'));
    // The month has to be set before the day. For "d" the month is first switched off and then
    // brought back by the day; in the reverse order switching the month off would clear the day
    // again.
    a.setSepararPorMes(chaves.contains(u'm'));
    a.setSepararPorDia(chaves.contains(u'd'));
    a.setAdicionarLiteral(chaves.contains(u'L'));
    // CNPJ and IE are passed with punctuation. The slash inside the CNPJ would open a folder level
    // of its own if it were not removed.
    const QString pasta = a.GetPath(base.path(), literal, QStringLiteral("11.222.333/0001-81"),
                                    QStringLiteral("123.456.789"), data, modelo);
    // Without levels the result is the bare base path, with no slash at the end.
    const QString esperadoCompleto = esperado.isEmpty() ? base.path() : base.path() + u'/' + esperado;
    QCOMPARE(pasta, esperadoCompleto);
    // GetPath also creates the folders it names, so callers can write there straight away.
    QVERIFY(QFileInfo(pasta).isDir());
}

void TstConfiguracoes::ordemDosNiveisFixadaNoPrimeiroUso()
{
    QTemporaryDir base;
    MotorTeste m;
    TArquivosConf& a = m.Configuracoes().Arquivos();
    a.setSepararPorModelo(true);
    a.setSepararPorMes(true);
    const QDate d(2025, 1, 10);
    // This first call fixes the list of levels from the switches that are on at this moment:
    // model, then date.
    QCOMPARE(a.GetPath(base.path(), QString(), QString(), QString(), d), base.path() + "/MOD/202501");
    QCOMPARE(a.OrdenacaoPath(), (QList<TTagOrdenacaoPath>{opModelo, opData}));
    // Switches changed later add or remove no level; the date level still
    // follows the date switches.
    a.setSepararPorModelo(false);
    a.setSepararPorCNPJ(true);
    a.setSepararPorAno(true);
    // The model level stays although its switch is now off, and the CNPJ adds nothing although it
    // is passed. The date level follows the new year switch and becomes 2025/01.
    QCOMPARE(a.GetPath(base.path(), QString(), QStringLiteral("11222333000181"), QString(), d),
             base.path() + "/MOD/2025/01");
    a.setSepararPorMes(false);
    a.setSepararPorAno(false);
    // With year and month off the date level has nothing to show and disappears from the path,
    // though it is still in the list.
    QCOMPARE(a.GetPath(base.path(), QString(), QString(), QString(), d), base.path() + "/MOD");
    // An explicit order is used as given.
    a.setOrdenacaoPath({opLiteral, opModelo});
    // The literal and model levels are used although AdicionarLiteral was never switched on and
    // the model switch is off: an explicit list does not consult the switches.
    QCOMPARE(a.GetPath(base.path(), QStringLiteral("Inu"), QString(), QString(), d), base.path() + "/Inu/MOD");
}

void TstConfiguracoes::cnpjDoCertificadoQuandoSemArgumento()
{
    QTemporaryDir base;
    MotorTeste m;
    TArquivosConf& a = m.Configuracoes().Arquivos();
    a.setSepararPorCNPJ(true);
    // With no argument and no loaded certificate there is no CNPJ to use, so the level is left out
    // instead of causing an error.
    QCOMPARE(a.GetPath(base.path()), base.path());
    // The certificate supplies the CNPJ from here on, reduced to its digits in the path.
    m.SSL().DefinirCertificadoCarregado(QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(a.GetPath(base.path()), base.path() + "/11222333000181");
    // A CNPJ given by the caller wins over the one of the certificate.
    QCOMPARE(a.GetPath(base.path(), QString(), QStringLiteral("99888777000166")), base.path() + "/99888777000166");
}

void TstConfiguracoes::pastaQueNaoPodeSerCriada()
{
    QTemporaryDir base;
    // A regular file stands where a parent folder is needed. No folder can be made under it
    // whatever the user's rights, so the failure does not depend on who runs the test.
    QFile bloqueio(base.filePath(QStringLiteral("arquivo")));
    QVERIFY(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    MotorTeste m;
    // At least one level is needed, so that GetPath has a folder to create below the blocking
    // file.
    m.Configuracoes().Arquivos().setSepararPorModelo(true);
    QVERIFY_THROWS_EXCEPTION(EngineError, m.Configuracoes().Arquivos().GetPath(bloqueio.fileName()));
}

void TstConfiguracoes::versaoDeSchema_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<double>("versao");
    QTest::addColumn<QString>("texto");
    QTest::newRow("cte 3.00") << "cte_v3.00.xsd" << 3.0 << "3.00";
    QTest::newRow("com pasta") << "/x/SchemasCTe/eventoCTe_v3.00.xsd" << 3.0 << "3.00";
    QTest::newRow("modal 4.00") << "cteModalRodoviario_v4.00.xsd" << 4.0 << "4.00";
    // A name without a version gives 0, and 0 turns into an empty text, so "no version" survives
    // the trip in both directions.
    QTest::newRow("sem versão") << "tiposGeralCTe.xsd" << 0.0 << "";
    // A comma is read as the decimal sign, but the text written back uses a point: 1,04 becomes
    // 1.04.
    QTest::newRow("versão com vírgula") << "x_v1,04.xsd" << 1.04 << "1.04";
}

void TstConfiguracoes::versaoDeSchema()
{
    QFETCH(QString, arquivo);
    QFETCH(double, versao);
    QFETCH(QString, texto);
    MotorTeste m;
    const double lida = m.ExtrairVersaoNomeArquivoSchema(arquivo);
    QCOMPARE(lida, versao);
    QCOMPARE(m.VersaoSchemaDoubleToString(lida), texto);
    // The text has to lead back to the same number, which ties the three conversions together.
    QCOMPARE(m.VersaoSchemaStringToDouble(texto), versao);
}

void TstConfiguracoes::gravarUtf8_data()
{
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<QByteArray>("esperado");
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const QByteArray jaUtf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a>Ação  e\tespaço</a>\n";
    // The declaration in small letters, the CRLF, the double space and the tab must all survive: a
    // text that already declares UTF-8 is not normalised.
    QTest::newRow("já declara UTF-8: byte a byte") << jaUtf8 << jaUtf8;
    // The old declaration is replaced, not joined by a second one, since the content is written as
    // UTF-8 whatever it declared before.
    QTest::newRow("outra codificação reescrita")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>São</a>") << decl + "<a>São</a>";
    QTest::newRow("sem declaração") << QByteArray("<a>x</a>") << decl + "<a>x</a>";
    // The marker is cut from the content and the text around it closes up.
    QTest::newRow("marca <-><-> removida") << QByteArray("<a><-><->x</a>") << decl + "<a>x</a>";
    // The byte order mark has to go, because the declaration is put in front and the mark would
    // end up in the middle of the file.
    QTest::newRow("BOM removido") << QByteArray("\xEF\xBB\xBF<a/>") << decl + "<a/>";
}

void TstConfiguracoes::gravarUtf8()
{
    QFETCH(QByteArray, entrada);
    QFETCH(QByteArray, esperado);
    QTemporaryDir base;
    MotorTeste m;
    const QString nome = base.filePath(QStringLiteral("saida.xml"));
    // The input reaches the writer as decoded text, so the encoding named in a row's declaration
    // is a label to correct and does not describe the bytes.
    QVERIFY(m.Gravar(nome, QString::fromUtf8(entrada)));
    QCOMPARE(lerBytes(nome), esperado);
}

void TstConfiguracoes::gravarEscolheAPasta()
{
    QTemporaryDir base;
    MotorTeste m;
    // The folder does not exist yet: a bare file name goes to PathSalvar, which the writer has to
    // create.
    m.Configuracoes().Arquivos().setPathSalvar(base.filePath(QStringLiteral("logs")));
    QVERIFY(m.Gravar(QStringLiteral("a.xml"), QStringLiteral("<a/>")));
    QVERIFY(QFile::exists(base.filePath(QStringLiteral("logs/a.xml"))));
    // A folder passed in the call takes the place of PathSalvar for a bare name.
    QVERIFY(m.Gravar(QStringLiteral("b.xml"), QStringLiteral("<b/>"), false, base.filePath(QStringLiteral("alt"))));
    QVERIFY(QFile::exists(base.filePath(QStringLiteral("alt/b.xml"))));
    // A name with its own path wins over the folder argument, and both missing levels, propria and
    // sub, are created.
    QVERIFY(m.Gravar(base.filePath(QStringLiteral("propria/sub/c.xml")), QStringLiteral("<c/>"), false,
                     base.filePath(QStringLiteral("alt"))));
    QVERIFY(QFile::exists(base.filePath(QStringLiteral("propria/sub/c.xml"))));
}

void TstConfiguracoes::gravarSubstituiArquivoExistente()
{
    QTemporaryDir base;
    MotorTeste m;
    const QString nome = base.filePath(QStringLiteral("x.xml"));
    // The first text is longer than the second, so a writer that overwrote without cutting the
    // file would leave a tail behind.
    QVERIFY(m.Gravar(nome, QStringLiteral("<a>um texto bem mais comprido que o segundo</a>")));
    QVERIFY(m.Gravar(nome, QStringLiteral("<b/>")));
    QCOMPARE(lerBytes(nome), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><b/>"));
    // Only the file itself is left: no temporary companions.
    QCOMPARE(QDir(base.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.xml")});
}

void TstConfiguracoes::gravarSemNome()
{
    QTemporaryDir base;
    MotorTeste m;
    QStringList log;
    // The callback records the message but leaves the flag alone, so the exception is still thrown
    // after the log entry.
    m.OnGerarLog = [&log](const QString& msg, bool&) { log << msg; };
    // An empty name and a path that ends in a slash both lack a file name and must fail alike,
    // before anything is written.
    for (const QString& nome : {QString(), base.path() + u'/'}) {
        try {
            m.Gravar(nome, QStringLiteral("<a/>"));
            QFAIL("a file without a name was written");
        } catch (const EngineError& e) {
            QCOMPARE(e.mensagem(), QStringLiteral("Nome de arquivo não informado"));
        }
    }
    // The log text carries the prefix "ERRO: ", which the exception text lacks, and each failure
    // is logged once.
    QCOMPARE(log, (QStringList{QStringLiteral("ERRO: Nome de arquivo não informado"),
                               QStringLiteral("ERRO: Nome de arquivo não informado")}));
}

void TstConfiguracoes::gravarFalhaDeSistema()
{
    QTemporaryDir base;
    QFile bloqueio(base.filePath(QStringLiteral("arquivo")));
    QVERIFY(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    MotorTeste m;
    try {
        // The parent of the target is a regular file, so creating the folder must fail in the
        // operating system.
        m.Gravar(bloqueio.fileName() + QStringLiteral("/x.xml"), QStringLiteral("<a/>"));
        QFAIL("writing under a regular file succeeded");
    } catch (const EngineError& e) {
        QVERIFY2(e.mensagem().startsWith(QStringLiteral("Erro ao salvar.\n")), qPrintable(e.mensagem()));
        // The message has to be longer than its heading, which means that a reason follows the
        // line break.
        QVERIFY(e.mensagem().size() > QStringLiteral("Erro ao salvar.\n").size());
    }
    // A folder in the way of the file: the old content is not touched.
    QDir(base.path()).mkdir(QStringLiteral("pasta.xml"));
    // The second failure comes later: the folder is fine, but the target name is taken by a
    // directory, which must still be there afterwards.
    QVERIFY_THROWS_EXCEPTION(EngineError, m.Gravar(base.filePath(QStringLiteral("pasta.xml")), QStringLiteral("<a/>")));
    QVERIFY(QFileInfo(base.filePath(QStringLiteral("pasta.xml"))).isDir());
}

void TstConfiguracoes::gravarErroTratadoNaoLanca()
{
    MotorTeste m;
    QString recebido;
    m.OnGerarLog = [&recebido](const QString& msg, bool& tratado) {
        recebido = msg;
        tratado = true;
    };
    // With the flag set by the callback the same missing name gives false instead of an exception,
    // so such callers must look at the return value.
    QCOMPARE(m.Gravar(QString(), QStringLiteral("<a/>")), false);
    QCOMPARE(recebido, QStringLiteral("ERRO: Nome de arquivo não informado"));
}

void TstConfiguracoes::logVazioNaoEhRepassado()
{
    MotorTeste m;
    int chamadas = 0;
    m.OnGerarLog = [&chamadas](const QString&, bool&) { ++chamadas; };
    // An empty text is dropped before it reaches the callback, so the count stays at 0.
    m.GerarLog(QString());
    QCOMPARE(chamadas, 0);
    m.GerarLog(QStringLiteral("texto"));
    QCOMPARE(chamadas, 1);
    // An empty error text still throws. Just the log entry is left out, so the count stays at 1.
    QVERIFY_THROWS_EXCEPTION(EngineError, m.GerarException(QString()));
    QCOMPARE(chamadas, 1);
}

void TstConfiguracoes::nomeDeArquivoDeServico_data()
{
    QTest::addColumn<QString>("prefixo");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("envelope");
    QTest::addColumn<QString>("padrao");
    QTest::newRow("recibo") << "351000012345678" << "pro-rec" << false << "^351000012345678-pro-rec\\.xml$";
    // An envelope gets "-soap" before the extension, so it can lie beside the plain file of the
    // same prefix and type.
    QTest::newRow("envelope") << "12" << "env-lot" << true << "^12-env-lot-soap\\.xml$";
    // Without a prefix the name starts with 14 digits taken from the time, so the pattern checks
    // their form and not their value.
    QTest::newRow("sem prefixo: hora") << "" << "ped-sta" << false << "^\\d{14}-ped-sta\\.xml$";
    // A prefix that contains a path is not cleaned but replaced as a whole by the time digits.
    QTest::newRow("prefixo com caminho vira hora") << "../../etc/x" << "rec" << false << "^\\d{14}-rec\\.xml$";
}

void TstConfiguracoes::nomeDeArquivoDeServico()
{
    QFETCH(QString, prefixo);
    QFETCH(QString, tipo);
    QFETCH(bool, envelope);
    QFETCH(QString, padrao);
    QTemporaryDir base;
    MotorTeste m;
    m.Configuracoes().Arquivos().setPathSalvar(base.path());
    const QString nome = m.NomeArquivoServico(prefixo, tipo, envelope);
    // Whatever the prefix holds, the file must stay directly in the save folder.
    QCOMPARE(QFileInfo(nome).path(), base.path());
    QVERIFY2(QRegularExpression(padrao).match(QFileInfo(nome).fileName()).hasMatch(), qPrintable(nome));
}

void TstConfiguracoes::salvarArquivoDeServicoSegueAsChaves()
{
    QTemporaryDir base;
    MotorTeste m;
    TConfiguracoes& c = m.Configuracoes();
    c.Arquivos().setPathSalvar(base.path());
    c.Geral().setSalvar(false);
    c.WebServices().setSalvar(false);
    // With both switches off neither kind is written. The call reports this by returning false and
    // does not throw.
    QVERIFY(!m.SalvarArquivoServico(QStringLiteral("1"), QStringLiteral("ped-sta"), QStringLiteral("<a/>"), false));
    QVERIFY(!m.SalvarArquivoServico(QStringLiteral("1"), QStringLiteral("ped-sta"), QStringLiteral("<a/>"), true));
    QVERIFY(QDir(base.path()).entryList(QDir::Files).isEmpty());
    c.Geral().setSalvar(true);
    // The general switch is enough for the plain file, while the envelope is still refused on the
    // next line.
    QVERIFY(m.SalvarArquivoServico(QStringLiteral("1"), QStringLiteral("ped-sta"), QStringLiteral("<a/>"), false));
    QVERIFY(!m.SalvarArquivoServico(QStringLiteral("1"), QStringLiteral("ped-sta"), QStringLiteral("<a/>"), true));
    c.WebServices().setSalvar(true);
    // The envelope is stored once the web service switch is on as well.
    QVERIFY(m.SalvarArquivoServico(QStringLiteral("1"), QStringLiteral("ped-sta"), QStringLiteral("<s/>"), true));
    // The listing is sorted by name, and "-" comes before ".", so the envelope is listed first.
    QCOMPARE(QDir(base.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("1-ped-sta-soap.xml"), QStringLiteral("1-ped-sta.xml")}));
}

// The tests need no display, so they run on a core application. The moc include after this line is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstConfiguracoes)
#include "tst_configuracoes.moc"
