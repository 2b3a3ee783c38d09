/*
 * Fills a data store with a made-up household and a company, nine months of bank rows, savings
 * goals, net worth items and snapshots, and gives a demo launch its own settings. At launch,
 * installForLaunch registers seed as the demo seeder and, when the demo argument is present, makes
 * a settings store in a temporary folder the standard one. The seed function takes its names from
 * the active language, turns two row tables into transactions dated back from a reference moment,
 * and saves everything once at the end. Both steps share two fixed entity ids, so the launch
 * arguments can name an entity before it is stored.
 */
#include "data/ScreenshotDemo.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "model/BankAccountEntity.h"
#include "model/BankSource.h"
#include "model/FinancialEntity.h"
#include "model/LearnedCategoryRule.h"
#include "model/ModelContainerFactory.h"
#include "model/NetWorthCategory.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "planning/IncomeDetectionService.h"

#include <QDebug>
#include <QLocale>
#include <QTemporaryDir>
#include <QTime>

namespace {

// The position of a set is its language index in wordsForLanguageCode, and the position of a
// string is its index in wordsAt. A new word therefore has to go into all five sets at the same
// place, with wordsAt extended to read it.
const QStringList kWordSets[] = {
    // English, Dutch, French, German, Spanish; fields in the order of Words.
    {u"Household"_qs, u"KBC current account"_qs, u"Argenta savings"_qs, u"Belfius business"_qs, u"SEPTEMBER"_qs,
     u"Transfer to savings"_qs, u"Emergency fund"_qs, u"Trip to Japan"_qs, u"Apartment in Leuven"_qs, u"Mortgage"_qs,
     u"Car"_qs},
    {u"Gezin"_qs, u"KBC zichtrekening"_qs, u"Argenta spaarrekening"_qs, u"Belfius zakelijk"_qs, u"SEPTEMBER"_qs,
     u"Overschrijving spaarrekening"_qs, u"Noodfonds"_qs, u"Reis naar Japan"_qs, u"Appartement Leuven"_qs,
     u"Hypotheek"_qs, u"Auto"_qs},
    {u"Ménage"_qs, u"Compte courant KBC"_qs, u"Épargne Argenta"_qs, u"Belfius professionnel"_qs, u"SEPTEMBRE"_qs,
     u"Virement épargne"_qs, u"Fonds d'urgence"_qs, u"Voyage au Japon"_qs, u"Appartement Louvain"_qs,
     u"Prêt hypothécaire"_qs, u"Voiture"_qs},
    {u"Haushalt"_qs, u"KBC Girokonto"_qs, u"Argenta Sparkonto"_qs, u"Belfius Geschäftskonto"_qs, u"SEPTEMBER"_qs,
     u"Überweisung Sparkonto"_qs, u"Notgroschen"_qs, u"Reise nach Japan"_qs, u"Wohnung Leuven"_qs, u"Hypothek"_qs,
     u"Auto"_qs},
    {u"Hogar"_qs, u"Cuenta corriente KBC"_qs, u"Ahorro Argenta"_qs, u"Belfius empresa"_qs, u"SEPTIEMBRE"_qs,
     u"Transferencia ahorro"_qs, u"Fondo de emergencia"_qs, u"Viaje a Japón"_qs, u"Apartamento Lovaina"_qs,
     u"Hipoteca"_qs, u"Coche"_qs},
};

// Copies the eleven strings by position, so their order has to match the field order of Words. The
// index is not checked and must lie between 0 and 4.
ScreenshotDemo::Words wordsAt(int index)
{
    const QStringList &w = kWordSets[index];
    return {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10]};
}

// Codes are compared exactly, in lower case and without a region: "nl" matches, "nl_BE" does not,
// which is why callers pass the result of languageCode. Any other code gets the English set.
ScreenshotDemo::Words wordsForLanguageCode(const QString &code)
{
    if (code == u"nl")
        return wordsAt(1);
    if (code == u"fr")
        return wordsAt(2);
    if (code == u"de")
        return wordsAt(3);
    if (code == u"es")
        return wordsAt(4);
    return wordsAt(0);
}

