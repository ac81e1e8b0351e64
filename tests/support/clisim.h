#pragma once
// obrantel-cli as a test runs a web-service command against sefaz-sim: the
// options every such command takes, around the shared runner.

#include "tests/support/ambientesim.h"
#include "tests/support/execucaocli.h"

#include <QStringList>

// Runs `argumentos` with the simulator's service table `tabela`, state `uf`
// and the test certificate; files go to `pasta`.
inline ResultadoCli ExecutarCliServico(const AmbienteSim& amb, const QStringList& argumentos, const QString& uf,
                                       const QString& tabela, const QString& pasta)
{
    return ExecutarCli(argumentos
                       + QStringList{QStringLiteral("--uf"), uf, QStringLiteral("--ambiente"), QStringLiteral("2"),
                                     QStringLiteral("--pfx"), amb.c.a1, QStringLiteral("--senha-arquivo"),
                                     amb.c.arquivoSenha, QStringLiteral("--servicos"), amb.sim.Arquivo(tabela),
                                     QStringLiteral("--ca"), amb.sim.caServidor(), QStringLiteral("--pasta"), pasta});
}
