#include "tools/qovatlas/preview_page.hpp"

#include <cstdint>
#include <new>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "font/atlas/resolved.hpp"
#include "font/atlas/typeface_names.hpp"

namespace qov
{
namespace cli
{

// The page's HTML and script, generated from tools/qovatlas/preview/ at build time.
extern const char preview_html[];
extern const char preview_script[];

namespace
{

using nlohmann::json;

std::string base64(const unsigned char* p, size_t n)
{
    static const char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    s.reserve((n + 2) / 3 * 4);
    for (size_t i = 0; i < n; i += 3) {
        const uint32_t v = (uint32_t)p[i] << 16 | (i + 1 < n ? (uint32_t)p[i + 1] << 8 : 0) |
                           (i + 2 < n ? p[i + 2] : 0);
        s += digits[v >> 18];
        s += digits[(v >> 12) & 63];
        s += i + 1 < n ? digits[(v >> 6) & 63] : '=';
        s += i + 2 < n ? digits[v & 63] : '=';
    }
    return s;
}

// A page's stored channels (alpha for one-channel pages, RGB, or RGBA), deflated in zlib's
// format: the browser inflates them with its own DecompressionStream. Throws bad_alloc when
// memory runs out, as the containers do.
json page_json(const atlas::page& p)
{
    const qovimage& img = p.image;
    const long n = (long)img.Nx * img.Ny;
    std::string raw;
    raw.reserve((size_t)(n * p.channels));
    for (long i = 0; i < n; i++) {
        const unsigned char* px = img.data + 4 * i;
        if (p.channels == 1) raw += (char)px[3];
        else raw.append((const char*)px, (size_t)(p.channels == 3 ? 3 : 4));
    }
    uLongf size = compressBound((uLong)raw.size());
    std::string packed(size, '\0');
    const int z = compress2((Bytef*)&packed[0], &size, (const Bytef*)raw.data(),
                            (uLong)raw.size(), 6);
    if (z != Z_OK)
        throw std::bad_alloc();  // zlib fails only for want of memory with a bound-sized buffer
    return {{"width", img.Nx}, {"height", img.Ny}, {"channels", p.channels},
            {"deflated", base64((const unsigned char*)packed.data(), size)}};
}

// [code, rendered, slot, xbearing, ybearing, width, height, advance64]
json glyph_json(const atlas::resolved_glyph& g)
{
    return json::array({g.code, g.rendered ? 1 : 0, g.slot, g.xbearing, g.ybearing, g.width,
                        g.height, g.advance64});
}

json face_json(const atlas::resolved_face& f, int32_t typeface)
{
    json glyphs = json::array(), kerning = json::array();
    for (long i = 0; i < f.glyphs.size(); i++) glyphs.push_back(glyph_json(f.glyphs[i]));
    for (long i = 0; i < f.kerning.size(); i++)
        kerning.push_back({f.kerning[i].left, f.kerning[i].right, f.kerning[i].amount64});
    return {{"name", atlas::typeface_name(typeface)}, {"present", f.present},
            {"has_ranges", f.has_ranges}, {"family", f.family}, {"style", f.style},
            {"ascender64", f.ascender64}, {"descender64", f.descender64},
            {"lineheight64", f.lineheight64}, {"glyphs", glyphs}, {"kerning", kerning}};
}

json atlas_json(const atlas::atlas& a, const atlas::resolved& r, const preview_source& source)
{
    json faces = json::array(), boxes = json::array(), pages = json::array();
    for (int32_t t = 0; t < atlas::typeface_count; t++) faces.push_back(face_json(r.faces[t], t));
    for (long i = 0; i < r.slot_boxes.size(); i++) {
        const atlas::rect& b = r.slot_boxes[i];
        boxes.push_back({b.x, b.y, b.w, b.h, b.page});
    }
    for (long p = 0; p < a.pages.size(); p++) pages.push_back(page_json(a.pages[p]));
    return {{"source", {{"name", source.name}, {"format", source.format},
                        // Grid atlases keep the code points they could not fill; a 4.3 file
                        // holds only the glyphs it has (make's summary lists the missing).
                        {"missing_known", source.made_here && a.version != 43}}},
            {"mode", atlas::mode_name(r.mode)}, {"spread", r.spread}, {"padding", r.padding},
            {"em64", r.em64}, {"space_width", r.space_width},
            {"nochar", r.has_nochar ? glyph_json(r.nochar) : json()},
            {"faces", faces}, {"boxes", boxes}, {"pages", pages},
            {"occupancy", atlas::occupancy(a)}};
}

// Replaces the one marker in `in` with `with`; false when the marker is missing.
bool fill(std::string* in, const char* marker, const std::string& with)
{
    const size_t at = in->find(marker);
    if (at == std::string::npos) return false;
    in->replace(at, std::char_traits<char>::length(marker), with);
    return true;
}

}  // namespace

atlas::status preview_page(const atlas::atlas& a, const preview_source& source, std::string* out)
{
    atlas::resolved scratch;
    const atlas::resolved* facts = nullptr;
    const atlas::status s = atlas::facts_of(a, &scratch, &facts);
    if (s != atlas::status::ok) return s;
    try {
        std::string data = atlas_json(a, *facts, source).dump(-1, ' ', false,
                                                                json::error_handler_t::replace);
        // Inside a script element "</script" ends it and "<!--" changes how it is parsed; a
        // name may hold either. '<' occurs in JSON only inside strings, where \u003c reads
        // the same.
        std::string escaped;
        escaped.reserve(data.size());
        for (const char c : data) {
            if (c == '<') escaped += "\\u003c";
            else escaped += c;
        }
        data = std::move(escaped);
        // The script first: the data may hold any text, the marker included.
        std::string page = preview_html;
        if (!fill(&page, "<!--QOV:SCRIPT-->", preview_script) ||
            !fill(&page, "<!--QOV:ATLAS-->", data))
            return atlas::status::bad_argument;
        *out = std::move(page);
    } catch (const std::bad_alloc&) {
        return atlas::status::no_memory;
    }
    return atlas::status::ok;
}

}  // namespace cli
}  // namespace qov