QString languageCode(const QLocale &locale)
{
    // The C locale, which QLocale also yields for a name it can't parse, and the wildcard stand
    // for no real language, so they are mapped to English explicitly. For a real locale the region
    // is dropped: nl_BE gives "nl".
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QStringLiteral("en");
    return QLocale::languageToCode(locale.language());
}

// Which months a row is made in.
enum class When { always, monthEven, monthDivisibleBy3, monthIs1, monthIs4, monthOdd };

// Here m counts months back from the reference, not calendar months: 0 is the current month and 1
// the one before. With m from 8 down to 0, monthEven holds five times (8, 6, 4, 2, 0), monthOdd
// four times, monthDivisibleBy3 for 6, 3 and 0, and the two fixed cases once each.
bool holds(When when, int m)
{
    switch (when) {
    case When::always:
        return true;
    case When::monthEven:
        return m % 2 == 0;
    case When::monthDivisibleBy3:
        return m % 3 == 0;
    case When::monthIs1:
        return m == 1;
    case When::monthIs4:
        return m == 4;
    case When::monthOdd:
        return m % 2 == 1;
    }
    // The switch handles each enumerator and has no default, so a compiler can warn when one is
    // added without a case. This return serves only values outside the enumeration.
    return false;
}

// Placeholders resolved per run: the word-dependent names and the invoice numbers.
enum class Name { literal, savingsTransfer, railway, fitnessClub };
// Chooses a row's description. The value counterparty means that none is given, and
// makeTransaction then repeats the counterparty's name there.
enum class Text { counterparty, salary, travel, invoice48, invoice68 };
// The numeric value indexes the accounts array in seed, so the order here and the order there must
// change together.
enum class Account { current, savings, business };

// One table line, which gives at most one transaction per month looped over. It holds plain
// literals so that the tables can be constexpr; strings and decimals are built from them when seed
// runs.
struct Row {
    // Day of the month. A day the month lacks, or one later than the reference, drops the row for
    // that month.
    int day;
    Name name;
    // Read only when name is literal, and must not be null then; the other names leave it null.
    const char16_t *counterparty;
    // Kept as text and parsed as a decimal, so cents such as -54.99 stay exact instead of passing
    // through a binary fraction.
    const char *amount;
    // Only the sign matters: below zero subtracts v, above zero adds it, and zero leaves the
    // amount fixed. With v at 6, -98 and sign -1 give -104, while -62.15 and sign 1 give -56.15.
    int vSign;  // the amount moves by v euros in this direction
    const char16_t *category;
    When when;
    Text text;
    Account account;
};

