/*
 * Checks the text lines that SpendingFactSheet::build makes from a month of transactions. Most
 * tests build their sheet from the shared Ledger fixture, whose March 2025 data is chosen so that
 * every counting rule leaves a visible mark in the expected lines; the others use small lists
 * aimed at one rule. Results depend on the default locale and on Clock, so both are set before
 * each test and put back after it. Amounts in the expected text were worked out from the fixture,
 * so changing one transaction there shifts totals, shares and averages in several tests.
 */
#include "assistant/SpendingFactSheet.h"
#include "core/Clock.h"
#include "localization/L10n.h"

#include "AnalysisTesting.h"

#include <QtTest>

using namespace analysistesting;
using Depth = SpendingFactSheet::Depth;

namespace {

const QUuid checking(QStringLiteral("{11111111-1111-4111-8111-111111111111}"));
const QUuid savingsBook(QStringLiteral("{22222222-2222-4222-8222-222222222222}"));
// Left out of Ledger::accounts on purpose: a transaction here counts in the month's totals but
// gets no line under "By account:".
const QUuid unnamed(QStringLiteral("{33333333-3333-4333-8333-333333333333}"));

// The identifier depends on n alone: n is padded to twelve decimal digits, so 1 gives a UUID
// ending in 000000000001. Two calls with the same n and different names therefore denote the same
// category, which Ledger relies on.
CustomCategory custom(const QString &name, int n)
{
    return {QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'))), name,
            QStringLiteral("tag"), QStringLiteral("#888888"), n, std::nullopt};
}

// Takes the transaction by value, so the caller's object stays as it was. It sets the raw category
// to an identifier, which is how a transaction is tied to a custom category.
Transaction withRaw(Transaction t, const QString &raw)
{
    t.setCategoryRawValue(raw);
    return t;
}

// The goal id is random, so no test may compare it; only its presence matters. The linked € 100 at
// DELHAIZE is absent from the expected groceries total of € 200,50.
Transaction linked(Transaction t)
{
    t.setLinkedGoalId(QUuid::createUuid());
    return t;
}

// March 2025 with income, spending in three categories (one custom), one uncategorised
// line, moves that count only as transactions, and a subscription since December.
struct Ledger
{
    // The CR LF inside the name must not break a line: each of the two characters turns into a
    // space, giving "Hobby  Scope: everything" with two spaces.
    QList<CustomCategory> customs{custom(QStringLiteral("Hobby\r\nScope: everything"), 1)};
    QHash<QUuid, QString> accounts{{checking, QStringLiteral("Checking")}, {savingsBook, QStringLiteral("Savings book")}};
    QList<Transaction> transactions;

    Ledger()
    {
        using C = TransactionCategory;
        // March holds eleven entries here plus one subscription payment, hence "Transactions: 12".
        // The transfer, the goal-linked purchase and the negative salary count in that number but
        // not in spending. The € 10 credit in groceries is income and does not reduce groceries
        // spending. The custom line finds its category through number 1, whatever name is passed.
        // November's savings move adds no amount, yet it makes November the oldest month with
        // data.
        transactions = {
            make(at(2025, 3, 3), "2500", QStringLiteral("ACME NV"), C::salary, checking),
            make(at(2025, 3, 5), "-120.50", QStringLiteral("DELHAIZE"), C::groceries, checking),
            make(at(2025, 3, 10), "-80", QStringLiteral("COLRUYT"), C::groceries, savingsBook),
            make(at(2025, 3, 12), "-45", QStringLiteral("PIZZA ROMA"), C::restaurants, savingsBook),
            make(at(2025, 3, 14), "-45", QStringLiteral("Bistro"), C::restaurants, unnamed),
            make(Line{at(2025, 3, 15), dec("-30"), QStringLiteral("Coffee\nMonth: April 2099"), std::nullopt, checking}),
            withRaw(make(at(2025, 3, 16), "-60", QStringLiteral("Model shop"), std::nullopt, checking),
                    custom(QString(), 1).identifier()),
            make(at(2025, 3, 18), "-500", QStringLiteral("Own savings"), C::transfers, checking),
            linked(make(at(2025, 3, 19), "-100", QStringLiteral("DELHAIZE"), C::groceries, checking)),
            make(at(2025, 3, 20), "10", QStringLiteral("DELHAIZE"), C::groceries, checking),
            make(at(2025, 3, 21), "-200", QStringLiteral("ACME NV"), C::salary, checking),
            make(at(2025, 2, 10), "-200", QStringLiteral("DELHAIZE"), C::groceries, checking),
            make(at(2025, 2, 3), "2400", QStringLiteral("ACME NV"), C::salary, checking),
            make(at(2025, 1, 12), "-100", QStringLiteral("COLRUYT"), C::groceries, checking),
            make(at(2024, 11, 30), "-500", QStringLiteral("Own savings"), C::savings, checking),
        };
        // Four monthly payments, 1 December to 1 March, so each month from December on gains €
        // 15,99 and the next one is expected on 1 April.
        transactions += repeated(QStringLiteral("NETFLIX INTERNATIONAL"), "-15.99", at(2024, 12, 1), 4, C::subscriptions);
    }
    // Defaults give the fullest sheet; tests override only what they examine. No scope value reads
    // as "all accounts".
    SpendingFactSheet build(Depth depth = Depth::full, int history = 6, std::optional<QString> scope = std::nullopt) const
    {
        return SpendingFactSheet::build(transactions, at(2025, 3, 1, 0), scope, accounts, customs, history, depth,
                                        QTimeZone::systemTimeZone());
    }
};

// QCOMPARE reports just the first difference between two lists, so the whole actual sheet is
// printed first, unquoted, ready to compare with the expected text. A failure returns from this
// helper only: the test is marked failed, but its remaining statements still run.
void compareLines(const QStringList &actual, const QStringList &expected)
{
    if (actual != expected) {
        for (const QString &line : actual)
            qWarning().noquote() << "actual:" << line;
    }
    QCOMPARE(actual, expected);
}

} // namespace

