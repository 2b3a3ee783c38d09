/*
 * Exercises the holder of the spending alert settings over a JSON file store, and the rule that
 * turns a limit and an amount spent into a budget status. A test takes an empty store from
 * freshStore, may put raw values in it, and then builds the holder, which picks up what is stored
 * at that point. Setters are checked three ways: by their signals, by the raw store content, and
 * by a second holder built over the same store and prefix. Values must therefore be seeded before
 * the holder is created.
 */
#include "DecimalTesting.h"

#include "analysis/CategoryBudgetAlert.h"
#include "analysis/SpendingAlertSettings.h"
#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using C = TransactionCategory;

class TestSpendingAlertSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the store that freshStore hands out by reference.
    std::unique_ptr<SettingsStore> m_store;
    int m_files = 0;

    // Replaces the current store with one on a new path: s1.json, then s2.json, and so on. The
    // counter keeps rising over the whole run, because Qt Test calls every test function and data
    // row on the same object, so no test meets another's values. The previous store is destroyed
    // here, so neither a reference to it nor a holder built on it may be used after this call.
    SettingsStore &freshStore()
    {
        m_store = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("s%1.json").arg(++m_files)));
        return *m_store;
    }

    static QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(); }

private Q_SLOTS:
    void defaultsAreData()
    {
        QCOMPARE(SpendingAlertSettings::defaultThresholds().size(), 36);
        QCOMPARE(SpendingAlertSettings::alertableCategories().size(), 29);
        // Savings can be configured here although the monthly category spending of the alerts
        // service leaves it out; the two lists are not the same.
        QVERIFY(SpendingAlertSettings::alertableCategories().contains(C::savings));
        QVERIFY(!SpendingAlertSettings::alertableCategories().contains(C::refunds));
        // The first and last entries pin the order of the list, not just its content.
        QCOMPARE(SpendingAlertSettings::alertableCategories().first(), C::groceries);
        QCOMPARE(SpendingAlertSettings::alertableCategories().last(), C::other);
        QCOMPARE(SpendingAlertSettings::defaultThreshold(C::personalCare), 20.0);
        QCOMPARE(SpendingAlertSettings::defaultThreshold(C::gambling), 15.0);
    }

    void freshPrefix()
    {
        SpendingAlertSettings settings(freshStore(), QString());
        QCOMPARE(settings.comparisonPeriod(), ComparisonPeriod::lastMonth);
        QCOMPARE(settings.categoryThresholds().size(), 36);
        QCOMPARE(settings.maxAlerts(), 3);
        QVERIFY(settings.alertsEnabled());
        // Equality covers the whole entry, so this also proves that neither optional part is
        // filled by default.
        QCOMPARE(settings.threshold(C::subscriptions), (CategoryAlertThreshold{5, true, std::nullopt, std::nullopt}));
        QVERIFY(!settings.threshold(C::salary).enabled);
        // The prefix is put before the key unchanged, so the dot that separates them belongs to
        // the prefix. An empty prefix gives the bare key.
        QCOMPARE(settings.keys().maxAlerts, QStringLiteral("spendingAlert.maxAlerts"));
        SpendingAlertSettings entity(*m_store, QStringLiteral("entity.X."));
        QCOMPARE(entity.keys().alertsEnabled, QStringLiteral("entity.X.spendingAlert.enabled"));
    }

    // What a store holds, and what a new holder makes of it.
    void loading_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("maxAlerts");
        QTest::addColumn<bool>("enabled");
        const QString p = QStringLiteral("spendingAlert.comparisonPeriod");
        const QString t = QStringLiteral("spendingAlert.categoryThresholds");
        const QString m = QStringLiteral("spendingAlert.maxAlerts");
        const QString e = QStringLiteral("spendingAlert.enabled");
        const QJsonObject groceries{{QStringLiteral("threshold"), 70}, {QStringLiteral("enabled"), true}};
        // An unknown text falls back to lastMonth, whose enum value is 0, and leaves the other
        // settings alone.
        QTest::newRow("unknown period") << QVariantMap{{p, QStringLiteral("lastWeek")}} << 0 << 36 << 3 << true;
        QTest::newRow("year over year") << QVariantMap{{p, QStringLiteral("yearOverYear")}} << 2 << 36 << 3 << true;
        // The stored table replaces the default one and is not merged with it: two members come
        // in, the unknown one is skipped, and the table holds 1 entry, not 36.
        QTest::newRow("unknown member dropped")
            << QVariantMap{{t, json({{QStringLiteral("groceries"), groceries}, {QStringLiteral("nope"), groceries}})}}
            << 0 << 1 << 3 << true;
        // One malformed entry discards the whole table. Shopping lacks its enabled flag, so the
        // valid groceries entry is lost too and the 36 defaults come back.
        QTest::newRow("member without enabled")
            << QVariantMap{{t, json({{QStringLiteral("groceries"), groceries},
                                     {QStringLiteral("shopping"), QJsonObject{{QStringLiteral("threshold"), 1}}}})}}
            << 0 << 36 << 3 << true;
        // An unknown baseline inside an entry is stricter than an unknown common period: it
        // rejects the table and not just that one value.
        QTest::newRow("bad baseline")
            << QVariantMap{{t, json({{QStringLiteral("groceries"),
                                      QJsonObject{{QStringLiteral("threshold"), 1}, {QStringLiteral("enabled"), true},
                                                  {QStringLiteral("comparisonPeriod"), QStringLiteral("x")}}}})}}
            << 0 << 36 << 3 << true;
        QTest::newRow("not JSON") << QVariantMap{{t, QByteArray("{oops")}} << 0 << 36 << 3 << true;
        // A stored 0 is a real value and must not be taken for a missing one, which would give 3.
        QTest::newRow("maxAlerts 0") << QVariantMap{{m, 0}} << 0 << 36 << 0 << true;
        // Values outside the int range are clamped. The low 32 bits of 2^40 are all zero, so a
        // plain narrowing would give 0 here, and for the negative row below as well.
        QTest::newRow("maxAlerts beyond int") << QVariantMap{{m, qlonglong(1) << 40}} << 0 << 36 << INT_MAX << true;
        QTest::newRow("maxAlerts far below") << QVariantMap{{m, -(qlonglong(1) << 40)}} << 0 << 36 << INT_MIN << true;
        QTest::newRow("alerts off") << QVariantMap{{e, false}} << 0 << 36 << 3 << false;
    }
    void loading()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, period);
        QFETCH(int, entries);
        QFETCH(int, maxAlerts);
        QFETCH(bool, enabled);
        SettingsStore &store = freshStore();
        // The store is filled through its own interface before the holder exists, so the holder is
        // tested on loading alone.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QVERIFY(store.setValue(it.key(), it.value()));
        SpendingAlertSettings settings(store, QString());
        QCOMPARE(int(settings.comparisonPeriod()), period);
        QCOMPARE(settings.categoryThresholds().size(), entries);
        QCOMPARE(settings.maxAlerts(), maxAlerts);
        QCOMPARE(settings.alertsEnabled(), enabled);
        if (entries == 1) {
            // The others answer with their defaults, in the snapshot too.
            QCOMPARE(settings.threshold(C::groceries).threshold, 70.0);
            QCOMPARE(settings.threshold(C::shopping).threshold, 40.0);
            // The holder keeps just the 1 entry it loaded, while the snapshot fills in the rest,
            // so code working on a snapshot finds an entry for each of the 36 categories.
            QCOMPARE(settings.snapshot().thresholds.size(), 36);
            QCOMPARE(settings.snapshot().threshold(C::shopping).threshold, 40.0);
        }
    }

    void settersWriteAndSignal()
    {
        SettingsStore &store = freshStore();
        // An empty object is a valid table, so it is kept as empty and does not bring the defaults
        // back. That lets the checks below see exactly which entry a setter adds.
        store.setValue(QStringLiteral("e.spendingAlert.categoryThresholds"), QByteArray("{}"));
        SpendingAlertSettings settings(store, QStringLiteral("e."));
        QVERIFY(settings.categoryThresholds().isEmpty());
        QSignalSpy thresholds(&settings, &SpendingAlertSettings::categoryThresholdsChanged);
        QSignalSpy max(&settings, &SpendingAlertSettings::maxAlertsChanged);
        // The category has no entry yet, so the setter starts from its default and changes the
        // threshold alone; the enabled flag in the result comes from that default.
        QVERIFY(settings.setThreshold(80, C::shopping));
        QCOMPARE(thresholds.size(), 1);
        QCOMPARE(settings.categoryThresholds().size(), 1);
        QCOMPARE(settings.threshold(C::shopping), (CategoryAlertThreshold{80, true, std::nullopt, std::nullopt}));
        // Reads the raw bytes back. The dereference relies on the key being present after a
        // successful write. Optional parts that are unset are left out of the object altogether,
        // which the exact comparison below proves.
        const QJsonObject written = QJsonDocument::fromJson(*store.data(settings.keys().categoryThresholds)).object();
        QCOMPARE(written.keys(), QStringList{QStringLiteral("shopping")});
        QCOMPARE(written.value(QStringLiteral("shopping")).toObject(),
                 (QJsonObject{{QStringLiteral("threshold"), 80}, {QStringLiteral("enabled"), true}}));

        // The same value again: written, not signalled.
        store.remove(settings.keys().maxAlerts);
        // Removing the key did not touch the value held in memory, so 3 still counts as unchanged
        // and no signal goes out. The key being back in the store shows that the write took place
        // all the same.
        QVERIFY(settings.setMaxAlerts(3));
        QCOMPARE(max.size(), 0);
        QCOMPARE(store.integer(settings.keys().maxAlerts), 3);
        QVERIFY(settings.setMaxAlerts(5));
        QCOMPARE(max.size(), 1);

        // Values survive into a new holder.
        settings.setBudgetLimit(Decimal(300), C::groceries);
        // With a category the setter gives that category its own baseline; without one, as on the
        // next line, it sets the common baseline. Groceries therefore keeps the three-month
        // average while shopping follows the common year over year.
        settings.setComparisonPeriod(ComparisonPeriod::threeMonthAverage, C::groceries);
        settings.setComparisonPeriod(ComparisonPeriod::yearOverYear);
        settings.setAlertsEnabled(false);
        // The same prefix is needed to find the same keys; the first holder stays alive to compare
        // with.
        SpendingAlertSettings again(store, QStringLiteral("e."));
        QCOMPARE(again.threshold(C::groceries), settings.threshold(C::groceries));
        QCOMPARE(again.budgetLimit(C::groceries), Decimal(300));
        QCOMPARE(again.comparisonPeriod(), ComparisonPeriod::yearOverYear);
        QCOMPARE(again.effectiveComparisonPeriod(C::groceries), ComparisonPeriod::threeMonthAverage);
        QCOMPARE(again.effectiveComparisonPeriod(C::shopping), ComparisonPeriod::yearOverYear);
        QCOMPARE(again.maxAlerts(), 5);
        QVERIFY(!again.alertsEnabled());

        // Resetting a category clears its limit and its own baseline.
        QVERIFY(again.resetCategory(C::groceries));
        // The limit is gone, not zero: the optional is empty. With its own baseline cleared as
        // well, groceries follows the common one again.
        QCOMPARE(again.budgetLimit(C::groceries), std::nullopt);
        QCOMPARE(again.effectiveComparisonPeriod(C::groceries), ComparisonPeriod::yearOverYear);
    }

    // A setter whose write fails must return false, name the key in writeFailed, and leave both
    // the memory and the store as they were.
    void failedWriteIsReported()
    {
        SettingsStore &store = freshStore();
        SpendingAlertSettings settings(store, QString());
        QSignalSpy failed(&settings, &SpendingAlertSettings::writeFailed);
        QSignalSpy changed(&settings, &SpendingAlertSettings::maxAlertsChanged);
        // The result is ignored, as the file need not exist yet. If it does, it has to go first,
        // because a folder cannot be created over a file.
        QFile::remove(store.filePath());
        QVERIFY(QDir().mkpath(store.filePath()));  // a folder where the file should go
        QVERIFY(!settings.setMaxAlerts(4));
        QCOMPARE(failed.size(), 1);
        // The signal's first argument is the full key that could not be written, prefix included.
        QCOMPARE(failed.first().first().toString(), settings.keys().maxAlerts);
        // Nothing was changed: the earlier value holds, here and in the store.
        QCOMPARE(settings.maxAlerts(), 3);
        // No change signal either, so a listener does not show a value that was not saved.
        QCOMPARE(changed.size(), 0);
        QVERIFY(!store.contains(settings.keys().maxAlerts));
        // The setters for one category follow the same rule: the flag in memory goes back to, or
        // stays at, true.
        QVERIFY(!settings.setEnabled(false, C::groceries));
        QVERIFY(settings.threshold(C::groceries).enabled);
    }

    void customSettings()
    {
        SpendingAlertSettings settings(freshStore(), QString());
        QVERIFY(!settings.hasCustomSettings(C::groceries));
        // A budget limit alone makes a category customised; its threshold and baseline are still
        // the defaults.
        settings.setBudgetLimit(Decimal::fromParts(1, -2), C::groceries);
        QVERIFY(settings.hasCustomSettings(C::groceries));
        // Switching the category off outweighs the rest: the limit was not cleared, yet the
        // category no longer counts as customised.
        settings.setEnabled(false, C::groceries);
        QVERIFY(!settings.hasCustomSettings(C::groceries));
        settings.setThreshold(1, C::shopping);
        settings.setComparisonPeriod(ComparisonPeriod::yearOverYear, C::travel);
        settings.setThreshold(1, C::salary);
        settings.setEnabled(true, C::salary);
        QVERIFY(settings.hasCustomSettings(C::salary));
        // Groceries still has its limit but is switched off, so it is not counted either.
        QCOMPARE(settings.customizedCategoryCount(), 2);  // shopping, travel: salary is not alertable
        settings.resetToDefaults();
        QCOMPARE(settings.customizedCategoryCount(), 0);
    }

    void limitsInSnapshot()
    {
        SpendingAlertSettings settings(freshStore(), QString());
        // A limit of 0 is stored and handed on like any other, but does not count as a budget. So
        // the snapshot has 2 limits while budgetedCategories lists shopping alone.
        settings.setBudgetLimit(Decimal(0), C::groceries);
        settings.setBudgetLimit(Decimal(200), C::shopping);
        settings.setComparisonPeriod(ComparisonPeriod::yearOverYear, C::travel);
        const AlertSettingsSnapshot snapshot = settings.snapshot();
        QCOMPARE(snapshot.limits.size(), 2);
        QCOMPARE(snapshot.budgetLimit(C::groceries), Decimal(0));
        QCOMPARE(settings.budgetedCategories(), QList<C>{C::shopping});
        QVERIFY(!settings.hasBudgetLimit(C::groceries));
        // The snapshot has the baseline worked out for each category: travel gives its own, health
        // the common one. Its users need not combine the two levels themselves.
        QCOMPARE(snapshot.effectivePeriods.size(), 36);
        QCOMPARE(snapshot.effectivePeriod(C::travel), ComparisonPeriod::yearOverYear);
        QCOMPARE(snapshot.effectivePeriod(C::health), ComparisonPeriod::lastMonth);
        // A snapshot without entries answers with the table's threshold, enabled.
        const AlertSettingsSnapshot empty;
        // This differs from a fresh holder, where salary is switched off. Code that builds a
        // snapshot by hand has to fill in the thresholds to get the default flags.
        QCOMPARE(empty.threshold(C::salary), (CategoryAlertThreshold{100, true, std::nullopt, std::nullopt}));
    }

    void budgetStatusRule_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("spending");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("over");
        using K = BudgetStatus::Kind;
        // The lower bound of approaching is inclusive: 80 of 100 is exactly 0.8 and qualifies,
        // while 79.99 gives 0.7999 and does not.
        QTest::newRow("0.8") << "100" << "80" << int(K::approaching) << 0.8 << "0";
        // Spending the whole limit is still approaching; exceeded needs more than the limit, if
        // only 0.01.
        QTest::newRow("at limit") << "100" << "100" << int(K::approaching) << 1.0 << "0";
        QTest::newRow("a cent over") << "100" << "100.01" << int(K::exceeded) << 1.0001 << "0.01";
        QTest::newRow("below 0.8") << "100" << "79.99" << int(K::underBudget) << 0.7999 << "0";
        // A limit of 0 cannot be divided by, so the share is reported as 0.0. The kind comes from
        // the amounts instead: 10 against 0 is exceeded, and over by the full 10.
        QTest::newRow("no limit, spending") << "0" << "10" << int(K::exceeded) << 0.0 << "10";
        QTest::newRow("no limit, nothing") << "0" << "0" << int(K::underBudget) << 0.0 << "0";
    }
    void budgetStatusRule()
    {
        QFETCH(QString, limit);
        QFETCH(QString, spending);
        QFETCH(int, kind);
        QFETCH(double, percent);
        QFETCH(QString, over);
        // Parsing gives an optional that is dereferenced unchecked, so each row must hold
        // well-formed numbers.
        const CategoryBudgetAlert alert(QUuid::createUuid(), C::groceries, *Decimal::parse(limit),
                                        *Decimal::parse(spending));
        QCOMPARE(int(alert.status.kind()), kind);
        QVERIFY(qAbs(alert.status.percentUsed() - percent) < 1e-12);
        QCOMPARE(alert.status.overAmount(), *Decimal::parse(over));
        // Approaching needs attention just as exceeded does.
        QCOMPARE(alert.status.needsAttention(), kind != int(BudgetStatus::Kind::underBudget));
    }
};

QTEST_GUILESS_MAIN(TestSpendingAlertSettings)
#include "tst_SpendingAlertSettings.moc"
