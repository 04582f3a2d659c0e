// PNG files and PNG bytes in memory, checked against libpng called directly.
#include "tests/cimglib/cimglib_builders.hpp"
#include "tests/cimglib/cimglib_reference.h"
#include "tests/foundation/hugepage_probe.hpp"

#include <png.h>

#include <algorithm>
#include <cstdlib>

using namespace cimglibtest;

namespace
{

// RGBA pixels decoded by libpng's low-level interface; empty on failure.
Picture ref_decode(const std::string &path)
{
    int w = 0, h = 0;
    unsigned char *rgba = nullptr;
    Picture p;
    // When libpng cannot read the file, the Picture returned has no pixels.
    if (ref_png_read_rgba8(path.c_str(), &w, &h, &rgba) != 0)
        return p;
    p.w = w;
    p.h = h;
    // Pixels are copied row-major, four bytes each, into p.px.
    for (size_t i = 0; i < (size_t)w * h; i++)
        p.px.push_back({rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]});
    // The buffer was malloc'd by ref_png_read_rgba8, so free releases it.
    free(rgba);
    return p;
}

// RGBA pixels decoded by libpng's simplified interface, for files whose samples libpng
// converts with gamma (16-bit ones).
Picture simplified_decode(const std::string &path)
{
    // The simplified interface needs a zeroed png_image with its version set before begin_read.
    png_image pimg{};
    pimg.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_file(&pimg, path.c_str()))
        return p;
    // The format is set only after begin_read has filled in the header, and always before
    // PNG_IMAGE_SIZE. That macro sizes the buffer from width, height and format, so setting the
    // format later would size the buffer wrongly.
    pimg.format = PNG_FORMAT_RGBA;
    Bytes buf(PNG_IMAGE_SIZE(pimg));
    // A row stride of 0 means tightly packed rows; no background or colour map is needed for RGBA
    // output.
    if (png_image_finish_read(&pimg, nullptr, buf.data(), 0, nullptr))
    {
        p.w = (int32_t)pimg.width;
        p.h = (int32_t)pimg.height;
        for (size_t i = 0; i < (size_t)p.w * p.h; i++)
            p.px.push_back({buf[i * 4], buf[i * 4 + 1], buf[i * 4 + 2], buf[i * 4 + 3]});
    }
    // Called on both the success and the failure path of finish_read.
    png_image_free(&pimg);
    return p;
}

// Resizes img to the Picture's size and writes every pixel into it. A failed resize ends only this
// helper, through ASSERT, while the caller carries on with a test already marked failed.
void load(Image &img, const Picture &p)
{
    ASSERT_EQ(qovcimglib4_image_resize(img.get(), p.w, p.h), qovcimglib4_success);
    for (int32_t y = 0; y < p.h; y++)
        for (int32_t x = 0; x < p.w; x++)
        {
            Rgba c = p.at(x, y);
            qovcimglib4_set_pixel_RGBA(img.get(), x, y, c[0], c[1], c[2], c[3]);
        }
}

// Asks for the stream length, allocates that many bytes (none if the length is 0 or negative) and
// fills them. The length written back must equal the one reported; starting out at -1 shows it was
// written.
Bytes encode(const qovcimglib4_image *img)
{
    long n = qovcimglib4_pngbytebufferlen(img);
    Bytes buf((size_t)(n > 0 ? n : 0));
    long out = -1;
    qovcimglib4_pngbytebuffer_from_img(img, buf.data(), (long)buf.size(), &out);
    EXPECT_EQ(out, n);
    return buf;
}

} // namespace

// At each size the libpng decode of the written file must equal the source exactly.
TEST(cimglib_png, FileRoundTripIsExactForIndependentDecoder)
{
    TempDir dir;
    const int32_t sizes[][2] = {{1, 1}, {7, 3}, {64, 33}};
    for (const auto &s : sizes)
    {
        Picture p = make_picture(s[0], s[1], 17);
        Image img;
        load(img, p);
        std::string path = dir.file("rt.png");
        qovcimglib4_writeimage_png(path.c_str(), img.get());
        EXPECT_EQ(ref_decode(path), p);

        // The 2x2 starting size proves the reader resizes, and the reader must print nothing on
        // success.
        Image back(2, 2);
        std::string out = stdout_of([&] { qovcimglib4_readimage_png(path.c_str(), back.get()); });
        EXPECT_EQ(out, "");
        EXPECT_EQ(picture_of(back.get()), p);
    }
}

