// E-mail on a real database and a real SMTP server on loopback: the sending
// window with its attachments and PDF choice, security types, failures and
// their messages, the settings window's presets, saving and test send.

#include "tests/output/servidorsmtpteste.h"
#include "tests/support/bancoteste.h"
#include "data/dataset.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "dataui/camposTexto.h"
#include "output/envioemail.h"
#include "output/frmconfigemail.h"
#include "output/frmsendemail.h"
#include "output/ligaemail.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QtTest>

namespace {

const QString Destinatario = QStringLiteral("cliente@embarcador.test");
const QString Mensagem = QStringLiteral("Segue o <b>MDF-e</b> autorizado. Atenção ao prazo.");

// A port nobody listens on: taken from the system, then released.
int portaFechada()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

class TstEmail : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void envioComAnexos_data();
    void envioComAnexos();
    void seguranca_data();
    void seguranca();
    void falhas_data();
    void falhas();
    void presets_data();
    void presets();
    void fecharSemSalvarDescarta();
    void testeDeEnvio();
    void destinatarioLembrado();
    void entradaDoMenu();

private:
    // The company's settings as the settings window would have saved them.
    void configura(int porta, int tipo, const QString& senha = ServidorSmtpTeste::Senha);
    QString arquivo(const QString& nome, const QByteArray& conteudo);
    // The test server's certificate as the local INI's trusted file for mail.
    void confia(const QString& certificado)
    {
        m_banco->dm().GravaIni(TDM::ArquivoIni, QStringLiteral("Email"), certificado, QStringLiteral("ArquivoCA"));
    }
    // Waits (bounded) for the result box of a send.
    bool esperaResultado(int limiteMs = 45000);
    // The password in no message, status line or received message.
    void confereSemSenha(const ServidorSmtpTeste& servidor);

    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<ServidorSmtpTeste> m_smtp;
    InterfaceGravada m_ui;
    QTemporaryDir m_arquivos;
    QString m_xml, m_pdf;
    QByteArray m_conteudoPdf;
};

void TstEmail::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>(true);
    DM = &m_banco->dm();
    defineInterfaceUsuario(&m_ui);
    iEmp = 1;
    iCodUsu = 1;
    m_smtp = std::make_unique<ServidorSmtpTeste>();
    QVERIFY2(m_smtp->porta > 0, "the loopback SMTP server did not start");
    m_xml = arquivo(QStringLiteral("35270112345678000190580010000001231000001234-mdfe.xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc><infMDFe>São Paulo</infMDFe></mdfeProc>");
    m_conteudoPdf = QByteArray("%PDF-1.4\n") + QByteArray("\x00\xff\r\n\x80 binario", 13) + QByteArray(5000, 'x');
    m_pdf = arquivo(QStringLiteral("DAMDFE 123 São Paulo.pdf"), m_conteudoPdf);
}

void TstEmail::init()
{
    m_ui = InterfaceGravada();
    confia(m_smtp->certificado());
    configura(m_smtp->porta, 2);
}

void TstEmail::configura(int porta, int tipo, const QString& senha)
{
    m_banco->executa(QStringLiteral("update PARAMETROS set SMTP_HOST = '127.0.0.1', SMTP_PORTA = %1, SMTP_TIPO = %2, "
                                    "SMTP_AUT = 1, SMTP_EMAIL = '%3', SMTP_NOME = 'Transportes Ribeirão Ltda', "
                                    "SMTP_USUARIO = '%3', SMTP_SENHA = '%4', SMTP_ASSUNTO = 'Documentos do "
                                    "transporte nº 123', SMTP_MEN = '%5' where COD_EMP = 1")
                         .arg(porta)
                         .arg(tipo)
                         .arg(ServidorSmtpTeste::Usuario, senha, Mensagem));
}

QString TstEmail::arquivo(const QString& nome, const QByteArray& conteudo)
{
    const QString caminho = QDir(m_arquivos.path()).filePath(nome);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        qFatal("cannot write the test file");
    return caminho;
}

