/*
 * Compares account numbers after reducing both sides to upper-case letters and digits with
 * normalize(). An empty result counts as no number, so two blank numbers do not match. Numbers
 * from a statement first pass through statementNumber(), which strips what may surround them, and
 * are then looked up among the accounts.
 */
#include "model/IBANMatcher.h"

#include "model/BankAccount.h"
#include "model/UserCharacters.h"

#include <algorithm>

// Joins a surrogate pair so that a letter outside the 16-bit range is classified as a whole.
// `character` must not be empty.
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
        // The first code point decides for the whole user character, which is kept or dropped in
        // one piece.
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

std::optional<QString> IBANMatcher::statementNumber(const std::optional<QString> &written)
{
    if (!written)
        return std::nullopt;
    QStringView text = QStringView(*written).trimmed();
    // Cut before any normalisation: the work stays bounded whatever a file writes there.
    if (text.size() > longestWrittenNumber)
        return std::nullopt;
    // Keeps what follows the last slash; a text that ends in a slash leaves nothing and gives
    // none.
    if (const qsizetype slash = text.lastIndexOf(u'/'); slash >= 0)
        text = text.sliced(slash + 1);
    std::optional<QString> number = normalize(text.trimmed());
    // A currency code written after the number, apart from it.
    const QStringView trimmed = text.trimmed();
    const qsizetype space = trimmed.lastIndexOf(u' ');
    // In "BE68 5390 0754 7034 EUR" the part after the last space is three letters and is cut off.
    // A last group of three digits stays, and so does a currency written without a space.
    if (number && space > 0 && trimmed.size() - space - 1 == 3) {
        const QStringView code = trimmed.sliced(space + 1);
        if (std::all_of(code.begin(), code.end(), [](QChar c) { return c.isLetter(); }))
            number = normalize(trimmed.first(space));
    }
    // Longer than any IBAN: no account number.
    constexpr qsizetype longestIBAN = 34;
    // Measured after spaces and currency are gone, so grouping does not count towards the 34.
    if (number && number->size() > longestIBAN)
        return std::nullopt;
    return number;
}

std::optional<BankAccount> IBANMatcher::accountOfStatement(const std::optional<QString> &written,
                                                           const QList<BankAccount> &accounts)
{
    const QList<BankAccount> named = accountsOfStatement(written, accounts);
    return named.isEmpty() ? std::nullopt : std::optional(named.first());
}

QList<BankAccount> IBANMatcher::accountsOfStatement(const std::optional<QString> &written,
                                                    const QList<BankAccount> &accounts)
{
    const std::optional<QString> wanted = statementNumber(written);
    if (!wanted)
        return {};
    // A Belgian account number without country and check digits: the last twelve of the IBAN.
    constexpr qsizetype belgianDigits = 12;
    const bool belgian = wanted->size() == belgianDigits
        && std::all_of(wanted->begin(), wanted->end(), [](QChar c) { return c.isDigit(); });
    QList<BankAccount> named;
    for (const BankAccount &account : accounts) {
        const auto number = normalize(account.accountNumber());
        if (!number)
            continue;
        // An account kept as the bare twelve digits matches by equality. Otherwise 539007547034
        // finds BE68539007547034: 12 + 4 characters, "BE" in front and the same ending. The two
        // check digits are not compared.
        if (*number == *wanted
            || (belgian && number->size() == belgianDigits + 4 && number->startsWith(u"BE") && number->endsWith(*wanted)))
            named.append(account);
    }
    return named;
}

// Uses plain normalize(), so a BIC or currency around `iban` stays part of the number and prevents
// a match, and the short Belgian form is not recognised.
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
