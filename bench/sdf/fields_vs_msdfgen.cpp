// Our multi-channel fields against msdfgen 1.5's on the same glyphs and the same pixel grid,
// each drawn magnified as a renderer draws it and set beside FreeType's anti-aliased rendering
// of the same outline (bench/sdf/check-vs-msdfgen.sh runs it):
//   fields_vs_msdfgen plan NAME FONT CODE...
//       prints, per code point, the field msdfgen is to make:
//       NAME FONT CODE WIDTH HEIGHT PXRANGE SCALE TX TY
//       (the glyph at an em of 32 pixels, centred in a 48 x 48 field, range 8 pixels)
//   fields_vs_msdfgen compare LIST
//       LIST holds those lines, each followed by the file msdfgen wrote for it with
//       -format binfloat; prints how well the two fields line up, the table of alpha errors
//       against FreeType, and the verdict. Exit 0 when ours is at least as close as msdfgen's
//       (mean and 99th percentile, its distances rounded as ours are) for every font and
//       magnification, 1 when not or when the fields do not line up, 2 for bad arguments.
//
// The mapping, found with msdfgen's -printmetrics and -exportshape and checked here on every
// run: msdfgen loads a glyph unscaled and reads its points as 26.6, so its shape units are
// font units / 64 (exactly what atlas::outline_of makes of an unscaled FreeType outline).
// With -scale S -translate TX TY, texel (x, y) of its output samples the shape point
// ((x + 1/2) / S - TX, (y + 1/2) / S - TY), and rows run from the bottom; so a shape point p
// lies at pixel S (p + T), y up, and msdfgen's row y is our row HEIGHT - 1 - y. Its floats are
// f = d / range + 1/2 (d in shape units, range = PXRANGE / S); with PXRANGE = 2 spread,
// 256 f = 128 + d x 128 / spread (d in pixels), the scale of our field's values. The verdict
// rounds 256 f as our field rounds, so that only the distances differ; the table also shows
// msdfgen's own bytes (its bin and png writers truncate 256 f, drawing every edge 1/64 pixel
// inward).

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "font/builder/ft_outline.hpp"
#include "font/sdf/multi_channel.hpp"

