// The atlas file: layout, round trips, saves that fail.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "imglib/qovcppimglib4_pngbytes.hpp"
#include "tests/font/fonttest_atlases.hpp"
#include "tools/qovfontconverter4_tests1.hpp"

using namespace qov;
using namespace qov::font4;
using fonttest::handmadeatlas;

namespace
{

TEST(font_atlas_file, LayoutOffsetsAndSizes)
{
    fonttest::scratchdir dir;
    const qovfontatlas a = handmadeatlas();
    ASSERT_EQ(a.save(dir.file("a.atlas").c_str()), 1);
    const std::vector<unsigned char> b = fonttest::readfile(dir.file("a.atlas"));
    ASSERT_GT(b.size(), 4500u);
    EXPECT_EQ(std::memcmp(b.data(), "qovfontatlas4.1\0", 16), 0);
    const int32_t header[] = {11, 2, 3, 4, 4, 5, 6, 7, 21, 15, 12};
    // The offsets 16 + 4 * i for i from 0 to 10 end at 59, so the single byte checked next sits at
    // 60.
    for (int i = 0; i < 11; i++) EXPECT_EQ(fonttest::le32(b, 16 + 4 * i), header[i]) << i;
    EXPECT_EQ(b[60], 1);
    // The no-char record at 61: haschar, 3 reserved zeros, five int32, hasvertical, 3 zeros...
    EXPECT_EQ(b[61], 255);
    EXPECT_EQ(b[62] | b[63] | b[64], 0);
    const int32_t nochar[] = {8, 9, -1, 9, 0};
    // Five int32 sit at 65, 69, 73, 77 and 81 and end at 84, so the hasvertical byte follows at
    // 85.
    for (int i = 0; i < 5; i++) EXPECT_EQ(fonttest::le32(b, 65 + 4 * i), nochar[i]) << i;
    EXPECT_EQ(b[85], 1);
    EXPECT_EQ(b[86] | b[87] | b[88], 0);
    // vxbearing sits at 89; it is checked again after loading. Two more int32 at 93 and 97 close
    // the 40-byte record at 100.
    EXPECT_EQ(fonttest::le32(b, 89), -2);
    EXPECT_EQ(fonttest::le32(b, 93), 3);
    EXPECT_EQ(fonttest::le32(b, 97), 4);
    // The int64 at 101 holds the number of ranges, which is 2 for this atlas.
    EXPECT_EQ(fonttest::le64(b, 101), 2);

    // First range at 109: 60 + 4 * 95 + 40 * 95 = 4240 bytes.
    const size_t r0 = 109;
    // Fourteen int32 of range header fill r0 to r0 + 55. Index 13, at r0 + 52, holds the entry
    // count 95, which is the value at index 3 minus the value at index 2.
    const int32_t rhead[] = {11, 2, 32, 127, 5, 6, 7, -3, 9, 12, -4, 16, 10, 95};
    for (int i = 0; i < 14; i++) EXPECT_EQ(fonttest::le32(b, r0 + 4 * i), rhead[i]) << i;
    // The slot table holds 96 int32 starting at r0 + 56, one more than the entries; its last slot
    // holds 95 here.
    EXPECT_EQ(fonttest::le32(b, r0 + 56), -1);  // slot 0
    EXPECT_EQ(fonttest::le32(b, r0 + 56 + 4), 0);
    EXPECT_EQ(fonttest::le32(b, r0 + 56 + 4 * 95), 95);
    // Entries start after the 96 slots, at 109 + 60 + 380 = 549. Each takes 40 bytes laid out like
    // the no-char record, so xbearing sits at +12 and the next entry's haschar at +40.
    const size_t g0 = r0 + 60 + 4 * 95;
    EXPECT_EQ(b[g0], 1);
    EXPECT_EQ(fonttest::le32(b, g0 + 12), -3);  // xbearing of entry 0
    EXPECT_EQ(b[g0 + 40], 255);                  // entry 1 is missing
    const size_t r1 = r0 + 4240;
    EXPECT_EQ(fonttest::le32(b, r1 + 4), 3);
    EXPECT_EQ(fonttest::le32(b, r1 + 8), 500);
    // This range has no entries: its count at +52 is 0 and its single slot at +56 is 0, so it ends
    // after 60 bytes.
    EXPECT_EQ(fonttest::le32(b, r1 + 52), 0);
    EXPECT_EQ(fonttest::le32(b, r1 + 56), 0);

    // L and the PNG bytes end the file; libpng reads them back as the texture.
    const size_t l = r1 + 60;
    const int64_t len = fonttest::le64(b, l);
    // The PNG length must account for every byte after it, so nothing else can follow in the file.
    ASSERT_EQ((int64_t)b.size(), (int64_t)l + 8 + len);
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(fonttest::pngdecode(b.data() + l + 8, (size_t)len, &w, &h, &rgba));
    EXPECT_TRUE(fonttest::sameimage(a.texture, w, h, rgba));

    // Encoded once, the bytes are those of the size query followed by an exact-size encoding.
    qovimage texture = a.texture;
    // This call only asks for the encoded size; the next call encodes into a buffer of exactly
    // that size.
    const long needed = image_to_pngbytes_bytesneeded(&texture);
    ASSERT_EQ(needed, len);
    std::vector<unsigned char> twopass((size_t)needed);
    long written = 0;
    ASSERT_EQ(image_to_pngbytes(&texture, twopass.data(), needed, &written), 0);
    ASSERT_EQ(written, needed);
    // Matching bytes, and not only matching pixels, tie the saved texture to this encoder's output
    // for the same image.
    EXPECT_EQ(std::memcmp(twopass.data(), b.data() + l + 8, (size_t)needed), 0);
}

// The load goes into an atlas that already holds three ranges, so ending with two shows the load
// replaced them. The spot checks then read back one value from each part of the file: slots, a
// missing-entry mark, a bearing, the no-char vertical bearing and one texture pixel.
TEST(font_atlas_file, SaveThenLoadReproducesEveryField)
{
    fonttest::scratchdir dir;
    const qovfontatlas a = handmadeatlas();
    ASSERT_EQ(a.save(dir.file("a.atlas").c_str()), 1);
    qovfontatlas loaded = handmadeatlas();  // loading replaces, never appends
    loaded.ranges.append(loaded.ranges[0]);
    ASSERT_EQ(loaded.load(dir.file("a.atlas").c_str()), 1);
    EXPECT_EQ(fonttests1_atlases_equal(a, loaded), 1);
    ASSERT_EQ(loaded.ranges.size(), 2);
    EXPECT_EQ(loaded.ranges[0].slots[0], -1);
    EXPECT_EQ(loaded.ranges[0].slots[1], 0);
    EXPECT_EQ(loaded.ranges[0].gmetrics[1].haschar, 255);
    EXPECT_EQ(loaded.ranges[0].gmetrics[0].xbearing, -3);
    EXPECT_EQ(loaded.nocharmetrics.vxbearing, -2);
    EXPECT_EQ(loaded.texture.get_pixel(15, 7), qovpixel(1, 2, 3, 4));
}

TEST(font_atlas_file, EmptyAtlasRoundTrips)
{
    fonttest::scratchdir dir;
    qovfontatlas empty;
    ASSERT_EQ(empty.save(dir.file("e.atlas").c_str()), 1);
    const std::vector<unsigned char> b = fonttest::readfile(dir.file("e.atlas"));
    // The header and no-char record take 101 bytes. An int64 range count of 0 and an int64 PNG
    // length of 0 follow, so an empty texture adds no PNG bytes.
    ASSERT_EQ(b.size(), 101u + 8u + 8u);
    EXPECT_EQ(fonttest::le64(b, 101), 0);
    EXPECT_EQ(fonttest::le64(b, 109), 0);
    // Loading the empty file into a filled atlas must clear it until it equals a default atlas.
    qovfontatlas loaded = handmadeatlas();
    ASSERT_EQ(loaded.load(dir.file("e.atlas").c_str()), 1);
    EXPECT_EQ(fonttests1_atlases_equal(empty, loaded), 1);
}

TEST(font_atlas_file, MakerAtlasRoundTrips)
{
    fonttest::scratchdir dir;
    EXPECT_EQ(fonttests1_roundtrip(fonttest::dejavu_sans.c_str(), 13, dir.file("m.atlas").c_str()),
              1);
}

// The atlas is written between two markers in one stream, then loaded from offset 4. Reading
// "tail" right afterwards shows the load stops exactly at the atlas's last byte and leaves the
// stream there.
TEST(font_atlas_file, StreamFormsKeepTheirPosition)
{
    const qovfontatlas a = handmadeatlas();
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fputs("head", f), 1);
    ASSERT_EQ(a.save(f), 1);
    ASSERT_EQ(std::fputs("tail", f), 1);
    ASSERT_EQ(std::fseek(f, 4, SEEK_SET), 0);
    qovfontatlas loaded;
    EXPECT_EQ(loaded.load(f), 1);
    char tail[5] = {};
    EXPECT_EQ(std::fread(tail, 1, 4, f), 4u);
    EXPECT_STREQ(tail, "tail");
    std::fclose(f);
    EXPECT_EQ(fonttests1_atlases_equal(a, loaded), 1);

