// The atlas's facts and pages from rendered, packed glyphs.

#include "font/builder/atlas_facts.hpp"

#include <cmath>
#include <cstring>

namespace qov
{
namespace atlas
{

namespace
{

// What a page holds where no glyph is: nothing drawn (alpha 0, white for one channel) or, in
// msdf, the farthest distance outside, on an opaque page as RGB pages are.
qovpixel background(int32_t channels)
{
    if (channels == 1) return qovpixel(255, 255, 255, 0);
    return qovpixel(0, 0, 0, channels == 3 ? 255 : 0);
}

// The pages: the background everywhere, glyph values at their rectangles inside the padding:
// one channel into alpha, three into RGB, four into RGBA.
status fill_pages(const built_glyphs& b, int32_t padding, int32_t channels,
                  qovarray<page>* pages)
{
    const qovarray<packing>& layout = *b.layout;
    if (pages->resize(layout.size()) != qovarray_success) return status::no_memory;
    for (long p = 0; p < layout.size(); p++) {
        qovimage& texture = (*pages)[p].image;
        (*pages)[p].channels = channels;
        if (texture.resize(layout[p].width, layout[p].height) != qovimage_success)
            return status::no_memory;
        texture.setall(background(channels));
    }
    const int first = channels == 1 ? 3 : 0;  // where the glyph's bytes go in an RGBA texel
    for (long s = 0; s < b.count; s++) {
        const glyph_image& g = b.images[s];
        const rect& box = (*b.boxes)[s];
        qovimage& texture = (*pages)[box.page].image;
        for (int32_t y = 0; y < g.height; y++) {
            unsigned char* dst = &texture(first, box.x + padding, box.y + padding + y);
            const unsigned char* src = g.pixels.get() + (long)y * g.width * g.channels;
            for (int32_t x = 0; x < g.width; x++)
                for (int32_t c = 0; c < g.channels; c++) dst[4 * x + c] = src[g.channels * x + c];
        }
    }
    return status::ok;
}

void copy_name(const char* name, char* out, size_t size)
{
    if (name == nullptr) name = "";
    std::strncpy(out, name, size - 1);
    out[size - 1] = 0;
}

// Names and line metrics at the build's size, 26.6 as FreeType gives them (a colour strike's
// resized by scale); the style of an instance of a variable font is the instance (FreeType
// keeps the default's).
void face_facts(FT_Face f, const char* instance, double scale, resolved_face* out)
{
    out->present = true;
    out->has_ranges = true;
    copy_name(f->family_name, out->family, sizeof out->family);
    copy_name(instance != nullptr ? instance : f->style_name, out->style, sizeof out->style);
    const FT_Size_Metrics& m = f->size->metrics;
    const auto at_size = [scale](long v64) { return (int32_t)std::lround(v64 * scale); };
    out->ascender64 = at_size(m.ascender);
    out->descender64 = at_size(m.descender);
    out->lineheight64 = at_size(m.height);
    out->underline_position64 = at_size(FT_MulFix(f->underline_position, m.y_scale));
    out->underline_thickness64 = at_size(FT_MulFix(f->underline_thickness, m.y_scale));
}

resolved_glyph glyph_of(uint32_t code, long slot, const glyph_image& g, const rect& box)
{
    resolved_glyph r;
    r.code = code;
    r.rendered = true;
    r.slot = (int32_t)slot;
    r.box = box;
    r.xbearing = g.left;
    r.ybearing = g.top;
    r.width = g.width;
    r.height = g.height;
    r.advance64 = g.advance64;
    return r;
}

// The glyphs of face t: the set's code points it maps, ascending, from slot `first` on (the
// builder numbers slots face by face in that order).
status face_glyphs(const built_glyphs& b, int32_t t, long first, resolved_face* f)
{
    long n = 0;
    for (long s = first; s < b.count && b.tasks[s].typeface == t && !b.tasks[s].notdef; s++) n++;
    if (f->glyphs.resize(n) != qovarray_success) return status::no_memory;
    for (long k = 0; k < n; k++) {
        const long s = first + k;
        f->glyphs[k] = glyph_of(b.tasks[s].codepoint, s, b.images[s], (*b.boxes)[s]);
        if (b.tasks[s].codepoint < 128) f->ascii[b.tasks[s].codepoint] = (int32_t)k + 1;
    }
    return status::ok;
}

// Space advance of the regular face as the mode loads it (at a colour strike's scale); a
// quarter em when it has no space.
int32_t space_width(FT_Face f, glyph_mode mode, double scale, int32_t em64)
{
    if (FT_Get_Char_Index(f, ' ') != 0 && FT_Load_Char(f, ' ', load_flags(mode)) == 0)
        return (int32_t)whole_pixels(std::lround(f->glyph->advance.x * scale));
    return (int32_t)whole_pixels(em64 / 4);
}

}  // namespace

status fill_facts(const build_options& o, const ft_faces& faces, const built_glyphs& built,
                  int32_t padding, resolved* r, qovarray<page>* pages)
{
    r->mode = o.mode;
    r->pack = o.pack;
    r->spread = is_distance_field(o.mode) ? o.spread : 0;
    r->padding = padding;
    r->em64 = o.size.em64;
    r->asked_size = o.size.asked;
    r->asked_unit = o.size.unit;
    r->slot_boxes = *built.boxes;
    if (r->slot_boxes.size() != built.boxes->size()) return status::no_memory;
    if (r->pages.resize(built.layout->size()) != qovarray_success) return status::no_memory;
    for (long p = 0; p < built.layout->size(); p++)
        r->pages[p] = page_size{mode_channels(o.mode), (*built.layout)[p].width,
                                (*built.layout)[p].height};
    r->has_nochar = true;
    r->nochar = glyph_of(0, 0, built.images[0], (*built.boxes)[0]);
    r->space_width = space_width(faces.face(regular_typeface), o.mode,
                                 faces.strike_scale(regular_typeface), o.size.em64);

    long slot = 1;
    for (int32_t t = 0; t < typeface_count; t++) {
        FT_Face f = faces.face(t);
        if (f == nullptr) continue;
        face_facts(f, faces.instance_style(t), faces.strike_scale(t), &r->faces[t]);
        const status s = face_glyphs(built, t, slot, &r->faces[t]);
        if (s != status::ok) return s;
        slot += r->faces[t].glyphs.size();
    }
    take_regular_facts(r);  // for the faces the atlas lacks
    return fill_pages(built, padding, mode_channels(o.mode), pages);
}

}  // namespace atlas
}  // namespace qov
