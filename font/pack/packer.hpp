#ifndef QOV_ATLAS_PACKER_HPP
#define QOV_ATLAS_PACKER_HPP

// Placing glyph rectangles in a texture: a skyline packer and the grid of equal cells, on one
// texture or on as many pages as they need. Plain geometry; nothing here knows about glyphs or
// FreeType.

#include <cstdint>

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

// Where a packing put its rectangles and how large the texture must be.
struct packing
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t columns = 0;  // grid only: cells to a row
    int32_t cell_w = 0;   // grid: the cell; tight: the largest rectangle
    int32_t cell_h = 0;
};

// Packs rects[0, n) (w, h given, x, y filled) with a bottom-left skyline, tallest first, into
// the power-of-two width <= max_width that gives the smallest area; the height is what the
// packing needs. `margin` free pixels stay to the right of and below every rectangle inside
// the texture (glyphs share that padding with their neighbours). Empty rectangles go to
// (0, 0). too_large when a rectangle and its margin are wider than max_width or the texture
// would reach 2^31 bytes of RGBA; png_too_large when every width tried leaves it taller than
// most_png_side (out's width and height then the least tall of them); no_memory.
status pack_tight(rect* rects, long n, int32_t max_width, int32_t margin, packing* out);

// Lays rects[0, n) out in equal cells of the largest w and h, slot s in column s % columns and
// row s / columns; width the smallest power of two >= 256 (capped at max_width) that keeps the
// texture no taller than wide, `margin` free pixels kept at the right and bottom edges.
// too_large as for pack_tight; png_too_large (out's width and height set) when taller than
// most_png_side.
status pack_grid(rect* rects, long n, int32_t max_width, int32_t margin, packing* out);

// The largest page pack_pages may fill, and how.
struct page_limits
{
    int32_t max_width = 0;   // as for pack_tight and pack_grid
    int32_t max_height = 0;
    int32_t margin = 0;      // as for pack_tight and pack_grid
    bool grid = false;       // equal cells in slot order instead of the skyline
};

// Packs rects[0, n) onto pages no larger than the limits: x, y and page set, *pages one packing
// per page from 0. When pack_tight (pack_grid) puts them all in one texture no taller than
// max_height, that is the result, to the pixel. Otherwise tight pages are filled first fit,
// tallest first, then each narrowed to its power-of-two width of least area (ties to the
// squarer); grid slots run on in order over pages of equal width, the last one only as tall as
// its rows. No page is taller than most_png_side; tight empty rectangles go to (0, 0) of page 0.
// bad_argument for null pointers, n < 0, a limit <= 0 or a negative margin; too_large when a
// rectangle and its margin exceed max_width or max_height, or a page would reach 2^31 bytes of
// RGBA; png_too_large when one is taller than most_png_side allows, or a page wider; no_memory.
// On failure rects may be partly written, *pages is unchanged.
status pack_pages(rect* rects, long n, const page_limits& limits, qovarray<packing>* pages);

}  // namespace atlas
}  // namespace qov

#endif
