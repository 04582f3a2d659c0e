// Atlas files that are whole: 4.2 round trips, 4.1 files as the maker writes them, what save
// refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/atlas/atlastest_atlases.hpp"
#include "tests/atlas/atlastest_layout.hpp"

using namespace qov;
using atlastest::small42;
using qov::atlas::status;

namespace
{

TEST(atlas_file, RoundTrip42KeepsEveryFieldAndPixel)
{
    fonttest::scratchdir dir;
    const std::string made = atlastest::maker41(dir);
    ASSERT_FALSE(made.empty());
    atlas::atlas real;
    ASSERT_EQ(atlas::load(made.c_str(), &real), status::ok);
    atlastest::extend_to_42(&real);
    const atlas::atlas cases[] = {small42(), real};
    for (const atlas::atlas& a : cases) {
        const std::string path = dir.file("round.atlas");
        ASSERT_EQ(atlas::save_42(path.c_str(), a), status::ok);
        atlas::atlas back;
        ASSERT_EQ(atlas::load(path.c_str(), &back), status::ok);
        EXPECT_EQ(back.version, 42);
        atlastest::expect_same(a, back);
        // The same bytes again through a stream and through a pipe.
        const std::vector<unsigned char> bytes = fonttest::readfile(path);
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(atlas::save_42(f, a), status::ok);
        std::rewind(f);
        std::vector<unsigned char> streamed(bytes.size() + 1);
        streamed.resize(std::fread(streamed.data(), 1, streamed.size(), f));
        std::fclose(f);
        EXPECT_TRUE(streamed == bytes);
        atlas::atlas piped;
        ASSERT_EQ(atlastest::load_through_pipe(bytes, &piped), status::ok);
        atlastest::expect_same(a, piped);
    }
}

TEST(atlas_file, TextureIsStoredAsAlphaOnlyGreyPng)
{
    fonttest::scratchdir dir;
    const atlas::atlas a = small42();
    ASSERT_EQ(atlas::save_42(dir.file("a").c_str(), a), status::ok);
    const std::vector<unsigned char> f = fonttest::readfile(dir.file("a"));
    const atlaslayout::places at = atlaslayout::locate(f, 42);
    ASSERT_EQ((size_t)fonttest::le64(f, at.texture_length), f.size() - at.png);
    // libpng reads the stored stream back on its own: 8-bit grey, the texture's alpha.
    png_image img = {};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&img, f.data() + at.png, f.size() - at.png));
    EXPECT_EQ(img.format, (png_uint_32)PNG_FORMAT_GRAY);
    EXPECT_EQ(f[at.png + 24], 8);  // IHDR bit depth
    EXPECT_EQ(f[at.png + 25], 0);  // IHDR colour type: greyscale
    std::vector<unsigned char> grey(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, grey.data(), 0, nullptr));
    ASSERT_EQ((int)img.width, a.pages[0].image.Nx);
    ASSERT_EQ((int)img.height, a.pages[0].image.Ny);
    for (size_t i = 0; i < grey.size(); i++)
        EXPECT_EQ(grey[i], a.pages[0].image.data[4 * i + 3]) << i;
}

