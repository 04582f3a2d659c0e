// Building an atlas: grid sizing, slot numbering and build order, stamped pixels.

#include <gtest/gtest.h>

#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_fontfamily.hpp"
#include "tools/qovfontconverter4_convertfontatlas.hpp"
#include "tests/font/fonttest_util.hpp"

using namespace qov;
using namespace qov::font4;

namespace
{

// The expected sizes follow Ncols = 1024 / TNx and Nrows = Nglyphs / Ncols + 1, with the texture
// 1024 wide. When Nrows * TNy exceeds 2048, both are recomputed for a texture 2048 wide. For 20 x
// 30 cells and 4000 slots, 4000 / 51 + 1 = 79 rows of 30 make 2370, so 2048 / 20 = 102 columns and
// 4000 / 102 + 1 = 40 rows make 1200. The texture width is always the fixed 1024 or 2048, not
// Ncols * TNx.
TEST(font_atlas_build, GridSizing)
{
    struct sizecase
    {
        int32_t tnx, tny, nglyphs;
        int32_t ncols, nrows, width, height;
    };
    const sizecase cases[] = {
        {20, 30, 300, 51, 6, 1024, 180},
        {20, 30, 4000, 102, 40, 2048, 1200},   // 79 rows would be 2370 high
        {20, 5, 102, 51, 3, 1024, 15},         // a multiple of Ncols still gets a spare row
        {20, 32, 3213, 51, 64, 1024, 2048},    // exactly 2048 high stays 1024 wide
        {20, 32, 3264, 102, 33, 2048, 1056},   // one row more switches
        {1024, 10, 5, 1, 6, 1024, 60},         // widest cell that fits
        {700, 2, 3000, 2, 1501, 2048, 3002},   // the height is not tested again
        {1, 1, 0, 1024, 1, 1024, 1},
    };
    for (const sizecase& sc : cases) {
        SCOPED_TRACE(std::to_string(sc.tnx) + "x" + std::to_string(sc.tny) + " cells, " +
                     std::to_string(sc.nglyphs) + " slots");
        qovfontatlas a;
        a.TNx = sc.tnx;
        a.TNy = sc.tny;
        a.Nglyphs = sc.nglyphs;
        // Every case must succeed, including zero slots, where 0 / 1024 + 1 still gives a single
        // row one pixel high.
        ASSERT_EQ(buildfontatlas_setsizes(&a), 1);
        EXPECT_EQ(a.Ncols, sc.ncols);
        EXPECT_EQ(a.Nrows, sc.nrows);
        EXPECT_EQ(a.texture.Nx, sc.width);
        EXPECT_EQ(a.texture.Ny, sc.height);
    }
}

TEST(font_atlas_build, CellsThatCannotBeLaidOutFailInOrder)
{
    // Zero, negative and wider-than-1024 cells cannot give even one column. Each fails with -1,
    // prints exactly one line and leaves the texture unallocated.
    const int32_t widths[] = {0, 1025, -3};
    for (int32_t w : widths) {
        qovfontatlas a;
        a.TNx = w;
        a.TNy = 10;
        a.Nglyphs = 10;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(buildfontatlas_setsizes(&a), -1) << w;
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(a.texture.Nx, 0);
    }
    // A family whose only glyph has an empty bitmap.
    qovfontfamily f;
    // charindmax is exclusive, so 32 to 33 holds one entry. That glyph is marked present with an
    // advance but has zero size and an empty plane.
    qovglyphrange r;
    r.charindmin = 32;
    r.charindmax = 33;
    r.gmetrics.resize(1);
    r.gplanes.resize(1);
    r.gmetrics[0].haschar = 1;
    r.gmetrics[0].hadvance = 5;
    f.addrange(r);
    f.docalculations();
    qovfontatlas a;
    ::testing::internal::CaptureStdout();
    // The build returns -1 for this family instead of an atlas; its printed line is captured and
    // dropped so only the result is checked.
    EXPECT_EQ(f.build_fontatlas(&a), -1);
    ::testing::internal::GetCapturedStdout();
}

// A glyph whose mask is a w x h block with its top-left pixel cleared, so a misplaced or
// mirrored stamp shows.
qovbitplane block(int w, int h)
{
    // A resize result of 0 counts as success. A zero width or height leaves the plane empty, as
    // the space glyph below needs.
    qovbitplane p;
    if (w > 0 && h > 0 && p.resize(w, h) == 0) {
        p.setall(1);
        p.at(0, 0) = 0;
    }
    return p;
}

void addglyphentry(qovglyphrange* r, uint32_t c, int w, int h)
{
    // c must lie in [charindmin, charindmax), since it indexes both vectors directly with no
    // check.
    const long i = (long)(c - r->charindmin);
    r->gmetrics[i].haschar = 1;
    r->gmetrics[i].width = w;
    r->gmetrics[i].height = h;
    r->gplanes[i] = block(w, h);
}

qovglyphrange emptyrange(int32_t typeface, uint32_t min, uint32_t max)
{
    // Entries start default-constructed, so every code point not given through addglyphentry is
    // missing; max is exclusive, giving max - min entries.
    qovglyphrange r;
    r.typefacetype = typeface;
    r.charheight = 11;
    r.charindmin = min;
    r.charindmax = max;
    r.gmetrics.resize(max - min);
    r.gplanes.resize(max - min);
    return r;
}

TEST(font_atlas_build, SlotsFollowBuildOrderItalicBeforeBold)
{
    qovfontfamily f;
    f.charheight = 11;
    // Added out of order on purpose.
    qovglyphrange bold = emptyrange(1, 65, 67);
    addglyphentry(&bold, 65, 3, 4);
    addglyphentry(&bold, 66, 2, 2);
    qovglyphrange bolditalic = emptyrange(3, 65, 66);
    addglyphentry(&bolditalic, 65, 4, 4);
    qovglyphrange italic = emptyrange(2, 65, 66);
    addglyphentry(&italic, 65, 1, 3);
    qovglyphrange normal = emptyrange(0, 30, 36);  // 30, 31 control; 32 space; 33-35
    addglyphentry(&normal, 32, 0, 0);              // a space with an empty bitmap
    addglyphentry(&normal, 33, 2, 5);
    addglyphentry(&normal, 35, 5, 3);              // 34 is missing
    for (qovglyphrange* r : {&bold, &bolditalic, &italic, &normal}) {
        r->docalculations();
        f.addrange(*r);
    }
    f.rendercontrol = qovfontfamily_rendercontrol{4, 12, 9, 6};
    f.docalculations();
    qovfontatlas a;
    ASSERT_EQ(f.build_fontatlas(&a), 1);

    EXPECT_EQ(a.charheight, 11);
    // The cell is the widest and tallest glyph: 5 wide from code 35 and 5 high from code 33, which
    // outweigh the 4 x 4 bold italic glyph.
    EXPECT_EQ(a.TNx, 5);
    EXPECT_EQ(a.TNy, 5);
    // One slot for the nochar box plus the glyphs of each range: 3 normal (32, 33, 35), 1 italic,
    // 2 bold, 1 bold italic.
    EXPECT_EQ(a.Nglyphs, 1 + 3 + 1 + 2 + 1);
    EXPECT_EQ(a.Nfilled, a.Nglyphs);
    EXPECT_EQ(a.use_nochar, 1);
    EXPECT_EQ(a.nocharmetrics, f.nocharmetrics);
    EXPECT_EQ(a.rendercontrol, f.rendercontrol);
    ASSERT_EQ(a.ranges.size(), 4);
    // Ranges come out in build order normal 0, italic 2, bold 1, bold italic 3, whatever order
    // they were added in.
    const int32_t typefaces[] = {0, 2, 1, 3};
    for (int i = 0; i < 4; i++) EXPECT_EQ(a.ranges[i].typefacetype, typefaces[i]);

    // Slot 0 is the nochar box. Control codes 30 and 31 get -1 and the missing 34 points to 0. The
    // space takes a slot of its own despite its empty bitmap, and numbering continues across
    // ranges in build order.
    const std::vector<int32_t> slots[] = {{-1, -1, 1, 2, 0, 3}, {4}, {5, 6}, {7}};
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(a.ranges[i].slots.size(), (long)slots[i].size());
        for (size_t j = 0; j < slots[i].size(); j++)
            EXPECT_EQ(a.ranges[i].slots[(long)j], slots[i][j]) << "range " << i << " entry " << j;
    }
    EXPECT_EQ(a.ranges[0].charindmin, 30);
    EXPECT_EQ(a.ranges[0].charindmax, 36);
    // The metrics are copied from the family's normal range; the missing 34 reads haschar 255
    // there.
    EXPECT_EQ(a.ranges[0].gmetrics, f.normalranges[0].gmetrics);
    EXPECT_EQ(a.ranges[0].gmetrics[4].haschar, 255);
}

