// Runs a fuzz target once on every file given, or on every file of every folder given (sorted
// by name), outside libFuzzer: this is how the normal and the sanitizer builds replay the seeds
// and the kept regression inputs. Like libFuzzer it also fails an input that drives the
// process's peak memory past a limit, since some of the kept inputs once made a reader allocate
// a gigabyte from a few hundred bytes. Exit 1 when an argument cannot be read, an input went
// over the limit or no input was run.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <sys/resource.h>

#include "tests/fuzz/fuzz_support.hpp"

namespace fs = std::filesystem;

// Peak resident memory any kept input may cause, in MiB: far above what the small inputs need
// even under the address sanitizer, far below the gigabyte a broken reader reaches.
static const long peak_limit_mib = 768;

static long peak_mib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;  // kilobytes on Linux
}

static bool run_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", p.c_str(), bytes.size());
    // Copied into a buffer of exactly its size, so a read past the end is caught as libFuzzer
    // would catch it.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    return true;
}

int main(int argc, char** argv)
{
    long runs = 0;
    for (int i = 1; i < argc; i++) {
        std::error_code ec;
        std::vector<fs::path> files;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto& e : fs::directory_iterator(argv[i], ec))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(argv[i]);
        }
        for (const auto& f : files) {
            if (!run_file(f)) {
                std::fprintf(stderr, "replay: cannot read %s\n", f.c_str());
                return 1;
            }
            if (peak_mib() > peak_limit_mib) {
                std::fprintf(stderr, "replay: %s took the peak memory to %ld MiB (limit %ld)\n",
                             f.c_str(), peak_mib(), peak_limit_mib);
                return 1;
            }
            runs++;
        }
    }
    std::fprintf(stderr, "replay: %ld inputs run\n", runs);
    return runs > 0 ? 0 : 1;
}
