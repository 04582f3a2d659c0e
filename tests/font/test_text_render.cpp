// The text file renderer, called as its program would be: files written, messages, exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "font/qovcppfont4_fontatlas.hpp"
#include "imglib/qovcppimglib4_imagefile.hpp"
#include "tests/font/test_text_atlas.hpp"
#include "tools/qovfontconverter4_convertfontatlas.hpp"

using namespace qov;
using namespace qov::font4;
namespace fs = std::filesystem;

namespace
{

class font_text_render : public ::testing::Test
{
  protected:
    fs::path dir;
    std::string atlaspath;
    std::string out;  // standard output of the last run
    std::string err;  // standard error of the last run

    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("font_text_render_") + info->name() + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        atlaspath = path("test.atlas");
        qovfontatlas atlas = testatlas::make();
        ASSERT_EQ(atlas.save(atlaspath.c_str()), 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const char* name) const { return (dir / name).string(); }

    std::string write_text(const char* name, const std::string& bytes) const
    {
        const std::string p = path(name);
        FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p;
    }

    int run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "qov_testrendertextfile");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = testrendertextfile((int)args.size(), argv.data());
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return status;
    }

    // The image file read back; fails the test when it is missing.
    qovimage read(const std::string& p)
    {
        EXPECT_TRUE(fs::exists(p)) << p;
        qovimage img;
        testing::internal::CaptureStdout();
        read_image(p.c_str(), &img);
        testing::internal::GetCapturedStdout();
        return img;
    }
};

void expect_glyph_at(const qovimage& img, unsigned int c, int ox, int oy)
{
    const testatlas::glyph g = testatlas::find(c);
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++)
            ASSERT_EQ(img.get_pixel(ox + x, oy + y), testatlas::ink(c, x, y)
                                                         ? qovpixel(255, 255, 255, 255)
                                                         : qovpixel(0, 0, 0, 0))
                << (char)c << " pixel " << x << "," << y;
}

void expect_same_image(const qovimage& a, const qovimage& b)
{
    ASSERT_EQ(a.Nx, b.Nx);
    ASSERT_EQ(a.Ny, b.Ny);
    for (int y = 0; y < a.Ny; y++)
        for (int x = 0; x < a.Nx; x++) ASSERT_EQ(a.get_pixel(x, y), b.get_pixel(x, y));
}

// 'H' spans x 1 to 10 and y 4 to 15, 'i' (pen 11) x 12 to 13 and y 4 to 15.
TEST_F(font_text_render, text_without_final_line_feed)
{
    const std::string text = write_text("hi.txt", "Hi");
    const std::string png = path("hi.png");
    EXPECT_EQ(run({text, atlaspath, png}), 0);
    EXPECT_EQ(err, "");
    const qovimage img = read(png);
    ASSERT_EQ(img.Nx, 12);
    ASSERT_EQ(img.Ny, 11);
    expect_glyph_at(img, 'H', 0, 0);
    expect_glyph_at(img, 'i', 11, 0);
}

// Two lines: from the highest glyph top (H, y 4) to the lowest bottom (j on line 1, y 38), and
// CR LF line ends give the very same image as LF. On line 1, 'i' spans x 1 to 2 and 'j' (pen 4,
// bearing -1) x 3 to 7.
TEST_F(font_text_render, crlf_and_lf_give_the_same_image)
{
    const std::string lf = write_text("lf.txt", "Hi\nij\n");
    const std::string crlf = write_text("crlf.txt", "Hi\r\nij\r\n");
    EXPECT_EQ(run({lf, atlaspath, path("lf.png")}), 0);
    EXPECT_EQ(run({crlf, atlaspath, path("crlf.png")}), 0);
    const qovimage a = read(path("lf.png"));
    const qovimage b = read(path("crlf.png"));
    EXPECT_EQ(a.Ny, 38 - 4);
    EXPECT_EQ(a.Nx, 13 - 1);
    expect_same_image(a, b);
    expect_glyph_at(a, 'H', 0, 0);
    expect_glyph_at(a, 'i', 11, 0);
    expect_glyph_at(a, 'i', 0, 24 - 4);
    expect_glyph_at(a, 'j', 3 - 1, 24 - 4);
}

