// Damaged and hostile files through the signature reader and the memory decoder: truncations,
// flipped bytes, absurd declared sizes and random bytes behind each signature. Every input must
// come back with a valid record and no sanitizer report; refusals must leave the image as it was.
#include "tests/cimglib/cimglib_builders.hpp"
#include "tests/cimglib/cimglib_reference.h"

#include <jpeglib.h>
#include <png.h>

#include <random>

using namespace cimglibtest;

namespace
{

// Valid files of each format, made by the library and by libpng/libjpeg directly.
std::vector<std::pair<std::string, Bytes>> valid_files(const TempDir &dir)
{
    // The library-written entries all come from one 13x9 patterned image, written under three
    // extensions. The rest come from libpng and libjpeg directly, or from the BMP builder.
    std::vector<std::pair<std::string, Bytes>> files;
    Image img(13, 9);
    img.fill_pattern(5);
    const char *names[] = {"lib.png", "lib.bmp", "lib.jpg"};
    for (const char *n : names)
    {
        qovcimglib4_writeimage(dir.file(n).c_str(), img.get());
        files.emplace_back(n, read_file(dir.file(n)));
    }
    // The grey samples are i*3 cut to a byte, so the 77 values form a ramp that wraps past 255.
    Bytes grey(11 * 7);
    for (size_t i = 0; i < grey.size(); i++)
        grey[i] = (unsigned char)(i * 3);
    // Two RGB palette entries fill the six bytes, and every index is 1, so the whole image uses
    // the second colour.
    const unsigned char pal[] = {1, 2, 3, 4, 5, 6};
    Bytes idx(11 * 7, 1);
    ref_png_write(dir.file("p.png").c_str(), 11, 7, PNG_COLOR_TYPE_PALETTE, 8, idx.data(), pal, 2,
                  nullptr, 0);
    files.emplace_back("palette png", read_file(dir.file("p.png")));
    ref_jpeg_write(dir.file("g.jpg").c_str(), 11, 7, 1, JCS_GRAYSCALE, grey.data(), 75);
    files.emplace_back("grey jpg", read_file(dir.file("g.jpg")));
    // Four components per pixel, every sample 77.
    Bytes cmyk(11 * 7 * 4, 77);
    ref_jpeg_write(dir.file("c.jpg").c_str(), 11, 7, 4, JCS_CMYK, cmyk.data(), 75);
    files.emplace_back("cmyk jpg", read_file(dir.file("c.jpg")));
    BmpLayout s;
    s.width = 6;
    // In the BMP format a negative height marks a top-down bitmap. The 8-bit file below keeps this
    // width and height and changes only the depth and palette.
    s.height = -5;
    s.bpp = 32;
    files.emplace_back("32-bit bmp", make_bmp(s, make_picture(6, 5, 3)));
    s.bpp = 8;
    s.palette_entries = 256;
    files.emplace_back("8-bit bmp", make_bmp(s, make_picture(6, 5, 4)));
    return files;
}

// Feeds bytes through both entry points and checks what must always hold.
class Feeder
{
  public:
    // Every feed overwrites this one file, so inputs never pile up in the temporary directory.
    explicit Feeder(const TempDir &dir) : path_(dir.file("hostile")) {}

    // The path reader runs first on a patterned 2x2 record and its result is not checked, only
    // that the record stays valid. The memory decoder then gets a separate record and must return
    // exactly success or failure.
    void feed(const std::string &what, const Bytes &bytes)
    {
        write_file(path_, bytes);
        Image img(2, 2);
        img.fill_pattern(11);
        qovcimglib4_readimage(path_.c_str(), img.get());
        EXPECT_TRUE(record_is_valid(img.get())) << what;

        Image mem(2, 2);
        mem.fill_pattern(12);
        // The snapshot is taken before decoding so that a failure can be shown to have changed no
        // byte of the record.
        Bytes before = mem.bytes();
        int32_t r = qovcimglib4_pngbytebuffer_to_img(mem.get(), bytes.data(), (long)bytes.size());
        EXPECT_TRUE(r == qovcimglib4_success || r == qovcimglib4_failure) << what;
        EXPECT_TRUE(record_is_valid(mem.get())) << what;
        if (r == qovcimglib4_failure)
        {
            EXPECT_EQ(mem.bytes(), before) << what;
        }
        count_++;
    }
    int count() const { return count_; }

  private:
    std::string path_;
    int count_ = 0;
};

// Output of thousands of refusals is not worth keeping in the test log.
template <typename F> void quietly(F &&f)
{
    // Nesting the capture of stdout inside the capture of stderr catches both streams, and the
    // captured text is then dropped.
    stderr_of([&] { stdout_of(f); });
}

} // namespace

TEST(cimglib_hostile, TruncationsAtManyPoints)
{
    TempDir dir;
    Feeder feeder(dir);
    quietly([&] {
        for (const auto &[name, bytes] : valid_files(dir))
        {
            // Each byte count up to 64 is a cut point, then about 80 evenly spaced ones. For
            // example, a 4000-byte file gets step 50, so cuts at 0 through 63, then 64, 114 and so
            // on. The full length is never fed, since n stays below the size.
            size_t step = std::max<size_t>(1, bytes.size() / 80);
            for (size_t n = 0; n < bytes.size(); n += (n < 64 ? 1 : step))
                feeder.feed(name + " cut at " + std::to_string(n),
                            Bytes(bytes.begin(), bytes.begin() + (long)n));
        }
    });
    EXPECT_GT(feeder.count(), 500);
}

