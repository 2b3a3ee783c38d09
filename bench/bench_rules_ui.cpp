/*
 * Times the panes of the rules section and the inspector's work per selection without showing a
 * window. Each benchmark opens a store and a scope on a ledger file, builds the pane or view over
 * them, and repeats one call. The ledger files are shared and opened in place, so what one
 * benchmark saves is there for the next; the seeding code therefore has to run only once per file.
 */
#include "categorization/LearnedRulesService.h"
#include "categorization/SmartCategorizationService.h"
#include "core/HugePageHeap.h"
#include "ledger/MacInspectorView.h"
#include "ledger/MacTransferSection.h"
#include "ledger/MerchantCountIndex.h"
#include "model/LearnedCategoryRule.h"
#include "model/LearnedCategoryRule.h"
#include "scope/MacScope.h"
#include "scope/WindowSelection.h"
#include "sections/rules/CustomCategoriesPane.h"
#include "sections/rules/LearnedRulesPane.h"
#include "stores/CustomCategoryStore.h"

#include "BenchLedger.h"
#include "QtBenchmarkMain.h"

#include <QApplication>

namespace {

using namespace benchledger;

// The rules section's panes and the inspector's per-selection work over the shared ledgers.
struct Window
{
    // Declared before the scope, which is built from its settings, and so destroyed after it.
    std::unique_ptr<OpenStore> open;
    std::unique_ptr<MacScope> scope;
    // Starts in the file's first entity; benchmarks that want all entities set the scope to
    // nullopt before they build their view.
    explicit Window(LedgerFile &file)
    {
        open = std::make_unique<OpenStore>(file.storePath, file.settingsPath);
        scope = std::make_unique<MacScope>(QDateTime::currentDateTime(), *open->settings, QStringList());
        scope->setEntityId(file.entities.first());
    }
};

// 10,000 rules: a third global, the rest over the three entities.
LedgerFile &ruleLedger()
{
    // Kept for the whole run, so the rules are inserted once and both rules benchmarks read the
    // same file.
    static std::unique_ptr<LedgerFile> file;
    if (!file) {
        file = std::make_unique<LedgerFile>(1000);
        // This container lives only inside the block: it is gone before a benchmark opens the same
        // file through its own store.
        auto container = ModelContainer::create(ModelContainerFactory::schema(),
                                                ModelConfiguration::onDisk(file->storePath)).value();
        ModelContext &context = container->mainContext();
        for (int i = 0; i < 10000; ++i) {
            // Each rule is dated one second before the previous one, so no two share a date and
            // rule 0 is the newest.
            auto rule = std::make_shared<LearnedCategoryRule>(QStringLiteral("merchant %1 shop").arg(i),
                                                                    TransactionCategory::groceries, std::nullopt,
                                                                    QDateTime::currentDateTime().addSecs(-i));
            if (i % 3 != 0)
                rule->setEntityId(file->entities.at(i % 3));
            // Use counts cycle through 0, 1, 2 and 3, so the rules differ in use as well as in
            // date: rule 7 is recorded three times.
            for (int u = 0; u < i % 4; ++u)
                rule->recordUse();
            context.insert(rule);
        }
        if (!context.save())
            qFatal("rules not saved");
    }
    return *file;
}

void BM_RulesPaneReload(benchmark::State &state)
{
    Window window(ruleLedger());
    LearnedRulesPane pane(*window.open->store, *window.scope);
    for (auto _ : state)
        pane.reload();
    // Read after the loop, so it gives the number of rules the last reload left in the pane.
    state.counters["rules"] = double(pane.rules().size());
    report(state);
}
BENCHMARK(BM_RulesPaneReload)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RulesSearchKeystroke(benchmark::State &state)
{
    Window window(ruleLedger());
    window.scope->setEntityId(std::nullopt);
    LearnedRulesPane pane(*window.open->store, *window.scope);
    // Successive searches always differ, also when the list starts again. Sixty iterations make
    // ten rounds and end on the last text, so the rule count reported below belongs to "merchant
    // 1".
    const QStringList typed{QStringLiteral("m"), QStringLiteral("me"), QStringLiteral("mer"), QStringLiteral("merc"),
                            QStringLiteral("merch"), QStringLiteral("merchant 1")};
    qsizetype i = 0;
    for (auto _ : state)
        pane.setSearch(typed.at(i++ % typed.size()));
    state.counters["rules"] = double(pane.rules().size());
    report(state);
}
BENCHMARK(BM_RulesSearchKeystroke)->Unit(benchmark::kMicrosecond)->Iterations(60);

// 100 categories of the first entity; every tenth transaction filed under one of them.
void BM_CustomPaneReload(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    Window window(file);
    CustomCategoryStore &categories = window.open->store->customCategoryStore();
    // The categories are saved in the shared file, so a second run on the same ledger finds them
    // and skips the seeding.
    if (categories.categories().isEmpty()) {
        for (int i = 0; i < 100; ++i)
            (void)categories.create(QStringLiteral("Category %1").arg(i), QStringLiteral("tag.fill"),
                                    QStringLiteral("#4078D9"), file.entities.first());
        auto rows = window.open->container->mainContext().fetch(FetchDescriptor<TransactionEntity>()).value();
        // Row 0 goes to category 0, row 10 to category 1 and row 1000 to category 0 again: with
        // 10,000 rows, each of the 100 categories gets ten.
        for (qsizetype i = 0; i < rows.size(); i += 10)
            rows[i]->setCategoryRawValue(categories.categories().at(int(i / 10) % 100).identifier());
        (void)window.open->container->mainContext().save();
    }
    // The window holds the ledger already (every list reads it); the pane counts over it.
    window.open->store->invalidateCaches();
    // Reads the rows back before timing starts, after the caches were dropped because the
    // categories were written through the context and not the store. Otherwise the first reload
    // would pay for this read.
    benchmark::DoNotOptimize(window.open->store->transactions().size());
    CustomCategoriesPane pane(*window.open->store, *window.scope);
    for (auto _ : state)
        pane.reload();
    state.counters["categories"] = double(pane.categories().size());
    report(state);
}
BENCHMARK(BM_CustomPaneReload)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Per selection, through the inspector itself: the count of the merchant's rows (over
// the index made once per refresh) and the transfer section's lookups.
void BM_InspectorDerivedState(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    Window window(file);
    window.scope->setEntityId(std::nullopt);
    TransactionStore &store = *window.open->store;
    WindowSelection selection;
    MacInspectorView inspector(store, selection, *window.scope);
    const QList<Transaction> all = store.transactions();
    // Needs at least one row in the ledger. This first selection makes the index, so the loop
    // measures only the work that every later selection repeats.
    selection.setIds({all.first().id()});
    benchmark::DoNotOptimize(inspector.computeDerived());  // the index of this refresh
    qsizetype pick = 0;
    for (auto _ : state) {
        // Changing the selection may set off work of its own, so the clock stops around it.
        state.PauseTiming();
        // The stride 7919 is prime and shares no factor with the ledger sizes, so picks are spread
        // out and do not repeat early: with 10,000 rows they are 0, 7919, 5838 and so on.
        selection.setIds({all.at((pick++ * 7919) % all.size()).id()});
        state.ResumeTiming();
        benchmark::DoNotOptimize(inspector.computeDerived()->similarCount);
    }
    report(state);
}
BENCHMARK(BM_InspectorDerivedState)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// Once per refresh (and entity): the merchant counts of the whole ledger.
void BM_InspectorMerchantIndex(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    Window window(file);
    const QList<Transaction> all = window.open->store->transactions();
    for (auto _ : state)
        benchmark::DoNotOptimize(MerchantCountIndex(all).merchantCount());
    report(state);
}
BENCHMARK(BM_InspectorMerchantIndex)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The transfer section's share of it: the recorded transfer and the counterpart scan.
void BM_TransferSectionDerive(benchmark::State &state)
{
    LedgerFile &file = ledger(int(state.range(0)));
    Window window(file);
    TransactionStore &store = *window.open->store;
    // The rows are fetched before the loop, so only the derivation for one transaction is timed,
    // without any widget.
    const QList<Transaction> all = store.transactions();
    qsizetype pick = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            MacTransferSection::derive(all.at((pick++ * 7919) % all.size()), store).suggestion.has_value());
    report(state);
}
BENCHMARK(BM_TransferSectionDerive)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

TILLWISE_QT_WIDGETS_BENCHMARK_MAIN()
