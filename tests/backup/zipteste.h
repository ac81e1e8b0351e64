#pragma once
// Writes a small zip with the given entry names and contents, for archives
// the program would never make itself (a hostile entry name, say).

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

inline bool GravaZipTeste(const QString& caminho, const QList<QPair<QByteArray, QByteArray>>& entradas)
{
    int codigo = 0;
    zip_t* zip = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    if (!zip)
        return false;
    for (const auto& [nome, conteudo] : entradas) {
        zip_source_t* fonte = zip_source_buffer(zip, conteudo.constData(), zip_uint64_t(conteudo.size()), 0);
        if (!fonte || zip_file_add(zip, nome.constData(), fonte, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(fonte);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}
