/*
 * Drives the account editor sheet over a real store: the tests fill fields, look at the Save
 * button and the markings, call save() and read the result back from the store. open() shows a
 * sheet, existingAccount() plants a filled account to edit, and stored() fetches an account by id.
 * Each test gets a new fixture, so it starts without accounts. IBAN feedback and the bank choice
 * are static functions, checked first on their own and then through the sheet's widgets.
 */
#include "core/Clock.h"
#include "core/DecimalInput.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "model/AccountType.h"
#include "model/IBANValidator.h"
#include "sections/accounts/MacAccountEditor.h"
#include "stores/BankAccountStore.h"
#include "stores/TransactionStore.h"

#include "SheetTesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

class TestMacAccountEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<SheetFixture> m_fixture;

    // Without an account the sheet makes a new one. It deletes itself once closed, so callers keep
    // it in a QPointer, which turns null at that moment; a plain pointer would dangle after a
    // successful save.
    MacAccountEditor *open(const std::optional<BankAccount> &existing = std::nullopt)
    {
        auto *editor = new MacAccountEditor(m_fixture->store(), existing, m_fixture->root.get());
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->open();
        return editor;
    }
    BankAccount stored(const QUuid &id)
    {
        for (const BankAccount &account : m_fixture->store().bankAccountStore().allAccounts())
            if (account.id() == id)
                return account;
        // A missing id gives a default account, so the comparison that follows fails instead of
        // the test crashing.
        return {};
    }
    // Fills the fields the sheet does not show, such as icon, colour, entity and the archived
    // flag, with values unlike those of a new account, so that losing one of them on save is
    // noticed.
    BankAccount existingAccount()
    {
        const BankAccount account(QUuid::createUuid(), QStringLiteral("Zichtrekening"), BankSource::kbc,
                                  QStringLiteral("BE68 5390 0754 7034"), QStringLiteral("joint"), AccountType::current,
                                  QStringLiteral("building.columns"), QStringLiteral("#112233"), true,
                                  *Decimal::parse(QStringLiteral("1500")), std::nullopt, QUuid::createUuid(),
                                  QDateTime::currentDateTime().addDays(-30));
        // A warning rather than QVERIFY, because that macro returns without a value and this
        // method has to return an account.
        if (!m_fixture->store().bankAccountStore().upsert(account).ok())
            qWarning("fixture account not saved");
        // Returns the account as the store gives it back, so later comparisons are not upset by a
        // value that changed on its way through storage.
        return stored(account.id());
    }

