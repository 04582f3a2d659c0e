// qovatlas info: what it prints for known atlases, its JSON, its exit statuses.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "font/builder/builder.hpp"
#include "font/builder/charset.hpp"
#include "tests/atlas/atlastest_atlases.hpp"

using namespace qov;
using atlastest::small42;
using qov::atlas::status;

namespace
{

// Prepends the info subcommand and runs qovatlas through toolstest::run with dir.
toolstest::runresult info(const std::vector<std::string>& args, const fonttest::scratchdir& dir)
{
    std::vector<std::string> all = {"info"};
    all.insert(all.end(), args.begin(), args.end());
    return toolstest::run("qovatlas", all, dir);
}

// "key: value" lines; face lines are kept in order under "face".
struct report
{
    // A repeated key keeps its last value.
    std::map<std::string, std::string> field;
    std::vector<std::string> faces;
};

// Splits each line at its first ": ", so a value may itself hold ": ", and lines without one are
// skipped. For example, "face bold: DejaVu Sans, Bold" goes to faces as "bold: DejaVu Sans, Bold".
report parse(const std::string& out)
{
    report r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
        // rfind from position 0 matches only at the start, so this is a prefix test.
        if (key.rfind("face ", 0) == 0)
            r.faces.push_back(key.substr(5) + ": " + value);
        else
            r.field[key] = value;
    }
    return r;
}

