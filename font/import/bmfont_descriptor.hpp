#ifndef QOV_IMPORT_BMFONT_DESCRIPTOR_HPP
#define QOV_IMPORT_BMFONT_DESCRIPTOR_HPP

// BMFont descriptors as other tools write them (BMFont, Hiero, msdf-bmfont-xml, our exports):
// text, XML and binary (version 3) read into one plain record of what they say. Nothing is
// checked here beyond the syntax and the ranges of the numbers; bmfont_atlas.hpp checks the
// glyphs against the pages. Nothing here prints: a failure comes with a one-line reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "font/atlas/status.hpp"

namespace qov
{
namespace import
{

// One char record, texture pixels. id -1 is the box some tools draw for missing characters.
struct bmfont_char
{
    int64_t id = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t xoffset = 0, yoffset = 0, xadvance = 0;
    int32_t page = 0;
    int32_t chnl = 15;
};

struct bmfont_kerning
{
    int64_t first = 0, second = 0;
    int32_t amount = 0;  // whole pixels
};

// What a descriptor says; defaults where a field is absent (Hiero writes no channel fields).
struct bmfont_descriptor
{
    std::string face;
    int32_t size = 0;  // the em in pixels; negative: the tool's "match character height"
    bool bold = false, italic = false, smooth = false;
    int32_t padding[4] = {0, 0, 0, 0};  // up, right, down, left
    int32_t line_height = 0, base = 0;
    int32_t scale_w = 0, scale_h = 0;
    bool packed = false;  // glyphs in single channels, chnl naming which
    int32_t alpha_chnl = 0, red_chnl = 4, green_chnl = 4, blue_chnl = 4;
    std::vector<std::string> pages;  // pages[id]: the file, relative to the descriptor
    std::vector<bmfont_char> chars;  // in file order
    std::vector<bmfont_kerning> kernings;
    std::string field_type;   // "sdf", "msdf", "mtsdf"; "" for a bitmap font
    int32_t distance_range = 0;  // the field's whole swing in pixels (twice our spread)
};

// Largest magnitude taken for any number: a 4.3 atlas's metric bound.
const int64_t bmfont_max_number = (int64_t)1 << 24;

// Which syntax the bytes are in, by their start; unknown for anything else.
enum class bmfont_syntax { unknown, text, xml, binary };
bmfont_syntax bmfont_syntax_of(const unsigned char* bytes, size_t size);

// Parses a text or XML descriptor into *out. ok; corrupt with *why set for a line or element
// that cannot be read, a number out of range or a required record missing (common, a page,
// chars). *out replaced only on success.
atlas::status parse_bmfont_text(const unsigned char* bytes, size_t size, bool xml,
                                bmfont_descriptor* out, std::string* why);

// Parses a binary descriptor, version 3, into *out. ok; corrupt with *why for another version,
// a block cut short or running past the end, a missing common or pages block. Reads nothing
// outside [bytes, bytes + size).
atlas::status parse_bmfont_binary(const unsigned char* bytes, size_t size,
                                  bmfont_descriptor* out, std::string* why);

}  // namespace import
}  // namespace qov

#endif
