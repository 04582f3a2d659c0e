#ifndef QOV_TEXT_MESH_HPP
#define QOV_TEXT_MESH_HPP

// A laid-out text as a GPU mesh, in the form of the text renderer's mesh: per quad six vertices
// (top-left, top-right, bottom-left, top-right, bottom-right, bottom-left) of x, y, z = 0 in
// output pixels, texel coordinates (s, t) not normalised, and colours R, G, B, A as 0 ... 255.

#include "font/atlas/status.hpp"
#include "font/qovcppfont4_rendertext.hpp"
#include "font/text/layout.hpp"

namespace qov
{
namespace text
{

// Fills *mesh with one quad per placed glyph, every vertex in `rgba` (straight alpha).
// ok; bad_argument for a null pointer; no_memory, with the mesh emptied.
atlas::status to_mesh(const layout_result& laid, const unsigned char rgba[4],
                      font4::rendertext_simple_mesh* mesh);

}  // namespace text
}  // namespace qov

#endif
