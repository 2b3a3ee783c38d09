/*
 * Compares the parallel cascade with a single-threaded reference, row by row. Both sides plan the
 * same incoming lines from the same context; the reference is then decided and built in one pass,
 * while the other plan is handed to ParallelCascade with a given number of threads and chunk
 * order. The two plans must end up equal in decisions and in built rows. Learned rules and one row
 * decided beforehand are mixed in, so that these cases are compared too.
 */
#include "categorization/MLCategorizationService.h"
#include "categorization/SmartCategorizationService.h"
#include "model/LearnedCategoryRule.h"
#include "stores/commit/Cascade.h"
#include "stores/commit/CommitPlan.h"

#include "CategorizerTesting.h"
#include "FutureTesting.h"
#include "StoreTesting.h"
#include "TestPaths.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>
#include <QThreadPool>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

const QDateTime noon(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc());

// The project's blind lines twice over (a repeated text is what the memo serves).
QList<Transaction> blindLines()
{
    // The second copy has the same texts dated 30 days later, so the rows repeat in wording but
    // not in date.
    const QString path = TestPaths::sourceDir() + u"/tests/categorization/data/blind-lines.tsv"_qs;
    const QList<Transaction> first = labelledLines(path, noon);
    return first + labelledLines(path, noon.addDays(30));
}

// A row's decided category as the ledger stores it.
auto decisionOf(const Transaction &row)
{
    // The confidence is part of the tuple and is compared exactly, so a row decided alike but with
    // another score counts as different.
    return std::make_tuple(row.category(), row.subcategory(), row.categoryRawValue(), row.confidence());
}

}  // namespace

// The cascade's chunks, taken on any number of threads in any order, decide every row as
// one thread's cascade through the service does, and build the same rows: no store involved.
class TestParallelCascade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anyChunkOrderDecidesAsOneThread_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<QString>("order");
        QTest::newRow("one thread, in order") << 1 << u"in order"_qs;
        QTest::newRow("four threads, in order") << 4 << u"in order"_qs;
        QTest::newRow("one thread, last chunk first") << 1 << u"reversed"_qs;
        QTest::newRow("four threads, shuffled") << 4 << u"shuffled"_qs;
    }

    void anyChunkOrderDecidesAsOneThread()
    {
        QFETCH(int, threads);
        QFETCH(QString, order);
        const QList<Transaction> lines = blindLines();
        // With fewer than three chunks, reversing or shuffling would hardly change the order and
        // the test would prove little.
        QVERIFY2(lines.size() > 2 * ParallelCascade::chunkRows, "the blind lines are fewer than three chunks");

        auto container = openLedgerContainer();
        ModelContext &context = container->mainContext();
        SmartCategorizationService service(context, std::make_shared<MLCategorizationService>());
        // The service must be ready before either run, or the two could decide with different
        // means.
        QVERIFY(waitFor(service.initializeML(), 60000));
        const QUuid entity = QUuid::createUuid();
        // Ignores the account it is asked about and answers with one entity, so the entity's rule
        // applies to every row.
        const EntityOf entityOf = [entity](const std::optional<QUuid> &) { return std::optional<QUuid>(entity); };
        // A rule of the user's own and one of the entity: the snapshot must carry both.
        service.recordCorrection(LearnedCategoryRule::merchantKey(lines.at(3)), TransactionCategory::education,
                                 std::nullopt);
        // Both corrections come before the plans and before cascadeInputs(), so the reference and
        // the parallel run know the same rules.
        service.recordUserCorrection(lines.at(7), TransactionCategory::gifts, std::nullopt, entity);

        CommitSetting setting;
        setting.targetType = AccountType::current;
        // A fixed time, shared by both plans, keeps the clock out of the comparison of built rows.
        setting.now = noon;
        // One row arrives decided: the cascade leaves it as it is.
        QList<Transaction> incoming = lines;
        applyCategory(incoming[11], TransactionCategory::taxes, std::nullopt, 1.0f);

        auto reference = planCommit(context, incoming, setting, {});
        QVERIFY(reference);
        Cascade cascade(service, entityOf, setting.targetType);
        decideCategories(reference.value(), cascade, 0, [] { return true; });
        prepareRows(reference.value());
        // The reference is built as a single range from 0 to the last row, with no chunks
        // involved.
        buildRows(reference.value().rows.data(), reference.value(), setting, 0, reference.value().rows.size());

        // Planned from the same unchanged inputs, so differences can only come from the way the
        // rows are decided and built.
        auto plan = planCommit(context, incoming, setting, {});
        QVERIFY(plan);
        const qsizetype chunks = ParallelCascade::chunksOf(plan.value().rows.size());
        std::vector<qsizetype> chunkOrder(static_cast<size_t>(chunks));
        // Fills in 0, 1, 2 and so on; with three chunks the reversed case then runs 2, 1, 0. The
        // shuffled order changes from run to run.
        std::iota(chunkOrder.begin(), chunkOrder.end(), 0);
        if (order == u"reversed")
            std::reverse(chunkOrder.begin(), chunkOrder.end());
        else if (order == u"shuffled")
            std::shuffle(chunkOrder.begin(), chunkOrder.end(), *QRandomGenerator::global());
        // Runs once on the whole plan before the chunks start, as it does before buildRows() in
        // the reference.
        prepareRows(plan.value());
        {
            PoolThreads pool(threads);
            auto parallel = std::make_shared<ParallelCascade>(plan.value(), setting,
                                                              cascadeInputs(service, setting, entityOf),
                                                              order == u"in order" ? std::vector<qsizetype>() : chunkOrder);
            parallel->start();
            // The cascade works on plan's own rows, so they are read only after this.
            parallel->finished();
        }

        const QList<Transaction> &expected = reference.value().rows;
        const QList<Transaction> &decided = plan.value().rows;
        QCOMPARE(decided.size(), expected.size());
        qsizetype learned = 0;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // Decisions are compared before whole rows, so a wrong category is reported with the
            // row's description.
            if (decisionOf(decided.at(i)) != decisionOf(expected.at(i)))
                QFAIL(qPrintable(u"row %1 (%2) decided otherwise"_qs.arg(i).arg(expected.at(i).description())));
            QVERIFY2(decided.at(i) == expected.at(i), qPrintable(u"row %1 built otherwise"_qs.arg(i)));
            if (expected.at(i).category() == TransactionCategory::education
                || expected.at(i).category() == TransactionCategory::gifts)
                ++learned;
        }
        // Checked by value as well, since equal rows alone would not show that the category given
        // beforehand survived.
        QCOMPARE(decided.at(11).category(), std::optional(TransactionCategory::taxes));
        // If neither run applied the learned rules, the rows would still match; this makes sure
        // the comparison covered them.
        QVERIFY2(learned >= 2, "the learned rules decided no row");
    }
};

QTEST_GUILESS_MAIN(TestParallelCascade)
#include "tst_ParallelCascade.moc"
