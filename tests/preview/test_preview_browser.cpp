// qovatlas preview's page in headless chromium (WebGL in software): it loads without a console
// error; its WebGL text equals `qovatlas render`'s image (aa and a 4.1 grid atlas at their own
// size, sdf, msdf and mtsdf at 4x within a stated tolerance); pages made from BMFont
// descriptors, our exports and a font written by hand, draw what the source draws; colour
// glyphs draw; a face name holding "</script>" stays text; hovering a glyph shows its metrics.
// One browser does everything; the sdf atlas's page is kept as pictures/preview.png in the build
// tree, which scripts/make-pictures.sh copies into docs/pictures/.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/font/fonttest_util.hpp"
#include "tests/preview/previewtest_fixtures.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace
{

using nlohmann::json;

// The executable of this name on PATH; "" when there is none.
std::string on_path(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t colon = std::min(dirs.find(':', at), dirs.size());
        const std::string file = dirs.substr(at, colon - at) + "/" + name;
        if (colon > at && access(file.c_str(), X_OK) == 0) return file;
        at = colon + 1;
    }
    return "";
}

using fonttest::alpha_image;
using fonttest::png_alpha;

// How far two drawings of one size part: the largest alpha difference, the pixels that differ
// and the pixels either inks.
struct difference
{
    int worst = 0;
    long differing = 0;
    long inked = 0;
};

difference compare(const alpha_image& a, const alpha_image& b)
{
    difference d;
    for (size_t i = 0; i < a.a.size() && i < b.a.size(); i++) {
        const int diff = std::abs(a.a[i] - b.a[i]);
        d.worst = std::max(d.worst, diff);
        d.differing += diff != 0;
        d.inked += a.a[i] != 0 || b.a[i] != 0;
    }
    return d;
}

// fonts-noto-color-emoji, as the builder's colour tests use it.
const std::string emoji_font = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

const std::string text = "Hamburgefonts AVA To Wa\n\tjumps (over) the lazy dog, 0123456789!";
// Emoji DejaVu Sans lacks (it has the smileys), so that they come from the fallback.
const std::string emoji_text =
    "Lift-off \xF0\x9F\x9A\x80 with \xF0\x9F\xA7\xA1 under a \xF0\x9F\x8C\x88";

// A PNG's pixels, premultiplied as a canvas holds them (rounded to nearest).
std::vector<unsigned char> premultiplied_png(const std::string& path)
{
    const std::vector<unsigned char> png = fonttest::readfile(path);
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    if (!fonttest::pngdecode(png.data(), png.size(), &w, &h, &rgba)) return {};
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < 3; c++) rgba[i + c] = (unsigned char)((rgba[i + c] * rgba[i + 3] + 127) / 255);
    return rgba;
}

// The canvas as the test draws it: margin 0, transparent, white text: its alpha is the image's.
json canvas_at(double scale)
{
    return {{"text", text}, {"margin", 0}, {"transparent", true}, {"color", "#ffffff"},
            {"scale", scale}, {"overlay", false}, {"outline", 0}, {"shadow", false}};
}

struct drawing
{
    std::string what;   // for messages
    std::string page;   // the preview page
    std::string ours;   // qovatlas render's PNG; "" for the hand-written font
    double scale = 1;
    int max_diff = 0;   // largest alpha difference allowed
    double share = 0;   // share of inked pixels allowed to differ at all
};

// The char record of `id` in a BMFont text descriptor: field name to value.
json char_record(const std::string& fnt, int id)
{
    const std::string key = "char id=" + std::to_string(id) + " ";
    const size_t at = fnt.find(key);
    json r;
    if (at == std::string::npos) return r;
    const std::string line = fnt.substr(at, fnt.find('\n', at) - at);
    for (const char* f : {"x", "y", "width", "height", "xoffset", "yoffset", "xadvance"}) {
        const size_t p = line.find(std::string(" ") + f + "=");
        if (p != std::string::npos) r[f] = std::atoi(line.c_str() + p + std::strlen(f) + 2);
    }
    return r;
}

