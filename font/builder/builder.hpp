#ifndef QOV_ATLAS_BUILDER_HPP
#define QOV_ATLAS_BUILDER_HPP

// The atlas builder: font faces, a size, a character set and a glyph mode in; an atlas (its
// facts and pages, as a 4.3 file holds them) out. FreeType stays inside the builder: nothing
// here names a FreeType type.

#include <cstdint>

#include "font/atlas/atlas.hpp"
#include "font/atlas/png_write.hpp"  // most_png_side, the texture side limit
#include "font/atlas/status.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

// One face: a font file, the face's index in it (a collection holds several) and, for a
// variable font, the instance to render.
struct face_spec
{
    const char* path = nullptr;  // null: no such face; borrowed, must outlive the build
    int32_t index = 0;
    // null: the font as it opens (a variable font's default instance). Else a named instance
    // ("SemiBold", any case) or design coordinates ("wght=600,wdth=87.5"; axes not named keep
    // their defaults); see variation.hpp. Borrowed, like path.
    const char* variation = nullptr;
};

// The size a build is asked for. The em is the only size; the rest says, for information,
// how it was asked.
struct build_size
{
    int32_t em64 = 1333;  // the em in 26.6 pixels
    size_unit unit = size_unit::points;
    int32_t asked = 15;
};

const int32_t most_em64 = 2000 * 64;  // the largest em a build renders

const int32_t most_fallbacks = 8;  // fallback faces a build takes
// Every face a build opens: the four typefaces, then the fallbacks. A glyph's source face is
// its typeface number, or typeface_faces + k for fallback k.
const int32_t typeface_faces = 4;
const int32_t source_faces = typeface_faces + most_fallbacks;

// Points at 100 dpi, converted as FreeType converts them (15 points: em64 1333).
build_size size_from_points(int32_t points);
// A whole number of pixels.
build_size size_from_pixels(int32_t pixels);

struct build_options
{
    face_spec faces[4];      // by typeface number (font4::typefacetype_*); regular required
    // Faces tried in order for the code points none of the four faces maps (an emoji face
    // beside a text face): their glyphs join the regular face's, without kerning. The list
    // ends at the first null path.
    face_spec fallbacks[most_fallbacks];
    build_size size;         // 15 points unless set
    qovarray<uint32_t> codepoints;  // the character set: sorted, no duplicates
    glyph_mode mode = glyph_mode::aa;  // color: RGBA, straight alpha (see render_glyph)
    int32_t spread = 8;      // distance fields only (sdf, msdf, mtsdf), pixels
    int32_t padding = -1;    // -1: 1 in aa and color, else 0 (the spread pads distance fields)
    pack_mode pack = pack_mode::tight;
    int32_t max_width = 4096;  // widest page allowed, a power of two
    int32_t max_height = 4096;  // tallest page allowed, 64-65536; a set that does not fit in
                                // one page fills more
    bool kerning = true;
    int32_t palette = 0;     // colour mode: the palette layered colour glyphs are painted in
    int32_t threads = 0;     // 0: one per processor
    // Called on the calling thread now and then while glyphs render: done of total glyphs.
    void (*progress)(void* context, long done, long total) = nullptr;
    void* progress_context = nullptr;
};

// One glyph of a build: code point `codepoint` of face `typeface`, or that face's notdef (the
// missing-glyph box).
struct glyph_ref
{
    int32_t typeface = 0;
    uint32_t codepoint = 0;
    bool notdef = false;
    int32_t fallback = -1;  // the fallback face that draws it for `typeface`; -1: its own face
};

// The face that draws a glyph, numbered as source_faces counts them.
inline int32_t source_of(const glyph_ref& g)
{
    return g.fallback >= 0 ? typeface_faces + g.fallback : g.typeface;
}

// What a build did, for the program's summary; on failure, what the failure was about.
struct build_report
{
    long glyphs = 0;                 // glyphs packed into the texture (no-char box included)
    qovarray<uint32_t> missing;      // code points of the set no face maps (fallbacks
                                     // included), ascending; control codes (U+0000-U+001F,
                                     // U+007F-U+009F) left out
    int32_t texture_width = 0;       // the first page's size
    int32_t texture_height = 0;
    long pages = 0;                  // texture pages, each at most max_width x max_height
    double occupancy = 0.0;          // share of the pages covered by glyph rectangles, 0-1
    long kerning_pairs = 0;
    long fallback_glyphs = 0;        // glyphs drawn from fallback faces
    // face_unreadable, face_size_missing, bad_argument for a variation or a palette: the face
    // as source_of numbers it, else -1.
    int32_t failed_face = -1;
    // bad_argument for options.palette: the palettes that face has.
    int32_t palettes = 0;
    // face_size_missing: the pixel sizes (ppem) the bitmap face has, ascending.
    qovarray<int32_t> face_sizes;
    // glyph_too_wide: the glyph and the size (pixels) it takes with its padding on both sides;
    // glyph_too_tall when its height rather than its width passes the page.
    glyph_ref wide_glyph;
    int32_t wide_glyph_width = 0;
    int32_t wide_glyph_height = 0;
    bool glyph_too_tall = false;
    // too_large: the pixels the glyph rectangles cover at the least.
    int64_t least_pixels = 0;
};

// Builds an atlas into *out (replaced only on success). bad_argument for options out of range,
// no regular face, a face's variation the font does not have (failed_face names it;
// check_variation says why), or in colour mode a palette beyond a face's palettes (failed_face
// and palettes say which); face_unreadable when a face cannot be opened; face_size_missing when a
// bitmap face lacks the size; empty_charset when no code point of the set has a glyph in any
// face; glyph_too_wide when a glyph does not fit in a max_width x max_height page; too_large
// when the pages would reach 2^31 bytes; no_memory. Sizes are checked from the glyphs'
// measured boxes before any glyph is rendered, and again after.
status build(const build_options& options, atlas* out, build_report* report);

}  // namespace atlas
}  // namespace qov

#endif
