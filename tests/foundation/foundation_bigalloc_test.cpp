// Storage for large buffers: alignment and huge-page advice from the threshold on, and that a
// block behaves as a C heap block of exactly the size asked for (fully usable, realloc'd,
// freed). Run under the sanitizer, a block smaller than asked for or a mismatched release is
// reported.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/qovbigalloc.hpp"
#include "tests/foundation/hugepage_probe.hpp"

using namespace qov;
using namespace hugepagetest;

namespace
{

const size_t MiB = (size_t)1 << 20;

// Writes a byte pattern over [0, n) and checks it back, so the whole block is touched.
void fill(unsigned char* p, size_t n, unsigned seed)
{
    for (size_t i = 0; i < n; i += 4093) p[i] = (unsigned char)(i * 31 + seed);
    p[n - 1] = (unsigned char)(seed ^ 0x5A);
}

bool holds(const unsigned char* p, size_t n, unsigned seed)
{
    for (size_t i = 0; i < n - 1; i += 4093)
        if (p[i] != (unsigned char)(i * 31 + seed)) return false;
    return p[n - 1] == (unsigned char)(seed ^ 0x5A);
}

}  // namespace

TEST(foundation_bigalloc, blocks_are_usable_to_their_size_and_large_ones_advised)
{
    EXPECT_EQ(qov_bigalloc_min, 8 * MiB);
    const size_t sizes[] = {1, 5000, 8 * MiB - 1, 8 * MiB, 9000000, 12 * MiB};
    for (size_t n : sizes) {
        SCOPED_TRACE(n);
        unsigned char* p = static_cast<unsigned char*>(_intl_bigalloc(n));
        ASSERT_NE(p, nullptr);
        fill(p, n, (unsigned)n);
        EXPECT_TRUE(holds(p, n, (unsigned)n));
        if (n >= qov_bigalloc_min && hugepages_supported()) {
            EXPECT_EQ(hugepage_advice(first_whole_hugepage(p)), advice_present);
            EXPECT_EQ(hugepage_advice(last_whole_hugepage(p, n)), advice_present);
        }
        _intl_bigfree(p);
    }
    _intl_bigfree(nullptr);
}

TEST(foundation_bigalloc, a_block_grown_by_realloc_keeps_its_bytes_and_takes_the_advice)
{
    const size_t first = 9 * MiB + 123;
    unsigned char* p = static_cast<unsigned char*>(_intl_bigalloc(first));
    ASSERT_NE(p, nullptr);
    fill(p, first, 7);
    const size_t grown = 3 * first;
    unsigned char* q = static_cast<unsigned char*>(std::realloc(p, grown));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(holds(q, first, 7));
    _intl_bigadvise(q, grown);
    if (hugepages_supported()) {
        // The advice covers the whole huge pages inside the block, wherever realloc put it.
        EXPECT_EQ(hugepage_advice(last_whole_hugepage(q, grown)), advice_present);
    }
    std::memset(q + first, 0xEE, grown - first);
    EXPECT_EQ(q[grown - 1], 0xEE);
    _intl_bigfree(q);
}
