/*
 * Builds bank accounts, derives their display texts, and compares and hashes them. Equality and
 * hash cover the same fields and both bring texts to one canonical form first, so that equal
 * accounts get equal hashes; a field added to one must be added to the other. The shorter
 * constructor hands over to the full one, which takes every value as given.
 */
#include "model/BankAccount.h"

#include "core/Clock.h"
#include "model/UserCharacters.h"

#include <QHashFunctions>

// Texts are equal when their characters are: canonically equivalent forms compare equal.
static QString canonical(const QString &text)
{
    // Form C joins a letter and its combining accent where a single character exists, so "é"
    // written either way gives the same text.
    return text.normalized(QString::NormalizationForm_C);
}

static bool sameText(const QString &a, const QString &b)
{
    // The plain comparison comes first because it settles identical texts without normalising
    // them.
    return a == b || canonical(a) == canonical(b);
}

static bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Two absent texts are equal, but an absent text differs from an empty one.
    if (!a || !b)
        return !a && !b;
    return sameText(*a, *b);
}

BankAccount::BankAccount(QUuid id, QString name, BankSource bankSource, std::optional<QString> accountNumber,
                         std::optional<QString> note, AccountType accountType, QString iconName,
                         QString colorHex, bool isArchived, Decimal startingBalance,
                         std::optional<QDateTime> startingBalanceDate, std::optional<QUuid> entityId,
                         QDateTime createdAt)
    : m_id(id),
      m_name(std::move(name)),
      m_bankSource(bankSource),
      m_accountNumber(std::move(accountNumber)),
      m_note(std::move(note)),
      m_accountType(accountType),
      m_iconName(std::move(iconName)),
      m_colorHex(std::move(colorHex)),
      m_isArchived(isArchived),
      m_startingBalance(startingBalance),
      m_startingBalanceDate(std::move(startingBalanceDate)),
      m_entityId(entityId),
      m_createdAt(std::move(createdAt))
{
}

// For a new account: it draws a random id and takes the present time as creation date. An account
// with a known id and date must go through the full constructor, or it would become a different
// one.
BankAccount::BankAccount(QString name, BankSource bankSource, std::optional<QString> accountNumber,
                         std::optional<QString> note, AccountType accountType, QString iconName,
                         QString colorHex, bool isArchived, Decimal startingBalance,
                         std::optional<QDateTime> startingBalanceDate, std::optional<QUuid> entityId)
    : BankAccount(QUuid::createUuid(), std::move(name), bankSource, std::move(accountNumber), std::move(note),
                  accountType, std::move(iconName), std::move(colorHex), isArchived, startingBalance,
                  std::move(startingBalanceDate), entityId, Clock::now())
{
}

const QUuid &BankAccount::defaultAccountID()
{
    static const QUuid id(QStringLiteral("00000000-0000-0000-0000-000000000001"));
    return id;
}

const BankAccount &BankAccount::defaultAccount()
{
    // Built once, on the first call, so createdAt is the moment of that call and stays the same
    // until the program ends.
    static const BankAccount account(defaultAccountID(), QStringLiteral("Main Account"), BankSource::unknown,
                                     std::nullopt, std::nullopt, AccountType::notSet, QStringLiteral("banknote"),
                                     QStringLiteral("#4A90D9"), false, Decimal(0), std::nullopt, std::nullopt,
                                     Clock::now());
    return account;
}

QString BankAccount::nameWithBank() const
{
    // These two sources name no particular bank, so nothing is added to the name.
    if (m_bankSource == BankSource::manual || m_bankSource == BankSource::unknown)
        return m_name;
    return m_name + QStringLiteral(" (") + rawValue(m_bankSource) + u')';
}

std::optional<QString> BankAccount::maskedAccountNumber() const
{
    if (!m_accountNumber)
        return std::nullopt;
    // Spaces are dropped before counting, so the grouping of the number does not matter: "1234
    // 5678" gives two bullets and "5678". Counting goes by the pieces that userCharacters()
    // returns, not by QChar.
    QList<QStringView> kept;
    for (QStringView character : userCharacters(*m_accountNumber)) {
        if (!character.front().isSpace())
            kept.append(character);
    }
    // At least four characters are needed; this also keeps the start index of the loop below from
    // going negative.
    if (kept.size() <= 3)
        return std::nullopt;
    QString result = QStringLiteral("\u2022\u2022");
    for (qsizetype i = kept.size() - 4; i < kept.size(); ++i)
        result += kept[i];
    return result;
}

bool BankAccount::operator==(const BankAccount &other) const
{
    // The id stands first, so accounts with different ids are told apart before any text is
    // normalised.
    return m_id == other.m_id && sameText(m_name, other.m_name) && m_bankSource == other.m_bankSource
        && sameText(m_accountNumber, other.m_accountNumber) && sameText(m_note, other.m_note)
        && m_accountType == other.m_accountType && sameText(m_iconName, other.m_iconName)
        && sameText(m_colorHex, other.m_colorHex) && m_isArchived == other.m_isArchived
        && m_startingBalance == other.m_startingBalance && m_startingBalanceDate == other.m_startingBalanceDate
        && m_entityId == other.m_entityId && m_createdAt == other.m_createdAt;
}

static size_t hashText(const std::optional<QString> &text, size_t seed)
{
    // Hashes the canonical form, as sameText() compares it; the raw text could give two equal
    // accounts different hashes. An absent text is hashed as -1.
    return text ? qHash(canonical(*text), seed) : qHash(-1, seed);
}

static size_t hashDate(const std::optional<QDateTime> &date, size_t seed)
{
    // Hashes the instant, because QDateTime's operator== treats the same instant in two time zones
    // as equal. An invalid date gets the hash of an absent one; the two may share a hash without
    // being equal.
    return date && date->isValid() ? qHash(date->toMSecsSinceEpoch(), seed) : qHash(-1, seed);
}

size_t qHash(const BankAccount &account, size_t seed) noexcept
{
    // Each step takes the previous result as its seed, so the order of the fields is part of the
    // hash.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, account.id());
    seed = combine(seed, canonical(account.name()));
    seed = combine(seed, rawValue(account.bankSource()));
    seed = hashText(account.accountNumber(), seed);
    seed = hashText(account.note(), seed);
    seed = combine(seed, rawValue(account.accountType()));
    seed = combine(seed, canonical(account.iconName()));
    seed = combine(seed, canonical(account.colorHex()));
    seed = combine(seed, account.isArchived());
    seed = combine(seed, account.startingBalance());
    seed = hashDate(account.startingBalanceDate(), seed);
    seed = account.entityId() ? combine(seed, *account.entityId()) : qHash(-1, seed);
    seed = hashDate(account.createdAt(), seed);
    return seed;
}
