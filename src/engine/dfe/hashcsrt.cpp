/*
 * Joins token and key without a separator, hashes the UTF-8 bytes and encodes the raw digest, not
 * its hexadecimal form.
 */
#include "engine/dfe/hashcsrt.h"

#include <QByteArray>
#include <QCryptographicHash>

QString CalcularHashCSRT(const QString& csrt, const QString& chave)
{
    const QByteArray digest = QCryptographicHash::hash((csrt + chave).toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toBase64());
}
