/*
 * Answers header-cell lookups from the rows compiled in through BankHeaders.inc. The first lookup
 * builds one shared table: a list in row order and a hash from header text to position in that
 * list. find() normalises the cell and goes through the hash; rank() and bankOfLayout() both build
 * on find(), so they agree on which cells are known.
 */
#include "import/BankHeaderTable.h"

#include "import/ReaderText.h"

#include <QHash>

namespace {

struct BankHeaderRow
{
    const char16_t *header;
    const char16_t *role;
    int rank;
    const char16_t *banks;  // comma-separated, as bank-headers.tsv's "where" names them
};

#include "import/BankHeaders.inc"

struct Table
{
    QList<BankHeaderTable::Entry> entries;
    QHash<QString, qsizetype> byHeader;
};

const Table &table()
{
    // Initialised once even when threads race on the first call; nothing writes to it later, so
    // references into it stay valid.
    static const Table built = [] {
        Table t;
        for (const BankHeaderRow &row : bankHeaderRows) {
            // The generator accepts only role raw values.
            const std::optional<ColumnRole> role = fromRawValue<ColumnRole>(QStringView(row.role));
            Q_ASSERT(role);
            BankHeaderTable::Entry entry{QString::fromUtf16(row.header), role.value_or(ColumnRole::ignore), row.rank,
                                         QString::fromUtf16(row.banks).split(u',')};
            // Runs before the append, while the size is still the new entry's index, and before
            // the move takes its header. Of two rows with one header, find() gives the later;
            // entries() lists both.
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
    // A known header asked for under another role counts as unranked too.
    return entry && entry->role == role ? entry->rank : unrankedRank;
}

const QList<BankHeaderTable::Entry> &BankHeaderTable::entries()
{
    return table().entries;
}

std::optional<BankSource> BankHeaderTable::bankOfLayout(const QStringList &headers)
{
    // The names the table writes; Beobank and Keytrade have no bank source.
    static const std::pair<QStringView, BankSource> sources[] = {
        {u"KBC", BankSource::kbc},         {u"BNP Paribas Fortis", BankSource::fortis},
        {u"Belfius", BankSource::belfius}, {u"ING", BankSource::ing},
        {u"Argenta", BankSource::argenta}, {u"Crelan", BankSource::crelan},
    };
    std::optional<QStringList> common;
    QStringList alone;  // banks that write a cell no other bank writes
    for (const QString &header : headers) {
        const std::optional<Entry> entry = find(header);
        if (!entry)
            continue;
        if (entry->banks.size() == 1)
            alone.append(entry->banks.first());
        if (!common) {
            common = entry->banks;
            continue;
        }
        // Keeps only banks that write every known cell so far: {KBC, ING} then {ING, Belfius}
        // leaves {ING}. Once empty, it stays empty and no bank is named.
        common->removeIf([&entry](const QString &bank) { return !entry->banks.contains(bank); });
    }
    // "Datum", "Bedrag" and "Tegenpartij" are any export's: a bank's own cell must be among them.
    if (!common || common->size() != 1 || !alone.contains(common->first()))
        return std::nullopt;
    for (const auto &[name, source] : sources) {
        if (common->first() == name)
            return source;
    }
    return std::nullopt;
}
