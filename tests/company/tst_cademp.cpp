// The company register driven through its widgets on a fresh demo database:
// a new company through both steps, the placeholder company completed at the
// first login, the library lists, the certificate chooser, the bad inputs and
// a failing write inside the conclusion.

#include "company/frmcademp.h"
#include "data/dataset.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "engine/common/configuracoes.h"
#include "engine/mdfe/mdfeengine.h"
#include "shell/frmselemp.h"
#include "shell/inicio.h"
#include "tests/assinatura/certificadosteste.h"
#include "tests/support/bancoteste.h"
#include "tests/transporte/servidorteste.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Looks the widget up by object name and by type, where a base class such as QWidget or
// QAbstractButton matches too. A name that is not found ends the whole run with a message, so
// callers need no null check.
template <class T> T* widget(QWidget& janela, const char* nome)
{
    T* w = janela.findChild<T*>(QString::fromLatin1(nome));
    if (!w)
        qFatal("widget %s not found", nome);
    return w;
}

// As typed (or pasted) by the user: the field's text is replaced and
// "textEdited" is emitted, masks applied.
void digita(QWidget& janela, const char* nome, const QString& texto)
{
    auto* e = widget<QLineEdit>(janela, nome);
    e->setFocus();
    // Selecting the old text makes insert or del replace it. Without this the new text would be
    // added at the cursor.
    e->selectAll();
    if (texto.isEmpty())
        e->del();
    else
        e->insert(texto);
}

// As the user picks an entry: the index changes and "activated" follows.
void escolhe(QComboBox* cb, int indice)
{
    // Qt sends activated only for a choice made by the user, so it is emitted by hand, after the
    // change, when a handler already finds the new index.
    cb->setCurrentIndex(indice);
    emit cb->activated(indice);
}

// Serves push buttons and radio buttons alike. click() does nothing on a disabled button, so a
// button in the wrong state shows in the checks that follow.
void clica(QWidget& janela, const char* nome)
{
    widget<QAbstractButton>(janela, nome)->click();
}

// The defaults make up a first step that is accepted as it stands. A test that wants one fault
// changes one field and leaves the rest.
struct DadosPasso1 {
    QString cnpj = QStringLiteral("11222333000181");
    QString razao = QStringLiteral("TRANSPORTES ALFA LTDA");
    QString endereco = QStringLiteral("RUA DAS FLORES");
    QString numero = QStringLiteral("100");
    QString bairro = QStringLiteral("CENTRO");
    QString cep = QStringLiteral("01310100");
    // The code kept as item data in cbCidade, not its text: 3550308 is listed as São Paulo.
    QString municipio = QStringLiteral("3550308");
};

void preenchePasso1(TfrmCadEmp& janela, const DadosPasso1& d = {})
{
    digita(janela, "edtCNPJ", d.cnpj);
    digita(janela, "edtRazao", d.razao);
    digita(janela, "edtEndereco", d.endereco);
    digita(janela, "edtNumero", d.numero);
    digita(janela, "edtBairro", d.bairro);
    digita(janela, "edtCep", d.cep);
    auto* cidade = widget<QComboBox>(janela, "cbCidade");
    // findData gives -1 for a code the list does not hold, and that index leaves no city chosen.
    // The case without a city passes an empty code here.
    escolhe(cidade, cidade->findData(d.municipio));
}

} // namespace

// Each test opens the register on a new demo database that holds company 1 and its parameter rows.
// Code 0 opens it for a new company, code 1 for the existing one. The first step is filled and
// checked by avancar, the second is written by concluir, and the results are read back with SQL.
// Static choosers replace the dialogs for files and certificates, while the certificates
// themselves are made once for the whole run.
class TstCadEmp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void novaEmpresaNosDoisPassos();
    void empresaTesteNoPrimeiroLogin();
    void passo1Recusado_data();
    void passo1Recusado();
    void passo2Recusado_data();
    void passo2Recusado();
    void certificadoDoRepositorio();
    void bibliotecas();
    void falhaNaGravacao_data();
    void falhaNaGravacao();
    void buscaCNPJ();
    void buscaCNPJPreencheOsCampos();

private:
    // Gives an empty string when nothing was shown, so it can also serve as failure text.
    QString ultimaMensagem() const { return m_ui.mensagens.isEmpty() ? QString() : m_ui.mensagens.last().texto; }
    // Reads the first value of any query as a number, so it serves for a single column such as
    // SMTP_PORTA as well as for counts.
    int contagem(const QString& sql) { return m_banco->valor(sql).toInt(); }

    QTemporaryDir m_temp;
    CertificadosTeste m_certs;
    // The certificate folder the program is pointed to through the environment. It is removed
    // before each test, so it exists only after something in that test has created it.
    QString m_repositorio;
    std::unique_ptr<BancoTeste> m_banco;
    InterfaceGravada m_ui;
};

