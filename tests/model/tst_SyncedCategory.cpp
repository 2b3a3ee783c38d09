#include "model/SyncedCategoryDTO.h"

#include <QJsonDocument>
#include <QtTest>

class TestSyncedCategory : public QObject
{
    Q_OBJECT

    static QJsonObject parse(const char *json) { return QJsonDocument::fromJson(json).object(); }

private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("color");
        QTest::addColumn<qint64>("sort");
        const QByteArray base = "\"key\":\"community:A1B2C3D4-0000-4000-8000-000000000001\",\"label_nl\":\"Fiets\",\"label_fr\":\"Vélo\",\"label_en\":\"Bike\"";
        QTest::newRow("defaults") << QByteArray("{" + base + ",\"source\":\"community\"}") << true << "tag" << "#8E8E93"
                                  << qint64(0);
        QTest::newRow("nulls are defaults")
            << QByteArray("{" + base + ",\"source\":\"community\",\"icon_name\":null,\"color_hex\":null,\"sort_order\":null}")
            << true << "tag" << "#8E8E93" << qint64(0);
        QTest::newRow("all given")
            << QByteArray("{" + base + ",\"source\":\"community\",\"icon_name\":\"bicycle\",\"color_hex\":\"#112233\",\"sort_order\":7,\"extra\":1}")
            << true << "bicycle" << "#112233" << qint64(7);
        QTest::newRow("no source") << QByteArray("{" + base + "}") << false << "" << "" << qint64(0);
        QTest::newRow("no label_en")
            << QByteArray("{\"key\":\"k\",\"label_nl\":\"a\",\"label_fr\":\"b\",\"source\":\"community\"}") << false << "" << ""
            << qint64(0);
        QTest::newRow("key of wrong type")
            << QByteArray("{\"key\":5,\"label_nl\":\"a\",\"label_fr\":\"b\",\"label_en\":\"c\",\"source\":\"community\"}") << false
            << "" << "" << qint64(0);
        QTest::newRow("fractional sort order")
            << QByteArray("{" + base + ",\"source\":\"community\",\"sort_order\":2.5}") << false << "" << "" << qint64(0);
    }

    void decode()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QString, icon);
        QFETCH(QString, color);
        QFETCH(qint64, sort);
        QString error;
        const auto dto = SyncedCategoryDTO::decode(QJsonDocument::fromJson(json).object(), &error);
        QCOMPARE(bool(dto), ok);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(dto->iconName, icon);
        QCOMPARE(dto->colorHex, color);
        QCOMPARE(dto->sortOrder, sort);
    }

    void encodeRoundTrip()
    {
        SyncedCategoryDTO dto;
        dto.key = QStringLiteral("community:x");
        dto.labelNl = QStringLiteral("Fiets");
        dto.labelFr = QStringLiteral("Vélo");
        dto.labelEn = QStringLiteral("Bike");
        dto.source = QStringLiteral("community");
        dto.sortOrder = 12;
        const QJsonObject json = dto.encode();
        QCOMPARE(json.size(), 8);
        QVERIFY(json.value(QStringLiteral("sort_order")).isDouble());
        QCOMPARE(SyncedCategoryDTO::decode(json), std::optional<SyncedCategoryDTO>(dto));
    }
};

QTEST_GUILESS_MAIN(TestSyncedCategory)
#include "tst_SyncedCategory.moc"
