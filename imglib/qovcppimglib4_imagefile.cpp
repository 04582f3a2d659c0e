#include "imglib/qovcppimglib4_imagefile.hpp"

#include <cerrno>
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
    if (_intl_image_from_record(img, record.handle) != qovimage_success) {
        std::puts("read_image: Error: c++ image failed to allocate.");
        return qovimage_failure;
    }
    return qovimage_success;
}

int write_image(const char* path, qovimage* img)
{
    if (img == nullptr) {
        std::puts("write_image: Error: image pointer is null.");
        return qovimage_failure;
    }
    // The writers only read the record, so they are lent the image's own pixels: no copy and no
    // second image-sized buffer. An empty image lends an empty record, which the library writes
    // as one transparent pixel.
    _intl_borrowed_record borrowed(img);
    qovcimglib4_writeimage(path, &borrowed.rec);
    // The library's writers return nothing and leave their result in errno.
    const bool written = errno == 0;
    return written ? qovimage_success : qovimage_failure;
}

}  // namespace qov
