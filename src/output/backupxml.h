#pragma once
// The month's archive for the accountant: which stored XML and PDF files
// belong to a month, and the two zip files they are packed into. No windows
// and no database: the window gives the folders, and the work may run on a
// worker thread.

#include <QString>
#include <QStringList>

#include <functional>

namespace BackupXML {

// Where the engines file the documents of the company (loaded parameters).
struct Origens
{
    QString xmlCTe;  // CT-e document folder; month folders hold a sub-folder "CTe"
    QString pdfCTe;  // DACTE PDFs
    QString xmlMDFe; // MDF-e document folder; the month folders hold the files
    QString pdfMDFe; // DAMDFE PDFs
};

struct Pedido
{
    int ano = 0;
    int mes = 0;
    bool cte = true, mdfe = true;
    bool xml = true, pdf = true;
    QString pastaDestino;
    Origens origens;
};

struct Resultado
{
    QStringList gerados; // archives written by this run
    QStringList avisos;  // stale archives of the month that could not be removed
    QString erro;        // set when an archive could not be written
};

// A file name of the month: characters 3 to 6 are YY + MM, the emission year
// and month of the access key that starts the engine's file names.
bool DoMes(const QString& nomeArquivo, int ano, int mes);

// "YYYYMM_XML.zip" and "YYYYMM_PDF.zip" in `pasta`.
QString ArquivoXML(const QString& pasta, int ano, int mes);
QString ArquivoPDF(const QString& pasta, int ano, int mes);
// The month's archives present in `pasta`, XML first.
QStringList ArquivosExistentes(const QString& pasta, int ano, int mes);

// Files of the month under `origem`: in every month folder (YYYYMM, at any
// depth), its sub-folder "CTe" with `subpastaCTe`, else the month folder
// itself, walked with all its sub-folders.
QStringList ColetaXML(const QString& origem, int ano, int mes, bool subpastaCTe);
// Files of the month anywhere under `origem`.
QStringList ColetaPDF(const QString& origem, int ano, int mes);

// Packs `arquivos` (deflate, bare names; a name met twice is packed once)
// into `destino`, written through the durable writer. `progresso` gets 0..1.
// False with `erro` in Portuguese naming the file.
bool Compacta(const QStringList& arquivos, const QString& destino, QString& erro,
              const std::function<void(double)>& progresso = {});

// The whole run: collects in the order CT-e XML, CT-e PDF, MDF-e XML, MDF-e
// PDF and writes each archive that has files. An archive of the month that
// this run has no files for is removed, so that the folder holds this run's
// archives only; nothing else in the folder is touched. `progresso` gets
// one line of text for the status window.
Resultado Gera(const Pedido& pedido, const std::function<void(const QString&)>& progresso = {});

} // namespace BackupXML
