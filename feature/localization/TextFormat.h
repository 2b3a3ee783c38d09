#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantList>

// The printf-style formatting of localised texts, done by us in one pass and
// without a locale, so that a translated text can never crash the program.
//
// Conversions: "%lld", "%ld", "%d" (and "%i") for a whole number, "%@" for a text,
// the "%f" family ("%f", "%.1f", "%e", "%g", upper-case forms) for a double, "%%"
// for a percent sign. "%2$@" takes the second argument, so that translations can
// reorder. Flags "-+ 0#", a width and a precision (each at most 64) are accepted.
//
// Whatever the text: an argument's text is copied as it is (a "%@" in it stays
// literal); an unknown conversion, or one whose argument is missing, is written as
// it stands; surplus arguments are ignored; whole numbers never get grouping.
class TextFormat
{
public:
    enum class Kind { Integer, Text, Double };

    struct Placeholder
    {
        int position = 0; // 1-based when the text names it ("%2$@"), 0 when taken in turn
        Kind kind = Kind::Text;
        qsizetype offset = 0; // where the conversion starts in the text
        qsizetype length = 0;
        bool operator==(const Placeholder &) const = default;
    };

    struct Scan
    {
        QList<Placeholder> placeholders;
        // '%' sequences that look like a conversion but are none ("%s", "%1@"),
        // by offset. A '%' before a space, punctuation or the end is not listed.
        QList<qsizetype> suspicious;
        bool hasEscapedPercent = false; // "%%"
    };

    // `decimalPoint` is the sign between a double's whole part and its fraction (the
    // language's: "12,5" in Dutch); digits are never grouped.
    static QString apply(QStringView format, const QVariantList &args, QChar decimalPoint = u'.');
    static Scan scan(QStringView format);
    // Whether the argument is written as a whole number (any integer type).
    static bool isWholeNumber(const QVariant &arg);
};
