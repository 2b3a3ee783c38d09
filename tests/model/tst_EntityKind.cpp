/*
 * Checks the fixed tables behind the entity kinds: raw texts and localisation keys, the feature
 * switches per kind, the palette of colours and icons, and the default categories of transfers
 * between entities. Most checks compare a lookup with an expected table row, so a changed table
 * entry has to be changed here as well. The kinds fall into three policy groups, and the palette
 * answers an unknown colour with blue.
 */
#include "model/EntityFeaturePolicy.h"
#include "model/EntityKind.h"
#include "model/EntityPalette.h"
#include "model/InterEntityTransferType.h"

#include <QtTest>

class TestEntityKinds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValuesRoundTrip()
    {
        QCOMPARE(allCases<EntityKind>().size(), 8);
        for (EntityKind k : allCases<EntityKind>())
            QCOMPARE(fromRawValue<EntityKind>(rawValue(k)), std::optional<EntityKind>(k));
        QCOMPARE(fromRawValue<EntityKind>(u"Company"), std::nullopt);
        // The raw text is clubOrAssociation, although the localisation key below ends in club, so
        // a key cannot be derived from the raw text.
        QCOMPARE(fromRawValue<EntityKind>(u"club"), std::nullopt);
        QCOMPARE(fromRawValue<EntityKind>(u""), std::nullopt);
        QCOMPARE(rawValue(EntityKind::clubOrAssociation), QStringLiteral("clubOrAssociation"));
        QCOMPARE(localizationKey(EntityKind::clubOrAssociation), QStringLiteral("entity_kind_club"));
        QCOMPARE(localizationKey(EntityKind::soleProprietorship), QStringLiteral("entity_kind_sole_proprietorship"));
        // The icon of each kind must be one that the palette offers.
        for (EntityKind k : allCases<EntityKind>())
            QVERIFY(EntityPalette::iconNames().contains(iconName(k)));
    }

    void policyTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("flags"); // the eleven switches in declaration order
        // Read by position: the first three Y switch on personal health, FIRE and the emergency
        // fund, the dash leaves out the cash reserve, five more run from budgets to what-if, and
        // the last two dashes leave out the fiscal year and donations or dues.
        QTest::newRow("personal") << int(EntityKind::personal) << "YYY-YYYYY--";
        QTest::newRow("household") << int(EntityKind::household) << "YYY-YYYYY--";
        QTest::newRow("sole") << int(EntityKind::soleProprietorship) << "---YYYYY-Y-";
        QTest::newRow("company") << int(EntityKind::company) << "---YYYYY-Y-";
        QTest::newRow("other") << int(EntityKind::other) << "---YYYYY-Y-";
        // Differs from the company row in the last place alone, which is donations or dues.
        QTest::newRow("nonprofit") << int(EntityKind::nonprofit) << "---YYYYY-YY";
        QTest::newRow("foundation") << int(EntityKind::foundation) << "---YYYYY-YY";
        QTest::newRow("club") << int(EntityKind::clubOrAssociation) << "---YYYYY-YY";
    }

    void policyTable()
    {
        QFETCH(int, kind);
        QFETCH(QString, flags);
        const EntityFeaturePolicy p = EntityFeaturePolicy::policy(EntityKind(kind));
        // The order here must match the positions in the flags column. A new switch needs a place
        // in both, or it goes untested.
        const bool got[] = {p.supportsPersonalHealth, p.supportsFIRE, p.supportsEmergencyFund, p.supportsCashReserve,
                            p.supportsBudgets, p.supportsForecast, p.supportsSubscriptions, p.supportsNetWorth,
                            p.supportsWhatIf, p.supportsFiscalYear, p.supportsDonationsOrDues};
        QString actual;
        for (bool b : got)
            actual += b ? u'Y' : u'-';
        // Comparing one text shows all eleven switches in a failure message, not just the first
        // wrong one.
        QCOMPARE(actual, flags);
    }

    void policyGroupsDiffer()
    {
        const auto personal = EntityFeaturePolicy::policy(EntityKind::personal);
        const auto business = EntityFeaturePolicy::policy(EntityKind::company);
        const auto nonprofit = EntityFeaturePolicy::policy(EntityKind::foundation);
        // One kind stands for each group; the table test covers the other members.
        QVERIFY(personal != business);
        QVERIFY(business != nonprofit);
        QVERIFY(personal != nonprofit);
    }

    void palette()
    {
        QCOMPARE(EntityPalette::colorIdentifiers().size(), 10);
        QCOMPARE(EntityPalette::colorIdentifiers().first(), QStringLiteral("blue"));
        QCOMPARE(EntityPalette::iconNames().size(), 12);
        QCOMPARE(EntityPalette::iconNames().first(), QStringLiteral("person.fill"));
        QCOMPARE(EntityPalette::iconNames().last(), QStringLiteral("folder.fill"));

        // No identifier gives the fallback colour, which the next checks use as their reference.
        const QColor blue = EntityPalette::color(std::nullopt);
        QCOMPARE(EntityPalette::color(QStringLiteral("blue")), blue);
        // Identifiers are case-sensitive and have one spelling: Purple and grey fall back to blue,
        // while purple and gray have colours of their own.
        QCOMPARE(EntityPalette::color(QStringLiteral("Purple")), blue);
        QCOMPARE(EntityPalette::color(QStringLiteral("grey")), blue);
        QVERIFY(EntityPalette::color(QStringLiteral("gray")) != blue);
        QVERIFY(EntityPalette::color(QStringLiteral("purple")) != blue);
        // Every palette colour is a distinct hue.
        QSet<QRgb> seen;
        for (const QString &id : EntityPalette::colorIdentifiers())
            seen.insert(EntityPalette::color(id).rgb());
        // An identifier without its own colour would fall back to blue and leave fewer than ten
        // entries.
        QCOMPARE(seen.size(), 10);
    }

    void transferTypes_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        // An empty source or destination means that the type has no default category on that side.
        // Eight of the twelve types are listed.
        QTest::newRow("salary") << "salary" << "transfer_type_salary" << "business" << "salary";
        QTest::newRow("dividend") << "dividend" << "transfer_type_dividend" << "transfers" << "side_income";
        QTest::newRow("reimburse") << "expenseReimbursement" << "transfer_type_expense_reimbursement" << "business"
                                   << "transfers";
        QTest::newRow("donation") << "donation" << "transfer_type_donation" << "charity" << "side_income";
        QTest::newRow("subsidy") << "subsidy" << "transfer_type_subsidy" << "" << "side_income";
        QTest::newRow("membership") << "membershipFee" << "transfer_type_membership_fee" << "" << "side_income";
        QTest::newRow("refund") << "refund" << "transfer_type_refund" << "" << "refunds";
        QTest::newRow("other") << "other" << "transfer_type_other" << "" << "";
    }

    void transferTypes()
    {
        QFETCH(QString, raw);
        QFETCH(QString, key);
        QFETCH(QString, source);
        QFETCH(QString, destination);
        const auto type = fromRawValue<InterEntityTransferType>(raw);
        // Stops the test before the dereferences below if the raw text is not recognised.
        QVERIFY(type);
        QCOMPARE(rawValue(*type), raw);
        QCOMPARE(localizationKey(*type), key);
        // The source category comes first and the destination second; swapping them would still
        // compile, as both have the same use below.
        const auto [s, d] = defaultCategories(*type);
        // A null QString compares equal to an empty one, so an absent category matches the empty
        // table cell.
        QCOMPARE(s ? rawValue(*s) : QString(), source);
        QCOMPARE(d ? rawValue(*d) : QString(), destination);
    }

    void transferTypeList()
    {
        QCOMPARE(allCases<InterEntityTransferType>().size(), 12);
        QCOMPARE(fromRawValue<InterEntityTransferType>(u"Salary"), std::nullopt);
        QCOMPARE(fromRawValue<InterEntityTransferType>(u""), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestEntityKinds)
#include "tst_EntityKind.moc"
