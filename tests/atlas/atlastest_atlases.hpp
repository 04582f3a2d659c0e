#ifndef ATLASTEST_ATLASES_HPP
#define ATLASTEST_ATLASES_HPP

// Atlases for the atlas file tests: a small 4.2 atlas made by hand with a value in every field,
// a real 4.1 file from the maker, and the same atlas extended with 4.2 fields.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "font/atlas/atlas_file.hpp"
#include "tests/font/fonttest_atlases.hpp"
#include "tests/tools/toolstest_run.hpp"
#include "tools/qovfontconverter4_tests1.hpp"

namespace atlastest
{

using namespace qov;
using qov::atlas::status;

using fonttest::metrics;

inline atlas::face_info face(int32_t typeface, const char* family, const char* style,
                             int32_t asc, int32_t desc, int32_t line)
{
    atlas::face_info f;
    f.typeface = typeface;
    std::strncpy(f.family, family, sizeof f.family - 1);
    std::strncpy(f.style, style, sizeof f.style - 1);
    f.ascender64 = asc;
    f.descender64 = desc;
    f.lineheight64 = line;
    f.underline_position64 = -70;
    f.underline_thickness64 = 40;
    return f;
}

template <typename T> qovarray<T> array(std::initializer_list<T> items)
{
    qovarray<T> a;
    for (const T& t : items) a.append(t);
    return a;
}

// Four filled slots in a 12 x 9 texture whose alpha takes many values; every field differs
// from its neighbours, so a swapped or skipped field shows.
inline atlas::atlas small42()
{
    atlas::atlas a;
    a.version = 42;
    font4::qovfontatlas& b = a.base;
    b.charheight = 6;
    b.Nrows = 2;
    b.Ncols = 3;
    b.Nglyphs = 5;
    b.Nfilled = 4;
    b.TNx = 5;
    b.TNy = 7;
    b.rendercontrol = font4::qovfontfamily_rendercontrol{3, 12, 9, 7};
    b.use_nochar = 1;
    b.nocharmetrics = metrics(255, 2, 3, -1, 3, 4);
    b.nocharmetrics.hasvertical = 1;
    b.nocharmetrics.vadvance = 8;
    font4::qovfontatlas_glyphrange r;
    r.charheight = 6;
    r.typefacetype = 1;
    r.charindmin = 65;
    r.charindmax = 70;
    r.slots = array<int32_t>({1, 2, -1, 3, 0});
    r.gmetrics = array<font4::qovglyphmetrics>(
        {metrics(1, 3, 4, 0, 4, 4), metrics(1, 2, 3, -1, 5, 3), metrics(0, 0, 0, 0, 0, 2),
         metrics(1, 3, 2, 1, 2, 5), metrics(255, 0, 0, 0, 0, 0)});
    r.gstats = font4::maxglyphstats{3, 4, 5, -1, 4};
    r.fmetrics = font4::facemetrics{7, -2, 9, 6};
    b.ranges.append(r);
    font4::qovfontatlas_glyphrange empty;
    empty.typefacetype = 3;
    empty.charindmin = 300;
    empty.charindmax = 300;
    b.ranges.append(empty);
    b.texture.resize(12, 9);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 12; x++)
            b.texture.set_pixel(x, y, 255, 255, 255, (x * 37 + y * 11) % 256);
    a.pages.resize(1);
    a.pages[0].image = std::move(b.texture);
    a.mode = atlas::glyph_mode::sdf;
    a.pack = atlas::pack_mode::tight;
    a.spread = 4;
    a.padding = 1;
    a.em64 = 533;
    a.faces = array<atlas::face_info>(
        {face(1, "DejaVu Sans", "Bold", 448, -128, 576),
         face(3, "D\xC3\xA9j\xC3\xA0Vu", "Bold Oblique", 450, -130, 580)});
    a.rects = array<atlas::rect>({{0, 0, 4, 5}, {4, 0, 3, 4}, {7, 0, 5, 9}, {0, 5, 4, 4}});
    a.kerning =
        array<atlas::kern_pair>({{1, 'A', 'V', -64}, {1, 'A', 'W', -48}, {3, 'A', 'V', 70}});
    return a;
}

inline const int maker_size = 6;

// The maker's 4.1 atlas of the four DejaVu Sans faces at a small size; "" when it failed.
inline std::string maker41(const fonttest::scratchdir& dir)
{
    const std::string path = dir.file("maker.atlas");
    std::vector<std::string> args = toolstest::dejavufaces();
    args.push_back(std::to_string(maker_size));
    args.push_back(path);
    const toolstest::runresult r = toolstest::run("qovmakefontatlas", args, dir);
    return r.status == 0 ? path : "";
}

// A 4.1 atlas given what 4.2 adds: a white texture with the glyphs in alpha, face names,
// kerning, anti-aliased mode.
inline void extend_to_42(atlas::atlas* a)
{
    qovimage& t = a->pages[0].image;
    for (long i = 0; i < 4L * t.Nx * t.Ny; i += 4) t.data[i] = t.data[i + 1] = t.data[i + 2] = 255;
    a->version = 42;
    a->mode = atlas::glyph_mode::aa;
    for (long i = 0; i < a->faces.size(); i++)
        std::strcpy(a->faces[i].family, "DejaVu Sans");
    a->kerning = array<atlas::kern_pair>({{0, 'T', 'o', -90}, {2, 'A', 'V', -40}});
}

// The atlas's records as the 4.1 saver takes them: its one page as their texture.
inline font4::qovfontatlas records_41(const atlas::atlas& a)
{
    font4::qovfontatlas b = a.base;
    if (a.pages.size() > 0) b.texture = a.pages[0].image;
    return b;
}

// Every field, range, slot, metric and pixel.
inline void expect_same(const atlas::atlas& a, const atlas::atlas& b)
{
    EXPECT_EQ(font4::fonttests1_atlases_equal(records_41(a), records_41(b)), 1);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.pack, b.pack);
    EXPECT_EQ(a.spread, b.spread);
    EXPECT_EQ(a.padding, b.padding);
    EXPECT_EQ(a.em64, b.em64);
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (long i = 0; i < a.faces.size(); i++)
        EXPECT_EQ(std::memcmp(&a.faces[i], &b.faces[i], sizeof(atlas::face_info)), 0) << i;
    EXPECT_TRUE(a.rects == b.rects);
    EXPECT_TRUE(a.kerning == b.kerning);
}

// Loads from the read end of a pipe while a thread writes bytes into the other.
inline status load_through_pipe(const std::vector<unsigned char>& bytes, atlas::atlas* out)
{
    int fds[2];
    if (pipe(fds) != 0) return status::cannot_open;
    std::thread writer([&bytes, fd = fds[1]] {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += (size_t)n;
        }
        close(fd);
    });
    FILE* f = fdopen(fds[0], "rb");
    const status s = atlas::load(f, out);
    char sink[4096];
    while (std::fread(sink, 1, sizeof sink, f) > 0) {
    }
    std::fclose(f);
    writer.join();
    return s;
}

}  // namespace atlastest

#endif
