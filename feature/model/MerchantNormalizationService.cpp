#include "model/MerchantNormalizationService.h"

#include "core/IcuRegex.h"
#include "core/Trim.h"
#include "core/UnicodeText.h"
#include "model/NormalizationCache.h"

#include <QChar>
#include <QStringList>

#include <algorithm>

namespace {

struct MerchantRow
{
    const char16_t *pattern;
    const char16_t *displayName;
};

constexpr MerchantRow storedMerchants[] = {
#include "model/KnownMerchants.inc"
};

char32_t codePointBefore(QStringView text, qsizetype index)
{
    const QChar c = text[index - 1];
    if (c.isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[index - 2], c);
    return c.unicode();
}

char32_t codePointAt(QStringView text, qsizetype index)
{
    const QChar c = text[index];
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[index + 1]);
    return c.unicode();
}

bool isWordLetter(char32_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return QChar::isLetter(c) || QChar::isMark(c);
}

// Words split at horizontal white space, empty ones dropped.
QList<QStringView> horizontalWords(QStringView text)
{
    QList<QStringView> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = codePointAt(text, i);
        const qsizetype width = c > 0xFFFF ? 2 : 1;
        if (isHorizontalWhitespace(c)) {
            if (start >= 0)
                words.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
        i += width - 1;
    }
    if (start >= 0)
        words.append(text.mid(start));
    return words;
}

QString joinWords(const QList<QStringView> &words, qsizetype count)
{
    QString joined;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            joined.append(u' ');
        joined.append(words[i]);
    }
    return joined;
}

// Length of the first user-perceived character: a code point and the marks that follow it.
qsizetype firstCharacterLength(QStringView word)
{
    qsizetype i = codePointAt(word, 0) > 0xFFFF ? 2 : 1;
    while (i < word.size()) {
        const char32_t c = codePointAt(word, i);
        if (!QChar::isMark(c) && c != 0x200D)
            break;
        i += c > 0xFFFF ? 2 : 1;
    }
    return i;
}

} // namespace

const QList<MerchantNormalizationService::KnownMerchant> &MerchantNormalizationService::knownMerchants()
{
    static const QList<KnownMerchant> table = [] {
        QList<KnownMerchant> rows;
        for (const MerchantRow &row : storedMerchants)
            rows.append({QString::fromUtf16(row.pattern), QString::fromUtf16(row.displayName)});
        std::stable_sort(rows.begin(), rows.end(), [](const KnownMerchant &a, const KnownMerchant &b) {
            return a.pattern.size() > b.pattern.size();
        });
        return rows;
    }();
    return table;
}

QString MerchantNormalizationService::normalize(const QString &text)
{
    if (text.size() > longestInput)
        return normalize(prefixAtCharacterBoundary(text, longestInput).toString());
    NormalizationCache &cache = NormalizationCache::shared();
    if (std::optional<QString> hit = cache.lookup(text))
        return *hit;
    QString name = computeNormalized(text);
    cache.store(name, text);
    return name;
}

bool MerchantNormalizationService::containsAsWord(QStringView lowerText, QStringView pattern)
{
    if (pattern.isEmpty())
        return false;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = lowerText.indexOf(pattern, from);
        if (at < 0)
            return false;
        const qsizetype end = at + pattern.size();
        const bool startsWord = at == 0 || !isWordLetter(codePointBefore(lowerText, at));
        const bool endsWord = end == lowerText.size() || !isWordLetter(codePointAt(lowerText, end));
        if (startsWord && endsWord)
            return true;
        from = at + 1;
    }
}

QString MerchantNormalizationService::computeNormalized(QStringView text)
{
    const QString lower = trimmedPlatform(lowercasedRoot(text));
    for (const KnownMerchant &merchant : knownMerchants()) {
        if (containsAsWord(lower, merchant.pattern))
            return merchant.displayName;
    }
    return cleanMerchantName(text);
}

QString MerchantNormalizationService::cleanMerchantName(QStringView text)
{
    static const IcuRegex leadingNumber(u"^\\d{3,}\\s+");
    static const IcuRegex trailingReference(u"\\s+(NR|REF|NO)\\s*\\d+$", IcuRegex::caseInsensitive);
    static const IcuRegex maskedCard(u"\\d{6}\\*+\\d{4}");

    QString s = trimmedPlatform(text);

    if (!s.isEmpty() && QChar::isDigit(codePointAt(s, 0))) {
        if (const auto match = leadingNumber.firstMatch(s))
            s = s.mid(match->second);
    }

    {
        const QList<QStringView> words = horizontalWords(s);
        if (words.size() >= 2 && words.last() == words[words.size() - 2])
            s = joinWords(words, words.size() - 1);
    }

    if (!s.isEmpty() && QChar::isDigit(codePointBefore(s, s.size())))
        s = trailingReference.removingMatches(s);
    if (s.contains(u'*'))
        s = maskedCard.removingMatches(s);

    const QList<QStringView> words = horizontalWords(s);
    QString result;
    for (const QStringView word : words) {
        if (!result.isEmpty())
            result.append(u' ');
        const qsizetype head = firstCharacterLength(word);
        result.append(uppercasedRoot(word.left(head)));
        result.append(lowercasedRoot(word.mid(head)));
    }
    return result;
}
