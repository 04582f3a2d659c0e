// Prints, side by side, medians of alternating runs and the median per-run ratio:
//   freadtxtfile of a 20 MB text file against one fread of the same file into fresh memory
//   (goal: within 3x; also shown against a buffer already touched),
//   buffer_set / buffer_cast_copy of 10^8 bytes against memset / memcpy (goal: within 1.5x).
// Usage: bench_foundation [runs]   (default 11)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/qovarray.hpp"
#include "foundation/qovstring4_class.hpp"

namespace
{

volatile unsigned long g_sink = 0;  // keeps results observable so no work is optimised away

double ms_of(const std::chrono::steady_clock::time_point& t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double cpu_ms_of(std::clock_t c0)
{
    return (double)(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
}

// Runs ours and theirs alternately `runs` times (so load from elsewhere hits both alike) and
// prints the median wall times, the median of the per-run wall ratios (the figure the goal is
// about) and the median process CPU times of all threads, which a busy machine disturbs less.
template <typename A, typename B>
void compare(const char* what, A ours, const char* base, B theirs, int runs, double goal)
{
    std::vector<double> a, b, ratio, cpua, cpub;
    for (int r = 0; r < runs; r++) {
        auto t0 = std::chrono::steady_clock::now();
        std::clock_t c0 = std::clock();
        ours();
        a.push_back(ms_of(t0));
        cpua.push_back(cpu_ms_of(c0));
        t0 = std::chrono::steady_clock::now();
        c0 = std::clock();
        theirs();
        b.push_back(ms_of(t0));
        cpub.push_back(cpu_ms_of(c0));
        ratio.push_back(a.back() / b.back());
    }
    const double q = median(ratio);
    std::printf("%-22s %8.2f ms   %-24s %8.2f ms   ratio %5.2f   goal <= %.1f %-6s", what,
                median(a), base, median(b), q, goal, q <= goal ? "met" : "MISSED");
    std::printf("   cpu %7.2f / %7.2f ms\n", median(cpua), median(cpub));
}

// About `bytes` of 80-column text, every third line ended by CR LF.
bool write_text_file(const std::string& path, long bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::string line;
    long written = 0;
    bool ok = true;
    for (long i = 0; written < bytes && ok; i++) {
        line = "line " + std::to_string(i) + ": ";
        while (line.size() < (size_t)(40 + i % 41))
            line += (char)('a' + (line.size() * 7 + i) % 26);
        line += (i % 3 == 0) ? "\r\n" : "\n";
        ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
        written += (long)line.size();
    }
    return (std::fclose(f) == 0) && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = (argc > 1) ? std::max(1, std::atoi(argv[1])) : 11;
    std::printf("workers: %d, runs per figure: %d\n",
                qov::_intl_worker_count(qov::qovmathutil25_maxthreads), runs);

    // Text file of 20 MB.
    const std::string path = "/tmp/qov_bench_foundation_" + std::to_string((long)getpid()) + ".txt";
    const long filebytes = 20L * 1000 * 1000;
    if (!write_text_file(path, filebytes)) {
        std::printf("could not write %s\n", path.c_str());
        return 1;
    }
    // The text has to land in fresh memory, as any read of a whole file does; a fread into a
    // fresh buffer is the yardstick. A fread into a buffer used before shows the page faults.
    auto freadfresh = [&] {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::unique_ptr<char[]> buf(new (std::nothrow) char[(size_t)filebytes + 4096]);
        const size_t got = buf ? std::fread(buf.get(), 1, (size_t)filebytes + 4096, f) : 0;
        std::fclose(f);
        g_sink += got + (got > 0 ? (unsigned char)buf[got / 2] : 0);
    };
    auto readtext = [&] {
        FILE* f = std::fopen(path.c_str(), "rb");
        qov::qovstring text;
        qov::freadtxtfile(f, &text);
        std::fclose(f);
        g_sink += (unsigned long)text.length + (unsigned char)text[text.length / 2];
    };
    compare("freadtxtfile 20 MB", readtext, "fread", freadfresh, runs, 3.0);
    std::unique_ptr<char[]> warm(new (std::nothrow) char[(size_t)filebytes + 4096]);
    if (!warm) return 1;
    std::memset(warm.get(), 0, (size_t)filebytes + 4096);
    compare("freadtxtfile 20 MB", readtext, "fread into a warm buffer", [&] {
            FILE* f = std::fopen(path.c_str(), "rb");
            const size_t got = std::fread(warm.get(), 1, (size_t)filebytes + 4096, f);
            std::fclose(f);
            g_sink += got + (unsigned char)warm[got / 2];
        }, runs, 3.0);
    std::remove(path.c_str());

    // 10^8 bytes, touched once beforehand so page faults stay out of every figure.
    const long nbytes = 100L * 1000 * 1000;
    std::unique_ptr<unsigned char[]> a(new (std::nothrow) unsigned char[(size_t)nbytes]);
    std::unique_ptr<unsigned char[]> b(new (std::nothrow) unsigned char[(size_t)nbytes]);
    if (!a || !b) return 1;
    std::memset(a.get(), 1, (size_t)nbytes);
    std::memset(b.get(), 2, (size_t)nbytes);
    unsigned char value = 3;
    compare(
        "buffer_set 10^8 bytes",
        [&] {
            qov::buffer_set(a.get(), 0L, nbytes, value++);
            g_sink += a[(size_t)nbytes - 1];
        },
        "memset",
        [&] {
            std::memset(a.get(), value++, (size_t)nbytes);
            g_sink += a[(size_t)nbytes - 1];
        },
        runs, 1.5);
    compare(
        "buffer_cast_copy 10^8 bytes",
        [&] {
            qov::buffer_cast_copy(b.get(), a.get(), nbytes);
            g_sink += b[(size_t)nbytes - 1];
        },
        "memcpy",
        [&] {
            std::memcpy(b.get(), a.get(), (size_t)nbytes);
            g_sink += b[(size_t)nbytes - 1];
        },
        runs, 1.5);
    return 0;
}
