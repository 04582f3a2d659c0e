/*
 * Turns a string into a textured quad mesh against a grid font atlas. rendertext_simple decodes
 * the code points, then runs four passes over one cursor per code point in a fixed order.
 * populatecursors places boxes with a pen and line counter, hspacing shifts each line, vspacing
 * shifts the whole block, and fillmesh writes six vertices, texel pairs and colours for each quad
 * that passes clipping. Positions are atlas pixels times a scale that maps the atlas line height
 * to pars.textheight. Texel coordinates stay in unscaled atlas pixels of the slot's grid cell.
 */
#include "font/qovcppfont4_rendertext.hpp"

#include "foundation/qovstring4_unicode.hpp"

namespace qov
{
namespace font4
{

// One quad's six vertices (x, y, z); nothing is written when the buffer cannot hold quad q.
static void _local_bufferset_vert(float* buf, long len, long q, float x0, float y0, float x1,
                                  float y1)
{
    // Quad q occupies floats 18q to 18q+17. Example: q = 2 needs len to be at least 54.
    if (buf == nullptr || len <= 18 * q + 17) return;
    // Two triangles: (x0,y0),(x1,y0),(x0,y1) and (x1,y0),(x1,y1),(x0,y1).
    const float v[18] = {x0, y0, 0.0f, x1, y0, 0.0f, x0, y1, 0.0f,
                         x1, y0, 0.0f, x1, y1, 0.0f, x0, y1, 0.0f};
    for (int i = 0; i < 18; i++) buf[18 * q + i] = v[i];
}

// One quad's six texel coordinates (s, t), in the vertex order of _local_bufferset_vert.
static void _local_bufferset_uv(float* buf, long len, long q, float s0, float t0, float s1, float t1)
{
    if (buf == nullptr || len <= 12 * q + 11) return;
    const float v[12] = {s0, t0, s1, t0, s0, t1, s1, t0, s1, t1, s0, t1};
    for (int i = 0; i < 12; i++) buf[12 * q + i] = v[i];
}

// One quad's six vertex colours, each channel byte as a float of 0 ... 255.
static void _local_bufferset_color(float* buf, long len, long q, qovpixel c)
{
    // Six vertices times four channels give 24 floats per quad.
    if (buf == nullptr || len <= 24 * q + 23) return;
    const float rgba[4] = {(float)c.r, (float)c.g, (float)c.b, (float)c.a};
    for (int k = 0; k < 6; k++) {
        for (int ch = 0; ch < 4; ch++) buf[24 * q + 4 * k + ch] = rgba[ch];
    }
}

static _rendertext_local_fapars _local_fapars(const qovfontatlas& atlas, float scale)
{
    _rendertext_local_fapars fa;
    fa.lineheight = (float)atlas.rendercontrol.lineheight;
    fa.lineascender = (float)atlas.rendercontrol.lineascender;
    fa.spacewidth = (float)atlas.rendercontrol.spacewidth;
    fa.tabwidth = (float)atlas.rendercontrol.tabwidth;
    fa.Ncols = atlas.Ncols;
    fa.Nrows = atlas.Nrows;
    fa.TNx = atlas.TNx;
    fa.TNy = atlas.TNy;
    fa.scale = scale;
    return fa;
}

bool rendertext_atlas_layoutable(const qovfontatlas& atlas)
{
    // A non-zero lineheight is required because the scale divides by it. Ncols and the cell sizes
    // map slots to grid cells.
    return atlas.rendercontrol.lineheight != 0 && atlas.Ncols > 0 && atlas.TNx > 0 &&
           atlas.TNy > 0;
}

static void _local_clear_mesh(rendertext_simple_mesh* mesh)
{
    mesh->vertices.resize(0);
    mesh->texcoords.resize(0);
    mesh->colors.resize(0);
}

int rendertext_simple(const qovstring& text, const qovfontatlas& atlas, rendertext_simple_pars pars,
                      rendertext_simple_mesh* mesh)
{
    // With a null mesh nothing is written.
    if (mesh == nullptr) return qovfont4_failure;
    if (!rendertext_atlas_layoutable(atlas)) {
        _local_clear_mesh(mesh);
        return qovfont4_failure;
    }
    rendertext_simple_premesh premesh;
    string_to_uccodepoints(text, premesh.codepoints);
    // One cursor is created per decoded code point.
    if (premesh.cursors.resize(premesh.codepoints.length) != qovarray_success) {
        _local_clear_mesh(mesh);
        return qovfont4_failure;
    }
    // Example: textheight 32 and lineheight 16 give scale 2.
    const float scale = pars.textheight / (float)atlas.rendercontrol.lineheight;
    premesh.scale = scale;
    const _rendertext_local_fapars fapars = _local_fapars(atlas, scale);

    // The order matters: alignment reads the boxes and line numbers placed here, and fillmesh
    // reads the shifted boxes.
    rendertext_simple_populatecursors(premesh, pars, fapars, atlas);
    rendertext_simple_hspacing(premesh, pars, fapars, atlas);
    rendertext_simple_vspacing(premesh, pars, fapars, atlas);
    rendertext_simple_fillmesh(premesh, pars, fapars, atlas, mesh);
    return qovfont4_success;
}

// Pen state of the placing step; y is the top of the current line.
struct _local_pen
{
    float x = 0.0f;
    float y = 0.0f;
    // This is the scaled line height used for line feeds and wraps.
    float lh = 0.0f;
    int32_t* curline = nullptr;

