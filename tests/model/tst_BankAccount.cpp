/*
 * Checks BankAccount and the number matching that IBANMatcher builds on it. Numbers are first
 * normalised, then compared, then looked up in a list of accounts, and finally taken from the
 * looser text a statement gives; the tests follow that order. The rest covers what an account
 * shows of itself (masked number, name with bank), the shared default account, and identity: new
 * accounts get their own id and creation time, while copies stay equal until a field changes. Most
 * accounts come from the account() helper, and a fixed clock is used where the creation time
 * matters.
 */
#include "core/Clock.h"
#include "model/BankAccount.h"
#include "model/IBANMatcher.h"

#include <QTest>

#include <functional>

// Lets the tables carry an absent text as a value of its own, distinct from an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

static BankAccount account(const QString &name, std::optional<QString> number = std::nullopt)
{
    // No id or creation time is passed, so each call makes a new identity: two accounts built from
    // the same arguments are not equal.
    return BankAccount(name, BankSource::unknown, std::move(number), std::nullopt, AccountType::notSet,
                       QStringLiteral("banknote"), QStringLiteral("#4A90D9"), false, Decimal(0), std::nullopt,
                       std::nullopt);
}

class TestBankAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Normalising keeps letters and numbers in upper case and drops blanks and punctuation; when
    // nothing is left the result is absent, not an empty text.
    void normalize_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<QString>>("normalized");
        const auto none = std::optional<QString>();
        QTest::newRow("absent") << none << none;
        QTest::newRow("empty") << std::optional<QString>("") << none;
        QTest::newRow("blank") << std::optional<QString>(" ") << none;
        QTest::newRow("only punctuation") << std::optional<QString>(" -- . ") << none;
        QTest::newRow("Dutch IBAN") << std::optional<QString>("nl91 abna 0417 1643 00")
                                    << std::optional<QString>("NL91ABNA0417164300");
        QTest::newRow("blanks, hyphen, dot") << std::optional<QString>("be68 5390-0754.7034")
                                             << std::optional<QString>("BE68539007547034");
        QTest::newRow("slashes, tabs, no-break spaces")
            << std::optional<QString>(QString::fromUtf8("BE68/5390\t0754\u00A07034\n"))
            << std::optional<QString>("BE68539007547034");
        // The sharp s becomes two letters, so six characters turn into seven and the result cannot
        // be assumed to have the length of the input.
        QTest::newRow("full case mapping") << std::optional<QString>(QString::fromUtf8("stra\u00DFe"))
                                           << std::optional<QString>("STRASSE");
        // Letters and numbers of every script survive; validation rejects them later.
        QTest::newRow("accented letter") << std::optional<QString>(QString::fromUtf8("\u00E9-1"))
                                         << std::optional<QString>(QString::fromUtf8("\u00C91"));
        // The combining accent is neither a letter nor a number by itself, but it must not be
        // filtered away from the letter it belongs to.
        QTest::newRow("decomposed accent stays with its letter")
            << std::optional<QString>(QString::fromUtf8("e\u0301 1")) << std::optional<QString>(QString::fromUtf8("E\u03011"));
        // Only the blank goes; the digits are not turned into 0 to 9.
        QTest::newRow("Arabic-Indic digits") << std::optional<QString>(QString::fromUtf8("\u0661 \u0662"))
                                             << std::optional<QString>(QString::fromUtf8("\u0661\u0662"));
    }

    void normalize()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<QString>, normalized);
        QCOMPARE(IBANMatcher::normalize(text), normalized);
        // The overload for a view is checked with the same expectation, but only when there is a
        // text to dereference.
        if (text)
            QCOMPARE(IBANMatcher::normalize(QStringView(*text)), normalized);
    }

    void matches()
    {
        QVERIFY(IBANMatcher::matches(QString("be68 5390 0754 7034"), QString("BE68-5390-0754-7034")));
        // One differing digit is enough to refuse; the comparison does not look at check digits.
        QVERIFY(!IBANMatcher::matches(QString("BE68539007547034"), QString("BE68539007547035")));
        // Two missing numbers are not a match, otherwise all accounts without a number would count
        // as the same one.
        QVERIFY(!IBANMatcher::matches(std::nullopt, std::nullopt));
        // Identical texts still do not match when nothing is left of them after normalising.
        QVERIFY(!IBANMatcher::matches(QString(" - "), QString(" - ")));
        QVERIFY(!IBANMatcher::matches(QString(""), std::nullopt));
        QVERIFY(!IBANMatcher::matches(QString("BE68539007547034"), std::nullopt));
    }

    void accountMatching()
    {
        // Two entries hold the same number in different spelling, and the last one holds only
        // characters that normalising removes.
        const QList<BankAccount> accounts{
            account("no number"),
            account("lower case", QString("be68539007547034")),
            account("hyphens", QString("BE68-5390-0754-7034")),
            account("only hyphens", QString("---")),
        };
        const auto found = IBANMatcher::accountMatching(QString("BE68 5390 0754 7034"), accounts);
        QVERIFY(found);
        // Both the second and the third entry fit, and the first of them in list order is
        // returned.
        QCOMPARE(found->name(), "lower case");
        QCOMPARE(found->id(), accounts[1].id());

        // The same text is stored in the list, but it normalises to nothing and so finds no
        // account.
        QCOMPARE(IBANMatcher::accountMatching(QString("---"), accounts), std::nullopt);
        QCOMPARE(IBANMatcher::accountMatching(std::nullopt, accounts), std::nullopt);
        QCOMPARE(IBANMatcher::accountMatching(QString("BE68539007547034"), {}), std::nullopt);
        QCOMPARE(IBANMatcher::accountMatching(QString("NL91ABNA0417164300"), accounts), std::nullopt);

        // Archiving an account does not take it out of the matching.
        BankAccount archived = account("archived", QString("nl91abna0417164300"));
        archived.setArchived(true);
        QCOMPARE(IBANMatcher::accountMatching(QString("NL91 ABNA 0417 1643 00"), {archived})->name(), "archived");
    }

    // The number a statement names for itself, as the readers give it, and the account it
    // names among those stored.
    void accountOfStatement_data()
    {
        QTest::addColumn<std::optional<QString>>("written");
        QTest::addColumn<std::optional<QString>>("number");
        // Holds the name of the account that should be found. The number and the account are
        // separate expectations, since a number can be read without belonging to a stored account.
        QTest::addColumn<QString>("named");  // empty: none
        const auto text = [](const char *s) { return std::optional<QString>(QString::fromLatin1(s)); };
        QTest::newRow("IBAN as written") << text("BE68539007547034") << text("BE68539007547034") << "spaced";
        QTest::newRow("lower case with spaces") << text(" be68 5390 0754 7034 ") << text("BE68539007547034") << "spaced";
        // The part before the slash is dropped, so only the account number remains of the text.
        QTest::newRow("MT940 BIC before it") << text("KREDBEBB/BE68539007547034") << text("BE68539007547034") << "spaced";
        QTest::newRow("MT940 currency after it") << text("BE68539007547034 EUR") << text("BE68539007547034") << "spaced";
        // These twelve digits are what follows BE68 in the stored IBAN. The account is found
        // through them, while the number itself is returned without country code or check digits.
        QTest::newRow("Belgian number without IBAN") << text("539-0075470-34") << text("539007547034") << "spaced";
        // The number is read correctly, but none of the stored accounts has it.
        QTest::newRow("another account") << text("BE71 0961 2345 6769") << text("BE71096123456769") << "";
        QTest::newRow("none") << std::optional<QString>() << std::optional<QString>() << "";
        QTest::newRow("blank") << text(" / ") << std::optional<QString>() << "";
        // Two IBANs of 16 characters and four more make 36, above the 34 an IBAN may have. The
        // text is refused as a whole, not cut to a number that would fit.
        QTest::newRow("longer than an IBAN") << text("BE68539007547034BE68539007547034BE68") << std::optional<QString>() << "";
    }
    void accountOfStatement()
    {
        QFETCH(std::optional<QString>, written);
        QFETCH(std::optional<QString>, number);
        QFETCH(QString, named);
        // The account without a number must be passed over, and the stored spelling differs from
        // most of the written ones, so a plain text comparison would not do.
        const QList<BankAccount> accounts{
            ::account("no number"),
            ::account("Dutch", QString("NL91 ABNA 0417 1643 00")),
            ::account("spaced", QString("be68 5390 0754 7034")),
        };
        QCOMPARE(IBANMatcher::statementNumber(written), number);
        const std::optional<BankAccount> found = IBANMatcher::accountOfStatement(written, accounts);
        // No account is turned into an empty name to compare with the column; QString treats null
        // and empty as equal here.
        QCOMPARE(found ? found->name() : QString(), named);
    }

    // The mask is two bullets and the last four characters, counted after white space is removed;
    // with fewer than four there is no mask.
    void maskedAccountNumber_data()
    {
        QTest::addColumn<std::optional<QString>>("number");
        QTest::addColumn<std::optional<QString>>("masked");
        const auto none = std::optional<QString>();
        QTest::newRow("absent") << none << none;
        QTest::newRow("three after removing the blank") << std::optional<QString>("12 3") << none;
        // Exactly four characters is the lower bound, where the mask still shows the whole number.
        QTest::newRow("four") << std::optional<QString>("1234") << std::optional<QString>(QString::fromUtf8("\u2022\u20221234"));
        QTest::newRow("IBAN") << std::optional<QString>("BE68 5390 0754 7034")
                              << std::optional<QString>(QString::fromUtf8("\u2022\u20227034"));
        // Tab, line feed, no-break space and en space all go. The last one stands between 703 and
        // 4, so the tail is 7034 only if it is removed before counting.
        QTest::newRow("other white space")
            << std::optional<QString>(QString::fromUtf8("BE68\t5390\n0754\u00A0703\u20024"))
            << std::optional<QString>(QString::fromUtf8("\u2022\u20227034"));
        // Unlike in IBANMatcher::normalize, the hyphen stays and takes one of the four places:
        // 12-34 ends in 2-34.
        QTest::newRow("punctuation is kept") << std::optional<QString>("12-34")
                                             << std::optional<QString>(QString::fromUtf8("\u2022\u20222-34"));
        // The e and its combining accent are two code units but one character. The text therefore
        // has four characters and is shown whole; counting units would lose the 1.
        QTest::newRow("characters, not code units")
            << std::optional<QString>(QString::fromUtf8("12e\u03013"))
            << std::optional<QString>(QString::fromUtf8("\u2022\u202212e\u03013"));
        QTest::newRow("only white space") << std::optional<QString>(" \t\n ") << none;
    }

    void maskedAccountNumber()
    {
        QFETCH(std::optional<QString>, number);
        QFETCH(std::optional<QString>, masked);
        QCOMPARE(account("a", number).maskedAccountNumber(), masked);
    }

    void nameWithBank_data()
    {
        // The source travels as an int and is cast back in the test, so the enum needs no metatype
        // declaration here.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("label");
        QTest::newRow("kbc") << int(BankSource::kbc) << "Daily (KBC)";
        QTest::newRow("fortis") << int(BankSource::fortis) << "Daily (BNP Paribas Fortis)";
        QTest::newRow("ing") << int(BankSource::ing) << "Daily (ING Belgium)";
        // Manual and unknown name no bank, so the label is the bare name without brackets.
        QTest::newRow("manual") << int(BankSource::manual) << "Daily";
        QTest::newRow("unknown") << int(BankSource::unknown) << "Daily";
    }

    void nameWithBank()
    {
        QFETCH(int, source);
        QFETCH(QString, label);
        BankAccount daily = account("Daily");
        daily.setBankSource(BankSource(source));
        QCOMPARE(daily.nameWithBank(), label);
    }

    void defaultAccount()
    {
        const BankAccount &main = BankAccount::defaultAccount();
        // The id is a fixed value and not a generated one, so it is the same in each run.
        QCOMPARE(BankAccount::defaultAccountID(), QUuid(QStringLiteral("00000000-0000-0000-0000-000000000001")));
        QCOMPARE(main.id(), BankAccount::defaultAccountID());
        QCOMPARE(main.name(), "Main Account");
        QCOMPARE(main.nameWithBank(), "Main Account");
        QCOMPARE(main.bankSource(), BankSource::unknown);
        QCOMPARE(main.accountNumber(), std::nullopt);
        QCOMPARE(main.note(), std::nullopt);
        QCOMPARE(main.accountType(), AccountType::notSet);
        QCOMPARE(main.iconName(), "banknote");
        QCOMPARE(main.colorHex(), "#4A90D9");
        QVERIFY(!main.isArchived());
        QVERIFY(main.startingBalance().isZero());
        QCOMPARE(main.startingBalanceDate(), std::nullopt);
        QCOMPARE(main.entityId(), std::nullopt);
        // Only validity is checked, because the moment of creation is not known to the test.
        QVERIFY(main.createdAt().isValid());

        const BankAccount again = BankAccount::defaultAccount();
        QVERIFY(again == main);
        QCOMPARE(again.createdAt(), main.createdAt());
        // The same object is returned each time, which keeps its creation time stable and lets
        // callers hold the reference, as main does here.
        QCOMPARE(&BankAccount::defaultAccount(), &main);
    }

    void newValuesGetFreshIdentity()
    {
        const QDateTime now(QDate(2026, 3, 1), QTime(9, 30));
        // Must be in place before the accounts are built, since they take their creation time from
        // the clock. It stays in force until the end of the test.
        ScopedFixedClock clock(now);
        const BankAccount a = account("a");
        const BankAccount b = account("a");
        QCOMPARE(a.createdAt(), now);
        QVERIFY(!a.id().isNull());
        QVERIFY(a.id() != b.id());
        QVERIFY(a.createdAt().isValid());
        // Under the fixed clock the names and creation times agree, so the ids alone make the two
        // differ.
        QVERIFY(a != b);
    }

    void equalityAndHash()
    {
        BankAccount a = account("Daily", QString("BE68539007547034"));
        a.setStartingBalance(*Decimal::parse(u"1.0"));
        a.setStartingBalanceDate(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        // A copy keeps the id and the creation time; without that, the comparisons below could not
        // succeed.
        BankAccount b = a;
        // 1.0 and 1.00 are the same amount written with another scale, so both equality and hash
        // must go by value.
        b.setStartingBalance(*Decimal::parse(u"1.00"));
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));

        // Canonically equivalent texts are the same characters.
        BankAccount composed = a;
        composed.setName(QString::fromUtf8("Caf\u00E9"));
        BankAccount decomposed = a;
        decomposed.setName(QString::fromUtf8("Cafe\u0301"));
        QVERIFY(composed == decomposed);
        // Equal values have to hash equally, so the hash cannot be taken from the raw code units
        // of the name: one form has four, the other five.
        QCOMPARE(qHash(composed), qHash(decomposed));

        // Each entry alters one property and must break equality. The number is compared as
        // written, so a change of case alone counts, unlike in IBANMatcher::matches. An empty note
        // likewise differs from an absent one. A new field of BankAccount needs an entry here to
        // be covered.
        const QList<std::function<void(BankAccount &)>> changes{
            [](BankAccount &x) { x.setName("Other"); },
            [](BankAccount &x) { x.setBankSource(BankSource::kbc); },
            [](BankAccount &x) { x.setAccountNumber(std::nullopt); },
            [](BankAccount &x) { x.setAccountNumber(QString("be68539007547034")); },
            [](BankAccount &x) { x.setNote(QString()); },
            [](BankAccount &x) { x.setAccountType(AccountType::savings); },
            [](BankAccount &x) { x.setIconName("creditcard"); },
            [](BankAccount &x) { x.setColorHex("#000000"); },
            [](BankAccount &x) { x.setArchived(true); },
            [](BankAccount &x) { x.setStartingBalance(Decimal(2)); },
            [](BankAccount &x) { x.setStartingBalanceDate(std::nullopt); },
            [](BankAccount &x) { x.setEntityId(QUuid::createUuid()); },
            [](BankAccount &x) {
                // The creation time is changed by building the account anew with its own id; one
                // millisecond is enough to make it different.
                x = BankAccount(x.id(), x.name(), x.bankSource(), x.accountNumber(), x.note(), x.accountType(),
                                x.iconName(), x.colorHex(), x.isArchived(), x.startingBalance(),
                                x.startingBalanceDate(), x.entityId(), x.createdAt().addMSecs(1));
            },
            [](BankAccount &x) {
                // Here all values, the creation time included, are carried over and only the id is
                // new.
                x = BankAccount(QUuid::createUuid(), x.name(), x.bankSource(), x.accountNumber(), x.note(),
                                x.accountType(), x.iconName(), x.colorHex(), x.isArchived(), x.startingBalance(),
                                x.startingBalanceDate(), x.entityId(), x.createdAt());
            },
        };
        for (qsizetype i = 0; i < changes.size(); ++i) {
            // Each change starts from a fresh copy, so an earlier one cannot hide a field that
            // equality ignores.
            BankAccount changed = a;
            changes[i](changed);
            // The entries have no names, so the message gives the index in the list, counted from
            // 0.
            QVERIFY2(changed != a, qPrintable(QString::number(i)));
        }
    }
};

QTEST_GUILESS_MAIN(TestBankAccount)
#include "tst_BankAccount.moc"
