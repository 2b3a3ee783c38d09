/*
 * Drives the transaction inspector in two set-ups: Inspector has the seeded ledger, Correcting has
 * two entities and rows of one merchant for the question about similar rows. A test changes the
 * selection, reads at once what comes straight from the row, and lets pending events run before it
 * reads derived values such as the same-merchant count or the transfer section. Edits made through
 * the view's buttons, menus and picker are checked in the store afterwards. Where a save has to
 * fail, the fixture is told to refuse it and the error alert is looked for.
 */
#include "core/Color.h"
#include "core/UuidText.h"
#include "ledger/MacInspectorView.h"
#include "ledger/MacTransferSection.h"
#include "localization/L10n.h"
#include "model/BankSource.h"
#include "model/InterEntityTransferType.h"
#include "persistence/FetchDescriptor.h"
#include "categorization/LearnedRulesService.h"
#include "categorization/SmartCategorizationService.h"
#include "sheets/MacCategoryPicker.h"
#include "stores/CustomCategoryStore.h"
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

// Qt handles test data columns by meta type, so BankSource is declared as one for addColumn and
// QFETCH in accountAndSource.
Q_DECLARE_METATYPE(BankSource)

namespace {

// The seeded ledger of 8 transactions with an inspector on it. The fixture is declared before the
// view, so the view is destroyed first, while the store, selection and scope it was built on still
// exist.
struct Inspector
{
    LedgerViewFixture fixture;
    std::unique_ptr<MacInspectorView> view;

    Inspector()
    {
        fixture.seed();
        view = std::make_unique<MacInspectorView>(*fixture.store, fixture.selection, fixture.scope);
        view->resize(340, 700);
        // Shown and not merely built, because the focus and key press in deleteAsksFirst need a
        // visible widget.
        view->show();
    }
    // Names are case sensitive, "Colruyt" and "colruyt" being two rows. An unknown name gives a
    // null id.
    QUuid id(const char *name) const { return fixture.ids.value(QString::fromUtf8(name)); }
    // Sets the selection and runs no events, so a test can look at the view before the derived
    // values arrive; settle() lets them arrive.
    void select(const MacSelection &ids) { fixture.selection.setIds(ids); }
    void settle() { QCoreApplication::processEvents(); }
    // The count on the same-merchant button, or an empty string while there is no button. That is
    // how a test sees that no count is shown yet.
    QString similarText() const
    {
        QPushButton *row = view->sameMerchantButton();
        return row ? row->findChild<QLabel *>(QStringLiteral("sameMerchantCount"))->text() : QString();
    }
    // A goal that is not found gives -1, a sum no test expects, so a missing goal cannot pass for
    // one with 0 saved.
    Decimal saved(const QUuid &id) const
    {
        for (const SavingsGoal &goal : fixture.store->savingsGoals(std::nullopt)) {
            if (goal.id() == id)
                return goal.currentAmount;
        }
        return Decimal(-1);
    }
    // Picks a goal as the user would, through the menu action whose data holds its id. An id
    // without an action triggers nothing and shows only in the sums compared later. A failing
    // QVERIFY leaves just this helper, not the test that called it.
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

// Household (the default) and Company, one account each, and rows of one merchant
// ("Delhaize") in every state the question must tell apart.
struct Correcting
{
    // One row to store. The name is also its key in ids, and two names change what is stored:
    // "money in" gets +20 where the others get -20, and "alone" gets another merchant.
    struct Row
    {
        const char *name;
        bool company;
        int month;
        const char *category;
        const char *subcategory;  // none: nullptr
        bool corrected;
    };

    LedgerViewFixture fixture;
    std::unique_ptr<MacInspectorView> view;
    QHash<QString, QUuid> ids;
    QUuid homeAccount;
    QUuid firmAccount;

