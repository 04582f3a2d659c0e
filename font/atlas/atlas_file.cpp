// The atlas files: the magic; for 4.1 and 4.2 the 4.1 body both share, the 4.2 block and the
// texture (4.3 is atlas_file43.cpp). Every field goes through the 4.1 code's record readers
// and writers, which bound each read by what the stream still holds.

#include "font/atlas/atlas_file.hpp"

#include <cstring>
#include <utility>

#include "font/atlas/atlas_from41.hpp"
#include "font/atlas/atlas_file43.hpp"
#include "font/atlas/atlas_io.hpp"
#include "font/atlas/atlas_texture.hpp"
#include "font/atlas/png_write.hpp"
#include "font/atlas/resolved.hpp"
#include "font/qovcppfont4_fontatlas_intlio.hpp"
#include "foundation/qovatomicfile.hpp"

namespace qov
{
namespace atlas
{

namespace
{

using font4::_intlreader;
using font4::_intlwriter;


// The most faces a 4.2 block may declare; read_block42 rejects a larger count before any face
// record is read.
const int32_t max_faces = 4;
// One face record as write_block42 lays it out: typeface, two 64-byte name fields and five
// metrics, 4 + 64 + 64 + 20 = 152 bytes, the per-record size handed to read_records.
const long face_record_size = 4 + 64 + 64 + 5 * 4;
const long rect_record_size = 4 * 4;
const long kern_record_size = 4 * 4;

// Reads the fields in the order write_block42 writes them; the && chain stops at the first read
// that fails and reports false.
bool read_face(_intlreader& r, face_info* f)
{
    int32_t* const metrics[] = {&f->ascender64, &f->descender64, &f->lineheight64,
                                &f->underline_position64, &f->underline_thickness64};
    return font4::_intlget_i32(r, &f->typeface) &&
           font4::_intlget(r, f->family, sizeof f->family) &&
           font4::_intlget(r, f->style, sizeof f->style) && read_i32s(r, metrics, 5);
}

// The page is not stored in a 4.2 rectangle record, so x->page keeps its default of 0, the file's
// only page.
bool read_rect(_intlreader& r, rect* x)
{
    int32_t* const fields[] = {&x->x, &x->y, &x->w, &x->h};
    return read_i32s(r, fields, 4);
}

// Code points are stored as int32; reading them into signed locals and casting back means any
// value write_block42 cast to int32_t returns as the same uint32_t.
bool read_kern(_intlreader& r, kern_pair* k)
{
    int32_t left = 0, right = 0;
    int32_t* const fields[] = {&k->typeface, &left, &right, &k->amount64};
    if (!read_i32s(r, fields, 4)) return false;
    k->left = (uint32_t)left;
    k->right = (uint32_t)right;
    return true;
}

// Header fields, no-char record and ranges, as the 4.1 file holds them after its magic.
bool read_body(input& in, font4::qovfontatlas* a)
{
    // The order of these eleven fields must match write_body's header array exactly.
    int32_t* const header[] = {&a->charheight, &a->Nrows, &a->Ncols, &a->Nglyphs, &a->Nfilled,
                               &a->TNx, &a->TNy, &a->rendercontrol.spacewidth,
                               &a->rendercontrol.tabwidth, &a->rendercontrol.lineheight,
                               &a->rendercontrol.lineascender};
    int64_t nranges = 0;
    return read_i32s(in.r, header, 11) && font4::_intlget(in.r, &a->use_nochar, 1) &&
           font4::_intlget_glyph(in.r, &a->nocharmetrics) &&
           font4::_intlget_i64(in.r, &nranges) &&
           read_records(in, nranges, font4::_intlrangeheadersize, &a->ranges,
                        font4::_intlget_range);
}

// Mode and packing are cast as read; validate, run later by read_records_atlas, is what rejects
// unknown values.
bool read_block42(input& in, atlas* a)
{
    int32_t mode = 0, pack = 0, nfaces = 0;
    int32_t* const header[] = {&mode, &pack, &a->spread, &a->padding, &a->em64, &nfaces};
    if (!read_i32s(in.r, header, 6) || nfaces < 0 || nfaces > max_faces) return false;
    a->mode = (glyph_mode)mode;
    a->pack = (pack_mode)pack;
    int64_t nrects = 0, npairs = 0;
    // The rectangle count must equal base.Nfilled from the body, one rectangle per filled slot;
    // any other count fails the read.
    return read_records(in, nfaces, face_record_size, &a->faces, read_face) &&
           font4::_intlget_i64(in.r, &nrects) && nrects == a->base.Nfilled &&
           read_records(in, nrects, rect_record_size, &a->rects, read_rect) &&
           font4::_intlget_i64(in.r, &npairs) &&
           read_records(in, npairs, kern_record_size, &a->kerning, read_kern);
}

// int64 L and L PNG bytes: RGBA for 4.1, alpha-only for 4.2. Both decoded here rather than by
// the codec library, whose reader prints its errors.
status read_texture(input& in, int32_t version, qovimage* texture)
{
    // A length of 0 returns ok with the texture left untouched, so the atlas gets no page.
    std::unique_ptr<unsigned char[]> png;
    int64_t length = 0;
    const status s = read_png_blob(in, &png, &length);
    if (s != status::ok || length == 0) return s;  // length 0: an empty texture
    // Only versions 41 and 42 arrive here, since read_atlas hands 4.3 files to read_atlas43.
    if (version == 42) return decode_alpha_png(png.get(), (size_t)length, texture);
    return decode_rgba_png(png.get(), (size_t)length, texture);
}

// The single texture of a 4.1 or 4.2 file becomes the atlas's one page.
status texture_to_page(atlas* a)
{
    // Moving the texture into page 0 leaves base.texture empty, as atlas.hpp describes for records
    // read from a file.
    qovimage& t = a->base.texture;
    if (t.Nx <= 0 || t.Ny <= 0) return a->pages.resize(0) == qovarray_success ? status::ok
                                                                              : status::no_memory;
    if (a->pages.resize(1) != qovarray_success) return status::no_memory;
    a->pages[0].channels = 1;
    a->pages[0].image = std::move(t);
    return status::ok;
}

// The order matters: complete_from_41 fills in what a 4.1 file lacks before texture_to_page and
// validate, which checks pages against the mode, and facts are resolved only from records that
// passed validate.
status read_records_atlas(input& in, atlas* a)
{
    if (!read_body(in, &a->base)) return in.failure();
    if (a->version == 42 && !read_block42(in, a)) return in.failure();
    status s = read_texture(in, a->version, &a->base.texture);
    if (s == status::ok && a->version == 41) s = complete_from_41(a);
    if (s == status::ok) s = texture_to_page(a);
    if (s == status::ok) s = validate(*a);
    return s == status::ok ? refresh_facts(a) : s;
}

// A short read of the magic is cannot_open when the stream reports an error and wrong_format when
// the file is merely too short.
status read_atlas(FILE* f, atlas* a)
{
    input in{font4::_intlreader_open(f)};
    char magic[sizeof magic43];
    if (!font4::_intlget(in.r, magic, sizeof magic))
        return std::ferror(f) ? status::cannot_open : status::wrong_format;
    // A 4.3 file has its own reader and never passes through the record path below.
    if (std::memcmp(magic, magic43, sizeof magic) == 0) return read_atlas43(in, a);
    if (std::memcmp(magic, magic42, sizeof magic) == 0)
        a->version = 42;
    else if (std::memcmp(magic, magic41, sizeof magic) == 0)
        a->version = 41;
    else
        return status::wrong_format;
    return read_records_atlas(in, a);
}

// Mirrors read_body field for field; a change to one must be made in the other.
void write_body(_intlwriter& w, const font4::qovfontatlas& a)
{
    const int32_t header[] = {a.charheight, a.Nrows, a.Ncols, a.Nglyphs, a.Nfilled, a.TNx, a.TNy,
                              a.rendercontrol.spacewidth, a.rendercontrol.tabwidth,
                              a.rendercontrol.lineheight, a.rendercontrol.lineascender};
    for (int32_t v : header) font4::_intlput_i32(w, v);
    font4::_intlput(w, &a.use_nochar, 1);
    font4::_intlput_glyph(w, a.nocharmetrics);
    font4::_intlput_i64(w, a.ranges.size());
    for (long i = 0; i < a.ranges.size(); i++) font4::_intlput_range(w, a.ranges[i]);
}

// The face count comes from faces.size(); a reader rejects more than max_faces, so an atlas with
// more faces cannot be read back.
void write_block42(_intlwriter& w, const atlas& a)
{
    const int32_t header[] = {(int32_t)a.mode, (int32_t)a.pack,         a.spread,
                              a.padding,       a.em64,                  (int32_t)a.faces.size()};
    for (int32_t v : header) font4::_intlput_i32(w, v);
    for (long i = 0; i < a.faces.size(); i++) {
        const face_info& f = a.faces[i];
        font4::_intlput_i32(w, f.typeface);
        font4::_intlput(w, f.family, sizeof f.family);
        font4::_intlput(w, f.style, sizeof f.style);
        const int32_t metrics[] = {f.ascender64, f.descender64, f.lineheight64,
                                   f.underline_position64, f.underline_thickness64};
        for (int32_t v : metrics) font4::_intlput_i32(w, v);
    }
    font4::_intlput_i64(w, a.rects.size());
    for (long i = 0; i < a.rects.size(); i++) {
        const rect& r = a.rects[i];
        for (int32_t v : {r.x, r.y, r.w, r.h}) font4::_intlput_i32(w, v);
    }
    font4::_intlput_i64(w, a.kerning.size());
    for (long i = 0; i < a.kerning.size(); i++) {
        const kern_pair& k = a.kerning[i];
        // Code points go out through an int32_t cast, undone by read_kern.
        for (int32_t v : {k.typeface, (int32_t)k.left, (int32_t)k.right, k.amount64})
            font4::_intlput_i32(w, v);
    }
}

// The writer starts with its ok flag set, and the result is that flag after every put, checked
// once at the end rather than after each write.
bool write_atlas42(FILE* f, const atlas& a, const png_bytes& png)
{
    _intlwriter w = {f, true};
    font4::_intlput(w, magic42, sizeof magic42);
    write_body(w, a.base);
    write_block42(w, a);
    font4::_intlput_i64(w, (int64_t)png.size);
    font4::_intlput(w, png.data.get(), png.size);
    return w.ok;
}

// Everything that can fail before a byte of a 4.2 file is written: the checks and the
// texture's encoding. 4.2 holds one alpha page and whole-pixel records only.
status prepare42(const atlas& a, png_bytes* png)
{
    // Everything 4.2 cannot express is refused here, before a byte is written: no records, failed
    // validation, a non-positive em, several pages or a multi-channel mode.
    if (!has_records(a) || validate(a) != status::ok || a.em64 <= 0) return status::bad_argument;
    if (a.pages.size() > 1 || mode_channels(a.mode) != 1) return status::bad_argument;
    // With no page the PNG stays unencoded and is written as length 0, which read_texture reads
    // back as an empty texture.
    if (a.pages.size() == 0) return status::ok;  // stored as no bytes
    return encode_png(a.pages[0].image, png_layout::alpha_of_white, png);
}

// Runs write(stream) into the file at path through an atomic file: nothing is replaced unless
// every byte was written.
template <typename Write>
status save_through(const char* path, Write write)
{
    // A failed write returns its own status unchanged, so bad_argument is not reported as
    // write_failed; only a failed commit gives write_failed.
    atomic_file file;
    if (!file.open(path)) return status::cannot_open;
    const status s = write(file.stream());
    if (s != status::ok) return s;  // the file discards its temporary
    return file.commit() ? status::ok : status::write_failed;
}

}  // namespace

// Reads into a fresh atlas and moves it into *out only on ok, so a failed load leaves *out as it
// was; the stream is not closed.
status load(FILE* f, atlas* out)
{
    if (f == nullptr || out == nullptr) return status::bad_argument;
    atlas fresh;
    const status s = read_atlas(f, &fresh);
    if (s == status::ok) *out = std::move(fresh);
    return s;
}

// The file is closed whatever the outcome, before *out is replaced.
status load(const char* path, atlas* out)
{
    if (path == nullptr || out == nullptr) return status::bad_argument;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return status::cannot_open;
    atlas fresh;
    const status s = read_atlas(f, &fresh);
    std::fclose(f);
    if (s == status::ok) *out = std::move(fresh);
    return s;
}

// A negative length, or one longer than the stream still holds, is corrupt before anything is
// allocated; a null blob from a reader still ok means the allocation failed.
status read_png_blob(input& in, std::unique_ptr<unsigned char[]>* png, int64_t* length)
{
    if (!font4::_intlget_i64(in.r, length) || *length < 0 || !font4::_intlfits(in.r, *length, 1))
        return status::corrupt;
    if (*length == 0) return status::ok;
    *png = font4::_intlget_blob(in.r, *length);
    if (!*png) return in.r.ok ? status::no_memory : status::corrupt;
    return status::ok;
}

// Stream saves always write 4.3; 4.2 has its own entry points.
status save(FILE* f, const atlas& a)
{
    if (f == nullptr) return status::bad_argument;
    const status s = write_atlas43(f, a);
    if (s != status::ok) return s;
    // Flushed here so that a write the stream only buffered is checked too.
    return std::fflush(f) == 0 ? status::ok : status::write_failed;
}

status save(const char* path, const atlas& a)
{
    if (path == nullptr) return status::bad_argument;
    // The file at path is replaced only if write_atlas43 returns ok and the commit succeeds.
    return save_through(path, [&](FILE* f) { return write_atlas43(f, a); });
}

// prepare42 runs first, so an atlas 4.2 cannot hold leaves the stream unwritten.
status save_42(FILE* f, const atlas& a)
{
    if (f == nullptr) return status::bad_argument;
    png_bytes png;
    const status s = prepare42(a, &png);
    if (s != status::ok) return s;
    // The flush runs only when every write succeeded; either failure gives write_failed.
    return write_atlas42(f, a, png) && std::fflush(f) == 0 ? status::ok : status::write_failed;
}

// The texture is encoded before the atomic file is opened, so a rejected atlas or a failed
// encoding never creates a temporary file.
status save_42(const char* path, const atlas& a)
{
    if (path == nullptr) return status::bad_argument;
    png_bytes png;
    const status s = prepare42(a, &png);
    if (s != status::ok) return s;
    return save_through(path, [&](FILE* f) {
        return write_atlas42(f, a, png) ? status::ok : status::write_failed;
    });
}

}  // namespace atlas
}  // namespace qov
