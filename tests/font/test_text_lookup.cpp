// Atlas lookups: code point and typeface to range, entry and slot; masks cut from the texture.

#include <gtest/gtest.h>

#include "font/qovcppfont4_fontatlas.hpp"
#include "tests/font/test_text_atlas.hpp"

using namespace qov;
using namespace qov::font4;

namespace
{

struct grindex_case
{
    const char* what;
    uint32_t c;
    int32_t typeface;
    int found, rangeindex, glyphindex, slot;
};

TEST(font_text_lookup, getgrindex_table)
{
    const qovfontatlas atlas = testatlas::make();
    const grindex_case cases[] = {
        {"glyph in the normal range", 'A', typefacetype_normal, 1, 0, 'A', 1},
        {"same code point in the bold range", 'A', typefacetype_bold, 1, 1, 'A' - 64, 8},
        {"code point only in a normal range, asked bold", 'a', typefacetype_bold, 0, -1, -1, -1},
        {"typeface without ranges", 'A', typefacetype_italic, 0, -1, -1, -1},
        {"space with a glyph", 32, typefacetype_normal, 1, 0, 32, 9},
        {"control code", 7, typefacetype_normal, 1, 0, 7, -1},
        {"missing printable", '~', typefacetype_normal, 1, 0, '~', 0},
        {"one past charindmax", 128, typefacetype_normal, 0, -1, -1, -1},
        {"far outside, above int range", 0x80000041u, typefacetype_normal, 0, -1, -1, -1},
    };
    for (const grindex_case& t : cases) {
        int ri = 7, gi = 7, slot = 7;
        EXPECT_EQ(atlas.getgrindex(t.c, t.typeface, &ri, &gi, &slot), t.found) << t.what;
        EXPECT_EQ(ri, t.rangeindex) << t.what;
        EXPECT_EQ(gi, t.glyphindex) << t.what;
        EXPECT_EQ(slot, t.slot) << t.what;
        EXPECT_EQ(atlas.getgrindex(t.c, t.typeface, nullptr, nullptr, nullptr), t.found) << t.what;
    }
}

// Ranges compare their bounds as unsigned: a range above 2^31 still matches.
TEST(font_text_lookup, getgrindex_unsigned_bounds_and_first_match)
{
    qovfontatlas atlas;
    atlas.ranges.append(testatlas::empty_range(typefacetype_normal, (int32_t)0x80000000u,
                                               (int32_t)0x80000004u));
    atlas.ranges.append(testatlas::empty_range(typefacetype_normal, 60, 70));
    atlas.ranges.append(testatlas::empty_range(typefacetype_normal, 60, 70));
    atlas.ranges[0].slots[2] = 11;
    atlas.ranges[1].slots[5] = 12;
    atlas.ranges[2].slots[5] = 13;
    int ri = 0, gi = 0, slot = 0;
    EXPECT_EQ(atlas.getgrindex(0x80000002u, 0, &ri, &gi, &slot), 1);
    EXPECT_EQ(ri, 0);
    EXPECT_EQ(gi, 2);
    EXPECT_EQ(slot, 11);
    EXPECT_EQ(atlas.getgrindex(0x7FFFFFFFu, 0, &ri, &gi, &slot), 0);
    EXPECT_EQ(atlas.getgrindex(65, 0, &ri, &gi, &slot), 1);
    EXPECT_EQ(ri, 1);
    EXPECT_EQ(slot, 12);
}

// A range read from a file may hold fewer slot entries than code points; such a code point is
// found without a slot instead of reading past the table.
TEST(font_text_lookup, getgrindex_short_slot_table)
{
    qovfontatlas atlas;
    atlas.ranges.append(testatlas::empty_range(typefacetype_normal, 40, 50));
    atlas.ranges[0].slots.resize(3);
    int ri = 0, gi = 0, slot = 0;
    EXPECT_EQ(atlas.getgrindex(45, 0, &ri, &gi, &slot), 1);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(atlas.getglyph(45, 0).Nx, 0);
}

TEST(font_text_lookup, getglyphmetrics)
{
    const qovfontatlas atlas = testatlas::make();
    const qovglyphmetrics a = atlas.getglyphmetrics('A', typefacetype_normal);
    EXPECT_EQ(a, testatlas::metrics_of(testatlas::find('A')));

    const qovglyphmetrics bold = atlas.getglyphmetrics('A', typefacetype_bold);
    EXPECT_EQ(bold, testatlas::metrics_of(testatlas::find('A', typefacetype_bold)));

    // A missing entry inside a range comes back as stored.
    EXPECT_EQ(atlas.getglyphmetrics('~', typefacetype_normal).haschar, glyph_missing);

    qovglyphmetrics outside;
    outside.haschar = glyph_missing;
    EXPECT_EQ(atlas.getglyphmetrics(0x4E00, typefacetype_normal), outside);
    EXPECT_EQ(atlas.getglyphmetrics('a', typefacetype_bolditalic), outside);
}

// The glyph's mask, read independently from the ink pattern the fixture stamped.
static void expect_mask_of(const qovbitplane& plane, const testatlas::glyph& g)
{
    ASSERT_EQ(plane.Nx, g.width);
    ASSERT_EQ(plane.Ny, g.height);
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++)
            ASSERT_EQ(plane.get(x, y), testatlas::ink(g.c, x, y) ? 255 : 0)
                << (char)g.c << " at " << x << "," << y;
}

