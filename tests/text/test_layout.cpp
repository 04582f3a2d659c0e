// Layout for applications: placement, kerning, line ends, wrapping, alignment, missing
// characters, faces and scaling, against positions worked out by hand from the fixture's numbers.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "font/text/layout.hpp"
#include "font/text/mesh.hpp"
#include "tests/text/texttest_atlas.hpp"

namespace
{

using qov::text::align;
using qov::text::layout_options;
using qov::text::layout_result;

layout_result lay(const std::string& text, const layout_options& o = layout_options(),
                  bool nochar = true)
{
    const qov::atlas::atlas a = texttest::make(nochar);
    layout_result r;
    EXPECT_EQ(qov::text::layout(text.data(), text.size(), a, o, &r), qov::atlas::status::ok);
    return r;
}

// x of the glyph drawn for the n-th drawn character.
float x_of(const layout_result& r, long n) { return r.glyphs[n].x; }

TEST(TextLayout, GlyphRectangleGoesAtPenPlusOffsets)
{
    // 'A': xbearing 1, ybearing 12; after "ab" the pen is at 20.
    const layout_result r = lay("abA");
    ASSERT_EQ(r.glyphs.length, 3);
    EXPECT_EQ(r.glyphs[2].x, 20 + 1 - texttest::padding);
    EXPECT_EQ(r.glyphs[2].y, texttest::base - 12 - texttest::padding);
    EXPECT_EQ(r.glyphs[2].w, 9 + 2);
    EXPECT_EQ(r.glyphs[2].h, 12 + 2);
    EXPECT_EQ(r.lines, 1);
    EXPECT_EQ(r.width, 31);  // 10 + 10 + 11
    EXPECT_EQ(r.line_height, texttest::line_height);
}

TEST(TextLayout, KerningMovesAVCloserThanAX)
{
    const layout_result av = lay("AV"), ax = lay("AX");
    EXPECT_EQ(x_of(av, 1), x_of(ax, 1) - 3);  // -2.5 px rounds away from zero
    EXPECT_EQ(av.width, ax.width - 3);
    layout_options o;
    o.kerning = false;
    EXPECT_EQ(x_of(lay("AV", o), 1), x_of(ax, 1));
}

TEST(TextLayout, KerningRoundsHalfAwayFromZero)
{
    // Pairs of the fixture: BC +1.5 -> 2, CD -0.5 -> -1, DE +0.48 -> 0, EF -1.5 -> -2.
    const struct
    {
        const char* text;
        float shift;
    } cases[] = {{"BC", 2}, {"CD", -1}, {"DE", 0}, {"EF", -2}, {"FB", 0}};
    for (const auto& c : cases) {
        const layout_result r = lay(c.text);
        ASSERT_EQ(r.glyphs.length, 2) << c.text;
        EXPECT_EQ(r.glyphs[1].x - r.glyphs[0].x, 11 + c.shift) << c.text;
    }
}

TEST(TextLayout, NoKerningAcrossALineBreak)
{
    const layout_result r = lay("A\nV");
    ASSERT_EQ(r.glyphs.length, 2);
    EXPECT_EQ(r.glyphs[1].x, r.glyphs[0].x);
}

struct lines_case
{
    const char* text;
    float width;
    std::vector<std::string> lines;
};

TEST(TextLayout, LineEndsAndWrapping)
{
    const lines_case cases[] = {
        {"a\nb", 0, {"a", "b"}},
        {"a\r\nb", 0, {"a", "b"}},
        {"a\rb", 0, {"a", "b"}},
        {"a\r\n\r\nb", 0, {"a", "", "b"}},
        {"a\n", 0, {"a"}},
        {"a\n\n", 0, {"a", ""}},
        {"", 0, {}},
        {"  ab", 0, {"  ab"}},
        {"a\tb", 0, {"a   b"}},        // tab stop at 4 space advances
        {"abcde\tf", 0, {"abcde   f"}},  // the next stop, 80
        {"ab cd ef", 50, {"ab cd", "ef"}},  // "cd" ends exactly at the width and fits
        {"ab cd ef", 49, {"ab", "cd", "ef"}},
        {"ab    cd", 40, {"ab", "cd"}},  // several spaces at the break start no line
        {"ab  cd", 60, {"ab  cd"}},
        {"abcdefgh", 35, {"abc", "def", "gh"}},  // a word wider than the line
        {"abc defgh", 40, {"abc", "defg", "h"}},
        {"ab\ncd ef", 40, {"ab", "cd", "ef"}},
        {"a", 5, {"a"}},  // a character wider than the line still goes somewhere
    };
    for (const lines_case& c : cases) {
        layout_options o;
        o.width = c.width;
        const layout_result r = lay(c.text, o);
        EXPECT_EQ(texttest::lines_of(r), c.lines) << "text '" << c.text << "' width " << c.width;
    }
}

TEST(TextLayout, CrLfLaysOutAsLf)
{
    layout_options o;
    o.width = 45;
    const layout_result lf = lay("ab cd\nef gh\nA", o), crlf = lay("ab cd\r\nef gh\r\nA", o);
    ASSERT_EQ(lf.glyphs.length, crlf.glyphs.length);
    EXPECT_EQ(lf.lines, crlf.lines);
    for (long i = 0; i < lf.glyphs.length; i++) {
        EXPECT_EQ(lf.glyphs[i].x, crlf.glyphs[i].x);
        EXPECT_EQ(lf.glyphs[i].y, crlf.glyphs[i].y);
    }
}

TEST(TextLayout, AlignmentWithinTheWidthOrTheWidestLine)
{
    const struct
    {
        const char* text;
        float width;
        align how;
        std::vector<float> first_x;  // x of each line's first glyph, padding included
    } cases[] = {
        {"ab", 100, align::left, {-1}},
        {"ab", 100, align::center, {40 - 1}},
        {"ab", 100, align::right, {80 - 1}},
        {"abc", 35, align::center, {2 - 1}},  // room 5: half rounded down
        {"abcd\nab", 0, align::center, {-1, 10 - 1}},
        {"abcd\nab", 0, align::right, {-1, 20 - 1}},
        {"ab cd", 40, align::right, {20 - 1, 20 - 1}},  // the break's space is not measured
    };
    for (const auto& c : cases) {
        layout_options o;
        o.width = c.width;
        o.alignment = c.how;
        const layout_result r = lay(c.text, o);
        std::vector<float> firsts;
        float last_y = -1e9f;
        for (long i = 0; i < r.glyphs.length; i++) {
            if (r.glyphs[i].y != last_y) firsts.push_back(r.glyphs[i].x);
            last_y = r.glyphs[i].y;
        }
        EXPECT_EQ(firsts, c.first_x) << c.text << " width " << c.width;
    }
}

TEST(TextLayout, MissingCharacterDrawsTheNoCharBoxAndAdvancesByIt)
{
    // 'z' is not in the atlas: the box (xbearing 1, ybearing 8, advance 7) at pen 10.
    layout_result r = lay("azb");
    ASSERT_EQ(r.glyphs.length, 3);
    EXPECT_EQ(texttest::char_of(r.glyphs[1].source), "?");
    EXPECT_EQ(r.glyphs[1].x, 10 + 1 - texttest::padding);
    EXPECT_EQ(r.glyphs[1].y, texttest::base - 8 - texttest::padding);
    // The pen after the box, by the box's advance: narrower than a space (7), wider (26, as a
    // CJK face's box against a 10 px space), none stored (0, as 4.1 grid atlases store the
    // box: a space), and no box at all (a space, nothing drawn).
    const struct
    {
        int32_t advance;
        bool box;
        float b_pen;
    } cases[] = {{7, true, 17}, {26, true, 36}, {0, true, 20}, {7, false, 20}};
    for (const auto& c : cases) {
        qov::atlas::atlas a = texttest::make(c.box);
        a.base.nocharmetrics.hadvance = c.advance;
        const std::string text = "a\xE2\x82\xAC" "b";
        ASSERT_EQ(qov::text::layout(text.data(), text.size(), a, layout_options(), &r),
                  qov::atlas::status::ok);
        ASSERT_EQ(r.glyphs.length, c.box ? 3 : 2) << c.advance;
        EXPECT_EQ(r.glyphs[r.glyphs.length - 1].x, c.b_pen - texttest::padding) << c.advance;
        EXPECT_EQ(r.width, c.b_pen + 10) << c.advance;
    }
}

TEST(TextLayout, MalformedUtf8CountsAsOneMissingCharacterPerByte)
{
    // A lone lead byte, then '(' (which the fixture lacks too): two boxes of advance 7.
    const layout_result r = lay("a\xC3(b");
    ASSERT_EQ(r.glyphs.length, 4);
    EXPECT_EQ(texttest::char_of(r.glyphs[1].source), "?");
    EXPECT_EQ(texttest::char_of(r.glyphs[2].source), "?");
    EXPECT_EQ(r.glyphs[2].x, 17 + 1 - texttest::padding);
    EXPECT_EQ(r.glyphs[3].x, 24 - texttest::padding);
}

// Metrics at the int32 limits (or at the loader's bounds, over a long line): every position is
// the exact sum, worked out here in doubles, never a wrapped one.
TEST(TextLayout, ExtremeMetricsGiveExactPositions)
{
    const double lo = INT32_MIN, hi = INT32_MAX;
    using qov::font4::qovglyphmetrics;
    auto glyph = [](qov::atlas::atlas* a, char c) -> qovglyphmetrics& {
        return a->base.ranges[0].gmetrics[c - 32];
    };
    const struct
    {
        const char* what;
        std::function<void(qov::atlas::atlas*, layout_options*)> change;
        std::string text;
        long n;       // the glyph checked
        double x, y;  // where it goes; padding 1, base 16
    } cases[] = {
        {"advances at the loader's bound sum past int32",
         [&](qov::atlas::atlas* a, layout_options*) { glyph(a, 'a').hadvance = 1 << 24; },
         std::string(200, 'a'), 199, 199.0 * (1 << 24) - 1, 16 - 10 - 1},
        {"largest advance",
         [&](qov::atlas::atlas* a, layout_options*) { glyph(a, 'a').hadvance = INT32_MAX; },
         "aaa", 2, 2 * hi - 1, 5},
        {"smallest xbearing",
         [&](qov::atlas::atlas* a, layout_options*) { glyph(a, 'a').xbearing = INT32_MIN; },
         "ba", 1, 10 + lo - 1, 5},
        {"largest xbearing after a kerned pair",
         [&](qov::atlas::atlas* a, layout_options*) { glyph(a, 'V').xbearing = INT32_MAX; },
         "AV", 1, 11 - 3 + hi - 1, 16 - 12 - 1},
        {"smallest ybearing",
         [&](qov::atlas::atlas* a, layout_options*) { glyph(a, 'a').ybearing = INT32_MIN; },
         "a", 0, -1, 16 - lo - 1},
        {"smallest ascender",
         [](qov::atlas::atlas* a, layout_options*) { a->faces[0].ascender64 = INT32_MIN; },
         "a", 0, -1, -33554432.0 - 10 - 1},  // -2^31 / 64 = -2^25 exactly
        {"smallest kerning",
         [](qov::atlas::atlas* a, layout_options*) { a->kerning[0].amount64 = INT32_MIN; },
         "AV", 1, 11 - 33554432.0 + 1 - 1, 3},
        {"tab stops past int32",
         [](qov::atlas::atlas*, layout_options* o) { o->tab_spaces = INT32_MAX; },
         "a\tb", 1, 10 * hi - 1, 5},
        {"largest space advance",
         [&](qov::atlas::atlas* a, layout_options*) { glyph(a, ' ').hadvance = INT32_MAX; },
         "a\tb", 1, 4 * hi - 1, 5},
        {"the pen stops at 2^54 pixels",
         [&](qov::atlas::atlas* a, layout_options* o) {
             glyph(a, ' ').hadvance = INT32_MAX;
             o->tab_spaces = INT32_MAX;
         },
         "a\tb", 1, 18014398509481984.0 - 1, 5},
    };
    for (const auto& c : cases) {
        qov::atlas::atlas a = texttest::make();
        layout_options o;
        c.change(&a, &o);
        layout_result r;
        ASSERT_EQ(qov::text::layout(c.text.data(), c.text.size(), a, o, &r),
                  qov::atlas::status::ok)
            << c.what;
        ASSERT_GT(r.glyphs.length, c.n) << c.what;
        EXPECT_EQ(r.glyphs[c.n].x, (float)c.x) << c.what;
        EXPECT_EQ(r.glyphs[c.n].y, (float)c.y) << c.what;
    }
}

TEST(TextLayout, FaceByNameFallsBackToRegularPerCharacter)
{
    layout_options o;
    ASSERT_TRUE(qov::text::typeface_from_name("bold", &o.typeface));
    const layout_result r = lay("ab", o);
    ASSERT_EQ(r.glyphs.length, 2);
    int32_t face = -1;
    EXPECT_EQ(texttest::char_of(r.glyphs[0].source, &face), "a");
    EXPECT_EQ(face, 1);
    EXPECT_EQ(texttest::char_of(r.glyphs[1].source, &face), "b");
    EXPECT_EQ(face, 0);
    EXPECT_EQ(r.glyphs[1].x, 12 - texttest::padding);  // after the bold 'a''s advance
    // Italic is not in the atlas at all: regular throughout.
    ASSERT_TRUE(qov::text::typeface_from_name("italic", &o.typeface));
    EXPECT_EQ(texttest::char_of(lay("a", o).glyphs[0].source, &face), "a");
    EXPECT_EQ(face, 0);
    EXPECT_FALSE(qov::text::typeface_from_name("heavy", &o.typeface));
}

TEST(TextLayout, SizeScalesEveryDistanceWithoutRounding)
{
    layout_options o;
    o.size_px = 25;  // the em is 20: scale 1.25
    const layout_result one = lay("ab\nAV"), big = lay("ab\nAV", o);
    ASSERT_EQ(one.glyphs.length, big.glyphs.length);
    EXPECT_FLOAT_EQ(big.scale, 1.25f);
    EXPECT_FLOAT_EQ(big.line_height, 30.0f);
    EXPECT_FLOAT_EQ(big.width, one.width * 1.25f);
    for (long i = 0; i < one.glyphs.length; i++) {
        // At 1x the pen took AV's kerning of -2.5 px as -3 (halves away from zero); scaled, it
        // takes the exact amount, so V stands half a pixel further right, times the scale.
        const float exact = i == 3 ? 0.5f : 0.0f;
        EXPECT_FLOAT_EQ(big.glyphs[i].x, (one.glyphs[i].x + exact) * 1.25f) << i;
        EXPECT_FLOAT_EQ(big.glyphs[i].y, one.glyphs[i].y * 1.25f) << i;
        EXPECT_FLOAT_EQ(big.glyphs[i].w, one.glyphs[i].w * 1.25f) << i;
    }
    // The wrap width is in output pixels: 50 px holds 40 atlas pixels at 1.25.
    o.width = 50;
    const layout_result wrapped = lay("abcdef", o);
    EXPECT_EQ(wrapped.lines, 2);
    EXPECT_FLOAT_EQ(wrapped.glyphs[4].x, -1.25f);
}

TEST(TextLayout, RefusesBadOptions)
{
    const qov::atlas::atlas a = texttest::make();
    layout_result r;
    layout_options o;
    o.width = -1;
    EXPECT_EQ(qov::text::layout("a", 1, a, o, &r), qov::atlas::status::bad_argument);
    o = layout_options();
    o.tab_spaces = 0;
    EXPECT_EQ(qov::text::layout("a", 1, a, o, &r), qov::atlas::status::bad_argument);
    EXPECT_EQ(qov::text::layout("a", 1, a, layout_options(), nullptr),
              qov::atlas::status::bad_argument);
    qov::atlas::atlas no_lines = texttest::make();
    no_lines.faces.resize(0);
    no_lines.base.rendercontrol.lineheight = 0;
    EXPECT_EQ(qov::text::layout("a", 1, no_lines, layout_options(), &r),
              qov::atlas::status::bad_argument);
}

TEST(TextMesh, SixVerticesAQuadInTheRendererOrder)
{
    const layout_result r = lay("aA");
    const unsigned char rgba[4] = {10, 20, 30, 40};
    qov::font4::rendertext_simple_mesh mesh;
    ASSERT_EQ(qov::text::to_mesh(r, rgba, &mesh), qov::atlas::status::ok);
    ASSERT_EQ(mesh.vertices.length, 2 * 18);
    ASSERT_EQ(mesh.texcoords.length, 2 * 12);
    ASSERT_EQ(mesh.colors.length, 2 * 24);
    // Second quad: 'A' (slot 9 of the fixture: rectangle x 108, 11 x 14) at (10, 3).
    const float* v = mesh.vertices.data + 18;
    const float* t = mesh.texcoords.data + 12;
    const float want_v[18] = {10, 3, 0, 21, 3, 0, 10, 17, 0, 21, 3, 0, 21, 17, 0, 10, 17, 0};
    const float want_t[12] = {108, 0, 119, 0, 108, 14, 119, 0, 119, 14, 108, 14};
    for (int i = 0; i < 18; i++) EXPECT_EQ(v[i], want_v[i]) << i;
    for (int i = 0; i < 12; i++) EXPECT_EQ(t[i], want_t[i]) << i;
    for (int i = 0; i < 48; i++) EXPECT_EQ(mesh.colors[i], rgba[i % 4]) << i;
}

}  // namespace
