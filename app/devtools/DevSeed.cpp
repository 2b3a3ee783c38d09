// A development tool: fills an empty ledger with a sample worth testing on (entities,
// their accounts and months of transactions), so that the window has something to show
// and a large ledger is one command away. Writes only under TILLWISE_HOME or --home,
// privately as the program does. The same options and seed give the same ledger. The
// rows go in through the import's commit, as a statement's do.
#include "ProgramStart.h"
#include "core/Clock.h"
#include "core/DataDirectory.h"
#include "core/Decimal.h"
#include "core/PrivateFiles.h"
#include "core/SettingsStore.h"
#include "import/ImportResult.h"
#include "model/BankAccount.h"
#include "model/EntityPalette.h"
#include "model/FinancialEntity.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"

#include "VariedStatementText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <optional>
#include <limits>
#include <span>
#include <variant>

namespace {

constexpr qint64 maximumRows = 2'000'000;
constexpr int maximumEntities = 8;
constexpr int maximumYears = 50;

struct Options
{
    QString home;
    qint64 rows = 15;
    int entities = 2;
    int years = 1;
    quint32 seed = 1;
    bool varied = false;
};

// How a row reaches the statement, for a varied ledger: a card payment at a branch, a
// transfer with a person or a company, or a series (salary, rent, a direct debit) whose
// counterparty stays the same.
enum class Road { card, person, company, series };

// A kind of row: what it is called, its category, the range of its amount in cents
// (negative for spending), and its road.
struct Template
{
    const char *description;
    TransactionCategory category;
    qint64 fromCents;
    qint64 toCents;
    int weight;
    Road road = Road::card;
};

using C = TransactionCategory;

// The first rows of every month of a household's current account, then the mix the
// rest is drawn from: about as much comes in as goes out.
constexpr std::array householdMonth = {
    Template{"Loon", C::salary, 280000, 310000, 0, Road::series},
    Template{"Huur appartement", C::housing, -95000, -95000, 0, Road::series},
    Template{"Delhaize Leuven", C::groceries, -2500, -9500, 0},
    Template{"Engie Electrabel", C::utilities, -9000, -14000, 0, Road::series},
    Template{"Proximus", C::telecom, -4999, -4999, 0, Road::series},
};
constexpr std::array householdMix = {
    Template{"Colruyt Heverlee", C::groceries, -1500, -12000, 30},
    Template{"Delhaize Leuven", C::groceries, -800, -9000, 25},
    Template{"Bakkerij Vanhove", C::groceries, -250, -1800, 12},
    Template{"Restaurant De Markt", C::restaurants, -2500, -9000, 8},
    Template{"NMBS Leuven-Brussel", C::transport, -480, -2340, 8},
    Template{"Q8 Tankstation", C::car, -4000, -8500, 5},
    Template{"Apotheek Goris", C::health, -600, -4500, 4},
    Template{"Decathlon", C::sports, -1500, -12000, 3},
    Template{"Bol.com", C::shopping, -900, -15000, 6},
    Template{"Netflix", C::subscriptions, -1399, -1399, 2, Road::series},
    Template{"Kinepolis", C::entertainment, -1200, -3600, 2},
    Template{"Bijverdienste", C::sideIncome, 20000, 60000, 5, Road::person},
    Template{"Loon", C::salary, 150000, 170000, 2, Road::series},
    Template{"Terugbetaling mutualiteit", C::refunds, 1500, 6000, 3, Road::series},
};
constexpr std::array savingsMonth = {
    Template{"Spaaropdracht", C::savings, 25000, 50000, 0, Road::series},
};
constexpr std::array savingsMix = {
    Template{"Spaaropdracht", C::savings, 10000, 50000, 5, Road::series},
    Template{"Opname spaarrekening", C::savings, -10000, -50000, 4, Road::series},
    Template{"Getrouwheidspremie", C::savings, 100, 2500, 1, Road::series},
};
constexpr std::array businessMonth = {
    Template{"Factuur klant", C::revenue, 150000, 600000, 0, Road::company},
    Template{"Huur atelier", C::housing, -65000, -65000, 0, Road::series},
    Template{"Boekhouder", C::business, -18000, -24000, 0, Road::series},
};
constexpr std::array businessMix = {
    Template{"Factuur klant", C::revenue, 10000, 130000, 10, Road::company},
    Template{"Kantoorartikelen Lyreco", C::business, -1500, -25000, 15},
    Template{"Software-abonnement", C::subscriptions, -1200, -9900, 8, Road::company},
    Template{"Proximus Business", C::telecom, -6000, -9000, 4, Road::series},
    Template{"Total Energies", C::car, -5000, -11000, 8},
    Template{"Lunch met klant", C::restaurants, -3000, -12000, 6},
    Template{"RSZ-bijdrage", C::taxes, -60000, -150000, 2, Road::series},
    Template{"Bankkosten", C::bankFees, -300, -1500, 4, Road::series},
};

struct EntityKindName
{
    EntityKind kind;
    const char *name;
};
constexpr std::array<EntityKindName, maximumEntities> entityNames = {{
    {EntityKind::household, "Household"},
    {EntityKind::company, "Studio Peeters BV"},
    {EntityKind::soleProprietorship, "Atelier Janssens"},
    {EntityKind::nonprofit, "VZW De Buurt"},
    {EntityKind::clubOrAssociation, "Tennisclub Heverlee"},
    {EntityKind::foundation, "Stichting Lindenhof"},
    {EntityKind::company, "Bakkerij Maes NV"},
    {EntityKind::other, "Erfenis Claes"},
}};

// One account the rows go to, with the share of them it gets.
struct SeededAccount
{
    BankAccount account;
    std::span<const Template> month;
    std::span<const Template> mix;
    int share;
};

class Random : public variedtext::Draw
{
public:
    explicit Random(quint32 seed) : Draw(seed) {}
    // A version-4 UUID from the stream, so that the seed fixes the identifiers too.
    QUuid uuid()
    {
        std::array<uchar, 16> bytes{};
        for (uchar &byte : bytes)
            byte = uchar(between(0, 255));
        bytes[6] = uchar((bytes[6] & 0x0F) | 0x40);
        bytes[8] = uchar((bytes[8] & 0x3F) | 0x80);
        return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes.data()), 16));
    }
    const Template &pick(std::span<const Template> mix)
    {
        int total = 0;
        for (const Template &t : mix)
            total += t.weight;
        qint64 ticket = between(1, total);
        for (const Template &t : mix) {
            ticket -= t.weight;
            if (ticket <= 0)
                return t;
        }
        return mix.back();
    }
};