    qovfontatlas_glyphrange r = a.ranges[0], back;
    // Null streams are refused: both calls return 0 instead of 1.
    EXPECT_EQ(r.fwrite(nullptr), 0);
    EXPECT_EQ(back.fread(nullptr), 0);
    f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(r.fwrite(f), 1);
    // fwrite leaves the position after the range, so the stream must be rewound before reading it
    // back.
    std::rewind(f);
    EXPECT_EQ(back.fread(f), 1);
    EXPECT_EQ(back, r);
    std::fclose(f);
}

TEST(font_atlas_file, FailedSavesReportAndLeaveNoFile)
{
    fonttest::scratchdir dir;
    const qovfontatlas a = handmadeatlas();
    const std::string nodir = dir.file("nodir/a.atlas");
    ::testing::internal::CaptureStdout();
    // Opening fails because the directory is missing, so save returns -1 and prints this exact
    // line on stdout.
    EXPECT_EQ(a.save(nodir.c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "qovfontatlas::save: Could not open file " + nodir + " for writing.\n");

    // /dev/full opens normally but fails every write with no space left.
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    ::testing::internal::CaptureStdout();
    int res = a.save(full);
    res = std::fflush(full) == 0 ? res : -1;  // the last bytes may still sit in the buffer
    ::testing::internal::GetCapturedStdout();
    // The failure must surface either from the save itself or from the flush that follows it.
    EXPECT_EQ(res, -1);
    std::fclose(full);
}

// A save cut short (here by a file size limit) leaves the old file as it was and no
// temporary beside it.
TEST(font_atlas_file, FailedSaveKeepsTheExistingFile)
{
    fonttest::scratchdir dir;
    const std::string path = dir.file("keep.atlas");
    const std::vector<unsigned char> old(3000, 0x5a);
    ASSERT_TRUE(fonttest::writefile(path, old));
    const qovfontatlas a = handmadeatlas();
    // Flushing before the fork keeps buffered output from being written a second time by the
    // child.
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // With SIGXFSZ ignored, a write past the limit no longer kills the child; it fails with an
        // error that save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 2000 bytes is below the size of this atlas file, which passes 4500, so the save cannot
        // finish.
        struct rlimit lim = {2000, 2000};
        setrlimit(RLIMIT_FSIZE, &lim);
        // _exit leaves the child without running the test framework's teardown. Exit status 0
        // means save returned -1.
        _exit(a.save(path.c_str()) == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The old 3000 bytes are unchanged, so the failed save never wrote into the target file
    // itself.
    EXPECT_EQ(fonttest::readfile(path), old);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
        (void)e;
        entries++;
    }
    // One entry means only the kept file remains, with no temporary beside it.
    EXPECT_EQ(entries, 1);

    // Without the limit the save replaces the file whole.
    ASSERT_EQ(a.save(path.c_str()), 1);
    qovfontatlas loaded;
    ASSERT_EQ(loaded.load(path.c_str()), 1);
    EXPECT_EQ(fonttests1_atlases_equal(a, loaded), 1);
}

// A crashed run may leave its temporary file behind; the next save must not trip over any
// such name (the old scheme <path>.<pid>.tmp failed for good once that name existed), and must
// leave the leftover alone.
TEST(font_atlas_file, SaveIgnoresLeftoverTemporaryFiles)
{
    fonttest::scratchdir dir;
    const std::string path = dir.file("a.atlas");
    const std::vector<unsigned char> junk(10, 0x11);
    // The name is built from this process's pid, so it is exactly the name the old scheme would
    // pick now.
    const std::string leftover = path + "." + std::to_string((long)getpid()) + ".tmp";
    ASSERT_TRUE(fonttest::writefile(leftover, junk));
    const qovfontatlas a = handmadeatlas();
    ASSERT_EQ(a.save(path.c_str()), 1);
    qovfontatlas loaded;
    ASSERT_EQ(loaded.load(path.c_str()), 1);
    EXPECT_EQ(fonttests1_atlases_equal(a, loaded), 1);
    // The leftover still holds its ten bytes.
    EXPECT_EQ(fonttest::readfile(leftover), junk);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(entries, 2);  // the atlas and the leftover, no temporary of this save
}

TEST(font_atlas_file, SavetextureWritesTheTexturePixelForPixel)
{
    fonttest::scratchdir dir;
    const qovfontatlas a = handmadeatlas();
    // The whole file decodes as PNG, so savetexture writes the texture with nothing in front of
    // it.
    ASSERT_EQ(a.savetexture(dir.file("t.png").c_str()), 1);
    const std::vector<unsigned char> png = fonttest::readfile(dir.file("t.png"));
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(fonttest::pngdecode(png.data(), png.size(), &w, &h, &rgba));
    EXPECT_TRUE(fonttest::sameimage(a.texture, w, h, rgba));
}

}  // namespace
