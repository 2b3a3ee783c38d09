/*
 * Drives ModelContext through inserts, saves, fetches, rollbacks and failures, and checks the
 * outcome from two sides: the context's own records, and raw SQL on a separate connection. A
 * typical test opens a container on a file named for the test, changes records through the main
 * context and saves, then reads back through a new container, a second context or rawColumn.
 * rawExec plays another program that edits rows or adds triggers between two steps. Row ids,
 * record states and the didSave, remoteChange and localChange signals carry much of what is
 * compared, so the order of saves and fetches inside a test matters.
 */
#include "core/Clock.h"
#include "core/UuidText.h"
#include "model/CustomCategoryEntity.h"
#include "model/ModelContainerFactory.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionEntity.h"
#include "persistence/LargeSave.h"
#include "persistence/ModelContext.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

using Tx = TransactionEntity;
// Lets a predicate travel as a data column: addColumn and QFETCH need the type known to Qt's
// meta-type system. The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(Predicate<TransactionEntity>)

namespace {

// A failed open is logged with the store's own detail and answered with null, so callers follow
// the call with QVERIFY(container) before they use it. Opening also creates or extends tables,
// which openingAddsMissingTablesAndColumnsAndDropsNothing relies on.
std::shared_ptr<ModelContainer> openFile(const QString &path)
{
    auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
    if (!container) {
        qWarning("open failed: %s", qPrintable(container.error().detail()));
        return nullptr;
    }
    return container.value();
}

// Runs `sql` on a connection of its own, as another program would.
QVariantList rawColumn(const QString &path, const QString &sql)
{
    QVariantList out;
    const QString name = QStringLiteral("raw-%1").arg(QUuid::createUuid().toString());
    {
        // The inner block ends the life of db and q before removeDatabase runs. Qt warns that a
        // connection is still in use if a database or query object for it is alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                qWarning("raw sql failed: %s", qPrintable(q.lastError().text()));
            // Just the first column is kept. After a failed statement next() is false, so the list
            // stays empty and value(0) at the callers reads as an empty text or 0.
            while (q.next())
                out.append(q.value(0));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// True when the file opened and the statement ran. The statement commits by itself, outside every
// ModelContext, which is why open contexts take its effect for a commit from elsewhere.
bool rawExec(const QString &path, const QString &sql)
{
    // Qt keeps connections in one process-wide list by name, and a connection may be used solely
    // in the thread that made it. A new name for each call lets the writer thread of
    // valuesReadInPartsAreOneStateDuringCommits call this function without touching a connection
    // of the main thread.
    const QString name = QStringLiteral("raw-%1").arg(QUuid::createUuid().toString());
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                qWarning("raw sql failed: %s", qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Covers the main file alone, not the write-ahead log beside it. A file that can't be opened gives
// an empty array. Equal hashes before and after a step mean that no byte of the store file
// changed.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Builds a record that belongs to no context until the caller inserts it. The text in amount must
// parse, since value() is taken unchecked. Leaving out counterparty means none, which the store
// keeps apart from a text that is present and empty.
std::shared_ptr<Tx> makeTx(const QString &description, const char *amount, const QDateTime &date,
                           std::optional<QString> counterparty = std::nullopt)
{
    auto t = std::make_shared<Tx>();
    t->setTransactionDescription(description);
    t->setAmount(Decimal::parse(QString::fromLatin1(amount)).value());
    t->setDate(date);
    t->setCounterparty(std::move(counterparty));
    return t;
}

// Row i of the rows a test writes without records, the same on every call but in texts
// of its own: texts of every kind (ASCII, not ASCII, empty, absent, longer than a block
// of bound texts), every field set.
Tx::BackingData writtenRow(int i)
{
    // Version 5 ids are computed from this namespace and a name, so two calls with the same i give
    // equal ids and a test can compare a read row with a newly built writtenRow(i). The kind keeps
    // the ids of one row apart: row 9 uses "id9", "goal9" and "account9".
    static const QUuid space(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    const auto uuid = [](const char *kind, int i) { return QUuid::createUuidV5(space, kind + QString::number(i)); };
    Tx::BackingData d;
    d.id = uuid("id", i);
    d.date = QDateTime(QDate(2025, 5, 1), QTime(12, 0)).addSecs(i);
    // The conditions are tried in order, so the first that fits wins: i = 17 satisfies both 17 % 4
    // == 1 and 17 % 7 == 3 and gets the Bakkerij text. Row 2 is the long one, 70000 letters and
    // one that isn't ASCII; row 3 is the first with a null QString.
    d.transactionDescription = i % 4 == 1 ? QStringLiteral("Bakkerij ‘Het Brood’ %1").arg(i)
        : i == 2                          ? QString(70000, u'x') + QStringLiteral("é")
        : i % 7 == 3                      ? QString()
                                          : QStringLiteral("row %1").arg(i);
    // Even rows carry 21 significant digits, more than a double or a 64-bit integer holds, so a
    // store that went through either would change the amount.
    d.amount = Decimal::parse(QString::fromLatin1(i % 2 ? "-12.5" : "1234567890123456789.01")).value();
    d.currency = QStringLiteral("EUR");
    // A remainder of 2 leaves the field absent, so three neighbouring rows cover empty, text and
    // none.
    if (i % 3 == 0)
        d.counterparty = QString();  // present and empty
    else if (i % 3 == 1)
        d.counterparty = QStringLiteral("Zoë %1").arg(i);
    d.communication = i % 2 ? std::optional<QString>(QStringLiteral("+++101/0001/%1+++").arg(10000 + i)) : std::nullopt;
    d.counterpartyAccountNumber = QStringLiteral("BE71 0961 %1 6769").arg(1000 + i);
    d.categoryRawValue = i % 5 ? std::optional<QString>(QStringLiteral("groceries")) : std::nullopt;
    d.subcategoryRawValue = i % 6 ? std::nullopt : std::optional<QString>(QStringLiteral("supermarket"));
    d.confidence = i % 5 ? std::optional<float>(0.25f) : std::nullopt;
    d.userCorrected = i % 2 == 0;
    d.bankSourceRawValue = QStringLiteral("KBC");
    // Given in UTC, while date and modifiedAt are in local time. QDateTime compares instants, so
    // compareRow holds whichever of the two the row is read back in.
    d.importedAt = QDateTime(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC);
    d.modifiedAt = QDateTime(QDate(2025, 6, 2), QTime(9, 30, 15, 250));
    d.signature = QStringLiteral("sig %1 ÿ").arg(i);
    d.linkedGoalId = i % 9 ? std::nullopt : std::optional<QUuid>(uuid("goal", i));
    d.accountId = i % 2 ? std::optional<QUuid>(uuid("account", i)) : std::nullopt;
    return d;
}

// A saved row "kept", then a trigger that has the store refuse every row in "XXX". None
// when either fails.
std::shared_ptr<Tx> keptRowThenRefusal(ModelContext &context, const QString &path)
{
    auto kept = makeTx(QStringLiteral("kept"), "1", Clock::now());
    context.insert(kept);
    // RAISE(ABORT) undoes just the statement that fired the trigger. What earlier statements of
    // the same save wrote is left for the context's transaction to undo, and that is what the
    // tests using this helper look at.
    if (!context.save().ok()
        || !rawExec(path, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TransactionEntity "
                                         "WHEN NEW.currency = 'XXX' BEGIN SELECT RAISE(ABORT, 'refused'); END")))
        return nullptr;
    return kept;
}

// The descriptions of the stored transactions, comma-separated.
QString storedDescriptions(const QString &path)
{
    // With no rows group_concat gives NULL, which reads as an empty text. Callers compare with
    // "kept", so a lost row and an extra row both show.
    return rawColumn(path, QStringLiteral("SELECT group_concat(transactionDescription) FROM TransactionEntity"))
        .value(0)
        .toString();
}

// A QCOMPARE that fails in here returns from this helper alone, not from the test. A caller that
// loops has to ask QTest::currentTestFailed() if it wants to stop at the first bad row.
void compareRow(const Tx::BackingData &got, const Tx::BackingData &expected)
{
    QCOMPARE(got.id, expected.id);
    QCOMPARE(got.date, expected.date);
    QCOMPARE(got.transactionDescription, expected.transactionDescription);
    // A null QString equals an empty one, so the comparison above can't tell them apart. The
    // description isn't optional: written as QString() it must come back as a present, empty text.
    QCOMPARE(got.transactionDescription.isNull(), false);
    QCOMPARE(got.amount, expected.amount);
    QCOMPARE(got.currency, expected.currency);
    QCOMPARE(got.counterparty, expected.counterparty);
    QCOMPARE(got.communication, expected.communication);
    QCOMPARE(got.counterpartyAccountNumber, expected.counterpartyAccountNumber);
    QCOMPARE(got.categoryRawValue, expected.categoryRawValue);
    QCOMPARE(got.subcategoryRawValue, expected.subcategoryRawValue);
    QCOMPARE(got.confidence, expected.confidence);
    QCOMPARE(got.userCorrected, expected.userCorrected);
    QCOMPARE(got.bankSourceRawValue, expected.bankSourceRawValue);
    QCOMPARE(got.importedAt, expected.importedAt);
    QCOMPARE(got.modifiedAt, expected.modifiedAt);
    QCOMPARE(got.signature, expected.signature);
    QCOMPARE(got.linkedGoalId, expected.linkedGoalId);
    QCOMPARE(got.accountId, expected.accountId);
}

QStringList descriptions(const QList<std::shared_ptr<Tx>> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out.append(r->transactionDescription());
    return out;
}

}  // namespace

// Qt Test runs the slots in the order declared here and calls init() before each of them, and
// before each row of a data-driven one. Apart from the temporary directory the tests share
// nothing, so a test may leave its file in whatever state it ends in.
class TestModelContext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void roundTripThroughFile();
    void columnsHoldTheDocumentedForms();
    void unknownRawValueReadsAsFallbackAndStaysInFile();
    void storedTextsOfOtherFormsRead_data();
    void storedTextsOfOtherFormsRead();
    void textPredicatesAreBoundNotPasted_data();
    void textPredicatesAreBoundNotPasted();
    void likePatternsEscapeWildcards();
    void predicatesAgreeInSqlAndInMemory_data();
    void predicatesAgreeInSqlAndInMemory();
    void sortLimitOffsetAndCount();
    void fetchIncludesPendingChanges();
    void wholeTableSortedWithRowsGone_data();
    void wholeTableSortedWithRowsGone();
    void valuesReadAgreesWithFetch();
    void valuesReadOnlyTheFieldsAsked();
    void valuesReadInPartsAgreeWithOneRead();
    void valuesReadInPartsAreOneStateDuringCommits();
    void modelForIdentifier();
    void failedSaveWritesNothingAndRollsBack();
    void saveOnReadOnlyFileFailsAndLeavesItAsItWas();
    void rollbackRestoresStoredState();
    void commitOnAnotherConnectionIsARemoteChange();
    void commitBySiblingContextIsALocalChange();
    void openingAddsMissingTablesAndColumnsAndDropsNothing();
    void changesInTwoContextsKeepEachOthersFields();
    void deletedRowsIdentityIsNeverReused();
    void manyInsertsKeepOrderValuesAndRowIds_data();
    void manyInsertsKeepOrderValuesAndRowIds();
    void refusedRowAmongManyWritesNothing_data();
    void refusedRowAmongManyWritesNothing();
    void rowsWrittenInASaveKeepOrderValuesAndRowIds_data();
    void rowsWrittenInASaveKeepOrderValuesAndRowIds();
    void failedSaveWithWrittenRowsStoresNone_data();
    void failedSaveWithWrittenRowsStoresNone();
    void manyRowsIntoAnEmptyTableKeepItsIndexes_data();
    void manyRowsIntoAnEmptyTableKeepItsIndexes();
    void largeSaveKeepsHeldRecordsAndLetsTheOthersGo_data();
    void largeSaveKeepsHeldRecordsAndLetsTheOthersGo();
    void logIsCopiedIntoTheFileAfterALargeSave();
    void changeToRowDeletedElsewhereFailsTheSave();
    void deletingEveryRecordMarksHeldOnesAndEmptiesTheTable();
    void failedDeleteOfEveryRecordGivesEverythingBack();
    void observerSavingDuringRefreshKeepsStoreAndRecordAlike();
    void observerSavingDuringRollbackDoesNotCommitIt();
    void observerFetchingWhileStatementCacheIsFull();

private:
    // Lives as long as the test object and removes the directory with all store files, and the
    // logs beside them, when that object goes.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestModelContext::init()
{
    // currentTestFunction() gives the slot's name without the data row's tag, so the rows of one
    // data-driven test share a path. The removal below is what lets each row start without the
    // file the row before it left.
    m_path = m_dir.filePath(QStringLiteral("%1.store").arg(QTest::currentTestFunction()));
    QFile::remove(m_path);
}

void TestModelContext::roundTripThroughFile()
{
    const QUuid account = QUuid::createUuid();
    const QUuid goalId = QUuid::createUuid();
    // A leap day two seconds before midnight, with 123 milliseconds: rounding to seconds or a
    // shift of the day would show.
    const QDateTime date(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    // 29 digits, again more than a double or a 64-bit integer can hold, here with a sign and a
    // long fraction.
    const Decimal big = Decimal::parse(u"-12345678901234567890.123456789").value();
    Tx::BackingData written;
    SavingsGoalEntity::BackingData writtenGoal;
    {
        auto container = openFile(m_path);
        QVERIFY(container);
        ModelContext &context = container->mainContext();
        auto t = makeTx(QStringLiteral("Bakery ‘Het Brood’"), "0", date, QStringLiteral(""));
        t->setAmount(big);
        t->setAccountId(account);
        t->setLinkedGoalId(goalId);
        t->setConfidence(0.1f);
        t->setUserCorrected(true);
        t->setCategoryRawValue(QStringLiteral("groceries"));
        t->setBankSourceRawValue(QStringLiteral("KBC"));
        context.insert(t);
        auto g = std::make_shared<SavingsGoalEntity>();
        g->setName(QStringLiteral("Car"));
        g->setDeadline(date.addMonths(6));
        g->setIncomeAllocationPercent(12.5);
        g->setTargetMonths(qint64(6));
        g->setTargetAmount(Decimal(10000));
        context.insert(g);
        QVERIFY(context.save().ok());
        // Copied after the save and before the block drops the container. The reads below go
        // through a new container, so they compare the file with these copies and not live objects
        // with themselves.
        written = t->backingData();
        writtenGoal = g->backingData();
    }
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    auto rows = context.fetch(FetchDescriptor<Tx>(Tx::Field::accountId == account));
    QVERIFY(rows.ok());
    QCOMPARE(rows.value().size(), 1);
    const Tx::BackingData &read = rows.value().first()->backingData();
    QCOMPARE(read.id, written.id);
    QCOMPARE(read.date, date);
    QCOMPARE(read.date.toMSecsSinceEpoch(), date.toMSecsSinceEpoch());
    QCOMPARE(read.transactionDescription, written.transactionDescription);
    QCOMPARE(read.amount, big);
    QCOMPARE(read.counterparty, std::optional<QString>(QString()));  // present and empty, not none
    QCOMPARE(read.communication, std::nullopt);
    // 0.1 has no exact binary form, so this holds only if the very same float returns and not a
    // neighbour of it.
    QCOMPARE(read.confidence, std::optional<float>(0.1f));
    QCOMPARE(read.userCorrected, true);
    QCOMPARE(read.categoryRawValue, written.categoryRawValue);
    QCOMPARE(read.subcategoryRawValue, std::nullopt);
    QCOMPARE(read.bankSourceRawValue, QStringLiteral("KBC"));
    QCOMPARE(read.importedAt, written.importedAt);
    QCOMPARE(read.modifiedAt, written.modifiedAt);
    QCOMPARE(read.signature, QString());
    QCOMPARE(read.linkedGoalId, std::optional<QUuid>(goalId));
    QCOMPARE(read.accountId, std::optional<QUuid>(account));

    auto goals = context.fetch(FetchDescriptor<SavingsGoalEntity>());
    QVERIFY(goals.ok());
    QCOMPARE(goals.value().size(), 1);
    const auto &g = goals.value().first()->backingData();
    QCOMPARE(g.id, writtenGoal.id);
    QCOMPARE(g.deadline, writtenGoal.deadline);
    QCOMPARE(g.completedAt, std::nullopt);
    QCOMPARE(g.incomeAllocationPercent, std::optional<double>(12.5));
    QCOMPARE(g.targetMonths, std::optional<qint64>(6));
    QCOMPARE(g.targetAmount, Decimal(10000));
    QCOMPARE(g.entityId, std::nullopt);
    QCOMPARE(g.createdAt, writtenGoal.createdAt);
}

void TestModelContext::columnsHoldTheDocumentedForms()
{
    const QUuid id = QUuid::createUuid();
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000123);
    {
        auto container = openFile(m_path);
        QVERIFY(container);
        auto t = makeTx(QString(), "1.50", date);
        t->setId(id);
        container->mainContext().insert(t);
        QVERIFY(container->mainContext().save().ok());
    }
    // The columns are read raw to pin down the file's format. The amount given as 1.50 is stored
    // as 1.5, the date as a whole number of milliseconds since the epoch, a false flag as 0. A
    // change in these forms would alter how existing files read.
    const QString row = QStringLiteral(" FROM TransactionEntity");
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT id") + row).value(0).toString(), uuidText(id));
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT amount") + row).value(0).toString(), QStringLiteral("1.5"));
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT date") + row).value(0).toLongLong(), 1700000000123);
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT userCorrected") + row).value(0).toLongLong(), 0);
    // typeof separates two cases that toString() would both show as empty: a null QString in a
    // required field is stored as text, while an absent optional is stored as NULL.
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT typeof(transactionDescription)") + row).value(0).toString(),
             QStringLiteral("text"));
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT typeof(counterparty)") + row).value(0).toString(),
             QStringLiteral("null"));
    // openingAddsMissingTablesAndColumnsAndDropsNothing expects the same number of an older file
    // once it is opened, so a new file and an extended one must end alike.
    QCOMPARE(rawColumn(m_path, QStringLiteral("PRAGMA user_version")).value(0).toInt(), 1000000);
    // WAL mode is recorded in the file itself, so this foreign connection sees it too. In this
    // mode readers go on with the last committed state while another connection writes.
    QCOMPARE(rawColumn(m_path, QStringLiteral("PRAGMA journal_mode")).value(0).toString(), QStringLiteral("wal"));
    // No uniqueness anywhere: a second row with the same id is accepted.
    QVERIFY(rawExec(m_path, QStringLiteral("INSERT INTO TransactionEntity (id) SELECT id FROM TransactionEntity")));
}

void TestModelContext::unknownRawValueReadsAsFallbackAndStaysInFile()
{
    {
        auto container = openFile(m_path);
        QVERIFY(container);
        auto t = makeTx(QStringLiteral("x"), "1", Clock::now());
        container->mainContext().insert(t);
        QVERIFY(container->mainContext().save().ok());
    }
    QVERIFY(rawExec(m_path, QStringLiteral("UPDATE TransactionEntity SET bankSourceRawValue = 'Neobank', "
                                           "categoryRawValue = 'community:X', subcategoryRawValue = 'zzz'")));
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    auto rows = context.fetch(FetchDescriptor<Tx>());
    QVERIFY(rows.ok());
    auto &t = *rows.value().first();
    // The typed getters translate, the raw fields stay as they are. A bank source without a known
    // case reads as unknown, while the optional category and subcategory read as none.
    QCOMPARE(t.bankSource(), BankSource::unknown);
    QCOMPARE(t.category(), std::nullopt);
    QCOMPARE(t.subcategory(), std::nullopt);
    // Saving another change writes the raw texts back as they were.
    t.setCurrency(QStringLiteral("EUR"));
    QVERIFY(context.save().ok());
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT bankSourceRawValue FROM TransactionEntity")).value(0).toString(),
             QStringLiteral("Neobank"));
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT categoryRawValue FROM TransactionEntity")).value(0).toString(),
             QStringLiteral("community:X"));
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT subcategoryRawValue FROM TransactionEntity")).value(0).toString(),
             QStringLiteral("zzz"));
}