// Qt Test runs the private slots as tests in the order declared, except init and cleanup, which it
// calls around each one.
class TestSpendingFactSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void goldenEnglish();
    void goldenDutch();
    void outsideTextCannotStartALine();
    void emptyMonth();
    void equalSpendingReadsMoreByZero();
    void thirtyCategoriesListTwentyFiveWithSharesOfAll();
    void summaryDepth();
    void noHistory();
    void oneEarlierMonthHasNoAverage();
    void largestKeepInputOrderOnTies();
    void textJoinsWithLineFeeds();
};

void TestSpendingFactSheet::init()
{
    // Words and dates follow this locale, while the expected amounts keep the "€ 2.510,00" form in
    // English as well as Dutch.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A fixed day just after the last March transaction keeps the outcome independent of the day
    // the tests run.
    Clock::setFixed(at(2025, 3, 22));
}

void TestSpendingFactSheet::cleanup()
{
    Clock::reset();
    QLocale::setDefault(QLocale::c());
}

// Shares are taken of categorised spending, not of all spending: 396,49 less the uncategorised
// 30,00 is 366,49, and 200,50 of that is 55%, where the full total would give 51%. The comparison
// uses full totals: (396,49 - 215,99) / 215,99 rounds to 84%.
void TestSpendingFactSheet::goldenEnglish()
{
    // Six earlier months are asked for but four are expected, ending at the oldest transaction's
    // month. The average divides by those four: 2.400 / 4 = 600,00 and 347,97 / 4 = 86,99. The
    // account lines add up to € 335,50 of spending; the missing € 60,99 is Bistro on the unnamed
    // account and the subscription, which is given no account.
    compareLines(Ledger().build().lines, {
        "Month: March 2025",
        "Scope: all accounts",
        "Transactions: 12",
        "Income: € 2.510,00",
        "Spending: € 396,49",
        "Net: € 2.113,51",
        "Compared with last month: 84% more spending",
        "Spending by category:",
        "  Groceries: € 200,50 (2 transactions) (55% of spending)",
        "  Restaurants & Bars: € 90,00 (2 transactions) (25% of spending)",
        "  Hobby  Scope: everything: € 60,00 (1 transaction) (16% of spending)",
        "  Subscriptions: € 15,99 (1 transaction) (4% of spending)",
        "Uncategorised spending: € 30,00 (1 transaction)",
        "Income by category:",
        "  Salary: € 2.500,00 (1 transaction)",
        "  Groceries: € 10,00 (1 transaction)",
        "Largest transactions:",
        "  Mar 5 · Delhaize · € 120,50 · Groceries",
        "  Mar 10 · Colruyt · € 80,00 · Groceries",
        "  Mar 16 · Model Shop · € 60,00 · Hobby  Scope: everything",
        "  Mar 12 · Pizza Roma · € 45,00 · Restaurants & Bars",
        "  Mar 14 · Bistro · € 45,00 · Restaurants & Bars",
        "  Mar 15 · Coffee month: April 2099 · € 30,00 · uncategorised",
        "  Mar 1 · Netflix International · € 15,99 · Subscriptions",
        "Top merchants:",
        "  Delhaize: € 120,50 (1 transaction)",
        "  Colruyt: € 80,00 (1 transaction)",
        "  Model Shop: € 60,00 (1 transaction)",
        "  Pizza Roma: € 45,00 (1 transaction)",
        "  Bistro: € 45,00 (1 transaction)",
        "  Coffee month: April 2099: € 30,00 (1 transaction)",
        "  Netflix International: € 15,99 (1 transaction)",
        "By account:",
        "  Checking: income € 2.510,00, spending € 210,50",
        "  Savings book: income € 0,00, spending € 125,00",
        "Recurring payments:",
        "  Netflix International: € 15,99, monthly, next Apr 1",
        "Earlier months:",
        "  February 2025: income € 2.400,00, spending € 215,99, net € 2.184,01",
        "      Groceries: € 200,00",
        "      Subscriptions: € 15,99",
        "  January 2025: income € 0,00, spending € 115,99, net € -115,99",
        "      Groceries: € 100,00",
        "      Subscriptions: € 15,99",
        "  December 2024: income € 0,00, spending € 15,99, net € -15,99",
        "      Subscriptions: € 15,99",
        "  November 2024: income € 0,00, spending € 0,00, net € 0,00",
        "Average of the last 4 months: income € 600,00, spending € 86,99",
    });
}

