// The export model: faces, placed glyphs and kerning taken out of an atlas.

#include "font/export/export_model.hpp"

#include <algorithm>
#include <cstdint>

#include "font/atlas/typeface_names.hpp"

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

bool has_glyphs(const resolved_face& face)
{
    for (long i = 0; i < face.glyphs.size(); i++)
        if (face.glyphs[i].rendered) return true;
    return false;
}

// Names and line metrics of the face; the stem stands in for a missing family name. false
// when a metric leaves int32.
bool fill_face_facts(const resolved_face& face, const std::string& stem, export_face* f)
{
    f->family = face.family;
    f->style = face.style;
    if (!narrow(face.ascender64, &f->ascender64) || !narrow(face.descender64, &f->descender64) ||
        !narrow(face.lineheight64, &f->lineheight64) ||
        !narrow(face.underline_position64, &f->underline_position64) ||
        !narrow(face.underline_thickness64, &f->underline_thickness64))
        return false;
    if (f->family.empty()) f->family = stem;
    f->base = round64(f->ascender64);
    f->line_height = round64(f->lineheight64);
    return true;
}

// The face's drawn glyphs in ascending code-point order; false for a slot without a rectangle
// or an offset that leaves int32.
bool collect_glyphs(const resolved& facts, const resolved_face& face, export_face* f)
{
    for (long i = 0; i < face.glyphs.size(); i++) {
        const resolved_glyph& r = face.glyphs[i];
        if (!r.rendered) continue;
        if (r.slot < 0 || r.slot >= facts.slot_boxes.size()) return false;
        export_glyph g;
        g.code = r.code;
        g.box = r.box;
        if (r.width <= 0 || r.height <= 0) g.box.w = g.box.h = 0;
        if (!narrow((int64_t)r.xbearing - facts.padding, &g.xoffset) ||
            !narrow((int64_t)f->base - r.ybearing - facts.padding, &g.yoffset))
            return false;
        g.xadvance = (int32_t)whole_pixels(r.advance64);
        if (!narrow(r.advance64, &g.advance64)) return false;
        f->glyphs.push_back(g);
    }
    return true;
}

bool has_code(const export_face& f, uint32_t code)
{
    const auto it = std::lower_bound(f.glyphs.begin(), f.glyphs.end(), code,
                                     [](const export_glyph& g, uint32_t c) { return g.code < c; });
    return it != f.glyphs.end() && it->code == code;
}

void collect_kerning(const resolved_face& face, export_face* f)
{
    for (long i = 0; i < face.kerning.size(); i++) {
        const kern_pair& k = face.kerning[i];
        if (k.amount64 == 0) continue;
        if (!has_code(*f, k.left) || !has_code(*f, k.right)) continue;
        f->kerning.push_back(export_kern{k.left, k.right, k.amount64});
    }
}

// The em in pixels; a 4.1 atlas without em falls back to its character height.
double em_pixels(const resolved& facts)
{
    if (facts.em64 > 0) return facts.em64 / 64.0;
    if (facts.asked_size > 0) return facts.asked_size;
    return 1.0;
}

}  // namespace

std::string typeface_suffix(int32_t typeface)
{
    if (typeface <= regular_typeface || typeface >= typeface_count) return std::string();
    return std::string("-") + typeface_name(typeface);
}

int32_t round64(int32_t x) { return (int32_t)whole_pixels(x); }

status make_export_model(const atlas& a, const std::string& stem, export_model* out)
{
    if (out == nullptr) return status::bad_argument;
    resolved scratch;
    const resolved* carried = nullptr;
    const status s = facts_of(a, &scratch, &carried);
    if (s != status::ok) return s;
    const resolved& facts = *carried;
    export_model m;
    m.mode = facts.mode;
    m.padding = facts.padding;
    m.spread = facts.spread;
    m.em = em_pixels(facts);
    for (long p = 0; p < facts.pages.size(); p++) {
        m.pages.push_back(facts.pages[p]);
        m.width = std::max(m.width, facts.pages[p].width);
        m.height = std::max(m.height, facts.pages[p].height);
    }
    for (int32_t t = 0; t < typeface_count; t++) {
        const resolved_face& face = facts.faces[t];
        if (!has_glyphs(face)) continue;
        export_face f;
        f.typeface = t;
        if (!fill_face_facts(face, stem, &f) || !collect_glyphs(facts, face, &f))
            return status::bad_argument;
        collect_kerning(face, &f);
        m.faces.push_back(std::move(f));
    }
    if (m.faces.empty()) return status::bad_argument;
    *out = std::move(m);
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
