// The simple text layout: placing, wrapping, alignment, clipping and the mesh it writes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "font/qovcppfont4_rendertext.hpp"
#include "tests/font/test_text_atlas.hpp"

using namespace qov;
using namespace qov::font4;

namespace
{

// One quad of a mesh, read back from the documented layout.
struct quad
{
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};

class font_text_layout : public ::testing::Test
{
  protected:
    qovfontatlas atlas = testatlas::make();
    rendertext_simple_mesh mesh;

    // Lays out `text` and returns the quads, checking the vertex order of every quad on the way.
    std::vector<quad> layout(const char* text, rendertext_simple_pars pars = {})
    {
        EXPECT_EQ(rendertext_simple(qovstring(text), atlas, pars, &mesh), 1);
        const long n = mesh.vertices.length / 18;
        EXPECT_EQ(mesh.vertices.length, 18 * n);
        EXPECT_EQ(mesh.texcoords.length, 12 * n);
        EXPECT_EQ(mesh.colors.length, 24 * n);
        std::vector<quad> out;
        for (long q = 0; q < n; q++) {
            const float* v = mesh.vertices.data + 18 * q;
            const float* t = mesh.texcoords.data + 12 * q;
            const quad r{v[0], v[1], v[12], v[13], t[0], t[1], t[8], t[9]};
            const float pos[18] = {r.x0, r.y0, 0, r.x1, r.y0, 0, r.x0, r.y1, 0,
                                   r.x1, r.y0, 0, r.x1, r.y1, 0, r.x0, r.y1, 0};
            const float uv[12] = {r.s0, r.t0, r.s1, r.t0, r.s0, r.t1,
                                  r.s1, r.t0, r.s1, r.t1, r.s0, r.t1};
            for (int i = 0; i < 18; i++) EXPECT_EQ(v[i], pos[i]) << "quad " << q << " float " << i;
            for (int i = 0; i < 12; i++) EXPECT_EQ(t[i], uv[i]) << "quad " << q << " float " << i;
            out.push_back(r);
        }
        return out;
    }
};

TEST_F(font_text_layout, first_glyph_box_and_pen_advance)
{
    const std::vector<quad> q = layout("AA");
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].x0, 1.0f);
    EXPECT_EQ(q[0].y0, 6.0f);
    EXPECT_EQ(q[0].x1, 9.0f);
    EXPECT_EQ(q[0].y1, 16.0f);
    EXPECT_EQ(q[1].x0, 9.0f + 1.0f);  // the second starts at pen x 9
    EXPECT_EQ(q[1].y0, 6.0f);
}

TEST_F(font_text_layout, line_feed_versus_carriage_return)
{
    std::vector<quad> q = layout("A\nB");
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1].x0, 0.0f);
    EXPECT_EQ(q[1].y0, 20.0f + 15.0f - 10.0f);  // one lineheight below, B's ybearing is 10

    q = layout("A\rB");
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1].x0, 0.0f);  // back at pen x 0, on line 0, over the A
    EXPECT_EQ(q[1].y0, 5.0f);
}

struct advance_case
{
    const char* text;
    float second_x0;  // x0 of the second quad
};

TEST_F(font_text_layout, blanks_advance_without_quads)
{
    const advance_case cases[] = {
        {"A B", 9 + 5},               // space: spacewidth, B has no bearing
        {"A\tB", 9 + 13},             // tab: one fixed advance of tabwidth
        {"A \t B", 9 + 5 + 13 + 5},   // no tab stops
        {"A\x01\x7f" "B", 9},         // control codes and DEL: no advance
        {"A\xe4\xb8\x80" "B", 9},     // outside every range: dropped, no advance
        {"A~B", 9},                   // missing glyph: zero-size quad, no advance (third quad)
    };
    for (const advance_case& t : cases) {
        const std::vector<quad> q = layout(t.text);
        ASSERT_GE(q.size(), 2u) << t.text;
        EXPECT_EQ(q.back().x0, t.second_x0) << t.text;
    }
    EXPECT_EQ(layout("A B").size(), 2u);
    EXPECT_EQ(layout("A\t\x01\x7f\xe4\xb8\x80" "B").size(), 2u);
}

// Scaling: the space and tab advances follow the scale as the glyph metrics do.
TEST_F(font_text_layout, twice_the_textheight_doubles_every_measure)
{
    rendertext_simple_pars pars;
    pars.textheight = 40.0f;
    const std::vector<quad> q = layout("A \tA\nA", pars);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].x0, 2.0f);
    EXPECT_EQ(q[0].y0, 12.0f);
    EXPECT_EQ(q[0].x1, 18.0f);
    EXPECT_EQ(q[0].y1, 32.0f);
    EXPECT_EQ(q[1].x0, 2.0f * (9 + 5 + 13 + 1));
    EXPECT_EQ(q[2].y0, 40.0f + 12.0f);
    // Texel coordinates stay in atlas texels.
    EXPECT_EQ(q[0].s1 - q[0].s0, 8.0f);
    EXPECT_EQ(q[0].t1 - q[0].t0, 10.0f);
}

