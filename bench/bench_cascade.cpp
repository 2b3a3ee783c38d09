// 10,000 transactions through the cascade with 500 learned rules, half of the
// transactions hitting one, on an on-disk store.
#include "categorization/SmartCategorizationService.h"
#include "model/LearnedCategoryRule.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"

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

} // namespace

TILLWISE_QT_BENCHMARK_MAIN()
