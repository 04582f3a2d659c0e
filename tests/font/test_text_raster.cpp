// The mesh rasterizer: extent and crop, stamping, colour, scaling and overwrite order, checked
// against the glyphs' known ink and against the per-quad composition of image operations
// (sub-image, rescale, red plane, mask) that the rasterizer must reproduce exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "font/qovcppfont4_rendertext.hpp"
#include "tests/font/test_text_atlas.hpp"

using namespace qov;
using namespace qov::font4;

namespace
{

// Appends one quad in the layout's vertex order.
void add_quad(rendertext_simple_mesh* m, float x0, float y0, float x1, float y1, float s0, float t0,
              float s1, float t1, const float rgba[4])
{
    const float v[18] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
    const float uv[12] = {s0, t0, s1, t0, s0, t1, s1, t0, s1, t1, s0, t1};
    for (float f : v) m->vertices.append(f);
    for (float f : uv) m->texcoords.append(f);
    for (int k = 0; k < 6; k++)
        for (int c = 0; c < 4; c++) m->colors.append(rgba[c]);
}

const float white[4] = {255, 255, 255, 255};

// The per-quad composition written out with the image operations, quad by quad.
void compose_reference(const rendertext_simple_mesh& mesh, const qovfontatlas& atlas,
                       qovimage* img)
{
    const long nv = mesh.vertices.length / 3;
    float xmin = mesh.vertices[0], xmax = xmin, ymin = mesh.vertices[1], ymax = ymin;
    for (long k = 0; k < nv; k++) {
        xmin = std::fmin(xmin, mesh.vertices[3 * k]);
        xmax = std::fmax(xmax, mesh.vertices[3 * k]);
        ymin = std::fmin(ymin, mesh.vertices[3 * k + 1]);
        ymax = std::fmax(ymax, mesh.vertices[3 * k + 1]);
    }
    img->resize((int)(xmax - xmin), (int)(ymax - ymin));
    const long nq = mesh.vertices.length / 18;
    for (long q = 0; q < nq; q++) {
        const float* v = mesh.vertices.data + 18 * q;
        const float* t = mesh.texcoords.data + 12 * q;
        const float* c = mesh.colors.data + 24 * q;
        const int px0 = (int)(v[0] - xmin), py0 = (int)(v[1] - ymin);
        const int px1 = (int)(v[12] - xmin), py1 = (int)(v[13] - ymin);
        const qovpixel col((unsigned char)(int)c[0], (unsigned char)(int)c[1],
                           (unsigned char)(int)c[2], (unsigned char)(int)c[3]);
        qovimage cell = atlas.texture.subimage((int)t[0], (int)t[1], (int)t[8], (int)t[9]);
        cell = cell.rescale(px1 - px0, py1 - py0);
        qovbitplane plane = cell.get_colorplane(0);
        img->apply_bitplane_mask(px0, py0, &plane, col, 1);
    }
}

void expect_same_image(const qovimage& a, const qovimage& b)
{
    ASSERT_EQ(a.Nx, b.Nx);
    ASSERT_EQ(a.Ny, b.Ny);
    if (a.Nx * a.Ny == 0) return;
    for (int y = 0; y < a.Ny; y++)
        for (int x = 0; x < a.Nx; x++)
            ASSERT_EQ(a.get_pixel(x, y), b.get_pixel(x, y)) << "pixel " << x << "," << y;
}

// Checks that the w x h pixels at (ox, oy) show glyph c's ink in `color` and nothing elsewhere
// inside that box.
void expect_glyph_at(const qovimage& img, unsigned int c, int ox, int oy, int w, int h,
                     qovpixel color)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            ASSERT_EQ(img.get_pixel(ox + x, oy + y),
                      testatlas::ink(c, x, y) ? color : qovpixel(0, 0, 0, 0))
                << (char)c << " pixel " << x << "," << y;
}