bool TstEmail::esperaResultado(int limiteMs)
{
    QElapsedTimer relogio;
    relogio.start();
    while (m_ui.mensagens.isEmpty() && relogio.elapsed() < limiteMs)
        QTest::qWait(20);
    return !m_ui.mensagens.isEmpty();
}

void TstEmail::confereSemSenha(const ServidorSmtpTeste& servidor)
{
    const QString senha = ServidorSmtpTeste::Senha;
    for (const auto& m : m_ui.mensagens)
        QVERIFY(!(m.texto + m.titulo + m.detalhes).contains(senha));
    QVERIFY(!m_ui.linhasStatus.join(u'\n').contains(senha));
    const QByteArray plain = QByteArray('\0' + ServidorSmtpTeste::Usuario.toUtf8() + '\0' + senha.toUtf8());
    for (const QByteArray& bruta : servidor.brutas()) {
        QVERIFY(!bruta.contains(senha.toUtf8()));
        QVERIFY(!bruta.contains(plain.toBase64()));
    }
}

void TstEmail::envioComAnexos_data()
{
    QTest::addColumn<bool>("enviarPdf");
    QTest::newRow("Sim: XML e PDF") << true;
    QTest::newRow("Não: só o XML") << false;
}

void TstEmail::envioComAnexos()
{
    QFETCH(bool, enviarPdf);
    const qsizetype antes = m_smtp->mensagens().size();
    TfrmSendEmail janela(m_banco->dm());
    QVERIFY(janela.preenche(QStringLiteral("Cliente@Embarcador.TEST"), {m_xml, m_pdf}));
    janela.show();
    QCOMPARE(janela.windowTitle(), QString("Envio de Email"));
    QCOMPARE(janela.edtPara->text(), Destinatario);
    QCOMPARE(janela.edtAssunto->text(), QString("Documentos do transporte nº 123"));
    QCOMPARE(janela.memMensagem->toPlainText(), Mensagem);
    QCOMPARE(janela.lstAnexos->count(), 2);
    QVERIFY(janela.rbPdfSim->isChecked());
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    if (!enviarPdf)
        QTest::mouseClick(janela.rbPdfNao, Qt::LeftButton, {}, QPoint(6, janela.rbPdfNao->height() / 2));
    QCOMPARE(janela.anexosEscolhidos().size(), enviarPdf ? 2 : 1);
    janela.edtAssunto->setText(QStringLiteral("MDF-e nº 123 – Ribeirão"));

    QTest::mouseClick(janela.btnEnviar, Qt::LeftButton);
    QVERIFY(janela.isVisible()); // the window stays open while it sends
    QVERIFY(esperaResultado());
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QString("Mensagem enviada com sucesso!"));
    QCOMPARE(m_ui.mensagens[0].tipo, QString("INFO"));
    QCOMPARE(m_ui.linhasStatus, QStringList({"Enviando e-mail...", "SMTP - Login...", "Enviando..."}));
    QVERIFY(!m_ui.statusAberto);

    const QList<QJsonObject> recebidas = m_smtp->mensagens();
    QCOMPARE(recebidas.size(), antes + 1);
    const QJsonObject m = recebidas.last();
    const QByteArray bruta = m_smtp->brutas().last().toLower();
    for (const char* cabecalho : {"\r\ndate: ", "\r\nmessage-id: <", "\r\nmime-version: 1.0", "\r\nto: "})
        QVERIFY2(bruta.contains(cabecalho), cabecalho);
    QCOMPARE(m["de"].toString(), ServidorSmtpTeste::Usuario);
    QCOMPARE(m["para"].toArray().size(), 1);
    QCOMPARE(m["para"][0].toString(), Destinatario);
    QCOMPARE(m["assunto"].toString(), QString("MDF-e nº 123 – Ribeirão"));
    QVERIFY(m["cabecalhoDe"].toString().contains("Transportes Ribeirão Ltda"));
    const QJsonArray corpos = m["corpos"].toArray();
    QCOMPARE(corpos.size(), 1);
    QCOMPARE(corpos[0]["tipo"].toString(), QString("text/html"));
    QVERIFY(corpos[0]["texto"].toString().replace("\r\n", "\n").contains(
        TEnviaEmail::ModeloHtml().replace("%s", Mensagem).replace("\r\n", "\n")));

    const QJsonArray anexos = m["anexos"].toArray();
    QCOMPARE(anexos.size(), enviarPdf ? 2 : 1);
    QCOMPARE(anexos[0]["nome"].toString(), QFileInfo(m_xml).fileName());
    QCOMPARE(anexos[0]["tipo"].toString(), QString("application/xml"));
    QFile xml(m_xml);
    QVERIFY(xml.open(QIODevice::ReadOnly));
    QCOMPARE(QByteArray::fromBase64(anexos[0]["conteudo"].toString().toLatin1()), xml.readAll());
    if (enviarPdf) {
        QCOMPARE(anexos[1]["nome"].toString(), QString("DAMDFE 123 São Paulo.pdf"));
        QCOMPARE(anexos[1]["tipo"].toString(), QString("application/pdf"));
        QCOMPARE(QByteArray::fromBase64(anexos[1]["conteudo"].toString().toLatin1()), m_conteudoPdf);
    }
    confereSemSenha(*m_smtp);
}

