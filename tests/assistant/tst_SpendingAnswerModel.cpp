/*
 * Checks the model that answers spending questions by rules, against one small ledger and in four
 * languages. A question is first read into an intent, a category and a month; the answer then
 * comes by two routes, from the fact sheet's text lines helped by the section's tools, or from the
 * tool session alone. The tables run each question through both routes and compare the figures,
 * while further tests cover the sheet's parsing, the rounding, the order of tool calls and the
 * model's registration. Clock and default locale are process-wide: init() fixes the clock, each
 * test that reads or writes localized text sets its language, and cleanup() puts both back.
 */
#include "assistant/FactSheetReading.h"
#include "assistant/QuestionIntent.h"
#include "assistant/SpendingAnswerModel.h"
#include "assistant/SpendingChatService.h"
#include "assistant/SpendingFactSheet.h"
#include "assistant/SpendingQueryService.h"
#include "core/Clock.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"
#include "platform/LanguageModel.h"
#include "platform/UnavailableLanguageModel.h"

#include "AnalysisTesting.h"

#include <QRegularExpression>
#include <QtTest>

using namespace analysistesting;
using C = TransactionCategory;

namespace {

// March 2025 in view, with February, January and a December before it; a landlord and
// a streaming service that come back every month.
QList<Transaction> smallLedger()
{
    // The tables below rest on these sums of spending: March 1.480,89, February 1.222,99, January
    // 1.052,99, December 372,99 and July 375,00. Changing or adding a payment shifts them, and may
    // also change the month's largest payments, its top merchants or the recurring ones.
    QList<Transaction> list{
        make(at(2025, 3, 1), "2500", QStringLiteral("ACME"), C::salary),
        make(at(2025, 3, 3), "-120.50", QStringLiteral("DELHAIZE"), C::groceries),
        make(at(2025, 3, 10), "-80", QStringLiteral("COLRUYT"), C::groceries),
        make(at(2025, 3, 5), "-950", QStringLiteral("LANDLORD"), C::housing),
        make(at(2025, 3, 12), "-65.40", QStringLiteral("PIZZERIA NAPOLI"), C::restaurants),
        make(at(2025, 3, 15), "-42", QStringLiteral("NMBS"), C::transport),
        make(at(2025, 3, 8), "-12.99", QStringLiteral("NETFLIX"), C::subscriptions),
        make(at(2025, 3, 18), "-210", QStringLiteral("ZARA"), C::shopping),
        make(at(2025, 2, 1), "2500", QStringLiteral("ACME"), C::salary),
        make(at(2025, 2, 3), "-150", QStringLiteral("DELHAIZE"), C::groceries),
        make(at(2025, 2, 5), "-950", QStringLiteral("LANDLORD"), C::housing),
        make(at(2025, 2, 14), "-110", QStringLiteral("RESTO"), C::restaurants),
        make(at(2025, 2, 8), "-12.99", QStringLiteral("NETFLIX"), C::subscriptions),
        make(at(2025, 1, 2), "2500", QStringLiteral("ACME"), C::salary),
        make(at(2025, 1, 5), "-950", QStringLiteral("LANDLORD"), C::housing),
        make(at(2025, 1, 9), "-90", QStringLiteral("DELHAIZE"), C::groceries),
        make(at(2025, 1, 8), "-12.99", QStringLiteral("NETFLIX"), C::subscriptions),
        make(at(2024, 12, 8), "-12.99", QStringLiteral("NETFLIX"), C::subscriptions),
        // December has more categories than the sheet lists for an earlier month; July
        // lies before the sheet's months.
        make(at(2024, 12, 2), "-60", QStringLiteral("COLRUYT"), C::groceries),
        make(at(2024, 12, 6), "-45", QStringLiteral("RESTO"), C::restaurants),
        make(at(2024, 12, 10), "-120", QStringLiteral("ZARA"), C::shopping),
        make(at(2024, 12, 12), "-30", QStringLiteral("NMBS"), C::transport),
        make(at(2024, 12, 20), "-80", QStringLiteral("FNAC"), C::gifts),
        make(at(2024, 12, 22), "-25", QStringLiteral("APOTHEEK"), C::health),
        make(at(2024, 7, 4), "-75", QStringLiteral("DE LIJN"), C::transport),
        make(at(2024, 7, 12), "-300", QStringLiteral("HOTEL IBIS"), C::travel),
    };
    return list;
}

// The month that offsets count back from: 0 is March 2025, 1 February, 3 December 2024. The sheet
// and the section's tools get this date, the tool session gets 20 March; both fall in the same
// month, so one expected offset serves both.
const QDateTime inView = at(2025, 3, 1, 0);

QLocale localeOf(const QString &language)
{
    // English runs with the United States and the other languages with Belgium. The expected
    // amounts are nevertheless written alike in all four, with a comma before the cents, so the
    // tables need one figure per question and not one per language.
    return language == u"en" ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(language + QStringLiteral("_BE"));
}

QStringList sheetLines()
{
    // Rebuilt on each call because the sheet's text follows the default locale: set the locale
    // first, or the lines come out in another language than the question. The 6 is the number of
    // earlier months, here February 2025 back to September 2024.
    return SpendingFactSheet::build(smallLedger(), inView, std::nullopt, {}, {}, 6, SpendingFactSheet::Depth::full).lines;
}

bool hasMoney(const QString &text)
{
    // Looks for the euro sign and not for digits, since an answer without figures may still name a
    // month with its year.
    return text.contains(u'\u20ac');
}

} // namespace

class TestSpendingAnswerModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    // Qt Test pairs a test with its table by name, so renaming one slot without its _data partner
    // leaves the test without rows. The tests run in the order in which they are declared here.
    void questions_data();
    void questions();
    void answersByParts_data();
    void answersByParts();
    void sheetAndAnswerSayOnePercentage_data();
    void sheetAndAnswerSayOnePercentage();
    void declinesNameWhatItAnswers();
    void factSheetReadsBack_data();
    void factSheetReadsBack();
    void monthsOutsideTheSheetHaveNoFigure();
    void toolSessionCallsTheMatchedTool();
    void offersNoRecordsSoImportsTakeTheirRules();
    void registeredModelIsTheSystems();
};