// The 8 x 10 image holds glyph 'B' stamped in `top` over glyph 'A' stamped in `below`: B's ink
// wins, A's ink shows where B has none, the rest is untouched.
void expect_b_over_a(const qovimage& img, qovpixel top, qovpixel below)
{
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 8; x++) {
            const qovpixel expect = testatlas::ink('B', x, y)   ? top
                                    : testatlas::ink('A', x, y) ? below
                                                                : qovpixel(0, 0, 0, 0);
            ASSERT_EQ(img.get_pixel(x, y), expect) << x << "," << y;
        }
}

class font_text_raster : public ::testing::Test
{
  protected:
    qovfontatlas atlas = testatlas::make();
    rendertext_simple_mesh mesh;
    qovimage image;

    void render(const char* text, rendertext_simple_pars pars = {})
    {
        ASSERT_EQ(rendertext_simple(qovstring(text), atlas, pars, &mesh), 1);
        image = qovimage();  // resizing keeps old pixels: start from a fresh image
        rendertext_rendertoimg(&mesh, &atlas, &image);
    }
};

TEST_F(font_text_raster, single_glyph_is_cropped_to_its_box)
{
    render("A");  // box (1, 6) to (9, 16)
    ASSERT_EQ(image.Nx, 8);
    ASSERT_EQ(image.Ny, 10);
    expect_glyph_at(image, 'A', 0, 0, 8, 10, qovpixel(255, 255, 255, 255));
}

TEST_F(font_text_raster, extent_spans_all_quads)
{
    render(" AA ");  // blanks are cropped: from the first A's left edge to the second's right
    ASSERT_EQ(image.Nx, 17);
    ASSERT_EQ(image.Ny, 10);
    expect_glyph_at(image, 'A', 0, 0, 8, 10, qovpixel(255, 255, 255, 255));
    expect_glyph_at(image, 'A', 9, 0, 8, 10, qovpixel(255, 255, 255, 255));

    // Two lines: from the highest glyph top (C, y 3) to the lowest bottom (j on line 1, y 38).
    render("C\nj");
    EXPECT_EQ(image.Ny, 38 - 3);
    // j's negative bearing puts its left edge at x -1: the image starts there.
    EXPECT_EQ(image.Nx, 12 - (-1));
    expect_glyph_at(image, 'C', 6, 0, 7, 12, qovpixel(255, 255, 255, 255));
    expect_glyph_at(image, 'j', 0, 24 - 3, 4, 14, qovpixel(255, 255, 255, 255));
}

// Zero-size quads of missing glyphs still count for the extent.
TEST_F(font_text_raster, missing_glyph_widens_the_extent)
{
    render("A  ~");
    EXPECT_EQ(image.Nx, 19 - 1);  // the missing glyph's point sits at pen x 19
    EXPECT_EQ(image.Ny, 10);
}

TEST_F(font_text_raster, mesh_without_a_vertex)
{
    const int lengths[] = {0, 2};
    for (int len : lengths) {
        rendertext_simple_mesh m;
        for (int i = 0; i < len; i++) m.vertices.append(1.0f);
        qovimage img;
        testing::internal::CaptureStdout();
        rendertext_rendertoimg(&m, &atlas, &img);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "rendertext_rendertoimg: mesh has less than 1 vertex!\n");
        EXPECT_EQ(img.Nx, 0);
        EXPECT_EQ(img.Ny, 0);
    }
    // An image passed in is left untouched.
    rendertext_simple_mesh m;
    image.resize(2, 2);
    image.set_pixel(1, 1, 1, 2, 3, 4);
    testing::internal::CaptureStdout();
    rendertext_rendertoimg(&m, &atlas, &image);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(image.Nx, 2);
    EXPECT_EQ(image.get_pixel(1, 1), qovpixel(1, 2, 3, 4));
}

TEST_F(font_text_raster, null_pointers_do_nothing)
{
    add_quad(&mesh, 0, 0, 8, 10, 20, 0, 28, 10, white);
    image.resize(3, 3);
    rendertext_rendertoimg(nullptr, &atlas, &image);
    rendertext_rendertoimg(&mesh, nullptr, &image);
    rendertext_rendertoimg(&mesh, &atlas, nullptr);
    EXPECT_EQ(image.Nx, 3);
}

