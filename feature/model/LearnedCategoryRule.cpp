/*
 * Turns a transaction's text into the key under which a category correction is remembered, and
 * keeps the rule's counters and dates. The counterparty, or else the description, passes through
 * keyText(), which strips payment words and long numbers. The current key then also loses the
 * details PaymentDetails removes, while the legacy key skips that step so that older rules can
 * still be matched. Both are cut to the same length at the very end.
 */
#include "model/LearnedCategoryRule.h"

#include "core/Clock.h"
#include "core/IcuRegex.h"
#include "core/Trim.h"
#include "core/UnicodeText.h"
#include "model/PaymentDetails.h"

#include <QTextBoundaryFinder>

TILLWISE_DEFINE_STORED_RECORD(LearnedCategoryRule, LEARNED_CATEGORY_RULE_FIELDS)

LearnedCategoryRule::LearnedCategoryRule(QString merchantKey, TransactionCategory category,
                                         std::optional<TransactionSubcategory> subcategory, QDateTime createdAt)
    : LearnedCategoryRule()
{
    // The entity and the direction are not set here, so a new rule starts with their declared
    // default of none.
    setMerchantKey(std::move(merchantKey));
    setCategoryRawValue(rawValue(category));
    setSubcategory(subcategory);
    setUsageCount(0);
    setCreatedAt(createdAt);
    setLastUsedAt(createdAt);
}

void LearnedCategoryRule::recordUse()
{
    // The count stops at the largest qint64 instead of overflowing.
    modify(Field::usageCount, [](qint64 &count) {
        if (count < std::numeric_limits<qint64>::max())
            ++count;
    });
    setLastUsedAt(Clock::now());
}

void LearnedCategoryRule::update(TransactionCategory category, std::optional<TransactionSubcategory> subcategory)
{
    // The usage count, creation date and direction are left alone.
    setCategoryRawValue(rawValue(category));
    setSubcategory(subcategory);
    setLastUsedAt(Clock::now());
}

std::optional<MoneyDirection> LearnedCategoryRule::direction() const
{
    // Text other than these two exact spellings reads as no direction, just like a missing value.
    const std::optional<QString> &raw = directionRawValue();
    if (raw == u"in")
        return MoneyDirection::in;
    if (raw == u"out")
        return MoneyDirection::out;
    return std::nullopt;
}

void LearnedCategoryRule::setDirection(std::optional<MoneyDirection> direction)
{
    setDirectionRawValue(direction ? std::optional(rawValueOf(*direction)) : std::nullopt);
}

MoneyDirection LearnedCategoryRule::directionOf(const Decimal &amount)
{
    return amount.signum() > 0 ? MoneyDirection::in : MoneyDirection::out;
}

QString LearnedCategoryRule::rawValueOf(MoneyDirection direction)
{
    return direction == MoneyDirection::in ? QStringLiteral("in") : QStringLiteral("out");
}

namespace {

// Removed from the start of a key, each tested once, in this order.
constexpr QStringView paymentPrefixes[] = {
    u"betaling met", u"payment to", u"virement vers", u"virement de",
    u"domiciliering", u"domiciliation", u"overschrijving naar", u"overschrijving van",
    u"debit", u"credit", u"maestro", u"bancontact",
    u"mister cash", u"paiement par", u"retrait", u"afhaling",
};

constexpr qsizetype maxKeyCharacters = 100;

// The prefix must end on a character boundary: 'credit' followed by a combining
// accent is not the word 'credit'.
bool startsWithWholeCharacters(QStringView text, QStringView prefix)
{
    // A letter may follow the prefix, as only a split character is refused: 'creditcard' does lose
    // 'credit' and becomes 'card'.
    if (!text.startsWith(prefix))
        return false;
    if (text.size() == prefix.size())
        return true;
    // An ASCII character after the prefix starts a new character of its own, so the costlier
    // boundary search is needed only for other text.
    if (text[prefix.size()].unicode() < 0x80)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.toString());
    finder.setPosition(prefix.size());
    return finder.isAtBoundary();
}

