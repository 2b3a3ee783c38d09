/*
 * Checks how columns of a bank CSV get a role and a confidence from three sources: the header
 * text, sample values, and the JSON answer of a language model. The header and value tables call
 * one classification step each, while the later tests run the whole classification over a
 * structure built in memory, so no text is decoded or split here. Model tests queue an answer or a
 * failure first, then classify, then look at the recorded requests, so they see both what was sent
 * and how the answer was mapped. Each test makes its own classifier and model, so the tests share
 * no state and need no order.
 */
#include "import/ColumnClassifier.h"
#include "import/DelimiterDetector.h"
#include "import/ImportKeywords.h"
#include "platform/ScriptedLanguageModel.h"

#include <QtTest>

// Sets the fields by hand instead of running detection, so the rows arrive exactly as a test wrote
// them: untrimmed, and with short rows still in place. The fields not set here keep their
// defaults.
static CSVStructure structure(const QStringList &headers, const QList<QStringList> &rows = {})
{
    CSVStructure s;
    s.delimiter = u';';
    s.headers = headers;
    s.dataLines = rows;
    return s;
}

static QList<QStringList> column(const QStringList &values)
{
    QList<QStringList> rows;
    for (const QString &value : values)
        rows.append({value});
    return rows;
}

class TestColumnClassifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keywordTableCounts();
    void headers_data();
    void headers();
    void belgianHeaderSet();
    void values_data();
    void values();
    void samplesTakeFiveLinesTrimmed();
    void conflictsAndOverallConfidence();
    void unlabelledAmountWithoutMinusIsLessSure();

    void modelInstructionsAndPrompt();
    void modelUnavailableBuildsNoPrompt();
    void modelAnswers_data();
    void modelAnswers();
    void modelRequestCarriesTheSchema();
};

void TestColumnClassifier::keywordTableCounts()
{
    // The counts pin the size of each keyword list, so adding or removing a keyword fails here
    // until the number is changed with it.
    const QList<std::pair<QString, int>> expected = {
        {"dateHeaders", 11}, {"amountHeaders", 5}, {"balanceHeaders", 8}, {"currencyHeaders", 4},
        {"counterpartyHeaders", 10}, {"counterpartyAccountHeaders", 7}, {"communicationHeaders", 13},
        {"transactionTypeHeaders", 9}, {"accountHeaders", 9}, {"currencyCodes", 9}};
    for (const auto &[name, count] : expected) {
        QCOMPARE(ImportKeywords::list(name).size(), count);
        // Headers such as "BEDRAG (EUR)" match whatever their case, which relies on the keywords
        // being stored in lower case. A keyword with a capital in it could miss a header that was
        // lowered for the comparison. Currency codes follow the opposite rule and are stored in
        // upper case.
        for (const QString &entry : ImportKeywords::list(name)) {
            if (name == u"currencyCodes")
                QCOMPARE(entry, entry.toUpper());
            else
                QCOMPARE(entry, entry.toLower());
        }
    }
    // Looking up an entry by position pins the order of the list as well as its content. Index 11
    // is the twelfth of thirteen communication headers, and its accents also show that the
    // keywords keep their encoding.
    QCOMPARE(ImportKeywords::list(u"dateHeaders").first(), QStringLiteral("datum"));
    QCOMPARE(ImportKeywords::list(u"communicationHeaders").at(11), QStringLiteral("référence"));
    // An unknown name gives an empty list and no error, so a mistyped list name shows up only as
    // columns that never match. The size check in the loop above guards the names used there.
    QVERIFY(ImportKeywords::list(u"noSuchList").isEmpty());
    QCOMPARE(ColumnClassifier().accountHeaders, ImportKeywords::list(u"accountHeaders"));
}