// The output format follows the extension; BMP keeps the pixels' colour where alpha is 255.
TEST_F(font_text_render, format_follows_the_extension)
{
    const std::string text = write_text("hi.txt", "Hi");
    EXPECT_EQ(run({text, atlaspath, path("hi.bmp"), "ignored", "extra"}), 0);
    const qovimage img = read(path("hi.bmp"));
    ASSERT_EQ(img.Nx, 12);
    EXPECT_EQ(img.get_pixel(0, 0).r, testatlas::ink('H', 0, 0) ? 255 : 0);
    FILE* f = std::fopen(path("hi.bmp").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char magic[2] = {0, 0};
    EXPECT_EQ(std::fread(magic, 1, 2, f), 2u);
    std::fclose(f);
    EXPECT_EQ(std::string(magic, 2), "BM");
}

struct empty_case
{
    const char* what;
    const char* text;
};

// No drawable glyph is no failure: the rasterizer's message, a 1 x 1 image, status 0.
TEST_F(font_text_render, texts_without_glyphs)
{
    const empty_case cases[] = {
        {"empty file", ""}, {"blanks only", " \t\r\n\n  "}, {"outside every range", "\xe4\xb8\x80"},
        {"broken UTF-8", "\xc3"},
    };
    for (const empty_case& t : cases) {
        const std::string text = write_text("t.txt", t.text);
        const std::string png = path("t.png");
        fs::remove(png);
        EXPECT_EQ(run({text, atlaspath, png}), 0) << t.what;
        EXPECT_NE(out.find("rendertext_rendertoimg: mesh has less than 1 vertex!\n"),
                  std::string::npos)
            << t.what;
        EXPECT_EQ(err, "") << t.what;
        const qovimage img = read(png);
        EXPECT_EQ(img.Nx, 1) << t.what;
        EXPECT_EQ(img.Ny, 1) << t.what;
    }
}

TEST_F(font_text_render, missing_text_file)
{
    const std::string missing = path("nothere.txt");
    const std::string png = path("x.png");
    EXPECT_EQ(run({missing, atlaspath, png}), 1);
    EXPECT_EQ(out, "error: could not open " + missing + " as a textfile.\n");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(png));

    // A directory is no text file either.
    EXPECT_EQ(run({dir.string(), atlaspath, png}), 1);
    EXPECT_FALSE(fs::exists(png));
}

TEST_F(font_text_render, missing_or_broken_atlas)
{
    const std::string text = write_text("hi.txt", "Hi");
    const std::string png = path("x.png");
    const std::string missing = path("nothere.atlas");
    EXPECT_EQ(run({text, missing, png}), 1);
    // The loader's own message comes first, then the command's.
    const std::string tail = "error: could not open " + missing + " as a font file.\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_GT(out.size(), tail.size());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(png));

    EXPECT_EQ(run({text, text, png}), 1);  // not an atlas file
    EXPECT_FALSE(fs::exists(png));
}

// An atlas whose line height is 0 cannot be laid out: status 1, no image.
TEST_F(font_text_render, atlas_that_cannot_be_laid_out)
{
    qovfontatlas bad = testatlas::make();
    bad.rendercontrol.lineheight = 0;
    const std::string badpath = path("bad.atlas");
    ASSERT_EQ(bad.save(badpath.c_str()), 1);
    const std::string text = write_text("hi.txt", "Hi");
    EXPECT_EQ(run({text, badpath, path("x.png")}), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(path("x.png")));
}

// Glyph advances so large that the cropped image would need 2^31 bytes or more: status 1.
TEST_F(font_text_render, image_too_large)
{
    qovfontatlas wide = testatlas::make();
    wide.ranges[0].gmetrics['B'].hadvance = 2000000;
    const std::string widepath = path("wide.atlas");
    ASSERT_EQ(wide.save(widepath.c_str()), 1);
    const std::string text = write_text("b.txt", "BBBBBBBBBB\nB\nB\nB\nB");
    EXPECT_EQ(run({text, widepath, path("x.png")}), 1);
    EXPECT_NE(out.find("rendertext_rendertoimg: "), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(path("x.png")));
}

TEST_F(font_text_render, output_cannot_be_written)
{
    const std::string text = write_text("hi.txt", "Hi");
    EXPECT_EQ(run({text, atlaspath, path("no/such/dir/x.png")}), 1);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

    // A stale file of the same name does not pass for a fresh one.
    const std::string stale = write_text("stale.png", "old");
    EXPECT_EQ(run({text, atlaspath, stale}), 0);
    EXPECT_EQ(read(stale).Nx, 12);
}

// The image goes to the path as given: through a symbolic link, and with the format warning
// naming the extension the path itself has.
TEST_F(font_text_render, output_path_as_given)
{
    const std::string text = write_text("hi.txt", "Hi");
    const std::string target = write_text("target.png", "old");
    fs::create_symlink("target.png", dir / "link.png");
    EXPECT_EQ(run({text, atlaspath, path("link.png")}), 0) << out << err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(read(target).Nx, 12);

    ASSERT_EQ(dir.string().find('.'), std::string::npos) << "the names below need a dot-free folder";
    fs::create_directories(dir / "a.d");
    const struct
    {
        const char* name;
        const char* extension;
    } cases[] = {{"out", ""}, {"a.d/out", ".d/out"}, {"x.TGA", ".tga"}};
    for (const auto& c : cases) {
        EXPECT_EQ(run({text, atlaspath, path(c.name)}), 0) << c.name << err;
        EXPECT_EQ(out, std::string("qovcimglib4_writeimage: Warning: ") + c.extension +
                           " is unidentified extension. Writing file with default format of PNG.\n");
        EXPECT_EQ(read(path(c.name)).Nx, 12) << c.name;
    }
}

TEST_F(font_text_render, usage)
{
    const std::vector<std::vector<std::string>> calls = {{}, {"a"}, {"a", "b"}};
    for (const std::vector<std::string>& args : calls) {
        EXPECT_EQ(run(args), 2);
        EXPECT_EQ(out, "qov_testrendertextfile [textfilename] [fontatlasname] [outputimgname]");
        EXPECT_EQ(err, "");
    }
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "test.atlas");
}

}  // namespace
