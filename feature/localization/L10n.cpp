#include "localization/L10n.h"

#include "core/Clock.h"
#include "localization/L10nBundle.h"
#include "localization/LocaleText.h"
#include "localization/PluralChoice.h"
#include "localization/TextFormat.h"

#include <algorithm>

static const QString separator = QStringLiteral(" \u00B7 ");

QString L10n::string(QStringView key)
{
    // The optional tells a missing key from a present one with an empty text: the empty text is
    // returned as it is, and just the missing key yields its own name.
    const L10nBundle &bundle = L10nBundle::module();
    if (std::optional<QString> text = bundle.text(bundle.preferredLocalization(), key))
        return *text;
    return key.toString();
}

// The sign before a fraction in the language's numbers; one character, else a full stop.
static QChar decimalPoint(const QLocale &language)
{
    const QString point = language.decimalPoint();
    return point.size() == 1 ? point.front() : QChar(u'.');
}

QString L10n::format(QStringView key, const QVariantList &args)
{
    // A key with counts takes the form that its counts choose.
    if (const QList<int> counts = PluralChoice::countPositions(key); !counts.isEmpty()) {
        // The raw numbers, in the order of the count positions. QVariantList::value() gives an
        // invalid variant past the end, so a count without an argument is read as 0 instead of
        // failing an index check.
        QList<qint64> values;
        for (const int position : counts)
            values.append(args.value(position).toLongLong());
        // A count reads with the language's grouping ("100.015 transacties"); any other
        // whole number (a year, an age, a line number) stays plain digits.
        const QLocale language(L10nBundle::module().preferredLocalization());
        // A copy, because the two lists differ: the plural choice needs the numbers in values,
        // while the text gets the grouped strings put in here.
        QVariantList shown = args;
        for (qsizetype i = 0; i < counts.size(); ++i) {
            // The size check matters because counts[i] may point past the arguments given. An
            // argument that is not a whole number, such as a count already turned into text, stays
            // as the caller wrote it.
            if (counts[i] < shown.size() && TextFormat::isWholeNumber(shown[counts[i]]))
                shown[counts[i]] = LocaleText::count(values[i], language);
        }
        // A missing key is its own format: a plain key holds no placeholder, so the
        // arguments drop out; an interpolated key ("%lld selected") takes them.
        return TextFormat::apply(string(PluralChoice::formKey(key, values)), shown, decimalPoint(language));
    }
    // The language's decimal point is passed on when a Double or Float is among the arguments;
    // other calls skip building a QLocale.
    const bool anyDouble = std::any_of(args.cbegin(), args.cend(), [](const QVariant &arg) {
        return arg.metaType().id() == QMetaType::Double || arg.metaType().id() == QMetaType::Float;
    });
    if (!anyDouble)
        return TextFormat::apply(string(key), args);
    return TextFormat::apply(string(key), args, decimalPoint(QLocale(L10nBundle::module().preferredLocalization())));
}

QLocale L10n::activeLocale()
{
    // Built from the name of the table, not from the user's own locale. If a user with "nl-BE" is
    // served by a table "nl", the region is the one Qt assumes for "nl".
    return QLocale(L10nBundle::module().preferredLocalization());
}

QString L10n::uncategorizedTransactions(qint64 count)
{
    // The singular goes through string(), so a conversion in that text would be shown unfilled.
    // Other counts, 0 included, go through format().
    if (count == 1)
        return string(u"uncategorized_transaction_single");
    return format(u"uncategorized_transactions", {count});
}

QString L10n::categoryTransactionCount(qint64 count)
{
    // The count is passed with either key. A singular text may leave it out, which
    // L10nCatalog::mismatch() accepts for keys that end in "_one".
    return format(PluralChoice::takesOne(count) ? u"category_transaction_count_one" : u"category_transaction_count_other",
                  {count});
}

QString L10n::billCount(qint64 count)
{
    return format(PluralChoice::takesOne(count) ? u"bill_count_one" : u"bill_count_other", {count});
}

QString L10n::selectedCount(qint64 count)
{
    return format(u"%lld selected", {count});
}

QString L10n::applySimilarMessage(qint64 count, const QString &name)
{
    // The placeholders are part of the key, and the arguments follow them in turn: count for
    // "%lld", name for "%@".
    return format(u"apply_similar_message %lld %@", {count, name});
}

QString L10n::applySimilarConfirm(qint64 count)
{
    return format(u"apply_similar_confirm %lld", {count});
}