void TstCadEmp::initTestCase()
{
    QVERIFY(m_temp.isValid());
    m_certs = GerarCertificadosTeste(m_temp.path());
    QVERIFY2(m_certs.erro.isEmpty(), qPrintable(m_certs.erro));
    m_repositorio = m_temp.filePath(QStringLiteral("repositorio"));
    // The variable holds for the whole process, so it is set once, before the first window opens.
    qputenv("OBRANTEL_PASTA_CERTIFICADOS", m_repositorio.toUtf8());
    // Registered once for all tests: init replaces the value of m_ui in place, and the pointer
    // stays good.
    defineInterfaceUsuario(&m_ui);
}

void TstCadEmp::init()
{
    m_ui = InterfaceGravada();
    m_banco = std::make_unique<BancoTeste>(true);
    QDir(m_repositorio).removeRecursively();
    // The choosers are static members, so a lambda set by one test would still be there for the
    // next, along with whatever it captured.
    TfrmCadEmp::EscolheArquivoPFX = nullptr;
    TfrmCadEmp::EscolheCertificado = nullptr;
    iCodUsu = 1;
}

void TstCadEmp::cleanup()
{
    m_banco.reset();
}

void TstCadEmp::novaEmpresaNosDoisPassos()
{
    // A second user, who has no access row yet. The end of the test relies on this to see which
    // pairs of user and company the conclusion adds.
    m_banco->executa("insert into USUARIO (COD_USU, NOME_USU, SENHA_USU, COD_GRUPO) values (2, 'JOAO', 'x', 1)");
    TfrmCadEmp janela(m_banco->dm(), 0);
    janela.show();
    QCOMPARE(janela.passo(), 1);
    QCOMPARE(janela.focusWidget(), widget<QLineEdit>(janela, "edtCNPJ"));
    preenchePasso1(janela);
    clica(janela, "rbTipoEmp2");
    // Typed values reach the dataset at once, before the step is left. The CEP gets its hyphen on
    // the way, 01310100 becoming 01310-100, and the name and state of the city follow from the
    // code chosen in the list.
    QCOMPARE(janela.QEmp()->valor("CNPJ_EMP").toString(), QStringLiteral("11222333000181"));
    QCOMPARE(janela.QEmp()->valor("CEP_EMP").toString(), QStringLiteral("01310-100"));
    QCOMPARE(janela.QEmp()->valor("CID_EMP").toString(), QStringLiteral("São Paulo"));
    QCOMPARE(janela.QEmp()->valor("EST_EMP").toString(), QStringLiteral("SP"));

    janela.avancar();
    QCOMPARE(janela.passo(), 2);
    QVERIFY(m_ui.mensagens.isEmpty());
    // Defaults of a new company: the libraries that work here, no emission type.
    QCOMPARE(widget<QComboBox>(janela, "cbSSLLib")->currentText(), QStringLiteral("libWinCrypt"));
    QCOMPARE(widget<QComboBox>(janela, "cbCryptLib")->currentText(), QStringLiteral("cryWinCrypt"));
    QCOMPARE(widget<QComboBox>(janela, "cbHttpLib")->currentText(), QStringLiteral("httpWinHttp"));
    QCOMPARE(widget<QComboBox>(janela, "cbXmlSignLib")->currentText(), QStringLiteral("xsLibXml2"));
    QCOMPARE(widget<QComboBox>(janela, "cbSSLType")->currentText(), QStringLiteral("LT_TLSv1_2"));
    QCOMPARE(widget<QComboBox>(janela, "cbAmbiente")->currentText(), QStringLiteral("Homologação"));
    QCOMPARE(widget<QLineEdit>(janela, "edtPastaBase")->text(), QDir(m_banco->pasta()).filePath("XMLs"));
    QCOMPARE(widget<QLineEdit>(janela, "edtSenha")->echoMode(), QLineEdit::Password);
    QVERIFY(!widget<QWidget>(janela, "spCTeOSSerie")->isVisible());

    // The password comes before the import, which needs it to open the file.
    digita(janela, "edtSenha", m_certs.senha);
    TfrmCadEmp::EscolheArquivoPFX = [this](QWidget*) { return m_certs.a1; };
    janela.importarPFX();
    // The serial number read from the certificate fills the field and also names the copy in the
    // repository.
    QCOMPARE(widget<QLineEdit>(janela, "edtCertificado")->text(), QStringLiteral("1A2B3C"));
    QVERIFY(QFile::exists(QDir(m_repositorio).filePath("1A2B3C.pfx")));
    // The mask keeps just the read bits of group and others. An empty result means that neither
    // may read the private key stored there.
    QCOMPARE(QFile::permissions(QDir(m_repositorio).filePath("1A2B3C.pfx")) & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    digita(janela, "edtRNTRC", "123456789"); // at most 8
    widget<QSpinBox>(janela, "spMDFeSerie")->setValue(3);
    widget<QSpinBox>(janela, "spMDFeNumero")->setValue(41);
    // Neither bases nor alfa exists yet; the conclusion has to create both, as checked further
    // down.
    const QString base = m_temp.filePath("bases/alfa");
    digita(janela, "edtPastaBase", base);
    escolhe(widget<QComboBox>(janela, "cbHttpLib"), 3); // httpOpenSSL: no preset has this triple
    QCOMPARE(widget<QComboBox>(janela, "cbSSLLib")->currentText(), QStringLiteral("libCustom"));

    // Everything but the emission type is filled in. The refusal leaves the window open, so the
    // same one is concluded after the choice.
    janela.concluir();
    QCOMPARE(ultimaMensagem(), QStringLiteral("Escolha o tipo de emissão: Normal ou Contingência"));
    QVERIFY(janela.isVisible());
    clica(janela, "rbTipoEmissao1");
    janela.concluir();
    QVERIFY2(!janela.isVisible(), qPrintable(ultimaMensagem()));
    // The demo database holds company 1, so the new one takes the next code.
    QCOMPARE(janela.CodigoEmpresa, 2);

    // In Firebird a null operand makes the whole concatenation null, so one column left unset is
    // enough to fail the comparison.
    QCOMPARE(m_banco
                 ->valor("select RAZAO_EMP || '|' || CNPJ_EMP || '|' || CEP_EMP || '|' || CID_EMP || '|' || EST_EMP "
                         "|| '|' || TIPO_EMP || '|' || CALCULA_ST || '|' || PERFIL_EFD || '|' || "
                         "TIPO_ATIVIDADE_EFD || '|' || VERSAO_EFD || '|' || TIPO_CARGA_BALANCA from EMPRESA "
                         "where COD_EMP = 2")
                 .toString(),
             QStringLiteral("TRANSPORTES ALFA LTDA|11222333000181|01310-100|São Paulo|SP|2|N|C|1|0|0"));
    // The document folders are derived from the base folder. ARQUIVO_FAT is the exception and
    // stays under the program's own folder.
    const QDir b(base);
    QCOMPARE(m_banco
                 ->valor("select PASTA_BASE || '|' || PASTA_PDF || '|' || PASTA_CTE || '|' || PASTA_LOGS || '|' || "
                         "MDFE_PASTA || '|' || ARQUIVO_FAT from PARAMETROS_CTE where COD_EMP = 2")
                 .toString(),
             QStringList({ base, b.filePath("CTe/PDFs"), b.filePath("CTe/Transmitidas"), b.filePath("CTe/Logs"),
                           b.filePath("MDFe"), QDir(m_banco->pasta()).filePath("Report/DACTE.fr3") })
                 .join('|'));
    QVERIFY(QFileInfo(base).isDir());
    // The group 53345 holds the list indexes of the five library fields: 5 is libCustom, the first
    // 3 cryWinCrypt and the second 3 the httpOpenSSL picked above. RNTRC lost its ninth digit
    // while being typed. SERIE is expected to be null, so coalesce turns it into -1 to keep the
    // rest readable.
    QCOMPARE(m_banco
                 ->valor("select CERTIFICADO_SERIE || '|' || SENHA || '|' || RNTRC || '|' || MDFE_SERIE || '|' || "
                         "MDFE_NUMERO || '|' || AMBIENTE || '|' || MDFE_HAMBIENTE || '|' || TP_EMISSAO || '|' || "
                         "SSLLIB || CRYPTLIB || HTTPLIB || XMLSIGNLIB || SSLTYPE || '|' || IMPRESSAO || MDFE_IMP || "
                         "SALVAR_LOGS || '|' || coalesce(SERIE, -1) from PARAMETROS_CTE where COD_EMP = 2")
                 .toString(),
             QStringLiteral("1A2B3C|%1|12345678|3|41|1|1|1|53345|RRS|-1").arg(m_certs.senha));
    QCOMPARE(contagem("select count(*) from PARAMETROS where COD_EMP = 2"), 1);
    // Every user, every company.
    QCOMPARE(contagem("select count(*) from EMPRESA_USUARIO"), 4);
    // Two users and two companies make the 4 rows. This pair concerns the old company, so the
    // conclusion fills in missing access there too, not just for the company it created.
    QCOMPARE(contagem("select count(*) from EMPRESA_USUARIO where COD_USU = 2 and COD_EMP = 1"), 1);
}

void TstCadEmp::empresaTesteNoPrimeiroLogin()
{
    // Links the register to the hooks of the shell, so that the selection window below can open
    // it.
    ligaCadastroEmpresa(m_banco->dm());
    int tentativas = 0;
    bool concluiu = false;
    // The register opens modally from the selection's show: act once it is up.
    std::function<void()> age = [&] {
        auto* janela = qobject_cast<TfrmCadEmp*>(QApplication::activeModalWidget());
        // The register is not up yet: try again every 20 ms, for about 4 seconds. After that the
        // function gives up and concluiu stays false, which the check after show reports.
        if (!janela) {
            if (++tentativas < 200)
                QTimer::singleShot(20, age);
            return;
        }
        QCOMPARE(janela->CodigoEmpresa, 1);
        preenchePasso1(*janela);
        janela->avancar();
        // An empty PASTA_BASE keeps the program's "XMLs" folder.
        QCOMPARE(widget<QLineEdit>(*janela, "edtPastaBase")->text(), QDir(m_banco->pasta()).filePath("XMLs"));
        // The row of an existing company already has an emission type, so the choice is made on
        // opening, unlike for a new company.
        QVERIFY(widget<QRadioButton>(*janela, "rbTipoEmissao0")->isChecked());
        QCOMPARE(widget<QComboBox>(*janela, "cbAmbiente")->currentIndex(), 1);
        janela->concluir();
        concluiu = !janela->isVisible();
        // A window that refused to conclude would keep its modal loop running, and show would not
        // return. Rejecting it lets the test go on to report the failure.
        if (!concluiu)
            janela->reject();
    };
    // Queued before show, because show does not come back until the register has closed. The modal
    // loop is what runs this function.
    QTimer::singleShot(0, age);
    TFrmSelEmp selecao(m_banco->dm(), TFrmSelEmp::AoEntrar);
    selecao.show();
    QVERIFY2(concluiu, qPrintable(ultimaMensagem()));
    QCOMPARE(selecao.linhasVisiveis(), 1);
    QCOMPARE(m_banco->valor("select RAZAO_EMP from EMPRESA where COD_EMP = 1").toString(),
             QStringLiteral("TRANSPORTES ALFA LTDA"));
    const QDir xmls(QDir(m_banco->pasta()).filePath("XMLs"));
    QCOMPARE(m_banco
                 ->valor("select PASTA_BASE || '|' || MDFE_PASTA || '|' || PASTA_EVENTOS from PARAMETROS_CTE "
                         "where COD_EMP = 1")
                 .toString(),
             QStringList({ xmls.path(), xmls.filePath("MDFe"), xmls.filePath("CTe/Eventos") }).join('|'));
    // The libraries and numbering the row held are kept; the PARAMETROS row is not touched.
    QCOMPARE(m_banco
                 ->valor("select SSLLIB || CRYPTLIB || HTTPLIB || XMLSIGNLIB || SSLTYPE || '|' || SERIE || '|' "
                         "|| MDFE_NUMERO from PARAMETROS_CTE where COD_EMP = 1")
                 .toString(),
             QStringLiteral("43245|1|1"));
    QCOMPARE(contagem("select SMTP_PORTA from PARAMETROS where COD_EMP = 1"), 587);
    QCOMPARE(contagem("select count(*) from EMPRESA"), 1);
}

// Each row spoils one field of a good first step and names the widget that must have the focus
// after the refusal.
void TstCadEmp::passo1Recusado_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("foco");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("digito do CNPJ") << "cnpj"
                                    << "11222333000182"
                                    << "edtCNPJ"
                                    << "CNPJ Inválido";
    // The first digit is missing, which leaves 13.
    QTest::newRow("CNPJ incompleto") << "cnpj"
                                     << "1222333000181"
                                     << "edtCNPJ"
                                     << "CNPJ Inválido";
    QTest::newRow("CEP curto") << "cep"
                               << "0131"
                               << "edtCep"
                               << "CEP inválido: informe os 8 dígitos";
    QTest::newRow("sem razão") << "razao"
                               << ""
                               << "edtRazao"
                               << "Preencha a Razão Social";
    QTest::newRow("sem bairro") << "bairro"
                                << ""
                                << "edtBairro"
                                << "Preencha o Bairro";
    QTest::newRow("sem município") << "municipio"
                                   << ""
                                   << "cbCidade"
                                   << "Preencha o Município";
}

