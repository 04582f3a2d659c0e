// Writes the fuzz targets' seed corpora into OUTDIR/<target>/: small real files from the codec's
// writers, from libpng and libjpeg (colour types and layouts the codec does not write), atlases
// from the builder, and UTF-8 texts with the awkward bytes the decoder must survive.
// Usage: fuzz_make_seeds OUTDIR FONTDIR. Exit 1 when a file cannot be made.

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <hb-subset.h>
#include <hb.h>
#include <jpeglib.h>
#include <png.h>

#include "cimglib/qovcimglib4.h"
#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_fontfamily.hpp"
#include "font/qovfontconverter4_freetypeffloader.hpp"

namespace
{

// The directory that holds each target's subdirectory; main sets it before any writer runs.
std::string outdir;
// report clears this on a failure and nothing sets it back, so a single failed seed makes main
// exit 1.
bool all_ok = true;

std::string seed_path(const char* target, const char* name)
{
    // The target's subdirectory must already exist: fopen does not create directories, so a
    // missing one shows up as a failed write.
    return outdir + "/" + target + "/" + name;
}

void report(const std::string& path, bool ok)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_make_seeds: could not write %s\n", path.c_str());
        all_ok = false;
    }
}

bool write_bytes(const std::string& path, const void* p, size_t n)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(p, 1, n, f) == n;
    // fclose comes first so that it runs even after a short write, and its result counts because
    // buffered bytes may only be written out at close.
    return (std::fclose(f) == 0) && written;
}

// A w x h picture with some structure: gradients, a diagonal and partial transparency.
uint8_t sample(int x, int y, int c, int w, int h)
{
    // Channel 0 ramps across x, channel 1 down y, and channel 2 marks the diagonal; every channel
    // from 3 on gives 128 where x + y is a multiple of 3, else 255. With w = 7, x = 3 gives 255 *
    // 3 / 6 = 127; the w > 1 test stops a one-pixel-wide picture from dividing by zero.
    switch (c) {
    case 0: return (uint8_t)(255 * x / (w > 1 ? w - 1 : 1));
    case 1: return (uint8_t)(255 * y / (h > 1 ? h - 1 : 1));
    case 2: return (uint8_t)(x == y ? 255 : 40);
    default: return (uint8_t)((x + y) % 3 == 0 ? 128 : 255);
    }
}

// ---- codec writers ----

void codec_image(const char* target, const char* name, int w, int h, int32_t type, int quality)
{
    qovcimglib4_image* img = nullptr;
    const std::string path = seed_path(target, name);
    bool ok = qovcimglib4_image_new(&img, w, h) == qovcimglib4_success;
    if (ok) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                qovcimglib4_set_pixel_RGBA(img, x, y, sample(x, y, 0, w, h), sample(x, y, 1, w, h),
                                           sample(x, y, 2, w, h), sample(x, y, 3, w, h));
        if (type == qovcimglib4_type_jpg)
            qovcimglib4_writeimage_jpeg(path.c_str(), img, quality);
        else
            qovcimglib4_writeimage_select(path.c_str(), img, type);
        // Success is judged by qovcimglib4_magic_type naming the requested type, not by the
        // writers' results, so a file in the wrong format also fails.
        ok = qovcimglib4_magic_type(path.c_str()) == type;
    }
    qovcimglib4_image_delete(&img);
    report(path, ok);
}

// ---- PNG colour types through libpng ----

