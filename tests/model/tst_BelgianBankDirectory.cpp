/*
 * Checks the lookup from a three-digit Belgian bank code, or from a whole IBAN, to a row of the
 * bank table, and the step from such a row to a BankSource. Expected banks are mostly given as row
 * numbers, which rowOf() recovers through equality, so those tests rely on the rows being pairwise
 * different. Names follow the default QLocale, a process-wide setting that cleanup() puts back to
 * C.
 */
#include "model/BankSourceFromBank.h"
#include "model/BelgianBankDirectory.h"

#include <QLocale>
#include <QSet>
#include <QString>
#include <QTest>

// Lets a data column carry "no source" as an absent value, which is not the same as
// BankSource::unknown.
Q_DECLARE_METATYPE(std::optional<BankSource>)

class TestBelgianBankDirectory : public QObject
{
    Q_OBJECT

private:
    // Gives -1 both for no bank and for a bank that is not in the table. indexOf stops at the
    // first equal row, so of two identical rows the later one would never be reported.
    static int rowOf(const std::optional<BelgianBank> &bank)
    {
        return bank ? int(BelgianBankDirectory::banks().indexOf(*bank)) : -1;
    }

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void tableAndIndexAreComplete()
    {
        const QList<BelgianBank> &banks = BelgianBankDirectory::banks();
        QCOMPARE(banks.size(), 112);
        for (qsizetype i = 0; i < banks.size(); ++i) {
            // Starting at i + 1 compares each pair once, 112 * 111 / 2 = 6216 in all.
            for (qsizetype j = i + 1; j < banks.size(); ++j)
                QVERIFY2(banks[i] != banks[j], qPrintable(QString::number(i)));
        }
        for (const BelgianBank &bank : banks)
            QVERIFY2(!bank.localizedName().isEmpty(), qPrintable(bank.bic));

        const QStringView index = BelgianBankDirectory::codeIndex();
        // Two characters for each code from 000 to 999.
        QCOMPARE(index.size(), 2000);
        int mapped = 0;
        QSet<int> rowsPointedTo;
        for (int code = 0; code < 1000; ++code) {
            // The lookup wants exactly three characters, so 7 is passed as 007.
            const auto bank = BelgianBankDirectory::bankForCode(QString::number(code).rightJustified(3, u'0'));
            // Code 96, for example, owns the two characters at offset 192. Two dots mark a code
            // without a bank, and lookup and index must agree both ways.
            QCOMPARE(bank.has_value(), index.sliced(2 * code, 2) != u"..");
            if (bank) {
                ++mapped;
                rowsPointedTo.insert(rowOf(bank));
            }
        }
        QCOMPARE(mapped, 780);
        // As many distinct rows as the table has, so each row can be reached by some code.
        QCOMPARE(rowsPointedTo.size(), 112);
        QCOMPARE(BelgianBankDirectory::dataDate, u"29/07/2026");
    }

