/*
 * Checks the sentences and typed figures that SpendingQueryService derives from a list of
 * transactions and a reference date. Each test builds a small ledger, calls the static queries and
 * compares the text; several chat answers also carry a detail variant, which is unpacked with
 * std::get. The results depend on two process-wide settings, the default QLocale and the fixed
 * Clock, so init sets both before each test and data row and cleanup puts them back. The reference
 * date picks a calendar month, so the 1st, the 5th and the 31st all select the same March rows.
 */
#include "assistant/SpendingQueryService.h"
#include "core/Clock.h"
#include "localization/L10n.h"

#include "AnalysisTesting.h"

#include <QtTest>

using namespace analysistesting;
using C = TransactionCategory;
using Q = SpendingQueryService;

namespace {

Transaction linked(Transaction t)
{
    t.setLinkedGoalId(QUuid::createUuid());
    return t;
}

// One grocery row in each month, so a month's total is simply its own amount. The sign decides the
// kind of row: "-200" is spending, while "100" leaves February without any spending.
QList<Transaction> comparison(const char *current, const char *previous)
{
    return {make(at(2025, 3, 10), current, QStringLiteral("A"), C::groceries),
            make(at(2025, 2, 10), previous, QStringLiteral("A"), C::groceries)};
}

} // namespace

class TestSpendingQueryService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void movesAndIncomeAreNoExpenses();
    void uncategorisedCountsAsOtherOnlyInTheSummary();
    void singleMatchStaysPlural();
    void summaryListsFiveOfAll();
    void monthComparison_data();
    void monthComparison();
    void merchantsAreRawAndCaseSensitive();
    void merchantLimits();
    void monthLabelFollowsTheLocale();
    void topCategoryAnswer();
    void monthOverMonthAnswers_data();
    void monthOverMonthAnswers();
    void biggestExpenseFirstOnTies();
    void restaurantsWithoutCategory();
    void subscriptionTotal();
    void savingsRate_data();
    void savingsRate();
    void dailyAverage_data();
    void dailyAverage();
    void forecastNeedsData();
    void topMerchantsAnswer();
    void answerDispatches();
};

void TestSpendingQueryService::init()
{
    // Month names follow this locale, but the amounts do not: the expected texts keep "€ 70,00"
    // with a comma under a US locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::setFixed(at(2025, 3, 20));
}

// QtTest calls this after a failed test as well, so neither setting outlives the test that needed
// it.
void TestSpendingQueryService::cleanup()
{
    Clock::reset();
    QLocale::setDefault(QLocale::c());
}

void TestSpendingQueryService::movesAndIncomeAreNoExpenses()
{
    // Each March row drops out for another reason: a linked goal, a transfer, a savings booking,
    // and a salary category even though its amount is negative. Only the 10 euros of February
    // count as spending.
    const QList<Transaction> list{linked(make(at(2025, 3, 2), "-50", QStringLiteral("Goal"))),
                                  make(at(2025, 3, 3), "-60", QStringLiteral("Own"), C::transfers),
                                  make(at(2025, 3, 4), "-70", QStringLiteral("Own"), C::savings),
                                  make(at(2025, 3, 5), "-80", QStringLiteral("Employer"), C::salary),
                                  make(at(2025, 2, 5), "-10", QStringLiteral("Shop"), C::groceries)};
    QCOMPARE(Q::spendingSummary(list, at(2025, 3, 1)), QStringLiteral("No expenses found for this month."));
    QCOMPARE(Q::topMerchants(list, at(2025, 3, 1), 5), QStringLiteral("No expenses found for this month."));
    QCOMPARE(Q::monthComparison(list, at(2025, 3, 1)),
             QStringLiteral("March 2025: € 0,00, February 2025: € 10,00. 100% less."));
}

// The summary puts a row without a category under Other, here 20 of 20 euros and so 100%.
// categorySpending matches only a category that the row really has, so asking it for Other finds
// nothing.
void TestSpendingQueryService::uncategorisedCountsAsOtherOnlyInTheSummary()
{
    const QList<Transaction> list{make(at(2025, 3, 2), "-20", QStringLiteral("Somewhere"))};
    QCOMPARE(Q::spendingSummary(list, at(2025, 3, 1)),
             QStringLiteral("Spending for March 2025: Total € 20,00. Other: € 20,00 (100%)"));
    QCOMPARE(Q::categorySpending(list, at(2025, 3, 1), C::other), QStringLiteral("No Other expenses in March 2025."));
}

