/*
 * Checks how uncategorised expenses are grouped by counterparty into suggested custom categories.
 * Payments come from expense(), dated back from one fixed moment, and run() hands that same moment
 * to the service, so recency and score do not depend on the day the test runs. Groups form on the
 * cleaned full name or else on its first word; small totals and names already in use drop out, and
 * the rest are ranked by score and cut at three.
 */
#include "categorization/CategorySuggestionService.h"

#include <QTest>

namespace {

const QDateTime reference(QDate(2025, 6, 30), QTime(12, 0));

// A negative amount is spending. Without a category the payment is a candidate for grouping, and
// the default of one day ago makes it recent.
Transaction expense(const QString &amount, const QString &counterparty, int daysAgo = 1,
                    std::optional<TransactionCategory> category = std::nullopt)
{
    const QDateTime when = reference.addDays(-daysAgo);
    // A new id per call keeps payments that are otherwise alike apart, which the counts and id
    // sets below rely on.
    return Transaction(QUuid::createUuid(), when, u"betaling"_qs, Decimal::parse(amount).value(), u"EUR"_qs,
                       counterparty, std::nullopt, category, std::nullopt, std::nullopt, false, BankSource::unknown,
                       when);
}

CategorySuggestionResult run(const QList<Transaction> &transactions, const QList<CustomCategory> &custom = {})
{
    return CategorySuggestionService().generateSuggestions(transactions, custom, reference);
}

} // namespace

class TestCategorySuggestionService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tooFewCandidates();
    void largeGroup();
    void firstWordGroupAndNameFilter();
    void amountThresholdAndScoreOrder();
    void scoreExample();
    void examples();
    void styleRowOrder();
};

void TestCategorySuggestionService::tooFewCandidates()
{
    // Two of the five count: income, a zero amount and a payment already filed under groceries are
    // no candidates, and two are too few.
    const auto result = run({expense(u"-10"_qs, u"a shop"_qs), expense(u"-10"_qs, u"a shop"_qs),
                             expense(u"10"_qs, u"a shop"_qs), expense(u"0"_qs, u"a shop"_qs),
                             expense(u"-10"_qs, u"a shop"_qs, 1, TransactionCategory::groceries)});
    QVERIFY(!result.hasEnoughData);
    QVERIFY(result.suggestions.isEmpty());

    // A payment filed under other still counts as a candidate, which makes three and enough data.
    // The names share only their last word, so no group forms.
    const auto spread = run({expense(u"-10"_qs, u"alpha x"_qs), expense(u"-10"_qs, u"beta x"_qs),
                             expense(u"-10"_qs, u"gamma x"_qs, 1, TransactionCategory::other)});
    QVERIFY(spread.hasEnoughData);
    QVERIFY(spread.suggestions.isEmpty());
}

void TestCategorySuggestionService::largeGroup()
{
    // Letter case and the leading payment word Bancontact are dropped, so three spellings fall
    // into one group.
    const QList<Transaction> t = {expense(u"-10.00"_qs, u"Bakkerij Janssens"_qs),
                                  expense(u"-10.00"_qs, u"BAKKERIJ JANSSENS"_qs),
                                  expense(u"-10.00"_qs, u"Bancontact Bakkerij Janssens"_qs)};
    const auto result = run(t);
    QCOMPARE(result.suggestions.size(), 1);
    const CategorySuggestion &s = result.suggestions.first();
    QCOMPARE(s.matchingPattern, u"bakkerij janssens"_qs);
    // The pattern keeps the whole cleaned name, while the proposed name is just its first word,
    // capitalised.
    QCOMPARE(s.suggestedName, u"Bakkerij"_qs);
    QCOMPARE(s.suggestedIconName, u"fork.knife"_qs);
    QCOMPARE(s.suggestedColorHex, u"#FF9800"_qs);
    // The total is given as a positive amount although the payments are negative.
    QCOMPARE(s.totalAmount, Decimal::parse(u"30").value());
    QCOMPARE(s.transactionCount, 3);
    QCOMPARE(s.transactionIds, (QSet<QUuid>{t[0].id(), t[1].id(), t[2].id()}));
}

void TestCategorySuggestionService::firstWordGroupAndNameFilter()
{
    // No full name occurs three times, but the first word kapsalon does (2 + 1). The word ab also
    // occurs three times, for the same total of 60, yet its two letters are too short to form a
    // group.
    const QList<Transaction> t = {expense(u"-20"_qs, u"Kapsalon Noord"_qs), expense(u"-20"_qs, u"Kapsalon Noord"_qs),
                                  expense(u"-20"_qs, u"Kapsalon Zuid"_qs), expense(u"-20"_qs, u"ab shop"_qs),
                                  expense(u"-20"_qs, u"ab markt"_qs), expense(u"-20"_qs, u"ab winkel"_qs)};
    const auto result = run(t);
    QCOMPARE(result.suggestions.size(), 1);
    QCOMPARE(result.suggestions.first().matchingPattern, u"kapsalon"_qs);
    QCOMPARE(result.suggestions.first().suggestedName, u"Kapsalon"_qs);
    QCOMPARE(result.suggestions.first().suggestedIconName, u"scissors"_qs);
    QCOMPARE(result.suggestions.first().suggestedColorHex, u"#9C27B0"_qs);

    // An existing category blocks a suggestion of the same name, whatever the letter case.
    CustomCategory existing;
    existing.name = u"KAPSALON"_qs;
    QVERIFY(run(t, {existing}).suggestions.isEmpty());
}

