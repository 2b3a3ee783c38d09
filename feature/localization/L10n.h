#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QVariantList>

// Every user-visible text, looked up by key in the feature module's tables for the
// language that the user prefers (read afresh at every call; English when none of
// the user's languages ships). A key that the table lacks yields the key itself.
// Nothing is cached and the tables never change once loaded, so every member may
// be called from any thread.
//
// The keys, their argument kinds and their English texts are kept in
// localization/manifest/keys.tsv; the accessor of each key (below, generated) bears
// the key's name, except where the manifest names another (`delete_` for "delete").
class L10n
{
public:
    // The text of `key`, or the key itself.
    static QString string(QStringView key);
    // The text of `key` (or the key itself) with printf-style arguments substituted
    // in order: whole numbers (int, qint64), texts (QString), a double.
    static QString format(QStringView key, const QVariantList &args);

    // The language of the texts looked up now, as a locale ("en" when none ships).
    static QLocale activeLocale();

    // Count texts: exactly 1 takes the singular key, every other count the plural.
    // For 1 the text of "uncategorized_transaction_single" is returned as it is.
    static QString uncategorizedTransactions(qint64 count);
    static QString categoryTransactionCount(qint64 count);
    static QString billCount(qint64 count);

    // Keys that hold their own placeholders ("%lld selected").
    static QString selectedCount(qint64 count);
    static QString applySimilarMessage(qint64 count, const QString &name);
    static QString applySimilarConfirm(qint64 count);

    // Two counts, handed to the text as plain digits ("%@").
    static QString backup_import_summary(qint64 inserted, qint64 skipped);
    // These hand their arguments to the text in another order: the percent, this
    // month's label, its amount, the previous month's label, its amount.
    static QString insight_spending_up(qint64 percent, const QString &amount, const QString &monthLabel,
                                       const QString &previousAmount, const QString &previousMonthLabel);
    static QString insight_spending_down(qint64 percent, const QString &amount, const QString &monthLabel,
                                         const QString &previousAmount, const QString &previousMonthLabel);
    // Hands the text the month label first, then the projected total.
    static QString insight_forecast(const QString &projectedTotal, const QString &monthLabel,
                                    const QString &spentSoFar, const QString &expectedRemaining);

    // Display names by raw value: "category_" + raw value ("business" for business);
    // "subcategory_" + the raw value in snake_case ("kids" shares pocketMoney's name).
    // The categories themselves give theirs with displayName().
    static QString categoryName(QStringView rawValue);
    static QString subcategoryName(QStringView rawValue);
    // The greeting for the hour of Clock::now() in local time.
    static QString greeting();
    static QString greetingAt(const QDateTime &moment);
    // The name of an entity colour identifier ("blue"), or the identifier itself.
    static QString entityColorName(QStringView identifier);
    // Count texts joined with " · ".
    static QString entityCountsLine(qint64 accounts, qint64 goals, qint64 ownRules, qint64 items);
    static QString entityCountsLine(qint64 accounts, qint64 goals, qint64 ownRules, qint64 items,
                                    qint64 globalRules);
    static QString exportCountLine(qint64 accounts, qint64 transactions);

    // The key (lookup-free) behind the computed names, for callers that store or compare them.
    static QString categoryKey(QStringView rawValue);
    static QString subcategoryKey(QStringView rawValue);
    static QString greetingKey(int hour);

#include "localization/L10nAccessors.inc"
};