void TestSpendingQueryService::singleMatchStaysPlural()
{
    const QList<Transaction> list{make(at(2025, 3, 2), "-12.5", QStringLiteral("Delhaize"), C::groceries)};
    // The 31st as reference still finds the row of the 2nd, since the whole calendar month counts.
    // One match is worded "1 transaction".
    QCOMPARE(Q::categorySpending(list, at(2025, 3, 31), C::groceries),
             QStringLiteral("Groceries in March 2025: € 12,50 across 1 transaction."));
}

void TestSpendingQueryService::summaryListsFiveOfAll()
{
    // Seven categories have spending and the five largest are listed, while the total and the
    // shares still cover all seven. Shares are cut, not rounded: 50 / 280 is 17.86% and shows as
    // 17%, 30 / 280 is 10.71% and shows as 10%.
    QList<Transaction> list;
    const QList<C> seven{C::groceries, C::restaurants, C::housing, C::utilities, C::telecom, C::transport, C::car};
    // The amounts run from -70 to -10. The temporary QByteArray lives until the append statement
    // ends, so the pointer stays valid while make reads it.
    for (int i = 0; i < seven.size(); ++i)
        list.append(make(at(2025, 3, 2 + i), QByteArray::number(-(70 - 10 * i)).constData(), QStringLiteral("M"), seven[i]));
    // 70 + 60 + ... + 10 = 280.
    QCOMPARE(Q::spendingSummary(list, at(2025, 3, 1)),
             QStringLiteral("Spending for March 2025: Total € 280,00. Groceries: € 70,00 (25%), Restaurants & Bars: € 60,00 (21%), "
                            "Housing: € 50,00 (17%), Utilities: € 40,00 (14%), Telecom: € 30,00 (10%)"));
}

void TestSpendingQueryService::monthComparison_data()
{
    // A plain literal streamed into a row is stored as a QString, so values for the QByteArray
    // columns have to be wrapped explicitly.
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<QString>("ending");
    QTest::newRow("150 against 200") << QByteArray("-150") << QByteArray("-200") << ". 25% less.";
    // The percentage is cut to a whole number before the wording is chosen: 1 / 200 is 0.5%, which
    // becomes 0 and reads "same as" in either direction.
    QTest::newRow("201 against 200") << QByteArray("-201") << QByteArray("-200") << ". 0% same as.";
    QTest::newRow("199 against 200") << QByteArray("-199") << QByteArray("-200") << ". 0% same as.";
    QTest::newRow("300 against 200") << QByteArray("-300") << QByteArray("-200") << ". 50% more.";
}

void TestSpendingQueryService::monthComparison()
{
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, previous);
    QFETCH(QString, ending);
    const QString text = Q::monthComparison(comparison(current.constData(), previous.constData()), at(2025, 3, 31));
    QVERIFY2(text.startsWith(u"March 2025: € ") && text.contains(u", February 2025: € "), qPrintable(text));
    QVERIFY2(text.endsWith(ending), qPrintable(text));
    // Without any rows the current month still shows its zero, and a sentence about February takes
    // the place of a percentage that would divide by zero.
    QCOMPARE(Q::monthComparison({}, at(2025, 3, 31)), QStringLiteral("March 2025: € 0,00. No data for February 2025."));
}

void TestSpendingQueryService::merchantsAreRawAndCaseSensitive()
{
    Transaction noCounterparty = make(Line{at(2025, 3, 4), dec("-5"), QString(), C::groceries});
    const QList<Transaction> list{make(at(2025, 3, 2), "-30", QStringLiteral("Delhaize"), C::groceries),
                                  make(at(2025, 3, 3), "-20", QStringLiteral("DELHAIZE"), C::groceries), noCounterparty};
    // Names are grouped exactly as booked: ignoring case would merge the first two into one entry
    // of € 50,00. The row with an empty name is listed as Payment.
    QCOMPARE(Q::topMerchants(list, at(2025, 3, 1), 10),
             QStringLiteral("Top merchants for March 2025: Delhaize: € 30,00, DELHAIZE: € 20,00, Payment: € 5,00"));
}

