#ifndef QOV_ATLAS_ATLAS_IO_HPP
#define QOV_ATLAS_ATLAS_IO_HPP

// Internal to the atlas file code: bounded record reading shared by the 4.2 and 4.3 parts. Every
// read goes through the 4.1 code's readers, which bound it by what the stream still holds.

#include <cstdint>
#include <memory>

#include "font/atlas/status.hpp"
#include "font/qovcppfont4_fontatlas_intlio.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

// The 16 magic bytes of each version: 15 characters and a NUL.
const char magic41[16] = "qovfontatlas4.1";
const char magic42[16] = "qovfontatlas4.2";
const char magic43[16] = "qovfontatlas4.3";

const int32_t max_margin = 1024;  // largest spread or padding

// Largest size of a pixel metric that a layout or an export reads (bearings, advances, face
// metrics, kerning), either way. A font's 16-bit units at the builder's largest em (2000 px)
// and smallest units per em (16) stay below 2^23 pixels; this bound keeps sums of a few such
// numbers and the padding well inside int32.
const int64_t max_metric = (int64_t)1 << 24;
const int64_t max_metric64 = max_metric * 64;  // the same in 26.6

inline bool in_range(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// A reader and whether its last failure was an allocation rather than the bytes.
struct input
{
    font4::_intlreader r;
    bool no_memory = false;
    status failure() const { return no_memory ? status::no_memory : status::corrupt; }
};

inline bool out_of_memory(input& in)
{
    in.no_memory = true;
    return false;
}

// count records of recsize bytes, each read by read_one(r, &element). The count is checked
// against what the stream holds before anything is allocated; from a pipe, whose length is
// unknown, the array grows only as records arrive.
template <typename T, typename ReadOne>
bool read_records(input& in, int64_t count, long recsize, qovarray<T>* out, ReadOne read_one)
{
    if (!font4::_intlfits(in.r, count, recsize)) return false;
    const bool sized = in.r.remaining >= 0;
    if (out->resize(sized ? (long)count : 0) != qovarray_success) return out_of_memory(in);
    for (long i = 0; i < (long)count; i++) {
        if (!sized && out->resize_insert(i + 1) != qovarray_success) return out_of_memory(in);
        if (!read_one(in.r, &(*out)[i])) return false;
    }
    return true;
}

inline bool read_i32s(font4::_intlreader& r, int32_t* const* fields, int n)
{
    for (int i = 0; i < n; i++)
        if (!font4::_intlget_i32(r, fields[i])) return false;
    return true;
}

// Reads an int64 length and that many PNG bytes into *png (empty for length 0). ok, corrupt,
// no_memory.
status read_png_blob(input& in, std::unique_ptr<unsigned char[]>* png, int64_t* length);

}  // namespace atlas
}  // namespace qov

#endif
