#ifndef QOV_BENCH_CHECK_POSITIONS_HPP
#define QOV_BENCH_CHECK_POSITIONS_HPP

// Our layout's pen positions against HarfBuzz's shaping of the same line, shared by the
// check program (bench/check_positions.cpp) and tests/text/test_harfbuzz_positions.cpp.
// The HarfBuzz font that stands for each of the layout's rules (font/text/layout.hpp):
//  - sdf at any size: HarfBuzz's own OpenType functions at the output size (no hinting);
//  - aa at any other size than the atlas's: FreeType's functions at the atlas's size, loading
//    glyphs as the aa build does (hinted), positions times the scale;
//  - aa at the atlas's size: the same, each advance and each kerning rounded to whole pixels.
// The exact rules may differ by one 26.6 rounding per glyph at the atlas size, times the scale,
// plus HarfBuzz's own: before glyph n, n * scale / 64 + 1/64 output pixels. The whole-pixel
// rule must agree exactly.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "font/atlas/atlas.hpp"
#include "font/atlas/resolved.hpp"
#include "font/builder/builder.hpp"
#include "font/text/layout.hpp"
#include "foundation/qovutf8.hpp"

namespace poscheck
{

const int atlas_px = 32;

// Lines of inked letters with kerning pairs (AV, WA, Ty, LT) and a non-ASCII letter.
const char* const sample_lines[] = {"Hello AVATAR, naive caf\xC3\xA9", "WAVE Tokyo fjord",
                                    "Typography LTAV"};

// The code points of UTF-8 text; a malformed byte stands for U+FFFD, as in the layout.
inline std::vector<uint32_t> code_points(const std::string& text)
{
    std::vector<uint32_t> out;
    const unsigned char* s = (const unsigned char*)text.data();
    for (size_t pos = 0; pos < text.size();) {
        uint32_t c = 0xFFFD;
        const int used = qov::utf8_decode(s + pos, text.size() - pos, &c);
        pos += used > 0 ? (size_t)used : 1;
        out.push_back(c);
    }
    return out;
}

// An atlas of the face at `path`, atlas_px em, kerning on, holding the characters of `texts`.
inline bool build_atlas(const std::string& path, qov::atlas::glyph_mode mode,
                        const std::vector<std::string>& texts, qov::atlas::atlas* out)
{
    std::vector<uint32_t> chars;
    for (const std::string& t : texts)
        for (uint32_t c : code_points(t)) chars.push_back(c);
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    qov::atlas::build_options o;
    o.faces[0].path = path.c_str();
    o.size = qov::atlas::size_from_pixels(atlas_px);
    o.mode = mode;
    o.threads = 1;
    for (uint32_t c : chars) o.codepoints.append(c);
    qov::atlas::build_report report;
    return qov::atlas::build(o, out, &report) == qov::atlas::status::ok;
}

struct font_deleter
{
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
using font_ptr = std::unique_ptr<hb_font_t, font_deleter>;

// HarfBuzz's own OpenType functions for the face at `path`, scaled to size_px.
inline font_ptr ot_font(const std::string& path, double size_px)
{
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (blob == nullptr) return nullptr;
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    const int scale = (int)std::lround(size_px * 64.0);
    hb_font_set_scale(font, scale, scale);
    return font_ptr(font);
}

// One FreeType library for the whole run, never released: the fonts below outlive any scope.
inline FT_Library freetype()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

// FreeType's font functions for the face at `path` set to em pixels, loading glyphs hinted as
// the aa build does.
inline font_ptr ft_font(const std::string& path, int em)
{
    FT_Face face = nullptr;
    if (freetype() == nullptr || FT_New_Face(freetype(), path.c_str(), 0, &face) != 0)
        return nullptr;
    hb_font_t* font = nullptr;
    if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)em) == 0) {
        font = hb_ft_font_create_referenced(face);
        hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT);
    }
    FT_Done_Face(face);  // the font keeps its own reference
    return font_ptr(font);
}

