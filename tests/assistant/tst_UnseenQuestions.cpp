/*
 * Scores answers to free-text questions against figures recomputed from a fixed ledger. For each
 * line of the table the test switches the default locale, builds the fact sheet and the section
 * tools, asks SpendingAnswerModel, and then compares the answer with the decline text or checks it
 * for the expected figures. The helpers add up the raw rows themselves instead of calling the
 * spending queries, so an error in those cannot confirm itself. Figures and labels are formatted
 * under the same locale as the answer.
 */
#include "assistant/SpendingAnswerModel.h"
#include "assistant/SpendingChatService.h"
#include "assistant/SpendingFactSheet.h"
#include "core/Clock.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"

#include "AnalysisTesting.h"
#include "TestPaths.h"

#include <QFile>
#include <QMap>
#include <QtTest>

#include <algorithm>

using namespace analysistesting;
using C = TransactionCategory;

// Questions the word tables were never tuned on (data/unseen-questions.tsv), each answered
// as the Ask-AI section answers it, every figure it must hold computed from this ledger.
// The count of right answers, wrong declines and wrong answers is printed; none may be
// wrong, and at most one in ten of those the answers can take declined.
namespace {

// March 2025 in view, the ledger's first row in October 2024. The top category of March
// (groceries, among four shops) and its top merchant (the landlord) differ.
QList<Transaction> ledger()
{
    // By category groceries lead March with 729.65; by merchant the landlord's 650 beats the
    // 425.30 of DELHAIZE. A change to these rows must keep that difference.
    QList<Transaction> list{
        make(at(2025, 3, 1), "2800", QStringLiteral("ACME"), C::salary),
        make(at(2025, 3, 4), "-650", QStringLiteral("LANDLORD"), C::housing),
        make(at(2025, 3, 3), "-230.20", QStringLiteral("DELHAIZE"), C::groceries),
        make(at(2025, 3, 10), "-195.10", QStringLiteral("DELHAIZE"), C::groceries),
        make(at(2025, 3, 12), "-160", QStringLiteral("COLRUYT"), C::groceries),
        make(at(2025, 3, 17), "-144.35", QStringLiteral("ALDI"), C::groceries),
        make(at(2025, 3, 14), "-72.50", QStringLiteral("PIZZERIA NAPOLI"), C::restaurants),
        make(at(2025, 3, 15), "-38", QStringLiteral("NMBS"), C::transport),
        make(at(2025, 3, 11), "-310", QStringLiteral("MEDIAMARKT"), C::shopping),
        make(at(2025, 3, 18), "-149", QStringLiteral("ZARA"), C::shopping),
        make(at(2025, 2, 1), "2800", QStringLiteral("ACME"), C::salary),
        make(at(2025, 2, 3), "-210.40", QStringLiteral("DELHAIZE"), C::groceries),
        make(at(2025, 2, 14), "-88.60", QStringLiteral("RESTO"), C::restaurants),
        make(at(2025, 2, 20), "-75", QStringLiteral("ZARA"), C::shopping),
        make(at(2025, 1, 2), "2800", QStringLiteral("ACME"), C::salary),
        make(at(2025, 1, 9), "-180.25", QStringLiteral("DELHAIZE"), C::groceries),
        make(at(2025, 1, 21), "-420", QStringLiteral("HOTEL IBIS"), C::travel),
        make(at(2024, 12, 2), "2800", QStringLiteral("ACME"), C::salary),
        make(at(2024, 12, 19), "500", QStringLiteral("ACME"), C::salary),
        make(at(2024, 12, 10), "-135", QStringLiteral("FNAC"), C::gifts),
        make(at(2024, 12, 12), "-240", QStringLiteral("COLRUYT"), C::groceries),
        make(at(2024, 11, 4), "2800", QStringLiteral("ACME"), C::salary),
        make(at(2024, 11, 13), "-205.50", QStringLiteral("DELHAIZE"), C::groceries),
    };
    // Every month from October: the rent and two subscriptions.
    for (int i = 0; i < 6; ++i) {
        const QDate month = QDate(2024, 10, 1).addMonths(i);
        // March has its rent in the list above already; adding it here would double it to 1300.
        if (month.month() != 3)
            list.append(make(at(month.year(), month.month(), 4), "-650", QStringLiteral("LANDLORD"), C::housing));
        list.append(make(at(month.year(), month.month(), 8), "-12.99", QStringLiteral("NETFLIX"), C::subscriptions));
        list.append(make(at(month.year(), month.month(), 9), "-9.99", QStringLiteral("SPOTIFY"), C::subscriptions));
    }
    return list;
}

const QDateTime inView = at(2025, 3, 1, 0);

QLocale localeOf(const QString &language)
{
    // English uses the US locale, every other language its Belgian one, such as nl_BE for nl.
    return language == u"en" ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(language + QStringLiteral("_BE"));
}

QDate monthOf(const QString &text)
{
    // Turns 2025-03 into 1 March 2025. Text of another form gives an invalid date, whose year and
    // month are 0, so rowsOf then finds no rows.
    return QDate::fromString(text + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
}

QList<Transaction> rowsOf(const QDate &month)
{
    QList<Transaction> rows;
    for (const Transaction &row : ledger()) {
        const QDate day = row.date().date();
        if (day.year() == month.year() && day.month() == month.month())
            rows.append(row);
    }
    return rows;
}

QString money(const Decimal &amount)
{
    return MoneyText::euroFormatted(amount);
}

Decimal spending(const QDate &month, std::optional<C> category = std::nullopt)
{
    // Expenses are stored as negative amounts and summed as positive ones. Without a category all
    // of them count: February 2025 gives 210.40 + 88.60 + 75 + 650 + 12.99 + 9.99 = 1046.98.
    Decimal total;
    for (const Transaction &row : rowsOf(month)) {
        if (row.amount().signum() < 0 && (!category || row.category() == *category))
            total = total + row.amount().abs();
    }
    return total;
}

Decimal income(const QDate &month)
{
    // December 2024 has two salary rows, so it gives 2800 + 500 = 3300.
    Decimal total;
    for (const Transaction &row : rowsOf(month)) {
        if (row.amount().signum() > 0)
            total = total + row.amount();
    }
    return total;
}

// The largest total of one key among the month's expenses.
template<typename Key>
Decimal topTotal(const QDate &month, Key key)
{
    // For a key not seen before, value returns a default Decimal, which starts its sum at zero.
    // For March the category as key gives 729.65 and the counterparty gives 650.
    QMap<QString, Decimal> totals;
    for (const Transaction &row : rowsOf(month)) {
        if (row.amount().signum() < 0)
            totals[key(row)] = totals.value(key(row)) + row.amount().abs();
    }
    Decimal best;
    for (const Decimal &total : totals)
        best = std::max(best, total);
    return best;
}

// The figures an answer must hold, or the exact check for a month without rows.
bool answers(const QString &expected, const QString &answer)
{
    // The expected field holds a kind and its arguments, separated by colons; for category the raw
    // category comes before the month.
    const QStringList parts = expected.split(u':');
    const QString &kind = parts.first();
    // Looks for each formatted amount somewhere in the answer; the words around it are not judged.
    const auto holds = [&answer](const QStringList &figures) {
        return std::all_of(figures.cbegin(), figures.cend(), [&answer](const QString &figure) { return answer.contains(figure); });
    };
    if (kind == u"compare")
        return holds({money(spending(monthOf(parts[1]))), money(spending(monthOf(parts[2])))});
    if (kind == u"largest") {
        // Needs a month with at least three expenses. October 2024 has exactly three: 650, 12.99
        // and 9.99.
        QList<Decimal> amounts;
        for (const Transaction &row : rowsOf(monthOf(parts[1]))) {
            if (row.amount().signum() < 0)
                amounts.append(row.amount().abs());
        }
        std::sort(amounts.begin(), amounts.end(), std::greater<>());
        return holds({money(amounts[0]), money(amounts[1]), money(amounts[2])});
    }
    if (kind == u"recurring")
        return holds({money(dec("12.99"))});
    if (kind == u"income")
        return holds({money(income(monthOf(parts[1])))});
    if (kind == u"where") {
        const QDate month = monthOf(parts[1]);
        return holds({money(topTotal(month, [](const Transaction &row) { return row.category() ? rawValue(*row.category()) : QString(); })),
                      money(topTotal(month, [](const Transaction &row) { return row.counterparty().value_or(QString()); }))});
    }
    if (kind == u"category")
        return holds({money(spending(monthOf(parts[2]), fromRawValue<C>(parts[1])))});
    if (kind == u"empty") {
        const QString label = SpendingFactSheet::monthLabel(QDateTime(monthOf(parts[1]), QTime(12, 0)));
        // The answer must name the month and hold neither an amount nor a claim of zero spending:
        // no rows means that nothing is known, not that nothing was spent.
        if (!answer.contains(label) || answer.contains(u'\u20ac') || answer == L10n::ai_local_no_spending(label))
            return false;
        // Never "you spent nothing on it".
        for (const C category : allCases<C>()) {
            if (answer == L10n::insight_no_category_spending(displayName(category), label))
                return false;
        }
        return true;
    }
    // A kind not listed above counts as a wrong answer, so a typing error in the table fails the
    // test.
    return false;
}

} // namespace

class TestUnseenQuestions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void answeredFromTheLedger();
};