TEST_F(font_text_layout, missing_glyph_is_a_zero_size_quad_at_the_pen)
{
    const std::vector<quad> q = layout("A~");
    ASSERT_EQ(q.size(), 2u);
    const quad m = q[1];
    EXPECT_EQ(m.x0, 9.0f);
    EXPECT_EQ(m.x1, 9.0f);
    EXPECT_EQ(m.y0, 15.0f);
    EXPECT_EQ(m.y1, 15.0f);
    EXPECT_EQ(m.s0, 0.0f);  // slot 0: the no-char cell
    EXPECT_EQ(m.t0, 0.0f);
    EXPECT_EQ(m.s1, 0.0f);
    EXPECT_EQ(m.t1, 0.0f);
}

TEST_F(font_text_layout, texture_coordinates_of_slot_53)
{
    const std::vector<quad> q = layout("E");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].s0, 40.0f);  // column 53 mod 51 = 2, 2 x 20
    EXPECT_EQ(q[0].t0, 30.0f);  // row 53 div 51 = 1, 1 x 30
    EXPECT_EQ(q[0].s1, 48.0f);
    EXPECT_EQ(q[0].t1, 40.0f);
}

TEST_F(font_text_layout, typeface_has_no_fallback)
{
    rendertext_simple_pars pars;
    pars.typefacetype = typefacetype_bold;
    // 'a' and the space lie only in normal ranges: 'a' is dropped without advance, while a
    // space always advances by spacewidth.
    std::vector<quad> q = layout("Aa A", pars);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].x1 - q[0].x0, 9.0f);  // the bold A
    EXPECT_EQ(q[1].x0, 10.0f + 5.0f + 1.0f);
    EXPECT_EQ(q[0].s0, 8.0f * 20.0f);

    pars.typefacetype = typefacetype_italic;
    EXPECT_EQ(layout("AB", pars).size(), 0u);
}

TEST_F(font_text_layout, wrap_after_the_third_glyph)
{
    rendertext_simple_pars pars;
    pars.hboxmode = 2;
    pars.maxwidth = 30.0f;
    const std::vector<quad> q = layout("AAAAA", pars);
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[2].x0, 18.0f + 1.0f);
    EXPECT_EQ(q[2].y0, 6.0f);
    EXPECT_EQ(q[3].x0, 1.0f);  // 27 + 9 > 30
    EXPECT_EQ(q[3].y0, 26.0f);
    EXPECT_EQ(q[4].x0, 10.0f);

    // Without hboxmode 2 the same maxwidth does not wrap.
    pars.hboxmode = 1;
    pars.maxwidth = 1000.0f;
    EXPECT_EQ(layout("AAAAA", pars)[3].y0, 6.0f);
}

// An item wider than maxwidth opens a new line even on an empty line, spaces included (the
// glyphs are then clipped away, so the lines are read from the cursors).
TEST_F(font_text_layout, wrap_of_items_wider_than_the_box)
{
    rendertext_simple_pars pars;
    pars.hboxmode = 2;
    pars.maxwidth = 4.0f;
    rendertext_simple_premesh pm;
    for (unsigned int c : {65u, 32u, 65u, 0u}) pm.codepoints.append(c);
    pm.cursors.resize(pm.codepoints.length);
    _rendertext_local_fapars fa;
    fa.lineheight = 20.0f;
    fa.lineascender = 15.0f;
    fa.spacewidth = 5.0f;
    fa.scale = 1.0f;
    rendertext_simple_populatecursors(pm, pars, fa, atlas);
    EXPECT_EQ(pm.cursors[0].line, 1);  // line 0 stays empty
    EXPECT_EQ(pm.cursors[0].bbox.y0, 26.0f);
    EXPECT_EQ(pm.cursors[1].line, 2);  // the space opens a line of its own
    EXPECT_EQ(pm.cursors[1].bbox, fbbox2d(0, 40, 5, 60));
    EXPECT_EQ(pm.cursors[2].line, 3);
    EXPECT_EQ(pm.cursors[2].bbox.x0, 1.0f);
    EXPECT_EQ(pm.cursors[3].line, 3);  // the final 0 takes no wrap test
    EXPECT_EQ(pm.curline, 3);
    EXPECT_EQ(layout("A A", pars).size(), 0u);
}

struct align_case
{
    const char* what;
    const char* text;
    int32_t halign;
    float maxwidth;
    float first_x0;
};

