#include "core/UuidText.h"
#include "localization/L10n.h"
#include "sections/MacInspectorView.h"
#include "widgets/AppTheme.h"

#include "LedgerViewTesting.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

struct Inspector
{
    LedgerViewFixture fixture;
    std::unique_ptr<MacInspectorView> view;

    Inspector()
    {
        fixture.seed();
        view = std::make_unique<MacInspectorView>(*fixture.store, fixture.selection, fixture.scope);
        view->resize(340, 700);
        view->show();
    }
    QUuid id(const char *name) const { return fixture.ids.value(QString::fromUtf8(name)); }
    void select(const MacSelection &ids) { fixture.selection.setIds(ids); }
    void settle() { QCoreApplication::processEvents(); }
    QString similarText() const
    {
        QPushButton *row = view->sameMerchantButton();
        return row ? row->findChild<QLabel *>(QStringLiteral("sameMerchantCount"))->text() : QString();
    }
    Decimal saved(const QUuid &id) const
    {
        for (const SavingsGoal &goal : fixture.store->savingsGoals(std::nullopt)) {
            if (goal.id() == id)
                return goal.currentAmount;
        }
        return Decimal(-1);
    }
    void chooseGoal(const QUuid &goalId)
    {
        QToolButton *menu = view->goalMenuButton();
        QVERIFY(menu);
        for (QAction *action : menu->menu()->actions()) {
            if (action->data().toUuid() == goalId) {
                action->trigger();
                break;
            }
        }
        settle();
    }
};

using Selecting = std::function<MacSelection(Inspector &)>;

} // namespace