private Q_SLOTS:
    void init()
    {
        // A fixed default locale keeps the expected texts independent of the machine's language.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        m_fixture = std::make_unique<SheetFixture>();
        QVERIFY(m_fixture->isValid());
    }
    void cleanup()
    {
        m_fixture.reset();
        Clock::reset();
    }

    void newAccountWithOnlyAName()
    {
        QPointer<MacAccountEditor> editor = open();
        QCOMPARE(editor->width(), MacAccountEditor::sheetWidth);
        QVERIFY(!editor->saveButton()->isEnabled());
        // The spaces around the name are typed on purpose: they do not keep Save disabled, and the
        // stored name comes out trimmed.
        QTest::keyClicks(editor->nameField(), QStringLiteral("  Spaarrekening "));
        QVERIFY(editor->saveButton()->isEnabled());
        // A second of slack, so a creation time kept with less precision than the clock still
        // passes.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(editor->save());
        // Closing deletes the sheet later, from the event loop, so the null pointer has to be
        // waited for.
        QTRY_VERIFY(!editor);
        const QList<BankAccount> accounts = m_fixture->store().bankAccountStore().allAccounts();
        QCOMPARE(accounts.size(), 1);
        const BankAccount &account = accounts.first();
        QCOMPARE(account.name(), QStringLiteral("Spaarrekening"));
        QCOMPARE(account.accountType(), AccountType::notSet);
        // An untouched balance field means zero without a date, not an unreadable amount.
        QCOMPARE(account.startingBalance(), Decimal(0));
        QVERIFY(!account.startingBalanceDate());
        QVERIFY(!account.accountNumber());
        QVERIFY(!account.note());
        QCOMPARE(account.iconName(), QStringLiteral("banknote"));
        QCOMPARE(account.colorHex(), QStringLiteral("#4A90D9"));
        QCOMPARE(account.bankSource(), BankSource::unknown);
        QVERIFY(!account.isArchived());
        QVERIFY(!account.entityId());
        QVERIFY(account.createdAt() >= before);
    }

    void blankNameCannotBeSaved()
    {
        QPointer<MacAccountEditor> editor = open();
        QTest::keyClicks(editor->nameField(), QStringLiteral(" \t "));
        QVERIFY(!editor->saveButton()->isEnabled());
        // Called directly, past the disabled button: save() has to refuse a blank name by itself.
        QVERIFY(!editor->save());
        QVERIFY(m_fixture->store().bankAccountStore().allAccounts().isEmpty());
    }

    void editKeepsWhatTheFormDoesNotShow()
    {
        // The copy read from the store is the reference for the fields compared below.
        const BankAccount before = existingAccount();
        QPointer<MacAccountEditor> editor = open(before);
        QCOMPARE(editor->nameField()->text(), before.name());
        // In the separators of the euro texts, whatever the language.
        QCOMPARE(editor->balanceField()->text(), QStringLiteral("1.500"));
        editor->nameField()->setText(QStringLiteral("Gezamenlijk"));
        QVERIFY(editor->save());
        const BankAccount after = stored(before.id());
        QCOMPARE(after.name(), QStringLiteral("Gezamenlijk"));
        QCOMPARE(after.id(), before.id());
        QCOMPARE(after.iconName(), before.iconName());
        QCOMPARE(after.colorHex(), before.colorHex());
        QCOMPARE(after.entityId(), before.entityId());
        QCOMPARE(after.createdAt(), before.createdAt());
        QCOMPARE(after.bankSource(), before.bankSource());
        QVERIFY(after.isArchived());
        QCOMPARE(after.startingBalance(), before.startingBalance());
        QCOMPARE(after.note(), before.note());
    }

    void unreadableBalanceNeverSavesZero_data()
    {
        // For the refused rows the last column repeats the fixture's 1500, since the stored
        // balance must stay as it was.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QString>("stored");
        QTest::newRow("letter O for zero") << "1.5OO" << false << "1500";
        QTest::newRow("words") << "abc" << false << "1500";
        QTest::newRow("two points") << "1.2.3" << false << "1500";
        // An emptied field is a valid answer and stores 0, unlike text that cannot be read.
        QTest::newRow("cleared") << "" << true << "0";
        // The point groups and the comma marks decimals, so this reads as 2500.75.
        QTest::newRow("amount") << "2.500,75" << true << "2500.75";
    }
    void unreadableBalanceNeverSavesZero()
    {
        QFETCH(QString, typed);
        QFETCH(bool, saves);
        QFETCH(QString, stored);
        const BankAccount before = existingAccount();
        QPointer<MacAccountEditor> editor = open(before);
        // In the "cleared" row no keys follow, so clear() alone has to bring the button and the
        // marking up to date.
        editor->balanceField()->clear();
        QTest::keyClicks(editor->balanceField(), typed);
        QCOMPARE(editor->saveButton()->isEnabled(), saves);
        QCOMPARE(editor->balanceField()->property("invalid").toBool(), !saves);
        QCOMPARE(editor->save(), saves);
        // The fetched variable `stored` hides the method of that name, hence the explicit this.
        QCOMPARE(this->stored(before.id()).startingBalance(), *Decimal::parse(stored));
        if (!saves)
            QVERIFY(editor && editor->isVisible());
    }

    void untouchedBalanceKeepsItsDigits()
    {
        BankAccount account = existingAccount();
        // Three decimals, one more than the field shows. If save() read the field back, 12.345
        // would become 12.34, so an untouched field has to keep the number it was filled from.
        account.setStartingBalance(*Decimal::parse(QStringLiteral("12.345")));
        QVERIFY(m_fixture->store().bankAccountStore().upsert(account).ok());
        QPointer<MacAccountEditor> editor = open(stored(account.id()));
        QCOMPARE(editor->balanceField()->text(), QStringLiteral("12,34"));
        QVERIFY(editor->save());
        QCOMPARE(stored(account.id()).startingBalance(), *Decimal::parse(QStringLiteral("12.345")));
    }

    void balanceDateIsADay()
    {
        QPointer<MacAccountEditor> editor = open();
        editor->nameField()->setText(QStringLiteral("Zicht"));
        QVERIFY(!editor->dateField()->isVisible());
        editor->datedToggle()->setChecked(true);
        QVERIFY(editor->dateField()->isVisible());
        // With no stored date to show, switching the date on starts at today.
        QCOMPARE(editor->dateField()->date(), QDate::currentDate());
        // On this day many European time zones move their clocks forward, which makes it a useful
        // day for checking that the date survives the conversion to a moment.
        editor->dateField()->setDate(QDate(2025, 3, 30));
        const BankAccount account = editor->account();
        // The chosen day is kept as its first moment in local time. account() builds this from the
        // fields without saving.
        QCOMPARE(account.startingBalanceDate(), std::optional<QDateTime>(QDate(2025, 3, 30).startOfDay()));
        // Switching the toggle off removes a stored date.
        editor->datedToggle()->setChecked(false);
        QVERIFY(!editor->account().startingBalanceDate());
    }

    void ibanFeedback_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");  // "" = the bank's name, checked not empty
        // Spaces count as no number, so there is neither approval nor complaint.
        QTest::newRow("blank") << "   " << "" << false << false << "";
        QTest::newRow("valid, name empty") << "BE21 0012 3456 7803" << "" << true << true << "";
        // The bank is shown whatever the name field holds.
        QTest::newRow("valid, name typed") << "BE21 0012 3456 7803" << "Mine" << true << true << "";
        QTest::newRow("KBC, name typed") << "BE36 7340 1234 5681" << "Zichtrekening" << true << true << "KBC Bank";
        QTest::newRow("valid, bank unknown") << "BE68 5390 0754 7034" << "Mine" << true << true
                                             << L10n::iban_valid_unknown_bank();
        // The valid number of the row above with check digits 69 in place of 68, so the checksum
        // is what fails.
        QTest::newRow("checksum") << "BE69 5390 0754 7034" << "" << true << false << L10n::iban_checksum_failed();
        // Four characters, where a Belgian IBAN has sixteen; the length is reported and not the
        // checksum.
        QTest::newRow("too short") << "BE68" << "" << true << false << L10n::iban_bad_length();
    }
    void ibanFeedback()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(bool, shown);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        const auto feedback = MacAccountEditor::ibanFeedback(number);
        QCOMPARE(feedback.has_value(), shown);
        // A row without feedback ends here, before a sheet is opened.
        if (!shown)
            return;
        QCOMPARE(feedback->ok, ok);
        // An empty expectation stands for a known bank: the text must be there and must not be the
        // one for an unknown bank.
        if (text.isEmpty())
            QVERIFY(!feedback->text.isEmpty() && feedback->text != L10n::iban_valid_unknown_bank());
        else
            QCOMPARE(feedback->text, text);

        QPointer<MacAccountEditor> editor = open();
        editor->nameField()->setText(name);
        editor->numberField()->setText(number);
        QCOMPARE(editor->ibanLabel()->text(), feedback->text);
        // The icon carries its symbol name as a property, which can be compared without looking at
        // pixels.
        QCOMPARE(editor->findChild<QLabel *>(QStringLiteral("accountIbanIcon"))->property("symbol").toString(),
                 ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"));
        // Rows with a name must have Save enabled with the IBAN filled in. Rows without one pass
        // through the second half, as the missing name disables the button.
        QVERIFY(editor->saveButton()->isEnabled() || name.isEmpty());
    }

    // The bank the IBAN names is kept with the account while it has no bank source of its
    // own; one it has stays.
    void theRecognisedBankIsSavedAsItsSource_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<BankSource>("current");
        QTest::addColumn<BankSource>("saved");
        QTest::newRow("KBC, none chosen") << "BE36 7340 1234 5681" << BankSource::unknown << BankSource::kbc;
        QTest::newRow("ING, none chosen") << "BE35 3101 2345 6737" << BankSource::unknown << BankSource::ing;
        // The number names another bank than the account has, and the account's own source wins.
        QTest::newRow("one chosen stays") << "BE36 7340 1234 5681" << BankSource::belfius << BankSource::belfius;
        // The number is valid but its bank is not known, so there is nothing to fill in.
        QTest::newRow("bank not in the directory") << "BE68 5390 0754 7034" << BankSource::unknown << BankSource::unknown;
        // The bank digits are those of the first row, but the check digits are 37 instead of 36. A
        // number that fails its check must not choose a bank.
        QTest::newRow("invalid") << "BE37 7340 1234 5681" << BankSource::unknown << BankSource::unknown;
    }
    void theRecognisedBankIsSavedAsItsSource()
    {
        QFETCH(QString, number);
        QFETCH(BankSource, current);
        QFETCH(BankSource, saved);
        QCOMPARE(MacAccountEditor::bankSourceFor(number, current), saved);
        // A new sheet starts with an unknown source, so the row with a bank of its own can be
        // checked through the static function alone.
        if (current != BankSource::unknown)
            return;
        QPointer<MacAccountEditor> editor = open();
        editor->nameField()->setText(QStringLiteral("Zichtrekening"));
        editor->numberField()->setText(number);
        // Checked on the account built from the fields first and, after save(), on the one in the
        // store, which tells a wrong choice from a lost one.
        QCOMPARE(editor->account().bankSource(), saved);
        QVERIFY(editor->save());
        const QList<BankAccount> accounts = m_fixture->store().bankAccountStore().allAccounts();
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts.first().bankSource(), saved);
    }

    // The hint's own example is an IBAN whose bank the directory knows.
    void theHintsExampleNamesAKnownBank()
    {
        // Its groups are held together by no-break spaces, so that a line never breaks inside it.
        static const QRegularExpression example(u"BE\\d{2}(?:\\x{00A0}\\d{4}){3}"_qs);
        // The hint is translated, so each language carries its own copy of the example and could
        // break it separately.
        for (const QString &language : {u"en"_qs, u"nl"_qs, u"fr"_qs, u"de"_qs}) {
            QLocale::setDefault(QLocale(language));
            const QRegularExpressionMatch found = example.match(L10n::mac_account_iban_footer());
            QVERIFY2(found.hasMatch(), qPrintable(language));
            // The no-break spaces serve the layout of the hint; they become plain spaces, as in
            // the numbers of the other tests.
            const auto feedback = MacAccountEditor::ibanFeedback(found.captured().replace(QChar(0x00A0), u' '));
            QVERIFY(feedback && feedback->ok);
            QVERIFY2(feedback->text != L10n::iban_valid_unknown_bank(), qPrintable(found.captured()));
        }
        QLocale::setDefault(QLocale::system());
    }

    void balanceTextReadsBack_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << "en_GB" << "-1234.5" << "-1,234.5";
        QTest::newRow("nl") << "nl_BE" << "1234.56" << "1.234,56";
        // The separator is U+202F, a narrow no-break space, written as an escape because it looks
        // like an ordinary space.
        QTest::newRow("fr") << "fr_BE" << "1234.5" << QStringLiteral("1\u202f234,5");
        QTest::newRow("whole") << "nl_BE" << "1500" << "1.500";
        QTest::newRow("rounded") << "en_GB" << "0.125" << "0.12";
    }
    void balanceTextReadsBack()
    {
        QFETCH(QString, locale);
        QFETCH(QString, amount);
        QFETCH(QString, text);
        const Decimal value = *Decimal::parse(amount);
        // No decimals at least and two at most: 1500 gets no ",00", -1234.5 keeps one digit and
        // 0.125 loses its third.
        const QString shown = IcuFormat::number(value, 0, 2, QLocale(locale));
        QCOMPARE(shown, text);
        // The parser is not told the locale, so it has to work out the separators from the text:
        // "1.500" is 1500, while "-1,234.5" is -1234.5. The comparison is with the rounded value
        // because the shown text no longer has the digits beyond two.
        QCOMPARE(DecimalInput::parse(shown), std::optional<Decimal>(value.rounded(2)));
    }

    void failedSaveKeepsTheSheetOpen()
    {
        // From here the store rejects new accounts, so save() fails for a reason that is not in
        // the form.
        QVERIFY(m_fixture->refuse(QStringLiteral("BankAccountEntity"), QStringLiteral("INSERT")));
        QPointer<MacAccountEditor> editor = open();
        QTest::keyClicks(editor->nameField(), QStringLiteral("Zicht"));
        QTest::keyClicks(editor->balanceField(), QStringLiteral("10"));
        QVERIFY(!editor->save());
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->nameField()->text(), QStringLiteral("Zicht"));
        QCOMPARE(editor->balanceField()->text(), QStringLiteral("10"));
        // The alert is looked up from the root's window and waited for, as it need not be there
        // when save() returns.
        QTRY_VERIFY(m_fixture->root->window()->findChild<QMessageBox *>(QStringLiteral("storeErrorAlert")));
        QVERIFY(m_fixture->store().bankAccountStore().allAccounts().isEmpty());
        QVERIFY(m_fixture->allow(QStringLiteral("BankAccountEntity"), QStringLiteral("INSERT")));
        // The same sheet saves once inserts are allowed again, with nothing retyped. One account
        // in the list shows that the failed attempt left none behind.
        QVERIFY(editor->save());
        QCOMPARE(m_fixture->store().bankAccountStore().allAccounts().size(), 1);
    }

    void escapeCancels()
    {
        QPointer<MacAccountEditor> editor = open();
        QTest::keyClicks(editor->nameField(), QStringLiteral("Zicht"));
        // Goes to the sheet itself, with a name typed that could have been saved; leaving this way
        // must store nothing.
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!editor);
        QVERIFY(m_fixture->store().bankAccountStore().allAccounts().isEmpty());
    }
};

// The sheet needs a full QApplication, so the variant without a GUI will not do here.
QTEST_MAIN(TestMacAccountEditor)
#include "tst_MacAccountEditor.moc"
