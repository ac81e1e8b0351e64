/*
 * Walks a folder of PFX files and either collects the data of each one the password opens or stops
 * at the first whose serial number matches. Both lookups share one scan, and the callback's return
 * value decides whether it goes on. Nothing is kept between calls, so each lookup reads and opens
 * the files again.
 */
#include "engine/common/repositoriocertificados.h"

#include "engine/common/engineerror.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Only spaces and letter case are levelled: "0a 1b" becomes "0A1B". Leading zeros and colons stay
// and count in the comparison.
QString normalizarSerie(QString serie)
{
    serie.remove(u' ');
    return serie.toUpper();
}

// Calls `f(bytes, dados)` for each file that opens; stops when it returns true.
template <typename F>
void percorrer(const QString& pasta, const QString& senha, F f)
{
    const QDir dir(pasta);
    // Sorted by name, so when two files hold the same serial number PfxPorNumeroSerie takes the
    // first name.
    const QStringList nomes =
        dir.entryList({QStringLiteral("*.pfx"), QStringLiteral("*.p12")}, QDir::Files, QDir::Name);
    for (const QString& nome : nomes) {
        QFile arquivo(dir.filePath(nome));
        if (!arquivo.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = arquivo.readAll();
        try {
            const auto cert = TCertificado::AbrirPFX(bytes, senha);
            if (f(bytes, cert->Dados()))
                return;
        } catch (const EngineError&) {
            // Another company's file or a damaged one: not part of this list.
        }
    }
}

} // namespace

QString RepositorioCertificados::PastaPadrao()
{
    const QString env = qEnvironmentVariable("OBRANTEL_PASTA_CERTIFICADOS");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/certificados");
}

QList<TDadosCertificado> RepositorioCertificados::ListaCertificados(const QString& pasta, const QString& senha)
{
    QList<TDadosCertificado> lista;
    percorrer(pasta, senha, [&](const QByteArray&, const TDadosCertificado& d) {
        lista << d;
        return false;
    });
    return lista;
}

QByteArray RepositorioCertificados::PfxPorNumeroSerie(const QString& pasta, const QString& numeroSerie,
                                                      const QString& senha)
{
    const QString procurado = normalizarSerie(numeroSerie);
    QByteArray achado;
    percorrer(pasta, senha, [&](const QByteArray& bytes, const TDadosCertificado& d) {
        if (normalizarSerie(d.NumeroSerie) != procurado)
            return false;
        achado = bytes;
        return true;
    });
    // The bytes stay empty unless the callback matched, so a missing folder, a wrong password and
    // an unknown serial number all end in this error.
    if (achado.isEmpty())
        throw EngineError(QStringLiteral("Certificado Série: \"%1\", não encontrado!").arg(numeroSerie),
                          {EtapaErro::Certificado, pasta, {}});
    return achado;
}