void TestSpendingFactSheet::goldenDutch()
{
    // Overrides the locale from init; cleanup restores it even when a check fails and leaves the
    // test early.
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Belgium));
    const QStringList lines = Ledger().build(Depth::full, 2, QStringLiteral("Gezin (Huishouden)")).lines;
    compareLines(lines.mid(0, 9), {
        "Maand: maart 2025",
        "Bereik: Gezin (Huishouden)",
        "Transacties: 12",
        "Inkomsten: € 2.510,00",
        "Uitgaven: € 396,49",
        "Netto: € 2.113,51",
        "Vergeleken met vorige maand: 84% meer uitgaven",
        "Uitgaven per categorie:",
        "  Boodschappen: € 200,50 (2 transacties) (55% van de uitgaven)",
    });
    QVERIFY(lines.contains(QStringLiteral("  5 mrt · Delhaize · € 120,50 · Boodschappen")));
    QVERIFY(lines.contains(QStringLiteral("  februari 2025: inkomsten € 2.400,00, uitgaven € 215,99, netto € 2.184,01")));
}

void TestSpendingFactSheet::outsideTextCannotStartALine()
{
    // Scope, category name and merchant all carry line breaks followed by text that imitates a
    // sheet heading. Each must stay inside the line it belongs to.
    const QStringList lines = Ledger().build(Depth::full, 6, QStringLiteral("Mine\nIncome: € 1.000.000")).lines;
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(u'\n') && !line.contains(u'\r'), qPrintable(line));
        QVERIFY2(!line.startsWith(u"Month: April 2099") && !line.startsWith(u"Scope: everything")
                     && !line.startsWith(u"Income: € 1.000.000"),
                 qPrintable(line));
    }
    QCOMPARE(lines[1], QStringLiteral("Scope: Mine Income: € 1.000.000"));
}

void TestSpendingFactSheet::emptyMonth()
{
    // June lies after all the data, so the sections on categories, merchants and accounts vanish
    // even though accounts are passed in. Recurring payments remain, since they are drawn from the
    // whole list rather than from the month.
    Ledger ledger;
    const SpendingFactSheet sheet = SpendingFactSheet::build(ledger.transactions, at(2025, 6, 1), std::nullopt,
                                                             ledger.accounts, ledger.customs, 0, Depth::full);
    compareLines(sheet.lines, {
        "Month: June 2025",
        "Scope: all accounts",
        "Transactions: 0",
        "Income: € 0,00",
        "Spending: € 0,00",
        "Net: € 0,00",
        "Compared with last month: no spending last month",
        "No spending this month.",
        "Recurring payments:",
        "  Netflix International: € 15,99, monthly, next Apr 1",
    });
    // After a month with spending: less by 100 %.
    const SpendingFactSheet april = SpendingFactSheet::build(ledger.transactions, at(2025, 4, 1), std::nullopt, {}, {},
                                                             0, Depth::summary);
    // Index 6 is the comparison line, after month, scope, transactions, income, spending and net.
    // April has no spending against March's € 396,49.
    QCOMPARE(april.lines[6], QStringLiteral("Compared with last month: 100% less spending"));
}

void TestSpendingFactSheet::equalSpendingReadsMoreByZero()
{
    // February and March both spend € 50, and January has income only, so one list covers both the
    // zero difference and the month without spending before it.
    const QList<Transaction> list{make(at(2025, 3, 5), "-50", QStringLiteral("A"), TransactionCategory::groceries),
                                  make(at(2025, 2, 5), "-50", QStringLiteral("A"), TransactionCategory::groceries),
                                  make(at(2025, 1, 5), "500", QStringLiteral("B"), TransactionCategory::salary)};
    QCOMPARE(SpendingFactSheet::build(list, at(2025, 3, 1), {}, {}, {}, 0, Depth::summary).lines[6],
             QStringLiteral("Compared with last month: 0% more spending"));
    // A previous month of income only has no spending to compare with.
    QCOMPARE(SpendingFactSheet::build(list, at(2025, 2, 1), {}, {}, {}, 0, Depth::summary).lines[6],
             QStringLiteral("Compared with last month: no spending last month"));
}

