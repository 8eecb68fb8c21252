#include "platform/world/UniformGrid.h"

#include <algorithm>
#include <cstring>

namespace dv {

namespace {

// Builds that skip the insertion after one where it ran out of moves.
constexpr int kInsertionRest = 15;

// Fills [begin, end) with `value` eight at a time, in two vector stores, and may write up to
// seven more past `end`: every run of cell starts is followed by the next run, which writes those
// again, and the last by kFillSlack spare entries.
constexpr size_t kFillSlack = 7;
void FillRun(uint32_t* begin, const uint32_t* end, uint32_t value) {
    using U4 = uint32_t __attribute__((vector_size(16)));
    const U4 four = {value, value, value, value};
    const auto count = static_cast<size_t>(end - begin);
    for (size_t k = 0; k < count; k += 8) {
        std::memcpy(begin + k, &four, sizeof four);
        std::memcpy(begin + k + 4, &four, sizeof four);
    }
}

} // namespace

void PointGrid::Finish() {
    const size_t count = m_staged.size();
    m_items.resize(count);
    if (count == 0) {
        m_width = m_height = 0;
        m_cellStart.assign(1, 0);
        return;
    }
    // The bounding box, x and z side by side in two lanes.
    using F2 = float __attribute__((vector_size(8)));
    const F2 first = {m_staged[0].x, m_staged[0].z};
    F2 low = first, high = first;
    for (const Item& p : m_staged) {
        const F2 v = {p.x, p.z};
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    const float minX = low[0], maxX = high[0], minZ = low[1], maxZ = high[1];
    // At most 16 cells per point (and a few thousand for small sets): wider cells beyond that.
    const double maxCells = std::max(4096.0, 16.0 * static_cast<double>(count));
    double cell = m_wantedCell;
    for (;;) {
        const double w = std::floor((static_cast<double>(maxX) - minX) / cell) + 1.0;
        const double h = std::floor((static_cast<double>(maxZ) - minZ) / cell) + 1.0;
        if (w * h <= maxCells) {
            m_width = static_cast<int>(w);
            m_height = static_cast<int>(h);
            break;
        }
        cell *= 1.5;
    }
    m_cell = static_cast<float>(cell);
    m_inv = 1.0f / m_cell;
    m_minX = minX;
    m_minZ = minZ;

    // The points sorted by cell, each as its cell above its index in the staged list, so a cell
    // keeps its points in the order they were added. A crowd moves little from one build to the
    // next, so with as many points as last time, last time's order, keyed afresh, is nearly sorted
    // and insertion puts it right in a few moves. Otherwise, or when insertion takes many moves,
    // a radix sort by bytes of the cell from add order: a pass over the points per byte instead
    // of a pass over every cell to count them. Either way the order is the one sorted by cell,
    // then staged index, whatever the grid held before.
    const size_t cells = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    auto keyOf = [&](uint64_t i) {
        const Item& p = m_staged[i];
        return static_cast<uint64_t>(CellZ(p.z) * m_width + CellX(p.x)) << 32 | i;
    };
    bool sorted = false;
    const bool tryInsertion = m_sorted.size() == count && m_insertionRest == 0;
    m_insertionRest = std::max(0, m_insertionRest - 1);
    if (tryInsertion) {
        // Each entry keyed afresh and put in place among those before it, whose largest is `last`.
        size_t movesLeft = 4 * count + 64;
        uint64_t last = 0;
        sorted = true;
        for (size_t k = 0; k < count && sorted; ++k) {
            const uint64_t entry = keyOf(static_cast<uint32_t>(m_sorted[k]));
            if (!(last > entry)) {
                m_sorted[k] = entry; // in place, as nearly all are
                last = entry;
                continue;
            }
            size_t at = k;
            for (; at > 0 && m_sorted[at - 1] > entry; --at) {
                m_sorted[at] = m_sorted[at - 1];
                if (--movesLeft == 0) {
                    sorted = false;
                    break;
                }
            }
            m_sorted[at] = entry;
        }
    }
    if (tryInsertion && !sorted) {
        m_insertionRest = kInsertionRest;
    }
    if (!sorted) {
        m_sorted.resize(count);
        for (size_t i = 0; i < count; ++i) {
            m_sorted[i] = keyOf(i);
        }
        m_sortScratch.resize(count);
        for (uint64_t shift = 32; (static_cast<uint64_t>(cells - 1) << 32) >> shift != 0; shift += 8) {
            uint32_t at[257] = {};
            for (const uint64_t key : m_sorted) {
                ++at[((key >> shift) & 0xffu) + 1];
            }
            for (size_t d = 1; d < 256; ++d) {
                at[d] += at[d - 1];
            }
            for (const uint64_t key : m_sorted) {
                m_sortScratch[at[(key >> shift) & 0xffu]++] = key;
            }
            m_sorted.swap(m_sortScratch);
        }
    }
    // Each cell's start is the number of points in the cells before it: written run by run,
    // from one point's cell to the next.
    m_cellStart.resize(cells + 1 + kFillSlack);
    uint32_t* const starts = m_cellStart.data();
    size_t next = 0; // the first cell whose start is not written yet
    for (size_t k = 0; k < count; ++k) {
        const uint64_t key = m_sorted[k];
        const auto c = static_cast<size_t>(key >> 32);
        if (c >= next) {
            FillRun(starts + next, starts + c + 1, static_cast<uint32_t>(k));
            next = c + 1;
        }
        m_items[k] = m_staged[static_cast<uint32_t>(key)];
    }
    FillRun(starts + next, starts + cells + 1, static_cast<uint32_t>(count));
}

void BoxGrid::Begin(float cellSize) {
    m_cell = cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 1.0f;
    m_inv = 1.0f / m_cell;
    m_staged.clear();
    m_nextOrder = 0;
}

void BoxGrid::Finish() {
    size_t buckets = 64;
    while (buckets < 2 * m_staged.size()) {
        buckets *= 2;
    }
    m_mask = static_cast<uint32_t>(buckets - 1);
    m_buckets.assign(buckets + 1, Bucket{0, 0});
    m_fill.resize(m_staged.size());
    for (size_t i = 0; i < m_staged.size(); ++i) {
        const Entry& e = m_staged[i];
        const auto b = static_cast<uint32_t>(BucketOf(e.cx, e.cz));
        m_fill[i] = b;
        ++m_buckets[b].start;
        m_buckets[b].groups |= e.group;
    }
    // Running totals: each bucket's count becomes the end of its entries.
    uint32_t total = 0;
    for (size_t b = 0; b < buckets; ++b) {
        total += m_buckets[b].start;
        m_buckets[b].start = total;
    }
    m_buckets[buckets].start = total;
    m_entries.resize(m_staged.size());
    // Filled from the back, each entry takes the last free slot of its bucket, so a bucket keeps
    // its entries in add order and each bucket's end moves back to its start.
    for (size_t i = m_staged.size(); i-- > 0;) {
        m_entries[--m_buckets[m_fill[i]].start] = m_staged[i];
    }
}

} // namespace dv
