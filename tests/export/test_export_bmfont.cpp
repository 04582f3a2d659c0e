// BMFont exports of hand-made atlases: the text descriptor line by line, the binary layout
// and its flag bits, the distance-field and channel fields per mode, the page pixels and
// colour type (read back by libpng), the names of several faces' files,
// and the all-or-none write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <sstream>

#include "font/export/export.hpp"
#include "tests/export/exporttest_atlases.hpp"

namespace
{

using namespace exporttest;
using qov::atlas::export_format;
using qov::atlas::status;

// Worked out on paper from small(): xoffset = xbearing - 1, yoffset = 8 - ybearing - 1; the
// space keeps its offsets but has no size; '"' is missing; kerning rounded, 0 left out.
const char* const small_text =
    "info face=\"Test Sans\" size=10 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 "
    "smooth=1 aa=1 padding=1,1,1,1 spacing=0,0 outline=0\n"
    "common lineHeight=12 base=8 scaleW=16 scaleH=10 pages=1 packed=0 alphaChnl=0 redChnl=4 "
    "greenChnl=4 blueChnl=4\n"
    "page id=0 file=\"font_0.png\"\n"
    "chars count=4\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=-1 yoffset=7 xadvance=3 page=0 chnl=15\n"
    "char id=33 x=2 y=0 width=4 height=5 xoffset=0 yoffset=4 xadvance=4 page=0 chnl=15\n"
    "char id=65 x=10 y=0 width=5 height=6 xoffset=-1 yoffset=3 xadvance=5 page=0 chnl=15\n"
    "char id=66 x=0 y=6 width=3 height=3 xoffset=-2 yoffset=8 xadvance=2 page=0 chnl=15\n"
    "kernings count=3\n"
    "kerning first=65 second=65 amount=-1\n"
    "kerning first=65 second=66 amount=1\n"
    "kerning first=66 second=65 amount=-1\n";

TEST(ExportFormat, NamesOnTheCommandLine)
{
    const struct
    {
        const char* name;
        bool known;
        export_format format;
    } cases[] = {
        {"qov", true, export_format::qov},
        {"bmfont", true, export_format::bmfont},
        {"bmfont-xml", true, export_format::bmfont_xml},
        {"bmfont-bin", true, export_format::bmfont_bin},
        {"json", true, export_format::json},
        {"BMFont", false, export_format::qov},
        {"bmfont-text", false, export_format::qov},
        {"bmfont ", false, export_format::qov},
        {"", false, export_format::qov},
    };
    for (const auto& c : cases) {
        export_format f = export_format::json;
        EXPECT_EQ(qov::atlas::parse_export_format(c.name, &f), c.known) << c.name;
        if (c.known) {
            EXPECT_EQ(f, c.format) << c.name;
        }
    }
    export_format f;
    EXPECT_FALSE(qov::atlas::parse_export_format(nullptr, &f));
}

TEST(BmfontText, SmallAtlasLineByLine)
{
    fonttest::scratchdir dir;
    const std::string out = dir.file("font.fnt");
    ASSERT_EQ(qov::atlas::export_atlas(small(), export_format::bmfont, out.c_str()), status::ok);
    EXPECT_EQ(slurp(dir.file("font.fnt")), small_text);
    EXPECT_EQ(listdir(dir.path), (std::vector<std::string>{"font.fnt", "font_0.png"}));
}

// Little-endian reads at offsets of the binary layout.
struct binreader
{
    std::string b;
    long u8(size_t o) const { return (unsigned char)b.at(o); }
    long u16(size_t o) const { return u8(o) | u8(o + 1) << 8; }
    long i16(size_t o) const { return (int16_t)u16(o); }
    long u32(size_t o) const { return u16(o) | u16(o + 2) << 16; }
    // Offset of block `type`'s payload and its size; -1 when absent.
    long block(int type, long* size) const
    {
        size_t o = 4;
        while (o + 5 <= b.size()) {
            const long n = u32(o + 1);
            if (u8(o) == type) {
                *size = n;
                return (long)o + 5;
            }
            o += 5 + (size_t)n;
        }
        return -1;
    }
};

// A distance-field atlas says so in the text and XML descriptors (type and range, twice the
// spread), where engines look for it; a bitmap atlas does not, and the binary format has no
// place for it. All three variants say what the page channels hold: the glyph in alpha and
// one in the colours of a one-channel page; the glyph in every channel of an msdf or mtsdf
// page (all 0, as msdf-bmfont-xml writes them).
TEST(BmfontText, DistanceFieldAndChannelFieldsPerMode)
{
    // The common record's channel fields in each variant: alpha, red, green, blue.
    struct channel_fields
    {
        const char* text;
        const char* xml;
        const char* binary;
    };
    const channel_fields one = {"alphaChnl=0 redChnl=4 greenChnl=4 blueChnl=4",
                                "alphaChnl=\"0\" redChnl=\"4\" greenChnl=\"4\" blueChnl=\"4\"",
                                "\0\4\4\4"};
    const channel_fields all = {"alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0",
                                "alphaChnl=\"0\" redChnl=\"0\" greenChnl=\"0\" blueChnl=\"0\"",
                                "\0\0\0\0"};
    const struct
    {
        qov::atlas::glyph_mode mode;
        const char* text_line;  // nullptr: none
        const char* xml_element;
        channel_fields channels;
    } cases[] = {
        {qov::atlas::glyph_mode::mono, nullptr, nullptr, one},
        {qov::atlas::glyph_mode::aa, nullptr, nullptr, one},
        {qov::atlas::glyph_mode::sdf, "\ndistanceField fieldType=\"sdf\" distanceRange=6\n",
         "\n  <distanceField fieldType=\"sdf\" distanceRange=\"6\" />\n", one},
        {qov::atlas::glyph_mode::msdf, "\ndistanceField fieldType=\"msdf\" distanceRange=6\n",
         "\n  <distanceField fieldType=\"msdf\" distanceRange=\"6\" />\n", all},
        {qov::atlas::glyph_mode::mtsdf, "\ndistanceField fieldType=\"mtsdf\" distanceRange=6\n",
         "\n  <distanceField fieldType=\"mtsdf\" distanceRange=\"6\" />\n", all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((int)c.mode);
        const qov::atlas::atlas a = small_field(c.mode, 3);
        fonttest::scratchdir dir;
        for (const auto& [format, name] : {std::make_pair(export_format::bmfont, "t.fnt"),
                                           std::make_pair(export_format::bmfont_xml, "x.fnt"),
                                           std::make_pair(export_format::bmfont_bin, "b.fnt")})
            ASSERT_EQ(qov::atlas::export_atlas(a, format, dir.file(name).c_str()), status::ok);
        const std::string text = slurp(dir.file("t.fnt")), xml = slurp(dir.file("x.fnt"));
        EXPECT_EQ(text.find("distanceField") != std::string::npos, c.text_line != nullptr);
        EXPECT_EQ(xml.find("distanceField") != std::string::npos, c.xml_element != nullptr);
        if (c.text_line != nullptr) {
            EXPECT_NE(text.find(c.text_line), std::string::npos) << text;
            EXPECT_NE(xml.find(c.xml_element), std::string::npos) << xml;
        }
        EXPECT_NE(text.find(std::string(" packed=0 ") + c.channels.text + "\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(xml.find(std::string(" packed=\"0\" ") + c.channels.xml + " />"),
                  std::string::npos)
            << xml;
        const binreader r{slurp(dir.file("b.fnt"))};
        long n = 0;
        const long common = r.block(2, &n);
        ASSERT_EQ(n, 15);
        EXPECT_EQ(r.b.substr(common + 11, 4), std::string(c.channels.binary, 4));
    }
}

// key=value fields of the first line starting with `tag `, in order.
std::vector<std::string> field_names(const std::string& text, const std::string& tag)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, tag.size() + 1, tag + " ") != 0) continue;
        std::vector<std::string> names;
        std::istringstream words(line.substr(tag.size() + 1));
        std::string w;
        while (words >> w)
            if (w.find('=') != std::string::npos) names.push_back(w.substr(0, w.find('=')));
        return names;
    }
    return {};
}