// Every texture pixel, computed independently from the slots: inside a glyph's stamped mask
// opaque white where the mask is set, else transparent black.
TEST(font_atlas_build, PixelsAreExactlyOpaqueWhiteOrTransparentBlack)
{
    qovfontfamily f;
    // Codes 65 to 124, with each multiple of 7 (70, 77, ...) left missing and sizes from 1 x 2 up
    // to 9 x 6.
    qovglyphrange r = emptyrange(0, 65, 65 + 60);
    for (uint32_t c = 65; c < 65 + 60; c++)
        if (c % 7 != 0) addglyphentry(&r, c, 1 + c % 9, 2 + c % 5);
    r.docalculations();
    f.addrange(r);
    f.rendercontrol = qovfontfamily_rendercontrol{1, 1, 1, 1};  // a box too small to draw
    f.docalculations();
    qovfontatlas a;
    ASSERT_EQ(f.build_fontatlas(&a), 1);
    const int cols = a.Ncols;
    // Everything starts as transparent black, and only set mask pixels become 255 in all four
    // channels, so a stray box pixel or a shifted stamp shows as a mismatch.
    std::vector<unsigned char> expected(4u * a.texture.Nx * a.texture.Ny, 0);
    for (long i = 0; i < r.gmetrics.size(); i++) {
        const int32_t slot = a.ranges[0].slots[i];
        // A missing glyph must point at slot 0, the nochar cell, and stamp nothing of its own.
        if (r.gmetrics[i].haschar != 1) {
            EXPECT_EQ(slot, 0);
            continue;
        }
        const qovbitplane& p = r.gplanes[i];
        // Slots fill the grid row by row: slot s sits at column s % Ncols and row s / Ncols, with
        // the mask's top-left on the cell's top-left.
        const int x0 = (slot % cols) * a.TNx, y0 = (slot / cols) * a.TNy;
        for (int y = 0; y < p.Ny; y++)
            for (int x = 0; x < p.Nx; x++)
                if (p.at(x, y))
                    for (int c = 0; c < 4; c++)
                        expected[4u * ((y0 + y) * a.texture.Nx + x0 + x) + c] = 255;
    }
    // ASSERT stops at the first differing byte, so a broken build reports one position rather than
    // thousands.
    for (size_t i = 0; i < expected.size(); i++)
        ASSERT_EQ(a.texture.data[i], expected[i]) << "byte " << i;
}

