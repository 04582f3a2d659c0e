// The parallel helpers: how the kernels cut a range, threaded_execute's workers, and the fills
// and copies at and above the parallel threshold, also with refused workers.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/qovarray.hpp"

namespace
{

struct RefuseWorkers {
    explicit RefuseWorkers(unsigned long long mask) { qov::_intl_refuse_workers_mask = mask; }
    ~RefuseWorkers() { qov::_intl_refuse_workers_mask = 0; }
};

struct SplitCase {
    int n;
    long count;
};

// For each kernel run alone as worker k of n over a fresh buffer, which indices it wrote:
// returns owner[i] = k, or -1 when nobody wrote i, or -2 when two workers did.
template <typename RunK>
std::vector<int> owners(int n, long count, RunK run_k)
{
    std::vector<int> owner((size_t)count, -1);
    for (int k = 0; k < n; k++) {
        std::vector<int> buf((size_t)count, 0);
        run_k(k, n, buf.data());
        for (long i = 0; i < count; i++)
            if (buf[(size_t)i] != 0) owner[(size_t)i] = (owner[(size_t)i] == -1) ? k : -2;
    }
    return owner;
}

// Worker k's share is [q k, q (k + 1)), the last one's runs to the end.
void expect_contiguous_split(const std::vector<int>& owner, int n, long q)
{
    const long count = (long)owner.size();
    for (long i = 0; i < count; i++) {
        long expect = (q > 0) ? i / q : n - 1;
        if (expect > n - 1) expect = n - 1;
        ASSERT_EQ(owner[(size_t)i], expect) << "index " << i << " of " << count << ", n " << n;
    }
}

const SplitCase split_cases[] = {
    {8, 10001}, {8, 10000}, {2, 5000}, {3, 5000}, {1, 7}, {50, 5049}, {8, 9},
};

}  // namespace

TEST(foundation_parallel, BufferSetKernelSharesWithRemainderToLast)
{
    for (const SplitCase& c : split_cases) {
        std::vector<int> owner = owners(c.n, c.count, [&](int k, int n, int* buf) {
            qov::buffer_set_tf(k, n, buf, 0L, c.count, 1);
        });
        expect_contiguous_split(owner, c.n, c.count / c.n);
    }
    // 8 workers, 10001 elements: seven shares of 1250 and a last one of 1251.
    std::vector<int> owner = owners(8, 10001, [](int k, int n, int* buf) {
        qov::buffer_set_tf(k, n, buf, 0L, 10001L, 1);
    });
    std::vector<long> sizes(8, 0);
    for (int o : owner) sizes[(size_t)o]++;
    EXPECT_EQ(sizes, (std::vector<long>{1250, 1250, 1250, 1250, 1250, 1250, 1250, 1251}));
}

TEST(foundation_parallel, BufferSetKernelGivesOneElementSharesBelowWorkerCount)
{
    // 3 elements over 8 workers: the share is at least one element, so workers 0-2 take one
    // each and the others none.
    std::vector<int> owner = owners(8, 3, [](int k, int n, int* buf) {
        qov::buffer_set_tf(k, n, buf, 0L, 3L, 1);
    });
    EXPECT_EQ(owner, (std::vector<int>{0, 1, 2}));
}

TEST(foundation_parallel, CastCopyKernelSharesWithOffsets)
{
    for (const SplitCase& c : split_cases) {
        std::vector<int> src((size_t)c.count + 5);
        for (size_t i = 0; i < src.size(); i++) src[i] = (int)i + 1;
        std::vector<int> owner = owners(c.n, c.count + 3, [&](int k, int n, int* buf) {
            qov::buffer_cast_copy_tf(k, n, buf, src.data(), 3L, 5L, c.count);
        });
        // The first three destination slots lie before dstoffset: nobody may write them.
        for (int i = 0; i < 3; i++) ASSERT_EQ(owner[(size_t)i], -1);
        expect_contiguous_split(std::vector<int>(owner.begin() + 3, owner.end()), c.n,
                                c.count / c.n);
    }
}

TEST(foundation_parallel, CastCopyConvertsBetweenTypes)
{
    std::vector<double> src(12000);
    for (size_t i = 0; i < src.size(); i++) src[i] = (double)i + 0.75;
    std::vector<int> dst(12000, -1);
    ASSERT_EQ(qov::buffer_cast_copy(dst.data(), src.data(), 12000L), qov::qovarray_success);
    for (size_t i = 0; i < dst.size(); i++) ASSERT_EQ(dst[i], (int)i);
}

