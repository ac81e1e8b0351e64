#pragma once
// poppler-utils and zbar run on the PDFs the printers write, to read back
// their text, properties and bar codes.

#include <QDebug>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace FerramentasPdf {

// Standard output of the tool; "" and a warning when it cannot run or hangs.
inline QString SaidaDe(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    if (!processo.waitForFinished(60000) || processo.exitStatus() != QProcess::NormalExit) {
        processo.kill();
        processo.waitForFinished(5000);
        qWarning() << programa << "não terminou";
        return {};
    }
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// The text as laid out.
inline QString Texto(const QString& arquivo)
{
    return SaidaDe(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
}

// A line "Campo:   valor" of pdfinfo.
inline QString Informacao(const QString& arquivo, const QString& campo)
{
    const QString info = SaidaDe(QStringLiteral("pdfinfo"), {arquivo});
    return QRegularExpression(QStringLiteral("(?m)^%1:\\s+(.*)$").arg(campo)).match(info).captured(1).trimmed();
}

} // namespace FerramentasPdf