QString L10n::backup_import_summary(qint64 inserted, qint64 skipped)
{
    // The counts reach the text as grouped digits, so they choose the form here.
    return format(PluralChoice::formKey(u"backup_import_summary", {inserted, skipped}),
                  {LocaleText::count(inserted), LocaleText::count(skipped)});
}

QString L10n::insight_spending_up(qint64 percent, const QString &amount, const QString &monthLabel,
                                  const QString &previousAmount, const QString &previousMonthLabel)
{
    // Apart from the percent these are all QString, so a swapped pair would still compile and show
    // an amount where a month belongs.
    return format(u"insight_spending_up", {percent, monthLabel, amount, previousMonthLabel, previousAmount});
}

QString L10n::insight_spending_down(qint64 percent, const QString &amount, const QString &monthLabel,
                                    const QString &previousAmount, const QString &previousMonthLabel)
{
    return format(u"insight_spending_down", {percent, monthLabel, amount, previousMonthLabel, previousAmount});
}

QString L10n::insight_forecast(const QString &projectedTotal, const QString &monthLabel,
                               const QString &spentSoFar, const QString &expectedRemaining)
{
    return format(u"insight_forecast", {monthLabel, projectedTotal, spentSoFar, expectedRemaining});
}

QString L10n::categoryKey(QStringView rawValue)
{
    if (rawValue == u"business")
        return QStringLiteral("business");
    QString key = QStringLiteral("category_");
    key += rawValue;
    return key;
}

QString L10n::subcategoryKey(QStringView rawValue)
{
    if (rawValue == u"kids")
        return QStringLiteral("subcategory_pocket_money");
    QString key = QStringLiteral("subcategory_");
    // The 4 leaves room for underscores, one for each capital; a name with more capitals just
    // makes the string grow.
    key.reserve(key.size() + rawValue.size() + 4);
    for (const QChar c : rawValue) {
        // ASCII capitals start a new word: "pocketMoney" becomes "subcategory_pocket_money", the
        // same key that "kids" gets above. A capital in first place would give a double
        // underscore.
        if (c >= u'A' && c <= u'Z') {
            key += u'_';
            key += c.toLower();
        } else {
            key += c;
        }
    }
    return key;
}

QString L10n::categoryName(QStringView rawValue)
{
    return string(categoryKey(rawValue));
}

QString L10n::subcategoryName(QStringView rawValue)
{
    return string(subcategoryKey(rawValue));
}

QString L10n::greetingKey(int hour)
{
    // Both ends of each range count, so 11 is still morning and 12 is afternoon. What no range
    // takes is night: 21 to 23, 0 to 4, and values off the clock such as the -1 of an invalid
    // QTime.
    if (hour >= 5 && hour <= 11)
        return QStringLiteral("greeting_morning");
    if (hour >= 12 && hour <= 16)
        return QStringLiteral("greeting_afternoon");
    if (hour >= 17 && hour <= 20)
        return QStringLiteral("greeting_evening");
    return QStringLiteral("greeting_night");
}

QString L10n::greetingAt(const QDateTime &moment)
{
    // Converted first, since the hour must be the user's: 10:30 UTC in a zone two hours ahead is
    // 12:30 and gets the afternoon greeting.
    return string(greetingKey(moment.toLocalTime().time().hour()));
}

QString L10n::greeting()
{
    return greetingAt(Clock::now());
}

QString L10n::entityColorName(QStringView identifier)
{
    const L10nBundle &bundle = L10nBundle::module();
    QString key = QStringLiteral("entity_color_");
    key += identifier;
    // Asks the bundle directly instead of string(), whose fallback would show "entity_color_blue"
    // where "blue" is wanted.
    if (std::optional<QString> text = bundle.text(bundle.preferredLocalization(), key))
        return *text;
    return identifier.toString();
}

QString L10n::entityCountsLine(qint64 accounts, qint64 goals, qint64 ownRules, qint64 items)
{
    return entity_account_count(accounts) + separator + entity_goal_count(goals) + separator
        + entity_own_rule_count(ownRules) + separator + entity_item_count(items);
}

QString L10n::entityCountsLine(qint64 accounts, qint64 goals, qint64 ownRules, qint64 items,
                               qint64 globalRules)
{
    QString line = entityCountsLine(accounts, goals, ownRules, items);
    // The four parts above stay in the line even at 0, whereas the global rules are added just
    // when there are some.
    if (globalRules > 0)
        line += separator + entity_global_rule_count(globalRules);
    return line;
}

QString L10n::exportCountLine(qint64 accounts, qint64 transactions)
{
    return entity_account_count(accounts) + separator + export_transaction_count(transactions);
}
