/*
 * Tests the demo data set: its launch switch, its words per language, the dates and amounts it
 * generates, and how the stores and the settings treat it. The seeding tests open a fresh
 * StoreFixture, call ScreenshotDemo::seed with a fixed reference time and read the rows back
 * through the fetch helpers below. Because the reference is passed in, counts and amounts can be
 * written out as constants. The default locale and the Clock outlive a single test, so cleanup()
 * puts both back. The last test goes through the launch path instead and looks for files left on
 * disk.
 */
#include "categorization/SmartCategorizationService.h"
#include "core/Clock.h"
#include "data/ScreenshotDemo.h"
#include "model/BankAccountEntity.h"
#include "model/FinancialEntity.h"
#include "model/LearnedCategoryRule.h"
#include "model/ModelContainerFactory.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionEntity.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include "StoreTesting.h"

#include <QDirIterator>
#include <QLocale>
#include <QTest>

namespace {

const QUuid &household()
{
    return ScreenshotDemo::householdEntityId();
}

// A failed fetch gives an empty list, and a loop over an empty list checks nothing. The tests that
// loop over these rows therefore also compare a number of rows, such as 260 in all or 18
// transfers, or check that a row was found.
QList<std::shared_ptr<TransactionEntity>> transactions(ModelContext &context)
{
    auto fetched = context.fetch<TransactionEntity>();
    return fetched ? fetched.value() : QList<std::shared_ptr<TransactionEntity>>();
}

// By value: a range-for over fetch().value() would outlive the result it refers to.
template<typename R>
QList<std::shared_ptr<R>> all(ModelContext &context)
{
    auto fetched = context.fetch<R>();
    return fetched ? fetched.value() : QList<std::shared_ptr<R>>();
}

// A failed count gives -1, which no real count can equal. A test that expects 0 rows thus still
// fails when the store cannot be read.
template<typename R>
qint64 count(ModelContext &context)
{
    auto counted = context.fetchCount<R>();
    return counted ? counted.value() : -1;
}

// Maps an account id to the entity that owns the account. An account without an owner maps to the
// null id, so a comparison with household() is false for it.
QHash<QUuid, QUuid> accountEntities(ModelContext &context)
{
    QHash<QUuid, QUuid> out;
    for (const auto &account : all<BankAccountEntity>(context))
        out.insert(account->id(), account->entityId().value_or(QUuid()));
    return out;
}

// Every record without its ids and creation times, in a stable order.
QStringList canonicalDump(ModelContext &context)
{
    // One text line per record, with a prefix for its type. Two dumps are equal when the stores
    // hold the same records, duplicates included, whatever order the fetches return. Accounts must
    // have an entity and transactions an account, since both optionals are dereferenced without a
    // check.
    QStringList out;
    // Filled by the account loop before the transactions are read. A transaction then names its
    // account by name, because account ids are left out of the comparison.
    QHash<QUuid, QString> accountNames;
    for (const auto &a : all<BankAccountEntity>(context)) {
        accountNames.insert(a->id(), a->name());
        out << QStringLiteral("account|%1|%2|%3|%4|%5|%6|%7|%8")
                   .arg(a->name(), a->bankSourceRawValue(), a->accountNumber().value_or(QString()),
                        a->accountTypeRawValue().value_or(QString()), a->iconName(), a->colorHex(),
                        a->startingBalance().toString(), a->entityId()->toString());
    }
    // The entity id does go into the line, unlike the ids of other records: the household and
    // business ids are fixed constants, so two seedings must agree on them.
    for (const auto &e : all<FinancialEntity>(context))
        out << QStringLiteral("entity|%1|%2|%3|%4|%5").arg(e->id().toString(), e->displayName(), e->kindRawValue(),
                                                            e->legalForm().value_or(QString()),
                                                            e->vatNumber().value_or(QString()));
    for (const auto &t : all<TransactionEntity>(context))
        out << QStringLiteral("tx|%1|%2|%3|%4|%5|%6|%7|%8")
                   .arg(t->date().toString(Qt::ISODateWithMs), t->transactionDescription(), t->amount().toString(),
                        t->counterparty().value_or(QString()), t->counterpartyAccountNumber().value_or(QString()),
                        t->categoryRawValue().value_or(QString()), t->signature(), accountNames.value(*t->accountId()));
    for (const auto &g : all<SavingsGoalEntity>(context))
        out << QStringLiteral("goal|%1|%2|%3|%4").arg(g->name(), g->targetAmount().toString(),
                                                       g->currentAmount().toString(),
                                                       g->deadline() ? g->deadline()->toString(Qt::ISODate) : QString());
    for (const auto &i : all<NetWorthItemEntity>(context))
        out << QStringLiteral("item|%1|%2|%3").arg(i->name(), i->categoryRawValue(), i->amount().toString());
    for (const auto &s : all<NetWorthSnapshotEntity>(context))
        out << QStringLiteral("snapshot|%1|%2|%3|%4").arg(s->day().toString(Qt::ISODate), s->assets().toString(),
                                                           s->liabilities().toString(), s->investable().toString());
    for (const auto &r : all<LearnedCategoryRule>(context))
        out << QStringLiteral("rule|%1|%2|%3").arg(r->merchantKey(), r->categoryRawValue(), QString::number(r->usageCount()));
    // Sorting the finished lines is what makes the order stable, as the fetches above ask for no
    // order.
    out.sort();
    return out;
}

// Built in the local zone of the run, like the 10:00 wall clock time that the seeded rows are
// checked against. A fixed UTC time would shift the expected day or hour on machines in other
// zones.
QDateTime local(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

}  // namespace

// Qt Test runs the private slots as tests, in the order they are declared. A slot ending in _data
// fills the table for the slot of the same name, which then runs once per row.
class TestScreenshotDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and after each row of a table, also when a check
    // failed. Without it the Dutch locale set by one test would change the words seeded by the
    // next.
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        Clock::reset();
    }

    void theSwitchIsOneWholeArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("first") << QStringList{"tillwise", "-ScreenshotDemo", "-x", "1"} << true;
        QTest::newRow("middle") << QStringList{"tillwise", "-a", "-ScreenshotDemo", "-b"} << true;
        QTest::newRow("last") << QStringList{"tillwise", "-a", "b", "-ScreenshotDemo"} << true;
        // The switch must equal one argument exactly, at whatever position. A value glued on, a
        // second hyphen or another case makes it a different argument, so these rows expect false.
        QTest::newRow("with a value") << QStringList{"tillwise", "-ScreenshotDemo=1"} << false;
        QTest::newRow("two hyphens") << QStringList{"tillwise", "--ScreenshotDemo"} << false;
        QTest::newRow("other case") << QStringList{"tillwise", "-screenshotdemo"} << false;
        QTest::newRow("absent") << QStringList{"tillwise"} << false;
    }
    void theSwitchIsOneWholeArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, enabled);
        QCOMPARE(ScreenshotDemo::isEnabled(arguments), enabled);
    }

    void launchArgumentsNameTheHousehold()
    {
        const QStringList &args = ScreenshotDemo::launchArguments();
        QCOMPARE(args.size(), 9);
        QCOMPARE(args.first(), u"-ScreenshotDemo"_qs);
        // Positions 6 and 8 both carry the household id, so the order of the list is part of the
        // contract. The business id must not turn up at all.
        QCOMPARE(args.at(6), u"D0000000-0000-4000-8000-000000000001"_qs);
        QCOMPARE(args.at(8), u"D0000000-0000-4000-8000-000000000001"_qs);
        QVERIFY(!args.join(u' ').contains(u"D0000000-0000-4000-8000-000000000002"_qs));
        QCOMPARE(ScreenshotDemo::householdEntityId(), QUuid(u"D0000000-0000-4000-8000-000000000001"_qs));
        QCOMPARE(ScreenshotDemo::businessEntityId(), QUuid(u"D0000000-0000-4000-8000-000000000002"_qs));
        // Compares addresses, not contents: repeated calls must return a reference to the same
        // list.
        QCOMPARE(&ScreenshotDemo::launchArguments(), &args);
    }

    void wordsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("household");
        QTest::addColumn<QString>("salaryNote");
        QTest::newRow("nl-BE") << "nl-BE" << "Gezin" << "SEPTEMBER";
        QTest::newRow("fr") << "fr" << "Ménage" << "SEPTEMBRE";
        QTest::newRow("de-AT") << "de-AT" << "Haushalt" << "SEPTEMBER";
        // The region is ignored, so es-419 gives the Spanish words. A language without words of
        // its own, such as pt-BR, and an empty name both fall back to English.
        QTest::newRow("es-419") << "es-419" << "Hogar" << "SEPTIEMBRE";
        QTest::newRow("en") << "en" << "Household" << "SEPTEMBER";
        QTest::newRow("pt-BR") << "pt-BR" << "Household" << "SEPTEMBER";
        QTest::newRow("no language") << "" << "Household" << "SEPTEMBER";
    }
    void wordsFollowTheLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, household);
        QFETCH(QString, salaryNote);
        const auto words = ScreenshotDemo::Words::forLanguage(locale);
        QCOMPARE(words.household, household);
        QCOMPARE(words.salaryNote, salaryNote);
    }

    // The demo words and the window's texts take the same language.
    void currentWordsAreTheTextsLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("household");
        QTest::newRow("nl_BE") << "nl_BE" << "Gezin";
        QTest::newRow("fr_BE") << "fr_BE" << "Ménage";
        QTest::newRow("de_DE") << "de_DE" << "Haushalt";
        // No Spanish texts ship, so the window is English and so are the words.
        QTest::newRow("es_ES") << "es_ES" << "Household";
    }
    void currentWordsAreTheTextsLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, household);
        // current() takes no argument and reads the default locale, so this must come before the
        // call. For es_ES the result differs from forLanguage(), which does know Spanish words.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(ScreenshotDemo::Words::current().household, household);
    }

    void monthDayClampsAndStopsAtTheReference_data()
    {
        QTest::addColumn<QDateTime>("reference");
        QTest::addColumn<int>("monthsBack");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDateTime>("expected");
        // Going one month back from 31 March lands on 28 February, because February 2025 has no
        // day 31. Day 28 is then set in that month, at 10:00.
        QTest::newRow("one back from 31 March") << local(2025, 3, 31, 12) << 1 << 28 << local(2025, 2, 28, 10);
        QTest::newRow("same day, earlier") << local(2025, 3, 15, 12) << 0 << 15 << local(2025, 3, 15, 10);
        QTest::newRow("equal counts") << local(2025, 3, 15, 10) << 0 << 15 << local(2025, 3, 15, 10);
        // The row would fall at 10:00, one minute after the reference, so there is no date. An
        // invalid QDateTime in the table stands for an empty result; the row above shows that an
        // equal time still counts.
        QTest::newRow("after the reference") << local(2025, 3, 15, 9, 59) << 0 << 15 << QDateTime();
        QTest::newRow("later day") << local(2025, 3, 15, 12) << 0 << 16 << QDateTime();
        QTest::newRow("across a year") << local(2025, 2, 10, 12) << 8 << 1 << local(2024, 6, 1, 10);
    }
    void monthDayClampsAndStopsAtTheReference()
    {
        QFETCH(QDateTime, reference);
        QFETCH(int, monthsBack);
        QFETCH(int, day);
        QFETCH(QDateTime, expected);
        const auto result = ScreenshotDemo::monthDay(monthsBack, day, reference);
        // Compares presence first, so the value is read just when there is one.
        QCOMPARE(result.has_value(), expected.isValid());
        if (result)
            QCOMPARE(*result, expected);
    }

    void seedingCounts_data()
    {
        QTest::addColumn<QDateTime>("reference");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("householdRows");
        QTest::addColumn<int>("businessRows");
        QTest::addColumn<int>("snapshots");
        // The columns add up: 189 + 71 = 260. Against the next row, the reference month itself
        // brings 22 household rows, 8 business rows and one snapshot.
        QTest::newRow("28th at 12:00") << local(2025, 9, 28, 12) << 260 << 189 << 71 << 9;
        // Rows are dated at 10:00, so at 09:00 on the 1st nothing of the reference month has
        // happened yet. What remains is the earlier months: 167 + 63 = 230 rows and 8 snapshots.
        QTest::newRow("1st at 09:00") << local(2025, 9, 1, 9) << 230 << 167 << 63 << 8;
        // Household rows of the reference month up to day 15: days 1,1,2,2,5,6,3,4,7,1,12,9,15,11,14 (m = 0 even);
        // business rows up to day 15: 1, 1, 2, 3, 6, 10 and ACCOUNTANCY on 15 (m = 0 divisible by 3).
        QTest::newRow("15th at 12:00") << local(2025, 9, 15, 12) << 230 + 15 + 7 << 167 + 15 << 63 + 7 << 9;
        // Same counts as on 28 September: starting from day 31 and passing through shorter months
        // neither loses nor adds rows.
        QTest::newRow("31 March") << local(2025, 3, 31, 12) << 260 << 189 << 71 << 9;
    }
    void seedingCounts()
    {
        QFETCH(QDateTime, reference);
        QFETCH(int, total);
        QFETCH(int, householdRows);
        QFETCH(int, businessRows);
        QFETCH(int, snapshots);
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        ScopedFixedClock clock(reference);
        // Must exist before seed() runs, as the message it checks is logged during the call.
        LogCapture log("default");
        ScreenshotDemo::seed(fixture.context(), reference);

        // Both %1 take the same total, since in a store that was empty the rows just seeded are
        // all there is.
        QCOMPARE(log.messages(), QStringList{QStringLiteral("[ScreenshotDemo] seeded %1 transactions, %1 in store").arg(total)});
        const auto owners = accountEntities(fixture.context());
        int inHousehold = 0;
        int inBusiness = 0;
        // Splits the rows by the owner of their account. Whatever is not the household counts as
        // business, so a row with an unknown account would show up as a wrong business count.
        for (const auto &t : transactions(fixture.context())) {
            QVERIFY(t->date() <= reference);
            (owners.value(*t->accountId()) == household() ? inHousehold : inBusiness)++;
        }
        QCOMPARE(inHousehold, householdRows);
        QCOMPARE(inBusiness, businessRows);
        QCOMPARE(count<NetWorthSnapshotEntity>(fixture.context()), qint64(snapshots));
        QCOMPARE(count<FinancialEntity>(fixture.context()), qint64(2));
        QCOMPARE(count<BankAccountEntity>(fixture.context()), qint64(3));
        QCOMPARE(count<SavingsGoalEntity>(fixture.context()), qint64(2));
        QCOMPARE(count<NetWorthItemEntity>(fixture.context()), qint64(4));
        QCOMPARE(count<LearnedCategoryRule>(fixture.context()), qint64(1));
    }

    void rowsFollowTheTables()
    {
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        const QDateTime reference = local(2025, 9, 28, 12);
        ScreenshotDemo::seed(fixture.context(), reference);
        const auto rows = transactions(fixture.context());
        QCOMPARE(rows.size(), 260);

        // m = 8, 5, 2 move by 6 euros; m = 6, 3, 0 by none.
        const auto amountsOn = [&](const QString &counterparty, const QDate &month) {
            // Month and year are both compared, so the same month of another year is not mixed in.
            // The amounts come out in fetch order, and the two DELHAIZE LEUVEN rows are compared
            // in that order.
            QStringList out;
            for (const auto &t : rows)
                if (t->counterparty() == counterparty && t->date().toLocalTime().date().month() == month.month()
                    && t->date().toLocalTime().date().year() == month.year())
                    out << t->amount().toString();
            return out;
        };
        const QDate m2 = reference.date().addMonths(-2);
        const QDate m3 = reference.date().addMonths(-3);
        QCOMPARE(amountsOn(u"LUMINUS"_qs, m2), QStringList{u"-104"_qs});
        QCOMPARE(amountsOn(u"DELHAIZE LEUVEN"_qs, m2), (QStringList{u"-92.4"_qs, u"-124.3"_qs}));
        // The move goes both ways. Two months back LUMINUS costs 104 instead of 98, while COLRUYT
        // HEVERLEE costs 56.15 instead of 62.15, 6 euros less.
        QCOMPARE(amountsOn(u"COLRUYT HEVERLEE"_qs, m2), QStringList{u"-56.15"_qs});
        QCOMPARE(amountsOn(u"LUMINUS"_qs, m3), QStringList{u"-98"_qs});
        QCOMPARE(amountsOn(u"DELHAIZE LEUVEN"_qs, m3), (QStringList{u"-86.4"_qs, u"-118.3"_qs}));
        QCOMPARE(amountsOn(u"COLRUYT HEVERLEE"_qs, m3), QStringList{u"-62.15"_qs});

        QStringList invoices;
        QStringList salaryNumbers;
        for (const auto &t : rows) {
            QCOMPARE(t->confidence(), std::optional<float>(0.97f));
            QVERIFY(!t->subcategoryRawValue());
            QVERIFY(!t->communication());
            QVERIFY(!t->linkedGoalId());
            QVERIFY(!t->userCorrected());
            QCOMPARE(t->currency(), u"EUR"_qs);
            QVERIFY(t->accountId());
            // The stored signature must be the one makeSignature() gives for the row's own date,
            // amount and description. Changing one of these in the seed without the signature
            // breaks this check.
            QCOMPARE(t->signature(), TransactionEntity::makeSignature(t->date(), t->amount(), t->transactionDescription()));
            QCOMPARE(t->date().toLocalTime().time(), QTime(10, 0));  // the wall clock, in the zone of the run
            if (t->transactionDescription().startsWith(u"FACTUUR 2026-"))
                invoices << t->transactionDescription().mid(13);
            if (t->counterparty() == u"DELTA STUDIO BV") {
                // A missing number is collected as an empty string, so it still counts towards the
                // 18 but not towards the 18 equal ones checked below. The description says
                // SEPTEMBER on all these rows, whichever month they fall in.
                salaryNumbers << t->counterpartyAccountNumber().value_or(QString());
                QCOMPARE(t->transactionDescription(), u"LOON SEPTEMBER"_qs);
            }
        }
        // The numbers are gathered in fetch order, so they are sorted first. The prefix is 13
        // characters long: "FACTUUR 2026-040" leaves "040".
        invoices.sort();
        QCOMPARE(invoices, (QStringList{"040", "041", "042", "043", "044", "045", "046", "047", "048",
                                        "061", "063", "065", "067"}));
        QCOMPARE(salaryNumbers.size(), 18);
        QCOMPARE(salaryNumbers.count(u"BE45 0689 4411 7736"_qs), 18);

        // Accounts keep their bank as the transactions' source.
        QHash<QUuid, QString> banks;
        for (const auto &a : all<BankAccountEntity>(fixture.context()))
            banks.insert(a->id(), a->bankSourceRawValue());
        for (const auto &t : rows)
            QCOMPARE(t->bankSourceRawValue(), banks.value(*t->accountId()));

        QStringList snapshots;
        for (const auto &s : all<NetWorthSnapshotEntity>(fixture.context()))
            snapshots << s->assets().toString() + u'/' + s->liabilities().toString() + u'/' + s->investable().toString();
        // Nine snapshots lead from the first line to the last. Assets and investable both rise by
        // 3360 and liabilities fall by 1520. Liabilities are held as positive numbers.
        QCOMPARE(snapshots.first(), u"324300/199900/30200"_qs);
        QCOMPARE(snapshots.last(), u"327660/198380/33560"_qs);

        for (const auto &item : all<NetWorthItemEntity>(fixture.context())) {
            // What is owed is stored as a positive amount as well; the category, not the sign,
            // marks the mortgage as a debt.
            QVERIFY(item->amount() >= Decimal(0));
            if (item->categoryRawValue() == rawValue(NetWorthCategory::mortgage))
                QCOMPARE(item->amount().toString(), u"198400"_qs);
        }
        for (const auto &goal : all<SavingsGoalEntity>(fixture.context())) {
            // The emergency fund has no deadline. The other goal's follows the reference: 28
            // September 2025 at 12:00 gives 28 April 2026 at 12:00.
            if (goal->isEmergencyFund())
                QVERIFY(!goal->deadline());
            else
                QCOMPARE(*goal->deadline(), reference.addMonths(7));
        }
    }

    void dutchWordsKeepTheCounterpartyNumbers()
    {
        // Has to be set before seed(), which takes its words from the default locale at that
        // moment.
        QLocale::setDefault(QLocale(u"nl_BE"_qs));
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        ScreenshotDemo::seed(fixture.context(), local(2025, 9, 28, 12));
        int transfers = 0;
        for (const auto &t : transactions(fixture.context())) {
            if (t->counterparty() == u"Overschrijving spaarrekening") {
                // The counterparty's name is translated but its account number must stay the same,
                // so the number cannot depend on the word. The count checked after the loop proves
                // that the translated name was found at all.
                ++transfers;
                QCOMPARE(t->counterpartyAccountNumber(), std::optional<QString>(u"BE62 9791 0086 5522"_qs));
            }
            if (t->counterparty() == u"DELTA STUDIO BV")
                QCOMPARE(t->transactionDescription(), u"LOON SEPTEMBER"_qs);
        }
        QCOMPARE(transfers, 18);
        QCOMPARE(all<FinancialEntity>(fixture.context()).first()->displayName(), u"Gezin"_qs);
    }

    void seedingTwiceAddsASecondSet()
    {
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        const QDateTime reference = local(2025, 9, 28, 12);
        ScreenshotDemo::seed(fixture.context(), reference);
        // Created between the two calls, so it holds the second message alone. Seeding does not
        // clear the store or skip existing rows: 260 are added to 260.
        LogCapture log("default");
        ScreenshotDemo::seed(fixture.context(), reference);
        QCOMPARE(log.messages(), QStringList{u"[ScreenshotDemo] seeded 260 transactions, 520 in store"_qs});
    }

    void twoSeedingsAreAlike()
    {
        const QDateTime reference = local(2025, 9, 28, 12);
        StoreFixture first;
        StoreFixture second;
        QVERIFY(first.isValid() && second.isValid());
        ScreenshotDemo::seed(first.context(), reference);
        ScreenshotDemo::seed(second.context(), reference);
        const QStringList dump = canonicalDump(first.context());
        // Entities, accounts, transactions, goals, items, snapshots and the rule make 281 lines.
        // Checking the size first keeps two empty dumps from passing as alike.
        QCOMPARE(dump.size(), 2 + 3 + 260 + 2 + 4 + 9 + 1);
        QCOMPARE(canonicalDump(second.context()), dump);
    }

    void aFailedSaveIsLoggedAndLeavesNothing()
    {
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        // Makes the store turn down new transaction rows, so that saving the seed fails.
        QVERIFY(fixture.refuse("TransactionEntity", "INSERT"));
        LogCapture log("default");
        ScreenshotDemo::seed(fixture.context(), local(2025, 9, 28, 12));
        QCOMPARE(log.messages().size(), 1);
        QVERIFY(log.messages().first().startsWith(u"[ScreenshotDemo] SEED FAILED: "));
        QCOMPARE(count<TransactionEntity>(fixture.context()), qint64(0));
        // The entities are not the refused type, yet they must be gone too: the seed is stored as
        // a whole or not at all.
        QCOMPARE(count<FinancialEntity>(fixture.context()), qint64(0));
    }

    void theStoresSeeTheDemoHousehold()
    {
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        ScreenshotDemo::seed(fixture.context(), local(2025, 9, 28, 12));

        QTemporaryDir dir;
        // The settings read the launch arguments behind the program name, as in a real start. The
        // household id in them is what the entity store is expected to pick up. The directory is
        // declared first, so it outlives the settings that use a path inside it.
        SettingsStore settings(dir.filePath(u"settings.json"_qs),
                               QStringList{u"tillwise"_qs} + ScreenshotDemo::launchArguments());
        FinancialEntityStore entities(fixture.context(), settings);
        QCOMPARE(entities.defaultEntityId(), std::optional<QUuid>(household()));
        entities.settleActiveEntity();
        QCOMPARE(entities.activeEntityId(), std::optional<QUuid>(household()));

        SmartCategorizationService categorizer(fixture.context());
        std::optional<Transaction> found;
        for (const auto &t : transactions(fixture.context()))
            if (t->counterparty() == u"FRITUUR 'T HOEKJE")
                found = t->toTransaction();
        QVERIFY(found);
        const Transaction frituur = *found;
        // The key is the counterparty in lower case with its apostrophe kept. The seeded rule must
        // be stored under this same key, or the result below would not have userLearned as its
        // source.
        QCOMPARE(LearnedCategoryRule::merchantKey(frituur), u"frituur 't hoekje"_qs);
        const auto result = categorizer.categorize(frituur, AccountType::current, household());
        QCOMPARE(result.source, CategorizationSource::userLearned);
        QCOMPARE(result.category, TransactionCategory::restaurants);
    }

    // What the window sees: the start-up passes leave the demo ledger whole, and each
    // entity's view holds its own rows.
    void theTransactionStoreHoldsTheDemoLedgerAfterStartUp()
    {
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        ScreenshotDemo::seed(fixture.context(), local(2025, 9, 28, 12));

        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(u"settings.json"_qs),
                               QStringList{u"tillwise"_qs} + ScreenshotDemo::launchArguments());
        TransactionStore store(fixture.context(), settings);
        // The two passes run before the rows are counted. The demo repeats merchants and amounts
        // from month to month, and none of these repeats may be taken for a duplicate.
        store.migrateOldCategories();
        QCOMPARE(store.removeDuplicateTransactions(), qint64(0));
        QCOMPARE(store.transactions().size(), 260);
        // The two views split the ledger without overlap or remainder: 189 + 71 = 260.
        QCOMPARE(store.transactions(household()).size(), 189);
        QCOMPARE(store.transactions(ScreenshotDemo::businessEntityId()).size(), 71);
        QVERIFY(!store.lastError());
    }

    // A demo run keeps to memory: no store file, no settings written.
    void aDemoRunWritesNothingUnderTheHome()
    {
        // The run must set this variable to a directory without files. A file left there by an
        // earlier test would fail this one as well.
        const QString home = qEnvironmentVariable("TILLWISE_HOME");
        QVERIFY(!home.isEmpty());
        const QStringList arguments = QStringList{u"tillwise"_qs} + ScreenshotDemo::launchArguments();
        // Comes before the container is made and before the settings are written, so that both
        // already work in demo mode.
        ScreenshotDemo::installForLaunch(arguments);
        auto made = ModelContainerFactory::makeDemoContainerIfRequested(arguments);
        QVERIFY(made.ok());
        // Two separate checks: ok() says that nothing failed, has_value() that the arguments did
        // ask for a demo container.
        QVERIFY(made.value().has_value());
        auto container = *made.value();
        // No reference time is passed on this path, so the exact number is left open. Above zero
        // also rules out the -1 of a failed count.
        QCOMPARE(count<TransactionEntity>(container->mainContext()) > 0, true);
        // Real writes, so that the search below would find a settings file if the demo run still
        // saved one under the home directory.
        SettingsStore::standard().setBool(u"hasCompletedOnboarding"_qs, true);
        SettingsStore::standard().setString(u"mac.mainWindowFrame"_qs, u"{{0, 0}, {10, 10}}"_qs);
        QVERIFY(!SettingsStore::standard().filePath().startsWith(home));

        QStringList written;
        // Hidden files and subdirectories are included, so a dot file or a nested store file is
        // found too.
        QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            written << it.next();
        QCOMPARE(written, QStringList());
    }
};

// No window is needed, so the tests run on a QCoreApplication. The moc file is included because
// the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestScreenshotDemo)
#include "tst_ScreenshotDemo.moc"
