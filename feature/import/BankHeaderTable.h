#pragma once

#include "model/BankSource.h"
#include "model/ColumnRole.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The header cells of the big Belgian banks' CSV exports (bank-headers.tsv), each with
// the role of its column and its rank among the columns of that role: the column
// classifier takes a hit here before its keyword lists, and the CSV reader reads the
// columns of one role in rank order. Built once; any thread.
class BankHeaderTable
{
public:
    struct Entry
    {
        QString header;  // lower case, trimmed
        ColumnRole role = ColumnRole::ignore;
        int rank = 1;
        QStringList banks;  // the banks whose exports write the cell
    };

    static constexpr int unrankedRank = 100;

    // The entry whose header equals the cell lower-cased and trimmed of blanks; none
    // when no bank writes it.
    static std::optional<Entry> find(QStringView header);
    // The cell's rank when the table gives it this role, else unrankedRank.
    static int rank(QStringView header, ColumnRole role);
    // Every entry, in file order.
    static const QList<Entry> &entries();
    // The bank whose export a header row is: the one bank that writes every cell of it
    // the table knows, one of them a cell no other bank writes; none otherwise, or when
    // that bank is one without a bank source of its own.
    static std::optional<BankSource> bankOfLayout(const QStringList &headers);

    BankHeaderTable() = delete;
};
