#include "core/Clock.h"
#include "model/ModelContainerFactory.h"
#include "model/ModelContext.h"
#include "model/TransactionEntity.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class TestModelContext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripThroughFile();
};

void TestModelContext::roundTripThroughFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ledger.store"));
    const QUuid account = QUuid::createUuid();
    QUuid id;
    {
        auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
        QVERIFY2(container.ok(), qPrintable(container ? QString() : container.error().detail()));
        ModelContext &context = container.value()->mainContext();
        auto t = std::make_shared<TransactionEntity>();
        t->setTransactionDescription(QStringLiteral("Bakery"));
        t->setAmount(Decimal::parse(u"-12.50").value());
        t->setAccountId(account);
        t->setConfidence(0.75f);
        id = t->id();
        context.insert(t);
        QVERIFY(context.hasChanges());
        auto saved = context.save();
        QVERIFY(saved.ok());
        QVERIFY(!context.hasChanges());
    }
    auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
    QVERIFY(container.ok());
    ModelContext &context = container.value()->mainContext();
    auto rows = context.fetch(FetchDescriptor<TransactionEntity>(TransactionEntity::Field::accountId == account));
    QVERIFY(rows.ok());
    QCOMPARE(rows.value().size(), 1);
    QCOMPARE(rows.value().first()->id(), id);
    QCOMPARE(rows.value().first()->amount().toString(), QStringLiteral("-12.5"));
    QCOMPARE(rows.value().first()->confidence(), std::optional<float>(0.75f));
    QCOMPARE(rows.value().first()->counterparty(), std::nullopt);
}

QTEST_GUILESS_MAIN(TestModelContext)
#include "tst_ModelContext.moc"
