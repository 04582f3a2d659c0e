// The building of an atlas from a calculated family: the builder's half of the grid atlas.

#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_fontfamily.hpp"

namespace qov
{
namespace font4
{

int qovfontfamily::build_fontatlas(qovfontatlas* atlas) const
{
    if (atlas == nullptr) return qovfont4_failure;
    atlas->charheight = charheight;
    atlas->Nglyphs = (int32_t)countglyphs();
    atlas->Nfilled = 0;
    atlas->TNx = gstats.width;
    atlas->TNy = gstats.height;
    if (buildfontatlas_setsizes(atlas) != qovfont4_success) return qovfont4_failure;
    atlas->use_nochar = use_nochar ? 1 : 0;
    if (use_nochar) {
        atlas->nocharmetrics = nocharmetrics;
        atlas->addglyph(0, nocharplane);
        atlas->Nfilled = 1;
    }
    atlas->rendercontrol = rendercontrol;
    // Italic before bold: the slot order of every atlas file depends on it.
    static const int32_t buildorder[4] = {typefacetype_normal, typefacetype_italic,
                                          typefacetype_bold, typefacetype_bolditalic};
    qovfontatlas_glyphrange scratch;
    for (int32_t t : buildorder) {
        const qovarray<qovglyphrange>& list = *rangelist(t);
        for (long i = 0; i < list.size(); i++) buildfontatlas_addrange(list[i], scratch, atlas);
    }
    return qovfont4_success;
}

}  // namespace font4
}  // namespace qov
