#include "font/text/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qov
{
namespace text
{

namespace
{

const double max_image_bytes = 2147483648.0;  // 2^31: raster indices are 32-bit

// How texture values become source alpha for one render call.
struct shading
{
    unsigned char rgb[3] = {0, 0, 0};
    double alpha = 255.0;    // the colour's alpha
    bool sdf = false;        // a distance field: values pass through the ramp
    bool median = false;     // msdf, mtsdf: the value is the median of R, G and B
    double ramp = 1.0;       // distance fields: output pixels of distance per texture level
    uint16_t lut[256];  // texture value read directly (scale 1) to source alpha x 255
};

double coverage(const shading& s, double value)
{
    if (!s.sdf) return value / 255.0;
    const double c = (value - 128.0) * s.ramp + 0.5;
    return c <= 0.0 ? 0.0 : c >= 1.0 ? 1.0 : c;
}

void make_shading(const atlas::resolved& f, const raster_options& o, double scale, shading* s)
{
    std::memcpy(s->rgb, o.color, 3);
    s->alpha = o.color[3];
    s->sdf = atlas::is_distance_field(f.mode);
    s->median = f.mode == atlas::glyph_mode::msdf || f.mode == atlas::glyph_mode::mtsdf;
    const double spread = f.spread > 0 ? (double)f.spread : 1.0;
    s->ramp = spread * scale / 128.0;
    for (int v = 0; v < 256; v++) {
        if (s->sdf)
            s->lut[v] = (uint16_t)std::lround(s->alpha * 255.0 * coverage(*s, v));
        else
            s->lut[v] = (uint16_t)(o.color[3] * v);
    }
}

template <typename T> inline T median(T a, T b, T c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Composites source alpha s (scaled by 255^2) at d; the two common cases skip the division.
inline void put(unsigned char* d, const unsigned char rgb[3], uint32_t s)
{
    if (s == 0) return;
    if (d[3] == 0 || s == 65025) {
        d[0] = rgb[0];
        d[1] = rgb[1];
        d[2] = rgb[2];
        d[3] = (unsigned char)((s + 127) / 255);
        return;
    }
    blend_over(d, rgb, s);
}

// Where a rectangle stamped unscaled at image pixel (x, y) lies on both the image and its
// texture: w x h texels from (sx, sy) go to (x, y) on.
struct direct_area
{
    long sx = 0, sy = 0, x = 0, y = 0, w = 0, h = 0;
};

bool clip_direct(const qovimage& img, const qovimage& tex, const atlas::rect& r, long x0,
                 long y0, direct_area* a)
{
    long sx0 = r.x, sy0 = r.y, w = r.w, h = r.h;
    if (x0 < 0) sx0 -= x0, w += x0, x0 = 0;
    if (y0 < 0) sy0 -= y0, h += y0, y0 = 0;
    if (w > (long)img.Nx - x0) w = (long)img.Nx - x0;
    if (h > (long)img.Ny - y0) h = (long)img.Ny - y0;
    if (sx0 < 0 || sy0 < 0) return false;
    if (w > (long)tex.Nx - sx0) w = (long)tex.Nx - sx0;
    if (h > (long)tex.Ny - sy0) h = (long)tex.Ny - sy0;
    *a = direct_area{sx0, sy0, x0, y0, w, h};
    return w > 0 && h > 0;
}

// A glyph whose rectangle lands unscaled at whole pixel (x0, y0).
void stamp_direct(qovimage* img, const qovimage& tex, const atlas::rect& r, long x0, long y0,
                  const shading& s)
{
    direct_area a;
    if (!clip_direct(*img, tex, r, x0, y0, &a)) return;
    for (long y = 0; y < a.h; y++) {
        const unsigned char* src = tex.data + 4 * (a.sx + (a.sy + y) * (long)tex.Nx);
        unsigned char* dst = img->data + 4 * (a.x + (a.y + y) * (long)img->Nx);
        if (s.median) {
            for (long x = 0; x < a.w; x++) {
                const unsigned char* t = src + 4 * x;
                put(dst + 4 * x, s.rgb, s.lut[median(t[0], t[1], t[2])]);
            }
        } else {
            for (long x = 0; x < a.w; x++) put(dst + 4 * x, s.rgb, s.lut[src[4 * x + 3]]);
        }
    }
}

// Channel c of texel (i, j) of rectangle r, 0 outside it.
inline double texel(const qovimage& tex, const atlas::rect& r, long i, long j, int c)
{
    if (i < 0 || j < 0 || i >= r.w || j >= r.h) return 0.0;
    const long x = r.x + i, y = r.y + j;
    if (x < 0 || y < 0 || x >= tex.Nx || y >= tex.Ny) return 0.0;
    return tex.data[4 * (x + y * (long)tex.Nx) + c];
}

// Channel c of rectangle r interpolated between texels (i, j) and (i + 1, j + 1).
inline double bilinear(const qovimage& tex, const atlas::rect& r, long i, long j, double fx,
                       double fy, int c)
{
    const double top = texel(tex, r, i, j, c) * (1 - fx) + texel(tex, r, i + 1, j, c) * fx;
    const double bottom =
        texel(tex, r, i, j + 1, c) * (1 - fx) + texel(tex, r, i + 1, j + 1, c) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Calls sample(pixel, i, j, fx, fy) for every image pixel whose centre lies in glyph g's quad
// (placed `margin` pixels in): the pixel's bytes and where its centre falls in the rectangle,
// between texels (i, j) and (i + 1, j + 1) at fractions fx, fy.
template <typename F>
void for_each_sample(qovimage* img, const placed_glyph& g, double margin, F sample)
{
    const double gx = g.x + margin, gy = g.y + margin;
    if (!(g.w > 0.0f && g.h > 0.0f)) return;
    const long px0 = std::max((long)std::ceil(gx - 0.5), 0L);
    const long py0 = std::max((long)std::ceil(gy - 0.5), 0L);
    const long px1 = std::min((long)std::ceil(gx + g.w - 0.5), (long)img->Nx);
    const long py1 = std::min((long)std::ceil(gy + g.h - 0.5), (long)img->Ny);
    const double kx = g.source.w / (double)g.w, ky = g.source.h / (double)g.h;
    for (long py = py0; py < py1; py++) {
        const double v = (py + 0.5 - gy) * ky - 0.5;
        const long j = (long)std::floor(v);
        unsigned char* row = img->data + 4 * py * (long)img->Nx;
        for (long px = px0; px < px1; px++) {
            const double u = (px + 0.5 - gx) * kx - 0.5;
            const long i = (long)std::floor(u);
            sample(row + 4 * px, i, j, u - i, v - j);
        }
    }
}

// Any other glyph: every pixel whose centre lies in the quad samples the rectangle bilinearly.
void stamp_sampled(qovimage* img, const qovimage& tex, const placed_glyph& g, double margin,
                   const shading& s)
{
    const atlas::rect& r = g.source;
    for_each_sample(img, g, margin, [&](unsigned char* d, long i, long j, double fx, double fy) {
        // Each channel is interpolated first and the median taken after, as a GPU's filtered
        // sample gives it to a shader: the median of interpolated channels keeps a corner that
        // interpolated medians would round.
        const double value = s.median ? median(bilinear(tex, r, i, j, fx, fy, 0),
                                               bilinear(tex, r, i, j, fx, fy, 1),
                                               bilinear(tex, r, i, j, fx, fy, 2))
                                      : bilinear(tex, r, i, j, fx, fy, 3);
        put(d, s.rgb, (uint32_t)std::lround(s.alpha * 255.0 * coverage(s, value)));
    });
}

// A colour glyph landing unscaled at whole pixel (x0, y0): each texel's own colour, its alpha
// times the text colour's.
void stamp_color_direct(qovimage* img, const qovimage& tex, const atlas::rect& r, long x0,
                        long y0, uint32_t opacity)
{
    direct_area a;
    if (!clip_direct(*img, tex, r, x0, y0, &a)) return;
    for (long y = 0; y < a.h; y++) {
        const unsigned char* src = tex.data + 4 * (a.sx + (a.sy + y) * (long)tex.Nx);
        unsigned char* dst = img->data + 4 * (a.x + (a.y + y) * (long)img->Nx);
        for (long x = 0; x < a.w; x++) put(dst + 4 * x, src + 4 * x, opacity * src[4 * x + 3]);
    }
}

// A scaled colour glyph: the four channels interpolated premultiplied, so that transparent
// texels lend no colour, then made straight again.
void stamp_color_sampled(qovimage* img, const qovimage& tex, const placed_glyph& g,
                         double margin, uint32_t opacity)
{
    const atlas::rect& r = g.source;
    for_each_sample(img, g, margin, [&](unsigned char* d, long i, long j, double fx, double fy) {
        const double weight[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        double sum[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; k++) {
            const long ti = i + (k & 1), tj = j + (k >> 1);
            const double a = texel(tex, r, ti, tj, 3) * weight[k];
            for (int c = 0; c < 3; c++) sum[c] += texel(tex, r, ti, tj, c) * a;
            sum[3] += a;
        }
        if (sum[3] <= 0.0) return;
        unsigned char rgb[3];
        for (int c = 0; c < 3; c++)
            rgb[c] = (unsigned char)std::min(255L, std::lround(sum[c] / sum[3]));
        put(d, rgb, (uint32_t)std::lround(opacity * sum[3]));
    });
}

bool lands_on_pixels(const placed_glyph& g)
{
    return g.w == (float)g.source.w && g.h == (float)g.source.h && g.x == std::floor(g.x) &&
           g.y == std::floor(g.y) && std::fabs(g.x) < 1e9f && std::fabs(g.y) < 1e9f;
}

}  // namespace

atlas::status image_size(const layout_result& laid, int32_t margin, int32_t* width,
                         int32_t* height)
{
    if (margin < 0 || width == nullptr || height == nullptr) return atlas::status::bad_argument;
    const double w = std::ceil((double)laid.width) + 2.0 * margin;
    const double h = std::ceil((double)laid.lines * (double)laid.line_height) + 2.0 * margin;
    if (!(w >= 0.0 && h >= 0.0)) return atlas::status::bad_argument;
    if (w * h * 4.0 >= max_image_bytes || w >= max_image_bytes || h >= max_image_bytes)
        return atlas::status::too_large;
    *width = (int32_t)w;
    *height = (int32_t)h;
    return atlas::status::ok;
}

atlas::status render(const layout_result& laid, const atlas::atlas& a,
                     const raster_options& options, qovimage* out)
{
    if (out == nullptr) return atlas::status::bad_argument;
    atlas::resolved scratch;
    const atlas::resolved* facts = nullptr;
    const atlas::status resolved = atlas::facts_of(a, &scratch, &facts);
    if (resolved != atlas::status::ok) return resolved;
    return render(laid, atlas::facts_source(*facts, &a.pages), options, out);
}

atlas::status render(const layout_result& laid, const atlas::glyph_source& source,
                     const raster_options& options, qovimage* out)
{
    if (out == nullptr) return atlas::status::bad_argument;
    const atlas::resolved* facts = &source.facts();
    const atlas::glyph_mode mode = facts->mode;
    if (mode != atlas::glyph_mode::mono && mode != atlas::glyph_mode::aa &&
        mode != atlas::glyph_mode::color && !atlas::is_distance_field(mode))
        return atlas::status::bad_argument;
    int32_t w = 0, h = 0;
    const atlas::status size = image_size(laid, options.margin, &w, &h);
    if (size != atlas::status::ok) return size;
    qovimage img;
    if (w > 0 && h > 0 && img.resize(w, h) != qovimage_success) return atlas::status::no_memory;
    const unsigned char* bg = options.background;
    if (bg[0] | bg[1] | bg[2] | bg[3]) {
        const long n = (long)w * h;
        for (long i = 0; i < n; i++) std::memcpy(img.data + 4 * i, bg, 4);
    }
    shading s;
    make_shading(*facts, options, laid.scale, &s);
    for (long k = 0; k < laid.glyphs.length; k++) {
        const placed_glyph& g = laid.glyphs[k];
        const atlas::page* texture = source.texture(g.source.page);
        if (texture == nullptr) continue;
        const qovimage& page = texture->image;
        const bool direct = lands_on_pixels(g);
        if (mode == atlas::glyph_mode::color && atlas::colored_glyph(page, g.source)) {
            if (direct)
                stamp_color_direct(&img, page, g.source, (long)g.x + options.margin,
                                   (long)g.y + options.margin, options.color[3]);
            else
                stamp_color_sampled(&img, page, g, options.margin, options.color[3]);
        } else if (direct)
            stamp_direct(&img, page, g.source, (long)g.x + options.margin,
                         (long)g.y + options.margin, s);
        else
            stamp_sampled(&img, page, g, options.margin, s);
    }
    *out = std::move(img);
    return atlas::status::ok;
}

}  // namespace text
}  // namespace qov