void TestSpendingAnswerModel::init()
{
    // The same day that the tests pass to the tool session. Code that asks the clock and code that
    // is handed a date must agree on today, or the months after it would differ between the two
    // routes. The _data functions run before init(), so their rows must not depend on this clock.
    Clock::setFixed(at(2025, 3, 20));
}

void TestSpendingAnswerModel::cleanup()
{
    // Runs after every test and data row, also when one fails, so a fixed date or a language
    // cannot leak into the next.
    Clock::reset();
    QLocale::setDefault(QLocale::c());
}

// Each question with what it must be read as and the figure each session's answer holds:
// the Ask-AI section's (its fact sheet and the tools for what the sheet lacks) and the
// tool session's. "" for a decline (no digit at all), "-" where the tools give no figure
// for it (their own sentence, no amount), "~" for a month with no figures (no amount).
void TestSpendingAnswerModel::questions_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("intent");
    // The category's raw value, as in "groceries", or empty when the question is read without one.
    // The declined questions expect it empty even where they name a category, such as a holiday or
    // a grocery budget.
    QTest::addColumn<QString>("category");
    // Months back from March 2025; 0 also stands for a question that names no month, and for all
    // declined ones.
    QTest::addColumn<int>("monthOffset");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("toolFigure");

    // The questions hold accented letters and must go through fromUtf8: fromLatin1 would split
    // each of them into two characters, and words such as "dépensé" would no longer match.
    const auto row = [](const char *name, const char *language, const char *question, const char *intent,
                        const char *category, int offset, const char *figure, const char *toolFigure) {
        QTest::newRow(name) << QString::fromLatin1(language) << QString::fromUtf8(question) << QString::fromLatin1(intent)
                            << QString::fromLatin1(category) << offset << QString::fromUtf8(figure)
                            << QString::fromUtf8(toolFigure);
    };
    // English
    row("en top category", "en", "What did I spend the most on this month?", "breakdown", "", 0, "950,00", "950,00");
    // The figure is March's own total; February's may stand beside it, because the check asks only
    // whether the answer contains the text.
    row("en comparison", "en", "How does this month compare with last month?", "monthComparison", "", 0, "1.480,89", "1.480,89");
    row("en biggest", "en", "What was my biggest expense this month?", "biggestExpense", "", 0, "950,00", "950,00");
    row("en restaurants named month", "en", "How much did I spend on restaurants in February?", "categorySpending",
        "restaurants", 1, "110,00", "110,00");
    row("en food last month", "en", "How much did I spend on food last month?", "categorySpending", "groceries", 1,
        "150,00", "150,00");
    // 210,00 is the second largest merchant, behind the landlord's 950,00, so an answer that stops
    // at the first one fails.
    row("en top 3 merchants", "en", "Who are my top 3 merchants?", "topMerchants", "", 0, "210,00", "210,00");
    // The amount saved, not the rate: 2.500,00 of income less 1.480,89 spent leaves 1.019,11. The
    // tool session has no income figure, hence the "-" in the income rows.
    row("en savings rate", "en", "What is my savings rate this month?", "incomeAndSavings", "", 0, "1.019,11", "-");
    row("en bills", "en", "Which bills are coming up?", "upcomingBills", "", 0, "12,99", "-");
    row("en breakdown january", "en", "Show me the breakdown by category for January", "breakdown", "", 2, "1.052,99",
        "1.052,99");
    row("en march with year", "en", "How much did I spend in March 2025?", "breakdown", "", 0, "1.480,89", "1.480,89");
    row("en salary", "en", "How much salary did I get last month?", "incomeAndSavings", "", 1, "2.500,00", "-");
    // A month without a year is the latest one not after the month in view. May 2025 is still
    // ahead, so this is May 2024, ten months back and before the ledger's first row.
    row("en groceries may", "en", "How much did I spend on groceries in May?", "categorySpending", "groceries", 10, "~", "~");
    // A month's name alone must not turn this into a spending question: the opening word is a verb
    // here.
    row("en may is a verb", "en", "May I ask what the weather will be?", "none", "", 0, "", "");
    row("en hint", "en", "Where did most of my money go this month?", "breakdown", "", 0, "950,00", "950,00");
    row("en poem", "en", "Write me a poem about spring", "none", "", 0, "", "");
    // A category named, but no figure of it says whether something can be afforded.
    row("en afford", "en", "Can I afford a holiday?", "none", "", 0, "", "");
    row("nl afford", "nl", "Kan ik me een vakantie veroorloven?", "none", "", 0, "", "");
    row("fr afford", "fr", "Puis-je me permettre des vacances ?", "none", "", 0, "", "");
    row("de afford", "de", "Ob ich mir einen Urlaub leisten kann?", "none", "", 0, "", "");
    // Dutch
    row("nl top category", "nl", "Waaraan gaf ik deze maand het meest uit?", "breakdown", "", 0, "950,00", "950,00");
    row("nl comparison", "nl", "Hoe verhoudt deze maand zich tot vorige maand?", "monthComparison", "", 0, "1.480,89",
        "1.480,89");
    row("nl biggest", "nl", "Wat was mijn grootste uitgave deze maand?", "biggestExpense", "", 0, "950,00", "950,00");
    row("nl groceries februari", "nl", "Hoeveel gaf ik uit aan boodschappen in februari?", "categorySpending", "groceries",
        1, "150,00", "150,00");
    row("nl restaurants last month", "nl", "Hoeveel heb ik vorige maand aan restaurants uitgegeven?", "categorySpending",
        "restaurants", 1, "110,00", "110,00");
    // March has a single restaurant payment, of 65,40, so this row also shows that the month was
    // not mistaken for February with its 110,00.
    row("nl horeca maart", "nl", "Wat kostte de horeca in maart?", "categorySpending", "restaurants", 0, "65,40", "65,40");
    row("nl savings rate", "nl", "Wat is mijn spaarquote deze maand?", "incomeAndSavings", "", 0, "1.019,11", "-");
    row("nl bills", "nl", "Welke vaste kosten komen eraan?", "upcomingBills", "", 0, "12,99", "-");
    row("nl merchants", "nl", "Bij welke handelaars gaf ik het meest uit?", "topMerchants", "", 0, "950,00", "950,00");
    row("nl january with year", "nl", "Wat gaf ik uit in januari 2025?", "breakdown", "", 2, "1.052,99", "1.052,99");
    row("nl hint", "nl", "Waar ging het meeste van mijn geld naartoe deze maand?", "breakdown", "", 0, "950,00", "950,00");
    row("nl weather", "nl", "Hoe wordt het weer morgen?", "none", "", 0, "", "");
    row("nl joke", "nl", "Vertel eens een mop", "none", "", 0, "", "");
    // French
    row("fr top category", "fr", "Pour quoi ai-je le plus dépensé ce mois-ci ?", "breakdown", "", 0, "950,00", "950,00");
    row("fr comparison", "fr", "Comment ce mois-ci se compare-t-il au mois dernier ?", "monthComparison", "", 0,
        "1.480,89", "1.480,89");
    row("fr biggest", "fr", "Quelle a été ma plus grosse dépense ce mois-ci ?", "biggestExpense", "", 0, "950,00", "950,00");
    row("fr groceries fevrier", "fr", "Combien ai-je dépensé en courses en février ?", "categorySpending", "groceries", 1,
        "150,00", "150,00");
    row("fr restaurant last month", "fr", "Combien ai-je dépensé au restaurant le mois dernier ?", "categorySpending",
        "restaurants", 1, "110,00", "110,00");
    row("fr savings rate", "fr", "Quel est mon taux d'épargne ce mois-ci ?", "incomeAndSavings", "", 0, "1.019,11", "-");
    row("fr bills", "fr", "Quels sont mes prélèvements récurrents ?", "upcomingBills", "", 0, "12,99", "-");
    row("fr merchants", "fr", "Chez quels commerçants ai-je le plus dépensé ce mois-ci ?", "topMerchants", "", 0, "950,00",
        "950,00");
    // The French "car" means "because" here. Read as a vehicle it would narrow the answer to
    // transport, 42,00 in March, instead of the month's whole 1.480,89.
    row("fr car is no category", "fr", "Combien ai-je dépensé en mars, car je veux savoir ?", "breakdown", "", 0,
        "1.480,89", "1.480,89");
    // The offset belongs to the month that is named, January, and the month before it is worked
    // out from there. The expected figure is January's total, so an answer about March against
    // February fails.
    row("fr comparison january", "fr", "Comparer janvier avec le mois précédent", "monthComparison", "", 2, "1.052,99",
        "1.052,99");
    row("fr hint", "fr", "Où est passé l'essentiel de mon argent ce mois-ci ?", "breakdown", "", 0, "950,00", "950,00");
    row("fr weather", "fr", "Quel temps fera-t-il demain ?", "none", "", 0, "", "");
    row("fr joke", "fr", "Raconte-moi une blague", "none", "", 0, "", "");
    // German
    row("de top category", "de", "Wofür habe ich diesen Monat am meisten ausgegeben?", "breakdown", "", 0, "950,00",
        "950,00");
    row("de comparison", "de", "Wie schneidet dieser Monat im Vergleich zum Vormonat ab?", "monthComparison", "", 0,
        "1.480,89", "1.480,89");
    row("de biggest", "de", "Was war diesen Monat meine größte Ausgabe?", "biggestExpense", "", 0, "950,00", "950,00");
    row("de groceries februar", "de", "Wie viel habe ich im Februar für Lebensmittel ausgegeben?", "categorySpending",
        "groceries", 1, "150,00", "150,00");
    row("de restaurants last month", "de", "Wie viel habe ich letzten Monat in Restaurants ausgegeben?",
        "categorySpending", "restaurants", 1, "110,00", "110,00");
    row("de savings rate", "de", "Wie hoch ist meine Sparquote diesen Monat?", "incomeAndSavings", "", 0, "1.019,11", "-");
    row("de bills", "de", "Welche Rechnungen stehen demnächst an?", "upcomingBills", "", 0, "12,99", "-");
    row("de merchants", "de", "Bei welchen Händlern habe ich im März am meisten ausgegeben?", "topMerchants", "", 0,
        "950,00", "950,00");
    // A named category wins over the wording of a comparison: the answer must hold March's
    // groceries, 120,50 + 80,00 = 200,50, and not the month's total.
    row("de groceries against last month", "de", "Wie viel Lebensmittel im Vergleich zum Vormonat?", "categorySpending",
        "groceries", 0, "200,50", "200,50");
    row("de hint", "de", "Wofür habe ich diesen Monat das meiste Geld ausgegeben?", "breakdown", "", 0, "950,00", "950,00");
    row("de weather", "de", "Wie wird das Wetter morgen?", "none", "", 0, "", "");
    row("de joke", "de", "Erzähl mir einen Witz", "none", "", 0, "", "");

    // A balance: no spending figure answers it, whatever category it names.
    row("en balance", "en", "Tell me the balance of my savings account", "none", "", 0, "", "");
    row("nl balance", "nl", "Wat is het saldo van mijn spaarrekening?", "none", "", 0, "", "");
    row("fr balance", "fr", "Quel est le solde de mon compte épargne ?", "none", "", 0, "", "");
    row("de balance", "de", "Wie hoch ist mein Kontostand bei der Bank?", "none", "", 0, "", "");
    // An action asked of the assistant.
    row("en action", "en", "Could you book me a hotel in Ghent?", "none", "", 0, "", "");
    row("nl action", "nl", "Kun je een treinticket voor mij boeken?", "none", "", 0, "", "");
    row("fr action", "fr", "Peux-tu acheter des courses pour ce soir ?", "none", "", 0, "", "");
    row("de action", "de", "Kannst du mir ein Zugticket kaufen?", "none", "", 0, "", "");
    // A price.
    row("en price", "en", "What is the price of a bus ticket to Brussels?", "none", "", 0, "", "");
    row("nl price", "nl", "Wat kost een tankbeurt tegenwoordig?", "none", "", 0, "", "");
    row("fr price", "fr", "Quel est le prix d'un billet de train pour Paris ?", "none", "", 0, "", "");
    row("de price", "de", "Was kostet eine Fahrkarte mit der Bahn?", "none", "", 0, "", "");
    // Merchants by another word than the usual one.
    row("en retailers", "en", "Which retailers took most of my money this month?", "topMerchants", "", 0, "950,00", "950,00");
    row("nl webshops", "nl", "In welke webshops heb ik deze maand het meest uitgegeven?", "topMerchants", "", 0, "950,00",
        "950,00");
    row("fr boutiques", "fr", "Dans quelles boutiques ai-je dépensé le plus ce mois-ci ?", "topMerchants", "", 0, "950,00",
        "950,00");
    row("de shops plural", "de", "In welchen Geschäften habe ich diesen Monat am meisten bezahlt?", "topMerchants", "", 0,
        "950,00", "950,00");
    // Money that came in, without the word income.
    row("en came in", "en", "What came in on my account last month?", "incomeAndSavings", "", 1, "2.500,00", "-");
    row("nl binnengekomen", "nl", "Hoeveel geld is er in februari binnengekomen?", "incomeAndSavings", "", 1, "2.500,00", "-");
    row("fr rentre", "fr", "Combien d'argent est rentré en février ?", "incomeAndSavings", "", 1, "2.500,00", "-");
    row("de eingegangen", "de", "Wie viel Geld ist im Februar eingegangen?", "incomeAndSavings", "", 1, "2.500,00", "-");
    // A month's breakdown asked with a verb.
    row("en split", "en", "How was my spending split in February?", "breakdown", "", 1, "950,00", "950,00");
    row("nl verdeeld", "nl", "Hoe zijn mijn uitgaven in februari verdeeld?", "breakdown", "", 1, "950,00", "950,00");
    row("fr repartir", "fr", "Comment mes dépenses se répartissent-elles en janvier ?", "breakdown", "", 2, "1.052,99",
        "1.052,99");
    row("de verteilen", "de", "Wie verteilen sich meine Ausgaben im Januar?", "breakdown", "", 2, "1.052,99", "1.052,99");
    // Recurring payments by the word regular.
    row("en regularly", "en", "Which payments leave my account regularly?", "upcomingBills", "", 0, "12,99", "-");
    row("nl regelmatig", "nl", "Welke afschrijvingen gebeuren regelmatig?", "upcomingBills", "", 0, "12,99", "-");
    row("fr reviennent", "fr", "Quels paiements reviennent chaque mois ?", "upcomingBills", "", 0, "12,99", "-");
    row("de regelmaessig", "de", "Welche Zahlungen gehen regelmäßig ab?", "upcomingBills", "", 0, "12,99", "-");
    // An earlier month's biggest payment, its merchants, a category the sheet leaves out:
    // the ledger's own figures through the tools.
    row("en earlier biggest", "en", "What was the largest payment in December?", "biggestExpense", "", 3, "120,00", "120,00");
    row("nl earlier biggest", "nl", "Wat was de grootste betaling in december?", "biggestExpense", "", 3, "120,00", "120,00");
    row("fr earlier biggest", "fr", "Quel a été le plus gros paiement en décembre ?", "biggestExpense", "", 3, "120,00",
        "120,00");
    row("de earlier biggest", "de", "Was war die größte Zahlung im Dezember?", "biggestExpense", "", 3, "120,00", "120,00");
    // January's merchants are the landlord, the 90,00 of groceries and the streaming service.
    // Expecting the second one shows that the list goes on after the first.
    row("en earlier merchants", "en", "Which merchants did I pay in January?", "topMerchants", "", 2, "90,00", "90,00");
    row("nl earlier merchants", "nl", "Bij welke handelaars betaalde ik in januari?", "topMerchants", "", 2, "90,00", "90,00");
    row("fr earlier merchants", "fr", "Chez quels commerçants ai-je payé en janvier ?", "topMerchants", "", 2, "90,00", "90,00");
    row("de earlier merchants", "de", "Bei welchen Händlern habe ich im Januar bezahlt?", "topMerchants", "", 2, "90,00",
        "90,00");
    // Health, with 25,00, is only sixth of December's seven categories and falls off the sheet's
    // short list for an earlier month. The answer must fetch it rather than report that nothing
    // was spent.
    row("en earlier category", "en", "How much did I spend at the pharmacy in December?", "categorySpending", "health", 3,
        "25,00", "25,00");
    row("nl earlier category", "nl", "Hoeveel heb ik in december bij de apotheek uitgegeven?", "categorySpending", "health",
        3, "25,00", "25,00");
    row("fr earlier category", "fr", "Combien ai-je dépensé en pharmacie en décembre ?", "categorySpending", "health", 3,
        "25,00", "25,00");
    row("de earlier category", "de", "Wie viel habe ich im Dezember in der Apotheke ausgegeben?", "categorySpending",
        "health", 3, "25,00", "25,00");
    // A month before the sheet's months.
    row("en before the sheet", "en", "Where did my money go in July 2024?", "breakdown", "", 8, "375,00", "375,00");
    row("nl before the sheet", "nl", "Waar ging mijn geld naartoe in juli 2024?", "breakdown", "", 8, "375,00", "375,00");
    row("fr before the sheet", "fr", "Où est passé mon argent en juillet 2024 ?", "breakdown", "", 8, "375,00", "375,00");
    row("de before the sheet", "de", "Wohin ging mein Geld im Juli 2024?", "breakdown", "", 8, "375,00", "375,00");
    // Spans other than a month: a day, a week, a year.
    row("en per day", "en", "What do I spend per day on average?", "none", "", 0, "", "");
    row("nl per day", "nl", "Hoeveel geef ik gemiddeld per dag uit?", "none", "", 0, "", "");
    row("fr per day", "fr", "Combien est-ce que je dépense par jour ?", "none", "", 0, "", "");
    row("de per day", "de", "Wie viel gebe ich pro Tag aus?", "none", "", 0, "", "");
    // Naming a category does not rescue the question: a month's restaurant total would be a wrong
    // answer for a week, so it is declined and the category is read as empty.
    row("en week", "en", "What did I spend on restaurants this week?", "none", "", 0, "", "");
    row("nl today", "nl", "Hoeveel heb ik vandaag uitgegeven?", "none", "", 0, "", "");
    row("fr week", "fr", "Combien ai-je dépensé cette semaine ?", "none", "", 0, "", "");
    row("de yesterday", "de", "Was habe ich gestern ausgegeben?", "none", "", 0, "", "");
    row("en a year alone", "en", "How much did I spend on groceries in 2024?", "none", "", 0, "", "");
    row("nl this year", "nl", "Wat heb ik dit jaar aan boodschappen uitgegeven?", "none", "", 0, "", "");
    row("fr a year alone", "fr", "Combien ai-je dépensé en 2024 ?", "none", "", 0, "", "");
    row("de this year", "de", "Wie viel habe ich dieses Jahr für Miete bezahlt?", "none", "", 0, "", "");
    // Budgets, goals and forecasts are not among these figures.
    row("en budget", "en", "Am I still within my grocery budget?", "none", "", 0, "", "");
    row("nl goal", "nl", "Hoe ver sta ik met mijn spaardoel?", "none", "", 0, "", "");
    row("fr budget", "fr", "Ai-je dépassé mon budget restaurant ?", "none", "", 0, "", "");
    row("de goal", "de", "Wie nah bin ich an meinem Sparziel?", "none", "", 0, "", "");
    // The question mentions the month, but asks for a total that does not exist yet; the spending
    // so far must not be passed off as it.
    row("en forecast", "en", "What will I have spent by the end of the month?", "none", "", 0, "", "");
    row("nl forecast", "nl", "Wat is de voorspelling voor het einde van de maand?", "none", "", 0, "", "");
    row("fr forecast", "fr", "Quelle est la prévision de mes dépenses pour la fin du mois ?", "none", "", 0, "", "");
    row("de forecast", "de", "Wie hoch wird meine Prognose für das Monatsende?", "none", "", 0, "", "");
    // A place.
    row("en place", "en", "Where is the nearest supermarket?", "none", "", 0, "", "");
    row("nl place", "nl", "Waar is de dichtstbijzijnde apotheek?", "none", "", 0, "", "");
    row("fr place", "fr", "Où est la pharmacie la plus proche ?", "none", "", 0, "", "");
    row("de place", "de", "Wo ist die nächstgelegene Apotheke?", "none", "", 0, "", "");
    // A category word with nothing that asks about money.
    row("en category alone", "en", "Tell me about trains", "none", "", 0, "", "");
    row("nl category alone", "nl", "Vertel iets over de trein", "none", "", 0, "", "");
    row("fr category alone", "fr", "Parle-moi du cinéma", "none", "", 0, "", "");
    row("de category alone", "de", "Erzähl mir etwas über Urlaub", "none", "", 0, "", "");
}

