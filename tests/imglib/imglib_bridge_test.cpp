// The PNG byte-buffer bridge and the image-file bridge. libpng called directly is the independent
// path: it decodes what the bridges encode and encodes what they decode.

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "imglib/qovcppimglib4_imagefile.hpp"
#include "imglib/qovcppimglib4_pngbytes.hpp"
#include "tests/imglib/imglib_testutil.hpp"

using namespace qov;
using namespace imglibtest;

namespace
{

// Result of one libpng decode: ok is false and the other fields keep their defaults when the read
// cannot even begin; on success rgba holds w * h packed RGBA pixels, four bytes each, rows top to
// bottom.
struct decoded
{
    bool ok = false;
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

// Finishes a read that the caller has already begun. It asks for 8-bit RGBA whatever the stored
// format is, sizes the buffer with PNG_IMAGE_SIZE (width * height * 4 here), and reads with row
// stride 0 so rows are packed. w and h are filled in even when the finish step fails, so callers
// must check ok first.
decoded finish_libpng_read(png_image* image)
{
    decoded out;
    image->format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(*image));
    out.ok = png_image_finish_read(image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    out.w = (int)image->width;
    out.h = (int)image->height;
    // Releases libpng's internal read state; the png_image must not be used again after this.
    png_image_free(image);
    return out;
}

// The simplified libpng API needs a zeroed struct with only the version set before a begin call.
// When the begin call rejects the bytes, the result is a default decoded with ok false.
decoded libpng_decode(const std::vector<unsigned char>& bytes)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return decoded();
    return finish_libpng_read(&image);
}

// Same as libpng_decode but reads from a file path, so the tests see exactly what was written to
// disk.
decoded libpng_read_file(const std::string& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return decoded();
    return finish_libpng_read(&image);
}

// Builds a write descriptor for img's size in packed RGBA, the layout the tests compare against
// bytes_of.
png_image libpng_descriptor(const qovimage& img)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)img.Nx;
    image.height = (png_uint_32)img.Ny;
    image.format = PNG_FORMAT_RGBA;
    return image;
}

// Encodes in two passes: the first call, with a null buffer, only stores the required length in
// len; the second call writes into a buffer of exactly that size. EXPECT_TRUE does not abort, so a
// failed first pass leaves the result empty.
std::vector<unsigned char> libpng_encode(const qovimage& img)
{
    png_image image = libpng_descriptor(img);
    png_alloc_size_t len = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &len, 0, img.data, 0, nullptr));
    std::vector<unsigned char> out(len);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &len, 0, img.data, 0, nullptr));
    return out;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<unsigned char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

// An image whose 3 x 3 pixels are all (7, 7, 7, 7): a decoding failure must leave it so.
qovimage sentinel()
{
    qovimage img;
    img.resize(3, 3);
    img.setall(qovpixel(7, 7, 7, 7));
    return img;
}

// Checks the three ways a failed decode could show: a changed size, a reallocated data pointer, or
// any of the 3 * 3 * 4 = 36 bytes no longer equal to 7.
void expect_sentinel(const qovimage& img, const unsigned char* storage)
{
    EXPECT_EQ(img.Nx, 3);
    EXPECT_EQ(img.Ny, 3);
    EXPECT_EQ(img.data, storage);
    EXPECT_EQ(bytes_of(img), std::vector<unsigned char>(36, 7));
}

}  // namespace

// Encodes into a buffer of exactly the reported size and expects that many bytes written. The
// source must keep both its storage and its bytes. The stream is then checked twice: by libpng and
// by decoding it back into a 3 x 3 sentinel, which forces the bridge to resize its target.
TEST(imglib_pngbytes, round_trip_at_the_reported_length)
{
    struct
    {
        int w, h;
    } sizes[] = {{1, 1}, {37, 23}, {211, 50}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        qovimage img = random_image(s.w, s.h, (unsigned)(s.w * s.h));
        const std::vector<unsigned char> before = bytes_of(img);
        unsigned char* storage = img.data;

        const long needed = image_to_pngbytes_bytesneeded(&img);
        // A PNG stream starts with an 8-byte signature, so any real encoding is longer than 8
        // bytes.
        ASSERT_GT(needed, 8);
        std::vector<unsigned char> buf(needed);
        long written = -1;
        EXPECT_EQ(image_to_pngbytes(&img, buf.data(), needed, &written), qovimage_success);
        EXPECT_EQ(written, needed);
        EXPECT_EQ(img.data, storage);
        EXPECT_EQ(bytes_of(img), before);
        // A null written pointer must also be accepted when the buffer is large enough.
        EXPECT_EQ(image_to_pngbytes(&img, buf.data(), needed, nullptr), qovimage_success);

        const decoded ref = libpng_decode(buf);
        ASSERT_TRUE(ref.ok);
        EXPECT_EQ(ref.w, s.w);
        EXPECT_EQ(ref.h, s.h);
        EXPECT_EQ(ref.rgba, before);

        qovimage back = sentinel();
        EXPECT_EQ(pngbytes_to_image(buf.data(), needed, &back), qovimage_success);
        EXPECT_EQ(back.Nx, s.w);
        EXPECT_EQ(back.Ny, s.h);
        EXPECT_EQ(bytes_of(back), before);
    }
}

