#ifndef QOVCPPIMGLIB4_CODECRECORD_HPP
#define QOVCPPIMGLIB4_CODECRECORD_HPP

// Owners of the codec library's image records for the bridges: one that lends the library an
// image's own pixels, one that holds a record made by the library (both let go on every path),
// and the copy from a library record into an image.

#include "cimglib/qovcimglib4.h"
#include "imglib/qovcppimglib4_intlutil.hpp"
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

// Gives img the size and pixels of a library record. The storage is taken without the zero fill
// of qovimage::resize, since the copy overwrites every byte. -1 with img unchanged when the
// storage cannot be had.
inline int _intl_image_from_record(qovimage* img, const qovcimglib4_image* rec)
{
    if (_intl_raster_resize(&img->data, &img->Nx, &img->Ny, rec->width, rec->height, 4, false) !=
        qovimage_success)
        return qovimage_failure;
    qovimage_region_copy(img->data, img->Nx, img->Ny, rec->data, rec->width, rec->height, 0, 0);
    return qovimage_success;
}

}  // namespace imglib4
}  // namespace qov

#endif
