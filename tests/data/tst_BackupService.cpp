/*
 * Checks that a ledger survives the trip from store to backup bytes and back. Before a test runs,
 * one store is filled with a known ledger and exported, while a second store stays empty as the
 * place to restore into. Some tests import those bytes as they are; others take the document
 * behind them, damage or extend it, encode it again and look at what the restore lets through.
 * Results are judged by the import summary, by what the target store and its settings then hold,
 * and by exporting again and comparing bytes. The last tests leave the stores aside and deal with
 * reading and writing the backup file itself.
 */
#include "analysis/SpendingAlertSettings.h"
#include "analysis/SubscriptionDecisions.h"
#include "core/CalendarDates.h"
#include "data/BackupCoding.h"
#include "data/BackupFileDocument.h"
#include "data/BackupService.h"
#include "localization/L10n.h"
#include "model/BankAccountEntity.h"
#include "model/CustomCategoryEntity.h"
#include "model/FinancialEntity.h"
#include "model/InterEntityTransfer.h"
#include "model/LearnedCategoryRule.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionEntity.h"
#include "model/TransactionEntryLimits.h"
#include "planning/FIRESettingsStore.h"
#include "stores/CustomCategoryStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include "FullDisk.h"
#include "StoreTesting.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimeZone>

#include <memory>

#include <sys/stat.h>

