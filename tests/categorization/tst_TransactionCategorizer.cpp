/*
 * Checks how a transaction's amount, counterparty, description and communication become a
 * category, an optional subcategory and a confidence. Most slots are table tests: a _data slot
 * fills rows under the columns of addCaseColumns, and the slot of the same name without that
 * suffix runs checkCase for each row, which builds the transaction, categorizes it and compares
 * the text made by describe. The later slots cover the list forms, combinedText, matches, and the
 * keyword lists and chains that the answers come from. The class has no fields, so the slots share
 * no state through it and need no order.
 */
#include "categorization/KeywordTables.h"
#include "categorization/TransactionCategorizer.h"

#include "CategorizerTesting.h"

#include <QSet>
#include <algorithm>
#include <QTest>

namespace {

// "category/subcategory@confidence", "/" and the subcategory left out when there is none.
QString describe(const TransactionCategorizer::Categorization &answer)
{
    QString text = rawValue(answer.category);
    if (answer.subcategory)
        text += u'/' + rawValue(*answer.subcategory);
    // A float of 0.95 is really about 0.949999988; three significant digits round it back to 0.95,
    // and the g format drops trailing zeros. Expected texts must follow that form: 0.9 matches,
    // 0.90 never would. Differences beyond the third digit are not seen here.
    return text + u'@' + QString::number(double(answer.confidence), 'g', 3);
}

} // namespace

// Qt Test runs the private slots as tests and takes a slot ending in _data as the row source of
// its namesake. The two helpers sit under plain private so that they are not run as tests
// themselves.
class TestTransactionCategorizer : public QObject
{
    Q_OBJECT

private:
    // Has to run before the first newRow of a table. The values streamed into a row are matched to
    // these columns by position, so a new column or a changed order means changing every row of
    // every table.
    void addCaseColumns()
    {
        // The amount travels as text, so a value such as -12.40 reaches the transaction helper
        // digit for digit instead of as a binary fraction.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("counterparty");   // null: absent
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("communication");  // null: absent
        QTest::addColumn<QString>("expected");
    }
    // Works only from a slot with a _data partner. QFETCH looks a column up by the variable's
    // name, so these five names must equal the ones in addCaseColumns. A failing QCOMPARE returns
    // from this helper only, not from the calling slot, which is enough as long as the slots do
    // nothing after the call.
    void checkCase()
    {
        QFETCH(QString, amount);
        QFETCH(QString, counterparty);
        QFETCH(QString, description);
        QFETCH(QString, communication);
        QFETCH(QString, expected);
        const TransactionCategorizer categorizer;
        const Transaction transaction = categorizerTransaction(amount, counterparty, description, communication);
        QCOMPARE(describe(categorizer.categorize(transaction)), expected);
    }

private Q_SLOTS:
    void edgeCases_data()
    {
        addCaseColumns();
        // Default-constructed and therefore null, which marks an absent field. A literal "" in a
        // row becomes a string that is empty but not null, a field that is present without text,
        // so the two are not interchangeable.
        const QString none;
        QTest::newRow("zero follows the expense chain") << "0" << none << "Loon maart" << none << "other@0.3";
        QTest::newRow("zero, grocery") << "0" << none << "Delhaize Leuven" << none << "groceries/supermarket@0.95";
        QTest::newRow("loon") << "2500" << "Werk NV" << "Loon maart" << none << "salary/netSalary@0.95";
        // Both words are salary keywords. Bonus has five letters and loon four, and the longer
        // match decides.
        QTest::newRow("bonus, the longer keyword, before loon") << "900" << none << "Bonus en loon" << none
                                                                << "salary/bonus@0.95";
        QTest::newRow("bonus") << "900" << none << "Bonus 2024" << none << "salary/bonus@0.95";
        QTest::newRow("nothing matched, income") << "40" << "Jan Peeters" << "Etentje" << none << "salary@0.7";
        // The bank's wording makes no transfer: money in from someone else is income.
        QTest::newRow("overschrijving only") << "40" << "Jan Peeters" << "Overschrijving" << none << "salary@0.7";
        QTest::newRow("pecule de vacances") << "1800" << none << "PECULE DE VACANCES 2024" << none
                                            << "salary/vacationPay@0.95";
        // Keywords are compared with their accents. The list holds the plain spelling, so é does
        // not match e and the line drops to the income fallback, unlike the row before it.
        QTest::newRow("accented pecule") << "1800" << none << "Pécule de vacances 2024" << none << "salary@0.7";
        QTest::newRow("13e maand") << "1800" << none << "13e maand" << none << "salary/thirteenthMonth@0.95";
        QTest::newRow("communication is searched by income") << "20" << "Jan" << "Etentje" << "sodexo"
                                                             << "vouchers@0.9";
        // The keyword is stored as "pizza " with its trailing blank, so it needs something after
        // it. At the end of the text there is no blank to match, and the next row shows the same
        // word matching once another follows.
        QTest::newRow("pizza at the very end") << "-12" << none << "Bestelling pizza" << none << "other@0.3";
        QTest::newRow("pizza followed by a word") << "-12" << none << "Bestelling pizza margherita" << none
                                                  << "restaurants/sitDown@0.95";
        QTest::newRow("delhaize without counterparty") << "-30" << none << "Betaling Delhaize Leuven" << none
                                                       << "groceries/supermarket@0.95";
        // Which fields are searched depends on the list. A supermarket name found only in the
        // communication is ignored, whereas the mutualiteit row below is decided by its
        // communication alone.
        QTest::newRow("colruyt only in communication") << "-30" << "Jan Peeters" << "Betaling" << "colruyt"
                                                       << "other@0.3";
        QTest::newRow("mutualiteit only in communication") << "-30" << "Jan Peeters" << "Betaling"
                                                           << "Bijdrage mutualiteit" << "health/mutualiteit@0.95";
        // Nine characters of "uber eats" beat the four of "uber", so the order is not read as a
        // ride.
        QTest::newRow("uber eats, the longer keyword, is food delivery") << "-25" << "UBER EATS" << "Order" << none
                                                                         << "restaurants/delivery@0.95";
        QTest::newRow("nothing matched, expense") << "-25" << "Jan Peeters" << "Etentje" << none << "other@0.3";
        QTest::newRow("all texts empty") << "-25" << "" << "" << "" << "other@0.3";
        QTest::newRow("all texts empty, income") << "25" << "" << "" << "" << "salary@0.7";
        QTest::newRow("capitals") << "-4" << "STARBUCKS" << "KAART" << none << "restaurants/coffee@0.95";
        QTest::newRow("cash is a withdrawal") << "-50" << none << "Geldopname" << none << "cash/cashWithdrawal@0.95";
        QTest::newRow("housing last") << "-900" << none << "Huur appartement" << none << "housing@0.85";
        // The keyword is "ah ", and the blank after AH satisfies it. Being short, it must also
        // start at a word start.
        QTest::newRow("trailing blank at a word") << "-9" << "AH TO GO" << "Schiphol" << none
                                                  << "groceries/supermarket@0.95";
        // Here é is written as e followed by the combining accent U+0301, as some exports do. The
        // row expects the same answer as for the single character é, so the text has to be brought
        // to the composed form before it is compared.
        QTest::newRow("decomposed accent") << "-9" << none << QString::fromUtf16(u"cre\u0301dit hypothe\u0301caire")
                                           << none << "loans/mortgage@0.95";
    }
    void edgeCases() { checkCase(); }

