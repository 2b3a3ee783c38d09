// A development tool: fills the ledger under TILLWISE_HOME with a small sample through
// the stores, so that the window has something to show (scripts/screenshots).
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "model/BankAccount.h"
#include "model/FinancialEntity.h"
#include "persistence/ModelContainer.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContext.h"
#include "model/TransactionEntity.h"
#include "stores/BankAccountStore.h"
#include "stores/FinancialEntityStore.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

struct Row
{
    int monthsBack;
    int day;
    const char *description;
    const char *amount;
    TransactionCategory category;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    auto container = ModelContainerFactory::makeLocalContainer(false);
    if (!container) {
        err << "no store: " << container.error().localizedDescription() << Qt::endl;
        return 1;
    }
    ModelContext &context = container.value()->mainContext();
    SettingsStore &settings = SettingsStore::standard();
    FinancialEntityStore entities(context, settings);
    BankAccountStore accounts(context, settings);
    if (!entities.isLegacyMode()) {
        err << "the ledger already holds entities; nothing seeded" << Qt::endl;
        return 0;
    }

    auto household = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Household"),
                                                       EntityKind::household, QStringLiteral("BE"),
                                                       QStringLiteral("EUR"), std::nullopt, QStringLiteral("blue"), 0);
    auto studio = std::make_shared<FinancialEntity>(QUuid::createUuid(), QStringLiteral("Studio Peeters BV"),
                                                    EntityKind::company, QStringLiteral("BE"), QStringLiteral("EUR"),
                                                    std::nullopt, QStringLiteral("orange"), 1);
    if (!entities.create(household).ok() || !entities.create(studio).ok()) {
        err << "could not save the entities" << Qt::endl;
        return 1;
    }
    entities.setDefaultEntityId(household->id());
    const BankAccount current(QStringLiteral("KBC Zichtrekening"), BankSource::kbc, QStringLiteral("BE68539007547034"),
                              std::nullopt, AccountType::current, QStringLiteral("building.columns"),
                              QStringLiteral("#3F77D8"), false, Decimal(2450), std::nullopt, household->id());
    const BankAccount savings(QStringLiteral("Spaarrekening"), BankSource::kbc, std::nullopt, std::nullopt,
                              AccountType::savings, QStringLiteral("banknote.fill"), QStringLiteral("#33B272"), false,
                              Decimal(8000), std::nullopt, household->id());
    const BankAccount business(QStringLiteral("Belfius Business"), BankSource::belfius, std::nullopt, std::nullopt,
                               AccountType::business, QStringLiteral("briefcase.fill"), QStringLiteral("#F28C3F"),
                               false, Decimal(5200), std::nullopt, studio->id());
    for (const BankAccount &account : {current, savings, business}) {
        if (!accounts.upsert(account).ok()) {
            err << "could not save the accounts" << Qt::endl;
            return 1;
        }
    }

    const Row rows[] = {
        {0, 2, "Delhaize Leuven", "-64.35", TransactionCategory::groceries},
        {0, 3, "Loon maart", "2890.00", TransactionCategory::salary},
        {0, 5, "Proximus", "-49.99", TransactionCategory::telecom},
        {0, 6, "NMBS Leuven-Brussel", "-23.40", TransactionCategory::transport},
        {0, 8, "Colruyt Heverlee", "-82.10", TransactionCategory::groceries},
        {0, 9, "Huur appartement", "-950.00", TransactionCategory::housing},
        {0, 11, "Engie Electrabel", "-118.00", TransactionCategory::utilities},
        {1, 2, "Delhaize Leuven", "-58.70", TransactionCategory::groceries},
        {1, 3, "Loon februari", "2890.00", TransactionCategory::salary},
        {1, 9, "Huur appartement", "-950.00", TransactionCategory::housing},
        {1, 14, "Restaurant De Markt", "-76.50", TransactionCategory::restaurants},
        {1, 20, "Apotheek Goris", "-18.95", TransactionCategory::health},
        {2, 3, "Loon januari", "2890.00", TransactionCategory::salary},
        {2, 9, "Huur appartement", "-950.00", TransactionCategory::housing},
        {2, 17, "Decathlon", "-45.00", TransactionCategory::sports},
    };
    const QDate today = Clock::now().date();
    for (const Row &row : rows) {
        const QDate month = QDate(today.year(), today.month(), 1).addMonths(-row.monthsBack);
        const QDate day(month.year(), month.month(), std::min(row.day, month.daysInMonth()));
        const QDateTime date = day.startOfDay().addSecs(9 * 3600);
        Transaction value(QUuid::createUuid(), date, QString::fromUtf8(row.description),
                          *Decimal::parse(QString::fromLatin1(row.amount)), QStringLiteral("EUR"), std::nullopt,
                          std::nullopt, row.category, std::nullopt, std::nullopt, false, BankSource::kbc, date,
                          std::nullopt, current.id());
        value.setCategory(row.category);
        context.insert(std::make_shared<TransactionEntity>(value));
    }
    if (auto saved = context.save(); !saved) {
        err << "could not save the transactions: " << saved.error().localizedDescription() << Qt::endl;
        return 1;
    }
    err << "seeded " << std::size(rows) << " transactions" << Qt::endl;
    return 0;
}