    Correcting()
    {
        homeAccount = fixture.addAccount(QStringLiteral("Home"), fixture.addEntity(QStringLiteral("Household"), true));
        firmAccount = fixture.addAccount(QStringLiteral("Firm"), fixture.addEntity(QStringLiteral("Company")));
        // The rows around "shown" cover the rules for what counts as similar: the month and the
        // present category do not matter by themselves, while entity, direction, merchant and an
        // earlier correction do.
        const QList<Row> rows = {
            {"shown", false, 3, "transport", nullptr, false},
            {"same entity", false, 3, "transport", nullptr, false},
            {"other month", false, 1, "shopping", nullptr, false},
            {"groceries", false, 3, "groceries", nullptr, false},
            {"groceries, supermarket", false, 2, "groceries", "supermarket", false},
            {"corrected before", false, 3, "transport", nullptr, true},
            {"other entity", true, 3, "transport", nullptr, false},
            {"alone", false, 3, "transport", nullptr, false},
            {"money in", false, 3, "transport", nullptr, false},
        };
        for (const Row &row : rows) {
            const QString name = QString::fromUtf8(row.name);
            auto stored = fixture.addRow(LedgerViewFixture::day(row.month, 4), Decimal(name == u"money in" ? 20 : -20), name,
                                         row.company ? firmAccount : homeAccount, QString::fromUtf8(row.category));
            stored->setCounterparty(name == u"alone" ? QStringLiteral("Bakery Alone") : QStringLiteral("Delhaize"));
            if (row.subcategory)
                stored->setSubcategoryRawValue(QString::fromUtf8(row.subcategory));
            stored->setUserCorrected(row.corrected);
            // Counterparty, subcategory and the corrected flag are set after addRow(), so they
            // need a save of their own.
            QVERIFY(fixture.context().save().ok());
            ids.insert(name, stored->id());
        }
        // Done before the view is built, so that its first read already finds the rows as they
        // were saved.
        fixture.store->invalidateCaches();
        view = std::make_unique<MacInspectorView>(*fixture.store, fixture.selection, fixture.scope);
        view->resize(340, 700);
        view->show();
    }

    // Fetches the entity through the fixture's context and not through the view, so a test checks
    // the stored row and not what is on screen. If no row matches, the result is a null pointer.
    std::shared_ptr<TransactionEntity> stored(const QString &name)
    {
        FetchDescriptor<TransactionEntity> descriptor(TransactionEntity::Field::id == ids.value(name));
        return fixture.context().fetch(descriptor).value().value(0);
    }
    // Gives "groceries/supermarket", and keeps the slash when there is no subcategory:
    // "transport/". A missing category is an empty string before the slash.
    QString categoryOf(const QString &name)
    {
        const auto row = stored(name);
        return row->categoryRawValue().value_or(QString()) + QLatin1Char('/')
               + row->subcategoryRawValue().value_or(QString());
    }
    // Goes the user's way: selects the row, lets events run so the view can settle on it, then
    // clicks the category field.
    MacCategoryPicker *openPicker(const QString &name)
    {
        fixture.selection.setIds({ids.value(name)});
        QCoreApplication::processEvents();
        view->categoryButton()->click();
        return view->categoryPicker();
    }
};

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
        // Only a single stored transaction fills the inspector. Two selected rows leave the
        // placeholder up, just as an id the store does not know.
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
        // The first part of the key follows the selection alone: one id is named even if it is not
        // stored, while none or two give "-". derived() needs the row itself, so for "not stored"
        // the key has an id and derived() is still empty.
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
        // No settle() comes before these checks: amount, account and source are taken from the
        // selected row and must not wait for the derived values.
        QVERIFY(!inspector.view->showsPlaceholder());
        // Where the row came from; no internal id.
        QCOMPARE(inspector.view->footerSource()->text(), L10n::format(u"mac_inspector_source", {displayName(BankSource::unknown)}));
        QVERIFY(!inspector.view->footerSource()->text().contains(uuidText(zero).left(8), Qt::CaseInsensitive));
        auto *amount = inspector.view->content()->findChild<QLabel *>(QStringLiteral("inspectorAmount"));
        QVERIFY(amount->styleSheet().contains(AppTheme::income().name()));
        QCOMPARE(inspector.view->content()->findChild<QLabel *>(QStringLiteral("inspectorAccount"))->text(),
                 L10n::string(u"mac_inspector_no_account"));
        // Parts with nothing to show are left out, not shown empty. This row gets no notes label
        // and no goal menu, but it does get a category slot.
        QVERIFY(!inspector.view->content()->findChild<QLabel *>(QStringLiteral("inspectorNotes")));
        QVERIFY(!inspector.view->goalMenuButton());
        QVERIFY(inspector.view->categorySlot());
        // The key joins the row's id, the store's refresh trigger and a last part, here "*". A new
        // trigger therefore makes a new key even while the same row stays selected.
        QCOMPARE(inspector.view->derivedKey(), uuidText(zero) + QLatin1Char('|')
                     + uuidText(inspector.fixture.store->refreshTrigger()) + QStringLiteral("|*"));
    }

