/*
 * Pins how TextFormat::apply() fills a printf-like format from a list of QVariants, and what
 * TextFormat::scan() reports about a format's placeholders. The large table runs first through
 * formats that fit their arguments and then through ones that do not, where the result must still
 * be a readable text. The remaining tests fix three further rules: the default locale has no
 * influence, inserted text is not read again as a format, and scan() gives exact positions.
 */
#include "localization/TextFormat.h"

#include <QLocale>
#include <QTest>

class TestTextFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void apply_data();
    void apply();
    void wholeNumbersIgnoreTheLocale();
    void argumentTextIsNeverExpanded();
    void scan();
};

void TestTextFormat::apply_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lld") << "%lld selected" << QVariantList{qint64(3)} << "3 selected";
    QTest::newRow("lld negative") << "%lld selected" << QVariantList{qint64(-2)} << "-2 selected";
    QTest::newRow("beyond 32 bits") << "%lld" << QVariantList{qint64(5000000000)} << "5000000000";
    // The second argument is an int and the first a qint64; both are taken as whole numbers.
    QTest::newRow("ld and d") << "%ld/%d" << QVariantList{qint64(-7), 8} << "-7/8";
    // The smallest value has no positive counterpart in 64 bits, so code that negates it before
    // writing the digits would overflow.
    QTest::newRow("int64 min") << "%lld" << QVariantList{std::numeric_limits<qint64>::min()}
                               << "-9223372036854775808";
    QTest::newRow("text") << "Hello %@!" << QVariantList{QStringLiteral("Ann")} << "Hello Ann!";
    QTest::newRow("percent") << "%lld%% more" << QVariantList{qint64(12)} << "12% more";
    QTest::newRow("positional reorder") << "%2$@ before %1$@"
                                        << QVariantList{QStringLiteral("a"), QStringLiteral("b")} << "b before a";
    QTest::newRow("positional repeat") << "%1$lld, %1$lld and %2$@"
                                       << QVariantList{qint64(4), QStringLiteral("x")} << "4, 4 and x";
    QTest::newRow("double f") << "%f" << QVariantList{87.5} << "87.500000";
    QTest::newRow("double .1f") << "%.1f%%" << QVariantList{87.5} << "87.5%";
    QTest::newRow("double lf, negative") << "%.2lf" << QVariantList{-0.126} << "-0.13";
    QTest::newRow("double g") << "%g" << QVariantList{0.5} << "0.5";
    QTest::newRow("double E") << "%.2E" << QVariantList{1234.5} << "1.23E+03";
    QTest::newRow("positional double") << "%1$.1f" << QVariantList{99.94} << "99.9";
    // Ties of the exact binary value go to the even digit, as printf writes them.
    QTest::newRow("tie .1f") << "%.1f%%" << QVariantList{6.25} << "6.2%";
    QTest::newRow("tie .2f") << "%.2f" << QVariantList{0.125} << "0.12";
    QTest::newRow("tie .0f") << "%.0f|%.0f" << QVariantList{2.5, 3.5} << "2|4";
    // These only look like ties: the nearest doubles to 2.675 and 1.005 lie slightly below them,
    // so both go down.
    QTest::newRow("not a tie .2f") << "%.2f|%.2f" << QVariantList{2.675, 1.005} << "2.67|1.00";
    QTest::newRow("tie .1e") << "%.1e" << QVariantList{1.25} << "1.2e+00";
    // "%g" keeps six significant digits, drops zeros at the end, and turns to an exponent below
    // 1e-4 or when the number has more digits than it keeps.
    QTest::newRow("g drops zeros") << "%.3g|%g|%g" << QVariantList{1.0, 1e-5, 123456789.0} << "1|1e-05|1.23457e+08";
    // The width counts the sign, so -42 gets two zeros to fill five places, and they go after the
    // minus. "-" pads on the right with spaces.
    QTest::newRow("width and zero pad") << "%05lld|%-4lld|%+lld" << QVariantList{qint64(-42), qint64(7), qint64(3)}
                                        << "-0042|7   |+3";
    QTest::newRow("text width") << "[%5@]" << QVariantList{QStringLiteral("ab")} << "[   ab]";

    // Texts that do not fit their arguments: written as they stand, never a crash.
    QTest::newRow("missing argument") << "%lld and %@" << QVariantList{qint64(1)} << "1 and %@";
    QTest::newRow("no arguments") << "%lld %@ %2$@" << QVariantList{} << "%lld %@ %2$@";
    QTest::newRow("surplus arguments") << "plain" << QVariantList{qint64(1), QStringLiteral("x")} << "plain";
    // Positions start at 1, so "%0$@" names no argument and stays as written, as does a percent
    // sign at the very end.
    QTest::newRow("unknown conversions") << "%s %x %q %n %0$@ %" << QVariantList{QStringLiteral("x")}
                                         << "%s %x %q %n %0$@ %";
    QTest::newRow("trailing percent") << "100%" << QVariantList{qint64(1)} << "100%";
    // printf would read "% o" as a conversion with a space flag; here it stays plain text.
    QTest::newRow("percent before letter") << "50% off" << QVariantList{} << "50% off";
    QTest::newRow("huge width refused") << "%99999999999lld" << QVariantList{qint64(1)} << "%99999999999lld";
    // A width of 65 is already too large. The whole placeholder is then left as it stands, not
    // shortened to some largest width.
    QTest::newRow("width over cap refused") << "%65lld" << QVariantList{qint64(1)} << "%65lld";
    QTest::newRow("huge position") << "%99999$@" << QVariantList{QStringLiteral("x")} << "%99999$@";
    QTest::newRow("position beyond arguments") << "%3$@" << QVariantList{QStringLiteral("x")} << "%3$@";
    // An argument of another kind is not dropped: its own text takes the place of the number.
    QTest::newRow("text for a number") << "%lld items" << QVariantList{QStringLiteral("many")} << "many items";
    QTest::newRow("number for a text") << "%@ items" << QVariantList{qint64(-5)} << "-5 items";
    // The fraction is cut off towards zero, so -12.7 gives -12 and not -13.
    QTest::newRow("double for a number") << "%lld" << QVariantList{-12.7} << "-12";
    // NaN has no whole value, and converting it to an integer is undefined in C++, so it has to be
    // caught first.
    QTest::newRow("nan for a number") << "%lld" << QVariantList{qQNaN()} << "nan";
    QTest::newRow("number for a double") << "%.1f" << QVariantList{qint64(3)} << "3.0";
    QTest::newRow("infinity") << "%f" << QVariantList{qInf()} << "inf";
    // The length letter belongs to numbers only; before "@" it makes the conversion unknown.
    QTest::newRow("length on text") << "%l@" << QVariantList{QStringLiteral("x")} << "%l@";
    QTest::newRow("empty") << "" << QVariantList{qint64(1)} << "";
}

