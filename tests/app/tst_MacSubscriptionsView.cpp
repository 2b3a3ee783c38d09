/*
 * Runs the subscriptions view on a fixture ledger while the clock stands at noon on 10 March 2025.
 * The Subscriptions helper adds the payments, builds the view on the fixture's store and scope,
 * and reads stored decisions back from the settings. The view computes asynchronously, so tests
 * call settle() before they read the results of a new run. Some checks sit between a change and
 * settle() on purpose, to see what the view does while the old rows are still on screen.
 */
#include "SectionTesting.h"

#include "analysis/SubscriptionDecisions.h"
#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "sections/subscriptions/MacSubscriptionsView.h"
#include "stores/FinancialEntityStore.h"
#include "widgets/AppTheme.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacProgressBar.h"
#include "widgets/MacStatCard.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>

using sectiontesting::addRows;
using sectiontesting::monthly;
using sectiontesting::settle;

namespace {

const QDateTime today(QDate(2025, 3, 10), QTime(12, 0));

struct Subscriptions
{
    // Declared before the view, so it is destroyed after it: the view is built on this fixture's
    // store and scope.
    LedgerViewFixture fixture;
    std::unique_ptr<MacSubscriptionsView> view;

    // Netflix 15.99 on the 20th (next 20 March) and Spotify 10.99 on the 5th (paid for
    // March), in the account given.
    void seed(std::optional<QUuid> account = std::nullopt)
    {
        // Four payments from 20 November end on 20 February, and four from 5 December end on 5
        // March. On 10 March that leaves Netflix still to come this month and Spotify already
        // paid.
        addRows(fixture, monthly(QStringLiteral("Netflix"), "-15.99", "subscriptions", QDate(2024, 11, 20), 4, account) +
                             monthly(QStringLiteral("Spotify"), "-10.99", "subscriptions", QDate(2024, 12, 5), 4, account));
    }
    // The first run belongs to the scope set at this point, so a test that needs an entity or
    // month for it sets that beforehand. A second call would destroy the earlier view and leave
    // its reference dangling.
    MacSubscriptionsView &open()
    {
        view = std::make_unique<MacSubscriptionsView>(*fixture.store, fixture.scope);
        return *view;
    }
    QStringList names() const
    {
        QStringList out;
        for (const Subscription &s : view->rows())
            out << s.displayName();
        return out;
    }
    QString prefix(const std::optional<QUuid> &entity)
    {
        return fixture.store->financialEntityStore().settingsKeyPrefix(entity);
    }
    // Reads through a SubscriptionDecisions of its own, not the one the view holds, so a result
    // shows that the decision reached the settings under that entity's prefix. Nothing stored
    // gives an empty optional.
    std::optional<SubscriptionDecisions::Decision> stored(const std::optional<QUuid> &entity, const QString &key)
    {
        return SubscriptionDecisions(fixture.settings(), prefix(entity)).decision(key);
    }
};

} // namespace

class TestMacSubscriptionsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and cleanup() after it, also when a check
    // fails, so a fixed clock does not leak into the next test.
    void init() { Clock::setFixed(today); }
    void cleanup() { Clock::reset(); }

    void progressThenTableMostExpensiveFirst()
    {
        Subscriptions subs;
        subs.seed();
        MacSubscriptionsView &view = subs.open();
        // Has to be read before settle(), while the first computation is still pending.
        QVERIFY(view.showsProgress());
        QVERIFY(settle(view));
        QVERIFY(!view.showsProgress());
        QVERIFY(!view.showsEmptyState());
        QCOMPARE(subs.names(), (QStringList{QStringLiteral("Netflix"), QStringLiteral("Spotify")}));
        const SubscriptionsSummary &summary = view.computed()->summary;
        QCOMPARE(view.tile(0)->content().value, MoneyText::euroFormatted(summary.monthlyTotal()));
        QCOMPARE(view.tile(0)->content().comparison, L10n::mac_subs_count(2));
        QCOMPARE(view.tile(1)->content().value, MoneyText::euroFormatted(summary.yearlyTotal()));
        QCOMPARE(view.tile(1)->content().symbol, QStringLiteral("calendar"));
        // Spotify was paid on the 5th: paid, next in April.
        const Subscription &spotify = view.rows().at(1);
        const Subscription::Status status = spotify.status(today, CalendarDates::current());
        QCOMPARE(status.kind(), Subscription::Status::Kind::paidThisPeriod);
        QCOMPARE(view.statusText(1), L10n::subs_paid_next(macShortDate(status.date())));
        QCOMPARE(view.statusColour(1).rgba(), AppTheme::income().rgba());
    }

    void noTransactionsShowsZerosAndTheEmptyState()
    {
        Subscriptions subs;
        MacSubscriptionsView &view = subs.open();
        QVERIFY(settle(view));
        QVERIFY(view.showsEmptyState());
        QCOMPARE(view.emptyState()->symbol(), QStringLiteral("creditcard"));
        QCOMPARE(view.emptyState()->title(), L10n::mac_subs_empty());
        QCOMPARE(view.tile(0)->content().value, MoneyText::euroFormatted(Decimal(0)));
        QCOMPARE(view.tile(1)->content().value, MoneyText::euroFormatted(Decimal(0)));
        QCOMPARE(view.tile(0)->content().comparison, L10n::mac_subs_count(0));
    }

    void orderedByMonthlyCost()
    {
        const auto make = [](const char *name, const char *amount, RecurrenceFrequency frequency) {
            const Decimal value = *Decimal::parse(QString::fromLatin1(amount));
            return Subscription(QUuid::createUuid(), QString::fromLatin1(name), QString::fromLatin1(name), frequency,
                                TransactionCategory::subscriptions, value, value, today, today.addDays(20), 4, 0.9, true,
                                std::nullopt, std::nullopt);
        };
        SubscriptionsSummary summary;
        // Yearly stands in the middle so that returning the input unsorted fails. The two entries
        // of 10 a month tie, and the expected order keeps them as given here, not by name.
        summary.subscriptions = {make("monthly", "10", RecurrenceFrequency::monthly),
                                 make("yearly", "120", RecurrenceFrequency::yearly),
                                 make("also monthly", "10", RecurrenceFrequency::monthly)};
        QStringList order;
        for (const Subscription &s : MacSubscriptionsView::ordered(summary))
            order << s.displayName();
        // 120 a year is 10 a month; 10 a month is 10 x 365.25 / 30.44 / 12, a little less.
        QCOMPARE(order, (QStringList{QStringLiteral("yearly"), QStringLiteral("monthly"), QStringLiteral("also monthly")}));
    }

    void rejectingARowStoresItUnderTheEntityAndExcludesIt()
    {
        Subscriptions subs;
        const QUuid entity = subs.fixture.addEntity(QStringLiteral("Gezin"));
        subs.seed(subs.fixture.addAccount(QStringLiteral("Zicht"), entity));
        subs.fixture.scope.setEntityId(entity);
        MacSubscriptionsView &view = subs.open();
        QVERIFY(settle(view));
        QCOMPARE(view.rows().size(), 2);
        // The key, and Spotify's cost below, are copied while both rows are there; after the next
        // run this row is gone and Spotify moves up to index 0.
        const QString netflix = view.rows().at(0).counterpartyKey();
        QCOMPARE(view.menuItems(0), QStringList{L10n::mac_subs_not_a_subscription()});
        const Decimal spotifyMonthly = view.rows().at(1).monthlyCost();

        QVERIFY(view.rejectRow(0));
        QCOMPARE(subs.stored(entity, netflix), SubscriptionDecisions::Decision::rejected);
        QCOMPARE(subs.stored(std::nullopt, netflix), std::nullopt);
        // Until the new run ends, the old table stays.
        QCOMPARE(view.rows().size(), 2);
        QVERIFY(settle(view));
        QCOMPARE(subs.names(), QStringList{QStringLiteral("Spotify")});
        QCOMPARE(view.tile(0)->content().comparison,
                 L10n::mac_subs_count(1) + QStringLiteral(" \u00B7 ") + L10n::mac_subs_excluded_count(1));
        QCOMPARE(view.tile(0)->content().value, MoneyText::euroFormatted(spotifyMonthly));
    }

    void resetOnlyWithAStoredDecision()
    {
        Subscriptions subs;
        subs.seed();
        MacSubscriptionsView &view = subs.open();
        QVERIFY(settle(view));
        const QString spotify = view.rows().at(1).counterpartyKey();
        // Written past the view, straight into the settings, so the caches are invalidated next to
        // make the view compute again and pick it up.
        SubscriptionDecisions(subs.fixture.settings(), QString()).confirm(spotify);
        subs.fixture.store->invalidateCaches();
        QVERIFY(settle(view));
        QCOMPARE(view.menuItems(1), (QStringList{L10n::mac_subs_not_a_subscription(), L10n::mac_subs_reset_decision()}));
        QCOMPARE(view.menuItems(0), QStringList{L10n::mac_subs_not_a_subscription()});
        QVERIFY(view.resetRow(1));
        QCOMPARE(subs.stored(std::nullopt, spotify), std::nullopt);
        QVERIFY(settle(view));
        QCOMPARE(view.menuItems(1), QStringList{L10n::mac_subs_not_a_subscription()});
    }

    // The entity changes, and before the new entity's rows arrive the user rejects a row
    // still on screen: the decision belongs to the entity of that row.
    void decisionAfterAnEntitySwitchLandsWithTheRowsShown()
    {
        Subscriptions subs;
        const QUuid first = subs.fixture.addEntity(QStringLiteral("Gezin"));
        const QUuid second = subs.fixture.addEntity(QStringLiteral("Zaak"));
        subs.seed(subs.fixture.addAccount(QStringLiteral("Zicht"), first));
        // This account gets no payments, so the second entity ends in the empty state.
        subs.fixture.addAccount(QStringLiteral("Zakelijk"), second);
        subs.fixture.scope.setEntityId(first);
        MacSubscriptionsView &view = subs.open();
        QVERIFY(settle(view));
        const QString netflix = view.rows().at(0).counterpartyKey();

        subs.fixture.scope.setEntityId(second);
        // No settle() before this: the run for the second entity has begun, but the rows on screen
        // are still those of the first, and rejectRow(0) must write under the first.
        QVERIFY(view.isComputing());
        QVERIFY(view.rejectRow(0));
        QCOMPARE(subs.stored(first, netflix), SubscriptionDecisions::Decision::rejected);
        QCOMPARE(subs.stored(second, netflix), std::nullopt);
        QVERIFY(settle(view));
        QVERIFY(view.showsEmptyState());
        // Once the new run is in, the view's decisions object points at the second entity, so
        // later choices go there.
        QCOMPARE(view.decisions().storageKey(), subs.prefix(second) + QStringLiteral("subscriptions.decisions"));
    }

    void failedDecisionWriteIsShown()
    {
        Subscriptions subs;
        subs.seed();
        MacSubscriptionsView &view = subs.open();
        QVERIFY(settle(view));
        // The settings file becomes a folder: every write fails.
        const QString path = subs.fixture.settings().filePath();
        // A settings file that does not exist passes too; what matters is that the path is free
        // for mkpath.
        QVERIFY(QFile::remove(path) || !QFile::exists(path));
        QVERIFY(QDir().mkpath(path));
        const SubscriptionDecisions::Decisions before = view.decisions().decisions();
        QVERIFY(!view.rejectRow(0));
        // Nothing was decided: the row stays as it was.
        QCOMPARE(view.decisions().decisions(), before);
        auto *alert = view.window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->text(), L10n::mac_save_failed_title());
        // Deleting a child also takes it off its parent's list, so the window does not delete it
        // again.
        delete alert;
        QVERIFY(settle(view));
        QDir(path).removeRecursively();
    }

    // A past month: detection judges at its end, the next-charge column against today.
    void nextChargeAgainstToday()
    {
        Subscriptions subs;
        subs.seed();
        subs.fixture.scope.stepMonth(-1);
        MacSubscriptionsView &view = subs.open();
        QVERIFY(settle(view));
        // Without rows the loop below would pass without checking anything.
        QVERIFY(!view.rows().isEmpty());
        for (int row = 0; row < view.rows().size(); ++row) {
            const Subscription &s = view.rows().at(row);
            QCOMPARE(view.dueText(row), macShortDate(s.projectedDueDate(today, CalendarDates::current())));
            // Both sides are booleans, so the row must have the expense colour when due soon and
            // must not have it otherwise.
            QCOMPARE(view.dueColour(row).rgba() == AppTheme::expense().rgba(), s.isDueSoon(today, CalendarDates::current()));
        }
    }

    // The whole ledger takes long; the entity chosen right after is quick. The slow,
    // superseded run ends last and must not replace the entity's rows.
    void supersededRunNeverOverwritesTheNewer()
    {
        Subscriptions subs;
        const QUuid small = subs.fixture.addEntity(QStringLiteral("Klein"));
        subs.seed(subs.fixture.addAccount(QStringLiteral("Zicht"), small));
        // Neither these rows nor the Telenet payments are given the small entity's account. If the
        // whole-ledger run won, Telenet could turn up among the names.
        addRows(subs.fixture, sectiontesting::bulk(30000, QDate(2025, 3, 9)));
        addRows(subs.fixture, monthly(QStringLiteral("Telenet"), "-60", "telecom", QDate(2024, 11, 14), 4));
        MacSubscriptionsView &view = subs.open();
        // Set with no settle() in between, so the run started by open() is overtaken by this one.
        subs.fixture.scope.setEntityId(small);
        QVERIFY(settle(view));
        // The second field of the key, split at '|', is the entity id, which ties the result to
        // the newer run.
        QCOMPARE(view.key().section(u'|', 1, 1), small.toString(QUuid::WithoutBraces));
        QCOMPARE(subs.names(), (QStringList{QStringLiteral("Netflix"), QStringLiteral("Spotify")}));
    }
};

QTEST_MAIN(TestMacSubscriptionsView)
#include "tst_MacSubscriptionsView.moc"
