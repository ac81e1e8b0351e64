/*
 * Names, packs and unpacks database backups and turns the server's progress lines into texts for
 * display. The file names and DataHoraDoNome share one timestamp layout, so a change to carimbo
 * must be matched in the parser. Compacta and Extrai both write a hidden temporary file beside the
 * target, hand it to ArquivoDuravel::Publicar once complete, and return false with a message in
 * erro on failure. TradutorFases is the one part that keeps state between calls: the texts it has
 * already given.
 */
#include "backup/backupbanco.h"

#include "common/arquivoduravel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

namespace {

// Resolution is one minute: 31 December 2023 at 23:59 gives "31122023_2359", and a second backup
// in that minute gets the same name. In Qt formats MM is the month and mm the minutes.
QString carimbo(const QDateTime& quando)
{
    return quando.toString(QStringLiteral("ddMMyyyy_HHmm"));
}

QString nativo(const QString& caminho)
{
    return QDir::toNativeSeparators(QFileInfo(caminho).absoluteFilePath());
}

// A hidden name beside `destino` that the archive listing (*.dts) never takes.
QString temporarioAoLado(const QString& destino)
{
    const QFileInfo info(destino);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.'
        + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
}

// The entry's path inside `pasta`, or empty when it would leave it.
QString destinoSeguro(const QString& pasta, QString nome)
{
    // Backslashes become slashes first, so "..\x" is caught by the same test as "../x".
    nome.replace(u'\\', u'/');
    if (nome.isEmpty() || nome.startsWith(u'/') || (nome.size() > 1 && nome[1] == u':'))
        return {};
    for (const QString& parte : nome.split(u'/'))
        if (parte == u"..")
            return {};
    const QString raiz = QDir::cleanPath(QFileInfo(pasta).absoluteFilePath());
    const QString alvo = QDir::cleanPath(raiz + u'/' + nome);
    // The added slash stops a sibling from passing: with the root "/r", "/r2/x" does not start
    // with "/r/". An entry that resolves to the folder itself, such as ".", is refused too.
    return alvo.startsWith(raiz + u'/') ? alvo : QString();
}

} // namespace

