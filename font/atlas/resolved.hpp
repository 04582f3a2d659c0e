#ifndef QOV_ATLAS_RESOLVED_HPP
#define QOV_ATLAS_RESOLVED_HPP

// The atlas's facts as its readers need them (layout, exports, info), worked out once from the
// records of a 4.1 or 4.2 atlas, or read as they are from a 4.3 file: per face its names and
// line metrics, per glyph its texture rectangle, ink box and advance, kerning, the em, the
// pages. Readers take these and never the records.
// Units: face metrics, advances and kerning in 26.6 pixels; the ink box in whole pixels, where
// the glyph's bitmap lies. A resolved value owns copies of everything; it does not point into
// the atlas.

#include <cstdint>

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

const int typeface_count = 4;  // regular, bold, italic, bold italic (font4::typefacetype_*)
const int32_t regular_typeface = font4::typefacetype_normal;  // what a missing face falls to

// Whole pixels of a 26.6 value, halves away from zero: the one rounding every reader applies.
int64_t whole_pixels(int64_t v64);

// One glyph record at the atlas's size.
struct resolved_glyph
{
    uint32_t code = 0;
    bool rendered = false;  // false: the face has no glyph for `code` (or it was never filled)
    int32_t slot = -1;      // texture slot as recorded; -1 for none
    rect box;               // the slot's rectangle, padding included; all 0 without a valid slot
    int32_t xbearing = 0;   // pen to the ink's left edge, whole pixels
    int32_t ybearing = 0;   // baseline up to the ink's top row, whole pixels
    int32_t width = 0;      // ink columns; 0 for a glyph without ink
    int32_t height = 0;     // ink rows
    int64_t advance64 = 0;  // 26.6 pixels: exact where the atlas knows it, else whole pixels
};

// One texture page's size and channels (page.channels).
struct page_size
{
    int32_t channels = 1;
    int32_t width = 0;
    int32_t height = 0;
};

// One face. Line metrics come from the face's record, else from the first of its ranges that
// has a line height, else from regular's (by the same two steps), else from the atlas's spacing
// controls (whose descender is 0). A face the atlas lacks (not present) has no glyphs and takes
// regular's names and metrics.
struct resolved_face
{
    bool present = false;     // the atlas has a face record or glyph ranges for it
    bool has_ranges = false;  // the atlas has glyph ranges for it (a layout may pick it)
    char family[64] = {};     // from the face's record; "" when it has none
    char style[64] = {};
    int64_t ascender64 = 0;
    int64_t descender64 = 0;   // negative below the baseline
    int64_t lineheight64 = 0;  // baseline to baseline
    int64_t underline_position64 = 0;  // from the face's record only; else 0
    int64_t underline_thickness64 = 0;
    qovarray<resolved_glyph> glyphs;  // ascending code points, each once: the first range wins
    qovarray<kern_pair> kerning;      // this face's pairs, sorted by (left, right)
    int32_t ascii[128] = {};  // 1 + index into glyphs of code points below 128; 0: none
};

class resolved
{
  public:
    resolved_face faces[typeface_count];
    bool has_nochar = false;  // slot 0 holds a box drawn for characters the atlas lacks
    resolved_glyph nochar;    // that box (rendered, code 0); its advance may be 0 (4.1 grids)
    int32_t space_width = 0;  // the spacing controls' space advance, whole pixels
    int32_t em64 = 0;         // the em in 26.6 pixels; 0 for a 4.1 atlas without size
    int32_t asked_size = 0;   // the size the atlas was asked for, in asked_unit
    size_unit asked_unit = size_unit::unknown;
    glyph_mode mode = glyph_mode::mono;
    pack_mode pack = pack_mode::grid;
    int32_t spread = 0;       // distance fields: pixels that map to the full 0-255 swing
    int32_t padding = 0;      // transparent pixels around every glyph in its rectangle
    qovarray<page_size> pages;  // one per texture page
    qovarray<rect> slot_boxes;  // the rectangle of every filled slot

    // The record of c in `typeface`, whatever it says of c; nullptr when no range covers c.
    const resolved_glyph* find(int32_t typeface, uint32_t c) const;
    // The pair's kerning in 26.6 pixels; 0 when not stored.
    int32_t kerning64(int32_t typeface, uint32_t left, uint32_t right) const;
};

// Gives every face the atlas lacks (not present) regular's names and metrics.
void take_regular_facts(resolved* r);

// Fills *out from a's records, or with a copy of its facts when it has none (has_records). ok,
// no_memory, or bad_argument for a null out. Does not validate: records that break the
// atlas's rules resolve as they stand (a slot outside the rectangles gets an
// empty box, a range entry beyond its metrics is skipped).
status resolve(const atlas& a, resolved* out);

// Resolves a's records into the facts it carries (a->facts), replacing them. load and build
// do this; whoever edits an atlas's records afterwards calls it again. ok; no_memory (a then
// carries none); bad_argument for a null a.
status refresh_facts(atlas* a);

// The facts a carries, else (an atlas made in memory) its records resolved into *scratch:
// *out points to one or the other. Statuses as resolve's.
status facts_of(const atlas& a, resolved* scratch, const resolved** out);

}  // namespace atlas
}  // namespace qov

#endif
