#pragma once
// The rules of the database backup window that need no window: the dated
// file names, the phase texts read from the server's verbose output, the
// archive of one backup file and its extraction. No database connection and
// no widgets, so the work runs on a worker thread and is tested headless.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

namespace BackupBanco {

// F + "/ZubraBKP_" + ddmmyyyy_hhnn + ".bck": the server's backup file.
QString ArquivoBackup(const QString& pasta, const QDateTime& quando);
// F + "/BackupZUBRA_" + ddmmyyyy_hhnn + ".dts": the archive that is kept.
QString ArquivoCompactado(const QString& pasta, const QDateTime& quando);

// Date and time read out of an archive's name ("BackupZUBRA_31122023_2359.dts"):
// the first "_" starts the date, the second the time, "." ends both. False
// when the name does not hold a valid date and time.
bool DataHoraDoNome(const QString& nome, QDate& data, QTime& hora);

// Turns the backup service's verbose lines into the window's phase texts.
// Texts marked "once" are given only the first time.
class TradutorFases
{
public:
    struct Fase {
        QString texto;
        bool avanca = true; // advances the progress bar
    };
    QList<Fase> traduz(const QString& linha);
    void reinicia() { m_dados.clear(); }

private:
    QSet<QString> m_dados;
};

// Packs the one file `arquivo` under its bare name (deflate) into the new
// archive `destino`, written beside it and published without replacing an
// existing file. False with `erro` in Portuguese naming the file.
bool Compacta(const QString& arquivo, const QString& destino, QString& erro);

// Extracts every entry of `arquivo` into the folder `pasta`. An entry whose
// path would leave the folder (absolute, or with "..") refuses the whole
// archive before anything is written. `extraidos` gets the files written.
bool Extrai(const QString& arquivo, const QString& pasta, QStringList& extraidos, QString& erro);

} // namespace BackupBanco
