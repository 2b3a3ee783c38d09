/*
 * Checks the daily recording of net worth: items are grouped by entity and summed into one
 * snapshot per entity for the current day. A typical test inserts items and perhaps older
 * snapshots, saves, calls record() and compares all stored snapshots as text figures. Save signals
 * are counted, because a call that changes nothing must not save. Repeated calls on one day
 * correct the existing snapshot instead of adding another, and other days stay untouched. Failed
 * fetches and saves must be reported and leave no pending changes in the context.
 */
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "planning/NetWorthHistoryService.h"

#include "DecimalTesting.h"
#include "PlanningTesting.h"
#include "StoreTesting.h"

#include <QSignalSpy>
#include <QTest>

using planning_testing::dec;

namespace {

using Snapshot = NetWorthSnapshotEntity;

const QTimeZone zone = QTimeZone::systemTimeZone();
const QDateTime now(QDate(2025, 6, 15), QTime(9, 30));
// Expected day of a snapshot: the service stores the start of the day, not the moment of the call.
const QDateTime today = QDate(2025, 6, 15).startOfDay();
const QDateTime tomorrow = QDate(2025, 6, 16).startOfDay();

// Holds the amounts as text, so a comparison covers the printed form of the decimals.
struct Figures
{
    std::optional<QUuid> entity;
    QString assets;
    QString liabilities;
    QString investable;
};

bool operator==(const Figures &a, const Figures &b)
{
    return a.entity == b.entity && a.assets == b.assets && a.liabilities == b.liabilities && a.investable == b.investable;
}

// QCOMPARE finds this overload through the namespace of the type and frees the returned buffer. It
// lets a failed comparison print the figures.
char *toString(const Figures &f)
{
    return QTest::toString(QStringLiteral("(%1 %2 %3 %4)")
                               .arg(f.entity ? f.entity->toString() : QStringLiteral("none"), f.assets, f.liabilities,
                                    f.investable));
}

}  // namespace

Q_DECLARE_METATYPE(Figures)

