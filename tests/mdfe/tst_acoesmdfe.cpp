// The action buttons of the MDF-e list driven on the real window and a real
// database against sefaz-sim: manifests are authorised by the send workflow
// first, then consulted, cancelled, closed (also from another program's XML
// file, from typed data and by F12), each event filed and the row updated;
// the pre-checks stop an action before anything is sent.

#include "tests/support/ambientesim.h"
#include "tests/mdfe/empresasim.h"
#include "tests/support/bancoteste.h"
#include "tests/support/pastasteste.h"

#include "common/arquivoduravel.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "engine/mdfe/eventomdfe.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/print/damdfeprinter.h"
#include "mdfe/acoesmdfe.h"
#include "mdfe/dmfuncoesmdfe.h"
#include "mdfe/frmcadmdfe.h"
#include "mdfe/frmencerrarporedicao.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The simulator, the database and the folder last for the whole run, while the window and the
// recorded messages are renewed for each test. m_ui takes the place of the message boxes: it
// records what would be shown and answers questions with yes unless `respostas` says otherwise.
// After each click the tests compare that record, the stored row and the event left in the engine.
class TstAcoesMDFe : public QObject
{
    Q_OBJECT

    AmbienteSim m_amb;
    // Empty until initTestCase creates it; dm() and coluna() dereference it without a check.
    std::unique_ptr<BancoTeste> m_banco;
    QTemporaryDir m_base;
    InterfaceGravada m_ui;
    QPointer<TfrmCadMDFe> m_janela;
    // Not reset between tests: earlier manifests stay in the shared database, so each new one
    // needs a code of its own.
    int m_proximoCodigo = 1;
    // Set by autorizado() and read by email(), which expects this path as the second attachment.
    QString m_ultimoPDF;

    TDM& dm() { return m_banco->dm(); }
    // Reads the stored row, not the window's list, so a check sees what the action really wrote.
    // `nome` goes into the SQL as a column name.
    QVariant coluna(int codigo, const QString& nome)
    {
        return m_banco->valor(QStringLiteral("select %1 from MDFE_NEW where CODIGO = %2").arg(nome).arg(codigo));
    }
    // Keeps the order and drops type, title and details, so comparing the whole list also checks
    // how many messages came and in which order.
    QStringList textos() const
    {
        QStringList r;
        for (const auto& m : m_ui.mensagens)
            r << m.texto;
        return r;
    }
    // Refers to the first entry of the engine's current event list, so it may be used only after
    // an action has built an event. Tests that expect none clear the list beforehand and check
    // isEmpty() instead.
    const TInfEventoMDFe& evento() { return dm().MDFe().EventoMDFe().Evento.Items(0).InfEvento; }
    const TRetInfEventoMDFe& retorno() { return dm().MDFe().EventoMDFe().Evento.Items(0).RetInfEvento; }

    // A stored manifest (one unloading place in Rio de Janeiro).
    int novoManifesto()
    {
        const int codigo = m_proximoCodigo++;
        auto& b = *m_banco;
        b.executa(QStringLiteral(
                      "insert into MDFE_NEW (CODIGO, COD_EMP, MODULO, MODELO, TP_EMI, DH_EMI, UF_INI, UF_FIM, "
                      "CARGA_VALOR, CARGA_UNID, CARGA_QUANT, TP_CARGA, DESCRICAO_PROD, EAN, NCM, CEP_CARREGAMENTO, "
                      "CEP_DESCARREGAMENTO, COD_VEIC, STATUS_GERAL) values (%1, 1, 1, 58, 1, "
                      "dateadd(-2 minute to current_timestamp), 'SP', 'RJ', 1500.10, 2, 12.5, '05', "
                      "'MERCADORIAS DIVERSAS', 'SEM GTIN', '84713012', '01001000', '20010000', 1, 0)")
                      .arg(codigo));
        // The only document, so its municipality is the single unloading place. Closing takes the
        // event's city and state from it: 3304557 and 33.
        b.executa(QStringLiteral("insert into MDFE_NEW_MANUAL_DOCS (COD_CTE, ORDEM, TIPO, CHAVE, MUNICIPIO, INI_IBGE, "
                                 "VALOR_NF, PESO_NF) values (%1, 1, 'NFE', "
                                 "'35250111222333000181550010000001231000000012', 3304557, 3550308, 100, 10)")
                      .arg(codigo));
        b.executa(QStringLiteral("insert into MDFE_CONDUTORES (CODIGO, COD_MDFE, NOME_COND, CPF_COND) "
                                 "values (%1, %1, 'JOAO DA SILVA', '11144477735')")
                      .arg(codigo));
        return codigo;
    }