// The stream here comes from libpng rather than from the bridge, so the bridge's decoder is
// checked against an independent encoder.
TEST(imglib_pngbytes, decodes_a_stream_libpng_wrote)
{
    const qovimage img = random_image(90, 70, 5);
    std::vector<unsigned char> stream = libpng_encode(img);
    qovimage back;
    EXPECT_EQ(pngbytes_to_image(stream.data(), (long)stream.size(), &back), qovimage_success);
    EXPECT_EQ(back.Nx, 90);
    EXPECT_EQ(back.Ny, 70);
    EXPECT_EQ(bytes_of(back), bytes_of(img));
}

TEST(imglib_pngbytes, short_and_missing_buffers)
{
    qovimage img = random_image(20, 10, 6);
    const long needed = image_to_pngbytes_bytesneeded(&img);
    std::vector<unsigned char> buf(needed, 0);
    long written = 0;
    // A buffer one byte short, or no buffer at all, still returns success and reports the full
    // size in written; the test checks only the status and the reported size.
    EXPECT_EQ(image_to_pngbytes(&img, buf.data(), needed - 1, &written), qovimage_success);
    EXPECT_EQ(written, needed);
    written = 0;
    EXPECT_EQ(image_to_pngbytes(&img, nullptr, 0, &written), qovimage_success);
    EXPECT_EQ(written, needed);

    qovimage empty;
    // An image with no pixels needs 0 bytes, and so does a null image.
    EXPECT_EQ(image_to_pngbytes_bytesneeded(&empty), 0);

    // Decoding failures leave the image exactly as it was.
    std::vector<unsigned char> stream = libpng_encode(img);
    std::vector<unsigned char> garbage(64);
    // Fills the buffer with bytes i * 37 + 11 modulo 256. The first byte is 11, not the 0x89 that
    // starts a PNG signature, so the data is rejected at once.
    for (size_t i = 0; i < garbage.size(); i++) garbage[i] = (unsigned char)(i * 37 + 11);
    struct
    {
        const char* what;
        unsigned char* buf;
        long len;
    } cases[] = {
        {"null buffer", nullptr, 100},
        {"seven bytes", stream.data(), 7},
        {"no bytes", stream.data(), 0},
        {"not a png", garbage.data(), (long)garbage.size()},
    };
    // Covers a null buffer, a stream cut to 7 bytes (one short of the signature), an empty length
    // and non-PNG data. Each must return failure and leave the 3 x 3 sentinel untouched.
    for (const auto& c : cases) {
        qovimage target = sentinel();
        unsigned char* storage = target.data;
        EXPECT_EQ(pngbytes_to_image(c.buf, c.len, &target), qovimage_failure) << c.what;
        expect_sentinel(target, storage);
    }
    // Null arguments: decoding into a null image fails, the size query for null gives 0, and
    // encoding a null image fails.
    EXPECT_EQ(pngbytes_to_image(stream.data(), (long)stream.size(), nullptr), qovimage_failure);
    EXPECT_EQ(image_to_pngbytes_bytesneeded(nullptr), 0);
    EXPECT_EQ(image_to_pngbytes(nullptr, buf.data(), needed, &written), qovimage_failure);
}

// Writes a 3 x 2 file through write_image and checks it with libpng and with read_image.
TEST(imglib_imagefile, png_write_and_read_against_libpng)
{
    scratchdir dir;
    ASSERT_FALSE(dir.path.empty());
    qovimage img = random_image(3, 2, 40);
    const std::string path = dir.file("small.png");
    EXPECT_EQ(write_image(path.c_str(), &img), qovimage_success);
    const decoded ref = libpng_read_file(path);
    ASSERT_TRUE(ref.ok);
    EXPECT_EQ(ref.w, 3);
    EXPECT_EQ(ref.h, 2);
    EXPECT_EQ(ref.rgba, bytes_of(img));

    qovimage back = sentinel();
    EXPECT_EQ(read_image(path.c_str(), &back), qovimage_success);
    EXPECT_EQ(back.Nx, 3);
    EXPECT_EQ(back.Ny, 2);
    EXPECT_EQ(bytes_of(back), bytes_of(img));

    // A larger file that libpng wrote, read through the parallel copy.
    const qovimage big = random_image(120, 90, 41);
    const std::string bigpath = dir.file("big.png");
    png_image desc = libpng_descriptor(big);
    // Writes the big image straight from its packed RGBA bytes with libpng, with stride 0 and no
    // 16-bit conversion.
    ASSERT_TRUE(png_image_write_to_file(&desc, bigpath.c_str(), 0, big.data, 0, nullptr));
    qovimage bigback;
    EXPECT_EQ(read_image(bigpath.c_str(), &bigback), qovimage_success);
    EXPECT_EQ(bigback.Nx, 120);
    EXPECT_EQ(bytes_of(bigback), bytes_of(big));
}

