/*
 * Checks how transactions are tied to savings goals, both through suggestions(), which runs three
 * matchers after one another, and through each matcher called directly. The helpers build a
 * half-filled goal and an outgoing payment of 10 September 2025, inside the month of m_now, so a
 * test spells out little more than what it varies. A matcher returns one optional suggestion;
 * suggestions() also leaves out linked transactions and those of other months, and cuts the list
 * at three.
 */
#include "AnalysisTesting.h"

#include "core/Clock.h"
#include "guidance/SavingsLinkSuggestionService.h"

#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;
using Reason = SavingsLinkSuggestion::Reason;

namespace {

QTimeZone zone() { return QTimeZone::systemTimeZone(); }

// The defaults put a goal at 500 of 1000. The progress matters to the category and keyword
// matchers, which choose the goal that is least filled, so tests of those pass their own amounts.
SavingsGoal goal(const QString &name, const char *target = "1000", const char *current = "500")
{
    const QDateTime made = at(2024, 1, 1);
    return SavingsGoal(QUuid::createUuid(), name, dec(target), dec(current), QStringLiteral("EUR"), std::nullopt,
                       false, false, made, made, std::nullopt, QStringLiteral("star"), QStringLiteral("#3366FF"),
                       std::nullopt, false, std::nullopt);
}

Transaction line(const QString &counterparty, const char *amount = "-20", std::optional<C> category = std::nullopt,
                 std::optional<TransactionSubcategory> subcategory = std::nullopt, const QString &communication = {},
                 const QDateTime &date = at(2025, 9, 10))
{
    // Null, not empty, means absent: QString() gives a transaction without a counterparty, whereas
    // an empty literal would be stored as a present but empty one. The note below follows the same
    // rule, and its default {} is a null string.
    const std::optional<QString> party = counterparty.isNull() ? std::nullopt : std::optional<QString>(counterparty);
    const std::optional<QString> note = communication.isNull() ? std::nullopt : std::optional<QString>(communication);
    return Transaction(QUuid::createUuid(), date, QStringLiteral("Betaling"), dec(amount), QStringLiteral("EUR"), party,
                       note, category, subcategory, std::nullopt, false, BankSource::unknown, date);
}

} // namespace

// QtTest pairs a slot with its table by name: byName() runs once for each row that byName_data()
// adds, so the two must be renamed together.
class TestSavingsLinkSuggestionService : public QObject
{
    Q_OBJECT

    const QDateTime m_now = at(2025, 9, 20);

    // Passes the moment and the zone explicitly, so the month that counts does not depend on the
    // day the test runs.
    QList<SavingsLinkSuggestion> suggest(const QList<Transaction> &list, const QList<SavingsGoal> &goals) const
    {
        return SavingsLinkSuggestionService::suggestions(list, goals, m_now, zone());
    }

private Q_SLOTS:
    // The same payment does get a suggestion in candidates() once a goal exists, so the empty
    // result here comes from the missing goal.
    void noGoals() { QVERIFY(suggest({line(QStringLiteral("Spaarrekening"))}, {}).isEmpty()); }

    void candidates_data()
    {
        QTest::addColumn<Transaction>("transaction");
        QTest::addColumn<bool>("candidate");
        QTest::newRow("this month") << line(QStringLiteral("Spaarrekening")) << true;
        Transaction linked = line(QStringLiteral("Spaarrekening"));
        // The id is a fresh one that belongs to no goal in the test. Having a link is enough to be
        // left out; it need not point to a goal in the list.
        linked.setLinkedGoalId(QUuid::createUuid());
        QTest::newRow("already linked") << linked << false;
        // The last minute of August, just before the month of m_now begins. This row would turn
        // true if the month start were taken a little too early or in another zone.
        QTest::newRow("previous month") << line(QStringLiteral("Spaarrekening"), "-20", std::nullopt, std::nullopt, {},
                                                at(2025, 8, 31, 23, 59))
                                        << false;
        // Month number 9 again, but of 2024: comparing the month without the year would let it
        // through.
        QTest::newRow("same month a year before") << line(QStringLiteral("Spaarrekening"), "-20", std::nullopt,
                                                          std::nullopt, {}, at(2024, 9, 10))
                                                  << false;
    }
    void candidates()
    {
        QFETCH(Transaction, transaction);
        QFETCH(bool, candidate);
        // "Buffer" does not occur in "Spaarrekening" and the payment has no category, so a
        // suggestion here has to come from the keyword pass.
        QCOMPARE(suggest({transaction}, {goal(QStringLiteral("Buffer"))}).size(), candidate ? 1 : 0);
    }

