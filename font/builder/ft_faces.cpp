// FreeType faces of one thread and one glyph's rendering in each mode.

#include "font/builder/ft_faces.hpp"

#include FT_COLOR_H

#include <cstdint>
#include <cmath>
#include <cstring>
#include <utility>
#include <memory>
#include <new>

#include "font/atlas/resolved.hpp"
#include "font/builder/color_bitmap.hpp"
#include "font/builder/ft_outline.hpp"
#include "font/builder/ft_variation.hpp"
#include "font/sdf/distance_field.hpp"
#include "font/sdf/multi_channel.hpp"

namespace qov
{
namespace atlas
{

ft_faces::~ft_faces()
{
    for (FT_Face& f : faces)
        if (f != nullptr) FT_Done_Face(f);
    if (library != nullptr) FT_Done_FreeType(library);
}

status ft_faces::open(const build_options& options, int32_t* failed)
{
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return status::no_memory;
    }
    for (int source = 0; source < source_faces; source++) {
        const bool fallback = source >= typeface_faces;
        const face_spec& spec =
            fallback ? options.fallbacks[source - typeface_faces] : options.faces[source];
        if (spec.path == nullptr) {
            if (fallback) break;  // the list ends
            continue;
        }
        if (failed != nullptr) *failed = source;
        const status s = open_face(spec, options, source);
        if (s != status::ok) return s;
    }
    if (failed != nullptr) *failed = -1;
    return status::ok;
}

status ft_faces::open_face(const face_spec& spec, const build_options& options, int source)
{
    scales[source] = 1;
    if (FT_New_Face(library, spec.path, spec.index, &faces[source]) != 0) {
        faces[source] = nullptr;
        return status::face_unreadable;
    }
    FT_Face f = faces[source];
    if (spec.variation != nullptr) {
        const status v = set_variation(source, spec.variation);
        if (v != status::ok) return v;
    }
    if (options.mode == glyph_mode::color && !select_palette(source, options.palette))
        return status::bad_argument;
    if (options.mode == glyph_mode::color && has_color_strikes(f) && !FT_IS_SCALABLE(f))
        return select_strike(source, options.size.em64) ? status::ok : status::face_unreadable;
    // At 72 dpi a 26.6 point is a 26.6 pixel: the em asked for, exactly.
    if (FT_Set_Char_Size(f, 0, options.size.em64, 72, 72) == 0) return status::ok;
    const bool bitmap_only = !FT_IS_SCALABLE(f) && f->num_fixed_sizes > 0;
    return bitmap_only ? status::face_size_missing : status::face_unreadable;
}

// Layered colour glyphs take their colours from the palette; layers drawn in the text's own
// colour become white, so that the renderer's tint reaches them as it reaches plain text.
bool ft_faces::select_palette(int source, int32_t palette)
{
    FT_Palette_Data data;
    if (FT_Palette_Data_Get(faces[source], &data) != 0 || data.num_palettes == 0)
        return true;  // nothing to choose from: the palette asked for does not apply
    palette_counts[source] = data.num_palettes;
    if (palette < 0 || palette >= data.num_palettes) return false;
    if (FT_Palette_Select(faces[source], (FT_UShort)palette, nullptr) != 0) return false;
    const FT_Color white = {255, 255, 255, 255};
    FT_Palette_Set_Foreground_Color(faces[source], white);
    return true;
}

// FreeType sizes a bitmap-only face only to a strike's own size: the smallest strike not
// smaller than the em (shrinking loses least), else the largest, resized afterwards.
bool ft_faces::select_strike(int source, int32_t em64)
{
    const FT_Face f = faces[source];
    int best = -1;
    for (int k = 0; k < f->num_fixed_sizes; k++) {
        const FT_Pos ppem = f->available_sizes[k].y_ppem;
        if (best < 0) { best = k; continue; }
        const FT_Pos b = f->available_sizes[best].y_ppem;
        const bool above = ppem >= em64, best_above = b >= em64;
        if (above ? !best_above || ppem < b : !best_above && ppem > b) best = k;
    }
    if (best < 0 || FT_Select_Size(f, best) != 0) return false;
    const FT_Pos ppem = f->available_sizes[best].y_ppem;
    if (ppem <= 0) return false;
    scales[source] = (double)em64 / (double)ppem;
    return true;
}

status ft_faces::set_variation(int source, const char* text)
{
    variation_check check;
    const status s = apply_variation(library, faces[source], text, &check);
    if (s != status::ok) return s;
    if (check.fault != variation_fault::none) return status::bad_argument;
    varied[source] = true;
    std::memcpy(styles[source], check.style, sizeof styles[source]);
    return status::ok;
}

bool has_color_strikes(FT_Face face)
{
    return face != nullptr && FT_HAS_COLOR(face) && face->num_fixed_sizes > 0;
}

bool has_color_glyphs(FT_Face face) { return face != nullptr && FT_HAS_COLOR(face); }

FT_Int32 load_flags(glyph_mode mode)
{
    switch (mode) {
        case glyph_mode::mono: return FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;
        case glyph_mode::aa: return FT_LOAD_RENDER;
        case glyph_mode::color: return FT_LOAD_RENDER;  // text as aa renders it
        default: break;
    }
    // Distance fields are made to be scaled: the outline and its advance as designed, not as
    // hinting fits them to this one size's pixels.
    if (is_distance_field(mode)) return FT_LOAD_NO_HINTING;
    return FT_LOAD_DEFAULT;
}

namespace
{

// Copies an 8-bit grey or 1-bit bitmap into out->pixels (1-bit as 0/255). Other pixel modes
// (colour strikes) are not handled: they come back empty.
bool copy_bitmap(const FT_Bitmap& b, glyph_image* out)
{
    const bool gray = b.pixel_mode == FT_PIXEL_MODE_GRAY;
    const bool mono = b.pixel_mode == FT_PIXEL_MODE_MONO;
    if (b.width == 0 || b.rows == 0 || (!gray && !mono)) return true;
    const long n = (long)b.width * (long)b.rows;
    out->pixels.reset(new (std::nothrow) unsigned char[n]);
    if (!out->pixels) return false;
    out->width = (int32_t)b.width;
    out->height = (int32_t)b.rows;
    const int pitch = b.pitch < 0 ? -b.pitch : b.pitch;
    for (unsigned y = 0; y < b.rows; y++) {
        const unsigned char* row =
            b.pitch < 0 ? b.buffer + (long)(b.rows - 1 - y) * pitch : b.buffer + (long)y * pitch;
        unsigned char* dst = out->pixels.get() + (long)y * b.width;
        if (gray) {
            std::memcpy(dst, row, b.width);
        } else {
            for (unsigned x = 0; x < b.width; x++)
                dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    return true;
}

}  // namespace

bool face_box_bound(FT_Face face, glyph_mode mode, int32_t spread, int32_t* width,
                    int32_t* height)
{
    if (face == nullptr || !FT_IS_SCALABLE(face) || face->size == nullptr) return false;
    const FT_Size_Metrics& m = face->size->metrics;
    const FT_BBox& box = face->bbox;
    // Hinting moves edges to whole pixels and may widen stems; an eighth of the em and four
    // pixels is far more than it ever adds.
    const int64_t room = 4 + m.x_ppem / 8 + (is_distance_field(mode) ? 2 * (int64_t)spread : 0);
    const int64_t w = FT_MulFix((FT_Long)box.xMax - box.xMin, m.x_scale) / 64 + room;
    const int64_t h = FT_MulFix((FT_Long)box.yMax - box.yMin, m.y_scale) / 64 + room;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
    *width = (int32_t)w;
    *height = (int32_t)h;
    return true;
}

void measure_glyph(FT_Face face, uint32_t c, bool notdef, glyph_mode mode, int32_t spread,
                   int32_t* width, int32_t* height)
{
    *width = *height = 0;
    // A colour glyph's size is its strike's or its layers', neither known before rendering.
    if (mode == glyph_mode::color && has_color_glyphs(face)) return;
    const FT_Int32 flags = load_flags(mode) & ~FT_LOAD_RENDER;
    if ((notdef ? FT_Load_Glyph(face, 0, flags) : FT_Load_Char(face, c, flags)) != 0) return;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    if (b.width == 0 || b.rows == 0) return;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (is_distance_field(mode)) {
            field_box box;
            if (slot->outline.n_contours <= 0 || !field_box_of(slot->outline, spread, &box))
                return;  // renders empty
            *width = box.width;
            *height = box.height;
            return;
        }
        *width = (int32_t)b.width;
        *height = (int32_t)b.rows;
        return;
    }
    // A bitmap glyph is its own size when copy_bitmap takes its pixel mode.
    const bool taken = b.pixel_mode == FT_PIXEL_MODE_GRAY || b.pixel_mode == FT_PIXEL_MODE_MONO;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP || !taken || is_distance_field(mode)) return;
    *width = (int32_t)b.width;
    *height = (int32_t)b.rows;
}

namespace
{

// The field of `mode` (sdf, msdf or mtsdf) over box into pixels, mode_channels(mode) bytes a
// pixel.
status make_field(const sdf::outline& outline, const field_box& box, glyph_mode mode,
                  int32_t spread, unsigned char* pixels)
{
    if (mode == glyph_mode::sdf) {
        sdf::field_options options;
        options.spread = spread;
        return sdf::signed_distance_field(outline, box.left, box.top, box.width, box.height,
                                          options, pixels);
    }
    sdf::multi_channel_options options;
    options.spread = spread;
    options.true_distance = mode == glyph_mode::mtsdf;
    return sdf::multi_channel_field(outline, box.left, box.top, box.width, box.height, options,
                                    pixels);
}

// The distance field of the loaded glyph's outline into *out; a glyph without contours (a
// space) or whose outline cannot be walked stays empty.
status render_field(const FT_GlyphSlot slot, glyph_mode mode, int32_t spread, glyph_image* out)
{
    field_box box;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0 ||
        !field_box_of(slot->outline, spread, &box))
        return status::ok;
    sdf::outline outline;
    status s = outline_of(slot->outline, &outline);
    if (s != status::ok) return s == status::no_memory ? s : status::ok;
    const int32_t channels = mode_channels(mode);
    const long n = (long)box.width * box.height * channels;
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[n]);
    if (!pixels) return status::no_memory;
    s = make_field(outline, box, mode, spread, pixels.get());
    if (s != status::ok) return s == status::no_memory ? s : status::ok;
    out->channels = channels;
    out->pixels = std::move(pixels);
    out->width = box.width;
    out->height = box.height;
    out->left = box.left;
    out->top = box.top;
    return status::ok;
}

