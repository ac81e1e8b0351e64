// obrantel-cli monitorar run as a service runs it, against sefaz-sim: a
// manifest dropped into entrada/ comes back authorised in saida/, a file
// still being written is left alone, and a monitor killed while the
// authority's answer is on its way sends nothing twice when it starts again.

#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/ambientesim.h"
#include "tests/support/execucaocli.h"
#include "tests/support/pastasteste.h"

#include "app/climonitor.h"
#include "engine/mdfe/mdfexmlwriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

void gravar(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(caminho));
    QCOMPARE(f.write(conteudo), conteudo.size());
}

QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject resposta(const QString& caminho)
{
    return QJsonDocument::fromJson(ler(caminho)).object();
}

// An unsigned manifest of number `numero` (each test sends its own: the
// simulator keeps what it authorised); `chave` gets its key.
QByteArray manifesto(int numero, QString& chave)
{
    TMDFe m = MDFeFixtures::MDFeCompleto();
    m.ide.nMDF = numero;
    TMDFeXmlWriter escritor(m, MDFeFixtures::Opcoes());
    escritor.GerarXml();
    chave = QRegularExpression(QStringLiteral("Id=\"MDFe(\\d{44})\"")).match(escritor.Xml()).captured(1);
    return escritor.Xml().toUtf8();
}

} // namespace

class TstMonitor : public QObject
{
    Q_OBJECT

    AmbienteSim m_amb;

    QStringList argumentos(const QString& pasta, const QStringList& extra) const
    {
        return QStringList { QStringLiteral("monitorar"),
                             pasta,
                             QStringLiteral("--uf"),
                             QStringLiteral("SP"),
                             QStringLiteral("--ambiente"),
                             QStringLiteral("2"),
                             QStringLiteral("--pfx"),
                             m_amb.c.a1,
                             QStringLiteral("--senha-arquivo"),
                             m_amb.c.arquivoSenha,
                             QStringLiteral("--servicos"),
                             m_amb.sim.Arquivo(QStringLiteral("MDFeServicos.ini")),
                             QStringLiteral("--ca"),
                             m_amb.sim.caServidor() }
        + extra;
    }

    void iniciar(QProcess& monitor, const QString& pasta, int intervalo) const
    {
        monitor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        monitor.start(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"),
                      argumentos(pasta, { QStringLiteral("--intervalo"), QString::number(intervalo) }));
        QVERIFY(monitor.waitForStarted(10000));
    }

    // A fresh monitored folder with its entry sub-folder.
    QString novaPasta(const QString& nome) const
    {
        const QString pasta = m_amb.dir.filePath(nome);
        if (!QDir().mkpath(QDir(pasta).filePath(QStringLiteral("entrada"))))
            return {};
        return pasta;
    }

    // As the contract asks: written under a dot-name, then renamed into place.
    static void depositar(const QString& pasta, const QString& nome, const QByteArray& conteudo)
    {
        const QDir entrada(QDir(pasta).filePath(QStringLiteral("entrada")));
        gravar(entrada.filePath(u'.' + nome), conteudo);
        QVERIFY(QFile::rename(entrada.filePath(u'.' + nome), entrada.filePath(nome)));
    }

