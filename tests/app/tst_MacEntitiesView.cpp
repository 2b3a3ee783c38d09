/*
 * Drives the entities section, the entity wizard and the onboarding sheet against the stores of a
 * SheetFixture. init() gives each test a new fixture and scope, and cleanup() takes them down
 * again, so nothing stored carries over. A test fills the stores through addEntity() and the
 * fixture, acts on a widget through its public methods, and then reads the outcome back from the
 * stores or the scope. Where an open section has to catch up with a store change, the check is
 * retried with a QTRY macro instead of being made once.
 */
#include "core/Clock.h"
#include "localization/L10n.h"
#include "model/FinancialEntity.h"
#include "model/LearnedCategoryRule.h"
#include "model/TransactionCategory.h"
#include "scope/MacScope.h"
#include "sections/entities/MacEntitiesView.h"
#include "sections/entities/MacEntityWizard.h"
#include "sheets/MacEntityOnboardingSheet.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include "SheetTesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using Action = MacEntitiesView::Action;

class TestMacEntitiesView : public QObject
{
    Q_OBJECT

    std::unique_ptr<SheetFixture> m_fixture;
    // Built on the fixture's settings, so it is declared after the fixture: members are destroyed
    // in reverse order and the scope goes first.
    std::unique_ptr<MacScope> m_scope;

    TransactionStore &store() { return m_fixture->store(); }
    FinancialEntityStore &entities() { return store().financialEntityStore(); }
    // A refused create leaves just a warning in the log, and the unsaved entity is still returned.
    // A later check that cannot find the entity may therefore have its cause here.
    std::shared_ptr<FinancialEntity> addEntity(const QString &name, EntityKind kind = EntityKind::personal,
                                               const QString &currency = QStringLiteral("EUR"))
    {
        auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), name, kind, QStringLiteral("BE"), currency,
                                                        std::nullopt, QStringLiteral("blue"), 0);
        if (!entities().create(entity).ok())
            qWarning("fixture entity not saved");
        store().bankAccountsDidChange();
        return entity;
    }
    // Looks the account up in the store again on each call and returns a copy, so a result taken
    // before a move does not show the move. An unknown id gives nullopt; the tests dereference the
    // result directly, so they pass ids of accounts they have added.
    std::optional<BankAccount> stored(const QUuid &id)
    {
        for (const BankAccount &account : store().bankAccountStore().allAccounts())
            if (account.id() == id)
                return account;
        return std::nullopt;
    }
    // The section is shown because isVisible() is false for every child of a hidden window. It
    // holds on to the store and the scope, and the caller's local pointer destroys it at the end
    // of the test, before cleanup() removes both.
    std::unique_ptr<MacEntitiesView> view()
    {
        auto made = std::make_unique<MacEntitiesView>(store(), *m_scope);
        made->resize(900, 700);
        made->show();
        return made;
    }

