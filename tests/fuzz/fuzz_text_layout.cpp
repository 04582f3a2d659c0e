// The text road of the renderer: a text file read by freadtxtfile, its UTF-8 decoded, then laid
// out and drawn with a small atlas loaded once from the seed folder. The input's first byte
// also picks the layout options (box, wrapping, alignment, typeface), so every text meets
// several layouts. Checked beyond memory safety: decoding is stable under one re-encoding, and
// the mesh holds whole quads.

#include <cstdint>
#include <cstdio>

#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_rendertext.hpp"
#include "foundation/qovstring4_class.hpp"
#include "foundation/qovstring4_unicode.hpp"
#include "tests/fuzz/fuzz_layout_check.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#ifndef QOV_FUZZ_TEXT_ATLAS
#error "QOV_FUZZ_TEXT_ATLAS names the atlas file the layout uses"
#endif

namespace
{

using qov::font4::qovfontatlas;

const qovfontatlas& text_atlas()
{
    static qovfontatlas* atlas = [] {
        qovfontatlas* a = new qovfontatlas;  // kept for the process's life
        if (a->load(QOV_FUZZ_TEXT_ATLAS) != qov::font4::qovfont4_success ||
            !qov::font4::rendertext_atlas_layoutable(*a))
            qov::fuzz::fail("the layout atlas " QOV_FUZZ_TEXT_ATLAS " does not load");
        return a;
    }();
    return *atlas;
}

// Decoding, encoding and decoding again must give the first decoding back up to its first
// element 0, where the encoder stops (an overlong C0 80 decodes to an inner 0), bar the values
// the encoder skips (above U+10FFFF).
void check_decoding(const qov::qovstring& text)
{
    qov::qovarray<unsigned int> first;
    qov::string_to_uccodepoints(text, first);
    qov::qovstring encoded;
    qov::uccodepoints_to_string(first, encoded);
    qov::qovarray<unsigned int> second;
    qov::string_to_uccodepoints(encoded, second);
    long j = 0;
    for (long i = 0; i < first.size() && first[i] != 0; i++) {
        if (first[i] > 0x10FFFF) continue;
        if (j >= second.size() || second[j] != first[i])
            qov::fuzz::fail("code points change after one re-encoding");
        j++;
    }
    if (j != second.size() - 1 || second[j] != 0)
        qov::fuzz::fail("re-encoding adds code points");
}

qov::font4::rendertext_simple_pars options_from(uint8_t b, const qovfontatlas& atlas)
{
    qov::font4::rendertext_simple_pars pars;
    const float line = (float)atlas.rendercontrol.lineheight;
    pars.textheight = (b & 0x80) ? line * 0.5f : line;
    pars.typefacetype = (b >> 5) & 3;
    pars.hboxmode = (b >> 3) % 3;
    pars.vboxmode = (b >> 2) & 1;
    pars.halign = b % 3;
    pars.valign = (b >> 1) % 3;
    if (pars.hboxmode != 0 || pars.halign != 0) pars.maxwidth = 8.0f * line;
    if (pars.vboxmode != 0 || pars.valign != 0) pars.maxheight = 3.0f * line;
    return pars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qov::fuzz::quiet_stdout();
    const qovfontatlas& atlas = text_atlas();
    qov::qovstring text;
    if (size > 0) {
        FILE* f = qov::fuzz::open_bytes(data, size);
        if (f == nullptr) return 0;
        const int read = qov::freadtxtfile(f, &text);
        std::fclose(f);
        if (read != qov::qovstring_success) return 0;
    }
    check_decoding(text);
    qov::fuzz::layout_and_draw(text, atlas, options_from(size > 0 ? data[0] : 0, atlas));
    return 0;
}
