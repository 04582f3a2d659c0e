// Times our distance fields of single glyphs at a large field size, framed as msdfgen's
// -autoframe frames them (the glyph scaled to fill the field inside the range), so that its
// run on the same glyph and size can be set beside ours (bench/sdf/bench.sh).
//   bench_fields FONT SIDE PXRANGE CODE...
// prints per code point: milliseconds per field for sdf, msdf and mtsdf (best of several).

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "font/builder/ft_outline.hpp"
#include "font/sdf/distance_field.hpp"
#include "font/sdf/multi_channel.hpp"

namespace
{

using namespace qov;

// Scales and moves o so that its control box fills a side x side field less `margin` on every
// side, centred; returns false for an empty outline.
bool frame(sdf::outline* o, int side, double margin)
{
    const sdf::box b = sdf::control_box(*o);
    const double w = b.x1 - b.x0, h = b.y1 - b.y0;
    if (w <= 0 || h <= 0) return false;
    const double s = std::min((side - 2 * margin) / w, (side - 2 * margin) / h);
    const double dx = (side - w * s) / 2 - b.x0 * s, dy = (side - h * s) / 2 - b.y0 * s;
    for (long k = 0; k < o->segments.length; k++)
        for (int q = 0; q < 4; q++) {
            sdf::point& p = o->segments[k].p[q];
            p = {p.x * s + dx, p.y * s + dy};
        }
    return true;
}

template <typename F>
double best_ms(F run)
{
    double best = 1e30;
    for (int k = 0; k < 5; k++) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_fields FONT SIDE PXRANGE CODE...\n");
        return 2;
    }
    const int side = std::atoi(argv[2]), range = std::atoi(argv[3]);
    if (side < 8 || range < 2) return 2;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, 64)) {
        std::fprintf(stderr, "bench_fields: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> px((size_t)side * side * 4);
    for (int a = 4; a < argc; a++) {
        const unsigned long code = std::strtoul(argv[a], nullptr, 0);
        sdf::outline o;
        if (FT_Load_Char(face, code, FT_LOAD_NO_HINTING) ||
            atlas::outline_of(face->glyph->outline, &o) != atlas::status::ok ||
            !frame(&o, side, range / 2.0))
            continue;
        sdf::field_options so;
        so.spread = range / 2;
        sdf::multi_channel_options mo;
        mo.spread = range / 2;
        const double s = best_ms([&] {
            sdf::signed_distance_field(o, 0, side, side, side, so, px.data());
        });
        const double m = best_ms([&] {
            sdf::multi_channel_field(o, 0, side, side, side, mo, px.data());
        });
        mo.true_distance = true;
        const double t = best_ms([&] {
            sdf::multi_channel_field(o, 0, side, side, side, mo, px.data());
        });
        std::printf("0x%04lx sdf %.3f msdf %.3f mtsdf %.3f\n", code, s, m, t);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}
