// JPEG reading and writing, checked against libjpeg called directly; fatal libjpeg errors must
// return to the caller with everything released.
#include "tests/cimglib/cimglib_builders.hpp"
#include "tests/cimglib/cimglib_reference.h"

#include <jpeglib.h>

#include <cstdlib>

using namespace cimglibtest;

namespace
{

// Decoded JPEG samples exactly as libjpeg hands them back, components interleaved per pixel; w, h
// and components stay 0 and data stays empty when the read fails.
struct Samples
{
    int w = 0, h = 0, components = 0;
    Bytes data;
};

// Decodes through the reference libjpeg helper and copies its malloc'd buffer of w*h*components
// bytes into s.data before freeing it. On failure the zero Samples comes back, so a caller's
// ASSERT on components or width catches it.
Samples ref_read(const std::string &path)
{
    Samples s;
    unsigned char *buf = nullptr;
    if (ref_jpeg_read(path.c_str(), &s.w, &s.h, &s.components, &buf) == 0)
    {
        // The cast makes the whole product size_t; a 40x33 RGB file gives 3960 bytes.
        s.data.assign(buf, buf + (size_t)s.w * s.h * s.components);
        free(buf);
    }
    return s;
}

// What the library should make of decoded samples: grey replicated, RGB opaque, four
// components unconverted.
Picture expected_from(const Samples &s)
{
    Picture p;
    p.w = s.w;
    p.h = s.h;
    // Pixel i starts at byte i*components, e.g. pixel 2 of an RGB file at byte 6. Any component
    // count other than 1 or 3 is taken as four values copied unconverted, alpha included.
    for (size_t i = 0; i < (size_t)s.w * s.h; i++)
    {
        const unsigned char *d = s.data.data() + i * s.components;
        if (s.components == 1)
            p.px.push_back({d[0], d[0], d[0], 255});
        else if (s.components == 3)
            p.px.push_back({d[0], d[1], d[2], 255});
        else
            p.px.push_back({d[0], d[1], d[2], d[3]});
    }
    return p;
}

// Nothing is checked here: a failed read only shows up as a mismatch in the comparison that
// follows.
Picture read_lib(const std::string &path)
{
    Image img;
    qovcimglib4_readimage_jpeg(path.c_str(), img.get());
    return picture_of(img.get());
}

// A smooth picture, so quality 100 keeps it close.
void fill_smooth(Image &img)
{
    // Red is 4x, green 4y, blue 128 + x - y, all within 0..255 for the 40x33 maximum used here.
    // Alpha 10 is far from opaque, so tests can see that alpha is dropped on writing.
    for (int32_t y = 0; y < img.h(); y++)
        for (int32_t x = 0; x < img.w(); x++)
            qovcimglib4_set_pixel_RGBA(img.get(), x, y, x * 4, y * 4, 128 + (x - y), 10);
}

} // namespace

// The sizes cover a single pixel and widths and heights that are not multiples of 8. The test also
// needs libjpeg to see three components, the library to decode exactly as libjpeg does, and every
// colour channel within 6 of the source.
TEST(cimglib_jpeg, RoundTripDecodesAsLibjpegAndStaysClose)
{
    TempDir dir;
    const int32_t sizes[][2] = {{1, 1}, {17, 9}, {40, 33}};
    for (const auto &s : sizes)
    {
        Image img(s[0], s[1]);
        fill_smooth(img);
        // Every size writes the same name, so each pass overwrites the previous file.
        std::string path = dir.file("rt.jpg");
        qovcimglib4_writeimage_jpeg(path.c_str(), img.get(), 100);
        Samples ref = ref_read(path);
        ASSERT_EQ(ref.components, 3);
        ASSERT_EQ(ref.w, s[0]);
        Picture got = read_lib(path);
        EXPECT_EQ(got, expected_from(ref));
        // Only the three colour channels feed maxdiff. Alpha is checked separately against 255,
        // because the source alpha of 10 is not stored.
        int maxdiff = 0;
        for (int32_t y = 0; y < s[1]; y++)
            for (int32_t x = 0; x < s[0]; x++)
            {
                unsigned char src[4];
                qovcimglib4_get_pixel(img.get(), x, y, src);
                for (int c = 0; c < 3; c++)
                    maxdiff = std::max(maxdiff, std::abs(src[c] - got.at(x, y)[c]));
                EXPECT_EQ(got.at(x, y)[3], 255);
            }
        EXPECT_LE(maxdiff, 6) << s[0] << "x" << s[1];
    }
}