bool hasLongDigitRun(QStringView text)
{
    int run = 0;
    for (const QChar c : text) {
        // Digits outside the basic plane arrive as surrogate pairs, so surrogates count as digits.
        // This may report a run that is not a number, which merely costs one regex pass, but it
        // does not miss a real one.
        if (c.isDigit() || c.isSurrogate()) {
            if (++run >= 6)
                return true;
        } else {
            run = 0;
        }
    }
    return false;
}

bool isWhitespace(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return isPlatformWhitespace(c);
}

QString collapsedWhitespace(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (isWhitespace(c.unicode())) {
            // A space is owed only once something has been written, and is paid when the next
            // character arrives, so leading and trailing white space vanish: '  a   b ' becomes 'a
            // b'.
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out.append(u' ');
        pendingSpace = false;
        out.append(c);
    }
    return out;
}

QString limitedToCharacters(const QString &text, qsizetype limit)
{
    // Fewer code units than the limit means fewer characters too.
    if (text.size() <= limit)
        return text;
    // Cuts on a grapheme boundary, so an accent is not separated from its letter.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype position = 0;
    while (count < limit) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out before the limit, so it is kept whole.
        if (next < 0)
            return text;
        position = next;
        ++count;
    }
    return text.left(position);
}

} // namespace

namespace {

// Steps 1 to 6 of the key: lower case, trimmed, payment prefixes, structured references
// and long numbers out, white space collapsed.
QString keyText(QStringView text)
{
    // Compiled once, on first use, and shared by later calls.
    static const IcuRegex structuredReference(u"\\+{3}\\d{3}/\\d{4}/\\d{5}\\+{3}");
    static const IcuRegex longNumber(u"\\b\\d{6,}\\b");

    QString key = trimmedPlatform(lowercasedRoot(text));
    // Trimming after each removal lets a later prefix in the list match next: 'betaling met
    // bancontact shop' becomes 'bancontact shop', then 'shop'. In the opposite order only
    // 'bancontact' goes, because 'betaling met' was already tested.
    for (const QStringView prefix : paymentPrefixes) {
        if (startsWithWholeCharacters(key, prefix))
            key = trimmedPlatform(QStringView(key).mid(prefix.size()));
    }
    if (key.contains(u"+++"))
        key = structuredReference.removingMatches(key);
    // The word boundaries keep a number attached to letters, so 'ab123456' stays whole.
    if (hasLongDigitRun(key))
        key = longNumber.removingMatches(key);
    return collapsedWhitespace(key);
}

QString choiceOfText(const std::optional<QString> &counterparty, const QString &description)
{
    if (counterparty) {
        QString trimmed = trimmedPlatform(*counterparty);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return description;
}

} // namespace

QString LearnedCategoryRule::normalizedMerchantKey(QStringView text)
{
    const QString key = keyText(text);
    // Removing details can leave gaps, so white space is collapsed again, and the limit comes last
    // so that it applies to what remains.
    return limitedToCharacters(collapsedWhitespace(PaymentDetails::removed(key)), maxKeyCharacters);
}

QString LearnedCategoryRule::legacyMerchantKey(QStringView text)
{
    return limitedToCharacters(keyText(text), maxKeyCharacters);
}

QString LearnedCategoryRule::upgradedKey(const QString &storedKey)
{
    // The stored key has already been through keyText(), so only the later steps are repeated.
    return limitedToCharacters(collapsedWhitespace(PaymentDetails::removed(storedKey)), maxKeyCharacters);
}

QString LearnedCategoryRule::merchantKey(const std::optional<QString> &counterparty, const QString &description)
{
    return normalizedMerchantKey(choiceOfText(counterparty, description));
}

QString LearnedCategoryRule::merchantKey(const Transaction &transaction)
{
    return merchantKey(transaction.counterparty(), transaction.description());
}

QString LearnedCategoryRule::legacyMerchantKey(const Transaction &transaction)
{
    // Uses the same choice of text as merchantKey(), so both keys describe the same source.
    return legacyMerchantKey(choiceOfText(transaction.counterparty(), transaction.description()));
}
