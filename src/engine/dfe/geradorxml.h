#pragma once
// The element writer shared by every document, event and voiding writer:
// value formatting, size checks and alerts of the layout, escaping, the
// signature template and the UTC offset of date-times.

#include "common/decimal.h"
#include "common/func.h"
#include "engine/common/dfemodelo.h"
#include "engine/common/xmllido.h"
#include "engine/dfe/opcoesxml.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace GeradorXml {

// Opc leaves an empty text or a zero number out of the document. Obr writes the element
// regardless, with an alert when a text is empty; a required zero is a normal value.
enum Ocorrencia { Opc, Obr };

inline bool SomenteAscii(QStringView texto)
{
    for (const QChar c : texto) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Splits each accented letter into base letter and mark, drops the marks and joins the rest again,
// so "ção" becomes "cao". Characters with no canonical decomposition, such as "ø" or "º", stay as
// they are.
inline QString SemAcentos(const QString& texto)
{
    if (SomenteAscii(texto))
        return texto;
    const QString decomposto = texto.normalized(QString::NormalizationForm_D);
    QString saida;
    saida.reserve(decomposto.size());
    for (const QChar c : decomposto) {
        if (c.category() != QChar::Mark_NonSpacing)
            saida.append(c);
    }
    // Recomposing restores what the decomposition split without using non-spacing marks, such as
    // Hangul syllables.
    return saida.normalized(QString::NormalizationForm_C);
}

// Characters XML 1.0 cannot carry (C0 controls but tab, line feed and carriage
// return; U+FFFE/U+FFFF; unpaired surrogates) are dropped.
inline QString SemCaracteresDeControle(const QString& texto)
{
    const qsizetype n = texto.size();
    qsizetype i = 0;
    // Looks for the first character that may have to go. Everything from 0xD800 up stops this
    // scan, legal or not, because surrogates and U+FFFE/U+FFFF lie there; the second loop decides
    // case by case.
    for (; i < n; ++i) {
        const char16_t c = texto.at(i).unicode();
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c >= 0xD800)
            break;
    }
    // Usual case: nothing suspicious was found, so the text is returned without building a new
    // one.
    if (i == n)
        return texto;
    QString saida = texto.left(i);
    for (; i < n; ++i) {
        const char16_t c = texto.at(i).unicode();
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        if (c == 0xFFFE || c == 0xFFFF)
            continue;
        if (QChar::isHighSurrogate(c)) {
            // A complete pair is copied as two units and the extra ++i steps over its low half. A
            // high half without its partner falls to the continue and is lost.
            if (i + 1 < n && QChar::isLowSurrogate(texto.at(i + 1).unicode())) {
                saida.append(texto.at(i));
                saida.append(texto.at(++i));
            }
            continue;
        }
        if (QChar::isLowSurrogate(c))
            continue;
        saida.append(QChar(c));
    }
    return saida;
}

// Characters XML 1.0 cannot carry.
inline bool Proibido(char16_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
}

// Errs on the side of true: a surrogate sends the text to the slow path even when its pair is
// valid, since only that path checks pairing. Line feed and tab count only inside attributes.
inline bool PrecisaEscapar(QStringView texto, bool atributo)
{
    for (const QChar ch : texto) {
        const char16_t c = ch.unicode();
        if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '\r' || Proibido(c)
            || QChar::isSurrogate(c))
            return true;
        if (atributo && (c == '\n' || c == '\t'))
            return true;
    }
    return false;
}

