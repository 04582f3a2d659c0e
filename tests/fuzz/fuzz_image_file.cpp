// The codec's file readers through the format dispatch: the bytes become a file without an
// extension, so the reader is chosen by the file's first bytes alone (BMP, PNG or JPEG).
// Checked beyond memory safety: the record afterwards is either empty or holds width * height
// RGBA pixels, every one of them readable.

#include <cstdint>

#include "cimglib/qovcimglib4.h"
#include "tests/fuzz/fuzz_support.hpp"

namespace
{

void check_record(const qovcimglib4_image* img)
{
    if (img->width == 0 && img->height == 0) {
        if (img->data != nullptr) qov::fuzz::fail("empty record keeps pixel memory");
        return;
    }
    if (img->width <= 0 || img->height <= 0 || img->data == nullptr)
        qov::fuzz::fail("record neither empty nor a picture");
    const int64_t bytes = 4 * (int64_t)img->width * img->height;
    if (bytes >= ((int64_t)1 << 31)) qov::fuzz::fail("record past 2^31 bytes");
    // Touch every row's last byte: a short allocation shows under the address sanitizer.
    unsigned sum = 0;
    for (int64_t row = 1; row <= img->height; row++) sum += img->data[row * 4 * img->width - 1];
    volatile unsigned sink = sum;
    (void)sink;
}

// The BMP reader gives a truncated file its declared size, the missing rows transparent, and
// libjpeg fills a truncated JPEG's missing rows grey: a hundred bytes may legally declare a
// picture of hundreds of megabytes, which takes seconds and can pass the fuzzer's memory limit
// while teaching it nothing the small ones do not. Such inputs are skipped.
const int64_t max_declared_pixels = (int64_t)1 << 22;

int64_t declared_bmp_pixels(const uint8_t* data, size_t size)
{
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return 0;
    auto le32 = [&](size_t at) {
        return (int32_t)((uint32_t)data[at] | (uint32_t)data[at + 1] << 8 |
                         (uint32_t)data[at + 2] << 16 | (uint32_t)data[at + 3] << 24);
    };
    const int64_t w = le32(18), h = le32(22);
    return (w < 0 ? -w : w) * (h < 0 ? -h : h);
}

// Size of the first start-of-frame marker (FF C0-CF but C4, C8, CC: height, then width).
int64_t declared_jpeg_pixels(const uint8_t* data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
    for (size_t i = 2; i + 9 <= size; i++) {
        const uint8_t m = data[i + 1];
        if (data[i] != 0xFF || m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC)
            continue;
        const int64_t h = (int64_t)data[i + 5] << 8 | data[i + 6];
        const int64_t w = (int64_t)data[i + 7] << 8 | data[i + 8];
        return w * h;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qov::fuzz::quiet_stdout();
    if (declared_bmp_pixels(data, size) > max_declared_pixels ||
        declared_jpeg_pixels(data, size) > max_declared_pixels)
        return 0;
    const char* path = qov::fuzz::write_scratch_file(data, size);
    if (path == nullptr) return 0;
    qovcimglib4_image* img = nullptr;
    // A record that already holds pixels, as a caller's would: the reader must replace or empty
    // it, never leave a mix.
    if (qovcimglib4_image_new(&img, 3, 2) == qovcimglib4_success) {
        qovcimglib4_readimage(path, img);
        check_record(img);
    }
    qovcimglib4_image_delete(&img);
    qov::fuzz::remove_scratch_file();
    return 0;
}
