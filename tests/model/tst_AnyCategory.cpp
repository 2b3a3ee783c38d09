/*
 * Checks how a stored category text becomes an AnyCategory, either a built-in category or one from
 * a list of custom categories, and how that value turns back into text. The parse table covers the
 * fallbacks, and the tests after it cover shadowing, duplicate ids, the round trip and the members
 * of both kinds. All of them share the three constant custom categories below, two of which have
 * the same id on purpose.
 */
#include "model/AnyCategory.h"
#include "model/StandardGray.h"

#include <QSet>
#include <QTest>

namespace {
// Only the id, name and colour vary; the icon and the remaining fields are the same for all, so a
// difference between two results comes from these arguments.
CustomCategory make(const char *uuid, const char *name, const char *hex = "#4A90D9")
{
    return CustomCategory{QUuid::fromString(QLatin1String(uuid)), QString::fromUtf8(name), QStringLiteral("tag.fill"),
                          QString::fromLatin1(hex), 0, std::nullopt};
}

const CustomCategory kHobby = make("6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B", "Hobby");
// Equal to kHobby in all but its name, which makes visible which of two entries with one id was
// picked.
const CustomCategory kHobbyTwin = make("6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B", "Second with the same id");
const CustomCategory kClub = make("00000000-1111-2222-3333-444444444444", "Club", "blue");
} // namespace

// Needed for the columns of parse_data, where an absent value must stay distinct from a present
// one.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<AnyCategory>)

