/*
 * Checks MacScope, which holds the chosen entity, account and month and the filters of the
 * transaction list, along with the date and percent texts and the statement readers whose rows
 * that list shows. A function ending in _data fills a table, and its namesake runs once per row,
 * fetching the columns by name. Around such a run, init makes a new settings file in a temporary
 * folder, makeScope builds a scope on it, and cleanup removes both. Field signals are expected
 * inside the setter but filterChanged from the event loop, so the signal tests pump events before
 * counting. Expected dates are built in local time and so follow the zone of the machine.
 */
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "core/UuidText.h"
#include "import/AdaptiveCSVParser.h"
#include "import/CODAParser.h"
#include "import/CrelanParser.h"
#include "import/MT940Parser.h"
#include "import/OFXParser.h"
#include "localization/L10n.h"
#include "model/BankAccount.h"
#include "scope/MacScope.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"

#include "StoreTesting.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The two-argument QDateTime constructor gives local time, so local(2025, 3, 1) is midnight on 1
// March wherever the test runs. Expectations written with it need no fixed offset.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// Random ids keep rows with equal text distinct. The one date fills both date arguments of the
// constructor, and the account comes last so that tests which don't care about it can leave it
// out.
Transaction transaction(const QDateTime &date, const QString &description, const Decimal &amount,
                        const std::optional<QUuid> &accountId = std::nullopt)
{
    return Transaction(QUuid::createUuid(), date, description, amount, QStringLiteral("EUR"), std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, BankSource::manual, date,
                       std::nullopt, accountId);
}

// Returned as a shared pointer because reconcile hands the same object to create and archive and
// then reads its id.
std::shared_ptr<FinancialEntity> makeEntity(const QString &name)
{
    return std::make_shared<FinancialEntity>(QUuid::createUuid(), name, EntityKind::personal, QStringLiteral("BE"),
                                             QStringLiteral("EUR"), std::nullopt, QStringLiteral("blue"), 0);
}

// No id is passed in, so a caller that needs it must read it from the returned object, as
// reconcile does. An entityId of nullopt makes an account without an owner.
BankAccount makeAccount(const QString &name, const std::optional<QUuid> &entityId)
{
    return BankAccount(name, BankSource::manual, std::nullopt, std::nullopt, AccountType::current,
                       QStringLiteral("building.columns"), QStringLiteral("#3F77D8"), false, Decimal(0), std::nullopt,
                       entityId);
}

// Sets the language of the texts for one test and puts the previous one back.
class ScopedLanguage
{
public:
    // The member initialiser runs before the body, so QLocale() still copies the old default here.
    // Saving it after setDefault would keep the new language instead.
    explicit ScopedLanguage(const QString &name) : m_saved(QLocale()) { QLocale::setDefault(QLocale(name)); }
    // A failing QCOMPARE returns from the test function early. Restoring in the destructor covers
    // that path too, so one failed row doesn't change the language for the rows after it.
    ~ScopedLanguage() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

using Field = std::function<void(MacScope &)>;

} // namespace

// Needed for a Field to travel through addColumn and QFETCH. The macro has to stand at global
// scope, which is why it comes after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Field)

class TestMacScope : public QObject
{
    Q_OBJECT

private:
    // Declared before m_settings so that it is destroyed after it: the settings file lives in this
    // folder, which QTemporaryDir deletes in its destructor.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Handed to the scopes by reference. A scope is a local of the test function and is gone
    // before cleanup resets this.
    std::unique_ptr<SettingsStore> m_settings;