    // Short keywords used to match inside unrelated words.
    void shortKeywordsStayInTheirWords_data()
    {
        addCaseColumns();
        const QString none;
        QTest::newRow("eni in rekening") << "-6" << "KBC" << "Kosten rekening maart" << none
                                         << "bank_fees/accountFees@0.95";
        QTest::newRow("eni in lening") << "-350" << none << "Afbetaling lening 12345" << none << "loans@0.9";
        QTest::newRow("eni in spaarrekening") << "-100" << none << "Naar spaarrekening" << none << "savings@0.85";
        QTest::newRow("eni as a word") << "-80" << "ENI" << "Domiciliering" << none << "utilities@0.95";
        QTest::newRow("markt in mediamarkt") << "-129" << "MEDIAMARKT GENT" << "Betaling" << none
                                             << "shopping/electronics@0.95";
        QTest::newRow("markt as a word") << "-12" << none << "Markt Leuven" << none << "groceries/market@0.95";
        // Sparen begins with spar. Without the whole-word rule, money put aside would be filed
        // under groceries/supermarket, as the SPAR MERKSEM row rightly is.
        QTest::newRow("spar in sparen") << "-50" << none << "Sparen juni" << none << "savings@0.85";
        QTest::newRow("spar as a word") << "-8" << "SPAR MERKSEM" << "Betaling" << none
                                        << "groceries/supermarket@0.95";
        QTest::newRow("voo in voorheffing") << "-950" << none << "Onroerende voorheffing 2024" << none
                                            << "taxes@0.9";
        QTest::newRow("voo as a word") << "-67" << "VOO SA" << "Facture" << none << "telecom@0.95";
        QTest::newRow("tui in tuincentrum") << "-39" << "TUINCENTRUM GROENHOF" << "Planten" << none
                                            << "other@0.3";
        // "reis" is the longer keyword: the travel word, not the airline, decides.
        QTest::newRow("tui as a word") << "-600" << "TUI BELGIUM" << "Reis" << none << "travel@0.9";
        QTest::newRow("bus in business") << "-12" << "HARVARD BUSINESS REVIEW" << "Order" << none << "other@0.3";
        QTest::newRow("bus as a word") << "-3" << none << "Ticket bus 12" << none << "transport/publicTransit@0.95";
        QTest::newRow("gas in vegas") << "-20" << "VEGAS CASINO" << "Betaling" << none << "gambling@0.9";
        // Tandarts and dierenarts both end in arts, which alone means health/doctor. These two
        // rows need the specific word to win, and the third keeps arts working when it stands by
        // itself.
        QTest::newRow("arts hiding tandarts") << "-40" << "Tandarts Peeters" << "Consultatie" << none
                                              << "health/dentist@0.95";
        QTest::newRow("arts hiding dierenarts") << "-40" << "Dierenarts Claes" << "Consultatie" << none
                                                << "pets/vet@0.95";
        QTest::newRow("arts as a word") << "-25" << "Jans" << "Arts consultatie" << none
                                        << "health/doctor@0.95";
        // Prime alone is a salary bonus, as the row "prime alone" shows. The longer phrases prime
        // de fidelite and prime d'accroissement must take precedence, or interest paid by a bank
        // would count as salary.
        QTest::newRow("prime hiding prime de fidelite") << "12" << "BNP PARIBAS FORTIS" << "PRIME DE FIDELITE 2024"
                                                        << none << "side_income@0.9";
        QTest::newRow("prime hiding prime d'accroissement") << "3" << none << "Prime d'accroissement" << none
                                                            << "side_income@0.9";
        QTest::newRow("prime alone") << "500" << none << "Prime de fin d'année" << none << "salary/bonus@0.95";
        // The keyword "di " occurs in "lundi 12" as a substring, blank included, so the trailing
        // blank alone does not protect it. The start of the word has to be checked as well.
        QTest::newRow("di in a French weekday") << "-20" << none << "Paiement lundi 12 mars" << none << "other@0.3";
        // Long keywords are not held to whole words: Dutch glues nouns together, and verzekering
        // has to be found at the end of Uitvaartverzekering. Applying the short-keyword rule to
        // all lengths would break this row and the next.
        QTest::newRow("long keyword ends a compound") << "-15" << "DELA" << "Uitvaartverzekering maandpremie"
                                                      << none << "insurance@0.9";
        QTest::newRow("long keyword in a compound") << "-95" << "Limburg.net" << "Huisvuilbelasting 2024" << none
                                                    << "taxes@0.9";
    }
    void shortKeywordsStayInTheirWords() { checkCase(); }

