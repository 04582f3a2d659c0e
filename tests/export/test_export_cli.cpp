// qovatlas export as a program: exit status, the one line on standard error, and the files
// it leaves (all or none).

#include <gtest/gtest.h>

#include "font/atlas/atlas_file.hpp"
#include "tests/atlas/atlastest_facts.hpp"
#include "tests/export/exporttest_atlases.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace
{

using namespace exporttest;
using qov::atlas::status;

toolstest::runresult run_export(const std::vector<std::string>& args,
                                const fonttest::scratchdir& dir, long fsizelimit = -1)
{
    std::vector<std::string> all = {"export"};
    all.insert(all.end(), args.begin(), args.end());
    return toolstest::run("qovatlas", all, dir, fsizelimit);
}

TEST(ExportProgram, BadUsageNamesTheOption)
{
    fonttest::scratchdir dir;
    // in.atlas is named but never written, so the folder starts empty and every usage error is
    // expected whatever that file would hold.
    const std::string in = dir.file("in.atlas");
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "an atlas file is required"},
        {{in}, "-o OUT is required"},
        {{in, "-o"}, "-o needs an output file"},
        {{in, "--format", "fnt", "-o", "x"},
         "--format: bad value 'fnt' (qov, bmfont, bmfont-xml, bmfont-bin or json)"},
        {{in, "-o", "x", "--format"}, "--format needs a value"},
        {{in, "--size", "3", "-o", "x"}, "unknown option '--size'"},
        {{in, in, "-o", "x"}, "one atlas only"},
    };
    // Each bad usage must give status 2, nothing on standard output, and exactly one line on
    // standard error that starts with "qovatlas export: " and the case's message.
    for (const auto& c : cases) {
        const toolstest::runresult r = run_export(c.args, dir);
        EXPECT_EQ(r.status, 2) << c.message;
        // rfind from position 0 can match only at the start, so this checks a prefix and the
        // message may go on after it.
        EXPECT_EQ(r.err.rfind(std::string("qovatlas export: ") + c.message, 0), 0u) << r.err;
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // No case may leave any file behind, not even a partial output.
    EXPECT_TRUE(listdir(dir.path).empty());
}

TEST(ExportProgram, UnreadableAtlasFails)
{
    fonttest::scratchdir dir;
    // A short text file, so one case fails on its content and the other on a missing file.
    ASSERT_TRUE(fonttest::writefile(dir.file("text.atlas"), {'h', 'e', 'l', 'l', 'o', '\n'}));
    const struct
    {
        const char* input;
        const char* why;
    } cases[] = {
        {"none.atlas", "cannot open the file"},
        {"text.atlas", "not an atlas file"},
    };
    for (const auto& c : cases) {
        const toolstest::runresult r =
            run_export({dir.file(c.input), "--format", "bmfont", "-o", dir.file("o.fnt")}, dir);
        // An unreadable input gives status 1, unlike the status 2 of bad usage, and the whole
        // standard-error text is fixed, ending in "; nothing written".
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qovatlas export: " + dir.file(c.input) + ": " + c.why +
                             "; nothing written\n");
    }
    // Only the input written here remains, so o.fnt was never left behind.
    EXPECT_EQ(listdir(dir.path), std::vector<std::string>{"text.atlas"});
}

TEST(ExportProgram, WritesEveryFormat)
{
    fonttest::scratchdir dir;
    const qov::atlas::atlas a = two_faces();
    ASSERT_EQ(qov::atlas::save(dir.file("in.atlas").c_str(), a), status::ok);
    const struct
    {
        std::vector<std::string> args;
        std::vector<std::string> files;
    } cases[] = {
        {{"-o", "copy.atlas"}, {"copy.atlas"}},
        {{"--format=json", "-o", "l.json"}, {"l.json", "l_0.png"}},
        {{"--format", "bmfont-bin", "--output", "b.fnt"}, {"b-bold.fnt", "b.fnt", "b_0.png"}},
    };
    for (const auto& c : cases) {
        fonttest::scratchdir out;
        std::vector<std::string> args = {dir.file("in.atlas")};
        // Arguments holding a dot are file names and go into this case's own folder, while options
        // and format values pass unchanged; for example "b.fnt" becomes out.file("b.fnt").
        for (const std::string& s : c.args)
            args.push_back(s.find('.') != std::string::npos ? out.file(s) : s);
        const toolstest::runresult r = run_export(args, out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty() && r.out.empty()) << r.err << r.out;
        // The whole listing is compared, so any extra file fails; with two faces, bmfont-bin
        // writes b-bold.fnt beside b.fnt and the shared page b_0.png.
        EXPECT_EQ(listdir(out.path), c.files);
    }
    // The default format is the atlas file itself.
    fonttest::scratchdir out;
    ASSERT_EQ(run_export({dir.file("in.atlas"), "-o", out.file("c.atlas")}, out).status, 0);
    qov::atlas::atlas back;
    // Round trip: the copy must load, and it must hold the same resolved facts and pages as the
    // atlas saved above.
    ASSERT_EQ(qov::atlas::load(out.file("c.atlas").c_str(), &back), status::ok);
    qov::atlas::resolved facts;
    ASSERT_EQ(qov::atlas::resolve(a, &facts), status::ok);
    ASSERT_NE(back.facts.get(), nullptr);
    atlastest::expect_same_facts(*back.facts.get(), facts);
    atlastest::expect_same_pages(back, a);
}

// Writes cut short by a file size limit (above the message, below the page): status 1, and
// not one file is left.
TEST(ExportProgram, FailedWriteLeavesNothing)
{
    fonttest::scratchdir dir;
    qov::atlas::atlas a = two_faces();
    // A single 128 x 128 page with alpha varying pixel by pixel, so that writing the page passes
    // the 1000-byte limit while the error message stays under it.
    a.pages.resize(1);
    ASSERT_EQ(a.pages[0].image.resize(128, 128), 0);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            a.pages[0].image.set_pixel(x, y, 255, 255, 255,
                                     (unsigned char)((x * 7919 + y * 104729) % 251));
    ASSERT_EQ(qov::atlas::save(dir.file("in.atlas").c_str(), a), status::ok);
    for (const char* format : {"bmfont", "bmfont-xml", "bmfont-bin", "json"}) {
        fonttest::scratchdir out;
        // Every format is given f.fnt, and its page name f_0.png is built from that stem.
        const toolstest::runresult r = run_export(
            {dir.file("in.atlas"), "--format", format, "-o", out.file("f.fnt")}, out, 1000);
        EXPECT_EQ(r.status, 1) << format;
        // The page is the first file written.
        EXPECT_EQ(r.err, "qovatlas export: " + out.file("f_0.png") +
                             ": cannot be written (File too large); nothing written\n");
        // After the failed write, no file made by the export may remain, whatever the format.
        EXPECT_TRUE(listdir(out.path).empty()) << format;
    }
}

TEST(ExportProgram, Help)
{
    fonttest::scratchdir dir;
    const toolstest::runresult r = run_export({"--help"}, dir);
    EXPECT_EQ(r.status, 0);
    // Help goes to standard output with status 0 and begins with the usage line.
    EXPECT_EQ(r.out.rfind("usage: qovatlas export ATLAS [--format F] -o OUT\n", 0), 0u);
    EXPECT_TRUE(r.err.empty());
}

}  // namespace
