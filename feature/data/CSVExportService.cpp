/*
 * Turns transactions into semicolon-separated text and, on request, into a file. csvString() sorts
 * a copy of the list with newestFirst() and appends every row to one growing string, which becomes
 * UTF-8 only at the end. Descriptions, counterparties, communications and account names pass
 * through appendText(), while dates, amounts and category names are appended directly.
 * exportFile() makes its folder before it builds the text, so a failure there costs no formatting.
 */
#include "data/CSVExportService.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/DecimalInput.h"
#include "core/OwnerOnlyFile.h"
#include "localization/L10n.h"
#include "model/BankAccount.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace {

// Outside text in a cell: never a formula, quoted where it would break the row.
void appendText(QString &line, QStringView text)
{
    // Judged on the raw text before any quoting, so the apostrophe ends up inside the quotes: =A;B
    // is written as "'=A;B".
    const bool formula = !text.isEmpty()
        && (text[0] == u'=' || text[0] == u'+' || text[0] == u'-' || text[0] == u'@' || text[0] == u'\t'
            || text[0] == u'\r');
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u';' || c == u'"' || c == u'\n' || c == u'\r') {
            quoted = true;
            break;
        }
    }
    if (!quoted) {
        if (formula)
            line += u'\'';
        line += text;
        return;
    }
    line += u'"';
    if (formula)
        line += u'\'';
    // A quote inside a quoted cell is written twice, or it would end the cell early: a"b;c becomes
    // "a""b;c".
    for (const QChar c : text) {
        if (c == u'"')
            line += u'"';
        line += c;
    }
    line += u'"';
}

// For values from 0 to 99 only: 7 gives "07", but 100 would give ":0". Days and months fit.
void appendTwoDigits(QString &line, int value)
{
    line += QChar(u'0' + value / 10);
    line += QChar(u'0' + value % 10);
}

} // namespace

QList<Transaction> newestFirst(const QList<Transaction> &transactions)
{
    // Sorts a copy, so the caller's list keeps its order. The comparison must stay strict: with >=
    // equal dates would break the ordering std::stable_sort requires.
    QList<Transaction> sorted = transactions;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Transaction &a, const Transaction &b) { return a.date() > b.date(); });
    return sorted;
}

QString CSVExportService::formatAmount(const Decimal &amount)
{
    // Decimal's text is plain ASCII notation ("-12.5"); only the separator and the two
    // decimals are added here.
    const QString text = amount.rounded(2, RoundingMode::halfEven).toString();
    // "7" has no point, so its empty fraction is filled up to "00" and gives "7,00"; "-12.5"
    // splits into "-12" and "5" and gives "-12,50". A tie goes to the even digit: 0.125 gives
    // "0,12".
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    while (fraction.size() < 2)
        fraction += u'0';
    return whole + u',' + fraction;
}

QByteArray CSVExportService::csvString(const QList<Transaction> &transactions, const QHash<QUuid, QString> &accountNames)
{
    // Decides both the header and the last cell of every row, so the two agree on eight columns or
    // nine.
    const bool withAccount = !accountNames.isEmpty();
    const QString fallbackAccount = accountNames.value(BankAccount::defaultAccountID());
    const QTimeZone calendar = CalendarDates::current();
    QString text = QStringLiteral("Date;Description;Amount;Currency;Category;Subcategory;Counterparty;Communication");
    if (withAccount)
        text += QLatin1String(";Account");
    // An estimate that spares repeated regrowth; longer rows still fit, as the string grows when
    // needed.
    text.reserve(text.size() + transactions.size() * 160);
    // Each name is looked up once: a lookup reads the language preference afresh.
    QHash<TransactionCategory, QString> categoryNames;
    QHash<TransactionSubcategory, QString> subcategoryNames;
    for (const Transaction &row : newestFirst(transactions)) {
        // The break comes before each row, so no transactions at all leave the header line alone.
        text += u'\n';
        const QDate day = CalendarDates::localDate(row.date(), calendar);
        appendTwoDigits(text, day.day());
        text += u'/';
        appendTwoDigits(text, day.month());
        text += u'/';
        // Padded to four digits, so the year 999 reads "0999".
        text += QString::number(day.year()).rightJustified(4, u'0');
        text += u';';
        appendText(text, row.description());
        text += u';';
        text += formatAmount(row.amount());
        text += u';';
        text += row.currency();
        text += u';';
        if (const auto category = row.category()) {
            // The iterator is used before the next insert, which could rehash the table and make
            // it invalid.
            auto name = categoryNames.constFind(*category);
            if (name == categoryNames.cend())
                name = categoryNames.insert(*category, L10n::categoryName(rawValue(*category)));
            text += *name;
        }
        text += u';';
        if (const auto subcategory = row.subcategory()) {
            auto name = subcategoryNames.constFind(*subcategory);
            if (name == subcategoryNames.cend())
                name = subcategoryNames.insert(*subcategory, L10n::subcategoryName(rawValue(*subcategory)));
            text += *name;
        }
        text += u';';
        if (row.counterparty())
            appendText(text, *row.counterparty());
        text += u';';
        if (row.communication())
            appendText(text, *row.communication());
        if (withAccount) {
            text += u';';
            const auto id = row.accountId();
            // A row without an account takes the end iterator, so it shares the fallback with an
            // id the map lacks.
            const auto found = id ? accountNames.constFind(*id) : accountNames.cend();
            appendText(text, found != accountNames.cend() ? *found : fallbackAccount);
        }
    }
    return text.toUtf8();
}

std::optional<QString> CSVExportService::exportFile(const QList<Transaction> &transactions,
                                                    const QHash<QUuid, QString> &accountNames)
{
    const QString folder = OwnerOnlyFile::makeTemporaryFolder();
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath(QStringLiteral("Tillwise-export-")
                                               + isoDateStamp(Clock::now(), CalendarDates::current())
                                               + QStringLiteral(".csv"));
    // A true result from write() means failure, hence none is returned in that branch.
    if (OwnerOnlyFile::write(path, csvString(transactions, accountNames)))
        return std::nullopt;
    return path;
}
