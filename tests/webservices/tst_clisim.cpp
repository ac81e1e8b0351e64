// obrantel-cli document commands run as a user runs them, against sefaz-sim:
// a CT-e sent from an unsigned file, queried, corrected and cancelled by its
// key, a number range voided, and the usage errors.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/ambientesim.h"
#include "tests/support/clisim.h"
#include "tests/support/pastasteste.h"

#include "engine/common/chavedfe.h"
#include "engine/cte/ctexmlwriter.h"
#include "common/func.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Resultado = ResultadoCli;

// Runs obrantel-cli against a simulated web service and judges it by exit code, standard output
// and error text. Test slots write an XML document or take a key, pass a command to executa, and
// read labelled values such as cStat, Protocolo and Arquivo through campo. A value printed by one
// command often feeds the next, as the protocol of a send does for the cancellation. The simulator
// and its folder live in m_amb for the whole run and remember what was issued, so a slot that
// sends or voids needs numbers no earlier slot has used.
QString campo(const QString& saida, const QString& nome)
{
    return CampoSaida(saida, nome);
}

} // namespace

// Qt Test calls the private slots in the order they are declared, and they share one simulator.
// Moving a slot or reusing a document number can therefore change what the service answers.
class TstCliSim : public QObject
{
    Q_OBJECT

    AmbienteSim m_amb;

    // Output folder handed to the commands. It sits inside the environment's directory, apart from
    // the input files, which are written one level up, so a filed document cannot overwrite its
    // own input.
    QString pasta() const { return m_amb.dir.filePath(QStringLiteral("docs")); }

    // Runs a command with the options every web-service command takes.
    Resultado executa(const QStringList& argumentos, const QString& uf = QStringLiteral("SP"),
                      const QString& tabela = QStringLiteral("CTeServicos.ini")) const
    {
        // The defaults suit a CT-e command in SP. The CT-e OS slot passes another state, and the
        // MDF-e slot must name its own service table in each call.
        return ExecutarCliServico(m_amb, argumentos, uf, tabela, pasta());
    }

    // QVERIFY returns from the function it stands in, so a failure here marks the test as failed
    // but the calling slot goes on to its next line.
    static void gravar(const QString& caminho, const QString& texto)
    {
        // The QFile is local, so it is flushed and closed when the helper returns. That has to
        // happen before the tool, another process, opens the path.
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(f.write(texto.toUtf8()) > 0);
    }

private slots:
    void initTestCase()
    {
        QString erro;
        // A failure in initTestCase makes Qt Test skip the remaining slots, so none of them runs
        // without a started simulator.
        QVERIFY2(m_amb.Iniciar(erro), qPrintable(erro));
    }

    // One CT-e through its life: the file is unsigned, the tool signs, sends
    // and files it, then works on its key.
    void cicloDoCTe()
    {
        TCTe cte = CTeFixtures::CTeCompleto(ve300);
        TCTeXmlWriter escritor(cte, CTeFixtures::Opcoes(ve300));
        escritor.GerarXml();
        // Guards the premise of the slot: were the fixture already signed, the send below would
        // not show that the tool signs by itself.
        QVERIFY(!escritor.Xml().contains(QLatin1String("<Signature")));
        const QString arquivo = m_amb.dir.filePath(QStringLiteral("cte.xml"));
        gravar(arquivo, escritor.Xml());
        // The Id is a prefix followed by the 44-digit key, so keeping the digits gives the key
        // that the other commands and the file names use. It is read after GerarXml, when the
        // document is complete.
        const QString chave = Func::SomenteDigitos(cte.infCTe.Id);

        Resultado r = executa({QStringLiteral("enviar"), arquivo});
        // Output and errors are joined in the failure text, because the tool's own explanation is
        // the quickest way to see why a command failed.
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("100"));
        const QString protocolo = campo(r.saida, QStringLiteral("Protocolo"));
        QVERIFY(!protocolo.isEmpty());
        const QString processado = campo(r.saida, QStringLiteral("Arquivo"));
        // The printed path is made absolute before the comparison, so the check is about which
        // file was written and not about how the path is spelled.
        QCOMPARE(QFileInfo(processado).absoluteFilePath(), QDir(pasta()).filePath(chave + QStringLiteral("-cte.xml")));
        QFile f(processado);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray conteudo = f.readAll();
        // The root element shows that the processed form was filed and not just the signed CT-e;
        // the protocol shows that it carries the answer to this very send.
        QVERIFY(conteudo.contains("<cteProc") && conteudo.contains(protocolo.toUtf8()));
        // The input file is left as it was.
        QFile entrada(arquivo);
        QVERIFY(entrada.open(QIODevice::ReadOnly));
        // The text was written as UTF-8 without newline translation and is read back the same way,
        // so one changed byte, such as an added signature, would show up here.
        QCOMPARE(QString::fromUtf8(entrada.readAll()), escritor.Xml());

