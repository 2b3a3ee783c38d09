#pragma once

#include "categorization/KeywordList.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

struct KeywordCategorizerData;

// Assigns a built-in category from fixed keyword lists of Belgian and Dutch
// shops, brands and institutions and Dutch, French, German and English words.
// Payment wording and generic words (PaymentWording) decide nothing on their own: a
// step that matched only through them answers below 0.8, and only when no step matched
// otherwise.
// Offline, stateless, always answers; safe to use from any thread.
class TransactionCategorizer
{
public:
    struct Categorization
    {
        TransactionCategory category;
        std::optional<TransactionSubcategory> subcategory;
        float confidence;

        bool operator==(const Categorization &) const = default;
    };

    TransactionCategorizer();

    // Positive amounts go through the income chain, zero and negative ones
    // through the expense chain. Of the steps that match, the one with the most specific
    // keyword decides (the longest; at equal length several words over one, then the
    // chain's order). Fee or interest wording beside a card, account or direct-debit
    // word makes an expense a bank charge whatever else matched.
    Categorization categorize(const Transaction &transaction) const;
    // A copy of every transaction carrying the keyword answer (category, its raw
    // value, subcategory, confidence), in input order.
    QList<Transaction> categorize(const QList<Transaction> &transactions) const;
    // The same answer written into each transaction of the list, without a second copy;
    // a long list is shared with the global thread pool's free threads, this one working
    // too, and the call returns once every row has its answer.
    void categorizeInPlace(QList<Transaction> &transactions) const;

    // Counterparty, description and communication, those present, joined by one blank.
    static QString combinedText(const Transaction &transaction);
    // Whether at least one keyword matches in the lower-cased text.
    bool matches(QStringView text, const QStringList &patterns) const;
    // Whether at least one keyword matches in at least one of the lower-cased texts.
    bool matches(const QList<QString> &texts, const QStringList &patterns) const;

    const QStringList &patterns(KeywordList list) const;
#include "categorization/KeywordListMembers.inc"

private:
    // The bank-charge answer when fee wording stands beside a context word in the text.
    std::optional<Categorization> feeAnswer(QStringView searchable) const;

    const KeywordCategorizerData *m_data;
};
