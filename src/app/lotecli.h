#pragma once
// Document commands over many files in one call. An ERP that signs or
// validates a thousand documents pays the start-up once, not a thousand
// times; a bad document costs its own line, not the run.

#include "app/opcoescli.h"

#include <QStringList>
#include <QTextStream>

#include <functional>

// What each document of a batch writes in the output folder (-o).
enum class SaidaLote {
    Nenhuma,   // nothing (validar, verificar)
    MesmoNome, // a file of the input's name (assinar, regerar)
    Pdf        // <name>.pdf (imprimir)
};

// One document's work: reads `entrada`, writes `destino` when the command
// writes a file (empty: its standard output), reports on the streams given;
// returns the command's exit status.
using TrabalhoDocumento =
    std::function<int(const QString& entrada, const QString& destino, QTextStream& saida, QTextStream& erros)>;

struct LoteCli {
    SaidaLote saida = SaidaLote::Nenhuma;
    // Documents worked on at once; each worker gets its own TrabalhoDocumento
    // from `novoTrabalho`, so whatever it holds (a certificate) is never shared.
    int paralelos = 1;
    std::function<TrabalhoDocumento()> novoTrabalho;
    // Run once, only for a batch, before any document; false stops the
    // command (exit 1, its reason already on `erros`).
    std::function<bool(QTextStream& erros)> antesDoLote;
};

// The command's arguments, files or folders (the *.xml of a folder, not of
// its sub-folders, by name). One file runs exactly as the command always
// did: -o a file or standard output, the command's own messages and status.
// More than one, or a folder: -o is a folder (created when missing) where
// each result keeps its input's name; every document is tried, one line
// each in input order on `saida` ("OK <arquivo> ..." or "ERRO <arquivo>:
// <motivo>"), then "N documentos: X ok, Y com erro"; exit 1 when any failed.
int ExecutarDocumentos(const ArgumentosCli& a, const LoteCli& lote, QTextStream& saida, QTextStream& erros);

// Workers for CPU-bound commands: one per core, at most eight.
int ParalelosPadrao();

// The lines the usage adds for a command that takes several documents;
// `comSaida` when it writes a file per document.
QString UsoLote(bool comSaida);