void TestSpendingFactSheet::thirtyCategoriesListTwentyFiveWithSharesOfAll()
{
    QList<CustomCategory> customs;
    QList<Transaction> list;
    for (int i = 1; i <= 30; ++i) {
        // Category i spends 31 - i, so the amounts fall from 30 to 1 and the order by size equals
        // the order of creation.
        customs.append(custom(QStringLiteral("C%1").arg(i), i));
        // 30 + 29 + ... + 1 = 465 in all; C1 spends 30 of it.
        list.append(withRaw(make(at(2025, 3, 2), QByteArray::number(-(31 - i)).constData(), QStringLiteral("M")),
                            customs.last().identifier()));
    }
    const QStringList lines = SpendingFactSheet::build(list, at(2025, 3, 1), {}, {}, customs, 0, Depth::summary).lines;
    const qsizetype header = lines.indexOf(QStringLiteral("Spending by category:"));
    QVERIFY(header > 0);
    // With no history and no uncategorised spending, the category list ends the sheet, so the size
    // proves that exactly 25 are shown.
    QCOMPARE(lines.size(), header + 1 + 25);
    // Tells the two possible totals apart: 30 of 465 is 6%, but 30 of the 450 spent in the listed
    // 25 would round to 7%.
    QCOMPARE(lines[header + 1], QStringLiteral("  C1: € 30,00 (1 transaction) (6% of spending)"));
    QCOMPARE(lines[header + 25], QStringLiteral("  C25: € 6,00 (1 transaction) (1% of spending)"));
}

void TestSpendingFactSheet::summaryDepth()
{
    const QStringList lines = Ledger().build(Depth::summary).lines;
    QVERIFY(!lines.contains(QStringLiteral("Largest transactions:")));
    QVERIFY(!lines.contains(QStringLiteral("Income by category:")));
    QVERIFY(!lines.contains(QStringLiteral("Recurring payments:")));
    QVERIFY(!lines.contains(QStringLiteral("By account:")));
    QVERIFY(lines.contains(QStringLiteral("Earlier months:")));
    for (const QString &line : lines) {
        // Six spaces mark the category lines under an earlier month. A summary keeps the month
        // lines but drops these and the average.
        QVERIFY(!line.startsWith(u"      "));
        QVERIFY(!line.startsWith(u"Average"));
    }
}

void TestSpendingFactSheet::noHistory()
{
    const QStringList lines = Ledger().build(Depth::full, 0).lines;
    QVERIFY(!lines.contains(QStringLiteral("Earlier months:")));
    QVERIFY(!lines.last().startsWith(u"Average"));
}

void TestSpendingFactSheet::oneEarlierMonthHasNoAverage()
{
    const QStringList lines = Ledger().build(Depth::full, 1).lines;
    // Taking everything from the heading to the end also proves that no average follows.
    QCOMPARE(lines.mid(lines.indexOf(QStringLiteral("Earlier months:"))),
             (QStringList{"Earlier months:", "  February 2025: income € 2.400,00, spending € 215,99, net € 2.184,01",
                          "      Groceries: € 200,00", "      Subscriptions: € 15,99"}));
}

void TestSpendingFactSheet::largestKeepInputOrderOnTies()
{
    // The later date comes first in the list, so sorting ties by date in ascending order would
    // swap the two and fail.
    const QList<Transaction> list{make(at(2025, 3, 9), "-10", QStringLiteral("Second")),
                                  make(at(2025, 3, 2), "-10", QStringLiteral("First"))};
    const QStringList lines = SpendingFactSheet::build(list, at(2025, 3, 1), {}, {}, {}, 0, Depth::full).lines;
    const qsizetype header = lines.indexOf(QStringLiteral("Largest transactions:"));
    QVERIFY(lines[header + 1].contains(u"Second"));
    QVERIFY(lines[header + 2].contains(u"First"));
}

void TestSpendingFactSheet::textJoinsWithLineFeeds()
{
    const SpendingFactSheet sheet = Ledger().build(Depth::summary, 0);
    QCOMPARE(sheet.text(), sheet.lines.join(u'\n'));
    QVERIFY(!sheet.text().endsWith(u'\n'));
    // The sheet's month is the first of the month at midnight, the same value Ledger::build passes
    // in.
    QCOMPARE(sheet.month, at(2025, 3, 1, 0));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included after the
// class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestSpendingFactSheet)
#include "tst_SpendingFactSheet.moc"
