// qovarray<T>: growth, reserve, resize, insert, copies, moves and comparison.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/qovarray.hpp"
#include "foundation/qovstring4_class.hpp"

using qov::qovarray;

namespace
{

// Exercises qovarray through its public fields (data, length, capacity, growth) as well as its
// methods: make_ints builds arrays only by append, contents reads back just the first length
// elements, and expect_default_tail checks every slot from length up to capacity for 0. Each test
// then drives append, reserve, resize, insert, copy, move or equality and checks both the values
// and the buffer bookkeeping. RefuseWorkers sets the global _intl_refuse_workers_mask for one
// scope and writes 0 back on destruction, so the equality test can force all shares onto the
// calling thread without leaking that setting into later tests.
qovarray<int> make_ints(std::vector<int> values)
{
    qovarray<int> a;
    for (int v : values) EXPECT_EQ(a.append(v), qov::qovarray_success);
    return a;
}

std::vector<int> contents(const qovarray<int>& a)
{
    return std::vector<int>(a.data, a.data + a.length);
}

// Every slot past the length must hold a default value.
void expect_default_tail(const qovarray<int>& a)
{
    // Reads raw storage up to capacity, so it catches growth that leaves new slots unset rather
    // than default-constructed.
    for (long i = a.length; i < a.capacity; i++) EXPECT_EQ(a.data[i], 0) << "slot " << i;
}

// Restores the refused-worker seam whatever a test does.
struct RefuseWorkers {
    // The destructor also runs when an ASSERT returns early from the test body, so the mask is
    // reset on failure too.
    explicit RefuseWorkers(unsigned long long mask) { qov::_intl_refuse_workers_mask = mask; }
    ~RefuseWorkers() { qov::_intl_refuse_workers_mask = 0; }
};

}  // namespace

// The expected capacities are the new length times the default growth of 1.5, truncated: length 1
// gives 1, 7 gives 10, 17 gives 25 and 40 gives 60.
TEST(foundation_array, AppendGrowthReallocatesEightTimesForSixty)
{
    qovarray<int> a;
    std::vector<long> lengths_at_realloc;
    std::vector<long> capacities;
    for (int i = 0; i < 60; i++) {
        const int* before = a.data;
        ASSERT_EQ(a.append(i), qov::qovarray_success);
        if (a.data != before) {
            lengths_at_realloc.push_back(a.length);
            capacities.push_back(a.capacity);
        }
        // i is 39 after the fortieth append, the one that moved capacity from 39 to 60.
        if (i == 39) {
            EXPECT_EQ(a.capacity, 60);
        }
        expect_default_tail(a);
    }
    EXPECT_EQ(lengths_at_realloc, (std::vector<long>{1, 2, 4, 7, 11, 17, 26, 40}));
    EXPECT_EQ(capacities, (std::vector<long>{1, 3, 6, 10, 16, 25, 39, 60}));
    for (int i = 0; i < 60; i++) EXPECT_EQ(a[i], i);
}

TEST(foundation_array, ReserveTruncatesAndPadsWithDefaults)
{
    qovarray<int> a = make_ints({1, 2, 3, 4, 5});
    // Reserving below the length shrinks the length with it, dropping 4 and 5.
    ASSERT_EQ(a.reserve(3), qov::qovarray_success);
    EXPECT_EQ(a.capacity, 3);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));

    ASSERT_EQ(a.reserve(10), qov::qovarray_success);
    EXPECT_EQ(a.length, 3);
    EXPECT_EQ(a.capacity, 10);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));
    expect_default_tail(a);

    // Reserving the capacity the array already has must keep the same buffer.
    const int* same = a.data;
    EXPECT_EQ(a.reserve(10), qov::qovarray_success);
    EXPECT_EQ(a.data, same);

    // Zero and negative requests both free the storage and leave a null data pointer.
    for (long n : {0L, -5L}) {
        qovarray<int> b = make_ints({7, 8});
        EXPECT_EQ(b.reserve(n), qov::qovarray_success);
        EXPECT_EQ(b.length, 0);
        EXPECT_EQ(b.capacity, 0);
        EXPECT_EQ(b.data, nullptr);
    }
}

TEST(foundation_array, ResizeAllocatesExactlyAndDefaultsNewSlots)
{
    qovarray<int> a = make_ints({1, 2, 3, 4, 5, 6, 7});  // capacity 10 after the appends
    ASSERT_GT(a.capacity, 4);
    ASSERT_EQ(a.resize(4), qov::qovarray_success);
    EXPECT_EQ(a.capacity, 4);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3, 4}));

    ASSERT_EQ(a.resize(6), qov::qovarray_success);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3, 4, 0, 0}));

    // A negative size empties the array just as reserve does.
    ASSERT_EQ(a.resize(-1), qov::qovarray_success);
    EXPECT_EQ(a.length, 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.data, nullptr);
}

