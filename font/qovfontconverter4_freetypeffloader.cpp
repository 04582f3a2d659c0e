#include "font/qovfontconverter4_freetypeffloader.hpp"

#include <cstdio>

namespace qov
{
namespace font4
{

int32_t freetype_topixels(FT_Pos v) { return (int32_t)(v / 64); }

static void _localmarkmissing(qovbitplane* plane, qovglyphmetrics* m)
{
    if (m != nullptr) {
        *m = qovglyphmetrics();
        m->haschar = glyph_missing;
    }
    if (plane != nullptr) plane->resize(0, 0);
}

// Coverage of pixel x in one bitmap row, for the pixel modes FreeType can hand back.
static bool _localcovered(const unsigned char* row, unsigned int x, unsigned char mode)
{
    switch (mode) {
        case FT_PIXEL_MODE_GRAY: return row[x] != 0;
        case FT_PIXEL_MODE_MONO: return (row[x >> 3] & (0x80u >> (x & 7u))) != 0;
        case FT_PIXEL_MODE_GRAY2: return ((row[x >> 2] >> (6u - 2u * (x & 3u))) & 3u) != 0;
        case FT_PIXEL_MODE_GRAY4: return ((row[x >> 1] >> (4u - 4u * (x & 1u))) & 15u) != 0;
        case FT_PIXEL_MODE_BGRA: return row[4u * x + 3u] != 0;  // alpha
        default: return false;  // subpixel layouts are never requested
    }
}

// Copies the slot's bitmap into plane as a 0/1 mask, reading rows through the pitch so that
// nothing beyond rows x |pitch| bytes is touched; a negative pitch stores the bottom row first.
static void _localcopymask(const FT_Bitmap& bm, qovbitplane* plane)
{
    if (bm.buffer == nullptr || plane->data == nullptr) return;
    const long stride = bm.pitch < 0 ? -(long)bm.pitch : (long)bm.pitch;
    for (unsigned int y = 0; y < bm.rows; y++) {
        const unsigned int srcrow = bm.pitch < 0 ? bm.rows - 1 - y : y;
        const unsigned char* row = bm.buffer + (long)srcrow * stride;
        unsigned char* out = plane->data + (long)y * plane->Nx;
        for (unsigned int x = 0; x < bm.width; x++) out[x] = _localcovered(row, x, bm.pixel_mode);
    }
}

freetype_fontfaceloader::~freetype_fontfaceloader() { close(); }

int freetype_fontfaceloader::open(const char* path)
{
    close();
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        std::puts("freetype fontfaceloader: Error: FT_Init_FreeType failed.");
        return qovfont4_failure;
    }
    libloaded = true;
    if (path == nullptr || FT_New_Face(library, path, 0, &face) != 0) {
        face = nullptr;
        std::printf("freetype fontfaceloader: Error: Could not load file %s\n",
                    path != nullptr ? path : "(null)");
        return qovfont4_failure;
    }
    faceloaded = true;
    return qovfont4_success;
}

void freetype_fontfaceloader::close()
{
    if (faceloaded) FT_Done_Face(face);
    faceloaded = false;
    face = nullptr;
    if (libloaded) FT_Done_FreeType(library);
    libloaded = false;
    library = nullptr;
    sized = false;
}

bool freetype_fontfaceloader::hasglyph(uint32_t c) const
{
    return faceloaded && FT_Get_Char_Index(face, c) != 0;
}

// Point size charheight at 100 dpi and the identity transform. The results are not examined:
// a size the face refuses leaves it at the size it had. Sizing a TrueType face runs its
// hinting program, so the calls are made only when the size changes: rendering does not depend
// on how often the same size was set, and the atlases come out byte for byte the same.
void freetype_fontfaceloader::_intlsetsize(int charheight)
{
    if (sized && sizedheight == charheight) return;
    FT_Set_Char_Size(face, (FT_F26Dot6)charheight * 64, 0, 100, 0);
    FT_Matrix identity;
    identity.xx = 0x10000;
    identity.xy = 0;
    identity.yx = 0;
    identity.yy = 0x10000;
    FT_Vector delta;
    delta.x = 0;
    delta.y = 0;
    FT_Set_Transform(face, &identity, &delta);
    sized = true;
    sizedheight = charheight;
}

// Renders c at the size already set. The face must be open.
int freetype_fontfaceloader::_intlrender(uint32_t c, qovbitplane* plane, qovglyphmetrics* m)
{
    if (!hasglyph(c)) {
        _localmarkmissing(plane, m);
        return 0;
    }
    FT_Load_Char(face, c, FT_LOAD_RENDER);
    const FT_GlyphSlot slot = face->glyph;
    qovglyphmetrics g;
    g.width = (int32_t)slot->bitmap.width;
    g.height = (int32_t)slot->bitmap.rows;
    g.xbearing = freetype_topixels(slot->metrics.horiBearingX);
    g.ybearing = freetype_topixels(slot->metrics.horiBearingY);
    g.hadvance = freetype_topixels(slot->metrics.horiAdvance);
    if (FT_HAS_VERTICAL(face)) {
        g.hasvertical = 1;
        g.vxbearing = freetype_topixels(slot->metrics.vertBearingX);
        g.vybearing = freetype_topixels(slot->metrics.vertBearingY);
        g.vadvance = freetype_topixels(slot->metrics.vertAdvance);
    }
    g.haschar = glyph_rendered;
    if (m != nullptr) *m = g;
    if (plane != nullptr) {
        if (plane->resize(g.width, g.height) != qovimage_success) {
            plane->resize(0, 0);  // no room for the pixels: keep the metrics, drop the mask
        } else {
            plane->clear();
            _localcopymask(slot->bitmap, plane);
        }
    }
    return 1;
}

int freetype_fontfaceloader::getglyph(uint32_t c, int charheight, qovbitplane* plane,
                                      qovglyphmetrics* m)
{
    if (!faceloaded) {
        _localmarkmissing(plane, m);
        return -1;
    }
    _intlsetsize(charheight);
    return _intlrender(c, plane, m);
}

facemetrics freetype_fontfaceloader::getfacemetrics(int charheight)
{
    facemetrics f;
    if (!faceloaded) return f;
    _intlsetsize(charheight);
    const FT_Size_Metrics& sm = face->size->metrics;
    f.ascender = freetype_topixels(sm.ascender);
    f.descender = freetype_topixels(sm.descender);
    f.height = freetype_topixels(sm.height);
    f.max_advance = freetype_topixels(sm.max_advance);
    return f;
}

int freetype_fontfaceloader::load_glyphrange(int charheight, uint32_t charindmin,
                                             uint32_t charindmax, qovglyphrange* r)
{
    if (r == nullptr) return qovfont4_failure;
    *r = qovglyphrange();
    if (!faceloaded) return qovfont4_failure;
    if (charindmax < charindmin) charindmax = charindmin;
    r->charheight = charheight;
    r->charindmin = charindmin;
    r->charindmax = charindmax;
    r->fmetrics = getfacemetrics(charheight);
    const long n = (long)charindmax - (long)charindmin;
    if (r->gmetrics.resize(n) != qovarray_success || r->gplanes.resize(n) != qovarray_success) {
        *r = qovglyphrange();
        return qovfont4_failure;
    }
    for (long i = 0; i < n; i++)
        getglyph(charindmin + (uint32_t)i, charheight, &r->gplanes[i], &r->gmetrics[i]);
    r->docalculations();
    return qovfont4_success;
}

int ft_load_glyphrange(const char* path, int charheight, uint32_t charindmin,
                       uint32_t charindmax, qovglyphrange* r)
{
    if (r == nullptr) return qovfont4_failure;
    freetype_fontfaceloader loader;
    loader.open(path);
    if (!loader.faceloaded) {
        loader.close();
        return qovfont4_failure;
    }
    const int result = loader.load_glyphrange(charheight, charindmin, charindmax, r);
    loader.close();
    return result;
}

}  // namespace font4
}  // namespace qov