    void bankForCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("row");
        QTest::newRow("first code") << "000" << 0;
        QTest::newRow("end of first range") << "049" << 0;
        QTest::newRow("start of next range") << "050" << 1;
        QTest::newRow("lone code of row 0") << "679" << 0;
        QTest::newRow("leading zeros") << "007" << 0;
        // A sign may take one of the three places: +12 reads as 12 and -00 as 0, both in the range
        // of row 0, while -01 further down is negative and gives no bank.
        QTest::newRow("plus sign") << "+12" << 0;
        QTest::newRow("minus zero") << "-00" << 0;
        QTest::newRow("national bank") << "100" << 2;
        QTest::newRow("central cash") << "101" << 3;
        QTest::newRow("ING Belgie 185") << "185" << 19;
        QTest::newRow("ING Belgie 300") << "300" << 22;
        QTest::newRow("end of ING range") << "399" << 22;
        // Index cells are row numbers in base 36: 0z is 35, 10 is 1 * 36 + 0 = 36, and 33 is 3 *
        // 36 + 3 = 111. These rows test the carry into the first digit and the end of the table.
        QTest::newRow("row 35, written 0z") << "523" << 35;
        QTest::newRow("row 36, written 10") << "524" << 36;
        QTest::newRow("last row, written 33") << "977" << 111;
        QTest::newRow("end of Argenta range") << "980" << 109;
        QTest::newRow("gap after 111") << "112" << -1;
        QTest::newRow("gap at 500") << "500" << -1;
        QTest::newRow("gap at 539") << "539" << -1;
        QTest::newRow("gap after Argenta") << "981" << -1;
        QTest::newRow("last code") << "999" << -1;
        QTest::newRow("negative") << "-01" << -1;
        // A code of the wrong length is neither padded nor cut, although 000 would give row 0.
        QTest::newRow("two characters") << "00" << -1;
        QTest::newRow("four characters") << "0000" << -1;
        QTest::newRow("trailing blanks") << "7  " << -1;
        QTest::newRow("leading blank") << " 12" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
        // This row and the next spell 096, which gives row 1 in ASCII digits, so other Unicode
        // digits must be refused and not converted.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0660\u0669\u0666") << -1;
        QTest::newRow("full-width digits") << QString::fromUtf8("\uFF10\uFF19\uFF16") << -1;
    }

    void bankForCode()
    {
        QFETCH(QString, code);
        QFETCH(int, row);
        QCOMPARE(rowOf(BelgianBankDirectory::bankForCode(code)), row);
    }

    void bankForCodeRowsShareBic()
    {
        // Rows 19 and 22 have the same BIC but are not equal, so a BIC cannot serve as the key of
        // a row.
        const auto a = BelgianBankDirectory::bankForCode(u"185");
        const auto b = BelgianBankDirectory::bankForCode(u"300");
        QVERIFY(a && b);
        QCOMPARE(a->bic, u"BBRUBEBB");
        QCOMPARE(b->bic, u"BBRUBEBB");
        QVERIFY(*a != *b);
        // Placeholders are returned as listed.
        QCOMPARE(BelgianBankDirectory::banks()[4].bic, u"N/A");
        QCOMPARE(BelgianBankDirectory::banks()[56].bic, u"N/A");
        QCOMPARE(BelgianBankDirectory::bankForCode(u"917")->bic, u"-");
    }

    void bankFromIBAN_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<int>("row");
        // Characters 5 to 7 of a Belgian IBAN are the bank code, here 539, which has no bank in
        // the index.
        QTest::newRow("unknown code 539") << "be68 5390 0754 7034" << -1;
        QTest::newRow("check digits not verified") << "BE00 0960 0000 0000" << 1;
        // Separators are dropped and case is ignored before the code is cut out: BE71096123456769
        // remains, with code 096 and so row 1.
        QTest::newRow("punctuation and case") << "be-71.0961-2345-6769" << 1;
        QTest::newRow("Dutch IBAN") << "NL91ABNA0417164300" << -1;
        // The adjacent literals join into one text. Its code is a good 096, so the length alone,
        // 15 and then 17 where 16 is required, makes these two rows fail.
        QTest::newRow("15 characters") << "BE71096123456" "76" << -1;
        QTest::newRow("17 characters") << "BE7109612345676" "90" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("Arabic-Indic code") << QString::fromUtf8("BE71\u0660\u0669\u0666123456769") << -1;
    }

    void bankFromIBAN()
    {
        QFETCH(QString, iban);
        QFETCH(int, row);
        QCOMPARE(rowOf(BelgianBankDirectory::bankFromIBAN(iban)), row);
    }

    void localizedName_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        // The rows below show the order of choice: the name in the locale's own language, then the
        // Dutch one, then the French one if that is all there is.
        QTest::newRow("0 fr falls back to Dutch") << 0 << "fr_BE" << "BNP Paribas Fortis";
        QTest::newRow("2 nl") << 2 << "nl_BE" << "Nationale Bank van België";
        QTest::newRow("2 fr") << 2 << "fr_BE" << "Banque Nationale de Belgique";
        QTest::newRow("2 de") << 2 << "de_BE" << "Belgische Nationalbank";
        QTest::newRow("2 en falls back to Dutch") << 2 << "en_GB" << "Nationale Bank van België";
        QTest::newRow("21 nl: French only") << 21 << "nl_BE" << "CBC Banque et Assurances";
        QTest::newRow("21 de: French only") << 21 << "de_DE" << "CBC Banque et Assurances";
        QTest::newRow("22 en") << 22 << "en_US" << "ING Belgium";
        QTest::newRow("22 de falls back to Dutch") << 22 << "de_DE" << "ING België";
        QTest::newRow("22 fr") << 22 << "fr_FR" << "ING Belgique";
        QTest::newRow("29 en") << 29 << "en_US" << "VAN DE PUT & CO Private Bankers";
        QTest::newRow("29 nl") << 29 << "nl_NL" << "VAN DE PUT & CO Privaatbankiers";
        QTest::newRow("29 fr") << 29 << "fr_BE" << "VAN DE PUT & CO Banquiers Privés";
        // A language other than Dutch, French, German or English is treated as English, so the
        // English name wins over the Dutch one. The C locale behaves the same way.
        QTest::newRow("29 other language") << 29 << "es_ES" << "VAN DE PUT & CO Private Bankers";
        QTest::newRow("29 C locale") << 29 << "C" << "VAN DE PUT & CO Private Bankers";
        QTest::newRow("45 nl") << 45 << "nl_BE" << "Crédit Foncier de France";
        QTest::newRow("45 en") << 45 << "en_US" << "Crédit Foncier de France";
        QTest::newRow("63 fr") << 63 << "fr_BE" << "Crédit foncier et communal d'Alsace et de Lorraine - Banque";
    }

    void localizedName()
    {
        QFETCH(int, row);
        QFETCH(QString, locale);
        QFETCH(QString, name);
        // localizedName() takes no argument and follows the default locale, so this has to come
        // before the call.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(BelgianBankDirectory::banks()[row].localizedName(), name);
    }

    void bankSourceFromBank_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<std::optional<BankSource>>("source");
        QTest::newRow("BNP Paribas Fortis") << 0 << std::optional(BankSource::fortis);
        QTest::newRow("Belfius") << 1 << std::optional(BankSource::belfius);
        QTest::newRow("Crelan") << 5 << std::optional(BankSource::crelan);
        QTest::newRow("Crelan (AXA)") << 82 << std::optional(BankSource::crelan);
        QTest::newRow("ING Belgie") << 19 << std::optional(BankSource::ing);
        QTest::newRow("ING Belgium") << 22 << std::optional(BankSource::ing);
        QTest::newRow("KBC Bank") << 23 << std::optional(BankSource::kbc);
        QTest::newRow("CBC, French name only") << 21 << std::optional<BankSource>();
        QTest::newRow("Argenta") << 109 << std::optional(BankSource::argenta);
        // The search looks for a substring, not a whole word, so three letters inside BANKING are
        // enough. The next row matches inside a longer word too.
        QTest::newRow("SMBC: BANKING contains ING") << 20 << std::optional(BankSource::ing);
        QTest::newRow("BBVA: Argentaria") << 54 << std::optional(BankSource::argenta);
        QTest::newRow("ING Bank without a blank") << 86 << std::optional(BankSource::ing);
        // Sharing the first words with row 0 is not enough for a match.
        QTest::newRow("BNP Paribas securities") << 27 << std::optional<BankSource>();
        QTest::newRow("Beobank") << 6 << std::optional<BankSource>();
    }

    void bankSourceFromBank()
    {
        QFETCH(int, row);
        QFETCH(std::optional<BankSource>, source);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::bankSourceFromBank(BelgianBankDirectory::banks()[row]), source);
    }

    void bankSourceIgnoresGermanNameAndBic()
    {
        // Both the BIC and the German name contain a text that matches in other name fields, so an
        // absent result shows that neither is searched.
        const BelgianBank german{QStringLiteral("KBCXBEBB"), {}, {}, QStringLiteral("KBC Bank"), {}};
        QCOMPARE(::bankSourceFromBank(german), std::nullopt);
        const BelgianBank english{QStringLiteral("ARGENTA"), {}, {}, {}, QStringLiteral("Belfius Bank")};
        QCOMPARE(::bankSourceFromBank(english), std::optional(BankSource::belfius));
        // Case does not matter, and the first text in the fixed order wins.
        const BelgianBank both{{}, QStringLiteral("crelan"), QStringLiteral("Kbc"), {}, {}};
        // The losing text stands in the earlier name field, so the order in which sources are
        // tried decides, not the order of the fields.
        QCOMPARE(::bankSourceFromBank(both), std::optional(BankSource::kbc));
    }
};

QTEST_GUILESS_MAIN(TestBelgianBankDirectory)
#include "tst_BelgianBankDirectory.moc"
