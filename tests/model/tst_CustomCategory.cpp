/*
 * Checks the custom category value: its prefixed identifier, its colour, equality and hashing, and
 * its JSON form. Tests start from sample(), which has a fixed id and may carry an entity, and then
 * change a single field or JSON key. Decoding is strict: one bad key makes fromJson() return
 * nothing and name that key in the error text.
 */
#include "model/CustomCategory.h"
#include "model/StandardGray.h"
#include "model/TransactionCategory.h"

#include <QTest>

namespace {
const QUuid kId = QUuid::fromString(u"{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}");
const QUuid kEntity = QUuid::fromString(u"{00000000-1111-2222-3333-444444444444}");

CustomCategory sample(std::optional<QUuid> entity = std::nullopt)
{
    return CustomCategory{kId, QStringLiteral("Hobby"), QStringLiteral("tag.fill"), QStringLiteral("#4A90D9"), 3,
                          entity};
}
} // namespace

class TestCustomCategory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identifierIsUpperCase()
    {
        QCOMPARE(CustomCategory::rawValuePrefix, u"custom:");
        // The id is written in lower case with braces above, while the identifier uses upper case
        // and drops the braces. Text comparisons must therefore use this exact form.
        QCOMPARE(sample().identifier(), u"custom:6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B");
    }

    void colours_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("with #") << "#4A90D9" << QColor(0x4A, 0x90, 0xD9);
        QTest::newRow("without #") << "4A90D9" << QColor(0x4A, 0x90, 0xD9);
        // QColor itself understands names such as blue, so gray here shows that a stored name is
        // not simply handed on to it.
        QTest::newRow("name") << "blue" << kStandardGray;
        QTest::newRow("five digits") << "#4A90D" << kStandardGray;
        QTest::newRow("empty") << "" << kStandardGray;
    }
    void colours()
    {
        QFETCH(QString, hex);
        QFETCH(QColor, expected);
        auto category = sample();
        category.colorHex = hex;
        QCOMPARE(category.color(), expected);
    }

    void builtInColours()
    {
        QCOMPARE(color(TransactionCategory::groceries), QColor(0x4C, 0xAF, 0x50));
        // Gray is what an unreadable custom colour falls back to, so a built-in category must not
        // look the same.
        for (const auto c : allCases<TransactionCategory>())
            QVERIFY2(color(c) != kStandardGray, qPrintable(rawValue(c)));
    }

    void equalityAndHashUseAllFields()
    {
        QCOMPARE(sample(), sample());
        // Both sides use the same seed, as hashes made with different seeds cannot be compared.
        QCOMPARE(qHash(sample(), 1), qHash(sample(), 1));
        auto renamed = sample();
        renamed.name = QStringLiteral("Other name");
        QVERIFY(renamed != sample());
        QVERIFY(sample(kEntity) != sample());
        // Unequal values may legally share a hash, so this asks for more than the hash contract
        // does; fixed ids and a fixed seed keep it repeatable.
        QVERIFY(qHash(sample(kEntity), 1) != qHash(sample(), 1));
    }

    void jsonRoundTrip()
    {
        for (const auto &category : {sample(), sample(kEntity)}) {
            const QJsonObject json = category.toJson();
            QCOMPARE(json.value(u"id").toString(), u"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B");
            QCOMPARE(json.value(u"sortOrder").toInteger(), 3);
            // Without an entity the key is left out altogether, not written as null.
            QCOMPARE(json.contains(u"entityId"), category.entityId.has_value());
            QCOMPARE(CustomCategory::fromJson(json), std::optional(category));
        }
    }

    void decodeWithoutEntity()
    {
        QJsonObject json = sample().toJson();
        json.insert(u"id", QStringLiteral("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b")); // any case reads
        QVERIFY(!json.contains(u"entityId"));
        const auto decoded = CustomCategory::fromJson(json);
        QVERIFY(decoded);
        QCOMPARE(decoded->entityId, std::nullopt);
        QCOMPARE(decoded->id, kId);
        // An explicit null counts as absent, so both forms decode to equal values.
        json.insert(u"entityId", QJsonValue::Null);
        QCOMPARE(CustomCategory::fromJson(json), decoded);
    }

    void decodeFailures_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: key removed
        QTest::newRow("no id") << "id" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("bad id") << "id" << QJsonValue(QStringLiteral("nope"));
        QTest::newRow("no name") << "name" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("numeric name") << "name" << QJsonValue(1);
        QTest::newRow("no iconName") << "iconName" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("no colorHex") << "colorHex" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("null colorHex") << "colorHex" << QJsonValue(QJsonValue::Null);
        QTest::newRow("no sortOrder") << "sortOrder" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("text sortOrder") << "sortOrder" << QJsonValue(QStringLiteral("1"));
        // sortOrder must be a whole number in range: 1.5 is not rounded, and 1e30, far beyond 64
        // bits, is not clamped.
        QTest::newRow("fraction sortOrder") << "sortOrder" << QJsonValue(1.5);
        QTest::newRow("huge sortOrder") << "sortOrder" << QJsonValue(1e30);
        // The key may be missing or null, but any other content has to be a valid id.
        QTest::newRow("numeric entityId") << "entityId" << QJsonValue(5);
        QTest::newRow("bad entityId") << "entityId" << QJsonValue(QStringLiteral("entity"));
    }
    void decodeFailures()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // Starts with an entity, so the entityId rows replace a good value and the remaining keys
        // stay valid.
        QJsonObject json = sample(kEntity).toJson();
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);
        QString error;
        QCOMPARE(CustomCategory::fromJson(json, &error), std::nullopt);
        QVERIFY(error.contains(key));
    }
};

// QColor is a plain value that needs no GUI application, so the guiless main is enough.
QTEST_GUILESS_MAIN(TestCustomCategory)
#include "tst_CustomCategory.moc"
