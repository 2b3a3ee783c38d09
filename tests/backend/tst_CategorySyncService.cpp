/*
 * Pulls category rows from a fake backend into an in-process ledger and checks what is stored and
 * what is asked for next. A sync builds a query from the saved cursor, fetches rows, filters and
 * cleans them, then inserts or updates entities by key. Two separate times come out of it: the
 * cursor, taken from the rows' own stamps, and the last sync date, taken from the local clock.
 * Failures are reported through lastError while the future still completes.
 */
#include "backend/CategorySyncService.h"
#include "backend/LiveSupabaseClient.h"
#include "core/Clock.h"
#include "model/SyncedCategoryEntity.h"

#include "../support/BackendTesting.h"
#include "../support/FutureTesting.h"
#include "../support/StoreTesting.h"

#include <QJsonArray>
#include <QTest>
#include <QUrlQuery>

namespace {

// Builds a row that passes the checks, so a test can spoil one field at a time. The Dutch and
// French labels derive from the English one, so bad text in en reaches all three. The colour is in
// lowercase to show that it is normalised on the way in.
QJsonObject row(const QString &key, const QString &en, const QString &updatedAt, qint64 sort = 1)
{
    return QJsonObject{{u"key"_qs, key},           {u"label_nl"_qs, en + u" nl"_qs}, {u"label_fr"_qs, en + u" fr"_qs},
                       {u"label_en"_qs, en},       {u"icon_name"_qs, u"cart"_qs},    {u"color_hex"_qs, u"#12ab34"_qs},
                       {u"source"_qs, u"community"_qs}, {u"sort_order"_qs, sort},   {u"updated_at"_qs, updatedAt},
                       {u"status"_qs, u"active"_qs}};
}

struct Fixture
{
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(u"settings.json"_qs)};
    std::shared_ptr<ModelContainer> container = openLedgerContainer();
    FakeSupabaseBackend backend;
    LiveSupabaseClient client{backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey)};

    QList<std::shared_ptr<SyncedCategoryEntity>> stored() { return container->mainContext().fetch<SyncedCategoryEntity>().value(); }
    // Reads the filter of the latest request. Full decoding turns %2B back into "+", so the result
    // can be compared with the server's original text.
    QString lastUpdatedAtFilter() const
    {
        const QUrlQuery query(QString::fromUtf8(backend.requests().last().query()));
        return query.queryItemValue(u"updated_at"_qs, QUrl::FullyDecoded);
    }
};

} // namespace

