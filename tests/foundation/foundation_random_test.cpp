// Seeded generators: documented sequences, draw ranges, and the array generators' sequential
// and per-worker streams (also when workers are refused).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/qovmathutiil25_random.hpp"

namespace qr = qov::rand;

namespace
{

// Bit k of the mask makes worker k be refused. The destructor clears the mask so that later tests
// run with every worker.
struct RefuseWorkers {
    explicit RefuseWorkers(unsigned long long mask) { qov::_intl_refuse_workers_mask = mask; }
    ~RefuseWorkers() { qov::_intl_refuse_workers_mask = 0; }
};

// Inputs found by an exhaustive search: the step from these seeds gives 0 and the largest seed.
const int seed_before_zero = 905802706;
const int seed_before_max = 645142416;

// The documented array layout: below 5000 the caller's stream; else worker k of n draws share
// [k q, k q + q) (the last to the end) from step^(k+1)(seed) + 13 k.
template <typename T, typename S, typename Draw>
std::vector<T> expected_array(long count, S* seed, S (*step)(S), Draw draw)
{
    std::vector<T> out((size_t)count);
    // qovmathutil25_threadpsz is the count at which the parallel layout starts; the tests below
    // treat it as 5000.
    if (count < qov::qovmathutil25_threadpsz) {
        for (auto& v : out) v = draw(seed);
        return out;
    }
    const int n = qov::_intl_worker_count(qov::qovmathutil25_maxthreads);
    const long q = count / n;
    for (int k = 0; k < n; k++) {
        *seed = step(*seed);
        S own = (S)(*seed + 13 * k);
        // For 10001 values over 8 workers, q is 1250, so worker 7 fills indices 8750 to 10000,
        // which is 1251 values.
        const long end = (k == n - 1) ? count : (k + 1) * q;
        for (long i = k * q; i < end; i++) out[(size_t)i] = draw(&own);
    }
    return out;
}

template <typename T>
std::vector<T> as_vector(const qov::qovarray<T>& a)
{
    // Copying the array's length elements lets whole results be compared with vector equality.
    return std::vector<T>(a.data, a.data + a.length);
}

}  // namespace

TEST(foundation_random, DocumentedSeedSequences)
{
    // These expected values pin the exact step, so any change to the generator's constants fails
    // here.
    EXPECT_EQ(qr::seed32_next(0), 293487);
    EXPECT_EQ(qr::seed32_next(293487), 476639486);
    EXPECT_EQ(qr::seed32_next(476639486), 35692460);
    EXPECT_EQ(qr::seed64_next(0), 293487L);
    EXPECT_EQ(qr::seed64_next(293487L), 352663957758L);

    // Wrapping products and negative seeds still land in range.
    for (int s : {1073741822, 2147483647, -1, -2147483647 - 1, 123456789}) {
        // Every next seed lies in [0, 1073741822], whatever the sign or size of the input.
        const int next = qr::seed32_next(s);
        EXPECT_GE(next, 0) << s;
        EXPECT_LE(next, 1073741822) << s;
    }
    for (long s : {4611686018427387902L, -1L, 9223372036854775807L}) {
        const long next = qr::seed64_next(s);
        EXPECT_GE(next, 0L) << s;
        EXPECT_LE(next, 4611686018427387902L) << s;
    }
    EXPECT_EQ(qr::seed32_next(seed_before_zero), 0);
    EXPECT_EQ(qr::seed32_next(seed_before_max), 1073741822);
}

TEST(foundation_random, UniformDraws)
{
    int s = 0;
    // rand stores the stepped seed and divides it by 1073741822, so draws lie in [0, 1] with both
    // ends reachable.
    EXPECT_DOUBLE_EQ(qr::rand(&s), 293487 / 1073741822.0);
    EXPECT_EQ(s, 293487);

    s = seed_before_max;
    EXPECT_EQ(qr::rand(&s), 1.0);
    s = seed_before_max;
    EXPECT_EQ(qr::randf(&s), 1.0f);
    s = seed_before_zero;
    EXPECT_EQ(qr::randf(&s), 0.0f);

    s = 42;
    for (int i = 0; i < 20000; i++) {
        const double d = qr::rand(&s);
        const float f = qr::randf(&s);
        ASSERT_TRUE(d >= 0.0 && d <= 1.0);
        ASSERT_TRUE(f >= 0.0f && f <= 1.0f);
    }
    // A null seed pointer gives 0.0.
    EXPECT_EQ(qr::rand(nullptr), 0.0);
}