    // Words that only say how the money moved decide nothing on their own.
    void paymentWording_data()
    {
        addCaseColumns();
        const QString none;
        // Betaling, Bancontact and debetkaart only tell how the payment was made. A shop that no
        // list knows must end at the fallback rather than turn into a card fee.
        QTest::newRow("card payment at a hairdresser") << "-25" << none
            << "Betaling Bancontact KAPSALON LINDA GENT 12-03-2024 om 10.15 uur met KBC-debetkaart 5167 XXXX XXXX 4841"
            << none << "other@0.3";
        QTest::newRow("withdrawal beside bancontact") << "-50" << none << "Geldopname Bancontact Leuven" << none
                                                      << "cash/cashWithdrawal@0.95";
        QTest::newRow("retrait beside bancontact") << "-40" << none << "RETRAIT BANCONTACT NAMUR" << none
                                                   << "cash/cashWithdrawal@0.95";
        // Carte de debit here names the means of payment. Beside a fee word such as Frais, in the
        // row after this one, the same phrase does mean bank_fees/cardFees.
        QTest::newRow("carte de debit purchase") << "-31" << none
            << "PAIEMENT AVEC LA CARTE DE DEBIT NUMERO 4871 04XX XXXX 1234 LIBRAIRIE DU PARC NAMUR" << none << "other@0.3";
        QTest::newRow("carte de debit beside a fee word") << "-24" << none << "Frais annuels carte de debit" << none
                                                          << "bank_fees/cardFees@0.95";
        QTest::newRow("kosten debetkaart") << "-15" << "KBC" << "Kosten debetkaart" << none << "bank_fees/cardFees@0.95";
        // Visa needs a second word to mean anything: with AANKOOP it is a purchase at an unknown
        // shop, with afrekening in the next row it is the monthly settlement of the card.
        QTest::newRow("visa aankoop is a purchase") << "-60" << none << "VISA AANKOOP STANDAARD BOEKHANDEL LEUVEN" << none
                                                    << "other@0.3";
        QTest::newRow("visa afrekening is a settlement") << "-420" << none << "Visa afrekening maart" << none
                                                         << "loans/creditCard@0.95";
        QTest::newRow("schuldeiser is not searched") << "-48" << "YUZZU"
            << "Europese domiciliëring Schuldeiser: BE12ZZZ0123456789 Mandaat: 884422" << none << "other@0.3";
        QTest::newRow("créancier is not searched") << "-48" << "QOVER"
            << "DOMICILIATION EUROPEENNE identifiant créancier BE12ZZZ0123456789 référence du mandat 5521" << none
            << "other@0.3";
        QTest::newRow("schuld outside the boilerplate") << "-300" << none << "Afbetaling schuld" << none << "loans@0.9";
        QTest::newRow("transfer wording alone") << "-35" << "Jan Peeters" << "Overschrijving naar BE12 3456 7890 1234"
                                                << none << "other@0.3";
        // Transfer wording must not end the search. The description only says that money was sent,
        // and huur in the communication still decides, although its list stands later in the
        // chain.
        QTest::newRow("a later list beats the wording") << "-900" << "Jan Peeters" << "Overschrijving naar BE12"
                                                        << "huur januari" << "housing@0.85";
        QTest::newRow("own account") << "-500" << none << "Overschrijving naar eigen rekening" << none << "transfers@0.8";
        // Incoming STORTING VAN is taken as a transfer, but at 0.6 only. The incoming Überweisung
        // and VIREMENT rows that follow keep the income fallback instead.
        QTest::newRow("storting van, income") << "200" << "DUPONT MARIE" << "STORTING VAN BE12 3456 7890 1234" << none
                                              << "transfers@0.6";
        QTest::newRow("virement, income") << "80" << "Jan" << "VIREMENT EUROPEEN DE BE12" << none << "salary@0.7";
        QTest::newRow("German transfer wording") << "80" << "Jan" << "Überweisung von Jan" << none << "salary@0.7";
        QTest::newRow("German rent") << "-750" << "Hausverwaltung Kremer" << "SEPA-Lastschrift Miete Januar" << none
                                     << "housing@0.85";
        QTest::newRow("German salary") << "2400" << "Kabelwerk Eupen AG" << "Gehalt Januar" << none
                                       << "salary/netSalary@0.95";
        QTest::newRow("German insurance") << "-40" << "Provinzial" << "Lastschrift Versicherung" << none
                                          << "insurance@0.9";
    }
    void paymentWording() { checkCase(); }