void TstEmail::seguranca_data()
{
    QTest::addColumn<int>("tipo");
    QTest::newRow("SSL") << 1;
    QTest::newRow("SSL+TLS") << 3;
}

// TLS from the first byte (smtps), the usual form on port 465.
void TstEmail::seguranca()
{
    QFETCH(int, tipo);
    ServidorSmtpTeste smtps(true);
    QVERIFY(smtps.porta > 0);
    confia(smtps.certificado());
    configura(smtps.porta, tipo);
    TfrmSendEmail janela(m_banco->dm());
    QVERIFY(janela.preenche(Destinatario, {m_xml}));
    QTest::mouseClick(janela.btnEnviar, Qt::LeftButton);
    QVERIFY(esperaResultado());
    QCOMPARE(m_ui.mensagens[0].texto, QString("Mensagem enviada com sucesso!"));
    QCOMPARE(smtps.mensagens().size(), 1);
    QCOMPARE(smtps.mensagens()[0]["anexos"].toArray().size(), 1);
    confereSemSenha(smtps);
}

void TstEmail::falhas_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("detalhe");
    QTest::newRow("senha errada") << "senha" << "recusou o login";
    QTest::newRow("servidor fora do ar") << "porta" << "Não foi possível conectar";
    QTest::newRow("sem segurança num servidor que exige TLS") << "tipo0" << "não aceitou a mensagem";
    QTest::newRow("certificado não confiável") << "certificado" << "certificado do servidor SMTP";
    QTest::newRow("anexo que não existe") << "anexo" << "sumiu.pdf";
    QTest::newRow("arquivo de certificados que não existe") << "ca" << "ArquivoCA";
}

void TstEmail::falhas()
{
    QFETCH(QString, caso);
    QFETCH(QString, detalhe);
    const qsizetype antes = m_smtp->mensagens().size();
    if (caso == u"senha")
        configura(m_smtp->porta, 2, QStringLiteral("outra-senha"));
    if (caso == u"porta")
        configura(portaFechada(), 2);
    if (caso == u"tipo0")
        configura(m_smtp->porta, 0);
    if (caso == u"certificado")
        confia({});
    if (caso == u"ca")
        confia(QDir(m_arquivos.path()).filePath("nao-existe.pem"));
    QStringList anexos = {m_xml};
    if (caso == u"anexo")
        anexos << QDir(m_arquivos.path()).filePath("sumiu.pdf");

    TfrmSendEmail janela(m_banco->dm());
    QVERIFY(janela.preenche(Destinatario, anexos));
    QTest::mouseClick(janela.btnEnviar, Qt::LeftButton);
    QVERIFY(esperaResultado()); // bounded: a failure never leaves the send hanging
    QCOMPARE(m_ui.mensagens.size(), 1);
    const auto& erro = m_ui.mensagens[0];
    QCOMPARE(erro.texto, QString("Erro ao enviar e-mail"));
    QCOMPARE(erro.titulo, QString("Erro no envio de e-mail"));
    QCOMPARE(erro.tipo, QString("ERRO"));
    QVERIFY2(erro.detalhes.contains(detalhe, Qt::CaseInsensitive), qPrintable(erro.detalhes));
    QVERIFY(!m_ui.statusAberto);
    QCOMPARE(m_smtp->mensagens().size(), antes);
    if (caso == u"senha")
        QVERIFY(!erro.detalhes.contains("outra-senha"));
    confereSemSenha(*m_smtp);
}