void TestSpendingAnswerModel::questions()
{
    QFETCH(QString, language);
    QFETCH(QString, question);
    QFETCH(QString, intent);
    QFETCH(QString, category);
    QFETCH(int, monthOffset);
    QFETCH(QString, figure);
    QFETCH(QString, toolFigure);
    QLocale::setDefault(localeOf(language));
    // The texts come from the default locale. Should the language not have taken effect, the row
    // stops here rather than failing later on a sentence in another language.
    QCOMPARE(L10n::activeLocale().name().left(2), language);

    // The reading is checked before any answer, and a failed QCOMPARE leaves the function. A
    // misread question is thus reported as a wrong intent, category or month, and not as a missing
    // figure.
    const QuestionIntent read = QuestionIntent::read(question, language);
    QCOMPARE(QuestionIntent::name(read.kind), intent);
    QCOMPARE(read.category ? rawValue(*read.category) : QString(), category);
    QCOMPARE(read.monthOffset(inView.date()), monthOffset);

    // The section's route: the sheet's lines are the first source, and the tools fill in what the
    // sheet lacks.
    const QString plain = SpendingAnswerModel::answerFromFacts(question, sheetLines(),
                                                               SpendingChatService::sectionTools(smallLedger(), inView));
    const QString tools = SpendingAnswerModel::answerWithTools(question, SpendingChatService::tools(smallLedger(), at(2025, 3, 20)));
    // The checks inside return from the lambda only, so when the section's answer fails, the tool
    // session's is still checked and reported.
    const auto check = [](const QString &answer, const QString &expected) {
        if (expected.isEmpty()) {
            QCOMPARE(answer, L10n::ai_local_decline());
            // The answer already equals the decline sentence, so this is a check on the sentence
            // itself: its translation must hold no digit that could pass for a figure.
            QVERIFY2(!answer.contains(QRegularExpression(QStringLiteral("[0-9]"))), qPrintable(answer));
        } else if (expected == u"-") {
            QCOMPARE(answer, L10n::ai_local_no_tool_figures());
        } else if (expected == u"~") {
            // Only an amount is ruled out; the wording is left open, and answersByParts() pins
            // down the exact sentence for months without rows.
            QVERIFY2(!hasMoney(answer), qPrintable(answer));
        } else {
            QVERIFY2(answer.contains(expected), qPrintable(answer));
        }
        // At most three sentences, and never the tools' English.
        QVERIFY2(answer.count(QRegularExpression(QStringLiteral("[.?!](\\s+\\p{Lu}|$)"))) <= 3, qPrintable(answer));
        // Fixed phrases from the tools' raw results, which must be put into the answer's own
        // words. English questions are checked as well, where a copied result would be easy to
        // overlook.
        QVERIFY2(!answer.contains(QStringLiteral(" across ")) && !answer.contains(QStringLiteral("Top merchants for"))
                     && !answer.contains(QStringLiteral("Largest expenses for")),
                 qPrintable(answer));
    };
    check(plain, figure);
    check(tools, toolFigure);
}

