// The glyph cache's texture: what changes is listed for upload, a full texture grows, evicts
// or reports as asked without harming the glyphs in use, and bad options are refused.

#include <map>
#include <utility>

#include "font/atlas/atlas_file.hpp"
#include "tests/cache/cache_fixture.hpp"

namespace qov
{
namespace
{

using namespace testing_cache;

// A small texture of 24-pixel CJK glyphs: about fifteen fit in 128 x 96 beside the
// missing-glyph box.
atlas::cache_options small(atlas::when_full policy, int32_t max_height = 96)
{
    atlas::cache_options o = cache_of(wqy(), atlas::glyph_mode::aa, 24);
    o.width = 128;
    o.height = max_height < 96 ? max_height : 96;
    o.max_height = max_height;
    o.policy = policy;
    return o;
}

uint32_t cjk(int k) { return 0x4E00 + (uint32_t)k; }

// A glyph as found, with its pixels.
struct seen
{
    atlas::resolved_glyph glyph;
    std::vector<unsigned char> pixels;
};

seen look(atlas::glyph_cache& cache, uint32_t c)
{
    seen s;
    EXPECT_EQ(cache.find(0, c, &s.glyph), atlas::status::ok) << "U+" << std::hex << c;
    s.pixels = pixels_of(cache.texture_page(), s.glyph.box);
    return s;
}

// The glyph looks as it did: same metrics and pixels, at the same box when `same_place`.
void expect_same(const seen& was, const seen& now, bool same_place)
{
    EXPECT_EQ(now.glyph.xbearing, was.glyph.xbearing);
    EXPECT_EQ(now.glyph.ybearing, was.glyph.ybearing);
    EXPECT_EQ(now.glyph.advance64, was.glyph.advance64);
    EXPECT_TRUE(now.pixels == was.pixels) << "U+" << std::hex << was.glyph.code;
    if (same_place) {
        EXPECT_EQ(now.glyph.box, was.glyph.box);
    }
}

// Whether every pixel that differs between two textures of one size lies in a listed rect.
bool covered(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after,
             int32_t width, const qovarray<atlas::rect>& rects)
{
    for (size_t i = 0; i < after.size(); i += 4) {
        if (std::equal(&after[i], &after[i] + 4, &before[i])) continue;
        const int32_t x = (int32_t)(i / 4 % width), y = (int32_t)(i / 4 / width);
        bool inside = false;
        for (long k = 0; k < rects.size(); k++) {
            const atlas::rect& r = rects[k];
            inside = inside || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
        }
        if (!inside) return false;
    }
    return true;
}

bool overlap(const atlas::rect& a, const atlas::rect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Frames of six glyphs, each frame a new six but for two kept: the glyphs of a frame keep their
// place all through it, and an evicted glyph found again is the glyph it was.
TEST(CacheEvict, CurrentFrameKeptEvictedComeBackIdentical)
{
    atlas::glyph_cache cache;
    ASSERT_EQ(cache.open(small(atlas::when_full::evict)), atlas::status::ok);
    std::map<uint32_t, seen> first;
    for (int f = 0; f < 8; f++) {
        if (f > 0) cache.next_frame();
        std::vector<seen> frame;
        for (int k = 0; k < 6; k++) {
            const uint32_t c = k < 2 ? cjk(k) : cjk(6 * f + k);
            frame.push_back(look(cache, c));
            if (first.count(c) == 0) first[c] = frame.back();
            expect_same(first[c], frame.back(), false);
        }
        for (const seen& s : frame) expect_same(s, look(cache, s.glyph.code), true);
    }
    bool moved = false;
    for (const auto& kept : first) {
        cache.next_frame();
        const seen now = look(cache, kept.first);
        expect_same(kept.second, now, false);
        moved = moved || now.glyph.box != kept.second.glyph.box;
    }
    EXPECT_TRUE(moved);  // glyphs were evicted and came back elsewhere

    // A frame that wants more than the texture holds: texture_full, and neither the glyphs of
    // the frame nor the texture are touched by the failing find.
    cache.next_frame();
    std::vector<seen> frame;
    atlas::status s = atlas::status::ok;
    for (int k = 100; k < 160 && s == atlas::status::ok; k++) {
        const std::vector<unsigned char> before = whole(cache.texture_page());
        atlas::resolved_glyph g;
        s = cache.find(0, cjk(k), &g);
        if (s == atlas::status::ok) {
            frame.push_back(look(cache, cjk(k)));
        } else {
            EXPECT_FALSE(g.rendered);
            EXPECT_TRUE(before == whole(cache.texture_page()));
        }
    }
    EXPECT_EQ(s, atlas::status::texture_full);
    EXPECT_GE(frame.size(), 10u);
    for (const seen& kept : frame) expect_same(kept, look(cache, kept.glyph.code), true);
    text::layout_result laid;
    const std::string more = "\xE9\xBE\x8D";  // U+9F8D, not in the cache
    EXPECT_EQ(text::layout(more.data(), more.size(), cache, text::layout_options(), &laid),
              atlas::status::texture_full);
}

// Over frames of new and known glyphs with eviction, every pixel that changed lies in a
// rectangle take_dirty lists, each listed rectangle holds a glyph of the frame, and
// glyphs placed side by side come as few rectangles.
TEST(CacheDirty, RectanglesCoverExactlyWhatChanged)
{
    atlas::cache_options o = small(atlas::when_full::evict, 128);
    o.height = 128;
    atlas::glyph_cache cache;
    ASSERT_EQ(cache.open(o), atlas::status::ok);
    atlas::dirty_update first;
    cache.take_dirty(&first);
    EXPECT_TRUE(first.resized);  // a new texture: upload all of it
    ASSERT_EQ(first.rects.size(), 1);
    EXPECT_EQ(first.rects[0], (atlas::rect{0, 0, 128, 128, 0}));
    int next = 0;
    for (int f = 0; f < 12; f++) {
        cache.next_frame();
        const std::vector<unsigned char> before = whole(cache.texture_page());
        std::vector<atlas::rect> placed;
        for (int k = 0; k < 3 + f % 5; k++) {
            placed.push_back(look(cache, cjk(next++)).glyph.box);
            // Known or evicted: some glyphs of the frame are old, some come back.
            placed.push_back(look(cache, cjk(next / 2)).glyph.box);
        }
        atlas::dirty_update d;
        cache.take_dirty(&d);
        EXPECT_FALSE(d.resized);
        EXPECT_TRUE(covered(before, whole(cache.texture_page()), 128, d.rects)) << "frame " << f;
        EXPECT_LE(d.rects.size(), (long)placed.size() * 2);
        for (long k = 0; k < d.rects.size(); k++) {
            bool holds = false;
            for (const atlas::rect& p : placed) holds = holds || overlap(d.rects[k], p);
            EXPECT_TRUE(holds) << "frame " << f;
        }
    }
    // Forty glyphs into a fresh texture: a handful of strips, not forty rectangles.
    atlas::cache_options wide = cache_of(wqy(), atlas::glyph_mode::aa, 24);
    wide.width = 512;
    wide.height = 512;
    atlas::glyph_cache fresh;
    ASSERT_EQ(fresh.open(wide), atlas::status::ok);
    atlas::dirty_update d;
    fresh.take_dirty(&d);
    const std::vector<unsigned char> before = whole(fresh.texture_page());
    std::string text;
    for (int k = 0; k < 40; k++) text += "\xE4\xB8" + std::string(1, (char)(0x80 + k));
    ASSERT_EQ(fresh.prefetch(text.data(), text.size()), atlas::status::ok);
    fresh.take_dirty(&d);
    EXPECT_TRUE(covered(before, whole(fresh.texture_page()), 512, d.rects));
    EXPECT_LE(d.rects.size(), 4);
}

// report: texture_full once no room is left; the texture, the glyphs and the changed list
// stay as they were, and the snapshot is still a valid atlas.
TEST(CacheFull, ReportedWithNothingCorrupted)
{
    atlas::glyph_cache cache;
    ASSERT_EQ(cache.open(small(atlas::when_full::report)), atlas::status::ok);
    std::vector<seen> in;
    atlas::status s = atlas::status::ok;
    int k = 0;
    while (s == atlas::status::ok && k < 100) {
        atlas::resolved_glyph g;
        s = cache.find(0, cjk(k), &g);
        if (s == atlas::status::ok) in.push_back(look(cache, cjk(k)));
        k++;
    }
    ASSERT_EQ(s, atlas::status::texture_full);
    atlas::dirty_update d;
    cache.take_dirty(&d);
    cache.next_frame();
    const std::vector<unsigned char> before = whole(cache.texture_page());
    for (int again = 0; again < 3; again++) {
        atlas::resolved_glyph g;
        EXPECT_EQ(cache.find(0, cjk(k - 1), &g), atlas::status::texture_full);
        EXPECT_EQ(cache.prefetch("\xE9\xBE\x8D", 3), atlas::status::texture_full);
    }
    EXPECT_TRUE(before == whole(cache.texture_page()));
    cache.take_dirty(&d);
    EXPECT_EQ(d.rects.size(), 0);
    for (const seen& kept : in) expect_same(kept, look(cache, kept.glyph.code), true);
    atlas::atlas shot;
    ASSERT_EQ(cache.snapshot(&shot), atlas::status::ok);
    EXPECT_EQ(atlas::validate(shot), atlas::status::ok);
    EXPECT_EQ(shot.facts.get()->faces[0].glyphs.size(), (long)in.size());
}

// grow: the texture doubles up to max_height, every glyph keeps its place and pixels, and the
// whole texture is listed once, as resized; past max_height, texture_full.
TEST(CacheGrow, KeepsGlyphsAndListsTheWholeTexture)
{
    atlas::glyph_cache cache;
    atlas::cache_options o = small(atlas::when_full::grow, 256);
    o.height = 64;
    ASSERT_EQ(cache.open(o), atlas::status::ok);
    atlas::dirty_update d;
    cache.take_dirty(&d);
    std::vector<seen> in;
    int32_t height = 64;
    atlas::status s = atlas::status::ok;
    for (int k = 0; k < 200 && s == atlas::status::ok; k++) {
        atlas::resolved_glyph g;
        s = cache.find(0, cjk(k), &g);
        if (s != atlas::status::ok) break;
        in.push_back(look(cache, cjk(k)));
        const int32_t now = cache.texture_page().image.Ny;
        if (now == height) continue;
        EXPECT_EQ(now, 2 * height);
        height = now;
        for (const seen& kept : in) expect_same(kept, look(cache, kept.glyph.code), true);
        cache.take_dirty(&d);
        EXPECT_TRUE(d.resized);
        ASSERT_EQ(d.rects.size(), 1);
        EXPECT_EQ(d.rects[0], (atlas::rect{0, 0, 128, height, 0}));
        EXPECT_EQ(cache.facts().pages[0].height, height);
    }
    EXPECT_EQ(s, atlas::status::texture_full);
    EXPECT_EQ(height, 256);
    for (const seen& kept : in) expect_same(kept, look(cache, kept.glyph.code), true);
}

struct bad_case
{
    const char* name;
    void (*change)(atlas::cache_options*);
    atlas::status want;
};

const bad_case bad_cases[] = {
    {"no_regular", [](atlas::cache_options* o) { o->faces[0].path = nullptr; },
     atlas::status::bad_argument},
    {"width_not_power_of_two", [](atlas::cache_options* o) { o->width = 1000; },
     atlas::status::bad_argument},
    {"height_too_small", [](atlas::cache_options* o) { o->height = 32; },
     atlas::status::bad_argument},
    {"height_past_max", [](atlas::cache_options* o) { o->max_height = 128; o->height = 256; },
     atlas::status::bad_argument},
    {"texture_too_large", [](atlas::cache_options* o) { o->width = 65536; o->max_height = 65536; },
     atlas::status::bad_argument},
    {"spread_zero", [](atlas::cache_options* o) { o->spread = 0; }, atlas::status::bad_argument},
    {"unknown_policy", [](atlas::cache_options* o) { o->policy = (atlas::when_full)7; },
     atlas::status::bad_argument},
    {"unknown_mode", [](atlas::cache_options* o) { o->mode = (atlas::glyph_mode)9; },
     atlas::status::bad_argument},
    {"missing_file", [](atlas::cache_options* o) { o->faces[0].path = "/nonexistent.ttf"; },
     atlas::status::face_unreadable},
    {"box_wider_than_texture",
     [](atlas::cache_options* o) { o->width = 64; o->size = atlas::size_from_pixels(300); },
     atlas::status::glyph_too_wide},
};

void PrintTo(const bad_case& c, std::ostream* os) { *os << c.name; }

class CacheOpen : public ::testing::TestWithParam<bad_case>
{
};

// Refused options leave a closed cache: every call fails or finds nothing, nothing crashes.
TEST_P(CacheOpen, RefusedLeavesClosedCache)
{
    atlas::cache_options o = cache_of(wqy(), atlas::glyph_mode::aa, 24);
    GetParam().change(&o);
    atlas::glyph_cache cache;
    EXPECT_EQ(cache.open(o), GetParam().want);
    atlas::resolved_glyph g;
    EXPECT_EQ(cache.find(0, 'A', &g), atlas::status::bad_argument);
    EXPECT_EQ(cache.prefetch("A", 1), atlas::status::bad_argument);
    atlas::atlas shot;
    EXPECT_EQ(cache.snapshot(&shot), atlas::status::bad_argument);
    text::layout_result laid;
    EXPECT_EQ(text::layout("A", 1, cache, text::layout_options(), &laid),
              atlas::status::bad_argument);
    EXPECT_EQ(cache.texture(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Bad, CacheOpen, ::testing::ValuesIn(bad_cases),
                         [](const ::testing::TestParamInfo<bad_case>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace qov
