// The resolved facts against the records they come from: face metrics and their fallbacks,
// glyphs, the no-char box, kerning, the rounding, and a 4.1 file from the maker; the facts an
// atlas carries from load and build, its copies, and its refresh after an edit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "font/atlas/resolved.hpp"
#include "font/builder/builder.hpp"
#include "font/text/layout.hpp"
#include "tests/atlas/atlastest_atlases.hpp"
#include "tests/atlas/atlastest_facts.hpp"

namespace
{

using namespace atlastest;

// Fields ending in 64 are in 64ths of a pixel, which is why whole-pixel range metrics appear below
// multiplied by 64; typeface indexes r.faces.
struct face_case
{
    const char* what;
    std::function<atlas::atlas()> make;
    int32_t typeface;
    bool present;
    int64_t asc64, desc64, line64, ul_pos64, ul_thick64;
    const char* family;
    const char* style;
};

// small42 with its one glyph range and bold record moved to regular.
atlas::atlas regular_only()
{
    // The first range and the one face record both become typeface 0, so regular has the metrics
    // and names that bold had (448, -128, 576).
    atlas::atlas a = small42();
    a.base.ranges[0].typefacetype = 0;
    a.base.ranges.resize(1);
    a.faces.resize(1);
    a.faces[0].typeface = 0;
    return a;
}

TEST(Resolved, FaceMetricsAndTheirFallbacks)
{
    // small42: bold has a record (448, -128, 576) and a range (7, -2, 9); bold-italic a record
    // and an empty range; no regular; spacing controls: line height 9, ascender 7.
    const face_case cases[] = {
        {"record", small42, 1, true, 448, -128, 576, -70, 40, "DejaVu Sans", "Bold"},
        {"record without glyphs", small42, 3, true, 450, -130, 580, -70, 40,
         "D\xC3\xA9j\xC3\xA0Vu", "Bold Oblique"},
        {"no record: the range's metrics",
         [] {
             atlas::atlas a = small42();
             // With no face records, bold's metrics come from its range.
             a.faces.resize(0);
             return a;
         },
         1, true, 7 * 64, -2 * 64, 9 * 64, 0, 0, "", ""},
        {"record without line height: the range's metrics, the record's names",
         [] {
             atlas::atlas a = small42();
             // A zero line height makes the record unusable for metrics while its names and
             // underline are still taken.
             a.faces[0].lineheight64 = 0;
             return a;
         },
         1, true, 7 * 64, -2 * 64, 9 * 64, -70, 40, "DejaVu Sans", "Bold"},
        {"no ranges, no records: the spacing controls",
         [] {
             atlas::atlas a = small42();
             a.faces.resize(0);
             // With neither ranges nor records, only the spacing controls are left: ascender 7 and
             // line height 9 pixels, descender 0.
             a.base.ranges.resize(0);
             return a;
         },
         1, false, 7 * 64, 0, 9 * 64, 0, 0, "", ""},
        {"regular lacking everywhere: the spacing controls", small42, 0, false, 7 * 64, 0,
         9 * 64, 0, 0, "", ""},
        {"a face the atlas lacks takes regular's", regular_only, 2, false, 448, -128, 576, -70,
         40, "DejaVu Sans", "Bold"},
        {"a face with no metrics of its own takes regular's",
         [] {
             // Typeface 2 gets a range, so it is present, but its zero height sends metrics to
             // regular; having no record, it gets no names and no underline.
             atlas::atlas a = regular_only();
             font4::qovfontatlas_glyphrange r = a.base.ranges[0];
             r.typefacetype = 2;
             r.fmetrics.height = 0;
             a.base.ranges.append(r);
             return a;
         },
         2, true, 448, -128, 576, 0, 0, "", ""},
    };
    for (const face_case& c : cases) {
        SCOPED_TRACE(c.what);
        atlas::resolved r;
        ASSERT_EQ(atlas::resolve(c.make(), &r), status::ok);
        const atlas::resolved_face& f = r.faces[c.typeface];
        EXPECT_EQ(f.present, c.present);
        EXPECT_EQ(f.ascender64, c.asc64);
        EXPECT_EQ(f.descender64, c.desc64);
        EXPECT_EQ(f.lineheight64, c.line64);
        EXPECT_EQ(f.underline_position64, c.ul_pos64);
        EXPECT_EQ(f.underline_thickness64, c.ul_thick64);
        EXPECT_STREQ(f.family, c.family);
        EXPECT_STREQ(f.style, c.style);
    }
}

// Every code point of every range: the first range of its face that covers it decides.
void expect_glyphs_match_records(const atlas::atlas& a, const atlas::resolved& r)
{
    // Counting guards against the loops checking nothing.
    long checked = 0;
    for (long i = 0; i < a.base.ranges.size(); i++) {
        const font4::qovfontatlas_glyphrange& g = a.base.ranges[i];
        // charindmax is exclusive.
        for (int32_t c = g.charindmin; c < g.charindmax; c++) {
            bool earlier = false;
            // A code point covered by an earlier range of the same face is decided there, so it is
            // skipped here.
            for (long k = 0; k < i; k++)
                earlier |= a.base.ranges[k].typefacetype == g.typefacetype &&
                           c >= a.base.ranges[k].charindmin && c < a.base.ranges[k].charindmax;
            if (earlier) continue;
            // A range's metrics and slots are indexed by offset from charindmin.
            const font4::qovglyphmetrics& m = g.gmetrics[c - g.charindmin];
            const int32_t slot = g.slots[c - g.charindmin];
            const atlas::resolved_glyph* p = r.find(g.typefacetype, (uint32_t)c);
            ASSERT_NE(p, nullptr) << c;
            EXPECT_EQ(p->code, (uint32_t)c);
            EXPECT_EQ(p->rendered, m.haschar == font4::glyph_rendered) << c;
            EXPECT_EQ(p->slot, slot) << c;
            // A negative slot means no box, compared as a default rect.
            EXPECT_EQ(p->box, slot >= 0 ? a.rects[slot] : atlas::rect{}) << c;
            // Only a drawn glyph's metrics are taken; a bitmap without rows or columns is no ink.
            const bool drawn = m.haschar == font4::glyph_rendered;
            const bool ink = drawn && m.width > 0 && m.height > 0;
            EXPECT_EQ(p->xbearing, drawn ? m.xbearing : 0) << c;
            EXPECT_EQ(p->ybearing, drawn ? m.ybearing : 0) << c;
            EXPECT_EQ(p->width, ink ? m.width : 0) << c;
            EXPECT_EQ(p->height, ink ? m.height : 0) << c;
            // Advances are whole pixels in the records; e.g. 9 becomes 576.
            EXPECT_EQ(p->advance64, drawn ? m.hadvance * 64 : 0) << c;
            checked++;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(Resolved, GlyphsNoCharBoxAndKerning)
{
    const atlas::atlas a = small42();
    atlas::resolved r;
    ASSERT_EQ(atlas::resolve(a, &r), status::ok);
    expect_glyphs_match_records(a, r);
    // find gives nullptr for uncovered code points, other faces' glyphs, the empty range and a
    // typeface out of range.
    EXPECT_EQ(r.find(1, 'Z'), nullptr);  // no range covers it
    EXPECT_EQ(r.find(0, 'A'), nullptr);  // another face's glyph
    EXPECT_EQ(r.find(1, 300), nullptr);  // the empty range
    EXPECT_EQ(r.find(7, 'A'), nullptr);

    EXPECT_TRUE(r.has_nochar);
    // The no-char glyph uses slot 0 and the no-char metrics.
    EXPECT_EQ(r.nochar.slot, 0);
    EXPECT_EQ(r.nochar.box, a.rects[0]);
    EXPECT_EQ(r.nochar.width, a.base.nocharmetrics.width);
    EXPECT_EQ(r.nochar.height, a.base.nocharmetrics.height);
    EXPECT_EQ(r.nochar.xbearing, a.base.nocharmetrics.xbearing);
    EXPECT_EQ(r.nochar.ybearing, a.base.nocharmetrics.ybearing);
    EXPECT_EQ(r.nochar.advance64, a.base.nocharmetrics.hadvance * 64);
    EXPECT_EQ(r.space_width, a.base.rendercontrol.spacewidth);
    EXPECT_EQ(r.em64, a.em64);
    EXPECT_EQ(r.padding, a.padding);
    EXPECT_TRUE(r.slot_boxes == a.rects);

    // Each of the first three kerning pairs is found under its own face; face 1 holds two of them
    // and face 3 one.
    for (const atlas::kern_pair& k : {a.kerning[0], a.kerning[1], a.kerning[2]})
        EXPECT_EQ(r.kerning64(k.typeface, k.left, k.right), k.amount64);
    EXPECT_EQ(r.kerning64(1, 'V', 'A'), 0);  // pairs are ordered
    EXPECT_EQ(r.kerning64(0, 'A', 'V'), 0);  // another face's pair
    EXPECT_EQ(r.faces[1].kerning.size(), 2);
    EXPECT_EQ(r.faces[3].kerning.size(), 1);

    atlas::atlas plain = small42();
    plain.base.use_nochar = 0;
    // r is reused, so resolve must clear has_nochar when use_nochar is 0.
    ASSERT_EQ(atlas::resolve(plain, &r), status::ok);
    EXPECT_FALSE(r.has_nochar);
}

TEST(Resolved, OverlappingRangesTheFirstWins)
{
    atlas::atlas a = small42();
    font4::qovfontatlas_glyphrange later = a.base.ranges[0];
    // The inserted range holds B..F with charindmax exclusive; range 0 still decides B..E, so only
    // F comes from the later range, at index 70 - 66 = 4.
    later.charindmin = 66;  // covers B..F again, one slot along
    later.charindmax = 71;
    a.base.ranges.insert(1, later);
    atlas::resolved r;
    ASSERT_EQ(atlas::resolve(a, &r), status::ok);
    expect_glyphs_match_records(a, r);
    const atlas::resolved_glyph* f = r.find(1, 'F');  // only the later range has F
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->advance64, later.gmetrics[4].hadvance * 64);
}

TEST(Resolved, WholePixelsRoundHalvesAwayFromZero)
{
    // 64ths to whole pixels: 32 → 1 and 96 → 2 (halves up), -32 → -1 and -97 → -2; 1073741823 is
    // 16777215.98 pixels and gives 16777216.
    const int64_t cases[][2] = {{0, 0},   {31, 0},   {32, 1},   {33, 1},    {95, 1},
                                {96, 2},  {-31, 0},  {-32, -1}, {-96, -2},  {-97, -2},
                                {64, 1},  {-64, -1}, {1073741823, 16777216},
                                {-1073741824, -16777216}};
    for (const auto& c : cases) {
        EXPECT_EQ(atlas::whole_pixels(c[0]), c[1]) << c[0];
        // The result must also agree with std::lround on the same value.
        EXPECT_EQ(atlas::whole_pixels(c[0]), std::lround((double)c[0] / 64.0)) << c[0];
    }
}

TEST(Resolved, AtlasFromTheMaker41)
{
    fonttest::scratchdir dir;
    const std::string path = maker41(dir);
    ASSERT_FALSE(path.empty());
    atlas::atlas a;
    ASSERT_EQ(atlas::load(path.c_str(), &a), status::ok);
    atlas::resolved r;
    ASSERT_EQ(atlas::resolve(a, &r), status::ok);
    expect_glyphs_match_records(a, r);
    // Each face's metrics must equal those of its first range, times 64, and carry no family name.
    for (int32_t t = 0; t < atlas::typeface_count; t++) {
        SCOPED_TRACE(t);
        const font4::qovfontatlas_glyphrange* first = nullptr;
        for (long i = 0; i < a.base.ranges.size() && first == nullptr; i++)
            if (a.base.ranges[i].typefacetype == t) first = &a.base.ranges[i];
        ASSERT_NE(first, nullptr);  // the maker makes all four faces
        EXPECT_TRUE(r.faces[t].present);
        EXPECT_EQ(r.faces[t].ascender64, (int64_t)first->fmetrics.ascender * 64);
        EXPECT_EQ(r.faces[t].descender64, (int64_t)first->fmetrics.descender * 64);
        EXPECT_EQ(r.faces[t].lineheight64, (int64_t)first->fmetrics.height * 64);
        EXPECT_STREQ(r.faces[t].family, "");
    }
    EXPECT_EQ(r.has_nochar, a.base.use_nochar != 0);
    EXPECT_EQ(r.em64, a.em64);
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.pages[0].width, a.pages[0].image.Nx);
    EXPECT_EQ(r.pages[0].height, a.pages[0].image.Ny);
    // The maker's single page is stored with one channel.
    EXPECT_EQ(r.pages[0].channels, 1);
}

// small42 written as a 4.2 file and read back.
status loaded42(const fonttest::scratchdir& dir, atlas::atlas* out)
{
    const std::string path = dir.file("small.atlas");
    const status s = atlas::save_42(path.c_str(), small42());
    // A failed save's status is returned without loading.
    return s == status::ok ? atlas::load(path.c_str(), out) : s;
}

status loaded41(const fonttest::scratchdir& dir, atlas::atlas* out)
{
    const std::string path = maker41(dir);
    // An empty path from the maker is reported as cannot_open.
    return path.empty() ? status::cannot_open : atlas::load(path.c_str(), out);
}

// DejaVu Sans at 20 px, a few letters, kerning on.
status built(const fonttest::scratchdir&, atlas::atlas* out)
{
    // One thread, one face and five code points keep the build small.
    atlas::build_options o;
    o.faces[0].path = fonttest::dejavu_sans.c_str();
    o.size = qov::atlas::size_from_pixels(20);
    o.threads = 1;
    for (uint32_t c : {0x20u, 0x41u, 0x56u, 0x61u, 0xE9u}) o.codepoints.append(c);  // " AVaé"
    atlas::build_report report;
    return atlas::build(o, out, &report);
}

TEST(Resolved, LoadedAndBuiltAtlasesCarryTheirFacts)
{
    const struct
    {
        const char* what;
        status (*make)(const fonttest::scratchdir&, atlas::atlas*);
    } cases[] = {{"4.2 file", loaded42}, {"4.1 file from the maker", loaded41}, {"built", built}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fonttest::scratchdir dir;
        atlas::atlas a;
        ASSERT_EQ(c.make(dir, &a), status::ok);
        // Loading and building must each leave facts on the atlas.
        const atlas::resolved* carried = a.facts.get();
        EXPECT_NE(carried, nullptr);
        // EXPECT_NE does not stop the test, so a missing pointer must skip the checks below.
        if (carried == nullptr) continue;
        if (atlas::has_records(a)) expect_glyphs_match_records(a, *carried);
        // A built atlas is its facts: resolving it again copies them.
        EXPECT_EQ(atlas::has_records(a), std::string(c.what) != "built");
        atlas::resolved fresh;
        ASSERT_EQ(atlas::resolve(a, &fresh), status::ok);
        // Resolving an atlas again must give the same facts it already carries.
        atlastest::expect_same_facts(*carried, fresh);
    }
}

TEST(Resolved, CopiesOwnTheirFactsAndMovesTakeThem)
{
    fonttest::scratchdir dir;
    atlas::atlas source;
    ASSERT_EQ(loaded42(dir, &source), status::ok);
    atlas::resolved fresh;
    ASSERT_EQ(atlas::resolve(source, &fresh), status::ok);
    atlas::atlas copy = source;
    ASSERT_NE(copy.facts.get(), nullptr);
    // A copy gets its own facts object, not the source's pointer.
    EXPECT_NE(copy.facts.get(), source.facts.get());
    source = atlas::atlas();  // the copy's facts outlive the original's
    EXPECT_EQ(source.facts.get(), nullptr);
    atlastest::expect_same_facts(*copy.facts.get(), fresh);
    const atlas::resolved* held = copy.facts.get();
    // A move keeps the very same facts object.
    const atlas::atlas moved = std::move(copy);
    EXPECT_EQ(moved.facts.get(), held);
    atlas::atlas assigned;
    // Copy-assignment must also give the target facts equal to a fresh resolve.
    assigned = moved;
    ASSERT_NE(assigned.facts.get(), nullptr);
    atlastest::expect_same_facts(*assigned.facts.get(), fresh);
}

// An edit of a loaded atlas's records shows in its layout once its facts are refreshed: the
// second glyph moves by the first one's new advance and the pair's new kerning.
TEST(Resolved, EditedAndRefreshedLaysOutByTheNewRecords)
{
    fonttest::scratchdir dir;
    atlas::atlas a;
    ASSERT_EQ(loaded42(dir, &a), status::ok);
    font4::qovfontatlas_glyphrange& bold = a.base.ranges[0];  // A..E of the bold face
    // A's advance becomes 11 pixels.
    bold.gmetrics[0].hadvance = 11;                           // A
    // -128 64ths is -2 pixels of kerning between A and B.
    a.kerning[0] = atlas::kern_pair{1, 'A', 'B', -128};       // still sorted
    // Without the refresh the facts would still hold the records as they were loaded.
    ASSERT_EQ(atlas::refresh_facts(&a), status::ok);

    text::layout_options o;
    o.typeface = 1;
    text::layout_result r;
    ASSERT_EQ(text::layout("AB", 2, a, o, &r), status::ok);
    ASSERT_EQ(r.glyphs.length, 2);
    const font4::qovglyphmetrics& b = bold.gmetrics[1];
    // The second glyph's pen is at 11 - 2 = 9 pixels, then shifted by its bearing and back by the
    // padding.
    EXPECT_EQ(r.glyphs[1].x, (float)(11 - 2 + b.xbearing - a.padding));
    o.kerning = false;
    ASSERT_EQ(text::layout("AB", 2, a, o, &r), status::ok);
    // With kerning off the -2 is gone and the pen stays at 11.
    EXPECT_EQ(r.glyphs[1].x, (float)(11 + b.xbearing - a.padding));
}

}  // namespace
