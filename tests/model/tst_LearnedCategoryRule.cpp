/*
 * Checks how a bank line or counterparty becomes the key under which a category rule is stored,
 * and how such a rule behaves afterwards. A key must be the same for each purchase at one shop and
 * differ between shops, so wording, dates, times, terminals, card numbers and references have to
 * go while numbers in a name stay. Further tests cover keys stored in the earlier form, the choice
 * between counterparty and description, and the rule's counters, times and raw values.
 */
#include "model/LearnedCategoryRule.h"

#include "core/Clock.h"

#include <QTest>
#include <QTimeZone>

namespace {

// Times are built in a named zone and not in that of the machine, so the comparisons hold
// anywhere. The hour is noon unless given.
QDateTime at(int y, int m, int d, int h = 12)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone("Europe/Brussels"));
}

} // namespace

class TestLearnedCategoryRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalizedMerchantKey_data();
    void normalizedMerchantKey();
    void lengthLimitCountsCharacters();
    void bankLinesKeyTheShop_data();
    void bankLinesKeyTheShop();
    void detailsOnlyWhereTheyStand_data();
    void detailsOnlyWhereTheyStand();
    void storedKeysStillAnswer();
    void choiceOfText_data();
    void choiceOfText();
    void newRuleAndItsUse();
    void typedAccessors();
};

void TestLearnedCategoryRule::normalizedMerchantKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    // Both prefixes go, one after the other, and the double blanks they leave collapse.
    QTest::newRow("two prefixes in table order")
        << "Betaling met Bancontact  Bakkerij De Zon  Gent" << "bakkerij de zon gent";
    QTest::newRow("structured reference") << "  DOMICILIERING Energie Noord +++090/1234/56789+++ "
                                          << "energie noord";
    // The run of eleven digits is dropped and the four digits stay. The wording at the start is no
    // known prefix, so it remains in the key.
    QTest::newRow("long number goes, card reference stays")
        << "VISA AANKOOP 4821 Garage Centrum 20250314123" << "visa aankoop 4821 garage centrum";
    QTest::newRow("short numbers stay") << "VISA REF 12 Boekhandel Markt" << "visa ref 12 boekhandel markt";
    // Six digits are the limit: 123456 goes and 1234 stays.
    QTest::newRow("six digits go") << "Maestro 1234 Apotheek 123456" << "1234 apotheek";
    // These prefixes are compared with the start of the text only, not with whole words, so part
    // of a longer word can be cut off. Stored keys rely on this result.
    QTest::newRow("prefix is not a whole word") << "Creditnota winkel" << "nota winkel";
    QTest::newRow("retrait inside a word") << "Retraite complementaire" << "e complementaire";
    // Each prefix is tried once, in the order of the table. When the second has gone, the one now
    // in front has already had its turn and stays.
    QTest::newRow("earlier prefix not tested again") << "bancontact betaling met x" << "betaling met x";
    QTest::newRow("overschrijving naar") << "Overschrijving naar Spaarrekening" << "spaarrekening";
    QTest::newRow("virement de") << "Virement de la caisse" << "la caisse";
    // An empty key is a possible result that callers have to expect.
    QTest::newRow("prefix alone") << "Bancontact" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only white space") << QString::fromUtf8(" \t\n\u00A0\u2028") << "";
    // A number goes only when no letter touches it. The next row shows that accented letters count
    // as letters here.
    QTest::newRow("number glued to letters stays") << "ref123456 winkel" << "ref123456 winkel";
    QTest::newRow("number after an accented letter stays") << QString::fromUtf8("é1234567") << QString::fromUtf8("é1234567");
    // Only the digits go; the brackets and the full stop around them stay.
    QTest::newRow("number between punctuation goes") << "winkel (1234567)." << "winkel ()." ;
    QTest::newRow("Unicode digits are digits") << QString::fromUtf8("winkel \u0661\u0662\u0663\u0664\u0665\u0666")
                                               << "winkel";
    // A structured reference has groups of three, four and five digits. The last group here has
    // four, so the pattern does not match, and no single run is long enough to go as a number.
    QTest::newRow("broken reference is only a long number")
        << "winkel +++090/1234/5678+++" << "winkel +++090/1234/5678+++";
    // A well-formed reference goes even without blanks around it, and none is put in its place.
    QTest::newRow("reference glued to text") << "abc+++090/1234/56789+++def" << "abcdef";
    QTest::newRow("white space of every kind collapses")
        << QString::fromUtf8("a\u2003\u2003b\r\n\u0085c\u2029d") << "a b c d";
    // The last letter of the prefix carries a combining accent and is therefore another character.
    // Cutting there would leave the accent alone at the start of the key.
    QTest::newRow("prefix ending inside a character stays")
        << QString::fromUtf8("credit\u0301 winkel") << QString::fromUtf8("credit\u0301 winkel");
    // Lower case depends on the position in the word: the sigma at the end takes its final form.
    QTest::newRow("final sigma") << QString::fromUtf8("\u039F\u0394\u039F\u03A3 \u0391\u0398") << QString::fromUtf8("\u03BF\u03B4\u03BF\u03C2 \u03B1\u03B8");
    // The dotted capital becomes an i with a combining dot, whatever the user's locale is. A key
    // that followed the locale would stop matching after a change of language.
    QTest::newRow("dotted capital I, no locale") << QString::fromUtf8("\u0130ZM\u0130R") << QString::fromUtf8("i\u0307zmi\u0307r");
    QTest::newRow("punctuation and accents stay") << QString::fromUtf8("Café \"L'Étoile\" - Brugge")
                                                  << QString::fromUtf8("café \"l'étoile\" - brugge");
}

