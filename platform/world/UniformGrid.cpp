#include "platform/world/UniformGrid.h"

namespace dv {

void PointGrid::Finish() {
    m_items.clear();
    if (m_staged.empty()) {
        m_width = m_height = 0;
        m_cellStart.assign(1, 0);
        return;
    }
    float minX = m_staged[0].x, maxX = minX, minZ = m_staged[0].z, maxZ = minZ;
    for (const Item& p : m_staged) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    // At most 16 cells per point (and a few thousand for small sets): wider cells beyond that.
    const double maxCells = std::max(4096.0, 16.0 * static_cast<double>(m_staged.size()));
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

    const size_t cells = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    m_cellStart.assign(cells + 1, 0);
    m_cellOfStaged.resize(m_staged.size());
    for (size_t i = 0; i < m_staged.size(); ++i) {
        const auto c = static_cast<uint32_t>(CellZ(m_staged[i].z) * m_width + CellX(m_staged[i].x));
        m_cellOfStaged[i] = c;
        ++m_cellStart[c];
    }
    // Running totals: each cell's entry becomes the end of its items.
    uint32_t total = 0;
    for (size_t c = 0; c < cells; ++c) {
        total += m_cellStart[c];
        m_cellStart[c] = total;
    }
    m_cellStart[cells] = static_cast<uint32_t>(m_staged.size());
    m_items.resize(m_staged.size());
    // Filled from the back, each point takes the last free slot of its cell, so a cell keeps its
    // points in the order they were added, and each entry ends at its cell's start.
    for (size_t i = m_staged.size(); i-- > 0;) {
        m_items[--m_cellStart[m_cellOfStaged[i]]] = m_staged[i];
    }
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