void TestColumnClassifier::headers_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<ColumnRole>("role");
    QTest::addColumn<float>("confidence");
    // A date keyword may stand anywhere in the header: "updated" holds "date" from its third
    // letter on, and that is enough for 0.9.
    QTest::newRow("Updated contains date") << "Updated" << ColumnRole::date << 0.9f;
    QTest::newRow("Munteenheid contains munt") << "Munteenheid" << ColumnRole::currency << 0.9f;
    // The padding has to go before the comparison, because an amount keyword counts only at the
    // start of the header.
    QTest::newRow("BEDRAG (EUR) padded") << "  BEDRAG (EUR) " << ColumnRole::amount << 0.9f;
    // Here "amount" stands in the second word, so the header gives no role. Ignore at 0 is also
    // what lets the full classification turn to the sample values, as
    // unlabelledAmountWithoutMinusIsLessSure shows with this same header.
    QTest::newRow("Transaction amount is no prefix") << "Transaction amount" << ColumnRole::ignore << 0.0f;
    // This header speaks of both an IBAN and a counterparty, so the account role has to be tried
    // before the plain counterparty role. In the reverse order the column would be taken for a
    // name.
    QTest::newRow("iban contrepartie before counterparty") << "IBAN contrepartie" << ColumnRole::counterpartyAccount << 0.9f;
    QTest::newRow("nieuw saldo") << "Nieuw saldo" << ColumnRole::balance << 0.85f;
    QTest::newRow("type") << "Type" << ColumnRole::transactionType << 0.8f;
    QTest::newRow("rekening") << "Rekening" << ColumnRole::account << 0.85f;
    QTest::newRow("accents count") << "Date d'execution" << ColumnRole::date << 0.9f;
    QTest::newRow("omschrijving") << "Omschrijving" << ColumnRole::communication << 0.85f;
    QTest::newRow("nothing") << "Kolom 7" << ColumnRole::ignore << 0.0f;
}

void TestColumnClassifier::headers()
{
    QFETCH(QString, header);
    QFETCH(ColumnRole, role);
    QFETCH(float, confidence);
    const auto guess = ColumnClassifier().classifyHeader(header);
    QCOMPARE(guess.first, role);
    // QCOMPARE compares floats with a relative tolerance, so 0.9f need not match to the last bit.
    // Against an expected 0.0f that tolerance shrinks to nothing, and the result has to be zero.
    QCOMPARE(guess.second, confidence);
}

void TestColumnClassifier::belgianHeaderSet()
{
    const auto [columns, overall] = ColumnClassifier().classify(
        structure({"Datum", "Bedrag", "Tegenpartij", "Rekening tegenpartij", "Mededeling"},
                  {{"01/02/2024", "-5,00", "Delhaize", "BE68 5390 0754 7034", "x"}}));
    const QList<ColumnRole> roles = {ColumnRole::date, ColumnRole::amount, ColumnRole::counterparty,
                                     ColumnRole::counterpartyAccount, ColumnRole::communication};
    const QList<float> confidences = {0.9f, 0.9f, 0.9f, 0.9f, 0.85f};
    QCOMPARE(columns.size(), 5);
    for (int i = 0; i < 5; ++i) {
        // The id is the position of the column in the header row, which is also the index that
        // model answers use to name a column.
        QCOMPARE(columns[i].id, i);
        QCOMPARE(columns[i].assignedRole, roles[i]);
        QCOMPARE(columns[i].confidence, confidences[i]);
    }
    QCOMPARE(columns[1].sampleValues, QStringList{"-5,00"});
    // The overall value is the lower one of the date and amount confidences. The 0.85 of
    // "Mededeling" does not pull it down, and an average over the five columns would give 0.89.
    QCOMPARE(overall, 0.9f);
}

