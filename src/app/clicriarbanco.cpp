// obrantel-cli criar-banco: a new database file made by the embedded engine.

#include "app/cli.h"

#include "data/criacaobanco.h"
#include "data/dataerror.h"

// Takes the database path from the argument and the password from an environment variable, passes
// both to CriacaoBanco::criaBanco, and turns a DataError into a refusal, so the success line is
// printed after creation returns normally.
int executaCriarBanco(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    const bool demo = a.tem(QStringLiteral("--demo"));
    ConexaoBanco conexao;
    conexao.caminhoBanco = a.argumento();
    conexao.senha = qEnvironmentVariable("OBRANTEL_SYSDBA_PASSWORD");
    try {
        CriacaoBanco::criaBanco(conexao, demo);
    } catch (const DataError& e) {
        return Recusado(erros, e.mensagem());
    }
    saida << "Banco criado: " << conexao.caminhoBanco << (demo ? " (com dados de demonstração)" : "") << "\n";
    return SaidaOk;
}
