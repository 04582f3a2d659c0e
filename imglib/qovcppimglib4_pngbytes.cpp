/*
 * Bridges a qovimage to the codec library's PNG byte functions. Encoding lends the library the
 * image's own pixels; decoding fills a library-owned record that is then copied into the image.
 */
#include "imglib/qovcppimglib4_pngbytes.hpp"

#include "imglib/qovcppimglib4_codecrecord.hpp"

namespace qov
{

using namespace imglib4;

long image_to_pngbytes_bytesneeded(qovimage* img)
{
    if (img == nullptr) return 0;
    _intl_borrowed_record borrowed(img);
    return qovcimglib4_pngbytebufferlen(&borrowed.rec);
}

int image_to_pngbytes(qovimage* img, unsigned char* buf, long buflen, long* written)
{
    if (img == nullptr) return qovimage_failure;
    _intl_borrowed_record borrowed(img);
    long n = 0;
    const int r = qovcimglib4_pngbytebuffer_from_img(&borrowed.rec, buf, buflen, &n);
    // The length is passed on even when the library reports failure.
    if (written != nullptr) *written = n;
    return (r == qovcimglib4_failure) ? qovimage_failure : qovimage_success;
}

int pngbytes_to_image(unsigned char* buf, long buflen, qovimage* img)
{
    if (img == nullptr) return qovimage_failure;
    _intl_owned_record record;
    // img is written only after the library has accepted the bytes, so a rejected stream leaves it
    // unchanged.
    if (record.make(1, 1) != qovcimglib4_success) return qovimage_failure;
    if (qovcimglib4_pngbytebuffer_to_img(record.handle, buf, buflen) == qovcimglib4_failure)
        return qovimage_failure;
    return _intl_image_from_record(img, record.handle);
}

}  // namespace qov
