// Glyph rendering spread over worker threads, with progress on the calling thread.

#include "font/builder/render_pool.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace qov
{
namespace atlas
{

namespace
{

// Tasks are claimed in batches of this size through one atomic counter, so workers touch the
// shared counter once per batch rather than once per task.
const long batch = 8;  // tasks a worker takes at once: small enough to balance the load
// worker_count allows at most ceil(n / 32) workers: 100 tasks get at most 4.
const long least_work_per_worker = 32;
const int most_workers = 64;

}  // namespace

// What the workers share: the task queue, the count done and the first failure.
struct shared_work
{
    // Tasks, images and n are read-only for the workers, and each worker writes only the images of
    // the indices it claimed; running is read and written under lock.
    const build_options* options;
    const glyph_task* tasks;
    glyph_image* images;
    long n;
    std::atomic<long> next{0};
    std::atomic<long> done{0};
    std::atomic<int> failure{(int)status::ok};
    std::mutex lock;
    std::condition_variable finished;
    int running = 0;
    std::thread threads[most_workers];
    int count = 0;
};

namespace
{

// Only the first non-ok status is kept, because the exchange succeeds only while failure is still
// ok; once it is set, every worker's loop stops.
void fail(shared_work* w, status s)
{
    int expected = (int)status::ok;
    w->failure.compare_exchange_strong(expected, (int)s);
}

// Each worker opens its own faces, so no face is shared between threads.
void work(shared_work* w)
{
    ft_faces faces;
    const status opened = faces.open(*w->options);
    if (opened != status::ok) fail(w, opened);
    while (w->failure.load() == (int)status::ok) {
        // The counter can pass n. With n = 20, the claims are [0, 8), [8, 16) and [16, 20), and
        // any later claim sees first >= n and stops.
        const long first = w->next.fetch_add(batch);
        if (first >= w->n) break;
        const long last = first + batch < w->n ? first + batch : w->n;
        for (long i = first; i < last; i++) {
            const glyph_task& t = w->tasks[i];
            const int32_t f = source_of(t);
            const status s = render_glyph(faces.face(f), t.codepoint, t.notdef,
                                          w->options->mode, w->options->spread,
                                          faces.strike_scale(f), &w->images[i]);
            if (s != status::ok) fail(w, s);
        }
        w->done.fetch_add(last - first);
    }
}

// running is decremented under the lock and then signalled, so finish cannot miss a worker's end
// between its check and its wait.
void run_worker(shared_work* w)
{
    work(w);
    std::lock_guard<std::mutex> g(w->lock);
    w->running--;
    w->finished.notify_one();
}

int worker_count(const build_options& options, long n)
{
    // With threads = 0, 16 hardware threads and n = 100, needed is 4, so 4 workers run; with n = 0
    // the count falls to 0 and is raised to 1.
    long count = options.threads > 0 ? options.threads : (long)std::thread::hardware_concurrency();
    if (count < 1) count = 1;
    const long needed = (n + least_work_per_worker - 1) / least_work_per_worker;
    if (count > needed) count = needed;
    if (count > most_workers) count = most_workers;
    return count < 1 ? 1 : (int)count;
}

}  // namespace

status render_pool::start(const build_options& options, const glyph_task* tasks, long n,
                          glyph_image* images)
{
    work = new (std::nothrow) shared_work;
    if (work == nullptr) return status::no_memory;
    shared_work& w = *work;
    w.options = &options;
    w.tasks = tasks;
    w.images = images;
    w.n = n;
    w.count = worker_count(options, n);
    w.running = w.count;
    for (int k = 0; k < w.count; k++) {
        try {
            w.threads[k] = std::thread(run_worker, &w);
        } catch (...) {  // no thread to be had: the queue is drained by those that run
            std::lock_guard<std::mutex> g(w.lock);
            w.running--;
        }
    }
    return status::ok;
}

status render_pool::finish()
{
    if (work == nullptr) return status::ok;  // not started, or finished: nothing to wait for
    shared_work& w = *work;
    const build_options& options = *w.options;
    bool any_thread = false;
    for (int k = 0; k < w.count; k++) any_thread = any_thread || w.threads[k].joinable();
    if (!any_thread) {  // not one worker started: the calling thread does the work
        // start counted this worker out when its thread failed; counting it back in lets
        // run_worker's decrement bring running to 0.
        w.running++;
        run_worker(&w);
    }
    {
        std::unique_lock<std::mutex> g(w.lock);
        while (w.running > 0) {
            // The timeout wakes the loop every 100 ms to report progress. The lock is released
            // around the callback, so workers can finish meanwhile.
            w.finished.wait_for(g, std::chrono::milliseconds(100));
            if (options.progress != nullptr && w.running > 0) {
                g.unlock();
                options.progress(options.progress_context, w.done.load(), w.n);
                g.lock();
            }
        }
    }
    for (int k = 0; k < w.count; k++)
        if (w.threads[k].joinable()) w.threads[k].join();
    if (options.progress != nullptr) options.progress(options.progress_context, w.done.load(), w.n);
    const status s = (status)w.failure.load();
    delete work;
    work = nullptr;
    return s;
}

render_pool::~render_pool()
{
    if (work != nullptr) {
        // Marking a failure makes each worker stop after its current batch, so the joins end.
        work->failure.store((int)status::no_memory);  // stop taking tasks
        for (int k = 0; k < work->count; k++)
            if (work->threads[k].joinable()) work->threads[k].join();
        delete work;
    }
}

}  // namespace atlas
}  // namespace qov
