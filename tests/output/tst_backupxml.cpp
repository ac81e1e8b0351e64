// The "Backup XML" window driven on a real database: the demo company's
// stored CT-e and MDF-e XML and PDF files lie in the folders the engines
// file them into, beside files of other months and of CT-e OS; the zip files
// are read back with unzip. Also the checks, a month without files, a
// failed write, and the e-mail window filled with the month's archives.

#include "tests/support/bancoteste.h"

#include "output/frmbackupxml.h"
#include "output/ligabackupxml.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "dataui/camposTexto.h"
#include "engine/cte/cteengine.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/print/dacteprinter.h"
#include "engine/print/damdfeprinter.h"
#include "output/frmsendemail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString Titulo = QStringLiteral("Backup XML");
const QString SemArquivos = QStringLiteral("Backup não gerado. XMLs não foram encontrados ou não existe.");

// An access key of the demo company: state 35, year and month `aamm`, model.
QString chave(const QString& aamm, int modelo, int numero)
{
    return QStringLiteral("35") + aamm + QStringLiteral("11222333000181") + QString::number(modelo) +
           QStringLiteral("001") + QString::number(numero).rightJustified(9, u'0') + QStringLiteral("1") +
           QString::number(numero).rightJustified(8, u'0') + QStringLiteral("7");
}

void grava(const QString& pasta, const QString& nome, const QByteArray& conteudo = {})
{
    QVERIFY(QDir().mkpath(pasta));
    QFile f(QDir(pasta).filePath(nome));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo.isEmpty() ? nome.toUtf8() + QByteArray(2000, 'x') : conteudo);
}

// The entry names of a zip file as unzip lists them, sorted; "" when unzip fails.
QStringList entradas(const QString& zip)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {QStringLiteral("unzip falhou: ") + QString::fromUtf8(p.readAllStandardError())};
    QStringList nomes = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    nomes.sort();
    return nomes;
}

