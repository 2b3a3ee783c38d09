/*
 * Checks how the retirement settings are kept under prefixed keys in a SettingsStore, and how they
 * are read back. Values are loaded when a FIRESettingsStore is constructed, so the tests build a
 * second one on the same settings to see what was really stored. Setters take values as they come,
 * while loading replaces unusable ones with defaults. Each run starts on an empty settings file
 * from the fixture.
 */
#include "core/SettingsStore.h"
#include "core/UuidText.h"
#include "planning/FIRESettingsStore.h"

#include "DecimalTesting.h"
#include "PlanningTesting.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using planning_testing::dec;

class TestFIRESettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fixture.init();
        // Must be taken again on every run, because cleanup() destroys the store it points to. Qt
        // Test calls this pair around each data row as well.
        m_settings = &m_fixture.settings();
    }
    void cleanup() { m_fixture.cleanup(); }

    void freshPrefixGivesTheDefaults()
    {
        const FIRESettingsStore store(*m_settings, QStringLiteral("entity.X."));
        QCOMPARE(store.withdrawalRate(), 0.04);
        QCOMPARE(store.realReturn(), 0.05);
        QCOMPARE(store.currentAge(), 35);
        QCOMPARE(store.targetRetirementAge(), 65);
        QVERIFY(!store.annualExpensesOverride());
        QVERIFY(!store.netWorthOverride());
        QVERIFY(!store.plannedMonthlyContribution());
        QCOMPARE(store.contributionAnnualRaise(), 0.0);
        // Loading must not write the defaults back, or untouched settings would become stored
        // ones.
        QVERIFY(m_settings->storedKeys().isEmpty());
    }

    void everyValueSurvivesANewStore()
    {
        {
            // The inner scope ends this store before the second one is built, so the values below
            // can come from nowhere but the settings.
            FIRESettingsStore store(*m_settings, QString());
            QVERIFY(store.setWithdrawalRate(0.035));
            QVERIFY(store.setRealReturn(0.07));
            QVERIFY(store.setCurrentAge(41));
            QVERIFY(store.setTargetRetirementAge(58));
            QVERIFY(store.setAnnualExpensesOverride(dec("31000")));
            QVERIFY(store.setNetWorthOverride(dec("250000")));
            QVERIFY(store.setPlannedMonthlyContribution(dec("750.5")));
            QVERIFY(store.setContributionAnnualRaise(0.02));
        }
        // The comparison depends on order, so the keys are expected sorted. An empty prefix leaves
        // them starting at "fire.".
        QCOMPARE(m_settings->storedKeys(),
                 (QStringList{"fire.annualExpensesOverride", "fire.contributionAnnualRaise", "fire.currentAge",
                              "fire.netWorthOverride", "fire.plannedMonthlyContribution", "fire.realReturn",
                              "fire.targetRetirementAge", "fire.withdrawalRate"}));
        // Overrides are Decimal in the interface but can be read from the settings as a plain
        // double.
        QCOMPARE(m_settings->doubleValue(QStringLiteral("fire.netWorthOverride")), 250000.0);
        const FIRESettingsStore store(*m_settings, QString());
        QCOMPARE(store.withdrawalRate(), 0.035);
        QCOMPARE(store.realReturn(), 0.07);
        QCOMPARE(store.currentAge(), 41);
        QCOMPARE(store.targetRetirementAge(), 58);
        QCOMPARE(store.annualExpensesOverride(), std::optional<Decimal>(dec("31000")));
        QCOMPARE(store.netWorthOverride(), std::optional<Decimal>(dec("250000")));
        QCOMPARE(store.plannedMonthlyContribution(), std::optional<Decimal>(dec("750.5")));
        QCOMPARE(store.contributionAnnualRaise(), 0.02);
    }

    void overridesAtOrBelowZeroRemoveTheirKey_data()
    {
        QTest::addColumn<std::optional<Decimal>>("value");
        QTest::addColumn<bool>("stored");
        QTest::newRow("zero") << std::optional<Decimal>(Decimal(0)) << false;
        QTest::newRow("negative") << std::optional<Decimal>(dec("-10")) << false;
        QTest::newRow("none") << std::optional<Decimal>() << false;
        QTest::newRow("250,000") << std::optional<Decimal>(dec("250000")) << true;
    }
    void overridesAtOrBelowZeroRemoveTheirKey()
    {
        QFETCH(std::optional<Decimal>, value);
        QFETCH(bool, stored);
        const QString key = QStringLiteral("fire.netWorthOverride");
        // Seeding the key shows that an unusable value removes what was there, and not merely that
        // nothing was written.
        m_settings->setDouble(key, 1234);
        FIRESettingsStore store(*m_settings, QString());
        QVERIFY(store.setNetWorthOverride(value));
        QCOMPARE(store.netWorthOverride(), value);  // held as assigned until the next load
        QCOMPARE(m_settings->contains(key), stored);
        // A new store shows the difference: after assigning −10 the first one still returns −10,
        // while this one finds no key and returns no override.
        QCOMPARE(FIRESettingsStore(*m_settings, QString()).netWorthOverride(),
                 stored ? value : std::optional<Decimal>());
    }

    // What a restored or hand-edited file holds is loaded only when a projection can use it.
    void loadingKeepsOnlyUsableValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("loaded");  // the double, age or override read back; -1: none
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        constexpr double inf = std::numeric_limits<double>::infinity();
        // A stored 0 cannot be told from an absent value here, so it yields the default of 0.05.
        QTest::newRow("return 0 reads the default") << "fire.realReturn" << QVariant(0.0) << 0.05;
        QTest::newRow("return 0.01 kept") << "fire.realReturn" << QVariant(0.01) << 0.01;
        // Finite but absurd, so a check for NaN and infinity alone would let it through.
        QTest::newRow("return 1e308") << "fire.realReturn" << QVariant(1e308) << 0.05;
        QTest::newRow("return 0.1 kept") << "fire.realReturn" << QVariant(0.1) << 0.1;
        QTest::newRow("rate NaN") << "fire.withdrawalRate" << QVariant(nan) << 0.04;
        QTest::newRow("rate infinite") << "fire.withdrawalRate" << QVariant(inf) << 0.04;
        QTest::newRow("rate 0.045 kept") << "fire.withdrawalRate" << QVariant(0.045) << 0.045;
        QTest::newRow("rate 0.5") << "fire.withdrawalRate" << QVariant(0.5) << 0.04;
        QTest::newRow("rate 0.02 kept") << "fire.withdrawalRate" << QVariant(0.02) << 0.02;
        QTest::newRow("age 0") << "fire.currentAge" << QVariant(qint64(0)) << 35.0;
        // 10^9 still fits an int, so it is the age range that rejects it and not an overflow.
        QTest::newRow("age 10^9") << "fire.currentAge" << QVariant(qint64(1000000000)) << 35.0;
        QTest::newRow("age 18 kept") << "fire.currentAge" << QVariant(qint64(18)) << 18.0;
        // Together with the row above, this fixes the lowest accepted age at 18.
        QTest::newRow("age 17") << "fire.currentAge" << QVariant(qint64(17)) << 35.0;
        QTest::newRow("target 29") << "fire.targetRetirementAge" << QVariant(qint64(29)) << 65.0;
        QTest::newRow("target 90 kept") << "fire.targetRetirementAge" << QVariant(qint64(90)) << 90.0;
        QTest::newRow("target -70") << "fire.targetRetirementAge" << QVariant(qint64(-70)) << 65.0;
        // A raise may be negative, unlike an override, and is loaded unchanged.
        QTest::newRow("raise -0.01 kept") << "fire.contributionAnnualRaise" << QVariant(-0.01) << -0.01;
        QTest::newRow("raise NaN") << "fire.contributionAnnualRaise" << QVariant(nan) << 0.0;
        // −1 can mark a missing override because a negative one is never loaded.
        QTest::newRow("override -5") << "fire.annualExpensesOverride" << QVariant(-5.0) << -1.0;
        QTest::newRow("override infinite") << "fire.annualExpensesOverride" << QVariant(inf) << -1.0;
        QTest::newRow("override 28,000 kept") << "fire.annualExpensesOverride" << QVariant(28000.0) << 28000.0;
    }
    void loadingKeepsOnlyUsableValues()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(double, loaded);
        // Where the settings file cannot hold a NaN or an infinity, a launch argument can
        // still carry an infinity ("1e999" reads as one).
        const double raw = stored.toDouble();
        // Declared before the FIRESettingsStore below, so that it is destroyed after it.
        std::unique_ptr<SettingsStore> overlaid;
        SettingsStore *settings = m_settings;
        settings->setValue(key, stored);
        // True when a non-finite double was written but comes back finite, which means the file
        // could not hold it and the row would test nothing.
        if (stored.typeId() == QMetaType::Double && !std::isfinite(raw) && std::isfinite(settings->doubleValue(key))) {
            // The launch argument used below can carry an infinity but offers no NaN, so this row
            // alone is skipped.
            if (std::isnan(raw))
                QSKIP("the settings file cannot hold a NaN");
            // A separate file in the same temporary folder keeps the fixture's own settings out of
            // this. The arguments follow the command line: program name, key with a leading dash,
            // value.
            overlaid = std::make_unique<SettingsStore>(
                m_fixture.filePath(QStringLiteral("other.json")),
                QStringList{QStringLiteral("tillwise"), QLatin1Char('-') + key, QStringLiteral("1e999")});
            settings = overlaid.get();
            // Proves that the infinity really arrives, so that the default read later comes from
            // the check on loading.
            QVERIFY(std::isinf(settings->doubleValue(key)));
        }
        const FIRESettingsStore store(*settings, QString());
        // Ages are turned into doubles so that one column can hold every expected result. A key
        // missing here would read as 0, so a row for a new key needs an entry too.
        const QHash<QString, double> read{
            {QStringLiteral("fire.withdrawalRate"), store.withdrawalRate()},
            {QStringLiteral("fire.realReturn"), store.realReturn()},
            {QStringLiteral("fire.currentAge"), double(store.currentAge())},
            {QStringLiteral("fire.targetRetirementAge"), double(store.targetRetirementAge())},
            {QStringLiteral("fire.contributionAnnualRaise"), store.contributionAnnualRaise()},
            {QStringLiteral("fire.annualExpensesOverride"),
             store.annualExpensesOverride() ? store.annualExpensesOverride()->toDouble() : -1.0},
        };
        QCOMPARE(read.value(key), loaded);
    }

    void assignmentWritesAlwaysAndSignalsOnlyOnChange()
    {
        FIRESettingsStore store(*m_settings, QString());
        QSignalSpy rate(&store, &FIRESettingsStore::withdrawalRateChanged);
        QSignalSpy age(&store, &FIRESettingsStore::currentAgeChanged);
        QSignalSpy override(&store, &FIRESettingsStore::netWorthOverrideChanged);
        QSignalSpy any(&store, &FIRESettingsStore::changed);

        QVERIFY(store.setWithdrawalRate(0.04));  // equal to the default
        QCOMPARE(rate.count(), 0);
        // The value equals the default and gives no signal, yet it is written, which makes it an
        // explicit choice in the settings.
        QCOMPARE(m_settings->doubleValue(QStringLiteral("fire.withdrawalRate")), 0.04);

        QVERIFY(store.setWithdrawalRate(0.045));
        QCOMPARE(rate.count(), 1);
        QVERIFY(store.setCurrentAge(35));
        QCOMPARE(age.count(), 0);
        QVERIFY(m_settings->contains(QStringLiteral("fire.currentAge")));
        QVERIFY(store.setNetWorthOverride(std::nullopt));
        // There was no override before, so clearing it changes nothing.
        QCOMPARE(override.count(), 0);
        QVERIFY(store.setNetWorthOverride(dec("10")));
        // 10 and 10.00 are equal as numbers, so the second assignment gives no signal.
        QVERIFY(store.setNetWorthOverride(dec("10.00")));
        QCOMPARE(override.count(), 1);
        // One for the rate and one for the override: the general signal follows the specific ones
        // and stays silent for equal values.
        QCOMPARE(any.count(), 2);

        // Nothing is validated on assignment, and a NaN is a change every time.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        store.setWithdrawalRate(nan);
        store.setWithdrawalRate(nan);
        // One earlier change plus two for NaN, since NaN is unequal even to itself.
        QCOMPARE(rate.count(), 3);
        QVERIFY(std::isnan(store.withdrawalRate()));
        QVERIFY(store.setCurrentAge(0));
        // The unusable age is stored as given; it is the next load that turns it into 35.
        QCOMPARE(m_settings->integer(QStringLiteral("fire.currentAge")), 0);
        QCOMPARE(FIRESettingsStore(*m_settings, QString()).currentAge(), 35);
    }

    void prefixesKeepEntitiesApart()
    {
        const QUuid entity = QUuid::createUuid();
        // The closing dot belongs to the prefix, because the store puts the prefix directly before
        // the key.
        const QString prefix = QStringLiteral("entity.") + uuidText(entity) + QLatin1Char('.');
        FIRESettingsStore defaultEntity(*m_settings, QString());
        FIRESettingsStore other(*m_settings, prefix);
        QCOMPARE(defaultEntity.keys().withdrawalRate, QStringLiteral("fire.withdrawalRate"));
        QCOMPARE(other.keys().withdrawalRate, prefix + QStringLiteral("fire.withdrawalRate"));
        QCOMPARE(other.keys().targetAge, prefix + QStringLiteral("fire.targetRetirementAge"));
        QCOMPARE(other.keys().plannedContribution, prefix + QStringLiteral("fire.plannedMonthlyContribution"));

        QVERIFY(defaultEntity.setWithdrawalRate(0.03));
        QVERIFY(other.setWithdrawalRate(0.05));
        QCOMPARE(FIRESettingsStore(*m_settings, QString()).withdrawalRate(), 0.03);
        QCOMPARE(FIRESettingsStore(*m_settings, prefix).withdrawalRate(), 0.05);
        // A prefix with nothing stored gets the built-in 0.04 and does not fall back to the 0.03
        // of the empty prefix.
        QCOMPARE(FIRESettingsStore(*m_settings, QStringLiteral("entity.Y.")).withdrawalRate(), 0.04);
    }

private:
    planning_testing::SettingsFixture m_fixture;
    // Not owned; it points into m_fixture and is valid from init() to cleanup().
    SettingsStore *m_settings = nullptr;
};

// Unlike the appless variant, this main creates a QCoreApplication before the slots run, without
// needing a GUI.
QTEST_GUILESS_MAIN(TestFIRESettingsStore)
#include "tst_FIRESettingsStore.moc"
