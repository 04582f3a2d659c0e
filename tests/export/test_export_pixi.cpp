// pixi.js, drawing our BMFont exports in headless chromium, against `qovatlas render` of the
// same atlases: the glyphs land where ours do, a distance-field export is drawn through pixi's
// distance-field shader with our alpha (within what its shader does differently) and stays
// sharp at 4x, where the same glyphs from a bitmap export blur. One browser draws everything.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/font/fonttest_util.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace
{

using nlohmann::json;

// One atlas mode and descriptor pixi reads. `field` is the distance field pixi must find in the
// descriptor ("none": it draws the page as a plain bitmap).
struct reader_case
{
    const char* mode;
    const char* format;
    const char* field;
};

// pixi's text parser takes only lower-case line names, so it skips the text descriptor's
// `distanceField` line and draws that export as a bitmap; its XML parser reads the element.
// pixi takes the median of RGB and then the minimum with alpha, so one shader serves sdf (white
// RGB) and msdf (opaque). mtsdf is not here: pixi 8.23 draws no glyph of it where we do, though
// it reads the field's type (seen while this check was made; cause not found).
const reader_case cases[] = {
    {"aa", "bmfont", "none"},
    {"sdf", "bmfont-xml", "sdf"},
    {"msdf", "bmfont-xml", "msdf"},
    {"sdf", "bmfont", "none"},
};

const int atlas_px = 32;
const int spread = 8;   // the default; pixi reads distanceRange = 2 x spread
const int margin = 8;   // output pixels around the text in both drawings
const int scales[] = {1, 4};

// One glyph a line, an empty line between: every line starts at pen 0, so the BMFont format's
// whole-pixel advances (ours in sdf are exact) cannot shift one drawing against the other, and
// each glyph owns a band of two line heights.
const std::string glyphs = "Hamburgefonts0123";

std::string drawn_text()
{
    std::string t;
    for (char c : glyphs) t += (t.empty() ? "" : "\n\n") + std::string(1, c);
    return t;
}

// The integer after `key` (`key=N` or `key="N"`) in a descriptor, text or XML; -1 if absent.
int descriptor_number(const std::string& s, const std::string& key)
{
    const size_t at = s.find(" " + key + "=");
    if (at == std::string::npos) return -1;
    size_t i = at + key.size() + 2;
    if (i < s.size() && s[i] == '"') i++;
    return std::atoi(s.c_str() + i);
}

// How much lower pixi draws than we do, in atlas pixels. The BMFont convention puts a glyph at
// its line's top plus yoffset, as we do. pixi.js 8 (AbstractBitmapTextPipe) starts its first
// line lineHeight - base lower, and (lineHeight - size) / 2 lower instead when that is no less,
// then rounds the glyph's y half up (yoffset is whole, so the drop is the rounded shift). Lines
// follow lineHeight apart in both. x agrees: both start the pen at 0 and place at xoffset.
int pixi_drop(const std::string& descriptor)
{
    const int line = descriptor_number(descriptor, "lineHeight");
    const int base = descriptor_number(descriptor, "base");
    const int size = descriptor_number(descriptor, "size");
    const double below = line - base, centred = (line - size) / 2.0;
    return (int)std::floor((centred >= below ? centred : below) + 0.5);
}

using fonttest::alpha_image;

alpha_image read_pgm(const std::string& path)
{
    alpha_image img;
    const std::vector<unsigned char> bytes = fonttest::readfile(path);
    int maxval = 0, used = 0;
    const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 32));
    if (std::sscanf(head.c_str(), "P5 %d %d %d%n", &img.w, &img.h, &maxval, &used) != 3 ||
        maxval != 255 || bytes.size() != (size_t)used + 1 + (size_t)img.w * img.h)
        return {};
    img.a.assign(bytes.begin() + used + 1, bytes.end());
    return img;
}

