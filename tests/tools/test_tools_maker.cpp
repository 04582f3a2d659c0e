// qovmakefontatlas run as a program.

#include <gtest/gtest.h>

#include "tests/tools/toolstest_run.hpp"
#include "tools/qovfontconverter4_convertfontatlas.hpp"
#include "tools/qovfontconverter4_tests1.hpp"

using namespace qov;
using namespace qov::font4;

namespace
{

// Expected stdout, byte for byte, for a wrong argument count.
const char* const makerusage =
    "qovmakefontatlas v1 use:\n"
    "qovmakefontatlas v1 [normalfont] [boldfont] [italicfont] [bolditalicfont] "
    "[charheight (integer)] [outputfile]\n";

// Four face paths followed by the size and the output path, the order the maker's usage line
// gives.
std::vector<std::string> makerargs(const std::string& size, const std::string& out)
{
    std::vector<std::string> a = toolstest::dejavufaces();
    a.push_back(size);
    a.push_back(out);
    return a;
}

TEST(tools_maker, TooFewArgumentsPrintUsageAndWriteNothing)
{
    fonttest::scratchdir dir;
    std::vector<std::string> args = makerargs("15", dir.file("x.atlas"));
    args.erase(args.begin());  // five arguments: the output name moves to the size's place
    // Five arguments or none both give status 2 and usage on stdout, and the directory stays
    // empty.
    const toolstest::runresult five = toolstest::run("qovmakefontatlas", args, dir);
    EXPECT_EQ(five.status, 2);
    EXPECT_EQ(five.out, makerusage);
    EXPECT_EQ(toolstest::countfiles(dir.path), 0);
    const toolstest::runresult none = toolstest::run("qovmakefontatlas", {}, dir);
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, makerusage);
}

TEST(tools_maker, SizeArgumentParsing)
{
    const struct
    {
        const char* arg;
        int32_t charheight, spacewidth, tabwidth;
    } cases[] = {{"abc", 15, 7, 21}, {"-4", 15, 7, 21}, {"12.9", 12, 6, 18}, {"-0.5", 0, 0, 0}};
    fonttest::scratchdir dir;
    // Worked numbers: "abc" and "-4" fall back to 15, "12.9" becomes 12 and "-0.5" becomes 0. The
    // space width is half the height rounded down and the tab width three times that: 15 gives 7
    // and 21, 12 gives 6 and 18. Both are read from the little-endian fields at offsets 16, 44 and
    // 48.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        const std::string out = dir.file("s.atlas");
        const toolstest::runresult r = toolstest::run("qovmakefontatlas", makerargs(c.arg, out), dir);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        const std::vector<unsigned char> b = fonttest::readfile(out);
        ASSERT_GT(b.size(), 117u);
        EXPECT_EQ(fonttest::le32(b, 16), c.charheight);
        EXPECT_EQ(fonttest::le32(b, 44), c.spacewidth);
        EXPECT_EQ(fonttest::le32(b, 48), c.tabwidth);
    }
}

TEST(tools_maker, ParseCharheightRules)
{
    const struct
    {
        const char* text;
        int value;
    } cases[] = {{"abc", 15},       {"-4", 15},          {"12.9", 12},        {"-0.5", 0},
                 {"-0.99", 0},      {"-1", 15},          {"0", 0},            {"", 15},
                 {" 7", 7},         {"7px", 7},          {"2147483647", 2147483647},
                 {"2147483647.9", 2147483647},           {"2147483648", 15},  {"1e10", 15},
                 {"inf", 15},       {"nan", 15},         {"-inf", 15}};
    // Leading spaces and trailing text are allowed, and a fraction is cut toward zero, so -0.99
    // gives 0. A negative whole number, empty or non-numeric text, 2147483648, 1e10, inf and nan
    // all give 15; 2147483647.9 is cut to 2147483647.
    for (const auto& c : cases) EXPECT_EQ(convertfontatlas_parsecharheight(c.text), c.value) << c.text;
}

// The file the program writes is the atlas the library builds: every field, slot and pixel.
TEST(tools_maker, WrittenAtlasIsTheLibrarysBuild)
{
    fonttest::scratchdir dir;
    const std::string out = dir.file("m.atlas");
    const toolstest::runresult r = toolstest::run("qovmakefontatlas", makerargs("15", out), dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    qovfontatlas fromfile;
    ASSERT_EQ(fromfile.load(out.c_str()), 1);
    const std::vector<std::string> faces = toolstest::dejavufaces();
    const char* const paths[4] = {faces[0].c_str(), faces[1].c_str(), faces[2].c_str(),
                                  faces[3].c_str()};
    qovfontatlas built;
    // The same four faces and size, built in-process, must equal the loaded file field for field.
    ASSERT_EQ(convertfontatlas_build(paths, 15, &built), 1);
    EXPECT_EQ(fonttests1_atlases_equal(fromfile, built), 1);
    ASSERT_EQ(fromfile.ranges.size(), 20);
    // The 20 ranges come in four groups of five, and the typeface order of the groups in the file
    // is 0, 2, 1, 3.
    for (long i = 0; i < 20; i++) {
        const int32_t order[4] = {0, 2, 1, 3};
        EXPECT_EQ(fromfile.ranges[i].typefacetype, order[i / 5]) << i;
    }
}

TEST(tools_maker, FaceThatDoesNotOpenStopsBeforeAnythingIsWritten)
{
    fonttest::scratchdir dir;
    const std::string out = dir.file("keep.atlas");
    ASSERT_TRUE(fonttest::writefile(out, {1, 2, 3}));
    ASSERT_TRUE(fonttest::writefile(dir.file("junk.ttf"), {'n', 'o', 't', ' ', 'a', 'f', 'o', 'n', 't'}));
    const std::string missing = dir.file("missing.ttf");
    const std::string junk = dir.file("junk.ttf");
    // Each of the four face positions is tried with a missing file and with a file that is not a
    // font. Each run must print the loader's message, exit 1, and leave the three bytes at the
    // output path untouched.
    for (int face = 0; face < 4; face++) {
        for (const std::string& bad : {missing, junk}) {
            std::vector<std::string> args = makerargs("15", out);
            args[face] = bad;
            const toolstest::runresult r = toolstest::run("qovmakefontatlas", args, dir);
            EXPECT_EQ(r.status, 1) << face;
            EXPECT_EQ(r.out, "freetype fontfaceloader: Error: Could not load file " + bad + "\n");
            EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
            EXPECT_EQ(fonttest::readfile(out), (std::vector<unsigned char>{1, 2, 3}));
        }
    }
}

TEST(tools_maker, OutputThatCannotBeCreated)
{
    fonttest::scratchdir dir;
    // The folder nodir is never created, so opening the output for writing has to fail.
    const std::string out = dir.file("nodir/m.atlas");
    const toolstest::runresult r = toolstest::run("qovmakefontatlas", makerargs("9", out), dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "qovfontatlas::save: Could not open file " + out + " for writing.\n");
    EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
}

}  // namespace