// Formats one double with printf rules into a 64-byte buffer; for example, ("%.2f px", 533 / 64.0)
// gives "8.33 px".
std::string format(const char* f, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// The texture pixels some rectangle covers, in percent, counted pixel by pixel here.
double covered_percent(const atlas::atlas& a)
{
    // Only page 0 is measured, and each rectangle's page is ignored. Pixels are marked in a grid,
    // so overlaps count once: two 3 × 1 rectangles that share a column cover 5 pixels, not 6.
    const int w = a.pages[0].image.Nx, h = a.pages[0].image.Ny;
    std::vector<bool> covered((size_t)w * h, false);
    for (long i = 0; i < a.rects.size(); i++)
        for (int y = a.rects[i].y; y < a.rects[i].y + a.rects[i].h; y++)
            for (int x = a.rects[i].x; x < a.rects[i].x + a.rects[i].w; x++)
                covered[(size_t)y * w + x] = true;
    double n = 0;
    for (bool c : covered) n += c;
    return 100.0 * n / ((double)w * h);
}

// field.at throws on a missing key, which gtest reports as a failure. The page count is expected
// to be 1, so this suits single-page atlases only.
void expect_report(const report& r, const atlas::atlas& a, const std::vector<std::string>& faces,
                   const std::string& mode, const std::string& version)
{
    EXPECT_EQ(r.field.at("version"), version);
    EXPECT_EQ(r.field.at("faces"), std::to_string(faces.size()));
    EXPECT_EQ(r.faces, faces);
    EXPECT_EQ(r.field.at("em size"), format("%.2f px", a.em64 / 64.0));
    EXPECT_EQ(r.field.at("mode"), mode);
    EXPECT_EQ(r.field.at("padding"), std::to_string(a.padding));
    EXPECT_EQ(r.field.at("packing"), a.pack == atlas::pack_mode::grid ? "grid" : "tight");
    // The glyph count comes from the records' Nfilled, so a must carry records.
    EXPECT_EQ(r.field.at("glyphs"), std::to_string(a.base.Nfilled));
    EXPECT_EQ(r.field.at("texture"), std::to_string(a.pages[0].image.Nx) + " x " +
                                         std::to_string(a.pages[0].image.Ny));
    EXPECT_EQ(r.field.at("pages"), "1");
    // The tool's occupancy must equal the pixel count made here, rounded to one decimal.
    EXPECT_EQ(r.field.at("occupancy"), format("%.1f%%", covered_percent(a)));
    EXPECT_EQ(r.field.at("kerning pairs"), std::to_string(a.kerning.size()));
}

TEST(atlas_info, DescribesA42AndA43Atlas)
{
    fonttest::scratchdir dir;
    atlas::atlas a = small42();
    a.rects[1].x = 3;  // shares a padding column with rectangle 0: counted once
    // Guards the edit: if occupancy were unchanged, the test could not tell a union of rectangles
    // from a sum of their areas.
    ASSERT_NE(covered_percent(a), covered_percent(small42()));
    ASSERT_EQ(atlas::save(dir.file("small43.atlas").c_str(), a), status::ok);
    // small42 is one single-channel page with records, so it also saves as 4.2.
    ASSERT_EQ(atlas::save_42(dir.file("small42.atlas").c_str(), a), status::ok);
    for (const char* version : {"4.2", "4.3"}) {
        SCOPED_TRACE(version);
        // version[2] is '2' or '3', which picks the file saved in that format.
        const std::string file = dir.file(std::string("small") + (version[2] == '2' ? "42" : "43") +
                                          ".atlas");
        const toolstest::runresult r = info({file}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(toolstest::lines(r.out), 13);  // eleven facts and two faces
        expect_report(parse(r.out), a,
                      {"bold: DejaVu Sans, Bold",
                       "bold-italic: D\xC3\xA9j\xC3\xA0Vu, Bold Oblique"},
                      "sdf, spread 4, distance range 8", version);
        EXPECT_EQ(parse(r.out).field.at("em size"), "8.33 px");  // 533 / 64
    }
}

TEST(atlas_info, DescribesTheMakers41Atlas)
{
    fonttest::scratchdir dir;
    const std::string made = atlastest::maker41(dir);
    ASSERT_FALSE(made.empty());
    font4::qovfontatlas frozen;  // the 4.1 loader's view of the same file
    ASSERT_EQ(frozen.load(made.c_str()), 1);
    atlas::atlas a;
    ASSERT_EQ(atlas::load(made.c_str(), &a), status::ok);
    const toolstest::runresult r = info({made}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const report rep = parse(r.out);
    const char* const names[4] = {"regular", "bold", "italic", "bold-italic"};
    std::vector<std::string> faces;
    // The 4.1 file stores no names, so all four typefaces print as "(no name)", in fixed order.
    for (const char* n : names) faces.push_back(std::string(n) + ": (no name)");
    expect_report(rep, a, faces, "mono", "4.1");
    // Cross-checks against the 4.1 loader's own count and size, not only the new loader's.
    EXPECT_EQ(rep.field.at("glyphs"), std::to_string(frozen.Nfilled));
    EXPECT_EQ(rep.field.at("texture"),
              std::to_string(frozen.texture.Nx) + " x " + std::to_string(frozen.texture.Ny));
    // The JSON names the faces as the text does, and as render's --face takes them.
    const toolstest::runresult rj = info({"--json", made}, dir);
    ASSERT_EQ(rj.status, 0) << rj.err;
    // With exceptions off, parse yields a discarded value on bad text, and the is_object check
    // turns that into a failure that shows the output.
    const nlohmann::json j = nlohmann::json::parse(rj.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << rj.out;
    ASSERT_EQ(j.at("faces").size(), 4u);
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(j.at("faces")[i].at("typeface"), std::string(names[i])) << i;
}

TEST(atlas_info, JsonAgreesWithTheRecordAndTheText)
{
    fonttest::scratchdir dir;
    const atlas::atlas a = small42();
    ASSERT_EQ(atlas::save(dir.file("small.atlas").c_str(), a), status::ok);
    const toolstest::runresult r = info({"--json", dir.file("small.atlas")}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j.at("version"), "4.3");
    ASSERT_EQ(j.at("faces").size(), 2u);
    // Faces are listed in file order, so index 1 is small42's second face, bold-italic.
    EXPECT_EQ(j.at("faces")[1].at("typeface"), "bold-italic");
    EXPECT_EQ(j.at("faces")[1].at("family"), a.faces[1].family);
    EXPECT_EQ(j.at("faces")[1].at("style"), a.faces[1].style);
    EXPECT_DOUBLE_EQ(j.at("em_px").get<double>(), a.em64 / 64.0);
    EXPECT_EQ(j.at("mode"), "sdf");
    EXPECT_EQ(j.at("spread"), a.spread);
    EXPECT_EQ(j.at("padding"), a.padding);
    EXPECT_EQ(j.at("packing"), "tight");
    EXPECT_EQ(j.at("glyphs"), a.base.Nfilled);
    EXPECT_EQ(j.at("texture").at("width"), a.pages[0].image.Nx);
    EXPECT_EQ(j.at("texture").at("height"), a.pages[0].image.Ny);
    ASSERT_EQ(j.at("pages").size(), 1u);
    EXPECT_EQ(j.at("pages")[0].at("width"), a.pages[0].image.Nx);
    EXPECT_EQ(j.at("pages")[0].at("height"), a.pages[0].image.Ny);
    EXPECT_EQ(j.at("pages")[0].at("channels"), 1);
    // The JSON keeps the unrounded percentage, within 1e-9 of the count made here.
    EXPECT_NEAR(j.at("occupancy_percent").get<double>(), covered_percent(a), 1e-9);
    EXPECT_EQ(j.at("kerning_pairs"), a.kerning.size());
    const report text = parse(info({dir.file("small.atlas")}, dir).out);
    // The text line is the JSON value printed with one decimal.
    EXPECT_EQ(text.field.at("occupancy"),
              format("%.1f%%", j.at("occupancy_percent").get<double>()));
}

// An atlas of several pages: the text names each page after the first, the JSON lists them all.
TEST(atlas_info, ListsEveryPage)
{
    // One face at 30 px on pages of at most 128 × 128 spreads Latin-1 over more than two pages,
    // which the assert below requires so that "page N" lines exist.
    fonttest::scratchdir dir;
    atlas::build_options o;
    o.faces[0].path = fonttest::dejavu_sans.c_str();
    o.size = qov::atlas::size_from_pixels(30);
    o.max_width = o.max_height = 128;
    atlas::charset_add_named("latin1", &o.codepoints);
    atlas::charset_normalize(&o.codepoints);
    atlas::atlas a;
    atlas::build_report built;
    ASSERT_EQ(atlas::build(o, &a, &built), status::ok);
    ASSERT_GT(a.pages.size(), 2);
    ASSERT_EQ(atlas::save(dir.file("paged.atlas").c_str(), a), status::ok);
    const report text = parse(info({dir.file("paged.atlas")}, dir).out);
    EXPECT_EQ(text.field.at("pages"), std::to_string(a.pages.size()));
    // The last page's text line is keyed "page N", with N counted from 0.
    const long last = a.pages.size() - 1;
    EXPECT_EQ(text.field.at("page " + std::to_string(last)),
              std::to_string(a.pages[last].image.Nx) + " x " +
                  std::to_string(a.pages[last].image.Ny));
    const nlohmann::json j =
        nlohmann::json::parse(info({"--json", dir.file("paged.atlas")}, dir).out, nullptr, false);
    ASSERT_TRUE(j.is_object());
    ASSERT_EQ(j.at("pages").size(), (size_t)a.pages.size());
    for (long p = 0; p < a.pages.size(); p++) {
        EXPECT_EQ(j.at("pages")[p].at("width"), a.pages[p].image.Nx) << p;
        EXPECT_EQ(j.at("pages")[p].at("height"), a.pages[p].image.Ny) << p;
        EXPECT_EQ(j.at("pages")[p].at("channels"), 1) << p;
    }
}

TEST(atlas_info, ExitStatusesAndMessages)
{
    fonttest::scratchdir dir;
    ASSERT_EQ(atlas::save(dir.file("good.atlas").c_str(), small42()), status::ok);
    std::vector<unsigned char> cut = fonttest::readfile(dir.file("good.atlas"));
    // Half the bytes keep the magic but cut the body, which gives the corrupt message.
    cut.resize(cut.size() / 2);
    ASSERT_TRUE(fonttest::writefile(dir.file("cut.atlas"), cut));
    // Six bytes cannot hold the 16-byte magic, so this file is reported as not an atlas rather
    // than as corrupt.
    ASSERT_TRUE(fonttest::writefile(dir.file("text.atlas"), {'h', 'e', 'l', 'l', 'o', '\n'}));
    // Usage errors exit 2 and file errors exit 1; on any failure nothing goes to standard output.
    const struct
    {
        std::vector<std::string> args;
        int status;
        std::string err;  // the whole of standard error
    } cases[] = {
        {{}, 2, "qovatlas info: an atlas file is required (see qovatlas info --help)\n"},
        {{dir.file("good.atlas"), "extra"}, 2,
         "qovatlas info: one atlas only ('" + dir.file("good.atlas") +
             "' and 'extra') (see qovatlas info --help)\n"},
        {{"--jsn", dir.file("good.atlas")}, 2,
         "qovatlas info: unknown option '--jsn' (accepts --json and --help) (see qovatlas info "
         "--help)\n"},
        {{dir.file("missing.atlas")}, 1,
         "qovatlas info: " + dir.file("missing.atlas") + ": cannot open the file\n"},
        {{dir.file("cut.atlas"), "--json"}, 1,
         "qovatlas info: " + dir.file("cut.atlas") + ": corrupt or truncated atlas file\n"},
        {{dir.file("text.atlas")}, 1,
         "qovatlas info: " + dir.file("text.atlas") + ": not an atlas file\n"},
    };
    for (const auto& c : cases) {
        const toolstest::runresult r = info(c.args, dir);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "") << c.err;
    }
    // --help succeeds and writes only to standard output.
    const toolstest::runresult help = info({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    // rfind at 0 requires the help to open with the usage line, whatever follows it.
    EXPECT_EQ(help.out.rfind("usage: qovatlas info ATLAS [--json]\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
}

}  // namespace
