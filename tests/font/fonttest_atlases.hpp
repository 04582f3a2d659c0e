#ifndef FONTTEST_ATLASES_HPP
#define FONTTEST_ATLASES_HPP

// Atlases for the file tests: one made by hand with a value in every field, and a small real
// one from a face.

#include <string>

#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_fontfamily.hpp"
#include "font/qovfontconverter4_freetypeffloader.hpp"
#include "tests/font/fonttest_util.hpp"

namespace fonttest
{

using namespace qov;
using namespace qov::font4;

inline qovglyphmetrics metrics(unsigned char has, int w, int h, int xb, int yb, int adv)
{
    qovglyphmetrics g;
    g.haschar = has;
    g.width = w;
    g.height = h;
    g.xbearing = xb;
    g.ybearing = yb;
    g.hadvance = adv;
    return g;
}

// An atlas with a value in every field: two ranges (95 entries and an empty one), missing
// glyphs, slots -1 and 0, negative bearings, vertical metrics, a small texture.
inline qovfontatlas handmadeatlas()
{
    qovfontatlas a;
    a.charheight = 11;
    a.Nrows = 2;
    a.Ncols = 3;
    a.Nglyphs = 4;
    a.Nfilled = 4;
    a.TNx = 5;
    a.TNy = 6;
    a.rendercontrol = qovfontfamily_rendercontrol{7, 21, 15, 12};
    a.use_nochar = 1;
    a.nocharmetrics = metrics(255, 8, 9, -1, 9, 0);
    a.nocharmetrics.hasvertical = 1;
    a.nocharmetrics.vxbearing = -2;
    a.nocharmetrics.vybearing = 3;
    a.nocharmetrics.vadvance = 4;
    qovfontatlas_glyphrange r;
    r.charheight = 11;
    r.typefacetype = 2;
    r.charindmin = 32;
    r.charindmax = 127;
    r.gstats = maxglyphstats{5, 6, 7, -3, 9};
    r.gmetrics.resize(95);
    r.slots.resize(95);
    for (long i = 0; i < 95; i++) {
        const bool has = i % 3 != 1;
        r.gmetrics[i] = has ? metrics(1, 1 + i % 5, 2 + i % 4, (int)(i % 7) - 3, 5 - (int)(i % 9),
                                      4 + (int)(i % 2))
                            : metrics(255, 0, 0, 0, 0, 0);
        r.slots[i] = has ? (int32_t)(1 + i % 3) : 0;
    }
    r.slots[0] = -1;
    r.fmetrics = facemetrics{12, -4, 16, 10};
    a.ranges.append(r);
    qovfontatlas_glyphrange empty;
    empty.charindmin = 500;
    empty.charindmax = 500;
    empty.typefacetype = 3;
    a.ranges.append(empty);
    a.texture.resize(16, 8);
    for (int i = 0; i < 16 * 8; i += 3) a.texture.set_pixel(i % 16, i / 16, 255, 255, 255, 255);
    a.texture.set_pixel(15, 7, 1, 2, 3, 4);
    return a;
}

// A real atlas small enough to cut at every byte: four code points of one face.
inline std::string smallatlas(const scratchdir& dir)
{
    qovfontfamily f;
    f.charheight = 8;
    qovglyphrange r;
    if (ft_load_glyphrange(dejavu_sans.c_str(), 8, 'A', 'E', &r) != 1) return "";
    f.addrange(r);
    f.docalculations();
    qovfontatlas a;
    if (f.build_fontatlas(&a) != 1) return "";
    const std::string path = dir.file("small.atlas");
    return a.save(path.c_str()) == 1 ? path : "";
}

}  // namespace fonttest

#endif