TEST(font_text_lookup, getglyph_cuts_the_cell)
{
    const qovfontatlas atlas = testatlas::make();
    for (unsigned int c : {'A', 'B', 'D', 'E', 'j'}) {
        SCOPED_TRACE((char)c);
        expect_mask_of(atlas.getglyph(c, typefacetype_normal), testatlas::find(c));
    }
    expect_mask_of(atlas.getglyph('A', typefacetype_bold),
                   testatlas::find('A', typefacetype_bold));
    // The same entry named by its indices.
    expect_mask_of(atlas.getglyphrangeglyph(0, 'E'), testatlas::find('E'));
}

struct emptyglyph_case
{
    const char* what;
    int rangeindex, glyphindex;
};

TEST(font_text_lookup, getglyphrangeglyph_empty_cases)
{
    const qovfontatlas atlas = testatlas::make();
    const emptyglyph_case cases[] = {
        {"space: rendered but zero width", 0, 32}, {"missing printable", 0, '~'},
        {"control code", 0, 7},                    {"negative range", -1, 0},
        {"range past the end", 2, 0},              {"negative entry", 0, -1},
        {"entry past the end", 0, 128},
    };
    for (const emptyglyph_case& t : cases) {
        const qovbitplane p = atlas.getglyphrangeglyph(t.rangeindex, t.glyphindex);
        EXPECT_EQ(p.Nx, 0) << t.what;
        EXPECT_EQ(p.Ny, 0) << t.what;
        EXPECT_EQ(p.data, nullptr) << t.what;
    }
    EXPECT_EQ(atlas.getglyph(0x4E00, typefacetype_normal).Nx, 0);
    EXPECT_EQ(atlas.getglyph(1L).Nx, 0);
    EXPECT_EQ(atlas.getglyph(53L).Nx, 0);
}

// A glyph in the last column of a 1024-wide texture whose width runs past the edge comes back
// clipped to the texture.
TEST(font_text_lookup, getglyph_clipped_at_the_texture_edge)
{
    qovfontatlas atlas;
    atlas.Ncols = 10;
    atlas.TNx = 100;
    atlas.TNy = 12;
    atlas.texture.resize(1024, 24);
    atlas.ranges.append(testatlas::empty_range(typefacetype_normal, 65, 66));
    atlas.ranges[0].slots[0] = 19;  // column 9 starts at x 900
    atlas.ranges[0].gmetrics[0] = testatlas::metrics_of({'A', 0, 150, 5, 0, 5, 150, 19});
    for (int x = 900; x < 1024; x++) atlas.texture.set_pixel(x, 14, 255, 255, 255, 255);
    const qovbitplane p = atlas.getglyph('A', typefacetype_normal);
    ASSERT_EQ(p.Nx, 124);
    ASSERT_EQ(p.Ny, 5);
    for (int x = 0; x < 124; x++) {
        EXPECT_EQ(p.get(x, 2), 255);
        EXPECT_EQ(p.get(x, 1), 0);
    }
}

// Only the red channel counts, any non-zero red becomes 255; checked pixel by pixel against a
// direct read of the image, on a region large enough to be spread over worker threads.
TEST(font_text_lookup, texture_to_bitplane_red_channel_only)
{
    qovimage img;
    ASSERT_EQ(img.resize(301, 97), qovimage_success);
    unsigned int seed = 12345u;
    for (int i = 0; i < 4 * 301 * 97; i++) {
        seed = seed * 1103515245u + 12345u;
        const unsigned int v = (seed >> 16) & 0xFF;
        img[i] = (unsigned char)((i % 4 == 0) ? (v < 100 ? 0 : v < 120 ? 1 : v) : v);
    }
    struct region
    {
        int x0, y0, x1, y1, w, h;
    };
    const region regions[] = {
        {0, 0, 301, 97, 301, 97},       // whole image, 29197 pixels: threaded
        {3, 5, 250, 90, 247, 85},       // inner region, threaded
        {290, 90, 400, 200, 11, 7},     // clipped at right and bottom
        {10, 10, 10, 20, 0, 0},         // empty
        {20, 10, 10, 20, 0, 0},         // reversed
        {301, 0, 310, 5, 0, 0},         // entirely right of the image
        {-3, 0, 5, 5, 0, 0},            // left of the image: rejected
        {0, -1, 5, 5, 0, 0},            // above the image: rejected
    };
    for (const region& r : regions) {
        const qovbitplane p = texture_to_bitplane(&img, r.x0, r.y0, r.x1, r.y1);
        ASSERT_EQ(p.Nx, r.w) << r.x0 << "," << r.y0;
        ASSERT_EQ(p.Ny, r.h) << r.x0 << "," << r.y0;
        for (int y = 0; y < r.h; y++)
            for (int x = 0; x < r.w; x++) {
                const unsigned char red = img(0, r.x0 + x, r.y0 + y);
                ASSERT_EQ(p.get(x, y), red != 0 ? 255 : 0) << x << "," << y;
            }
    }
    EXPECT_EQ(texture_to_bitplane(nullptr, 0, 0, 5, 5).Nx, 0);
}

}  // namespace
