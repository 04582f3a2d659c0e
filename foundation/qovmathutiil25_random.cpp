/*
 * Linear congruential draws over a seed the caller holds. seed32_next and seed64_next advance the
 * state, and the scalar draws turn each new state into a number. The array generators pass these
 * draws and step functions to the threaded templates in the header. The global seeds are only
 * written by the setters and the timer; the draws advance whatever seed they are handed.
 */
#include "foundation/qovmathutiil25_random.hpp"

#include <cmath>
#include <ctime>

#include "foundation/qovmathutil25_mathfns1.hpp"

namespace qov
{
namespace rand
{

// Both start at 0, so a program that draws from them without seeding gets the same sequence on
// every run.
int dpr32_rseed = 0;
long dpr64_rseed = 0;

int seed32_next(int seed)
{
    // The product and sum are formed unsigned, so overflow wraps instead of being undefined; mod
    // then brings a wrapped negative value back into 0 .. dpr32_mod - 1. From 0 the first step
    // gives 293487; from 1 it gives 1201633 + 293487 = 1495120.
    const int wrapped = (int)((unsigned int)seed * (unsigned int)dpr32_mult1 +
                              (unsigned int)dpr32_add1);
    return qov::mod(wrapped, dpr32_mod);
}

long seed64_next(long seed)
{
    const long wrapped = (long)((unsigned long)seed * (unsigned long)dpr64_mult1 +
                                (unsigned long)dpr64_add1);
    return qov::mod(wrapped, dpr64_mod);
}

double rand(int* seed)
{
    if (seed == nullptr) return 0.0;
    *seed = seed32_next(*seed);
    return (double)*seed / 1073741822.0;
}

float randf(int* seed)
{
    if (seed == nullptr) return 0.0f;
    *seed = seed32_next(*seed);
    return (float)*seed * 9.313226e-10f;
}

int randint(int low, int high, int* seed)
{
    // The span is taken unsigned to avoid signed overflow: low -5, high 5 gives 10. A span beyond
    // INT_MAX wraps negative and the call returns 0.
    const int range = (int)((unsigned int)high - (unsigned int)low);
    if (range <= 0 || seed == nullptr) return 0;
    *seed = seed32_next(*seed);
    // The seed is never negative after a step, so the remainder lies in [0, range). With low 10,
    // high 20 and a seed of 1495120, the result is 10 + 0 = 10.
    return (int)((unsigned int)low + (unsigned int)(*seed % range));
}

long randintl(long low, long high, long* seed)
{
    const long range = (long)((unsigned long)high - (unsigned long)low);
    if (range <= 0 || seed == nullptr) return 0;
    *seed = seed64_next(*seed);
    return (long)((unsigned long)low + (unsigned long)(*seed % range));
}

double randgaussian(int* seed)
{
    if (seed == nullptr) return 0.0;
    const double u1 = rand(seed);
    const double u2 = rand(seed);
    // log(0) is infinite, so a first draw of exactly 0 returns 0 instead of a value.
    if (!(u1 > 0.0)) return 0.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

float randgaussianf(int* seed)
{
    if (seed == nullptr) return 0.0f;
    const float u1 = randf(seed);
    const float u2 = randf(seed);
    if (!(u1 > 0.0f)) return 0.0f;
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * u2);
}

void seed32_set(int seed)
{
    dpr32_rseed = seed;
}

void seed64_set(long seed)
{
    dpr64_rseed = seed;
}

// Processor time in milliseconds, wrapped to [0, 36000).
static long _local_clockpart()
{
    const double ms = (double)std::clock() / 1000000.0 * 1000.0;
    return (long)std::fmod(ms, 36000.0);
}

void seed_init_timer()
{
    // The calendar time is cut to 32 bits, and the sum is unsigned so it wraps rather than
    // overflowing.
    const int t32 = (int)(unsigned int)(unsigned long)std::time(nullptr);
    dpr32_rseed = (int)((unsigned int)t32 + (unsigned int)_local_clockpart());
    const long t64 = (long)std::time(nullptr);
    dpr64_rseed = (long)((unsigned long)t64 + (unsigned long)_local_clockpart());
}

qovarray<double> qovarray_rand(long count, int* seed)
{
    qovarray<double> arr;
    // rand is the per-element draw. seed advances by count steps below the threshold, or by one
    // step per worker above it.
    qovarray_random_threadexec1<double>(&arr, count, rand, seed);
    return arr;
}

qovarray<float> qovarray_randf(long count, int* seed)
{
    qovarray<float> arr;
    qovarray_random_threadexec1<float>(&arr, count, randf, seed);
    return arr;
}

qovarray<int> qovarray_randint(long count, int low, int high, int* seed)
{
    qovarray<int> arr;
    qovarray_random_threadexec2<int, int>(&arr, count, randint, seed32_next, low, high, seed);
    return arr;
}

qovarray<long> qovarray_randintl(long count, long low, long high, long* seed)
{
    qovarray<long> arr;
    qovarray_random_threadexec2<long, long>(&arr, count, randintl, seed64_next, low, high, seed);
    return arr;
}

}  // namespace rand
}  // namespace qov
