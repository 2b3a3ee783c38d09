/*
 * Turns 64-bit keys into dense ranks and orders rows by several such ranks at once. denseRanks()
 * sorts the keys and numbers the distinct ones from 0; sort() packs a row's ranks into one number,
 * the first key in the highest bits, and sorts those numbers. Both use radixSort(), which leaves
 * its result in the Scratch's keys and values and writes each pass into the spare vectors.
 */
#include "ledger/RankSort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <numeric>

namespace {

// Orders `values` by `keys` (both of one size), stably and ascending: least significant
// digit first, 11 bits a pass, and only the digits in which the keys differ at all.
void radixSort(RankSort::Scratch &room)
{
    std::vector<uint64_t> &keys = room.keys;
    std::vector<uint32_t> &values = room.values;
    const size_t count = keys.size();
    if (count < 2)
        return;
    // A radix pass handles 2048 counters however few the keys are, so short inputs are sorted by
    // comparison. It must be the stable sort, to keep equal keys in order as the passes below do.
    if (count < 256) {
        std::vector<uint32_t> order(count);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        room.spareKeys.resize(count);
        room.spareValues.resize(count);
        for (size_t i = 0; i < count; ++i) {
            room.spareKeys[i] = keys[order[i]];
            room.spareValues[i] = values[order[i]];
        }
        keys.swap(room.spareKeys);
        values.swap(room.spareValues);
        return;
    }
    constexpr int digitBits = 11;
    constexpr uint64_t digitMask = (uint64_t(1) << digitBits) - 1;
    // Collects the bits in which a key differs from the first. Keys 0x5000 and 0x5003 give 3, so
    // only the pass at shift 0 runs.
    uint64_t varying = 0;
    for (const uint64_t key : keys)
        varying |= key ^ keys.front();
    room.spareKeys.resize(count);
    room.spareValues.resize(count);
    size_t starts[digitMask + 1];
    for (int shift = 0; shift < 64 && (varying >> shift) != 0; shift += digitBits) {
        if (((varying >> shift) & digitMask) == 0)
            continue;
        std::fill(std::begin(starts), std::end(starts), 0);
        for (const uint64_t key : keys)
            ++starts[(key >> shift) & digitMask];
        // Turns the counts into first positions: counts 2, 0, 3 become 0, 2, 2.
        size_t sum = 0;
        for (size_t &start : starts) {
            const size_t n = start;
            start = sum;
            sum += n;
        }
        // Going front to back keeps rows with equal digits in order; each later pass relies on
        // this to preserve the order of the lower digits.
        for (size_t i = 0; i < count; ++i) {
            const size_t to = starts[(keys[i] >> shift) & digitMask]++;
            room.spareKeys[to] = keys[i];
            room.spareValues[to] = values[i];
        }
        keys.swap(room.spareKeys);
        values.swap(room.spareValues);
    }
}

}  // namespace

namespace RankSort {

// Keys 30, 10, 30 give ranks 1, 0, 1 and maximum 1. Positions are kept in 32 bits, which limits
// the number of keys.
Ranks denseRanks(const std::vector<int64_t> &keys)
{
    Scratch room;
    room.keys.resize(keys.size());
    room.values.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        // The sign bit flipped: signed order as unsigned.
        room.keys[i] = uint64_t(keys[i]) ^ (uint64_t(1) << 63);
        room.values[i] = uint32_t(i);
    }
    radixSort(room);
    Ranks result;
    result.ranks.resize(keys.size());
    uint32_t rank = 0;
    for (size_t k = 0; k < room.keys.size(); ++k) {
        if (k > 0 && room.keys[k] != room.keys[k - 1])
            ++rank;
        result.ranks[room.values[k]] = rank;
    }
    result.maximum = rank;
    return result;
}

bool sort(std::vector<uint32_t> &rows, const std::vector<Key> &keys, Scratch &scratch)
{
    // Ranks up to 5 take 3 bits. A maximum of 0 takes none: that key is equal for every row and is
    // left out of the parts below.
    int bits = 0;
    for (const Key &key : keys)
        bits += std::bit_width(key.ranks->maximum);
    if (bits > 64)
        return false;
    // Each key's ranks, width and direction, looked up once, not per row.
    struct Part
    {
        const uint32_t *ranks;
        uint32_t maximum;
        int width;
        bool ascending;
    };
    std::vector<Part> parts;
    for (const Key &key : keys) {
        if (const int width = std::bit_width(key.ranks->maximum); width > 0)
            parts.push_back({key.ranks->ranks.data(), key.ranks->maximum, width, key.ascending});
    }
    const auto packed = [&parts](uint32_t row) {
        uint64_t value = 0;
        for (const Part &part : parts) {
            const uint32_t rank = part.ranks[row];
            // Descending mirrors the rank within the same width: with maximum 5, rank 1 becomes 4.
            // Ascending ranks 4 and 1 in widths 3 and 2 pack to 4 * 4 + 1 = 17.
            value = (value << part.width) | (part.ascending ? rank : part.maximum - rank);
        }
        return value;
    };
    // The usual case after a keystroke: the rows come in the order already.
    bool sorted = true;
    uint64_t previous = 0;
    for (size_t i = 0; i < rows.size() && sorted; ++i) {
        const uint64_t value = packed(rows[i]);
        sorted = i == 0 || value >= previous;
        previous = value;
    }
    if (sorted)
        return true;
    scratch.keys.resize(rows.size());
    scratch.values.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        scratch.keys[i] = packed(rows[i]);
        scratch.values[i] = rows[i];
    }
    radixSort(scratch);
    std::copy(scratch.values.cbegin(), scratch.values.cend(), rows.begin());
    return true;
}

}  // namespace RankSort
