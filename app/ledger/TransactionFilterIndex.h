#pragma once

#include "analysis/FilteredSelectionSummary.h"
#include "ledger/RankSort.h"
#include "model/CustomCategory.h"
#include "model/Transaction.h"
#include "model/TransactionScope.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The window's filter over one snapshot of the ledger: the same rows as
// TransactionScope::filter, in the snapshot's order, as positions into the snapshot.
//
// Per snapshot it keeps each row's instant; on the first search it also folds every
// row's merchant name and description once into one text, so a keystroke is one scan
// of that text, and a query that only grows (no amount in it) narrows the previous
// result instead of scanning again. With the texts it keeps each row's amount as a whole
// number and its currency as a small id, so that the totals of a search's rows are added
// without reading the rows. The folding can be started on a worker thread as
// soon as a snapshot arrives (`foldInBackground`), so that the first keystroke of a
// search does not pay for it. Holds the snapshot (an implicitly shared list: no row is
// copied). GUI thread, or any one thread at a time.
//
// The dates, the sort ranks and the rows' categories are worked out once per list, not
// once per index: every index given the same list (the journal's and the Transactions'
// sections over one entity's rows, a section made again at a switch) shares them, so a
// new section over a list it has seen reads none of its rows again for them (KeptForList:
// kept for the last few lists while someone else holds them).
class TransactionFilterIndex
{
public:
    // Replaces the snapshot; a list that shares its data with the current one keeps
    // everything worked out so far.
    void setSnapshot(const QList<Transaction> &rows);
    const QList<Transaction> &snapshot() const { return m_rows; }
    // Changes with every new snapshot.
    quint64 generation() const { return m_generation; }

    std::vector<uint32_t> filter(const TransactionScope &scope, const QTimeZone &calendar,
                                 const QList<CustomCategory> &customCategories);
    // The summary of the snapshot's `rows`, the same as FilteredSelectionSummary::add gives
    // for each; with `countedCurrency`, a row in another currency
    // (TransactionStore::isInCurrency) is counted among the lines but not in the money.
    FilteredSelectionSummary summary(const std::vector<uint32_t> &rows,
                                     const std::optional<QString> &countedCurrency) const;

    // Starts folding this snapshot's texts on Qt's global thread pool, unless they are
    // folded or being folded already. The first search then takes the result, waiting
    // for what is left of it; a new snapshot drops it unused, to finish on its own (the
    // application's exit waits for Qt's global pool, so it must run with a QCoreApplication).
    void foldInBackground();
    // Whether the texts of this snapshot are folded, or being folded.
    bool textFoldedOrPending() const { return m_hasText || m_pendingGeneration == m_generation; }

    // Milliseconds since the epoch of the row's date.
    qint64 dateMs(uint32_t row) const { return m_dateMs[row]; }
    // The first row of each distinct stored category text, in the snapshot's order.
    const std::vector<uint32_t> &firstRowOfEachCategory();
    // Each row's place in the code-unit order of the merchant names, in the order of
    // the dates and in the numeric order of the amounts (equal values share a place):
    // the sort keys of the table, each worked out once per snapshot when first asked.
    const RankSort::Ranks &merchantRanks();
    const RankSort::Ranks &dateRanks();
    const RankSort::Ranks &amountRanks();

    // Where `needle` first starts in `text` at or after `from`, or -1: code units compared
    // as they are (the texts are folded already), several times faster than
    // QStringView::indexOf over a long text.
    static qsizetype findText(QStringView text, qsizetype from, QStringView needle);

private:
    struct Shared;
    // The shared part of `rows`: the one made already while the list is held, else a new one.
    static std::shared_ptr<const Shared> sharedFor(const QList<Transaction> &rows);
    // The current snapshot's shared part (an empty snapshot's before the first).
    const Shared &shared();

    struct BaseKey
    {
        std::optional<qint64> lowerMs;
        std::optional<qint64> upperMs;
        TransactionScope::Direction direction = TransactionScope::Direction::all;
        std::optional<Decimal> minMagnitude;
        std::optional<Decimal> maxMagnitude;
        std::optional<QUuid> accountId;
        bool uncategorizedOnly = false;
        QList<CustomCategory> customCategories;

        bool operator==(const BaseKey &other) const;
    };

    // The folded texts of a snapshot: pure, any thread.
    struct FoldedText
    {
        QString text;
        std::vector<uint32_t> offsets;
        std::vector<uint16_t> categoryIds;
        QList<QString> categoryValues;
        std::vector<uint8_t> subcategoryIds;
        // Each amount times 10^amountScale, when every one fits 64 bits so.
        bool amountsFit = false;
        int amountScale = 0;
        std::vector<int64_t> amountUnits;
        std::vector<uint16_t> currencyIds;  // 0: not interned
        std::vector<uint32_t> currencyRows;  // by id - 1: the first row in that currency
    };
    static FoldedText foldTexts(const QList<Transaction> &rows);
    void buildText();
    // Marks the rows whose folded text holds `folded` (no separator in it): one scan.
    std::vector<bool> textHits(const QString &folded) const;
    bool passesBase(const Transaction &row, uint32_t index, const BaseKey &key) const;

    QList<Transaction> m_rows;
    quint64 m_generation = 0;
    std::shared_ptr<const Shared> m_shared;
    const qint64 *m_dateMs = nullptr;  // the shared dates

    // Folded "merchant U+FFFF description U+FFFF" of every row, one after the other.
    bool m_hasText = false;
    QString m_text;
    std::vector<uint32_t> m_offsets;  // row i spans [m_offsets[i], m_offsets[i + 1])
    std::vector<uint16_t> m_categoryIds;  // 0: no raw value
    QList<QString> m_categoryValues;      // by id - 1
    std::vector<uint8_t> m_subcategoryIds;  // 0: none, else the subcategory + 1
    bool m_amountsFit = false;
    int m_amountScale = 0;
    std::vector<int64_t> m_amountUnits;
    std::vector<uint16_t> m_currencyIds;
    std::vector<uint32_t> m_currencyRows;
    QFuture<FoldedText> m_pendingText;
    quint64 m_pendingGeneration = 0;  // the snapshot m_pendingText folds; 0: none

    // The previous search, for narrowing.
    struct Previous
    {
        quint64 generation = 0;
        BaseKey key;
        QString foldedQuery;
        bool hadAmount = false;
        std::vector<uint32_t> rows;
    };
    std::optional<Previous> m_previous;
};