// The nochar box is drawn from slot 0 at the origin without being clipped to its cell, so its
// 6-pixel width runs into slot 1's cell at columns 3 to 5.
TEST(font_atlas_build, OversizedNocharBoxSpillsIntoLaterCells)
{
    qovfontfamily f;
    qovglyphrange r = emptyrange(0, 65, 67);
    addglyphentry(&r, 65, 3, 3);
    addglyphentry(&r, 66, 3, 3);
    r.docalculations();
    f.addrange(r);
    f.rendercontrol = qovfontfamily_rendercontrol{6, 18, 3, 3};  // box 6 x 3, cells 3 x 3
    f.docalculations();
    qovfontatlas a;
    ASSERT_EQ(f.build_fontatlas(&a), 1);
    // The box's top edge runs on row 1 from column 1 to 4: into slot 1's cell.
    for (int x = 1; x <= 4; x++) EXPECT_EQ(a.texture.get_pixel(x, 1).a, 255) << x;
    // Slot 1's own stamp stays intact beside the box edge: its cleared corner at (3,0) is still
    // transparent and its next pixel opaque.
    EXPECT_EQ(a.texture.get_pixel(3, 0).a, 0);   // slot 1's cleared corner
    EXPECT_EQ(a.texture.get_pixel(4, 0).a, 255); // slot 1's own pixel
}

