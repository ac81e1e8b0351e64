#pragma once
// Exact decimal numbers for money, quantities, weights and rates: a 64-bit
// integer mantissa and the number of decimals (the scale). The scale is kept
// as read, so a value read from a document or the database goes back out as
// it came; a fiscal value never passes through binary floating point.
//
// Rounding to fewer decimals is half away from zero (2.345 -> 2.35,
// -2.345 -> -2.35). The layouts prescribe no rule: the authorities accept one
// cent of difference on base x rate and demand exact sums, and exact operands
// rounded this way meet both (NBR 5891's half-to-even would too, but it is not
// what users and accountants expect on an invoice).
//
// A value beyond the 64-bit mantissa or 18 decimals is refused: reading
// returns nothing, arithmetic throws std::overflow_error. Nothing wraps.

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

class Decimal
{
public:
    static constexpr int kCasasMaximas = 18;

    constexpr Decimal() = default;

    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr Decimal(T inteiro)
        : m_mantissa(DoInteiro(inteiro))
    {
    }

    // No fiscal value comes from a double: write Decimal("0.10"), not 0.1.
    Decimal(double) = delete;
    Decimal(float) = delete;
    Decimal(long double) = delete;

    // A literal in the source, Decimal("100.50") or just "100.50" where a
    // Decimal is expected; a malformed literal does not compile.
    consteval Decimal(const char* literal)
    {
        std::size_t n = 0;
        while (literal[n])
            ++n;
        if (!Analisar(literal, n, m_mantissa, m_casas))
            throw "literal decimal invalido";
    }

    // "12", "12.00", "-0.5", "+3", ".5", "7."; '.' or ',' as the separator,
    // spaces around ignored. Refused (nothing returned): empty text, exponents,
    // thousands separators, any other character, more than 18 digits or decimals.
    static std::optional<Decimal> Ler(QStringView texto);

    // (1234, 2) is 12.34; throws for a scale outside 0..18.
    static Decimal DeMantissa(qint64 mantissa, int casas);

    // A database value. NUMERIC columns should be read with
    // QSql::HighPrecision (the driver then gives text, read exactly);
    // integers are exact; a double (a column read with a lower precision
    // policy, or a DOUBLE PRECISION column) goes through its shortest text,
    // which is the decimal it was stored from up to 15 digits. Null, empty or
    // unreadable values give nothing.
    static std::optional<Decimal> DoBanco(const QVariant& valor);
    // The value to bind to a statement parameter: its text, so no driver
    // turns it into a double on the way.
    QVariant ParaBanco() const { return Texto(); }

    constexpr qint64 Mantissa() const { return m_mantissa; }
    constexpr int Casas() const { return m_casas; }
    constexpr bool Zero() const { return m_mantissa == 0; }
    constexpr bool Negativo() const { return m_mantissa < 0; }
    // True when the value is exact with `casas` decimals (1.50 with 1, not 1.55).
    bool CabeEm(int casas) const;

    // Exactly `casas` decimals: padded with zeros or rounded half away from zero.
    Decimal Arredondado(int casas) const;
    // "-12.50": '.' as the separator, the value's own decimals.
    QString Texto() const;
    QString Texto(int casas) const { return Arredondado(casas).Texto(); }

    Decimal operator-() const;
    Decimal& operator+=(const Decimal& outro);
    Decimal& operator-=(const Decimal& outro);
    // The product keeps every decimal (scale of both operands added).
    Decimal& operator*=(const Decimal& outro);

    friend Decimal operator+(Decimal a, const Decimal& b) { return a += b; }
    friend Decimal operator-(Decimal a, const Decimal& b) { return a -= b; }
    friend Decimal operator*(Decimal a, const Decimal& b) { return a *= b; }

    // By value: 1.5 == 1.50.
    friend bool operator==(const Decimal& a, const Decimal& b) { return Comparar(a, b) == 0; }
    friend std::weak_ordering operator<=>(const Decimal& a, const Decimal& b) { return Comparar(a, b) <=> 0; }

private:
    template <std::integral T>
    static constexpr qint64 DoInteiro(T inteiro)
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64)) {
            if (inteiro > static_cast<T>(std::numeric_limits<qint64>::max()))
                throw std::overflow_error("Valor decimal fora da faixa");
        }
        return static_cast<qint64>(inteiro);
    }

    // The one parser, for literals at compile time and text at run time.
    template <typename C>
    static constexpr bool Analisar(const C* p, std::size_t n, qint64& mantissa, int& casas)
    {
        std::size_t i = 0;
        while (i < n && p[i] == C(' '))
            ++i;
        while (n > i && p[n - 1] == C(' '))
            --n;
        bool negativo = false;
        if (i < n && (p[i] == C('-') || p[i] == C('+')))
            negativo = p[i++] == C('-');
        bool separador = false;
        int digitos = 0;
        int decimais = 0;
        qint64 valor = 0;
        for (; i < n; ++i) {
            const C c = p[i];
            if (c == C('.') || c == C(',')) {
                if (separador)
                    return false;
                separador = true;
                continue;
            }
            if (c < C('0') || c > C('9'))
                return false;
            const int d = static_cast<int>(c - C('0'));
            if (valor == 0 && d == 0 && !separador) {
                ++digitos; // leading zeros count as seen, not against the limit
                continue;
            }
            if (valor > (std::numeric_limits<qint64>::max() - d) / 10)
                return false;
            valor = valor * 10 + d;
            ++digitos;
            if (separador && ++decimais > kCasasMaximas)
                return false;
        }
        if (digitos == 0)
            return false;
        mantissa = negativo ? -valor : valor;
        casas = decimais;
        return true;
    }

    // <0, 0 or >0 as a is below, equal to or above b.
    static int Comparar(const Decimal& a, const Decimal& b);

    qint64 m_mantissa = 0;
    int m_casas = 0;
};

Q_DECLARE_METATYPE(Decimal)