class TestNetWorthHistoryService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test gets its own store; m_added is emptied because its snapshots belonged to the
    // previous one.
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        QVERIFY(m_fixture->isValid());
        m_added.clear();
    }
    void cleanup() { m_fixture.reset(); }

    void noItemsWriteNothing()
    {
        QSignalSpy saves(&context(), &ModelContext::didSave);
        QVERIFY(record(m_default).ok());
        QCOMPARE(saves.count(), 0);
        QCOMPARE(snapshots().size(), 0);
    }

    // The default entity gets 1000 + 500 + 8000 = 9500 in assets; the vehicle is not investable,
    // which leaves 1500. The other entity's investable amount stays 2500: its credit card debt of
    // 200 is not subtracted.
    void oneSnapshotPerEntityAndItemsWithoutEntityGoToTheDefault()
    {
        const QUuid other = QUuid::createUuid();
        addItem(NetWorthCategory::bankAccount, "1000", m_default);
        addItem(NetWorthCategory::savingsAccount, "500", std::nullopt);
        addItem(NetWorthCategory::vehicle, "8000", std::nullopt);
        addItem(NetWorthCategory::carLoan, "3000", m_default);
        addItem(NetWorthCategory::investments, "2500", other);
        addItem(NetWorthCategory::creditCard, "200", other);
        QVERIFY(context().save().ok());

        QVERIFY(record(m_default).ok());
        QCOMPARE(figures(), (QList<Figures>{{m_default, "9500", "3000", "1500"}, {other, "2500", "200", "2500"}}));
        for (const auto &s : snapshots())
            QCOMPARE(s->day(), today);
    }

    // With no default to fall back on, the snapshot carries no entity either. Property adds
    // nothing to the investable figure.
    void withoutDefaultEntityItemsWithoutEntityShareOneSnapshot()
    {
        addItem(NetWorthCategory::property, "300000", std::nullopt);
        addItem(NetWorthCategory::mortgage, "200000", std::nullopt);
        QVERIFY(context().save().ok());
        QVERIFY(record(std::nullopt).ok());
        QCOMPARE(figures(), (QList<Figures>{{std::nullopt, "300000", "200000", "0"}}));
    }

    void aSecondCallWithUnchangedItemsDoesNotSave()
    {
        addItem(NetWorthCategory::bankAccount, "1000", std::nullopt);
        QVERIFY(context().save().ok());
        // Created after the item is saved, so the spy counts just the saves made by
        // recordSnapshot().
        QSignalSpy saves(&context(), &ModelContext::didSave);
        QVERIFY(record(m_default).ok());
        QCOMPARE(saves.count(), 1);
        QVERIFY(record(m_default).ok());
        QVERIFY(record(m_default, now.addSecs(3600 * 12)).ok());  // later the same day
        QCOMPARE(saves.count(), 1);
        QVERIFY(!context().hasChanges());
    }

    // Which of the day's stored snapshots are taken over, and how.
    void existingSnapshotsOfTheDay_data()
    {
        QTest::addColumn<QList<Figures>>("stored");
        QTest::addColumn<QList<QDateTime>>("days");
        QTest::addColumn<QList<Figures>>("expected");  // by day, then row
        QTest::addColumn<bool>("saves");
        // Matches the single bank account of 1000 that the test adds; stale differs from it in the
        // sums, noEntity in the owner alone.
        const Figures right{m_default, "1000", "0", "1000"};
        const Figures stale{m_default, "10", "0", "10"};
        const Figures noEntity{std::nullopt, "1000", "0", "1000"};
        QTest::newRow("up to date at the start of the day")
            << QList<Figures>{right} << QList<QDateTime>{today} << QList<Figures>{right} << false;
        QTest::newRow("right sums at 14:00 are moved to the start")
            << QList<Figures>{right} << QList<QDateTime>{today.addSecs(14 * 3600)} << QList<Figures>{right} << true;
        QTest::newRow("stale sums corrected") << QList<Figures>{stale} << QList<QDateTime>{today}
                                              << QList<Figures>{right} << true;
        QTest::newRow("a snapshot without entity is taken over")
            << QList<Figures>{noEntity} << QList<QDateTime>{today} << QList<Figures>{right} << true;
        // The offsets are one hour, one minute and two hours, so the second snapshot is the
        // earliest. It stays and is corrected to 1000, although the third already holds the right
        // sums; the other two go.
        QTest::newRow("three of today: the earliest stays")
            << QList<Figures>{stale, stale, right}
            << QList<QDateTime>{today.addSecs(3600), today.addSecs(60), today.addSecs(7200)} << QList<Figures>{right}
            << true;
        // The day ends before the next midnight, so tomorrow's snapshot keeps its stale 10 and a
        // new one is written for today.
        QTest::newRow("tomorrow's start is outside the day")
            << QList<Figures>{stale} << QList<QDateTime>{tomorrow} << QList<Figures>{right, stale} << true;
        // One second before midnight still belongs to 14 June, so the old figures stay as history.
        QTest::newRow("yesterday stays") << QList<Figures>{stale} << QList<QDateTime>{today.addSecs(-1)}
                                         << QList<Figures>{stale, right} << true;
    }
    void existingSnapshotsOfTheDay()
    {
        QFETCH(QList<Figures>, stored);
        QFETCH(QList<QDateTime>, days);
        QFETCH(QList<Figures>, expected);
        QFETCH(bool, saves);
        addItem(NetWorthCategory::bankAccount, "1000", std::nullopt);
        for (qsizetype i = 0; i < stored.size(); ++i)
            addSnapshot(days[i], stored[i]);
        QVERIFY(context().save().ok());

        QSignalSpy spy(&context(), &ModelContext::didSave);
        QVERIFY(record(m_default).ok());
        // If everything is already right, no save may happen; otherwise all corrections go out in
        // a single one.
        QCOMPARE(spy.count(), saves ? 1 : 0);
        QCOMPARE(figures(), expected);
        const auto kept = snapshots();
        const auto todays = std::count_if(kept.begin(), kept.end(), [](const auto &s) { return s->day() == today; });
        QCOMPARE(todays, 1);
        // The earliest of several is the one kept.
        if (stored.size() == 3) {
            QCOMPARE(kept.size(), 1);
            // Compares pointers, not figures: the kept snapshot must be the very object inserted
            // second, not a replacement with the same sums.
            QCOMPARE(m_added.value(1), kept.first());
        }
    }

    // An entity whose items are gone still has a snapshot for today from the earlier call. It is
    // set to zero rather than removed, while the previous day's 3900 is left alone.
    void anEntityWithoutItemsGoesToZeroForToday()
    {
        const QUuid other = QUuid::createUuid();
        auto item = addItem(NetWorthCategory::investments, "4000", other);
        addItem(NetWorthCategory::bankAccount, "700", m_default);
        addSnapshot(today.addSecs(-86400), {other, "3900", "0", "3900"});
        QVERIFY(context().save().ok());
        QVERIFY(record(m_default).ok());

        context().delete_(item);
        QVERIFY(context().save().ok());
        QVERIFY(record(m_default).ok());
        QCOMPARE(figures(), (QList<Figures>{{other, "3900", "0", "3900"}, {other, "0", "0", "0"},
                                            {m_default, "700", "0", "700"}}));

        // The last item of all deleted: today is zero for everyone, the past stays.
        deleteAllItems();
        // No items exist now, as in noItemsWriteNothing(), but today's snapshots do, so this call
        // has something to write.
        QVERIFY(record(m_default).ok());
        QCOMPARE(figures(), (QList<Figures>{{other, "3900", "0", "3900"}, {other, "0", "0", "0"},
                                            {m_default, "0", "0", "0"}}));
    }

    void aFailedSaveIsReportedAndLeavesNothingPending()
    {
        addItem(NetWorthCategory::bankAccount, "1000", std::nullopt);
        // A snapshot already stored for today makes the service change a row instead of adding
        // one, and that is the operation refused below.
        addSnapshot(today, {m_default, "10", "0", "10"});
        QVERIFY(context().save().ok());
        QVERIFY(m_fixture->refuse(QStringLiteral("NetWorthSnapshotEntity"), QStringLiteral("UPDATE")));

        const StoreResult<void> result = record(m_default);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind(), StoreError::Kind::saveFailed);
        // The change to 1000 must be undone in the context too, or the next unrelated save would
        // write it.
        QVERIFY(!context().hasChanges());
        QCOMPARE(figures(), (QList<Figures>{{m_default, "10", "0", "10"}}));

        QVERIFY(m_fixture->allow(QStringLiteral("NetWorthSnapshotEntity"), QStringLiteral("UPDATE")));
        QVERIFY(record(m_default).ok());
        QCOMPARE(figures(), (QList<Figures>{{m_default, "1000", "0", "1000"}}));
    }

    void aFailedSnapshotFetchWritesNothing()
    {
        addItem(NetWorthCategory::bankAccount, "1000", std::nullopt);
        QVERIFY(context().save().ok());
        QVERIFY(m_fixture->hide(QStringLiteral("NetWorthSnapshotEntity")));
        QSignalSpy saves(&context(), &ModelContext::didSave);
        const StoreResult<void> result = record(m_default);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind(), StoreError::Kind::fetchFailed);
        QVERIFY(!context().hasChanges());
        QCOMPARE(saves.count(), 0);
        // Needed before counting: snapshots() returns an empty list for a failed fetch as well,
        // which would make the check below meaningless.
        QVERIFY(m_fixture->restore(QStringLiteral("NetWorthSnapshotEntity")));
        QCOMPARE(snapshots().size(), 0);
    }

    void theDayIsTheCalendarsDay()
    {
        // 23:30 on 15 June in Brussels is already 16 June in Tokyo.
        const QTimeZone tokyo("Asia/Tokyo");
        const QDateTime late(QDate(2025, 6, 15), QTime(23, 30), QTimeZone("Europe/Brussels"));
        addItem(NetWorthCategory::bankAccount, "1000", std::nullopt);
        QVERIFY(context().save().ok());
        // The zone passed in decides the day, not the one carried by the time: 23:30 in Brussels
        // is 21:30 UTC and 06:30 in Tokyo.
        QVERIFY(NetWorthHistoryService::recordSnapshot(context(), m_default, late, tokyo).ok());
        QCOMPARE(snapshots().value(0)->day(), QDate(2025, 6, 16).startOfDay(tokyo));
    }

