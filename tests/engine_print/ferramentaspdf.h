#pragma once
// poppler-utils and zbar run on the PDFs the printers write, to read back
// their text, properties and bar codes.

#include <QDebug>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

// The text of one page (from 1) as laid out.
inline QString TextoPagina(const QString& arquivo, int pagina)
{
    const QString p = QString::number(pagina);
    return SaidaDe(
        QStringLiteral("pdftotext"),
        { QStringLiteral("-layout"), QStringLiteral("-f"), p, QStringLiteral("-l"), p, arquivo, QStringLiteral("-") });
}

// A word as pdftotext -bbox finds it: its page (from 0) and box in points.
struct Palavra
{
    int pagina = 0;
    QRectF caixa;
    QString texto;
};

inline QList<Palavra> Palavras(const QString& arquivo)
{
    const QString html = SaidaDe(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arquivo, QStringLiteral("-")});
    static const QRegularExpression marca(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Palavra> palavras;
    int pagina = -1;
    for (auto it = marca.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++pagina;
            continue;
        }
        QString texto = m.captured(5);
        texto.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
        texto.replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"));
        texto.replace(QLatin1String("&amp;"), QLatin1String("&"));
        palavras.append({pagina, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                        QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                         texto});
    }
    return palavras;
}

// The codes zbarimg reads on page 1 rasterised at `dpi` ("CODE-128:...", "QR-Code:...").
inline QString CodigosLidos(const QString& arquivo, int dpi)
{
    QTemporaryDir pasta;
    const QString raiz = pasta.filePath(QStringLiteral("pagina"));
    SaidaDe(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), arquivo, raiz});
    return SaidaDe(QStringLiteral("zbarimg"), {QStringLiteral("-q"), raiz + QStringLiteral(".png")});
}

} // namespace FerramentasPdf
