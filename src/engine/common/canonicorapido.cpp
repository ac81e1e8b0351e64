#include "engine/common/canonicorapido.h"

#include <algorithm>
#include <vector>

namespace CanonicoRapido {

namespace {

// One attribute as written: its name and its raw value (entities still in).
struct Atributo {
    QStringView nome;
    QStringView valor;
};

struct Tag {
    QStringView nome;
    std::vector<Atributo> atributos;
    bool fecho = false; // </nome>
    bool vazio = false; // <nome/>
};

bool caractereDeNome(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-' || u == u'.';
    return c.isLetterOrNumber();
}

// The character an entity or character reference at `pos` ('&') stands
// for, and the position after its ';'; false for anything but the five
// predefined entities and character references (a DTD entity, a lone "&").
bool lerReferencia(QStringView t, qsizetype pos, char32_t& codigo, qsizetype& depois)
{
    const qsizetype fim = t.indexOf(u';', pos);
    if (fim < 0 || fim - pos > 10)
        return false;
    const QStringView nome = t.mid(pos + 1, fim - pos - 1);
    depois = fim + 1;
    if (nome == u"amp")
        codigo = U'&';
    else if (nome == u"lt")
        codigo = U'<';
    else if (nome == u"gt")
        codigo = U'>';
    else if (nome == u"quot")
        codigo = U'"';
    else if (nome == u"apos")
        codigo = U'\'';
    else if (nome.startsWith(u'#')) {
        bool ok = false;
        const uint n = nome.startsWith(u"#x") ? nome.mid(2).toUInt(&ok, 16) : nome.mid(1).toUInt(&ok, 10);
        if (!ok || n == 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF))
            return false;
        codigo = n;
    } else {
        return false;
    }
    return true;
}

void anexarTexto(QString& s, char32_t c)
{
    switch (c) {
    case U'&': s += QLatin1String("&amp;"); break;
    case U'<': s += QLatin1String("&lt;"); break;
    case U'>': s += QLatin1String("&gt;"); break;
    case U'\r': s += QLatin1String("&#xD;"); break;
    default:
        if (c < 0x10000)
            s += QChar(static_cast<char16_t>(c));
        else
            s += QString::fromUcs4(&c, 1);
    }
}

void anexarAtributo(QString& s, char32_t c)
{
    switch (c) {
    case U'&': s += QLatin1String("&amp;"); break;
    case U'<': s += QLatin1String("&lt;"); break;
    case U'"': s += QLatin1String("&quot;"); break;
    case U'\t': s += QLatin1String("&#x9;"); break;
    case U'\n': s += QLatin1String("&#xA;"); break;
    case U'\r': s += QLatin1String("&#xD;"); break;
    default:
        if (c < 0x10000)
            s += QChar(static_cast<char16_t>(c));
        else
            s += QString::fromUcs4(&c, 1);
    }
}

bool especialNoTexto(char16_t c)
{
    return c == u'&' || c == u'>' || c == u'\r';
}

bool especialNoAtributo(char16_t c)
{
    return c == u'&' || c == u'<' || c == u'"' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Appends `bruto` (text or an attribute value as written) in its canonical
// escaping, plain runs at once; false when it holds a reference this path
// does not read.
bool anexarDecodificado(QString& s, QStringView bruto, void (*anexar)(QString&, char32_t),
                        bool (*especial)(char16_t))
{
    qsizetype corrida = 0;
    // Each pass consumes at least one character.
    for (qsizetype i = 0; i < bruto.size();) {
        const char16_t c = bruto[i].unicode();
        if (!especial(c)) {
            ++i;
            continue;
        }
        s.append(bruto.mid(corrida, i - corrida));
        if (c == u'&') {
            char32_t codigo = 0;
            if (!lerReferencia(bruto, i, codigo, i))
                return false;
            anexar(s, codigo);
        } else {
            anexar(s, c);
            ++i;
        }
        corrida = i;
    }
    s.append(bruto.mid(corrida));
    return true;
}

// The tag starting at `pos` ('<'); the position after its '>', or -1 when it
// is not a plain start or end tag.
qsizetype lerTag(QStringView t, qsizetype pos, Tag& tag)
{
    tag.atributos.clear();
    tag.fecho = tag.vazio = false;
    qsizetype i = pos + 1;
    if (i < t.size() && t[i] == u'/') {
        tag.fecho = true;
        ++i;
    }
    const qsizetype inicioNome = i;
    while (i < t.size() && caractereDeNome(t[i]))
        ++i;
    tag.nome = t.mid(inicioNome, i - inicioNome);
    if (tag.nome.isEmpty() || !t[inicioNome].isLetter())
        return -1;
    // Bounded by the text: each pass consumes at least one character.
    while (i < t.size()) {
        while (i < t.size() && t[i] == u' ')
            ++i;
        if (i >= t.size())
            return -1;
        if (t[i] == u'>')
            return i + 1;
        if (tag.fecho)
            return -1;
        if (t[i] == u'/') {
            tag.vazio = true;
            return i + 1 < t.size() && t[i + 1] == u'>' ? i + 2 : -1;
        }
        const qsizetype inicioAtributo = i;
        while (i < t.size() && caractereDeNome(t[i]))
            ++i;
        const QStringView nome = t.mid(inicioAtributo, i - inicioAtributo);
        while (i < t.size() && t[i] == u' ')
            ++i;
        if (nome.isEmpty() || i >= t.size() || t[i] != u'=')
            return -1;
        ++i;
        while (i < t.size() && t[i] == u' ')
            ++i;
        if (i >= t.size() || (t[i] != u'"' && t[i] != u'\''))
            return -1;
        const qsizetype fim = t.indexOf(t[i], i + 1);
        if (fim < 0)
            return -1;
        const QStringView valor = t.mid(i + 1, fim - i - 1);
        if (valor.contains(u'<'))
            return -1;
        tag.atributos.push_back({nome, valor});
        i = fim + 1;
    }
    return -1;
}

} // namespace

QString EscaparTexto(const QString& texto)
{
    QString s;
    s.reserve(texto.size() + 16);
    for (QChar c : texto)
        anexarTexto(s, c.unicode());
    return s;
}

QString EscaparAtributo(const QString& valor)
{
    QString s;
    s.reserve(valor.size() + 16);
    for (QChar c : valor)
        anexarAtributo(s, c.unicode());
    return s;
}

std::optional<Elemento> Canonicalizar(const QString& texto, const QString& raiz, const QString& elemento,
                                      const QString& idAtributo)
{
    const QStringView t(texto);
    // The document element: its default namespace is the only one in scope.
    const qsizetype inicioRaiz = t.indexOf(u'<');
    Tag tag;
    tag.atributos.reserve(8);
    const qsizetype fimRaiz = inicioRaiz < 0 ? -1 : lerTag(t, inicioRaiz, tag);
    if (fimRaiz < 0 || !t.left(inicioRaiz).trimmed().isEmpty() || tag.fecho || tag.vazio || tag.nome != raiz)
        return std::nullopt;
    QString ns;
    for (const Atributo& a : tag.atributos)
        if (a.nome == u"xmlns" && !anexarDecodificado(ns, a.valor, anexarAtributo, especialNoAtributo))
            return std::nullopt;

    const QString abertura = u'<' + elemento;
    const QString fecho = QStringLiteral("</") + elemento + u'>';
    qsizetype inicio = t.indexOf(abertura, fimRaiz);
    while (inicio >= 0 && inicio + abertura.size() < t.size() && caractereDeNome(t[inicio + abertura.size()]))
        inicio = t.indexOf(abertura, inicio + 1);
    const qsizetype fim = inicio < 0 ? -1 : t.indexOf(fecho, inicio);
    // No other namespace declaration between the root and the element, nor
    // inside it (C14N would drop or move such declarations).
    const qsizetype outraDeclaracao = t.indexOf(QLatin1String("xmlns"), fimRaiz);
    if (fim < 0 || (outraDeclaracao >= 0 && outraDeclaracao < fim))
        return std::nullopt;
    // Up to the element's end: no markup this path does not read, no
    // controls the parser would normalise. What follows the element (the
    // QR-code supplement in CDATA) does not touch its canonical form.
    const qsizetype limite = fim + fecho.size();
    const QStringView ate = t.left(limite);
    for (const char* fora : {"<!", "<?", "xml:", "\t", "\r", "\n"})
        if (ate.contains(QLatin1String(fora)))
            return std::nullopt;

    Elemento r;
    QString saida;
    saida.reserve(limite - inicio + ns.size() + 512);
    std::vector<QStringView> pilha;
    qsizetype pos = inicio;
    // Each pass consumes at least one character of the element's text.
    while (pos < limite) {
        if (t[pos] != u'<') {
            const qsizetype proximo = t.indexOf(u'<', pos);
            if (proximo < 0 || proximo > limite || !anexarDecodificado(saida, t.mid(pos, proximo - pos), anexarTexto, especialNoTexto))
                return std::nullopt;
            pos = proximo;
            continue;
        }
        const qsizetype depois = lerTag(t, pos, tag);
        if (depois < 0 || depois > limite)
            return std::nullopt;
        pos = depois;
        if (tag.fecho) {
            if (pilha.empty() || pilha.back() != tag.nome)
                return std::nullopt;
            pilha.pop_back();
            saida += QLatin1String("</");
            saida += tag.nome;
            saida += u'>';
            continue;
        }
        const bool apice = saida.isEmpty();
        if (!apice && tag.nome == elemento)
            return std::nullopt;
        auto& at = tag.atributos;
        const auto porNome = [](const Atributo& a, const Atributo& b) { return a.nome < b.nome; };
        if (!std::is_sorted(at.begin(), at.end(), porNome))
            std::sort(at.begin(), at.end(), porNome);
        saida += u'<';
        saida += tag.nome;
        if (apice && !ns.isEmpty()) {
            saida += QLatin1String(" xmlns=\"");
            saida += ns;
            saida += u'"';
        }
        for (std::size_t i = 0; i < at.size(); ++i) {
            if (at[i].nome == u"xmlns" || (i > 0 && at[i - 1].nome == at[i].nome))
                return std::nullopt;
            saida += u' ';
            saida += at[i].nome;
            saida += QLatin1String("=\"");
            const qsizetype inicioValor = saida.size();
            if (!anexarDecodificado(saida, at[i].valor, anexarAtributo, especialNoAtributo))
                return std::nullopt;
            saida += u'"';
            if (apice && at[i].nome == idAtributo)
                r.id = saida.mid(inicioValor, saida.size() - 1 - inicioValor);
        }
        saida += u'>';
        if (tag.vazio) {
            saida += QLatin1String("</");
            saida += tag.nome;
            saida += u'>';
        } else {
            pilha.push_back(tag.nome);
        }
        if (apice && tag.vazio)
            break;
    }
    // An Id that needed escaping is left to the general path (it goes into the URI).
    if (!pilha.empty() || r.id.isEmpty() || r.id.contains(u'&'))
        return std::nullopt;
    r.canonico = saida.toUtf8();
    return r;
}

} // namespace CanonicoRapido