// Two named months compared, the largest payments as a list, the recurring payments by
// other names, where the money went as categories and merchants, a month with no rows at
// all (before the ledger's first, after today) and an action asked: each answer holds
// every figure listed ("|" between them), or is the sentence named.
void TestSpendingAnswerModel::answersByParts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *language, const char *question, const char *expected) {
        // The language is part of the row's name, so two languages with the same wording would
        // stay apart in the report. newRow() copies the name, so the temporary byte array may go
        // at the end of the statement.
        QTest::newRow((QByteArray(language) + ' ' + question).constData())
            << QString::fromLatin1(language) << QString::fromUtf8(question) << QString::fromUtf8(expected);
    };
    // February 1.222,99 against January 1.052,99; December 372,99 against July 375,00
    // (beyond the sheet: the tools).
    row("en", "Did I spend more in February than in January?", "1.222,99|1.052,99|16%");
    // The difference is 170,00, which is 16,1 % of January's 1.052,99 and rounds to 16%. The
    // percentage is measured against the month compared with, not the one asked about first.
    row("nl", "Gaf ik in februari meer uit dan in januari?", "1.222,99|1.052,99|16%");
    // The French and German rows leave the percentage out and check the two totals only.
    row("fr", "Ai-je plus dépensé en février qu'en janvier ?", "1.222,99|1.052,99");
    row("de", "Habe ich im Februar mehr ausgegeben als im Januar?", "1.222,99|1.052,99");
    row("en", "Compare December 2024 with July 2024", "372,99|375,00");
    row("de", "Dezember 2024 im Vergleich zu Juli 2024", "372,99|375,00");
    // March's five largest payments.
    row("en", "What were my biggest expenses in March?", "950,00|210,00|120,50|80,00|65,40");
    // The next payment in size is 42,00. The rows require these five to be present, but check
    // neither their order nor that a sixth is left out.
    row("nl", "Toon mijn grootste uitgaven van maart", "950,00|210,00|120,50|80,00|65,40");
    row("fr", "Quelles sont mes plus grosses dépenses de mars ?", "950,00|210,00|120,50|80,00|65,40");
    row("de", "Zeig mir die größten Ausgaben im März", "950,00|210,00|120,50|80,00|65,40");
    // The recurring payments by another of their names.
    row("en", "Which subscriptions am I paying for?", "12,99");
    // An expected value of exactly "12,99" has a second meaning in answersByParts(): it marks a
    // question about recurring payments, for which the tools must give their sentence without
    // figures.
    row("nl", "Welke vaste lasten heb ik?", "12,99");
    row("fr", "Quels sont mes abonnements ?", "12,99");
    row("de", "Welche Abonnements habe ich?", "12,99");
    // Where the money went: the top category and the merchants.
    row("en", "Where did I spend the most money in March?", "950,00|Zara|210,00");
    // 950,00 is the housing category and 210,00 the largest merchant after the landlord, so an
    // answer with categories alone fails.
    row("nl", "Waar ging in maart het meeste geld heen?", "950,00|Zara|210,00");
    row("fr", "Où ai-je dépensé le plus d'argent en mars ?", "950,00|Zara|210,00");
    row("de", "Wo habe ich im März das meiste Geld ausgegeben?", "950,00|Zara|210,00");
    // Before the ledger's first row (July 2024), after today (20 March 2025).
    row("en", "How much did I spend on groceries in March 2024?", "none:2024-03");
    // The first row of the ledger dates from 4 July 2024, so June is the nearest month before it.
    row("nl", "Hoeveel gaf ik uit in juni 2024?", "none:2024-06");
    // The year is given, so the month stays in 2025 and is not moved back to May 2024, as the same
    // name without a year is in questions_data().
    row("fr", "Combien ai-je dépensé en mai 2025 ?", "none:2025-05");
    row("de", "Was habe ich im April 2025 für Restaurants ausgegeben?", "none:2025-04");
    // One empty month is enough to drop the comparison: the answer is the sentence about April,
    // although March has figures.
    row("en", "Compare April 2025 with March 2025", "none:2025-04");
    // An action asked, whatever month and category it names.
    row("en", "Pay my rent for January", "decline");
    // The month and the category would both be understood here, and January's rent is in the
    // ledger; the request to pay must still win.
    row("nl", "Betaal de huur van januari", "decline");
    row("fr", "Paie mon loyer de janvier", "decline");
    row("de", "Bitte bezahle die Miete für Januar", "decline");
}

