/*
 * Runs the command-line program to its end and hands back its exit code and both output streams,
 * from which CampoSaida picks single values.
 */
#include "tests/support/execucaocli.h"

#include "tests/support/pastasteste.h"

#include <QProcess>
#include <QRegularExpression>

ResultadoCli ExecutarCli(const QStringList& argumentos, const QStringList& ambienteExtra)
{
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Splits at the first equals sign only: "A=b=c" sets A to "b=c".
    for (const QString& item : ambienteExtra)
        ambiente.insert(item.section(u'=', 0, 0), item.section(u'=', 1));
    p.setProcessEnvironment(ambiente);
    p.start(PastasTeste::Bin() + QStringLiteral("/obrantel-cli"), argumentos);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString CampoSaida(const QString& saida, const QString& nome)
{
    // Multiline mode makes ^ and $ match at each line: for "Total: 5" the name "Total" gives "5".
    // The name is used as a pattern, and the first matching line wins.
    const QRegularExpression linha(QStringLiteral("^%1: (.*)$").arg(nome), QRegularExpression::MultilineOption);
    return linha.match(saida).captured(1);
}
