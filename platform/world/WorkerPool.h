// A small pool of persistent worker threads for the engine's own per-frame loops.
//
// The game never sees these threads: a loop handed to For() is split into chunks that the
// workers and the calling thread take in turn, and For() returns only once every chunk is done,
// so the frame around it stays single-threaded. A loop is fit for the pool when each index reads
// only state nobody writes during the loop and writes only its own outputs; its results then do
// not depend on how many threads ran it or which chunk went where.
//
// The threads are started once and wait on a condition variable between loops; nothing is
// allocated per loop. They are joined when the pool is destroyed (the shared pool: at exit).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace dv {

class WorkerPool {
public:
    // `threads` counts the calling thread: 1 runs every loop on the caller alone.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads a loop may run on, the caller included.
    int ThreadCount() const { return static_cast<int>(m_workers.size()) + 1; }

    // Runs body(begin, end) over [0, count) in chunks of about `grain` indices, on the workers
    // and the caller, and returns when all are done. Loops must not nest, and one pool serves
    // one calling thread at a time.
    template <class Body> void For(size_t count, size_t grain, Body& body) {
        Run(
            count, grain,
            [](void* context, size_t begin, size_t end) { (*static_cast<Body*>(context))(begin, end); },
            &body);
    }

    // Inside a loop body: which of this pool's threads runs it, 0 (the caller) to ThreadCount() - 1,
    // for loops that keep a scratch object per thread. 0 on any thread that is not one of its workers.
    int ThreadIndex() const;

    // The pool the engine's loops share, created on first use with DefaultThreadCount() threads
    // or as many as the last SetSharedThreadCount asked for.
    static WorkerPool& Shared();
    // Restarts the shared pool with `threads` threads (the caller included; 1 = single-threaded,
    // for debugging; 0 = DefaultThreadCount()). Not while a loop runs.
    static void SetSharedThreadCount(int threads);
    // The processors this process may run on (its affinity), at least 1. On a single processor
    // the caller runs every loop alone: a worker there would only take turns with it, paying a
    // wake-up and a switch per loop.
    static int DefaultThreadCount();

private:
    using Thunk = void (*)(void* context, size_t begin, size_t end);
    void Run(size_t count, size_t grain, Thunk thunk, void* context);
    void Work(int index);
    void Chunks();

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake; // a loop was posted, or the pool stops
    std::condition_variable m_idle; // the last worker left a loop
    uint64_t m_generation = 0;      // loops posted so far
    bool m_open = false;            // workers may still join the current loop
    bool m_stop = false;
    int m_busy = 0; // workers inside the current loop
    // The current loop; written only while no worker is inside one.
    Thunk m_thunk = nullptr;
    void* m_context = nullptr;
    size_t m_count = 0;
    size_t m_grain = 1;
    alignas(64) std::atomic_size_t m_next{0}; // the first index not yet taken
};

} // namespace dv
