#ifndef QOV_ATLAS_EXPORT_MODEL_HPP
#define QOV_ATLAS_EXPORT_MODEL_HPP

// What every export writes, taken out of an atlas once: per face its name, line metrics,
// glyphs placed as engines expect them (BMFont's pen-relative offsets) and kerning. Private to
// font/export. Containers are standard ones; export_atlas turns their allocation failure into
// no_memory.

#include <cstdint>
#include <string>
#include <vector>

#include "font/atlas/atlas.hpp"
#include "font/atlas/resolved.hpp"
#include "font/atlas/status.hpp"

namespace qov
{
namespace atlas
{

// One glyph of one face, in whole texture pixels.
struct export_glyph
{
    uint32_t code = 0;
    rect box;              // its rectangle (padding included) and page; w = h = 0 without ink
    int32_t xoffset = 0;   // pen to the box's left edge
    int32_t yoffset = 0;   // top of the line to the box's top edge
    int32_t xadvance = 0;  // whole pixels, rounded
    int32_t advance64 = 0;  // 26.6 pixels, exact where the atlas knows it
};

struct export_kern
{
    uint32_t left = 0;
    uint32_t right = 0;
    int32_t amount64 = 0;  // 26.6 pixels, as stored in the atlas
};

struct export_face
{
    int32_t typeface = 0;  // font4::typefacetype_*
    std::string family;    // the family, or the output's stem when the atlas has no names
    std::string style;     // may be empty
    int32_t ascender64 = 0;
    int32_t descender64 = 0;
    int32_t lineheight64 = 0;
    int32_t underline_position64 = 0;
    int32_t underline_thickness64 = 0;
    int32_t base = 0;         // ascender in whole pixels: top of the line to the baseline
    int32_t line_height = 0;  // baseline to baseline in whole pixels
    std::vector<export_glyph> glyphs;  // ascending code points, each once
    std::vector<export_kern> kerning;  // pairs whose glyphs are both in `glyphs`
};

struct export_model
{
    glyph_mode mode = glyph_mode::mono;
    int32_t padding = 0;
    int32_t spread = 0;
    double em = 1.0;       // the em in pixels (em64 / 64)
    int32_t width = 0;     // the largest page's width and height: BMFont's one texture size
    int32_t height = 0;
    std::vector<page_size> pages;  // each page's own size and channels
    std::vector<export_face> faces;  // typeface order; the first writes the named output
};

// Fills *out from the facts a carries (atlas/resolved.hpp), or from its records resolved on
// the spot for an atlas made in memory. `stem` names faces of an atlas
// without names. bad_argument when the atlas has no glyph to export, a slot without a
// rectangle or an offset beyond int32 (never for an atlas that passes validate); no_memory.
// Does not check the texture.
status make_export_model(const atlas& a, const std::string& stem, export_model* out);

// What a face's file and font names add to the regular one's: "" for regular (and numbers
// outside 0 to 3), else "-" and its typeface_name ("-bold", "-italic", "-bold-italic").
std::string typeface_suffix(int32_t typeface);

// x / 64 to the nearest whole number, halves away from zero (whole_pixels in int32).
int32_t round64(int32_t x);

}  // namespace atlas
}  // namespace qov

#endif