void TstCadEmp::passo1Recusado()
{
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    QFETCH(QString, foco);
    QFETCH(QString, mensagem);
    // The conditional expression below yields a reference to one field, so the assignment replaces
    // only that one. A name it does not know falls through to municipio.
    DadosPasso1 d;
    (campo == "cnpj"         ? d.cnpj
         : campo == "cep"    ? d.cep
         : campo == "razao"  ? d.razao
         : campo == "bairro" ? d.bairro
                             : d.municipio)
        = valor;
    TfrmCadEmp janela(m_banco->dm(), 0);
    janela.show();
    preenchePasso1(janela, d);
    janela.avancar();
    QCOMPARE(janela.passo(), 1);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, mensagem);
    QCOMPARE(m_ui.mensagens[0].titulo, QStringLiteral("Faltam Dados"));
    QCOMPARE(m_ui.mensagens[0].tipo, QStringLiteral("INFO"));
    QCOMPARE(janela.focusWidget()->objectName(), foco);
    // Still just the demo company: a refused step writes nothing.
    QCOMPARE(contagem("select count(*) from EMPRESA"), 1);
}

void TstCadEmp::passo2Recusado_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("foco");
    QTest::addColumn<QString>("trecho");
    QTest::newRow("senha errada") << "senha"
                                  << "edtSenha"
                                  << "senha";
    QTest::newRow("vencido") << "vencido"
                             << "edtCertificado"
                             << "venceu";
    QTest::newRow("outra raiz") << "outraRaiz"
                                << "edtCertificado"
                                << "11.444.777/0001-61";
    QTest::newRow("pasta impossível") << "pasta"
                                      << "edtPastaBase"
                                      << "Não foi possível criar a pasta";
}

