/*
 * Turns each placed glyph of a layout into two triangles of the renderer's mesh, filling three
 * parallel arrays that are sized together before any quad is written.
 */
#include "font/text/mesh.hpp"

namespace qov
{
namespace text
{

atlas::status to_mesh(const layout_result& laid, const unsigned char rgba[4],
                      font4::rendertext_simple_mesh* mesh)
{
    if (mesh == nullptr || rgba == nullptr) return atlas::status::bad_argument;
    const long n = laid.glyphs.length;
    // Floats per quad: 6 vertices × 3 coordinates, × 2 texel coordinates, × 4 colour channels.
    if (mesh->vertices.resize(18 * n) != qovarray_success ||
        mesh->texcoords.resize(12 * n) != qovarray_success ||
        mesh->colors.resize(24 * n) != qovarray_success) {
        // Emptying all three keeps them agreeing on the quad count after a partial failure.
        mesh->vertices.resize(0);
        mesh->texcoords.resize(0);
        mesh->colors.resize(0);
        return atlas::status::no_memory;
    }
    for (long q = 0; q < n; q++) {
        const placed_glyph& g = laid.glyphs[q];
        const float x0 = g.x, y0 = g.y, x1 = g.x + g.w, y1 = g.y + g.h;
        const float s0 = (float)g.source.x, t0 = (float)g.source.y;
        const float s1 = s0 + (float)g.source.w, t1 = t0 + (float)g.source.h;
        const float v[18] = {x0, y0, 0.0f, x1, y0, 0.0f, x0, y1, 0.0f,
                             x1, y0, 0.0f, x1, y1, 0.0f, x0, y1, 0.0f};
        const float t[12] = {s0, t0, s1, t0, s0, t1, s1, t0, s1, t1, s0, t1};
        for (int i = 0; i < 18; i++) mesh->vertices[18 * q + i] = v[i];
        for (int i = 0; i < 12; i++) mesh->texcoords[12 * q + i] = t[i];
        // i % 4 repeats R, G, B, A once for each of the six vertices.
        for (int i = 0; i < 24; i++) mesh->colors[24 * q + i] = (float)rgba[i % 4];
    }
    return atlas::status::ok;
}

}  // namespace text
}  // namespace qov
