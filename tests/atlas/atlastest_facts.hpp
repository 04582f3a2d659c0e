/*
 * Checks, through gtest expectations, that two atlases agree: their resolved facts field by field
 * and their pages pixel by pixel. expect_same_facts walks each typeface's face, handing every
 * glyph and the no-char glyph to expect_same_glyph, then the atlas-wide fields. all_kerning
 * flattens the kerning that atlas::facts_of yields into one vector in face order. Failures are
 * labelled by typeface through SCOPED_TRACE, or by glyph code or page index.
 */
#ifndef ATLASTEST_FACTS_HPP
#define ATLASTEST_FACTS_HPP

// Comparing two atlases' resolved facts field by field, and their pages pixel by pixel.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "font/atlas/resolved.hpp"

namespace atlastest
{

using namespace qov;

inline void expect_same_glyph(const atlas::resolved_glyph& a, const atlas::resolved_glyph& b)
{
    EXPECT_EQ(a.code, b.code);
    // Every field after the code streams a.code, so a failure names the glyph it belongs to.
    EXPECT_EQ(a.rendered, b.rendered) << a.code;
    EXPECT_EQ(a.slot, b.slot) << a.code;
    EXPECT_EQ(a.box, b.box) << a.code;
    EXPECT_EQ(a.xbearing, b.xbearing) << a.code;
    EXPECT_EQ(a.ybearing, b.ybearing) << a.code;
    EXPECT_EQ(a.width, b.width) << a.code;
    EXPECT_EQ(a.height, b.height) << a.code;
    EXPECT_EQ(a.advance64, b.advance64) << a.code;
}

// Every field of two resolved values.
inline void expect_same_facts(const atlas::resolved& a, const atlas::resolved& b)
{
    for (int32_t t = 0; t < atlas::typeface_count; t++) {
        // Labels every failure of this face with its typeface index t.
        SCOPED_TRACE(t);
        const atlas::resolved_face& f = a.faces[t];
        const atlas::resolved_face& g = b.faces[t];
        EXPECT_EQ(f.present, g.present);
        EXPECT_EQ(f.has_ranges, g.has_ranges);
        EXPECT_STREQ(f.family, g.family);
        EXPECT_STREQ(f.style, g.style);
        EXPECT_EQ(f.ascender64, g.ascender64);
        EXPECT_EQ(f.descender64, g.descender64);
        EXPECT_EQ(f.lineheight64, g.lineheight64);
        EXPECT_EQ(f.underline_position64, g.underline_position64);
        EXPECT_EQ(f.underline_thickness64, g.underline_thickness64);
        // ASSERT_EQ returns from the whole function on a size mismatch, so the loop never indexes
        // past the shorter list; the remaining typefaces and atlas-wide fields then go unchecked.
        ASSERT_EQ(f.glyphs.size(), g.glyphs.size());
        for (long i = 0; i < f.glyphs.size(); i++) expect_same_glyph(f.glyphs[i], g.glyphs[i]);
        EXPECT_TRUE(f.kerning == g.kerning);
        EXPECT_EQ(std::memcmp(f.ascii, g.ascii, sizeof f.ascii), 0);
    }
    EXPECT_EQ(a.has_nochar, b.has_nochar);
    expect_same_glyph(a.nochar, b.nochar);
    EXPECT_EQ(a.space_width, b.space_width);
    EXPECT_EQ(a.em64, b.em64);
    EXPECT_EQ(a.asked_size, b.asked_size);
    EXPECT_EQ(a.asked_unit, b.asked_unit);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.pack, b.pack);
    EXPECT_EQ(a.spread, b.spread);
    EXPECT_EQ(a.padding, b.padding);
    // Pages are compared here only by channel count and size; their pixels are compared by
    // expect_same_pages.
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (long p = 0; p < a.pages.size(); p++) {
        EXPECT_EQ(a.pages[p].channels, b.pages[p].channels);
        EXPECT_EQ(a.pages[p].width, b.pages[p].width);
        EXPECT_EQ(a.pages[p].height, b.pages[p].height);
    }
    EXPECT_TRUE(a.slot_boxes == b.slot_boxes);
}

// Every face's kerning pairs from the atlas's facts (its records resolved when it carries
// none), face by face, each face's sorted by (left, right).
inline std::vector<atlas::kern_pair> all_kerning(const atlas::atlas& a)
{
    atlas::resolved scratch;
    const atlas::resolved* r = nullptr;
    std::vector<atlas::kern_pair> out;
    // r ends up pointing either at facts the atlas holds or at scratch; any status but ok gives
    // the empty vector.
    if (atlas::facts_of(a, &scratch, &r) != atlas::status::ok) return out;
    for (const atlas::resolved_face& f : r->faces)
        for (long i = 0; i < f.kerning.size(); i++) out.push_back(f.kerning[i]);
    return out;
}

// The pixels two atlases' pages hold, as their channel count says: alpha alone for one.
inline void expect_same_pages(const atlas::atlas& a, const atlas::atlas& b)
{
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (long p = 0; p < a.pages.size(); p++) {
        const qovimage& x = a.pages[p].image;
        const qovimage& y = b.pages[p].image;
        EXPECT_EQ(a.pages[p].channels, b.pages[p].channels) << p;
        ASSERT_EQ(x.Nx, y.Nx) << p;
        ASSERT_EQ(x.Ny, y.Ny) << p;
        // A one-channel page counts only byte 3 of each 4-byte pixel: a 12 x 9 page has 432 bytes,
        // and 108 of them are compared.
        const bool alpha_only = a.pages[p].channels == 1;
        // Mismatches are counted rather than expected byte by byte, so a bad page reports one
        // failure.
        long differ = 0;
        for (long i = 0; i < 4L * x.Nx * x.Ny; i++)
            if ((!alpha_only || i % 4 == 3) && x.data[i] != y.data[i]) differ++;
        EXPECT_EQ(differ, 0) << "page " << p;
    }
}

}  // namespace atlastest

#endif
