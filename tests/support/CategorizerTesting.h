#pragma once

#include "categorization/KeywordMatcher.h"
#include "categorization/KeywordTables.h"
#include "categorization/TransactionCategorizer.h"
#include "core/Decimal.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// A null QString stands for an absent field, any other (also empty) for a present one.
inline std::optional<QString> presentUnlessNull(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// A bank line with only the fields the keyword categoriser reads.
inline Transaction categorizerTransaction(QStringView amount, const QString &counterparty, const QString &description,
                                          const QString &communication = QString())
{
    const QDateTime when(QDate(2024, 3, 15), QTime(12, 0));
    return Transaction(QUuid::createUuid(), when, description, Decimal::parse(amount).value(), u"EUR"_qs,
                       presentUnlessNull(counterparty), presentUnlessNull(communication), std::nullopt, std::nullopt,
                       std::nullopt, false, BankSource::unknown, when);
}

// A labelled set of statement lines: tab-separated, a header row naming the columns;
// lines starting with "#" and blank lines are left out. No header when unreadable.
struct LabelledTable
{
    QStringList header;
    QList<QStringList> rows;

    qsizetype column(QStringView name) const { return header.indexOf(name.toString()); }
};

inline LabelledTable readLabelledTable(const QString &path)
{
    LabelledTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    lines.removeIf([](const QString &line) { return line.startsWith(u'#') || line.trimmed().isEmpty(); });
    if (lines.isEmpty())
        return table;
    table.header = lines.takeFirst().split(u'\t');
    for (const QString &line : std::as_const(lines))
        table.rows.append(line.split(u'\t'));
    return table;
}

// Statement lines of a labelled set (amount, counterparty, description, communication
// columns by name) from `start` on; an empty list when the file is absent.
inline QList<Transaction> labelledLines(const QString &path, const QDateTime &start)
{
    QList<Transaction> lines;
    const LabelledTable table = readLabelledTable(path);
    const qsizetype amount = table.column(u"amount"), counterparty = table.column(u"counterparty"),
                    description = table.column(u"description"), communication = table.column(u"communication");
    for (const QStringList &cells : table.rows) {
        const auto cell = [&](qsizetype c) { return c < 0 || c >= cells.size() || cells[c].isEmpty() ? QString() : cells[c]; };
        const auto parsed = Decimal::parse(cell(amount));
        if (!parsed)
            continue;
        // A minute apart, so that no two lines are one row twice.
        const QDateTime when = start.addSecs(60 * lines.size());
        lines.append(Transaction(QUuid::createUuid(), when, cell(description), *parsed, u"EUR"_qs,
                                 presentUnlessNull(cell(counterparty)), presentUnlessNull(cell(communication)),
                                 std::nullopt, std::nullopt, std::nullopt, false, BankSource::unknown, when));
    }
    return lines;
}

// The first text and list on which the categoriser's one-pass index and the
// matching rule disagree ("text / list"), or a null text when they agree.
inline QString indexDisagreement(const QStringList &texts)
{
    const TransactionCategorizer categorizer;
    QList<QStringList> lists;
    for (int i = 0; i < keywordListCount; ++i)
        lists.append(categorizer.patterns(KeywordList(i)));
    const KeywordMatcher matcher(lists);
    for (const QString &text : texts) {
        const KeywordMatcher::ListSet found = matcher.matchingLists(KeywordMatcher::prepared(text));
        for (int i = 0; i < keywordListCount; ++i) {
            if (found.test(size_t(i)) != categorizer.matches(text, lists[i]))
                return text + u" / "_qs + QString::fromUtf16(keywordListTables[i].name);
        }
    }
    return QString();
}
