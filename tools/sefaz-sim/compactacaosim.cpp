#include "tools/sefaz-sim/compactacaosim.h"

#include <zlib.h>

namespace {

// zlib's window bits for a gzip wrapper only (no raw deflate, no zlib header).
constexpr int SomenteGzip = 16 + MAX_WBITS;

std::optional<QByteArray> base64Estrito(const QString& texto)
{
    QByteArray limpo;
    limpo.reserve(texto.size());
    for (QChar c : texto)
        if (!c.isSpace())
            limpo.append(c.toLatin1());
    if (limpo.isEmpty())
        return std::nullopt;
    auto r = QByteArray::fromBase64Encoding(limpo, QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return r.decoded;
}

} // namespace

std::optional<QByteArray> DescompactarDadosMsg(const QString& base64)
{
    const std::optional<QByteArray> gzip = base64Estrito(base64);
    if (!gzip)
        return std::nullopt;
    z_stream z {};
    if (inflateInit2(&z, SomenteGzip) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip->constData()));
    z.avail_in = static_cast<uInt>(gzip->size());

    QByteArray saida;
    char bloco[64 * 1024];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        const qsizetype produzido = static_cast<qsizetype>(sizeof bloco - z.avail_out);
        if (saida.size() + produzido > LimiteDescompactado) {
            r = Z_BUF_ERROR; // past the bound: stop inflating here
            break;
        }
        saida.append(bloco, produzido);
        if (r == Z_OK && produzido == 0 && z.avail_in == 0)
            r = Z_BUF_ERROR; // the stream ends before its trailer
    }
    // One whole member and nothing after it.
    const bool inteiro = r == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!inteiro)
        return std::nullopt;
    return saida;
}