// The strictest reader takes lineHeight and base as the first two fields of common, pages as
// the fifth, and fails without padding in info.
TEST(BmfontText, FieldsWhereStrictReadersLookForThem)
{
    fonttest::scratchdir dir;
    ASSERT_EQ(qov::atlas::export_atlas(two_faces(), export_format::bmfont,
                                       dir.file("f.fnt").c_str()),
              status::ok);
    for (const char* name : {"f.fnt", "f-bold.fnt"}) {
        const std::string text = slurp(dir.file(name));
        const std::vector<std::string> common = field_names(text, "common");
        ASSERT_GE(common.size(), 5u) << name;
        EXPECT_EQ(common[0], "lineHeight") << name;
        EXPECT_EQ(common[1], "base") << name;
        EXPECT_EQ(common[4], "pages") << name;
        const std::vector<std::string> info = field_names(text, "info");
        EXPECT_NE(std::find(info.begin(), info.end(), "padding"), info.end()) << name;
        EXPECT_EQ(text.compare(0, 5, "info "), 0) << name;
    }
}

TEST(BmfontFiles, SeveralFacesShareOnePage)
{
    fonttest::scratchdir dir;
    const struct
    {
        export_format format;
        const char* out;
        std::vector<std::string> files;
    } cases[] = {
        {export_format::bmfont, "a.fnt", {"a-bold.fnt", "a.fnt", "a_0.png"}},
        {export_format::bmfont_xml, "b.xml", {"b-bold.xml", "b.xml", "b_0.png"}},
        {export_format::bmfont_bin, "c.bin.fnt", {"c.bin-bold.fnt", "c.bin.fnt", "c.bin_0.png"}},
        {export_format::bmfont, "noext", {"noext", "noext-bold", "noext_0.png"}},
        {export_format::json, "d.json", {"d.json", "d_0.png"}},
    };
    for (const auto& c : cases) {
        fonttest::scratchdir sub;
        ASSERT_EQ(qov::atlas::export_atlas(two_faces(), c.format, sub.file(c.out).c_str()),
                  status::ok)
            << c.out;
        EXPECT_EQ(listdir(sub.path), c.files) << c.out;
    }
    ASSERT_EQ(qov::atlas::export_atlas(two_faces(), export_format::bmfont,
                                       dir.file("a.fnt").c_str()),
              status::ok);
    const std::string bold = slurp(dir.file("a-bold.fnt"));
    EXPECT_NE(bold.find("info face=\"Test Sans\" size=10 bold=1 italic=0 "), std::string::npos);
    EXPECT_NE(bold.find("page id=0 file=\"a_0.png\"\n"), std::string::npos);
    EXPECT_NE(bold.find("chars count=1\nchar id=65 x=6 y=6 width=4 height=4 xoffset=-1 "
                        "yoffset=5 xadvance=6 page=0 chnl=15\n"),
              std::string::npos);
    EXPECT_NE(bold.find("kernings count=1\nkerning first=65 second=65 amount=-2\n"),
              std::string::npos);
}

