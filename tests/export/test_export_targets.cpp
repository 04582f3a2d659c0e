// Where exports land: an export that fails leaves every existing file as it was and names the
// file it could not write; devices stay devices; links are written through; "-" is standard
// output.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "font/atlas/atlas_file.hpp"
#include "font/export/export.hpp"
#include "tests/export/exporttest_atlases.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace
{

using namespace exporttest;
using qov::atlas::export_format;
using qov::atlas::status;
namespace fs = std::filesystem;

// An earlier export's files, to be kept whole by a failing one.
void put_old_files(const fonttest::scratchdir& dir)
{
    for (const char* name : {"a.fnt", "a_0.png", "a-bold.fnt"})
        ASSERT_TRUE(fonttest::writefile(dir.file(name), {'o', 'l', 'd'}));
}

bool old_files_kept(const fonttest::scratchdir& dir, const std::vector<std::string>& names)
{
    for (const std::string& n : names)
        if (slurp(dir.file(n)) != "old") return false;
    return true;
}

// The bold descriptor, written last, cannot replace a folder: nothing is renamed, the earlier
// files survive, no temporary is left, and the failure names that descriptor.
TEST(ExportTargets, AFileThatCannotBeReplacedKeepsEveryOldFile)
{
    for (export_format f : {export_format::bmfont, export_format::bmfont_xml,
                            export_format::bmfont_bin}) {
        fonttest::scratchdir dir;
        put_old_files(dir);
        fs::remove(dir.file("a-bold.fnt"));
        fs::create_directory(dir.file("a-bold.fnt"));
        qov::atlas::write_failure failed;
        EXPECT_EQ(qov::atlas::export_atlas(two_faces(), f, dir.file("a.fnt").c_str(), &failed),
                  status::write_failed);
        EXPECT_EQ(failed.path, dir.file("a-bold.fnt"));
        EXPECT_EQ(failed.error, EISDIR);
        EXPECT_FALSE(failed.replaced);
        EXPECT_TRUE(old_files_kept(dir, {"a.fnt", "a_0.png"}));
        EXPECT_EQ(listdir(dir.path), (std::vector<std::string>{"a-bold.fnt", "a.fnt", "a_0.png"}));
    }
}

// In a shared sticky folder another user's file cannot be replaced. Run as an unprivileged user
// (the test forks and drops root); the kernel must agree that the rename would fail.
TEST(ExportTargets, AnotherUsersFileInAStickyFolderKeepsEveryOldFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    const uid_t nobody = 65534;
    fonttest::scratchdir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
    put_old_files(dir);
    ASSERT_EQ(chown(dir.file("a.fnt").c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(dir.file("a_0.png").c_str(), nobody, nobody), 0);  // a-bold.fnt stays root's
    const qov::atlas::atlas a = two_faces();
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(10);
        // The kernel's own answer first: the rename is refused.
        const std::string probe = dir.file("probe");
        if (!fonttest::writefile(probe, {'x'})) _exit(11);
        const bool refused = rename(probe.c_str(), dir.file("a-bold.fnt").c_str()) != 0;
        unlink(probe.c_str());
        if (!refused) _exit(12);
        qov::atlas::write_failure failed;
        const status s = qov::atlas::export_atlas(a, export_format::bmfont,
                                                  dir.file("a.fnt").c_str(), &failed);
        if (s != status::write_failed) _exit(13);
        if (failed.path != dir.file("a-bold.fnt") || failed.error != EPERM) _exit(14);
        _exit(0);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_TRUE(old_files_kept(dir, {"a.fnt", "a_0.png", "a-bold.fnt"}));
    EXPECT_EQ(listdir(dir.path), (std::vector<std::string>{"a-bold.fnt", "a.fnt", "a_0.png"}));
}

// Devices among an export's targets are written in place after every regular file is ready;
// links lead to the files they name.
TEST(ExportTargets, DevicesStayAndLinksAreFollowed)
{
    fonttest::scratchdir dir;
    fs::create_directory(dir.file("real"));
    fs::create_symlink("real/b.fnt", dir.file("a.fnt"));
    fs::create_symlink("real/b-bold.fnt", dir.file("a-bold.fnt"));
    const bool device = mknod(dir.file("a_0.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    ASSERT_EQ(qov::atlas::export_atlas(two_faces(), export_format::bmfont,
                                       dir.file("a.fnt").c_str()),
              status::ok);
    EXPECT_TRUE(fs::is_symlink(dir.file("a.fnt")));
    EXPECT_EQ(slurp(dir.file("real/b.fnt")).rfind("info face=", 0), 0u);
    EXPECT_EQ(slurp(dir.file("real/b-bold.fnt")).rfind("info face=", 0), 0u);
    if (device) {
        struct stat st;
        ASSERT_EQ(lstat(dir.file("a_0.png").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    } else {
        EXPECT_EQ(slurp(dir.file("a_0.png")).substr(1, 3), "PNG");
    }
    EXPECT_EQ(listdir(dir.file("real")), (std::vector<std::string>{"b-bold.fnt", "b.fnt"}));
}

toolstest::runresult run_qovatlas(const std::vector<std::string>& args,
                                  const fonttest::scratchdir& dir)
{
    return toolstest::run("qovatlas", args, dir);
}

// The program says which file failed and why, and keeps the old ones.
TEST(ExportTargets, ProgramNamesTheFileThatFailed)
{
    fonttest::scratchdir dir;
    ASSERT_EQ(qov::atlas::save(dir.file("in.atlas").c_str(), two_faces()), status::ok);
    put_old_files(dir);
    fs::remove(dir.file("a-bold.fnt"));
    fs::create_directory(dir.file("a-bold.fnt"));
    const toolstest::runresult r = run_qovatlas(
        {"export", dir.file("in.atlas"), "--format", "bmfont", "-o", dir.file("a.fnt")}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qovatlas export: " + dir.file("a-bold.fnt") +
                         ": cannot be written (Is a directory); nothing written\n");
    EXPECT_TRUE(old_files_kept(dir, {"a.fnt", "a_0.png"}));
}

// A device given as the output is written, never replaced, and a device that refuses the bytes
// fails the command: export, render and make alike.
TEST(ExportTargets, ProgramsWriteDevicesInPlace)
{
    fonttest::scratchdir dir;
    if (mknod(dir.file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0 ||
        mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod needs root";
    ASSERT_EQ(qov::atlas::save(dir.file("in.atlas").c_str(), small()), status::ok);
    ASSERT_TRUE(fonttest::writefile(dir.file("t.txt"), {'A', 'B'}));
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::vector<std::vector<std::string>> commands = {
        {"export", dir.file("in.atlas"), "-o"},
        {"render", dir.file("in.atlas"), dir.file("t.txt"), "-o"},
        {"make", font, "--charset", "ascii", "--quiet", "-o"},
    };
    for (const auto& command : commands) {
        for (const char* device : {"null", "full"}) {
            std::vector<std::string> args = command;
            args.push_back(dir.file(device));
            const toolstest::runresult r = run_qovatlas(args, dir);
            EXPECT_EQ(r.status, device[0] == 'n' ? 0 : 1) << command[0] << " " << r.err;
            if (device[0] == 'f') {  // the reason, not a guess at it
                EXPECT_NE(r.err.find(std::strerror(ENOSPC)), std::string::npos) << r.err;
                EXPECT_EQ(toolstest::lines(r.err), 1) << r.err;
            }
            struct stat st;
            ASSERT_EQ(lstat(dir.file(device).c_str(), &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << command[0] << " " << device;
        }
    }
    EXPECT_EQ(listdir(dir.path), (std::vector<std::string>{"full", "in.atlas", "null", "t.txt"}));
}

// "-o -" writes the one output file to standard output, byte for byte what a file gets.
TEST(ExportTargets, DashIsStandardOutput)
{
    fonttest::scratchdir dir;
    ASSERT_EQ(qov::atlas::save(dir.file("in.atlas").c_str(), small()), status::ok);
    ASSERT_TRUE(fonttest::writefile(dir.file("t.txt"), {'A', 'B'}));
    const struct
    {
        std::vector<std::string> args;
    } cases[] = {
        {{"export", dir.file("in.atlas")}},
        {{"render", dir.file("in.atlas"), dir.file("t.txt")}},
        {{"make", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "--charset", "ascii",
          "--quiet"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> to_file = c.args;
        to_file.insert(to_file.end(), {"-o", dir.file("out")});
        ASSERT_EQ(run_qovatlas(to_file, dir).status, 0);
        // "-", and the name whose links lead to the capture file, both reach the descriptor.
        for (const char* name : {"-", "/dev/stdout"}) {
            std::vector<std::string> to_stdout = c.args;
            to_stdout.insert(to_stdout.end(), {"-o", name});
            const toolstest::runresult r = run_qovatlas(to_stdout, dir);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(r.err.empty()) << r.err;
            EXPECT_FALSE(r.out.empty());
            EXPECT_EQ(r.out, slurp(dir.file("out"))) << c.args[0] << " " << name;
        }
        fs::remove(dir.file("out"));
    }
    // A format that writes a page beside its descriptor has no one file to send.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", dir.file("in.atlas"), "--format", "json"},
          std::vector<std::string>{"make", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "--format", "bmfont"}}) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"-o", "-"});
        const toolstest::runresult r = run_qovatlas(all, dir);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("-o - writes one file"), std::string::npos) << r.err;
    }
    EXPECT_EQ(listdir(dir.path), (std::vector<std::string>{"in.atlas", "t.txt"}));
}

long temporaries(const std::string& dir)
{
    long n = 0;
    for (const std::string& name : listdir(dir)) n += name.rfind(".qovtmp-", 0) == 0;
    return n;
}

// Killed while its descriptors wait complete under temporary names (the page is a pipe nobody
// reads, opened only once they are), the program removes them on its way out.
TEST(ExportTargets, ASignalLeavesNoTemporary)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        fonttest::scratchdir dir;
        ASSERT_EQ(qov::atlas::save(dir.file("in.atlas").c_str(), two_faces()), status::ok);
        ASSERT_EQ(mkfifo(dir.file("a_0.png").c_str(), 0600), 0);
        const std::string exe = toolstest::program("qovatlas");
        const std::string in = dir.file("in.atlas"), out = dir.file("a.fnt");
        std::fflush(stdout);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl(exe.c_str(), exe.c_str(), "export", in.c_str(), "--format", "bmfont", "-o",
                  out.c_str(), (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 1000 && temporaries(dir.path) < 2; i++) usleep(10000);
        EXPECT_EQ(temporaries(dir.path), 2) << sig;
        kill(pid, sig);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << sig;
        EXPECT_EQ(listdir(dir.path), (std::vector<std::string>{"a_0.png", "in.atlas"})) << sig;
    }
}

}  // namespace
