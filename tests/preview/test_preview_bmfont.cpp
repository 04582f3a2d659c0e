// The BMFont reader behind qovatlas preview: descriptors written by hand as other tools write
// them, our own exports read back against the atlas they came from, and bad input refused by
// the command with one line and no file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/atlas/atlas_file.hpp"
#include "font/atlas/resolved.hpp"
#include "font/import/bmfont_atlas.hpp"
#include "font/text/layout.hpp"
#include "tests/preview/previewtest_fixtures.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace
{

using qov::atlas::resolved;
using qov::atlas::resolved_glyph;

// Dereferences the atlas's facts without a check, so the tests call it only after read_bmfont or
// load has returned ok.
const resolved& facts(const qov::atlas::atlas& a) { return *a.facts.get(); }

// Copies the string's bytes into a vector for fonttest::writefile, with no terminating NUL, so the
// file holds exactly the string; returns writefile's result.
bool write_text(const std::string& path, const std::string& s)
{
    return fonttest::writefile(path, std::vector<unsigned char>(s.begin(), s.end()));
}

// Four reads must give the same facts: the text, XML and binary descriptors beside one page, and
// the text descriptor beside the opaque page.
TEST(BmfontReader, HandWrittenTextXmlAndBinaryReadAsTheyAreWritten)
{
    fonttest::scratchdir dir;
    ASSERT_TRUE(previewtest::write_tiny_page(dir.file("tiny_0.png")));
    ASSERT_TRUE(write_text(dir.file("tiny.fnt"), previewtest::tiny_text));
    ASSERT_TRUE(write_text(dir.file("tiny.xml"), previewtest::tiny_xml));
    ASSERT_TRUE(fonttest::writefile(dir.file("tiny.bin"), previewtest::tiny_binary()));
    // The same font with its page opaque, the glyphs in grey: read from red.
    fonttest::scratchdir grey;
    // Only the text descriptor goes beside the opaque page, which keeps each value in red, green
    // and blue with alpha 255.
    ASSERT_TRUE(previewtest::write_tiny_page(grey.file("tiny_0.png"), true));
    ASSERT_TRUE(write_text(grey.file("tiny.fnt"), previewtest::tiny_text));
    // Each name is a descriptor in a folder that also holds tiny_0.png, which every descriptor
    // names as its page.
    for (const std::string& name : {dir.file("tiny.fnt"), dir.file("tiny.xml"),
                                    dir.file("tiny.bin"), grey.file("tiny.fnt")}) {
        SCOPED_TRACE(name);
        qov::atlas::atlas a;
        std::string why;
        ASSERT_EQ(qov::import::read_bmfont(name.c_str(), &a, &why),
                  qov::atlas::status::ok) << why;
        const resolved& r = facts(a);
        EXPECT_EQ(r.mode, qov::atlas::glyph_mode::aa);
        // The face's size 8 becomes 8 * 64 = 512 in 64ths.
        EXPECT_EQ(r.em64, 8 * 64);
        const qov::atlas::resolved_face& f = r.faces[qov::atlas::regular_typeface];
        EXPECT_STREQ(f.family, "Tiny Sans");
        EXPECT_EQ(f.ascender64, 7 * 64);
        EXPECT_EQ(f.lineheight64, 9 * 64);
        // The space counts as a glyph although its rectangle is 0 x 0.
        ASSERT_EQ(f.glyphs.size(), 3);
        // (code, box x, y, w, h, xbearing, ybearing = base - yoffset, advance)
        const int expect[3][8] = {{32, 0, 0, 0, 0, 0, 7, 3}, {65, 0, 0, 5, 7, 0, 6, 6},
                                  {66, 6, 0, 5, 7, 1, 6, 7}};
        // ybearing is base minus yoffset: 7 - 1 = 6 for A and B, and 7 - 0 = 7 for the space.
        for (const auto& e : expect) {
            const resolved_glyph* g = r.find(0, (uint32_t)e[0]);
            ASSERT_NE(g, nullptr) << e[0];
            EXPECT_TRUE(g->rendered);
            EXPECT_EQ(g->box, (qov::atlas::rect{e[1], e[2], e[3], e[4], 0})) << e[0];
            EXPECT_EQ(g->xbearing, e[5]) << e[0];
            EXPECT_EQ(g->ybearing, e[6]) << e[0];
            EXPECT_EQ(g->advance64, e[7] * 64) << e[0];
        }
        // The pair's amount of -1 pixel reads as -64 in 64ths, and kerning is ordered: B then A
        // has none.
        EXPECT_EQ(r.kerning64(0, 'A', 'B'), -64);
        EXPECT_EQ(r.kerning64(0, 'B', 'A'), 0);
        ASSERT_EQ(a.pages.size(), 1);
        const qov::qovimage& page = a.pages[0].image;
        ASSERT_EQ(page.Nx, 16);
        ASSERT_EQ(page.Ny, 8);
        // Channel 3 must hold tiny_alpha for every texel in both pages, so for the opaque page the
        // reader has moved the grey value into alpha; at x = 2, y = 1 that is 30 + 3 + 1 = 34.
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 16; x++) ASSERT_EQ(page(3, x, y), previewtest::tiny_alpha(x, y));
    }
}

