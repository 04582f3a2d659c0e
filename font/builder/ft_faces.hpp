#ifndef QOV_ATLAS_FT_FACES_HPP
#define QOV_ATLAS_FT_FACES_HPP

// Internal to the builder (never included by a public header): one thread's FreeType library
// with every face of a build opened and sized in it, and the rendering of one glyph. FreeType
// objects are not shared between threads, so each worker holds an ft_faces of its own.

#include <cstdint>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font/atlas/status.hpp"
#include "font/builder/builder.hpp"

namespace qov
{
namespace atlas
{

class ft_faces
{
  public:
    ft_faces() = default;
    ~ft_faces();
    ft_faces(const ft_faces&) = delete;
    ft_faces& operator=(const ft_faces&) = delete;

    // Starts a library, opens every face of the options (the four typefaces and the
    // fallbacks, numbered as source_faces counts them), sets its variation (when it has one)
    // and then its size; in colour mode a bitmap-only face with colour strikes gets the strike
    // nearest above the size (else the largest), scaled by strike_scale, and a face with
    // colour palettes takes options.palette, its foreground white.
    // face_unreadable when a face cannot be opened; face_size_missing when a bitmap-only face
    // lacks the size (the face stays open, for its sizes); bad_argument when the font lacks
    // the variation or the palette (palettes() then says how many it has); *failed (when not
    // null) is then the face's number. no_memory when FreeType cannot start.
    status open(const build_options& options, int32_t* failed = nullptr);
    FT_Face face(int source) const { return faces[source]; }  // null: no such face
    FT_Library ft_library() const { return library; }
    // What the face's pixels and metrics are multiplied by to reach the size asked: 1 but for
    // a colour strike of another size.
    double strike_scale(int source) const { return scales[source]; }
    // The style name of a face's variation (see variation_check); null for a face without one.
    const char* instance_style(int source) const
    {
        return varied[source] ? styles[source] : nullptr;
    }
    int32_t palettes(int source) const { return palette_counts[source]; }  // 0: none

  private:
    status open_face(const face_spec& spec, const build_options& options, int source);
    status set_variation(int source, const char* text);
    bool select_strike(int source, int32_t em64);
    bool select_palette(int source, int32_t palette);

    FT_Library library = nullptr;
    FT_Face faces[source_faces] = {};
    bool varied[source_faces] = {};
    double scales[source_faces] = {};
    int32_t palette_counts[source_faces] = {};
    char styles[source_faces][64] = {};
};

// One rendered glyph: width x height pixels of `channels` bytes (interleaved: R, G, B and, with
// 4, the true distance or, in colour mode, straight alpha), row 0 on top; mono already 0/255.
struct glyph_image
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 1;  // mode_channels of the mode it was rendered in
    int32_t left = 0;     // bitmap_left
    int32_t top = 0;      // bitmap_top
    int32_t advance = 0;  // whole pixels, rounded
    int32_t advance64 = 0;  // 26.6 pixels as FreeType gives it
    std::unique_ptr<unsigned char[]> pixels;
};

// Renders code point c of `face` (glyph 0 when notdef): mono and aa by FreeType, sdf, msdf and
// mtsdf as the distance fields (spread pixels) of the unhinted outline, made by the sdf unit,
// in the same box whatever the field. In colour mode a face with colour strikes is loaded in
// colour (its premultiplied BGRA made straight RGBA), its pixels and metrics resized by
// `scale` (strike_scale), and a layered colour glyph painted by FreeType; any other glyph is
// aa's coverage in the alpha of white. A glyph
// FreeType fails to load or render, or whose outline cannot be walked, comes back empty with
// advance 0; no_memory.
status render_glyph(FT_Face face, uint32_t c, bool notdef, glyph_mode mode, int32_t spread,
                    double scale, glyph_image* out);

// Whether glyphs of the face load in colour in colour mode: it has colour bitmap strikes or
// colour layers (FreeType paints those in the selected palette).
bool has_color_glyphs(FT_Face face);

// Whether it has colour bitmap strikes (CBDT, sbix), which size by strike rather than scaling.
bool has_color_strikes(FT_Face face);

// A size no glyph of a scalable face renders beyond, from the face's bounding box at its set
// size with room for hinting and a distance field's margin; false (nothing known) for a bitmap face. A
// font whose box understates its glyphs only makes the caller measure less.
bool face_box_bound(FT_Face face, glyph_mode mode, int32_t spread, int32_t* width,
                    int32_t* height);

// The width and height in pixels render_glyph would give the glyph, found by loading it
// without rendering (FreeType presets the bitmap's size from the hinted outline then; a
// distance field's box comes from the outline); never more than what rendering gives: 0 x 0
// where that cannot be known without rendering (a bitmap glyph in a distance field mode, a
// colour bitmap).
// spread: the distance fields' spread in pixels.
void measure_glyph(FT_Face face, uint32_t c, bool notdef, glyph_mode mode, int32_t spread,
                   int32_t* width, int32_t* height);

// FreeType's load flags for measuring in a mode (the hinting the mode renders with).
FT_Int32 load_flags(glyph_mode mode);

}  // namespace atlas
}  // namespace qov

#endif
