// Filing a document over one already filed: a file that holds a protocol (of
// the document or of an event) is never replaced by a text that lacks it.

#include "engine/cte/cteengine.h"
#include "tests/engine/ctefixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Seeds a temporary file with one document, files another text over it and checks what is left on
// disk. The table-driven test calls GravarDocumento directly and lets a log callback mark the
// refusal as handled, so a refusal comes back as false. The second test goes through the document
// list with no callback and expects an exception for the same refusal. The rows combine small
// texts built at the top: signed without protocol, processed with one, and processed with an event
// that carries its own.
QString ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// QVERIFY returns from this helper alone: a failed write marks the test as failed, but the caller
// goes on with its next line.
void escrever(const QString& caminho, const QString& texto)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(f.write(texto.toUtf8()) > 0);
}

const QString Assinado = QStringLiteral("<CTe><infCte Id=\"CTe1\"/></CTe>");
// The line break and spaces before nProt matter to the "mesmo protocolo" row, which strips them to
// get a text with other bytes and the same number.
QString processado(const QString& nProt, const QString& extra = {})
{
    return QStringLiteral("<cteProc><CTe><infCte Id=\"CTe1\"/></CTe><protCTe><infProt>\n  <nProt>%1</nProt>\n"
                          "</infProt></protCTe>%2</cteProc>")
        .arg(nProt, extra);
}
// The event number differs from every document number in the table, so a refusal message shows
// which of the two protocols would be lost.
const QString Evento = QStringLiteral("<procEventoCTe><retEventoCTe><infEvento><nProt>135240000000099</nProt>"
                                      "</infEvento></retEventoCTe></procEventoCTe>");

} // namespace

class TstArquivamento : public QObject
{
    Q_OBJECT

private slots:
    void protocoloNaoSePerde_data()
    {
        QTest::addColumn<QString>("arquivado"); // empty: no file yet
        QTest::addColumn<QString>("novo");
        QTest::addColumn<QString>("perdido");   // empty: the new text is written
        QTest::newRow("sem arquivo") << QString() << Assinado << QString();
        // The added space makes the new text differ from the filed one, so the final comparison
        // proves that the file was rewritten.
        QTest::newRow("assinado sobre assinado") << Assinado << Assinado + u' ' << QString();
        QTest::newRow("processado sobre assinado") << Assinado << processado("135240000000001") << QString();
        QTest::newRow("mesmo protocolo") << processado("135240000000001")
                                         << processado("135240000000001").replace("\n  ", "") << QString();
        QTest::newRow("assinado sobre processado") << processado("135240000000001") << Assinado << "135240000000001";
        QTest::newRow("outro protocolo") << processado("135240000000001") << processado("135240000000002")
                                         << "135240000000001";
        // The document protocol is in both texts and just the event goes away, so the refusal must
        // name the number ending in 099.
        QTest::newRow("evento some") << processado("135240000000001", Evento) << processado("135240000000001")
                                     << "135240000000099";
        QTest::newRow("evento acrescentado") << processado("135240000000001") << processado("135240000000001", Evento)
                                             << QString();
    }

    void protocoloNaoSePerde()
    {
        QFETCH(QString, arquivado);
        QFETCH(QString, novo);
        QFETCH(QString, perdido);
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("doc-cte.xml"));
        if (!arquivado.isEmpty())
            escrever(caminho, arquivado);
        TCTeEngine motor;
        QString mensagem;
        // Setting tratado turns the expected exception into a false return, which lets one test
        // body serve accepted and refused rows.
        motor.OnGerarLog = [&mensagem](const QString& texto, bool& tratado) {
            mensagem = texto;
            tratado = true;
        };
        const bool gravou = motor.GravarDocumento(caminho, novo);
        QCOMPARE(gravou, perdido.isEmpty());
        if (gravou) {
            // The rows carry no XML declaration, so it is taken off the file's text before
            // comparing.
            QCOMPARE(TDFeEngine::SemDeclaracao(ler(caminho)), novo);
        } else {
            QCOMPARE(ler(caminho), arquivado);
            QVERIFY2(mensagem.contains(perdido) && mensagem.contains(caminho), qPrintable(mensagem));
            QCOMPARE(motor.UltimoErro()->etapa(), EtapaErro::Gravacao);
        }
    }

    // Through the document list: a signed CT-e loaded again and filed under
    // the name of its processed file leaves that file alone.
    void listaNaoSobrescreveProcessado()
    {
        TCTe cte = CTeFixtures::CTeCompleto(ve300);
        const QString assinado = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300));
        // This changes the same cte object, so the signed text without protocol has to be
        // generated before it.
        CTeFixtures::SimularAutorizacao(cte);
        const QString autorizado = CTeFixtures::GerarAssinado(cte, CTeFixtures::Opcoes(ve300));
        QVERIFY(autorizado.contains(QLatin1String("<nProt>")) && !assinado.contains(QLatin1String("<nProt>")));
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("cte.xml"));
        escrever(caminho, autorizado);

        TCTeEngine motor;
        QVERIFY(motor.Conhecimentos().LoadFromString(assinado));
        QVERIFY_THROWS_EXCEPTION(EngineError, motor.Conhecimentos().GravarXML(caminho));
        QCOMPARE(ler(caminho), autorizado);

        // A fresh engine keeps the first signed document out of the list that is filed here.
        TCTeEngine outro;
        QVERIFY(outro.Conhecimentos().LoadFromString(autorizado));
        QVERIFY(outro.Conhecimentos().GravarXML(caminho));
        QVERIFY(ler(caminho).contains(QLatin1String("<nProt>")));
    }
};

QTEST_GUILESS_MAIN(TstArquivamento)
#include "tst_arquivamento.moc"