void TestLearnedCategoryRule::normalizedMerchantKey()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(LearnedCategoryRule::normalizedMerchantKey(text), key);
}

void TestLearnedCategoryRule::lengthLimitCountsCharacters()
{
    // A key holds at most 100 characters, so 50 of these 150 letters are cut.
    const QString letters = QString(150, u'A');
    QCOMPARE(LearnedCategoryRule::normalizedMerchantKey(letters), QString(100, u'a'));

    // One hundred accented letters written with combining marks: 200 code units, kept whole.
    QString decomposed;
    // One more than the limit, so the cut falls right between two characters.
    for (int i = 0; i < 101; ++i)
        decomposed += QString::fromUtf8("e\u0301");
    const QString key = LearnedCategoryRule::normalizedMerchantKey(decomposed);
    QCOMPARE(key.size(), 200);
    // The cut must not separate the last letter from its accent.
    QVERIFY(key.endsWith(QString::fromUtf8("e\u0301")));

    // Flags are one character of four code units each.
    QString flags;
    for (int i = 0; i < 120; ++i)
        flags += QString::fromUtf8("\U0001F1E7\U0001F1EA");
    // 100 flags of four code units stay out of 120. A limit in code units would have kept 25.
    QCOMPARE(LearnedCategoryRule::normalizedMerchantKey(flags).size(), 400);

    // A key of exactly 100 characters is not touched.
    QCOMPARE(LearnedCategoryRule::normalizedMerchantKey(QString(100, u'b')), QString(100, u'b'));
}