struct colour_case
{
    float rgba[4];
    qovpixel expect;
};

TEST_F(font_text_raster, quad_colour_is_truncated_to_its_low_byte)
{
    const colour_case cases[] = {
        {{255, 0, 0, 255}, qovpixel(255, 0, 0, 255)},
        {{300, 12.9f, 0.5f, 256}, qovpixel(44, 12, 0, 0)},
        {{-1, 511, 1000, 128}, qovpixel(255, 255, 232, 128)},
    };
    const testatlas::glyph a = testatlas::find('A');
    for (const colour_case& t : cases) {
        rendertext_simple_mesh m;
        add_quad(&m, 1, 6, 9, 16, 20, 0, 28, 10, t.rgba);  // slot 1: 'A'
        qovimage img;
        rendertext_rendertoimg(&m, &atlas, &img);
        ASSERT_EQ(img.Nx, 8);
        expect_glyph_at(img, 'A', 0, 0, a.width, a.height, t.expect);
    }
}

TEST_F(font_text_raster, twice_the_textheight_scales_the_cell)
{
    rendertext_simple_pars pars;
    pars.textheight = 40.0f;
    render("A", pars);
    ASSERT_EQ(image.Nx, 16);
    ASSERT_EQ(image.Ny, 20);
    // Corner-aligned: the corners of the quad show the corners of the bitmap.
    const qovpixel ink(255, 255, 255, 255), none(0, 0, 0, 0);
    EXPECT_EQ(image.get_pixel(0, 0), testatlas::ink('A', 0, 0) ? ink : none);
    EXPECT_EQ(image.get_pixel(15, 19), testatlas::ink('A', 7, 9) ? ink : none);
    EXPECT_EQ(image.get_pixel(15, 0), testatlas::ink('A', 7, 0) ? ink : none);
    qovimage expect;
    compose_reference(mesh, atlas, &expect);
    expect_same_image(image, expect);
}

// The later quad's ink replaces the earlier one's; its empty pixels leave the earlier ink.
TEST_F(font_text_raster, later_quads_overwrite_earlier_ones)
{
    const float red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    add_quad(&mesh, 0, 0, 8, 10, 20, 0, 28, 10, red);   // 'A'
    add_quad(&mesh, 0, 0, 8, 10, 40, 0, 48, 10, blue);  // the top-left 8 x 10 of 'B'
    rendertext_rendertoimg(&mesh, &atlas, &image);
    ASSERT_EQ(image.Nx, 8);
    expect_b_over_a(image, qovpixel(0, 0, 255, 255), qovpixel(255, 0, 0, 255));
}

// Meshes of every kind of quad: unscaled and scaled, fractional positions, cells reaching past
// the texture's edge, negative-size and zero-size quads, overlaps, texture red values 0, 1 and
// more, with other channels that must not count. The image must equal the composition exactly.
TEST_F(font_text_raster, random_meshes_match_the_per_quad_composition)
{
    unsigned int seed = 2024u;
    auto rnd = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (unsigned int)n);
    };
    qovfontatlas tex;
    tex.texture.resize(64, 48);
    for (int i = 0; i < 64 * 48; i++) {
        const int r = rnd(10);
        tex.texture[4 * i] = (unsigned char)(r < 5 ? 0 : r < 7 ? 1 : rnd(256));
        tex.texture[4 * i + 1] = (unsigned char)rnd(256);
        tex.texture[4 * i + 3] = (unsigned char)rnd(256);
    }
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        rendertext_simple_mesh m;
        const int nq = 1 + rnd(12);
        for (int q = 0; q < nq; q++) {
            const float x0 = (float)rnd(40) + (rnd(3) == 0 ? 0.25f * rnd(4) : 0.0f);
            const float y0 = (float)rnd(30) + (rnd(3) == 0 ? 0.5f : 0.0f);
            const int s0 = rnd(70), t0 = rnd(52);
            const int cw = rnd(14) - 1, ch = rnd(14) - 1;
            const int kind = rnd(4);  // 0, 1: unscaled; 2: scaled; 3: shrunk
            const float qw = kind < 2 ? (float)cw : kind == 2 ? 2.5f * cw : 0.5f * cw;
            const float qh = kind < 2 ? (float)ch : kind == 2 ? 1.7f * ch : 0.6f * ch;
            const float col[4] = {(float)rnd(400), (float)rnd(256), (float)rnd(256), 255};
            add_quad(&m, x0, y0, x0 + qw, y0 + qh, (float)s0, (float)t0, (float)(s0 + cw),
                     (float)(t0 + ch), col);
        }
        qovimage got, expect;
        rendertext_rendertoimg(&m, &tex, &got);
        compose_reference(m, tex, &expect);
        expect_same_image(got, expect);
    }
}

