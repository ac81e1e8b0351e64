#pragma once
// obrantel-cli monitorar: a folder an ERP drops documents and requests into.
// entrada/ is watched; a file is claimed into processando/ by a rename, its
// answer, processed XML and PDF go to saida/, and a file that cannot be read
// is copied to erros/. The contract for the ERP is docs/monitor.md.

#include "app/opcoescli.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>

// Tells which files of a folder are complete. A writer either renames its
// file into place or is still writing it, so a file is taken only when its
// size and modification time are what the previous scan saw; names starting
// with "." or ending in ".tmp" or ".part" are never taken, nor are links or
// sub-folders.
class VigiaEntrada
{
public:
    explicit VigiaEntrada(const QString& pasta)
        : m_pasta(pasta)
    {
    }

    // The names, in order, that were unchanged since the previous scan; each
    // is returned once (a name not taken then must stay unchanged over two
    // more scans).
    QStringList Varrer();
    // Names seen that have not yet held still over two scans.
    QStringList EmGravacao() const { return m_vistos.keys(); }

    static bool Ignorado(const QString& nome);

private:
    struct Visto {
        qint64 tamanho = 0;
        QDateTime alterado;
    };
    QString m_pasta;
    QHash<QString, Visto> m_vistos;
};

int executaMonitorar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
