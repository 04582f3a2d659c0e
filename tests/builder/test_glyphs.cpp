// Every glyph of built atlases against FreeType's own rendering of it (multi-channel fields
// against its single-channel one), the rectangles' soundness, missing code points, the texture
// size of the classic set, independence of the worker count, and msdf and mtsdf laid out as
// sdf.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "font/atlas/resolved.hpp"
#include "font/builder/builder.hpp"
#include "font/builder/charset.hpp"
#include "tests/atlas/atlastest_facts.hpp"
#include "tests/builder/builder_fixture.hpp"
#include "tests/builder/ft_direct.hpp"
#include "tests/builder/variable_fixture.hpp"

namespace qov
{
namespace testing_builder
{
namespace
{

using atlas::glyph_mode;
using atlas::pack_mode;

// Every rectangle inside its page, and no rectangle (padding included) reaching into another
// glyph's bitmap on that page: neighbours may share only their transparent padding.
const qovarray<atlas::rect>& boxes_of(const atlas::atlas& a)
{
    static const qovarray<atlas::rect> none;
    return a.facts.get() != nullptr ? a.facts.get()->slot_boxes : none;
}

void expect_rects_sound(const atlas::atlas& a)
{
    const qovarray<atlas::rect>& boxes = boxes_of(a);
    const long n = boxes.length;
    const int p = a.padding;
    ASSERT_GT(n, 0);
    for (long i = 0; i < n; i++) {
        const atlas::rect& r = boxes[i];
        ASSERT_TRUE(r.page >= 0 && r.page < a.pages.length) << "rect " << i;
        const qovimage& tex = a.pages[r.page].image;
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= tex.Nx && r.y + r.h <= tex.Ny)
            << "rect " << i << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        ASSERT_GE(r.w, 2 * p);
        ASSERT_GE(r.h, 2 * p);
    }
    for (long i = 0; i < n; i++)
        for (long j = 0; j < n; j++) {
            const atlas::rect& q = boxes[i];
            const atlas::rect ink = {boxes[j].x + p, boxes[j].y + p, boxes[j].w - 2 * p,
                                     boxes[j].h - 2 * p};
            if (i == j || q.page != boxes[j].page || q.w == 0 || q.h == 0 || ink.w == 0 ||
                ink.h == 0)
                continue;
            const bool apart = q.x + q.w <= ink.x || ink.x + ink.w <= q.x ||
                               q.y + q.h <= ink.y || ink.y + ink.h <= q.y;
            ASSERT_TRUE(apart) << "rect " << i << " reaches into the bitmap of " << j;
        }
}

// FreeType's field and ours differ by at most 2 of 255 on DejaVu: two ways to one distance.
const int sdf_tolerance = 2;

int median(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// A multi-channel texel t (RGBA) where FreeType's single-channel field has `want`: the median
// of R, G and B is the signed distance, on the outline's side FreeType puts it on wherever
// that is two pixels or more from the outline (nearer, where the channels meet at corners, a
// generator may reasonably differ); mtsdf's alpha is the true distance, msdf's 255.
void expect_field_texel(const unsigned char* t, int want, const atlas::atlas& a,
                        const std::string& where)
{
    const int clear = 2 * 128 / a.spread;  // two pixels of distance
    if (std::abs(want - 128) >= clear) {
        EXPECT_EQ(median(t[0], t[1], t[2]) > 128, want > 128)
            << where << ": median of " << (int)t[0] << ", " << (int)t[1] << ", " << (int)t[2]
            << " for " << want;
    }
    if (a.mode == glyph_mode::mtsdf) {
        EXPECT_LE(std::abs(t[3] - want), sdf_tolerance) << where << ": alpha " << (int)t[3];
    } else {
        EXPECT_EQ(t[3], 255) << where;
    }
}

// The glyph of slot s equals FreeType's rendering g: metrics, pixels at the rectangle inside the
// padding (each within `tolerance` of FreeType's), the padding transparent, every pixel white.
// In msdf and mtsdf, g is FreeType's single-channel field, and each texel is held to it as
// expect_field_texel says.
void expect_slot_is(const atlas::atlas& a, long s, const ft_glyph& g, const char* what,
                    int tolerance = 0)
{
    SCOPED_TRACE(what);
    const atlas::rect& r = boxes_of(a)[s];
    const int p = a.padding;
    if (g.width == 0 || g.height == 0) {
        EXPECT_EQ(r.w, 2 * p);
        EXPECT_EQ(r.h, 2 * p);
        return;
    }
    EXPECT_EQ(r.w, g.width + 2 * p);
    EXPECT_EQ(r.h, g.height + 2 * p);
    if (r.w != g.width + 2 * p || r.h != g.height + 2 * p) return;
    const qovimage& tex = a.pages[r.page].image;
    for (int y = 0; y < r.h; y++)
        for (int x = 0; x < r.w; x++) {
            const int gx = x - p, gy = y - p;
            const bool inside = gx >= 0 && gy >= 0 && gx < g.width && gy < g.height;
            const int want = inside ? g.pixels[(size_t)gy * g.width + gx] : 0;
            if (a.pages[r.page].channels > 1) {
                expect_field_texel(&tex(0, r.x + x, r.y + y), want, a,
                                   "slot " + std::to_string(s) + " pixel " +
                                       std::to_string(x) + "," + std::to_string(y));
                continue;
            }
            const int got = tex(3, r.x + x, r.y + y);
            EXPECT_LE(std::abs(got - want), tolerance)
                << "slot " << s << " pixel " << x << "," << y << ": " << got << " for " << want;
            EXPECT_EQ(tex(0, r.x + x, r.y + y), 255);
        }
}

struct glyph_case
{
    const char* name;
    const std::string* face;
    glyph_mode mode;
    int size_pt, px, spread, padding;
    pack_mode pack;
    const char* charset;
    const char* ranges;
    int max_width = 4096, max_height = 4096;  // the page
    long least_pages = 1;
};

void check_against_freetype(const glyph_case& c)
{
    SCOPED_TRACE(c.name);
    atlas::build_options o;
    o.faces[0].path = c.face->c_str();
    o.mode = c.mode;
    o.size = c.px > 0 ? qov::atlas::size_from_pixels(c.px)
                      : qov::atlas::size_from_points(c.size_pt);
    o.spread = c.spread;
    o.padding = c.padding;
    o.pack = c.pack;
    o.max_width = c.max_width;
    o.max_height = c.max_height;
    if (c.charset) {
        ASSERT_TRUE(atlas::charset_add_named(c.charset, &o.codepoints));
    }
    if (c.ranges) {
        ASSERT_TRUE(atlas::charset_add_ranges(c.ranges, &o.codepoints, nullptr));
    }
    atlas::charset_normalize(&o.codepoints);
    atlas::atlas a;
    atlas::build_report report;
    ASSERT_EQ(atlas::build(o, &a, &report), atlas::status::ok);
    expect_rects_sound(a);
    EXPECT_GE(a.pages.length, c.least_pages);
    EXPECT_EQ(report.pages, a.pages.length);
    for (long p = 0; p < a.pages.length; p++) {
        EXPECT_LE(a.pages[p].image.Nx, c.max_width);
        EXPECT_LE(a.pages[p].image.Ny, c.max_height);
        EXPECT_EQ(a.pages[p].channels, atlas::mode_channels(c.mode));
    }
    const atlas::resolved* facts = a.facts.get();
    ASSERT_NE(facts, nullptr);

    ft_direct ft(c.face->c_str(), 0, c.size_pt, c.px, c.spread);
    ASSERT_NE(ft.ft(), nullptr);
    const ft_glyph notdef = ft.render(0, true, c.mode);
    // Distance fields are our own generator's; FreeType's sdf renderer, made another way, is an
    // outside reference they must stay close to (the generator's exactness is tested against
    // an independent truth in tests/sdf). Bitmaps are FreeType's, to the byte.
    const int tolerance = atlas::is_distance_field(c.mode) ? sdf_tolerance : 0;
    expect_slot_is(a, 0, notdef, "notdef", tolerance);
    EXPECT_EQ(facts->nochar.width, notdef.width);
    EXPECT_EQ(facts->nochar.ybearing, notdef.top);
    EXPECT_EQ(facts->nochar.advance64, notdef.advance64);

    long checked = 0, missing = 0;
    for (long i = 0; i < o.codepoints.length; i++) {
        const uint32_t cp = o.codepoints[i];
        const atlas::resolved_glyph* r = facts->find(0, cp);
        if (!ft.maps(cp)) {
            EXPECT_EQ(r, nullptr) << cp;
            if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) continue;  // no glyph, none missing
            ASSERT_LT(missing, report.missing.length);
            EXPECT_EQ(report.missing[missing++], cp);
            continue;
        }
        const ft_glyph g = ft.render(cp, false, c.mode);
        ASSERT_NE(r, nullptr) << cp;
        ASSERT_GT(r->slot, 0) << cp;
        EXPECT_TRUE(r->rendered) << cp;
        EXPECT_EQ(r->width, g.width) << cp;
        EXPECT_EQ(r->height, g.height) << cp;
        EXPECT_EQ(r->xbearing, g.left) << cp;
        EXPECT_EQ(r->ybearing, g.top) << cp;
        // The exact advance as FreeType gives it for the glyph as rendered.
        EXPECT_EQ(r->advance64, g.advance64) << cp;
        EXPECT_EQ(r->box, boxes_of(a)[r->slot]) << cp;
        expect_slot_is(a, r->slot, g, ("U+" + std::to_string(cp)).c_str(), tolerance);
        checked++;
    }
    EXPECT_EQ(missing, report.missing.length);
    EXPECT_EQ(checked + 1, report.glyphs);
}

const glyph_case glyph_cases[] = {
    {"aa sans 15 tight", &sans(), glyph_mode::aa, 15, 0, 8, -1, pack_mode::tight, "latin1",
     "U+0000-U+001F,U+0391-U+03A9,U+E000,U+2026"},
    {"aa bold 9 grid pad 3", &sans_bold(), glyph_mode::aa, 9, 0, 8, 3, pack_mode::grid,
     "greek", nullptr},
    {"mono serif 24px grid", &serif(), glyph_mode::mono, 15, 24, 8, -1, pack_mode::grid,
     "latin1", nullptr},
    {"mono oblique 40 tight pad 2", &sans_oblique(), glyph_mode::mono, 40, 0, 8, 2,
     pack_mode::tight, "hebrew", nullptr},
    {"sdf sans 15 spread 8", &sans(), glyph_mode::sdf, 15, 0, 8, -1, pack_mode::tight, nullptr,
     "U+0020-U+007E"},
    {"sdf serif 32px spread 4 grid pad 1", &serif(), glyph_mode::sdf, 15, 32, 4, 1,
     pack_mode::grid, nullptr, "U+0041-U+005A,U+00E9,U+0416"},
    {"msdf sans 15 spread 8", &sans(), glyph_mode::msdf, 15, 0, 8, -1, pack_mode::tight,
     nullptr, "U+0020-U+007E"},
    {"mtsdf serif 32px spread 4 grid pad 1 over 128x128 pages", &serif(), glyph_mode::mtsdf, 15,
     32, 4, 1, pack_mode::grid, nullptr, "U+0041-U+005A,U+00E9,U+0416", 128, 128, 3},
    {"aa sans 40px over 256x200 pages", &sans(), glyph_mode::aa, 15, 40, 8, -1, pack_mode::tight,
     "latin1", nullptr, 256, 200, 3},
    {"mono serif 30px grid over 128x128 pages", &serif(), glyph_mode::mono, 15, 30, 8, -1,
     pack_mode::grid, "ascii", nullptr, 128, 128, 3},
};

TEST(BuilderGlyphs, EqualFreeTypesRenderingInEveryMode)
{
    for (const glyph_case& c : glyph_cases) check_against_freetype(c);
}

// FreeType told directly of instance i of Inter: a named instance by the number HarfBuzz finds
// for its name, or the weight as a design coordinate with every other axis at its default.
bool set_instance(ft_direct* ft, const inter_instance& i)
{
    if (i.named != nullptr) {
        const int n = hb_instance_named(inter().c_str(), i.named);
        return n >= 0 && ft->set_named_instance((FT_UInt)n + 1);
    }
    FT_MM_Var* mm = nullptr;
    if (FT_Get_MM_Var(ft->ft(), &mm) != 0) return false;
    std::vector<FT_Fixed> coords;
    for (FT_UInt a = 0; a < mm->num_axis; a++)
        coords.push_back(mm->axis[a].tag == FT_MAKE_TAG('w', 'g', 'h', 't')
                             ? (FT_Fixed)(i.wght * 65536)
                             : mm->axis[a].def);
    FT_Done_MM_Var(ft->ft()->glyph->library, mm);
    return ft->set_design(coords);
}

// The alpha of every glyph of face t, summed: how much ink the face puts down.
long ink_of(const atlas::atlas& a, int32_t t)
{
    long ink = 0;
    const qovarray<atlas::resolved_glyph>& glyphs = a.facts.get()->faces[t].glyphs;
    for (long k = 0; k < glyphs.length; k++) {
        const atlas::rect& r = boxes_of(a)[glyphs[k].slot];
        for (int y = 0; y < r.h; y++)
            for (int x = 0; x < r.w; x++) ink += a.pages[r.page].image(3, r.x + x, r.y + y);
    }
    return ink;
}

TEST(BuilderGlyphs, VariableInstancesEqualFreeTypesRenderingOfThem)
{
    // A distance field of an instance is made from that instance's outline: its box and
    // advance are FreeType's for the instance. (Its values are not compared with FreeType's sdf,
    // which Inter's overlapping contours mislead; test_field_quality draws them instead.)
    for (const glyph_mode mode : {glyph_mode::aa, glyph_mode::mono, glyph_mode::sdf}) {
        SCOPED_TRACE(mode == glyph_mode::aa ? "aa" : mode == glyph_mode::mono ? "mono" : "sdf");
        atlas::build_options o = inter_options("latin1");
        o.mode = mode;
        atlas::atlas a;
        atlas::build_report report;
        ASSERT_EQ(atlas::build(o, &a, &report), atlas::status::ok);
        expect_rects_sound(a);
        const atlas::resolved* facts = a.facts.get();
        ASSERT_NE(facts, nullptr);
        for (const inter_instance& i : inter_instances) {
            SCOPED_TRACE(i.variation);
            ft_direct ft(inter().c_str(), 0, 15, 0, 8);
            ASSERT_TRUE(set_instance(&ft, i));
            const atlas::resolved_face& f = facts->faces[i.typeface];
            EXPECT_STREQ(f.style, i.named != nullptr ? i.named : i.variation);
            // Line metrics as FreeType sizes the instance.
            const FT_Size_Metrics& m = ft.ft()->size->metrics;
            EXPECT_EQ(f.ascender64, m.ascender);
            EXPECT_EQ(f.descender64, m.descender);
            EXPECT_EQ(f.lineheight64, m.height);
            long checked = 0;
            for (long k = 0; k < o.codepoints.length; k++) {
                const uint32_t cp = o.codepoints[k];
                const atlas::resolved_glyph* r = facts->find(i.typeface, cp);
                if (!ft.maps(cp)) continue;
                const ft_glyph g = ft.render(cp, false, mode);
                ASSERT_NE(r, nullptr) << cp;
                EXPECT_EQ(r->xbearing, g.left) << cp;
                EXPECT_EQ(r->ybearing, g.top) << cp;
                EXPECT_EQ(r->advance64, g.advance64) << cp;
                if (mode == glyph_mode::sdf) {
                    EXPECT_EQ(r->width, g.width) << cp;
                    EXPECT_EQ(r->height, g.height) << cp;
                } else {
                    expect_slot_is(a, r->slot, g, ("U+" + std::to_string(cp)).c_str());
                }
                checked++;
            }
            EXPECT_GT(checked, 180);
        }
        // Each weight darker than the last, bold plainly so: the instances were not the
        // default one thrice.
        if (mode == glyph_mode::sdf) continue;
        EXPECT_GT(ink_of(a, 2), ink_of(a, 0));
        EXPECT_GT(ink_of(a, 1), ink_of(a, 2));
        EXPECT_GT(ink_of(a, 1) * 100, ink_of(a, 0) * 115);
    }
}

TEST(BuilderGlyphs, ClassicFourFacesPackedDensely)
{
    atlas::build_options o = four_faces("classic");
    atlas::atlas a;
    atlas::build_report report;
    ASSERT_EQ(atlas::build(o, &a, &report), atlas::status::ok);
    expect_rects_sound(a);
    // Neighbours share their padding, so the default padded atlas fits in the area the
    // peer's one-pixel-apart packing takes (1024 x 799), and the rectangles cover most of it.
    EXPECT_LE((long)report.texture_width * report.texture_height, 1024L * 799);
    EXPECT_GE(report.occupancy, 0.9);
    // The union of the rectangles, counted pixel by pixel here.
    const qovarray<atlas::rect>& boxes = boxes_of(a);
    ASSERT_EQ(a.pages.length, 1);
    std::vector<unsigned char> mask((size_t)a.pages[0].image.Nx * a.pages[0].image.Ny, 0);
    for (long i = 0; i < boxes.length; i++)
        for (int y = boxes[i].y; y < boxes[i].y + boxes[i].h; y++)
            for (int x = boxes[i].x; x < boxes[i].x + boxes[i].w; x++)
                mask[(size_t)y * a.pages[0].image.Nx + x] = 1;
    double covered = 0;
    for (unsigned char m : mask) covered += m;
    EXPECT_NEAR(report.occupancy, covered / (double)mask.size(), 1e-9);
    EXPECT_EQ(report.texture_width, a.pages[0].image.Nx);
    EXPECT_EQ(report.texture_height, a.pages[0].image.Ny);
    const atlas::resolved& facts = *a.facts.get();
    for (const atlas::resolved_face& f : facts.faces) {
        EXPECT_TRUE(f.present);
        EXPECT_STREQ(f.family, "DejaVu Sans");
    }
    EXPECT_STREQ(facts.faces[1].style, "Bold");
    EXPECT_EQ(facts.em64, 1333);
    // Slots run face by face: every glyph's slot its own, one glyph per slot but the box's.
    std::vector<int> owners(boxes.length, 0);
    for (const atlas::resolved_face& f : facts.faces)
        for (long i = 0; i < f.glyphs.length; i++) owners[f.glyphs[i].slot]++;
    owners[0]++;  // the missing-glyph box
    EXPECT_EQ(std::count(owners.begin(), owners.end(), 1), boxes.length);
}

TEST(BuilderGlyphs, SameAtlasWhateverTheWorkerCount)
{
    for (glyph_mode mode : {glyph_mode::aa, glyph_mode::mtsdf}) {
        atlas::build_options o = four_faces("latin");
        o.kerning = false;
        o.mode = mode;
        atlas::atlas first;
        atlas::build_report report;
        o.threads = 1;
        ASSERT_EQ(atlas::build(o, &first, &report), atlas::status::ok);
        for (int threads : {2, 3, 7}) {
            SCOPED_TRACE(std::to_string((int)mode) + " on " + std::to_string(threads));
            o.threads = threads;
            atlas::atlas other;
            ASSERT_EQ(atlas::build(o, &other, &report), atlas::status::ok);
            atlastest::expect_same_facts(*other.facts.get(), *first.facts.get());
            ASSERT_EQ(other.pages[0].image.Nx, first.pages[0].image.Nx);
            ASSERT_EQ(other.pages[0].image.Ny, first.pages[0].image.Ny);
            EXPECT_EQ(std::memcmp(other.pages[0].image.data, first.pages[0].image.data,
                                  4 * (size_t)first.pages[0].image.Nx * first.pages[0].image.Ny),
                      0);
        }
    }
}

// msdf and mtsdf glyphs are sdf's in all but their channels: the same boxes, bearings,
// advances and packing, the same pages; mtsdf's alpha is sdf's field to the byte, msdf's
// pages are opaque, and outside the glyphs' rectangles every channel says far outside.
TEST(BuilderGlyphs, MultiChannelFieldsKeepTheSdfLayout)
{
    atlas::build_options o = four_faces("latin1");
    o.faces[2].path = o.faces[3].path = nullptr;
    o.size = atlas::size_from_pixels(27);
    o.spread = 5;
    o.max_width = o.max_height = 512;  // several pages
    o.mode = glyph_mode::sdf;
    atlas::atlas sdf;
    atlas::build_report report;
    ASSERT_EQ(atlas::build(o, &sdf, &report), atlas::status::ok);
    ASSERT_GT(sdf.pages.length, 1);
    for (glyph_mode mode : {glyph_mode::msdf, glyph_mode::mtsdf}) {
        SCOPED_TRACE((int)mode);
        o.mode = mode;
        atlas::atlas multi;
        ASSERT_EQ(atlas::build(o, &multi, &report), atlas::status::ok);
        EXPECT_EQ(multi.mode, mode);
        EXPECT_EQ(multi.spread, 5);
        EXPECT_EQ(multi.padding, 0);
        atlas::resolved want = *sdf.facts.get();
        want.mode = mode;
        for (long p = 0; p < want.pages.length; p++)
            want.pages[p].channels = mode == glyph_mode::msdf ? 3 : 4;
        atlastest::expect_same_facts(*multi.facts.get(), want);
        ASSERT_EQ(multi.pages.length, sdf.pages.length);
        for (long p = 0; p < multi.pages.length; p++) {
            const qovimage& m = multi.pages[p].image;
            const qovimage& f = sdf.pages[p].image;
            ASSERT_EQ(m.Nx, f.Nx);
            ASSERT_EQ(m.Ny, f.Ny);
            std::vector<bool> glyph((size_t)m.Nx * m.Ny, false);
            for (long i = 0; i < boxes_of(sdf).length; i++) {
                const atlas::rect& r = boxes_of(sdf)[i];
                if (r.page != p) continue;
                for (int y = r.y; y < r.y + r.h; y++)
                    for (int x = r.x; x < r.x + r.w; x++) glyph[(size_t)y * m.Nx + x] = true;
            }
            long mismatches = 0, field_texels = 0;
            for (int y = 0; y < m.Ny; y++)
                for (int x = 0; x < m.Nx; x++) {
                    const unsigned char* t = &m(0, x, y);
                    const int alpha = mode == glyph_mode::mtsdf ? f(3, x, y) : 255;
                    mismatches += t[3] != alpha;
                    if (glyph[(size_t)y * m.Nx + x])
                        field_texels += f(3, x, y) > 0;
                    else
                        mismatches += t[0] != 0 || t[1] != 0 || t[2] != 0;
                }
            EXPECT_EQ(mismatches, 0) << "page " << p;
            EXPECT_GT(field_texels, m.Nx * m.Ny / 4) << "page " << p;
        }
    }
}

TEST(BuilderGlyphs, RefusesWhatCannotBeBuilt)
{
    atlas::atlas a;
    atlas::build_report report;
    atlas::build_options o;
    atlas::charset_add_named("ascii", &o.codepoints);
    EXPECT_EQ(atlas::build(o, &a, &report), atlas::status::bad_argument);  // no regular face
    o.faces[0].path = "/nonexistent/font.ttf";
    EXPECT_EQ(atlas::build(o, &a, &report), atlas::status::face_unreadable);
    o.faces[0].path = sans().c_str();
    o.faces[0].index = 1;  // a plain .ttf has face 0 only
    EXPECT_EQ(atlas::build(o, &a, &report), atlas::status::face_unreadable);
    o.faces[0].index = 0;
    o.faces[2].path = "/etc/hostname";  // not a font
    EXPECT_EQ(atlas::build(o, &a, &report), atlas::status::face_unreadable);
    o.faces[2].path = nullptr;
    // A variation the font lacks, or on a font without axes: refused, the face named.
    for (const char* variation : {"wght=1000", "wdth=80", "Heavy", "wght=600,wght=700"}) {
        atlas::build_options v = inter_options("ascii");
        v.faces[2].variation = variation;
        EXPECT_EQ(atlas::build(v, &a, &report), atlas::status::bad_argument) << variation;
        EXPECT_EQ(report.failed_face, 2) << variation;
    }
    o.faces[0].variation = "Bold";
    EXPECT_EQ(atlas::build(o, &a, &report), atlas::status::bad_argument);
    o.faces[0].variation = nullptr;

    atlas::build_options unmapped;
    unmapped.faces[0].path = sans().c_str();
    atlas::charset_add_ranges("U+E000-U+E0FF", &unmapped.codepoints, nullptr);
    EXPECT_EQ(atlas::build(unmapped, &a, &report), atlas::status::empty_charset);

    o.max_width = 64;
    o.size = qov::atlas::size_from_points(200);  // glyphs wider than the widest texture allowed
    EXPECT_EQ(atlas::build(o, &a, &report), atlas::status::glyph_too_wide);
    EXPECT_EQ(a.facts.get(), nullptr);  // left as it was
}

// Sizes are refused from the glyphs' measured boxes before a single glyph is rendered: the
// builder reports no rendering progress at all.
TEST(BuilderGlyphs, RefusesTooLargeBeforeRendering)
{
    struct counter
    {
        long calls = 0, most_done = 0;
        static void count(void* context, long done, long)
        {
            counter* c = static_cast<counter*>(context);
            c->calls++;
            c->most_done = std::max(c->most_done, done);
        }
    };
    atlas::build_options o;
    o.faces[0].path = sans().c_str();
    atlas::charset_add_named("latin", &o.codepoints);
    atlas::charset_normalize(&o.codepoints);
    // Some 500 glyphs of up to 2000 x 2000 pixels: past 2^31 bytes of RGBA.
    o.size = qov::atlas::size_from_pixels(2000);
    counter c;
    o.progress = counter::count;
    o.progress_context = &c;
    atlas::atlas a;
    atlas::build_report report;
    EXPECT_EQ(atlas::build(o, &a, &report), atlas::status::too_large);
    EXPECT_GE(report.least_pixels * 4, (int64_t)1 << 31);
    EXPECT_EQ(c.calls, 0);
    EXPECT_EQ(c.most_done, 0);
}

// The measured boxes are what rendering gives: at the narrowest texture that holds the widest
// rendered glyph the atlas still builds, and one power of two narrower it is refused as a
// glyph too wide, naming the widest glyph.
TEST(BuilderGlyphs, MeasuredWidthsAgreeWithRenderedOnes)
{
    using atlas::glyph_mode;
    const struct
    {
        glyph_mode mode;
        int32_t px;
    } cases[] = {
        {glyph_mode::mono, 9}, {glyph_mode::mono, 61}, {glyph_mode::mono, 130},
        {glyph_mode::aa, 9},   {glyph_mode::aa, 61},   {glyph_mode::aa, 130},
        {glyph_mode::sdf, 9},  {glyph_mode::sdf, 61},  {glyph_mode::msdf, 9},
        {glyph_mode::mtsdf, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string((int)c.mode) + " at " + std::to_string(c.px));
        atlas::build_options o;
        o.faces[0].path = sans().c_str();
        atlas::charset_add_named("latin", &o.codepoints);
        atlas::charset_normalize(&o.codepoints);
        o.mode = c.mode;
        o.size = qov::atlas::size_from_pixels(c.px);
        atlas::atlas a;
        atlas::build_report report;
        ASSERT_EQ(atlas::build(o, &a, &report), atlas::status::ok);
        int32_t widest = 0;  // stored rectangles hold the padding on both sides
        for (long s = 0; s < boxes_of(a).length; s++) widest = std::max(widest, boxes_of(a)[s].w);
        int32_t fits = 64;
        while (fits < widest) fits *= 2;
        o.max_width = fits;
        EXPECT_EQ(atlas::build(o, &a, &report), atlas::status::ok);
        if (fits == 64) continue;
        o.max_width = fits / 2;
        EXPECT_EQ(atlas::build(o, &a, &report), atlas::status::glyph_too_wide);
        EXPECT_EQ(report.wide_glyph_width, widest);
    }
}

}  // namespace
}  // namespace testing_builder
}  // namespace qov