// The savings transfer takes two rows on the same day, -300 on the current account and 300 on the
// savings account, so it nets to zero across the household. Change both sides together. Rows need
// not be in day order, since each gets its own date.
constexpr Row kHouseholdRows[] = {
    {1, Name::literal, u"DELTA STUDIO BV", "3250", 0, u"salary", When::always, Text::salary, Account::current},
    {1, Name::literal, u"IMMO VERHUUR CVBA", "-1150", 0, u"housing", When::always, Text::counterparty, Account::current},
    {2, Name::savingsTransfer, nullptr, "-300", 0, u"savings", When::always, Text::counterparty, Account::current},
    {2, Name::savingsTransfer, nullptr, "300", 0, u"savings", When::always, Text::counterparty, Account::savings},
    {5, Name::literal, u"PROXIMUS", "-54.99", 0, u"telecom", When::always, Text::counterparty, Account::current},
    {6, Name::literal, u"LUMINUS", "-98", -1, u"utilities", When::always, Text::counterparty, Account::current},
    {3, Name::literal, u"NETFLIX.COM", "-13.49", 0, u"subscriptions", When::always, Text::counterparty, Account::current},
    {4, Name::literal, u"SPOTIFY", "-10.99", 0, u"subscriptions", When::always, Text::counterparty, Account::current},
    {7, Name::railway, nullptr, "-49", 0, u"transport", When::always, Text::counterparty, Account::current},
    {1, Name::literal, u"DELHAIZE LEUVEN", "-86.40", -1, u"groceries", When::always, Text::counterparty, Account::current},
    {12, Name::literal, u"COLRUYT HEVERLEE", "-62.15", 1, u"groceries", When::always, Text::counterparty, Account::current},
    {19, Name::literal, u"LIDL", "-41.70", 0, u"groceries", When::always, Text::counterparty, Account::current},
    {25, Name::literal, u"DELHAIZE LEUVEN", "-118.30", -1, u"groceries", When::always, Text::counterparty, Account::current},
    {9, Name::literal, u"FRITUUR 'T HOEKJE", "-24.50", 0, u"restaurants", When::always, Text::counterparty, Account::current},
    {15, Name::literal, u"OTOMAT LEUVEN", "-58.80", 0, u"restaurants", When::always, Text::counterparty, Account::current},
    {21, Name::literal, u"LE PAIN QUOTIDIEN", "-14.90", 0, u"restaurants", When::always, Text::counterparty, Account::current},
    {11, Name::literal, u"APOTHEEK MERTENS", "-32.00", 0, u"health", When::always, Text::counterparty, Account::current},
    {16, Name::literal, u"CAMBIO", "-22.40", 0, u"transport", When::always, Text::counterparty, Account::current},
    {18, Name::literal, u"BOL.COM", "-46.99", 0, u"shopping", When::always, Text::counterparty, Account::current},
    {23, Name::fitnessClub, nullptr, "-35.00", 0, u"sports", When::always, Text::counterparty, Account::current},
    {14, Name::literal, u"DECATHLON", "-129.95", 0, u"sports", When::monthEven, Text::counterparty, Account::current},
    {20, Name::literal, u"IKEA", "-74.30", 0, u"shopping", When::monthDivisibleBy3, Text::counterparty, Account::current},
    {10, Name::literal, u"KINEPOLIS / TRAVEL", "-389.00", 0, u"travel", When::monthIs1, Text::travel, Account::current},
};

// The -3250 salary row is the company's side of the 3250 salary in the household table, with the
// same day and the same description. A change to one needs the same change in the other.
constexpr Row kBusinessRows[] = {
    {1, Name::literal, u"VANDENBERGHE NV", "4840", 0, u"revenue", When::always, Text::invoice48, Account::business},
    {19, Name::literal, u"MERIDIAN CONSULT", "2420", 0, u"revenue", When::monthOdd, Text::invoice68, Account::business},
    {1, Name::literal, u"DELTA STUDIO BV", "-3250", 0, u"business", When::always, Text::salary, Account::business},
    {28, Name::literal, u"PARTENA PROFESSIONAL", "-1724.60", 0, u"taxes", When::always, Text::counterparty, Account::business},
    {2, Name::literal, u"EDPNET BELGIUM BV", "-39.95", 0, u"telecom", When::always, Text::counterparty, Account::business},
    {3, Name::literal, u"BMW FINANCIAL SERVICES", "-612.00", 0, u"car", When::always, Text::counterparty, Account::business},
    {6, Name::literal, u"GOOGLE WORKSPACE", "-13.80", 0, u"subscriptions", When::always, Text::counterparty, Account::business},
    {10, Name::literal, u"BELFIUS", "-12.50", 0, u"bank_fees", When::always, Text::counterparty, Account::business},
    {15, Name::literal, u"ACCOUNTANCY DEWILDE", "-350.00", 0, u"business", When::monthDivisibleBy3, Text::counterparty, Account::business},
    {12, Name::literal, u"APPLE DEVELOPER", "-99.00", 0, u"business", When::monthIs4, Text::counterparty, Account::business},
};

// These three names stand outside the word sets and so stay the same in every language.
const QString kCompanyName = QStringLiteral("Delta Studio");
const QString kRailway = QStringLiteral("NMBS");
const QString kFitnessClub = QStringLiteral("BASIC-FIT LEUVEN");

// The parse result is unwrapped at once, so the text has to be a valid Latin-1 number. That suits
// the literals in this code, not outside input.
Decimal decimal(const char *text)
{
    return Decimal::parse(QString::fromLatin1(text)).value();
}

// Pads the number with zeros to three digits: 48 gives "FACTUUR 2026-048".
QString invoice(int number)
{
    return QStringLiteral("FACTUUR 2026-%1").arg(number, 3, 10, QLatin1Char('0'));
}