// The single way text reaches the output: markup characters escaped and
// characters XML cannot carry dropped, so the document is always well-formed.
inline void AnexarEscapado(QString& saida, QStringView texto, bool atributo)
{
    // Most of the cost is avoided here: text with nothing to escape or drop is appended in one
    // piece.
    if (!PrecisaEscapar(texto, atributo)) {
        saida += texto;
        return;
    }
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = texto[i];
        switch (ch.unicode()) {
        case '&':
            saida += QLatin1String("&amp;");
            break;
        case '<':
            saida += QLatin1String("&lt;");
            break;
        case '>':
            saida += QLatin1String("&gt;");
            break;
        case '"':
            saida += QLatin1String("&quot;");
            break;
        case '\'':
            saida += QLatin1String("&apos;");
            break;
        case '\r': // a raw CR would come back as LF
            saida += QLatin1String("&#13;");
            break;
        case '\n':
            // Parsers turn a raw line feed or tab inside an attribute into a space, so there they
            // go out as character references. In element text they survive as they are.
            saida += atributo ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        case '\t':
            saida += atributo ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        default:
            if (Proibido(ch.unicode()))
                break;
            if (ch.isHighSurrogate()) {
                // Both halves of a valid pair are copied together; a lone half is dropped, here or
                // in the low surrogate test below.
                if (i + 1 < n && texto[i + 1].isLowSurrogate()) {
                    saida += ch;
                    saida += texto[++i];
                }
                break;
            }
            if (ch.isLowSurrogate())
                break;
            saida += ch;
        }
    }
}

inline QString SoDigitos(const QString& texto)
{
    return Func::SomenteDigitos(texto);
}

// Keeps ASCII letters and digits and upper-cases the letters: "12.abc/34" gives "12ABC34".
// Accented letters are dropped, not converted.
inline QString SoLetrasEDigitos(const QString& texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (const QChar c : texto) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            saida.append(c.toUpper());
    }
    return saida;
}

// True for an empty text as well, so callers must treat emptiness separately.
inline bool SoNumeros(const QString& texto)
{
    for (const QChar c : texto) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

inline QString TextoOffset(int segundos)
{
    // The sign is taken before the division, so an offset under one hour keeps it: -1800 gives 30
    // minutes and "-00:30". Likewise -10800 gives 180 minutes and "-03:00". Odd seconds are cut
    // off.
    const QChar sinal = segundos < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int total = std::abs(segundos) / 60;
    return sinal + QString::number(total / 60).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':')
           + QString::number(total % 60).rightJustified(2, QLatin1Char('0'));
}

// "+hh:mm" / "-hh:mm" -> seconds; false for anything else.
inline bool LerOffset(const QString& texto, int& segundos)
{
    const QString t = texto.trimmed();
    // Exactly six characters with sign and colon in place; this also makes the indexing and the
    // mid calls below stay within the text.
    if (t.size() != 6 || (t[0] != QLatin1Char('+') && t[0] != QLatin1Char('-')) || t[3] != QLatin1Char(':'))
        return false;
    bool okH = false;
    bool okM = false;
    const int h = t.mid(1, 2).toInt(&okH);
    const int m = t.mid(4, 2).toInt(&okM);
    if (!okH || !okM || h > 14 || m > 59)
        return false;
    // Reached only after both parts passed, so `segundos` keeps its old value on failure. "-03:30"
    // gives (10800 + 1800) * -1 = -12600.
    segundos = (h * 3600 + m * 60) * (t[0] == QLatin1Char('-') ? -1 : 1);
    return true;
}

// Writes the clock fields of `dt` as they stand, 19 characters without an offset. It does not test
// validity, so callers must do that first.
inline QString FormatoDataHora(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString s;
    // 19 characters plus the 6 of an offset such as "-03:00", which DataHoraComFuso appends.
    s.reserve(25);
    s += QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
    s += QLatin1Char('-');
    s += QString::number(d.month()).rightJustified(2, QLatin1Char('0'));
    s += QLatin1Char('-');
    s += QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
    s += QLatin1Char('T');
    s += QString::number(t.hour()).rightJustified(2, QLatin1Char('0'));
    s += QLatin1Char(':');
    s += QString::number(t.minute()).rightJustified(2, QLatin1Char('0'));
    s += QLatin1Char(':');
    s += QString::number(t.second()).rightJustified(2, QLatin1Char('0'));
    return s;
}

