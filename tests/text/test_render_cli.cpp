// qovatlas render as a program: the PNG it writes decodes (through libpng) to exactly the pixels
// the library renders, in the smallest colour type; the image size rule; exit statuses and
// messages; nothing written on failure.

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font/atlas/atlas_file.hpp"
#include "font/text/layout.hpp"
#include "font/text/raster.hpp"
#include "tests/text/texttest_atlas.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace
{

// Holds what read_png learned of a PNG: the colour type as stored in the file, and the pixels
// converted to 8-bit RGBA so they can be compared byte for byte with the library's image. ok stays
// false when either libpng step fails.
struct decoded
{
    bool ok = false;
    png_uint_32 format = 0;  // as stored in the file
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// Uses libpng's simplified API. Reading the header fills in width, height and the stored format.
// The format is then replaced by RGBA, so finish_read converts to four bytes a pixel, and a row
// stride of 0 asks for packed rows.
decoded read_png(const std::string& path)
{
    decoded d;
    png_image img;
    // The simplified API needs the struct zeroed and its version set before begin_read is called.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return d;
    d.format = img.format;
    d.width = (int)img.width;
    d.height = (int)img.height;
    // Must come after d.format is saved and before the resize, because PNG_IMAGE_SIZE depends on
    // the format. With RGBA, the buffer holds width times height times 4 bytes.
    img.format = PNG_FORMAT_RGBA;
    d.rgba.resize(PNG_IMAGE_SIZE(img));
    d.ok = png_image_finish_read(&img, nullptr, d.rgba.data(), 0, nullptr) != 0;
    return d;
}

class RenderCli : public ::testing::Test
{
  protected:
    fonttest::scratchdir dir;
    std::string atlas_path, text_path, out_path;
    // Four lines, the third one empty; the size cases below count on exactly this text.
    const std::string text = "ab cd\nAV e\n\nh";

    void SetUp() override
    {
        atlas_path = dir.file("fixture.atlas");
        text_path = dir.file("text.txt");
        out_path = dir.file("out.png");
        // An ASSERT inside SetUp stops the test before any render runs against a half-made
        // fixture.
        ASSERT_EQ(qov::atlas::save(atlas_path.c_str(), texttest::make()), qov::atlas::status::ok);
        FILE* f = std::fopen(text_path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    // The fixed arguments come first and the case's extras after, so every render writes to
    // out_path.
    toolstest::runresult render(std::vector<std::string> extra)
    {
        std::vector<std::string> args = {"render", atlas_path, text_path, "-o", out_path};
        args.insert(args.end(), extra.begin(), extra.end());
        return toolstest::run("qovatlas", args, dir);
    }

    // The library's rendering of the same text from the same file.
    qov::qovimage expected(const qov::text::layout_options& lo, const qov::text::raster_options& ro)
    {
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void. A failed step here is recorded, and whatever image is at hand is still
        // returned.
        qov::atlas::atlas a;
        EXPECT_EQ(qov::atlas::load(atlas_path.c_str(), &a), qov::atlas::status::ok);
        qov::text::layout_result r;
        EXPECT_EQ(qov::text::layout(text.data(), text.size(), a, lo, &r), qov::atlas::status::ok);
        qov::qovimage img;
        EXPECT_EQ(qov::text::render(r, a, ro, &img), qov::atlas::status::ok);
        return img;
    }
};

TEST_F(RenderCli, PngHoldsTheRenderedPixelsInTheSmallestColourType)
{
    const struct
    {
        std::vector<std::string> args;
        unsigned char color[4], background[4];
        png_uint_32 format;
    } cases[] = {
        {{}, {255, 255, 255, 255}, {0, 0, 0, 0}, PNG_FORMAT_GA},
        {{"--color", "808080", "--background", "202020"},
         {128, 128, 128, 255}, {32, 32, 32, 255}, PNG_FORMAT_GA},
        {{"--color", "FF0000", "--background", "000000"},
         {255, 0, 0, 255}, {0, 0, 0, 255}, PNG_FORMAT_RGB},
        {{"--color", "#FF000080"}, {255, 0, 0, 128}, {0, 0, 0, 0}, PNG_FORMAT_RGBA},
        {{"--color=00FF00", "--background=0000FF40"}, {0, 255, 0, 255}, {0, 0, 255, 64},
         PNG_FORMAT_RGBA},
    };
    // Each case must give exactly the library's pixels and the expected stored colour type. Grey
    // colour on grey or transparent background gives grey with alpha, red on opaque black gives
    // RGB, and any alpha below 255 gives RGBA.
    for (const auto& c : cases) {
        const toolstest::runresult r = render(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const decoded d = read_png(out_path);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.format, c.format) << (c.args.empty() ? "" : c.args[0]);
        qov::text::raster_options ro;
        std::memcpy(ro.color, c.color, 4);
        std::memcpy(ro.background, c.background, 4);
        const qov::qovimage want = expected(qov::text::layout_options(), ro);
        // The sizes are asserted before the memcmp, which reads d.rgba.size() bytes from want.data
        // and so needs both images to be the same size.
        ASSERT_EQ(d.width, want.Nx);
        ASSERT_EQ(d.height, want.Ny);
        EXPECT_EQ(std::memcmp(d.rgba.data(), want.data, d.rgba.size()), 0);
    }
}

TEST_F(RenderCli, ImageIsTheLineBoxesPlusTheMargin)
{
    // Lines "ab cd" (50), "AV e" (11 + 11 - 3 + 10 + 10 = 39), "", "h": four lines of 24.
    const struct
    {
        std::vector<std::string> args;
        int width, height;
    } cases[] = {
        {{}, 50, 4 * 24},
        {{"--margin", "7"}, 50 + 14, 4 * 24 + 14},
        {{"--width", "45"}, 45, 5 * 24},  // "ab cd" wraps
        {{"--px", "40"}, 100, 8 * 24},    // twice the atlas's em
    };
    // Worked numbers: --margin 7 adds 7 on each side, giving 50 + 14 by 96 + 14. With --width 45
    // the 50-pixel "ab cd" no longer fits and wraps, giving five lines. With --px 40 every size
    // doubles, to 100 wide and four lines of 48.
    for (const auto& c : cases) {
        const toolstest::runresult r = render(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const decoded d = read_png(out_path);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, c.width) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(d.height, c.height) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST_F(RenderCli, DashReadsTheTextFromStandardInput)
{
    // The "-" argument needs real standard input, so the shell's < redirection feeds the text file
    // through std::system instead of the run helper.
    const std::string cmd = toolstest::program("qovatlas") + " render " + atlas_path + " - -o " +
                            out_path + " --align center --width 80 < " + text_path;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const decoded d = read_png(out_path);
    ASSERT_TRUE(d.ok);
    qov::text::layout_options lo;
    lo.alignment = qov::text::align::center;
    lo.width = 80;
    // Raster options stay at their defaults on both sides; only the alignment and width differ.
    const qov::qovimage want = expected(lo, qov::text::raster_options());
    ASSERT_EQ(d.width, want.Nx);
    ASSERT_EQ(d.height, want.Ny);
    EXPECT_EQ(std::memcmp(d.rgba.data(), want.data, d.rgba.size()), 0);
}

TEST_F(RenderCli, BadUsageNamesTheOptionAndExitsTwo)
{
    const struct
    {
        std::vector<std::string> args;
        const char* names;
    } cases[] = {
        {{"--px", "0"}, "--px"},
        {{"--px", "big"}, "--px"},
        {{"--width", "-5"}, "--width"},
        {{"--align", "justify"}, "--align"},
        {{"--face", "heavy"}, "--face"},
        {{"--color", "FFF"}, "--color"},
        {{"--background", "GG0000"}, "--background"},
        {{"--margin"}, "--margin"},
        {{"--sparkle"}, "--sparkle"},
        {{"extra"}, "extra"},
    };
    // Each bad usage must exit 2 with a single stderr line containing the offending option or
    // word, and must leave no output file.
    for (const auto& c : cases) {
        const toolstest::runresult r = render(c.args);
        EXPECT_EQ(r.status, 2) << c.names;
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out_path)) << c.names;
    }
    // With -o left out entirely, the usage error has to name the missing option.
    const toolstest::runresult r =
        toolstest::run("qovatlas", {"render", atlas_path, text_path}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("-o"), std::string::npos) << r.err;
}

TEST_F(RenderCli, FailureExitsOneAndWritesNothing)
{
    const std::string missing = dir.file("missing");
    // Worked number: 42,000 lines of "a" at 24 pixels each make 1,008,000 rows, past the
    // million-pixel side even though the image is only 10 wide.
    const std::string tall_path = dir.file("tall.txt");  // 42,000 lines of 24 pixels
    std::string tall;
    for (int i = 0; i < 42000; i++) tall += "a\n";
    FILE* f = std::fopen(tall_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(tall.data(), 1, tall.size(), f);
    std::fclose(f);
    // Worked numbers: --px 100000 is 5000 times the 20-pixel em, so 250000 by 480000, each side
    // under libpng's million, and the message names 2^31 instead. --width 1000000 with margin 1
    // gives 1000002 by 96 + 2 = 98.
    const struct
    {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"render", missing, text_path, "-o", out_path}, "atlas"},
        {{"render", text_path, text_path, "-o", out_path}, "atlas"},  // not an atlas
        {{"render", atlas_path, missing, "-o", out_path}, "text"},
        {{"render", atlas_path, text_path, "-o", out_path, "--px", "100000"}, "2^31"},
        {{"render", atlas_path, text_path, "-o", dir.file("no/such/dir.png")}, "write"},
        // Past libpng's 1,000,000 pixels a side, said before the work, not as a failed write.
        {{"render", atlas_path, text_path, "-o", out_path, "--width", "1000000", "--margin",
          "1"},
         "1000002 x 98 pixels; a PNG is at most 1000000 x 1000000 (libpng's limit)"},
        {{"render", atlas_path, tall_path, "-o", out_path}, "10 x 1008000 pixels"},
        // An endless text stops at the reading limit instead of filling memory.
        {{"render", atlas_path, "/dev/zero", "-o", out_path}, "256 MiB or more"},
    };
    // Every failure exits 1 with one stderr line naming the cause and saying nothing was written.
    // Afterwards the directory holds only fixture.atlas, text.txt and tall.txt.
    for (const auto& c : cases) {
        const toolstest::runresult r = toolstest::run("qovatlas", c.args, dir);
        EXPECT_EQ(r.status, 1) << c.says << ": " << r.err;
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out_path));
    }
    // Only the atlas and the texts and nothing else: no temporary file left behind.
    EXPECT_EQ(toolstest::countfiles(dir.path), 3);
}

TEST_F(RenderCli, FaceTakesEveryNameOfTheTable)
{
    const struct
    {
        const char* face;
        int32_t typeface;
    } cases[] = {{"regular", 0}, {"normal", 0}, {"bold", 1}};
    // "regular" and "normal" both select typeface 0 and "bold" selects typeface 1. Each render
    // must match the library's output for that typeface pixel for pixel.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const toolstest::runresult r = render({"--face", c.face});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const decoded d = read_png(out_path);
        ASSERT_TRUE(d.ok);
        qov::text::layout_options lo;
        lo.typeface = c.typeface;
        const qov::qovimage want = expected(lo, qov::text::raster_options());
        ASSERT_EQ(d.width, want.Nx);
        ASSERT_EQ(d.height, want.Ny);
        EXPECT_EQ(std::memcmp(d.rgba.data(), want.data, d.rgba.size()), 0);
    }
}

TEST_F(RenderCli, FaceTheAtlasLacksIsWarnedAbout)
{
    const struct
    {
        const char* face;
        const char* warning;  // nullptr: none
    } cases[] = {
        {"bold", nullptr},  // the fixture has a bold face
        {"italic", "render: warning: the atlas has no italic face; the regular face is used"},
        {"bold-italic", "no bold-italic face"},
    };
    // The fixture adds faces 0 and 1 only, so italic and bold-italic are missing. A missing face
    // still renders with status 0 and a readable PNG; only a single warning line on stderr marks
    // the difference.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const toolstest::runresult r = render({"--face", c.face});
        EXPECT_EQ(r.status, 0);
        if (c.warning == nullptr) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        }
        EXPECT_TRUE(read_png(out_path).ok);
    }
}

}  // namespace
