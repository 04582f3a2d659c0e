// Throughput of the raster kernels on a 2048 x 2048 image against plain single-thread loops
// doing the same work, and the cost of one call on a 40 x 40 glyph-sized raster (which must stay
// on the calling thread: a thread start alone costs tens of microseconds).
//
// Usage: bench_imglib [repetitions]   (default 9; the best time is reported)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "imglib/qovcppimglib4_qovimage.hpp"

using namespace qov;

namespace
{

double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Best wall time of `reps` runs of f, in milliseconds: the machine is shared, and the best run
// is the one least disturbed by other processes.
double best_ms(int reps, const std::function<void()>& f)
{
    double best = 1e300;
    for (int i = 0; i < reps; i++) {
        const double t0 = now_ms();
        f();
        best = std::min(best, now_ms() - t0);
    }
    return best;
}

// A raw RGBA buffer as a plain program would keep it.
struct plainimage
{
    int w = 0, h = 0;
    unsigned char* px = nullptr;
    plainimage(int w_, int h_) : w(w_), h(h_), px(new unsigned char[4 * (size_t)w_ * h_]()) {}
    ~plainimage() { delete[] px; }
    plainimage(const plainimage&) = delete;
    plainimage& operator=(const plainimage&) = delete;
};

void plain_setall(plainimage& img, qovpixel p)
{
    uint32_t v;
    std::memcpy(&v, &p, 4);
    for (long i = 0; i < (long)img.w * img.h; i++) std::memcpy(img.px + 4 * i, &v, 4);
}

// New storage of w x h, cleared, with the top-left overlap of the old pixels.
void plain_resize(plainimage& img, int w, int h)
{
    unsigned char* fresh = new unsigned char[4 * (size_t)w * h];
    for (long i = 0; i < 4L * w * h; i++) fresh[i] = 0;
    const int cw = std::min(w, img.w), ch = std::min(h, img.h);
    for (int y = 0; y < ch; y++)
        for (int x = 0; x < 4 * cw; x++) fresh[x + 4L * y * w] = img.px[x + 4L * y * img.w];
    delete[] img.px;
    img.px = fresh;
    img.w = w;
    img.h = h;
}

void plain_flipy(const plainimage& src, plainimage& dst)
{
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < 4 * src.w; x++)
            dst.px[x + 4L * (src.h - 1 - y) * src.w] = src.px[x + 4L * y * src.w];
}

void plain_rescale(const plainimage& src, plainimage& dst)
{
    for (int y = 0; y < dst.h; y++) {
        const int sy = (int)((float)(src.h - 1) * y / (float)(dst.h - 1));
        for (int x = 0; x < dst.w; x++) {
            const int sx = (int)((float)(src.w - 1) * x / (float)(dst.w - 1));
            for (int c = 0; c < 4; c++)
                dst.px[c + 4 * (x + (long)y * dst.w)] = src.px[c + 4 * (sx + (long)sy * src.w)];
        }
    }
}

void plain_mask(plainimage& img, const unsigned char* mask, int mw, int mh, qovpixel color,
                unsigned char threshold)
{
    for (int y = 0; y < std::min(mh, img.h); y++)
        for (int x = 0; x < std::min(mw, img.w); x++)
            if (mask[x + (long)y * mw] >= threshold)
                std::memcpy(img.px + 4 * (x + (long)y * img.w), &color, 4);
}

void fill_random(unsigned char* p, long n, unsigned seed)
{
    std::mt19937 gen(seed);
    for (long i = 0; i < n; i++) p[i] = (unsigned char)(gen() & 0xff);
}

void report(const char* name, double mpix, double ours, double plain)
{
    std::printf("%-22s %10.2f %10.1f %10.2f %10.1f %8.2fx\n", name, ours, mpix / ours * 1000.0,
                plain, mpix / plain * 1000.0, plain / ours);
}

// Keeps the optimiser from dropping work whose result nobody reads.
volatile unsigned sink = 0;

}  // namespace

