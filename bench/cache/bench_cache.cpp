// The glyph cache's speed (scripts/bench.sh cache runs it through bench/cache/bench.sh):
//   bench_cache chars FONT N OUT.txt     the first N CJK characters FONT has, from U+4E00, as
//                                        UTF-8 (qovatlas make --chars-file reads it)
//   bench_cache prefetch FONT CHARS.txt  one prefetch of every character: the process the
//                                        script times against qovatlas make of the same set
//   bench_cache measure FONT CHARS.txt   in-process figures: first use through find one at a
//                                        time and through one prefetch, against build(); find
//                                        of a cached glyph; frames of 2,000 characters with 1%
//                                        new ones: time and bytes uploaded per frame
// All at 32 px in aa, as an application would open the cache.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font/builder/builder.hpp"
#include "font/builder/glyph_cache.hpp"
#include "font/text/layout.hpp"
#include "foundation/qovutf8.hpp"

namespace
{

using namespace qov;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t)
{
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

void append_utf8(uint32_t c, std::string* out)
{
    if (c < 0x80) {
        *out += (char)c;
    } else if (c < 0x800) {
        *out += (char)(0xC0 | c >> 6);
        *out += (char)(0x80 | (c & 0x3F));
    } else {
        *out += (char)(0xE0 | c >> 12);
        *out += (char)(0x80 | (c >> 6 & 0x3F));
        *out += (char)(0x80 | (c & 0x3F));
    }
}

// CJK code points the face maps, from U+4E00 on: n of them after skipping `skip`.
std::vector<uint32_t> cjk_chars(const char* font, long skip, long n)
{
    std::vector<uint32_t> out;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) != 0) return out;
    if (FT_New_Face(lib, font, 0, &face) == 0) {
        for (uint32_t c = 0x4E00; c <= 0x9FFF && (long)out.size() < n; c++)
            if (FT_Get_Char_Index(face, c) != 0 && skip-- <= 0) out.push_back(c);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return out;
}

std::vector<uint32_t> decode(const std::string& text)
{
    std::vector<uint32_t> out;
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t c = 0xFFFD;
        const int n = utf8_decode((const unsigned char*)text.data() + pos, text.size() - pos, &c);
        pos += n > 0 ? (size_t)n : 1;
        out.push_back(c);
    }
    return out;
}

bool read_file(const char* path, std::string* out)
{
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, got);
    return std::fclose(f) == 0;
}

atlas::cache_options options_for(const char* font)
{
    atlas::cache_options o;
    o.faces[0].path = font;
    o.size = atlas::size_from_pixels(32);
    o.mode = atlas::glyph_mode::aa;
    o.width = 4096;
    o.height = 2048;  // what 5,000 glyphs take: no grow (a copy of the texture) on the way
    o.max_height = 4096;
    return o;
}

int fail(const char* what, atlas::status s)
{
    std::fprintf(stderr, "bench_cache: %s: %s\n", what, atlas::to_string(s));
    return 1;
}

int write_chars(const char* font, long n, const char* path)
{
    std::string text;
    for (uint32_t c : cjk_chars(font, 0, n)) append_utf8(c, &text);
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 1;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}

int prefetch_only(const char* font, const std::string& text)
{
    atlas::glyph_cache cache;
    atlas::status s = cache.open(options_for(font));
    if (s == atlas::status::ok) s = cache.prefetch(text.data(), text.size());
    return s == atlas::status::ok ? 0 : fail("prefetch", s);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Frames of `per_frame` characters from the cached set with `fresh` new ones each; prints the
// mean time and upload per frame.
int steady_state(const char* font, atlas::glyph_cache* cache, const std::vector<uint32_t>& known)
{
    const int frames = 50, per_frame = 2000, fresh = per_frame / 100;
    const std::vector<uint32_t> unseen = cjk_chars(font, (long)known.size(), frames * fresh);
    if ((long)unseen.size() < frames * fresh)
        return fail("steady state", atlas::status::bad_argument);
    std::vector<std::string> texts(frames);
    unsigned seed = 12345;
    const int gap = per_frame / fresh;  // one new character in every `gap`
    for (int f = 0; f < frames; f++) {
        for (int k = 0; k < per_frame; k++) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t c = k % gap == 7 ? unseen[f * fresh + k / gap]
                                            : known[(seed >> 8) % known.size()];
            append_utf8(c, &texts[f]);
            if (k % 50 == 49) texts[f] += '\n';
        }
    }
    atlas::dirty_update d;
    cache->take_dirty(&d);
    text::layout_result laid;
    std::vector<double> times;
    long texels = 0, rects = 0;
    for (int f = 0; f < frames; f++) {
        const clock_type::time_point t = clock_type::now();
        cache->next_frame();
        const atlas::status s = text::layout(texts[f].data(), texts[f].size(), *cache,
                                             text::layout_options(), &laid);
        if (s != atlas::status::ok) return fail("layout", s);
        cache->take_dirty(&d);
        times.push_back(seconds_since(t));
        rects += d.rects.size();
        for (long r = 0; r < d.rects.size(); r++) texels += (long)d.rects[r].w * d.rects[r].h;
    }
    double total = 0;
    for (double x : times) total += x;
    std::printf("steady_frame: %d chars, %d new: %.3f ms per frame (median; mean %.3f ms), "
                "%.1f rectangles and %ld bytes uploaded per frame (one byte a texel; %ld as "
                "RGBA)\n",
                per_frame, fresh, 1e3 * median(times), 1e3 * total / frames,
                (double)rects / frames, texels / frames, 4 * texels / frames);
    return 0;
}

