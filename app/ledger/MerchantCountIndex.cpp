#include "ledger/MerchantCountIndex.h"

#include "model/MerchantNormalizationService.h"

MerchantCountIndex::MerchantCountIndex(const QList<Transaction> &rows)
{
    // The name depends only on the text it is made from (an empty counterparty is still
    // the counterparty), and a ledger repeats its merchants: count the texts first.
    QHash<QString, qsizetype> texts;
    for (const Transaction &row : rows) {
        const std::optional<QString> &counterparty = row.counterparty();
        ++texts[counterparty ? *counterparty : row.description()];
    }
    m_counts.reserve(texts.size());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        m_counts[MerchantNormalizationService::normalize(it.key())] += it.value();
}
