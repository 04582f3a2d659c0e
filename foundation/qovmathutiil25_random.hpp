#ifndef QOVMATHUTIIL25_RANDOM_HPP
#define QOVMATHUTIIL25_RANDOM_HPP

// Seeded linear congruential generators (32- and 64-bit), uniform and Gaussian draws, and
// generators that fill a whole qovarray, in parallel from 5000 elements on. A seed is the
// whole state of a stream: it is advanced in place through the pointer it is passed by.
// Nothing here is synchronised; one seed must not be advanced by two threads at once.

#include <cstdio>
#include <thread>
#include <type_traits>

#include "foundation/qovarray.hpp"

namespace qov
{
namespace rand
{

const int dpr32_mult1 = 1201633;
const int dpr32_add1 = 293487;
const int dpr32_mod = 1073741823;  // 2^30 - 1
const long dpr64_mult1 = 1201633;
const long dpr64_add1 = 293487;
const long dpr64_mod = 4611686018427387903L;  // 2^62 - 1

// Global seeds, 0 at start; only the seed setters and generators handed their address write
// them.
extern int dpr32_rseed;
extern long dpr64_rseed;

// mod(seed * mult + add, modulus), the product and sum wrapping in the seed's width: a value in
// 0 .. modulus - 1.
int seed32_next(int seed);
long seed64_next(long seed);

// Each draw advances the seed once (randgaussian twice). A null seed gives 0 and advances
// nothing.
double rand(int* seed);   // seed / 1073741822.0, so 0 and 1 are both possible
float randf(int* seed);   // seed * 2^-30 in float; the largest seeds give exactly 1.0
// low + (seed mod (high - low)), in [low, high - 1]; 0 without advancing when high - low
// (wrapping) is not positive.
int randint(int low, int high, int* seed);
long randintl(long low, long high, long* seed);
double randgaussian(int* seed);  // Box-Muller, cosine branch; 0 when the first draw is 0
float randgaussianf(int* seed);

void seed32_set(int seed);
void seed64_set(long seed);
// Both global seeds from the calendar time plus the processor time in milliseconds mod 36000.
void seed_init_timer();

// count draws (empty for count <= 0, or when the storage cannot be had). Below 5000 elements
// they are the caller's stream in order. From 5000 on, worker k of n (one per processor, at
// most 50) draws its share from its own seed, made by advancing the caller's seed one step and
// adding 13 k; so such an array depends on the processor count, and the caller's seed ends
// advanced by n steps.
qovarray<double> qovarray_rand(long count, int* seed);
qovarray<float> qovarray_randf(long count, int* seed);
qovarray<int> qovarray_randint(long count, int low, int high, int* seed);
qovarray<long> qovarray_randintl(long count, long low, long high, long* seed);

// Kernels of the array generators: worker k of n fills data[share) from its own seed.
template <typename T>
void qovarray_rand_threadf1(int k, int n, T* data, long length, T (*draw)(int*), int seed)
{
    long a, b;
    _intl_share(k, n, length, 0, &a, &b);
    for (long i = a; i < b; i++) data[i] = draw(&seed);
}

template <typename T, typename S>
void qovarray_rand_threadf2(int k, int n, T* data, long length, T (*draw)(T, T, S*), T low,
                            T high, S seed)
{
    long a, b;
    _intl_share(k, n, length, 0, &a, &b);
    for (long i = a; i < b; i++) data[i] = draw(low, high, &seed);
}

// The parallel scheme both kinds share: derive the worker seeds on the calling thread, start
// the workers, run the share of any worker that could not be started here (after a warning),
// join them all. start(k, n, workerseed) starts worker k; run(k, n, workerseed) runs it here.
template <typename S, typename Start, typename Run>
void _intl_random_spread(const char* who, S (*step)(S), S* seed, Start start, Run run)
{
    const int n = _intl_worker_count(qovmathutil25_maxthreads);
    S seeds[qovmathutil25_maxthreads];
    std::thread* workers[qovmathutil25_maxthreads] = {};
    for (int k = 0; k < n; k++) {
        *seed = step(*seed);
        using U = typename std::make_unsigned<S>::type;
        seeds[k] = (S)((U)*seed + (U)13 * (U)k);
    }
    for (int k = 0; k < n; k++) {
        workers[k] = start(k, n, seeds[k]);
        if (workers[k] == nullptr)
            std::printf("warning: %s:: thread %d failed to allocate.\n", who, k);
    }
    for (int k = 0; k < n; k++)
        if (workers[k] == nullptr) run(k, n, seeds[k]);
    for (int k = 0; k < n; k++) {
        if (workers[k] == nullptr) continue;
        workers[k]->join();
        delete workers[k];
    }
}

// Generators of the rand and randf kinds.
template <typename T>
void qovarray_random_threadexec1(qovarray<T>* arr, long count, T (*draw)(int*), int* seed)
{
    arr->resize(0);
    if (count <= 0 || seed == nullptr) return;
    if (arr->resize(count) != qovarray_success) return;
    if (count < qovmathutil25_threadpsz) {
        for (long i = 0; i < count; i++) arr->data[i] = draw(seed);
        return;
    }
    T* data = arr->data;
    _intl_random_spread(
        "qovarray_random_threadexec1", seed32_next, seed,
        [&](int k, int n, int s) {
            return _intl_start_worker(k, n, qovarray_rand_threadf1<T>, data, count, draw, s);
        },
        [&](int k, int n, int s) { qovarray_rand_threadf1<T>(k, n, data, count, draw, s); });
}

// Generators of the randint and randintl kinds.
template <typename T, typename S>
void qovarray_random_threadexec2(qovarray<T>* arr, long count, T (*draw)(T, T, S*),
                                 S (*step)(S), T low, T high, S* seed)
{
    arr->resize(0);
    if (count <= 0 || seed == nullptr) return;
    if (arr->resize(count) != qovarray_success) return;
    if (count < qovmathutil25_threadpsz) {
        for (long i = 0; i < count; i++) arr->data[i] = draw(low, high, seed);
        return;
    }
    T* data = arr->data;
    _intl_random_spread(
        "qovarray_random_threadexec2", step, seed,
        [&](int k, int n, S s) {
            return _intl_start_worker(k, n, qovarray_rand_threadf2<T, S>, data, count, draw, low,
                                      high, s);
        },
        [&](int k, int n, S s) {
            qovarray_rand_threadf2<T, S>(k, n, data, count, draw, low, high, s);
        });
}

}  // namespace rand
}  // namespace qov

#endif
