#include "model/PaymentDetails.h"

#include "core/IcuRegex.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr QStringView wordingPhrases[] = {
#include "model/PaymentWording.inc"
};

bool isPhraseEnd(QChar c)
{
    return !c.isLetterOrNumber() && !c.isMark();
}

bool isSeparator(QChar c)
{
    return c.isSpace() || c == u'-' || c == u':' || c == u';' || c == u',' || c == u'/' || c == u'|'
           || c == u'.' || c == u'*';
}

// How much of `text` the phrase takes at its start, a space of the phrase taking any run
// of white space ("BEA   NR"); -1 when it does not open the text as whole words.
qsizetype openingLength(QStringView text, QStringView phrase)
{
    qsizetype t = 0;
    for (const QChar p : phrase) {
        if (p == u' ') {
            if (t >= text.size() || !text[t].isSpace())
                return -1;
            while (t < text.size() && text[t].isSpace())
                ++t;
            continue;
        }
        if (t >= text.size())
            return -1;
        const QChar c = text[t];
        // The phrases are lower case; most text is ASCII.
        const bool same = c.unicode() < 0x80 ? (c.unicode() | 0x20) == p.unicode() || c == p
                                             : c.toCaseFolded() == p.toCaseFolded();
        if (!same)
            return -1;
        ++t;
    }
    if (t < text.size() && !isPhraseEnd(text[t]))
        return -1;
    return t;
}

// Drops the wording that opens the text, phrase after phrase, and the separators after it.
bool removeLeadingWording(QString &text)
{
    bool removed = false;
    for (bool again = true; again;) {
        again = false;
        // "-aankoop" once "bancontact" went before it.
        qsizetype start = 0;
        while (start < text.size() && isSeparator(text[start]))
            ++start;
        if (start >= text.size())
            break;
        const char16_t first = text[start].toLower().unicode();
        for (const QStringView phrase : wordingPhrases) {
            const qsizetype at = phrase.startsWith(u'-') ? 0 : start;
            if (at == start && phrase.front().unicode() != first && first < 0x80)
                continue;
            const qsizetype length = openingLength(QStringView(text).mid(at), phrase);
            if (length < 0)
                continue;
            qsizetype end = at + length;
            while (end < text.size() && isSeparator(text[end]))
                ++end;
            text.remove(0, end);
            removed = again = true;
            break;
        }
    }
    return removed;
}

bool removeMatches(QString &text, const IcuRegex &pattern)
{
    QString result = pattern.replacingMatches(text, u" ");
    if (result == text)
        return false;
    text = std::move(result);
    return true;
}

// A separator-only word ("-", ";") that no longer stands between two words.
QString tidied(QStringView text)
{
    QStringList words;
    bool lastWasSeparator = true;  // none at the start
    for (const QStringView word : text.split(u' ', Qt::SkipEmptyParts)) {
        const bool separatorOnly = std::all_of(word.begin(), word.end(), isSeparator);
        if (separatorOnly && lastWasSeparator)
            continue;
        words.append(word.toString());
        lastWasSeparator = separatorOnly;
    }
    while (!words.isEmpty() && std::all_of(words.last().cbegin(), words.last().cend(), isSeparator))
        words.removeLast();
    QString joined = words.join(u' ');
    // A separator glued to the end of the last word, as in "gent;" or "katwijk,".
    while (!joined.isEmpty() && isSeparator(joined.back()) && joined.back() != u'.')
        joined.chop(1);
    qsizetype start = 0;
    while (start < joined.size() && isSeparator(joined[start]))
        ++start;
    return joined.mid(start);
}

} // namespace