std::optional<qint64> number(const QCommandLineParser &parser, const QString &name, qint64 from, qint64 to,
                             QTextStream &err)
{
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok);
    if (ok && value >= from && value <= to)
        return value;
    err << "tillwise-devseed: --" << name << " takes a whole number from " << from << " to " << to << ", not \""
        << parser.value(name) << "\"" << Qt::endl;
    return std::nullopt;
}

// The options, or the exit code: 0 after --help, 2 for a mistake.
std::variant<Options, int> readOptions(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Fills an empty Tillwise ledger with sample entities, accounts and transactions.\n"
        "Writes only into TILLWISE_HOME or the folder --home names, never into your own data folder.\n"
        "The same options and seed give the same ledger."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this text."));
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("The data folder to seed (instead of TILLWISE_HOME)."),
                                  QStringLiteral("folder"));
    const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("Transactions to write (default 15)."),
                                  QStringLiteral("n"), QStringLiteral("15"));
    const QCommandLineOption entities(
        QStringLiteral("entities"),
        QStringLiteral("Financial entities, 0 to %1 (default 2); 0 leaves the accounts without one.")
            .arg(maximumEntities),
        QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption years(QStringLiteral("years"),
                                   QStringLiteral("Years back the rows may go, up to this month (default 1)."),
                                   QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the sample (default 1)."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption varied(
        QStringLiteral("varied"),
        QStringLiteral("Counterparties and descriptions as real statements give them (a shop's branch and terminal, "
                       "people and companies with their accounts), instead of one text per kind of row."));
    parser.addOptions({help, home, rows, entities, years, seed, varied});
    if (!parser.parse(arguments)) {
        err << "tillwise-devseed: " << parser.errorText() << "\n\n" << parser.helpText();
        return 2;
    }
    if (parser.isSet(help)) {
        out << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "tillwise-devseed: unexpected \"" << parser.positionalArguments().first() << "\"\n\n"
            << parser.helpText();
        return 2;
    }
    Options options;
    const auto rowCount = number(parser, rows.names().first(), 0, maximumRows, err);
    const auto entityCount = number(parser, entities.names().first(), 0, maximumEntities, err);
    const auto yearCount = number(parser, years.names().first(), 1, maximumYears, err);
    const auto seedValue = number(parser, seed.names().first(), 0, std::numeric_limits<quint32>::max(), err);
    if (!rowCount || !entityCount || !yearCount || !seedValue)
        return 2;
    options.rows = *rowCount;
    options.entities = int(*entityCount);
    options.years = int(*yearCount);
    options.seed = quint32(*seedValue);
    options.varied = parser.isSet(varied);
    if (parser.isSet(home)) {
        if (parser.value(home).isEmpty()) {
            err << "tillwise-devseed: --home needs a folder" << Qt::endl;
            return 2;
        }
        options.home = QDir(parser.value(home)).absolutePath();
    } else {
        options.home = qEnvironmentVariable("TILLWISE_HOME");
    }
    if (options.home.isEmpty()) {
        err << "tillwise-devseed: refusing to seed without TILLWISE_HOME or --home: it would write into your own "
               "ledger ("
            << dataDirectory() << ")" << Qt::endl;
        return 2;
    }
    return options;
}