// HarfBuzz's glyph positions of a line, 26.6 at the font's scale. one_per_char is false when
// the glyphs do not stand one for each character (a ligature): pens then cannot be paired.
struct shaped_line
{
    std::vector<int32_t> advance;
    std::vector<int32_t> offset;
    bool one_per_char = false;
};

// Shapes with the default features, or with all of them but kerning.
inline shaped_line shape(hb_font_t* font, const std::vector<uint32_t>& text, bool kerning)
{
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf32(buf, text.data(), (int)text.size(), 0, (int)text.size());
    hb_buffer_guess_segment_properties(buf);
    const hb_feature_t no_kern = {HB_TAG('k', 'e', 'r', 'n'), 0, 0, (unsigned)-1};
    hb_shape(font, buf, kerning ? nullptr : &no_kern, kerning ? 0 : 1);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    shaped_line s;
    s.one_per_char = n == text.size();
    for (unsigned i = 0; i < n; i++) {
        s.one_per_char = s.one_per_char && info[i].cluster == i;
        s.advance.push_back(pos[i].x_advance);
        s.offset.push_back(pos[i].x_offset);
    }
    hb_buffer_destroy(buf);
    return s;
}

// The pen before each glyph and, last, after the line: pixels of the font's scale times factor.
inline std::vector<double> exact_pens(const shaped_line& s, double factor)
{
    std::vector<double> pens;
    int64_t pen = 0;
    for (size_t i = 0; i < s.advance.size(); i++) {
        pens.push_back((double)(pen + s.offset[i]) / 64.0 * factor);
        pen += s.advance[i];
    }
    pens.push_back((double)pen / 64.0 * factor);
    return pens;
}

// The same with every advance (from `plain`, shaped without kerning) and every kerning (what
// `kerned` adds to it) rounded to whole pixels, halves away from zero. HarfBuzz folds a pair's
// kerning into the left glyph's advance, or the right glyph's offset.
inline std::vector<double> whole_pens(const shaped_line& plain, const shaped_line& kerned)
{
    auto whole = [](int64_t v64) { return (double)std::llround((double)v64 / 64.0); };
    const size_t n = std::min(plain.advance.size(), kerned.advance.size());
    std::vector<double> pens;
    double pen = 0.0;
    for (size_t i = 0; i < n; i++) {
        pens.push_back(pen);
        const int64_t right = i + 1 < n ? kerned.offset[i + 1] - plain.offset[i + 1] : 0;
        pen += whole(plain.advance[i]) + whole(kerned.advance[i] - plain.advance[i] + right);
    }
    pens.push_back(pen);
    return pens;
}

// Output pixels per atlas pixel for a layout at size_px (0: the atlas's own size).
inline double scale_of(const qov::atlas::resolved& facts, float size_px)
{
    return size_px > 0.0f ? (double)size_px * 64.0 / (double)facts.em64 : 1.0;
}

// Our pen before each character that draws a quad (NaN for the others, spaces) and, last,
// after the line, output pixels. False when the layout fails, the atlas lacks a character or
// the quads do not stand for the inked characters in order.
inline bool our_pens(const qov::atlas::atlas& a, const std::string& text, float size_px,
                     std::vector<double>* pens)
{
    const qov::atlas::resolved* facts = a.facts.get();
    qov::text::layout_options o;
    o.size_px = size_px;
    qov::text::layout_result r;
    if (facts == nullptr || qov::text::layout(text.data(), text.size(), a, o, &r) !=
                                qov::atlas::status::ok)
        return false;
    const double scale = scale_of(*facts, size_px);
    pens->clear();
    long q = 0;
    for (uint32_t c : code_points(text)) {
        const qov::atlas::resolved_glyph* g = facts->find(qov::atlas::regular_typeface, c);
        if (g == nullptr || !g->rendered) return false;
        const bool inked = g->width > 0 && g->height > 0 && g->slot >= 0 &&
                           g->slot < facts->slot_boxes.length;
        if (!inked) {
            pens->push_back(std::nan(""));
            continue;
        }
        if (q >= r.glyphs.length) return false;
        const qov::text::placed_glyph& p = r.glyphs[q++];
        const qov::atlas::rect& box = facts->slot_boxes[g->slot];
        if (p.source.x != box.x || p.source.y != box.y || p.source.w != box.w ||
            p.source.h != box.h)
            return false;
        pens->push_back((double)p.x - (double)(g->xbearing - facts->padding) * scale);
    }
    pens->push_back((double)r.width);
    return q == r.glyphs.length && r.lines == 1;
}