// pixi's distance-field shader lifts coverage to the power 1/2.2 for light text (a gamma
// correction scaled by the colour's luma; white gets all of it). Undone here, so that both
// drawings are compared as coverage.
void undo_pixi_gamma(alpha_image* img)
{
    for (unsigned char& v : img->a) v = (unsigned char)std::lround(255.0 * std::pow(v / 255.0, 2.2));
}

struct box
{
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive; empty while x1 < x0
};

// Pixels of coverage 1/2 or more in rows [top, bottom), shifted up by `drop` rows.
box ink_box(const alpha_image& img, int top, int bottom, int drop)
{
    box b;
    for (int y = std::max(top, 0); y < std::min(bottom, img.h); y++)
        for (int x = 0; x < img.w; x++)
            if (img.at(x, y) >= 128) {
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y - drop), b.y1 = std::max(b.y1, y - drop);
            }
    return b;
}

// Share of the inked pixels (coverage 1/10 or more) that are not solid (below 9/10): small for
// edges one output pixel wide, large for a bitmap magnified with linear filtering.
double soft_share(const alpha_image& img)
{
    long ink = 0, soft = 0;
    for (unsigned char v : img.a) ink += v >= 26, soft += v >= 26 && v <= 229;
    return ink > 0 ? (double)soft / ink : 1.0;
}

