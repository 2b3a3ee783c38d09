#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

class BankAccount;

// Normalisation and comparison of account numbers written in any spacing and case.
class IBANMatcher
{
public:
    IBANMatcher() = delete;

    // Upper-cased (full case mapping) with only letters and numbers kept; none when
    // nothing is left.
    static std::optional<QString> normalize(QStringView text);
    static std::optional<QString> normalize(const QString &text) { return normalize(QStringView(text)); }
    static std::optional<QString> normalize(const std::optional<QString> &text);

    // True when both normalise to the same value; false when either normalises to none.
    static bool matches(const std::optional<QString> &a, const std::optional<QString> &b);

    // The first account, in list order, whose number normalises to the same value as `iban`.
    static std::optional<BankAccount> accountMatching(const std::optional<QString> &iban,
                                                      const QList<BankAccount> &accounts);

    // The account number a statement names for itself, normalised: MT940 may put the
    // bank's BIC before it ("KREDBEBB/BE68…") and a currency after it ("BE68… EUR").
    // None when nothing is left, and at once, before anything is normalised, for a
    // written text (blank space at its ends aside) longer than longestWrittenNumber.
    static std::optional<QString> statementNumber(const std::optional<QString> &written);
    // A BIC, a slash, the longest IBAN in groups of four and a currency fit in far less.
    static constexpr qsizetype longestWrittenNumber = 128;
    // The first account, in list order, that a statement's own number names: the same
    // IBAN, or the Belgian IBAN of a 12-digit Belgian account number.
    static std::optional<BankAccount> accountOfStatement(const std::optional<QString> &written,
                                                         const QList<BankAccount> &accounts);
    // Every such account, in list order (one number kept in two environments names two).
    static QList<BankAccount> accountsOfStatement(const std::optional<QString> &written,
                                                  const QList<BankAccount> &accounts);
};
