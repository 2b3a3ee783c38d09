/*
 * Runs MacDataView on a fixture ledger and checks its chips, its erase button and the messages
 * that follow a backup or a restore. DataSection builds a store with either the real backup
 * service or one that fails, and answers the view's question for a path with nextPath, so no file
 * dialog opens. A test prepares the ledger, opens the view, sets nextPath, calls writeBackup() or
 * restoreBackup() and then waits for messageShown, which carries a title and a text. The waiting
 * matters because the outcome may arrive only through the event loop.
 */
#include "LedgerViewTesting.h"

#include "data/BackupService.h"
#include "localization/L10n.h"
#include "model/LearnedCategoryRule.h"
#include "model/SavingsGoalEntity.h"
#include "sections/data/MacDataView.h"
#include "stores/BackupServicing.h"
#include "stores/TransactionStore.h"

#include "widgets/MacCard.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every backup and restore fails with one error, as a store that cannot read or save would.
class FailingBackups final : public BackupServicing
{
public:
    explicit FailingBackups(BackupError error) : m_error(std::move(error)) {}
    // The error converts to either result type and the arguments are ignored, so what a backup
    // file holds makes no difference with this service.
    BackupResult<QByteArray> exportData(const QDateTime &) override { return m_error; }
    BackupResult<BackupImportSummary> importData(const QByteArray &) override { return m_error; }

private:
    BackupError m_error;
};

// The order of the members matters: view is declared after fixture and is therefore destroyed
// first, while the store it was built on still exists. The path chooser is shared by all views and
// captures this object, so keep one DataSection alive at a time and do not copy or move it.
struct DataSection
{
    LedgerViewFixture fixture;
    std::unique_ptr<MacDataView> view;
    QString nextPath;

    explicit DataSection(std::optional<BackupError> failure = std::nullopt)
    {
        TransactionStore::Services services;
        if (failure)
            services.backup = std::make_shared<FailingBackups>(*failure);
        else
            services.backup = std::make_shared<BackupService>(fixture.context(), fixture.settings());
        // Replaces the fixture's store with one that has the chosen backup service. This has to
        // come before open(), since a view is built on the store that is there at that moment.
        fixture.store = std::make_unique<TransactionStore>(fixture.context(), fixture.settings(), services);
        // nextPath is read when the view asks, not now, so a test can change it between two
        // operations.
        MacDataView::setPathChooser([this](QWidget *, bool, const QString &) { return nextPath; });
    }
    // The chooser holds a pointer to this object, so it must not outlive it.
    ~DataSection() { MacDataView::setPathChooser({}); }
    // Kept apart from the constructor so that a test can fill the ledger before the view first
    // reads it.
    MacDataView &open()
    {
        view = std::make_unique<MacDataView>(*fixture.store, fixture.scope);
        return *view;
    }
    // The text of the next alert.
    QString await(QSignalSpy &spy)
    {
        if (!spy.wait(10000) && spy.isEmpty())
            return QStringLiteral("<none>");
        return spy.takeFirst().value(1).toString();
    }
};

} // namespace