struct size_case
{
    const char* what;
    float x1, y1;
    int result;
};

// The image is too large at 2^31 bytes; nothing is allocated, the image is left as it was.
TEST_F(font_text_raster, image_too_large_to_hold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const size_case cases[] = {
        {"just below 2^31 bytes", 32768.0f, 16383.0f, rendertext_imagesize_ok},
        {"exactly 2^31 bytes", 32768.0f, 16384.0f, rendertext_imagesize_toolarge},
        {"a million squared", 1e6f, 1e6f, rendertext_imagesize_toolarge},
        {"side beyond int", 3e9f, 0.0f, rendertext_imagesize_toolarge},
        {"infinite", inf, 5.0f, rendertext_imagesize_toolarge},
        {"not a number first", nan, 5.0f, rendertext_imagesize_toolarge},
        {"zero height", 1e9f, 0.0f, rendertext_imagesize_ok},
    };
    for (const size_case& t : cases) {
        rendertext_simple_mesh m;
        // A NaN in the first vertex poisons the extent; elsewhere it would be ignored.
        add_quad(&m, t.x1, t.y1, 0, 0, 0, 0, 8, 10, white);
        int w = -7, h = -7;
        EXPECT_EQ(rendertext_imagesize(&m, &w, &h, nullptr, nullptr), t.result) << t.what;
        if (t.result != rendertext_imagesize_ok) {
            EXPECT_EQ(w, -7) << t.what;
            qovimage img;
            img.resize(3, 3);
            img.set_pixel(0, 0, 9, 9, 9, 9);
            testing::internal::CaptureStdout();
            rendertext_rendertoimg(&m, &atlas, &img);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(out.rfind("rendertext_rendertoimg: ", 0), 0u) << t.what;
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << t.what;
            EXPECT_EQ(img.Nx, 3) << t.what;
            EXPECT_EQ(img.get_pixel(0, 0), qovpixel(9, 9, 9, 9)) << t.what;
        }
    }
}

// Vertices, texel corners or colours that no int can hold skip that quad or channel only.
TEST_F(font_text_raster, unrepresentable_values_skip_the_quad)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float hugecol[4] = {nan, 1e20f, -1e20f, 255};
    add_quad(&mesh, 0, 0, 8, 10, 20, 0, 28, 10, white);
    add_quad(&mesh, nan, 0, 8, 10, 20, 0, 28, 10, white);
    add_quad(&mesh, 0, 0, 8, 10, 3e9f, 0, 28, 10, white);
    add_quad(&mesh, 0, 0, 8, 10, 0, 0, 3e9f, 10, white);
    add_quad(&mesh, 0, 0, 8, 10, 40, 0, 48, 10, hugecol);
    rendertext_rendertoimg(&mesh, &atlas, &image);
    ASSERT_EQ(image.Nx, 8);
    expect_b_over_a(image, qovpixel(0, 0, 0, 255), qovpixel(255, 255, 255, 255));
}

}  // namespace
