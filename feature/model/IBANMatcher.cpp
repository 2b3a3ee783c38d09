#include "model/IBANMatcher.h"

#include "model/BankAccount.h"
#include "model/UserCharacters.h"

static char32_t firstCodePoint(QStringView character)
{
    const QChar first = character.front();
    if (first.isHighSurrogate() && character.size() > 1 && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, character[1]);
    return first.unicode();
}

std::optional<QString> IBANMatcher::normalize(QStringView text)
{
    const QString upper = text.toString().toUpper();
    QString result;
    result.reserve(upper.size());
    for (QStringView character : userCharacters(upper)) {
        if (QChar::isLetterOrNumber(firstCodePoint(character)))
            result.append(character);
    }
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<QString> IBANMatcher::normalize(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return normalize(QStringView(*text));
}

bool IBANMatcher::matches(const std::optional<QString> &a, const std::optional<QString> &b)
{
    const auto left = normalize(a);
    if (!left)
        return false;
    const auto right = normalize(b);
    return right && *left == *right;
}

std::optional<BankAccount> IBANMatcher::accountMatching(const std::optional<QString> &iban,
                                                        const QList<BankAccount> &accounts)
{
    const auto wanted = normalize(iban);
    if (!wanted)
        return std::nullopt;
    for (const BankAccount &account : accounts) {
        const auto number = normalize(account.accountNumber());
        if (number && *number == *wanted)
            return account;
    }
    return std::nullopt;
}
