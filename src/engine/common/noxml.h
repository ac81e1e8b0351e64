#pragma once
// Navigation of a parsed document for the document readers: children by
// local name, their text, numbers, dates and the signature values.

#include "common/decimal.h"
#include "engine/common/dfemodelo.h"
#include "engine/common/tabelaenum.h"

#include <libxml/tree.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstring>

namespace NoXml {

using No = const xmlNode*;

inline bool Nome(No n, const char* nome)
{
    return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0;
}

inline No Filho(No pai, const char* nome)
{
    if (!pai)
        return nullptr;
    for (No n = pai->children; n; n = n->next) {
        if (Nome(n, nome))
            return n;
    }
    return nullptr;
}

template <typename F>
inline void ParaCada(No pai, const char* nome, F&& f)
{
    if (!pai)
        return;
    for (No n = pai->children; n; n = n->next) {
        if (Nome(n, nome))
            f(n);
    }
}

// Text of the node and its text/CDATA children (entity references are never
// expanded: the parser keeps them out).
inline QString Conteudo(No n)
{
    if (!n)
        return {};
    QByteArray bytes;
    for (No t = n->children; t; t = t->next) {
        if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content)
            bytes += reinterpret_cast<const char*>(t->content);
    }
    return QString::fromUtf8(bytes);
}

inline QString Txt(No pai, const char* nome)
{
    return Conteudo(Filho(pai, nome));
}

inline QString Atrib(No n, const char* nome)
{
    if (!n)
        return {};
    xmlChar* valor = xmlGetNoNsProp(const_cast<xmlNode*>(n), reinterpret_cast<const xmlChar*>(nome));
    if (!valor)
        return {};
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(valor));
    xmlFree(valor);
    return s;
}

inline int Int(No pai, const char* nome)
{
    return Txt(pai, nome).trimmed().toInt();
}

// The number as written, decimals kept; zero when absent or not a number (the
// schema check refuses such a document before it is sent).
inline Decimal Dec(No pai, const char* nome)
{
    return Decimal::Ler(Txt(pai, nome).trimmed()).value_or(Decimal());
}

inline QDate Dat(No pai, const char* nome)
{
    return QDate::fromString(Txt(pai, nome).trimmed(), QStringLiteral("yyyy-MM-dd"));
}

inline QTime Hor(No pai, const char* nome)
{
    return QTime::fromString(Txt(pai, nome).trimmed(), QStringLiteral("HH:mm:ss"));
}

// With an offset the value keeps it; without (layout 2.00) it is local time.
// "-00:00" is UTC as "+00:00" is (Qt reads only the latter).
inline QDateTime DH(No pai, const char* nome)
{
    QString t = Txt(pai, nome).trimmed();
    if (t.isEmpty())
        return {};
    if (t.endsWith(QLatin1String("-00:00")))
        t.replace(t.size() - 6, 1, QLatin1Char('+'));
    return QDateTime::fromString(t, Qt::ISODate);
}

template <typename E>
inline E Enum(No pai, const char* nome)
{
    return StrParaEnum<E>(Txt(pai, nome));
}

// CNPJ or CPF child of `pai` (the CNPJ wins).
inline QString CNPJCPF(No pai)
{
    if (No n = Filho(pai, "CNPJ"))
        return Conteudo(n);
    return Txt(pai, "CPF");
}

// The values of a `Signature` element.
inline void LerAssinatura(No n, TSignature& s)
{
    if (!n)
        return;
    No info = Filho(n, "SignedInfo");
    No ref = Filho(info, "Reference");
    s.URI = Atrib(ref, "URI");
    s.DigestValue = Txt(ref, "DigestValue");
    s.SignatureValue = Txt(n, "SignatureValue");
    s.X509Certificate = Txt(Filho(Filho(n, "KeyInfo"), "X509Data"), "X509Certificate");
}

} // namespace NoXml
