// Time and peak memory of the three statement readers on large generated files:
// CODA and MT940 with 10,000 movements, OFX with 20,000 transactions.
#include "import/CODAParser.h"
#include "import/MT940Parser.h"
#include "import/OFXParser.h"

#include "BenchMemory.h"

#include <benchmark/benchmark.h>

static QString codaRecord(QChar type, std::initializer_list<std::pair<int, QString>> fields)
{
    QString line(128, u' ');
    line[0] = type;
    for (const auto &[pos, text] : fields)
        line.replace(pos - 1, text.size(), text);
    return line;
}

static QByteArray codaFile(int movements)
{
    QStringList lines;
    lines << codaRecord(u'0', {{6, "150124"}, {128, "2"}});
    lines << codaRecord(u'1', {{2, "2"}, {6, "BE68539007547034"}, {43, "0"}, {44, "000000001000000"}, {59, "010124"},
                               {65, "JAN PEETERS"}});
    for (int i = 0; i < movements; ++i) {
        const QString seq = QString::number(i % 10000).rightJustified(4, u'0');
        const QString day = QString::number(1 + i % 28).rightJustified(2, u'0');
        lines << codaRecord(u'2', {{2, "1"}, {3, seq}, {7, "0000"}, {32, QString::number(i % 2)},
                                   {33, QString::number(1000 + i * 7).rightJustified(15, u'0')}, {48, day + "0124"},
                                   {54, "0"}, {55, "0150000"}, {62, "1"}, {63, QString("10100%1").arg(i, 7, 10, QChar(u'0'))},
                                   {116, day + "0124"}});
        lines << codaRecord(u'2', {{2, "2"}, {3, seq}, {7, "0000"}, {11, "Factuur " + QString::number(i)}, {99, "GEBABEBB"}});
        lines << codaRecord(u'2', {{2, "3"}, {3, seq}, {7, "0000"}, {11, "BE71096123456769"}, {48, "LEVERANCIER " + QString::number(i % 97)}});
    }
    lines << codaRecord(u'8', {{42, "0"}, {43, "000000001000000"}, {58, "310124"}});
    lines << codaRecord(u'9', {});
    return (lines.join("\r\n") + "\r\n").toLatin1();
}

static QByteArray mt940File(int movements)
{
    QByteArray data;
    const int perStatement = 500;
    for (int i = 0; i < movements; ++i) {
        if (i % perStatement == 0) {
            if (i > 0)
                data += ":62F:C240131EUR1000,00\r\n-\r\n";
            data += ":20:STMT" + QByteArray::number(i / perStatement) + "\r\n:25:BE68539007547034\r\n:28C:1/1\r\n"
                    ":60F:C240101EUR1000,00\r\n";
        }
        const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
        data += ":61:2401" + day + "01" + day + (i % 2 ? "C" : "D") + QByteArray::number(10 + i % 900) + ","
                + QByteArray::number(i % 100).rightJustified(2, '0') + "NTRFNONREF//B" + QByteArray::number(i) + "\r\n";
        data += ":86:/CNTP/BE71096123456769/GKCCBEBB/LEVERANCIER " + QByteArray::number(i % 97)
                + "/GENT//REMI/+++101/0001/" + QByteArray::number(10000 + i % 90000) + "+++\r\n";
    }
    data += ":62F:C240131EUR1000,00\r\n-\r\n";
    return data;
}

static QByteArray ofxFile(int transactions)
{
    QByteArray data = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                      "<BANKTRANLIST>\r\n";
    static const char *names[] = {"DELHAIZE GENT", "COLRUYT", "SHELL", "PROXIMUS", "NETFLIX", "LOON WERKGEVER NV"};
    for (int i = 0; i < transactions; ++i) {
        const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
        data += "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>202401" + day + "120000.000[+1:CET]\r\n<TRNAMT>"
                + (i % 2 ? "" : "-") + QByteArray::number(1 + i % 500) + "." + QByteArray::number(i % 100).rightJustified(2, '0')
                + "\r\n<FITID>" + QByteArray::number(i) + "\r\n<NAME>" + names[i % 6] + "\r\n<MEMO>Betaling "
                + QByteArray::number(i) + "\r\n</STMTTRN>\r\n";
    }
    data += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
    return data;
}

template<typename Parse>
static void runReader(benchmark::State &state, const QByteArray &data, Parse parse)
{
    const double before = benchmemory::statusKilobytes("VmRSS:");
    benchmemory::resetPeak();
    qsizetype count = 0;
    for (auto _ : state) {
        const QList<Transaction> transactions = parse(data);
        count = transactions.size();
        benchmark::DoNotOptimize(transactions.constData());
    }
    state.counters["transactions"] = double(count);
    state.counters["file_MB"] = double(data.size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = benchmemory::statusKilobytes("VmHWM:") / 1024.0;
    state.counters["rss_at_start_MB"] = before / 1024.0;
    state.counters["peak_above_start_MB"] = (benchmemory::statusKilobytes("VmHWM:") - before) / 1024.0;
}

static void BM_CODA10000(benchmark::State &state)
{
    static const QByteArray data = codaFile(10000);
    runReader(state, data, [](const QByteArray &d) { return CODAParser().parse(d); });
}

static void BM_MT94010000(benchmark::State &state)
{
    static const QByteArray data = mt940File(10000);
    runReader(state, data, [](const QByteArray &d) { return MT940Parser().parse(d); });
}

static void BM_OFX20000(benchmark::State &state)
{
    static const QByteArray data = ofxFile(20000);
    runReader(state, data, [](const QByteArray &d) { return OFXParser().parse(d); });
}

BENCHMARK(BM_CODA10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MT94010000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OFX20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