private:
    ModelContext &context() { return m_fixture->context(); }

    // Defaults to the fixed time, so results do not depend on the day the tests run.
    StoreResult<void> record(const std::optional<QUuid> &defaultEntity, const QDateTime &when = now)
    {
        return NetWorthHistoryService::recordSnapshot(context(), defaultEntity, when, zone);
    }

    std::shared_ptr<NetWorthItemEntity> addItem(NetWorthCategory category, const char *amount,
                                                const std::optional<QUuid> &entity)
    {
        auto item = std::make_shared<NetWorthItemEntity>(QStringLiteral("item"), category, dec(amount), std::nullopt);
        item->setEntityId(entity);
        context().insert(item);
        return item;
    }

    void addSnapshot(const QDateTime &day, const Figures &f)
    {
        auto s = std::make_shared<Snapshot>(day, dec(qPrintable(f.assets)), dec(qPrintable(f.liabilities)),
                                            dec(qPrintable(f.investable)));
        s->setEntityId(f.entity);
        context().insert(s);
        // Keeps insertion order, so an index in m_added matches the index in the data row's stored
        // list.
        m_added.append(s);
    }

    void deleteAllItems()
    {
        QVERIFY(context().deleteAll<NetWorthItemEntity>().ok());
        QVERIFY(context().save().ok());
    }

    // Every stored snapshot, by day, then in the order saved.
    QList<std::shared_ptr<Snapshot>> snapshots()
    {
        auto rows = context().fetch(FetchDescriptor<Snapshot>(std::nullopt, {{Snapshot::Field::day}}));
        return rows.ok() ? rows.value() : QList<std::shared_ptr<Snapshot>>{};
    }

    QList<Figures> figures()
    {
        QList<Figures> out;
        for (const auto &s : snapshots()) {
            out.append({s->entityId(), s->assets().toString(), s->liabilities().toString(), s->investable().toString()});
        }
        return out;
    }

    std::unique_ptr<StoreFixture> m_fixture;
    // Made once for the whole run, unlike m_fixture, so the data functions and the tests see the
    // same id.
    const QUuid m_default = QUuid::createUuid();
    QList<std::shared_ptr<Snapshot>> m_added;
};


QTEST_GUILESS_MAIN(TestNetWorthHistoryService)
#include "tst_NetWorthHistoryService.moc"