void TestModelContext::storedTextsOfOtherFormsRead_data()
{
    // The table holds no expected values: the test takes them from Decimal::parse and parseUuid. A
    // row added here thus asks just that the store reads a text as those two do.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("id");
    const QString upper = QStringLiteral("A1B2C3D4-0000-4000-8000-00000000000F");
    QTest::newRow("canonical") << "-12.5" << upper;
    QTest::newRow("lower-case id, whole amount") << "1200" << upper.toLower();
    QTest::newRow("zeros") << "-0" << upper;
    QTest::newRow("padded") << "007.50" << upper;
    // 18 and 19 digits stand on both sides of a limit: a signed 64-bit integer holds each 18-digit
    // number, but 19-digit ones only up to 9223372036854775807.
    QTest::newRow("18 digits") << "-123456789012.345678" << upper;
    QTest::newRow("19 digits") << "1234567890123456789" << upper;
    QTest::newRow("38 digits") << "12345678901234567890.123456789012345678" << upper;
    QTest::newRow("exponent") << "1.5e3" << upper;
    QTest::newRow("point first") << ".5" << upper;
    QTest::newRow("point last") << "5." << upper;
    QTest::newRow("plus sign") << "+3" << upper;
    // The last three rows break the id as well. The moved dash keeps the length at 36, so a check
    // of the length alone would accept that text.
    QTest::newRow("two points, id without dashes") << "1.2.3" << QStringLiteral("A1B2C3D400004000800000000000000F");
    QTest::newRow("not a number, id with a non-hex digit") << "abc" << QStringLiteral("G1B2C3D4-0000-4000-8000-00000000000F");
    QTest::newRow("empty, id with a dash moved") << "" << QStringLiteral("A1B2C3D40-000-4000-8000-00000000000F");
}

// Amounts and ids another program wrote read as the general parsers read them.
void TestModelContext::storedTextsOfOtherFormsRead()
{
    QFETCH(QString, amount);
    QFETCH(QString, id);
    {
        auto container = openFile(m_path);
        QVERIFY(container);
        container->mainContext().insert(makeTx(QStringLiteral("row"), "1", Clock::now()));
        QVERIFY(container->mainContext().save().ok());
    }
    // Neither column of the table holds a quote, so the texts can stand inside SQL literals here.
    QVERIFY(rawExec(m_path, QStringLiteral("UPDATE TransactionEntity SET amount = '%1', id = '%2'").arg(amount, id)));
    auto container = openFile(m_path);
    QVERIFY(container);
    auto rows = container->mainContext().fetch(FetchDescriptor<Tx>());
    QVERIFY(rows.ok());
    QCOMPARE(rows.value().size(), 1);
    // An unreadable text doesn't make the fetch fail. The amount falls back to a default Decimal
    // and the id to a null QUuid, and the row is still returned.
    QCOMPARE(rows.value().first()->amount(), Decimal::parse(amount).value_or(Decimal()));
    QCOMPARE(rows.value().first()->id(), parseUuid(id).value_or(QUuid()));
}

void TestModelContext::textPredicatesAreBoundNotPasted_data()
{
    // The number is an index into the predicates array of the test, so the rows here and the
    // entries there must keep the same order.
    QTest::addColumn<int>("form");
    QTest::newRow("equal") << 0;
    QTest::newRow("contains") << 1;
    QTest::newRow("beginsWith") << 2;
    QTest::newRow("in") << 3;
    QTest::newRow("optional equal") << 4;
}

void TestModelContext::textPredicatesAreBoundNotPasted()
{
    QFETCH(int, form);
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    for (int i = 0; i < 3; ++i)
        context.insert(makeTx(QStringLiteral("row %1").arg(i), "1", Clock::now(), QStringLiteral("shop")));
    QVERIFY(context.save().ok());
    // Pasted between quotes, the leading quote would end the literal, OR 1=1 would match all three
    // rows and the dashes would turn the rest into a comment. Bound as a value it is a plain text
    // that no row holds, so the right answer is no rows.
    const QString hostile = QStringLiteral("' OR 1=1 --");
    const Predicate<Tx> predicates[] = {
        Tx::Field::transactionDescription == hostile,
        Tx::Field::transactionDescription.contains(hostile),
        Tx::Field::signature.beginsWith(hostile),
        Tx::Field::currency.in({hostile, QStringLiteral("\" OR \"\"=\"")}),
        Tx::Field::counterparty == std::optional<QString>(hostile),
    };
    auto rows = context.fetch(FetchDescriptor<Tx>(predicates[form]));
    QVERIFY(rows.ok());
    QCOMPARE(rows.value().size(), 0);
    auto count = context.fetchCount(FetchDescriptor<Tx>(predicates[form]));
    QVERIFY(count.ok());
    QCOMPARE(count.value(), 0);
    // The three rows are still stored, so the empty answers above mean that nothing matched and
    // not that the table lost its rows.
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT COUNT(*) FROM TransactionEntity")).value(0).toInt(), 3);
}

