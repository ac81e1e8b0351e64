/*
 * Keeps certificates as PFX files in a folder and lets callers list them, fetch one by serial
 * number or import a new one. Listing and lookup share one walk over the folder, which opens each
 * file with the given password and passes over those that fail. Import works on a single file and
 * lets its failures reach the caller. No state is held between calls: each one reads the folder
 * again, so a file added or removed by hand counts from the next call.
 */
#include "engine/common/repositoriocertificados.h"

#include "common/arquivoduravel.h"
#include "engine/common/engineerror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Both sides of a comparison, and the file name on import, go through here, so "0a 1b" and "0A1B"
// are the same serial.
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
    // A missing folder gives an empty list, so it reads as an empty store. Sorting by name fixes
    // which file wins when two hold the same serial.
    const QStringList nomes =
        dir.entryList({QStringLiteral("*.pfx"), QStringLiteral("*.p12")}, QDir::Files, QDir::Name);
    for (const QString& nome : nomes) {
        QFile arquivo(dir.filePath(nome));
        if (!arquivo.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = arquivo.readAll();
        // The callback runs inside this try, so an EngineError it threw would be swallowed too;
        // callbacks hand results back through captured variables.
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
    // A variable set to an empty text counts as unset. The folder is not created here; ImportarPFX
    // does that.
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
        // False keeps the walk going to the last file.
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
    // A missing folder, a wrong password and an unknown serial all end here, with nothing found.
    if (achado.isEmpty())
        throw EngineError(QStringLiteral("Certificado Série: \"%1\", não encontrado!").arg(numeroSerie),
                          {EtapaErro::Certificado, pasta, {}});
    return achado;
}

TDadosCertificado RepositorioCertificados::ImportarPFX(const QString& pasta, const QString& arquivoPfx,
                                                       const QString& senha,
                                                       const std::function<void(const TDadosCertificado&)>& verificar)
{
    const auto falha = [&](const QString& texto, const QString& motivo = {}) {
        return EngineError(texto, {EtapaErro::Certificado, arquivoPfx, motivo});
    };
    QFile arquivo(arquivoPfx);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw falha(QStringLiteral("Não foi possível ler o arquivo do certificado \"%1\". "
                                   "Verifique se o arquivo existe e se você tem permissão para lê-lo.")
                        .arg(arquivoPfx),
                    arquivo.errorString());
    const QByteArray bytes = arquivo.readAll();
    // A wrong password raises here, before the store is touched.
    const TDadosCertificado dados = TCertificado::AbrirPFX(bytes, senha)->Dados();
    if (verificar)
        verificar(dados);

    // The serial number names the file: only hex digits may reach the path.
    const QString serie = normalizarSerie(dados.NumeroSerie);
    // Lower-case digits were raised above, so they pass; an empty serial is refused, since it
    // would name the file just ".pfx".
    if (!QRegularExpression(QStringLiteral("^[0-9A-F]{1,64}$")).match(serie).hasMatch())
        throw falha(QStringLiteral("O certificado tem um número de série inválido e não pode ser importado."));
    const QDir dir(pasta);
    if (!dir.exists()) {
        if (!QDir().mkpath(pasta))
            throw falha(QStringLiteral("Não foi possível criar a pasta de certificados \"%1\". "
                                       "Verifique as permissões da pasta.")
                            .arg(pasta));
        // Only a folder created here is restricted; an existing one keeps its permissions. The
        // owner needs the execute bit to enter it.
        QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString destino = dir.filePath(serie + QStringLiteral(".pfx"));
    QFile existente(destino);
    if (existente.exists()) {
        // Importing the same file twice succeeds without writing. An existing file that cannot be
        // read counts as different.
        if (existente.open(QIODevice::ReadOnly) && existente.readAll() == bytes)
            return dados; // already imported
        throw falha(QStringLiteral("Já existe na pasta de certificados um arquivo diferente para o certificado de "
                                   "série %1 (\"%2\"). Remova ou renomeie esse arquivo e importe novamente.")
                        .arg(serie, destino));
    }
    QString erro;
    if (!ArquivoDuravel::Gravar(destino, bytes, erro, true))
        throw falha(QStringLiteral("Não foi possível copiar o certificado para a pasta de certificados."), erro);
    return dados;
}
