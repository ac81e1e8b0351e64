/*
 * Checks a decimal number held as a signed 64-bit mantissa plus a count of decimal places, at most
 * 18. The tests cover reading text, rounding, exact arithmetic, overflow, comparison and the
 * exchange with database values. Slots ending in _data supply rows, and Qt Test runs the slot of
 * the same name once for each row. Values are mostly built from text, so no binary floating point
 * slips into the inputs, and results are often compared as text because equality ignores the
 * number of decimals.
 */
#include "common/decimal.h"

#include <QtTest>

// QCOMPARE uses this overload to print both values when a comparison fails. The scale is printed
// as well as the text. Qt Test releases the returned array.
char* toString(const Decimal& d)
{
    return QTest::toString(QStringLiteral("%1 (%2 casas)").arg(d.Texto()).arg(d.Casas()));
}

namespace {

// Turns test text into a value. Bad text ends the whole run through qFatal, so a mistyped constant
// cannot pass for a result.
Decimal D(const QString& texto)
{
    const std::optional<Decimal> d = Decimal::Ler(texto);
    if (!d)
        qFatal("texto decimal de teste invalido: %s", qPrintable(texto));
    return *d;
}

} // namespace

class TstDecimal : public QObject
{
    Q_OBJECT
private slots:
    void leitura_data();
    void leitura();
    void arredondamento_data();
    void arredondamento();
    void aritmetica_data();
    void aritmetica();
    void estouro_data();
    void estouro();
    void comparacao();
    void literalEInteiros();
    void banco_data();
    void banco();
};

void TstDecimal::leitura_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<QString>("comoLido"); // Texto() of the value read
    QTest::addColumn<int>("casas");
    QTest::newRow("inteiro") << "12" << true << "12" << 0;
    QTest::newRow("duas casas") << "12.00" << true << "12.00" << 2;
    QTest::newRow("quatro casas") << "18145.0000" << true << "18145.0000" << 4;
    QTest::newRow("negativo") << "-0.5" << true << "-0.5" << 1;
    QTest::newRow("sinal positivo") << "+3" << true << "3" << 0;
    // Comma and dot are both read as the decimal separator, but the text is always written back
    // with a dot.
    QTest::newRow("virgula") << "1,25" << true << "1.25" << 2;
    QTest::newRow("sem parte inteira") << ".5" << true << "0.5" << 1;
    QTest::newRow("ponto no fim") << "7." << true << "7" << 0;
    QTest::newRow("zeros a esquerda") << "000123.40" << true << "123.40" << 2;
    QTest::newRow("espacos em volta") << "  9.99 " << true << "9.99" << 2;
    // The sign disappears because an integer mantissa of zero has none; the two decimals stay.
    QTest::newRow("zero negativo") << "-0.00" << true << "0.00" << 2;
    // This is 2^63 - 1, the largest mantissa. The row "mantissa grande demais" is one higher and
    // must be refused.
    QTest::newRow("maior mantissa") << "9223372036854775807" << true << "9223372036854775807" << 0;
    QTest::newRow("dezoito casas") << "0.000000000000000001" << true << "0.000000000000000001" << 18;
    QTest::newRow("vazio") << "" << false << "" << 0;
    QTest::newRow("so sinal") << "-" << false << "" << 0;
    QTest::newRow("so ponto") << "." << false << "" << 0;
    QTest::newRow("letras") << "12a" << false << "" << 0;
    QTest::newRow("expoente") << "1e5" << false << "" << 0;
    // Only one separator is accepted, so grouped thousands are refused instead of being guessed
    // at.
    QTest::newRow("dois separadores") << "1.234,56" << false << "" << 0;
    QTest::newRow("espaco no meio") << "1 000" << false << "" << 0;
    QTest::newRow("dois sinais") << "--1" << false << "" << 0;
    QTest::newRow("mantissa grande demais") << "9223372036854775808" << false << "" << 0;
    QTest::newRow("casas demais") << "0.0000000000000000001" << false << "" << 0;
}

void TstDecimal::leitura()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(QString, comoLido);
    QFETCH(int, casas);
    const std::optional<Decimal> d = Decimal::Ler(texto);
    // Rows for refused text stop after this check; their empty text and zero scale are only
    // placeholders.
    QCOMPARE(d.has_value(), valido);
    if (!valido)
        return;
    QCOMPARE(d->Texto(), comoLido);
    QCOMPARE(d->Casas(), casas);
    // What was read is written back as read.
    QCOMPARE(Decimal::Ler(d->Texto()), d);
}

