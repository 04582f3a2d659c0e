#ifndef QOVARRAY_HPP
#define QOVARRAY_HPP

// Growable array qovarray<T> and the parallel helpers it rests on: buffer_set, buffer_cast_copy
// and the parallel-for threaded_execute.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>

#include "foundation/qovbigalloc.hpp"

namespace qov
{

const int qovarray_success = 1;
const int qovarray_failure = -1;

const int qovmathutil25_threadpsz = 5000;  // smallest work size spread over worker threads
const int qovmathutil25_maxthreads = 50;   // most workers one call starts

// Test seam: bit k set refuses to start worker k (as if the platform had refused it).
// Production code never sets it.
inline unsigned long long _intl_refuse_workers_mask = 0;

// Workers one parallel call starts: the processor count, at least 1, at most `maxthreads`.
inline int _intl_worker_count(int maxthreads)
{
    int n = (int)std::thread::hardware_concurrency();
    if (n < 1) n = 1;
    if (n > maxthreads) n = maxthreads;
    return n;
}

// Starts kernel(k, n, args...) on a new thread; null when no thread could be had.
template <typename F, typename... Args>
std::thread* _intl_start_worker(int k, int n, F kernel, const Args&... args)
{
    if (k < 64 && (_intl_refuse_workers_mask >> k) & 1ULL) return nullptr;
    std::thread* t = new (std::nothrow) std::thread;
    if (t == nullptr) return nullptr;
    try {
        *t = std::thread(kernel, k, n, args...);
    } catch (...) {  // the platform refused the thread: the caller runs the share itself
        delete t;
        return nullptr;
    }
    return t;
}

// Runs kernel(k, n, args...) over a work size N: on the calling thread below 5000, else one
// worker per processor (at most `maxthreads`), each with its own copies of args. A worker that
// cannot be started has its share run on the calling thread once the others are running, so no
// share is ever skipped. Every worker is joined, in index order, before returning.
template <typename F, typename... Args>
int _intl_threaded_execute(int maxthreads, F kernel, long N, Args... args)
{
    if (N < qovmathutil25_threadpsz) {
        kernel(0, 1, args...);
        return qovarray_success;
    }
    const int n = _intl_worker_count(maxthreads);
    std::thread* workers[64] = {};
    for (int k = 0; k < n; k++) workers[k] = _intl_start_worker(k, n, kernel, args...);
    for (int k = 0; k < n; k++)
        if (workers[k] == nullptr) kernel(k, n, args...);
    for (int k = 0; k < n; k++) {
        if (workers[k] == nullptr) continue;
        workers[k]->join();
        delete workers[k];
        workers[k] = nullptr;
    }
    return qovarray_success;
}

template <typename F, typename... Args>
int threaded_execute(F kernel, long N, Args... args)
{
    return _intl_threaded_execute(qovmathutil25_maxthreads, kernel, N, args...);
}

// Share [*a, *b) of worker k of n over `count` elements; the last worker takes the remainder.
inline void _intl_share(int k, int n, long count, long minshare, long* a, long* b)
{
    long q = (n <= 0) ? count : count / n;
    if (q < minshare) q = minshare;
    *a = q * k;
    *b = (k == n - 1) ? count : q * (k + 1);
    if (*a > count) *a = count;
    if (*b > count) *b = count;
}

template <typename T>
void buffer_set_tf(int k, int n, T* buf, long start, long end, T value)
{
    long count = end - start;
    if (count < 0) count = 0;
    long a, b;
    _intl_share(k, n, count, 1, &a, &b);
    if (a < b) std::fill(buf + start + a, buf + start + b, value);  // memset for bytes
}

// buf[start] ... buf[end - 1] = value; start and end are clamped to 0 and to start.
template <typename T>
int buffer_set(T* buf, long start, long end, T value)
{
    if (start < 0) start = 0;
    if (end < 0) end = 0;
    if (end < start) end = start;
    const long count = end - start;
    if (count >= qovmathutil25_threadpsz)
        return threaded_execute(buffer_set_tf<T>, count, buf, start, end, value);
    if (count > 0) std::fill(buf + start, buf + end, value);
    return qovarray_success;
}

// dst[0, count) = src[0, count) converted; between equal types a plain copy (memmove for
// trivially copyable ones), so no temporary is made per element.
template <typename D, typename S>
void _intl_cast_copy_run(D* dst, const S* src, long count)
{
    if (count <= 0) return;
    if constexpr (std::is_same<D, S>::value) {
        std::copy(src, src + count, dst);
    } else {
        for (long i = 0; i < count; i++) dst[i] = (D)src[i];
    }
}

template <typename D, typename S>
void buffer_cast_copy_tf(int k, int n, D* dst, const S* src, long dstoffset, long srcoffset, long N)
{
    long a, b;
    _intl_share(k, n, N, 0, &a, &b);
    if (a < b) _intl_cast_copy_run(dst + dstoffset + a, src + srcoffset + a, b - a);
}

// dst[dstoffset + i] = src[srcoffset + i] converted, for 0 <= i < N, in parallel from 5000 on.
template <typename D, typename S>
int buffer_cast_copy(D* dst, const S* src, long dstoffset, long srcoffset, long N)
{
    return threaded_execute(buffer_cast_copy_tf<D, S>, N, dst, src, dstoffset, srcoffset, N);
}

template <typename D, typename S>
int buffer_cast_copy(D* dst, const S* src, long N)
{
    if (N >= qovmathutil25_threadpsz) return buffer_cast_copy(dst, src, 0L, 0L, N);
    _intl_cast_copy_run(dst, src, N);
    return qovarray_success;
}

template <typename T> class qovarray;

template <typename T>
void qovarray_operator_comp_tf(const qovarray<T>* a, const qovarray<T>* b, qovarray<bool>* flags,
                               int k, int n);

// Generic growable array. Owns its elements; every slot in [length, capacity) holds T().
// `growth` is applied only by insert and its callers; reserve and resize allocate exactly.
template <typename T>
class qovarray
{
  public:
    long length = 0;
    long capacity = 0;
    double growth = 1.5;
    T* data = nullptr;