namespace BackupBanco {

QString ArquivoBackup(const QString& pasta, const QDateTime& quando)
{
    return QDir(pasta).filePath(QStringLiteral("ZubraBKP_") + carimbo(quando) + QStringLiteral(".bck"));
}

QString ArquivoCompactado(const QString& pasta, const QDateTime& quando)
{
    return QDir(pasta).filePath(QStringLiteral("BackupZUBRA_") + carimbo(quando) + QStringLiteral(".dts"));
}

bool DataHoraDoNome(const QString& nome, QDate& data, QTime& hora)
{
    // For "BackupZUBRA_31122023_2359.dts" the text before the first "_" is dropped, "31122023"
    // goes to the date and "2359" to the time. Expects a bare file name, since a "_" or "." in a
    // folder would shift the parts.
    QString textoData, textoHora;
    int separadores = 0;
    for (const QChar c : nome) {
        if (c == u'.')
            break;
        if (c == u'_') {
            ++separadores;
            continue;
        }
        if (separadores == 1)
            textoData += c;
        else if (separadores >= 2)
            textoHora += c;
    }
    data = QDate::fromString(textoData.left(8), QStringLiteral("ddMMyyyy"));
    hora = QTime::fromString(textoHora.left(4), QStringLiteral("HHmm"));
    // The date must have exactly eight characters, while the time may run on: "235959" is read as
    // 23:59. data and hora are assigned even when the result is false.
    return textoData.size() == 8 && textoHora.size() >= 4 && data.isValid() && hora.isValid();
}

QList<TradutorFases::Fase> TradutorFases::traduz(const QString& linha)
{
    struct Regra {
        const char* contem;
        const char* texto;
        bool umaVez;
        const char* ouContem = nullptr; // Firebird 3 writes these two in lower case
    };
    // Matching is case-sensitive and by substring. A null texto marks the collations rule, which
    // yields two phases; umaVez false lets "creating indexes" give its text for each matching
    // line.
    static const Regra regras[] = {
        { "writing shadow files", "Arquivos Ocultos...", true },
        { "writing tables", "Tabelas...", true },
        { "writing functions", "Funções...", true },
        { "writing types", "Tipos...", true },
        { "writing filters", "Filtros...", true },
        { "writing id generators", "Geradores...", true },
        { "writing stored procedures", "Procedimentos...", true },
        { "writing exceptions", "Exceções...", true },
        { "writing Character Sets", "Tipo de Caracteres...", true, "writing character sets" },
        { "writing Collations", nullptr, true, "writing collations" },
        { "writing triggers", "Gatilhos...", true },
        { "writing trigger messages", "Mensagens...", true },
        { "writing table constraints", "Chaves...", true },
        { "writing referential constraints", "Referências...", true },
        { "writing check constraints", "Verificações...", true },
        { "creating indexes", "Índices...", false },
        { "writing SQL roles", "Páginas...", true },
    };
    QList<Fase> fases;
    // This phase bypasses m_dados, so it is given for every matching line.
    if (linha.contains(QLatin1String("writing domains")) || linha.contains(QLatin1String("started transaction")))
        fases.append({ QStringLiteral("Domínios..."), true });
    for (const Regra& r : regras) {
        if (!linha.contains(QLatin1String(r.contem)) && !(r.ouContem && linha.contains(QLatin1String(r.ouContem))))
            continue;
        // The records are written right after the collations: both texts
        // come together, and only the records count on the bar.
        const QString texto = r.texto ? QString::fromUtf8(r.texto) : QStringLiteral("Registros...");
        // The key is the displayed text, not the rule, and it is remembered until reinicia() is
        // called.
        if (r.umaVez && m_dados.contains(texto))
            continue;
        m_dados.insert(texto);
        if (!r.texto)
            fases.append({ QStringLiteral("Collations..."), false });
        fases.append({ texto, true });
    }
    return fases;
}

bool Compacta(const QString& arquivo, const QString& destino, QString& erro)
{
    auto falha = [&](const QString& motivo) {
        erro = QStringLiteral("Não foi possível montar o arquivo compactado \"%1\": %2").arg(nativo(destino), motivo);
        return false;
    };
    if (QFileInfo::exists(destino))
        return falha(QStringLiteral("já existe um arquivo com este nome. Aguarde um minuto e faça o backup de novo."));
    // Opened only to prove that this station can read the file, so the message can explain the
    // shared folder.
    QFile leitura(arquivo);
    if (!leitura.open(QIODevice::ReadOnly))
        return falha(QStringLiteral("o arquivo de backup \"%1\" não pôde ser lido nesta estação (%2). A pasta de "
                                    "backup deve ser a mesma para o servidor do banco e para esta estação.")
                         .arg(nativo(arquivo), leitura.errorString()));
    leitura.close();

    // libzip writes the archive under a hidden name; it takes its own name
    // only once complete and synced.
    const QString temporario = temporarioAoLado(destino);
    int codigo = 0;
    zip_t* zip = zip_open(QFile::encodeName(temporario).constData(), ZIP_CREATE | ZIP_EXCL, &codigo);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, codigo);
        const QString motivo = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return falha(motivo);
    }
    auto descarta = [&](const QString& motivo) {
        zip_discard(zip);
        QFile::remove(temporario);
        return falha(motivo);
    };
    // Start 0 and length 0 mean the whole file. The data is read during zip_close, so arquivo must
    // stay in place until then.
    zip_source_t* fonte = zip_source_file(zip, QFile::encodeName(arquivo).constData(), 0, 0);
    if (!fonte)
        return descarta(QString::fromLocal8Bit(zip_strerror(zip)));
    const QByteArray nome = QFileInfo(arquivo).fileName().toUtf8();
    const zip_int64_t indice = zip_file_add(zip, nome.constData(), fonte, ZIP_FL_ENC_UTF_8);
    if (indice < 0) {
        // zip_file_add takes ownership of the source only on success, so here it must be freed by
        // hand.
        zip_source_free(fonte);
        return descarta(QString::fromLocal8Bit(zip_strerror(zip)));
    }
    if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE, 0) < 0)
        return descarta(QString::fromLocal8Bit(zip_strerror(zip)));
    // The compression happens here, so read and disk-full errors surface now. After a failed close
    // the archive is still open, which is why it can still be discarded.
    if (zip_close(zip) < 0)
        return descarta(QString::fromLocal8Bit(zip_strerror(zip)));
    // Publicar receives erro directly, so falha is not used here.
    if (!ArquivoDuravel::Publicar(temporario, destino, erro)) {
        QFile::remove(temporario);
        return false;
    }
    return true;
}