void TestModelContext::likePatternsEscapeWildcards()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    // The texts come in pairs that differ where a LIKE wildcard would matter. An unescaped 50%
    // would also find "Discount 500 off", since % stands for a run of characters, and an unescaped
    // _ stands for one character and would find all six rows.
    for (const char *text : {"Discount 50% off", "Discount 500 off", "a_b", "axb", "Back\\slash", "Colruyt"})
        context.insert(makeTx(QString::fromUtf8(text), "1", Clock::now()));
    QVERIFY(context.save().ok());
    // A failed fetch answers with a marker text, because the last check expects an empty list and
    // a failure must not look like one.
    auto fetch = [&](const Predicate<Tx> &p) {
        auto rows = context.fetch(FetchDescriptor<Tx>(p));
        return rows ? descriptions(rows.value()) : QStringList{QStringLiteral("<error>")};
    };
    QCOMPARE(fetch(Tx::Field::transactionDescription.contains(QStringLiteral("50%"))),
             QStringList{QStringLiteral("Discount 50% off")});
    QCOMPARE(fetch(Tx::Field::transactionDescription.contains(QStringLiteral("_"))), QStringList{QStringLiteral("a_b")});
    QCOMPARE(fetch(Tx::Field::transactionDescription.contains(QStringLiteral("\\s"))),
             QStringList{QStringLiteral("Back\\slash")});
    // ASCII letters match regardless of case, as LIKE does.
    QCOMPARE(fetch(Tx::Field::transactionDescription.beginsWith(QStringLiteral("colr"))),
             QStringList{QStringLiteral("Colruyt")});
    // Colruyt contains this text but doesn't start with it, so the pattern must have no wildcard
    // in front.
    QCOMPARE(fetch(Tx::Field::transactionDescription.beginsWith(QStringLiteral("ruyt"))), QStringList());
}

void TestModelContext::predicatesAgreeInSqlAndInMemory_data()
{
    // The expected lists are in ascending order because the test sorts by description. Its rows
    // are a (-20, January, shop), b (9, January, corrected), c (-1, July, bakery, account,
    // confidence 0.9) and d (10, July, account, confidence 0.2).
    QTest::addColumn<Predicate<Tx>>("predicate");
    QTest::addColumn<QStringList>("expected");
    // Must equal the id the test gives to c and d; the two accountId rows depend on it.
    const QUuid account = QUuid(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    const QDateTime mid(QDate(2024, 6, 1), QTime(0, 0));
    QTest::newRow("amount < 0") << (Tx::Field::amount < Decimal(0)) << QStringList{"a", "c"};
    // Decimals order by number, not by text ("9" > "10" as text).
    QTest::newRow("amount > 9") << (Tx::Field::amount > Decimal(9)) << QStringList{"d"};
    QTest::newRow("amount == 10.0") << (Tx::Field::amount == Decimal::parse(u"10.0").value()) << QStringList{"d"};
    QTest::newRow("amount <= -5") << (Tx::Field::amount <= Decimal(-5)) << QStringList{"a"};
    QTest::newRow("date >= mid") << (Tx::Field::date >= mid) << QStringList{"c", "d"};
    QTest::newRow("counterparty isNull") << Tx::Field::counterparty.isNull() << QStringList{"b", "d"};
    // In SQL a comparison with NULL is neither true nor false, so a plain <> would leave out b and
    // d, which have no counterparty. Here an absent value counts as different from shop. The
    // negated form below needs the same care, as NOT NULL is still NULL.
    QTest::newRow("counterparty != shop") << (Tx::Field::counterparty != std::optional<QString>(QStringLiteral("shop")))
                                          << QStringList{"b", "c", "d"};
    QTest::newRow("not counterparty == shop")
        << !(Tx::Field::counterparty == std::optional<QString>(QStringLiteral("shop"))) << QStringList{"b", "c", "d"};
    // An equality with none has to ask whether the column is NULL, since = NULL matches no row in
    // SQL.
    QTest::newRow("accountId == none") << (Tx::Field::accountId == std::nullopt) << QStringList{"a", "b"};
    QTest::newRow("accountId == x") << (Tx::Field::accountId == std::optional<QUuid>(account)) << QStringList{"c", "d"};
    QTest::newRow("userCorrected or amount > 0") << (Tx::Field::userCorrected == true || Tx::Field::amount > Decimal(0))
                                                 << QStringList{"b", "d"};
    QTest::newRow("in list") << Tx::Field::transactionDescription.in({QStringLiteral("a"), QStringLiteral("d")})
                             << QStringList{"a", "d"};
    // An empty list is a legal argument and selects nothing, in memory as in SQL.
    QTest::newRow("empty in list") << Tx::Field::transactionDescription.in({}) << QStringList();
    QTest::newRow("confidence > 0.5") << (Tx::Field::confidence > std::optional<float>(0.5f)) << QStringList{"c"};
    QTest::newRow("and") << (Tx::Field::amount < Decimal(0) && Tx::Field::accountId.isNotNull()) << QStringList{"c"};
}

// The same predicate must select the same rows whether SQL evaluates it on stored rows
// or the context evaluates it on records with unsaved changes.
void TestModelContext::predicatesAgreeInSqlAndInMemory()
{
    QFETCH(Predicate<Tx>, predicate);
    QFETCH(QStringList, expected);
    const QUuid account = QUuid(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    auto container = ModelContainerFactory::makeLocalContainer(true);
    QVERIFY(container.ok());
    ModelContext &context = container.value()->mainContext();
    const QDateTime jan(QDate(2024, 1, 15), QTime(12, 0));
    const QDateTime jul(QDate(2024, 7, 15), QTime(12, 0));
    auto a = makeTx(QStringLiteral("a"), "-20", jan, QStringLiteral("shop"));
    auto b = makeTx(QStringLiteral("b"), "9", jan);
    b->setUserCorrected(true);
    auto c = makeTx(QStringLiteral("c"), "-1", jul, QStringLiteral("bakery"));
    c->setAccountId(account);
    c->setConfidence(0.9f);
    auto d = makeTx(QStringLiteral("d"), "10", jul);
    d->setAccountId(account);
    d->setConfidence(0.2f);
    // All four go in before any save. The store is still empty at the first fetch, so what that
    // fetch returns can come from the pending records alone.
    for (const auto &t : {a, b, c, d})
        context.insert(t);
    // Unsaved: evaluated in memory.
    auto pending = context.fetch(FetchDescriptor<Tx>(predicate, {Tx::Field::transactionDescription}));
    QVERIFY(pending.ok());
    QCOMPARE(descriptions(pending.value()), expected);
    QVERIFY(context.save().ok());
    // Saved: evaluated by SQL.
    auto stored = context.fetch(FetchDescriptor<Tx>(predicate, {Tx::Field::transactionDescription}));
    QVERIFY(stored.ok());
    QCOMPARE(descriptions(stored.value()), expected);
    auto count = context.fetchCount(FetchDescriptor<Tx>(predicate));
    QVERIFY(count.ok());
    QCOMPARE(count.value(), expected.size());
}

void TestModelContext::sortLimitOffsetAndCount()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < 10; ++i)
        context.insert(makeTx(QStringLiteral("t%1").arg(i), "1", base.addDays(i % 5)));
    QVERIFY(context.save().ok());
    // The days pair up t0 with t5, t1 with t6, up to t4 with t9. Newest first, with ties in
    // reverse row order, the full list begins t9, t4, t8, t3. Offset 1 skips t9 and limit 3 then
    // gives t4, t8, t3.
    FetchDescriptor<Tx> d(std::nullopt, {{Tx::Field::date, SortOrder::reverse}});
    d.fetchLimit = 3;
    d.fetchOffset = 1;
    auto rows = context.fetch(d);
    QVERIFY(rows.ok());
    // Newest day first; equal dates in reverse row order.
    QCOMPARE(descriptions(rows.value()), QStringList({"t4", "t8", "t3"}));
    // The same order with unsaved changes pending (evaluated in memory).
    auto pendingRow = makeTx(QStringLiteral("p"), "1", base.addDays(4));
    // The new row shares its date with t4 and t9 and counts as the latest row, so it comes first,
    // and the offset now skips it instead of t9.
    context.insert(pendingRow);
    QCOMPARE(descriptions(context.fetch(d).value()), QStringList({"t9", "t4", "t8"}));
    FetchDescriptor<Tx> forward(std::nullopt, {Tx::Field::date});
    forward.fetchLimit = 3;
    QCOMPARE(descriptions(context.fetch(forward).value()), QStringList({"t0", "t5", "t1"}));
    context.rollback();
    QCOMPARE(descriptions(context.fetch(d).value()), QStringList({"t4", "t8", "t3"}));
    QCOMPARE(descriptions(context.fetch(forward).value()), QStringList({"t0", "t5", "t1"}));
    // A count respects limit and offset: 10 rows less 1 skipped leave 9, cut to 3. With offset 8
    // just 2 are left, fewer than the limit.
    QCOMPARE(context.fetchCount(d).value(), 3);
    d.fetchOffset = 8;
    QCOMPARE(context.fetchCount(d).value(), 2);
    QCOMPARE(context.fetchCount(FetchDescriptor<Tx>()).value(), 10);
}

void TestModelContext::wholeTableSortedWithRowsGone_data()
{
    // 1 deletes nothing, 3 leaves 100 of the 300 rows, and 50 leaves six rows whose ids are 50
    // apart.
    QTest::addColumn<int>("keepEvery");
    QTest::newRow("every row") << 1;
    QTest::newRow("every third") << 3;
    QTest::newRow("every fiftieth") << 50;
}

// A whole table in a sorted order, as the window reads it, also when deletions have left
// the row ids far apart: every row once, in the order of the sort, then of the row.
void TestModelContext::wholeTableSortedWithRowsGone()
{
    QFETCH(int, keepEvery);
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    std::vector<std::shared_ptr<Tx>> rows;
    for (int i = 0; i < 300; ++i) {
        auto t = makeTx(QStringLiteral("r%1").arg(i), i % 7 ? "2" : "1", Clock::now());
        rows.push_back(t);
        context.insert(t);
    }
    QVERIFY(context.save().ok());
    for (int i = 0; i < 300; ++i) {
        if (i % keepEvery)
            context.delete_(rows[size_t(i)]);
    }
    QVERIFY(context.save().ok());
    rows.clear();
    // Amount 2 first, then 1; equal amounts in reverse row order.
    QStringList expected;
    // Builds the expected order without the store. With keepEvery = 50 the rows 0, 50, 100, 150,
    // 200 and 250 remain; 0 is the one divisible by 7 and so has amount 1, which gives r250, r200,
    // r150, r100, r50, r0.
    for (const bool larger : {true, false}) {
        for (int i = 299; i >= 0; --i) {
            if (i % keepEvery == 0 && (i % 7 != 0) == larger)
                expected.append(QStringLiteral("r%1").arg(i));
        }
    }
    ModelContext reader(*container);  // no object of its own yet
    const FetchDescriptor<Tx> byAmountReversed(std::nullopt, {{Tx::Field::amount, SortOrder::reverse}});
    // The values are read first, while the reader holds no record. The fetch after it makes
    // records for the same rows and must arrive at the same order.
    auto values = reader.fetchValues(byAmountReversed, [](const Tx &t) { return t.transactionDescription(); });
    QVERIFY(values.ok());
    QCOMPARE(values.value(), expected);
    QCOMPARE(descriptions(reader.fetch(byAmountReversed).value()), expected);
}

void TestModelContext::fetchIncludesPendingChanges()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
    auto a = makeTx(QStringLiteral("a"), "1", base);
    auto b = makeTx(QStringLiteral("b"), "2", base.addDays(1));
    context.insert(a);
    context.insert(b);
    QVERIFY(context.save().ok());

    // Three unsaved changes meet here: c exists in memory alone, a is stored but deleted, and b is
    // stored with 2 but now holds -2. The stored rows by themselves would answer the positive
    // filter with a and b and miss c.
    auto c = makeTx(QStringLiteral("c"), "3", base.addDays(2));
    context.insert(c);
    context.delete_(a);
    b->setAmount(Decimal(-2));
    const FetchDescriptor<Tx> positive(Tx::Field::amount > Decimal(0), {{Tx::Field::date, SortOrder::reverse}});
    QCOMPARE(descriptions(context.fetch(positive).value()), QStringList{"c"});
    QCOMPARE(descriptions(context.fetch(FetchDescriptor<Tx>(std::nullopt, {Tx::Field::date})).value()),
             QStringList({"b", "c"}));
    QCOMPARE(context.fetchCount(FetchDescriptor<Tx>()).value(), 2);
    // With pending changes left out the count is of the stored rows a and b. It is 2 as above, but
    // for a different pair: there it was b and c.
    FetchDescriptor<Tx> storedOnly;
    storedOnly.includePendingChanges = false;
    QCOMPARE(context.fetchCount(storedOnly).value(), 2);
    QVERIFY(context.save().ok());
    QCOMPARE(a->state(), RecordState::deleted);
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT transactionDescription FROM TransactionEntity ORDER BY 1")),
             QVariantList({"b", "c"}));

    // Deleting everything of a type.
    QVERIFY(context.deleteAll<Tx>(Tx::Field::amount < Decimal(0)).ok());
    // The filter limits deleteAll to b, whose amount is now -2. As with a single delete, the rows
    // leave the file with this save.
    QVERIFY(context.save().ok());
    QCOMPARE(descriptions(context.fetch(FetchDescriptor<Tx>()).value()), QStringList{"c"});
}