// The maker's atlas from the DejaVu faces: ranges, spacing, and every glyph's cell against
// FreeType's own bitmap of that face.
TEST(font_atlas_build, MakerAtlasGlyphsMatchFreeTypeInTheirCells)
{
    const std::string faces[4] = {fonttest::dejavu_sans, fonttest::dejavu_bold,
                                  fonttest::dejavu_oblique, fonttest::dejavu_boldoblique};
    const char* const paths[4] = {faces[0].c_str(), faces[1].c_str(), faces[2].c_str(),
                                  faces[3].c_str()};
    qovfontatlas a;
    // The four faces are built at size 15 into 20 ranges: 4 typefaces times 5 code-point bounds.
    ASSERT_EQ(convertfontatlas_build(paths, 15, &a), 1);
    EXPECT_EQ(a.rendercontrol.spacewidth, 7);
    EXPECT_EQ(a.rendercontrol.tabwidth, 21);
    ASSERT_EQ(a.ranges.size(), 20);
    // Each typeface carries the same five ranges with exclusive upper bounds; the ranges are
    // grouped per typeface in build order 0, 2, 1, 3.
    const int32_t bounds[5][2] = {{0, 256}, {256, 512}, {880, 1023}, {1136, 1279}, {1424, 1439}};
    const int32_t order[4] = {0, 2, 1, 3};
    // Identity mapping: typeface t is read from faces[t], so typeface 2 is the oblique file.
    const int facefile[4] = {0, 1, 2, 3};  // typeface number -> face file
    // The nochar box is drawn from the origin and may cover later cells, so pixels inside it are
    // checked only where the glyph has ink.
    const int nochar_w = a.nocharmetrics.width, nochar_h = a.nocharmetrics.height;
    int32_t nextslot = 1;
    for (int t = 0; t < 4; t++) {
        fonttest::reffont ref(faces[facefile[order[t]]], 15);
        ASSERT_NE(ref.face, nullptr);
        for (int k = 0; k < 5; k++) {
            const qovfontatlas_glyphrange& r = a.ranges[t * 5 + k];
            EXPECT_EQ(r.typefacetype, order[t]);
            ASSERT_EQ(r.charindmin, bounds[k][0]);
            ASSERT_EQ(r.charindmax, bounds[k][1]);
            for (int32_t c = r.charindmin; c < r.charindmax; c++) {
                SCOPED_TRACE("typeface " + std::to_string(order[t]) + " code point " +
                             std::to_string(c));
                const fonttest::refglyph g = ref.render((uint32_t)c);
                const int32_t slot = r.slots[c - r.charindmin];
                if (!g.mapped) {
                    // An unmapped code point gets -1 when font4_whitespacenochar accepts it, else
                    // 0, the nochar cell.
                    EXPECT_EQ(slot, font4_whitespacenochar((uint32_t)c) ? -1 : 0);
                    continue;
                }
                // Mapped glyphs take consecutive slots from 1 in build order, with no gaps left
                // for unmapped code points.
                ASSERT_EQ(slot, nextslot++);
                const int x0 = (slot % a.Ncols) * a.TNx, y0 = (slot / a.Ncols) * a.TNy;
                ASSERT_LE(g.width, a.TNx);
                ASSERT_LE(g.rows, a.TNy);
                for (int y = 0; y < a.TNy; y++)
                    for (int x = 0; x < a.TNx; x++) {
                        // Any non-zero FreeType coverage counts as ink, so partly covered pixels
                        // must become fully opaque white.
                        const bool ink = x < g.width && y < g.rows && g.coverage[y * g.width + x];
                        const qovpixel px = a.texture.get_pixel(x0 + x, y0 + y);
                        const bool inbox = x0 + x < nochar_w && y0 + y < nochar_h;
                        if (ink || !inbox) {
                            ASSERT_EQ(px, ink ? qovpixel(255, 255, 255, 255) : qovpixel())
                                << x << "," << y;
                        }
                    }
            }
        }
    }
    // nextslot ends one past the last glyph slot, which is the slot count including slot 0 for the
    // nochar box.
    EXPECT_EQ(a.Nfilled, nextslot);
    EXPECT_EQ(a.Nglyphs, nextslot);
}

}  // namespace