bool Extrai(const QString& arquivo, const QString& pasta, QStringList& extraidos, QString& erro)
{
    auto falha = [&](const QString& motivo) {
        erro = QStringLiteral("Não foi possível extrair o arquivo compactado \"%1\": %2").arg(nativo(arquivo), motivo);
        return false;
    };
    int codigo = 0;
    zip_t* zip = zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY, &codigo);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, codigo);
        const QString motivo = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return falha(motivo + QStringLiteral(". Verifique se o arquivo é um backup gerado por este programa."));
    }
    // Closes the archive on every return below; zip_discard suits an archive opened read-only, as
    // there are no changes to save.
    struct Fecha {
        zip_t* z;
        ~Fecha() { zip_discard(z); }
    } fecha { zip };

    // Every name is checked before the first byte is written.
    const zip_int64_t total = zip_get_num_entries(zip, 0);
    QStringList destinos;
    // destinos keeps one path per entry, at the entry's index, which the second loop relies on. An
    // entry without a name becomes an empty string and is refused.
    for (zip_int64_t i = 0; i < total; ++i) {
        const char* bruto = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const QString nome = bruto ? QString::fromUtf8(bruto) : QString();
        const QString alvo = destinoSeguro(pasta, nome);
        if (alvo.isEmpty())
            return falha(QStringLiteral("a entrada \"%1\" sairia da pasta de restauração, e o arquivo foi recusado. "
                                        "Use um backup gerado por este programa.")
                             .arg(nome));
        destinos << alvo;
    }

    QByteArray bloco(1 << 16, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < total; ++i) {
        const QString& alvo = destinos[int(i)];
        const char* bruto = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        // The raw name is examined because cleanPath has already dropped the trailing slash from
        // alvo. Folders are created but not added to extraidos.
        if (bruto && QByteArray(bruto).endsWith('/')) {
            if (!QDir().mkpath(alvo))
                return falha(QStringLiteral("a pasta \"%1\" não pôde ser criada.").arg(nativo(alvo)));
            continue;
        }
        if (!QDir().mkpath(QFileInfo(alvo).absolutePath()))
            return falha(QStringLiteral("a pasta de \"%1\" não pôde ser criada.").arg(nativo(alvo)));
        zip_file_t* entrada = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (!entrada)
            return falha(QString::fromLocal8Bit(zip_strerror(zip)));
        const QString temporario = temporarioAoLado(alvo);
        QFile saida(temporario);
        bool ok = saida.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        QString motivo = ok ? QString() : saida.errorString();
        // Copies in blocks of 65536 bytes, so memory use does not grow with the entry's size; zero
        // bytes read marks its end.
        while (ok) {
            const zip_int64_t lidos = zip_fread(entrada, bloco.data(), static_cast<zip_uint64_t>(bloco.size()));
            if (lidos < 0) {
                ok = false;
                motivo = QString::fromLocal8Bit(zip_file_strerror(entrada));
            } else if (lidos == 0) {
                break;
            } else if (saida.write(bloco.constData(), lidos) != lidos) {
                ok = false;
                motivo = saida.errorString();
            }
        }
        zip_fclose(entrada);
        saida.close();
        // Extraction overwrites what an earlier entry of the same name wrote.
        if (ok && QFileInfo::exists(alvo) && !QFile::remove(alvo)) {
            ok = false;
            motivo = QStringLiteral("o arquivo \"%1\" não pôde ser substituído").arg(nativo(alvo));
        }
        if (ok && !ArquivoDuravel::Publicar(temporario, alvo, motivo))
            ok = false;
        if (!ok) {
            QFile::remove(temporario);
            return falha(motivo);
        }
        // extraidos is appended to, never cleared; after a failure it still lists the files
        // already written, which stay on disk.
        extraidos << alvo;
    }
    return true;
}

} // namespace BackupBanco
