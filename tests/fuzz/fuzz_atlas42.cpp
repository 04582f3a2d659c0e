// The atlas loader that reads 4.1, 4.2 and 4.3 files, on a stream over the bytes. Checked beyond
// memory safety: a failed load leaves the caller's atlas alone; a loaded atlas passes validation
// and lays a text out; a loaded 4.2 or 4.3 atlas saves (as 4.3), loads again and saves to the
// same bytes. (A 4.1 file carries no em size, which the writer needs, so it is not written
// back.)

#include <cstdint>
#include <cstdio>
#include <string>

#include "font/atlas/atlas.hpp"
#include "font/atlas/atlas_file.hpp"
#include "font/atlas/status.hpp"
#include "font/text/layout.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace atl = qov::atlas;

namespace
{

// Lays out, as an application would, a text with kerning pairs, a tab, a missing character and a
// line long enough that its advances pass int32 at the largest metrics the loader accepts;
// once plain, once wrapped and centred in another face. Any status may come back.
void lay_out(const atl::atlas& a)
{
    static const std::string text = "AVWA\t\xE2\x82\xAC W\r\n" + std::string(200, 'A');
    qov::text::layout_options wrapped;
    wrapped.width = 40.0f;
    wrapped.alignment = qov::text::align::center;
    wrapped.typeface = 1;
    for (const qov::text::layout_options& o : {qov::text::layout_options(), wrapped}) {
        qov::text::layout_result r;
        if (qov::text::layout(text.data(), text.size(), a, o, &r) == atl::status::ok &&
            r.glyphs.size() > (long)text.size())
            qov::fuzz::fail("layout placed more glyphs than the text has characters");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qov::fuzz::quiet_stdout();
    FILE* f = qov::fuzz::open_bytes(data, size);
    if (f == nullptr) return 0;
    atl::atlas a;
    a.version = 7;  // a marker no load produces
    a.padding = 3;
    const atl::status loaded = atl::load(f, &a);
    std::fclose(f);
    if (loaded != atl::status::ok) {
        if (a.version != 7 || a.padding != 3 || a.rects.size() != 0)
            qov::fuzz::fail("failed load changed the atlas");
        return 0;
    }
    if (atl::validate(a) != atl::status::ok) qov::fuzz::fail("loaded atlas fails validation");
    lay_out(a);
    if (a.version == 41) return 0;
    qov::fuzz::check_resave(
        a, [](FILE* g, const atl::atlas& x) { return atl::save(g, x) == atl::status::ok; },
        [](FILE* g, atl::atlas* x) { return atl::load(g, x) == atl::status::ok; }, true);
    return 0;
}
