#ifndef QOV_CLI_OUTPUT_FILE_HPP
#define QOV_CLI_OUTPUT_FILE_HPP

// One output file of a subcommand, written whole or not at all (foundation/qovatomicfile.hpp).

#include <cstddef>

namespace qov
{
namespace cli
{

// Writes size bytes to path ("-": standard output) through a temporary file renamed over it
// only when every write and the close succeeded. True when done; else *error (when not null)
// holds the errno, 0 if none, and the target is untouched.
bool write_whole_file(const char* path, const void* bytes, size_t size, int* error);

}  // namespace cli
}  // namespace qov

#endif
