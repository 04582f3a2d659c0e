// Signature detection, reading by signature, writing by extension and by format code, and the
// whole-file helpers.
#include "cimglib/qovcimglib4_intl.h"
#include "tests/cimglib/cimglib_builders.hpp"

#include <unistd.h>

#include <algorithm>

using namespace cimglibtest;

namespace
{

// Changes the working folder for one test and returns to the old one.
class WorkingDir
{
  public:
    // old_ is captured before the folder changes, so the destructor can return to it.
    explicit WorkingDir(const std::string &path) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingDir()
    {
        std::error_code ec;
        // The error_code overload keeps a failed return from throwing out of the destructor.
        std::filesystem::current_path(old_, ec);
    }

  private:
    std::filesystem::path old_;
};

// The warning text surrounds the extension as writeimage reports it, which is lower-cased and may
// be cut short.
const std::string warn_head = "qovcimglib4_writeimage: Warning: ";
const std::string warn_tail = " is unidentified extension. Writing file with default format of PNG.\n";

} // namespace

TEST(cimglib_dispatch, SignatureTable)
{
    TempDir dir;
    const Bytes png = png_signature();
    Bytes png_bad = png;
    // Only the final signature byte differs, so all eight bytes must be checked.
    png_bad[7] = 0x0B;
    struct Case
    {
        const char *name;
        Bytes bytes;
        int32_t type;
    } cases[] = {
        {"BM alone", {'B', 'M'}, qovcimglib4_type_bmp},
        {"B alone", {'B'}, qovcimglib4_type_unknown},
        {"BX", {'B', 'X', 0, 0, 0, 0, 0, 0, 0}, qovcimglib4_type_unknown},
        {"png", png, qovcimglib4_type_png},
        {"png last byte wrong", png_bad, qovcimglib4_type_unknown},
        {"png cut to 4", Bytes(png.begin(), png.begin() + 4), qovcimglib4_type_unknown},
        {"jfif", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, qovcimglib4_type_jpg},
        {"exif", {0xFF, 0xD8, 0xFF, 0xE1}, qovcimglib4_type_jpg},
        {"tables first", {0xFF, 0xD8, 0xFF, 0xDB}, qovcimglib4_type_jpg},
        {"adobe", {0xFF, 0xD8, 0xFF, 0xEE, 0, 0x0E}, qovcimglib4_type_unknown},
        {"comment", {0xFF, 0xD8, 0xFF, 0xFE}, qovcimglib4_type_unknown},
        {"soi only", {0xFF, 0xD8, 0xFF}, qovcimglib4_type_unknown},
        {"empty", {}, qovcimglib4_type_unknown},
        {"text", {'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!'}, qovcimglib4_type_unknown},
    };
    for (const Case &c : cases)
    {
        std::string path = dir.file("sig");
        write_file(path, c.bytes);
        std::string out;
        int32_t got = 0;
        // A readable file never prints anything, whatever its bytes.
        out = stdout_of([&] { got = qovcimglib4_magic_type(path.c_str()); });
        EXPECT_EQ(got, c.type) << c.name;
        EXPECT_EQ(out, "") << c.name;
    }
    std::string missing = dir.file("missing");
    int32_t got = 0;
    EXPECT_EQ(stdout_of([&] { got = qovcimglib4_magic_type(missing.c_str()); }),
              "qovcimglib4magic_type: " + missing + " could not be opened!\n");
    EXPECT_EQ(got, qovcimglib4_type_unknown);
}

TEST(cimglib_dispatch, ReadimageRefusesUnknownAndMissingFiles)
{
    TempDir dir;
    std::string adobe = dir.file("adobe.jpg");
    // An Adobe-marked JPEG start is unknown to the signature test, so readimage refuses it and
    // leaves the image unchanged.
    write_file(adobe, {0xFF, 0xD8, 0xFF, 0xEE, 0, 0x0E, 'A', 'd', 'o', 'b', 'e'});
    Image img(2, 2);
    img.fill_pattern();
    Bytes before = img.bytes();
    EXPECT_EQ(stdout_of([&] { qovcimglib4_readimage(adobe.c_str(), img.get()); }),
              "qovcimglib4readimage: " + adobe + ": unrecognized file type!\n");
    EXPECT_EQ(img.bytes(), before);

    std::string missing = dir.file("missing.png");
    // For a missing file both functions report: first the signature check, then readimage.
    EXPECT_EQ(stdout_of([&] { qovcimglib4_readimage(missing.c_str(), img.get()); }),
              "qovcimglib4magic_type: " + missing + " could not be opened!\n" +
                  "qovcimglib4readimage: " + missing + ": unrecognized file type!\n");
    EXPECT_EQ(img.bytes(), before);
}

