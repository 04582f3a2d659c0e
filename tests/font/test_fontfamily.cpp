// The font family: searches with and without fall back, the no-char box, spacing defaults.

#include <gtest/gtest.h>

#include "font/qovcppfont4_fontfamily.hpp"

using namespace qov;
using namespace qov::font4;

namespace
{

// A range of code points [min, min + marks.size()) whose entries carry the given haschar; each
// rendered entry gets a 1 x 1 plane holding its code point's low byte, so hand-outs can be told
// apart.
qovglyphrange makerange(int32_t typeface, uint32_t min, const std::vector<unsigned char>& marks)
{
    qovglyphrange r;
    r.typefacetype = typeface;
    r.charindmin = min;
    r.charindmax = min + (uint32_t)marks.size();
    r.gmetrics.resize((long)marks.size());
    r.gplanes.resize((long)marks.size());
    for (size_t i = 0; i < marks.size(); i++) {
        r.gmetrics[(long)i].haschar = marks[i];
        if (marks[i] == 1) {
            r.gmetrics[(long)i].width = 1;
            r.gmetrics[(long)i].height = 1;
            r.gplanes[(long)i].resize(1, 1);
            r.gplanes[(long)i].at(0, 0) = (unsigned char)(min + i);
        }
    }
    return r;
}

// normal: [60, 70) all present but 65 missing (255); a second normal range [64, 68) all present.
// bold: [60, 63); italic: [60, 70) with 61 present only; bold italic: empty list.
qovfontfamily makefamily()
{
    qovfontfamily f;
    f.addrange(makerange(0, 60, {1, 1, 1, 1, 1, 255, 1, 1, 1, 1}));
    f.addrange(makerange(1, 60, {1, 1, 1}));
    f.addrange(makerange(0, 64, {1, 1, 1, 1}));
    f.addrange(makerange(2, 60, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    f.addrange(makerange(9, 0, {1}));  // no such typeface: not stored
    f.addrange(makerange(0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // control codes 0-11
    return f;
}

TEST(font_family, AddrangeStoresCopiesInTheTypefacesList)
{
    qovfontfamily f = makefamily();
    EXPECT_EQ(f.normalranges.size(), 3);
    EXPECT_EQ(f.boldranges.size(), 1);
    EXPECT_EQ(f.italicranges.size(), 1);
    EXPECT_EQ(f.bolditalicranges.size(), 0);
}

TEST(font_family, SearchRulesWithAndWithoutFallBack)
{
    const qovfontfamily f = makefamily();
    struct searchcase
    {
        uint32_t c;
        int32_t typeface;
        bool fallback;
        int32_t found, typefaceout, rangeindex, glyphindex;
    };
    const searchcase cases[] = {
        {62, 0, false, 1, 0, 0, 2},     // plain hit
        {62, 1, false, 1, 1, 0, 2},     // in the bold list itself
        {66, 1, false, -1, -1, -1, -1}, // only normal holds it, no fall back
        {66, 1, true, 1, 0, 0, 6},      // fall back to normal
        {65, 0, false, 1, 0, 1, 1},     // 255 in the first range: the second answers
        {64, 0, false, 1, 0, 0, 4},     // both hold it: the earlier range answers
        {62, 3, true, 1, 0, 0, 2},      // bold italic falls back to normal only
        {61, 3, false, -1, -1, -1, -1}, // never to bold or italic
        {62, 2, true, 1, 0, 0, 2},      // italic entry 0, never filled: fall back
        {61, 2, true, 1, 2, 0, 1},
        {62, 7, false, 1, 0, 0, 2},     // unknown typeface searches normal, answers 0
        {62, -1, true, 1, 0, 0, 2},
        {9, 0, true, 0, -1, -1, -1},    // control code without glyph: none needed
        {32, 1, true, 0, -1, -1, -1},
        {127, 0, true, 0, -1, -1, -1},
        {58, 0, true, -1, -1, -1, -1},   // printable and in no range
        {70, 0, true, -1, -1, -1, -1},   // just past the range (half-open)
    };
    for (const searchcase& sc : cases) {
        SCOPED_TRACE("c=" + std::to_string(sc.c) + " typeface=" + std::to_string(sc.typeface) +
                     " fallback=" + std::to_string(sc.fallback));
        const qovfontfamily_charind ci = f.haschar(sc.c, sc.typeface, sc.fallback);
        EXPECT_EQ(ci.codepoint, sc.c);
        EXPECT_EQ(ci.found, sc.found);
        EXPECT_EQ(ci.typeface, sc.typefaceout);
        EXPECT_EQ(ci.rangeindex, sc.rangeindex);
        EXPECT_EQ(ci.glyphindex, sc.glyphindex);
    }
}

TEST(font_family, SearchrangeNeedsHascharExactlyOne)
{
    const qovglyphrange r = makerange(0, 100, {1, 0, 255, 1});
    EXPECT_EQ(qovfontfamily_haschar_searchrange(100, &r), 0);
    EXPECT_EQ(qovfontfamily_haschar_searchrange(101, &r), -1);
    EXPECT_EQ(qovfontfamily_haschar_searchrange(102, &r), -1);
    EXPECT_EQ(qovfontfamily_haschar_searchrange(103, &r), 3);
    EXPECT_EQ(qovfontfamily_haschar_searchrange(104, &r), -1);
    EXPECT_EQ(qovfontfamily_haschar_searchrange(99, &r), -1);
}

TEST(font_family, NocharBoxIsAHollowOutlineWithAMargin)
{
    const char* expected8x12[12] = {"........", ".######.", ".#....#.", ".#....#.",
                                    ".#....#.", ".#....#.", ".#....#.", ".#....#.",
                                    ".#....#.", ".#....#.", ".######.", "........"};
    const qovbitplane box = qovfont4_nochar(8, 12);
    ASSERT_EQ(box.Nx, 8);
    ASSERT_EQ(box.Ny, 12);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(box.at(x, y), expected8x12[y][x] == '#' ? 255 : 0) << x << "," << y;

    const qovbitplane tiny = qovfont4_nochar(3, 3);
    ASSERT_EQ(tiny.Nx * tiny.Ny, 9);
    for (int i = 0; i < 9; i++) EXPECT_EQ(tiny[i], i == 4 ? 255 : 0) << i;

    const int emptysizes[][2] = {{0, 5}, {5, 0}, {0, 0}, {-2, 4}};
    for (const auto& s : emptysizes) {
        const qovbitplane e = qovfont4_nochar(s[0], s[1]);
        EXPECT_EQ(e.Nx, 0);
        EXPECT_EQ(e.Ny, 0);
        EXPECT_EQ(e.data, nullptr);
    }
}

TEST(font_family, DocalculationsDerivesSpacingTheBoxAndMarksMissingEntries)
{
    qovfontfamily f;
    qovglyphrange r = makerange(0, 30, {0, 0, 1, 0, 1});  // 30, 31 control; 32 space; 33 '!'
    r.fmetrics = facemetrics{14, -4, 20, 11};
    r.gstats = maxglyphstats{5, 9, 8, -1, 6};
    f.addrange(r);
    qovglyphrange b = makerange(1, 40, {1});
    b.fmetrics = facemetrics{16, -3, 19, 12};
    b.gstats = maxglyphstats{7, 3, 2, -5, 4};
    b.typefacetype = 1;
    f.addrange(b);
    f.bolditalicranges.append(makerange(0, 50, {1}));  // stored under bold italic directly
    f.docalculations();

    EXPECT_EQ(f.bolditalicranges[0].typefacetype, 3);
    EXPECT_EQ(f.fmetrics, (facemetrics{16, -4, 20, 12}));
    EXPECT_EQ(f.gstats, (maxglyphstats{7, 9, 8, -5, 6}));
    EXPECT_EQ(f.rendercontrol, (qovfontfamily_rendercontrol{12, 36, 20, 16}));
    EXPECT_TRUE(f.use_nochar);
    EXPECT_EQ(f.nocharmetrics.width, 12);
    EXPECT_EQ(f.nocharmetrics.height, 16);
    EXPECT_EQ(f.nocharmetrics.ybearing, 16);
    EXPECT_EQ(f.nocharmetrics.haschar, 255);
    EXPECT_EQ(f.nocharmetrics.hadvance, 0);
    EXPECT_EQ(f.nocharplane.Nx, 12);
    EXPECT_EQ(f.nocharplane.Ny, 16);
    // Never-filled entries: control codes stay 0, a printable one becomes 255.
    EXPECT_EQ(f.normalranges[0].gmetrics[0].haschar, 0);
    EXPECT_EQ(f.normalranges[0].gmetrics[1].haschar, 0);
    EXPECT_EQ(f.normalranges[0].gmetrics[3].haschar, 255);
    // Three glyphs plus the no-char glyph.
    EXPECT_EQ(f.countglyphs(), 2 + 1 + 1 + 1);
}

TEST(font_family, PresetSpacingIsKept)
{
    qovfontfamily f;
    qovglyphrange r = makerange(0, 65, {1});
    r.fmetrics = facemetrics{14, -4, 20, 11};
    f.addrange(r);
    f.rendercontrol = qovfontfamily_rendercontrol{3, 5, 7, 9};
    f.docalculations();
    EXPECT_EQ(f.rendercontrol, (qovfontfamily_rendercontrol{3, 5, 7, 9}));
    EXPECT_EQ(f.nocharplane.Nx, 3);
    EXPECT_EQ(f.nocharplane.Ny, 9);
}

TEST(font_family, WhitespaceOnlyFamilyStillCountsTheNocharGlyph)
{
    qovfontfamily f;
    f.addrange(makerange(0, 0, {0, 0, 0, 0}));
    EXPECT_EQ(f.countglyphs(), 0);
    f.docalculations();
    EXPECT_EQ(f.countglyphs(), 1);
}

TEST(font_family, GetcharHandsOutMasksMetricsAndTheBox)
{
    qovfontfamily f = makefamily();
    f.rendercontrol = qovfontfamily_rendercontrol{6, 18, 20, 15};
    f.docalculations();
    qovbitplane* plane = nullptr;
    qovglyphmetrics m;

    EXPECT_EQ(f.getchar(f.haschar(66, 1, true), &plane, &m), 1);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane, &f.normalranges[0].gplanes[6]);
    EXPECT_EQ(plane->at(0, 0), 66);
    EXPECT_EQ(m.haschar, 1);

    EXPECT_EQ(f.getchar(f.haschar(58, 0, true), &plane, &m), 1);  // missing: the box
    EXPECT_EQ(plane, &f.nocharplane);
    EXPECT_EQ(m, f.nocharmetrics);

    const struct
    {
        uint32_t c;
        int32_t width;
    } blanks[] = {{32, 6}, {9, 18}};
    for (const auto& b : blanks) {
        plane = &f.nocharplane;
        EXPECT_EQ(f.getchar(f.haschar(b.c, 0, true), &plane, &m), -1);
        EXPECT_EQ(plane, nullptr);
        EXPECT_EQ(m.width, b.width);
        EXPECT_EQ(m.height, 15);
        EXPECT_EQ(m.ybearing, 15);
        EXPECT_EQ(m.haschar, 0);
    }
    plane = &f.nocharplane;
    EXPECT_EQ(f.getchar(f.haschar(10, 0, true), &plane, &m), -1);  // line feed: nothing
    EXPECT_EQ(plane, nullptr);
    EXPECT_EQ(m, qovglyphmetrics());

    // Null outputs and answers no search gives.
    m.width = 77;
    EXPECT_EQ(f.getchar(f.haschar(62, 0, true), nullptr, &m), -1);
    EXPECT_EQ(m.width, 77);
    qovfontfamily_charind bogus;
    bogus.found = 1;
    bogus.typeface = 5;
    bogus.rangeindex = 0;
    bogus.glyphindex = 0;
    EXPECT_EQ(f.getchar(bogus, &plane, &m), -1);
    bogus.typeface = 0;
    bogus.rangeindex = 40;
    EXPECT_EQ(f.getchar(bogus, &plane, &m), -1);

    qovfontfamily nobox = makefamily();
    plane = &f.nocharplane;
    EXPECT_EQ(nobox.getchar(nobox.haschar(58, 0, true), &plane, &m), -1);
    EXPECT_EQ(plane, nullptr);
}

}  // namespace
