#include "import/BankHeaderTable.h"

#include "import/ReaderText.h"

#include <QHash>

namespace {

struct BankHeaderRow
{
    const char16_t *header;
    const char16_t *role;
    int rank;
};

#include "import/BankHeaders.inc"

struct Table
{
    QList<BankHeaderTable::Entry> entries;
    QHash<QString, qsizetype> byHeader;
};

const Table &table()
{
    static const Table built = [] {
        Table t;
        for (const BankHeaderRow &row : bankHeaderRows) {
            // The generator accepts only role raw values.
            const std::optional<ColumnRole> role = fromRawValue<ColumnRole>(QStringView(row.role));
            Q_ASSERT(role);
            BankHeaderTable::Entry entry{QString::fromUtf16(row.header), role.value_or(ColumnRole::ignore), row.rank};
            t.byHeader.insert(entry.header, t.entries.size());
            t.entries.append(std::move(entry));
        }
        return t;
    }();
    return built;
}

} // namespace

std::optional<BankHeaderTable::Entry> BankHeaderTable::find(QStringView header)
{
    const Table &t = table();
    const auto it = t.byHeader.constFind(trimmedWhitespace(header.toString().toLower()));
    if (it == t.byHeader.constEnd())
        return std::nullopt;
    return t.entries.at(*it);
}

int BankHeaderTable::rank(QStringView header, ColumnRole role)
{
    const std::optional<Entry> entry = find(header);
    return entry && entry->role == role ? entry->rank : unrankedRank;
}

const QList<BankHeaderTable::Entry> &BankHeaderTable::entries()
{
    return table().entries;
}
