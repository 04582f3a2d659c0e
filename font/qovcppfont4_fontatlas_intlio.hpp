#ifndef QOVCPPFONT4_FONTATLAS_INTLIO_HPP
#define QOVCPPFONT4_FONTATLAS_INTLIO_HPP

// Internal to the atlas file code: little-endian fields on a stdio stream, with every write
// checked and every read bounded by what the stream still holds, and the glyph and range
// records built on them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "font/qovcppfont4_fontatlas.hpp"

namespace qov
{
namespace font4
{

const long _intlglyphrecordsize = 40;
const long _intlrangeheadersize = 60;  // a range record with S = G = 0

// The first failed fwrite sticks: later puts do nothing.
struct _intlwriter
{
    FILE* f;
    bool ok;
};

void _intlput(_intlwriter& w, const void* p, size_t n);
void _intlput_i32(_intlwriter& w, int32_t v);
void _intlput_i64(_intlwriter& w, int64_t v);
void _intlput_glyph(_intlwriter& w, const qovglyphmetrics& g);
void _intlput_range(_intlwriter& w, const qovfontatlas_glyphrange& r);

// remaining: the bytes the stream still holds, or -1 when it cannot tell (a pipe); arrays then
// grow only as their bytes actually arrive, so a huge count never makes the reader allocate
// more than the stream holds. The first failed read sticks.
struct _intlreader
{
    FILE* f;
    long remaining;
    bool ok;
};

_intlreader _intlreader_open(FILE* f);
bool _intlget(_intlreader& r, void* p, long n);
bool _intlget_i32(_intlreader& r, int32_t* v);
bool _intlget_i64(_intlreader& r, int64_t* v);
bool _intlget_glyph(_intlreader& r, qovglyphmetrics* g);
// count records of recsize bytes can still be in the stream.
bool _intlfits(const _intlreader& r, int64_t count, long recsize);
// n bytes into a new buffer; null when they are not all there (r.ok false) or no memory
// (r.ok still true).
std::unique_ptr<unsigned char[]> _intlget_blob(_intlreader& r, int64_t n);
// One range record; S and G must both equal charindmax - charindmin.
bool _intlget_range(_intlreader& r, qovfontatlas_glyphrange* g);

}  // namespace font4
}  // namespace qov

#endif