    // The defaults give a moment in the middle of March 2025, so tests that pass no month compare
    // with local(2025, 3, 1). The default argument list holds just a program name, which leaves
    // demo mode off.
    std::unique_ptr<MacScope> makeScope(const QDateTime &month = local(2025, 3, 17, 10, 30),
                                        const QStringList &arguments = {QStringLiteral("tillwise")})
    {
        return std::make_unique<MacScope>(month, *m_settings, arguments);
    }

private Q_SLOTS:
    // Runs before a row of a table, not before the _data function that builds it. Code in a _data
    // function therefore can't use m_settings, which is still null at that point.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("settings.json")));
    }
    void cleanup()
    {
        Clock::reset();
        // The settings go first, while the folder that holds their file still exists.
        m_settings.reset();
        m_dir.reset();
    }

    void startsOnTheFirstInstantOfTheMonth_data()
    {
        QTest::addColumn<QDateTime>("given");
        QTest::addColumn<QDateTime>("month");
        QTest::newRow("mid-month") << local(2025, 3, 17, 10, 30) << local(2025, 3, 1);
        QTest::newRow("first instant") << local(2025, 3, 1) << local(2025, 3, 1);
        QTest::newRow("last second") << local(2025, 3, 31, 23, 59, 59) << local(2025, 3, 1);
        // Belongs to December 2024. The year must stay with the month even though the moment is
        // half an hour from 2025.
        QTest::newRow("new year's eve") << local(2024, 12, 31, 23, 30) << local(2024, 12, 1);
        // Local days, not UTC ones: 00:30 on 1 April is still April here.
        QTest::newRow("just after midnight") << local(2025, 4, 1, 0, 30) << local(2025, 4, 1);
        // In zones that leave summer time on 26 October 2025, noon that day and the 1st have
        // different offsets. Going back 25 days and 12 hours of fixed length would land on 01:00
        // on 1 October in Brussels, not on midnight.
        QTest::newRow("summer-time month") << local(2025, 10, 26, 12) << local(2025, 10, 1);
    }
    void startsOnTheFirstInstantOfTheMonth()
    {
        QFETCH(QDateTime, given);
        QFETCH(QDateTime, month);
        auto scope = makeScope(given);
        QCOMPARE(scope->month(), month);
        // QDateTime compares instants, whatever zone a value is expressed in. This line looks at
        // the local wall clock as well.
        QCOMPARE(scope->month().toLocalTime().time(), QTime(0, 0));
        QVERIFY(!scope->entityId());
        QVERIFY(!scope->accountId());
        // A month is set at this point, so the check also shows that the month by itself doesn't
        // count as an active filter.
        QVERIFY(!scope->transactionScope().hasActiveFilters());
    }

    void restoresTheRememberedEntity_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("hasEntity");
        const QUuid id = QUuid::createUuid();
        QTest::newRow("upper-case text") << QVariant(uuidText(id)) << true;
        // QUuid writes lower case. The id must be accepted, and the setting must afterwards hold
        // the form uuidText gives.
        QTest::newRow("lower-case text") << QVariant(id.toString(QUuid::WithoutBraces)) << true;
        // QUuid::toString() adds braces by default. QUuid could read that text back, but the scope
        // is expected to refuse it and remove the setting.
        QTest::newRow("braces") << QVariant(id.toString()) << false;
        QTest::newRow("not a uuid") << QVariant(QStringLiteral("household")) << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("absent") << QVariant() << false;
    }
    void restoresTheRememberedEntity()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, hasEntity);
        // Has to happen before makeScope, because the stored id is expected to be picked up while
        // the scope is being constructed; nothing later in the test asks for it.
        m_settings->setValue(QLatin1String(MacScope::lastEntityIdKey), stored);
        auto scope = makeScope();
        QCOMPARE(scope->entityId().has_value(), hasEntity);
        // Written back at once: a valid id in its canonical form, anything else removed.
        const std::optional<QString> now = m_settings->string(QLatin1String(MacScope::lastEntityIdKey));
        if (hasEntity)
            QCOMPARE(now, std::optional<QString>(uuidText(*scope->entityId())));
        else
            QVERIFY(!m_settings->contains(QLatin1String(MacScope::lastEntityIdKey)));
    }

    // Separates two effects of setEntityId: the signal follows a change of value, while the
    // setting is written on an equal assignment too.
    void entityAssignmentRewritesTheSettingEvenWhenEqual()
    {
        auto scope = makeScope();
        const QUuid id = QUuid::createUuid();
        QSignalSpy changed(scope.get(), &MacScope::entityIdChanged);
        scope->setEntityId(id);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_settings->string(QLatin1String(MacScope::lastEntityIdKey)), std::optional<QString>(uuidText(id)));

        // Removes the key without the scope knowing. If it were left in place, the old text would
        // satisfy the last check even when the second call wrote nothing.
        m_settings->remove(QLatin1String(MacScope::lastEntityIdKey));
        scope->setEntityId(id);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_settings->string(QLatin1String(MacScope::lastEntityIdKey)), std::optional<QString>(uuidText(id)));

        // The id for unassigned accounts is a real value that gets saved like another id. It isn't
        // the same as nullopt, which removes the key.
        scope->setEntityId(FinancialEntityStore::unassignedID());
        QCOMPARE(m_settings->string(QLatin1String(MacScope::lastEntityIdKey)),
                 std::optional<QString>(QStringLiteral("00000000-0000-0000-0000-00000000000E")));
        scope->setEntityId(std::nullopt);
        // Three changes: the random id, the unassigned id and nullopt. The repeated assignment of
        // the random id added none.
        QCOMPARE(changed.count(), 3);
        QVERIFY(!m_settings->contains(QLatin1String(MacScope::lastEntityIdKey)));
        // Leaves the account alone.
        QVERIFY(!scope->accountId());
    }

    // A row pairs a setter call, wrapped as a Field, with the text form of the signal it should
    // raise, so one test body serves setters of different types.
    void fieldsNotifyOnlyOnARealChange_data()
    {
        QTest::addColumn<Field>("assign");
        QTest::addColumn<QByteArray>("signal");
        const QUuid account = QUuid::createUuid();
        // The id is captured by value: the lambda outlives this function, and repeated calls must
        // pass the same id to count as equal assignments.
        QTest::newRow("account") << Field([=](MacScope &s) { s.setAccountId(account); })
                                 << QByteArray(SIGNAL(accountIdChanged()));
        // January, because the scope starts in March. A date in March 2025 would be no change and
        // the row would fail.
        QTest::newRow("month") << Field([](MacScope &s) { s.setMonth(local(2025, 1, 1)); })
                               << QByteArray(SIGNAL(monthChanged()));
        QTest::newRow("search") << Field([](MacScope &s) { s.setSearchText(QStringLiteral(" cafe ")); })
                                << QByteArray(SIGNAL(searchTextChanged()));
        QTest::newRow("uncategorised") << Field([](MacScope &s) { s.setUncategorizedOnly(true); })
                                       << QByteArray(SIGNAL(uncategorizedOnlyChanged()));
        QTest::newRow("direction") << Field([](MacScope &s) { s.setDirection(TransactionScope::Direction::outgoing); })
                                   << QByteArray(SIGNAL(directionChanged()));
        QTest::newRow("minimum") << Field([](MacScope &s) { s.setMinAmount(Decimal::parse(u"12.5")); })
                                 << QByteArray(SIGNAL(minAmountChanged()));
        // A limit of zero is still a limit. It must count as a change from the unset state, not be
        // taken for empty.
        QTest::newRow("maximum") << Field([](MacScope &s) { s.setMaxAmount(Decimal(0)); })
                                 << QByteArray(SIGNAL(maxAmountChanged()));
        QTest::newRow("start") << Field([](MacScope &s) { s.setStartDate(local(2025, 1, 1)); })
                               << QByteArray(SIGNAL(startDateChanged()));
        QTest::newRow("end") << Field([](MacScope &s) { s.setEndDate(local(2025, 3, 31)); })
                             << QByteArray(SIGNAL(endDateChanged()));
    }
    // Assigns the same value three times: twice before the event loop runs and once after. The
    // first pair shows that an equal value adds no second field signal, the last call that it
    // doesn't schedule another list signal.
    void fieldsNotifyOnlyOnARealChange()
    {
        QFETCH(Field, assign);
        QFETCH(QByteArray, signal);
        auto scope = makeScope();
        // Delivers whatever construction may have queued before the spies are attached, so that it
        // isn't counted as an effect of the setter.
        QCoreApplication::processEvents();
        QSignalSpy field(scope.get(), signal.constData());
        QSignalSpy filter(scope.get(), &MacScope::filterChanged);
        assign(*scope);
        assign(*scope);
        QCOMPARE(field.count(), 1);
        // The list signal comes from the event loop, once.
        QCOMPARE(filter.count(), 0);
        // Waits by running the event loop until the count is 1. A plain compare here would still
        // see 0.
        QTRY_COMPARE(filter.count(), 1);
        assign(*scope);
        // Gives a wrongly scheduled filterChanged the chance to arrive. Without this the count
        // below would stay at 1 in either case.
        QCoreApplication::processEvents();
        QCOMPARE(field.count(), 1);
        QCOMPARE(filter.count(), 1);
    }

    void equalValuesOfAnotherFormAreNoChange()
    {
        // The scope stands at 1 March 2025, local midnight, which is the instant the month
        // assignment below repeats.
        auto scope = makeScope();
        scope->setMinAmount(Decimal::parse(u"1.5"));
        // Attached after the first assignment, so the change from unset to 1.5 isn't counted.
        QSignalSpy amount(scope.get(), &MacScope::minAmountChanged);
        scope->setMinAmount(Decimal::parse(u"1.50"));
        QSignalSpy month(scope.get(), &MacScope::monthChanged);
        // The same instant written in UTC. In Brussels that reads 23:00 on 28 February, so taking
        // the month from the UTC fields would move the scope to February and raise the signal.
        scope->setMonth(local(2025, 3, 1).toUTC());
        QCOMPARE(amount.count(), 0);
        QCOMPARE(month.count(), 0);
    }

    void clearFiltersCoalescesIntoOneListChange()
    {
        auto scope = makeScope();
        const QUuid entity = QUuid::createUuid();
        const QUuid account = QUuid::createUuid();
        scope->setEntityId(entity);
        scope->setAccountId(account);
        scope->setSearchText(QStringLiteral("delhaize"));
        scope->setDirection(TransactionScope::Direction::incoming);
        scope->setMinAmount(Decimal(5));
        scope->setMaxAmount(Decimal(50));
        scope->setStartDate(local(2025, 1, 1));
        scope->setEndDate(local(2025, 1, 31));
        scope->setUncategorizedOnly(true);
        // The setters above have scheduled a filterChanged. It is delivered here, before the spy
        // exists, so the count below belongs to clearFilters.
        QCoreApplication::processEvents();

        QSignalSpy filter(scope.get(), &MacScope::filterChanged);
        QSignalSpy month(scope.get(), &MacScope::monthChanged);
        scope->clearFilters();
        QTRY_COMPARE(filter.count(), 1);
        // QTRY_COMPARE stops as soon as the count reaches 1. Another round of events would show a
        // second signal that was still waiting.
        QCoreApplication::processEvents();
        QCOMPARE(filter.count(), 1);
        // Clearing applies to the filters. Month, entity and account say where the user is, and
        // they must come through unchanged.
        QCOMPARE(month.count(), 0);
        QVERIFY(!scope->transactionScope().hasActiveFilters());
        QCOMPARE(scope->entityId(), std::optional<QUuid>(entity));
        QCOMPARE(scope->accountId(), std::optional<QUuid>(account));
        QCOMPARE(scope->month(), local(2025, 3, 1));
    }

    // The range is expected when the demo flag is present and the value after the date flag splits
    // into exactly two valid dates. The failing rows break one of these conditions at a time.
    void demoDateRange_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("hasRange");
        const QString demo = QStringLiteral("-ScreenshotDemo");
        const QString flag = QStringLiteral("-ScreenshotDateRange");
        const QString app = QStringLiteral("tillwise");
        QTest::newRow("two dates") << QStringList{app, demo, flag, QStringLiteral("2025-01-01,2025-03-31")} << true;
        // Splitting gives five pieces, three of them empty. Dropping those leaves 2025-01-01 and
        // 2025-03-31, so the range is accepted.
        QTest::newRow("empty pieces dropped")
            << QStringList{app, demo, flag, QStringLiteral(",2025-01-01,,2025-03-31,")} << true;
        QTest::newRow("one date") << QStringList{app, demo, flag, QStringLiteral("2025-01-01")} << false;
        // Two pieces at first sight, but the empty one is dropped and a single date remains.
        QTest::newRow("trailing comma") << QStringList{app, demo, flag, QStringLiteral("2025-01-01,")} << false;
        QTest::newRow("three dates")
            << QStringList{app, demo, flag, QStringLiteral("2025-01-01,2025-02-01,2025-03-31")} << false;
        QTest::newRow("bad month") << QStringList{app, demo, flag, QStringLiteral("2025-13-01,2025-03-31")} << false;
        QTest::newRow("no such day") << QStringList{app, demo, flag, QStringLiteral("2025-01-01,2025-02-30")} << false;
        // The second piece is " 2025-03-31" with its leading space, which must not pass as a date.
        QTest::newRow("pieces untrimmed") << QStringList{app, demo, flag, QStringLiteral("2025-01-01, 2025-03-31")}
                                          << false;
        QTest::newRow("time part") << QStringList{app, demo, flag, QStringLiteral("2025-01-01T00:00,2025-03-31")}
                                   << false;
        QTest::newRow("two-digit year") << QStringList{app, demo, flag, QStringLiteral("25-01-01,2025-03-31")} << false;
        // No argument follows the flag, so looking for its value must not run past the end of the
        // list.
        QTest::newRow("flag last") << QStringList{app, demo, flag} << false;
        QTest::newRow("not in demo mode") << QStringList{app, flag, QStringLiteral("2025-01-01,2025-03-31")} << false;
        QTest::newRow("demo flag is exact")
            << QStringList{app, QStringLiteral("-screenshotdemo"), flag, QStringLiteral("2025-01-01,2025-03-31")}
            << false;
        // The value after the second flag is not a date. The row passes if the search stops at the
        // first flag and ignores the rest.
        QTest::newRow("first flag counts")
            << QStringList{app, demo, flag, QStringLiteral("2025-01-01,2025-03-31"), flag, QStringLiteral("x")} << true;
    }
    void demoDateRange()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, hasRange);
        auto scope = makeScope(local(2025, 6, 10), arguments);
        // The month given to the constructor stays June, even when the arguments set a range from
        // January to March.
        QCOMPARE(scope->month(), local(2025, 6, 1));
        QCOMPARE(scope->startDate().has_value(), hasRange);
        QCOMPARE(scope->endDate().has_value(), hasRange);
        if (!hasRange)
            return;
        QCOMPARE(*scope->startDate(), local(2025, 1, 1));
        // The end is held as the midnight that opens 31 March. Taken literally as a limit it would
        // cut off the rest of that day, which the rows below test with 23:59.
        QCOMPARE(*scope->endDate(), local(2025, 3, 31));
        // The end day counts whole; the month plays no part.
        const QList<Transaction> rows = {transaction(local(2024, 12, 31, 23, 59), QStringLiteral("before"), Decimal(-1)),
                                         transaction(local(2025, 1, 1), QStringLiteral("first"), Decimal(-1)),
                                         transaction(local(2025, 3, 31, 23, 59), QStringLiteral("last"), Decimal(-1)),
                                         transaction(local(2025, 4, 1), QStringLiteral("after"), Decimal(-1)),
                                         transaction(local(2025, 6, 5), QStringLiteral("month"), Decimal(-1))};
        // The system zone matches the local dates of the rows. 31 December 23:59 and 1 April 00:00
        // fall just outside; 1 January 00:00 and 31 March 23:59 just inside. The row of 5 June
        // lies in the scope's own month and still has to go.
        const QList<Transaction> shown = scope->transactionScope().filter(rows, QTimeZone::systemTimeZone(), {});
        QStringList names;
        for (const Transaction &t : shown)
            names << t.description();
        QCOMPARE(names, (QStringList{QStringLiteral("first"), QStringLiteral("last")}));
    }

    // Gives the fields values that differ from their defaults and reads them back from the value
    // object. A field added to TransactionScope needs a setter call and a check here, or a
    // forgotten copy goes unnoticed.
    void transactionScopeCarriesEveryField()
    {
        auto scope = makeScope();
        const QUuid account = QUuid::createUuid();
        scope->setAccountId(account);
        // The leading spaces must arrive untouched. Trimming is left to the code that uses the
        // text.
        scope->setSearchText(QStringLiteral("  Cafe"));
        scope->setUncategorizedOnly(true);
        scope->setDirection(TransactionScope::Direction::outgoing);
        scope->setMinAmount(Decimal(2));
        scope->setMaxAmount(Decimal(20));
        scope->setStartDate(local(2025, 2, 1));
        scope->setEndDate(local(2025, 2, 28));
        const TransactionScope value = scope->transactionScope();
        QCOMPARE(value.accountId, std::optional<QUuid>(account));
        QCOMPARE(value.month, local(2025, 3, 1));
        QCOMPARE(value.searchText, QStringLiteral("  Cafe"));
        QVERIFY(value.uncategorizedOnly);
        QCOMPARE(value.direction, TransactionScope::Direction::outgoing);
        QCOMPARE(value.minAmount, std::optional<Decimal>(Decimal(2)));
        QCOMPARE(value.maxAmount, std::optional<Decimal>(Decimal(20)));
        QCOMPARE(value.startDate, std::optional<QDateTime>(local(2025, 2, 1)));
        QCOMPARE(value.endDate, std::optional<QDateTime>(local(2025, 2, 28)));
        // The test makes no separate call for this flag, so it has to come from the scope itself.
        QVERIFY(value.searchesAllMonths);
    }

    void searchLooksThroughEveryMonth_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("no search: the month") << QString() << QStringList{QStringLiteral("Cafe March")};
        // Spaces and a tab are not a search. Treating them as one would open the list to other
        // months while the field looks empty.
        QTest::newRow("blank search: the month") << QStringLiteral(" \t ") << QStringList{QStringLiteral("Cafe March")};
        // Lower-case "cafe" must match "Cafe" in March and in January. Bakery, also in January,
        // shows that the text still filters once the month no longer does.
        QTest::newRow("search: every month")
            << QStringLiteral("cafe") << QStringList{QStringLiteral("Cafe March"), QStringLiteral("Cafe January")};
    }
    void searchLooksThroughEveryMonth()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        auto scope = makeScope();
        scope->setSearchText(search);
        const QList<Transaction> rows = {transaction(local(2025, 3, 2), QStringLiteral("Cafe March"), Decimal(-3)),
                                         transaction(local(2025, 1, 2), QStringLiteral("Cafe January"), Decimal(-3)),
                                         transaction(local(2025, 1, 3), QStringLiteral("Bakery"), Decimal(-3))};
        QStringList names;
        for (const Transaction &t : scope->transactionScope().filter(rows, QTimeZone::systemTimeZone(), {}))
            names << t.description();
        // Compares lists, so the order counts too: the filter must keep the order in which the
        // rows came in.
        QCOMPARE(names, shown);
    }

    void periodLabel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::optional<QDateTime>>("start");
        QTest::addColumn<std::optional<QDateTime>>("end");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("label");
        // The column type is std::optional<QDateTime>, and a value streamed into a row must have
        // exactly that type. A bare std::nullopt, or a plain QDateTime for the two dates below,
        // wouldn't match.
        const std::optional<QDateTime> none;
        const std::optional<QDateTime> jan1 = local(2025, 1, 1);
        const std::optional<QDateTime> mar31 = local(2025, 3, 31);
        QTest::newRow("en month") << "en" << none << none << QString() << QStringLiteral("March 2025");
        QTest::newRow("nl month") << "nl_BE" << none << none << QString() << QStringLiteral("maart 2025");
        QTest::newRow("fr month") << "fr_BE" << none << none << QString() << QStringLiteral("mars 2025");
        QTest::newRow("blank search") << "en" << none << none << QStringLiteral("   ") << QStringLiteral("March 2025");
        // The label is a marker here. The test body swaps it for the text from L10n, so a change
        // of wording there doesn't break this row.
        QTest::newRow("en search") << "en" << none << none << QStringLiteral("cafe") << QStringLiteral("Search Results");
        QTest::newRow("nl range") << "nl_BE" << jan1 << mar31 << QString()
                                  << QStringLiteral("1 jan 2025 \u2013 31 mrt 2025");
        // With both a range and a search text, the range decides the label.
        QTest::newRow("fr range while searching")
            << "fr_BE" << jan1 << mar31 << QStringLiteral("cafe") << QStringLiteral("1 janv. 2025 \u2013 31 mars 2025");
        // A missing bound shows as an ellipsis on its side of the dash, so a half-open range can't
        // be mistaken for a single day.
        QTest::newRow("only end") << "nl_BE" << none << mar31 << QString() << QStringLiteral("\u2026 \u2013 31 mrt 2025");
        QTest::newRow("only start") << "nl_BE" << jan1 << none << QString() << QStringLiteral("1 jan 2025 \u2013 \u2026");
    }
    void periodLabel()
    {
        QFETCH(QString, language);
        QFETCH(std::optional<QDateTime>, start);
        QFETCH(std::optional<QDateTime>, end);
        QFETCH(QString, search);
        QFETCH(QString, label);
        // Comes before the scope so that the whole life of the scope, and the L10n lookup below,
        // fall under the language of the row.
        ScopedLanguage scoped(language);
        auto scope = makeScope();
        scope->setStartDate(start);
        scope->setEndDate(end);
        scope->setSearchText(search);
        if (label == QLatin1String("Search Results"))
            label = L10n::mac_search_results();
        QCOMPARE(scope->periodLabel(), label);
        // Three spaces give false and "cafe" gives true, the same rule that lets the blank-search
        // row keep its month label.
        QCOMPARE(scope->isSearching(), !search.trimmed().isEmpty());
    }

    void shortDateAndPercent_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("percent");
        QTest::newRow("en") << "en" << QStringLiteral("Mar 17, 2025") << QStringLiteral("26%");
        QTest::newRow("nl") << "nl_BE" << QStringLiteral("17 mrt 2025") << QStringLiteral("26%");
        // French and German put a no-break space, U+00A0, before the percent sign; the English and
        // Dutch rows have none. An ordinary space would look the same on screen and fail the
        // compare.
        QTest::newRow("fr") << "fr_BE" << QStringLiteral("17 mars 2025") << QStringLiteral("26\u00a0%");
        QTest::newRow("de") << "de_DE" << QStringLiteral("17. März 2025") << QStringLiteral("26\u00a0%");
    }
    void shortDateAndPercent()
    {
        QFETCH(QString, language);
        QFETCH(QString, date);
        QFETCH(QString, percent);
        ScopedLanguage scoped(language);
        // Late in the evening: the local day, never the UTC one.
        QCOMPARE(macShortDate(local(2025, 3, 17, 23, 45)), date);
        // Together with 23:45 this covers both sides of UTC. In Brussels 00:15 is still 16 March
        // in UTC, while in New York 23:45 is already 18 March.
        QCOMPARE(macShortDate(local(2025, 3, 17, 0, 15)), date);
        // The argument is a fraction, and the text is rounded to whole percents: 0.256 is 25.6%,
        // shown as 26%.
        QCOMPARE(macPercent(0.256), percent);
    }

    void referenceDate_data()
    {
        QTest::addColumn<QDateTime>("month");
        QTest::addColumn<QDateTime>("reference");
        // Must stay equal to the time given to ScopedFixedClock in the test body, because the row
        // for the current month expects exactly that moment back.
        const QDateTime now = local(2025, 3, 17, 10, 30);
        QTest::newRow("current month") << local(2025, 3, 1) << now;
        // Outside the current month the reference is the last second of the month, whether the
        // month is past or future.
        QTest::newRow("past month") << local(2025, 2, 1) << local(2025, 2, 28, 23, 59, 59);
        QTest::newRow("leap february") << local(2024, 2, 1) << local(2024, 2, 29, 23, 59, 59);
        QTest::newRow("future month") << local(2025, 4, 1) << local(2025, 4, 30, 23, 59, 59);
        QTest::newRow("december") << local(2024, 12, 1) << local(2024, 12, 31, 23, 59, 59);
        // March again, but of 2024. A comparison of month numbers alone would take it for the
        // current month and return the clock's time.
        QTest::newRow("same month of another year") << local(2024, 3, 1) << local(2024, 3, 31, 23, 59, 59);
    }
    void referenceDate()
    {
        QFETCH(QDateTime, month);
        QFETCH(QDateTime, reference);
        // Fixes the time for this row, since the result depends on which month is the current one.
        // It has to be in place before referenceDate is called.
        ScopedFixedClock clock(local(2025, 3, 17, 10, 30));
        auto scope = makeScope(month);
        QCOMPARE(scope->referenceDate(), reference);
        // Without a start or end date the period holds two empty bounds and the month. The months
        // in the table are already first instants, so they compare directly.
        QCOMPARE(scope->selectionPeriod(), (SelectionPeriod{std::nullopt, std::nullopt, month}));
    }

    void snapToLatestMonth_data()
    {
        QTest::addColumn<QList<QDateTime>>("dates");
        QTest::addColumn<QDateTime>("month");
        // No rows means nothing to move to, so the scope keeps March 2025.
        QTest::newRow("empty") << QList<QDateTime>{} << local(2025, 3, 1);
        QTest::newRow("newest in january") << QList<QDateTime>{local(2024, 11, 3), local(2025, 1, 20, 18)}
                                           << local(2025, 1, 1);
        QTest::newRow("newest in the month") << QList<QDateTime>{local(2025, 3, 31, 23, 30)} << local(2025, 3, 1);
        // The newest row, 2 April, lies after the month on show. The scope stays in March:
        // snapping goes back to older data but not forward.
        QTest::newRow("newest later") << QList<QDateTime>{local(2025, 1, 5), local(2025, 4, 2)} << local(2025, 3, 1);
        // Same month number, earlier year: the scope has to move by a full year, from March 2025
        // to March 2024.
        QTest::newRow("newest last year's march") << QList<QDateTime>{local(2024, 3, 9)} << local(2024, 3, 1);
    }
    void snapToLatestMonth()
    {
        QFETCH(QList<QDateTime>, dates);
        QFETCH(QDateTime, month);
        auto scope = makeScope();
        QList<Transaction> rows;
        for (const QDateTime &date : dates)
            rows.append(transaction(date, QStringLiteral("row"), Decimal(-1)));
        scope->snapToLatestMonth(rows);
        QCOMPARE(scope->month(), month);

        // Newest first, as the store hands rows out, with undated rows before, among and
        // after them: the same month.
        std::sort(rows.begin(), rows.end(),
                  [](const Transaction &a, const Transaction &b) { return a.date() > b.date(); });
        for (qsizetype at : {qsizetype(0), rows.size() / 2, rows.size()})
            rows.insert(at, transaction(QDateTime(), QStringLiteral("undated"), Decimal(-1)));
        // The second pass cuts the list down to its first row, which has no date, so there is no
        // month to find. Both methods must then leave the scope in the same month.
        for (const bool undatedOnly : {false, true}) {
            auto newestFirst = makeScope();
            newestFirst->snapToLatestMonthOfNewestFirst(undatedOnly ? rows.mid(0, 1) : rows);
            // A new scope with the same starting month, so the two methods are compared from equal
            // ground and neither sees where the other moved.
            auto walked = makeScope();
            walked->snapToLatestMonth(undatedOnly ? rows.mid(0, 1) : rows);
            QCOMPARE(newestFirst->month(), walked->month());
            // The table's month applies when dated rows are present. For the other cases agreement
            // between the two methods is the whole check.
            if (!undatedOnly && !dates.isEmpty())
                QCOMPARE(newestFirst->month(), month);
        }
    }

    void stepMonth_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<int>("by");
        QTest::addColumn<QDateTime>("to");
        QTest::newRow("back over new year") << local(2025, 1, 1) << -1 << local(2024, 12, 1);
        QTest::newRow("forward over new year") << local(2024, 12, 1) << 1 << local(2025, 1, 1);
        // In zones with European summer time the two midnights have different offsets. The step
        // must go by the calendar, since adding 31 days of 24 hours would end at 01:00 on 1 April.
        QTest::newRow("into summer time") << local(2025, 3, 1) << 1 << local(2025, 4, 1);
        // Twelve months back from March 2025 is March 2024, and one more is February 2024.
        QTest::newRow("a year and a month") << local(2025, 3, 1) << -13 << local(2024, 2, 1);
        QTest::newRow("zero") << local(2025, 3, 1) << 0 << local(2025, 3, 1);
    }
    void stepMonth()
    {
        QFETCH(QDateTime, from);
        QFETCH(int, by);
        QFETCH(QDateTime, to);
        auto scope = makeScope(from);
        // Sets a few filters first, so the checks at the end can show that moving to another month
        // leaves them alone.
        scope->setSearchText(QStringLiteral("cafe"));
        scope->setMinAmount(Decimal(3));
        scope->setStartDate(local(2020, 1, 1));
        QSignalSpy month(scope.get(), &MacScope::monthChanged);
        scope->stepMonth(by);
        QCOMPARE(scope->month(), to);
        // A step of zero leaves the month equal, so it must stay silent.
        QCOMPARE(month.count(), by == 0 ? 0 : 1);
        QCOMPARE(scope->searchText(), QStringLiteral("cafe"));
        QCOMPARE(scope->minAmount(), std::optional<Decimal>(Decimal(3)));
        QCOMPARE(scope->startDate(), std::optional<QDateTime>(local(2020, 1, 1)));
    }

    // A statement's days are the days the window shows and counts in their month, for
    // every reader, whatever the zone (this test also runs west and east of Brussels).
    void statementDaysShowAsWritten_data()
    {
        QTest::addColumn<QString>("reader");
        for (const char *reader : {"csv", "crelan", "coda", "mt940", "ofx"})
            QTest::newRow(reader) << QString::fromLatin1(reader);
    }
    // Feeds the readers the same three booking days, 30 April, 1 May and 31 May 2024, written in
    // their own formats, then checks the shared result once. The days sit on the edges of May,
    // where a shift of one day changes a date and may change the month.
    void statementDaysShowAsWritten()
    {
        QFETCH(QString, reader);
        QList<Transaction> rows;
        if (reader == u"csv") {
            const QByteArray data = "Datum;Bedrag;Omschrijving\n30/04/2024;-1,00;a\n01/05/2024;-2,00;b\n31/05/2024;-3,00;c\n";
            // The column roles go by position and must follow the order of the header line above:
            // date, amount, text.
            rows = AdaptiveCSVParser().parse(data, DelimiterDetector().detect(data),
                                             {{0, ColumnRole::date}, {1, ColumnRole::amount}, {2, ColumnRole::communication}});
        } else if (reader == u"crelan") {
            rows = CrelanParser().parse("Datum;Bedrag;Tegenpartij\n30/04/24;-1,00;a\n01/05/24;-2,00;b\n31/05/24;-3,00;c\n");
        } else if (reader == u"coda") {
            // Builds a fixed-width line of 128 characters. Positions are counted from 1, hence the
            // pos - 1 when writing. The replaced stretch is as long as the text, so the line keeps
            // its length; a field at 128 fills the last character.
            const auto record = [](QChar type, std::initializer_list<std::pair<int, QString>> fields) {
                QString line(128, u' ');
                line[0] = type;
                for (const auto &[pos, text] : fields)
                    line.replace(pos - 1, text.size(), text);
                return line;
            };
            QStringList lines = {record(u'0', {{6, "010524"}, {128, "2"}}),
                                 record(u'1', {{2, "2"}, {6, "BE68539007547034"}, {43, "0"}, {44, "000000000000000"}})};
            const QStringList days = {"300424", "010524", "310524"};
            for (int i = 0; i < 3; ++i) {
                // The number is padded to four characters, so i = 0 gives "0001". The day is
                // written at two positions, 48 and 116, with the same value.
                lines << record(u'2', {{2, "1"}, {3, QString::number(i + 1).rightJustified(4, u'0')}, {7, "0000"},
                                       {32, "1"}, {33, "000000000001000"}, {48, days[i]}, {63, QString(QChar(char16_t(u'a' + i)))},
                                       {116, days[i]}});
            }
            lines << record(u'8', {{42, "1"}, {43, "000000000003000"}}) << record(u'9', {});
            rows = CODAParser().parse((lines.join("\r\n") + "\r\n").toLatin1());
        } else if (reader == u"mt940") {
            rows = MT940Parser().parse(":20:S1\r\n:25:BE68539007547034\r\n:60F:C240430EUR10,00\r\n"
                                       ":61:240430D1,00NTRFNONREF\r\n:86:a\r\n:61:240501D2,00NTRFNONREF\r\n:86:b\r\n"
                                       ":61:240531D3,00NTRFNONREF\r\n:86:c\r\n:62F:C240531EUR4,00\r\n");
        } else {
            QByteArray data = "<OFX><BANKTRANLIST>";
            // The middle entry carries a time and an offset: midnight at +2 is 22:00 UTC on 30
            // April. It must still show as 1 May, the day written in the statement.
            for (const char *posted : {"20240430", "20240501000000[+2:CEST]", "20240531"})
                data += QByteArray("<STMTTRN><DTPOSTED>") + posted + "<TRNAMT>-1<NAME>x</STMTTRN>";
            rows = OFXParser().parse(data + "</BANKTRANLIST></OFX>");
        }
        QCOMPARE(rows.size(), 3);
        QStringList shown;
        for (const Transaction &row : rows)
            shown << macShortDate(row.date());
        // The input runs from oldest to newest, while the readers are expected to return the
        // newest first.
        QCOMPARE(shown, (QStringList{macShortDate(local(2024, 5, 31)), macShortDate(local(2024, 5, 1)),
                                     macShortDate(local(2024, 4, 30))}));
        auto scope = makeScope(local(2024, 5, 1));
        // 1 May and 31 May count in May and 30 April doesn't, which gives 2. A day shifted across
        // a month edge would change this number.
        QCOMPARE(scope->transactionScope().filter(rows, QTimeZone::systemTimeZone(), {}).size(), 2);
    }

    // The account still limits the rows, but the filters don't. Search text and direction would
    // each empty the result if applied, and the open start date of 2020 would let January and
    // March in.
    void previousMonthIgnoresTheFilters()
    {
        auto scope = makeScope(local(2025, 3, 1));
        const QUuid account = QUuid::createUuid();
        scope->setAccountId(account);
        scope->setSearchText(QStringLiteral("nothing matches this"));
        scope->setDirection(TransactionScope::Direction::incoming);
        scope->setStartDate(local(2020, 1, 1));
        // The rows sit on the edges of February: 28 February 23:59 and 1 February 00:00 belong to
        // it, 31 January 23:59 and 1 March 00:00 don't. The fourth case is a February row of
        // another account.
        const QList<Transaction> rows = {transaction(local(2025, 2, 28, 23, 59), QStringLiteral("a"), Decimal(-5), account),
                                         transaction(local(2025, 2, 1), QStringLiteral("b"), Decimal(-6), account),
                                         transaction(local(2025, 2, 10), QStringLiteral("other account"), Decimal(-1),
                                                     QUuid::createUuid()),
                                         transaction(local(2025, 3, 1), QStringLiteral("this month"), Decimal(-1), account),
                                         transaction(local(2025, 1, 31, 23, 59), QStringLiteral("january"), Decimal(-1),
                                                     account)};
        QStringList names;
        for (const Transaction &t : scope->previousMonthTransactions(rows))
            names << t.description();
        QCOMPARE(names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    void reconcile_data()
    {
        // Entities: "home" (active), "old" (archived), "shop" (active); accounts: one of
        // home, one of shop, one without entity.
        QTest::addColumn<bool>("noEntities");
        // Entities and accounts are named by keys that the test body looks up in its ids table. An
        // empty string means none.
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("defaultEntity");
        QTest::addColumn<bool>("archiveAll");
        QTest::addColumn<QString>("expectedEntity");
        QTest::addColumn<QString>("expectedAccount");
        QTest::newRow("no entities: none, account stays")
            << true << "unknown" << "home account" << "" << false << "" << "home account";
        QTest::newRow("archived entity stays") << false << "old" << "" << "" << false << "old" << "";
        QTest::newRow("sentinel stays") << false << "unassigned" << "" << "" << false << "unassigned" << "";
        QTest::newRow("unknown: stored default") << false << "unknown" << "" << "shop" << false << "shop" << "";
        QTest::newRow("unknown: default not tested against activity")
            << false << "unknown" << "" << "old" << false << "old" << "";
        QTest::newRow("unknown: first active") << false << "unknown" << "" << "" << false << "home" << "";
        QTest::newRow("none: first active") << false << "" << "" << "" << false << "home" << "";
        // Archiving all three entities leaves no active one to fall back on, so the scope ends
        // without an entity.
        QTest::newRow("unknown, nothing active") << false << "unknown" << "" << "" << true << "" << "";
        QTest::newRow("account of another entity dropped")
            << false << "home" << "shop account" << "" << false << "home" << "";
        QTest::newRow("own account stays") << false << "shop" << "shop account" << "" << false << "shop" << "shop account";
        QTest::newRow("sentinel keeps an unassigned account")
            << false << "unassigned" << "loose account" << "" << false << "unassigned" << "loose account";
        QTest::newRow("sentinel drops an entity's account")
            << false << "unassigned" << "home account" << "" << false << "unassigned" << "";
        // Without an entity there is no set of accounts to check against, so the account remains
        // although its owner is archived.
        QTest::newRow("no entity left: any account stays")
            << false << "unknown" << "home account" << "" << true << "" << "home account";
    }
    void reconcile()
    {
        QFETCH(bool, noEntities);
        QFETCH(QString, entity);
        QFETCH(QString, account);
        QFETCH(QString, defaultEntity);
        QFETCH(bool, archiveAll);
        QFETCH(QString, expectedEntity);
        QFETCH(QString, expectedAccount);

        // Has its own settings, apart from m_settings: the stores keep the default entity in the
        // former, the scope its last entity in the latter. Declared before the stores, it also
        // outlives them.
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        FinancialEntityStore entities(fixture.context(), fixture.settings());
        BankAccountStore accounts(fixture.context(), fixture.settings());

        QHash<QString, QUuid> ids;
        // An id that no store knows, standing for an entity that has since disappeared.
        ids.insert(QStringLiteral("unknown"), QUuid::createUuid());
        ids.insert(QStringLiteral("unassigned"), FinancialEntityStore::unassignedID());
        if (!noEntities) {
            for (const QString &name : {QStringLiteral("home"), QStringLiteral("old"), QStringLiteral("shop")}) {
                auto created = makeEntity(name);
                QVERIFY(entities.create(created).ok());
                ids.insert(name, created->id());
                if (archiveAll || name == QLatin1String("old"))
                    QVERIFY(entities.archive(created).ok());
            }
        }
        // With noEntities set, "home" and "shop" are not in ids, so the fallback gives the
        // accounts a random owner that doesn't exist. They still differ from the loose account,
        // which has no owner at all.
        const QList<std::pair<QString, std::optional<QUuid>>> accountOwners = {
            {QStringLiteral("home account"), ids.value(QStringLiteral("home"), QUuid::createUuid())},
            {QStringLiteral("shop account"), ids.value(QStringLiteral("shop"), QUuid::createUuid())},
            {QStringLiteral("loose account"), std::nullopt}};
        for (const auto &[name, owner] : accountOwners) {
            const BankAccount created = makeAccount(name, owner);
            QVERIFY(accounts.upsert(created).ok());
            ids.insert(name, created.id());
        }
        if (!defaultEntity.isEmpty())
            QVERIFY(entities.setDefaultEntityId(ids.value(defaultEntity)));

        // A misspelt name in the table doesn't fail here: QHash::value returns a null QUuid for an
        // unknown key, which then looks like a given id.
        const auto idOf = [&](const QString &name) {
            return name.isEmpty() ? std::nullopt : std::optional<QUuid>(ids.value(name));
        };
        auto scope = makeScope();
        scope->setEntityId(idOf(entity));
        scope->setAccountId(idOf(account));
        // Tells reconcile which accounts belong to an entity. nullopt means no restriction,
        // whereas an empty set means the entity has no accounts, so an account choice can't stay;
        // the two must not be confused.
        const auto accountIdsIn = [&](const std::optional<QUuid> &id) -> std::optional<QSet<QUuid>> {
            if (!id)
                return std::nullopt;
            // No account carries the unassigned id as its owner, so the loop below would find
            // nothing for it. The store supplies this set instead.
            if (*id == FinancialEntityStore::unassignedID())
                return entities.unassignedAccountIds();
            QSet<QUuid> out;
            for (const BankAccount &a : accounts.allAccounts())
                if (a.entityId() == id)
                    out.insert(a.id());
            return out;
        };
        scope->reconcile(entities, accountIdsIn);
        QCOMPARE(scope->entityId(), idOf(expectedEntity));
        QCOMPARE(scope->accountId(), idOf(expectedAccount));
        // The reconciled entity is what the next window starts with.
        QCOMPARE(m_settings->string(QLatin1String(MacScope::lastEntityIdKey)),
                 expectedEntity.isEmpty() ? std::nullopt : std::optional<QString>(uuidText(ids.value(expectedEntity))));
    }
};

// Supplies main with an application object, which the tests that wait for the event loop rely on.
// The class with Q_OBJECT is defined in a source file, so its moc output must be included after
// it, as the last line does.
QTEST_MAIN(TestMacScope)
#include "tst_MacScope.moc"
