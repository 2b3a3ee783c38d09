// Time and peak memory of the three statement readers on generated files: CODA, MT940
// and OFX at 10,000 and 100,000 transactions, and a file of about 45 MB of each.
//
// Each case runs in a fresh process (this program started again with the case and a
// file), so that its peak resident size (getrusage) is its own: the process notes its
// size, reads the file, parses three times and reports the fastest parse and the peak.
// "peak" is the process's, libraries and all; "over base" is the peak above the size
// before the file was read, over the file's size: the file's bytes and the parse, what
// reading a statement costs. "parse" is what parsing added to the bytes already in
// memory; "cpu" is the CPU time of the fastest parse, which the load of a shared machine
// disturbs less.
#include "core/HugePageHeap.h"
#include "import/CODAParser.h"
#include "import/MT940Parser.h"
#include "import/OFXParser.h"

#include "BenchMemory.h"
#include "BenchStatements.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

static QByteArray generate(const QByteArray &format, int rows)
{
    if (format == "coda")
        return benchstatements::codaFile(rows);
    if (format == "mt940")
        return benchstatements::mt940File(rows);
    return benchstatements::ofxFile(rows);
}

static ImportResult parse(const QByteArray &format, const QByteArray &data)
{
    if (format == "coda")
        return CODAParser().read(data);
    if (format == "mt940")
        return MT940Parser().read(data);
    return OFXParser().read(data);
}

// The child: one format, one file.
static int runCase(const QByteArray &format, const QString &path)
{
    // Resident now, not the peak: a child's peak starts at its parent's size.
    const double base = benchmemory::statusKilobytes("VmRSS:") / 1024.0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray data = file.readAll();
    file.close();
    const double start = benchmemory::peakRssMB();
    qint64 best = std::numeric_limits<qint64>::max();
    qint64 bestCpu = 0;  // CPU time of the fastest parse
    qsizetype rows = 0;
    qsizetype warnings = 0;
    double firstPeak = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        const qint64 cpuStart = benchmemory::cpuNanoseconds();
        timer.start();
        const ImportResult result = parse(format, data);
        const qint64 elapsed = timer.nsecsElapsed();
        if (elapsed < best) {
            best = elapsed;
            bestCpu = benchmemory::cpuNanoseconds() - cpuStart;
        }
        rows = result.transactions.size();
        warnings = result.warnings.size();
        if (run == 0)
            firstPeak = benchmemory::peakRssMB();
    }
    const double fileMegabytes = double(data.size()) / (1024.0 * 1024.0);
    std::printf("%-6s %8lld rows %7.1f MB file  %8.1f ms (cpu %7.1f ms)  peak %7.1f MB, over base %7.1f MB (%4.2fx file)"
                "  parse %7.1f MB (%4.2fx)  %lld warnings\n",
                format.constData(), qlonglong(rows), fileMegabytes, double(best) / 1e6, double(bestCpu) / 1e6, firstPeak,
                firstPeak - base, (firstPeak - base) / fileMegabytes, firstPeak - start,
                (firstPeak - start) / fileMegabytes, qlonglong(warnings));
    return 0;
}

int main(int argc, char **argv)
{
    HugePageHeap::enableForProcess(argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"--case")
        return runCase(args[2].toLatin1(), args[3]);
    // "--make FORMAT ROWS PATH" writes a file; a child does it, so that the parent stays
    // small (a child started by it inherits its peak resident size).
    if (args.size() == 5 && args[1] == u"--make") {
        QFile out(args[4]);
        return out.open(QIODevice::WriteOnly) && out.write(generate(args[2].toLatin1(), args[3].toInt())) >= 0 ? 0 : 1;
    }

    // "--only mt940" (or ofx, coda) measures one format, for profiling.
    const QString only = args.size() == 3 && args[1] == u"--only" ? args[2] : QString();
    QTemporaryDir dir;
    for (const char *format : {"mt940", "ofx", "coda"}) {
        if (!only.isEmpty() && only != QLatin1String(format))
            continue;
        // Rows that make a file of 45 MB, from the bytes a row takes in a sample.
        constexpr int sampleRows = 2000;
        const double rowBytes = double(generate(format, sampleRows).size()) / sampleRows;
        const int bigRows = int(45.0 * 1024 * 1024 / rowBytes);
        for (int rows : {10000, 100000, bigRows}) {
            const QString path = dir.filePath(QStringLiteral("%1-%2").arg(format).arg(rows));
            if (QProcess::execute(app.applicationFilePath(), {QStringLiteral("--make"), QString::fromLatin1(format),
                                                              QString::number(rows), path}) != 0)
                return 1;
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(app.applicationFilePath(), {QStringLiteral("--case"), QString::fromLatin1(format), path});
            child.waitForFinished(-1);
            QFile::remove(path);
        }
    }
    return 0;
}
