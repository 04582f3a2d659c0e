// The 4.1 atlas loader on a stream over the bytes. Checked beyond memory safety: an atlas that
// loads saves to a file that loads again and saves to the same bytes, and a loaded atlas can be
// used as the renderer uses it (lookups, layout, drawing).

#include <cstdint>
#include <cstdio>

#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_rendertext.hpp"
#include "tests/fuzz/fuzz_layout_check.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace
{

using qov::font4::qovfontatlas;

void use_like_renderer(const qovfontatlas& a)
{
    static const uint32_t probes[] = {0, 9, 32, 65, 0xE9, 0x3A9, 0x5D0, 0x10FFFF};
    for (uint32_t c : probes)
        for (int32_t t = -1; t <= 4; t++) {
            int range = 0, glyph = 0, slot = 0;
            a.getgrindex(c, t, &range, &glyph, &slot);
            a.getglyphmetrics(c, t);
            a.getglyph(c, t);
        }
    static const qov::qovstring text("Ab\tc\xC3\xA9\n\xCE\xA9 \xD7\x90z\x01");
    qov::font4::rendertext_simple_pars pars;
    pars.textheight = (float)a.rendercontrol.lineheight;
    qov::fuzz::layout_and_draw(text, a, pars);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qov::fuzz::quiet_stdout();
    FILE* f = qov::fuzz::open_bytes(data, size);
    if (f == nullptr) return 0;
    qovfontatlas atlas;
    const int loaded = atlas.load(f);
    std::fclose(f);
    if (loaded != qov::font4::qovfont4_success) return 0;
    using qov::font4::qovfont4_success;
    qov::fuzz::check_resave(
        atlas, [](FILE* g, const qovfontatlas& a) { return a.save(g) == qovfont4_success; },
        [](FILE* g, qovfontatlas* a) { return a->load(g) == qovfont4_success; }, false);
    use_like_renderer(atlas);
    return 0;
}
