#include "platform/world/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#if defined(__linux__)
#include <sched.h>
#endif

namespace dv {

namespace {

// How long a worker watches for the next loop before it sleeps: longer than the gaps between
// the loops of one frame, far shorter than a frame.
constexpr auto kSpin = std::chrono::microseconds(50);
// How long the caller spins on chunks still being worked before it also yields its processor
// (a worker that was switched out mid-chunk needs it back).
constexpr auto kCallerSpin = std::chrono::microseconds(200);

int g_sharedThreads = 0; // 0: DefaultThreadCount()
size_t g_sharedMinimum = WorkerPool::kMinShared;
// The pool whose worker this thread is, and its place there.
thread_local const WorkerPool* t_pool = nullptr;
thread_local int t_threadIndex = 0;

std::unique_ptr<WorkerPool>& SharedSlot() {
    static std::unique_ptr<WorkerPool> pool;
    return pool;
}

int SharedThreadsWanted() {
    if (g_sharedThreads > 0) {
        return g_sharedThreads;
    }
    if (const char* asked = std::getenv("DV_WORKER_THREADS")) {
        const int threads = std::atoi(asked);
        if (threads > 0) {
            return std::min(threads, 64);
        }
    }
    return WorkerPool::DefaultThreadCount();
}

// One step of a busy wait: tells the processor so (a sibling hyper-thread gets the core, and
// leaving the loop costs no mis-speculation).
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

// Busy-waits for `done`, the caller's way: the thread it waits for is one of ours and about to
// finish, unless it was switched out, in which case the processor is handed back after a while.
template <class Done> void SpinUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + kCallerSpin;
    for (unsigned spins = 1; !done(); ++spins) {
        Pause();
        if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until) {
            std::this_thread::yield();
        }
    }
}

} // namespace

WorkerPool::WorkerPool(int threads, size_t minShared) : m_minShared(minShared) {
    const int workers = std::max(threads, 1) - 1;
    m_workers.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) {
        m_workers.emplace_back([this, i] { Work(i + 1); });
    }
}

WorkerPool::~WorkerPool() {
    m_stop.store(true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wake.notify_all();
    }
    for (std::thread& worker : m_workers) {
        worker.join();
    }
}

void WorkerPool::Chunks() {
    for (;;) {
        const size_t begin = m_next.fetch_add(m_grain, std::memory_order_relaxed);
        if (begin >= m_count) {
            return;
        }
        const size_t end = std::min(begin + m_grain, m_count);
        m_thunk(m_context, begin, end);
        m_done.fetch_add(end - begin, std::memory_order_release);
    }
}

void WorkerPool::WakeOne() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.notify_one();
}

int WorkerPool::ThreadIndex() const {
    return t_pool == this ? t_threadIndex : 0;
}

uint64_t WorkerPool::AwaitLoop(uint64_t seen) {
    auto posted = [&](uint64_t state) { return (state & 1) == 0 && state != seen; };
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (unsigned spins = 1;; ++spins) {
        const uint64_t state = m_state.load(std::memory_order_acquire);
        if (m_stop.load(std::memory_order_relaxed)) {
            return 0;
        }
        if (posted(state)) {
            return state;
        }
        Pause();
        if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until) {
            break;
        }
    }
    // Counted as a sleeper before the state is read again: a caller that posts after this read
    // sees the count and wakes someone; one that posted before it is seen here.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_sleepers.fetch_add(1);
    for (;;) {
        const uint64_t state = m_state.load();
        if (m_stop.load() || posted(state)) {
            m_sleepers.fetch_sub(1);
            return m_stop.load() ? 0 : state;
        }
        m_wake.wait(lock);
    }
}

void WorkerPool::Work(int index) {
    t_pool = this;
    t_threadIndex = index;
    uint64_t seen = 0;
    for (;;) {
        const uint64_t state = AwaitLoop(seen);
        if (state == 0) {
            return;
        }
        m_inside.fetch_add(1);
        if (m_state.load() != state) {
            // The caller began writing the next loop after we saw this one: look again.
            m_inside.fetch_sub(1);
            continue;
        }
        seen = state;
        // Chunks are left and someone sleeps: wake one more helper (each woken worker passes
        // it on, so the caller pays for one wake-up at most).
        if (m_sleepers.load(std::memory_order_relaxed) > 0 &&
            m_next.load(std::memory_order_relaxed) + m_grain < m_count) {
            WakeOne();
        }
        Chunks();
        m_inside.fetch_sub(1, std::memory_order_release);
    }
}

void WorkerPool::Run(size_t count, size_t grain, Thunk thunk, void* context) {
    if (count == 0) {
        return;
    }
    grain = std::max<size_t>(grain, 1);
    if (m_workers.empty() || count <= grain || count < m_minShared) {
        thunk(context, 0, count);
        return;
    }
    // Close the last loop: a worker still inside it only finds no chunk left and leaves.
    const uint64_t state = m_state.load(std::memory_order_relaxed);
    m_state.store(state + 1);
    SpinUntil([&] { return m_inside.load() == 0; });
    m_thunk = thunk;
    m_context = context;
    m_count = count;
    m_grain = grain;
    m_next.store(0, std::memory_order_relaxed);
    m_done.store(0, std::memory_order_relaxed);
    m_state.store(state + 2);
    if (m_sleepers.load() > 0) {
        WakeOne();
    }
    Chunks();
    // Every chunk is taken; wait for those still being worked. The release on each worker's
    // count makes its writes visible here.
    SpinUntil([&] { return m_done.load(std::memory_order_acquire) >= count; });
}

int WorkerPool::DefaultThreadCount() {
    int processors = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        processors = CPU_COUNT(&set);
    }
#endif
    return std::clamp(processors, 1, kMaxDefaultThreads);
}

WorkerPool& WorkerPool::Shared() {
    std::unique_ptr<WorkerPool>& pool = SharedSlot();
    if (pool == nullptr) {
        pool = std::make_unique<WorkerPool>(SharedThreadsWanted(), g_sharedMinimum);
    }
    return *pool;
}

void WorkerPool::SetSharedThreadCount(int threads, size_t minShared) {
    g_sharedThreads = std::max(threads, 0);
    g_sharedMinimum = minShared;
    std::unique_ptr<WorkerPool>& pool = SharedSlot();
    const int wanted = SharedThreadsWanted();
    if (pool != nullptr && (pool->ThreadCount() != wanted || pool->m_minShared != minShared)) {
        pool.reset();
        pool = std::make_unique<WorkerPool>(wanted, minShared);
    }
}

} // namespace dv