// How one line compares.
struct line_check
{
    long compared = 0;             // glyph pens compared
    double worst = 0.0;            // largest |ours - HarfBuzz|, output pixels
    double worst_per_glyph = 0.0;  // largest |ours - HarfBuzz| over the glyphs before it
    std::vector<std::string> faults;  // a line per pen out of tolerance, or why none compared
};

// Whether the layout moves the pen by whole pixels at size_px (font/text/layout.hpp); only aa
// and sdf atlases are checked here.
inline bool whole_pixel_rule(const qov::atlas::resolved& facts, float size_px)
{
    return facts.mode == qov::atlas::glyph_mode::aa && scale_of(facts, size_px) == 1.0;
}

// HarfBuzz's pens for the line as the rule for this atlas and size has them (see the top).
inline bool peer_pens(const std::string& path, const qov::atlas::resolved& facts,
                      const std::vector<uint32_t>& text, float size_px, std::vector<double>* pens)
{
    const double scale = scale_of(facts, size_px);
    const font_ptr font = facts.mode == qov::atlas::glyph_mode::sdf
                              ? ot_font(path, (double)facts.em64 / 64.0 * scale)
                              : ft_font(path, (int)(facts.em64 / 64));
    if (!font) return false;
    const shaped_line kerned = shape(font.get(), text, true);
    if (!kerned.one_per_char) return false;
    if (!whole_pixel_rule(facts, size_px)) {
        *pens = exact_pens(kerned, facts.mode == qov::atlas::glyph_mode::sdf ? 1.0 : scale);
        return true;
    }
    const shaped_line plain = shape(font.get(), text, false);
    if (!plain.one_per_char) return false;
    *pens = whole_pens(plain, kerned);
    return true;
}

// Our pens for `text` on atlas a (built from the face at `path`) at size_px against HarfBuzz's.
inline line_check check_line(const std::string& path, const qov::atlas::atlas& a,
                             const std::string& text, float size_px)
{
    line_check out;
    std::vector<double> ours, theirs;
    const std::vector<uint32_t> chars = code_points(text);
    if (!our_pens(a, text, size_px, &ours)) {
        out.faults.push_back("\"" + text + "\": our layout does not pair with the characters");
        return out;
    }
    if (!peer_pens(path, *a.facts.get(), chars, size_px, &theirs)) {
        out.faults.push_back("\"" + text + "\": HarfBuzz did not shape it one glyph per character");
        return out;
    }
    const double scale = scale_of(*a.facts.get(), size_px);
    const bool whole = whole_pixel_rule(*a.facts.get(), size_px);
    for (size_t i = 0; i < chars.size(); i++) {
        if (std::isnan(ours[i])) continue;
        const double diff = std::fabs(ours[i] - theirs[i]);
        const double allowed = whole ? 0.0 : (double)i * scale / 64.0 + 1.0 / 64.0;
        out.compared++;
        out.worst = std::max(out.worst, diff);
        out.worst_per_glyph = std::max(out.worst_per_glyph, diff / (double)std::max<size_t>(i, 1));
        if (diff <= allowed) continue;
        char line[160];
        std::snprintf(line, sizeof line, " at %g px, glyph %zu (U+%04X): ours %.4f, HarfBuzz %.4f,"
                      " off by %.4f, allowed %.4f", (double)size_px, i, (unsigned)chars[i], ours[i],
                      theirs[i], diff, allowed);
        out.faults.push_back("\"" + text + "\"" + line);
    }
    return out;
}

}  // namespace poscheck

#endif
