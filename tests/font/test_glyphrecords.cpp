// Combining rules of the measurement records and range statistics.

#include <gtest/gtest.h>

#include "font/qovcppfont4_glyphrange.hpp"
#include "tests/font/fonttest_atlases.hpp"

using namespace qov;
using namespace qov::font4;

namespace
{

// A glyph record without advance; the records' extremes never read it.
qovglyphmetrics glyph(int w, int h, int xb, int yb, unsigned char has = 1)
{
    // haschar defaults to 1, so the record counts as rendered unless told otherwise.
    return fonttest::metrics(has, w, h, xb, yb, 0);
}

// The last stats field is the furthest ink reach, xbearing + width, and not hadvance: the first
// glyph gives 1 + 5 = 6 and the third gives 10 + 2 = 12. The descender is ybearing - height, kept
// as a minimum: 8 - 10 = -2, then -4 - 3 = -7.
TEST(font_records, StatsTakeInkExtremesNotAdvances)
{
    struct step
    {
        qovglyphmetrics g;
        maxglyphstats after;  // width, height, ascender, descender, advance
    };
    qovglyphmetrics wideadvance = glyph(3, 4, 1, 4);
    wideadvance.hadvance = 100;  // the advance never enters the stats
    const step steps[] = {
        {glyph(5, 10, 1, 8), {5, 10, 8, -2, 6}},
        {glyph(4, 12, -3, 12), {5, 12, 12, -2, 6}},    // taller, higher; advance 1 < 6
        {glyph(2, 3, 10, -4), {5, 12, 12, -7, 12}},    // wholly below: descender -7, ink to 12
        {wideadvance, {5, 12, 12, -7, 12}},            // equal or smaller values change nothing
        {glyph(0, 0, 0, 0, 255), {5, 12, 12, -7, 12}}, // a missing entry is all zero
    };
    maxglyphstats s;
    for (const step& st : steps) {
        s.add(st.g);
        EXPECT_EQ(s, st.after);
    }
}

// The ascender starts at 0 and only rises, and the descender starts at 0 and only falls. Glyphs
// wholly above the baseline (9 - 5 = 4, 5 - 5 = 0) leave the descender at 0. A glyph with ybearing
// -2 leaves the ascender at 0 and gives a descender of -2 - 3 = -5.
TEST(font_records, StatsStayAtZeroOnTheFarSideOfTheBaseline)
{
    qovglyphrange above;
    above.gmetrics.append(glyph(4, 5, 0, 9));
    above.gmetrics.append(glyph(4, 5, 0, 5));
    above.docalculations();
    EXPECT_EQ(above.gstats.descender, 0);
    EXPECT_EQ(above.gstats.ascender, 9);

    qovglyphrange below;
    below.gmetrics.append(glyph(4, 3, 0, -2));
    below.docalculations();
    EXPECT_EQ(below.gstats.ascender, 0);
    EXPECT_EQ(below.gstats.descender, -5);

    // docalculations starts over each time.
    below.gmetrics[0] = glyph(1, 1, 0, 1);
    below.docalculations();
    // If the -5 from the earlier run had been kept, this would still read -5.
    EXPECT_EQ(below.gstats.descender, 0);
}

TEST(font_records, CombiningStatsAndFaceMetrics)
{
    maxglyphstats a{5, 6, 7, -8, 9};
    const maxglyphstats b{6, 2, 10, -3, 4};
    // add takes the larger value of each field except the descender, which takes the smaller, so
    // -8 beats -3.
    a.add(b);
    EXPECT_EQ(a, (maxglyphstats{6, 6, 10, -8, 9}));

    facemetrics f{10, -3, 12, 20};
    // The second field is kept as a minimum, -5, and the others as maxima.
    f.add(facemetrics{8, -5, 14, 19});
    EXPECT_EQ(f, (facemetrics{10, -5, 14, 20}));
}

TEST(font_records, RangeCountsEntriesWithHascharExactlyOne)
{
    qovglyphrange r;
    const unsigned char marks[] = {1, 0, 255, 1, 1, 2};
    for (unsigned char h : marks) r.gmetrics.append(glyph(1, 1, 0, 1, h));
    // Only entries equal to 1 count: 255 marks a missing entry, and 0 and 2 do not count either.
    EXPECT_EQ(r.countglyphs(), 3);
}

TEST(font_records, RangeCopiesAreDeep)
{
    qovglyphrange r;
    r.gmetrics.append(glyph(2, 1, 0, 1));
    qovbitplane p;
    ASSERT_EQ(p.resize(2, 1), 0);
    p.at(1, 0) = 1;
    r.gplanes.append(p);
    qovglyphrange copy = r;
    // Writing through the copy must leave the original's plane and metrics as they were.
    copy.gplanes[0].at(1, 0) = 0;
    copy.gmetrics[0].width = 9;
    EXPECT_EQ(r.gplanes[0].at(1, 0), 1);
    EXPECT_EQ(r.gmetrics[0].width, 2);
}

TEST(font_records, WhitespaceNocharCodes)
{
    // Every code from 0 to 32, plus 127, needs no glyph; 128 and 160 do.
    for (unsigned int c = 0; c <= 32; c++) EXPECT_TRUE(font4_whitespacenochar(c)) << c;
    EXPECT_TRUE(font4_whitespacenochar(127));
    const unsigned int visible[] = {33, 65, 126, 128, 160, 0x391};
    for (unsigned int c : visible) EXPECT_FALSE(font4_whitespacenochar(c)) << c;
}

TEST(font_records, GlyphDumpShowsVerticalFieldsOnlyWhenFilled)
{
    qovglyphmetrics g = glyph(3, 4, -1, 2, 255);
    g.hadvance = 5;
    ::testing::internal::CaptureStdout();
    g.print();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "qovglyphmetrics: {\n  haschar: 255\n  width: 3\n  height: 4\n  xbearing: -1\n"
              "  ybearing: 2\n  hadvance: 5\n}\n");
    // Setting hasvertical adds the three vertical lines after hadvance.
    g.hasvertical = 1;
    g.vxbearing = -7;
    g.vybearing = 8;
    g.vadvance = 9;
    ::testing::internal::CaptureStdout();
    g.print();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  hadvance: 5\n  vxbearing: -7\n  vybearing: 8\n  vadvance: 9\n}\n"),
              std::string::npos)
        << out;
}

}  // namespace