// With `lines`, the row's counterparty and description as a statement gives them; the
// draws from `random` are the same either way.
Transaction row(Random &random, const Template &kind, const QDate &day, const QDateTime &now,
                variedtext::Lines *lines)
{
    const QDateTime date = day.startOfDay().addSecs(9 * 3600 + random.between(0, 10 * 3600));
    const Decimal amount = Decimal::fromParts(random.between(kind.fromCents, kind.toCents), -2);
    QString description = QString::fromUtf8(kind.description);
    std::optional<QString> counterparty;
    if (lines) {
        const QString name = description.toUpper();
        const bool incoming = kind.fromCents > 0;
        variedtext::Line line;
        switch (kind.road) {
        case Road::card: line = lines->card(name, day); break;
        case Road::person: line = lines->transfer(incoming, false); break;
        case Road::company: line = lines->transfer(incoming, true); break;
        case Road::series: line = lines->series(name, day, incoming); break;
        }
        description = line.description;
        counterparty = line.counterparty;
    }
    return Transaction(random.uuid(), date, description, amount, QStringLiteral("EUR"), counterparty,
                       std::nullopt, kind.category, std::nullopt, std::nullopt, false, BankSource::kbc, now);
}

// The account's rows, newest month first: each month opens with the month's fixed rows,
// then draws from the mix, until `count` rows are made. The newest day is yesterday, so
// that no row lies after now and a seed gives the same rows all day.
QList<Transaction> rowsFor(const SeededAccount &seeded, qint64 count, int months, Random &random, const QDateTime &now,
                           variedtext::Lines *lines)
{
    QList<Transaction> rows;
    rows.reserve(count);
    const qint64 perMonth = std::max<qint64>(qint64(seeded.month.size()), (count + months - 1) / months);
    const QDate today = now.date();
    const QDate thisMonth(today.year(), today.month(), 1);
    // On the first of a month this month has no day yet: one month further back instead.
    const int span = months + (today.day() == 1 ? 1 : 0);
    for (int back = 0; back < span && rows.size() < count; ++back) {
        const QDate month = thisMonth.addMonths(-back);
        const int lastDay = back == 0 ? today.day() - 1 : month.daysInMonth();
        if (lastDay < 1)
            continue;
        for (qint64 slot = 0; slot < perMonth && rows.size() < count; ++slot) {
            const Template &kind =
                slot < qint64(seeded.month.size()) ? seeded.month[size_t(slot)] : random.pick(seeded.mix);
            const int day = slot < qint64(seeded.month.size()) ? int(std::min<qint64>(slot * 2 + 1, lastDay))
                                                              : int(random.between(1, lastDay));
            rows.append(row(random, kind, QDate(month.year(), month.month(), day), now, lines));
        }
    }
    return rows;
}

std::shared_ptr<FinancialEntity> makeEntity(int index, Random &random)
{
    const EntityKindName &named = entityNames.at(size_t(index));
    const QStringList &colours = EntityPalette::colorIdentifiers();
    return std::make_shared<FinancialEntity>(random.uuid(), QString::fromUtf8(named.name), named.kind,
                                             QStringLiteral("BE"), QStringLiteral("EUR"), std::nullopt,
                                             colours.at(index % colours.size()), index);
}

