/*
 * Drives the quick entry sheet as a user would: types in its fields, picks a category or an
 * account, saves, and then reads the store to see what was written. Each test gets a new
 * SheetFixture, whose root carries the scope and whose store receives the transaction, and open()
 * puts a sheet over it. Tests that expect the sheet to go away hold it in a QPointer, which turns
 * null once the sheet is deleted, so a completed save can be told from a refused one. Locale,
 * clock and scope are set before the sheet opens.
 */
#include "core/Clock.h"
#include "localization/L10n.h"
#include "model/BankAccount.h"
#include "model/FinancialEntity.h"
#include "model/TransactionCategory.h"
#include "sheets/MacCategoryPicker.h"
#include "sheets/MacQuickEntrySheet.h"
#include "stores/CustomCategoryStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include "SheetTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

class TestMacQuickEntrySheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<SheetFixture> m_fixture;

    // Needs the fixture that init() makes. The sheet is deleted some time after it saves or is
    // rejected, so a test that goes that far must not keep the plain pointer.
    MacQuickEntrySheet *open() { return m_fixture->open<MacQuickEntrySheet>(false); }

private Q_SLOTS:
    // Sets the locale each time because readsAsItsLanguage changes the process-wide default, which
    // would otherwise carry over. A failed QVERIFY here makes Qt Test skip the test function, so
    // no test runs on an invalid fixture.
    void init()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        m_fixture = std::make_unique<SheetFixture>();
        QVERIFY(m_fixture->isValid());
    }
    // The fixture goes first, while a clock fixed by the test still holds; only then does real
    // time return.
    void cleanup()
    {
        m_fixture.reset();
        Clock::reset();
    }

    // What a Dutch or French reader meets: two segments in one number, the account field as
    // a bank account, the day with its year in full, and a category name with "&" as written.
    void readsAsItsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expense");
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("account");
        QTest::newRow("en") << "en" << "Expense" << "Income" << "Account";
        QTest::newRow("nl") << "nl" << "Uitgave" << "Inkomst" << "Rekening";
        QTest::newRow("fr") << "fr" << QString::fromUtf8("Dépense") << "Revenu" << "Compte";
        QTest::newRow("de") << "de" << "Ausgabe" << "Einnahme" << "Konto";
    }
    void readsAsItsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, expense);
        QFETCH(QString, income);
        QFETCH(QString, account);
        // Must come before open(), so that the sheet is built in the language of this row.
        QLocale::setDefault(QLocale(language));
        QPointer<MacQuickEntrySheet> sheet = open();
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("quickEntryExpense"))->text(), expense);
        QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("quickEntryIncome"))->text(), income);
        auto *form = sheet->findChild<QFormLayout *>();
        QVERIFY(form);
        // The label is found through the field it belongs to, not by its text, so a wrong text
        // fails the comparison below instead of the lookup. The cast gives null if the label is
        // some other widget.
        auto *label = qobject_cast<QLabel *>(form->labelForField(sheet->accountPicker()));
        QVERIFY(label);
        QCOMPARE(label->text(), account);
        // A short numeric form such as 16/12/26 would fail both checks that follow: it lacks the
        // full year and has slashes.
        sheet->dateField()->setDate(QDate(2026, 12, 16));
        QVERIFY2(sheet->dateField()->text().contains(u"2026"), qPrintable(sheet->dateField()->text()));
        QVERIFY(!sheet->dateField()->text().contains(u'/'));
        // Chosen because the category name can contain "&", which a button reads as the mark of a
        // shortcut key unless it is doubled.
        sheet->setCategory(AnyCategory::builtIn(TransactionCategory::restaurants), std::nullopt);
        QCOMPARE(sheet->categoryButton()->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
                 L10n::categoryName(u"restaurants"));
        // Looks for a single "&": one at the start or after another character, followed by
        // something other than "&". "A & B" matches and fails the test; in "A && B" each "&" has
        // the other as its neighbour, so nothing matches.
        QVERIFY(!sheet->categoryButton()->text().contains(QRegularExpression(u"(^|[^&])&[^&]"_qs)));
    }

    void savesWhatWasTyped_data()
    {
        QTest::addColumn<bool>("expense");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("merchant");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("category");  // "", a raw value, "raw/subcategory" or "custom"
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QString>("stored");  // amount
        QTest::addColumn<QString>("storedNote");  // "-" for none
        // The amount is typed without a sign; the expense switch alone makes 12,50 into -12.50.
        // The same text with the switch on income is stored as 12.50 in the next row.
        QTest::newRow("expense") << true << "12,50" << "Bakker" << "" << "" << true << "-12.50" << "-";
        QTest::newRow("income") << false << "12,50" << "Werkgever" << "" << "" << true << "12.50" << "-";
        // A comma before exactly three digits is read as a thousands separator, so 1,500 becomes
        // 1500, whereas 12,50 above is twelve and a half.
        QTest::newRow("thousands group") << false << "1,500" << "Werkgever" << "" << "" << true << "1500" << "-";
        // In rows that do not save, the last two columns stay empty, because the test returns
        // before it uses them.
        QTest::newRow("zero") << true << "0" << "Bakker" << "" << "" << false << "" << "";
        QTest::newRow("zero with cents") << true << "0,00" << "Bakker" << "" << "" << false << "" << "";
        // The sign comes from the switch, so a minus in the text is refused and not taken as a
        // second way to mark an expense.
        QTest::newRow("typed minus") << true << "-5" << "Bakker" << "" << "" << false << "" << "";
        QTest::newRow("no amount") << true << "abc" << "Bakker" << "" << "" << false << "" << "";
        QTest::newRow("blank counterparty") << true << "5" << " \t " << "" << "" << false << "" << "";
        // White space around the counterparty is cut off, and a note of spaces alone is stored as
        // no note at all.
        QTest::newRow("blank note, trimmed texts")
            << true << "5" << "\t Bakker " << "  " << "" << true << "-5" << "-";
        QTest::newRow("note") << true << "5" << "Bakker" << " brood\t" << "" << true << "-5" << "brood";
        QTest::newRow("built-in") << true << "5" << "Bakker" << "" << "groceries" << true << "-5" << "-";
        QTest::newRow("subcategory") << true << "5" << "Bakker" << "" << "groceries/bakery" << true << "-5" << "-";
        QTest::newRow("custom") << true << "5" << "Bakker" << "" << "custom" << true << "-5" << "-";
    }
    void savesWhatWasTyped()
    {
        QFETCH(bool, expense);
        QFETCH(QString, amount);
        QFETCH(QString, merchant);
        QFETCH(QString, note);
        QFETCH(QString, category);
        QFETCH(bool, saves);
        QFETCH(QString, stored);
        QFETCH(QString, storedNote);
        TransactionStore &store = m_fixture->store();
        std::optional<CustomCategory> custom;
        // The category has to exist in the store first: its id is made there, and the raw value
        // expected at the end is built from that id.
        if (category == u"custom") {
            auto created = store.customCategoryStore().create(QStringLiteral("Hobby"), QStringLiteral("star"),
                                                              QStringLiteral("#FF8800"), std::nullopt);
            QVERIFY(created.ok());
            custom = created.value();
        }
        QPointer<MacQuickEntrySheet> sheet = open();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->size(), QSize(420, 430));
        sheet->setExpense(expense);
        QTest::keyClicks(sheet->amountField(), amount);
        QTest::keyClicks(sheet->merchantField(), merchant);
        QTest::keyClicks(sheet->noteField(), note);
        if (custom) {
            sheet->setCategory(AnyCategory::custom(*custom), std::nullopt);
        } else if (!category.isEmpty()) {
            // "groceries/bakery" gives two parts, category and subcategory; "groceries" gives one,
            // and the subcategory stays empty. The category is dereferenced without a check, so
            // the table may hold only raw values that exist.
            const QStringList parts = category.split(u'/');
            sheet->setCategory(AnyCategory::builtIn(*fromRawValue<TransactionCategory>(parts.at(0))),
                               parts.size() > 1 ? fromRawValue<TransactionSubcategory>(parts.at(1)) : std::nullopt);
        }
        // The button has to agree with canSave(), or the user would meet an enabled button that
        // does nothing.
        QCOMPARE(sheet->canSave(), saves);
        QCOMPARE(sheet->saveButton()->isEnabled(), saves);
        // Return in the amount field saves only when saving is possible.
        QTest::keyClick(sheet->amountField(), Qt::Key_Return);
        // Read straight after the key press: the row must already be stored by then, while the
        // sheet itself may take longer to go.
        const QList<Transaction> rows = store.transactions();
        if (!saves) {
            // After a refusal the sheet is still there and nothing has reached the store.
            QVERIFY(sheet);
            QVERIFY(rows.isEmpty());
            return;
        }
        // The sheet is deleted through the event loop, so this waits for the pointer to turn null
        // instead of checking once.
        QTRY_VERIFY(!sheet);
        QCOMPARE(rows.size(), 1);
        const Transaction &row = rows.first();
        // The expected text is parsed as a Decimal, so amounts are compared exactly, without
        // floating-point rounding.
        QCOMPARE(row.amount(), *Decimal::parse(stored));
        QCOMPARE(row.description(), QString(merchant).trimmed());
        QCOMPARE(row.communication(), storedNote == u"-" ? std::nullopt : std::optional(storedNote));
        if (custom) {
            // A custom category has no built-in value. It lives only in the raw value, as
            // "custom:" followed by the id in upper case without braces.
            QCOMPARE(row.category(), std::nullopt);
            QCOMPARE(row.categoryRawValue(),
                     std::optional(QStringLiteral("custom:") + custom->id.toString(QUuid::WithoutBraces).toUpper()));
        } else if (category.isEmpty()) {
            // The cascade decides.
            QVERIFY(row.categoryRawValue().has_value());
            // A category found automatically comes with a confidence; one chosen by hand, below,
            // has none, which is how the two can be told apart later.
            QVERIFY(row.confidence().has_value());
        } else {
            // section() takes the part before the slash, or the whole text when there is no slash.
            QCOMPARE(row.categoryRawValue(), std::optional(category.section(u'/', 0, 0)));
            QCOMPARE(row.subcategory().has_value(), category.contains(u'/'));
            QCOMPARE(row.confidence(), std::nullopt);
        }
    }

    // The sheet opens ready for the amount: what is typed at once lands there, and Tab
    // goes on through the form in its order.
    void opensWithTheAmountFocused()
    {
        // Focus exists only in an active window, so the window under the sheet is activated before
        // the sheet opens.
        m_fixture->root->activateWindow();
        QPointer<MacQuickEntrySheet> sheet = open();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sheet->amountField()));
        // Typed into whatever widget has the focus, not into the amount field by name; the text
        // landing in that field is the proof.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12,50"));
        QCOMPARE(sheet->amountField()->text(), QStringLiteral("12,50"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sheet->merchantField()));
        // The first step back goes from the counterparty to the amount, the second from the amount
        // to the income button just before it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sheet->findChild<QPushButton *>(
                                                  QStringLiteral("quickEntryIncome"))));
        // Rejected without saving, and waited for, so the second sheet does not open while the
        // first is still there.
        sheet->reject();
        QTRY_VERIFY(!sheet);

        // A second showing starts in the amount again.
        sheet = open();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sheet->amountField()));
    }

    void categoryButtonShowsTheChoice()
    {
        MacQuickEntrySheet *sheet = open();
        QVERIFY(sheet);
        QCOMPARE(sheet->categoryButton()->text(), L10n::mac_auto_categorise());
        // isHidden() asks whether the widget itself was hidden, whatever the state of its parents,
        // which makes it the right check for optional parts of the sheet.
        QVERIFY(sheet->clearCategoryButton()->isHidden());
        sheet->categoryButton()->click();
        QVERIFY(sheet->categoryPicker());
        // pick() takes the same "category/subcategory" key as the table of savesWhatWasTyped and
        // tells whether it found it.
        QVERIFY(sheet->categoryPicker()->pick(QStringLiteral("groceries/bakery")));
        // The picker closes after the choice and may need the event loop for that, hence the wait.
        QTRY_VERIFY(!sheet->categoryPicker());
        QCOMPARE(sheet->categoryButton()->text(), L10n::subcategoryName(u"bakery"));
        // The subcategory wears its parent's symbol.
        QCOMPARE(sheet->categoryButton()->property("symbolName").toString(), iconName(TransactionCategory::groceries));
        QVERIFY(!sheet->clearCategoryButton()->isHidden());
        // Clearing has to drop category and subcategory together; a subcategory left behind would
        // have no parent.
        sheet->clearCategoryButton()->click();
        QCOMPARE(sheet->category(), std::nullopt);
        QCOMPARE(sheet->subcategory(), std::nullopt);
        QCOMPARE(sheet->categoryButton()->text(), L10n::mac_auto_categorise());
    }

    void defaultsFollowTheScope_data()
    {
        QTest::addColumn<bool>("currentMonth");
        QTest::addColumn<bool>("scopeAccount");
        QTest::newRow("current month, first account") << true << false;
        QTest::newRow("other month, scope's account") << false << true;
    }
    void defaultsFollowTheScope()
    {
        QFETCH(bool, currentMonth);
        QFETCH(bool, scopeAccount);
        // The time of day matters here: in the current month the sheet proposes this very moment,
        // 10:30 included.
        const QDateTime now(QDate(2026, 12, 15), QTime(10, 30));
        Clock::setFixed(now);
        const QUuid first = m_fixture->addAccount(QStringLiteral("Zicht"), 20);
        const QUuid second = m_fixture->addAccount(QStringLiteral("Spaar"), 10);
        MacScope &scope = m_fixture->root->scope();
        // For a month other than the current one the sheet proposes its first day at midnight, so
        // 10 March 2025 in the scope becomes 1 March 2025, 00:00.
        scope.setMonth(currentMonth ? now : QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
        // Without an account in the scope the sheet falls back to the first account.
        scope.setAccountId(scopeAccount ? std::optional(second) : std::nullopt);
        MacQuickEntrySheet *sheet = open();
        QVERIFY(sheet);
        QCOMPARE(sheet->date(), currentMonth ? now : QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
        QCOMPARE(sheet->accountId(), std::optional(scopeAccount ? second : first));
        // The picker must show the same account that accountId() reports, or the user would save
        // to an account other than the one on screen.
        QCOMPARE(sheet->accountPicker()->currentData().toUuid(), scopeAccount ? second : first);
        QTest::keyClicks(sheet->amountField(), QStringLiteral("3"));
        QTest::keyClicks(sheet->merchantField(), QStringLiteral("Krant"));
        QVERIFY(sheet->save());
        // Also checked on the stored row, since a right proposal in the sheet does not prove that
        // the account is saved.
        QCOMPARE(m_fixture->store().transactions().first().accountId(), std::optional(scopeAccount ? second : first));
    }

    // An entity's window offers the entity's accounts, then those of no entity (as the
    // import does), never another entity's; the unassigned selection offers the latter.
    void offersTheScopesAccountsThenThoseOfNoEntity()
    {
        // Gives a null id when the store refuses the entity. QVERIFY cannot be used here, because
        // it returns without a value on failure, so the ids are checked after both calls.
        auto makeEntity = [this](const QString &name) {
            auto entity = std::make_shared<FinancialEntity>(QUuid::createUuid(), name, EntityKind::household,
                                                            QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                            QStringLiteral("green"), 0);
            return m_fixture->store().financialEntityStore().create(entity).ok() ? entity->id() : QUuid();
        };
        const QUuid home = makeEntity(QStringLiteral("Thuis"));
        const QUuid work = makeEntity(QStringLiteral("Zaak"));
        QVERIFY(!home.isNull() && !work.isNull());
        // Added before the entity's own account and yet expected after it, so the order offered is
        // not simply the order of adding.
        const QUuid loose = m_fixture->addAccount(QStringLiteral("Los"), 30);
        const QUuid own = m_fixture->addAccount(QStringLiteral("Zicht"), 20, home);
        // Belongs to the other entity and so must appear in neither list below; its id is not
        // needed.
        m_fixture->addAccount(QStringLiteral("Zakelijk"), 10, work);
        // The accounts offered, and how many the picker lists.
        const auto offered = [this](const std::optional<QUuid> &entity) {
            // Set before open(), since each sheet is opened for one selection.
            m_fixture->root->scope().setEntityId(entity);
            MacQuickEntrySheet *sheet = open();
            QList<QUuid> ids;
            for (const BankAccount &account : sheet->availableAccounts())
                ids.append(account.id());
            // Read before close(), after which the sheet may no longer exist.
            const int listed = sheet->accountPicker()->count();
            sheet->close();
            return std::pair(ids, listed);
        };
        // The count of 2 also shows that the picker lists the two accounts and no further entry.
        QCOMPARE(offered(home), std::pair(QList<QUuid>{own, loose}, 2));
        QCOMPARE(offered(FinancialEntityStore::unassignedID()), std::pair(QList<QUuid>{loose}, 1));
    }

    void boundsAreRefusedAtTheField_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("amountRefused");
        QTest::addColumn<bool>("dateRefused");
        const QDate day(2024, 3, 12);
        // The amounts sit close to the limit of 1,000,000,000: this one is a cent below it, the
        // next a cent above. The dates further down are the first and last days allowed and their
        // neighbours outside.
        QTest::newRow("999,999,999.99") << "999.999.999,99" << day << false << false;
        QTest::newRow("1,000,000,000.01") << "1.000.000.000,01" << day << true << false;
        QTest::newRow("what was saved once") << "99.999.999.999.999.999,99" << day << true << false;
        QTest::newRow("1900-01-01") << "5" << QDate(1900, 1, 1) << false << false;
        QTest::newRow("2100-12-31") << "5" << QDate(2100, 12, 31) << false << false;
        QTest::newRow("1899-12-31") << "5" << QDate(1899, 12, 31) << false << true;
        QTest::newRow("2101-01-01") << "5" << QDate(2101, 1, 1) << false << true;
        QTest::newRow("year 9999") << "5" << QDate(9999, 12, 31) << false << true;
    }
    void boundsAreRefusedAtTheField()
    {
        QFETCH(QString, amount);
        QFETCH(QDate, date);
        QFETCH(bool, amountRefused);
        QFETCH(bool, dateRefused);
        QPointer<MacQuickEntrySheet> sheet = open();
        QVERIFY(sheet);
        QTest::keyClicks(sheet->amountField(), amount);
        QTest::keyClicks(sheet->merchantField(), QStringLiteral("Bakker"));
        sheet->dateField()->setDate(date);
        // A date editor with a range of its own would silently move the day to the nearest bound.
        // The field must keep the day as set, so that the message can explain the refusal.
        QCOMPARE(sheet->dateField()->date(), date);
        const bool saves = !amountRefused && !dateRefused;
        QCOMPARE(sheet->canSave(), saves);
        QCOMPARE(sheet->saveButton()->isEnabled(), saves);
        // Each message depends on its own field only: a bad date must not bring up the message
        // about the amount, nor the reverse.
        QCOMPARE(sheet->amountMessage()->isHidden(), !amountRefused);
        QCOMPARE(sheet->dateMessage()->isHidden(), !dateRefused);
        if (amountRefused)
            QCOMPARE(sheet->amountMessage()->text(), QString::fromUtf8("An amount can be at most €\u00A01.000.000.000,00."));
        if (dateRefused)
            QCOMPARE(sheet->dateMessage()->text(), u"Choose a day from Jan 1, 1900 to Dec 31, 2100."_qs);
        if (saves) {
            sheet->saveButton()->click();
            QTRY_VERIFY(!sheet);
            QCOMPARE(m_fixture->store().transactionCount(), qint64(1));
            return;
        }
        // Called directly, past the disabled button, to show that save() itself refuses too.
        QVERIFY(!sheet->save());
        QVERIFY(sheet);
        QCOMPARE(m_fixture->store().transactionCount(), qint64(0));
        // Mended, the same sheet saves.
        sheet->amountField()->setText(QStringLiteral("5"));
        sheet->dateField()->setDate(QDate(2024, 3, 12));
        QVERIFY(sheet->amountMessage()->isHidden());
        QVERIFY(sheet->dateMessage()->isHidden());
        QVERIFY(sheet->canSave());
    }

    void failedSaveKeepsTheSheet()
    {
        QPointer<MacQuickEntrySheet> sheet = open();
        QVERIFY(sheet);
        QTest::keyClicks(sheet->amountField(), QStringLiteral("7,25"));
        QTest::keyClicks(sheet->merchantField(), QStringLiteral("Bakker"));
        // Makes inserting a transaction fail in the store, so the values pass the sheet's own
        // checks and the failure comes only on writing.
        QVERIFY(m_fixture->refuse(QStringLiteral("TransactionEntity"), QStringLiteral("INSERT")));
        sheet->saveButton()->click();
        // Gives the event loop time to delete the sheet if it had been closed; without the wait
        // the next check would pass too early.
        QTest::qWait(20);
        QVERIFY(sheet);
        QVERIFY(m_fixture->store().lastError());
        QVERIFY(!sheet->errorLabel()->isHidden());
        // The user reads the store's own description of the error, not a general text.
        QCOMPARE(sheet->errorLabel()->text(), m_fixture->store().lastError()->localizedDescription());
        // What was typed has to survive the failure, so that a second attempt needs no typing.
        QCOMPARE(sheet->amountField()->text(), QStringLiteral("7,25"));
        QVERIFY(sheet->canSave());
        // Once the store takes it again, the same values save.
        QVERIFY(m_fixture->allow(QStringLiteral("TransactionEntity"), QStringLiteral("INSERT")));
        sheet->saveButton()->click();
        QTRY_VERIFY(!sheet);
        QCOMPARE(m_fixture->store().transactionCount(), qint64(1));
    }
};

QTEST_MAIN(TestMacQuickEntrySheet)
#include "tst_MacQuickEntrySheet.moc"
