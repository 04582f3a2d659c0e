#ifndef QOVCPPFONT4_GLYPHMETRICS_HPP
#define QOVCPPFONT4_GLYPHMETRICS_HPP

// Measurement records of the font library. Every number is in whole pixels (FreeType's 26.6
// values truncated toward zero); x grows to the right, y bearings upward from the baseline.

#include <cstdint>

namespace qov
{
namespace font4
{

const int qovfont4_success = 1;
const int qovfont4_failure = -1;

const int typefacetype_normal = 0;
const int typefacetype_bold = 1;
const int typefacetype_italic = 2;
const int typefacetype_bolditalic = 3;

// Values of qovglyphmetrics::haschar.
const unsigned char glyph_notfilled = 0;
const unsigned char glyph_rendered = 1;
const unsigned char glyph_missing = 255;

// One glyph at one size. A plain value record.
class qovglyphmetrics
{
  public:
    unsigned char haschar = 0;  // 0 never filled, 1 rendered, 255 no glyph / no face
    int32_t width = 0;          // bitmap columns
    int32_t height = 0;         // bitmap rows
    int32_t xbearing = 0;       // pen position to the bitmap's left edge
    int32_t ybearing = 0;       // baseline up to the bitmap's top row
    int32_t hadvance = 0;
    unsigned char hasvertical = 0;  // 1 when the three fields below were filled
    int32_t vxbearing = 0;
    int32_t vybearing = 0;
    int32_t vadvance = 0;

    void print() const;
    bool operator==(const qovglyphmetrics& o) const;
    bool operator!=(const qovglyphmetrics& o) const { return !(*this == o); }
};

// One face at one size.
class facemetrics
{
  public:
    int32_t ascender = 0;
    int32_t descender = 0;  // negative below the baseline
    int32_t height = 0;     // baseline to baseline
    int32_t max_advance = 0;

    // ascender, height, max_advance by maximum; descender by minimum.
    void add(const facemetrics& f);
    void print() const;
    bool operator==(const facemetrics& o) const;
    bool operator!=(const facemetrics& o) const { return !(*this == o); }
};

// Running extremes over a set of glyphs; starts at zero, so ascender never drops below 0 and
// descender never rises above 0.
class maxglyphstats
{
  public:
    int32_t width = 0;      // widest bitmap
    int32_t height = 0;     // tallest bitmap
    int32_t ascender = 0;   // highest ybearing
    int32_t descender = 0;  // lowest ink row: ybearing - height
    int32_t advance = 0;    // rightmost ink: xbearing + width (not hadvance)

    void add(const qovglyphmetrics& g);
    void add(const maxglyphstats& s);
    void print() const;
    bool operator==(const maxglyphstats& o) const;
    bool operator!=(const maxglyphstats& o) const { return !(*this == o); }
};

// Spacing controls for text layout.
class qovfontfamily_rendercontrol
{
  public:
    int32_t spacewidth = 0;
    int32_t tabwidth = 0;
    int32_t lineheight = 0;
    int32_t lineascender = 0;

    void print() const;
    bool operator==(const qovfontfamily_rendercontrol& o) const;
    bool operator!=(const qovfontfamily_rendercontrol& o) const { return !(*this == o); }
};

// Control codes, space and DEL: code points that need no visible glyph.
inline bool font4_whitespacenochar(unsigned int c) { return c <= 32 || c == 127; }

}  // namespace font4
}  // namespace qov

#endif