void TestColumnClassifier::values_data()
{
    QTest::addColumn<QStringList>("samples");
    QTest::addColumn<ColumnRole>("role");
    QTest::addColumn<float>("confidence");
    // The confidence is the share of samples that fit. All three read as amounts, 3 / 3 = 1, and
    // the minus in "-3,00" keeps that share whole.
    QTest::newRow("amounts with a minus") << QStringList{"12,50", "1.234,56", "-3,00"} << ColumnRole::amount << 1.0f;
    // Both samples fit, but without a minus among them the share is multiplied by 0.8: a column of
    // positive numbers may also hold something other than amounts.
    QTest::newRow("amounts without a minus") << QStringList{"12,50", "3,00"} << ColumnRole::amount << 0.8f;
    // Amounts are read with a dot for thousands and a comma for decimals, so a comma followed by a
    // dot does not fit.
    QTest::newRow("english grouping is no amount") << QStringList{"1,234.56"} << ColumnRole::ignore << 0.0f;
    QTest::newRow("plus sign is no amount") << QStringList{"+5,00"} << ColumnRole::ignore << 0.0f;
    // The euro sign and the spaces are dropped before matching, so "- 2" is an amount and also
    // supplies the minus that gives the full 1.0.
    QTest::newRow("euro and spaces") << QStringList{"€ 234,56", "- 2"} << ColumnRole::amount << 1.0f;
    // A date may stand inside other text, and the day-first forms with slashes or dots count
    // beside the year-first form with dashes.
    QTest::newRow("dates inside text") << QStringList{"op 01/02/2024", "2024-02-03", "03.02.2024"} << ColumnRole::date << 1.0f;
    // Spaces within an IBAN are accepted, but its letters have to be capitals: the same kind of
    // number in lower case, in the next row, gives no role.
    QTest::newRow("spaced capital ibans") << QStringList{"BE68 5390 0754 7034", "BE71 0961 2345 6769"}
                                          << ColumnRole::counterpartyAccount << 1.0f;
    QTest::newRow("lower-case ibans") << QStringList{"be68 5390 0754 7034"} << ColumnRole::ignore << 0.0f;
    // Unlike IBANs, currency codes match in either case, and different codes in one column add up:
    // 3 of 3 samples fit.
    QTest::newRow("lower-case eur") << QStringList{"eur", "eur", "usd"} << ColumnRole::currency << 1.0f;
    // One of the two samples is a structured communication, so the share is 1 / 2 = 0.5, and that
    // is still enough to give the role.
    QTest::newRow("structured communication") << QStringList{"+++090/9337/55493+++", "x"} << ColumnRole::communication << 0.5f;
    // The 0.3 is a low fixed value and not a share, since two long texts out of three would give
    // 0.67. Long text says little about a column, so it ranks far below a pattern match.
    QTest::newRow("long free text") << QStringList{"Betaling aan de slager op de markt", "Terugbetaling van de lening", "kort"}
                                    << ColumnRole::communication << 0.3f;
    QTest::newRow("short text") << QStringList{"a", "b"} << ColumnRole::ignore << 0.0f;
    QTest::newRow("all empty") << QStringList{"", ""} << ColumnRole::ignore << 0.0f;
    // Without samples there is nothing to divide by, so the result has to be a plain 0 and not the
    // NaN of 0 / 0.
    QTest::newRow("none") << QStringList{} << ColumnRole::ignore << 0.0f;
}

void TestColumnClassifier::values()
{
    QFETCH(QStringList, samples);
    QFETCH(ColumnRole, role);
    QFETCH(float, confidence);
    const auto guess = ColumnClassifier().classifyValues(samples);
    QCOMPARE(guess.first, role);
    QCOMPARE(guess.second, confidence);
}

void TestColumnClassifier::samplesTakeFiveLinesTrimmed()
{
    const CSVStructure s = structure({"a", "b"}, {{"1", " x\u00A0"}, {"2"}, {"3", "\ty"}, {"4", "z"}, {"5", "w"}, {"6", "late"}});
    // The limit counts lines and not values found. The second line has no cell 1 but still uses
    // one of the five places, so four values remain and "late" on the sixth line stays out.
    // Trimming also removes the no-break space after "x".
    QCOMPARE(ColumnClassifier::samples(s, 1), (QStringList{"x", "y", "z", "w"}));
    // With a limit of three, the lines looked at are the first three. The middle one has no such
    // cell, which leaves "x" and "y".
    QCOMPARE(ColumnClassifier::samples(s, 1, 3), (QStringList{"x", "y"}));
    // An index beyond the cells of each line gives an empty list and does not read out of range.
    QVERIFY(ColumnClassifier::samples(s, 5).isEmpty());
    // A column no data line reaches is ignored at 0.
    const auto [columns, overall] = ColumnClassifier().classify(structure({"Datum", "Bedrag", "Kolom"}, {{"01/02/2024", "1"}}));
    QCOMPARE(columns[2].assignedRole, ColumnRole::ignore);
    QCOMPARE(columns[2].confidence, 0.0f);
    QVERIFY(columns[2].sampleValues.isEmpty());
    // The ignored third column does not lower the result, because date and amount were both found
    // at 0.9.
    QCOMPARE(overall, 0.9f);
}