namespace
{

// What threaded_execute did: who ran each worker index, and how often.
struct Calls {
    std::atomic<int> total{0};
    std::atomic<int> count_n{0};
    std::thread::id who[64];
    int times[64] = {};
};

void record_kernel(int k, int n, Calls* calls)
{
    calls->who[k] = std::this_thread::get_id();
    calls->times[k]++;
    calls->count_n = n;
    calls->total++;
}

}  // namespace

TEST(foundation_parallel, ThreadedExecuteRunsSmallWorkOnCaller)
{
    Calls calls;
    EXPECT_EQ(qov::threaded_execute(record_kernel, 4999L, &calls), qov::qovarray_success);
    EXPECT_EQ(calls.total.load(), 1);
    EXPECT_EQ(calls.count_n.load(), 1);
    EXPECT_EQ(calls.who[0], std::this_thread::get_id());
}

TEST(foundation_parallel, ThreadedExecuteStartsOneWorkerPerProcessorAndJoinsAll)
{
    const int n = qov::_intl_worker_count(qov::qovmathutil25_maxthreads);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 50);
    Calls calls;
    EXPECT_EQ(qov::threaded_execute(record_kernel, 5000L, &calls), qov::qovarray_success);
    EXPECT_EQ(calls.total.load(), n);  // all joined: every call is visible on return
    EXPECT_EQ(calls.count_n.load(), n);
    for (int k = 0; k < n; k++) {
        EXPECT_EQ(calls.times[k], 1) << "worker " << k;
        EXPECT_NE(calls.who[k], std::this_thread::get_id()) << "worker " << k;
    }
}

TEST(foundation_parallel, RefusedWorkersRunOnTheCallingThread)
{
    const int n = qov::_intl_worker_count(qov::qovmathutil25_maxthreads);
    for (unsigned long long mask : {~0ULL, 1ULL, 1ULL << (n - 1)}) {
        RefuseWorkers refuse(mask);
        Calls calls;
        EXPECT_EQ(qov::threaded_execute(record_kernel, 100000L, &calls), qov::qovarray_success);
        EXPECT_EQ(calls.total.load(), n);
        for (int k = 0; k < n; k++) {
            EXPECT_EQ(calls.times[k], 1);
            const bool refused = (mask >> k) & 1ULL;
            EXPECT_EQ(calls.who[k] == std::this_thread::get_id(), refused) << "worker " << k;
        }
    }
}

TEST(foundation_parallel, FillAndCopyCoverExactlyTheirRange)
{
    struct Case {
        long start, end;
        unsigned long long refuse;
    };
    const Case cases[] = {
        {0, 4999, 0}, {0, 5000, 0}, {7, 10008, 0}, {7, 10008, ~0ULL}, {3, 60003, 1ULL},
        {10, 5, 0},   {-3, 2, 0},
    };
    for (const Case& c : cases) {
        RefuseWorkers refuse(c.refuse);
        std::vector<unsigned char> buf(60010, 0xAA);
        EXPECT_EQ(qov::buffer_set(buf.data(), c.start, c.end, (unsigned char)0x11),
                  qov::qovarray_success);
        const long a = (c.start < 0) ? 0 : c.start;
        for (long i = 0; i < (long)buf.size(); i++) {
            const unsigned char want = (i >= a && i < c.end) ? 0x11 : 0xAA;
            ASSERT_EQ(buf[(size_t)i], want) << "index " << i << ", range " << c.start << ".."
                                            << c.end;
        }
        if (c.end <= a) continue;
        std::vector<unsigned char> dst(buf.size(), 0);
        const long n = c.end - a;
        EXPECT_EQ(qov::buffer_cast_copy(dst.data(), buf.data(), 2L, a, n), qov::qovarray_success);
        for (long i = 0; i < (long)dst.size(); i++) {
            const unsigned char want = (i >= 2 && i < 2 + n) ? 0x11 : 0;
            ASSERT_EQ(dst[(size_t)i], want) << "index " << i;
        }
    }
}

TEST(foundation_parallel, ReserveKeepsElementsWhenWorkersAreRefused)
{
    RefuseWorkers refuse(~0ULL);
    qov::qovarray<long> a;
    ASSERT_EQ(a.resize(30000), qov::qovarray_success);
    for (long i = 0; i < a.length; i++) a[i] = i + 1;
    ASSERT_EQ(a.reserve(45000), qov::qovarray_success);
    for (long i = 0; i < 30000; i++) ASSERT_EQ(a[i], i + 1);
    for (long i = 30000; i < 45000; i++) ASSERT_EQ(a.data[i], 0);
}