void TestTextFormat::apply()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(TextFormat::apply(format, args), expected);
}

void TestTextFormat::wholeNumbersIgnoreTheLocale()
{
    // A default-constructed QLocale is a copy of the current default, kept here to be put back
    // after the loop.
    const QLocale saved;
    for (const char *name : {"de_DE", "nl_BE", "fr_BE", "en_US"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        QCOMPARE(TextFormat::apply(u"%lld", {qint64(1234567)}), QStringLiteral("1234567"));
        QCOMPARE(TextFormat::apply(u"%@", {qint64(1234567)}), QStringLiteral("1234567"));
        // The decimal point stays a point under de_DE too. The decimal comma that a reader sees
        // comes from L10n::format(), so it must not be added here.
        QCOMPARE(TextFormat::apply(u"%.1f", {1234.5}), QStringLiteral("1234.5"));
    }
    QLocale::setDefault(saved);
}

void TestTextFormat::argumentTextIsNeverExpanded()
{
    // The "%@" that comes in with the first argument must not be filled by the second: the format
    // is read once, and what is inserted is final.
    QCOMPARE(TextFormat::apply(u"%@ and %@", {QStringLiteral("%@"), QStringLiteral("x")}),
             QStringLiteral("%@ and x"));
    QCOMPARE(TextFormat::apply(u"%@", {QStringLiteral("%lld %% %1$@")}), QStringLiteral("%lld %% %1$@"));
}

void TestTextFormat::scan()
{
    using K = TextFormat::Kind;
    const TextFormat::Scan s = TextFormat::scan(u"%lld of %2$@ is %.1f%% 50% %s");
    QCOMPARE(s.placeholders.size(), 3);
    // The fields are the position, the kind, the start and the length. Position 0 means that the
    // placeholder takes its argument in turn, while "%2$@" starts at index 8 and gives 2.
    QCOMPARE(s.placeholders.at(0), (TextFormat::Placeholder{0, K::Integer, 0, 4}));
    QCOMPARE(s.placeholders.at(1), (TextFormat::Placeholder{2, K::Text, 8, 4}));
    QCOMPARE(s.placeholders.at(2), (TextFormat::Placeholder{0, K::Double, 16, 4}));
    QVERIFY(s.hasEscapedPercent);
    // 27 is the start of "%s". The percent sign at 25, in "50% ", is followed by a space and is
    // not reported.
    QCOMPARE(s.suspicious, (QList<qsizetype>{27}));
}

QTEST_GUILESS_MAIN(TestTextFormat)
#include "tst_TextFormat.moc"