void TestCategorySuggestionService::amountThresholdAndScoreOrder()
{
    QList<Transaction> t;
    // Without the minimum total this group would show up in the result: its payments are recent,
    // so it would score 9 + 1.499 + 15 = 25.499 and beat many shop at 14.
    for (int i = 0; i < 3; ++i)
        t << expense(i == 0 ? u"-4.99"_qs : u"-5"_qs, u"small shop"_qs);  // 14.99: dropped
    for (int i = 0; i < 3; ++i)
        t << expense(u"-5"_qs, u"exact shop"_qs, 200);  // 15.00 stays, score 10.5
    // The score is 3 per payment, a tenth of the total and 5 per recent payment: here 9 + 30 + 0,
    // since 200 days ago is not recent.
    for (int i = 0; i < 3; ++i)
        t << expense(u"-100"_qs, u"big shop"_qs, 200);  // score 39
    for (int i = 0; i < 4; ++i)
        t << expense(u"-5"_qs, u"many shop"_qs, 200);  // score 14
    for (int i = 0; i < 3; ++i)
        t << expense(u"-5"_qs, u"recent shop"_qs);  // score 25.5
    const auto result = run(t);
    // Four groups reach the minimum total, but the list holds three, so exact shop with the lowest
    // score falls off.
    QCOMPARE(result.suggestions.size(), 3);
    QCOMPARE(result.suggestions.at(0).matchingPattern, u"big shop"_qs);
    QCOMPARE(result.suggestions.at(1).matchingPattern, u"recent shop"_qs);
    QCOMPARE(result.suggestions.at(2).matchingPattern, u"many shop"_qs);

    // The same total of 15.00 on its own is suggested, so its absence above comes from its rank
    // and not from the minimum.
    QList<Transaction> edge;
    for (int i = 0; i < 3; ++i)
        edge << expense(u"-5"_qs, u"exact shop"_qs);
    QCOMPARE(run(edge).suggestions.size(), 1);
}

void TestCategorySuggestionService::scoreExample()
{
    // Four payments totalling 120, two of them recent, score 4*3 + 12 + 2*5 = 34; three
    // recent payments totalling 60 score 9 + 6 + 15 = 30 and come second.
    const QList<Transaction> t = {expense(u"-30"_qs, u"garage a"_qs, 10), expense(u"-30"_qs, u"garage a"_qs, 89),
                                  expense(u"-30"_qs, u"garage a"_qs, 91), expense(u"-30"_qs, u"garage a"_qs, 300),
                                  expense(u"-20"_qs, u"winkel b"_qs, 1), expense(u"-20"_qs, u"winkel b"_qs, 2),
                                  expense(u"-20"_qs, u"winkel b"_qs, 3)};
    // The payment 89 days back must count as recent for this order to hold: without it garage a
    // would score 12 + 12 + 5 = 29 and fall behind winkel b.
    const auto result = run(t);
    QCOMPARE(result.suggestions.size(), 2);
    QCOMPARE(result.suggestions.at(0).matchingPattern, u"garage a"_qs);
    QCOMPARE(result.suggestions.at(1).matchingPattern, u"winkel b"_qs);
}

void TestCategorySuggestionService::examples()
{
    const auto result = run({expense(u"-5"_qs, u"Kapsalon Noord"_qs), expense(u"-5"_qs, u"KAPSALON NOORD"_qs),
                             expense(u"-5"_qs, u"Bancontact Kapsalon Noord"_qs),
                             expense(u"-5"_qs, u"Maestro Kapsalon Noord"_qs),
                             expense(u"-5"_qs, u"Retrait Kapsalon Noord"_qs)});
    QCOMPARE(result.suggestions.size(), 1);
    // Examples keep the counterparty as written, in order of appearance. The second one repeats
    // the first but for letter case and is skipped, and the list stops at three, so the Retrait
    // line is counted but not shown.
    QCOMPARE(result.suggestions.first().examples,
             (QStringList{u"Kapsalon Noord"_qs, u"Bancontact Kapsalon Noord"_qs, u"Maestro Kapsalon Noord"_qs}));
    QCOMPARE(result.suggestions.first().transactionCount, 5);
}

void TestCategorySuggestionService::styleRowOrder()
{
    QCOMPARE(CategorySuggestionService::iconAndColor(u"club pizza"_qs).first, u"fork.knife"_qs);
    // Text that fits no style gets the neutral tag and grey.
    QCOMPARE(CategorySuggestionService::iconAndColor(u"zzz"_qs), (QPair<QString, QString>{u"tag.fill"_qs, u"#9E9E9E"_qs}));
    // Blank text has no first word to capitalise and comes back unchanged.
    QCOMPARE(CategorySuggestionService::displayName(u"  "_qs), u"  "_qs);
}

QTEST_GUILESS_MAIN(TestCategorySuggestionService)
#include "tst_CategorySuggestionService.moc"
