/*
 * Checks the personalised tips one type at a time, then the order and the limit of three when
 * several apply. Helpers build spending and income lines, the tips() member adds one old line and
 * calls the service with a fixed reference of 20 June 2025, and find() picks out the tip under
 * test. Tests that vary the history or the reference date call the service directly. Amounts are
 * chosen to sit on or right beside a threshold, so changing a number in a row can change what it
 * proves.
 */
#include "AnalysisTesting.h"

#include "guidance/PersonalizedTipsService.h"

#include <QHashSeed>
#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;
using Limits = QHash<TransactionCategory, Decimal>;

namespace {

// Passed to each service call, so that the month borders are taken in one zone throughout the
// file.
QTimeZone zone() { return QTimeZone::systemTimeZone(); }

// Distinct names keep the recurring series apart. The loops index this list with up to five
// entries, so a row asking for more needs more names here.
const QStringList kServices = {QStringLiteral("Netflix"), QStringLiteral("Spotify"), QStringLiteral("Disney Plus"),
                               QStringLiteral("Deezer"), QStringLiteral("Youtube Premium")};

// Amounts are given as positive numbers and negated here. Passing std::nullopt as the category
// makes an uncategorised line, which some tests use to raise total spending without touching a
// category.
Transaction spend(const QDateTime &date, const QString &amount, std::optional<C> category = C::groceries,
                  const QString &counterparty = QStringLiteral("Shop"))
{
    return make(Line{date, -dec(amount.toLatin1()), counterparty, category});
}

Transaction income(const QDateTime &date, const QString &amount)
{
    return make(Line{date, dec(amount.toLatin1()), QStringLiteral("Employer"), C::salary});
}

// Returns a copy of the first tip of the type, or std::nullopt. Other tips in the result are
// ignored, so a test need not keep its data from triggering them.
std::optional<PersonalizedTip> find(const PersonalizedTipsResult &result, TipType type)
{
    for (const PersonalizedTip &t : result.tips) {
        if (t.type == type)
            return t;
    }
    return std::nullopt;
}

// Keeps the order of the result, so comparing with a list checks order and completeness at once.
QList<TipType> types(const PersonalizedTipsResult &result)
{
    QList<TipType> list;
    for (const PersonalizedTip &t : result.tips)
        list.append(t.type);
    return list;
}

} // namespace

class TestPersonalizedTipsService : public QObject
{
    Q_OBJECT

    const QDateTime m_reference = at(2025, 6, 20);
    // An old line, so that there is history.
    const Transaction m_old = income(at(2024, 1, 1), QStringLiteral("1"));

    // The old line goes last, which leaves the order of the test's own lines unchanged. It is an
    // income of 1 from January 2024, so it adds nothing to spending or to the month of the
    // reference.
    PersonalizedTipsResult tips(const QList<Transaction> &list, const Limits &limits = {}) const
    {
        return PersonalizedTipsService::tips(list + QList<Transaction>{m_old}, limits, m_reference, zone());
    }

private Q_SLOTS:
    // History is measured back from the reference by calendar month: 20 June needs a line of 20
    // May or earlier, at the same time of day.
    void enoughData_data()
    {
        QTest::addColumn<QDateTime>("oldest");
        QTest::addColumn<bool>("enough");
        QTest::newRow("exactly a month before") << at(2025, 5, 20) << true;
        QTest::newRow("a minute less") << at(2025, 5, 20, 12, 1) << false;
    }
    void enoughData()
    {
        QFETCH(QDateTime, oldest);
        QFETCH(bool, enough);
        const QList<Transaction> list = {spend(oldest, QStringLiteral("5")), spend(m_reference, QStringLiteral("5"))};
        // Bypasses the tips() helper, whose old line would make the history long enough in both
        // rows.
        const PersonalizedTipsResult result = PersonalizedTipsService::tips(list, Limits{}, m_reference, zone());
        QCOMPARE(result.hasEnoughData, enough);
        if (!enough)
            QVERIFY(result.tips.isEmpty());
    }