// Writes elements into a text buffer, checking each value against its layout
// sizes and collecting alerts; with SomenteValidar nothing is written.
class Gerador
{
public:
    // Keeps references to the options and the alert list, so both must outlive the object. Alerts
    // are added to whatever the list already holds; the caller clears it.
    Gerador(const OpcoesXmlDFe& opcoes, QStringList& alertas)
        : m_op(opcoes)
        , m_alertas(alertas)
        , m_escrever(!opcoes.SomenteValidar)
        , m_identar(opcoes.IdentarXML)
    {
        const QString& f = opcoes.FormatoAlerta;
        // A format without a single marker would make every alert read the same, so the default
        // replaces it.
        const bool temMarcador = f.contains(QLatin1String("%TAGNIVEL%")) || f.contains(QLatin1String("%TAG%"))
                                 || f.contains(QLatin1String("%ID%")) || f.contains(QLatin1String("%MSG%"))
                                 || f.contains(QLatin1String("%DESCRICAO%"));
        m_formato = temMarcador ? f : QString::fromLatin1(kFormatoAlertaPadrao);
        m_xml.reserve(16384);
    }

    // The reference is mutable so that the owner can move the finished text out instead of copying
    // it.
    QString& Xml() { return m_xml; }

    // A document read back: each element that was there is written as it was
    // read while the model still holds the same value (see XmlLido).
    void UsarLido(const XmlLido* lido)
    {
        m_lido = lido && !lido->Vazio() ? lido : nullptr;
        m_pilha.assign(1, Nivel{});
    }
    bool ComLido() const { return m_lido != nullptr; }

    // True when the next `tag` of the open element was in the document read:
    // a group written back even when the model leaves it empty.
    bool Lido(QLatin1String tag) const { return m_lido && m_lido->Presente(Caminho(tag)); }

    // Elements kept as read, written back unchanged (groups the model does
    // not carry); nothing for an empty text.
    void Bruto(QLatin1String tag, const QString& xml)
    {
        if (xml.isEmpty())
            return;
        Contar(tag);
        if (m_escrever) {
            Identacao();
            m_xml += xml;
        }
    }

    // Must come before the first element. It adds no line break itself; when indenting, the next
    // element starts a new line because the buffer is no longer empty.
    void Declaracao()
    {
        if (m_escrever)
            m_xml += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    }

    // `atributos` are already escaped, with a leading space each.
    void Abre(QLatin1String tag, const QString& atributos = {})
    {
        if (m_escrever) {
            Identacao();
            m_xml += QLatin1Char('<');
            m_xml += tag;
            m_xml += atributos;
            m_xml += QLatin1Char('>');
        }
        ++m_nivel;
        // The wrapper of a processed document is no step of the paths.
        if (m_lido)
            m_pilha.push_back(m_pilha.size() == 1 && XmlLido::Envelope(QString(tag)) ? Nivel{} : Nivel{Contar(tag), {}});
    }

    void Fecha(QLatin1String tag)
    {
        --m_nivel;
        if (m_lido && m_pilha.size() > 1)
            m_pilha.pop_back();
        if (m_escrever) {
            Identacao();
            m_xml += QLatin1String("</");
            m_xml += tag;
            m_xml += QLatin1Char('>');
        }
    }

    void Vazio(QLatin1String tag, const QString& atributos = {})
    {
        Contar(tag);
        if (m_escrever) {
            Identacao();
            m_xml += QLatin1Char('<');
            m_xml += tag;
            m_xml += atributos;
            m_xml += QLatin1String("/>");
        }
    }

    // Returns the piece with its leading space and escaped value, so several results can be joined
    // with + and passed to Abre or Vazio.
    static QString Atributo(QLatin1String nome, const QString& valor)
    {
        QString s;
        s += QLatin1Char(' ');
        s += nome;
        s += QLatin1String("=\"");
        AnexarEscapado(s, valor, true);
        s += QLatin1Char('"');
        return s;
    }

    void Alerta(const char* id, QLatin1String tag, const char* descricao, const QString& mensagem)
    {
        // An empty message means there is nothing to report.
        if (mensagem.isEmpty())
            return;
        QString a = m_formato;
        a.replace(QLatin1String("%TAG%"), tag);
        a.replace(QLatin1String("%ID%"), QLatin1String(id));
        a.replace(QLatin1String("%DESCRICAO%"), QString::fromUtf8(descricao));
        // Filled in last because the message may quote the document's own value: a marker such as
        // "%ID%" inside that value is then left alone.
        a.replace(QLatin1String("%MSG%"), mensagem);
        m_alertas.append(a);
    }

