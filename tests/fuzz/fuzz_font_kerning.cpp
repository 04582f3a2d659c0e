// A font file's bytes through the atlas builder with kerning on: FreeType, HarfBuzz and the
// builder's own GPOS pair walk and kern table reader all read them. Small size, ASCII, one
// thread, so that many inputs run. Checked beyond memory safety: a built atlas's kerning pairs
// are sorted, unique, non-zero and between characters of the set.

#include <cstddef>
#include <cstdint>

#include "font/builder/builder.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace atl = qov::atlas;

namespace
{

void check_pairs(const atl::atlas& a)
{
    for (long i = 0; i < a.kerning.length; i++) {
        const atl::kern_pair& k = a.kerning[i];
        if (k.amount64 == 0) qov::fuzz::fail("kerning pair of amount 0");
        if (k.left < 0x20 || k.left > 0x7E || k.right < 0x20 || k.right > 0x7E)
            qov::fuzz::fail("kerning pair outside the character set");
        if (i == 0) continue;
        const atl::kern_pair& p = a.kerning[i - 1];
        if (p.typeface == k.typeface &&
            (p.left > k.left || (p.left == k.left && p.right >= k.right)))
            qov::fuzz::fail("kerning pairs out of order or repeated");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qov::fuzz::quiet_stdout();
    const char* path = qov::fuzz::write_scratch_file(data, size);
    if (path == nullptr) return 0;
    atl::build_options o;
    o.faces[0].path = path;
    o.size = qov::atlas::size_from_pixels(8);
    o.mode = atl::glyph_mode::mono;
    o.threads = 1;
    o.kerning = true;
    for (uint32_t c = 0x20; c <= 0x7E; c++)
        if (o.codepoints.append(c) != qov::qovarray_success) return 0;
    atl::atlas a;
    atl::build_report r;
    if (atl::build(o, &a, &r) == atl::status::ok) check_pairs(a);
    qov::fuzz::remove_scratch_file();
    return 0;
}
