// GPOS kerning measured by shaping: one buffer per left character holds every right character
// after it, each pair followed by a separator no kern lookup covers.

#include "font/builder/kerning_gpos.hpp"

#include "font/builder/gpos_pairs.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include <hb-ot.h>
#include <hb.h>

namespace qov
{
namespace atlas
{

namespace
{

struct blob_deleter { void operator()(hb_blob_t* b) const { hb_blob_destroy(b); } };
struct face_deleter { void operator()(hb_face_t* f) const { hb_face_destroy(f); } };
struct font_deleter { void operator()(hb_font_t* f) const { hb_font_destroy(f); } };
struct set_deleter { void operator()(hb_set_t* s) const { hb_set_destroy(s); } };
struct buffer_deleter { void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); } };
using set_ptr = std::unique_ptr<hb_set_t, set_deleter>;

const hb_tag_t kern_tag = HB_TAG('k', 'e', 'r', 'n');

// Only kerning: every other feature HarfBuzz would turn on by default is off, so that no
// substitution changes the glyph count and no mark moves a glyph.
const hb_feature_t shaping_features[] = {
    {kern_tag, 1, 0, (unsigned)-1},
    {HB_TAG('l', 'i', 'g', 'a'), 0, 0, (unsigned)-1},
    {HB_TAG('c', 'l', 'i', 'g'), 0, 0, (unsigned)-1},
    {HB_TAG('c', 'a', 'l', 't'), 0, 0, (unsigned)-1},
    {HB_TAG('r', 'l', 'i', 'g'), 0, 0, (unsigned)-1},
    {HB_TAG('c', 'c', 'm', 'p'), 0, 0, (unsigned)-1},
    {HB_TAG('l', 'o', 'c', 'l'), 0, 0, (unsigned)-1},
    {HB_TAG('r', 'c', 'l', 't'), 0, 0, (unsigned)-1},
    {HB_TAG('m', 'a', 'r', 'k'), 0, 0, (unsigned)-1},
    {HB_TAG('m', 'k', 'm', 'k'), 0, 0, (unsigned)-1},
    {HB_TAG('c', 'u', 'r', 's'), 0, 0, (unsigned)-1},
    {HB_TAG('d', 'i', 's', 't'), 0, 0, (unsigned)-1},
};
const unsigned feature_count = sizeof shaping_features / sizeof shaping_features[0];

// A character of the set taking part in kerning, with its glyph and unkerned advance.
struct kerned_char
{
    uint32_t codepoint;
    hb_codepoint_t glyph;
    hb_position_t advance;
    hb_script_t script;
};

// Orders characters by glyph against a bare glyph id.
struct glyph_order
{
    bool operator()(const kerned_char* c, uint32_t g) const { return c->glyph < g; }
    bool operator()(uint32_t g, const kerned_char* c) const { return g < c->glyph; }
};

bool real_script(hb_script_t s)
{
    return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

// The script HarfBuzz would guess for the two-character text "a b".
hb_script_t pair_script(const kerned_char& a, const kerned_char& b)
{
    if (real_script(a.script)) return a.script;
    if (real_script(b.script)) return b.script;
    return HB_SCRIPT_INVALID;
}

// Glyphs that the kern feature's lookups look at, in any position.
set_ptr covered_glyphs(hb_face_t* face, hb_set_t* lookups)
{
    set_ptr glyphs(hb_set_create());
    set_ptr before(hb_set_create()), input(hb_set_create()), after(hb_set_create());
    hb_codepoint_t lookup = HB_SET_VALUE_INVALID;
    while (hb_set_next(lookups, &lookup)) {
        hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GPOS, lookup, before.get(),
                                           input.get(), after.get(), nullptr);
    }
    hb_set_union(glyphs.get(), before.get());
    hb_set_union(glyphs.get(), input.get());
    hb_set_union(glyphs.get(), after.get());
    return glyphs;
}

// A character whose glyph no kern lookup covers, to keep the pairs of a buffer apart.
bool find_separator(hb_font_t* font, const hb_set_t* covered, uint32_t* out)
{
    static const uint32_t candidates[] = {' ', 0xA0, '|', '!', '.', '0', '1', 'l', 'i', 'I'};
    for (uint32_t c : candidates) {
        hb_codepoint_t g;
        if (hb_font_get_nominal_glyph(font, c, &g) && !hb_set_has(covered, g)) {
            *out = c;
            return true;
        }
    }
    return false;
}

// Shapes `text` with the kern feature alone, script given, left to right.
void shape(hb_font_t* font, hb_buffer_t* buffer, const uint32_t* text, unsigned length,
           hb_script_t script)
{
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_codepoints(buffer, text, (int)length, 0, (int)length);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, script);
    hb_buffer_set_language(buffer, hb_language_get_default());
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_shape(font, buffer, shaping_features, feature_count);
}

