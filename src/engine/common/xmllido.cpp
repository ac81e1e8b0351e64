/*
 * Flattens a libxml2 element tree into a hash of leaf texts and a set of group paths, and compares
 * two such records. Registrar walks the tree depth first and builds its keys with Passo, so a
 * caller that looks up a path has to build it the same way. The record holds copies of the texts
 * and does not need the tree once DeElemento returns, while the markup helpers read the live tree
 * and leave no trace in the record. Diferencas compares texts exactly; the tolerant comparison in
 * Equivalente is separate and works on two plain strings.
 */
#include "engine/common/xmllido.h"

#include "common/decimal.h"

#include <libxml/entities.h>
#include <libxml/tree.h>

#include <QDateTime>

#include <algorithm>

namespace {

QString Nome(const xmlNode* n)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(n->name));
}

bool TemElementoFilho(const xmlNode* n)
{
    for (const xmlNode* f = n->children; f; f = f->next) {
        if (f->type == XML_ELEMENT_NODE)
            return true;
    }
    return false;
}

// Joins the text and CDATA children as bytes and decodes once at the end. A comment in the middle
// of a text splits it into two nodes, which come out joined here. An element without content gives
// an empty string.
QString TextoDe(const xmlNode* n)
{
    QByteArray bytes;
    for (const xmlNode* t = n->children; t; t = t->next) {
        if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content)
            bytes += reinterpret_cast<const char*>(t->content);
    }
    return QString::fromUtf8(bytes);
}

// An element without child elements is a leaf, even when empty, so a path ends up in either
// `folhas` or `grupos`. Text mixed between the children of a group is not kept. Positions count
// per name: children a, b, a become a[1], b[1], a[2].
void Registrar(const xmlNode* n, const QString& caminho, QHash<QString, QString>& folhas, QSet<QString>& grupos)
{
    if (!TemElementoFilho(n)) {
        folhas.insert(caminho, TextoDe(n));
        return;
    }
    grupos.insert(caminho);
    QHash<QString, int> contagem;
    for (const xmlNode* f = n->children; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE)
            continue;
        const QString nome = Nome(f);
        Registrar(f, XmlLido::Passo(caminho, nome, ++contagem[nome]), folhas, grupos);
    }
}

// "-00:00" means UTC as "+00:00" does; Qt reads only the latter.
QDateTime DataHora(QString t)
{
    // 19 characters is the length of "yyyy-MM-ddTHH:mm:ss". Shorter texts and plain dates give an
    // invalid QDateTime, which sends Equivalente on to the text comparison.
    if (t.size() < 19 || t.at(10) != QLatin1Char('T'))
        return {};
    if (t.endsWith(QLatin1String("-00:00")))
        t.replace(t.size() - 6, 1, QLatin1Char('+'));
    return QDateTime::fromString(t, Qt::ISODate);
}

// Decomposing first turns an accented letter into its base letter plus a combining mark, and
// dropping the marks leaves the base: "São  Paulo" becomes "sao paulo".
QString Normal(const QString& t)
{
    const QString decomposto = t.normalized(QString::NormalizationForm_D);
    QString s;
    s.reserve(decomposto.size());
    for (const QChar c : decomposto) {
        if (c.category() != QChar::Mark_NonSpacing)
            s.append(c);
    }
    return s.simplified().toCaseFolded();
}

} // namespace

bool XmlLido::Envelope(QStringView nome)
{
    return nome.endsWith(QLatin1String("Proc")) || nome.startsWith(QLatin1String("proc"));
}

QString XmlLido::Passo(const QString& caminhoPai, QStringView nome, int posicao)
{
    QString s = caminhoPai;
    s += QLatin1Char('/');
    s += nome;
    s += QLatin1Char('[');
    s += QString::number(posicao);
    s += QLatin1Char(']');
    return s;
}

XmlLido XmlLido::DeElemento(const _xmlNode* raiz)
{
    XmlLido l;
    if (!raiz || raiz->type != XML_ELEMENT_NODE)
        return l;
    if (!Envelope(Nome(raiz))) {
        Registrar(raiz, Passo(QString(), Nome(raiz), 1), l.m_folhas, l.m_grupos);
        return l;
    }
    // Each child of a wrapper starts a path of its own, so the CTe inside a cteProc gets
    // "/CTe[1]", the same key as a plain CTe root.
    QHash<QString, int> contagem;
    for (const xmlNode* f = raiz->children; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE)
            continue;
        const QString nome = Nome(f);
        Registrar(f, Passo(QString(), nome, ++contagem[nome]), l.m_folhas, l.m_grupos);
    }
    return l;
}

