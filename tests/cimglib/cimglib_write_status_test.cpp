// The exported writers return nothing and leave their result in errno: 0 when the whole file was
// written and closed, the reason otherwise. A file they could not complete is removed when it is
// a regular file and left alone when it is a device.
#include "cimglib_testutil.hpp"

#include <cerrno>
#include <functional>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace cimglibtest;

namespace
{

struct Writer
{
    const char *name;
    const char *ext;  // what the file name ends in, so the dispatching writer picks this format
    std::function<void(const char *, const qovcimglib4_image *)> write;
};

const std::vector<Writer> &writers()
{
    static const std::vector<Writer> all = {
        {"png", ".png", qovcimglib4_writeimage_png},
        {"bmp", ".bmp", qovcimglib4_writeimage_bmp},
        {"jpeg", ".jpg",
         [](const char *p, const qovcimglib4_image *i) { qovcimglib4_writeimage_jpeg(p, i, 90); }},
        {"by extension", ".bmp", qovcimglib4_writeimage},
        {"by code", ".jpg",
         [](const char *p, const qovcimglib4_image *i) {
             qovcimglib4_writeimage_select(p, i, qovcimglib4_type_jpg);
         }},
    };
    return all;
}

const Writer &writer(const std::string &name)
{
    for (const Writer &w : writers())
        if (name == w.name)
            return w;
    ADD_FAILURE() << "no writer " << name;
    return writers()[0];
}

// Runs the writer with errno set to something else first and gives the errno it leaves, with
// anything it printed swallowed.
int errno_after(const Writer &w, const char *path, const qovcimglib4_image *img)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    errno = EBADF;
    w.write(path, img);
    const int err = errno;
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return err;
}

TEST(cimglib_write_status, WrittenFileClearsErrno)
{
    TempDir dir;
    Image img(9, 7);
    img.fill_pattern();
    for (const Writer &w : writers())
    {
        SCOPED_TRACE(w.name);
        const std::string path = dir.file(std::string("ok") + w.ext);
        write_file(path, Bytes(3, 'x'));  // replaced
        EXPECT_EQ(errno_after(w, path.c_str(), img.get()), 0);
        Image back;
        qovcimglib4_readimage(path.c_str(), back.get());
        EXPECT_EQ(back.w(), 9);
        EXPECT_EQ(back.h(), 7);
    }
}

TEST(cimglib_write_status, PathThatCannotBeOpenedGivesTheReason)
{
    TempDir dir;
    Image img(2, 2);
    for (const Writer &w : writers())
    {
        SCOPED_TRACE(w.name);
        const std::string path = dir.file(std::string("no/such/x") + w.ext);
        EXPECT_EQ(errno_after(w, path.c_str(), img.get()), ENOENT);
        EXPECT_FALSE(file_exists(path));
        EXPECT_EQ(errno_after(w, nullptr, img.get()), EINVAL);
    }
}

// The format writers cannot encode an empty image (the dispatching ones write one pixel). The
// BMP writer leaves the zero-length file it opened, the others no file at all.
TEST(cimglib_write_status, EmptyImageIsAFailureExceptThroughTheDispatch)
{
    TempDir dir;
    Image empty;
    const struct
    {
        const char *writer;
        bool written;
        bool file_left;
    } cases[] = {{"png", false, false},
                 {"bmp", false, true},
                 {"jpeg", false, false},
                 {"by extension", true, true},
                 {"by code", true, true}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.writer);
        const Writer &w = writer(c.writer);
        const std::string path = dir.file(std::string("empty_") + w.name + w.ext);
        const int err = errno_after(w, path.c_str(), empty.get());
        if (c.written)
            EXPECT_EQ(err, 0);
        else
            EXPECT_NE(err, 0);
        EXPECT_EQ(file_exists(path), c.file_left);
    }
}

#if !defined(_WIN32)

// A write that fails part-way, stopped by the file size limit in a child process: the writer
// reports EFBIG and the partial file is gone.
TEST(cimglib_write_status, WriteStoppedPartWayRemovesTheFile)
{
    TempDir dir;
    Image img(64, 64);
    img.fill_pattern(5);
    for (const Writer &w : writers())
    {
        SCOPED_TRACE(w.name);
        const std::string path = dir.file(std::string("cut") + w.ext);
        write_file(path, Bytes(50, 'x'));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit lim = {200, 200};
            setrlimit(RLIMIT_FSIZE, &lim);
            freopen("/dev/null", "w", stderr);  // the JPEG library's own message
            errno = 0;
            w.write(path.c_str(), img.get());
            _exit(errno & 0xFF);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), EFBIG);
        EXPECT_FALSE(file_exists(path));
    }
}

// A device named as the target is written to but never removed, even when the write fails.
TEST(cimglib_write_status, FullDeviceFailsAndStays)
{
    struct stat before;
    if (stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode))
        GTEST_SKIP() << "no /dev/full here";
    Image img(64, 64);
    img.fill_pattern(3);
    for (const Writer &w : writers())
    {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(errno_after(w, "/dev/full", img.get()), ENOSPC);
        struct stat after;
        ASSERT_EQ(stat("/dev/full", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    // And /dev/null takes any image.
    EXPECT_EQ(errno_after(writers()[0], "/dev/null", img.get()), 0);
}

#endif

} // namespace