void TstCadEmp::passo2Recusado()
{
    QFETCH(QString, caso);
    QFETCH(QString, foco);
    QFETCH(QString, trecho);
    TfrmCadEmp janela(m_banco->dm(), 0);
    janela.show();
    preenchePasso1(janela);
    janela.avancar();
    QCOMPARE(janela.passo(), 2);
    // The certificate cases get the right password, so that their refusal comes from the
    // certificate itself and not from a file that failed to open.
    digita(janela, "edtSenha", caso == "senha" ? QStringLiteral("errada") : m_certs.senha);
    if (caso == "pasta") {
        // A plain file stands where a parent folder would be needed, so um-arquivo/base cannot be
        // created by anyone, whatever their permissions.
        QFile arquivo(m_temp.filePath("um-arquivo"));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        digita(janela, "edtPastaBase", m_temp.filePath("um-arquivo/base"));
        // With the emission type chosen, the folder is the remaining reason to refuse.
        clica(janela, "rbTipoEmissao0");
        janela.concluir();
        QVERIFY(janela.isVisible());
    } else {
        const QString pfx = caso == "senha" ? m_certs.a1 : caso == "vencido" ? m_certs.vencido : m_certs.outraRaiz;
        TfrmCadEmp::EscolheArquivoPFX = [pfx](QWidget*) { return pfx; };
        janela.importarPFX();
        QVERIFY(widget<QLineEdit>(janela, "edtCertificado")->text().isEmpty());
        // Either the repository was not created or nothing was put in it: a refused certificate
        // leaves no copy behind.
        QVERIFY(!QDir(m_repositorio).exists() || QDir(m_repositorio).isEmpty());
    }
    QVERIFY2(ultimaMensagem().contains(trecho), qPrintable(ultimaMensagem()));
    // The certificate password must not be repeated in a message, even one about the password.
    QVERIFY(!ultimaMensagem().contains(m_certs.senha));
    QCOMPARE(janela.focusWidget()->objectName(), foco);
    QCOMPARE(contagem("select count(*) from EMPRESA"), 1);
    QCOMPARE(contagem("select count(*) from PARAMETROS_CTE"), 1);
}

