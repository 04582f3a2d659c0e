// The JSON layout, written with nlohmann-json in the key order its readers' examples show.

#include "font/export/json_layout.hpp"

#include <nlohmann/json.hpp>

namespace qov
{
namespace atlas
{

namespace
{

using json = nlohmann::ordered_json;

const char* type_name(glyph_mode mode)
{
    switch (mode) {
        case glyph_mode::mono: return "hardmask";
        case glyph_mode::aa: return "softmask";
        case glyph_mode::sdf: return "sdf";
        case glyph_mode::msdf: return "msdf";
        case glyph_mode::mtsdf: return "mtsdf";
        case glyph_mode::color: return "color";
    }
    return "softmask";
}

json atlas_object(const export_model& m, const std::vector<std::string>& page_files)
{
    json a;
    a["type"] = type_name(m.mode);
    // A distance field swings over spread pixels either side of the outline.
    if (is_distance_field(m.mode)) a["distanceRange"] = 2 * m.spread;
    a["size"] = m.em;
    a["width"] = m.width;
    a["height"] = m.height;
    a["yOrigin"] = "top";
    json pages = json::array();
    for (size_t p = 0; p < m.pages.size() && p < page_files.size(); p++) {
        json page;
        page["file"] = page_files[p];
        page["width"] = m.pages[p].width;
        page["height"] = m.pages[p].height;
        pages.push_back(std::move(page));
    }
    a["pages"] = std::move(pages);
    return a;
}

// Line metrics in ems; with y down, heights above the baseline are negative.
json metrics_object(const export_model& m, const export_face& f)
{
    const double em64 = m.em * 64.0;
    json o;
    o["emSize"] = 1;
    o["lineHeight"] = f.lineheight64 / em64;
    o["ascender"] = -f.ascender64 / em64;
    o["descender"] = -f.descender64 / em64;
    o["underlineY"] = -f.underline_position64 / em64;
    o["underlineThickness"] = f.underline_thickness64 / em64;
    return o;
}

json bounds(double left, double top, double right, double bottom)
{
    json b;
    b["left"] = left;
    b["top"] = top;
    b["right"] = right;
    b["bottom"] = bottom;
    return b;
}

// The quad is the glyph's rectangle put at the pen: one texture pixel per pixel at size em.
// Its top sits (base - yoffset) pixels above the baseline.
json glyph_object(const export_model& m, const export_face& f, const export_glyph& g)
{
    json o;
    o["unicode"] = g.code;
    o["advance"] = g.advance64 / (m.em * 64.0);
    if (g.box.w <= 0 || g.box.h <= 0) return o;
    const double top = (g.yoffset - f.base) / m.em;
    const double left = g.xoffset / m.em;
    o["planeBounds"] = bounds(left, top, left + g.box.w / m.em, top + g.box.h / m.em);
    o["page"] = g.box.page;
    o["atlasBounds"] =
        bounds(g.box.x, g.box.y, (double)g.box.x + g.box.w, (double)g.box.y + g.box.h);
    return o;
}

// The face's name (when named), metrics, glyphs and kerning, added to *o.
void add_face(const export_model& m, const export_face& f, bool named, json* out)
{
    json& o = *out;
    // An atlas without names has only the stem for every face: the suffix tells them apart.
    if (named)
        o["name"] = f.style.empty() ? f.family + typeface_suffix(f.typeface)
                                    : f.family + " " + f.style;
    o["metrics"] = metrics_object(m, f);
    json glyphs = json::array();
    for (const export_glyph& g : f.glyphs) glyphs.push_back(glyph_object(m, f, g));
    o["glyphs"] = std::move(glyphs);
    json kerning = json::array();
    for (const export_kern& k : f.kerning) {
        json pair;
        pair["unicode1"] = k.left;
        pair["unicode2"] = k.right;
        pair["advance"] = k.amount64 / (m.em * 64.0);
        kerning.push_back(std::move(pair));
    }
    o["kerning"] = std::move(kerning);
}

}  // namespace

status json_layout(const export_model& m, const std::vector<std::string>& page_files,
                   std::string* out)
{
    json doc;
    doc["atlas"] = atlas_object(m, page_files);
    if (m.faces.size() == 1) {
        add_face(m, m.faces[0], false, &doc);
    } else {
        json variants = json::array();
        for (const export_face& f : m.faces) {
            json v;
            add_face(m, f, true, &v);
            variants.push_back(std::move(v));
        }
        doc["variants"] = std::move(variants);
    }
    // Names are cut to fit their record and may end inside a UTF-8 sequence: replace, not fail.
    *out = doc.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