// write_image turns an empty image into a 1 x 1 file, which libpng can still read.
TEST(imglib_imagefile, empty_image_is_written_as_one_pixel)
{
    scratchdir dir;
    qovimage empty;
    const std::string path = dir.file("empty.png");
    EXPECT_EQ(write_image(path.c_str(), &empty), qovimage_success);
    const decoded ref = libpng_read_file(path);
    ASSERT_TRUE(ref.ok);
    EXPECT_EQ(ref.w, 1);
    EXPECT_EQ(ref.h, 1);
}

TEST(imglib_imagefile, format_follows_extension)
{
    scratchdir dir;
    qovimage img = random_image(8, 6, 42);
    img.setall(qovpixel(200, 100, 50, 255));
    // pngsig is the start of the PNG signature; jpgsig is the JPEG start-of-image marker followed
    // by the next marker's 0xFF.
    const unsigned char pngsig[4] = {0x89, 'P', 'N', 'G'};
    const unsigned char jpgsig[3] = {0xFF, 0xD8, 0xFF};
    struct
    {
        const char* name;
        const unsigned char* sig;
        size_t siglen;
    } cases[] = {{"upper.PNG", pngsig, 4},
                 {"photo.jpeg", jpgsig, 3},
                 {"odd.tga", pngsig, 4},
                 {"plain.bmp", (const unsigned char*)"BM", 2}};
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(write_image(path.c_str(), &img), qovimage_success);
        // The captured output is thrown away; capturing only keeps write_image's console messages
        // out of the test log.
        testing::internal::GetCapturedStdout();
        const std::vector<unsigned char> bytes = file_bytes(path);
        ASSERT_GE(bytes.size(), c.siglen) << c.name;
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + c.siglen),
                  std::vector<unsigned char>(c.sig, c.sig + c.siglen))
            << c.name;
    }

    // Through BMP the size and colours come back; a 24-bit file has no alpha, so 255.
    qovimage translucent = random_image(5, 4, 43);
    // A 5 x 4 random image with varied alpha goes out and back through BMP.
    const std::string bmp = dir.file("rt.bmp");
    EXPECT_EQ(write_image(bmp.c_str(), &translucent), qovimage_success);
    qovimage back;
    EXPECT_EQ(read_image(bmp.c_str(), &back), qovimage_success);
    ASSERT_EQ(back.Nx, 5);
    ASSERT_EQ(back.Ny, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) {
            for (int c = 0; c < 3; c++) EXPECT_EQ(back(c, x, y), translucent(c, x, y));
            // A 24-bit BMP stores no alpha, so every pixel comes back fully opaque.
            EXPECT_EQ(back(3, x, y), 255);
        }
}

// A null image makes read_image and write_image print an exact error line and fail.
TEST(imglib_imagefile, null_image_and_missing_file)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_image("/nonexistent/never.png", nullptr), qovimage_failure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "read_image: Error: image pointer is null.\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(write_image("/nonexistent/never.png", nullptr), qovimage_failure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "write_image: Error: image pointer is null.\n");

    scratchdir dir;
    qovimage img = sentinel();
    testing::internal::CaptureStdout();
    // A missing file is not reported as a failure: read_image prints an "unrecognized file type"
    // message, returns success and leaves a 1 x 1 image holding the default pixel, replacing the 3
    // x 3 sentinel.
    EXPECT_EQ(read_image(dir.file("missing.png").c_str(), &img), qovimage_success);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("unrecognized file type"), std::string::npos) << said;
    ASSERT_EQ(img.Nx, 1);
    ASSERT_EQ(img.Ny, 1);
    EXPECT_EQ(img.get_pixel(0, 0), qovpixel());
}