        r = executa({QStringLiteral("consultar"), chave});
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("100"));
        QCOMPARE(campo(r.saida, QStringLiteral("Protocolo")), protocolo);
        // The query must name the same path as the send, so asking again about a document does not
        // scatter copies under other names.
        QCOMPARE(campo(r.saida, QStringLiteral("Arquivo")), processado);

        // The correction goes in while the CT-e is still authorised, between the query that gives
        // 100 and the cancellation that turns it into 101.
        r = executa({QStringLiteral("carta-correcao"), chave, QStringLiteral("--grupo"), QStringLiteral("ide"),
                     QStringLiteral("--campo"), QStringLiteral("xObs"), QStringLiteral("--valor"),
                     QStringLiteral("Entrega no período da manhã")});
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("135"));
        QVERIFY(QFile::exists(campo(r.saida, QStringLiteral("Arquivo"))));

        // The cancellation quotes the protocol printed by the send. With an empty or different
        // value the exchange would no longer be about this authorisation.
        r = executa({QStringLiteral("cancelar"), chave, QStringLiteral("--protocolo"), protocolo,
                     QStringLiteral("--justificativa"), QStringLiteral("Emitido com dados errados do tomador")});
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("135"));
        const QString cancelamento = campo(r.saida, QStringLiteral("Arquivo"));
        QVERIFY2(cancelamento.endsWith(QLatin1String("-procEventoCTe.xml")) && QFile::exists(cancelamento),
                 qPrintable(r.saida));

        r = executa({QStringLiteral("consultar"), chave});
        // Same command and key as the earlier query, but the status has moved from 100 to 101: the
        // simulator keeps the cancellation.
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("101"));

        // A second send of the same document is refused, with the reason.
        r = executa({QStringLiteral("enviar"), arquivo});
        // Exit code 1 means the command was well formed but the operation failed; usoIncorreto
        // expects 2 for arguments that are wrong in themselves.
        QCOMPARE(r.codigo, 1);
        QVERIFY2(!r.erros.trimmed().isEmpty(), qPrintable(r.saida));
    }

    // A file signed beforehand is sent as well.
    void enviarArquivoAssinado()
    {
        TCTe cte = CTeFixtures::CTeCompleto(ve300);
        // The fixture's own number was used up by cicloDoCTe. Number 200 gives this document
        // another key, so the simulator does not see a second send of the cancelled one.
        cte.ide.nCT = 200;
        TCTeXmlWriter escritor(cte, CTeFixtures::Opcoes(ve300));
        escritor.GerarXml();
        const QString arquivo = m_amb.dir.filePath(QStringLiteral("cte-200.xml"));
        gravar(arquivo, escritor.Xml());
        QString saida;
        // Signs in place: input and -o are the same path, so the file sent next is the signed one.
        // Executar is called directly because this command gets its certificate options here and
        // none of the service options that executa adds.
        QCOMPARE(Executar(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"),
                          {QStringLiteral("assinar"), QStringLiteral("--pfx"), m_amb.c.a1, QStringLiteral("--senha-arquivo"),
                           m_amb.c.arquivoSenha, arquivo, QStringLiteral("-o"), arquivo},
                          &saida),
                 0);
        const Resultado r = executa({QStringLiteral("enviar"), arquivo});
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("100"));
    }

    // The CT-e OS goes synchronously and comes back as cteOSProc.
    void enviarCTeOS()
    {
        TCTe cte = CTeFixtures::CTeOSCompleto(ve300);
        TCTeXmlWriter escritor(cte, CTeFixtures::Opcoes(ve300, moCTeOS));
        escritor.GerarXml();
        const QString arquivo = m_amb.dir.filePath(QStringLiteral("cteos.xml"));
        gravar(arquivo, escritor.Xml());
        const Resultado r = executa({QStringLiteral("enviar"), arquivo}, QStringLiteral("PR"));
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("100"));
        QFile f(campo(r.saida, QStringLiteral("Arquivo")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The CT-e OS has its own wrapper element. Looking for cteProc would not match it, so a
        // document filed under the ordinary wrapper fails here.
        QVERIFY(f.readAll().contains("<cteOSProc"));
    }

    // Voids the numbers 500 to 510, eleven in all, and then repeats the request to see it refused.
    void inutilizarFaixa()
    {
        // Kept in one constant list so that the second run is identical to the first and can only
        // be refused because of what the first one did.
        const QStringList args = {QStringLiteral("inutilizar"), QStringLiteral("--modelo"), QStringLiteral("57"),
                                  QStringLiteral("--serie"), QStringLiteral("1"), QStringLiteral("--inicio"),
                                  QStringLiteral("500"), QStringLiteral("--fim"), QStringLiteral("510"),
                                  QStringLiteral("--ano"), QStringLiteral("24"), QStringLiteral("--justificativa"),
                                  QStringLiteral("Numeração pulada por falha do sistema")};
        Resultado r = executa(args);
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("102"));
        QVERIFY(!campo(r.saida, QStringLiteral("Protocolo")).isEmpty());
        // The CNPJ came from the certificate.
        const QString arquivo = campo(r.saida, QStringLiteral("Arquivo"));
        // No CNPJ is among the arguments, so finding it in the file name shows that the tool
        // filled it in.
        QVERIFY2(QFileInfo(arquivo).fileName().contains(QLatin1String("11222333000181")), qPrintable(arquivo));
        QVERIFY(QFile::exists(arquivo));

        r = executa(args);
        QCOMPARE(r.codigo, 1);
        // The exit code alone could come from a different failure; the word in the message ties it
        // to a range that is already voided.
        QVERIFY2(r.erros.contains(QLatin1String("inutilizada")), qPrintable(r.erros));
    }

    // Each row pairs a command with a fragment of the message it must give. Fragments are enough
    // because usoIncorreto searches for them inside the error text.
    void usoIncorreto_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("mensagem");
        const QString chave = CTeFixtures::kChaveCTe1;
        QTest::newRow("enviar sem arquivo") << QStringList{"enviar"} << "Informe o arquivo XML a enviar.";
        QTest::newRow("consultar sem chave") << QStringList{"consultar"} << "Informe a chave de acesso.";
        // The key keeps its full length of 44 with the last digit, the check digit, replaced by 0.
        // The row depends on the fixture's key not ending in 0.
        QTest::newRow("chave com dígito errado")
            << QStringList{"consultar", chave.left(43) + u'0'} << "Chave de acesso inválida";
        QTest::newRow("chave curta") << QStringList{"consultar", "3524"} << "Chave de acesso inválida";
        QTest::newRow("cancelar sem protocolo")
            << QStringList{"cancelar", chave, "--justificativa", "Emitido com dados errados"}
            << "Informe a opção --protocolo.";
        QTest::newRow("carta sem valor")
            << QStringList{"carta-correcao", chave, "--grupo", "ide", "--campo", "xObs"} << "Informe a opção --valor.";
        // The correction is complete apart from --item, so the complaint can only be about the
        // letter given where a number is expected.
        QTest::newRow("carta com item inválido")
            << QStringList{"carta-correcao", chave, "--grupo", "ide", "--campo", "xObs", "--valor", "x", "--item",
                           "a"}
            << "A opção --item espera um número";
        // The lower bound of --fim follows --inicio: with 10 as the start, the message asks for a
        // number from 10, and 5 falls below it.
        QTest::newRow("inutilizar faixa invertida")
            << QStringList{"inutilizar", "--modelo", "57", "--serie", "1", "--inicio", "10", "--fim", "5",
                           "--ano", "24", "--justificativa", "Numeração pulada por falha"}
            << "A opção --fim espera um número de 10";
        QTest::newRow("inutilizar modelo 58")
            << QStringList{"inutilizar", "--modelo", "58", "--serie", "1", "--inicio", "1", "--fim", "5", "--ano",
                           "24", "--justificativa", "Numeração pulada por falha"}
            << "Informe --modelo 57 (CT-e) ou 67 (CT-e OS).";
        const QString mdfe = MDFeFixtures::kChaveCompleto;
        QTest::newRow("encerrar sem município")
            << QStringList{"encerrar", mdfe, "--protocolo", "935250000012345"} << "Informe a opção --municipio.";
        // The key is a valid CT-e key and the other options are present, so what gets refused is
        // the document model and not the key's form.
        QTest::newRow("encerrar chave de CT-e")
            << QStringList{"encerrar", chave, "--protocolo", "1", "--municipio", "3550308"} << "não é de MDF-e";
        // Nine ones weigh 54, and 54 mod 11 is 10, giving check digit 1; with it the second sum is
        // 65, again 10 and again 1. The number would have to end in 11, so the final 2 is wrong.
        QTest::newRow("condutor com CPF inválido")
            << QStringList{"incluir-condutor", mdfe, "--nome", "JOAO", "--cpf", "11111111112"} << "CPF inválido";
        QTest::newRow("não encerrados sem CNPJ") << QStringList{"nao-encerrados"} << "Informe a opção --cnpj.";
        QTest::newRow("senha na linha de comando")
            << QStringList{"consultar", chave, "--senha", "segredo"} << "A senha não é aceita na linha de comando";
    }

    void usoIncorreto()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, mensagem);
        // The MDF-e rows also run with the default CT-e table. The expected message is still the
        // one about the arguments.
        const Resultado r = executa(argumentos);
        QCOMPARE(r.codigo, 2);
        QVERIFY2(r.erros.contains(mensagem), qPrintable(r.erros));
        // Standard output must stay empty, so a script that reads it never takes a usage message
        // for a result.
        QVERIFY(r.saida.isEmpty());
    }

    // The manifest goes to the MDF-e engine by its root element.
    void enviarEConsultarMDFe()
    {
        TMDFe m = MDFeFixtures::MDFeCompleto();
        TMDFeXmlWriter escritor(m, MDFeFixtures::Opcoes());
        escritor.GerarXml();
        const QString arquivo = m_amb.dir.filePath(QStringLiteral("mdfe.xml"));
        gravar(arquivo, escritor.Xml());
        const QString tabela = QStringLiteral("MDFeServicos.ini");
        Resultado r = executa({QStringLiteral("enviar"), arquivo}, QStringLiteral("SP"), tabela);
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("100"));
        const QString processado = campo(r.saida, QStringLiteral("Arquivo"));
        // The expected name uses the fixture's constant, so the key in the generated document has
        // to match it. Changing the fixture's number, date or issuer means changing the constant
        // too.
        QCOMPARE(QFileInfo(processado).fileName(), MDFeFixtures::kChaveCompleto + QStringLiteral("-mdfe.xml"));
        QFile f(processado);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("<mdfeProc"));

        r = executa({QStringLiteral("consultar"), MDFeFixtures::kChaveCompleto}, QStringLiteral("SP"), tabela);
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("100"));
        QCOMPARE(campo(r.saida, QStringLiteral("Arquivo")), processado);
        // Taken from the query and reused below, both to recognise the manifest in the list of
        // open ones and to close it.
        const QString protocolo = campo(r.saida, QStringLiteral("Protocolo"));

        // A driver included, then the manifest closed: no longer open, no longer cancellable.
        const QString chave = MDFeFixtures::kChaveCompleto;
        // The CPF is passed with its dots and dash, so this also checks that the tool accepts the
        // punctuated form.
        r = executa({QStringLiteral("incluir-condutor"), chave, QStringLiteral("--nome"),
                     QStringLiteral("JOAO DA SILVA SEGUNDO"), QStringLiteral("--cpf"), QStringLiteral("529.982.247-25")},
                    QStringLiteral("SP"), tabela);
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("135"));
        QVERIFY(QFile::exists(campo(r.saida, QStringLiteral("Arquivo"))));

        r = executa({QStringLiteral("nao-encerrados"), QStringLiteral("--cnpj"), MDFeFixtures::kCnpjEmitente},
                    QStringLiteral("SP"), tabela);
        // The key and the protocol must stand together, separated by one space. Finding each alone
        // would not show that they belong to the same manifest.
        QVERIFY2(r.codigo == 0 && r.saida.contains(chave + u' ' + protocolo), qPrintable(r.saida + r.erros));

        r = executa({QStringLiteral("encerrar"), chave, QStringLiteral("--protocolo"), protocolo,
                     QStringLiteral("--municipio"), QStringLiteral("3550308")},
                    QStringLiteral("SP"), tabela);
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        QCOMPARE(campo(r.saida, QStringLiteral("cStat")), QStringLiteral("135"));

        r = executa({QStringLiteral("consultar"), chave}, QStringLiteral("SP"), tabela);
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
        r = executa({QStringLiteral("nao-encerrados"), QStringLiteral("--cnpj"), MDFeFixtures::kCnpjEmitente},
                    QStringLiteral("SP"), tabela);
        // The exit code is still 0: the closed manifest leaving the list is a normal result and
        // not a failure of the query.
        QVERIFY2(r.codigo == 0 && !r.saida.contains(chave), qPrintable(r.saida + r.erros));

        r = executa({QStringLiteral("cancelar"), chave, QStringLiteral("--protocolo"), protocolo,
                     QStringLiteral("--justificativa"), QStringLiteral("Viagem cancelada pelo contratante")},
                    QStringLiteral("SP"), tabela);
        QCOMPARE(r.codigo, 1);
        // The fragment stops before the accented letters because QLatin1String takes single bytes,
        // while the accents in this source are several bytes long.
        QVERIFY2(r.erros.contains(QLatin1String("Rejei")), qPrintable(r.erros));
    }

    // A failure shows, under its message, the stage, the document and the
    // transport's own reason.
    void falhaComContexto()
    {
        // The key is built with valid digits for number 9100, which no other slot issues. A
        // malformed key would end with exit code 2 before anything was sent, and the transport
        // failure would not be reached.
        const QString chave = ChaveAcesso::Montar(35, QDate::currentDate(), CTeFixtures::kCnpjEmitente, 57, 1, 9100,
                                                  1, 12345678);
        // The fault is set up before the command runs, since the simulator has to know of it when
        // the request arrives.
        QVERIFY(m_amb.sim.Falha("derrubar"));
        const Resultado r = executa({QStringLiteral("consultar"), chave});
        QCOMPARE(r.codigo, 1);
        // The line breaks are part of the expected text: they pin the two labels to lines of their
        // own, in this order, with nothing after the key.
        QVERIFY2(r.erros.contains(QStringLiteral("\nEtapa: Envio ao WebService\nDocumento: ") + chave + u'\n'),
                 qPrintable(r.erros));
        // Only the label is checked, because the reason itself is worded by the transport layer.
        QVERIFY2(r.erros.contains(QLatin1String("\nMotivo: ")), qPrintable(r.erros));
    }
};

// A run without a GUI is enough for QProcess and needs no display. The moc include that follows
// supplies the meta-object through which Qt Test finds the slots.
QTEST_GUILESS_MAIN(TstCliSim)
#include "tst_clisim.moc"