// PNGs of every colour type written by libpng itself, read through the library.
TEST(cimglib_png, EveryColourTypeReadsAsLibpngExpandsIt)
{
    TempDir dir;
    const int w = 5, h = 3;
    // Three RGB palette entries; trns gives them alphas 255, 128 and 0.
    const unsigned char palette[] = {10, 20, 30, 200, 100, 50, 0, 255, 0};
    const unsigned char trns[] = {255, 128, 0};
    struct Case
    {
        const char *name;
        int color_type, depth, channels;
        bool with_palette, with_trns;
    } cases[] = {
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, 1, false, false},
        {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, false, false},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, 3, false, false},
        {"rgba8", PNG_COLOR_TYPE_RGBA, 8, 4, false, false},
        {"palette8", PNG_COLOR_TYPE_PALETTE, 8, 1, true, false},
        {"palette8trns", PNG_COLOR_TYPE_PALETTE, 8, 1, true, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes rows((size_t)w * h * c.channels);
        for (size_t i = 0; i < rows.size(); i++)
            rows[i] = c.with_palette ? (unsigned char)(i % 3) : (unsigned char)(i * 29 + 3);
        std::string path = dir.file(std::string(c.name) + ".png");
        // The counts of 3 are always passed, but ref_png_write uses them only when the matching
        // pointer is non-null.
        ASSERT_EQ(ref_png_write(path.c_str(), w, h, c.color_type, c.depth, rows.data(),
                                c.with_palette ? palette : nullptr, 3,
                                c.with_trns ? trns : nullptr, 3),
                  0);
        // libpng's expansion of the file is the expected result. Asserting its width catches a
        // file it could not read.
        Picture want = ref_decode(path);
        ASSERT_EQ(want.w, w);
        Image img;
        qovcimglib4_readimage_png(path.c_str(), img.get());
        EXPECT_EQ(picture_of(img.get()), want);
        // libpng's own grey expansion must be replicated and opaque.
        if (c.color_type == PNG_COLOR_TYPE_GRAY)
        {
            for (const Rgba &q : want.px)
                EXPECT_TRUE(q[0] == q[1] && q[1] == q[2] && q[3] == 255);
        }
    }
}

TEST(cimglib_png, Grey16ReadsAsOpaqueGrey)
{
    TempDir dir;
    const int w = 4, h = 2;
    // Two bytes per sample at depth 16, so 4x2 pixels take 16 bytes.
    Bytes rows((size_t)w * h * 2);
    for (size_t i = 0; i < rows.size(); i++)
        rows[i] = (unsigned char)(i * 37 + 5);
    std::string path = dir.file("grey16.png");
    ASSERT_EQ(ref_png_write(path.c_str(), w, h, PNG_COLOR_TYPE_GRAY, 16, rows.data(), nullptr, 0,
                            nullptr, 0),
              0);
    Image img;
    qovcimglib4_readimage_png(path.c_str(), img.get());
    Picture got = picture_of(img.get());
    ASSERT_EQ(got.w, w);
    for (const Rgba &q : got.px)
    {
        EXPECT_EQ(q[0], q[1]);
        EXPECT_EQ(q[1], q[2]);
        EXPECT_EQ(q[3], 255);
    }
    // The simplified decoder converts 16-bit samples with gamma, so the library must match it
    // rather than ref_decode, which strips to the high byte.
    EXPECT_EQ(got, simplified_decode(path));
}

// A missing file and one without a PNG signature both leave the image empty, unlike a decode
// failure, which keeps it.
TEST(cimglib_png, ReaderEmptiesTheImageForAMissingOrForeignFile)
{
    TempDir dir;
    std::string notpng = dir.file("not.png");
    write_file(notpng, Bytes(100, 'x'));
    for (const std::string &path : {dir.file("missing.png"), notpng})
    {
        Image img(3, 3);
        std::string out = stdout_of([&] { qovcimglib4_readimage_png(path.c_str(), img.get()); });
        // rfind at position 0 tests that the output starts with the prefix.
        EXPECT_EQ(out.rfind("readimage_png: error: ", 0), 0u) << out;
        EXPECT_EQ(out.back(), '\n');
        EXPECT_EQ(img.w(), 0);
        EXPECT_EQ(img->data, nullptr);
    }
}

