#pragma once

#include "model/TransactionCategory.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// What a question about the ledger asks, told from its words in one of the program's
// languages: the phrases of question-words.tsv, the calendar's month names, the
// language's category names and the spending tools' keywords. No intent means the
// question is none the on-device answers can take, or one whose intent its words do not
// tell with confidence (a category word with nothing that asks about money or a month,
// an action, a balance, a price, a span other than a month). A plain value; read() is
// pure and may run on any thread.
struct QuestionIntent
{
    // In the order a tie between two equally long phrases is decided.
    enum class Kind {
        none,
        categorySpending,
        breakdown,
        biggestExpense,
        topMerchants,
        monthComparison,
        incomeAndSavings,
        upcomingBills,
    };

    Kind kind = Kind::none;
    // Only for categorySpending.
    std::optional<TransactionCategory> category;
    // The month asked about: `monthsBack` before the month in view, unless a month is
    // named (1...12, with its year when the question gives one).
    int monthsBack = 0;
    std::optional<int> namedMonth;
    std::optional<int> namedYear;
    // How many merchants, for topMerchants: a number from 1 to 10 in the question, else 5.
    qint64 limit = 5;
    // A category asked about against the month before.
    bool withPreviousMonth = false;

    // Months before the month of `reference` that the question asks about: a named month
    // without a year is the latest such month not after the reference month; a named
    // month after it (with its year) gives a negative offset.
    int monthOffset(const QDate &reference) const;

    // `language` is "en", "nl", "fr" or "de" (anything else reads as English).
    static QuestionIntent read(QStringView question, QStringView language);

    // The intent's name as in question-words.tsv ("breakdown"); "none".
    static QString name(Kind kind);

    bool operator==(const QuestionIntent &) const = default;
};