class TestMacDataView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anEmptyLedgerShowsNoChipsAndCannotErase()
    {
        DataSection section;
        MacDataView &view = section.open();
        QVERIFY(view.chipTexts().isEmpty());
        QVERIFY(view.showsNothingText());
        QVERIFY(!view.eraseButton()->isEnabled());
        QVERIFY(!view.showsScopeLines());
        QVERIFY(view.entityNote().isEmpty());
    }

    // "Erasing applies to all environments." stands in the card of the erase button, not
    // in the backup's.
    void theEraseScopeStandsUnderErase()
    {
        DataSection section;
        MacDataView &view = section.open();
        const QLabel *note = nullptr;
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->text() == L10n::erase_scope_note())
                note = label;
        }
        QVERIFY(note);
        // Climbs from the widget to the nearest MacCard around it, or gives null when there is
        // none. The cast gives both returns of the lambda the same type.
        const auto cardOf = [](const QWidget *widget) {
            for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
                if (auto *card = qobject_cast<MacCard *>(up))
                    return card;
            }
            return static_cast<MacCard *>(nullptr);
        };
        // Without this, two widgets outside any card would both give null and compare as equal.
        QVERIFY(cardOf(note));
        QCOMPARE(cardOf(note), cardOf(view.eraseButton()));
    }

    void chipsInKindOrderInOneRowOrRowsOfThree_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        // There are four chips: at a width of 2000 they fit in one row, at 200 they wrap after
        // three, which makes 3 + 1 in two rows.
        QTest::newRow("wide") << 2000 << 1;
        QTest::newRow("narrow") << 200 << 2;
    }
    void chipsInKindOrderInOneRowOrRowsOfThree()
    {
        QFETCH(int, width);
        QFETCH(int, rows);
        DataSection section;
        section.fixture.seed();
        section.fixture.addAccount(QStringLiteral("Current"), std::nullopt);
        // The goal goes in before the rule, but the chips below are expected with the rules ahead
        // of the goals: the order is that of the kinds, not of insertion.
        auto goal = std::make_shared<SavingsGoalEntity>();
        section.fixture.context().insert(goal);
        auto rule = std::make_shared<LearnedCategoryRule>();
        section.fixture.context().insert(rule);
        QVERIFY(section.fixture.context().save().ok());
        MacDataView &view = section.open();
        QCOMPARE(view.chipTexts(), (QStringList{L10n::erase_kind_transactions_count(8),
                                                L10n::erase_kind_bank_accounts_count(1),
                                                L10n::erase_kind_learned_rules_count(1),
                                                L10n::erase_kind_savings_goals_count(1)}));
        // The row count is worked out for the width passed in, so the view needs no showing or
        // resizing.
        QCOMPARE(view.chipRowCount(width), rows);
        QVERIFY(view.eraseButton()->isEnabled());
    }

    void theChipsReloadAfterErasingOnlyTheRules()
    {
        DataSection section;
        section.fixture.seed();
        section.fixture.context().insert(std::make_shared<LearnedCategoryRule>());
        QVERIFY(section.fixture.context().save().ok());
        // The rule was inserted through the context and not through the store, so what the store
        // has cached is dropped before the view counts.
        section.fixture.store->invalidateCaches();
        MacDataView &view = section.open();
        QCOMPARE(view.chipTexts().size(), 2);
        // Nothing tells the view to reload after this; it has to follow the store's change by
        // itself. The eight seeded transactions are not of the erased kind and keep their chip.
        QVERIFY(section.fixture.store->eraseUserData({ErasableDataKind::learnedRules}).ok());
        QCOMPARE(view.chipTexts(), QStringList{L10n::erase_kind_transactions_count(8)});
    }

    void aRefusedRestoreSaysWhy_data()
    {
        // Two values are signals to the test and not file content: "version 3" is replaced by a
        // real backup with its version changed, and an empty array means that no file is written.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("newer version") << QByteArray("version 3") << L10n::backup_import_newer();
        QTest::newRow("not a backup") << QByteArray("hello") << L10n::backup_import_failed();
        QTest::newRow("missing file") << QByteArray() << L10n::backup_import_failed();
    }
    void aRefusedRestoreSaysWhy()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        DataSection section;
        section.fixture.seed();
        MacDataView &view = section.open();
        QTemporaryDir dir;
        section.nextPath = dir.filePath(QStringLiteral("in.json"));
        if (content == "version 3") {
            const auto written = BackupService(section.fixture.context(), section.fixture.settings())
                                     .exportData(QDateTime::currentDateTimeUtc());
            QVERIFY(written.ok());
            content = written.value();
            // Checks the exact spelling, space included, because replace() does nothing when it
            // finds no match and the file would then remain an ordinary version 1 backup.
            QVERIFY(content.contains(R"("version": 1)"));
            content.replace(R"("version": 1)", R"("version": 3)");
        }
        if (!content.isEmpty()) {
            // The file is closed, and its content flushed, at the end of this block, before
            // restoreBackup() reads the path.
            QFile file(section.nextPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QSignalSpy shown(&view, &MacDataView::messageShown);
        view.restoreBackup();
        QCOMPARE(section.await(shown), message);
        // A refused restore leaves the ledger with its one kind of data, the transactions, and the
        // view ready for another attempt.
        QCOMPARE(view.chipTexts().size(), 1);
        QVERIFY(!view.isBusy());
    }

    void aBackupWrittenAndReadBackGivesTheSummary()
    {
        DataSection section;
        section.fixture.seed();
        MacDataView &view = section.open();
        QTemporaryDir dir;
        section.nextPath = dir.filePath(QStringLiteral("backup.json"));
        QSignalSpy busy(&view, &MacDataView::busyChanged);
        QSignalSpy shown(&view, &MacDataView::messageShown);
        view.writeBackup();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isBusy(), 10000);
        // Done is said, as the CSV and PDF exports say it.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().value(0).toString(), L10n::backup_export());
        QCOMPARE(shown.first().value(1).toString(), L10n::mac_export_done(QStringLiteral("backup.json")));
        // Drops the backup's message, so that await() below returns the one from the restore.
        shown.clear();
        QVERIFY(QFile::exists(section.nextPath));
        // Neither the group nor others may read the file, as it holds the user's ledger.
        QCOMPARE(QFile::permissions(section.nextPath) & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        view.restoreBackup();
        // The backup is read into the ledger it came from, which still holds the eight seeded
        // transactions; the summary's figures are then 0 and 8.
        QCOMPARE(section.await(shown), L10n::backup_import_summary(0, 8));
    }

    // A restore that fails in the store says the store's own cause (no room, read-only,
    // locked), not that the file might be no backup; one of no backup says that.
    void aFailedRestoreSaysItsCause_data()
    {
        // The cause travels as an int and is cast back in the test. In the last row it has no
        // effect, because the section is then given notABackup() in place of the store error.
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("isStore");
        QTest::newRow("disk full") << int(StoreError::Cause::diskFull) << true;
        QTest::newRow("read-only") << int(StoreError::Cause::readOnly) << true;
        QTest::newRow("locked") << int(StoreError::Cause::locked) << true;
        QTest::newRow("not a backup") << 0 << false;
    }
    void aFailedRestoreSaysItsCause()
    {
        QFETCH(int, cause);
        QFETCH(bool, isStore);
        const StoreError storeError(StoreError::Kind::saveFailed, StoreError::Cause(cause), QStringLiteral("disk I/O"),
                                    QStringLiteral("/data/default.store"));
        DataSection section(isStore ? BackupError::store(storeError) : BackupError::notABackup());
        section.fixture.seed();
        MacDataView &view = section.open();
        QTemporaryDir dir;
        section.nextPath = dir.filePath(QStringLiteral("in.json"));
        QFile file(section.nextPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file only has to exist and be readable for the restore to reach the service, which
        // fails whatever it contains. It is closed by hand because the QFile stays in scope while
        // the view reads the path.
        file.write("{}");
        file.close();
        QSignalSpy shown(&view, &MacDataView::messageShown);
        view.restoreBackup();
        const QString text = section.await(shown);
        QCOMPARE(text, isStore ? storeError.localizedDescription() : L10n::backup_import_failed());
        if (isStore)
            QVERIFY(!text.contains(L10n::backup_import_failed()));
    }

    // A backup that cannot be made is a backup failure, under the backup's title.
    void aBackupThatCannotBeMadeSaysWhy()
    {
        const StoreError storeError(StoreError::Kind::fetchFailed, StoreError::Cause::locked, QString(),
                                    QStringLiteral("/data/default.store"));
        DataSection section(BackupError::store(storeError));
        section.fixture.seed();
        MacDataView &view = section.open();
        QTemporaryDir dir;
        section.nextPath = dir.filePath(QStringLiteral("backup.json"));
        QSignalSpy shown(&view, &MacDataView::messageShown);
        view.writeBackup();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        QCOMPARE(shown.first().value(0).toString(), L10n::backup_export());
        // A failed backup puts the store's localizedReason() inside the export message, whereas a
        // failed restore shows the localizedDescription() as the whole text.
        QCOMPARE(shown.first().value(1).toString(), L10n::mac_export_failed(storeError.localizedReason()));
        // The failure comes before anything is written, so no file may be left at the chosen path.
        QVERIFY(!QFile::exists(section.nextPath));
    }

    // A restore's summary informs; a failure warns.
    void aRestoredBackupIsNewsNotAWarning()
    {
        DataSection section;
        section.fixture.seed();
        // The view is placed inside a window so that the alerts can be looked up among the
        // window's children.
        QWidget window;
        MacDataView &view = section.open();
        view.setParent(&window);
        QTemporaryDir dir;
        section.nextPath = dir.filePath(QStringLiteral("backup.json"));
        view.writeBackup();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isBusy(), 10000);
        // The backup's own notice that it is done informs too; dismissed.
        auto *done = window.findChild<QMessageBox *>(QStringLiteral("storeErrorAlert"));
        QVERIFY(done);
        QCOMPARE(done->icon(), QMessageBox::Information);
        // The next alert has the same object name, so this one has to go first or findChild()
        // could return it again.
        delete done;
        QSignalSpy shown(&view, &MacDataView::messageShown);
        view.restoreBackup();
        QCOMPARE(section.await(shown), L10n::backup_import_summary(0, 8));
        auto *box = window.findChild<QMessageBox *>(QStringLiteral("storeErrorAlert"));
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Information);
        delete box;
        // No file was written at this path, which makes the second restore fail and so brings up
        // the warning.
        section.nextPath = dir.filePath(QStringLiteral("missing.json"));
        view.restoreBackup();
        QCOMPARE(section.await(shown), L10n::backup_import_failed());
        box = window.findChild<QMessageBox *>(QStringLiteral("storeErrorAlert"));
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // The window is destroyed before section and would delete the view as its child, although
        // section.view still owns it. Taking the view out leaves it with one owner.
        view.setParent(nullptr);
    }

    void aBackupThatCannotBeWrittenIsShown()
    {
        DataSection section;
        section.fixture.seed();
        MacDataView &view = section.open();
        section.nextPath = QStringLiteral("/nonexistent-folder/backup.json");
        QSignalSpy shown(&view, &MacDataView::messageShown);
        view.writeBackup();
        // wait() counts only signals that arrive after it starts, so this also requires the
        // failure to be reported through the event loop and not during writeBackup() itself.
        QVERIFY(shown.wait(10000));
        QCOMPARE(shown.first().value(0).toString(), L10n::backup_export());
        // The reason at the end depends on the system, so only the fixed beginning is compared:
        // the message formatted with an empty reason, trimmed of the space that would stand before
        // it.
        QVERIFY(shown.first().value(1).toString().startsWith(L10n::mac_export_failed(QString()).trimmed()));
    }
};

QTEST_MAIN(TestMacDataView)
#include "tst_MacDataView.moc"
