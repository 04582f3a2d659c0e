// BMFont binary descriptor, version 3: "BMF", 3, then blocks of (type byte, int32 size,
// payload), all little-endian. Block layouts as the format documents them:
//   1 info    int16 size, uint8 flags, uint8 charset, uint16 stretchH, uint8 aa,
//             uint8 padding up/right/down/left, uint8 spacing h/v, uint8 outline, name + NUL
//   2 common  uint16 lineHeight, base, scaleW, scaleH, pages; uint8 flags, alpha, red,
//             green, blue channel
//   3 pages   file names, each + NUL
//   4 chars   20 bytes each: uint32 id, uint16 x, y, width, height, int16 xoffset, yoffset,
//             xadvance, uint8 page, chnl
//   5 kerning 10 bytes each: uint32 first, second, int16 amount

#include <cstdint>

#include "font/export/bmfont.hpp"

namespace qov
{
namespace atlas
{

namespace
{

// Info flags, counted from the most significant bit as readers decode them.
const uint8_t info_smooth = 0x80;
const uint8_t info_unicode = 0x40;
const uint8_t info_italic = 0x20;
const uint8_t info_bold = 0x10;

const uint8_t block_info = 1;
const uint8_t block_common = 2;
const uint8_t block_pages = 3;
const uint8_t block_chars = 4;
const uint8_t block_kerning = 5;

const int chnl_all = 15;

// Appends little-endian numbers; false (and nothing appended) when v does not fit.
class le_writer
{
  public:
    explicit le_writer(std::string* out) : out(out) {}
    bool u8(long v) { return put(v, 1, 0, 255); }
    bool u16(long v) { return put(v, 2, 0, 65535); }
    bool i16(long v) { return put(v, 2, -32768, 32767); }
    bool u32(long v) { return put(v, 4, 0, 4294967295L); }
    bool i32(long v) { return put(v, 4, -2147483647L - 1, 2147483647L); }
    void text(const std::string& s)
    {
        out->append(s.c_str());  // stops at a NUL inside, as readers would
        out->push_back('\0');
    }

  private:
    bool put(long v, int bytes, long min, long max)
    {
        if (v < min || v > max) return false;
        const unsigned long u = (unsigned long)v;
        for (int i = 0; i < bytes; i++) out->push_back((char)((u >> (8 * i)) & 0xff));
        return true;
    }
    std::string* out;
};

bool write_block(std::string* out, uint8_t type, const std::string& payload)
{
    le_writer w(out);
    return w.u8(type) && w.i32((long)payload.size()) && (out->append(payload), true);
}

bool info_block(const bmfont_header& h, const export_face& f, std::string* out)
{
    le_writer w(out);
    uint8_t flags = info_unicode;
    if (h.smooth) flags |= info_smooth;
    if (h.italic) flags |= info_italic;
    if (h.bold) flags |= info_bold;
    // Readers take the padding as signed bytes.
    if (h.padding > 127) return false;
    const bool ok = w.i16(h.size) && w.u8(flags) && w.u8(0) && w.u16(100) && w.u8(1) &&
                    w.u8(h.padding) && w.u8(h.padding) && w.u8(h.padding) &&
                    w.u8(h.padding) && w.u8(0) && w.u8(0) && w.u8(0);
    w.text(f.family);
    return ok;
}

bool common_block(const bmfont_header& h, const export_model& m, std::string* out)
{
    le_writer w(out);
    return w.u16(h.line_height) && w.u16(h.base) && w.u16(m.width) && w.u16(m.height) &&
           w.u16((long)m.pages.size()) && w.u8(0) && w.u8(h.alpha_chnl) && w.u8(h.red_chnl) &&
           w.u8(h.green_chnl) && w.u8(h.blue_chnl);
}

bool chars_block(const export_face& f, std::string* out)
{
    le_writer w(out);
    for (const export_glyph& g : f.glyphs) {
        if (!(w.u32(g.code) && w.u16(g.box.x) && w.u16(g.box.y) && w.u16(g.box.w) &&
              w.u16(g.box.h) && w.i16(g.xoffset) && w.i16(g.yoffset) && w.i16(g.xadvance) &&
              w.u8(g.box.page) && w.u8(chnl_all)))
            return false;
    }
    return true;
}

bool kerning_block(const std::vector<bmfont_kern>& kerning, std::string* out)
{
    le_writer w(out);
    for (const bmfont_kern& k : kerning)
        if (!(w.u32(k.first) && w.u32(k.second) && w.i16(k.amount))) return false;
    return true;
}

}  // namespace

status bmfont_binary(const export_model& m, const export_face& f,
                     const std::vector<std::string>& page_files, std::string* out)
{
    const bmfont_header h = make_bmfont_header(m, f);
    std::string info, common, pages, chars, kerns;
    for (const std::string& name : page_files) {
        // Readers step through the names by the first one's length.
        if (name.size() != page_files[0].size()) return status::bad_argument;
        pages.append(name.c_str());
        pages.push_back('\0');
    }
    const std::vector<bmfont_kern> kerning = bmfont_kerning(f);
    if (!info_block(h, f, &info) || !common_block(h, m, &common) || !chars_block(f, &chars) ||
        !kerning_block(kerning, &kerns))
        return status::bad_argument;
    std::string s = "BMF";
    s.push_back('\3');
    write_block(&s, block_info, info);
    write_block(&s, block_common, common);
    write_block(&s, block_pages, pages);
    write_block(&s, block_chars, chars);
    if (!kerning.empty()) write_block(&s, block_kerning, kerns);
    *out = std::move(s);
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