// The test leaves behind the default locale of the last line it reached, also when a check ends it
// early; both settings are put back here.
void TestUnseenQuestions::cleanup()
{
    Clock::reset();
    QLocale::setDefault(QLocale::c());
}

void TestUnseenQuestions::answeredFromTheLedger()
{
    Clock::setFixed(at(2025, 3, 20));
    QFile file(TestPaths::sourceDir() + QStringLiteral("/tests/assistant/data/unseen-questions.tsv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    int right = 0;
    int declined = 0;
    int wrong = 0;
    int inScope = 0;
    QStringList faults;
    // The file is opened without text mode, so lines must end in a bare line feed; a carriage
    // return would become part of the expected field.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        QCOMPARE(fields.size(), 3);
        const QString &language = fields[0];
        const QString &question = fields[1];
        const QString &expected = fields[2];
        // Has to come before the sheet, the answer and the expected texts are made, as they depend
        // on the default locale.
        QLocale::setDefault(localeOf(language));
        const QStringList sheet =
            SpendingFactSheet::build(ledger(), inView, std::nullopt, {}, {}, 6, SpendingFactSheet::Depth::full).lines;
        const QString answer =
            SpendingAnswerModel::answerFromFacts(question, sheet, SpendingChatService::sectionTools(ledger(), inView));
        const bool isDecline = answer == L10n::ai_local_decline();
        // Here a decline is the right answer. These lines stay out of inScope, so they do not
        // loosen the limit on wrong declines.
        if (expected == u"decline") {
            isDecline ? ++right : ++wrong;
            if (!isDecline)
                faults.append(QStringLiteral("answered: ") + question + QStringLiteral(" -> ") + answer);
            continue;
        }
        ++inScope;
        if (isDecline) {
            ++declined;
            faults.append(QStringLiteral("declined: ") + question);
        } else if (answers(expected, answer)) {
            ++right;
        } else {
            ++wrong;
            faults.append(QStringLiteral("wrong: ") + question + QStringLiteral(" (") + expected + QStringLiteral(") -> ")
                          + answer);
        }
    }
    // Printed before the checks below, because a failing one leaves the test at once.
    for (const QString &fault : faults)
        qInfo().noquote() << fault;
    qInfo().noquote() << QStringLiteral("unseen questions: %1 right, %2 declined wrongly, %3 answered wrongly (%4 in scope)")
                             .arg(right)
                             .arg(declined)
                             .arg(wrong)
                             .arg(inScope);
    // Each question adds to exactly one counter, so the sum is the number of questions read.
    // Adding or removing a question in the table means changing this number.
    QCOMPARE(right + declined + wrong, 60);
    QCOMPARE(wrong, 0);
    // Multiplying avoids the loss of a whole-number division: with 45 in scope, 4 declines pass
    // (40) and 5 fail (50).
    QVERIFY2(declined * 10 <= inScope, qPrintable(faults.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestUnseenQuestions)
#include "tst_UnseenQuestions.moc"
