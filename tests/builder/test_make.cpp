// qovatlas make as a user meets it: usage errors (2), failures (1), nothing written on either,
// the summary, and the atlas it writes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "font/atlas/atlas_file.hpp"
#include "font/builder/builder.hpp"
#include "tests/builder/builder_fixture.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace qov
{
namespace testing_builder
{
namespace
{

using args = std::vector<std::string>;

const std::string collection = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

toolstest::runresult make(const args& a, const fonttest::scratchdir& dir)
{
    args all = {"make"};
    all.insert(all.end(), a.begin(), a.end());
    return toolstest::run("qovatlas", all, dir);
}

TEST(Make, UsageErrorsNameTheOptionAndWriteNothing)
{
    struct usage_case
    {
        args a;
        const char* named;  // what the one line must mention
    };
    const std::string f = sans();
    const usage_case cases[] = {
        {{}, "regular face"},
        {{f}, "-o"},
        {{f, "-o", "x.atlas", "--frobnicate"}, "--frobnicate"},
        {{f, "-o", "x.atlas", "--charset", "ascii,klingon"}, "klingon"},
        {{f, "-o", "x.atlas", "--ranges", "U+0041-U+00G0"}, "--ranges"},
        {{f, "-o", "x.atlas", "--ranges", "U+0050-U+0041"}, "--ranges"},
        {{f, "-o", "x.atlas", "--size", "0"}, "--size"},
        {{f, "-o", "x.atlas", "--size", "1001"}, "--size"},
        {{f, "-o", "x.atlas", "--size", "12pt"}, "--size"},
        {{f, "-o", "x.atlas", "--px", "2001"}, "--px"},
        {{f, "-o", "x.atlas", "--size", "12", "--px", "20"}, "--px"},
        {{f, "-o", "x.atlas", "--spread", "0"}, "--spread"},
        {{f, "-o", "x.atlas", "--spread", "65"}, "--spread"},
        {{f, "-o", "x.atlas", "--padding", "-1"}, "--padding"},
        {{f, "-o", "x.atlas", "--padding", "65"}, "--padding"},
        {{f, "-o", "x.atlas", "--max-width", "1000"}, "--max-width"},
        {{f, "-o", "x.atlas", "--max-width", "32"}, "--max-width"},
        {{f, "-o", "x.atlas", "--max-width", "131072"}, "--max-width"},
        {{f, "-o", "x.atlas", "--mode", "gray"}, "--mode"},
        {{f, "-o", "x.atlas", "--pack", "loose"}, "--pack"},
        {{f, "-o", "x.atlas", "--format", "svg"}, "--format"},
        {{f, "-o", "x.atlas", "--bold"}, "--bold"},
        {{f, f, "-o", "x.atlas"}, "one regular face"},
    };
    for (const usage_case& c : cases) {
        fonttest::scratchdir dir;
        args a = c.a;
        for (std::string& s : a)
            if (s == "x.atlas") s = dir.file("x.atlas");
        SCOPED_TRACE(c.named);
        const toolstest::runresult r = make(a, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(toolstest::countfiles(dir.path), 0);
    }
}

TEST(Make, FailuresSayNothingWasWrittenAndWriteNothing)
{
    fonttest::scratchdir dir;
    const std::string out = dir.file("x.atlas");
    const std::string f = sans();
    const args cases[] = {
        {"/nonexistent/font.ttf", "-o", out},
        {"/etc/hostname", "-o", out},
        {f + "#1", "-o", out},            // a plain font file has face 0 only
        {f, "--bold", "/nonexistent.ttf", "-o", out},
        {f, "--ranges", "U+E000-U+E0FF", "-o", out},  // nothing the face maps
        {f, "--chars-file", "/nonexistent/text.txt", "-o", out},
        // Glyphs wider than the widest texture allowed.
        {f, "--ranges", "U+0041-U+0042", "--size", "1000", "--max-width", "64", "-o", out},
        {f, "--charset", "ascii", "-o", dir.file("no/such/folder/x.atlas")},
    };
    for (const args& a : cases) {
        SCOPED_TRACE(a[0] + " " + a[1]);
        const toolstest::runresult r = make(a, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        EXPECT_EQ(toolstest::countfiles(dir.path), 0);
    }
}

TEST(Make, WritesTheAtlasItBuiltAndSummarisesIt)
{
    fonttest::scratchdir dir;
    const std::string out = dir.file("sans.atlas");
    const toolstest::runresult r =
        make({sans(), "--bold", sans_bold(), "--ranges", "U+0000-U+0041,U+E000", "--mode", "mono",
              "--json", "-o", out},
             dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    const nlohmann::json j = nlohmann::json::parse(r.out);
    // The same build in memory: the file holds it, the summary describes it.
    atlas::build_options o;
    o.faces[0].path = sans().c_str();
    o.faces[1].path = sans_bold().c_str();
    o.mode = atlas::glyph_mode::mono;
    atlas::charset_add_ranges("U+0000-U+0041,U+E000", &o.codepoints, nullptr);
    atlas::atlas built;
    atlas::build_report report;
    ASSERT_EQ(atlas::build(o, &built, &report), atlas::status::ok);
    atlas::atlas loaded;
    ASSERT_EQ(atlas::load(out.c_str(), &loaded), atlas::status::ok);
    EXPECT_TRUE(loaded.rects == built.rects);
    EXPECT_TRUE(loaded.base.ranges == built.base.ranges);
    EXPECT_EQ(loaded.mode, atlas::glyph_mode::mono);
    EXPECT_EQ(loaded.kerning.length, built.kerning.length);

    EXPECT_EQ(j["glyphs"], report.glyphs);
    EXPECT_EQ(j["texture"]["width"], loaded.base.texture.Nx);
    EXPECT_EQ(j["texture"]["height"], loaded.base.texture.Ny);
    EXPECT_EQ(j["kerning_pairs"], built.kerning.length);
    // Missing: the control codes neither face maps, and the private-use point.
    std::vector<std::string> missing;
    for (long i = 0; i < report.missing.length; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", report.missing[i]);
        missing.push_back(name);
    }
    EXPECT_EQ(j["missing"], missing);
    EXPECT_EQ(j["missing_count"], missing.size());
    EXPECT_EQ(missing.back(), "U+E000");

    // Plain summary and --quiet.
    const toolstest::runresult plain = make({sans(), "--charset", "ascii", "-o", out}, dir);
    ASSERT_EQ(plain.status, 0);
    EXPECT_NE(plain.out.find("glyphs packed: 96"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("missing: 0 code points"), std::string::npos) << plain.out;
    const toolstest::runresult quiet = make({sans(), "--quiet", "-o", out}, dir);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_TRUE(quiet.out.empty() && quiet.err.empty());

    // Another format goes through the exports: a descriptor and its page beside it.
    fonttest::scratchdir fnt;
    const toolstest::runresult b =
        make({sans(), "--charset", "ascii", "--format", "bmfont", "--quiet", "-o",
              fnt.file("a.fnt")},
             fnt);
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(toolstest::slurp(fnt.file("a.fnt")).rfind("info face=", 0), 0u);
    EXPECT_EQ(toolstest::countfiles(fnt.path), 2);
}

TEST(Make, FaceOfACollectionByIndex)
{
    fonttest::scratchdir dir;
    const std::string out = dir.file("c.atlas");
    std::string families[2];
    for (int index = 0; index < 2; index++) {
        const toolstest::runresult r =
            make({collection + "#" + std::to_string(index), "--charset", "ascii", "--quiet",
                  "--no-kerning", "-o", out},
                 dir);
        ASSERT_EQ(r.status, 0) << r.err;
        atlas::atlas a;
        ASSERT_EQ(atlas::load(out.c_str(), &a), atlas::status::ok);
        ASSERT_EQ(a.faces.length, 1);
        families[index] = a.faces[0].family;
    }
    EXPECT_NE(families[0], families[1]);  // two faces, told apart by the index
    const toolstest::runresult r = make({collection + "#2", "--charset", "ascii", "-o", out}, dir);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace testing_builder
}  // namespace qov