// The pen change kerning adds between a and b at glyphs i and i + 1 of a shaped buffer.
int32_t pair_amount(const hb_glyph_position_t* pos, unsigned i, const kerned_char& a)
{
    return (int32_t)(pos[i].x_advance - a.advance + pos[i + 1].x_offset);
}

// Measures a against every right character of one script: groups of three glyphs a b S.
// Falls back to one buffer a pair when the glyphs do not come out one per character.
status measure_left(hb_font_t* font, hb_buffer_t* buffer, const kerned_char& a,
                    const std::vector<const kerned_char*>& rights, uint32_t separator,
                    bool have_separator, hb_script_t script, int32_t typeface,
                    qovarray<kern_pair>* out)
{
    std::vector<uint32_t> text;
    bool batched = have_separator;
    if (batched) {
        text.reserve(rights.size() * 3);
        for (const kerned_char* b : rights) {
            text.push_back(a.codepoint);
            text.push_back(b->codepoint);
            text.push_back(separator);
        }
        shape(font, buffer, text.data(), (unsigned)text.size(), script);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        batched = count == text.size();
        for (unsigned i = 0; batched && i < count; i++) batched = info[i].cluster == i;
        if (batched) {
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
            for (size_t k = 0; k < rights.size(); k++) {
                const int32_t v = pair_amount(pos, (unsigned)(3 * k), a);
                if (v != 0 &&
                    out->append(kern_pair{typeface, a.codepoint, rights[k]->codepoint, v}) !=
                        qovarray_success)
                    return status::no_memory;
            }
            return status::ok;
        }
    }
    for (const kerned_char* b : rights) {
        const uint32_t pair[2] = {a.codepoint, b->codepoint};
        shape(font, buffer, pair, 2, script);
        unsigned count = 0;
        hb_buffer_get_glyph_infos(buffer, &count);
        if (count != 2) continue;
        const int32_t v = pair_amount(hb_buffer_get_glyph_positions(buffer, &count), 0, a);
        if (v != 0 && out->append(kern_pair{typeface, a.codepoint, b->codepoint, v}) !=
                          qovarray_success)
            return status::no_memory;
    }
    return status::ok;
}

// For every character, the right characters worth measuring: those the pair subtables list
// with it, or all of them when the lookups cannot be listed.
void candidates_by_left(hb_face_t* face, hb_set_t* lookups, const std::vector<kerned_char>& chars,
                        std::vector<std::vector<const kerned_char*>>* out)
{
    out->assign(chars.size(), {});
    std::vector<unsigned> lookup_list;
    for (hb_codepoint_t l = HB_SET_VALUE_INVALID; hb_set_next(lookups, &l);)
        lookup_list.push_back(l);
    std::vector<bool> wanted(hb_face_get_glyph_count(face), false);
    for (const kerned_char& c : chars)
        if (c.glyph < wanted.size()) wanted[c.glyph] = true;
    std::unique_ptr<hb_blob_t, blob_deleter> table(hb_face_reference_table(face, HB_OT_TAG_GPOS));
    unsigned size = 0;
    const char* data = hb_blob_get_data(table.get(), &size);
    std::vector<glyph_pair> pairs;
    if (!gpos_listed_pairs((const unsigned char*)data, size, lookup_list, wanted, &pairs)) {
        for (auto& rights : *out)
            for (const kerned_char& b : chars) rights.push_back(&b);
        return;
    }
    // Characters by glyph, to turn glyph pairs into character pairs.
    std::vector<const kerned_char*> by_glyph;
    for (const kerned_char& c : chars) by_glyph.push_back(&c);
    std::sort(by_glyph.begin(), by_glyph.end(), [](const kerned_char* x, const kerned_char* y) {
        return x->glyph != y->glyph ? x->glyph < y->glyph : x->codepoint < y->codepoint;
    });
    auto with_glyph = [&by_glyph](uint32_t g) {
        return std::equal_range(by_glyph.begin(), by_glyph.end(), g,
                                glyph_order());
    };
    for (size_t i = 0; i < chars.size(); i++) {
        const glyph_pair from{chars[i].glyph, 0};
        for (auto p = std::lower_bound(pairs.begin(), pairs.end(), from);
             p != pairs.end() && p->left == chars[i].glyph; ++p) {
            const auto range = with_glyph(p->right);
            for (auto b = range.first; b != range.second; ++b) (*out)[i].push_back(*b);
        }
        std::sort((*out)[i].begin(), (*out)[i].end(),
                  [](const kerned_char* x, const kerned_char* y) {
                      return x->codepoint < y->codepoint;
                  });
    }
}

}  // namespace

