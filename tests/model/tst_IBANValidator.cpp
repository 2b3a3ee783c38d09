/*
 * Checks IBAN validation from the whole verdict down to its single steps, then the grouping for
 * display and the bank name and source filled in from a Belgian IBAN. The data rows fix the order
 * of the checks as well as their results: where a text breaks several rules, the expected failure
 * tells which rule is tested first. The prefill tests change the default locale, which bank names
 * depend on, and cleanup puts it back.
 */
#include "localization/L10n.h"
#include "model/IBANPrefill.h"
#include "model/IBANValidator.h"

#include "IBANLayoutSamples.h"

#include <QLocale>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<BankSource>)
Q_DECLARE_METATYPE(std::optional<QString>)

using Kind = IBANValidator::Failure::Kind;
// Shares an int column with the values of Kind, so no Kind may have the value -1.
static constexpr int valid = -1;

class TestIBANValidator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every data row, also after a failed one, so a locale set
    // for the prefill tests cannot leak into the next row.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void validate_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<int>("failure"); // a Kind, or `valid`
        QTest::addColumn<int>("expected");
        // The expected length has a meaning for wrongLengthForCountry alone. The other failures
        // must report 0, because validate() compares the number for each failing row.
        const auto row = [](const char *name, const QString &iban, int failure, int expected = 0) {
            QTest::newRow(name) << iban << failure << expected;
        };
        row("registry example, lower case and blanks", "be68 5390 0754 7034", valid);
        row("ISO check fails", "BE68539007547035", int(Kind::checksumFailed));
        // The last digit is wrong as in the row above, but the ISO check digits are lowered from
        // 68 to 41 to match. The checksum passes and the national check is reached: 5390075470
        // leaves 34 modulo 97, not 35.
        row("national check fails", "BE41539007547035", int(Kind::belgianCheckDigitsFailed));
        // 5390000067 is a multiple of 97. The national check digits are then written 97, never 00.
        row("national remainder 0 needs 97", "BE54539000006797", valid);
        // 97 and 00 are equal modulo 97, so the ISO check digits 54 fit both this text and the one
        // above. Only the national rule tells them apart.
        row("national remainder 0 with 00", "BE54539000006700", int(Kind::belgianCheckDigitsFailed));
        row("Belgian, 17 characters", "BE705390075470341", int(Kind::wrongLengthForCountry), 16);
        // The checksum is tested before the country's length, so a text that breaks both rules
        // reports the checksum.
        row("wrong length and wrong checksum", "BE705390075470342", int(Kind::checksumFailed));
        row("German example", "DE89 3704 0044 0532 0130 00", valid);
        // Punctuation is dropped like blanks before anything is counted.
        row("German, punctuation", "de89-3704.0044/0532 0130 00", valid);
        row("letters in the body", "GB82 WEST 1234 5698 7654 32", valid);
        row("15 characters, listed country", "NO93 8601 1117 947", valid);
        // Letters that name no country with IBANs, with check digits that match.
        row("15 characters, unlisted country", "XX0812345678901", int(Kind::badCountryCode));
        row("34 characters, unlisted country", "XX44123456789012345678901234567890", int(Kind::badCountryCode));
        row("unassigned ZZ", "ZZ8112345678901", int(Kind::badCountryCode));
        row("user-assigned QQ", "QQ9212345678901", int(Kind::badCountryCode));
        row("user-assigned XA", "XA16123456789012345678901234567890", int(Kind::badCountryCode));
        row("user-assigned AA", "AA9012345678901", int(Kind::badCountryCode));
        // The country is looked up before the checksum, so an unlisted one is reported even though
        // the check digits are wrong too.
        row("unlisted country, failing checksum", "ZZ0012345678901", int(Kind::badCountryCode));
        // 34 characters pass the general limit and the checksum fits; what remains is the German
        // length of 22.
        row("34 characters, listed country", "DE87123456789012345678901234567890",
            int(Kind::wrongLengthForCountry), 22);
        row("empty", "", int(Kind::empty));
        // Nothing is left after cleaning, which counts as empty and not as a bad length.
        row("only blanks and punctuation", " -- . ", int(Kind::empty));
        // The general limits are 15 to 34 characters. This row and the next lie just outside them,
        // and the next shows that they are tested before the country.
        row("14 characters", "BE685390075470", int(Kind::badLength));
        row("35 characters", "XX881234567890123456789012345678901", int(Kind::badLength));
        row("digits for a country", "123456789012345678", int(Kind::badCountryCode));
        row("one letter for a country", "B1685390075470344", int(Kind::badCountryCode));
        // 15 characters are enough for the general limit, so the checksum is reached and fails
        // before the Belgian length of 16 is compared.
        row("15 characters, failing checksum", "BE6853900754703", int(Kind::checksumFailed));
        row("accented letter in the body", QString::fromUtf8("DE89370400440532013\u00C900"),
            int(Kind::checksumFailed));
        row("decomposed accent in the body", QString::fromUtf8("DE8937040044053201300E\u0301"),
            int(Kind::checksumFailed));
        // Only ASCII letters and digits count as IBAN characters.
        row("Arabic-Indic digits", QString::fromUtf8("DE89 \u0663\u0667\u0660\u0664 0044 0532 0130 00"),
            int(Kind::checksumFailed));
        // These digits spell the valid example 5390 0754 7034. Converting them to ASCII would make
        // the IBAN pass, so the row fails if the validator starts to accept digits of other
        // scripts.
        row("Arabic-Indic national part",
            QString::fromUtf8("BE68 \u0665\u0663\u0669\u0660 \u0660\u0667\u0665\u0664 \u0667\u0660\u0663\u0664"),
            int(Kind::checksumFailed));
        row("full-width digits", QString::fromUtf8("BE68 \uFF15\uFF13\uFF19\uFF10 0754 7034"),
            int(Kind::checksumFailed));
        row("full-width country", QString::fromUtf8("\uFF22\uFF25""68 5390 0754 7034"),
            int(Kind::badCountryCode));
        row("non-ASCII letter as country", QString::fromUtf8("\u00C4E89370400440532013000"),
            int(Kind::badCountryCode));
    }

    void validate()
    {
        QFETCH(QString, iban);
        QFETCH(int, failure);
        QFETCH(int, expected);

        const IBANValidator::Result result = IBANValidator::validate(iban);
        QCOMPARE(result.isValid(), failure == valid);
        // The shortcut must give the same answer as the full result.
        QCOMPARE(IBANValidator::isValid(iban), failure == valid);
        if (failure == valid) {
            QVERIFY(result == IBANValidator::Result::valid());
            return;
        }
        // Ends the row when there is no failure, before the lines below dereference it.
        QVERIFY(result.failure());
        QCOMPARE(int(result.failure()->kind()), failure);
        QCOMPARE(result.failure()->expected(), expected);
    }

    // Each sample country gives two rows, one with the layout right and one with it broken at a
    // single place. The broken text is named in its row, so a failing row shows what was tried.
    void countryLayouts_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<bool>("valid");
        for (const ibanlayoutsamples::Sample &sample : ibanlayoutsamples::samples()) {
            QTest::addRow("%s, right", sample.country) << sample.valid << true;
            QTest::addRow("%s, wrong: %s", sample.country, qPrintable(sample.broken)) << sample.broken << false;
        }
        // Digits where a Dutch IBAN has the four letters of its bank code.
        QTest::newRow("Netherlands, digits for the bank code") << QStringLiteral("NL6112340123456789") << false;
        // A country whose layout is not listed is checked by its length alone.
        QTest::newRow("Brazil, length only") << QStringLiteral("BR1800360305000010009795493C1") << true;
    }

    void countryLayouts()
    {
        QFETCH(QString, iban);
        QFETCH(bool, valid);
        const IBANValidator::Result result = IBANValidator::validate(iban);
        QCOMPARE(result.isValid(), valid);
        if (!valid) {
            // The exact failure matters: the broken samples must have a fitting length and
            // checksum, or one of the earlier checks would answer instead of the layout check.
            QCOMPARE(result, IBANValidator::Result::invalid(IBANValidator::Failure::wrongLayoutForCountry()));
            QCOMPARE(result.failure()->message(), L10n::string(u"iban_wrong_layout"));
        }
        // The layout step called on its own must agree with the whole validation. It also returns
        // true for a country without a listed layout, as the Brazilian row shows.
        QCOMPARE(IBANValidator::followsCountryLayout(iban), valid);
    }

    // The expected length takes part in equality, so two failures of the same kind can still
    // differ.
    void failureEqualityAndMessages()
    {
        using Failure = IBANValidator::Failure;
        QVERIFY(Failure::wrongLengthForCountry(16) == Failure::wrongLengthForCountry(16));
        QVERIFY(Failure::wrongLengthForCountry(16) != Failure::wrongLengthForCountry(22));
        QVERIFY(Failure::badLength() != Failure::badCountryCode());
        QVERIFY(IBANValidator::Result::invalid(Failure::empty()) == IBANValidator::Result::invalid(Failure::empty()));
        QVERIFY(IBANValidator::Result::invalid(Failure::empty()) != IBANValidator::Result::valid());

        // An empty input is a failure without a message; the kinds below have a text.
        QCOMPARE(Failure::empty().message(), QString());
        QCOMPARE(Failure::badLength().message(), L10n::string(u"iban_bad_length"));
        QCOMPARE(Failure::badCountryCode().message(), L10n::string(u"iban_bad_country_code"));
        QCOMPARE(Failure::checksumFailed().message(), L10n::string(u"iban_checksum_failed"));
        QCOMPARE(Failure::belgianCheckDigitsFailed().message(), L10n::string(u"iban_belgian_check_failed"));
        QCOMPARE(Failure::wrongLengthForCountry(16).message(), L10n::format(u"iban_wrong_length", {16}));
        // The comparisons above would also pass if both sides were empty, so one message is
        // checked for real content.
        QVERIFY(!Failure::badLength().message().isEmpty());
    }

    void steps()
    {
        // An empty text gives remainder 0, which is not the 1 that a valid IBAN needs.
        QCOMPARE(IBANValidator::mod97(u""), 0);
        QCOMPARE(IBANValidator::mod97(u"BE68539007547034"), 1);
        // The first four characters move to the end and letters become two digits, so the last
        // body digit counts 1000000 times. That number leaves 27 modulo 97: raising the digit by
        // one turns remainder 1 into 28.
        QCOMPARE(IBANValidator::mod97(u"BE68539007547035"), 28);
        // The step does no cleaning. A lower case letter or a blank gives -1, which no real
        // remainder can equal.
        QCOMPARE(IBANValidator::mod97(u"be68539007547034"), -1);
        QCOMPARE(IBANValidator::mod97(u"BE68 539007547034"), -1);
        // A text shorter than the four characters that are moved must still work.
        QCOMPARE(IBANValidator::mod97(u"7"), 7);

        QCOMPARE(IBANValidator::countryLengths().size(), 85);
        QCOMPARE(IBANValidator::expectedLength(u"BE"), std::optional(16));
        // This is the shortest length checked here and equals the general minimum of 15.
        QCOMPARE(IBANValidator::expectedLength(u"NO"), std::optional(15));
        QCOMPARE(IBANValidator::expectedLength(u"LC"), std::optional(32));
        QCOMPARE(IBANValidator::expectedLength(u"RU"), std::optional(33));
        QCOMPARE(IBANValidator::expectedLength(u"XK"), std::optional(20));
        // The lookup takes the country code in capitals only; the caller has to clean the text
        // first.
        QCOMPARE(IBANValidator::expectedLength(u"be"), std::nullopt);
        QCOMPARE(IBANValidator::expectedLength(u"US"), std::nullopt);

        QVERIFY(IBANValidator::belgianCheckDigitsValid(u"BE68539007547034"));
        // Only the twelve national digits count here: the country XX and the check digits 00 are
        // ignored. The length must still be 16 and the national part all digits, as the three
        // refusals below show.
        QVERIFY(IBANValidator::belgianCheckDigitsValid(u"XX00539000006797"));
        QVERIFY(!IBANValidator::belgianCheckDigitsValid(u"BE6853900754703"));
        QVERIFY(!IBANValidator::belgianCheckDigitsValid(u"BE685390075470344"));
        QVERIFY(!IBANValidator::belgianCheckDigitsValid(u"BE6853900754703A"));
    }

    void formatted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("Belgian") << "be68 5390 0754 7034" << "BE68 5390 0754 7034";
        QTest::newRow("German, last group short") << "DE89370400440532013000" << "DE89 3704 0044 0532 0130 00";
        // Formatting cleans, capitalises and groups any text without asking whether it is an IBAN.
        QTest::newRow("not validated") << "abcde" << "ABCD E";
        // A full last group must not be followed by a blank.
        QTest::newRow("exactly four") << "a.b-c d" << "ABCD";
        // One letter can become two when capitalised.
        QTest::newRow("full case mapping") << QString::fromUtf8("\u00DF") << "SS";
        // The letter with its combining accent is one character, so the second group holds four
        // characters in five code units. Counting code units would break the group too early.
        QTest::newRow("groups count characters")
            << QString::fromUtf8("abcde\u0301fgh") << QString::fromUtf8("ABCD E\u0301FGH");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only punctuation") << " -- . " << "";
    }

    void formatted()
    {
        QFETCH(QString, text);
        QFETCH(QString, formatted);
        QCOMPARE(IBANValidator::formatted(text), formatted);
    }

    // An absent name or source means that the field should be left as it is. Both are decided
    // separately, so a row can expect one without the other.
    void prefill_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("currentName");
        QTest::addColumn<int>("currentSource");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<BankSource>>("source");
        const auto none = std::optional<QString>();
        const auto noSource = std::optional<BankSource>();
        // The IBAN itself is valid; there is nothing to fill in because the directory has no bank
        // for code 539.
        QTest::newRow("valid, bank 539 unknown") << "BE68 5390 0754 7034" << "" << int(BankSource::unknown) << none << noSource;
        // The last digit is one too low for the valid IBAN below. A known bank code is not enough,
        // the IBAN must validate first.
        QTest::newRow("invalid IBAN") << "BE71096123456768" << "" << int(BankSource::unknown) << none << noSource;
        QTest::newRow("not Belgian") << "DE89370400440532013000" << "" << int(BankSource::unknown) << none << noSource;
        QTest::newRow("Belfius, nothing typed")
            << "BE71 0961 2345 6769" << "" << int(BankSource::unknown)
            << std::optional<QString>("BELFIUS BANK") << std::optional(BankSource::belfius);
        // White space of any kind counts as no name, including the no-break space and the line
        // separator used here.
        QTest::newRow("name of blanks is replaced")
            << "be71096123456769" << QString::fromUtf8(" \t\u00A0\u2028") << int(BankSource::unknown)
            << std::optional<QString>("BELFIUS BANK") << std::optional(BankSource::belfius);
        // A typed name blocks the name only; the source is still filled in.
        QTest::newRow("typed name is kept")
            << "BE71096123456769" << " Savings " << int(BankSource::unknown) << none << std::optional(BankSource::belfius);
        QTest::newRow("chosen source is kept")
            << "BE71096123456769" << "" << int(BankSource::kbc) << std::optional<QString>("BELFIUS BANK") << noSource;
        // A source set to manual counts as chosen, unlike unknown, and is not replaced.
        QTest::newRow("manual source is kept")
            << "BE71096123456769" << "Daily" << int(BankSource::manual) << none << noSource;
        QTest::newRow("ING") << "BE67310000000187" << "" << int(BankSource::unknown)
                             << std::optional<QString>("ING België") << std::optional(BankSource::ing);
        // The code 001 keeps its leading zeros. 0012345678 leaves 3 modulo 97, so the national
        // check digits are written 03.
        QTest::newRow("BNP Paribas Fortis") << "BE21001234567803" << "" << int(BankSource::unknown)
                                            << std::optional<QString>("BNP Paribas Fortis") << std::optional(BankSource::fortis);
        QTest::newRow("KBC") << "BE73735012345660" << "" << int(BankSource::unknown)
                             << std::optional<QString>("KBC Bank") << std::optional(BankSource::kbc);
        QTest::newRow("Argenta") << "BE20979765432156" << "" << int(BankSource::unknown)
                                 << std::optional<QString>("Argenta Spaarbank (ASPA)") << std::optional(BankSource::argenta);
        QTest::newRow("Crelan") << "BE55103111111144" << "" << int(BankSource::unknown)
                                << std::optional<QString>("Crelan") << std::optional(BankSource::crelan);
        QTest::newRow("Triodos: name, no source") << "BE48523222222227" << "" << int(BankSource::unknown)
                                                  << std::optional<QString>("Triodos Bank") << noSource;
    }

    void prefill()
    {
        QFETCH(QString, iban);
        QFETCH(QString, currentName);
        QFETCH(int, currentSource);
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<BankSource>, source);
        // Must come before the prefill is built, because the bank names in the rows are the Dutch
        // ones.
        QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Belgium));
        const IBANPrefill prefill(iban, currentName, BankSource(currentSource));
        QCOMPARE(prefill.name, name);
        QCOMPARE(prefill.bankSource, source);
        // Also covers equality and the constructor that takes both values directly.
        QVERIFY(prefill == IBANPrefill(name, source));
    }

    // The same IBANs as in the rows above, read under other languages, give the bank's name in
    // that language.
    void prefillNameFollowsLanguage()
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::Belgium));
        QCOMPARE(IBANPrefill(u"BE71096123456769", QString(), BankSource::unknown).name,
                 std::optional<QString>("BELFIUS BANQUE"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QCOMPARE(IBANPrefill(u"BE67310000000187", QString(), BankSource::unknown).name,
                 std::optional<QString>("ING Belgium"));
    }
};

QTEST_GUILESS_MAIN(TestIBANValidator)
#include "tst_IBANValidator.moc"
