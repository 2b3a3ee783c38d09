/*
 * Checks that a bank account record keeps its bank source and account type as raw text, turns them
 * into enum values on reading, and survives both an edit and a trip through an on-disk store.
 * Values flow from a BankAccount into a BankAccountEntity and back through toBankAccount(), in one
 * test by way of a container that is saved and reopened from the same path. Timestamps come from
 * the shared Clock, so tests that look at modifiedAt replace the clock before they build a record.
 */
#include "core/Clock.h"
#include "model/BankAccountEntity.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"

#include <QTemporaryDir>
#include <QTest>

// QTest data columns hold their values by metatype, so the optional text is registered before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(std::optional<QString>)

using F = BankAccountEntity::FieldIndex;

// Gives the optional arguments a value too, so that a field lost in conversion shows up as a
// difference. The two ids are random, so callers keep one result and compare against that instead
// of calling again.
static BankAccount sampleAccount()
{
    return BankAccount(QUuid::createUuid(), QStringLiteral("Daily"), BankSource::kbc,
                       QStringLiteral("BE68 5390 0754 7034"), QStringLiteral("joint"), AccountType::savings,
                       QStringLiteral("banknote"), QStringLiteral("#4A90D9"), true, *Decimal::parse(u"1234.50"),
                       QDateTime(QDate(2025, 12, 31), QTime(23, 0)), QUuid::createUuid(),
                       QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)));
}