void TestColumnClassifier::conflictsAndOverallConfidence()
{
    auto [columns, overall] = ColumnClassifier().classify(
        structure({"Boekingsdatum", "Valutadatum", "Omschrijving"}, {{"01/02/2024", "02/02/2024", "x"}}));
    // Both headers contain "datum" and so compete for the date role, which one column may hold. At
    // equal confidence the earlier column keeps it, and the other falls back to ignore at 0, not
    // to its next best role.
    QCOMPARE(columns[0].assignedRole, ColumnRole::date);
    QCOMPARE(columns[1].assignedRole, ColumnRole::ignore);
    QCOMPARE(columns[1].confidence, 0.0f);
    QCOMPARE(overall, 0.0f);  // no amount column

    // The more confident of two amount columns keeps the role, wherever it stands.
    QList<DetectedColumn> twoAmounts = {{0, "a", {}, ColumnRole::amount, 0.8f}, {1, "b", {}, ColumnRole::amount, 0.9f},
                                        {2, "c", {}, ColumnRole::amount, 0.9f}};
    twoAmounts = ColumnClassifier::resolveConflicts(twoAmounts);
    // "b" and "c" tie at 0.9 and the earlier of them wins. "a" stands first but loses with 0.8, so
    // position decides only between equals.
    QCOMPARE(twoAmounts[0].assignedRole, ColumnRole::ignore);
    QCOMPARE(twoAmounts[1].assignedRole, ColumnRole::amount);
    QCOMPARE(twoAmounts[2].assignedRole, ColumnRole::ignore);

    auto [noDate, zero] = ColumnClassifier().classify(structure({"Bedrag", "Tegenpartij"}, {{"1", "x"}}));
    // A missing date makes the whole result 0, however sure the amount column is. Without both
    // columns no transaction can be formed.
    QCOMPARE(zero, 0.0f);
}

void TestColumnClassifier::unlabelledAmountWithoutMinusIsLessSure()
{
    // Five rows fill the sample exactly, and none of the amounts has a minus. The second header
    // gives no role by itself, so its values decide: 5 / 5 x 0.8 = 0.8.
    const QList<QStringList> rows = {{"01/03/2024", "12,50"}, {"02/03/2024", "3,00"}, {"03/03/2024", "7"},
                                     {"04/03/2024", "1.234,56"}, {"05/03/2024", "99"}};
    auto [columns, overall] = ColumnClassifier().classify(structure({"Datum", "Transaction amount"}, rows));
    QCOMPARE(columns[1].confidence, 0.8f);
    // The date column has 0.9 from its header, and the lower of the two becomes the overall value.
    QCOMPARE(overall, 0.8f);

    QList<QStringList> fourOfFive = rows;
    // "n.v.t." is not an amount, so four of the five samples fit: 4 / 5 x 0.8 = 0.64.
    fourOfFive[2][1] = "n.v.t.";
    // classify returns a struct, which std::tie cannot take, so the lambda turns it into a pair.
    // The assignment writes through the names bound above, which is why they are declared without
    // const.
    std::tie(columns, overall) = [&] {
        auto c = ColumnClassifier().classify(structure({"Datum", "Transaction amount"}, fourOfFive));
        return std::make_pair(c.columns, c.confidence);
    }();
    // The 0.64 is a product of rounded floats, so it is compared with an absolute tolerance.
    QVERIFY(qAbs(overall - 0.64f) < 1e-5f);
    QVERIFY(overall < 0.7f);
}