    void byName_data()
    {
        QTest::addColumn<QStringList>("goals");
        QTest::addColumn<QString>("counterparty");
        QTest::addColumn<QString>("chosen");  // empty: no name match
        QTest::newRow("a word of the name") << QStringList{"Vakantie Spanje"} << "Reisbureau Spanje" << "Vakantie Spanje";
        // The words are "ik" and "en" with two letters and "jij" with three. The counterparty
        // holds just the two short ones, so nothing is left to match on.
        QTest::newRow("short words are not tested") << QStringList{"Ik en jij"} << "ik en" << "";
        QTest::newRow("three letters are") << QStringList{"Ik en jij"} << "voor jij" << "Ik en jij";
        // A word of the goal's name is looked for as a substring and without regard to case:
        // "Auto" is found at the start of "Automatische".
        QTest::newRow("inside a longer word") << QStringList{"Auto"} << "Automatische overboeking" << "Auto";
        // The second goal shares two words with the counterparty and the first goal one. List
        // order decides, not the number of words that match.
        QTest::newRow("the first goal that matches") << QStringList{"Nieuwe auto", "Auto en fiets"} << "auto fiets"
                                                     << "Nieuwe auto";
        QTest::newRow("several spaces make no empty word") << QStringList{"Zee   reis"} << "reis naar zee" << "Zee   reis";
        // Two code points in three UTF-16 units: too short.
        QTest::newRow("code points, not units") << QStringList{"A\U0001F600"} << "a\U0001F600 mee" << "";
        // Counted in code points: G, a and the emoji make three, which is enough, though the name
        // takes four UTF-16 units.
        QTest::newRow("three code points") << QStringList{"Ga\U0001F600"} << "ga\U0001F600 mee" << "Ga\U0001F600";
        QTest::newRow("a tab does not split") << QStringList{"Ab\tcd"} << "ab" << "";
    }
    void byName()
    {
        QFETCH(QStringList, goals);
        QFETCH(QString, counterparty);
        QFETCH(QString, chosen);
        QList<SavingsGoal> list;
        for (const QString &name : goals)
            list.append(goal(name));
        // Called directly, so neither the month filter nor the limit of suggestions() plays a
        // part.
        const std::optional<SavingsLinkSuggestion> s = SavingsLinkSuggestionService::matchByName(line(counterparty), list);
        QCOMPARE(s.has_value(), !chosen.isEmpty());
        if (s) {
            QCOMPARE(s->suggestedGoal().name, chosen);
            QCOMPARE(s->reason(), Reason::nameMatch);
        }
    }

