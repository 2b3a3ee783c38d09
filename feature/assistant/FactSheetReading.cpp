/*
 * Reads the lines of a fact sheet back into figures by matching them against the localized texts
 * of their keys, so the sheet has to be in the language shown at the time of reading. One pass
 * goes by indentation: a line without it is a heading or a figure of the month, two spaces mark a
 * row of the section opened last, and six a category of the earlier month read last. Rows that do
 * not match are passed over, but without a recognisable month there is no reading at all.
 */
#include "assistant/FactSheetReading.h"

#include "assistant/SpendingFactSheet.h"
#include "core/CalendarDates.h"
#include "localization/L10n.h"
#include "localization/TextFormat.h"

#include <QRegularExpression>

namespace {

// A key's text in the language shown, as a pattern whose groups are its arguments in
// argument order.
class KeyPattern
{
public:
    // With `afterText`, the key's text ends a line whose beginning is handed back as the
    // last argument.
    explicit KeyPattern(QStringView key, bool afterText = false)
        : m_afterText(afterText)
    {
        const QString format = L10n::string(key);
        const TextFormat::Scan scan = TextFormat::scan(format);
        QString pattern = QStringLiteral("^");
        // The beginning of the line becomes group 1 and pushes the key's own groups up by one. It
        // is greedy, so it reaches to the last space after which the key's text still fits.
        if (afterText)
            pattern += QStringLiteral("(.+) ");
        qsizetype at = 0;
        int inTurn = 0;
        for (const TextFormat::Placeholder &placeholder : scan.placeholders) {
            pattern += literal(QStringView(format).mid(at, placeholder.offset - at));
            // Integers match digits only. Other arguments match as little as they can, growing
            // until the literal text after them fits; the closing anchor makes a final one reach
            // the end of the line.
            pattern += placeholder.kind == TextFormat::Kind::Integer ? QStringLiteral("(-?[0-9]+)") : QStringLiteral("(.+?)");
            // A translation may reorder its arguments. Placeholders with positions 2 and 1 are
            // stored as 1, 0, so the first group fills argument 1; those without a position are
            // numbered in the order they appear.
            m_argumentOfGroup.append(placeholder.position > 0 ? placeholder.position - 1 : inTurn++);
            at = placeholder.offset + placeholder.length;
        }
        pattern += literal(QStringView(format).mid(at)) + QStringLiteral("$");
        m_expression.setPattern(pattern);
        m_expression.setPatternOptions(QRegularExpression::UseUnicodePropertiesOption);
    }

    // The arguments, by argument index; none when the line is no text of the key.
    std::optional<QStringList> match(const QString &line) const
    {
        const QRegularExpressionMatch found = m_expression.match(line);
        if (!found.hasMatch())
            return std::nullopt;
        // Group 0 is the whole match, so the key's arguments start at 1, or at 2 after a captured
        // beginning.
        const int first = m_afterText ? 2 : 1;
        // There is one slot per placeholder. If a text repeats a position, the later group wins
        // and a slot that no group fills stays an empty string.
        QStringList arguments(m_argumentOfGroup.size());
        for (qsizetype group = 0; group < m_argumentOfGroup.size(); ++group) {
            const int index = m_argumentOfGroup[group];
            if (index >= 0 && index < arguments.size())
                arguments[index] = found.captured(int(group) + first);
        }
        // Appended last so that the key's own arguments keep their indexes.
        if (m_afterText)
            arguments.append(found.captured(1));
        return arguments;
    }

private:
    static QString literal(QStringView text)
    {
        // "%%" in a text with arguments is one percent sign.
        return QRegularExpression::escape(text.toString().replace(QStringLiteral("%%"), QStringLiteral("%")));
    }