    void showsTheAmountInItsCurrency()
    {
        Inspector inspector;
        const QUuid dollars = inspector.fixture.add({LedgerViewFixture::day(3, 8), "-25.00", "Amazon US",
                                                     "AMAZON.COM", QStringLiteral("shopping"), "USD"});
        inspector.select({dollars});
        // Polls with the event loop running and fails only when Qt Test's time limit has passed.
        QTRY_VERIFY(!inspector.view->showsPlaceholder());
        auto *amount = inspector.view->content()->findChild<QLabel *>(QStringLiteral("inspectorAmount"));
        QCOMPARE(amount->text(), QStringLiteral("US$\u00a0-25,00"));
        QVERIFY(!amount->text().contains(u'€'));
    }

    // A row names its own account, archived or not, and never "All Accounts"; the source
    // is the reader's bank, else the bank of the row's account, "Unknown" only when neither knows.
    void accountAndSource_data()
    {
        QTest::addColumn<QString>("account");  // "", "active", "archived"
        QTest::addColumn<BankSource>("rowBank");
        QTest::addColumn<QString>("accountText");
        QTest::addColumn<BankSource>("shownBank");
        QTest::newRow("no account, reader unknown") << "" << BankSource::unknown << L10n::string(u"mac_inspector_no_account")
                                                    << BankSource::unknown;
        QTest::newRow("no account, CODA of Belfius") << "" << BankSource::belfius << L10n::string(u"mac_inspector_no_account")
                                                     << BankSource::belfius;
        // The fixture's account is with KBC, so that bank is shown when the row's own is unknown.
        // With ING on the row, the account's bank is passed over.
        QTest::newRow("active account, reader unknown") << "active" << BankSource::unknown << "Zicht"
                                                        << BankSource::kbc;
        QTest::newRow("active account, reader's bank first") << "active" << BankSource::ing << "Zicht"
                                                             << BankSource::ing;
        QTest::newRow("archived account") << "archived" << BankSource::unknown << "Zicht" << BankSource::kbc;
        QTest::newRow("entered by hand") << "" << BankSource::manual << L10n::string(u"mac_inspector_no_account")
                                         << BankSource::manual;
    }
    void accountAndSource()
    {
        QFETCH(QString, account);
        QFETCH(BankSource, rowBank);
        QFETCH(QString, accountText);
        QFETCH(BankSource, shownBank);
        Inspector inspector;
        std::optional<QUuid> accountId;
        if (!account.isEmpty()) {
            accountId = inspector.fixture.addAccount(QStringLiteral("Zicht"), std::nullopt);
            // The flag is set on the account record and written back with upsert. The row added
            // afterwards must still find the account's name and bank.
            if (account == u"archived") {
                BankAccount stored = inspector.fixture.store->bankAccountStore().account(accountId);
                stored.setArchived(true);
                QVERIFY(inspector.fixture.store->bankAccountStore().upsert(stored).ok());
            }
        }
        auto row = inspector.fixture.addRow(LedgerViewFixture::day(3, 9), Decimal(-7), QStringLiteral("Bakkerij"),
                                            accountId);
        // The bank is set on the entity after it was added, hence the separate save; the caches
        // are dropped so that the store reads the row with its bank.
        row->setBankSource(rowBank);
        QVERIFY(inspector.fixture.context().save().ok());
        inspector.fixture.store->invalidateCaches();
        inspector.select({row->id()});
        inspector.settle();
        QVERIFY(!inspector.view->showsPlaceholder());
        const QString shownAccount =
            inspector.view->content()->findChild<QLabel *>(QStringLiteral("inspectorAccount"))->text();
        QCOMPARE(shownAccount, accountText);
        QVERIFY(shownAccount != L10n::mac_all_accounts());
        QCOMPARE(inspector.view->footerSource()->text(), L10n::format(u"mac_inspector_source", {displayName(shownBank)}));
        QVERIFY(!inspector.view->footerSource()->text().contains(uuidText(row->id()).left(8), Qt::CaseInsensitive));
    }