void TestSpendingAnswerModel::answersByParts()
{
    QFETCH(QString, language);
    QFETCH(QString, question);
    QFETCH(QString, expected);
    QLocale::setDefault(localeOf(language));
    const QString section = SpendingAnswerModel::answerFromFacts(question, sheetLines(),
                                                                 SpendingChatService::sectionTools(smallLedger(), inView));
    const QString tools = SpendingAnswerModel::answerWithTools(question, SpendingChatService::tools(smallLedger(), at(2025, 3, 20)));
    // A sentence ends at a mark followed by white space and a capital, or by the end of the text.
    // The point in "1.480,89" is followed by a digit and so is not counted.
    QVERIFY2(section.count(QRegularExpression(QStringLiteral("[.?!](\\s+\\p{Lu}|$)"))) <= 3, qPrintable(section));
    if (expected == u"decline") {
        QCOMPARE(section, L10n::ai_local_decline());
        QCOMPARE(tools, L10n::ai_local_decline());
    } else if (expected.startsWith(u"none:")) {
        // mid(5) drops the five characters of "none:", so "none:2024-03" becomes "2024-03-01", the
        // first of that month.
        const QDate month = QDate::fromString(expected.mid(5) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        const QString none = L10n::ai_local_no_ledger_rows(SpendingFactSheet::monthLabel(QDateTime(month, QTime(12, 0))));
        QCOMPARE(section, none);
        // The two routes write the month with different label functions, so each expected sentence
        // is built with the function of its own route.
        QCOMPARE(tools, L10n::ai_local_no_ledger_rows(SpendingQueryService::monthLabel(QDateTime(month, QTime(12, 0)))));
    } else {
        const bool recurring = expected == u"12,99";
        for (const QString &figure : expected.split(u'|')) {
            // Merchants as the sheet names them, or as stored (the tools).
            QVERIFY2(section.contains(figure, Qt::CaseInsensitive), qPrintable(section));
            // The tools hold no recurring payments: their own sentence, no figure.
            QVERIFY2(recurring ? tools == L10n::ai_local_no_tool_figures() : tools.contains(figure, Qt::CaseInsensitive),
                     qPrintable(tools));
        }
    }
}

// 22,7 % less spending and a savings rate of 38,6 %: the sheet's line and the answer
// round them alike, to 23 % and 39 %.
void TestSpendingAnswerModel::sheetAndAnswerSayOnePercentage_data()
{
    // Borrows the four language rows, so a language added there is tested here as well.
    factSheetReadsBack_data();
}

void TestSpendingAnswerModel::sheetAndAnswerSayOnePercentage()
{
    QFETCH(QString, language);
    QLocale::setDefault(localeOf(language));
    // February's 100,00 against March's 77,30 is 22,7 % less; 126,00 of income less 77,30 leaves
    // 48,70, or 38,65 %. Both lie above the half, so cutting the decimals off instead of rounding
    // would show as 22 % and 38 %.
    const QList<Transaction> ledger{
        make(at(2025, 2, 3), "-100", QStringLiteral("DELHAIZE"), C::groceries),
        make(at(2025, 3, 1), "126", QStringLiteral("ACME"), C::salary),
        make(at(2025, 3, 3), "-77.30", QStringLiteral("DELHAIZE"), C::groceries),
    };
    const QStringList sheet = SpendingFactSheet::build(ledger, inView, std::nullopt, {}, {}, 6, SpendingFactSheet::Depth::full).lines;
    // Compares whole lines of the sheet, not parts of them. percentText() takes a fraction, 0.23,
    // whereas the insight sentence below takes the whole number 23.
    QVERIFY2(sheet.contains(L10n::facts_vs_last_month_less(SpendingFactSheet::percentText(0.23))), qPrintable(sheet.join(u'\n')));
    const QString label = SpendingFactSheet::monthLabel(inView);
    // No tools are passed, so the percentage has to come from what the sheet's text says. The
    // question is itself localized and follows the language set above.
    const QString comparison = SpendingAnswerModel::answerFromFacts(L10n::q_month_comparison(), sheet);
    QCOMPARE(comparison, L10n::insight_spending_down(23, MoneyText::euroFormatted(dec("77.30")), label,
                                                     MoneyText::euroFormatted(dec("100")), SpendingFactSheet::monthLabel(at(2025, 2, 1))));
    // The question must be in the row's language, since its wording is matched against that
    // language; a language added to the rows needs an entry here too, or the question is empty.
    const QHash<QString, QString> savingsRate{{QStringLiteral("en"), QStringLiteral("What is my savings rate this month?")},
                                              {QStringLiteral("nl"), QStringLiteral("Wat is mijn spaarquote deze maand?")},
                                              {QStringLiteral("fr"), QStringLiteral("Quel est mon taux d'épargne ce mois-ci ?")},
                                              {QStringLiteral("de"), QStringLiteral("Wie hoch ist meine Sparquote diesen Monat?")}};
    const QString savings = SpendingAnswerModel::answerFromFacts(savingsRate.value(language), sheet);
    QVERIFY2(savings.contains(L10n::insight_savings_rate_positive(39, MoneyText::euroFormatted(dec("48.70")), label)),
             qPrintable(savings));
}

void TestSpendingAnswerModel::declinesNameWhatItAnswers()
{
    // Loops over the languages instead of using rows, so the first failure ends the test and the
    // languages after it go unchecked.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("nl"), QStringLiteral("fr"), QStringLiteral("de")}) {
        QLocale::setDefault(localeOf(language));
        const QString decline = L10n::ai_local_decline();
        QVERIFY2(decline.contains(QStringLiteral("Ollama")) && decline.contains(QStringLiteral("LM Studio")), qPrintable(decline));
        QVERIFY(decline != L10n::ai_local_decline().toUpper());
        // Not a fact sheet at all: the same sentence, whatever the question.
        QCOMPARE(SpendingAnswerModel::answerFromFacts(L10n::q_top_category(), {QStringLiteral("You are helpful.")}), decline);
    }
}