int main(int argc, char** argv)
{
    const int reps = (argc > 1) ? std::max(1, std::atoi(argv[1])) : 9;
    const int N = 2048;
    const double mpix = (double)N * N / 1e6;
    const qovpixel color(255, 255, 255, 255);

    std::printf("processors reported: %u, best of %d runs\n", std::thread::hardware_concurrency(),
                reps);
    std::printf("\n%d x %d RGBA image\n", N, N);
    std::printf("%-22s %10s %10s %10s %10s %9s\n", "operation", "ours ms", "Mpix/s", "plain ms",
                "Mpix/s", "speed-up");

    qovimage img;
    img.resize(N, N);
    fill_random(img.data, 4L * N * N, 1);
    plainimage pimg(N, N);
    std::memcpy(pimg.px, img.data, 4L * N * N);

    report("setall", mpix,
           best_ms(reps,
                   [&] {
                       img.setall(qovpixel(1, 2, 3, 4));
                   }),
           best_ms(reps, [&] {
               plain_setall(pimg, qovpixel(1, 2, 3, 4));
           }));

    // Alternating between two sizes: every call allocates, clears and copies the overlap.
    int flip = 0;
    const double rs_ours = best_ms(reps, [&] {
        flip ^= 1;
        img.resize(flip ? N + 8 : N, flip ? N - 8 : N);
    });
    flip = 0;
    const double rs_plain = best_ms(reps, [&] {
        flip ^= 1;
        plain_resize(pimg, flip ? N + 8 : N, flip ? N - 8 : N);
    });
    report("resize", mpix, rs_ours, rs_plain);
    img.resize(N, N);
    plain_resize(pimg, N, N);

    report("flipy", mpix,
           best_ms(reps,
                   [&] {
                       sink = sink + img.flipy().data[0];
                   }),
           best_ms(reps, [&] {
               plainimage out(N, N);
               plain_flipy(pimg, out);
               sink = sink + out.px[0];
           }));

    report("rescale 2x (out px)", 4 * mpix,
           best_ms(reps,
                   [&] {
                       sink = sink + img.rescale(2 * N, 2 * N).data[0];
                   }),
           best_ms(reps, [&] {
               plainimage out(2 * N, 2 * N);
               plain_rescale(pimg, out);
               sink = sink + out.px[0];
           }));

    // The 2x result is 64 MiB, above the allocator's reuse threshold: every call maps fresh pages,
    // and first touching them is most of both figures on a virtual machine.
    const double touch = best_ms(reps, [&] {
        unsigned char* fresh = new unsigned char[16 * (size_t)N * N];
        unsigned char* volatile opaque = fresh;  // keeps the allocation from being elided
        std::memset(opaque, 1, 16 * (size_t)N * N);
        sink = sink + fresh[12345];
        delete[] fresh;
    });
    std::printf("%-22s %10.2f   (first touch of a fresh 64 MiB buffer, for the line above)\n",
                "  of which page faults", touch);

    qovbitplane mask;
    mask.resize(N, N);
    fill_random(mask.data, (long)N * N, 2);
    report("apply_bitplane_mask", mpix,
           best_ms(reps,
                   [&] {
                       img.apply_bitplane_mask(0, 0, &mask, color, 128);
                   }),
           best_ms(reps, [&] {
               plain_mask(pimg, mask.data, N, N, color, 128);
           }));

    // Glyph-sized rasters: many calls, time per call.
    const int G = 40, calls = 20000;
    std::printf("\n%d x %d glyph raster (%d pixels, below the 5000-pixel threshold), %d calls\n", G,
                G, G * G, calls);
    std::printf("%-22s %10s %10s\n", "operation", "ours ns", "plain ns");
    qovimage glyphimg;
    glyphimg.resize(G, G);
    plainimage pglyph(G, G);
    qovbitplane glyph;
    glyph.resize(G, G);
    fill_random(glyph.data, (long)G * G, 3);
    auto per_call_ns = [&](const std::function<void()>& f) {
        return best_ms(reps,
                       [&] {
                           for (int i = 0; i < calls; i++) f();
                       }) *
               1e6 / calls;
    };
    struct
    {
        const char* name;
        std::function<void()> ours, plain;
    } glyphops[] = {
        {"apply_bitplane_mask",
         [&] {
             glyphimg.apply_bitplane_mask(0, 0, &glyph, color, 1);
         },
         [&] {
             plain_mask(pglyph, glyph.data, G, G, color, 1);
         }},
        {"setall",
         [&] {
             glyphimg.setall(qovpixel(1, 2, 3, 4));
         },
         [&] {
             plain_setall(pglyph, qovpixel(1, 2, 3, 4));
         }},
        {"flipy",
         [&] {
             sink = sink + glyphimg.flipy().data[0];
         },
         [&] {
             plainimage out(G, G);
             plain_flipy(pglyph, out);
             sink = sink + out.px[0];
         }},
        {"rescale to 56x56",
         [&] {
             sink = sink + glyphimg.rescale(56, 56).data[0];
         },
         [&] {
             plainimage out(56, 56);
             plain_rescale(pglyph, out);
             sink = sink + out.px[0];
         }},
    };
    for (const auto& op : glyphops)
        std::printf("%-22s %10.0f %10.0f\n", op.name, per_call_ns(op.ours), per_call_ns(op.plain));
    return 0;
}