namespace
{

using namespace qov;

const int field_side = 48;  // pixels
const int em_px = 32;       // the em in pixels
const int px_range = 8;     // msdfgen's -pxrange; our spread is half of it
const int scales[] = {1, 4, 8};

// One glyph's field, as a plan line (and, for compare, msdfgen's file).
struct glyph_job
{
    std::string name;  // the font's short name in the table
    std::string font;  // path
    unsigned long code = 0;
    int width = 0, height = 0, range = 0;
    double scale = 0, tx = 0, ty = 0;  // msdfgen's -scale and -translate, in shape units
    std::string field_file;
};

struct face_closer
{
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using face_ptr = std::unique_ptr<std::remove_pointer<FT_Face>::type, face_closer>;

// Loads the glyph of `code` unscaled (font units) into face->glyph; false when the font has no
// glyph for it or the glyph has no outline.
bool load_unscaled(FT_Face face, unsigned long code)
{
    const FT_UInt index = FT_Get_Char_Index(face, code);
    return index != 0 && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) == 0 &&
           face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_contours > 0;
}

// The glyph loaded in face as our outline in field pixels: S (units / 64 + T), y up.
bool field_outline(FT_Face face, const glyph_job& g, sdf::outline* o)
{
    if (atlas::outline_of(face->glyph->outline, o) != atlas::status::ok) return false;
    for (long k = 0; k < o->segments.length; k++)
        for (sdf::point& p : o->segments[k].p) p = {g.scale * (p.x + g.tx), g.scale * (p.y + g.ty)};
    return true;
}

// FreeType's anti-aliased rendering of `code` with g's transform, magnified m times: a
// (width m) x (height m) alpha frame, row 0 at the top. FT_Render_Glyph, not FT_Outline_Render,
// so that a glyph the font flags as overlapping is drawn as FreeType draws it (oversampled).
// Unflagged overlaps (Inter's here) get coverage counted twice in the few pixels where two
// contours' edges cross, against both fields alike.
bool freetype_alpha(FT_Face face, const glyph_job& g, int m, std::vector<unsigned char>* out)
{
    if (!load_unscaled(face, g.code)) return false;
    FT_Outline& o = face->glyph->outline;
    for (int k = 0; k < o.n_points; k++) {
        o.points[k].x = std::lround(m * g.scale * ((double)o.points[k].x + 64 * g.tx));
        o.points[k].y = std::lround(m * g.scale * ((double)o.points[k].y + 64 * g.ty));
    }
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int W = g.width * m, H = g.height * m;
    out->assign((size_t)W * H, 0);
    for (int r = 0; r < (int)bm.rows; r++) {
        const unsigned char* row =
            bm.buffer + (bm.pitch >= 0 ? (long)r * bm.pitch : (long)(bm.rows - 1 - r) * -bm.pitch);
        const int y = H - face->glyph->bitmap_top + r;
        if (y < 0 || y >= H) continue;
        for (int c = 0; c < (int)bm.width; c++) {
            const int x = face->glyph->bitmap_left + c;
            if (x >= 0 && x < W) (*out)[(size_t)y * W + x] = row[c];
        }
    }
    return true;
}

// msdfgen's binfloat output as bytes in our layout, rows from the top: *rounded as our field
// rounds, *truncated as msdfgen's byte writers do. False when the file is missing or not
// width x height x 3 floats.
bool read_msdfgen(const glyph_job& g, std::vector<unsigned char>* rounded,
                  std::vector<unsigned char>* truncated)
{
    std::ifstream in(g.field_file, std::ios::binary);
    const size_t n = (size_t)g.width * g.height * 3;
    std::vector<unsigned char> raw(n * 4);
    if (!in.read(reinterpret_cast<char*>(raw.data()), (std::streamsize)raw.size()) ||
        in.peek() != std::char_traits<char>::eof())
        return false;
    rounded->resize(n);
    truncated->resize(n);
    auto byte = [](double v) { return (unsigned char)std::clamp(v, 0.0, 255.0); };
    for (int y = 0; y < g.height; y++)
        for (size_t k = 0; k < (size_t)g.width * 3; k++) {
            const unsigned char* b = &raw[(((size_t)y * g.width * 3) + k) * 4];
            const uint32_t bits =
                b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
            float f;
            std::memcpy(&f, &bits, 4);
            const size_t at = (size_t)(g.height - 1 - y) * g.width * 3 + k;
            (*rounded)[at] = byte(std::floor(256.0 * f + 0.5));
            (*truncated)[at] = byte(std::trunc(256.0 * f));
        }
    return true;
}

// A 3-channel field, row 0 at the top, read as a renderer reads it.
struct field
{
    std::vector<unsigned char> px;
    int width = 0, height = 0;