    // A keyword that means something else in the same text decides nothing: inside a fixed
    // phrase or a place name, inside a more specific keyword, or as a brand of two trades.
    void keywordsInTheirContext_data()
    {
        addCaseColumns();
        const QString none;
        // Vue is also a cinema chain. Within the phrase compte à vue it means a current account,
        // with or without the accent, and only the free-standing name two rows down gives
        // entertainment/cinema.
        QTest::newRow("vue of compte à vue") << "-4" << "BELFIUS" << "Frais de gestion compte à vue janvier" << none
                                             << "bank_fees/accountFees@0.95";
        QTest::newRow("vue without accent") << "-4" << none << "FRAIS DE GESTION COMPTE A VUE" << none
                                            << "bank_fees/accountFees@0.95";
        QTest::newRow("vue as a cinema") << "-12" << "VUE" << "Tickets" << none << "entertainment/cinema@0.95";
        // A place name must not trigger the utilities keyword water. The shop itself is unknown,
        // so the fallback is the right answer, while the Watermael row still finds its pizzeria.
        QTest::newRow("water of Waterloo") << "-45" << none << "Betaling Bancontact LIBRAIRIE CLAES 1410 Waterloo"
                                           << none << "other@0.3";
        QTest::newRow("water of Watermael") << "-30" << "PIZZERIA NAPOLI" << "Watermael-Boitsfort" << none
                                            << "restaurants/sitDown@0.95";
        QTest::newRow("water as a word") << "-60" << "Intercommunale" << "Water voorschot maart" << none
                                         << "utilities@0.95";
        QTest::newRow("marche of Marche-en-Famenne") << "-18" << none << "Paiement Bancontact GARAGE LEROY Marche-en-Famenne"
                                                     << none << "car/carMaintenance@0.95";
        QTest::newRow("vet clinic") << "-65" << none << "PAIEMENT CARTE CLINIQUE VETERINAIRE DU PARC LIEGE" << none
                                    << "pets/vet@0.95";
        QTest::newRow("accented vet clinic") << "-65" << "Clinique vétérinaire Saint-Roch" << "Consultation" << none
                                             << "pets/vet@0.95";
        QTest::newRow("clinic alone") << "-120" << "Clinique Saint-Jean" << "Facture hospitalisation" << none
                                      << "health/hospital@0.95";
        // Sociaal Verzekeringsfonds contains verzekering, the insurance keyword, yet these
        // payments are social contributions. The AG Insurance row guards the other side, so that
        // real insurers are not pulled into taxes.
        QTest::newRow("social insurance fund") << "-780" << "Acerta Sociaal Verzekeringsfonds" << "Overschrijving"
                                               << "Sociale bijdragen Q2" << "taxes@0.9";
        QTest::newRow("caisse d'assurances sociales") << "-690" << none
                                                      << "Virement caisse d'assurances sociales UCM cotisations" << none
                                                      << "taxes@0.9";
        QTest::newRow("an insurer stays an insurer") << "-52" << "AG Insurance" << "Verzekering woning" << none
                                                     << "insurance@0.9";
        // One brand, two trades: card payment wording makes it fuel, while a direct debit for
        // electricity makes it utilities. With neither hint, as in the third row, the name decides
        // nothing. The DATS 24 rows follow the same split.
        QTest::newRow("TotalEnergies station") << "-70" << none << "Betaling Bancontact TOTALENERGIES HERENT 3020 HERENT"
                                               << none << "car/fuel@0.95";
        QTest::newRow("TotalEnergies energy bill") << "-95" << "TotalEnergies Power & Gas Belgium"
                                                   << "Europese domiciliëring voorschot elektriciteit" << none
                                                   << "utilities@0.95";
        QTest::newRow("TotalEnergies alone") << "-80" << "TOTALENERGIES" << "" << none << "other@0.3";
        QTest::newRow("DATS 24 station") << "-55" << "DATS 24 AALST" << "ACHAT BANCONTACT DATS 24 AALST" << none
                                         << "car/fuel@0.95";
        QTest::newRow("DATS 24 energy") << "-88" << "DATS 24" << "Domiciliation facture gaz" << none << "utilities@0.95";
        QTest::newRow("monthly savings") << "-100" << none << "Maandelijks sparen naar spaarrekening" << none
                                         << "savings@0.85";
        QTest::newRow("monthly alone") << "-15" << "Peeters Jan" << "Maandelijks" << none << "subscriptions@0.6";
        QTest::newRow("monthly subscription") << "-15" << "Peeters Jan" << "Maandelijks abonnement" << none
                                              << "subscriptions@0.95";
        QTest::newRow("KFC restaurant") << "-14" << none << "Betaling Bancontact KFC WIJNEGEM 12/03" << none
                                        << "restaurants/fastFood@0.95";
        // KFC also begins the names of Belgian football clubs. The card payment in the row above
        // is a restaurant, but a transfer to the club must not be.
        QTest::newRow("KFC football club") << "-120" << "KFC Heist-op-den-Berg" << "Overschrijving naar" << none
                                           << "other@0.3";
        QTest::newRow("KFC membership") << "-120" << "K.F.C. Eendracht" << "Lidgeld seizoen" << none << "other@0.3";
    }
    void keywordsInTheirContext() { checkCase(); }

    // Names and wording of Belgian bodies and services that decide beside a more general word.
    void belgianNamesAndWording_data()
    {
        addCaseColumns();
        const QString none;
        // Dirk is a first name as well as a supermarket, and Bakker is a surname as well as a
        // bakery. Each pair of meanings is told apart by the rest of the line, so both sides need
        // a row.
        QTest::newRow("Dirk the person") << "-20" << "Dirk Janssens" << "Overschrijving naar" << "Voor het weekend"
                                         << "other@0.3";
        QTest::newRow("Dirk the supermarket") << "-31" << none << "Betaling met debetkaart DIRK ROTTERDAM" << none
                                              << "groceries/supermarket@0.95";
        QTest::newRow("Bakker the person") << "-40" << "Sofie Bakker" << "Terug voor gisteren" << none << "other@0.3";
        // Vervoer and Mobiliteit suggest transport, but FOD marks a federal service and takes
        // precedence. The tax office in the next row is the exception that goes to taxes.
        QTest::newRow("a federal public service beside transport words")
            << "-45" << "FOD Mobiliteit en Vervoer" << "Overschrijving naar" << "Attest" << "government@0.85";
        QTest::newRow("the federal tax office") << "-310" << "SPF Finances" << "Virement vers" << "Précompte"
                                                << "taxes@0.9";
        QTest::newRow("social contributions of the self-employed")
            << "-820" << "Partena Professional" << "Domiciliation"
            << "Cotisations sociales trimestre 3" << "taxes@0.9";
        QTest::newRow("service vouchers") << "-180" << "Pluxee" << "Bestelling dienstencheques 20 stuks" << none
                                          << "housing@0.85";
        QTest::newRow("titres-services") << "-90" << none << "Commande titres-services Sodexo" << none << "housing@0.85";
        // The word rent alone would point at housing; the longer phrase "rent a car" has to win.
        QTest::newRow("rent a car is no rent") << "-210" << none << "Card payment BUDGET RENT A CAR MALAGA" << none
                                               << "travel/carRental@0.95";
        QTest::newRow("a grid operator") << "-75" << "Fluvius" << "Europese domiciliëring" << none << "utilities@0.95";
        QTest::newRow("the waste collector") << "-36" << "IVAGO" << "Diftar ledigingen" << none << "utilities@0.95";
        QTest::newRow("an AZ hospital") << "-55" << "AZ Groeninge" << "Factuur" << none << "health/hospital@0.95";
        QTest::newRow("a care home") << "-1600" << "WZC De Linde" << "Verblijfsfactuur" << none << "health@0.9";
        // Same person, same communication, opposite sign: +200 is a transfer coming back at 0.8,
        // -200 in the next row is a loan repayment at 0.9. The two chains answer the same words
        // differently.
        QTest::newRow("a private loan repaid to you") << "200" << "Wim Claes" << "Overschrijving van"
                                                      << "Terugbetaling lening" << "transfers@0.8";
        QTest::newRow("a loan repaid by you") << "-200" << "Wim Claes" << "Overschrijving naar"
                                              << "Terugbetaling lening" << "loans@0.9";
        QTest::newRow("salary of a civil servant") << "2400" << "Stad Gent" << "Overschrijving van"
                                                   << "Bezoldiging oktober" << "salary/netSalary@0.95";
    }
    void belgianNamesAndWording() { checkCase(); }

