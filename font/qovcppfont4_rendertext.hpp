#ifndef QOVCPPFONT4_RENDERTEXT_HPP
#define QOVCPPFONT4_RENDERTEXT_HPP

// Simple text layout: a UTF-8 text and a font atlas become a mesh of textured quads (two
// triangles per visible glyph), and the mesh rasterizer that draws such a mesh into an RGBA image.
// Layout coordinates: origin at the top-left of the first line, x right, y down, in output units
// (one atlas pixel when textheight equals the atlas's lineheight). Texture coordinates are atlas
// texels, not normalised.

#include <cstdint>

#include "foundation/qovarray.hpp"
#include "foundation/qovstring4_class.hpp"
#include "font/qovcppfont4_bbox.hpp"
#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_glyphmetrics.hpp"
#include "imglib/qovcppimglib4_qovimage.hpp"
#include "imglib/qovcppimglib4_qovpixel.hpp"

namespace qov
{
namespace font4
{

// Caller's layout options, passed by value.
class rendertext_simple_pars
{
  public:
    float textheight = 20.0f;  // height of one line in output units
    int32_t typefacetype = typefacetype_normal;
    qovpixel color = qovpixel(255, 255, 255, 255);
    float clipx = 0.0f;  // left edge of the clip window
    float clipy = 0.0f;  // top edge of the clip window
    float maxwidth = -1.0f;   // box width: wrap limit, clip width, alignment width
    float maxheight = -1.0f;  // box height: clip height, alignment height
    int32_t hboxmode = 0;  // 0 no limit; else drop glyphs outside the box; 2 also wrap
    int32_t vboxmode = 0;  // 0 no limit; else drop glyphs outside the box
    int32_t halign = 0;    // 0 as laid out, 1 centre each line, 2 right-align each line
    int32_t valign = 0;    // 0 as laid out, 1 centre the text, 2 align its bottom

    rendertext_simple_pars() = default;
};

// Values taken once from the atlas for one layout call.
class _rendertext_local_fapars
{
  public:
    float lineheight = 0.0f;
    float lineascender = 0.0f;
    float spacewidth = 0.0f;
    float tabwidth = 0.0f;
    int32_t Ncols = 0;
    int32_t Nrows = 0;
    int32_t TNx = 0;
    int32_t TNy = 0;
    float scale = 0.0f;  // textheight / lineheight
};

// One per decoded code point.
class rendertext_simple_cursor
{
  public:
    int32_t drawable = 0;  // 1: yields a quad
    qovglyphmetrics metrics;
    int32_t rangeindex = -1;
    int32_t glyphindex = -1;
    int32_t slot = -1;
    int32_t line = 0;  // line number from 0
    fbbox2d bbox;      // layout units
};

// Working state of one layout call.
class rendertext_simple_premesh
{
  public:
    int32_t curline = 0;
    int32_t nglyphs = 0;  // drawable cursors
    float scale = 0.0f;
    qovarray<unsigned int> codepoints;
    qovarray<rendertext_simple_cursor> cursors;
};

// The layout's result, owned by the caller. For n quads: 18n positions (6 vertices x, y, z),
// 12n texel coordinates (s, t) and 24n colour values (R, G, B, A as 0 ... 255). Vertex order per
// quad: top-left, top-right, bottom-left, top-right, bottom-right, bottom-left.
class rendertext_simple_mesh
{
  public:
    // Declared in this order so that destruction releases colors first and vertices last.
    qovarray<float> vertices;
    qovarray<float> texcoords;
    qovarray<float> colors;
};

// Whether text can be laid out with the atlas: the scale divides by lineheight, the texel
// coordinates by Ncols, and cells of no width or height hold no glyph.
bool rendertext_atlas_layoutable(const qovfontatlas& atlas);

// Lays out `text` with `atlas` into `mesh` (every array resized exactly and written anew).
// Returns 1; -1 with an empty mesh when the atlas cannot be laid out (lineheight 0, or Ncols, TNx
// or TNy not positive) or the mesh pointer is null.
int rendertext_simple(const qovstring& text, const qovfontatlas& atlas, rendertext_simple_pars pars,
                      rendertext_simple_mesh* mesh);

// The four layout steps, in the order rendertext_simple runs them; each returns 0.
int rendertext_simple_populatecursors(rendertext_simple_premesh& premesh,
                                      rendertext_simple_pars pars, _rendertext_local_fapars fapars,
                                      const qovfontatlas& atlas);
int rendertext_simple_hspacing(rendertext_simple_premesh& premesh, rendertext_simple_pars pars,
                               _rendertext_local_fapars fapars, const qovfontatlas& atlas);
int rendertext_simple_vspacing(rendertext_simple_premesh& premesh, rendertext_simple_pars pars,
                               _rendertext_local_fapars fapars, const qovfontatlas& atlas);
int rendertext_simple_fillmesh(rendertext_simple_premesh& premesh, rendertext_simple_pars pars,
                               _rendertext_local_fapars fapars, const qovfontatlas& atlas,
                               rendertext_simple_mesh* mesh);

// Results of rendertext_imagesize.
const int rendertext_imagesize_ok = 1;
const int rendertext_imagesize_novertex = 0;
const int rendertext_imagesize_toolarge = -1;

// Pixel size of the image a mesh rasterizes to, and the layout point that maps to pixel (0, 0):
// the extent of all whole vertices, each side truncated toward zero. rendertext_imagesize_ok;
// rendertext_imagesize_novertex when the mesh holds no whole vertex; rendertext_imagesize_toolarge
// when a side is not a finite value of int range or the RGBA image would need 2^31 bytes or more.
// Outputs are written only on success; any pointer but the mesh may be null.
int rendertext_imagesize(const rendertext_simple_mesh* mesh, int* width, int* height, float* xmin,
                         float* ymin);

// Draws `mesh` into `image`, resized to the mesh's extent: each quad's glyph cell, cut from the
// atlas texture and scaled to the quad's pixel size, paints the quad's colour wherever its red
// channel is at least 1; later quads overwrite earlier ones, nothing is blended. Does nothing for
// a null pointer. A mesh without a whole vertex, or one whose image would be too large to hold,
// is reported on one line and leaves the image untouched.
void rendertext_rendertoimg(const rendertext_simple_mesh* mesh, const qovfontatlas* atlas,
                            qovimage* image);

}  // namespace font4
}  // namespace qov

#endif