namespace {

using D = BackupDocument;

// A fixed moment, because the export time is part of the document: two exports can be equal byte
// for byte only if both are given the same one.
const QDateTime exportMoment(QDate(2025, 3, 7), QTime(9, 30, 0), Qt::UTC);

// QUuid gives a null id for text it can't parse, so a mistyped constant would not fail here but
// show up later as a wrong id.
QUuid uuid(const char *text)
{
    return QUuid(QString::fromLatin1(text));
}

// Fixed ids let the tests name a record after the round trip, for instance to check that the
// household is again the default entity.
const QUuid household = uuid("{11111111-1111-1111-1111-111111111111}");
const QUuid company = uuid("{22222222-2222-2222-2222-222222222222}");
const QUuid goalId = uuid("{33333333-3333-3333-3333-333333333333}");
const QUuid categoryId = uuid("{44444444-4444-4444-4444-444444444444}");
const QUuid accountId = uuid("{55555555-5555-5555-5555-555555555555}");

// A failed query gives -1, not 0, so a check that a kind has no records can't pass merely because
// the count failed.
template<typename R>
qint64 count(ModelContext &context)
{
    auto counted = context.fetchCount(FetchDescriptor<R>());
    return counted ? counted.value() : -1;
}

// The summary expected when the whole ledger goes in: 2+2+1+1+1+1+1+3+1 = 13 records. Tests
// compare the complete map, so an unexpected extra key fails as well as a wrong number. A record
// added to fillLedger has to be counted here too.
QMap<QString, qint64> everyKind(qint64 transactions = 3)
{
    return {{"entities", 2},        {"accounts", 2},           {"custom_categories", 1},
            {"savings_goals", 1},   {"net_worth_items", 1},    {"net_worth_snapshots", 1},
            {"learned_rules", 1},   {"transactions", transactions}, {"transfers", 1}};
}

// Two entities (the household the default), two accounts, one record of every other
// kind, three transactions, and settings under the plain keys and the company's prefix.
void fillLedger(ModelContext &context, SettingsStore &settings)
{
    // The entities come first, since the accounts, category, goal, snapshot and transfer below
    // refer to them by id, and the company's settings prefix is asked from this store at the end.
    FinancialEntityStore entities(context, settings);
    QVERIFY(entities.create(std::make_shared<FinancialEntity>(household, "Thuis", EntityKind::household, "BE", "EUR",
                                                              std::nullopt, "blue", 0)));
    QVERIFY(entities.create(std::make_shared<FinancialEntity>(company, "Atelier BV", EntityKind::company, "BE", "EUR",
                                                              std::nullopt, "green", 1)));
    QVERIFY(entities.setDefaultEntityId(household));

    // This account has the fixed id so that a transaction can point to it. The amount is given as
    // digits and exponent: 10050 and -2 make 100.50.
    const BankAccount current(accountId, "Zicht", BankSource::kbc, QStringLiteral("BE68 5390 0754 7034"), std::nullopt,
                              AccountType::current, "building.columns", "#336699", false,
                              Decimal::fromParts(10050, -2), std::nullopt, household,
                              QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC));
    context.insert(std::make_shared<BankAccountEntity>(current));
    // The counterpart of the first account: no IBAN but another optional text, the flag set, a
    // zero amount and the company as owner, so both the filled and the absent form of these fields
    // pass through the backup.
    context.insert(std::make_shared<BankAccountEntity>(
        BankAccount("Zaak", BankSource::belfius, std::nullopt, QStringLiteral("btw"), AccountType::business,
                    "briefcase", "#aa3300", true, Decimal(0), QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC),
                    company)));

    auto category = std::make_shared<CustomCategoryEntity>(categoryId, "Hobby", "paintbrush", "#ff8800", 2);
    category->setEntityId(company);
    context.insert(category);

    // The slash in the name is there for the export test, which expects it escaped in the JSON.
    auto goal = std::make_shared<SavingsGoalEntity>();
    goal->setId(goalId);
    goal->setName("Reis/Japan");
    goal->setTargetAmount(Decimal(3000));
    goal->setCurrentAmount(Decimal::fromParts(12575, -2));
    goal->setCurrency("EUR");
    goal->setIncomeAllocationPercent(12.5);
    goal->setTargetMonths(6);
    goal->setEntityId(household);
    context.insert(goal);

    auto item = std::make_shared<NetWorthItemEntity>();
    item->setName("Auto");
    item->setCategoryRawValue(rawValue(NetWorthCategory::vehicle));
    item->setAmount(Decimal(8000));
    context.insert(item);

    auto snapshot = std::make_shared<NetWorthSnapshotEntity>();
    snapshot->setDay(CalendarDates::startOfDay(QDate(2025, 3, 1), CalendarDates::current()));
    snapshot->setAssets(Decimal(10000));
    snapshot->setLiabilities(Decimal(2000));
    snapshot->setInvestable(Decimal(500));
    snapshot->setEntityId(household);
    context.insert(snapshot);

    auto rule = std::make_shared<LearnedCategoryRule>("colruyt", TransactionCategory::groceries, std::nullopt,
                                                      QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    rule->setUsageCount(4);
    context.insert(rule);

    // The half second is deliberate: the backup writes whole seconds, so this moment comes out as
    // 10:15:30Z.
    const QDateTime day(QDate(2025, 2, 14), QTime(10, 15, 30, 500), Qt::UTC);
    // The row with the optional fields filled in: 4250 and -2 make an amount of -42.50, and it is
    // linked to the fixed account.
    Transaction groceries(QUuid::createUuid(), day, "Colruyt Gent", Decimal::fromParts(-4250, -2), "EUR",
                          QStringLiteral("Colruyt"), QStringLiteral("+++090/9337/55493+++"),
                          TransactionCategory::groceries, TransactionSubcategory::supermarket, 0.8f, false,
                          BankSource::kbc, day);
    groceries.setAccountId(accountId);
    context.insert(std::make_shared<TransactionEntity>(groceries));
    Transaction saved(QUuid::createUuid(), day.addDays(1), "Naar spaarrekening", Decimal(-100), "EUR", std::nullopt,
                      std::nullopt, TransactionCategory::savings, std::nullopt, std::nullopt, true,
                      BankSource::kbc, day);
    // The link to the goal is a plain id, so the goal must come back from a restore with the same
    // id for it to mean anything.
    saved.setLinkedGoalId(goalId);
    context.insert(std::make_shared<TransactionEntity>(saved));
    Transaction hobby(QUuid::createUuid(), day.addDays(2), "Verf", Decimal(-20), "EUR", std::nullopt, std::nullopt,
                      std::nullopt, std::nullopt, std::nullopt, true, BankSource::manual, day);
    // A custom category is stored in the raw value as the prefix plus the category's id, in upper
    // case and without braces. The id belongs to the category inserted above.
    hobby.setCategoryRawValue(QStringLiteral("custom:") + categoryId.toString(QUuid::WithoutBraces).toUpper());
    context.insert(std::make_shared<TransactionEntity>(hobby));

    // The single transfer matters beyond its own round trip: the failed save test makes exactly
    // this insert fail.
    auto transfer = std::make_shared<InterEntityTransfer>();
    transfer->setSourceEntityId(household);
    transfer->setDestinationEntityId(company);
    transfer->setAmount(Decimal(250));
    transfer->setMatchConfidence(0.75);
    transfer->setTransferType(InterEntityTransferType::loanToCompany);
    context.insert(transfer);
    QVERIFY(context.save());

    // The empty prefix means the plain keys, which serve the default entity. The values differ
    // from a fresh installation's, 4 alerts against 3 and age 50 against 35, so a restored setting
    // can't be mistaken for a default.
    SpendingAlertSettings(settings, QString()).setMaxAlerts(4);
    FIRESettingsStore(settings, QString()).setNetWorthOverride(Decimal(150000));
    const QString companyPrefix = entities.settingsKeyPrefix(company);
    // With an empty prefix the company's age and decision would land under the plain keys and mix
    // with the household's settings.
    QVERIFY(!companyPrefix.isEmpty());
    FIRESettingsStore(settings, companyPrefix).setCurrentAge(50);
    SubscriptionDecisions(settings, companyPrefix).confirm("adobe");
}

} // namespace

