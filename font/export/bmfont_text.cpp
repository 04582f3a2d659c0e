// BMFont text and XML descriptors, and the header numbers all three variants share. Both
// syntaxes write the same records with the same fields in the same order; only the spelling
// of a record differs.

#include <cmath>
#include <string>
#include <vector>

#include "font/export/bmfont.hpp"

namespace qov
{
namespace atlas
{

namespace
{

// One name=value pair of a record. name points at a string literal and value is already formatted,
// so each writer only decides how to quote it.
struct field
{
    const char* name;
    std::string value;
    bool text = false;  // a string: quoted in the text variant too
};

// Fields in write order; both syntaxes emit a record's fields in exactly this order.
typedef std::vector<field> record;

// Goes through std::to_string, so bools such as bold or smooth come out as 0 or 1, and negative
// offsets keep their sign.
field num(const char* name, long v) { return field{name, std::to_string(v)}; }

field str(const char* name, const std::string& v) { return field{name, v, true}; }

record info_record(const bmfont_header& h, const export_face& f)
{
    // The single padding number is repeated for all four sides, so padding 2 gives "2,2,2,2".
    // charset is written as an empty string.
    const std::string p = std::to_string(h.padding);
    return {str("face", f.family),   num("size", h.size),
            num("bold", h.bold),     num("italic", h.italic),
            str("charset", ""),      num("unicode", 1),
            num("stretchH", 100),    num("smooth", h.smooth),
            num("aa", 1),            field{"padding", p + "," + p + "," + p + "," + p},
            field{"spacing", "0,0"}, num("outline", 0)};
}

record common_record(const bmfont_header& h, const export_model& m)
{
    // pages counts the model's pages, while the page lines that follow come from page_files.
    return {num("lineHeight", h.line_height), num("base", h.base),
            num("scaleW", m.width),           num("scaleH", m.height),
            num("pages", (long)m.pages.size()), num("packed", 0),
            num("alphaChnl", h.alpha_chnl),   num("redChnl", h.red_chnl),
            num("greenChnl", h.green_chnl),   num("blueChnl", h.blue_chnl)};
}

// Distance-field atlases say so, as engines that draw them read it: the field's type and the
// distance range, twice the spread (the whole swing from 0 to 255). Not one for bitmaps.
bool distance_field_record(const export_model& m, record* r)
{
    const char* type = m.mode == glyph_mode::sdf     ? "sdf"
                       : m.mode == glyph_mode::msdf  ? "msdf"
                       : m.mode == glyph_mode::mtsdf ? "mtsdf"
                                                     : nullptr;
    // Bitmap modes write no distanceField line in either syntax; a spread of 4 gives
    // distanceRange=8.
    if (type == nullptr) return false;
    // Quoted: the npm readers take an unquoted word for a number; pixi.js reads either.
    *r = {str("fieldType", type), num("distanceRange", 2L * m.spread)};
    return true;
}

record char_record(const export_glyph& g)
{
    return {num("id", g.code),         num("x", g.box.x),           num("y", g.box.y),
            num("width", g.box.w),     num("height", g.box.h),      num("xoffset", g.xoffset),
            num("yoffset", g.yoffset), num("xadvance", g.xadvance), num("page", g.box.page),
            num("chnl", 15)};
}

record kerning_record(const bmfont_kern& k)
{
    return {num("first", k.first), num("second", k.second), num("amount", k.amount)};
}

// The text variant has no escapes inside quotes: a double quote in a name becomes a single one.
std::string text_quoted(const std::string& s)
{
    std::string r = "\"";
    // Line breaks become spaces too, because a text record ends at the end of its line.
    for (const char c : s) r += c == '"' ? '\'' : (c == '\n' || c == '\r') ? ' ' : c;
    return r + "\"";
}

std::string xml_quoted(const std::string& s)
{
    std::string r = "\"";
    for (const char c : s) {
        // In XML every field is quoted, numbers included, and the five special characters are
        // escaped, so a family like A&B stays well formed.
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            case '\'': r += "&apos;"; break;
            default: r += c;
        }
    }
    return r + "\"";
}

void text_line(std::string* out, const char* tag, const record& r)
{
    *out += tag;
    // Produces lines such as: char id=65 x=0 y=0 width=10 ..., with a space before each field and
    // none at the end.
    for (const field& f : r) *out += ' ' + std::string(f.name) + '=' +
                                     (f.text ? text_quoted(f.value) : f.value);
    *out += '\n';
}

void xml_element(std::string* out, const char* indent, const char* tag, const record& r,
                 bool open = false)
{
    *out += std::string(indent) + '<' + tag;
    for (const field& f : r) *out += ' ' + std::string(f.name) + '=' + xml_quoted(f.value);
    *out += open ? ">\n" : " />\n";
}

}  // namespace

bmfont_header make_bmfont_header(const export_model& m, const export_face& f)
{
    bmfont_header h;
    // Rounded half away from zero and kept at least 1: an em of 31.5 gives 32, and 0.3 gives 1.
    const long size = std::lround(m.em);
    h.size = size < 1 ? 1 : (int32_t)size;
    h.bold = f.typeface == font4::typefacetype_bold || f.typeface == font4::typefacetype_bolditalic;
    h.italic =
        f.typeface == font4::typefacetype_italic || f.typeface == font4::typefacetype_bolditalic;
    h.smooth = m.mode != glyph_mode::mono;
    h.padding = m.padding;
    h.line_height = f.line_height;
    h.base = f.base;
    // Multi-channel pages mark red, green and blue as 0 (glyph), and alpha is already 0, so all
    // four channels read as glyph data; one-channel pages keep 4 in the colour channels.
    if (mode_channels(m.mode) > 1) h.red_chnl = h.green_chnl = h.blue_chnl = 0;
    return h;
}

std::vector<bmfont_kern> bmfont_kerning(const export_face& f)
{
    std::vector<bmfont_kern> r;
    for (const export_kern& k : f.kerning) {
        // Pairs keep the face's order. Only the rounded amount is tested here, so the int16 limit
        // is checked later, by the binary writer.
        const int32_t amount = round64(k.amount64);
        if (amount != 0) r.push_back(bmfont_kern{k.left, k.right, amount});
    }
    return r;
}

status bmfont_text(const export_model& m, const export_face& f,
                   const std::vector<std::string>& page_files, std::string* out)
{
    const bmfont_header h = make_bmfont_header(m, f);
    std::string s;
    text_line(&s, "info", info_record(h, f));
    text_line(&s, "common", common_record(h, m));
    record field;
    if (distance_field_record(m, &field)) text_line(&s, "distanceField", field);
    for (size_t p = 0; p < page_files.size(); p++)
        text_line(&s, "page", {num("id", (long)p), str("file", page_files[p])});
    // The count line comes before the char lines, and a face with no glyphs still writes chars
    // count=0.
    text_line(&s, "chars", {num("count", (long)f.glyphs.size())});
    for (const export_glyph& g : f.glyphs) text_line(&s, "char", char_record(g));
    const std::vector<bmfont_kern> kerning = bmfont_kerning(f);
    // The whole kernings block, including its count line, is left out when every pair rounded to
    // 0.
    if (!kerning.empty()) {
        text_line(&s, "kernings", {num("count", (long)kerning.size())});
        for (const bmfont_kern& k : kerning) text_line(&s, "kerning", kerning_record(k));
    }
    *out = std::move(s);
    return status::ok;
}

status bmfont_xml(const export_model& m, const export_face& f,
                  const std::vector<std::string>& page_files, std::string* out)
{
    const bmfont_header h = make_bmfont_header(m, f);
    // Writes the same records in the same order as the text variant, with pages, chars and
    // kernings as parent elements inside font.
    std::string s = "<?xml version=\"1.0\"?>\n<font>\n";
    xml_element(&s, "  ", "info", info_record(h, f));
    xml_element(&s, "  ", "common", common_record(h, m));
    record field;
    if (distance_field_record(m, &field)) xml_element(&s, "  ", "distanceField", field);
    s += "  <pages>\n";
    for (size_t p = 0; p < page_files.size(); p++)
        xml_element(&s, "    ", "page", {num("id", (long)p), str("file", page_files[p])});
    s += "  </pages>\n";
    xml_element(&s, "  ", "chars", {num("count", (long)f.glyphs.size())}, true);
    for (const export_glyph& g : f.glyphs) xml_element(&s, "    ", "char", char_record(g));
    s += "  </chars>\n";
    const std::vector<bmfont_kern> kerning = bmfont_kerning(f);
    if (!kerning.empty()) {
        xml_element(&s, "  ", "kernings", {num("count", (long)kerning.size())}, true);
        for (const bmfont_kern& k : kerning) xml_element(&s, "    ", "kerning", kerning_record(k));
        s += "  </kernings>\n";
    }
    s += "</font>\n";
    *out = std::move(s);
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