// Eleven pages: names padded to one length (the binary descriptor steps by the first name's),
// each page as large as the largest, every char naming its page.
TEST(BmfontFiles, ElevenPagesNamedAlikeEachAsLargeAsTheLargest)
{
    qov::atlas::atlas a = small();
    ASSERT_EQ(a.pages.size(), 1);
    const qov::atlas::page first = a.pages[0];
    a.pages.resize(11);
    for (long p = 1; p < 11; p++) a.pages[p] = first;
    a.pages[10].image.resize(first.image.Nx / 2, first.image.Ny / 2);  // the last, smaller
    a.rects[1].page = 9;
    for (export_format f : {export_format::bmfont, export_format::bmfont_bin}) {
        fonttest::scratchdir dir;
        ASSERT_EQ(qov::atlas::export_atlas(a, f, dir.file("m.fnt").c_str()), status::ok);
        // m_00.png ... m_10.png: two digits each.
        std::vector<std::string> pages;
        for (int p = 0; p < 11; p++)
            pages.push_back((p < 10 ? "m_0" : "m_") + std::to_string(p) + ".png");
        std::vector<std::string> want = pages;
        want.push_back("m.fnt");
        std::sort(want.begin(), want.end());
        EXPECT_EQ(listdir(dir.path), want);
        for (const std::string& name : pages) {
            const std::vector<unsigned char> png = fonttest::readfile(dir.file(name));
            int w = 0, h = 0;
            std::vector<unsigned char> rgba;
            ASSERT_TRUE(fonttest::pngdecode(png.data(), png.size(), &w, &h, &rgba)) << name;
            EXPECT_EQ(w, first.image.Nx) << name;
            EXPECT_EQ(h, first.image.Ny) << name;
        }
        if (f != export_format::bmfont) continue;
        const std::string text = slurp(dir.file("m.fnt"));
        EXPECT_NE(text.find(" pages=11 "), std::string::npos);
        EXPECT_NE(text.find("page id=10 file=\"m_10.png\"\n"), std::string::npos);
        EXPECT_NE(text.find("page id=0 file=\"m_00.png\"\n"), std::string::npos);
        EXPECT_NE(text.find(" page=9 "), std::string::npos);
    }
}