// A 26.6 or whole-pixel metric at the strike's scale, rounded to nearest.
int32_t scaled(long v, double scale) { return (int32_t)std::lround(v * scale); }

// The loaded glyph in colour mode: premultiplied BGRA resized and made straight RGBA; grey or
// 1-bit coverage as white with that alpha (resized likewise when scale is not 1).
status render_color(const FT_GlyphSlot slot, double scale, glyph_image* out)
{
    const FT_Bitmap& b = slot->bitmap;
    out->channels = 4;
    out->advance64 = scaled(slot->advance.x, scale);
    out->advance = (int32_t)whole_pixels(out->advance64);
    out->left = scaled(slot->bitmap_left, scale);
    out->top = scaled(slot->bitmap_top, scale);
    if (b.width == 0 || b.rows == 0) return status::ok;
    const int32_t w = (int32_t)b.width, h = (int32_t)b.rows;
    std::unique_ptr<unsigned char[]> premultiplied;
    const unsigned char* src = b.buffer;
    long pitch = b.pitch;
    const bool bgra = b.pixel_mode == FT_PIXEL_MODE_BGRA;
    if (!bgra) {  // coverage c as premultiplied white: (c, c, c, c)
        glyph_image cover;
        if (!copy_bitmap(b, &cover)) return status::no_memory;
        if (!cover.pixels) return status::ok;  // a pixel mode copy_bitmap does not take
        premultiplied.reset(new (std::nothrow) unsigned char[(size_t)w * h * 4]);
        if (!premultiplied) return status::no_memory;
        for (long i = 0; i < (long)w * h; i++)
            std::memset(&premultiplied[4 * i], cover.pixels[i], 4);
        src = premultiplied.get();
        pitch = 4L * w;
    } else if (pitch < 0) {
        src = b.buffer + (long)(h - 1) * -pitch;  // row 0 is the last in memory
    }
    std::unique_ptr<unsigned char[]> pixels;
    if (!scale_premultiplied(src, w, h, pitch, scale, &pixels)) return status::no_memory;
    out->width = scaled_side(w, scale);
    out->height = scaled_side(h, scale);
    const long n = (long)out->width * out->height;
    for (long i = 0; i < n; i++) {
        unsigned char* p = &pixels[4 * i];
        if (bgra) std::swap(p[0], p[2]);
        else p[0] = p[1] = p[2] = 255;  // text is white even where it is transparent
    }
    out->pixels = std::move(pixels);
    return status::ok;
}

}  // namespace

status render_glyph(FT_Face face, uint32_t c, bool notdef, glyph_mode mode, int32_t spread,
                    double scale, glyph_image* out)
{
    *out = glyph_image();
    FT_Int32 flags = load_flags(mode);
    if (mode == glyph_mode::color && has_color_glyphs(face)) flags |= FT_LOAD_COLOR;
    if ((notdef ? FT_Load_Glyph(face, 0, flags) : FT_Load_Char(face, c, flags)) != 0)
        return status::ok;
    const FT_GlyphSlot slot = face->glyph;
    out->advance64 = (int32_t)slot->advance.x;  // the builder's sizes keep it far inside int32
    out->advance = (int32_t)whole_pixels(slot->advance.x);
    if (is_distance_field(mode)) return render_field(slot, mode, spread, out);
    if (mode == glyph_mode::color) return render_color(slot, scale, out);
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    return copy_bitmap(slot->bitmap, out) ? status::ok : status::no_memory;
}

}  // namespace atlas
}  // namespace qov
