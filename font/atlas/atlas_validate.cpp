// What every atlas that is saved or loaded must satisfy.

#include <cstdint>

#include "font/atlas/atlas_file.hpp"
#include "font/atlas/atlas_file43.hpp"
#include "font/atlas/atlas_io.hpp"

namespace qov
{
namespace atlas
{

namespace
{

// A pixel metric passes when it lies between minus and plus max_metric, a bound symmetric around
// zero.
bool metric_ok(int64_t v) { return in_range(v, -max_metric, max_metric); }
// The same check for 26.6 values (face records and kerning amounts), which use max_metric64.
bool metric64_ok(int64_t v) { return in_range(v, -max_metric64, max_metric64); }

// Bearings and advance may be negative; width and height are only capped from above.
bool glyph_metrics_ok(const font4::qovglyphmetrics& m)
{
    return metric_ok(m.xbearing) && metric_ok(m.ybearing) && metric_ok(m.hadvance) &&
           m.width <= max_metric && m.height <= max_metric;
}

// The header's spacing controls, the no-char box (when used) and every range's face metrics and
// rendered glyphs: what layouts and exports add up.
bool metrics_ok(const atlas& a)
{
    const font4::qovfontfamily_rendercontrol& rc = a.base.rendercontrol;
    if (!metric_ok(rc.spacewidth) || !metric_ok(rc.lineheight) || !metric_ok(rc.lineascender))
        return false;
    // The no-char metrics are checked only when the box is in use, so an unused box may hold
    // anything.
    if (a.base.use_nochar != 0 && !glyph_metrics_ok(a.base.nocharmetrics)) return false;
    for (long i = 0; i < a.base.ranges.size(); i++) {
        const font4::qovfontatlas_glyphrange& r = a.base.ranges[i];
        const font4::facemetrics& fm = r.fmetrics;
        if (!metric_ok(fm.ascender) || !metric_ok(fm.descender) || !metric_ok(fm.height))
            return false;
        for (long j = 0; j < r.gmetrics.size(); j++) {
            const font4::qovglyphmetrics& m = r.gmetrics[j];
            // Only rendered glyphs are bounded; resolve leaves every other glyph's metrics at 0,
            // so what they hold never reaches a layout.
            if (m.haschar == font4::glyph_rendered && !glyph_metrics_ok(m)) return false;
        }
    }
    return true;
}

bool header_ok(const atlas& a)
{
    if (a.version < 41 || a.version > 43) return false;
    // Casting to int32_t lets a mode or pack read from a file with a value outside the declared
    // ones, such as a mode of 6, be caught.
    if (!in_range((int32_t)a.mode, 0, 5) || !in_range((int32_t)a.pack, 0, 1)) return false;
    if (!in_range(a.spread, 0, max_margin) || !in_range(a.padding, 0, max_margin)) return false;
    // A 4.1 atlas carries no em, so only 4.2 and 4.3 atlases need a positive em64.
    if (a.version != 41 && a.em64 <= 0) return false;
    // Every page must have the channel count its mode implies and an image with both sides
    // positive.
    const int32_t channels = mode_channels(a.mode);
    for (long i = 0; i < a.pages.size(); i++) {
        const page& p = a.pages[i];
        if (p.channels != channels || p.image.Nx <= 0 || p.image.Ny <= 0) return false;
    }
    // Filled slots need a page to live on; an atlas with nothing filled may have no pages at all.
    return a.base.Nfilled == 0 || a.pages.size() > 0;
}

// Distinct typefaces 0-3; names end inside their 64 bytes, so they can be printed.
bool faces_ok(const atlas& a)
{
    if (a.faces.size() > 4) return false;
    bool seen[4] = {};
    for (long i = 0; i < a.faces.size(); i++) {
        const face_info& f = a.faces[i];
        // The range check runs first, so seen is never indexed outside its four entries; a second
        // record for the same typeface fails.
        if (!in_range(f.typeface, 0, 3) || seen[f.typeface]) return false;
        seen[f.typeface] = true;
        // A zero last byte guarantees a terminator inside each array.
        if (f.family[sizeof f.family - 1] != 0 || f.style[sizeof f.style - 1] != 0) return false;
        if (!metric64_ok(f.ascender64) || !metric64_ok(f.descender64) ||
            !metric64_ok(f.lineheight64) || !metric64_ok(f.underline_position64) ||
            !metric64_ok(f.underline_thickness64))
            return false;
    }
    return true;
}

// One entry per code point of every range, every slot -1 or a filled one.
bool ranges_ok(const atlas& a)
{
    const int64_t n = a.rects.size();
    for (long i = 0; i < a.base.ranges.size(); i++) {
        const font4::qovfontatlas_glyphrange& r = a.base.ranges[i];
        // charindmax is one past the last code point: min 32 and max 127 give 95 entries, for
        // codes 32 to 126. The difference is taken in 64 bits so it cannot overflow.
        const int64_t entries = (int64_t)r.charindmax - r.charindmin;
        if (r.slots.size() != entries || r.gmetrics.size() != entries) return false;
        for (long j = 0; j < r.slots.size(); j++)
            if (r.slots[j] != -1 && !in_range(r.slots[j], 0, n - 1)) return false;
    }
    return true;
}

bool rects_ok(const atlas& a)
{
    // One rectangle per filled slot; ranges_ok then checks every slot index against this count.
    if (a.rects.size() != a.base.Nfilled) return false;
    for (long i = 0; i < a.rects.size(); i++) {
        const rect& r = a.rects[i];
        // The page index is checked before that page is read.
        if (r.page < 0 || r.page >= a.pages.size()) return false;
        const qovimage& t = a.pages[r.page].image;
        if (r.x < 0 || r.y < 0 || r.w < 0 || r.h < 0) return false;
        // The sums are taken in 64 bits so they cannot overflow: x 10 with w 20 fits a page 30
        // wide and fails one 29 wide.
        if ((int64_t)r.x + r.w > t.Nx || (int64_t)r.y + r.h > t.Ny) return false;
    }
    return true;
}

// A strict order: typeface, then left code point, then right.
bool kern_before(const kern_pair& p, const kern_pair& q)
{
    if (p.typeface != q.typeface) return p.typeface < q.typeface;
    if (p.left != q.left) return p.left < q.left;
    return p.right < q.right;
}

bool kerning_ok(const atlas& a)
{
    for (long i = 0; i < a.kerning.size(); i++) {
        const kern_pair& k = a.kerning[i];
        // A pair with amount 0 is refused: a pair that does not kern has no entry, and lookups
        // already answer 0 for it.
        if (!in_range(k.typeface, 0, 3) || k.amount64 == 0 || !metric64_ok(k.amount64))
            return false;
        // Pairs must be strictly ascending, so duplicates fail too; resolve's binary search within
        // each typeface depends on this order.
        if (i > 0 && !kern_before(a.kerning[i - 1], k)) return false;
    }
    return true;
}

}  // namespace

status validate(const atlas& a)
{
    // An atlas with no records holds only resolved facts, which must be valid and must agree with
    // its pages.
    if (!has_records(a)) {  // read from a 4.3 file: its facts are what must hold
        const resolved* r = a.facts.get();
        if (validate_facts(*r) != status::ok || !facts_describe_pages(*r, a.pages))
            return status::corrupt;
        return status::ok;
    }
    // Stops at the first failing check; rects_ok reads the pages, whose sides header_ok has
    // already checked.
    const bool ok = header_ok(a) && faces_ok(a) && rects_ok(a) && ranges_ok(a) &&
                    metrics_ok(a) && kerning_ok(a);
    return ok ? status::ok : status::corrupt;
}

}  // namespace atlas
}  // namespace qov
