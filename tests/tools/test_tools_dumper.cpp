// qovdumpfontatlastexture run as a program, on good and damaged atlas files.

#include <gtest/gtest.h>

#include <filesystem>

#include "font/qovcppfont4_fontatlas.hpp"
#include "imglib/qovcppimglib4_imagefile.hpp"
#include "tests/tools/toolstest_run.hpp"

using namespace qov;
using namespace qov::font4;

namespace
{

// Expected stdout, byte for byte, when too few arguments are given.
const char* const dumperusage =
    "qovdumpfontatlastexture use:\n"
    "qovdumpfontatlastexture [fontatlasfile in] [imagefile out]\n";

// A real atlas from the maker at a small size.
std::string makeatlas(const fonttest::scratchdir& dir)
{
    // Four face paths, then size 6, then the output path. An empty string back means the maker
    // failed, which each caller turns into a failed assertion.
    std::vector<std::string> args = toolstest::dejavufaces();
    args.push_back("6");
    args.push_back(dir.file("six.atlas"));
    const toolstest::runresult r = toolstest::run("qovmakefontatlas", args, dir);
    return r.status == 0 ? dir.file("six.atlas") : "";
}

TEST(tools_dumper, TooFewArgumentsPrintUsageAndWriteNothing)
{
    fonttest::scratchdir dir;
    // One argument is too few: status 2, usage on stdout, and the scratch directory stays empty.
    const toolstest::runresult one = toolstest::run("qovdumpfontatlastexture", {dir.file("a")}, dir);
    EXPECT_EQ(one.status, 2);
    EXPECT_EQ(one.out, dumperusage);
    EXPECT_EQ(toolstest::countfiles(dir.path), 0);
}

TEST(tools_dumper, TexturePixelForPixel)
{
    fonttest::scratchdir dir;
    const std::string atlaspath = makeatlas(dir);
    ASSERT_FALSE(atlaspath.empty());
    qovfontatlas atlas;
    ASSERT_EQ(atlas.load(atlaspath.c_str()), 1);
    const std::string png = dir.file("t.png");
    // Three junk bytes are already at the path, so the decoded result can only match if the dumper
    // replaced them.
    ASSERT_TRUE(fonttest::writefile(png, {9, 9, 9}));  // replaced
    const toolstest::runresult r = toolstest::run("qovdumpfontatlastexture", {atlaspath, png}, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::vector<unsigned char> bytes = fonttest::readfile(png);
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(fonttest::pngdecode(bytes.data(), bytes.size(), &w, &h, &rgba));
    // sameimage compares against the texture the library loaded from the same file, so the PNG
    // must carry every pixel of it.
    EXPECT_TRUE(fonttest::sameimage(atlas.texture, w, h, rgba));
    EXPECT_EQ(w, atlas.texture.Nx);

    // The extension picks the format.
    const toolstest::runresult b =
        toolstest::run("qovdumpfontatlastexture", {atlaspath, dir.file("t.bmp")}, dir);
    ASSERT_EQ(b.status, 0) << b.out << b.err;
    const std::vector<unsigned char> bmp = fonttest::readfile(dir.file("t.bmp"));
    // A BMP starts with "BM" and keeps its width as a little-endian 32-bit field at offset 18. The
    // size check makes sure those bytes are there before they are read.
    ASSERT_GT(bmp.size(), 26u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(fonttest::le32(bmp, 18), atlas.texture.Nx);
}

TEST(tools_dumper, FileThatIsNotAnAtlas)
{
    fonttest::scratchdir dir;
    const std::string in = dir.file("notes.txt");
    ASSERT_TRUE(fonttest::writefile(in, {'h', 'e', 'l', 'l', 'o', '\n'}));
    const toolstest::runresult r =
        toolstest::run("qovdumpfontatlastexture", {in, dir.file("o.png")}, dir);
    // The load messages go to stdout and one further line to stderr. Only notes.txt is in the
    // directory afterwards, so no o.png was made.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "qovfontatlas::load: Wrong file format.\nFile " + in + " failed to load.\n");
    EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
    EXPECT_EQ(toolstest::countfiles(dir.path), 1);

    // A path that does not exist fails at opening, with its own message before the same final
    // line.
    const std::string missing = dir.file("missing.atlas");
    const toolstest::runresult m =
        toolstest::run("qovdumpfontatlastexture", {missing, dir.file("o.png")}, dir);
    EXPECT_EQ(m.status, 1);
    EXPECT_EQ(m.out, "qovfontatlas::load: Could not open file " + missing +
                         " for reading.\nFile " + missing + " failed to load.\n");
}

// Damaged copies of a real atlas: cut short at many points, counts made negative or huge, the
// PNG broken. Never a crash, always status 1 and no image.
TEST(tools_dumper, DamagedAtlasesFailCleanly)
{
    fonttest::scratchdir dir;
    const std::string atlaspath = makeatlas(dir);
    ASSERT_FALSE(atlaspath.empty());
    const std::vector<unsigned char> good = fonttest::readfile(atlaspath);
    // Walk the ranges to find the L field.
    size_t at = 109;
    // The range count is the 64-bit value at offset 101, and the first range starts at 109. Each
    // range then takes 60 bytes, plus 4 for each of its s slots, plus 40 for each entry of the
    // count stored right after the slots. The assert below checks that the file ends exactly after
    // L's 8-byte length and L bytes.
    for (int64_t i = 0; i < fonttest::le64(good, 101); i++) {
        const size_t s = (size_t)fonttest::le32(good, at + 52);
        at += 60 + 4 * s + 40 * (size_t)fonttest::le32(good, at + 56 + 4 * s);
    }
    const size_t l = at;
    ASSERT_EQ((int64_t)good.size(), (int64_t)l + 8 + fonttest::le64(good, l));

    std::vector<std::vector<unsigned char>> damaged;
    // Cut points sit on and around the offsets the walk depends on: the empty file, the range
    // count, the first range, L and its length field. Two more fall midway between L and the end
    // and one byte short of the whole file.
    const size_t cuts[] = {0, 1, 15, 16, 17, 60, 61, 100, 101, 108, 109, 110, 200, l - 1, l,
                           l + 4, l + 8, l + 9, l + 100, good.size() / 2 + l / 2,
                           good.size() - 1};
    for (size_t n : cuts) damaged.emplace_back(good.begin(), good.begin() + (long)n);
    const struct
    {
        size_t offset;
        int width;
        int64_t value;
    } patches[] = {{101, 8, -1},           {101, 8, (int64_t)1 << 50}, {109 + 52, 4, -1},
                   {109 + 52, 4, 0x7ffffff0}, {l, 8, -5},              {l, 8, (int64_t)1 << 60},
                   {l + 8, 4, 0x0badf00d}, {l + 8 + 30, 8, 0x5555555555555555LL}};
    // Each patch writes one negative or huge value, 4 or 8 bytes little-endian, into a fresh copy
    // of the good file.
    for (const auto& p : patches) {
        std::vector<unsigned char> bad = good;
        if (p.width == 4)
            fonttest::putle32(bad, p.offset, (int32_t)p.value);
        else
            fonttest::putle64(bad, p.offset, p.value);
        damaged.push_back(bad);
    }
    const std::string in = dir.file("bad.atlas"), out = dir.file("bad.png");
    // All damaged copies reuse the same input and output names. Each must exit 1, end stdout with
    // the failed-to-load line, print one stderr line and create no image.
    for (size_t i = 0; i < damaged.size(); i++) {
        SCOPED_TRACE("damaged file " + std::to_string(i));
        ASSERT_TRUE(fonttest::writefile(in, damaged[i]));
        const toolstest::runresult r = toolstest::run("qovdumpfontatlastexture", {in, out}, dir);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const std::string tail = "File " + in + " failed to load.\n";
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
        EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// The exit status follows the writer's own result: a missing folder or a full device fails (and
// the device stays), a device that takes everything succeeds.
TEST(tools_dumper, ImageThatCannotBeWritten)
{
    fonttest::scratchdir dir;
    const std::string atlaspath = makeatlas(dir);
    ASSERT_FALSE(atlaspath.empty());
    struct target
    {
        std::string path;
        int status;
    };
    // A missing folder is always tried. Writes to /dev/full fail for lack of space and writes to
    // /dev/null succeed, so those cases are added only where the devices exist.
    std::vector<target> cases = {{dir.file("nodir/t.png"), 1}};
    const bool full = std::filesystem::is_character_file("/dev/full");
    if (full) cases.push_back({"/dev/full", 1});
    if (std::filesystem::is_character_file("/dev/null")) cases.push_back({"/dev/null", 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const toolstest::runresult r =
            toolstest::run("qovdumpfontatlastexture", {atlaspath, c.path}, dir);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(toolstest::lines(r.err), c.status == 0 ? 0 : 1) << r.err;
    }
    // The failed write to /dev/full must not have removed or replaced the device.
    EXPECT_EQ(std::filesystem::is_character_file("/dev/full"), full);  // never removed
}

// An image write that fails part-way (the file size limit stops it) is reported and leaves no
// broken image behind; the next write that succeeds puts a whole one there.
TEST(tools_dumper, FailedWriteLeavesNoBrokenImage)
{
    fonttest::scratchdir dir;
    const std::string atlaspath = makeatlas(dir);
    ASSERT_FALSE(atlaspath.empty());
    const std::string target = dir.file("t.png");
    ASSERT_TRUE(fonttest::writefile(target, std::vector<unsigned char>(600, 'x')));

    // The 700 passed to run is the limit the write runs into part-way. Afterwards the target must
    // not exist at all, not even as the 600 bytes written above.
    toolstest::runresult r = toolstest::run("qovdumpfontatlastexture", {atlaspath, target}, dir, 700);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(target));

    // Without the limit, the same command must succeed and leave a readable image wider than one
    // pixel.
    r = toolstest::run("qovdumpfontatlastexture", {atlaspath, target}, dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    qov::qovimage img;
    qov::read_image(target.c_str(), &img);
    EXPECT_GT(img.Nx, 1);
}

// A file at the path that cannot be opened for writing (a running program refuses it even to
// root) stays as it was and must not pass for the new image.
TEST(tools_dumper, ExistingFileThatCannotBeOpenedIsNotTheImage)
{
    fonttest::scratchdir dir;
    const std::string atlaspath = makeatlas(dir);
    ASSERT_FALSE(atlaspath.empty());
    const std::string busy = dir.file("busy.png");
    // A copy of sleep, made executable for its owner, so that running it makes this very file
    // busy.
    std::filesystem::copy_file("/bin/sleep", busy);
    std::filesystem::permissions(busy, std::filesystem::perms::owner_all);
    const std::string before = toolstest::slurp(busy);
    const pid_t sleeper = fork();
    ASSERT_GE(sleeper, 0);
    // The child runs the copy for 30 seconds. _exit keeps a failed exec from returning into the
    // test and running its cleanup.
    if (sleeper == 0) {
        execl(busy.c_str(), busy.c_str(), "30", (char*)nullptr);
        _exit(127);
    }
    // The text is busy only once the exec has happened.
    bool refused = false;
    // Polls up to 200 times, 10 ms apart (about two seconds), until opening for update is refused,
    // which shows the exec has happened.
    for (int i = 0; i < 200 && !refused; i++) {
        FILE* f = std::fopen(busy.c_str(), "r+b");
        refused = f == nullptr;
        if (f != nullptr) std::fclose(f);
        if (!refused) usleep(10000);
    }
    toolstest::runresult r;
    if (refused) r = toolstest::run("qovdumpfontatlastexture", {atlaspath, busy}, dir);
    // The sleeper is killed and reaped before any skip or expectation, so no process outlives the
    // test.
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    if (!refused) GTEST_SKIP() << "this kernel lets a running program's file be opened for writing";
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
    // The file's bytes must be exactly what they were before the run.
    EXPECT_TRUE(toolstest::slurp(busy) == before);
}

}  // namespace
