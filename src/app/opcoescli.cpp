/*
 * Reads a command line against a declaration and builds the usage text from that same declaration.
 * LerArgumentosCli walks the arguments once, looks each option up with procurar, stores the values
 * in ArgumentosCli, and only then checks for what is missing. It stops at the first problem and
 * returns its text; an empty string means success, and only then is the result complete.
 */
#include "app/opcoescli.h"

namespace {

const OpcaoCli* procurar(const DeclaracaoCli& declaracao, const QString& nome)
{
    // The command's own options are searched first, so they win over a group option of the same
    // name. The pointer refers into the declaration, which must outlive it.
    for (const OpcaoCli& o : declaracao.opcoes)
        if (o.nome == nome)
            return &o;
    if (declaracao.grupo)
        for (const OpcaoCli& o : declaracao.grupo->opcoes)
            if (o.nome == nome)
                return &o;
    return nullptr;
}

// Passwords come from a file or the environment: an option that looks like
// one is refused by name, never echoed.
bool pareceSenha(const QString& nome)
{
    // Matches anywhere in the name, so --senha-arquivo matches too; it gets through where it is
    // declared, because only unknown options are tested here.
    return nome.contains(QLatin1String("senha"), Qt::CaseInsensitive)
           || nome.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

QString faltando(const OpcaoCli& o)
{
    return o.faltando.isEmpty() ? QStringLiteral("Informe a opção %1.").arg(o.nome) : o.faltando;
}

template <class Funcao>
void paraCada(const DeclaracaoCli& declaracao, Funcao funcao)
{
    for (const OpcaoCli& o : declaracao.opcoes)
        funcao(o);
    if (declaracao.grupo)
        for (const OpcaoCli& o : declaracao.grupo->opcoes)
            funcao(o);
}

} // namespace

QString ArgumentosCli::valor(const QString& opcao) const
{
    // For a repeated option the last value wins.
    const QStringList v = m_valores.value(opcao);
    return v.isEmpty() ? QString() : v.constLast();
}

QString LerArgumentosCli(const DeclaracaoCli& declaracao, const QStringList& args, ArgumentosCli& lidos)
{
    lidos = {};
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // A lone "-" counts as an argument, not an option.
        if (!arg.startsWith(u'-') || arg.size() == 1) {
            if (declaracao.argumento.isEmpty() || (!lidos.m_argumentos.isEmpty() && !declaracao.varios))
                return QStringLiteral("Argumento inesperado: %1").arg(arg);
            lidos.m_argumentos << arg;
            continue;
        }
        // Only the first "=" splits: "--pfx=a=b.pfx" gives the value "a=b.pfx".
        const qsizetype igual = arg.indexOf(u'=');
        const QString nome = igual < 0 ? arg : arg.left(igual);
        const OpcaoCli* opcao = procurar(declaracao, nome);
        if (!opcao)
            return OpcaoDesconhecida(arg);
        if (lidos.m_valores.contains(nome) && !opcao->repetivel)
            return QStringLiteral("A opção %1 foi informada mais de uma vez.").arg(nome);
        QString valor;
        if (opcao->valor.isEmpty()) {
            if (igual >= 0)
                return QStringLiteral("A opção %1 não aceita valor.").arg(nome);
        } else if (igual >= 0) {
            valor = arg.mid(igual + 1);
        } else {
            // A following option is never taken as the value (it could be
            // a password option swallowed unseen).
            if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--")))
                return QStringLiteral("A opção %1 precisa de um valor.").arg(nome);
            valor = args.at(++i);
        }
        // A flag stores an empty string, which is what lets tem() find it.
        lidos.m_valores[nome].append(valor);
    }
    if (!declaracao.argumento.isEmpty() && lidos.m_argumentos.isEmpty())
        return declaracao.faltaArgumento;
    QString problema;
    // Only the first missing option is reported, the command's own before the group's. A blank
    // value such as "--pfx=" counts as missing.
    paraCada(declaracao, [&](const OpcaoCli& o) {
        if (problema.isEmpty() && o.obrigatoria && lidos.valor(o.nome).trimmed().isEmpty())
            problema = faltando(o);
    });
    return problema;
}

QString OpcaoDesconhecida(const QString& arg)
{
    // Without "=" indexOf gives -1, and left(-1) keeps the whole text.
    const QString nome = arg.left(arg.indexOf(u'='));
    if (pareceSenha(nome))
        return QStringLiteral("A senha não é aceita na linha de comando: use --senha-arquivo ou "
                              "OBRANTEL_SENHA_PFX.");
    return QStringLiteral("Opção desconhecida: %1").arg(nome);
}

QString SintaxeOpcoes(const std::vector<OpcaoCli>& opcoes)
{
    QStringList partes;
    for (const OpcaoCli& o : opcoes) {
        const QString texto = o.valor.isEmpty() ? o.nome : o.nome + u' ' + o.valor;
        // A repeatable optional option reads "[--ca ARQ.pem]...".
        partes << (o.obrigatoria ? texto : u'[' + texto + u']') + (o.repetivel ? QStringLiteral("...") : QString());
    }
    return partes.join(u' ');
}

QString SintaxeCli(const DeclaracaoCli& declaracao)
{
    QStringList partes;
    if (!declaracao.argumento.isEmpty())
        partes << declaracao.argumento;
    if (!declaracao.opcoes.empty())
        partes << SintaxeOpcoes(declaracao.opcoes);
    if (declaracao.grupo)
        partes << declaracao.grupo->titulo;
    return partes.join(u' ');
}