void TstEmail::presets_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("aceitar");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("porta");
    QTest::addColumn<int>("tipo");
    QTest::newRow("Gmail") << "expedicao@gmail.com" << true << "smtp.gmail.com" << 465 << 1;
    QTest::newRow("Hotmail") << "expedicao@hotmail.com" << true << "smtp-mail.outlook.com" << 587 << 2;
    QTest::newRow("BOL") << "expedicao@bol.com.br" << true << "smtps.bol.com.br" << 587 << 2;
    QTest::newRow("Yahoo") << "Expedicao@Yahoo.com.br" << true << "smtp.mail.yahoo.com" << 465 << 1;
    QTest::newRow("outro domínio") << "expedicao@ribeirao.test" << true << "smtp.antigo.test" << 587 << 1;
    QTest::newRow("recusado") << "expedicao@gmail.com" << false << "smtp.antigo.test" << 2525 << 2;
}

void TstEmail::presets()
{
    QFETCH(QString, email);
    QFETCH(bool, aceitar);
    QFETCH(QString, host);
    QFETCH(int, porta);
    QFETCH(int, tipo);
    m_banco->executa("update PARAMETROS set SMTP_HOST = 'smtp.antigo.test', SMTP_PORTA = 2525, SMTP_TIPO = 2, "
                     "SMTP_AUT = 0 where COD_EMP = 1");
    TfrmConfigEmail janela(m_banco->dm());
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    QCOMPARE(janela.windowTitle(), QString("Configurações de Email SMTP"));
    QCOMPARE(janela.edtHost->text(), QString("smtp.antigo.test"));
    QCOMPARE(janela.cbTipo->currentText(), QString("TLS"));
    QCOMPARE(janela.edtSenha->echoMode(), QLineEdit::Password);

    m_ui.respostas = {aceitar};
    janela.edtEmail->setFocus();
    QTest::keyClick(janela.edtEmail, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(janela.edtEmail, email);
    QCOMPARE(janela.edtUsuario->text(), email); // follows the sender as it is typed
    QTest::keyClick(janela.edtEmail, Qt::Key_Tab);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QString("Carregar configuração padrão?"));
    QCOMPARE(m_ui.mensagens[0].tipo, QString("PERGUNTA"));
    QCOMPARE(janela.edtHost->text(), host);
    QCOMPARE(janela.edtPorta->text(), QString::number(porta));
    QCOMPARE(janela.cbTipo->currentData().toInt(), tipo);
    QCOMPARE(janela.cbAutenticacao->currentText(), QString(aceitar ? "Sim" : "Não"));

    QTest::mouseClick(janela.btnSalvar, Qt::LeftButton);
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QCOMPARE(m_banco->valor("select SMTP_HOST || '|' || SMTP_PORTA || '|' || SMTP_TIPO || '|' || SMTP_AUT || '|' || "
                            "SMTP_EMAIL || '|' || SMTP_USUARIO from PARAMETROS where COD_EMP = 1")
                 .toString(),
             QStringLiteral("%1|%2|%3|%4|%5|%5").arg(host).arg(porta).arg(tipo).arg(aceitar ? 1 : 0).arg(email));
}

