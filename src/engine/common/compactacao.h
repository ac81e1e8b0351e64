#pragma once
// The compressed data messages of the synchronous services: the text
// gzip-compressed and then Base64-encoded, and the way back.

#include <QByteArray>
#include <QString>

#include <optional>

namespace Compactacao {

// gzip (RFC 1952) of `dados`.
QByteArray Gzip(const QByteArray& dados);
// The content of a gzip stream; empty when it is not one or is truncated.
std::optional<QByteArray> Gunzip(const QByteArray& gzip);

// UTF-8 of `texto`, gzip-compressed, Base64-encoded.
QString GzipBase64(const QString& texto);
// The way back; empty when the text is not Base64 of a gzip stream.
std::optional<QString> TextoDeGzipBase64(const QString& base64);

} // namespace Compactacao
