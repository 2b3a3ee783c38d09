/*
 * Table-driven Qt Test checks of the monthly pay-yourself-first suggestion: when one is made, how
 * large it is, how much of it is already saved, which income it names and which goal it points to.
 * The free helpers build transactions and goals, suggest() passes them to the service with a fixed
 * reference of 15 July 2025, and the slots compare the optional that comes back. Qt Test runs a
 * _data slot before the slot of the same name, then repeats that slot once per row.
 */
#include "AnalysisTesting.h"

#include "guidance/PayYourselfFirstService.h"

#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;

namespace {

// The service and the expected month start in amounts() use this same zone, so both agree on where
// July begins whatever machine runs the tests.
QTimeZone zone() { return QTimeZone::systemTimeZone(); }

// The category is optional so that a row can pass std::nullopt for an uncategorised line; leaving
// the argument out gives salary instead.
Transaction income(const QDateTime &date, const QString &amount, std::optional<C> category = C::salary,
                   const QString &counterparty = QStringLiteral("Employer"))
{
    return make(Line{date, dec(amount.toLatin1()), counterparty, category});
}

// Takes a positive amount and negates it here, so the tables list spending without a sign.
Transaction spend(const QDateTime &date, const QString &amount)
{
    return make(Line{date, -dec(amount.toLatin1()), QStringLiteral("Shop"), C::groceries});
}

// The amount stays positive and the last field gets a fresh id on each call, so two deposits never
// share one.
Transaction deposit(const QDateTime &date, const QString &amount)
{
    return make(Line{date, dec(amount.toLatin1()), QStringLiteral("Goal"), C::savings, std::nullopt, false,
                     QUuid::createUuid()});
}

// The defaults describe an open goal without a deadline. Progress follows from current over
// target: "100" and "30" give 0.3.
SavingsGoal goal(const QString &name, const char *target, const char *current,
                 std::optional<QDateTime> deadline = std::nullopt, bool completed = false, bool archived = false)
{
    const QDateTime made = at(2024, 1, 1);
    return SavingsGoal(QUuid::createUuid(), name, dec(target), dec(current), QStringLiteral("EUR"), deadline,
                       completed, archived, made, made, std::nullopt, QStringLiteral("star"),
                       QStringLiteral("#3366FF"), std::nullopt, false, std::nullopt);
}

} // namespace

class TestPayYourselfFirstService : public QObject
{
    Q_OBJECT

    const QDateTime m_reference = at(2025, 7, 15);

    std::optional<PayYourselfFirstSuggestion> suggest(const QList<Transaction> &list,
                                                      const QList<SavingsGoal> &goals = {}) const
    {
        return PayYourselfFirstService::suggestion(list, goals, m_reference, zone());
    }

private Q_SLOTS:
    // The suggested percentage rises in steps with the savings rate: 5 % at -50 and 4, 10 % at 5,
    // 10, 12 and 15, and 15 % at 20 and 30. The amount is then rounded to a multiple of five: 10 %
    // of 2345.67 is 234.567, which becomes 235.
    void amounts_data()
    {
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("spending");
        QTest::addColumn<int>("percentage");  // 0: no suggestion
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("rate");
        QTest::newRow("rate 4") << "1000" << "960" << 5 << "50" << 4;
        QTest::newRow("rate 10") << "1000" << "900" << 10 << "100" << 10;
        QTest::newRow("rate 30") << "1000" << "700" << 15 << "150" << 30;
        QTest::newRow("rate exactly 20") << "1000" << "800" << 15 << "150" << 20;
        QTest::newRow("rate exactly 5") << "1000" << "950" << 10 << "100" << 5;
        QTest::newRow("rate -50") << "1000" << "1500" << 5 << "50" << -50;
        QTest::newRow("2345.67 at 12") << "2345.67" << "2064.19" << 10 << "235" << 12;
        // 10 % of 225 is 22.5. Rounding halves to even would give four fives, or 20, instead of
        // the expected 25.
        QTest::newRow("225: 4.5 fives round up") << "225" << "198" << 10 << "25" << 12;
        QTest::newRow("240") << "240" << "211.20" << 10 << "25" << 12;
        // The rate is still 12 here and is checked through savingsRate(); only the suggestion is
        // missing.
        QTest::newRow("200: 20 is too little") << "200" << "176" << 0 << "" << 12;
        // A rate of 14.5 % must round to 15, not 14 through floating point (0.145 × 100).
        QTest::newRow("1000 at 14.5") << "1000" << "855" << 10 << "100" << 15;
        QTest::newRow("no income") << "0" << "100" << 0 << "" << 0;
    }
    void amounts()
    {
        QFETCH(QString, income);
        QFETCH(QString, spending);
        QFETCH(int, percentage);
        QFETCH(QString, amount);
        QFETCH(int, rate);
        QList<Transaction> list = {spend(m_reference, spending)};
        // The row without income leaves the line out instead of adding one of zero. The :: is
        // needed because QFETCH declares a local QString named income that hides the helper.
        if (income != u"0")
            list.append(::income(m_reference, income));
        // Calling savingsRate() directly covers the rate in rows without a suggestion too. Zero
        // income must give std::nullopt, since a share of nothing is not a rate of 0.
        QCOMPARE(PayYourselfFirstService::savingsRate(dec(income.toLatin1()), dec(spending.toLatin1())),
                 income == u"0" ? std::nullopt : std::optional<int>(rate));
        const std::optional<PayYourselfFirstSuggestion> s = suggest(list);
        QCOMPARE(s.has_value(), percentage > 0);
        if (s) {
            QCOMPARE(s->suggestedPercentage(), percentage);
            QCOMPARE(s->suggestedAmount(), dec(amount.toLatin1()));
            QCOMPARE(s->currentSavingsRate(), rate);
            QCOMPARE(s->totalMonthlyIncome(), dec(income.toLatin1()));
            QCOMPARE(s->currentMonth(), CalendarDates::startOfDay(QDate(2025, 7, 1), zone()));
        }
    }