QString PaymentDetails::removed(QStringView input)
{
    // A time of day: 12:03, 12:03:45, 10h15; with a full stop (10.15) only where a date
    // or a time word comes before it, since "3.50" may be a price.
    static const QString time = uR"((?:[01]?\d|2[0-3])(?::[0-5]\d(?::[0-5]\d)?|h[0-5]\d))"_qs;
    static const QString dottedTime = uR"((?:[01]?\d|2[0-3])[.:h][0-5]\d(?:[.:][0-5]\d)?)"_qs;
    static const QString timeWord = uR"((?:om|à|a|um|at|uur|heure))"_qs;
    static const QString timeTail = uR"((?:\s*(?:uur|u|uhr|h)(?![\p{L}\p{N}]))?)"_qs;
    static const QString day = uR"((?:0?[1-9]|[12]\d|3[01]))"_qs;
    static const QString month = uR"((?:0?[1-9]|1[0-2]))"_qs;
    static const QString date = u"(?:\\d{4}-\\d{2}-\\d{2}|"_qs + day + u"([./-])"_qs + month + u"\\1(?:\\d{4}|\\d{2})|"_qs + day
                                + u"[/.]"_qs + month + u"(?![./-]\\d)|"_qs + month + u"[/.-](?:19|20)\\d{2})"_qs;
    // 6703 04XX XXXX X123 4, XXX1234, ****1234: the digits of a card, some masked.
    static const QString masked = uR"((?=[x*\d ]*[x*])(?=[x*\d ]*\d)[x*\d]+(?:[ ][x*\d]{1,6}(?![\p{L}]))*)"_qs;
    static const QString cardNumber = uR"([x*\d]+(?:[ ][x*\d]{1,6}(?![\p{L}])){0,4})"_qs;

    static const IcuRegex dateAndTime(u"(?<![\\p{L}\\p{N}.,/:])"_qs + date + u"(?:(?:\\s*/\\s*|\\s+(?:"_qs + timeWord
                                          + u"\\s+)?)"_qs + dottedTime + timeTail + u")?(?![\\p{L}\\p{N}])"_qs,
                                      IcuRegex::caseInsensitive);
    static const IcuRegex timeOfDay(u"(?:(?<![\\p{L}\\p{N}])"_qs + timeWord + u"\\s+"_qs + dottedTime + u"|(?:(?<![\\p{L}\\p{N}])"_qs
                                        + timeWord + u"\\s+)?(?<![\\p{L}\\p{N}.,:])"_qs + time + u")"_qs + timeTail
                                        + u"(?![\\p{L}\\p{N}])"_qs,
                                    IcuRegex::caseInsensitive);
    static const IcuRegex reference(
        uR"((?<![\p{L}\p{N}])(?:bankreferentie|referentie|r[ée]f[ée]rence(?:\s+banque)?|banque\s+r[ée]f[ée]rence|referenz|r[ée]f|kenmerk|transactie(?:nummer)?|transaction(?:\s+id)?|trx|txn|eref|kref|end-?to-?end(?:-?id)?)\.?\s*(?:n[°o]\.?|nr\.?)?\s*[:+]\s*(?:[\p{L}\p{N}/.\-]*\p{N}[\p{L}\p{N}/.\-]*)?)"_qs,
        IcuRegex::caseInsensitive);
    static const IcuRegex card(u"(?:(?<![\\p{L}\\p{N}])met\\s+)?(?<![\\p{L}\\p{N}])(?:\\p{L}+-)?(?:debetkaart|kredietkaart|"_qs
                                   u"bankkaart|kaart|carte(?:\\s+de\\s+d[ée]bit)?|card|karte)(?:\\s+(?:nummer|num[ée]ro|nr|no|n°))?"_qs
                                   u"\\.?\\s*:?\\s*"_qs
                                   + cardNumber + u"(?![\\p{L}])"_qs,
                               IcuRegex::caseInsensitive);
    static const IcuRegex numberedCard(u"(?<![\\p{L}\\p{N}])(?:nummer|num[ée]ro|nr|no|n°)\\.?\\s*:?\\s*"_qs + masked,
                                       IcuRegex::caseInsensitive);
    static const IcuRegex pass(uR"((?<![\p{L}\p{N}])pas(?:nr|nummer)?\.?\s*:?\s*\d+(?![\p{L}\p{N}]))"_qs,
                               IcuRegex::caseInsensitive);
    static const IcuRegex terminal(
        uR"((?<![\p{L}\p{N}])(?:terminal(?:-?id)?|term|tid)\.?\s*(?:nr\.?|id)?(?:\s*:?\s*\p{L}{0,3}\d+(?![\p{L}\p{N}])|(?=\s*(?:$|[;,|]))))"_qs,
        IcuRegex::caseInsensitive);
    static const IcuRegex maskedCard(u"(?<![\\p{L}\\p{N}*])"_qs + masked + u"(?![\\p{L}\\p{N}])"_qs, IcuRegex::caseInsensitive);

    QString text = input.toString();
    bool changed = removeLeadingWording(text);
    // Each pattern runs only where the text holds what it cannot match without: most
    // names hold none of it, and a key is asked for per row.
    bool digit = false;
    bool datePair = false;  // a digit, one of . / -, a digit
    bool timePair = false;  // a digit, one of . : h, a digit
    bool label = false;     // a colon or a plus
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit()) {
            digit = true;
            if (i + 2 < text.size() && text[i + 2].isDigit()) {
                const QChar between = text[i + 1];
                datePair = datePair || between == u'.' || between == u'/' || between == u'-';
                timePair = timePair || between == u'.' || between == u':' || between == u'h' || between == u'H';
            }
        } else if (c == u':' || c == u'+') {
            label = true;
        }
    }
    const auto hasMask = [&text] {
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'x' || c == u'X' || c == u'*'; });
    };
    const auto holds = [&text](QStringView word) { return text.contains(word, Qt::CaseInsensitive); };
    const auto apply = [&](bool wanted, const IcuRegex &pattern) {
        if (wanted)
            changed = removeMatches(text, pattern) || changed;
    };
    apply(label, reference);
    apply(datePair, dateAndTime);
    apply(timePair, timeOfDay);
    apply(digit && (holds(u"kaart") || holds(u"card") || holds(u"carte") || holds(u"karte")), card);
    // The card's own words usually took its masked number with them.
    const bool mask = digit && hasMask();
    apply(mask, numberedCard);
    apply(digit && holds(u"pas"), pass);
    apply(holds(u"term") || holds(u"tid"), terminal);
    apply(mask && hasMask(), maskedCard);
    if (!changed)
        return input.toString();
    text = tidied(text);
    // The wording may open the text only now that a date or card number before it went.
    removeLeadingWording(text);
    return tidied(text);
}
