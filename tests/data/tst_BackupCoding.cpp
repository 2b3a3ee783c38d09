/*
 * Checks the JSON form of a backup: a document built in code must give one fixed text byte for
 * byte and be read back from it, and small edits to a minimal text must be taken or refused as
 * listed. There are two ways of reading, decode(), which gives the whole document, and
 * decodeLeavingRows(), which leaves the transactions in the text for a row reader, and they must
 * agree. goldenDocument() and the golden text describe the same backup and have to change
 * together. The strictness rows look for pieces of the minimal text, so they depend on its exact
 * spelling and spacing.
 */
#include "data/BackupCoding.h"

#include <QTest>
#include <QTimeZone>

// Lets the optional error be a column of test data, which Qt stores in a QVariant. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<BackupError>)

namespace {

QUuid uuid(const char *text)
{
    return QUuid(QString::fromLatin1(text));
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// A little of everything the writer has a rule for.
BackupDocument goldenDocument()
{
    using D = BackupDocument;
    // What is left unset shows in the golden text as well: is_archived, sort_order and the fiscal
    // year fields are written from their defaults, and optional members without a value are left
    // out.
    D document;
    document.version = 2;
    document.exportedAt = utc(2025, 3, 1, 14, 5, 9, 750);  // the fraction is not written

    D::Account account;
    // Given in lower case here, while the golden text has it in upper case: the writer fixes the
    // case.
    account.id = uuid("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}");
    // The slash is there for the escaping rule: the golden text has it as \/.
    account.name = QStringLiteral("Zicht/Spaar");
    account.bankSource = QStringLiteral("KBC");
    account.accountType = QStringLiteral("savings");
    account.iconName = QStringLiteral("banknote");
    account.colorHex = QStringLiteral("#336699");
    // Digits and a power of ten: -125 times 10 to the power -1 is -12.5.
    account.startingBalance = Decimal::fromParts(-125, -1);
    account.createdAt = utc(2024, 1, 2, 3, 4, 5);
    document.accounts.append(account);

    D::Row row;
    row.id = uuid("{0e7a3c1d-5b2f-4c8e-9a10-abcdefabcdef}");
    row.date = utc(2025, 2, 28, 23, 0, 0);
    // Holds three cases for the string writer: é goes out as plain UTF-8, while the quotes and the
    // line break are escaped.
    row.descriptionText = QStringLiteral("Café \"De Hoek\"\n");
    // This is -12.50 with its trailing zero, and the text must still say "-12.5". Amounts are
    // written in their shortest form.
    row.amount = Decimal::fromParts(-1250, -2);
    row.currency = QStringLiteral("EUR");
    row.counterparty = QStringLiteral("A/B");
    row.categoryRawValue = QStringLiteral("custom:1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    // As a double this float is about 0.800000012, so the writer must use the shortest text that
    // fits a float to get the 0.8 of the golden text.
    row.confidence = 0.8f;
    row.bankSource = QStringLiteral("KBC");
    row.importedAt = utc(2025, 3, 1, 8, 0, 0);
    row.accountId = account.id;
    document.transactions.append(row);

    D::Settings settings;
    D::Settings::Budgets budgets;
    budgets.alertsEnabled = true;
    budgets.maxAlerts = 3;
    budgets.comparisonPeriod = QStringLiteral("lastMonth");
    // The fourth member is left without a value, and the golden text has no key for it. The limit
    // is a string there, while the threshold is a number.
    budgets.categories.append({QStringLiteral("groceries"), 50, true, std::nullopt, QStringLiteral("300")});
    settings.budgets = budgets;
    D::Settings::Fire fire;
    fire.withdrawalRate = 0.04;
    fire.realReturn = 0.05;
    fire.currentAge = 35;
    fire.targetRetirementAge = 65;
    fire.contributionAnnualRaise = 0;
    settings.fire = fire;
    // An empty list that is set is not the same as no list: it is written as [], whereas an unset
    // one would leave the key out. The snapshots, transfers and entity settings below follow the
    // same rule.
    settings.subscriptionDecisions = QList<D::Settings::SubscriptionDecision>();
    document.settings = settings;
    document.netWorthSnapshots = QList<D::NetWorthSnapshot>();

    D::Entity entity;
    entity.id = uuid("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}");
    entity.displayName = QStringLiteral("Huishouden");
    entity.kind = QStringLiteral("household");
    entity.countryCode = QStringLiteral("BE");
    entity.defaultCurrencyCode = QStringLiteral("EUR");
    entity.iconName = QStringLiteral("house.fill");
    entity.colorIdentifier = QStringLiteral("blue");
    entity.isDefault = true;
    entity.createdAt = utc(2024, 1, 1, 0, 0, 0);
    document.entities = QList<D::Entity>{entity};
    document.interEntityTransfers = QList<D::Transfer>();
    document.entitySettings = QList<D::EntitySettings>();
    return document;
}

// The texts (after the class: raw string literals confuse moc).
extern const char *const golden;
// The smallest backup: the required members and one transaction.
extern const char *const minimal;

} // namespace

class TestBackupCoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesTheGoldenFile()
    {
        const std::optional<QByteArray> bytes = BackupCoding::encode(goldenDocument());
        QVERIFY(bytes);
        // Compared as text rather than bytes so that a failure prints something readable.
        QCOMPARE(QString::fromUtf8(*bytes), QString::fromUtf8(golden));
        QVERIFY(!bytes->contains("null"));
    }

    void readsWhatItWrites()
    {
        const BackupResult<BackupDocument> read = BackupCoding::decode(QByteArray(golden));
        QVERIFY(read);
        const BackupDocument &document = read.value();
        QCOMPARE(document.version, 2);
        // The 750 milliseconds set in goldenDocument() are gone, because times are written in
        // whole seconds.
        QCOMPARE(document.exportedAt, utc(2025, 3, 1, 14, 5, 9));
        QCOMPARE(document.transactions.size(), 1);
        // The amount was built as -1250 hundredths and is expected as -125 tenths, the form it was
        // written in.
        QCOMPARE(document.transactions[0].amount, Decimal::fromParts(-125, -1));
        QCOMPARE(document.transactions[0].confidence, std::optional<float>(0.8f));
        QCOMPARE(document.transactions[0].counterparty, std::optional<QString>(QStringLiteral("A/B")));
        QCOMPARE(document.transactions[0].descriptionText, QStringLiteral("Café \"De Hoek\"\n"));
        QVERIFY(!document.transactions[0].subcategoryRawValue);
        QCOMPARE(document.settings->budgets->categories[0].budgetLimit, std::optional<QString>(QStringLiteral("300")));
        // Writing the document that was read must give the same bytes again. This covers the
        // fields not compared one by one above.
        QCOMPARE(BackupCoding::encode(document), std::optional<QByteArray>(QByteArray(golden)));
    }

    void refusesNumbersJsonCannotCarry()
    {
        BackupDocument document = goldenDocument();
        // NaN has no JSON form. The encoder gives no bytes at all rather than a text with a gap or
        // a null in it.
        document.settings->fire->realReturn = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(!BackupCoding::encode(document));
    }

    // Each row replaces one piece of the minimal text and names the error expected, or none if the
    // edited text must still be read. An empty "from" leaves the text as it is.
    void strictness_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<std::optional<BackupError>>("error");
        const std::optional<BackupError> fine;
        const std::optional<BackupError> no = BackupError::notABackup();
        QTest::newRow("as written") << QByteArray() << QByteArray() << fine;
        QTest::newRow("null required at depth")
            << QByteArray(R"("user_corrected": false)") << QByteArray(R"("user_corrected": null)") << no;
        QTest::newRow("required missing at depth") << QByteArray(R"("user_corrected": false,)") << QByteArray() << no;
        QTest::newRow("required missing at the top")
            << QByteArray(R"("exported_at": "2025-03-01T14:05:09Z",)") << QByteArray() << no;
        // Amounts have to be strings holding a plain decimal. A JSON number is refused even when
        // it has the same value, as are a comma, an exponent, trailing letters and empty text.
        QTest::newRow("amount as a number") << QByteArray(R"("-3.5")") << QByteArray("-3.5") << no;
        QTest::newRow("amount with a comma") << QByteArray(R"("-3.5")") << QByteArray(R"("-3,5")") << no;
        QTest::newRow("amount with an exponent") << QByteArray(R"("-3.5")") << QByteArray(R"("-35e-1")") << no;
        QTest::newRow("amount with a tail") << QByteArray(R"("-3.5")") << QByteArray(R"("-3.5abc")") << no;
        QTest::newRow("empty amount") << QByteArray(R"("-3.5")") << QByteArray(R"("")") << no;
        // Times are taken in one form only, whole seconds ending in Z, and the day must exist:
        // February 30 is refused rather than moved into March.
        QTest::newRow("fractional seconds")
            << QByteArray("2025-03-01T10:00:00Z") << QByteArray("2025-03-01T10:00:00.250Z") << no;
        QTest::newRow("offset instead of Z")
            << QByteArray("2025-03-01T10:00:00Z") << QByteArray("2025-03-01T10:00:00+01:00") << no;
        QTest::newRow("no such day") << QByteArray("2025-03-01T10:00:00Z") << QByteArray("2025-02-30T10:00:00Z") << no;
        QTest::newRow("braced uuid") << QByteArray(R"("1B4E28BA-2FA1-11D2-883F-0016D3CCA427")")
                                     << QByteArray(R"("{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}")") << no;
        QTest::newRow("lower-case uuid") << QByteArray("1B4E28BA-2FA1-11D2-883F-0016D3CCA427")
                                         << QByteArray("1b4e28ba-2fa1-11d2-883f-0016d3cca427") << fine;
        // Only this row expects another error than notABackup: the file is recognised, and the
        // error carries the version number it found.
        QTest::newRow("version 3") << QByteArray(R"("version": 1)") << QByteArray(R"("version": 3)")
                                   << std::optional<BackupError>(BackupError::unsupportedVersion(3));
        // Only versions above the supported ones are refused, so 0 and -1 pass just as 1 does.
        QTest::newRow("version 0") << QByteArray(R"("version": 1)") << QByteArray(R"("version": 0)") << fine;
        QTest::newRow("version -1") << QByteArray(R"("version": 1)") << QByteArray(R"("version": -1)") << fine;
        // 1.0 equals 1 but is refused: the version has to be written as an integer.
        QTest::newRow("version with a fraction") << QByteArray(R"("version": 1)") << QByteArray(R"("version": 1.0)") << no;
        QTest::newRow("version as text") << QByteArray(R"("version": 1)") << QByteArray(R"("version": "1")") << no;
        // exported_at and exportedAt name the same field, so having both counts as giving it
        // twice.
        QTest::newRow("both spellings of a key")
            << QByteArray(R"("version": 1,)") << QByteArray(R"("version": 1, "exportedAt": "2025-03-01T14:05:09Z",)")
            << no;
        QTest::newRow("a key twice") << QByteArray(R"("version": 1,)") << QByteArray(R"("version": 1, "version": 1,)")
                                     << no;
        // Repeating a key is refused even where its value would be ignored, so the reader must
        // remember the unknown keys of an object too.
        QTest::newRow("an unknown key twice")
            << QByteArray(R"("version": 1,)") << QByteArray(R"("version": 1, "comment": 1, "comment": 2,)") << no;
        // An unknown key is skipped with all it contains. The null in the nested array does no
        // harm there, though it would in a required member.
        QTest::newRow("an unknown key") << QByteArray(R"("version": 1,)")
                                        << QByteArray(R"("version": 1, "comment": {"a": [1, null]},)") << fine;
        QTest::newRow("the field's own name")
            << QByteArray(R"("exported_at")") << QByteArray(R"("exportedAt")") << fine;
        QTest::newRow("upper-case snake key")
            << QByteArray(R"("exported_at")") << QByteArray(R"("EXPORTED_AT")") << fine;
        // For an optional member null means the same as leaving it out; for a required one, as in
        // the second row of this table, it is an error.
        QTest::newRow("null optional") << QByteArray(R"("currency": "EUR",)")
                                       << QByteArray(R"("currency": "EUR", "counterparty": null,)") << fine;
        QTest::newRow("text for a flag")
            << QByteArray(R"("user_corrected": false)") << QByteArray(R"("user_corrected": "false")") << no;
        QTest::newRow("trailing comma") << QByteArray(R"("KBC",)") << QByteArray(R"("KBC",,)") << no;
        QTest::newRow("text after the document") << QByteArray("\"}]}") << QByteArray("\"}]} x") << no;
        QTest::newRow("top level array") << QByteArray(R"({"version")") << QByteArray(R"([{"version")") << no;
        QTest::newRow("lone surrogate escape") << QByteArray("Koffie") << QByteArray(R"(Koffie\ud800)") << no;
        QTest::newRow("surrogate pair escape") << QByteArray("Koffie") << QByteArray(R"(Koffie\ud83d\ude00)") << fine;
        // This is an ordinary literal, so \xff is a real byte in the text, and one that never
        // occurs in UTF-8.
        QTest::newRow("invalid UTF-8") << QByteArray("Koffie") << QByteArray("Koff\xff") << no;
    }

