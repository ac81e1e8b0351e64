#pragma once
// The compressed data message of the synchronous receptions (cteDadosMsg,
// mdfeDadosMsg): the message text gzip-compressed (RFC 1952) and then
// Base64-encoded, unpacked by the simulator with zlib on its own.

#include <QByteArray>
#include <QString>

#include <optional>

// The unpacked message may be no larger than a request body may be: a few
// kilobytes of gzip must not unpack into a flood of memory.
inline constexpr qsizetype LimiteDescompactado = 4 * 1024 * 1024;

// The unpacked bytes; nothing when the text is not Base64 of one whole gzip
// member (whitespace between the Base64 characters aside), when its
// checksum or length fails, or when it unpacks past LimiteDescompactado.
std::optional<QByteArray> DescompactarDadosMsg(const QString& base64);
