// Damaged atlas files: every load fails with its status and leaves the target atlas as it was.

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "tests/atlas/atlastest_atlases.hpp"
#include "tests/atlas/atlastest_layout.hpp"

using namespace qov;
using atlastest::small42;
using qov::atlas::status;
namespace L = atlaslayout;

namespace
{

// Saves with save_42 to the same scratch path on each call; on failure it returns an empty vector,
// which the callers' size or load assertions then reject.
std::vector<unsigned char> bytes_of(const atlas::atlas& a, const fonttest::scratchdir& dir)
{
    const std::string path = dir.file("good.atlas");
    return atlas::save_42(path.c_str(), a) == status::ok ? fonttest::readfile(path)
                                                          : std::vector<unsigned char>();
}

// The same atlas written by the 4.1 saver.
std::vector<unsigned char> bytes_of_41(const atlas::atlas& a, const fonttest::scratchdir& dir)
{
    const std::string path = dir.file("good41.atlas");
    // records_41 makes the atlas's one page the texture; the 4.1 saver reports success with 1.
    return atlastest::records_41(a).save(path.c_str()) == 1 ? fonttest::readfile(path)
                                                            : std::vector<unsigned char>();
}

// Loads bytes from a file into an atlas that already holds small42(); the atlas must be left
// exactly as it was on failure.
status load_bytes(const std::vector<unsigned char>& bytes, const fonttest::scratchdir& dir,
                  const char* what)
{
    // Every case reuses this one path, overwriting the previous damaged file; a failed write is
    // reported as cannot_open.
    const std::string path = dir.file("damaged.atlas");
    if (!fonttest::writefile(path, bytes)) return status::cannot_open;
    // before is built fresh and a is a copy of it, so the comparison sees any change the failed
    // load made to a. A successful load may replace a freely and is not compared.
    const atlas::atlas before = small42();
    atlas::atlas a = before;
    const status s = atlas::load(path.c_str(), &a);
    if (s != status::ok) {
        SCOPED_TRACE(what);
        atlastest::expect_same(a, before);
    }
    return s;
}

TEST(atlas_damaged, EveryTruncationFails)
{
    fonttest::scratchdir dir;
    // The 4.2 file and the 4.1 saver's file of small42() are each cut at every length from 0 to
    // one byte short of whole, and each prefix is loaded both from a file and through a pipe.
    const std::vector<unsigned char> files[] = {bytes_of(small42(), dir),
                                                bytes_of_41(small42(), dir)};
    for (const std::vector<unsigned char>& whole : files) {
        // The bound rejects the empty vector of a failed save, which would make the loop run zero
        // times and pass.
        ASSERT_GT(whole.size(), 500u);
        ASSERT_EQ(load_bytes(whole, dir, "whole"), status::ok);
        for (size_t n = 0; n < whole.size(); n++) {
            const std::vector<unsigned char> cut(whole.begin(), whole.begin() + (long)n);
            // A prefix of fewer than 16 bytes holds no complete magic, so it reads as
            // wrong_format, n = 0 (the empty file) included. From 16 bytes on the magic matches,
            // and the cut is corrupt.
            const status expected = n < L::magic_size ? status::wrong_format : status::corrupt;
            const std::string what = "cut at " + std::to_string(n);
            EXPECT_EQ(load_bytes(cut, dir, what.c_str()), expected) << what;
            // A pipe cannot seek, so this checks the same statuses on a stream read strictly
            // forward while the writer thread feeds it.
            atlas::atlas piped = small42();
            EXPECT_EQ(atlastest::load_through_pipe(cut, &piped), expected) << what << " (pipe)";
            // small42() has four rectangles; still having four shows the failed piped load left
            // them in place.
            EXPECT_EQ(piped.rects.size(), 4) << what;
        }
    }
}

TEST(atlas_damaged, OtherMagicIsWrongFormat)
{
    fonttest::scratchdir dir;
    // The 15-character literal plus its terminating NUL fills the 16-byte magic.
    const std::string magic42("qovfontatlas4.2", 16);
    // Each head is 16 bytes and overwrites only the magic, leaving a valid 4.2 file behind it:
    // another version, a last byte that is not NUL, a changed case, and a PNG signature padded
    // with NULs.
    const std::vector<std::string> heads = {
        "qovfontatlas4.4" + std::string(1, '\0'),
        "qovfontatlas4.2x",                        // no NUL
        "Qovfontatlas4.2" + std::string(1, '\0'),
        "\x89PNG\r\n\x1a\n" + std::string(8, '\0'),
    };
    std::vector<unsigned char> good = bytes_of(small42(), dir);
    ASSERT_EQ(std::string(good.begin(), good.begin() + 16), magic42);
    for (const std::string& h : heads) {
        std::vector<unsigned char> f = good;
        std::copy(h.begin(), h.end(), f.begin());
        EXPECT_EQ(load_bytes(f, dir, h.c_str()), status::wrong_format) << h;
    }
    atlas::atlas a;
    // A missing file and a directory both fail to open; a null path or a null target is
    // bad_argument.
    EXPECT_EQ(atlas::load(dir.file("missing").c_str(), &a), status::cannot_open);
    EXPECT_EQ(atlas::load(dir.path.c_str(), &a), status::cannot_open);  // a directory
    EXPECT_EQ(atlas::load((const char*)nullptr, &a), status::bad_argument);
    EXPECT_EQ(atlas::load(dir.file("missing").c_str(), nullptr), status::bad_argument);
}

// One field of the file set to a value, at an offset found by walking the undamaged file.
struct patch
{
    const char* what;
    // A function of the walked places, so offsets behind variable-length parts are found in the
    // undamaged file before it is patched.
    std::function<size_t(const L::places&)> at;
    int width;  // 1, 4 or 8 bytes
    int64_t value;
    status expected;
    // With add, "one more" adds 1 to the stored count and "L one less" adds -1.
    bool add = false;  // value is added to what the field holds
};

// Offsets in the fixed part need no walk; at below binds them into a callable that takes places.
size_t fixed(size_t off, const L::places&) { return off; }

void apply(std::vector<unsigned char>& f, const patch& c, size_t at)
{
    // Writes little-endian at the chosen width; a 4-byte value is truncated to int32, and a 1-byte
    // value wraps modulo 256.
    if (c.width == 8)
        fonttest::putle64(f, at, c.value + (c.add ? fonttest::le64(f, at) : 0));
    else if (c.width == 4)
        fonttest::putle32(f, at, (int32_t)(c.value + (c.add ? fonttest::le32(f, at) : 0)));
    else
        f[at] = (unsigned char)(c.value + (c.add ? f[at] : 0));
}

// The cases applied one at a time to small42() as a 4.2 file, or as the 4.1 saver writes it.
void run_patches(const std::vector<patch>& cases, int version = 42)
{
    fonttest::scratchdir dir;
    const std::vector<unsigned char> good =
        version == 42 ? bytes_of(small42(), dir) : bytes_of_41(small42(), dir);
    // Offsets come from the undamaged file; a patch that changes a count does not move them.
    const L::places p = L::locate(good, version);
    ASSERT_EQ(load_bytes(good, dir, "undamaged"), status::ok);
    if (version == 42) {
        // small42() has four rectangles, so reading 4 at rect_count shows that the walk past
        // ranges and faces landed where locate said before any block offset is used. A 4.1 file
        // has no block, so only 4.2 is checked.
        ASSERT_EQ(fonttest::le64(good, p.rect_count), 4);  // the walk found the block
    }
    for (const patch& c : cases) {
        // Each case starts from a fresh copy of good, so patches never stack.
        std::vector<unsigned char> f = good;
        apply(f, c, c.at(p));
        EXPECT_EQ(load_bytes(f, dir, c.what), c.expected) << c.what;
    }
}

using namespace std::placeholders;
auto at = [](size_t off) { return std::bind(fixed, off, _1); };
// 2^40 is positive and fits every 8-byte count, yet it is far more records than the file holds.
const int64_t huge = (int64_t)1 << 40;

// Slot j of the first range, rectangle i, kerning pair i, face i: field offsets inside them.
size_t slot(int j) { return L::first_range + L::range_slots + 4 * (size_t)j; }
// Like glyph, face and kern, this returns a callable of places, as patch::at expects, for records
// lying after the variable parts.
auto rect = [](int i, size_t field) {
    return [=](const L::places& p) { return p.rects + L::rect_record_size * i + field; };
};
auto kern = [](int i, size_t field) {
    return [=](const L::places& p) { return p.kerns + L::kern_record_size * i + field; };
};
auto face = [](int i, size_t field) {
    return [=](const L::places& p) {
        return p.block + L::block_faces + L::face_record_size * i + field;
    };
};
auto block = [](size_t field) { return [=](const L::places& p) { return p.block + field; }; };
// Glyph record j of the first range.
auto glyph = [](int j, size_t field) {
    return [=](const L::places& p) { return p.first_glyphs + L::glyph_record_size * j + field; };
};

TEST(atlas_damaged, BadCountsAreCorrupt)
{
    auto f_count = [](const L::places& p) { return p.face_count; };
    auto n_count = [](const L::places& p) { return p.rect_count; };
    auto k_count = [](const L::places& p) { return p.kern_count; };
    auto length = [](const L::places& p) { return p.texture_length; };
    // Each "one more" case claims one record, slot or texture byte more than actually follows.
    // "range end before its start" sets charindmax to 60, below small42's charindmin of 65. N must
    // equal Nfilled, which is 4 in small42, so N of both 3 and 5 is corrupt, as is Nfilled raised
    // to 5 under four rectangles.
    run_patches({
        {"R negative", at(L::range_count), 8, -1, status::corrupt},
        {"R one more", at(L::range_count), 8, 1, status::corrupt, true},
        {"R huge", at(L::range_count), 8, huge, status::corrupt},
        {"R largest", at(L::range_count), 8, INT64_MAX, status::corrupt},
        {"S one more", at(L::first_range + L::range_slot_count), 4, 1, status::corrupt, true},
        {"range end before its start", at(L::first_range + L::range_charindmax), 4, 60,
         status::corrupt},
        {"F negative", f_count, 4, -1, status::corrupt},
        {"F five", f_count, 4, 5, status::corrupt},
        {"F one more", f_count, 4, 1, status::corrupt, true},
        {"F largest", f_count, 4, INT32_MAX, status::corrupt},
        {"N negative", n_count, 8, -1, status::corrupt},
        {"N below Nfilled", n_count, 8, 3, status::corrupt},
        {"N above Nfilled", n_count, 8, 5, status::corrupt},
        {"N huge", n_count, 8, huge, status::corrupt},
        {"Nfilled above N", at(L::nfilled), 4, 5, status::corrupt},
        {"K negative", k_count, 8, -1, status::corrupt},
        {"K one more", k_count, 8, 1, status::corrupt, true},
        {"K huge", k_count, 8, huge, status::corrupt},
        {"K largest", k_count, 8, INT64_MAX, status::corrupt},
        {"L negative", length, 8, -1, status::corrupt},
        {"L one more", length, 8, 1, status::corrupt, true},
        {"L one less", length, 8, -1, status::corrupt, true},
        {"L zero with slots filled", length, 8, 0, status::corrupt},
        {"L huge", length, 8, huge, status::corrupt},
    });
}

TEST(atlas_damaged, ValuesOutsideTheirRangeAreCorrupt)
{
    // small42's 12 x 9 texture bounds the rectangles: rect 2 is 5 wide at x 7, so x 8 ends at 13,
    // past 12; rect 1 is 4 high, so y 5 ends exactly at 9 and loads.
    const int W = 12, H = 9;  // small42's texture
    // The cases show these limits: spread and padding up to 1024 inclusive, em64 above zero, face
    // typefaces 0 to 3 each at most once, slots from -1 to N - 1 with N 4 here, and kerning sorted
    // by typeface, left, right, with no duplicate and no zero amount. INT32_MIN as a left compares
    // as 2^31 unsigned, above pair 0's 'A', so that order holds. png + 29 is the IHDR checksum: 8
    // signature bytes, then 4 length, 4 type and 13 data bytes.
    run_patches({
        {"mode unknown", block(L::block_mode), 4, 3, status::corrupt},
        {"mode negative", block(L::block_mode), 4, -1, status::corrupt},
        {"mode aa", block(L::block_mode), 4, 1, status::ok},
        {"pack unknown", block(L::block_pack), 4, 2, status::corrupt},
        {"spread negative", block(L::block_spread), 4, -1, status::corrupt},
        {"spread 1025", block(L::block_spread), 4, 1025, status::corrupt},
        {"spread 1024", block(L::block_spread), 4, 1024, status::ok},
        {"padding 1025", block(L::block_padding), 4, 1025, status::corrupt},
        {"padding 0", block(L::block_padding), 4, 0, status::ok},
        {"em64 0", block(L::block_em64), 4, 0, status::corrupt},
        {"em64 negative", block(L::block_em64), 4, -533, status::corrupt},
        {"face typeface 4", face(1, L::face_typeface), 4, 4, status::corrupt},
        {"face typeface negative", face(0, L::face_typeface), 4, -1, status::corrupt},
        {"two faces of one typeface", face(1, L::face_typeface), 4, 1, status::corrupt},
        {"face typeface 0", face(1, L::face_typeface), 4, 0, status::ok},
        {"family without its NUL", face(0, L::face_family + 63), 1, 'x', status::corrupt},
        {"style without its NUL", face(1, L::face_style + 63), 1, 'x', status::corrupt},
        {"rect x negative", rect(0, L::rect_x), 4, -1, status::corrupt},
        {"rect y negative", rect(1, L::rect_y), 4, -1, status::corrupt},
        {"rect w negative", rect(1, L::rect_w), 4, -1, status::corrupt},
        {"rect h negative", rect(1, L::rect_h), 4, -1, status::corrupt},
        {"rect past the right edge", rect(2, L::rect_x), 4, W - 5 + 1, status::corrupt},
        {"rect past the bottom edge", rect(3, L::rect_y), 4, H - 4 + 1, status::corrupt},
        {"rect x largest", rect(3, L::rect_x), 4, INT32_MAX, status::corrupt},
        {"rect w largest", rect(0, L::rect_w), 4, INT32_MAX, status::corrupt},
        {"rect starting at the right edge", rect(0, L::rect_x), 4, W, status::corrupt},
        {"rect at the bottom edge", rect(1, L::rect_y), 4, H - 4, status::ok},
        {"slot N", at(slot(0)), 4, 4, status::corrupt},
        {"slot -2", at(slot(1)), 4, -2, status::corrupt},
        {"slot smallest", at(slot(3)), 4, INT32_MIN, status::corrupt},
        {"slot N - 1", at(slot(2)), 4, 3, status::ok},
        {"kerning unsorted by typeface", kern(2, L::kern_typeface), 4, 0, status::corrupt},
        {"kerning unsorted by left", kern(1, L::kern_left), 4, 'A' - 1, status::corrupt},
        {"kerning unsorted by right", kern(1, L::kern_right), 4, 'U', status::corrupt},
        {"kerning duplicate", kern(1, L::kern_right), 4, 'V', status::corrupt},
        {"kerning amount 0", kern(0, L::kern_amount64), 4, 0, status::corrupt},
        {"kerning typeface 4", kern(2, L::kern_typeface), 4, 4, status::corrupt},
        {"kerning left 2^31 sorts as unsigned", kern(1, L::kern_left), 4, INT32_MIN, status::ok},
        {"PNG signature", [](const L::places& p) { return p.png + 1; }, 1, 'Q', status::corrupt},
        {"PNG header checksum", [](const L::places& p) { return p.png + 29; }, 1, 1,
         status::corrupt, true},
    });
}

// Metrics that a layout or an export adds up lie within 2^24 pixels (2^30 in 26.6): far beyond
// any font's, near enough to zero that sums of a few stay inside int32. Glyph records the
// layout never reads (haschar 0 or 255) are not checked.
std::vector<patch> metric_cases(int version)
{
    // m is 2^24 = 16777216 pixels and m64 = 2^30 is its 26.6 form; bounds are inclusive, so plus
    // or minus m loads and one past it is corrupt.
    const int64_t m = (int64_t)1 << 24, m64 = m * 64;
    // Glyphs 2 and 4 of small42's first range are ones the layout never reads, so values far out
    // of bound in them still load.
    std::vector<patch> cases = {
        {"xbearing smallest", glyph(0, L::glyph_xbearing), 4, INT32_MIN, status::corrupt},
        {"xbearing below the bound", glyph(0, L::glyph_xbearing), 4, -m - 1, status::corrupt},
        {"xbearing at the bound", glyph(0, L::glyph_xbearing), 4, -m, status::ok},
        {"ybearing smallest", glyph(3, L::glyph_ybearing), 4, INT32_MIN, status::corrupt},
        {"ybearing above the bound", glyph(0, L::glyph_ybearing), 4, m + 1, status::corrupt},
        {"ybearing at the bound", glyph(0, L::glyph_ybearing), 4, m, status::ok},
        {"hadvance largest", glyph(1, L::glyph_hadvance), 4, INT32_MAX, status::corrupt},
        {"hadvance at the bound", glyph(1, L::glyph_hadvance), 4, m, status::ok},
        {"never-filled glyph, any xbearing", glyph(2, L::glyph_xbearing), 4, INT32_MIN,
         status::ok},
        {"glyph not in the face, any hadvance", glyph(4, L::glyph_hadvance), 4, INT32_MAX,
         status::ok},
        {"no-char xbearing smallest", at(L::nochar_record + L::glyph_xbearing), 4, INT32_MIN,
         status::corrupt},
        {"no-char hadvance above the bound", at(L::nochar_record + L::glyph_hadvance), 4, m + 1,
         status::corrupt},
        {"spacewidth largest", at(L::spacewidth), 4, INT32_MAX, status::corrupt},
        {"lineheight smallest", at(L::lineheight), 4, INT32_MIN, status::corrupt},
        {"lineascender at the bound", at(L::lineascender), 4, m, status::ok},
        {"range ascender largest", at(L::first_range + L::range_ascender), 4, INT32_MAX,
         status::corrupt},
        {"range descender below the bound", at(L::first_range + L::range_descender), 4, -m - 1,
         status::corrupt},
        {"range height at the bound", at(L::first_range + L::range_height), 4, m, status::ok},
    };
    // Face metrics and kerning exist only in the 4.2 block, so 4.1 files run the shared cases
    // alone.
    if (version == 42) {
        const std::vector<patch> more = {
            {"ascender64 smallest", face(0, L::face_ascender64), 4, INT32_MIN, status::corrupt},
            {"ascender64 at the bound", face(0, L::face_ascender64), 4, m64, status::ok},
            {"descender64 below the bound", face(1, L::face_descender64), 4, -m64 - 1,
             status::corrupt},
            {"lineheight64 largest", face(0, L::face_lineheight64), 4, INT32_MAX,
             status::corrupt},
            {"underline position smallest", face(1, L::face_underline_position64), 4, INT32_MIN,
             status::corrupt},
            {"underline thickness above the bound", face(0, L::face_underline_thickness64), 4,
             m64 + 1, status::corrupt},
            {"kerning smallest", kern(1, L::kern_amount64), 4, INT32_MIN, status::corrupt},
            {"kerning above the bound", kern(0, L::kern_amount64), 4, m64 + 1, status::corrupt},
            {"kerning at the bound", kern(2, L::kern_amount64), 4, -m64, status::ok},
        };
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}

TEST(atlas_damaged, MetricsBeyondAnyFontAreCorrupt)
{
    // The same bounds hold whichever saver wrote the file.
    for (int version : {42, 41}) {
        SCOPED_TRACE(version);
        run_patches(metric_cases(version), version);
    }
}

// The 4.1 loader keeps taking a grid that cannot place its slots; this one derives rectangles
// from the grid, so such a file is corrupt here.
TEST(atlas_damaged, Grid41ThatCannotPlaceItsSlotsIsCorrupt)
{
    fonttest::scratchdir dir;
    const std::vector<unsigned char> good = bytes_of_41(small42(), dir);
    ASSERT_EQ(load_bytes(good, dir, "undamaged"), status::ok);
    // Each case writes one 4-byte field of the fixed part or the first range of a 4.1 file: a grid
    // with no columns or with zero-width cells, cells of negative height, typeface 7, or 1000
    // filled slots.
    const struct
    {
        const char* what;
        size_t at;
        int32_t value;
    } cases[] = {
        {"no columns", L::ncols, 0},
        {"cells of no width", L::tnx, 0},
        {"cells of negative height", L::tny, -7},
        {"typeface 7", L::first_range + L::range_typeface, 7},
        {"more slots than the texture holds", L::nfilled, 1000},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> f = good;
        fonttest::putle32(f, c.at, c.value);
        EXPECT_EQ(load_bytes(f, dir, c.what), status::corrupt) << c.what;
    }
    // The same no-column file still loads through qovfontatlas::load, which returns 1, while
    // atlas::load above calls it corrupt.
    std::vector<unsigned char> f = good;
    fonttest::putle32(f, L::ncols, 0);
    ASSERT_TRUE(fonttest::writefile(dir.file("frozen.atlas"), f));
    font4::qovfontatlas frozen;
    EXPECT_EQ(frozen.load(dir.file("frozen.atlas").c_str()), 1);
}

}  // namespace