    void strictness()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(std::optional<BackupError>, error);
        QByteArray text(minimal);
        if (!from.isEmpty()) {
            // Without this check a row whose piece is no longer in the minimal text would decode
            // it unedited and test nothing.
            QVERIFY2(text.contains(from), from.constData());
            text.replace(from, to);
        }
        const BackupResult<BackupDocument> read = BackupCoding::decode(text);
        // The restore's reading, which leaves the rows in the text, takes and refuses the same.
        const BackupResult<BackupCoding::Decoded> leaving = BackupCoding::decodeLeavingRows(text);
        if (error) {
            QVERIFY(!read);
            QCOMPARE(read.error(), *error);
            // The version is compared as well as the error, so that "version 3" must report 3 by
            // both ways of reading.
            QCOMPARE(read.error().version(), error->version());
            QVERIFY(!leaving);
            QCOMPARE(leaving.error(), *error);
            QCOMPARE(leaving.error().version(), error->version());
        } else {
            QVERIFY(read);
            QCOMPARE(read.value().transactions.size(), 1);
            QVERIFY(leaving);
            // The row itself is still in the text at this point; its key shows that it was found
            // and checked.
            QCOMPARE(leaving.value().rowKeys.size(), size_t(1));
        }
    }

    // The rows read again, passing over some, are those decode() gives, each with only its
    // own optional members; the rest of the document is decode()'s.
    void leavingRowsReadsTheSameRows()
    {
        BackupDocument document = goldenDocument();
        // Adds five rows with amounts from -1 to -5. Rows 1, 3 and 5 lose their counterparty and
        // only row 3 has a subcategory, so neighbouring rows differ in which optional members they
        // have.
        for (int i = 1; i < 6; ++i) {
            BackupDocument::Row row = document.transactions[0];
            row.id = QUuid::createUuid();
            row.amount = Decimal(-i);
            row.descriptionText = QStringLiteral("Rij %1").arg(i);
            if (i % 2)
                row.counterparty.reset();
            if (i == 3)
                row.subcategoryRawValue = QStringLiteral("coffee");
            document.transactions.append(row);
        }
        const QByteArray bytes = *BackupCoding::encode(document);
        const BackupDocument whole = BackupCoding::decode(bytes).value();
        BackupResult<BackupCoding::Decoded> leaving = BackupCoding::decodeLeavingRows(bytes);
        QVERIFY(leaving);
        QCOMPARE(leaving.value().rowKeys.size(), size_t(whole.transactions.size()));
        for (qsizetype i = 0; i < whole.transactions.size(); ++i) {
            // The id and amount of each row are at hand without reading the row again, and in the
            // order of the text.
            QCOMPARE(leaving.value().rowKeys[size_t(i)].id, whole.transactions[i].id);
            QCOMPARE(leaving.value().rowKeys[size_t(i)].amount, whole.transactions[i].amount);
        }
        BackupDocument rest = whole;
        rest.transactions.clear();
        QVERIFY(leaving.value().document.transactions.isEmpty());
        // Documents are compared through their encoded bytes, which covers every written field at
        // once.
        QCOMPARE(BackupCoding::encode(leaving.value().document), BackupCoding::encode(rest));

        BackupDocument again = rest;
        BackupDocument expected = rest;
        BackupCoding::RowReader rows = leaving.value().rows();
        // One row object serves all the reads, so read() must clear what the previous row left.
        // Row 0 has a counterparty and row 1 has none; row 3 has a subcategory and row 4 has none.
        BackupDocument::Row row;
        // Row 2 is passed over, so the reader has to skip a row in the text and still start row 3
        // in the right place.
        for (const qsizetype i : {0, 1, 3, 4, 5}) {
            QVERIFY(rows.read(i, row));
            again.transactions.append(row);
            expected.transactions.append(whole.transactions[i]);
        }
        QCOMPARE(BackupCoding::encode(again), BackupCoding::encode(expected));
        QVERIFY(!rows.read(2, row));  // forward only
    }

    void surrogatePairsReadAsOneCharacter()
    {
        QByteArray text(minimal);
        text.replace("Koffie", R"(\ud83d\ude00 \u00e9)");
        const BackupResult<BackupDocument> read = BackupCoding::decode(text);
        QVERIFY(read);
        QCOMPARE(read.value().transactions[0].descriptionText, QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xA9"));
    }

    // Sections missing from the text stay unset instead of becoming empty lists, so a caller can
    // tell "not in this backup" from "none".
    void aDocumentOfTheRequiredMembersAlone()
    {
        const BackupResult<BackupDocument> read = BackupCoding::decode(QByteArray(minimal));
        QVERIFY(read);
        QVERIFY(!read.value().settings);
        QVERIFY(!read.value().netWorthSnapshots);
        QVERIFY(!read.value().entities);
        QVERIFY(!read.value().interEntityTransfers);
        QVERIFY(!read.value().entitySettings);
    }

    void emptyAndOversizedInput()
    {
        // No bytes at all and an object without members get the same error: neither is taken for a
        // backup with nothing in it.
        QCOMPARE(BackupCoding::decode(QByteArray()).error(), BackupError::notABackup());
        QCOMPARE(BackupCoding::decode(QByteArray("{}")).error(), BackupError::notABackup());
    }

    // The rule, by example: EXPORTED_AT is split at the underscore, the first word goes to lower
    // case and the next gets a capital, giving exportedAt. A key without underscores is left
    // alone, capitals included.
    void fieldNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("snake") << "exported_at" << "exportedAt";
        QTest::newRow("upper snake") << "EXPORTED_AT" << "exportedAt";
        QTest::newRow("three words") << "counterparty_account_number" << "counterpartyAccountNumber";
        QTest::newRow("camel kept") << "exportedAt" << "exportedAt";
        QTest::newRow("one word") << "version" << "version";
        // Underscores at the ends are kept and only those between words are removed; a key of
        // nothing but underscores comes back as it is.
        QTest::newRow("leading and trailing") << "_exported_at_" << "_exportedAt_";
        QTest::newRow("only underscores") << "__" << "__";
    }

    void fieldNames()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QCOMPARE(BackupCoding::fieldName(key), name);
    }

    // The accepted form is digits with an optional minus in front and an optional point that has
    // digits after it. The whole text must fit, so grouping commas, a plus, an exponent or a space
    // refuse it.
    void decimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "12.50" << true;
        QTest::newRow("negative") << "-0.03" << true;
        QTest::newRow("whole") << "1200" << true;
        QTest::newRow("grouped") << "1,234.5" << false;
        QTest::newRow("tail") << "12abc" << false;
        QTest::newRow("exponent") << "1e3" << false;
        QTest::newRow("plus") << "+1" << false;
        QTest::newRow("bare point") << "1." << false;
        QTest::newRow("word") << "none" << false;
        QTest::newRow("space") << " 1" << false;
    }

    void decimals()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(BackupCoding::parseDecimal(text).has_value(), accepted);
    }
};

