/*
 * Pins down how doubles, 64-bit arithmetic and typed text become integers at the edges of their
 * ranges. A checked call reports failure with an empty optional, a clamped one returns the nearest
 * limit, and one table feeds both kinds so that their answers stand side by side. QTest runs a
 * slot ending in _data first, then its partner once for each row.
 */
#include "core/CheckedMath.h"

#include <QTest>

#include <cmath>
#include <limits>

using Opt = std::optional<qint64>;
// QTest stores table cells by meta type, so the optional needs one to serve as a column.
Q_DECLARE_METATYPE(Opt)

static constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
static constexpr double inf_ = std::numeric_limits<double>::infinity();
static constexpr qint64 max64 = std::numeric_limits<qint64>::max();
static constexpr qint64 min64 = std::numeric_limits<qint64>::min();

class TestCheckedMath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversions_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<Opt>("truncated");
        QTest::addColumn<Opt>("rounded");
        QTest::addColumn<Opt>("floored");
        QTest::addColumn<Opt>("ceiled");
        QTest::addColumn<qint64>("clamped");
        const Opt none;
        QTest::newRow("zero") << 0.0 << Opt(0) << Opt(0) << Opt(0) << Opt(0) << qint64(0);
        QTest::newRow("minus zero") << -0.0 << Opt(0) << Opt(0) << Opt(0) << Opt(0) << qint64(0);
        // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, while truncating and
        // clamping give 2 and -2.
        QTest::newRow("2.5") << 2.5 << Opt(2) << Opt(3) << Opt(2) << Opt(3) << qint64(2);
        QTest::newRow("-2.5") << -2.5 << Opt(-2) << Opt(-3) << Opt(-3) << Opt(-2) << qint64(-2);
        QTest::newRow("-0.4") << -0.4 << Opt(0) << Opt(0) << Opt(-1) << Opt(0) << qint64(0);
        // NaN lies on neither side of the range, so clamping has no limit to pick and must give 0.
        QTest::newRow("nan") << nan_ << none << none << none << none << qint64(0);
        QTest::newRow("inf") << inf_ << none << none << none << none << max64;
        QTest::newRow("-inf") << -inf_ << none << none << none << none << min64;
        // max64 has no exact double and converts to 2^63, so a bound written as value <=
        // double(max64) would wrongly admit this row.
        QTest::newRow("2^63") << 9223372036854775808.0 << none << none << none << none << max64;
        QTest::newRow("-2^63") << -9223372036854775808.0 << Opt(min64) << Opt(min64) << Opt(min64) << Opt(min64) << min64;
        // Doubles just beyond 2^63 in magnitude lie 2048 apart, which makes this the first one
        // below min64.
        QTest::newRow("below -2^63") << -9223372036854777856.0 << none << none << none << none << min64;
        // Just under 2^63 the spacing is 1024, so this is 2^63 - 1024 and converts exactly.
        QTest::newRow("largest below 2^63") << 9223372036854774784.0 << Opt(9223372036854774784) << Opt(9223372036854774784)
                                            << Opt(9223372036854774784) << Opt(9223372036854774784) << qint64(9223372036854774784);
        QTest::newRow("1e300") << 1e300 << none << none << none << none << max64;
        QTest::newRow("denormal") << 5e-324 << Opt(0) << Opt(0) << Opt(0) << Opt(1) << qint64(0);
    }
    void conversions()
    {
        QFETCH(double, value);
        QFETCH(Opt, truncated);
        QFETCH(Opt, rounded);
        QFETCH(Opt, floored);
        QFETCH(Opt, ceiled);
        QFETCH(qint64, clamped);
        QCOMPARE(checkedToInt64(value), truncated);
        QCOMPARE(checkedRoundToInt(value), rounded);
        QCOMPARE(checkedFloorToInt(value), floored);
        QCOMPARE(checkedCeilToInt(value), ceiled);
        QCOMPARE(clampedToInt64(value), clamped);
    }

    void intRange()
    {
        // The range applies to the truncated result: a fraction beyond either limit still fits, a
        // whole step beyond it does not.
        QCOMPARE(checkedToInt(2147483647.9), std::optional<int>(2147483647));
        QCOMPARE(checkedToInt(2147483648.0), std::nullopt);
        QCOMPARE(checkedToInt(-2147483648.5), std::optional<int>(-2147483647 - 1));
        QCOMPARE(checkedToInt(-2147483649.0), std::nullopt);
        QCOMPARE(checkedToInt(nan_), std::nullopt);
        QCOMPARE(clampedToInt(1e20), std::numeric_limits<int>::max());
        QCOMPARE(clampedToInt(-1e20), std::numeric_limits<int>::min());
        QCOMPARE(clampedToInt(nan_), 0);
        QCOMPARE(clampedRoundToInt(-inf_), min64);
        QCOMPARE(clampedRoundToInt(7.5), qint64(8));
    }

    void integerArithmetic()
    {
        QCOMPARE(checkedAdd(max64, 1), Opt());
        QCOMPARE(checkedAdd(max64, -1), Opt(max64 - 1));
        QCOMPARE(checkedSubtract(min64, 1), Opt());
        // The true product is 2^63, one more than max64.
        QCOMPARE(checkedMultiply(min64, -1), Opt());
        // The largest square that fits: 3037000500 squared is 9223372037000250000, already above
        // 9223372036854775807.
        QCOMPARE(checkedMultiply(3037000499, 3037000499), Opt(9223372030926249001));
        QCOMPARE(checkedMultiply(3037000500, 3037000500), Opt());
    }

    // The one strict reading of a whole number: a reader's fields and the launch arguments.
    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");  // -1 with `valid` false: none
        QTest::addColumn<bool>("valid");
        QTest::newRow("digits") << "0042" << 42 << true;
        QTest::newRow("signs") << "-7" << -7 << true;
        QTest::newRow("plus") << "+7" << 7 << true;
        QTest::newRow("int's least") << "-2147483648" << std::numeric_limits<int>::min() << true;
        QTest::newRow("past int's most") << "2147483648" << -1 << false;
        QTest::newRow("a sign alone") << "-" << -1 << false;
        QTest::newRow("empty") << "" << -1 << false;
        QTest::newRow("a space") << " 1" << -1 << false;
        // Unicode counts these as decimal digits, so a parser relying on QChar::isDigit would
        // accept them.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0661\u0662") << -1 << false;
        QTest::newRow("a long run of digits") << QString(40, QLatin1Char('9')) << -1 << false;
    }
    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, valid);
        // The -1 of an invalid row is a filler and is never compared.
        QCOMPARE(parseWholeNumber(text), valid ? std::optional(value) : std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestCheckedMath)
#include "tst_CheckedMath.moc"
