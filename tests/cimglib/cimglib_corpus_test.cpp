// The Linux and the Windows library read the same files as the same pixels and write the same
// bytes. The Linux run makes a corpus of PNG, JPEG and BMP files with libpng, libjpeg and
// hand-built bitmaps, decodes each with the library, re-encodes the result in all three formats
// and records a hash of every outcome in pixels.txt. The Windows run (under wine) decodes and
// re-encodes the same files and compares with that record.
#include "tests/cimglib/cimglib_builders.hpp"
#include "tests/cimglib/cimglib_reference.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

using namespace cimglibtest;

namespace
{

using Maker = std::function<void(const std::string &path)>;

// name is both the file name in the corpus folder and the prefix of every key recorded for it.
// make writes that file at the path it is given.
struct CorpusFile
{
    std::string name;
    Maker make;
};

// Packed PNG rows of w x h samples, each sample `bits` wide, values from a fixed formula.
Bytes png_rows(int w, int h, int channels, int bits)
{
    // Worked case: w = 37 with 1 channel at 1 bit is 37 bits, so (37 + 7) / 8 = 5 bytes per row.
    const size_t rowbytes = ((size_t)w * channels * bits + 7) / 8;
    Bytes rows(rowbytes * h, 0);
    // Masks the formula's value to the sample width; 16-bit samples use their own formula below.
    const unsigned maxv = (1u << bits) - 1;
    for (int y = 0; y < h; y++)
        for (int i = 0; i < w * channels; i++)
        {
            unsigned v = ((unsigned)(i * 2654435761u + y * 40503u) >> 7) & maxv;
            unsigned char *row = rows.data() + (size_t)y * rowbytes;
            if (bits == 16)
            {
                v = (unsigned)(i * 7919 + y * 104729) & 0xFFFF;
                // 16-bit samples are stored high byte first, as PNG rows hold them.
                row[i * 2] = (unsigned char)(v >> 8);
                row[i * 2 + 1] = (unsigned char)v;
            }
            else
            {
                size_t bit = (size_t)i * bits;
                // Samples narrower than a byte are packed from the high bits down. For example
                // bits = 2 and i = 1 give bit offset 2 and a shift of 8 - 2 - 2 = 4.
                row[bit / 8] |= (unsigned char)(v << (8 - bits - bit % 8));
            }
        }
    return rows;
}

// Captures by value so the Maker can run after png_maker returns. The size is fixed at 37 x 23 for
// every PNG in the corpus.
Maker png_maker(int color_type, int bits)
{
    return [=](const std::string &path) {
        const int w = 37, h = 23;
        int channels = color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_PALETTE
                           ? 1
                       : color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : color_type == PNG_COLOR_TYPE_RGB        ? 3
                                                                 : 4;
        Bytes rows = png_rows(w, h, channels, bits);
        Bytes palette, trns;
        // Palette images get one RGB entry and one tRNS alpha per possible index, 2^bits of each.
        if (color_type == PNG_COLOR_TYPE_PALETTE)
            for (int i = 0; i < (1 << bits); i++)
            {
                palette.insert(palette.end(), {(unsigned char)(i * 37), (unsigned char)(255 - i),
                                               (unsigned char)(i * i)});
                trns.push_back((unsigned char)(255 - i * 3));
            }
        // An ASSERT inside the lambda records the failure and returns from the lambda only.
        ASSERT_EQ(ref_png_write(path.c_str(), w, h, color_type, bits, rows.data(),
                                palette.empty() ? nullptr : palette.data(),
                                (int)palette.size() / 3, trns.empty() ? nullptr : trns.data(),
                                (int)trns.size()),
                  0);
    };
}

Maker jpeg_maker(int w, int h, int components, J_COLOR_SPACE space, int quality)
{
    return [=](const std::string &path) {
        // Samples are interleaved per pixel. The formula's value wraps into a byte through the
        // cast.
        Bytes samples((size_t)w * h * components);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w * components; x++)
                samples[(size_t)y * w * components + x] = (unsigned char)(x * 3 + y * 5 + (x * y) / 7);
        ASSERT_EQ(ref_jpeg_write(path.c_str(), w, h, components, space, samples.data(), quality),
                  0);
    };
}