    qovarray() = default;

    qovarray(const qovarray<T>& other)
    {
        if (resize(other.length) == qovarray_success) buffer_cast_copy(data, other.data, length);
    }

    qovarray(qovarray<T>&& other) noexcept
        : length(other.length), capacity(other.capacity), growth(other.growth), data(other.data)
    {
        other._intl_zero();
    }

    ~qovarray()
    {
        delete[] data;
        data = nullptr;
        length = 0;
        capacity = 0;
        growth = 1.5;
    }

    qovarray<T>& operator=(const qovarray<T>& other)
    {
        if (this == &other) return *this;
        if (resize(other.length) == qovarray_success) buffer_cast_copy(data, other.data, length);
        return *this;
    }

    qovarray<T>& operator=(qovarray<T>&& other) noexcept
    {
        if (this == &other) return *this;
        delete[] data;
        length = other.length;
        capacity = other.capacity;
        growth = other.growth;
        data = other.data;
        other._intl_zero();
        return *this;
    }

    long size() const { return length; }

    T& operator[](long i) { return data[i]; }
    const T& operator[](long i) const { return data[i]; }
    T& at(long i) { return data[i]; }
    const T& at(long i) const { return data[i]; }

    // Makes the capacity exactly n, truncating the length when n is below it. On failure the
    // array keeps its storage, length and elements.
    int reserve(long n)
    {
        void* probe = std::malloc(16);
        if (probe == nullptr) {
            std::puts("HEAP CORRUPTED before reserve()!");
            return qovarray_failure;
        }
        std::free(probe);

        if (n <= 0) {
            delete[] data;
            data = nullptr;
            length = 0;
            capacity = 0;
            return qovarray_success;
        }
        if (n == capacity) return qovarray_success;

        T* fresh = new (std::nothrow) T[n];
        if (fresh == nullptr) return qovarray_failure;
        _intl_bigadvise(fresh, (size_t)n * sizeof(T));  // large arrays fault in huge pages
        int res = buffer_set(fresh, 0, n, T());
        if (res == qovarray_success && data != nullptr)
            res = buffer_cast_copy(fresh, data, capacity < n ? capacity : n);
        if (res != qovarray_success) {
            delete[] fresh;
            return qovarray_failure;
        }
        delete[] data;
        data = fresh;
        capacity = n;
        if (length > n) length = n;
        return qovarray_success;
    }