void TstDecimal::arredondamento_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("casas");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<bool>("cabe"); // exact with that many decimals
    QTest::newRow("completa com zeros (1302)") << "1500" << 2 << "1500.00" << true;
    QTest::newRow("completa uma casa") << "0.1" << 2 << "0.10" << true;
    QTest::newRow("quatro casas (1104)") << "1.5" << 4 << "1.5000" << true;
    // Going from four decimals to two drops only zeros, so CabeEm must report an exact fit
    // although the scale shrinks.
    QTest::newRow("zeros a mais saem sem perda") << "18145.0000" << 2 << "18145.00" << true;
    // Halves round away from zero: 2.345 becomes 2.35 and, in the next row, -2.345 becomes -2.35.
    QTest::newRow("metade sobe") << "2.345" << 2 << "2.35" << false;
    QTest::newRow("metade negativa desce") << "-2.345" << 2 << "-2.35" << false;
    QTest::newRow("abaixo da metade") << "2.3449999" << 2 << "2.34" << false;
    QTest::newRow("acima da metade") << "10.005001" << 2 << "10.01" << false;
    // 999.5 hundredths round up to 1000, so the carry runs through every digit and adds one to the
    // integer part.
    QTest::newRow("vai um em cascata") << "9.995" << 2 << "10.00" << false;
    // Rounding to zero must drop the minus sign too.
    QTest::newRow("negativo pequeno vira zero") << "-0.004" << 2 << "0.00" << false;
    QTest::newRow("tres casas (0803)") << "12.34567" << 3 << "12.346" << false;
    QTest::newRow("seis casas (coordenada)") << "-23.5505199" << 6 << "-23.550520" << false;
    QTest::newRow("para inteiro") << "1500.5" << 0 << "1501" << false;
    // The mantissa is -9223372036854775807 with three decimals. Adding half a unit before dividing
    // would leave the 64-bit range, so the rounding must work without that overflow.
    QTest::newRow("limite da faixa") << "-9223372036854775.807" << 2 << "-9223372036854775.81" << false;
}

void TstDecimal::arredondamento()
{
    QFETCH(QString, valor);
    QFETCH(int, casas);
    QFETCH(QString, esperado);
    QFETCH(bool, cabe);
    const Decimal d = D(valor);
    QCOMPARE(d.Texto(casas), esperado);
    // The result carries exactly the requested scale, whether decimals were added or cut.
    QCOMPARE(d.Arredondado(casas).Casas(), casas);
    QCOMPARE(d.CabeEm(casas), cabe);
}

void TstDecimal::aritmetica_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QChar>("operacao");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("esperado"); // with its scale
    // 0.1 + 0.2 is the classic binary floating point miss.
    QTest::newRow("soma exata") << "0.1" << QChar('+') << "0.2" << "0.3";
    // The operand with fewer decimals is scaled up first: 10050 + 25 = 10075 hundredths.
    QTest::newRow("soma alinha as casas") << "100.5" << QChar('+') << "0.25" << "100.75";
    QTest::newRow("soma com inteiro") << "1500.00" << QChar('+') << "3" << "1503.00";
    QTest::newRow("subtracao negativa") << "1.00" << QChar('-') << "1.01" << "-0.01";
    QTest::newRow("produto soma as casas") << "1000.00" << QChar('*') << "0.12" << "120.0000";
    // Mantissas multiply and scales add: 25015 * 25 = 625375 with 2 + 3 = 5 decimals, giving
    // 6.25375.
    QTest::newRow("base vezes aliquota") << "250.15" << QChar('*') << "0.025" << "6.25375";
    QTest::newRow("produto por inteiro") << "33.33" << QChar('*') << "3" << "99.99";
    QTest::newRow("produto negativo") << "-1.5" << QChar('*') << "2.0" << "-3.00";
    // The full product would pass 18 decimals: its trailing zeros are dropped.
    QTest::newRow("produto sem zeros a direita")
        << "2.0000000000" << QChar('*') << "3.0000000000" << "6";
}

void TstDecimal::aritmetica()
{
    QFETCH(QString, a);
    QFETCH(QChar, operacao);
    QFETCH(QString, b);
    QFETCH(QString, esperado);
    Decimal r;
    switch (operacao.unicode()) {
    case '+':
        r = D(a) + D(b);
        break;
    case '-':
        r = D(a) - D(b);
        break;
    default:
        r = D(a) * D(b);
    }
    // Compared as text because 1.5 and 1.50 are equal as values; only the text shows a wrong
    // scale.
    QCOMPARE(r.Texto(), esperado);
}

void TstDecimal::estouro_data()
{
    QTest::addColumn<int>("caso");
    QTest::newRow("soma") << 0;
    QTest::newRow("subtracao") << 1;
    QTest::newRow("produto") << 2;
    QTest::newRow("alinhar casas na soma") << 3;
    QTest::newRow("completar casas") << 4;
    QTest::newRow("casas demais no produto") << 5;
    QTest::newRow("negar o minimo") << 6;
    QTest::newRow("inteiro sem sinal grande") << 7;
}