class TestBankAccountEntity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this after each test function and data row, so a clock set with
    // Clock::setStepping() does not leak into the next test.
    void cleanup() { Clock::reset(); }

    void rawValuesFallBack_data()
    {
        QTest::addColumn<QString>("bankSourceRaw");
        QTest::addColumn<std::optional<QString>>("accountTypeRaw");
        QTest::addColumn<int>("bankSource");
        QTest::addColumn<int>("accountType");
        QTest::newRow("declared defaults") << QString() << std::optional<QString>()
                                           << int(BankSource::unknown) << int(AccountType::notSet);
        // Matching is case-sensitive: Savings with a capital falls back to notSet, whereas savings
        // is the text a savings account is stored as.
        QTest::newRow("unknown texts") << "Bogus" << std::optional<QString>("Savings")
                                       << int(BankSource::unknown) << int(AccountType::notSet);
        // An empty account type is a different stored state from an absent one, yet both read as
        // notSet. The lower-case bank text falls back to unknown as well.
        QTest::newRow("empty account type") << "kbc" << std::optional<QString>("")
                                            << int(BankSource::unknown) << int(AccountType::notSet);
        QTest::newRow("known texts") << "KBC" << std::optional<QString>("creditCard")
                                     << int(BankSource::kbc) << int(AccountType::creditCard);
        QTest::newRow("ING") << "ING Belgium" << std::optional<QString>("pensionSavings")
                             << int(BankSource::ing) << int(AccountType::pensionSavings);
    }

    void rawValuesFallBack()
    {
        QFETCH(QString, bankSourceRaw);
        QFETCH(std::optional<QString>, accountTypeRaw);
        QFETCH(int, bankSource);
        QFETCH(int, accountType);
        BankAccountEntity record;
        record.setBankSourceRawValue(bankSourceRaw);
        record.setAccountTypeRawValue(accountTypeRaw);
        const BankAccount value = record.toBankAccount();
        QCOMPARE(int(value.bankSource()), bankSource);
        QCOMPARE(int(value.accountType()), accountType);
        // Reading never rewrites the stored text.
        QCOMPARE(record.bankSourceRawValue(), bankSourceRaw);
        // Comparing optionals tells an absent text from an empty one, so this also fails if
        // reading turned one into the other.
        QCOMPARE(record.accountTypeRawValue(), accountTypeRaw);
    }

    void designatedInitialiser()
    {
        const QDateTime now(QDate(2026, 2, 3), QTime(10, 0));
        // Freezes the clock before the record is built. The creation date is passed in explicitly,
        // so the frozen time is expected in modifiedAt and not in createdAt.
        ScopedFixedClock clock(now);
        const QUuid id = QUuid::createUuid();
        const QDateTime created(QDate(2020, 1, 1), QTime(0, 0));
        BankAccountEntity record(id, QStringLiteral("Daily"), QStringLiteral("Belfius"), std::nullopt,
                                 QStringLiteral("n"), std::nullopt, QStringLiteral("creditcard"),
                                 QStringLiteral("#112233"), false, Decimal(5), std::nullopt, std::nullopt, created);
        QCOMPARE(record.id(), id);
        QCOMPARE(record.name(), "Daily");
        QCOMPARE(record.bankSourceRawValue(), "Belfius");
        QCOMPARE(record.accountNumber(), std::nullopt);
        QCOMPARE(record.note(), std::optional<QString>("n"));
        QCOMPARE(record.accountTypeRawValue(), std::nullopt);
        QCOMPARE(record.iconName(), "creditcard");
        QCOMPARE(record.colorHex(), "#112233");
        QCOMPARE(record.startingBalance(), Decimal(5));
        QCOMPARE(record.createdAt(), created);
        QCOMPARE(record.modifiedAt(), now);
        QCOMPARE(record.toBankAccount().accountType(), AccountType::notSet);
    }

    void initFromValueRoundTrips()
    {
        const QDateTime now(QDate(2026, 2, 3), QTime(10, 0));
        ScopedFixedClock clock(now);
        const BankAccount value = sampleAccount();
        const BankAccountEntity record(value);
        QCOMPARE(record.id(), value.id());
        QCOMPARE(record.createdAt(), value.createdAt());
        QCOMPARE(record.bankSourceRawValue(), "KBC");
        QCOMPARE(record.accountTypeRawValue(), std::optional<QString>("savings"));
        QCOMPARE(record.modifiedAt(), now);
        QVERIFY(record.toBankAccount() == value);

        // Also the default account, whose type is written out as "notSet".
        const BankAccountEntity main(BankAccount::defaultAccount());
        // The text notSet differs from the absent value of a bare record, though both read back as
        // the same enum value.
        QCOMPARE(main.accountTypeRawValue(), std::optional<QString>("notSet"));
        QVERIFY(main.toBankAccount() == BankAccount::defaultAccount());
    }

    void updateWritesEditableFieldsInOrder()
    {
        const QDateTime start(QDate(2026, 2, 3), QTime(10, 0));
        // The clock moves on by 1000 ms per reading, so a later modifiedAt is strictly greater.
        // With a frozen clock the comparison after the update would fail.
        Clock::setStepping(start, 1000);
        BankAccountEntity record(sampleAccount());
        const QUuid id = record.id();
        const QDateTime created = record.createdAt();
        const QDateTime firstModified = record.modifiedAt();

        // Differs from the sample in every editable field, so the expected list does not depend on
        // whether an unchanged write is reported. The new id and the 1999 creation date are there
        // to be ignored by update().
        BankAccount edited(QUuid::createUuid(), QStringLiteral("Savings"), BankSource::manual, std::nullopt,
                           std::nullopt, AccountType::investment, QStringLiteral("chart"), QStringLiteral("#000000"),
                           false, *Decimal::parse(u"-3"), std::nullopt, std::nullopt,
                           QDateTime(QDate(1999, 1, 1), QTime(0, 0)));

        QList<int> writes;
        // Registered after construction, so the list holds the writes of update() and none from
        // the constructor. The filter on didChange keeps another phase of the same write from
        // adding a second entry.
        record.observationRegistrar().addObserver(ObservationRegistrar::allFields,
                                                  [&](StoredRecord &, int field, ObservationPhase phase) {
                                                      if (phase == ObservationPhase::didChange)
                                                          writes.append(field);
                                                  });
        record.update(edited);

        // The order itself is tested: modifiedAt comes last, so an observer that sees it change
        // finds the edited fields already written. id and createdAt are missing because update()
        // leaves them alone.
        const QList<int> expected{int(F::name), int(F::bankSourceRawValue), int(F::accountNumber), int(F::note),
                                  int(F::accountTypeRawValue), int(F::iconName), int(F::colorHex),
                                  int(F::isArchived), int(F::startingBalance), int(F::startingBalanceDate),
                                  int(F::entityId), int(F::modifiedAt)};
        QCOMPARE(writes, expected);
        QCOMPARE(record.id(), id);
        QCOMPARE(record.createdAt(), created);
        QVERIFY(record.modifiedAt() > firstModified);
        QCOMPARE(record.bankSourceRawValue(), "Manual");
        QCOMPARE(record.accountTypeRawValue(), std::optional<QString>("investment"));

        const BankAccount back = record.toBankAccount();
        QCOMPARE(back.name(), "Savings");
        QCOMPARE(back.accountNumber(), std::nullopt);
        QCOMPARE(back.startingBalance(), Decimal(-3));
        QCOMPARE(back.id(), id);
    }

    void roundTripThroughTheStore()
    {
        // Declared before the containers and so destroyed after them; the directory is removed
        // once they are gone.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.store"));
        const BankAccount value = sampleAccount();
        QUuid bareId;
        {
            auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
            // The message may be evaluated on success too, so error() is asked for only when there
            // is one.
            QVERIFY2(container.ok(), qPrintable(container ? QString() : container.error().detail()));
            ModelContext &context = container.value()->mainContext();
            context.insert(std::make_shared<BankAccountEntity>(value));
            auto bare = std::make_shared<BankAccountEntity>();
            // Kept outside the block, because it is the key for finding this record once the first
            // container is gone.
            bareId = bare->id();
            context.insert(bare);
            QVERIFY(context.save().ok());
        }
        // The block above ends the first container's life before this one opens the same path, so
        // the rows have to come from disk.
        auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
        QVERIFY(container.ok());
        ModelContext &context = container.value()->mainContext();
        // Two records were saved, so getting a single row also shows that the id condition was
        // applied.
        auto rows = context.fetch(FetchDescriptor<BankAccountEntity>(BankAccountEntity::Field::id == value.id()));
        QVERIFY(rows.ok());
        QCOMPARE(rows.value().size(), 1);
        QVERIFY(rows.value().first()->toBankAccount() == value);

        auto bareRows = context.fetch(FetchDescriptor<BankAccountEntity>(BankAccountEntity::Field::id == bareId));
        QVERIFY(bareRows.ok());
        QCOMPARE(bareRows.value().size(), 1);
        // The unset type comes back absent, not as empty text or notSet; the fallback happens
        // later, in toBankAccount().
        QCOMPARE(bareRows.value().first()->accountTypeRawValue(), std::nullopt);
        QCOMPARE(bareRows.value().first()->toBankAccount().bankSource(), BankSource::unknown);
        QCOMPARE(bareRows.value().first()->toBankAccount().accountType(), AccountType::notSet);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after the
// class.
QTEST_GUILESS_MAIN(TestBankAccountEntity)
#include "tst_BankAccountEntity.moc"