// These files come straight from libjpeg, not from the library's writer, so the reader is tested
// on one, three and four components.
TEST(cimglib_jpeg, GreyAndCmykFilesFromLibjpeg)
{
    TempDir dir;
    const int w = 19, h = 11;
    struct Case
    {
        const char *name;
        int components;
        J_COLOR_SPACE space;
    } cases[] = {{"grey", 1, JCS_GRAYSCALE}, {"cmyk", 4, JCS_CMYK}, {"rgb", 3, JCS_RGB}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes samples((size_t)w * h * c.components);
        for (size_t i = 0; i < samples.size(); i++)
            samples[i] = (unsigned char)((i * 7) % 251);
        std::string path = dir.file(std::string(c.name) + ".jpg");
        ASSERT_EQ(ref_jpeg_write(path.c_str(), w, h, c.components, c.space, samples.data(), 90),
                  0);
        Samples ref = ref_read(path);
        ASSERT_EQ(ref.components, c.components);
        Picture got = read_lib(path);
        EXPECT_EQ(got, expected_from(ref));
        // Grey output must be replicated into R, G and B and be opaque.
        if (c.components == 1)
        {
            for (const Rgba &q : got.px)
                ASSERT_TRUE(q[0] == q[1] && q[1] == q[2] && q[3] == 255);
        }
    }
}

// The red stays red even though alpha is 0: colour is neither scaled by alpha nor replaced, and
// the decoded alpha is 255.
TEST(cimglib_jpeg, TransparentRedIsWrittenOpaque)
{
    TempDir dir;
    Image img(8, 8);
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++)
            qovcimglib4_set_pixel_RGBA(img.get(), x, y, 255, 0, 0, 0);
    std::string path = dir.file("red.jpg");
    qovcimglib4_writeimage_jpeg(path.c_str(), img.get(), 100);
    Picture got = read_lib(path);
    ASSERT_EQ(got.w, 8);
    for (const Rgba &q : got.px)
    {
        // The tolerance of 5 absorbs quantisation and chroma error at quality 100.
        EXPECT_GE(q[0], 250);
        EXPECT_LE(q[1], 5);
        EXPECT_LE(q[2], 5);
        EXPECT_EQ(q[3], 255);
    }
}

// The quality is passed on unaltered. Values below 1 encode like 1, values above 100 like 100, and
// 50 differs, which shows the setting takes effect.
TEST(cimglib_jpeg, QualityIsClampedByLibjpeg)
{
    TempDir dir;
    Image img(24, 24);
    img.fill_pattern();
    // Each quality gets its own file, e.g. q-20.jpg. Because the image is the same every time,
    // equal bytes mean equal encoding parameters.
    auto bytes_at = [&](int q) {
        std::string path = dir.file("q" + std::to_string(q) + ".jpg");
        qovcimglib4_writeimage_jpeg(path.c_str(), img.get(), q);
        return read_file(path);
    };
    EXPECT_EQ(bytes_at(0), bytes_at(1));
    EXPECT_EQ(bytes_at(-20), bytes_at(1));
    EXPECT_EQ(bytes_at(150), bytes_at(100));
    EXPECT_NE(bytes_at(50), bytes_at(100));
}

