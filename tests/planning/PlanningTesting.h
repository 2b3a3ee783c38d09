/*
 * Builds short transactions and throwaway settings storage so that the planning test tables stay
 * compact. Amounts pass as text through dec() and become Decimal, so inputs and expected values
 * are parsed the same way. The fixture must be set up before its settings are used, and torn down
 * when the run ends.
 */
#pragma once

#include "core/Decimal.h"
#include "core/SettingsStore.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QMetaType>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <optional>

// Ledger lines for the planning tests, dated in the process's zone (the runner's TZ).
namespace planning_testing {

inline Decimal dec(const char *text)
{
    // The text must be a number that parses, because the result is unwrapped with no fallback.
    return Decimal::parse(QString::fromLatin1(text)).value();
}

inline QDateTime at(int year, int month, int day, QTime time = QTime(12, 0))
{
    return QDateTime(QDate(year, month, day), time);
}

inline Transaction line(const QDateTime &date, const char *amount,
                        std::optional<TransactionCategory> category = std::nullopt,
                        std::optional<QUuid> linkedGoal = std::nullopt,
                        std::optional<QString> counterparty = std::nullopt,
                        const QString &description = QStringLiteral("line"))
{
    // A fresh id on each call keeps lines with equal dates and amounts distinct.
    return Transaction(QUuid::createUuid(), date, description, dec(amount), QStringLiteral("EUR"),
                       std::move(counterparty), std::nullopt, category, std::nullopt, std::nullopt, false,
                       BankSource::unknown, date, linkedGoal);
}

// A settings file of its own in a temporary folder, made afresh for every test function.
class SettingsFixture
{
public:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_settings = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("settings.json")));
    }
    void cleanup()
    {
        // The store goes before its folder, since QTemporaryDir deletes the folder when destroyed;
        // the member order gives the same sequence in the destructor.
        m_settings.reset();
        m_dir.reset();
    }
    SettingsStore &settings() { return *m_settings; }
    QString filePath(const QString &name) const { return m_dir->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
};

}  // namespace planning_testing

// Needed to use an optional decimal as a test data column; the macro must stand outside the
// namespace.
Q_DECLARE_METATYPE(std::optional<Decimal>)
