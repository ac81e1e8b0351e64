#include "engine/common/compactacao.h"

#include <zlib.h>

namespace Compactacao {

namespace {
// windowBits 15 + 16: zlib writes and reads the gzip wrapper.
constexpr int JanelaGzip = 15 + 16;
} // namespace

QByteArray Gzip(const QByteArray& dados)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, JanelaGzip, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray saida(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(dados.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    const int r = deflate(&z, Z_FINISH);
    saida.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return r == Z_STREAM_END ? saida : QByteArray();
}

std::optional<QByteArray> Gunzip(const QByteArray& gzip)
{
    z_stream z{};
    if (gzip.isEmpty() || inflateInit2(&z, JanelaGzip) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.constData()));
    z.avail_in = static_cast<uInt>(gzip.size());
    QByteArray saida;
    char bloco[16384];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        saida.append(bloco, static_cast<qsizetype>(sizeof bloco - z.avail_out));
        if (r == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            break; // input ended before the stream did
    }
    inflateEnd(&z);
    if (r != Z_STREAM_END)
        return std::nullopt;
    return saida;
}

QString GzipBase64(const QString& texto)
{
    return QString::fromLatin1(Gzip(texto.toUtf8()).toBase64());
}

std::optional<QString> TextoDeGzipBase64(const QString& base64)
{
    const auto bruto = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!bruto)
        return std::nullopt;
    const auto texto = Gunzip(*bruto);
    if (!texto)
        return std::nullopt;
    return QString::fromUtf8(*texto);
}

} // namespace Compactacao
