// qovatlas make as a user meets it: usage errors (2), failures (1), nothing written on either,
// the summary, and the atlas and exports it writes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "font/atlas/atlas_file.hpp"
#include "font/builder/builder.hpp"
#include "font/text/layout.hpp"
#include "font/text/raster.hpp"
#include "tests/atlas/atlastest_facts.hpp"
#include "tests/builder/builder_fixture.hpp"
#include "tests/builder/variable_fixture.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace qov
{
namespace testing_builder
{
namespace
{

using args = std::vector<std::string>;

// The font collection used by the '#index' selector. The tests below expect faces 0 and 1 to
// build, face 2 to fail, and an '@' instance on it to be refused as not variable.
const std::string collection = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Puts the "make" subcommand before the given arguments and runs qovatlas in dir, so callers pass
// only what follows the subcommand. The info, render and bare-program runs call toolstest::run
// directly instead.
toolstest::runresult make(const args& a, const fonttest::scratchdir& dir)
{
    args all = {"make"};
    all.insert(all.end(), a.begin(), a.end());
    return toolstest::run("qovatlas", all, dir);
}

// Each case pairs a bad argument list with text the error line must contain. The test expects exit
// status 2, exactly one line on standard error, nothing on standard output and no file in the
// scratch folder.
TEST(Make, UsageErrorsNameTheOptionAndWriteNothing)
{
    struct usage_case
    {
        args a;
        std::string named;  // what the one line must mention
    };
    // f is the plain face from sans(). Several cases expect it to be refused where a variable font
    // is needed, such as '@Bold' or '--fallback f --variation'.
    const std::string f = sans();
    // The numeric cases sit just outside the values the tool accepts. For example, --size refuses
    // 0 and 1001, and --spread refuses 0 and 65. Moving a bound in the tool means moving these
    // values too.
    const usage_case cases[] = {
        {{}, "regular face"},
        {{f}, "-o"},
        {{f, "-o", "x.atlas", "--frobnicate"}, "--frobnicate"},
        {{f, "-o", "x.atlas", "--charset", "ascii,klingon"}, "klingon"},
        {{f, "-o", "x.atlas", "--ranges", "U+0041-U+00G0"}, "--ranges"},
        {{f, "-o", "x.atlas", "--ranges", "U+0050-U+0041"}, "--ranges"},
        {{f, "-o", "x.atlas", "--ranges", "U+0041,U+D800"}, "'U+D800' names a surrogate"},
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
        {{f, "-o", "x.atlas", "--max-size", "1000x1000"}, "--max-size"},
        {{f, "-o", "x.atlas", "--max-size", "1024x32"}, "--max-size"},
        {{f, "-o", "x.atlas", "--max-size", "1024"}, "--max-size"},
        {{f, "-o", "x.atlas", "--max-size", "x1024"}, "--max-size"},
        {{f, "-o", "x.atlas", "--mode", "gray"}, "--mode"},
        {{f, "-o", "x.atlas", "--threads", "0"}, "--threads"},
        {{f, "-o", "x.atlas", "--threads", "65"}, "--threads"},
        {{f, "-o", "x.atlas", "--pack", "loose"}, "--pack"},
        {{f, "-o", "x.atlas", "--format", "svg"}, "--format"},
        {{f, "-o", "x.atlas", "--bold"}, "--bold"},
        {{f, f, "-o", "x.atlas"}, "one regular face"},
        // Instances of a variable font: the line says what the font has.
        {{inter() + "@wdth=80", "-o", "x.atlas"},
         "no axis 'wdth' (axes: wght 100-900, slnt -10-0)"},
        {{inter() + "@wght=1000", "-o", "x.atlas"}, "'wght=1000' is outside the axis's range"},
        {{inter() + "@wght=99.9", "-o", "x.atlas"}, "axes: wght 100-900, slnt -10-0"},
        {{inter() + "@slnt=1", "-o", "x.atlas"}, "'slnt=1' is outside"},
        {{inter() + "@wght=heavy", "-o", "x.atlas"}, "'wght=heavy' is not TAG=VALUE"},
        {{inter() + "@wght=600,wght=700", "-o", "x.atlas"}, "axis 'wght' given twice"},
        {{f, "--bold", inter() + "@Heavy", "-o", "x.atlas"}, "--bold: "},
        {{inter() + "@Heavy", "-o", "x.atlas"}, "no instance 'Heavy' (instances: Thin, "},
        {{inter() + "@", "-o", "x.atlas"}, "Semi Bold, Semi Bold Italic, Bold"},
        {{f + "@Bold", "-o", "x.atlas"}, "DejaVuSans.ttf is not a variable font"},
        {{collection + "#1@wght=400", "-o", "x.atlas"}, "wqy-microhei.ttc is not a variable"},
        // The same through --variation and --instance, which set the face named before them.
        {{inter(), "--variation", "SemiBold", "-o", "x.atlas"}, "--variation needs AXIS=VALUE"},
        {{inter(), "--instance", "wght=600", "-o", "x.atlas"}, "--instance needs the name"},
        {{"--instance", "Bold", inter(), "-o", "x.atlas"}, "name a face first"},
        {{inter(), "--instance", "Bold", "--variation", "wght=300", "-o", "x.atlas"},
         "already has an instance ('Bold')"},
        {{inter() + "@Thin", "--instance", "Bold", "-o", "x.atlas"}, "already has an instance"},
        {{f, "--bold", inter(), "--variation", "wght=1000", "-o", "x.atlas"},
         "--bold: 'wght=1000' is outside the axis's range"},
        {{inter(), "--instance", "Heavy", "-o", "x.atlas"}, "no instance 'Heavy'"},
        {{f, "--fallback", f, "--variation", "wght=500", "-o", "x.atlas"},
         "--fallback: " + f + " is not a variable font"},
        {{f, "-o", "x.atlas", "--fallback"}, "--fallback needs a font file"},
        {{f, "-o", "x.atlas", "--fallback", f, "--fallback", f, "--fallback", f, "--fallback", f,
          "--fallback", f, "--fallback", f, "--fallback", f, "--fallback", f, "--fallback", f},
         "at most 8 fallback faces"},
        {{f, "-o", "x.atlas", "--palette", "-1"}, "--palette"},
        {{f, "-o", "x.atlas", "--palette", "65536"}, "--palette"},
    };
    // Each case gets a fresh scratch folder, so countfiles sees only what that one run wrote.
    for (const usage_case& c : cases) {
        fonttest::scratchdir dir;
        // The placeholder "x.atlas" is swapped for a path inside this case's folder. That way, an
        // output wrongly written despite the error lands where countfiles looks.
        args a = c.a;
        for (std::string& s : a)
            if (s == "x.atlas") s = dir.file("x.atlas");
        // The expected text labels any failure. Several cases share one fragment, such as
        // '--size', so a failing case is found by this together with its status line.
        SCOPED_TRACE(c.named);
        const toolstest::runresult r = make(a, dir);
        EXPECT_EQ(r.status, 2);
        // Exactly one line on standard error, so the message naming the option is the whole
        // output, not one line among several.
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(toolstest::countfiles(dir.path), 0);
    }
}

// These arguments parse, but the build or its write fails. Each must exit 1, print one line
// containing "nothing written", and leave the folder empty.
TEST(Make, FailuresSayNothingWasWrittenAndWriteNothing)
{
    // One scratch folder is shared by all cases. A file left by any earlier case therefore also
    // fails the countfiles check of every later case.
    fonttest::scratchdir dir;
    const std::string out = dir.file("x.atlas");
    const std::string f = sans();
    // The last case writes into a folder that does not exist, so it fails only when writing. The
    // others fail on reading a font, picking a face, an empty code-point set, a missing characters
    // file, or glyphs wider than --max-width 64.
    const args cases[] = {
        {"/nonexistent/font.ttf", "-o", out},
        {"/etc/hostname", "-o", out},
        {f + "#1", "-o", out},            // a plain font file has face 0 only
        {f, "--bold", "/nonexistent.ttf", "-o", out},
        {"/nonexistent/font.ttf@Bold", "-o", out},  // the build, not the instance, says why
        {f, "--ranges", "U+E000-U+E0FF", "-o", out},  // nothing the face maps
        {f, "--chars-file", "/nonexistent/text.txt", "-o", out},
        // Glyphs wider than the widest texture allowed.
        {f, "--ranges", "U+0041-U+0042", "--size", "1000", "--max-width", "64", "-o", out},
        {f, "--charset", "ascii", "-o", dir.file("no/such/folder/x.atlas")},
    };
    for (const args& a : cases) {
        // Every case has at least two elements, so a[1] is in range and names the case together
        // with a[0].
        SCOPED_TRACE(a[0] + " " + a[1]);
        const toolstest::runresult r = make(a, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        EXPECT_EQ(toolstest::countfiles(dir.path), 0);
    }
}

// Builds once through the command line and once through the library with the same options. It then
// checks that the file matches the in-memory atlas and the JSON summary matches the build report.
// After that it checks the text summary, --quiet and a bmfont export.
TEST(Make, WritesTheAtlasItBuiltAndSummarisesIt)
{
    fonttest::scratchdir dir;
    const std::string out = dir.file("sans.atlas");
    // The range includes control codes and U+E000, which the face does not map. --json turns
    // standard output into a JSON summary, which is parsed below.
    const toolstest::runresult r =
        make({sans(), "--bold", sans_bold(), "--ranges", "U+0000-U+0041,U+E000", "--mode", "mono",
              "--json", "-o", out},
             dir);
    // ASSERT stops here on failure, since parsing an empty or non-JSON r.out would throw.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    const nlohmann::json j = nlohmann::json::parse(r.out);
    // The same build in memory: the file holds it, the summary describes it.
    atlas::build_options o;
    // faces[0] and faces[1] mirror the command line's regular and --bold faces.
    o.faces[0].path = sans().c_str();
    o.faces[1].path = sans_bold().c_str();
    o.mode = atlas::glyph_mode::mono;
    // The same text as --ranges, so both builds ask for identical code points.
    atlas::charset_add_ranges("U+0000-U+0041,U+E000", &o.codepoints, nullptr);
    atlas::atlas built;
    atlas::build_report report;
    ASSERT_EQ(atlas::build(o, &built, &report), atlas::status::ok);
    atlas::atlas loaded;
    ASSERT_EQ(atlas::load(out.c_str(), &loaded), atlas::status::ok);
    ASSERT_NE(loaded.facts.get(), nullptr);
    ASSERT_NE(built.facts.get(), nullptr);
    // Compares the loaded file's glyph facts and page images with the in-memory build. The file
    // must hold exactly what the library produced from the same options.
    atlastest::expect_same_facts(*loaded.facts.get(), *built.facts.get());
    atlastest::expect_same_pages(loaded, built);
    EXPECT_EQ(loaded.mode, atlas::glyph_mode::mono);
    EXPECT_EQ(loaded.version, 43);

    // The report counts the missing-glyph box as a glyph, but the JSON does not. For example, a
    // report of 60 must appear as 59 in the summary.
    EXPECT_EQ(j["glyphs"], report.glyphs - 1);  // the missing-glyph box is no glyph
    EXPECT_EQ(j["texture"]["width"], loaded.pages[0].image.Nx);
    EXPECT_EQ(j["texture"]["height"], loaded.pages[0].image.Ny);
    // The summary's pair count must equal the number of pairs all_kerning finds in the in-memory
    // build.
    EXPECT_EQ(j["kerning_pairs"], atlastest::all_kerning(built).size());
    // Missing: the private-use point only; control codes are no glyphs, so none is missing.
    EXPECT_EQ(j["missing"], std::vector<std::string>{"U+E000"});
    // missing_count equals the length of the missing list, here the single private-use point.
    EXPECT_EQ(j["missing_count"], 1);

    // Plain summary and --quiet.
    const toolstest::runresult plain = make({sans(), "--charset", "ascii", "-o", out}, dir);
    // --charset ascii asks for the 95 printable ASCII characters. The text summary shows the same
    // count-minus-box rule: 95 glyphs plus the box.
    ASSERT_EQ(plain.status, 0);
    EXPECT_NE(plain.out.find("glyphs packed: 95 + the missing-glyph box\n"), std::string::npos)
        << plain.out;
    EXPECT_NE(plain.out.find("missing: 0 code points"), std::string::npos) << plain.out;
    // With --quiet and the default character set, a successful run prints nothing on either
    // stream.
    const toolstest::runresult quiet = make({sans(), "--quiet", "-o", out}, dir);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_TRUE(quiet.out.empty() && quiet.err.empty());
    // --quiet drops the text summary only: JSON asked for is printed.
    const toolstest::runresult quiet_json =
        make({sans(), "--charset", "ascii", "--quiet", "--json", "-o", out}, dir);
    // Only JSON may reach standard output here, because the next check parses all of
    // quiet_json.out.
    ASSERT_EQ(quiet_json.status, 0);
    EXPECT_TRUE(quiet_json.err.empty()) << quiet_json.err;
    EXPECT_EQ(nlohmann::json::parse(quiet_json.out)["glyphs"], 95);

    // Another format goes through the exports: a descriptor and its page beside it.
    fonttest::scratchdir fnt;
    // A separate folder, so countfiles sees only this export: the .fnt descriptor and its one page
    // image, two files in all.
    const toolstest::runresult b =
        make({sans(), "--charset", "ascii", "--format", "bmfont", "--quiet", "-o",
              fnt.file("a.fnt")},
             fnt);
    ASSERT_EQ(b.status, 0) << b.err;
    // rfind with position 0 returns 0 only when the descriptor starts with "info face=", the first
    // line of the text BMFont form.
    EXPECT_EQ(toolstest::slurp(fnt.file("a.fnt")).rfind("info face=", 0), 0u);
    EXPECT_EQ(toolstest::countfiles(fnt.path), 2);
}

// Writes bytes to path in binary mode. ASSERT_NE in a void helper returns from the helper only, so
// after a failed open the calling test records the failure and carries on without the file.
void write_file(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// What page p of atlas a must hold at (x, y) of its exported PNG, as libpng decodes it to
// RGBA: a one-channel page is white with its alpha; msdf's RGB, opaque; mtsdf's RGBA. Past
// the texture (pages are exported at the largest page's size) nothing: transparent, or for
// an opaque RGB page the farthest distance outside, black.
std::vector<unsigned char> exported_texel(const atlas::atlas& a, long p, int x, int y)
{
    // The page image is indexed as t(channel, x, y). A one-channel page keeps its value in channel
    // 3, which the export writes as alpha over white.
    const qovimage& t = a.pages[p].image;
    const int channels = a.pages[p].channels;
    // Past the page's own size, a 3-channel page reads (0,0,0,255) and any other page (0,0,0,0).
    // For example, a 128x64 page exported at 128x128 gives this for every y >= 64.
    if (x >= t.Nx || y >= t.Ny) return {0, 0, 0, (unsigned char)(channels == 3 ? 255 : 0)};
    if (channels == 1) return {255, 255, 255, t(3, x, y)};
    // A 3-channel page is given alpha 255. A 4-channel page keeps its own fourth channel as alpha.
    return {t(0, x, y), t(1, x, y), t(2, x, y), channels == 3 ? (unsigned char)255 : t(3, x, y)};
}

// A distance-field atlas from make to every output: the atlas file (its pages' channels, mode
// and spread), info's text and JSON, the BMFont pages as libpng reads them (colour type and
// texels), the descriptors' distanceField and channel fields, the JSON layout's type and range,
// and render's image, scaled.
TEST(Make, DistanceFieldAtlasesThroughEveryOutput)
{
    // Per mode, the expected channel count, the PNG colour type and the BMFont channel fields. In
    // the PNG standard, colour type 6 is RGBA and 2 is RGB.
    const struct
    {
        const char* mode;
        atlas::glyph_mode glyph_mode;
        int channels;
        int colour_type;  // of the exported pages
        const char* chnl;  // the common line's channel fields
    } cases[] = {
        {"sdf", atlas::glyph_mode::sdf, 1, 6, "alphaChnl=0 redChnl=4 greenChnl=4 blueChnl=4"},
        {"msdf", atlas::glyph_mode::msdf, 3, 2, "alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0"},
        {"mtsdf", atlas::glyph_mode::mtsdf, 4, 6, "alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0"},
    };
    // Each mode uses its own scratch folder, so the exported t_0.png, t_1.png and so on never mix
    // across modes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fonttest::scratchdir dir;
        // --max-size 128x128 keeps pages small, so the ascii set at 24 px spills onto the several
        // pages required below. --spread 5 must appear in every output below as distance range 10.
        const args build = {sans(), "--charset", "ascii", "--px", "24", "--mode", c.mode,
                            "--spread", "5", "--max-size", "128x128", "--quiet"};
        // Appends extra arguments to the shared build and returns only the exit status. Each
        // export below is therefore a full rebuild from the same inputs.
        auto make_to = [&](const std::vector<std::string>& more) {
            args a = build;
            a.insert(a.end(), more.begin(), more.end());
            return make(a, dir).status;
        };
        const std::string file = dir.file("a.atlas");
        ASSERT_EQ(make_to({"-o", file}), 0);
        // Rendered on one thread, the same bytes as on one per processor.
        ASSERT_EQ(make_to({"--threads", "1", "-o", dir.file("one.atlas")}), 0);
        EXPECT_EQ(toolstest::slurp(dir.file("one.atlas")), toolstest::slurp(file));
        atlas::atlas a;
        ASSERT_EQ(atlas::load(file.c_str(), &a), atlas::status::ok);
        EXPECT_EQ(a.mode, c.glyph_mode);
        EXPECT_EQ(a.spread, 5);
        // Needed so that, among the exported pages, one is padded out to the largest page's size.
        ASSERT_GT(a.pages.length, 2);  // pages of several sizes: the last is smaller
        for (long p = 0; p < a.pages.length; p++) EXPECT_EQ(a.pages[p].channels, c.channels);

        // info reads the atlas back. Its text must carry the mode, spread 5 and distance range 10
        // as one whole line.
        const toolstest::runresult info = toolstest::run("qovatlas", {"info", file}, dir);
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(
            info.out.find(std::string("\nmode: ") + c.mode + ", spread 5, distance range 10\n"),
            std::string::npos)
            << info.out;
        // The JSON form of info must give the same mode, spread and range, plus each page's
        // channel count.
        const toolstest::runresult info_json =
            toolstest::run("qovatlas", {"info", "--json", file}, dir);
        ASSERT_EQ(info_json.status, 0) << info_json.err;
        const nlohmann::json ij = nlohmann::json::parse(info_json.out);
        EXPECT_EQ(ij["mode"], c.mode);
        EXPECT_EQ(ij["spread"], 5);
        EXPECT_EQ(ij["distance_range"], 10);
        for (const nlohmann::json& page : ij["pages"]) EXPECT_EQ(page["channels"], c.channels);

        // The text BMFont export must have a distanceField line with the mode and range. Its
        // common line must also end with the case's channel fields right after packed=0.
        ASSERT_EQ(make_to({"--format", "bmfont", "-o", dir.file("t.fnt")}), 0);
        const std::string text = toolstest::slurp(dir.file("t.fnt"));
        EXPECT_NE(text.find(std::string("\ndistanceField fieldType=\"") + c.mode +
                            "\" distanceRange=10\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(std::string(" packed=0 ") + c.chnl + "\n"), std::string::npos)
            << text;
        int width = 0, height = 0;  // every page is exported at the largest page's size
        for (long p = 0; p < a.pages.length; p++) {
            width = std::max(width, a.pages[p].image.Nx);
            height = std::max(height, a.pages[p].image.Ny);
        }
        // Page p is exported as t_<p>.png beside t.fnt. It is decoded to RGBA at the common size
        // and compared texel by texel with exported_texel, so the padding is checked too.
        for (long p = 0; p < a.pages.length; p++) {
            SCOPED_TRACE(p);
            const std::vector<unsigned char> png =
                fonttest::readfile(dir.file("t_" + std::to_string(p) + ".png"));
            EXPECT_EQ(fonttest::pngcolourtype(png), c.colour_type);
            int w = 0, h = 0;
            std::vector<unsigned char> rgba;
            ASSERT_TRUE(fonttest::pngdecode(png.data(), png.size(), &w, &h, &rgba));
            ASSERT_EQ(w, width);
            ASSERT_EQ(h, height);
            // Mismatches are counted rather than stopping at the first, so one EXPECT reports how
            // much of a page differs.
            long wrong = 0;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    wrong += !std::equal(rgba.begin() + 4 * ((long)y * w + x),
                                         rgba.begin() + 4 * ((long)y * w + x) + 4,
                                         exported_texel(a, p, x, y).begin());
            EXPECT_EQ(wrong, 0);
        }

        // The XML descriptor quotes the range as an attribute value, unlike the text form.
        ASSERT_EQ(make_to({"--format", "bmfont-xml", "-o", dir.file("x.fnt")}), 0);
        EXPECT_NE(toolstest::slurp(dir.file("x.fnt"))
                      .find(std::string("<distanceField fieldType=\"") + c.mode +
                            "\" distanceRange=\"10\" />"),
                  std::string::npos);
        // The JSON layout export names the mode as atlas.type, with the same distanceRange.
        ASSERT_EQ(make_to({"--format", "json", "-o", dir.file("j.json")}), 0);
        const nlohmann::json j = nlohmann::json::parse(toolstest::slurp(dir.file("j.json")));
        EXPECT_EQ(j["atlas"]["type"], c.mode);
        EXPECT_EQ(j["atlas"]["distanceRange"], 10);

        // render draws it, scaled, as the library does.
        const std::string words = "Typography, AVA!";
        // render takes its text as a file, so the words are written beside the atlas first.
        write_file(dir.file("t.txt"), words);
        // Drawn at 61 px from an atlas built at 24 px, so the distance field is scaled when drawn.
        const toolstest::runresult drawn = toolstest::run(
            "qovatlas", {"render", file, dir.file("t.txt"), "--px", "61", "-o", dir.file("r.png")},
            dir);
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        const std::vector<unsigned char> png = fonttest::readfile(dir.file("r.png"));
        int w = 0, h = 0;
        std::vector<unsigned char> rgba;
        ASSERT_TRUE(fonttest::pngdecode(png.data(), png.size(), &w, &h, &rgba));
        // The expected image comes from the library's own layout and render at the same 61 px with
        // default raster options. The command-line image must match it by sameimage.
        text::layout_options lo;
        lo.size_px = 61;
        text::layout_result laid;
        ASSERT_EQ(text::layout(words.data(), words.size(), a, lo, &laid), atlas::status::ok);
        qovimage want;
        ASSERT_EQ(text::render(laid, a, text::raster_options(), &want), atlas::status::ok);
        EXPECT_TRUE(fonttest::sameimage(want, w, h, rgba));
    }
}

// A colour atlas, text with emoji from a fallback face, to every output: RGBA BMFont pages
// with every channel field 0 and no distanceField line, the JSON layout's type, info's list of
// coloured glyphs, and render's image scaled and tinted as the library draws it.
TEST(Make, ColourAtlasesThroughEveryOutput)
{
    fonttest::scratchdir dir;
    const std::string emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    // The ranges add two code points beyond printable ASCII. Only the --fallback face provides
    // them, and info later lists them as the coloured glyphs.
    const args build = {sans(), "--fallback", emoji, "--ranges", "U+0020-U+007E,U+1F680,U+1F9E1",
                        "--px", "24", "--mode", "color", "--quiet"};
    auto make_to = [&](const std::vector<std::string>& more) {
        args a = build;
        a.insert(a.end(), more.begin(), more.end());
        return make(a, dir).status;
    };
    const std::string file = dir.file("c.atlas");
    ASSERT_EQ(make_to({"-o", file}), 0);
    atlas::atlas a;
    ASSERT_EQ(atlas::load(file.c_str(), &a), atlas::status::ok);
    // With --mode color and no --max-size this set fits one page, so the checks below use page 0
    // only.
    ASSERT_EQ(a.pages.length, 1);
    // Colour pages hold four channels, so exported_texel passes all four through as RGBA.
    EXPECT_EQ(a.pages[0].channels, 4);
    // info must give the coloured glyphs' count and code points on the line right after the mode
    // line.
    const toolstest::runresult info = toolstest::run("qovatlas", {"info", file}, dir);
    EXPECT_NE(info.out.find("\nmode: color\ncolored glyphs: 2 (U+1F680, U+1F9E1)\n"),
              std::string::npos) << info.out;

    ASSERT_EQ(make_to({"--format", "bmfont", "-o", dir.file("t.fnt")}), 0);
    const std::string text = toolstest::slurp(dir.file("t.fnt"));
    // Colour pages set every channel field to 0. They also carry no distanceField line, since
    // colour mode is not a distance field.
    EXPECT_NE(text.find(" packed=0 alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0\n"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("distanceField"), std::string::npos) << text;
    const std::vector<unsigned char> png = fonttest::readfile(dir.file("t_0.png"));
    EXPECT_EQ(fonttest::pngcolourtype(png), 6);
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(fonttest::pngdecode(png.data(), png.size(), &w, &h, &rgba));
    // With a single page there is no padding, so the PNG must be exactly the page's size.
    ASSERT_TRUE(w == a.pages[0].image.Nx && h == a.pages[0].image.Ny);
    long wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            wrong += !std::equal(rgba.begin() + 4 * ((long)y * w + x),
                                 rgba.begin() + 4 * ((long)y * w + x) + 4,
                                 exported_texel(a, 0, x, y).begin());
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(make_to({"--format", "bmfont-xml", "-o", dir.file("x.fnt")}), 0);
    EXPECT_NE(toolstest::slurp(dir.file("x.fnt"))
                  .find("alphaChnl=\"0\" redChnl=\"0\" greenChnl=\"0\" blueChnl=\"0\""),
              std::string::npos);
    ASSERT_EQ(make_to({"--format", "json", "-o", dir.file("j.json")}), 0);
    const nlohmann::json j = nlohmann::json::parse(toolstest::slurp(dir.file("j.json")));
    EXPECT_EQ(j["atlas"]["type"], "color");

    const std::string words = "Lift-off \xF0\x9F\x9A\x80 with \xF0\x9F\xA7\xA1!";
    write_file(dir.file("t.txt"), words);
    // --color 3080FF tints the text. The expected image below sets the same colour, with full
    // alpha, in raster_options.
    const toolstest::runresult drawn =
        toolstest::run("qovatlas", {"render", file, dir.file("t.txt"), "--px", "61", "--color",
                                    "3080FF", "-o", dir.file("r.png")}, dir);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const std::vector<unsigned char> image = fonttest::readfile(dir.file("r.png"));
    ASSERT_TRUE(fonttest::pngdecode(image.data(), image.size(), &w, &h, &rgba));
    text::layout_options lo;
    lo.size_px = 61;
    text::layout_result laid;
    ASSERT_EQ(text::layout(words.data(), words.size(), a, lo, &laid), atlas::status::ok);
    text::raster_options ro;
    // Mirrors --color 3080FF as red 0x30, green 0x80 and blue 0xFF, with alpha 0xFF.
    const unsigned char blue[4] = {0x30, 0x80, 0xFF, 0xFF};
    std::copy(blue, blue + 4, ro.color);
    qovimage want;
    ASSERT_EQ(text::render(laid, a, ro, &want), atlas::status::ok);
    EXPECT_TRUE(fonttest::sameimage(want, w, h, rgba));
    long orange = 0;  // the heart keeps its own colour beside blue text
    // Counts opaque pixels with red above 200 and blue below 80. Tinted text has red 0x30 = 48 and
    // blue 255, so such pixels can only come from a coloured glyph drawn untinted. More than 50
    // are required.
    for (long i = 0; i < (long)w * h; i++)
        orange += rgba[4 * i + 3] == 255 && rgba[4 * i] > 200 && rgba[4 * i + 2] < 80;
    EXPECT_GT(orange, 50);
}

// A tiny bitmap-only font: one 4 x 8 'A' at 8 pixels.
const char tiny_bdf[] =
    "STARTFONT 2.1\nFONT -test-tiny-medium-r-normal--8-80-75-75-c-40-iso10646-1\n"
    "SIZE 8 75 75\nFONTBOUNDINGBOX 4 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\n"
    "FONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\n"
    "DWIDTH 4 0\nBBX 4 8 0 0\nBITMAP\nF0\n90\n90\nF0\n90\n90\n90\n00\nENDCHAR\n"
    "ENDFONT\n";


// Each failure says what happened, in one line: not a neighbouring cause.
TEST(Make, FailuresNameTheirCause)
{
    // Input files live in their own folder. Each case writes into a fresh dir, so countfiles sees
    // only that case's output.
    fonttest::scratchdir fixtures;
    const std::string bdf = fixtures.file("tiny.bdf"), pua = fixtures.file("pua.txt");
    write_file(bdf, tiny_bdf);
    write_file(pua, "\xEE\x80\x80\xEE\x80\x81\n");  // U+E000, U+E001: DejaVu has neither
    const std::string faces[4] = {sans(), sans_bold(), sans_oblique(), sans_bold_oblique()};
    struct failure_case
    {
        args a;
        std::vector<std::string> says;
        std::string never;  // a misleading cause it must not give
    };
    // Each case lists fragments that must all appear in the one error line, plus one that must
    // not. For the bold and fallback cases, the forbidden fragment is a neighbouring face's path,
    // so the line must name the file that actually failed.
    const failure_case cases[] = {
        {{sans(), "--ranges", "U+0041", "--px", "200", "--max-width", "64"},
         {"U+0041 of the regular face", "--max-width 64", "needs --max-width 256"},
         "2^31"},
        {{sans(), "--chars-file", pua},
         {"no face has a glyph for any of the 2 characters"}, "is empty"},
        {{bdf, "--ranges", "U+0041"}, {"tiny.bdf", "bitmaps only", "sizes: 8 px"}, "index"},
        {{sans(), "--bold", "/etc/hostname"}, {"bold face (/etc/hostname)"}, sans()},
        // Fallback faces are named by their place in the list; a colour bitmap too wide is
        // found once rendered (its size is not known before).
        {{sans(), "--fallback", sans_bold(), "--fallback", "/etc/hostname"},
         {"fallback face 2 (/etc/hostname)"}, sans_bold()},
        {{sans(), "--fallback", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "--ranges",
          "U+1F680", "--mode", "color", "--px", "200", "--max-width", "128"},
         {"U+1F680 of fallback face 1 (", "needs --max-width 256"}, "regular face"},
        // An endless stream is no character list: it stops at the limit, not read forever.
        {{sans(), "--chars-file", "/dev/zero"}, {"/dev/zero: 64 MiB or more"}, "is empty"},
        // A page lower than a glyph: more pages cannot help, a taller page can.
        {{sans(), "--charset", "ascii", "--px", "100", "--max-size", "1024x64"},
         {"pixels tall with its padding, taller than a page (64); it needs --max-size 1024x"},
         "could not be written"},
    };
    // The output path is appended last, so each case lists only its inputs.
    for (const failure_case& c : cases) {
        fonttest::scratchdir dir;
        args a = c.a;
        a.push_back("-o");
        a.push_back(dir.file("x.atlas"));
        SCOPED_TRACE(c.says[0]);
        const toolstest::runresult r = make(a, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
        for (const std::string& s : c.says) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.never), std::string::npos) << r.err;
        EXPECT_EQ(toolstest::countfiles(dir.path), 0);
    }
    // The bitmap face builds at a size it has. The distance fields, made from outlines, all
    // take its glyph as one without ink, as sdf always has.
    for (const char* mode : {"aa", "sdf", "msdf", "mtsdf"}) {
        SCOPED_TRACE(mode);
        fonttest::scratchdir dir;
        const std::string out = dir.file("b.atlas");
        // The bitmap face is built at 8 px, a size it has. The same face without --px failed above
        // with 'sizes: 8 px'.
        ASSERT_EQ(make({bdf, "--ranges", "U+0041", "--px", "8", "--mode", mode, "-o", out}, dir)
                      .status,
                  0);
        atlas::atlas a;
        ASSERT_EQ(atlas::load(out.c_str(), &a), atlas::status::ok);
        // Looks up 'A' (65) in face 0, the regular face.
        const atlas::resolved_glyph* g = a.facts.get()->find(0, 'A');
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->rendered);
        // In aa mode the glyph keeps its 4-pixel bitmap width. The distance-field modes mark it
        // rendered but give it width 0.
        EXPECT_EQ(g->width, std::string(mode) == "aa" ? 4 : 0);
    }
}

// What has no effect, or was damaged on the way in, is said on standard error; the job goes on.
TEST(Make, WarnsAndGoesOn)
{
    fonttest::scratchdir fixtures;
    const std::string damaged = fixtures.file("damaged.txt");
    write_file(damaged, "ab\xFF" "c\xC3");  // a stray byte, a sequence cut off at the end
    const struct
    {
        args a;
        std::vector<std::string> says;
    } cases[] = {
        {{"--spread", "4"},
         {"make: warning: --spread applies to --mode sdf, msdf and mtsdf only"}},
        {{"--mode", "mono", "--spread", "4"}, {"warning: --spread"}},
        {{"--chars-file", damaged}, {"warning: ", "2 bytes of malformed UTF-8", "at byte 2"}},
    };
    // Each case adds its options to a quiet build of the regular face. It must exit 0 with exactly
    // one warning line holding every fragment.
    for (const auto& c : cases) {
        fonttest::scratchdir dir;
        args a = {sans(), "--quiet", "-o", dir.file("x.atlas")};
        a.insert(a.end(), c.a.begin(), c.a.end());
        SCOPED_TRACE(c.says[0]);
        const toolstest::runresult r = make(a, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
        for (const std::string& s : c.says) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
        // One file, the atlas: a warning does not stop the atlas being written.
        EXPECT_EQ(toolstest::countfiles(dir.path), 1);
    }
    // The reverse check: with a distance-field mode, --spread takes effect, so standard error
    // stays empty.
    for (const char* mode : {"sdf", "msdf", "mtsdf"}) {
        fonttest::scratchdir dir;
        const toolstest::runresult field =
            make({sans(), "--quiet", "--mode", mode, "--spread", "4", "-o", dir.file("x")}, dir);
        EXPECT_EQ(field.status, 0) << mode;
        EXPECT_TRUE(field.err.empty()) << mode << ": " << field.err;
    }
}

// With -o - the atlas takes standard output: the summary, text or JSON, goes to standard error.
TEST(Make, SummaryLeavesStandardOutputToTheAtlas)
{
    // For each summary form, the atlas goes to standard output through -o -. The summary must then
    // appear only on standard error.
    const struct
    {
        const char* option;
        const char* summary;
    } cases[] = {{"--charset=ascii", "glyphs packed: 95"}, {"--json", "\"glyphs\":"}};
    for (const auto& c : cases) {
        fonttest::scratchdir dir;
        const std::string out = dir.file("out"), err = dir.file("err");
        // Run inside the scratch folder: whatever "-" becomes stays there.
        const std::string cmd = "cd " + dir.path + " && " + toolstest::program("qovatlas") +
                                " make " + sans() + " " + c.option + " -o - > " + out + " 2> " +
                                err;
        SCOPED_TRACE(c.option);
        // Zero means the shell ran the command and qovatlas exited with status 0.
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        // Searches the atlas bytes for the summary text. Finding none means the summary did not
        // mix into the atlas.
        EXPECT_EQ(toolstest::slurp(out).find(c.summary), std::string::npos);
        EXPECT_NE(toolstest::slurp(err).find(c.summary), std::string::npos)
            << toolstest::slurp(err);
    }
}

// With no subcommand, the program must exit 2, print nothing on standard output, and start
// standard error with the usage line.
TEST(Make, UsageWithoutArgumentsGoesToStandardError)
{
    fonttest::scratchdir dir;
    const toolstest::runresult r = toolstest::run("qovatlas", {}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    // rfind with position 0 returns 0 only when err begins with the usage text.
    EXPECT_EQ(r.err.rfind("usage: qovatlas SUBCOMMAND", 0), 0u) << r.err;
}

// Faces can be named by instance name, by axis values or by neither. info must report each face's
// family followed by its instance name, or by the axis values.
TEST(Make, InstancesOfAVariableFontNamedInTheAtlas)
{
    fonttest::scratchdir dir;
    const std::string out = dir.file("v.atlas");
    // A file whose own name holds '@' is that file.
    const std::string at_name = dir.file("Deja@Vu.ttf");
    // A copy of the sans() file under a name containing '@'. The tool must open it as that file
    // rather than reading '@Vu.ttf' as an instance.
    const std::vector<unsigned char> bytes = fonttest::readfile(sans());
    FILE* copy = std::fopen(at_name.c_str(), "wb");
    ASSERT_NE(copy, nullptr);
    // The write and close are checked, since a short copy would make the font fail to open and the
    // case fail for an unrelated reason.
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), copy), bytes.size());
    ASSERT_EQ(std::fclose(copy), 0);
    // Instance names match regardless of case and spaces: '@bold' reports Bold and
    // '@semibolditalic' reports Semi Bold Italic. Axis values are echoed as given, such as
    // wght=350.5,slnt=-7.25.
    const struct
    {
        args faces;
        std::vector<std::string> lines;
    } cases[] = {
        {{inter() + "@Regular", "--bold", inter() + "@wght=600", "--italic", inter() + "@bold",
          "--bold-italic", inter() + "@semibolditalic"},
         {"face regular: Inter, Regular\n", "face bold: Inter, wght=600\n",
          "face italic: Inter, Bold\n", "face bold-italic: Inter, Semi Bold Italic\n"}},
        {{inter() + "@wght=350.5,slnt=-7.25"}, {"face regular: Inter, wght=350.5,slnt=-7.25\n"}},
        {{inter()}, {"face regular: Inter, Regular\n"}},  // the font as it opens
        {{inter(), "--instance", "semi bold", "--bold", inter(), "--variation", "wght=700,slnt=-5"},
         {"face regular: Inter, Semi Bold\n", "face bold: Inter, wght=700,slnt=-5\n"}},
        {{at_name}, {"face regular: DejaVu Sans, Book\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faces[0]);
        args a = c.faces;
        for (const char* o : {"--charset", "ascii", "--quiet", "-o"}) a.push_back(o);
        a.push_back(out);
        // Every case writes the same out path, overwriting the previous atlas before info reads
        // it.
        const toolstest::runresult r = make(a, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const toolstest::runresult info = toolstest::run("qovatlas", {"info", out}, dir);
        ASSERT_EQ(info.status, 0) << info.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(info.out.find(line), std::string::npos) << info.out;
    }
}

// Builds faces 0 and 1 of the collection by '#index' and expects two different family names. It
// then asks for face 2, which must fail.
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
        const atlas::resolved* facts = a.facts.get();
        ASSERT_NE(facts, nullptr);
        // Only the first face slot is filled, since no other face was named on the command line.
        EXPECT_TRUE(facts->faces[0].present);
        EXPECT_FALSE(facts->faces[1].present);
        families[index] = facts->faces[0].family;
    }
    EXPECT_NE(families[0], families[1]);  // two faces, told apart by the index
    // Index 2 fails with status 1, a build failure rather than a usage error.
    const toolstest::runresult r = make({collection + "#2", "--charset", "ascii", "-o", out}, dir);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace testing_builder
}  // namespace qov
