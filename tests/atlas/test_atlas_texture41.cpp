// The 4.1 texture: loaded to exactly the pixels the codec library decodes from the same PNG bytes,
// and a damaged PNG refused without a word on standard output or error.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "imglib/qovcppimglib4_pngbytes.hpp"
#include "tests/atlas/atlastest_atlases.hpp"
#include "tests/atlas/atlastest_layout.hpp"

using namespace qov;
using atlastest::small42;
using qov::atlas::status;
namespace L = atlaslayout;

namespace
{

using bytes = std::vector<unsigned char>;

// small42() as the 4.1 saver writes it.
bytes small41(const fonttest::scratchdir& dir)
{
    // The saver returns 1 on success; any other result gives empty bytes, which each caller
    // asserts against before using the file.
    const std::string path = dir.file("small41.atlas");
    return atlastest::records_41(small42()).save(path.c_str()) == 1 ? fonttest::readfile(path) : bytes();
}

// Reads the 64-bit little-endian texture length stored at p.texture_length, then copies that many
// bytes starting at p.png, the PNG's first byte.
bytes png_of(const bytes& file41)
{
    const L::places p = L::locate(file41, 41);
    const size_t n = (size_t)fonttest::le64(file41, p.texture_length);
    return bytes(file41.begin() + (long)p.png, file41.begin() + (long)(p.png + n));
}

// The 4.1 file with its texture's PNG bytes (and their length) replaced.
bytes with_png(const bytes& file41, const bytes& png)
{
    // Keeps every byte before the length field, grows the copy by 8 bytes for a new length, and
    // appends the new PNG; bytes after the old PNG are not carried over, so the new PNG ends the
    // file.
    const L::places p = L::locate(file41, 41);
    bytes f(file41.begin(), file41.begin() + (long)p.texture_length);
    f.resize(f.size() + 8);
    fonttest::putle64(f, p.texture_length, (int64_t)png.size());
    f.insert(f.end(), png.begin(), png.end());
    return f;
}

// ---- PNG chunks: 4-byte big-endian length, 4-byte type, data, CRC over type and data.

uint32_t be32(const bytes& b, size_t at)
{
    // PNG stores its numbers big-endian: the byte at `at` is the highest.
    return ((uint32_t)b[at] << 24) | ((uint32_t)b[at + 1] << 16) | ((uint32_t)b[at + 2] << 8) |
           b[at + 3];
}

void putbe32(bytes& b, size_t at, uint32_t v)
{
    // i = 0 writes the top byte (shift 24) and i = 3 the lowest (shift 0).
    for (int i = 0; i < 4; i++) b[at + i] = (unsigned char)(v >> (24 - 8 * i));
}

// Offset of the first chunk of this type after the signature; 0 when there is none.
size_t chunk(const bytes& png, const char* type)
{
    // Each chunk spans 12 + length bytes (length, type, data, CRC), so the loop hops from chunk to
    // chunk; it starts at 8 past the signature, which also makes 0 free to mean "not found", and
    // stops once fewer than 8 bytes are left for a length and type.
    for (size_t at = 8; at + 8 <= png.size(); at += 12 + be32(png, at))
        if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
    return 0;
}

void fix_crc(bytes& png, size_t at)
{
    const uint32_t n = be32(png, at);
    // The CRC covers the 4 type bytes and n data bytes starting at at + 4, and is stored right
    // after the data at at + 8 + n; zlib's crc32 seeded with 0 gives the PNG CRC.
    putbe32(png, at + 8 + n, (uint32_t)crc32(0, &png[at + 4], 4 + n));
}

void set_size(bytes& png, uint32_t w, uint32_t h)
{
    // IHDR's data starts 8 bytes into the chunk with width then height; the CRC is redone so a
    // reader meets the new size, not a checksum fault.
    const size_t ihdr = chunk(png, "IHDR");
    putbe32(png, ihdr + 8, w);
    putbe32(png, ihdr + 12, h);
    fix_crc(png, ihdr);
}

// small42's texture written by libpng in another PNG format (8- or 16-bit channels).
bytes reencoded(png_uint_32 format)
{
    // Only the texture's size is taken from small42; the pixels are a byte pattern, e.g. i = 10
    // gives (370 + 1) mod 256 = 115.
    const atlas::atlas small = small42();
    const qovimage& t = small.pages[0].image;
    png_image img = {};
    img.version = PNG_IMAGE_VERSION;
    img.width = (png_uint_32)t.Nx;
    img.height = (png_uint_32)t.Ny;
    img.format = format;
    // PNG_IMAGE_SIZE counts the bytes the format needs, so for the 16-bit format each channel
    // takes two pattern bytes.
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(img));
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (unsigned char)(i * 37 + i / 7);
    // size starts at the largest PNG libpng could write for this image and comes back as the real
    // length, to which the buffer is cut.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(img);
    bytes png(size);
    if (!png_image_write_to_memory(&img, png.data(), &size, 0, pixels.data(), 0, nullptr))
        return bytes();
    png.resize(size);
    return png;
}