// Qt Test runs the private slots as tests, except init and cleanup, which it calls around each of
// them, and the slot ending in _data, which supplies rows. Tests therefore share no store and may
// change both freely.
class TestBackupService : public QObject
{
    Q_OBJECT

private:
    // Holds the filled ledger that the backup is made from.
    std::unique_ptr<StoreFixture> m_source;
    // Starts empty and receives the restores.
    std::unique_ptr<StoreFixture> m_target;
    // The exported bytes of the source ledger, made anew by init. A test that needs a broken
    // backup alters a copy.
    QByteArray m_backup;

    BackupService source() { return BackupService(m_source->context(), m_source->settings()); }

private Q_SLOTS:
    // Runs again for each row of a data-driven test too. If a check fails here, Qt Test records it
    // and does not run the test function itself.
    void init()
    {
        m_source = std::make_unique<StoreFixture>();
        m_target = std::make_unique<StoreFixture>();
        QVERIFY(m_source->isValid() && m_target->isValid());
        fillLedger(m_source->context(), m_source->settings());
        BackupService service(m_source->context(), m_source->settings());
        const auto exported = service.exportData(exportMoment);
        QVERIFY(exported);
        m_backup = exported.value();
    }

    // Called after a failed test as well, so a store never lives on into the next one.
    void cleanup()
    {
        m_source.reset();
        m_target.reset();
    }

    void exportHoldsTheWholeLedger()
    {
        const BackupResult<BackupDocument> read = BackupCoding::decode(m_backup);
        QVERIFY(read);
        const BackupDocument &document = read.value();
        // The version follows from the contents: a ledger with entities is written as 2, an empty
        // one as 1.
        QCOMPARE(document.version, 2);
        QCOMPARE(document.exportedAt, exportMoment);
        QCOMPARE(document.accounts.size(), 2);
        QCOMPARE(document.transactions.size(), 3);
        QCOMPARE(document.entities->size(), 2);
        QVERIFY(document.entities->at(0).isDefault);
        QVERIFY(!document.entities->at(1).isDefault);
        // The default entity's settings are the document's own; the company's go beside.
        QCOMPARE(document.entitySettings->size(), 1);
        QCOMPARE(document.entitySettings->at(0).entityId, company);
        QCOMPARE(document.entitySettings->at(0).settings.fire->currentAge, 50);
        QCOMPARE(document.settings->budgets->maxAlerts, 4);
        // Amounts travel as text, not as JSON numbers, so no digits are lost to floating point.
        QCOMPARE(document.settings->fire->netWorthOverride, std::optional<QString>(QStringLiteral("150000")));
        // The third row is the one in the custom category. This relies on the export keeping the
        // order of fillLedger, which is also the order of the dates.
        QCOMPARE(document.transactions[2].categoryRawValue->left(7), QStringLiteral("custom:"));
        // Optional fields without a value are left out altogether; the ledger has several, such as
        // the second account's IBAN.
        QVERIFY(!m_backup.contains("null"));
        // In the bytes the name reads Reis\/Japan: the slash carries a backslash, which JSON
        // allows but does not ask for.
        QVERIFY(m_backup.contains("\"name\": \"Reis\\/Japan\""));
        QVERIFY(m_backup.contains("\"date\": \"2025-02-14T10:15:30Z\""));
        // Nothing changes between two exports.
        QCOMPARE(source().exportData(exportMoment).value(), m_backup);
    }

