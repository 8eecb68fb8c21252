// The replaced operators live in a file of their own: where GCC could inline them into a caller
// it would warn about free() on memory from new.
#include "tests/markers/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
} // namespace

namespace alloccount {
// Out of line so a debugger can stop on each counted allocation ("break alloccount::Counted").
[[gnu::noinline]] void Counted() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}

void Start() {
    g_allocations = 0;
    g_counting = true;
}
void Stop() {
    g_counting = false;
}
long Count() {
    return g_allocations.load();
}
} // namespace alloccount

void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        alloccount::Counted();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// The nothrow forms too (std::stable_sort's buffer comes from them): left to the runtime they
// go uncounted, and under AddressSanitizer its own allocation then reaches our free().
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