// The whole table sorted (rows read in table order and placed by the index), and the
// values-only read, keep the order of ties and see pending and remote changes.
void TestModelContext::valuesReadAgreesWithFetch()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < 10; ++i)
        context.insert(makeTx(QStringLiteral("t%1").arg(i), "1", base.addDays(i % 5)));
    QVERIFY(context.save().ok());
    const FetchDescriptor<Tx> newest(std::nullopt, {{Tx::Field::date, SortOrder::reverse}});
    const FetchDescriptor<Tx> oldest(std::nullopt, {Tx::Field::date});
    const auto description = [](const Tx &row) { return row.transactionDescription(); };
    // Two rows share each of the five dates. Within a pair the later row comes first when the sort
    // is reversed and last when it isn't, so t9 precedes t4 here and t4 precedes t9 below.
    const QStringList newestOrder{"t9", "t4", "t8", "t3", "t7", "t2", "t6", "t1", "t5", "t0"};
    const QStringList oldestOrder{"t0", "t5", "t1", "t6", "t2", "t7", "t3", "t8", "t4", "t9"};

    // A fresh context knows no row: every value comes from the scratch record.
    ModelContext fresh(*container);
    QCOMPARE(fresh.fetchValues(newest, description).value(), newestOrder);
    QCOMPARE(fresh.fetchValues(oldest, description).value(), oldestOrder);
    QCOMPARE(descriptions(fresh.fetch(newest).value()), newestOrder);
    QCOMPARE(descriptions(fresh.fetch(oldest).value()), oldestOrder);
    FetchDescriptor<Tx> page = newest;
    page.fetchLimit = 2;
    page.fetchOffset = 1;
    QCOMPARE(fresh.fetchValues(page, description).value(), QStringList({"t4", "t8"}));

    // Pending changes of the context are in the values, as in fetch().
    auto rows = context.fetch(newest).value();
    // rows runs from newest to oldest, so first() is t9 and last() is t0. The row "new" is dated
    // past all others and leads the list.
    rows.first()->setTransactionDescription(QStringLiteral("edited"));
    context.delete_(rows.last());
    context.insert(makeTx(QStringLiteral("new"), "1", base.addDays(9)));
    QCOMPARE(context.fetchValues(newest, description).value(),
             QStringList({"new", "edited", "t4", "t8", "t3", "t7", "t2", "t6", "t1", "t5"}));
    // Drops the three edits, so that the next comparison shows nothing but what the other
    // connection changed.
    context.rollback();

    // A commit from elsewhere: a live object is refreshed by the values read too.
    const std::shared_ptr<Tx> kept = rows.first();
    QVERIFY(rawExec(m_path, QStringLiteral("UPDATE TransactionEntity SET transactionDescription = 'remote' "
                                           "WHERE transactionDescription = 't9'")));
    QVERIFY(rawExec(m_path, QStringLiteral("DELETE FROM TransactionEntity WHERE transactionDescription = 't0'")));
    QCOMPARE(context.fetchValues(newest, description).value(),
             QStringList({"remote", "t4", "t8", "t3", "t7", "t2", "t6", "t1", "t5"}));
    // kept was fetched before the foreign commit and is the same object still, now with the new
    // text. Code that holds a record may therefore see it change during a read of values.
    QCOMPARE(kept->transactionDescription(), QStringLiteral("remote"));
    QCOMPARE(fresh.fetchValues(FetchDescriptor<Tx>(Tx::Field::transactionDescription == QStringLiteral("t4")),
                               description)
                 .value(),
             QStringList{"t4"});
}

namespace {

// `rows` rows written at once, dated out of row order with many equal dates, then every
// seventh deleted (gaps in the row ids). False when a write fails.
bool writeScrambledRows(ModelContext &context, const QString &path, int rows)
{
    const QDateTime base(QDate(2025, 1, 1), QTime(8, 0));
    // insertRows works only within the work given to saveUnderWriteLock;
    // failedSaveWithWrittenRowsStoresNone checks that it is refused outside.
    auto written = context.saveUnderWriteLock([&]() -> StoreResult<void> {
        return context.insertRows<Tx>(size_t(rows), [&](size_t k) {
            Tx::BackingData row = writtenRow(int(k));
            // 7919 and 5000 have no common factor, so the product runs through all 5000 minutes
            // before it repeats: rows 0, 1 and 2 fall on minutes 0, 2919 and 838. Row k and row k
            // + 5000 share a date, which gives nine rows per date among 45000.
            row.date = base.addSecs(qint64((k * 7919) % 5000) * 60);
            return row;
        });
    });
    return written.ok() && rawExec(path, QStringLiteral("DELETE FROM TransactionEntity WHERE rowid % 7 = 3"));
}

} // namespace

// A large table read by several connections at once gives what one read gives: the same
// values, order of equal dates, row ids and fields.
void TestModelContext::valuesReadInPartsAgreeWithOneRead()
{
    constexpr int rows = 45000;
    auto container = openFile(m_path);
    QVERIFY(container);
    QVERIFY(writeScrambledRows(container->mainContext(), m_path, rows));
    const auto seen = [](const Tx &row) {
        return QStringList{row.transactionDescription(), row.date().toString(Qt::ISODateWithMs),
                           row.amount().toString(), row.counterparty().value_or(QStringLiteral("-"))};
    };
    FetchDescriptor<Tx> newest(std::nullopt, {{Tx::Field::date, SortOrder::reverse}});
    // This descriptor asks for two fields, while seen also looks at amount and counterparty. Both
    // ways of reading must leave those two blank alike.
    FetchDescriptor<Tx> oldestFew(std::nullopt, {Tx::Field::date});
    oldestFew.propertiesToFetch = {Tx::Field::transactionDescription, Tx::Field::date};
    for (const FetchDescriptor<Tx> &descriptor : {newest, oldestFew}) {
        ModelContext one(*container);
        std::vector<qint64> oneIds;
        const QList<QStringList> expected = one.fetchValues(descriptor, seen, &oneIds).value();
        // Deleting the row ids with remainder 3 takes 6429 of 45000 rows and leaves 38571, between
        // the two bounds. The check keeps the comparisons below from passing on two empty lists.
        QVERIFY(expected.size() > rows * 3 / 4 && expected.size() < rows);
        for (int parts : {2, 3, 4}) {
            // A new context for each number of parts, so that no record from an earlier read can
            // supply values.
            ModelContext fresh(*container);
            std::vector<qint64> ids;
            const QList<QStringList> got = fresh.fetchValuesInParts(descriptor, parts, seen, &ids).value();
            QCOMPARE(got.size(), expected.size());
            QVERIFY(got == expected);
            QVERIFY(ids == oneIds);
        }
    }
    // Rows pending in the context are in the values, as one read gives them.
    ModelContext &context = container->mainContext();
    // Dated years after the stored rows, so it must lead the list. It exists in this context
    // alone, where a read over several connections would not find it in the store.
    context.insert(makeTx(QStringLiteral("pending"), "1", QDateTime(QDate(2030, 1, 1), QTime(8, 0))));
    const QList<QStringList> withPending = context.fetchValuesInParts(newest, 4, seen).value();
    QCOMPARE(withPending.first().first(), QStringLiteral("pending"));
    context.rollback();
}

// While another connection commits again and again, each read in parts holds the rows of
// one commit only: never some parts before a commit and others after it.
void TestModelContext::valuesReadInPartsAreOneStateDuringCommits()
{
    constexpr int rows = 30000;
    auto container = openFile(m_path);
    QVERIFY(container);
    QVERIFY(writeScrambledRows(container->mainContext(), m_path, rows));
    // The pool thread reads stop and raises commits while the loop below does the opposite, hence
    // the atomics.
    std::atomic<bool> stop = false;
    std::atomic<int> commits = 0;
    QFuture<void> writer = QtConcurrent::run([&] {
        for (int n = 0; !stop; ++n) {
            // One statement gives all rows the same currency in one commit. A read of a single
            // state therefore sees one currency, and a read that mixed two commits would see two.
            if (rawExec(m_path, QStringLiteral("UPDATE TransactionEntity SET currency = 'C%1'").arg(n)))
                ++commits;
        }
    });
    // A failed check returns from the test, and the writer would then go on using variables that
    // are gone. The guard is declared after them and so runs before they are destroyed: it sets
    // the flag, then waits for the thread.
    const auto stopWriter = qScopeGuard([&] {
        stop = true;
        writer.waitForFinished();
    });
    const FetchDescriptor<Tx> newest(std::nullopt, {{Tx::Field::date, SortOrder::reverse}});
    // Runs at least 40 rounds, and longer until three commits have happened, so that reads do meet
    // writes. The check at the end of the body gives up at round 400 should the writer not get
    // through.
    for (int round = 0; round < 40 || commits < 3; ++round) {
        ModelContext fresh(*container);
        const QList<QString> currencies =
            fresh.fetchValuesInParts(newest, 4, [](const Tx &row) { return row.currency(); }).value();
        QVERIFY(!currencies.isEmpty());
        QCOMPARE(currencies.count(currencies.first()), currencies.size());
        QVERIFY(round < 400);
    }
}

void TestModelContext::valuesReadOnlyTheFieldsAsked()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < 3; ++i)
        context.insert(makeTx(QStringLiteral("t%1").arg(i), "1.5", base.addDays(i), QStringLiteral("c%1").arg(i)));
    QVERIFY(context.save().ok());
    FetchDescriptor<Tx> byDate(std::nullopt, {Tx::Field::date});
    // The date is named twice on purpose of the check: a repeated field must not shift the values
    // read for the others.
    byDate.propertiesToFetch = {Tx::Field::transactionDescription, Tx::Field::date, Tx::Field::date};
    const auto seen = [](const Tx &row) {
        return QStringList{row.transactionDescription(), row.counterparty().value_or(QStringLiteral("-")),
                           row.amount().toString()};
    };

    // Rows without a live object: the fields asked, the others blank.
    ModelContext fresh(*container);
    // The file holds c0 to c2 and 1.5, yet the fields not asked for show as absent and as 0. A
    // caller can't tell such a blank from a stored one, so it must ask for what it reads.
    QCOMPARE(fresh.fetchValues(byDate, seen).value(),
             (QList<QStringList>{{"t0", "-", "0"}, {"t1", "-", "0"}, {"t2", "-", "0"}}));
    FetchDescriptor<Tx> one(Tx::Field::transactionDescription == QStringLiteral("t2"));
    one.propertiesToFetch = {Tx::Field::counterparty};
    // The filter used the description, but that alone doesn't load it: the text comes back empty,
    // as just the counterparty was asked for.
    QCOMPARE(fresh.fetchValues(one, seen).value(), (QList<QStringList>{{"", "c2", "0"}}));

    // A live object is handed over whole, refreshed whole after a commit from elsewhere.
    const auto live = fresh.fetch(FetchDescriptor<Tx>(Tx::Field::transactionDescription == QStringLiteral("t1")))
                          .value()
                          .first();
    QVERIFY(rawExec(m_path, QStringLiteral("UPDATE TransactionEntity SET counterparty = 'remote' "
                                           "WHERE transactionDescription = 't1'")));
    // t1 has a live object in this context, so the caller gets that object with all its fields,
    // the amount included, although the descriptor names two.
    QCOMPARE(fresh.fetchValues(byDate, seen).value().at(1), QStringList({"t1", "remote", "1.5"}));
    QCOMPARE(live->counterparty(), std::optional<QString>(QStringLiteral("remote")));

    // With pending changes the values come from whole records, as fetch() gives them.
    live->setAmount(Decimal(2));
    // One edited record is enough to change how all rows are given: t0 and t2 now show
    // counterparty and amount as well.
    QCOMPARE(fresh.fetchValues(byDate, seen).value(),
             (QList<QStringList>{{"t0", "c0", "1.5"}, {"t1", "remote", "2"}, {"t2", "c2", "1.5"}}));
}

