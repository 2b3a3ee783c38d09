// Feature flags: on unless a Boolean says otherwise.
#include "core/SettingsStore.h"
#include "system/FeatureFlagService.h"

#include <QTemporaryDir>
#include <QTest>

// A flag is stored under its raw value in the settings. Each test goes through a settings file of
// its own, so the default for a missing key is seen without leftovers.
class tst_FeatureFlagService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedValues_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absent") << QVariant() << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("true") << QVariant(true) << true;
        // Numbers count as Booleans: 0 is off, and 7 as well as 1 is on.
        QTest::newRow("number 0") << QVariant::fromValue(qint64(0)) << false;
        QTest::newRow("number 1") << QVariant::fromValue(qint64(1)) << true;
        QTest::newRow("number 7") << QVariant::fromValue(qint64(7)) << true;
        // A plain QVariant::toBool() would turn this text, and the bytes "0" below, into false.
        // Neither is a Boolean or a number, so the flag stays on.
        QTest::newRow("the word false") << QVariant(QStringLiteral("false")) << true;
        QTest::newRow("data") << QVariant(QByteArray("0")) << true;
    }
    void storedValues()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        // For the "absent" row this stores an invalid QVariant, which has to read like a missing
        // key.
        settings.setValue(QStringLiteral("feature.onboarding_v2"), stored);
        QCOMPARE(FeatureFlagService(settings).isEnabled(FeatureFlagService::Flag::onboardingV2), enabled);
    }

    void setAndReset()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        FeatureFlagService flags(settings);
        flags.set(FeatureFlagService::Flag::onboardingV2, false);
        QVERIFY(!flags.isEnabled(FeatureFlagService::Flag::onboardingV2));
        QCOMPARE(settings.value(QStringLiteral("feature.onboarding_v2")), QVariant(false));
        // Resetting removes the key instead of storing true, so the flag follows the default
        // again.
        flags.reset(FeatureFlagService::Flag::onboardingV2);
        QVERIFY(!settings.contains(QStringLiteral("feature.onboarding_v2")));
        QVERIFY(flags.isEnabled(FeatureFlagService::Flag::onboardingV2));
    }

    void rawValues()
    {
        QCOMPARE(fromRawValue<FeatureFlagService::Flag>(u"feature.onboarding_v2"), FeatureFlagService::Flag::onboardingV2);
        // Raw values are matched with regard to case.
        QVERIFY(!fromRawValue<FeatureFlagService::Flag>(u"Feature.Onboarding_V2"));
        // Adding a flag means raising this count.
        QCOMPARE(allCases<FeatureFlagService::Flag>().size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_FeatureFlagService)
#include "tst_FeatureFlagService.moc"
