// Asking for memory ahead in the per-frame passes over components.
//
// A pass over every agent or collider reads each one and its object, which lie all over the heap.
// Asking for them a few items ahead lets those reads overlap instead of waiting on each in turn:
// the component first, then, once it has arrived, the object (and transform) it points to.
//
// On the worker pool a pass is cut into chunks that different threads take, so asking is kept
// inside the chunk (what lies past its end is likely another thread's, and fetching it here
// only pulls it away from there), and the items a chunk starts with are asked for at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace dv {

constexpr size_t kPrefetchAhead = 8;

template <class T> void PrefetchWhole(const T* p) {
    const auto* bytes = reinterpret_cast<const char*>(p);
    for (size_t offset = 0; offset < sizeof(T); offset += 64) {
        __builtin_prefetch(bytes + offset);
    }
}

// Before a loop over items[begin, end).
template <class T> void PrefetchStart(const std::vector<T*>& items, size_t begin, size_t end) {
    for (size_t k = begin; k < std::min(end, begin + 2 * kPrefetchAhead); ++k) {
        PrefetchWhole(items[k]);
    }
}

// At item `at` of a loop over items[begin, end): the item two steps ahead, and the object of the
// one a step ahead (unless the loop does not touch objects).
template <class T>
void PrefetchAhead(const std::vector<T*>& items, size_t at, size_t end, bool objects = true) {
    if (at + 2 * kPrefetchAhead < end) {
        PrefetchWhole(items[at + 2 * kPrefetchAhead]);
    }
    if (objects && at + kPrefetchAhead < end) {
        PrefetchWhole(&items[at + kPrefetchAhead]->gameObject());
    }
}

} // namespace dv