    bool m_afterText = false;
    QRegularExpression m_expression;
    // Entry g is the argument index that the key's group g fills.
    QList<int> m_argumentOfGroup;
};

// A key with a singular form: either text.
std::optional<QStringList> matchCount(const KeyPattern &other, const KeyPattern &one, const QString &line)
{
    if (std::optional<QStringList> found = other.match(line))
        return found;
    return one.match(line);
}

// Built anew for each reading, since a static copy would stay in the language of the first call.
// Headings have no arguments and are compared as whole lines.
struct Patterns
{
    KeyPattern month{u"facts_month"};
    KeyPattern income{u"facts_income"};
    KeyPattern spending{u"facts_spending"};
    KeyPattern uncategorised{u"facts_uncategorised"};
    KeyPattern uncategorisedOne{u"facts_uncategorised_one"};
    KeyPattern row{u"facts_category_row"};
    KeyPattern rowOne{u"facts_category_row_one"};
    KeyPattern share{u"facts_share_of_spending", true};
    KeyPattern transaction{u"facts_transaction_row"};
    KeyPattern recurring{u"facts_recurring_row"};
    KeyPattern monthRow{u"facts_month_row"};
    QString byCategory = L10n::facts_by_category();
    QString incomeByCategory = L10n::facts_income_by_category();
    QString largest = L10n::facts_largest();
    QString merchants = L10n::facts_top_merchants();
    QString byAccount = L10n::facts_by_account();
    QString recurringHeader = L10n::facts_recurring();
    QString earlier = L10n::facts_earlier_months();
};

// The heading the current rows stand under. Income by category and by account are recognised, but
// their rows are not read.
enum class Section { none, byCategory, incomeByCategory, largest, merchants, byAccount, recurring, earlier };

std::optional<FactSheetReading::Amount> amountRow(const Patterns &patterns, const QString &text)
{
    std::optional<QStringList> found = matchCount(patterns.row, patterns.rowOne, text);
    if (!found) {
        // A category row may end in its share of the spending.
        if (const std::optional<QStringList> shared = patterns.share.match(text)) {
            // The last argument is what stood before the share, which is a plain category row and
            // is matched again as one.
            found = matchCount(patterns.row, patterns.rowOne, shared->last());
        }
    }
    if (!found)
        return std::nullopt;
    const std::optional<Decimal> total = FactSheetReading::money(found->value(1));
    if (!total)
        return std::nullopt;
    // value() gives an empty string for an argument the text does not have, so a row without a
    // count ends up with 0.
    return FactSheetReading::Amount{found->value(0), *total, found->value(2).toLongLong()};
}

} // namespace

std::optional<Decimal> FactSheetReading::money(QStringView text)
{
    // Accepts the euro sign, at most one space, an optional minus, thousands grouped by points and
    // exactly two decimals: "€ 1.234,56" is parsed as "1234.56". An ungrouped "€1234,56" or an
    // amount without cents is refused.
    static const QRegularExpression euro(QStringLiteral("^\u20ac[\u00a0 ]?(-?)([0-9]{1,3}(?:\\.[0-9]{3})*),([0-9]{2})$"));
    const QRegularExpressionMatch found = euro.match(text.trimmed().toString());
    if (!found.hasMatch())
        return std::nullopt;
    return Decimal::parse(found.captured(1) + found.captured(2).remove(u'.') + u'.' + found.captured(3));
}

QDate FactSheetReading::monthOfLabel(const QString &label, const std::function<QString(const QDateTime &)> &labelOf)
{
    static const QRegularExpression yearText(QStringLiteral("([0-9]{4})"));
    const QTimeZone calendar = CalendarDates::current();
    // Works backwards, with no table of month names: for each four-digit number in the label, the
    // labels of its twelve months are produced and compared with the whole text. That holds in any
    // language, provided the label was made by the same function; otherwise the date returned is
    // null.
    for (QRegularExpressionMatchIterator years = yearText.globalMatch(label); years.hasNext();) {
        const int year = years.next().captured(1).toInt();
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            // Noon keeps the instant clear of midnight, where a clock change could make the time
            // nonexistent.
            const QDateTime noon(first, QTime(12, 0), calendar);
            if ((labelOf ? labelOf(noon) : SpendingFactSheet::monthLabel(noon, calendar)) == label)
                return first;
        }
    }
    return {};
}