// The few whole records to change after a read of a few fields of many.
void TestModelContext::modelForIdentifier()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
    auto a = makeTx(QStringLiteral("a"), "1", base);
    auto b = makeTx(QStringLiteral("b"), "2", base);
    context.insert(a);
    context.insert(b);
    // Before the save the record has a temporary identifier, which the save replaces with one that
    // holds the row id. The old one then finds nothing, so identifiers have to be taken again
    // after the first save.
    const PersistentIdentifier temporary = a->persistentModelID();
    QCOMPARE(context.model<Tx>(temporary).value().get(), a.get());
    QVERIFY(context.save().ok());
    const PersistentIdentifier idA = a->persistentModelID();
    const PersistentIdentifier idB = b->persistentModelID();
    QVERIFY(!context.model<Tx>(temporary).value());
    QCOMPARE(context.model<Tx>(idA).value().get(), a.get());

    // Another context reads the row once and keeps it as a fetch does.
    ModelContext fresh(*container);
    // The object made by this call is kept: a second call and a fetch must both answer with the
    // same pointer. Two objects for one row could hold different unsaved edits.
    const auto readA = fresh.model<Tx>(idA).value();
    QVERIFY(readA);
    QCOMPARE(readA->transactionDescription(), QStringLiteral("a"));
    QCOMPARE(readA->persistentModelID(), idA);
    QCOMPARE(fresh.model<Tx>(idA).value().get(), readA.get());
    QCOMPARE(fresh.fetch(FetchDescriptor<Tx>(Tx::Field::transactionDescription == QStringLiteral("a")))
                 .value()
                 .first()
                 .get(),
             readA.get());
    readA->setCounterparty(QStringLiteral("filled"));
    QCOMPARE(fresh.model<Tx>(idA).value()->counterparty(), std::optional<QString>(QStringLiteral("filled")));
    QVERIFY(fresh.save().ok());
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT counterparty FROM TransactionEntity WHERE rowid = %1")
                                   .arg(idA.rowId())),
             QVariantList{QStringLiteral("filled")});

    // A commit from elsewhere refreshes the held object; a deleted row answers none.
    const auto readB = fresh.model<Tx>(idB).value();
    QVERIFY(rawExec(m_path, QStringLiteral("UPDATE TransactionEntity SET transactionDescription = 'b2' "
                                           "WHERE transactionDescription = 'b'")));
    QCOMPARE(fresh.model<Tx>(idB).value().get(), readB.get());
    QCOMPARE(readB->transactionDescription(), QStringLiteral("b2"));
    // A pending delete already answers none, though the row is still stored. After the rollback
    // the row is deleted by another connection, and the answer must then come from the file.
    fresh.delete_(readB);
    QVERIFY(!fresh.model<Tx>(idB).value());
    fresh.rollback();
    QVERIFY(rawExec(m_path, QStringLiteral("DELETE FROM TransactionEntity WHERE transactionDescription = 'b2'")));
    QVERIFY(!fresh.model<Tx>(idB).value());
    // A context that has held nothing must reach the same answer without a record to go by.
    QVERIFY(!ModelContext(*container).model<Tx>(idB).value());

    // An identifier of another table names no transaction.
    auto goal = std::make_shared<SavingsGoalEntity>();
    context.insert(goal);
    QVERIFY(context.save().ok());
    // Row ids are counted for each table, so a goal and a transaction can have the same number.
    // The identifier's entity has to be compared as well.
    QVERIFY(!context.model<Tx>(goal->persistentModelID()).value());
    QVERIFY(context.model<SavingsGoalEntity>(goal->persistentModelID()).value());
}

void TestModelContext::failedSaveWritesNothingAndRollsBack()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    // The store refuses one of the rows half-way through the save.
    const auto kept = keptRowThenRefusal(context, m_path);
    QVERIFY(kept);
    const QByteArray before = rawColumn(m_path, QStringLiteral("SELECT group_concat(transactionDescription || amount) "
                                                               "FROM TransactionEntity"))
                                  .value(0)
                                  .toByteArray();

    // One save now holds an update of kept, an insert the store accepts and one it refuses.
    // Whatever was written before the refusal must be undone, so the file has to show kept with
    // amount 1 and nothing else.
    kept->setAmount(Decimal(99));
    auto gone = kept;
    auto good = makeTx(QStringLiteral("good"), "5", Clock::now());
    auto bad = makeTx(QStringLiteral("bad"), "6", Clock::now());
    bad->setCurrency(QStringLiteral("XXX"));
    context.insert(good);
    context.insert(bad);
    // A listener of didSave may take it that the data is stored, so a failed save must not emit
    // it.
    QSignalSpy saved(&context, &ModelContext::didSave);
    auto result = context.save();
    QVERIFY(!result.ok());
    QCOMPARE(result.error().kind(), StoreError::Kind::saveFailed);
    // The trigger's own message has to reach detail(), which is how a reader of the log learns
    // what the store objected to.
    QVERIFY(result.error().detail().contains(QStringLiteral("refused")));
    QVERIFY(!result.error().localizedDescription().isEmpty());
    QCOMPARE(saved.count(), 0);

    const QByteArray after = rawColumn(m_path, QStringLiteral("SELECT group_concat(transactionDescription || amount) "
                                                              "FROM TransactionEntity"))
                                 .value(0)
                                 .toByteArray();
    QCOMPARE(after, before);
    // The context is back at the stored state.
    QVERIFY(!context.hasChanges());
    QCOMPARE(kept->amount(), Decimal(1));
    // good wasn't the row refused, yet it goes back to being new and without a context too. To
    // store it the caller must insert it again.
    QCOMPARE(good->state(), RecordState::new_);
    QCOMPARE(good->modelContext(), nullptr);
    QCOMPARE(descriptions(context.fetch(FetchDescriptor<Tx>()).value()), QStringList{"kept"});
    // The refused rows are not written later by an unrelated save either.
    auto other = std::make_shared<CustomCategoryEntity>();
    context.insert(other);
    QVERIFY(context.save().ok());
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT COUNT(*) FROM TransactionEntity")).value(0).toInt(), 1);
}

void TestModelContext::saveOnReadOnlyFileFailsAndLeavesItAsItWas()
{
    {
        auto container = openFile(m_path);
        QVERIFY(container);
        container->mainContext().insert(makeTx(QStringLiteral("one"), "1", Clock::now()));
        QVERIFY(container->mainContext().save().ok());
    }
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Runs on each way out, the skip and failed checks included, so the file doesn't stay
    // read-only.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner); });
    if (QFileInfo(m_path).isWritable())
        QSKIP("running with rights that ignore file permissions");
    const QByteArray before = fileHash(m_path);
    // Opening and reading must work without the right to write; the save is the first step allowed
    // to fail.
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    auto rows = context.fetch(FetchDescriptor<Tx>());
    QVERIFY(rows.ok());
    QCOMPARE(rows.value().size(), 1);
    rows.value().first()->setTransactionDescription(QStringLiteral("changed"));
    context.insert(makeTx(QStringLiteral("two"), "2", Clock::now()));
    auto result = context.save();
    QVERIFY(!result.ok());
    QCOMPARE(result.error().kind(), StoreError::Kind::saveFailed);
    QCOMPARE(rows.value().first()->transactionDescription(), QStringLiteral("one"));
    // The container goes before the hash is taken, so a write made while closing would show as
    // well.
    container.reset();
    QCOMPARE(fileHash(m_path), before);
}

void TestModelContext::rollbackRestoresStoredState()
{
    auto container = ModelContainerFactory::makeLocalContainer(true);
    QVERIFY(container.ok());
    ModelContext &context = container.value()->mainContext();
    auto goal = std::make_shared<SavingsGoalEntity>();
    goal->setName(QStringLiteral("Bike"));
    context.insert(goal);
    QVERIFY(context.save().ok());

    QStringList seen;
    goal->observationRegistrar().addObserver(ObservationRegistrar::allFields,
                                             [&](StoredRecord &, int field, ObservationPhase phase) {
                                                 if (phase == ObservationPhase::didChange)
                                                     seen.append(SavingsGoalEntity::schemaMetadata().field(field).name);
                                             });
    goal->setName(QStringLiteral("Boat"));
    goal->setIsArchived(true);
    context.delete_(goal);
    auto fresh = std::make_shared<SavingsGoalEntity>();
    context.insert(fresh);
    QVERIFY(context.hasChanges());
    // Forgets the names that the edits above reported, so that the list holds what the rollback
    // itself announces.
    seen.clear();
    context.rollback();
    QVERIFY(!context.hasChanges());
    QCOMPARE(goal->name(), QStringLiteral("Bike"));
    QVERIFY(!goal->isArchived());
    QVERIFY(!goal->isDeleted());
    QCOMPARE(fresh->state(), RecordState::new_);
    // Sorted because the order in which the fields are announced isn't part of the check. Just the
    // two edited fields may appear; fields that kept their value must stay silent.
    seen.sort();
    QCOMPARE(seen, QStringList({"isArchived", "name"}));
    QCOMPARE(context.fetchCount(FetchDescriptor<SavingsGoalEntity>()).value(), 1);
}

void TestModelContext::commitOnAnotherConnectionIsARemoteChange()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &main = container->mainContext();
    auto t = makeTx(QStringLiteral("before"), "1", Clock::now());
    main.insert(t);
    QVERIFY(main.save().ok());
    QSignalSpy remote(&main, &ModelContext::remoteChange);
    QVERIFY(!main.checkForRemoteChanges());  // our own save is not remote

    // A command-line run on the same file.
    {
        // A second container on the file counts as foreign, unlike a second context of one
        // container; commitBySiblingContextIsALocalChange covers that case.
        auto intent = openFile(m_path);
        QVERIFY(intent);
        auto rows = intent->mainContext().fetch(FetchDescriptor<Tx>());
        QVERIFY(rows.ok());
        rows.value().first()->setTransactionDescription(QStringLiteral("after"));
        intent->mainContext().insert(makeTx(QStringLiteral("new"), "2", Clock::now()));
        QVERIFY(intent->mainContext().save().ok());
    }
    QVERIFY(main.checkForRemoteChanges());
    QCOMPARE(remote.count(), 1);
    // The check above used up the news, so asking again without a further commit gives false.
    QVERIFY(!main.checkForRemoteChanges());

    // The next fetch shows the other connection's values on the same object.
    auto rows = main.fetch(FetchDescriptor<Tx>(std::nullopt, {Tx::Field::amount}));
    QVERIFY(rows.ok());
    QCOMPARE(rows.value().size(), 2);
    // Sorted by amount, the older record comes first. The fetch must refresh that same object, so
    // holders of t see the new text without fetching it themselves.
    QCOMPARE(rows.value().first().get(), t.get());
    QCOMPARE(t->transactionDescription(), QStringLiteral("after"));

    // The poll timer of the main context notices too.
    {
        auto second = openFile(m_path);
        QVERIFY(second);
        auto r = second->mainContext().fetch(FetchDescriptor<Tx>());
        QVERIFY(r.ok());
        second->mainContext().delete_(r.value().first());
        QVERIFY(second->mainContext().save().ok());
    }
    // Nothing calls checkForRemoteChanges here. wait() runs the event loop, and the signal has to
    // come from the context's own polling within three seconds.
    QVERIFY(remote.wait(3000));
}

// A context of the same container (the learned-rule usage writes, a restore in this
// process) commits on its own connection: the others see a local change, refresh on
// their next fetch, and report nothing remote. A foreign commit just before still is.
void TestModelContext::commitBySiblingContextIsALocalChange()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &main = container->mainContext();
    main.setRemoteChangePollInterval(0);
    auto t = makeTx(QStringLiteral("before"), "1", Clock::now());
    main.insert(t);
    QVERIFY(main.save().ok());
    QSignalSpy remote(&main, &ModelContext::remoteChange);
    QSignalSpy local(&main, &ModelContext::localChange);

    ModelContext sibling(*container);
    QSignalSpy siblingLocal(&sibling, &ModelContext::localChange);
    {
        auto rows = sibling.fetch(FetchDescriptor<Tx>());
        QVERIFY(rows.ok());
        rows.value().first()->setTransactionDescription(QStringLiteral("after"));
        QVERIFY(sibling.save().ok());
    }
    QVERIFY(!main.checkForRemoteChanges());
    // wait() counts a signal that arrives while it runs. The local change is thus not delivered
    // inside the sibling's save but later, from the event loop.
    QVERIFY(local.wait(1000));
    QCOMPARE(local.count(), 1);
    QCOMPARE(remote.count(), 0);
    QCOMPARE(siblingLocal.count(), 0);  // its own save is no news to itself
    auto rows = main.fetch(FetchDescriptor<Tx>());
    QVERIFY(rows.ok());
    QCOMPARE(rows.value().first().get(), t.get());
    QCOMPARE(t->transactionDescription(), QStringLiteral("after"));

    // Another program commits, then the sibling saves before anyone polled: the first
    // is still remote, the second local.
    {
        auto intent = openFile(m_path);
        QVERIFY(intent);
        intent->mainContext().insert(makeTx(QStringLiteral("intent"), "2", Clock::now()));
        QVERIFY(intent->mainContext().save().ok());
    }
    // Both commits happen before main looks at the file. A simple note that the last commit was a
    // sibling's would hide the foreign one, so main has to report one signal of each sort.
    sibling.insert(makeTx(QStringLiteral("sibling"), "3", Clock::now()));
    QVERIFY(sibling.save().ok());
    QTRY_COMPARE(remote.count(), 1);
    QTRY_COMPARE(local.count(), 2);
    QVERIFY(!main.checkForRemoteChanges());
    // The rows are the edited one, "intent" and "sibling", so both commits reached this context.
    QCOMPARE(main.fetchCount(FetchDescriptor<Tx>()).value(), 3);
    // The main context never saved, so the sibling heard of nothing local.
    QCOMPARE(siblingLocal.count(), 0);
}