// The page as libpng reads it, pixel for pixel: a one-channel texture's alpha on white, in an
// RGBA PNG; an msdf texture's RGB in an RGB PNG; an mtsdf texture's RGBA in an RGBA PNG.
TEST(BmfontFiles, PageHoldsTheTextureInItsChannels)
{
    const struct
    {
        qov::atlas::glyph_mode mode;
        int colour_type;  // 2 RGB, 6 RGBA
    } cases[] = {
        {qov::atlas::glyph_mode::aa, 6},
        {qov::atlas::glyph_mode::msdf, 2},
        {qov::atlas::glyph_mode::mtsdf, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((int)c.mode);
        fonttest::scratchdir dir;
        const qov::atlas::atlas a = small_field(c.mode, 3);
        ASSERT_EQ(qov::atlas::export_atlas(a, export_format::bmfont, dir.file("p.fnt").c_str()),
                  status::ok);
        const std::vector<unsigned char> png = fonttest::readfile(dir.file("p_0.png"));
        EXPECT_EQ(fonttest::pngcolourtype(png), c.colour_type);
        int w = 0, h = 0;
        std::vector<unsigned char> rgba;
        ASSERT_TRUE(fonttest::pngdecode(png.data(), png.size(), &w, &h, &rgba));
        ASSERT_EQ(w, 16);
        ASSERT_EQ(h, 10);
        const qov::qovimage& t = a.pages[0].image;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const unsigned char* p = &rgba[4 * (x + y * w)];
                const bool alpha_only = c.mode == qov::atlas::glyph_mode::aa;
                for (int k = 0; k < 3; k++)
                    ASSERT_EQ(p[k], alpha_only ? 255 : t(k, x, y)) << x << "," << y << " " << k;
                ASSERT_EQ(p[3], t(3, x, y)) << x << "," << y;
            }
    }
}