status gpos_kerning(const face_spec& spec, const qovarray<axis_coordinate>& coords,
                    int32_t typeface, int32_t em64, const uint32_t* codepoints, long n,
                    qovarray<kern_pair>* out, bool* used)
{
    *used = false;
    std::unique_ptr<hb_blob_t, blob_deleter> blob(hb_blob_create_from_file_or_fail(spec.path));
    if (!blob) return status::face_unreadable;
    std::unique_ptr<hb_face_t, face_deleter> face(hb_face_create(blob.get(), (unsigned)spec.index));
    set_ptr lookups(hb_set_create());
    const hb_tag_t features[] = {kern_tag, HB_TAG_NONE};
    hb_ot_layout_collect_lookups(face.get(), HB_OT_TAG_GPOS, nullptr, nullptr, features,
                                 lookups.get());
    if (hb_set_is_empty(lookups.get())) return status::ok;
    *used = true;

    std::unique_ptr<hb_font_t, font_deleter> font(hb_font_create(face.get()));
    hb_font_set_scale(font.get(), em64, em64);  // positions come out in 26.6 pixels
    if (coords.length > 0) {
        std::vector<hb_variation_t> variations;
        for (long a = 0; a < coords.length; a++)
            variations.push_back({coords[a].tag, coords[a].value});
        hb_font_set_variations(font.get(), variations.data(), (unsigned)variations.size());
    }
    const set_ptr covered = covered_glyphs(face.get(), lookups.get());
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<kerned_char> chars;
    for (long i = 0; i < n; i++) {
        const uint32_t c = codepoints[i];
        hb_codepoint_t g;
        if (!hb_font_get_nominal_glyph(font.get(), c, &g) || !hb_set_has(covered.get(), g))
            continue;
        if (hb_unicode_general_category(unicode, c) == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK)
            continue;
        chars.push_back({c, g, hb_font_get_glyph_h_advance(font.get(), g),
                         hb_unicode_script(unicode, c)});
    }
    std::vector<std::vector<const kerned_char*>> candidates;
    candidates_by_left(face.get(), lookups.get(), chars, &candidates);
    uint32_t separator = 0;
    const bool have_separator = find_separator(font.get(), covered.get(), &separator);
    std::unique_ptr<hb_buffer_t, buffer_deleter> buffer(hb_buffer_create());
    std::vector<const kerned_char*> rights;
    const long first = out->length;
    for (size_t i = 0; i < chars.size(); i++) {
        const kerned_char& a = chars[i];
        // One buffer per script the pairs of a would be shaped in.
        std::vector<hb_script_t> scripts;
        for (const kerned_char* b : candidates[i]) {
            const hb_script_t s = pair_script(a, *b);
            if (std::find(scripts.begin(), scripts.end(), s) == scripts.end()) scripts.push_back(s);
        }
        for (hb_script_t s : scripts) {
            rights.clear();
            for (const kerned_char* b : candidates[i])
                if (pair_script(a, *b) == s) rights.push_back(b);
            const status st = measure_left(font.get(), buffer.get(), a, rights, separator,
                                           have_separator, s, typeface, out);
            if (st != status::ok) return st;
        }
    }
    std::sort(out->data + first, out->data + out->length,
              [](const kern_pair& x, const kern_pair& y) {
                  return x.left != y.left ? x.left < y.left : x.right < y.right;
              });
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
