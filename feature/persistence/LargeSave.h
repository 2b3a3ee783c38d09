#pragma once

#include <QtGlobal>

#include <cstddef>

// The page cache a connection takes for one save of many rows (an import, a restore),
// set with ModelContext::limitPageCache() on a context of the save's own just before it.
// With the container's 8 MB, the index pages of a large ledger (the ids are random, so
// every insert lands elsewhere in their index) spill to the log again and again: at a
// million rows the save of 100,000 took 18 µs a row against 12.6 µs with this, a restore
// of a million rows twice the time. The cache grows only as the save touches pages, and
// goes with the context.
constexpr int largeSavePageCacheKiB = 64 * 1024;
// From how many stored rows an import's write takes it: a ledger of 100,000 rows, or an
// empty one, saves 100,000 more as fast without it, and 55 MB lighter.
constexpr qint64 largeSaveLedgerRows = 250000;
// From how many rows ModelContext::insertRows() into an empty table writes them before the
// table's indexes, which it makes again from the rows after them (in the same transaction):
// at a million rows, whose ids and dates come in no order, so that each insert lands
// elsewhere in those indexes, SQLite takes half the time so; at 100,000, whose indexes stay
// in the page cache, no less.
constexpr size_t largeSaveIndexesAfterRows = 250000;