    // Authorised by the send workflow, as "Enviar" leaves it.
    int autorizado()
    {
        const int codigo = novoManifesto();
        TDMFuncoesMDFe funcoes(dm());
        // Turns off the printing but not the PDF: email() still finds the file named by
        // arquivoPDF.
        funcoes.imprimir = false;
        // A QVERIFY cannot stand here, because it returns without a value and this function
        // returns an int. A failed send is therefore only logged, before m_ui is cleared, and
        // shows up in the caller's own checks.
        if (!funcoes.EnviaMDFe(codigo))
            qWarning() << textos();
        m_ultimoPDF = funcoes.arquivoPDF;
        // Drops the messages of the send, so the caller counts only those of the action it tests.
        m_ui = InterfaceGravada();
        return codigo;
    }

    // Needs a manifest already sent, since the key is read from RET_CHAVE. The issue date is
    // passed along because the files are kept by month.
    QString arquivoXML(int codigo)
    {
        return AcoesMDFe::ArquivoMDFe(dm(), coluna(codigo, QStringLiteral("RET_CHAVE")).toString(),
                                      coluna(codigo, QStringLiteral("DH_EMI")).toDate());
    }

    // The tests insert and change rows by SQL behind the window's back, so the list must be
    // reloaded before the row is looked up. The final comparison confirms that the window took the
    // selection, since the buttons act on its current code.
    bool seleciona(int codigo)
    {
        m_janela->modeloLista->recarrega();
        const int linha = m_janela->modeloLista->linhaDoCodigo(codigo);
        if (linha < 0)
            return false;
        m_janela->grdMDFe->selectRow(linha);
        return m_janela->codigoAtual() == codigo;
    }

    // The engine's configuration is shared by the whole run, so init() sets it again before each
    // test. It needs the simulator already started, for its service file and its CA certificate.
    void apontarSimulador()
    {
        auto& c = dm().MDFe().Configuracoes();
        c.Arquivos().setIniServicos(m_amb.sim.Arquivo(QStringLiteral("MDFeServicos.ini")));
        c.Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasMDFe"));
        c.WebServices().setArquivoCA(m_amb.sim.caServidor());
    }

private slots:
    void initTestCase()
    {
        QString erro;
        // The simulator starts first because its certificates are needed below to prepare the
        // company. If this fails, Qt Test runs none of the tests.
        QVERIFY2(m_amb.Iniciar(erro), qPrintable(erro));
        m_banco = std::make_unique<BancoTeste>(true);
        // The global points into m_banco and must be set before a window is created.
        DM = &m_banco->dm();
        defineInterfaceUsuario(&m_ui);
        PreparaEmpresaParaMDFe(*m_banco, m_base.path(), m_amb.c);
        // Replaces the preview with nothing, so that printing opens no window that would wait for
        // a user.
        dm().MDFeDAMDFE().Visualizar = [](const RelatorioPreparado&) {};
    }

    void init()
    {
        m_ui = InterfaceGravada();
        apontarSimulador();
        m_janela = new TfrmCadMDFe(dm());
        m_janela->resize(1100, 700);
        m_janela->show();
    }

    // Runs after failed tests too. A new window for each test also drops the callbacks set on the
    // old one, which refer to local variables of a test that has ended.
    void cleanup() { delete m_janela.data(); }

