#include "platform/world/WorkerPool.h"

#include <algorithm>
#include <memory>

#if defined(__linux__)
#include <sched.h>
#endif

namespace dv {

namespace {

int g_sharedThreads = 0; // 0: DefaultThreadCount()
// The pool whose worker this thread is, and its place there.
thread_local const WorkerPool* t_pool = nullptr;
thread_local int t_threadIndex = 0;

std::unique_ptr<WorkerPool>& SharedSlot() {
    static std::unique_ptr<WorkerPool> pool;
    return pool;
}

int SharedThreadsWanted() {
    return g_sharedThreads > 0 ? g_sharedThreads : WorkerPool::DefaultThreadCount();
}

} // namespace

WorkerPool::WorkerPool(int threads) {
    const int workers = std::max(threads, 1) - 1;
    m_workers.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) {
        m_workers.emplace_back([this, i] { Work(i + 1); });
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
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
        m_thunk(m_context, begin, std::min(begin + m_grain, m_count));
    }
}

int WorkerPool::ThreadIndex() const {
    return t_pool == this ? t_threadIndex : 0;
}

void WorkerPool::Work(int index) {
    t_pool = this;
    t_threadIndex = index;
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || (m_open && m_generation != seen); });
            if (m_stop) {
                return;
            }
            seen = m_generation;
            ++m_busy;
        }
        Chunks();
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            last = --m_busy == 0;
        }
        if (last) {
            m_idle.notify_one();
        }
    }
}

void WorkerPool::Run(size_t count, size_t grain, Thunk thunk, void* context) {
    if (count == 0) {
        return;
    }
    grain = std::max<size_t>(grain, 1);
    if (m_workers.empty() || count <= grain) {
        thunk(context, 0, count);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_thunk = thunk;
        m_context = context;
        m_count = count;
        m_grain = grain;
        m_next.store(0, std::memory_order_relaxed);
        ++m_generation;
        m_open = true;
    }
    m_wake.notify_all();
    Chunks();
    // Every chunk is taken: close the loop to latecomers and wait for those still in it. The
    // lock each worker takes on leaving makes its writes visible here.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_open = false;
    m_idle.wait(lock, [&] { return m_busy == 0; });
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
    return std::max(processors, 1);
}

WorkerPool& WorkerPool::Shared() {
    std::unique_ptr<WorkerPool>& pool = SharedSlot();
    if (pool == nullptr) {
        pool = std::make_unique<WorkerPool>(SharedThreadsWanted());
    }
    return *pool;
}

void WorkerPool::SetSharedThreadCount(int threads) {
    g_sharedThreads = std::max(threads, 0);
    std::unique_ptr<WorkerPool>& pool = SharedSlot();
    const int wanted = SharedThreadsWanted();
    if (pool != nullptr && pool->ThreadCount() != wanted) {
        pool.reset();
        pool = std::make_unique<WorkerPool>(wanted);
    }
}

} // namespace dv