    int resize(long n)
    {
        if (n < 0) n = 0;
        if (reserve(n) != qovarray_success) return qovarray_failure;
        length = n;
        return qovarray_success;
    }

    // Sets the length to n, growing the storage by `growth` when it is too small and shrinking
    // it only when n falls below capacity / growth.
    int resize_insert(long n)
    {
        if (n <= 0) {
            if (reserve(0) != qovarray_success) return qovarray_failure;
            length = 0;
            return qovarray_success;
        }
        long target = n;
        if (growth > 1.0) {
            if (capacity < n) {
                target = (long)((double)n * growth);
                if (target < n) target = n;
            } else {
                long t = (long)((double)capacity * (1.0 / growth));
                if (n >= t) {
                    length = n;
                    return qovarray_success;
                }
            }
        }
        if (reserve(target) != qovarray_success) return qovarray_failure;
        length = n;
        return qovarray_success;
    }

    // Puts a copy of value at pos, shifting the tail up; a pos past the end leaves default
    // elements in between.
    int insert(long pos, const T& value)
    {
        if (pos < 0) return qovarray_failure;
        if (pos <= length) {
            T copy = value;  // value may live inside this array
            const long oldlength = length;
            if (resize_insert(length + 1) != qovarray_success) return qovarray_failure;
            for (long i = oldlength; i > pos; i--) data[i] = std::move(data[i - 1]);
            data[pos] = std::move(copy);
        } else {
            T copy = value;
            if (resize_insert(pos + 1) != qovarray_success) return qovarray_failure;
            data[pos] = std::move(copy);
        }
        return qovarray_success;
    }

    int append(const T& value) { return insert(length, value); }
    int push_back(const T& value) { return insert(length, value); }
    int shrink_to_fit() { return reserve(length); }

    bool operator==(const qovarray<T>& other) const
    {
        if (length != other.length) return false;
        if (length == 0) return true;
        if (length < qovmathutil25_threadpsz) {
            for (long i = 0; i < length; i++)
                if (data[i] != other.data[i]) return false;
            return true;
        }
        return _intl_parallel_equal(other);
    }

    bool operator!=(const qovarray<T>& other) const { return !(*this == other); }

  private:
    void _intl_zero()
    {
        length = 0;
        capacity = 0;
        growth = 0.0;
        data = nullptr;
    }

    bool _intl_parallel_equal(const qovarray<T>& other) const
    {
        const int n = _intl_worker_count(qovmathutil25_maxthreads);
        qovarray<bool> flags;
        if (flags.resize(n) != qovarray_success) return false;
        std::thread* workers[64] = {};
        for (int k = 0; k < n; k++) {
            workers[k] = _intl_start_worker(k, n, _intl_comp_worker, this, &other, &flags);
        }
        for (int k = 0; k < n; k++)
            if (workers[k] == nullptr) qovarray_operator_comp_tf(this, &other, &flags, k, n);
        bool equal = true;
        for (int k = 0; k < n; k++) {
            if (workers[k] != nullptr) {
                workers[k]->join();
                delete workers[k];
            }
            equal = equal && flags[k];
        }
        flags.resize(0);
        return equal;
    }

    // Adapts the comparison kernel, whose index and count come last, to the worker start.
    static void _intl_comp_worker(int k, int n, const qovarray<T>* a, const qovarray<T>* b,
                                  qovarray<bool>* flags)
    {
        qovarray_operator_comp_tf(a, b, flags, k, n);
    }
};

template <typename T>
void qovarray_operator_comp_tf(const qovarray<T>* a, const qovarray<T>* b, qovarray<bool>* flags,
                               int k, int n)
{
    int q = (n > 1) ? (int)(a->length / n) : (int)a->length;
    int i0 = q * k;
    int i1 = (k == n - 1) ? (int)a->length : q * (k + 1);
    (*flags)[k] = true;
    for (int i = i0; i < i1; i++) {
        if (a->data[i] != b->data[i]) {
            (*flags)[k] = false;
            return;
        }
    }
}

}  // namespace qov

#endif