// Seconds of first use of every character of text: found one at a time, or prefetched.
atlas::status first_use(const char* font, const std::string& text, bool one_at_a_time,
                        atlas::glyph_cache* cache, double* seconds)
{
    atlas::status s = cache->open(options_for(font));
    if (s != atlas::status::ok) return s;
    atlas::resolved_glyph g;
    const clock_type::time_point t = clock_type::now();
    if (one_at_a_time) {
        for (uint32_t c : decode(text))
            if ((s = cache->find(0, c, &g)) != atlas::status::ok) return s;
    } else {
        s = cache->prefetch(text.data(), text.size());
    }
    *seconds = seconds_since(t);
    return s;
}

atlas::status baked(const char* font, const std::vector<uint32_t>& chars, double* seconds)
{
    atlas::build_options b;
    b.faces[0].path = font;
    b.size = atlas::size_from_pixels(32);
    b.mode = atlas::glyph_mode::aa;
    for (uint32_t c : chars) b.codepoints.append(c);
    atlas::atlas out;
    atlas::build_report report;
    const clock_type::time_point t = clock_type::now();
    const atlas::status s = atlas::build(b, &out, &report);
    *seconds = seconds_since(t);
    return s;
}

int measure(const char* font, const std::string& text)
{
    const std::vector<uint32_t> chars = decode(text);
    const long n = (long)chars.size();
    atlas::resolved_glyph g;
    // Alternating runs, medians: the machine is shared.
    const int runs = 5;
    std::vector<double> finds, prefetches, builds;
    atlas::glyph_cache one;
    for (int r = 0; r < runs; r++) {
        double a = 0, b = 0, c = 0;
        atlas::glyph_cache all;
        atlas::status s = first_use(font, text, true, &one, &a);
        if (s == atlas::status::ok) s = first_use(font, text, false, &all, &b);
        if (s == atlas::status::ok) s = baked(font, chars, &c);
        if (s != atlas::status::ok) return fail("first use", s);
        finds.push_back(a);
        prefetches.push_back(b);
        builds.push_back(c);
    }
    const double find_first = median(finds), prefetch = median(prefetches);
    const double build = median(builds);
    std::printf("first_use_find: %ld glyphs one at a time: %.3f s, %.0f glyphs/s\n", n,
                find_first, n / find_first);
    std::printf("first_use_prefetch: %ld glyphs in one prefetch: %.3f s, %.0f glyphs/s\n", n,
                prefetch, n / prefetch);
    std::printf("build_in_process: %ld glyphs: %.3f s, %.0f glyphs/s; prefetch/build ratio "
                "%.2f (goal <= 1.2)\n",
                n, build, n / build, prefetch / build);

    const int rounds = 200;
    uint64_t sink = 0;
    const clock_type::time_point t = clock_type::now();
    for (int r = 0; r < rounds; r++)
        for (uint32_t c : chars) {
            one.find(0, c, &g);
            sink += (uint64_t)g.box.x;
        }
    const double cached = seconds_since(t);
    std::printf("cached_find: %.1f ns per call over %ld glyphs (goal < 100 ns) [%llu]\n",
                1e9 * cached / ((double)rounds * n), n, (unsigned long long)(sink & 1));
    return steady_state(font, &one, chars);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "chars") == 0)
        return write_chars(argv[2], std::atol(argv[3]), argv[4]);
    std::string text;
    if (argc == 4 && !read_file(argv[3], &text)) {
        std::fprintf(stderr, "bench_cache: cannot read %s\n", argv[3]);
        return 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "prefetch") == 0) return prefetch_only(argv[2], text);
    if (argc == 4 && std::strcmp(argv[1], "measure") == 0) return measure(argv[2], text);
    std::fprintf(stderr, "usage: bench_cache chars FONT N OUT.txt | prefetch FONT CHARS.txt | "
                         "measure FONT CHARS.txt\n");
    return 2;
}