// Writes the picture into f; false when libpng reports an error. Nothing that changes after the
// setjmp lives in this frame.
bool libpng_write(FILE* f, png_structp png, png_infop info, int w, int h, int colortype,
                  int depth, int interlace, bool with_trns)
{
    // libpng reports an error by jumping back here, so the function returns false and the caller
    // still destroys the structs and closes the file.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, depth, colortype, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Four entries are exactly the indices a 2-bit depth can hold. The transparency chunk gives
    // alpha to the first two entries only, and PNG treats the rest as opaque.
    if (colortype == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {40, 40, 255}};
        png_set_PLTE(png, info, palette, 4);
        png_byte alpha[2] = {0, 128};
        if (with_trns) png_set_tRNS(png, info, alpha, 2, nullptr);
    } else if (with_trns) {
        // For the other colour types, the transparency chunk names one key colour: grey 1, or red
        // 255 with green and blue 0.
        png_color_16 key = {};
        key.gray = 1;
        key.red = 255;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    // A text chunk and a gamma chunk put ancillary chunks into every seed beside the image data.
    png_text text = {};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("seed");
    png_set_text(png, info, &text, 1);
    png_set_gAMA(png, info, 0.45455);
    png_write_info(png, info);
    const int channels = colortype == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : colortype == PNG_COLOR_TYPE_RGB     ? 3
                         : colortype == PNG_COLOR_TYPE_GA      ? 2
                                                               : 1;
    // Palette samples are taken modulo 4 so they stay valid indices; the other types keep full
    // 8-bit values.
    const unsigned levels = colortype == PNG_COLOR_TYPE_PALETTE ? 4u : 256u;
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    // This returns the number of passes: 7 for Adam7 and 1 otherwise. Each pass is given all h
    // full rows, and libpng takes that pass's pixels from them.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; pass++)
        for (int y = 0; y < h; y++) {
            // Samples packed at the bit depth; palette indices stay within the palette.
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < w; x++)
                for (int c = 0; c < channels; c++) {
                    // This is the sample's bit position in the row. With depth 2 and one channel,
                    // x = 3 starts at bit 6: byte 0, shifted by 8 - 2 - 6 = 0 into its lowest two
                    // bits.
                    const long bit = ((long)x * channels + c) * depth;
                    const unsigned v = sample(x, y, c, w, h);
                    // A 16-bit sample is stored high byte first; the low byte is the high byte
                    // xor'ed with a constant so the two differ.
                    if (depth == 16) {
                        row[bit / 8] = (png_byte)v;
                        row[bit / 8 + 1] = (png_byte)(v ^ 0x5A);
                    } else if (depth == 8) {
                        row[bit / 8] = (png_byte)(v % levels);
                    } else {
                        // The sample keeps its top depth bits, which are ORed into the byte from
                        // its most significant end; this is why the row is cleared before each
                        // use. With depth 1, v = 200 gives 200 >> 7 = 1.
                        const unsigned small = (v >> (8 - depth)) % levels;
                        row[bit / 8] |= (png_byte)(small << (8 - depth - bit % 8));
                    }
                }
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    return true;
}

void libpng_image(const char* target, const char* name, int w, int h, int colortype, int depth,
                  int interlace, bool with_trns)
{
    const std::string path = seed_path(target, name);
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // When fopen or either libpng struct is missing, libpng_write is never called and the seed is
    // reported as failed.
    bool ok = f != nullptr && info != nullptr &&
              libpng_write(f, png, info, w, h, colortype, depth, interlace, with_trns);
    // A null pointer stands for a struct that was never created. The structs are released before
    // the file is closed, and a failing fclose fails the seed.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    report(path, ok);
}

// ---- JPEG layouts through libjpeg: grey and progressive ----

