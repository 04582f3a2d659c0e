// Measures the codec library beside the plain work it wraps and prints both side by side:
// PNG encode/decode of a 1024x1024 RGBA image against libpng's simplified interface with the
// same settings, and BMP write/read of a 4096x4096 image against fwrite/fread of as many bytes.
// Usage: bench_cimglib [repetitions]   (the best of the repetitions is reported)
#include "cimglib/qovcimglib4.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Wall time of a single call of f, in milliseconds, taken on the steady clock so that wall-clock
// adjustments cannot skew it.
double ms_of(const std::function<void()> &f)
{
    auto t0 = Clock::now();
    f();
    std::chrono::duration<double, std::milli> d = Clock::now() - t0;
    return d.count();
}

// Best wall times in milliseconds of `reps` runs of each, run alternately so that both see the
// same load on a shared machine.
std::pair<double, double> best_ms(int reps, const std::function<void()> &lib,
                                  const std::function<void()> &ref)
{
    // Both bests start far above any real time, so the first run always replaces them; main passes
    // reps of at least 1, so both results are measured times.
    double bl = 1e300, br = 1e300;
    for (int i = 0; i < reps; i++)
    {
        bl = std::min(bl, ms_of(lib));
        br = std::min(br, ms_of(ref));
    }
    return {bl, br};
}

// A picture with smooth areas and some noise, so PNG compression does real work.
void fill(qovcimglib4_image *img)
{
    // A fixed seed gives the same picture on every call, so both codecs always get identical
    // pixels.
    uint32_t seed = 12345;
    for (int32_t y = 0; y < img->height; y++)
        for (int32_t x = 0; x < img->width; x++)
        {
            seed = seed * 1664525u + 1013904223u;
            // Four bytes per pixel in row-major order; the offset is computed in size_t.
            unsigned char *p = img->data + ((size_t)y * img->width + x) * 4;
            // Red ramps with x plus 0 to 3 of noise from the seed's top bits, which breaks up long
            // runs the compressor could otherwise shrink cheaply.
            p[0] = (unsigned char)(x / 4 + ((seed >> 28) & 3));
            p[1] = (unsigned char)(y / 4);
            p[2] = (unsigned char)((x ^ y) & 0xFF);
            // Alpha alternates in 64-pixel checks: at x=100, y=10, x/64 + y/64 is 1, which is odd,
            // so alpha is 255; at x=10, y=10 it is 128 plus 0 to 15 of noise.
            p[3] = (unsigned char)(((x / 64 + y / 64) & 1) ? 255 : 128 + ((seed >> 24) & 15));
        }
}

void row(const char *what, std::pair<double, double> t, double mbytes, double goal)
{
    double lib = t.first, ref = t.second;
    // A row meets its goal when the ratio is at most the goal: 11 ms against 10 ms is 1.10x, which
    // meets 1.1. MB/s divides mbytes by seconds.
    double ratio = lib / ref;
    std::printf("%-22s %10.2f ms %8.1f MB/s   %10.2f ms %8.1f MB/s   %5.2fx  (goal %.1fx) %s\n",
                what, lib, mbytes / (lib / 1000.0), ref, mbytes / (ref / 1000.0), ratio, goal,
                ratio <= goal ? "ok" : "MISSED");
}

png_image png_descriptor(const qovcimglib4_image *img)
{
    // The simplified libpng interface needs a zeroed structure with only version, size and format
    // set before a write.
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    p.width = (png_uint_32)img->width;
    p.height = (png_uint_32)img->height;
    p.format = PNG_FORMAT_RGBA;
    return p;
}

