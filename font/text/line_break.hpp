#ifndef QOV_TEXT_LINE_BREAK_HPP
#define QOV_TEXT_LINE_BREAK_HPP

// Internal to the layout: characters after lookup, and how they fall into lines (line ends,
// tabs, word wrap). Distances in pen units, 1/64 of an atlas pixel, 64-bit: a line sums any
// number of advances.

#include <cstdint>

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace text
{

enum class item_kind : uint8_t { glyph, space, tab, line_end };

// One character after lookup, pen units. kern is the pair (previous character, this one);
// it is not applied when the item starts a line.
struct item
{
    item_kind kind = item_kind::glyph;
    int32_t face = -1;  // face drawn; -1 for the no-char box and tabs (no kerning)
    bool draw = false;  // source is a texture rectangle to draw
    atlas::rect source;
    int64_t advance = 0;
    int64_t kern = 0;
    int64_t xoffset = 0;
    int64_t yoffset = 0;
    uint32_t code = 0;
};

// A line box: items [begin, end) and the pen's advance at its end.
struct line
{
    long begin = 0;
    long end = 0;
    int64_t advance = 0;
};

// What the pen and the wrap need to know of one layout call.
struct line_rules
{
    int64_t tab_stop = 0;  // pen units between tab stops (at most pen_limit), 0: none
    double scale = 1.0;    // output pixels per atlas pixel
    double width = 0.0;    // wrap width in output pixels, 0: no wrapping
};

// Farthest the pen goes either way, pen units: far past anything drawable, and far enough
// from the int64 limits that a step from it cannot overflow.
const int64_t pen_limit = (int64_t)1 << 60;

// The pen after item `it` placed at `pen`; `first` when it starts its line (no kerning).
// Stays within +-pen_limit.
int64_t step(const line_rules& rules, const item& it, int64_t pen, bool first);

// Splits items into line boxes at line ends and, with a width, by word wrap. ok or no_memory.
atlas::status break_lines(const line_rules& rules, const qovarray<item>& items,
                          qovarray<line>* lines);

}  // namespace text
}  // namespace qov

#endif
