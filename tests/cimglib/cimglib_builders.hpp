// Hand-built file bytes for the codec tests: bitmaps with any header values, and PNG streams
// with any header, so tests can make files that no encoder would write.
#ifndef CIMGLIB_BUILDERS_HPP
#define CIMGLIB_BUILDERS_HPP

#include "tests/cimglib/cimglib_testutil.hpp"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace cimglibtest
{

using Rgba = std::array<unsigned char, 4>;

// A picture as the tests think of it: row 0 at the top.
struct Picture
{
    int32_t w = 0, h = 0;
    std::vector<Rgba> px;
    Rgba at(int32_t x, int32_t y) const { return px[(size_t)y * w + x]; }
};

inline Picture make_picture(int32_t w, int32_t h, unsigned seed)
{
    Picture p;
    p.w = w;
    p.h = h;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            p.px.push_back({(unsigned char)(x * 40 + y * 3 + seed),
                            (unsigned char)(y * 50 + x + seed * 7),
                            (unsigned char)(x * y * 13 + seed * 11),
                            (unsigned char)(200 - x * 9 - y * 17 + seed)});
    return p;
}

inline Picture mirrored(const Picture &p, bool fx, bool fy)
{
    Picture m = p;
    for (int32_t y = 0; y < p.h; y++)
        for (int32_t x = 0; x < p.w; x++)
            m.px[(size_t)y * p.w + x] = p.at(fx ? p.w - 1 - x : x, fy ? p.h - 1 - y : y);
    return m;
}

// The picture held by a library record.
inline Picture picture_of(const qovcimglib4_image *img)
{
    Picture p;
    p.w = img->width;
    p.h = img->height;
    for (int32_t y = 0; y < p.h; y++)
        for (int32_t x = 0; x < p.w; x++)
        {
            const unsigned char *d = img->data + ((size_t)y * p.w + x) * 4;
            p.px.push_back({d[0], d[1], d[2], d[3]});
        }
    return p;
}

inline bool operator==(const Picture &a, const Picture &b)
{
    return a.w == b.w && a.h == b.h && a.px == b.px;
}

inline std::ostream &operator<<(std::ostream &os, const Picture &p)
{
    os << p.w << "x" << p.h << " {";
    for (size_t i = 0; i < p.px.size() && i < 16; i++)
        os << " (" << int(p.px[i][0]) << "," << int(p.px[i][1]) << "," << int(p.px[i][2]) << ","
           << int(p.px[i][3]) << ")";
    return os << (p.px.size() > 16 ? " ...}" : " }");
}

inline void put16(Bytes &b, size_t at, uint32_t v)
{
    b[at] = (unsigned char)(v & 0xFF);
    b[at + 1] = (unsigned char)((v >> 8) & 0xFF);
}

inline void put32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)((v >> (8 * i)) & 0xFF);
}

inline uint32_t get32(const Bytes &b, size_t at)
{
    return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) |
           ((uint32_t)b[at + 3] << 24);
}

// Header values of a hand-built bitmap.
struct BmpLayout
{
    int32_t width = 0, height = 0; // signed as stored; height > 0 stores rows bottom-up
    uint16_t bpp = 24;
    uint16_t planes = 1;
    uint32_t compression = 0;
    int32_t hres = 2835, vres = 2835;
    uint32_t palette_entries = 0; // 4-byte entries between header and pixels
};

// A bitmap holding picture p (|width| x |height| pixels): rows bottom-up for a positive height,
// top-down for a negative one; pixels left to right. 8-bit files store the R channel as the
// index, 16-bit files the R and G channels.
inline Bytes make_bmp(const BmpLayout &s, const Picture &p)
{
    const int64_t w = std::llabs(s.width), h = std::llabs(s.height);
    const int64_t rowlen = ((w * s.bpp + 31) / 32) * 4;
    const uint32_t offset = 54 + 4 * s.palette_entries;
    Bytes b(offset + (size_t)(rowlen * h), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, (uint32_t)b.size());
    put32(b, 10, offset);
    put32(b, 14, 40);
    put32(b, 18, (uint32_t)s.width);
    put32(b, 22, (uint32_t)s.height);
    put16(b, 26, s.planes);
    put16(b, 28, s.bpp);
    put32(b, 30, s.compression);
    put32(b, 38, (uint32_t)s.hres);
    put32(b, 42, (uint32_t)s.vres);
    put32(b, 46, s.palette_entries);
    for (uint32_t i = 0; i < s.palette_entries; i++) // a palette unlike the indices
        put32(b, 54 + 4 * i, 0x00FFFFFFu - i * 0x010101u);
    for (int64_t r = 0; r < h; r++)
    {
        int64_t y = s.height > 0 ? h - 1 - r : r;
        unsigned char *row = b.data() + offset + r * rowlen;
        for (int64_t x = 0; x < w; x++)
        {
            Rgba c = p.at((int32_t)x, (int32_t)y);
            switch (s.bpp)
            {
            case 8:
                row[x] = c[0];
                break;
            case 16:
                row[x * 2] = c[0];
                row[x * 2 + 1] = c[1];
                break;
            case 24:
                row[x * 3] = c[2];
                row[x * 3 + 1] = c[1];
                row[x * 3 + 2] = c[0];
                break;
            case 32:
                row[x * 4] = c[2];
                row[x * 4 + 1] = c[1];
                row[x * 4 + 2] = c[0];
                row[x * 4 + 3] = c[3];
                break;
            }
        }
    }
    return b;
}

// One PNG chunk with its length and CRC.
inline void png_chunk(Bytes &out, const char *type, const Bytes &data)
{
    Bytes lenbytes(4);
    for (int i = 0; i < 4; i++)
        lenbytes[i] = (unsigned char)((data.size() >> (24 - 8 * i)) & 0xFF);
    out.insert(out.end(), lenbytes.begin(), lenbytes.end());
    size_t crcstart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + crcstart, (uInt)(out.size() - crcstart));
    for (int i = 0; i < 4; i++)
        out.push_back((unsigned char)((crc >> (24 - 8 * i)) & 0xFF));
}

inline const Bytes &png_signature()
{
    static const Bytes sig = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return sig;
}

// A PNG stream of an 8-bit RGBA picture whose header declares w x h, with one compressed row
// of zeros as its only data and correct CRCs: what a hostile file claiming a huge size looks
// like.
inline Bytes png_declaring(uint32_t w, uint32_t h)
{
    Bytes out = png_signature();
    Bytes ihdr(13, 0);
    for (int i = 0; i < 4; i++)
    {
        ihdr[i] = (unsigned char)((w >> (24 - 8 * i)) & 0xFF);
        ihdr[4 + i] = (unsigned char)((h >> (24 - 8 * i)) & 0xFF);
    }
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    png_chunk(out, "IHDR", ihdr);
    Bytes raw(1 + 64, 0), packed(128);
    uLongf plen = (uLongf)packed.size();
    compress(packed.data(), &plen, raw.data(), (uLong)raw.size());
    packed.resize(plen);
    png_chunk(out, "IDAT", packed);
    png_chunk(out, "IEND", {});
    return out;
}

} // namespace cimglibtest

#endif