// Community categories pulled into the stored synced categories: the query, the cursor
// from the server's own time stamps, the rows skipped, the hourly rhythm.
class TestCategorySyncService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void queryFilters()
    {
        // Without a cursor there is no updated_at entry, so the first pull asks for the full list;
        // with one, "gt." asks for strictly newer rows.
        QCOMPARE(CategorySyncService::query(std::nullopt),
                 (QMap<QString, QString>{{u"source"_qs, u"eq.community"_qs}, {u"status"_qs, u"eq.active"_qs}}));
        QCOMPARE(CategorySyncService::query(u"2025-01-31T10:00:00Z"_qs).value(u"updated_at"_qs), u"gt.2025-01-31T10:00:00Z"_qs);
    }

    // The cursor is the newest updated_at received, not this machine's clock.
    void cursorFromTheServersTimeStamps()
    {
        Fixture f;
        // This machine's clock runs a day behind the server.
        ScopedFixedClock clock(QDateTime(QDate(2025, 1, 30), QTime(9, 0), Qt::UTC));
        // Beta's stamp is 10:30 UTC once its offset is taken off, about half an hour after
        // Alpha's, so it must become the cursor.
        f.backend.setRows(u"categories"_qs, QJsonArray{row(u"a"_qs, u"Alpha"_qs, u"2025-01-31T10:00:00.250+00:00"_qs),
                                                       row(u"b"_qs, u"Beta"_qs, u"2025-01-31T11:30:00+01:00"_qs)});
        CategorySyncService sync(f.client, f.container->mainContext(), f.settings);
        QVERIFY(waitFor(sync.sync()));
        QVERIFY2(!sync.lastError(), qPrintable(sync.lastError().value_or(QString())));
        QCOMPARE(sync.syncedCategoryCount(), 2);
        QVERIFY(f.lastUpdatedAtFilter().isEmpty());
        // The second pull returns nothing; it is made only to see which cursor is sent.
        f.backend.setRows(u"categories"_qs, QJsonArray{});
        QVERIFY(waitFor(sync.sync()));
        // Exactly the server's text, "+" and fraction included.
        QCOMPARE(f.lastUpdatedAtFilter(), u"gt.2025-01-31T11:30:00+01:00"_qs);
        // A bare "+" in a query is commonly read as a space, which would spoil the offset, so it
        // has to travel percent-encoded.
        QVERIFY(f.backend.requests().last().target.contains("%2B01%3A00"));
        // The date shown to the user comes from the local clock, here a day behind, and is kept
        // apart from the cursor.
        QCOMPARE(sync.lastSyncDate(), std::optional(Clock::now()));
    }

    void rowsSkippedOrCleaned()
    {
        Fixture f;
        // Three of these rows are dropped: a label with markup, an empty French label and a label
        // of 101 characters. A lone ">" is not markup, so that row stays. An unusable icon or
        // colour does not drop a row; it is replaced by a default.
        QJsonObject markup = row(u"m"_qs, u"<b>Bold</b>"_qs, u"2025-01-31T10:00:00Z"_qs);
        QJsonObject oneBracket = row(u"o"_qs, u"a > b"_qs, u"2025-01-31T10:00:00Z"_qs);
        QJsonObject noFrench = row(u"f"_qs, u"French"_qs, u"2025-01-31T10:00:00Z"_qs);
        noFrench.insert(u"label_fr"_qs, QString());
        QJsonObject longLabel = row(u"l"_qs, QString(101, u'x'), u"2025-01-31T10:00:00Z"_qs);
        QJsonObject oddLooks = row(u"z"_qs, u"Odd"_qs, u"2025-01-31T10:00:00Z"_qs);
        oddLooks.insert(u"icon_name"_qs, u"../../evil"_qs);
        oddLooks.insert(u"color_hex"_qs, u"red"_qs);
        f.backend.setRows(u"categories"_qs, QJsonArray{markup, oneBracket, noFrench, longLabel, oddLooks,
                                                       row(u"o"_qs, u"a > b again"_qs, u"2025-01-31T10:00:00Z"_qs, 7)});
        CategorySyncService sync(f.client, f.container->mainContext(), f.settings);
        QVERIFY(waitFor(sync.sync()));
        // Six rows arrive and three are dropped; of the other three, two share the key "o", which
        // leaves two entities.
        QCOMPARE(sync.syncedCategoryCount(), 2);
        QHash<QString, std::shared_ptr<SyncedCategoryEntity>> byKey;
        for (const auto &entity : f.stored())
            byKey.insert(entity->key(), entity);
        QCOMPARE(byKey.keys().size(), 2);
        // Two rows with one key: the second updates the first.
        QCOMPARE(byKey.value(u"o"_qs)->labelEn(), u"a > b again"_qs);
        // The version comes from the row's sort_order, 7 in the second row with this key.
        QCOMPARE(byKey.value(u"o"_qs)->syncVersion(), 7);
        QCOMPARE(byKey.value(u"o"_qs)->colorHex(), u"#12AB34"_qs);
        // The path-like icon name and the colour word are replaced by these fallbacks, so neither
        // reaches the stored entity.
        QCOMPARE(byKey.value(u"z"_qs)->iconName(), u"tag"_qs);
        QCOMPARE(byKey.value(u"z"_qs)->colorHex(), u"#8E8E93"_qs);
    }

    void failureKeepsTheDate()
    {
        Fixture f;
        f.backend.fail(FakeSupabaseBackend::Route::restGet, {500, "{}"});
        CategorySyncService sync(f.client, f.container->mainContext(), f.settings);
        QVERIFY(waitFor(sync.sync()));
        QVERIFY(sync.lastError());
        QVERIFY(!sync.lastSyncDate());
        QVERIFY(!sync.isSyncing());
        // A successful status with a body that cannot be decoded, as key is a number, must count
        // as a failure too and store nothing.
        f.backend.fail(FakeSupabaseBackend::Route::restGet, {200, R"([{"key":1}])"});
        QVERIFY(waitFor(sync.sync()));
        QVERIFY(sync.lastError());
        QCOMPARE(sync.syncedCategoryCount(), 0);
    }

    void hourlyRhythm()
    {
        Fixture f;
        f.backend.setRows(u"categories"_qs, QJsonArray{});
        // One start time with fixed offsets lets the test move the clock across the hour without
        // waiting.
        const QDateTime start(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
        Clock::setFixed(start);
        CategorySyncService sync(f.client, f.container->mainContext(), f.settings);
        QVERIFY(waitFor(sync.syncIfNeeded()));
        QCOMPARE(f.backend.requests().size(), 1);
        // One second short of the hour: the call completes without a request.
        Clock::setFixed(start.addSecs(3599));
        QVERIFY(waitFor(sync.syncIfNeeded()));
        QCOMPARE(f.backend.requests().size(), 1);
        // At exactly 3600 seconds the next pull is due, so the limit itself counts as elapsed.
        Clock::setFixed(start.addSecs(3600));
        QVERIFY(waitFor(sync.syncIfNeeded()));
        QCOMPARE(f.backend.requests().size(), 2);
        Clock::reset();
    }
};

QTEST_GUILESS_MAIN(TestCategorySyncService)
#include "tst_CategorySyncService.moc"
