// The atlas file: wrong magic, files cut short, damaged counts and broken PNG bytes, pipes.

#include <gtest/gtest.h>

#include "tests/font/fonttest_atlases.hpp"
#include "tools/qovfontconverter4_tests1.hpp"

using namespace qov;
using namespace qov::font4;
using fonttest::handmadeatlas;
using fonttest::smallatlas;

namespace
{

TEST(font_atlas_damaged, WrongMagicIsRejectedAndTheAtlasKept)
{
    fonttest::scratchdir dir;
    // Empty, three bytes, the name with nothing after it, a stray character, and another version
    // number: each must fail before anything reaches the atlas.
    const std::vector<std::vector<unsigned char>> files = {
        {},
        {'q', 'o', 'v'},
        {'q', 'o', 'v', 'f', 'o', 'n', 't', 'a', 't', 'l', 'a', 's', '4', '.', '1'},
        {'q', 'o', 'v', 'f', 'o', 'n', 't', 'a', 't', 'l', 'a', 's', '4', '.', '1', 'x', 0, 0},
        {'q', 'o', 'v', 'f', 'o', 'n', 't', 'a', 't', 'l', 'a', 's', '4', '.', '2', 0, 0, 0},
    };
    const qovfontatlas before = handmadeatlas();
    for (size_t i = 0; i < files.size(); i++) {
        ASSERT_TRUE(fonttest::writefile(dir.file("w"), files[i]));
        qovfontatlas a = before;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(a.load(dir.file("w").c_str()), -1) << i;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "qovfontatlas::load: Wrong file format.\n")
            << i;
        // The atlas starts as the hand-made one, so any field overwritten before the magic check
        // would show.
        EXPECT_EQ(fonttests1_atlases_equal(a, before), 1) << i;
    }
    qovfontatlas a;
    ::testing::internal::CaptureStdout();
    // A file that cannot be opened gets its own message, naming the path.
    EXPECT_EQ(a.load(dir.file("missing").c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "qovfontatlas::load: Could not open file " + dir.file("missing") +
                  " for reading.\n");
}

TEST(font_atlas_damaged, EveryTruncationIsRejectedWithTheAtlasUnchanged)
{
    fonttest::scratchdir dir;
    const std::string path = smallatlas(dir);
    ASSERT_FALSE(path.empty());
    ::testing::internal::CaptureStdout();
    // fonttests1_truncations does the cutting and loading and writes each shortened copy to the
    // second path. Its output is captured so that a failure can be diagnosed from the output's
    // tail.
    const int res = fonttests1_truncations(path.c_str(), dir.file("cut.atlas").c_str());
    const std::string out = ::testing::internal::GetCapturedStdout();
    // On failure only the last 2000 characters are shown, which cover the final cuts.
    EXPECT_EQ(res, 1) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    // Past the magic, every failure names the file as corrupt or truncated.
    EXPECT_NE(out.find("qovfontatlas::load: Corrupt or truncated atlas file " +
                       dir.file("cut.atlas") + ".\n"),
              std::string::npos);
}

// One overwrite of a little-endian field in a valid small atlas. With corruptmessage false, the
// load must still fail and keep the atlas, but its message is not checked.
struct damage
{
    const char* what;
    size_t offset;  // from the start, or from the L field when fromlength is set
    bool fromlength;
    int width;      // 4 or 8
    int64_t value;
    bool corruptmessage;
};

TEST(font_atlas_damaged, DamagedCountsAndBrokenPngAreRejected)
{
    fonttest::scratchdir dir;
    const std::string path = smallatlas(dir);
    ASSERT_FALSE(path.empty());
    const std::vector<unsigned char> good = fonttest::readfile(path);
    const size_t s = 109 + 52;             // S of the only range (4 entries)
    const size_t g = 109 + 56 + 4 * 4;     // its G
    const size_t l = 109 + 60 + 44 * 4;    // L
    // These asserts pin the layout on the file actually written. The 8-byte range count R at 101
    // is 1, and the range record starts at 109 with charindmax at +12 and S at +52. S 4-byte slots
    // are followed by the 4-byte G and then G 40-byte entries, so L sits at +56 + 16 + 4 + 160 =
    // +236. The file ends right after L's 8 bytes and the PNG.
    ASSERT_EQ(fonttest::le64(good, 101), 1);
    ASSERT_EQ(fonttest::le32(good, s), 4);
    ASSERT_EQ(fonttest::le32(good, g), 4);
    const int64_t len = fonttest::le64(good, l);
    ASSERT_EQ((int64_t)good.size(), (int64_t)l + 8 + len);
    // Counts beyond the file, counts one off from the data, charindmax out of line with
    // charindmin, and L past the end all need the corrupt-file message. Garbling the PNG itself, 8
    // bytes after L for the signature and 24 for the body, only has to fail.
    const damage cases[] = {
        {"R negative", 101, false, 8, -1, true},
        {"R huge", 101, false, 8, (int64_t)1 << 40, true},
        {"R one too many", 101, false, 8, 2, true},
        {"S negative", s, false, 4, -1, true},
        {"S huge", s, false, 4, 0x7fffffff, true},
        {"S off by one", s, false, 4, 3, true},
        {"G negative", g, false, 4, -4, true},
        {"G off by one", g, false, 4, 5, true},
        {"charindmax far off", 109 + 12, false, 4, 0x7fffffff, true},
        {"charindmax below charindmin", 109 + 12, false, 4, 0, true},
        {"L negative", l, false, 8, -1, true},
        {"L huge", l, false, 8, (int64_t)1 << 62, true},
        {"L past the end", l, false, 8, len + 1, true},
        {"PNG body garbled", 8 + 16, true, 8, 0x0123456789abcdefLL, false},
        {"PNG signature garbled", 8, true, 4, 0x11223344, false},
    };
    const qovfontatlas before = handmadeatlas();
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::vector<unsigned char> bad = good;
        const size_t at = d.fromlength ? l + d.offset : d.offset;
        if (d.width == 4)
            fonttest::putle32(bad, at, (int32_t)d.value);
        else
            fonttest::putle64(bad, at, d.value);
        ASSERT_TRUE(fonttest::writefile(dir.file("bad.atlas"), bad));
        // Loading into a copy of the hand-made atlas checks that a failed load leaves every field
        // as it was, not half-replaced.
        qovfontatlas a = before;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(a.load(dir.file("bad.atlas").c_str()), -1);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (d.corruptmessage) {
            EXPECT_EQ(out, "qovfontatlas::load: Corrupt or truncated atlas file " +
                               dir.file("bad.atlas") + ".\n");
        }
        EXPECT_EQ(fonttests1_atlases_equal(a, before), 1);
    }
}

