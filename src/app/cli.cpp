#include "cli.h"

#include "criacaobanco.h"
#include "dataerror.h"
#include "func.h"
#include "regerar.h"

namespace {

const char* const Uso =
    "Uso: obrantel-cli <comando> [opções]\n"
    "Comandos:\n"
    "  versao                         mostra a versão do programa\n"
    "  criar-banco CAMINHO.fdb [--demo]\n"
    "                                 cria um banco novo com a estrutura completa (motor embarcado);\n"
    "                                 --demo inclui a empresa, o usuário e as tabelas de demonstração\n"
    "  regerar ENTRADA.xml [-o SAIDA.xml]\n"
    "                                 lê um CT-e ou CT-e OS (com ou sem protocolo) e o grava de novo\n"
    "A senha do SYSDBA vem da variável de ambiente OBRANTEL_SYSDBA_PASSWORD.\n";

int usoIncorreto(QTextStream& erros, const QString& motivo)
{
    erros << motivo << "\n\n" << Uso;
    return SaidaUsoIncorreto;
}

int criarBanco(const QStringList& args, QTextStream& saida, QTextStream& erros)
{
    QString caminho;
    bool demo = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--demo"))
            demo = true;
        else if (a.startsWith(u'-'))
            return usoIncorreto(erros, QStringLiteral("Opção desconhecida: %1").arg(a));
        else if (caminho.isEmpty())
            caminho = a;
        else
            return usoIncorreto(erros, QStringLiteral("Informe um único caminho de banco."));
    }
    if (caminho.isEmpty())
        return usoIncorreto(erros, QStringLiteral("Informe o caminho do banco a criar."));

    ConexaoBanco conexao;
    conexao.caminhoBanco = caminho;
    conexao.senha = qEnvironmentVariable("OBRANTEL_SYSDBA_PASSWORD");
    try {
        CriacaoBanco::criaBanco(conexao, demo);
    } catch (const DataError& e) {
        erros << e.mensagem() << "\n";
        return SaidaRecusada;
    }
    saida << "Banco criado: " << caminho << (demo ? " (com dados de demonstração)" : "") << "\n";
    return SaidaOk;
}

} // namespace

int executaCli(const QStringList& argumentos, QTextStream& saida, QTextStream& erros)
{
    if (argumentos.isEmpty())
        return usoIncorreto(erros, QStringLiteral("Informe um comando."));
    const QString comando = argumentos.first();
    const QStringList resto = argumentos.mid(1);
    if (comando == QLatin1String("versao")) {
        if (!resto.isEmpty())
            return usoIncorreto(erros, QStringLiteral("O comando versao não aceita argumentos."));
        saida << Func::VersaoPrograma() << "\n";
        return SaidaOk;
    }
    if (comando == QLatin1String("criar-banco"))
        return criarBanco(resto, saida, erros);
    if (comando == QLatin1String("regerar"))
        return executaRegerar(resto, saida, erros);
    return usoIncorreto(erros, QStringLiteral("Comando desconhecido: %1").arg(comando));
}