TEST(foundation_random, RandintRanges)
{
    int s = 99;
    // A range with high <= low returns 0.
    EXPECT_EQ(qr::randint(5, 5, &s), 0);
    EXPECT_EQ(qr::randint(6, 5, &s), 0);
    EXPECT_EQ(s, 99);  // an empty range does not advance the seed

    struct Case {
        int low, high;
    };
    const Case cases[] = {{0, 10}, {-5, 5}, {1000, 1003}, {-1000000000, 1000000000}};
    for (const Case& c : cases) {
        std::vector<int> seen;
        for (int i = 0; i < 5000; i++) {
            const int before = s;
            const int v = qr::randint(c.low, c.high, &s);
            // Each draw advances the seed exactly one step.
            ASSERT_EQ(s, qr::seed32_next(before));
            ASSERT_GE(v, c.low);
            ASSERT_LT(v, c.high);
            // The width is computed in long because 1000000000 - -1000000000 overflows int. Only
            // ranges of at most 10 values are checked for full coverage.
            if (c.high - (long)c.low <= 10) seen.push_back(v);
        }
        if (c.high - (long)c.low <= 10) {
            for (int v = c.low; v < c.high; v++) {
                EXPECT_NE(std::count(seen.begin(), seen.end(), v), 0) << v << " never drawn";
            }
        }
    }
}

TEST(foundation_random, RandintlUsesTheFull64BitRange)
{
    struct Case {
        long low, high;
    };
    for (const Case& c : {Case{0, 1L << 40}, Case{-(1L << 40), 1L << 40}, Case{5, 9}}) {
        long s = 1;
        bool above_2_31 = false, negative = false;
        for (int i = 0; i < 20000; i++) {
            const long v = qr::randintl(c.low, c.high, &s);
            ASSERT_GE(v, c.low);
            ASSERT_LT(v, c.high);
            above_2_31 = above_2_31 || v >= (1L << 31);
            negative = negative || v < 0;
        }
        // Ranges wider than 2^32 must produce values that a 32-bit draw could not.
        if (c.high > (1L << 32)) {
            EXPECT_TRUE(above_2_31) << "low " << c.low;
        }
        if (c.low < -(1L << 32)) {
            EXPECT_TRUE(negative) << "low " << c.low;
        }
    }
    long s = 7;
    EXPECT_EQ(qr::randintl(3, 3, &s), 0L);
    EXPECT_EQ(s, 7L);
}

TEST(foundation_random, GaussianAdvancesTwiceAndIsStandardNormal)
{
    // A first uniform draw of 0 makes the result exactly 0, and the seed still advances twice,
    // ending at seed32_next(0).
    int s = seed_before_zero;  // the first uniform draw is 0
    EXPECT_EQ(qr::randgaussian(&s), 0.0);
    EXPECT_EQ(s, qr::seed32_next(0));
    s = seed_before_zero;
    EXPECT_EQ(qr::randgaussianf(&s), 0.0f);
    EXPECT_EQ(s, qr::seed32_next(0));

    s = 12345;
    const int n = 40000;
    double sum = 0, sumsq = 0, sumf = 0, sumsqf = 0;
    for (int i = 0; i < n; i++) {
        const double g = qr::randgaussian(&s);
        const double f = qr::randgaussianf(&s);
        sum += g;
        sumsq += g * g;
        sumf += f;
        sumsqf += f * f;
    }
    // With 40000 samples, the mean and mean square of a standard normal fall well inside these
    // margins.
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_NEAR(sumsq / n, 1.0, 0.05);
    EXPECT_NEAR(sumf / n, 0.0, 0.03);
    EXPECT_NEAR(sumsqf / n, 1.0, 0.05);
}

TEST(foundation_random, SeedSettersAndTimer)
{
    qr::seed32_set(17);
    qr::seed64_set(-5L);
    EXPECT_EQ(qr::dpr32_rseed, 17);
    EXPECT_EQ(qr::dpr64_rseed, -5L);

    const long before = (long)std::time(nullptr);
    qr::seed_init_timer();
    const long after = (long)std::time(nullptr);
    // Calendar seconds plus the processor milliseconds modulo 36000.
    EXPECT_GE((long)qr::dpr32_rseed, (long)(int)before);
    EXPECT_LT((long)qr::dpr32_rseed, (long)(int)after + 36000);
    EXPECT_GE(qr::dpr64_rseed, before);
    EXPECT_LT(qr::dpr64_rseed, after + 36000);
    // Both global seeds are reset to 0 so other tests do not inherit a timer seed.
    qr::seed32_set(0);
    qr::seed64_set(0);
}

