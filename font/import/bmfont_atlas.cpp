// A BMFont descriptor and its pages turned into an atlas: every glyph checked against its page,
// the pages brought to the channels the mode keeps, the facts filled as a 4.3 file gives them.

#include "font/import/bmfont_atlas.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "font/atlas/atlas_file.hpp"
#include "font/atlas/atlas_texture.hpp"
#include "font/atlas/resolved.hpp"

namespace qov
{
namespace import
{

namespace
{

// The largest Unicode code point; a char id or kerning code above it is rejected or dropped.
const int64_t most_code = 0x10FFFF;
const int64_t nochar_id = -1;  // the box some tools draw for characters they lack
// The cap on any file read_file takes in: 1 GiB.
const long most_file_bytes = 1L << 30;

// Stores the message in *why and hands back s, so each check can fail in one return.
atlas::status fail(std::string* why, atlas::status s, const std::string& what)
{
    *why = what;
    return s;
}

// What the texture's pixels hold, from the descriptor's field record and channel fields.
atlas::status mode_of(const bmfont_descriptor& d, atlas::glyph_mode* mode, std::string* why)
{
    // A non-empty field type decides the mode on its own; the packed flag and channel fields are
    // only consulted when the descriptor names no distance field.
    const std::string& t = d.field_type;
    if (t == "sdf" || t == "psdf") *mode = atlas::glyph_mode::sdf;
    else if (t == "msdf") *mode = atlas::glyph_mode::msdf;
    else if (t == "mtsdf") *mode = atlas::glyph_mode::mtsdf;
    else if (!t.empty())
        return fail(why, atlas::status::corrupt,
                    "distance field type '" + t + "' is not drawn here (sdf, msdf or mtsdf)");
    else if (d.packed)
        return fail(why, atlas::status::corrupt,
                    "packed pages (a glyph in each channel) are not read");
    // Glyphs in every channel, alpha included: colour glyphs, drawn as they are.
    else if (d.alpha_chnl == 0 && d.red_chnl == 0 && d.green_chnl == 0 && d.blue_chnl == 0)
        *mode = atlas::glyph_mode::color;
    else *mode = d.smooth ? atlas::glyph_mode::aa : atlas::glyph_mode::mono;
    // A distance field needs a positive range, since build derives the spread from it.
    if (atlas::is_distance_field(*mode) && d.distance_range <= 0)
        return fail(why, atlas::status::corrupt, "a distance field without a distanceRange");
    return atlas::status::ok;
}

// One-channel pages keep their value in alpha over white. A page that is opaque everywhere
// holds its glyphs in colour (a descriptor whose alpha channel is "one"): red is the value.
void to_one_channel(qovimage* img)
{
    // Two passes: the first decides, for the whole page, whether every pixel is opaque, and the
    // second takes the value from red when it is and from alpha otherwise.
    const long n = (long)img->Nx * img->Ny;
    bool opaque = true;
    for (long i = 0; i < n && opaque; i++) opaque = img->data[4 * i + 3] == 255;
    for (long i = 0; i < n; i++) {
        unsigned char* p = img->data + 4 * i;
        const unsigned char v = opaque ? p[0] : p[3];
        p[0] = p[1] = p[2] = 255;
        p[3] = v;
    }
}

// Three-channel pages are forced opaque, as page_png on export rejects a non-opaque three-channel
// page.
void to_opaque(qovimage* img)
{
    const long n = (long)img->Nx * img->Ny;
    for (long i = 0; i < n; i++) img->data[4 * i + 3] = 255;
}

std::string char_name(const bmfont_char& c) { return "char " + std::to_string(c.id); }

// Every rectangle inside its page; the page numbers in range.
atlas::status check_chars(const bmfont_descriptor& d, const std::vector<qovimage>& pages,
                          std::string* why)
{
    for (const bmfont_char& c : d.chars) {
        // The no-char id (-1) passes here; every other id must be 0 to 0x10FFFF.
        if (c.id < nochar_id || c.id > most_code)
            return fail(why, atlas::status::corrupt, char_name(c) + " is not a code point");
        if (c.page < 0 || (size_t)c.page >= pages.size())
            return fail(why, atlas::status::corrupt,
                        char_name(c) + " is on page " + std::to_string(c.page) +
                            ", which has no file");
        const qovimage& p = pages[(size_t)c.page];
        // The sums are taken in int64 so that a huge x plus width cannot wrap past the page's
        // size.
        if (c.x < 0 || c.y < 0 || c.width < 0 || c.height < 0 ||
            (int64_t)c.x + c.width > p.Nx || (int64_t)c.y + c.height > p.Ny)
            return fail(why, atlas::status::corrupt,
                        char_name(c) + ": rectangle " + std::to_string(c.x) + "," +
                            std::to_string(c.y) + " " + std::to_string(c.width) + "x" +
                            std::to_string(c.height) + " lies outside page " +
                            std::to_string(c.page) + " (" + std::to_string(p.Nx) + "x" +
                            std::to_string(p.Ny) + ")");
    }
    return atlas::status::ok;
}

void copy_name(const std::string& from, char (&to)[64])
{
    // Cuts to 63 bytes and always terminates; a cut may split a UTF-8 sequence, which json_layout
    // replaces on output.
    const size_t n = std::min(from.size(), sizeof to - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

const char* style_of(const bmfont_descriptor& d)
{
    return d.bold && d.italic ? "Bold Italic" : d.bold ? "Bold" : d.italic ? "Italic" : "";
}

atlas::resolved_glyph glyph_of(const bmfont_char& c, int32_t slot, int32_t base, int32_t pad)
{
    atlas::resolved_glyph g;
    // Only the no-char record has a negative id, and it is stored apart from the face's glyphs, so
    // its code is never looked up.
    g.code = c.id < 0 ? 0 : (uint32_t)c.id;
    g.rendered = true;
    g.slot = slot;
    g.box = atlas::rect{c.x, c.y, c.width, c.height, c.page};
    // The padding is put back into the bearings, as the export takes it out again: base 30,
    // yoffset 5, pad 2 gives ybearing 23, and export's base - ybearing - padding gives 5 back.
    g.xbearing = c.xoffset + pad;
    g.ybearing = base - c.yoffset - pad;
    // The ink size is the rectangle less padding on both sides, never below zero (a 3-pixel box
    // with pad 2 has no ink).
    g.width = std::max(0, c.width - 2 * pad);
    g.height = std::max(0, c.height - 2 * pad);
    // BMFont advances are whole pixels; the atlas keeps 26.6, so 12 becomes 768.
    g.advance64 = (int64_t)c.xadvance * 64;
    return g;
}

// The glyphs in ascending code points, the first record of a code winning; the no-char box.
bool fill_glyphs(const bmfont_descriptor& d, int32_t pad, atlas::resolved* r)
{
    std::vector<const bmfont_char*> order;
    for (const bmfont_char& c : d.chars) order.push_back(&c);
    // A stable sort keeps records of one id in descriptor order, so unique below keeps the first
    // of each.
    std::stable_sort(order.begin(), order.end(),
                     [](const bmfont_char* a, const bmfont_char* b) { return a->id < b->id; });
    const auto same = [](const bmfont_char* a, const bmfont_char* b) { return a->id == b->id; };
    order.erase(std::unique(order.begin(), order.end(), same), order.end());
    atlas::resolved_face& f = r->faces[atlas::regular_typeface];
    // With -1 the smallest id, a no-char record can only sit first after sorting.
    const bool has_box = !order.empty() && order[0]->id == nochar_id;
    const long glyphs = (long)order.size() - (has_box ? 1 : 0);
    // Every record, the no-char box included, gets a slot, so slot i matches order[i]; the face's
    // glyph list leaves that box out.
    if (r->slot_boxes.resize((long)order.size()) != qovarray_success ||
        f.glyphs.resize(glyphs) != qovarray_success)
        return false;
    long n = 0;
    for (size_t i = 0; i < order.size(); i++) {
        const atlas::resolved_glyph g = glyph_of(*order[i], (int32_t)i, d.base, pad);
        r->slot_boxes[(long)i] = g.box;
        if (order[i]->id == nochar_id) {
            r->has_nochar = true;
            r->nochar = g;
            continue;
        }
        // The ASCII table holds the glyph's index plus one.
        if (g.code < 128) f.ascii[g.code] = (int32_t)n + 1;
        // The space width is the space's advance in whole pixels.
        if (g.code == ' ') r->space_width = (int32_t)atlas::whole_pixels(g.advance64);
        f.glyphs[n++] = g;
    }
    return true;
}

bool fill_kerning(const bmfont_descriptor& d, atlas::resolved_face* f)
{
    std::vector<atlas::kern_pair> pairs;
    for (const bmfont_kerning& k : d.kernings) {
        // Zero amounts and codes outside Unicode are dropped rather than failing the import.
        if (k.amount == 0 || k.first < 0 || k.first > most_code || k.second < 0 ||
            k.second > most_code)
            continue;
        pairs.push_back(atlas::kern_pair{atlas::regular_typeface, (uint32_t)k.first,
                                         (uint32_t)k.second, k.amount * 64});
    }
    const auto before = [](const atlas::kern_pair& a, const atlas::kern_pair& b) {
        return a.left < b.left || (a.left == b.left && a.right < b.right);
    };
    std::stable_sort(pairs.begin(), pairs.end(), before);
    // Duplicates are pairs neither before the other; after the stable sort the first listed amount
    // of a pair is kept.
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [&](const atlas::kern_pair& a, const atlas::kern_pair& b) {
                                return !before(a, b) && !before(b, a);
                            }),
                pairs.end());
    // The sorted vector is copied into the face's array, whose resize reports failure by status
    // rather than by throwing.
    if (f->kerning.resize((long)pairs.size()) != qovarray_success) return false;
    for (size_t i = 0; i < pairs.size(); i++) f->kerning[(long)i] = pairs[i];
    return true;
}

atlas::status build(const bmfont_descriptor& d, std::vector<qovimage>* images, atlas::atlas* out,
                    std::string* why)
{
    atlas::glyph_mode mode = atlas::glyph_mode::aa;
    atlas::status s = mode_of(d, &mode, why);
    // Mode and rectangles are checked before any allocation, so a bad descriptor fails without
    // building anything.
    if (s == atlas::status::ok) s = check_chars(d, *images, why);
    if (s != atlas::status::ok) return s;
    if (d.line_height <= 0)
        return fail(why, atlas::status::corrupt, "lineHeight must be a positive number");
    // Padding counts as the atlas's own only when all four sides agree.
    const bool even = d.padding[0] == d.padding[1] && d.padding[1] == d.padding[2] &&
                      d.padding[2] == d.padding[3];
    std::unique_ptr<atlas::resolved> r(new (std::nothrow) atlas::resolved);
    atlas::atlas a;
    if (!r || a.pages.resize((long)images->size()) != qovarray_success ||
        r->pages.resize((long)images->size()) != qovarray_success)
        return atlas::status::no_memory;
    r->mode = mode;
    r->pack = atlas::pack_mode::tight;
    // The spread is half the range rounded up: range 5 gives 3, range 4 gives 2.
    r->spread = atlas::is_distance_field(mode) ? (d.distance_range + 1) / 2 : 0;
    r->padding = even ? d.padding[0] : 0;  // uneven padding: the offsets alone place glyphs
    // The size's sign is ignored; size -32 gives an em of 32 pixels, em64 2048, and a size of 0
    // falls back to the line height.
    const int32_t em = d.size != 0 ? std::abs(d.size) : d.line_height;
    r->em64 = em * 64;
    r->asked_size = em;
    r->asked_unit = atlas::size_unit::pixels;
    atlas::resolved_face& f = r->faces[atlas::regular_typeface];
    f.present = f.has_ranges = true;
    copy_name(d.face, f.family);
    copy_name(style_of(d), f.style);
    f.ascender64 = (int64_t)d.base * 64;
    f.lineheight64 = (int64_t)d.line_height * 64;
    // The descender is what the line height leaves below the baseline: base 30 and lineHeight 36
    // give -6 pixels, -384 in 26.6.
    f.descender64 = f.ascender64 - f.lineheight64;
    // Both fillers fail only when an array cannot grow, hence no_memory.
    if (!fill_glyphs(d, r->padding, r.get()) || !fill_kerning(d, &f))
        return atlas::status::no_memory;
    atlas::take_regular_facts(r.get());
    // Each page is reshaped in place to the channel count the mode keeps, then moved into the
    // atlas.
    const int32_t channels = atlas::mode_channels(mode);
    for (size_t p = 0; p < images->size(); p++) {
        qovimage& img = (*images)[p];
        if (channels == 1) to_one_channel(&img);
        if (channels == 3) to_opaque(&img);
        r->pages[(long)p] = atlas::page_size{channels, img.Nx, img.Ny};
        a.pages[(long)p].channels = channels;
        a.pages[(long)p].image = std::move(img);
    }
    // The images have all been moved from; clearing leaves the caller's vector empty.
    images->clear();
    // The atlas is marked as a version 43 file, the version whose facts r now carries.
    a.version = 43;
    a.mode = mode;
    a.pack = r->pack;
    a.spread = r->spread;
    a.padding = r->padding;
    a.em64 = r->em64;
    a.asked_unit = r->asked_unit;
    a.facts.set(std::move(r));
    // Validation comes last, on the whole atlas, catching values the descriptor allowed but the
    // atlas format cannot hold.
    if (atlas::validate(a) != atlas::status::ok)
        return fail(why, atlas::status::corrupt, "numbers outside what an atlas can hold");
    *out = std::move(a);
    return atlas::status::ok;
}

// The whole file into *bytes; cannot_open with the reason, or too large.
atlas::status read_file(const std::string& path, std::vector<unsigned char>* bytes,
                        std::string* why)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return fail(why, atlas::status::cannot_open, "'" + path + "': " + std::strerror(errno));
    unsigned char buf[1 << 16];
    // Reads in 64 KiB blocks until fread returns zero, then tells end of file from a read error
    // with ferror.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) {
        // The check runs before each append, so the vector never grows past the cap.
        if ((long)(bytes->size() + n) > most_file_bytes)
            return fail(why, atlas::status::corrupt, "'" + path + "' is 1 GiB or more");
        bytes->insert(bytes->end(), buf, buf + n);
    }
    if (std::ferror(f.get()))
        return fail(why, atlas::status::cannot_open, "'" + path + "': read error");
    return atlas::status::ok;
}

// A page's file beside the descriptor; false for a name that leaves its folder.
bool page_path(const std::string& descriptor, const std::string& name, std::string* out)
{
    // Absolute names and backslashes are refused outright; the loop below refuses any ".."
    // component.
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    for (size_t at = 0; at != std::string::npos;) {
        const size_t slash = name.find('/', at);
        const size_t n = slash == std::string::npos ? std::string::npos : slash - at;
        // With n = npos the last component is compared to the end of the name, so "a/.." is
        // refused as well as "../a".
        if (name.compare(at, n, "..") == 0) return false;
        at = slash == std::string::npos ? slash : slash + 1;
    }
    const size_t cut = descriptor.rfind('/');
    *out = (cut == std::string::npos ? std::string() : descriptor.substr(0, cut + 1)) + name;
    return true;
}

atlas::status read_pages(const std::string& path, const bmfont_descriptor& d,
                         std::vector<qovimage>* images, std::string* why)
{
    for (size_t p = 0; p < d.pages.size(); p++) {
        const std::string id = "page " + std::to_string(p) + " '" + d.pages[p] + "'";
        std::string file;
        if (!page_path(path, d.pages[p], &file))
            return fail(why, atlas::status::corrupt, id + " is not a name beside the descriptor");
        std::vector<unsigned char> bytes;
        std::string reason;
        const atlas::status s = read_file(file, &bytes, &reason);
        if (s != atlas::status::ok) return fail(why, s, id + ": " + reason);
        qovimage img;
        const atlas::status decoded = atlas::decode_rgba_png(bytes.data(), bytes.size(), &img);
        // Out of memory is passed up without a message; any other decoding failure, or an empty
        // image, is reported as not a PNG.
        if (decoded == atlas::status::no_memory) return decoded;
        if (decoded != atlas::status::ok || img.Nx <= 0 || img.Ny <= 0)
            return fail(why, atlas::status::corrupt, id + " is not a PNG image");
        images->push_back(std::move(img));
    }
    return atlas::status::ok;
}

atlas::status read_descriptor(const std::string& path, bmfont_descriptor* d, std::string* why)
{
    std::vector<unsigned char> bytes;
    atlas::status s = read_file(path, &bytes, why);
    if (s != atlas::status::ok) return s;
    const unsigned char* b = bytes.data();
    // The syntax is judged from the bytes themselves, and text and XML share one parser told which
    // it reads.
    switch (bmfont_syntax_of(b, bytes.size())) {
        case bmfont_syntax::binary: s = parse_bmfont_binary(b, bytes.size(), d, why); break;
        case bmfont_syntax::text: s = parse_bmfont_text(b, bytes.size(), false, d, why); break;
        case bmfont_syntax::xml: s = parse_bmfont_text(b, bytes.size(), true, d, why); break;
        default: return fail(why, atlas::status::wrong_format, "not a BMFont descriptor");
    }
    return s;
}

}  // namespace

atlas::status bmfont_to_atlas(const bmfont_descriptor& d, std::vector<qovimage>* pages,
                              atlas::atlas* out, std::string* why)
{
    if (pages == nullptr || out == nullptr || why == nullptr) return atlas::status::bad_argument;
    try {
        // build throws bad_alloc from the standard containers; it is turned into no_memory here as
        // in read_bmfont.
        return build(d, pages, out, why);
    } catch (const std::bad_alloc&) {  // the standard containers' way of saying no memory
        return atlas::status::no_memory;
    }
}

atlas::status read_bmfont(const char* path, atlas::atlas* out, std::string* why)
{
    if (path == nullptr || out == nullptr || why == nullptr) return atlas::status::bad_argument;
    try {
        bmfont_descriptor d;
        std::vector<qovimage> pages;
        atlas::status s = read_descriptor(path, &d, why);
        // Each step runs only when the one before succeeded, so *why holds the first failure.
        if (s == atlas::status::ok) s = read_pages(path, d, &pages, why);
        if (s == atlas::status::ok) s = build(d, &pages, out, why);
        return s;
    } catch (const std::bad_alloc&) {
        return atlas::status::no_memory;
    }
}

}  // namespace import
}  // namespace qov