TEST(foundation_array, InsertPositions)
{
    qovarray<int> a = make_ints({1, 2, 3});
    // A negative position is refused and leaves the contents unchanged.
    EXPECT_EQ(a.insert(-1, 9), qov::qovarray_failure);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));

    EXPECT_EQ(a.insert(0, 9), qov::qovarray_success);
    EXPECT_EQ(contents(a), (std::vector<int>{9, 1, 2, 3}));
    EXPECT_EQ(a.insert(2, 8), qov::qovarray_success);
    EXPECT_EQ(contents(a), (std::vector<int>{9, 1, 8, 2, 3}));

    // The value lives inside the array and the insert reallocates or shifts under it.
    qovarray<int> b = make_ints({1, 2, 3});
    ASSERT_EQ(b.length, b.capacity);
    // The array is full, so this insert reallocates; the result 3 at the front shows the value was
    // read before the old buffer went away.
    EXPECT_EQ(b.insert(0, b[2]), qov::qovarray_success);
    EXPECT_EQ(contents(b), (std::vector<int>{3, 1, 2, 3}));
    EXPECT_EQ(b.insert(1, b[0]), qov::qovarray_success);
    EXPECT_EQ(contents(b), (std::vector<int>{3, 3, 1, 2, 3}));

    qovarray<int> c;
    // Inserting past the end of an empty array pads positions 0 to 6 with defaults, giving length
    // 8.
    EXPECT_EQ(c.insert(7, 5), qov::qovarray_success);
    EXPECT_EQ(contents(c), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 5}));
    expect_default_tail(c);
}

TEST(foundation_array, CopyIsDeepAndDropsGrowthAndSpareCapacity)
{
    qovarray<int> a = make_ints({4, 5, 6, 7});
    a.growth = 2.0;
    ASSERT_GT(a.capacity, a.length);

    qovarray<int> copy(a);
    // The copy constructor uses growth 1.5 and allocates exactly length slots, whatever the source
    // had.
    EXPECT_EQ(copy.growth, 1.5);
    EXPECT_EQ(copy.capacity, copy.length);
    EXPECT_EQ(contents(copy), contents(a));
    EXPECT_NE(copy.data, a.data);
    copy[0] = 99;
    EXPECT_EQ(a[0], 4);

    qovarray<int> target = make_ints({1});
    target.growth = 3.0;
    target = a;
    EXPECT_EQ(target.growth, 3.0);  // copy assignment keeps the target's growth
    EXPECT_EQ(contents(target), contents(a));
    // Self-assignment must keep the contents and must not free the buffer it copies from.
    target = target;
    EXPECT_EQ(contents(target), contents(a));
}

TEST(foundation_array, MovedFromArrayIsZeroedAndGrowsExactly)
{
    qovarray<int> a = make_ints({1, 2, 3});
    const int* storage = a.data;
    // The move constructor hands over the buffer pointer itself, without copying elements.
    qovarray<int> b(std::move(a));
    EXPECT_EQ(b.data, storage);
    EXPECT_EQ(contents(b), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.length, 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.growth, 0.0);
    EXPECT_EQ(a.data, nullptr);

    for (int i = 1; i <= 4; i++) {  // growth 0.0: every append reallocates to the exact length
        const int* before = a.data;
        ASSERT_EQ(a.append(i), qov::qovarray_success);
        EXPECT_NE(a.data, before);
        EXPECT_EQ(a.capacity, i);
    }

    qovarray<int> c = make_ints({9});
    // Move assignment also transfers the buffer and leaves the source with null data and growth 0.
    c = std::move(b);
    EXPECT_EQ(c.data, storage);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.growth, 0.0);
}

TEST(foundation_array, EqualityOnSmallAndParallelSizes)
{
    EXPECT_FALSE(make_ints({1, 2, 3}) == make_ints({1, 2, 3, 4}));
    EXPECT_TRUE(qovarray<int>() == qovarray<int>());
    EXPECT_TRUE(make_ints({1, 2}) != make_ints({1, 3}));

    qovarray<int> a, b;
    // 20000 elements give the comparison enough work to split into worker shares.
    ASSERT_EQ(a.resize(20000), qov::qovarray_success);
    for (long i = 0; i < a.length; i++) a[i] = (int)(i * 7);
    b = a;
    EXPECT_TRUE(a == b);
    for (long at : {0L, 9999L, 19999L}) {  // first, a middle and the last worker's share
        // Each one-element change must be found whichever share holds it; undoing it lets the next
        // probe start from equal arrays.
        b[at] += 1;
        EXPECT_FALSE(a == b) << "difference at " << at;
        b[at] -= 1;
    }

    RefuseWorkers all(~0ULL);  // every share is compared on the calling thread
    EXPECT_TRUE(a == b);
    b[19999] = -1;
    EXPECT_FALSE(a == b);
}

TEST(foundation_array, ArrayOfStringsCopiesElementsDeeply)
{
    // 6000 elements: the default fill and the element copies run through the parallel path.
    qovarray<qov::qovstring> a;
    ASSERT_EQ(a.resize(6000), qov::qovarray_success);
    for (long i = 0; i < a.length; i++) a[i].sprintf(16, "s%ld", i);
    qovarray<qov::qovstring> b(a);
    ASSERT_EQ(b.length, 6000);
    EXPECT_TRUE(a == b);
    // Distinct cstring pointers show each element was copied deeply, not shared.
    EXPECT_NE(b[5999].cstring, a[5999].cstring);
    EXPECT_TRUE(b[5999] == "s5999");
    // Growing the capacity keeps the strings and fills the new tail with empty strings.
    ASSERT_EQ(b.reserve(7000), qov::qovarray_success);
    EXPECT_TRUE(b[0] == "s0");
    EXPECT_EQ(b.data[6999].length, 0);  // default tail
    EXPECT_EQ(b.append(qov::qovstring("x")), qov::qovarray_success);
    EXPECT_TRUE(b[6000] == "x");
}