    // Without entities the parts that belong to them must be missing from the bytes, not just
    // empty.
    void emptyLedgerIsVersionOne()
    {
        BackupService empty(m_target->context(), m_target->settings());
        const QByteArray bytes = empty.exportData(exportMoment).value();
        const BackupDocument document = BackupCoding::decode(bytes).value();
        QCOMPARE(document.version, 1);
        QVERIFY(!bytes.contains("\"entities\""));
        QVERIFY(!bytes.contains("\"inter_entity_transfers\""));
        QVERIFY(!bytes.contains("\"entity_settings\""));
        // Here an empty list is written out, so a reader can tell no snapshots from a backup that
        // doesn't know of them.
        QVERIFY(document.netWorthSnapshots && document.netWorthSnapshots->isEmpty());
        // A fresh installation's defaults.
        const auto &settings = *document.settings;
        QVERIFY(settings.budgets->alertsEnabled);
        QCOMPARE(settings.budgets->maxAlerts, 3);
        QCOMPARE(settings.budgets->comparisonPeriod, QStringLiteral("lastMonth"));
        QCOMPARE(settings.budgets->categories.size(), 36);
        // A fixed order by raw value keeps the bytes of two exports comparable.
        QVERIFY(std::is_sorted(settings.budgets->categories.cbegin(), settings.budgets->categories.cend(),
                               [](const auto &a, const auto &b) { return a.categoryRawValue < b.categoryRawValue; }));
        QCOMPARE(settings.fire->withdrawalRate, 0.04);
        QCOMPARE(settings.fire->realReturn, 0.05);
        QCOMPARE(settings.fire->currentAge, 35);
        QCOMPARE(settings.fire->targetRetirementAge, 65);
        // No override is absent from the document, while the raise of the next line is present as
        // 0; the two must not be confused.
        QVERIFY(!settings.fire->annualExpensesOverride);
        QCOMPARE(settings.fire->contributionAnnualRaise, std::optional<double>(0));
        QVERIFY(settings.subscriptionDecisions->isEmpty());
    }

    // Comparing the second export with the first covers each field the format carries, where the
    // counts alone would miss a changed value.
    void restoreIntoAnEmptyStoreGivesTheSameBackup()
    {
        BackupService target(m_target->context(), m_target->settings());
        const auto restored = target.importData(m_backup);
        QVERIFY(restored);
        QCOMPARE(restored.value().inserted, everyKind());
        QVERIFY(restored.value().skipped.isEmpty());
        QVERIFY(restored.value().settingsRestored);
        QCOMPARE(restored.value().totalInserted(), 13);
        QCOMPARE(FinancialEntityStore(m_target->context(), m_target->settings()).defaultEntityId(),
                 std::optional<QUuid>(household));
        QCOMPARE(FIRESettingsStore(m_target->settings(), QString()).netWorthOverride(),
                 std::optional<Decimal>(Decimal(150000)));
        QCOMPARE(target.exportData(exportMoment).value(), m_backup);

        // Again into the same store: nothing added, everything counted as there.
        const auto again = target.importData(m_backup);
        QVERIFY(again);
        // A kind of which nothing was inserted has no key in the map, rather than a key with 0.
        QVERIFY(again.value().inserted.isEmpty());
        QCOMPARE(again.value().skipped, everyKind());
        // Settings are applied again even when all records were already there.
        QVERIFY(again.value().settingsRestored);
        QCOMPARE(count<TransactionEntity>(m_target->context()), 3);
        QCOMPARE(target.exportData(exportMoment).value(), m_backup);
    }

    void thePoolRoadDoesTheSame()
    {
        BackupService target(m_target->context(), m_target->settings());
        QFuture<BackupResult<BackupImportSummary>> restoring = target.importDataInPool(m_backup);
        // QTRY_VERIFY runs the event loop while it waits, so work handed back to this thread can
        // proceed; a blocking wait on the future would hold it up. The result is read only after
        // the future has finished.
        QTRY_VERIFY(restoring.isFinished());
        QVERIFY(restoring.result());
        QCOMPARE(restoring.result().value().inserted, everyKind());
        QCOMPARE(FinancialEntityStore(m_target->context(), m_target->settings()).defaultEntityId(),
                 std::optional<QUuid>(household));
        QFuture<BackupResult<QByteArray>> exporting = target.exportDataInPool(exportMoment);
        QTRY_VERIFY(exporting.isFinished());
        QCOMPARE(exporting.result().value(), m_backup);
    }

    void theStoreReloadsAfterARestoreInThePool()
    {
        TransactionStore::Services services;
        // The backup service works on the same context and settings as the store, and has to be in
        // place before the store is constructed with these services.
        services.backup = std::make_shared<BackupService>(m_target->context(), m_target->settings());
        TransactionStore store(m_target->context(), m_target->settings(), services);
        QCOMPARE(store.transactions().size(), 0);
        // The trigger is an id that is replaced on a reload, so only a comparison with the earlier
        // value shows that one took place.
        const QUuid before = store.refreshTrigger();
        auto restoring = BackupService::restoreInPool(store, m_backup);
        QTRY_VERIFY(restoring.isFinished());
        QVERIFY(restoring.result());
        QVERIFY(store.refreshTrigger() != before);
        QCOMPARE(store.transactions().size(), 3);
        QCOMPARE(store.customCategoryStore().categories().size(), 1);
    }

