/*
 * Checks the XML signature of a document with the external program xmlsec1 and turns the outcome
 * into a rejection, or into no value when it is accepted. The document goes to a temporary file,
 * which is verified against the authority's certificate. If that fails, a second run without the
 * chain check separates a chain problem from a wrong signature.
 */
#include "tools/sefaz-sim/assinaturasim.h"

#include <QProcess>
#include <QTemporaryFile>

namespace {

constexpr int PrazoMs = 30000;

bool xmlsec(const QStringList& argumentos, QString& saida)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmlsec1"), argumentos);
    // Ends standard input, so the program cannot wait for data.
    p.closeWriteChannel();
    if (!p.waitForFinished(PrazoMs)) {
        p.kill();
        p.waitForFinished(PrazoMs);
        saida = QStringLiteral("xmlsec1 não terminou no prazo");
        return false;
    }
    saida = QString::fromLocal8Bit(p.readAll()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

std::optional<Situacao> VerificarAssinatura(const QString& documento, const QString& elementoAssinado,
                                            const QString& caPem, QString& detalhe)
{
    QTemporaryFile arquivo;
    // The flush matters because another process reads the file while it is still open here.
    if (!arquivo.open() || arquivo.write(documento.toUtf8()) < 0 || !arquivo.flush()) {
        detalhe = QStringLiteral("arquivo temporário: %1").arg(arquivo.errorString());
        return SituacaoDoCodigo(Codigo::AssinaturaDifere);
    }
    // Declares Id as an identifier, so the signature's reference to the signed element can be
    // resolved.
    const QStringList base{QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), elementoAssinado};
    if (xmlsec(base + QStringList{QStringLiteral("--trusted-pem"), caPem, arquivo.fileName()}, detalhe))
        return std::nullopt;
    // Right signature by a certificate the authority does not trust, or a wrong signature.
    QString semCadeia;
    // Its output goes to a separate string, so detalhe keeps the message of the first run.
    if (xmlsec(base + QStringList{QStringLiteral("--insecure"), arquivo.fileName()}, semCadeia))
        return SituacaoDoCodigo(Codigo::CadeiaCertificacao);
    return SituacaoDoCodigo(Codigo::AssinaturaDifere);
}