QString XmlLido::Marcacao(const _xmlNode* elemento)
{
    if (!elemento)
        return {};
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf)
        return {};
    xmlNodeDump(buf, elemento->doc, const_cast<xmlNode*>(elemento), 0, 0);
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return s;
}

QString XmlLido::AtributosExceto(const _xmlNode* elemento, const QStringList& exceto)
{
    QString s;
    if (!elemento || elemento->type != XML_ELEMENT_NODE)
        return s;
    for (const xmlAttr* a = elemento->properties; a; a = a->next) {
        const QString nome = QString::fromUtf8(reinterpret_cast<const char*>(a->name));
        if (exceto.contains(nome))
            continue;
        // Both strings are allocated by libxml2 and have to be released with xmlFree. The value
        // arrives with its entities resolved, so it is escaped again before it goes between double
        // quotes.
        xmlChar* valor = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
        xmlChar* escapado = xmlEncodeSpecialChars(elemento->doc, valor);
        s += QLatin1Char(' ') + nome + QLatin1String("=\"")
             + QString::fromUtf8(reinterpret_cast<const char*>(escapado)) + QLatin1Char('"');
        xmlFree(escapado);
        xmlFree(valor);
    }
    return s;
}

QString XmlLido::MarcacaoApos(const _xmlNode* elemento)
{
    QString s;
    for (const xmlNode* n = elemento ? elemento->next : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE)
            s += Marcacao(n);
    }
    return s;
}

// The pointer refers to the value inside the hash: it holds only while this object lives and its
// leaves are unchanged.
const QString* XmlLido::Texto(const QString& caminho) const
{
    const auto it = m_folhas.constFind(caminho);
    return it == m_folhas.constEnd() ? nullptr : &it.value();
}

bool XmlLido::Presente(const QString& caminho) const
{
    return m_folhas.contains(caminho) || m_grupos.contains(caminho);
}

// Goes from the strictest test to the loosest, and the first pair of values that both parse
// decides. Two numbers or two date-times that differ are never compared as text afterwards.
bool XmlLido::Equivalente(const QString& lido, const QString& escrito)
{
    if (lido == escrito)
        return true;
    const QString l = lido.trimmed();
    const QString e = escrito.trimmed();
    if (l == e)
        return true;
    if (l.isEmpty() || e.isEmpty())
        return false;
    const auto dl = Decimal::Ler(l);
    const auto de = Decimal::Ler(e);
    if (dl && de)
        return *dl == *de;
    const QDateTime hl = DataHora(l);
    const QDateTime he = DataHora(e);
    // The offset counts as well as the instant: 10:00-03:00 and 13:00+00:00 are the same moment
    // but not equivalent.
    if (hl.isValid() && he.isValid())
        return hl == he && hl.offsetFromUtc() == he.offsetFromUtc();
    return Normal(l) == Normal(e);
}

QStringList XmlLido::Diferencas(const XmlLido& outro) const
{
    QStringList caminhos;
    const auto juntar = [&](const XmlLido& a, const XmlLido& b) {
        for (auto it = a.m_folhas.constBegin(); it != a.m_folhas.constEnd(); ++it) {
            const QString* t = b.Texto(it.key());
            if (!t || *t != it.value())
                caminhos << it.key();
        }
        for (const QString& g : a.m_grupos) {
            if (!b.m_grupos.contains(g))
                caminhos << g;
        }
    };
    // Run both ways to catch what only one side has. A leaf that differs in text is therefore
    // listed twice, until removeDuplicates.
    juntar(*this, outro);
    juntar(outro, *this);
    // Positions compared as numbers, so infNFe[10] comes after infNFe[9].
    const auto chave = [](const QString& c) {
        QString k;
        for (const QString& passo : c.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const qsizetype i = passo.lastIndexOf(QLatin1Char('['));
            // Pads the position to six digits so that string order equals numeric order:
            // "infNFe[10]" becomes "infNFe[000010]/", after "infNFe[000009]/".
            k += passo.left(i) + QLatin1Char('[') + passo.mid(i + 1).chopped(1).rightJustified(6, QLatin1Char('0'))
                + QLatin1Char('/');
        }
        return k;
    };
    std::sort(caminhos.begin(), caminhos.end(),
              [&](const QString& x, const QString& y) { return chave(x) < chave(y); });
    caminhos.removeDuplicates();
    for (QString& c : caminhos) {
        // Done after sorting, because the sort key needs a position in every step. Only an exact
        // "[1]" goes, so "[11]" stays; then the leading slash is dropped.
        c.replace(QLatin1String("[1]"), QString());
        c.remove(0, 1);
    }
    return caminhos;
}