    // Values worked out for A never show while B is selected.
    void fastReselectionNeverShowsStaleValues()
    {
        Inspector inspector;
        // With these two, the Employer row has 2 others of its merchant where Colruyt has 1. The
        // counts have to differ, or a value carried over from the wrong row would go unnoticed.
        inspector.fixture.add({LedgerViewFixture::day(3, 21), "1500", "Employer", "SALARY BONUS", std::nullopt});
        inspector.fixture.add({LedgerViewFixture::day(3, 22), "1500", "Employer", "SALARY EXTRA", std::nullopt});
        const QUuid a = inspector.id("Colruyt");
        const QUuid b = inspector.fixture.ids.value(QStringLiteral("Employer"));
        inspector.select({a});
        // Until events have run there is no count at all, not a provisional one.
        QCOMPARE(inspector.similarText(), QString());
        inspector.settle();
        QCOMPARE(inspector.similarText(), QStringLiteral("1"));

        inspector.select({b});
        QCOMPARE(inspector.similarText(), QString());
        // derived() still holds the values of A at this point. They may linger there, marked with
        // A's id, as long as the view does not show them for B.
        QCOMPARE(inspector.view->derived()->transactionId, a);
        // B, A and B again are selected with no events in between, so anything scheduled for the
        // earlier selections must not win over the last one.
        inspector.select({a});
        inspector.select({b});
        inspector.settle();
        QCOMPARE(inspector.view->derived()->transactionId, b);
        QCOMPARE(inspector.similarText(), QStringLiteral("2"));
    }

    // The button searches for the merchant key of the selected row, and setting that text is
    // enough to put the scope into its searching state.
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
        // The goals are told apart by name, so their order in the list does not matter. The
        // conditional yields the variable itself, which is why it can stand on the left of the
        // assignment.
        for (const SavingsGoal &goal : inspector.fixture.store->savingsGoals(std::nullopt))
            (goal.name == QStringLiteral("Holiday") ? holiday : car) = goal.id();
        inspector.select({inspector.id("Colruyt")});
        QCOMPARE(inspector.view->goalMenuButton()->text(), L10n::no_goal());

        inspector.chooseGoal(holiday);
        QCOMPARE(inspector.saved(holiday), Decimal(50));
        QCOMPARE(inspector.view->goalMenuButton()->text(), QStringLiteral("Holiday"));
        // Choosing the goal that is already linked must add nothing: the sum stays 50 instead of
        // growing to 100.
        inspector.chooseGoal(holiday);
        QCOMPARE(inspector.saved(holiday), Decimal(50));
        // Moving the link takes the 50 off the old goal and adds it to the new one, so it is never
        // counted in both.
        inspector.chooseGoal(car);
        QCOMPARE(inspector.saved(holiday), Decimal(0));
        QCOMPARE(inspector.saved(car), Decimal(50));

