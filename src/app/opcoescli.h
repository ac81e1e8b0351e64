#pragma once
// The one option layer of obrantel-cli. Each command declares its options
// once (name, value or flag, required, repeatable) and its argument; reading
// the command line, the usage text and the refusals all come from that.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

struct OpcaoCli {
    QString nome;  // "--pfx", "-o"
    QString valor; // the value's name in the usage ("ARQ.pfx"); empty: a flag
    bool obrigatoria = false;
    bool repetivel = false;
    QString faltando; // message when required and missing; empty: "Informe a opção <nome>."
};

// Options several commands take, shown once in the usage under `titulo`.
struct GrupoOpcoesCli {
    QString titulo;
    std::vector<OpcaoCli> opcoes;
};

struct DeclaracaoCli {
    QString argumento;      // the one argument that is not an option ("ARQ.xml"); empty: none
    QString faltaArgumento; // message when that argument is missing
    std::vector<OpcaoCli> opcoes;
    const GrupoOpcoesCli* grupo = nullptr;
    bool varios = false; // the argument may be given more than once (files and folders)
};

class ArgumentosCli
{
public:
    bool tem(const QString& opcao) const { return m_valores.contains(opcao); }
    // The value given; empty when the option is absent or a flag.
    QString valor(const QString& opcao) const;
    QStringList valores(const QString& opcao) const { return m_valores.value(opcao); }
    // The first argument; argumentos() has them all, in order.
    QString argumento() const { return m_argumentos.value(0); }
    const QStringList& argumentos() const { return m_argumentos; }

private:
    friend QString LerArgumentosCli(const DeclaracaoCli&, const QStringList&, ArgumentosCli&);
    QHash<QString, QStringList> m_valores;
    QStringList m_argumentos;
};

// Reads `args` by `declaracao` into `lidos`; the usage error, empty when they
// are right. Values may follow their option or be joined to it by "="
// ("--pfx=a.pfx"). A password option is refused, and no message repeats the
// value of an option it does not know.
QString LerArgumentosCli(const DeclaracaoCli& declaracao, const QStringList& args, ArgumentosCli& lidos);

// The refusal of `arg`, an option nobody declared ("--senha=x" in the place
// of a command as well as after one): names the option, never its value.
QString OpcaoDesconhecida(const QString& arg);

// "ARQ.xml [-o SAIDA.xml]": the argument, the options in declaration order,
// then the group's title.
QString SintaxeCli(const DeclaracaoCli& declaracao);
// "--uf UF [--ca ARQ.pem]".
QString SintaxeOpcoes(const std::vector<OpcaoCli>& opcoes);
