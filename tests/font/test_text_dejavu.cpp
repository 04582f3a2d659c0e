// The text road with a real face: an atlas built from DejaVu Sans, laid out and rasterized at its
// own size, must show each glyph exactly as the face loader rendered it, at the place its metrics
// say.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_fontfamily.hpp"
#include "font/qovcppfont4_rendertext.hpp"
#include "font/qovfontconverter4_freetypeffloader.hpp"

using namespace qov;
using namespace qov::font4;

namespace
{

const char* const dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class font_text_dejavu : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        FILE* f = std::fopen(dejavu, "rb");
        if (f == nullptr) return;
        std::fclose(f);
        range = new qovglyphrange;
        atlas = new qovfontatlas;
        ASSERT_EQ(ft_load_glyphrange(dejavu, 15, 32, 127, range), 1);
        range->typefacetype = typefacetype_normal;
        qovfontfamily family;
        family.addrange(*range);
        family.docalculations();
        ASSERT_EQ(family.build_fontatlas(atlas), 1);
    }
    static void TearDownTestSuite()
    {
        delete range;
        delete atlas;
        range = nullptr;
        atlas = nullptr;
    }
    void SetUp() override
    {
        if (atlas == nullptr) GTEST_SKIP() << dejavu << " is not installed";
    }

    static qovglyphrange* range;
    static qovfontatlas* atlas;
};

qovglyphrange* font_text_dejavu::range = nullptr;
qovfontatlas* font_text_dejavu::atlas = nullptr;

// Pen positions along one line, from the loader's own metrics; every glyph's mask must appear
// at pen + bearing, below the line top by lineascender - ybearing, and nothing else may be inked.
TEST_F(font_text_dejavu, line_shows_the_loaders_masks)
{
    const char* text = "Hig, W.?";
    rendertext_simple_pars pars;
    pars.textheight = (float)atlas->rendercontrol.lineheight;
    rendertext_simple_mesh mesh;
    ASSERT_EQ(rendertext_simple(qovstring(text), *atlas, pars, &mesh), 1);
    qovimage img;
    rendertext_rendertoimg(&mesh, atlas, &img);

    // The extent, from the metrics alone.
    const int asc = atlas->rendercontrol.lineascender;
    int pen = 0, xmin = 1 << 30, xmax = -(1 << 30), ymin = 1 << 30, ymax = -(1 << 30);
    for (const char* p = text; *p; p++) {
        const qovglyphmetrics& m = range->gmetrics[*p - 32];
        if (*p == ' ') {
            pen += atlas->rendercontrol.spacewidth;
            continue;
        }
        xmin = std::min(xmin, pen + m.xbearing);
        xmax = std::max(xmax, pen + m.xbearing + m.width);
        ymin = std::min(ymin, asc - m.ybearing);
        ymax = std::max(ymax, asc - m.ybearing + m.height);
        pen += m.hadvance;
    }
    ASSERT_EQ(img.Nx, xmax - xmin);
    ASSERT_EQ(img.Ny, ymax - ymin);

    // Expected ink: the union of the loader's 0/1 masks placed at their boxes (all glyphs paint
    // the same white and empty pixels erase nothing, so overlaps do not matter).
    qovbitplane expect;
    expect.resize(img.Nx, img.Ny);
    pen = 0;
    for (const char* p = text; *p; p++) {
        const qovglyphmetrics& m = range->gmetrics[*p - 32];
        if (*p == ' ') {
            pen += atlas->rendercontrol.spacewidth;
            continue;
        }
        const qovbitplane& g = range->gplanes[*p - 32];
        for (int y = 0; y < g.Ny; y++)
            for (int x = 0; x < g.Nx; x++)
                if (g.get(x, y) != 0)
                    expect.set(pen + m.xbearing + x - xmin, asc - m.ybearing + y - ymin, 1);
        pen += m.hadvance;
    }
    long inked = 0;
    for (int y = 0; y < img.Ny; y++)
        for (int x = 0; x < img.Nx; x++) {
            const qovpixel px = img.get_pixel(x, y);
            const qovpixel want =
                expect.get(x, y) ? qovpixel(255, 255, 255, 255) : qovpixel(0, 0, 0, 0);
            ASSERT_EQ(px, want) << "pixel " << x << "," << y;
            inked += expect.get(x, y);
        }
    EXPECT_GT(inked, 100);
}

// The lookups give back the loader's masks as 0/255 planes.
TEST_F(font_text_dejavu, getglyph_returns_the_loaders_mask)
{
    for (unsigned int c = 33; c < 127; c++) {
        const qovbitplane got = atlas->getglyph(c, typefacetype_normal);
        const qovbitplane& want = range->gplanes[c - 32];
        ASSERT_EQ(got.Nx, want.Nx) << c;
        ASSERT_EQ(got.Ny, want.Ny) << c;
        for (int y = 0; y < want.Ny; y++)
            for (int x = 0; x < want.Nx; x++)
                ASSERT_EQ(got.get(x, y), want.get(x, y) ? 255 : 0) << c << " " << x << "," << y;
    }
}

}  // namespace