    // Several lists match: the most specific keyword decides, not the list that comes first.
    void mostSpecificMatchWins_data()
    {
        addCaseColumns();
        const QString none;
        QTest::newRow("withdrawal at a supermarket's machine") << "-40" << none
            << "Geldopname Bancontact DELHAIZE KESSEL-LO 03/02" << none << "cash/cashWithdrawal@0.95";
        // Retrait by itself has seven letters and carrefour nine. Comparing just those two words
        // by length would therefore give the supermarket, which makes this row a sharper check
        // than the Dutch one above it.
        QTest::newRow("retrait at a supermarket's machine") << "-60" << none
            << "RETRAIT BANCONTACT CARREFOUR EXPRESS JAMBES 14/02" << none << "cash/cashWithdrawal@0.95";
        QTest::newRow("withdrawal at a SPAR") << "-20" << none << "Geldopname geldautomaat SPAR Heist 02/03" << none
                                              << "cash/cashWithdrawal@0.95";
        QTest::newRow("debetrente beside an insurer's bank") << "-12.40" << "AXA Bank" << "Debetrente 4de kwartaal" << none
                                                             << "bank_fees@0.9";
        QTest::newRow("intérêts débiteurs beside an insurer's bank") << "-8.10" << "AXA Banque"
            << "Intérêts débiteurs 3e trimestre" << none << "bank_fees@0.9";
        // The phrase "geweigerde domiciliëring" is 24 characters long against seven for Telenet,
        // so the line is a fee for a refused payment and not a telecom bill.
        QTest::newRow("refused direct debit of a telecom") << "-5" << "Argenta" << "Kosten geweigerde domiciliëring Telenet"
                                                           << none << "bank_fees/rejectedPayment@0.95";
        QTest::newRow("fee of a refused direct debit, French") << "-7.50" << "Belfius"
            << "Frais de rejet de domiciliation Luminus" << none << "bank_fees@0.95";
        QTest::newRow("German fee of a returned direct debit") << "-3" << "Sparkasse" << "Gebühr Rücklastschrift Proximus"
                                                              << none << "bank_fees@0.95";
        QTest::newRow("yearly fee of a credit card") << "-24" << "Belfius" << "Jaarbijdrage kredietkaart Visa Gold" << none
                                                     << "bank_fees/cardFees@0.95";
        QTest::newRow("card fee in the communication") << "-30" << "ING" << "Domiciliëring"
                                                       << "Bijdrage Mastercard 2025" << "bank_fees/cardFees@0.95";
        QTest::newRow("German card fee") << "-30" << "Sparkasse" << "Gebühr Kreditkarte 2025" << none
                                         << "bank_fees/cardFees@0.95";
        QTest::newRow("interest on an account") << "-4.10" << "Crelan" << "Intrest debetstand zichtrekening" << none
                                                << "bank_fees@0.9";
        QTest::newRow("fee beside an account word") << "-3" << "AXA Bank" << "Kosten beheer zichtrekening" << none
                                                    << "bank_fees/accountFees@0.95";
        // Counterpart of the Mastercard row above: Bijdrage on a direct debit means a card fee
        // only when a card is named. A membership fee stays open.
        QTest::newRow("membership fee of a direct debit stays") << "-35" << "Gezinsbond"
            << "Europese domiciliëring Gezinsbond" << "Bijdrage 2025" << "other@0.3";
        // Colruyt alone is a supermarket; levering moves the answer to another subcategory of the
        // same category.
        QTest::newRow("delivery of a supermarket") << "-85" << "Colruyt levering" << "Bestelling 77123" << none
                                                   << "groceries/homeDelivery@0.95";
        // Lidl and Zara both have four letters, so length gives no winner and the list that stands
        // first in the chain decides. Reordering the chain can change answers of this kind.
        QTest::newRow("equal lengths keep the list order") << "-30" << none << "LIDL ZARA" << none
                                                           << "groceries/supermarket@0.95";
        // The rent of a school's laptop or a music school's instrument is no housing; in the
        // communication, which the education lists do not search, it leaves the line open.
        QTest::newRow("a school laptop's rent") << "-15" << "Schoolnet BV" << "Huur laptop leerling maart" << none
                                                << "education@0.9";
        QTest::newRow("an instrument's rent in the communication")
            << "-12" << "Academie De Noot" << "Overschrijving naar BE12 0011 2222 3333" << "Huur instrument 2025"
            << "other@0.3";
        QTest::newRow("location d'ordinateur") << "-20" << "Ecole Sainte-Marie" << "Location ordinateur portable"
                                               << none << "education@0.9";
        QTest::newRow("rent alone stays housing") << "-750" << "Vastgoed Peeters" << "Huur appartement maart" << none
                                                  << "housing@0.85";
    }
    void mostSpecificMatchWins() { checkCase(); }

    // Keywords that are a common part of longer words match whole words only.
    void wholeWordsForCommonParts_data()
    {
        addCaseColumns();
        const QString none;
        // Train is contained in training, just as formation is in information and retrait in
        // retraite. These keywords are longer than ones like bus or eni, so a rule by length alone
        // need not cover them.
        QTest::newRow("train in training") << "-45" << "TRAININGSCENTRUM OOST" << "Betaling" << none << "other@0.3";
        QTest::newRow("train as a word") << "-12" << none << "Ticket train Bruxelles-Namur" << none
                                         << "transport/publicTransit@0.95";
        QTest::newRow("formation in information") << "-15" << "Maison de l'information" << "Inscription" << none
                                                  << "other@0.3";
        QTest::newRow("retrait in retraite") << "-1450" << "Maison de retraite Les Tilleuls" << "Facture mars" << none
                                             << "other@0.3";
        QTest::newRow("cours in courses") << "-23" << none << "Paiement carte COURSES EXPRESS NAMUR" << none << "other@0.3";
        QTest::newRow("cours as a word") << "-90" << "Académie de danse" << "Cours de salsa" << none
                                         << "education/courses@0.95";
        QTest::newRow("bakker in a wholesaler's name") << "-210" << "BAKKERSGROOTHANDEL VAN DAMME" << "Factuur" << none
                                                       << "other@0.3";
        QTest::newRow("bakker as a word") << "-4" << "Bakker Vermeulen" << "Brood" << none << "groceries/bakery@0.95";
        // The supermarket keyword match must not fire inside MATCHPOINT, which leaves PADEL to
        // decide.
        QTest::newRow("match in a name") << "-30" << "MATCHPOINT PADEL" << "Terrein" << none << "sports/club@0.95";
        QTest::newRow("quick in a name") << "-600" << "QUICKSTEP FLOORS" << "Factuur" << none << "other@0.3";
        QTest::newRow("marche in a name") << "-6" << "MARCHETTI GELATERIA" << "Betaling" << none << "other@0.3";
    }
    void wholeWordsForCommonParts() { checkCase(); }