    // The line under test is the only transaction, and without income there is no suggestion, so
    // has_value() alone tells whether the line was counted.
    void whatCountsAsIncome_data()
    {
        QTest::addColumn<Transaction>("line");
        QTest::addColumn<bool>("counts");
        QTest::newRow("transfer") << income(m_reference, QStringLiteral("1000"), C::transfers) << false;
        QTest::newRow("savings") << income(m_reference, QStringLiteral("1000"), C::savings) << false;
        QTest::newRow("goal-linked") << deposit(m_reference, QStringLiteral("1000")) << false;
        QTest::newRow("uncategorised") << income(m_reference, QStringLiteral("1000"), std::nullopt) << true;
        // The last minute of June, just outside the month of the reference.
        QTest::newRow("previous month") << income(at(2025, 6, 30, 23, 59), QStringLiteral("1000")) << false;
        // The same day and month a year earlier, which a comparison of month numbers alone would
        // let through.
        QTest::newRow("a year before") << income(at(2024, 7, 15), QStringLiteral("1000")) << false;
    }
    void whatCountsAsIncome()
    {
        QFETCH(Transaction, line);
        QFETCH(bool, counts);
        QCOMPARE(suggest({line}).has_value(), counts);
    }

    // Income of 1000 and spending of 900 give a rate of 10, hence a target of 100. What remains is
    // that target less the deposits: 100 - 99.99 = 0.01.
    void alreadySaved_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("suggested");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("remaining");
        QTest::newRow("nothing") << "0" << true << false << "100";
        QTest::newRow("a cent short") << "99.99" << true << true << "0.01";
        QTest::newRow("all of it") << "100" << false << false << "";
    }
    void alreadySaved()
    {
        QFETCH(QString, saved);
        QFETCH(bool, suggested);
        QFETCH(bool, partial);
        QFETCH(QString, remaining);
        // If the withdrawal were netted against deposits, the first row would report -50 saved and
        // 150 remaining.
        QList<Transaction> list = {income(m_reference, QStringLiteral("1000")), spend(m_reference, QStringLiteral("900")),
                                   // A withdrawal from a goal is not saving.
                                   make(Line{m_reference, dec("-50"), QStringLiteral("Goal"), C::savings, std::nullopt,
                                             false, QUuid::createUuid()})};
        if (saved != u"0")
            list.append(deposit(m_reference, saved));
        const std::optional<PayYourselfFirstSuggestion> s = suggest(list);
        QCOMPARE(s.has_value(), suggested);
        if (s) {
            QCOMPARE(s->alreadySavedThisMonth(), dec(saved.toLatin1()));
            QCOMPARE(s->isPartiallySaved(), partial);
            QCOMPARE(s->remainingAmount(), dec(remaining.toLatin1()));
            // A target that is met yields no suggestion at all, so one that is returned is never
            // complete.
            QVERIFY(!s->isComplete());
        }
    }

    // Four monthly payments from 25 March end on 25 June, so no salary falls in July before the
    // reference. The recurring series must still win over the 5000 received this month.
    void incomeSource()
    {
        // A monthly salary is the source even when a larger one-off income came this month.
        QList<Transaction> list = repeated(QStringLiteral("Werkgever NV"), "2000", at(2025, 3, 25), 4, C::salary);
        list += {income(m_reference, QStringLiteral("5000"), C::sideIncome, QStringLiteral("Verkoop")),
                 spend(m_reference, QStringLiteral("100"))};
        const std::optional<PayYourselfFirstSuggestion> s = suggest(list);
        QVERIFY(s->isRecurringIncome());
        QVERIFY(s->incomeSourceName()->contains(QStringLiteral("werkgever"), Qt::CaseInsensitive));

        // Without a recurring series the largest income of the month gives the name, although the
        // smaller one comes first in the list.
        const QList<Transaction> once = {income(m_reference, QStringLiteral("300"), C::salary, QStringLiteral("Small")),
                                         income(m_reference, QStringLiteral("900"), C::salary, QStringLiteral("Big"))};
        const std::optional<PayYourselfFirstSuggestion> t = suggest(once);
        QVERIFY(!t->isRecurringIncome());
        QCOMPARE(t->incomeSourceName(), QStringLiteral("Big"));

        // With an empty counterparty the description serves as the name.
        Line noCounterparty{m_reference, dec("900"), QString(), C::salary};
        noCounterparty.description = QStringLiteral("Loon juli");
        QCOMPARE(suggest({make(noCounterparty)})->incomeSourceName(), QStringLiteral("Loon juli"));
    }

    void topGoal_data()
    {
        QTest::addColumn<QList<SavingsGoal>>("goals");
        QTest::addColumn<QString>("name");  // empty: none
        QTest::newRow("no goals") << QList<SavingsGoal>{} << "";
        QTest::newRow("completed and archived only")
            << QList<SavingsGoal>{goal(QStringLiteral("A"), "100", "10", std::nullopt, true),
                                  goal(QStringLiteral("B"), "100", "10", std::nullopt, false, true)}
            << "";
        QTest::newRow("a deadline beats progress")
            << QList<SavingsGoal>{goal(QStringLiteral("Far"), "100", "90"),
                                  goal(QStringLiteral("Dated"), "100", "1", at(2030, 1, 1))}
            << "Dated";
        // The 2020 date lies before the reference and still wins: a missed deadline is not
        // filtered out.
        QTest::newRow("earliest deadline, past ones too")
            << QList<SavingsGoal>{goal(QStringLiteral("Later"), "100", "1", at(2030, 1, 1)),
                                  goal(QStringLiteral("Past"), "100", "1", at(2020, 1, 1))}
            << "Past";
        // A target of zero must not count as finished or infinite progress; otherwise 50 saved
        // against 0 would beat 30 of 100.
        QTest::newRow("zero target against 0.3")
            << QList<SavingsGoal>{goal(QStringLiteral("Zero"), "0", "50"), goal(QStringLiteral("Third"), "100", "30")}
            << "Third";
        // 30 of 100 and 60 of 200 are both 0.3, so input order decides and the larger saved amount
        // does not.
        QTest::newRow("equal progress: the first") << QList<SavingsGoal>{goal(QStringLiteral("One"), "100", "30"),
                                                                        goal(QStringLiteral("Two"), "200", "60")}
                                                  << "One";
    }
    void topGoal()
    {
        QFETCH(QList<SavingsGoal>, goals);
        QFETCH(QString, name);
        // Income without spending guarantees a suggestion in each row, so only the goal fields
        // vary.
        const std::optional<PayYourselfFirstSuggestion> s =
            suggest({income(m_reference, QStringLiteral("1000"))}, goals);
        QVERIFY(s);
        // An absent name and an empty one look the same after value_or(); the check on the id
        // below tells them apart.
        QCOMPARE(s->topGoalName().value_or(QString()), name);
        QCOMPARE(s->topGoalId().has_value(), !name.isEmpty());
    }
};

// The guiless main needs no display. The .moc include must follow the class, because moc's code
// for a Q_OBJECT class declared in a .cpp file has to be compiled with it.
QTEST_GUILESS_MAIN(TestPayYourselfFirstService)
#include "tst_PayYourselfFirstService.moc"
