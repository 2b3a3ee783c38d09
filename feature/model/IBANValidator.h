#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

// Checks a typed IBAN: a country of the registry's length table with its length,
// ISO 7064 MOD 97-10 check digits, the country's layout of digits and letters (for the
// SEPA countries, IBANCountryLengths.tsv) and, for Belgium, the national check digits. Only ASCII letters and digits count as IBAN
// characters; other scripts' digits and letters make the IBAN invalid.
class IBANValidator
{
public:
    IBANValidator() = delete;

    class Failure
    {
    public:
        enum class Kind {
            wrongLengthForCountry,
            empty,
            badLength,
            badCountryCode,
            checksumFailed,
            belgianCheckDigitsFailed,
            // Digits where the country's IBAN has letters, or letters where it has digits.
            wrongLayoutForCountry,
        };

        static Failure wrongLengthForCountry(int expected) { return Failure(Kind::wrongLengthForCountry, expected); }
        static Failure empty() { return Failure(Kind::empty); }
        static Failure badLength() { return Failure(Kind::badLength); }
        static Failure badCountryCode() { return Failure(Kind::badCountryCode); }
        static Failure checksumFailed() { return Failure(Kind::checksumFailed); }
        static Failure belgianCheckDigitsFailed() { return Failure(Kind::belgianCheckDigitsFailed); }
        static Failure wrongLayoutForCountry() { return Failure(Kind::wrongLayoutForCountry); }

        Kind kind() const { return m_kind; }
        // The country's length for `wrongLengthForCountry`, else 0.
        int expected() const { return m_expected; }
        // The localised text shown for the failure; empty for `empty`.
        QString message() const;

        bool operator==(const Failure &) const = default;

    private:
        explicit Failure(Kind kind, int expected = 0) : m_kind(kind), m_expected(expected) {}
        Kind m_kind;
        int m_expected;
    };

    class Result
    {
    public:
        static Result valid() { return Result(); }
        static Result invalid(Failure failure) { return Result(failure); }

        bool isValid() const { return !m_failure; }
        // The failure of an invalid result; none when valid.
        const std::optional<Failure> &failure() const { return m_failure; }

        bool operator==(const Result &) const = default;

    private:
        Result() = default;
        explicit Result(Failure failure) : m_failure(failure) {}
        std::optional<Failure> m_failure;
    };

    static Result validate(QStringView text);
    static bool isValid(QStringView text) { return validate(text).isValid(); }
    // The normalised text in groups of four separated by single spaces; not validated.
    static QString formatted(QStringView text);

    // MOD 97-10 remainder of a normalised IBAN (first four characters moved to the end);
    // -1 when a character is not an ASCII digit or upper-case letter, 0 for the empty text.
    static int mod97(QStringView normalized);
    // The IBAN length of a two-letter country code, or none when the country is not listed.
    static std::optional<int> expectedLength(QStringView country);
    // True when the normalised IBAN's account part has the letters and digits of its
    // country's layout at their places (its length included); true for a listed country
    // whose layout is not checked, false for an unlisted one.
    static bool followsCountryLayout(QStringView normalized);
    // The Belgian national check: 16 characters, twelve digits, the last two being the
    // first ten mod 97 (97 for a remainder of 0).
    static bool belgianCheckDigitsValid(QStringView normalized);

    // The country length table.
    static const QHash<QString, int> &countryLengths();
};