    // Generic words (legal forms, kinds of bodies) never decide alone at 0.8 or more.
    void genericWordsNeverDecideAlone_data()
    {
        addCaseColumns();
        const QString none;
        // A legal form says little about the purpose, so it answers at 0.6. In the rows for the
        // hospital and for Oxfam, a word that does name the purpose replaces it.
        QTest::newRow("vzw alone") << "-60" << "De Speelvogel vzw" << "Factuur 2025-12" << none << "charity@0.6";
        QTest::newRow("asbl alone") << "-60" << "Les Amis du Rail asbl" << "Cotisation 2025" << none << "charity@0.6";
        QTest::newRow("a hospital vzw is a hospital") << "-45" << "Ziekenhuis Oost-Limburg vzw" << "Raadpleging" << none
                                                      << "health/hospital@0.95";
        QTest::newRow("a charity vzw is a charity") << "-20" << "Oxfam vzw" << "Gift" << none << "charity@0.9";
        QTest::newRow("gemeente alone") << "-8" << "Gemeente Zoersel" << "Uittreksel" << none << "government@0.6";
        QTest::newRow("commune alone") << "-8" << "Commune de Waimes" << "Documents" << none << "government@0.6";
        QTest::newRow("gemeentebelasting decides") << "-95" << "Gemeente Zoersel" << "Gemeentebelasting 2025" << none
                                                   << "taxes@0.9";
        // The generic word is still found inside a compound such as Sportoase; being generic
        // lowers the confidence and does not impose whole words.
        QTest::newRow("sport alone") << "-14" << "Sportoase Leuven" << "Beurtenkaart" << none << "sports@0.6";
        // The one generic answer in this table with a subcategory. Steps of the expense chain that
        // name a subcategory are held to 0.95 by chainsUseEveryList, so this 0.6 cannot be the
        // plain answer of such a step.
        QTest::newRow("school alone") << "-40" << "Sint-Lievenscollege vzw" << "Schoolrekening maart" << none
                                      << "children/school@0.6";
        // SCHOOLSTRAAT is an address. The generic school word gives way to BRASSERIE, whatever
        // order the two have in the text.
        QTest::newRow("school street beside a restaurant") << "-28" << none << "BRASSERIE SCHOOLSTRAAT 12 GENT" << none
                                                           << "restaurants/sitDown@0.95";
        QTest::newRow("generic word over the wording") << "-25" << "Gemeente Kapellen" << "Overschrijving naar BE12"
                                                       << none << "government@0.6";
    }
    void genericWordsNeverDecideAlone() { checkCase(); }

    void listFormOverwritesInOrder()
    {
        const TransactionCategorizer categorizer;
        // Starts with a full, user-corrected answer, so that each old value has to be visibly
        // replaced: travel, hotels and 1.0 must become groceries, supermarket and 0.95.
        Transaction first = categorizerTransaction(u"-30", u"DELHAIZE"_qs, u"Betaling"_qs);
        first.setCategory(TransactionCategory::travel);
        first.setSubcategory(TransactionSubcategory::hotels);
        first.setConfidence(1.0f);
        first.setUserCorrected(true);
        Transaction second = categorizerTransaction(u"-30", u"Jan"_qs, u"Etentje"_qs);
        // A category that exists only as raw text. Both the category and its raw value have to be
        // overwritten, which is why the checks on the second result read both.
        second.setCategoryRawValue(u"custom:Hobby"_qs);
        const Transaction third = categorizerTransaction(u"2500", u"Werk NV"_qs, u"Loon"_qs);

        // The three rows give different answers, and the ids compared below prove that the result
        // keeps the order of the input.
        const QList<Transaction> result = categorizer.categorize(QList<Transaction>{first, second, third});
        QCOMPARE(result.size(), 3);
        QCOMPARE(result[0].id(), first.id());
        QCOMPARE(result[1].id(), second.id());
        QCOMPARE(result[2].id(), third.id());

        QCOMPARE(result[0].category(), std::optional(TransactionCategory::groceries));
        QCOMPARE(result[0].categoryRawValue(), std::optional(u"groceries"_qs));
        QCOMPARE(result[0].subcategory(), std::optional(TransactionSubcategory::supermarket));
        QCOMPARE(result[0].confidence(), std::optional(0.95f));
        // The flag survives although the category was replaced. The categorizer does not skip
        // corrected rows, so a caller that wants to keep a correction must leave that row out of
        // the list.
        QVERIFY(result[0].userCorrected());
        QCOMPARE(result[0].description(), first.description());

        QCOMPARE(result[1].category(), std::optional(TransactionCategory::other));
        QCOMPARE(result[1].categoryRawValue(), std::optional(u"other"_qs));
        QVERIFY(!result[1].subcategory());
        QCOMPARE(result[1].confidence(), std::optional(0.3f));

        QCOMPARE(result[2].subcategory(), std::optional(TransactionSubcategory::netSalary));
        // The explicit list type selects the list form of categorize; an empty list gives an empty
        // list back.
        QVERIFY(categorizer.categorize(QList<Transaction>{}).isEmpty());
    }

