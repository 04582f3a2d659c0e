/*
 * Runs a text through rendertext_simple and, when the mesh's image is small enough, through
 * rendertext_rendertoimg, calling fail on output that breaks the rules the header states.
 */
#include "tests/fuzz/fuzz_layout_check.hpp"

#include <cstdint>

#include "tests/fuzz/fuzz_support.hpp"

namespace qov
{
namespace fuzz
{
namespace
{

// Larger images are legal but only cost time: the drawing code is the same.
const int64_t draw_max_pixels = (int64_t)1 << 18;

}  // namespace

void layout_and_draw(const qovstring& text, const font4::qovfontatlas& atlas,
                     const font4::rendertext_simple_pars& pars)
{
    font4::rendertext_simple_mesh mesh;
    const int res = font4::rendertext_simple(text, atlas, pars, &mesh);
    if (res != font4::qovfont4_success) {
        // A refusal counts as a fault only when rendertext_atlas_layoutable accepts the atlas.
        if (font4::rendertext_atlas_layoutable(atlas)) fail("layoutable atlas refused");
        return;
    }
    // The quad count comes from the vertex array: 37 vertex values give 2 quads and then fail,
    // since 18 * 2 is 36.
    const long quads = mesh.vertices.size() / 18;
    if (mesh.vertices.size() != 18 * quads || mesh.texcoords.size() != 12 * quads ||
        mesh.colors.size() != 24 * quads)
        fail("mesh arrays disagree on the number of quads");
    int w = 0, h = 0;
    if (font4::rendertext_imagesize(&mesh, &w, &h, nullptr, nullptr) !=
        font4::rendertext_imagesize_ok)
        return;
    // The product is taken in 64 bits; the limit is 2^18 = 262144 pixels, so 512 x 512 is drawn
    // and 513 x 512 is skipped.
    if ((int64_t)w * h > draw_max_pixels) return;
    qovimage image;
    font4::rendertext_rendertoimg(&mesh, &atlas, &image);
}

}  // namespace fuzz
}  // namespace qov
