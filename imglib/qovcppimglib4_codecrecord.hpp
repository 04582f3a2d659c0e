#ifndef QOVCPPIMGLIB4_CODECRECORD_HPP
#define QOVCPPIMGLIB4_CODECRECORD_HPP

// Owners of the codec library's image records for the bridges: one that lends the library an
// image's own pixels, one that holds a record made by the library. Both let go on every path.

#include "cimglib/qovcimglib4.h"
#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{
namespace imglib4
{

// A record on the stack around an image's own pixels, for library calls that only read them.
// Cleared to 0 x 0 and null when it goes out of scope, so no pointer to the pixels outlives the
// call; never handed to qovcimglib4_image_delete.
class _intl_borrowed_record
{
  public:
    qovcimglib4_image rec;

    explicit _intl_borrowed_record(const qovimage* img)
    {
        rec.width = img->Nx;
        rec.height = img->Ny;
        rec.data = img->data;
    }
    ~_intl_borrowed_record()
    {
        rec.width = 0;
        rec.height = 0;
        rec.data = nullptr;
    }
    _intl_borrowed_record(const _intl_borrowed_record&) = delete;
    _intl_borrowed_record& operator=(const _intl_borrowed_record&) = delete;
};

// A handle to a record on the library's heap, released with qovcimglib4_image_delete when it
// goes out of scope (also when image_new failed half-way and left an empty record behind).
class _intl_owned_record
{
  public:
    qovcimglib4_image* handle = nullptr;

    _intl_owned_record() = default;
    ~_intl_owned_record() { qovcimglib4_image_delete(&handle); }
    _intl_owned_record(const _intl_owned_record&) = delete;
    _intl_owned_record& operator=(const _intl_owned_record&) = delete;

    // qovcimglib4_image_new into the handle: 0, or -1 when the record could not be made.
    int make(int w, int h) { return qovcimglib4_image_new(&handle, w, h); }
};

}  // namespace imglib4
}  // namespace qov

#endif
