// The option layer of obrantel-cli: what it reads, what it refuses, the usage
// it writes, and that no refusal repeats a password.

#include "app/cli.h"
#include "app/opcoescli.h"

#include <QtTest>

namespace {

// A group shared by commands, with one required option. Its last field is the message given when
// --uf is missing, in place of the general "Informe a opção ..." text.
const GrupoOpcoesCli Grupo = {QStringLiteral("<grupo>"),
                              {{QStringLiteral("--uf"), QStringLiteral("UF"), true, false, QStringLiteral("Falta a UF.")}}};

// One option of each kind: --pfx is required, -o is optional, --flag has no value name and so
// takes no value, and --nota may be repeated. Changing an entry changes the expected problems in
// leitura_data and the line in sintaxe. It keeps a pointer to Grupo, which must therefore outlive
// it.
const DeclaracaoCli Declaracao = {QStringLiteral("ARQ.xml"),
                                  QStringLiteral("Informe o arquivo."),
                                  {{QStringLiteral("--pfx"), QStringLiteral("ARQ.pfx"), true, false, {}},
                                   {QStringLiteral("-o"), QStringLiteral("SAIDA"), false, false, {}},
                                   {QStringLiteral("--flag"), {}, false, false, {}},
                                   {QStringLiteral("--nota"), QStringLiteral("N"), false, true, {}}},
                                  &Grupo};

} // namespace

// Tests the options at two levels, within the test process. Reading and part of the syntax use the
// small declaration above; the usage and password tests go through the real commands.
class TstOpcoesCli : public QObject
{
    Q_OBJECT
private slots:
    void leitura_data();
    void leitura();
    void sintaxe();
    void senhaRecusadaSemEco_data();
    void senhaRecusadaSemEco();
};

void TstOpcoesCli::leitura_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("problema"); // empty: read
    QTest::addColumn<QString>("lido");     // "opção=valor|valor" checked when read

    // The smallest accepted command line. Rows that add to it test one extra thing at a time; rows
    // about something missing spell out their own list.
    const QStringList base = {"a.xml", "--pfx", "c.pfx", "--uf", "SP"};
    QTest::newRow("completo") << base << "" << "--pfx=c.pfx";
    QTest::newRow("valores com =") << QStringList{"a.xml", "--pfx=c.pfx", "--uf=SP"} << "" << "--uf=SP";
    // Only the first = separates name from value, so file names may contain the sign:
    // --pfx=c=d.pfx gives c=d.pfx.
    QTest::newRow("valor com = dentro") << QStringList{"a.xml", "--pfx=c=d.pfx", "--uf", "SP"} << "" << "--pfx=c=d.pfx";
    QTest::newRow("flag") << base + QStringList{"--flag"} << "" << "--flag=";
    // Both ways of giving a value may be mixed, and the values keep the order in which they were
    // typed.
    QTest::newRow("repetível") << base + QStringList{"--nota", "1", "--nota=2"} << "" << "--nota=1|2";
    // A lone hyphen is an ordinary argument, not an option. The last column is empty because only
    // the argument is checked.
    QTest::newRow("hífen sozinho é o argumento") << QStringList{"-", "--pfx", "c", "--uf", "SP"} << "" << "";
    QTest::newRow("sem argumento") << QStringList{"--pfx", "c.pfx", "--uf", "SP"} << "Informe o arquivo." << "";
    QTest::newRow("dois argumentos") << base + QStringList{"b.xml"} << "Argumento inesperado: b.xml" << "";
    QTest::newRow("opção desconhecida") << base + QStringList{"--x=y"} << "Opção desconhecida: --x" << "";
    QTest::newRow("opção curta desconhecida") << base + QStringList{"-x"} << "Opção desconhecida: -x" << "";
    QTest::newRow("opção curta com =") << base + QStringList{"-o=s.pdf"} << "" << "-o=s.pdf";
    QTest::newRow("sem valor no fim") << base + QStringList{"-o"} << "A opção -o precisa de um valor." << "";
    // A declared option is not swallowed as the value of the one before it. Otherwise --pfx would
    // silently receive "--flag" as its file name.
    QTest::newRow("outra opção no lugar do valor")
        << QStringList{"a.xml", "--uf", "SP", "--pfx", "--flag"} << "A opção --pfx precisa de um valor." << "";
    QTest::newRow("repetida") << base + QStringList{"-o", "x", "-o", "y"} << "A opção -o foi informada mais de uma vez."
                              << "";
    QTest::newRow("flag com valor") << base + QStringList{"--flag=sim"} << "A opção --flag não aceita valor." << "";
    QTest::newRow("obrigatória ausente") << QStringList{"a.xml", "--uf", "SP"} << "Informe a opção --pfx." << "";
    // A value made of blanks counts as missing, with the same message as an absent option.
    QTest::newRow("obrigatória vazia") << QStringList{"a.xml", "--uf", "SP", "--pfx", " "} << "Informe a opção --pfx."
                                       << "";
    QTest::newRow("obrigatória do grupo") << QStringList{"a.xml", "--pfx", "c"} << "Falta a UF." << "";
}