    // Character wrap before an item of advance a is placed.
    void wrap(float a, const rendertext_simple_pars& pars)
    {
        // Only hboxmode 2 wraps. The wrap is per character, not per word, and an item wider than
        // maxwidth still moves to a new line.
        if (x + a > pars.maxwidth && pars.hboxmode == 2) {
            x = 0.0f;
            y += lh;
            *curline += 1;
        }
    }
};

// Places a code point that yields no quad: line ends, blanks, control codes and code points no
// range of the typeface covers.
static void _local_place_blank(unsigned int c, _local_pen& pen, const rendertext_simple_pars& pars,
                               const _rendertext_local_fapars& fa, rendertext_simple_cursor& cur)
{
    // A carriage return goes back to the line start without starting a new line.
    if (c == 13) {
        pen.x = 0.0f;
        cur.bbox = fbbox2d(pen.x, pen.y, pen.x, pen.y);
    } else if (c == 10) {
        pen.x = 0.0f;
        // A line feed starts a new line and leaves a zero-width box at its start.
        pen.y += pen.lh;
        *pen.curline += 1;
        cur.bbox = fbbox2d(0.0f, pen.y, 0.0f, pen.y);
    } else if (c == 32 || c == 9) {
        // Space and tab advance by their scaled widths and may wrap.
        const float a = (c == 32 ? fa.spacewidth : fa.tabwidth) * fa.scale;
        pen.wrap(a, pars);
        cur.bbox = fbbox2d(pen.x, pen.y, pen.x + a, pen.y + pen.lh);
        pen.x += a;
    } else {
        // Other control codes and code points without a slot get a zero box at the pen and do not
        // move it.
        cur.bbox = fbbox2d(pen.x, pen.y, pen.x, pen.y);
    }
    cur.line = *pen.curline;
}

static qovglyphmetrics _local_cursor_metrics(const qovfontatlas& atlas, int ri, int gi, int slot)
{
    // Any out-of-range index gives zeroed metrics, so the quad has zero size.
    if (slot < 0 || ri < 0 || ri >= atlas.ranges.length || gi < 0) return qovglyphmetrics();
    const qovfontatlas_glyphrange& r = atlas.ranges[ri];
    if (gi >= r.gmetrics.length) return qovglyphmetrics();
    return r.gmetrics[gi];
}

int rendertext_simple_populatecursors(rendertext_simple_premesh& premesh,
                                      rendertext_simple_pars pars, _rendertext_local_fapars fa,
                                      const qovfontatlas& atlas)
{
    premesh.curline = 0;
    premesh.nglyphs = 0;
    _local_pen pen;
    pen.lh = fa.lineheight * fa.scale;
    pen.curline = &premesh.curline;

    // The loop runs over the shorter of the two arrays.
    const long n = premesh.codepoints.length < premesh.cursors.length ? premesh.codepoints.length
                                                                      : premesh.cursors.length;
    for (long i = 0; i < n; i++) {
        const unsigned int c = premesh.codepoints[i];
        rendertext_simple_cursor& cur = premesh.cursors[i];
        int ri = -1, gi = -1, slot = -1;
        atlas.getgrindex(c, pars.typefacetype, &ri, &gi, &slot);
        // Control codes, space and DEL take the blank path even if the atlas has a slot for them.
        if (slot < 0 || font4_whitespacenochar(c)) {
            _local_place_blank(c, pen, pars, fa, cur);
            continue;
        }
        cur.drawable = 1;
        cur.rangeindex = ri;
        cur.glyphindex = gi;
        cur.slot = slot;
        cur.metrics = _local_cursor_metrics(atlas, ri, gi, slot);
        const qovglyphmetrics& m = cur.metrics;
        const float a = (float)m.hadvance * fa.scale;
        pen.wrap(a, pars);
        const float x0 = pen.x + (float)m.xbearing * fa.scale;
        const float x1 = x0 + (float)m.width * fa.scale;
        // Y grows downward from the line top. Example: lineascender 12, ybearing 9 and scale 2 put
        // y0 6 below pen.y.
        const float y0 = pen.y + (fa.lineascender - (float)m.ybearing) * fa.scale;
        const float y1 = y0 + (float)m.height * fa.scale;
        cur.bbox = fbbox2d(x0, y0, x1, y1);
        cur.line = premesh.curline;
        // nglyphs counts every drawable cursor, including ones fillmesh later clips.
        premesh.nglyphs += 1;
        pen.x += a;
    }
    return 0;
}

static void _local_shift_x(rendertext_simple_cursor* cur, long a, long b, float shift)
{
    for (long i = a; i < b; i++) {
        cur[i].bbox.x0 += shift;
        cur[i].bbox.x1 += shift;
    }
}

int rendertext_simple_hspacing(rendertext_simple_premesh& premesh, rendertext_simple_pars pars,
                               _rendertext_local_fapars, const qovfontatlas&)
{
    const long n = premesh.cursors.length;
    // A maxwidth that is not positive, or is NaN, leaves everything in place.
    if (pars.halign == 0 || !(pars.maxwidth > 0.0f) || n < 1) return 0;
    rendertext_simple_cursor* cur = premesh.cursors.data;
    long a = 0;
    while (a < n) {
        // One line: the maximal run of cursors with the same line number.
        float minx0 = cur[a].bbox.x0;
        float maxx1 = cur[a].bbox.x1;
        long b = a + 1;
        // Lines are consecutive runs because line numbers only grow. Blank cursors count toward
        // the extents too.
        for (; b < n && cur[b].line == cur[a].line; b++) {
            if (cur[b].bbox.x0 < minx0) minx0 = cur[b].bbox.x0;
            if (cur[b].bbox.x1 > maxx1) maxx1 = cur[b].bbox.x1;
        }
        float shift = 0.0f;
        if (pars.halign == 1) {
            // Example: maxwidth 100 and a line spanning 10-50 give shift 20, so the line becomes
            // 30-70.
            shift = pars.maxwidth / 2.0f - 0.5f * (minx0 + maxx1);
            // A line wider than the box starts at 0 and overflows to the right.
            if (minx0 + shift < 0.0f) shift += -(minx0 + shift);
        } else if (pars.halign == 2) {
            // Right alignment puts the line's rightmost box edge at maxwidth.
            shift = pars.maxwidth - maxx1;
        }
        _local_shift_x(cur, a, b, shift);
        a = b;
    }
    return 0;
}

int rendertext_simple_vspacing(rendertext_simple_premesh& premesh, rendertext_simple_pars pars,
                               _rendertext_local_fapars, const qovfontatlas&)
{
    const long n = premesh.cursors.length;
    if (pars.valign == 0 || !(pars.maxheight > 0.0f) || n < 1) return 0;
    rendertext_simple_cursor* cur = premesh.cursors.data;
    float miny0 = cur[0].bbox.y0;
    float maxy1 = cur[0].bbox.y1;
    for (long i = 1; i < n; i++) {
        if (cur[i].bbox.y0 < miny0) miny0 = cur[i].bbox.y0;
        if (cur[i].bbox.y1 > maxy1) maxy1 = cur[i].bbox.y1;
    }
    float offset = 0.0f;
    if (pars.valign == 1) {
        // Example: maxheight 100 and a block spanning 0-40 give offset 30.
        offset = (float)(0.5 * (double)pars.maxheight - 0.5 * (double)(miny0 + maxy1));
    } else if (pars.valign == 2) {
        offset = pars.maxheight - maxy1;
    }
    for (long i = 0; i < n; i++) {
        cur[i].bbox.y0 += offset;
        cur[i].bbox.y1 += offset;
    }
    return 0;
}

// A drawable cursor outside the box is dropped; a comparison with NaN drops it as well.
static bool _local_in_box(const rendertext_simple_cursor& c, const rendertext_simple_pars& pars)
{
    if (c.drawable != 1) return false;
    const fbbox2d& b = c.bbox;
    // The whole box must lie inside [clipx, clipx + maxwidth]. A glyph that is partly outside is
    // dropped, not cut.
    if (pars.hboxmode != 0 && !(b.x0 >= pars.clipx && pars.clipx + pars.maxwidth >= b.x1))
        return false;
    if (pars.vboxmode != 0 && !(b.y0 >= pars.clipy && pars.clipy + pars.maxheight >= b.y1))
        return false;
    return true;
}

int rendertext_simple_fillmesh(rendertext_simple_premesh& premesh, rendertext_simple_pars pars,
                               _rendertext_local_fapars fa, const qovfontatlas&,
                               rendertext_simple_mesh* mesh)
{
    if (mesh == nullptr) return 0;
    const long n = premesh.cursors.length;
    const rendertext_simple_cursor* cur = premesh.cursors.data;
    long nquads = 0;
    // The counting pass sizes the buffers exactly. Because the same predicate is used below, q
    // stays below nquads.
    for (long i = 0; i < n; i++)
        if (_local_in_box(cur[i], pars)) nquads++;

    if (mesh->vertices.resize(18 * nquads) != qovarray_success ||
        mesh->texcoords.resize(12 * nquads) != qovarray_success ||
        mesh->colors.resize(24 * nquads) != qovarray_success) {
        _local_clear_mesh(mesh);
        return 0;
    }
    // With Ncols 0 every quad samples from the texel origin.
    const bool griddable = fa.Ncols > 0;
    long q = 0;
    for (long i = 0; i < n; i++) {
        if (!_local_in_box(cur[i], pars)) continue;
        const fbbox2d& b = cur[i].bbox;
        _local_bufferset_vert(mesh->vertices.data, mesh->vertices.length, q, b.x0, b.y0, b.x1,
                              b.y1);
        const int32_t slot = cur[i].slot;
        // The cell column is slot % Ncols and the row is slot / Ncols. Example: Ncols 16, TNx 10,
        // TNy 20 and slot 35 give s0 30 and t0 40.
        const float s0 = griddable ? (float)(slot % fa.Ncols) * (float)fa.TNx : 0.0f;
        const float t0 = griddable ? (float)(slot / fa.Ncols) * (float)fa.TNy : 0.0f;
        // The unscaled glyph size is used, so the texel rectangle covers the bitmap from the
        // cell's top-left corner.
        const float s1 = s0 + (float)cur[i].metrics.width;
        const float t1 = t0 + (float)cur[i].metrics.height;
        _local_bufferset_uv(mesh->texcoords.data, mesh->texcoords.length, q, s0, t0, s1, t1);
        _local_bufferset_color(mesh->colors.data, mesh->colors.length, q, pars.color);
        q++;
    }
    return 0;
}

}  // namespace font4
}  // namespace qov
