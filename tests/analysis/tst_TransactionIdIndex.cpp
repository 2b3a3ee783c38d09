#include "AnalysisTesting.h"

#include "analysis/TransactionIdIndex.h"

#include <QTest>

using namespace analysistesting;

namespace {

QList<Transaction> rows(int n)
{
    QList<Transaction> list;
    for (int i = 0; i < n; ++i)
        list.append(make(Line{QDateTime(QDate(2025, 3, 1 + i), QTime(12, 0)), Decimal(-10 - i), QStringLiteral("Shop")}));
    return list;
}

} // namespace

class TestTransactionIdIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TransactionIdIndex::forgetKeptIndexes(); }

    // A kept index finds what a fresh one finds, in the list it was made for.
    void keptIndexAnswersAsAFreshOne()
    {
        const QList<Transaction> list = rows(4);
        const TransactionIdIndex fresh(list);
        const QList<Transaction> copy = list;  // the same shared rows
        const TransactionIdIndex kept(copy);
        for (const Transaction &t : list) {
            QCOMPARE(fresh.find(t.id()), &list.at(list.indexOf(t)));
            QCOMPARE(kept.find(t.id()), &copy.at(list.indexOf(t)));
        }
        QCOMPARE(kept.find(QUuid::createUuid()), nullptr);
    }

    // A changed list, of the same size or not, is indexed anew.
    void changedListIsIndexedAnew()
    {
        QList<Transaction> list = rows(3);
        const QUuid first = list.first().id();
        QVERIFY(TransactionIdIndex(list).find(first));
        list[0] = rows(1).first();
        const TransactionIdIndex replaced(list);
        QCOMPARE(replaced.find(first), nullptr);
        QCOMPARE(replaced.find(list.first().id()), &list.first());
        list.removeLast();
        const TransactionIdIndex shorter(list);
        QCOMPARE(shorter.find(list.first().id()), &list.first());
    }

    // Equal ids: the first wins, kept or not.
    void firstOfEqualIdsWins()
    {
        QList<Transaction> list = rows(2);
        list.append(list.first());
        const TransactionIdIndex fresh(list);
        const TransactionIdIndex kept(list);
        QCOMPARE(fresh.find(list.first().id()), &list.first());
        QCOMPARE(kept.find(list.first().id()), &list.first());
    }
};

QTEST_GUILESS_MAIN(TestTransactionIdIndex)
#include "tst_TransactionIdIndex.moc"