// writeimage picks the format from the extension; readimage finds it again by signature.
TEST(cimglib_dispatch, ExtensionTable)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("out"));
    std::filesystem::create_directories(dir.file("work"));
    // Case paths are relative, so writing happens under work/ and ../out reaches the sibling
    // folder.
    WorkingDir cwd(dir.file("work"));
    struct Case
    {
        std::string path;       // relative to work/
        int32_t type;
        const char *warned_ext; // nullptr: no warning
    } cases[] = {
        {"a.png", qovcimglib4_type_png, nullptr},
        {"a.bmp", qovcimglib4_type_bmp, nullptr},
        {"a.jpg", qovcimglib4_type_jpg, nullptr},
        {"a.jpeg", qovcimglib4_type_jpg, nullptr},
        {"photo.JPEG", qovcimglib4_type_jpg, nullptr},
        {"shout.BmP", qovcimglib4_type_bmp, nullptr},
        {"archive.tar.png", qovcimglib4_type_png, nullptr},
        {"name.jpe", qovcimglib4_type_png, ".jpe"},
        {"noextension", qovcimglib4_type_png, ""},
        {".png", qovcimglib4_type_png, ""},
        {"../out/picture", qovcimglib4_type_png, "./out/picture"},
        {"x.ABCDEFGHIJKLMNOPQRSTUVWXYZ", qovcimglib4_type_png, ".abcdefghijklmnopqr"},
        {"x.png.", qovcimglib4_type_png, "."},
        {"x.pngx", qovcimglib4_type_png, ".pngx"},
    };
    Image img(3, 2);
    img.fill_pattern();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string out = stdout_of([&] { qovcimglib4_writeimage(c.path.c_str(), img.get()); });
        EXPECT_EQ(out, c.warned_ext ? warn_head + c.warned_ext + warn_tail : "");
        // Unknown extensions still produce a PNG file, which the signature check confirms.
        EXPECT_EQ(qovcimglib4_magic_type(c.path.c_str()), c.type);
        Image back;
        qovcimglib4_readimage(c.path.c_str(), back.get());
        EXPECT_EQ(back.w(), 3);
        EXPECT_EQ(back.h(), 2);
        std::filesystem::remove(c.path);
    }
}

// An empty image is written as a 1 x 1 image: a transparent pixel in PNG, a black one in the
// others.
TEST(cimglib_dispatch, EmptyImagesAreWrittenAsOnePixel)
{
    TempDir dir;
    Image empty;
    struct Case
    {
        const char *name;
        int32_t code; // 0: by extension through writeimage
        Rgba pixel;
    } cases[] = {{"e.png", 0, {0, 0, 0, 0}},      {"e.bmp", 0, {0, 0, 0, 255}},
                 {"e.jpg", 0, {0, 0, 0, 255}},    {"s.any", qovcimglib4_type_bmp, {0, 0, 0, 255}},
                 {"s2.any", qovcimglib4_type_jpg, {0, 0, 0, 255}},
                 {"s3.any", qovcimglib4_type_png, {0, 0, 0, 0}}};
    for (const Case &c : cases)
    {
        std::string path = dir.file(c.name);
        if (c.code == 0)
            qovcimglib4_writeimage(path.c_str(), empty.get());
        else
            qovcimglib4_writeimage_select(path.c_str(), empty.get(), c.code);
        // Starting at 5 x 5 shows that the read replaced the image with 1 x 1.
        Image back(5, 5);
        qovcimglib4_readimage(path.c_str(), back.get());
        ASSERT_EQ(back.w(), 1) << c.name;
        ASSERT_EQ(back.h(), 1) << c.name;
        EXPECT_EQ(picture_of(back.get()).px[0], c.pixel) << c.name;
    }
    // 54 header bytes plus one 3-byte pixel padded to 4.
    EXPECT_EQ(read_file(dir.file("e.bmp")).size(), 58u);
}

