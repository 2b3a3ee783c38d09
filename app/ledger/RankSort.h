#pragma once

#include <cstdint>
#include <vector>

// Sorting the table's rows by precomputed ranks instead of comparing the rows: each sort
// key is a rank per snapshot position (equal values share a rank), the keys of a row are
// packed into one 64-bit number, and a stable radix sort orders the rows by it. Pure
// functions, any thread.
namespace RankSort {

// The place of every key in the ascending order of the distinct keys (equal keys share
// one), and the largest place (0 for no keys).
struct Ranks
{
    std::vector<uint32_t> ranks;
    uint32_t maximum = 0;
};
Ranks denseRanks(const std::vector<int64_t> &keys);

// One sort key: the ranks by position, their largest value, and the direction.
struct Key
{
    const Ranks *ranks = nullptr;
    bool ascending = true;
};

// Room a caller keeps from one sort to the next: on a large table, fresh memory for every
// sort would cost more to touch than the sort itself.
struct Scratch
{
    std::vector<uint64_t> keys;
    std::vector<uint64_t> spareKeys;
    std::vector<uint32_t> values;
    std::vector<uint32_t> spareValues;
};

// Sorts `rows` (positions into the ranks) by the keys, the first deciding; rows equal
// under every key keep their order. Rows already in order take no room. False, and
// `rows` untouched, when the keys together need more than 64 bits.
bool sort(std::vector<uint32_t> &rows, const std::vector<Key> &keys, Scratch &scratch);

}  // namespace RankSort
