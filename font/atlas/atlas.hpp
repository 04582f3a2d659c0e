#ifndef QOV_ATLAS_ATLAS_HPP
#define QOV_ATLAS_ATLAS_HPP

// The atlas as the new tools see it: its resolved facts (resolved.hpp), what layout, exports
// and info read, and its texture pages. A built atlas, or one read from a 4.3 file, is those
// alone. One read from a 4.1 or 4.2 file also keeps the records the facts were resolved from:
// the grid atlas's (header numbers, per-range glyph metrics and slots) plus what the 4.2 file
// adds (glyph mode, distance-field spread, padding, the em, a texture rectangle for every
// slot, per-face facts and kerning); a 4.1 file gives its grid cells as rectangles.

#include <cstdint>
#include <memory>

#include "font/qovcppfont4_fontatlas.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

// How glyph pixels are stored. One-channel modes store white pixels with the value in alpha;
// msdf and mtsdf store their distances in the channels themselves, 0 (far outside) around the
// glyphs.
enum class glyph_mode : int32_t {
    mono = 0,  // 0 or 255: FreeType's 1-bit rendering
    aa = 1,    // 8-bit coverage: FreeType's normal (anti-aliased) rendering
    sdf = 2,   // signed distance: 128 on the outline, inside above
    msdf = 3,  // three distances in RGB, alpha 255: their median is the signed distance
    mtsdf = 4,  // msdf plus the true signed distance (sdf's value) in alpha
    color = 5,  // colour glyphs in RGBA (not built yet)
};

// Channels a page of this mode holds: 1 (mono, aa, sdf), 3 (msdf) or 4 (mtsdf, color).
int32_t mode_channels(glyph_mode mode);

// Whether the mode stores signed distances (sdf, msdf, mtsdf), which spread scales.
bool is_distance_field(glyph_mode mode);

// The mode's name as the tools spell it ("mono", "aa", "sdf", "msdf", "mtsdf", "color");
// "unknown" for a value beyond them.
const char* mode_name(glyph_mode mode);

// How the size was asked for when the atlas was made; information only (em64 is the size).
enum class size_unit : int32_t { unknown = 0, points = 1, pixels = 2 };

enum class pack_mode : int32_t {
    grid = 0,   // equal cells, as the grid atlas lays them out
    tight = 1,  // rectangles packed as close as the packer can
};

// A rectangle of texture pixels on one page: top-left corner (x, y), w x h pixels.
struct rect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    int32_t page = 0;  // which texture page, from 0
    bool operator==(const rect& o) const
    {
        return x == o.x && y == o.y && w == o.w && h == o.h && page == o.page;
    }
    bool operator!=(const rect& o) const { return !(*this == o); }
};

// One kerning pair of one typeface: between `left` and `right` the pen moves amount64 / 64
// pixels further (negative: closer) at the atlas's size.
struct kern_pair
{
    int32_t typeface = 0;  // font4::typefacetype_*
    uint32_t left = 0;     // code points
    uint32_t right = 0;
    int32_t amount64 = 0;  // 26.6 pixels, never 0 in a stored table
    bool operator==(const kern_pair& o) const
    {
        return typeface == o.typeface && left == o.left && right == o.right &&
               amount64 == o.amount64;
    }
    bool operator!=(const kern_pair& o) const { return !(*this == o); }
};

// Facts of one face at the atlas's size, in 26.6 pixels (FreeType's size metrics: ascender and
// height already rounded to whole pixels for scalable faces). Names are NUL-terminated UTF-8,
// cut to fit.
struct face_info
{
    int32_t typeface = 0;  // font4::typefacetype_*
    char family[64] = {};  // "DejaVu Sans"
    char style[64] = {};   // "Bold Oblique"
    int32_t ascender64 = 0;
    int32_t descender64 = 0;   // negative below the baseline
    int32_t lineheight64 = 0;  // baseline to baseline
    int32_t underline_position64 = 0;  // centre of the underline, negative below the baseline
    int32_t underline_thickness64 = 0;
};

// One texture page. Its pixels are RGBA whatever the channel count, which says what they hold.
struct page
{
    int32_t channels = 1;  // 1: white with the value in alpha; 3: RGB, alpha 255; 4: RGBA
    qovimage image;
};

class resolved;  // resolved.hpp

// An atlas's resolved facts, or none: owns one resolved value. Copying copies it (or leaves
// none when memory runs out: readers then resolve the records themselves); moving moves it.
class held_facts
{
  public:
    held_facts() noexcept;
    held_facts(const held_facts& o);
    held_facts(held_facts&& o) noexcept;
    held_facts& operator=(const held_facts& o);
    held_facts& operator=(held_facts&& o) noexcept;
    ~held_facts();
    const resolved* get() const { return held.get(); }  // nullptr: none
    void set(std::unique_ptr<resolved> r);

  private:
    std::unique_ptr<resolved> held;
};

// Glyph placement rule, shared by the builder, the exports and the layout: the glyph of slot s
// has metrics m (width x height bitmap, xbearing = pen to the bitmap's left edge, ybearing =
// baseline up to its top row, hadvance in whole pixels); its pixels lie in the texture at
// (rects[s].x + padding, rects[s].y + padding), and rects[s] is the bitmap with `padding`
// transparent pixels on every side. A glyph without ink has an empty bitmap and a rectangle of
// 2 x padding on each side. Neighbouring rectangles may share their padding: they overlap only
// in transparent pixels, never in another glyph's bitmap.
class atlas
{
  public:
    // Header numbers, ranges (metrics and slots) of an atlas read from a 4.1 or 4.2 file; its
    // texture is left empty, the pixels are in `pages`. A built atlas, or one read from a 4.3
    // file, has no records at all: its facts are everything.
    font4::qovfontatlas base;
    int32_t version = 43;      // the file it was read from: 41, 42 or 43
    glyph_mode mode = glyph_mode::mono;
    pack_mode pack = pack_mode::grid;
    int32_t spread = 0;   // distance fields: pixels that map to the full 0-255 swing
    int32_t padding = 0;  // transparent pixels around every glyph in its rectangle
    int32_t em64 = 0;     // the em in 26.6 pixels (size 15 at 100 dpi: 1333)
    size_unit asked_unit = size_unit::unknown;  // what base.charheight counts
    qovarray<rect> rects;           // rects[slot], one per filled slot (base.Nfilled)
    qovarray<face_info> faces;      // one per face present, in typeface order
    qovarray<kern_pair> kerning;    // sorted by (typeface, left, right), no duplicates
    qovarray<page> pages;           // the texture: rects[s].page names the page of slot s
    // The facts, filled by load and build. Whoever edits the records of an atlas that has them
    // must call refresh_facts (resolved.hpp) after, or readers see the facts as they were. An
    // atlas made in memory from records alone is resolved by each reader on every call.
    held_facts facts;
};

// Whether the atlas has records (read from a 4.1 or 4.2 file, or made in memory from them)
// rather than only facts (built, or read from a 4.3 file).
bool has_records(const atlas& a);

// Share of the pages covered by the glyph rectangles (their union, padding included), 0-1;
// 0 for an empty texture.
double occupancy(const atlas& a);

// Whether the glyph in rectangle r draws in colours of its own (a colour atlas's emoji): a texel
// of it that is not transparent is not white. A colour atlas's text glyphs are white, for the
// text colour to tint. Texels beyond the page are not looked at; false for no such page.
bool colored_glyph(const atlas& a, const rect& r);
// The same on the rectangle's page itself (r.page not looked at).
bool colored_glyph(const qovimage& page, const rect& r);

}  // namespace atlas
}  // namespace qov

#endif
