#include "model/TransactionEntryLimits.h"

#include "core/UnicodeText.h"

#include <algorithm>

Decimal TransactionEntryLimits::largestAmount()
{
    return Decimal(qint64(1'000'000'000));
}

bool TransactionEntryLimits::acceptsAmount(const Decimal &amount)
{
    return !(amount.abs() > largestAmount());
}

bool TransactionEntryLimits::acceptsDate(const QDate &date)
{
    return date.isValid() && date >= earliestDate() && date <= latestDate();
}

QString TransactionEntryLimits::keptText(const QString &text, qsizetype limit)
{
    if (text.size() <= limit && !hasControlCharacter(text))
        return text;
    // Cleaned a piece at a time until past the limit (with room to find the character
    // boundary), so that a huge text is never copied whole.
    constexpr qsizetype lookahead = 32;
    const qsizetype piece = limit + lookahead;
    QString kept;
    for (qsizetype from = 0; from < text.size() && kept.size() <= piece; from += piece)
        appendWithoutControlCharacters(kept, QStringView(text).sliced(from, std::min(piece, text.size() - from)));
    if (kept.size() <= limit)
        return kept;
    return prefixAtCharacterBoundary(kept, limit).toString();
}
