// The face loader against FreeType's own bitmaps and metrics.

#include <gtest/gtest.h>

#include "font/qovfontconverter4_freetypeffloader.hpp"
#include "tests/font/fonttest_util.hpp"

using namespace qov;
using namespace qov::font4;

namespace
{

// Each parameter set gives a face file, a pixel height, a half-open code point span and what that
// span is expected to contain.
struct facecase
{
    const char* name;
    const std::string* path;
    int charheight;
    uint32_t first;
    uint32_t last;  // excluded
    // Each flag must match what the loop actually finds, so a span that stops holding a case fails
    // the test instead of testing less.
    bool hasnegative, hasmissing, hasedges;  // the cases the range is known to hold
};

class font_loader_vs_freetype : public ::testing::TestWithParam<facecase>
{
};

// Every entry of a loaded range against FreeType rendering the same code point: mask = coverage
// above zero, sizes as they are, bearings and advance truncated toward zero.
TEST_P(font_loader_vs_freetype, EveryEntryMatchesFreeTypesBitmapAndMetrics)
{
    const facecase fc = GetParam();
    freetype_fontfaceloader loader;
    ASSERT_EQ(loader.open(fc.path->c_str()), 1);
    qovglyphrange r;
    ASSERT_EQ(loader.load_glyphrange(fc.charheight, fc.first, fc.last, &r), 1);
    // There is one metrics entry and one plane per code point, whether the code point is mapped or
    // not.
    ASSERT_EQ(r.gmetrics.size(), (long)(fc.last - fc.first));
    ASSERT_EQ(r.gplanes.size(), (long)(fc.last - fc.first));

    // A separate FreeType face at the same height renders each code point for comparison.
    fonttest::reffont ref(*fc.path, fc.charheight);
    ASSERT_NE(ref.face, nullptr);
    int negative = 0, partialcoverage = 0, missing = 0;
    for (uint32_t c = fc.first; c < fc.last; c++) {
        SCOPED_TRACE("code point " + std::to_string(c));
        const fonttest::refglyph g = ref.render(c);
        const qovglyphmetrics& m = r.gmetrics[c - fc.first];
        const qovbitplane& p = r.gplanes[c - fc.first];
        // An unmapped code point gets haschar 255, zero size and zero advance, and a plane with no
        // storage.
        if (!g.mapped) {
            missing++;
            EXPECT_EQ(m.haschar, 255);
            EXPECT_EQ(m.width, 0);
            EXPECT_EQ(m.height, 0);
            EXPECT_EQ(m.hadvance, 0);
            EXPECT_EQ(p.Nx * p.Ny, 0);
            EXPECT_EQ(p.data, nullptr);
            continue;
        }
        EXPECT_EQ(m.haschar, 1);
        EXPECT_EQ(m.width, g.width);
        EXPECT_EQ(m.height, g.rows);
        EXPECT_EQ(m.xbearing, fonttest::pixels(g.bearingx));
        EXPECT_EQ(m.ybearing, fonttest::pixels(g.bearingy));
        EXPECT_EQ(m.hadvance, fonttest::pixels(g.advance));
        if (g.bearingx < 0) negative++;
        ASSERT_EQ(p.Nx, g.width);
        ASSERT_EQ(p.Ny, g.rows);
        for (int y = 0; y < g.rows; y++)
            for (int x = 0; x < g.width; x++) {
                const unsigned char cov = g.coverage[y * g.width + x];
                // Values strictly between 0 and 255 are anti-aliased edges; the mask turns any
                // nonzero coverage into 1.
                if (cov > 0 && cov < 255) partialcoverage++;
                ASSERT_EQ(p.at(x, y), cov > 0 ? 1 : 0) << "pixel " << x << "," << y;
            }
    }
    // The range must hold the cases this test is about.
    EXPECT_EQ(negative > 0, fc.hasnegative) << "glyphs with a negative bearing: " << negative;
    EXPECT_EQ(partialcoverage > 0, fc.hasedges) << "anti-aliased edge pixels: " << partialcoverage;
    EXPECT_EQ(missing > 0, fc.hasmissing) << "code points the face lacks: " << missing;
}

// The test names come from each facecase's name field.
INSTANTIATE_TEST_SUITE_P(
    font_dejavu, font_loader_vs_freetype,
    ::testing::Values(
        facecase{"SansLatin15", &fonttest::dejavu_sans, 15, 0, 256, true, true, true},
        facecase{"ObliqueLatin15", &fonttest::dejavu_oblique, 15, 0, 256, true, true, true},
        facecase{"BoldGreek9", &fonttest::dejavu_bold, 9, 880, 1023, true, true, true},
        facecase{"BoldObliqueCyrillic40", &fonttest::dejavu_boldoblique, 40, 1136, 1279, true,
                 false, true},
        facecase{"SansHebrew24", &fonttest::dejavu_sans, 24, 1424, 1439, false, true, false}),
    [](const ::testing::TestParamInfo<facecase>& info) { return std::string(info.param.name); });

// FreeType positions count 64 units per pixel and are truncated toward zero. So -96 (-1.5 px)
// gives -1 and -129 gives -2, while everything from -63 to 63 gives 0.
TEST(font_loader, PixelsAreTruncatedTowardZero)
{
    const struct
    {
        FT_Pos v;
        int32_t px;
    } cases[] = {{-96, -1}, {-64, -1}, {-63, 0}, {-1, 0}, {0, 0},
                 {63, 0},   {64, 1},   {96, 1},  {127, 1}, {-129, -2}};
    for (const auto& c : cases) EXPECT_EQ(freetype_topixels(c.v), c.px) << c.v;
}

TEST(font_loader, FaceMetricsAreFreeTypesSizeMetricsTruncated)
{
    fonttest::reffont ref(fonttest::dejavu_sans, 17);
    ASSERT_NE(ref.face, nullptr);
    // The reference face is already sized to 17, so its size metrics serve as the expected values.
    const FT_Size_Metrics& sm = ref.face->size->metrics;
    freetype_fontfaceloader loader;
    ASSERT_EQ(loader.open(fonttest::dejavu_sans.c_str()), 1);
    const facemetrics f = loader.getfacemetrics(17);
    EXPECT_EQ(f.ascender, fonttest::pixels(sm.ascender));
    EXPECT_EQ(f.descender, fonttest::pixels(sm.descender));
    EXPECT_LT(f.descender, 0);
    EXPECT_EQ(f.height, fonttest::pixels(sm.height));
    EXPECT_EQ(f.max_advance, fonttest::pixels(sm.max_advance));
}

TEST(font_loader, SpaceHasAGlyphWithAnEmptyBitmap)
{
    freetype_fontfaceloader loader;
    ASSERT_EQ(loader.open(fonttest::dejavu_sans.c_str()), 1);
    qovbitplane plane;
    // A 3 x 3 plane left in place would show that getglyph did not empty its output.
    plane.resize(3, 3);  // must be emptied
    qovglyphmetrics m;
    EXPECT_EQ(loader.getglyph(32, 15, &plane, &m), 1);
    EXPECT_EQ(m.haschar, 1);
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(m.height, 0);
    EXPECT_GT(m.hadvance, 0);
    EXPECT_EQ(plane.data, nullptr);
}

TEST(font_loader, MissingCodePointAndClosedLoaderAreMarkedAndEmptied)
{
    freetype_fontfaceloader loader;
    qovbitplane plane;
    qovglyphmetrics m;
    m.width = 5;
    plane.resize(2, 2);
    // Before open the loader has no face: hasglyph is false and getglyph returns -1. Even so,
    // getglyph marks the metrics missing and frees the plane.
    EXPECT_FALSE(loader.hasglyph('A'));
    EXPECT_EQ(loader.getglyph('A', 15, &plane, &m), -1);
    EXPECT_EQ(m.haschar, 255);
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(plane.data, nullptr);
    // With no face, the face metrics come back all default.
    const facemetrics none = loader.getfacemetrics(15);
    EXPECT_EQ(none, facemetrics());

    ASSERT_EQ(loader.open(fonttest::dejavu_sans.c_str()), 1);
    plane.resize(2, 2);
    // With a face open, an unmapped code point returns 0 instead of -1; it is still marked 255 and
    // its plane is emptied.
    EXPECT_EQ(loader.getglyph(0x0590, 15, &plane, &m), 0);  // unassigned in the Hebrew block
    EXPECT_EQ(m.haschar, 255);
    EXPECT_EQ(plane.data, nullptr);
    EXPECT_EQ(loader.getglyph(1, 15, &plane, &m), 0);
    loader.close();
    loader.close();  // a second close does nothing
    // After close, both the face and the library are released.
    EXPECT_FALSE(loader.faceloaded);
    EXPECT_FALSE(loader.libloaded);
}

TEST(font_loader, EmptyAndInvertedRangesHaveNoEntriesButFaceMetrics)
{
    freetype_fontfaceloader loader;
    ASSERT_EQ(loader.open(fonttest::dejavu_sans.c_str()), 1);
    // One span has min equal to max and one has max below min. Both store max as min, so neither
    // gets entries.
    const uint32_t bounds[][2] = {{65, 65}, {100, 60}};
    for (const auto& b : bounds) {
        qovglyphrange r;
        ASSERT_EQ(loader.load_glyphrange(15, b[0], b[1], &r), 1);
        EXPECT_EQ(r.charindmin, b[0]);
        EXPECT_EQ(r.charindmax, b[0]);
        EXPECT_EQ(r.gmetrics.size(), 0);
        EXPECT_EQ(r.gplanes.size(), 0);
        EXPECT_EQ(r.gstats, maxglyphstats());
        // Face metrics are filled even when the range has no entries.
        EXPECT_GT(r.fmetrics.ascender, 0);
        EXPECT_EQ(r.countglyphs(), 0);
    }
}

TEST(font_loader, RangeCountsOnlyRenderedGlyphs)
{
    freetype_fontfaceloader loader;
    ASSERT_EQ(loader.open(fonttest::dejavu_sans.c_str()), 1);
    qovglyphrange r;
    ASSERT_EQ(loader.load_glyphrange(12, 0, 128, &r), 1);
    fonttest::reffont ref(fonttest::dejavu_sans, 12);
    long mapped = 0;
    // A nonzero glyph index means FreeType maps the code point, and the range's count must match
    // the number of mapped code points.
    for (uint32_t c = 0; c < 128; c++) mapped += FT_Get_Char_Index(ref.face, c) != 0;
    EXPECT_EQ(r.countglyphs(), mapped);
    EXPECT_LT(mapped, 128);  // most control codes are unmapped
    // load_glyphrange stores typeface 0 and the requested height on the range.
    EXPECT_EQ(r.typefacetype, 0);
    EXPECT_EQ(r.charheight, 12);
}

TEST(font_loader, LoadingWithoutAFaceResetsTheRange)
{
    freetype_fontfaceloader loader;
    qovglyphrange r;
    r.charindmin = 7;
    r.gmetrics.resize(3);
    // Without an open face the call fails and resets the range to default: charindmin 0 and no
    // entries.
    EXPECT_EQ(loader.load_glyphrange(15, 0, 10, &r), -1);
    EXPECT_EQ(r.charindmin, 0u);
    EXPECT_EQ(r.gmetrics.size(), 0);
    EXPECT_EQ(loader.load_glyphrange(15, 0, 10, nullptr), -1);
}

TEST(font_loader, FileThatDoesNotOpenLeavesTheRangeUntouchedAfterOneMessage)
{
    qovglyphrange r;
    r.charindmin = 7;
    r.charheight = 3;
    r.gmetrics.resize(2);
    ::testing::internal::CaptureStdout();
    // When the file cannot be opened, the call prints one line and fails before touching the
    // range.
    EXPECT_EQ(ft_load_glyphrange("/nonexistent/face.ttf", 15, 0, 10, &r), -1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "freetype fontfaceloader: Error: Could not load file /nonexistent/face.ttf\n");
    EXPECT_EQ(r.charindmin, 7u);
    EXPECT_EQ(r.charheight, 3);
    EXPECT_EQ(r.gmetrics.size(), 2);

    ::testing::internal::CaptureStdout();
    // A null range fails with no output at all.
    EXPECT_EQ(ft_load_glyphrange(fonttest::dejavu_sans.c_str(), 15, 0, 10, nullptr), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    // A file that exists but is no font.
    fonttest::scratchdir dir;
    ASSERT_TRUE(fonttest::writefile(dir.file("junk.ttf"), {1, 2, 3, 4, 5}));
    freetype_fontfaceloader loader;
    ::testing::internal::CaptureStdout();
    // FreeType starts but refuses the bytes, so the library stays loaded while no face is.
    EXPECT_EQ(loader.open(dir.file("junk.ttf").c_str()), -1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loader.faceloaded);
    EXPECT_TRUE(loader.libloaded);
}

// The one-call loader and an open loader that was first used at another size must produce
// identical ranges.
TEST(font_loader, FtLoadGlyphrangeEqualsTheOpenLoadersRange)
{
    qovglyphrange a;
    ASSERT_EQ(ft_load_glyphrange(fonttest::dejavu_oblique.c_str(), 11, 30, 140, &a), 1);
    freetype_fontfaceloader loader;
    ASSERT_EQ(loader.open(fonttest::dejavu_oblique.c_str()), 1);
    qovglyphrange b;
    // Another size first: the loader must size the face again for the range.
    qovglyphmetrics m;
    qovbitplane p;
    loader.getglyph('W', 30, &p, &m);
    ASSERT_EQ(loader.load_glyphrange(11, 30, 140, &b), 1);
    EXPECT_EQ(a.gmetrics, b.gmetrics);
    EXPECT_EQ(a.gstats, b.gstats);
    EXPECT_EQ(a.fmetrics, b.fmetrics);
    ASSERT_EQ(a.gplanes.size(), b.gplanes.size());
    // The planes are compared cell by cell, since equal dimensions alone do not show equal masks.
    for (long i = 0; i < a.gplanes.size(); i++) {
        ASSERT_EQ(a.gplanes[i].Nx, b.gplanes[i].Nx);
        ASSERT_EQ(a.gplanes[i].Ny, b.gplanes[i].Ny);
        for (long j = 0; j < (long)a.gplanes[i].Nx * a.gplanes[i].Ny; j++)
            ASSERT_EQ(a.gplanes[i][j], b.gplanes[i][j]);
    }
}

}  // namespace
