#ifndef QOV_ATLAS_GPOS_PAIRS_HPP
#define QOV_ATLAS_GPOS_PAIRS_HPP

// Internal to the builder: which glyph pairs the pair-positioning subtables of a GPOS table list,
// so that only those need measuring. Reads the table's bytes; never the amounts.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qov
{
namespace atlas
{

struct glyph_pair
{
    uint32_t left;
    uint32_t right;
    bool operator<(const glyph_pair& o) const
    {
        return left != o.left ? left < o.left : right < o.right;
    }
    bool operator==(const glyph_pair& o) const { return left == o.left && right == o.right; }
};

// Appends to *pairs, sorted and unique, every (left, right) with both glyphs in `wanted` (a
// flag per glyph id) that the given lookups of gpos[0, size) give a non-zero value record.
// false when the table is malformed or a lookup is not pair positioning (contextual lookups
// could kern any pair): the caller must then measure every pair. A coverage, class range or
// pair set naming more glyphs than wanted.size() (the face's glyph count) is malformed, so the
// walk stays within glyph-count bounds whatever counts the table declares.
bool gpos_listed_pairs(const unsigned char* gpos, size_t size, const std::vector<unsigned>& lookups,
                       const std::vector<bool>& wanted, std::vector<glyph_pair>* pairs);

}  // namespace atlas
}  // namespace qov

#endif