// Places of every glyph of a text laid out through an atlas.
std::vector<qov::text::placed_glyph> placed(const qov::atlas::atlas& a, const std::string& text)
{
    // Layout failure is an EXPECT rather than an ASSERT because this helper returns a value; the
    // glyphs are copied out of the result's span of data and length.
    qov::text::layout_result laid;
    qov::text::layout_options o;
    o.width = 300;
    EXPECT_EQ(qov::text::layout(text.data(), text.size(), a, o, &laid), qov::atlas::status::ok);
    return std::vector<qov::text::placed_glyph>(laid.glyphs.data,
                                                laid.glyphs.data + laid.glyphs.length);
}

// Our exports read back give the atlas's glyphs, kerning and line metrics in whole pixels,
// and a text laid out through either lands on the same pixels from the same rectangles.
TEST(BmfontReader, OurExportsReadBackAsTheirAtlas)
{
    // The source is an aa atlas of DejaVu Sans at 24 px over ASCII; each export format is then
    // read back against it.
    fonttest::scratchdir dir;
    const std::string src = dir.file("aa.atlas");
    toolstest::runresult r = toolstest::run(
        "qovatlas", {"make", fonttest::dejavu_sans, "--px", "24", "--mode", "aa", "--charset",
                     "ascii", "--quiet", "-o", src}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    qov::atlas::atlas source;
    ASSERT_EQ(qov::atlas::load(src.c_str(), &source), qov::atlas::status::ok);
    const resolved& s = facts(source);
    // The text holds the kerned pairs AV, To and Wa, plus a tab and punctuation, so layout uses
    // kerning and the tab rule.
    const std::string text = "AVAToWa, yes. The quick brown fox\tjumps over the lazy dog";
    for (const char* format : {"bmfont", "bmfont-xml", "bmfont-bin"}) {
        SCOPED_TRACE(format);
        const std::string fnt = dir.file(std::string(format) + ".fnt");
        r = toolstest::run("qovatlas", {"export", src, "--format", format, "-o", fnt}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        qov::atlas::atlas a;
        std::string why;
        ASSERT_EQ(qov::import::read_bmfont(fnt.c_str(), &a, &why), qov::atlas::status::ok) << why;
        const resolved& f = facts(a);
        const qov::atlas::resolved_face& sf = s.faces[0];
        // The export keeps line height only in whole pixels, so the source's value is rounded by
        // whole_pixels and scaled back to 64ths before comparing.
        EXPECT_EQ(f.faces[0].lineheight64, qov::atlas::whole_pixels(sf.lineheight64) * 64);
        long kerned = 0;
        for (long i = 0; i < sf.glyphs.size(); i++) {
            const resolved_glyph& want = sf.glyphs[i];
            const resolved_glyph* got = f.find(0, want.code);
            ASSERT_NE(got, nullptr) << want.code;
            // Rectangles are compared only for glyphs with width; an empty glyph's box is left
            // unchecked.
            if (want.width > 0) {
                EXPECT_EQ(got->box, want.box) << want.code;
            }
            // The two atlases may differ in padding, so each bearing is first corrected by its own
            // atlas's padding: subtracted from x, added to y.
            EXPECT_EQ(got->xbearing - f.padding, want.xbearing - s.padding) << want.code;
            EXPECT_EQ(got->ybearing + f.padding, want.ybearing + s.padding) << want.code;
            EXPECT_EQ(got->advance64, qov::atlas::whole_pixels(want.advance64) * 64) << want.code;
        }
        for (long i = 0; i < sf.kerning.size(); i++) {
            const qov::atlas::kern_pair& k = sf.kerning[i];
            const int64_t whole = qov::atlas::whole_pixels(k.amount64);
            EXPECT_EQ(f.kerning64(0, k.left, k.right), whole * 64) << k.left << " " << k.right;
            // Counts only the pairs whose amount is still nonzero after rounding to whole pixels.
            kerned += whole != 0;
        }
        EXPECT_GT(kerned, 0);  // the text's pairs (AV, To, Wa) are kerned at this size
        const std::vector<qov::text::placed_glyph> want = placed(source, text);
        const std::vector<qov::text::placed_glyph> got = placed(a, text);
        ASSERT_EQ(got.size(), want.size());
        // Exact equality: the same pixel position and the same source rectangle for every glyph.
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(got[i].x, want[i].x) << i;
            EXPECT_EQ(got[i].y, want[i].y) << i;
            EXPECT_EQ(got[i].source, want[i].source) << i;
        }
    }
}

// One bad input: the descriptor's bytes, the page's file (empty: none) and what the message
// must say.
struct bad_case
{
    const char* name;
    // Raw bytes, so the binary variants fit here as well as text.
    std::string descriptor;
    // Whether tiny_0.png is written beside the descriptor; the missing-page case leaves it out.
    bool page;
    // A substring the single error line must contain.
    const char* says;
};

std::vector<bad_case> bad_cases()
{
    const std::vector<unsigned char> bin = previewtest::tiny_binary();
    std::vector<unsigned char> version2 = bin;
    // Byte 3 follows the three signature letters and holds the format version, 3 in the fixture.
    version2[3] = 2;
    const std::string text = previewtest::tiny_text;
    // The kerning block is 1 type byte, 4 size bytes and 4 + 4 + 2 bytes of payload, 15 in all, so
    // cutting 17 bytes also removes the last 2 bytes of the chars block.
    return {
        {"truncated binary", std::string(bin.begin(), bin.begin() + (long)bin.size() - 17), true,
         "runs past the end"},
        {"binary of version 2", std::string(version2.begin(), version2.end()), true, "version 2"},
        {"missing page", text, false, "No such file"},
        {"rectangle outside the page",
         previewtest::replaced(text, "char id=66   x=6 ", "char id=66   x=12"), true,
         "char 66: rectangle 12,0 5x7 lies outside page 0 (16x8)"},
        {"page on a page without file", previewtest::replaced(text, "xadvance=7     page=0",
                                                 "xadvance=7     page=1"),
         true, "char 66 is on page 1"},
        {"page outside the folder",
         previewtest::replaced(text, "tiny_0.png", "../tiny_0.png"), true,
         "not a name beside the descriptor"},
        {"number that is not one", previewtest::replaced(text, "width=5", "width=five"), true,
         "width: expected a whole number, got 'five'"},
        {"XML cut inside an element", std::string(previewtest::tiny_xml).substr(0, 700), true,
         "not a well-formed XML element"},
        {"no descriptor at all", "hello, world\n", true, "neither an atlas file nor a BMFont"},
    };
}

// Each case gets a fresh folder, so no page or output is left over from an earlier case.
TEST(PreviewCommand, BadInputFailsWithOneLineAndWritesNothing)
{
    for (const bad_case& c : bad_cases()) {
        SCOPED_TRACE(c.name);
        fonttest::scratchdir dir;
        if (c.page) {
            ASSERT_TRUE(previewtest::write_tiny_page(dir.file("tiny_0.png")));
        }
        ASSERT_TRUE(write_text(dir.file("bad.fnt"), c.descriptor));
        const std::string out = dir.file("page.html");
        const toolstest::runresult r =
            toolstest::run("qovatlas", {"preview", dir.file("bad.fnt"), "-o", out}, dir);
        // Bad input exits with 1, unlike usage errors, which exit with 2.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        // Besides reading as empty, the output must not exist at all, not even as an empty file.
        EXPECT_TRUE(fonttest::readfile(out).empty());
        EXPECT_EQ(access(out.c_str(), F_OK), -1);
    }
}

TEST(PreviewCommand, UsageErrorsExitTwoAndHelpNamesTheCommand)
{
    fonttest::scratchdir dir;
    // In order: no input, no -o, two inputs, and an option the command does not take.
    const std::vector<std::vector<std::string>> bad = {
        {"preview"}, {"preview", "a.fnt"}, {"preview", "a.fnt", "b.fnt", "-o", "x.html"},
        {"preview", "a.fnt", "--zoom", "2", "-o", "x.html"}};
    for (const auto& args : bad) {
        const toolstest::runresult r = toolstest::run("qovatlas", args, dir);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
    }
    toolstest::runresult r = toolstest::run("qovatlas", {"--help"}, dir);
    // The top-level help lists the command on its own line, indented by two spaces.
    EXPECT_NE(r.out.find("\n  preview "), std::string::npos) << r.out;
    r = toolstest::run("qovatlas", {"preview", "--help"}, dir);
    EXPECT_EQ(r.status, 0);
    // rfind from position 0 matches only at the start, so the usage line must open the output.
    EXPECT_EQ(r.out.rfind("usage: qovatlas preview ATLAS -o PAGE.html", 0), 0u) << r.out;
}

}  // namespace
