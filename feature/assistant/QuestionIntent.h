#pragma once

#include "model/TransactionCategory.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// What a question about the ledger asks, told from its parts in any order of its words in
// one of the program's languages: the measure (the phrases of question-words.tsv, their
// words also in plural and inflected forms), what it is about (the language's category
// names, the spending tools' keywords) and the month or the two months compared (the
// calendar's month names, "last month"). No intent means the question is none the
// on-device answers can take, or one whose intent its words do not tell with confidence
// (a category word with nothing that asks about money or a month, an action, a balance,
// a price, what is still to come, a span other than a month). A plain value; read() is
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
    // A second month named to compare the first with ("December against November"):
    // `comparedMonthsBack` before the month in view, unless a month is named.
    std::optional<int> comparedMonthsBack;
    std::optional<int> comparedNamedMonth;
    std::optional<int> comparedNamedYear;
    // A breakdown asked as where the money went: the merchants with the categories.
    bool withMerchants = false;

    // Months before the month of `reference` that the question asks about: a named month
    // without a year is the latest such month not after the reference month; a named
    // month after it (with its year) gives a negative offset.
    int monthOffset(const QDate &reference) const;
    // The same for the month compared with: none without a second month named.
    std::optional<int> comparedOffset(const QDate &reference) const;

    // `language` is "en", "nl", "fr" or "de" (anything else reads as English).
    static QuestionIntent read(QStringView question, QStringView language);

    // The intent's name as in question-words.tsv ("breakdown"); "none".
    static QString name(Kind kind);

    bool operator==(const QuestionIntent &) const = default;
};
