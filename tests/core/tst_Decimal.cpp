/*
 * Tests a decimal number type with 38 significant digits: reading and writing text, ordering,
 * arithmetic, rounding, and conversion to double and 64-bit integers. Fixed tables cover the
 * boundary cases, while two random tests compare products with schoolbook multiplication on digit
 * strings and check that operations undo each other. Results are mostly compared as text, which
 * also proves that values are kept in one normal form. Random seeds are fixed, so a failure
 * repeats on the next run.
 */
#include "DecimalTesting.h"
#include "core/Decimal.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

// Turns a literal into a value for the tests. A mistyped literal aborts the whole program, since
// going on would read an empty optional.
static Decimal dec(const char *text)
{
    const auto d = Decimal::parse(QString::fromLatin1(text));
    if (!d)
        qFatal("bad decimal literal %s", text);
    return *d;
}

// Lets a rounding mode be a column of the data table.
Q_DECLARE_METATYPE(RoundingMode)

// Reference arithmetic on digit strings, for checking the 128-bit paths against.
static QString multiplyDigits(const QString &a, const QString &b)
{
    // A product has at most as many digits as both factors together. Cell i + j + 1 takes the
    // units of a[i] * b[j] and cell i + j the carry. For 25 * 4, 5 * 4 = 20 leaves 0 and carries
    // 2, then 2 * 4 + 2 = 10 leaves 0 and carries 1, giving 100.
    QList<int> out(a.size() + b.size(), 0);
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j) {
            // Adding the cell's old content takes in both the earlier rows and the carry just made
            // by the cell to the right. The sum stays below 100, so the next carry is a single
            // digit.
            const int p = (a[i].unicode() - '0') * (b[j].unicode() - '0') + out[i + j + 1];
            out[i + j + 1] = p % 10;
            out[i + j] += p / 10;
        }
    QString text;
    for (int d : out)
        text += QChar(u'0' + d);
    // The top cell stays 0 when there is no last carry. One digit is kept so that a zero product
    // does not become an empty text.
    while (text.size() > 1 && text.startsWith(u'0'))
        text.remove(0, 1);
    return text;
}

// Digits and exponent rounded half-even to 38 significant digits, as "digitsEexponent".
static QString roundedReference(QString digits, int exponent, bool negative)
{
    // Shorter digit strings are exact and pass through untouched.
    if (digits.size() > Decimal::maxDigits) {
        const qsizetype drop = digits.size() - Decimal::maxDigits;
        const QString rest = digits.right(drop);
        digits.chop(drop);
        // Each dropped digit is a factor of ten that the exponent has to take over.
        exponent += int(drop);
        // More than half is dropped if the first lost digit exceeds 5, or is 5 with a nonzero
        // digit anywhere after it. A 5 followed by zeros alone is a tie, and a tie rounds up only
        // when the last kept digit is odd.
        const bool above = rest[0] > u'5' || (rest[0] == u'5' && rest.mid(1).contains(QRegularExpression("[1-9]")));
        const bool tie = rest[0] == u'5' && !above;
        const bool odd = (digits.back().unicode() - '0') % 2 == 1;
        if (above || (tie && odd)) {
            qsizetype i = digits.size() - 1;
            // Adding one turns trailing nines into zeros until a digit can take the carry.
            while (i >= 0 && digits[i] == u'9')
                digits[i--] = u'0';
            // All 38 digits were nines. The text now has 39, a 1 and 38 zeros, which parse() still
            // takes because trailing zeros do not count as significant.
            if (i < 0)
                digits.prepend(u'1');
            else
                digits[i] = QChar(digits[i].unicode() + 1);
        }
    }
    return (negative ? "-" : "") + digits + "e" + QString::number(exponent);
}