class TestAnyCategory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<std::optional<QString>>("raw");
        QTest::addColumn<std::optional<AnyCategory>>("expected");
        const auto other = std::optional(AnyCategory::builtIn(TransactionCategory::other));
        const QString hobby = kHobby.identifier();
        // Only an absent text gives no category; a present text that names nothing known falls
        // back to other.
        QTest::newRow("absent") << std::optional<QString>() << std::optional<AnyCategory>();
        QTest::newRow("groceries") << std::optional<QString>(QStringLiteral("groceries"))
                                   << std::optional(AnyCategory::builtIn(TransactionCategory::groceries));
        QTest::newRow("other") << std::optional<QString>(QStringLiteral("other")) << other;
        QTest::newRow("custom upper") << std::optional(hobby) << std::optional(AnyCategory::custom(kHobby));
        // The identifier holds its UUID in upper case and is compared as it stands, so the same id
        // in lower case is not found.
        QTest::newRow("custom lower") << std::optional(hobby.toLower()) << other;
        QTest::newRow("custom unknown")
            << std::optional<QString>(QStringLiteral("custom:11111111-2222-3333-4444-555555555555")) << other;
        QTest::newRow("custom alone") << std::optional<QString>(QStringLiteral("custom:")) << other;
        QTest::newRow("empty") << std::optional<QString>(QStringLiteral("")) << other;
        QTest::newRow("wrong case") << std::optional<QString>(QStringLiteral("Groceries")) << other;
        QTest::newRow("community") << std::optional<QString>(QStringLiteral("community:groceries_local")) << other;
        // mid(7) cuts off the seven characters of "custom:", so the braces enclose the bare UUID.
        // QUuid would read that form, yet it is expected to be refused.
        QTest::newRow("custom with braces") << std::optional(QStringLiteral("custom:{") + hobby.mid(7) + QStringLiteral("}")) << other;
    }
    void parse()
    {
        QFETCH(std::optional<QString>, raw);
        QFETCH(std::optional<AnyCategory>, expected);
        // kHobby stands before its twin, and equality includes the name, so the "custom upper" row
        // fails if the later entry is taken.
        const QList<CustomCategory> list = {kClub, kHobby, kHobbyTwin};
        QVERIFY(AnyCategory::fromRawValue(raw, list) == expected);
    }

    void builtInIgnoresCustomList()
    {
        auto shadow = kClub;
        // A custom category that merely bears the name of a built-in one must not capture its raw
        // value.
        shadow.name = QStringLiteral("groceries");
        const auto parsed = AnyCategory::fromRawValue(u"groceries", {shadow});
        QVERIFY(parsed && parsed->isBuiltIn());
        // An identifier whose category is no longer in the list becomes other, not an absent
        // value.
        QVERIFY(AnyCategory::fromRawValue(kHobby.identifier(), {}) == AnyCategory::builtIn(TransactionCategory::other));
    }

    void firstMatchingEntryWins()
    {
        const auto parsed = AnyCategory::fromRawValue(kHobby.identifier(), {kHobby, kHobbyTwin});
        QVERIFY(parsed);
        QCOMPARE(parsed->customCategory()->name, u"Hobby");
    }

    void customRoundTrip()
    {
        const auto value = AnyCategory::custom(kClub);
        QCOMPARE(value.rawValue(), kClub.identifier());
        // Reading back needs a list that holds the category; kHobby comes first here, so the
        // search must pass over an entry that does not match.
        QVERIFY(AnyCategory::fromRawValue(value.rawValue(), {kHobby, kClub}) == value);
        // The kind key is the same word for custom categories, whereas the raw value carries the
        // id.
        QCOMPARE(value.kindKey(), u"custom");
        QCOMPARE(value.displayName(), u"Club");
        QCOMPARE(value.dutchName(), u"Club");
        QCOMPARE(value.frenchName(), u"Club");
        QCOMPARE(value.iconName(), u"tag.fill");
        QCOMPARE(value.color(), kStandardGray); // "blue" does not parse
        QVERIFY(!value.hasSubcategories());
        QVERIFY(value.subcategories().isEmpty());
        QCOMPARE(value.builtInCategory(), std::nullopt);
    }

    void builtInMembers()
    {
        const auto value = AnyCategory::builtIn(TransactionCategory::bankFees);
        QCOMPARE(value.rawValue(), u"bank_fees");
        QCOMPARE(value.kindKey(), u"bank_fees");
        // Compared with the free function and not with a literal, so the test does not fix the
        // wording.
        QCOMPARE(value.displayName(), displayName(TransactionCategory::bankFees));
        QCOMPARE(value.dutchName(), u"Bank & Financieel");
        QCOMPARE(value.color(), QColor(0x90, 0xA4, 0xAE));
        QCOMPARE(value.subcategories().size(), 5);
        QVERIFY(!AnyCategory::builtIn(TransactionCategory::other).hasSubcategories());
        QCOMPARE(AnyCategory::builtIn(TransactionCategory::transfers).subcategories(),
                 QList<TransactionSubcategory>{TransactionSubcategory::pocketMoney});
        QCOMPARE(value.builtInCategory(), std::optional(TransactionCategory::bankFees));
    }

    void allBuiltIn()
    {
        const auto &all = AnyCategory::allBuiltIn();
        // Adding or removing a built-in category changes this count; other is expected to stay
        // last.
        QCOMPARE(all.size(), 36);
        QVERIFY(all.first() == AnyCategory::builtIn(TransactionCategory::groceries));
        QVERIFY(all.last() == AnyCategory::builtIn(TransactionCategory::other));
    }

    void equalityAndHash()
    {
        QVERIFY(AnyCategory::custom(kHobby) != AnyCategory::custom(kHobbyTwin)); // same id, other name
        QVERIFY(AnyCategory::builtIn(TransactionCategory::other) != AnyCategory::custom(kHobby));
        QSet<AnyCategory> set;
        set.insert(AnyCategory::custom(kHobby));
        set.insert(AnyCategory::custom(kHobby));
        set.insert(AnyCategory::builtIn(TransactionCategory::cash));
        // The second kHobby equals the first and is dropped, leaving kHobby and cash; this works
        // only while equal values also hash equally.
        QCOMPARE(set.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestAnyCategory)
#include "tst_AnyCategory.moc"