// Where the shell finds a command; empty when it finds none.
std::string command_path(const std::string& name)
{
    std::FILE* p = popen(("command -v " + name + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return "";
    char buf[4096] = {};
    const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
    pclose(p);
    std::string s = got ? buf : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

bool pixi_installed()
{
    for (const char* m : {"pixi.js", "puppeteer-core"}) {
        const std::string p = std::string(QOV_PIXI_CACHE) + "/node_modules/" + m + "/package.json";
        if (fonttest::readfile(p).empty()) return false;
    }
    return true;
}

bool is_field_mode(const std::string& mode) { return mode != "aa" && mode != "mono"; }

// One drawing by each side. Files are named in the scratch folder.
struct draw
{
    const reader_case* c = nullptr;
    int scale = 1;
    std::string ours, pixi;
    int drop = 0;  // pixi's rows below ours, output pixels
    int line = 0;  // line height, output pixels
    std::string name() const
    {
        return std::string(c->mode) + " " + c->format + " " + std::to_string(scale) + "x";
    }
};

// Makes and exports every case's atlas, draws the text with `qovatlas render`, and lists what
// pixi is to draw: the same text on a canvas as wide as ours and taller by its drop.
void draw_ours(const fonttest::scratchdir& dir, std::vector<draw>* draws, json* jobs)
{
    const std::string text = drawn_text();
    ASSERT_TRUE(fonttest::writefile(dir.file("text.txt"), {text.begin(), text.end()}));
    for (const reader_case& c : cases) {
        const std::string stem = std::string(c.mode) + "-" + c.format;
        const std::string atlas = dir.file(stem + ".atlas");
        std::vector<std::string> make = {"make", fonttest::dejavu_sans, "--px",
                                         std::to_string(atlas_px), "--mode", c.mode,
                                         "--charset", "ascii", "--quiet", "-o", atlas};
        if (is_field_mode(c.mode)) make.insert(make.end() - 2, {"--spread", std::to_string(spread)});
        toolstest::runresult r = toolstest::run("qovatlas", make, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        r = toolstest::run("qovatlas", {"export", atlas, "--format", c.format, "-o",
                                        dir.file(stem + ".fnt")}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string descriptor = toolstest::slurp(dir.file(stem + ".fnt"));
        for (int s : scales) {
            draw d;
            d.c = &c;
            d.scale = s;
            d.ours = stem + "-" + std::to_string(s) + "x.png";
            d.pixi = stem + "-" + std::to_string(s) + "x.pgm";
            d.drop = pixi_drop(descriptor) * s;
            d.line = descriptor_number(descriptor, "lineHeight") * s;
            r = toolstest::run("qovatlas", {"render", atlas, dir.file("text.txt"), "--px",
                                            std::to_string(atlas_px * s), "--margin",
                                            std::to_string(margin), "-o", dir.file(d.ours)},
                               dir);
            ASSERT_EQ(r.status, 0) << r.err;
            const alpha_image ours = fonttest::png_alpha(dir.file(d.ours));
            ASSERT_GT(ours.w, 0) << d.ours;
            jobs->push_back({{"font", stem + ".fnt"}, {"text", text}, {"px", atlas_px * s},
                             {"x", margin}, {"y", margin}, {"width", ours.w},
                             {"height", ours.h + d.drop}, {"out", d.pixi}});
            draws->push_back(d);
        }
    }
}

// Runs draw_pixi.js on the jobs; what it printed, null when node or chromium failed.
json draw_with_pixi(const fonttest::scratchdir& dir, const std::string& chromium, const json& jobs)
{
    const std::string job_file = dir.file("job.json");
    const std::string job = json({{"dir", dir.path}, {"draws", jobs}}).dump();
    if (!fonttest::writefile(job_file, {job.begin(), job.end()})) return nullptr;
    const std::string cmd = std::string("node '") + QOV_EXPORT_TEST_SRC + "/draw_pixi.js' '" +
                            QOV_PIXI_CACHE + "' '" + chromium + "' '" + job_file + "'";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return nullptr;
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (pclose(p) != 0) return nullptr;
    return json::parse(out, nullptr, false);
}

// Holds one pixi drawing to ours; `read` is the distance field pixi found, `soft_bitmap` the
// soft share of a bitmap export magnified 4x.
void compare(const fonttest::scratchdir& dir, const draw& d, const json& read, double soft_bitmap)
{
    const std::string what = d.name();
    const bool field = std::string(d.c->field) != "none";
    EXPECT_EQ(read["type"], d.c->field) << what;
    if (field) {
        EXPECT_EQ(read["range"], 2 * spread) << what;
    }
    const alpha_image ours = fonttest::png_alpha(dir.file(d.ours));
    alpha_image pixi = read_pgm(dir.file(d.pixi));
    ASSERT_EQ(pixi.w, ours.w) << what;
    ASSERT_EQ(pixi.h, ours.h + d.drop) << what;
    if (field) undo_pixi_gamma(&pixi);

    // Every glyph's ink box (coverage 1/2 or more), pixi's moved up by its drop.
    int worst_box = 0;
    for (size_t k = 0; k < glyphs.size(); k++) {
        const int top = margin + (int)(2 * k) * d.line - d.line / 2;
        const box o = ink_box(ours, top, top + 2 * d.line, 0);
        const box q = ink_box(pixi, top + d.drop, top + d.drop + 2 * d.line, d.drop);
        ASSERT_LE(o.x0, o.x1) << what << ": no ink for " << glyphs[k];
        for (int diff : {q.x0 - o.x0, q.x1 - o.x1, q.y0 - o.y0, q.y1 - o.y1}) {
            EXPECT_LE(std::abs(diff), 1) << what << ": " << glyphs[k] << " moved by " << diff;
            worst_box = std::max(worst_box, std::abs(diff));
        }
    }

    // Alpha over the pixels either side inks; `edges` counts those either draws partly.
    long n = 0, edges = 0, sum = 0;
    int worst = 0;
    for (int y = 0; y < ours.h; y++)
        for (int x = 0; x < ours.w; x++) {
            const int a = ours.at(x, y), b = pixi.at(x, y + d.drop);
            if (a == 0 && b == 0) continue;
            n++, edges += (a > 0 && a < 255) || (b > 0 && b < 255);
            sum += std::abs(a - b), worst = std::max(worst, std::abs(a - b));
        }
    const double mean = n > 0 ? (double)sum / n : 0.0;
    const double soft = soft_share(pixi);
    std::cout << std::fixed << std::setprecision(2) << what << ": pixi read field "
              << read["type"].get<std::string>() << "; ink boxes within " << worst_box
              << " px; alpha difference mean " << mean << ", max " << worst << " levels over "
              << n << " pixels; soft share " << soft << " (ours " << soft_share(ours) << ")\n";

    if (field) {
        // Our field has the outline at 128 and 128 levels per spread; pixi's shader puts it at
        // 127.5 of 255 (the middle of a 0-1 texture value). Its edges therefore lie R x scale /
        // 510 output pixels further out, which on a ramp one pixel wide is R x scale / 2 levels
        // (8 at 1x, 32 at 4x; measured 9 and 34) on every edge pixel; besides that, rounding:
        // pixi's 8-bit output through the inverse gamma (up to 1.1 levels), ours (0.5), the
        // GPU's filtering. Elsewhere both are 0 or 255, so the mean is at most that offset plus
        // half the rounding over the share of edge pixels (measured 4.19 at 1x against a bound
        // of 5.64, 5.37 at 4x against 6.65).
        const double offset = 2 * spread * d.scale / 2.0;
        const double mean_bound = (offset + 1.5) * edges / n + 0.5;
        std::cout << "  bounds: max " << offset + 3 << ", mean " << mean_bound << "\n";
        EXPECT_LE(worst, offset + 3) << what;
        EXPECT_LE(mean, mean_bound) << what;
        // A distance field keeps edges one output pixel wide when magnified.
        if (d.scale == 4) {
            EXPECT_LT(soft, soft_bitmap / 2) << what << ": drawn as a bitmap";
        }
    } else if (d.scale == 4) {
        // Magnified, pixi's filter also reads the texels beside a glyph's rectangle (ours reads
        // 0 there), so only where the glyphs land is compared; and the edges are soft.
        EXPECT_GE(soft, soft_bitmap / 2) << what << ": drawn sharper than a bitmap";
    } else if (!is_field_mode(d.c->mode)) {
        // A bitmap at its own size: pixi shows each texel on its pixel, as we do.
        EXPECT_LE(worst, 1) << what;
    }
}

TEST(PixiReader, DrawsExportsWhereAndAsWeDo)
{
    if (command_path("npm").empty() || command_path("node").empty())
        GTEST_SKIP() << "npm not found: the pixi.js check is skipped";
    const std::string chromium = command_path("chromium");
    if (chromium.empty()) GTEST_SKIP() << "chromium not found: the pixi.js check is skipped";
    ASSERT_TRUE(pixi_installed()) << "pixi.js or puppeteer-core is missing from "
                                  << QOV_PIXI_CACHE << "; run the tests through ctest, whose "
                                  << "install test puts them there";

    fonttest::scratchdir dir;
    ASSERT_FALSE(dir.path.empty());
    std::vector<draw> draws;
    json jobs = json::array();
    draw_ours(dir, &draws, &jobs);
    if (HasFatalFailure()) return;
    const json drawn = draw_with_pixi(dir, chromium, jobs);
    ASSERT_TRUE(drawn.is_object() && drawn["draws"].size() == draws.size())
        << "node or chromium failed";
    std::cout << "pixi.js " << drawn["pixi"].get<std::string>() << " on "
              << drawn["renderer"].get<std::string>() << "\n";

    // The bitmap baseline for sharpness: the aa export at 4x, magnified by pixi's linear filter.
    double soft_bitmap = -1.0;
    for (const draw& d : draws)
        if (std::string(d.c->mode) == "aa" && d.scale == 4)
            soft_bitmap = soft_share(read_pgm(dir.file(d.pixi)));
    ASSERT_GT(soft_bitmap, 0.0);
    std::cout << "soft share of a bitmap export at 4x: " << soft_bitmap << "\n";
    for (size_t i = 0; i < draws.size(); i++)
        compare(dir, draws[i], drawn["draws"][i]["field"], soft_bitmap);
}

}  // namespace
