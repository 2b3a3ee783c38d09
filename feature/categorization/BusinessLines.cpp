/*
 * Decides from a line's wording and the sign of its amount whether it is business spending or
 * revenue. One pass over counterparty, description and communication looks for invoice and fee
 * words; only when that gives nothing are a company form and a structured reference tried
 * together. The keyword matcher is built on first use and shared by later calls.
 */
#include "categorization/BusinessLines.h"

#include "categorization/KeywordMatcher.h"

#include <algorithm>

namespace {

// The values are the positions of the lists in matcher()'s constructor, so both orders must change
// together.
enum BusinessList { invoiceWords, feeWords, companyForms };

QStringList texts(const char16_t *const *words, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QString::fromUtf16(words[i]));
    return list;
}

const KeywordMatcher &matcher()
{
    static const KeywordMatcher words({texts(businessInvoiceWordTexts, businessInvoiceWordCount),
                                       texts(businessFeeWordTexts, businessFeeWordCount),
                                       texts(companyFormTexts, companyFormCount)});
    return words;
}

// Ten digits and their check: the remainder by 97, 97 for none.
bool validCheck(QStringView digits)
{
    // Ten digits can exceed 32 bits. For 123456789002 the base 1234567890 leaves 2 by 97, which
    // equals the check 02.
    const qint64 base = digits.first(10).toLongLong();
    const int check = digits.sliced(10, 2).toInt();
    return (base % 97 == 0 ? 97 : base % 97) == check;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Twelve digits from `at`, with a slash after the third and the seventh or none at all;
// the digits in `out`. The end of what was read, or -1.
qsizetype readReference(QStringView text, qsizetype at, QString &out)
{
    out.clear();
    // The fourth character settles whether slashes are accepted at all; without one there, a later
    // slash ends the reading with -1.
    const bool slashes = at + 3 < text.size() && text[at + 3] == u'/';
    qsizetype i = at;
    for (; i < text.size() && out.size() < 12; ++i) {
        if (isDigit(text[i]))
            out.append(text[i]);
        else if (!(slashes && text[i] == u'/' && (out.size() == 3 || out.size() == 7)))
            return -1;
    }
    return out.size() == 12 ? i : -1;
}

qsizetype skipBlanks(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at] == u' ')
        ++at;
    return at;
}

} // namespace

bool BusinessLines::hasStructuredCommunication(QStringView text)
{
    QString digits;
    for (const QStringView mark : {QStringView(u"+++"), QStringView(u"***")}) {
        for (qsizetype at = text.indexOf(mark); at >= 0; at = text.indexOf(mark, at + 3)) {
            const qsizetype end = readReference(text, skipBlanks(text, at + 3), digits);
            // Between marks the check digits are not tested; the same mark must follow the twelfth
            // digit, blanks aside.
            if (end >= 0 && text.sliced(skipBlanks(text, end)).startsWith(mark))
                return true;
        }
    }
    // Without marks the twelve digits must fill the whole text and pass the check, or other long
    // numbers would count too.
    const QStringView bare = text.trimmed();
    return bare.size() >= 12 && readReference(bare, 0, digits) == bare.size() && validCheck(digits);
}

bool BusinessLines::isBusinessKind(EntityKind kind)
{
    return kind == EntityKind::company || kind == EntityKind::soleProprietorship;
}

bool BusinessLines::isHouseholdIncome(TransactionCategory category)
{
    return std::find(std::begin(householdIncomeCategories), std::end(householdIncomeCategories), category)
        != std::end(householdIncomeCategories);
}

std::optional<KeywordAnswer> BusinessLines::answer(const Transaction &transaction)
{
    const int sign = transaction.amount().signum();
    if (sign == 0)
        return std::nullopt;
    const QString counterparty = transaction.counterparty().value_or(QString());
    const QString communication = transaction.communication().value_or(QString());
    // The blanks between the fields keep the last word of one from running into the first of the
    // next.
    const KeywordMatcher::ListSet inText = matcher().matchingLists(KeywordMatcher::prepared(
        counterparty + u' ' + transaction.description() + u' ' + communication));
    const bool wording = inText.test(invoiceWords) || (sign > 0 && inText.test(feeWords));
    // Evaluated only when the wording fails. The company form must stand in the counterparty
    // itself, while the reference may be in either text.
    const auto toCompany = [&] {
        return matcher().matchingLists(KeywordMatcher::prepared(counterparty)).test(companyForms)
            && (hasStructuredCommunication(communication) || hasStructuredCommunication(transaction.description()));
    };
    if (!wording && !toCompany())
        return std::nullopt;
    return sign < 0 ? businessSpending : businessRevenue;
}