TEST(cimglib_dispatch, WriteSelectUsesTheCodeSilently)
{
    TempDir dir;
    Image img(4, 4);
    img.fill_pattern();
    struct Case
    {
        int32_t code, type;
    } cases[] = {{1, qovcimglib4_type_bmp}, {2, qovcimglib4_type_png}, {3, qovcimglib4_type_jpg},
                 {7, qovcimglib4_type_png}, {-1, qovcimglib4_type_png}, {0, qovcimglib4_type_png}};
    for (const Case &c : cases)
    {
        std::string path = dir.file("sel.bmp"); // the extension plays no part
        std::string out =
            stdout_of([&] { qovcimglib4_writeimage_select(path.c_str(), img.get(), c.code); });
        EXPECT_EQ(out, "") << c.code;
        EXPECT_EQ(qovcimglib4_magic_type(path.c_str()), c.type) << c.code;
    }
}

TEST(cimglib_dispatch, ReadbinfileCutsToTheBufferAndReadsInChunks)
{
    TempDir dir;
    // Sizes straddle 4096 and its multiples; 12289 is three full 4096-byte blocks plus one byte.
    const long sizes[] = {0, 1, 4095, 4096, 4097, 5000, 12289};
    for (long n : sizes)
    {
        Bytes content((size_t)n);
        for (long i = 0; i < n; i++)
            content[(size_t)i] = (unsigned char)(i * 131 + 7);
        std::string path = dir.file("bin");
        write_file(path, content);
        const long buflens[] = {10, 4096, n, n + 100};
        for (long buflen : buflens)
        {
            // Skips buflen n for the empty file, since a zero length is refused.
            if (buflen <= 0)
                continue;
            // Sixteen guard bytes of 0xAB past buflen catch any write beyond the stated length.
            Bytes buf((size_t)buflen + 16, 0xAB);
            long count = -1;
            ASSERT_EQ(qovcimglib4_readbinfile(path.c_str(), buf.data(), buflen, &count),
                      qovcimglib4_success);
            // Worked case: a 5000-byte file read into 4096 bytes gives count 4096; into 10 bytes
            // it gives 10.
            long want = std::min(n, buflen);
            EXPECT_EQ(count, want) << n << " into " << buflen;
            EXPECT_TRUE(std::equal(content.begin(), content.begin() + want, buf.begin()));
            EXPECT_EQ(buf[(size_t)buflen], 0xAB); // nothing written past the buffer
        }
    }
    Bytes buf(8);
    std::string path = dir.file("bin");
    // A null path, a null buffer and a zero length each return failure.
    EXPECT_EQ(qovcimglib4_readbinfile(nullptr, buf.data(), 8, nullptr), qovcimglib4_failure);
    EXPECT_EQ(qovcimglib4_readbinfile(path.c_str(), nullptr, 8, nullptr), qovcimglib4_failure);
    EXPECT_EQ(qovcimglib4_readbinfile(path.c_str(), buf.data(), 0, nullptr), qovcimglib4_failure);
    std::string missing = dir.file("missing");
    EXPECT_EQ(stdout_of([&] {
                  EXPECT_EQ(qovcimglib4_readbinfile(missing.c_str(), buf.data(), 8, nullptr),
                            qovcimglib4_failure);
              }),
              "qovcimglib4_readbinfile:: could not open " + missing + " for reading.\n");
}

TEST(cimglib_dispatch, WritebinfileReplacesTheFile)
{
    TempDir dir;
    std::string path = dir.file("w.bin");
    write_file(path, Bytes(9000, 1));
    Bytes content = {1, 2, 3, 0, 255};
    ASSERT_EQ(qovcimglib4_writebinfile(path.c_str(), content.data(), 5), qovcimglib4_success);
    EXPECT_EQ(read_file(path), content);
    // A zero-length write still succeeds and leaves an empty file.
    ASSERT_EQ(qovcimglib4_writebinfile(path.c_str(), content.data(), 0), qovcimglib4_success);
    EXPECT_EQ(read_file(path).size(), 0u);
    EXPECT_EQ(qovcimglib4_writebinfile(nullptr, content.data(), 5), qovcimglib4_failure);
    std::string nodir = dir.file("no/dir.bin");
    EXPECT_EQ(stdout_of([&] {
                  EXPECT_EQ(qovcimglib4_writebinfile(nodir.c_str(), content.data(), 5),
                            qovcimglib4_failure);
              }),
              "qovcimglib4_writebinfile:: could not open " + nodir + " for writing.\n");
}