// Kept for the whole process so that the demo's settings file outlives every reader.
struct DemoSettings {
    // Declared before the store so that it is destroyed after it: members go in reverse order, and
    // destroying the QTemporaryDir removes the folder with the settings file in it.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<SettingsStore> store;
};

// The static is built on the first call and destroyed at process exit, so a launch without the
// demo argument never creates it.
DemoSettings &demoSettings()
{
    static DemoSettings settings;
    return settings;
}

void logLine(const QString &line)
{
    // Plain text: the line may carry an error description.
    qInfo().noquote() << line;
}

} // namespace

bool ScreenshotDemo::isEnabled(const QStringList &arguments)
{
    return hasScreenshotDemoArgument(arguments);
}

// Fixed rather than random because launchArguments passes this id as the default and last selected
// entity, and seed must create the entity under the same one.
const QUuid &ScreenshotDemo::householdEntityId()
{
    static const QUuid id(QStringLiteral("D0000000-0000-4000-8000-000000000001"));
    return id;
}

const QUuid &ScreenshotDemo::businessEntityId()
{
    static const QUuid id(QStringLiteral("D0000000-0000-4000-8000-000000000002"));
    return id;
}

// The demo argument comes first, followed by pairs of a dash-prefixed key and its value. The list
// is built once, on the first call.
const QStringList &ScreenshotDemo::launchArguments()
{
    static const QStringList arguments = [] {
        // QUuid writes its hex digits in lower case; the arguments carry the id in upper case and
        // without braces.
        const QString household = householdEntityId().toString(QUuid::WithoutBraces).toUpper();
        return QStringList{QString(argument),
                           QStringLiteral("-hasCompletedOnboarding"),
                           QStringLiteral("YES"),
                           QStringLiteral("-hasChosenAuthPath"),
                           QStringLiteral("YES"),
                           QStringLiteral("-entities.defaultEntityId"),
                           household,
                           QStringLiteral("-entities.lastSelectedEntityId"),
                           household};
    }();
    return arguments;
}

// Follows the language the app is showing at the moment of the call. Words already stored by seed
// don't change when the language does later.
ScreenshotDemo::Words ScreenshotDemo::Words::current()
{
    return wordsForLanguageCode(languageCode(L10n::activeLocale()));
}

// An empty name gives English, and so does a name whose language has no word set. "fr_BE" and "fr"
// both give the French words.
ScreenshotDemo::Words ScreenshotDemo::Words::forLanguage(const QString &localeName)
{
    if (localeName.isEmpty())
        return wordsAt(0);
    return wordsForLanguageCode(languageCode(QLocale(localeName)));
}

void ScreenshotDemo::installForLaunch(const QStringList &arguments)
{
    // Registered on every launch, before the argument is looked at; only the switch of settings
    // below depends on the demo argument.
    ModelContainerFactory::setDemoSeeder(&ScreenshotDemo::seed);
    if (!isEnabled(arguments))
        return;
    DemoSettings &settings = demoSettings();
    // A store from an earlier call is kept. Replacing it would destroy an object that has already
    // been handed out as the standard one.
    if (settings.store)
        return;
    settings.folder = std::make_unique<QTemporaryDir>();
    // Without a usable folder the standard settings are left as they were. The store is still null
    // then, so a later call tries again with a new folder.
    if (!settings.folder->isValid()) {
        qWarning().noquote() << "[ScreenshotDemo] no temporary folder for the demo settings:"
                             << settings.folder->errorString();
        return;
    }
    settings.store = std::make_unique<SettingsStore>(settings.folder->filePath(QStringLiteral("settings.json")),
                                                     arguments);
    // Passes a bare pointer: ownership stays with the static DemoSettings, which is why that has
    // to last for the whole process.
    SettingsStore::setStandard(settings.store.get());
}

