// Time and peak memory of the CSV road on generated Belgian exports (semicolons, comma
// decimals, quoted texts, about 100 bytes a row): structure detection, role detection
// and the parse with categorisation, at 10,000 and 100,000 rows (about 10 MB).
#include "import/AdaptiveCSVParser.h"
#include "import/CSVParser.h"
#include "import/ColumnClassifier.h"
#include "import/DelimiterDetector.h"

#include "BenchMemory.h"
#include "BenchStatements.h"

#include <benchmark/benchmark.h>

static QByteArray csvFile(int rows)
{
    static const char *const names[] = {"DELHAIZE GENT", "COLRUYT HALLE", "SHELL BRUSSEL", "PROXIMUS NV", "NETFLIX",
                                        "LOON WERKGEVER NV", "BAKKERIJ JANSSENS", "APOTHEEK DE LINDE"};
    QByteArray data = "Boekingsdatum;Bedrag;Munt;Tegenpartij;Rekening tegenpartij;Mededeling;Saldo\r\n";
    data.reserve(qsizetype(rows) * 105);
    for (int i = 0; i < rows; ++i) {
        const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
        const QByteArray month = QByteArray::number(1 + (i / 28) % 12).rightJustified(2, '0');
        data += day + "/" + month + "/2024;" + (i % 3 ? "-" : "") + QByteArray::number(1 + i % 900) + ","
                + QByteArray::number(i % 100).rightJustified(2, '0') + ";EUR;\"" + names[i % 8] + "\";BE71 0961 "
                + QByteArray::number(1000 + i % 9000) + " 6769;\"Betaling; ref " + QByteArray::number(i)
                + " +++101/0001/" + QByteArray::number(10000 + i % 90000) + "+++\";1.234,56\r\n";
    }
    return data;
}

static const ColumnMapping mapping = {{0, ColumnRole::date},         {1, ColumnRole::amount},
                                      {2, ColumnRole::currency},     {3, ColumnRole::counterparty},
                                      {4, ColumnRole::counterpartyAccount}, {5, ColumnRole::communication}};

template<typename Step>
static void run(benchmark::State &state, int rows, Step step)
{
    const QByteArray data = csvFile(rows);
    const double before = benchmemory::statusKilobytes("VmRSS:");
    benchmemory::resetPeak();
    qsizetype count = 0;
    for (auto _ : state)
        count = step(data);
    state.counters["rows"] = double(count);
    state.counters["file_MB"] = double(data.size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = benchmemory::statusKilobytes("VmHWM:") / 1024.0;
    state.counters["peak_above_start_MB"] = (benchmemory::statusKilobytes("VmHWM:") - before) / 1024.0;
}

static void BM_StructureDetection(benchmark::State &state)
{
    run(state, int(state.range(0)), [](const QByteArray &data) { return DelimiterDetector().detect(data).dataLines.size(); });
}

static void BM_RoleDetection(benchmark::State &state)
{
    const CSVStructure structure = DelimiterDetector().detect(csvFile(int(state.range(0))));
    run(state, int(state.range(0)), [&](const QByteArray &) {
        const ColumnClassifier::Classification c = ColumnClassifier().classify(structure);
        benchmark::DoNotOptimize(c.confidence);
        return structure.dataLines.size();
    });
}

static void BM_ParseWithCategorisation(benchmark::State &state)
{
    run(state, int(state.range(0)), [](const QByteArray &data) {
        const CSVStructure structure = DelimiterDetector().detect(data);
        return AdaptiveCSVParser().parse(data, structure, mapping).size();
    });
}

// The whole automatic path: detection, roles and the parse.
static void BM_AutomaticPath(benchmark::State &state)
{
    run(state, int(state.range(0)), [](const QByteArray &data) {
        const ImportResult result = AdaptiveCSVParser().parseAdaptive(data);
        if (result.needsUserConfirmation)
            std::abort();
        return result.transactions.size();
    });
}

// The CSV front on a bank's own export (KBC's layout, Windows-1252, 18 columns): known
// layouts tried, the structure and roles detected, the rows read and categorised.
static void BM_BankExportFront(benchmark::State &state)
{
    const QByteArray data = benchstatements::bankCsvFile(int(state.range(0)));
    const double before = benchmemory::statusKilobytes("VmRSS:");
    benchmemory::resetPeak();
    qsizetype count = 0;
    for (auto _ : state) {
        QFuture<ImportResult> future = CSVParser().parseAdaptive(data);
        future.waitForFinished();
        count = future.result().transactions.size();
    }
    state.counters["rows"] = double(count);
    state.counters["file_MB"] = double(data.size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = benchmemory::statusKilobytes("VmHWM:") / 1024.0;
    state.counters["peak_above_start_MB"] = (benchmemory::statusKilobytes("VmHWM:") - before) / 1024.0;
}

BENCHMARK(BM_StructureDetection)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoleDetection)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWithCategorisation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutomaticPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BankExportFront)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
