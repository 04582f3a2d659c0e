#ifndef QOV_FUZZ_SUPPORT_HPP
#define QOV_FUZZ_SUPPORT_HPP

// Shared by the fuzz targets: the libFuzzer entry point, quiet standard output, a private
// scratch file for readers that only take a path, and the stop for a broken property.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace qov
{
namespace fuzz
{

// Sends standard output to /dev/null once per process: the libraries print one line for every
// bad input they meet, which would drown the fuzzer's own report.
void quiet_stdout();

// Writes the bytes to a file in a folder of this process's own (made on first use under
// $TMPDIR or /tmp, removed at exit) and returns its path, which stays valid until the next
// call; null when the folder or the file cannot be made. remove_scratch_file deletes it.
const char* write_scratch_file(const uint8_t* data, size_t size);
void remove_scratch_file();

// A read-only stream over the bytes (fmemopen); null for no bytes, which fmemopen refuses.
FILE* open_bytes(const uint8_t* data, size_t size);

// What a writer put into an in-memory stream (open_memstream); ok false when the stream could
// not be made, the writer reported failure or the close failed.
struct memory_file
{
    char* data = nullptr;
    size_t size = 0;
    bool ok = false;
    memory_file() = default;
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;
    ~memory_file();
};

// Runs write(FILE*) -> bool on a fresh in-memory stream into out.
template <class Write>
void write_to_memory(Write write, memory_file* out)
{
    FILE* f = open_memstream(&out->data, &out->size);
    if (f == nullptr) return;
    const bool written = write(f);
    out->ok = (std::fclose(f) == 0) && written;
}

// Reports the broken property on standard error and aborts, which the fuzzer and the replay
// both count as a failure.
[[noreturn]] void fail(const char* what);

// The save-load-save property of an atlas file: what a loaded value saves to must load again
// and save to the same bytes. save(FILE*, const T&) -> bool, load(FILE*, T*) -> bool. A first
// save that fails is reported as broken only when must_save is set (the 4.1 writer may run out
// of memory on a legal texture; it has no other way to fail).
template <class T, class Save, class Load>
void check_resave(const T& value, Save save, Load load, bool must_save)
{
    memory_file first;
    write_to_memory([&](FILE* f) { return save(f, value); }, &first);
    if (!first.ok) {
        if (must_save) fail("loaded atlas does not save");
        return;
    }
    FILE* f = open_bytes((const uint8_t*)first.data, first.size);
    if (f == nullptr) return;
    T again;
    const bool loaded = load(f, &again);
    std::fclose(f);
    if (!loaded) fail("saved atlas does not load");
    memory_file second;
    write_to_memory([&](FILE* g) { return save(g, again); }, &second);
    if (!second.ok || second.size != first.size ||
        std::memcmp(first.data, second.data, first.size) != 0)
        fail("reloaded atlas saves to other bytes");
}

}  // namespace fuzz
}  // namespace qov

#endif
