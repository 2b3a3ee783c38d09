#pragma once

#include "core/Decimal.h"
#include "core/ScreenshotDemoSwitch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class BankAccountEntity;
class ModelContext;
class TransactionEntity;

// The self-contained demonstration run for screenshots ("-ScreenshotDemo"): the switch,
// the two fixed entity ids, the launch arguments of a screenshot run, the demonstration
// words and the seeding of the in-memory ledger. Seeding runs on the GUI thread; the
// rest may be read from any thread.
class ScreenshotDemo
{
public:
    ScreenshotDemo() = delete;

    static constexpr QLatin1StringView argument = screenshotDemoArgument;

    // True when one launch argument is exactly "-ScreenshotDemo"; read afresh each call.
    static bool isEnabled(const QStringList &arguments = QCoreApplication::arguments());

    static const QUuid &householdEntityId();
    static const QUuid &businessEntityId();
    // The nine arguments of a complete screenshot run.
    static const QStringList &launchArguments();

    // The labels a user reads in the demonstration ledger, in one language.
    struct Words {
        QString household;
        QString currentAccount;
        QString savingsAccount;
        QString businessAccount;
        QString salaryNote;
        QString savingsTransfer;
        QString emergencyFund;
        QString tripGoal;
        QString apartment;
        QString mortgage;
        QString car;

        // The language the window's texts are shown in.
        static Words current();
        // By the language of a locale name ("nl-BE", "es-419"); English for any other.
        static Words forLanguage(const QString &localeName);
    };

    // Registers seed() as the container factory's demo seeder and, in demo mode, puts a
    // throw-away settings store (a private temporary folder, overlaid by the arguments)
    // in place of the standard one, so a demo run never changes the user's settings.
    // Call once at program start, before the container is made.
    static void installForLaunch(const QStringList &arguments = QCoreApplication::arguments());

    // Fills the context with the demonstration ledger and saves once. Never throws:
    // a failed save or count is logged, and the ledger is rolled back by the engine.
    static void seed(ModelContext &context, const QDateTime &reference);

    // Day `day` at 10:00 local, `monthsBack` calendar months before the reference's day;
    // none when that lies after the reference.
    static std::optional<QDateTime> monthDay(int monthsBack, int day, const QDateTime &reference);

    using CounterpartyNumbers = QHash<QString, QString>;
    // Builds one transaction for `account` and appends it to `made`; inserts nothing.
    static void makeTransaction(const QDateTime &date, const Decimal &amount, const QString &counterparty,
                                const QString &category, const BankAccountEntity &account,
                                const std::optional<QString> &subcategory, const std::optional<QString> &description,
                                QList<std::shared_ptr<TransactionEntity>> &made,
                                const CounterpartyNumbers &counterpartyNumbers);
};
