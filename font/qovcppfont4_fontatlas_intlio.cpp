/*
 * Encodes the atlas file's fields as little-endian bytes on a stdio stream and decodes them back.
 * Every put shares one _intlwriter whose ok flag drops on the first short fwrite and silences
 * later puts, so callers test it once at the end. Reads go through an _intlreader that first
 * measures the bytes left. Any request larger than that is refused before reading. When the size
 * is unknown, arrays and blobs grow chunk by chunk as the bytes arrive. Glyph and range records
 * are composed of these primitives.
 */
#include "font/qovcppfont4_fontatlas_intlio.hpp"

#include <cstring>
#include <new>
#include <utility>

namespace qov
{
namespace font4
{

static void _localstore_u32(unsigned char* p, uint32_t v)
{
    // Byte i holds bits 8i ... 8i+7: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> (8 * i));
}

static uint32_t _localload_u32(const unsigned char* p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= (uint32_t)p[i] << (8 * i);
    return v;
}

// ---- writing ---------------------------------------------------------------------------------

void _intlput(_intlwriter& w, const void* p, size_t n)
{
    // A zero-length put never calls fwrite, so p may be null then, as for an empty texture.
    if (w.ok && n > 0 && std::fwrite(p, 1, n, w.f) != n) w.ok = false;
}

void _intlput_i32(_intlwriter& w, int32_t v)
{
    unsigned char b[4];
    // The unsigned cast keeps the two's complement bits: -1 is stored as ff ff ff ff.
    _localstore_u32(b, (uint32_t)v);
    _intlput(w, b, 4);
}

void _intlput_i64(_intlwriter& w, int64_t v)
{
    unsigned char b[8];
    // Low word first, then high, keeping the whole 64-bit value little-endian.
    _localstore_u32(b, (uint32_t)((uint64_t)v & 0xffffffffu));
    _localstore_u32(b + 4, (uint32_t)((uint64_t)v >> 32));
    _intlput(w, b, 8);
}

// haschar, 3 reserved zeros, five int32, hasvertical, 3 reserved zeros, three int32.
void _intlput_glyph(_intlwriter& w, const qovglyphmetrics& g)
{
    // Zero-initialised, so the reserved bytes 1-3 and 25-27 go out as zeros; 4 + 5*4 + 4 + 3*4 =
    // 40 bytes.
    unsigned char b[_intlglyphrecordsize] = {};
    b[0] = g.haschar;
    _localstore_u32(b + 4, (uint32_t)g.width);
    _localstore_u32(b + 8, (uint32_t)g.height);
    _localstore_u32(b + 12, (uint32_t)g.xbearing);
    _localstore_u32(b + 16, (uint32_t)g.ybearing);
    _localstore_u32(b + 20, (uint32_t)g.hadvance);
    b[24] = g.hasvertical;
    _localstore_u32(b + 28, (uint32_t)g.vxbearing);
    _localstore_u32(b + 32, (uint32_t)g.vybearing);
    _localstore_u32(b + 36, (uint32_t)g.vadvance);
    _intlput(w, b, sizeof b);
}

void _intlput_range(_intlwriter& w, const qovfontatlas_glyphrange& r)
{
    // 13 fields plus the two counts make 15 * 4 = 60 bytes, the size of a range with no entries
    // (_intlrangeheadersize).
    const int32_t fields[] = {r.charheight,         r.typefacetype,       r.charindmin,
                              r.charindmax,         r.gstats.width,       r.gstats.height,
                              r.gstats.ascender,    r.gstats.descender,   r.gstats.advance,
                              r.fmetrics.ascender,  r.fmetrics.descender, r.fmetrics.height,
                              r.fmetrics.max_advance};
    for (int32_t v : fields) _intlput_i32(w, v);
    _intlput_i32(w, (int32_t)r.slots.size());
    for (long i = 0; i < r.slots.size(); i++) _intlput_i32(w, r.slots[i]);
    _intlput_i32(w, (int32_t)r.gmetrics.size());
    for (long i = 0; i < r.gmetrics.size(); i++) _intlput_glyph(w, r.gmetrics[i]);
}

// ---- reading ---------------------------------------------------------------------------------

_intlreader _intlreader_open(FILE* f)
{
    _intlreader r = {f, -1, true};
    const long pos = std::ftell(f);
    // With no readable position, remaining stays -1 and reads are bounded only by the stream
    // itself.
    if (pos < 0) return r;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        // Clears the error left by the failed seek, so later reads on the stream are not refused
        // for it.
        std::clearerr(f);
        return r;
    }
    const long end = std::ftell(f);
    // remaining is set only when the seek back to the starting position succeeded.
    if (std::fseek(f, pos, SEEK_SET) == 0 && end >= pos) r.remaining = end - pos;
    return r;
}

bool _intlget(_intlreader& r, void* p, long n)
{
    // The assignment both makes the failure sticky and returns false; an oversized request reads
    // nothing.
    if (!r.ok || n < 0 || (r.remaining >= 0 && n > r.remaining)) return r.ok = false;
    if (n > 0 && std::fread(p, 1, (size_t)n, r.f) != (size_t)n) return r.ok = false;
    if (r.remaining >= 0) r.remaining -= n;
    return true;
}

bool _intlget_i32(_intlreader& r, int32_t* v)
{
    unsigned char b[4];
    if (!_intlget(r, b, 4)) return false;
    *v = (int32_t)_localload_u32(b);
    return true;
}

bool _intlget_i64(_intlreader& r, int64_t* v)
{
    unsigned char b[8];
    if (!_intlget(r, b, 8)) return false;
    *v = (int64_t)((uint64_t)_localload_u32(b) | ((uint64_t)_localload_u32(b + 4) << 32));
    return true;
}

static void _localdecode_glyph(const unsigned char* p, qovglyphmetrics* g)
{
    g->haschar = p[0];
    g->width = (int32_t)_localload_u32(p + 4);
    g->height = (int32_t)_localload_u32(p + 8);
    g->xbearing = (int32_t)_localload_u32(p + 12);
    g->ybearing = (int32_t)_localload_u32(p + 16);
    g->hadvance = (int32_t)_localload_u32(p + 20);
    g->hasvertical = p[24];
    g->vxbearing = (int32_t)_localload_u32(p + 28);
    g->vybearing = (int32_t)_localload_u32(p + 32);
    g->vadvance = (int32_t)_localload_u32(p + 36);
}

bool _intlget_glyph(_intlreader& r, qovglyphmetrics* g)
{
    unsigned char b[_intlglyphrecordsize];
    if (!_intlget(r, b, sizeof b)) return false;
    _localdecode_glyph(b, g);
    return true;
}

bool _intlfits(const _intlreader& r, int64_t count, long recsize)
{
    // Dividing remaining by recsize, rather than multiplying count by it, cannot overflow. With
    // 100 bytes left and 40-byte records, counts up to 2 fit.
    return count >= 0 && (r.remaining < 0 || count <= r.remaining / recsize);
}

// Reads count records of recsize bytes into out, decoding each with decode(bytes, element).
template <typename T, typename Decode>
static bool _localget_array(_intlreader& r, int64_t count, long recsize, qovarray<T>* out,
                            Decode decode)
{
    if (!_intlfits(r, count, recsize)) return r.ok = false;
    // With a known size, the fits check already proves the bytes exist, so the array is sized at
    // once. Otherwise it grows only after each chunk has been read.
    const bool sized = r.remaining >= 0;
    if (sized && out->resize((long)count) != qovarray_success) return r.ok = false;
    if (!sized) out->resize(0);
    unsigned char buf[4000];
    // 4000 / 40 = 100 glyph records, or 1000 slots, per chunk.
    const long perchunk = (long)sizeof buf / recsize;
    for (int64_t done = 0; done < count;) {
        const long k = (long)(count - done < perchunk ? count - done : perchunk);
        if (!_intlget(r, buf, k * recsize)) return false;
        // The array grows to done + k elements before the chunk just read is decoded into them.
        if (!sized && out->resize_insert((long)done + k) != qovarray_success) return r.ok = false;
        for (long j = 0; j < k; j++) decode(buf + j * recsize, &(*out)[(long)done + j]);
        done += k;
    }
    return true;
}

std::unique_ptr<unsigned char[]> _intlget_blob(_intlreader& r, int64_t n)
{
    std::unique_ptr<unsigned char[]> buf;
    if (!_intlfits(r, n, 1)) {
        r.ok = false;
        return buf;
    }
    if (r.remaining >= 0) {
        buf.reset(new (std::nothrow) unsigned char[(size_t)n + 1]);
        // A short read drops the buffer and leaves r.ok false, which tells it apart from an
        // allocation failure.
        if (buf && !_intlget(r, buf.get(), (long)n)) buf.reset();
        return buf;
    }
    int64_t capacity = 0;
    for (int64_t done = 0; done < n;) {
        if (done == capacity) {
            // The capacity starts at 65536 and doubles, capped at n: for n = 200000 it goes 65536,
            // 131072, 200000.
            const int64_t grown = capacity == 0 ? 65536 : capacity * 2;
            capacity = grown < n ? grown : n;
            std::unique_ptr<unsigned char[]> bigger(new (std::nothrow)
                                                        unsigned char[(size_t)capacity]);
            // Out of memory: null with r.ok still true, so the caller reports memory rather than
            // corruption.
            if (!bigger) return nullptr;
            if (done > 0) std::memcpy(bigger.get(), buf.get(), (size_t)done);
            buf = std::move(bigger);
        }
        const int64_t k = capacity - done;
        // Each pass reads exactly the bytes that fill the current capacity.
        if (!_intlget(r, buf.get() + done, (long)k)) return nullptr;
        done += k;
    }
    return buf;
}

bool _intlget_range(_intlreader& r, qovfontatlas_glyphrange* g)
{
    int32_t* const fields[] = {&g->charheight,         &g->typefacetype,
                               &g->charindmin,         &g->charindmax,
                               &g->gstats.width,       &g->gstats.height,
                               &g->gstats.ascender,    &g->gstats.descender,
                               &g->gstats.advance,     &g->fmetrics.ascender,
                               &g->fmetrics.descender, &g->fmetrics.height,
                               &g->fmetrics.max_advance};
    for (int32_t* v : fields)
        if (!_intlget_i32(r, v)) return false;
    // Computed in int64, so the difference of two int32 values cannot overflow. A negative count
    // fails the count >= 0 test in _intlfits.
    const int64_t entries = (int64_t)g->charindmax - (int64_t)g->charindmin;
    int32_t s = 0;
    // A count other than the code-point span marks the record corrupt.
    if (!_intlget_i32(r, &s) || s != entries) return r.ok = false;
    if (!_localget_array(r, s, 4, &g->slots, [](const unsigned char* p, int32_t* v) {
            *v = (int32_t)_localload_u32(p);
        }))
        return false;
    int32_t n = 0;
    if (!_intlget_i32(r, &n) || n != entries) return r.ok = false;
    return _localget_array(r, n, _intlglyphrecordsize, &g->gmetrics, _localdecode_glyph);
}

}  // namespace font4
}  // namespace qov