void TestLearnedCategoryRule::bankLinesKeyTheShop_data()
{
    // One purchase, another at the same shop on another day (other terminal, time,
    // reference), and one at another shop, as each bank writes them.
    QTest::addColumn<QString>("first");
    // Differs from the first line only in what changes from one payment to the next, so it must
    // give the same key.
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("key");

    // The terminal, date and card parts go, while the number joined to the shop's name stays.
    QTest::newRow("ABN AMRO card payment (BEA)")
        << "BEA   NR:XXX1234   21.05.11/12.54 DIRCKIII FIL2500 KATWIJK,PAS999"
        << "BEA   NR:XXX5678   28.05.11/17.02 DIRCKIII FIL2500 KATWIJK,PAS999"
        << "BEA   NR:XXX1234   22.05.11/13.45 MYCOM DEN HAAG  S-GRAVEN,PAS999" << "dirckiii fil2500 katwijk";
    // The card number has only three digits and would stay as a plain number. It goes because it
    // follows its label.
    QTest::newRow("Dutch payment terminal")
        << "Betaalautomaat 21-05-2011 12:54 pasnr. 065 Jumbo Katwijk"
        << "Betaalautomaat 03-06-2011 09:08 pasnr. 065 Jumbo Katwijk"
        << "Betaalautomaat 21-05-2011 14:23 pasnr. 065 Hema Leiden" << "jumbo katwijk";
    QTest::newRow("KBC Bancontact")
        << "Betaling Bancontact KAPSALON LINDA GENT 12-03-2024 om 10.15 uur met KBC-debetkaart 5167 XXXX XXXX 4841"
        << "Betaling Bancontact KAPSALON LINDA GENT 09-04-2024 om 17.40 uur met KBC-debetkaart 5167 XXXX XXXX 4841"
        << "Betaling Bancontact DOTT SCOOTER BRUSSEL 02-05-2024 om 18.40 uur met KBC-debetkaart 5167 XXXX XXXX 4841"
        << "kapsalon linda gent";
    // The masked card number stands before the shop and the date after it, so details have to go
    // from both sides of the name.
    QTest::newRow("BNP Paribas Fortis debit card, Dutch")
        << "BETALING MET DEBETKAART NUMMER 4871 04XX XXXX 1234 DELHAIZE GENT 03/05 UUR 12:03; BANKREFERENTIE : 2405031203"
        << "BETALING MET DEBETKAART NUMMER 4871 04XX XXXX 1234 DELHAIZE GENT 17/05 UUR 18:45; BANKREFERENTIE : 2405171845"
        << "BETALING MET DEBETKAART NUMMER 4871 04XX XXXX 1234 COLRUYT HALLE 03/05 UUR 12:40; BANKREFERENTIE : 2405031240"
        << "delhaize gent";
    QTest::newRow("BNP Paribas Fortis debit card, French")
        << "PAIEMENT AVEC LA CARTE DE DEBIT NUMERO 4871 04XX XXXX 1234 CARREFOUR LIEGE 03/05 A 12:03; REFERENCE BANQUE : 2405031203"
        << "PAIEMENT AVEC LA CARTE DE DEBIT NUMERO 4871 04XX XXXX 1234 CARREFOUR LIEGE 21/06 A 08:15; REFERENCE BANQUE : 2406210815"
        << "PAIEMENT AVEC LA CARTE DE DEBIT NUMERO 4871 04XX XXXX 1234 DELHAIZE NAMUR 03/05 A 12:03; REFERENCE BANQUE : 2405031203"
        << "carrefour liege";
    // The dashes that set off the name go too, and the accent stays.
    QTest::newRow("Belfius Bancontact, French")
        << QString::fromUtf8("ACHAT BANCONTACT - CARREFOUR LIÈGE - 03/05/2024 12:03; CARTE 6703 04XX XXXX X123 4")
        << QString::fromUtf8("ACHAT BANCONTACT - CARREFOUR LIÈGE - 14/06/2024 19:22; CARTE 6703 04XX XXXX X123 4")
        << QString::fromUtf8("ACHAT BANCONTACT - DATS 24 AALST - 03/05/2024 12:03; CARTE 6703 04XX XXXX X123 4")
        << QString::fromUtf8("carrefour liège");
    QTest::newRow("Belfius Bancontact, Dutch")
        << "BANCONTACT-AANKOOP - DELHAIZE GENT - 03/05/2024 12:03; KAART 6703 04XX XXXX X123 4"
        << "BANCONTACT-AANKOOP - DELHAIZE GENT - 11/05/2024 08:59; KAART 6703 04XX XXXX X123 4"
        << "BANCONTACT-AANKOOP - DATS 24 AALST - 03/05/2024 12:03; KAART 6703 04XX XXXX X123 4" << "delhaize gent";
    // The terminal number has five digits, below the limit for long numbers, and goes together
    // with the word before it.
    QTest::newRow("Maestro with terminal")
        << "MAESTRO-BETALING 14/03 10:15 ALDI MORTSEL TERMINAL 40712 KAART 1234"
        << "MAESTRO-BETALING 02/04 18:01 ALDI MORTSEL TERMINAL 40713 KAART 1234"
        << "MAESTRO-BETALING 14/03 10:15 LIDL BOECHOUT TERMINAL 40712 KAART 1234" << "aldi mortsel";
    QTest::newRow("Argenta Bancontact")
        << "Betaling Bancontact KFC WIJNEGEM 12/03 om 12:31" << "Betaling Bancontact KFC WIJNEGEM 28/03 om 19:02"
        << "Betaling Bancontact TOTALENERGIES HERENT 12/03 om 12:31" << "kfc wijnegem";
    QTest::newRow("German card payment")
        << "KARTENZAHLUNG girocard 12.03.2024 10:15 REWE MARKT AACHEN Terminal 12345678"
        << "KARTENZAHLUNG girocard 19.03.2024 17:48 REWE MARKT AACHEN Terminal 12345679"
        << "KARTENZAHLUNG girocard 12.03.2024 10:15 DM DROGERIE AACHEN Terminal 12345678" << "rewe markt aachen";
    QTest::newRow("English card payment")
        << "CONTACTLESS PAYMENT 12/03/2024 14:05 PRET A MANGER LONDON CARD ****1234"
        << "CONTACTLESS PAYMENT 13/03/2024 08:40 PRET A MANGER LONDON CARD ****1234"
        << "CONTACTLESS PAYMENT 12/03/2024 14:05 BOOTS LONDON CARD ****1234" << "pret a manger london";
    // The creditor's number stays because its digits touch letters, and it tells creditors apart.
    // The mandate number has six digits and goes, leaving its label, while the reference goes with
    // its label.
    QTest::newRow("direct debit, Dutch")
        << QString::fromUtf8("Europese domiciliëring Schuldeiser: BE12ZZZ0123456789 Mandaat: 884422 Referentie: 2024/03/000123 Telenet")
        << QString::fromUtf8("Europese domiciliëring Schuldeiser: BE12ZZZ0123456789 Mandaat: 884422 Referentie: 2024/04/000456 Telenet")
        << QString::fromUtf8("Europese domiciliëring Schuldeiser: BE98ZZZ0999999999 Mandaat: 100200 Referentie: 2024/03/000123 Luminus")
        << "schuldeiser: be12zzz0123456789 mandaat: telenet";
    // The month and year go although no day is given; the word before them stays, as it is the
    // same each month.
    QTest::newRow("direct debit, French")
        << QString::fromUtf8("DOMICILIATION EUROPEENNE ENGIE ELECTRABEL facture 03/2024 référence : 240300123")
        << QString::fromUtf8("DOMICILIATION EUROPEENNE ENGIE ELECTRABEL facture 04/2024 référence : 240400877")
        << QString::fromUtf8("DOMICILIATION EUROPEENNE PROXIMUS facture 03/2024 référence : 240300123")
        << "engie electrabel facture";
    QTest::newRow("SEPA direct debit, English")
        << "SEPA DIRECT DEBIT SPOTIFY AB 2024-03-01 EREF+SP123456789X"
        << "SEPA DIRECT DEBIT SPOTIFY AB 2024-04-01 EREF+SP223456789Y"
        << "SEPA DIRECT DEBIT NETFLIX 2024-03-01 EREF+SP123456789X" << "spotify ab";
    // The account number stays in the key: its groups have four digits and it names the receiver.
    // The reference changes with each transfer and goes.
    QTest::newRow("transfer, Dutch")
        << "Europese overschrijving naar BE68 5390 0754 7034 Garage Noord referentie: 20240312-0001"
        << "Europese overschrijving naar BE68 5390 0754 7034 Garage Noord referentie: 20240412-0007"
        << "Europese overschrijving naar BE71 0961 2345 6769 Bakkerij Zon referentie: 20240312-0001"
        << "be68 5390 0754 7034 garage noord";
    QTest::newRow("transfer, French")
        << "VIREMENT EUROPEEN VERS BE68 5390 0754 7034 GARAGE NOORD 12-03-2024"
        << "VIREMENT EUROPEEN VERS BE68 5390 0754 7034 GARAGE NOORD 12-04-2024"
        << "VIREMENT EUROPEEN VERS BE71 0961 2345 6769 BOULANGERIE SOLEIL 12-03-2024"
        << "be68 5390 0754 7034 garage noord";
    QTest::newRow("instant payment, Dutch")
        << "Instant overschrijving naar BE68 5390 0754 7034 Jan Peeters 12/03/2024 om 10.15 uur"
        << "Instant overschrijving naar BE68 5390 0754 7034 Jan Peeters 30/03/2024 om 21.02 uur"
        << "Instant overschrijving naar BE71 0961 2345 6769 Els Maes 12/03/2024 om 10.15 uur"
        << "be68 5390 0754 7034 jan peeters";
    QTest::newRow("instant payment, French")
        << QString::fromUtf8("Virement instantané vers BE68 5390 0754 7034 Jan Peeters 12/03/2024 10:15")
        << QString::fromUtf8("Virement instantané vers BE68 5390 0754 7034 Jan Peeters 30/03/2024 21:02")
        << QString::fromUtf8("Virement instantané vers BE71 0961 2345 6769 Els Maes 12/03/2024 10:15")
        << "be68 5390 0754 7034 jan peeters";
    QTest::newRow("instant payment, German")
        << QString::fromUtf8("Echtzeitüberweisung Stadtwerke Aachen 12.03.2024 um 10:15 Uhr")
        << QString::fromUtf8("Echtzeitüberweisung Stadtwerke Aachen 12.04.2024 um 09:30 Uhr")
        << QString::fromUtf8("Echtzeitüberweisung Sportverein Aachen 12.03.2024 um 10:15 Uhr") << "stadtwerke aachen";
}

