#include "LedgerViewTesting.h"

#include "data/BackupService.h"
#include "model/LearnedCategoryRule.h"
#include "model/SavingsGoalEntity.h"
#include "localization/L10n.h"
#include "sections/MacDataView.h"
#include "stores/TransactionStore.h"

#include <QAbstractButton>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct DataSection
{
    LedgerViewFixture fixture;
    std::unique_ptr<MacDataView> view;
    QString nextPath;

    DataSection()
    {
        TransactionStore::Services services;
        services.backup = std::make_shared<BackupService>(fixture.context(), fixture.settings());
        fixture.store = std::make_unique<TransactionStore>(fixture.context(), fixture.settings(), services);
        MacDataView::setPathChooser([this](QWidget *, bool, const QString &) { return nextPath; });
    }
    ~DataSection() { MacDataView::setPathChooser({}); }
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

    void chipsInKindOrderInOneRowOrRowsOfThree_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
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
        auto goal = std::make_shared<SavingsGoalEntity>();
        section.fixture.context().insert(goal);
        auto rule = std::make_shared<LearnedCategoryRule>();
        section.fixture.context().insert(rule);
        QVERIFY(section.fixture.context().save().ok());
        MacDataView &view = section.open();
        QCOMPARE(view.chipTexts(), (QStringList{QStringLiteral("8 ") + L10n::erase_kind_transactions(),
                                                QStringLiteral("1 ") + L10n::erase_kind_bank_accounts(),
                                                QStringLiteral("1 ") + L10n::erase_kind_learned_rules(),
                                                QStringLiteral("1 ") + L10n::erase_kind_savings_goals()}));
        QCOMPARE(view.chipRowCount(width), rows);
        QVERIFY(view.eraseButton()->isEnabled());
    }

    void theChipsReloadAfterErasingOnlyTheRules()
    {
        DataSection section;
        section.fixture.seed();
        section.fixture.context().insert(std::make_shared<LearnedCategoryRule>());
        QVERIFY(section.fixture.context().save().ok());
        section.fixture.store->invalidateCaches();
        MacDataView &view = section.open();
        QCOMPARE(view.chipTexts().size(), 2);
        QVERIFY(section.fixture.store->eraseUserData({ErasableDataKind::learnedRules}).ok());
        QCOMPARE(view.chipTexts(), QStringList{QStringLiteral("8 ") + L10n::erase_kind_transactions()});
    }

    void aRefusedRestoreSaysWhy_data()
    {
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
            QVERIFY(content.contains(R"("version": 1)"));
            content.replace(R"("version": 1)", R"("version": 3)");
        }
        if (!content.isEmpty()) {
            QFile file(section.nextPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QSignalSpy shown(&view, &MacDataView::messageShown);
        view.restoreBackup();
        QCOMPARE(section.await(shown), message);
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
        QVERIFY(shown.isEmpty());
        QVERIFY(QFile::exists(section.nextPath));
        QCOMPARE(QFile::permissions(section.nextPath) & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        view.restoreBackup();
        QCOMPARE(section.await(shown), L10n::backup_import_summary(0, 8));
    }

    void aBackupThatCannotBeWrittenIsShown()
    {
        DataSection section;
        section.fixture.seed();
        MacDataView &view = section.open();
        section.nextPath = QStringLiteral("/nonexistent-folder/backup.json");
        QSignalSpy shown(&view, &MacDataView::messageShown);
        view.writeBackup();
        QVERIFY(shown.wait(10000));
        QCOMPARE(shown.first().value(0).toString(), L10n::backup_export());
        QVERIFY(shown.first().value(1).toString().startsWith(L10n::mac_export_failed(QString()).trimmed()));
    }
};

QTEST_MAIN(TestMacDataView)
#include "tst_MacDataView.moc"
