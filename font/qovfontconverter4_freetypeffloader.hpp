#ifndef QOVFONTCONVERTER4_FREETYPEFFLOADER_HPP
#define QOVFONTCONVERTER4_FREETYPEFFLOADER_HPP

// The face loader: the only place that reads font files. Renders code points of one face at one
// size into 0/1 masks with their metrics.

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font/qovcppfont4_glyphmetrics.hpp"
#include "font/qovcppfont4_glyphrange.hpp"
#include "imglib/qovcppimglib4_qovbitplane.hpp"

namespace qov
{
namespace font4
{

// Owns one FreeType library instance and at most one open face (face index 0).
// charheight is a point size at 100 dpi: 15 gives an em of about 20.8 pixels.
class freetype_fontfaceloader
{
  public:
    bool faceloaded = false;
    bool libloaded = false;
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    freetype_fontfaceloader() = default;
    ~freetype_fontfaceloader();
    freetype_fontfaceloader(const freetype_fontfaceloader&) = delete;
    freetype_fontfaceloader& operator=(const freetype_fontfaceloader&) = delete;

    // Closes what is open, then opens face 0 of the file; 1 or -1 (with a message).
    int open(const char* path);
    void close();
    // The face's own (Unicode) character map gives c a glyph.
    bool hasglyph(uint32_t c) const;
    // 1 rendered, 0 no glyph for c, -1 no face open; both outputs are always written.
    int getglyph(uint32_t c, int charheight, qovbitplane* plane, qovglyphmetrics* m);
    facemetrics getfacemetrics(int charheight);
    // Fills r with [charindmin, charindmax) from the open face (an inverted range becomes
    // empty); 1, or -1 with r reset when no face is open or r is null.
    int load_glyphrange(int charheight, uint32_t charindmin, uint32_t charindmax,
                        qovglyphrange* r);

  private:
    bool sized = false;   // the open face has been sized...
    int sizedheight = 0;  // ...for this charheight

    void _intlsetsize(int charheight);
    int _intlrender(uint32_t c, qovbitplane* plane, qovglyphmetrics* m);
};

// A FreeType 26.6 value in whole pixels, truncated toward zero: -96 gives -1, not -2. (Hinted
// loads grid-fit most glyph metrics to whole pixels already; the rule matters for the rest.)
int32_t freetype_topixels(FT_Pos v);

// Opens path, loads one range, closes. -1 (r untouched) when the file does not open or r is
// null.
int ft_load_glyphrange(const char* path, int charheight, uint32_t charindmin,
                       uint32_t charindmax, qovglyphrange* r);

}  // namespace font4
}  // namespace qov

#endif
