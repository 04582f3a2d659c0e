#ifndef ATLASTEST_LAYOUT_HPP
#define ATLASTEST_LAYOUT_HPP

// Byte offsets of the 4.1 and 4.2 atlas files, as docs/atlas-format.md gives them, and a walk
// over a file that finds the variable parts. Written from the document, not from the code.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/font/fonttest_util.hpp"

namespace atlaslayout
{

// Fixed part, the same in both versions.
const size_t magic = 0;  // 16 bytes
const size_t magic_size = 16;
const size_t charheight = 16;
const size_t nrows = 20;
const size_t ncols = 24;
const size_t nglyphs = 28;
const size_t nfilled = 32;
const size_t tnx = 36;
const size_t tny = 40;
const size_t spacewidth = 44;
const size_t lineheight = 52;
const size_t lineascender = 56;
const size_t use_nochar = 60;  // one byte
const size_t nochar_record = 61;
const size_t range_count = 101;  // int64 R
const size_t first_range = 109;

// Glyph record (40 bytes) and range record (60 + 4 S + 40 G bytes), from their start.
const size_t glyph_record_size = 40;
const size_t glyph_haschar = 0;  // one byte
const size_t glyph_xbearing = 12;
const size_t glyph_ybearing = 16;
const size_t glyph_hadvance = 20;
const size_t range_typeface = 4;
const size_t range_charindmin = 8;
const size_t range_charindmax = 12;
const size_t range_ascender = 36;  // fmetrics
const size_t range_descender = 40;
const size_t range_height = 44;
const size_t range_slot_count = 52;  // int32 S
const size_t range_slots = 56;

// The 4.2 block, from its start (right after the last range record).
const size_t block_mode = 0;
const size_t block_pack = 4;
const size_t block_spread = 8;
const size_t block_padding = 12;
const size_t block_em64 = 16;
const size_t block_face_count = 20;  // int32 F
const size_t block_faces = 24;

// Face record (152 bytes), rectangle and kerning pair (16 bytes each), from their start.
const size_t face_record_size = 152;
const size_t face_typeface = 0;
const size_t face_family = 4;
const size_t face_style = 68;
const size_t face_ascender64 = 132;
const size_t face_descender64 = 136;
const size_t face_lineheight64 = 140;
const size_t face_underline_position64 = 144;
const size_t face_underline_thickness64 = 148;
const size_t rect_record_size = 16;
const size_t rect_x = 0;
const size_t rect_y = 4;
const size_t rect_w = 8;
const size_t rect_h = 12;
const size_t kern_record_size = 16;
const size_t kern_typeface = 0;
const size_t kern_left = 4;
const size_t kern_right = 8;
const size_t kern_amount64 = 12;

// Where the variable parts of one file lie (absolute offsets).
struct places
{
    size_t first_glyphs = 0;  // the first range's glyph records
    size_t block = 0;         // 4.2 only
    size_t face_count = 0;    // 4.2 only
    size_t rect_count = 0;    // int64 N, 4.2 only
    size_t rects = 0;
    size_t kern_count = 0;    // int64 K, 4.2 only
    size_t kerns = 0;
    size_t texture_length = 0;  // int64 L
    size_t png = 0;
};

inline size_t range_size(const std::vector<unsigned char>& f, size_t at)
{
    const size_t s = (size_t)fonttest::le32(f, at + range_slot_count);
    const size_t g = (size_t)fonttest::le32(f, at + range_slots + 4 * s);
    return 60 + 4 * s + glyph_record_size * g;
}

// Glyph record j of the range record at `at`.
inline size_t range_glyph(const std::vector<unsigned char>& f, size_t at, size_t j = 0)
{
    const size_t s = (size_t)fonttest::le32(f, at + range_slot_count);
    return at + range_slots + 4 * s + 4 + glyph_record_size * j;
}

// Walks an undamaged file; version 41 or 42.
inline places locate(const std::vector<unsigned char>& f, int version)
{
    places p;
    if (fonttest::le64(f, range_count) > 0) p.first_glyphs = range_glyph(f, first_range, 0);
    size_t at = first_range;
    for (int64_t i = 0; i < fonttest::le64(f, range_count); i++) at += range_size(f, at);
    if (version == 41) {
        p.texture_length = at;
        p.png = at + 8;
        return p;
    }
    p.block = at;
    p.face_count = at + block_face_count;
    p.rect_count = at + block_faces + face_record_size * (size_t)fonttest::le32(f, p.face_count);
    p.rects = p.rect_count + 8;
    p.kern_count = p.rects + rect_record_size * (size_t)fonttest::le64(f, p.rect_count);
    p.kerns = p.kern_count + 8;
    p.texture_length = p.kerns + kern_record_size * (size_t)fonttest::le64(f, p.kern_count);
    p.png = p.texture_length + 8;
    return p;
}

}  // namespace atlaslayout

#endif
