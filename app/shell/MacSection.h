#pragma once

#include "core/Enum.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

class FinancialEntity;

// The 19 places the sidebar shows, in sidebar order; the raw value is the case name.
enum class MacSection {
    journal, goals, emergencyFund, budgets,
    insights, askAI, financialHealth, forecast, subscriptions,
    netWorth, fire, whatIf, progressJournal,
    transactions, accounts, entities, portfolio, rules, data,
};

// The four sidebar headings.
enum class MacSectionGroup { overview, understand, wealth, manage };

QString rawValue(MacSection section);
template<> std::optional<MacSection> fromRawValue<MacSection>(QStringView raw);
template<> const QList<MacSection> &allCases<MacSection>();

QString rawValue(MacSectionGroup group);
template<> std::optional<MacSectionGroup> fromRawValue<MacSectionGroup>(QStringView raw);
template<> const QList<MacSectionGroup> &allCases<MacSectionGroup>();

// What the window knows of each section.
class MacSectionInfo
{
public:
    static MacSectionGroup group(MacSection section);
    static QString titleKey(MacSection section);
    // Localised.
    static QString title(MacSection section);
    // The symbol name (drawn through SymbolIcons).
    static QString iconName(MacSection section);
    // Journal and transactions: the list with selection, inspector and filters.
    static bool listsTransactions(MacSection section);
    // Accounts and portfolio: not limited to the selected entity.
    static bool spansAllEntities(MacSection section);

    static QString titleKey(MacSectionGroup group);
    static QString title(MacSectionGroup group);
    static QList<MacSection> sections(MacSectionGroup group);
    // The sections the sidebar shows while `entity` is selected: business and other
    // organisation kinds hide financial health, FIRE and what-if.
    static QList<MacSection> sections(MacSectionGroup group, const std::shared_ptr<FinancialEntity> &entity);
    // Hidden for a selected entity of that kind.
    static bool isHidden(MacSection section, const std::shared_ptr<FinancialEntity> &entity);

    MacSectionInfo() = delete;
};
