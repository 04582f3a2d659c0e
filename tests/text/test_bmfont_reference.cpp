// The layout and compositing held to the exported BMFont descriptor: a reference that knows only
// the .fnt text (x, y, width, height, xoffset, yoffset, xadvance, kerning, lineHeight) and the
// PNG page lays out and composites the same text in its own way, and every pixel must agree
// within 1 level.

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "font/builder/builder.hpp"
#include "font/export/export.hpp"
#include "font/text/layout.hpp"
#include "font/text/raster.hpp"
#include "tests/atlas/atlastest_facts.hpp"
#include "tests/font/fonttest_util.hpp"

namespace
{

// One "char" line: its rectangle on the page, the offsets from the pen and the line top, and its
// advance.
struct bm_char
{
    int x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};

// Only one page name is kept; a later "page" line would replace it. Kerning is keyed by (first,
// second).
struct bm_font
{
    int line_height = 0;
    std::string page;
    std::map<unsigned, bm_char> chars;
    std::map<std::pair<unsigned, unsigned>, int> kerning;
};

// key=value fields of one descriptor line; quoted values lose their quotes.
std::map<std::string, std::string> fields(const std::string& line)
{
    // Words without '=', such as the line's leading tag, are skipped; a key repeated on a line
    // keeps its last value.
    std::map<std::string, std::string> f;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos) continue;
        std::string v = word.substr(eq + 1);
        // Drops the first and last characters, so file="page.png" gives page.png.
        if (!v.empty() && v[0] == '"') v = v.substr(1, v.size() - 2);
        f[word.substr(0, eq)] = v;
    }
    return f;
}

bm_font read_fnt(const std::string& path)
{
    bm_font font;
    const std::vector<unsigned char> bytes = fonttest::readfile(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(in, line)) {
        auto f = fields(line);
        auto i = [&](const char* k) { return std::stoi(f[k]); };
        // rfind at position 0 is a prefix test; the trailing space keeps a tag from matching a
        // longer word.
        if (line.rfind("common ", 0) == 0) font.line_height = i("lineHeight");
        if (line.rfind("page ", 0) == 0) font.page = f["file"];
        if (line.rfind("char ", 0) == 0)
            font.chars[(unsigned)i("id")] = bm_char{i("x"),       i("y"),       i("width"),
                                                    i("height"),  i("xoffset"), i("yoffset"),
                                                    i("xadvance")};
        if (line.rfind("kerning ", 0) == 0)
            font.kerning[{(unsigned)i("first"), (unsigned)i("second")}] = i("amount");
    }
    return font;
}

std::vector<unsigned char> read_alpha(const std::string& path, int* w, int* h)
{
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> rgba;
    // On a failed header read the result is empty and w and h are left untouched.
    if (!png_image_begin_read_from_file(&img, path.c_str())) return rgba;
    // Asking for RGBA makes libpng convert any page format, so alpha is always byte 3 of each
    // pixel.
    img.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means packed rows of 4 * width bytes, which the indexing below relies on.
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) rgba.clear();
    *w = (int)img.width;
    *h = (int)img.height;
    return rgba;
}