class TestMacInspectorView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeholder_data()
    {
        QTest::addColumn<Selecting>("selecting");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("nothing") << Selecting([](Inspector &) { return MacSelection(); }) << true;
        QTest::newRow("two") << Selecting([](Inspector &i) { return MacSelection{i.id("Zeta"), i.id("Alpha")}; }) << true;
        QTest::newRow("not stored") << Selecting([](Inspector &) { return MacSelection{QUuid::createUuid()}; }) << true;
        QTest::newRow("one") << Selecting([](Inspector &i) { return MacSelection{i.id("Zeta")}; }) << false;
    }

    void placeholder()
    {
        QFETCH(Selecting, selecting);
        QFETCH(bool, placeholder);
        Inspector inspector;
        inspector.select(selecting(inspector));
        inspector.settle();
        QCOMPARE(inspector.view->showsPlaceholder(), placeholder);
        const MacSelection &ids = inspector.fixture.selection.ids();
        QCOMPARE(inspector.view->derivedKey().section(QLatin1Char('|'), 0, 0),
                 ids.size() == 1 ? uuidText(*ids.cbegin()) : QStringLiteral("-"));
        QCOMPARE(inspector.view->derived().has_value(), !placeholder);
    }

    void showsTheTransaction()
    {
        Inspector inspector;
        const QUuid zero = inspector.id("eToro");
        inspector.select({zero});
        QVERIFY(!inspector.view->showsPlaceholder());
        QCOMPARE(inspector.view->footerId()->text(), uuidText(zero).left(8).toLower());
        auto *amount = inspector.view->content()->findChild<QLabel *>(QStringLiteral("inspectorAmount"));
        QVERIFY(amount->styleSheet().contains(AppTheme::income().name()));
        QCOMPARE(inspector.view->content()->findChild<QLabel *>(QStringLiteral("inspectorAccount"))->text(),
                 L10n::mac_all_accounts());
        QVERIFY(!inspector.view->content()->findChild<QLabel *>(QStringLiteral("inspectorNotes")));
        QVERIFY(!inspector.view->goalMenuButton());
        QVERIFY(inspector.view->categorySlot());
        QCOMPARE(inspector.view->derivedKey(), uuidText(zero) + QLatin1Char('|')
                     + uuidText(inspector.fixture.store->refreshTrigger()) + QStringLiteral("|*"));
    }

    // Values worked out for A never show while B is selected.
    void fastReselectionNeverShowsStaleValues()
    {
        Inspector inspector;
        inspector.fixture.add({LedgerViewFixture::day(3, 21), "1500", "Employer", "SALARY BONUS", std::nullopt});
        inspector.fixture.add({LedgerViewFixture::day(3, 22), "1500", "Employer", "SALARY EXTRA", std::nullopt});
        const QUuid a = inspector.id("Colruyt");
        const QUuid b = inspector.fixture.ids.value(QStringLiteral("Employer"));
        inspector.select({a});
        QCOMPARE(inspector.similarText(), QString());
        inspector.settle();
        QCOMPARE(inspector.similarText(), QStringLiteral("1"));

        inspector.select({b});
        QCOMPARE(inspector.similarText(), QString());
        QCOMPARE(inspector.view->derived()->transactionId, a);
        inspector.select({a});
        inspector.select({b});
        inspector.settle();
        QCOMPARE(inspector.view->derived()->transactionId, b);
        QCOMPARE(inspector.similarText(), QStringLiteral("2"));
    }

    void sameMerchantClickSearchesForTheName()
    {
        Inspector inspector;
        inspector.select({inspector.id("colruyt")});
        inspector.settle();
        QVERIFY(inspector.view->sameMerchantButton());
        inspector.view->sameMerchantButton()->click();
        QCOMPARE(inspector.fixture.scope.searchText(), inspector.view->selectedTransaction()->merchantKey());
        QVERIFY(inspector.fixture.scope.isSearching());
    }

    void goalRelinkCountsOnce()
    {
        Inspector inspector;
        QVERIFY(inspector.fixture.store->createSavingsGoal(QStringLiteral("Holiday"), Decimal(1000), std::nullopt,
                                                           QStringLiteral("airplane"), QStringLiteral("#336699"),
                                                           std::nullopt).ok());
        QVERIFY(inspector.fixture.store->createSavingsGoal(QStringLiteral("Car"), Decimal(1000), std::nullopt,
                                                           QStringLiteral("car.fill"), QStringLiteral("#336699"),
                                                           std::nullopt).ok());
        QUuid holiday, car;
        for (const SavingsGoal &goal : inspector.fixture.store->savingsGoals(std::nullopt))
            (goal.name == QStringLiteral("Holiday") ? holiday : car) = goal.id();
        inspector.select({inspector.id("Colruyt")});
        QCOMPARE(inspector.view->goalMenuButton()->text(), L10n::no_goal());

        inspector.chooseGoal(holiday);
        QCOMPARE(inspector.saved(holiday), Decimal(50));
        QCOMPARE(inspector.view->goalMenuButton()->text(), QStringLiteral("Holiday"));
        inspector.chooseGoal(holiday);
        QCOMPARE(inspector.saved(holiday), Decimal(50));
        inspector.chooseGoal(car);
        QCOMPARE(inspector.saved(holiday), Decimal(0));
        QCOMPARE(inspector.saved(car), Decimal(50));

        auto *unlink = inspector.view->goalMenuButton()->menu()->findChild<QAction *>(QStringLiteral("inspectorUnlink"));
        QVERIFY(unlink);
        unlink->trigger();
        inspector.settle();
        QCOMPARE(inspector.saved(car), Decimal(0));
        QCOMPARE(inspector.view->goalMenuButton()->text(), L10n::no_goal());
    }

    void deleteHappensAtOnce()
    {
        Inspector inspector;
        inspector.select({inspector.id("Zeta")});
        inspector.view->deleteButton()->click();
        QCOMPARE(inspector.fixture.store->transactionCount(), 7);
        QVERIFY(inspector.fixture.selection.ids().isEmpty());
        QVERIFY(inspector.view->showsPlaceholder());
    }

    void refusedDeleteShowsTheError()
    {
        Inspector inspector;
        QVERIFY(inspector.fixture.refuse(QStringLiteral("TransactionEntity"), QStringLiteral("DELETE")));
        inspector.select({inspector.id("Zeta")});
        inspector.view->deleteTransaction();
        auto *alert = inspector.view->window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->informativeText(), inspector.fixture.store->lastError()->localizedDescription());
        QCOMPARE(inspector.fixture.store->transactionCount(), 8);
    }
};

QTEST_MAIN(TestMacInspectorView)
#include "tst_MacInspectorView.moc"