    void aFailedSaveChangesNothing()
    {
        // The transfers are written last: every other record of the restore was written
        // in the same transaction before it failed.
        QVERIFY(m_target->refuse(QStringLiteral("InterEntityTransfer"), QStringLiteral("INSERT")));
        BackupService target(m_target->context(), m_target->settings());
        const auto restored = target.importData(m_backup);
        QVERIFY(!restored);
        // The error kind tells a store that refused the write from a file that is no backup, which
        // the next test expects.
        QCOMPARE(restored.error().kind(), BackupError::Kind::store);
        ModelContext &context = m_target->context();
        QCOMPARE(count<FinancialEntity>(context), 0);
        QCOMPARE(count<BankAccountEntity>(context), 0);
        QCOMPARE(count<TransactionEntity>(context), 0);
        QCOMPARE(count<LearnedCategoryRule>(context), 0);
        // Records left pending after the failure would be written by whatever saves this context
        // next.
        QVERIFY(!context.hasChanges());
        // Settings lie outside the store's transaction and would not be rolled back with it, so
        // none may have been written by the time the save fails.
        QVERIFY(!m_target->settings().contains(FinancialEntityStore::defaultEntityIdKey));
        QVERIFY(!m_target->settings().contains(QStringLiteral("spendingAlert.maxAlerts")));
        QVERIFY(!m_target->settings().contains(QStringLiteral("fire.netWorthOverride")));
        // Once the store takes writes again, the same file restores whole.
        QVERIFY(m_target->allow(QStringLiteral("InterEntityTransfer"), QStringLiteral("INSERT")));
        QCOMPARE(target.importData(m_backup).value().inserted, everyKind());
    }

    void aBadAmountIsNoBackup()
    {
        QByteArray broken = m_backup;
        // The search text is 11 characters long, so the insertion at +11 lands just inside the
        // opening quote and an amount like 250 becomes x250. The file stays valid JSON; only the
        // amount is unreadable.
        const qsizetype at = broken.lastIndexOf("\"amount\": \"");
        // lastIndexOf gives -1 when nothing is found, and the insertion would then hit an
        // arbitrary place.
        QVERIFY(at > 0);
        broken.insert(at + 11, "x");
        BackupService target(m_target->context(), m_target->settings());
        const auto restored = target.importData(broken);
        QVERIFY(!restored);
        QCOMPARE(restored.error(), BackupError::notABackup());
        // One unreadable amount rejects the whole file: no record and no setting of it may have
        // gone in.
        QCOMPARE(count<FinancialEntity>(m_target->context()), 0);
        QCOMPARE(count<TransactionEntity>(m_target->context()), 0);
        QVERIFY(!m_target->settings().contains(QStringLiteral("spendingAlert.maxAlerts")));
    }

    void repeatedRecordsOfOneBackupGoInOnce()
    {
        BackupDocument document = source().makeDocument(exportMoment).value();
        document.transactions.append(document.transactions.first());
        document.accounts.append(document.accounts.first());
        document.learnedRules.append(document.learnedRules.first());
        document.netWorthSnapshots->append(document.netWorthSnapshots->first());
        // Not a plain repeat: a copy of the car with another name and a category that doesn't
        // exist.
        D::NetWorthItem yacht = document.netWorthItems.first();
        yacht.name = "Jacht";
        yacht.categoryRawValue = "yacht";
        document.netWorthItems.append(yacht);
        // The new merchant key keeps this from counting as a duplicate, which leaves the unknown
        // category as the reason to skip it.
        D::LearnedRule unknown = document.learnedRules.first();
        unknown.merchantKey = "delhaize";
        unknown.categoryRawValue = "flying";
        document.learnedRules.append(unknown);
        BackupService target(m_target->context(), m_target->settings());
        const auto restored = target.importData(*BackupCoding::encode(document));
        QVERIFY(restored);
        QCOMPARE(restored.value().inserted, everyKind());
        // Two learned rules are skipped for different reasons, one as a repeat and one for its
        // category. Both end up under the same key.
        const QMap<QString, qint64> skipped{{"transactions", 1},
                                            {"accounts", 1},
                                            {"learned_rules", 2},
                                            {"net_worth_snapshots", 1},
                                            {"net_worth_items", 1}};
        QCOMPARE(restored.value().skipped, skipped);
        QCOMPARE(count<TransactionEntity>(m_target->context()), 3);
        QCOMPARE(count<LearnedCategoryRule>(m_target->context()), 1);
    }

    void aVersionOneBackupLeavesTheEntitiesAlone()
    {
        // Strips the document down to what a version 1 backup holds. The source ledger does have
        // entities, so a default entity appearing in the target could only be invented by the
        // restore.
        BackupDocument document = source().makeDocument(exportMoment).value();
        document.version = 1;
        document.entities.reset();
        document.interEntityTransfers.reset();
        document.entitySettings.reset();
        document.settings.reset();
        BackupService target(m_target->context(), m_target->settings());
        const auto restored = target.importData(*BackupCoding::encode(document));
        QVERIFY(restored);
        QVERIFY(!restored.value().settingsRestored);
        QVERIFY(!restored.value().inserted.contains("entities"));
        QVERIFY(!m_target->settings().contains(FinancialEntityStore::defaultEntityIdKey));
    }