void TestLearnedCategoryRule::bankLinesKeyTheShop()
{
    QFETCH(QString, first);
    QFETCH(QString, again);
    QFETCH(QString, elsewhere);
    QFETCH(QString, key);
    // Without a counterparty the key comes from the description, which is the line under test.
    QCOMPARE(LearnedCategoryRule::merchantKey(std::nullopt, first), key);
    QCOMPARE(LearnedCategoryRule::merchantKey(std::nullopt, again), key);
    // The other shop's key is not fixed here, it only has to differ; it is printed when it does
    // not.
    QVERIFY2(LearnedCategoryRule::merchantKey(std::nullopt, elsewhere) != key,
             qPrintable(LearnedCategoryRule::merchantKey(std::nullopt, elsewhere)));
}

void TestLearnedCategoryRule::detailsOnlyWhereTheyStand_data()
{
    // Numbers that are part of a name, and texts with no per-payment detail, stay.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    // The number belongs to the name. Dropping all short numbers would mix up different shops.
    QTest::newRow("station number") << "DATS 24 AALST" << "dats 24 aalst";
    QTest::newRow("road in a name") << "MC DONALDS A44 LEIDEN" << "mc donalds a44 leiden";
    // The number has the form of a time, as in 10.15, but no date stands with it, so it stays.
    QTest::newRow("price-like number without a date") << "Shop 3.50 Gent" << "shop 3.50 gent";
    // The wording of a card payment needs more than its first three letters, or a person's name
    // would be cut.
    QTest::newRow("person called Bea") << "Bea Janssens" << "bea janssens";
    // Here the wording must end where the word ends, unlike the short prefixes tested above.
    QTest::newRow("word starting like wording") << "Betalingen Centrum" << "betalingen centrum";
    // The date goes and the wording stays, so cash taken out at a shop does not share a key with
    // purchases there.
    QTest::newRow("withdrawal stays a withdrawal") << "Geldopname Bancontact ALDI MORTSEL 04/03"
                                                   << "geldopname bancontact aldi mortsel";
    // Four digits alone could be read as a year or a time, but they are part of the address.
    QTest::newRow("postcode stays") << "Betaling Bancontact LIBRAIRIE CLAES 1410 Waterloo"
                                    << "librairie claes 1410 waterloo";
    QTest::newRow("mandate without reference stays")
        << "DOMICILIATION EUROPEENNE identifiant créancier BE12ZZZ0123456789 référence du mandat 5521"
        << QString::fromUtf8("identifiant créancier be12zzz0123456789 référence du mandat 5521");
}