void TstCadEmp::certificadoDoRepositorio()
{
    QVERIFY(QDir().mkpath(m_repositorio));
    // Placed in the folder directly, without the import, which would have refused the expired one.
    for (const QString& pfx : { m_certs.a1, m_certs.vencido })
        QVERIFY(QFile::copy(pfx, QDir(m_repositorio).filePath(QFileInfo(pfx).fileName())));
    TfrmCadEmp janela(m_banco->dm(), 0);
    janela.show();
    preenchePasso1(janela);
    janela.avancar();

    // A wrong password opens none of them.
    digita(janela, "edtSenha", "errada");
    // Stays at -1 as long as the chooser is not called, which differs from being called with an
    // empty list.
    int listados = -1;
    // Picks the expired certificate by its date. It takes locals by reference and is replaced by a
    // chooser without captures before the test ends.
    TfrmCadEmp::EscolheCertificado = [&](const QList<TDadosCertificado>& lista, QWidget*) {
        listados = int(lista.size());
        for (const TDadosCertificado& d : lista)
            if (d.DataVenc < QDateTime::currentDateTime())
                return d.NumeroSerie;
        return QString();
    };
    janela.certificadoDoRepositorio();
    QCOMPARE(listados, -1);
    QCOMPARE(janela.focusWidget()->objectName(), QStringLiteral("edtSenha"));

    // The expired one is refused like an imported one.
    digita(janela, "edtSenha", m_certs.senha);
    janela.certificadoDoRepositorio();
    // The expired certificate is offered along with the valid one; it is refused only after being
    // chosen.
    QCOMPARE(listados, 2);
    QVERIFY2(ultimaMensagem().contains("venceu"), qPrintable(ultimaMensagem()));
    QVERIFY(widget<QLineEdit>(janela, "edtCertificado")->text().isEmpty());

    TfrmCadEmp::EscolheCertificado = [](const QList<TDadosCertificado>&, QWidget*) { return QStringLiteral("1A2B3C"); };
    janela.certificadoDoRepositorio();
    QCOMPARE(widget<QLineEdit>(janela, "edtCertificado")->text(), QStringLiteral("1A2B3C"));
}