// The diagnostic that reads and re-encodes ./testimages/testimage.png.
TEST(cimglib_dispatch, DiagnosticBinReadWriteReencodes)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("testimages"));
    Image img(12, 7);
    img.fill_pattern();
    std::string png = dir.file("testimages/testimage.png");
    qovcimglib4_writeimage_png(png.c_str(), img.get());
    const long n = (long)read_file(png).size();
    // The diagnostic reads and writes fixed relative paths under ./testimages, so it must run from
    // dir.
    WorkingDir cwd(dir.path());
    std::string out = stdout_of([] { qovcimglib4_test_binreadwrite(); });
    // The text is compared exactly; it ends with a dot after the last newline.
    EXPECT_EQ(out, "Read " + std::to_string(n) +
                       " bytes into byte buffer from ./testimages/testimage.png\n"
                       "Interpreted png as (12, 7) image.\n"
                       "To write the image to a bytebuffer, I need " + std::to_string(n) +
                       " bytes\nWrote " + std::to_string(n) + " bytes to buffer\n.");
    EXPECT_EQ(read_file("testimages/out_binreadwrite_copy.png"), read_file(png));
    // Re-encoding a PNG written by the library must reproduce its bytes exactly.
    EXPECT_EQ(read_file("testimages/out_binreadwrite_reencoded.png"), read_file(png));
}

// The diagnostic that reads ./testimages/testimage.{bmp,png,jpg}, transforms and rewrites them.
TEST(cimglib_dispatch, DiagnosticLoadSaveWritesTransformedImages)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("testimages"));
    Image img(6, 4);
    img.fill_pattern();
    // The same patterned image is written in all three formats, each under the name the diagnostic
    // expects.
    for (const char *ext : {"bmp", "png", "jpg"})
        qovcimglib4_writeimage(dir.file(std::string("testimages/testimage.") + ext).c_str(),
                               img.get());
    WorkingDir cwd(dir.path());
    std::string out = stdout_of([] { qovcimglib4_test_loadsave(); });
    EXPECT_EQ(out, "Testing basic image loading/saving and conversion...\n"
                   "read in (6,4) bitmap image.\n"
                   "read in (6,4) png image.\n"
                   "read in (6,4) jpg image.\n");
    struct Case
    {
        const char *name;
        // The transposed outputs swap width and height, giving 4 x 6.
        int32_t w, h, type;
    } cases[] = {{"out_bmp_flipx.bmp", 6, 4, qovcimglib4_type_bmp},
                 {"out_bmp_flipx.png", 6, 4, qovcimglib4_type_png},
                 {"out_bmp_flipx.jpg", 6, 4, qovcimglib4_type_jpg},
                 {"out_png_transposed.bmp", 4, 6, qovcimglib4_type_bmp},
                 {"out_png_transposed.png", 4, 6, qovcimglib4_type_png},
                 {"out_png_transposed.jpg", 4, 6, qovcimglib4_type_jpg},
                 {"out_jpg_flipy.bmp", 6, 4, qovcimglib4_type_bmp},
                 {"out_jpg_flipy.png", 6, 4, qovcimglib4_type_png},
                 {"out_jpg_flipy.jpg", 6, 4, qovcimglib4_type_jpg}};
    for (const Case &c : cases)
    {
        std::string path = std::string("testimages/") + c.name;
        EXPECT_EQ(qovcimglib4_magic_type(path.c_str()), c.type) << c.name;
        Image back;
        qovcimglib4_readimage(path.c_str(), back.get());
        EXPECT_EQ(back.w(), c.w) << c.name;
        EXPECT_EQ(back.h(), c.h) << c.name;
    }
    // The mirrored bitmap is the original mirrored, opaque.
    Image flipped;
    qovcimglib4_readimage("testimages/out_bmp_flipx.bmp", flipped.get());
    // BMP keeps colours exactly apart from alpha, so the flipped file must equal the left-right
    // mirror with alpha 255.
    Picture want = mirrored(picture_of(img.get()), true, false);
    for (Rgba &c : want.px)
        c[3] = 255;
    EXPECT_EQ(picture_of(flipped.get()), want);
}
