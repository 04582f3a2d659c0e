// What differs between the Linux and the Windows build: files must be opened in binary mode (a
// text-mode stream on Windows turns LF into CR LF on writing and stops reading at byte 0x1A),
// paths may use backslashes, and long is 32 bits on 64-bit Windows, so a PNG stream length
// beyond 2^31 - 1 must be refused rather than cut.
#include "cimglib/qovcimglib4_intl.h"
#include "tests/cimglib/cimglib_builders.hpp"
#include "tests/cimglib/cimglib_reference.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

using namespace cimglibtest;

namespace
{

// The bytes that text mode would change: LF, CR, Ctrl-Z, NUL.
const unsigned char text_bytes[] = {0x0A, 0x0D, 0x1A, 0x00};

// Every channel of every pixel is one of text_bytes, so BMP files hold them verbatim.
void fill_text_bytes(Image &img)
{
    for (int32_t y = 0; y < img.h(); y++)
        for (int32_t x = 0; x < img.w(); x++)
        {
            const unsigned char *t = text_bytes;
            qovcimglib4_set_pixel_RGBA(img.get(), x, y, t[(x + y) % 4], t[(x + 2 * y + 1) % 4],
                                       t[(3 * x + y + 2) % 4], 0x1A);
        }
}

#if defined(_WIN32)
std::string backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}
#endif

} // namespace

// The whole-file helpers move every byte, text-mode bytes included, beyond one 4096-byte chunk.
TEST(cimglib_platform, BinfilesKeepLineEndsAndControlZ)
{
    TempDir dir;
    Bytes content(9000);
    for (size_t i = 0; i < content.size(); i++)
        content[i] = i % 7 == 0 ? (unsigned char)(i * 13) : text_bytes[i % 4];
    std::string path = dir.file("text.bin");
    ASSERT_EQ(qovcimglib4_writebinfile(path.c_str(), content.data(), (long)content.size()),
              qovcimglib4_success);
    EXPECT_EQ(read_file(path), content);
    Bytes back(content.size() + 10, 0xEE);
    long count = -1;
    ASSERT_EQ(qovcimglib4_readbinfile(path.c_str(), back.data(), (long)back.size(), &count),
              qovcimglib4_success);
    ASSERT_EQ(count, (long)content.size());
    EXPECT_TRUE(std::equal(content.begin(), content.end(), back.begin()));
}

// Each writer and reader on pixels made of text-mode bytes (and PNG's signature holds CR LF,
// Ctrl-Z and LF): the BMP and PNG round trips are exact, the JPEG one decodes as libjpeg does.
TEST(cimglib_platform, ImageFilesKeepLineEndsAndControlZ)
{
    TempDir dir;
    Image img(13, 9);
    fill_text_bytes(img);
    Picture want = picture_of(img.get());
    Picture opaque = want;
    for (Rgba &c : opaque.px)
        c[3] = 255;

    std::string bmp = dir.file("t.bmp");
    qovcimglib4_writeimage_bmp(bmp.c_str(), img.get());
    // 54 header bytes and 9 rows of 39 bytes padded to 40: a CR added before any LF shows here.
    EXPECT_EQ(read_file(bmp).size(), 54u + 9u * 40u);
    Image fromb;
    qovcimglib4_readimage_bmp(bmp.c_str(), fromb.get());
    EXPECT_EQ(picture_of(fromb.get()), opaque);

    std::string png = dir.file("t.png");
    qovcimglib4_writeimage_png(png.c_str(), img.get());
    Bytes pngbytes = read_file(png);
    ASSERT_GE(pngbytes.size(), 8u);
    EXPECT_TRUE(std::equal(png_signature().begin(), png_signature().end(), pngbytes.begin()));
    long n = qovcimglib4_pngbytebufferlen(img.get());
    EXPECT_EQ(n, (long)pngbytes.size());
    Image fromp;
    qovcimglib4_readimage_png(png.c_str(), fromp.get());
    EXPECT_EQ(picture_of(fromp.get()), want);
    int rw = 0, rh = 0;
    unsigned char *rgba = nullptr;
    ASSERT_EQ(ref_png_read_rgba8(png.c_str(), &rw, &rh, &rgba), 0);
    EXPECT_EQ(Bytes(rgba, rgba + (size_t)rw * rh * 4), img.bytes());
    free(rgba);

    std::string jpg = dir.file("t.jpg");
    qovcimglib4_writeimage_jpeg(jpg.c_str(), img.get(), 100);
    int jw = 0, jh = 0, jc = 0;
    unsigned char *samples = nullptr;
    ASSERT_EQ(ref_jpeg_read(jpg.c_str(), &jw, &jh, &jc, &samples), 0);
    ASSERT_EQ(jc, 3);
    Image fromj;
    qovcimglib4_readimage_jpeg(jpg.c_str(), fromj.get());
    ASSERT_EQ(fromj.w(), jw);
    ASSERT_EQ(fromj.h(), jh);
    for (size_t p = 0; p < (size_t)jw * jh; p++)
    {
        const unsigned char *d = fromj->data + p * 4;
        ASSERT_TRUE(d[0] == samples[p * 3] && d[1] == samples[p * 3 + 1] &&
                    d[2] == samples[p * 3 + 2] && d[3] == 255)
            << "pixel " << p;
    }
    free(samples);
}