void TestColumnClassifier::modelInstructionsAndPrompt()
{
    // The length is counted in UTF-8 bytes, so nearly any edit of the instructions fails here and
    // has to be made on purpose.
    QCOMPARE(ColumnClassifier::modelInstructions().toUtf8().size(), 1029);
    QVERIFY(ColumnClassifier::modelInstructions().startsWith(u"You are a CSV column classifier for Belgian bank exports.\n"));
    QVERIFY(ColumnClassifier::modelInstructions().endsWith(u"one \"amount\" column."));

    // The cells gather what could break the quoting of the prompt: double quotes, a backslash, an
    // apostrophe, a line break and a tab at the end. The third column has a header but no cells,
    // and the fourth row lies beyond what the prompt takes.
    const CSVStructure s = structure({"Datum", "Naam", "Leeg"},
                                     {{"01/02/2024", "say \"hi\"\\"}, {"02/02/2024", "it's\nnew\t"}, {"03/02/2024", "x"}, {"04/02/2024", "late"}});
    // The prompt takes three samples for a column, where the classification by values takes five
    // lines. Quotes, apostrophes and backslashes get a backslash, and a line break becomes the two
    // characters \n, so each column stays on one line. A column without values is still listed
    // with empty brackets, which keeps the indexes in step with the headers.
    QCOMPARE(ColumnClassifier::modelPrompt(s),
             QStringLiteral("Classify these Belgian bank CSV columns:\n\n"
                            "Column 0: header=\"Datum\", samples=[\"01/02/2024\", \"02/02/2024\", \"03/02/2024\"]\n"
                            "Column 1: header=\"Naam\", samples=[\"say \\\"hi\\\"\\\\\", \"it\\'s\\nnew\", \"x\"]\n"
                            "Column 2: header=\"Leeg\", samples=[]"));
}

void TestColumnClassifier::modelUnavailableBuildsNoPrompt()
{
    ScriptedLanguageModel model(LanguageModel::Availability::unsupportedSystem);
    // The queued answer is a good one with both a date and an amount, so the empty result can come
    // only from the availability.
    model.addAnswer(R"({"columns":[{"index":0,"role":"date"},{"index":1,"role":"amount"}]})");
    QVERIFY(!ColumnClassifier().classifyWithAI(structure({"a", "b"}, {{"1", "2"}}), model));
    // No request was recorded, so availability is checked before anything is sent.
    QVERIFY(model.requests().isEmpty());
    // The machine's own model has to give no result either, so this line holds only where
    // LanguageModel::system() does not deliver a usable answer.
    QVERIFY(!ColumnClassifier().classifyWithAI(structure({"a", "b"}), *LanguageModel::system()));
}

void TestColumnClassifier::modelAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QList<ColumnRole>>("roles");
    QTest::addColumn<QList<float>>("confidences");
    using R = ColumnRole;
    // Answers are placed by their index and not by their order. Column 1 is not mentioned and
    // becomes ignore at 0, while each mentioned column gets the fixed 0.85.
    QTest::newRow("2 then 0") << QByteArray(R"({"columns":[{"index":2,"role":"amount"},{"index":0,"role":"date"}]})") << true
                              << QList<R>{R::date, R::ignore, R::amount} << QList<float>{0.85f, 0.0f, 0.85f};
    QTest::newRow("partial answer") << QByteArray(R"({"columns":[{"index":0,"role":"date"},{"index":1,"role":"amount"}]})")
                                    << true << QList<R>{R::date, R::amount, R::ignore} << QList<float>{0.85f, 0.85f, 0.0f};
    // "payee" is a string and so fits the schema, but names no role. The column was answered, so
    // it keeps 0.85, unlike the column left out in the row above, which has 0.
    QTest::newRow("unknown role is ignore at 0.85")
        << QByteArray(R"({"columns":[{"index":0,"role":"date"},{"index":1,"role":"amount"},{"index":2,"role":"payee"}]})")
        << true << QList<R>{R::date, R::amount, R::ignore} << QList<float>{0.85f, 0.85f, 0.85f};
    QTest::newRow("repeated index: first wins")
        << QByteArray(R"({"columns":[{"index":0,"role":"date"},{"index":1,"role":"amount"},{"index":1,"role":"balance"}]})")
        << true << QList<R>{R::date, R::amount, R::ignore} << QList<float>{0.85f, 0.85f, 0.0f};
    // Role names are matched with their case, so "Date" counts as an unknown role. That leaves the
    // answer without a date column, and it is refused as a whole.
    QTest::newRow("role Date") << QByteArray(R"({"columns":[{"index":0,"role":"Date"},{"index":1,"role":"amount"}]})")
                               << false << QList<R>{} << QList<float>{};
    // With three headers the valid indexes are 0 to 2, so 3 and -1 are both dropped. No amount
    // column remains, and the date alone is not enough for a result.
    QTest::newRow("index = header count")
        << QByteArray(R"({"columns":[{"index":0,"role":"date"},{"index":3,"role":"amount"},{"index":-1,"role":"amount"}]})")
        << false << QList<R>{} << QList<float>{};
    // The index is the text "0" where the schema asks for a number. It is not converted, and the
    // answer is refused.
    QTest::newRow("answer outside the schema") << QByteArray(R"({"columns":[{"index":"0","role":"date"}]})") << false
                                               << QList<R>{} << QList<float>{};
    QTest::newRow("fraction index") << QByteArray(R"({"columns":[{"index":0.5,"role":"date"}]})") << false << QList<R>{}
                                    << QList<float>{};
    QTest::newRow("extra field") << QByteArray(R"({"columns":[],"note":"x"})") << false << QList<R>{} << QList<float>{};
    QTest::newRow("not json") << QByteArray("I think column 0 is the date") << false << QList<R>{} << QList<float>{};
}