void TestSpendingAnswerModel::factSheetReadsBack_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << QStringLiteral("en");
    QTest::newRow("nl") << QStringLiteral("nl");
    QTest::newRow("fr") << QStringLiteral("fr");
    QTest::newRow("de") << QStringLiteral("de");
}

// The answers are worked out from numbers read back out of localized text. A change in the sheet's
// wording or layout that the reader does not follow shows up here, language by language, before it
// can spoil an answer.
void TestSpendingAnswerModel::factSheetReadsBack()
{
    QFETCH(QString, language);
    QLocale::setDefault(localeOf(language));
    const std::optional<FactSheetReading> sheet = FactSheetReading::read(sheetLines());
    // Must hold before the fields are read: lines that are not a fact sheet give no reading at
    // all.
    QVERIFY(sheet);
    QCOMPARE(sheet->month, QDate(2025, 3, 1));
    QCOMPARE(sheet->income, dec("2500"));
    QCOMPARE(sheet->spending, dec("1480.89"));
    // Housing, shopping, groceries, restaurants, transport and subscriptions, by falling total.
    // The salary is income and is not among them.
    QCOMPARE(sheet->categories.size(), 6);
    QCOMPARE(sheet->categories.first().name, displayName(C::housing));
    QCOMPARE(sheet->categories.first().total, dec("950"));
    QCOMPARE(sheet->categories.first().count, 1);
    QCOMPARE(sheet->largest.first().amount, dec("950"));
    // Every payee in March, each once; the employer, who pays in, is left out.
    QCOMPARE(sheet->merchants.size(), 7);
    // The landlord and the streaming service. The supermarket of 3 March was also paid in January
    // and February, but with a different amount each time, and is not counted.
    QCOMPARE(sheet->recurring.size(), 2);
    QCOMPARE(sheet->recurring.last().amount, dec("12.99"));
    // February, January and December. The sheet covers six earlier months, but those without rows
    // are not listed, which matters for the November question in
    // monthsOutsideTheSheetHaveNoFigure().
    QCOMPARE(sheet->earlier.size(), 3);
    QCOMPARE(sheet->earlier.first().month, QDate(2025, 2, 1));
    QCOMPARE(sheet->earlier.first().spending, dec("1222.99"));
    QCOMPARE(sheet->earlier.first().topCategories.size(), 4);
    // The point groups thousands and the comma starts the cents, and the minus may follow the euro
    // sign. Without the sign the same text is no amount, so plain counts on a line are not taken
    // for money.
    QCOMPARE(FactSheetReading::money(QStringLiteral("\u20ac\u00a0-1.234,50")), dec("-1234.50"));
    QCOMPARE(FactSheetReading::money(QStringLiteral("1.234,50")), std::nullopt);
}