// Fatal libjpeg errors print libjpeg's own message on standard error and come back; the image
// is exactly as before and the process goes on.
TEST(cimglib_jpeg, FatalErrorsReturnWithTheImageUnchanged)
{
    TempDir dir;
    Image src(16, 16);
    src.fill_pattern();
    // A real PNG file, whose signature starts with 0x89 0x50, is handed to the JPEG reader.
    std::string pngpath = dir.file("really.png");
    qovcimglib4_writeimage_png(pngpath.c_str(), src.get());

    std::string good = dir.file("good.jpg");
    qovcimglib4_writeimage_jpeg(good.c_str(), src.get(), 90);
    Bytes jpg = read_file(good);
    Bytes badsof = jpg;
    // The scan starts past the 2-byte SOI marker and stops at the first baseline SOF marker, FF
    // C0. If none is found the file stays valid and the error-text check fails.
    for (size_t i = 2; i + 1 < badsof.size(); i++)
        if (badsof[i] == 0xFF && badsof[i + 1] == 0xC0)
        {
            badsof[i + 4] = 5; // sample precision (after the length); 5 bits is unsupported
            break;
        }
    std::string badpath = dir.file("badsof.jpg");
    write_file(badpath, badsof);

    struct Case
    {
        const char *name;
        std::string path;
        std::string errtext;
    } cases[] = {{"png", pngpath, "Not a JPEG file: starts with 0x89 0x50"},
                 {"bad precision", badpath, "precision"}};
    for (const Case &c : cases)
    {
        // The target has content and a size unlike the files, so any write to it is visible when
        // compared with the snapshot.
        Image img(3, 2);
        img.fill_pattern(6);
        Bytes before = img.bytes();
        std::string out;
        // Standard error is captured around the standard output capture, so the two streams are
        // told apart: the libjpeg message must be on stderr and nothing on stdout.
        std::string err = stderr_of([&] {
            out = stdout_of([&] { qovcimglib4_readimage_jpeg(c.path.c_str(), img.get()); });
        });
        EXPECT_NE(err.find(c.errtext), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(out, "") << c.name;
        EXPECT_EQ(img.w(), 3) << c.name;
        EXPECT_EQ(img.bytes(), before) << c.name;
    }
}

// A stream that ends early is only a warning: decoding goes on with the image resized.
TEST(cimglib_jpeg, TruncatedStreamWarnsAndDecodes)
{
    TempDir dir;
    Image src(64, 64);
    fill_smooth(src);
    std::string good = dir.file("good.jpg");
    qovcimglib4_writeimage_jpeg(good.c_str(), src.get(), 90);
    Bytes jpg = read_file(good);
    std::string cut = dir.file("cut.jpg");
    // Keeping the first three quarters cuts the entropy data, e.g. 2000 bytes become 1500.
    write_file(cut, Bytes(jpg.begin(), jpg.begin() + (long)jpg.size() * 3 / 4));
    // Starting at 1x1 shows that the reader resized to the file's 64x64.
    Image img(1, 1);
    std::string err = stderr_of([&] { qovcimglib4_readimage_jpeg(cut.c_str(), img.get()); });
    EXPECT_NE(err.find("Premature end of JPEG file"), std::string::npos) << err;
    EXPECT_EQ(img.w(), 64);
    EXPECT_EQ(img.h(), 64);
}

TEST(cimglib_jpeg, EmptyImageFailsAndLeavesNoFile)
{
    TempDir dir;
    std::string path = dir.file("empty.jpg");
    // A file already at the path shows that a failed write removes it rather than merely not
    // creating one.
    write_file(path, Bytes(10, 1));
    Image empty;
    std::string err =
        stderr_of([&] { qovcimglib4_writeimage_jpeg(path.c_str(), empty.get(), 100); });
    EXPECT_NE(err.find("Empty JPEG image (DNL not supported)"), std::string::npos) << err;
    EXPECT_FALSE(file_exists(path));
}

TEST(cimglib_jpeg, OneByOneAtFullQuality)
{
    TempDir dir;
    Image img(1, 1);
    // Alpha 7 is not kept: the decoded pixel must be opaque.
    qovcimglib4_set_pixel_RGBA(img.get(), 0, 0, 200, 100, 50, 7);
    std::string path = dir.file("one.jpg");
    qovcimglib4_writeimage_jpeg(path.c_str(), img.get(), 100);
    Picture got = read_lib(path);
    ASSERT_EQ(got.w, 1);
    ASSERT_EQ(got.h, 1);
    EXPECT_EQ(got.px[0][3], 255);
    EXPECT_EQ(got, expected_from(ref_read(path)));
}

TEST(cimglib_jpeg, FilesThatCannotBeOpened)
{
    TempDir dir;
    Image img(2, 2);
    std::string missing = dir.file("missing.jpg");
    // An unopenable file gives one line on stdout and leaves the 2x2 image alone.
    EXPECT_EQ(stdout_of([&] { qovcimglib4_readimage_jpeg(missing.c_str(), img.get()); }),
              "qovcimglib4_readimage_jpeg: Error! " + missing + " could not be opened!\n");
    EXPECT_EQ(img.w(), 2);
    // The test relies on the directory "no" being absent, so opening this path for writing fails.
    std::string nodir = dir.file("no/dir.jpg");
    EXPECT_EQ(stdout_of([&] { qovcimglib4_writeimage_jpeg(nodir.c_str(), img.get(), 90); }),
              "qovcimglib4_writeimage_jpeg: Error! " + nodir + " could not be opened!\n");
}
