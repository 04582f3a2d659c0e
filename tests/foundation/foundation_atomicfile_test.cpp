// The atomic file: readers see the old file or the whole new one, and nothing is left behind.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/qovatomicfile.hpp"

namespace
{

namespace fs = std::filesystem;

struct scratch
{
    fs::path dir;
    scratch()
    {
        char tmpl[] = "/tmp/qov-atomic-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~scratch() { fs::remove_all(dir); }
    std::string file(const char* name) const { return (dir / name).string(); }
    long entries() const
    {
        long n = 0;
        for (const auto& e : fs::directory_iterator(dir)) n += e.exists() ? 1 : 0;
        return n;
    }
};

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(atomic_file, CommitReplacesTheTargetWithThePermissionsOfAPlainFile)
{
    scratch s;
    const std::string target = s.file("out.bin");
    put(target, "old");
    const mode_t old_mask = umask(022);
    qov::atomic_file f;
    ASSERT_TRUE(f.open(target.c_str()));
    EXPECT_EQ(contents(target), "old");  // untouched until commit
    ASSERT_EQ(std::fputs("new contents", f.stream()), 1);
    ASSERT_TRUE(f.commit());
    umask(old_mask);
    EXPECT_EQ(contents(target), "new contents");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(s.entries(), 1);
    EXPECT_EQ(f.stream(), nullptr);
}

TEST(atomic_file, DiscardAndDestructionLeaveTheTargetAndNoTemporary)
{
    scratch s;
    const std::string target = s.file("out.bin");
    put(target, "old");
    {
        qov::atomic_file f;
        ASSERT_TRUE(f.open(target.c_str()));
        std::fputs("half", f.stream());
        EXPECT_EQ(s.entries(), 2);
    }  // destroyed uncommitted
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(s.entries(), 1);

    qov::atomic_file g;
    ASSERT_TRUE(g.open(target.c_str()));
    g.discard();
    EXPECT_FALSE(g.commit());
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(s.entries(), 1);
}

TEST(atomic_file, OpenFailsWhereNoFileCanBeCreated)
{
    scratch s;
    qov::atomic_file f;
    EXPECT_FALSE(f.open(s.file("missing/dir/out.bin").c_str()));
    EXPECT_FALSE(f.open(""));
    EXPECT_FALSE(f.open(nullptr));
    EXPECT_FALSE(f.commit());
}

// A write cut short by a file-size limit must fail the commit, keep the old file and leave
// no temporary.
TEST(atomic_file, FailedWriteFailsTheCommit)
{
    scratch s;
    const std::string target = s.file("out.bin");
    put(target, "old");
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &lim);
        qov::atomic_file f;
        if (!f.open(target.c_str())) _exit(2);
        const std::string big(100000, 'x');
        std::fwrite(big.data(), 1, big.size(), f.stream());
        _exit(f.commit() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(s.entries(), 1);
}

TEST(atomic_file, ReplacementKeepsTheFilesPermissions)
{
    scratch s;
    const std::string target = s.file("private.bin");
    put(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    qov::atomic_file f;
    ASSERT_TRUE(f.open(target.c_str()));
    std::fputs("new", f.stream());
    ASSERT_TRUE(f.commit());
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A link is followed wherever it points (relative to its own folder, through other links, to a
// file not there yet); the link itself stays a link.
TEST(atomic_file, SymbolicLinksAreFollowed)
{
    scratch s;
    fs::create_directory(s.dir / "real");
    put(s.file("real/existing.bin"), "old");
    const struct
    {
        const char* link;
        const char* points_to;
        const char* written;
    } cases[] = {
        {"a.lnk", "real/existing.bin", "real/existing.bin"},
        {"real/b.lnk", "existing.bin", "real/existing.bin"},     // relative to the link's folder
        {"c.lnk", "a.lnk", "real/existing.bin"},                 // a chain
        {"d.lnk", "real/new.bin", "real/new.bin"},               // dangling: the file is made
    };
    for (const auto& c : cases) {
        fs::create_symlink(c.points_to, s.dir / c.link);
        qov::atomic_file f;
        ASSERT_TRUE(f.open(s.file(c.link).c_str())) << c.link;
        EXPECT_EQ(f.target(), s.file(c.written));
        std::fputs(c.link, f.stream());
        ASSERT_TRUE(f.commit()) << c.link;
        EXPECT_TRUE(fs::is_symlink(s.dir / c.link)) << c.link;
        EXPECT_EQ(contents(s.file(c.written)), c.link);
    }
    // real/ and three links here; two files and a link in real/: no temporary anywhere.
    EXPECT_EQ(s.entries(), 4);
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir / "real"), fs::directory_iterator()), 3);

    fs::create_symlink("loop2", s.dir / "loop1");
    fs::create_symlink("loop1", s.dir / "loop2");
    qov::atomic_file f;
    EXPECT_FALSE(f.open(s.file("loop1").c_str()));
    EXPECT_EQ(f.error(), ELOOP);
}

// A device is written in place and stays a device, and a failure there is reported. Made with
// mknod in the test's own folder (root only), so no system device is ever at stake.
TEST(atomic_file, DevicesAreWrittenInPlaceNeverReplaced)
{
    scratch s;
    const struct
    {
        const char* name;
        unsigned minor;  // of character major 1: 3 is null, 7 is full
        bool commits;
    } cases[] = {{"null", 3, true}, {"full", 7, false}};
    for (const auto& c : cases) {
        const std::string path = s.file(c.name);
        if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0)
            GTEST_SKIP() << "mknod needs root";
        const std::string link = path + ".lnk";
        fs::create_symlink(c.name, link);
        for (const std::string& target : {path, link}) {
            qov::atomic_file f;
            ASSERT_TRUE(f.open(target.c_str())) << target;
            EXPECT_TRUE(f.direct());
            const std::string block(100000, 'x');  // more than the stream buffers
            std::fwrite(block.data(), 1, block.size(), f.stream());
            EXPECT_EQ(f.commit(), c.commits) << target;
            if (!c.commits) {
                EXPECT_EQ(f.error(), ENOSPC);
            }
            struct stat st;
            ASSERT_EQ(lstat(path.c_str(), &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << target;
            EXPECT_EQ(st.st_rdev, makedev(1, c.minor));
        }
    }
    EXPECT_EQ(s.entries(), 4);
}

// A pipe is written in place: a reader gets every byte and the pipe is still a pipe.
TEST(atomic_file, PipesAreWrittenInPlace)
{
    scratch s;
    const std::string fifo = s.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text(200000, 'p');
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        qov::atomic_file f;
        if (!f.open(fifo.c_str())) _exit(2);
        std::fwrite(text.data(), 1, text.size(), f.stream());
        _exit(f.commit() ? 0 : 1);
    }
    EXPECT_EQ(contents(fifo), text);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(s.entries(), 1);
}

// /dev/fd/N and its kin go through the descriptor the program holds, which stays open; their
// links would lead to names such as "pipe:[1234]".
TEST(atomic_file, InheritedDescriptorsAreWrittenThrough)
{
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        const std::string name = prefix + std::to_string(p[1]);
        EXPECT_TRUE(qov::written_in_place(name.c_str()));
        qov::atomic_file f;
        ASSERT_TRUE(f.open(name.c_str())) << name;
        std::fputs("through", f.stream());
        ASSERT_TRUE(f.commit());
        ASSERT_EQ(write(p[1], "!", 1), 1);  // still the program's
        close(p[1]);
        char got[16] = {0};
        EXPECT_EQ(read(p[0], got, sizeof got - 1), 8);
        EXPECT_STREQ(got, "through!");
        close(p[0]);
    }
}

// What a later rename would refuse is known before anything is renamed.
TEST(atomic_file, ReplaceableTellsFoldersApart)
{
    scratch s;
    fs::create_directory(s.dir / "folder");
    qov::atomic_file f;
    EXPECT_FALSE(f.open(s.file("folder").c_str()));
    EXPECT_EQ(f.error(), EISDIR);
    put(s.file("plain"), "old");
    ASSERT_TRUE(f.open(s.file("plain").c_str()));
    fs::remove(s.dir / "plain");
    fs::create_directory(s.dir / "plain");  // became a folder while the file was written
    EXPECT_FALSE(f.replaceable());
    EXPECT_EQ(f.error(), EISDIR);
    f.discard();
    EXPECT_EQ(s.entries(), 2);
}

// A signal while a file is being written removes its temporary file, then ends the process as
// the signal would have.
TEST(atomic_file, SignalsRemoveTheTemporaryFile)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        scratch s;
        const std::string target = s.file("out.bin");
        put(target, "old");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::fflush(stdout);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qov::remove_temporaries_on_signals();
            qov::atomic_file f;
            if (!f.open(target.c_str())) _exit(2);
            std::fputs("half", f.stream());
            std::fflush(f.stream());
            if (write(ready[1], "r", 1) != 1) _exit(3);
            for (;;) pause();
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        EXPECT_EQ(s.entries(), 2);  // the temporary exists while the write goes on
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
        EXPECT_EQ(contents(target), "old");
        EXPECT_EQ(s.entries(), 1) << sig;
    }
}

}  // namespace
