// A small pool of persistent worker threads for the engine's own per-frame loops.
//
// The game never sees these threads: a loop handed to For() is split into chunks that the
// workers and the calling thread take in turn, and For() returns only once every chunk is done,
// so the frame around it stays single-threaded. A loop is fit for the pool when each index reads
// only state nobody writes during the loop and writes only its own outputs; its results then do
// not depend on how many threads ran it or which chunk went where.
//
// A frame runs a handful of loops of a few hundred to a few thousand indices each, so a loop
// must cost next to nothing to hand out:
// - the caller never waits for a worker to arrive: it works the chunks itself from the start
//   and waits only for chunks a worker has taken and not yet finished;
// - between loops a worker watches for the next one for a short while (kSpin) before it goes to
//   sleep, so the loops of one frame find it awake; a sleeping worker is woken by the first one
//   that joins a loop with chunks still left, not all at once by the caller;
// - nothing is allocated and no lock is taken for a loop while the workers are awake.
// The threads are joined when the pool is destroyed (the shared pool: at exit).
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
    // `threads` counts the calling thread: 1 runs every loop on the caller alone. A loop of
    // fewer than `minShared` indices also runs on the caller alone.
    explicit WorkerPool(int threads, size_t minShared = kMinShared);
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

    // The pool the engine's loops share, created on first use with as many threads as the last
    // SetSharedThreadCount asked for, else as the environment's DV_WORKER_THREADS says (for
    // measuring; 1 runs every loop on the caller), else DefaultThreadCount().
    static WorkerPool& Shared();
    // Restarts the shared pool with `threads` threads (the caller included; 1 = single-threaded,
    // for debugging; 0 = as above) and `minShared`. Not while a loop runs.
    static void SetSharedThreadCount(int threads, size_t minShared = kMinShared);
    // The processors this process may run on (its affinity), at least 1 and at most
    // kMaxDefaultThreads. On a single processor the caller runs every loop alone: a worker there
    // would only take turns with it, paying a switch per loop.
    static int DefaultThreadCount();
    // The frame's loops are too small to share among more threads than a phone has cores.
    static constexpr int kMaxDefaultThreads = 8;
    // Below this many indices a frame's loop (an agent's avoidance, a collider's box, a ray:
    // well under a microsecond each) is done before its data could move to another processor
    // and back, and sharing it makes the frame slower, not faster: an ordinary match's crowds
    // stay below it, the heaviest scenes go above.
    static constexpr size_t kMinShared = 1024;

private:
    using Thunk = void (*)(void* context, size_t begin, size_t end);
    void Run(size_t count, size_t grain, Thunk thunk, void* context);
    void Work(int index);
    // Waits until a loop other than `seen` is open (its state) or the pool stops (0).
    uint64_t AwaitLoop(uint64_t seen);
    void Chunks();
    void WakeOne();

    std::vector<std::thread> m_workers;
    size_t m_minShared;

    // The loop's state: twice the number of loops posted, plus one while the caller writes the
    // next loop's fields. A worker works a loop only while it is counted in m_inside and the
    // state is the even one it read; the caller writes the fields only once the state is odd
    // and m_inside is zero, so no worker ever reads half of one loop and half of the next.
    alignas(64) std::atomic<uint64_t> m_state{0};
    alignas(64) std::atomic_int m_inside{0};
    alignas(64) std::atomic_size_t m_next{0}; // the first index not yet taken
    alignas(64) std::atomic_size_t m_done{0}; // indices worked so far
    alignas(64) Thunk m_thunk = nullptr;
    void* m_context = nullptr;
    size_t m_count = 0;
    size_t m_grain = 1;

    // Sleeping workers.
    std::mutex m_mutex;
    std::condition_variable m_wake; // a loop was posted, or the pool stops
    std::atomic_int m_sleepers{0};
    std::atomic_bool m_stop{false};
};

} // namespace dv