Maker bmp_maker(int32_t width, int32_t height, uint16_t bpp, uint32_t palette_entries)
{
    return [=](const std::string &path) {
        BmpLayout layout;
        layout.width = width;
        layout.height = height;
        layout.bpp = bpp;
        layout.palette_entries = palette_entries;
        // The picture is |height| rows tall while the layout keeps the sign, so a negative height
        // yields a top-down file of the same picture.
        write_file(path, make_bmp(layout, make_picture(width, std::abs(height), 9)));
    };
}

// A file written by the library's own writers from a patterned picture.
Maker library_maker(int32_t w, int32_t h, int32_t type)
{
    return [=](const std::string &path) {
        Image img(w, h);
        img.fill_pattern(5);
        // type is a format code, so the file extension does not choose the format.
        qovcimglib4_writeimage_select(path.c_str(), img.get(), type);
    };
}

std::vector<CorpusFile> corpus()
{
    // The Linux and Windows runs both build their keys from this list, so any change here must be
    // followed by a new Linux record.
    return {
        {"grey1.png", png_maker(PNG_COLOR_TYPE_GRAY, 1)},
        {"grey2.png", png_maker(PNG_COLOR_TYPE_GRAY, 2)},
        {"grey4.png", png_maker(PNG_COLOR_TYPE_GRAY, 4)},
        {"grey8.png", png_maker(PNG_COLOR_TYPE_GRAY, 8)},
        {"grey16.png", png_maker(PNG_COLOR_TYPE_GRAY, 16)},
        {"greyalpha8.png", png_maker(PNG_COLOR_TYPE_GRAY_ALPHA, 8)},
        {"greyalpha16.png", png_maker(PNG_COLOR_TYPE_GRAY_ALPHA, 16)},
        {"rgb8.png", png_maker(PNG_COLOR_TYPE_RGB, 8)},
        {"rgb16.png", png_maker(PNG_COLOR_TYPE_RGB, 16)},
        {"rgba8.png", png_maker(PNG_COLOR_TYPE_RGBA, 8)},
        {"rgba16.png", png_maker(PNG_COLOR_TYPE_RGBA, 16)},
        {"palette1.png", png_maker(PNG_COLOR_TYPE_PALETTE, 1)},
        {"palette4.png", png_maker(PNG_COLOR_TYPE_PALETTE, 4)},
        {"palette8.png", png_maker(PNG_COLOR_TYPE_PALETTE, 8)},
        {"library.png", library_maker(41, 29, qovcimglib4_type_png)},
        {"grey.jpg", jpeg_maker(37, 23, 1, JCS_GRAYSCALE, 90)},
        {"rgb75.jpg", jpeg_maker(37, 23, 3, JCS_RGB, 75)},
        {"rgb100.jpg", jpeg_maker(64, 48, 3, JCS_RGB, 100)},
        {"cmyk.jpg", jpeg_maker(19, 11, 4, JCS_CMYK, 90)},
        {"library.jpg", library_maker(41, 29, qovcimglib4_type_jpg)},
        {"library1x1.jpg", library_maker(1, 1, qovcimglib4_type_jpg)},
        {"grey8.bmp", bmp_maker(37, 23, 8, 256)},
        {"bottomup24.bmp", bmp_maker(37, 23, 24, 0)},
        {"topdown32.bmp", bmp_maker(21, -13, 32, 0)},
        {"library.bmp", library_maker(41, 29, qovcimglib4_type_bmp)},
    };
}

// FNV-1a, 64 bits, as 16 hex digits.
std::string hash_of(const Bytes &bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char b : bytes)
        h = (h ^ b) * 0x100000001b3ull;
    char text[17];
    // 16 hex digits plus the terminator fill the 17-byte buffer.
    snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
    return text;
}

std::string picture_hash(const Image &img)
{
    // Width and height lead the hash, so a failed decode shows as a 0x0: value, which the Linux
    // run refuses to record.
    return std::to_string(img.w()) + "x" + std::to_string(img.h()) + ":" + hash_of(img.bytes());
}