    // `livre` marks free text typed by a user. Other fields lose only control characters and outer
    // spaces; accents, double spaces and break markers are handled for free text alone.
    QString LimparTexto(const QString& valor, bool livre) const
    {
        QString v = SemCaracteresDeControle(valor).trimmed();
        if (!livre)
            return v;
        if (m_op.RetirarAcentos)
            v = SemAcentos(v);
        if (m_op.RetirarEspacos) {
            // One replacement pass is not enough for long runs: four spaces become two, then one.
            while (v.contains(QLatin1String("  ")))
                v.replace(QLatin1String("  "), QLatin1String(" "));
        }
        // The marker stands for a line break in the source text: with "|", "A|B" becomes two
        // lines.
        if (!m_op.QuebraLinha.isEmpty())
            v.replace(m_op.QuebraLinha, QStringLiteral("\n"));
        // Trimmed again because a marker at either end has just become a line break there.
        return v.trimmed();
    }

    // Text element.
    void Str(const char* id, QLatin1String tag, int min, int max, Ocorrencia oc, const QString& valor,
             const char* descricao, bool livre = false)
    {
        const QString v = LimparTexto(valor, livre);
        EscreverComTamanho(id, tag, min, max, oc, v, descricao, valor);
    }

    // Code of a coded field (always required).
    void Cod(const char* id, QLatin1String tag, const QString& codigo, const char* descricao)
    {
        // A maximum of 0 switches the upper limit off; only an empty code is alerted.
        EscreverComTamanho(id, tag, 1, 0, Obr, codigo, descricao);
    }

    // Integer: zero-padded to `min` digits.
    void Int(const char* id, QLatin1String tag, int min, int max, Ocorrencia oc, qint64 valor,
             const char* descricao)
    {
        const QString v = QString::number(valor).rightJustified(min, QLatin1Char('0'));
        if (oc == Opc && valor == 0) {
            Omitido(tag, v);
            return;
        }
        if (max > 0 && v.size() > max)
            Alerta(id, tag, descricao, QStringLiteral("Tamanho maior que o máximo permitido [%1]").arg(v));
        Elemento(tag, v);
    }

    // Decimal with the layout's `casas` places; `max` counts the separator. A
    // value with more decimals is alerted and written rounded half away from zero.
    void Dec(const char* id, QLatin1String tag, int max, int casas, Ocorrencia oc, const Decimal& valor,
             const char* descricao)
    {
        if (oc == Opc && valor.Zero()) {
            Omitido(tag, valor.Texto());
            return;
        }
        if (!valor.CabeEm(casas))
            Alerta(id, tag, descricao, QStringLiteral("Numero máximo de casas decimais permitidas: %1").arg(casas));
        QString v;
        try {
            const Decimal arredondado = valor.Arredondado(casas);
            v = m_op.SuprimirDecimais && arredondado.CabeEm(0) ? arredondado.Texto(0) : arredondado.Texto();
        } catch (const std::overflow_error&) {
            v = valor.Texto(); // far beyond any layout size: the size check below refuses it
        }
        if (m_op.DecimalChar != QLatin1String("."))
            v.replace(QLatin1Char('.'), m_op.DecimalChar);
        if (max > 0 && v.size() > max)
            Alerta(id, tag, descricao, QStringLiteral("Tamanho maior que o máximo permitido [%1]").arg(v));
        Folha(tag, v, false, valor.Texto());
    }

    void Data(const char* id, QLatin1String tag, Ocorrencia oc, const QDate& valor, const char* descricao)
    {
        // An invalid date turns into an empty text, so the common path omits it when optional and
        // alerts when required. The sizes 0, 0 switch the length checks off.
        EscreverComTamanho(id, tag, 0, 0, oc, valor.isValid() ? valor.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                           descricao);
    }

    void Hora(const char* id, QLatin1String tag, Ocorrencia oc, const QTime& valor, const char* descricao)
    {
        // Same route as Data: an invalid time counts as no value.
        EscreverComTamanho(id, tag, 0, 0, oc, valor.isValid() ? valor.toString(QStringLiteral("HH:mm:ss")) : QString(),
                           descricao);
    }