// Records that read consistently but whose S or G does not match the code-point bounds.
TEST(font_atlas_damaged, CountsNotMatchingTheBoundsAreRejected)
{
    fonttest::scratchdir dir;
    const std::string path = smallatlas(dir);
    ASSERT_FALSE(path.empty());
    const std::vector<unsigned char> good = fonttest::readfile(path);
    const size_t s = 109 + 52, g = 109 + 56 + 4 * 4;
    std::vector<unsigned char> shortslots = good;
    // Dropping the last slot before G and setting S to 3 keeps the record readable, but S no
    // longer equals charindmax - charindmin, which is 4.
    shortslots.erase(shortslots.begin() + (long)g - 4, shortslots.begin() + (long)g);
    fonttest::putle32(shortslots, s, 3);
    std::vector<unsigned char> shortglyphs = good;
    // Likewise, the fourth 40-byte glyph entry after G is removed and G is set to 3.
    shortglyphs.erase(shortglyphs.begin() + (long)g + 4 + 3 * 40,
                      shortglyphs.begin() + (long)g + 4 + 4 * 40);
    fonttest::putle32(shortglyphs, g, 3);
    for (const auto& bad : {shortslots, shortglyphs}) {
        ASSERT_TRUE(fonttest::writefile(dir.file("bad.atlas"), bad));
        qovfontatlas a;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(a.load(dir.file("bad.atlas").c_str()), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "qovfontatlas::load: Corrupt or truncated atlas file " + dir.file("bad.atlas") +
                      ".\n");
        // A fresh atlas must come out with no ranges, so nothing from the rejected record is kept.
        EXPECT_EQ(a.ranges.size(), 0);
    }
}

// A pipe cannot tell its size: huge counts must fail at the end of the data, not allocate.
TEST(font_atlas_damaged, LoadingFromAPipe)
{
    fonttest::scratchdir dir;
    const std::string path = smallatlas(dir);
    ASSERT_FALSE(path.empty());
    qovfontatlas reference;
    ASSERT_EQ(reference.load(path.c_str()), 1);

    // cat through popen gives a stream whose size the loader cannot learn, and the good file must
    // load from it exactly as from disk.
    FILE* p = popen(("cat '" + path + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    qovfontatlas piped;
    EXPECT_EQ(piped.load(p), 1);
    pclose(p);
    EXPECT_EQ(fonttests1_atlases_equal(piped, reference), 1);

    const std::vector<unsigned char> good = fonttest::readfile(path);
    const size_t l = 109 + 60 + 44 * 4;
    const struct
    {
        size_t offset;
        int width;
        int64_t value;
    } cases[] = {{101, 8, (int64_t)1 << 40}, {109 + 12, 4, 0x7fffffff}, {l, 8, (int64_t)1 << 40}};
    for (const auto& c : cases) {
        std::vector<unsigned char> bad = good;
        if (c.width == 4) {
            fonttest::putle32(bad, c.offset, (int32_t)c.value);
            // S is set to charindmax - 'A', 'A' being the small atlas's first code point. The
            // counts then agree with the bounds, and the load can fail only by running out of
            // data.
            fonttest::putle32(bad, 109 + 52, (int32_t)c.value - (int32_t)'A');  // S to match
        } else {
            fonttest::putle64(bad, c.offset, c.value);
        }
        ASSERT_TRUE(fonttest::writefile(dir.file("bad.atlas"), bad));
        p = popen(("cat '" + dir.file("bad.atlas") + "'").c_str(), "r");
        ASSERT_NE(p, nullptr);
        qovfontatlas a = reference;
        ::testing::internal::CaptureStdout();
        // A failed stream load names "(stream)" instead of a path, and the atlas keeps the
        // reference contents.
        EXPECT_EQ(a.load(p), -1) << c.offset;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "qovfontatlas::load: Corrupt or truncated atlas file (stream).\n");
        pclose(p);
        EXPECT_EQ(fonttests1_atlases_equal(a, reference), 1);
    }
}

}  // namespace
