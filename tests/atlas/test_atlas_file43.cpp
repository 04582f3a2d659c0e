// The 4.3 atlas file: round trips of built and hand-made atlases (pages of 1, 3 and 4 channels,
// several pages, exact advances), the PNG each page is stored as, and damaged files.

#include <gtest/gtest.h>

#include <functional>

#include "font/atlas/atlas_file.hpp"
#include "font/atlas/resolved.hpp"
#include "font/builder/builder.hpp"
#include "font/builder/charset.hpp"
#include "tests/atlas/atlastest_atlases.hpp"
#include "tests/atlas/atlastest_facts.hpp"

using namespace qov;
using atlastest::small42;
using qov::atlas::status;
using bytes = std::vector<unsigned char>;

namespace
{

// Offsets of a 4.3 file, walked as docs/atlas-format.md lays it out.
namespace layout43
{
// The 16-byte magic comes first, so the header's nine int32 fields run from 16 to 52, where the
// faces begin (16 + 9 × 4 = 52).
const size_t header = 16;  // mode, pack, spread, padding, em64, asked_size, asked_unit,
                           // space_width, has_nochar: nine int32
const size_t faces = 52;
// The damage tests put the flags at +0 and write the family's last four bytes at +4 + 60, so the
// family spans bytes 4 to 67 of this block.
const size_t face_fixed = 152;  // flags, family, style, five metrics
// Eight int32 per glyph; the damage tests use +0 as the key that orders glyphs, +4 rendered, +8
// slot, +12 x bearing and +28 advance.
const size_t glyph_size = 32;
// Three int32 per pair; the damage tests write the amount at +8 and the second glyph's key at +4.
const size_t kern_size = 12;
// In the first slot record, +0 is its page and +12 a field that, set to 100, reaches past the
// page's right edge.
const size_t slot_size = 20;

struct places
{
    size_t face[4] = {};
    // Each points just past its array's 8-byte count, so the count sits at glyphs[t] - 8.
    size_t glyphs[4] = {};  // each face's first glyph record
    size_t kerning[4] = {};
    size_t nochar = 0;
    size_t slot_count = 0;
    size_t page_count = 0;
    size_t first_page = 0;
};

// Every array is an 8-byte little-endian count and then its records, and the counts are read from
// f, so f must be an intact file. Worked example: a face at F with 5 glyphs and 2 pairs has its
// glyphs at F + 160, its kerning count at F + 320, its kerning at F + 328, and the next face at F
// + 352.
inline places locate(const bytes& f)
{
    places p;
    size_t at = faces;
    // There are always four blocks, indexed by typeface, so face 1 is bold even in an atlas that
    // has no regular face.
    for (int t = 0; t < 4; t++) {
        p.face[t] = at;
        at += face_fixed;
        p.glyphs[t] = at + 8;
        at += 8 + glyph_size * (size_t)fonttest::le64(f, at);
        p.kerning[t] = at + 8;
        at += 8 + kern_size * (size_t)fonttest::le64(f, at);
    }
    p.nochar = at;
    p.slot_count = at + glyph_size;
    // The page count follows the slot array: its 8-byte count, then slot_size bytes per slot.
    p.page_count = p.slot_count + 8 + slot_size * (size_t)fonttest::le64(f, p.slot_count);
    p.first_page = p.page_count + 8;
    return p;
}
}  // namespace layout43

// The facts a carries (built or loaded), else its records resolved.
atlas::resolved facts_of(const atlas::atlas& a)
{
    // resolve runs, and its status is checked, even when a carries facts; the carried facts are
    // then returned instead of r.
    atlas::resolved r;
    EXPECT_EQ(atlas::resolve(a, &r), status::ok);
    return a.facts.get() != nullptr ? *a.facts.get() : r;
}

// Builds the regular and bold faces at 28 px over Latin-1. max_side caps each page, and 256 gives
// several pages, as SaveRefusesWhatItCannotStore asserts.
status build(atlas::glyph_mode mode, int max_side, atlas::atlas* out)
{
    atlas::build_options o;
    o.faces[0].path = fonttest::dejavu_sans.c_str();
    o.faces[1].path = fonttest::dejavu_bold.c_str();
    o.size = qov::atlas::size_from_pixels(28);
    o.mode = mode;
    o.max_width = max_side;
    o.max_height = max_side;
    o.threads = 1;
    atlas::charset_add_named("latin1", &o.codepoints);
    atlas::charset_normalize(&o.codepoints);
    atlas::build_report report;
    return atlas::build(o, out, &report);
}

// small42 with pages of the mode's channels: every pixel a colour of its own.
atlas::atlas coloured(atlas::glyph_mode mode)
{
    // Pixel (x, y) gets x·20, y·25 and x·y, each cut to a byte, so (3, 2) is 60, 50, 6. Alpha
    // varies, as (x·7 + y) mod 256, only on 4-channel pages and is 255 otherwise, so 1- and
    // 3-channel pages stay opaque.
    atlas::atlas a = small42();
    a.mode = mode;
    atlas::page& p = a.pages[0];
    p.channels = atlas::mode_channels(mode);
    for (int y = 0; y < p.image.Ny; y++)
        for (int x = 0; x < p.image.Nx; x++)
            p.image.set_pixel(x, y, (unsigned char)(x * 20), (unsigned char)(y * 25),
                              (unsigned char)(x * y), p.channels == 4 ? (x * 7 + y) % 256 : 255);
    return a;
}

// IHDR colour type of the first page's PNG (0 grey, 2 RGB, 4 grey and alpha, 6 RGBA).
int first_page_colour_type(const bytes& f)
{
    const layout43::places at = layout43::locate(f);
    // The PNG starts 20 bytes into the page record. Inside it, the 8-byte signature, IHDR's length
    // and type, and the width and height put the bit depth at 24 and the colour type at 25.
    return f[at.first_page + 20 + 25];
}

TEST(atlas_file43, RoundTripKeepsEveryFactAndPixel)
{
    fonttest::scratchdir dir;
    struct made
    {
        const char* what;
        std::function<status(atlas::atlas*)> make;
        int colour_type;  // of page 0's PNG; -1: the smallest that keeps the field's bytes
    };
    const made cases[] = {
        {"small42", [](atlas::atlas* a) { *a = small42(); return status::ok; }, 0},
        {"msdf page, RGB", [](atlas::atlas* a) { *a = coloured(atlas::glyph_mode::msdf);
                                                 return status::ok; }, 2},
        {"mtsdf page, RGBA", [](atlas::atlas* a) { *a = coloured(atlas::glyph_mode::mtsdf);
                                                   return status::ok; }, 6},
        {"built aa, two faces", [](atlas::atlas* a) { return build(atlas::glyph_mode::aa, 4096, a); },
         0},
        {"built sdf over pages",
         [](atlas::atlas* a) { return build(atlas::glyph_mode::sdf, 256, a); }, 0},
        {"built msdf over pages",
         [](atlas::atlas* a) { return build(atlas::glyph_mode::msdf, 256, a); }, -1},
        {"built mtsdf", [](atlas::atlas* a) { return build(atlas::glyph_mode::mtsdf, 4096, a); },
         -1},
    };
    for (const made& c : cases) {
        SCOPED_TRACE(c.what);
        atlas::atlas a;
        ASSERT_EQ(c.make(&a), status::ok);
        const std::string path = dir.file("a.atlas");
        // save, unlike save_42, writes 4.3, as the magic check below confirms.
        ASSERT_EQ(atlas::save(path.c_str(), a), status::ok);
        const bytes f = fonttest::readfile(path);
        // The magic's 16 bytes include its closing NUL, hence the explicit length.
        EXPECT_EQ(std::string(f.begin(), f.begin() + 16), std::string("qovfontatlas4.3", 16));
        if (c.colour_type >= 0) {
            EXPECT_EQ(first_page_colour_type(f), c.colour_type);
        }
        atlas::atlas back;
        ASSERT_EQ(atlas::load(path.c_str(), &back), status::ok);
        EXPECT_EQ(back.version, 43);
        // A 4.3 file loads as facts alone, with no per-glyph records, so the comparison goes
        // through facts.
        EXPECT_FALSE(atlas::has_records(back));
        ASSERT_NE(back.facts.get(), nullptr);
        atlastest::expect_same_facts(*back.facts.get(), facts_of(a));
        atlastest::expect_same_pages(back, a);
        // Saved again, the loaded atlas gives the same bytes; through a pipe it loads alike.
        ASSERT_EQ(atlas::save(dir.file("again.atlas").c_str(), back), status::ok);
        // Byte equality shows that saving a loaded atlas is stable and that load keeps everything
        // save writes.
        EXPECT_TRUE(fonttest::readfile(dir.file("again.atlas")) == f);
        atlas::atlas piped;
        ASSERT_EQ(atlastest::load_through_pipe(f, &piped), status::ok);
        atlastest::expect_same_facts(*piped.facts.get(), facts_of(a));
    }
}

// A built atlas keeps FreeType's advances exactly; whole pixels would lose the fractions that
// scaled text needs.
TEST(atlas_file43, BuiltSdfKeepsFractionalAdvances)
{
    atlas::atlas a;
    ASSERT_EQ(build(atlas::glyph_mode::sdf, 4096, &a), status::ok);
    ASSERT_NE(a.facts.get(), nullptr);
    const atlas::resolved_face& f = a.facts.get()->faces[0];
    long fractional = 0;
    // A glyph counts when its advance in 64ths is not whole; for example 1000 gives 1000 mod 64 =
    // 40.
    for (long i = 0; i < f.glyphs.size(); i++) fractional += f.glyphs[i].advance64 % 64 != 0;
    EXPECT_GT(fractional, f.glyphs.size() / 2);  // unhinted advances are rarely whole
}

TEST(atlas_file43, EveryTruncationFails)
{
    fonttest::scratchdir dir;
    const std::string path = dir.file("a.atlas");
    ASSERT_EQ(atlas::save(path.c_str(), small42()), status::ok);
    const bytes whole = fonttest::readfile(path);
    for (size_t n = 0; n < whole.size(); n++) {
        const bytes cut(whole.begin(), whole.begin() + (long)n);
        ASSERT_TRUE(fonttest::writefile(path, cut));
        atlas::atlas a = small42();
        const status s = atlas::load(path.c_str(), &a);
        // Fewer than 16 bytes cannot hold the magic, so the file is not recognised; from 16 on it
        // is a 4.3 file cut short.
        EXPECT_EQ(s, n < 16 ? status::wrong_format : status::corrupt) << n;
        // A failed load must leave its target as it was.
        atlastest::expect_same(a, small42());
    }
}

TEST(atlas_file43, DamagedValuesAreCorrupt)
{
    fonttest::scratchdir dir;
    const std::string path = dir.file("a.atlas");
    ASSERT_EQ(atlas::save(path.c_str(), small42()), status::ok);
    const bytes good = fonttest::readfile(path);
    const layout43::places at = layout43::locate(good);
    // Bold needs at least two glyphs and two pairs, or bold_b and the second kerning record would
    // fall outside its arrays.
    ASSERT_GT(fonttest::le64(good, at.glyphs[1] - 8), 1);   // bold: A to E
    ASSERT_GT(fonttest::le64(good, at.kerning[1] - 8), 1);  // bold: AV, AW
    const size_t bold_a = at.glyphs[1], bold_b = at.glyphs[1] + layout43::glyph_size;
    const size_t page = at.first_page;
    struct damage
    {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Header offsets count int32 fields from 16: +16 is em64 (the fifth), +24 asked_unit (the
    // seventh) and +32 has_nochar (the ninth).
    const damage cases[] = {
        {"mode 6", layout43::header + 0, 6},
        {"pack 2", layout43::header + 4, 2},
        {"spread -1", layout43::header + 8, -1},
        {"padding 1025", layout43::header + 12, 1025},
        {"em64 0", layout43::header + 16, 0},
        {"asked unit 3", layout43::header + 24, 3},
        {"has_nochar 2", layout43::header + 32, 2},
        {"face flags 4", at.face[1], 4},
        {"glyphs of an absent face", at.face[1], 0},
        {"has glyphs without the face", at.face[1], 2},
        {"family without its NUL", at.face[1] + 4 + 60, 0x61616161},
        {"rendered 2", bold_a + 4, 2},
        {"slot past the slots", bold_a + 8, 99},
        {"xbearing a fraction", bold_a + 12, 65},
        {"advance past 2^30", bold_a + 28, (1 << 30) + 1},
        {"glyphs out of order", bold_b, 'A'},
        {"kerning 0", at.kerning[1] + 8, 0},
        {"kerning out of order", at.kerning[1] + layout43::kern_size + 4, 'A'},
        {"nochar slot -1", at.nochar + 8, -1},
        {"slot on a page the atlas lacks", at.slot_count + 8, 1},
        {"slot past the page's right edge", at.slot_count + 8 + 12, 100},
        {"page channels 3 in an sdf atlas", page, 3},
        {"page width not the PNG's", page + 4, 11},
        {"page count past the limit", at.page_count, 70000},
    };
    for (const damage& c : cases) {
        bytes f = good;
        // Each case damages a fresh copy, writing four bytes little-endian, so exactly one value
        // is wrong at a time.
        fonttest::putle32(f, c.offset, c.value);
        ASSERT_TRUE(fonttest::writefile(path, f));
        atlas::atlas a = small42();
        EXPECT_EQ(atlas::load(path.c_str(), &a), status::corrupt) << c.what;
        atlastest::expect_same(a, small42());
    }
    // An RGB page must be opaque: a translucent pixel in a 3-channel page is damage.
    atlas::atlas rgb = coloured(atlas::glyph_mode::msdf);
    // As mtsdf a translucent pixel is allowed. The mode and channels are then rewritten to msdf
    // and 3, which leaves alpha 200 in a page the loader must treat as opaque RGB.
    rgb.pages[0].image.set_pixel(1, 1, 9, 9, 9, 200);
    rgb.mode = atlas::glyph_mode::mtsdf;
    rgb.pages[0].channels = 4;
    ASSERT_EQ(atlas::save(dir.file("rgba.atlas").c_str(), rgb), status::ok);
    bytes f = fonttest::readfile(dir.file("rgba.atlas"));
    fonttest::putle32(f, layout43::header, (int32_t)atlas::glyph_mode::msdf);
    fonttest::putle32(f, layout43::locate(f).first_page, 3);
    ASSERT_TRUE(fonttest::writefile(path, f));
    atlas::atlas a;
    EXPECT_EQ(atlas::load(path.c_str(), &a), status::corrupt);
}

TEST(atlas_file43, SaveRefusesWhatItCannotStore)
{
    fonttest::scratchdir dir;
    const std::string path = dir.file("x.atlas");
    struct refusal
    {
        const char* what;
        void (*spoil)(atlas::atlas*);
    };
    // The advance case puts 2^25 in hadvance, which passes 2^30 only once scaled to 64ths: 2^25 ×
    // 64 = 2^31.
    const refusal cases[] = {
        {"unsorted kerning", [](atlas::atlas* a) { std::swap(a->kerning[0], a->kerning[1]); }},
        {"page of the wrong channels", [](atlas::atlas* a) { a->pages[0].channels = 3; }},
        {"slot on a missing page", [](atlas::atlas* a) { a->rects[1].page = 1; }},
        {"advance past 2^30", [](atlas::atlas* a) { a->base.ranges[0].gmetrics[0].hadvance = 1 << 25; }},
    };
    for (const refusal& c : cases) {
        atlas::atlas a = small42();
        c.spoil(&a);
        EXPECT_EQ(atlas::save(path.c_str(), a), status::bad_argument) << c.what;
        // A refused save leaves no file behind, neither temporary nor final.
        EXPECT_EQ(toolstest::countfiles(dir.path), 0) << c.what;
    }
    // 4.2 holds one page of one channel and whole pixels only.
    atlas::atlas paged;
    // Pages of at most 256 force several pages; 4.2 stores one, so save_42 refuses.
    ASSERT_EQ(build(atlas::glyph_mode::aa, 256, &paged), status::ok);
    ASSERT_GT(paged.pages.size(), 1);
    EXPECT_EQ(atlas::save_42(path.c_str(), paged), status::bad_argument);
    // msdf and mtsdf pages carry 3 and 4 channels, which 4.2's single channel cannot hold.
    for (atlas::glyph_mode mode : {atlas::glyph_mode::msdf, atlas::glyph_mode::mtsdf}) {
        EXPECT_EQ(atlas::save_42(path.c_str(), coloured(mode)), status::bad_argument);
        EXPECT_EQ(toolstest::countfiles(dir.path), 0);
    }
    ASSERT_EQ(atlas::save(path.c_str(), small42()), status::ok);
    atlas::atlas facts_only;
    // Loaded from 4.3, the atlas has facts but no records, and save_42 refuses it.
    ASSERT_EQ(atlas::load(path.c_str(), &facts_only), status::ok);
    EXPECT_EQ(atlas::save_42(dir.file("y.atlas").c_str(), facts_only), status::bad_argument);
}

}  // namespace