    // A tip appears from 1.2 times the average on, and the percentage is the excess: 150 against
    // 100 gives 50. The value -1 marks rows without a tip.
    void categoryOverspend_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("percentage");  // -1: no tip
        QTest::newRow("150 against 100") << "150" << 50;
        QTest::newRow("120: ratio exactly 1.2") << "120" << 20;
        QTest::newRow("119") << "119" << -1;
        // In binary floating point 0.29 × 100 falls just below 29, so truncating it would give 28.
        QTest::newRow("129 against 100: 29 exactly") << "129" << 29;
    }
    void categoryOverspend()
    {
        QFETCH(QString, current);
        QFETCH(int, percentage);
        // 100 in April only (May without restaurants): averaged over that one month.
        const QList<Transaction> list = {spend(at(2025, 4, 10), QStringLiteral("100"), C::restaurants),
                                         spend(at(2025, 5, 10), QStringLiteral("5"), C::health),
                                         spend(m_reference, current, C::restaurants)};
        // Dividing by both earlier months would make the average 50, and the row with 119 would
        // then wrongly produce a tip.
        const std::optional<PersonalizedTip> t = find(tips(list), TipType::categoryOverspend);
        QCOMPARE(t.has_value(), percentage >= 0);
        if (t) {
            QCOMPARE(t->percentage, percentage);
            QCOMPARE(t->category, C::restaurants);
            QCOMPARE(t->amount, dec(current.toLatin1()));
        }
    }

    // Spending of 120 lies exactly on the 1.2 boundary, so an average even slightly above 100
    // would lose the tip.
    void overspendAgainstAThreeMonthAverage()
    {
        // 90, 100, 110: average 100 exactly though 300 / 3 is not a short decimal fraction.
        const QList<Transaction> list = {spend(at(2025, 3, 10), QStringLiteral("90"), C::shopping),
                                         spend(at(2025, 4, 10), QStringLiteral("100"), C::shopping),
                                         spend(at(2025, 5, 10), QStringLiteral("110"), C::shopping),
                                         spend(m_reference, QStringLiteral("120"), C::shopping),
                                         // Never spent before: no average, no tip.
                                         spend(m_reference, QStringLiteral("900"), C::travel)};
        const std::optional<PersonalizedTip> t = find(tips(list), TipType::categoryOverspend);
        QCOMPARE(t->category, C::shopping);
        QCOMPARE(t->percentage, 20);
    }

    // Both conditions must hold: at least five subscriptions and at least 80 a month together.
    // Four at 100 fail on the count, five at 15.998 make 79.99 and fail on the total.
    void subscriptions_data()
    {
        QTest::addColumn<int>("monthly");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("yearly");
        QTest::addColumn<QString>("total");  // empty: no tip
        QTest::newRow("four, however dear") << 4 << "100" << false << "";
        QTest::newRow("five at 79.99") << 5 << "15.998" << false << "";
        QTest::newRow("five at 80") << 5 << "16" << false << "80";
        // The yearly 120 counts as 10 a month: 4 × 17.50 + 120 / 12 = 80. It also counts as the
        // fifth subscription, although its category is entertainment.
        QTest::newRow("four and a yearly 120") << 4 << "17.50" << true << "80";
    }
    void subscriptions()
    {
        QFETCH(int, monthly);
        QFETCH(QString, amount);
        QFETCH(bool, yearly);
        QFETCH(QString, total);
        QList<Transaction> list;
        // The series start on 5 to 9 January and run for six months, so the last payments fall on
        // 5 to 9 June, shortly before the reference.
        for (int i = 0; i < monthly; ++i) {
            list += repeated(kServices[i], ("-" + amount).toLatin1().constData(),
                             at(2025, 1, 5 + i), 6, C::subscriptions);
        }
        // Four yearly payments from June 2022 end on 10 June 2025, so this series is also still
        // running at the reference.
        if (yearly)
            list += repeated(QStringLiteral("Yearly Box"), "-120", at(2022, 6, 10), 4, C::entertainment,
                             CalendarDates::Component::year);
        const std::optional<PersonalizedTip> t = find(tips(list), TipType::subscriptionReminder);
        QCOMPARE(t.has_value(), !total.isEmpty());
        if (t) {
            QCOMPARE(t->amount, dec(total.toLatin1()));
            QCOMPARE(t->count, yearly ? monthly + 1 : monthly);
        }
    }

    // Ten purchases below 15 in the month make a tip, either at one merchant or, as the kiosks
    // show, across merchants within a category such as shopping.
    void smallPurchases_data()
    {
        QTest::addColumn<QList<Transaction>>("purchases");
        QTest::addColumn<int>("count");  // 0: none
        QTest::addColumn<QString>("amount");
        QList<Transaction> coffee;
        for (int i = 0; i < 10; ++i)
            coffee.append(spend(at(2025, 6, 1 + i), QStringLiteral("3.50"), C::restaurants, QStringLiteral("Koffiebar")));
        QTest::newRow("ten coffees") << coffee << 10 << "35";
        // Nine small coffees and one of exactly 15: the limit is exclusive, so the group stays one
        // short of ten.
        QList<Transaction> notSmall = coffee.mid(0, 9);
        notSmall.append(spend(at(2025, 6, 12), QStringLiteral("15"), C::restaurants, QStringLiteral("Koffiebar")));
        QTest::newRow("one of exactly 15") << notSmall << 0 << "";
        // No shop reaches ten on its own, and groceries do not get the grouping by category that
        // shopping gets in the next row.
        QList<Transaction> groceries;
        for (int i = 0; i < 10; ++i)
            groceries.append(spend(at(2025, 6, 1 + i), QStringLiteral("5"), C::groceries, QStringLiteral("Shop %1").arg(i)));
        QTest::newRow("groceries at ten shops") << groceries << 0 << "";
        QList<Transaction> snacks;
        for (int i = 0; i < 11; ++i)
            snacks.append(spend(at(2025, 6, 1 + i), QStringLiteral("2"), C::shopping, QStringLiteral("Kiosk %1").arg(i)));
        QTest::newRow("shopping at eleven kiosks") << snacks << 11 << "22";
    }
    void smallPurchases()
    {
        QFETCH(QList<Transaction>, purchases);
        QFETCH(int, count);
        QFETCH(QString, amount);
        const std::optional<PersonalizedTip> t = find(tips(purchases), TipType::frequentSmallPurchases);
        QCOMPARE(t.has_value(), count > 0);
        if (t) {
            QCOMPARE(t->count, count);
            QCOMPARE(t->amount, dec(amount.toLatin1()));
        }
    }

    // A group at one merchant goes before a group by category: the restaurant lines add up to 22,
    // yet the expected count is 12. Between the two merchants with 12 the key decides and the
    // amount does not, since 24 at the other one would be more than 12.
    void smallPurchasesPickTheLargestGroupWhateverTheSeed()
    {
        QList<Transaction> list;
        for (int i = 0; i < 10; ++i)
            list.append(spend(at(2025, 6, 1 + i), QStringLiteral("3"), C::restaurants, QStringLiteral("Bakkerij")));
        for (int i = 0; i < 12; ++i)
            list.append(spend(at(2025, 6, 1 + i), QStringLiteral("2"), C::restaurants, QStringLiteral("Frituur")));
        for (int i = 0; i < 12; ++i)
            list.append(spend(at(2025, 6, 1 + i), QStringLiteral("1"), C::shopping, QStringLiteral("Automaat")));
        // QHash iterates in an order that depends on the seed, so a tie settled by iteration order
        // could pass under one seed and fail under another. Ending on the random seed keeps the
        // fixed one from leaking into later tests.
        for (bool deterministic : {true, false}) {
            if (deterministic)
                QHashSeed::setDeterministicGlobalSeed();
            else
                QHashSeed::resetRandomGlobalSeed();
            // The seed affects hashes created after it is set, so the service has to run inside
            // the loop.
            const std::optional<PersonalizedTip> t = find(tips(list), TipType::frequentSmallPurchases);
            // Twelve at two merchants: the first key ("automaat") wins.
            QCOMPARE(t->count, 12);
            QCOMPARE(t->amount, Decimal(12));
            QCOMPARE(t->category, C::shopping);
        }
    }

    // The amount is a yearly figure: 10 % of 300 is 30 a month, or 360 over twelve months. By the
    // same sum 50 would give only 60, and no tip is expected.
    void savingsOpportunity_data()
    {
        QTest::addColumn<QString>("restaurants");
        QTest::addColumn<QString>("amount");  // empty: none
        QTest::newRow("300 on restaurants") << "300" << "360";
        QTest::newRow("50 on restaurants") << "50" << "";
    }
    void savingsOpportunity()
    {
        QFETCH(QString, restaurants);
        QFETCH(QString, amount);
        // The uncategorised line fills spending up to 1800 in both rows, so the savings rate stays
        // at 10 % and only the restaurants' part changes.
        const QList<Transaction> list = {income(m_reference, QStringLiteral("2000")),
                                         spend(m_reference, restaurants, C::restaurants),
                                         spend(m_reference, QString::number(1800 - restaurants.toInt()), std::nullopt)};
        const std::optional<PersonalizedTip> t = find(tips(list), TipType::savingsOpportunity);
        QCOMPARE(t.has_value(), !amount.isEmpty());
        if (t) {
            QCOMPARE(t->amount, dec(amount.toLatin1()));
            QCOMPARE(t->percentage, 10);
        }
    }

    // Room is the limit less this month's spending, and the percentage is its share of the limit:
    // 200 - 110 = 90, which is 45 %. A room of 40 out of 100 is not enough for a tip.
    void budgetRoom_data()
    {
        QTest::addColumn<Limits>("limits");
        QTest::addColumn<QList<int>>("spent");  // groceries, shopping
        QTest::addColumn<int>("category");      // -1: none
        QTest::addColumn<QString>("room");
        QTest::addColumn<int>("percentage");
        QTest::newRow("200 with 110 spent") << Limits{{C::groceries, Decimal(200)}} << QList<int>{110, 0}
                                            << int(C::groceries) << "90" << 45;
        QTest::newRow("100 with 40 spent") << Limits{{C::shopping, Decimal(100)}} << QList<int>{0, 40}
                                           << int(C::shopping) << "60" << 60;
        QTest::newRow("100 with 60 spent") << Limits{{C::shopping, Decimal(100)}} << QList<int>{0, 60} << -1 << ""
                                           << 0;
        // The amounts are compared, not the shares: 90 wins over 60 although it is 45 % of its
        // limit against 60 %.
        QTest::newRow("both: the larger room")
            << Limits{{C::groceries, Decimal(200)}, {C::shopping, Decimal(100)}} << QList<int>{110, 40}
            << int(C::groceries) << "90" << 45;
        // Shopping is listed first on purpose. Limits is a QHash without a stable order, so the
        // tie must be settled by the order of the enum.
        QTest::newRow("equal rooms: declaration order")
            << Limits{{C::shopping, Decimal(100)}, {C::groceries, Decimal(100)}} << QList<int>{0, 0}
            << int(C::groceries) << "100" << 100;
    }
    void budgetRoom()
    {
        QFETCH(Limits, limits);
        QFETCH(QList<int>, spent);
        QFETCH(int, category);
        QFETCH(QString, room);
        QFETCH(int, percentage);
        QList<Transaction> list;
        // Zero means no transaction at all, so the category has a limit but no line this month.
        if (spent[0] > 0)
            list.append(spend(m_reference, QString::number(spent[0]), C::groceries));
        if (spent[1] > 0)
            list.append(spend(m_reference, QString::number(spent[1]), C::shopping));
        const std::optional<PersonalizedTip> t = find(tips(list, limits), TipType::unusedBudgetRoom);
        QCOMPARE(t.has_value(), category >= 0);
        if (t) {
            // Compared as int because the column also has to hold -1, which is not a category.
            QCOMPARE(int(*t->category), category);
            QCOMPARE(t->amount, dec(room.toLatin1()));
            QCOMPARE(t->percentage, percentage);
        }
    }

    // The rows sit on the borders of the season: the first minute of November, the last of
    // December and the last of October.
    void seasonal_data()
    {
        QTest::addColumn<QDateTime>("reference");
        QTest::addColumn<bool>("tip");
        QTest::newRow("November") << at(2025, 11, 1, 0, 0) << true;
        QTest::newRow("December") << at(2025, 12, 31, 23, 59) << true;
        QTest::newRow("October") << at(2025, 10, 31, 23, 59) << false;
    }
    void seasonal()
    {
        QFETCH(QDateTime, reference);
        QFETCH(bool, tip);
        // The old income is the only line, which leaves no spending, subscriptions or limits to
        // cause another tip. The full list of types can therefore be compared.
        const PersonalizedTipsResult result = PersonalizedTipsService::tips({m_old}, Limits{}, reference, zone());
        QCOMPARE(types(result), tip ? QList<TipType>{TipType::seasonalWarning} : QList<TipType>{});
        if (tip)
            QCOMPARE(result.tips.first().percentage, 30);
    }

    // December 2025 is set up so that each of the six types has grounds to appear; the result must
    // keep the first three in their fixed order. Travel, for instance, goes from 100 in November
    // to 200, twice its average.
    void allSixKeepTheFirstThree()
    {
        QList<Transaction> list = {spend(at(2025, 11, 5), QStringLiteral("100"), C::travel),
                                   spend(at(2025, 12, 5), QStringLiteral("200"), C::travel),
                                   income(at(2025, 12, 1), QStringLiteral("2000"))};
        // Five series at 20 total 100 a month, above the 80 needed, and their sixth payments fall
        // on 3 to 7 December.
        for (int i = 0; i < 5; ++i)
            list += repeated(kServices[i], "-20", at(2025, 7, 3 + i), 6,
                             C::subscriptions);
        for (int i = 0; i < 10; ++i)
            list.append(spend(at(2025, 12, 1 + i), QStringLiteral("4"), C::restaurants, QStringLiteral("Koffiebar")));
        // Brings December's spending to 200 + 100 + 40 + 1500 = 1840 of the 2000 earned, a savings
        // rate of 8 %.
        list.append(spend(at(2025, 12, 2), QStringLiteral("1500"), std::nullopt));
        const PersonalizedTipsResult result = PersonalizedTipsService::tips(
            list + QList<Transaction>{m_old}, Limits{{C::groceries, Decimal(500)}}, at(2025, 12, 20), zone());
        // The extra parentheses are required: the preprocessor would otherwise split the braced
        // list at its commas into further macro arguments.
        QCOMPARE(types(result), (QList<TipType>{TipType::categoryOverspend, TipType::subscriptionReminder,
                                                TipType::frequentSmallPurchases}));
    }

    // The key ignores surrounding spaces and case, so both spellings fall into one group. Within
    // it the first transaction must be the first of the input.
    void merchantGroupsKeepInputOrder()
    {
        const QList<Transaction> list = {spend(m_reference, QStringLiteral("1"), C::groceries, QStringLiteral(" Colruyt ")),
                                         spend(m_reference, QStringLiteral("2"), C::groceries, QStringLiteral("COLRUYT"))};
        const QHash<QString, QList<Transaction>> groups = PersonalizedTipsService::transactionsByMerchant(list);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.begin()->size(), 2);
        QCOMPARE(groups.begin()->first().id(), list.first().id());
    }
};

// Runs the slots without a GUI application; the .moc include stays below the class because the
// generated code needs its definition.
QTEST_GUILESS_MAIN(TestPersonalizedTipsService)
#include "tst_PersonalizedTipsService.moc"
