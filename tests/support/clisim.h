#pragma once
// obrantel-cli as a test runs a web-service command against sefaz-sim: the
// options every such command takes, the exit status, both outputs, and the
// "Nome: valor" lines of the output.

#include "tests/support/ambientesim.h"
#include "tests/support/pastasteste.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

struct ResultadoCli {
    int codigo = -1;
    QString saida;
    QString erros;
};

// Runs `argumentos` with the simulator's service table `tabela`, state `uf`
// and the test certificate; files go to `pasta`.
inline ResultadoCli ExecutarCliServico(const AmbienteSim& amb, const QStringList& argumentos, const QString& uf,
                                       const QString& tabela, const QString& pasta)
{
    QProcess p;
    p.start(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"),
            argumentos
                + QStringList{QStringLiteral("--uf"), uf, QStringLiteral("--ambiente"), QStringLiteral("2"),
                              QStringLiteral("--pfx"), amb.c.a1, QStringLiteral("--senha-arquivo"), amb.c.arquivoSenha,
                              QStringLiteral("--servicos"), amb.sim.Arquivo(tabela), QStringLiteral("--ca"),
                              amb.sim.caServidor(), QStringLiteral("--pasta"), pasta});
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The value of a "Nome: valor" line of the output; empty when absent.
inline QString CampoSaida(const QString& saida, const QString& nome)
{
    const QRegularExpression linha(QStringLiteral("^%1: (.*)$").arg(nome), QRegularExpression::MultilineOption);
    return linha.match(saida).captured(1);
}
