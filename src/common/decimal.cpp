/*
 * Does exact decimal arithmetic on a 64-bit integer mantissa and a number of decimal places: 12.34
 * is 1234 with two places. Text and database values come in through Ler() and DoBanco(), which
 * give nullopt for what they cannot read. Sums and comparisons first bring both sides to the same
 * number of places through Escalar(). Arithmetic that does not fit throws std::overflow_error
 * instead of wrapping or losing digits.
 */
#include "common/decimal.h"

#include <QLocale>
#include <QtNumeric>

namespace {

[[noreturn]] void ForaDaFaixa()
{
    throw std::overflow_error("Valor decimal fora da faixa");
}

// The caller keeps the exponent small enough for the result to fit in qint64; the largest power
// that does is 10^18.
constexpr qint64 PotenciaDe10(int expoente)
{
    qint64 p = 1;
    for (int i = 0; i < expoente; ++i)
        p *= 10;
    return p;
}

// `mantissa` times 10^`expoente`, false on overflow.
bool Escalar(qint64 mantissa, int expoente, qint64& resultado)
{
    // Checked before PotenciaDe10(), whose own multiplication is unchecked. Zero stays zero at any
    // scale.
    if (expoente > Decimal::kCasasMaximas)
        return mantissa == 0 ? (resultado = 0, true) : false;
    return !qMulOverflow(mantissa, PotenciaDe10(expoente), &resultado);
}

qint64 EscalarOuFalhar(qint64 mantissa, int expoente)
{
    qint64 r = 0;
    if (!Escalar(mantissa, expoente, r))
        ForaDaFaixa();
    return r;
}

// QVariant::toString() of a stored Decimal gives its text (no conversion to
// double is registered: that is the point of the type).
[[maybe_unused]] const bool textoRegistrado = QMetaType::registerConverter<Decimal, QString>([](const Decimal& d) { return d.Texto(); });

} // namespace

std::optional<Decimal> Decimal::Ler(QStringView texto)
{
    qint64 mantissa = 0;
    int casas = 0;
    if (!Analisar(texto.utf16(), static_cast<std::size_t>(texto.size()), mantissa, casas))
        return std::nullopt;
    return DeMantissa(mantissa, casas);
}

Decimal Decimal::DeMantissa(qint64 mantissa, int casas)
{
    // Keeps the number of places within 0 to kCasasMaximas, the range that the scaling code relies
    // on.
    if (casas < 0 || casas > kCasasMaximas)
        ForaDaFaixa();
    Decimal d;
    d.m_mantissa = mantissa;
    d.m_casas = casas;
    return d;
}