void TestSpendingQueryService::merchantLimits()
{
    const QList<Transaction> list{make(at(2025, 3, 2), "-30", QStringLiteral("A")),
                                  make(at(2025, 3, 3), "-20", QStringLiteral("B"))};
    QCOMPARE(Q::topMerchants(list, at(2025, 3, 1), 1), QStringLiteral("Top merchants for March 2025: A: € 30,00"));
    QCOMPARE(Q::topMerchants(list, at(2025, 3, 1), 0), QStringLiteral("No expenses found for this month."));
}

void TestSpendingQueryService::monthLabelFollowsTheLocale()
{
    QCOMPARE(Q::monthLabel(at(2025, 3, 1)), QStringLiteral("March 2025"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Belgium));
    QCOMPARE(Q::monthLabel(at(2025, 3, 1)), QStringLiteral("mars 2025"));
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Belgium));
    QCOMPARE(Q::monthLabel(at(2025, 3, 1)), QStringLiteral("maart 2025"));
}

void TestSpendingQueryService::topCategoryAnswer()
{
    QList<Transaction> list;
    const QList<C> seven{C::groceries, C::restaurants, C::housing, C::utilities, C::telecom, C::transport, C::car};
    for (int i = 0; i < seven.size(); ++i)
        list.append(make(at(2025, 3, 2 + i), QByteArray::number(-(70 - 10 * i)).constData(), QStringLiteral("M"), seven[i]));
    const ChatMessage message = Q::topCategoryAnswer(list, at(2025, 3, 1));
    QCOMPARE(message.content, QStringLiteral("You spent the most on Groceries: € 70,00, 25% of your spending in March 2025."));
    QVERIFY(message.detail);
    // std::get throws when the variant holds another type. The reference points into message,
    // which therefore has to stay a named local.
    const auto &shares = std::get<InsightDetail::CategoryBreakdown>(message.detail->value).shares;
    QCOMPARE(shares.size(), 5);
    QCOMPARE(shares[0].category, C::groceries);
    QCOMPARE(shares[0].percentage, 25.0);
    QCOMPARE(shares[4].amount, Decimal(30));
    // The detail keeps the fraction that the text cuts off: 30 of 280 is about 10.714%. The
    // tolerance absorbs floating-point rounding.
    QVERIFY(qAbs(shares[4].percentage - 30.0 / 280.0 * 100) < 1e-9);
    QCOMPARE(Q::topCategoryAnswer({}, at(2025, 3, 1)).content, L10n::insight_no_expenses());
}

void TestSpendingQueryService::monthOverMonthAnswers_data()
{
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<QString>("text");
    // The word comes from the amounts and not from the cut percentage: 1 / 250 is 0.4%, shown as
    // 0% but still "more". monthComparison words such a small change as "same as".
    QTest::newRow("up 0.4 %") << QByteArray("-251") << QByteArray("-250")
                              << "You spent 0% more in March 2025 (€ 251,00) than in February 2025 (€ 250,00).";
    QTest::newRow("down 25 %") << QByteArray("-150") << QByteArray("-200")
                               << "You spent 25% less in March 2025 (€ 150,00) than in February 2025 (€ 200,00).";
    QTest::newRow("same") << QByteArray("-200") << QByteArray("-200")
                          << "You spent € 200,00 in March 2025, the same as the month before.";
    QTest::newRow("no previous spending") << QByteArray("-200") << QByteArray("100")
                                          << "You spent € 200,00 in March 2025. There is no spending in the month before to compare with.";
}

void TestSpendingQueryService::monthOverMonthAnswers()
{
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, previous);
    QFETCH(QString, text);
    const ChatMessage message = Q::monthOverMonthAnswer(comparison(current.constData(), previous.constData()), at(2025, 3, 5));
    QCOMPARE(message.content, text);
    QCOMPARE(message.role, ChatMessage::Role::assistant);
    // A leading minus means February has spending. Only then does the answer carry figures; they
    // are positive, so the sign is stripped before parsing.
    if (previous.startsWith('-')) {
        QVERIFY(message.detail);
        const auto &figures = std::get<InsightDetail::MonthFigures>(message.detail->value);
        QCOMPARE(figures.previous, Decimal::parse(QString::fromLatin1(previous.mid(1))).value());
    } else {
        QVERIFY(!message.detail);
    }
}