    // Already formatted date-time (empty for none).
    void DataHora(const char* id, QLatin1String tag, Ocorrencia oc, const QString& valor, const char* descricao)
    {
        EscreverComTamanho(id, tag, 0, 0, oc, valor, descricao);
    }

    // Numeric text (keys, CNPJ, postal codes): digits only.
    void Num(const char* id, QLatin1String tag, int min, int max, Ocorrencia oc, const QString& valor,
             const char* descricao)
    {
        // Digits are demanded, not extracted: punctuation raises the alert and is still written.
        // Callers that accept masked input strip it beforehand, for example with SoDigitos.
        const QString v = SemCaracteresDeControle(valor).trimmed();
        if (!v.isEmpty() && !SoNumeros(v))
            Alerta(id, tag, descricao, QStringLiteral("Conteúdo inválido"));
        EscreverComTamanho(id, tag, min, max, oc, v, descricao);
    }

    void CData(const char* id, QLatin1String tag, int min, int max, const QString& valor, const char* descricao)
    {
        const QString v = SemCaracteresDeControle(valor).trimmed();
        ChecarTamanho(id, tag, min, max, Obr, v, descricao);
        const QString* lido = TextoLido(tag, v, valor);
        Contar(tag);
        if (!m_escrever)
            return;
        Identacao();
        m_xml += QLatin1Char('<');
        m_xml += tag;
        m_xml += QLatin1String("><![CDATA[");
        QString conteudo = lido ? *lido : v;
        conteudo.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
        m_xml += conteudo;
        m_xml += QLatin1String("]]></");
        m_xml += tag;
        m_xml += QLatin1Char('>');
    }

    // Writes <tag>text</tag> without checks.
    void Elemento(QLatin1String tag, const QString& valor) { Folha(tag, valor, false); }

    // An optional element left out because it is empty or zero: written all
    // the same, as read, when the document read had it with that value.
    void Omitido(QLatin1String tag, const QString& valor) { Folha(tag, valor, true); }

private:
    struct Nivel {
        QString caminho;
        QHash<QString, int> contagem;
    };

    QString Caminho(QLatin1String tag) const
    {
        const Nivel& n = m_pilha.back();
        const QString nome(tag);
        return XmlLido::Passo(n.caminho, nome, n.contagem.value(nome) + 1);
    }

    // Counts an element written; its path.
    QString Contar(QLatin1String tag)
    {
        if (!m_lido)
            return {};
        Nivel& n = m_pilha.back();
        const QString nome(tag);
        return XmlLido::Passo(n.caminho, nome, ++n.contagem[nome]);
    }

    // The text read for the next `tag` when it holds the value about to be
    // written (`valor`, or the model's own `original` form); else null.
    const QString* TextoLido(QLatin1String tag, const QString& valor, const QString& original = {}) const
    {
        if (!m_lido)
            return nullptr;
        const QString* lido = m_lido->Texto(Caminho(tag));
        if (lido && (XmlLido::Equivalente(*lido, valor) || (!original.isEmpty() && XmlLido::Equivalente(*lido, original))))
            return lido;
        return nullptr;
    }

    void Folha(QLatin1String tag, const QString& valor, bool omitir, const QString& original = {})
    {
        const QString* lido = TextoLido(tag, valor, original);
        if (omitir && !lido)
            return;
        Contar(tag);
        EscreverElemento(tag, lido ? *lido : valor);
    }

    void EscreverElemento(QLatin1String tag, const QString& valor)
    {
        if (!m_escrever)
            return;
        Identacao();
        m_xml += QLatin1Char('<');
        m_xml += tag;
        m_xml += QLatin1Char('>');
        AnexarEscapado(m_xml, valor, false);
        m_xml += QLatin1String("</");
        m_xml += tag;
        m_xml += QLatin1Char('>');
    }

    void Identacao()
    {
        if (!m_identar)
            return;
        // No break before the very first output, so the document does not start with an empty
        // line.
        if (!m_xml.isEmpty())
            m_xml += QLatin1Char('\n');
        m_xml += QString(m_nivel * 2, QLatin1Char(' '));
    }

