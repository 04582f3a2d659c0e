// BMFont descriptors from any tool: the text, XML and binary parsers on the bytes, then, for a
// descriptor that parses, the atlas made from it over blank pages of the sizes it declares.
// Checked beyond memory safety: an atlas that is made passes validation and lays a text out; a
// failure leaves the caller's atlas alone and says why.

#include <cstdint>
#include <string>
#include <vector>

#include "font/atlas/atlas.hpp"
#include "font/atlas/atlas_file.hpp"
#include "font/import/bmfont_atlas.hpp"
#include "font/import/bmfont_descriptor.hpp"
#include "font/text/layout.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace atl = qov::atlas;
namespace imp = qov::import;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    imp::bmfont_descriptor d;
    std::string why;
    atl::status s = atl::status::corrupt;
    switch (imp::bmfont_syntax_of(data, size)) {
        case imp::bmfont_syntax::text: s = imp::parse_bmfont_text(data, size, false, &d, &why); break;
        case imp::bmfont_syntax::xml: s = imp::parse_bmfont_text(data, size, true, &d, &why); break;
        case imp::bmfont_syntax::binary: s = imp::parse_bmfont_binary(data, size, &d, &why); break;
        case imp::bmfont_syntax::unknown: return 0;
    }
    if (s != atl::status::ok) {
        if (s != atl::status::no_memory && why.empty()) __builtin_trap();
        return 0;
    }
    // Pages as the descriptor sizes them, kept small: rectangles past them must be refused.
    if (d.pages.size() > 4) return 0;
    std::vector<qov::qovimage> pages(d.pages.size());
    for (qov::qovimage& p : pages) {
        const int w = d.scale_w > 0 && d.scale_w <= 512 ? d.scale_w : 64;
        const int h = d.scale_h > 0 && d.scale_h <= 512 ? d.scale_h : 64;
        if (p.resize(w, h) != qov::qovimage_success) return 0;
        p.setall(qov::qovpixel(255, 255, 255, 128));
    }
    atl::atlas a;
    a.em64 = 12345;  // a failure must leave it as it was
    why.clear();
    s = imp::bmfont_to_atlas(d, &pages, &a, &why);
    if (s != atl::status::ok) {
        if (a.em64 != 12345 || (s != atl::status::no_memory && why.empty())) __builtin_trap();
        return 0;
    }
    if (atl::validate(a) != atl::status::ok) __builtin_trap();
    static const std::string text = "AVWA\t\xE2\x82\xAC W\r\n" + std::string(100, 'A');
    qov::text::layout_result laid;
    qov::text::layout(text.data(), text.size(), a, qov::text::layout_options(), &laid);
    return 0;
}
