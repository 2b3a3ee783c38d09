/*
 * Draws 20000 UUIDs in turn from two generators alive together and checks that they are random
 * ones and that none repeats, within a generator or between the two.
 */
#include "core/UuidGenerator.h"

#include <QSet>
#include <QTest>

class TestUuidGenerator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void givesDistinctRandomUuids()
    {
        UuidGenerator first;
        UuidGenerator second;
        QSet<QUuid> seen;
        for (int i = 0; i < 20000; ++i) {
            const QUuid uuid = (i % 2 ? first : second).next();
            QCOMPARE(uuid.version(), QUuid::Random);
            QCOMPARE(uuid.variant(), QUuid::DCE);
            seen.insert(uuid);
        }
        // Two generators made at once are seeded apart.
        QCOMPARE(seen.size(), 20000);
    }
};

QTEST_GUILESS_MAIN(TestUuidGenerator)
#include "tst_UuidGenerator.moc"