    // A statement's worth of rows is shared among threads: every row still gets its own
    // answer, in its own place.
    void aLongListAnswersEachRowInItsPlace()
    {
        const TransactionCategorizer categorizer;
        const QList<Transaction> kinds{categorizerTransaction(u"-30", u"DELHAIZE"_qs, u"Betaling"_qs),
                                       categorizerTransaction(u"-30", u"Jan"_qs, u"Etentje"_qs),
                                       categorizerTransaction(u"2500", u"Werk NV"_qs, u"Loon"_qs),
                                       categorizerTransaction(u"-12", u"NMBS"_qs, u"Treinticket"_qs)};
        QList<Transaction> rows;
        // Picks kinds in the order 0, 3, 2, 2, 1, 0 and then repeats; for i = 4 it is (28 + 1) % 4
        // = 1. The pattern is uneven, so answers shifted by one row show up, which they would not
        // in a list of equal rows.
        for (int i = 0; i < 5000; ++i)
            rows.append(kinds[(i * 7 + i / 3) % kinds.size()]);
        // A value copy: the call changes answered only, and rows keeps the untouched input to
        // compare with.
        QList<Transaction> answered = rows;
        categorizer.categorizeInPlace(answered);
        QCOMPARE(answered.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // The single form serves as the reference. Both paths must give the same answer for
            // the same transaction, so a change to one of them that misses the other fails here.
            const TransactionCategorizer::Categorization alone = categorizer.categorize(rows[i]);
            QCOMPARE(answered[i].category(), std::optional(alone.category));
            QCOMPARE(answered[i].subcategory(), alone.subcategory);
            QCOMPARE(answered[i].confidence(), std::optional(alone.confidence));
            QCOMPARE(answered[i].description(), rows[i].description());
        }
    }

    // Present fields are joined by one blank in the order counterparty, description,
    // communication. An absent one is left out with its blank, so "B" gets no blank around it,
    // whereas an empty counterparty still leaves its blank in front.
    void combinedText()
    {
        QCOMPARE(TransactionCategorizer::combinedText(categorizerTransaction(u"1", u"A"_qs, u"B"_qs, u"C"_qs)),
                 u"A B C"_qs);
        QCOMPARE(TransactionCategorizer::combinedText(categorizerTransaction(u"1", QString(), u"B"_qs)), u"B"_qs);
        // A present but empty counterparty still takes its place.
        QCOMPARE(TransactionCategorizer::combinedText(categorizerTransaction(u"1", u""_qs, u"B"_qs, u"C"_qs)),
                 u" B C"_qs);
    }

    // Exercises the matching rule directly, without chains or amounts: text in any case against
    // lower-case keywords, for one text or for a list in which one matching text is enough.
    void matchesOperations()
    {
        const TransactionCategorizer c;
        QVERIFY(c.matches(u"BETALING COLRUYT HALLE", c.supermarketPatterns()));
        QVERIFY(!c.matches(u"Betaling", c.supermarketPatterns()));
        // The same trailing blank rule as in the edge cases, now on a bare string: "pizza " is not
        // found at the end of a text.
        QVERIFY(!c.matches(u"ends with pizza", c.sitDownPatterns()));
        QVERIFY(c.matches(u"pizza to go", c.sitDownPatterns()));
        QVERIFY(c.matches(QList<QString>{u"nothing"_qs, u"Kinepolis"_qs}, c.cinemaPatterns()));
        // With no texts, or with no keywords as in the next line, nothing can match and the answer
        // is false.
        QVERIFY(!c.matches(QList<QString>{}, c.cinemaPatterns()));
        QVERIFY(!c.matches(u"x", QStringList{}));
        // Short keywords are whole words, also when handed over by the caller.
        QVERIFY(!c.matches(u"business", QStringList{u"bus"_qs}));
        QVERIFY(c.matches(u"de bus", QStringList{u"bus"_qs}));
        QVERIFY(c.matches(u"Albert AH Leuven", QStringList{u"ah "_qs}));
        // As a substring, "ah " does occur in "blah blah", right after the first bl. Only the
        // check at the start of the word rejects it.
        QVERIFY(!c.matches(u"blah blah", QStringList{u"ah "_qs}));
        // The keyword ends in a sign instead of a letter, so the check at the end of a word has to
        // cope with a plus followed by a blank.
        QVERIFY(c.matches(u"OCTA+ energie", QStringList{u"octa+"_qs}));
    }

    // The one-pass index of the categoriser finds exactly what the matching rule finds.
    void indexAgreesWithMatchingRule()
    {
        // Chosen for the borders of words: a short keyword at the very end with and without its
        // blank, one inside a longer word, keywords with signs or digits such as h&m and 11.11.11,
        // accents, and texts that are empty or a single blank. Add a text here when a new kind of
        // keyword is introduced.
        const QStringList texts = {
            u"Paiement lundi 12 mars"_qs, u"AH TO GO"_qs, u"blah "_qs, u"ah"_qs, u"OCTA+ Energie"_qs,
            u"www.bol.com bol "_qs, u"Tandarts"_qs, u"Spar sparen eurospar"_qs, u"11.11.11 vzw"_qs,
            u"shop & go"_qs, u"crédit hypothécaire"_qs, u"Épargne vers vue"_qs, u"e5 mode q8"_qs,
            u"h&m c&a p&v"_qs, u"Kinepolis kine"_qs, u""_qs, u" "_qs, u"uitvaartverzekering"_qs,
        };
        const QString disagreement = indexDisagreement(texts);
        // A null string means agreement. Otherwise the text describes the difference and becomes
        // the failure message.
        QVERIFY2(disagreement.isNull(), qPrintable(disagreement));
    }

