// Small helpers shared by the codec library's tests: a temporary folder, an owning handle for
// library records, whole-file byte access and output capture.
#ifndef CIMGLIB_TESTUTIL_HPP
#define CIMGLIB_TESTUTIL_HPP

#include "cimglib/qovcimglib4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#endif

namespace cimglibtest
{

using Bytes = std::vector<unsigned char>;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir
{
  public:
    TempDir()
    {
#if defined(_WIN32)
        // No mkdtemp here: try numbered names until one is new.
        std::filesystem::path base = std::filesystem::temp_directory_path();
        static unsigned counter = 0;
        std::error_code ec;
        for (int i = 0; i < 1000 && path_.empty(); i++)
        {
            std::filesystem::path p =
                base / ("cimglib_" + std::to_string(_getpid()) + "_" + std::to_string(counter++));
            if (std::filesystem::create_directory(p, ec))
                path_ = p.string();
        }
#else
        std::string tmpl = (std::filesystem::temp_directory_path() / "cimglib_XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) != nullptr)
            path_ = buf.data();
#endif
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::string file(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// Owns one record made by the library; released through the library.
class Image
{
  public:
    Image(int32_t w = 0, int32_t h = 0) { ok_ = qovcimglib4_image_new(&h_, w, h) == 0; }
    ~Image() { qovcimglib4_image_delete(&h_); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    qovcimglib4_image *get() const { return h_; }
    qovcimglib4_image *operator->() const { return h_; }
    bool ok() const { return ok_ && h_ != nullptr; }
    int32_t w() const { return h_->width; }
    int32_t h() const { return h_->height; }
    // All pixel bytes, rows top first (empty for an empty image).
    Bytes bytes() const
    {
        if (h_->data == nullptr)
            return {};
        return Bytes(h_->data, h_->data + (size_t)h_->width * h_->height * 4);
    }
    void fill_pattern(unsigned seed = 1)
    {
        for (int32_t y = 0; y < h_->height; y++)
            for (int32_t x = 0; x < h_->width; x++)
                qovcimglib4_set_pixel_RGBA(h_, x, y, (x * 37 + y * 11 + seed) & 0xFF,
                                           (x * 5 + y * 71 + seed * 3) & 0xFF,
                                           (x * y + seed * 7) & 0xFF,
                                           (255 - x * 3 - y * 5 - (int)seed) & 0xFF);
    }

  private:
    qovcimglib4_image *h_ = nullptr;
    bool ok_ = false;
};

inline Bytes read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

inline bool file_exists(const std::string &path)
{
    return std::filesystem::exists(path);
}

// Runs f and returns what it printed on standard output.
template <typename F> std::string stdout_of(F &&f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Runs f and returns what it printed on standard error.
template <typename F> std::string stderr_of(F &&f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// Checks the record's invariant: empty with no pixels, or a positive size with pixels.
inline ::testing::AssertionResult record_is_valid(const qovcimglib4_image *img)
{
    if (img->width == 0 && img->height == 0 && img->data == nullptr)
        return ::testing::AssertionSuccess();
    if (img->width > 0 && img->height > 0 && img->data != nullptr)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "record " << img->width << "x" << img->height
                                         << " data=" << (const void *)img->data;
}

} // namespace cimglibtest

#endif