    void restoredSettings()
    {
        SettingsStore &settings = m_target->settings();
        // Values already in the target, each chosen to show later whether the restore replaces,
        // clears or keeps it.
        SpendingAlertSettings(settings, QString()).setMaxAlerts(2);
        FIRESettingsStore(settings, QString()).setCurrentAge(44);
        FIRESettingsStore(settings, QString()).setAnnualExpensesOverride(Decimal(30000));
        FIRESettingsStore(settings, QString()).setContributionAnnualRaise(0.02);
        SubscriptionDecisions(settings, QString()).reject("netflix");

        // Starts from valid settings of the source, so that just the fields changed below are out
        // of order.
        D::Settings backup = BackupService::currentSettings(m_source->settings(), QString());
        backup.budgets->maxAlerts = -5;
        backup.budgets->comparisonPeriod = "weekly";
        backup.budgets->alertsEnabled = false;
        for (auto &budget : backup.budgets->categories) {
            if (budget.categoryRawValue == "groceries")
                budget.budgetLimit = QStringLiteral("12.50");
            // The thousands separator makes this no valid amount, so housing must end up without a
            // limit and not with 1 or 1234.5.
            if (budget.categoryRawValue == "housing")
                budget.budgetLimit = QStringLiteral("1,234.5");
            if (budget.categoryRawValue == "car")
                budget.threshold = -1;
        }
        // An unknown category in the list must not keep the other budgets from being restored.
        backup.budgets->categories.append({"teleportation", 10, true, std::nullopt, std::nullopt});
        backup.fire->currentAge = 0;
        backup.fire->withdrawalRate = 0.03;
        backup.fire->contributionAnnualRaise.reset();
        backup.fire->annualExpensesOverride.reset();
        // Three cases: a key already decided in the target, a new one, and one with a decision
        // that doesn't exist.
        backup.subscriptionDecisions = QList<D::Settings::SubscriptionDecision>{
            {"netflix", "confirmed"}, {"spotify", "confirmed"}, {"disney", "maybe"}};
        BackupService::restoreSettings(settings, backup, QString());

        SpendingAlertSettings alerts(settings, QString());
        QCOMPARE(alerts.maxAlerts(), 2);  // out of range: the stored value stays
        QVERIFY(!alerts.alertsEnabled());
        QCOMPARE(alerts.comparisonPeriod(), ComparisonPeriod::lastMonth);
        // The text 12.50 equals 125 with exponent -1, so the comparison is by value and trailing
        // zeros don't matter.
        QCOMPARE(alerts.budgetLimit(TransactionCategory::groceries), std::optional<Decimal>(Decimal::fromParts(125, -1)));
        QCOMPARE(alerts.budgetLimit(TransactionCategory::housing), std::optional<Decimal>());
        QCOMPARE(alerts.threshold(TransactionCategory::car), SpendingAlertSettings::defaultEntry(TransactionCategory::car));
        FIRESettingsStore fire(settings, QString());
        // An age of 0 is refused like the alert count of -5 above, and the stored 44 remains.
        QCOMPARE(fire.currentAge(), 44);
        QCOMPARE(fire.withdrawalRate(), 0.03);
        QCOMPARE(fire.annualExpensesOverride(), std::optional<Decimal>());  // cleared
        QCOMPARE(fire.netWorthOverride(), std::optional<Decimal>(Decimal(150000)));
        QCOMPARE(fire.contributionAnnualRaise(), 0.02);  // absent: kept
        SubscriptionDecisions decisions(settings, QString());
        // The user's own earlier decision wins over the backup's: rejected stays although the
        // backup says confirmed.
        QCOMPARE(decisions.decision("netflix"), std::optional(SubscriptionDecisions::Decision::rejected));
        QCOMPARE(decisions.decision("spotify"), std::optional(SubscriptionDecisions::Decision::confirmed));
        QCOMPARE(decisions.decision("disney"), std::optional<SubscriptionDecisions::Decision>());
    }

