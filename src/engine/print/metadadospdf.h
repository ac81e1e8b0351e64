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

// The finished PDF `conteudo` with a new information dictionary appended.
// Throws ErroRelatorio when the document's trailer cannot be understood.
QByteArray ComPropriedades(const QByteArray& conteudo, const PropriedadesPdf& propriedades);

} // namespace MetadadosPdf