// What standard output and error received while f ran, read through the descriptors.
struct captured
{
    // Everything written to descriptor 1 and 2 respectively while the function ran.
    std::string out, err;
};

captured capture(const std::function<void()>& f, const fonttest::scratchdir& dir)
{
    const std::string outpath = dir.file(".out"), errpath = dir.file(".err");
    // Flushing first sends output buffered before the swap to the real streams rather than into
    // the files.
    std::fflush(stdout);
    std::fflush(stderr);
    // The duplicates keep the original stdout and stderr so they can be put back after f.
    const int saved_out = dup(1), saved_err = dup(2);
    const int o = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    f();
    // A second flush moves anything f left in stdio buffers into the files before the descriptors
    // are restored.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    // All four descriptors are closed before the files are read back.
    for (int fd : {o, e, saved_out, saved_err}) close(fd);
    return {toolstest::slurp(outpath), toolstest::slurp(errpath)};
}

// Every seed file, the maker's atlas, small42 as saved by the 4.1 saver, and that file with its
// PNG replaced in four other PNG formats must load to exactly what pngbytes_to_image decodes from
// the same bytes.
TEST(atlas_texture41, LoadsThePixelsTheCodecDecodes)
{
    fonttest::scratchdir dir;
    std::vector<std::pair<std::string, bytes>> files;
    for (const auto& e : std::filesystem::directory_iterator(QOV_ATLAS41_SEEDS))
        files.push_back({e.path().filename().string(), fonttest::readfile(e.path().string())});
    // The seed directory must hold at least three files.
    ASSERT_GE(files.size(), 3u);
    const std::string made = atlastest::maker41(dir);
    ASSERT_FALSE(made.empty());
    files.push_back({"the maker's atlas", fonttest::readfile(made)});
    const bytes small = small41(dir);
    ASSERT_FALSE(small.empty());
    files.push_back({"small42 by the 4.1 saver", small});
    // Any PNG may sit in a 4.1 file; libpng's conversions to 8-bit RGBA must be the codec's.
    const struct
    {
        const char* what;
        png_uint_32 format;
    } formats[] = {{"grey", PNG_FORMAT_GRAY},
                   {"grey and alpha", PNG_FORMAT_GA},
                   {"RGB", PNG_FORMAT_RGB},
                   {"16-bit RGBA", PNG_FORMAT_LINEAR_RGB_ALPHA}};
    for (const auto& f : formats) {
        const bytes png = reencoded(f.format);
        ASSERT_FALSE(png.empty()) << f.what;
        files.push_back({f.what, with_png(small, png)});
    }

    for (const auto& [what, file] : files) {
        SCOPED_TRACE(what);
        bytes png = png_of(file);
        qovimage codec;
        // The codec's decode of the raw PNG is the reference the loader must match.
        ASSERT_EQ(pngbytes_to_image(png.data(), (long)png.size(), &codec), qovimage_success);
        ASSERT_TRUE(fonttest::writefile(dir.file("file.atlas"), file));
        atlas::atlas a;
        ASSERT_EQ(atlas::load(dir.file("file.atlas").c_str(), &a), status::ok);
        const qovimage& t = a.pages[0].image;
        ASSERT_EQ(t.Nx, codec.Nx);
        ASSERT_EQ(t.Ny, codec.Ny);
        // Four bytes per pixel: both images are compared as 8-bit RGBA over all Nx * Ny pixels.
        EXPECT_EQ(std::memcmp(t.data, codec.data, 4 * (size_t)t.Nx * t.Ny), 0);
    }
}