// Every outcome for one corpus file, by key: its decoded pixels (through the file reader and,
// for PNG, through the memory decoder) and the bytes of each format the library writes of them.
std::map<std::string, std::string> outcomes(const std::string &dir, const std::string &name,
                                            const std::string &scratch)
{
    std::map<std::string, std::string> out;
    const std::string path = dir + "/" + name;
    // ext keeps the dot. Every corpus name has one.
    const std::string ext = name.substr(name.rfind('.'));
    // Each format's own reader: the signature test refuses Adobe-marked JPEG files like cmyk.jpg.
    Image img;
    if (ext == ".jpg")
        qovcimglib4_readimage_jpeg(path.c_str(), img.get());
    else if (ext == ".bmp")
        qovcimglib4_readimage_bmp(path.c_str(), img.get());
    else
        qovcimglib4_readimage_png(path.c_str(), img.get());
    out[name] = picture_hash(img);
    if (ext == ".png")
    {
        Bytes stream = read_file(path);
        Image mem;
        // The memory decoder gets the same PNG stream as a buffer, and its result is recorded
        // under its own key.
        qovcimglib4_pngbytebuffer_to_img(mem.get(), stream.data(), (long)stream.size());
        out[name + "@memory"] = picture_hash(mem);
    }
    // This ext shadows the one above. writeimage picks each format from the scratch file's
    // extension, so the decoded image is written once as PNG, once as BMP and once as JPEG.
    for (const char *ext : {".png", ".bmp", ".jpg"})
    {
        std::string written = scratch + "/written" + ext;
        qovcimglib4_writeimage(written.c_str(), img.get());
        out[name + "->" + ext] = hash_of(read_file(written));
    }
    return out;
}

} // namespace

#if CORPUS_WRITE

TEST(cimglib_corpus, LinuxRecordsWhatItDecodesAndWrites)
{
    const std::string dir = CORPUS_DIR;
    // Removing the folder first keeps files from earlier runs out of the corpus.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    TempDir scratch;
    std::ostringstream record;
    for (const CorpusFile &f : corpus())
    {
        SCOPED_TRACE(f.name);
        f.make(dir + "/" + f.name);
        // A std::map yields keys in sorted order, so each file's lines come out in a fixed order.
        for (const auto &[key, value] : outcomes(dir, f.name, scratch.path()))
        {
            // An empty picture would make the comparison vacuous.
            ASSERT_EQ(value.find("0x0:"), std::string::npos) << key;
            record << key << " " << value << "\n";
        }
    }
    // Binary mode writes each line end as a bare newline. The size check that follows confirms
    // that the whole record reached the file.
    std::ofstream(dir + "/pixels.txt", std::ios::binary) << record.str();
    EXPECT_EQ(read_file(dir + "/pixels.txt").size(), record.str().size());
}

#else

TEST(cimglib_corpus, WindowsMatchesTheLinuxRecord)
{
    const std::string dir = CORPUS_DIR;
    // An empty CORPUS_DIR means no Linux record was supplied, so the test is skipped rather than
    // failed.
    if (dir.empty())
        GTEST_SKIP() << "no Linux corpus given (QOV_LINUX_CORPUS; scripts/build-windows.sh "
                        "passes the Linux build's)";
    std::map<std::string, std::string> linux_record;
    const Bytes text = read_file(dir + "/pixels.txt");
    std::istringstream in(std::string(text.begin(), text.end()));
    std::string key, value;
    // Keys and hashes contain no spaces, so whitespace-separated reading recovers each pair.
    while (in >> key >> value)
        linux_record[key] = value;
    ASSERT_FALSE(linux_record.empty()) << "no record in " << dir << "/pixels.txt";
    TempDir scratch;
    size_t compared = 0;
    for (const CorpusFile &f : corpus())
        for (const auto &[k, v] : outcomes(dir, f.name, scratch.path()))
        {
            auto it = linux_record.find(k);
            // A key missing from the record stops the test at once, since further comparisons
            // would not match the same corpus.
            ASSERT_NE(it, linux_record.end()) << k << " is not in the Linux record";
            EXPECT_EQ(v, it->second) << k;
            compared++;
        }
    // Counting comparisons catches Linux keys that this run never produced.
    EXPECT_EQ(compared, linux_record.size());
}

#endif