BankAccount makeAccount(Random &random, const QString &name, BankSource bank, std::optional<QString> iban,
                        AccountType type, const QString &icon, const QString &colour, qint64 startingCents,
                        const std::optional<QUuid> &entity, const QDateTime &now, int order)
{
    return BankAccount(random.uuid(), name, bank, std::move(iban), std::nullopt, type, icon, colour, false,
                       Decimal::fromParts(startingCents, -2), std::nullopt, entity, now.addSecs(order - 60));
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any file: what this writes is as private as what the program writes.
    prepareProgramStart();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tillwise"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const std::variant<Options, int> read = readOptions(QCoreApplication::arguments(), out, err);
    if (const int *exitCode = std::get_if<int>(&read))
        return *exitCode;
    const Options &options = std::get<Options>(read);
    qputenv("TILLWISE_HOME", QFile::encodeName(options.home));
    if (!PrivateFiles::tighten(dataDirectory())) {
        err << "tillwise-devseed: the folder " << dataDirectory() << " cannot be made private" << Qt::endl;
        return 1;
    }

    SettingsStore settings(SettingsStore::standardFilePath());
    SettingsStore::setStandard(&settings);
    auto container = ModelContainerFactory::makeLocalContainer(false);
    if (!container) {
        err << "tillwise-devseed: no store: " << container.error().localizedDescription() << Qt::endl;
        return 1;
    }
    ModelContext &context = container.value()->mainContext();
    TransactionStore store(context, settings);
    FinancialEntityStore &entities = store.financialEntityStore();
    BankAccountStore &accounts = store.bankAccountStore();
    if (!entities.isLegacyMode() || !accounts.allAccounts().isEmpty() || store.transactionCount() > 0) {
        err << "tillwise-devseed: the ledger in " << dataDirectory() << " is not empty; nothing seeded" << Qt::endl;
        return 1;
    }

    Random random(options.seed);
    const QDateTime now = Clock::now();
    QList<std::shared_ptr<FinancialEntity>> made;
    for (int i = 0; i < options.entities; ++i) {
        made.append(makeEntity(i, random));
        if (!entities.create(made.last()).ok()) {
            err << "tillwise-devseed: could not save the entities" << Qt::endl;
            return 1;
        }
    }
    if (!made.isEmpty() && !entities.setDefaultEntityId(made.first()->id())) {
        err << "tillwise-devseed: could not write the settings" << Qt::endl;
        return 1;
    }

    const std::optional<QUuid> household = made.isEmpty() ? std::nullopt : std::optional<QUuid>(made.first()->id());
    QList<SeededAccount> seeded;
    seeded.append({makeAccount(random, QStringLiteral("KBC Zichtrekening"), BankSource::kbc,
                               QStringLiteral("BE68539007547034"), AccountType::current,
                               QStringLiteral("building.columns"), QStringLiteral("#3F77D8"), 245000, household, now, 0),
                   householdMonth, householdMix, 60});
    seeded.append({makeAccount(random, QStringLiteral("Spaarrekening"), BankSource::kbc, std::nullopt,
                               AccountType::savings, QStringLiteral("banknote.fill"), QStringLiteral("#33B272"), 800000,
                               household, now, 1),
                   savingsMonth, savingsMix, 5});
    for (qsizetype i = 1; i < made.size(); ++i) {
        seeded.append({makeAccount(random, made.at(i)->displayName() + QStringLiteral(" Zakelijk"),
                                   BankSource::belfius, std::nullopt, AccountType::business,
                                   QStringLiteral("briefcase.fill"), QStringLiteral("#F28C3F"), 520000,
                                   made.at(i)->id(), now, int(i) + 1),
                       businessMonth, businessMix, int(35 / (made.size() - 1))});
    }
    for (const SeededAccount &account : std::as_const(seeded)) {
        if (!accounts.upsert(account.account).ok()) {
            err << "tillwise-devseed: could not save the accounts" << Qt::endl;
            return 1;
        }
    }
    store.bankAccountsDidChange();

    // Each account's share of the rows; what rounding leaves goes to the first.
    int shares = 0;
    for (const SeededAccount &account : std::as_const(seeded))
        shares += account.share;
    QList<qint64> counts;
    qint64 given = 0;
    for (const SeededAccount &account : std::as_const(seeded)) {
        counts.append(options.rows * account.share / shares);
        given += counts.last();
    }
    counts.first() += options.rows - given;

    const int months = options.years * 12;
    // A stream of its own, so that a varied ledger has the same ids, days and amounts.
    std::optional<variedtext::Lines> lines;
    if (options.varied)
        lines.emplace(options.seed ^ 0x5EEDu);
    qint64 written = 0;
    for (qsizetype i = 0; i < seeded.size(); ++i) {
        if (counts.at(i) == 0)
            continue;
        ImportResult rows;
        rows.transactions = rowsFor(seeded.at(i), counts.at(i), months, random, now, lines ? &*lines : nullptr);
        // The import's own road: one save of rows written from their values.
        const TransactionStore::CommitOutcome outcome = store.commitImport(rows, seeded.at(i).account.id(), false);
        if (outcome.failed || outcome.refused) {
            err << "tillwise-devseed: could not save the transactions"
                << (store.lastError() ? ": " + store.lastError()->localizedDescription() : QString()) << Qt::endl;
            return 1;
        }
        written += outcome.inserted;
    }
    err << "seeded " << written << " transactions in " << seeded.size() << " accounts of " << made.size()
        << " entities into " << dataDirectory() << Qt::endl;
    return 0;
}