TEST(atlas_texture41, DamagedPngIsCorruptAndNothingIsPrinted)
{
    fonttest::scratchdir dir;
    const bytes good = small41(dir);
    ASSERT_FALSE(good.empty());
    const bytes png = png_of(good);
    // The damage cases below need an IDAT chunk and more than 4 bytes of its data: the zlib case
    // writes 2 bytes and the deflate case fills idat_length - 2 bytes after them.
    const size_t idat = chunk(png, "IDAT");
    ASSERT_GT(idat, 0u);
    const uint32_t idat_length = be32(png, idat);
    ASSERT_GT(idat_length, 4u);
    // Each case breaks the PNG one way; 23171 is the smallest square side whose RGBA bytes pass
    // 2^31 (23171² × 4 = 2147580964), and IHDR's 13 data bytes put its CRC at offset 8 + 13.
    const struct
    {
        const char* what;
        std::function<void(bytes&)> damage;
    } cases[] = {
        {"100000 x 100000 pixels", [](bytes& p) { set_size(p, 100000, 100000); }},
        {"2^31 bytes of pixels", [](bytes& p) { set_size(p, 23171, 23171); }},
        {"header checksum", [](bytes& p) { p[chunk(p, "IHDR") + 8 + 13] ^= 1; }},
        {"pixel data checksum", [&](bytes& p) { p[idat + 8 + idat_length] ^= 1; }},
        {"zlib header",
         [&](bytes& p) {
             // With 0xFF 0xFF the zlib header fails its check (65535 mod 31 = 1) and names no
             // deflate method; the CRC is redone so only zlib can object.
             p[idat + 8] = p[idat + 9] = 0xFF;
             fix_crc(p, idat);
         }},
        {"deflate blocks of a reserved type",
         [&](bytes& p) {
             // Past the 2-byte zlib header, all-ones bytes make the first deflate block final and
             // of the reserved type 3.
             std::memset(&p[idat + 10], 0xFF, idat_length - 2);
             fix_crc(p, idat);
         }},
        {"cut inside the pixel data", [&](bytes& p) { p.resize(idat + 8 + idat_length / 2); }},
        {"text chunk longer than the stream",
         [&](bytes& p) {
             // A tEXt chunk claiming 0x40000000 bytes but giving only "k\0v" and no CRC is put
             // before IDAT, so the reader meets a length that runs past the stream.
             const unsigned char text[] = {0x40, 0, 0, 0, 't', 'E', 'X', 't', 'k', 0, 'v'};
             p.insert(p.begin() + (long)idat, std::begin(text), std::end(text));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy of the good PNG.
        bytes damaged = png;
        c.damage(damaged);
        const std::string path = dir.file("damaged.atlas");
        ASSERT_TRUE(fonttest::writefile(path, with_png(good, damaged)));

        status s = status::ok;
        const captured said = capture([&] {
            atlas::atlas a;
            s = atlas::load(path.c_str(), &a);
        }, dir);
        // The library must refuse the file as corrupt while writing nothing to either stream.
        EXPECT_EQ(s, status::corrupt);
        EXPECT_EQ(said.out, "");
        EXPECT_EQ(said.err, "");

        // The command-line tool must exit with 1, print nothing to stdout and one line naming the
        // file on stderr.
        const toolstest::runresult r = toolstest::run("qovatlas", {"info", "--json", path}, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "qovatlas info: " + path + ": corrupt or truncated atlas file\n");
    }
}

}  // namespace