TEST(foundation_random, KernelsFillOnlyTheirShare)
{
    std::vector<double> d(10001, -1.0);
    // Worker 7 of 8 over 10001 values writes only indices 8750 onward, drawing straight from the
    // seed 555 it is given.
    qr::qovarray_rand_threadf1<double>(7, 8, d.data(), 10001L, qr::rand, 555);
    int s = 555;
    for (long i = 0; i < 10001; i++) {
        const double want = (i >= 8750) ? qr::rand(&s) : -1.0;
        ASSERT_EQ(d[(size_t)i], want) << i;
    }
    std::vector<int> v(10001, -1);
    // Worker 0 of 8 writes only its share, indices 0 to 1249.
    qr::qovarray_rand_threadf2<int, int>(0, 8, v.data(), 10001L, qr::randint, 0, 10, 555);
    s = 555;
    for (long i = 0; i < 10001; i++) {
        const int want = (i < 1250) ? qr::randint(0, 10, &s) : -1;
        ASSERT_EQ(v[(size_t)i], want) << i;
    }
}

TEST(foundation_random, ArrayGeneratorsSequentialAndPerWorkerStreams)
{
    // 0 and negative counts give empty arrays. 4999 stays sequential, 5000 is the first parallel
    // count, and 10001 and 123457 leave a remainder for the last worker.
    for (long count : {0L, -3L, 1L, 4999L, 5000L, 10001L, 123457L}) {
        int s = 1000, model = 1000;
        EXPECT_EQ(as_vector(qr::qovarray_rand(count, &s)),
                  expected_array<double>(count < 0 ? 0 : count, &model, qr::seed32_next, qr::rand))
            << count;
        // The caller's seed must end where the model's does: stepped count times when sequential,
        // or once per worker when parallel.
        EXPECT_EQ(s, model);

        s = model = 3;
        EXPECT_EQ(as_vector(qr::qovarray_randf(count, &s)),
                  expected_array<float>(count < 0 ? 0 : count, &model, qr::seed32_next, qr::randf));
        EXPECT_EQ(s, model);

        s = model = 77;
        EXPECT_EQ(as_vector(qr::qovarray_randint(count, -4, 9, &s)),
                  expected_array<int>(count < 0 ? 0 : count, &model, qr::seed32_next,
                                      [](int* p) { return qr::randint(-4, 9, p); }));
        EXPECT_EQ(s, model);

        long sl = 8, modell = 8;
        const long wide = 1L << 40;
        EXPECT_EQ(as_vector(qr::qovarray_randintl(count, -wide, wide, &sl)),
                  expected_array<long>(count < 0 ? 0 : count, &modell, qr::seed64_next,
                                       [=](long* p) { return qr::randintl(-wide, wide, p); }));
        EXPECT_EQ(sl, modell);
    }
    // A null seed pointer gives an empty array.
    EXPECT_EQ(qr::qovarray_rand(10, nullptr).length, 0);
}

TEST(foundation_random, RefusedWorkersWarnAndTheirSharesAreStillFilled)
{
    const int n = qov::_intl_worker_count(qov::qovmathutil25_maxthreads);
    int s = 31;
    const std::vector<double> normal = as_vector(qr::qovarray_rand(20000, &s));
    long sl = 31;
    const std::vector<long> normall = as_vector(qr::qovarray_randintl(20000, 0, 1000, &sl));

    // The masks cover two cases: every worker refused, and only the last one refused.
    for (unsigned long long mask : {~0ULL, 1ULL << (n - 1)}) {
        RefuseWorkers refuse(mask);
        std::string want1, want2;
        for (int k = 0; k < n; k++) {
            if (!((mask >> k) & 1ULL)) continue;
            // Each refused worker prints one warning line, in worker order, with a different
            // function name for each generator.
            want1 += "warning: qovarray_random_threadexec1:: thread " + std::to_string(k) +
                     " failed to allocate.\n";
            want2 += "warning: qovarray_random_threadexec2:: thread " + std::to_string(k) +
                     " failed to allocate.\n";
        }
        int s2 = 31;
        testing::internal::CaptureStdout();
        const std::vector<double> got = as_vector(qr::qovarray_rand(20000, &s2));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), want1);
        // Shares of refused workers are still filled with the same values, and the caller's seed
        // ends where it does with no refusals.
        EXPECT_EQ(got, normal);
        EXPECT_EQ(s2, s);

        long sl2 = 31;
        testing::internal::CaptureStdout();
        const std::vector<long> gotl = as_vector(qr::qovarray_randintl(20000, 0, 1000, &sl2));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), want2);
        EXPECT_EQ(gotl, normall);
        EXPECT_EQ(sl2, sl);
    }
}