void TestLearnedCategoryRule::detailsOnlyWhereTheyStand()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(LearnedCategoryRule::normalizedMerchantKey(text), key);
}

void TestLearnedCategoryRule::storedKeysStillAnswer()
{
    // A rule learned from a whole card line before dates and terminals left the key.
    const QString line = u"BEA   NR:XXX1234   22.05.11/13.45 MYCOM DEN HAAG  S-GRAVEN,PAS999"_qs;
    // The earlier form of the key kept the dates, terminals and card details of the line.
    const QString stored = LearnedCategoryRule::legacyMerchantKey(line);
    QCOMPARE(stored, u"bea nr:xxx1234 22.05.11/13.45 mycom den haag s-graven,pas999"_qs);
    // It reads as the key of that line now, and so of the next purchase there.
    QCOMPARE(LearnedCategoryRule::upgradedKey(stored), LearnedCategoryRule::normalizedMerchantKey(line));
    // Terminal, date and time all differ from the stored line, yet the keys meet. A rule learned
    // in the earlier form thus also answers for later purchases at that shop.
    QCOMPARE(LearnedCategoryRule::upgradedKey(stored),
             LearnedCategoryRule::normalizedMerchantKey(u"BEA NR:XXX9876 30.06.11/10.02 MYCOM DEN HAAG S-GRAVEN,PAS999"_qs));
    // A key with nothing of a payment's own is its own upgrade.
    QCOMPARE(LearnedCategoryRule::upgradedKey(u"bakkerij de zon gent"_qs), u"bakkerij de zon gent"_qs);
}