void TstDecimal::estouro()
{
    QFETCH(int, caso);
    const Decimal maximo = D(QStringLiteral("9223372036854775807"));
    // Reaches -9223372036854775808 in two steps that both fit: negate the maximum, then subtract
    // one.
    const Decimal minimo = maximo * -1 - 1;
    // The lambda is called inside the macro's expression, so the exception is thrown where the
    // macro can catch it. Any row that returns a value fails.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, [&] {
        switch (caso) {
        case 0:
            return maximo + 1;
        case 1:
            return minimo - 1;
        case 2:
            // 2^32 * 2^32 is 2^64, well past the mantissa.
            return D(QStringLiteral("4294967296")) * D(QStringLiteral("4294967296"));
        case 3:
            // Both operands look harmless, but aligning to three decimals turns the first into
            // 92233720368547758000, about ten times the limit.
            return D(QStringLiteral("92233720368547758")) + D(QStringLiteral("0.001"));
        case 4:
            // One more decimal means multiplying the largest mantissa by ten.
            return maximo.Arredondado(1);
        case 5:
            // The scales add up to 10 + 9 = 19, and the product ends in 1, so there is no trailing
            // zero to drop to get back to 18.
            return D(QStringLiteral("1.0000000001")) * D(QStringLiteral("1.000000001"));
        case 6:
            // The signed range reaches one further below zero than above it, so the minimum has no
            // positive counterpart.
            return -minimo;
        default:
            return Decimal(std::numeric_limits<quint64>::max());
        }
    }());
}

void TstDecimal::comparacao()
{
    // Equality is by value: 1.5 and 1.50 match despite their different scales.
    QCOMPARE(D("1.5"), D("1.50"));
    QVERIFY(D("1.5") != D("1.51"));
    QVERIFY(D("-0.01") < Decimal());
    QVERIFY(D("10") > D("9.999"));
    // Alignment past the mantissa: the larger scale would not fit, the sign decides.
    QVERIFY(D("9223372036854775807") > D("0.5"));
    // The mirror case: aligning would overflow on the negative side as well, and the order must
    // still come out right.
    QVERIFY(D("-9223372036854775807") < D("0.5"));
    QVERIFY(D("0.00").Zero());
    QVERIFY(!D("0.01").Zero());
}

void TstDecimal::literalEInteiros()
{
    // Being constexpr, the literal is parsed while compiling; "100.50" gives mantissa 10050 and
    // scale 2.
    constexpr Decimal literal("100.50");
    QCOMPARE(literal.Mantissa(), 10050);
    QCOMPARE(literal.Casas(), 2);
    Decimal atribuido;
    atribuido = "-0.5";
    QCOMPARE(atribuido, D("-0.5"));
    const Decimal inteiro = 1500;
    QCOMPARE(inteiro.Texto(), QStringLiteral("1500"));
    QCOMPARE(Decimal::DeMantissa(1234, 2).Texto(), QStringLiteral("12.34"));
    // The mantissa is tiny, but 19 decimals exceed the limit of 18, so the scale alone must cause
    // the exception.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, Decimal::DeMantissa(1, 19));
}

void TstDecimal::banco_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("esperado"); // empty: nothing read
    // What the Firebird driver gives a NUMERIC column under QSql::HighPrecision.
    QTest::newRow("texto de NUMERIC") << QVariant(QStringLiteral("18145.0000")) << "18145.0000";
    QTest::newRow("inteiro") << QVariant(qlonglong(42)) << "42";
    // A lower precision policy: the shortest text of the double, not its binary expansion.
    QTest::newRow("double") << QVariant(0.1) << "0.1";
    // The text must come out in plain notation with all 15 significant digits, neither in exponent
    // form nor shortened.
    QTest::newRow("double grande") << QVariant(1234567890123.45) << "1234567890123.45";
    // A Decimal already stored in the variant keeps its scale, including the trailing zero.
    QTest::newRow("decimal guardado") << QVariant::fromValue(D("7.70")) << "7.70";
    QTest::newRow("nulo") << QVariant() << "";
    // Unreadable text gives no value, the same outcome as a null column, instead of an exception.
    QTest::newRow("texto invalido") << QVariant(QStringLiteral("abc")) << "";
}

void TstDecimal::banco()
{
    QFETCH(QVariant, valor);
    QFETCH(QString, esperado);
    const std::optional<Decimal> d = Decimal::DoBanco(valor);
    QCOMPARE(d.has_value(), !esperado.isEmpty());
    if (!d)
        return;
    QCOMPARE(d->Texto(), esperado);
    QCOMPARE(d->ParaBanco(), QVariant(esperado));
    // Code that only calls toString() on a variant holding a Decimal must get the same text, scale
    // included.
    QCOMPARE(QVariant::fromValue(*d).toString(), esperado);
}

// No application object is created, as these checks need neither an event loop nor application
// paths.
QTEST_APPLESS_MAIN(TstDecimal)
#include "tst_decimal.moc"
