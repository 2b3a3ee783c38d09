/*
 * Exercises the ledger's record types: financial entities, transfers, savings goals, net worth
 * items and snapshots, import column profiles and synced categories. Values go in through
 * constructors and setters and come back through getters and conversions, much of it to pin how
 * stored raw text and its typed counterpart relate. Clock and the default QLocale are
 * process-wide, so tests that set them depend on cleanup() to put them back. Net worth totals and
 * profile keys run from data tables, while the other tests are sequences in which later checks
 * often build on earlier ones.
 */
#include "core/Clock.h"
#include "model/ColumnMappingProfile.h"
#include "model/FinancialEntity.h"
#include "model/InterEntityTransfer.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/NetWorthTotals.h"
#include "model/SavingsGoalEntity.h"
#include "model/SyncedCategoryEntity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// The text must be one that Decimal::parse accepts, because its result is dereferenced without a
// check.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// Takes the category as raw text rather than as an enum value, so that data rows can hold strings
// no category has, such as "boat" or "".
std::shared_ptr<NetWorthItemEntity> item(const QString &raw, const char *amount)
{
    auto i = std::make_shared<NetWorthItemEntity>();
    i->setCategoryRawValue(raw);
    i->setAmount(dec(amount));
    return i;
}
} // namespace

class TestLedgerRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after each test function, and after each row of a data-driven one, even
    // when it failed. A fixed clock or a German locale therefore cannot leak into the next test.
    void cleanup()
    {
        Clock::reset();
        QLocale::setDefault(QLocale::c());
    }

    void financialEntity()
    {
        // With the clock standing still, createdAt and updatedAt can be compared with t for
        // equality.
        const QDateTime t(QDate(2026, 5, 1), QTime(10, 0));
        Clock::setFixed(t);
        // The icon is passed as nullopt, so iconName() has to fall back to the one for the kind.
        // The fiscal year is not passed at all and starts on 1 January.
        FinancialEntity foundation(QUuid::createUuid(), QStringLiteral("Stichting"), EntityKind::foundation,
                                   QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt, QStringLiteral("teal"), 2);
        QCOMPARE(foundation.iconName(), QStringLiteral("building.columns.fill"));
        QCOMPARE(foundation.kindRawValue(), QStringLiteral("foundation"));
        QCOMPARE(foundation.fiscalYearStartMonth(), 1);
        QCOMPARE(foundation.fiscalYearStartDay(), 1);
        QCOMPARE(foundation.legalName(), std::nullopt);
        QVERIFY(!foundation.isArchived());
        QCOMPARE(foundation.createdAt(), t);
        QCOMPARE(foundation.updatedAt(), t);
        QVERIFY(foundation.featurePolicy().supportsDonationsOrDues);

        // Same kind as above, but an explicit icon wins over the kind's own.
        FinancialEntity leaf(QUuid::createUuid(), QStringLiteral("x"), EntityKind::foundation, QStringLiteral("BE"),
                             QStringLiteral("EUR"), QStringLiteral("leaf.fill"), QStringLiteral("blue"), 0);
        QCOMPARE(leaf.iconName(), QStringLiteral("leaf.fill"));

        // A null string and two words that match no kind: each reads as other instead of failing.
        for (const QString &raw : {QString(), QStringLiteral("Company"), QStringLiteral("club")}) {
            leaf.setKindRawValue(raw);
            QCOMPARE(leaf.kind(), EntityKind::other);
            QCOMPARE(leaf.kindRawValue(), raw); // a read never rewrites the stored text
            // The policy follows the kind as it reads now, not the foundation this object was
            // built as.
            QVERIFY(leaf.featurePolicy().supportsCashReserve);
            QVERIFY(!leaf.featurePolicy().supportsFIRE);
        }
        // Setting the typed kind rewrites the raw text too, which keeps the two views in step.
        leaf.setKind(EntityKind::clubOrAssociation);
        QCOMPARE(leaf.kindRawValue(), QStringLiteral("clubOrAssociation"));
    }

    void interEntityTransfer()
    {
        InterEntityTransfer blank;
        QCOMPARE(blank.transferTypeRawValue(), QStringLiteral("other"));
        QCOMPARE(blank.amount(), Decimal(0));
        QCOMPARE(blank.currency(), QStringLiteral("EUR"));
        QCOMPARE(blank.sourceTransactionId(), std::nullopt);
        QCOMPARE(blank.matchConfidence(), 0.0);
        // Even a default transfer gets two different entity ids, so it never looks like a transfer
        // from an entity to itself.
        QVERIFY(blank.sourceEntityId() != blank.destinationEntityId());

        const QUuid out = QUuid::createUuid();
        const QUuid in = QUuid::createUuid();
        // out and in are the fourth and fifth ids, the ones involves() has to recognise. The three
        // random ids before them are not asked about.
        InterEntityTransfer t(QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), out, in,
                              InterEntityTransferType::salary, Clock::now(), dec("2500"), QStringLiteral("EUR"), 0.9,
                              true);
        QCOMPARE(t.transferType(), InterEntityTransferType::salary);
        QCOMPARE(t.notes(), std::nullopt);
        QVERIFY(t.isConfirmed());
        QVERIFY(t.involves(out));
        QVERIFY(t.involves(in));
        QVERIFY(!t.involves(QUuid::createUuid()));
        // Raw text is matched by case: the capital S is enough to make the type read as other.
        t.setTransferTypeRawValue(QStringLiteral("Salary"));
        QCOMPARE(t.transferType(), InterEntityTransferType::other);
    }

    void contributions()
    {
        // A stepping clock gives later readings a different time. That makes the completedAt
        // comparison below meaningful, since under a fixed clock a rewritten time would look the
        // same as a kept one.
        Clock::setStepping(QDateTime(QDate(2026, 1, 1), QTime(8, 0)), 1000);
        SavingsGoalEntity g;
        g.setTargetAmount(dec("100"));
        g.addContribution(dec("60"));
        QVERIFY(!g.isCompleted());
        // 60 + 40 reaches the target of 100 exactly, and reaching it counts as completing.
        g.addContribution(dec("40"));
        QVERIFY(g.isCompleted());
        const auto completedAt = g.completedAt();
        QVERIFY(completedAt);
        // At 105 the goal was already complete, so the time of the first completion has to stay.
        g.addContribution(dec("5"));
        QCOMPARE(g.completedAt(), completedAt);
        g.removeContribution(dec("5"));
        QVERIFY(g.isCompleted()); // back at the target exactly: still complete
        // 100 - 500 stops at 0 instead of going to -400. Falling below the target also clears the
        // completion time, not just the flag.
        g.removeContribution(dec("500"));
        QCOMPARE(g.currentAmount(), Decimal(0));
        QVERIFY(!g.isCompleted());
        QCOMPARE(g.completedAt(), std::nullopt);

        // The target is left at its default, which a contribution of 0 already meets. Removing 10
        // leaves the amount at the floor of 0, so the goal remains complete.
        SavingsGoalEntity zero;
        zero.addContribution(Decimal(0));
        QVERIFY(zero.isCompleted());
        zero.removeContribution(dec("10"));
        QVERIFY(zero.isCompleted());
    }

    void goalConversions()
    {
        Clock::setFixed(QDateTime(QDate(2026, 2, 1), QTime(9, 0)));
        SavingsGoalEntity stored(QUuid::createUuid(), QStringLiteral("Trip"), dec("1200"), dec("300.5"),
                                 QStringLiteral("EUR"), QDateTime(QDate(2026, 8, 1), QTime(0, 0)), false, false,
                                 QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 6, 1), QTime(0, 0)),
                                 std::nullopt, QStringLiteral("airplane"), QStringLiteral("#4078D9"), 12.5, false, 3);
        const QUuid entity = QUuid::createUuid();
        stored.setEntityId(entity);
        const SavingsGoal value = stored.toSavingsGoal();
        // SavingsGoal has no place for the entity id: the round trip gives an equal value, yet the
        // copy has no entity although the stored goal does.
        SavingsGoalEntity copy(value);
        QCOMPARE(copy.toSavingsGoal(), value);
        QCOMPARE(copy.entityId(), std::nullopt);

        SavingsGoal edited = value;
        edited.name = QStringLiteral("Big trip");
        // A decoy date: update() must stamp the time from Clock and ignore the one that comes with
        // the edited value.
        edited.modifiedAt = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        stored.update(edited);
        QCOMPARE(stored.name(), QStringLiteral("Big trip"));
        QCOMPARE(stored.modifiedAt(), Clock::now());
        // Since the value cannot carry the entity id, update() has to leave the stored one alone
        // rather than clear it.
        QCOMPARE(stored.entityId(), std::optional<QUuid>(entity));
        QCOMPARE(stored.createdAt(), value.createdAt());
    }

    void netWorthTotals_data()
    {
        // raws and amounts are parallel lists: the test reads amounts[i] for each raws[i], so both
        // need the same length in a row.
        QTest::addColumn<QStringList>("raws");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("assets");
        QTest::addColumn<QString>("liabilities");
        QTest::addColumn<double>("ratio"); // -1: none
        QTest::addColumn<QString>("investable");
        QTest::newRow("empty") << QStringList() << QStringList() << "0" << "0" << -1.0 << "0";
        // 50 / 200 = 0.25. The investable sum takes the bank account in full and does not subtract
        // the mortgage.
        QTest::newRow("quarter") << QStringList{"bank_account", "mortgage"} << QStringList{"200", "50"} << "200"
                                 << "50" << 0.25 << "200";
        // Property counts as an asset but not as investable, hence 200 against 0. Without debt the
        // ratio is a real 0, not a missing one.
        QTest::newRow("no debt") << QStringList{"property"} << QStringList{"200"} << "200" << "0" << 0.0 << "0";
        // Assets of 0 give no ratio, which avoids a division by zero.
        QTest::newRow("only debt") << QStringList{"car_loan"} << QStringList{"500"} << "0" << "500" << -1.0 << "0";
        // Assets below zero give no ratio either, so a check for exactly zero would not be enough.
        QTest::newRow("negative assets") << QStringList{"other_asset"} << QStringList{"-5"} << "-5" << "0" << -1.0
                                         << "0";
        // All four land in assets, 1 + 2 + 3 + 4 = 10, the empty text included. Only the exact
        // "savings_account" is investable, which leaves 4.
        QTest::newRow("unknown raw values are assets")
            << QStringList{"boat", "", "Savings_account", "savings_account"} << QStringList{"1", "2", "3", "4"}
            << "10" << "0" << 0.0 << "4";
        // Amounts are summed with their sign: -20 + 30 = 10 of debt, and 10 / 100 = 0.1.
        QTest::newRow("negative liability") << QStringList{"investments", "credit_card", "student_loan"}
                                            << QStringList{"100", "-20", "30"} << "100" << "10" << 0.1 << "100";
    }

    void netWorthTotals()
    {
        QFETCH(QStringList, raws);
        QFETCH(QStringList, amounts);
        QFETCH(double, ratio);
        QList<std::shared_ptr<NetWorthItemEntity>> items;
        // toLatin1() makes a temporary whose bytes live until the append statement ends, long
        // enough for item() to parse them.
        for (qsizetype i = 0; i < raws.size(); ++i)
            items.append(item(raws[i], amounts[i].toLatin1()));
        const NetWorthTotals totals(items);
        QTEST(totals.assets.toString(), "assets");
        QTEST(totals.liabilities.toString(), "liabilities");
        // The column is a plain double and cannot hold nullopt, so a negative number marks the
        // rows without a ratio.
        if (ratio < 0)
            QCOMPARE(totals.debtToAssetRatio(), std::nullopt);
        else
            QCOMPARE(*totals.debtToAssetRatio(), ratio);
        QTEST(NetWorthTotals::investableAssets(items).toString(), "investable");
    }

    void netWorthRecords()
    {
        QCOMPARE(NetWorthCategories::assetCategories().size(), 6);
        QCOMPARE(NetWorthCategories::liabilityCategories().first(), NetWorthCategory::mortgage);
        // Unlike the entity's kind() above, this lookup reports unknown text as nullopt and leaves
        // the fallback to its caller.
        QCOMPARE(fromRawValue<NetWorthItemType>(u"Asset"), std::nullopt);
        QCOMPARE(localizationKey(NetWorthCategory::otherLiability), QStringLiteral("nw_other_liability"));

        const QDateTime t(QDate(2026, 3, 3), QTime(3, 3));
        Clock::setFixed(t);
        NetWorthItemEntity house(QStringLiteral("Huis"), NetWorthCategory::property, dec("300000"), std::nullopt);
        QCOMPARE(house.categoryRawValue(), QStringLiteral("property"));
        QCOMPARE(house.entityId(), std::nullopt);
        QCOMPARE(house.createdAt(), t);
        QVERIFY(!house.isLiability());

        // Net worth is derived as 100 - 250 = -150. The third amount, 40, plays no part in it.
        NetWorthSnapshotEntity snap(t, dec("100"), dec("250"), dec("40"));
        QCOMPARE(snap.netWorth(), dec("-150"));
        QCOMPARE(snap.entityId(), std::nullopt);
    }

    void profileKey_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("key");
        // The key is built from trimmed, lower-cased, sorted headers joined by "|", so files with
        // the same columns in another order share one profile.
        QTest::newRow("order and case") << QStringList{" Datum ", "Bedrag", "Tegenpartij"} << "bedrag|datum|tegenpartij";
        QTest::newRow("same, other order") << QStringList{"tegenpartij", "BEDRAG", "datum"} << "bedrag|datum|tegenpartij";
        QTest::newRow("tabs and nbsp") << QStringList{"\tDatum\u00A0", "Bedrag "} << "bedrag|datum";
        // Trimming takes tabs and no-break spaces but not line breaks, so this header gets a
        // different key from a plain "Datum".
        QTest::newRow("line break stays") << QStringList{"Datum\n", "Bedrag"} << "bedrag|datum\n";
        // Duplicates are kept, so two columns of the same name do not collapse into the key of
        // one.
        QTest::newRow("duplicates") << QStringList{"a", "A"} << "a|a";
        QTest::newRow("empty") << QStringList() << "";
    }

    void profileKey()
    {
        QFETCH(QStringList, headers);
        QTEST(ColumnMappingProfile::profileKey(headers), "key");
    }

    void mappingJson()
    {
        const ColumnMappingProfile::Mapping m{{0, ColumnRole::date}, {3, ColumnRole::amount}};
        const QString json = *ColumnMappingProfile::mappingJSON(m);
        QVERIFY(!json.contains(u' '));
        const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
        // JSON object keys are strings, so the column indexes 0 and 3 are stored as "0" and "3".
        QCOMPARE(object.keys(), (QStringList{"0", "3"}));
        QCOMPARE(ColumnMappingProfile::decodeMapping(json), std::optional(m));
        QCOMPARE(ColumnMappingProfile::decodeMapping(QStringLiteral("{\"3\":\"amount\",\"0\":\"date\"}")),
                 std::optional(m));

        // Null text, a document that is not an object and a role that is not a string each void
        // the whole mapping.
        QCOMPARE(ColumnMappingProfile::decodeMapping(QString()), std::nullopt);
        QCOMPARE(ColumnMappingProfile::decodeMapping(QStringLiteral("[]")), std::nullopt);
        QCOMPARE(ColumnMappingProfile::decodeMapping(QStringLiteral("{\"0\":1}")), std::nullopt);
        const ColumnMappingProfile::Mapping one{{1, ColumnRole::amount}};
        // Entries that hold a string but make no sense are dropped one by one: "x" and "" are not
        // column numbers and "Amount" has the wrong case. Only column 1 is left.
        QCOMPARE(ColumnMappingProfile::decodeMapping(
                     QStringLiteral("{\"x\":\"date\",\"1\":\"amount\",\"2\":\"Amount\",\"\":\"date\"}")),
                 std::optional(one));

        // The clock may move between the two timestamps, which is why lastUsedAt is only required
        // not to precede createdAt.
        Clock::setStepping(QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 1);
        ColumnMappingProfile p(QStringLiteral("a|b"), QStringLiteral("Unknown"), QStringLiteral(";"), 2, json);
        QCOMPARE(p.usageCount(), 1);
        QVERIFY(p.createdAt().isValid() && p.lastUsedAt() >= p.createdAt());
        QCOMPARE(p.mapping(), std::optional(m));
    }

    void communityCategory()
    {
        const QString uuid = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001");
        SyncedCategoryEntity withUuid(QStringLiteral("community:") + uuid, QStringLiteral("Fiets"),
                                      QString(), QStringLiteral("Bike"), QStringLiteral("bicycle"),
                                      QStringLiteral("#112233"), QStringLiteral("community"), 5, Clock::now());
        // The id is the UUID after the "community:" prefix. identifier() gives it back in
        // capitals, although QUuid's own toString() writes lower case.
        QCOMPARE(withUuid.toCustomCategory().id, QUuid(uuid));
        QCOMPARE(withUuid.toCustomCategory().identifier(), QStringLiteral("custom:") + uuid);
        // 1000 is added to the synced order: 5 becomes 1005 here, and 0 becomes 1000 below.
        QCOMPARE(withUuid.toCustomCategory().sortOrder, 1005);
        QCOMPARE(withUuid.toCustomCategory().entityId, std::nullopt);

        // A key without a UUID still names one category, the same on every call.
        SyncedCategoryEntity plain(QStringLiteral("community:bike-repair"), QString(), QString(), QString(),
                                   QString(), QString(), QString(), 0, Clock::now());
        const QUuid first = plain.toCustomCategory().id;
        // QUuid turns text it cannot parse into the null id, which all such keys would then share.
        QVERIFY(!first.isNull());
        QCOMPARE(plain.toCustomCategory().id, first);
        QCOMPARE(plain.toCustomCategory().sortOrder, 1000);
        SyncedCategoryEntity other(QStringLiteral("community:bike-rental"), QString(), QString(), QString(),
                                   QString(), QString(), QString(), 0, Clock::now());
        QVERIFY(other.toCustomCategory().id != first);

        // The name is chosen from the default locale at the time of the call. German has no name
        // of its own here and gets "Bike".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(withUuid.toCustomCategory().name, QStringLiteral("Bike"));
        QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Belgium));
        QCOMPARE(withUuid.toCustomCategory().name, QStringLiteral("Fiets"));
        // For French the stored empty name is returned as it is, with no fallback to "Bike".
        QLocale::setDefault(QLocale(QLocale::French, QLocale::Belgium));
        QCOMPARE(withUuid.toCustomCategory().name, QString());
    }
};

QTEST_GUILESS_MAIN(TestLedgerRecords)
#include "tst_LedgerRecords.moc"