// Gives 10:00 local time on the given day, the given number of months before the reference. The
// result is empty for an invalid reference, for a day the month lacks (30 in February), and for a
// moment after the reference. With a reference of 15 March at 09:00, day 15 of month 0 is refused
// because 10:00 is still to come.
std::optional<QDateTime> ScreenshotDemo::monthDay(int monthsBack, int day, const QDateTime &reference)
{
    const QDate start = reference.toLocalTime().date();
    if (!start.isValid())
        return std::nullopt;
    // Only the year and month of this date are used. QDate shortens the day when the target month
    // is too short, so 31 March less one month lands in February and doesn't spill back into
    // March.
    const QDate back = start.addMonths(-monthsBack);
    const QDate target(back.year(), back.month(), day);
    if (!target.isValid())
        return std::nullopt;
    const QDateTime result(target, QTime(10, 0));
    if (!result.isValid() || result > reference)
        return std::nullopt;
    return result;
}

// Builds one entity and appends it to the list without touching the context; seed inserts the
// whole list later. The link to the account is its id, so the account must already have the id it
// will be stored under.
void ScreenshotDemo::makeTransaction(const QDateTime &date, const Decimal &amount, const QString &counterparty,
                                     const QString &category, const BankAccountEntity &account,
                                     const std::optional<QString> &subcategory,
                                     const std::optional<QString> &description,
                                     QList<std::shared_ptr<TransactionEntity>> &made,
                                     const CounterpartyNumbers &counterpartyNumbers)
{
    const QDateTime now = Clock::now();
    // A raw value that matches no known bank becomes unknown instead of failing.
    const BankSource source = fromRawValue<BankSource>(account.bankSourceRawValue()).value_or(BankSource::unknown);
    // The lookup needs the exact counterparty text, including case. A name that isn't in the table
    // gives a transaction without a counterparty number.
    const auto number = counterpartyNumbers.constFind(counterparty);
    auto transaction = std::make_shared<TransactionEntity>(
        QUuid::createUuid(), date, description.value_or(counterparty), amount, QStringLiteral("EUR"), counterparty,
        std::nullopt,
        number == counterpartyNumbers.cend() ? std::optional<QString>() : std::optional<QString>(*number),
        std::nullopt, category, std::nullopt, 0.97f, false, source, now, now, std::nullopt, account.id());
    transaction->setSubcategoryRawValue(subcategory);
    made.append(std::move(transaction));
}