TEST(TextBmfontReference, LayoutAndCompositingMatchTheExportedDescriptor)
{
    fonttest::scratchdir dir;
    qov::atlas::build_options o;
    o.faces[0].path = fonttest::dejavu_sans.c_str();
    o.size = qov::atlas::size_from_pixels(21);
    o.threads = 1;
    // Codepoints 32 to 126 cover every character of the text except tab and newline, which the
    // reference handles itself.
    for (uint32_t c = 32; c < 127; c++) o.codepoints.append(c);
    qov::atlas::atlas a;
    qov::atlas::build_report report;
    ASSERT_EQ(qov::atlas::build(o, &a, &report), qov::atlas::status::ok);
    // More than 10 pairs, so the text's kerned pairs such as AV and To really move pens.
    ASSERT_GT(atlastest::all_kerning(a).size(), 10u);
    const std::string fnt = dir.file("font.fnt");
    ASSERT_EQ(qov::atlas::export_atlas(a, qov::atlas::export_format::bmfont, fnt.c_str()),
              qov::atlas::status::ok);
    const bm_font font = read_fnt(fnt);
    int pw = 0, ph = 0;
    // The page file is named relative to the descriptor, in the same scratch directory.
    const std::vector<unsigned char> page = read_alpha(dir.file(font.page), &pw, &ph);
    ASSERT_FALSE(page.empty());

    // The double newline gives an empty line that still takes a line height.
    const std::string text = "AVATAR Tower, \"Yes\"; WAVY jolly fox.\nLT. P.J. Young's (kerned) "
                             "Type\n\n\tVery Tight Wave: To Yo 1/7";
    const unsigned char color[4] = {250, 240, 20, 200};

    // The reference: BMFont's own rules, tab as four spaces' stops, source over in doubles.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') lines.emplace_back();
        else lines.back() += c;
    }
    int width = 0;
    struct stamp { int x, y; bm_char ch; };
    std::vector<stamp> stamps;
    for (size_t l = 0; l < lines.size(); l++) {
        int x = 0;
        // prev 0 stands for no previous character, so a line's first glyph looks up no real pair.
        unsigned prev = 0;
        for (char ch : lines[l]) {
            const unsigned c = (unsigned char)ch;
            if (c == '\t') {
                // The pen moves to the next multiple of four space advances, always forward: with
                // a space of 7 the stop is 28, so x 30 goes to 56 and x 28 also goes to 56.
                const int stop = 4 * font.chars.at(' ').xadvance;
                x = (x / stop + 1) * stop;
                prev = 0;
                continue;
            }
            auto k = font.kerning.find({prev, c});
            if (k != font.kerning.end()) x += k->second;
            const bm_char& g = font.chars.at(c);
            // Kerning moves the pen before the glyph is placed; its top-left is pen plus xoffset,
            // and line top plus yoffset.
            stamps.push_back({x + g.xoffset, (int)l * font.line_height + g.yoffset, g});
            x += g.xadvance;
            prev = c;
        }
        // The width is the widest final pen, not the ink; ink past it is clipped below.
        width = std::max(width, x);
    }
    const int height = (int)lines.size() * font.line_height;
    std::vector<double> ref(4 * (size_t)width * height, 0.0);
    for (const stamp& s : stamps) {
        for (int y = 0; y < s.ch.height; y++) {
            for (int x = 0; x < s.ch.width; x++) {
                const int px = s.x + x, py = s.y + y;
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                const double cov = page[4 * ((size_t)(s.ch.y + y) * pw + s.ch.x + x) + 3] / 255.0;
                double* d = &ref[4 * ((size_t)py * width + px)];
                // Unpremultiplied source over: with full coverage on an empty pixel, sa = 200/255
                // and da = 0, so oa = sa, colour becomes exactly color and alpha 200.
                const double sa = color[3] / 255.0 * cov, da = d[3] / 255.0;
                const double oa = sa + da * (1 - sa);
                for (int c = 0; c < 3; c++)
                    d[c] = oa > 0 ? (color[c] * sa + d[c] * da * (1 - sa)) / oa : 0;
                d[3] = oa * 255;
            }
        }
    }

    qov::text::layout_result r;
    ASSERT_EQ(qov::text::layout(text.data(), text.size(), a, qov::text::layout_options(), &r),
              qov::atlas::status::ok);
    qov::text::raster_options ro;
    std::memcpy(ro.color, color, 4);
    qov::qovimage mine;
    ASSERT_EQ(qov::text::render(r, a, ro, &mine), qov::atlas::status::ok);
    // Both images must be the same size for the pixel loop to index them alike.
    ASSERT_EQ(mine.Nx, width);
    ASSERT_EQ(mine.Ny, height);
    long inked = 0, off = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const double* d = &ref[4 * ((size_t)y * width + x)];
            const qov::qovpixel p = mine.get_pixel(x, y);
            const int got[4] = {p.r, p.g, p.b, p.a};
            for (int c = 0; c < 4; c++) {
                // Colour is compared only where the reference has at least half a level of alpha;
                // alpha is compared everywhere.
                if (c < 3 && d[3] < 0.5) continue;
                // The counter only advances on a mismatch, so off counts them all while only the
                // first five are printed.
                if (std::fabs(got[c] - d[c]) > 1.0 && off++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << got[c]
                                  << " against " << d[c];
            }
            inked += p.a > 0;
        }
    }
    EXPECT_EQ(off, 0);
    // An empty render would match an empty reference, so enough inked pixels are required.
    EXPECT_GT(inked, 1000);
}

}  // namespace
