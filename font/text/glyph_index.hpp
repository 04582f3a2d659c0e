#ifndef QOV_TEXT_GLYPH_INDEX_HPP
#define QOV_TEXT_GLYPH_INDEX_HPP

// Internal to the text units: code point and typeface to the atlas's glyph record and kerning,
// built once per layout so that no character walks the range list.

#include <cstdint>

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace text
{

// A glyph as the atlas stores it; metrics point into the atlas the index was built from.
struct glyph_ref
{
    const font4::qovglyphmetrics* metrics = nullptr;
    int32_t slot = -1;  // -1: no glyph needed (space, control code); 0 may be the no-char box
};

const int face_count = 4;  // regular, bold, italic, bold italic (font4::typefacetype_*)

// Per-face sorted spans of code points and the face's slice of the kerning table. Holds range
// indices, not pointers: every lookup takes the same atlas it was built from.
class glyph_index
{
  public:
    // ok, or no_memory.
    atlas::status build(const atlas::atlas& a);
    // Whether any range belongs to `typeface`.
    bool has_face(int32_t typeface) const;
    // The record of c in `typeface`, whatever its haschar; false when no range covers c.
    bool find(const atlas::atlas& a, uint32_t c, int32_t typeface, glyph_ref* out) const;
    // Kerning of the pair in whole pixels, rounded half away from zero; 0 when not stored.
    int32_t kerning(const atlas::atlas& a, int32_t typeface, uint32_t left, uint32_t right) const;

  private:
    struct span
    {
        uint32_t lo = 0;  // first code point
        uint32_t hi = 0;  // one past the last
        int32_t range = 0;
    };
    qovarray<span> spans[face_count];
    int32_t ascii[face_count][128];  // range index of code points below 128, -1 for none
    long kern_begin[face_count] = {};
    long kern_end[face_count] = {};
};

}  // namespace text
}  // namespace qov

#endif
