#ifndef QOV_ATLAS_GLYPH_TABLE_HPP
#define QOV_ATLAS_GLYPH_TABLE_HPP

// Internal to the glyph cache: a hash table of 64-bit keys to 32-bit values, open addressing
// with linear probing, at most half full. A lookup hashes once and reads a few neighbouring
// keys; it never allocates.

#include <cstdint>

#include "font/atlas/status.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

class glyph_table
{
  public:
    static const uint64_t no_key = ~(uint64_t)0;  // the one key that cannot be stored

    // The value of key; `missing` when it is not stored.
    int32_t find(uint64_t key, int32_t missing = -1) const
    {
        if (count == 0) return missing;
        for (uint64_t i = slot(key);; i = (i + 1) & mask) {
            const uint64_t k = keys.data[i];
            if (k == key) return values.data[i];
            if (k == no_key) return missing;
        }
    }
    // Stores key (not stored yet, not no_key) with value. ok; no_memory, nothing stored.
    status insert(uint64_t key, int32_t value);
    void clear();
    long size() const { return count; }

  private:
    uint64_t slot(uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> shift; }
    status rehash(long capacity);

    qovarray<uint64_t> keys;
    qovarray<int32_t> values;
    long count = 0;
    uint64_t mask = 0;
    int shift = 64;
};

}  // namespace atlas
}  // namespace qov

#endif