void TestLearnedCategoryRule::choiceOfText_data()
{
    QTest::addColumn<QString>("counterparty"); // null: none
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("key");

    // A counterparty of blanks alone counts as absent, and the description is used.
    QTest::newRow("blank counterparty") << "   " << "Huur maart" << "huur maart";
    QTest::newRow("no counterparty") << QString() << "Huur maart" << "huur maart";
    QTest::newRow("empty counterparty") << "" << "Huur maart" << "huur maart";
    QTest::newRow("counterparty wins") << " Garage Noord " << "Huur maart" << "garage noord";
    // The choice is made before normalising. The counterparty is not blank, so it wins, and its
    // empty key does not lead back to the description.
    QTest::newRow("counterparty normalising to nothing") << "Bancontact" << "Huur maart" << "";
    QTest::newRow("description is normalised untrimmed") << QString() << "  Bancontact  Bakker  " << "bakker";
}

void TestLearnedCategoryRule::choiceOfText()
{
    QFETCH(QString, counterparty);
    QFETCH(QString, description);
    QFETCH(QString, key);
    // A null string means no counterparty, an empty one a counterparty without text. Both must
    // reach merchantKey in their own form, although they end in the same key.
    const std::optional<QString> cp = counterparty.isNull() ? std::nullopt : std::optional(counterparty);
    QCOMPARE(LearnedCategoryRule::merchantKey(cp, description), key);

    const Transaction t(QUuid::createUuid(), at(2025, 3, 1), description, Decimal(-1), u"EUR"_qs, cp,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, BankSource::kbc,
                        at(2025, 3, 1));
    // The overload for a whole transaction has to make the same choice as the one for two texts.
    QCOMPARE(LearnedCategoryRule::merchantKey(t), key);
}

