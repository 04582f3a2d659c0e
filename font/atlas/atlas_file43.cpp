// The 4.3 atlas file: the resolved facts as they are, then the pages, each an int64-length PNG.

#include "font/atlas/atlas_file43.hpp"

#include <cstring>

#include "font/atlas/atlas_file.hpp"
#include "font/atlas/atlas_texture.hpp"
#include "font/atlas/png_write.hpp"

namespace qov
{
namespace atlas
{

namespace
{

using font4::_intlreader;
using font4::_intlwriter;

// Reads and writes the 4.3 atlas file: nine header int32s, each typeface's face with its glyph and
// kerning records, the nochar glyph, the slot boxes, then the pages, each as channels, width,
// height and an int64-length PNG. read_atlas43 reads in exactly that order, checks the whole
// result with validate_facts, fills the derived boxes and ASCII index with complete, and only then
// hands the facts to the atlas. write_atlas43 applies the same checks, encodes every page and then
// streams all fields through write_all in the same order, so the reading and writing sides must
// change together. max_pages caps the page count a file may declare.
const int32_t max_pages = 1 << 16;
// Bytes of one record, which read_records and _intlfits check against what the stream still holds:
// 8, 5 and 3 int32s, matching read_glyph, read_slot and the kern reader; a page record is three
// int32s plus its int64 PNG length.
const long glyph_record_size = 8 * 4;
const long slot_record_size = 5 * 4;
const long kern_record_size = 3 * 4;
const long page_record_size = 3 * 4 + 8;
// The only bits a face's flags word may carry; read_face refuses any other bit.
const int32_t flag_present = 1, flag_has_ranges = 2;

// ---- reading ----

bool read_glyph(_intlreader& r, resolved_glyph* g)
{
    // Bearings and advance arrive in 26.6: bearings become whole pixels after the check below, the
    // advance stays in 64ths.
    int32_t code = 0, rendered = 0, xbearing64 = 0, ybearing64 = 0, advance64 = 0;
    int32_t* const fields[] = {&code,      &rendered,  &g->slot,   &xbearing64,
                               &ybearing64, &g->width, &g->height, &advance64};
    if (!read_i32s(r, fields, 8)) return false;
    g->advance64 = advance64;
    // The ink lies on the pixel grid: bearings are whole pixels in this version.
    if ((rendered != 0 && rendered != 1) || xbearing64 % 64 != 0 || ybearing64 % 64 != 0)
        return false;
    // The code is read as int32 and taken as unsigned; put_glyph casts it back the same way, so
    // the bits survive a round trip.
    g->code = (uint32_t)code;
    g->rendered = rendered == 1;
    // Example: xbearing64 = -128 passes the multiple-of-64 check and becomes -2 pixels; 96 would
    // have been refused.
    g->xbearing = xbearing64 / 64;
    g->ybearing = ybearing64 / 64;
    return true;
}

bool read_slot(_intlreader& r, rect* x)
{
    int32_t* const fields[] = {&x->page, &x->x, &x->y, &x->w, &x->h};
    return read_i32s(r, fields, 5);
}

bool read_kern(_intlreader& r, kern_pair* k)
{
    int32_t left = 0, right = 0;
    int32_t* const fields[] = {&left, &right, &k->amount64};
    if (!read_i32s(r, fields, 3)) return false;
    k->left = (uint32_t)left;
    k->right = (uint32_t)right;
    return true;
}

bool read_face(input& in, int32_t typeface, resolved_face* f)
{
    int32_t flags = 0;
    int32_t asc = 0, desc = 0, lh = 0, ulp = 0, ult = 0;
    int32_t* const metrics[] = {&asc, &desc, &lh, &ulp, &ult};
    int64_t nglyphs = 0, npairs = 0;
    // Reading stops at the first failure; read_records marks allocation failures in in.no_memory,
    // so the caller's in.failure() tells no_memory from corrupt.
    if (!font4::_intlget_i32(in.r, &flags) || (flags & ~(flag_present | flag_has_ranges)) != 0 ||
        !font4::_intlget(in.r, f->family, sizeof f->family) ||
        !font4::_intlget(in.r, f->style, sizeof f->style) || !read_i32s(in.r, metrics, 5) ||
        !font4::_intlget_i64(in.r, &nglyphs) ||
        !read_records(in, nglyphs, glyph_record_size, &f->glyphs, read_glyph) ||
        !font4::_intlget_i64(in.r, &npairs) ||
        !read_records(in, npairs, kern_record_size, &f->kerning, read_kern))
        return false;
    f->present = (flags & flag_present) != 0;
    f->has_ranges = (flags & flag_has_ranges) != 0;
    f->ascender64 = asc;
    f->descender64 = desc;
    f->lineheight64 = lh;
    f->underline_position64 = ulp;
    f->underline_thickness64 = ult;
    // The file stores no typeface in a kern pair; each pair takes the index of the face it was
    // read into.
    for (long i = 0; i < f->kerning.size(); i++) f->kerning[i].typeface = typeface;
    return true;
}

// Decodes one page's PNG as its channel count says and checks it against the declared size.
status decode_page(const unsigned char* png, size_t size, const page_size& declared, page* out)
{
    out->channels = declared.channels;
    // Either way the image ends up with four bytes per pixel; single-channel pages become white
    // RGBA with the PNG's gray as alpha, which is what the opacity check below relies on.
    const status s = declared.channels == 1 ? decode_alpha_png(png, size, &out->image)
                                            : decode_rgba_png(png, size, &out->image);
    if (s != status::ok) return s;
    const qovimage& im = out->image;
    if (im.Nx != declared.width || im.Ny != declared.height) return status::corrupt;
    if (declared.channels == 3) {  // RGB pages are opaque
        // Widened so width times height cannot overflow before indexing the alpha bytes.
        const int64_t n = (int64_t)im.Nx * im.Ny;
        for (int64_t i = 0; i < n; i++)
            if (im.data[4 * i + 3] != 255) return status::corrupt;
    }
    return status::ok;
}

status read_pages(input& in, resolved* r, qovarray<page>* pages)
{
    int64_t count = 0;
    // The count is bounded and checked against count * page_record_size bytes still in the stream
    // before either array is sized.
    if (!font4::_intlget_i64(in.r, &count) || !in_range(count, 0, max_pages) ||
        !font4::_intlfits(in.r, count, page_record_size))
        return status::corrupt;
    if (r->pages.resize((long)count) != qovarray_success ||
        pages->resize((long)count) != qovarray_success)
        return status::no_memory;
    for (long p = 0; p < (long)count; p++) {
        page_size& d = r->pages[p];
        int32_t* const fields[] = {&d.channels, &d.width, &d.height};
        // Each page's channels must equal the mode's channel count, so read_header must already
        // have run.
        if (!read_i32s(in.r, fields, 3) || d.channels != mode_channels(r->mode) || d.width <= 0 ||
            d.height <= 0)
            return status::corrupt;
        std::unique_ptr<unsigned char[]> png;
        int64_t length = 0;
        const status s = read_png_blob(in, &png, &length);
        if (s != status::ok) return s;
        if (length == 0) return status::corrupt;  // a page always has pixels
        const status d_s = decode_page(png.get(), (size_t)length, d, &(*pages)[p]);
        if (d_s != status::ok) return d_s;
    }
    return status::ok;
}

// The derived parts: every glyph's box from its slot, the ASCII index.
void complete(resolved* r)
{
    for (int t = 0; t < typeface_count; t++) {
        resolved_face& f = r->faces[t];
        for (long i = 0; i < f.glyphs.size(); i++) {
            resolved_glyph& g = f.glyphs[i];
            // A slot of -1, which glyph_ok allows for a glyph without ink, or any slot outside
            // slot_boxes gets an empty box.
            g.box = g.slot >= 0 && g.slot < r->slot_boxes.size() ? r->slot_boxes[g.slot] : rect();
            // ascii holds the glyph index plus one, so 0 means no glyph: a code 65 glyph at index
            // 0 sets ascii[65] = 1.
            if (g.code < 128) f.ascii[g.code] = (int32_t)i + 1;
        }
    }
    if (r->has_nochar && r->nochar.slot >= 0 && r->nochar.slot < r->slot_boxes.size())
        r->nochar.box = r->slot_boxes[r->nochar.slot];
}

bool read_header(input& in, resolved* r)
{
    int32_t mode = 0, pack = 0, unit = 0, has_nochar = 0;
    int32_t* const header[] = {&mode,          &pack,     &r->spread,      &r->padding,
                               &r->em64,       &r->asked_size, &unit, &r->space_width,
                               &has_nochar};
    if (!read_i32s(in.r, header, 9)) return false;
    // The unit and has_nochar ranges are checked only here; validate_facts repeats the mode and
    // pack checks.
    if (!in_range(mode, 0, 5) || !in_range(pack, 0, 1) || !in_range(unit, 0, 2) ||
        !in_range(has_nochar, 0, 1))
        return false;
    r->mode = (glyph_mode)mode;
    r->pack = (pack_mode)pack;
    r->asked_unit = (size_unit)unit;
    r->has_nochar = has_nochar == 1;
    return true;
}

// ---- checking ----

bool metric_ok(int64_t v) { return in_range(v, -max_metric, max_metric); }
bool metric64_ok(int64_t v) { return in_range(v, -max_metric64, max_metric64); }

bool glyph_ok(const resolved& r, const resolved_glyph& g)
{
    // -1 is the one negative slot allowed; any slot at or past the box count fails.
    if (g.slot < -1 || g.slot >= r.slot_boxes.size()) return false;
    return metric_ok(g.xbearing) && metric_ok(g.ybearing) && in_range(g.width, 0, max_metric) &&
           in_range(g.height, 0, max_metric) && metric64_ok(g.advance64);
}

bool face_ok(const resolved& r, const resolved_face& f)
{
    // Both names must end in a NUL inside their fixed arrays, so they can be used as C strings.
    if (f.family[sizeof f.family - 1] != 0 || f.style[sizeof f.style - 1] != 0) return false;
    if (!metric64_ok(f.ascender64) || !metric64_ok(f.descender64) ||
        !metric64_ok(f.lineheight64) || !metric64_ok(f.underline_position64) ||
        !metric64_ok(f.underline_thickness64))
        return false;
    if (f.has_ranges && !f.present) return false;
    if (!f.present && (f.glyphs.size() > 0 || f.kerning.size() > 0)) return false;
    for (long i = 0; i < f.glyphs.size(); i++) {
        if (!glyph_ok(r, f.glyphs[i])) return false;
        // Codes must strictly rise, which also refuses duplicates.
        if (i > 0 && f.glyphs[i - 1].code >= f.glyphs[i].code) return false;
    }
    for (long i = 0; i < f.kerning.size(); i++) {
        const kern_pair& k = f.kerning[i];
        // Zero amounts are refused, and pairs must strictly ascend by left then right: (65, 86)
        // after (65, 86) or after (65, 90) fails.
        if (k.amount64 == 0 || !metric64_ok(k.amount64)) return false;
        const kern_pair* p = i > 0 ? &f.kerning[i - 1] : nullptr;
        if (p != nullptr && (p->left > k.left || (p->left == k.left && p->right >= k.right)))
            return false;
    }
    return true;
}

bool boxes_ok(const resolved& r)
{
    for (long i = 0; i < r.slot_boxes.size(); i++) {
        const rect& b = r.slot_boxes[i];
        if (b.page < 0 || b.page >= r.pages.size()) return false;
        const page_size& p = r.pages[b.page];
        if (b.x < 0 || b.y < 0 || b.w < 0 || b.h < 0) return false;
        // Widened so x + w cannot overflow int32 before the comparison.
        if ((int64_t)b.x + b.w > p.width || (int64_t)b.y + b.h > p.height) return false;
    }
    return true;
}

// ---- writing ----

void put_i32s(_intlwriter& w, std::initializer_list<int32_t> values)
{
    for (int32_t v : values) font4::_intlput_i32(w, v);
}

void put_glyph(_intlwriter& w, const resolved_glyph& g)
{
    put_i32s(w, {(int32_t)g.code, g.rendered ? 1 : 0, g.slot, g.xbearing * 64, g.ybearing * 64,
                 g.width, g.height, (int32_t)g.advance64});  // checked: far inside int32
}

void put_face(_intlwriter& w, const resolved_face& f)
{
    // The flags word is rebuilt from the two booleans, so it never holds a bit read_face would
    // refuse.
    font4::_intlput_i32(w, (f.present ? flag_present : 0) | (f.has_ranges ? flag_has_ranges : 0));
    font4::_intlput(w, f.family, sizeof f.family);
    font4::_intlput(w, f.style, sizeof f.style);
    put_i32s(w, {(int32_t)f.ascender64, (int32_t)f.descender64, (int32_t)f.lineheight64,
                 (int32_t)f.underline_position64, (int32_t)f.underline_thickness64});
    font4::_intlput_i64(w, f.glyphs.size());
    for (long i = 0; i < f.glyphs.size(); i++) put_glyph(w, f.glyphs[i]);
    font4::_intlput_i64(w, f.kerning.size());
    for (long i = 0; i < f.kerning.size(); i++) {
        const kern_pair& k = f.kerning[i];
        put_i32s(w, {(int32_t)k.left, (int32_t)k.right, k.amount64});
    }
}

// The smallest lossless PNG of a page: its alpha alone for one channel (white pixels), else
// the fewest channels that keep every byte.
status encode_page(const page& p, png_bytes* out)
{
    // Single-channel pages are stored as the alpha of white pixels, the inverse of
    // decode_alpha_png; other pages use whatever layout smallest_png_layout picks for the image.
    const png_layout layout =
        p.channels == 1 ? png_layout::alpha_of_white : smallest_png_layout(p.image);
    return encode_png(p.image, layout, out);
}

bool write_all(FILE* f, const resolved& r, const qovarray<page>& pages, const png_bytes* pngs)
{
    // The writer carries its failure in ok, so the individual puts are not checked and one test at
    // the end covers them all.
    _intlwriter w = {f, true};
    font4::_intlput(w, magic43, sizeof magic43);
    put_i32s(w, {(int32_t)r.mode, (int32_t)r.pack, r.spread, r.padding, r.em64, r.asked_size,
                 (int32_t)r.asked_unit, r.space_width, r.has_nochar ? 1 : 0});
    for (int t = 0; t < typeface_count; t++) put_face(w, r.faces[t]);
    // The nochar glyph is written even when has_nochar is false, because the reader always reads
    // one.
    put_glyph(w, r.nochar);
    font4::_intlput_i64(w, r.slot_boxes.size());
    for (long i = 0; i < r.slot_boxes.size(); i++) {
        const rect& b = r.slot_boxes[i];
        put_i32s(w, {b.page, b.x, b.y, b.w, b.h});
    }
    font4::_intlput_i64(w, pages.size());
    for (long p = 0; p < pages.size(); p++) {
        // Sizes come from the images; facts_describe_pages has already matched them to r.pages, so
        // the reader's checks against the declared size hold.
        put_i32s(w, {pages[p].channels, pages[p].image.Nx, pages[p].image.Ny});
        font4::_intlput_i64(w, (int64_t)pngs[p].size);
        font4::_intlput(w, pngs[p].data.get(), pngs[p].size);
    }
    return w.ok;
}

}  // namespace

bool facts_describe_pages(const resolved& r, const qovarray<page>& pages)
{
    // Compares the pages one by one in order, so a reordering fails even with equal counts.
    if (r.pages.size() != pages.size()) return false;
    for (long p = 0; p < pages.size(); p++) {
        const page_size& d = r.pages[p];
        if (d.channels != pages[p].channels || d.width != pages[p].image.Nx ||
            d.height != pages[p].image.Ny)
            return false;
    }
    return true;
}

status validate_facts(const resolved& r)
{
    if (!in_range((int32_t)r.mode, 0, 5) || !in_range((int32_t)r.pack, 0, 1)) return status::corrupt;
    if (!in_range(r.spread, 0, max_margin) || !in_range(r.padding, 0, max_margin) || r.em64 <= 0 ||
        !metric_ok(r.space_width))
        return status::corrupt;
    for (long p = 0; p < r.pages.size(); p++)
        if (r.pages[p].channels != mode_channels(r.mode) || r.pages[p].width <= 0 ||
            r.pages[p].height <= 0)
            return status::corrupt;
    if (!boxes_ok(r)) return status::corrupt;
    for (int t = 0; t < typeface_count; t++)
        if (!face_ok(r, r.faces[t])) return status::corrupt;
    // A declared nochar must occupy a real slot; -1 is refused here though glyph_ok allows it.
    if (r.has_nochar && (!glyph_ok(r, r.nochar) || r.nochar.slot < 0)) return status::corrupt;
    return status::ok;
}

status read_atlas43(input& in, atlas* a)
{
    std::unique_ptr<resolved> r(new (std::nothrow) resolved);
    if (!r) return status::no_memory;
    int64_t nslots = 0;
    // Header, faces, nochar and slot boxes must come in this order, the order write_all puts them
    // out.
    if (!read_header(in, r.get())) return in.failure();
    for (int32_t t = 0; t < typeface_count; t++)
        if (!read_face(in, t, &r->faces[t])) return in.failure();
    if (!read_glyph(in.r, &r->nochar) || !font4::_intlget_i64(in.r, &nslots) ||
        !read_records(in, nslots, slot_record_size, &r->slot_boxes, read_slot))
        return in.failure();
    const status s = read_pages(in, r.get(), &a->pages);
    if (s != status::ok) return s;
    // Validation waits for the pages because boxes_ok needs every page's declared size; any
    // failure is reported as corrupt.
    if (validate_facts(*r) != status::ok) return status::corrupt;
    // Derived boxes and the ASCII index are filled only after the facts have passed the checks.
    complete(r.get());
    a->version = 43;
    a->mode = r->mode;
    a->pack = r->pack;
    a->spread = r->spread;
    a->padding = r->padding;
    a->em64 = r->em64;
    a->asked_unit = r->asked_unit;
    // The facts move into the atlas, which owns them from here; nothing of r is used afterwards.
    a->facts.set(std::move(r));
    return status::ok;
}

status write_atlas43(FILE* f, const atlas& a)
{
    // An atlas that still has records is checked by validate first; facts_of then gives facts
    // either built in scratch or already held by the atlas.
    if (has_records(a) && validate(a) != status::ok) return status::bad_argument;
    resolved scratch;
    const resolved* r = nullptr;
    status s = facts_of(a, &scratch, &r);
    if (s != status::ok) return s;
    // The same rules the reader applies, so whatever is written can be read back.
    if (validate_facts(*r) != status::ok || !facts_describe_pages(*r, a.pages)) return status::bad_argument;
    // Every page is encoded before the first byte goes out, so a failure writes nothing.
    std::unique_ptr<png_bytes[]> pngs(new (std::nothrow) png_bytes[a.pages.size() + 1]);
    if (!pngs) return status::no_memory;
    // Encoding stops at the first failing page, and since nothing has been written yet the file is
    // left untouched.
    for (long p = 0; p < a.pages.size(); p++)
        if ((s = encode_page(a.pages[p], &pngs[p])) != status::ok) return s;
    return write_all(f, *r, a.pages, pngs.get()) ? status::ok : status::write_failed;
}

}  // namespace atlas
}  // namespace qov