void TestSpendingAnswerModel::monthsOutsideTheSheetHaveNoFigure()
{
    QLocale::setDefault(localeOf(QStringLiteral("en")));
    // July 2024 lies before the sheet's six earlier months; January's merchants are not on it.
    const QString outside = SpendingAnswerModel::answerFromFacts(QStringLiteral("How much did I spend in July 2024?"), sheetLines());
    // Without tools the sheet is the only source. In questions() the same month does get its
    // 375,00, because there the section's tools are passed along.
    QCOMPARE(outside, L10n::ai_local_month_out_of_view(SpendingFactSheet::monthLabel(inView)));
    const QString detail = SpendingAnswerModel::answerFromFacts(QStringLiteral("What was my biggest expense in January?"), sheetLines());
    QCOMPARE(detail, L10n::ai_local_no_figures(SpendingFactSheet::monthLabel(at(2025, 1, 1))));
    // An earlier month in view without transactions has no spending, not an unknown one.
    const QString empty = SpendingAnswerModel::answerFromFacts(QStringLiteral("How much did I spend in November?"), sheetLines());
    // November 2024 is within the six earlier months, and its absence from the sheet therefore
    // means nothing was spent. July, outside them, gets the other sentence.
    QCOMPARE(empty, L10n::ai_local_no_spending(SpendingFactSheet::monthLabel(at(2024, 11, 1))));
}