void TestModelContext::openingAddsMissingTablesAndColumnsAndDropsNothing()
{
    // An older file: one table, missing columns, and a column we do not know.
    QVERIFY(rawExec(m_path, QStringLiteral("CREATE TABLE TransactionEntity (\"_pk\" INTEGER PRIMARY KEY, id TEXT, "
                                           "transactionDescription TEXT, legacyNote TEXT)")));
    QVERIFY(rawExec(m_path, QStringLiteral("INSERT INTO TransactionEntity (id, transactionDescription, legacyNote) "
                                           "VALUES ('6F9619FF-8B86-D011-B42D-00C04FC964FF', 'old', 'keep me')")));
    const QDateTime opened(QDate(2024, 5, 5), QTime(10, 0));
    {
        // With the clock held at a known instant, the importedAt that the old row lacks can be
        // compared exactly.
        ScopedFixedClock clock(opened);
        auto container = openFile(m_path);
        QVERIFY(container);
        auto rows = container->mainContext().fetch(FetchDescriptor<Tx>());
        QVERIFY(rows.ok());
        QCOMPARE(rows.value().size(), 1);
        const auto &t = *rows.value().first();
        QCOMPARE(t.transactionDescription(), QStringLiteral("old"));
        // The file has no columns for these fields. The old row must read as false, 0, the current
        // time and none, without an error.
        QCOMPARE(t.userCorrected(), false);
        QCOMPARE(t.amount(), Decimal(0));
        QCOMPARE(t.importedAt(), opened);
        QCOMPARE(t.counterparty(), std::nullopt);
        // Saving rows of an extended table keeps the unknown column.
        container->mainContext().insert(makeTx(QStringLiteral("new"), "1", opened));
        QVERIFY(container->mainContext().save().ok());
    }
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT legacyNote FROM TransactionEntity WHERE legacyNote IS NOT NULL")),
             QVariantList{QStringLiteral("keep me")});
    QStringList tables;
    for (const QVariant &v : rawColumn(m_path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        tables.append(v.toString());
    // The file began with one table; after opening there must be one for each registered type. The
    // message names the type that is missing.
    for (const RecordSchema *type : ModelContainerFactory::modelTypes())
        QVERIFY2(tables.contains(type->entityName()), qPrintable(type->entityName()));
    QCOMPARE(rawColumn(m_path, QStringLiteral("PRAGMA user_version")).value(0).toInt(), 1000000);
    QVERIFY(!rawColumn(m_path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                              "name = 'TransactionEntity_date'"))
                 .isEmpty());
    // Reopening an up-to-date file writes nothing.
    const QByteArray before = fileHash(m_path);
    // The container is a temporary that is gone at the end of this statement, so the hash is taken
    // after closing.
    QVERIFY(openFile(m_path));
    QCOMPARE(fileHash(m_path), before);
}

void TestModelContext::changesInTwoContextsKeepEachOthersFields()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &window = container->mainContext();
    const FetchDescriptor<SavingsGoalEntity> all;
    auto goal = std::make_shared<SavingsGoalEntity>();
    goal->setName(QStringLiteral("Bike"));
    window.insert(goal);
    QVERIFY(window.save().ok());

    ModelContext other(*container);
    auto there = other.fetch(all).value().first();
    there->setCurrentAmount(Decimal::parse(u"50.25").value());
    there->setDeadline(QDateTime(QDate(2025, 6, 1), QTime(0, 0)));
    QVERIFY(other.save().ok());

    // The window changes another field of its copy, loaded before that commit.
    goal->setName(QStringLiteral("Boat"));
    // The window's copy still has the old amount and deadline. Saving the whole record would write
    // them back over the other context's commit, so the update may carry just the changed name.
    QVERIFY(window.save().ok());

    // A third context holds no record yet, so its values come from the file and not from either
    // copy.
    ModelContext check(*container);
    auto stored = check.fetch(all).value().first();
    QCOMPARE(stored->name(), QStringLiteral("Boat"));
    QCOMPARE(stored->currentAmount(), Decimal::parse(u"50.25").value());
    QCOMPARE(stored->deadline(), QDateTime(QDate(2025, 6, 1), QTime(0, 0)));
    // And the window's copy catches up with the other context's fields.
    QCOMPARE(window.fetch(all).value().first().get(), goal.get());
    QCOMPARE(goal->currentAmount(), Decimal::parse(u"50.25").value());
    QCOMPARE(goal->name(), QStringLiteral("Boat"));
}

void TestModelContext::deletedRowsIdentityIsNeverReused()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    auto first = makeTx(QStringLiteral("first"), "1", Clock::now());
    auto last = makeTx(QStringLiteral("last"), "2", Clock::now());
    context.insert(first);
    context.insert(last);
    QVERIFY(context.save().ok());
    const qint64 lastRow = last->persistentModelID().rowId();
    context.delete_(last);
    QVERIFY(context.save().ok());

    auto next = makeTx(QStringLiteral("next"), "3", Clock::now());
    context.insert(next);
    QVERIFY(context.save().ok());
    // The deleted row had the largest id. Plain SQLite row ids continue from the largest one
    // present and would hand that number out again, and an identifier kept from the old row would
    // then name a different one.
    QVERIFY(next->persistentModelID().rowId() > lastRow);
    QVERIFY(!(*next == *last));

    // Deleting the same record and inserting it again makes a new row too.
    const qint64 nextRow = next->persistentModelID().rowId();
    context.delete_(next);
    QVERIFY(context.save().ok());
    // Once its delete is saved, a record can be inserted again, but it gets a new row and doesn't
    // return to the old one.
    context.insert(next);
    QVERIFY(context.save().ok());
    QVERIFY(next->persistentModelID().rowId() > nextRow);
    QCOMPARE(descriptions(context.fetch(FetchDescriptor<Tx>(std::nullopt, {Tx::Field::amount})).value()),
             QStringList({"first", "next"}));
}

void TestModelContext::manyInsertsKeepOrderValuesAndRowIds_data()
{
    // 63, 64 and 65 stand around one boundary, and 261 = 4 * 64 + 5 crosses it several times and
    // leaves a rest.
    QTest::addColumn<int>("rows");
    QTest::newRow("1") << 1;
    QTest::newRow("63") << 63;
    QTest::newRow("64") << 64;
    QTest::newRow("65") << 65;
    QTest::newRow("261") << 261;
}

// One save of many records, of two tables mixed, with texts of every kind: each record
// gets the row id AUTOINCREMENT would give (after the largest ever, in insertion order)
// and reads back with every value as written.
void TestModelContext::manyInsertsKeepOrderValuesAndRowIds()
{
    QFETCH(int, rows);
    const QDateTime date(QDate(2025, 5, 1), QTime(12, 0));
    qint64 deletedRow = 0;
    std::vector<std::pair<qint64, Tx::BackingData>> written;
    {
        auto container = openFile(m_path);
        QVERIFY(container);
        ModelContext &context = container->mainContext();
        auto kept = makeTx(QStringLiteral("kept"), "1", date);
        auto dropped = makeTx(QStringLiteral("dropped"), "2", date);
        context.insert(kept);
        context.insert(dropped);
        QVERIFY(context.save().ok());
        // The largest id so far belongs to a row that is then deleted. Ids counted from the rows
        // still present would start one too low: kept has 1, dropped had 2, so the first new
        // record must get 3.
        deletedRow = dropped->persistentModelID().rowId();
        context.delete_(dropped);
        QVERIFY(context.save().ok());

        const QString longText = QString(70000, u'x') + QStringLiteral("é");
        std::vector<std::shared_ptr<Tx>> records;
        for (int i = 0; i < rows; ++i) {
            QString description = QStringLiteral("row %1").arg(i);
            if (i % 4 == 1)
                description = QStringLiteral("Bakkerij ‘Het Brood’ %1").arg(i);
            else if (i == 2)
                description = longText;
            else if (i % 7 == 3)
                description = QString();
            std::optional<QString> counterparty;
            if (i % 3 == 0)
                counterparty = QString();  // present and empty
            else if (i % 3 == 1)
                counterparty = QStringLiteral("Zoë %1").arg(i);
            auto t = makeTx(description, i % 2 ? "-12.5" : "1234567890123456789.01", date.addSecs(i), counterparty);
            t->setAccountId(QUuid::createUuid());
            t->setConfidence(i % 5 ? std::optional<float>(0.25f) : std::nullopt);
            records.push_back(t);
            context.insert(t);
            // Puts a record of another table in the middle of the run. The ids of the transactions
            // on both sides must still follow on without a gap.
            if (i == rows / 2)
                context.insert(std::make_shared<CustomCategoryEntity>());
        }
        QVERIFY(context.save().ok());
        for (const auto &t : records) {
            QVERIFY(!t->persistentModelID().isTemporary());
            written.emplace_back(t->persistentModelID().rowId(), t->backingData());
        }
    }
    for (size_t i = 0; i < written.size(); ++i)
        QCOMPARE(written[i].first, deletedRow + 1 + qint64(i));

    auto container = openFile(m_path);
    QVERIFY(container);
    // No sort is given, so the rows are expected in the order of their ids, which is also the
    // order of written. Rows with an empty description pass the filter because the text is stored
    // as empty, not as NULL.
    auto read = container->mainContext().fetch(FetchDescriptor<Tx>(Tx::Field::transactionDescription != QStringLiteral("kept")));
    QVERIFY(read.ok());
    QCOMPARE(read.value().size(), qsizetype(rows));
    for (int i = 0; i < rows; ++i) {
        const auto &record = read.value().at(i);
        const Tx::BackingData &expected = written[size_t(i)].second;
        const Tx::BackingData &got = record->backingData();
        QCOMPARE(record->persistentModelID().rowId(), written[size_t(i)].first);
        QCOMPARE(got.id, expected.id);
        QCOMPARE(got.transactionDescription, expected.transactionDescription);
        QCOMPARE(got.transactionDescription.isNull(), false);
        QCOMPARE(got.counterparty, expected.counterparty);
        QCOMPARE(got.amount, expected.amount);
        QCOMPARE(got.date, expected.date);
        QCOMPARE(got.confidence, expected.confidence);
        QCOMPARE(got.accountId, expected.accountId);
        QCOMPARE(got.modifiedAt, expected.modifiedAt);
    }
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT COUNT(*) FROM CustomCategoryEntity")).value(0).toInt(), 1);
}

void TestModelContext::refusedRowAmongManyWritesNothing_data()
{
    QTest::addColumn<int>("rows");
    // Counted from 0, so the 64th row is 63. The positions are the first row, both sides of 64,
    // and the last.
    QTest::addColumn<int>("refused");
    QTest::newRow("first of 130") << 130 << 0;
    QTest::newRow("64th of 130") << 130 << 63;
    QTest::newRow("65th of 130") << 130 << 64;
    QTest::newRow("last of 130") << 130 << 129;
}

void TestModelContext::refusedRowAmongManyWritesNothing()
{
    QFETCH(int, rows);
    QFETCH(int, refused);
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    const auto kept = keptRowThenRefusal(context, m_path);
    QVERIFY(kept);
    std::vector<std::shared_ptr<Tx>> records;
    for (int i = 0; i < rows; ++i) {
        auto t = makeTx(QStringLiteral("new %1").arg(i), "5", Clock::now());
        if (i == refused)
            t->setCurrency(QStringLiteral("XXX"));
        records.push_back(t);
        context.insert(t);
    }
    auto result = context.save();
    QVERIFY(!result.ok());
    QVERIFY(result.error().detail().contains(QStringLiteral("refused")));
    QCOMPARE(storedDescriptions(m_path), QStringLiteral("kept"));
    for (const auto &t : records) {
        // This holds for all 130 records, those the store had accepted before the refusal
        // included. A record that kept a real row id would name a row that doesn't exist.
        QCOMPARE(t->state(), RecordState::new_);
        QVERIFY(t->persistentModelID().isTemporary());
    }
    // Once the refusal is lifted the same records save, with the ids after the kept row.
    QVERIFY(rawExec(m_path, QStringLiteral("DROP TRIGGER refuse")));
    // The failed save took the records out of the context, so they have to be inserted again.
    for (const auto &t : records)
        context.insert(t);
    QVERIFY(context.save().ok());
    // The failed attempt used up no ids: numbering goes on right after kept.
    QCOMPARE(records.front()->persistentModelID().rowId(), kept->persistentModelID().rowId() + 1);
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT COUNT(*) FROM TransactionEntity")).value(0).toInt(), rows + 1);
}

void TestModelContext::rowsWrittenInASaveKeepOrderValuesAndRowIds_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("1") << 1;
    QTest::newRow("64") << 64;
    QTest::newRow("65") << 65;
    QTest::newRow("200") << 200;
}