void TstCadEmp::bibliotecas()
{
    TfrmCadEmp janela(m_banco->dm(), 0);
    janela.show();
    preenchePasso1(janela);
    janela.avancar();
    auto* ssllib = widget<QComboBox>(janela, "cbSSLLib");
    auto* http = widget<QComboBox>(janela, "cbHttpLib");
    auto* xs = widget<QComboBox>(janela, "cbXmlSignLib");
    auto* ssltype = widget<QComboBox>(janela, "cbSSLType");
    // A reference to the engine's live settings. Choices in the lists show up here at once,
    // without concluding the register.
    const auto& geral = m_banco->dm().MDFe().Configuracoes().Geral();
    QCOMPARE(ssllib->count(), 6);
    // The stored value is the position in the list, so the order of the entries matters as much as
    // their names.
    QCOMPARE(widget<QComboBox>(janela, "cbCryptLib")->itemText(3), QStringLiteral("cryWinCrypt"));
    QCOMPARE(ssltype->itemText(7), QStringLiteral("LT_SSHv2"));
    QCOMPARE(int(geral.SSLHttpLib()), int(httpWinHttp));

    escolhe(http, httpWinINet);
    // The TLS version cannot be chosen with WinINet; going back to OpenSSL enables the list again.
    QVERIFY(!ssltype->isEnabled());
    QCOMPARE(int(geral.SSLHttpLib()), int(httpWinINet));
    escolhe(http, httpOpenSSL);
    QVERIFY(ssltype->isEnabled());

    // The preset libOpenSSL sets the other three.
    escolhe(ssllib, libOpenSSL);
    QCOMPARE(widget<QComboBox>(janela, "cbCryptLib")->currentText(), QStringLiteral("cryOpenSSL"));
    QCOMPARE(xs->currentText(), QStringLiteral("xsLibXml2"));

    // Choices this platform refuses are told and undone, in the list and in the engine.
    for (auto [lista, indice] : { std::pair { xs, int(xsXmlSec) }, { ssllib, int(libCapicom) } }) {
        // Cleared on each round, so that the count of one belongs to the choice just made.
        m_ui.mensagens.clear();
        escolhe(lista, indice);
        QCOMPARE(m_ui.mensagens.size(), 1);
        QVERIFY2(ultimaMensagem().contains(lista->itemText(indice)), qPrintable(ultimaMensagem()));
        // The state to return to is the preset chosen before the loop. A refused choice may have
        // touched several lists, so all of the related ones are checked and not just the one that
        // was used.
        QCOMPARE(ssllib->currentText(), QStringLiteral("libOpenSSL"));
        QCOMPARE(http->currentText(), QStringLiteral("httpOpenSSL"));
        QCOMPARE(xs->currentText(), QStringLiteral("xsLibXml2"));
        QCOMPARE(int(geral.SSLCryptLib()), int(cryOpenSSL));
        QCOMPARE(int(geral.SSLHttpLib()), int(httpOpenSSL));
        QCOMPARE(janela.focusWidget(), lista);
    }
}

