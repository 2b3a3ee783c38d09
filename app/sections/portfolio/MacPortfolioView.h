#pragma once

#include "core/Decimal.h"
#include "model/BankAccount.h"
#include "model/Transaction.h"
#include "widgets/KeyedRun.h"
#include "widgets/SectionView.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;
class TransactionStore;

// The portfolio section: every active financial entity side by side with its balance,
// its number of accounts (archived ones too) and of transactions, and below them the
// total when two or more entities share one currency code (compared upper-cased), or a
// note that the currencies differ. Amounts are written as euros. Read-only; the rows
// are computed in the thread pool once per change of the ledger, and the cards keep the
// previous figures until they arrive. The store must outlive the view. GUI thread.
class MacPortfolioView : public SectionView
{
    Q_OBJECT

public:
    struct Row
    {
        QUuid id;
        Decimal balance;
        qint64 accountCount = 0;
        qint64 transactionCount = 0;
        qint64 otherCurrency = 0;  // rows listed but left out of the balance
        bool operator==(const Row &) const = default;
    };
    using Rows = QHash<QUuid, Row>;
    // What the pool needs of an entity, taken on the GUI thread.
    struct EntityInput
    {
        QUuid id;
        QSet<QUuid> accountIds;
        bool takesRowsWithoutAccount = false;
        QString currencyCode = QStringLiteral("EUR");  // what its balance adds
    };

    explicit MacPortfolioView(TransactionStore &store, QWidget *parent = nullptr);

    // Pure: the rows of the entities over the accounts and the whole ledger.
    static Rows computeRows(const QList<EntityInput> &entities, const QList<BankAccount> &accounts,
                            const QList<Transaction> &transactions);
    // The one currency code of the entities (trimmed, upper-cased), none when they differ.
    static std::optional<QString> commonCurrencyCode(const QStringList &codes);

    // The inputs as the store gives them now.
    QList<EntityInput> entityInputs() const;
    const Rows &rows() const { return m_rows; }
    bool isUpToDate() const { return !m_run.isRunning() && m_run.result().has_value(); }
    bool isShowingEmptyState() const;
    QWidget *totalCard() const { return m_totalCard; }
    QWidget *mixedNote() const { return m_mixedNote; }
    QList<QWidget *> cards() const { return m_cards; }
    void reload() override { recompute(); }

private:
    void recompute();
    void rebuild();

    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    QWidget *m_totalCard = nullptr;
    QWidget *m_mixedNote = nullptr;
    QList<QWidget *> m_cards;
    Rows m_rows;
    KeyedRun<Rows> m_run;
};