void TstEmail::fecharSemSalvarDescarta()
{
    TfrmConfigEmail janela(m_banco->dm());
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    QTest::keyClicks(janela.edtHost, ".mudado");
    QTest::keyClicks(janela.edtSenha, "x");
    QVERIFY(janela.DSParametros->editando());
    QTest::keyClick(&janela, Qt::Key_Escape);
    QVERIFY(!janela.isVisible());
    QCOMPARE(m_banco->valor("select SMTP_HOST || '|' || SMTP_SENHA from PARAMETROS where COD_EMP = 1").toString(),
             "127.0.0.1|" + ServidorSmtpTeste::Senha);
}

void TstEmail::testeDeEnvio()
{
    // The database says another port: the test uses the fields as typed.
    configura(portaFechada(), 0);
    TfrmConfigEmail janela(m_banco->dm());
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    janela.edtPorta->setText(QString::number(m_smtp->porta));
    janela.cbTipo->setCurrentIndex(2);

    janela.edtEmailRetorno->setFocus();
    QCOMPARE(janela.edtEmailRetorno->palette().color(QPalette::Base), CampoMultilinha::CorFoco);
    QTest::keyClicks(janela.edtEmailRetorno, "retorno.embarcador.test");
    janela.edtHost->setFocus();
    QTest::mouseClick(janela.btnTestar, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QString("Email de retorno inválido"));
    QVERIFY(janela.edtEmailRetorno->hasFocus());

    m_ui = InterfaceGravada();
    const qsizetype antes = m_smtp->mensagens().size();
    janela.edtEmailRetorno->setText(QStringLiteral("retorno@embarcador.test"));
    QTest::mouseClick(janela.btnTestar, Qt::LeftButton);
    QVERIFY(esperaResultado());
    QCOMPARE(m_ui.mensagens[0].texto, QString("Mensagem enviada com sucesso!"));
    QTRY_VERIFY_WITH_TIMEOUT(janela.btnTestar->isEnabled(), 5000);
    const QList<QJsonObject> recebidas = m_smtp->mensagens();
    QCOMPARE(recebidas.size(), antes + 1);
    QCOMPARE(recebidas.last()["assunto"].toString(), QString("Teste de Conexao"));
    QCOMPARE(recebidas.last()["para"][0].toString(), QString("retorno@embarcador.test"));
    QCOMPARE(recebidas.last()["corpos"][0]["tipo"].toString(), QString("text/plain"));
    QCOMPARE(recebidas.last()["corpos"][0]["texto"].toString().trimmed(),
             QString("Mensagem de teste de conexao recebida com sucesso!"));
    confereSemSenha(*m_smtp);
}

void TstEmail::destinatarioLembrado()
{
    TfrmSendEmail janela(m_banco->dm());
    janela.tag = 1;
    QVERIFY(janela.preenche({}, {m_xml}));
    janela.show();
    QTest::keyClicks(janela.edtPara, "Compras@Cliente.TEST");
    QCOMPARE(janela.edtPara->text(), QString("compras@cliente.test"));
    janela.reject();
    QCOMPARE(m_banco->dm().LeIni(TDM::ArquivoIni, TfrmSendEmail::SecaoIni, TfrmSendEmail::ChaveIni),
             QString("compras@cliente.test"));

    TfrmSendEmail semTag(m_banco->dm());
    QVERIFY(semTag.preenche(QStringLiteral("outro@cliente.test"), {}));
    semTag.reject();
    QCOMPARE(m_banco->dm().LeIni(TDM::ArquivoIni, TfrmSendEmail::SecaoIni, TfrmSendEmail::ChaveIni),
             QString("compras@cliente.test"));
}

// The main window's "Configurações de email" opens the settings window modally.
void TstEmail::entradaDoMenu()
{
    ligaEmail(m_banco->dm());
    QString aberta;
    QTimer::singleShot(0, [&aberta] {
        if (auto* janela = qobject_cast<TfrmConfigEmail*>(QApplication::activeModalWidget())) {
            aberta = janela->windowTitle();
            janela->reject();
        }
    });
    QTimer::singleShot(10000, [] { // never left waiting on a modal window
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    Janelas().ConfiguracoesEmail();
    QCOMPARE(aberta, QString("Configurações de Email SMTP"));
}

QTEST_MAIN(TstEmail)
#include "tst_email.moc"