std::optional<FactSheetReading> FactSheetReading::read(const QStringList &lines)
{
    const Patterns patterns;
    FactSheetReading reading;
    bool hasMonth = false;
    Section section = Section::none;
    for (const QString &line : lines) {
        // Tested before the two-space case, which these lines would also satisfy.
        if (line.startsWith(QStringLiteral("      "))) {
            // An earlier month's category: "name: amount".
            if (section != Section::earlier || reading.earlier.isEmpty())
                continue;
            const QString text = line.mid(6);
            // The last separator counts, so a name may contain one itself: "Food: out: €12,50"
            // gives "Food: out" and 12.50. A line with no separator, or with nothing before it, is
            // skipped.
            const qsizetype colon = text.lastIndexOf(QStringLiteral(": "));
            if (colon <= 0)
                continue;
            if (const std::optional<Decimal> total = money(QStringView(text).mid(colon + 2)))
                reading.earlier.last().topCategories.append({text.left(colon), *total, 0});
            continue;
        }
        if (line.startsWith(QStringLiteral("  "))) {
            const QString text = line.mid(2);
            switch (section) {
            case Section::byCategory:
                if (const std::optional<Amount> row = amountRow(patterns, text))
                    reading.categories.append(*row);
                break;
            case Section::merchants:
                if (const std::optional<Amount> row = amountRow(patterns, text))
                    reading.merchants.append(*row);
                break;
            case Section::largest:
                if (const std::optional<QStringList> found = patterns.transaction.match(text)) {
                    // A row is kept only if its amount can be read; the other arguments are taken
                    // over as text.
                    if (const std::optional<Decimal> amount = money(found->value(2)))
                        reading.largest.append({found->value(0), found->value(1), *amount, found->value(3)});
                }
                break;
            case Section::recurring:
                if (const std::optional<QStringList> found = patterns.recurring.match(text)) {
                    if (const std::optional<Decimal> amount = money(found->value(1)))
                        reading.recurring.append({found->value(0), *amount, found->value(2), found->value(3)});
                }
                break;
            case Section::earlier:
                if (const std::optional<QStringList> found = patterns.monthRow.match(text)) {
                    const std::optional<Decimal> income = money(found->value(1));
                    const std::optional<Decimal> spending = money(found->value(2));
                    // Both amounts are required, but not the date: a label that monthOfLabel()
                    // cannot resolve leaves the month in the list with a null date.
                    if (income && spending)
                        reading.earlier.append({found->value(0), monthOfLabel(found->value(0)), *income, *spending, {}});
                }
                break;
            case Section::none:
            case Section::incomeByCategory:
            case Section::byAccount:
                break;
            }
            continue;
        }
        // Any line without indentation closes the section, even a blank or unknown one, so rows
        // below an unfamiliar heading are not added to the section before it.
        section = Section::none;
        if (line == patterns.byCategory)
            section = Section::byCategory;
        else if (line == patterns.incomeByCategory)
            section = Section::incomeByCategory;
        else if (line == patterns.largest)
            section = Section::largest;
        else if (line == patterns.merchants)
            section = Section::merchants;
        else if (line == patterns.byAccount)
            section = Section::byAccount;
        else if (line == patterns.recurringHeader)
            section = Section::recurring;
        else if (line == patterns.earlier)
            section = Section::earlier;
        else if (const std::optional<QStringList> found = patterns.month.match(line); found && !hasMonth) {
            // The first label that resolves to a date fixes the month, and later month lines are
            // then ignored. One that does not resolve leaves `hasMonth` false, so a following
            // month line can still supply it.
            reading.monthLabel = found->value(0);
            reading.month = monthOfLabel(reading.monthLabel);
            hasMonth = reading.month.isValid();
        } else if (const std::optional<QStringList> found = patterns.income.match(line)) {
            // An amount that money() refuses becomes a default Decimal and does not end the
            // reading; the same goes for the two figures below.
            reading.income = money(found->value(0)).value_or(Decimal());
        } else if (const std::optional<QStringList> found = patterns.spending.match(line)) {
            reading.spending = money(found->value(0)).value_or(Decimal());
        } else if (const std::optional<QStringList> found = matchCount(patterns.uncategorised, patterns.uncategorisedOne, line)) {
            reading.uncategorised = money(found->value(0)).value_or(Decimal());
        }
    }
    if (!hasMonth)
        return std::nullopt;
    return reading;
}
