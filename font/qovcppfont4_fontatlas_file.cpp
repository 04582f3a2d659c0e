// The atlas file: little-endian header, range tables, then the texture as PNG bytes.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_fontatlas_intlio.hpp"
#include "foundation/qovatomicfile.hpp"
#include "imglib/qovcppimglib4_imagefile.hpp"
#include "imglib/qovcppimglib4_pngbytes.hpp"

namespace qov
{
namespace font4
{

static const char _localmagic[16] = "qovfontatlas4.1";  // 15 characters and a NUL
static const char* const _localstreamname = "(stream)";

// a and b equal in their first n bytes; equal at once after a position where both hold NUL.
static bool _localstrneq_s(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; i++) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

int qovfontatlas_glyphrange::fwrite(FILE* f) const
{
    if (f == nullptr) return 0;
    _intlwriter w = {f, true};
    _intlput_range(w, *this);
    return w.ok ? qovfont4_success : qovfont4_failure;
}

int qovfontatlas_glyphrange::fread(FILE* f)
{
    if (f == nullptr) return 0;
    _intlreader r = _intlreader_open(f);
    return _intlget_range(r, this) ? qovfont4_success : qovfont4_failure;
}

// Upper bound of any PNG stream of a w x h RGBA image: stored deflate blocks of the filtered
// rows (one filter byte a row), an IDAT chunk header for every 1024 bytes and room for the
// fixed chunks. The exact length is only known after encoding, which is done once.
static long _intlpngbound(long w, long h)
{
    const long raw = (4 * w + 1) * h;
    const long deflated = raw + (raw + 7) / 8 + (raw + 63) / 64 + 11;
    return deflated + 12 * (deflated / 1024 + 1) + 4096;
}

enum _intlsaveresult { _intlsaved, _intlwritefailed, _intlnomemory };

static _intlsaveresult _intlsave(const qovfontatlas& a, FILE* f)
{
    _intlwriter w = {f, true};
    _intlput(w, _localmagic, sizeof _localmagic);
    const int32_t header[] = {a.charheight, a.Nrows, a.Ncols, a.Nglyphs, a.Nfilled, a.TNx, a.TNy,
                              a.rendercontrol.spacewidth, a.rendercontrol.tabwidth,
                              a.rendercontrol.lineheight, a.rendercontrol.lineascender};
    for (int32_t v : header) _intlput_i32(w, v);
    _intlput(w, &a.use_nochar, 1);
    _intlput_glyph(w, a.nocharmetrics);
    _intlput_i64(w, a.ranges.size());
    for (long i = 0; i < a.ranges.size(); i++) _intlput_range(w, a.ranges[i]);

    // An empty texture has no PNG stream: L = 0.
    long written = 0;
    std::unique_ptr<unsigned char[]> png;
    if (a.texture.Nx > 0 && a.texture.Ny > 0) {
        qovimage* texture = const_cast<qovimage*>(&a.texture);  // only read by the encoder
        long buflen = _intlpngbound(a.texture.Nx, a.texture.Ny);
        for (int attempt = 0; attempt < 2; attempt++) {
            png.reset(new (std::nothrow) unsigned char[(size_t)buflen]);
            if (!png) {
                std::puts("qovfontatlas::save: Could not allocate bytebuffer for png storage.");
                return _intlnomemory;
            }
            if (image_to_pngbytes(texture, png.get(), buflen, &written) != qovimage_success)
                return _intlwritefailed;
            if (written <= buflen) break;
            buflen = written;  // the bound was beaten: once more at the size reported
        }
        if (written > buflen) {
            std::printf("qovfontatlas::save: warning, bytebuffer requested was %ld bytes, "
                        "written %ld bytes.\n",
                        buflen, written);
            return _intlwritefailed;
        }
    }
    _intlput_i64(w, written);
    _intlput(w, png.get(), (size_t)written);
    return w.ok ? _intlsaved : _intlwritefailed;
}

static void _intlsavefailed(const char* name)
{
    std::printf("qovfontatlas::save: Could not open file %s for writing.\n", name);
}

int qovfontatlas::save(FILE* f) const
{
    if (f == nullptr) {
        _intlsavefailed(_localstreamname);
        return qovfont4_failure;
    }
    const _intlsaveresult res = _intlsave(*this, f);
    if (res == _intlwritefailed) _intlsavefailed(_localstreamname);
    return res == _intlsaved ? qovfont4_success : qovfont4_failure;
}

// Written to a temporary file beside the target (a fresh mkstemp name, so a crashed run's
// leftover never blocks a save) and renamed over it only when every write and the close
// succeeded: a failed save never leaves a broken file in place of a good one.
int qovfontatlas::save(const char* path) const
{
    if (path == nullptr) {
        _intlsavefailed("(null)");
        return qovfont4_failure;
    }
    atomic_file out;
    if (!out.open(path)) {
        _intlsavefailed(path);
        return qovfont4_failure;
    }
    _intlsaveresult res = _intlsave(*this, out.stream());
    if (res == _intlsaved && !out.commit()) res = _intlwritefailed;
    if (res != _intlsaved) {
        out.discard();
        if (res == _intlwritefailed) _intlsavefailed(path);
        return qovfont4_failure;
    }
    return qovfont4_success;
}

static void _intlcorrupt(const char* name)
{
    std::printf("qovfontatlas::load: Corrupt or truncated atlas file %s.\n", name);
}

// Reads a whole atlas into *a (a fresh object). 1, or -1 after the message that fits.
static int _intlload(qovfontatlas* a, FILE* f, const char* name)
{
    _intlreader r = _intlreader_open(f);
    char magic[sizeof _localmagic] = {};
    if (!_intlget(r, magic, sizeof magic) || !_localstrneq_s(_localmagic, magic, sizeof magic)) {
        std::puts("qovfontatlas::load: Wrong file format.");
        return qovfont4_failure;
    }
    int32_t* const header[] = {&a->charheight,
                               &a->Nrows,
                               &a->Ncols,
                               &a->Nglyphs,
                               &a->Nfilled,
                               &a->TNx,
                               &a->TNy,
                               &a->rendercontrol.spacewidth,
                               &a->rendercontrol.tabwidth,
                               &a->rendercontrol.lineheight,
                               &a->rendercontrol.lineascender};
    for (int32_t* v : header) _intlget_i32(r, v);
    _intlget(r, &a->use_nochar, 1);
    _intlget_glyph(r, &a->nocharmetrics);

    int64_t nranges = 0;
    if (!_intlget_i64(r, &nranges) || !_intlfits(r, nranges, _intlrangeheadersize)) {
        _intlcorrupt(name);
        return qovfont4_failure;
    }
    for (int64_t i = 0; i < nranges; i++) {
        qovfontatlas_glyphrange range;
        if (!_intlget_range(r, &range) || a->ranges.append(range) != qovarray_success) {
            _intlcorrupt(name);
            return qovfont4_failure;
        }
    }

    int64_t pnglength = 0;
    if (!_intlget_i64(r, &pnglength) || !_intlfits(r, pnglength, 1)) {
        _intlcorrupt(name);
        return qovfont4_failure;
    }
    if (pnglength == 0) return qovfont4_success;  // an empty texture is saved as no bytes
    std::unique_ptr<unsigned char[]> png = _intlget_blob(r, pnglength);
    if (!png) {
        if (r.ok)
            std::puts("qovfontatlas::load: Could not allocate bytebuffer for png storage.");
        else
            _intlcorrupt(name);
        return qovfont4_failure;
    }
    if (pngbytes_to_image(png.get(), (long)pnglength, &a->texture) != qovimage_success)
        return qovfont4_failure;
    return qovfont4_success;
}

int qovfontatlas::load(FILE* f)
{
    if (f == nullptr) {
        _intlcorrupt(_localstreamname);
        return qovfont4_failure;
    }
    qovfontatlas fresh;
    if (_intlload(&fresh, f, _localstreamname) != qovfont4_success) return qovfont4_failure;
    *this = std::move(fresh);
    return qovfont4_success;
}

int qovfontatlas::load(const char* path)
{
    FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) {
        std::printf("qovfontatlas::load: Could not open file %s for reading.\n",
                    path != nullptr ? path : "(null)");
        return qovfont4_failure;
    }
    qovfontatlas fresh;
    const int res = _intlload(&fresh, f, path);
    std::fclose(f);
    if (res != qovfont4_success) return qovfont4_failure;
    *this = std::move(fresh);
    return qovfont4_success;
}

int qovfontatlas::savetexture(const char* path) const
{
    qovimage* texture = const_cast<qovimage*>(&this->texture);  // only read by the writer
    return write_image(path, texture) == qovimage_success ? qovfont4_success : qovfont4_failure;
}

}  // namespace font4
}  // namespace qov