        // The button and its menu are asked for again, because the choice just made may have
        // rebuilt them.
        auto *unlink = inspector.view->goalMenuButton()->menu()->findChild<QAction *>(QStringLiteral("inspectorUnlink"));
        QVERIFY(unlink);
        unlink->trigger();
        inspector.settle();
        QCOMPARE(inspector.saved(car), Decimal(0));
        QCOMPARE(inspector.view->goalMenuButton()->text(), L10n::no_goal());
    }

    // The button asks as the Delete key does for a selection; Delete is the default
    // button only when the button was reached by keyboard.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("by keyboard") << true;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, byKeyboard);
        Inspector inspector;
        inspector.select({inspector.id("Zeta")});
        QPushButton *button = inspector.view->deleteButton();
        // How the button was pressed decides the default button, so both ways are played out:
        // after the Space key the Enter key would confirm, after a mouse click it would cancel.
        if (byKeyboard) {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        auto *box = inspector.view->window()->findChild<QMessageBox *>(QStringLiteral("deleteQuestion"));
        QVERIFY(box);
        QCOMPARE(box->text(), L10n::mac_delete_transactions_title(1));
        QCOMPARE(box->informativeText(), L10n::mac_delete_transactions_message());
        // Asking deletes nothing yet: all 8 seeded rows are still there, and cancelling keeps both
        // the rows and the selection.
        QCOMPARE(inspector.fixture.store->transactionCount(), 8);
        auto *action = box->findChild<QPushButton *>(QStringLiteral("questionAction"));
        auto *cancel = box->findChild<QPushButton *>(QStringLiteral("questionCancel"));
        QCOMPARE(box->defaultButton(), byKeyboard ? action : cancel);
        cancel->click();
        QCOMPARE(inspector.fixture.store->transactionCount(), 8);
        QCOMPARE(inspector.fixture.selection.ids(), MacSelection{inspector.id("Zeta")});

        // askDelete() returns the question it opens, so its action button can be clicked directly.
        // The count goes from 8 to 7 and the id must leave the selection too, or the inspector
        // would refer to a row that is gone.
        inspector.view->askDelete(false)->findChild<QPushButton *>(QStringLiteral("questionAction"))->click();
        QCOMPARE(inspector.fixture.store->transactionCount(), 7);
        QVERIFY(inspector.fixture.selection.ids().isEmpty());
        QVERIFY(inspector.view->showsPlaceholder());
    }

    void categoryButtonShowsTheCategory_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("raw");  // whose colour; empty: none
        QTest::newRow("built-in") << u"Colruyt"_qs << L10n::categoryName(u"groceries") << u"groceries"_qs;
        QTest::newRow("no category") << u"eToro"_qs << u"\u2014"_qs << QString();
        // A category that cannot be shown under its own name, here and in the next row, falls back
        // to Other with the colour of Other. A row without a category gets a dash and no icon
        // instead.
        QTest::newRow("deleted custom") << u"Zeta"_qs << L10n::categoryName(u"other") << u"other"_qs;
        QTest::newRow("community") << u"Alpha"_qs << L10n::categoryName(u"other") << u"other"_qs;
    }
    void categoryButtonShowsTheCategory()
    {
        QFETCH(QString, row);
        QFETCH(QString, name);
        QFETCH(QString, raw);
        Inspector inspector;
        inspector.select({inspector.fixture.ids.value(row)});
        QPushButton *button = inspector.view->categoryButton();
        QVERIFY(button);
        auto *label = button->findChild<QLabel *>(QStringLiteral("inspectorCategoryName"));
        QCOMPARE(label->text(), name);
        QCOMPARE(button->findChild<QLabel *>(QStringLiteral("inspectorCategoryIcon")) != nullptr, !raw.isEmpty());
        if (!raw.isEmpty()) {
            // The category's own colour, darkened only as far as the button needs to read it.
            const QColor colour = AnyCategory::fromRawValue(raw, {})->color();
            // Taken from the button's real palette, so the readable colour is worked out against
            // the same background whichever theme is in force.
            const QColor background = button->palette().color(QPalette::Button);
            QVERIFY(label->styleSheet().contains(readableOn(colour, background).name()));
            QVERIFY2(contrastRatio(readableOn(colour, background), background) >= 4.5, qPrintable(raw));
        }
    }

    void customCategoryShowsItsName()
    {
        Inspector inspector;
        CustomCategoryStore &customs = inspector.fixture.store->customCategoryStore();
        QVERIFY(customs.create(u"Hobby"_qs, u"tag.fill"_qs, u"#4078D9"_qs, std::nullopt).ok());
        const QUuid id = inspector.id("Zeta");
        // Zeta shows Other in the test before this one. Once it is given a custom category that
        // exists, the button must find that category's name.
        QVERIFY(inspector.fixture.store->updateCategory(id, AnyCategory::custom(customs.categories().first()),
                                                        std::nullopt).ok());
        inspector.select({id});
        QCOMPARE(inspector.view->categoryButton()->findChild<QLabel *>(u"inspectorCategoryName"_qs)->text(), u"Hobby"_qs);
    }

    // The question about the others of the merchant: only after the picker has closed,
    // only the corrected row's entity and the direction of its money, never rows
    // corrected before, and not the rows already in the picked category and subcategory;
    // the others take both.
    void applyToSimilar_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("offered");
        // Four rows qualify when "shown" goes to restaurants. The others drop out for one reason
        // each: "corrected before", "other entity", "alone" for its merchant and "money in" for
        // its direction.
        const QStringList toRestaurants{u"same entity"_qs, u"other month"_qs, u"groceries"_qs,
                                        u"groceries, supermarket"_qs};
        QTest::newRow("confirm") << u"restaurants"_qs << true << toRestaurants;
        QTest::newRow("skip") << u"restaurants"_qs << false << toRestaurants;
        // Here "groceries, supermarket" already has both picked values and drops out, which leaves
        // 3. Plain "groceries" stays in, since its subcategory still differs.
        QTest::newRow("with subcategory") << u"groceries/supermarket"_qs << true
                                          << QStringList{u"same entity"_qs, u"other month"_qs, u"groceries"_qs};
    }
    void applyToSimilar()
    {
        QFETCH(QString, pick);
        QFETCH(bool, confirm);
        QFETCH(QStringList, offered);
        Correcting c;
        const QStringList others{u"same entity"_qs, u"other month"_qs,  u"groceries"_qs,    u"groceries, supermarket"_qs,
                                 u"corrected before"_qs, u"other entity"_qs, u"alone"_qs, u"money in"_qs};
        // Taken before the pick, so that rows which must not change are compared with their own
        // earlier values.
        QHash<QString, QString> before;
        for (const QString &name : others)
            before.insert(name, c.categoryOf(name));
        MacCategoryPicker *picker = c.openPicker(u"shown"_qs);
        QVERIFY(picker && picker->isVisible());
        QCOMPARE(c.view->pickingCategoryFor(), std::optional(c.ids.value(u"shown"_qs)));
        const QString merchant = c.view->selectedTransaction()->merchantKey();

        // What holds during the signal can be seen only from a slot. The lambda records it and the
        // test checks it after pick() returns, because a QVERIFY in the lambda would leave the
        // lambda and not the test.
        bool staged = false;
        connect(picker, &MacCategoryPicker::picked, this, [&] {
            // Saved and staged, but nothing asked over the open picker.
            staged = c.view->stagedBulk().has_value() && !c.view->applySimilarQuestion() && picker->isVisible();
        });
        QVERIFY(picker->pick(pick));
        QVERIFY(staged);
        // The picker may be gone by now or merely hidden; both count as closed.
        QVERIFY(!c.view->categoryPicker() || !c.view->categoryPicker()->isVisible());
        QVERIFY(!c.view->pickingCategoryFor());
        // With the picker closed, nothing is staged any more: the rows are now the pending ones
        // behind the question, compared by id further on.
        QVERIFY(!c.view->stagedBulk());

        QMessageBox *question = c.view->applySimilarQuestion();
        QVERIFY(question);
        QCOMPARE(question->windowModality(), Qt::WindowModal);
        QCOMPARE(question->informativeText(), L10n::mac_apply_similar_body(offered.size(), merchant));
        // The ids are compared as well as the number in the text, since four wrong rows would give
        // the same number as four right ones.
        QSet<QUuid> offeredIds;
        for (const QString &name : offered)
            offeredIds.insert(c.ids.value(name));
        QCOMPARE(c.view->pendingBulk()->ids, offeredIds);

        // Brought into the form categoryOf() returns: "restaurants" becomes "restaurants/". The
        // picked row itself is saved before the question is answered, so it has the new category
        // whether the user confirms or skips.
        const QString picked = pick.contains(u'/') ? pick : pick + u'/';
        QCOMPARE(c.categoryOf(u"shown"_qs), picked);
        QVERIFY(c.stored(u"shown"_qs)->userCorrected());

        question->findChild<QPushButton *>(confirm ? u"questionAction"_qs : u"questionCancel"_qs)->click();
        QCoreApplication::processEvents();
        QVERIFY(!c.view->pendingBulk());
        for (const QString &name : others) {
            // Skipping leaves every other row as it was. Confirming changes the offered rows only,
            // and marks them as corrected too, so that a later question passes them over.
            const bool changed = confirm && offered.contains(name);
            QCOMPARE(c.categoryOf(name), changed ? picked : before.value(name));
            if (changed)
                QVERIFY(c.stored(name)->userCorrected());
        }
        QCOMPARE(c.categoryOf(u"shown"_qs), picked);
        // The rule learned keeps the subcategory picked, for money out.
        const QList<LearnedRule> rules = c.fixture.store->categorizationService().learnedRulesService().getAllRules();
        // The correction teaches one rule, and applying it to the others adds none. For
        // "groceries/supermarket" the part after the slash is "supermarket"; for "restaurants" it
        // is empty, which matches a rule without a subcategory.
        QCOMPARE(rules.size(), 1);
        QCOMPARE(rules.first().subcategory ? rawValue(*rules.first().subcategory) : QString(), pick.section(u'/', 1));
        QCOMPARE(rules.first().direction, std::optional(MoneyDirection::out));
    }

    void cancelOrNothingSimilarAsksNothing_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("pick");  // empty: cancel
        QTest::addColumn<QString>("after");
        QTest::newRow("cancel") << u"shown"_qs << QString() << u"transport/"_qs;
        // Escape is pressed for real, while the row before this one calls reject(). Neither way
        // out may save anything or mark the row as corrected.
        QTest::newRow("escape") << u"shown"_qs << u"escape"_qs << u"transport/"_qs;
        QTest::newRow("nothing similar") << u"alone"_qs << u"restaurants"_qs << u"restaurants/"_qs;
        // Company has just this one row, so there are no others to offer. Picking the category it
        // already has still counts as a correction, which the last check of the test expects.
        QTest::newRow("all already in it") << u"other entity"_qs << u"transport"_qs << u"transport/"_qs;
    }
    void cancelOrNothingSimilarAsksNothing()
    {
        QFETCH(QString, row);
        QFETCH(QString, pick);
        QFETCH(QString, after);
        Correcting c;
        MacCategoryPicker *picker = c.openPicker(row);
        QVERIFY(picker);
        if (pick.isEmpty())
            picker->reject();
        else if (pick == u"escape")
            QTest::keyClick(picker, Qt::Key_Escape);
        else
            QVERIFY(picker->pick(pick));
        QCoreApplication::processEvents();
        QVERIFY(!c.view->applySimilarQuestion());
        QVERIFY(!c.view->pendingBulk());
        QVERIFY(!c.view->pickingCategoryFor());
        QCOMPARE(c.categoryOf(row), after);
        QCOMPARE(c.stored(row)->userCorrected(), !pick.isEmpty() && pick != u"escape");
    }

    void refusedCorrectionShowsTheErrorAndAsksNothing()
    {
        Correcting c;
        MacCategoryPicker *picker = c.openPicker(u"shown"_qs);
        // Updates are refused once the picker is open, so it is the save of the correction that
        // fails. pick() still returns true, so its result says nothing about the save; the alert
        // and the unchanged row do.
        QVERIFY(c.fixture.refuse(u"TransactionEntity"_qs, u"UPDATE"_qs));
        QVERIFY(picker->pick(u"restaurants"_qs));
        QCoreApplication::processEvents();
        QVERIFY(!c.view->applySimilarQuestion());
        QVERIFY(!c.view->pendingBulk());
        auto *alert = c.view->window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->informativeText(), c.fixture.store->lastError()->localizedDescription());
        QCOMPARE(c.categoryOf(u"shown"_qs), u"transport/"_qs);
    }

    // The transfer section in the inspector: shown from the derived values of the
    // selected row only, and confirmed at once when a type is chosen.
    void hostsTheTransferSection()
    {
        Correcting c;
        // Money out of Household and the same amount into Company on the same day: 300 each way is
        // what lets the second row be suggested as the counterpart of the first.
        const auto out = c.fixture.addRow(LedgerViewFixture::day(3, 20), Decimal(-300), u"to company"_qs, c.homeAccount,
                                          u"transfers"_qs);
        const auto in = c.fixture.addRow(LedgerViewFixture::day(3, 20), Decimal(300), u"from household"_qs,
                                         c.firmAccount, u"transfers"_qs);
        c.fixture.store->invalidateCaches();
        c.fixture.selection.setIds({out->id()});
        // The section depends on derived values, so it is absent until events have run, even for a
        // row that will have one.
        QVERIFY(!c.view->transferSection());
        QCoreApplication::processEvents();
        MacTransferSection *section = c.view->transferSection();
        QVERIFY(section);
        QVERIFY(section->isShowingSection());
        QCOMPARE(section->derived()->suggestion->counterpart.id(), in->id());

        // Another row: the previous suggestion is never shown for it.
        c.fixture.selection.setIds({c.ids.value(u"alone"_qs)});
        QVERIFY(!c.view->transferSection());
        // Still no section once the values for this row are in, so its absence before was not just
        // a matter of waiting.
        QCoreApplication::processEvents();
        QVERIFY(!c.view->transferSection());

        c.fixture.selection.setIds({out->id()});
        QCoreApplication::processEvents();
        // The actions carry the raw value of their type. No events run after the trigger, so the
        // confirmed type must be found at once in the derived values of both the view and the
        // section.
        for (QAction *action : c.view->transferSection()->typeMenuButton()->menu()->actions()) {
            if (action->data().toString() == rawValue(InterEntityTransferType::salary))
                action->trigger();
        }
        QVERIFY(c.view->transferSection());
        QCOMPARE(c.view->derived()->transfer.confirmedTransferType, std::optional(InterEntityTransferType::salary));
        QCOMPARE(c.view->transferSection()->derived()->confirmedTransferType,
                 std::optional(InterEntityTransferType::salary));
    }

    // Calls deleteTransaction() directly, past the question, so that only the refusal is tested:
    // the alert shows the store's error and the count stays at 8.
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

    // The picker opens next to the category field it was asked from, not over the middle
    // of the window.
    void pickerOpensBesideTheField()
    {
        Correcting c;
        // On the right of the (800 wide) offscreen screen, as the inspector stands in a window.
        c.view->move(460, 0);
        // At x = 460 and 340 wide, the view ends at 800, the edge of the screen, which leaves the
        // picker no room on its right. Events run so that the move has taken effect before the
        // field's position is used.
        QCoreApplication::processEvents();
        MacCategoryPicker *picker = c.openPicker(u"shown"_qs);
        QVERIFY(picker && picker->isVisible());
        QPushButton *field = c.view->categoryButton();
        // Both rectangles are in screen coordinates, or comparing them would mean nothing: the
        // button's corner is mapped to the screen, and the frame geometry of a window is given
        // there already.
        const QRect button(field->mapToGlobal(QPoint(0, 0)), field->size());
        const QRect sheet = picker->frameGeometry();
        QVERIFY2(!sheet.intersects(button), qPrintable(QStringLiteral("%1,%2").arg(sheet.x()).arg(sheet.y())));
        // The picker may stand on either side, so the smaller distance counts. With the sheet
        // ending at 450 and the button starting at 460 the gap is 10, within the 16 allowed.
        const int gap = std::min(std::abs(button.left() - sheet.right()), std::abs(sheet.left() - button.right()));
        QVERIFY2(gap <= 16, qPrintable(QString::number(gap)));
        // Being close sideways is not enough: the two must also overlap in height, or the picker
        // could stand far above or below the field and still pass.
        QVERIFY(sheet.top() <= button.bottom() && sheet.bottom() >= button.top());
        picker->reject();
    }
};

QTEST_MAIN(TestMacInspectorView)
#include "tst_MacInspectorView.moc"