void bench_png(int reps, const std::string &dir)
{
    qovcimglib4_image *img = nullptr;
    qovcimglib4_image_new(&img, 1024, 1024);
    fill(img);
    // Throughput counts raw pixels, 4,194,304 bytes, not the coded stream.
    const double mb = 1024.0 * 1024.0 * 4 / 1e6;

    // The library's own bound sizes both output buffers, so libpng's encode gets the same capacity
    // through len, which it reads and updates.
    long n = qovcimglib4_pngbytebufferlen(img);
    std::vector<unsigned char> stream((size_t)n);
    std::vector<unsigned char> refstream((size_t)n);
    auto enc = best_ms(
        reps,
        [&]
        {
            long out = 0;
            qovcimglib4_pngbytebuffer_from_img(img, stream.data(), n, &out);
        },
        [&]
        {
            png_image p = png_descriptor(img);
            png_alloc_size_t len = refstream.size();
            png_image_write_to_memory(&p, refstream.data(), &len, 0, img->data, 0, nullptr);
            png_image_free(&p);
        });

    qovcimglib4_image *dec = nullptr;
    // dec starts at 0x0; the decodes resize it, and its size is checked at the end.
    qovcimglib4_image_new(&dec, 0, 0);
    std::vector<unsigned char> pixels((size_t)1024 * 1024 * 4);
    auto decm = best_ms(
        reps, [&] { qovcimglib4_pngbytebuffer_to_img(dec, stream.data(), (long)stream.size()); },
        [&]
        {
            png_image p{};
            p.version = PNG_IMAGE_VERSION;
            // The reference decodes the library's stream, so both decoders work on the same bytes.
            png_image_begin_read_from_memory(&p, stream.data(), stream.size());
            p.format = PNG_FORMAT_RGBA;
            std::vector<unsigned char> buf(PNG_IMAGE_SIZE(p));
            png_image_finish_read(&p, nullptr, buf.data(), 0, nullptr);
            png_image_free(&p);
            // The decoded pixels stay in `pixels` after the call, and the previous buffer is freed
            // with buf.
            pixels.swap(buf);
        });

    const std::string path = dir + "/bench.png", refpath = dir + "/bench_ref.png";
    auto wfile = best_ms(
        reps, [&] { qovcimglib4_writeimage_png(path.c_str(), img); },
        [&]
        {
            png_image p = png_descriptor(img);
            png_image_write_to_file(&p, refpath.c_str(), 0, img->data, 0, nullptr);
            png_image_free(&p);
        });
    auto rfile = best_ms(
        reps, [&] { qovcimglib4_readimage_png(path.c_str(), dec); },
        [&]
        {
            png_image p{};
            p.version = PNG_IMAGE_VERSION;
            png_image_begin_read_from_file(&p, refpath.c_str());
            p.format = PNG_FORMAT_RGBA;
            std::vector<unsigned char> buf(PNG_IMAGE_SIZE(p));
            png_image_finish_read(&p, nullptr, buf.data(), 0, nullptr);
            png_image_free(&p);
            pixels.swap(buf);
        });

    // This compares dec's size and the whole n-byte buffers byte for byte. A mismatch only prints
    // a warning, and the timings are still printed.
    if (dec->width != 1024 || dec->height != 1024 || stream != refstream)
        std::printf("warning: PNG results differ from libpng's\n");
    std::printf("PNG 1024x1024 RGBA (%ld bytes coded); MB/s of raw pixels\n", n);
    row("encode to memory", enc, mb, 1.1);
    row("decode from memory", decm, mb, 1.1);
    row("write file", wfile, mb, 1.1);
    row("read file", rfile, mb, 1.1);
    qovcimglib4_image_delete(&dec);
    qovcimglib4_image_delete(&img);
}

void bench_bmp(int reps, const std::string &dir)
{
    qovcimglib4_image *img = nullptr;
    qovcimglib4_image_new(&img, 4096, 4096);
    fill(img);
    const std::string path = dir + "/bench.bmp", rawpath = dir + "/bench.raw";
    // One write before timing gives the file size, so the reference writes exactly as many bytes
    // and MB/s counts file bytes, headers included.
    qovcimglib4_writeimage_bmp(path.c_str(), img);
    const size_t bytes = (size_t)std::filesystem::file_size(path);
    const double mb = (double)bytes / 1e6;
    // Constant filler of the file's length, for the raw write.
    std::vector<unsigned char> same(bytes, 0x5A);

    auto w = best_ms(
        reps, [&] { qovcimglib4_writeimage_bmp(path.c_str(), img); },
        [&]
        {
            FILE *f = std::fopen(rawpath.c_str(), "wb");
            if (f != nullptr)
            {
                std::fwrite(same.data(), 1, same.size(), f);
                std::fclose(f);
            }
        });
    qovcimglib4_image *dec = nullptr;
    qovcimglib4_image_new(&dec, 0, 0);
    auto r = best_ms(
        reps, [&] { qovcimglib4_readimage_bmp(path.c_str(), dec); },
        [&]
        {
            // The reference reads the library's BMP file itself, so reading is timed against a
            // plain fread of the same bytes.
            std::vector<unsigned char> buf(bytes);
            FILE *f = std::fopen(path.c_str(), "rb");
            if (f != nullptr)
            {
                if (std::fread(buf.data(), 1, buf.size(), f) != buf.size())
                    std::puts("short read");
                std::fclose(f);
            }
            same.swap(buf);
        });
    if (dec->width != 4096 || dec->height != 4096)
        std::printf("warning: the bitmap did not read back\n");
    std::printf("BMP 4096x4096 (%zu bytes on file); MB/s of file bytes\n", bytes);
    row("write", w, mb, 3.0);
    row("read", r, mb, 3.0);
    qovcimglib4_image_delete(&dec);
    qovcimglib4_image_delete(&img);
}

} // namespace

int main(int argc, char **argv)
{
    // A non-numeric argument reads as 0 and becomes 1; without an argument, 7 runs are made.
    int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // The scratch directory is removed with an error_code, so a failed removal does not throw, and
    // the exit status stays 0.
    std::string dir = (std::filesystem::temp_directory_path() / "bench_cimglib").string();
    std::filesystem::create_directories(dir);
    // Each 27-wide heading spans one row's "ms" and "MB/s" pair: 10 + 4 + 8 + 5 characters.
    std::printf("%-22s %27s   %27s   %s\n", "", "qovcimglib4", "direct", "ratio");
    bench_png(reps, dir);
    bench_bmp(reps, dir);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