    // Lines of the simulator's request log naming `servico`.
    int requisicoes(const QString& servico) const
    {
        const QByteArray log = ler(m_amb.sim.Arquivo(QStringLiteral("requisicoes.log")));
        return static_cast<int>(log.count('\t' + servico.toUtf8() + '\t'));
    }

private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(m_amb.Iniciar(erro), qPrintable(erro));
    }

    // One run over a dropped manifest, a file that is no XML, a file being
    // written under a dot-name; then requests on the key the run gave.
    void processaManifestoDepositado()
    {
        const QString pasta = novaPasta(QStringLiteral("uma-vez"));
        QString chave;
        depositar(pasta, QStringLiteral("viagem.xml"), manifesto(301, chave));
        depositar(pasta, QStringLiteral("quebrado.xml"), "<MDFe><infMDFe>");
        gravar(QDir(pasta).filePath(QStringLiteral("entrada/.chegando.xml")), "<MDF");
        gravar(QDir(pasta).filePath(QStringLiteral("entrada/chegando.xml.part")), "<MDF");

        ResultadoCli r = ExecutarCli(
            argumentos(pasta, { QStringLiteral("--uma-vez"), QStringLiteral("--intervalo"), QStringLiteral("200") }));
        // The broken file is an error of its own: the run says so.
        QVERIFY2(r.codigo == 1, qPrintable(r.saida + r.erros));
        const QDir saida(QDir(pasta).filePath(QStringLiteral("saida")));
        QJsonObject j = resposta(saida.filePath(QStringLiteral("viagem.xml.resposta.json")));
        QVERIFY2(j.value(QLatin1String("status")).toString() == QLatin1String("ok"), qPrintable(r.saida + r.erros));
        QCOMPARE(j.value(QLatin1String("cStat")).toInt(), 100);
        QCOMPARE(j.value(QLatin1String("chave")).toString(), chave);
        const QString protocolo = j.value(QLatin1String("protocolo")).toString();
        QVERIFY(!protocolo.isEmpty());
        const QByteArray processado = ler(saida.filePath(chave + QStringLiteral("-mdfe.xml")));
        QVERIFY(processado.contains("<mdfeProc") && processado.contains(protocolo.toUtf8()));
        QVERIFY(ler(saida.filePath(chave + QStringLiteral("-mdfe.pdf"))).startsWith("%PDF"));

        j = resposta(saida.filePath(QStringLiteral("quebrado.xml.resposta.json")));
        QCOMPARE(j.value(QLatin1String("status")).toString(), QStringLiteral("erro"));
        QVERIFY(!j.value(QLatin1String("mensagem")).toString().isEmpty());
        QCOMPARE(ler(QDir(pasta).filePath(QStringLiteral("erros/quebrado.xml"))), QByteArray("<MDFe><infMDFe>"));

        // Files still being written stay where they are; nothing stays claimed.
        QCOMPARE(QDir(QDir(pasta).filePath(QStringLiteral("entrada"))).entryList(QDir::Files | QDir::Hidden),
                 (QStringList { QStringLiteral(".chegando.xml"), QStringLiteral("chegando.xml.part") }));
        QVERIFY(QDir(QDir(pasta).filePath(QStringLiteral("processando")))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
        QVERIFY(!saida.exists(QStringLiteral("chegando.xml.part.resposta.json")));

        depositar(pasta, QStringLiteral("situacao.txt"),
                  QByteArrayLiteral("# pergunta do ERP\nacao=consultar\nchave=") + chave.toLatin1() + '\n');
        depositar(pasta, QStringLiteral("estranho.txt"), "acao=apagar\nchave=" + chave.toLatin1());
        // A processed document dropped is printed.
        depositar(pasta, QStringLiteral("reimpressao.xml"), ler(saida.filePath(chave + QStringLiteral("-mdfe.xml"))));
        r = ExecutarCli(
            argumentos(pasta, { QStringLiteral("--uma-vez"), QStringLiteral("--intervalo"), QStringLiteral("200") }));
        QCOMPARE(r.codigo, 1);
        j = resposta(saida.filePath(QStringLiteral("situacao.txt.resposta.json")));
        QVERIFY2(j.value(QLatin1String("status")).toString() == QLatin1String("ok"), qPrintable(r.saida + r.erros));
        QCOMPARE(j.value(QLatin1String("cStat")).toInt(), 100);
        QCOMPARE(j.value(QLatin1String("protocolo")).toString(), protocolo);
        // The processed document kept in saida/ is still the processed one.
        QVERIFY(ler(saida.filePath(chave + QStringLiteral("-mdfe.xml"))).contains(protocolo.toUtf8()));
        j = resposta(saida.filePath(QStringLiteral("estranho.txt.resposta.json")));
        QCOMPARE(j.value(QLatin1String("status")).toString(), QStringLiteral("erro"));
        QVERIFY(j.value(QLatin1String("mensagem")).toString().contains(QLatin1String("acao=consultar")));
        QVERIFY(QFile::exists(QDir(pasta).filePath(QStringLiteral("erros/estranho.txt"))));
        QCOMPARE(
            resposta(saida.filePath(QStringLiteral("reimpressao.xml.resposta.json"))).value(QLatin1String("status")),
            QStringLiteral("ok"));
        QVERIFY(ler(saida.filePath(QStringLiteral("reimpressao.pdf"))).startsWith("%PDF"));
    }

    // Requests on an authorised manifest: printed again, closed, and a close
    // found claimed by an earlier run is answered from the key's situation,
    // not sent again; a cancellation the authority refuses is answered so.
    void pedidosDeEvento()
    {
        const QString pasta = novaPasta(QStringLiteral("eventos"));
        const QDir saida(QDir(pasta).filePath(QStringLiteral("saida")));
        const QStringList umaVez { QStringLiteral("--uma-vez"), QStringLiteral("--intervalo"), QStringLiteral("100") };
        QString chave;
        depositar(pasta, QStringLiteral("m.xml"), manifesto(304, chave));
        ResultadoCli r = ExecutarCli(argumentos(pasta, umaVez));
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        const QString protocolo = resposta(saida.filePath(QStringLiteral("m.xml.resposta.json")))
                                      .value(QLatin1String("protocolo"))
                                      .toString();
        QVERIFY(QFile::remove(saida.filePath(chave + QStringLiteral("-mdfe.pdf"))));

        const QByteArray campos = "chave=" + chave.toLatin1() + "\nprotocolo=" + protocolo.toLatin1() + '\n';
        depositar(pasta, QStringLiteral("a-pdf.txt"), "acao=imprimir\nchave=" + chave.toLatin1());
        depositar(pasta, QStringLiteral("b-fim.txt"), "acao=encerrar\nmunicipio=3550308\n" + campos);
        r = ExecutarCli(argumentos(pasta, umaVez));
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QVERIFY(ler(saida.filePath(chave + QStringLiteral("-mdfe.pdf"))).startsWith("%PDF"));
        QJsonObject j = resposta(saida.filePath(QStringLiteral("b-fim.txt.resposta.json")));
        QCOMPARE(j.value(QLatin1String("cStat")).toInt(), 135);
        bool eventoArquivado = false;
        for (const QJsonValue& v : j.value(QLatin1String("arquivos")).toArray())
            eventoArquivado = eventoArquivado || ler(saida.filePath(v.toString())).contains("<procEventoMDFe");
        QVERIFY2(eventoArquivado, QJsonDocument(j).toJson().constData());

        // As a run killed after sending the close leaves it.
        const QDir processando(QDir(pasta).filePath(QStringLiteral("processando")));
        gravar(processando.filePath(QStringLiteral("c-fim.txt")), "acao=encerrar\nmunicipio=3550308\n" + campos);
        QVERIFY(processando.mkdir(QStringLiteral("c-fim.txt.d")));
        depositar(pasta, QStringLiteral("d-cancela.txt"),
                  "acao=cancelar\njustificativa=Viagem cancelada pelo contratante\n" + campos);
        const int eventos = requisicoes(QStringLiteral("MDFeRecepcaoEvento"));
        r = ExecutarCli(argumentos(pasta, umaVez));
        QCOMPARE(r.codigo, 1);
        j = resposta(saida.filePath(QStringLiteral("c-fim.txt.resposta.json")));
        QVERIFY2(j.value(QLatin1String("status")).toString() == QLatin1String("ok"),
                 QJsonDocument(j).toJson().constData());
        QCOMPARE(j.value(QLatin1String("cStat")).toInt(), 132);
        j = resposta(saida.filePath(QStringLiteral("d-cancela.txt.resposta.json")));
        QCOMPARE(j.value(QLatin1String("status")).toString(), QStringLiteral("rejeitado"));
        QVERIFY2(j.value(QLatin1String("mensagem")).toString().contains(QLatin1String("Rejei")),
                 QJsonDocument(j).toJson().constData());
        // Only the cancellation went out.
        QCOMPARE(requisicoes(QStringLiteral("MDFeRecepcaoEvento")), eventos + 1);
    }

    // The reception dropped before the authority saw it: the job stays
    // claimed; the next run consults the key, hears it is unknown and sends
    // it then, under the same key.
    void semRespostaFicaPendente()
    {
        const QString pasta = novaPasta(QStringLiteral("pendente"));
        const QStringList umaVez { QStringLiteral("--uma-vez"), QStringLiteral("--intervalo"), QStringLiteral("100") };
        const int recepcoes = requisicoes(QStringLiteral("MDFeRecepcaoSinc"));
        QString chave;
        depositar(pasta, QStringLiteral("queda.xml"), manifesto(306, chave));
        QVERIFY(m_amb.sim.Falha("derrubar"));
        ResultadoCli r = ExecutarCli(argumentos(pasta, umaVez));
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.erros.contains(QLatin1String("queda.xml: pendente")), qPrintable(r.erros));
        QVERIFY(QFile::exists(QDir(pasta).filePath(QStringLiteral("processando/queda.xml"))));
        QVERIFY(!QFile::exists(QDir(pasta).filePath(QStringLiteral("saida/queda.xml.resposta.json"))));

        const int consultas = requisicoes(QStringLiteral("MDFeConsulta"));
        r = ExecutarCli(argumentos(pasta, umaVez));
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        const QJsonObject j = resposta(QDir(pasta).filePath(QStringLiteral("saida/queda.xml.resposta.json")));
        QCOMPARE(j.value(QLatin1String("cStat")).toInt(), 100);
        QCOMPARE(j.value(QLatin1String("chave")).toString(), chave);
        QCOMPARE(requisicoes(QStringLiteral("MDFeConsulta")), consultas + 1);
        // The dropped one and the one that was answered.
        QCOMPARE(requisicoes(QStringLiteral("MDFeRecepcaoSinc")), recepcoes + 2);
    }

    // A wrong setting is refused at the start and never blamed on a file.
    void recusaAoIniciar_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("intervalo") << QStringList { QStringLiteral("--intervalo"), QStringLiteral("10") } << 2
                                   << QStringLiteral("--intervalo");
        QTest::newRow("uf") << QStringList { QStringLiteral("--uf"), QStringLiteral("XX") } << 2
                            << QStringLiteral("--uf");
        QTest::newRow("senha") << QStringList { QStringLiteral("--senha-arquivo"), QStringLiteral("senha-errada.txt") }
                               << 1 << QStringLiteral("senha");
    }

    void recusaAoIniciar()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        const QString pasta = novaPasta(QStringLiteral("recusa-") + QLatin1String(QTest::currentDataTag()));
        gravar(m_amb.dir.filePath(QStringLiteral("senha-errada.txt")), "nao-e-esta\n");
        QString chave;
        depositar(pasta, QStringLiteral("intocado.xml"), manifesto(305, chave));
        QStringList args = argumentos(pasta, { QStringLiteral("--uma-vez") });
        // The row's option replaces the good one.
        const qsizetype i = args.indexOf(extra.first());
        if (i >= 0)
            args.remove(i, 2);
        if (extra.first() == QLatin1String("--senha-arquivo"))
            extra[1] = m_amb.dir.filePath(extra[1]);
        const ResultadoCli r = ExecutarCli(args + extra);
        QCOMPARE(r.codigo, codigo);
        QVERIFY2(r.erros.contains(mensagem), qPrintable(r.erros));
        QVERIFY(QFile::exists(QDir(pasta).filePath(QStringLiteral("entrada/intocado.xml"))));
        QVERIFY(!QDir(pasta).exists(QStringLiteral("saida")));
    }

    // The rule the monitor takes files by: unchanged over two scans, never a
    // dot-name or a temporary one.
    void soArquivoParado()
    {
        const QString pasta = novaPasta(QStringLiteral("vigia"));
        const QString arquivo = QDir(pasta).filePath(QStringLiteral("entrada/lote.xml"));
        VigiaEntrada vigia(QDir(pasta).filePath(QStringLiteral("entrada")));
        gravar(arquivo, "<MDFe>");
        gravar(QDir(pasta).filePath(QStringLiteral("entrada/.oculto.xml")), "x");
        gravar(QDir(pasta).filePath(QStringLiteral("entrada/lote2.xml.tmp")), "x");
        QVERIFY(vigia.Varrer().isEmpty());
        {
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::Append));
            f.write("<infMDFe>");
        }
        QVERIFY(vigia.Varrer().isEmpty());
        QCOMPARE(vigia.Varrer(), QStringList { QStringLiteral("lote.xml") });
        QCOMPARE(vigia.EmGravacao(), QStringList());
        QVERIFY(vigia.Varrer().isEmpty());
        // Rewritten with the same size: the modification time tells.
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(vigia.Varrer().isEmpty());
        QCOMPARE(vigia.Varrer(), QStringList { QStringLiteral("lote.xml") });
    }

    // A running monitor against a manifest written slowly in place: taken
    // half-written it would be answered as unreadable. SIGTERM ends it.
    void arquivoCrescendoEsperaTerminar()
    {
        const QString pasta = novaPasta(QStringLiteral("continuo"));
        // Chunks come faster than the scans: a writer that pauses longer than
        // the interval must write under a temporary name.
        QProcess monitor;
        iniciar(monitor, pasta, 500);
        QString chave;
        const QByteArray xml = manifesto(302, chave);
        {
            QFile f(QDir(pasta).filePath(QStringLiteral("entrada/lento.xml")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            const qsizetype pedaco = xml.size() / 30 + 1;
            for (qsizetype i = 0; i < xml.size(); i += pedaco) {
                f.write(xml.mid(i, pedaco));
                f.flush();
                QTest::qWait(50);
            }
        }
        // A second monitor on the same folder is refused.
        const ResultadoCli outro = ExecutarCli(argumentos(pasta, { QStringLiteral("--uma-vez") }));
        QCOMPARE(outro.codigo, 1);
        QVERIFY2(outro.erros.contains(QLatin1String("Outro monitor")), qPrintable(outro.erros));

        const QString arquivoResposta = QDir(pasta).filePath(QStringLiteral("saida/lento.xml.resposta.json"));
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(arquivoResposta); }, 60000));
        const QJsonObject j = resposta(arquivoResposta);
        QVERIFY2(j.value(QLatin1String("status")).toString() == QLatin1String("ok"),
                 QJsonDocument(j).toJson().constData());
        QCOMPARE(j.value(QLatin1String("chave")).toString(), chave);

        monitor.terminate();
        QVERIFY(monitor.waitForFinished(15000));
        QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.exitCode(), 0);
    }

    // Killed while the authority's answer is delayed, the monitor leaves the
    // claimed file and the signed manifest the engine filed; started again,
    // it consults the key before anything, finds it authorised and answers.
    void retomaSemEnviarDuasVezes()
    {
        const QString pasta = novaPasta(QStringLiteral("morto"));
        const int recepcoes = requisicoes(QStringLiteral("MDFeRecepcaoSinc"));
        const int consultas = requisicoes(QStringLiteral("MDFeConsulta"));
        QVERIFY(m_amb.sim.Falha("atraso 8000"));
        QProcess monitor;
        iniciar(monitor, pasta, 100);
        QString chave;
        depositar(pasta, QStringLiteral("morto.xml"), manifesto(303, chave));
        const QString assinado
            = QDir(pasta).filePath(QStringLiteral("processando/morto.xml.d/") + chave + QStringLiteral("-mdfe.xml"));
        QVERIFY(QTest::qWaitFor(
            [&] { return QFile::exists(assinado) && requisicoes(QStringLiteral("MDFeRecepcaoSinc")) > recepcoes; },
            30000));
        monitor.kill();
        QVERIFY(monitor.waitForFinished(10000));
        QVERIFY(QFile::exists(QDir(pasta).filePath(QStringLiteral("processando/morto.xml"))));
        QVERIFY(!QFile::exists(QDir(pasta).filePath(QStringLiteral("saida/morto.xml.resposta.json"))));

        const ResultadoCli r = ExecutarCli(
            argumentos(pasta, { QStringLiteral("--uma-vez"), QStringLiteral("--intervalo"), QStringLiteral("100") }));
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        const QJsonObject j = resposta(QDir(pasta).filePath(QStringLiteral("saida/morto.xml.resposta.json")));
        QCOMPARE(j.value(QLatin1String("status")).toString(), QStringLiteral("ok"));
        QCOMPARE(j.value(QLatin1String("cStat")).toInt(), 100);
        QCOMPARE(j.value(QLatin1String("chave")).toString(), chave);
        const QString protocolo = j.value(QLatin1String("protocolo")).toString();
        QVERIFY(!protocolo.isEmpty());
        QVERIFY(ler(QDir(pasta).filePath(QStringLiteral("saida/") + chave + QStringLiteral("-mdfe.xml")))
                    .contains(protocolo.toUtf8()));
        QCOMPARE(requisicoes(QStringLiteral("MDFeRecepcaoSinc")), recepcoes + 1);
        QCOMPARE(requisicoes(QStringLiteral("MDFeConsulta")), consultas + 1);
        QVERIFY(QDir(QDir(pasta).filePath(QStringLiteral("processando")))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
    }
};

QTEST_MAIN(TstMonitor)
#include "tst_monitor.moc"
