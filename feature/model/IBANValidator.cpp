/*
 * Decides whether typed text is a well-formed IBAN and names the first reason it is not.
 * validate() normalises the text, then runs its checks in sequence and stops at the first failure,
 * so their order decides which message the user sees. The checksum, layout and Belgian checks
 * expect text that is already normalised and work on UTF-16 units. Lengths and layouts come from
 * one included table, searched directly for layouts and through a hash built on first use for
 * lengths.
 */
#include "model/IBANValidator.h"

#include "localization/L10n.h"
#include "model/IBANMatcher.h"
#include "model/UserCharacters.h"

#include <string_view>

struct IBANCountryLength
{
    std::u16string_view country;
    int length;
    // One class a character of the account part ('n' digit, 'a' capital letter, 'c'
    // either); empty where the country's layout is not checked.
    std::u16string_view layout;
};

#include "IBANCountryLengths.inc"

static bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

static bool isAsciiUpper(QChar c)
{
    return c.unicode() >= u'A' && c.unicode() <= u'Z';
}

QString IBANValidator::Failure::message() const
{
    switch (m_kind) {
    case Kind::wrongLengthForCountry:
        return L10n::format(u"iban_wrong_length", {m_expected});
    case Kind::empty:
        return QString();
    case Kind::badLength:
        return L10n::string(u"iban_bad_length");
    case Kind::badCountryCode:
        return L10n::string(u"iban_bad_country_code");
    case Kind::checksumFailed:
        return L10n::string(u"iban_checksum_failed");
    case Kind::belgianCheckDigitsFailed:
        return L10n::string(u"iban_belgian_check_failed");
    case Kind::wrongLayoutForCountry:
        return L10n::string(u"iban_wrong_layout");
    }
    return QString();
}

IBANValidator::Result IBANValidator::validate(QStringView text)
{
    const auto normalized = IBANMatcher::normalize(text);
    if (!normalized)
        return Result::invalid(Failure::empty());
    const QString &iban = *normalized;
    // Counted in user characters; at least 15 of them also means at least 15 UTF-16 units, which
    // keeps the indexing and first(2) below within the text.
    const qsizetype length = userCharacterCount(iban);
    if (length < 15 || length > 34)
        return Result::invalid(Failure::badLength());
    // Normalised text is upper-case, so an ASCII letter here is A-Z.
    if (!isAsciiUpper(iban[0]) || !isAsciiUpper(iban[1]))
        return Result::invalid(Failure::badCountryCode());
    // Two letters that name no IBAN country (ZZ, XA ...) are a typing error too.
    const QStringView country = QStringView(iban).first(2);
    const std::optional<int> expected = expectedLength(country);
    if (!expected)
        return Result::invalid(Failure::badCountryCode());
    // Runs before the country's length is compared, so the wrong-length message appears only for
    // text whose checksum holds. A character outside 0-9 and A-Z gives -1 and is reported here
    // too.
    if (mod97(iban) != 1)
        return Result::invalid(Failure::checksumFailed());
    if (*expected != length)
        return Result::invalid(Failure::wrongLengthForCountry(*expected));
    if (!followsCountryLayout(iban))
        return Result::invalid(Failure::wrongLayoutForCountry());
    if (country == u"BE" && !belgianCheckDigitsValid(iban))
        return Result::invalid(Failure::belgianCheckDigitsFailed());
    return Result::valid();
}

QString IBANValidator::formatted(QStringView text)
{
    const auto normalized = IBANMatcher::normalize(text);
    if (!normalized)
        return QString();
    // Groups are counted in user characters, so a combining mark stays with its base character.
    // Sixteen characters get three spaces, before indexes 4, 8 and 12, and none at the end.
    const QList<QStringView> characters = userCharacters(*normalized);
    QString result;
    result.reserve(normalized->size() + normalized->size() / 4);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            result += u' ';
        result += characters[i];
    }
    return result;
}