    // Channel q bilinearly at texel coordinates (u, v) (texel centres on whole numbers),
    // clamped to the field.
    double channel(int q, double u, double v) const
    {
        u = std::min(std::max(u, 0.0), (double)width - 1);
        v = std::min(std::max(v, 0.0), (double)height - 1);
        const int i = std::min((int)u, std::max(width - 2, 0));
        const int j = std::min((int)v, std::max(height - 2, 0));
        const double fu = u - i, fv = v - j;
        auto t = [&](int a, int b) {
            a = std::min(a, width - 1);
            b = std::min(b, height - 1);
            return (double)px[((size_t)b * width + a) * 3 + q];
        };
        return (t(i, j) * (1 - fu) + t(i + 1, j) * fu) * (1 - fv) +
               (t(i, j + 1) * (1 - fu) + t(i + 1, j + 1) * fu) * fv;
    }
    // The median of the three interpolated channels at field pixel (x, y), y up.
    double value_at(double x, double y) const
    {
        const double u = x - 0.5, v = height - y - 0.5;
        const double a = channel(0, u, v), b = channel(1, u, v), c = channel(2, u, v);
        return std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
};

// Alpha errors against FreeType over the pixels any of the three draws.
struct errors
{
    std::vector<double> all;
    double mean() const
    {
        double s = 0;
        for (double e : all) s += e;
        return all.empty() ? 0 : s / (double)all.size();
    }
    double percentile99()
    {
        if (all.empty()) return 0;
        std::sort(all.begin(), all.end());
        return all[(size_t)((double)(all.size() - 1) * 0.99)];
    }
};

// Where the 128 level of f crosses the normal through (x, y) (unit normal (nx, ny)), as the
// offset along it nearest the point within one pixel either way; false when there is none.
bool crossing(const field& f, double x, double y, double nx, double ny, double* offset)
{
    const double step = 1.0 / 32;
    bool found = false;
    double prev = f.value_at(x - nx, y - ny) - 128;
    for (double t = -1 + step; t <= 1 + 1e-9; t += step) {
        const double cur = f.value_at(x + t * nx, y + t * ny) - 128;
        if ((prev < 0) != (cur < 0)) {
            const double at = t - step + step * prev / (prev - cur);
            if (!found || std::fabs(at) < std::fabs(*offset)) *offset = at;
            found = true;
        }
        prev = cur;
    }
    return found;
}

// Point and unit normal of a quadratic or cubic at t; false where its derivative vanishes.
bool curve_at(const sdf::segment& s, double t, sdf::point* p, sdf::point* n)
{
    const double u = 1 - t;
    sdf::point d;
    if (s.order == 3) {
        *p = {u * u * s.p[0].x + 2 * u * t * s.p[1].x + t * t * s.p[2].x,
              u * u * s.p[0].y + 2 * u * t * s.p[1].y + t * t * s.p[2].y};
        d = {u * (s.p[1].x - s.p[0].x) + t * (s.p[2].x - s.p[1].x),
             u * (s.p[1].y - s.p[0].y) + t * (s.p[2].y - s.p[1].y)};
    } else {
        *p = {u * u * u * s.p[0].x + 3 * u * u * t * s.p[1].x + 3 * u * t * t * s.p[2].x +
                  t * t * t * s.p[3].x,
              u * u * u * s.p[0].y + 3 * u * u * t * s.p[1].y + 3 * u * t * t * s.p[2].y +
                  t * t * t * s.p[3].y};
        d = {u * u * (s.p[1].x - s.p[0].x) + 2 * u * t * (s.p[2].x - s.p[1].x) +
                 t * t * (s.p[3].x - s.p[2].x),
             u * u * (s.p[1].y - s.p[0].y) + 2 * u * t * (s.p[2].y - s.p[1].y) +
                 t * t * (s.p[3].y - s.p[2].y)};
    }
    const double len = std::hypot(d.x, d.y);
    if (len < 1e-9) return false;
    *n = {d.y / len, -d.x / len};
    return true;
}

// The two fields' zero crossings along the edges of one font's glyphs: straight edges show
// whether the grids line up, curves how closely each field follows them.
struct alignment
{
    long points = 0, missed = 0;
    double shift_x[2] = {0, 0}, shift_y[2] = {0, 0};  // [ours, msdfgen]: crossing - edge
    long n_x = 0, n_y = 0;
    double diff_sum = 0, diff_max = 0;  // |msdfgen's crossing - ours|
    long curve_points = 0;
    double curve_off[2] = {0, 0};  // [ours, msdfgen]: sum of |crossing - curve|

