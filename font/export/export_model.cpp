// The export model: faces, placed glyphs and kerning taken out of an atlas.

#include "font/export/export_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qov
{
namespace atlas
{

namespace
{

// v in *out; false when it leaves int32.
bool narrow(int64_t v, int32_t* out)
{
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = (int32_t)v;
    return true;
}

bool has_glyphs(const atlas& a, int32_t typeface)
{
    for (long r = 0; r < a.base.ranges.size(); r++) {
        const font4::qovfontatlas_glyphrange& range = a.base.ranges[r];
        if (range.typefacetype != typeface) continue;
        for (long i = 0; i < range.gmetrics.size(); i++)
            if (range.gmetrics[i].haschar == font4::glyph_rendered) return true;
    }
    return false;
}

// Names and line metrics from the face's record; a 4.1 atlas may lack it, and then the
// range's own metrics (whole pixels) and the stem stand in. false when a metric in 26.6 leaves
// int32.
bool fill_face_facts(const atlas& a, const std::string& stem, export_face* f)
{
    for (long i = 0; i < a.faces.size(); i++) {
        const face_info& info = a.faces[i];
        if (info.typeface != f->typeface) continue;
        f->family = info.family;
        f->style = info.style;
        f->ascender64 = info.ascender64;
        f->descender64 = info.descender64;
        f->lineheight64 = info.lineheight64;
        f->underline_position64 = info.underline_position64;
        f->underline_thickness64 = info.underline_thickness64;
        break;
    }
    if (f->lineheight64 == 0) {
        for (long r = 0; r < a.base.ranges.size(); r++) {
            const font4::qovfontatlas_glyphrange& range = a.base.ranges[r];
            if (range.typefacetype != f->typeface) continue;
            const font4::facemetrics& fm = range.fmetrics;
            if (!narrow((int64_t)fm.ascender * 64, &f->ascender64) ||
                !narrow((int64_t)fm.descender * 64, &f->descender64) ||
                !narrow((int64_t)fm.height * 64, &f->lineheight64))
                return false;
            break;
        }
    }
    if (f->family.empty()) f->family = stem;
    f->base = round64(f->ascender64);
    f->line_height = round64(f->lineheight64);
    return true;
}

// The face's glyphs in ascending code-point order; false for a slot without a rectangle or an
// offset that leaves int32.
bool collect_glyphs(const atlas& a, export_face* f)
{
    for (long r = 0; r < a.base.ranges.size(); r++) {
        const font4::qovfontatlas_glyphrange& range = a.base.ranges[r];
        if (range.typefacetype != f->typeface) continue;
        for (long i = 0; i < range.gmetrics.size() && i < range.slots.size(); i++) {
            const font4::qovglyphmetrics& m = range.gmetrics[i];
            if (m.haschar != font4::glyph_rendered) continue;
            const int32_t slot = range.slots[i];
            if (slot < 0 || slot >= a.rects.size()) return false;
            export_glyph g;
            g.code = (uint32_t)range.charindmin + (uint32_t)i;
            g.box = a.rects[slot];
            if (m.width <= 0 || m.height <= 0) g.box.w = g.box.h = 0;
            if (!narrow((int64_t)m.xbearing - a.padding, &g.xoffset) ||
                !narrow((int64_t)f->base - m.ybearing - a.padding, &g.yoffset))
                return false;
            g.xadvance = m.hadvance;
            f->glyphs.push_back(g);
        }
    }
    std::stable_sort(f->glyphs.begin(), f->glyphs.end(),
                     [](const export_glyph& x, const export_glyph& y) { return x.code < y.code; });
    f->glyphs.erase(std::unique(f->glyphs.begin(), f->glyphs.end(),
                                [](const export_glyph& x, const export_glyph& y) {
                                    return x.code == y.code;
                                }),
                    f->glyphs.end());
    return true;
}

bool has_code(const export_face& f, uint32_t code)
{
    const auto it = std::lower_bound(f.glyphs.begin(), f.glyphs.end(), code,
                                     [](const export_glyph& g, uint32_t c) { return g.code < c; });
    return it != f.glyphs.end() && it->code == code;
}

void collect_kerning(const atlas& a, export_face* f)
{
    for (long i = 0; i < a.kerning.size(); i++) {
        const kern_pair& k = a.kerning[i];
        if (k.typeface != f->typeface || k.amount64 == 0) continue;
        if (!has_code(*f, k.left) || !has_code(*f, k.right)) continue;
        f->kerning.push_back(export_kern{k.left, k.right, k.amount64});
    }
}

// The em in pixels; a 4.1 atlas without em falls back to its character height.
double em_pixels(const atlas& a)
{
    if (a.em64 > 0) return a.em64 / 64.0;
    if (a.base.charheight > 0) return a.base.charheight;
    return 1.0;
}

}  // namespace

const char* typeface_suffix(int32_t typeface)
{
    switch (typeface) {
        case font4::typefacetype_bold: return "-bold";
        case font4::typefacetype_italic: return "-italic";
        case font4::typefacetype_bolditalic: return "-bold-italic";
        default: return "";
    }
}

int32_t round64(int32_t x)
{
    return (int32_t)std::lround(x / 64.0);
}

status make_export_model(const atlas& a, const std::string& stem, export_model* out)
{
    if (out == nullptr) return status::bad_argument;
    export_model m;
    m.mode = a.mode;
    m.padding = a.padding;
    m.spread = a.spread;
    m.em = em_pixels(a);
    m.width = a.base.texture.Nx;
    m.height = a.base.texture.Ny;
    for (int32_t t = font4::typefacetype_normal; t <= font4::typefacetype_bolditalic; t++) {
        if (!has_glyphs(a, t)) continue;
        export_face f;
        f.typeface = t;
        if (!fill_face_facts(a, stem, &f) || !collect_glyphs(a, &f)) return status::bad_argument;
        collect_kerning(a, &f);
        m.faces.push_back(std::move(f));
    }
    if (m.faces.empty()) return status::bad_argument;
    *out = std::move(m);
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