    // Guards the transcription of the fixed lists; the German keywords follow each list's own.
    void keywordListCounts()
    {
        const TransactionCategorizer c;
        QCOMPARE(keywordListCount, 101);
        int own = 0;
        int all = 0;
        QStringList trailingBlank;
        QStringList accented;
        QStringList repeated;
        QSet<QString> names;
        for (int i = 0; i < keywordListCount; ++i) {
            const QStringList &keywords = c.patterns(KeywordList(i));
            // The list served by the categorizer and the table behind it must have the same
            // length; the loop below relies on this when it uses ownCount as a border within
            // keywords.
            QCOMPARE(keywords.size(), keywordListTables[i].count);
            QVERIFY(keywordListTables[i].ownCount <= keywordListTables[i].count);
            names.insert(QString::fromUtf16(keywordListTables[i].name));
            own += keywordListTables[i].ownCount;
            all += int(keywords.size());
            QSet<QString> seen;
            for (qsizetype j = 0; j < keywords.size(); ++j) {
                const QString &k = keywords[j];
                // Keywords have to be stored in lower case and may not be empty. A keyword with a
                // capital would break the convention that the matching of capitals in bank texts
                // builds on.
                QCOMPARE(k, k.toLower());
                QVERIFY(!k.isEmpty());
                // Looks at the whole list, added keywords included, so an added keyword that
                // repeats one of the list's own is reported too. Each further occurrence adds one
                // entry, prefixed with the list name.
                if (seen.contains(k))
                    repeated.append(QString::fromUtf16(keywordListTables[i].name) + u':' + k);
                seen.insert(k);
                // From ownCount on come the added keywords. They have passed the checks above but
                // stay out of the two listings below, which describe the own keywords only.
                if (j >= keywordListTables[i].ownCount)
                    continue;
                if (k.endsWith(u' '))
                    trailingBlank.append(k);
                if (std::any_of(k.cbegin(), k.cend(), [](QChar ch) { return ch.unicode() >= 128; }))
                    accented.append(k);
            }
        }
        // As many distinct names as lists, so no two lists carry the same name.
        QCOMPARE(names.size(), 101);
        QCOMPARE(own, 783);
        // Own keywords plus the three added groups must account for every entry. A keyword put in
        // a list without adjusting its group's count makes the sum differ.
        QCOMPARE(all, 783 + germanKeywordCount + specificKeywordCount + belgianKeywordCount);
        QVERIFY(germanKeywordCount >= 50);
        QCOMPARE(specificKeywordCount, 22);
        // The blank belongs to the keyword and is easily lost in editing, so each such keyword is
        // named. The comparison includes the order, which follows the order of the lists and the
        // place within each, so moving a list changes this expectation.
        QCOMPARE(trailingBlank, (QStringList{u"ah "_qs, u"plus "_qs, u"coop "_qs, u"pizza "_qs, u"il "_qs, u"bar "_qs,
                                             u"pub "_qs, u"cm "_qs, u"lm "_qs, u"oz "_qs, u"di "_qs, u"bol "_qs,
                                             u"action "_qs, u"shop "_qs, u"store "_qs, u"don "_qs}));
        QCOMPARE(accented, (QStringList{u"geweigerde domiciliëring"_qs, u"domiciliation refusée"_qs,
                                        u"intérêts débiteurs"_qs, u"du compte épargne"_qs, u"retrait épargne"_qs,
                                        u"épargne vers vue"_qs, u"retrait d'espèces"_qs, u"crédit hypothécaire"_qs}));
        // The single repetition that is accepted: foodbag stands twice in its list, so the second
        // occurrence is reported once. The count of 2 checked further down is the same fact seen
        // from the list.
        QCOMPARE(repeated, QStringList{u"groceryDeliveryPatterns:foodbag"_qs});

        const auto ownOf = [](KeywordList list) { return keywordListTables[int(list)].ownCount; };
        QCOMPARE(c.supermarketPatterns().size(), 48);
        QCOMPARE(c.supermarketPatterns().first(), u"colruyt"_qs);
        // Index ownCount - 1 is the last own keyword. Taking last() instead could return an added
        // one, since those follow.
        QCOMPARE(c.mortgagePatterns().at(ownOf(KeywordList::mortgagePatterns) - 1), u"pret hypothecaire"_qs);
        QCOMPARE(ownOf(KeywordList::utilityPatterns), 45);
        QCOMPARE(ownOf(KeywordList::investmentBrokerPatterns), 44);
        QCOMPARE(ownOf(KeywordList::mutualiteitPatterns), 43);
        QCOMPARE(c.groceryDeliveryPatterns().count(u"foodbag"_qs), 2);

        // A set drops repetitions, so 94 is the number of distinct texts and not the length of the
        // table.
        QSet<QString> us;
        for (const char16_t *k : usCompanyKeywordTexts)
            us.insert(QString::fromUtf16(k));
        QCOMPARE(us.size(), 94);
    }

    void chainsUseEveryList()
    {
        QCOMPARE(incomeChainLength, 15);
        QCOMPARE(expenseChainLength, 95);
        QSet<int> income, expense;
        int literals = 0;
        // An income step either points to a keyword list or has none and counts as a literal. With
        // 15 steps and 6 literals, 9 steps use a list.
        for (const IncomeChainStep &step : incomeChain) {
            if (step.list)
                income.insert(int(*step.list));
            else
                ++literals;
        }
        for (const ExpenseChainStep &step : expenseChain)
            expense.insert(int(step.list));
        QCOMPARE(literals, 6);
        QCOMPARE(expense.size(), 95);  // no list twice
        // The sizes fit together: 95 lists from expenses plus 9 from income, less the 3 shared
        // ones, make 101. So every list is used by a chain, and a new list that is not added to
        // one fails here.
        QCOMPARE((income | expense).size(), 101);
        // Only these three lists serve both directions. A change to one of them affects incoming
        // and outgoing lines alike.
        QCOMPARE(income & expense, (QSet<int>{int(KeywordList::investmentBrokerPatterns),
                                              int(KeywordList::savingsPatterns),
                                              int(KeywordList::transferPatterns)}));
        QCOMPARE(incomeFallback.category, TransactionCategory::salary);
        QCOMPARE(incomeFallback.confidence, 0.7f);
        QCOMPARE(expenseFallback.category, TransactionCategory::other);
        QCOMPARE(expenseFallback.confidence, 0.3f);
        // Every list that names a subcategory is at 0.95, within its category.
        for (const ExpenseChainStep &step : expenseChain) {
            // The rule runs one way: a step with a subcategory must have 0.95, but a step without
            // one may have it too. The parent check catches a subcategory paired with a category
            // it does not belong to.
            if (step.answer.subcategory) {
                QCOMPARE(step.answer.confidence, 0.95f);
                QCOMPARE(parentCategory(*step.answer.subcategory), step.answer.category);
            }
        }
    }
};

// Generates main with a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file; it has to come after
// the class, and without it the program would not link.
QTEST_GUILESS_MAIN(TestTransactionCategorizer)
#include "tst_TransactionCategorizer.moc"