// write_image says whether the file was written: a file it could not open or could not finish
// is a failure, whatever errno held before.
TEST(imglib_imagefile, write_image_reports_files_it_could_not_write)
{
    scratchdir dir;
    qovimage img = random_image(40, 30, 9u);
    struct target
    {
        std::string path;
        int result;
    };
    std::vector<target> cases = {{dir.file("fine.bmp"), qovimage_success},
                                 {dir.file("no/such/folder.png"), qovimage_failure}};
    // /dev/full rejects every write with "no space", so the file opens but cannot be finished;
    // /dev/null accepts everything. Each case is added only where that device exists.
    if (std::filesystem::is_character_file("/dev/full"))
        cases.push_back({"/dev/full", qovimage_failure});
    if (std::filesystem::is_character_file("/dev/null"))
        cases.push_back({"/dev/null", qovimage_success});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStdout();
        // errno is preset to a stale error so that a successful write must not be judged a failure
        // from leftover errno.
        errno = ENOENT;
        EXPECT_EQ(write_image(c.path.c_str(), &img), c.result);
        testing::internal::GetCapturedStdout();
    }
}

// write_image may use the image's pixels but must not reallocate or alter them. The 1600 x 1400
// case checks this on a large buffer, and the BMP case checks it on the non-PNG path.
TEST(imglib_imagefile, write_image_lends_the_pixels_without_changing_them)
{
    scratchdir dir;
    ASSERT_FALSE(dir.path.empty());
    struct
    {
        int w, h;
        const char* name;
    } cases[] = {{5, 3, "small.png"}, {1600, 1400, "large.png"}, {7, 4, "small.bmp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qovimage img = random_image(c.w, c.h, (unsigned)c.w);
        const std::vector<unsigned char> before = bytes_of(img);
        unsigned char* storage = img.data;
        const std::string path = dir.file(c.name);
        EXPECT_EQ(write_image(path.c_str(), &img), qovimage_success);
        EXPECT_EQ(img.data, storage);
        EXPECT_EQ(img.Nx, c.w);
        EXPECT_EQ(img.Ny, c.h);
        EXPECT_TRUE(bytes_of(img) == before);

        qovimage back;
        EXPECT_EQ(read_image(path.c_str(), &back), qovimage_success);
        ASSERT_EQ(back.Nx, c.w);
        ASSERT_EQ(back.Ny, c.h);
        // Names without ".png" are the BMP case, which is checked per pixel; PNG files must match
        // libpng and the source byte for byte.
        if (std::string(c.name).find(".png") == std::string::npos) {
            // 24-bit BMP: the colours come back, alpha is 255.
            for (int y = 0; y < c.h; y++)
                for (int x = 0; x < c.w; x++)
                    EXPECT_EQ(back.get_pixel(x, y),
                              qovpixel(img(0, x, y), img(1, x, y), img(2, x, y), 255));
            continue;
        }
        const decoded ref = libpng_read_file(path);
        ASSERT_TRUE(ref.ok);
        EXPECT_EQ(ref.w, c.w);
        EXPECT_EQ(ref.h, c.h);
        EXPECT_TRUE(ref.rgba == before);
        EXPECT_TRUE(bytes_of(back) == before);
    }
}

// Each case pairs an encoded size with a target size: the same size, a larger image into a smaller
// target, an image into an empty target, and 1600 x 1400 both into a 20 x 20 target and into a
// target of its own size.
TEST(imglib_pngbytes, decoding_replaces_every_pixel_of_the_target)
{
    // The target's storage is reused when its size matches and replaced when it does not; either
    // way no byte of its old content may survive. The large case decodes above the huge-page
    // threshold on both sides of the bridge.
    struct
    {
        int w, h;    // the encoded image
        int tw, th;  // the target before decoding
    } cases[] = {{3, 3, 3, 3},
                 {40, 30, 40, 30},
                 {40, 30, 3, 3},
                 {5, 2, 0, 0},
                 {1600, 1400, 20, 20},
                 {1600, 1400, 1600, 1400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " into " << c.tw << "x" << c.th);
        // The seed is w + th, for example 40 + 3 = 43 for the third case, so images of the same
        // size still get different pixels.
        qovimage img = random_image(c.w, c.h, (unsigned)(c.w + c.th));
        std::vector<unsigned char> stream(image_to_pngbytes_bytesneeded(&img));
        ASSERT_GT(stream.size(), 8u);
        ASSERT_EQ(image_to_pngbytes(&img, stream.data(), (long)stream.size(), nullptr),
                  qovimage_success);

        qovimage target;
        // A target width of 0 leaves the target default-constructed, with no storage at all.
        if (c.tw > 0) {
            ASSERT_EQ(target.resize(c.tw, c.th), qovimage_success);
            // All bytes are set to 7 so that any surviving old byte makes the byte comparison
            // fail.
            target.setall(qovpixel(7, 7, 7, 7));
        }
        EXPECT_EQ(pngbytes_to_image(stream.data(), (long)stream.size(), &target),
                  qovimage_success);
        ASSERT_EQ(target.Nx, c.w);
        ASSERT_EQ(target.Ny, c.h);
        EXPECT_TRUE(bytes_of(target) == bytes_of(img));
    }
}
