/*
 * Checks the two halves of the ranking sort. Keys are first turned into dense ranks, where equal
 * keys share a number and the highest number is kept as the maximum. The sort then reorders row
 * positions by one or more such rank lists, each ascending or descending. Its result is compared
 * with a standard stable sort over the same ranks, and a last test covers the limit on the
 * combined key width.
 */
#include "ledger/RankSort.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <limits>
#include <random>

// The packed radix sort orders rows as a stable sort with the keys compared one after the
// other would: ties keep the given order, descending keys reverse only their own part,
// and extreme or repeated keys rank right.
class tst_RankSort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void denseRanks_data()
    {
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<QList<uint>>("ranks");
        QTest::addColumn<uint>("maximum");
        // An empty list yields no ranks and a maximum of 0, the same maximum as a list whose keys
        // are all equal.
        QTest::newRow("none") << QList<qint64>() << QList<uint>() << 0u;
        QTest::newRow("equal keys share a rank") << QList<qint64>({5, 5, 5}) << QList<uint>({0, 0, 0}) << 0u;
        // The distinct keys in order are -7, -1, 0 and 3, which get ranks 0 to 3. Both 3s
        // therefore become 3, -1 becomes 1, 0 becomes 2, and the maximum is 3, not the row count
        // less one.
        QTest::newRow("signed order") << QList<qint64>({3, -1, 0, -7, 3})
                                      << QList<uint>({3, 1, 2, 0, 3}) << 3u;
        QTest::newRow("the extremes") << QList<qint64>({std::numeric_limits<qint64>::max(), 0,
                                                        std::numeric_limits<qint64>::min()})
                                      << QList<uint>({2, 1, 0}) << 2u;
    }
    void denseRanks()
    {
        QFETCH(QList<qint64>, keys);
        QFETCH(QList<uint>, ranks);
        QFETCH(uint, maximum);
        const RankSort::Ranks result = RankSort::denseRanks(std::vector<int64_t>(keys.cbegin(), keys.cend()));
        QCOMPARE(QList<uint>(result.ranks.cbegin(), result.ranks.cend()), ranks);
        QCOMPARE(result.maximum, maximum);
    }

    // Large enough for the radix passes, with few distinct values so that ties abound.
    void agreesWithAStableSort_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("distinct");  // per key
        QTest::addColumn<QList<bool>>("ascending");
        QTest::newRow("one key, small") << 40 << QList<int>({5}) << QList<bool>({true});
        QTest::newRow("one key descending") << 5000 << QList<int>({300}) << QList<bool>({false});
        QTest::newRow("three keys mixed") << 20000 << QList<int>({7, 1000, 20000}) << QList<bool>({false, true, false});
        QTest::newRow("a key of one value") << 3000 << QList<int>({1, 50}) << QList<bool>({true, false});
        QTest::newRow("unique keys") << 100000 << QList<int>({100000}) << QList<bool>({true});
    }
    void agreesWithAStableSort()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, distinct);
        QFETCH(QList<bool>, ascending);
        // A fixed seed gives the same keys on each run, so a failing row can be repeated.
        QRandomGenerator random(27);
        // Positions into the keys: a subset, in an order of their own.
        const int positions = rows + rows / 3;
        std::vector<RankSort::Ranks> ranks;
        for (int spread : distinct) {
            std::vector<int64_t> keys(static_cast<size_t>(positions));
            // A spread of 5 gives keys from -7 to 3993 in steps of 1000: negative and widely
            // spaced, so a key can't pass for its own rank.
            for (int64_t &key : keys)
                key = int64_t(random.bounded(spread)) * 1000 - 7;
            ranks.push_back(RankSort::denseRanks(keys));
        }
        std::vector<uint32_t> host(static_cast<size_t>(positions));
        for (size_t i = 0; i < host.size(); ++i)
            host[i] = uint32_t(i);
        std::shuffle(host.begin(), host.end(), std::mt19937(27));
        // Cutting the shuffled list short leaves a real subset: 40 rows are drawn from 53
        // positions, so 13 positions have ranks but no row.
        host.resize(size_t(rows));

        std::vector<RankSort::Key> keys;
        // Each key holds a pointer into the list of ranks, so that list must be complete before
        // this loop; growing it later could move its elements.
        for (qsizetype k = 0; k < distinct.size(); ++k)
            keys.push_back({&ranks[size_t(k)], ascending[k]});
        std::vector<uint32_t> expected = host;
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
            for (const RankSort::Key &key : keys) {
                const uint32_t x = key.ranks->ranks[a], y = key.ranks->ranks[b];
                if (x != y)
                    return key.ascending ? x < y : x > y;
            }
            // Rows equal in each key compare as neither smaller, which makes the stable sort keep
            // their order from the shuffled list.
            return false;
        });
        std::vector<uint32_t> sorted = host;
        RankSort::Scratch room;
        QVERIFY(RankSort::sort(sorted, keys, room));
        QVERIFY(sorted == expected);
    }

    void refusesKeysWiderThanSixtyFourBits()
    {
        RankSort::Ranks wide;
        wide.ranks = {0, 0xFFFFFFFFu};
        wide.maximum = 0xFFFFFFFFu;
        std::vector<uint32_t> rows = {1, 0};
        RankSort::Scratch room;
        // Each maximum needs 32 bits, so two keys fill 64 exactly and are accepted. The first,
        // ascending key already decides: row 0 has the lower rank and moves to the front.
        QVERIFY(RankSort::sort(rows, {{&wide, true}, {&wide, false}}, room));
        QCOMPARE(rows, std::vector<uint32_t>({0, 1}));
        // A third key would bring the width to 96 bits. The sort then returns false and must leave
        // the rows as they were.
        QVERIFY(!RankSort::sort(rows, {{&wide, true}, {&wide, false}, {&wide, true}}, room));
        QCOMPARE(rows, std::vector<uint32_t>({0, 1}));
    }
};

QTEST_APPLESS_MAIN(tst_RankSort)
#include "tst_RankSort.moc"