TEST(atlas_file, MakerFileLoadsWithItsCellsAsRectangles)
{
    fonttest::scratchdir dir;
    const std::string made = atlastest::maker41(dir);
    ASSERT_FALSE(made.empty());
    font4::qovfontatlas frozen;
    ASSERT_EQ(frozen.load(made.c_str()), 1);
    atlas::atlas a;
    ASSERT_EQ(atlas::load(made.c_str(), &a), status::ok);
    EXPECT_EQ(font4::fonttests1_atlases_equal(atlastest::records_41(a), frozen), 1);
    EXPECT_EQ(a.version, 41);
    EXPECT_EQ(a.mode, atlas::glyph_mode::mono);
    EXPECT_EQ(a.pack, atlas::pack_mode::grid);
    EXPECT_EQ(a.spread, 0);
    EXPECT_EQ(a.padding, 0);
    EXPECT_EQ(a.em64, 533);  // 6 pt at 100 dpi: 8.33 px, rounded to 64ths
    EXPECT_EQ(a.kerning.size(), 0);

    // One face per typeface, each with its first range's metrics, no names.
    ASSERT_EQ(a.faces.size(), 4);
    for (int t = 0; t < 4; t++) {
        const font4::qovfontatlas_glyphrange* first = nullptr;
        for (long i = 0; i < frozen.ranges.size() && !first; i++)
            if (frozen.ranges[i].typefacetype == t) first = &frozen.ranges[i];
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(a.faces[t].typeface, t);
        EXPECT_EQ(a.faces[t].ascender64, first->fmetrics.ascender * 64);
        EXPECT_EQ(a.faces[t].descender64, first->fmetrics.descender * 64);
        EXPECT_EQ(a.faces[t].lineheight64, first->fmetrics.height * 64);
        EXPECT_EQ(a.faces[t].family[0], 0);
    }

    // Every slot's rectangle is its cell's corner with the owning glyph's size cut to the cell.
    ASSERT_EQ(a.rects.size(), frozen.Nfilled);
    ASSERT_EQ(frozen.use_nochar, 1);
    std::vector<int> owners(frozen.Nfilled, 0);
    std::vector<atlas::rect> uncut(frozen.Nfilled);  // the glyph as the maker stamped it
    uncut[0] = {0, 0, frozen.nocharmetrics.width, frozen.nocharmetrics.height};
    for (long i = 0; i < frozen.ranges.size(); i++) {
        const font4::qovfontatlas_glyphrange& r = frozen.ranges[i];
        for (long j = 0; j < r.slots.size(); j++) {
            const int32_t s = r.slots[j];
            if (r.gmetrics[j].haschar != 1 || s < 0) continue;
            owners[s]++;
            uncut[s] = {s % frozen.Ncols * frozen.TNx, s / frozen.Ncols * frozen.TNy,
                        r.gmetrics[j].width, r.gmetrics[j].height};
        }
    }
    for (int32_t s = 0; s < frozen.Nfilled; s++) {
        EXPECT_EQ(owners[s], s == 0 ? 0 : 1) << s;  // the maker gives each slot one glyph
        const atlas::rect& rc = a.rects[s];
        EXPECT_EQ(rc.x, s % frozen.Ncols * frozen.TNx) << s;
        EXPECT_EQ(rc.y, s / frozen.Ncols * frozen.TNy) << s;
        EXPECT_EQ(rc.w, std::min(uncut[s].w, frozen.TNx)) << s;
        EXPECT_EQ(rc.h, std::min(uncut[s].h, frozen.TNy)) << s;
    }
    // The maker's ink in a cell lies inside the cell's rectangle, or belongs to a glyph of the
    // cell to the left or above that is larger than its own cell (the no-char box at size 6).
    auto inside = [](const atlas::rect& r, int x, int y) {
        return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
    };
    long inked = 0;
    for (int32_t s = 0; s < frozen.Nfilled; s++) {
        const atlas::rect& rc = a.rects[s];
        for (int y = rc.y; y < rc.y + frozen.TNy; y++)
            for (int x = rc.x; x < rc.x + frozen.TNx; x++) {
                if (frozen.texture.get_pixel(x, y).a == 0) continue;
                inked++;
                bool spilled = false;
                for (int32_t n : {s - 1, s - frozen.Ncols, s - frozen.Ncols - 1})
                    spilled = spilled || (n >= 0 && inside(uncut[n], x, y));
                EXPECT_TRUE(inside(rc, x, y) || spilled) << s << " " << x << "," << y;
            }
    }
    EXPECT_GT(inked, 1000);

    // Saved as 4.2 it reads back the same, its transparent black background now transparent
    // white (only alpha is stored).
    const std::string converted = dir.file("converted.atlas");
    ASSERT_EQ(atlas::save_42(converted.c_str(), a), status::ok);
    atlas::atlas b;
    ASSERT_EQ(atlas::load(converted.c_str(), &b), status::ok);
    EXPECT_EQ(b.version, 42);
    font4::qovfontatlas whitened = frozen;
    for (int y = 0; y < whitened.texture.Ny; y++)
        for (int x = 0; x < whitened.texture.Nx; x++)
            for (int c = 0; c < 3; c++) whitened.texture(c, x, y) = 255;
    EXPECT_EQ(font4::fonttests1_atlases_equal(atlastest::records_41(b), whitened), 1);
    ASSERT_EQ(b.rects.size(), a.rects.size());
    for (long s = 0; s < a.rects.size(); s++) EXPECT_EQ(b.rects[s], a.rects[s]) << s;
}

TEST(atlas_file, SaveRefusesWhatLoadWouldReject)
{
    fonttest::scratchdir dir;
    struct refusal
    {
        const char* what;
        void (*spoil)(atlas::atlas*);
        status expected;
    };
    const refusal cases[] = {
        {"coloured visible pixel",
         [](atlas::atlas* a) { a->pages[0].image.set_pixel(3, 2, 254, 255, 255, 9); },
         status::bad_argument},
        {"em64 0", [](atlas::atlas* a) { a->em64 = 0; }, status::bad_argument},
        {"em64 0 in a 4.1 atlas",
         [](atlas::atlas* a) {
             a->version = 41;
             a->em64 = 0;
         },
         status::bad_argument},
        {"rectangle past the right edge", [](atlas::atlas* a) { a->rects[2].w = 6; },
         status::bad_argument},
        {"fewer rectangles than slots", [](atlas::atlas* a) { a->rects.resize(3); },
         status::bad_argument},
        {"unsorted kerning", [](atlas::atlas* a) { std::swap(a->kerning[0], a->kerning[1]); },
         status::bad_argument},
    };
    for (const refusal& c : cases) {
        atlas::atlas a = small42();
        c.spoil(&a);
        EXPECT_EQ(atlas::save(dir.file("x.atlas").c_str(), a), c.expected) << c.what;
        EXPECT_EQ(toolstest::countfiles(dir.path), 0) << c.what;  // not even a temporary file
    }
    // A 4.1 atlas with its texture made white saves as 4.2.
    atlas::atlas a = small42();
    a.version = 41;
    EXPECT_EQ(atlas::save(dir.file("x.atlas").c_str(), a), status::ok);
    // Every write checked, the flush included.
    FILE* full = std::fopen("/dev/full", "wb");
    if (full != nullptr) {
        EXPECT_EQ(atlas::save(full, small42()), status::write_failed);
        std::fclose(full);
    }
    EXPECT_EQ(atlas::save(dir.file("no/such/dir/x.atlas").c_str(), small42()), status::cannot_open);
}

TEST(atlas_file, EmptyAtlasRoundTrips)
{
    fonttest::scratchdir dir;
    atlas::atlas a;
    a.em64 = 64;
    ASSERT_EQ(atlas::save(dir.file("e").c_str(), a), status::ok);
    atlas::atlas back = small42();
    ASSERT_EQ(atlas::load(dir.file("e").c_str(), &back), status::ok);
    atlastest::expect_same(a, back);
    EXPECT_EQ(back.pages.size(), 0);
}

}  // namespace
