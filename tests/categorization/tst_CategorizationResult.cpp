/*
 * Pins down two value types: the enumeration naming which step chose a category, and the result
 * that carries category, confidence, source and optional probabilities. A slot ending in _data
 * fills a table, and Qt Test runs the slot of the same name once per row, which fetches its values
 * by column name. The slots share no fields and build their own values, so their order does not
 * matter.
 */
#include "categorization/CategorizationResult.h"
#include "categorization/CategorizationSource.h"

#include <QSet>
#include <QTest>

#include <limits>

class TestCategorizationResult : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sourceRawValues()
    {
        const auto &cases = allCases<CategorizationSource>();
        // Checked before the loop because a failing QCOMPARE leaves the slot; raws and labels are
        // read by the same index as cases and would otherwise run past their end.
        QCOMPARE(cases.size(), 5);
        const QStringList raws = {u"userLearned"_qs, u"user_learned"_qs, u"ml_model"_qs, u"built_in_rules"_qs,
                                  u"fallback"_qs};
        const QStringList labels = {u"Learned"_qs, u"Account type"_qs, u"ML"_qs, u"Rules"_qs, u"Default"_qs};
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QCOMPARE(rawValue(cases[i]), raws[i]);
            QCOMPARE(displayName(cases[i]), labels[i]);
            QCOMPARE(fromRawValue<CategorizationSource>(raws[i]), std::optional(cases[i]));
            // The hash has to equal that of the raw text under the same seed (7 here), not that of
            // the underlying number.
            QCOMPARE(qHash(cases[i], 7), qHash(raws[i], 7));
        }
        QCOMPARE(cases.first(), CategorizationSource::userLearned);
        QCOMPARE(cases.last(), CategorizationSource::fallback);
    }

    void sourceFromRawValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");  // -1: none
        // The raw text of accountType differs from that of userLearned only in spelling,
        // user_learned against userLearned, so mixing them up would silently turn one source into
        // the other.
        QTest::newRow("user_learned is the account type") << "user_learned" << int(CategorizationSource::accountType);
        QTest::newRow("userLearned") << "userLearned" << int(CategorizationSource::userLearned);
        // Neither the case name accountType nor its snake case form is a raw text; lookup is
        // exact, without folding case or trimming blanks.
        QTest::newRow("snake case of accountType") << "account_type" << -1;
        QTest::newRow("case name accountType") << "accountType" << -1;
        QTest::newRow("other letter case") << "ML_MODEL" << -1;
        QTest::newRow("leading blank") << " fallback" << -1;
        QTest::newRow("trailing blank") << "built_in_rules " << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void sourceFromRawValue()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto source = fromRawValue<CategorizationSource>(text);
        // A negative number can mean "no source" as long as no enumerator has a negative value.
        if (expected < 0)
            QVERIFY(!source);
        else
            QCOMPARE(source, std::optional(CategorizationSource(expected)));
    }

    void confidenceIsClamped_data()
    {
        QTest::addColumn<float>("given");
        QTest::addColumn<float>("held");
        QTest::newRow("above 1") << 1.4f << 1.0f;
        QTest::newRow("below 0") << -0.2f << 0.0f;
        // NaN needs its own handling: comparisons with it are false, so a plain clamp between 0
        // and 1 would let it through.
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0.0f;
        QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << 1.0f;
        QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity() << 0.0f;
        QTest::newRow("inside") << 0.85f << 0.85f;
        QTest::newRow("0") << 0.0f << 0.0f;
        QTest::newRow("1") << 1.0f << 1.0f;
    }
    void confidenceIsClamped()
    {
        QFETCH(float, given);
        QFETCH(float, held);
        const CategorizationResult result(TransactionCategory::groceries, TransactionSubcategory::bakery, given,
                                          CategorizationSource::builtInRules);
        QCOMPARE(result.confidence, held);
        QCOMPARE(result.category, TransactionCategory::groceries);
        QCOMPARE(result.subcategory, std::optional(TransactionSubcategory::bakery));
        QCOMPARE(result.source, CategorizationSource::builtInRules);
        // Leaving out the probabilities argument leaves them unset.
        QVERIFY(!result.allProbabilities);
    }

    void highConfidence_data()
    {
        QTest::addColumn<float>("confidence");
        QTest::addColumn<bool>("high");
        // The threshold is inclusive and has to be compared as float: 0.7f is about 0.69999999, so
        // against the double 0.7 this row would come out false.
        QTest::newRow("0.7") << 0.7f << true;
        QTest::newRow("0.69") << 0.69f << false;
        // The largest float below 0.7f; a comparison with tolerance would wrongly accept it.
        QTest::newRow("just below 0.7") << std::nextafter(0.7f, 0.0f) << false;
        QTest::newRow("1") << 1.0f << true;
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << false;
    }
    void highConfidence()
    {
        QFETCH(float, confidence);
        QFETCH(bool, high);
        CategorizationResult result(TransactionCategory::other, std::nullopt, confidence, CategorizationSource::mlModel);
        QCOMPARE(result.isHighConfidence(), high);
        // Also when the field is set after construction.
        result.confidence = confidence;
        // Assigning the field bypasses the constructor's clamping, so in the NaN row
        // isHighConfidence() now meets the NaN itself, where the first check met 0.
        QCOMPARE(result.isHighConfidence(), high);
    }

    void alternativesOfClassifierResult()
    {
        QMap<TransactionCategory, float> probabilities;
        const auto &categories = allCases<TransactionCategory>();
        // Background values run from 0 to 0.033, below the 0.1 of the third expected alternative,
        // so none of them can reach the list. The assignments after the loop replace some of them.
        for (qsizetype i = 0; i < 34; ++i)
            probabilities.insert(categories[i], 0.001f * float(i));
        probabilities[TransactionCategory::shopping] = 0.5f;     // the winner
        probabilities[TransactionCategory::groceries] = 0.2f;
        probabilities[TransactionCategory::restaurants] = 0.15f;
        probabilities[TransactionCategory::transport] = 0.1f;
        // A NaN has no place in an ordering and could upset a sort by probability, so it must be
        // left out of the alternatives.
        probabilities[TransactionCategory::health] = std::numeric_limits<float>::quiet_NaN();
        const CategorizationResult result(TransactionCategory::shopping, std::nullopt, 0.5f,
                                          CategorizationSource::mlModel, probabilities);
        // Highest first and cut at three; shopping is missing despite its 0.5 because it is the
        // chosen category.
        const QList<CategorizationResult::Alternative> expected = {
            {TransactionCategory::groceries, 0.2f},
            {TransactionCategory::restaurants, 0.15f},
            {TransactionCategory::transport, 0.1f},
        };
        QCOMPARE(result.alternatives(), expected);
    }

    void alternativesWithoutOthers()
    {
        const CategorizationResult onlyChosen(TransactionCategory::travel, std::nullopt, 0.9f,
                                              CategorizationSource::mlModel,
                                              QMap<TransactionCategory, float>{{TransactionCategory::travel, 0.9f}});
        QVERIFY(onlyChosen.alternatives().isEmpty());

        // With fewer than three other categories the list is simply shorter, here one entry.
        const CategorizationResult two(TransactionCategory::travel, std::nullopt, 0.6f, CategorizationSource::mlModel,
                                       QMap<TransactionCategory, float>{{TransactionCategory::travel, 0.6f},
                                                                        {TransactionCategory::cash, 0.4f}});
        QCOMPARE(two.alternatives(),
                 (QList<CategorizationResult::Alternative>{{TransactionCategory::cash, 0.4f}}));

        // Results built without probabilities have nothing to offer as alternatives, whichever of
        // these sources they come from.
        for (CategorizationSource source : allCases<CategorizationSource>()) {
            if (source == CategorizationSource::mlModel)
                continue;
            const CategorizationResult result(TransactionCategory::other, std::nullopt, 0.3f, source);
            QVERIFY(result.alternatives().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestCategorizationResult)
#include "tst_CategorizationResult.moc"