    // The first failing check ends the action; no question is asked before it.
    void preChecagens_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("protocolo");
        QTest::addColumn<QStringList>("mensagens");
        // No manifest file exists for this key, so an action that passes the checks on the row
        // ends with "Arquivo não Encontrado".
        const QString k = QStringLiteral("35270111222333000181580010000009991000009990");
        const QString p = QStringLiteral("935270000000001");
        const QString perg = QStringLiteral("Tem Certeza que deseja cancelar esta MDFe?");
        const QString nf = QStringLiteral("Arquivo não Encontrado");
        QTest::newRow("cancelar não transmitido")
            << "cancelar" << 0 << k << p << QStringList { "MDFe não transmitido" };
        // The row breaks two rules at once, a blank key and status 4. The single message expected
        // shows that the key is checked first and that one space counts as no key.
        QTest::newRow("cancelar sem chave antes de cancelada")
            << "cancelar" << 4 << QString(" ") << p << QStringList { "MDFe Sem Chave de Acesso" };
        QTest::newRow("cancelar cancelada") << "cancelar" << 4 << k << p << QStringList { "MDFe foi Cancelada" };
        QTest::newRow("cancelar sem protocolo")
            << "cancelar" << 1 << k << QString() << QStringList { "MDFe Sem Protocolo" };
        // A closed manifest may still be cancelled: the file is looked for after the question.
        QTest::newRow("cancelar encerrada sem arquivo") << "cancelar" << 3 << k << p << QStringList { perg, nf };
        QTest::newRow("encerrar não transmitido")
            << "encerrar" << 0 << k << p << QStringList { "MDFe não transmitido" };
        QTest::newRow("encerrar encerrada") << "encerrar" << 3 << k << p << QStringList { "MDFe foi Encerrada" };
        QTest::newRow("encerrar cancelada") << "encerrar" << 4 << k << p << QStringList { "MDFe foi Cancelada" };
        QTest::newRow("encerrar sem chave")
            << "encerrar" << 1 << QString() << p << QStringList { "MDFe Sem Chave de Acesso" };
        QTest::newRow("encerrar sem protocolo")
            << "encerrar" << 1 << k << QString() << QStringList { "MDFe Sem Protocolo" };
        // Same missing file as in the cancelling row above, but no question in the list: closing
        // looks for the file before it asks.
        QTest::newRow("encerrar sem arquivo, antes da pergunta") << "encerrar" << 1 << k << p << QStringList { nf };
        QTest::newRow("email encerrada") << "email" << 3 << k << p << QStringList { "MDFe foi Encerrada" };
        QTest::newRow("email sem protocolo") << "email" << 1 << k << QString() << QStringList { "MDFe Sem Protocolo" };
        // The comparison is exact, and this action writes "Não Transmitido" in capitals, unlike
        // the others.
        QTest::newRow("consulta não transmitido")
            << "consulta" << 0 << QString() << QString() << QStringList { "MDFe Não Transmitido" };
        // With status 1 an empty key gives no message of its own; the action goes on and stops at
        // the file.
        QTest::newRow("consulta sem chave procura o arquivo")
            << "consulta" << 1 << QString() << QString() << QStringList { nf };
        // Printing collects the three warnings in this order without stopping; only the missing
        // file ends it.
        QTest::newRow("imprimir só avisa, para sem arquivo")
            << "imprimir" << 0 << QString() << QString()
            << QStringList { "MDFe não transmitido", "MDFe Sem Chave de Acesso", "MDFe Sem Protocolo", nf };
    }

    void preChecagens()
    {
        QFETCH(QString, acao);
        QFETCH(int, status);
        QFETCH(QString, chave);
        QFETCH(QString, protocolo);
        QFETCH(QStringList, mensagens);
        const int codigo = novoManifesto();
        // Written before seleciona(), whose reload brings these values into the list.
        m_banco->executa(QStringLiteral("update MDFE_NEW set STATUS_GERAL = %1, RET_CHAVE = '%2', RET_PROTOCOLO = '%3' "
                                        "where CODIGO = %4")
                             .arg(status)
                             .arg(chave, protocolo)
                             .arg(codigo));
        QVERIFY(seleciona(codigo));
        AcoesMDFe& a = *m_janela->acoes;
        // A name not listed falls through to the print button, so a misspelt `acao` in the data
        // would press "Imprimir".
        QPushButton* botao = acao == u"cancelar" ? a.btnCancelar
            : acao == u"encerrar"                ? a.btnEncerrar
            : acao == u"consulta"                ? a.btnConsulta
            : acao == u"email"                   ? a.btnEmail
                                                 : a.btnImprimir;
        bool abriuEmail = false;
        // Stands in for the mail window; the flag must stay false, as a refused action may not get
        // that far.
        a.abreEmail = [&abriuEmail](const QStringList&) { abriuEmail = true; };
        QTest::mouseClick(botao, Qt::LeftButton);
        QCOMPARE(textos(), mensagens);
        QVERIFY(!abriuEmail);
        QCOMPARE(coluna(codigo, QStringLiteral("STATUS_GERAL")).toInt(), status);
    }

    void consultaCancelaEncerra()
    {
        const int aberto = autorizado();
        QCOMPARE(coluna(aberto, QStringLiteral("STATUS_GERAL")).toInt(), 1);
        const QString xml = arquivoXML(aberto);
        QVERIFY2(QFile::exists(xml), qPrintable(xml));

        // An answer 100 on a row at 1 changes nothing but rewrites the file.
        const QDateTime antiga = QDateTime::currentDateTime().addDays(-3);
        {
            // The file was written a moment ago, so a rewrite could hardly be told from its
            // present time. Setting it back three days makes the later check clear: anything newer
            // than two days ago is a rewrite. The block closes the file before the action writes
            // to it.
            QFile f(xml);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(antiga, QFileDevice::FileModificationTime));
        }
        QVERIFY(seleciona(aberto));
        QTest::mouseClick(m_janela->acoes->btnConsulta, Qt::LeftButton);
        QCOMPARE(m_ui.mensagens.size(), 1);
        QVERIFY2(m_ui.mensagens[0].texto.startsWith(QLatin1String("100: ")), qPrintable(m_ui.mensagens[0].texto));
        QCOMPARE(coluna(aberto, QStringLiteral("STATUS_GERAL")).toInt(), 1);
        QVERIFY(QFileInfo(xml).lastModified() > antiga.addDays(1));
        // The window is disabled while the service is called and must be usable again afterwards.
        QVERIFY(m_janela->isEnabled());

        // Closing: the question, the event filed, then the consultation records it.
        m_ui = InterfaceGravada();
        // Two messages are expected: the question, answered yes by default, and the result of the
        // consultation, whose 132 sets the row to 3.
        QTest::mouseClick(m_janela->acoes->btnEncerrar, Qt::LeftButton);
        QVERIFY2(m_ui.listasErros.isEmpty(), qPrintable(m_ui.listasErros.value(0).erroCompleto));
        QCOMPARE(m_ui.mensagens.size(), 2);
        QCOMPARE(m_ui.mensagens[0].tipo, QStringLiteral("PERGUNTA"));
        QVERIFY2(m_ui.mensagens[1].texto.startsWith(QLatin1String("132: ")), qPrintable(m_ui.mensagens[1].texto));
        QCOMPARE(evento().detEvento.cMun, 3304557);
        // The state is the first two digits of the municipality: 3304557 gives 33.
        QCOMPARE(evento().detEvento.cUF, 33);
        QCOMPARE(evento().detEvento.dtEnc, QDate::currentDate());
        QVERIFY(!evento().detEvento.indEncPorTerceiro);
        QCOMPARE(evento().detEvento.nProt, coluna(aberto, QStringLiteral("RET_PROTOCOLO")).toString());
        QVERIFY2(QFile::exists(retorno().NomeArquivo), qPrintable(retorno().NomeArquivo));
        QCOMPARE(coluna(aberto, QStringLiteral("STATUS_GERAL")).toInt(), 3);
        // The list is refreshed after the action, and the selection must stay on the same
        // manifest.
        QCOMPARE(m_janela->codigoAtual(), aberto);

        // The DAMDFE of a closed manifest carries the closed mark, for that print only.
        bool marcado = false;
        // The mark is read inside the callback because it holds only during the print; once the
        // click returns it is false again.
        dm().MDFeDAMDFE().Visualizar
            = [this, &marcado](const RelatorioPreparado&) { marcado = dm().MDFeDAMDFE().MDFeEncerrado(); };
        m_ui = InterfaceGravada();
        QTest::mouseClick(m_janela->acoes->btnImprimir, Qt::LeftButton);
        // Put back before the next check: a failing QVERIFY leaves the function, and the shared
        // printer would keep a callback that refers to the dead local `marcado`.
        dm().MDFeDAMDFE().Visualizar = [](const RelatorioPreparado&) {};
        QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(textos().join(u'|')));
        QVERIFY(marcado);
        QVERIFY(!dm().MDFeDAMDFE().MDFeEncerrado());

        // A closed manifest passes the pre-checks of "Cancelar"; the refusal is shown.
        m_ui = InterfaceGravada();
        QTest::mouseClick(m_janela->acoes->btnCancelar, Qt::LeftButton);
        QCOMPARE(m_ui.mensagens.size(), 2);
        QCOMPARE(m_ui.mensagens[1].titulo, QStringLiteral("Emissão de MDF-e"));
        // The authority's refusal must carry its own status code, not 0, and the row must stay at
        // 3.
        QVERIFY2(!m_ui.mensagens[1].texto.startsWith(QLatin1String("0: ")), qPrintable(m_ui.mensagens[1].texto));
        QCOMPARE(coluna(aberto, QStringLiteral("STATUS_GERAL")).toInt(), 3);

        // Cancelling looks in the departure month's folder first; a manifest
        // departing in another month is still found under its issue month.
        const int outro = autorizado();
        // The date is changed after the send, so the XML stays where the issue date put it. A
        // manifest issued in January is looked for in March first and then found in January.
        m_banco->executa(
            QStringLiteral("update MDFE_NEW set DH_SAIDA = dateadd(2 month to DH_EMI) where CODIGO = %1").arg(outro));
        QVERIFY(seleciona(outro));

        // "não" asks and ends (the toolbar's "Cancelar" is the same action on
        // a browsed manifest); "sim" sends and the row becomes 4.
        m_ui = InterfaceGravada();
        // Answers the next question with no; the reset of m_ui further down brings back the
        // default yes.
        m_ui.respostas = { false };
        QVERIFY(m_janela->btnCancelar->isEnabled());
        QTest::mouseClick(m_janela->btnCancelar, Qt::LeftButton);
        QCOMPARE(textos(), QStringList { "Tem Certeza que deseja cancelar esta MDFe?" });
        m_ui = InterfaceGravada();
        QTest::mouseClick(m_janela->acoes->btnCancelar, Qt::LeftButton);
        QCOMPARE(m_ui.mensagens.size(), 2);
        QVERIFY2(m_ui.mensagens[1].texto.startsWith(QLatin1String("101: ")), qPrintable(m_ui.mensagens[1].texto));
        // The justification is a fixed text, not asked of the user.
        QCOMPARE(evento().detEvento.xJust, QStringLiteral("MDFE EMITIDA COM ERROS"));
        QVERIFY2(QFile::exists(retorno().NomeArquivo), qPrintable(retorno().NomeArquivo));
        QCOMPARE(coluna(outro, QStringLiteral("STATUS_GERAL")).toInt(), 4);
        QVERIFY(!m_janela->btnImportarNFe->isEnabled());
    }

    void enviar()
    {
        const int codigo = novoManifesto();
        QVERIFY(seleciona(codigo));
        // The answer comes late: meanwhile the window's thread keeps running
        // (a timer fires) with the window disabled for other clicks.
        QVERIFY(m_amb.sim.Falha("atraso 1500"));
        // The timer fires at 300 ms, well inside the 1500 ms delay, and only if events are
        // processed while the send waits. If the send blocked the thread, `durante` would still be
        // false when the click returns.
        bool durante = false;
        QTimer::singleShot(300, [&] { durante = !m_janela->isEnabled(); });
        QTest::mouseClick(m_janela->acoes->btnEnviar, Qt::LeftButton);
        QVERIFY(durante);
        QVERIFY(m_janela->isEnabled());
        QCOMPARE(textos(), QStringList { "MDF-e Autorizado." });
        QCOMPARE(coluna(codigo, QStringLiteral("STATUS_GERAL")).toInt(), 1);
        QCOMPARE(m_janela->codigoAtual(), codigo);
        // Checks the list's own copy of the row: the window must have refreshed it, as the test
        // does not reload after the send.
        QCOMPARE(m_janela->modeloLista->linha(m_janela->grdMDFe->currentIndex().row()).value("STATUS_GERAL").toInt(),
                 1);
    }

    // The stored XML and the DAMDFE PDF the send wrote.
    void email()
    {
        const int codigo = autorizado();
        QVERIFY2(QFile::exists(m_ultimoPDF), qPrintable(m_ultimoPDF));
        QVERIFY(seleciona(codigo));
        // The starting text tells a mail window that never opened from one opened with an empty
        // list.
        QStringList anexos { QStringLiteral("não aberto") };
        m_janela->acoes->abreEmail = [&anexos](const QStringList& a) { anexos = a; };
        QTest::mouseClick(m_janela->acoes->btnEmail, Qt::LeftButton);
        QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(textos().join(u'|')));
        // The order counts: the XML first, then the PDF.
        QCOMPARE(anexos, (QStringList { arquivoXML(codigo), m_ultimoPDF }));
    }

    void consultaWS()
    {
        // Asks for the status of the service, so no manifest is selected.
        QTest::mouseClick(m_janela->acoes->btnConsultaWS, Qt::LeftButton);
        QVERIFY2(m_ui.listasErros.isEmpty(), qPrintable(m_ui.listasErros.value(0).erroCompleto));
        QCOMPARE(m_ui.mensagens.size(), 1);
        QCOMPARE(m_ui.mensagens[0].tipo, QStringLiteral("INFO2"));
        QVERIFY(m_ui.mensagens[0].texto.startsWith(QStringLiteral("Operação Concluida :\r")));
        // The line breaks on both sides make 107 match as a complete line and not as part of a
        // longer number.
        QVERIFY2(m_ui.mensagens[0].detalhes.contains(QLatin1String("\ncStat: 107\n")),
                 qPrintable(m_ui.mensagens[0].detalhes));
        QVERIFY(m_janela->isEnabled());
    }

    // Another program's manifest: closed from its XML file, then refused as
    // already closed without a second event; the database is not touched.
    void encerraOutroSoftwarePorXML()
    {
        const int codigo = autorizado();
        const QString copia = m_base.filePath(QStringLiteral("outro.xml"));
        // QFile::copy does not overwrite and returns false when the target exists.
        QFile::remove(copia);
        QVERIFY(QFile::copy(arquivoXML(codigo), copia));
        // Takes the place of the file dialog and returns the path at once.
        m_janela->acoes->escolheArquivo = [&copia](const QString&) { return copia; };
        // The right-click menu of "Encerrar".
        QMenu* menu = m_janela->acoes->menuEncerrar;
        // Emits the signal directly instead of simulating a right click. The menu opens without
        // blocking, so the test can look at it and must hide it itself.
        emit m_janela->acoes->btnEncerrar->customContextMenuRequested(QPoint(2, 2));
        QVERIFY(menu->isVisible());
        menu->hide();
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Encerrar MDFe"));
        QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("Encerrar MDFe de outro Software(Editar)"));
        // The entry's data tells the two ways apart: 0 closes from an XML file, 1 from typed data.
        QCOMPARE(menu->actions().at(2)->data().toInt(), 1);
        QAction* xml = m_janela->acoes->menuEncerrar->actions().at(1);
        QCOMPARE(xml->data().toInt(), 0);

        // Without its authorisation protocol the event has none and is refused
        // (the engine's validation stops it before the send).
        const QString semProtocolo = m_base.filePath(QStringLiteral("semprotocolo.xml"));
        {
            QFile f(copia);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QString texto = QString::fromUtf8(f.readAll());
            // DotMatchesEverything lets the pattern run over line breaks, so a protocol block
            // written on several lines is removed too. The result goes to a second file, because
            // `copia` is needed whole further down.
            texto.remove(QRegularExpression(QStringLiteral("<protMDFe.*</protMDFe>"),
                                            QRegularExpression::DotMatchesEverythingOption));
            QString erro;
            QVERIFY2(ArquivoDuravel::Gravar(semProtocolo, texto.toUtf8(), erro), qPrintable(erro));
        }
        m_janela->acoes->escolheArquivo = [&semProtocolo](const QString&) { return semProtocolo; };
        xml->trigger();
        // The event was built before the validation refused it, so it can still be examined here.
        QVERIFY(evento().detEvento.nProt.isEmpty());
        QCOMPARE(m_ui.mensagens.size(), 1);
        QCOMPARE(m_ui.mensagens[0].titulo, QStringLiteral("Emissão de MDF-e"));
        QVERIFY2(m_ui.mensagens[0].texto.contains(QLatin1String("nProt")), qPrintable(m_ui.mensagens[0].texto));

        m_ui = InterfaceGravada();
        m_janela->acoes->escolheArquivo = [&copia](const QString&) { return copia; };
        xml->trigger();
        QCOMPARE(m_ui.mensagens.size(), 1);
        // The title tells the outcomes apart: "Emissor de MDFe" with the consultation's result,
        // "Emissão de MDF-e" with an error.
        QCOMPARE(m_ui.mensagens[0].titulo, QStringLiteral("Emissor de MDFe"));
        QVERIFY2(m_ui.mensagens[0].texto.startsWith(QLatin1String("132: ")), qPrintable(m_ui.mensagens[0].texto));
        QVERIFY2(QFile::exists(retorno().NomeArquivo), qPrintable(retorno().NomeArquivo));
        QCOMPARE(evento().CNPJ, QStringLiteral("11222333000181"));
        // The manifest is now closed at the authority, yet its row stays at 1, because this path
        // does not write to the database.
        QCOMPARE(coluna(codigo, QStringLiteral("STATUS_GERAL")).toInt(), 1);

        m_ui = InterfaceGravada();
        // Without this the event of the previous closing would still be listed, and the check for
        // an empty list would prove nothing.
        dm().MDFe().EventoMDFe().Evento.Clear();
        xml->trigger();
        QCOMPARE(textos(), QStringList { "MDFe se encontra Encerrada!" });
        QVERIFY(dm().MDFe().EventoMDFe().Evento.isEmpty());

        // A file that is no manifest ends with the engine's load error.
        m_ui = InterfaceGravada();
        QString erro;
        // Overwrites the path that the callback returns, so the next trigger reads this content.
        QVERIFY2(ArquivoDuravel::Gravar(copia, "<nada/>", erro), qPrintable(erro));
        xml->trigger();
        QCOMPARE(m_ui.mensagens.size(), 1);
        QVERIFY(dm().MDFe().EventoMDFe().Evento.isEmpty());
    }

    // Typed in the real dialog: key, protocol and a municipality of Paraná.
    // Typed by a company that is not the issuer (with its own certificate),
    // the event says so and the authority closes the manifest; a company
    // whose certificate is another's gets the authority's refusal.
    void encerraOutroSoftwarePorEdicao_data()
    {
        QTest::addColumn<QString>("cnpjEmpresa");
        QTest::addColumn<QString>("serieCertificado");
        QTest::addColumn<bool>("terceiro");
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("titulo");
        const QString fechado = QStringLiteral("Emissor de MDFe");
        QTest::newRow("emitente") << "11.222.333/0001-81" << "1A2B3C" << false << "132: " << fechado;
        QTest::newRow("terceiro") << "11.444.777/0001-61" << "0C0C01" << true << "132: " << fechado;
        // The certificate 1A2B3C belongs to 11.222.333/0001-81, so it does not match this company.
        // The event is still built and marked as third-party, and the authority answers 213.
        QTest::newRow("certificado de outra empresa")
            << "98.765.432/0001-98" << "1A2B3C" << true << "213: " << "Emissão de MDF-e";
    }

    void encerraOutroSoftwarePorEdicao()
    {
        QFETCH(QString, cnpjEmpresa);
        QFETCH(QString, serieCertificado);
        QFETCH(bool, terceiro);
        QFETCH(QString, resposta);
        QFETCH(QString, titulo);
        const int codigo = autorizado();
        const QString chave = coluna(codigo, QStringLiteral("RET_CHAVE")).toString();
        const QString protocolo = coluna(codigo, QStringLiteral("RET_PROTOCOLO")).toString();
        bool preenchido = false;
        // Queued before the dialog opens: trigger() below blocks until the dialog closes, and its
        // event loop runs this code. A check that fails in here leaves only the lambda, so
        // `preenchido` tells the test whether the form was filled.
        QTimer::singleShot(0, this, [&] {
            auto* d = qobject_cast<TfrmEncerrarPorEdicao*>(QApplication::activeModalWidget());
            if (!d)
                return;
            QCOMPARE(d->windowTitle(), QStringLiteral("Encerramento Por Edição"));
            QVERIFY(d->edtChave->text().isEmpty());
            // Types 47 characters; the field drops the last three, which the comparison of chMDFe
            // with `chave` confirms.
            QTest::keyClicks(d->edtChave, chave + QStringLiteral("999")); // at most 44
            QTest::keyClicks(d->edtProtocolo, protocolo);
            const int i = d->cbMunicipio->findData(4106902);
            QVERIFY(i >= 0);
            QVERIFY(d->cbMunicipio->itemText(i).endsWith(QLatin1String(" / PR - 4106902")));
            d->cbMunicipio->setCurrentIndex(i);
            preenchido = true;
            QTest::mouseClick(d->btnConfirmar, Qt::LeftButton);
        });
        sCNPJEmpresa = cnpjEmpresa;
        m_banco->executa(QStringLiteral("update PARAMETROS_CTE set CERTIFICADO_SERIE = '%1' where COD_EMP = 1")
                             .arg(serieCertificado));
        m_janela->acoes->menuEncerrar->actions().at(2)->trigger();
        // Restored before any check, because a failing check returns and the later tests would
        // then run as the other company.
        sCNPJEmpresa = QStringLiteral("11.222.333/0001-81");
        m_banco->executa(QStringLiteral("update PARAMETROS_CTE set CERTIFICADO_SERIE = '1A2B3C' where COD_EMP = 1"));
        QVERIFY(preenchido);
        QCOMPARE(evento().chMDFe, chave);
        QCOMPARE(evento().detEvento.nProt, protocolo);
        QCOMPARE(evento().detEvento.cUF, 41);
        QCOMPARE(evento().detEvento.cMun, 4106902);
        // The event carries only digits: 11.444.777/0001-61 becomes 11444777000161.
        QCOMPARE(evento().CNPJ, QString(cnpjEmpresa).remove(QRegularExpression(QStringLiteral("\\D"))));
        QCOMPARE(evento().detEvento.indEncPorTerceiro, terceiro);
        QCOMPARE(m_ui.mensagens.size(), 1);
        QCOMPARE(m_ui.mensagens[0].titulo, titulo);
        QVERIFY2(m_ui.mensagens[0].texto.startsWith(resposta), qPrintable(m_ui.mensagens[0].texto));
        // The refused row ends here; the rest applies only to a manifest that was closed.
        if (resposta != u"132: ")
            return;
        QVERIFY2(QFile::exists(retorno().NomeArquivo), qPrintable(retorno().NomeArquivo));

        // Closing the dialog cancels: nothing is sent.
        m_ui = InterfaceGravada();
        dm().MDFe().EventoMDFe().Evento.Clear();
        // Queued in the same way as above, but it closes the dialog without confirming.
        QTimer::singleShot(0, this, [] {
            if (QWidget* d = QApplication::activeModalWidget())
                d->close();
        });
        m_janela->acoes->menuEncerrar->actions().at(2)->trigger();
        QVERIFY(m_ui.mensagens.isEmpty());
        QVERIFY(dm().MDFe().EventoMDFe().Evento.isEmpty());
    }

    // F12: the chosen file's manifest closed with its own issuer's CNPJ,
    // without consulting first; a second time the authority's refusal shows.
    void encerraPorF12()
    {
        const int codigo = autorizado();
        const QString arquivo = arquivoXML(codigo);
        m_janela->acoes->escolheArquivo = [&arquivo](const QString&) { return arquivo; };
        // The session belongs to another company on purpose: the event must still carry
        // 11222333000181, the issuer in the file, and must not be marked as third-party.
        sCNPJEmpresa = QStringLiteral("98.765.432/0001-98");
        // The key is handled only in an active window, so wait for the activation first.
        QVERIFY(QTest::qWaitForWindowActive(m_janela));
        QTest::keyClick(m_janela->grdMDFe, Qt::Key_F12);
        sCNPJEmpresa = QStringLiteral("11.222.333/0001-81");
        QCOMPARE(textos(),
                 (QStringList { "Tem Certeza que deseja Encerrar esta MDFe?",
                                "Encerramento do MDF-e concluído com sucesso!" }));
        QCOMPARE(evento().CNPJ, QStringLiteral("11222333000181"));
        QVERIFY(!evento().detEvento.indEncPorTerceiro);
        QVERIFY2(QFile::exists(retorno().NomeArquivo), qPrintable(retorno().NomeArquivo));

        m_ui = InterfaceGravada();
        // F12 does not consult first, so a second event goes out and the authority refuses it with
        // 609. Closing from the XML file stops earlier, with its own message.
        QTest::keyClick(m_janela->grdMDFe, Qt::Key_F12);
        QCOMPARE(m_ui.mensagens.size(), 2);
        QCOMPARE(m_ui.mensagens[1].titulo, QStringLiteral("Emissão de MDF-e"));
        QVERIFY2(!m_ui.mensagens[1].texto.startsWith(QLatin1String("0: ")), qPrintable(m_ui.mensagens[1].texto));
        QVERIFY2(m_ui.mensagens[1].texto.startsWith(QLatin1String("609: ")), qPrintable(m_ui.mensagens[1].texto));
    }
};

// Creates the QApplication that the widgets need and runs the private slots. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TstAcoesMDFe)
#include "tst_acoesmdfe.moc"