int IBANValidator::mod97(QStringView normalized)
{
    // Any character outside 0-9 and A-Z ends the computation, wherever it stands, so the
    // rearrangement can work on UTF-16 units once the text is known to be plain ASCII.
    for (QChar c : normalized) {
        if (!isAsciiDigit(c) && !isAsciiUpper(c))
            return -1;
    }
    // Text shorter than four characters has nothing to move, so the first part fed is then empty.
    const qsizetype split = qMin<qsizetype>(4, normalized.size());
    int remainder = 0;
    // Reducing after each character keeps the remainder below 97, so the largest intermediate
    // value is 96 * 100 + 35 and an int is enough. A letter counts as two digits, A as 10 up to Z
    // as 35, hence the factor 100. Feeding BE68 gives 11, 47, 88 and then 15.
    const auto feed = [&remainder](QStringView part) {
        for (QChar c : part) {
            if (isAsciiDigit(c))
                remainder = (remainder * 10 + (c.unicode() - u'0')) % 97;
            else
                remainder = (remainder * 100 + (c.unicode() - u'A' + 10)) % 97;
        }
    };
    feed(normalized.sliced(split));
    feed(normalized.first(split));
    return remainder;
}

static const IBANCountryLength *countryEntry(QStringView country)
{
    for (const IBANCountryLength &entry : ibanCountryLengths) {
        if (QStringView(entry.country) == country)
            return &entry;
    }
    return nullptr;
}

bool IBANValidator::followsCountryLayout(QStringView normalized)
{
    if (normalized.size() < 4)
        return false;
    const IBANCountryLength *entry = countryEntry(normalized.first(2));
    // An entry without a layout passes unchecked, while a missing entry fails.
    if (!entry || entry->layout.empty())
        return entry != nullptr;
    // The layout starts after the country code and check digits, so a 16-character IBAN needs a
    // layout of 12.
    const QStringView account = normalized.sliced(4);
    if (account.size() != qsizetype(entry->layout.size()))
        return false;
    for (qsizetype i = 0; i < account.size(); ++i) {
        const QChar c = account[i];
        const char16_t kind = entry->layout[size_t(i)];
        const bool fits = kind == u'n' ? isAsciiDigit(c) : kind == u'a' ? isAsciiUpper(c) : isAsciiDigit(c) || isAsciiUpper(c);
        if (!fits)
            return false;
    }
    return true;
}

const QHash<QString, int> &IBANValidator::countryLengths()
{
    // Built once, on the first call; later calls share the same table.
    static const QHash<QString, int> table = [] {
        QHash<QString, int> lengths;
        lengths.reserve(qsizetype(std::size(ibanCountryLengths)));
        // The keys borrow the entries' characters instead of copying them, so that text must live
        // as long as the hash. If a country were listed twice, the last length would win here but
        // countryEntry() would use the first layout.
        for (const IBANCountryLength &entry : ibanCountryLengths)
            lengths.insert(QString::fromRawData(reinterpret_cast<const QChar *>(entry.country.data()),
                                                qsizetype(entry.country.size())),
                           entry.length);
        return lengths;
    }();
    return table;
}

std::optional<int> IBANValidator::expectedLength(QStringView country)
{
    const QHash<QString, int> &table = countryLengths();
    const auto it = table.constFind(country.toString());
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

bool IBANValidator::belgianCheckDigitsValid(QStringView normalized)
{
    if (normalized.size() != 16)
        return false;
    const QStringView national = normalized.sliced(4);
    for (QChar c : national) {
        if (!isAsciiDigit(c))
            return false;
    }
    // Ten digits reach 9999999999, which does not fit in 32 bits.
    qint64 account = 0;
    for (QChar c : national.first(10))
        account = account * 10 + (c.unicode() - u'0');
    const int check = (national[10].unicode() - u'0') * 10 + (national[11].unicode() - u'0');
    // Check digits run from 01 to 97 and 00 never matches: account 0000000098 needs 01, and
    // 0000000097, with remainder 0, needs 97.
    const int expected = account % 97 == 0 ? 97 : int(account % 97);
    return check == expected;
}