// Code 0 is a new company and 1 the demo company. Blocking a different table in each row moves the
// point at which the conclusion breaks.
void TstCadEmp::falhaNaGravacao_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("nova, parâmetros") << 0 << "PARAMETROS_CTE"
                                      << "Erro ao Gravar Parametros CTe";
    QTest::newRow("nova, usuários") << 0 << "EMPRESA_USUARIO"
                                    << "Erro ao Gravar Usuários";
    QTest::newRow("alteração, parâmetros") << 1 << "PARAMETROS_CTE"
                                           << "Erro ao Gravar Parametros CTe";
}

void TstCadEmp::falhaNaGravacao()
{
    QFETCH(int, codigo);
    QFETCH(QString, tabela);
    QFETCH(QString, mensagem);
    m_banco->executa("create exception E_TESTE 'falha de teste'");
    // The trigger makes the database itself refuse writes to one table, so the error arises in the
    // middle of a real conclusion and its text must reach the details of the message.
    m_banco->executa(QStringLiteral("create trigger T_FALHA for %1 before insert or update as begin exception E_TESTE; "
                                    "end")
                         .arg(tabela));
    TfrmCadEmp janela(m_banco->dm(), codigo);
    janela.show();
    preenchePasso1(janela);
    janela.avancar();
    clica(janela, "rbTipoEmissao0");
    janela.concluir();
    QVERIFY(janela.isVisible());
    QCOMPARE(ultimaMensagem(), mensagem);
    QCOMPARE(m_ui.mensagens.last().titulo, QStringLiteral("Cadastro de Empresa"));
    QCOMPARE(m_ui.mensagens.last().tipo, QStringLiteral("ERRO"));
    QVERIFY(m_ui.mensagens.last().detalhes.contains("falha de teste"));
    // Nothing half-written: the company as it was, no new rows.
    QCOMPARE(m_banco->valor("select RAZAO_EMP from EMPRESA where COD_EMP = 1").toString(),
             QStringLiteral("EMPRESA TESTE"));
    QCOMPARE(contagem("select count(*) from EMPRESA"), 1);
    QCOMPARE(contagem("select count(*) from PARAMETROS"), 1);
    QCOMPARE(contagem("select count(*) from EMPRESA_USUARIO"), 1);
    // This column is null in the demo database, so a value here would be a remainder of the failed
    // attempt.
    QVERIFY(m_banco->valor("select PASTA_BASE from PARAMETROS_CTE where COD_EMP = 1").isNull());
    QCOMPARE(widget<QLineEdit>(janela, "edtRazao")->text(), QStringLiteral("TRANSPORTES ALFA LTDA"));
    // Text and edit state outlive the failure; without them the second conclusion below would have
    // nothing to write.
    QVERIFY(janela.QEmp()->editando());

    // Once the fault is gone, the same window concludes.
    m_banco->executa("drop trigger T_FALHA");
    janela.concluir();
    QVERIFY2(!janela.isVisible(), qPrintable(ultimaMensagem()));
    // A new company still gets code 2, so the failed attempt did not use one up.
    const int esperado = codigo == 0 ? 2 : 1;
    QCOMPARE(janela.CodigoEmpresa, esperado);
    QCOMPARE(
        m_banco->valor(QStringLiteral("select RAZAO_EMP from EMPRESA where COD_EMP = %1").arg(esperado)).toString(),
        QStringLiteral("TRANSPORTES ALFA LTDA"));
    QCOMPARE(contagem("select count(*) from EMPRESA"), codigo == 0 ? 2 : 1);
    // One row exactly: the retry neither skipped the parameters nor wrote them twice.
    QCOMPARE(contagem(QStringLiteral("select count(*) from PARAMETROS_CTE where COD_EMP = %1").arg(esperado)), 1);
}

void TstCadEmp::buscaCNPJ()
{
    // A port nobody listens on: the look-up fails as with the service down.
    QTcpServer fechado;
    // Listening lets the system pick a free port; once closed, it refuses connections at once and
    // no time is lost waiting for an answer.
    QVERIFY(fechado.listen(QHostAddress::LocalHost));
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(fechado.serverPort());
    fechado.close();
    m_banco->dm().GravaIni(TDM::ArquivoIni, "ConsultasWeb", base, "CNPJ");
    m_banco->dm().GravaIni(TDM::ArquivoIni, "ConsultasWeb", base, "CEP");

    TfrmCadEmp janela(m_banco->dm(), 0);
    janela.show();
    // Only 10 digits, so it is refused on the spot and no look-up begins.
    digita(janela, "edtCNPJ", "1122233300");
    clica(janela, "btnBuscar");
    QCOMPARE(ultimaMensagem(), QStringLiteral("CNPJ inválido!"));
    QVERIFY(!janela.buscando());

    digita(janela, "edtCNPJ", "11222333000181");
    digita(janela, "edtRazao", "DIGITADA");
    // Created before the click, so the signal cannot be missed however early it comes.
    QSignalSpy terminou(&janela, &TfrmCadEmp::buscaTerminada);
    clica(janela, "btnBuscar");
    // The look-up runs in the background: the click returns while it is under way, with the panel
    // shown and the button disabled against a second start. The wait below lets its events run.
    QVERIFY(janela.buscando());
    QVERIFY(widget<QWidget>(janela, "pnlBusca")->isVisible());
    QVERIFY(!widget<QWidget>(janela, "btnBuscar")->isEnabled());
    QVERIFY(terminou.wait(30000));
    QVERIFY(!widget<QWidget>(janela, "pnlBusca")->isVisible());
    QCOMPARE(m_ui.mensagens.last().tipo, QStringLiteral("ERRO"));
    QVERIFY(!m_ui.mensagens.last().detalhes.isEmpty());
    // A failed look-up keeps what the user typed and fills in nothing of its own.
    QCOMPARE(janela.QEmp()->valor("RAZAO_EMP").toString(), QStringLiteral("DIGITADA"));
    QVERIFY(janela.QEmp()->valor("END_EMP").isNull());
}

