#ifndef QOV_FUZZ_LAYOUT_CHECK_HPP
#define QOV_FUZZ_LAYOUT_CHECK_HPP

// Lays a text out with an atlas and rasterizes the mesh, for the targets whose input reaches
// the layout (hostile text, hostile atlas).

#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_rendertext.hpp"
#include "foundation/qovstring4_class.hpp"

namespace qov
{
namespace fuzz
{

// Runs rendertext_simple with pars and, when the mesh's image stays small, the rasterizer.
// Fails when the mesh arrays do not hold 18, 12 and 24 values per quad, or when a layoutable
// atlas is refused.
void layout_and_draw(const qovstring& text, const font4::qovfontatlas& atlas,
                     const font4::rendertext_simple_pars& pars);

}  // namespace fuzz
}  // namespace qov

#endif
