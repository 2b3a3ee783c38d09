/*
 * Checks that bank sources convert to and from their stored text by exact match, and that display
 * names are either fixed text or localised strings. The round trip walks the whole enum, while the
 * parse table adds spellings that must be refused.
 */
#include "model/BankSource.h"

#include "localization/L10n.h"

#include <QTest>

class TestBankSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip()
    {
        // Adding a case, or moving the first or last one, fails here.
        const auto &cases = allCases<BankSource>();
        QCOMPARE(cases.size(), 8);
        QCOMPARE(cases.first(), BankSource::crelan);
        QCOMPARE(cases.last(), BankSource::unknown);
        for (const auto s : cases)
            QCOMPARE(fromRawValue<BankSource>(rawValue(s)), std::optional(s));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("KBC") << "KBC" << int(BankSource::kbc);
        // Case, blanks and longer or shorter names are not forgiven.
        QTest::newRow("kbc") << "kbc" << -1;
        QTest::newRow(" KBC") << " KBC" << -1;
        QTest::newRow("KBC Bank") << "KBC Bank" << -1;
        QTest::newRow("BNP Paribas Fortis") << "BNP Paribas Fortis" << int(BankSource::fortis);
        QTest::newRow("Fortis") << "Fortis" << -1;
        QTest::newRow("ING Belgium") << "ING Belgium" << int(BankSource::ing);
        QTest::newRow("Manual") << "Manual" << int(BankSource::manual);
        QTest::newRow("empty") << "" << -1;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto parsed = fromRawValue<BankSource>(text);
        QCOMPARE(parsed ? int(*parsed) : -1, expected);
    }

    void displayNames()
    {
        QCOMPARE(displayName(BankSource::ing), u"ING Belgium");
        QCOMPARE(displayName(BankSource::fortis), u"BNP Paribas Fortis");
        // Looked up by key on both sides, so the check does not depend on the language in use.
        QCOMPARE(displayName(BankSource::manual), L10n::string(u"bank_source_manual"));
        QCOMPARE(displayName(BankSource::unknown), L10n::string(u"bank_source_unknown"));
    }
};

QTEST_GUILESS_MAIN(TestBankSource)
#include "tst_BankSource.moc"
