#include "ledger/TransactionFilterIndex.h"

#include "stores/TransactionStore.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>

#include <numeric>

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

Transaction rowIn(const QString &currency, const Decimal &amount)
{
    return Transaction(QUuid::createUuid(), QDateTime(QDate(2024, 6, 1), QTime(12, 0)), QStringLiteral("Shop card"), amount,
                       currency, QStringLiteral("Shop"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                       BankSource::belfius, QDateTime(QDate(2024, 6, 2), QTime(9, 0)));
}

QList<Transaction> ledger(int count, const QString &every)
{
    QList<Transaction> rows;
    for (int i = 0; i < count; ++i)
        rows.append(row(i % 3 == 0 ? every : QStringLiteral("Shop %1").arg(i), Decimal(i)));
    return rows;
}

Transaction rowOn(const QDateTime &date, const QString &merchant)
{
    return Transaction(QUuid::createUuid(), date, merchant + QStringLiteral(" card"), Decimal(-3), QStringLiteral("EUR"),
                       merchant, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, BankSource::belfius,
                       QDateTime(QDate(2024, 6, 2), QTime(9, 0)));
}

} // namespace

// The texts folded on a worker thread serve the search of their own snapshot only; the
// amount ranks and the totals hold when the amounts do not share one 64-bit scale.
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

    // The totals of some rows, before the texts are folded (read from the rows) and after
    // (added as whole numbers), are the card's own: the same values, the same canonical
    // texts, a row in another currency among the lines only.
    void summaryAddsAsTheCardDoes_data()
    {
        QTest::addColumn<QList<Decimal>>("amounts");
        QTest::addColumn<QStringList>("currencies");
        QTest::addColumn<QString>("counted");  // empty: every row counts
        const auto d = [](const char *text) { return *Decimal::parse(QString::fromLatin1(text)); };
        QTest::newRow("scales and signs")
            << QList<Decimal>{d("-5"), d("2.50"), Decimal(0), d("0.005"), d("1e3"), d("-12.345"), d("7")}
            << QStringList(7, QStringLiteral("EUR")) << QString();
        QTest::newRow("only money out") << QList<Decimal>{d("-0.10"), d("-0.20"), d("-0.70")}
                                        << QStringList(3, QStringLiteral("EUR")) << QString();
        // 10^-18 and 10^12 need 10^30 at the finer scale; a mantissa beyond 64 bits.
        QTest::newRow("too far apart for one scale")
            << QList<Decimal>{Decimal::fromParts(5, 12), Decimal::fromParts(1, -18), Decimal::fromParts(-3, 12)}
            << QStringList(3, QStringLiteral("EUR")) << QString();
        QTest::newRow("wide mantissa")
            << QList<Decimal>{Decimal::fromParts(__int128(1) << 80, -2), d("-1.5"), d("3")}
            << QStringList(3, QStringLiteral("EUR")) << QString();
        QTest::newRow("other currencies")
            << QList<Decimal>{d("100"), d("-40"), d("900"), d("-2.5"), d("10"), d("-1")}
            << QStringList{QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("usd"), QStringLiteral("eur"),
                           QString(), QStringLiteral("EUR")}
            << QStringLiteral("EUR");
    }
    void summaryAddsAsTheCardDoes()
    {
        QFETCH(QList<Decimal>, amounts);
        QFETCH(QStringList, currencies);
        QFETCH(QString, counted);
        QList<Transaction> rows;
        for (qsizetype i = 0; i < amounts.size(); ++i)
            rows.append(rowIn(currencies.at(i), amounts.at(i)));
        const std::optional<QString> currency = counted.isEmpty() ? std::nullopt : std::optional<QString>(counted);
        // Every row, and every other row from the second.
        std::vector<uint32_t> all(size_t(rows.size()));
        std::iota(all.begin(), all.end(), 0u);
        std::vector<uint32_t> some;
        for (uint32_t i = 1; i < uint32_t(rows.size()); i += 2)
            some.push_back(i);
        const auto expected = [&](const std::vector<uint32_t> &picked) {
            FilteredSelectionSummary summary;
            for (const uint32_t i : picked) {
                if (!currency || TransactionStore::isInCurrency(rows.at(i), *currency))
                    summary.add(rows.at(i));
                else
                    ++summary.count;
            }
            return summary;
        };
        const auto same = [](const FilteredSelectionSummary &a, const FilteredSelectionSummary &b) {
            return a == b && a.incoming.toString() == b.incoming.toString()
                && a.outgoing.toString() == b.outgoing.toString();
        };
        TransactionFilterIndex index;
        index.setSnapshot(rows);
        QVERIFY(same(index.summary(all, currency), expected(all)));
        QVERIFY(same(index.summary(some, currency), expected(some)));
        QCOMPARE(searched(index, QStringLiteral("shop")).size(), size_t(rows.size()));
        QVERIFY(same(index.summary(all, currency), expected(all)));
        QVERIFY(same(index.summary(some, currency), expected(some)));
        QCOMPARE(index.summary({}, currency).count, 0);
    }

    // The month's rows are found by halving when the dates run newest first, as the
    // store's lists do, and by a scan otherwise: the same rows as the scope's own filter,
    // at the month's edges, on ties, with an undated row; the date ranks as a sort gives.
    void monthRowsAndDateRanks_data()
    {
        QTest::addColumn<QList<QDateTime>>("dates");
        const QTimeZone utc = QTimeZone::utc();
        const auto at = [&](int month, int day, int hour = 12) { return QDateTime(QDate(2024, month, day), QTime(hour, 0), utc); };
        const QDateTime startOfJune(QDate(2024, 6, 1), QTime(0, 0), utc);
        const QDateTime startOfJuly(QDate(2024, 7, 1), QTime(0, 0), utc);
        QTest::newRow("newest first")
            << QList<QDateTime>{at(8, 1), startOfJuly, startOfJuly.addMSecs(-1), at(6, 20), at(6, 20), at(6, 3), startOfJune,
                                startOfJune.addMSecs(-1), at(5, 2), at(4, 1)};
        QTest::newRow("all in the month") << QList<QDateTime>{at(6, 30), at(6, 15), at(6, 15), at(6, 1)};
        QTest::newRow("none in the month") << QList<QDateTime>{at(9, 1), at(8, 1), at(5, 1)};
        QTest::newRow("oldest first") << QList<QDateTime>{at(5, 1), at(6, 2), at(6, 9), at(7, 1)};
        QTest::newRow("mixed") << QList<QDateTime>{at(6, 9), at(8, 1), at(6, 2), at(5, 30), at(6, 30)};
        QTest::newRow("an undated row last") << QList<QDateTime>{at(6, 9), at(6, 2), QDateTime()};
        QTest::newRow("empty") << QList<QDateTime>{};
    }
    void monthRowsAndDateRanks()
    {
        QFETCH(QList<QDateTime>, dates);
        QList<Transaction> rows;
        for (qsizetype i = 0; i < dates.size(); ++i)
            rows.append(rowOn(dates.at(i), QStringLiteral("Shop %1").arg(i)));
        TransactionScope june;
        june.month = QDateTime(QDate(2024, 6, 1), QTime(0, 0), QTimeZone::utc());
        TransactionFilterIndex index;
        index.setSnapshot(rows);
        QList<QUuid> found;
        for (const uint32_t i : index.filter(june, QTimeZone::utc(), {}))
            found.append(rows.at(i).id());
        QList<QUuid> expected;
        for (const Transaction &kept : june.filter(rows, QTimeZone::utc(), {}))
            expected.append(kept.id());
        QCOMPARE(found, expected);

        std::vector<int64_t> keys;
        for (qsizetype i = 0; i < rows.size(); ++i)
            keys.push_back(index.dateMs(uint32_t(i)));
        const RankSort::Ranks sorted = RankSort::denseRanks(keys);
        QCOMPARE(index.dateRanks().ranks, sorted.ranks);
        QCOMPARE(index.dateRanks().maximum, sorted.maximum);
    }

    // Indexes given one list share what is worked out over it; a changed list, even
    // from a copy of the same rows, is worked out afresh.
    void indexesOfOneListShareItsRanks()
    {
        QList<Transaction> rows;
        for (int day = 28; day >= 1; --day)
            rows.append(rowOn(QDateTime(QDate(2024, 6, day), QTime(12, 0), QTimeZone::utc()),
                              day % 2 ? QStringLiteral("Bakker") : QStringLiteral("Apotheek")));
        TransactionFilterIndex first;
        TransactionFilterIndex second;
        first.setSnapshot(rows);
        second.setSnapshot(rows);
        QCOMPARE(&first.dateRanks(), &second.dateRanks());
        QCOMPARE(&first.merchantRanks(), &second.merchantRanks());
        QCOMPARE(first.firstRowOfEachCategory().size(), size_t(0));

        QList<Transaction> changed = rows;
        changed[27] = rowOn(QDateTime(QDate(2024, 7, 1), QTime(12, 0), QTimeZone::utc()), QStringLiteral("Cafe"));
        changed[5].setCategoryRawValue(QStringLiteral("groceries"));
        TransactionFilterIndex third;
        third.setSnapshot(changed);
        QVERIFY(&third.dateRanks() != &first.dateRanks());
        QCOMPARE(third.dateRanks().ranks.at(27), 27u);
        QCOMPARE(third.dateRanks().ranks.at(0), 26u);
        QCOMPARE(third.merchantRanks().ranks.at(27), 2u);
        QCOMPARE(third.firstRowOfEachCategory(), std::vector<uint32_t>{5});
        QCOMPARE(first.dateRanks().ranks.at(0), 27u);
        QCOMPARE(first.merchantRanks().maximum, 1u);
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
