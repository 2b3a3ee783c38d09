/*
 * The tests follow a transaction on its way through the classifier: fields are joined into text,
 * the text is reduced to words, words and money direction become model inputs, and the model's 34
 * outputs are read as a category with a confidence. Other tests cover which model file is in use,
 * what happens when one is absent or does not open, and whether remembered answers equal fresh
 * ones. Loading tests write small models that answer with one chosen output position, so the
 * category returned tells which model is active, and they compare captured standard output line by
 * line. A service starts without a model and gets one from loadModel or from its first prediction.
 */
#include "categorization/MLCategorizationService.h"
#include "categorization/ClassifierText.h"
#include "categorization/KeywordTables.h"

#include "categorization/NorraClassifier.h"
#include "categorization/TransactionCategorizer.h"
#include "platform/ModelCompiler.h"

#include "../support/CategorizerTesting.h"
#include "../support/ModelTesting.h"
#include "../support/StdoutCapture.h"
#include "../support/TestPaths.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

// Both types are used as QTest data columns, which requires them to be known as metatypes.
Q_DECLARE_METATYPE(TransactionCategory)
Q_DECLARE_METATYPE(std::vector<float>)

namespace {

// Every ordered comparison with NaN is false, which is what the output walk below has to cope
// with.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// Builds a full model output from the few positions that matter; the others are zero. Positions
// must lie between 0 and 33, as nothing here checks them.
std::vector<float> probabilities(std::initializer_list<std::pair<int, float>> set)
{
    std::vector<float> p(34, 0.0f);
    for (const auto &[position, value] : set)
        p[size_t(position)] = value;
    return p;
}

} // namespace