class PreviewPage : public ::testing::Test
{
  protected:
    fonttest::scratchdir dir;

    void run_ok(const std::vector<std::string>& args)
    {
        const toolstest::runresult r = toolstest::run("qovatlas", args, dir);
        ASSERT_EQ(r.status, 0) << args[0] << ": " << r.err;
    }

    // Makes the atlas of `mode`, its page and `qovatlas render`'s image at `px`.
    void make(const std::string& mode, int px, drawing* d)
    {
        const std::string atlas = dir.file(mode + ".atlas");
        std::vector<std::string> args = {"make", fonttest::dejavu_sans, "--px", "32", "--mode",
                                          mode, "--charset", "ascii", "--quiet", "-o", atlas};
        if (mode != "aa") args.insert(args.end() - 2, {"--spread", "8"});
        run_ok(args);
        run_ok({"preview", atlas, "-o", dir.file(d->page)});
        run_ok({"render", atlas, dir.file("text.txt"), "--px", std::to_string(px), "-o",
                dir.file(d->ours)});
    }

    json drive(const std::string& chromium, const json& pages)
    {
        const std::string job_file = dir.file("job.json");
        const std::string job = json({{"dir", dir.path}, {"pages", pages}}).dump();
        if (!fonttest::writefile(job_file, {job.begin(), job.end()})) return nullptr;
        const std::string cmd = std::string("node '") + QOV_PREVIEW_TEST_SRC +
                                "/drive_preview.js' '" + QOV_NPM_CACHE + "' '" + chromium +
                                "' '" + job_file + "'";
        std::FILE* p = popen(cmd.c_str(), "r");
        if (p == nullptr) return nullptr;
        std::string out;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        if (pclose(p) != 0) return nullptr;
        return json::parse(out, nullptr, false);
    }
};

