/*
 * Backs the helpers every fuzz target shares. The first write_scratch_file makes one scratch
 * folder for the process and fixes a single file path inside it. An atexit handler then removes
 * that file and the folder. Standard output is silenced on the first call only, memory is wrapped
 * as a read stream, and a broken property is reported before aborting.
 */
#include "tests/fuzz/fuzz_support.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace qov
{
namespace fuzz
{
namespace
{

// Both stay empty until make_scratch_dir succeeds, so an empty value tells the other functions
// there is nothing to reuse or remove.
std::string scratch_dir;
std::string scratch_path;

void remove_scratch_dir()
{
    if (!scratch_path.empty()) std::remove(scratch_path.c_str());
    if (!scratch_dir.empty()) rmdir(scratch_dir.c_str());
}

bool make_scratch_dir()
{
    // Made once per process; later calls reuse the same folder and path.
    if (!scratch_dir.empty()) return true;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") +
                          "/qovfuzz.XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so afterwards pattern holds the folder's real name.
    if (mkdtemp(&pattern[0]) == nullptr) return false;
    scratch_dir = pattern;
    // No extension: the format dispatch must go by the bytes alone.
    scratch_path = scratch_dir + "/input";
    // Registered only on the first success, so it runs once. The file goes before the folder
    // because rmdir refuses a folder that is not empty.
    std::atexit(remove_scratch_dir);
    return true;
}

}  // namespace

void quiet_stdout()
{
    // The static initialiser makes freopen run only on the first call.
    static const bool done = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)done;
}

const char* write_scratch_file(const uint8_t* data, size_t size)
{
    if (!make_scratch_dir()) return nullptr;
    FILE* f = std::fopen(scratch_path.c_str(), "wb");
    if (f == nullptr) return nullptr;
    const bool written = std::fwrite(data, 1, size, f) == size;
    // A failed close may have lost buffered bytes, so the partial file is removed just as for a
    // short write.
    if (std::fclose(f) != 0 || !written) {
        std::remove(scratch_path.c_str());
        return nullptr;
    }
    return scratch_path.c_str();
}

void remove_scratch_file()
{
    if (!scratch_path.empty()) std::remove(scratch_path.c_str());
}

FILE* open_bytes(const uint8_t* data, size_t size)
{
    if (size == 0) return nullptr;
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

memory_file::~memory_file() { std::free(data); }

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
}  // namespace qov