QString saidaUnzip(const QStringList& argumentos)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), argumentos);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstBackupXML : public QObject
{
    Q_OBJECT

    std::unique_ptr<BancoTeste> m_banco;
    QTemporaryDir m_base;
    InterfaceGravada m_ui;
    std::unique_ptr<TfrmBackupXML> m_janela;

    // Files of March 2025 that belong in the archives, by bare name.
    QStringList m_xmlCTe, m_xmlMDFe, m_pdfCTe, m_pdfMDFe;
    QString m_pastaXMLMDFeMarco;

    TDM& dm() { return m_banco->dm(); }
    QString destino() const { return QDir::fromNativeSeparators(m_janela->edtCaminho->text()); }
    QString zipXML() const { return QDir(destino()).filePath(QStringLiteral("202503_XML.zip")); }
    QString zipPDF() const { return QDir(destino()).filePath(QStringLiteral("202503_PDF.zip")); }
    QStringList textos() const
    {
        QStringList r;
        for (const auto& m : m_ui.mensagens)
            r << m.texto;
        return r;
    }

    void escolhe(const QString& mes, const QString& ano, bool cte = true, bool mdfe = true, bool xml = true,
                 bool pdf = true)
    {
        m_janela->cmbMes->setCurrentText(mes);
        m_janela->cmbAno->setCurrentText(ano);
        m_janela->chkCTe->setChecked(cte);
        m_janela->chkMDFe->setChecked(mdfe);
        m_janela->chkXML->setChecked(xml);
        m_janela->chkPDF->setChecked(pdf);
    }

    // Runs `acao` on the e-mail window once it opens, then closes it; the
    // watch ends when `parar` is set after the click returned.
    struct Espera
    {
        bool aberto = false;
        bool parar = false;
        int tentativas = 0;
    };
    std::shared_ptr<Espera> noEmail(const std::function<void(TfrmSendEmail&)>& acao)
    {
        auto espera = std::make_shared<Espera>();
        auto procura = std::make_shared<std::function<void()>>();
        *procura = [espera, acao, procura] {
            if (espera->parar)
                return;
            if (auto* janela = qobject_cast<TfrmSendEmail*>(QApplication::activeModalWidget())) {
                espera->aberto = true;
                acao(*janela);
                janela->reject();
            } else if (++espera->tentativas < 500) {
                QTimer::singleShot(20, *procura);
            }
        };
        QTimer::singleShot(0, *procura);
        return espera;
    }
    bool clicaEmail(const std::function<void(TfrmSendEmail&)>& acao)
    {
        const auto espera = noEmail(acao);
        m_janela->btnEmail->click();
        espera->parar = true;
        return espera->aberto;
    }

private slots:
    void initTestCase()
    {
        m_banco = std::make_unique<BancoTeste>(true);
        DM = &dm();
        defineInterfaceUsuario(&m_ui);
        iEmp = 1;
        iCodUsu = 1;
        sCNPJEmpresa = QStringLiteral("11.222.333/0001-81");
        m_banco->executa(QStringLiteral("update PARAMETROS_CTE set PASTA_BASE = '%1' where COD_EMP = 1")
                             .arg(m_base.path()));
        m_banco->executa(QStringLiteral("update EMPRESA set CNPJ_EMP = '11222333000181', "
                                        "RAZAO_EMP = 'EMPRESA TESTE LTDA' where COD_EMP = 1"));
        dm().CarregaParametros(false);
        QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(textos().join(u'\n')));

        // The folders as the engines and printers name them for each month.
        const QDate marco(2025, 3, 10), abril(2025, 4, 2);
        auto& arqCTe = dm().CTe().Configuracoes().Arquivos();
        auto& arqMDFe = dm().MDFe().Configuracoes().Arquivos();
        const QString cteMarco = arqCTe.GetPathCTe({}, {}, 57, marco);
        const QString cteAbril = arqCTe.GetPathCTe({}, {}, 57, abril);
        const QString cteOSMarco = arqCTe.GetPathCTe({}, {}, 67, marco);
        m_pastaXMLMDFeMarco = arqMDFe.GetPathMDFe(sCNPJEmpresa, {}, marco);
        const QString mdfeAbril = arqMDFe.GetPathMDFe(sCNPJEmpresa, {}, abril);
        const QString pdfCTe = dm().DACQR().PathPDF();
        const QString pdfMDFe = dm().MDFeDAMDFE().PathPDF();
        QVERIFY(cteMarco.contains(QStringLiteral("202503")) && m_pastaXMLMDFeMarco.endsWith(QStringLiteral("202503")));

        // March 2025, wanted.
        for (int n : {1, 2}) {
            const QString x = chave(QStringLiteral("2503"), 57, n) + QStringLiteral("-cte.xml");
            grava(cteMarco, x);
            m_xmlCTe << x;
        }
        const QString eventoCTe = chave(QStringLiteral("2503"), 57, 1) + QStringLiteral("-procEventoCTe.xml");
        // Sub-folders of the month's folder are walked too.
        grava(cteMarco + QStringLiteral("/Eventos"), eventoCTe);
        m_xmlCTe << eventoCTe;
        const QString xmlMDFe = chave(QStringLiteral("2503"), 58, 3) + QStringLiteral("-mdfe.xml");
        grava(m_pastaXMLMDFeMarco, xmlMDFe);
        m_xmlMDFe << xmlMDFe;
        // The DACTE is kept in the PDF folder and copied to its month folder.
        const QString dacte = chave(QStringLiteral("2503"), 57, 1) + QStringLiteral("-cte.pdf");
        grava(pdfCTe, dacte);
        grava(dm().GetPathPDF(57, marco), dacte);
        m_pdfCTe << dacte;
        const QString damdfe = chave(QStringLiteral("2503"), 58, 3) + QStringLiteral("-mdfe.pdf");
        grava(pdfMDFe, damdfe);
        m_pdfMDFe << damdfe;

        // Not wanted: other months, a March file in April's folder, CT-e OS.
        grava(cteMarco, chave(QStringLiteral("2502"), 57, 4) + QStringLiteral("-cte.xml"));
        grava(cteAbril, chave(QStringLiteral("2503"), 57, 5) + QStringLiteral("-cte.xml"));
        grava(cteOSMarco, chave(QStringLiteral("2503"), 67, 6) + QStringLiteral("-cte.xml"));
        grava(mdfeAbril, chave(QStringLiteral("2504"), 58, 7) + QStringLiteral("-mdfe.xml"));
        grava(pdfCTe, chave(QStringLiteral("2502"), 57, 4) + QStringLiteral("-cte.pdf"));
        grava(pdfMDFe, chave(QStringLiteral("2403"), 58, 8) + QStringLiteral("-mdfe.pdf"));
    }

    void init()
    {
        m_ui = InterfaceGravada();
        m_janela = std::make_unique<TfrmBackupXML>(dm());
        m_janela->show();
    }

    void cleanup() { m_janela.reset(); }

    void janelaInicial()
    {
        QCOMPARE(m_janela->windowTitle(), Titulo);
        QVERIFY(m_janela->edtCaminho->isReadOnly());
        QCOMPARE(destino(), QDir(dm().pastaExecutavel()).filePath(QStringLiteral("FISCAIS/XML/")));
        QVERIFY(QFileInfo(destino()).isDir());
        QCOMPARE(m_janela->cmbMes->currentIndex(), QDate::currentDate().month() - 1);
        QCOMPARE(m_janela->cmbMes->itemText(2), QString("MARCO"));
        QCOMPARE(m_janela->cmbAno->itemText(0), QString("2015"));
        QCOMPARE(m_janela->cmbAno->itemText(m_janela->cmbAno->count() - 1), QString("2500"));
        QCOMPARE(m_janela->cmbAno->currentText(), QString::number(QDate::currentDate().year()));
        for (QCheckBox* c : {m_janela->chkCTe, m_janela->chkMDFe, m_janela->chkXML, m_janela->chkPDF})
            QVERIFY(c->isChecked());
    }

    // The month's files, each once under its bare name, and nothing else.
    void mesCompleto()
    {
        // Files the user keeps in the folder are neither packed nor deleted.
        grava(destino(), QStringLiteral("notas do contador.txt"), "guardar");
        grava(destino(), QStringLiteral("202502_XML.zip"), "mes anterior");
        escolhe(QStringLiteral("MARCO"), QStringLiteral("2025"));
        m_janela->btnGerar->click();

        QCOMPARE(textos(), QStringList{"Backup Concluído!"});
        QCOMPARE(m_ui.mensagens[0].tipo, QString("INFO"));
        QCOMPARE(m_ui.mensagens[0].titulo, Titulo);
        QVERIFY(m_ui.linhasStatus.contains(QStringLiteral("Aguarde... Gerando Backup.")));
        QVERIFY(!m_ui.statusAberto);

        QStringList xml = m_xmlCTe + m_xmlMDFe, pdf = m_pdfCTe + m_pdfMDFe;
        xml.sort();
        pdf.sort();
        QCOMPARE(entradas(zipXML()), xml);
        QCOMPARE(entradas(zipPDF()), pdf);
        // Deflated, intact, and the bytes of the stored file.
        const QString lista = saidaUnzip({QStringLiteral("-Zl"), zipXML()});
        QVERIFY2(lista.count(QRegularExpression(QStringLiteral(" def[NXFS] "))) == xml.size(), qPrintable(lista));
        QVERIFY(saidaUnzip({QStringLiteral("-t"), zipPDF()}).contains(QStringLiteral("No errors detected")));
        QFile original(QDir(m_pastaXMLMDFeMarco).filePath(m_xmlMDFe[0]));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(saidaUnzip({QStringLiteral("-p"), zipXML(), m_xmlMDFe[0]}).toUtf8(), original.readAll());

        QCOMPARE(lerArquivo(QDir(destino()).filePath(QStringLiteral("notas do contador.txt"))), QString("guardar"));
        QCOMPARE(lerArquivo(QDir(destino()).filePath(QStringLiteral("202502_XML.zip"))), QString("mes anterior"));
        // No temporary file of the durable writer stays behind.
        QCOMPARE(QDir(destino()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    }

    // Each run leaves exactly the archives of its choice, replacing those of
    // the run before for the same month.
    void escolhaDeTipos_data()
    {
        QTest::addColumn<bool>("cte");
        QTest::addColumn<bool>("mdfe");
        QTest::addColumn<bool>("xml");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<QString>("esperadoXML"); // group of expected entries, "" no archive
        QTest::addColumn<QString>("esperadoPDF");
        QTest::newRow("MDF-e, só PDF") << false << true << false << true << "" << "pdfMDFe";
        QTest::newRow("CT-e, só XML") << true << false << true << false << "xmlCTe" << "";
        QTest::newRow("MDF-e, XML e PDF") << false << true << true << true << "xmlMDFe" << "pdfMDFe";
        QTest::newRow("CT-e, só PDF") << true << false << false << true << "" << "pdfCTe";
    }

    void escolhaDeTipos()
    {
        QFETCH(bool, cte);
        QFETCH(bool, mdfe);
        QFETCH(bool, xml);
        QFETCH(bool, pdf);
        QFETCH(QString, esperadoXML);
        QFETCH(QString, esperadoPDF);
        const QMap<QString, QStringList> grupos{{"xmlCTe", m_xmlCTe},
                                                {"xmlMDFe", m_xmlMDFe},
                                                {"pdfCTe", m_pdfCTe},
                                                {"pdfMDFe", m_pdfMDFe}};
        escolhe(QStringLiteral("MARCO"), QStringLiteral("2025"), cte, mdfe, xml, pdf);
        m_janela->btnGerar->click();
        QCOMPARE(textos(), QStringList{"Backup Concluído!"});
        for (const auto& [zip, grupo] : {std::pair{zipXML(), esperadoXML}, std::pair{zipPDF(), esperadoPDF}}) {
            QCOMPARE(QFileInfo::exists(zip), !grupo.isEmpty());
            if (!grupo.isEmpty()) {
                QStringList nomes = grupos[grupo];
                nomes.sort();
                QCOMPARE(entradas(zip), nomes);
            }
        }
    }

    void mesSemArquivos()
    {
        const QStringList antes = QDir(destino()).entryList(QDir::Files | QDir::Hidden);
        escolhe(QStringLiteral("JANEIRO"), QStringLiteral("2020"));
        m_janela->btnGerar->click();
        QCOMPARE(textos(), QStringList{SemArquivos});
        QCOMPARE(m_ui.mensagens[0].tipo, QString("INFO"));
        QVERIFY(!QFileInfo::exists(QDir(destino()).filePath(QStringLiteral("202001_XML.zip"))));
        QVERIFY(!QFileInfo::exists(QDir(destino()).filePath(QStringLiteral("202001_PDF.zip"))));
        QCOMPARE(QDir(destino()).entryList(QDir::Files | QDir::Hidden), antes);
    }

    void checagens_data()
    {
        QTest::addColumn<bool>("tipoXML");
        QTest::addColumn<bool>("tipoArquivo");
        QTest::addColumn<bool>("pasta");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("sem CTe nem MDFe") << false << true << true << "Nenhum tipo de XML selecionado!";
        QTest::newRow("sem XML nem PDF") << true << false << true << "É necessário selecionar um tipo de arquivo!";
        QTest::newRow("sem pasta") << true << true << false << "Selecione um caminho para salvar o arquivo!";
    }

    void checagens()
    {
        QFETCH(bool, tipoXML);
        QFETCH(bool, tipoArquivo);
        QFETCH(bool, pasta);
        QFETCH(QString, mensagem);
        escolhe(QStringLiteral("ABRIL"), QStringLiteral("2025"), tipoXML, tipoXML, tipoArquivo, tipoArquivo);
        if (!pasta)
            m_janela->edtCaminho->clear();
        for (QPushButton* botao : {m_janela->btnGerar, m_janela->btnEmail}) {
            m_ui = InterfaceGravada();
            botao->click();
            QCOMPARE(textos(), QStringList{mensagem});
            QCOMPARE(m_ui.mensagens[0].tipo, QString("ERRO"));
            QCOMPARE(m_ui.mensagens[0].titulo, Titulo);
        }
        QVERIFY(!QFileInfo::exists(QDir(m_janela->pastaPadrao()).filePath(QStringLiteral("202504_XML.zip"))));
    }

    // A folder inside the PDF tree: the XML archive written there first
    // carries the month where a key does and must not be packed as a PDF.
    void pastaDentroDaOrigem()
    {
        m_janela->edtCaminho->setText(QDir::toNativeSeparators(dm().MDFeDAMDFE().PathPDF()));
        escolhe(QStringLiteral("MARCO"), QStringLiteral("2025"), false, true, true, true);
        for (int vez = 0; vez < 2; ++vez)
            m_janela->btnGerar->click();
        QCOMPARE(entradas(zipPDF()), m_pdfMDFe);
        QVERIFY(QFile::remove(zipXML()) && QFile::remove(zipPDF()));
    }

    void falhaAoGravar()
    {
        // A folder that cannot exist: its parent is a file.
        grava(m_base.path(), QStringLiteral("arquivo"), "x");
        m_janela->edtCaminho->setText(QDir(m_base.path()).filePath(QStringLiteral("arquivo/destino")));
        escolhe(QStringLiteral("MARCO"), QStringLiteral("2025"));
        m_janela->btnGerar->click();
        QCOMPARE(m_ui.mensagens.size(), 1);
        QCOMPARE(m_ui.mensagens[0].tipo, QString("ERRO"));
        QVERIFY(m_ui.mensagens[0].texto.startsWith(QStringLiteral("Backup não gerado")));
        QVERIFY2(m_ui.mensagens[0].detalhes.contains(QStringLiteral("202503_XML.zip")),
                 qPrintable(m_ui.mensagens[0].detalhes));
        QVERIFY(!m_ui.statusAberto);
        QVERIFY(m_janela->isEnabled());
    }

    // The e-mail window gets the month's archives only, the remembered
    // recipient, subject and message; after "Gerar Backup" nothing is
    // generated again, and the recipient typed is remembered.
    void enviarEmail()
    {
        escolhe(QStringLiteral("MARCO"), QStringLiteral("2025"));
        m_janela->btnGerar->click();
        m_ui = InterfaceGravada();
        dm().GravaIni(TDM::ArquivoIni, TfrmSendEmail::SecaoIni, QStringLiteral("contador@escritorio.test"),
                      TfrmSendEmail::ChaveIni);
        // A file of the month stored since: not in the archive sent.
        const QString novo = chave(QStringLiteral("2503"), 58, 9) + QStringLiteral("-mdfe.xml");
        grava(m_pastaXMLMDFeMarco, novo);

        QString para, assunto, mensagem;
        QStringList anexos;
        int tag = 0;
        const bool aberto = clicaEmail([&](TfrmSendEmail& e) {
            para = e.edtPara->text();
            assunto = e.edtAssunto->text();
            mensagem = e.memMensagem->toPlainText();
            anexos = e.anexosEscolhidos();
            tag = e.tag;
            e.edtPara->setText(QStringLiteral("outro@escritorio.test"));
        });
        QFile::remove(QDir(m_pastaXMLMDFeMarco).filePath(novo));

        QVERIFY(aberto);
        QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(textos().join(u'\n')));
        QCOMPARE(tag, 1);
        QCOMPARE(para, QString("contador@escritorio.test"));
        QCOMPARE(assunto, QString("Envio de XML - EMPRESA TESTE LTDA"));
        QCOMPARE(mensagem, QString("Segue em anexo o backup do XML referente ao mes de MARCO/2025. "
                                   "Empresa: EMPRESA TESTE LTDA CNPJ: 11222333000181"));
        QCOMPARE(anexos, (QStringList{zipXML(), zipPDF()}));
        QVERIFY(!entradas(zipXML()).contains(novo));
        QCOMPARE(dm().LeIni(TDM::ArquivoIni, TfrmSendEmail::SecaoIni, TfrmSendEmail::ChaveIni),
                 QString("outro@escritorio.test"));
    }

    // Without the month's archives "Enviar Email" generates them first,
    // without the notice of "Gerar Backup"; a month without files opens nothing.
    void enviarEmailGeraAntes()
    {
        QFile::remove(zipXML());
        QFile::remove(zipPDF());
        escolhe(QStringLiteral("MARCO"), QStringLiteral("2025"), false, true, true, false);
        QStringList anexos;
        QVERIFY(clicaEmail([&](TfrmSendEmail& e) { anexos = e.anexosEscolhidos(); }));
        QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(textos().join(u'\n')));
        QCOMPARE(anexos, QStringList{zipXML()});
        QCOMPARE(entradas(zipXML()), m_xmlMDFe);

        escolhe(QStringLiteral("JANEIRO"), QStringLiteral("2020"));
        QVERIFY(!clicaEmail([](TfrmSendEmail&) {}));
        QCOMPARE(textos(), QStringList{SemArquivos});
    }

    void entradaDoMenu()
    {
        ligaBackupXML(dm());
        m_janela.reset();
        QString titulo;
        QTimer::singleShot(0, [&titulo] {
            if (auto* janela = qobject_cast<TfrmBackupXML*>(QApplication::activeModalWidget())) {
                titulo = janela->windowTitle();
                janela->reject();
            }
        });
        QTimer::singleShot(10000, [] { // never left waiting on a modal window
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        Janelas().BackupXML();
        QCOMPARE(titulo, Titulo);
    }
};

QTEST_MAIN(TstBackupXML)
#include "tst_backupxml.moc"
