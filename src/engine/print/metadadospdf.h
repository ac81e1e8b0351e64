#pragma once
// Document properties of a PDF. QPdfWriter only writes the title and the
// creator (and always names itself as producer), so the full set is written
// afterwards as an incremental update of the document information.

#include <QString>

struct PropriedadesPdf
{
    QString titulo;
    QString autor;
    QString assunto;
    QString palavrasChave;
    QString criador;
    QString produtor;
};

namespace MetadadosPdf {

// Appends a new information dictionary to the finished PDF `arquivo`.
// Throws ErroRelatorio when the file cannot be read, understood or written.
void Gravar(const QString& arquivo, const PropriedadesPdf& propriedades);

} // namespace MetadadosPdf
