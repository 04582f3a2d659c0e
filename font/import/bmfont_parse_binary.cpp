// BMFont binary descriptors, version 3: "BMF", 3, then blocks of (type byte, int32 size,
// payload), little-endian. Layouts as font/export/bmfont_binary.cpp writes them:
//   1 info    int16 size, uint8 flags (0x80 smooth, 0x40 unicode, 0x20 italic, 0x10 bold),
//             uint8 charset, uint16 stretchH, uint8 aa, uint8 padding up/right/down/left,
//             uint8 spacing h/v, uint8 outline, name + NUL
//   2 common  uint16 lineHeight, base, scaleW, scaleH, pages; uint8 flags (1: packed), alpha,
//             red, green, blue channel
//   3 pages   file names, each + NUL
//   4 chars   20 bytes each: uint32 id, uint16 x, y, width, height, int16 xoffset, yoffset,
//             xadvance, uint8 page, chnl
//   5 kerning 10 bytes each: uint32 first, second, int16 amount

#include <cstring>
#include <string>

#include "font/import/bmfont_descriptor.hpp"

namespace qov
{
namespace import
{

namespace
{

const int block_info = 1;
const int block_common = 2;
const int block_pages = 3;
const int block_chars = 4;
const int block_kerning = 5;

const size_t info_fixed = 14;  // the info block before the name
const size_t common_size = 15;
const size_t char_size = 20;
const size_t kerning_size = 10;

// Little-endian fields at named offsets of one block; the caller checks the block's length.
struct fields
{
    const unsigned char* p;
    uint32_t u8(size_t at) const { return p[at]; }
    uint32_t u16(size_t at) const { return p[at] | (uint32_t)p[at + 1] << 8; }
    int32_t i16(size_t at) const { return (int16_t)u16(at); }
    uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

void read_info(fields f, size_t size, bmfont_descriptor* d)
{
    d->size = f.i16(0);
    const uint32_t flags = f.u8(2);
    d->smooth = (flags & 0x80) != 0;
    d->italic = (flags & 0x20) != 0;
    d->bold = (flags & 0x10) != 0;
    for (int k = 0; k < 4; k++) d->padding[k] = (int32_t)f.u8(7 + k);
    const char* name = reinterpret_cast<const char*>(f.p + info_fixed);
    d->face.assign(name, strnlen(name, size - info_fixed));
}

void read_common(fields f, bmfont_descriptor* d)
{
    d->line_height = (int32_t)f.u16(0);
    d->base = (int32_t)f.u16(2);
    d->scale_w = (int32_t)f.u16(4);
    d->scale_h = (int32_t)f.u16(6);
    d->packed = (f.u8(10) & 1) != 0;
    d->alpha_chnl = (int32_t)f.u8(11);
    d->red_chnl = (int32_t)f.u8(12);
    d->green_chnl = (int32_t)f.u8(13);
    d->blue_chnl = (int32_t)f.u8(14);
}

// Names one after another, each ending in NUL; false for a name without its NUL.
bool read_pages(const unsigned char* p, size_t size, bmfont_descriptor* d)
{
    size_t at = 0;
    while (at < size) {
        const void* nul = std::memchr(p + at, 0, size - at);
        if (nul == nullptr) return false;
        const size_t n = (size_t)(static_cast<const unsigned char*>(nul) - (p + at));
        d->pages.emplace_back(reinterpret_cast<const char*>(p + at), n);
        at += n + 1;
    }
    return true;
}

void read_chars(fields f, size_t size, bmfont_descriptor* d)
{
    for (size_t at = 0; at + char_size <= size; at += char_size) {
        bmfont_char c;
        c.id = f.u32(at);
        c.x = (int32_t)f.u16(at + 4);
        c.y = (int32_t)f.u16(at + 6);
        c.width = (int32_t)f.u16(at + 8);
        c.height = (int32_t)f.u16(at + 10);
        c.xoffset = f.i16(at + 12);
        c.yoffset = f.i16(at + 14);
        c.xadvance = f.i16(at + 16);
        c.page = (int32_t)f.u8(at + 18);
        c.chnl = (int32_t)f.u8(at + 19);
        d->chars.push_back(c);
    }
}

void read_kerning(fields f, size_t size, bmfont_descriptor* d)
{
    for (size_t at = 0; at + kerning_size <= size; at += kerning_size)
        d->kernings.push_back(bmfont_kerning{f.u32(at), f.u32(at + 4), f.i16(at + 8)});
}

atlas::status fail(std::string* why, const std::string& what)
{
    *why = what;
    return atlas::status::corrupt;
}

}  // namespace

atlas::status parse_bmfont_binary(const unsigned char* bytes, size_t size,
                                  bmfont_descriptor* out, std::string* why)
{
    if (size < 4 || std::memcmp(bytes, "BMF", 3) != 0) return fail(why, "not a BMFont binary");
    if (bytes[3] != 3)
        return fail(why, "BMFont binary version " + std::to_string(bytes[3]) +
                             " (only version 3 is read)");
    bmfont_descriptor d;
    bool seen[6] = {};
    size_t at = 4;
    while (at < size) {
        if (size - at < 5)
            return fail(why, "a block header cut short at byte " + std::to_string(at));
        const fields head{bytes + at};
        const int type = (int)head.u8(0);
        const size_t length = head.u32(1);
        at += 5;
        if (length > size - at)
            return fail(why, "block " + std::to_string(type) + " runs past the end of the file");
        const unsigned char* p = bytes + at;
        const std::string name = "block " + std::to_string(type);
        if (type >= block_info && type <= block_kerning) {
            if (seen[type]) return fail(why, name + " appears twice");
            seen[type] = true;
        }
        if (type == block_info) {
            if (length < info_fixed) return fail(why, "info block cut short");
            read_info(fields{p}, length, &d);
        } else if (type == block_common) {
            if (length < common_size) return fail(why, "common block cut short");
            read_common(fields{p}, &d);
        } else if (type == block_pages) {
            if (!read_pages(p, length, &d)) return fail(why, "a page name without its end");
        } else if (type == block_chars) {
            if (length % char_size != 0) return fail(why, "chars block of a partial record");
            read_chars(fields{p}, length, &d);
        } else if (type == block_kerning) {
            if (length % kerning_size != 0) return fail(why, "kerning block of a partial record");
            read_kerning(fields{p}, length, &d);
        } else {
            return fail(why, "unknown block type " + std::to_string(type));
        }
        at += length;
    }
    if (!seen[block_common]) return fail(why, "no common block");
    if (d.pages.empty()) return fail(why, "no page names");
    if (d.chars.empty()) return fail(why, "no chars");
    *out = std::move(d);
    return atlas::status::ok;
}

}  // namespace import
}  // namespace qov