    void capturedDecisionsAreSorted()
    {
        SubscriptionDecisions decisions(m_target->settings(), QString());
        decisions.confirm("zeeman");
        decisions.reject("aldi");
        decisions.confirm(QString::fromUtf8("e\xCC\x81tam"));  // decomposed é sorts as é
        // This key tells the two orders apart: by its raw characters the decomposed word begins
        // with a plain e and would come before f.
        decisions.confirm("f");
        const auto captured = BackupService::currentSettings(m_target->settings(), QString());
        QStringList keys;
        for (const auto &entry : *captured.subscriptionDecisions)
            keys.append(entry.counterpartyKey);
        // The composed é has a higher code than z and so goes last. Only the sorting composes it:
        // the key itself comes back in its decomposed form.
        QCOMPARE(keys, QStringList({"aldi", "f", "zeeman", QString::fromUtf8("e\xCC\x81tam")}));
        QCOMPARE(captured.subscriptionDecisions->at(0).decision, QStringLiteral("rejected"));
    }

    // Whatever a backup holds, a transaction's texts enter the ledger as a statement's
    // would: control characters out, capped; the summary says how many rows were cut.
    // A row of an amount above the ledger's limit is left out and counted.
    void aRestoreKeepsTheLedgersLimits()
    {
        BackupDocument document = source().makeDocument(exportMoment).value();
        // A reference into the list, used again after the import to find the row by id, so nothing
        // may be appended to the transactions in between.
        D::Row &huge = document.transactions[0];
        huge.descriptionText = QString(20 * 1024 * 1024, u'a');
        huge.counterparty = QStringLiteral("Shop\a") + QString(2000, u'b');
        huge.communication = QStringLiteral("Note\r\nend");
        // Ten to the power of 18. Of the three rows this one is left out, which makes 2 inserted.
        document.transactions[1].amount = *Decimal::parse(u"1000000000000000000");
        BackupService target(m_target->context(), m_target->settings());
        const auto restored = target.importData(*BackupCoding::encode(document));
        QVERIFY(restored);
        QCOMPARE(restored.value().inserted.value("transactions"), 2);
        // Rows are counted, not texts: description and counterparty were both cut, yet the row
        // counts once.
        QCOMPARE(restored.value().textsCut, 1);
        QCOMPARE(restored.value().amountsLeftOut, 1);
        QVERIFY(restored.value().description().contains(L10n::backup_import_texts_cut(1)));
        QVERIFY(restored.value().description().contains(L10n::backup_import_amounts_left_out(1)));
        const auto rows = m_target->context().fetch(FetchDescriptor<TransactionEntity>(TransactionEntity::Field::id == huge.id));
        QVERIFY(rows && rows.value().size() == 1);
        const TransactionEntity &row = *rows.value().first();
        QCOMPARE(row.transactionDescription(), QString(1000, u'a'));
        // The bell character vanishes before the cap is applied: 4 letters and 996 more make 1000.
        QCOMPARE(*row.counterparty(), QStringLiteral("Shop") + QString(996, u'b'));
        // Line breaks turn into spaces instead of vanishing, one for each character, so the words
        // don't run together.
        QCOMPARE(*row.communication(), QStringLiteral("Note  end"));
        // The signature must be made from the text as stored; one made from the uncut text would
        // not match the row's own description.
        QCOMPARE(row.signature(), TransactionEntity::makeSignature(row.date(), row.amount(), QString(1000, u'a')));
    }

    // Every other text of every restored record is capped too, without control or bidi
    // marks, and the summary says so: an account's name, an entity's name, a row's
    // counterparty account number and category.
    void aRestoreCapsEveryRecordsTexts()
    {
        BackupDocument document = source().makeDocument(exportMoment).value();
        const QString huge(20 * 1024 * 1024, u'n');
        QVERIFY(document.entities && !document.entities->isEmpty());
        // U+202E reverses the reading direction of what follows it. It has to go even though it
        // stands at the very start, well within the cap.
        document.accounts[0].name = u"\u202EZicht"_qs + huge;
        (*document.entities)[0].displayName = huge;
        D::Row &row = document.transactions[0];
        row.counterpartyAccountNumber = u"BE68\u2066"_qs + huge;
        row.categoryRawValue = u"custom:"_qs + huge;
        BackupService target(m_target->context(), m_target->settings());
        const auto restored = target.importData(*BackupCoding::encode(document));
        QVERIFY(restored);
        QCOMPARE(restored.value().textsCut, 1);
        // The account and the entity count here, while the transaction with its two long texts is
        // counted apart in textsCut.
        QCOMPARE(restored.value().recordTextsCut, 2);
        QVERIFY(restored.value().description().contains(L10n::backup_import_record_texts_cut(2)));

        const auto accounts = m_target->context().fetch(
            FetchDescriptor<BankAccountEntity>(BankAccountEntity::Field::id == document.accounts[0].id));
        QVERIFY(accounts && accounts.value().size() == 1);
        const QString name = accounts.value().first()->name();
        QCOMPARE(name.size(), TransactionEntryLimits::recordTextLimit);
        QVERIFY(name.startsWith(u"Zicht"_qs));
        const auto entities = m_target->context().fetch(
            FetchDescriptor<FinancialEntity>(FinancialEntity::Field::id == (*document.entities)[0].id));
        QVERIFY(entities && entities.value().size() == 1);
        QCOMPARE(entities.value().first()->displayName().size(), TransactionEntryLimits::recordTextLimit);
        const auto rows = m_target->context().fetch(FetchDescriptor<TransactionEntity>(TransactionEntity::Field::id == row.id));
        QVERIFY(rows && rows.value().size() == 1);
        // The mark is taken out first and the cap applied to what is left, so the result has the
        // full permitted length.
        QCOMPARE(*rows.value().first()->counterpartyAccountNumber(),
                 (u"BE68"_qs + huge).left(TransactionEntryLimits::accountNumberLimit));
        QCOMPARE(rows.value().first()->categoryRawValue()->size(), TransactionEntryLimits::rawValueLimit);
    }