TEST_F(font_text_layout, horizontal_alignment)
{
    const align_case cases[] = {
        // BBBB spans x 0 to 40: centred in 100 it moves by 30.
        {"centre", "BBBB", 1, 100.0f, 30.0f},
        // 'A' spans 1 to 9 (the final cursor sits at 9): shift 50 - 5.
        {"centre, odd span", "A", 1, 100.0f, 46.0f},
        // 12 As span 1 to 108: centring would start at -3.5, so the line starts at 0.
        {"centre, overflow clamped", "AAAAAAAAAAAA", 1, 100.0f, 0.0f},
        // BBBBBB ends at 60: right-aligned to 100 it moves by 40.
        {"right", "BBBBBB", 2, 100.0f, 40.0f},
        // Right alignment does not clamp.
        {"right, overflow", "BBBBBBBBBBBB", 2, 100.0f, -20.0f},
        {"no alignment without a positive maxwidth", "BBBB", 1, 0.0f, 0.0f},
        {"unknown alignment value", "BBBB", 3, 100.0f, 0.0f},
    };
    for (const align_case& t : cases) {
        rendertext_simple_pars pars;
        pars.halign = t.halign;
        pars.maxwidth = t.maxwidth;
        const std::vector<quad> q = layout(t.text, pars);
        ASSERT_FALSE(q.empty()) << t.what;
        EXPECT_EQ(q[0].x0, t.first_x0) << t.what;
    }
}

// Each line is aligned on its own; a line after a line feed contains that feed's cursor at x 0.
TEST_F(font_text_layout, alignment_is_per_line)
{
    rendertext_simple_pars pars;
    pars.halign = 2;
    pars.maxwidth = 100.0f;
    const std::vector<quad> q = layout("BBBB\nBB", pars);
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q[0].x0, 60.0f);
    EXPECT_EQ(q[4].x0, 80.0f);
    EXPECT_EQ(q[4].y0, 20.0f + 5.0f);

    pars.halign = 1;
    const std::vector<quad> c = layout("BBBB\nBB", pars);
    EXPECT_EQ(c[0].x0, 30.0f);
    EXPECT_EQ(c[4].x0, 40.0f);
}

TEST_F(font_text_layout, vertical_alignment)
{
    rendertext_simple_pars pars;
    pars.valign = 2;
    pars.maxheight = 50.0f;
    // The space on line 1 reaches down to y 40: bottom-aligned in 50 everything moves by 10.
    std::vector<quad> q = layout("A\n A", pars);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].y0, 6.0f + 10.0f);
    EXPECT_EQ(q[1].y0, 26.0f + 10.0f);

    // Centred: extent 0 (the first line's top, from the final cursor) ... 16 in 50: 0.5 * 50 - 8.
    pars.valign = 1;
    q = layout("A", pars);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].y0, 6.0f + 17.0f);

    pars.maxheight = -1.0f;
    EXPECT_EQ(layout("A", pars)[0].y0, 6.0f);
}

TEST_F(font_text_layout, clipping_drops_glyphs_outside_the_window)
{
    rendertext_simple_pars pars;
    pars.hboxmode = 1;
    pars.clipx = 10.0f;
    pars.maxwidth = 20.0f;
    // 'C' spans x 5 to 12 (dropped), 'D' after the CR spans 10 to 30 (kept).
    std::vector<quad> q = layout("C\rD", pars);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].x0, 10.0f);
    EXPECT_EQ(q[0].x1, 30.0f);

    // Vertical window: the second line (y 26 to 36) lies below clipy + maxheight = 20.
    rendertext_simple_pars v;
    v.vboxmode = 1;
    v.clipy = 0.0f;
    v.maxheight = 20.0f;
    q = layout("A\nA", v);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].y0, 6.0f);

    // The clip window moves nothing, alignment still measures from 0.
    v.clipy = 25.0f;
    q = layout("A\nA", v);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].y0, 26.0f);
}

TEST_F(font_text_layout, colour_of_every_vertex)
{
    rendertext_simple_pars pars;
    pars.color = qovpixel(10, 20, 30, 40);
    layout("AB", pars);
    ASSERT_EQ(mesh.colors.length, 48);
    for (long i = 0; i < 48; i++) EXPECT_EQ(mesh.colors[i], (float)(10 * (i % 4 + 1)));
}

TEST_F(font_text_layout, empty_and_blank_texts_give_an_empty_mesh)
{
    for (const char* t : {"", " \t\n\r", "\x01\x02", "\xe4\xb8\x80", "\xc3"}) {
        layout("AB");  // a filled mesh is emptied again
        EXPECT_EQ(layout(t).size(), 0u) << t;
        EXPECT_EQ(mesh.vertices.length, 0);
        EXPECT_EQ(mesh.texcoords.length, 0);
        EXPECT_EQ(mesh.colors.length, 0);
    }
}