// A file that begins as a PNG but cannot be decoded leaves the image as it was.
TEST(cimglib_png, ReaderKeepsTheImageWhenDecodingFails)
{
    TempDir dir;
    Image src(20, 20);
    src.fill_pattern();
    Bytes good = encode(src.get());
    // Half of a valid stream keeps the signature, so the reader gets past identification and fails
    // while decoding.
    Bytes cut(good.begin(), good.begin() + (long)good.size() / 2);
    std::string path = dir.file("cut.png");
    write_file(path, cut);
    Image img(2, 1);
    img.fill_pattern(4);
    Bytes before = img.bytes();
    // The message text is not checked here, only that the image survives.
    stdout_of([&] { qovcimglib4_readimage_png(path.c_str(), img.get()); });
    EXPECT_EQ(img.w(), 2);
    EXPECT_EQ(img.bytes(), before);
}

TEST(cimglib_png, DeclaredSizeBeyondTheLimitIsRefused)
{
    TempDir dir;
    std::string path = dir.file("huge.png");
    // The header declares 10^10 pixels, 4*10^10 bytes of RGBA.
    Bytes huge = png_declaring(100000, 100000);
    write_file(path, huge);
    Image img(2, 2);
    img.fill_pattern();
    Bytes before = img.bytes();
    std::string out = stdout_of([&] { qovcimglib4_readimage_png(path.c_str(), img.get()); });
    EXPECT_NE(out.find(path), std::string::npos) << out;
    // Exactly one newline means the refusal is a single line naming the path.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(img.bytes(), before);

    // The in-memory decoder refuses the same header and leaves the image as well.
    EXPECT_EQ(qovcimglib4_pngbytebuffer_to_img(img.get(), huge.data(), (long)huge.size()),
              qovcimglib4_failure);
    EXPECT_EQ(img.w(), 2);
    EXPECT_EQ(img.bytes(), before);
}

TEST(cimglib_png, MemoryStreamEqualsTheFileAndItsLength)
{
    TempDir dir;
    Image img(33, 17);
    img.fill_pattern(2);
    long n = qovcimglib4_pngbytebufferlen(img.get());
    // More than the 8 bytes of the signature.
    ASSERT_GT(n, 8);
    Bytes exact((size_t)n);
    long out = 0;
    EXPECT_EQ(qovcimglib4_pngbytebuffer_from_img(img.get(), exact.data(), n, &out),
              qovcimglib4_success);
    EXPECT_EQ(out, n);
    std::string path = dir.file("same.png");
    qovcimglib4_writeimage_png(path.c_str(), img.get());
    EXPECT_EQ(read_file(path), exact);

    // One byte short: still 0, the full length reported, the buffer holds a prefix.
    Bytes shorter((size_t)n - 1, 0xEE);
    out = 0;
    EXPECT_EQ(qovcimglib4_pngbytebuffer_from_img(img.get(), shorter.data(), n - 1, &out),
              qovcimglib4_success);
    EXPECT_EQ(out, n);
    // Only the 8-byte signature prefix of the short buffer is compared.
    EXPECT_TRUE(std::equal(exact.begin(), exact.begin() + 8, shorter.begin()));

    // Negative and zero lengths and a null buffer only count.
    out = 0;
    EXPECT_EQ(qovcimglib4_pngbytebuffer_from_img(img.get(), nullptr, -5, &out),
              qovcimglib4_success);
    EXPECT_EQ(out, n);
    // A null out pointer still succeeds.
    EXPECT_EQ(qovcimglib4_pngbytebuffer_from_img(img.get(), exact.data(), n, nullptr),
              qovcimglib4_success);
}

