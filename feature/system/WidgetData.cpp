/*
 * Holds the arithmetic of the month summary and its conversion to and from JSON. toJson assembles
 * the text by hand and fromJson reads it back through Qt's parser, so key names, number forms and
 * the time base must stay the same in both. Reading is all or nothing: one bad field or category
 * row refuses the whole document.
 */
#include "system/WidgetData.h"

#include "localization/MoneyText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace {

// Seconds between the Unix epoch and 2001-01-01 00:00 UTC, the widget's reference date.
constexpr qint64 referenceDateMs = 978307200000;

QByteArray jsonString(const QString &text)
{
    // QJsonDocument escapes a string as JSON wants; the array's brackets come off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Only the outer brackets go; the quotes stay. The text a"b is wrapped as ["a\"b"] and comes
    // out as "a\"b".
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray jsonNumber(const Decimal &value)
{
    // The text enters the document without quotes, so it has to be a valid JSON number as it
    // stands.
    return value.toString().toLatin1();
}

std::optional<Decimal> decimalOf(const QJsonValue &value)
{
    // A missing key reads as undefined and fails this test too, so absent and wrongly typed values
    // end alike.
    if (!value.isDouble())
        return std::nullopt;
    // Shortest text that reads back as the same double: the digits written, up to 15 of them.
    return Decimal::fromDouble(value.toDouble());
}

} // namespace

Decimal WidgetData::remainingAmount() const
{
    // Expenses are stored negative, hence abs before subtracting: the placeholder's 2850 and
    // -987.03 leave 1862.97.
    const Decimal left = currentMonthIncome - currentMonthExpenses.abs();
    return left.isNegative() ? Decimal(0) : left;
}

Decimal WidgetData::dailyAllowance() const
{
    // Guards the division below against zero and negative day counts. With the placeholder's 24
    // days, 1862.97 becomes 77.62375 a day.
    if (daysRemaining < 1)
        return Decimal(0);
    return remainingAmount() / Decimal(daysRemaining);
}

QString WidgetData::formatCurrency(const Decimal &amount)
{
    return MoneyText::euroFormatted(amount);
}

const WidgetData &WidgetData::empty()
{
    static const WidgetData value{Decimal(0), Decimal(0), 0, QString(), {},
                                  QDateTime::fromMSecsSinceEpoch(-62135596800000LL, QTimeZone::utc())};
    return value;
}

const WidgetData &WidgetData::placeholder()
{
    // Created once, so lastUpdated is the moment of the first call and does not move on later
    // ones.
    static const WidgetData value{
        Decimal(2850),
        *Decimal::parse(u"-987.03"),
        24,
        QStringLiteral("February"),
        {{QStringLiteral("Groceries"), QStringLiteral("cart.fill"), Decimal(320)},
         {QStringLiteral("Restaurants"), QStringLiteral("fork.knife"), Decimal(185)},
         {QStringLiteral("Transport"), QStringLiteral("car.fill"), Decimal(125)},
         {QStringLiteral("Shopping"), QStringLiteral("bag.fill"), Decimal(89)}},
        QDateTime::currentDateTimeUtc(),
    };
    return value;
}

QByteArray WidgetData::toJson() const
{
    // Written by hand: a QJsonValue holds a double, which would lose the decimal's digits.
    QByteArray json = "{\"currentMonthIncome\":" + jsonNumber(currentMonthIncome)
        + ",\"currentMonthExpenses\":" + jsonNumber(currentMonthExpenses)
        + ",\"daysRemaining\":" + QByteArray::number(daysRemaining) + ",\"monthName\":" + jsonString(monthName)
        + ",\"topCategories\":[";
    for (qsizetype i = 0; i < topCategories.size(); ++i) {
        const CategoryAmount &row = topCategories[i];
        if (i > 0)
            json += ',';
        json += "{\"name\":" + jsonString(row.name) + ",\"iconName\":" + jsonString(row.iconName)
            + ",\"amount\":" + jsonNumber(row.amount) + '}';
    }
    // Milliseconds are shifted to the 2001 base, then written with exponent -3 as seconds: 1500 ms
    // past the reference becomes 1.5, with no rounding through a double.
    const qint64 ms = lastUpdated.toMSecsSinceEpoch() - referenceDateMs;
    json += "],\"lastUpdated\":" + jsonNumber(Decimal::fromParts(ms, -3)) + '}';
    return json;
}

std::optional<WidgetData> WidgetData::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto income = decimalOf(object.value(u"currentMonthIncome"));
    const auto expenses = decimalOf(object.value(u"currentMonthExpenses"));
    const QJsonValue days = object.value(u"daysRemaining");
    const QJsonValue month = object.value(u"monthName");
    const QJsonValue categories = object.value(u"topCategories");
    const QJsonValue updated = object.value(u"lastUpdated");
    if (!income || !expenses || !days.isDouble() || !month.isString() || !categories.isArray() || !updated.isDouble())
        return std::nullopt;
    const double dayCount = days.toDouble();
    // These checks must precede the conversions below. A day count such as 10.5 is refused,
    // converting a double outside int's range is undefined, and 1e12 seconds are 1e15 ms, which
    // still fits 64 bits.
    if (dayCount != std::floor(dayCount) || std::abs(dayCount) > 1e6 || !std::isfinite(updated.toDouble())
        || std::abs(updated.toDouble()) > 1e12)
        return std::nullopt;
    WidgetData data;
    data.currentMonthIncome = *income;
    data.currentMonthExpenses = *expenses;
    data.daysRemaining = int(dayCount);
    data.monthName = month.toString();
    for (const QJsonValue &entry : categories.toArray()) {
        const QJsonObject row = entry.toObject();
        const auto amount = decimalOf(row.value(u"amount"));
        // toObject gives an empty object for an entry of another kind, so the reads above do no
        // harm before this test.
        if (!entry.isObject() || !row.value(u"name").isString() || !row.value(u"iconName").isString() || !amount)
            return std::nullopt;
        data.topCategories.append({row.value(u"name").toString(), row.value(u"iconName").toString(), *amount});
    }
    // Rounded, not truncated, because a product with a decimal fraction can land just below the
    // whole millisecond. 1.5 gives 978307201500 ms since the Unix epoch.
    data.lastUpdated = QDateTime::fromMSecsSinceEpoch(std::llround(updated.toDouble() * 1000.0) + referenceDateMs,
                                                      QTimeZone::utc());
    return data;
}