    void byTransferCategory_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("subcategory");  // -1: none
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("match");
        const int account = int(TransactionSubcategory::savingsAccount);
        const int withdrawal = int(TransactionSubcategory::savingsWithdrawal);
        QTest::newRow("50.00 into savings") << "50.00" << account << int(C::savings) << true;
        // One cent below the row above no longer matches. This is no floor for savings as a whole:
        // in passesAndLimit() an amount of 40 under savings, without a subcategory, does match.
        QTest::newRow("49.99") << "49.99" << account << int(C::savings) << false;
        QTest::newRow("a withdrawal") << "50.00" << withdrawal << int(C::savings) << false;
        // Same size and category as the first row, but money going out, which this matcher does
        // not take.
        QTest::newRow("outgoing") << "-50.00" << account << int(C::savings) << false;
        QTest::newRow("a transfer of 1230") << "1230" << -1 << int(C::transfers) << true;
        // Thirty matches under transfers although 49.99 into a savings account does not. The
        // trailing zeros make no difference, since the value counts and not the way it is written.
        QTest::newRow("0.1 × 3 × 100 exactly 30") << "30.000" << -1 << int(C::transfers) << true;
        QTest::newRow("groceries") << "50" << -1 << int(C::groceries) << false;
    }
    void byTransferCategory()
    {
        QFETCH(QString, amount);
        QFETCH(int, subcategory);
        QFETCH(int, category);
        QFETCH(bool, match);
        const std::optional<TransactionSubcategory> sub =
            subcategory < 0 ? std::nullopt : std::optional(TransactionSubcategory(subcategory));
        // The byte array from toLatin1() is a temporary that lives until the end of this
        // statement, so the pointer stays valid while line() reads it.
        const Transaction t = line(QStringLiteral("Bank"), amount.toLatin1().constData(), C(category), sub);
        // Progress is 50/100 = 0.5, then 0/0, then 0/100 = 0. A target of zero has to count as no
        // progress instead of dividing by zero, and it ties with the third goal.
        const QList<SavingsGoal> goals = {goal(QStringLiteral("Half"), "100", "50"), goal(QStringLiteral("Zero"), "0", "0"),
                                          goal(QStringLiteral("Also zero"), "100", "0")};
        const std::optional<SavingsLinkSuggestion> s = SavingsLinkSuggestionService::matchByTransferCategory(t, goals);
        QCOMPARE(s.has_value(), match);
        if (s) {
            QCOMPARE(s->suggestedGoal().name, QStringLiteral("Zero"));  // lowest, the first of equals
            QCOMPARE(s->reason(), Reason::transferCategory);
        }
    }

    void byKeyword_data()
    {
        QTest::addColumn<QString>("communication");
        QTest::addColumn<bool>("match");
        QTest::newRow("interne overboeking") << "Interne overboeking naar spaarrekening" << true;
        // The accented spelling gives no match, while the row below, written without the accent,
        // does.
        QTest::newRow("accented only") << "Virement Épargne" << false;
        QTest::newRow("epargne") << "Compte epargne" << true;
        QTest::newRow("nothing") << "Huur" << false;
    }
    void byKeyword()
    {
        QFETCH(QString, communication);
        QFETCH(bool, match);
        // The null counterparty leaves the communication as the text in which a keyword can be
        // found.
        const Transaction t = line(QString(), "-20", std::nullopt, std::nullopt, communication);
        // The fuller goal comes first, 50 against 20 of 100, so taking the first goal of the list
        // would fail the name check below.
        const std::optional<SavingsLinkSuggestion> s = SavingsLinkSuggestionService::matchByKeyword(
            t, {goal(QStringLiteral("Half"), "100", "50"), goal(QStringLiteral("Less"), "100", "20")});
        QCOMPARE(s.has_value(), match);
        if (s)
            QCOMPARE(s->suggestedGoal().name, QStringLiteral("Less"));
    }

    void passesAndLimit()
    {
        const QList<SavingsGoal> goals = {goal(QStringLiteral("Vakantie"))};
        QList<Transaction> list;
        for (int i = 0; i < 4; ++i)
            list.append(line(QStringLiteral("Vakantie %1").arg(i)));
        const QList<SavingsLinkSuggestion> s = suggest(list, goals);
        QCOMPARE(s.size(), 3);
        // The third suggestion belongs to the third transaction: input order is kept within a
        // pass, and the fourth match is the one dropped.
        QCOMPARE(s[2].transaction().id(), list[2].id());

        // A name match is not proposed again by the keyword pass; the keyword pass still
        // runs for the others.
        const QList<Transaction> mixed = {line(QStringLiteral("Vakantie spaarrekening")),
                                          line(QStringLiteral("Eigen rekening")),
                                          line(QStringLiteral("Bank"), "40", C::savings)};
        // Results come in order of pass, not of input: the name match on mixed[0], then the
        // category match on mixed[2], then the keyword match on mixed[1]. The first text also
        // holds a keyword and would appear twice if matched transactions were not set aside.
        const QList<SavingsLinkSuggestion> t = suggest(mixed, goals);
        QCOMPARE(t.size(), 3);
        QCOMPARE(t[0].reason(), Reason::nameMatch);
        QCOMPARE(t[1].reason(), Reason::transferCategory);
        QCOMPARE(t[1].transaction().id(), mixed[2].id());
        QCOMPARE(t[2].reason(), Reason::keywordMatch);
        QCOMPARE(t[2].transaction().id(), mixed[1].id());
    }

    void readsTheClock()
    {
        // The overload without a moment takes it from the clock. Unless the clock is pinned to
        // m_now, the September payment would be a candidate in that one month and in no other.
        const ScopedFixedClock clock(m_now);
        QCOMPARE(SavingsLinkSuggestionService::suggestions({line(QStringLiteral("Spaarrekening"))},
                                                           {goal(QStringLiteral("Buffer"))})
                     .size(),
                 1);
    }
};

// Runs without a GUI application, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSavingsLinkSuggestionService)
#include "tst_SavingsLinkSuggestionService.moc"
