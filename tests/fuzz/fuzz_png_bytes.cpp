// PNG bytes in memory to an image, through the codec's export and through the raster bridge.
// Checked beyond memory safety: both paths agree; the bridge leaves the image untouched when it
// fails; a decoded image encodes and decodes again to the same pixels.

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "cimglib/qovcimglib4.h"
#include "imglib/qovcppimglib4_pngbytes.hpp"
#include "imglib/qovcppimglib4_qovimage.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace
{

// The re-encoding runs the whole compressor: keep it to pictures that stay quick.
const int64_t roundtrip_max_pixels = (int64_t)1 << 18;

struct record_owner
{
    qovcimglib4_image* img = nullptr;
    ~record_owner() { qovcimglib4_image_delete(&img); }
};

bool same_pixels(const qovcimglib4_image* a, const qov::qovimage& b)
{
    if (a->width != b.Nx || a->height != b.Ny) return false;
    if (a->width == 0) return true;
    return std::memcmp(a->data, b.data, 4 * (size_t)a->width * a->height) == 0;
}

void check_roundtrip(const qovcimglib4_image* img)
{
    if ((int64_t)img->width * img->height > roundtrip_max_pixels) return;
    const long len = qovcimglib4_pngbytebufferlen(img);
    if (len <= 0) qov::fuzz::fail("decoded picture has no PNG length");
    std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[(size_t)len]);
    if (!buf) return;
    long written = 0;
    qovcimglib4_pngbytebuffer_from_img(img, buf.get(), len, &written);
    if (written != len) qov::fuzz::fail("PNG length differs from the stream written");
    record_owner again;
    if (qovcimglib4_image_new(&again.img, 1, 1) != qovcimglib4_success) return;
    if (qovcimglib4_pngbytebuffer_to_img(again.img, buf.get(), len) != qovcimglib4_success)
        qov::fuzz::fail("re-encoded picture does not decode");
    if (again.img->width != img->width || again.img->height != img->height ||
        std::memcmp(again.img->data, img->data, 4 * (size_t)img->width * img->height) != 0)
        qov::fuzz::fail("re-encoded picture decodes to other pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qov::fuzz::quiet_stdout();
    unsigned char* bytes = const_cast<unsigned char*>(data);  // the readers only read

    record_owner rec;
    if (qovcimglib4_image_new(&rec.img, 1, 1) != qovcimglib4_success) return 0;
    const int32_t c_result = qovcimglib4_pngbytebuffer_to_img(rec.img, bytes, (long)size);

    qov::qovimage image;
    if (image.resize(2, 3) != qov::qovimage_success) return 0;
    for (int i = 0; i < 24; i++) image.data[i] = (unsigned char)(7 * i + 1);
    qov::qovimage before = image;
    const int bridge_result = qov::pngbytes_to_image(bytes, (long)size, &image);

    if ((c_result == qovcimglib4_success) != (bridge_result == qov::qovimage_success))
        qov::fuzz::fail("codec and bridge disagree on success");
    if (bridge_result != qov::qovimage_success) {
        if (image.Nx != 2 || image.Ny != 3 || std::memcmp(image.data, before.data, 24) != 0)
            qov::fuzz::fail("failed bridge changed the image");
        return 0;
    }
    if (!same_pixels(rec.img, image)) qov::fuzz::fail("codec and bridge decode differently");
    if (rec.img->width > 0) check_roundtrip(rec.img);
    return 0;
}
