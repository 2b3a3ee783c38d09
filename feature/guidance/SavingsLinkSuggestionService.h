#pragma once

#include "model/SavingsGoal.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <optional>

// A goal proposed for a transaction that is not yet linked to one, and why.
class SavingsLinkSuggestion
{
public:
    enum class Reason { nameMatch, transferCategory, keywordMatch };

    SavingsLinkSuggestion(QUuid id, Transaction transaction, SavingsGoal suggestedGoal, Reason reason);

    const QUuid &id() const { return m_id; }
    const Transaction &transaction() const { return m_transaction; }
    const SavingsGoal &suggestedGoal() const { return m_suggestedGoal; }
    Reason reason() const { return m_reason; }

private:
    QUuid m_id;
    Transaction m_transaction;
    SavingsGoal m_suggestedGoal;
    Reason m_reason;
};

size_t qHash(SavingsLinkSuggestion::Reason reason, size_t seed = 0) noexcept;

// Up to three goals to link this month's unlinked transactions to, one per transaction:
// first by a word of a goal's name in the transaction's texts, then incoming transfers
// and savings of a multiple of 10, then savings-account and internal-transfer words (the
// least advanced goal for these two). The goals are used as given. "This month" is the
// month of Clock::now() in the process's zone. Pure otherwise; any thread.
class SavingsLinkSuggestionService
{
public:
    static const QStringList &transferKeywords();
    static constexpr int maxSuggestions = 3;

    static QList<SavingsLinkSuggestion> suggestions(const QList<Transaction> &transactions,
                                                    const QList<SavingsGoal> &goals);
    static QList<SavingsLinkSuggestion> suggestions(const QList<Transaction> &transactions,
                                                    const QList<SavingsGoal> &goals, const QDateTime &now,
                                                    const QTimeZone &calendar);

    static std::optional<SavingsLinkSuggestion> matchByName(const Transaction &transaction,
                                                            const QList<SavingsGoal> &goals);
    static std::optional<SavingsLinkSuggestion> matchByTransferCategory(const Transaction &transaction,
                                                                        const QList<SavingsGoal> &goals);
    static std::optional<SavingsLinkSuggestion> matchByKeyword(const Transaction &transaction,
                                                               const QList<SavingsGoal> &goals);

    SavingsLinkSuggestionService() = delete;
};