    // Returns false when an empty optional element must be left out.
    bool ChecarTamanho(const char* id, QLatin1String tag, int min, int max, Ocorrencia oc, const QString& v,
                       const char* descricao)
    {
        if (v.isEmpty()) {
            if (oc == Opc)
                return false;
            Alerta(id, tag, descricao, QStringLiteral("Nenhum valor informado"));
            // A required element is written empty along with its alert, which keeps the document's
            // structure complete.
            return true;
        }
        // A limit of 0 means no limit. Lengths count UTF-16 units, so a character outside the
        // basic plane counts as two.
        if (min > 0 && v.size() < min)
            Alerta(id, tag, descricao, QStringLiteral("Tamanho menor que o mínimo permitido [%1]").arg(v));
        if (max > 0 && v.size() > max)
            Alerta(id, tag, descricao, QStringLiteral("Tamanho maior que o máximo permitido [%1]").arg(v));
        return true;
    }

    void EscreverComTamanho(const char* id, QLatin1String tag, int min, int max, Ocorrencia oc, const QString& v,
                            const char* descricao, const QString& original = {})
    {
        Folha(tag, v, !ChecarTamanho(id, tag, min, max, oc, v, descricao), original);
    }

    const OpcoesXmlDFe& m_op;
    QStringList& m_alertas;
    QString m_formato;
    QString m_xml;
    bool m_escrever;
    bool m_identar;
    int m_nivel = 0;
    const XmlLido* m_lido = nullptr;
    std::vector<Nivel> m_pilha{Nivel{}};
};

using L = QLatin1String;

// A date-time in the offset the settings ask for: its own (fhSistema), the
// legal time of state `cUF` (fhUFEmitente) or the fixed text (fhManual).
inline QDateTime DataHoraNoFuso(const QDateTime& dt, const OpcoesXmlDFe& op, int cUF)
{
    if (!dt.isValid())
        return dt;
    int offset = 0;
    switch (op.ModoFusoHorario) {
    case fhSistema:
        return dt;
    case fhUFEmitente:
        offset = DFeConversao::OffsetUF(DFe::CodigoParaUF(cUF));
        break;
    case fhManual:
        // An unreadable fixed offset is not reported: the date-time keeps its own.
        if (!LerOffset(op.FusoHorario, offset))
            return dt;
        break;
    }
    // The instant stays the same and only the clock reading moves: 12:00 at -03:00 becomes 11:00
    // at -04:00.
    return dt.toOffsetFromUtc(offset);
}

// YYYY-MM-DDThh:mm:ss±hh:mm in the offset of DataHoraNoFuso; "" for none.
inline QString DataHoraComFuso(const QDateTime& dt, const OpcoesXmlDFe& op, int cUF)
{
    if (!dt.isValid())
        return {};
    // Fields and suffix must both come from the converted value; taking either from `dt` would
    // name a different instant.
    const QDateTime efetiva = DataHoraNoFuso(dt, op, cUF);
    return FormatoDataHora(efetiva) + TextoOffset(efetiva.offsetFromUtc());
}

