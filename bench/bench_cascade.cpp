// 10,000 transactions through the cascade with 500 learned rules, half of the
// transactions hitting one, on an on-disk store; and 50,000 statement lines through the
// cascade with the built-in model, which is asked for the sure keyword answers too, on a
// household's current account and on a company's business account (per-line time is the
// "per_line" counter).
#include "categorization/SmartCategorizationService.h"
#include "model/FinancialEntity.h"
#include "model/LearnedCategoryRule.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"

#include "BenchData.h"
#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

QList<Transaction> statement()
{
    const QDateTime when(QDate(2025, 3, 15), QTime(12, 0));
    QList<Transaction> list;
    for (int i = 0; i < 10000; ++i) {
        // Even rows name a merchant with a rule, odd rows one without.
        const int rule = i / 2 % 500;
        const QString merchant = i % 2 == 0 ? QStringLiteral("Winkel Nummer %1%2").arg(QChar(u'a' + rule % 26)).arg(rule / 26)
                                            : QStringLiteral("Onbekend %1 zaak").arg(i % 977);
        list.append(Transaction(QUuid::createUuid(), when, QStringLiteral("BETALING MET BANKKAART %1").arg(i),
                                Decimal::fromParts(-(i % 9000 + 100), -2), QStringLiteral("EUR"), merchant,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, BankSource::unknown,
                                when));
    }
    return list;
}

void BM_CascadeOnDisk(benchmark::State &state)
{
    QTemporaryDir dir;
    auto container = ModelContainer::create(ModelContainerFactory::schema(),
                                            ModelConfiguration::onDisk(dir.filePath(QStringLiteral("bench.store"))))
                         .value();
    ModelContext &context = container->mainContext();
    const QList<Transaction> transactions = statement();
    // Rules are keyed the way a correction keys them: from the transaction itself.
    for (int r = 0; r < 500; ++r)
        context.insert(std::make_shared<LearnedCategoryRule>(LearnedCategoryRule::merchantKey(transactions[2 * r]),
                                                             TransactionCategory::shopping, std::nullopt,
                                                             QDateTime::fromSecsSinceEpoch(0)));
    if (!context.save())
        state.SkipWithError("could not save the rules");
    SmartCategorizationService service(context);
    for (auto _ : state) {
        auto results = service.categorize(transactions);
        benchmark::DoNotOptimize(results);
    }
    state.counters["learned"] = double(service.userLearnedCount()) / double(state.iterations());
}
BENCHMARK(BM_CascadeOnDisk)->Unit(benchmark::kMillisecond);

constexpr int statementLines = 50000;

// Card payments at known and unknown shops, and one line in four a transfer to or from a
// firm with an invoice's wording.
QList<Transaction> statementWithInvoices()
{
    QList<Transaction> list = benchdata::ledger(statementLines, 2000);
    for (qsizetype i = 0; i < list.size(); i += 4) {
        const Transaction &t = list[i];
        list[i] = Transaction(t.id(), t.date(), QStringLiteral("Overschrijving naar BE71 0961 2345 6769"), t.amount(),
                              t.currency(), QStringLiteral("Leverancier %1 BV").arg(i % 97),
                              QStringLiteral("Factuur 2025-%1").arg(i), std::nullopt, std::nullopt, std::nullopt, false,
                              BankSource::kbc, t.date());
    }
    return list;
}

void BM_CascadeWithModel(benchmark::State &state)
{
    const bool business = state.range(0) == 1;
    QTemporaryDir dir;
    auto container = ModelContainer::create(ModelContainerFactory::schema(),
                                            ModelConfiguration::onDisk(dir.filePath(QStringLiteral("bench.store"))))
                         .value();
    ModelContext &context = container->mainContext();
    const QUuid company = QUuid::createUuid();
    context.insert(std::make_shared<FinancialEntity>(company, QStringLiteral("Atelier"), EntityKind::company,
                                                     QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                                     QStringLiteral("blue"), 0));
    if (!context.save())
        state.SkipWithError("could not save the company");
    SmartCategorizationService service(context);
    service.initializeML().waitForFinished();
    const QList<Transaction> lines = statementWithInvoices();
    // The company's lines are on its current account: its kind is what makes them business.
    const std::optional<QUuid> entity = business ? std::optional(company) : std::nullopt;
    for (auto _ : state) {
        for (const Transaction &t : lines)
            benchmark::DoNotOptimize(service.categorize(t, AccountType::current, entity));
    }
    state.counters["per_line"] = benchmark::Counter(
        double(statementLines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    const double results = double(std::max<qint64>(1, service.totalCategorizations() + service.accountTypeCount()));
    state.counters["model_share"] = double(service.mlModelCount()) / results;
    state.counters["business_share"] = double(service.accountTypeCount()) / results;
}
BENCHMARK(BM_CascadeWithModel)->Arg(0)->Arg(1)->ArgNames({"company"})->Unit(benchmark::kMillisecond);

} // namespace

TILLWISE_QT_BENCHMARK_MAIN()