TEST_F(font_text_layout, reused_mesh_is_sized_exactly)
{
    layout("AAAAAAAA");
    layout("AB");
    EXPECT_EQ(mesh.vertices.length, 36);
    EXPECT_EQ(mesh.vertices.capacity, 36);
    EXPECT_EQ(mesh.colors.capacity, 48);
}

struct badatlas_case
{
    const char* what;
    int32_t lineheight, Ncols, TNx, TNy;
};

// An atlas that cannot be laid out: -1 and an empty mesh, no division by zero.
TEST_F(font_text_layout, atlas_that_cannot_be_laid_out)
{
    const badatlas_case cases[] = {
        {"lineheight 0", 0, 51, 20, 30}, {"Ncols 0", 20, 0, 20, 30},
        {"Ncols negative", 20, -3, 20, 30}, {"TNx 0", 20, 51, 0, 30},
        {"TNy negative", 20, 51, 20, -1},
    };
    for (const badatlas_case& t : cases) {
        qovfontatlas bad = testatlas::make();
        bad.rendercontrol.lineheight = t.lineheight;
        bad.Ncols = t.Ncols;
        bad.TNx = t.TNx;
        bad.TNy = t.TNy;
        layout("AB");
        EXPECT_EQ(rendertext_simple(qovstring("AB"), bad, rendertext_simple_pars(), &mesh), -1)
            << t.what;
        EXPECT_EQ(mesh.vertices.length, 0) << t.what;
        EXPECT_EQ(mesh.texcoords.length, 0) << t.what;
        EXPECT_EQ(mesh.colors.length, 0) << t.what;
    }
    EXPECT_EQ(rendertext_simple(qovstring("AB"), atlas, rendertext_simple_pars(), nullptr), -1);
}

// The steps one by one: every code point gets a cursor, the final 0 included.
TEST_F(font_text_layout, cursors_of_the_placing_step)
{
    rendertext_simple_premesh pm;
    const unsigned int cps[] = {'A', 10, 32, 0x4E00, '~', 0};
    for (unsigned int c : cps) pm.codepoints.append(c);
    pm.cursors.resize(pm.codepoints.length);
    _rendertext_local_fapars fa;
    fa.lineheight = 20.0f;
    fa.lineascender = 15.0f;
    fa.spacewidth = 5.0f;
    fa.tabwidth = 13.0f;
    fa.Ncols = 51;
    fa.TNx = 20;
    fa.TNy = 30;
    fa.scale = 1.0f;
    EXPECT_EQ(rendertext_simple_populatecursors(pm, rendertext_simple_pars(), fa, atlas), 0);
    EXPECT_EQ(pm.nglyphs, 2);
    EXPECT_EQ(pm.curline, 1);
    const rendertext_simple_cursor* c = pm.cursors.data;
    EXPECT_EQ(c[0].drawable, 1);
    EXPECT_EQ(c[0].line, 0);
    EXPECT_EQ(c[1].drawable, 0);
    EXPECT_EQ(c[1].line, 1);  // the line feed belongs to the new line
    EXPECT_EQ(c[1].bbox, fbbox2d(0, 20, 0, 20));
    EXPECT_EQ(c[2].bbox, fbbox2d(0, 20, 5, 40));
    EXPECT_EQ(c[3].drawable, 0);
    EXPECT_EQ(c[3].rangeindex, -1);
    EXPECT_EQ(c[3].bbox, fbbox2d(5, 20, 5, 20));
    EXPECT_EQ(c[4].drawable, 1);
    EXPECT_EQ(c[4].slot, 0);
    EXPECT_EQ(c[4].metrics.haschar, glyph_missing);
    EXPECT_EQ(c[5].drawable, 0);
    EXPECT_EQ(c[5].bbox, fbbox2d(5, 20, 5, 20));
}

TEST(font_text_bbox, element_access)
{
    fbbox2d f(1.5f, 2.5f, 3.5f, 4.5f);
    const float fe[] = {1.5f, 2.5f, 3.5f, 4.5f, 1.5f, 1.5f};
    const int idx[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(f[idx[i]], fe[i]);
    f[2] = 9.0f;
    EXPECT_EQ(f.x1, 9.0f);
    const ibbox2d b(-1, 2, 3, 4);
    const int be[] = {-1, 2, 3, 4, -1, -1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(b[idx[i]], be[i]);
    EXPECT_EQ(fbbox2d(), fbbox2d(0, 0, 0, 0));
    EXPECT_EQ(ibbox2d(), ibbox2d(0, 0, 0, 0));
}

}  // namespace
