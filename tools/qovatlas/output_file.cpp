/*
 * Writes a byte buffer whole to a path, or to standard output for "-", through atomic_file. The
 * file is opened, written, finished and published in that order, and the step that fails decides
 * what the error holds.
 */
#include "tools/qovatlas/output_file.hpp"

#include <cstdio>
#include <cstring>

#include "foundation/qovatomicfile.hpp"

namespace qov
{
namespace cli
{

bool write_whole_file(const char* path, const void* bytes, size_t size, int* error)
{
    atomic_file file;
    // "-" opens standard output; any other path goes through atomic_file's open.
    bool ok = std::strcmp(path, "-") == 0 ? file.open_stdout() : file.open(path);
    if (ok) {
        const bool wrote = std::fwrite(bytes, 1, size, file.stream()) == size;
        const bool finished = file.finish();  // closes even after a short write, keeping errno
        // Short-circuit evaluation skips publish whenever the write or finish failed, so only a
        // complete file is published.
        ok = wrote && finished && file.publish();
    }
    // On failure, the errno recorded by atomic_file is passed back; on success, 0.
    if (error != nullptr) *error = ok ? 0 : file.error();
    return ok;
}

}  // namespace cli
}  // namespace qov
