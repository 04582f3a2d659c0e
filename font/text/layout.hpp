#ifndef QOV_TEXT_LAYOUT_HPP
#define QOV_TEXT_LAYOUT_HPP

// Text layout for applications: UTF-8 text and an atlas in, glyph rectangles placed on a page
// out, ready for a GPU mesh (text/mesh.hpp) or the CPU rasterizer (text/raster.hpp).
//
// The rules, in atlas pixels before scaling. The pen starts at x = 0 on the top of the first
// line. A glyph's rectangle (padding included) goes at (pen x + xoffset, line top + yoffset) with
// xoffset = xbearing - padding and yoffset = base - ybearing - padding, base = the face's
// ascender; the pen first moves by the kerning of (previous character, this one) and after the
// glyph by its advance. How far it moves:
//  - at the atlas's own size (size_px 0 or its em) in mono, aa and color atlases, by whole
//    pixels: the advance and kerning rounded, halves away from zero, as bitmap-font engines
//    draw them, so the glyphs stand on the texture's pixel grid;
//  - at any other size, and in every distance-field mode at any size, by the exact 26.6
//    advance and kerning the atlas keeps, so scaled text keeps the font's own widths; glyphs
//    may then land between output pixels (the rasterizer samples them).
// A character the atlas lacks draws the no-char box and advances by the box's own advance (a
// space's when the atlas has no box, or a box of advance 0 as 4.1 grid atlases store it).
// Lines are the face's line height (whole pixels) apart; LF, CR LF and a lone CR end a line,
// and a final line end adds no empty line. A tab moves the pen to the next multiple of
// tab_spaces space advances. Wrapping breaks after the last space before the word that passes
// the width; a word wider than the line breaks between characters; the spaces at a break
// belong to neither line. Every distance is then multiplied by size / atlas size, without
// rounding; alignment offsets are whole output pixels (centre: half the room left over,
// rounded down). The pen is 64-bit and stops at 2^54 atlas pixels either way, far past
// anything an image can hold.

#include <cstddef>
#include <cstdint>

#include "font/atlas/atlas.hpp"
#include "font/atlas/glyph_source.hpp"
#include "font/atlas/resolved.hpp"
#include "font/atlas/status.hpp"
#include "font/atlas/typeface_names.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace text
{

enum class align : int32_t { left = 0, center = 1, right = 2 };

struct layout_options
{
    float size_px = 0.0f;  // the em in output pixels; 0: the atlas's own em (scale 1)
    float width = 0.0f;    // wrap and alignment width in output pixels; 0: no wrapping
    align alignment = align::left;
    int32_t typeface = font4::typefacetype_normal;  // falls back to regular when absent
    bool kerning = true;
    int32_t tab_spaces = 4;  // a tab stop every this many space advances
};

// One glyph rectangle on the page, in output pixels (y down, origin at the top-left of the
// first line), and the texture rectangle it shows.
struct placed_glyph
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    atlas::rect source;
};

// A laid-out text. Owns its glyph list.
struct layout_result
{
    qovarray<placed_glyph> glyphs;  // in text order
    int32_t lines = 0;              // line boxes, wrapped lines included
    float width = 0.0f;       // the box width: options.width, or the widest line's advance
    float line_height = 0.0f; // output pixels between line tops
    float scale = 1.0f;       // output pixels per atlas pixel
};

// Which typeface a name means: the atlas's one table of names (typeface_names.hpp).
using atlas::typeface_from_name;

// Lays out `length` bytes of UTF-8 `text` (malformed bytes count as U+FFFD) into *out, which is
// replaced only on success. bad_argument for a null pointer, a negative or non-finite size or
// width, a tab_spaces below 1, or an atlas without line height; no_memory.
atlas::status layout(const char* text, size_t length, const atlas::atlas& a,
                    const layout_options& options, layout_result* out);

// The same from facts resolved beforehand (atlas::resolve). The other overload reads the facts
// the atlas carries (load, build, atlas::refresh_facts) and resolves an atlas without them
// on every call.
atlas::status layout(const char* text, size_t length, const atlas::resolved& facts,
                    const layout_options& options, layout_result* out);

// The same from any glyph source: a baked atlas's (atlas::facts_source, what the overloads
// above use) or a glyph cache, which renders the glyphs the text needs as it meets them. Also
// fails with what the source fails with (a cache's texture_full, no_memory, face_unreadable);
// *out is then unchanged.
atlas::status layout(const char* text, size_t length, atlas::glyph_source& source,
                    const layout_options& options, layout_result* out);

}  // namespace text
}  // namespace qov

#endif