private Q_SLOTS:
    void init()
    {
        // Fixes the default locale before any widget exists, so that formatting does not depend on
        // the machine running the tests.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        m_fixture = std::make_unique<SheetFixture>();
        // A failed check returns from init() at once and Qt Test then skips the test function, so
        // no test runs with a null scope.
        QVERIFY(m_fixture->isValid());
        m_scope = std::make_unique<MacScope>(QDateTime::currentDateTime(), m_fixture->settings(), QStringList());
    }
    void cleanup()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(top))
                delete top;
        // Reverse order of init(): the scope was given the fixture's settings and must be gone
        // before they are.
        m_scope.reset();
        m_fixture.reset();
        Clock::reset();
    }

    void noEntityShowsTheEmptyState()
    {
        auto section = view();
        QVERIFY(section->isShowingEmptyState());
        QVERIFY(section->addButton()->isVisible());
    }

    void archivedEntityIsNeverAMoveTarget()
    {
        const auto home = addEntity(QStringLiteral("Home"));
        const auto shop = addEntity(QStringLiteral("Shop"), EntityKind::company);
        const auto old = addEntity(QStringLiteral("Old"), EntityKind::company);
        QVERIFY(entities().archive(old).ok());
        auto section = view();
        // Of the three entities, Home is the source and Old is archived, which leaves Shop.
        // Starting from the archived Old, both Home and Shop qualify, hence 2 on the next line.
        QCOMPARE(section->moveTargets(home->id()), QList<std::shared_ptr<FinancialEntity>>{shop});
        QCOMPARE(section->moveTargets(old->id()).size(), 2);
        QCOMPARE(section->actions(old), (QList<Action>{Action::edit, Action::makeDefault, Action::unarchive}));
        QVERIFY(section->card(old->id())->findChild<QLabel *>(QStringLiteral("entityArchivedBadge")));
    }

    void countsLineHasFourPartsWithoutGlobalRules()
    {
        const auto home = addEntity(QStringLiteral("Home"));
        m_fixture->addAccount(QStringLiteral("Zicht"), 5, home->id());
        auto section = view();
        QCOMPARE(section->countsLine(home->id()).split(QStringLiteral(" · ")).size(), 4);
        QCOMPARE(section->counts(home->id()).accounts, 1);
        // An entity with content is archived, never deleted.
        QCOMPARE(section->actions(home).last(), Action::archive);

        // The rule is not tied to Home in any way, yet Home's line must gain a part for it: four
        // parts before, five after.
        auto rule = std::make_shared<LearnedCategoryRule>(QStringLiteral("bakker"), TransactionCategory::groceries,
                                                          std::nullopt, QDateTime::currentDateTime());
        store().modelContext().insert(rule);
        QVERIFY(store().modelContext().save().ok());
        // The rule went straight into the model context, past the stores, so their caches have to
        // be dropped by hand before the section can see it.
        store().invalidateCaches();
        QTRY_COMPARE(section->countsLine(home->id()).split(QStringLiteral(" · ")).size(), 5);
    }

    void emptyEntityOffersDelete()
    {
        const auto home = addEntity(QStringLiteral("Home"));
        const auto spare = addEntity(QStringLiteral("Spare"));
        // Home has to be the default so that the two lists below differ: the default entity is not
        // offered makeDefault, while Spare is.
        QVERIFY(entities().setDefaultEntityId(home->id()));
        auto section = view();
        QCOMPARE(section->actions(home), (QList<Action>{Action::edit, Action::delete_}));
        QCOMPARE(section->actions(spare), (QList<Action>{Action::edit, Action::makeDefault, Action::delete_}));
        // The scope points at the entity about to be deleted, so the deletion must also move it,
        // here to the default entity Home.
        m_scope->setEntityId(spare->id());
        // The deletion has to be complete when run() returns, since the next line reads the store
        // without retrying.
        section->run(spare, Action::delete_);
        QVERIFY(!entities().entity(spare->id()));
        QCOMPARE(m_scope->entityId(), std::optional<QUuid>(home->id()));
    }

    void moveAccount()
    {
        const auto home = addEntity(QStringLiteral("Home"));
        const auto shop = addEntity(QStringLiteral("Shop"), EntityKind::company);
        const QUuid account = m_fixture->addAccount(QStringLiteral("Zicht"), 5, home->id());
        auto section = view();
        m_scope->setEntityId(home->id());
        // Selects the very account that is about to leave Home. Once it belongs to Shop, a scope
        // of Home plus this account would match nothing, so the move must clear the account.
        m_scope->setAccountId(account);
        section->moveAccount(account, shop->id());
        QCOMPARE(stored(account)->entityId(), std::optional<QUuid>(shop->id()));
        QVERIFY(!m_scope->accountId());
        // The store is changed at once but the section recounts later, so this waits for Shop to
        // reach 1. Home's count is then expected to be up to date as well and is compared
        // directly.
        QTRY_COMPARE(section->counts(shop->id()).accounts, 1);
        QCOMPARE(section->counts(home->id()).accounts, 0);
    }

    void failedWritesAreShown()
    {
        const auto home = addEntity(QStringLiteral("Home"));
        const auto shop = addEntity(QStringLiteral("Shop"), EntityKind::company);
        const QUuid account = m_fixture->addAccount(QStringLiteral("Zicht"), 5, home->id());
        auto section = view();
        // Refusing starts after the account has been set up and covers updates of this one table,
        // so the move is the write that fails. The account must stay with Home and the user must
        // get an alert.
        QVERIFY(m_fixture->refuse(QStringLiteral("BankAccountEntity"), QStringLiteral("UPDATE")));
        section->moveAccount(account, shop->id());
        QCOMPARE(stored(account)->entityId(), std::optional<QUuid>(home->id()));
        QTRY_VERIFY(section->window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert")));
    }

    void wizardDefaultsAndCodes()
    {
        m_fixture->addAccount(QStringLiteral("Zicht"), 5);
        MacEntityWizard wizard(store(), nullptr);
        QCOMPARE(wizard.size(), QSize(MacEntityWizard::sheetWidth, MacEntityWizard::sheetHeight));
        QCOMPARE(wizard.kind(), EntityKind::personal);
        QCOMPARE(wizard.countryField()->text(), QStringLiteral("BE"));
        QCOMPARE(wizard.currencyField()->text(), QStringLiteral("EUR"));
        QCOMPARE(wizard.fiscalMonthPicker()->currentData().toInt(), 1);
        QCOMPARE(wizard.colourPicker()->currentData().toString(), QStringLiteral("blue"));
        QCOMPARE(wizard.iconName(), QStringLiteral("person.fill"));
        QVERIFY(!wizard.saveButton()->isEnabled());
        // Spaces and tabs do not count as a name, so the button stays disabled until some other
        // character is typed.
        wizard.nameField()->setText(QStringLiteral(" \t "));
        QVERIFY(!wizard.saveButton()->isEnabled());
        wizard.nameField()->setText(QStringLiteral("  Shop "));
        QVERIFY(wizard.saveButton()->isEnabled());
        // The currency is judged without its surrounding blanks: "eur " passes as three letters,
        // while the four of "EURO" do not. Case does not matter here, because saving turns "usd"
        // into "USD" and "nl" into "NL".
        wizard.currencyField()->setText(QStringLiteral("eur "));
        QVERIFY(wizard.saveButton()->isEnabled());
        wizard.currencyField()->setText(QStringLiteral("EURO"));
        QVERIFY(!wizard.saveButton()->isEnabled());
        wizard.currencyField()->setText(QStringLiteral("usd"));
        wizard.countryField()->setText(QStringLiteral("nl"));
        // Unlike the name, which is saved as "Shop" from "  Shop ", the legal form is stored
        // exactly as typed. Three blanks come back as three blanks, not as nullopt.
        wizard.legalFormField()->setText(QStringLiteral("   "));
        wizard.kindPicker()->setCurrentIndex(wizard.kindPicker()->findData(QStringLiteral("company")));
        QCOMPARE(wizard.iconName(), QStringLiteral("person.fill"));  // a chosen icon stays
        QVERIFY(wizard.save());
        const auto saved = entities().allEntities();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first()->displayName(), QStringLiteral("Shop"));
        QCOMPARE(saved.first()->defaultCurrencyCode(), QStringLiteral("USD"));
        QCOMPARE(saved.first()->countryCode(), QStringLiteral("NL"));
        QCOMPARE(saved.first()->legalForm(), std::optional<QString>(QStringLiteral("   ")));
        QCOMPARE(saved.first()->kind(), EntityKind::company);
    }

    void wizardLinksAccounts()
    {
        const auto home = addEntity(QStringLiteral("Home"));
        const QUuid account = m_fixture->addAccount(QStringLiteral("Zicht"), 5, home->id());
        // A null entity makes the wizard create a new one; passing an existing entity, as the
        // failed-save test does, edits that one.
        MacEntityWizard wizard(store(), nullptr);
        // Needed for the warning checks below: in a hidden wizard the warning would count as
        // invisible whether or not the box is ticked.
        wizard.show();
        QVERIFY(wizard.linkToggle(account));
        QVERIFY(wizard.moveWarning(account));
        QVERIFY(!wizard.moveWarning(account)->isVisible());
        wizard.linkToggle(account)->setChecked(true);
        QVERIFY(wizard.moveWarning(account)->isVisible());
        QCOMPARE(wizard.moveWarning(account)->text(), L10n::entity_move_warning(QStringLiteral("Zicht"), QStringLiteral("Home")));
        wizard.nameField()->setText(QStringLiteral("Shop"));
        QVERIFY(wizard.save());
        QVERIFY(stored(account)->entityId() != std::optional<QUuid>(home->id()));
        QCOMPARE(entities().entity(stored(account)->entityId())->displayName(), QStringLiteral("Shop"));
    }

    void failedWizardSaveKeepsTheSheetAndTheStoredValues()
    {
        const auto home = addEntity(QStringLiteral("Home"));
        // Set after Home is stored, so that saving the edit is what fails. The wizard must then
        // stay open with the typed text, and neither the shared Home object nor the stored entity
        // may take the new name.
        QVERIFY(m_fixture->refuse(QStringLiteral("FinancialEntity"), QStringLiteral("UPDATE")));
        // The root widget is the parent, which is why the alert is looked for under the root's
        // window.
        auto *wizard = new MacEntityWizard(store(), home, m_fixture->root.get());
        wizard->open();
        wizard->nameField()->setText(QStringLiteral("Renamed"));
        QVERIFY(!wizard->save());
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->nameField()->text(), QStringLiteral("Renamed"));
        QCOMPARE(home->displayName(), QStringLiteral("Home"));
        QCOMPARE(entities().entity(home->id())->displayName(), QStringLiteral("Home"));
        QTRY_VERIFY(m_fixture->root->window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert")));
        delete wizard;

        // A new entity is written with INSERT, so the create path needs its own refusal. Home
        // remains the single entity afterwards.
        QVERIFY(m_fixture->refuse(QStringLiteral("FinancialEntity"), QStringLiteral("INSERT")));
        MacEntityWizard create(store(), nullptr);
        create.show();
        create.nameField()->setText(QStringLiteral("Shop"));
        QVERIFY(!create.save());
        QVERIFY(create.isVisible());
        QCOMPARE(entities().allEntities().size(), 1);
    }

    void onboardingProposesFromTheAccounts()
    {
        m_fixture->addAccount(QStringLiteral("Zicht"), 30);
        m_fixture->addAccount(QStringLiteral("Spaar"), 20);
        // The one business account among three. The two others are grouped into one personal
        // proposal, while this one gets a company proposal that takes over its name, so three
        // accounts give two proposals.
        const BankAccount business(QUuid::createUuid(), QStringLiteral("Bakkerij"), BankSource::unknown, std::nullopt,
                                   std::nullopt, AccountType::business, QStringLiteral("banknote"),
                                   QStringLiteral("#4A90D9"), false, Decimal(), std::nullopt, std::nullopt,
                                   QDateTime::currentDateTime().addSecs(-60));
        QVERIFY(store().bankAccountStore().upsert(business).ok());
        MacEntityOnboardingSheet sheet(store(), *m_scope);
        QCOMPARE(sheet.size(), QSize(640, 560));
        QCOMPARE(sheet.accountsToAssign().size(), 3);
        const auto proposals = sheet.environments();
        QCOMPARE(proposals.size(), 2);
        QCOMPARE(proposals.at(0).kind, EntityKind::personal);
        QCOMPARE(proposals.at(0).accountIds.size(), 2);
        QCOMPARE(proposals.at(1).kind, EntityKind::company);
        QCOMPARE(proposals.at(1).name, QStringLiteral("Bakkerij"));
        QVERIFY(!sheet.isConfirmDisabled());
        QVERIFY(sheet.confirmButton()->isEnabled());

        // A new proposal in use needs a name.
        sheet.addEnvironment();
        QVERIFY(!sheet.isConfirmDisabled());
        const QUuid added = sheet.environments().last().id;
        sheet.setSelection(business.id(), added);
        QVERIFY(sheet.isConfirmDisabled());
        // Proposals are addressed by position: 0 is the personal one, 1 the company one and 2 the
        // one just added.
        sheet.setProposalName(2, QStringLiteral("  "));
        QVERIFY(sheet.isConfirmDisabled());
        sheet.setProposalName(2, QStringLiteral("Winkel"));
        QVERIFY(!sheet.isConfirmDisabled());
        QVERIFY(sheet.confirm());
        QCOMPARE(entities().allEntities().size(), 2);  // the unused business proposal is dropped
        QCOMPARE(entities().entity(stored(business.id())->entityId())->displayName(), QStringLiteral("Winkel"));
    }

    void onboardingKeepsAnExistingDefault()
    {
        const auto home = addEntity(QStringLiteral("Home"));
        QVERIFY(entities().setDefaultEntityId(home->id()));
        const QUuid loose = m_fixture->addAccount(QStringLiteral("Zicht"), 5);
        MacEntityOnboardingSheet sheet(store(), *m_scope);
        QCOMPARE(sheet.accountsToAssign().size(), 1);
        QVERIFY(!sheet.selection(QUuid::createUuid()));  // nothing chosen reads as none
        QVERIFY(sheet.confirm());
        // Confirming creates an entity for the loose account, but that must not take over the
        // default already set.
        QCOMPARE(entities().defaultEntityId(), std::optional<QUuid>(home->id()));
        QVERIFY(stored(loose)->entityId());
        QVERIFY(stored(loose)->entityId() != std::optional<QUuid>(home->id()));
    }

    void onboardingToAnExistingEntity()
    {
        const auto home = addEntity(QStringLiteral("Home"));
        const QUuid loose = m_fixture->addAccount(QStringLiteral("Zicht"), 5);
        MacEntityOnboardingSheet sheet(store(), *m_scope);
        QVERIFY(sheet.picker(loose));
        QCOMPARE(sheet.picker(loose)->count(), 2);  // the proposal, then Home
        // A selection may hold the id of an existing entity as well as that of a proposal.
        // Choosing Home leaves the proposal without accounts, so confirming creates nothing and
        // the entity count stays at 1.
        sheet.setSelection(loose, home->id());
        QVERIFY(sheet.confirm());
        QCOMPARE(stored(loose)->entityId(), std::optional<QUuid>(home->id()));
        QCOMPARE(entities().allEntities().size(), 1);
    }
};

QTEST_MAIN(TestMacEntitiesView)
#include "tst_MacEntitiesView.moc"