void TestColumnClassifier::modelAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, answered);
    QFETCH(QList<ColumnRole>, roles);
    QFETCH(QList<float>, confidences);
    ScriptedLanguageModel model;
    model.addAnswer(answer);
    const CSVStructure s = structure({"Wanneer", "Hoeveel", "Wat"}, {{"01/02/2024", "5", "x"}});
    const auto result = ColumnClassifier().classifyWithAI(s, model);
    // One request is made even when the answer is refused, so a bad answer is not followed by a
    // second try.
    QCOMPARE(model.requests().size(), 1);
    QCOMPARE(result.has_value(), answered);
    // The refused rows carry empty lists of roles and confidences, so the checks below must not
    // run for them.
    if (!result)
        return;
    QCOMPARE(result->columns.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(result->columns[i].id, i);
        QCOMPARE(result->columns[i].header, s.headers[i]);
        // Header and samples come from the CSV structure. The model supplies nothing but the index
        // and the role.
        QCOMPARE(result->columns[i].sampleValues, QStringList{s.dataLines[0][i]});
        QCOMPARE(result->columns[i].assignedRole, roles[i]);
        QCOMPARE(result->columns[i].confidence, confidences[i]);
    }
    QCOMPARE(result->confidence, 0.85f);
}

void TestColumnClassifier::modelRequestCarriesTheSchema()
{
    ScriptedLanguageModel model;
    // A failure is enough for this test, because the request is recorded whether or not the model
    // answers it.
    model.addFailure("busy");
    QVERIFY(!ColumnClassifier().classifyWithAI(structure({"a"}, {{"1"}}), model));
    const LanguageModelRequest request = model.requests().first();
    QCOMPARE(request.instructions, ColumnClassifier::modelInstructions());
    QCOMPARE(request.schema.typeName(), QStringLiteral("AIColumnClassification"));
    QCOMPARE(request.schema.description(), QStringLiteral("Classification of all columns in a Belgian bank CSV export"));
    const GenerationSchema::Field &columns = request.schema.fields().first();
    QCOMPARE(columns.name, QStringLiteral("columns"));
    QCOMPARE(columns.schema.description(), QStringLiteral("List of column-to-role mappings"));
    // The schema is nested: an object with the field "columns", whose element schema describes one
    // mapping of an index to a role.
    const GenerationSchema &mapping = columns.schema.element();
    QCOMPARE(mapping.typeName(), QStringLiteral("AIColumnMapping"));
    QCOMPARE(mapping.description(), QStringLiteral("Column role assignment for a CSV bank export"));
    QCOMPARE(mapping.fields().at(0).schema.description(), QStringLiteral("Column index (0-based)"));
    // The model is offered ten roles. Debit and credit exist in ColumnRole but are not in this
    // text, so a change to the enum does not reach the model by itself.
    QCOMPARE(mapping.fields().at(1).schema.description(),
             QStringLiteral("Assigned role: date, amount, balance, currency, counterparty, counterpartyAccount, "
                            "communication, transactionType, account, or ignore"));
}

// The guiless main runs the tests under a QCoreApplication, so no display is needed. The .moc file
// has to be included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestColumnClassifier)
#include "tst_ColumnClassifier.moc"