void TstCadEmp::buscaCNPJPreencheOsCampos()
{
    // One loopback server plays both public services, as they answer.
    ServidorTeste servidor(m_temp.path(), QString());
    QVERIFY2(servidor.erro().isEmpty(), qPrintable(servidor.erro()));
    RespostaConfigurada empresa;
    empresa.corpo = R"({"status":"OK","nome":"TRANSPORTES ALFA LTDA","logradouro":"AVENIDA PAULISTA",
        "numero":"1000","cep":"01.310-100","fantasia":"ALFA","bairro":"BELA VISTA"})";
    // The paths carry digits only. The second look-up uses the CEP from the first answer, so
    // 01.310-100 must have been reduced to 01310100 to match the other path.
    servidor.configurarCaminho("/v1/cnpj/11222333000181", empresa);
    RespostaConfigurada cep;
    cep.corpo = R"({"cep":"01310-100","ibge":"3550308","uf":"SP"})";
    servidor.configurarCaminho("/ws/01310100/json", cep);
    TDM& dm = m_banco->dm();
    dm.GravaIni(TDM::ArquivoIni, "ConsultasWeb", servidor.url(QString()), "CNPJ");
    dm.GravaIni(TDM::ArquivoIni, "ConsultasWeb", servidor.url(QString()), "CEP");
    // The loopback server's certificate comes from a test authority, which has to be named for the
    // TLS check to succeed.
    dm.GravaIni(TDM::ArquivoIni, "ConsultasWeb", servidor.caServidor(), "ArquivoCA");

    TfrmCadEmp janela(dm, 0);
    janela.show();
    digita(janela, "edtCNPJ", "11222333000181");
    QSignalSpy terminou(&janela, &TfrmCadEmp::buscaTerminada);
    clica(janela, "btnBuscar");
    QVERIFY(terminou.wait(30000));
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(ultimaMensagem()));
    QCOMPARE(widget<QLineEdit>(janela, "edtRazao")->text(), QStringLiteral("TRANSPORTES ALFA LTDA"));
    QCOMPARE(widget<QLineEdit>(janela, "edtEndereco")->text(), QStringLiteral("AVENIDA PAULISTA"));
    QCOMPARE(widget<QLineEdit>(janela, "edtBairro")->text(), QStringLiteral("BELA VISTA"));
    QCOMPARE(janela.QEmp()->valor("NUMERO_EMP").toString(), QStringLiteral("1000"));
    QCOMPARE(janela.QEmp()->valor("FANTASIA_EMP").toString(), QStringLiteral("ALFA"));
    // The service writes the CEP as 01.310-100; the dataset holds it in the program's own form.
    QCOMPARE(janela.QEmp()->valor("CEP_EMP").toString(), QStringLiteral("01310-100"));
    QCOMPARE(janela.QEmp()->valor("CODIGO_MUNICIPIO").toString(), QStringLiteral("3550308"));
    // Neither answer contains the name of the city. It is found through the code 3550308 that came
    // with the CEP.
    QCOMPARE(janela.QEmp()->valor("CID_EMP").toString(), QStringLiteral("São Paulo"));
    QCOMPARE(janela.QEmp()->valor("EST_EMP").toString(), QStringLiteral("SP"));
    QCOMPARE(widget<QComboBox>(janela, "cbCidade")->currentData().toString(), QStringLiteral("3550308"));
    // One request to each service, with no repeats.
    QCOMPARE(servidor.recebidas().size(), 2);
}

QTEST_MAIN(TstCadEmp)
#include "tst_cademp.moc"