// The classifier actor: the text it embeds, how it reads the model's output, which
// model it loads when, and what the built-in model adds to the keyword step.
class TestMLCategorizationService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transactionText_data()
    {
        QTest::addColumn<QString>("counterparty");  // null: absent
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("communication");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        // A field that is blank after trimming is left out together with its separator, so the
        // text does not start with a bar.
        QTest::newRow("blank counterparty") << "   " << "Payment" << QString() << "Payment" << "Payment";
        QTest::newRow("no counterparty") << QString() << "Payment" << " ref 12 " << "Payment | ref 12" << "Payment | ref 12";
        QTest::newRow("all three") << " Jan " << " Huur " << "maart" << "Jan | Huur | maart" << "JAN | Huur | maart";
        QTest::newRow("nothing") << QString() << "  " << "\n" << "" << "";
        // Normalizing upper-cases and folds the counterparty alone; the description keeps its case
        // and its accent in both forms.
        QTest::newRow("description kept as it is") << "Café Zoë" << "Crème" << QString() << "Café Zoë | Crème"
                                                   << "CAFE ZOE | Crème";
    }
    void transactionText()
    {
        QFETCH(QString, counterparty);
        QFETCH(QString, description);
        QFETCH(QString, communication);
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        const Transaction t = categorizerTransaction(u"-10", counterparty, description, communication);
        QCOMPARE(EmbeddingService::transactionText(t), text);
        QCOMPARE(EmbeddingService::normalizedTransactionText(t), normalized);
    }

    // The classifier's text: each word of two letters or more once, in the order first
    // seen, without masks and stop words; the same as the plain way of saying it below.
    void classifierTextKeepsEachWordOnce_data()
    {
        // The table has no expected column: the test works out the expected words itself and
        // compares the two.
        QTest::addColumn<QString>("text");
        QTest::newRow("a repeated counterparty") << u"COLRUYT HALLE | Colruyt Halle 1500 | aankoop"_qs;
        // N and X stand alone as single letters and xxxx is nothing but x, so all of them go,
        // along with the digits and signs that merely part words.
        QTest::newRow("masks and letters") << u"N° 12 X094 xxxx ** 4521 Delhaize Gent"_qs;
        QTest::newRow("diacritics and case") << u"Café Zoë | CRÈME brûlée Crème"_qs;
        QTest::newRow("bank wording only") << u"Betaling Bancontact Maestro kaart 12/03"_qs;
        QTest::newRow("communication words") << u"Loon maart | +++101/0001/12345+++ | salaris loon"_qs;
        QTest::newRow("nothing but digits") << u"12 34 56"_qs;
        QTest::newRow("empty") << QString();
        // Here bb comes back after some fifty other words and must still be recognised as seen,
        // the single a is too short, and xx counts as a mask.
        QTest::newRow("many words") << u"a bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz "
                                       "aa ba ca da ea fa ga ha ia ja ka la ma na oa pa qa ra sa ta ua va wa xa ya za bb"_qs;
    }
    void classifierTextKeepsEachWordOnce()
    {
        QFETCH(QString, text);
        QSet<QString> stopWords;
        for (const char16_t *word : classifierStopWordTexts)
            stopWords.insert(QString::fromUtf16(word));
        // Folding and lower-casing come first, so that spellings differing only in accent or case
        // count as one word and can match the stop words.
        const QString folded = EmbeddingService::foldDiacritics(text).toLower();
        QStringList words;
        QString word;
        // Ends the current word and keeps it if it passes every rule. A word is a mask when all
        // its letters are x: xxxx has four x in four letters and is dropped. The buffer is cleared
        // in either case, so calling this between two separators does nothing.
        const auto close = [&] {
            const bool mask = word.size() > 1 && word.count(u'x') == word.size();
            if (word.size() > 1 && !mask && !stopWords.contains(word) && !words.contains(word))
                words.append(word);
            word.clear();
        };
        for (QChar c : folded) {
            if (c.isLetter())
                word += c;
            else
                close();
        }
        // A text that ends in a letter has no separator to close its last word; without this call
        // that word would be lost.
        close();
        QCOMPARE(ClassifierText::of(text), words.join(u' '));
    }

    void normalizeText()
    {
        QCOMPARE(EmbeddingService::normalizeText(u""_qs), QString());
        QCOMPARE(EmbeddingService::normalizeText(u" \t "_qs), QString());
        // The result is tested by its properties instead of a fixed string: not empty, already
        // upper case, and unchanged by folding again.
        const QString name = EmbeddingService::normalizeText(u"  Délices de Liège  "_qs);
        QVERIFY(!name.isEmpty());
        QCOMPARE(name, name.toUpper());
        QCOMPARE(EmbeddingService::foldDiacritics(name), name);
        // Folding alone keeps the case of each letter, and ß has no accent to lose, so it stays.
        QCOMPARE(EmbeddingService::foldDiacritics(u"Ève ŞÅ ß"), u"Eve SA ß"_qs);
    }

    // The model sees the direction of the money beside the words: one input for money
    // in, one for money out, none at zero or for a text alone; the words are the same.
    void directionInput()
    {
        const EmbeddingService embeddings;
        const auto words = embeddings.sparseForModel(u"Bezoldiging maart"_qs);
        const auto out = embeddings.sparseForModel(categorizerTransaction(u"-1850", QString(), u"Bezoldiging maart"_qs));
        const auto in = embeddings.sparseForModel(categorizerTransaction(u"1850", QString(), u"Bezoldiging maart"_qs));
        const auto zero = embeddings.sparseForModel(categorizerTransaction(u"0", QString(), u"Bezoldiging maart"_qs));
        QVERIFY(words && out && in && zero);
        // Without any word inputs the comparisons below would hold trivially.
        QVERIFY(!words->index.empty());
        // An amount of zero has no direction, so its input must equal that of the bare text, index
        // for index and value for value.
        QCOMPARE(zero->index, words->index);
        QCOMPARE(zero->value, words->value);
        // Each direction must add exactly one entry, at the end and with value 1, while all
        // entries for the words stay what they were without an amount.
        for (const auto &[input, slot] : {std::pair{*out, EmbeddingService::moneyOutInput},
                                          std::pair{*in, EmbeddingService::moneyInInput}}) {
            QCOMPARE(input.index.size(), words->index.size() + 1);
            QCOMPARE(input.index.back(), slot);
            QCOMPARE(input.value.back(), 1.0f);
            QVERIFY(std::equal(words->index.begin(), words->index.end(), input.index.begin()));
            QVERIFY(std::equal(words->value.begin(), words->value.end(), input.value.begin()));
        }
        // The entry can be appended without sorting because its index lies above those of the
        // words, and it must still fall inside the model's input size.
        QVERIFY(std::is_sorted(in->index.begin(), in->index.end()));
        QVERIFY(in->index.back() < EmbeddingService::modelInputDimension);
        // The dense form holds the same values.
        const auto dense = embeddings.embedForModel(categorizerTransaction(u"1850", QString(), u"Bezoldiging maart"_qs));
        QVERIFY(dense);
        QCOMPARE(dense->size(), size_t(EmbeddingService::modelInputDimension));
        // Money in sets its own slot and leaves the other at zero, so the two directions exclude
        // each other in the dense form too.
        QCOMPARE((*dense)[size_t(EmbeddingService::moneyInInput)], 1.0f);
        QCOMPARE((*dense)[size_t(EmbeddingService::moneyOutInput)], 0.0f);

        // A model made before the direction was an input is refused as foreign.
        QVERIFY(embeddings.embeddingIdentifier().endsWith(EmbeddingService::directionSuffix));
        QCOMPARE(NorraClassifier::expectation().embedding, embeddings.embeddingIdentifier());
        // Starts from a description that fits today's classifier and undoes the direction: the
        // suffix is cut from the embedding name and the input size goes back to the embedding
        // alone.
        CompiledModel::Description older = classifierDescription();
        older.embedding.chop(EmbeddingService::directionSuffix.size());
        older.inputDimension = EmbeddingService::embeddingDimension;
        // One weight for each pair of input and output, and below one bias for each output. The
        // sizes agree with the older description, so writing succeeds and the refusal comes at
        // opening.
        const std::vector<float> weights(size_t(older.inputDimension) * size_t(older.outputCount), 0.0f);
        QTemporaryDir dir;
        QVERIFY(CompiledModel::write(dir.filePath(u"old.mlmodelc"_qs), older, weights,
                                     std::vector<float>(size_t(older.outputCount), 0.0f))
                    .ok());
        QVERIFY(!NorraClassifier::open(dir.filePath(u"old.mlmodelc"_qs)));
    }

    void outputPositions()
    {
        // The model's output is a bare list of numbers, so the order of this list is what gives
        // them meaning: moving one entry would relabel every prediction at the positions between.
        const QList<TransactionCategory> &c = MLCategorizationService::outputCategories();
        QCOMPARE(c.size(), 34);
        QCOMPARE(c[0], TransactionCategory::groceries);
        QCOMPARE(c[24], TransactionCategory::bankFees);
        QCOMPARE(c[25], TransactionCategory::salary);
        QCOMPARE(c[33], TransactionCategory::other);
        // The classifier has no output for these two categories and so can never predict them.
        QVERIFY(!c.contains(TransactionCategory::business));
        QVERIFY(!c.contains(TransactionCategory::revenue));
    }

    void outputWalk_data()
    {
        QTest::addColumn<std::vector<float>>("output");
        QTest::addColumn<TransactionCategory>("winner");
        QTest::addColumn<float>("confidence");
        // The walk starts from other at 0, and a position has to be greater than the best so far
        // to win; with nothing above zero the start value is the answer.
        QTest::newRow("all zeros") << probabilities({}) << TransactionCategory::other << 0.0f;
        // Positions 3 and 7 are equal, and equal is not greater, so position 3, utilities, stays.
        QTest::newRow("tie keeps the lower position")
            << probabilities({{3, 0.4f}, {7, 0.4f}}) << TransactionCategory::utilities << 0.4f;
        // The NaN stands first, so it would block the real value at position 1 if it were taken as
        // the best so far.
        QTest::newRow("NaN never wins") << probabilities({{0, notANumber}, {1, 0.2f}}) << TransactionCategory::restaurants << 0.2f;
        QTest::newRow("only NaN") << probabilities({{4, notANumber}}) << TransactionCategory::other << 0.0f;
        QTest::newRow("negative only") << probabilities({{2, -1.0f}}) << TransactionCategory::other << 0.0f;
        // The position still wins on its raw value of 1.5; only the confidence reported is brought
        // down to 1.
        QTest::newRow("above one is limited") << probabilities({{25, 1.5f}}) << TransactionCategory::salary << 1.0f;
        // The answer is again other, but here as a true winner at the last position, with its own
        // confidence instead of 0. A walk that stopped one short would give 0.
        QTest::newRow("last position") << probabilities({{33, 0.9f}}) << TransactionCategory::other << 0.9f;
    }
    void outputWalk()
    {
        QFETCH(std::vector<float>, output);
        QFETCH(TransactionCategory, winner);
        QFETCH(float, confidence);
        const CategorizationResult r = MLCategorizationService::resultFromProbabilities(output);
        QCOMPARE(r.category, winner);
        QCOMPARE(r.confidence, confidence);
        QCOMPARE(r.source, CategorizationSource::mlModel);
        QVERIFY(!r.subcategory);
        // The full output travels with the result, whether or not any position won.
        QCOMPARE(r.allProbabilities->size(), 34);
    }

    void loadStates()
    {
        QTemporaryDir bundle;
        QTemporaryDir downloads;
        // The second argument is the output position the model answers with: 0 for the built-in
        // one, 5 and 7 for the two downloads, so each can be told from the others.
        QVERIFY(writeFixedModel(bundle.filePath(u"NorraClassifier.mlmodelc"_qs), 0));
        const QString v520 = downloads.filePath(u"NorraClassifier_v5.2.0.mlmodelc"_qs);
        const QString unversioned = downloads.filePath(u"Classifier_latest.mlmodelc"_qs);
        const QString broken = downloads.filePath(u"NorraClassifier_v6.0.0.mlmodelc"_qs);
        QVERIFY(writeFixedModel(v520, 5));
        QVERIFY(writeFixedModel(unversioned, 7));
        // The file is there and its name carries a version, but its description is empty, so it
        // gets as far as being opened and fails then.
        QVERIFY(writeFile(broken + u"/model.json"_qs, "{}"));

        // Building the service loads nothing. loadModel and reloadWithDownloadedModel return an
        // error if there is one, so a negated call in these tests means success.
        MLCategorizationService service(bundle.path());
        QVERIFY(!service.isReady());
        QVERIFY(!service.currentVersion());

        // Capturing starts before the first load, and the lines add up over the test; that is why
        // later checks look at the last line or at the count.
        StdoutCapture out;
        // A location with nothing there falls through to the built-in model, silently.
        QVERIFY(!service.loadModel(downloads.filePath(u"NorraClassifier_v9.9.9.mlmodelc"_qs)));
        QVERIFY(service.isReady());
        QCOMPARE(service.currentVersion(), std::optional(ModelVersion::bundled));
        QCOMPARE(out.lines(), QStringList{u"NorraClassifier loaded successfully (bundled v4.6.1)"_qs});

        // No location with a model loaded changes nothing.
        QVERIFY(!service.loadModel(std::nullopt));
        // Still a single line: the model already loaded was kept and not loaded again.
        QCOMPARE(out.lines().size(), 1);

        QVERIFY(!service.loadModel(v520));
        // The version comes from the file name, since the models written here differ only in the
        // position they answer with.
        QCOMPARE(service.currentVersion(), std::optional(ModelVersion(5, 2, 0)));
        QCOMPARE(out.lines().last(), u"NorraClassifier loaded from downloaded model (v5.2.0)"_qs);
        QCOMPARE(service.categorize(u"x"_qs)->category, MLCategorizationService::outputCategories()[5]);

        // A name without a version keeps the version known before...
        QVERIFY(!service.loadModel(unversioned));
        QCOMPARE(service.currentVersion(), std::optional(ModelVersion(5, 2, 0)));
        // ...and has none after a reload.
        QVERIFY(!service.reloadWithDownloadedModel(unversioned));
        // A reload forgets the previous state first, so there is no earlier version to keep, and
        // the message shows a question mark in its place.
        QVERIFY(!service.currentVersion());
        QCOMPARE(out.lines().last(), u"NorraClassifier loaded from downloaded model (v?)"_qs);
        QCOMPARE(service.categorize(u"x"_qs)->category, MLCategorizationService::outputCategories()[7]);

        // A downloaded model that does not open gives way to the built-in one.
        QVERIFY(!service.reloadWithDownloadedModel(broken));
        QCOMPARE(service.currentVersion(), std::optional(ModelVersion::bundled));
        const QStringList lines = out.lines();
        // Two lines are written: the failure comes next to last and the load of the built-in model
        // last. The caller sees no error, because a working model is in place.
        QVERIFY(lines[lines.size() - 2].startsWith(u"Failed to load downloaded model, falling back to bundled: "_qs));
        QCOMPARE(lines.last(), u"NorraClassifier loaded successfully (bundled v4.6.1)"_qs);
    }

    void bundleForms()
    {
        QTemporaryDir packaged;
        QTemporaryDir source;
        QVERIFY(writeFixedModel(source.filePath(u"m.mlmodelc"_qs), 9));
        // This bundle holds only the packed form, so the service has to compile it before use,
        // which the message below mentions.
        QVERIFY(ModelCompiler::pack(source.filePath(u"m.mlmodelc"_qs), packaged.filePath(u"NorraClassifier.mlpackage"_qs)).ok());
        StdoutCapture out;
        {
            MLCategorizationService service(packaged.path());
            QVERIFY(!service.loadModel(std::nullopt));
            QCOMPARE(service.currentVersion(), std::optional(ModelVersion::bundled));
            QCOMPARE(out.lines().last(), u"NorraClassifier loaded and compiled successfully (bundled v4.6.1)"_qs);
            QCOMPARE(service.categorize(u"x"_qs)->category, MLCategorizationService::outputCategories()[9]);
        }
        // A compiled form that does not open fails the load; the package is not tried.
        QVERIFY(writeFile(packaged.filePath(u"NorraClassifier.mlmodelc/model.json"_qs), "[]"));
        {
            MLCategorizationService service(packaged.path());
            const auto error = service.loadModel(std::nullopt);
            QVERIFY(error);
            // The kind tells a model that is present but does not open from one that is not there
            // at all, as in the last part of this test.
            QCOMPARE(error->kind(), MLCategorizationError::Kind::modelUnusable);
            QVERIFY(!service.isReady());
        }
        // No bundle at all.
        QTemporaryDir empty;
        MLCategorizationService service(empty.path());
        const auto error = service.loadModel(std::nullopt);
        QVERIFY(error);
        QCOMPARE(*error, MLCategorizationError::modelNotFound());
        // A prediction without a model tries to load one itself; as that fails too, the caller
        // gets no result.
        QVERIFY(!service.categorize(categorizerTransaction(u"-5", u"Delhaize"_qs, u"Betaling"_qs)));
        QCOMPARE(out.lines().last(), u"Failed to load ML model: NorraClassifier model not found in bundle"_qs);
    }

    void firstPredictionLoadsTheBuiltInModel()
    {
        MLCategorizationService service;
        QVERIFY(!service.isReady());
        StdoutCapture out;
        // loadModel has not been called: the first prediction brings in the built-in model, and
        // the messages checked below show the order.
        const auto r = service.categorize(categorizerTransaction(u"-5", u"Delhaize"_qs, u"Betaling"_qs));
        QVERIFY(r);
        QCOMPARE(service.currentVersion(), std::optional(ModelVersion::bundled));
        QCOMPARE(out.lines().first(), u"NorraClassifier loaded successfully (bundled v4.6.1)"_qs);
        QCOMPARE(r->allProbabilities->size(), 34);
        QVERIFY(!r->subcategory);
        QVERIFY(r->category != TransactionCategory::business && r->category != TransactionCategory::revenue);
        // Nothing to embed gives no result.
        QVERIFY(!service.categorize(categorizerTransaction(u"-5", QString(), u" "_qs)));
        QCOMPARE(out.lines().last(), u"Failed to generate embedding for transaction"_qs);
        // Three values cannot fill the model's input, so the prediction fails with a message and
        // gives no result.
        QVERIFY(!service.predict(std::vector<float>(3, 0.5f)));
        QVERIFY(out.lines().last().startsWith(u"ML prediction failed: "_qs));
    }

    void wrappers()
    {
        const auto classifier = NorraClassifier::open();
        // The message expression may be evaluated on success too, so the condition keeps error()
        // from being asked of a result that has none.
        QVERIFY2(classifier, qPrintable(classifier ? QString() : classifier.error().description));
        const NorraClassifierInput input(std::vector<float>(NorraClassifier::inputDimension, 0.0f));
        // Input and output each know exactly one feature by name; any other name, the empty one
        // included, gives nothing.
        QCOMPARE(input.featureNames(), QSet<QString>{u"embeddings"_qs});
        QVERIFY(input.featureValue(u"embeddings"_qs));
        QVERIFY(!input.featureValue(u"probabilities"_qs));
        QVERIFY(!input.featureValue(QString()));

        const EmbeddingService embeddings;
        QList<NorraClassifierInput> inputs;
        for (const QString &text : {u"COLRUYT"_qs, u"Kinepolis"_qs, u"Proximus"_qs})
            inputs.append(NorraClassifierInput(*embeddings.embedForModel(text)));
        const auto batch = classifier.value().predictions(inputs);
        QVERIFY(batch);
        QCOMPARE(batch.value().size(), 3);
        for (int i = 0; i < 3; ++i) {
            // A batch must give what single predictions give, in the order of the inputs.
            QCOMPARE(batch.value()[i].probabilities(), classifier.value().prediction(inputs[i]).value().probabilities());
            QCOMPARE(batch.value()[i].featureNames(), QSet<QString>{u"probabilities"_qs});
            QVERIFY(!batch.value()[i].featureValue(u"embeddings"_qs));
        }
        auto loaded = NorraClassifier::load();
        // load() works in the background and returns a future, so it has to finish before its
        // result is judged.
        loaded.waitForFinished();
        QVERIFY(loaded.result().ok());
    }

    // A memo changes no answer: each labelled line, met again, with the money going the
    // other way and with none, gets what categorize() gives it; once another model is
    // loaded, what that model gives.
    void aMemoKeepsEveryAnswer()
    {
        const LabelledTable table =
            readLabelledTable(TestPaths::sourceDir() + u"/tests/categorization/data/belgian-lines.tsv"_qs);
        const qsizetype amount = table.column(u"amount"), counterparty = table.column(u"counterparty"),
                        description = table.column(u"description"), communication = table.column(u"communication");
        QList<Transaction> lines;
        for (const QStringList &cells : table.rows) {
            // A column missing from the table has a negative index and a short row has fewer
            // cells; both give a null string, which stands for an absent field.
            const auto cell = [&](qsizetype c) { return c < 0 || c >= cells.size() ? QString() : cells[c]; };
            const QString given = cell(amount);
            // Turns the direction of the money by editing the sign: -5 becomes 5, and 5 becomes
            // -5. With zero as the third value, a row gives up to three transactions whose words
            // are the same, so a memo that ignored the direction would be caught.
            const QString turned = given.startsWith(u'-') ? given.mid(1) : u'-' + given;
            for (const QString &value : {given, turned, u"0"_qs}) {
                if (Decimal::parse(value))
                    lines.append(categorizerTransaction(value, cell(counterparty), cell(description), cell(communication)));
            }
        }
        // Keeps the test from passing on a table that is empty or was read badly: at three
        // transactions a row, it takes more than 300 usable rows.
        QVERIFY(lines.size() > 900);
        // Compares the optionals as a whole, so two misses count as equal and a miss never equals
        // a hit.
        const auto same = [](const std::optional<CategorizationResult> &a, const std::optional<CategorizationResult> &b) {
            return a == b;
        };
        MLCategorizationService service;
        const auto memo = service.makeMemo();
        // The first pass fills the memo and the second meets only lines it has seen, so both the
        // storing and the recalling of answers are compared with a fresh one.
        for (int pass = 0; pass < 2; ++pass) {
            for (const Transaction &line : std::as_const(lines)) {
                QVERIFY2(same(service.categorizeRemembering(line, *memo), service.categorize(line)),
                         qPrintable(line.counterparty().value_or(QString()) + u" | "_qs + line.description()));
            }
        }
        QTemporaryDir downloads;
        const QString other = downloads.filePath(u"NorraClassifier_v5.2.0.mlmodelc"_qs);
        QVERIFY(writeFixedModel(other, 5));
        // The same memo is used on after the change of model. It is full of the old model's
        // answers, and none of them may come back.
        QVERIFY(!service.reloadWithDownloadedModel(other));
        for (const Transaction &line : std::as_const(lines)) {
            const auto remembered = service.categorizeRemembering(line, *memo);
            QVERIFY(remembered);
            QCOMPARE(remembered->category, MLCategorizationService::outputCategories()[5]);
            QVERIFY(same(remembered, service.categorize(line)));
        }
    }

    // Lines the keyword step leaves open (other, or below 0.8) that the built-in
    // model decides rightly and surely enough for the cascade.
    void builtInModelDecidesWhatKeywordsLeaveOpen_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("counterparty");
        QTest::addColumn<QString>("description");
        QTest::addColumn<TransactionCategory>("category");
        // Mostly names misspelt or split by a space. Counterparty and description hold the same
        // text, so the model gets no extra words to go by.
        QTest::newRow("DELHAISE GENT") << "-20" << "DELHAISE GENT" << "DELHAISE GENT" << TransactionCategory::groceries;
        QTest::newRow("Carefour Market Ixelles") << "-20" << "Carefour Market Ixelles" << "Carefour Market Ixelles" << TransactionCategory::groceries;
        QTest::newRow("Lunchgarden Wavre") << "-20" << "Lunchgarden Wavre" << "Lunchgarden Wavre" << TransactionCategory::restaurants;
        QTest::newRow("Plopsa land") << "-20" << "Plopsa land" << "Plopsa land" << TransactionCategory::entertainment;
        QTest::newRow("Bobbejaan land") << "-20" << "Bobbejaan land" << "Bobbejaan land" << TransactionCategory::entertainment;
        QTest::newRow("Delhaiz") << "-20" << "Delhaiz" << "Delhaiz" << TransactionCategory::groceries;
        QTest::newRow("Spotifi") << "-20" << "Spotifi" << "Spotifi" << TransactionCategory::subscriptions;
        QTest::newRow("Netflik") << "-20" << "Netflik" << "Netflik" << TransactionCategory::subscriptions;
    }
    void builtInModelDecidesWhatKeywordsLeaveOpen()
    {
        QFETCH(QString, amount);
        QFETCH(QString, counterparty);
        QFETCH(QString, description);
        QFETCH(TransactionCategory, category);
        const Transaction t = categorizerTransaction(amount, counterparty, description);
        const auto keyword = TransactionCategorizer().categorize(t);
        // Checks the premise of each row: if the keyword step came to settle the line with 0.8 or
        // more, the row would no longer show what the model adds.
        QVERIFY2(keyword.category == TransactionCategory::other || keyword.confidence < 0.8f,
                 qPrintable(rawValue(keyword.category)));
        // Static, so the built-in model is loaded for the first row only and shared by the rest.
        static MLCategorizationService service;
        const auto predicted = service.categorize(t);
        QVERIFY(predicted);
        QCOMPARE(predicted->category, category);
        // The right category is not enough: the confidence has to reach the threshold as well.
        QVERIFY2(predicted->confidence >= MLCategorizationService::confidenceThreshold,
                 qPrintable(QString::number(predicted->confidence)));
    }
};

// The file with the generated meta-object code has to be included after the class, as the class is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMLCategorizationService)
#include "tst_MLCategorizationService.moc"
