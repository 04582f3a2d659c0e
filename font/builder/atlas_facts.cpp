// The atlas's facts and pages from rendered, packed glyphs.

#include "font/builder/atlas_facts.hpp"

#include <cmath>
#include <cstring>

namespace qov
{
namespace atlas
{

// One-channel pages are white with alpha 0, and others are black. Only a three-channel page is
// opaque, so channels 4 gives (0,0,0,0) and channels 3 gives (0,0,0,255).
qovpixel background(int32_t channels)
{
    if (channels == 1) return qovpixel(255, 255, 255, 0);
    return qovpixel(0, 0, 0, channels == 3 ? 255 : 0);
}

void put_glyph(const glyph_image& g, int32_t x, int32_t y, qovimage* texture)
{
    // Starting at byte 3 puts a one-channel value into alpha. A three-channel glyph fills R, G and
    // B and leaves alpha at the background's 255.
    const int first = g.channels == 1 ? 3 : 0;  // where the glyph's bytes go in an RGBA texel
    for (int32_t row = 0; row < g.height; row++) {
        // The destination steps 4 bytes per texel, while the source rows are tightly packed at
        // g.channels bytes per pixel.
        unsigned char* dst = &(*texture)(first, x, y + row);
        // The row offset is computed in long, so row * width * channels of a large glyph does not
        // overflow int32.
        const unsigned char* src = g.pixels.get() + (long)row * g.width * g.channels;
        for (int32_t col = 0; col < g.width; col++)
            for (int32_t c = 0; c < g.channels; c++) dst[4 * col + c] = src[g.channels * col + c];
    }
}

namespace
{

void copy_name(const char* name, char* out, size_t size)
{
    // A null name becomes empty. The last byte is set by hand because strncpy leaves the copy
    // unterminated when the name fills size - 1 bytes, so 64 bytes keep at most 63 characters.
    if (name == nullptr) name = "";
    std::strncpy(out, name, size - 1);
    out[size - 1] = 0;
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
        // The background goes in first, so every texel no glyph covers, padding included, keeps
        // it.
        texture.setall(background(channels));
    }
    for (long s = 0; s < b.count; s++) {
        const rect& box = (*b.boxes)[s];
        // This covers every slot, the notdef in slot 0 among them. Each box includes the padding,
        // so the glyph's pixels start padding pixels in.
        put_glyph(b.images[s], box.x + padding, box.y + padding, &(*pages)[box.page].image);
    }
    return status::ok;
}

// The glyphs of face t: the set's code points it maps, ascending, from slot `first` on (the
// builder numbers slots face by face in that order).
status face_glyphs(const built_glyphs& b, int32_t t, long first, resolved_face* f)
{
    long n = 0;
    // The count stops at the next face's first slot. With regular's glyphs in slots 1 to 3 and
    // bold's from slot 4, first 1 gives n 3.
    for (long s = first; s < b.count && b.tasks[s].typeface == t && !b.tasks[s].notdef; s++) n++;
    if (f->glyphs.resize(n) != qovarray_success) return status::no_memory;
    for (long k = 0; k < n; k++) {
        const long s = first + k;
        f->glyphs[k] = glyph_of(b.tasks[s].codepoint, s, b.images[s], (*b.boxes)[s]);
        // Entries store k + 1 so that 0 keeps meaning none; 'A' (65) at k 0 gives ascii[65] = 1.
        if (b.tasks[s].codepoint < 128) f->ascii[b.tasks[s].codepoint] = (int32_t)k + 1;
    }
    return status::ok;
}

}  // namespace

void face_facts(FT_Face f, const char* instance, double scale, resolved_face* out)
{
    out->present = true;
    out->has_ranges = true;
    copy_name(f->family_name, out->family, sizeof out->family);
    copy_name(instance != nullptr ? instance : f->style_name, out->style, sizeof out->style);
    const FT_Size_Metrics& m = f->size->metrics;
    // A scale of 1 keeps FreeType's value, while a colour strike's is resized, so ascender 1920
    // (30 px) at scale 0.5 becomes 960.
    const auto at_size = [scale](long v64) { return (int32_t)std::lround(v64 * scale); };
    out->ascender64 = at_size(m.ascender);
    out->descender64 = at_size(m.descender);
    out->lineheight64 = at_size(m.height);
    // Underline values are in font units, so FT_MulFix with y_scale brings them to 26.6 at the
    // face's size before the strike scale.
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

int32_t space_width(FT_Face f, glyph_mode mode, double scale, int32_t em64)
{
    // A char index of 0 (no space glyph) or a failed load falls to the quarter em. Otherwise the
    // advance 640 at scale 0.5 gives 320, which rounds to 5 pixels.
    if (FT_Get_Char_Index(f, ' ') != 0 && FT_Load_Char(f, ' ', load_flags(mode)) == 0)
        return (int32_t)whole_pixels(std::lround(f->glyph->advance.x * scale));
    // em64 1024 (16 px) gives 256, which is 4 pixels.
    return (int32_t)whole_pixels(em64 / 4);
}

void fill_shared_facts(const build_options& o, const ft_faces& faces, int32_t padding,
                       resolved* r)
{
    r->mode = o.mode;
    r->pack = o.pack;
    // Spread is kept only for distance-field modes and is 0 otherwise.
    r->spread = is_distance_field(o.mode) ? o.spread : 0;
    r->padding = padding;
    r->em64 = o.size.em64;
    r->asked_size = o.size.asked;
    r->asked_unit = o.size.unit;
    r->space_width = space_width(faces.face(regular_typeface), o.mode,
                                 faces.strike_scale(regular_typeface), o.size.em64);
    for (int32_t t = 0; t < typeface_count; t++)
        if (faces.face(t) != nullptr)
            face_facts(faces.face(t), faces.instance_style(t), faces.strike_scale(t),
                       &r->faces[t]);
    take_regular_facts(r);  // for the faces the atlas lacks
}

status fill_facts(const build_options& o, const ft_faces& faces, const built_glyphs& built,
                  int32_t padding, resolved* r, qovarray<page>* pages)
{
    fill_shared_facts(o, faces, padding, r);
    // The assignment reports no status, so a size that differs afterwards is taken as its
    // allocation failing.
    r->slot_boxes = *built.boxes;
    if (r->slot_boxes.size() != built.boxes->size()) return status::no_memory;
    if (r->pages.resize(built.layout->size()) != qovarray_success) return status::no_memory;
    for (long p = 0; p < built.layout->size(); p++)
        r->pages[p] = page_size{mode_channels(o.mode), (*built.layout)[p].width,
                                (*built.layout)[p].height};
    // Slot 0 always holds the notdef, recorded as code 0.
    r->has_nochar = true;
    r->nochar = glyph_of(0, 0, built.images[0], (*built.boxes)[0]);
    // Face slots follow the notdef in face order. If regular takes 95 slots, bold starts at slot
    // 96; a face not given takes none.
    long slot = 1;
    for (int32_t t = 0; t < typeface_count; t++) {
        if (faces.face(t) == nullptr) continue;
        const status s = face_glyphs(built, t, slot, &r->faces[t]);
        if (s != status::ok) return s;
        slot += r->faces[t].glyphs.size();
    }
    // The pages come last, and an earlier failure returns with *r partly filled.
    return fill_pages(built, padding, mode_channels(o.mode), pages);
}

}  // namespace atlas
}  // namespace qov
