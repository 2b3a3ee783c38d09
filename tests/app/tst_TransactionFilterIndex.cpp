#include "sections/TransactionFilterIndex.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>

namespace {

Transaction row(const QString &merchant, Decimal amount)
{
    return Transaction(QUuid::createUuid(), QDateTime(QDate(2024, 6, 1), QTime(12, 0)), merchant + QStringLiteral(" card"),
                       amount, QStringLiteral("EUR"), merchant, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       false, BankSource::belfius, QDateTime(QDate(2024, 6, 2), QTime(9, 0)));
}

// A search over every month.
TransactionScope search(const QString &text)
{
    TransactionScope scope;
    scope.month = QDateTime(QDate(2024, 6, 1), QTime(0, 0));
    scope.searchText = text;
    scope.searchesAllMonths = true;
    return scope;
}

std::vector<uint32_t> searched(TransactionFilterIndex &index, const QString &text)
{
    return index.filter(search(text), QTimeZone::systemTimeZone(), {});
}

QList<Transaction> ledger(int count, const QString &every)
{
    QList<Transaction> rows;
    for (int i = 0; i < count; ++i)
        rows.append(row(i % 3 == 0 ? every : QStringLiteral("Shop %1").arg(i), Decimal(i)));
    return rows;
}

} // namespace

// The texts folded on a worker thread serve the search of their own snapshot only; the
// amount ranks hold when the amounts do not share one 64-bit scale.
//
// The filter's own text search answers what QStringView::indexOf answers, at every
// offset: hits at the edges of its eight-unit blocks and in the tail, near-misses that
// share only the first and last unit, needles as long as the text.
class tst_TransactionFilterIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findTextAgreesWithIndexOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::newRow("one unit") << QStringLiteral("xxxxxxxxxxxxxxxxcxxxxxxc") << QStringLiteral("c");
        QTest::newRow("two units at block edges") << QStringLiteral("cacaxxxcaxxxxxxcaxxxxxxxcaxca") << QStringLiteral("ca");
        QTest::newRow("first and last only") << QStringLiteral("cxxe cafx cafe caxe xcafe") << QStringLiteral("cafe");
        QTest::newRow("overlapping") << QStringLiteral("aaaaaaaaaaaaaaaaaaaab") << QStringLiteral("aaab");
        QTest::newRow("needle is the text") << QStringLiteral("restaurant") << QStringLiteral("restaurant");
        QTest::newRow("longer than the text") << QStringLiteral("cafe") << QStringLiteral("cafes");
        QTest::newRow("absent") << QStringLiteral("the quick brown fox jumps over") << QStringLiteral("zz");
        QTest::newRow("beyond latin-1") << QStringLiteral("\u00e9\u20ac\uffff\u00e9\u20acx\u20ac\u00e9\u20ac") << QStringLiteral("\u00e9\u20ac");
        QTest::newRow("empty needle") << QStringLiteral("abc") << QString();
    }
    void findTextAgreesWithIndexOf()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        for (qsizetype from = 0; from <= text.size() + 1; ++from) {
            QCOMPARE(TransactionFilterIndex::findText(text, from, needle), QStringView(text).indexOf(needle, from));
        }
    }

    void searchTakesTheBackgroundFold()
    {
        TransactionFilterIndex warmed;
        TransactionFilterIndex plain;
        const QList<Transaction> rows = ledger(3000, QStringLiteral("Café Central"));
        warmed.setSnapshot(rows);
        plain.setSnapshot(rows);
        QVERIFY(!warmed.textFoldedOrPending());
        warmed.foldInBackground();
        QVERIFY(warmed.textFoldedOrPending());
        const std::vector<uint32_t> hits = searched(warmed, QStringLiteral("cafe"));
        QCOMPARE(hits.size(), size_t(1000));
        QCOMPARE(hits, searched(plain, QStringLiteral("cafe")));
        QCOMPARE(searched(warmed, QStringLiteral("shop 2")), searched(plain, QStringLiteral("shop 2")));
    }

    // A new snapshot arrives while the previous one is being folded: its search must
    // read its own rows, never the stale fold.
    void newSnapshotDropsAPendingFold()
    {
        TransactionFilterIndex index;
        index.setSnapshot(ledger(20000, QStringLiteral("Alpha")));
        index.foldInBackground();
        const QList<Transaction> next = ledger(30, QStringLiteral("Beta"));
        index.setSnapshot(next);
        QVERIFY(!index.textFoldedOrPending());
        QCOMPARE(searched(index, QStringLiteral("alpha")).size(), size_t(0));
        QCOMPARE(searched(index, QStringLiteral("beta")).size(), size_t(10));
        // Folded now: a second request starts nothing.
        index.foldInBackground();
        QCOMPARE(searched(index, QStringLiteral("beta")).size(), size_t(10));
    }

    void amountRanks_data()
    {
        QTest::addColumn<QList<Decimal>>("amounts");
        QTest::addColumn<QList<uint>>("ranks");
        QTest::newRow("one scale") << QList<Decimal>{Decimal(-5), Decimal::fromParts(250, -2), Decimal(0),
                                                     Decimal::fromParts(25, -1), Decimal(100)}
                                   << QList<uint>{0, 2, 1, 2, 3};
        // 10^-18 and 10^12 need 10^30 at the finer scale: compared as decimals.
        QTest::newRow("too far apart for one scale")
            << QList<Decimal>{Decimal::fromParts(5, 12), Decimal::fromParts(1, -18), Decimal(0),
                              Decimal::fromParts(-3, 12), Decimal::fromParts(1, -18)}
            << QList<uint>{3, 2, 1, 0, 2};
    }
    void amountRanks()
    {
        QFETCH(QList<Decimal>, amounts);
        QFETCH(QList<uint>, ranks);
        QList<Transaction> rows;
        for (const Decimal &amount : amounts)
            rows.append(row(QStringLiteral("Shop"), amount));
        TransactionFilterIndex index;
        index.setSnapshot(rows);
        const RankSort::Ranks &result = index.amountRanks();
        QCOMPARE(QList<uint>(result.ranks.cbegin(), result.ranks.cend()), ranks);
    }

    // Long random texts over a small alphabet: many candidates, all block phases.
    void findTextOnRandomTexts()
    {
        QRandomGenerator random(27);
        for (int round = 0; round < 200; ++round) {
            QString text;
            const int length = int(random.bounded(1, 300));
            for (int i = 0; i < length; ++i)
                text += QChar(u'a' + random.bounded(3));
            QString needle;
            const int size = int(random.bounded(1, 7));
            for (int i = 0; i < size; ++i)
                needle += QChar(u'a' + random.bounded(3));
            qsizetype from = 0;
            while (true) {
                const qsizetype expected = QStringView(text).indexOf(needle, from);
                QCOMPARE(TransactionFilterIndex::findText(text, from, needle), expected);
                if (expected < 0)
                    break;
                from = expected + 1;
            }
        }
    }
};

// With an application, as in the program: its exit waits for the folds still running.
QTEST_GUILESS_MAIN(tst_TransactionFilterIndex)
#include "tst_TransactionFilterIndex.moc"