    // Samples every half pixel along lines of 3 pixels or more, keeping a pixel away from
    // their ends so that corners do not count; curves at t = 0.15, 0.20, ... 0.85.
    void add(const sdf::outline& o, const field& ours, const field& theirs)
    {
        for (long k = 0; k < o.segments.length; k++) {
            const sdf::segment& s = o.segments[k];
            if (s.order != 2) {
                for (int q = 3; q <= 17; q++) {
                    sdf::point p, n;
                    double o0 = 0, o1 = 0;
                    if (curve_at(s, q / 20.0, &p, &n) && crossing(ours, p.x, p.y, n.x, n.y, &o0) &&
                        crossing(theirs, p.x, p.y, n.x, n.y, &o1)) {
                        curve_off[0] += std::fabs(o0);
                        curve_off[1] += std::fabs(o1);
                        curve_points++;
                    }
                }
                continue;
            }
            const double dx = s.p[1].x - s.p[0].x, dy = s.p[1].y - s.p[0].y;
            const double len = std::hypot(dx, dy);
            if (len < 3) continue;
            const double nx = dy / len, ny = -dx / len;
            for (double a = 1; a <= len - 1; a += 0.5) {
                const double x = s.p[0].x + dx * a / len, y = s.p[0].y + dy * a / len;
                double o0 = 0, o1 = 0;
                if (!crossing(ours, x, y, nx, ny, &o0) || !crossing(theirs, x, y, nx, ny, &o1)) {
                    missed++;
                    continue;
                }
                points++;
                const double d = std::fabs(o1 - o0);
                diff_sum += d;
                diff_max = std::max(diff_max, d);
                if (std::fabs(nx) > 0.999) {
                    shift_x[0] += o0 * nx;
                    shift_x[1] += o1 * nx;
                    n_x++;
                } else if (std::fabs(ny) > 0.999) {
                    shift_y[0] += o0 * ny;
                    shift_y[1] += o1 * ny;
                    n_y++;
                }
            }
        }
    }
    double mean_x(int w) const { return n_x ? shift_x[w] / (double)n_x : 0; }
    double mean_y(int w) const { return n_y ? shift_y[w] / (double)n_y : 0; }
    double mean_diff() const { return points ? diff_sum / (double)points : 0; }
    double mean_curve(int w) const
    {
        return curve_points ? curve_off[w] / (double)curve_points : 0;
    }
    // Lined up: no shift of the grid between the two (a half-pixel or one-row slip, or a
    // flipped row order, would show here as a shift of 0.5 or more or as missed crossings).
    bool lined_up() const
    {
        return points > 0 && n_x > 0 && n_y > 0 && std::fabs(mean_x(1) - mean_x(0)) < 0.05 &&
               std::fabs(mean_y(1) - mean_y(0)) < 0.05 && mean_diff() < 0.1;
    }
};

struct font_result
{
    std::string name;
    int glyphs = 0;
    alignment align;
    errors ours[3], theirs[3], bytes[3];  // per magnification; bytes: msdfgen's own rounding
};

int plan(FT_Library lib, int argc, char** argv)
{
    const char* name = argv[2];
    const char* path = argv[3];
    FT_Face raw;
    if (FT_New_Face(lib, path, 0, &raw) != 0) {
        std::fprintf(stderr, "fields_vs_msdfgen: cannot open %s as a font\n", path);
        return 1;
    }
    face_ptr face(raw);
    if (face->units_per_EM == 0) {
        std::fprintf(stderr, "fields_vs_msdfgen: %s has no outlines\n", path);
        return 1;
    }
    // Shape units are font units / 64, so an em of em_px pixels is this scale.
    const double scale = em_px * 64.0 / face->units_per_EM;
    for (int a = 4; a < argc; a++) {
        const unsigned long code = std::strtoul(argv[a], nullptr, 0);
        if (!load_unscaled(face.get(), code)) {
            std::fprintf(stderr, "fields_vs_msdfgen: %s has no outline for %s; skipped\n", path,
                         argv[a]);
            continue;
        }
        FT_BBox b;
        FT_Outline_Get_CBox(&face->glyph->outline, &b);
        // Whole pixels of offset keep FreeType's 26.6 points exact when the scale is.
        const double ox = std::round(field_side / 2.0 - scale * (b.xMin + b.xMax) / 128.0);
        const double oy = std::round(field_side / 2.0 - scale * (b.yMin + b.yMax) / 128.0);
        if (scale * (b.xMax - b.xMin) / 64 + px_range > field_side ||
            scale * (b.yMax - b.yMin) / 64 + px_range > field_side)
            std::fprintf(stderr, "fields_vs_msdfgen: %s U+%04lX and its range overflow the field\n",
                         name, code);
        std::printf("%s %s 0x%04lx %d %d %d %.17g %.17g %.17g\n", name, path, code, field_side,
                    field_side, px_range, scale, ox / scale, oy / scale);
    }
    return 0;
}

bool parse_job(const std::string& line, glyph_job* g)
{
    std::istringstream in(line);
    std::string code;
    if (!(in >> g->name >> g->font >> code >> g->width >> g->height >> g->range >> g->scale >>
          g->tx >> g->ty >> g->field_file))
        return false;
    g->code = std::strtoul(code.c_str(), nullptr, 0);
    return g->width > 1 && g->height > 1 && g->width <= 4096 && g->height <= 4096 &&
           g->range >= 2 && g->range % 2 == 0 && g->scale > 0;
}

// Adds one glyph to r: both fields, their alignment, and their errors at every magnification.
bool compare_glyph(FT_Face face, const glyph_job& g, font_result* r)
{
    sdf::outline o;
    if (!load_unscaled(face, g.code) || !field_outline(face, g, &o)) return false;
    field ours, theirs, bytes;
    ours.width = theirs.width = bytes.width = g.width;
    ours.height = theirs.height = bytes.height = g.height;
    ours.px.resize((size_t)g.width * g.height * 3);
    // msdfgen's default -angle of 3 radians makes a corner of a turn over asin(sin 3) = 8.1
    // degrees, our default corner_degrees of 8 one over 8: the same corners.
    sdf::multi_channel_options opt;
    opt.spread = g.range / 2;
    if (sdf::multi_channel_field(o, 0, g.height, g.width, g.height, opt, ours.px.data()) !=
        sdf::status::ok) {
        std::fprintf(stderr, "fields_vs_msdfgen: our field of %s U+%04lX failed\n", g.name.c_str(),
                     g.code);
        return false;
    }
    if (!read_msdfgen(g, &theirs.px, &bytes.px)) {
        std::fprintf(stderr, "fields_vs_msdfgen: %s is not a %d x %d binfloat field of msdfgen's\n",
                     g.field_file.c_str(), g.width, g.height);
        return false;
    }
    r->align.add(o, ours, theirs);
    std::vector<unsigned char> ft;
    for (int s = 0; s < 3; s++) {
        const int m = scales[s];
        if (!freetype_alpha(face, g, m, &ft)) return false;
        const int W = g.width * m, H = g.height * m;
        // Coverage ramp one output pixel wide: the distance in output pixels, plus one half.
        const double slope = (double)opt.spread * m / 128;
        for (int J = 0; J < H; J++) {
            for (int I = 0; I < W; I++) {
                const double x = (I + 0.5) / m, y = g.height - (J + 0.5) / m;
                const double a = std::clamp((ours.value_at(x, y) - 128) * slope + 0.5, 0.0, 1.0);
                const double b = std::clamp((theirs.value_at(x, y) - 128) * slope + 0.5, 0.0, 1.0);
                const double c = std::clamp((bytes.value_at(x, y) - 128) * slope + 0.5, 0.0, 1.0);
                const double f = ft[(size_t)J * W + I] / 255.0;
                if (a == 0 && b == 0 && c == 0 && f == 0) continue;
                r->ours[s].all.push_back(std::fabs(a - f));
                r->theirs[s].all.push_back(std::fabs(b - f));
                r->bytes[s].all.push_back(std::fabs(c - f));
            }
        }
    }
    r->glyphs++;
    return true;
}

// Prints the alignment table; true when every font's fields line up.
bool print_alignment(const std::vector<font_result>& results)
{
    std::printf(
        "Alignment: zero crossings of both fields' medians (bilinear channels) along the\n"
        "outline, in field pixels. Straight edges, every half pixel a pixel clear of the\n"
        "ends: mean offset from the edge over vertical edges (x) and horizontal ones (y),\n"
        "then |msdfgen's crossing - ours|. Curves, t = 0.15 .. 0.85: mean |offset|.\n");
    std::printf("  %-11s %6s %6s  %-16s %-15s %8s %7s   %6s %-15s\n", "font", "points", "missed",
                "x ours / msdf", "y ours / msdf", "mean |d|", "max |d|", "curve",
                "|off| ours/msdf");
    bool all = true;
    for (const font_result& r : results) {
        const alignment& a = r.align;
        std::printf(
            "  %-11s %6ld %6ld  %+.3f / %+.3f  %+.3f / %+.3f  %8.4f %7.3f   %6ld %.4f / %.4f  %s\n",
            r.name.c_str(), a.points, a.missed, a.mean_x(0), a.mean_x(1), a.mean_y(0), a.mean_y(1),
            a.mean_diff(), a.diff_max, a.curve_points, a.mean_curve(0), a.mean_curve(1),
            a.lined_up() ? "lined up" : "NOT LINED UP");
        all = all && a.lined_up();
    }
    return all;
}

// Differences of alpha error below this count as ties: a few levels on a few of the tens of
// thousands of pixels compared.
const double tie = 1e-4;

// Prints the error table; true when ours is at least as close as msdfgen's rounded field
// everywhere, ties included.
bool print_errors(std::vector<font_result>* results)
{
    std::printf(
        "\nAlpha error against FreeType's rendering, over the pixels any of them draws;\n"
        "fields %d x %d, em %d px, range %d px (our spread %d), drawn at 1x, 4x, 8x.\n"
        "msdf: msdfgen's distances rounded as ours; bytes: as its byte writers truncate.\n",
        field_side, field_side, em_px, px_range, px_range / 2);
    std::printf("  %-11s %6s %5s  %9s %8s %8s   %8s %8s %8s\n", "font", "glyphs", "scale",
                "mean ours", "msdf", "bytes", "p99 ours", "msdf", "bytes");
    bool all = true;
    for (font_result& r : *results) {
        for (int s = 0; s < 3; s++) {
            const double om = r.ours[s].mean(), tm = r.theirs[s].mean(), bm = r.bytes[s].mean();
            const double o99 = r.ours[s].percentile99(), t99 = r.theirs[s].percentile99();
            const double b99 = r.bytes[s].percentile99();
            const bool ok = om <= tm + tie && o99 <= t99 + tie;
            all = all && ok;
            std::printf("  %-11s %6d %4dx  %9.5f %8.5f %8.5f   %8.5f %8.5f %8.5f%s\n",
                        r.name.c_str(), r.glyphs, scales[s], om, tm, bm, o99, t99, b99,
                        ok ? (om > tm || o99 > t99 ? "  tie" : "") : "  msdfgen closer");
        }
    }
    return all;
}

int compare(FT_Library lib, const char* list_path)
{
    std::ifstream list(list_path);
    if (!list) {
        std::fprintf(stderr, "fields_vs_msdfgen: cannot read %s\n", list_path);
        return 2;
    }
    std::vector<font_result> results;
    std::map<std::string, face_ptr> faces;
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty()) continue;
        glyph_job g;
        if (!parse_job(line, &g)) {
            std::fprintf(stderr, "fields_vs_msdfgen: bad line in %s: %s\n", list_path,
                         line.c_str());
            return 2;
        }
        if (!faces.count(g.font)) {
            FT_Face raw;
            if (FT_New_Face(lib, g.font.c_str(), 0, &raw) != 0) {
                std::fprintf(stderr, "fields_vs_msdfgen: cannot open %s as a font\n",
                             g.font.c_str());
                return 1;
            }
            faces[g.font].reset(raw);
        }
        if (results.empty() || results.back().name != g.name) {
            results.emplace_back();
            results.back().name = g.name;
        }
        if (!compare_glyph(faces[g.font].get(), g, &results.back())) {
            std::fprintf(stderr, "fields_vs_msdfgen: cannot compare %s U+%04lX\n", g.name.c_str(),
                         g.code);
            return 1;
        }
    }
    if (results.empty()) {
        std::fprintf(stderr, "fields_vs_msdfgen: %s lists no glyphs\n", list_path);
        return 2;
    }

    const bool lined_up = print_alignment(results);
    const bool as_close = print_errors(&results);
    if (!lined_up) {
        std::printf("\nverdict: the two fields do not line up; no comparison can be drawn\n");
        return 1;
    }
    std::printf(
        "\nverdict: ours %s as close to FreeType as msdfgen's (mean and p99, its distances "
        "rounded as ours; differences under 1e-4 are ties) for every font and scale\n",
        as_close ? "is at least" : "is NOT");
    return as_close ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool is_plan = argc >= 5 && std::strcmp(argv[1], "plan") == 0;
    const bool is_compare = argc == 3 && std::strcmp(argv[1], "compare") == 0;
    if (!is_plan && !is_compare) {
        std::fprintf(stderr,
                     "usage: fields_vs_msdfgen plan NAME FONT CODE...\n"
                     "       fields_vs_msdfgen compare LIST\n");
        return 2;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "fields_vs_msdfgen: FreeType would not start\n");
        return 1;
    }
    const int status = is_plan ? plan(lib, argc, argv) : compare(lib, argv[2]);
    FT_Done_FreeType(lib);
    return status;
}
