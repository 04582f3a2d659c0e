// The atlas's facts worked out once from its records.

#include "font/atlas/resolved.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace qov
{
namespace atlas
{

namespace
{

// Line metrics in 26.6 fixed point, 64 units to the pixel.
struct line_metrics
{
    int64_t ascender64 = 0;
    int64_t descender64 = 0;
    int64_t lineheight64 = 0;
};

const face_info* record_of(const atlas& a, int32_t typeface)
{
    // Answers the first record for the typeface; validation keeps typefaces distinct.
    for (long i = 0; i < a.faces.size(); i++)
        if (a.faces[i].typeface == typeface) return &a.faces[i];
    return nullptr;
}

// The face's own line metrics: its record, else its first range with a line height.
bool own_metrics(const atlas& a, int32_t typeface, line_metrics* m)
{
    const face_info* f = record_of(a, typeface);
    // A record with line height 0 counts as having no metrics, and the face's ranges are tried
    // instead.
    if (f != nullptr && f->lineheight64 != 0) {
        *m = line_metrics{f->ascender64, f->descender64, f->lineheight64};
        return true;
    }
    for (long r = 0; r < a.base.ranges.size(); r++) {
        const font4::facemetrics& fm = a.base.ranges[r].fmetrics;
        // Range metrics are whole pixels, scaled here to 26.6: an ascender of 12 becomes 768.
        if (a.base.ranges[r].typefacetype == typeface && fm.height != 0) {
            *m = line_metrics{(int64_t)fm.ascender * 64, (int64_t)fm.descender * 64,
                              (int64_t)fm.height * 64};
            return true;
        }
    }
    return false;
}

line_metrics metrics_of(const atlas& a, int32_t typeface)
{
    line_metrics m;
    // Falls back to the normal typeface's metrics, then to the render controls, whose line has no
    // descender.
    if (own_metrics(a, typeface, &m) || own_metrics(a, font4::typefacetype_normal, &m)) return m;
    const font4::qovfontfamily_rendercontrol& rc = a.base.rendercontrol;
    return line_metrics{(int64_t)rc.lineascender * 64, 0, (int64_t)rc.lineheight * 64};
}

// A record as its readers take it. Only a drawn glyph's metrics mean anything (and only those
// are bounded by validation): another's are left 0. A bitmap with no columns or no rows is no
// ink, whatever the other side says.
resolved_glyph glyph_of(const font4::qovglyphmetrics& m, bool drawn, uint32_t code, int32_t slot,
                        const qovarray<rect>& boxes)
{
    resolved_glyph g;
    g.code = code;
    g.rendered = drawn;
    g.slot = slot;
    // The box is copied for any slot in range, whether the glyph is drawn or not.
    if (slot >= 0 && slot < boxes.size()) g.box = boxes[slot];
    if (!drawn) return g;
    g.xbearing = m.xbearing;
    g.ybearing = m.ybearing;
    // A bitmap 5 wide and 0 tall keeps width and height at their defaults.
    if (m.width > 0 && m.height > 0) {
        g.width = m.width;
        g.height = m.height;
    }
    // Whole-pixel advance scaled to 26.6: 7 becomes 448.
    g.advance64 = (int64_t)m.hadvance * 64;
    return g;
}

// Every record of the face's ranges, ascending code points, the first range's record kept
// where ranges overlap (as the atlas's own lookup has it).
status collect_glyphs(const atlas& a, int32_t typeface, const qovarray<rect>& boxes,
                      resolved_face* f)
{
    // The first pass counts the face's records so that the array is sized once.
    long n = 0;
    for (long r = 0; r < a.base.ranges.size(); r++) {
        const font4::qovfontatlas_glyphrange& range = a.base.ranges[r];
        if (range.typefacetype != typeface) continue;
        // A range with no records still marks the face as having ranges.
        f->has_ranges = true;
        n += range.gmetrics.size();
    }
    if (f->glyphs.resize(n) != qovarray_success) return status::no_memory;
    long k = 0;
    for (long r = 0; r < a.base.ranges.size(); r++) {
        const font4::qovfontatlas_glyphrange& range = a.base.ranges[r];
        if (range.typefacetype != typeface) continue;
        for (long i = 0; i < range.gmetrics.size(); i++) {
            // A slots array shorter than the metrics gives slot -1, nothing to draw.
            const int32_t slot = i < range.slots.size() ? range.slots[i] : -1;
            // Code points run upward from charindmin, one per record.
            const uint32_t code = (uint32_t)range.charindmin + (uint32_t)i;
            const font4::qovglyphmetrics& m = range.gmetrics[i];
            f->glyphs[k++] = glyph_of(m, m.haschar == font4::glyph_rendered, code, slot, boxes);
        }
    }
    resolved_glyph* b = f->glyphs.data;
    resolved_glyph* e = b + n;
    const auto by_code = [](const resolved_glyph& x, const resolved_glyph& y) {
        return x.code < y.code;
    };
    // The stable sort keeps the ranges' order among equal codes, so the unique step below keeps
    // the first range's record; the is_sorted test spares the sort when the ranges already ascend
    // without overlap.
    if (!std::is_sorted(b, e, by_code)) std::stable_sort(b, e, by_code);
    const auto same = [](const resolved_glyph& x, const resolved_glyph& y) {
        return x.code == y.code;
    };
    // unique keeps the first of each run of equal codes; only length shrinks, and the array's
    // storage stays as it was.
    f->glyphs.length = std::unique(b, e, same) - b;
    // ascii holds index + 1, so 0 means absent; because the glyphs are sorted, the loop ends at
    // the first code of 128 or more.
    for (long i = 0; i < f->glyphs.length && f->glyphs[i].code < 128; i++)
        f->ascii[f->glyphs[i].code] = (int32_t)i + 1;
    return status::ok;
}

// Copies the typeface's pairs and orders them by left, then right, the order kerning64 searches; a
// validated atlas already has them in that order.
status collect_kerning(const atlas& a, int32_t typeface, resolved_face* f)
{
    long n = 0;
    for (long i = 0; i < a.kerning.size(); i++)
        if (a.kerning[i].typeface == typeface) n++;
    if (f->kerning.resize(n) != qovarray_success) return status::no_memory;
    long k = 0;
    for (long i = 0; i < a.kerning.size(); i++)
        if (a.kerning[i].typeface == typeface) f->kerning[k++] = a.kerning[i];
    const auto before = [](const kern_pair& p, const kern_pair& q) {
        return p.left < q.left || (p.left == q.left && p.right < q.right);
    };
    if (!std::is_sorted(f->kerning.data, f->kerning.data + n, before))
        std::stable_sort(f->kerning.data, f->kerning.data + n, before);
    return status::ok;
}

// Copies names and line metrics only, not glyphs or kerning.
void copy_facts(const resolved_face& from, resolved_face* to)
{
    std::memcpy(to->family, from.family, sizeof to->family);
    std::memcpy(to->style, from.style, sizeof to->style);
    to->ascender64 = from.ascender64;
    to->descender64 = from.descender64;
    to->lineheight64 = from.lineheight64;
    to->underline_position64 = from.underline_position64;
    to->underline_thickness64 = from.underline_thickness64;
}

status resolve_face(const atlas& a, int32_t typeface, const qovarray<rect>& boxes,
                    resolved_face* f)
{
    const face_info* record = record_of(a, typeface);
    if (record != nullptr) {
        std::memcpy(f->family, record->family, sizeof f->family);
        std::memcpy(f->style, record->style, sizeof f->style);
        // Terminates the names even for a record that was never validated.
        f->family[sizeof f->family - 1] = 0;
        f->style[sizeof f->style - 1] = 0;
        f->underline_position64 = record->underline_position64;
        f->underline_thickness64 = record->underline_thickness64;
    }
    const line_metrics m = metrics_of(a, typeface);
    f->ascender64 = m.ascender64;
    f->descender64 = m.descender64;
    f->lineheight64 = m.lineheight64;
    const status s = collect_glyphs(a, typeface, boxes, f);
    if (s != status::ok) return s;
    // A face is present when it has a record or any range, even an empty one.
    f->present = record != nullptr || f->has_ranges;
    // A face the atlas lacks draws nothing, so its pairs can never apply.
    return f->present ? collect_kerning(a, typeface, f) : status::ok;
}

bool same_lengths(const resolved& a, const resolved& b)
{
    // Compares every array's length, so that a copy that came out short is caught.
    if (a.slot_boxes.size() != b.slot_boxes.size() || a.pages.size() != b.pages.size())
        return false;
    for (int t = 0; t < typeface_count; t++)
        if (a.faces[t].glyphs.size() != b.faces[t].glyphs.size() ||
            a.faces[t].kerning.size() != b.faces[t].kerning.size())
            return false;
    return true;
}

// A copy of r, or nullptr when memory ran out (an array copied short counts as that).
resolved* copy_of(const resolved& r)
{
    // After copying, the lengths are compared, and on a mismatch the copy is freed and nullptr
    // answered.
    std::unique_ptr<resolved> c(new (std::nothrow) resolved(r));
    return c && same_lengths(*c, r) ? c.release() : nullptr;
}

}  // namespace

void take_regular_facts(resolved* r)
{
    // Absent faces take the regular face's names and line metrics, but they keep no glyphs and
    // stay not present.
    for (int32_t t = 0; t < typeface_count; t++)
        if (t != regular_typeface && !r->faces[t].present)
            copy_facts(r->faces[regular_typeface], &r->faces[t]);
}

// Rounds 26.6 to whole pixels, halves away from zero: 96 gives 2, 95 gives 1 and -96 gives -2.
int64_t whole_pixels(int64_t v64) { return v64 >= 0 ? (v64 + 32) / 64 : -((-v64 + 32) / 64); }

status resolve(const atlas& a, resolved* out)
{
    if (out == nullptr) return status::bad_argument;
    // Answers a copy of the held facts; copy_of gives nullptr when memory ran out.
    if (!has_records(a)) {  // its facts are all it has
        std::unique_ptr<resolved> copy(copy_of(*a.facts.get()));
        if (!copy) return status::no_memory;
        *out = std::move(*copy);
        return status::ok;
    }
    resolved r;
    // The slot boxes are copied first, because every glyph takes its box from them.
    r.slot_boxes = a.rects;
    // A size mismatch means the copy of the rectangles failed.
    if (r.slot_boxes.size() != a.rects.size()) return status::no_memory;
    // Every typeface is resolved, present or not, so absent ones still get fallback line metrics.
    for (int32_t t = 0; t < typeface_count; t++) {
        const status s = resolve_face(a, t, r.slot_boxes, &r.faces[t]);
        if (s != status::ok) return s;
    }
    // This must follow the loop, since it copies from the regular face once that face is filled
    // in.
    take_regular_facts(&r);
    // The box lives in slot 0: an atlas without slots has none to draw.
    r.has_nochar = a.base.use_nochar != 0 && r.slot_boxes.size() > 0;
    if (r.has_nochar) r.nochar = glyph_of(a.base.nocharmetrics, true, 0, 0, r.slot_boxes);
    // Without a no-char box, nochar stays a default glyph marked not rendered.
    r.nochar.rendered = r.has_nochar;
    r.space_width = a.base.rendercontrol.spacewidth;
    r.em64 = a.em64;
    r.asked_size = a.base.charheight;
    r.asked_unit = a.asked_unit;
    r.mode = a.mode;
    r.pack = a.pack;
    r.spread = a.spread;
    r.padding = a.padding;
    // Only page sizes and channel counts are kept, not pixels.
    if (r.pages.resize(a.pages.size()) != qovarray_success) return status::no_memory;
    for (long i = 0; i < a.pages.size(); i++)
        r.pages[i] = page_size{a.pages[i].channels, a.pages[i].image.Nx, a.pages[i].image.Ny};
    *out = std::move(r);
    return status::ok;
}

status refresh_facts(atlas* a)
{
    if (a == nullptr) return status::bad_argument;
    if (!has_records(*a)) return status::ok;  // read from a 4.3 file: the facts are all it has
    // The old facts are dropped first, so a failure leaves the atlas with no facts rather than
    // stale ones.
    a->facts.set(nullptr);
    std::unique_ptr<resolved> r(new (std::nothrow) resolved);
    if (!r) return status::no_memory;
    const status s = resolve(*a, r.get());
    // The new facts are stored only on success.
    if (s == status::ok) a->facts.set(std::move(r));
    return s;
}

// Answers the cached facts when the atlas holds them; otherwise it resolves into scratch, and *out
// then points into scratch, valid only while scratch lives unchanged.
status facts_of(const atlas& a, resolved* scratch, const resolved** out)
{
    if (scratch == nullptr || out == nullptr) return status::bad_argument;
    *out = a.facts.get();
    if (*out != nullptr) return status::ok;
    const status s = resolve(a, scratch);
    if (s == status::ok) *out = scratch;
    return s;
}

held_facts::held_facts() noexcept = default;

// Copy construction goes through the copy assignment below.
held_facts::held_facts(const held_facts& o) { *this = o; }

held_facts::held_facts(held_facts&& o) noexcept : held(std::move(o.held)) {}

held_facts::~held_facts() = default;

held_facts& held_facts::operator=(held_facts&& o) noexcept
{
    held = std::move(o.held);
    return *this;
}

held_facts& held_facts::operator=(const held_facts& o)
{
    if (this == &o) return *this;
    // Reset before copying: when the copy fails, held is left empty rather than keeping the old
    // facts.
    held.reset();
    if (o.held) held.reset(copy_of(*o.held));
    return *this;
}

void held_facts::set(std::unique_ptr<resolved> r) { held = std::move(r); }

const resolved_glyph* resolved::find(int32_t typeface, uint32_t c) const
{
    // An out-of-range typeface has no glyphs.
    if (typeface < 0 || typeface >= typeface_count) return nullptr;
    const resolved_face& f = faces[typeface];
    // Code points below 128 use the index table and skip the search.
    if (c < 128) return f.ascii[c] > 0 ? &f.glyphs[f.ascii[c] - 1] : nullptr;
    const resolved_glyph* b = f.glyphs.data;
    const resolved_glyph* e = b + f.glyphs.length;
    // The binary search relies on collect_glyphs' sorted, duplicate-free order.
    const resolved_glyph* g = std::lower_bound(
        b, e, c, [](const resolved_glyph& x, uint32_t v) { return x.code < v; });
    return g != e && g->code == c ? g : nullptr;
}

int32_t resolved::kerning64(int32_t typeface, uint32_t left, uint32_t right) const
{
    // An out-of-range typeface kerns nothing.
    if (typeface < 0 || typeface >= typeface_count) return 0;
    const qovarray<kern_pair>& k = faces[typeface].kerning;
    const kern_pair* b = k.data;
    const kern_pair* e = b + k.length;
    // The 0 passed is unused: the comparator orders by the captured left and right, matching
    // collect_kerning's sort.
    const kern_pair* p = std::lower_bound(b, e, 0, [left, right](const kern_pair& q, int) {
        return q.left < left || (q.left == left && q.right < right);
    });
    // A pair missing from the list does not kern, so it answers 0.
    return p != e && p->left == left && p->right == right ? p->amount64 : 0;
}

}  // namespace atlas
}  // namespace qov
