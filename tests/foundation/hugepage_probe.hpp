// Whether the kernel holds the huge-page advice for the memory at an address: the mapping that
// contains it lists "hg" among its VmFlags in /proc/self/smaps. The flag is set by the advice
// itself, whatever the system's huge-page mode, so it shows that a buffer was advised even where
// no huge page is granted. Used by the tests of every library that allocates large buffers.
#ifndef HUGEPAGE_PROBE_HPP
#define HUGEPAGE_PROBE_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace hugepagetest
{

enum advice
{
    advice_unknown,  // no /proc/self/smaps, no mapping holds the address, or no huge pages
    advice_absent,
    advice_present
};

// False on systems without transparent huge pages, where the advice is refused.
inline bool hugepages_supported()
{
#if defined(__linux__)
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    return in.good();
#else
    return false;
#endif
}

// The last byte of the last whole 2 MiB page inside [p, p + n): the end of the advised part of
// a large block (its tail past that page stays on small pages).
inline const void* last_whole_hugepage(const void* p, size_t n)
{
    const uintptr_t mask = ((uintptr_t)1 << 21) - 1;
    return (const void*)((((uintptr_t)p + n) & ~mask) - 1);
}

// The first byte of the first whole 2 MiB page inside a block starting at p: the start of its
// advised part.
inline const void* first_whole_hugepage(const void* p)
{
    const uintptr_t mask = ((uintptr_t)1 << 21) - 1;
    return (const void*)(((uintptr_t)p + mask) & ~mask);
}

inline advice hugepage_advice(const void* p)
{
    if (!hugepages_supported()) return advice_unknown;
    std::ifstream smaps("/proc/self/smaps");
    if (!smaps) return advice_unknown;
    const uintptr_t a = (uintptr_t)p;
    bool inside = false;
    std::string line;
    while (std::getline(smaps, line)) {
        unsigned long lo = 0, hi = 0;
        char dash = 0;
        // A mapping's header line: "lo-hi perms offset dev inode [path]", addresses in hex.
        if (std::sscanf(line.c_str(), "%lx%c%lx ", &lo, &dash, &hi) == 3 && dash == '-') {
            inside = a >= lo && a < hi;
            continue;
        }
        if (!inside || line.compare(0, 8, "VmFlags:") != 0) continue;
        std::istringstream flags(line.substr(8));
        std::string flag;
        while (flags >> flag)
            if (flag == "hg") return advice_present;
        return advice_absent;
    }
    return advice_unknown;
}

}  // namespace hugepagetest

#endif