TEST_F(PreviewPage, DrawsAsRenderDoesAndShowsGlyphMetrics)
{
    if (on_path("npm").empty() || on_path("node").empty())
        GTEST_SKIP() << "npm not found: the preview page is not checked in a browser";
    const std::string chromium = on_path("chromium");
    if (chromium.empty())
        GTEST_SKIP() << "chromium not found: the preview page is not checked in a browser";
    ASSERT_FALSE(fonttest::readfile(std::string(QOV_NPM_CACHE) +
                                    "/node_modules/puppeteer-core/package.json").empty())
        << "puppeteer-core is missing from " << QOV_NPM_CACHE
        << "; run the tests through ctest, whose setup test installs it";
    ASSERT_FALSE(dir.path.empty());
    ASSERT_TRUE(fonttest::writefile(dir.file("text.txt"), {text.begin(), text.end()}));

    // A bitmap at its own size lands texel on pixel: the alpha is the texture's value in both
    // (the rasterizer rounds coverage x colour alpha twice, WebGL once, which can part them by
    // one level only under a translucent colour or where glyphs overlap; measured 0 here).
    // Distance fields magnified sample bilinearly: the same arithmetic in 32-bit floats on the
    // GPU and in doubles in the rasterizer moves a pixel by a level now and then (measured: by
    // 1 level on 23 of 121,761 inked pixels for sdf, 27 of 121,869 for msdf); allowed: 2 levels
    // on half a percent.
    std::vector<drawing> drawings = {
        {"aa 1x", "aa.html", "aa.png", 1, 1, 1.0},
        {"sdf 4x", "sdf.html", "sdf.png", 4, 2, 0.005},
        {"msdf 4x", "msdf.html", "msdf.png", 4, 2, 0.005},
        {"mtsdf 4x", "mtsdf.html", "mtsdf.png", 4, 2, 0.005},
        {"4.1 grid 1x", "grid.html", "grid.png", 1, 1, 1.0},
    };
    make("aa", 32, &drawings[0]);
    make("sdf", 128, &drawings[1]);
    make("msdf", 128, &drawings[2]);
    make("mtsdf", 128, &drawings[3]);
    // The first generation's 4.1 grid atlas, mono glyphs of four faces.
    std::vector<std::string> grid = toolstest::dejavufaces();
    grid.insert(grid.end(), {"15", dir.file("grid.atlas")});
    ASSERT_EQ(toolstest::run("qovmakefontatlas", grid, dir).status, 0);
    run_ok({"preview", dir.file("grid.atlas"), "-o", dir.file("grid.html")});
    run_ok({"render", dir.file("grid.atlas"), dir.file("text.txt"), "-o", dir.file("grid.png")});
    // Colour: text tinted blue beside emoji from a fallback face, at 1x and 2x, as render
    // draws them.
    run_ok({"make", fonttest::dejavu_sans, "--fallback", emoji_font, "--px", "32", "--mode",
            "color", "--ranges", "U+0020-U+007E,U+1F308,U+1F680,U+1F9E1", "--quiet", "-o",
            dir.file("emoji.atlas")});
    run_ok({"preview", dir.file("emoji.atlas"), "-o", dir.file("emoji.html")});
    ASSERT_TRUE(fonttest::writefile(dir.file("emoji.txt"), {emoji_text.begin(), emoji_text.end()}));
    for (int scale : {1, 2})
        run_ok({"render", dir.file("emoji.atlas"), dir.file("emoji.txt"), "--color", "3080FF",
                "--px", std::to_string(32 * scale), "-o",
                dir.file("emoji-" + std::to_string(scale) + "x.png")});
    if (HasFatalFailure()) return;
    // Our BMFont exports of the aa atlas, each syntax, against the atlas's own rendering.
    for (const char* format : {"bmfont", "bmfont-xml", "bmfont-bin"}) {
        const std::string fnt = dir.file(std::string("export-") + format + ".fnt");
        run_ok({"export", dir.file("aa.atlas"), "--format", format, "-o", fnt});
        run_ok({"preview", fnt, "-o", dir.file(std::string(format) + ".html")});
        drawings.push_back({std::string("aa through ") + format, std::string(format) + ".html",
                            "aa.png", 1, 1, 1.0});
    }
    // The hand-written font, text and binary: "AB" is A's texels at (0, 1) and B's at
    // (6 - 1 + 1, 1) (A's advance, the pair's kerning, B's xoffset) on 12 x 9 pixels.
    ASSERT_TRUE(previewtest::write_tiny_page(dir.file("tiny_0.png")));
    const std::string tiny = previewtest::tiny_text;
    ASSERT_TRUE(fonttest::writefile(dir.file("tiny.fnt"), {tiny.begin(), tiny.end()}));
    ASSERT_TRUE(fonttest::writefile(dir.file("tiny.bin"), previewtest::tiny_binary()));
    run_ok({"preview", dir.file("tiny.fnt"), "-o", dir.file("tiny-text.html")});
    run_ok({"preview", dir.file("tiny.bin"), "-o", dir.file("tiny-bin.html")});
    // A name that would end the page's data early, or change how its script is parsed.
    const std::string odd_name = "Tiny </script><!--<script> Sans";
    const std::string odd = previewtest::replaced(tiny, "Tiny Sans", odd_name);
    ASSERT_TRUE(fonttest::writefile(dir.file("odd.fnt"), {odd.begin(), odd.end()}));
    run_ok({"preview", dir.file("odd.fnt"), "-o", dir.file("odd.html")});
    if (HasFatalFailure()) return;
    alpha_image tiny_ab;
    tiny_ab.w = 12, tiny_ab.h = 9;
    tiny_ab.a.assign(12 * 9, 0);
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 5; x++) {
            tiny_ab.a[(size_t)((y + 1) * 12 + x)] = (unsigned char)previewtest::tiny_alpha(x, y);
            tiny_ab.a[(size_t)((y + 1) * 12 + 6 + x)] =
                (unsigned char)previewtest::tiny_alpha(6 + x, y);
        }

    // What the browser is to do: every drawing; on the aa page a hover over A; on the sdf page
    // the picture for the README (outline, shadow, overlay, a glyph hovered).
    const std::string fnt = toolstest::slurp(dir.file("export-bmfont.fnt"));
    const json a = char_record(fnt, 'A');
    ASSERT_TRUE(a.contains("x") && a.contains("xadvance")) << fnt.substr(0, 400);
    json pages = json::array();
    for (const drawing& d : drawings) {
        json steps = {{{"set", canvas_at(d.scale)}, {"out", d.page + ".alpha"}}};
        if (d.page == "aa.html" || d.page == "bmfont.html")
            steps.push_back({{"hover", {a["x"].get<int>() + a["width"].get<int>() / 2,
                                        a["y"].get<int>() + a["height"].get<int>() / 2}}});
        pages.push_back({{"page", d.page}, {"steps", steps}});
    }
    json emoji_steps = json::array();
    for (int scale : {1, 2}) {
        json set = canvas_at(scale);
        set["text"] = emoji_text;
        set["color"] = "#3080ff";
        emoji_steps.push_back({{"set", set}, {"rgba", true},
                               {"out", "emoji-" + std::to_string(scale) + "x.rgba"}});
    }
    pages.push_back({{"page", "emoji.html"}, {"steps", emoji_steps}});
    for (const char* page : {"tiny-text.html", "tiny-bin.html"}) {
        json set = canvas_at(1);
        set["text"] = "AB";
        const std::string out = std::string(page) + ".alpha";
        pages.push_back({{"page", page}, {"steps", {{{"set", set}, {"out", out}}}}});
    }
    const std::string sdf_fnt = dir.file("export-sdf.fnt");
    run_ok({"export", dir.file("sdf.atlas"), "--format", "bmfont", "-o", sdf_fnt});
    const json sdf_a = char_record(toolstest::slurp(sdf_fnt), 'A');
    ASSERT_TRUE(sdf_a.contains("x"));
    pages.push_back({{"page", "odd.html"}, {"steps", {{{"text_of", "summary"}}}}});
    json picture = {{"text", "Distance fields stay sharp.\nAVA To Wa, kerned"},
                    {"margin", 8}, {"transparent", false}, {"scale", 2}, {"overlay", true},
                    {"outline", 1}, {"shadow", true}, {"background", "#304050"}};
    const json sdf_a_centre = {sdf_a["x"].get<int>() + sdf_a["width"].get<int>() / 2,
                               sdf_a["y"].get<int>() + sdf_a["height"].get<int>() / 2};
    pages.push_back({{"page", "sdf.html"},
                     {"steps", {{{"set", picture}, {"out", "picture.alpha"}},
                                {{"hover", sdf_a_centre}},
                                {{"screenshot", std::string(QOV_PICTURES_DIR) + "/preview.png"},
                                 {"width", 1100}, {"height", 1250}}}}});

    const json result = drive(chromium, pages);
    ASSERT_TRUE(result.is_object() && result["pages"].size() == pages.size())
        << "node or chromium failed";
    std::cout << "WebGL: " << result["renderer"].get<std::string>() << "\n";
    for (size_t i = 0; i < pages.size(); i++)
        EXPECT_TRUE(result["pages"][i]["errors"].empty())
            << pages[i]["page"] << ": " << result["pages"][i]["errors"].dump();

    for (size_t i = 0; i < drawings.size(); i++) {
        const drawing& d = drawings[i];
        const alpha_image ours = png_alpha(dir.file(d.ours));
        const json& size = result["pages"][i]["draws"][0];
        alpha_image page;
        page.w = size["width"], page.h = size["height"];
        page.a = fonttest::readfile(dir.file(d.page + ".alpha"));
        ASSERT_GT(ours.w, 0) << d.what;
        ASSERT_EQ(page.w, ours.w) << d.what;
        ASSERT_EQ(page.h, ours.h) << d.what;
        const difference diff = compare(ours, page);
        std::cout << d.what << ": " << page.w << "x" << page.h << ", alpha differs on "
                  << diff.differing << " of " << diff.inked << " inked pixels, by at most "
                  << diff.worst << "\n";
        EXPECT_LE(diff.worst, d.max_diff) << d.what;
        EXPECT_LE((double)diff.differing, d.share * (double)diff.inked) << d.what;
        EXPECT_GT(diff.inked, 1000) << d.what;
    }
    // Colour pages compared premultiplied (the canvas's own form): at 1x texel for pixel (one
    // level allowed for the rounding of the colour's alpha; measured 0); at 2x the GPU's float
    // sampling, premultiplied, and the rasterizer's double one, made straight and written as
    // bytes, part by a level on about a fifth of the pixels (measured: at most 1).
    for (int scale : {1, 2}) {
        SCOPED_TRACE("colour " + std::to_string(scale) + "x");
        const std::string name = "emoji-" + std::to_string(scale) + "x";
        const std::vector<unsigned char> ours = premultiplied_png(dir.file(name + ".png"));
        const std::vector<unsigned char> page = fonttest::readfile(dir.file(name + ".rgba"));
        const json& size = result["pages"][drawings.size()]["draws"][scale - 1];
        ASSERT_EQ(ours.size(), page.size());
        ASSERT_EQ(page.size(), 4u * size["width"].get<size_t>() * size["height"].get<size_t>());
        long inked = 0, differing = 0, blue = 0, coloured = 0;
        int worst = 0;
        for (size_t i = 0; i < page.size(); i += 4) {
            inked += ours[i + 3] != 0 || page[i + 3] != 0;
            int diff = 0;
            for (int c = 0; c < 4; c++) diff = std::max(diff, std::abs(ours[i + c] - page[i + c]));
            worst = std::max(worst, diff);
            differing += diff != 0;
            blue += page[i + 3] == 255 && page[i] == 0x30 && page[i + 2] == 0xFF;
            coloured += page[i + 3] == 255 && page[i] > 200 && page[i + 2] < 100;
        }
        std::cout << name << ": RGBA differs on " << differing << " of " << inked
                  << " inked pixels, by at most " << worst << "\n";
        EXPECT_LE(worst, scale == 1 ? 1 : 2);
        EXPECT_GT(blue, 100) << "the text is not blue";
        EXPECT_GT(coloured, 100) << "the emoji keep no warm colour of their own";
    }
    for (size_t i = drawings.size() + 1; i < drawings.size() + 3; i++) {
        alpha_image page;
        const json& size = result["pages"][i]["draws"][0];
        page.w = size["width"], page.h = size["height"];
        page.a = fonttest::readfile(dir.file(pages[i]["page"].get<std::string>() + ".alpha"));
        ASSERT_EQ(page.w, 12) << pages[i]["page"];
        ASSERT_EQ(page.h, 9) << pages[i]["page"];
        EXPECT_EQ(compare(tiny_ab, page).differing, 0) << pages[i]["page"];
    }

    const json& odd_page = result["pages"][pages.size() - 2];
    ASSERT_EQ(odd_page["hovers"].size(), 1u);
    EXPECT_NE(odd_page["hovers"][0].get<std::string>().find(odd_name), std::string::npos)
        << odd_page["hovers"][0];

    // Hovering A shows the numbers its BMFont record holds, and its kerning with V.
    const std::string want_rect = "rect " + std::to_string(a["x"].get<int>()) + "," +
                                  std::to_string(a["y"].get<int>()) + " " +
                                  std::to_string(a["width"].get<int>()) + "x" +
                                  std::to_string(a["height"].get<int>()) + " page 0";
    const std::string want_offset = "offset " + std::to_string(a["xoffset"].get<int>()) + "," +
                                    std::to_string(a["yoffset"].get<int>());
    const std::string want_advance = "advance " + std::to_string(a["xadvance"].get<int>());
    for (size_t i = 0; i < drawings.size(); i++) {
        if (result["pages"][i]["hovers"].empty()) continue;
        const std::string shown = result["pages"][i]["hovers"][0];
        for (const std::string& want : {std::string("U+0041 \"A\""), want_rect, want_offset,
                                        want_advance, std::string("AV -")})
            EXPECT_NE(shown.find(want), std::string::npos)
                << drawings[i].what << ": '" << want << "' not in:\n" << shown;
    }
}

}  // namespace