// Backslash-separated paths reach every entry point as given, messages included. On Linux a
// backslash is an ordinary character of a file name, so there is nothing to test there.
TEST(cimglib_platform, BackslashPaths)
{
#if !defined(_WIN32)
    GTEST_SKIP() << "a backslash is an ordinary file-name character on this system";
#else
    TempDir dir;
    std::filesystem::create_directories(dir.file("sub/out"));
    const std::string sub = backslashed(dir.file("sub"));
    Image img(5, 3);
    img.fill_pattern(4);
    struct Case
    {
        const char *name;
        int32_t type;
    } cases[] = {{"p.png", qovcimglib4_type_png},
                 {"b.bmp", qovcimglib4_type_bmp},
                 {"j.jpg", qovcimglib4_type_jpg}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = sub + "\\" + c.name;
        EXPECT_EQ(stdout_of([&] { qovcimglib4_writeimage(path.c_str(), img.get()); }), "");
        EXPECT_TRUE(file_exists(dir.file(std::string("sub/") + c.name)));
        EXPECT_EQ(qovcimglib4_magic_type(path.c_str()), c.type);
        Image back;
        qovcimglib4_readimage(path.c_str(), back.get());
        EXPECT_EQ(back.w(), 5);
        EXPECT_EQ(back.h(), 3);
    }

    // The extension is taken from the last dot of the whole path, separators or not.
    std::string noext = sub + "\\out\\picture";
    std::string dotted = sub + "\\..\\sub\\out\\picture";
    EXPECT_EQ(stdout_of([&] { qovcimglib4_writeimage(dotted.c_str(), img.get()); }),
              "qovcimglib4_writeimage: Warning: .\\sub\\out\\picture is unidentified extension. "
              "Writing file with default format of PNG.\n");
    EXPECT_EQ(qovcimglib4_magic_type(noext.c_str()), qovcimglib4_type_png);

    std::string bin = sub + "\\copy.bin";
    const Bytes content = {'B', 'M', 0x0D, 0x0A, 0x1A};
    ASSERT_EQ(qovcimglib4_writebinfile(bin.c_str(), content.data(), 5), qovcimglib4_success);
    EXPECT_EQ(read_file(dir.file("sub/copy.bin")), content);
    Bytes back(16);
    long count = 0;
    ASSERT_EQ(qovcimglib4_readbinfile(bin.c_str(), back.data(), 16, &count), qovcimglib4_success);
    EXPECT_EQ(count, 5);

    std::string missing = sub + "\\missing.png";
    Image keep(2, 2);
    EXPECT_EQ(stdout_of([&] { qovcimglib4_readimage(missing.c_str(), keep.get()); }),
              "qovcimglib4magic_type: " + missing + " could not be opened!\n" +
                  "qovcimglib4readimage: " + missing + ": unrecognized file type!\n");
    EXPECT_EQ(keep.w(), 2);
#endif
}

// The bound itself: 2^31 - 1 is the last count a 32-bit long holds, 2^63 - 1 a 64-bit one.
TEST(cimglib_platform, ByteCountsFitLongUpToItsMaximum)
{
    const uint64_t top = sizeof(long) == 4 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
    const struct
    {
        uint64_t n;
        bool fits;
    } cases[] = {{0, true}, {top - 1, true}, {top, true}, {top + 1, false},
                 {0xFFFFFFFFull, sizeof(long) > 4}, {~0ull, false}};
    for (const auto &c : cases)
        EXPECT_EQ(_intl_long_fits(c.n) != 0, c.fits) << c.n;
}

// End to end: a 2 GiB picture of noise does not compress, so its PNG stream is longer than
// 2^31 - 1 bytes, and both length-reporting functions say "no stream" (0) instead of a cut length
// that a caller would allocate and trust. Each call compresses 2 GiB (minutes under wine), so the
// test runs only when QOV_CIMGLIB_BIG_TESTS=1; the two calls run side by side (the library keeps
// no state between calls).
TEST(cimglib_platform, StreamLengthBeyondLongIsRefused)
{
    if (sizeof(long) > 4)
        GTEST_SKIP() << "long has " << 8 * sizeof(long) << " bits here: every length fits";
    const char *big = std::getenv("QOV_CIMGLIB_BIG_TESTS");
    if (big == nullptr || std::string(big) != "1")
        GTEST_SKIP() << "compresses 2 GiB twice; set QOV_CIMGLIB_BIG_TESTS=1 to run it";
    // 16384 x 32767 pixels: 2^31 - 2^16 bytes, just inside the record's limit.
    Image img(16384, 32767);
    if (!img.ok() || img->data == nullptr)
        GTEST_SKIP() << "no memory for a 2 GiB picture";
    uint64_t s = 0x9E3779B97F4A7C15ull;
    const size_t n = (size_t)img.w() * img.h() * 4;
    for (size_t i = 0; i + 8 <= n; i += 8)
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        memcpy(img->data + i, &s, 8);
    }
    long len = -1;
    std::thread counting([&] { len = qovcimglib4_pngbytebufferlen(img.get()); });
    Bytes small(64);
    long out = -1;
    EXPECT_EQ(qovcimglib4_pngbytebuffer_from_img(img.get(), small.data(), (long)small.size(), &out),
              qovcimglib4_success);
    counting.join();
    EXPECT_EQ(len, 0);
    EXPECT_EQ(out, 0);
}