void TestSpendingQueryService::biggestExpenseFirstOnTies()
{
    const QList<Transaction> list{make(at(2025, 3, 2), "-100", QStringLiteral("First")),
                                  make(at(2025, 3, 3), "-100", QStringLiteral("Second")),
                                  make(at(2025, 3, 4), "-20", QStringLiteral("Third"))};
    const ChatMessage message = Q::biggestExpenseAnswer(list, at(2025, 3, 1));
    QCOMPARE(message.content, QStringLiteral("Your biggest expense was First: € 100,00 in March 2025."));
    QCOMPARE(std::get<InsightDetail::SingleValue>(message.detail->value).label, QStringLiteral("First"));
}

void TestSpendingQueryService::restaurantsWithoutCategory()
{
    // The merchant's name plays no part: Pizza Roma without a category is no restaurant spending,
    // while two rows with the category add up to 30 + 20 = 50.
    const QList<Transaction> list{make(at(2025, 3, 2), "-30", QStringLiteral("Pizza Roma"))};
    QCOMPARE(Q::answer(QuickInsightQuestion::restaurantSpending, list, at(2025, 3, 1)).content,
             QStringLiteral("You spent nothing on Restaurants & Bars in March 2025."));
    const QList<Transaction> booked{make(at(2025, 3, 2), "-30", QStringLiteral("Pizza Roma"), C::restaurants),
                                    make(at(2025, 3, 9), "-20", QStringLiteral("Pizza Roma"), C::restaurants)};
    QCOMPARE(Q::answer(QuickInsightQuestion::restaurantSpending, booked, at(2025, 3, 1)).content,
             QStringLiteral("You spent € 50,00 on Restaurants & Bars in March 2025, over 2 transactions."));
}

void TestSpendingQueryService::subscriptionTotal()
{
    QList<Transaction> list = repeated(QStringLiteral("GYM WEEKLY"), "-10", at(2025, 1, 6), 11, C::sports,
                                       CalendarDates::Component::weekOfYear);
    list += repeated(QStringLiteral("INSURER YEARLY"), "-120", at(2022, 3, 10), 4, C::insurance,
                     CalendarDates::Component::year);
    const ChatMessage message = Q::subscriptionTotalAnswer(list);
    // 10 × 52 / 12 + 120 / 12 = 43,33 + 10.
    QCOMPARE(message.content, QStringLiteral("Your subscriptions cost € 53,33 a month, spread over 2 payments."));
    const auto &merchants = std::get<InsightDetail::TopMerchants>(message.detail->value).merchants;
    QCOMPARE(merchants.size(), 2);
    // The detail lists the amount of one payment and not the monthly share. The yearly 120
    // therefore stands before the weekly 10, although per month they cost 10 and 43,33.
    QCOMPARE(merchants[0].amount, Decimal(120));
    QCOMPARE(merchants[1].amount, Decimal(10));
    QCOMPARE(Q::subscriptionTotalAnswer({}).content, L10n::insight_no_subscriptions());
}

void TestSpendingQueryService::savingsRate_data()
{
    QTest::addColumn<QByteArray>("spending");
    QTest::addColumn<QString>("text");
    // The rate is what is left of an income of 1000, cut to whole percents. 1000 - 999 leaves €
    // 1,00, which is 0.1% and shows as 0%; 1250 exceeds the income by 250, or 25%, and switches to
    // the other sentence.
    QTest::newRow("even") << QByteArray("-1000") << "You saved 0% of your income: € 0,00 in March 2025.";
    QTest::newRow("over") << QByteArray("-1250") << "You spent 25% more than you earned: € 250,00 over your income in March 2025.";
    QTest::newRow("under") << QByteArray("-999") << "You saved 0% of your income: € 1,00 in March 2025.";
}

void TestSpendingQueryService::savingsRate()
{
    QFETCH(QByteArray, spending);
    QFETCH(QString, text);
    const QList<Transaction> list{make(at(2025, 3, 1), "1000", QStringLiteral("Employer"), C::salary),
                                  make(at(2025, 3, 5), spending.constData(), QStringLiteral("Shop"), C::groceries)};
    QCOMPARE(Q::savingsRateAnswer(list, at(2025, 3, 1)).content, text);
    // Without income the rate would divide by zero, so a sentence of its own replaces it.
    QCOMPARE(Q::savingsRateAnswer({}, at(2025, 3, 1)).content,
             QStringLiteral("No income was recorded in March 2025, so there is no savings rate."));
}