TEST(BmfontBinary, SmallAtlasRecords)
{
    fonttest::scratchdir dir;
    ASSERT_EQ(qov::atlas::export_atlas(small(), export_format::bmfont_bin,
                                       dir.file("s.fnt").c_str()),
              status::ok);
    binreader r{slurp(dir.file("s.fnt"))};
    ASSERT_EQ(r.b.substr(0, 4), std::string("BMF\3"));
    long n = 0;
    const long info = r.block(1, &n);
    ASSERT_GE(info, 0);
    EXPECT_EQ(n, 14 + 10);  // fixed fields, "Test Sans" and its NUL
    EXPECT_EQ(r.i16(info), 10);
    EXPECT_EQ(r.u16(info + 4), 100);                          // stretchH
    for (int k = 0; k < 4; k++) EXPECT_EQ(r.u8(info + 7 + k), 1);  // padding
    EXPECT_EQ(r.b.substr(info + 14, 10), std::string("Test Sans\0", 10));
    const long common = r.block(2, &n);
    ASSERT_GE(common, 0);
    ASSERT_EQ(n, 15);
    const long want_common[] = {12, 8, 16, 10, 1};
    for (int k = 0; k < 5; k++) EXPECT_EQ(r.u16(common + 2 * k), want_common[k]) << k;
    EXPECT_EQ(r.b.substr(common + 10, 5), std::string("\0\0\4\4\4", 5));
    const long pages = r.block(3, &n);
    ASSERT_GE(pages, 0);
    EXPECT_EQ(r.b.substr(pages, n), std::string("s_0.png\0", 8));
    const long chars = r.block(4, &n);
    ASSERT_EQ(n, 4 * 20);
    // 'B': id 66 at (0, 6) 3 x 3, xoffset -2, yoffset 8, xadvance 2, page 0, chnl 15.
    const long b = chars + 3 * 20;
    EXPECT_EQ(r.u32(b), 66);
    EXPECT_EQ(r.u16(b + 4), 0);
    EXPECT_EQ(r.u16(b + 6), 6);
    EXPECT_EQ(r.u16(b + 8), 3);
    EXPECT_EQ(r.u16(b + 10), 3);
    EXPECT_EQ(r.i16(b + 12), -2);
    EXPECT_EQ(r.i16(b + 14), 8);
    EXPECT_EQ(r.i16(b + 16), 2);
    EXPECT_EQ(r.u8(b + 18), 0);
    EXPECT_EQ(r.u8(b + 19), 15);
    const long kerns = r.block(5, &n);
    ASSERT_EQ(n, 3 * 10);
    EXPECT_EQ(r.u32(kerns + 20), 66);
    EXPECT_EQ(r.u32(kerns + 24), 65);
    EXPECT_EQ(r.i16(kerns + 28), -1);
}

// Flag bits counted from the most significant bit: smooth 0x80, unicode 0x40, italic 0x20,
// bold 0x10.
TEST(BmfontBinary, InfoFlags)
{
    const struct
    {
        qov::atlas::glyph_mode mode;
        int32_t typeface;
        int flags;
    } cases[] = {
        {qov::atlas::glyph_mode::mono, 0, 0x40},
        {qov::atlas::glyph_mode::aa, 0, 0xC0},
        {qov::atlas::glyph_mode::sdf, 0, 0xC0},
        {qov::atlas::glyph_mode::aa, 1, 0xD0},
        {qov::atlas::glyph_mode::mono, 2, 0x60},
        {qov::atlas::glyph_mode::aa, 3, 0xF0},
    };
    for (const auto& c : cases) {
        qov::atlas::atlas a = small();
        a.mode = c.mode;
        a.base.ranges[0].typefacetype = a.base.ranges[1].typefacetype = c.typeface;
        a.faces[0].typeface = c.typeface;
        a.kerning = qov::qovarray<qov::atlas::kern_pair>();
        fonttest::scratchdir dir;
        ASSERT_EQ(qov::atlas::export_atlas(a, export_format::bmfont_bin,
                                           dir.file("f.fnt").c_str()),
                  status::ok);
        binreader r{slurp(dir.file("f.fnt"))};
        long n = 0;
        const long info = r.block(1, &n);
        ASSERT_GE(info, 0);
        EXPECT_EQ(r.u8(info + 2), c.flags) << (int)c.mode << " " << c.typeface;
        EXPECT_EQ(r.block(5, &n), -1) << "no kerning block without pairs";
    }
}

// A number the binary fields cannot hold refuses the export instead of writing it cut.
TEST(BmfontBinary, NumbersOutsideTheFieldsWriteNothing)
{
    qov::atlas::atlas wide_padding = small();
    wide_padding.padding = 200;
    qov::atlas::atlas far_glyph = small();
    far_glyph.base.ranges[1].gmetrics[0].xbearing = 40000;
    for (const qov::atlas::atlas* a : {&wide_padding, &far_glyph}) {
        fonttest::scratchdir dir;
        EXPECT_EQ(qov::atlas::export_atlas(*a, export_format::bmfont_bin,
                                           dir.file("f.fnt").c_str()),
                  status::bad_argument);
        EXPECT_TRUE(listdir(dir.path).empty());
        EXPECT_EQ(qov::atlas::export_atlas(*a, export_format::bmfont, dir.file("f.fnt").c_str()),
                  status::ok);
    }
}

