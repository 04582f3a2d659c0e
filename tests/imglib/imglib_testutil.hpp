#ifndef IMGLIB_TESTUTIL_HPP
#define IMGLIB_TESTUTIL_HPP

// Shared fixtures of the raster tests: seeded random rasters, straightforward per-pixel
// reference loops, and a scratch directory removed after each test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "imglib/qovcppimglib4_qovimage.hpp"

namespace imglibtest
{

// A plane of w x h random bytes (seeded: every run sees the same rasters).
inline qov::qovbitplane random_plane(int w, int h, unsigned seed)
{
    qov::qovbitplane p;
    EXPECT_EQ(p.resize(w, h), qov::qovimage_success);
    std::mt19937 gen(seed);
    for (long i = 0; i < (long)w * h; i++) p.data[i] = (unsigned char)(gen() & 0xff);
    return p;
}

inline qov::qovimage random_image(int w, int h, unsigned seed)
{
    qov::qovimage img;
    EXPECT_EQ(img.resize(w, h), qov::qovimage_success);
    std::mt19937 gen(seed);
    for (long i = 0; i < 4L * w * h; i++) img.data[i] = (unsigned char)(gen() & 0xff);
    return img;
}

// The bytes of a raster as a vector, for whole-raster comparisons with readable failures.
inline std::vector<unsigned char> bytes_of(const qov::qovbitplane& p)
{
    return std::vector<unsigned char>(p.data, p.data + (long)p.Nx * p.Ny);
}

inline std::vector<unsigned char> bytes_of(const qov::qovimage& img)
{
    return std::vector<unsigned char>(img.data, img.data + 4L * img.Nx * img.Ny);
}

inline qov::qovpixel pixel_at(const std::vector<unsigned char>& bytes, int Nx, int x, int y)
{
    const unsigned char* p = bytes.data() + 4L * (x + (long)y * Nx);
    return qov::qovpixel(p[0], p[1], p[2], p[3]);
}

// Destination coordinates of source pixel (x, y) of an Nx x Ny raster under each transform, and
// the result's width, written straight from the transforms' definitions.
enum transform
{
    t_transpose,
    t_rotcw,
    t_rotccw,
    t_flipx,
    t_flipy
};

inline void transform_dest(transform t, int Nx, int Ny, int x, int y, int* dx, int* dy)
{
    switch (t) {
    case t_transpose: *dx = y, *dy = x; break;
    case t_rotcw: *dx = Ny - 1 - y, *dy = x; break;
    case t_rotccw: *dx = y, *dy = Nx - 1 - x; break;
    case t_flipx: *dx = Nx - 1 - x, *dy = y; break;
    case t_flipy: *dx = x, *dy = Ny - 1 - y; break;
    }
}

inline bool transform_turns(transform t)
{
    return t == t_transpose || t == t_rotcw || t == t_rotccw;
}

// Corner-aligned sample position of destination index x of dstN from srcN, computed the way the
// resampling defines it; a destination of one samples index 0.
inline int rescale_source(int srcN, int dstN, int x)
{
    if (dstN == 1) return 0;
    return (int)((float)(srcN - 1) * x / (float)(dstN - 1));
}

// A scratch directory for files a test writes, removed with everything in it afterwards.
class scratchdir
{
  public:
    std::filesystem::path path;
    scratchdir()
    {
        char tmpl[] = "/tmp/imglib_test_XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (made != nullptr) path = made;
    }
    ~scratchdir()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string file(const char* name) const { return (path / name).string(); }
};

// Restores the worker-refusal seam after a test that sets it.
class refuse_workers_guard
{
  public:
    explicit refuse_workers_guard(unsigned long long mask)
    {
        qov::_intl_refuse_workers_mask = mask;
    }
    ~refuse_workers_guard() { qov::_intl_refuse_workers_mask = 0; }
};

}  // namespace imglibtest

#endif
