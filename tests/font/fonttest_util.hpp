#ifndef FONTTEST_UTIL_HPP
#define FONTTEST_UTIL_HPP

// Shared by the font tests: the DejaVu faces, a scratch directory, FreeType called directly as
// the reference for glyph masks and metrics, and libpng called directly for PNG bytes.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "imglib/qovcppimglib4_qovimage.hpp"

namespace fonttest
{

inline const std::string dejavu_dir = "/usr/share/fonts/truetype/dejavu/";
inline const std::string dejavu_sans = dejavu_dir + "DejaVuSans.ttf";
inline const std::string dejavu_bold = dejavu_dir + "DejaVuSans-Bold.ttf";
inline const std::string dejavu_oblique = dejavu_dir + "DejaVuSans-Oblique.ttf";
inline const std::string dejavu_boldoblique = dejavu_dir + "DejaVuSans-BoldOblique.ttf";

// A fresh directory under the system's temporary folder, removed with everything in it.
class scratchdir
{
  public:
    std::string path;
    scratchdir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qovfonttest.XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (mkdtemp(buf.data()) != nullptr) path = buf.data();
    }
    ~scratchdir()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

inline std::vector<unsigned char> readfile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

inline bool writefile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline int32_t le32(const std::vector<unsigned char>& b, size_t off)
{
    return (int32_t)((uint32_t)b[off] | (uint32_t)b[off + 1] << 8 | (uint32_t)b[off + 2] << 16 |
                     (uint32_t)b[off + 3] << 24);
}

inline int64_t le64(const std::vector<unsigned char>& b, size_t off)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = v << 8 | b[off + i];
    return (int64_t)v;
}

inline void putle32(std::vector<unsigned char>& b, size_t off, int32_t v)
{
    for (int i = 0; i < 4; i++) b[off + i] = (unsigned char)((uint32_t)v >> (8 * i));
}

inline void putle64(std::vector<unsigned char>& b, size_t off, int64_t v)
{
    for (int i = 0; i < 8; i++) b[off + i] = (unsigned char)((uint64_t)v >> (8 * i));
}

// One glyph as FreeType itself renders it; 26.6 values kept raw.
struct refglyph
{
    bool mapped = false;
    int width = 0;
    int rows = 0;
    long bearingx = 0;
    long bearingy = 0;
    long advance = 0;
    std::vector<unsigned char> coverage;  // width x rows grey bytes, top row first
};

// FreeType on one face at one size, set up exactly as the loader is documented to do it.
class reffont
{
  public:
    FT_Library lib = nullptr;
    FT_Face face = nullptr;

    reffont(const std::string& path, int charheight)
    {
        if (FT_Init_FreeType(&lib) != 0) return;
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
            face = nullptr;
            return;
        }
        FT_Set_Char_Size(face, (FT_F26Dot6)charheight * 64, 0, 100, 0);
    }
    ~reffont()
    {
        if (face != nullptr) FT_Done_Face(face);
        if (lib != nullptr) FT_Done_FreeType(lib);
    }
    reffont(const reffont&) = delete;
    reffont& operator=(const reffont&) = delete;

    refglyph render(uint32_t c) const
    {
        refglyph g;
        if (FT_Get_Char_Index(face, c) == 0) return g;
        g.mapped = true;
        FT_Load_Char(face, c, FT_LOAD_RENDER);
        const FT_Bitmap& bm = face->glyph->bitmap;
        g.width = (int)bm.width;
        g.rows = (int)bm.rows;
        g.bearingx = face->glyph->metrics.horiBearingX;
        g.bearingy = face->glyph->metrics.horiBearingY;
        g.advance = face->glyph->metrics.horiAdvance;
        for (int y = 0; y < g.rows; y++)
            for (int x = 0; x < g.width; x++) g.coverage.push_back(bm.buffer[y * bm.pitch + x]);
        return g;
    }
};

// 26.6 to whole pixels, truncated toward zero, computed in floating point.
inline int pixels(long v) { return (int)std::trunc((double)v / 64.0); }

// PNG bytes decoded by libpng itself into RGBA; false when libpng rejects them.
inline bool pngdecode(const unsigned char* bytes, size_t n, int* w, int* h,
                      std::vector<unsigned char>* rgba)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, n)) return false;
    image.format = PNG_FORMAT_RGBA;
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *w = (int)image.width;
    *h = (int)image.height;
    return true;
}

// An image's alpha, one byte a pixel, top row first; at() is 0 outside it.
struct alpha_image
{
    int w = 0, h = 0;
    std::vector<unsigned char> a;
    int at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : a[y * w + x]; }
};

// The alpha of a PNG file as libpng decodes it; empty when it cannot be read.
inline alpha_image png_alpha(const std::string& path)
{
    alpha_image img;
    const std::vector<unsigned char> bytes = readfile(path);
    std::vector<unsigned char> rgba;
    if (!pngdecode(bytes.data(), bytes.size(), &img.w, &img.h, &rgba)) return {};
    for (size_t i = 3; i < rgba.size(); i += 4) img.a.push_back(rgba[i]);
    return img;
}

// The colour type a PNG's header declares, as libpng reads it: 0 grey, 2 RGB, 3 palette, 4 grey
// and alpha, 6 RGBA; -1 when libpng rejects the bytes.
inline int pngcolourtype(const std::vector<unsigned char>& bytes)
{
    struct source
    {
        const std::vector<unsigned char>* bytes;
        size_t at;
    } src{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return -1;
    }
    png_set_read_fn(png, &src, [](png_structp p, png_bytep out, size_t n) {
        source* s = static_cast<source*>(png_get_io_ptr(p));
        if (n > s->bytes->size() - s->at) png_error(p, "truncated");
        std::copy(s->bytes->begin() + (long)s->at, s->bytes->begin() + (long)(s->at + n), out);
        s->at += n;
    });
    volatile int type = -1;  // kept across png_error's jump back
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_read_info(png, info);
        type = png_get_color_type(png, info);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return type;
}

inline bool sameimage(const qov::qovimage& img, int w, int h, const std::vector<unsigned char>& rgba)
{
    if (img.Nx != w || img.Ny != h || rgba.size() != 4u * w * h) return false;
    for (size_t i = 0; i < rgba.size(); i++)
        if (img.data[i] != rgba[i]) return false;
    return true;
}

}  // namespace fonttest

#endif