void TstOpcoesCli::leitura()
{
    QFETCH(QStringList, args);
    QFETCH(QString, problema);
    QFETCH(QString, lido);
    ArgumentosCli a;
    // An empty problem is the success result, so this one comparison covers both accepted and
    // refused rows.
    QCOMPARE(LerArgumentosCli(Declaracao, args, a), problema);
    if (!problema.isEmpty())
        return;
    // Holds because each accepted row puts its plain argument first; a new accepted row must do
    // the same.
    QCOMPARE(a.argumento(), args.first());
    if (lido.isEmpty())
        return;
    // Splits the expected text at its first = only. "--pfx=c=d.pfx" becomes --pfx and c=d.pfx,
    // while "--flag=" leaves an empty value, which is what a flag must report.
    const QString opcao = lido.section(u'=', 0, 0);
    const QString valores = lido.section(u'=', 1);
    QVERIFY(a.tem(opcao));
    QCOMPARE(a.valores(opcao).join(u'|'), valores);
    // What was not given is not there.
    if (opcao != QLatin1String("-o"))
        QVERIFY(!a.tem(QStringLiteral("-o")));
}

void TstOpcoesCli::sintaxe()
{
    // Required options stand bare, optional ones in brackets, a repeatable one is followed by
    // "...", and the group is shown by its name at the end. The order is that of the declaration.
    QCOMPARE(SintaxeCli(Declaracao), QStringLiteral("ARQ.xml --pfx ARQ.pfx [-o SAIDA] [--flag] [--nota N]... <grupo>"));
    // The commands' usage comes from their declarations.
    QCOMPARE(UsoDoComando(QStringLiteral("cancelar")),
             QStringLiteral("Uso: obrantel-cli cancelar CHAVE --protocolo N --justificativa TEXTO [--pasta PASTA] "
                            "<serviço>\n<serviço>: --uf UF --ambiente 1|2 --pfx ARQ.pfx [--senha-arquivo ARQ] "
                            "[--servicos ARQ.ini] [--ca ARQ.pem] [--schemas PASTA]\n"));
    // An unknown command has no usage of its own: the result is empty, not an error text.
    QCOMPARE(UsoDoComando(QStringLiteral("apagar-tudo")), QString());
    QString out;
    QString err;
    QTextStream saida(&out);
    QTextStream erros(&err);
    // With no command at all, the full list goes to the error stream with status 2, and standard
    // output stays empty for programs that read it.
    QCOMPARE(executaCli({}, saida, erros), 2);
    // The line breaks inside the texts matter: the leading one pins a command to the start of its
    // line, the trailing one proves that nothing follows the syntax.
    for (const char* linha : {"\n  versao ", "\n  imprimir ARQ.xml -o SAIDA.pdf [--evento EVENTO.xml] [--paisagem] "
                                            "[--cancelada]\n", "\n  nao-encerrados --cnpj CNPJ [--pasta PASTA] <serviço>\n"})
        QVERIFY2(err.contains(QString::fromUtf8(linha)), linha);
    QVERIFY(out.isEmpty());
}

// The password may come joined by =, as the next argument, in upper case, under similar names or
// where the command should be. In those last rows a message quoting the unknown command would
// repeat the secret.
void TstOpcoesCli::senhaRecusadaSemEco_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--senha valor") << QStringList{"assinar", "--pfx", "a.pfx", "--senha", "segredo", "a.xml"};
    QTest::newRow("--senha=valor") << QStringList{"consultar", "--senha=segredo"};
    QTest::newRow("--senha=valor no lugar do comando") << QStringList{"--senha=segredo", "consultar"};
    QTest::newRow("--senha valor no lugar do comando") << QStringList{"--senha", "segredo"};
    QTest::newRow("--senha-pfx=valor") << QStringList{"criar-banco", "x.fdb", "--senha-pfx=segredo"};
    QTest::newRow("--password=valor") << QStringList{"versao", "--password=segredo"};
    QTest::newRow("--SENHA=valor") << QStringList{"certificado", "--pfx", "a.pfx", "--SENHA=segredo"};
}

void TstOpcoesCli::senhaRecusadaSemEco()
{
    QFETCH(QStringList, args);
    QString out;
    QString err;
    QTextStream saida(&out);
    QTextStream erros(&err);
    QCOMPARE(executaCli(args, saida, erros), 2);
    saida.flush();
    erros.flush();
    // The refusal must be the first thing written, ahead of any other complaint about the same
    // arguments. The "--senha=valor" row, for instance, also lacks the required options.
    QVERIFY2(err.startsWith(QStringLiteral("A senha não é aceita na linha de comando: use --senha-arquivo ou "
                                           "OBRANTEL_SENHA_PFX.\n")),
             qPrintable(err));
    // Both streams are searched, since a password echoed on either could end up in a terminal or a
    // log.
    QVERIFY2(!err.contains(QLatin1String("segredo")) && !out.contains(QLatin1String("segredo")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TstOpcoesCli)
#include "tst_opcoescli.moc"