// The entities keep their fixed ids, while accounts and transactions get new random ones on each
// run. Inserts are gathered in the context and written by the single save near the end. The
// reference bounds the row dates, but the creation times come from Clock.
void ScreenshotDemo::seed(ModelContext &context, const QDateTime &reference)
{
    const Words words = Words::current();

    auto household = std::make_shared<FinancialEntity>(householdEntityId(), words.household, EntityKind::household,
                                                       QStringLiteral("BE"), QStringLiteral("EUR"),
                                                       QStringLiteral("house.fill"), QStringLiteral("blue"), 0);
    context.insert(household);
    auto company = std::make_shared<FinancialEntity>(businessEntityId(), kCompanyName, EntityKind::company,
                                                     QStringLiteral("BE"), QStringLiteral("EUR"),
                                                     QStringLiteral("building.2.fill"), QStringLiteral("purple"), 1);
    company->setLegalForm(QStringLiteral("BV"));
    company->setVatNumber(QStringLiteral("BE0784.221.905"));
    company->setFiscalYearStartMonth(1);
    context.insert(company);

    const auto makeAccount = [](const QString &name, const QString &bank, const QString &number, const QString &type,
                                const QString &icon, const QString &colour, const char *balance, const QUuid &entity) {
        return std::make_shared<BankAccountEntity>(QUuid::createUuid(), name, bank, number, std::nullopt, type, icon,
                                                   colour, false, decimal(balance), std::nullopt, entity,
                                                   Clock::now());
    };
    // In the order of the Account enumeration: current, savings, business. The first two belong to
    // the household, which the income filter below relies on by index.
    const std::shared_ptr<BankAccountEntity> accounts[] = {
        makeAccount(words.currentAccount, u"KBC"_qs, u"BE71 7340 0322 4111"_qs, u"current"_qs, u"creditcard"_qs,
                    u"#4A90D9"_qs, "2140", householdEntityId()),
        makeAccount(words.savingsAccount, u"Argenta"_qs, u"BE62 9791 0086 5522"_qs, u"savings"_qs, u"banknote"_qs,
                    u"#3FA75E"_qs, "6800", householdEntityId()),
        makeAccount(words.businessAccount, u"Belfius"_qs, u"BE45 0689 4411 7736"_qs, u"business"_qs, u"briefcase"_qs,
                    u"#8E63C8"_qs, "9320", businessEntityId()),
    };
    for (const auto &account : accounts)
        context.insert(account);

    // The first number is that of the business account above and the last that of the savings
    // account, so the salary and the transfers point at accounts in this same data. The last key
    // is a translated word and must be the very text used as the counterparty.
    const CounterpartyNumbers numbers{
        {u"DELTA STUDIO BV"_qs, u"BE45 0689 4411 7736"_qs},
        {u"IMMO VERHUUR CVBA"_qs, u"BE29 3630 9877 4102"_qs},
        {u"PROXIMUS"_qs, u"BE24 2100 0050 7540"_qs},
        {u"LUMINUS"_qs, u"BE71 0961 2345 6769"_qs},
        {words.savingsTransfer, u"BE62 9791 0086 5522"_qs},
    };

    QList<std::shared_ptr<TransactionEntity>> made;
    // The parameter is generic so that each table keeps its array type and length for the range
    // loop. The result runs table by table, then from the oldest month to the newest, then in row
    // order, so it isn't sorted by date.
    const auto runLoop = [&](const auto &rows) {
        for (int m = 8; m >= 0; --m) {
            // A small monthly variation that repeats every three months: m = 8, 7, 6 give 6, 3, 0.
            // It depends on m alone, so amounts are the same on every run.
            const Decimal v(3 * (m % 3));
            for (const Row &row : rows) {
                if (!holds(row.when, m))
                    continue;
                const std::optional<QDateTime> date = monthDay(m, row.day, reference);
                // In the current month this drops the rows still to come: with a reference at noon
                // on the 15th, rows for days 1 to 15 remain.
                if (!date)
                    continue;
                QString counterparty;
                switch (row.name) {
                case Name::literal:
                    counterparty = QString::fromUtf16(row.counterparty);
                    break;
                case Name::savingsTransfer:
                    counterparty = words.savingsTransfer;
                    break;
                case Name::railway:
                    counterparty = kRailway;
                    break;
                case Name::fitnessClub:
                    counterparty = kFitnessClub;
                    break;
                }
                std::optional<QString> description;
                switch (row.text) {
                case Text::counterparty:
                    break;
                case Text::salary:
                    description = QStringLiteral("LOON ") + words.salaryNote;
                    break;
                case Text::travel:
                    description = QStringLiteral("BRUSSELS AIRLINES");
                    break;
                case Text::invoice48:
                    // Numbers rise towards the present, from 040 at m = 8 to 048 at m = 0.
                    description = invoice(48 - m);
                    break;
                case Text::invoice68:
                    // Its row runs only in odd months, which gives 061, 063, 065 and 067, clear of
                    // the 040 to 048 range of the other invoices.
                    description = invoice(68 - m);
                    break;
                }
                Decimal amount = decimal(row.amount);
                if (row.vSign < 0)
                    amount = amount - v;
                else if (row.vSign > 0)
                    amount = amount + v;
                const BankAccountEntity &account = *accounts[int(row.account)];
                makeTransaction(*date, amount, counterparty, QString::fromUtf16(row.category), account, std::nullopt,
                                description, made, numbers);
            }
        }
    };
    runLoop(kHouseholdRows);
    runLoop(kBusinessRows);
    // The household's rows: those of its accounts.
    QList<Transaction> householdRows;
    // Leaves out the business account, so company revenue such as the 4840 invoices doesn't count
    // towards the household's income and the fund target.
    for (const auto &transaction : made) {
        if (transaction->accountId() == accounts[0]->id() || transaction->accountId() == accounts[1]->id())
            householdRows.append(transaction->toTransaction());
    }
    for (const auto &transaction : made)
        context.insert(transaction);

    const QDateTime goalsMade = Clock::now();
    // The fund's target as its section counts it: three months of the household's income.
    constexpr int fundMonths = 3;
    const Decimal income = IncomeDetectionService::monthlyIncome(householdRows, reference, CalendarDates::current());
    // Falls back to 6000 when no income is detected, so that the goal never gets a zero or
    // negative target. A detected income of 3250 would give 9750.
    const Decimal fundTarget = income.signum() > 0 ? income * Decimal(fundMonths) : Decimal(6000);
    auto emergency = std::make_shared<SavingsGoalEntity>(
        QUuid::createUuid(), words.emergencyFund, fundTarget, Decimal(3900), QStringLiteral("EUR"), std::nullopt,
        false, false, goalsMade, goalsMade, std::nullopt, QStringLiteral("shield.checkered"), QStringLiteral("#3FA75E"),
        std::nullopt, true, qint64(fundMonths));
    emergency->setEntityId(householdEntityId());
    auto trip = std::make_shared<SavingsGoalEntity>(
        QUuid::createUuid(), words.tripGoal, Decimal(4000), Decimal(1450), QStringLiteral("EUR"),
        reference.addMonths(7), false, false, goalsMade, goalsMade, std::nullopt, QStringLiteral("airplane"),
        QStringLiteral("#D96BA0"), std::nullopt, false, std::nullopt);
    trip->setEntityId(householdEntityId());
    context.insert(emergency);
    context.insert(trip);

    const std::pair<QString, std::pair<NetWorthCategory, int>> items[] = {
        {words.apartment, {NetWorthCategory::property, 285000}},
        {words.mortgage, {NetWorthCategory::mortgage, 198400}},
        {QStringLiteral("ETF (IWDA)"), {NetWorthCategory::investments, 21500}},
        {words.car, {NetWorthCategory::vehicle, 9000}},
    };
    // Amounts are positive for the mortgage too; the category alone marks it as a debt.
    for (const auto &[name, item] : items) {
        auto entity = std::make_shared<NetWorthItemEntity>(name, item.first, Decimal(item.second), std::nullopt);
        entity->setEntityId(householdEntityId());
        context.insert(entity);
    }
    // One snapshot on the first of each month, oldest first. Day 1 exists in every month, so the
    // only one that can be skipped is the current month's, when the reference is on the 1st before
    // 10:00.
    for (int i = 8; i >= 0; --i) {
        const std::optional<QDateTime> day = monthDay(i, 1, reference);
        if (!day)
            continue;
        // Counts up as i counts down, so the oldest snapshot has the base values and each later
        // month adds a step. The first figure runs from 324300 to 327660 and the second from
        // 199900 to 198380, so the gap between them widens by 610 a month.
        const int k = 8 - i;
        auto snapshot = std::make_shared<NetWorthSnapshotEntity>(*day, Decimal(324300 + 420 * k),
                                                                 Decimal(199900 - 190 * k), Decimal(30200 + 420 * k));
        snapshot->setEntityId(householdEntityId());
        context.insert(snapshot);
    }

    // The text is the lower-case form of a counterparty in the household table, and the category
    // is the one that row already has, so the rule agrees with the seeded transactions.
    auto rule = std::make_shared<LearnedCategoryRule>(QStringLiteral("frituur 't hoekje"),
                                                      TransactionCategory::restaurants, std::nullopt, Clock::now());
    rule->setEntityId(householdEntityId());
    context.insert(rule);

    // A failure is logged and not passed on, since seed returns nothing; the caller can't tell
    // from the call whether the data was written.
    if (auto saved = context.save(); !saved) {
        logLine(QStringLiteral("[ScreenshotDemo] SEED FAILED: ") + saved.error().localizedDescription());
        return;
    }
    const auto counted = context.fetchCount<TransactionEntity>();
    if (!counted) {
        logLine(QStringLiteral("[ScreenshotDemo] SEED FAILED: ") + counted.error().localizedDescription());
        return;
    }
    // The first number is what this run built, the second what the store holds after the save.
    // They differ if the store already had transactions.
    logLine(QStringLiteral("[ScreenshotDemo] seeded %1 transactions, %2 in store").arg(made.size()).arg(counted.value()));
}
