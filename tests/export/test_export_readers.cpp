// Exports read back by the npm BMFont readers: the three variants read alike; for DejaVu Sans
// the numbers agree with FreeType's own metrics, every rectangle in the page holds exactly
// FreeType's bitmap, the kerning is the builder's and the JSON bounds are the BMFont numbers;
// a 4.1 atlas exports its grid cells.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <set>
#include <tuple>

#include "font/atlas/atlas_file.hpp"
#include "font/builder/builder.hpp"
#include "font/export/export.hpp"
#include "tests/atlas/atlastest_facts.hpp"
#include "tests/export/exporttest_atlases.hpp"
#include "tests/export/exporttest_readers.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace
{

using namespace exporttest;
using nlohmann::json;
using qov::atlas::export_format;
using qov::atlas::glyph_mode;
using qov::atlas::status;

// STEM_0.png ... as the exports name n pages: numbers padded to one width.
json page_names(const std::string& stem, long n)
{
    json names = json::array();
    const size_t digits = std::to_string(n > 0 ? n - 1 : 0).size();
    for (long i = 0; i < n; i++) {
        const std::string k = std::to_string(i);
        names.push_back(stem + "_" + std::string(digits - k.size(), '0') + k + ".png");
    }
    return names;
}

// Exports a with the three BMFont variants (plus load-bmfont on each) and returns what the
// readers made of descriptor `suffix` (the regular face: ""); expects all six readings alike.
json read_all_variants(const qov::atlas::atlas& a, const fonttest::scratchdir& dir,
                       const std::string& suffix = "")
{
    const struct
    {
        export_format format;
        const char* stem;
        const char* reader;
    } variants[] = {{export_format::bmfont, "t", "ascii"},
                    {export_format::bmfont_xml, "x", "xml"},
                    {export_format::bmfont_bin, "b", "binary"}};
    std::vector<std::pair<std::string, std::string>> jobs;
    for (const auto& v : variants) {
        const std::string out = dir.file(std::string(v.stem) + ".fnt");
        EXPECT_EQ(qov::atlas::export_atlas(a, v.format, out.c_str()), status::ok) << v.reader;
        const std::string file = dir.file(v.stem + suffix + ".fnt");
        jobs.push_back({v.reader, file});
        jobs.push_back({"load", file});
    }
    json r = read_bmfont(jobs);
    if (!r.is_array() || r.size() != jobs.size()) {
        ADD_FAILURE() << "node failed on the descriptors";
        return json();
    }
    const json field = r[0].contains("distanceField") ? r[0]["distanceField"] : json();
    // The distance-field line: parse-bmfont-ascii (and load-bmfont on text) keep it as they keep
    // any line; the XML and binary readers have no place for it. Checked by the callers.
    for (size_t i = 0; i < r.size(); i++) {
        const bool text = variants[i / 2].format == export_format::bmfont;
        if (text && r[0].contains("distanceField")) {
            EXPECT_EQ(r[i]["distanceField"], r[0]["distanceField"]) << jobs[i].first;
        }
        r[i].erase("distanceField");
    }
    // Page names differ with the stem; everything else must match exactly. parse-bmfont-xml
    // takes only the first <page> of <pages> (it reads page[0] of each <pages> element), so
    // from XML descriptors it can report the first page only.
    for (size_t i = 0; i < r.size(); i++) {
        json want = page_names(variants[i / 2].stem, a.pages.size());
        if (variants[i / 2].format == export_format::bmfont_xml) want = json::array({want[0]});
        EXPECT_EQ(r[i]["pages"], want) << jobs[i].first << " " << jobs[i].second;
        r[i].erase("pages");
    }
    for (size_t i = 1; i < r.size(); i++)
        EXPECT_EQ(r[i], r[0]) << jobs[i].first << " reads " << jobs[i].second
                              << " unlike parse-bmfont-ascii";
    if (!field.is_null()) r[0]["distanceField"] = field;
    return r[0];
}

TEST_F(ReaderTest, HandMadeAtlasesReadAlike)
{
    for (const qov::atlas::atlas& a : {small(), two_faces()}) {
        fonttest::scratchdir dir;
        const json font = read_all_variants(a, dir);
        ASSERT_TRUE(font.is_object());
        EXPECT_EQ(font["info"]["face"], "Test Sans");
        EXPECT_EQ(font["info"]["padding"], json::array({1, 1, 1, 1}));
        EXPECT_EQ(font["common"]["lineHeight"], 12);
        EXPECT_EQ(font["common"]["base"], 8);
        EXPECT_EQ(font["chars"].size(), 4u);
        EXPECT_EQ(font["kernings"].size(), 3u);
    }
    fonttest::scratchdir dir;
    const json bold = read_all_variants(two_faces(), dir, "-bold");
    ASSERT_TRUE(bold.is_object());
    EXPECT_EQ(bold["info"]["bold"], 1);
    EXPECT_EQ(bold["kernings"],
              json::parse(R"([{"amount":-2,"first":65,"second":65}])"));
}

// FreeType on one face, set up as the builder is documented to: size in points at 100 dpi.
class ftface
{
  public:
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ftface(const std::string& path, int points)
    {
        if (FT_Init_FreeType(&lib) != 0) return;
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) face = nullptr;
        if (face != nullptr) FT_Set_Char_Size(face, points * 64, 0, 100, 0);
    }
    ~ftface()
    {
        if (face != nullptr) FT_Done_Face(face);
        if (lib != nullptr) FT_Done_FreeType(lib);
    }
    ftface(const ftface&) = delete;
    ftface& operator=(const ftface&) = delete;
    // Renders c; the pixel at (x, y) of the bitmap as 0-255 (a 1-bit bitmap as 0 or 255).
    bool load(uint32_t c, glyph_mode mode)
    {
        const FT_Int32 flags =
            mode == glyph_mode::mono ? FT_LOAD_RENDER | FT_LOAD_TARGET_MONO : FT_LOAD_RENDER;
        return FT_Load_Char(face, c, flags) == 0;
    }
    int pixel(int x, int y) const
    {
        const FT_Bitmap& b = face->glyph->bitmap;
        const unsigned char* row = b.buffer + y * b.pitch;
        if (b.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
        return row[x];
    }
};

const int dejavu_points = 15;

qov::atlas::atlas build_dejavu(glyph_mode mode, int page_side = 4096)
{
    qov::atlas::build_options o;
    o.faces[0].path = fonttest::dejavu_sans.c_str();
    o.size = qov::atlas::size_from_points(dejavu_points);
    o.mode = mode;
    o.max_width = o.max_height = page_side;
    for (uint32_t c = 32; c < 127; c++) o.codepoints.append(c);
    for (uint32_t c : {0xE9u, 0x2014u}) o.codepoints.append(c);
    qov::atlas::atlas a;
    qov::atlas::build_report report;
    EXPECT_EQ(qov::atlas::build(o, &a, &report), status::ok);
    return a;
}

// Every number of every char against FreeType, and every pixel of every rectangle in the page
// the char names (pages: the page files in order).
void expect_freetype_agrees(const json& font, const std::vector<std::string>& pages,
                            glyph_mode mode, int padding)
{
    ftface ft(fonttest::dejavu_sans, dejavu_points);
    ASSERT_NE(ft.face, nullptr);
    const FT_Size_Metrics& sm = ft.face->size->metrics;
    const int base = (int)std::lround(sm.ascender / 64.0);
    EXPECT_EQ(font["common"]["base"], base);
    EXPECT_EQ(font["common"]["lineHeight"], std::lround(sm.height / 64.0));
    EXPECT_EQ(font["info"]["smooth"], mode == glyph_mode::mono ? 0 : 1);
    EXPECT_EQ(font["info"]["padding"], json::array({padding, padding, padding, padding}));

    // Every page image is the one size the descriptor gives.
    std::vector<std::vector<unsigned char>> images(pages.size());
    int w = 0, h = 0;
    for (size_t p = 0; p < pages.size(); p++) {
        const std::vector<unsigned char> png = fonttest::readfile(pages[p]);
        ASSERT_TRUE(fonttest::pngdecode(png.data(), png.size(), &w, &h, &images[p])) << p;
        EXPECT_EQ(font["common"]["scaleW"], w) << p;
        EXPECT_EQ(font["common"]["scaleH"], h) << p;
    }

    std::set<uint32_t> ids;
    for (const json& ch : font["chars"]) {
        const uint32_t c = ch["id"];
        ids.insert(c);
        ASSERT_TRUE(ft.load(c, mode)) << c;
        const FT_GlyphSlot g = ft.face->glyph;
        const int bw = (int)g->bitmap.width, bh = (int)g->bitmap.rows;
        EXPECT_EQ(ch["xadvance"], std::lround(g->advance.x / 64.0)) << c;
        if (bw == 0 || bh == 0) {
            EXPECT_EQ(ch["width"], 0) << c;
            EXPECT_EQ(ch["height"], 0) << c;
            continue;
        }
        EXPECT_EQ(ch["xoffset"], g->bitmap_left - padding) << c;
        EXPECT_EQ(ch["yoffset"], base - g->bitmap_top - padding) << c;
        ASSERT_EQ(ch["width"], bw + 2 * padding) << c;
        ASSERT_EQ(ch["height"], bh + 2 * padding) << c;
        const int x0 = ch["x"], y0 = ch["y"];
        const size_t page = ch["page"].get<size_t>();
        ASSERT_LT(page, images.size()) << c;
        const std::vector<unsigned char>& rgba = images[page];
        ASSERT_LE(x0 + bw + 2 * padding, w) << c;
        ASSERT_LE(y0 + bh + 2 * padding, h) << c;
        int wrong = 0;
        for (int y = 0; y < bh + 2 * padding; y++)
            for (int x = 0; x < bw + 2 * padding; x++) {
                const bool inside = x >= padding && y >= padding && x < bw + padding &&
                                    y < bh + padding;
                const int want = inside ? ft.pixel(x - padding, y - padding) : 0;
                wrong += rgba[4 * ((x0 + x) + (size_t)(y0 + y) * w) + 3] != want;
            }
        EXPECT_EQ(wrong, 0) << "pixels of U+" << std::hex << c;
    }
    std::set<uint32_t> want;
    for (uint32_t c = 32; c < 127; c++) want.insert(c);
    want.insert(0xE9);
    want.insert(0x2014);
    EXPECT_EQ(ids, want);
}

// The builder's pairs of the regular face, in whole pixels, zeros left out.
std::set<std::tuple<int, int, int>> builder_kerning(const qov::atlas::atlas& a)
{
    std::set<std::tuple<int, int, int>> pairs;
    for (const qov::atlas::kern_pair& k : atlastest::all_kerning(a)) {
        const int px = (int)std::round(k.amount64 / 64.0);
        if (k.typeface == 0 && px != 0) pairs.insert({(int)k.left, (int)k.right, px});
    }
    return pairs;
}

// The JSON quad of every glyph is the BMFont rectangle placed at the pen, in ems.
void expect_json_matches(const json& layout, const json& font)
{
    const double size = layout["atlas"]["size"];
    const int base = font["common"]["base"];
    ASSERT_EQ(layout["glyphs"].size(), font["chars"].size());
    for (size_t i = 0; i < font["chars"].size(); i++) {
        const json& ch = font["chars"][i];
        const json& g = layout["glyphs"][i];
        ASSERT_EQ(g["unicode"], ch["id"]);
        EXPECT_NEAR(g["advance"].get<double>() * size, ch["xadvance"].get<double>(), 1e-9);
        if (ch["width"] == 0) {
            EXPECT_FALSE(g.contains("planeBounds")) << ch["id"];
            continue;
        }
        const json& pb = g["planeBounds"];
        const json& ab = g["atlasBounds"];
        const double x = ch["x"], y = ch["y"], w = ch["width"], h = ch["height"];
        EXPECT_NEAR(pb["left"].get<double>() * size, ch["xoffset"].get<double>(), 1e-9);
        EXPECT_NEAR(pb["top"].get<double>() * size + base, ch["yoffset"].get<double>(), 1e-9);
        EXPECT_NEAR((pb["right"].get<double>() - pb["left"].get<double>()) * size, w, 1e-9);
        EXPECT_NEAR((pb["bottom"].get<double>() - pb["top"].get<double>()) * size, h, 1e-9);
        EXPECT_EQ(ab, json({{"left", x}, {"top", y}, {"right", x + w}, {"bottom", y + h}}));
    }
}

TEST_F(ReaderTest, DejaVuSansAgreesWithFreeType)
{
    const struct
    {
        const char* what;
        glyph_mode mode;
        int padding;
        int page_side;
        long least_pages;
    } cases[] = {{"aa", glyph_mode::aa, 1, 4096, 1},
                 {"mono", glyph_mode::mono, 0, 4096, 1},
                 {"aa on 64 x 64 pages", glyph_mode::aa, 1, 64, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qov::atlas::atlas a = build_dejavu(c.mode, c.page_side);
        ASSERT_EQ(a.padding, c.padding);
        ASSERT_GE(a.pages.size(), c.least_pages);
        fonttest::scratchdir dir;
        const json font = read_all_variants(a, dir);
        ASSERT_TRUE(font.is_object());
        EXPECT_EQ(font["info"]["face"], "DejaVu Sans");
        EXPECT_EQ(font["info"]["size"], std::lround(dejavu_points * 100 / 72.0));
        EXPECT_EQ(font["common"]["pages"], a.pages.size());
        std::vector<std::string> pages;
        for (const json& name : page_names("t", a.pages.size())) pages.push_back(dir.file(name));
        expect_freetype_agrees(font, pages, c.mode, c.padding);

        std::set<std::tuple<int, int, int>> read;
        for (const json& k : font["kernings"])
            read.insert(std::make_tuple(k["first"].get<int>(), k["second"].get<int>(),
                                        k["amount"].get<int>()));
        EXPECT_EQ(read, builder_kerning(a));
        EXPECT_GT(read.size(), 10u) << "DejaVu Sans kerns A, V, T and more";

        ASSERT_EQ(qov::atlas::export_atlas(a, export_format::json, dir.file("j.json").c_str()),
                  status::ok);
        expect_json_matches(json::parse(slurp(dir.file("j.json"))), font);
    }
}

// Distance-field atlases read alike in all variants too; their pixels are checked by the
// builder's own tests. The text descriptor says what engines need to draw a field: its type
// and range; every variant says alike what the page channels hold.
TEST_F(ReaderTest, DistanceFieldAtlasReadsAlike)
{
    const struct
    {
        glyph_mode mode;
        const char* type;
        int colour_channel;  // redChnl, greenChnl and blueChnl: 4 one, 0 the glyph
    } cases[] = {{glyph_mode::sdf, "sdf", 4}, {glyph_mode::msdf, "msdf", 0},
                 {glyph_mode::mtsdf, "mtsdf", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        fonttest::scratchdir dir;
        const qov::atlas::atlas a = build_dejavu(c.mode);
        const json font = read_all_variants(a, dir);
        ASSERT_TRUE(font.is_object());
        EXPECT_EQ(font["info"]["smooth"], 1);
        EXPECT_EQ(font["chars"].size(), 97u);
        EXPECT_EQ(font["distanceField"],
                  json({{"fieldType", c.type}, {"distanceRange", 2 * a.spread}}));
        EXPECT_EQ(font["common"]["alphaChnl"], 0);
        for (const char* k : {"redChnl", "greenChnl", "blueChnl"})
            EXPECT_EQ(font["common"][k], c.colour_channel) << k;
    }
    // Bitmaps carry no such line.
    fonttest::scratchdir plain;
    EXPECT_FALSE(read_all_variants(build_dejavu(glyph_mode::aa), plain).contains("distanceField"));
}

// The maker's 4.1 atlas of four faces through qovatlas export: one descriptor per face named
// after the output, the grid cells as rectangles, the 4.1 texture's glyphs as the page.
TEST_F(ReaderTest, GridAtlasOfFourFaces)
{
    fonttest::scratchdir dir;
    std::vector<std::string> args = toolstest::dejavufaces();
    args.push_back("9");
    args.push_back(dir.file("grid.atlas"));
    ASSERT_EQ(toolstest::run("qovmakefontatlas", args, dir).status, 0);
    qov::font4::qovfontatlas old;
    ASSERT_EQ(old.load(dir.file("grid.atlas").c_str()), 1);

    const char* formats[] = {"bmfont", "bmfont-xml", "bmfont-bin"};
    const char* readers[] = {"ascii", "xml", "binary"};
    const char* suffixes[] = {"", "-bold", "-italic", "-bold-italic"};
    std::vector<std::pair<std::string, std::string>> jobs;
    for (int f = 0; f < 3; f++) {
        const std::string out = dir.file(std::string("out") + std::to_string(f) + ".fnt");
        const toolstest::runresult r = toolstest::run(
            "qovatlas", {"export", dir.file("grid.atlas"), "--format", formats[f], "-o", out}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* s : suffixes)
            jobs.push_back({readers[f], dir.file(std::string("out") + std::to_string(f) + s +
                                                 ".fnt")});
    }
    const json r = read_bmfont(jobs);
    ASSERT_TRUE(r.is_array());
    ASSERT_EQ(r.size(), 12u);
    for (int face = 0; face < 4; face++) {
        const json& font = r[face];
        EXPECT_EQ(font["info"]["face"], "out0");
        EXPECT_EQ(font["info"]["bold"], face & 1);
        EXPECT_EQ(font["info"]["italic"], face >> 1);
        EXPECT_EQ(font["info"]["smooth"], 0);
        EXPECT_GT(font["chars"].size(), 90u);
        for (const json& ch : font["chars"]) {
            const int x = ch["x"], y = ch["y"];
            EXPECT_EQ(x % old.TNx, 0) << ch["id"];
            EXPECT_EQ(y % old.TNy, 0) << ch["id"];
            EXPECT_LE(ch["width"].get<int>(), old.TNx) << ch["id"];
            EXPECT_LE(ch["height"].get<int>(), old.TNy) << ch["id"];
        }
        for (int f = 1; f < 3; f++) {
            json a = r[face], b = r[f * 4 + face];
            a.erase("pages");
            b.erase("pages");
            a["info"].erase("face");
            b["info"].erase("face");
            EXPECT_EQ(a, b) << readers[f] << " face " << face;
        }
    }
    EXPECT_EQ(r[0]["pages"], json::array({"out0_0.png"}));
    EXPECT_EQ(r[5]["pages"], json::array({"out1_0.png"}));
    // The page: white where the 4.1 texture has glyph pixels, transparent elsewhere.
    const std::vector<unsigned char> png = fonttest::readfile(dir.file("out0_0.png"));
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(fonttest::pngdecode(png.data(), png.size(), &w, &h, &rgba));
    ASSERT_EQ(w, old.texture.Nx);
    ASSERT_EQ(h, old.texture.Ny);
    int wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            wrong += rgba[4 * (x + (size_t)y * w) + 3] != old.texture(3, x, y);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