std::optional<Decimal> Decimal::DoBanco(const QVariant& valor)
{
    if (valor.isNull())
        return std::nullopt;
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return Decimal(valor.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort: {
        const qulonglong v = valor.toULongLong();
        // Larger values would turn negative in the cast to qint64.
        if (v > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return Decimal(static_cast<qint64>(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same double gives 0.1 as "0.1", without binary
        // noise. Format 'f' avoids an exponent, and the C locale fixes the point as separator.
        return Ler(QLocale::c().toString(valor.toDouble(), 'f', QLocale::FloatingPointShortest));
    default:
        if (valor.typeId() == qMetaTypeId<Decimal>())
            return valor.value<Decimal>();
        return Ler(valor.toString());
    }
}

bool Decimal::CabeEm(int casas) const
{
    if (casas >= m_casas)
        return true;
    // True when the dropped digits are all zero: 1.50 fits in one place (150 % 10 is 0), but 1.55
    // does not (remainder 5).
    return m_mantissa % PotenciaDe10(m_casas - casas) == 0;
}

Decimal Decimal::Arredondado(int casas) const
{
    if (casas < 0 || casas > kCasasMaximas)
        ForaDaFaixa();
    // Adding places changes no value but enlarges the mantissa, so this branch can throw.
    if (casas >= m_casas)
        return DeMantissa(EscalarOuFalhar(m_mantissa, casas - m_casas), casas);
    // 2.345 to two places: 2345 / 10 gives 234, remainder 5; 5 >= 10 - 5, so the result is 235, or
    // 2.35. C++ division truncates toward zero, so -2.345 leaves remainder -5 and becomes -2.35.
    const qint64 divisor = PotenciaDe10(m_casas - casas);
    qint64 quociente = m_mantissa / divisor;
    const qint64 resto = m_mantissa % divisor;
    // Half or more of the dropped unit goes away from zero (2 * |resto| >= divisor, without overflow).
    if (resto != 0 && (resto < 0 ? -resto : resto) >= divisor - (resto < 0 ? -resto : resto))
        quociente += resto < 0 ? -1 : 1;
    return DeMantissa(quociente, casas);
}

QString Decimal::Texto() const
{
    // Digits of the magnitude, from an unsigned value so the minimum works too.
    const quint64 magnitude = m_mantissa < 0 ? 0 - static_cast<quint64>(m_mantissa) : static_cast<quint64>(m_mantissa);
    QString digitos = QString::number(magnitude);
    // Pads so that a digit remains before the point: 5 with two places becomes "005", then "0.05".
    // The sign comes last so that it does not count as a digit.
    if (digitos.size() <= m_casas)
        digitos = digitos.rightJustified(m_casas + 1, QLatin1Char('0'));
    if (m_casas > 0)
        digitos.insert(digitos.size() - m_casas, QLatin1Char('.'));
    if (m_mantissa < 0)
        digitos.prepend(QLatin1Char('-'));
    return digitos;
}

Decimal Decimal::operator-() const
{
    // The minimum qint64 has no positive counterpart, so negating it would overflow.
    if (m_mantissa == std::numeric_limits<qint64>::min())
        ForaDaFaixa();
    return DeMantissa(-m_mantissa, m_casas);
}

Decimal& Decimal::operator+=(const Decimal& outro)
{
    // The result takes the larger number of places: 1.5 + 0.25 becomes 150 + 25 = 175, or 1.75.
    const int casas = std::max(m_casas, outro.m_casas);
    const qint64 a = EscalarOuFalhar(m_mantissa, casas - m_casas);
    const qint64 b = EscalarOuFalhar(outro.m_mantissa, casas - outro.m_casas);
    if (qAddOverflow(a, b, &m_mantissa))
        ForaDaFaixa();
    m_casas = casas;
    return *this;
}

Decimal& Decimal::operator-=(const Decimal& outro)
{
    return *this += -outro;
}

Decimal& Decimal::operator*=(const Decimal& outro)
{
    // Working on copies leaves this value untouched if the product throws, and lets a value be
    // multiplied by itself.
    qint64 a = m_mantissa;
    int casasA = m_casas;
    qint64 b = outro.m_mantissa;
    int casasB = outro.m_casas;
    qint64 produto = 0;
    // Places add up: 1.5 * 0.20 is 15 * 20 = 300 with three places, or 0.300. Zeros are dropped
    // only when the plain product does not fit.
    if (qMulOverflow(a, b, &produto) || casasA + casasB > kCasasMaximas) {
        // Trailing zeros carry no value: drop them and try again.
        for (; casasA > 0 && a % 10 == 0; --casasA)
            a /= 10;
        for (; casasB > 0 && b % 10 == 0; --casasB)
            b /= 10;
        if (qMulOverflow(a, b, &produto) || casasA + casasB > kCasasMaximas)
            ForaDaFaixa();
    }
    m_mantissa = produto;
    m_casas = casasA + casasB;
    return *this;
}

int Decimal::Comparar(const Decimal& a, const Decimal& b)
{
    // The side with more places is scaled by 10^0, so at most one side can overflow. Equality
    // ignores trailing zeros: 1.5 and 1.50 both become 150.
    const int casas = std::max(a.m_casas, b.m_casas);
    qint64 x = 0;
    qint64 y = 0;
    const bool cabeX = Escalar(a.m_mantissa, casas - a.m_casas, x);
    const bool cabeY = Escalar(b.m_mantissa, casas - b.m_casas, y);
    // A side that does not fit is beyond every value that does: its sign decides.
    if (!cabeX)
        return a.m_mantissa < 0 ? -1 : 1;
    if (!cabeY)
        return b.m_mantissa < 0 ? 1 : -1;
    return x < y ? -1 : (x > y ? 1 : 0);
}
