// The glyph cache's hash table.

#include "font/builder/glyph_table.hpp"

#include <utility>

namespace qov
{
namespace atlas
{

status glyph_table::rehash(long capacity)
{
    // The arrays are moved out and restored when allocation fails, so a failed rehash leaves the
    // table unchanged.
    qovarray<uint64_t> old_keys = std::move(keys);
    qovarray<int32_t> old_values = std::move(values);
    keys = qovarray<uint64_t>();
    values = qovarray<int32_t>();
    if (keys.resize(capacity) != qovarray_success || values.resize(capacity) != qovarray_success) {
        keys = std::move(old_keys);
        values = std::move(old_values);
        return status::no_memory;
    }
    for (long i = 0; i < capacity; i++) keys[i] = no_key;
    int bits = 0;
    while (((long)1 << bits) < capacity) bits++;
    // Capacity is a power of two (64, then doubled), so with 64 slots the hash's top 6 bits pick
    // the slot: shift 58, mask 63.
    shift = 64 - bits;
    mask = (uint64_t)capacity - 1;
    for (long i = 0; i < old_keys.length; i++) {
        if (old_keys[i] == no_key) continue;
        uint64_t s = slot(old_keys[i]);
        while (keys[(long)s] != no_key) s = (s + 1) & mask;
        keys[(long)s] = old_keys[i];
        values[(long)s] = old_values[i];
    }
    return status::ok;
}

status glyph_table::insert(uint64_t key, int32_t value)
{
    // This keeps the table at most half full: with 64 slots the 32nd key fits and the 33rd
    // rehashes to 128, so a probe always meets an empty slot and ends.
    if (2 * (count + 1) > keys.length) {
        const status s = rehash(keys.length > 0 ? 2 * keys.length : 64);
        if (s != status::ok) return s;
    }
    uint64_t s = slot(key);
    while (keys[(long)s] != no_key) s = (s + 1) & mask;
    keys[(long)s] = key;
    values[(long)s] = value;
    count++;
    return status::ok;
}

void glyph_table::clear()
{
    // Capacity is kept; only the keys are marked empty.
    for (long i = 0; i < keys.length; i++) keys[i] = no_key;
    count = 0;
}

}  // namespace atlas
}  // namespace qov
