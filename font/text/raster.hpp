#ifndef QOV_TEXT_RASTER_HPP
#define QOV_TEXT_RASTER_HPP

// The CPU rasterizer: a laid-out text composited into a straight-alpha RGBA image.
//
// Coverage of a glyph pixel comes from a texture value: read directly when the glyph's
// rectangle lands unscaled on whole pixels, else sampled bilinearly at the pixel's centre
// (texels outside the rectangle count as 0). mono, aa and sdf read alpha; msdf and mtsdf the
// median of red, green and blue (mtsdf's alpha is not used), each channel sampled on its own
// and the median taken of the sampled values. mono and aa alpha is the coverage; a distance
// value v becomes coverage through a linear ramp one output pixel wide centred on 128,
// clamp(d + 1/2) with d = (v - 128) / 128 x spread x scale the signed distance in output
// pixels.
//
// A colour atlas holds text glyphs in white, their coverage in alpha, which the text colour
// tints as aa's; any other glyph (emoji) keeps its own colours, its alpha multiplied by the
// text colour's alpha; scaled, its four channels are interpolated premultiplied (transparent
// texels lend no colour) and made straight again.
//
// Compositing, source over destination, in integers (c: colour, a: alpha, 0 ... 255), with the
// source alpha kept unrounded so that faint coverage does not skew the colour mix:
//   s = colour.a x coverage                      source alpha, scaled by 255^2 (0 ... 65025)
//   t = da x (65025 - s)                         the destination's weight, same scale
//   A = 255 s + t                                the result's alpha, scaled by 255^3
//   out.a = round(A / 65025)
//   out.c = round((255 sc s + dc t) / A), 0 when A = 0
// so a glyph on a transparent pixel gives (colour, round(s / 255)) exactly, and coverage 0
// changes nothing.

#include <cstdint>

#include "font/atlas/atlas.hpp"
#include "font/atlas/glyph_source.hpp"
#include "font/atlas/resolved.hpp"
#include "font/atlas/status.hpp"
#include "font/text/layout.hpp"
#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{
namespace text
{

struct raster_options
{
    unsigned char color[4] = {255, 255, 255, 255};  // text, straight RGBA
    unsigned char background[4] = {0, 0, 0, 0};     // the whole image before any glyph
    int32_t margin = 0;                             // output pixels on every side
};

// The image a layout fills: its box (width by lines x line height, each rounded up) plus twice
// the margin. ok; bad_argument for a negative margin; too_large when the RGBA image would take
// 2^31 bytes or more (nothing is allocated here).
atlas::status image_size(const layout_result& laid, int32_t margin, int32_t* width,
                         int32_t* height);

// One pixel composited as above: dst (RGBA) under rgb with source alpha s (0 ... 65025).
inline void blend_over(unsigned char* dst, const unsigned char rgb[3], uint32_t s)
{
    const uint64_t t = (uint64_t)dst[3] * (65025 - s);
    const uint64_t a = 255 * (uint64_t)s + t;
    if (a == 0) return;
    for (int c = 0; c < 3; c++)
        dst[c] = (unsigned char)((255 * (uint64_t)rgb[c] * s + dst[c] * t + a / 2) / a);
    dst[3] = (unsigned char)((a + 32512) / 65025);
}

// Renders `laid` (from `a`) into *out, replaced only on success: background, then every glyph
// in order. ok; too_large as image_size, checked before anything is allocated; bad_argument for
// a null pointer, a negative margin or an atlas of unknown mode; no_memory.
atlas::status render(const layout_result& laid, const atlas::atlas& a,
                     const raster_options& options, qovimage* out);

// The same from a glyph source's facts and texture pages (a glyph cache's, after layout
// found the glyphs there).
atlas::status render(const layout_result& laid, const atlas::glyph_source& source,
                     const raster_options& options, qovimage* out);

}  // namespace text
}  // namespace qov

#endif