TEST(cimglib_hostile, FlippedBytes)
{
    TempDir dir;
    Feeder feeder(dir);
    std::mt19937 rng(20240611u);
    quietly([&] {
        for (const auto &[name, bytes] : valid_files(dir))
        {
            // Every header byte once, then random positions further in.
            size_t header = std::min<size_t>(bytes.size(), 200);
            // While i is below header, each header byte is hit once. The extra 100 rounds pick
            // positions anywhere in the file.
            for (size_t i = 0; i < header + 100; i++)
            {
                Bytes b = bytes;
                size_t at = i < header ? i : rng() % b.size();
                // The XOR mask is 1 to 255 and never 0, so the chosen byte always changes.
                b[at] ^= (unsigned char)(1 + rng() % 255);
                feeder.feed(name + " flipped at " + std::to_string(at), b);
            }
        }
    });
    EXPECT_GT(feeder.count(), 1000);
}

TEST(cimglib_hostile, AbsurdDeclaredSizes)
{
    TempDir dir;
    Feeder feeder(dir);
    const uint32_t dims[] = {0, 1, 65535, 65536, 100000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    quietly([&] {
        for (uint32_t w : dims)
            for (uint32_t h : dims)
            {
                std::string tag = std::to_string(w) + "x" + std::to_string(h);
                // Legal sizes are skipped here: a product of at least 1,000,000 pixels whose byte
                // count stays under 2^31. The products are taken in 64 bits, so 0xFFFFFFFF squared
                // cannot wrap.
                if ((uint64_t)w * h < 1000000 || (uint64_t)w * h * 4 >= (1ull << 31))
                    feeder.feed("png " + tag, png_declaring(w, h));
                BmpLayout s;
                s.width = 2;
                s.height = 2;
                Bytes bmp = make_bmp(s, make_picture(2, 2, 0));
                // Offsets 18 and 22 are the width and height fields of the BMP info header, just
                // after the 14-byte file header and the 4-byte header size.
                put32(bmp, 18, w);
                put32(bmp, 22, h);
                // Stay clear of legal sizes near 2 GiB: they are allowed and only slow.
                uint64_t aw = (uint64_t)std::llabs((int64_t)(int32_t)w),
                         ah = (uint64_t)std::llabs((int64_t)(int32_t)h);
                // BMP sizes are signed, so the filter reads them as int32. 0xFFFFFFFF becomes -1,
                // with magnitude 1. 0x80000000 becomes INT32_MIN, and widening to int64 before
                // llabs keeps its magnitude of 2^31 representable.
                if (aw * ah < 1000000 || aw * ah * 4 >= (1ull << 31))
                    feeder.feed("bmp " + tag, bmp);
            }

        // JPEG frame sizes are 16-bit; 65535 x 65535 is beyond the record's limit.
        Image img(16, 16);
        img.fill_pattern();
        qovcimglib4_writeimage_jpeg(dir.file("j.jpg").c_str(), img.get(), 80);
        Bytes jpg = read_file(dir.file("j.jpg"));
        // This searches for the first FF C0 frame marker. After the marker come a 2-byte length
        // and a precision byte, then the big-endian height at i+5 and the width at i+7. The bound
        // i + 9 < size keeps those four bytes in range.
        for (size_t i = 2; i + 9 < jpg.size(); i++)
            if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0)
            {
                // Each pair is width, then height. d[1] goes into the height bytes and d[0] into
                // the width bytes, which matches the tag.
                const uint16_t jdims[][2] = {{65535, 65535}, {0, 16}, {16, 0}, {65535, 1}};
                for (const auto &d : jdims)
                {
                    Bytes b = jpg;
                    b[i + 5] = (unsigned char)(d[1] >> 8);
                    b[i + 6] = (unsigned char)(d[1] & 0xFF);
                    b[i + 7] = (unsigned char)(d[0] >> 8);
                    b[i + 8] = (unsigned char)(d[0] & 0xFF);
                    feeder.feed("jpeg " + std::to_string(d[0]) + "x" + std::to_string(d[1]), b);
                }
                break;
            }
    });
    EXPECT_GT(feeder.count(), 60);
}

TEST(cimglib_hostile, RandomBytesBehindEachSignature)
{
    TempDir dir;
    Feeder feeder(dir);
    std::mt19937 rng(77u);
    // FF D8 opens a JPEG, and the next two bytes are an APP0, APP1 or quantization-table marker.
    const Bytes signatures[] = {{'B', 'M'},
                                png_signature(),
                                {0xFF, 0xD8, 0xFF, 0xE0},
                                {0xFF, 0xD8, 0xFF, 0xE1},
                                {0xFF, 0xD8, 0xFF, 0xDB}};
    quietly([&] {
        for (const Bytes &sig : signatures)
            for (int i = 0; i < 60; i++)
            {
                Bytes b = sig;
                // For each signature, the first 30 inputs append fewer than 64 random bytes and
                // the other 30 append up to 2999.
                size_t n = rng() % (i < 30 ? 64 : 3000);
                for (size_t k = 0; k < n; k++)
                    b.push_back((unsigned char)(rng() & 0xFF));
                // The tag shows the first signature byte in decimal, for example 66 for 'B'.
                feeder.feed("random after signature " + std::to_string(sig[0]), b);
            }
        // A real PNG header followed by garbage chunks.
        Bytes png = png_declaring(4, 4);
        for (int i = 0; i < 40; i++)
        {
            // In the PNG layout, 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk:
            // length, type, 13 data bytes and CRC.
            Bytes b(png.begin(), png.begin() + 33);
            for (size_t k = 0, n = rng() % 500; k < n; k++)
                b.push_back((unsigned char)(rng() & 0xFF));
            feeder.feed("png header and garbage", b);
        }
    });
    // Five signatures with 60 inputs each, plus 40 PNG-header inputs, give exactly 340 feeds.
    EXPECT_EQ(feeder.count(), 5 * 60 + 40);
}