// The signature template after the signed element `id`, written or left out
// as `modo` says for a model signature `s`.
inline void EscreverAssinatura(Gerador& g, const TSignature& s, const QString& id, TpcnTagAssinatura modo)
{
    // Only the two conditional modes look at whether the signature is filled. Call this after the
    // signed element is closed and before the root is, so that the signature becomes its sibling.
    const bool assinada = s.Preenchida();
    bool escrever = false;
    switch (modo) {
    case taSempre:
        escrever = true;
        break;
    case taNunca:
        break;
    case taSomenteSeAssinada:
        escrever = assinada;
        break;
    case taSomenteParaNaoAssinada:
        escrever = !assinada;
        break;
    }
    if (!escrever)
        return;
    // Must equal the Id attribute of the signed element, since the reference is resolved through
    // it.
    const QString uri = QLatin1Char('#') + id;
    const QString c14n = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    g.Abre(L("Signature"), Gerador::Atributo(L("xmlns"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#")));
    g.Abre(L("SignedInfo"));
    g.Vazio(L("CanonicalizationMethod"), Gerador::Atributo(L("Algorithm"), c14n));
    g.Vazio(L("SignatureMethod"),
            Gerador::Atributo(L("Algorithm"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#rsa-sha1")));
    g.Abre(L("Reference"), Gerador::Atributo(L("URI"), uri));
    g.Abre(L("Transforms"));
    // Transforms apply in the order listed: the signature is taken out first, then the remainder
    // is canonicalised.
    g.Vazio(L("Transform"),
            Gerador::Atributo(L("Algorithm"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature")));
    g.Vazio(L("Transform"), Gerador::Atributo(L("Algorithm"), c14n));
    g.Fecha(L("Transforms"));
    g.Vazio(L("DigestMethod"), Gerador::Atributo(L("Algorithm"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1")));
    // The three values are written without checks, so an unsigned model gives empty elements for
    // the signer to fill.
    g.Elemento(L("DigestValue"), s.DigestValue.trimmed());
    g.Fecha(L("Reference"));
    g.Fecha(L("SignedInfo"));
    g.Elemento(L("SignatureValue"), s.SignatureValue.trimmed());
    g.Abre(L("KeyInfo"));
    g.Abre(L("X509Data"));
    g.Elemento(L("X509Certificate"), s.X509Certificate.trimmed());
    g.Fecha(L("X509Data"));
    g.Fecha(L("KeyInfo"));
    g.Fecha(L("Signature"));
}

// CPF (11 digits, when accepted) or CNPJ padded to 14 digits; check digits
// that fail raise "Conteúdo inválido".
inline void EscreverCNPJCPF(Gerador& g, const char* id, const QString& valor, Ocorrencia oc, bool aceitaCPF = true)
{
    QString v = SoLetrasEDigitos(valor);
    // Length alone chooses the element: 11 characters go out as CPF. With `aceitaCPF` false the
    // same value is padded to 14 and treated as a CNPJ.
    if (aceitaCPF && v.size() == 11) {
        if (!Func::ValidaCPFCNPJ(v))
            g.Alerta(id, L("CPF"), "CPF", QStringLiteral("Conteúdo inválido"));
        g.Elemento(L("CPF"), v);
        return;
    }
    if (v.isEmpty()) {
        // Optional (TCnpjOpc): an empty CNPJ is how a foreign party is identified.
        if (oc == Obr)
            g.Alerta(id, L("CNPJ"), "CNPJ", QStringLiteral("Nenhum valor informado"));
        g.Elemento(L("CNPJ"), v);
        return;
    }
    // Restores leading zeros lost when the number was stored as a number: 13 characters gain one.
    // Longer values are not cut and get the size alert below instead of the check-digit test.
    v = v.rightJustified(14, QLatin1Char('0'));
    if (v.size() > 14)
        g.Alerta(id, L("CNPJ"), "CNPJ", QStringLiteral("Tamanho maior que o máximo permitido [%1]").arg(v));
    else if (!Func::ValidaCPFCNPJ(v))
        g.Alerta(id, L("CNPJ"), "CNPJ", QStringLiteral("Conteúdo inválido"));
    g.Elemento(L("CNPJ"), v);
}

// A CNPJ-only element padded to 14 digits, with the same check.
inline void EscreverCNPJ(Gerador& g, const char* id, QLatin1String tag, const QString& valor, Ocorrencia oc,
                         const char* descricao)
{
    QString v = SoLetrasEDigitos(valor);
    if (v.isEmpty()) {
        // Num settles the empty case by `oc`: left out when optional, alerted when required.
        // EscreverCNPJCPF differs, as it writes the empty element in both cases.
        g.Num(id, tag, 14, 14, oc, v, descricao);
        return;
    }
    v = v.rightJustified(14, QLatin1Char('0'));
    if (!Func::ValidaCPFCNPJ(v))
        g.Alerta(id, tag, descricao, QStringLiteral("Conteúdo inválido"));
    // Num measures the length, so a value over 14 characters is reported here, and it also alerts
    // on letters.
    g.Num(id, tag, 14, 14, oc, v, descricao);
}

} // namespace GeradorXml