void TestSpendingQueryService::dailyAverage_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("reference");
    QTest::addColumn<QString>("text");
    // The running month is divided by the days up to and including today, so on the 1st it is 58 /
    // 1. A past month uses its full length: 29 / 29 in February 2024.
    QTest::newRow("first day of the current month") << at(2025, 3, 1, 9) << at(2025, 3, 1)
                                                    << "You spent € 58,00 a day on average in March 2025, over 1 day.";
    QTest::newRow("leap February") << at(2025, 3, 20) << at(2024, 2, 10)
                                   << "You spent € 1,00 a day on average in February 2024, over 29 days.";
}

void TestSpendingQueryService::dailyAverage()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, reference);
    QFETCH(QString, text);
    // Replaces the moment set in init, since the number of days depends on today.
    Clock::setFixed(now);
    const QList<Transaction> list{make(at(2025, 3, 1, 8), "-58", QStringLiteral("Shop"), C::groceries),
                                  make(at(2024, 2, 3), "-29", QStringLiteral("Shop"), C::groceries)};
    QCOMPARE(Q::dailyAverageAnswer(list, reference).content, text);
}

void TestSpendingQueryService::forecastNeedsData()
{
    QCOMPARE(Q::forecastAnswer({}, at(2025, 3, 10)).content, L10n::insight_not_enough_data());
    QList<Transaction> list;
    // Ten rows of € 10,00 a month, from December 2024 to March 2025. The days stop at the 28th so
    // that each one also exists in February and no date is shifted.
    for (int month = 0; month < 4; ++month) {
        for (int day = 1; day <= 28; day += 3)
            list.append(make(*CalendarDates::adding(at(2024, 12, day), CalendarDates::Component::month, month,
                                                    QTimeZone::systemTimeZone()),
                             "-10", QStringLiteral("Shop"), C::groceries));
    }
    const QString text = Q::forecastAnswer(list, at(2025, 3, 20)).content;
    QVERIFY2(text.startsWith(u"For March 2025 you are projected to spend € "), qPrintable(text));
}

void TestSpendingQueryService::topMerchantsAnswer()
{
    const QList<Transaction> list{make(at(2025, 3, 2), "-30", QStringLiteral("A")),
                                  make(at(2025, 3, 3), "-20", QStringLiteral("B")),
                                  make(at(2025, 3, 4), "-5", QStringLiteral("A"))};
    const ChatMessage message = Q::topMerchantsAnswer(list, at(2025, 3, 1), 5);
    // The rows of A on the 2nd and the 4th are summed to 35, which is why three rows give two
    // merchants.
    QCOMPARE(message.content, QStringLiteral("Your top merchants in March 2025: A: € 35,00, B: € 20,00."));
    QCOMPARE(std::get<InsightDetail::TopMerchants>(message.detail->value).merchants.size(), 2);
    QCOMPARE(Q::topMerchantsAnswer(list, at(2025, 3, 1), 0).content, L10n::insight_no_expenses());
}

void TestSpendingQueryService::answerDispatches()
{
    const QList<Transaction> list{make(at(2025, 3, 2), "-30", QStringLiteral("A"), C::groceries)};
    // Comparing with the direct call shows that the question reaches the right method without
    // repeating its wording here.
    QCOMPARE(Q::answer(QuickInsightQuestion::topSpendingCategory, list, at(2025, 3, 1)).content,
             Q::topCategoryAnswer(list, at(2025, 3, 1)).content);
    QCOMPARE(Q::answer(QuickInsightQuestion::biggestExpense, list, at(2025, 3, 1)).content,
             Q::biggestExpenseAnswer(list, at(2025, 3, 1)).content);
    QCOMPARE(Q::answer(QuickInsightQuestion::dailyAverage, list, at(2025, 3, 1)).content,
             Q::dailyAverageAnswer(list, at(2025, 3, 1)).content);
    QCOMPARE(Q::answer(QuickInsightQuestion::forecastEndOfMonth, list, at(2025, 3, 1)).content,
             Q::forecastAnswer(list, at(2025, 3, 1)).content);
    QCOMPARE(Q::answer(QuickInsightQuestion::savingsRate, list, at(2025, 3, 1)).content,
             Q::savingsRateAnswer(list, at(2025, 3, 1)).content);
    QCOMPARE(Q::answer(QuickInsightQuestion::subscriptionTotal, list, at(2025, 3, 1)).content,
             L10n::insight_no_subscriptions());
}

// Starts a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSpendingQueryService)
#include "tst_SpendingQueryService.moc"
