#ifndef PREVIEWTEST_FIXTURES_HPP
#define PREVIEWTEST_FIXTURES_HPP

// A tiny BMFont written by hand in each syntax, as other tools write them (text as Hiero
// spells it, XML as BMFont does, binary version 3), with its 16 x 8 page: "Tiny Sans", size 8,
// glyphs space, A and B, one kerning pair.

#include <png.h>

#include <string>
#include <vector>

#include "tests/font/fonttest_util.hpp"

namespace previewtest
{

const char* const tiny_text =
    "info face=\"Tiny Sans\" size=8 bold=0 italic=0 charset=\"\" unicode=0 stretchH=100 "
    "smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=9 base=7 scaleW=16 scaleH=8 pages=1 packed=0\n"
    "page id=0 file=\"tiny_0.png\"\n"
    "chars count=3\n"
    "char id=32   x=0     y=0     width=0     height=0     xoffset=0     yoffset=0     "
    "xadvance=3     page=0  chnl=0 \n"
    "char id=65   x=0     y=0     width=5     height=7     xoffset=0     yoffset=1     "
    "xadvance=6     page=0  chnl=0 \n"
    "char id=66   x=6     y=0     width=5     height=7     xoffset=1     yoffset=1     "
    "xadvance=7     page=0  chnl=0 \n"
    "kernings count=1\n"
    "kerning first=65  second=66  amount=-1  \n";

const char* const tiny_xml =
    "<?xml version=\"1.0\"?>\n"
    "<font>\n"
    "  <info face=\"Tiny Sans\" size=\"8\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" "
    "stretchH=\"100\" smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" spacing=\"1,1\" outline=\"0\"/>\n"
    "  <common lineHeight=\"9\" base=\"7\" scaleW=\"16\" scaleH=\"8\" pages=\"1\" packed=\"0\" "
    "alphaChnl=\"0\" redChnl=\"4\" greenChnl=\"4\" blueChnl=\"4\"/>\n"
    "  <pages>\n    <page id=\"0\" file=\"tiny_0.png\" />\n  </pages>\n"
    "  <!-- written by hand -->\n"
    "  <chars count=\"3\">\n"
    "    <char id=\"32\" x=\"0\" y=\"0\" width=\"0\" height=\"0\" xoffset=\"0\" yoffset=\"0\" "
    "xadvance=\"3\" page=\"0\" chnl=\"15\" />\n"
    "    <char id=\"65\" x=\"0\" y=\"0\" width=\"5\" height=\"7\" xoffset=\"0\" yoffset=\"1\" "
    "xadvance=\"6\" page=\"0\" chnl=\"15\" />\n"
    "    <char id=\"66\" x=\"6\" y=\"0\" width=\"5\" height=\"7\" xoffset=\"1\" yoffset=\"1\" "
    "xadvance=\"7\" page=\"0\" chnl=\"15\" />\n"
    "  </chars>\n"
    "  <kernings count=\"1\">\n"
    "    <kerning first=\"65\" second=\"66\" amount=\"-1\" />\n"
    "  </kernings>\n"
    "</font>\n";

// Little-endian appends for the binary fixture.
inline void put(std::vector<unsigned char>* b, unsigned long v, int bytes)
{
    for (int i = 0; i < bytes; i++) b->push_back((unsigned char)(v >> (8 * i)));
}

inline void block(std::vector<unsigned char>* b, int type, const std::vector<unsigned char>& p)
{
    put(b, (unsigned long)type, 1);
    put(b, p.size(), 4);
    b->insert(b->end(), p.begin(), p.end());
}

inline std::vector<unsigned char> tiny_binary()
{
    std::vector<unsigned char> b = {'B', 'M', 'F', 3}, info, common, pages, chars, kerning;
    put(&info, 8, 2);     // size
    put(&info, 0xC0, 1);  // smooth, unicode
    put(&info, 0, 1);     // charset
    put(&info, 100, 2);   // stretchH
    put(&info, 1, 1);     // aa
    for (int k = 0; k < 7; k++) put(&info, 0, 1);  // padding, spacing, outline
    for (char c : std::string("Tiny Sans")) info.push_back((unsigned char)c);
    info.push_back(0);
    for (unsigned long v : {9, 7, 16, 8, 1}) put(&common, v, 2);
    for (unsigned long v : {0, 0, 4, 4, 4}) put(&common, v, 1);
    for (char c : std::string("tiny_0.png")) pages.push_back((unsigned char)c);
    pages.push_back(0);
    const long glyphs[3][8] = {{32, 0, 0, 0, 0, 0, 0, 3}, {65, 0, 0, 5, 7, 0, 1, 6},
                               {66, 6, 0, 5, 7, 1, 1, 7}};
    for (const auto& g : glyphs) {
        put(&chars, (unsigned long)g[0], 4);
        for (int k = 1; k < 8; k++) put(&chars, (unsigned long)g[k], 2);
        put(&chars, 0, 1);
        put(&chars, 15, 1);
    }
    put(&kerning, 65, 4);
    put(&kerning, 66, 4);
    put(&kerning, (unsigned long)-1, 2);
    block(&b, 1, info);
    block(&b, 2, common);
    block(&b, 3, pages);
    block(&b, 4, chars);
    block(&b, 5, kerning);
    return b;
}

// The page, written by libpng itself: white with alpha 15 x + 3 y + 1; or, `opaque`, that
// value in grey with alpha 255, as tools write a page whose alpha channel holds nothing.
inline bool write_tiny_page(const std::string& path, bool opaque = false)
{
    std::vector<unsigned char> rgba(16 * 8 * 4, 255);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++) {
            unsigned char* p = &rgba[4 * (x + 16 * y)];
            const unsigned char v = (unsigned char)(15 * x + 3 * y + 1);
            if (opaque) p[0] = p[1] = p[2] = v;
            else p[3] = v;
        }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = 16;
    image.height = 8;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

inline int tiny_alpha(int x, int y) { return 15 * x + 3 * y + 1; }

// s with the first `from` replaced by `to` (which must be there): a fixture varied.
inline std::string replaced(std::string s, const std::string& from, const std::string& to)
{
    return s.replace(s.find(from), from.size(), to);
}

}  // namespace previewtest

#endif