TEST(cimglib_png, EmptyImageHasNoStreamAndNoFile)
{
    TempDir dir;
    Image empty;
    // An empty image has no stream: its length is 0, filling a buffer reports 0, and no file is
    // written.
    EXPECT_EQ(qovcimglib4_pngbytebufferlen(empty.get()), 0);
    Bytes buf(64);
    long out = -1;
    EXPECT_EQ(qovcimglib4_pngbytebuffer_from_img(empty.get(), buf.data(), 64, &out),
              qovcimglib4_success);
    EXPECT_EQ(out, 0);
    std::string path = dir.file("empty.png");
    qovcimglib4_writeimage_png(path.c_str(), empty.get());
    EXPECT_FALSE(file_exists(path));
}

TEST(cimglib_png, MemoryDecoderMatchesLibpngAndRefusesBadBytes)
{
    Picture p = make_picture(9, 4, 77);
    Image src;
    load(src, p);
    Bytes stream = encode(src.get());

    Image img(1, 1);
    ASSERT_EQ(qovcimglib4_pngbytebuffer_to_img(img.get(), stream.data(), (long)stream.size()),
              qovcimglib4_success);
    EXPECT_EQ(picture_of(img.get()), p);

    Image keep(2, 2);
    keep.fill_pattern(8);
    Bytes before = keep.bytes();
    Bytes notpng(8, 0x41);
    // Dropping the last 20 bytes removes the 12-byte IEND chunk and the last 8 bytes before it.
    Bytes cut(stream.begin(), stream.end() - 20);
    Bytes bad_crc = stream;
    // Byte 30 lies in IHDR's CRC: 8 signature bytes, an 8-byte chunk head and 13 data bytes put
    // the CRC at bytes 29-32.
    bad_crc[30] ^= 0xFF; // inside IHDR or IDAT
    struct Case
    {
        const char *name;
        const unsigned char *data;
        long len;
    } cases[] = {{"null", nullptr, 100},
                 {"seven bytes", stream.data(), 7},
                 {"eight foreign bytes", notpng.data(), 8},
                 {"truncated", cut.data(), (long)cut.size()},
                 {"corrupted", bad_crc.data(), (long)bad_crc.size()},
                 {"signature only", stream.data(), 8},
                 {"negative", stream.data(), -1}};
    // Every bad input must fail and leave keep's size and bytes untouched.
    for (const Case &c : cases)
    {
        EXPECT_EQ(qovcimglib4_pngbytebuffer_to_img(keep.get(), c.data, c.len), qovcimglib4_failure)
            << c.name;
        EXPECT_EQ(keep.w(), 2) << c.name;
        EXPECT_EQ(keep.bytes(), before) << c.name;
    }
    // A null image is refused even when the stream is valid.
    EXPECT_EQ(qovcimglib4_pngbytebuffer_to_img(nullptr, stream.data(), (long)stream.size()),
              qovcimglib4_failure);
}

TEST(cimglib_png, LargeImagesDecodeAsLibpngDecodesThem)
{
    // 1600 x 1400 pixels (8.96 MB): the decoders' buffers come from the huge-page path.
    TempDir dir;
    Image src(1600, 1400);
    src.fill_pattern(5);
    std::string path = dir.file("large.png");
    qovcimglib4_writeimage_png(path.c_str(), src.get());
    Picture ref = simplified_decode(path);
    ASSERT_EQ(ref.w, 1600);
    // libpng must decode the library's own file back to the source exactly.
    EXPECT_TRUE(ref == picture_of(src.get()));

    Image fromfile(1, 1);
    qovcimglib4_readimage_png(path.c_str(), fromfile.get());
    EXPECT_TRUE(picture_of(fromfile.get()) == ref);

    Bytes stream = read_file(path);
    Image frommem(1, 1);
    ASSERT_EQ(qovcimglib4_pngbytebuffer_to_img(frommem.get(), stream.data(), (long)stream.size()),
              qovcimglib4_success);
    EXPECT_TRUE(picture_of(frommem.get()) == ref);
    // The buffer checks run only where the probe reports huge-page support, for both the file and
    // the memory decoder.
    if (hugepagetest::hugepages_supported())
    {
        EXPECT_EQ(hugepagetest::hugepage_advice(hugepagetest::first_whole_hugepage(fromfile->data)), hugepagetest::advice_present);
        EXPECT_EQ(hugepagetest::hugepage_advice(hugepagetest::first_whole_hugepage(frommem->data)), hugepagetest::advice_present);
    }
}
