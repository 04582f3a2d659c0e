// The JSON layout of hand-made atlases, read back with nlohmann-json: atlas facts per mode,
// metrics in ems with y down, glyph bounds that put the BMFont rectangle at the pen, kerning
// unrounded, several faces as variants.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "font/export/export.hpp"
#include "tests/export/exporttest_atlases.hpp"

namespace
{

using namespace exporttest;
using nlohmann::json;
using qov::atlas::export_format;
using qov::atlas::status;

json export_json(const qov::atlas::atlas& a)
{
    fonttest::scratchdir dir;
    if (qov::atlas::export_atlas(a, export_format::json, dir.file("f.json").c_str()) !=
        status::ok)
        return json();
    return json::parse(slurp(dir.file("f.json")), nullptr, false);
}

TEST(JsonLayout, AtlasFactsPerMode)
{
    const struct
    {
        qov::atlas::glyph_mode mode;
        const char* type;
        int range;  // 0: no distanceRange
    } cases[] = {
        {qov::atlas::glyph_mode::mono, "hardmask", 0},
        {qov::atlas::glyph_mode::aa, "softmask", 0},
        {qov::atlas::glyph_mode::sdf, "sdf", 6},
        {qov::atlas::glyph_mode::msdf, "msdf", 6},
        {qov::atlas::glyph_mode::mtsdf, "mtsdf", 6},
    };
    for (const auto& c : cases) {
        qov::atlas::atlas a = small_field(c.mode, 3);
        a.em64 = 1333;  // 15 pt at 100 dpi: not a whole number of pixels
        const json j = export_json(a);
        ASSERT_TRUE(j.is_object()) << c.type;
        const json& at = j["atlas"];
        EXPECT_EQ(at["type"], c.type);
        EXPECT_EQ(at.contains("distanceRange"), c.range != 0) << c.type;
        if (c.range != 0) {
            EXPECT_EQ(at["distanceRange"], c.range);
        }
        EXPECT_DOUBLE_EQ(at["size"].get<double>(), 1333 / 64.0);
        EXPECT_EQ(at["width"], 16);
        EXPECT_EQ(at["height"], 10);
        EXPECT_EQ(at["yOrigin"], "top");
    }
}

TEST(JsonLayout, SmallAtlasInEms)
{
    const json j = export_json(small());
    ASSERT_TRUE(j.is_object());
    EXPECT_FALSE(j.contains("variants"));
    const json& m = j["metrics"];
    EXPECT_EQ(m["emSize"], 1);
    EXPECT_DOUBLE_EQ(m["lineHeight"].get<double>(), 1.2);
    EXPECT_DOUBLE_EQ(m["ascender"].get<double>(), -0.8);  // above the baseline: y up is negative
    EXPECT_DOUBLE_EQ(m["descender"].get<double>(), 0.2);
    EXPECT_DOUBLE_EQ(m["underlineY"].get<double>(), 0.1);
    EXPECT_DOUBLE_EQ(m["underlineThickness"].get<double>(), 0.05);

    const json& g = j["glyphs"];
    ASSERT_EQ(g.size(), 4u);
    const unsigned codes[] = {32, 33, 65, 66};
    const double advances[] = {0.3, 0.4, 0.5, 0.2};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(g[i]["unicode"], codes[i]);
        EXPECT_DOUBLE_EQ(g[i]["advance"].get<double>(), advances[i]);
    }
    EXPECT_EQ(g[0].size(), 2u) << "a glyph without ink has no bounds";
    // 'B': 1 x 1 bitmap, xbearing -1, ybearing -1 (below the baseline), padding 1: its 3 x 3
    // rectangle spans x -2 ... 1 and y 0 ... 3 pixels from the pen on the baseline.
    const json& pb = g[3]["planeBounds"];
    EXPECT_DOUBLE_EQ(pb["left"].get<double>(), -0.2);
    EXPECT_DOUBLE_EQ(pb["right"].get<double>(), 0.1);
    EXPECT_DOUBLE_EQ(pb["top"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(pb["bottom"].get<double>(), 0.3);
    const json& ab = g[3]["atlasBounds"];
    EXPECT_EQ(ab, json({{"left", 0}, {"top", 6}, {"right", 3}, {"bottom", 9}}));

    const json& k = j["kerning"];
    ASSERT_EQ(k.size(), 4u) << "pairs with a missing glyph are left out, small ones kept";
    EXPECT_EQ(k[0]["unicode1"], 33);
    EXPECT_EQ(k[0]["unicode2"], 65);
    EXPECT_DOUBLE_EQ(k[0]["advance"].get<double>(), 0.03125);
    EXPECT_DOUBLE_EQ(k[2]["advance"].get<double>(), 0.05);
}

TEST(JsonLayout, SeveralFacesAsNamedVariants)
{
    const json j = export_json(two_faces());
    ASSERT_TRUE(j.is_object());
    EXPECT_FALSE(j.contains("glyphs"));
    const json& v = j["variants"];
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]["name"], "Test Sans Book");
    EXPECT_EQ(v[1]["name"], "Test Sans Bold");
    EXPECT_EQ(v[0]["glyphs"].size(), 4u);
    ASSERT_EQ(v[1]["glyphs"].size(), 1u);
    EXPECT_EQ(v[1]["glyphs"][0]["atlasBounds"],
              json({{"left", 6}, {"top", 6}, {"right", 10}, {"bottom", 10}}));
    ASSERT_EQ(v[1]["kerning"].size(), 1u);
    EXPECT_DOUBLE_EQ(v[1]["kerning"][0]["advance"].get<double>(), -0.2);
}

// An atlas without face names (a 4.1 file) names its variants after the output file.
TEST(JsonLayout, UnnamedFacesTakeTheFileName)
{
    qov::atlas::atlas a = two_faces();
    for (long i = 0; i < a.faces.size(); i++) a.faces[i].family[0] = a.faces[i].style[0] = 0;
    const json j = export_json(a);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["variants"][0]["name"], "f");
    EXPECT_EQ(j["variants"][1]["name"], "f-bold");
}

}  // namespace