namespace {

// The exact bytes the encoder must give: keys in alphabetical order, two spaces per level, slashes
// escaped and a line break at the end. In a raw literal \n and \/ are two characters each, just as
// they stand in the file. The brace must follow the opening parenthesis directly, because a line
// break there would be part of the text.
extern const char *const golden = R"({
  "accounts": [
    {
      "account_type": "savings",
      "bank_source": "KBC",
      "color_hex": "#336699",
      "created_at": "2024-01-02T03:04:05Z",
      "icon_name": "banknote",
      "id": "1B4E28BA-2FA1-11D2-883F-0016D3CCA427",
      "is_archived": false,
      "name": "Zicht\/Spaar",
      "starting_balance": "-12.5"
    }
  ],
  "custom_categories": [],
  "entities": [
    {
      "color_identifier": "blue",
      "country_code": "BE",
      "created_at": "2024-01-01T00:00:00Z",
      "default_currency_code": "EUR",
      "display_name": "Huishouden",
      "fiscal_year_start_day": 1,
      "fiscal_year_start_month": 1,
      "icon_name": "house.fill",
      "id": "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE",
      "is_archived": false,
      "is_default": true,
      "kind": "household",
      "sort_order": 0
    }
  ],
  "entity_settings": [],
  "exported_at": "2025-03-01T14:05:09Z",
  "inter_entity_transfers": [],
  "learned_rules": [],
  "net_worth_items": [],
  "net_worth_snapshots": [],
  "savings_goals": [],
  "settings": {
    "budgets": {
      "alerts_enabled": true,
      "categories": [
        {
          "budget_limit": "300",
          "category_raw_value": "groceries",
          "enabled": true,
          "threshold": 50
        }
      ],
      "comparison_period": "lastMonth",
      "max_alerts": 3
    },
    "fire": {
      "contribution_annual_raise": 0,
      "current_age": 35,
      "real_return": 0.05,
      "target_retirement_age": 65,
      "withdrawal_rate": 0.04
    },
    "subscription_decisions": []
  },
  "transactions": [
    {
      "account_id": "1B4E28BA-2FA1-11D2-883F-0016D3CCA427",
      "amount": "-12.5",
      "bank_source": "KBC",
      "category_raw_value": "custom:1B4E28BA-2FA1-11D2-883F-0016D3CCA427",
      "confidence": 0.8,
      "counterparty": "A\/B",
      "currency": "EUR",
      "date": "2025-02-28T23:00:00Z",
      "description_text": "Café \"De Hoek\"\n",
      "id": "0E7A3C1D-5B2F-4C8E-9A10-ABCDEFABCDEF",
      "imported_at": "2025-03-01T08:00:00Z",
      "user_corrected": false
    }
  ],
  "version": 2
}
)";

// strictness() searches this text for its pieces, and QByteArray::replace changes every
// occurrence. A piece used there should therefore stay unique here: a second "KBC", for example,
// would be edited along with the first.
extern const char *const minimal = R"({"version": 1, "exported_at": "2025-03-01T14:05:09Z",
 "accounts": [], "custom_categories": [], "savings_goals": [], "net_worth_items": [], "learned_rules": [],
 "transactions": [{"id": "1B4E28BA-2FA1-11D2-883F-0016D3CCA427", "date": "2025-03-01T10:00:00Z",
   "description_text": "Koffie", "amount": "-3.5", "currency": "EUR", "user_corrected": false,
   "bank_source": "KBC", "imported_at": "2025-03-01T11:00:00Z"}]})";

} // namespace

QTEST_GUILESS_MAIN(TestBackupCoding)
#include "tst_BackupCoding.moc"