void TestLearnedCategoryRule::newRuleAndItsUse()
{
    const QDateTime created = at(2024, 5, 1);
    LearnedCategoryRule rule(u"bakkerij de zon"_qs, TransactionCategory::groceries,
                             TransactionSubcategory::bakery, created);
    QCOMPARE(rule.merchantKey(), u"bakkerij de zon"_qs);
    QCOMPARE(rule.categoryRawValue(), u"groceries"_qs);
    QCOMPARE(rule.subcategoryRawValue(), std::optional<QString>(u"bakery"_qs));
    QCOMPARE(rule.usageCount(), qint64(0));
    QCOMPARE(rule.createdAt(), created);
    // A new rule counts no use yet, but its time of last use already starts at the time of
    // creation.
    QCOMPARE(rule.lastUsedAt(), created);
    QVERIFY(!rule.entityId());

    {
        // recordUse takes the time from the clock, so it is fixed for this block and the result
        // can be compared exactly. The clock object ends with the block, before the next one is
        // made.
        const ScopedFixedClock clock(at(2025, 1, 1));
        rule.recordUse();
        rule.recordUse();
    }
    QCOMPARE(rule.usageCount(), qint64(2));
    QCOMPARE(rule.lastUsedAt(), at(2025, 1, 1));

    {
        const ScopedFixedClock clock(at(2025, 2, 1));
        // Passing no subcategory clears the old one instead of keeping it, so a bakery is not left
        // under restaurants.
        rule.update(TransactionCategory::restaurants, std::nullopt);
    }
    // Changing the category renews the time of last use but is not counted as a use. The key and
    // the time of creation stay as they were.
    QCOMPARE(rule.usageCount(), qint64(2));
    QCOMPARE(rule.createdAt(), created);
    QCOMPARE(rule.merchantKey(), u"bakkerij de zon"_qs);
    QCOMPARE(rule.category(), std::optional(TransactionCategory::restaurants));
    QVERIFY(!rule.subcategoryRawValue());
    QCOMPARE(rule.lastUsedAt(), at(2025, 2, 1));

    // The empty key is a key like any other.
    const LearnedCategoryRule empty(QString(), TransactionCategory::other, std::nullopt, created);
    QCOMPARE(empty.merchantKey(), QString());
}

void TestLearnedCategoryRule::typedAccessors()
{
    LearnedCategoryRule rule(u"x"_qs, TransactionCategory::pets, TransactionSubcategory::petFood, at(2024, 1, 1));
    rule.setSubcategory(std::nullopt);
    QVERIFY(!rule.subcategoryRawValue());
    // A custom category has no value in the enum, so the typed accessor answers with none while
    // the raw value is accepted.
    rule.setCategoryRawValue(u"custom:0A1B2C3D-0000-4000-8000-0000000000AA"_qs);
    QVERIFY(!rule.category());
    rule.setSubcategoryRawValue(u"fromALaterVersion"_qs);
    QVERIFY(!rule.subcategory());
    // A raw value that the enum does not know is kept as it came. Code that reads only the typed
    // accessor cannot tell it from an absent subcategory.
    QCOMPARE(rule.subcategoryRawValue(), std::optional<QString>(u"fromALaterVersion"_qs));
}

QTEST_GUILESS_MAIN(TestLearnedCategoryRule)
#include "tst_LearnedCategoryRule.moc"
