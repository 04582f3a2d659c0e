#include "imglib/qovcppimglib4_imagefile.hpp"

#include <cstdio>

#include "imglib/qovcppimglib4_codecrecord.hpp"

namespace qov
{

using namespace imglib4;

int read_image(const char* path, qovimage* img)
{
    if (img == nullptr) {
        std::puts("read_image: Error: image pointer is null.");
        return qovimage_failure;
    }
    _intl_owned_record record;
    if (record.make(1, 1) != qovcimglib4_success) {
        std::puts("read_image: Error: c image struct failed to allocate.");
        return qovimage_failure;
    }
    qovcimglib4_readimage(path, record.handle);
    const qovcimglib4_image* rec = record.handle;
    if (img->resize(rec->width, rec->height) != qovimage_success) {
        std::puts("read_image: Error: c++ image failed to allocate.");
        return qovimage_failure;
    }
    qovimage_region_copy(img->data, img->Nx, img->Ny, rec->data, rec->width, rec->height, 0, 0);
    return qovimage_success;
}

int write_image(const char* path, qovimage* img)
{
    if (img == nullptr) {
        std::puts("write_image: Error: image pointer is null.");
        return qovimage_failure;
    }
    _intl_owned_record record;
    if (record.make(img->Nx, img->Ny) != qovcimglib4_success) {
        std::puts("write_image: Error: c image struct failed to allocate.");
        return qovimage_failure;
    }
    qovcimglib4_image* rec = record.handle;
    qovimage_region_copy(rec->data, rec->width, rec->height, img->data, img->Nx, img->Ny, 0, 0);
    qovcimglib4_writeimage(path, rec);
    return qovimage_success;
}

}  // namespace qov