// Rows written without records in a save with a record pending: the rows take the row ids
// after the largest ever, in order, the record the one after them; the rest of the work
// reads them from the store, the summary lists them first, and every value reads back
// exactly as given.
void TestModelContext::rowsWrittenInASaveKeepOrderValuesAndRowIds()
{
    QFETCH(int, rows);
    qint64 deletedRow = 0;
    {
        auto container = openFile(m_path);
        QVERIFY(container);
        ModelContext &context = container->mainContext();
        auto dropped = makeTx(QStringLiteral("dropped"), "2", Clock::now());
        context.insert(dropped);
        QVERIFY(context.save().ok());
        deletedRow = dropped->persistentModelID().rowId();
        context.delete_(dropped);
        QVERIFY(context.save().ok());

        // Inserted before the rows are written, yet its row comes after them: the work runs first
        // and the pending records are written when it is done.
        auto pending = makeTx(QStringLiteral("pending"), "3", Clock::now());
        context.insert(pending);
        qint64 seenInWork = -1;
        // The work runs inside the save. If it returns an error the whole save fails, which is why
        // the failure of insertRows is passed on.
        auto saved = context.saveUnderWriteLock([&]() -> StoreResult<void> {
            auto written = context.insertRows<Tx>(size_t(rows), [](size_t k) { return writtenRow(int(k)); });
            if (!written)
                return written;
            // The rows aren't committed yet, but a query in the work must see them. Filtering by
            // KBC leaves out the pending record.
            const auto counted = context.fetchCount(FetchDescriptor<Tx>(Tx::Field::bankSourceRawValue == QStringLiteral("KBC")));
            seenInWork = counted ? counted.value() : -1;
            return {};
        });
        QVERIFY2(saved.ok(), saved ? "" : qPrintable(saved.error().detail()));
        QCOMPARE(seenInWork, qint64(rows));
        QVERIFY(!context.hasChanges());
        // A pointer, checked before use. For rows = 64 and a deleted row 1 the summary lists ids 2
        // to 65 for the written rows and 66 for the pending record.
        const ModelContext::SavedRows *summary = context.lastSave().rowsOf<Tx>();
        QVERIFY(summary);
        QCOMPARE(summary->inserted.size(), size_t(rows) + 1);
        for (size_t i = 0; i < summary->inserted.size(); ++i)
            QCOMPARE(summary->inserted[i], deletedRow + 1 + qint64(i));
        QCOMPARE(pending->persistentModelID().rowId(), deletedRow + 1 + qint64(rows));
    }

    auto container = openFile(m_path);
    QVERIFY(container);
    FetchDescriptor<Tx> descriptor(Tx::Field::bankSourceRawValue == QStringLiteral("KBC"));
    auto read = container->mainContext().fetch(descriptor);
    QVERIFY(read.ok());
    QCOMPARE(read.value().size(), qsizetype(rows));
    for (int i = 0; i < rows; ++i) {
        QCOMPARE(read.value().at(i)->persistentModelID().rowId(), deletedRow + 1 + i);
        compareRow(read.value().at(i)->backingData(), writtenRow(i));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestModelContext::failedSaveWithWrittenRowsStoresNone_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("refused");  // the row the store refuses; -1: the work fails after writing
    QTest::newRow("first of 130 refused") << 130 << 0;
    QTest::newRow("65th of 130 refused") << 130 << 64;
    QTest::newRow("last of 130 refused") << 130 << 129;
    QTest::newRow("work fails after 130") << 130 << -1;
}

// A save whose written rows or work fail stores none of them, leaves no record of them in
// the context (not even one a fetch of the work made), and the next save goes on from the
// row ids before. Outside a save nothing is written at all.
void TestModelContext::failedSaveWithWrittenRowsStoresNone()
{
    QFETCH(int, rows);
    QFETCH(int, refused);
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    const auto kept = keptRowThenRefusal(context, m_path);
    QVERIFY(kept);
    QVERIFY(!context.insertRows<Tx>(1, [](size_t) { return writtenRow(0); }).ok());

    auto pending = makeTx(QStringLiteral("pending"), "3", Clock::now());
    context.insert(pending);
    // Declared outside the work so that the record outlives the failed save. It stays null in the
    // cases where the store refuses a row, as the work returns before its fetch.
    std::shared_ptr<Tx> fetchedInWork;
    QSignalSpy saved(&context, &ModelContext::didSave);
    auto result = context.saveUnderWriteLock([&]() -> StoreResult<void> {
        auto written = context.insertRows<Tx>(size_t(rows), [&](size_t k) {
            Tx::BackingData row = writtenRow(int(k));
            if (int(k) == refused)
                row.currency = QStringLiteral("XXX");
            return row;
        });
        if (!written)
            return written;
        auto fetched = context.fetch(FetchDescriptor<Tx>(Tx::Field::bankSourceRawValue == QStringLiteral("KBC")));
        if (!fetched || fetched.value().isEmpty())
            return StoreError(StoreError::Kind::fetchFailed, QStringLiteral("rows not read back"));
        fetchedInWork = fetched.value().first();
        // Reached in the row with refused = -1. The rows are written and one is loaded as a live
        // record, and just then the work fails, so both the rows and that record have to be
        // undone.
        return StoreError(StoreError::Kind::saveFailed, QStringLiteral("work failed"));
    });
    QVERIFY(!result.ok());
    QVERIFY(result.error().detail().contains(refused >= 0 ? QStringLiteral("refused") : QStringLiteral("work failed")));
    QCOMPARE(saved.count(), 0);
    QCOMPARE(storedDescriptions(m_path), QStringLiteral("kept"));
    QVERIFY(!context.hasChanges());
    QCOMPARE(pending->state(), RecordState::new_);
    if (fetchedInWork) {
        // The record describes a row that was taken back, so it must lose its context and its row
        // id; otherwise a later change to it would aim at a row that doesn't exist.
        QCOMPARE(fetchedInWork->modelContext(), nullptr);
        QVERIFY(fetchedInWork->persistentModelID().isTemporary());
    }
    QCOMPARE(context.fetchCount(FetchDescriptor<Tx>()).value(), qint64(1));

    QVERIFY(rawExec(m_path, QStringLiteral("DROP TRIGGER refuse")));
    // The same context has to be usable after the failure, and the ids go on from kept as if
    // nothing had been tried.
    auto saveAgain = context.saveUnderWriteLock(
        [&] { return context.insertRows<Tx>(size_t(rows), [](size_t k) { return writtenRow(int(k)); }); });
    QVERIFY(saveAgain.ok());
    QCOMPARE(context.lastSave().rowsOf<Tx>()->inserted.front(), kept->persistentModelID().rowId() + 1);
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT COUNT(*) FROM TransactionEntity")).value(0).toInt(), rows + 1);
}

void TestModelContext::manyRowsIntoAnEmptyTableKeepItsIndexes_data()
{
    QTest::addColumn<bool>("workFails");
    QTest::newRow("saved") << false;
    QTest::newRow("work fails after the rows") << true;
}

// Rows enough to go in before the table's indexes, into an empty table: after the save the
// table has the same indexes, holding every row (the file is sound), the rows are found
// through them with their values and row ids; a save that fails after them leaves the
// table empty with its indexes as they were.
void TestModelContext::manyRowsIntoAnEmptyTableKeepItsIndexes()
{
    QFETCH(bool, workFails);
    // Taken from the program's own constant, so the test follows when that number is changed.
    const int rows = int(largeSaveIndexesAfterRows);
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    // Joins the name and definition of each index in name order, so that a lost, added or altered
    // index changes the text.
    const QString indexes = QStringLiteral(
        "SELECT group_concat(name || ': ' || sql, ' | ') FROM (SELECT name, sql FROM sqlite_master"
        " WHERE type = 'index' AND tbl_name = 'TransactionEntity' ORDER BY name)");
    const QString before = rawColumn(m_path, indexes).value(0).toString();
    // Without this check two empty texts would compare equal later and a table without indexes
    // would pass.
    QVERIFY(before.contains(QStringLiteral("TransactionEntity_id")));
    auto saved = context.saveUnderWriteLock([&]() -> StoreResult<void> {
        auto written = context.insertRows<Tx>(size_t(rows), [](size_t k) { return writtenRow(int(k)); });
        if (!written || !workFails)
            return written;
        return StoreError(StoreError::Kind::saveFailed, QStringLiteral("work failed"));
    });
    QCOMPARE(saved.ok(), !workFails);
    QCOMPARE(rawColumn(m_path, indexes).value(0).toString(), before);
    // SQLite's check also compares the indexes with the table, so rows missing from an index would
    // be reported here.
    QCOMPARE(rawColumn(m_path, QStringLiteral("PRAGMA integrity_check")).value(0).toString(), QStringLiteral("ok"));
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT COUNT(*) FROM TransactionEntity")).value(0).toInt(),
             workFails ? 0 : rows);
    if (workFails)
        return;
    // Rows 0, 1 and 2 cover the empty counterparty, a text that isn't ASCII and the long
    // description; the middle and last row check that the whole run is there. The table was new,
    // so row i has the id i + 1.
    for (const int i : {0, 1, 2, rows / 2, rows - 1}) {
        auto found = context.fetch(FetchDescriptor<Tx>(Tx::Field::id == writtenRow(i).id));
        QVERIFY(found.ok());
        QCOMPARE(found.value().size(), qsizetype(1));
        QCOMPARE(found.value().first()->persistentModelID().rowId(), qint64(i + 1));
        compareRow(found.value().first()->backingData(), writtenRow(i));
    }
}

void TestModelContext::largeSaveKeepsHeldRecordsAndLetsTheOthersGo_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("heldEvery");
    QTest::newRow("1025, every tenth held") << 1025 << 10;
    QTest::newRow("5000, every other held") << 5000 << 2;
    QTest::newRow("2000, none held") << 2000 << 0;
}

// The records a large save inserted: those the caller holds stay the context's (a fetch
// answers with them, saved, with their row ids); the others are let go, every row stored.
void TestModelContext::largeSaveKeepsHeldRecordsAndLetsTheOthersGo()
{
    QFETCH(int, rows);
    QFETCH(int, heldEvery);
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    const QDateTime date(QDate(2025, 5, 1), QTime(12, 0));
    std::vector<std::shared_ptr<Tx>> held;
    std::vector<std::weak_ptr<Tx>> others;
    for (int i = 0; i < rows; ++i) {
        auto t = makeTx(QStringLiteral("row %1").arg(i), "-1", date.addSecs(i));
        context.insert(t);
        // The test for heldEvery > 0 comes first because 0 means that none is held and must not
        // reach the remainder. A record that isn't held leaves just a weak pointer, so after this
        // round the context is its one owner.
        if (heldEvery > 0 && i % heldEvery == 0)
            held.push_back(std::move(t));
        else
            others.push_back(t);
    }
    QVERIFY(context.save().ok());
    // Waits for work the save may have left in the global pool, so that expired() below doesn't
    // depend on timing.
    QThreadPool::globalInstance()->waitForDone();
    for (const auto &other : others)
        QVERIFY(other.expired());
    auto read = context.fetch(FetchDescriptor<Tx>());
    QVERIFY(read.ok());
    QCOMPARE(read.value().size(), qsizetype(rows));
    QHash<qint64, const Tx *> byRow;
    for (const auto &record : std::as_const(read.value()))
        byRow.insert(record->persistentModelID().rowId(), record.get());
    // The fetch must answer with the very objects the test holds. A second object for the same row
    // would leave the holder with a copy that no longer follows the context.
    for (const auto &record : held) {
        QCOMPARE(record->state(), RecordState::saved);
        QCOMPARE(byRow.value(record->persistentModelID().rowId()), record.get());
    }
}

// The log of a large save reaches the file (every page of it) soon after the save; what
// was saved stays readable throughout, and the copy is no change to anyone.
void TestModelContext::logIsCopiedIntoTheFileAfterALargeSave()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    ModelContext sibling(*container);
    QSignalSpy siblingRemote(&sibling, &ModelContext::remoteChange);
    QSignalSpy siblingLocal(&sibling, &ModelContext::localChange);
    // The size as the database itself counts it, pages still in the log included. The file reaches
    // this size once those pages have been copied into it.
    const auto storedSize = [&] {
        return rawColumn(m_path, QStringLiteral("PRAGMA page_count")).value(0).toLongLong()
               * rawColumn(m_path, QStringLiteral("PRAGMA page_size")).value(0).toLongLong();
    };
    const qint64 emptySize = QFileInfo(m_path).size();
    for (int round = 1; round <= 2; ++round) {
        for (int i = 0; i < 8000; ++i)
            context.insert(makeTx(QStringLiteral("row %1 ").arg(i) + QString(500, u'r'), "1", Clock::now()));
        QVERIFY(context.save().ok());
        QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT COUNT(*) FROM TransactionEntity")).value(0).toInt(),
                 round * 8000);
        // The copy happens after save() has returned, so the check is repeated for up to ten
        // seconds while the event loop runs.
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(m_path).size(), storedSize(), 10000);
        QVERIFY(!context.checkForRemoteChanges());
        QVERIFY(!sibling.checkForRemoteChanges());
        QCOMPARE(sibling.fetchCount(FetchDescriptor<Tx>()).valueOr(-1), round * 8000);
    }
    QCoreApplication::processEvents();
    QCOMPARE(siblingRemote.count(), 0);
    // One local change for each of the two saves. The copying of the log must add neither a local
    // nor a remote one.
    QCOMPARE(siblingLocal.count(), 2);
    // 16000 descriptions of more than 500 letters make over 8000000 bytes; the other fields and
    // the indexes carry the growth past 8 MiB.
    QVERIFY(QFileInfo(m_path).size() > emptySize + 8 * 1024 * 1024);
}

