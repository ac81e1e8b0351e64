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
        return QStringList{QStringLiteral("monitorar"), pasta, QStringLiteral("--uf"), QStringLiteral("SP"),
                           QStringLiteral("--ambiente"), QStringLiteral("2"), QStringLiteral("--pfx"), m_amb.c.a1,
                           QStringLiteral("--senha-arquivo"), m_amb.c.arquivoSenha, QStringLiteral("--servicos"),
                           m_amb.sim.Arquivo(QStringLiteral("MDFeServicos.ini")), QStringLiteral("--ca"),
                           m_amb.sim.caServidor()}
               + extra;
    }

    void iniciar(QProcess& monitor, const QString& pasta, int intervalo) const
    {
        monitor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        monitor.start(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"),
                      argumentos(pasta, {QStringLiteral("--intervalo"), QString::number(intervalo)}));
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

        ResultadoCli r = ExecutarCli(argumentos(pasta, {QStringLiteral("--uma-vez"), QStringLiteral("--intervalo"),
                                                        QStringLiteral("200")}));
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
                 (QStringList{QStringLiteral(".chegando.xml"), QStringLiteral("chegando.xml.part")}));
        QVERIFY(QDir(QDir(pasta).filePath(QStringLiteral("processando")))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
        QVERIFY(!saida.exists(QStringLiteral("chegando.xml.part.resposta.json")));

        depositar(pasta, QStringLiteral("situacao.txt"),
                  QByteArrayLiteral("# pergunta do ERP\nacao=consultar\nchave=") + chave.toLatin1() + '\n');
        depositar(pasta, QStringLiteral("estranho.txt"), "acao=apagar\nchave=" + chave.toLatin1());
        r = ExecutarCli(argumentos(pasta, {QStringLiteral("--uma-vez"), QStringLiteral("--intervalo"),
                                           QStringLiteral("200")}));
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
        QCOMPARE(vigia.Varrer(), QStringList{QStringLiteral("lote.xml")});
        QCOMPARE(vigia.EmGravacao(), QStringList());
        QVERIFY(vigia.Varrer().isEmpty());
        // Rewritten with the same size: the modification time tells.
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(vigia.Varrer().isEmpty());
        QCOMPARE(vigia.Varrer(), QStringList{QStringLiteral("lote.xml")});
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
        const ResultadoCli outro = ExecutarCli(argumentos(pasta, {QStringLiteral("--uma-vez")}));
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
        const QString assinado = QDir(pasta).filePath(QStringLiteral("processando/morto.xml.d/") + chave
                                                      + QStringLiteral("-mdfe.xml"));
        QVERIFY(QTest::qWaitFor(
            [&] { return QFile::exists(assinado) && requisicoes(QStringLiteral("MDFeRecepcaoSinc")) > recepcoes; },
            30000));
        monitor.kill();
        QVERIFY(monitor.waitForFinished(10000));
        QVERIFY(QFile::exists(QDir(pasta).filePath(QStringLiteral("processando/morto.xml"))));
        QVERIFY(!QFile::exists(QDir(pasta).filePath(QStringLiteral("saida/morto.xml.resposta.json"))));

        const ResultadoCli r = ExecutarCli(argumentos(pasta, {QStringLiteral("--uma-vez"), QStringLiteral("--intervalo"),
                                                              QStringLiteral("100")}));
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