struct jpeg_failure
{
    // This must stay the first member: cinfo->err points at it, and jpeg_failed casts that pointer
    // back to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpeg_failed(j_common_ptr cinfo)
{
    // This replaces libjpeg's default error exit, which ends the process, so one failing seed is
    // reported and the others are still made.
    std::longjmp(reinterpret_cast<jpeg_failure*>(cinfo->err)->jump, 1);
}

// Compresses the picture into f; false when libjpeg reports an error.
bool libjpeg_write(FILE* f, jpeg_compress_struct* cinfo, jpeg_failure* err, int w, int h,
                   bool grey, bool progressive)
{
    if (setjmp(err->jump) != 0) return false;
    jpeg_stdio_dest(cinfo, f);
    cinfo->image_width = (JDIMENSION)w;
    cinfo->image_height = (JDIMENSION)h;
    cinfo->input_components = grey ? 1 : 3;
    // The colour space must be set before jpeg_set_defaults, which picks its defaults from it.
    cinfo->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, 60, TRUE);
    if (progressive) jpeg_simple_progression(cinfo);
    jpeg_start_compress(cinfo, TRUE);
    // The row is sized for three components; a grey row uses only its first w bytes.
    std::vector<JSAMPLE> row((size_t)w * 3);
    // next_scanline goes up by one with each row written, and it also serves as y.
    while (cinfo->next_scanline < cinfo->image_height) {
        const int y = (int)cinfo->next_scanline;
        for (int x = 0; x < w; x++)
            for (int c = 0; c < cinfo->input_components; c++)
                row[(size_t)x * cinfo->input_components + c] = sample(x, y, c, w, h);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

void libjpeg_image(const char* target, const char* name, int w, int h, bool grey,
                   bool progressive)
{
    const std::string path = seed_path(target, name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        report(path, false);
        return;
    }
    jpeg_compress_struct cinfo;
    jpeg_failure err;
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors through it.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_failed;
    jpeg_create_compress(&cinfo);
    bool ok = libjpeg_write(f, &cinfo, &err, w, h, grey, progressive);
    // This runs both on success and after a jump, releasing libjpeg's memory before the file is
    // closed.
    jpeg_destroy_compress(&cinfo);
    if (std::fclose(f) != 0) ok = false;
    report(path, ok);
}

// ---- BMP layouts the codec reads but does not write ----

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    // The value is written little-endian, as BMP stores its header fields; put32 writes the low
    // half first.
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Uncompressed bitmap with a 40-byte info header; 8-bit files get a 256-entry grey palette.
// A negative height stores the rows top-down.
void bmp_image(const char* target, const char* name, int w, int h, int bits)
{
    const int absh = h < 0 ? -h : h;
    const size_t palette = bits == 8 ? 256 * 4 : 0;
    // Each row is padded to a multiple of 4 bytes: w = 5 at 24 bits is 15 bytes, stored in 16; at
    // 8 bits its 5 bytes become 8.
    const size_t stride = (((size_t)w * bits / 8) + 3) & ~(size_t)3;
    // The pixels start after the 14-byte file header, the 40-byte info header and the palette.
    const size_t offset = 54 + palette;
    // The buffer is zero-filled, so row padding and any header field not set below, compression
    // among them, stay 0.
    std::vector<uint8_t> b(offset + stride * absh, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, (uint32_t)b.size());
    put32(b, 10, (uint32_t)offset);
    put32(b, 14, 40);
    put32(b, 18, (uint32_t)w);
    // A negative height is stored as its two's complement bits: -2 becomes 0xFFFFFFFE, which reads
    // back as a signed -2.
    put32(b, 22, (uint32_t)h);
    put16(b, 26, 1);
    put16(b, 28, (uint32_t)bits);
    put32(b, 34, (uint32_t)(stride * absh));
    put32(b, 38, 3780);
    put32(b, 42, 3780);
    if (bits == 8) put32(b, 46, 256);
    // Entry i has blue, green and red all equal to i, with the fourth byte left at 0.
    for (size_t i = 0; i < palette / 4; i++)
        b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = (uint8_t)i;
    // Rows go into the file in order of y, sampled at absh, so a top-down file holds the same
    // values. An 8-bit pixel is its grey palette index from channel 0; a 32-bit pixel also takes
    // channel 3.
    for (int y = 0; y < absh; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = &b[offset + stride * y + (size_t)x * bits / 8];
            for (int c = 0; c < bits / 8; c++) p[c] = sample(x, y, c, w, absh);
        }
    const std::string path = seed_path(target, name);
    report(path, write_bytes(path, b.data(), b.size()));
}

// ---- atlases from the builder ----

struct face_range
{
    uint32_t first;
    uint32_t end;  // one past the last
};

// Each range is loaded from each of the first faces files, tagged with the face index and added to
// one family; the atlas is then built and saved with spacing set. No later face or range is loaded
// after a failure, and nothing is saved unless every step succeeded.
void builder_atlas(const char* target, const char* name, const char* fontdir, int faces,
                   int charheight, const std::vector<face_range>& ranges)
{
    static const char* const files[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                                         "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"};
    using namespace qov::font4;
    qovfontfamily family;
    family.charheight = charheight;
    freetype_fontfaceloader loader;
    qovglyphrange scratch;
    bool ok = true;
    for (int t = 0; t < faces && ok; t++) {
        ok = loader.open((std::string(fontdir) + "/" + files[t]).c_str()) == qovfont4_success;
        for (const face_range& r : ranges) {
            if (!ok) break;
            ok = loader.load_glyphrange(charheight, r.first, r.end, &scratch) == qovfont4_success;
            // scratch is reused for every range; the face index tags it just before it is added.
            scratch.typefacetype = t;
            family.addrange(scratch);
        }
        loader.close();
    }
    qovfontatlas atlas;
    if (ok) {
        family.docalculations();
        ok = family.build_fontatlas(&atlas) == qovfont4_success;
    }
    const std::string path = seed_path(target, name);
    if (ok) {
        // This is integer halving: a charheight of 5 gives a space of 2 and a tab of 6.
        atlas.rendercontrol.spacewidth = charheight / 2;
        atlas.rendercontrol.tabwidth = 3 * atlas.rendercontrol.spacewidth;
        ok = atlas.save(path.c_str()) == qovfont4_success;
    }
    report(path, ok);
}

// ---- texts ----

// A face cut down to ASCII by HarfBuzz's subsetter: a few kilobytes that keep its GPOS pair
// lookups. (The subsetter drops a kern table.)
void ascii_font(const char* target, const char* name, const std::string& font)
{
    const std::string path = seed_path(target, name);
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(font.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    hb_face_t* cut = nullptr;
    // Subsetting runs only when the file was read and the input was created; otherwise cut stays
    // null.
    if (blob != nullptr && input != nullptr) {
        // Code points 0x20 to 0x7E, the same set that the kerning target builds with.
        for (hb_codepoint_t c = 0x20; c < 0x7F; c++)
            hb_set_add(hb_subset_input_unicode_set(input), c);
        cut = hb_subset_or_fail(face, input);
    }
    // Without a subset, the empty blob has size 0, so the seed is reported as failed and no file
    // is written.
    hb_blob_t* bytes = cut != nullptr ? hb_face_reference_blob(cut) : hb_blob_get_empty();
    unsigned size = 0;
    const char* data = hb_blob_get_data(bytes, &size);
    report(path, size > 0 && write_bytes(path, data, size));
    // hb_face_reference_blob took its own reference, so bytes is released separately from the face
    // and the blob.
    hb_blob_destroy(bytes);
    hb_face_destroy(cut);
    hb_subset_input_destroy(input);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

void text(const char* target, const char* name, const std::string& bytes)
{
    // The length comes from the std::string, so embedded 0 bytes are written too.
    const std::string path = seed_path(target, name);
    report(path, write_bytes(path, bytes.data(), bytes.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_seeds OUTDIR FONTDIR\n");
        return 1;
    }
    outdir = argv[1];
    const char* fontdir = argv[2];
    // stderr stays open, so failures from report are still shown.
    std::freopen("/dev/null", "w", stdout);  // the writers' own notes

    // Files for the dispatch: every format and layout the readers take.
    const char* img = "image_file";
    codec_image(img, "codec_rgba_7x5.png", 7, 5, qovcimglib4_type_png, 0);
    codec_image(img, "codec_24bit_5x3.bmp", 5, 3, qovcimglib4_type_bmp, 0);
    codec_image(img, "codec_q90_9x7.jpg", 9, 7, qovcimglib4_type_jpg, 90);
    codec_image(img, "codec_q20_17x9.jpg", 17, 9, qovcimglib4_type_jpg, 20);
    libjpeg_image(img, "grey_progressive_11x6.jpg", 11, 6, true, true);
    libjpeg_image(img, "rgb_progressive_8x8.jpg", 8, 8, false, true);
    bmp_image(img, "grey_8bit_5x3.bmp", 5, 3, 8);
    bmp_image(img, "bgra_32bit_3x4.bmp", 3, 4, 32);
    bmp_image(img, "topdown_24bit_3x2.bmp", 3, -2, 24);
    libpng_image(img, "palette_trns_5x4.png", 5, 4, PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE,
                 true);

    // PNG streams: colour types, bit depths, transparency and interlacing.
    const char* png = "png_bytes";
    codec_image(png, "codec_rgba_7x5.png", 7, 5, qovcimglib4_type_png, 0);
    libpng_image(png, "grey1_9x3.png", 9, 3, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, false);
    libpng_image(png, "grey8_trns_4x4.png", 4, 4, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE,
                 true);
    libpng_image(png, "greyalpha16_3x3.png", 3, 3, PNG_COLOR_TYPE_GA, 16, PNG_INTERLACE_NONE,
                 false);
    libpng_image(png, "palette4_trns_6x2.png", 6, 2, PNG_COLOR_TYPE_PALETTE, 4,
                 PNG_INTERLACE_NONE, true);
    libpng_image(png, "rgb8_interlaced_10x9.png", 10, 9, PNG_COLOR_TYPE_RGB, 8,
                 PNG_INTERLACE_ADAM7, false);
    libpng_image(png, "rgba16_interlaced_5x7.png", 5, 7, PNG_COLOR_TYPE_RGB_ALPHA, 16,
                 PNG_INTERLACE_ADAM7, false);

    // Atlases: one face, four faces, several ranges.
    const char* atl = "atlas41";
    // Ranges give the first code point and one past the last, so 32 to 127 loads 32 through 126.
    builder_atlas(atl, "sans_ascii_h5.qfa", fontdir, 1, 5, {{32, 127}});
    builder_atlas(atl, "four_faces_h4.qfa", fontdir, 4, 4, {{0, 128}});
    builder_atlas(atl, "greek_hebrew_h6.qfa", fontdir, 1, 6,
                  {{0, 96}, {880, 1023}, {1424, 1439}});

    // Texts: line ends, tabs, every UTF-8 length, and the malformed forms the decoder tolerates.
    const char* txt = "text_layout";
    text(txt, "ascii_lines.txt", "Hello, world.\nSecond line\twith a tab.\n\nAfter a blank.\n");
    text(txt, "crlf_and_cr.txt", "one\r\ntwo\r\nthree\rfour\r");
    text(txt, "multibyte.txt",
         "caf\xC3\xA9 \xCE\xA9\xCE\xB1 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x82\xAC "
         "\xF0\x9F\x98\x80 \xEF\xBF\xBD\n");
    text(txt, "malformed.txt",
         std::string("overlong \xC0\xAF \xE0\x80\xAF surrogate \xED\xA0\x80 stray \x80\xBF "
                     "big \xF4\x90\x80\x80 \xF7\xBF\xBF\xBF bad \xF8\xFF\xFE broken \xE2\x82"
                     "x end \xF0\x9F\x98"));
    // The explicit length keeps the 0 byte: 6 + 1 + 5 + 1 + 4 = 17 bytes.
    text(txt, "embedded_nul.txt", std::string("before\0after\nnext", 17));
    text(txt, "controls.txt", std::string("\x01\x02\x1B[0m\x7F\t\t\v\f x\n", 13));
    // A line of 8100 characters, then a line of 300 spaces and a final word with no line end.
    text(txt, "long_line.txt", std::string(8100, 'W') + "\n" + std::string(300, ' ') + "end");

    // A font for the kerning readers, with GPOS pair lookups.
    ascii_font("font_kerning", "sans_ascii_gpos.ttf", std::string(fontdir) + "/DejaVuSans.ttf");
    return all_ok ? 0 : 1;
}