void TestModelContext::changeToRowDeletedElsewhereFailsTheSave()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &window = container->mainContext();
    auto held = makeTx(QStringLiteral("held"), "1", Clock::now());
    window.insert(held);
    QVERIFY(window.save().ok());

    // A restore on another connection replaces every row.
    {
        // A second context of the same container. The restored row gets a new id, so the id that
        // held still has names nothing in the file.
        ModelContext restore(*container);
        QVERIFY(restore.deleteAll<Tx>().ok());
        QVERIFY(restore.save().ok());
        restore.insert(makeTx(QStringLiteral("restored"), "7", Clock::now()));
        QVERIFY(restore.save().ok());
    }
    held->setTransactionDescription(QStringLiteral("edited"));
    // An UPDATE that matches no row is no error in SQL, so the context must notice it and fail the
    // save; otherwise the edit would be lost without a word.
    auto result = window.save();
    QVERIFY(!result.ok());
    QCOMPARE(result.error().kind(), StoreError::Kind::saveFailed);
    QCOMPARE(held->transactionDescription(), QStringLiteral("held"));
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT transactionDescription || '=' || amount FROM TransactionEntity")),
             QVariantList{QStringLiteral("restored=7")});
    QVERIFY(!window.hasChanges());
}

void TestModelContext::observerSavingDuringRefreshKeepsStoreAndRecordAlike()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &window = container->mainContext();
    auto goal = std::make_shared<SavingsGoalEntity>();
    goal->setName(QStringLiteral("Bike"));
    window.insert(goal);
    QVERIFY(window.save().ok());
    {
        ModelContext other(*container);
        auto there = other.fetch(FetchDescriptor<SavingsGoalEntity>()).value().first();
        there->setName(QStringLiteral("Boat"));
        there->setCurrentAmount(Decimal(7));
        QVERIFY(other.save().ok());
    }
    // An observer that reacts to the first refreshed field by writing and saving.
    bool reacted = false;
    bool nestedOk = false;
    goal->observationRegistrar().addObserver(ObservationRegistrar::allFields,
                                             [&](StoredRecord &, int, ObservationPhase phase) {
                                                 if (phase != ObservationPhase::didChange || reacted)
                                                     return;
                                                 // Must be set before the next line, because changing
                                                 // the icon name notifies this same observer again.
                                                 reacted = true;
                                                 goal->setIconName(QStringLiteral("star"));
                                                 // The save runs in the middle of a refresh, when
                                                 // some fields of the goal may still hold their old
                                                 // values. If those were written, "Bike" or the old
                                                 // amount would overwrite what the other context
                                                 // stored.
                                                 nestedOk = window.save().ok()
                                                            && window.fetch(FetchDescriptor<SavingsGoalEntity>()).ok();
                                             });
    QVERIFY(window.fetch(FetchDescriptor<SavingsGoalEntity>()).ok());
    QVERIFY(reacted);
    QVERIFY(nestedOk);
    QCOMPARE(goal->name(), QStringLiteral("Boat"));
    QCOMPARE(goal->currentAmount(), Decimal(7));
    QCOMPARE(goal->iconName(), QStringLiteral("star"));
    // The file and the record are compared with the same three values, two from the other context
    // and one from the observer.
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT name || ',' || currentAmount || ',' || iconName "
                                              "FROM SavingsGoalEntity")),
             QVariantList{QStringLiteral("Boat,7,star")});
}

void TestModelContext::deletingEveryRecordMarksHeldOnesAndEmptiesTheTable()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    auto a = makeTx(QStringLiteral("a"), "1", Clock::now());
    auto b = makeTx(QStringLiteral("b"), "2", Clock::now());
    auto c = makeTx(QStringLiteral("c"), "3", Clock::now());
    auto goal = std::make_shared<SavingsGoalEntity>();
    for (const auto &record : {std::shared_ptr<StoredRecord>(a), std::shared_ptr<StoredRecord>(b),
                               std::shared_ptr<StoredRecord>(c), std::shared_ptr<StoredRecord>(goal)})
        context.insert(record);
    QVERIFY(context.save().ok());
    const qint64 rowOfA = a->persistentModelID().rowId();

    // A record with an unsaved edit and one that isn't stored yet: deleteAll has to take both, not
    // just the unchanged ones.
    b->setTransactionDescription(QStringLiteral("b edited"));
    auto unsaved = makeTx(QStringLiteral("unsaved"), "4", Clock::now());
    context.insert(unsaved);
    QVERIFY(context.deleteAll<Tx>().ok());
    QVERIFY(a->isDeleted() && b->isDeleted() && c->isDeleted());
    // This record had no row, so there is nothing to delete. It goes back to being new and is free
    // to be inserted elsewhere.
    QCOMPARE(unsaved->state(), RecordState::new_);
    QCOMPARE(unsaved->modelContext(), nullptr);
    QCOMPARE(context.fetchCount(FetchDescriptor<Tx>()).value(), 0);
    // A record given back stays, and one inserted after the delete is written.
    context.insert(a);
    QVERIFY(!a->isDeleted());
    auto later = makeTx(QStringLiteral("later"), "5", Clock::now());
    context.insert(later);
    QCOMPARE(descriptions(context.fetch(FetchDescriptor<Tx>()).value()), QStringList({"a", "later"}));
    QVERIFY(context.save().ok());

    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT transactionDescription FROM TransactionEntity ORDER BY 1")),
             QVariantList({"a", "later"}));
    QCOMPARE(a->state(), RecordState::saved);
    // Given back before the save, a keeps its row. That differs from
    // deletedRowsIdentityIsNeverReused, where the delete was already saved and the record got a
    // new id.
    QCOMPARE(a->persistentModelID().rowId(), rowOfA);
    for (const auto &gone : {b, c}) {
        QCOMPARE(gone->state(), RecordState::deleted);
        QVERIFY(gone->isDeleted());
        QCOMPARE(gone->modelContext(), nullptr);
    }
    QVERIFY(!context.hasChanges());
    QCOMPARE(context.fetchCount(FetchDescriptor<SavingsGoalEntity>()).value(), 1);
    // The row of a deleted record is never handed out again.
    QCOMPARE(descriptions(context.fetch(FetchDescriptor<Tx>()).value()), QStringList({"a", "later"}));
}

void TestModelContext::failedDeleteOfEveryRecordGivesEverythingBack()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    auto a = makeTx(QStringLiteral("a"), "1", Clock::now());
    auto b = makeTx(QStringLiteral("b"), "2", Clock::now());
    context.insert(a);
    context.insert(b);
    QVERIFY(context.save().ok());
    // SQLite can empty a table without visiting its rows, but not when the table has triggers, so
    // this one is reached even if the whole table is deleted by one statement.
    QVERIFY(rawExec(m_path, QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON TransactionEntity "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")));

    b->setTransactionDescription(QStringLiteral("b edited"));
    QVERIFY(context.deleteAll<Tx>().ok());
    // The goals table is empty. Its delete is part of the same save and must not leave a pending
    // change behind when that save fails.
    QVERIFY(context.deleteAll<SavingsGoalEntity>().ok());
    const auto saved = context.save();
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().kind(), StoreError::Kind::saveFailed);

    QVERIFY(!context.hasChanges());
    // The records were marked as deleted and must return to where they were, still owned by this
    // context. The edit made to b before the delete is undone as well.
    for (const auto &held : {a, b}) {
        QVERIFY(!held->isDeleted());
        QCOMPARE(held->state(), RecordState::saved);
        QCOMPARE(held->modelContext(), &context);
    }
    QCOMPARE(b->transactionDescription(), QStringLiteral("b"));
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT transactionDescription FROM TransactionEntity ORDER BY 1")),
             QVariantList({"a", "b"}));
    // The same objects again, not new ones.
    const auto rows = context.fetch(FetchDescriptor<Tx>()).value();
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows.contains(a) && rows.contains(b));
}

void TestModelContext::observerSavingDuringRollbackDoesNotCommitIt()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &context = container->mainContext();
    auto kept = std::make_shared<SavingsGoalEntity>();
    auto doomed = std::make_shared<SavingsGoalEntity>();
    kept->setName(QStringLiteral("Bike"));
    context.insert(kept);
    context.insert(doomed);
    QVERIFY(context.save().ok());

    // A rename and a delete are pending when the rollback begins. Restoring the name calls the
    // observer, which saves in the middle of it.
    kept->setName(QStringLiteral("Boat"));
    context.delete_(doomed);
    std::optional<qint64> seenCount;
    const FetchDescriptor<SavingsGoalEntity> all;
    kept->observationRegistrar().addObserver(ObservationRegistrar::allFields,
                                             [&](StoredRecord &, int, ObservationPhase phase) {
                                                 // seenCount also serves as the guard: once it has a
                                                 // value the observer ignores further changes.
                                                 if (phase != ObservationPhase::didChange || seenCount)
                                                     return;
                                                 // The count must be 2, so the delete has to be
                                                 // withdrawn before observers hear of the restored
                                                 // name. Otherwise the save on the next line would
                                                 // commit the delete that is being rolled back.
                                                 seenCount = context.fetchCount(all).valueOr(-1);
                                                 QVERIFY(context.save().ok());
                                             });
    context.rollback();
    QCOMPARE(seenCount, std::optional<qint64>(2));
    QVERIFY(!doomed->isDeleted());
    QVERIFY(!context.hasChanges());
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT COUNT(*) FROM SavingsGoalEntity")).value(0).toInt(), 2);
    QCOMPARE(rawColumn(m_path, QStringLiteral("SELECT name FROM SavingsGoalEntity ORDER BY rowid")).value(0),
             QVariant(QStringLiteral("Bike")));
}

void TestModelContext::observerFetchingWhileStatementCacheIsFull()
{
    auto container = openFile(m_path);
    QVERIFY(container);
    ModelContext &window = container->mainContext();
    for (int i = 0; i < 3; ++i)
        window.insert(makeTx(QStringLiteral("row%1").arg(i), "1", Clock::now()));
    QVERIFY(window.save().ok());
    const FetchDescriptor<Tx> byDescription(std::nullopt, {Tx::Field::transactionDescription});
    // Holding the rows keeps the records alive, so the later fetch has to refresh them and thereby
    // calls their observers.
    const auto rows = window.fetch(byDescription).value();
    // Observers that react to a refresh with many fetches of new statement texts (lists of
    // every length), more than the context keeps prepared.
    int nested = 0;
    bool nestedOk = true;
    for (const auto &row : rows) {
        row->observationRegistrar().addObserver(ObservationRegistrar::allFields,
                                                [&](StoredRecord &, int, ObservationPhase phase) {
                                                    if (phase != ObservationPhase::didChange)
                                                        return;
                                                    // The list grows by one value with each fetch, so no
                                                    // two of these statements have the same number of
                                                    // values. The amounts begin at 1000 and match no
                                                    // row; what counts is that the fetches succeed.
                                                    for (int n = 0; n < 40; ++n) {
                                                        ++nested;
                                                        QList<Decimal> amounts;
                                                        for (int k = 0; k < nested; ++k)
                                                            amounts.append(Decimal(1000 + k));
                                                        const FetchDescriptor<Tx> some(Tx::Field::amount.in(amounts));
                                                        const auto found = window.fetch(some);
                                                        nestedOk = nestedOk && found.ok();
                                                    }
                                                });
    }
    {
        ModelContext other(*container);
        const auto theirs = other.fetch(FetchDescriptor<Tx>()).value();
        for (const auto &row : theirs)
            row->setCurrency(QStringLiteral("USD"));
        QVERIFY(other.save().ok());
    }
    // The observers run during this fetch. Whatever their statements push out of the cache, this
    // one must still end with its three rows in order.
    auto again = window.fetch(byDescription);
    QVERIFY(again.ok());
    QVERIFY(nestedOk);
    // Three records with one changed field, 40 fetches for each: 3 * 40 = 120. A higher number
    // would mean that a field was announced without having changed.
    QCOMPARE(nested, 120);
    QCOMPARE(descriptions(again.value()), QStringList({"row0", "row1", "row2"}));
    for (const auto &row : again.value())
        QCOMPARE(row->currency(), QStringLiteral("USD"));
}

// Creates a QCoreApplication without a GUI. Its event loop is what the signal spies, the repeated
// checks and the polling need.
QTEST_GUILESS_MAIN(TestModelContext)
#include "tst_ModelContext.moc"
