#pragma once

#include "model/Transaction.h"

#include <QHash>
#include <QList>
#include <QString>

// How many rows of one list of transactions carry each merchant name
// (`Transaction::merchantKey`). Made once per list, so that a selection looks its count
// up instead of normalising every row again: each distinct merchant text is normalised
// once. Keeps no row. Any one thread at a time.
class MerchantCountIndex
{
public:
    MerchantCountIndex() = default;
    explicit MerchantCountIndex(const QList<Transaction> &rows);

    // Rows of the list with this merchant name.
    qsizetype count(const QString &merchantKey) const { return m_counts.value(merchantKey); }
    qsizetype merchantCount() const { return m_counts.size(); }

private:
    QHash<QString, qsizetype> m_counts;
};