// Offsets that leave int32 (a glyph far off its pen, face metrics only in whole pixels that
// overflow in 26.6) refuse every descriptor format instead of writing wrapped numbers.
TEST(ExportWrite, OffsetsBeyondInt32AreRefused)
{
    qov::atlas::atlas far_left = small();
    far_left.base.ranges[1].gmetrics[0].xbearing = INT32_MIN;  // xoffset: - padding more
    qov::atlas::atlas far_down = small();
    far_down.base.ranges[1].gmetrics[0].ybearing = INT32_MIN;  // yoffset: base - ybearing
    qov::atlas::atlas tall_range = small();  // no face records: the ranges' metrics x 64
    tall_range.faces.resize(0);
    for (long r = 0; r < tall_range.base.ranges.size(); r++)
        tall_range.base.ranges[r].fmetrics = qov::font4::facemetrics{INT32_MAX / 32, -2, 12, 5};
    for (const qov::atlas::atlas* a : {&far_left, &far_down, &tall_range}) {
        for (export_format f : {export_format::bmfont, export_format::bmfont_xml,
                                export_format::bmfont_bin, export_format::json}) {
            fonttest::scratchdir dir;
            EXPECT_EQ(qov::atlas::export_atlas(*a, f, dir.file("f.out").c_str()),
                      status::bad_argument)
                << (int)f;
            EXPECT_TRUE(listdir(dir.path).empty()) << (int)f;
        }
    }
}

TEST(BmfontXml, NamesAreEscaped)
{
    qov::atlas::atlas a = small();
    std::strcpy(a.faces[0].family, "Q&A <\"Mono\">");
    fonttest::scratchdir dir;
    ASSERT_EQ(qov::atlas::export_atlas(a, export_format::bmfont_xml, dir.file("f.xml").c_str()),
              status::ok);
    EXPECT_NE(slurp(dir.file("f.xml")).find("<info face=\"Q&amp;A &lt;&quot;Mono&quot;&gt;\" "),
              std::string::npos);
}

// Every failure leaves the folder as it was: no descriptor, no page, no temporary file.
TEST(ExportWrite, FailuresLeaveNothing)
{
    for (export_format f : {export_format::bmfont, export_format::bmfont_xml,
                            export_format::bmfont_bin, export_format::json}) {
        fonttest::scratchdir dir;
        EXPECT_EQ(qov::atlas::export_atlas(two_faces(), f, dir.file("none/f.fnt").c_str()),
                  status::write_failed);
        EXPECT_TRUE(listdir(dir.path).empty());
        // The bold descriptor's name is taken by a folder: its rename fails after the page
        // and the regular descriptor were already in place, and those go again.
        const char* blocked = f == export_format::json ? "f.fnt" : "f-bold.fnt";
        ASSERT_EQ(mkdir(dir.file(blocked).c_str(), 0755), 0);
        EXPECT_EQ(qov::atlas::export_atlas(two_faces(), f, dir.file("f.fnt").c_str()),
                  status::write_failed);
        EXPECT_EQ(listdir(dir.path), std::vector<std::string>{blocked}) << (int)f;
    }
}

TEST(ExportWrite, ReadOnlyFolder)
{
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fonttest::scratchdir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    EXPECT_EQ(qov::atlas::export_atlas(small(), export_format::bmfont, dir.file("f.fnt").c_str()),
              status::write_failed);
    chmod(dir.path.c_str(), 0755);
    EXPECT_TRUE(listdir(dir.path).empty());
}

TEST(ExportWrite, AtlasWithoutGlyphsIsRefused)
{
    qov::atlas::atlas a = small();
    for (long r = 0; r < a.base.ranges.size(); r++)
        for (long i = 0; i < a.base.ranges[r].gmetrics.size(); i++)
            a.base.ranges[r].gmetrics[i].haschar = 255;
    qov::atlas::atlas bad_slot = small();
    bad_slot.base.ranges[1].slots[0] = 9;
    for (const qov::atlas::atlas* x : {&a, &bad_slot}) {
        fonttest::scratchdir dir;
        EXPECT_EQ(qov::atlas::export_atlas(*x, export_format::bmfont, dir.file("f.fnt").c_str()),
                  status::bad_argument);
        EXPECT_TRUE(listdir(dir.path).empty());
    }
}

}  // namespace