// Each data slot fills the table for the test of the same name; the remaining slots stand alone.
class TestDecimal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseCanonical_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("trailing zero") << "12.50" << "12.5";
        QTest::newRow("minus zero") << "-0" << "0";
        QTest::newRow("minus zero fraction") << "-0.000" << "0";
        QTest::newRow("plus sign") << "+7" << "7";
        QTest::newRow("leading zeros") << "000123.4500" << "123.45";
        QTest::newRow("small fraction") << "-0.03" << "-0.03";
        QTest::newRow("whole with zeros") << "1200" << "1200";
        QTest::newRow("bare fraction") << ".5" << "0.5";
        QTest::newRow("trailing point") << "5." << "5";
        QTest::newRow("exponent") << "1.5e3" << "1500";
        QTest::newRow("negative exponent") << "15E-4" << "0.0015";
        QTest::newRow("exponent plus") << "2e+2" << "200";
        // The exponent is far too large for an int, but zero times any power of ten is zero, so it
        // must not cause a rejection. With a nonzero digit in front, the same exponent is refused
        // in parseRejects().
        QTest::newRow("zero with exponent") << "0e99999999999" << "0";
        QTest::newRow("38 digits") << "12345678901234567890123456789012345678"
                                   << "12345678901234567890123456789012345678";
        // 43 digits are written but 38 are significant: the five zeros at the end move into the
        // exponent.
        QTest::newRow("38 digits and zeros") << "1234567890123456789012345678901234567800000"
                                             << "1234567890123456789012345678901234567800000";
        // Zeros before the first nonzero digit do not use up the 38 either.
        QTest::newRow("38 digit fraction") << "0.00012345678901234567890123456789012345678"
                                           << "0.00012345678901234567890123456789012345678";
    }
    void parseCanonical()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        const auto d = Decimal::parse(text);
        QVERIFY(d.has_value());
        QCOMPARE(d->toString(), canonical);
        // The canonical text reads back as the same value.
        QCOMPARE(Decimal::parse(canonical), d);
    }

    void parseRejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("sign only") << "-";
        QTest::newRow("point only") << ".";
        QTest::newRow("two points") << "1.2.3";
        QTest::newRow("space") << " 1";
        QTest::newRow("trailing space") << "1 ";
        QTest::newRow("grouping") << "1,000";
        QTest::newRow("exponent without digits") << "1e";
        QTest::newRow("exponent sign only") << "1e-";
        QTest::newRow("letters") << "12a";
        QTest::newRow("nan") << "nan";
        QTest::newRow("inf") << "inf";
        // Text with too many digits is refused and not rounded, unlike the results of arithmetic.
        QTest::newRow("39 digits") << "123456789012345678901234567890123456789";
        QTest::newRow("39 digit fraction") << "1.23456789012345678901234567890123456789";
        QTest::newRow("huge exponent") << "1e99999999999";
        // Refused as well, and not quietly read as zero.
        QTest::newRow("tiny exponent") << "1e-99999999999";
        // A digit by Unicode's rules, yet only ASCII digits are accepted.
        QTest::newRow("arabic-indic digit") << QString(QChar(0x0661));
        QTest::newRow("double sign") << "--1";
    }
    void parseRejects()
    {
        QFETCH(QString, text);
        QVERIFY(!Decimal::parse(text).has_value());
    }

    void equalityAndOrdering()
    {
        QCOMPARE(dec("1.0"), dec("1.00"));
        QCOMPARE(dec("1.0"), Decimal(1));
        // Equal values must hash alike, or QSet and QHash would keep 1.0 and 1.00 as separate
        // keys.
        QCOMPARE(qHash(dec("1.0")), qHash(dec("1.00")));
        QCOMPARE(qHash(dec("-0")), qHash(Decimal()));
        QVERIFY(dec("0.1") != dec("0.10001"));

        // Sorted ascending; each strictly below the next.
        const QList<Decimal> sorted = {dec("-1e40"), dec("-100"), dec("-99.99"), dec("-0.001"), Decimal(),
                                       dec("0.0001"), dec("0.001"), dec("0.99"), Decimal(1), dec("1.000001"),
                                       dec("9.99"), Decimal(10), dec("1e38"), dec("1.1e38")};
        // Compares all 14 * 14 pairs in both directions, each value with itself included. As the
        // list ascends strictly, the order of two indexes is the expected order of their values.
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            for (qsizetype j = 0; j < sorted.size(); ++j) {
                QCOMPARE(sorted[i] <=> sorted[j], i <=> j);
                QCOMPARE(sorted[i] == sorted[j], i == j);
            }
        }
        // Three spellings of one value leave a single element.
        QSet<Decimal> set = {dec("2.50"), dec("2.5"), dec("2.500")};
        QCOMPARE(set.size(), 1);
    }

    void arithmeticDoubleGetsWrong()
    {
        QVERIFY(0.1 + 0.2 != 0.3);  // the reason this type exists
        QCOMPARE(dec("0.1") + dec("0.2"), dec("0.3"));
        QCOMPARE((dec("0.1") + dec("0.2")).toString(), QStringLiteral("0.3"));

        // In double, 0.01 is inexact and a thousand additions would pile up the error; here the
        // sum must be exactly 10.
        Decimal sum;
        for (int i = 0; i < 1000; ++i)
            sum += dec("0.01");
        QCOMPARE(sum, Decimal(10));

        // A third is cut to 38 threes, so three times it is 0.99...9 and not 1. Rounding to two
        // places brings back the whole number, which then prints without a fraction.
        const Decimal third = Decimal(1) / Decimal(3);
        QCOMPARE(third.toString(), QStringLiteral("0.33333333333333333333333333333333333333"));
        QCOMPARE((third * Decimal(3)).rounded(2), Decimal(1));
        QCOMPARE((third * Decimal(3)).rounded(2).toString(), QStringLiteral("1"));
        // In double this product comes out as 114.99999999999999, which truncates to 114.
        QCOMPARE(dec("1.15") * Decimal(100), Decimal(115));
    }

    void arithmetic_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sum") << "12.5" << "+" << "0.75" << "13.25";
        QTest::newRow("sum to zero") << "12.5" << "+" << "-12.50" << "0";
        QTest::newRow("difference") << "10" << "-" << "0.01" << "9.99";
        QTest::newRow("difference negative") << "0.01" << "-" << "10" << "-9.99";
        QTest::newRow("product") << "-1.5" << "*" << "-2.2" << "3.3";
        QTest::newRow("product sign") << "1.5" << "*" << "-2" << "-3";
        // (10^20 - 1) * (10^18 - 1) has exactly 38 digits, the widest product that needs no
        // rounding.
        QTest::newRow("product exact 38") << "99999999999999999999" << "*" << "999999999999999999"
                                          << "99999999999999999899000000000000000001";
        // 76-digit product rounded half-even to 38 digits.
        QTest::newRow("product rounded") << "12345678901234567890123456789012345678" << "*" << "10000000000000000000000000000000000001"
                                         << "123456789012345678901234567890123456790000000000000000000000000000000000000";
        // The exact product ends in 025 and has 39 digits. Dropping the 5 is a tie, and the 2
        // before it is even, so it stays: 020.
        QTest::newRow("product tie to even") << "20000000000000000000000000000000000001" << "*" << "25"
                                             << "500000000000000000000000000000000000020";
        // Here the product ends in 075. The same tie meets an odd 7, which goes up to 8: 080.
        QTest::newRow("product tie to even up") << "20000000000000000000000000000000000003" << "*" << "25"
                                                << "500000000000000000000000000000000000080";
        // The result has 39 digits but one significant digit, so it is exact as 1 with exponent
        // 38.
        QTest::newRow("sum needs 39 digits") << "99999999999999999999999999999999999999" << "+" << "1" << "100000000000000000000000000000000000000";
        // The full 38 digits leave no room for the half; it is a tie, and the even 8 stays.
        QTest::newRow("sum rounds half-even") << "99999999999999999999999999999999999998" << "+" << "0.5"
                                              << "99999999999999999999999999999999999998";
        // Lining up the two exponents would take 201 digits. The smaller operand lies far below
        // the 38th digit of the larger one and cannot change the result.
        QTest::newRow("sum far apart") << "1e100" << "+" << "1e-100" << "1" + QString(100, '0');
        QTest::newRow("difference far apart") << "1e100" << "-" << "1e-100" << "1" + QString(100, '0');
        // The larger operand already fills 38 digits, so the exact difference lies a hair below
        // its final 5. It must round back to 5 and not fall to 4, as it would if the borrow were
        // applied and the rest cut off.
        QTest::newRow("difference far apart, rounding digit") << "1.0000000000000000000000000000000000005e60" << "-" << "1e-100"
                                                              << "10000000000000000000000000000000000005" + QString(23, '0');
        QTest::newRow("division") << "10" << "/" << "4" << "2.5";
        QTest::newRow("division negative") << "-1" << "/" << "8" << "-0.125";
        // The digit after the 38th is another 6, so the last one is rounded up to 7.
        QTest::newRow("division two thirds") << "2" << "/" << "3" << "0.66666666666666666666666666666666666667";
        // The 38 digits of a quotient count from its first nonzero one, so the 37 zeros after the
        // point cost no precision.
        QTest::newRow("division large divisor") << "1" << "/" << "30000000000000000000000000000000000000"
                                                << "0." + QString(37, '0') + "33333333333333333333333333333333333333";
        QTest::newRow("division exact large") << "99999999999999999999999999999999999999" << "/" << "33333333333333333333333333333333333333"
                                              << "3";
    }
    void arithmetic()
    {
        QFETCH(QString, a);
        QFETCH(QString, op);
        QFETCH(QString, b);
        QFETCH(QString, expected);
        // Both operands are taken without a check, so every row must hold text that parse()
        // accepts.
        const Decimal x = *Decimal::parse(a);
        const Decimal y = *Decimal::parse(b);
        Decimal r;
        if (op == "+")
            r = x + y;
        else if (op == "-")
            r = x - y;
        else if (op == "*")
            r = x * y;
        else
            r = *x.dividedBy(y);
        QCOMPARE(r.toString(), expected);
        // A nonzero mantissa never ends in 0, as trailing zeros belong in the exponent. The equal
        // hashes and the canonical text both depend on this.
        QVERIFY(r.mantissa() == 0 || r.mantissa() % 10 != 0);  // normalised
    }

    void wideProductsMatchReference()
    {
        // Random mantissas of up to 38 digits: products of 39 to 76 digits take the
        // wide path and must round exactly as long multiplication does.
        QRandomGenerator random(20261213);
        // The first digit is drawn from 1 to 9, so the text really has n significant digits with
        // no leading zero.
        auto digitsOf = [&random](int n) {
            QString t(QChar(u'1' + random.bounded(9)));
            for (int i = 1; i < n; ++i)
                t += QChar(u'0' + random.bounded(10));
            return t;
        };
        for (int round = 0; round < 2000; ++round) {
            const QString a = digitsOf(1 + random.bounded(38));
            const QString b = digitsOf(1 + random.bounded(38));
            // The upper bound is exclusive: exponents run from -40 to 39.
            const int ea = random.bounded(-40, 40);
            const int eb = random.bounded(-40, 40);
            const bool na = random.bounded(2), nb = random.bounded(2);
            const Decimal x = *Decimal::parse((na ? "-" : "") + a + "e" + QString::number(ea));
            const Decimal y = *Decimal::parse((nb ? "-" : "") + b + "e" + QString::number(eb));
            // Exponents add up when powers of ten are multiplied, and the product is negative when
            // exactly one factor is. The reference is rounded to 38 digits before parse() sees it,
            // because longer text would be refused.
            const Decimal expected = *Decimal::parse(roundedReference(multiplyDigits(a, b), ea + eb, na != nb));
            QCOMPARE(x * y, expected);
            // Swapping the factors must not change the rounding.
            QCOMPARE(y * x, expected);
        }
    }

    void exactArithmeticProperties()
    {
        // Within 38 digits everything is exact: sums undo, quotients of exact products undo.
        QRandomGenerator random(7);
        // Mantissas have up to 18 digits and exponents run from -10 to 9. Lining up two values
        // shifts one by at most 19 places, so a sum needs no more than 38 digits and a product no
        // more than 36. Widening either range would bring in rounding, and the checks below would
        // no longer hold.
        for (int round = 0; round < 5000; ++round) {
            const Decimal a = Decimal::fromParts(random.bounded(-999999999999999999LL, 999999999999999999LL), random.bounded(-10, 10));
            const Decimal b = Decimal::fromParts(random.bounded(-999999999999999999LL, 999999999999999999LL), random.bounded(-10, 10));
            QCOMPARE(a + b, b + a);
            QCOMPARE((a + b) - b, a);
            QCOMPARE(a - a, Decimal());
            // Dividing by zero gives no value, so there would be nothing to compare.
            if (!b.isZero())
                QCOMPARE(*(a * b).dividedBy(b), a);
            // Eighteen digits are more than a double can tell apart, so two different values may
            // convert to the same double. In that case the expected side falls back to a < b
            // itself; otherwise the order of the doubles has to agree.
            QCOMPARE(a < b, a.toDouble() < b.toDouble() || (a < b && a.toDouble() == b.toDouble()));
            QCOMPARE(*Decimal::parse(a.toString()), a);
        }
    }

    void divisionByZero()
    {
        // dividedBy() reports a zero divisor with an empty optional, while the / operator has no
        // way to report it and returns zero. Code that must tell the two apart has to call
        // dividedBy().
        QVERIFY(!Decimal(1).dividedBy(Decimal()).has_value());
        QCOMPARE(Decimal(1) / Decimal(), Decimal());
        QCOMPARE(*Decimal().dividedBy(Decimal(7)), Decimal());
    }

    void rounding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("scale");
        QTest::addColumn<RoundingMode>("mode");
        QTest::addColumn<QString>("expected");
        using M = RoundingMode;
        struct Row { const char *value; int scale; M mode; const char *expected; };
        // The modes differ mainly at ties and by sign. For -0.125 at scale 2, halfUp goes towards
        // plus infinity and gives -0.12, while halfAwayFromZero gives -0.13; -0.1251 is past the
        // tie and gives -0.13 even with halfUp. A negative scale rounds left of the point, so 1250
        // at -2 is a tie between 1200 and 1300 and goes to the even 1200. A small negative value
        // that rounds to nothing prints as 0, without a sign.
        const Row rows[] = {
            {"0.125", 2, M::halfEven, "0.12"}, {"0.135", 2, M::halfEven, "0.14"},
            {"0.125", 2, M::halfUp, "0.13"}, {"0.125", 2, M::halfAwayFromZero, "0.13"},
            {"-0.125", 2, M::halfEven, "-0.12"}, {"-0.135", 2, M::halfEven, "-0.14"},
            {"-0.125", 2, M::halfUp, "-0.12"}, {"-0.125", 2, M::halfAwayFromZero, "-0.13"},
            {"0.1251", 2, M::halfEven, "0.13"}, {"-0.1251", 2, M::halfUp, "-0.13"},
            {"0.1249", 2, M::halfAwayFromZero, "0.12"},
            {"0.121", 2, M::down, "0.12"}, {"-0.129", 2, M::down, "-0.12"},
            {"0.121", 2, M::up, "0.13"}, {"-0.121", 2, M::up, "-0.13"},
            {"0.129", 2, M::floor, "0.12"}, {"-0.121", 2, M::floor, "-0.13"},
            {"0.121", 2, M::ceiling, "0.13"}, {"-0.129", 2, M::ceiling, "-0.12"},
            {"0.12", 2, M::up, "0.12"}, {"2.5", 0, M::halfEven, "2"}, {"3.5", 0, M::halfEven, "4"},
            {"-2.5", 0, M::halfEven, "-2"}, {"9.995", 2, M::halfEven, "10"},
            {"1250", -2, M::halfEven, "1200"}, {"1350", -2, M::halfEven, "1400"}, {"1234", -2, M::ceiling, "1300"},
            {"0.004", 2, M::halfEven, "0"}, {"-0.004", 2, M::halfEven, "0"}, {"0.004", 2, M::up, "0.01"},
            {"0.0000001", 0, M::ceiling, "1"}, {"-0.0000001", 0, M::floor, "-1"}, {"0.0000001", 0, M::halfUp, "0"},
            {"123.456", 10, M::up, "123.456"},
        };
        // The row's name is built from value, scale and mode, so a failure tells which case broke.
        for (const Row &r : rows)
            QTest::addRow("%s@%d/%d", r.value, r.scale, int(r.mode)) << QString::fromLatin1(r.value) << r.scale << r.mode
                                                                      << QString::fromLatin1(r.expected);
    }
    void rounding()
    {
        QFETCH(QString, value);
        QFETCH(int, scale);
        QFETCH(RoundingMode, mode);
        QFETCH(QString, expected);
        QCOMPARE(Decimal::parse(value)->rounded(scale, mode).toString(), expected);
    }

    void roundingExtremeScale()
    {
        // A scale beyond the digits present leaves the value alone. At int's least, every digit
        // lies below the rounding place and the result is zero; negating that scale in an int
        // would overflow.
        QCOMPARE(dec("123.45").rounded(std::numeric_limits<int>::max()), dec("123.45"));
        QCOMPARE(dec("123.45").rounded(std::numeric_limits<int>::min()), Decimal());
    }

    void doubleRoundTrip_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.1") << 0.1 << "0.1";
        // Conversion takes the shortest digits that read back as the same double: 0.1 stays 0.1,
        // while this sum needs 17 digits to be told apart from 0.3.
        QTest::newRow("0.1+0.2") << (0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("money") << 1234.56 << "1234.56";
        QTest::newRow("negative") << -0.03 << "-0.03";
        QTest::newRow("minus zero") << -0.0 << "0";
        QTest::newRow("big") << 1e21 << "1" + QString(21, '0');
        // 17 digits and 292 zeros make up the 309 digits of the largest double.
        QTest::newRow("max") << std::numeric_limits<double>::max() << "17976931348623157" + QString(292, '0');
        QTest::newRow("denormal") << 5e-324 << "0." + QString(323, '0') + "5";
    }
    void doubleRoundTrip()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        const auto d = Decimal::fromDouble(value);
        QVERIFY(d.has_value());
        QCOMPARE(d->toString(), text);
        // Nothing may be lost on the way back, so the comparison is with the very same double.
        QCOMPARE(d->toDouble(), value);
        QCOMPARE(Decimal::parse(d->toString()), d);
    }

    void nonFinite()
    {
        QVERIFY(!Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()).has_value());
        QVERIFY(!Decimal::fromDouble(std::numeric_limits<double>::infinity()).has_value());
        QVERIFY(!Decimal::fromDouble(-std::numeric_limits<double>::infinity()).has_value());
        // Beyond double's range the conversion saturates instead of misbehaving.
        QCOMPARE(dec("1e400").toDouble(), std::numeric_limits<double>::infinity());
        QCOMPARE(dec("-1e400").toDouble(), -std::numeric_limits<double>::infinity());
        // Too small for the least denormal, so it becomes zero.
        QCOMPARE(dec("1e-400").toDouble(), 0.0);
    }

    void toInt64_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<qint64>("truncated");
        QTest::newRow("zero") << "0" << true << qint64(0);
        QTest::newRow("fraction toward zero") << "12.99" << true << qint64(12);
        QTest::newRow("negative toward zero") << "-12.99" << true << qint64(-12);
        QTest::newRow("tiny") << "1e-30" << true << qint64(0);
        QTest::newRow("max") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("min") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
        QTest::newRow("max plus one") << "9223372036854775808" << false << qint64(0);
        QTest::newRow("min minus one") << "-9223372036854775809" << false << qint64(0);
        // The fraction is cut off before the range is checked, so a value slightly above the limit
        // still fits.
        QTest::newRow("max fraction") << "9223372036854775807.9" << true << std::numeric_limits<qint64>::max();
        // The limit is about 9.22e18: this power of ten is out of range, while 9e18 in the next
        // row is not.
        QTest::newRow("exponent 19") << "1e19" << false << qint64(0);
        QTest::newRow("exponent 18") << "9e18" << true << qint64(9000000000000000000);
        // Written out, this number has 56 digits, more than 128 bits can hold. Its size has to be
        // judged before the mantissa is multiplied by the power of ten.
        QTest::newRow("huge mantissa and exponent") << "99999999999999999999999999999999999999e18" << false << qint64(0);
        QTest::newRow("huge") << "1e300" << false << qint64(0);
    }
    void toInt64()
    {
        QFETCH(QString, value);
        QFETCH(bool, fits);
        QFETCH(qint64, truncated);
        const auto r = Decimal::parse(value)->toInt64();
        QCOMPARE(r.has_value(), fits);
        // In rows that do not fit, the number is a filler and there is no result to read.
        if (fits)
            QCOMPARE(*r, truncated);
    }

    void toInt64Rounded()
    {
        QCOMPARE(dec("2.5").toInt64(RoundingMode::halfEven), std::optional<qint64>(2));
        QCOMPARE(dec("2.5").toInt64(RoundingMode::halfAwayFromZero), std::optional<qint64>(3));
        QCOMPARE(dec("-2.5").toInt64(RoundingMode::floor), std::optional<qint64>(-3));
        // Rounding comes before the range check: .5 goes up to 9223372036854775808 and no longer
        // fits, while .4 goes back down to the limit and does.
        QCOMPARE(dec("9223372036854775807.5").toInt64(RoundingMode::halfUp), std::nullopt);
        QCOMPARE(dec("9223372036854775807.4").toInt64(RoundingMode::halfUp),
                 std::optional<qint64>(std::numeric_limits<qint64>::max()));
    }

    void constructionAndParts()
    {
        // The magnitude of this value does not fit qint64, so it cannot simply be negated in that
        // type.
        QCOMPARE(Decimal(std::numeric_limits<qint64>::min()).toString(), QStringLiteral("-9223372036854775808"));
        // The two zeros move into the exponent, leaving -12 * 10^2.
        QCOMPARE(Decimal(-1200).exponent(), 2);
        QVERIFY(Decimal(-1200).mantissa() == -12);
        QCOMPARE(Decimal::fromParts(1250, -3).toString(), QStringLiteral("1.25"));
        // 1250 * 10^-3 is reduced to 125 * 10^-2, which leaves two decimal places and not three.
        QCOMPARE(Decimal::fromParts(1250, -3).scale(), 2);
        // The extreme 128-bit mantissa is 39 digits: rounded, not undefined.
        const __int128 minValue = -(__int128(1) << 126) * 2;
        // The exact value, -2^127, ends in 728. Keeping 38 digits drops the 8 and rounds the 2
        // before it up to 3, hence the final 730.
        QCOMPARE(Decimal::fromParts(minValue, 0).toString(), QStringLiteral("-170141183460469231731687303715884105730"));
        QCOMPARE(dec("-3.5").abs(), dec("3.5"));
        QCOMPARE(dec("-3.5").signum(), -1);
        QCOMPARE((-Decimal()).toString(), QStringLiteral("0"));
        // Values must survive being stored in a QVariant.
        QVERIFY(QVariant::fromValue(dec("1.5")).value<Decimal>() == dec("1.50"));
    }

    void overflowSaturates()
    {
        // Far beyond any amount: stays defined (largest magnitude), never wraps.
        const Decimal big = dec("9e6000");
        // The exact square is 8.1e12001, beyond the exponents the type can hold.
        const Decimal r = big * big;
        QVERIFY(r > big);
        QVERIFY((-big * big) < -big);
        // Ten times the result is the result again, which shows that it already is the largest
        // magnitude.
        QCOMPARE(r, r * Decimal(10));
        // In the other direction the result becomes zero: 1e-12000 is too small to be held.
        const Decimal tiny = dec("1e-6000");
        QCOMPARE(tiny * tiny, Decimal());
    }
};

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_Decimal.moc"