    // A file that is no JSON object is refused on its first bytes, never read whole:
    // a sparse file of zeros just under the size limit gives no data to decode.
    void aFileThatIsNoJsonIsRefusedAtItsStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("zeros.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte under the limit, so the size can't be the reason for refusing the file.
        QVERIFY(file.resize(BackupCoding::maximumBytes - 1));
        file.close();
        const BackupFileDocument read = BackupFileDocument::read(path);
        QVERIFY(read.data.isEmpty());
        // Content that is no JSON gives empty data without a failure text; a path that is no
        // regular file does set one.
        QVERIFY(!read.failure);
        // Blanks are allowed before the opening brace, but a start that holds nothing else is no
        // beginning of a backup.
        QVERIFY(!BackupCoding::mayBeginABackup(QByteArray(64 * 1024, ' ')));
        QVERIFY(BackupCoding::mayBeginABackup(" \n\t{\"version\""));
        // A UTF-8 byte order mark is not skipped like white space, so the brace behind it doesn't
        // help.
        QVERIFY(!BackupCoding::mayBeginABackup("\xEF\xBB\xBF{"));
    }

    // A backup onto a full disk says so in the user's language; nothing half-written stays.
    void aBackupOntoAFullDiskSaysSo()
    {
        FullDisk disk;
        // Mounting a file system may not be possible on the machine; the test is then reported as
        // skipped, not as passed.
        if (!disk.isValid())
            QSKIP("no file system can be mounted here");
        disk.fill();
        const QString path = disk.filePath(QStringLiteral("backup.json"));
        // write returns the message for the user on failure and an empty optional on success.
        QCOMPARE(BackupFileDocument{m_backup}.write(path), std::optional(L10n::format(u"file_error_disk_full", {disk.path()})));
        QCOMPARE(disk.entries(), QStringList());
    }

    // Only what a backup can be is read: no device, pipe or folder, at once.
    void onlyARegularFileIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("pipe without writer") << "fifo";
        QTest::newRow("folder") << "folder";
    }
    // Simply opening and reading would never come to an end on /dev/zero, and opening a pipe for
    // reading blocks until someone writes to it. A restore that hangs would thus show up here as a
    // test that doesn't finish.
    void onlyARegularFileIsRead()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("backup.json");
        if (kind == "zero")
            QVERIFY(QFile::link("/dev/zero", path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir(dir.path()).mkdir("backup.json"));
        const BackupFileDocument read = BackupFileDocument::read(path);
        QVERIFY(read.data.isEmpty());
        QCOMPARE(read.failure, std::optional<QString>(L10n::backup_import_not_a_file()));
    }

    void theBackupFile()
    {
        // Noon in the current calendar keeps the expected day the same in any time zone. The name
        // carries no extension.
        QCOMPARE(BackupFileDocument::defaultFilename(
                     QDateTime(QDate(2025, 3, 7), QTime(12, 0), CalendarDates::current())),
                 QStringLiteral("tillwise-backup-2025-03-07"));
        QTemporaryDir dir;
        const QString path = dir.filePath("backup.json");
        // The negation means success: there is no error message.
        QVERIFY(!BackupFileDocument{m_backup}.write(path));
        // Readable and writable by the owner alone, since the file holds the whole ledger. Qt
        // reports the owner's rights and those of the current user as separate flags, hence four
        // of them for mode 0600.
        QCOMPARE(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                               | QFileDevice::WriteUser);
        QCOMPARE(BackupFileDocument::read(path).data, m_backup);
        QVERIFY(BackupFileDocument::read(dir.filePath("none.json")).data.isEmpty());
    }
};

// No window system is needed, but the application object is: the pool tests wait with a running
// event loop. The moc file is included because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestBackupService)
#include "tst_BackupService.moc"
