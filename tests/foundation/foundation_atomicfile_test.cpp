// The atomic file: readers see the old file or the whole new one, and nothing is left behind.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