void TestSpendingAnswerModel::toolSessionCallsTheMatchedTool()
{
    QLocale::setDefault(localeOf(QStringLiteral("nl")));
    QList<LanguageModelTool> tools = SpendingChatService::tools(smallLedger(), at(2025, 3, 20));
    QStringList calls;
    for (LanguageModelTool &tool : tools) {
        // Copies the original function before tool.call is replaced; a wrapper that called
        // tool.call itself would call itself without end. The wrappers keep a reference to calls,
        // which must outlive their use.
        const auto inner = tool.call;
        const QString name = tool.name;
        tool.call = [&calls, inner, name](const QJsonObject &arguments) {
            // QJsonObject keeps its keys sorted, so the text always has category before
            // monthOffset and can be compared as a string.
            calls.append(name + u' ' + QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
            return inner(arguments);
        };
    }
    SpendingAnswerModel model;
    const LanguageModelTextResponse answer =
        model.respondText(SpendingChatService::instructions(QLocale()), QStringLiteral("Hoeveel gaf ik uit aan boodschappen in februari?"), tools);
    QVERIFY(answer.succeeded());
    // The month named needs the tools' own month first, then the category's call.
    QCOMPARE(calls, QStringList({QStringLiteral("monthComparison {\"monthOffset\":0}"),
                                 QStringLiteral("categorySpending {\"category\":\"grocery\",\"monthOffset\":1}")}));
    // February has one grocery payment, so the count must come with the Dutch singular.
    QVERIFY2(answer.text->contains(QStringLiteral("150,00")) && answer.text->contains(QStringLiteral("1 transactie")),
             qPrintable(*answer.text));
    // The whole session as the service runs it.
    const ChatMessage message = SpendingChatService(std::make_shared<SpendingAnswerModel>())
                                    .ask(L10n::q_month_comparison(), smallLedger(), at(2025, 3, 20));
    // March is 257,90 above February's 1.222,99, which is 21,1 % and rounds to 21%.
    QVERIFY2(message.content.contains(QStringLiteral("21%")), qPrintable(message.content));
}

void TestSpendingAnswerModel::offersNoRecordsSoImportsTakeTheirRules()
{
    SpendingAnswerModel model;
    QVERIFY(model.isAvailable());
    // Being available does not mean every kind of request works: asked for a structured record,
    // the model reports failure. Callers must check succeeded() as well, and fall back on their
    // own rules.
    QVERIFY(!model.respond({QStringLiteral("Classify"), QStringLiteral("columns"), GenerationSchema::record(QStringLiteral("R"), {}, {})})
                 .succeeded());
}

void TestSpendingAnswerModel::registeredModelIsTheSystems()
{
    const auto model = std::make_shared<SpendingAnswerModel>();
    LanguageModel::registerSystem(model);
    QCOMPARE(LanguageModel::system().get(), model.get());
    // The registration is process-wide, so it is taken back before the test ends. system() still
    // returns a model afterwards, one that reports itself unavailable, and callers need no null
    // check.
    LanguageModel::registerSystem(nullptr);
    QVERIFY(!LanguageModel::system()->isAvailable());
}

// No display is needed: the tests run on QCoreApplication. The moc output has to follow, since the
// class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestSpendingAnswerModel)
#include "tst_SpendingAnswerModel.moc"
